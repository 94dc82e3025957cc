#pragma once
// The printable base: everything printed on a band or directly on the report page (texts,
// data fields, expressions, system data, rich text, shapes and pictures) derives from
// TVXPrintable. It is a control without a widget: its pixel bounds serve the design view,
// its Size holds the authoritative native position and size, and its Frame is printed
// round it. Bands drive it through a small protocol: BeginOutput before the data walk,
// PrintAt at an offset (native units) once per band print and again while OutputComplete
// is false, ReportNotify from controllers and bands, EndOutput after the run.
//
// Derive a printable from this class (text printables from TVXCustomLabel); a printable
// must be placed on a band or on the report, and bound to the report (it is, once its band
// joins one), before BeginOutput.
//
// Threads: BeginOutput, PrintAt, ReportNotify and EndOutput run on the thread that runs
// the generation (the worker of a threaded preview), which draws only on the printer
// object's page canvas. Loading, setters and Paint belong to the user-interface thread;
// Paint draws nothing while the output is active, and only tries the lock that keeps it
// from a BeginOutput or EndOutput in progress.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

#include "engine/Frame.h"
#include "engine/RunState.h"
#include "engine/SizesAndPage.h"
#include "platform/forms/Controls.h"
#include "platform/graphics/Canvas.h"

class TVXPrinter;

// ReportNotify operations.
inline constexpr int kNotifyRecord = 0;       // a controller: one record of the band it serves
inline constexpr int kNotifyBandResized = 2;  // a band: its bounds changed

class TVXPrintable : public TControl {
 public:
  explicit TVXPrintable(TComponent* owner);
  ~TVXPrintable() override;
  const TClassInfo& ClassInfo() const override { return StaticClass(); }
  static const TClassInfo& StaticClass();

  TVXPrintableSize& Size() { return *size_; }
  const TVXPrintableSize& Size() const { return *size_; }
  TVXFrame& Frame() { return *frame_; }
  const TVXFrame& Frame() const { return *frame_; }

  // Published by the text and rich-text printables.
  TAlignment Alignment() const { return alignment_; }
  virtual void SetAlignment(TAlignment v);
  bool AlignToBand() const { return alignToBand_; }
  void SetAlignToBand(bool v);
  bool Aligning() const { return aligning_; }
  // True when the control is not opaque (published by the text printables).
  bool Transparent() const { return !opaque_; }
  void SetTransparent(bool v);

  TVXReportServices* OwningReport() const { return owningReport_; }
  // The printable and its size take the report (none clears both).
  void AttachReport(TVXReportServices* report);
  bool OutputActive() const { return outputActive_.load(std::memory_order_acquire); }
  bool OutputComplete() const { return outputComplete_; }
  void SetOutputComplete(bool v) { outputComplete_ = v; }
  // The report's printer object, taken at BeginOutput.
  TVXPrinter* OutputPrinter() const { return outputPrinter_; }

  int StreamedLeft() const { return streamed_[0]; }
  int StreamedTop() const { return streamed_[1]; }
  int StreamedWidth() const { return streamed_[2]; }
  int StreamedHeight() const { return streamed_[3]; }

  int ZoomPercent() const { return size_->ZoomPercent(); }
  // The pixel bounds are derived anew at the zoom.
  void ApplyZoom(int percent);

  // Enabled, or not visible (a disabled control that is also invisible counts as
  // printing, as the stored reports expect).
  virtual bool WillPrint() const { return Enabled() || !Visible(); }
  // With AlignToBand: left, right or centred in the band by Alignment (left on any other
  // parent, right and centre only in a band).
  virtual void AlignInBand();
  virtual void BeginOutput();
  // Prints at the offset (x, y) in native units; the base prints the frame.
  virtual void PrintAt(int x, int y);
  virtual void ReportNotify(TObject* sender, int operation);
  virtual void EndOutput();
  // How far an unfinished printable has come (its next line or character), so that a band
  // can tell a pass that moved nothing. None: the printable cannot tell, and a pass in a
  // fresh column that leaves it unfinished counts as moving nothing.
  virtual std::optional<std::int64_t> ContinuationMark() const { return std::nullopt; }

  // The bounds rule: pixel bounds set from outside go through Size, which then derives the
  // control's bounds; while loading, non-zero bounds are kept for the end of loading.
  void SetBounds(int left, int top, int width, int height) override;
  void Loaded() override;
  void SetParent(TWinControl* parent) override;

  // The design view onto a canvas at the control's pixels: PaintDesign, unless a run is
  // preparing, printing or ending (then nothing).
  void Paint(TCanvas& canvas);
  void DrawCornerMarks(TCanvas& canvas);

 protected:
  // BeginOutput and EndOutput hold it; a paint only tries it.
  std::mutex& OutputLock() { return outputLock_; }
  // What Paint draws: the base fills the control white when it is opaque, then draws the
  // marks and the frame.
  virtual void PaintDesign(TCanvas& canvas);
  // The corner marks, and the frame inside the control less one pixel at the right and
  // bottom, at the zoom and the screen's resolution.
  void DrawMarksAndFrame(TCanvas& canvas);
  // The printable's rectangle on the printer object's page at the offset (x, y): its
  // native edges converted by DeviceX and DeviceY.
  TRect DeviceRect(const TVXPrinter& printer, int x, int y) const;

 private:
  void ZoomKeepingPlace(int percent);

  std::unique_ptr<TVXPrintableSize> size_;
  std::unique_ptr<TVXFrame> frame_;
  TAlignment alignment_ = TAlignment::taLeftJustify;
  bool alignToBand_ = false;
  bool aligning_ = false;
  bool opaque_ = false;
  std::atomic<bool> outputActive_{false};
  bool outputComplete_ = true;
  TVXPrinter* outputPrinter_ = nullptr;
  TVXReportServices* owningReport_ = nullptr;
  int streamed_[4] = {0, 0, 0, 0};  // left, top, width, height
  std::mutex outputLock_;
};
