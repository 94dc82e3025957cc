#!/usr/bin/env bash
# Shows a report of Big5 texts in a preview control under Xvfb while a worker thread
# generates it: checks that page 1 is shown and that the run finishes, takes a screenshot of
# page 1 fitted to the width and one of the whole page, and checks that paper and text are
# on screen. The screenshots are left in $VX_SCREENSHOT_DIR (default: the build's
# screenshots folder) for a person to look at.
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

wait_for_window "Big5 report preview" 100

wait_for '^shown 1 ' 200
wait_for '^finished ' 300
sleep 0.3
import -window root "$shots/big5-report-page-1.png"
wait_for '^whole page zoom ' 100
sleep 0.3
import -window root "$shots/big5-report-whole-page.png"

grep -q '^finished [2-9] pages' "$work/app.log" || fail "the report did not run over several pages"
for shot in big5-report-page-1 big5-report-whole-page; do
  # Paper in the middle of the window, and text on it.
  white=$(convert "$shots/$shot.png" -crop 600x300+200+300 -format '%[fx:mean]' info:)
  awk -v w="$white" 'BEGIN { exit !(w > 0.6 && w < 0.995) }' ||
    fail "$shot: no paper with text in the middle of the window ($white)"
done
echo "screenshots in $shots"
