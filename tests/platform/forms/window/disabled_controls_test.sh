#!/usr/bin/env bash
# Shows a window of controls in pairs under Xvfb and openbox, clicks its "Disable" button
# with xdotool, and reads the screenshots: each control's darkest pixel is its text, black
# while it is enabled and the style's lighter disabled colour once it is disabled (buttons,
# tool buttons, speed buttons, edits, spin edits). A click on a disabled button does nothing.
# Screenshots are left in $VX_SCREENSHOT_DIR (default: the build's screenshots folder).
set -euo pipefail
source "$(dirname "$0")/../../../support/xvfb_server.sh"
source "$(dirname "$0")/../../../support/program_log.sh"
program=$1
shots=${VX_SCREENSHOT_DIR:-$(dirname "$program")/../../../screenshots}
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
wait_for '^shown' 100
window=$(xdotool search --sync --onlyvisible --name '^Disabled controls test$' | head -n1)
[ -n "$window" ] || fail "no window"

# The darkest grey inside a control (0 black, 1 white), a few pixels in from its frame.
darkest() { # screenshot, control name
  local x y w h
  read -r x y w h < <(sed -n "s/^at $2 //p" "$work/app.log")
  convert "$1" -crop "$((w - 10))x$((h - 10))+$((x + 5))+$((y + 5))" -colorspace gray -format '%[fx:minima]' info:
}

# Every control's text: dark (the font's black) or light (the style's disabled colour).
check() { # screenshot, what the disabled column must look like
  local name value
  for kind in button toolbutton speedbutton edit spinedit; do
    for column in kept disabled; do
      name=$kind-$column
      value=$(darkest "$1" "$name")
      if [ "$column" = disabled ] && [ "$2" = light ]; then
        awk -v v="$value" 'BEGIN { exit !(v > 0.45) }' || fail "$name draws its text as when enabled ($value)"
      else
        awk -v v="$value" 'BEGIN { exit !(v < 0.25) }' || fail "$name does not draw its text black ($value)"
      fi
    done
  done
}

sleep 0.5
import -window "$window" "$shots/controls-enabled.png"
check "$shots/controls-enabled.png" dark

read -r x y w h < <(sed -n 's/^at disable //p' "$work/app.log")
xdotool mousemove --window "$window" $((x + w / 2)) $((y + h / 2)) click 1
wait_for '^disabled' 50
sleep 0.5
import -window "$window" "$shots/controls-disabled.png"
check "$shots/controls-disabled.png" light

# A disabled button takes no click; the one beside it does.
for name in button-disabled button-kept; do
  read -r x y w h < <(sed -n "s/^at $name //p" "$work/app.log")
  xdotool mousemove --window "$window" $((x + w / 2)) $((y + h / 2)) click 1
done
wait_for '^clicked button-kept' 50
grep -q '^clicked button-disabled' "$work/app.log" && fail "the disabled button took a click"

xdotool windowactivate --sync "$window" key alt+F4
wait "$app_pid" || fail "the program did not end well"
app_pid=""
echo "screenshots in $shots"
