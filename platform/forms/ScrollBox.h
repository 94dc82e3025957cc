#pragma once
// The scroll box: a control whose children lie on a scrolled area larger than what it shows.
// Children keep their positions on that area; the two scroll positions say which part of
// it is in view. With AutoScroll the area reaches to the right and bottom edges of the
// children, and a scroll bar shows exactly when its side of the area does not fit.
//
// The model decides which scroll bars show and how large the visible part is (outer size,
// less a 2-pixel border for bsSingle, less the bars), so its numbers do not depend on a
// peer; the peer shows the bars the model decides.
#include "platform/forms/Controls.h"

enum class TScrollBarKind { sbHorizontal, sbVertical };
enum class TBorderStyle { bsNone, bsSingle };

extern const TEnumInfo BorderStyleNames;

class TScrollBox;

class TControlScrollBar : public TPersistent {
 public:
  TControlScrollBar(TScrollBox& box, TScrollBarKind kind) : box_(box), kind_(kind) {}
  const TClassInfo& ClassInfo() const override { return StaticClass(); }
  static const TClassInfo& StaticClass();

  TScrollBarKind Kind() const { return kind_; }
  // 0 .. Range - the visible extent; values outside are clamped.
  int Position() const { return position_; }
  void SetPosition(int v);
  // The extent of the scrolled area on this side: the children's with AutoScroll, else the
  // value set.
  int Range() const;
  void SetRange(int v);
  // Whether the area moves while the thumb is dragged (else only once it is let go).
  bool Tracking() const { return tracking_; }
  void SetTracking(bool v);
  // Whether the bar may show at all.
  bool Visible() const { return visible_; }
  void SetVisible(bool v);
  // The step of a click on an arrow.
  int Increment() const { return increment_; }
  void SetIncrement(int v);
  // Whether the bar shows now.
  bool IsScrollBarVisible() const;

  void Assign(const TPersistent& source) override;

 private:
  friend class TScrollBox;
  TScrollBox& box_;
  TScrollBarKind kind_;
  int position_ = 0;
  int range_ = 0;
  bool tracking_ = false;
  bool visible_ = true;
  int increment_ = 8;
};

class TScrollBox : public TWinControl {
 public:
  explicit TScrollBox(TComponent* owner);
  ~TScrollBox() override;
  const TClassInfo& ClassInfo() const override { return StaticClass(); }
  static const TClassInfo& StaticClass();

  TControlScrollBar& HorzScrollBar() { return horz_; }
  const TControlScrollBar& HorzScrollBar() const { return horz_; }
  TControlScrollBar& VertScrollBar() { return vert_; }
  const TControlScrollBar& VertScrollBar() const { return vert_; }
  bool AutoScroll() const { return autoScroll_; }
  void SetAutoScroll(bool v);
  TBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TBorderStyle v);

  // The visible part of the scrolled area.
  int ClientWidth() const override;
  int ClientHeight() const override;
  TRect ClientRect() const override { return {0, 0, ClientWidth(), ClientHeight()}; }
  // Scrolls so that the control's rectangle is in view, as far as it fits.
  void ScrollInView(const TControl& control);

  // Thickness of a scroll bar in pixels (the style's, 16 without an application).
  static int ScrollBarSize();

  void ChildBoundsChanged(TControl& child) override;
  QWidget* ChildPeerParent() const override;
  void Loaded() override;

  // The peer reports where the user scrolled to (user-interface thread).
  void ScrolledByPeer(int horizontal, int vertical);

 protected:
  QWidget* CreatePeer(QWidget* parentPeer) override;
  void UpdatePeer() override;
  void BoundsChanged(bool resized) override;

 private:
  friend class TControlScrollBar;
  struct TLayout {
    int ClientWidth, ClientHeight;
    bool Horizontal, Vertical;
  };
  TLayout Layout() const;
  int ChildrenExtent(TScrollBarKind kind) const;
  int MaxPosition(TScrollBarKind kind) const;
  // The area or the visible part changed: clamp the positions and show it on the peer.
  void ScrollAreaChanged();

  TControlScrollBar horz_{*this, TScrollBarKind::sbHorizontal};
  TControlScrollBar vert_{*this, TScrollBarKind::sbVertical};
  bool autoScroll_ = true;
  TBorderStyle borderStyle_ = TBorderStyle::bsSingle;
  bool fromPeer_ = false;
};
