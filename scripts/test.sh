#!/usr/bin/env bash
# Builds Quarn twice (release, and with address and undefined-behaviour
# sanitizers) and runs the whole test suite on both builds: every ctest entry,
# and in the release build all unit tests once more in one process in a
# shuffled order (no test may depend on running alone or on the tests before
# it). The order is fixed by the seed so that a failure can be replayed; every
# test's own predicates stay in the process-wide tables, and some orders make
# the tests that walk every predicate slow. Checks the layer order of the
# includes and, when the Debian clang-format 14 is installed, the formatting.
# Extra arguments go to cmake (CI passes -DQUARN_WERROR=ON).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs=$(nproc 2>/dev/null || echo 2)
scripts/check-layers.sh
if command -v clang-format-14 >/dev/null; then
    scripts/format.sh --check
fi
for variant in build:OFF build-asan:ON; do
    dir=${variant%%:*}
    cmake -S . -B "$dir" -DQUARN_SANITIZE="${variant##*:}" "$@" >/dev/null
    cmake --build "$dir" -j "$jobs"
    ctest --test-dir "$dir" --output-on-failure -j "$jobs"
    if [ "$dir" = build ]; then
        "$dir/tests/unit_tests" --gtest_shuffle --gtest_random_seed=75237 --gtest_brief=1
    fi
done
