#include "engine/RichText.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "engine/Bands.h"
#include "output/Printer.h"
#include "platform/data/DataSet.h"

namespace {

constexpr std::int64_t kTwipsPerInch = 1440;
// What a stretching rich text asks its band for at a time: 5 mm.
constexpr long double kStretchStep = 50;

// Device units in twips at the device's resolution, divided as integers (truncated).
int Twips(int device, int dpi) {
  const std::int64_t twips = std::int64_t{device} * kTwipsPerInch / dpi;
  return static_cast<int>(
      std::clamp<std::int64_t>(twips, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// An answer of FormatRange as the next position: everything placed (-1) or a position at
// or beyond the end is the text's length.
int Reached(int answer, int length) { return answer < 0 || answer > length ? length : answer; }

}  // namespace

// ---- TVXRichEdit

const TClassInfo& TVXRichEdit::StaticClass() {
  static const TClassInfo info("TVXRichEdit", &TCustomRichEdit::StaticClass(), nullptr);
  return info;
}

// ---- TVXCustomRichText

const TClassInfo& TVXCustomRichText::StaticClass() {
  using R = TVXCustomRichText;
  static const TClassInfo info(
      "TVXCustomRichText", &TVXPrintable::StaticClass(), nullptr,
      {props::Enum<R, TAlignment>(
           "Alignment", AlignmentNames, [](R& r) { return r.InnerRichEdit().Alignment(); },
           [](R& r, TAlignment a) { r.SetAlignment(a); }, TAlignment::taLeftJustify),
       props::Boolean<R>("AutoStretch", &R::AutoStretch, &R::SetAutoStretch, false),
       props::Integer<R>(
           "Color", [](R& r) { return r.InnerRichEdit().Color(); },
           [](R& r, std::int64_t c) { r.InnerRichEdit().SetColor(static_cast<TColor>(c)); }, std::nullopt)
           .WithIdents(IdentToColor, ColorToIdent),
       props::Object<R>("Font", [](R& r) { return &r.InnerRichEdit().Font(); })});
  return info;
}

TVXCustomRichText::TVXCustomRichText(TComponent* owner) : TVXPrintable(owner) {
  // The printable is no window, so the inner rich edit has no parent: it lies inside the
  // printable by its bounds, and the design view draws it.
  innerRichEdit_ = new TVXRichEdit(this);
  source_ = innerRichEdit_;
  SetOutputComplete(true);
  SetBounds(Left(), Top(), 100, 100);
}

TVXCustomRichText::~TVXCustomRichText() {
  TVXRichEdit* inner = innerRichEdit_;
  innerRichEdit_ = nullptr;
  source_ = nullptr;
  delete inner;
}

void TVXCustomRichText::SetBounds(int left, int top, int width, int height) {
  TVXPrintable::SetBounds(left, top, width, height);
  if (innerRichEdit_) innerRichEdit_->SetBounds(1, 1, Width() - 2, Height() - 2);
}

void TVXCustomRichText::SetAlignment(TAlignment v) {
  innerRichEdit_->SetAlignment(v);
  TVXPrintable::SetAlignment(v);
}

void TVXCustomRichText::SetParentRichEditRef(TRichEdit* edit) {
  if (parentRichEdit_ && parentRichEdit_ != edit) RemoveFreeNotification(parentRichEdit_);
  parentRichEdit_ = edit;
  if (edit) FreeNotification(edit);
}

void TVXCustomRichText::Notification(TComponent* component, TOperation operation) {
  TVXPrintable::Notification(component, operation);
  // A rich edit that goes leaves the printable printing its own text.
  if (operation == TOperation::Remove && component == parentRichEdit_) parentRichEdit_ = nullptr;
}

TCustomRichEdit& TVXCustomRichText::FreshSource() {
  if (!parentRichEdit_) return *innerRichEdit_;
  // The form's control belongs to the user-interface thread: this thread formats a copy of
  // its document in a rich edit of its own.
  if (!parentCopy_) parentCopy_ = std::make_unique<TVXRichEdit>(nullptr);
  parentCopy_->SetDocument(parentRichEdit_->CopyDocument());
  return *parentCopy_;
}

void TVXCustomRichText::PrintAt(int x, int y) {
  TVXReportServices* report = OwningReport();
  TVXPrinter* printer = report ? report->PrinterObject() : nullptr;
  TCanvas* canvas = printer ? printer->PageCanvas() : nullptr;
  if (!canvas) return;
  const bool fresh = OutputComplete();
  if (fresh || !source_) source_ = &FreshSource();
  TCustomRichEdit& source = *source_;

  // The page canvas draws in device units, the platform's MM_TEXT: there is no mapping
  // mode to set and restore around the formatting.
  const int dpiX = canvas->PixelsPerInchX(), dpiY = canvas->PixelsPerInchY();
  if (dpiX <= 0 || dpiY <= 0) {
    SetOutputComplete(true);
    return;
  }
  TFormatRange range;
  range.Canvas = canvas;
  range.Rect = TwipsRect(*printer, x, y, dpiX, dpiY);
  range.PageRect = Rect(0, 0, Twips(printer->DeviceWidth(printer->CurrentPaperWidth()), dpiX),
                        Twips(printer->DeviceHeight(printer->CurrentPaperLength()), dpiY));
  if (fresh) nextCharIndex_ = 0;
  range.First = nextCharIndex_;
  const int length = source.GetTextLen();

  // A page footer and its chain cannot grow, and continuing would start pages while one
  // is being finished: there, as without AutoStretch, what does not fit is cut.
  auto* band = dynamic_cast<TVXCustomBand*>(Parent());
  const bool mayContinue = autoStretch_ && band && band->BandType() != TVXBandType::rbPageFooter && length > 0;
  int next = mayContinue ? Reached(source.FormatRange(&range, false), length) : length;
  if (mayContinue && next < length) {
    SetOutputComplete(false);
    // Growing only measures: the text is drawn once, into the final rectangle.
    // Asked for 5 mm at a time, as the text alone would ask; the band may be taller
    // already, for a printable beside this one, which is granted however little room the
    // page has left below it.
    long double asked = 0, measured = 0;
    bool stretched = false;
    while (next < length) {
      const long double before = asked;
      band->StretchBy(kStretchStep, asked, stretched);
      if (asked == before) break;  // refused: no room on the page
      const long double stretch = band->StretchAmount();
      if (stretch == measured) continue;
      measured = stretch;
      range.Rect.Bottom = Twips(printer->DeviceY(Size().Native(2) + y + Size().Native(0) + stretch), dpiY);
      next = Reached(source.FormatRange(&range, false), length);
    }
    // A pass in a fresh column or page that places nothing would find no more room in the
    // next one either: its first line is placed, clipped, so the text always moves on.
    if (next == range.First && report->Run().FreshColumn) range.PlaceFirstLine = true;
    nextCharIndex_ = Reached(source.FormatRange(&range, true), length);
    if (nextCharIndex_ >= length) SetOutputComplete(true);
  } else {
    nextCharIndex_ = Reached(source.FormatRange(&range, true), length);
    SetOutputComplete(true);
    TVXPrintable::PrintAt(x, y);
  }
  if (OutputComplete()) source.FormatRange(nullptr, false);
}

TRect TVXCustomRichText::TwipsRect(const TVXPrinter& printer, int x, int y, int dpiX, int dpiY) const {
  const long double left = Size().Native(1) + x, top = Size().Native(2) + y;
  return Rect(Twips(printer.DeviceX(left), dpiX), Twips(printer.DeviceY(top), dpiY),
              Twips(printer.DeviceX(left + Size().Native(3)), dpiX), Twips(printer.DeviceY(top + Size().Native(0)), dpiY));
}

void TVXCustomRichText::PaintDesign(TCanvas& canvas) {
  const TRect inner = Rect(1, 1, Width() - 1, Height() - 1);
  canvas.Brush().SetStyle(TBrushStyle::bsSolid);
  canvas.Brush().SetColor(innerRichEdit_->Color());
  canvas.FillRect(inner);
  const int dpiX = canvas.PixelsPerInchX(), dpiY = canvas.PixelsPerInchY();
  if (dpiX > 0 && dpiY > 0) {
    TFormatRange range;
    range.Canvas = &canvas;
    range.Rect = Rect(Twips(inner.Left, dpiX), Twips(inner.Top, dpiY), Twips(inner.Right, dpiX),
                      Twips(inner.Bottom, dpiY));
    range.PageRect = range.Rect;
    innerRichEdit_->FormatRange(&range, true);
  }
  DrawMarksAndFrame(canvas);
}

// ---- TVXRichText

const TClassInfo& TVXRichText::StaticClass() {
  using R = TVXRichText;
  static const TClassInfo info(
      "TVXRichText", &TVXCustomRichText::StaticClass(), ComponentFactory<TVXRichText>(),
      {props::Object<R>("Lines", [](R& r) { return &r.Lines(); }),
       props::Component<R, TRichEdit>("ParentRichEdit", &R::ParentRichEdit, &R::SetParentRichEdit)});
  return info;
}

void TVXRichText::SetLines(const TStringList& lines) {
  Lines().Assign(lines);
  if (TRichEdit* parent = ParentRichEdit()) parent->Lines().Assign(lines);
}

void TVXRichText::SetParentRichEdit(TRichEdit* edit) {
  SetParentRichEditRef(edit);
  if (edit) Lines().Assign(edit->Lines());
}

// ---- TVXDBRichText

const TClassInfo& TVXDBRichText::StaticClass() {
  using D = TVXDBRichText;
  static const TClassInfo info("TVXDBRichText", &TVXCustomRichText::StaticClass(), ComponentFactory<TVXDBRichText>(),
                               {props::String<D>("DataField", &D::DataField, &D::SetDataField),
                                props::Component<D, TDataSet>("DataSet", &D::DataSet, &D::SetDataSet)});
  return info;
}

TVXDBRichText::TVXDBRichText(TComponent* owner) : TVXCustomRichText(owner) {}

void TVXDBRichText::BeginOutput() {
  TVXCustomRichText::BeginOutput();
  field_.Find();
}

void TVXDBRichText::EndOutput() {
  field_.Release();
  TVXCustomRichText::EndOutput();
}

void TVXDBRichText::PrintAt(int x, int y) {
  // Only a fresh print reads the field: a continuation goes on in the text read then, so a
  // long memo is read and laid out once, not once a page. Rich text stored in a text
  // column (SQLite's TEXT, a varchar) arrives in a string field and prints as a memo's.
  if (OutputComplete()) {
    const TField* field = field_.Current();
    if (dynamic_cast<const TBlobField*>(field) || dynamic_cast<const TStringField*>(field))
      InnerRichEdit().LoadText(field->AsString());
  }
  TVXCustomRichText::PrintAt(x, y);
}

void TVXDBRichText::Notification(TComponent* component, TOperation operation) {
  TVXCustomRichText::Notification(component, operation);
  if (operation == TOperation::Remove) field_.Forget(component);
}
