#!/usr/bin/env bash
# Set-up, then three builds and all tests in each: gcc (plain, and with AddressSanitizer
# and UndefinedBehaviorSanitizer), and clang with every fuzz target fuzzing for a few
# seconds. All three treat warnings as errors; the presets are in CMakePresets.json.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"

jobs=$(nproc)
bash "$root/scripts/format-check.sh"

export ASAN_OPTIONS=halt_on_error=1:abort_on_error=1:detect_leaks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export LSAN_OPTIONS=suppressions=$root/scripts/lsan.supp:print_suppressions=0

cd "$root"
for preset in normal sanitize clang-fuzz; do
    echo "=== $preset build ==="
    cmake --preset "$preset"
    cmake --build --preset "$preset" -j "$jobs"
    echo "=== $preset tests ==="
    ctest --preset "$preset" -j "$jobs"
done
