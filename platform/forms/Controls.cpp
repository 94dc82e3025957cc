/*
 * Keeps controls in a parent and child tree and mirrors their state onto optional Qt widgets. The
 * fields of a control hold its state, so it works without a widget; HandleNeeded makes one where
 * the class has it and UpdatePeer copies the fields across. Changes of bounds, alignment or
 * visibility go up to the parent, which lays out its aligned children, while font, colour and
 * reading direction go down to the children that follow their parent. During loading that layout
 * is held back, and Loaded makes up for it. Input runs the other way: DeliverMouseEvent turns Qt
 * mouse events into calls of the control's virtual methods.
 */
#include "Controls.h"

#include <QLocale>
#include <QMouseEvent>
#include <QPalette>
#include <QWidget>
#include <algorithm>
#include <atomic>

#include "platform/forms/Forms.h"
#include "platform/forms/KeyCodes.h"
#include "platform/graphics/Screen.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/QtText.h"

// The names in these tables stand in the order of the enumerators in Controls.h; a new enumerator
// needs its name at the same position.
const TEnumInfo AlignNames{{"alNone", "alTop", "alBottom", "alLeft", "alRight", "alClient", "alCustom"}};
const TEnumInfo AnchorNames{{"akLeft", "akTop", "akRight", "akBottom"}};
const TEnumInfo AlignmentNames{{"taLeftJustify", "taRightJustify", "taCenter"}};

const TEnumInfo BiDiModeNames{{"bdLeftToRight", "bdRightToLeft", "bdRightToLeftNoAlign", "bdRightToLeftReadingOnly"}};

namespace {
// -1 unread, else 0 or 1.
std::atomic<int>& MiddleEast() {
  static std::atomic<int> state{-1};
  return state;
}
}  // namespace

// Works the answer out on the first call and keeps it. An empty locale name counts as left to
// right; a name such as ar_EG gives true.
bool SysLocaleMiddleEast() {
  int state = MiddleEast().load(std::memory_order_acquire);
  if (state < 0) {
    const std::string name = EnvironmentLocaleName("LC_CTYPE");
    state = !name.empty() && QLocale(QString::fromStdString(name)).textDirection() == Qt::RightToLeft ? 1 : 0;
    int unread = -1;
    // The exchange succeeds only while the state is still unread, so a value set meanwhile wins.
    // If this thread worked out 0 while SetSysLocaleMiddleEast(true) stored 1, the exchange fails,
    // puts 1 into unread, and the call returns true.
    if (!MiddleEast().compare_exchange_strong(unread, state)) state = unread;
  }
  return state == 1;
}

void SetSysLocaleMiddleEast(bool middleEast) { MiddleEast().store(middleEast ? 1 : 0, std::memory_order_release); }

TPropInfo CaptionProperty() {
  return props::String<TControl>("Caption", &TControl::Text, [](TControl& c, const std::string& v) { c.SetText(v); });
}

const TClassInfo& TControl::StaticClass() {
  // Built on the first call, which also builds the base class's info first, whatever the order of
  // static initialisation. Color, Font and BiDiMode carry a StoredWhen condition that is false
  // while the matching Parent flag is on, since the value then comes from the parent.
  static const TClassInfo info(
      "TControl", &TComponent::StaticClass(), nullptr,
      {props::Integer<TControl>("Left", &TControl::Left, &TControl::SetLeft, std::nullopt),
       props::Integer<TControl>("Top", &TControl::Top, &TControl::SetTop, std::nullopt),
       props::Integer<TControl>("Width", &TControl::Width, &TControl::SetWidth, std::nullopt),
       props::Integer<TControl>("Height", &TControl::Height, &TControl::SetHeight, std::nullopt),
       props::Enum<TControl, TAlign>("Align", AlignNames, &TControl::Align, &TControl::SetAlign, TAlign::alNone),
       props::Set<TControl, TAnchorKind>("Anchors", AnchorNames, &TControl::Anchors, &TControl::SetAnchors,
                                         TAnchors{TAnchorKind::akLeft, TAnchorKind::akTop}),
       props::Boolean<TControl>("Visible", &TControl::Visible, &TControl::SetVisible, true),
       props::Boolean<TControl>("Enabled", &TControl::Enabled, &TControl::SetEnabled, true),
       props::String<TControl>("Hint", &TControl::Hint, &TControl::SetHint),
       props::Boolean<TControl>("ShowHint", &TControl::ShowHint, &TControl::SetShowHint, false),
       props::Integer<TControl>("Color", &TControl::Color, &TControl::SetColor, std::nullopt)
           .WithIdents(IdentToColor, ColorToIdent)
           .StoredWhen([](TObject& o) { return !static_cast<TControl&>(o).ParentColor(); }),
       props::Boolean<TControl>("ParentColor", &TControl::ParentColor, &TControl::SetParentColor, std::nullopt),
       props::Object<TControl>("Font", [](TControl& c) { return &c.Font(); })
           .StoredWhen([](TObject& o) { return !static_cast<TControl&>(o).ParentFont(); }),
       props::Boolean<TControl>("ParentFont", &TControl::ParentFont, &TControl::SetParentFont, true),
       props::Event<TControl>("OnClick", &TControl::OnClick),
       // Settings of the original platform's designer and input methods, without effect here.
       props::Inert("Cursor"), props::Inert("DragCursor"), props::Inert("DragKind"),
       props::Inert("DragMode"), props::Inert("HelpContext"), props::Inert("HelpType"),
       props::Inert("HelpKeyword"), props::Inert("ParentShowHint"),
       props::Enum<TControl, TBiDiMode>("BiDiMode", BiDiModeNames, &TControl::BiDiMode, &TControl::SetBiDiMode,
                                        std::nullopt)
           .StoredWhen([](TObject& o) { return !static_cast<TControl&>(o).ParentBiDiMode(); }),
       props::Boolean<TControl>("ParentBiDiMode", &TControl::ParentBiDiMode, &TControl::SetParentBiDiMode, true),
       props::Inert("Constraints.MaxHeight"),
       props::Inert("Constraints.MaxWidth"), props::Inert("Constraints.MinHeight"),
       props::Inert("Constraints.MinWidth")});
  return info;
}

TControl::TControl(TComponent* owner) : TComponent(owner), font_(std::make_unique<TFont>()) {
  // The lambda holds this and calls the virtual FontChanged, so a change made directly on Font()
  // also reaches the peer and, in a TWinControl, the children.
  font_->OnChange = [this] { FontChanged(); };
}

TControl::~TControl() {
  Destroying();
  TWinControl* old = parent_;
  // Cleared before the call below, so that RemoveControl finds Parent() different from itself and
  // does not call SetParent on a control that is being destroyed.
  parent_ = nullptr;
  if (old) old->RemoveControl(this);
  // peer_ is a QPointer: if Qt has already deleted the widget along with its parent widget, it
  // reads null here and the delete does nothing.
  delete peer_.data();
}

// Leaves the old parent completely before joining the new one. The inherited font, colour and
// reading direction are taken before HandleNeeded, so a peer made here starts with them.
void TControl::SetParent(TWinControl* parent) {
  if (parent == parent_) return;
  if (parent == this) throw EInvalidOperation("A control cannot have itself as its parent");
  TWinControl* old = parent_;
  parent_ = nullptr;
  if (old) old->RemoveControl(this);
  parent_ = parent;
  if (parent_) {
    parent_->InsertControl(this);
    ParentFontChanged();
    ParentColorChanged();
    ParentBiDiModeChanged();
    if (parent_->HandleAllocated()) HandleNeeded();
  } else if (peer_) {
    // A control without a parent keeps no widget. Deleting it also deletes the Qt widgets inside
    // it, and the QPointers of the child controls that held those become null.
    delete peer_.data();
  }
}

TComponent* TControl::GetParentComponent() const { return parent_; }

// A component that is not a TWinControl, or null, is ignored and the present parent stays;
// detaching takes SetParent(nullptr).
void TControl::SetParentComponent(TComponent* parent) {
  if (auto* w = dynamic_cast<TWinControl*>(parent)) SetParent(w);
}

void TControl::SetBounds(int left, int top, int width, int height) {
  if (left == left_ && top == top_ && width == width_ && height == height_) return;
  // Compared after clamping, because negative sizes are stored as 0: setting width -5 on a control
  // of width 0 and unchanged height can move it but does not count as a resize.
  const bool resized = std::max(0, width) != width_ || std::max(0, height) != height_;
  left_ = left;
  top_ = top;
  width_ = std::max(0, width);
  height_ = std::max(0, height);
  // The parent may give this control other bounds here through a nested SetBounds, so the steps
  // below work from the fields and not from the arguments. When the parent itself is the caller,
  // its aligning_ flag makes this call return at once.
  if (parent_ && align_ != TAlign::alNone && !IsLoading()) parent_->AlignControls();
  UpdatePeer();
  if (parent_) parent_->ChildBoundsChanged(*this);
  BoundsChanged(resized);
}

void TControl::BoundsChanged(bool resized) {
  if (resized && !IsLoading()) Resize();
}

void TControl::Resize() {
  if (OnResize) OnResize(this);
}

void TControl::SetAlign(TAlign v) {
  if (v == align_) return;
  align_ = v;
  // Runs for a change to alNone too, unlike in SetVisible, because the aligned siblings must take
  // over the space this control gives up.
  if (parent_ && !IsLoading()) parent_->AlignControls();
}

void TControl::SetVisible(bool v) {
  if (v == visible_) return;
  visible_ = v;
  // AlignControls passes over hidden children, so hiding an aligned control lets its siblings fill
  // the gap and showing it takes the space back.
  if (parent_ && align_ != TAlign::alNone && !IsLoading()) parent_->AlignControls();
  UpdatePeer();
  if (parent_) parent_->ChildBoundsChanged(*this);
}

void TControl::SetEnabled(bool v) {
  enabled_ = v;
  UpdatePeer();
}

void TControl::SetText(const std::string& v) {
  if (v == text_) return;
  text_ = v;
  UpdatePeer();
}

void TControl::SetColor(TColor v) {
  color_ = v;
  // updatingFromParent_ tells an inherited colour from one set directly; only the latter ends the
  // link to the parent.
  if (!updatingFromParent_) parentColor_ = false;
  UpdatePeer();
  if (auto* w = dynamic_cast<TWinControl*>(this))
    for (TControl* c : w->ControlList()) c->ParentColorChanged();
}

void TControl::SetParentColor(bool v) {
  // Turning the flag off leaves the present colour as it is, since ParentColorChanged then returns
  // at once; turning it on takes the parent's colour immediately.
  parentColor_ = v;
  ParentColorChanged();
}

void TControl::ParentColorChanged() {
  if (!parentColor_ || !parent_) return;
  updatingFromParent_ = true;
  SetColor(parent_->Color());
  updatingFromParent_ = false;
}

void TControl::SetBiDiMode(TBiDiMode v) {
  biDiMode_ = v;
  // Same scheme as SetColor: a mode set directly unlinks the control from its parent, an inherited
  // one does not.
  if (!updatingFromParent_) parentBiDiMode_ = false;
  if (auto* w = dynamic_cast<TWinControl*>(this))
    for (TControl* c : w->ControlList()) c->ParentBiDiModeChanged();
}

void TControl::SetParentBiDiMode(bool v) {
  parentBiDiMode_ = v;
  ParentBiDiModeChanged();
}

void TControl::ParentBiDiModeChanged() {
  if (!parentBiDiMode_ || !parent_) return;
  updatingFromParent_ = true;
  SetBiDiMode(parent_->BiDiMode());
  updatingFromParent_ = false;
}

bool TControl::UseRightToLeftAlignment() const {
  return SysLocaleMiddleEast() && biDiMode_ == TBiDiMode::bdRightToLeft;
}

bool TControl::UseRightToLeftReading() const {
  return SysLocaleMiddleEast() && biDiMode_ != TBiDiMode::bdLeftToRight;
}

void TControl::SetParentFont(bool v) {
  parentFont_ = v;
  ParentFontChanged();
}

void TControl::ParentFontChanged() {
  if (!parentFont_ || !parent_) return;
  updatingFromParent_ = true;
  // A change notice raised during Assign arrives in FontChanged, which would clear ParentFont if
  // the flag were not set around the copy.
  font_->Assign(parent_->Font());
  updatingFromParent_ = false;
}

void TControl::FontChanged() {
  if (!updatingFromParent_) parentFont_ = false;
  UpdatePeer();
}

void TControl::SetName(const std::string& newName) {
  // Copied before the base call replaces the name, because the comparison needs the old one. With
  // captionFollowsName_ set, renaming Button1 to Ok changes a caption Button1 to Ok but leaves a
  // caption Save alone.
  std::string old = Name();
  TComponent::SetName(newName);
  if (captionFollowsName_ && !IsLoading() && Text() == old) SetText(newName);
}

void TControl::Click() {
  // Every button's click comes here, from whichever peer: the handler may let messages
  // through (a run, a dialog) that close its form.
  TFormHandlerScope scope(*this);
  if (OnClick) OnClick(this);
}

void TControl::DblClick() {
  if (OnDblClick) OnDblClick(this);
}

void TControl::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  if (OnMouseDown) OnMouseDown(this, button, shift, x, y);
}

void TControl::MouseMove(TShiftState shift, int x, int y) {
  if (OnMouseMove) OnMouseMove(this, shift, x, y);
}

void TControl::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  if (OnMouseUp) OnMouseUp(this, button, shift, x, y);
}

void TControl::SetPeer(QWidget* w) { peer_ = w; }

void TControl::HandleNeeded() {
  if (peer_) return;
  QWidget* parentPeer = nullptr;
  if (parent_) {
    parent_->HandleNeeded();
    parentPeer = parent_->ChildPeerParent();
    if (!parentPeer) return;  // a parent without a widget: this control has none either
  }
  QWidget* w = CreatePeer(parentPeer);
  if (!w) return;
  // Set before UpdatePeer, which does nothing while peer_ is null. The children come last, as
  // their widgets need this one as their parent.
  peer_ = w;
  UpdatePeer();
  if (auto* win = dynamic_cast<TWinControl*>(this))
    for (TControl* c : win->ControlList()) c->HandleNeeded();
}

void TControl::Repaint() {
  // update() only schedules a paint; Qt draws when control returns to the event loop.
  if (peer_) peer_->update();
}

void TControl::UpdatePeer() {
  if (!peer_) return;
  int x = left_, y = top_;
  if (parent_) {
    // Left and Top count from the parent's client area, while Qt counts from the parent widget.
    // With a client area starting at x = 4, a control at Left 10 gets its widget at 14.
    TRect client = parent_->ClientRect();
    x += client.Left;
    y += client.Top;
  }
  // Geometry and, at the end, visibility are applied only to a control with a parent; a parentless
  // one gets neither from here.
  if (parent_) peer_->setGeometry(x, y, width_, height_);
  peer_->setEnabled(enabled_);
  peer_->setFont(font_->ToQFont(ScreenPixelsPerInch()));
  peer_->setToolTip(ToQString(hint_));
  QPalette pal = peer_->palette();
  TColor rgb = ColorToRGB(color_);
  pal.setColor(QPalette::Window, QColor(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb)));
  // The font's colour is the text of an enabled control only: a disabled one keeps the
  // style's disabled colours, so that it looks disabled.
  const TColor fg = ColorToRGB(font_->Color());
  const QColor text(GetRValue(fg), GetGValue(fg), GetBValue(fg));
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
      pal.setColor(group, role, text);
  peer_->setPalette(pal);
  if (parent_) peer_->setVisible(visible_);
}

// Takes up what was held back during loading: the inherited values are fetched again, since the
// parent's own may have been read later, and the parent lays out its aligned children.
void TControl::Loaded() {
  TComponent::Loaded();
  ParentFontChanged();
  ParentColorChanged();
  ParentBiDiModeChanged();
  if (parent_ && align_ != TAlign::alNone) parent_->AlignControls();
  UpdatePeer();
}

// ---- TWinControl

const TClassInfo& TWinControl::StaticClass() {
  static const TClassInfo info(
      "TWinControl", &TControl::StaticClass(), nullptr,
      {props::Integer<TWinControl>("TabOrder", &TWinControl::TabOrder, &TWinControl::SetTabOrder, -1),
       props::Boolean<TWinControl>("TabStop", &TWinControl::TabStop, &TWinControl::SetTabStop, false),
       props::Inert("ImeMode"), props::Inert("ImeName"), props::Inert("Ctl3D"),
       props::Inert("ParentCtl3D"), props::Inert("UseDockManager"), props::Inert("DockSite"),
       props::Inert("ParentBackground"), props::Inert("DoubleBuffered")});
  return info;
}

TWinControl::TWinControl(TComponent* owner) : TControl(owner) {}

TWinControl::~TWinControl() {
  // Marks the control first, so that RemoveControl and AlignControls skip layout and child notices
  // while the children are taken away.
  Destroying();
  if (handle_) DeallocateHWnd(handle_);
  // Child controls go with their parent, whoever owns them.
  while (!controls_.empty()) {
    TControl* c = controls_.back();
    // This call shortens controls_ and so ends the loop. It also clears the child's parent, so the
    // child's destructor does not come back to this list.
    RemoveControl(c);
    delete c;
  }
}

HWND TWinControl::Handle() {
  if (!handle_) handle_ = AllocateHWnd(*this);
  return handle_;
}

void TWinControl::Dispatch(TMessage& message) {
  PeerCall(*this, [&] { WndProc(message); });
}

void TWinControl::InsertControl(TControl* c) {
  // A control already in the list is not added twice. The order of the list matters: it settles
  // ties between aligned children at the same position.
  if (std::find(controls_.begin(), controls_.end(), c) == controls_.end()) controls_.push_back(c);
  if (c->Align() != TAlign::alNone && !IsLoading()) AlignControls();
  ChildBoundsChanged(*c);
}

void TWinControl::RemoveControl(TControl* c) {
  controls_.erase(std::remove(controls_.begin(), controls_.end(), c), controls_.end());
  // When called directly, this leads through SetParent(nullptr) back into RemoveControl; there the
  // erase finds nothing and Parent() is already null, so it goes no deeper. When called from
  // SetParent, the parent is already cleared and the line does nothing.
  if (c->Parent() == this) c->SetParent(nullptr);
  if (IsDestroying()) return;
  if (c->Align() != TAlign::alNone) AlignControls();
  ChildBoundsChanged(*c);
}

void TWinControl::SetBounds(int left, int top, int width, int height) {
  TControl::SetBounds(left, top, width, height);
}

void TWinControl::BoundsChanged(bool resized) {
  // The children are laid out before the control's own resize handler sees the new size.
  if (resized && !IsLoading()) AlignControls();
  TControl::BoundsChanged(resized);
}

// Each aligned child takes a strip off the remaining rectangle r, and alClient gets what is left.
// In a 200 by 100 area, a top child 20 high leaves y 20 to 100, a left child 50 wide then gets (0,
// 20, 50, 80), and a client child gets (50, 20, 150, 80). Children with alNone or alCustom are not
// moved.
void TWinControl::AlignControls() {
  // SetBounds on an aligned child calls back into this method; the flag stops that from starting a
  // second layout inside the first.
  if (aligning_ || IsDestroying()) return;
  aligning_ = true;
  // Only the size is used. UpdatePeer adds the client area's offset when it places a widget, so
  // keeping it here would count it twice.
  TRect r = ClientRect();
  // Origin of children is the client area's own origin.
  r = {0, 0, r.Width(), r.Height()};
  auto pick = [&](TAlign a) {
    std::vector<TControl*> list;
    for (TControl* c : controls_)
      if (c->Align() == a && c->Visible()) list.push_back(c);
    return list;
  };
  auto tops = pick(TAlign::alTop);
  // The present position decides the order, so moving a top child above its sibling and laying out
  // again swaps them. The sort is stable: equal positions keep the order of insertion.
  std::stable_sort(tops.begin(), tops.end(), [](TControl* a, TControl* b) { return a->Top() < b->Top(); });
  for (TControl* c : tops) {
    c->SetBounds(r.Left, r.Top, r.Width(), c->Height());
    // Read after SetBounds, which is virtual, so the strip taken is the height the child really
    // has.
    r.Top += c->Height();
  }
  auto bottoms = pick(TAlign::alBottom);
  // The child with the lowest bottom edge comes first and gets the bottom strip; the others stack
  // upwards from it.
  std::stable_sort(bottoms.begin(), bottoms.end(),
                   [](TControl* a, TControl* b) { return a->Top() + a->Height() > b->Top() + b->Height(); });
  for (TControl* c : bottoms) {
    c->SetBounds(r.Left, r.Bottom - c->Height(), r.Width(), c->Height());
    r.Bottom -= c->Height();
  }
  auto lefts = pick(TAlign::alLeft);
  std::stable_sort(lefts.begin(), lefts.end(), [](TControl* a, TControl* b) { return a->Left() < b->Left(); });
  for (TControl* c : lefts) {
    // Top and bottom children can use up more than the area: 40 pixels of them in a height of 30
    // leave -10, which becomes 0.
    c->SetBounds(r.Left, r.Top, c->Width(), std::max(0, r.Height()));
    r.Left += c->Width();
  }
  auto rights = pick(TAlign::alRight);
  std::stable_sort(rights.begin(), rights.end(),
                   [](TControl* a, TControl* b) { return a->Left() + a->Width() > b->Left() + b->Width(); });
  for (TControl* c : rights) {
    c->SetBounds(r.Right - c->Width(), r.Top, c->Width(), std::max(0, r.Height()));
    r.Right -= c->Width();
  }
  // Several alClient children all get the same rectangle and lie on top of each other, as r is not
  // reduced here.
  for (TControl* c : pick(TAlign::alClient))
    c->SetBounds(r.Left, r.Top, std::max(0, r.Width()), std::max(0, r.Height()));
  aligning_ = false;
}

void TWinControl::FontChanged() {
  TControl::FontChanged();
  // The base call has run by now, and Font() already holds the new font that the children copy.
  for (TControl* c : controls_) c->ParentFontChanged();
}

void TWinControl::UpdatePeer() {
  TControl::UpdatePeer();
  // Children's peers sit relative to this control's client area, which may have moved.
  for (TControl* c : controls_)
    if (c->HandleAllocated()) c->Repaint();
}

void TWinControl::GetChildren(const std::function<void(TComponent*)>& proc, TComponent* root) {
  // Reports only the children that root owns; one owned by another component is passed over.
  for (TControl* c : controls_)
    if (c->Owner() == root) proc(c);
  // Components without a parent are in no control's list, so root reports them itself. Controls
  // answer true to HasParent, so none is reported twice.
  if (root == this)
    for (TComponent* c : Components())
      if (!c->HasParent()) proc(c);
}

// ---- mouse input from the peers

namespace {

TShiftState ShiftOf(const QMouseEvent& e) {
  TShiftState s = ShiftStateOf(e.modifiers());
  // Qt gives the buttons held after the event: a left press includes ssLeft, while the release of
  // that button no longer does.
  const Qt::MouseButtons b = e.buttons();
  if (b & Qt::LeftButton) s.Include(TShiftStateFlag::ssLeft);
  if (b & Qt::RightButton) s.Include(TShiftStateFlag::ssRight);
  if (b & Qt::MiddleButton) s.Include(TShiftStateFlag::ssMiddle);
  return s;
}

// Empty for further buttons, and for moves, where Qt reports no button.
std::optional<TMouseButton> ButtonOf(const QMouseEvent& e) {
  switch (e.button()) {
    case Qt::LeftButton: return TMouseButton::mbLeft;
    case Qt::RightButton: return TMouseButton::mbRight;
    case Qt::MiddleButton: return TMouseButton::mbMiddle;
    default: return std::nullopt;
  }
}

}  // namespace

// A Qt double click arrives as press, release, double click, release, with the third event in
// place of a second press. The control therefore sees MouseDown, Click, MouseUp, DblClick,
// MouseDown with ssDouble, Click, MouseUp. The result is true for other buttons too, although no
// method is called for their presses and releases.
bool DeliverMouseEvent(TControl& control, QEvent& event) {
  const QEvent::Type type = event.type();
  if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease &&
      type != QEvent::MouseButtonDblClick && type != QEvent::MouseMove)
    return false;
  auto& e = static_cast<QMouseEvent&>(event);
  // Rounds to the nearest pixel, so x = 99.6 becomes 100.
  const QPoint at = e.position().toPoint();
  TShiftState shift = ShiftOf(e);
  const std::optional<TMouseButton> button = ButtonOf(e);
  PeerCall(control, [&] {
    switch (type) {
      case QEvent::MouseMove:
        control.MouseMove(shift, at.x(), at.y());
        break;
      case QEvent::MouseButtonDblClick:
        // The second press of a double click: the double click first, then the press.
        if (button == TMouseButton::mbLeft) control.DblClick();
        shift.Include(TShiftStateFlag::ssDouble);
        if (button) control.MouseDown(*button, shift, at.x(), at.y());
        break;
      case QEvent::MouseButtonPress:
        if (button) control.MouseDown(*button, shift, at.x(), at.y());
        break;
      default: {
        if (!button) break;
        // Qt sends the release to the widget that was pressed even when the pointer has left it,
        // so the position must be tested. The right and bottom edges are outside: at width 100, x
        // = 99 clicks and x = 100 does not.
        const bool inside = at.x() >= 0 && at.y() >= 0 && at.x() < control.Width() && at.y() < control.Height();
        if (button == TMouseButton::mbLeft && inside) control.Click();
        // Runs after Click, whose handler may have closed the form; PeerCall keeps the form from
        // being freed until this has returned.
        control.MouseUp(*button, shift, at.x(), at.y());
      }
    }
  });
  return true;
}
