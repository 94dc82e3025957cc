#pragma once
// The report component: a panel (no widget) that holds a report's page setup, printer
// settings, options, named expressions (Functions), data set and events, and whose child
// controls are the report's bands and the printables placed directly on the page. It
// keeps the bands in printing order, switches all lengths between units, applies the
// design view's zoom, measures text for its printables and carries the run state that a
// generation sets up (TVXReportServices, engine/RunState.h: the face the report's parts
// see).
//
// Use TLumbrel, which publishes all of this; TCustomLumbrel is the base for report classes
// of their own. Everything here belongs to the user-interface thread except what
// RunState.h gives to the generation's thread.
#include <memory>
#include <string>
#include <vector>

#include "engine/Panels.h"
#include "engine/RunState.h"
#include "engine/SizesAndPage.h"
#include "expr/VXExpr.h"
#include "output/PrinterSettings.h"
#include "platform/classes/StringList.h"

// Whether the locale in force when the program started is Japanese (LC_ALL, LC_CTYPE,
// LANG): a new report then keeps the panel's font instead of Arial 10. Read at the report
// engine's start-up and settable.
bool StartupLocaleIsJapanese();
void SetStartupLocaleIsJapanese(bool japanese);
bool ReadLocaleIsJapanese();

class TCustomLumbrel : public TVXBasePanel, public TVXReportServices {
 public:
  explicit TCustomLumbrel(TComponent* owner);
  ~TCustomLumbrel() override;
  const TClassInfo& ClassInfo() const override { return StaticClass(); }
  static const TClassInfo& StaticClass();

  // ---- properties
  TVXPage& Page() override { return *page_; }
  const TVXPage& Page() const { return *page_; }
  const TFont& ReportFont() const override { return Font(); }
  using TControl::Font;
  const std::string& ReportTitle() const override { return reportTitle_; }
  void SetReportTitle(const std::string& v) { reportTitle_ = v; }
  TLumbrelOptions Options() const override { return options_; }
  void SetOptions(TLumbrelOptions v) { options_ = v; }
  TVXEvEnvironment& Functions() override { return functions_; }
  TStringList& Description() { return description_; }
  void SetDescription(const TStringList& lines) { description_.Assign(lines); }
  TLumbrelPrinterSettings& PrinterSettings() { return printerSettings_; }
  bool ShowProgress() const { return showProgress_; }
  void SetShowProgress(bool v) { showProgress_ = v; }
  bool SnapToGrid() const { return snapToGrid_; }
  void SetSnapToGrid(bool v) { snapToGrid_ = v; }
  TDataSet* ReportDataSet() const override { return nullptr; }
  const std::vector<TVXCustomBand*>& BandOrder() const override { return bandOrder_; }
  TVXCustomBand* BandAt(int index) const override;

  // The page's unit; setting it sets the unit of the page and of every band and printable
  // size.
  TVXUnit Units() const override { return page_->CurrentUnits(); }
  void SetUnits(TVXUnit unit) override;
  int Zoom() const override { return TVXBasePanel::Zoom(); }
  void SetZoom(int percent) override { ApplyZoom(percent); }
  // 1 to 300 only; then the printables and bands, the page (which re-sizes the report)
  // and the layout follow.
  void ApplyZoom(int percent) override;
  void DrawRuler(TCanvas& canvas, TVXUnit unit) override;

  // ---- services of the report to its parts (RunState.h)
  TControl& ReportControl() override { return *this; }
  void OutputBand(TVXCustomBand* band) override;
  int SpaceLeft() override;
  void NextColumn() override;
  void StartPage() override;
  void RequestPageBreak() override;
  void RequestColumnBreak() override;
  void AttachChildren() override;
  int ProgressRecordCount() override;
  int CurrentDetailNumber() override;
  void AddAggregateClient(TVXPrintable* printable) override;
  int MeasureTextWidth(const TFont& font, std::string_view text) override;
  int MeasureTextHeight(const TFont& font, std::string_view text) override;
  void RegisterBand(TVXCustomBand* band) override;
  void UnregisterBand(TVXCustomBand* band) override;
  void RebuildBandOrder() override;
  void LayoutBands() override;
  void AppendBandChain(TVXCustomBand* band) override;
  TVXBand* AddBandOfType(TVXBandType type) override;
  void MarkModified() override;
  bool Modified() const { return modified_; }

  TVXReportServices* ReportOfPanel() const override { return const_cast<TCustomLumbrel*>(this); }

  // A size change from outside while the paper is Custom becomes the page's Width and
  // Length; then the bands are laid out again.
  void SetBounds(int left, int top, int width, int height) override;

  // The design view: background, ruler, margin guides, the report's frame along the
  // margins and the column guides, in pixels of the current zoom. Clears the modified mark.
  void Paint(TCanvas& canvas) override;
  virtual void DrawColumnGuides(TCanvas& canvas);
  virtual void DrawMarginGuides(TCanvas& canvas);
  virtual void DrawPageFrame(TCanvas& canvas);

 protected:
  std::vector<TVXCustomBand*> bandOrder_;

 private:
  std::unique_ptr<TVXPage> page_;
  TVXEvEnvironment functions_;
  TStringList description_;
  TLumbrelPrinterSettings printerSettings_;
  std::string reportTitle_;
  TLumbrelOptions options_{TLumbrelOption::FirstPageHeader, TLumbrelOption::LastPageFooter};
  bool showProgress_ = true;
  bool snapToGrid_ = true;
  bool modified_ = false;
};

class TLumbrel : public TCustomLumbrel {
 public:
  explicit TLumbrel(TComponent* owner);
  const TClassInfo& ClassInfo() const override { return StaticClass(); }
  static const TClassInfo& StaticClass();
};
