/*
 * Takes a report's printer object through one page of custom size and turns the result into data a
 * test can query. Construction opens the document and begins the page, the test prints on it, and
 * Finish closes it and fills the records and the image. Until then both are empty.
 */
#include "tests/engine/RecordedPage.h"

#include <algorithm>

#include "platform/graphics/Metafile.h"
#include "platform/graphics/MetafilePlayer.h"
#include "platform/graphics/PainterDevice.h"
#include "tests/engine/EngineTesting.h"

namespace engine_test {

TRecordedPage::TRecordedPage(int pageDpi, int paperWidth, int paperLength) : pageDpi_(pageDpi) {
  report_.SetPrinterObject(&printer_);
  printer_.ChoosePaperSize(TVXPaperSize::Custom);
  printer_.ChoosePaperWidth(paperWidth);
  printer_.ChoosePaperLength(paperLength);
  // A recorded page takes the screen's resolution when it is begun.
  TScreenDpi dpi(pageDpi);
  printer_.StartDocument();
  printer_.NextPage();
}

TRecordedPage::~TRecordedPage() {
  // Closes the document for a test that ended before calling Finish.
  if (!finished_) printer_.FinishDocument();
  report_.SetPrinterObject(nullptr);
}

void TRecordedPage::Finish() {
  printer_.FinishDocument();
  // Set before the assertion, which returns from here on failure, so that the destructor does not
  // finish the document a second time.
  finished_ = true;
  std::unique_ptr<TMetafile> page = printer_.FetchPage(1);
  ASSERT_TRUE(page);
  records_ = DumpMetafile(*page);
  TImageDevice device(page->Width(), page->Height(), pageDpi_);
  PlayMetafile(*page, device, Rect(0, 0, page->Width(), page->Height()));
  image_ = device.TakeImage();
}

std::vector<std::string> TRecordedPage::Drawing() const {
  static const char* const kinds[] = {"RECTANGLE", "ELLIPSE", "MOVETO",        "LINETO",    "PATBLT",
                                      "POLYGON",   "POLYLINE", "STRETCHDIBITS", "TEXT",      "INTERSECTCLIPRECT",
                                      "SELECTCLIP"};
  std::vector<std::string> out;
  for (const std::string& r : records_) {
    const std::string kind = r.substr(0, r.find(' '));
    if (std::find(std::begin(kinds), std::end(kinds), kind) != std::end(kinds)) out.push_back(r);
  }
  return out;
}

bool TRecordedPage::Dark(int x, int y) const {
  // A point outside the image counts as not dark, which also ends DarkRunDown at the bottom edge.
  return x >= 0 && y >= 0 && x < image_.width() && y < image_.height() && qGray(image_.pixel(x, y)) < 128;
}

int TRecordedPage::DarkRunDown(int x, int y) const {
  int n = 0;
  while (Dark(x, y + n)) ++n;
  return n;
}

// An error from PrintAt still reaches the caller, but only after EndOutput has matched the
// BeginOutput.
void PrintOnce(TVXPrintable& printable, int x, int y) {
  printable.BeginOutput();
  try {
    printable.PrintAt(x, y);
  } catch (...) {
    printable.EndOutput();
    throw;
  }
  printable.EndOutput();
}

}  // namespace engine_test
