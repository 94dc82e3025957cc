#!/usr/bin/env bash
# Starts the program in a real window under Xvfb and openbox, on the demo database as
# scripts/run starts it: once plain, and once carrying a package with a filter panel
# (部門代號, 部門名稱). In each it presses 預覽 with the mouse (in the packaged copy after
# typing a filter into the first field), waits for the box that shows the query, answers
# it, and closes the main window, which must end the program cleanly. Screenshots are left
# in $VX_SCREENSHOT_DIR (default: the build's screenshots folder) for a person to look at.
set -euo pipefail
source "$(dirname "$0")/../support/xvfb_server.sh"
source "$(dirname "$0")/../support/program_log.sh"
tovrin=$1
fixtures=$2
shots=${VX_SCREENSHOT_DIR:-$(dirname "$tovrin")/../screenshots}
mkdir -p "$shots"
work=$(mktemp -d)
app_pid=""
wm_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null || true
  stop_private_xvfb
  rm -rf "$work"
}
trap cleanup EXIT

start_private_xvfb
# The window manager with its defaults (Alt+F4 closes), none of the user's settings.
XDG_CONFIG_HOME="$work" openbox >"$work/openbox.log" 2>&1 &
wm_pid=$!
for _ in $(seq 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.1
done
xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id' || fail "no window manager"

unset FONTCONFIG_FILE  # the program finds its own beside the executable
# The demo database the build puts beside the program, as scripts/run names it.
export VX_CONNECTION="Provider=SQLite;Data Source=$(cd "$(dirname "$tovrin")" && pwd)/demo.db"

shoot() { # name
  sleep 0.5
  import -window root "$shots/$1.png"
}

# The visible window of that exact name, waited for up to ten seconds.
window_named() {
  local id=""
  for _ in $(seq 100); do
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1 || true)
    [ -n "$id" ] && { echo "$id"; return 0; }
    kill -0 "$app_pid" 2>/dev/null || fail "the program exited"
    sleep 0.1
  done
  fail "no window named $1"
}

gone() { # name
  for _ in $(seq 50); do
    xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1 || return 0
    sleep 0.1
  done
  fail "the window $1 stayed"
}

# Where the form's controls are, in its client area (the page control's tabs are hidden):
# 預覽 (75 by 25) at 8, 8 on the bottom panel, 41 high; the package's first filter field
# (160 by 27) at 128, 20 on the filter panel above it.
field_x=208
field_y=33

run() { # program name, typed filter
  local program=$1 name
  name=$(basename "$program")
  "$program" >"$work/app.log" 2>&1 &
  app_pid=$!
  local main WIDTH HEIGHT X Y SCREEN WINDOW
  main=$(window_named Form1)
  eval "$(xdotool getwindowgeometry --shell "$main")"
  local preview_x=45 preview_y=$((HEIGHT - 41 + 20))
  shoot "main-window-$name"
  if [ -n "$2" ]; then
    xdotool mousemove --window "$main" $field_x $field_y click 1
    xdotool type --delay 50 "$2"
  fi
  xdotool mousemove --window "$main" $preview_x $preview_y click 1
  # The box with the query carries the program's title, its name.
  local box
  box=$(window_named "$name")
  shoot "sql-box-$name"
  xdotool windowactivate --sync "$box" key Return
  gone "$name"
  kill -0 "$app_pid" 2>/dev/null || fail "the program ended after the box"
  xdotool windowactivate --sync "$main" key alt+F4
  for _ in $(seq 100); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$app_pid" 2>/dev/null && fail "closing the main window did not end the program"
  wait "$app_pid" || fail "the program did not end well"
  app_pid=""
}

cp "$tovrin" "$work/plain"
cp "$(dirname "$tovrin")/fonts.conf" "$work/fonts.conf"
run "$work/plain" ""

python3 "$(dirname "$0")/make_package.py" "$tovrin" "$work/packaged" "Panel1=$fixtures/host/Panel1.txt"
run "$work/packaged" "12"
echo "screenshots in $shots"
