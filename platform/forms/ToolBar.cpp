// The tool bar and its buttons.
#include <QPainter>
#include <QToolButton>
#include <algorithm>

#include "platform/forms/ComCtrls.h"
#include "platform/forms/ImgList.h"
#include "platform/forms/PeerWidgets.h"
#include "platform/rtl/QtText.h"

const TEnumInfo ToolButtonStyleNames{{"tbsButton", "tbsCheck", "tbsDropDown", "tbsSeparator", "tbsDivider"}};

// ---- TToolButton

const TClassInfo& TToolButton::StaticClass() {
  static const TClassInfo info(
      "TToolButton", &TControl::StaticClass(), ComponentFactory<TToolButton>(),
      {CaptionProperty(),
       props::Enum<TToolButton, TToolButtonStyle>("Style", ToolButtonStyleNames, &TToolButton::Style,
                                                  &TToolButton::SetStyle, TToolButtonStyle::tbsButton),
       props::Boolean<TToolButton>("Grouped", &TToolButton::Grouped, &TToolButton::SetGrouped, false),
       props::Boolean<TToolButton>("AllowAllUp", &TToolButton::AllowAllUp, &TToolButton::SetAllowAllUp, false),
       props::Boolean<TToolButton>("Down", &TToolButton::Down, &TToolButton::SetDown, false),
       props::Integer<TToolButton>("ImageIndex", &TToolButton::ImageIndex, &TToolButton::SetImageIndex, -1),
       props::Inert("AutoSize"), props::Inert("DropdownMenu"), props::Inert("Indeterminate"),
       props::Inert("Marked"), props::Inert("MenuItem"), props::Inert("Wrap"), props::Inert("PopupMenu")});
  return info;
}

TToolButton::TToolButton(TComponent* owner) : TControl(owner) {
  captionFollowsName_ = true;
  SetBounds(0, 0, 23, 22);
}

TToolBar* TToolButton::ToolBar() const { return dynamic_cast<TToolBar*>(Parent()); }

void TToolButton::SetStyle(TToolButtonStyle v) {
  if (v == style_) return;
  // Taken before the style changes, so that going from one gap style to another keeps the width.
  const bool wasGap = IsGap();
  style_ = v;
  // A gap is narrow unless a width is given after the style.
  if (IsGap() && !wasGap && !IsLoading()) SetWidth(8);
  if (QWidget* w = Peer()) {
    // Another kind of widget stands for it now.
    SetPeer(nullptr);
    // The button has already let go of its peer here, so it cannot reach the widget while that is
    // deleted.
    delete w;
    // A new widget is made at once only if the parent already has one to hold it.
    if (Parent() && Parent()->HandleAllocated()) HandleNeeded();
  }
  // The style decides whether the bar or the button sets the width, so the row is laid out again.
  if (TToolBar* bar = ToolBar()) bar->ChildBoundsChanged(*this);
}

// Finds the run of neighbouring grouped check buttons that this one belongs to, itself included.
// Anything else in between ends the run: with A, B, a separator and C, the group of B is A and B.
// The result is empty for a button without a bar or one that is not a grouped check button.
std::vector<TToolButton*> TToolButton::Group() const {
  std::vector<TToolButton*> group;
  TToolBar* bar = ToolBar();
  if (!bar || !grouped_ || style_ != TToolButtonStyle::tbsCheck) return group;
  const auto& controls = bar->ControlList();
  auto at = std::find(controls.begin(), controls.end(), this);
  auto member = [](TControl* c) {
    auto* b = dynamic_cast<TToolButton*>(c);
    return b && b->grouped_ && b->style_ == TToolButtonStyle::tbsCheck ? b : nullptr;
  };
  // Walks back to the start of the run; the loop after it then collects forwards from there.
  auto first = at;
  while (first != controls.begin() && member(*(first - 1))) --first;
  for (auto it = first; it != controls.end() && member(*it); ++it) group.push_back(member(*it));
  return group;
}

void TToolButton::SetDown(bool v) {
  if (v == down_) return;
  down_ = v;
  // Only pressing releases the others. During loading each button keeps the state it is given.
  if (v && !IsLoading())
    for (TToolButton* other : Group())
      if (other != this && other->down_) {
        // Set directly, since a released button has no group to look after and only its display
        // must follow.
        other->down_ = false;
        other->UpdatePeer();
      }
  UpdatePeer();
}

void TToolButton::SetImageIndex(int v) {
  imageIndex_ = v;
  UpdatePeer();
}

void TToolButton::Click() {
  // A gap swallows the click before it gets to TControl::Click.
  if (IsGap()) return;
  if (style_ == TToolButtonStyle::tbsCheck) {
    // A grouped button stays down when pressed again, unless its group may be all up.
    if (!down_)
      SetDown(true);
    else if (!grouped_ || allowAllUp_)
      SetDown(false);
    else
      UpdatePeer();  // the peer toggled itself: show the model's state again
  }
  // Comes last, so that whatever the click sets off sees the new Down state.
  TControl::Click();
}

QWidget* TToolButton::CreatePeer(QWidget* parentPeer) {
  if (IsGap()) return new TToolGapWidget(*this, parentPeer);
  auto* b = new QToolButton(parentPeer);
  // Without this, pressing a button could take the keyboard focus from the control the user is
  // working in.
  b->setFocusPolicy(Qt::NoFocus);
  QObject::connect(b, &QToolButton::clicked, b, [this] { GuardedCall([this] { Click(); }); });
  return b;
}

void TToolButton::UpdatePeer() {
  TControl::UpdatePeer();
  auto* b = qobject_cast<QToolButton*>(Peer());
  if (!b) {
    // A gap's widget has no button state to copy; a repaint is enough.
    if (Peer()) Peer()->update();
    return;
  }
  TToolBar* bar = ToolBar();
  b->setAutoRaise(bar && bar->Flat());
  // Must come before setChecked, which Qt ignores on a button that is not checkable. The other
  // styles show Down as a pressed look instead.
  b->setCheckable(style_ == TToolButtonStyle::tbsCheck);
  if (b->isCheckable())
    b->setChecked(down_);
  else
    b->setDown(down_);
  TImageList* images = bar ? bar->Images() : nullptr;
  QIcon icon = images ? images->Icon(imageIndex_) : QIcon();
  b->setIcon(icon);
  if (images) b->setIconSize(QSize(images->Width(), images->Height()));
  // With no bar, no image list or no picture at the index, the icon is null and the caption stands
  // in for it.
  b->setToolButtonStyle(icon.isNull() ? Qt::ToolButtonTextOnly : Qt::ToolButtonIconOnly);
  b->setText(ToQString(Text()));
}

TToolGapWidget::TToolGapWidget(TToolButton& button, QWidget* parent) : QWidget(parent), button_(button) {}

void TToolGapWidget::paintEvent(QPaintEvent*) {
  // Only a divider gets a line; other gaps stay blank.
  if (button_.Style() != TToolButtonStyle::tbsDivider) return;
  QPainter p(this);
  // In a gap 8 wide the dark line falls at 3 and the light one at 4, which looks like a groove.
  const int x = width() / 2 - 1;
  p.setPen(palette().color(QPalette::Dark));
  p.drawLine(x, 1, x, height() - 2);
  p.setPen(palette().color(QPalette::Light));
  p.drawLine(x + 1, 1, x + 1, height() - 2);
}

// ---- TToolBar

const TClassInfo& TToolBar::StaticClass() {
  static const TClassInfo info(
      "TToolBar", &TWinControl::StaticClass(), ComponentFactory<TToolBar>(),
      {CaptionProperty(),
       props::Boolean<TToolBar>("Flat", &TToolBar::Flat, &TToolBar::SetFlat, false),
       props::Boolean<TToolBar>("AutoSize", &TToolBar::AutoSize, &TToolBar::SetAutoSize, false),
       props::Integer<TToolBar>("BorderWidth", &TToolBar::BorderWidth, &TToolBar::SetBorderWidth, 0),
       props::Integer<TToolBar>("ButtonWidth", &TToolBar::ButtonWidth, &TToolBar::SetButtonWidth, 23),
       props::Integer<TToolBar>("ButtonHeight", &TToolBar::ButtonHeight, &TToolBar::SetButtonHeight, 22),
       props::Component<TToolBar, TImageList>("Images", &TToolBar::Images, &TToolBar::SetImages),
       props::Inert("EdgeBorders"), props::Inert("EdgeInner"), props::Inert("EdgeOuter"), props::Inert("Indent"),
       props::Inert("List"), props::Inert("ShowCaptions"), props::Inert("Transparent"), props::Inert("Wrapable"),
       props::Inert("DisabledImages"), props::Inert("HotImages"), props::Inert("Customizable")});
  return info;
}

TToolBar::TToolBar(TComponent* owner) : TWinControl(owner) {
  SetBounds(0, 0, 150, 29);
  SetAlign(TAlign::alTop);
  SetColor(clBtnFace);
}

TToolBar::~TToolBar() {
  Destroying();
  // The image list holds a callback that captures this bar, so it must be taken back before the
  // bar is gone.
  if (images_) images_->UnregisterChanges(this);
}

void TToolBar::SetFlat(bool v) {
  flat_ = v;
  // TToolButton::UpdatePeer reads Flat from the bar, so the buttons are refreshed in the same way
  // as after a change of images.
  ImagesChanged();
}

void TToolBar::SetAutoSize(bool v) {
  autoSize_ = v;
  Arrange();
}

void TToolBar::SetBorderWidth(int v) {
  borderWidth_ = std::max(0, v);
  Arrange();
}

void TToolBar::SetButtonWidth(int v) {
  buttonWidth_ = std::max(0, v);
  Arrange();
}

void TToolBar::SetButtonHeight(int v) {
  buttonHeight_ = std::max(0, v);
  Arrange();
}

void TToolBar::SetImages(TImageList* v) {
  if (v == images_) return;
  // The old list is let go of on both counts, or its later changes would still refresh this bar.
  if (images_) {
    images_->UnregisterChanges(this);
    images_->RemoveFreeNotification(this);
  }
  images_ = v;
  if (images_) {
    // The first call is for hearing of the list's removal, the second for hearing of changes in
    // it.
    images_->FreeNotification(this);
    images_->RegisterChanges(this, [this] { ImagesChanged(); });
  }
  ImagesChanged();
}

void TToolBar::Notification(TComponent* c, TOperation op) {
  TWinControl::Notification(c, op);
  if (op == TOperation::Remove && c == images_) {
    // Cleared before the refresh, so that the buttons fall back to their captions and do not use
    // the list that is going away.
    images_ = nullptr;
    ImagesChanged();
  }
}

void TToolBar::ImagesChanged() {
  if (IsDestroying()) return;
  for (TControl* c : ControlList())
    if (auto* b = dynamic_cast<TToolButton*>(c)) b->ImagesChanged();
}

int TToolBar::ButtonCount() const {
  return static_cast<int>(std::count_if(ControlList().begin(), ControlList().end(),
                                        [](TControl* c) { return dynamic_cast<TToolButton*>(c) != nullptr; }));
}

// Counts tool buttons only and skips other children. An index out of range gives null.
TToolButton* TToolBar::Buttons(int index) const {
  int n = 0;
  for (TControl* c : ControlList())
    if (auto* b = dynamic_cast<TToolButton*>(c); b && n++ == index) return b;
  return nullptr;
}

// Arrange moves the children itself and can so lead back here; arranging_ ends that circle.
void TToolBar::ChildBoundsChanged(TControl&) { Arrange(); }

void TToolBar::BoundsChanged(bool resized) {
  TWinControl::BoundsChanged(resized);
  // A mere move leaves the row as it is.
  if (resized) Arrange();
}

void TToolBar::Loaded() {
  TWinControl::Loaded();
  // Arrange returns early during loading, so the layout is caught up on here.
  Arrange();
  ImagesChanged();
}

// Puts the visible children in one row from left to right, without wrapping. With a border of 2
// and a button width of 23, a button, a gap of 8 and another button start at 2, 25 and 33.
void TToolBar::Arrange() {
  if (arranging_ || IsLoading() || IsDestroying()) return;
  arranging_ = true;
  int x = borderWidth_;
  for (TControl* c : ControlList()) {
    // A hidden control takes no room, so the next one moves up.
    if (!c->Visible()) continue;
    auto* b = dynamic_cast<TToolButton*>(c);
    // Buttons take the bar's width and height. A gap keeps its own width, and other controls keep
    // both of their measures.
    const int w = b && !b->IsGap() ? buttonWidth_ : c->Width();
    const int h = b ? buttonHeight_ : c->Height();
    c->SetBounds(x, borderWidth_, w, h);
    x += w;
  }
  // A button height of 22 and a border of 2 give 26. This runs while arranging_ is still set, so
  // that the resize does not start another round.
  if (autoSize_) SetHeight(buttonHeight_ + 2 * borderWidth_);
  arranging_ = false;
}

QWidget* TToolBar::CreatePeer(QWidget* parentPeer) {
  auto* w = new QWidget(parentPeer);
  w->setAutoFillBackground(true);
  return w;
}
