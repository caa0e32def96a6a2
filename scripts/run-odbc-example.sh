#!/usr/bin/env bash
# Builds quarn, creates an SQLite database from the SQLite script
# examples/flights-database.script, writes a data source list that names it
# "flights" (build/odbc-example/odbc.ini, found by the driver manager through
# ODBCINI) and runs examples/flights.dl, which imports the table.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build-quarn.sh
dir="$PWD/build/odbc-example"
rm -rf "$dir"
mkdir -p "$dir"
sqlite3 "$dir/flights.sqlite" <examples/flights-database.script
cat >"$dir/odbc.ini" <<EOT
[flights]
Driver = SQLite3
Database = $dir/flights.sqlite
EOT
ODBCINI="$dir/odbc.ini" build/quarn examples/flights.dl
