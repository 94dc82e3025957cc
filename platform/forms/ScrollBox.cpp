/*
 * Works out the scrolled area, its bars and its positions in the model and mirrors them in a
 * QAbstractScrollArea. Setters store a value and call ScrollAreaChanged, which clamps both
 * positions and has the peer Sync. Scrolling by the user goes the other way, from scrollContentsBy
 * to ScrolledByPeer, and the peer's syncing_ flag keeps a Sync from being reported back as such a
 * scroll. While the box loads, clamping and syncing wait for Loaded.
 */
#include "platform/forms/ScrollBox.h"

#include <QApplication>
#include <QScrollBar>
#include <QStyle>
#include <algorithm>

#include "platform/classes/ClassInfo.h"
#include "platform/forms/PeerWidgets.h"

const TEnumInfo BorderStyleNames{{"bsNone", "bsSingle"}};

namespace {
constexpr int kBorder = 2;  // a sunken edge of the single border, on each side
}

// ---- TControlScrollBar

const TClassInfo& TControlScrollBar::StaticClass() {
  // Range is stored only without AutoScroll, since with it the getter gives the children's extent
  // and not range_.
  static const TClassInfo info(
      "TControlScrollBar", &TPersistent::StaticClass(), nullptr,
      {props::Integer<TControlScrollBar>("Position", &TControlScrollBar::Position, &TControlScrollBar::SetPosition, 0),
       props::Integer<TControlScrollBar>("Range", &TControlScrollBar::Range, &TControlScrollBar::SetRange, 0)
           .StoredWhen([](TObject& o) { return !static_cast<TControlScrollBar&>(o).box_.AutoScroll(); }),
       props::Boolean<TControlScrollBar>("Tracking", &TControlScrollBar::Tracking, &TControlScrollBar::SetTracking,
                                         false),
       props::Boolean<TControlScrollBar>("Visible", &TControlScrollBar::Visible, &TControlScrollBar::SetVisible, true),
       props::Integer<TControlScrollBar>("Increment", &TControlScrollBar::Increment,
                                         &TControlScrollBar::SetIncrement, 8),
       // Looks of the original platform's bars, without effect here.
       props::Inert("Margin"), props::Inert("Size"), props::Inert("Style"), props::Inert("ThumbSize"),
       props::Inert("Smooth"), props::Inert("ButtonSize"), props::Inert("Color"), props::Inert("ParentColor")});
  return info;
}

// With a Range of 300 and 100 pixels visible the highest position is 200, so 250 is stored as 200.
void TControlScrollBar::SetPosition(int v) {
  // While loading, the children that make the range may not be there yet: Loaded clamps.
  if (!box_.IsLoading()) v = std::clamp(v, 0, box_.MaxPosition(kind_));
  if (v == position_) return;
  position_ = v;
  box_.ScrollAreaChanged();
}

// A range set by hand stays in range_ while AutoScroll is on and counts again once it is off.
int TControlScrollBar::Range() const { return box_.AutoScroll() ? box_.ChildrenExtent(kind_) : range_; }

void TControlScrollBar::SetRange(int v) {
  range_ = std::max(0, v);
  box_.ScrollAreaChanged();
}

void TControlScrollBar::SetTracking(bool v) {
  tracking_ = v;
  box_.ScrollAreaChanged();
}

void TControlScrollBar::SetVisible(bool v) {
  visible_ = v;
  box_.ScrollAreaChanged();
}

void TControlScrollBar::SetIncrement(int v) {
  increment_ = std::max(1, v);
  box_.ScrollAreaChanged();
}

bool TControlScrollBar::IsScrollBarVisible() const {
  const TScrollBox::TLayout l = box_.Layout();
  return kind_ == TScrollBarKind::sbHorizontal ? l.Horizontal : l.Vertical;
}

void TControlScrollBar::Assign(const TPersistent& source) {
  if (auto* o = dynamic_cast<const TControlScrollBar*>(&source)) {
    // The fields are copied directly, not through the setters, so the area is worked out once,
    // with all the new values in place. The position is then clamped to what this box allows; box_
    // and kind_ stay as they are.
    range_ = o->range_;
    tracking_ = o->tracking_;
    visible_ = o->visible_;
    increment_ = o->increment_;
    position_ = o->position_;
    box_.ScrollAreaChanged();
    return;
  }
  TPersistent::Assign(source);
}

// ---- TScrollBox

const TClassInfo& TScrollBox::StaticClass() {
  static const TClassInfo info(
      "TScrollBox", &TWinControl::StaticClass(), ComponentFactory<TScrollBox>(),
      {props::Boolean<TScrollBox>("AutoScroll", &TScrollBox::AutoScroll, &TScrollBox::SetAutoScroll, true),
       props::Enum<TScrollBox, TBorderStyle>("BorderStyle", BorderStyleNames, &TScrollBox::BorderStyle,
                                             &TScrollBox::SetBorderStyle, TBorderStyle::bsSingle),
       props::Object<TScrollBox>("HorzScrollBar", [](TScrollBox& b) { return &b.HorzScrollBar(); }),
       props::Object<TScrollBox>("VertScrollBar", [](TScrollBox& b) { return &b.VertScrollBar(); }),
       props::Event<TControl>("OnDblClick", &TControl::OnDblClick),
       props::Event<TControl>("OnMouseDown", &TControl::OnMouseDown),
       props::Event<TControl>("OnMouseMove", &TControl::OnMouseMove),
       props::Event<TControl>("OnMouseUp", &TControl::OnMouseUp),
       props::Event<TControl>("OnDragDrop", &TControl::OnDragDrop),
       props::Event<TControl>("OnDragOver", &TControl::OnDragOver),
       props::Event<TControl>("OnEndDrag", &TControl::OnEndDrag),
       props::Event<TControl>("OnResize", &TControl::OnResize),
       props::Inert("AutoSize"), props::Inert("BevelEdges"), props::Inert("BevelInner"),
       props::Inert("BevelOuter"), props::Inert("BevelKind"), props::Inert("BevelWidth"),
       props::Inert("PopupMenu")});
  return info;
}

TScrollBox::TScrollBox(TComponent* owner) : TWinControl(owner) {
  SetBounds(0, 0, 185, 41);
  SetColor(clBtnFace);
}

TScrollBox::~TScrollBox() { Destroying(); }

void TScrollBox::SetAutoScroll(bool v) {
  autoScroll_ = v;
  ScrollAreaChanged();
}

void TScrollBox::SetBorderStyle(TBorderStyle v) {
  borderStyle_ = v;
  ScrollAreaChanged();
}

int TScrollBox::ScrollBarSize() {
  // A style exists only with a QApplication; a plain QCoreApplication, or none, gets the fixed 16.
  if (qobject_cast<QApplication*>(QCoreApplication::instance()))
    return QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  return 16;
}

TScrollBox::TLayout TScrollBox::Layout() const {
  const int border = borderStyle_ == TBorderStyle::bsSingle ? kBorder : 0;
  const int w = std::max(0, Width() - 2 * border), h = std::max(0, Height() - 2 * border);
  const int rangeW = horz_.Range(), rangeH = vert_.Range();
  const int bar = ScrollBarSize();
  // Example: a 104x104 box with the single border has 100x100 inside. With 16-pixel bars and an
  // area of 150x90, only the horizontal bar is needed at first; it leaves 84 pixels of height, 90
  // no longer fits, and the vertical bar shows too. The visible part is then 84x84.
  bool horizontal = horz_.Visible() && rangeW > w;
  bool vertical = vert_.Visible() && rangeH > h;
  // A bar takes room from the other side, which may then need its bar too.
  if (horizontal && !vertical) vertical = vert_.Visible() && rangeH > h - bar;
  // One check each way is enough: if the line above has just added the vertical bar, the
  // horizontal one is already on.
  if (vertical && !horizontal) horizontal = horz_.Visible() && rangeW > w - bar;
  return {std::max(0, w - (vertical ? bar : 0)), std::max(0, h - (horizontal ? bar : 0)), horizontal, vertical};
}

int TScrollBox::ClientWidth() const { return Layout().ClientWidth; }
int TScrollBox::ClientHeight() const { return Layout().ClientHeight; }

// Layout calls this through Range, so it must not ask for the client size, which would call Layout
// again without end. Children lying wholly left of or above the origin add nothing, as the extent
// starts at 0.
int TScrollBox::ChildrenExtent(TScrollBarKind kind) const {
  int extent = 0;
  for (TControl* c : ControlList()) {
    // Aligned children fill the visible part; they never make it scroll.
    if (!c->Visible() || c->Align() != TAlign::alNone) continue;
    extent = std::max(extent, kind == TScrollBarKind::sbHorizontal ? c->Left() + c->Width() : c->Top() + c->Height());
  }
  return extent;
}

int TScrollBox::MaxPosition(TScrollBarKind kind) const {
  const TLayout l = Layout();
  return kind == TScrollBarKind::sbHorizontal ? std::max(0, horz_.Range() - l.ClientWidth)
                                              : std::max(0, vert_.Range() - l.ClientHeight);
}

void TScrollBox::ScrollAreaChanged() {
  if (IsDestroying() || IsLoading()) return;
  // Written straight to position_, because SetPosition would call back into this method. If the
  // range shrinks from 300 to 250 with 100 visible, a position of 200 becomes 150.
  horz_.position_ = std::clamp(horz_.position_, 0, MaxPosition(TScrollBarKind::sbHorizontal));
  vert_.position_ = std::clamp(vert_.position_, 0, MaxPosition(TScrollBarKind::sbVertical));
  if (auto* w = dynamic_cast<TScrollBoxWidget*>(Peer()); w && !fromPeer_) w->Sync();
}

void TScrollBox::ScrollInView(const TControl& control) {
  const TLayout l = Layout();
  // Moves no further than needed. With 100 visible at position 0, a control at 120..150 gives
  // min(120, 50) = 50, so its end just shows. One at 120..300 is too long to fit and gives
  // min(120, 200) = 120, so its start shows.
  auto bring = [](TControlScrollBar& bar, int start, int end, int visible) {
    if (start < bar.Position())
      bar.SetPosition(start);
    else if (end > bar.Position() + visible)
      bar.SetPosition(std::min(start, end - visible));
  };
  bring(horz_, control.Left(), control.Left() + control.Width(), l.ClientWidth);
  bring(vert_, control.Top(), control.Top() + control.Height(), l.ClientHeight);
}

void TScrollBox::ChildBoundsChanged(TControl&) { ScrollAreaChanged(); }

void TScrollBox::BoundsChanged(bool resized) {
  // Done before the base class, so that whatever it does on a resize finds positions that fit the
  // new size.
  ScrollAreaChanged();
  TWinControl::BoundsChanged(resized);
}

void TScrollBox::Loaded() {
  TWinControl::Loaded();
  // Comes after the base class's Loaded, as ScrollAreaChanged does nothing while IsLoading()
  // holds.
  ScrollAreaChanged();
}

void TScrollBox::ScrolledByPeer(int horizontal, int vertical) {
  fromPeer_ = true;
  // Stored without a Sync, since the widget's bars already stand at these values.
  horz_.position_ = std::clamp(horizontal, 0, MaxPosition(TScrollBarKind::sbHorizontal));
  vert_.position_ = std::clamp(vertical, 0, MaxPosition(TScrollBarKind::sbVertical));
  fromPeer_ = false;
}

QWidget* TScrollBox::CreatePeer(QWidget* parentPeer) { return new TScrollBoxWidget(*this, parentPeer); }

QWidget* TScrollBox::ChildPeerParent() const {
  auto* w = dynamic_cast<TScrollBoxWidget*>(Peer());
  // Children's widgets sit on the content widget, so moving that one widget scrolls them all.
  return w ? w->Content() : nullptr;
}

void TScrollBox::UpdatePeer() {
  TWinControl::UpdatePeer();
  if (auto* w = dynamic_cast<TScrollBoxWidget*>(Peer())) w->Sync();
}

// ---- the peer

TScrollBoxWidget::TScrollBoxWidget(TScrollBox& box, QWidget* parent)
    : QAbstractScrollArea(parent), box_(box), content_(new QWidget(viewport())) {
  viewport()->setBackgroundRole(QPalette::Window);
  viewport()->setAutoFillBackground(true);
  // Qt does not pass mouse tracking on to child widgets, so the viewport, the content and the area
  // each turn it on.
  viewport()->setMouseTracking(true);
  content_->setMouseTracking(true);
  setMouseTracking(true);
}

void TScrollBoxWidget::Sync() {
  // Setting the bars below can call scrollContentsBy while only some are up to date; the flag
  // keeps those values from reaching the model.
  syncing_ = true;
  if (box_.BorderStyle() == TBorderStyle::bsSingle) {
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(kBorder);
  } else {
    setFrameStyle(QFrame::NoFrame);
  }
  const TControlScrollBar& h = box_.HorzScrollBar();
  const TControlScrollBar& v = box_.VertScrollBar();
  // Always on or always off, never as needed: Qt would otherwise decide for itself and could
  // differ from Layout.
  setHorizontalScrollBarPolicy(h.IsScrollBarVisible() ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(v.IsScrollBarVisible() ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  const int cw = box_.ClientWidth(), ch = box_.ClientHeight();
  // Never smaller than the visible part, so children aligned to fill it are not cut off when Range
  // is less.
  content_->resize(std::max(cw, h.Range()), std::max(ch, v.Range()));
  auto apply = [](QScrollBar* bar, const TControlScrollBar& model, int visible) {
    // The range comes before the value, because a QScrollBar clamps to its current range: going
    // from 0..50 to 0..200 at position 150, the other order would stop at 50.
    bar->setRange(0, std::max(0, model.Range() - visible));
    bar->setPageStep(std::max(1, visible));
    bar->setSingleStep(model.Increment());
    bar->setTracking(model.Tracking());
    bar->setValue(model.Position());
  };
  apply(horizontalScrollBar(), h, cw);
  apply(verticalScrollBar(), v, ch);
  // Needed because scrollContentsBy is not called when no bar changed its value.
  content_->move(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
  syncing_ = false;
}

void TScrollBoxWidget::scrollContentsBy(int, int) {
  const int h = horizontalScrollBar()->value(), v = verticalScrollBar()->value();
  // Placed from the bars' values and not by the deltas: at 40 the content lies at -40, however it
  // got there.
  content_->move(-h, -v);
  if (!syncing_) GuardedCall([&] { box_.ScrolledByPeer(h, v); });
}

bool TScrollBoxWidget::viewportEvent(QEvent* e) {
  if (DeliverMouseEvent(box_, *e)) {
    e->accept();
    return true;
  }
  return QAbstractScrollArea::viewportEvent(e);
}

// Skips QAbstractScrollArea's handler, which would scroll on arrow and page keys. QWidget's
// ignores the event, and so Qt offers it to the parent.
void TScrollBoxWidget::keyPressEvent(QKeyEvent* e) { QWidget::keyPressEvent(e); }
