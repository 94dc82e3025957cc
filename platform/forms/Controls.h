#pragma once
// Controls: components with bounds, a parent, a font, a colour and a caption. Only what a
// person sees has a Qt widget peer; a control whose class makes no peer (the report's
// bands and printables) stays a plain object that a worker thread may use.
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/classes/Component.h"
#include "platform/classes/Messages.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Geometry.h"

class QWidget;
class TWinControl;

enum class TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom };
enum class TAnchorKind { akLeft, akTop, akRight, akBottom };
using TAnchors = TSet<TAnchorKind>;
enum class TAlignment { taLeftJustify, taRightJustify, taCenter };
enum class TBiDiMode { bdLeftToRight, bdRightToLeft, bdRightToLeftNoAlign, bdRightToLeftReadingOnly };
extern const TEnumInfo BiDiModeNames;

// Whether the system's locale reads right to left (Arabic, Hebrew, Persian, Urdu, ...): the
// platform's Middle East switch, without which no control aligns or reads right to left.
// Read once from the environment's LC_CTYPE locale; settable (tests).
bool SysLocaleMiddleEast();
void SetSysLocaleMiddleEast(bool middleEast);

// Modal results: what a modal form's ShowModal returns.
inline constexpr int mrNone = 0;
inline constexpr int mrOk = 1;
inline constexpr int mrCancel = 2;

extern const TEnumInfo AlignNames;
// The published "Caption" of the classes that have one: the control's text.
TPropInfo CaptionProperty();
extern const TEnumInfo AnchorNames;
extern const TEnumInfo AlignmentNames;

// Mouse and drag events. Positions are in the control's own client coordinates.
enum class TMouseButton { mbLeft, mbRight, mbMiddle };
enum class TShiftStateFlag { ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble };
using TShiftState = TSet<TShiftStateFlag>;
enum class TDragState { dsDragEnter, dsDragLeave, dsDragMove };
using TMouseEvent = TEvent<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TMouseMoveEvent = TEvent<void(TObject* Sender, TShiftState Shift, int X, int Y)>;
using TDragDropEvent = TEvent<void(TObject* Sender, TObject* Source, int X, int Y)>;
using TDragOverEvent =
    TEvent<void(TObject* Sender, TObject* Source, int X, int Y, TDragState State, bool& Accept)>;
using TEndDragEvent = TEvent<void(TObject* Sender, TObject* Target, int X, int Y)>;

class TControl : public TComponent {
 public:
  explicit TControl(TComponent* owner);
  ~TControl() override;

  const TClassInfo& ClassInfo() const override { return StaticClass(); }
  static const TClassInfo& StaticClass();

  TWinControl* Parent() const { return parent_; }
  virtual void SetParent(TWinControl* parent);

  int Left() const { return left_; }
  int Top() const { return top_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  void SetLeft(int v) { SetBounds(v, top_, width_, height_); }
  void SetTop(int v) { SetBounds(left_, v, width_, height_); }
  void SetWidth(int v) { SetBounds(left_, top_, v, height_); }
  void SetHeight(int v) { SetBounds(left_, top_, width_, v); }
  virtual void SetBounds(int left, int top, int width, int height);
  TRect BoundsRect() const { return {left_, top_, left_ + width_, top_ + height_}; }
  virtual int ClientWidth() const { return width_; }
  virtual int ClientHeight() const { return height_; }
  virtual void SetClientWidth(int v) { SetWidth(v); }
  virtual void SetClientHeight(int v) { SetHeight(v); }

  TAlign Align() const { return align_; }
  void SetAlign(TAlign v);
  TAnchors Anchors() const { return anchors_; }
  void SetAnchors(TAnchors v) { anchors_ = v; }

  bool Visible() const { return visible_; }
  void SetVisible(bool v);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool v);

  // The caption of labels, panels, buttons and forms; the text of edit boxes.
  const std::string& Text() const { return text_; }
  virtual void SetText(const std::string& v);

  TColor Color() const { return color_; }
  void SetColor(TColor v);
  bool ParentColor() const { return parentColor_; }
  void SetParentColor(bool v);
  TFont& Font() { return *font_; }
  const TFont& Font() const { return *font_; }
  bool ParentFont() const { return parentFont_; }
  void SetParentFont(bool v);
  // Setting BiDiMode clears ParentBiDiMode; with ParentBiDiMode the parent's mode is taken.
  TBiDiMode BiDiMode() const { return biDiMode_; }
  void SetBiDiMode(TBiDiMode v);
  bool ParentBiDiMode() const { return parentBiDiMode_; }
  void SetParentBiDiMode(bool v);
  // The platform's rules: in a Middle East locale, right-to-left alignment with
  // bdRightToLeft, right-to-left reading with every mode but bdLeftToRight.
  virtual bool UseRightToLeftAlignment() const;
  bool UseRightToLeftReading() const;

  const std::string& Hint() const { return hint_; }
  void SetHint(const std::string& v) { hint_ = v; UpdatePeer(); }
  bool ShowHint() const { return showHint_; }
  void SetShowHint(bool v) { showHint_ = v; }

  TNotifyEvent OnClick;
  virtual void Click();

  // Fired by the peers of the classes that take mouse input (scroll box, graphic control);
  // the drag events are kept and published for window definitions, no peer fires them yet.
  TNotifyEvent OnDblClick;
  TMouseEvent OnMouseDown;
  TMouseMoveEvent OnMouseMove;
  TMouseEvent OnMouseUp;
  TDragDropEvent OnDragDrop;
  TDragOverEvent OnDragOver;
  TEndDragEvent OnEndDrag;
  virtual void DblClick();
  virtual void MouseDown(TMouseButton button, TShiftState shift, int x, int y);
  virtual void MouseMove(TShiftState shift, int x, int y);
  virtual void MouseUp(TMouseButton button, TShiftState shift, int x, int y);

  // Fired whenever the control's width or height changes (not while it is being loaded).
  TNotifyEvent OnResize;
  virtual void Resize();

  // Captions of labels, panels and buttons follow the name while they equal it.
  void SetName(const std::string& newName) override;

  // ---- the widget peer (user-interface thread only)
  QWidget* Peer() const { return peer_; }
  bool HandleAllocated() const { return !peer_.isNull(); }
  // Makes the peer (and those of the parents) when this class has one.
  void HandleNeeded();
  void Repaint();

  // The parent's font or colour changed: follow it when ParentFont / ParentColor is set.
  virtual void ParentFontChanged();
  virtual void ParentColorChanged();
  void ParentBiDiModeChanged();

  // ---- streaming
  bool HasParent() const override { return true; }
  TComponent* GetParentComponent() const override;
  void SetParentComponent(TComponent* parent) override;
  void Loaded() override;

 protected:
  // Makes this control's widget under parentPeer; nullptr for controls without one.
  virtual QWidget* CreatePeer(QWidget* parentPeer) { return nullptr; }
  // Applies the control's state (geometry, text, font, colour, visibility) to its peer.
  virtual void UpdatePeer();
  virtual void FontChanged();
  // After SetBounds moved or resized the control (resized: the width or height changed).
  virtual void BoundsChanged(bool resized);
  void SetPeer(QWidget* w);

  bool updatingFromParent_ = false;
  bool captionFollowsName_ = false;

 private:
  TWinControl* parent_ = nullptr;
  int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
  TAlign align_ = TAlign::alNone;
  TAnchors anchors_{TAnchorKind::akLeft, TAnchorKind::akTop};
  bool visible_ = true;
  bool enabled_ = true;
  std::string text_;
  TColor color_ = clWindow;
  bool parentColor_ = false;
  std::unique_ptr<TFont> font_;
  bool parentFont_ = true;
  TBiDiMode biDiMode_ = TBiDiMode::bdLeftToRight;
  bool parentBiDiMode_ = true;
  std::string hint_;
  bool showHint_ = false;
  QPointer<QWidget> peer_;
};

class TWinControl : public TControl, public TMessageTarget {
 public:
  explicit TWinControl(TComponent* owner);
  ~TWinControl() override;

  // The control's window handle, made at the first use; messages posted to it arrive in
  // WndProc on the user-interface thread.
  HWND Handle();
  bool HandleMade() const { return handle_ != 0; }
  void Dispatch(TMessage& message) override;

  const TClassInfo& ClassInfo() const override { return StaticClass(); }
  static const TClassInfo& StaticClass();

  int ControlCount() const { return static_cast<int>(controls_.size()); }
  TControl* Controls(int i) const { return controls_.at(static_cast<std::size_t>(i)); }
  const std::vector<TControl*>& ControlList() const { return controls_; }

  int TabOrder() const { return tabOrder_; }
  void SetTabOrder(int v) { tabOrder_ = v; }
  bool TabStop() const { return tabStop_; }
  void SetTabStop(bool v) { tabStop_ = v; }

  // Lays out the aligned children (top, bottom, left, right, then client).
  virtual void AlignControls();
  // The area children are placed in, in this control's coordinates.
  virtual TRect ClientRect() const { return {0, 0, ClientWidth(), ClientHeight()}; }

  void GetChildren(const std::function<void(TComponent*)>& proc, TComponent* root) override;

  // Called by TControl::SetParent.
  void InsertControl(TControl* c);
  void RemoveControl(TControl* c);
  // A child came, went, moved, was resized or shown or hidden (scrolling controls follow
  // the extent of their children).
  virtual void ChildBoundsChanged(TControl& child) {}
  // The widget that child peers are made in (the peer itself unless a class says otherwise).
  virtual QWidget* ChildPeerParent() const { return Peer(); }

  void SetBounds(int left, int top, int width, int height) override;

 protected:
  void FontChanged() override;
  void UpdatePeer() override;
  void BoundsChanged(bool resized) override;
  // Handles a window message; the default handles none.
  virtual void WndProc(TMessage& message) {}

 private:
  HWND handle_ = 0;
  std::vector<TControl*> controls_;  // not owned: the owner frees them, or this destructor
  int tabOrder_ = -1;
  bool tabStop_ = false;
  bool aligning_ = false;
};

// Runs f, and hands an exception to the application's handler instead of letting it
// reach the Qt event loop.
void GuardedCall(const std::function<void()>& f);
// Hands a caught exception to the application's handler.
void HandleExceptionPtr(std::exception_ptr e);
// A call from a control's peer (a key, a mouse event, a message) into the control: as
// GuardedCall, and the forms the control sits on are not freed before it returns, whatever
// the call lets happen meanwhile (Forms.cpp).
void PeerCall(TControl& control, const std::function<void()>& f);

class QEvent;
// Hands a Qt mouse event (press, release, double click, move) to the control's mouse
// operations, positions as the event gives them; true when it was one. A left release
// inside the control clicks it first, as the platform does.
bool DeliverMouseEvent(TControl& control, QEvent& event);
