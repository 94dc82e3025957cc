#!/usr/bin/env bash
# Starts the program in a real window under Xvfb, once plain and once carrying a package
# with a filter panel, and checks that the main window appears. Screenshots are left in
# $VX_SCREENSHOT_DIR (default: the build's screenshots folder) for a person to look at.
set -euo pipefail
source "$(dirname "$0")/../support/xvfb_server.sh"
tovrin=$1
fixtures=$2
shots=${VX_SCREENSHOT_DIR:-$(dirname "$tovrin")/../screenshots}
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
unset FONTCONFIG_FILE  # the program finds its own beside the executable
# The demo database the build puts beside the program, as scripts/run names it.
export VX_CONNECTION="Provider=SQLite;Data Source=$(cd "$(dirname "$tovrin")" && pwd)/demo.db"

run_and_shoot() { # program screenshot-name
  "$1" >"$work/app.log" 2>&1 &
  app_pid=$!
  for _ in $(seq 100); do
    if xwininfo -root -tree 2>/dev/null | grep -q '"Form1"'; then break; fi
    if ! kill -0 "$app_pid" 2>/dev/null; then echo "program exited"; cat "$work/app.log"; exit 1; fi
    sleep 0.1
  done
  xwininfo -root -tree | grep '"Form1"' || { echo "no main window"; cat "$work/app.log"; exit 1; }
  sleep 1
  import -window root "$shots/$2.png"
  kill "$app_pid"
  wait "$app_pid" 2>/dev/null || true
  app_pid=""
}

cp "$tovrin" "$work/plain"
cp "$(dirname "$tovrin")/fonts.conf" "$work/fonts.conf"
run_and_shoot "$work/plain" main-window-plain

python3 "$(dirname "$0")/make_package.py" "$tovrin" "$work/packaged" "Panel1=$fixtures/host/Panel1.txt"
run_and_shoot "$work/packaged" main-window-packaged
echo "screenshots in $shots"
