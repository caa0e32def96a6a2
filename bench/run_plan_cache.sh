#!/bin/sh
# Wall time and peak memory of secure planning whose plan caches fill up: a
# deterministic domain with ACTIONS actions (one per step, two steps, so
# (ACTIONS + 1)^2 - 1 plans, each checked once) and FLUENTS inertial fluents
# that every action reaches, so that the ground program has about 2 * FLUENTS
# atoms. The same run with -FPopt (no checks, no cache) is the baseline.
#   bench/run_plan_cache.sh QUARN_BINARY [FLUENTS [ACTIONS]]
# Default: 20000 fluents, 100 actions (10,200 plans, about 40,000 ground atoms).
quarn=$1
[ -x "$quarn" ] || { echo "usage: $0 QUARN_BINARY [FLUENTS [ACTIONS]]"; exit 2; }
fluents=${2:-20000}
actions=${3:-100}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cat > "$work/m.plan" <<'PLAN'
fluents: p(X) requires d(X). done.
actions: a(Y) requires e(Y).
always: executable a(Y).
  caused p(X) after a(Y), link(X,Y).
  inertial p(X).
  caused done after a(Y).
  inertial done.
  noConcurrency.
goal: done? (2)
PLAN
awk -v f="$fluents" -v a="$actions" 'BEGIN {
    for (y = 0; y < a; y++) printf "e(%d).\n", y
    for (x = 0; x < f; x++) printf "d(%d). link(%d,%d).\n", x, x, x % a
}' > "$work/m.dl"

# Prints "seconds megabytes plans" of one run.
measure() {
    /usr/bin/time -v "$quarn" -silent "$@" "$work/m.plan" "$work/m.dl" 2>"$work/time" | grep -c '^PLAN' > "$work/plans"
    awk -F': ' -v plans="$(cat "$work/plans")" '
        /Elapsed \(wall clock\)/ { n = split($2, t, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + t[i] }
        /Maximum resident set size/ { m = $2 / 1024 }
        END { printf "%.2f %.1f %d", s, m, plans }' "$work/time"
}

printf "%-8s %10s %10s %8s\n" mode seconds MB plans
set -- $(measure -FPopt); printf "%-8s %10s %10s %8s\n" -FPopt "$1" "$2" "$3"
set -- $(measure -FPsec); printf "%-8s %10s %10s %8s\n" -FPsec "$1" "$2" "$3"
