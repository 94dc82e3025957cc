/*
 * Holds a range and a position as plain numbers and mirrors them in a QProgressBar. The setters
 * keep Min <= Position <= Max and then call UpdatePeer, which copies all three to the widget if
 * there is one.
 */
#include <QProgressBar>
#include <algorithm>

#include "platform/forms/ComCtrls.h"

const TClassInfo& TProgressBar::StaticClass() {
  static const TClassInfo info(
      "TProgressBar", &TWinControl::StaticClass(), ComponentFactory<TProgressBar>(),
      {props::Integer<TProgressBar>("Min", &TProgressBar::Min, &TProgressBar::SetMin, 0),
       props::Integer<TProgressBar>("Max", &TProgressBar::Max, &TProgressBar::SetMax, 100),
       props::Integer<TProgressBar>("Position", &TProgressBar::Position, &TProgressBar::SetPosition, 0),
       props::Inert("Step"), props::Inert("Smooth"), props::Inert("Orientation"), props::Inert("BarColor"),
       props::Inert("BackgroundColor"), props::Inert("MarqueeInterval"), props::Inert("State"),
       props::Inert("Style")});
  return info;
}

TProgressBar::TProgressBar(TComponent* owner) : TWinControl(owner) { SetBounds(0, 0, 150, 16); }

void TProgressBar::SetMin(int v) {
  min_ = v;
  // The limit set last wins: from 0..100 at 40, a Min of 120 lifts Max and Position to 120 too.
  // This must precede std::clamp, which is undefined when its bounds are crossed.
  if (max_ < min_) max_ = min_;
  position_ = std::clamp(position_, min_, max_);
  UpdatePeer();
}

void TProgressBar::SetMax(int v) {
  max_ = v;
  if (min_ > max_) min_ = max_;
  position_ = std::clamp(position_, min_, max_);
  UpdatePeer();
}

void TProgressBar::SetPosition(int v) {
  position_ = std::clamp(v, min_, max_);
  UpdatePeer();
}

QWidget* TProgressBar::CreatePeer(QWidget* parentPeer) {
  auto* bar = new QProgressBar(parentPeer);
  bar->setTextVisible(false);
  return bar;
}

void TProgressBar::UpdatePeer() {
  TWinControl::UpdatePeer();
  if (auto* bar = qobject_cast<QProgressBar*>(Peer())) {
    // The range goes first, because QProgressBar ignores a value outside its current range.
    bar->setRange(min_, max_);
    bar->setValue(position_);
  }
}
