#!/usr/bin/env bash
# Checks that every include between the folders of src/ points downward: a
# folder includes only its own headers and those of the folders below it.
# The same order links the per-folder libraries (CMakeLists.txt).
set -euo pipefail
cd "$(dirname "$0")/../src"
declare -A below=(
    [model]=""
    [odbc]="model"
    [language]="model odbc"
    [rewriting]="model odbc language"
    [grounding]="model"
    [checker]="model"
    [generator]="model checker"
    # The driver installs the front ends and forms the top.
    [frontends]="model odbc language rewriting grounding checker generator"
    [driver]="model odbc language rewriting grounding checker generator frontends"
)
status=0
for folder in */; do
    folder=${folder%/}
    if [ -z "${below[$folder]+set}" ]; then
        echo "src/$folder: a folder without a place in the layer order"
        status=1
    fi
done
# One grep over the whole tree; the folders are told apart in the shell.
include='^#include "([^/"]+)/'
while IFS=: read -r file line text; do
    folder=${file%%/*}
    [ -n "${below[$folder]+set}" ] || continue
    [[ $text =~ $include ]]
    target=${BASH_REMATCH[1]}
    if [[ " $folder ${below[$folder]} " != *" $target "* ]]; then
        echo "src/$file:$line: $folder includes a header of $target"
        status=1
    fi
done < <(grep -rn -E '^#include "[^/"]+/' -- */ || true)
exit $status
