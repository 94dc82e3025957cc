#include "engine/Bands.h"

#include <algorithm>
#include <optional>
#include <unordered_set>

#include "engine/Controllers.h"
#include "engine/Printables.h"
#include "output/Printer.h"
#include "platform/forms/Dialogs.h"
#include "platform/graphics/Screen.h"
#include "platform/rtl/Rounding.h"

const char* const kCircularLinking = "Circular linking not allowed";

namespace {

// Set while a page or column is started from inside the printing of a band (a detail band
// that did not fit, printables that continue): the first band printed then ignores its
// ForceNewPage. One flag per generating thread.
thread_local bool InBandBreak = false;

// Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
int Round(long double v) { return static_cast<int>(RoundHalfEven(v)); }

constexpr int kMaxLinkChain = 1 << 16;

bool ExemptFromForcedBreaks(TVXBandType t) {
  return t == TVXBandType::rbTitle || t == TVXBandType::rbPageHeader || t == TVXBandType::rbPageFooter ||
         t == TVXBandType::rbOverlay;
}

}  // namespace

// ---- TVXCustomBand

const TClassInfo& TVXCustomBand::StaticClass() {
  using B = TVXCustomBand;
  // HasChild is not stored because it is derived: the link is kept by the child band, which
  // publishes ParentBand.
  static const TClassInfo info(
      "TVXCustomBand", &TVXBasePanel::StaticClass(), nullptr,
      {props::Event<B>("AfterPrint", &B::AfterPrint),
       props::Boolean<B>("AlignToBottom", &B::AlignToBottom, &B::SetAlignToBottom, false),
       props::Event<B>("BeforePrint", &B::BeforePrint),
       props::Boolean<B>("ForceNewColumn", &B::ForceNewColumn, &B::SetForceNewColumn, false),
       props::Boolean<B>("ForceNewPage", &B::ForceNewPage, &B::SetForceNewPage, false),
       props::Boolean<B>("HasChild", &B::HasChild, &B::SetHasChild, false).NotStored(),
       props::Component<B, TVXCustomBand>("LinkBand", &B::LinkBand, &B::SetLinkBand),
       props::Object<B>("Size", [](B& b) { return &b.Size(); })});
  return info;
}

TVXCustomBand::TVXCustomBand(TComponent* owner) : TVXBasePanel(owner), size_(std::make_unique<TVXBandSize>(this)) {
  SetColor(clWhite);
  // SetBounds and Loaded compare with this same 40 to tell whether a different height was read, so
  // the three places must change together.
  SetHeight(40);
}

TVXCustomBand::~TVXCustomBand() {
  Destroying();
  // A report that is itself being destroyed is not called back.
  if (owningReport_ && !owningReport_->ReportControl().IsDestroying()) owningReport_->UnregisterBand(this);
  owningReport_ = nullptr;
}

bool TVXCustomBand::Designing() const { return IsDesigning(); }

bool TVXCustomBand::ReportIdle() const { return !owningReport_ || owningReport_->Run().Idle.load(); }

void TVXCustomBand::RefuseCircularLink() const {
  if (Designing()) MessageBox(kCircularLinking, "", MB_OK);
}

// During a run the type is only stored. PrintOut depends on this when it turns a child band into a
// page footer for one printing and back again.
void TVXCustomBand::SetBandType(TVXBandType type) {
  bandType_ = type;
  if (owningReport_ && ReportIdle() && !owningReport_->ReportControl().IsDestroying()) {
    owningReport_->RebuildBandOrder();
    owningReport_->LayoutBands();
  }
}

void TVXCustomBand::AttachReport(TVXReportServices* report) {
  owningReport_ = report;
  size_->SetOwningReport(report);
  for (TControl* c : ControlList())
    if (auto* p = dynamic_cast<TVXPrintable*>(c)) p->AttachReport(report);
}

void TVXCustomBand::SetLinkBand(TVXCustomBand* band) {
  std::unordered_set<const TVXCustomBand*> seen;
  // The walk starts at the proposed band, so linking a band to itself is refused too. If A links
  // to B, giving B the link A visits A, then B, and stops there. The seen set ends the walk on a
  // cycle that does not contain this band.
  for (const TVXCustomBand* b = band; b && seen.insert(b).second; b = b->linkBand_)
    if (b == this) {
      RefuseCircularLink();
      return;
    }
  if (linkBand_) RemoveFreeNotification(linkBand_);
  linkBand_ = band;
  if (band) FreeNotification(band);
}

void TVXCustomBand::SetHasChild(bool v) {
  TVXCustomBand* child = FindChildBand();
  if (v == (child != nullptr)) return;
  if (v) {
    auto* made = new TVXChildBand(Owner());
    // The parent comes first: it puts the new band on the report, and SetParentBand drops its
    // value for a band that is on none.
    made->SetParent(Parent());
    made->SetParentBand(this);
    return;
  }
  auto* childBand = dynamic_cast<TVXChildBand*>(child);
  // The chain is closed before the delete, because a freed parent makes its child band clear
  // ParentBand. With A, B and C in a chain, removing B leaves C under A.
  if (childBand)
    if (auto* grandchild = dynamic_cast<TVXChildBand*>(childBand->FindChildBand())) grandchild->SetParentBand(this);
  delete child;
}

TVXCustomBand* TVXCustomBand::FindChildBand() const {
  return owningReport_ ? owningReport_->FirstChildBand(this) : nullptr;
}

// Sums the unstretched heights: a band of 100 linked to one of 200 that links to one of 50 needs
// 350. EnsureRoom therefore moves the first band on when the whole group does not fit.
long double TVXCustomBand::HeightWithLinks() const {
  long double h = size_->NativeHeight();
  // The setter keeps the chain free of cycles; the bound only keeps a mistake from hanging.
  int steps = 0;
  for (const TVXCustomBand* b = linkBand_; b && b != this && steps < kMaxLinkChain; b = b->linkBand_, ++steps)
    h += b->size_->NativeHeight();
  return h;
}

void TVXCustomBand::PropagateUnits(TVXUnit unit) {
  size_->ChangeUnits(unit);
  for (TControl* c : ControlList())
    if (auto* p = dynamic_cast<TVXPrintable*>(c)) p->Size().ChangeUnits(unit);
  Repaint();
}

// ---- the run

void TVXCustomBand::EnsureRoom() {
  TVXReportServices& report = *owningReport_;
  TVXRunState& run = report.Run();
  const int need = Round(HeightWithLinks());
  const TVXPage& page = report.Page();
  // A band that does not fit a fresh column would not fit any other either: it prints
  // where it stands, cut at the bottom of its room (PrintPrintables), instead of starting
  // column after column. Anywhere else it moves on, also when it is taller than a page.
  bool roomy = true;
  auto fits = [&] {
    if (bandType_ == TVXBandType::rbPageFooter) return true;
    roomy = need <= report.SpaceLeft();
    return roomy || (run.FreshColumn && run.PageCounter > 0);
  };
  mayOverrunRoom_ = false;
  // A band wider than the room right of its column (a summary as wide as the page after
  // the columns) stands across the page: at the left margin, below everything the page's
  // columns hold. The columns left on the page are given up, so where it finds no room
  // there, or the next band finds none after it, a new page begins.
  bool across = false;
  if (run.PageCounter > 0 && run.Column > 1 && bandType_ != TVXBandType::rbPageFooter &&
      run.CursorX + Round(size_->NativeWidth()) > report.ColumnsRight()) {
    run.Column = page.Columns();
    const int below = std::max(run.CursorY, run.ColumnsBottom);
    if (need <= report.SpaceLeft() - (below - run.CursorY)) {
      run.CursorX = Round(page.Native(TVXPage::kLeftMargin));
      run.CursorY = below;
      return;
    }
    across = true;
  }
  if (!across && fits() && run.PageCounter != 0) {
    if (bandType_ == TVXBandType::rbDetail) InBandBreak = false;
    mayOverrunRoom_ = !roomy;
    return;
  }
  InBandBreak = bandType_ == TVXBandType::rbDetail;
  // What moves on prints in the column it comes to, whatever room that has.
  mayOverrunRoom_ = true;
  report.NextColumn();
  // The columns of a page that a composite's earlier report began all start at its height,
  // so the next one may have no room either; a new page ends the search.
  for (int step = 0; run.ContinuedPage && !fits() && step < page.Columns(); ++step) report.NextColumn();
}

// Counts the height already gained: a band of 100 stretched by 30 that is asked for 20 more needs
// 150 of free space.
bool TVXCustomBand::CanStretch(long double by) const {
  return owningReport_ && owningReport_->SpaceLeft() >= Round(size_->NativeHeight() + stretchAmount_ + by);
}

bool TVXCustomBand::StretchBy(long double by, long double& asked, bool& stretched) {
  const long double before = stretched ? asked : 0;
  const long double wanted = before + by;
  const bool within = wanted <= stretchAmount_;
  if (!within) {
    if (!owningReport_ || owningReport_->SpaceLeft() < Round(size_->NativeHeight() + before + by)) return false;
    stretchAmount_ = wanted;
  }
  asked = wanted;
  stretched = true;
  return within;
}

// The sum is rounded once, not each part: 100 plus a stretch of 30.5 moves the cursor by 130.
void TVXCustomBand::AdvanceReportY() {
  owningReport_->Run().CursorY += Round(size_->NativeHeight() + stretchAmount_);
}

void TVXCustomBand::PrintOut() {
  TVXReportServices* report = owningReport_;
  if (!report) return;
  TVXRunState& run = report->Run();
  const unsigned printing = ++printOuts_;
  bool printBand = Enabled();
  if (Enabled() && BeforePrint && !Designing()) BeforePrint(this, printBand);
  if (printBand) {
    // Bands printed while a page or column starts never break again (a column header
    // with ForceNewPage would start page after page).
    const bool mayBreak = !ExemptFromForcedBreaks(bandType_) && !run.StartingPageOrColumn && run.PageCounter > 0;
    if (forceNewPage_ && !InBandBreak && mayBreak) {
      report->RequestPageBreak();
      InBandBreak = false;
    } else if (forceNewColumn_ && mayBreak) {
      report->RequestColumnBreak();
    }
    // Also after a request: one that was swallowed or is pending broke nothing.
    EnsureRoom();
    // The column that the room check started printed this band already (the report's
    // column header begins every column): once is all.
    if (printOuts_ != printing) {
      InBandBreak = false;
      return;
    }
    if (aggregateController_) aggregateController_->NotifyAggregateClients(kNotifyRecord);
    if (TVXPrinter* printer = report->PrinterObject())
      bandRect_ = Rect(printer->DeviceX(run.CursorX), printer->DeviceY(run.CursorY),
                       printer->DeviceX(run.CursorX + size_->NativeWidth()),
                       printer->DeviceY(run.CursorY + size_->NativeHeight()));
    if (Height() != 0 && Enabled()) PrintPrintables();
  } else if (aggregateController_ && !Enabled()) {
    aggregateController_->NotifyAggregateClients(kNotifyRecord);
  }
  if (AfterPrint && !Designing()) AfterPrint(this, printBand);
  if (TVXCustomBand* child = FindChildBand()) {
    if (bandType_ == TVXBandType::rbPageFooter) {
      // The chain under a page footer prints as page footers: it always fits and never breaks.
      child->SetBandType(TVXBandType::rbPageFooter);
      try {
        report->OutputBand(child);
      } catch (...) {
        child->SetBandType(TVXBandType::rbChild);
        throw;
      }
      child->SetBandType(TVXBandType::rbChild);
    } else {
      report->OutputBand(child);
    }
  }
  InBandBreak = false;
}

void TVXCustomBand::ChildBoundsChanged(TControl& child) {
  TVXBasePanel::ChildBoundsChanged(child);
  printablesStale_.store(true, std::memory_order_relaxed);
}

TVXPrintable* TVXCustomBand::PrintableAt(std::size_t i) {
  const std::vector<TControl*>& controls = ControlList();
  // The plain load keeps the usual call free of an atomic write. The flag is cleared before the
  // list is rebuilt, so a change flagged during the rebuild causes another one at a later call.
  const bool stale =
      printablesStale_.load(std::memory_order_relaxed) && printablesStale_.exchange(false, std::memory_order_relaxed);
  if (stale || printables_.size() != controls.size()) {
    printables_.clear();
    // Controls that are not printables get a null entry, which keeps the indexes equal to those of
    // ControlList().
    for (TControl* c : controls) printables_.push_back(dynamic_cast<TVXPrintable*>(c));
  }
  return i < printables_.size() ? printables_[i] : nullptr;
}

namespace {

// While a band taller than the room left for it prints (in a fresh column, where the room
// check leaves it), nothing of it reaches below the room: not into the page footers, nor
// past the bottom margin or the sheet. Only drawing is cut; the band's height stays its own.
class TCutAtRoom {
 public:
  TCutAtRoom(TVXReportServices& report, TVXBandType type, long double height) {
    const TVXRunState& run = report.Run();
    TVXPrinter* printer = report.PrinterObject();
    canvas_ = printer && run.DrawOutput ? printer->PageCanvas() : nullptr;
    if (!canvas_ || type == TVXBandType::rbPageFooter) {
      canvas_ = nullptr;
      return;
    }
    const int room = report.SpaceLeft();
    if (Round(height) <= room) {
      canvas_ = nullptr;
      return;
    }
    const TVXPage& page = report.Page();
    canvas_->SetOuterClip(Rect(printer->DeviceX(0), printer->DeviceY(0), printer->DeviceX(page.Native(TVXPage::kWidth)),
                               printer->DeviceY(run.CursorY + room)));
  }
  ~TCutAtRoom() {
    if (canvas_) canvas_->SetOuterClip(std::nullopt);
  }
  TCutAtRoom(const TCutAtRoom&) = delete;
  TCutAtRoom& operator=(const TCutAtRoom&) = delete;

 private:
  TCanvas* canvas_;
};

}  // namespace

void TVXCustomBand::PrintPrintables() {
  TVXReportServices& report = *owningReport_;
  TVXRunState& run = report.Run();
  TVXPrinter* printer = report.PrinterObject();
  TCanvas* canvas = printer ? printer->PageCanvas() : nullptr;
  std::optional<TCutAtRoom> cut;
  if (mayOverrunRoom_) cut.emplace(report, bandType_, size_->NativeHeight());
  if (run.DrawOutput && canvas) {
    canvas->Brush().SetStyle(TBrushStyle::bsSolid);
    canvas->Brush().SetColor(Color());
    canvas->FillRect(bandRect_);
  }
  stretchAmount_ = 0;
  const long double height = size_->NativeHeight();
  struct TPass {
    TVXPrintable* Printable;
    std::optional<std::int64_t> Mark;
  };
  std::vector<TPass> unfinished;
  for (bool first = true;; first = false) {
    // Where the printables left unfinished by the last pass stand before this one.
    unfinished.clear();
    if (!first)
      for (std::size_t i = 0; i < ControlList().size(); ++i)
        if (TVXPrintable* p = PrintableAt(i); p && p->Enabled() && !p->OutputComplete())
          unfinished.push_back({p, p->ContinuationMark()});
    bool allFinished = true;
    // By index: a handler that changes the band's children must not leave a stale range.
    for (std::size_t i = 0; i < ControlList().size(); ++i) {
      TVXPrintable* p = PrintableAt(i);
      if (!p || !p->Enabled()) continue;
      if (first || !p->OutputComplete()) p->PrintAt(run.CursorX, run.CursorY);
      allFinished = allFinished && p->OutputComplete();
    }
    canvas = printer ? printer->PageCanvas() : nullptr;
    if (run.DrawOutput && canvas) {
      bandRect_ = Rect(printer->DeviceX(run.CursorX), printer->DeviceY(run.CursorY),
                       printer->DeviceX(run.CursorX + size_->NativeWidth()),
                       printer->DeviceY(run.CursorY + size_->NativeHeight() + stretchAmount_ + 1));
      Frame().DrawSides(*canvas, bandRect_, printer->HorizontalFactor(), printer->VerticalFactor());
    }
    if (allFinished) break;
    // A pass in a fresh column that finished nothing and moved no printable on (or whose
    // printables cannot tell) would repeat for ever; so would a page footer's, whose
    // continuation would start pages from inside the finishing of one; and a cancelled run
    // stops. The rest of the band is cut.
    bool moved = first;
    for (const TPass& u : unfinished) {
      const auto now = u.Printable->ContinuationMark();
      if (u.Printable->OutputComplete() || (u.Mark && now && *u.Mark != *now)) moved = true;
    }
    const bool cancelled = run.CancelRequested.load() || (printer && printer->CancelRequested());
    if (!moved || bandType_ == TVXBandType::rbPageFooter || cancelled) {
      for (std::size_t i = 0; i < ControlList().size(); ++i)
        if (TVXPrintable* p = PrintableAt(i)) p->SetOutputComplete(true);
      break;
    }
    cut.reset();
    InBandBreak = true;
    report.NextColumn();
    InBandBreak = false;
    size_->SetNativeHeight(height);
    stretchAmount_ = 0;
    cut.emplace(report, bandType_, height);
  }
  cut.reset();
  AdvanceReportY();
  size_->SetNativeHeight(height);
  if (!run.StartingPageOrColumn) run.FreshColumn = false;
}

// ---- parent, bounds, loading

void TVXCustomBand::SetParent(TWinControl* parent) {
  // Bands do not nest: one placed on a band goes to that band's parent.
  if (auto* band = dynamic_cast<TVXCustomBand*>(parent)) parent = band->Parent();
  // Read before the base call so that a move can be told from a repeat: the same report registers
  // nothing again, and another one first loses the band from its predecessor.
  TVXReportServices* old = owningReport_;
  TVXBasePanel::SetParent(parent);
  if (IsDestroying()) return;
  auto* report = dynamic_cast<TVXReportServices*>(parent);
  if (old && old != report) {
    old->UnregisterBand(this);
    AttachReport(nullptr);
  }
  if (report && report != old) {
    // The band is bound before it is registered, so the report receives one that already knows it.
    AttachReport(report);
    report->RegisterBand(this);
    ApplyZoom(report->Zoom());
  }
}

void TVXCustomBand::SetBounds(int left, int top, int width, int height) {
  if (IsLoading()) {
    // While loading, only the height is noted; Loaded applies it once the size has finished its
    // own loading.
    if (height != 40) streamedHeight_ = height;
    return;
  }
  if (!size_) {
    TVXBasePanel::SetBounds(left, top, width, height);
    return;
  }
  if (!owningReport_) TVXBasePanel::SetBounds(left, top, width, height);
  if (size_->ApplyingBounds()) {
    TVXBasePanel::SetBounds(left, top, width, height);
    // Skipped while the report is placing this band, which would otherwise start a layout from
    // inside the layout.
    if (owningReport_ && !layingOut_) owningReport_->LayoutBands();
    // Works on a copy of the list, since a notified printable may change the band's children.
    for (TControl* c : std::vector<TControl*>(ControlList()))
      if (auto* p = dynamic_cast<TVXPrintable*>(c); p && p->AlignToBand()) p->ReportNotify(this, kNotifyBandResized);
  } else if (layingOut_) {
    // The layout decides the position only; width and height belong to the size object.
    TVXBasePanel::SetBounds(left, top, Width(), Height());
  } else {
    // A change from outside (a designer's drag): the height goes through the size.
    size_->PushPixelUnits();
    // The height arrives in pixels, so the size is switched to pixel units for the assignment. The
    // units are popped on both paths, or a failure would leave the size in pixels.
    try {
      size_->SetHeight(height);
    } catch (...) {
      size_->PopUnits();
      throw;
    }
    size_->PopUnits();
    if (left != Left() || top != Top()) {
      // Uses the current Width() and Height(), because the size may have just set a different
      // height.
      TVXBasePanel::SetBounds(left, top, Width(), Height());
      if (owningReport_) owningReport_->LayoutBands();
    }
    if (owningReport_) owningReport_->MarkModified();
  }
}

void TVXCustomBand::Loaded() {
  TVXBasePanel::Loaded();
  size_->AfterLoad();
  // The noted height counts only if the size left the default: 60 noted and 40 standing gives 60,
  // while a height the size has set wins.
  if (streamedHeight_ != 40 && Height() == 40) SetHeight(streamedHeight_);
  // The report finished its loading before this band: its layout could not move the band.
  if (owningReport_ && !owningReport_->ReportControl().IsLoading()) owningReport_->LayoutBands();
}

void TVXCustomBand::Notification(TComponent* component, TOperation operation) {
  TVXBasePanel::Notification(component, operation);
  // Without this, HeightWithLinks would follow a pointer to a freed band.
  if (operation == TOperation::Remove && component == linkBand_) linkBand_ = nullptr;
}

void TVXCustomBand::ApplyZoom(int percent) {
  if (percent == 0) return;
  TVXBasePanel::ApplyZoom(percent);
  size_->SetZoomPercent(percent);
  size_->ZoomChanged();
}

void TVXCustomBand::DrawRuler(TCanvas& canvas, TVXUnit unit) {
  // A font size can be negative, so its magnitude is used for the ruler.
  if (owningReport_) SetRulerFontSize(std::abs(owningReport_->ReportFont().Size()));
  TVXBasePanel::DrawRuler(canvas, unit);
}

void TVXCustomBand::Paint(TCanvas& canvas) {
  TVXBasePanel::Paint(canvas);
  if (owningReport_ && owningReport_->Page().Ruler()) DrawRuler(canvas, owningReport_->Units());
  const TVXDesignColours& colours = DesignColours();
  canvas.Pen().SetStyle(colours.BandOutlines.Style);
  canvas.Pen().SetColor(colours.BandOutlines.Color);
  canvas.Pen().SetWidth(1);
  canvas.Brush().SetStyle(TBrushStyle::bsClear);
  canvas.Rectangle(0, 0, Width(), Height());
  canvas.Pen().SetStyle(TPenStyle::psSolid);
  // Pixels per native unit: at 96 pixels per inch this is 96 / 254, about 0.378.
  const long double factor = ScreenPixelsPerInch() / 254.0L;
  Frame().DrawSides(canvas, Rect(0, 0, Width() - 1, Height() - 1), factor, factor);
  canvas.Font().SetName(colours.LabelFontName);
  canvas.Font().SetSize(colours.LabelFontSize);
  canvas.Font().SetColor(colours.LabelColor);
  canvas.Brush().SetStyle(TBrushStyle::bsClear);
  // Puts the caption near the bottom left corner: with a height of 40 and a text height of 13 it
  // starts at 23.
  canvas.TextOut(2, Height() - (canvas.TextHeight("W") + 4), DisplayCaption());
}

// ---- TVXBand

const TClassInfo& TVXBand::StaticClass() {
  using B = TVXBand;
  static const TClassInfo info("TVXBand", &TVXCustomBand::StaticClass(), ComponentFactory<TVXBand>(),
                               {props::Enum<B, TVXBandType>(
                                   "BandType", BandTypeNames, &B::BandType,
                                   [](B& b, TVXBandType t) { b.SetBandType(t); }, std::nullopt)});
  return info;
}

// ---- TVXChildBand

const TClassInfo& TVXChildBand::StaticClass() {
  using B = TVXChildBand;
  static const TClassInfo info("TVXChildBand", &TVXCustomBand::StaticClass(), ComponentFactory<TVXChildBand>(),
                               {props::Component<B, TVXCustomBand>("ParentBand", &B::ParentBand, &B::SetParentBand)});
  return info;
}

TVXChildBand::TVXChildBand(TComponent* owner) : TVXCustomBand(owner) { SetBandType(TVXBandType::rbChild); }

void TVXChildBand::SetParentBand(TVXCustomBand* band) {
  std::unordered_set<const TVXCustomBand*> seen;
  // Climbs from the proposed parent and ends at the first band that is not a child band. With C
  // under B, making C the parent of B visits C, then B, and is refused.
  for (TVXCustomBand* b = band; b && seen.insert(b).second;) {
    if (b == this) {
      RefuseCircularLink();
      return;
    }
    auto* child = dynamic_cast<TVXChildBand*>(b);
    b = child ? child->parentBand_ : nullptr;
  }
  if (!OwningReport()) return;
  if (parentBand_) RemoveFreeNotification(parentBand_);
  parentBand_ = band;
  if (band) FreeNotification(band);
  // During a run the new parent is stored without touching the band order in use.
  if (!OwningReport()->ReportControl().IsDestroying() && ReportIdle()) {
    OwningReport()->RebuildBandOrder();
    OwningReport()->LayoutBands();
  }
}

void TVXChildBand::Notification(TComponent* component, TOperation operation) {
  TVXCustomBand::Notification(component, operation);
  if (operation == TOperation::Remove && component == parentBand_) {
    // Cleared before the rebuild, so the report does not order its bands by a parent that is going
    // away.
    parentBand_ = nullptr;
    if (OwningReport() && !OwningReport()->ReportControl().IsDestroying() && ReportIdle()) {
      OwningReport()->RebuildBandOrder();
      OwningReport()->LayoutBands();
    }
  }
}
