#!/usr/bin/env bash
# Builds quarn and runs it on the example program.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build >/dev/null
cmake --build build -j "$(nproc 2>/dev/null || echo 2)"
build/quarn examples/reach.dl
