/*
 * Turns canvas calls into device calls, keeping the device's state in step through four flags:
 * font, pen, brush and modes. A change to a drawing object only clears its flag; the next
 * primitive that uses the object runs the matching Require method, which converts it to a logical
 * record, sends it and sets the flag again. Each Require method settles the modes first, so they
 * reach the device before any object does. Refresh clears all four flags and must follow anything
 * that changes the device behind the canvas. Without a device, drawing does nothing and measuring
 * goes through the font cache.
 */
#include "Canvas.h"

#include "platform/graphics/FontCache.h"
#include "platform/graphics/Graphic.h"
#include "platform/graphics/Screen.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/QtText.h"

namespace {

TLogPen LogPenOf(const TPen& p) {
  TLogPen lp;
  switch (p.Style()) {
    case TPenStyle::psSolid: lp.Style = PS_SOLID; break;
    case TPenStyle::psDash: lp.Style = PS_DASH; break;
    case TPenStyle::psDot: lp.Style = PS_DOT; break;
    case TPenStyle::psDashDot: lp.Style = PS_DASHDOT; break;
    case TPenStyle::psDashDotDot: lp.Style = PS_DASHDOTDOT; break;
    case TPenStyle::psClear: lp.Style = PS_NULL; break;
    case TPenStyle::psInsideFrame: lp.Style = PS_INSIDEFRAME; break;
  }
  // A negative width becomes 0, which the device draws as one pixel.
  lp.Width = std::max(0, p.Width());
  // Devices take plain RGB, so a system colour such as clBtnFace is resolved here.
  lp.Color = ColorToRGB(p.Color());
  return lp;
}

// Hatch is set only together with BS_HATCHED; solid and clear brushes leave it 0.
TLogBrush LogBrushOf(const TBrush& b) {
  TLogBrush lb;
  lb.Color = ColorToRGB(b.Color());
  switch (b.Style()) {
    case TBrushStyle::bsSolid: lb.Style = BS_SOLID; break;
    case TBrushStyle::bsClear: lb.Style = BS_NULL; break;
    case TBrushStyle::bsHorizontal: lb.Style = BS_HATCHED; lb.Hatch = HS_HORIZONTAL; break;
    case TBrushStyle::bsVertical: lb.Style = BS_HATCHED; lb.Hatch = HS_VERTICAL; break;
    case TBrushStyle::bsFDiagonal: lb.Style = BS_HATCHED; lb.Hatch = HS_FDIAGONAL; break;
    case TBrushStyle::bsBDiagonal: lb.Style = BS_HATCHED; lb.Hatch = HS_BDIAGONAL; break;
    case TBrushStyle::bsCross: lb.Style = BS_HATCHED; lb.Hatch = HS_CROSS; break;
    case TBrushStyle::bsDiagCross: lb.Style = BS_HATCHED; lb.Hatch = HS_DIAGCROSS; break;
  }
  return lb;
}

// UTF-16 of a system-code-page text, kept alive with its view.
struct Utf16 {
  explicit Utf16(std::string_view s) : q(ToQString(s)) {}
  std::u16string_view View() const {
    // The view points into q, so this object must stay in scope until the device call that uses
    // the view has returned.
    return {reinterpret_cast<const char16_t*>(q.utf16()), static_cast<std::size_t>(q.size())};
  }
  QString q;
};

// Whether the text's bytes are ASCII characters, each itself, in the system code page (in
// the Shift-JIS family 0x5C and 0x7E are other characters).
bool AsciiAsItself(std::string_view text) {
  for (unsigned char c : text)
    if (c >= 0x80) return false;
  // Beyond ASCII bytes, only a double-byte code page needs its name checked. Under CP932 even
  // "ABC" is refused, so it takes the conversion path.
  if (SystemCodePageKind() != TCodePageKind::DoubleByte) return true;
  const std::string& name = SystemCodePage().Name;
  return name.find("JIS") == std::string::npos && name != "CP932";
}

}  // namespace

TCanvas::TCanvas() { Init(); }

TCanvas::TCanvas(TCanvasDevice* device) {
  Init();
  SetDevice(device);
}

TCanvas::~TCanvas() = default;

void TCanvas::Init() {
  // The handlers capture this canvas and only clear a flag, so ten colour changes between two
  // drawings cost one selection.
  font_.OnChange = [this] { fontValid_ = false; };
  pen_.OnChange = [this] { penValid_ = false; };
  brush_.OnChange = [this] { brushValid_ = false; };
}

void TCanvas::SetDevice(TCanvasDevice* device) {
  device_ = device;
  int dpi = device ? device->PixelsPerInchY() : ScreenPixelsPerInch();
  if (dpi != font_.PixelsPerInch()) {
    // The canvas font keeps its point size on a device of another resolution.
    int size = font_.Size();
    // The size is read before the resolution changes and set again after it, so 10 points stay 10
    // points. The handler is set aside meanwhile; Refresh below clears the font flag anyway.
    auto keep = std::move(font_.OnChange);
    font_.SetPixelsPerInch(dpi);
    font_.SetSize(size);
    font_.OnChange = std::move(keep);
  }
  Refresh();
}

void TCanvas::Refresh() {
  fontValid_ = penValid_ = brushValid_ = modesValid_ = false;
}

const TLogFont& TCanvas::CurrentLogFont() const {
  // Compares by value, so assigning an equal font again keeps both the record and the cached
  // entry. A different font drops the entry, which measures the old one.
  if (!logFontSource_ || !(*logFontSource_ == font_)) {
    logFont_ = LogFontOf(font_);
    logFontSource_.emplace(font_);
    measuringEntry_ = nullptr;
  }
  return logFont_;
}

const TFontEntry& TCanvas::MeasuringEntry() const {
  const TLogFont& font = CurrentLogFont();
  // Entries belong to one thread's cache, which may have started afresh since.
  if (!measuringEntry_ || measuringGeneration_ != FontCacheGeneration() ||
      measuringThread_ != std::this_thread::get_id()) {
    // The entry is borrowed from the cache. Generation and thread are stored with it because
    // either one changing makes the pointer unusable here.
    measuringEntry_ = &FontEntryFor(font);
    measuringGeneration_ = FontCacheGeneration();
    measuringThread_ = std::this_thread::get_id();
  }
  return *measuringEntry_;
}

void TCanvas::RequireModes() {
  if (modesValid_) return;
  device_->SetTextAlign(textAlign_);
  device_->SetStretchBltMode(stretchMode_);
  device_->SetBkMode(bkMode_);
  modesValid_ = true;
}

void TCanvas::RequireFont() {
  RequireModes();
  if (fontValid_) return;
  device_->SelectFont(CurrentLogFont());
  device_->SetTextColor(ColorToRGB(font_.Color()));
  fontValid_ = true;
}

void TCanvas::RequirePen() {
  RequireModes();
  if (penValid_) return;
  device_->SelectPen(LogPenOf(pen_));
  penValid_ = true;
}

void TCanvas::RequireBrush() {
  RequireModes();
  if (brushValid_) return;
  device_->SelectBrush(LogBrushOf(brush_));
  // As the platform does: the brush gives the background colour and mode of text.
  device_->SetBkColor(ColorToRGB(brush_.Color()));
  // Selecting a brush overwrites the stored mode too, so a value given to SetBkMode lasts only
  // until a changed or refreshed brush is next selected.
  bkMode_ = brush_.Style() == TBrushStyle::bsClear ? TRANSPARENT : OPAQUE;
  device_->SetBkMode(bkMode_);
  brushValid_ = true;
}

void TCanvas::MoveTo(int x, int y) {
  // The device is told where a line starts when the line is drawn, after its pen: readers
  // that gather a path from a move and the lines after it then see the pen first.
  penPos_ = {x, y};
}

void TCanvas::LineTo(int x, int y) {
  if (device_) {
    RequirePen();
    device_->MoveTo(penPos_.X, penPos_.Y);
    device_->LineTo(x, y);
  }
  // The position moves even without a device. After MoveTo(0, 0) and LineTo(10, 0), LineTo(10, 10)
  // starts at (10, 0), drawing the end point the first line left out.
  penPos_ = {x, y};
}

void TCanvas::Rectangle(const TRect& r) {
  if (!device_) return;
  RequirePen();
  RequireBrush();
  device_->Rectangle(r);
}

void TCanvas::Ellipse(const TRect& r) {
  if (!device_) return;
  RequirePen();
  RequireBrush();
  device_->Ellipse(r);
}

void TCanvas::Polygon(std::span<const TPoint> points) {
  if (!device_) return;
  RequirePen();
  RequireBrush();
  device_->Polygon(points.data(), points.size());
}

void TCanvas::Polyline(std::span<const TPoint> points) {
  if (!device_) return;
  RequirePen();
  // An open line has no interior, so the brush is left unselected.
  device_->Polyline(points.data(), points.size());
}

void TCanvas::FillRect(const TRect& r) {
  if (!device_) return;
  RequireBrush();
  device_->FillRect(r);
}

void TCanvas::TextOut(int x, int y, std::string_view text) {
  if (!device_) return;
  RequireFont();
  RequireBrush();
  Utf16 u(text);
  device_->ExtTextOut(x, y, 0, nullptr, u.View(), nullptr);
  // Only X advances, by the measured width: a text 30 units wide written at x = 100 leaves the pen
  // position at 130.
  penPos_.X = x + device_->TextExtent(u.View()).cx;
}

void TCanvas::ExtTextOut(int x, int y, unsigned options, const TRect* rect, std::string_view text) {
  if (!device_) return;
  // The brush is not selected here, so the text gets the background colour and mode the device
  // already holds.
  RequireFont();
  Utf16 u(text);
  device_->ExtTextOut(x, y, options, rect, u.View(), nullptr);
}

void TCanvas::ExtTextOut(int x, int y, unsigned options, const TRect* rect, std::u16string_view text,
                         const int* dx) {
  if (!device_) return;
  RequireFont();
  device_->ExtTextOut(x, y, options, rect, text, dx);
}

void TCanvas::TextRect(const TRect& rect, int x, int y, std::string_view text) {
  if (!device_) return;
  RequireFont();
  RequireBrush();
  unsigned options = ETO_CLIPPED;
  // A clear brush must leave out ETO_OPAQUE, or the rectangle would be filled with the background
  // colour.
  if (brush_.Style() != TBrushStyle::bsClear) options |= ETO_OPAQUE;
  Utf16 u(text);
  device_->ExtTextOut(x, y, options, &rect, u.View(), nullptr);
}

TSize TCanvas::TextExtent(std::string_view text) {
  if (!device_) {
    const TFontEntry& fe = MeasuringEntry();
    // Text printables measure every print; most of their texts need no conversion.
    if (AsciiAsItself(text)) return {fe.AsciiTextWidth(text), fe.Metric().Height};
    Utf16 u(text);
    return {fe.TextWidth(u.View()), fe.Metric().Height};
  }
  Utf16 u(text);
  RequireFont();
  return device_->TextExtent(u.View());
}

TTextMetric TCanvas::TextMetric() {
  if (!device_) return MeasuringEntry().Metric();
  RequireFont();
  return device_->TextMetric();
}

void TCanvas::StretchDraw(const TRect& rect, const TGraphic& graphic) {
  if (!device_ || graphic.Empty()) return;
  // The graphic may draw straight on the device, so the stretch mode must be there before it
  // starts.
  RequireModes();
  graphic.Draw(*this, rect);
  // The graphic may have selected its own objects into the device.
  Refresh();
}

void TCanvas::Draw(int x, int y, const TGraphic& graphic) {
  // A 40 by 20 graphic at (10, 5) fills the rectangle from (10, 5) to (50, 25), whose right and
  // bottom edges are excluded.
  StretchDraw(Rect(x, y, x + graphic.Width(), y + graphic.Height()), graphic);
}

void TCanvas::StretchDIBits(const TRect& dest, const TRect& source, const TDib& dib, std::uint32_t rop) {
  if (!device_) return;
  RequireModes();
  device_->StretchDIBits(dest, source, dib, rop);
}

int TCanvas::SetStretchBltMode(int mode) {
  int old = stretchMode_;
  stretchMode_ = mode;
  // While the modes await sending, storing the value is enough: RequireModes sends it before the
  // next drawing. SetBkMode and SetTextAlign work the same way.
  if (device_ && modesValid_) device_->SetStretchBltMode(mode);
  return old;
}

int TCanvas::SetBkMode(int mode) {
  int old = bkMode_;
  bkMode_ = mode;
  if (device_ && modesValid_) device_->SetBkMode(mode);
  return old;
}

unsigned TCanvas::SetTextAlign(unsigned flags) {
  unsigned old = textAlign_;
  textAlign_ = flags;
  if (device_ && modesValid_) device_->SetTextAlign(flags);
  return old;
}

void TCanvas::IntersectClipRect(const TRect& r) {
  // The canvas keeps no record of this clip, so Refresh does not bring it back.
  if (device_) device_->IntersectClipRect(r);
}

void TCanvas::RemoveClip() {
  if (!device_) return;
  device_->RemoveClip();
  // With no clip left, intersecting gives exactly the outer one: an outer clip 0 to 100 wide
  // narrowed to 50 to 80 returns to 0 to 100.
  if (outerClip_) device_->IntersectClipRect(*outerClip_);
}

void TCanvas::SetOuterClip(const std::optional<TRect>& r) {
  // Must be stored before RemoveClip, which reads it to set the new clip.
  outerClip_ = r;
  RemoveClip();
}

int TCanvas::PixelsPerInchX() const { return device_ ? device_->PixelsPerInchX() : ScreenPixelsPerInch(); }
int TCanvas::PixelsPerInchY() const { return device_ ? device_->PixelsPerInchY() : ScreenPixelsPerInch(); }
