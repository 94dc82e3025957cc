#!/usr/bin/env bash
# Shows a preview control under Xvfb while a worker thread fills its printer object with
# three pages: checks that page 1 is on screen before the run has finished, that every page
# is announced, and that page 3 is shown at the end, then fitted whole into the window. Screenshots are left in
# $VX_SCREENSHOT_DIR (default: the build's screenshots folder) for a person to look at.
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

for _ in $(seq 100); do
  xwininfo -root -tree 2>/dev/null | grep '"Preview window test"' >/dev/null && break
  kill -0 "$app_pid" 2>/dev/null || fail "the program exited"
  sleep 0.1
done
xwininfo -root -tree | grep '"Preview window test"' >/dev/null || fail "no preview window"

wait_for '^shown 1 ' 200
sleep 0.3
import -window root "$shots/preview-first-page.png"
grep -q '^finished' "$work/app.log" && fail "page 1 came only once the run had finished"
grep -q '^available 3' "$work/app.log" && fail "the screenshot of page 1 was taken too late"

wait_for '^shown 3 ' 300
sleep 0.3
import -window root "$shots/preview-page-3.png"

wait_for '^whole page zoom ' 100
sleep 0.3
import -window root "$shots/preview-whole-page.png"

# Every page announced once, in order; the first one shown fitted to the width.
[ "$(grep '^available' "$work/app.log" | tr '\n' ' ')" = "available 1 available 2 available 3 " ] ||
  fail "the announcements were not 1, 2, 3"
grep -q '^shown 1 zoom 113$' "$work/app.log" || fail "page 1 was not fitted to the width"

# The paper is on screen: the middle of the window is mostly white in both shots.
for shot in preview-first-page preview-page-3 preview-whole-page; do
  white=$(convert "$shots/$shot.png" -crop 600x300+200+300 -format '%[fx:mean]' info:)
  awk -v w="$white" 'BEGIN { exit !(w > 0.7) }' || fail "$shot: no paper in the middle of the window ($white)"
done
echo "screenshots in $shots"
