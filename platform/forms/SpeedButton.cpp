/*
 * A button shown by a QToolButton that takes no focus and, with a GroupIndex other than 0, can
 * stay down. A click on the widget runs Click, which settles down_ through SetDown before the base
 * class acts on the click. UpdatePeer copies the model's state to the widget.
 */
#include <QToolButton>

#include "platform/forms/Buttons.h"
#include "platform/rtl/QtText.h"

const TClassInfo& TSpeedButton::StaticClass() {
  static const TClassInfo info(
      "TSpeedButton", &TControl::StaticClass(), ComponentFactory<TSpeedButton>(),
      {CaptionProperty(),
       props::Boolean<TSpeedButton>("Flat", &TSpeedButton::Flat, &TSpeedButton::SetFlat, false),
       props::Integer<TSpeedButton>("GroupIndex", &TSpeedButton::GroupIndex, &TSpeedButton::SetGroupIndex, 0),
       props::Boolean<TSpeedButton>("AllowAllUp", &TSpeedButton::AllowAllUp, &TSpeedButton::SetAllowAllUp, false),
       props::Boolean<TSpeedButton>("Down", &TSpeedButton::Down, &TSpeedButton::SetDown, false),
       props::Inert("Glyph.Data"), props::Inert("Layout"), props::Inert("Margin"), props::Inert("NumGlyphs"),
       props::Inert("Spacing"), props::Inert("Transparent")});
  return info;
}

TSpeedButton::TSpeedButton(TComponent* owner) : TControl(owner) {
  captionFollowsName_ = true;
  SetBounds(0, 0, 23, 22);
}

void TSpeedButton::SetFlat(bool v) {
  flat_ = v;
  UpdatePeer();
}

void TSpeedButton::SetDown(bool v) {
  if (groupIndex_ == 0) v = false;  // only a grouped button stays down
  if (v == down_) return;
  down_ = v;
  // A group is the speed buttons of one parent with the same GroupIndex. While loading, the others
  // are left alone, so their own stored Down values stand.
  if (v && Parent() && !IsLoading())
    for (TControl* c : Parent()->ControlList())
      if (auto* other = dynamic_cast<TSpeedButton*>(c); other && other != this && other->groupIndex_ == groupIndex_) {
        other->down_ = false;
        other->UpdatePeer();
      }
  UpdatePeer();
}

void TSpeedButton::Click() {
  // An up button always goes down. One that is down gives !true || !allowAllUp_, so it comes up
  // only with AllowAllUp.
  if (groupIndex_ != 0) SetDown(!down_ || !allowAllUp_);
  TControl::Click();
}

QWidget* TSpeedButton::CreatePeer(QWidget* parentPeer) {
  auto* b = new QToolButton(parentPeer);
  b->setFocusPolicy(Qt::NoFocus);
  b->setToolButtonStyle(Qt::ToolButtonTextOnly);
  QObject::connect(b, &QToolButton::clicked, b, [this] { GuardedCall([this] { Click(); }); });
  return b;
}

void TSpeedButton::UpdatePeer() {
  TControl::UpdatePeer();
  auto* b = qobject_cast<QToolButton*>(Peer());
  if (!b) return;
  // "&Close": the ampersand marks the mnemonic, as a Qt text does.
  b->setText(ToQString(Text()));
  b->setAutoRaise(flat_);
  // Checkable goes first, as Qt ignores setChecked on a button that is not. setChecked does not
  // emit clicked, so this never leads back into Click.
  b->setCheckable(groupIndex_ != 0);
  b->setChecked(down_);
}
