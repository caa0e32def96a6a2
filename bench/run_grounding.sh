#!/bin/sh
# Times quarn on the grounding families of gen_grounding.py: wall time and peak
# memory from /usr/bin/time -v, and, when clingo is installed, the same figures
# for its grounder (clingo --mode=gringo on the program that
# gen_grounding.py --clingo writes) side by side.
#   bench/run_grounding.sh QUARN_BINARY [FAMILY:SIZE]...
# Default: closure:1000 closure:2000 join:20000 guess:100000 sg:20000. The peer gets
# PEER_TIMEOUT seconds (default 120); "timeout" marks a run it did not finish.
here=$(dirname "$0")
quarn=$1
[ -x "$quarn" ] || { echo "usage: $0 QUARN_BINARY [FAMILY:SIZE]..."; exit 2; }
shift
[ $# -gt 0 ] || set -- closure:1000 closure:2000 join:20000 guess:100000 sg:20000
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Prints "seconds megabytes" of one command, its output thrown away.
measure() {
    /usr/bin/time -v "$@" >/dev/null 2>"$work/time" || true
    awk -F': ' '/Elapsed \(wall clock\)/ { n = split($2, t, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + t[i] }
                /Maximum resident set size/ { m = $2 / 1024 }
                END { printf "%.2f %.1f", s, m }' "$work/time"
}

printf "%-16s %10s %10s %10s %10s\n" instance quarn_s quarn_MB peer_s peer_MB
for spec in "$@"; do
    family=${spec%%:*}
    size=${spec#*:}
    python3 "$here/gen_grounding.py" "$family" "$size" > "$work/p.dl"
    options=-silent
    [ "$family" = guess ] && options="-silent -instantiate"
    set -- $(measure "$quarn" $options "$work/p.dl")
    qs=$1 qm=$2
    ps=- pm=-
    if command -v clingo >/dev/null 2>&1; then
        python3 "$here/gen_grounding.py" "$family" "$size" --clingo > "$work/p.lp"
        set -- $(measure timeout "${PEER_TIMEOUT:-120}" clingo --mode=gringo "$work/p.lp")
        ps=$1 pm=$2
        grep -q "Exit status: 124" "$work/time" && ps=timeout pm=-
    fi
    printf "%-16s %10s %10s %10s %10s\n" "$spec" "$qs" "$qm" "$ps" "$pm"
done
