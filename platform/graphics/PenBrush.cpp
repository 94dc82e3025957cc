/*
 * Implements the pen's and brush's property tables, setters and assignment. Each setter stores a
 * value that differs and then calls Changed, so OnChange runs with the new value in place and not
 * at all for a repeated one. The tables reach the objects through these same setters, so values
 * set by property name notify as well.
 */
#include "PenBrush.h"

// The names stand in the order of the enumerators, psDash being second in both; a change to one
// list needs the same change in the other.
const TEnumInfo PenStyleNames{{"psSolid", "psDash", "psDot", "psDashDot", "psDashDotDot",
                               "psClear", "psInsideFrame"}};
const TEnumInfo PenModeNames{{"pmBlack", "pmWhite", "pmNop", "pmNot", "pmCopy", "pmNotCopy",
                              "pmMergePenNot", "pmMaskPenNot", "pmMergeNotPen", "pmMaskNotPen",
                              "pmMerge", "pmNotMerge", "pmMask", "pmNotMask", "pmXor",
                              "pmNotXor"}};
const TEnumInfo BrushStyleNames{{"bsSolid", "bsClear", "bsHorizontal", "bsVertical",
                                 "bsFDiagonal", "bsBDiagonal", "bsCross", "bsDiagCross"}};

const TClassInfo& TPen::StaticClass() {
  static const TClassInfo info(
      "TPen", &TPersistent::StaticClass(), nullptr,
      {props::Integer<TPen>("Color", &TPen::Color, &TPen::SetColor, std::int64_t{clBlack})
           .WithIdents(IdentToColor, ColorToIdent),
       props::Enum<TPen, TPenMode>("Mode", PenModeNames, &TPen::Mode, &TPen::SetMode,
                                   TPenMode::pmCopy),
       props::Enum<TPen, TPenStyle>("Style", PenStyleNames, &TPen::Style, &TPen::SetStyle,
                                    TPenStyle::psSolid),
       props::Integer<TPen>("Width", &TPen::Width, &TPen::SetWidth, 1)});
  return info;
}

void TPen::SetColor(TColor v) {
  if (v == color_) return;
  color_ = v;
  Changed();
}
void TPen::SetWidth(int v) {
  if (v == width_) return;
  width_ = v;
  Changed();
}
void TPen::SetStyle(TPenStyle v) {
  if (v == style_) return;
  style_ = v;
  Changed();
}
void TPen::SetMode(TPenMode v) {
  if (v == mode_) return;
  mode_ = v;
  Changed();
}
void TPen::Assign(const TPersistent& source) {
  // The fields are copied directly, so a whole assignment gives one notification instead of up to
  // four. The target keeps its own OnChange, and a source that is not a pen goes to the base
  // class.
  if (auto* p = dynamic_cast<const TPen*>(&source)) {
    if (p == this) return;
    color_ = p->color_;
    width_ = p->width_;
    style_ = p->style_;
    mode_ = p->mode_;
    Changed();
    return;
  }
  TPersistent::Assign(source);
}

const TClassInfo& TBrush::StaticClass() {
  static const TClassInfo info(
      "TBrush", &TPersistent::StaticClass(), nullptr,
      {props::Integer<TBrush>("Color", &TBrush::Color, &TBrush::SetColor, std::int64_t{clWhite})
           .WithIdents(IdentToColor, ColorToIdent),
       props::Enum<TBrush, TBrushStyle>("Style", BrushStyleNames, &TBrush::Style,
                                        &TBrush::SetStyle, TBrushStyle::bsSolid)});
  return info;
}

void TBrush::SetColor(TColor v) {
  // A clear brush gets past this test even when the colour is the same, since it still has to turn
  // solid. To end with a clear brush of a given colour, set the colour first and bsClear after it.
  if (v == color_ && style_ != TBrushStyle::bsClear) return;
  color_ = v;
  if (style_ == TBrushStyle::bsClear) style_ = TBrushStyle::bsSolid;
  Changed();
}
void TBrush::SetStyle(TBrushStyle v) {
  if (v == style_) return;
  style_ = v;
  Changed();
}
void TBrush::Assign(const TPersistent& source) {
  if (auto* b = dynamic_cast<const TBrush*>(&source)) {
    // Assigning a brush to itself changes nothing and so does not notify.
    if (b == this) return;
    color_ = b->color_;
    style_ = b->style_;
    Changed();
    return;
  }
  TPersistent::Assign(source);
}
