#!/usr/bin/env bash
# Shows the ready-made preview window under Xvfb with a window manager (openbox, for the
# maximized state) while a worker thread fills its printer object with twelve pages; types
# PgDn, Ctrl+PgDn and Esc with xdotool and checks what the window's status bar says after
# each. Screenshots are left in $VX_SCREENSHOT_DIR (default: the build's screenshots folder)
# for a person to look at.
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
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null || true
  stop_private_xvfb
  rm -rf "$work"
}
trap cleanup EXIT

start_private_xvfb
start_window_manager "$work" || fail "no window manager"

"$program" >"$work/app.log" 2>&1 &
app_pid=$!

shoot() { # name
  sleep 0.4
  import -window root "$shots/$1.png"
}

# Maximized: the model hears the window's new size, the screen's width (1024) at least
# nearly (a window manager's frame takes a few pixels).
wait_for '^size 10[0-9][0-9] x [0-9]* maximized 1' 200
wait_for "'Page 1 of [0-9]*' page 1 print 0" 200
shoot standard-preview-running
grep -q '^finished' "$work/app.log" && fail "the run had finished before the first screenshot"

wait_for '^finished' 300
wait_for "'' 'Page 1 of 12' page 1 print 1 save 1" 100
shoot standard-preview-finished

xdotool key Next
wait_for "'Page 2 of 12' page 2 print 1" 50
shoot standard-preview-page-2

xdotool key ctrl+Next
wait_for "'Page 12 of 12' page 12 print 1" 50
shoot standard-preview-page-12

xdotool key Escape
wait_for '^closed' 50
wait "$app_pid" || fail "the program did not end well"
app_pid=""

# The paper is on screen: the middle of the screen is mostly white in the shots of pages.
for shot in standard-preview-finished standard-preview-page-2 standard-preview-page-12; do
  white=$(convert "$shots/$shot.png" -crop 400x200+312+300 -format '%[fx:mean]' info:)
  awk -v w="$white" 'BEGIN { exit !(w > 0.7) }' || fail "$shot: no paper in the middle of the screen ($white)"
done
echo "screenshots in $shots"
