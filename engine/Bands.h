#pragma once
// Bands: horizontal strips of a report printed as one unit (title, page header and footer,
// column header, detail, group header and footer, sub-detail, summary, overlay, child).
// A band is a panel placed on the report; printables are placed on the band. Every band
// shares three mechanisms of a run: the print routine PrintOut, the room check EnsureRoom
// and the stretch protocol through which printables make it taller while it prints.
//
// Use TVXBand for a plain band of any type, TVXChildBand for a strip printed right after
// another band, TVXGroup (Groups.h) for a group header; controller bands derive from
// TVXCustomBand as well. A band must be placed on a report before a run; placing it there
// registers it, binds it and its printables to the report and re-orders the report's bands.
//
// Threads: PrintOut, EnsureRoom, the stretch protocol and the events they fire run on the
// thread that runs the generation. Setters, parent and bounds changes and painting belong
// to the user-interface thread; while a run goes on, the setters of BandType and
// ParentBand only store (re-ordering and laying out would switch the sizes out of the
// native unit in the middle of the run).
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "engine/BandTypes.h"
#include "engine/Panels.h"
#include "engine/RunState.h"
#include "engine/SizesAndPage.h"

class TVXCustomBand;
class TVXCustomController;

using TVXBandBeforePrintEvent = TEvent<void(TVXCustomBand* Sender, bool& PrintBand)>;
using TVXBandAfterPrintEvent = TEvent<void(TVXCustomBand* Sender, bool BandPrinted)>;

class TVXCustomBand : public TVXBasePanel {
 public:
  explicit TVXCustomBand(TComponent* owner);
  ~TVXCustomBand() override;
  const TClassInfo& ClassInfo() const override { return StaticClass(); }
  static const TClassInfo& StaticClass();

  // ---- published
  TVXBandBeforePrintEvent BeforePrint;
  TVXBandAfterPrintEvent AfterPrint;
  bool AlignToBottom() const { return alignToBottom_; }
  void SetAlignToBottom(bool v) { alignToBottom_ = v; }
  bool ForceNewColumn() const { return forceNewColumn_; }
  void SetForceNewColumn(bool v) { forceNewColumn_ = v; }
  bool ForceNewPage() const { return forceNewPage_; }
  void SetForceNewPage(bool v) { forceNewPage_ = v; }
  // True when a child band names this band as its parent; setting it makes or frees it.
  bool HasChild() const { return FindChildBand() != nullptr; }
  void SetHasChild(bool v);
  // The band that must fit on the same page together with this one. A value whose link
  // chain comes back to this band is refused ("Circular linking not allowed" in a
  // designer's message box; silently otherwise).
  TVXCustomBand* LinkBand() const { return linkBand_; }
  void SetLinkBand(TVXCustomBand* band);
  TVXBandSize& Size() { return *size_; }
  const TVXBandSize& Size() const { return *size_; }

  // ---- run-time state
  TVXBandType BandType() const { return bandType_; }
  TRect BandRect() const { return bandRect_; }
  long double StretchAmount() const { return stretchAmount_; }
  TVXReportServices* OwningReport() const { return owningReport_; }
  int StreamedHeight() const { return streamedHeight_; }
  // The controller told each time the band prints (set by a controller for its detail band).
  TVXCustomController* AggregateController() const { return aggregateController_; }
  void SetAggregateController(TVXCustomController* c) { aggregateController_ = c; }

  virtual std::string DisplayCaption() const { return BandCaption(bandType_); }
  virtual std::string NameStem() const { return BandNameStem(bandType_); }
  // Binds the band, its size and its printables to the report (none: unbinds them).
  virtual void AttachReport(TVXReportServices* report);
  // The controller a controller band owns; none for every other band.
  virtual TVXCustomController* BandController() const { return nullptr; }

  // ---- the run (the generation's thread); called by the report's OutputBand
  void PrintOut();
  void EnsureRoom();
  // The native height that must fit: the band and its chain of linked bands.
  long double HeightWithLinks() const;
  // True when the page has room for the band grown by more than it has stretched so far.
  bool CanStretch(long double by) const;
  // A printable that needs more height while it prints asks for by more than it asked
  // before: asked and stretched are its own, kept for the current pass (asked is 0 until
  // stretched is set), and asked grows by by when the request is granted. The band's
  // stretch is the most any of its printables asked for, and a printable's room is the
  // band's stretch (StretchAmount): so printables side by side get on every page just the
  // room each would get alone, in any order. A request the band's stretch holds already is
  // granted whatever room the page has left (true); a larger one grows the band to it when
  // the page has the room (false) and is refused otherwise (false, asked unchanged).
  bool StretchBy(long double by, long double& asked, bool& stretched);
  void AdvanceReportY();
  // The first child band of this band in the report's band order; none on no report.
  TVXCustomBand* FindChildBand() const;
  // The band's size and every printable's on it take the unit.
  void PropagateUnits(TVXUnit unit);
  TVXUnit BandSizeUnits() const override { return size_->CurrentUnits(); }
  TVXReportServices* ReportOfPanel() const override { return owningReport_; }

  // Set by the report's layout around its placing of this band.
  void SetLayingOut(bool v) { layingOut_ = v; }

  // ---- platform overrides
  void SetParent(TWinControl* parent) override;
  void SetBounds(int left, int top, int width, int height) override;
  void Loaded() override;
  void Notification(TComponent* component, TOperation operation) override;
  void ApplyZoom(int percent) override;
  void DrawRuler(TCanvas& canvas, TVXUnit unit) override;
  void Paint(TCanvas& canvas) override;
  // A child came, went or changed its bounds: the list of printables is made again.
  void ChildBoundsChanged(TControl& child) override;

 protected:
  // Every band class sets its type through this; on a report that is idle the bands are
  // re-ordered and laid out again.
  void SetBandType(TVXBandType type);
  // The report is between runs (a band on no report counts as idle).
  bool ReportIdle() const;
  // Refuses a link in a designer's message box.
  void RefuseCircularLink() const;

 private:
  bool Designing() const;
  void PrintPrintables();
  // The child at index i of ControlList() as a printable (none when it is not one). The
  // children's types are looked up once, not for every printing of the band.
  TVXPrintable* PrintableAt(std::size_t i);

  std::unique_ptr<TVXBandSize> size_;
  TRect bandRect_;
  long double stretchAmount_ = 0;
  bool alignToBottom_ = false;
  bool forceNewColumn_ = false;
  bool forceNewPage_ = false;
  TVXCustomBand* linkBand_ = nullptr;
  TVXReportServices* owningReport_ = nullptr;
  TVXBandType bandType_ = TVXBandType::rbDetail;
  int streamedHeight_ = 40;
  TVXCustomController* aggregateController_ = nullptr;
  bool layingOut_ = false;
  // Counts the prints begun, so a print can tell that the column its room check started
  // has printed the band meanwhile.
  unsigned printOuts_ = 0;
  // Set by the room check when the band may print where its room is too short for it, so
  // that only then the print measures whether to cut it.
  bool mayOverrunRoom_ = false;
  // Index for index with ControlList(); made again when printablesStale_ says so. The
  // generation's thread keeps the list; a change of the children may come from another.
  std::vector<TVXPrintable*> printables_;
  std::atomic<bool> printablesStale_{true};
};

// A plain band; publishes BandType.
class TVXBand : public TVXCustomBand {
 public:
  explicit TVXBand(TComponent* owner) : TVXCustomBand(owner) {}
  const TClassInfo& ClassInfo() const override { return StaticClass(); }
  static const TClassInfo& StaticClass();
  using TVXCustomBand::SetBandType;
};

// A strip printed right after its ParentBand, with the same width kind; a whole chain of
// child bands may follow one band. Made by setting HasChild on the parent, or read from a
// report.
class TVXChildBand : public TVXCustomBand {
 public:
  explicit TVXChildBand(TComponent* owner);
  const TClassInfo& ClassInfo() const override { return StaticClass(); }
  static const TClassInfo& StaticClass();

  TVXCustomBand* ParentBand() const { return parentBand_; }
  // Refuses a parent whose chain of child bands comes back to this band; an accepted
  // value is stored only while the band is on a report, which then re-orders its bands.
  void SetParentBand(TVXCustomBand* band);
  void Notification(TComponent* component, TOperation operation) override;

  // The page-footer chain prints its child bands as page footers.
  void Retype(TVXBandType type) { SetBandType(type); }

 private:
  TVXCustomBand* parentBand_ = nullptr;
};

// "Circular linking not allowed".
extern const char* const kCircularLinking;
