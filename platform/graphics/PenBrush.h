/*
 * Holds the values of a pen and a brush and reports changes to one listener per object. Setters
 * and Assign write the private fields and then call Changed, which runs OnChange if one is set.
 * The listener belongs to the object rather than to its value: copying, assigning and comparing
 * leave it out.
 */
#pragma once
// The platform's pen and brush: persistent objects with a property table, so window
// definitions set them as Pen.Color, Brush.Style and so on, and a change notification.
#include <functional>

#include "platform/classes/ClassInfo.h"
#include "platform/classes/Persistent.h"
#include "platform/graphics/Color.h"

// The order of the enumerators is matched by PenStyleNames, so a new style needs its name at the
// same place there.
enum class TPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };
enum class TPenMode { pmBlack, pmWhite, pmNop, pmNot, pmCopy, pmNotCopy, pmMergePenNot,
                      pmMaskPenNot, pmMergeNotPen, pmMaskNotPen, pmMerge, pmNotMerge, pmMask,
                      pmNotMask, pmXor, pmNotXor };
enum class TBrushStyle { bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal,
                         bsCross, bsDiagCross };

extern const TEnumInfo PenStyleNames;
extern const TEnumInfo PenModeNames;
extern const TEnumInfo BrushStyleNames;

class TPen : public TPersistent {
 public:
  TPen() = default;
  // OnChange is left out on purpose of the copy: a pen copied from a window's pen does not call
  // that window when it is altered.
  TPen(const TPen& other) : TPersistent(), color_(other.color_), width_(other.width_),
                            style_(other.style_), mode_(other.mode_) {}
  TPen& operator=(const TPen& other) {
    // Goes through Assign, so the target's listener is kept and told of the new values.
    Assign(other);
    return *this;
  }
  const TClassInfo& ClassInfo() const override { return StaticClass(); }
  static const TClassInfo& StaticClass();

  TColor Color() const { return color_; }
  void SetColor(TColor v);
  // Device units; 0 and 1 both draw one pixel.
  int Width() const { return width_; }
  void SetWidth(int v);
  TPenStyle Style() const { return style_; }
  void SetStyle(TPenStyle v);
  TPenMode Mode() const { return mode_; }
  void SetMode(TPenMode v);

  void Assign(const TPersistent& source) override;
  // Compares the four drawing values; two pens with different listeners can be equal.
  bool operator==(const TPen& o) const {
    return color_ == o.color_ && width_ == o.width_ && style_ == o.style_ && mode_ == o.mode_;
  }
  // Called directly from the setter or Assign, after the fields are written, so it can read the
  // new values. It may be left empty.
  std::function<void()> OnChange;

 private:
  void Changed() {
    if (OnChange) OnChange();
  }
  TColor color_ = clBlack;
  int width_ = 1;
  TPenStyle style_ = TPenStyle::psSolid;
  TPenMode mode_ = TPenMode::pmCopy;
};

class TBrush : public TPersistent {
 public:
  TBrush() = default;
  // Takes the colour and style and starts without a listener, as the pen's copy does.
  TBrush(const TBrush& other) : TPersistent(), color_(other.color_), style_(other.style_) {}
  TBrush& operator=(const TBrush& other) {
    Assign(other);
    return *this;
  }
  const TClassInfo& ClassInfo() const override { return StaticClass(); }
  static const TClassInfo& StaticClass();

  TColor Color() const { return color_; }
  // Setting a colour makes a clear brush solid, as the platform's brush does.
  void SetColor(TColor v);
  TBrushStyle Style() const { return style_; }
  void SetStyle(TBrushStyle v);

  void Assign(const TPersistent& source) override;
  bool operator==(const TBrush& o) const { return color_ == o.color_ && style_ == o.style_; }
  std::function<void()> OnChange;

 private:
  void Changed() {
    if (OnChange) OnChange();
  }
  TColor color_ = clWhite;
  // Color and style are kept apart, so a clear brush still remembers its colour.
  TBrushStyle style_ = TBrushStyle::bsSolid;
};
