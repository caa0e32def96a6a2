#!/usr/bin/env bash
# Builds the quarn binary alone in build/, after installing the packages that
# the build needs. A build folder configured here leaves the tests out (they
# need GoogleTest); scripts/test.sh configures them in. QUARN_JOBS sets the
# number of parallel compile jobs (default: the number of cores).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh build
options=()
[ -f build/CMakeCache.txt ] || options=(-DQUARN_TESTS=OFF)
cmake -S . -B build "${options[@]}" >/dev/null
cmake --build build -j "${QUARN_JOBS:-$(nproc 2>/dev/null || echo 2)}" --target quarn
