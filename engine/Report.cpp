// The report component: construction, properties, units and zoom, measuring, and the
// design view's state.
#include "engine/Report.h"

#include <QLocale>

#include "engine/Printables.h"
#include "output/Printer.h"
#include "platform/forms/Forms.h"
#include "platform/graphics/Screen.h"
#include "platform/rtl/FormatSettings.h"

namespace {
std::atomic<bool>& Japanese() {
  static std::atomic<bool> japanese{false};
  return japanese;
}
}  // namespace

bool StartupLocaleIsJapanese() { return Japanese().load(std::memory_order_relaxed); }
void SetStartupLocaleIsJapanese(bool japanese) { Japanese().store(japanese, std::memory_order_relaxed); }

bool ReadLocaleIsJapanese() {
  const std::string name = EnvironmentLocaleName("LC_CTYPE");
  return !name.empty() && QLocale(QString::fromStdString(name)).language() == QLocale::Japanese;
}

const TEnumInfo LumbrelOptionNames{{"FirstPageHeader", "LastPageFooter", "Compression"}};

// ---- TCustomLumbrel

const TClassInfo& TCustomLumbrel::StaticClass() {
  static const TClassInfo info("TCustomLumbrel", &TVXBasePanel::StaticClass(), nullptr);
  return info;
}

TCustomLumbrel::TCustomLumbrel(TComponent* owner) : TVXBasePanel(owner) {
  functions_.DefineFunction("PAGENUMBER", "0");
  functions_.DefineFunction("COLUMNNUMBER", "0");
  functions_.DefineFunction("REPORTTITLE", "''");
  page_ = std::make_unique<TVXPage>(this);
  SetColor(clWhite);
  if (!StartupLocaleIsJapanese()) {
    Font().SetName("Arial");
    Font().SetSize(10);
  }
  {
    // The default printer's paper (A4 when no printer is installed).
    TVXPrinter probe;
    page_->SetPaperSize(probe.CurrentPaperSize());
  }
  if (auto* form = dynamic_cast<TCustomForm*>(owner)) form->SetScaled(false);
  modified_ = false;
}

TCustomLumbrel::~TCustomLumbrel() {
  Destroying();
  // The printables placed on the report outlive nothing of it: they forget it first.
  for (TControl* c : ControlList())
    if (auto* printable = dynamic_cast<TVXPrintable*>(c)) printable->AttachReport(nullptr);
}

TVXCustomBand* TCustomLumbrel::BandAt(int index) const { return nullptr; }

void TCustomLumbrel::SetUnits(TVXUnit unit) {
  page_->ChangeUnits(unit);
  for (TControl* c : ControlList())
    if (auto* printable = dynamic_cast<TVXPrintable*>(c)) printable->Size().ChangeUnits(unit);
}

void TCustomLumbrel::ApplyZoom(int percent) {
  if (percent < 1 || percent > 300) return;
  TVXBasePanel::ApplyZoom(percent);
  page_->SetZoomPercent(Zoom());
  page_->ZoomChanged();
  LayoutBands();
}

void TCustomLumbrel::DrawRuler(TCanvas& canvas, TVXUnit unit) {
  SetRulerFontSize(std::abs(Font().Size()));
  DrawRulerGrid(canvas, unit, true);
}

void TCustomLumbrel::SetBounds(int left, int top, int width, int height) {
  const bool resized = width != Width() || height != Height();
  TVXBasePanel::SetBounds(left, top, width, height);
  if (!page_) return;  // the page is being made and sizes the report itself
  if (resized && !page_->ApplyingBounds() && page_->PaperSize() == TVXPaperSize::Custom)
    page_->TakeReportSize(width, height);
  LayoutBands();
}

// ---- the design view

namespace {
int Px(const TVXPage& page, TVXPage::TIndex index, bool horizontal) { return page.PixelBound(horizontal, page.Native(index)); }
}  // namespace

void TCustomLumbrel::Paint(TCanvas& canvas) {
  TVXBasePanel::Paint(canvas);
  modified_ = false;
  if (page_->Ruler()) DrawRuler(canvas, Units());
  DrawMarginGuides(canvas);
  DrawPageFrame(canvas);
  DrawColumnGuides(canvas);
}

void TCustomLumbrel::DrawMarginGuides(TCanvas& canvas) {
  const TVXPage& p = *page_;
  canvas.Pen().SetStyle(DesignColours().Guides.Style);
  canvas.Pen().SetColor(DesignColours().Guides.Color);
  canvas.Pen().SetWidth(1);
  canvas.Brush().SetStyle(TBrushStyle::bsClear);
  canvas.Rectangle(Px(p, TVXPage::kLeftMargin, true), Px(p, TVXPage::kTopMargin, false),
                   Width() - Px(p, TVXPage::kRightMargin, true), Height() - Px(p, TVXPage::kBottomMargin, false));
  canvas.Pen().SetStyle(TPenStyle::psSolid);
}

void TCustomLumbrel::DrawPageFrame(TCanvas& canvas) {
  const TVXPage& p = *page_;
  const long double factor = Zoom() * (ScreenPixelsPerInch() / 254.0L) / 100;
  Frame().DrawSides(canvas,
                    Rect(Px(p, TVXPage::kLeftMargin, true), Px(p, TVXPage::kTopMargin, false),
                         Width() - Px(p, TVXPage::kRightMargin, true), Height() - Px(p, TVXPage::kBottomMargin, false)),
                    factor, factor);
}

void TCustomLumbrel::DrawColumnGuides(TCanvas& canvas) {
  const TVXPage& p = *page_;
  const int columns = p.Columns();
  if (columns < 2) return;
  const int left = Px(p, TVXPage::kLeftMargin, true), top = Px(p, TVXPage::kTopMargin, false);
  const int full = Width() - left - Px(p, TVXPage::kRightMargin, true);
  const int space = Px(p, TVXPage::kColumnSpace, true);
  const int column = (full - space * (columns - 1)) / columns;
  canvas.Pen().SetStyle(DesignColours().Guides.Style);
  canvas.Pen().SetColor(DesignColours().Guides.Color);
  for (int i = 1; i < columns; ++i) {
    const int gapLeft = left + i * column + (i - 1) * space;
    for (int x : {gapLeft, gapLeft + space}) {
      canvas.MoveTo(x, 0);
      canvas.LineTo(x, top);
    }
  }
  canvas.Pen().SetStyle(TPenStyle::psSolid);
}

// ---- measuring: each thread on a canvas of its own, at the screen's resolution

namespace {
TCanvas& MeasuringCanvas() {
  thread_local TCanvas canvas;
  return canvas;
}
}  // namespace

int TCustomLumbrel::MeasureTextWidth(const TFont& font, std::string_view text) {
  try {
    TCanvas& c = MeasuringCanvas();
    c.Font().Assign(font);
    return c.TextWidth(text) + 1;
  } catch (const std::exception&) {
    return 0;
  }
}

int TCustomLumbrel::MeasureTextHeight(const TFont& font, std::string_view text) {
  try {
    TCanvas& c = MeasuringCanvas();
    c.Font().Assign(font);
    return c.TextHeight(text);
  } catch (const std::exception&) {
    return 0;
  }
}

void TCustomLumbrel::MarkModified() {
  if (modified_) return;
  modified_ = true;
  Repaint();
}

// ---- run operations

void TCustomLumbrel::OutputBand(TVXCustomBand* band) {}
int TCustomLumbrel::SpaceLeft() { return 0; }
void TCustomLumbrel::NextColumn() {}
void TCustomLumbrel::StartPage() {}
void TCustomLumbrel::RequestPageBreak() {}
void TCustomLumbrel::RequestColumnBreak() {}
void TCustomLumbrel::AttachChildren() {
  for (TControl* c : ControlList())
    if (auto* printable = dynamic_cast<TVXPrintable*>(c)) printable->AttachReport(this);
}
int TCustomLumbrel::ProgressRecordCount() { return 1; }
int TCustomLumbrel::CurrentDetailNumber() { return 0; }
void TCustomLumbrel::AddAggregateClient(TVXPrintable* printable) {}

// ---- bands

void TCustomLumbrel::RegisterBand(TVXCustomBand* band) {}
void TCustomLumbrel::UnregisterBand(TVXCustomBand* band) {}
void TCustomLumbrel::RebuildBandOrder() {}
void TCustomLumbrel::LayoutBands() {}
void TCustomLumbrel::AppendBandChain(TVXCustomBand* band) {}
TVXBand* TCustomLumbrel::AddBandOfType(TVXBandType type) { return nullptr; }

// ---- TLumbrel

const TClassInfo& TLumbrel::StaticClass() {
  using L = TLumbrel;
  static const TClassInfo info(
      "TLumbrel", &TCustomLumbrel::StaticClass(), ComponentFactory<TLumbrel>(),
      {props::Object<L>("Page", [](L& r) { return &r.Page(); }),
       props::Enum<L, TVXUnit>("Units", UnitNames, &L::Units, &L::SetUnits, std::nullopt),
       props::Integer<L>("Zoom", &L::Zoom, &L::SetZoom, 100)});
  return info;
}

TLumbrel::TLumbrel(TComponent* owner) : TCustomLumbrel(owner) {}
