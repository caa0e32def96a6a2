#!/usr/bin/env bash
# Builds Quarn twice (release, and with address and undefined-behaviour
# sanitizers) and runs the whole test suite on both builds.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs=$(nproc 2>/dev/null || echo 2)
for variant in build:OFF build-asan:ON; do
    dir=${variant%%:*}
    cmake -S . -B "$dir" -DQUARN_SANITIZE="${variant##*:}" >/dev/null
    cmake --build "$dir" -j "$jobs"
    ctest --test-dir "$dir" --output-on-failure -j "$jobs"
done
