#!/usr/bin/env bash
# A report without a preview handler of its own in the ready-made preview window under
# Xvfb with openbox (for the maximized state) while its worker makes thirty pages of rows
# read from a SQLite file: page 1 at width with the progress counting, PgDn, Ctrl+PgDn and
# Home typed and each zoom button clicked with xdotool, the save dialog's four choices (the saved
# report, CSV, HTML and text files written and checked, the saved report loaded again), and
# Esc, after which the report frees its printer object. Screenshots are left in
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
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null || true
  stop_private_xvfb
  rm -rf "$work"
}
trap cleanup EXIT

start_private_xvfb
start_window_manager "$work" || fail "no window manager"

"$program" "$work" >"$work/app.log" 2>&1 &
app_pid=$!

shoot() { # name
  sleep 0.4
  import -window root "$shots/report-preview-$1.png"
}
# The program's own steps: each runs once the screenshot of the one before is taken.
step() { # name
  wait_for "^step $1\$" 100
  shoot "$1"
  touch "$work/$1.done"
}

wait_for '^size 10[0-9][0-9] x [0-9]* maximized 1' 200
# Page 1 at width while the worker still goes: the progress panel counts.
wait_for "'[0-9]*%' 'Page 1 of [0-9]*' page 1 zoom [0-9]* print 0" 200
shoot running
grep -q '^run ended' "$work/app.log" && fail "the run had finished before the first screenshot"

wait_for '^run ended 30 pages' 300
wait_for "'' 'Page 1 of 30' page 1 zoom [0-9]* print 1 save 1" 100
shoot finished

xdotool key Next
wait_for "'Page 2 of 30' page 2" 50
shoot page-2
xdotool key ctrl+Next
wait_for "'Page 30 of 30' page 30" 50
shoot page-30
# Page 1 was shown before: Home must show it again.
seen=$(lines_matching "'Page 1 of 30' page 1 zoom")
xdotool key Home
wait_for_beyond "'Page 1 of 30' page 1 zoom" "$seen" 50
shoot home

# The zoom buttons, clicked where the tool bar has them (after the divider: fit, 100%,
# width, 23 pixels apart).
click() { # x zoom name
  xdotool mousemove "$1" 31 click 1
  wait_for "'Page 1 of 30' page 1 zoom $2 " 50
  shoot "$3"
}
# The whole page in the maximized window's 749-pixel height.
click 20 60 zoom-fit
click 43 100 zoom-100
click 66 116 zoom-width

touch "$work/steps.go"
for i in 1 2 3 4; do step "save-$i"; done
step load
wait_for '^loaded page 1 of 30, setup 0' 20

# The files the four choices wrote, left beside the screenshots.
for file in people.VXP people.csv people.htm people.txt; do cp "$work/$file" "$shots/report-preview-$file"; done
grep -q '^save dialog offered Lumbrel file(\*.VXP)|\*.VXP|Comma Separated (\*.CSV)|\*.CSV|HTML document (\*.HTM)|\*.HTM|Text file (\*.TXT)|\*.TXT$' "$work/app.log" \
  || fail "the save dialog did not offer the four choices"
[ "$(head -c 4 "$work/people.VXP" | od -An -c | tr -d ' ')" != "" ] || fail "no saved report"
for file in people.csv people.htm people.txt; do
  grep -q 'Person 1\b' "$work/$file" || fail "$file: no first row"
  grep -q 'Person 350' "$work/$file" || fail "$file: no last row"
done
for file in people.csv people.txt; do
  grep -q 'Page 30' "$work/$file" || fail "$file: no last page footer"
done
# The HTML export asks for a single page: one long table with one page footer.
[ "$(grep -o 'Page [0-9]*' "$work/people.htm")" = "Page 1" ] || fail "people.htm: not one page"
tr -d '\r' <"$work/people.csv" | grep -x '"Person 1"' >/dev/null || fail "people.csv: the values are not quoted"
grep -q '<TD>Person 1</TD>' "$work/people.htm" || fail "people.htm: no table cells"

xdotool key Escape
wait_for '^after preview, printer objects 0' 50
wait "$app_pid" || fail "the program did not end well"
app_pid=""
grep -q '^error' "$work/app.log" && fail "an error reached the application"

# The paper is on screen: the middle of the screen is mostly white in the shots of pages.
for shot in finished page-2 page-30 home zoom-fit zoom-100 zoom-width load; do
  white=$(convert "$shots/report-preview-$shot.png" -crop 400x200+312+300 -format '%[fx:mean]' info:)
  awk -v w="$white" 'BEGIN { exit !(w > 0.7) }' || fail "$shot: no paper in the middle of the screen ($white)"
done
echo "screenshots in $shots"
