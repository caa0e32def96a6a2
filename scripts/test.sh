#!/usr/bin/env bash
# Builds Quarn twice (release, and with address and undefined-behaviour
# sanitizers) and runs the whole test suite on both builds: every ctest entry
# but the unit tests', which run as whole processes instead, beside ctest's
# other entries: in the release build as one process in a shuffled order, in
# the sanitizer build as one shard per job.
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
    units=()
    if [ "$dir" = build ]; then
        # The unit tests must pass in any order.
        "$dir/tests/unit_tests" --gtest_shuffle --gtest_brief=1 &
        units+=($!)
    else
        # A sanitizer process costs a good third of a second to start and to
        # check for leaks at its exit, so the unit tests run as a few
        # processes rather than one each; a leak report names the test's
        # functions in its allocation stack.
        for ((shard = 0; shard < jobs; shard++)); do
            GTEST_TOTAL_SHARDS=$jobs GTEST_SHARD_INDEX=$shard "$dir/tests/unit_tests" --gtest_brief=1 &
            units+=($!)
        done
    fi
    ctest --test-dir "$dir" --output-on-failure -j "$jobs" -LE unit || status=1
    for unit in "${units[@]}"; do
        wait "$unit" || status=1
    done
done
exit $status
