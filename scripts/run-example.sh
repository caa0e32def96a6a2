#!/usr/bin/env bash
# Builds quarn (scripts/build-quarn.sh: only the binary and the packages it
# needs) and runs it on the example program.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build-quarn.sh
build/quarn examples/reach.dl
