#!/usr/bin/env bash
# Builds Quarn twice (release, and with address and undefined-behaviour
# sanitizers) and runs the whole test suite on both builds: every ctest entry,
# the release build's unit tests as one process in a shuffled order.
# Checks the layer order of the includes and, when the Debian clang-format 14
# is installed, the formatting.
# Extra arguments go to cmake (CI passes -DQUARN_WERROR=ON); QUARN_JOBS sets
# the number of parallel jobs (default: the number of cores).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs=${QUARN_JOBS:-$(nproc 2>/dev/null || echo 2)}
status=0
scripts/check-layers.sh
if command -v clang-format-14 >/dev/null; then
    scripts/format.sh --check
fi
for variant in build:OFF build-asan:ON; do
    dir=${variant%%:*}
    cmake -S . -B "$dir" -DQUARN_SANITIZE="${variant##*:}" -DQUARN_TESTS=ON "$@" >/dev/null
    cmake --build "$dir" -j "$jobs"
    if [ "$dir" = build ]; then
        # The release build runs the unit tests as one process in a shuffled
        # order (they must pass in any order), beside ctest's other entries.
        "$dir/tests/unit_tests" --gtest_shuffle --gtest_brief=1 &
        unit=$!
        ctest --test-dir "$dir" --output-on-failure -j "$jobs" -LE unit || status=1
        wait $unit || status=1
    else
        # Under the sanitizers each unit test runs alone, so that a leak is
        # found in the test that made it (and death tests see no others).
        ctest --test-dir "$dir" --output-on-failure -j "$jobs" || status=1
    fi
done
exit $status
