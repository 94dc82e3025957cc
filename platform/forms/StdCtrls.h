/*
 * Declares controls that hold their properties as plain fields and keep a Qt peer in step with
 * them. CreatePeer makes the widget and UpdatePeer fills it; setters whose value affects the
 * layout go through AlignControls or AdjustSize. Each class has a static TClassInfo that lists its
 * properties, and the virtual ClassInfo returns the one for the object's real type. A sheet finds
 * its page control through its parent, and the page control finds its sheets among its children.
 */
#pragma once
// The standard controls the program's windows and packages use: panel, label, edit box,
// button and bit button, page control with tab sheets.
#include "platform/forms/Controls.h"

enum class TBevelCut { bvNone, bvLowered, bvRaised, bvSpace };
enum class TTextLayout { tlTop, tlCenter, tlBottom };

// A container that can draw two nested bevels with the border width between them, and its caption
// inside both.
class TPanel : public TWinControl {
 public:
  explicit TPanel(TComponent* owner);
  const TClassInfo& ClassInfo() const override { return StaticClass(); }
  static const TClassInfo& StaticClass();

  TBevelCut BevelOuter() const { return bevelOuter_; }
  void SetBevelOuter(TBevelCut v) { bevelOuter_ = v; UpdatePeer(); }
  TBevelCut BevelInner() const { return bevelInner_; }
  void SetBevelInner(TBevelCut v) { bevelInner_ = v; UpdatePeer(); }
  int BevelWidth() const { return bevelWidth_; }
  void SetBevelWidth(int v) { bevelWidth_ = v; UpdatePeer(); }
  int BorderWidth() const { return borderWidth_; }
  // The border narrows ClientRect, so the children have to be laid out again.
  void SetBorderWidth(int v) { borderWidth_ = v; AlignControls(); }
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment v) { alignment_ = v; UpdatePeer(); }
  TRect ClientRect() const override;

 protected:
  QWidget* CreatePeer(QWidget* parentPeer) override;
  // The panel draws its caption and bevel itself: every change repaints it.
  void UpdatePeer() override;

 private:
  TBevelCut bevelOuter_ = TBevelCut::bvRaised;
  TBevelCut bevelInner_ = TBevelCut::bvNone;
  int bevelWidth_ = 1;
  int borderWidth_ = 0;
  TAlignment alignment_ = TAlignment::taCenter;
};

// Derives from TControl, unlike the other controls here, which build on TWinControl. Its size
// follows its text while AutoSize is on and WordWrap is off.
class TLabel : public TControl {
 public:
  explicit TLabel(TComponent* owner);
  const TClassInfo& ClassInfo() const override { return StaticClass(); }
  static const TClassInfo& StaticClass();

  bool AutoSize() const { return autoSize_; }
  void SetAutoSize(bool v);
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment v) { alignment_ = v; UpdatePeer(); }
  TTextLayout Layout() const { return layout_; }
  void SetLayout(TTextLayout v) { layout_ = v; UpdatePeer(); }
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool v) { transparent_ = v; UpdatePeer(); }
  bool WordWrap() const { return wordWrap_; }
  // Turning wrapping off lets AutoSize work again, so the size is worked out before the peer is
  // updated.
  void SetWordWrap(bool v) { wordWrap_ = v; AdjustSize(); UpdatePeer(); }
  void SetText(const std::string& v) override;
  void Loaded() override;

 protected:
  QWidget* CreatePeer(QWidget* parentPeer) override;
  void UpdatePeer() override;
  void FontChanged() override;
  // Fits the bounds to the text in the current font, keeping the top left corner. Whatever changes
  // either of them has to call it.
  void AdjustSize();

 private:
  bool autoSize_ = true;
  TAlignment alignment_ = TAlignment::taLeftJustify;
  TTextLayout layout_ = TTextLayout::tlTop;
  bool transparent_ = false;
  bool wordWrap_ = false;
};

class TEdit : public TWinControl {
 public:
  explicit TEdit(TComponent* owner);
  const TClassInfo& ClassInfo() const override { return StaticClass(); }
  static const TClassInfo& StaticClass();

  int MaxLength() const { return maxLength_; }
  void SetMaxLength(int v) { maxLength_ = v; UpdatePeer(); }
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool v) { readOnly_ = v; UpdatePeer(); }
  char PasswordChar() const { return passwordChar_; }
  // Called once the user's edit has been stored, so a handler reads the new text.
  TNotifyEvent OnChange;

 protected:
  QWidget* CreatePeer(QWidget* parentPeer) override;
  void UpdatePeer() override;

 private:
  // Zero or less means that no limit is set.
  int maxLength_ = 0;
  bool readOnly_ = false;
  char passwordChar_ = 0;
  // True while typed text is being stored, so that UpdatePeer does not write it back to the box it
  // came from.
  bool fromPeer_ = false;
};

class TButton : public TWinControl {
 public:
  explicit TButton(TComponent* owner);
  const TClassInfo& ClassInfo() const override { return StaticClass(); }
  static const TClassInfo& StaticClass();
  bool Default() const { return default_; }
  void SetDefault(bool v) { default_ = v; }
  bool Cancel() const { return cancel_; }
  void SetCancel(bool v) { cancel_ = v; }
  int ModalResult() const { return modalResult_; }
  void SetModalResult(int v) { modalResult_ = v; }
  // A click on the peer ends up here, and code can call it directly for the same effect.
  void Click() override;

 protected:
  QWidget* CreatePeer(QWidget* parentPeer) override;
  void UpdatePeer() override;

 private:
  bool default_ = false;
  bool cancel_ = false;
  int modalResult_ = 0;
};

// A button with a glyph; the glyph itself is not drawn here.
class TBitBtn : public TButton {
 public:
  using TButton::TButton;
  const TClassInfo& ClassInfo() const override { return StaticClass(); }
  static const TClassInfo& StaticClass();
};

// TTabSheet uses pointers to the page control before the class is defined below.
class TPageControl;

// One page of a TPageControl. It stores no pointer to that control but looks at its parent each
// time, so the two cannot disagree.
class TTabSheet : public TWinControl {
 public:
  explicit TTabSheet(TComponent* owner);
  const TClassInfo& ClassInfo() const override { return StaticClass(); }
  static const TClassInfo& StaticClass();

  TPageControl* PageControl() const;
  // Null takes the sheet out of its page control.
  void SetPageControl(TPageControl* pc);
  bool TabVisible() const { return tabVisible_; }
  void SetTabVisible(bool v);
  int PageIndex() const;
  void SetText(const std::string& v) override;
  void SetParentComponent(TComponent* parent) override;

 protected:
  QWidget* CreatePeer(QWidget* parentPeer) override;

 private:
  // Concerns only the tab in the row: a sheet without a tab can still be the active page.
  bool tabVisible_ = true;
};

// Shows one of its sheets at a time. It keeps no list of them: counts and indexes come from
// walking the child controls, so their order there is the page order.
class TPageControl : public TWinControl {
 public:
  explicit TPageControl(TComponent* owner);
  const TClassInfo& ClassInfo() const override { return StaticClass(); }
  static const TClassInfo& StaticClass();

  int PageCount() const;
  TTabSheet* Pages(int index) const;
  TTabSheet* ActivePage() const { return activePage_; }
  void SetActivePage(TTabSheet* page);
  int ActivePageIndex() const;
  void SetActivePageIndex(int index);
  // The area the sheets fill: below the tab row, or everything when no tab is visible.
  TRect ClientRect() const override;
  void AlignControls() override;
  void Notification(TComponent* c, TOperation op) override;
  void Loaded() override;
  // Rebuilds the tab row after a tab's caption or visibility changed.
  void TabsChanged();

 protected:
  QWidget* CreatePeer(QWidget* parentPeer) override;
  void UpdatePeer() override;

 private:
  bool AnyTabVisible() const;
  // Null when no page is active. Notification clears it when the sheet is removed.
  TTabSheet* activePage_ = nullptr;
};
