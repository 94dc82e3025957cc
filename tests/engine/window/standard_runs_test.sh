#!/usr/bin/env bash
# Runs started from the ready-made preview window (standard_runs) under a private Xvfb with
# openbox, printing to a private CUPS PDF queue, with real clicks and keys from xdotool:
#  - Save as CSV clicked, then Close while the export runs: the export stops, and the window
#    goes only after the click's handler has returned (the program ends well; under the
#    address checker, nothing of it is used after it is freed);
#  - Print clicked on a saved report the program keeps in a printer object of its own, then
#    Esc while the pages print: the job is aborted, nothing reaches the queue;
#  - Print clicked in the modal window (a report without a preview handler of its own),
#    then Cancel clicked in the progress window: the print stops, without AfterPrint.
# Screenshots go to $VX_SCREENSHOT_DIR for a person to look at.
#   standard_runs_test.sh STANDARD_RUNS_BINARY
set -euo pipefail
program=${1:?usage: standard_runs_test.sh STANDARD_RUNS_BINARY}
here=$(dirname "$0")
source "$here/../../support/xvfb_server.sh"
source "$here/../../support/program_log.sh"
shots=${VX_SCREENSHOT_DIR:-$(dirname "$program")/../../screenshots}
mkdir -p "$shots"
cups_test_name=standard_runs_test
source "$here/../../platform/printing/cups_server.sh"
work=$(mktemp -d)
app_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null || true
  stop_private_xvfb
  rm -rf "$work"
  cups_cleanup
}
start_private_cups
trap cleanup EXIT
start_private_xvfb
start_window_manager "$work" || fail "no window manager"
export TMPDIR="$work/tmp"
mkdir -p "$TMPDIR"

start() {
  : >"$work/app.log"
  "$program" "$@" >"$work/app.log" 2>&1 &
  app_pid=$!
}
finish() {
  local rc=0
  for _ in $(seq 300); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$app_pid" 2>/dev/null && { kill -9 "$app_pid"; fail "the program did not end"; }
  wait "$app_pid" || rc=$?
  app_pid=""
  [ "$rc" = 0 ] || fail "the program ended with status $rc"
  grep -q '^exit' "$work/app.log" || fail "the program did not close down"
  grep -q '^error' "$work/app.log" && fail "an error reached the application"
  return 0
}
# The screen position the program gave on the line matching $1 (its last two numbers).
position() { grep -m1 -- "$1" "$work/app.log" | awk '{ print $(NF-1), $NF }'; }
# The number of the line that matches $1.
line_of() { grep -n -m1 -- "$1" "$work/app.log" | cut -d: -f1; }
printed() { find "$HOME/PDF" /var/spool/cups-pdf -name 'vx-standard-runs*.pdf' -newer "$cups_tmp/etc/cupsd.conf" 2>/dev/null || true; }

echo "== Close while the window's CSV export runs"
start export-close 3000 "$work/people.csv"
wait_for '^ready close' 1200
xdotool mousemove $(position '^ready close') click 1
wait_for '^export running' 100
sleep 0.3
import -window root "$shots/standard-runs-export-running.png"
# The window's Close button (its progress window has the focus).
xdotool mousemove $(grep -m1 '^ready close' "$work/app.log" | awk '{ print $3, $4 }') click 1
wait_for '^window freed' 600
finish
rows=$(sed -n 's/^export ended, \([0-9]*\) rows/\1/p' "$work/app.log")
[ -n "$rows" ] || fail "the export did not end"
[ "$rows" -lt 3000 ] || fail "the export ran to its end ($rows rows) after the window closed"
[ "$(line_of '^export ended')" -lt "$(line_of '^window freed')" ] || fail "the window went while its export ran"
grep -q '^filter still attached' "$work/app.log" && fail "the filter was attached when the export's end was told"

echo "== Esc while the window prints a saved report"
start print-close 2000 "$work/people"
wait_for '^ready print' 1200
xdotool mousemove $(position '^ready print') click 1
wait_for '^printing' 100
sleep 0.3
xdotool key Escape
wait_for '^window freed' 600
finish
grep -q '^print ended, aborted 1' "$work/app.log" || fail "the print was not aborted"
grep -q '^window freed, printing 0' "$work/app.log" || fail "the window went while it printed"
sleep 1
[ -z "$(printed)" ] || fail "the print stopped by Esc reached the queue: $(printed)"

echo "== Cancel in the progress window of a print from the modal window"
start modal-print 3000
wait_for '^ready print' 1200
xdotool mousemove $(position '^ready print') click 1
wait_for '^progress shown 1' 600
sleep 0.3
import -window root "$shots/standard-runs-modal-print-progress.png"
xdotool mousemove $(position '^progress shown') click 1
wait_for '^print ended' 600
wait_for '^modal window closed' 100
finish
pages=$(sed -n 's/^print ended, \([0-9]*\) pages/\1/p' "$work/app.log")
[ "$pages" -lt 20 ] || fail "Cancel did not stop the print (it ended at page $pages)"
grep -q '^AfterPrint' "$work/app.log" && fail "AfterPrint fired for a cancelled print"
sleep 1
[ -z "$(printed)" ] || fail "the cancelled print reached the queue: $(printed)"
echo "screenshots in $shots"
