# Sourced by the window tests: a private X server (Xvfb) on a display it picks itself.
# start_private_xvfb exports DISPLAY and QT_QPA_PLATFORM=xcb; call stop_private_xvfb from
# the script's own exit trap. start_window_manager runs openbox on that display; its
# process is wm_pid, for the script's trap to stop.
xvfb_pid=""
xvfb_dir=""
wm_pid=""

start_private_xvfb() {
  local display=""
  xvfb_dir=$(mktemp -d /tmp/vx-xvfb.XXXXXX)
  exec 3<> "$xvfb_dir/displayfd"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >"$xvfb_dir/xvfb.log" 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 50); do
    display=$(head -n1 "$xvfb_dir/displayfd" 2>/dev/null || true)
    [ -n "$display" ] && break
    sleep 0.1
  done
  [ -n "$display" ] || { echo "Xvfb did not start"; cat "$xvfb_dir/xvfb.log"; exit 1; }
  export DISPLAY=":$display"
  export QT_QPA_PLATFORM=xcb
}

stop_private_xvfb() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  [ -n "$xvfb_dir" ] && rm -rf "$xvfb_dir"
  xvfb_pid=""
  xvfb_dir=""
}

# Openbox with its defaults, none of the user's settings (its configuration folder is the
# one given); waits until it manages the screen, else shows its log and fails.
start_window_manager() {
  local config=$1
  XDG_CONFIG_HOME="$config" openbox >"$config/openbox.log" 2>&1 &
  wm_pid=$!
  for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep 'window id' >/dev/null && return 0
    sleep 0.1
  done
  echo "no window manager"
  cat "$config/openbox.log"
  return 1
}
