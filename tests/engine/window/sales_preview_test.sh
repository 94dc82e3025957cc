#!/usr/bin/env bash
# Shows the benchmark's sales report (1,000 rows) in a preview control under Xvfb while a
# worker thread generates it: checks that page 1 is shown and that the run finishes, and
# takes a screenshot of page 1 for a person to look at (title, page number, rows, a
# department total), left in $VX_SCREENSHOT_DIR (default: the build's screenshots folder).
set -euo pipefail
source "$(dirname "$0")/../../support/xvfb_server.sh"
source "$(dirname "$0")/../../support/program_log.sh"
program=$1
shots=${VX_SCREENSHOT_DIR:-$(dirname "$program")/../../screenshots}
mkdir -p "$shots"
work=$(mktemp -d)
app_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  stop_private_xvfb
  rm -rf "$work"
}
trap cleanup EXIT

start_private_xvfb

"$program" >"$work/app.log" 2>&1 &
app_pid=$!

wait_for_window "Sales report preview" 100
wait_for '^shown 1 ' 200
wait_for '^finished ' 300
sleep 0.3
import -window root "$shots/sales-report-page-1.png"

grep -q '^finished [0-9][0-9] pages' "$work/app.log" || fail "the report did not run over its pages"
# Paper in the middle of the window, and text on it.
white=$(convert "$shots/sales-report-page-1.png" -crop 600x300+200+300 -format '%[fx:mean]' info:)
awk -v w="$white" 'BEGIN { exit !(w > 0.6 && w < 0.995) }' ||
  fail "no paper with text in the middle of the window ($white)"
echo "screenshot in $shots"
