#!/usr/bin/env bash
# A real print: starts a private CUPS server on a loopback port with a PDF queue
# (cups-pdf), runs the print test binary against it, turns the PDF it produced into a PNG
# with pdftoppm and checks its pixels. The server is stopped on every path. Anything that
# keeps the server or the queue from working fails the test loudly.
#   cups_pdf_test.sh PRINT_TEST_BINARY
set -euo pipefail
binary=${1:?usage: cups_pdf_test.sh PRINT_TEST_BINARY}
fail() { echo "cups_pdf_test: $*" >&2; exit 1; }
for tool in cupsd lpadmin lpstat pdftoppm; do
  command -v "$tool" >/dev/null || [ -x "/usr/sbin/$tool" ] || fail "$tool is not installed (scripts/setup installs it)"
done
[ -x /usr/lib/cups/backend/cups-pdf ] || fail "the cups-pdf backend is not installed"
export PATH=$PATH:/usr/sbin

tmp=$(mktemp -d /tmp/vx-cups.XXXXXX)
pid=""
cleanup() {
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$pid" 2>/dev/null || true
  fi
  rm -rf "$tmp"
}
trap cleanup EXIT

# A free loopback port.
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1]); s.close()')
mkdir -p "$tmp"/{etc/ppd,spool/tmp,cache,state,log}
# The filters run as lp: the spool must be theirs to use.
chmod 0755 "$tmp"
chmod 0777 "$tmp/spool/tmp"

cat >"$tmp/etc/cupsd.conf" <<CONF
Listen 127.0.0.1:$port
ServerName 127.0.0.1
LogLevel warn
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
cat >"$tmp/etc/cups-files.conf" <<CONF
ServerRoot $tmp/etc
RequestRoot $tmp/spool
TempDir $tmp/spool/tmp
CacheDir $tmp/cache
StateDir $tmp/state
ErrorLog $tmp/log/error_log
AccessLog $tmp/log/access_log
PageLog $tmp/log/page_log
ServerBin /usr/lib/cups
DataDir /usr/share/cups
DocumentRoot /usr/share/cups/doc-root
CONF

/usr/sbin/cupsd -f -c "$tmp/etc/cupsd.conf" -s "$tmp/etc/cups-files.conf" &
pid=$!
export CUPS_SERVER=127.0.0.1:$port
for _ in $(seq 100); do
  lpstat -r 2>/dev/null | grep -q "is running" && break
  kill -0 "$pid" 2>/dev/null || { cat "$tmp/log/error_log" 2>/dev/null >&2; fail "cupsd did not start"; }
  sleep 0.1
done
lpstat -r | grep -q "is running" || fail "cupsd does not answer on port $port"

lpadmin -p vxpdf -E -v cups-pdf:/ -P /usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd \
  || fail "cannot add the PDF queue"
lpadmin -d vxpdf || fail "cannot make the PDF queue the default"

echo "== printing through the printer layer (CUPS_SERVER=$CUPS_SERVER)"
"$binary" --gtest_also_run_disabled_tests --gtest_filter='*CupsPrint*' || fail "the print test failed"

pdf=""
for _ in $(seq 300); do
  # cups-pdf writes into the job owner's ~/PDF (its system-wide setting), or its
  # spool folder for users it does not know.
  pdf=$(find "$HOME/PDF" /var/spool/cups-pdf -name 'vx-cups-test*.pdf' -newer "$tmp/etc/cupsd.conf" 2>/dev/null | head -1 || true)
  [ -n "$pdf" ] && [ -s "$pdf" ] && ! lpstat -o 2>/dev/null | grep -q vxpdf && break
  sleep 0.1
done
[ -n "$pdf" ] || { cat "$tmp/log/error_log" >&2; fail "the queue wrote no PDF"; }
echo "== PDF: $pdf"
pdftoppm -r 96 -png -singlefile "$pdf" "$tmp/page" || fail "pdftoppm cannot read the PDF"
rm -f "$pdf"
# To look at the printed page: VX_KEEP_PRINTED_PAGE=/some/file.png
[ -z "${VX_KEEP_PRINTED_PAGE:-}" ] || cp "$tmp/page.png" "$VX_KEEP_PRINTED_PAGE"
VX_PRINTED_PAGE="$tmp/page.png" "$binary" --gtest_also_run_disabled_tests \
  --gtest_filter='*CheckPrintedPage*' || fail "the printed page does not show the recorded drawing"
echo "== cups_pdf_test passed"
