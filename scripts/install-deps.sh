#!/usr/bin/env bash
# Installs the Debian packages that building and testing Quarn need: the
# compiler and generators, GoogleTest, the ODBC driver manager with the SQLite
# and PostgreSQL drivers, the sqlite3 tool and the PostgreSQL server that the
# ODBC tests use, and AFL++ for fuzzing. Quick when everything is already present.
set -euo pipefail
packages=(cmake g++ make flex bison libgtest-dev unixodbc unixodbc-dev libsqliteodbc odbc-postgresql sqlite3
    postgresql afl++)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update -qq || true
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y "${missing[@]}"
fi
