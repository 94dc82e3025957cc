#!/usr/bin/env bash
# The report's runs in a real window (runs_window) under a private Xvfb, printing to a
# private CUPS PDF queue:
#  - a threaded preview of 100,000 rows: page 1 while the run is unfinished, a later page
#    mid-run, the end;
#  - a direct print whose Cancel is clicked in its progress window: no PDF, no AfterPrint;
#    uncancelled: the PDF has the render's page count and holds the first and last rows;
#  - a CSV export with its progress window, read back by Python's csv;
#  - the main window closed mid print (refused) and mid preview (exit 0, no "VXP" file).
# Screenshots go to $VX_SCREENSHOT_DIR for a person to look at.
#   runs_window_test.sh RUNS_WINDOW_BINARY
set -euo pipefail
program=${1:?usage: runs_window_test.sh RUNS_WINDOW_BINARY}
here=$(dirname "$0")
source "$here/../../support/xvfb_server.sh"
source "$here/../../support/program_log.sh"
shots=${VX_SCREENSHOT_DIR:-$(dirname "$program")/../../screenshots}
mkdir -p "$shots"
cups_test_name=runs_window_test
source "$here/../../platform/printing/cups_server.sh"
work=$(mktemp -d)
app_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  stop_private_xvfb
  rm -rf "$work"
  cups_cleanup
}
trap cleanup EXIT
start_private_cups
trap cleanup EXIT
start_private_xvfb
export TMPDIR="$work/tmp"
mkdir -p "$TMPDIR"

# start MODE ROWS [ARG]: runs the program in the background, its output in $work/app.log.
start() {
  : >"$work/app.log"
  "$program" "$@" >"$work/app.log" 2>&1 &
  app_pid=$!
}
# Waits for the program's end and checks its exit status.
finish() {
  local rc=0
  for _ in $(seq 600); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
  wait "$app_pid" || rc=$?
  app_pid=""
  [ "$rc" = 0 ] || fail "the program ended with status $rc"
}
no_page_files() {
  [ -z "$(ls -A "$TMPDIR" | grep '^VXP' || true)" ] || fail "page files left behind: $(ls "$TMPDIR")"
}
# The printed PDFs so far (cups-pdf names them after the job's title).
printed() { find "$HOME/PDF" /var/spool/cups-pdf -name 'vx-runs-print*.pdf' -newer "$cups_tmp/etc/cupsd.conf" 2>/dev/null || true; }

echo "== threaded preview of 100,000 rows"
start preview 100000
wait_for_window "Runs main window" 100
wait_for '^shown 1 busy 1' 300
sleep 0.3
import -window root "$shots/runs-preview-page-1-busy.png"
wait_for '^run unfinished' 10
wait_for '^page 50 shown busy 1' 600
sleep 0.3
import -window root "$shots/runs-preview-page-50-mid-run.png"
wait_for '^last page [0-9]* shown' 1200
sleep 0.5
import -window root "$shots/runs-preview-end.png"
finish
no_page_files

echo "== a direct print cancelled from its progress window"
start print 3000 slow
wait_for '^progress shown 1' 300
sleep 0.3
import -window root "$shots/runs-print-progress-window.png"
wid=$(xdotool search --name "Printing progress" | head -1)
[ -n "$wid" ] || fail "no progress window"
# Cancel: left 36, top 60, 75 x 25 in the window's client area.
xdotool mousemove --window "$wid" 73 72 click 1
wait_for '^print ended' 300
finish
grep -q '^AfterPrint' "$work/app.log" && fail "AfterPrint fired for a cancelled print"
sleep 2
# The job draws into a private spool file that only its end hands to the queue: a
# cancelled print sends the queue nothing at all.
[ -z "$(printed)" ] || fail "the cancelled print reached the queue: $(printed)"
[ -z "$(printed_job_document)" ] || fail "the cancelled print left a job on the server"
[ -z "$(ls -A "$TMPDIR" | grep '^vx-print-' || true)" ] || fail "the print job's spool file is left behind"

echo "== a direct print to the end"
start print 200
wait_for '^print ended' 600
finish
grep -q '^AfterPrint' "$work/app.log" || fail "no AfterPrint"
rendered=$(sed -n 's/^render pages \([0-9]*\)/\1/p' "$work/app.log")
pdf=$(find_printed_pdf vx-runs-print)
pages=$(pdfinfo "$pdf" | sed -n 's/^Pages: *//p')
pdftoppm -r 48 -png -f 1 -l 1 "$pdf" "$work/first" 2>/dev/null
pdftoppm -r 48 -png -f "$pages" -l "$pages" "$pdf" "$work/last" 2>/dev/null
rm -f "$pdf"
[ "$pages" = "$rendered" ] || fail "the PDF has $pages pages, the render $rendered"
# The document as the job sent it (the server keeps it) holds the rows as text: the first
# row on page 1 and the last on the last page.
document=$(printed_job_document)
[ -n "$document" ] || fail "the server kept no job document"
pdftotext -layout "$document" "$work/printed.txt" || fail "pdftotext cannot read the printed document"
awk 'BEGIN { RS = "\f" } NR == 1' "$work/printed.txt" | grep -Eq '^ *1 +Person 1 +Dept B +Tainan *$' \
  || fail "page 1 does not hold the first row"
awk -v p="$pages" 'BEGIN { RS = "\f" } NR == p' "$work/printed.txt" | grep -Eq '^ *200 +Person 200 +Dept E +Taipei *$' \
  || fail "the last page does not hold the last row"
for sheet in "$work"/first-*.png "$work"/last-*.png; do
  ink=$(convert "$sheet" -format '%[fx:mean]' info:)
  awk -v w="$ink" 'BEGIN { exit !(w > 0.8 && w < 0.995) }' || fail "$(basename "$sheet"): no printed rows ($ink)"
done
cp "$work"/first-*.png "$shots/runs-printed-page-1.png"
cp "$work"/last-*.png "$shots/runs-printed-last-page.png"

echo "== a CSV export"
start export 500 "$work/people.csv"
wait_for '^progress shown 1' 300
sleep 0.2
import -window root "$shots/runs-export-progress-window.png"
wait_for '^export ended' 600
finish
python3 - "$work/people.csv" <<'PY' || fail "the CSV file does not hold the rows"
import csv, sys
with open(sys.argv[1], newline='', encoding='utf-8') as f:
    rows = list(csv.reader(f))
names = [cell for row in rows for cell in row if cell.startswith('Person ')]
assert names[0] == 'Person 1' and names[-1] == 'Person 500', (names[:2], names[-2:])
assert len(names) == 500, len(names)
assert any(row[:4] == ['1', 'Person 1', 'Dept B', 'Tainan'] for row in rows), rows[:5]
PY

echo "== the main window closed mid print"
start close-print 3000
wait_for '^close refused 1' 300
wait_for '^print ended' 300
finish
grep -q '^exit' "$work/app.log" || fail "the program did not close down"
grep -q '^AfterPrint' "$work/app.log" && fail "AfterPrint fired for a cancelled print"
sleep 1
[ -z "$(printed)" ] || fail "the print cancelled at close reached the queue: $(printed)"

echo "== the main window closed mid preview"
start close-preview 100000
wait_for '^closing' 300
finish
grep -q '^finished' "$work/app.log" && fail "the preview ran to its end before the close"
grep -q '^exit' "$work/app.log" || fail "the program did not close down"
no_page_files
echo "screenshots in $shots"
