#!/usr/bin/env bash
# A saved report printed through a real print queue: with a private CUPS server and its PDF
# queue (tests/platform/printing/cups_server.sh), one printer object writes a saved report,
# another opens it and prints its stored pages; the PDF must hold exactly those pages, each
# showing its own marker.
#   cups_saved_report_test.sh OUTPUT_TEST_BINARY
set -euo pipefail
binary=${1:?usage: cups_saved_report_test.sh OUTPUT_TEST_BINARY}
cups_test_name=cups_saved_report_test
source "$(dirname "$0")/../platform/printing/cups_server.sh"
start_private_cups

echo "== writing, opening and printing a saved report (CUPS_SERVER=$CUPS_SERVER)"
VX_SAVED_REPORT="$cups_tmp/report.vxp" "$binary" --gtest_also_run_disabled_tests \
  --gtest_filter='*CupsPrintSavedReport*' || cups_fail "the print test failed"

pdf=$(find_printed_pdf vx-saved-report)
echo "== PDF: $pdf"
pages=$(pdfinfo "$pdf" | sed -n 's/^Pages: *//p')
[ "$pages" = 3 ] || { rm -f "$pdf"; cups_fail "the PDF has ${pages:-no} pages, not the 3 stored pages"; }
pdftoppm -r 96 -png "$pdf" "$cups_tmp/sheet" || cups_fail "pdftoppm cannot read the PDF"
rm -f "$pdf"
# To look at the printed sheets: VX_KEEP_PRINTED_SHEETS=/some/folder
[ -z "${VX_KEEP_PRINTED_SHEETS:-}" ] || cp "$cups_tmp"/sheet-*.png "$VX_KEEP_PRINTED_SHEETS"
VX_PRINTED_SHEETS="$cups_tmp/sheet" "$binary" --gtest_also_run_disabled_tests \
  --gtest_filter='*CheckPrintedSavedReport*' || cups_fail "the printed sheets do not show the stored pages"
echo "== cups_saved_report_test passed"
