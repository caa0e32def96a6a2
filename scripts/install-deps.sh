#!/usr/bin/env bash
# Installs the Debian packages of Quarn. With "build": only those that
# building the binary needs (compiler, generators, ODBC driver manager
# headers). Without: also those of the tests (Ninja, which the CI run builds
# with, GoogleTest, the ODBC driver manager with the SQLite and PostgreSQL
# drivers, the sqlite3 tool and the PostgreSQL server that the ODBC tests use,
# man and the package tools of the install test) and AFL++ for fuzzing. Quick
# when everything is already present.
#   scripts/install-deps.sh [build]
set -euo pipefail
packages=(cmake g++ make flex bison unixodbc-dev)
if [ "${1:-}" != build ]; then
    packages+=(ninja-build libgtest-dev unixodbc libsqliteodbc odbc-postgresql sqlite3 postgresql afl++ man-db
        groff-base dpkg-dev)
fi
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
