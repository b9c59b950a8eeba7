#!/usr/bin/env bash
# Set-up, then two builds (plain, and with AddressSanitizer and
# UndefinedBehaviorSanitizer) and all tests in each.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"

jobs=$(nproc)
bash "$root/scripts/format-check.sh"

export ASAN_OPTIONS=halt_on_error=1:abort_on_error=1:detect_leaks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export LSAN_OPTIONS=suppressions=$root/scripts/lsan.supp:print_suppressions=0

for cfg in normal sanitize; do
    dir="$root/build/ci-$cfg"
    flags=(-G Ninja -DWERROR=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo)
    [[ $cfg == sanitize ]] && flags+=(-DSANITIZE=ON)
    echo "=== $cfg build ==="
    cmake -S "$root" -B "$dir" "${flags[@]}"
    cmake --build "$dir" -j "$jobs"
    echo "=== $cfg tests ==="
    ctest --test-dir "$dir" -j "$jobs" --output-on-failure --timeout 600
done
