#!/usr/bin/env bash
# The ADO components against a real PostgreSQL server through its ODBC driver: starts a
# private server (postgres_server.sh), runs the PostgreSQL tests of a test binary against
# it, and checks that the marker password is in nothing the run wrote.
#   postgres_odbc_test.sh TEST_BINARY [GTEST_FILTER [SQL_FILE]]
# The filter defaults to the data tests' 'PostgresOdbc.*'; an SQL file is run in the test
# database as the test role before the tests.
set -euo pipefail
binary=${1:?usage: postgres_odbc_test.sh TEST_BINARY [GTEST_FILTER [SQL_FILE]]}
filter=${2:-PostgresOdbc.*}
sql_file=${3:-}
pg_test_name=postgres_odbc_test
source "$(dirname "$0")/postgres_server.sh"
start_private_postgres
if [ -n "$sql_file" ]; then
  pg_as_owner $VX_PG_PSQL -d vxtest -c "set role vxtest" -f "$sql_file" >/dev/null \
    || pg_fail "cannot load $sql_file"
fi

out="$pg_tmp/test-output.txt"
# The driver's communication log (Debian's driver settings switch it on) lands in /tmp
# under the program's name; what this run leaves there is checked too, then removed.
touch "$pg_tmp/started"
driver_logs() { find /tmp -maxdepth 1 -name "psqlodbc_$(basename "$binary")_*.log" -newer "$pg_tmp/started" 2>/dev/null; }
"$binary" --gtest_also_run_disabled_tests --gtest_filter="$filter" >"$out" 2>&1 || {
  cat "$out"
  pg_fail "the PostgreSQL tests failed"
}
cat "$out"
if grep -rqF -- "$VX_PG_MARKER" "$out"; then pg_fail "the marker password shows in the test output"; fi
if grep -qF -- "$VX_PG_MARKER" "$pg_tmp/server.log"; then pg_fail "the marker password shows in the server log"; fi
for log in $(driver_logs); do
  if grep -qF -- "$VX_PG_MARKER" "$log"; then pg_fail "the marker password shows in the driver log $log"; fi
  rm -f "$log"
done
echo "== postgres_odbc_test passed"
