#!/usr/bin/env bash
# Starts the program in a real window under Xvfb and openbox, on a copy of the demo
# database as scripts/run starts it, with a private CUPS PDF queue as the default printer:
#  - plain: presses 預覽 with the mouse, answers the box that shows the query, and in the
#    host's preview window pages with 下頁, 末頁, 首頁, zooms by clicks on the page and
#    整頁顯示 (首頁 looks disabled on page 1, 下頁 does not), saves .csv (read back by
#    Python's csv: the rows in order), .htm and .vxp through the real save dialog, and
#    .htm and .vxp again by choosing the type and typing a name without an extension,
#    prints (the PDF has the preview's page count), then
#    changes a name in the database, opens a cut copy of the .vxp in a new preview
#    (refused with a message box, the page shown stays), then the .vxp, and prints it: the
#    old name is printed, on all its pages;
#  - packaged by the packager (vxpackage) with the README's example, a filter panel
#    (部門代號, 部門名稱) and a report member (a title band): the preview shows the title
#    and the rows, a typed filter narrows the rows the CSV holds.
# Each closes the main window, which must end the program cleanly. Screenshots are left
# in $VX_SCREENSHOT_DIR (default: the build's screenshots folder) for a person to look at.
set -euo pipefail
source "$(dirname "$0")/../support/xvfb_server.sh"
source "$(dirname "$0")/../support/program_log.sh"
cups_test_name=host_window
source "$(dirname "$0")/../platform/printing/cups_server.sh"
tovrin=$1
vxpackage=$2
demo=$3  # the example package texts beside the demo database's script
shots=${VX_SCREENSHOT_DIR:-$(dirname "$tovrin")/../screenshots}
mkdir -p "$shots"
work=$(mktemp -d)
app_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null || true
  stop_private_xvfb
  rm -rf "$work"
  cups_cleanup
}
trap cleanup EXIT
# Before the program starts: it reads the printers once.
start_private_cups
trap cleanup EXIT

start_private_xvfb
# The window manager (Alt+F4 closes).
start_window_manager "$work" || fail "no window manager"

unset FONTCONFIG_FILE  # the program finds its own beside the executable
# A copy of the demo database the build puts beside the program (scripts/run names the
# original): the test changes a name in it.
database=$work/demo.db
cp "$(dirname "$tovrin")/demo.db" "$database"
export VX_CONNECTION="Provider=SQLite;Data Source=$database"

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

# The pixels of the window below the preview's tool panel, to tell whether a click changed
# the page shown (the panel's focus frame follows the button clicked).
picture() { # window
  sleep 0.7
  import -window "$1" "$work/picture.png"
  convert "$work/picture.png" -crop +0+45 +repage -depth 8 rgb:- | md5sum | cut -d' ' -f1
}

# A button of the preview window's tool panel (41 high, buttons 25 high at top 8), which
# covers the main window's client area: clicked at its middle.
preview_button() { # main window, left, width
  xdotool mousemove --window "$1" $(($2 + $3 / 2)) 20 click 1
}

# A real file dialog opened by a preview button and answered with a file name; given a
# letter, the file type whose name begins with it is chosen first (Tab from the name to the
# type box, the letter, and back).
answer_file_dialog() { # main window, button left, button width, dialog title, file, [type letter]
  preview_button "$1" "$2" "$3"
  local dialog
  dialog=$(window_named "$4")
  xdotool windowactivate --sync "$dialog"
  sleep 0.3
  if [ -n "${6:-}" ]; then
    xdotool key Tab
    xdotool type "$6"
    xdotool key shift+Tab
  fi
  xdotool key ctrl+a
  xdotool type --delay 20 "$5"
  xdotool key Return
  gone "$4"
}

# The save dialog answered with a full file name.
save_as() { # main window, file
  answer_file_dialog "$1" 348 50 "Save As" "$2"
  for _ in $(seq 100); do [ -s "$2" ] && break; sleep 0.1; done
  [ -s "$2" ] || fail "nothing saved to $2"
}

# The save dialog answered by choosing a file type and typing a name without an extension:
# the file gets the chosen type's extension, and is written as that type.
save_as_type() { # main window, file name without extension, extension of the type to choose
  answer_file_dialog "$1" 348 50 "Save As" "$2" "${3:0:1}"
  for _ in $(seq 100); do [ -s "$2.$3" ] && break; sleep 0.1; done
  [ -s "$2.$3" ] || fail "choosing $3 and typing $(basename "$2") saved no $(basename "$2").$3 ($(ls "$work"))"
  [ -e "$2.csv" ] && fail "choosing $3 and typing $(basename "$2") wrote a CSV file"
  return 0
}

# The darkest grey of a preview button's caption (0 black, 1 white).
caption_darkest() { # main window, left, width
  sleep 0.3
  import -window "$1" "$work/buttons.png"
  convert "$work/buttons.png" -crop "$(($3 - 10))x15+$(($2 + 5))+13" -colorspace gray -format '%[fx:minima]' info:
}

# The pages in the host's preview window: paging with its buttons, zoom by clicks on the
# page and 整頁顯示, and saving as .csv, .htm and a saved report.
preview_tour() { # main window, program name, rows expected in the CSV, pages to page through
  local main=$1 name=$2 rows=$3 first
  first=$(picture "$main")
  shoot "preview-page-1-$name"
  [ "$4" = paged ] && page_through "$main" "$name" "$first"
  save_as "$main" "$work/$name.csv"
  python3 - "$work/$name.csv" "$rows" <<'PY' || fail "the CSV does not hold the rows in order"
import csv, sys
with open(sys.argv[1], newline="", encoding="utf-8") as f:
    rows = [r for r in csv.reader(f) if any(c.strip() for c in r)]
# A report member's title band comes first.
if rows and rows[0][0].strip() == "DEPARTMENT LIST":
    rows = rows[1:]
numbers = [r[0].strip() for r in rows]
expected = sys.argv[2].split()
if numbers != expected:
    sys.exit("rows %r, expected %r" % (numbers[:5], expected[:5]))
PY
  save_as "$main" "$work/$name.htm"
  grep -q "<TABLE" "$work/$name.htm" || fail "the .htm holds no table"
  save_as "$main" "$work/$name.vxp"
  if [ "$4" = paged ]; then
    save_as_type "$main" "$work/chosehtm" htm
    grep -q "<TABLE" "$work/chosehtm.htm" || fail "chosehtm.htm holds no table"
    save_as_type "$main" "$work/chosevxp" vxp
    [ "$(head -c 4 "$work/chosevxp.vxp" | od -An -tx1 | tr -d ' ')" = 03005e01 ] ||
      fail "chosevxp.vxp is not a saved report"
    print_and_reopen "$main" "$name"
  fi
  return 0
}

# 下頁, 末頁, 首頁, zoom by clicks on the page and 整頁顯示 on a report of several pages.
page_through() { # main window, program name, picture of page 1
  local main=$1 name=$2 first=$3 next last back zoomed fitted disabled enabled
  # On page 1 首頁 is disabled and 下頁 is not, and each looks it.
  disabled=$(caption_darkest "$main" 152 50)
  enabled=$(caption_darkest "$main" 250 50)
  awk -v d="$disabled" -v e="$enabled" 'BEGIN { exit !(d > 0.45 && e < 0.25) }' ||
    fail "首頁 (disabled) and 下頁 (enabled) look alike: $disabled and $enabled"
  preview_button "$main" 250 50  # 下頁
  next=$(picture "$main")
  shoot "preview-page-2-$name"
  [ "$next" != "$first" ] || fail "下頁 changed nothing"
  preview_button "$main" 299 50  # 末頁
  last=$(picture "$main")
  shoot "preview-last-page-$name"
  [ "$last" != "$next" ] || fail "末頁 changed nothing"
  preview_button "$main" 152 50  # 首頁
  back=$(picture "$main")
  [ "$back" = "$first" ] || fail "首頁 did not come back to page 1"
  # Three left clicks on the page, each zooming in by 5 %.
  for _ in 1 2 3; do xdotool mousemove --window "$main" 300 250 click 1; sleep 0.2; done
  zoomed=$(picture "$main")
  shoot "preview-zoomed-$name"
  [ "$zoomed" != "$first" ] || fail "clicks on the page did not zoom"
  preview_button "$main" 520 75  # 整頁顯示
  fitted=$(picture "$main")
  shoot "preview-page-width-$name"
  [ "$fitted" != "$zoomed" ] || fail "整頁顯示 changed nothing"
  # The preview's page count, as 下頁 reaches it from page 1.
  preview_button "$main" 152 50  # 首頁
  local shown now
  shown=$(picture "$main")
  preview_pages=1
  for _ in $(seq 50); do
    preview_button "$main" 250 50
    now=$(picture "$main")
    [ "$now" = "$shown" ] && break
    shown=$now
    preview_pages=$((preview_pages + 1))
  done
}

# The document of the job printed since the marker file was made, as the program handed it
# to the private queue (the server keeps job files; the PDFs cups-pdf writes are named
# after titles that other tests' queues may share), once the queue is empty.
printed_pdf() {
  local doc=""
  for _ in $(seq 300); do
    doc=$(find "$cups_tmp/spool" -name 'd*-001' -newer "$work/print-marker" 2>/dev/null | sort | tail -1)
    [ -n "$doc" ] && [ -s "$doc" ] && ! lpstat -o 2>/dev/null | grep vxpdf >/dev/null && break
    sleep 0.1
  done
  [ -n "$doc" ] || { cat "$cups_tmp/log/error_log" >&2; fail "the queue took no job"; }
  echo "$doc"
}

# 列印 to the private PDF queue: the PDF has the preview's pages. Then a name changes in
# the database, a new preview is opened on it, the saved report is opened there with 開啟
# and printed: it keeps the old name.
print_and_reopen() { # main window, program name
  local main=$1 name=$2 pdf pages
  touch "$work/print-marker"
  preview_button "$main" 397 50  # 列印
  pdf=$(printed_pdf)
  pages=$(pdfinfo "$pdf" | sed -n 's/^Pages: *//p')
  [ "$pages" = "$preview_pages" ] || fail "printed $pages pages, the preview shows $preview_pages"
  echo "printed $pages pages, as the preview shows"
  pdftoppm -r 48 -f 1 -l 1 -png "$pdf" "$work/printed" 2>/dev/null
  cp "$work"/printed-*1.png "$shots/printed-page-1-$name.png"

  python3 - "$database" <<'PY'
import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
db.execute("update dept set DEPT_NAM = 'RENAMED' where DEPT_NO = '101'")
db.commit()
PY
  # 結束, and a new preview on the changed table, into which the saved report is opened.
  preview_button "$main" 648 55
  sleep 0.5
  xdotool mousemove --window "$main" "$preview_x" "$preview_y" click 1
  local box
  box=$(window_named "$name")
  xdotool windowactivate --sync "$box" key Return
  gone "$name"
  sleep 1
  # The saved report cut to a third: refused with a message, and the pages shown stay.
  local size before
  size=$(stat -c %s "$work/$name.vxp")
  head -c $((size / 3)) "$work/$name.vxp" >"$work/cut.vxp"
  before=$(picture "$main")
  answer_file_dialog "$main" 594 55 "Open" "$work/cut.vxp"  # 開啟
  box=$(window_named "$name")
  shoot "preview-refused-cut-saved-report-$name"
  xdotool windowactivate --sync "$box" key Return
  gone "$name"
  [ "$(picture "$main")" = "$before" ] || fail "the cut saved report changed what the preview shows"
  answer_file_dialog "$main" 594 55 "Open" "$work/$name.vxp"
  shoot "preview-opened-saved-report-$name"
  touch "$work/print-marker"
  sleep 0.5
  preview_button "$main" 397 50  # 列印
  pdf=$(printed_pdf)
  pages=$(pdfinfo "$pdf" | sed -n 's/^Pages: *//p')
  [ "$pages" = "$preview_pages" ] || fail "the saved report printed $pages pages, not $preview_pages"
  pdftotext "$pdf" "$work/reprinted.txt" 2>/dev/null || true
  grep -q RENAMED "$work/reprinted.txt" && fail "the saved report printed the new name"
  grep -q "台北總務部" "$work/reprinted.txt" || fail "the saved report did not print the old name"
  pdftoppm -r 48 -f 1 -l 1 -png "$pdf" "$work/reprinted" 2>/dev/null
  cp "$work"/reprinted-*1.png "$shots/printed-saved-report-page-1-$name.png"
}

run() { # program name, typed filter, DEPT_NO of the rows the preview shows, paged or not
  local program=$1 name
  name=$(basename "$program")
  "$program" >"$work/app.log" 2>&1 &
  app_pid=$!
  local main WIDTH HEIGHT X Y SCREEN WINDOW
  main=$(window_named Form1)
  eval "$(xdotool getwindowgeometry --shell "$main")"
  preview_x=45
  preview_y=$((HEIGHT - 41 + 20))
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
  preview_tour "$main" "$name" "$3" "$4"
  xdotool windowactivate --sync "$main" key alt+F4
  for _ in $(seq 100); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$app_pid" 2>/dev/null && fail "closing the main window did not end the program"
  wait "$app_pid" || fail "the program did not end well"
  app_pid=""
}

cp "$tovrin" "$work/plain"
cp "$(dirname "$tovrin")/fonts.conf" "$work/fonts.conf"
# The demo table's numbers in the query's order (the report prints them so).
dept_numbers() { # where
  python3 - "$database" "$1" <<'PY'
import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
print(" ".join(r[0] for r in db.execute("select DEPT_NO from dept where 1>0 " + sys.argv[2])))
PY
}

run "$work/plain" "" "$(dept_numbers "")" paged

# Packaged by the packager, as the README shows it.
"$vxpackage" --panel "$demo/filter-panel.txt" --report "$demo/dept-report.txt" "$tovrin" "$work/packaged" ||
  fail "the packager failed"
run "$work/packaged" "12" "$(dept_numbers "and DEPT_NO like '%12%'and DEPT_NAM like '%%'")" single
echo "screenshots in $shots"
