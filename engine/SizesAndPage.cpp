#include "engine/SizesAndPage.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/Panels.h"
#include "platform/classes/ComponentText.h"
#include "platform/forms/Controls.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Screen.h"
#include "platform/rtl/Rounding.h"

namespace {

constexpr const char* kInvalidValue = "Invalid property value";

// Makes a named length readable and settable in the current unit but not stored; the "Values" list
// carries it instead.
template <class S>
TPropInfo SizeValue(const char* name, int index) {
  return props::Float<S>(
             name, [index](S& s) { return s.Value(index); },
             [index](S& s, long double v) { s.SetValue(index, v); }, std::nullopt)
      .NotStored();
}

}  // namespace

long double HeldLength(long double v, long double minimum) {
  if (std::isnan(v)) return 0;
  return std::clamp(v, minimum, kMaxNativeLength);
}

// ---- TVXUnitBase

const TClassInfo& TVXUnitBase::StaticClass() {
  static const TClassInfo info("TVXUnitBase", &TPersistent::StaticClass(), nullptr);
  return info;
}

// savedUnit_ is initialised from unit_, so unit_ must stay declared before it.
TVXUnitBase::TVXUnitBase()
    : screenResolution_(ScreenPixelsPerInch()),
      unit_(MeasureIsUS() ? TVXUnit::Inches : TVXUnit::MM),
      savedUnit_(unit_) {}

// Built afresh for each conversion, so a new zoom or report font counts at once. Without an owning
// report the font size is taken as 10.
TVXUnitScale TVXUnitBase::Scale() const {
  TVXUnitScale s;
  s.ScreenResolution = screenResolution_;
  s.ZoomPercent = zoomPercent_;
  s.FontPoints = owningReport_ ? owningReport_->ReportFont().Size() : 10;
  return s;
}

long double TVXUnitBase::FromNative(TVXUnit unit, bool horizontal, long double v) const {
  return NativeToUnit(unit, horizontal, v, Scale());
}

long double TVXUnitBase::ToNative(TVXUnit unit, bool horizontal, long double v) const {
  return UnitToNative(unit, horizontal, v, Scale());
}

void TVXUnitBase::PushPixelUnits() {
  savedUnit_ = unit_;
  unit_ = TVXUnit::Pixels;
}

void TVXUnitBase::PopUnits() { unit_ = savedUnit_; }

int TVXUnitBase::PixelBound(bool horizontal, long double native) const {
  // Rounded into 64 bits first, so that a length beyond int can still be clamped: 3,000,000,000
  // pixels become the largest int instead of wrapping.
  const std::int64_t px = RoundHalfEven(FromNative(TVXUnit::Pixels, horizontal, native));
  return static_cast<int>(std::clamp<std::int64_t>(px, std::numeric_limits<int>::min(),
                                                   std::numeric_limits<int>::max()));
}

void TVXUnitBase::DefineProperties(TFiler& filer) {
  // Both handlers call virtual methods, so each derived class streams its own array under the same
  // name.
  filer.DefineProperty(
      "Values", [this](TReader& r) { ReadValueList(r); }, [this](TWriter& w) { WriteValueList(w); }, true);
}

void TVXUnitBase::ReadNatives(TReader& reader, std::span<long double> values,
                              std::initializer_list<std::size_t> nonNegative) {
  std::array<long double, 8> read{};
  reader.ReadListBegin();
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (reader.EndOfList()) throw EReadError(kInvalidValue);
    read[i] = reader.ReadFloat();
    // Lengths no page can hold would wrap or leave the page's coordinates where they are
    // turned into integers: refused, as the text is outside input.
    const long double minimum =
        std::find(nonNegative.begin(), nonNegative.end(), i) != nonNegative.end() ? 0 : -kMaxNativeLength;
    if (!std::isfinite(read[i]) || read[i] < minimum || read[i] > kMaxNativeLength) throw EReadError(kInvalidValue);
  }
  if (!reader.EndOfList()) throw EReadError(kInvalidValue);
  reader.ReadListEnd();
  std::copy_n(read.begin(), values.size(), values.begin());
}

// No index is written with the numbers, so the array order is the stored format; reordering it
// would change what existing reports mean.
void TVXUnitBase::WriteNatives(TWriter& writer, std::span<const long double> values) {
  writer.WriteListBegin();
  for (long double v : values) writer.WriteFloat(v);
  writer.WriteListEnd();
}

// ---- TVXBandSize

const TClassInfo& TVXBandSize::StaticClass() {
  static const TClassInfo info("TVXBandSize", &TVXUnitBase::StaticClass(), nullptr,
                               {SizeValue<TVXBandSize>("Height", 0), SizeValue<TVXBandSize>("Width", 1)});
  return info;
}

TVXBandSize::TVXBandSize(TControl* owner) : owner_(owner) {}

long double TVXBandSize::Value(int index) const {
  if (index < 0 || index > 1) return 0;
  return FromNative(CurrentUnits(), index == 1, natives_[static_cast<std::size_t>(index)]);
}

void TVXBandSize::SetValue(int index, long double v) {
  if (index >= 0 && index <= 1)
    natives_[static_cast<std::size_t>(index)] = HeldLength(ToNative(CurrentUnits(), index == 1, v));
  ApplyToOwner();
}

void TVXBandSize::ApplyToOwner() {
  if (!owner_) return;
  TApplying applying(*this);
  owner_->SetBounds(owner_->Left(), owner_->Top(), PixelBound(true, natives_[1]), PixelBound(false, natives_[0]));
}

// Only stores the numbers; AfterLoad brings them to the control. The page, by contrast, applies
// its own as soon as they are read.
void TVXBandSize::ReadValueList(TReader& reader) { ReadNatives(reader, natives_); }
void TVXBandSize::WriteValueList(TWriter& writer) { WriteNatives(writer, natives_); }

// ---- TVXPrintableSize

const TClassInfo& TVXPrintableSize::StaticClass() {
  using S = TVXPrintableSize;
  static const TClassInfo info("TVXPrintableSize", &TVXUnitBase::StaticClass(), nullptr,
                               {SizeValue<S>("Height", 0), SizeValue<S>("Left", 1), SizeValue<S>("Top", 2),
                                SizeValue<S>("Width", 3)});
  return info;
}

TVXPrintableSize::TVXPrintableSize(TControl* owner) : owner_(owner) {}

long double TVXPrintableSize::Value(int index) const {
  if (index < 0 || index > 3) return 0;
  long double v = FromNative(CurrentUnits(), Horizontal(index), natives_[static_cast<std::size_t>(index)]);
  // The conversion has already applied the object's own zoom. With both zooms at 50, a length of
  // 96 pixels at full size converts to 48 and is returned as 24.
  if (CurrentUnits() == TVXUnit::Pixels && owner_)
    if (auto* panel = dynamic_cast<TVXBasePanel*>(owner_->Parent())) v = v * panel->Zoom() / 100;
  return v;
}

void TVXPrintableSize::SetValue(int index, long double v) {
  if (index >= 0 && index <= 3)
    natives_[static_cast<std::size_t>(index)] = HeldLength(ToNative(CurrentUnits(), Horizontal(index), v));
  ApplyToOwner();
}

int TVXPrintableSize::OwnPixelBound(int index) const {
  // Goes round Value, so the panel's zoom is not applied a second time to the real bounds. An
  // index outside 0 to 3 throws from at().
  return PixelBound(Horizontal(index), natives_.at(static_cast<std::size_t>(index)));
}

void TVXPrintableSize::ApplyToOwner() {
  if (!owner_) return;
  TApplying applying(*this);
  owner_->SetBounds(OwnPixelBound(1), OwnPixelBound(2), OwnPixelBound(3), OwnPixelBound(0));
}

void TVXPrintableSize::ReadValueList(TReader& reader) { ReadNatives(reader, natives_); }
void TVXPrintableSize::WriteValueList(TWriter& writer) { WriteNatives(writer, natives_); }

// ---- TVXPage

const TClassInfo& TVXPage::StaticClass() {
  using P = TVXPage;
  static const TClassInfo info(
      "TVXPage", &TVXUnitBase::StaticClass(), nullptr,
      {SizeValue<P>("BottomMargin", kBottomMargin), SizeValue<P>("ColumnSpace", kColumnSpace),
       props::Integer<P>("Columns", &P::Columns, &P::SetColumns, std::nullopt),
       SizeValue<P>("LeftMargin", kLeftMargin), SizeValue<P>("Length", kLength),
       props::Enum<P, TPrinterOrientation>("Orientation", PrinterOrientationNames, &P::Orientation,
                                           &P::SetOrientation, std::nullopt),
       props::Enum<P, TVXPaperSize>("PaperSize", PaperSizeNames, &P::PaperSize, &P::SetPaperSize, std::nullopt),
       SizeValue<P>("RightMargin", kRightMargin), props::Boolean<P>("Ruler", &P::Ruler, &P::SetRuler, true),
       SizeValue<P>("TopMargin", kTopMargin), SizeValue<P>("Width", kWidth)});
  return info;
}

TVXPage::TVXPage(TVXReportServices* owner) : owner_(owner) {
  SetOwningReport(owner);
  const bool us = MeasureIsUS();
  // The unit must be set before the margins, which are given in it: 0.5 inch is stored as 127
  // native, 10 mm as 100. SetPaperSize restores this unit before they are set. These setters
  // already call the owner's layout and repaint, while the report is still under construction.
  ChangeUnits(us ? TVXUnit::Inches : TVXUnit::MM);
  SetPaperSize(us ? TVXPaperSize::Letter : TVXPaperSize::A4);
  const long double margin = us ? 0.5L : 10.0L;
  for (TIndex i : {kBottomMargin, kTopMargin, kLeftMargin, kRightMargin}) SetValue(i, margin);
  SetRuler(true);
  columns_ = 1;
}

// Relies on the order of TIndex: the lengths measured down the page come before kWidth, those
// measured across from kWidth on.
static bool HorizontalPageIndex(int index) { return index >= TVXPage::kWidth; }

long double TVXPage::Value(int index) const {
  if (index < 0 || index > kColumnSpace) index = kColumnSpace;
  return FromNative(CurrentUnits(), HorizontalPageIndex(index), natives_[static_cast<std::size_t>(index)]);
}

void TVXPage::SetValue(int index, long double v) {
  if (index < 0 || index > kColumnSpace) index = kColumnSpace;
  if ((index == kLength || index == kWidth) && paperSize_ != TVXPaperSize::Custom) return;
  // The paper is never shorter or narrower than nothing.
  const bool paper = index == kLength || index == kWidth;
  natives_[static_cast<std::size_t>(index)] =
      HeldLength(ToNative(CurrentUnits(), HorizontalPageIndex(index), v), paper ? 0 : -kMaxNativeLength);
  switch (index) {
    case kBottomMargin:
    case kLength:
    case kWidth:
      ApplyToOwner();
      Relayout();
      break;
    default:
      Relayout();
      Repaint();
  }
}

void TVXPage::SetColumns(int v) {
  if (v == columns_ || v <= 0) return;
  columns_ = v;
  Relayout();
  Repaint();
}

void TVXPage::SetOrientation(TPrinterOrientation v) {
  orientation_ = v;
  // Setting the same paper again swaps the sides: A4 turned to landscape becomes 297 mm wide and
  // 210 mm long. With Custom or Default the dimensions stay as they are.
  SetPaperSize(paperSize_);
}

void TVXPage::SetPaperSize(TVXPaperSize v) {
  if (v == TVXPaperSize::Default || v == TVXPaperSize::Custom) {
    paperSize_ = v;
    return;
  }
  // The push is used only to save the caller's unit. ChangeUnits then selects millimetres, the
  // paper table's unit, without touching the saved one.
  PushPixelUnits();
  ChangeUnits(TVXUnit::MM);
  // Without this SetValue would ignore both dimensions. The real name is stored last, so the
  // layout calls below still see Custom.
  paperSize_ = TVXPaperSize::Custom;
  const TVXPaperInfo& paper = PaperInfo(v);
  if (orientation_ == TPrinterOrientation::poPortrait) {
    SetValue(kWidth, paper.WidthMM);
    SetValue(kLength, paper.LengthMM);
  } else {
    SetValue(kWidth, paper.LengthMM);
    SetValue(kLength, paper.WidthMM);
  }
  PopUnits();
  Relayout();
  paperSize_ = v;
}

void TVXPage::SetRuler(bool v) {
  if (v == ruler_) return;
  ruler_ = v;
  Repaint();
  if (owner_) owner_->SetUnits(owner_->Units());
}

void TVXPage::ChangeUnits(TVXUnit unit) {
  TVXUnitBase::ChangeUnits(unit);
  Repaint();
}

void TVXPage::ApplyToOwner() {
  // The flag is a plain boolean that the guard's destructor clears, so a nested guard would end
  // the outer one early; hence the test before making one.
  if (ApplyingBounds() || !owner_) return;
  TApplying applying(*this);
  TControl& report = owner_->ReportControl();
  report.SetWidth(PixelBound(true, natives_[kWidth]));
  report.SetHeight(PixelBound(false, natives_[kLength]));
}

void TVXPage::TakeReportSize(int width, int height) {
  // Taken before the values are set, so that SetValue does not resize the report control in turn.
  // The guard clears itself on an exception, but the unit needs the catch below.
  TApplying applying(*this);
  PushPixelUnits();
  try {
    SetValue(kWidth, width);
    SetValue(kLength, height);
  } catch (...) {
    PopUnits();
    throw;
  }
  PopUnits();
}

void TVXPage::StoreSheet(long double width, long double length) {
  natives_[kWidth] = width;
  natives_[kLength] = length;
}

void TVXPage::ReadValueList(TReader& reader) {
  ReadNatives(reader, natives_, {kLength, kWidth});
  ApplyToOwner();
}

void TVXPage::WriteValueList(TWriter& writer) { WriteNatives(writer, natives_); }

// The layout runs within this call, so callers store the new lengths or column count first.
void TVXPage::Relayout() {
  if (owner_) owner_->LayoutBands();
}

void TVXPage::Repaint() {
  if (owner_) owner_->ReportControl().Repaint();
}
