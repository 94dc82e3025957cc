#pragma once
// The composite's fixture: three reports on A4 with margins of 100 and a page footer of 80
// ("Page n" through OnPrint, and "<name> footer"), each detail band printing "<name>:
// Person i" for its rows, every band printed logged with its page, column, left edge and
// top. A: 5 rows of 200. B: 60 rows of 100 in two columns (detail 900 wide, 100 apart).
// C: 2 rows of 30 and a summary of 30. Together they fill two pages: A and B's first 32 rows
// on page 1, B's last 28 rows and C on page 2, C below B's first column there.
#include <memory>
#include <string>
#include <vector>

#include "engine/Lumbrel.h"
#include "engine/VXCtrls.h"
#include "output/Printer.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/printing/Printers.h"
#include "platform/rtl/Rounding.h"
#include "tests/engine/LayoutReport.h"
#include "tests/platform/printing/FakePrinterDriver.h"

namespace composite_test {

using layout_fixture::TPrintedBand;

class TPart : public TLumbrel {
 public:
  TPart(const std::string& name, int rows, long double detailHeight, int columns = 1, long double summary = 0)
      : TLumbrel(nullptr) {
    SetName(name);
    SetUnits(TVXUnit::Native);
    Page().SetPaperSize(TVXPaperSize::A4);
    for (TVXPage::TIndex margin :
         {TVXPage::kLeftMargin, TVXPage::kRightMargin, TVXPage::kTopMargin, TVXPage::kBottomMargin})
      Page().SetValue(margin, 100);
    Page().SetColumns(columns);
    Page().SetValue(TVXPage::kColumnSpace, 100);
    Detail = Band(TVXBandType::rbDetail, detailHeight);
    if (columns > 1) Detail->Size().SetWidth(900);
    Label(Detail, "")->OnPrint.Handler = [this](TObject*, std::string& value) {
      if (TField* f = Data->FindField("NAME")) value = Name() + ": " + f->AsString();
    };
    if (summary > 0) Label(Band(TVXBandType::rbSummary, summary), Name() + " summary");
    TVXBand* footer = Band(TVXBandType::rbPageFooter, 80);
    Label(footer, "")->OnPrint.Handler = [this](TObject*, std::string& value) {
      value = "Page " + std::to_string(Run().PageCounter);
    };
    Label(footer, Name() + " footer", 600);
    Data = new TSnapshotDataSet(this);
    Data->SetSnapshot(layout_fixture::People(rows));
    Data->Open();
    SetDataSet(Data);
    SetPrinterObject(&Own);
  }
  ~TPart() override { SetPrinterObject(nullptr); }

  std::vector<TPrintedBand> Printed(const std::string& band) const {
    std::vector<TPrintedBand> out;
    for (const TPrintedBand& b : Log)
      if (b.Band == Name() + band) out.push_back(b);
    return out;
  }

  // The report's own printer object, which a composite run must leave in place.
  TVXPrinter Own;
  TVXBand* Detail = nullptr;
  TSnapshotDataSet* Data = nullptr;
  std::vector<TPrintedBand> Log;

 private:
  TVXBand* Band(TVXBandType type, long double height) {
    auto* band = new TVXBand(this);
    band->SetParent(this);
    band->SetBandType(type);
    band->SetName(Name() + BandTypeNames.NameOf(static_cast<int>(type)).substr(2));
    band->Size().ChangeUnits(TVXUnit::Native);
    band->Size().SetHeight(height);
    band->AfterPrint.Handler = [this, band](TVXCustomBand*, bool printed) {
      if (!printed) return;
      const TVXRunState& run = Run();
      Log.push_back({band->Name(), run.PageCounter, run.Column, run.CursorX,
                     run.CursorY - static_cast<int>(RoundHalfEven(band->Size().NativeHeight()))});
    };
    return band;
  }
  TVXLabel* Label(TVXCustomBand* band, const std::string& caption, long double left = 20) {
    auto* label = new TVXLabel(this);
    label->SetParent(band);
    label->Size().SetLeft(left);
    label->Size().SetTop(10);
    label->Size().SetHeight(40);
    label->Size().SetWidth(500);
    // A caption for what OnPrint puts in, so that the label has a text to print.
    label->SetCaption(caption.empty() ? "text" : caption);
    return label;
  }
};

// Installs a fake driver with the given queues for the life of the object, then puts back
// one without printers (as the engine's tests run). Made before any printer object that
// must live no longer than it.
class TDriverScope {
 public:
  explicit TDriverScope(std::vector<TFakePrinterDriver::Queue> queues = {}) {
    auto d = std::make_unique<TFakePrinterDriver>();
    d->queues = std::move(queues);
    driver_ = d.get();
    SetPrinterDriver(std::move(d));
  }
  ~TDriverScope() { SetPrinterDriver(std::make_unique<TFakePrinterDriver>()); }
  TFakePrinterDriver& Driver() { return *driver_; }

 private:
  TFakePrinterDriver* driver_;
};

// A printer object that counts how often it is freed and what state it was freed in.
class TCountedPrinter : public TVXPrinter {
 public:
  ~TCountedPrinter() override {
    ++Freed;
    FreedBusy = Status() == TVXPrinterStatus::Busy;
  }
  static inline int Freed = 0;
  static inline bool FreedBusy = false;
};

// A, B and C as above.
struct TParts {
  TPart A{"A", 5, 200};
  TPart B{"B", 60, 100, 2};
  TPart C{"C", 2, 30, 1, 30};
};

}  // namespace composite_test
