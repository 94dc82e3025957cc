#pragma once
// The common controls the program's windows use: the tool bar with its buttons, the status
// bar with its panels, and the progress bar. The model lays them out and decides what they
// show; the peers (Qt widgets) show it and report clicks.
#include <functional>

#include "platform/classes/Collection.h"
#include "platform/forms/Controls.h"

class TImageList;
class TToolBar;

extern const TEnumInfo ToolButtonStyleNames;

// ---- The tool bar

enum class TToolButtonStyle { tbsButton, tbsCheck, tbsDropDown, tbsSeparator, tbsDivider };

// One button of a tool bar: a plain button, a check button (grouped with its grouped
// neighbours: pressing one releases the others), or a gap (separator) or a line (divider)
// between groups. Its picture is entry ImageIndex of the tool bar's image list.
class TToolButton : public TControl {
 public:
  explicit TToolButton(TComponent* owner);
  const TClassInfo& ClassInfo() const override { return StaticClass(); }
  static const TClassInfo& StaticClass();

  TToolButtonStyle Style() const { return style_; }
  void SetStyle(TToolButtonStyle v);
  bool Grouped() const { return grouped_; }
  void SetGrouped(bool v) { grouped_ = v; }
  bool AllowAllUp() const { return allowAllUp_; }
  void SetAllowAllUp(bool v) { allowAllUp_ = v; }
  // Pressed: a check button that is down, or any button held down. Putting a grouped
  // button down releases the others of its group.
  bool Down() const { return down_; }
  void SetDown(bool v);
  int ImageIndex() const { return imageIndex_; }
  void SetImageIndex(int v);
  bool IsGap() const { return style_ == TToolButtonStyle::tbsSeparator || style_ == TToolButtonStyle::tbsDivider; }

  TToolBar* ToolBar() const;
  // A check button changes its state first, then OnClick; a gap does nothing.
  void Click() override;
  // The picture changed (the tool bar's image list).
  void ImagesChanged() { UpdatePeer(); }

 protected:
  QWidget* CreatePeer(QWidget* parentPeer) override;
  void UpdatePeer() override;

 private:
  // The grouped check buttons around this one, up to the gaps or other buttons.
  std::vector<TToolButton*> Group() const;

  TToolButtonStyle style_ = TToolButtonStyle::tbsButton;
  bool grouped_ = false;
  bool allowAllUp_ = false;
  bool down_ = false;
  int imageIndex_ = -1;
};

// A row of buttons (and any other controls) laid out left to right in the order they were
// put on it; buttons take ButtonWidth by ButtonHeight, gaps and other controls keep their
// width. With AutoSize the bar is as high as a button and its border.
class TToolBar : public TWinControl {
 public:
  explicit TToolBar(TComponent* owner);
  ~TToolBar() override;
  const TClassInfo& ClassInfo() const override { return StaticClass(); }
  static const TClassInfo& StaticClass();

  bool Flat() const { return flat_; }
  void SetFlat(bool v);
  bool AutoSize() const { return autoSize_; }
  void SetAutoSize(bool v);
  int BorderWidth() const { return borderWidth_; }
  void SetBorderWidth(int v);
  int ButtonWidth() const { return buttonWidth_; }
  void SetButtonWidth(int v);
  int ButtonHeight() const { return buttonHeight_; }
  void SetButtonHeight(int v);
  TImageList* Images() const { return images_; }
  void SetImages(TImageList* v);

  int ButtonCount() const;
  TToolButton* Buttons(int index) const;

  void ChildBoundsChanged(TControl& child) override;
  void Notification(TComponent* c, TOperation op) override;
  void Loaded() override;

 protected:
  QWidget* CreatePeer(QWidget* parentPeer) override;
  void BoundsChanged(bool resized) override;

 private:
  void Arrange();
  void ImagesChanged();

  bool flat_ = false;
  bool autoSize_ = false;
  int borderWidth_ = 0;
  int buttonWidth_ = 23;
  int buttonHeight_ = 22;
  TImageList* images_ = nullptr;
  bool arranging_ = false;
};

// ---- The status bar

class TStatusPanel : public TCollectionItem {
 public:
  using TCollectionItem::TCollectionItem;
  const TClassInfo& ClassInfo() const override { return StaticClass(); }
  static const TClassInfo& StaticClass();

  int Width() const { return width_; }
  void SetWidth(int v);
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment v);
  const std::string& Text() const { return text_; }
  void SetText(const std::string& v);

 private:
  int width_ = 50;
  TAlignment alignment_ = TAlignment::taLeftJustify;
  std::string text_;
};

using TStatusPanels = TOwnedCollection<TStatusPanel>;

// Panels side by side along the bottom of a window; the last one reaches to the right edge.
class TStatusBar : public TWinControl {
 public:
  explicit TStatusBar(TComponent* owner);
  const TClassInfo& ClassInfo() const override { return StaticClass(); }
  static const TClassInfo& StaticClass();

  TStatusPanels& Panels() { return panels_; }
  const TStatusPanels& Panels() const { return panels_; }
  // The rectangle of panel i, in the bar's coordinates.
  TRect PanelRect(int index) const;

 protected:
  QWidget* CreatePeer(QWidget* parentPeer) override;

 private:
  TStatusPanels panels_;
};

// ---- The progress bar

class TProgressBar : public TWinControl {
 public:
  explicit TProgressBar(TComponent* owner);
  const TClassInfo& ClassInfo() const override { return StaticClass(); }
  static const TClassInfo& StaticClass();

  int Min() const { return min_; }
  void SetMin(int v);
  int Max() const { return max_; }
  void SetMax(int v);
  // Kept within Min..Max.
  int Position() const { return position_; }
  void SetPosition(int v);

 protected:
  QWidget* CreatePeer(QWidget* parentPeer) override;
  void UpdatePeer() override;

 private:
  int min_ = 0;
  int max_ = 100;
  int position_ = 0;
};
