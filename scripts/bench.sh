#!/usr/bin/env bash
# Set-up, an optimised build, then every benchmark program; each reports its own
# figures and ratios against a baseline measured in the same run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
dir="$root/build/bench"
(cd "$root" && cmake --preset bench && cmake --build --preset bench -j "$(nproc)")
shopt -s nullglob
for b in "$dir"/bench/*; do
    [[ -x $b && -f $b ]] || continue
    echo "=== $(basename "$b") ==="
    "$b" "$@"
done
