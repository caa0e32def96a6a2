#!/usr/bin/env bash
# Formats every C++ source and header of the tree with the Debian clang-format
# 14 and the root .clang-format; with --check only reports the files that
# would change (exit status 1).
#   scripts/format.sh [--check]
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files '*.cpp' '*.h')
if [ "${1:-}" = "--check" ]; then
    clang-format-14 --dry-run --Werror "${files[@]}"
else
    clang-format-14 -i "${files[@]}"
fi
