#!/usr/bin/env bash
# Set-up, an optimised build, then every benchmark program; each reports its own
# figures and ratios against a baseline measured in the same run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
dir="$root/build/bench"
cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$dir" -j "$(nproc)"
shopt -s nullglob
for b in "$dir"/bench/*; do
    [[ -x $b && -f $b ]] || continue
    echo "=== $(basename "$b") ==="
    "$b" "$@"
done
