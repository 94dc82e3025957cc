#pragma once
// A report for the controller-band and data-printable tests: A4 with margins of 100 in
// native units, generated into a printer object of its own; bands and text printables are
// added by small helpers, and the texts of the finished pages are read back from their
// text records.
#include <memory>
#include <string>
#include <vector>

#include "engine/Lumbrel.h"
#include "engine/VXCtrls.h"
#include "output/Printer.h"
#include "tests/engine/StyledText.h"

namespace engine_test {

class TDataReport : public TLumbrel {
 public:
  TDataReport() : TLumbrel(nullptr) {
    SetName("Data");
    SetUnits(TVXUnit::Native);
    Page().SetPaperSize(TVXPaperSize::A4);
    for (TVXPage::TIndex margin :
         {TVXPage::kLeftMargin, TVXPage::kRightMargin, TVXPage::kTopMargin, TVXPage::kBottomMargin})
      Page().SetValue(margin, 100);
  }
  ~TDataReport() override { SetPrinterObject(nullptr); }

  template <class B = TVXBand>
  B* Band(TVXBandType type, const std::string& name, long double height = 50) {
    auto* band = new B(this);
    band->SetParent(this);
    if constexpr (std::is_same_v<B, TVXBand>) band->SetBandType(type);
    band->SetName(name);
    band->Size().ChangeUnits(TVXUnit::Native);
    band->Size().SetHeight(height);
    return band;
  }
  template <class B>
  B* ControllerBand(const std::string& name, TComponent* master, long double height = 50) {
    auto* band = Band<B>(TVXBandType::rbSubDetail, name, height);
    if (master) band->SetMaster(master);
    return band;
  }
  // A text printable of class T on the band, 40 high, at the left.
  template <class T>
  T* On(TWinControl* band, long double left = 20, long double width = 1200) {
    auto* p = new T(this);
    p->SetParent(band);
    p->Size().ChangeUnits(TVXUnit::Native);
    p->Size().SetLeft(left);
    p->Size().SetTop(5);
    p->Size().SetWidth(width);
    p->Size().SetHeight(40);
    return p;
  }
  TVXLabel* Label(TWinControl* band, const std::string& caption, long double left = 20) {
    auto* label = On<TVXLabel>(band, left);
    label->SetCaption(caption);
    return label;
  }
  TVXExpr* Expr(TWinControl* band, const std::string& expression, long double left = 20) {
    auto* e = On<TVXExpr>(band, left);
    e->SetExpression(expression);
    return e;
  }
  TVXDBText* Field(TWinControl* band, TDataSet* dataSet, const std::string& field, long double left = 20) {
    auto* t = On<TVXDBText>(band, left);
    t->SetDataSet(dataSet);
    t->SetDataField(field);
    return t;
  }

  // Generates into a fresh document.
  void Make() {
    SetPrinterObject(nullptr);
    printer_ = std::make_unique<TVXPrinter>();
    SetPrinterObject(printer_.get());
    Generate(false);
  }
  TVXPrinter& Printer() { return *printer_; }
  // The texts of page n (from 1), in the order they were drawn.
  std::vector<std::string> Texts(int n) { return TextsOf(PlayedPage(*printer_, n, 96).Texts); }
  std::vector<std::string> AllTexts() {
    std::vector<std::string> all;
    for (int n = 1; n <= printer_->PageCount(); ++n)
      for (std::string& t : Texts(n)) all.push_back(std::move(t));
    return all;
  }

 private:
  std::unique_ptr<TVXPrinter> printer_;
};

}  // namespace engine_test
