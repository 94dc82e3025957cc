#!/usr/bin/env bash
# The run_report tool on the benchmark's sales report over a SQLite file of 1,000 rows:
# a saved report and the three exports are written and hold the grand total; a text that
# does not read, SQL that fails and a missing file end it with a message and status 1 and
# leave no output file.
#   run_report_test.sh RUN_REPORT REPORT_TEXT
set -euo pipefail
tool=${1:?usage: run_report_test.sh RUN_REPORT REPORT_TEXT}
text=${2:?usage: run_report_test.sh RUN_REPORT REPORT_TEXT}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

db="$tmp/sales.db"
# The rows of the benchmark: 50 sorted departments, amounts in whole cents.
sqlite3 "$db" <<'SQL'
create table SALES (ID integer, NAME text, DEPT text, AMOUNT real);
with recursive n(i) as (select 0 union all select i + 1 from n where i < 999)
insert into SALES select i + 1, substr('Customer ' || (i + 1) || '                    ', 1, 20),
  'Dept ' || printf('%02d', i * 50 / 1000 + 1), ((i * 7919) % 100000) / 100.0 from n;
SQL
sql="select ID, NAME, DEPT, AMOUNT from SALES order by DEPT, ID"
grand=$(sqlite3 "$db" "select sum(AMOUNT) from SALES")
grand=$(python3 -c "print(f'{float($grand):,.2f}')")

for ext in vxp csv htm txt; do
  out="$tmp/sales.$ext"
  "$tool" "$text" "$db" "$sql" "$out" > "$tmp/said" || fail "run_report .$ext failed: $(cat "$tmp/said")"
  grep -Eq "^$out: [0-9]+ pages in [0-9.]+ s$" "$tmp/said" || fail "run_report .$ext said: $(cat "$tmp/said")"
  [ -s "$out" ] || fail "no $out"
done
grep -q "\"$grand\"" "$tmp/sales.csv" || fail "the CSV file lacks the grand total $grand"
grep -q "$grand" "$tmp/sales.htm" || fail "the HTML file lacks the grand total $grand"
grep -q "Grand total.*$grand" "$tmp/sales.txt" || fail "the text file lacks the grand total $grand"
pages=$(sed -E 's/.* ([0-9]+) pages.*/\1/' "$tmp/said")
[ "$pages" -gt 20 ] || fail "only $pages pages"

expect_error() {
  local what=$1 message=$2; shift 2
  local out="$tmp/error.vxp"
  if "$tool" "$@" "$out" 2> "$tmp/err"; then fail "$what: run_report succeeded"; fi
  grep -q "$message" "$tmp/err" || fail "$what: the message was: $(cat "$tmp/err")"
  [ ! -e "$out" ] || fail "$what: $out was written"
}
printf 'object Lumbrel1: TLumbrel\n  Nonsense = 1\nend\n' > "$tmp/bad.txt"
expect_error "a bad text" "Nonsense" "$tmp/bad.txt" "$db" "$sql"
expect_error "bad SQL" "no such table" "$text" "$db" "select * from NOWHERE"
expect_error "a missing database" "File not found" "$text" "$tmp/none.db" "$sql"
expect_error "a missing text" "File not found" "$tmp/none.txt" "$db" "$sql"
echo "run_report_test passed"
