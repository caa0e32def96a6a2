#!/usr/bin/env bash
# Coverage-guided fuzzing with AFL++ of the real binary, built with address
# and undefined-behaviour sanitizers: each input runs in a process of its own.
#
#   scripts/fuzz.sh [SECONDS] [TARGET...]   fuzz each target (default: all) for SECONDS (default 15)
#   scripts/fuzz.sh --ci                    the CI run: each target for a fixed budget of executions
#                                           from a fixed random seed (at most 20 s each)
#   scripts/fuzz.sh --seeds                 rebuild the minimised seed corpora from tests/cases
#
# Targets: rules (reading and grounding of the rule language), pipeline (the
# whole run with a small -N and -n), plan, hyp, obs, sql (the front ends'
# readers with their translation and answers) and cmdline (argument vectors,
# one argument per line). The hypotheses go to the subset-minimal diagnosis
# with a positive theory (positive.dl), which it accepts; the observations,
# negative ones included, to the plain diagnosis with a theory with negation. After fuzzing, every input AFL++ kept is replayed;
# the run fails on a crash or sanitizer report, a hang of a small input, an
# exit status outside those the input can give (such as the internal error
# 99), or answer output on standard output with a failing status. Failing
# inputs are copied to build-fuzz/findings/TARGET/.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=$root/build-fuzz
ci_executions=4000
work=$build/work

# name | file ending | arguments (@@ is the input; files are those of tests/fuzz/fixtures)
targets=(
    "rules|dl|-silent -instantiate -N=4 @@"
    "pipeline|dl|-silent -N=4 -n=2 @@"
    "plan|plan|-silent -FPopt -N=4 -n=2 @@"
    "hyp|hyp|-silent -FDmin -n=2 positive.dl @@ o.obs"
    "obs|obs|-silent -FD -n=2 t.dl h.hyp @@"
    "sql|sql|-silent -FS emp.dl @@"
    "cmdline||@@"
)

build_fuzz() {
    command -v afl-fuzz >/dev/null || scripts/install-deps.sh
    if [ ! -f "$build/CMakeCache.txt" ]; then
        CC=afl-clang-fast CXX=afl-clang-fast++ cmake -S . -B "$build" -DQUARN_SANITIZE=ON -DQUARN_FUZZ=ON \
            -DCMAKE_BUILD_TYPE=Release >/dev/null
    fi
    AFL_QUIET=1 cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)" --target quarn quarn_argv >/dev/null
}

corpus_source() {  # the seed corpus of a target: the two rule-language targets share one
    case $1 in pipeline) echo rules ;; *) echo "$1" ;; esac
}

binary_of() { [ "$1" = cmdline ] && echo "$build/quarn_argv" || echo "$build/quarn"; }

dictionary() {  # writes the AFL dictionary of a target
    case $1 in
        rules | pipeline) python3 tests/fuzz/dictionary.py src/language/rule_scanner.l ;;
        plan) python3 tests/fuzz/dictionary.py src/frontends/planning/planning_scanner.l src/language/rule_scanner.l ;;
        hyp | obs) python3 tests/fuzz/dictionary.py src/frontends/diagnosis/diagnosis_scanner.l ;;
        sql) python3 tests/fuzz/dictionary.py src/frontends/sql/sql_scanner.l ;;
        cmdline) python3 tests/fuzz/dictionary.py --options src/driver/options.cpp ;;
    esac
}

# Exit statuses an input may give: success, input errors, scanner failures,
# bad invocations; the SQL front end has a few more.
allowed_status() {
    case $2 in 0 | 1 | 2 | 255) return 0 ;; esac
    [ "$1" = sql ] || [ "$1" = cmdline ] && case $2 in 4 | 6 | 8 | 9) return 0 ;; esac
    return 1
}

# Standard-output lines that are no answers: comments (the banner of
# -instantiate), empty lines, the banner, the short usage and the note that a
# query replaces another. A failed database export comes after the first answer set and is
# left out.
not_answers='^(%|$|Quarn \[build .*\]$|usage: .*|Specify -help for more detailed usage information\.|Query .* replaces .*\.$)'

# Replays one input; prints what is wrong with it, nothing when all is well.
check_input() {
    local target=$1 input=$2 arguments=$3 binary status
    binary=$(binary_of "$target")
    local run=$work/$target/replay
    rm -rf "$run" && cp -r tests/fuzz/fixtures "$run"
    set +e
    (cd "$run" && ASAN_OPTIONS=symbolize=0:detect_leaks=1 LSAN_OPTIONS=suppressions=$root/tests/lsan.supp \
        timeout 10 "$binary" ${arguments//@@/$input} </dev/null >"$run/.stdout" 2>"$run/.stderr")
    status=$?
    set -e
    if grep -q -E "Sanitizer|runtime error:" "$run/.stderr"; then
        echo "sanitizer report: $(grep -m1 -E "Sanitizer|runtime error:" "$run/.stderr")"
    elif [ $status -eq 124 ]; then
        [ "$(stat -c %s "$input")" -le 256 ] && echo "hang (over 10 s)"
    elif allowed_status "$target" $status; then
        # -instantiate prints what was grounded also after a grounding error,
        # and -v describes the program before any input is read.
        if [ $status -ne 0 ] && [[ " $arguments " != *" -instantiate "* ]] &&
            ! { [ "$target" = cmdline ] && grep -q -a -x -E -- "-instantiate|-v" "$input"; } &&
            ! grep -q "ODBC" "$run/.stderr" && grep -q -v -E "$not_answers" "$run/.stdout"; then
            echo "output after an error (status $status): $(grep -m1 -v -E "$not_answers" "$run/.stdout" | head -c 200)"
        fi
    elif [ $status -eq 99 ] && [ "$target" = cmdline ] && grep -q "(model check)" "$run/.stderr" &&
        grep -q -a -E -- "^-OMm=" "$input"; then
        :  # a model-check route that does not exist ends as an internal error
    elif [ $status -ge 128 ]; then
        echo "killed by signal $((status - 128))"
    else
        echo "exit status $status: $(head -c 300 "$run/.stderr")"
    fi
}

fuzz_target() {
    local name=$1 ending=$2 arguments=$3
    local dir=$work/$name
    rm -rf "$dir" && mkdir -p "$dir"
    cp -r tests/fuzz/fixtures "$dir/run"
    dictionary "$name" >"$dir/dict"
    local extension=()
    [ -n "$ending" ] && extension=(-e "$ending")
    echo "fuzzing $name for ${budget[*]}"
    # The cap counts from the end of the seeds' calibration. With the usual
    # eight runs per seed, the 184 seeds of the rule language took over a
    # minute of a loaded machine, and the timeout below ended the target
    # before it had fuzzed at all; three runs per seed leave its time to fuzzing.
    (cd "$dir/run" && AFL_NO_UI=1 AFL_FAST_CAL=1 AFL_SKIP_CPUFREQ=1 AFL_NO_AFFINITY=1 AFL_I_DONT_CARE_ABOUT_MISSING_CRASHES=1 \
        AFL_SKIP_CRASHES=1 AFL_QUIET=1 timeout $((seconds + 60)) afl-fuzz -i "$root/tests/fuzz/corpus/$(corpus_source "$name")" \
        -o "$dir/out" -x "$dir/dict" -t 2000 -m none "${limits[@]}" "${extension[@]}" \
        -- "$(binary_of "$name")" ${arguments} >"$dir/afl.log" 2>&1) || true
    if [ ! -f "$dir/out/default/fuzzer_stats" ]; then
        echo "  $name: afl-fuzz did not run:"
        tail -5 "$dir/afl.log"
        return 1
    fi
    local found=0
    # The seeds themselves are cases of tests/cases, checked there.
    for input in "$dir"/out/default/queue/id* "$dir"/out/default/crashes/id* "$dir"/out/default/hangs/id*; do
        [ -f "$input" ] || continue
        [[ "$input" == */queue/*orig:* ]] && continue
        local problem
        problem=$(check_input "$name" "$input" "$arguments")
        [ -z "$problem" ] && continue
        found=$((found + 1))
        mkdir -p "$build/findings/$name"
        cp "$input" "$build/findings/$name/"
        [ $found -le 10 ] && echo "  $name: $(basename "$input"): $problem"
    done
    local executions
    executions=$(grep -h -m1 "execs_done" "$dir/out/default/fuzzer_stats" 2>/dev/null | awk '{print $3}')
    echo "  $name: ${executions:-0} executions, $(ls "$dir"/out/default/queue 2>/dev/null | wc -l) inputs kept, $found failing"
    [ $found -eq 0 ]
}

make_seeds() {
    local raw=$work/seeds
    rm -rf "$raw" && mkdir -p "$raw"
    python3 tests/fuzz/seeds.py tests/cases "$raw"
    for entry in "${targets[@]}"; do
        IFS='|' read -r name ending arguments <<<"$entry"
        [ "$name" = pipeline ] && continue
        local out=tests/fuzz/corpus/$name
        rm -rf "$out" "$work/cmin"
        cp -r tests/fuzz/fixtures "$work/cmin"
        (cd "$work/cmin" && AFL_QUIET=1 afl-cmin -i "$raw/$name" -o "$root/$out" -t 2000 -m none \
            -- "$(binary_of "$name")" ${arguments} >/dev/null)
        echo "$name: $(ls "$raw/$name" | wc -l) seeds, $(ls "$out" | wc -l) kept"
    done
}

build_fuzz
mkdir -p "$work"
if [ "${1:-}" = --seeds ]; then
    make_seeds
    exit 0
fi
if [ "${1:-}" = --ci ]; then
    # AFL++ stops at whichever limit it reaches first; on a machine fast
    # enough for the execution budget the inputs tried are those of the seed.
    seconds=20
    limits=(-s 1 -E "$ci_executions" -V "$seconds")
    budget=("$ci_executions executions (at most $seconds s)")
else
    seconds=${1:-15}
    limits=(-V "$seconds")
    budget=("$seconds s")
fi
shift || true
failed=0
for entry in "${targets[@]}"; do
    IFS='|' read -r name ending arguments <<<"$entry"
    if [ $# -gt 0 ] && [[ " $* " != *" $name "* ]]; then continue; fi
    fuzz_target "$name" "$ending" "$arguments" || failed=1
done
exit $failed
