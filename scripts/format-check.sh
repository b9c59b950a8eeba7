#!/usr/bin/env bash
# Fails when a C or C++ source of the project is not clang-format clean.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
mapfile -t files < <(git ls-files '*.cpp' '*.h' '*.c' '*.hpp')
((${#files[@]})) || exit 0
clang-format --dry-run -Werror "${files[@]}"
