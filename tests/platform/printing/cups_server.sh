# Sourced by the print tests: a private CUPS server on a free loopback port with its own
# configuration under a temporary folder and a PDF queue (cups-pdf) named vxpdf as its
# default. start_private_cups exports CUPS_SERVER and sets cups_tmp; the server is stopped
# and the folder removed when the sourcing script exits, on every path. find_printed_pdf
# waits for the PDF of a job whose title begins with its argument; printed_job_document
# names the last job's document as it was sent. Anything that keeps the
# server or the queue from working fails the script loudly (cups_fail).
# Run as "cups_server.sh serve PID": starts the server, holds the queue's jobs (accepted and
# kept, never made into PDF files), prints CUPS_SERVER on a line, and stops once process
# PID has ended (benchmarks).
cups_fail() { echo "${cups_test_name:-cups}: $*" >&2; exit 1; }

cups_pid=""
cups_tmp=""
cups_cleanup() {
  if [ -n "$cups_pid" ] && kill -0 "$cups_pid" 2>/dev/null; then
    kill "$cups_pid" 2>/dev/null || true
    for _ in $(seq 50); do kill -0 "$cups_pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$cups_pid" 2>/dev/null || true
  fi
  [ -z "$cups_tmp" ] || rm -rf "$cups_tmp"
}

start_private_cups() {
  local tool port
  for tool in cupsd lpadmin lpstat pdftoppm pdfinfo; do
    command -v "$tool" >/dev/null || [ -x "/usr/sbin/$tool" ] || cups_fail "$tool is not installed (scripts/setup installs it)"
  done
  [ -x /usr/lib/cups/backend/cups-pdf ] || cups_fail "the cups-pdf backend is not installed"
  export PATH=$PATH:/usr/sbin

  cups_tmp=$(mktemp -d /tmp/vx-cups.XXXXXX)
  trap cups_cleanup EXIT
  port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1]); s.close()')
  mkdir -p "$cups_tmp"/{etc/ppd,spool/tmp,cache,state,log}
  # The filters run as lp: the spool must be theirs to use.
  chmod 0755 "$cups_tmp"
  chmod 0777 "$cups_tmp/spool/tmp"

  cat >"$cups_tmp/etc/cupsd.conf" <<CONF
Listen 127.0.0.1:$port
ServerName 127.0.0.1
LogLevel warn
PreserveJobFiles Yes
WebInterface No
Browsing No
DefaultAuthType None
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
CONF
  cat >"$cups_tmp/etc/cups-files.conf" <<CONF
ServerRoot $cups_tmp/etc
RequestRoot $cups_tmp/spool
TempDir $cups_tmp/spool/tmp
CacheDir $cups_tmp/cache
StateDir $cups_tmp/state
ErrorLog $cups_tmp/log/error_log
AccessLog $cups_tmp/log/access_log
PageLog $cups_tmp/log/page_log
ServerBin /usr/lib/cups
DataDir /usr/share/cups
DocumentRoot /usr/share/cups/doc-root
CONF

  /usr/sbin/cupsd -f -c "$cups_tmp/etc/cupsd.conf" -s "$cups_tmp/etc/cups-files.conf" &
  cups_pid=$!
  export CUPS_SERVER=127.0.0.1:$port
  for _ in $(seq 100); do
    lpstat -r 2>/dev/null | grep "is running" >/dev/null && break
    kill -0 "$cups_pid" 2>/dev/null || { cat "$cups_tmp/log/error_log" 2>/dev/null >&2; cups_fail "cupsd did not start"; }
    sleep 0.1
  done
  lpstat -r | grep "is running" >/dev/null || cups_fail "cupsd does not answer on port $port"

  lpadmin -p vxpdf -E -v cups-pdf:/ -P /usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd \
    || cups_fail "cannot add the PDF queue"
  lpadmin -d vxpdf || cups_fail "cannot make the PDF queue the default"
}

# Prints the path of the last job's document as the program handed it to the queue (the
# server keeps job files). Its text reads back with pdftotext; the queue's own PDF, made
# again by ghostscript, carries Type 3 fonts whose text mapping is lost.
printed_job_document() {
  ls "$cups_tmp"/spool/d*-001 2>/dev/null | tail -1
}

# Prints the path of the finished PDF whose name begins with $1.
find_printed_pdf() {
  local prefix=$1 pdf=""
  for _ in $(seq 300); do
    # cups-pdf writes into the job owner's ~/PDF (its system-wide setting), or its
    # spool folder for users it does not know.
    pdf=$(find "$HOME/PDF" /var/spool/cups-pdf -name "$prefix*.pdf" -newer "$cups_tmp/etc/cupsd.conf" 2>/dev/null | head -1 || true)
    [ -n "$pdf" ] && [ -s "$pdf" ] && ! lpstat -o 2>/dev/null | grep vxpdf >/dev/null && break
    sleep 0.1
  done
  [ -n "$pdf" ] || { cat "$cups_tmp/log/error_log" >&2; cups_fail "the queue wrote no PDF"; }
  echo "$pdf"
}

if [ "${BASH_SOURCE[0]}" = "$0" ] && [ "${1:-}" = serve ]; then
  watched=${2:?usage: cups_server.sh serve PID}
  start_private_cups
  cupsdisable vxpdf || cups_fail "cannot hold the PDF queue's jobs"
  printf '%s\n' "$CUPS_SERVER"
  exec >/dev/null 2>&1  # the caller may stop reading
  while kill -0 "$watched" 2>/dev/null; do sleep 0.2; done
fi
