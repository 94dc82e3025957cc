#pragma once
// One recorded page for the printables' drawing tests: a report whose printer object
// records a page of the given paper (native units) at a page resolution, while the screen
// stands at 96 pixels per inch when the printables print on it. Finish ends the document;
// the page is then at hand as its records (DumpMetafile) and as an image played at the
// page's own resolution.
#include <QImage>
#include <memory>
#include <string>
#include <vector>

#include "engine/Lumbrel.h"
#include "output/Printer.h"

namespace engine_test {

class TRecordedPage {
 public:
  explicit TRecordedPage(int pageDpi, int paperWidth = 500, int paperLength = 300);
  ~TRecordedPage();
  TLumbrel& Report() { return report_; }
  TVXPrinter& Printer() { return printer_; }
  TCanvas& Canvas() { return *printer_.PageCanvas(); }

  void Finish();
  // The drawing records: primitives, bitmaps, texts and clips, without the records of
  // objects and modes.
  std::vector<std::string> Drawing() const;
  // Every record, in order.
  const std::vector<std::string>& Records() const { return records_; }
  const QImage& Image() const { return image_; }
  QRgb Pixel(int x, int y) const { return image_.pixel(x, y) & 0xFFFFFF; }
  bool Dark(int x, int y) const;
  // How many dark pixels run down from (x, y).
  int DarkRunDown(int x, int y) const;

 private:
  int pageDpi_;
  TLumbrel report_{nullptr};
  TVXPrinter printer_;
  std::vector<std::string> records_;
  QImage image_;
  bool finished_ = false;
};

// A printable of class T made on the report and placed there at native bounds.
template <class T>
T* PlaceOn(TLumbrel& report, long double left, long double top, long double width, long double height) {
  auto* p = new T(&report);  // the report owns it
  p->SetParent(&report);
  p->Size().ChangeUnits(TVXUnit::Native);
  p->Size().SetLeft(left);
  p->Size().SetTop(top);
  p->Size().SetWidth(width);
  p->Size().SetHeight(height);
  return p;
}

// Prints one printable as a band would: BeginOutput, PrintAt(x, y), EndOutput (also when
// PrintAt raises).
void PrintOnce(TVXPrintable& printable, int x, int y);

}  // namespace engine_test
