#!/bin/sh
# Times subsumption checking (-OS) on the families of gen_subsumption.py: the
# rules before and after the check (--print-idb), the check's own time (the
# "SubsumptionChecking" line of -stats++) and the wall time of the whole run
# without and with -OS.
#   bench/run_subsumption.sh QUARN_BINARY [FAMILY:SIZE]...
# Default: redundant:3000 shared:3000 spread:3000.
here=$(dirname "$0")
quarn=$1
[ -x "$quarn" ] || { echo "usage: $0 QUARN_BINARY [FAMILY:SIZE]..."; exit 2; }
shift
[ $# -gt 0 ] || set -- redundant:3000 shared:3000 spread:3000
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Wall seconds of one command, its output thrown away.
wall() {
    start=$(date +%s.%N)
    "$@" >/dev/null 2>&1
    end=$(date +%s.%N)
    echo "$start $end" | awk '{ printf "%.3f", $2 - $1 }'
}

# Rules printed by --print-idb (every line that is not an answer set).
rules() { "$quarn" -silent --print-idb "$@" "$work/p.dl" | grep -vc '^{'; }

printf "%-16s %8s %8s %10s %10s %10s\n" instance rules kept check_s run_s run_OS_s
for spec in "$@"; do
    family=${spec%%:*}
    size=${spec#*:}
    python3 "$here/gen_subsumption.py" "$family" "$size" > "$work/p.dl"
    before=$(rules)
    after=$(rules -OS)
    check=$("$quarn" -silent -stats++ -OS "$work/p.dl" 2>&1 >/dev/null | awk -F': ' '/^SubsumptionChecking/ { print $2 }')
    plain=$(wall "$quarn" -silent "$work/p.dl")
    checked=$(wall "$quarn" -silent -OS "$work/p.dl")
    printf "%-16s %8s %8s %10s %10s %10s\n" "$spec" "$before" "$after" "$check" "$plain" "$checked"
done
