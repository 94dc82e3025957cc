/*
 * Keeps a device's drawing state in state_ and turns it into QPainter calls when something is
 * drawn. The Select methods just record the pen, brush or font and mark the painter's copy as
 * stale; ApplyLinePen, ApplyBrush and ExtTextOut bring it up to date before drawing. Lines and
 * text share the painter's one pen, so painterPen_ records which of them set it last. Code that
 * changes the painter directly must mark the matching flag stale, or the next shape is drawn with
 * the wrong tool.
 */
#include "PainterDevice.h"

#include <QPolygon>
#include <cmath>
#include <cstdlib>

#include "platform/graphics/Dib.h"
#include "platform/graphics/FontCache.h"

QColor ToQColor(TColor rgb) { return QColor(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb)); }

namespace {

// The style bits are masked out first, so other flags in the value do not matter. A solid style,
// or one without a case here, gives a solid line.
Qt::PenStyle QtPenStyle(std::uint32_t style) {
  switch (style & PS_STYLE_MASK) {
    case PS_DASH: return Qt::DashLine;
    case PS_DOT: return Qt::DotLine;
    case PS_DASHDOT: return Qt::DashDotLine;
    case PS_DASHDOTDOT: return Qt::DashDotDotLine;
    case PS_NULL: return Qt::NoPen;
    default: return Qt::SolidLine;
  }
}

Qt::BrushStyle QtHatch(std::uint32_t hatch) {
  switch (hatch) {
    case HS_HORIZONTAL: return Qt::HorPattern;
    case HS_VERTICAL: return Qt::VerPattern;
    case HS_FDIAGONAL: return Qt::BDiagPattern;  // upward from left to right
    case HS_BDIAGONAL: return Qt::FDiagPattern;
    case HS_CROSS: return Qt::CrossPattern;
    default: return Qt::DiagCrossPattern;
  }
}

bool NullPen(const TLogPen& p) { return (p.Style & PS_STYLE_MASK) == PS_NULL; }
bool NullBrush(const TLogBrush& b) { return b.Style == BS_NULL; }
int Sign(int v) { return (v > 0) - (v < 0); }

}  // namespace

// A resolution of zero or less is replaced by 96 dots per inch, so dpiX_ and dpiY_ are above zero.
TPainterDevice::TPainterDevice(QPainter& painter, int dpiX, int dpiY, TSize surface)
    : painter_(&painter), dpiX_(dpiX > 0 ? dpiX : 96), dpiY_(dpiY > 0 ? dpiY : 96), surface_(surface) {
  Reset();
}

TPainterDevice::~TPainterDevice() = default;

void TPainterDevice::Reset() {
  // The platform's shapes are not anti-aliased; text is.
  painter_->setRenderHint(QPainter::Antialiasing, false);
  painter_->setRenderHint(QPainter::TextAntialiasing, true);
  // ExtTextOut fills text backgrounds itself, so the painter must not add its own; the gaps of
  // dashed lines and hatches stay open.
  painter_->setBackgroundMode(Qt::TransparentMode);
  painterPen_ = PainterPen::Unknown;
  brushApplied_ = false;
  fontApplied_ = false;
  // The clip is replayed from state_, which is why state_.Clip has to follow each clip change made
  // through this device.
  if (state_.Clip)
    painter_->setClipRect(*state_.Clip);
  else
    painter_->setClipping(false);
}

void TPainterDevice::SelectPen(const TLogPen& pen) {
  if (pen == state_.Pen) return;
  state_.Pen = pen;
  painterPen_ = PainterPen::Unknown;
}

void TPainterDevice::SelectBrush(const TLogBrush& brush) {
  if (brush == state_.Brush) return;
  state_.Brush = brush;
  brushApplied_ = false;
}

void TPainterDevice::SelectFont(const TLogFont& font) {
  // An equal font is skipped only while its entry is held. After RestoreState the entry has been
  // given up, so the same font passes through here again.
  if (font_.Held() && font == state_.Font) return;
  state_.Font = font;
  font_.Reset();
  fontApplied_ = false;
}

const TFontEntry& TPainterDevice::Font() {
  return font_.Get(state_.Font);
}

void TPainterDevice::ApplyLinePen() {
  if (painterPen_ == PainterPen::Line) return;
  const TLogPen& p = state_.Pen;
  QPen pen(QtPenStyle(p.Style));
  pen.setColor(ToQColor(p.Color));
  // A wide pen scales with the painter's transformation and gets round ends and joins; widths of 1
  // and below take the cosmetic branch.
  if (p.Width > 1) {
    pen.setWidth(p.Width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
  } else {
    pen.setWidth(0);  // cosmetic: one pixel whatever the transformation
  }
  painter_->setPen(pen);
  painterPen_ = PainterPen::Line;
}

void TPainterDevice::ApplyBrush() {
  if (brushApplied_) return;
  const TLogBrush& b = state_.Brush;
  // A style that is neither null nor hatched is painted as a solid brush of its colour.
  if (b.Style == BS_NULL)
    painter_->setBrush(Qt::NoBrush);
  else if (b.Style == BS_HATCHED)
    painter_->setBrush(QBrush(ToQColor(b.Color), QtHatch(b.Hatch)));
  else
    painter_->setBrush(QBrush(ToQColor(b.Color)));
  brushApplied_ = true;
}

// Pushes onto two stacks in step: saved_ for the logical state and the painter's own for what is
// set in it.
void TPainterDevice::SaveState() {
  saved_.push_back(state_);
  painter_->save();
}

void TPainterDevice::RestoreState() {
  // Without a matching SaveState nothing happens, so the painter's stack is not popped below the
  // level this device found.
  if (saved_.empty()) return;
  state_ = saved_.back();
  saved_.pop_back();
  painter_->restore();
  // The painter is back to older tools that may have been stale when they were saved, so they are
  // applied afresh. The clip needs no such step, because state_ and the painter return to it
  // together.
  painterPen_ = PainterPen::Unknown;
  brushApplied_ = false;
  fontApplied_ = false;
  font_.Reset();
}

void TPainterDevice::IntersectClipRect(const TRect& r) {
  // A negative size becomes an empty rectangle rather than an inverted one.
  QRect q(r.Left, r.Top, std::max(0, r.Width()), std::max(0, r.Height()));
  state_.Clip = state_.Clip ? state_.Clip->intersected(q) : q;
  // The intersection is already worked out, so it replaces the painter's clip: with 0 to 100 in
  // force, a call for 50 to 150 sets 50 to 100.
  painter_->setClipRect(*state_.Clip);
}

void TPainterDevice::RemoveClip() {
  state_.Clip.reset();
  painter_->setClipping(false);
}

void TPainterDevice::MoveTo(int x, int y) { pos_ = {x, y}; }

void TPainterDevice::LineTo(int x, int y) {
  TPoint from = pos_;
  // The position moves before the early returns, so a line with a null pen still leaves it at the
  // end point for the next LineTo.
  pos_ = {x, y};
  if (NullPen(state_.Pen)) return;
  int dx = x - from.X, dy = y - from.Y;
  if (dx == 0 && dy == 0) return;
  ApplyLinePen();
  if (state_.Pen.Width > 1) {
    painter_->drawLine(from.X, from.Y, x, y);
    return;
  }
  // A thin line leaves out its end point: step back one pixel along the major axis.
  int ex = x, ey = y;
  if (std::abs(dx) >= std::abs(dy)) {
    ex = x - Sign(dx);
    // The minor axis is shortened in proportion so the slope holds: from (0,0) to (10,4), ex is 9
    // and ey is 4 * 9 / 10 = 3.6, rounded to 4. The divisor is not zero, because equal points have
    // returned above.
    ey = from.Y + static_cast<int>(std::lround(double(dy) * (std::abs(dx) - 1) / std::abs(dx)));
  } else {
    ey = y - Sign(dy);
    ex = from.X + static_cast<int>(std::lround(double(dx) * (std::abs(dy) - 1) / std::abs(dy)));
  }
  painter_->drawLine(from.X, from.Y, ex, ey);
}

void TPainterDevice::Rectangle(const TRect& r) {
  int w = r.Width(), h = r.Height();
  if (w <= 0 || h <= 0) return;
  bool pen = !NullPen(state_.Pen);
  if (!NullBrush(state_.Brush)) {
    // Without a pen the platform fills one pixel less at the right and bottom.
    int fw = pen ? w : w - 1, fh = pen ? h : h - 1;
    if (fw > 0 && fh > 0) {
      ApplyBrush();
      painter_->fillRect(QRect(r.Left, r.Top, fw, fh), painter_->brush());
    }
  }
  if (pen) {
    ApplyLinePen();
    // The inside is filled already, so the outline is drawn with no brush. Clearing brushApplied_
    // makes the next shape set the selected brush again.
    painter_->setBrush(Qt::NoBrush);
    brushApplied_ = false;
    // A one-pixel outline in Qt reaches one pixel beyond the rectangle's width and height. For a
    // width of 10 from 0, passing 9 puts the edges on pixels 0 and 9, inside r.
    painter_->drawRect(QRect(r.Left, r.Top, w - 1, h - 1));
  }
}

void TPainterDevice::Ellipse(const TRect& r) {
  int w = r.Width(), h = r.Height();
  if (w <= 0 || h <= 0) return;
  ApplyBrush();
  if (NullPen(state_.Pen)) {
    painter_->setPen(Qt::NoPen);
    // The painter now has no pen at all, so the cached pen must not be taken for a usable one by
    // the next line or text.
    painterPen_ = PainterPen::Unknown;
  } else {
    ApplyLinePen();
  }
  painter_->drawEllipse(QRect(r.Left, r.Top, w - 1, h - 1));
}

void TPainterDevice::Polygon(const TPoint* points, std::size_t count) {
  if (count < 2) return;
  QPolygon poly(static_cast<int>(count));
  for (std::size_t i = 0; i < count; ++i) poly.setPoint(static_cast<int>(i), points[i].X, points[i].Y);
  ApplyBrush();
  if (NullPen(state_.Pen)) {
    painter_->setPen(Qt::NoPen);
    painterPen_ = PainterPen::Unknown;
  } else {
    ApplyLinePen();
  }
  // Odd-even filling leaves areas unfilled where the outline overlaps itself an even number of
  // times, such as the middle of a five-pointed star.
  painter_->drawPolygon(poly, Qt::OddEvenFill);
}

void TPainterDevice::Polyline(const TPoint* points, std::size_t count) {
  if (count < 2 || NullPen(state_.Pen)) return;
  // As a chain of lines, so that each segment leaves out its end point.
  TPoint keep = pos_;
  MoveTo(points[0].X, points[0].Y);
  for (std::size_t i = 1; i < count; ++i) LineTo(points[i].X, points[i].Y);
  pos_ = keep;
}

void TPainterDevice::FillRect(const TRect& r) {
  if (r.Width() <= 0 || r.Height() <= 0 || NullBrush(state_.Brush)) return;
  ApplyBrush();
  // Covers the full width and height with no outline and whatever the pen is, unlike Rectangle,
  // which gives up a pixel when the pen is null.
  painter_->fillRect(QRect(r.Left, r.Top, r.Width(), r.Height()), painter_->brush());
}

void TPainterDevice::ExtTextOut(int x, int y, unsigned options, const TRect* rect,
                                std::u16string_view text, const int* dx) {
  const TFontEntry& fe = Font();
  const TTextMetric& tm = fe.Metric();
  // With TA_UPDATECP the text starts at the current position and the x and y passed in are
  // ignored.
  if (state_.TextAlign & TA_UPDATECP) {
    x = pos_.X;
    y = pos_.Y;
  }
  QRect q;
  if (rect) q = QRect(rect->Left, rect->Top, rect->Width(), rect->Height());
  if (rect && (options & ETO_OPAQUE) && !q.isEmpty())
    painter_->fillRect(q, ToQColor(state_.BkColor));
  // An empty text has had its opaque rectangle filled by now, which lets callers use this method
  // to paint a plain background.
  if (text.empty()) return;

  QString s = QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
  // Laid out at this device's own resolution and anchored by the alignment, so a text
  // recorded at the screen's resolution keeps its left, right or centre on a printer
  // (the spacing array of a recorded text is not followed for that reason).
  unsigned horz = state_.TextAlign & TA_HORZMASK;
  // Left-aligned, transparent text that does not move the position is not measured; its width
  // stays 0 and affects nothing below.
  bool needWidth = horz != TA_LEFT || state_.BkMode == OPAQUE || (state_.TextAlign & TA_UPDATECP);
  // The cached advances add up to what Qt lays out (no kerning), without shaping twice.
  double width = needWidth ? fe.TextAdvance(text) : 0;
  double left = x;
  // For x = 100 and a width of 40, right alignment starts at 60 and centring at 80.
  switch (state_.TextAlign & TA_HORZMASK) {
    case TA_RIGHT: left = x - width; break;
    case TA_CENTER: left = x - width / 2; break;
    default: break;
  }
  double top = y;
  // For y = 50, an ascent of 12 and a height of 15, the top is 38 for baseline alignment and 35
  // for bottom alignment.
  switch (state_.TextAlign & TA_VERTMASK) {
    case TA_BASELINE: top = y - tm.Ascent; break;
    case TA_BOTTOM: top = y - tm.Height; break;
    default: break;
  }
  if (state_.TextAlign & TA_UPDATECP) pos_.X = static_cast<int>(std::lround(left + width));

  bool clipped = rect && (options & ETO_CLIPPED);
  bool rotated = state_.Font.Escapement != 0;
  if (clipped || rotated) painter_->save();
  // Set before the rotation, so the clip rectangle stays upright in device coordinates. It narrows
  // an existing clip and otherwise becomes the clip itself.
  if (clipped) painter_->setClipRect(q, state_.Clip ? Qt::IntersectClip : Qt::ReplaceClip);
  double ox = left, oy = top;
  if (rotated) {
    // The origin moves to the anchor point, so the text turns about (x, y) and ox and oy become
    // offsets from it. Escapement counts tenths of a degree anticlockwise while Qt turns
    // clockwise, hence the minus: 900 becomes -90 degrees.
    painter_->translate(x, y);
    // In floating point: a recorded escapement may be any 32-bit number, INT_MIN too.
    painter_->rotate(-static_cast<double>(state_.Font.Escapement) / 10.0);
    ox = left - x;
    oy = top - y;
  }
  if (state_.BkMode == OPAQUE)
    painter_->fillRect(QRectF(ox, oy, width, tm.Height), ToQColor(state_.BkColor));
  if (!fontApplied_) {
    painter_->setFont(fe.Font());
    fontApplied_ = true;
  }
  if (painterPen_ != PainterPen::Text) {
    painter_->setPen(ToQColor(state_.TextColor));
    painterPen_ = PainterPen::Text;
  }
  // Qt places text by its baseline, so the ascent is added to the top edge.
  painter_->drawText(QPointF(ox, oy + tm.Ascent), s);
  if (clipped || rotated) {
    painter_->restore();
    // The restore also undid the font and pen set since the save, so the flags that call them
    // current must be cleared.
    painterPen_ = PainterPen::Unknown;
    brushApplied_ = false;
    fontApplied_ = false;
  }
}

void TPainterDevice::StretchDIBits(const TRect& dest, const TRect& source, const TDib& dib,
                                   std::uint32_t rop) {
  if (dest.Width() == 0 || dest.Height() == 0) return;
  QImage img = DibToImage(dib);
  QRect src(source.Left, source.Top, source.Width(), source.Height());
  QRectF target(dest.Left, dest.Top, dest.Width(), dest.Height());
  bool smooth = state_.StretchMode == HALFTONE;
  // Set for each picture, because the hint stays on the painter and would otherwise carry over
  // from the one before.
  painter_->setRenderHint(QPainter::SmoothPixmapTransform, smooth);
  painter_->drawImage(target.normalized(), img, src);
}

TTextMetric TPainterDevice::TextMetric() { return Font().Metric(); }

// The height comes from the font and not from the text, so an empty text still measures one line
// high.
TSize TPainterDevice::TextExtent(std::u16string_view text) {
  const TFontEntry& fe = Font();
  return {fe.TextWidth(text), fe.Metric().Height};
}

painter_detail::TImageSurface::TImageSurface(int width, int height, int dpi)
    : SurfaceImage(std::make_unique<QImage>(std::max(1, width), std::max(1, height), QImage::Format_RGB32)) {
  SurfaceImage->fill(Qt::white);
  // An inch is 0.0254 metres, so 96 dots per inch become 3779.5 and are rounded to 3780 dots per
  // metre.
  int dpm = static_cast<int>(std::lround(dpi / 0.0254));
  SurfaceImage->setDotsPerMeterX(dpm);
  SurfaceImage->setDotsPerMeterY(dpm);
  SurfacePainter = std::make_unique<QPainter>(SurfaceImage.get());
}

TImageDevice::TImageDevice(int width, int height, int dpi)
    : TImageSurface(width, height, dpi), TPainterDevice(*SurfacePainter, dpi, dpi, {width, height}) {}

TImageDevice::~TImageDevice() = default;

QImage TImageDevice::TakeImage() {
  // The painter has to finish before the image is handed out. A second call finds it inactive and
  // returns the same picture.
  if (SurfacePainter && SurfacePainter->isActive()) SurfacePainter->end();
  return *SurfaceImage;
}
