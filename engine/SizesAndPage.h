#pragma once
// Size objects: the lengths of a report's page, of each band and of each printable, held
// in native units (tenths of a millimetre) as extended floats, shown and set in the
// report's unit, and streamed as one list property "Values" whatever the unit. The native
// values are authoritative: the owner control's pixel bounds are derived from them, and a
// pixel bound changed from outside goes through the size object before the control moves.
//
// Use TVXBandSize for a band's Size, TVXPrintableSize for a printable's and TVXPage for the
// report's page setup; only those three are ever created. Each lives as long as its owner,
// which makes it in its constructor. During a run the report switches every size object to
// Native (the generation's thread then reads them); setters belong to the user-interface
// thread while the report is idle.
#include <array>
#include <initializer_list>
#include <span>

#include "engine/RunState.h"
#include "engine/Units.h"
#include "output/PrinterSettings.h"
#include "platform/classes/Persistent.h"

class TControl;

// The longest length, in native units, that any size object holds: 100 m, longer than any
// paper. Every coordinate a page derives from such lengths, at any printer's resolution,
// stays well inside the 32-bit coordinates of its recorded drawing.
inline constexpr long double kMaxNativeLength = 1e6L;
// A length set from code as a size object holds it: within kMaxNativeLength either way
// (at least minimum), an undefined number as 0.
long double HeldLength(long double v, long double minimum = -kMaxNativeLength);

class TVXUnitBase : public TPersistent {
 public:
  TVXUnitBase();
  const TClassInfo& ClassInfo() const override { return StaticClass(); }
  static const TClassInfo& StaticClass();

  virtual long double FromNative(TVXUnit unit, bool horizontal, long double v) const;
  virtual long double ToNative(TVXUnit unit, bool horizontal, long double v) const;
  virtual TVXUnit CurrentUnits() const { return unit_; }
  // The owner's end of loading: the streamed values reach the owner control.
  virtual void AfterLoad() { ApplyToOwner(); }
  virtual void ReadValueList(TReader& reader) {}
  // Sets the owner control's pixel bounds from the native values.
  virtual void ApplyToOwner() {}
  virtual void ChangeUnits(TVXUnit unit) { unit_ = unit; }
  virtual void WriteValueList(TWriter& writer) {}

  // One level of saved unit: the unit is stored directly, not through ChangeUnits, so a
  // second push loses the first saved unit.
  void PushPixelUnits();
  void PopUnits();

  // The screen's pixels per inch when the object was made; never refreshed.
  int ScreenResolution() const { return screenResolution_; }
  // Only the report's font size is read (the Characters unit).
  TVXReportServices* OwningReport() const { return owningReport_; }
  void SetOwningReport(TVXReportServices* report) { owningReport_ = report; }
  // True while the object sets its owner control's bounds.
  bool ApplyingBounds() const { return applyingBounds_; }
  int ZoomPercent() const { return zoomPercent_; }
  // Panels pass their zoom on; 0 is never given (they refuse it).
  void SetZoomPercent(int percent) { zoomPercent_ = percent; }

  // Declares "Values".
  void DefineProperties(TFiler& filer) override;

  // A native length as the owner control's pixels at the current zoom, rounded halves to
  // even and clamped to the integer range.
  int PixelBound(bool horizontal, long double native) const;

 protected:
  // Reads a "Values" list of exactly values.size() numbers (integers taken as their value)
  // into values. A list of another length, or holding a number no size object holds (an
  // infinite or undefined one, one beyond kMaxNativeLength either way, or a negative one
  // at an index of nonNegative), raises EReadError "Invalid property value" and leaves
  // values as they were.
  static void ReadNatives(TReader& reader, std::span<long double> values,
                          std::initializer_list<std::size_t> nonNegative = {});
  static void WriteNatives(TWriter& writer, std::span<const long double> values);
  // Sets the applying flag for the life of the guard.
  class TApplying {
   public:
    explicit TApplying(TVXUnitBase& size) : size_(size) { size_.applyingBounds_ = true; }
    ~TApplying() { size_.applyingBounds_ = false; }
    TApplying(const TApplying&) = delete;
    TApplying& operator=(const TApplying&) = delete;

   private:
    TVXUnitBase& size_;
  };

 private:
  TVXUnitScale Scale() const;

  int screenResolution_;
  TVXUnit unit_;
  TVXUnit savedUnit_;
  TVXReportServices* owningReport_ = nullptr;
  bool applyingBounds_ = false;
  int zoomPercent_ = 100;
};

// The Size of a band: Height (index 0, down) and Width (index 1, across); 20 and 40 native
// at creation.
class TVXBandSize : public TVXUnitBase {
 public:
  explicit TVXBandSize(TControl* owner);
  const TClassInfo& ClassInfo() const override { return StaticClass(); }
  static const TClassInfo& StaticClass();

  // In the current unit; an index the class does not have stores nothing.
  long double Value(int index) const;
  void SetValue(int index, long double v);
  long double Height() const { return Value(0); }
  void SetHeight(long double v) { SetValue(0, v); }
  long double Width() const { return Value(1); }
  void SetWidth(long double v) { SetValue(1, v); }
  long double NativeHeight() const { return natives_[0]; }
  long double NativeWidth() const { return natives_[1]; }
  // A run puts the height back after a band stretched.
  void SetNativeHeight(long double v) { natives_[0] = HeldLength(v); }

  void ApplyToOwner() override;
  void ReadValueList(TReader& reader) override;
  void WriteValueList(TWriter& writer) override;
  void ZoomChanged() { ApplyToOwner(); }
  TControl* OwnerControl() const { return owner_; }

 private:
  TControl* owner_;
  std::array<long double, 2> natives_{20, 40};
};

// The Size of a printable: Height (0, down), Left (1, across), Top (2, down), Width (3,
// across); 20 native each at creation.
class TVXPrintableSize : public TVXUnitBase {
 public:
  explicit TVXPrintableSize(TControl* owner);
  const TClassInfo& ClassInfo() const override { return StaticClass(); }
  static const TClassInfo& StaticClass();

  // In the current unit. Read in Pixels on a panel whose zoom is not 100, the value
  // carries that zoom twice (the panel's once more), as reports designed with it expect.
  long double Value(int index) const;
  void SetValue(int index, long double v);
  long double Height() const { return Value(0); }
  void SetHeight(long double v) { SetValue(0, v); }
  long double Left() const { return Value(1); }
  void SetLeft(long double v) { SetValue(1, v); }
  long double Top() const { return Value(2); }
  void SetTop(long double v) { SetValue(2, v); }
  long double Width() const { return Value(3); }
  void SetWidth(long double v) { SetValue(3, v); }
  long double Native(int index) const { return natives_.at(static_cast<std::size_t>(index)); }
  // The owner control's pixel bound of an index as ApplyToOwner sets it.
  int OwnPixelBound(int index) const;
  static bool Horizontal(int index) { return index == 1 || index == 3; }

  void ApplyToOwner() override;
  void ReadValueList(TReader& reader) override;
  void WriteValueList(TWriter& writer) override;
  void ZoomChanged() { ApplyToOwner(); }
  TControl* OwnerControl() const { return owner_; }

 private:
  TControl* owner_;
  std::array<long double, 4> natives_{20, 20, 20, 20};
};

// The report's page setup: paper, orientation, the page's width and length, margins,
// columns with the space between them, and the design view's ruler. Made by the report's
// constructor with the locale's defaults (Letter and half-inch margins in the US system,
// else A4 and 10 mm margins).
class TVXPage : public TVXUnitBase {
 public:
  enum TIndex { kBottomMargin, kLength, kTopMargin, kWidth, kLeftMargin, kRightMargin, kColumnSpace };

  explicit TVXPage(TVXReportServices* owner);
  const TClassInfo& ClassInfo() const override { return StaticClass(); }
  static const TClassInfo& StaticClass();

  // In the current unit; an index above 6 reads ColumnSpace. Width and Length are only
  // taken while PaperSize is Custom.
  long double Value(int index) const;
  void SetValue(int index, long double v);
  long double Native(TIndex index) const { return natives_[index]; }

  long double BottomMargin() const { return Value(kBottomMargin); }
  long double Length() const { return Value(kLength); }
  long double TopMargin() const { return Value(kTopMargin); }
  long double Width() const { return Value(kWidth); }
  long double LeftMargin() const { return Value(kLeftMargin); }
  long double RightMargin() const { return Value(kRightMargin); }
  long double ColumnSpace() const { return Value(kColumnSpace); }

  int Columns() const { return columns_; }
  // A value equal to the current one, or below 1, is ignored.
  void SetColumns(int v);
  TPrinterOrientation Orientation() const { return orientation_; }
  // Re-reads a named paper's dimensions, swapped or not.
  void SetOrientation(TPrinterOrientation v);
  TVXPaperSize PaperSize() const { return paperSize_; }
  // A named size sets Width and Length from the paper table; Default and Custom only
  // store the value.
  void SetPaperSize(TVXPaperSize v);
  bool Ruler() const { return ruler_; }
  void SetRuler(bool v);

  void ChangeUnits(TVXUnit unit) override;
  void ApplyToOwner() override;
  void ReadValueList(TReader& reader) override;
  void WriteValueList(TWriter& writer) override;
  void ZoomChanged() { ApplyToOwner(); }
  TVXReportServices* OwnerReport() const { return owner_; }
  // The report control was resized from outside while the paper is Custom: its pixel size
  // becomes the page's Width and Length (the report is not resized back meanwhile).
  void TakeReportSize(int width, int height);
  // Stores a native width and length as they are, whatever the paper size, without
  // resizing the report control or laying out: the report lays a run out on the sheet its
  // printer object records and gives the page its own values back afterwards.
  void StoreSheet(long double width, long double length);

 private:
  void Relayout();
  void Repaint();

  TVXReportServices* owner_;
  std::array<long double, 7> natives_{};
  int columns_ = 1;
  TPrinterOrientation orientation_ = TPrinterOrientation::poPortrait;
  TVXPaperSize paperSize_ = TVXPaperSize::Custom;
  bool ruler_ = true;
};
