#!/usr/bin/env bash
# A private PostgreSQL server on a free loopback port, with its cluster in a temporary
# folder, password authentication over TCP and a role whose password is a marker that
# tests look for in every message. Reached through the PostgreSQL ODBC driver by a driver
# connection string (no DSN).
#
# Sourced: start_private_postgres exports VX_PG_CONNECTION (an ADO connection string for
# the provider MSDASQL), VX_PG_ODBC (the same as an ODBC string), VX_PG_MARKER (the
# password) and VX_PG_PSQL (a psql command line for the superuser); the server is stopped
# and the folder removed when the sourcing script exits, on every path.
# Run as "postgres_server.sh serve PID": starts the server, prints VX_PG_CONNECTION and
# VX_PG_ODBC as two lines, and stops once process PID has ended (benchmarks).
pg_fail() { echo "${pg_test_name:-postgres}: $*" >&2; exit 1; }

pg_tmp=""
pg_bin=""
pg_as_owner() { # runs a server program as the owner of the cluster
  if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}
pg_cleanup() {
  if [ -n "$pg_tmp" ] && [ -f "$pg_tmp/data/postmaster.pid" ]; then
    pg_as_owner "$pg_bin/pg_ctl" -D "$pg_tmp/data" -m immediate -w stop >/dev/null 2>&1 || true
  fi
  [ -z "$pg_tmp" ] || rm -rf "$pg_tmp"
}

start_private_postgres() {
  local port
  pg_bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)
  [ -x "$pg_bin/initdb" ] || pg_fail "PostgreSQL is not installed (scripts/setup installs it)"
  odbcinst -q -d -n "PostgreSQL Unicode" >/dev/null 2>&1 || pg_fail "the PostgreSQL ODBC driver is not registered"
  if [ "$(id -u)" -eq 0 ]; then id postgres >/dev/null 2>&1 || pg_fail "there is no postgres user to run the server"; fi

  pg_tmp=$(mktemp -d /tmp/vx-pg.XXXXXX)
  trap pg_cleanup EXIT
  chmod 0755 "$pg_tmp"
  [ "$(id -u)" -ne 0 ] || chown postgres "$pg_tmp"
  port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1]); s.close()')

  # The marker holds ";" and "}" so that every quoting step is exercised on its way.
  export VX_PG_MARKER='vx-Marker;pw}7Q'
  printf '%s\n' "postgres-superuser-$$" >"$pg_tmp/pwfile"
  [ "$(id -u)" -ne 0 ] || chown postgres "$pg_tmp/pwfile"
  pg_as_owner "$pg_bin/initdb" -D "$pg_tmp/data" -U postgres --pwfile="$pg_tmp/pwfile" -E UTF8 --locale=C \
    --auth-local=trust --auth-host=scram-sha-256 >"$pg_tmp/initdb.log" 2>&1 \
    || { cat "$pg_tmp/initdb.log" >&2; pg_fail "initdb failed"; }
  pg_as_owner "$pg_bin/pg_ctl" -D "$pg_tmp/data" -l "$pg_tmp/server.log" -w -t 30 \
    -o "-c listen_addresses=127.0.0.1 -c port=$port -c unix_socket_directories=$pg_tmp -c fsync=off" start >/dev/null \
    || { cat "$pg_tmp/server.log" >&2; pg_fail "the server did not start"; }

  VX_PG_PSQL="$pg_bin/psql -X -q -v ON_ERROR_STOP=1 -h $pg_tmp -p $port -U postgres"
  export VX_PG_PSQL
  local sql_password=${VX_PG_MARKER//\'/\'\'}
  pg_as_owner $VX_PG_PSQL -d postgres -c "create role vxtest login password '$sql_password'" >/dev/null \
    || pg_fail "cannot make the test role"
  pg_as_owner $VX_PG_PSQL -d postgres -c "create database vxtest owner vxtest encoding 'UTF8'" >/dev/null \
    || pg_fail "cannot make the test database"

  # In ADO form the password is quoted (it holds ";"); the mapping braces it for ODBC.
  export VX_PG_CONNECTION="Provider=MSDASQL;Driver={PostgreSQL Unicode};Server=127.0.0.1;Port=$port;Initial Catalog=vxtest;User ID=vxtest;Password=\"$VX_PG_MARKER\""
  export VX_PG_ODBC="Driver={PostgreSQL Unicode};Server=127.0.0.1;Port=$port;Database=vxtest;UID=vxtest;PWD={${VX_PG_MARKER//\}/\}\}}}"
}

if [ "${BASH_SOURCE[0]}" = "$0" ] && [ "${1:-}" = serve ]; then
  watched=${2:?usage: postgres_server.sh serve PID}
  start_private_postgres
  printf '%s\n%s\n' "$VX_PG_CONNECTION" "$VX_PG_ODBC"
  exec >/dev/null 2>&1  # the caller may stop reading
  while kill -0 "$watched" 2>/dev/null; do sleep 0.2; done
fi
