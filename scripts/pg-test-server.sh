#!/usr/bin/env bash
# A private PostgreSQL cluster for the ODBC tests, listening on 127.0.0.1 only.
#
#   pg-test-server.sh start DIR   creates the cluster in DIR, starts it, adds
#                                 a role with a fresh random password and a
#                                 database, and writes DIR/env: the libpq
#                                 variables (PGHOST, PGPORT, PGUSER,
#                                 PGPASSWORD, PGDATABASE) and
#                                 QUARN_TEST_POSTGRESQL=1 for the tests
#   pg-test-server.sh stop DIR    stops the cluster and removes DIR
#
# As root the server runs as the postgres user, since it refuses to run as root.
set -euo pipefail
action=${1:?start or stop}
dir=${2:?directory}

bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1 || true)
if [ -z "$bin" ] || [ ! -x "$bin/pg_ctl" ]; then
    echo "pg-test-server: no PostgreSQL server installed" >&2
    exit 1
fi

as_owner() {
    if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}

case "$action" in
start)
    mkdir -p "$dir"
    [ "$(id -u)" -ne 0 ] || chown postgres "$dir"
    if ! as_owner "$bin/initdb" -D "$dir/data" -U admin --auth-local=trust --auth-host=scram-sha-256 \
        >"$dir/initdb.log" 2>&1; then
        echo "pg-test-server: initdb failed (see $dir/initdb.log)" >&2
        exit 1
    fi
    started=""
    for attempt in 1 2 3 4 5; do
        port=$((20000 + RANDOM % 20000))
        if as_owner "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 30 \
            -o "-c listen_addresses=127.0.0.1 -c port=$port -c unix_socket_directories=$dir" start >/dev/null; then
            started=yes
            break
        fi
    done
    if [ -z "$started" ]; then
        echo "pg-test-server: the server did not start (see $dir/server.log)" >&2
        exit 1
    fi
    password=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
    as_owner psql -q -h "$dir" -p "$port" -U admin -d postgres -v ON_ERROR_STOP=1 \
        -c "CREATE ROLE quarn LOGIN PASSWORD '$password'" -c "CREATE DATABASE quarn OWNER quarn" >/dev/null
    cat >"$dir/env" <<EOT
export PGHOST=127.0.0.1 PGPORT=$port PGUSER=quarn PGPASSWORD=$password PGDATABASE=quarn
export QUARN_TEST_POSTGRESQL=1
EOT
    ;;
stop)
    if [ -f "$dir/data/postmaster.pid" ]; then
        as_owner "$bin/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null || true
    fi
    rm -rf "$dir"
    ;;
*)
    echo "pg-test-server: unknown action $action" >&2
    exit 2
    ;;
esac
