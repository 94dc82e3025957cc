#!/usr/bin/env bash
# A composite report printed through a real print queue: with a private CUPS server and its
# PDF queue (tests/platform/printing/cups_server.sh), PrintDirect of the composite of A, B
# and C (tests/engine/CompositeParts.h). The queue's PDF must have 2 pages, and the text of
# the document sent to it (pdftotext) must hold "Page 1" and "Page 2" once each and in
# order, B's last row, and end with C's page footer.
#   cups_composite_test.sh ENGINE_TEST_BINARY
set -euo pipefail
binary=${1:?usage: cups_composite_test.sh ENGINE_TEST_BINARY}
cups_test_name=cups_composite_test
source "$(dirname "$0")/../platform/printing/cups_server.sh"
start_private_cups

echo "== printing the composite report (CUPS_SERVER=$CUPS_SERVER)"
"$binary" --gtest_also_run_disabled_tests --gtest_filter='CupsComposite.*' || cups_fail "the print test failed"

pdf=$(find_printed_pdf vx-composite)
echo "== PDF: $pdf"
pages=$(pdfinfo "$pdf" | sed -n 's/^Pages: *//p')
rm -f "$pdf"
[ "$pages" = 2 ] || cups_fail "the PDF has ${pages:-no} pages, not 2"
document=$(printed_job_document)
[ -n "$document" ] || cups_fail "the server kept no job document"
pdftotext "$document" "$cups_tmp/composite.txt" || cups_fail "pdftotext cannot read the printed document"
numbers=$(grep -o 'Page [0-9][0-9]*' "$cups_tmp/composite.txt" | tr '\n' ',')
[ "$numbers" = "Page 1,Page 2," ] || cups_fail "the page footers read '$numbers', not 'Page 1,Page 2,'"
grep -q 'B: Person 60' "$cups_tmp/composite.txt" || cups_fail "B's last row is not in the PDF"
last=$(grep -v '^[[:space:][:cntrl:]]*$' "$cups_tmp/composite.txt" | tail -1)
[ "$last" = "C footer" ] || cups_fail "the last text is '$last', not C's page footer"
echo "== cups_composite_test passed"
