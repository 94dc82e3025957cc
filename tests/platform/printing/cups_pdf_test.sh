#!/usr/bin/env bash
# A real print: starts a private CUPS server with a PDF queue (cups_server.sh), runs the
# print test binary against it (a page, and the job's end and abort paths), turns the
# page's PDF into a PNG with pdftoppm and checks its pixels.
#   cups_pdf_test.sh PRINT_TEST_BINARY
set -euo pipefail
binary=${1:?usage: cups_pdf_test.sh PRINT_TEST_BINARY}
cups_test_name=cups_pdf_test
source "$(dirname "$0")/cups_server.sh"
start_private_cups

echo "== printing through the printer layer (CUPS_SERVER=$CUPS_SERVER)"
"$binary" --gtest_also_run_disabled_tests --gtest_filter='*CupsPrint*:*CupsJob*' || cups_fail "the print test failed"

pdf=$(find_printed_pdf vx-cups-test)
echo "== PDF: $pdf"
# The job test's one ended job; its aborted ones must have left nothing.
find_printed_pdf vx-cups-job-ended >/dev/null
[ -z "$(find "$HOME/PDF" /var/spool/cups-pdf -name 'vx-cups-job-*.pdf' ! -name 'vx-cups-job-ended*' -newer "$cups_tmp/etc/cupsd.conf" 2>/dev/null)" ] \
  || cups_fail "an aborted job printed"
find "$HOME/PDF" /var/spool/cups-pdf -name 'vx-cups-job-*.pdf' -newer "$cups_tmp/etc/cupsd.conf" -delete 2>/dev/null || true
pdftoppm -r 96 -png -singlefile "$pdf" "$cups_tmp/page" || cups_fail "pdftoppm cannot read the PDF"
rm -f "$pdf"
# To look at the printed page: VX_KEEP_PRINTED_PAGE=/some/file.png
[ -z "${VX_KEEP_PRINTED_PAGE:-}" ] || cp "$cups_tmp/page.png" "$VX_KEEP_PRINTED_PAGE"
VX_PRINTED_PAGE="$cups_tmp/page.png" "$binary" --gtest_also_run_disabled_tests \
  --gtest_filter='*CheckPrintedPage*' || cups_fail "the printed page does not show the recorded drawing"
echo "== cups_pdf_test passed"
