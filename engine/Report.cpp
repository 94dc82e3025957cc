// The report component: construction, properties, units and zoom, measuring, and the
// design view's state.
#include "engine/Report.h"

#include <QLocale>

#include "engine/Groups.h"
#include "engine/ReportRuns.h"
#include "platform/data/DataSet.h"
#include "engine/Printables.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Rounding.h"
#include "output/Printer.h"
#include "platform/forms/Forms.h"
#include "platform/graphics/Screen.h"
#include "platform/rtl/FormatSettings.h"

namespace {
// A static inside a function is built on first use, so code running during another file's static
// initialisation finds it ready. Relaxed order is enough, since the flag publishes no other data.
std::atomic<bool>& Japanese() {
  static std::atomic<bool> japanese{false};
  return japanese;
}
}  // namespace

bool StartupLocaleIsJapanese() { return Japanese().load(std::memory_order_relaxed); }
void SetStartupLocaleIsJapanese(bool japanese) { Japanese().store(japanese, std::memory_order_relaxed); }

// An empty locale name counts as not Japanese; a name such as ja_JP gives true.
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

TCustomLumbrel::TCustomLumbrel(TComponent* owner)
    : TVXBasePanel(owner), bands_(this), runs_(std::make_unique<TRuns>()) {
  // This controller is the plain kind; TLumbrel's constructor replaces it with one that can hold a
  // data set.
  mainController_ = std::make_unique<TVXCustomController>(this, this);
  mainController_->SetAnchor(this);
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
  // Marks left by the set-up above do not count as changes to the design.
  modified_ = false;
}

TCustomLumbrel::~TCustomLumbrel() {
  // The flag comes first: UnregisterBand, RebuildBandOrder and LayoutBands return at once when it
  // is set, so deleting the bands below starts no reordering or layout.
  Destroying();
  // The bands go before the members they reach through the report (the base classes'
  // destructors would free them only after these are gone). A band may own other bands,
  // directly or through its printables, and freeing it frees them and takes them off the
  // list: the next band is looked up in the list as it stands.
  for (;;) {
    const std::vector<TControl*>& controls = ControlList();
    auto band = std::find_if(controls.begin(), controls.end(),
                             [](TControl* c) { return dynamic_cast<TVXCustomBand*>(c) != nullptr; });
    if (band == controls.end()) break;
    delete *band;
  }
  // UnregisterBand left the list alone during the deletes, so it still holds pointers to freed
  // bands. It must be emptied before RefreshBandLookups walks it.
  bandOrder_.clear();
  RefreshBandLookups();
  // Printables placed directly on the report are still alive here and are freed later by the base
  // classes. Detaching them keeps them from reaching the report's members after those are gone.
  for (TControl* c : ControlList())
    if (auto* printable = dynamic_cast<TVXPrintable*>(c)) printable->AttachReport(nullptr);
  ReleaseRuns();
}

// The previous controller is destroyed here, so a reference taken earlier from MainController()
// must not be used afterwards.
void TCustomLumbrel::ReplaceController(std::unique_ptr<TVXCustomController> controller) {
  mainController_ = std::move(controller);
}

// Turns a band index into a band type and returns the first band of that type in print order: 4
// gives the first detail band. Indexes 0 and 5, those outside 0 to 7, and types with no band give
// null. TLumbrelBands::Set keeps an equal table, and the two must stay in step.
TVXCustomBand* TCustomLumbrel::BandAt(int index) const {
  static constexpr std::array<int, 8> kTypeOfIndex{-1, int(TVXBandType::rbTitle), int(TVXBandType::rbPageHeader),
                                                   int(TVXBandType::rbColumnHeader), int(TVXBandType::rbDetail), -1,
                                                   int(TVXBandType::rbPageFooter), int(TVXBandType::rbSummary)};
  if (index < 0 || index >= int(kTypeOfIndex.size()) || kTypeOfIndex[std::size_t(index)] < 0) return nullptr;
  return firstOfType_[std::size_t(kTypeOfIndex[std::size_t(index)])];
}

TVXCustomBand* TCustomLumbrel::FirstChildBand(const TVXCustomBand* band) const {
  auto it = firstChild_.find(band);
  return it == firstChild_.end() ? nullptr : it->second;
}

// Derives both lookups from bandOrder_, so it has to run after each change to that list. The first
// band met wins: if two child bands name the same parent, emplace keeps the earlier one, and
// RebuildBandOrder places the other in its last pass.
void TCustomLumbrel::RefreshBandLookups() {
  firstOfType_.fill(nullptr);
  firstChild_.clear();
  for (TVXCustomBand* b : bandOrder_) {
    TVXCustomBand*& first = firstOfType_[static_cast<std::size_t>(b->BandType())];
    if (!first) first = b;
    if (auto* child = dynamic_cast<TVXChildBand*>(b); child && child->BandType() == TVXBandType::rbChild &&
                                                       child->ParentBand())
      firstChild_.emplace(child->ParentBand(), child);
  }
}

// Switches the page, the bands and the printables directly on the report together. LayoutBands
// also uses it to work in pixels for a moment, then calls it again with the former unit.
void TCustomLumbrel::SetUnits(TVXUnit unit) {
  page_->ChangeUnits(unit);
  for (TVXCustomBand* band : bandOrder_) band->PropagateUnits(unit);
  for (TControl* c : ControlList())
    if (auto* printable = dynamic_cast<TVXPrintable*>(c)) printable->Size().ChangeUnits(unit);
}

void TCustomLumbrel::ApplyZoom(int percent) {
  // A zoom outside 1 to 300 is ignored without an error and the present one stays.
  if (percent < 1 || percent > 300) return;
  // One layout at the end, not one per band that re-sizes itself.
  ++layoutSuspended_;
  try {
    TVXBasePanel::ApplyZoom(percent);
  } catch (...) {
    // Without this the count would stay above zero after an exception and LayoutBands would return
    // early from then on.
    --layoutSuspended_;
    throw;
  }
  --layoutSuspended_;
  page_->SetZoomPercent(Zoom());
  page_->ZoomChanged();
  LayoutBands();
}

void TCustomLumbrel::DrawRuler(TCanvas& canvas, TVXUnit unit) {
  SetRulerFontSize(std::abs(Font().Size()));
  DrawRulerGrid(canvas, unit, true);
}

void TCustomLumbrel::SetBounds(int left, int top, int width, int height) {
  // Compared before the base call, which changes Width() and Height().
  const bool resized = width != Width() || height != Height();
  TVXBasePanel::SetBounds(left, top, width, height);
  if (!page_) return;  // the page is being made and sizes the report itself
  // Only custom paper follows the report's size; with a fixed paper size the page keeps its
  // measures. ApplyingBounds breaks the circle in which the page sizes the report and the report
  // sizes the page again.
  if (resized && !page_->ApplyingBounds() && page_->PaperSize() == TVXPaperSize::Custom)
    page_->TakeReportSize(width, height);
  LayoutBands();
}

// Bands that register during loading are only listed, because RebuildBandOrder and LayoutBands do
// nothing while IsLoading holds. The base call comes first so that loading has ended when both run
// here.
void TCustomLumbrel::Loaded() {
  TVXBasePanel::Loaded();
  RebuildBandOrder();
  LayoutBands();
}

// Child controls are handed over first. When the report itself is the root, the components it owns
// follow, but only those without a parent, so that a child control is not handed over twice.
void TCustomLumbrel::GetChildren(const std::function<void(TComponent*)>& proc, TComponent* root) {
  for (TControl* c : ControlList()) proc(c);
  if (root == this)
    for (TComponent* c : Components())
      if (!c->HasParent()) proc(c);
}

// ---- the bands

std::string NextFreeComponentName(const TComponent& owner, const std::string& stem) {
  // One pass over the owner's components: the numbers taken after the stem.
  std::unordered_set<long long> taken;
  // With the stem Band and the names Band1, BAND2 and Band4, the numbers 1, 2 and 4 are taken and
  // the result is Band3. The comparison ignores case.
  for (const TComponent* c : owner.Components()) {
    const std::string& name = c->Name();
    // A name no longer than the stem is skipped, which also guarantees that digits[0] exists
    // below.
    if (name.size() <= stem.size() || !SameText(std::string_view(name).substr(0, stem.size()), stem)) continue;
    const std::string_view digits = std::string_view(name).substr(stem.size());
    // Band01 is a different name from Band1, so a leading zero takes no number. At most 18 digits
    // are accepted because a long long holds every such number, and stoll cannot overflow.
    if (digits[0] == '0' || digits.size() > 18 ||
        !std::all_of(digits.begin(), digits.end(), [](char ch) { return ch >= '0' && ch <= '9'; }))
      continue;
    taken.insert(std::stoll(std::string(digits)));
  }
  long long n = 1;
  while (taken.count(n)) ++n;
  return stem + std::to_string(n);
}

// The new band belongs to the report's owner, or to the report if it has none, so the caller must
// not treat the result as its own. The name is set after the type, so that the stem is asked of a
// band that already has its type.
TVXBand* TCustomLumbrel::AddBandOfType(TVXBandType type) {
  TComponent* owner = Owner() ? Owner() : this;
  auto* band = new TVXBand(owner);
  try {
    band->SetParent(this);
    band->SetBandType(type);
    band->SetName(NextFreeComponentName(*owner, band->NameStem()));
  } catch (...) {
    delete band;
    throw;
  }
  return band;
}

void TCustomLumbrel::RegisterBand(TVXCustomBand* band) {
  // Registering a band twice has no effect.
  if (std::find(bandOrder_.begin(), bandOrder_.end(), band) != bandOrder_.end()) return;
  bandOrder_.push_back(band);
  // RebuildBandOrder reads the lookups, through BandAt and the child chains, so they must know the
  // new band before it runs.
  RefreshBandLookups();
  RebuildBandOrder();
  LayoutBands();
}

void TCustomLumbrel::UnregisterBand(TVXCustomBand* band) {
  // During destruction the list stays as it is; the destructor empties it in one step.
  if (IsDestroying()) return;
  auto it = std::find(bandOrder_.begin(), bandOrder_.end(), band);
  if (it == bandOrder_.end()) return;
  bandOrder_.erase(it);
  // The lookups still point to the removed band until this call, and the rebuild below would
  // follow them.
  RefreshBandLookups();
  RebuildBandOrder();
  LayoutBands();
}

void TCustomLumbrel::AppendBandChain(TVXCustomBand* band) {
  // A chain is followed through the lookups of the order being replaced.
  while (band && !band->IsDestroying() && drafted_.insert(band).second) {
    bandOrderDraft_.push_back(band);
    band = FirstChildBand(band);
  }
}

// Builds the print order in a draft: page headers, titles, column headers, the main controller's
// bands, page footers, then whatever is left. Each band is followed at once by its chain of child
// bands. bandOrder_ and its lookups stay unchanged until the swap, since the passes read them.
void TCustomLumbrel::RebuildBandOrder() {
  if (IsLoading() || IsDestroying()) return;
  BindControllerBands();
  mainController_->LinkDependents();
  bandOrderDraft_.clear();
  drafted_.clear();
  // The types read once: the passes below then run over a compact list, not the bands.
  typed_.clear();
  for (TVXCustomBand* b : bandOrder_) typed_.push_back({b, b->BandType()});
  auto appendType = [&](TVXBandType type) {
    for (const auto& [band, bandType] : typed_)
      if (bandType == type) AppendBandChain(band);
  };
  appendType(TVXBandType::rbPageHeader);
  appendType(TVXBandType::rbTitle);
  appendType(TVXBandType::rbColumnHeader);
  mainController_->CollectBands();
  appendType(TVXBandType::rbPageFooter);
  // Picks up the bands that no earlier pass placed, so that none drops out of the list unless it
  // is being destroyed. Those already in the draft are skipped by AppendBandChain.
  for (TVXCustomBand* b : bandOrder_) AppendBandChain(b);
  bandOrder_.swap(bandOrderDraft_);
  bandOrderDraft_.clear();
  drafted_.clear();
  RefreshBandLookups();
}

namespace {
// The width kind of a band: its own type, or for a child band the type of the first band
// up its chain that is not a child.
TVXBandType WidthKind(const TVXCustomBand* band) {
  // Stops the climb when parents form a loop. In that case, or for a child band without a parent,
  // the kind is the child band's own type, which gives it the width of one column.
  std::unordered_set<const TVXCustomBand*> seen;
  while (auto* child = dynamic_cast<const TVXChildBand*>(band)) {
    if (!child->ParentBand() || !seen.insert(child).second) break;
    band = child->ParentBand();
  }
  return band->BandType();
}

// These types span all columns of the page; the others get the width of one column.
bool FullWidth(TVXBandType t) {
  return t == TVXBandType::rbTitle || t == TVXBandType::rbPageHeader || t == TVXBandType::rbPageFooter ||
         t == TVXBandType::rbSummary || t == TVXBandType::rbOverlay;
}

// Halves go to the even neighbour: 2.5 becomes 2 and 3.5 becomes 4.
int Round(long double v) { return static_cast<int>(RoundHalfEven(v)); }
}  // namespace

void TCustomLumbrel::LayoutBands() {
  // Moving and sizing bands can lead back here, and layingOut_ turns such a call into nothing. The
  // page is missing while the constructor is still making it.
  if (!page_ || layingOut_ || layoutSuspended_ > 0 || IsLoading() || IsDestroying()) return;
  layingOut_ = true;
  const TVXUnit saved = Units();
  try {
    // In pixels the margins and the column space can be used directly with Width(). The former
    // unit is restored on both ways out.
    SetUnits(TVXUnit::Pixels);
    const TVXPage& p = *page_;
    const int pageWidth = layoutOnSheet_ ? p.PixelBound(true, p.Native(TVXPage::kWidth)) : Width();
    const int full = pageWidth - Round(p.LeftMargin() + p.RightMargin());
    const int columns = std::max(1, p.Columns());
    // Example: a width of 800 with margins of 40 leaves 720; two columns with a space of 20 get
    // (720 - 20) / 2 = 350 each. The division drops any remainder.
    const int columnWidth = (full - Round(p.ColumnSpace()) * (columns - 1)) / columns;
    const int left = Round(p.LeftMargin());
    int y = Round(p.TopMargin());
    // A copy is walked, so that a change to bandOrder_ while bands are moved does not invalidate
    // the loop. Bands are stacked without gaps in print order, each starting where the one before
    // it ends.
    for (TVXCustomBand* band : std::vector<TVXCustomBand*>(bandOrder_)) {
      if (band->IsDestroying()) continue;
      band->SetLayingOut(true);
      try {
        band->SetLeft(left);
        band->SetTop(y);
        y += band->Height();
        band->Size().SetWidth(FullWidth(WidthKind(band)) ? full : columnWidth);
      } catch (...) {
        // The mark is taken off on failure too, or the band would go on counting as being laid
        // out.
        band->SetLayingOut(false);
        throw;
      }
      band->SetLayingOut(false);
    }
  } catch (...) {
    SetUnits(saved);
    layingOut_ = false;
    throw;
  }
  SetUnits(saved);
  layingOut_ = false;
}

// ---- the design view

namespace {
int Px(const TVXPage& page, TVXPage::TIndex index, bool horizontal) { return page.PixelBound(horizontal, page.Native(index)); }
}  // namespace

void TCustomLumbrel::Paint(TCanvas& canvas) {
  TVXBasePanel::Paint(canvas);
  // Cleared before drawing, so the next call of MarkModified asks for a repaint again.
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
  // A clear brush leaves the inside of the rectangle unfilled, so the ruler drawn before it stays
  // visible.
  canvas.Brush().SetStyle(TBrushStyle::bsClear);
  canvas.Rectangle(Px(p, TVXPage::kLeftMargin, true), Px(p, TVXPage::kTopMargin, false),
                   Width() - Px(p, TVXPage::kRightMargin, true), Height() - Px(p, TVXPage::kBottomMargin, false));
  canvas.Pen().SetStyle(TPenStyle::psSolid);
}

void TCustomLumbrel::DrawPageFrame(TCanvas& canvas) {
  const TVXPage& p = *page_;
  // Pixels for one native unit, of which 254 make an inch. At 96 pixels per inch the factor is
  // about 0.378 at zoom 100 and 0.756 at zoom 200.
  const long double factor = Zoom() * (ScreenPixelsPerInch() / 254.0L) / 100;
  Frame().DrawSides(canvas,
                    Rect(Px(p, TVXPage::kLeftMargin, true), Px(p, TVXPage::kTopMargin, false),
                         Width() - Px(p, TVXPage::kRightMargin, true), Height() - Px(p, TVXPage::kBottomMargin, false)),
                    factor, factor);
}

void TCustomLumbrel::DrawColumnGuides(TCanvas& canvas) {
  const TVXPage& p = *page_;
  const int columns = p.Columns();
  // A single column has no gap to mark, and a count below 1 never reaches the division.
  if (columns < 2) return;
  const int left = Px(p, TVXPage::kLeftMargin, true), top = Px(p, TVXPage::kTopMargin, false);
  const int full = Width() - left - Px(p, TVXPage::kRightMargin, true);
  const int space = Px(p, TVXPage::kColumnSpace, true);
  const int column = (full - space * (columns - 1)) / columns;
  canvas.Pen().SetStyle(DesignColours().Guides.Style);
  canvas.Pen().SetColor(DesignColours().Guides.Color);
  for (int i = 1; i < columns; ++i) {
    // With a left margin of 40, columns of 350 and a space of 20, the first gap starts at 40 + 350
    // = 390, and lines are drawn at 390 and 410. They run from the top edge down to the top margin
    // only.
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
// The canvas takes the font only when it differs: a label measures several texts of one
// font in a row.
TCanvas& MeasuringCanvas(const TFont& font) {
  thread_local TCanvas canvas;
  if (canvas.Font().PixelsPerInch() != font.PixelsPerInch() || !(canvas.Font() == font)) canvas.Font().Assign(font);
  return canvas;
}
}  // namespace

// The width is one pixel more than the canvas reports. A standard exception during measuring is
// turned into 0, so callers must accept 0 for a text that is not empty.
int TCustomLumbrel::MeasureTextWidth(const TFont& font, std::string_view text) {
  try {
    return MeasuringCanvas(font).TextWidth(text) + 1;
  } catch (const std::exception&) {
    return 0;
  }
}

int TCustomLumbrel::MeasureTextHeight(const TFont& font, std::string_view text) {
  try {
    return MeasuringCanvas(font).TextHeight(text);
  } catch (const std::exception&) {
    return 0;
  }
}

// Only the first change after a paint causes a repaint; later ones find modified_ set and return
// until Paint clears it.
void TCustomLumbrel::MarkModified() {
  // The design view's mark: what a run changes itself (a label's AutoSize bounds, on the
  // run's thread) marks nothing.
  if (modified_ || !Run().Idle.load()) return;
  modified_ = true;
  Repaint();
}

void TCustomLumbrel::RunMainController() { mainController_->Run(); }

// ---- TLumbrelBands

const TClassInfo& TLumbrelBands::StaticClass() {
  using B = TLumbrelBands;
  // The flags are not stored because they only mirror which bands exist. Reading one looks for a
  // band, and writing one adds or deletes it through Set.
  auto flag = [](const char* name, int index) {
    return props::Boolean<B>(
               name, [index](B& b) { return b.Has(index); }, [index](B& b, bool v) { b.Set(index, v); }, std::nullopt)
        .NotStored();
  };
  static const TClassInfo info("TLumbrelBands", &TPersistent::StaticClass(), nullptr,
                               {flag("HasColumnHeader", 3), flag("HasDetail", 4), flag("HasPageFooter", 6),
                                flag("HasPageHeader", 2), flag("HasSummary", 7), flag("HasTitle", 1)});
  return info;
}

// Searches the print order for any band type, while BandAt knows only those with an index. Null
// means that there is no such band or no report.
TVXCustomBand* TLumbrelBands::FindBandOfType(TVXBandType type) const {
  if (!report_) return nullptr;
  for (TVXCustomBand* b : report_->BandOrder())
    if (b->BandType() == type) return b;
  return nullptr;
}

TVXCustomBand* TLumbrelBands::BandAt(int index) const { return report_ ? report_->BandAt(index) : nullptr; }

void TLumbrelBands::EnsureBand(TVXBandType type, bool wanted) {
  TVXCustomBand* band = FindBandOfType(type);
  // Nothing happens when the band is already as wanted. Otherwise one call adds one band, or
  // deletes the first of its type.
  if ((band != nullptr) == wanted || !report_) return;
  if (wanted)
    report_->AddBandOfType(type);
  else
    delete band;
}

void TLumbrelBands::Set(int index, bool wanted) {
  static constexpr std::array<int, 8> kTypeOfIndex{-1, int(TVXBandType::rbTitle), int(TVXBandType::rbPageHeader),
                                                   int(TVXBandType::rbColumnHeader), int(TVXBandType::rbDetail), -1,
                                                   int(TVXBandType::rbPageFooter), int(TVXBandType::rbSummary)};
  if (index < 0 || index >= int(kTypeOfIndex.size()) || kTypeOfIndex[std::size_t(index)] < 0) return;
  EnsureBand(static_cast<TVXBandType>(kTypeOfIndex[std::size_t(index)]), wanted);
}

// ---- TLumbrel

const TClassInfo& TLumbrel::StaticClass() {
  using L = TLumbrel;
  static const TClassInfo info(
      "TLumbrel", &TCustomLumbrel::StaticClass(), ComponentFactory<TLumbrel>(),
      {props::Event<TCustomLumbrel>("AfterPrint", &L::AfterPrint), props::Event<TCustomLumbrel>("AfterPreview", &L::AfterPreview),
       props::Object<L>("Bands", [](L& r) { return &r.Bands(); }), props::Event<TCustomLumbrel>("BeforePrint", &L::BeforePrint),
       props::Component<L, TDataSet>("DataSet", &L::DataSet, &L::SetDataSet),
       props::Object<L>("Description", [](L& r) { return &r.Description(); }),
       props::Object<L>("Functions", [](L& r) { return &r.Functions(); }),
       props::Event<TCustomLumbrel>("OnEndPage", &L::OnEndPage), props::Event<TCustomLumbrel>("OnNeedData", &L::OnNeedData),
       props::Event<TCustomLumbrel>("OnPreview", &L::OnPreview), props::Event<TCustomLumbrel>("OnStartPage", &L::OnStartPage),
       // Options, PrintIfEmpty, SnapToGrid and Zoom have no stored default: a report's text
       // always carries them, as the stored definitions do; only ShowProgress is left out
       // while True.
       props::Set<L, TLumbrelOption>("Options", LumbrelOptionNames, &L::Options, &L::SetOptions, std::nullopt),
       props::Object<L>("Page", [](L& r) { return &r.Page(); }),
       props::Object<L>("PrinterSettings", [](L& r) { return &r.PrinterSettings(); }),
       props::Boolean<L>("PrintIfEmpty", &L::PrintIfEmpty, [](L& r, bool v) { r.SetPrintIfEmpty(v); }, std::nullopt),
       props::String<L>("ReportTitle", &L::ReportTitle, &L::SetReportTitle),
       props::Boolean<L>("ShowProgress", &L::ShowProgress, &L::SetShowProgress, true),
       props::Boolean<L>("SnapToGrid", &L::SnapToGrid, &L::SetSnapToGrid, std::nullopt),
       props::Enum<L, TVXUnit>("Units", UnitNames, &L::Units, &L::SetUnits, std::nullopt),
       props::Integer<L>("Zoom", &L::Zoom, &L::SetZoom, std::nullopt)});
  return info;
}

TLumbrel::TLumbrel(TComponent* owner) : TCustomLumbrel(owner) {
  // The base constructor cannot choose this controller itself, so it is exchanged here once the
  // base is complete. The one made there is freed by the exchange.
  auto controller = std::make_unique<TVXController>(this, this);
  controller->SetAnchor(this);
  ReplaceController(std::move(controller));
}

// Null when the main controller is of another kind, so callers test the result. The const_cast is
// needed because this const method calls MainController() on a non-const report.
TVXController* TLumbrel::Controller() const {
  return dynamic_cast<TVXController*>(&const_cast<TLumbrel*>(this)->MainController());
}

TDataSet* TLumbrel::DataSet() const {
  TVXController* c = Controller();
  return c ? c->DataSet() : nullptr;
}

void TLumbrel::SetDataSet(TDataSet* dataSet) {
  if (TVXController* c = Controller()) c->AttachDataSet(dataSet);
}

// The detail band becomes the main controller's detail, the title its header and the summary its
// footer. BandAt gives null for a missing band, so a band that has gone is unset as well. It runs
// at each rebuild of the band order and again before a run.
void TLumbrel::BindControllerBands() {
  TVXController* c = Controller();
  if (!c) return;
  c->SetDetailBand(BandAt(4));
  c->SetHeaderBand(BandAt(1));
  c->SetFooterBand(BandAt(7));
}

void TLumbrel::RunMainController() {
  BindControllerBands();
  // The handler is handed over at the start of each run, so one assigned to the report later takes
  // effect at the next run.
  if (TVXController* c = Controller()) c->OnNeedData = OnNeedData;
  MainController().Run();
}

void TLumbrel::Notification(TComponent* component, TOperation operation) {
  TCustomLumbrel::Notification(component, operation);
  // When the attached data set is being removed, the controller lets go of it and keeps no pointer
  // to a freed object. During the report's own destruction this is skipped before DataSet() is
  // asked, as the controller may already be gone.
  if (operation == TOperation::Remove && !IsDestroying() && component && component == static_cast<TComponent*>(DataSet())) SetDataSet(nullptr);
}
