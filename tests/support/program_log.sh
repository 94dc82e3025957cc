# Sourced by the window tests that drive a program through what it writes: the program's
# output goes to $work/app.log and its process id is in $app_pid.
#   fail MESSAGE          says what went wrong, shows the program's output and exits
#   wait_for PATTERN N    waits up to N tenths of a second for a line matching PATTERN
#   lines_matching PATTERN
#                         how many lines match PATTERN so far
#   wait_for_beyond PATTERN COUNT N
#                         waits the same for more than COUNT such lines: taken before an
#                         input, for a state the program has shown before
fail() {
  echo "$1"
  echo "--- program output"
  cat "$work/app.log" 2>/dev/null || true
  exit 1
}

wait_for() {
  for _ in $(seq "$2"); do
    grep -q -- "$1" "$work/app.log" && return 0
    kill -0 "$app_pid" 2>/dev/null || fail "the program exited"
    sleep 0.1
  done
  fail "timed out waiting for: $1"
}

lines_matching() {
  grep -c -- "$1" "$work/app.log" || true
}

wait_for_beyond() {
  for _ in $(seq "$3"); do
    [ "$(lines_matching "$1")" -gt "$2" ] && return 0
    kill -0 "$app_pid" 2>/dev/null || fail "the program exited"
    sleep 0.1
  done
  fail "timed out waiting for a new line matching: $1"
}

# wait_for_window TITLE N: waits up to N tenths of a second for a top-level window of that
# title.
wait_for_window() {
  for _ in $(seq "$2"); do
    xwininfo -root -tree 2>/dev/null | grep "\"$1\"" >/dev/null && return 0
    kill -0 "$app_pid" 2>/dev/null || fail "the program exited"
    sleep 0.1
  done
  fail "no window \"$1\""
}
