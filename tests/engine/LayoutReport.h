#pragma once
// The layout fixture: a report of every kind of band over twelve rows, generated into a
// printer object of its own that records its pages, with a log of every band printed (page,
// column, left edge and top). A4 with margins of 100; page header 100, title 150, column
// header 60, detail 200, summary 120, page footer 80 with a child of 40; with Groups also a
// department group (header and footer 50) and a team group (header and footer 40). Every
// band carries a label with its name; the detail label prints the row's NAME and the page
// footer's "Page n" through OnPrint.
//
// Header-only, with no test framework, so the fixture tool in bench/tools builds the same
// report.
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "engine/Lumbrel.h"
#include "engine/VXCtrls.h"
#include "output/Printer.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/rtl/Rounding.h"

namespace layout_fixture {

struct TPrintedBand {
  std::string Band;
  int Page, Column, X, Y;  // Y: the band's top
  bool operator==(const TPrintedBand&) const = default;
};
inline void PrintTo(const TPrintedBand& b, std::ostream* os) {
  *os << "{" << b.Band << " p" << b.Page << " c" << b.Column << " x" << b.X << " y" << b.Y << "}";
}

// Twelve rows: departments A, B, C of four people each, two teams a department.
inline std::shared_ptr<TDataSnapshot> People(int rows = 12) {
  auto s = std::make_shared<TDataSnapshot>();
  s->AddColumn("DEPT", TFieldType::ftString);
  s->AddColumn("TEAM", TFieldType::ftString);
  s->AddColumn("NAME", TFieldType::ftString);
  for (int i = 0; i < rows; ++i) {
    const std::size_t r = s->AddRow();
    s->SetText(r, 0, std::string(1, static_cast<char>('A' + (i / 4) % 26)));
    s->SetText(r, 1, "T" + std::to_string(i / 2));
    s->SetText(r, 2, "Person " + std::to_string(i + 1));
  }
  return s;
}

// A plain band of the type placed on the report, of a native height.
inline TVXBand* AddNativeBand(TCustomLumbrel& report, TVXBandType type, long double height) {
  auto* band = new TVXBand(&report);
  band->SetParent(&report);
  band->SetBandType(type);
  band->Size().ChangeUnits(TVXUnit::Native);
  band->Size().SetHeight(height);
  return band;
}

class TLayoutReport : public TLumbrel {
 public:
  explicit TLayoutReport(bool groups = true, int rows = 12) : TLumbrel(nullptr) {
    SetName("Layout");
    SetUnits(TVXUnit::Native);
    Page().SetPaperSize(TVXPaperSize::A4);
    for (TVXPage::TIndex margin :
         {TVXPage::kLeftMargin, TVXPage::kRightMargin, TVXPage::kTopMargin, TVXPage::kBottomMargin})
      Page().SetValue(margin, 100);
    PageHeader = Band(TVXBandType::rbPageHeader, "PageHeader", 100);
    Title = Band(TVXBandType::rbTitle, "Title", 150);
    ColumnHeader = Band(TVXBandType::rbColumnHeader, "ColumnHeader", 60);
    if (groups) {
      DeptGroup = Group("Dept", "DEPT", 50);
      TeamGroup = Group("Team", "TEAM", 40);
    }
    Detail = Band(TVXBandType::rbDetail, "Detail", 200);
    Summary = Band(TVXBandType::rbSummary, "Summary", 120);
    PageFooter = Band(TVXBandType::rbPageFooter, "PageFooter", 80);
    PageFooter->SetHasChild(true);
    FooterChild = PageFooter->FindChildBand();
    FooterChild->SetName("FooterChild");
    FooterChild->Size().ChangeUnits(TVXUnit::Native);
    FooterChild->Size().SetHeight(40);
    Watch(FooterChild);
    for (TVXCustomBand* band : std::vector<TVXCustomBand*>(BandOrder())) LabelOn(band, band->Name());
    DetailLabel = Label(Detail);
    DetailLabel->OnPrint.Handler = [this](TObject*, std::string& value) {
      if (TField* f = Data->FindField("NAME")) value = f->AsString();
    };
    FooterLabel = Label(PageFooter);
    FooterLabel->OnPrint.Handler = [this](TObject*, std::string& value) {
      value = "Page " + std::to_string(Run().PageCounter);
    };
    Data = new TSnapshotDataSet(this);
    Data->SetSnapshot(People(rows));
    Data->Open();
    SetDataSet(Data);
    SetPrinterObject(&Printer);
  }
  ~TLayoutReport() override { SetPrinterObject(nullptr); }

  // A band of the type on the report, named, of a native height; its prints are logged.
  TVXBand* Band(TVXBandType type, const std::string& name, long double height) {
    auto* band = new TVXBand(this);
    band->SetParent(this);
    band->SetBandType(type);
    band->SetName(name);
    band->Size().ChangeUnits(TVXUnit::Native);
    band->Size().SetHeight(height);
    Watch(band);
    return band;
  }
  TVXGroup* Group(const std::string& name, const std::string& expression, long double height) {
    auto* group = new TVXGroup(this);
    group->SetName(name + "Header");
    group->SetParent(this);
    group->SetExpression(expression);
    group->Size().ChangeUnits(TVXUnit::Native);
    group->Size().SetHeight(height);
    group->SetFooterBand(Band(TVXBandType::rbGroupFooter, name + "Footer", height));
    Watch(group);
    return group;
  }
  // A label at the band's left, 40 high; its caption is the text.
  TVXLabel* LabelOn(TVXCustomBand* band, const std::string& text, long double left = 20, long double top = 10) {
    auto* label = new TVXLabel(this);
    label->SetParent(band);
    label->Size().SetLeft(left);
    label->Size().SetTop(top);
    label->Size().SetHeight(40);
    label->SetCaption(text);
    return label;
  }
  TVXLabel* Label(TVXCustomBand* band) const {
    for (TControl* c : band->ControlList())
      if (auto* label = dynamic_cast<TVXLabel*>(c)) return label;
    return nullptr;
  }
  // The log of the bands with the name.
  std::vector<TPrintedBand> Printed(const std::string& name) const {
    std::vector<TPrintedBand> out;
    for (const TPrintedBand& b : Log)
      if (b.Band == name) out.push_back(b);
    return out;
  }
  std::vector<int> Tops(const std::string& name, int page) const {
    std::vector<int> out;
    for (const TPrintedBand& b : Log)
      if (b.Band == name && b.Page == page) out.push_back(b.Y);
    return out;
  }

  TVXPrinter Printer;
  std::vector<TPrintedBand> Log;
  TVXBand* PageHeader = nullptr;
  TVXBand* Title = nullptr;
  TVXBand* ColumnHeader = nullptr;
  TVXGroup* DeptGroup = nullptr;
  TVXGroup* TeamGroup = nullptr;
  TVXBand* Detail = nullptr;
  TVXBand* Summary = nullptr;
  TVXBand* PageFooter = nullptr;
  TVXCustomBand* FooterChild = nullptr;
  TVXLabel* DetailLabel = nullptr;
  TVXLabel* FooterLabel = nullptr;
  TSnapshotDataSet* Data = nullptr;

 private:
  void Watch(TVXCustomBand* band) {
    band->AfterPrint.Handler = [this, band](TVXCustomBand*, bool printed) {
      if (!printed) return;
      const TVXRunState& run = Run();
      const int height = static_cast<int>(RoundHalfEven(band->Size().NativeHeight() + band->StretchAmount()));
      Log.push_back({band->Name(), run.PageCounter, run.Column, run.CursorX, run.CursorY - height});
    };
  }
};

}  // namespace layout_fixture
