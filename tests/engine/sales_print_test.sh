#!/usr/bin/env bash
# The sales report of 1,000 rows printed through a private CUPS server's PDF queue
# (tests/platform/printing/cups_server.sh): the PDF has the pages the report stored, and
# pdftotext finds every department total and the grand total on them.
#   sales_print_test.sh ENGINE_TEST_BINARY
set -euo pipefail
binary=${1:?usage: sales_print_test.sh ENGINE_TEST_BINARY}
cups_test_name=sales_print_test
source "$(dirname "$0")/../platform/printing/cups_server.sh"
start_private_cups

export VX_PAGE_COUNT_FILE="$cups_tmp/pages"
"$binary" --gtest_also_run_disabled_tests --gtest_filter='SalesReportPrint.*' || cups_fail "the print test failed"
pdf=$(find_printed_pdf vx-sales-report)
pages=$(pdfinfo "$pdf" | sed -n 's/^Pages: *//p')
stored=$(cat "$VX_PAGE_COUNT_FILE")
[ "$pages" = "$stored" ] || cups_fail "the PDF has $pages pages, the report stored $stored"
pdftotext -layout "$pdf" "$cups_tmp/sales.txt" || cups_fail "pdftotext cannot read the PDF"
rm -f "$pdf"
# The print path (Qt's PDF job, CUPS's filters, cups-pdf's Ghostscript) keeps the text but
# numbers its glyphs in the order of first use, without a map back to characters; the
# texts every page is known to carry (title, headings, footer, "Page n") give the map.
python3 - "$cups_tmp/sales.txt" "$stored" <<'PY' || cups_fail "the PDF's text does not hold the report's totals"
import sys
pages = open(sys.argv[1], encoding="utf-8").read().split("\f")
count = int(sys.argv[2])
pages = [p for p in pages if p.strip()]
assert len(pages) == count, f"{len(pages)} pages of text, {count} stored"
glyph = {}
def learn(printed, known):
    a, b = printed.split(), known.split()
    assert len(a) == len(b), (printed, known)
    for x, y in zip(a, b):
        assert len(x) == len(y), (x, y)
        for g, c in zip(x, y):
            assert glyph.get(g, c) == c, (g, c)
            glyph[g] = c
for n, page in enumerate(pages, 1):
    lines = [l for l in page.split("\n") if l.strip()]
    # The title's first letter and the space may share a code: learn from the words.
    # The title's first letter shares the blank's code: its words from the second letter on.
    title = lines[0].split()
    learn(" ".join(title[:-2]), "ales by department")
    learn(" ".join(title[-2:]), f"Page {n}")
    learn(lines[-1].split(None, 1)[-1], "report, printed by department")
    learn(lines[1], "Id Name Dept Amount")
decoded = "\n".join("".join(glyph.get(g, g) for g in page) for page in pages)
rows = 1000
sums = [0] * 50
for i in range(rows):
    sums[i * 50 // rows] += (i * 7919) % 100000
def money(cents):
    return f"{cents // 100:,}" + "?" + f"{cents % 100:02d}"
# "Dept total" on every group footer, "Grand total" (its G never learnt) on the summary.
found = [l.split()[-1] for l in decoded.split("\n") if "Dept total" in l or "rand total" in l]
expected = [money(s) for s in sums] + [money(sum(sums))]
# The point's glyph was never in a learnt text: compare with it as a wildcard, then check
# it is one glyph throughout.
points = {f[-3] for f in found}
assert len(points) == 1, points
found = [f[:-3] + "?" + f[-2:] for f in found]
assert found == expected, list(zip(found, expected))[:5]
print(f"{len(found)} totals found on {count} pages")
PY
echo "== sales_print_test passed: $pages pages"
