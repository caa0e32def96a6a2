#!/usr/bin/env bash
# Runs the whole-solver differential test on many programs by hand: every
# program of the given seed, from 0 to COUNT-1, under every option set,
# split into chunks that run in parallel. A disagreement prints the program
# (shrunk), quarn's output and the reference's answer sets.
#   scripts/differential.sh SEED [COUNT] [BUILD_DIR] [JOBS]
set -euo pipefail
cd "$(dirname "$0")/.."
seed=${1:?usage: scripts/differential.sh SEED [COUNT] [BUILD_DIR] [JOBS]}
count=${2:-100000}
build=${3:-build}
jobs=${4:-4}
[ -x "$build/tests/system_tests" ] || { cmake -S . -B "$build" >/dev/null && cmake --build "$build" -j "$jobs"; }
chunk=250
logs=$(mktemp -d)
status=0
run_chunk() {
    QUARN_DIFFERENTIAL_SEED=$seed QUARN_DIFFERENTIAL_FIRST=$1 QUARN_DIFFERENTIAL_PROGRAMS=$chunk \
        QUARN_DIFFERENTIAL_ALL_OPTIONS=1 "$build/tests/system_tests" --gtest_filter='SolverDifferential.*' \
        --gtest_brief=1 >"$logs/$1.log" 2>&1
}
export -f run_chunk
export seed chunk build logs
seq 0 "$chunk" $((count - 1)) | xargs -P "$jobs" -I{} bash -c 'run_chunk {} || echo "programs from {}: FAILED"' \
    | tee "$logs/failed"
if [ -s "$logs/failed" ]; then
    cat "$logs"/*.log | grep -v '^\[' || true
    status=1
fi
echo "seed $seed: $count programs, $(grep -c FAILED "$logs/failed" || true) failing chunks (logs in $logs)"
exit $status
