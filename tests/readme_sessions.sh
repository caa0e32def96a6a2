#!/usr/bin/env bash
# Replays the sessions of README.md: a line "$ COMMAND" indented by four
# blanks or more and the lines below it with the same indentation, which are
# what the command prints (standard output and standard error together). Each command runs in a fresh copy of
# examples/, with "quarn" standing for the binary under test.
#   tests/readme_sessions.sh QUARN_BINARY
set -euo pipefail
binary=$(realpath "$1")
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
quarn() { "$binary" "$@"; }

commands=()
outputs=()
indent=
while IFS= read -r line; do
    if [[ "$line" =~ ^(\ {4,})\$\ (.*)$ ]]; then
        indent=${BASH_REMATCH[1]}
        commands+=("${BASH_REMATCH[2]}")
        outputs+=("")
    elif [ -n "$indent" ] && [[ "$line" == "$indent"* ]]; then
        last=$((${#outputs[@]} - 1))
        outputs[last]+="${line#"$indent"}"$'\n'
    else
        indent=
    fi
done <"$root/README.md"

failed=0
for i in "${!commands[@]}"; do
    rm -rf "$work/run" && cp -r "$root/examples" "$work/run"
    actual=$(cd "$work/run" && eval "${commands[i]}" 2>&1 || true)
    expected=${outputs[i]%$'\n'}
    if [ "$actual" != "$expected" ]; then
        failed=$((failed + 1))
        printf 'FAIL: $ %s\n  expected:\n%s\n  actual:\n%s\n' "${commands[i]}" "$expected" "$actual"
    fi
done
echo "${#commands[@]} sessions, $failed failed"
[ ${#commands[@]} -gt 0 ] && [ $failed -eq 0 ]
