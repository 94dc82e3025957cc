/*
 * Publishes a frame's properties to the class information and draws its sides. The setters store a
 * value and repaint the attached control, if there is one. DrawSides turns the width into device
 * units through Thickness and fills strips with the brush, so the pen style does not shape them.
 */
#include "engine/Frame.h"

#include "platform/forms/Controls.h"
#include "platform/rtl/Rounding.h"

const TClassInfo& TVXFrame::StaticClass() {
  using F = TVXFrame;
  // The index is captured by value because the accessors live on in the static class information
  // after this call returns.
  auto side = [](const char* name, int index) {
    return props::Boolean<F>(
        name, [index](F& f) { return f.Side(index); }, [index](F& f, bool v) { f.SetSide(index, v); },
        std::nullopt);
  };
  static const TClassInfo info(
      "TVXFrame", &TPersistent::StaticClass(), nullptr,
      {props::Integer<F>("Color", &F::Color, &F::SetColor, std::nullopt).WithIdents(IdentToColor, ColorToIdent),
       side("DrawTop", 0), side("DrawBottom", 1), side("DrawLeft", 2), side("DrawRight", 3),
       props::Enum<F, TPenStyle>("Style", PenStyleNames, &F::Style, &F::SetStyle, TPenStyle::psSolid),
       props::Integer<F>("Width", &F::Width, &F::SetWidth, 1)});
  return info;
}

void TVXFrame::Changed() {
  if (owner_) owner_->Repaint();
}

void TVXFrame::SetColor(TColor v) {
  color_ = v;
  Changed();
}

void TVXFrame::SetStyle(TPenStyle v) {
  style_ = v;
  Changed();
}

void TVXFrame::SetWidth(int v) {
  width_ = v;
  Changed();
}

bool TVXFrame::Side(int index) const {
  switch (index) {
    case 0: return top_;
    case 1: return bottom_;
    case 2: return left_;
    case 3: return right_;
    default: return false;
  }
}

void TVXFrame::SetSide(int index, bool v) {
  switch (index) {
    case 0: top_ = v; break;
    case 1: bottom_ = v; break;
    case 2: left_ = v; break;
    case 3: right_ = v; break;
    default: break;
  }
  Changed();
}

void TVXFrame::ApplyToPen(TPen& pen) const {
  pen.SetWidth(1);
  pen.SetStyle(style_);
  pen.SetColor(color_);
}

int TVXFrame::Thickness(int width, long double factor) {
  if (width == -1) return 1;
  if (width <= 0) return 0;  // below -1 a width would give a negative strip
  // Points become native units at 254 to the inch, then device units: width 2 at factor 1 is 7.06,
  // giving 7; width 1 at factor 0.1 is 0.35, giving 0, which the next line raises to 1.
  const std::int64_t t = RoundHalfEven(factor / 72 * 254 * width);
  // A positive width stays visible at any small scale, and the cap is applied before narrowing to
  // int.
  return t <= 0 ? 1 : static_cast<int>(std::min<std::int64_t>(t, 1 << 20));
}

void TVXFrame::DrawSides(TCanvas& canvas, const TRect& r, long double horizontalFactor,
                         long double verticalFactor) const {
  // Vertical strips are measured across, horizontal ones down, so each takes the factor of its own
  // direction.
  const int th = Thickness(width_, horizontalFactor);
  const int tv = Thickness(width_, verticalFactor);
  if (th == 0 && tv == 0) return;
  canvas.Brush().SetStyle(TBrushStyle::bsSolid);
  canvas.Brush().SetColor(color_);
  ApplyToPen(canvas.Pen());
  // Strips grow inwards from the edges of r and overlap at the corners in the same colour.
  if (top_) canvas.FillRect(Rect(r.Left, r.Top, r.Right, r.Top + tv));
  if (bottom_) canvas.FillRect(Rect(r.Left, r.Bottom - tv, r.Right, r.Bottom));
  if (left_) canvas.FillRect(Rect(r.Left, r.Top, r.Left + th, r.Bottom));
  if (right_) canvas.FillRect(Rect(r.Right - th, r.Top, r.Right, r.Bottom));
  canvas.Brush().SetStyle(TBrushStyle::bsClear);
}
