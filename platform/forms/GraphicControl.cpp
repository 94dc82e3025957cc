/*
 * A paint runs from Qt's paint event through the peer to PaintOn, which gives the canvas its
 * device, calls the virtual Paint and takes the device away again. PaintOn and PaintNow share the
 * painting_ flag, so a paint cannot start inside another. Mouse events go to the control first and
 * reach QWidget only when it does not take them.
 */
#include "platform/forms/GraphicControl.h"

#include <QPaintEvent>
#include <QPainter>

#include "platform/forms/PeerWidgets.h"
#include "platform/graphics/PainterDevice.h"
#include "platform/graphics/Screen.h"

const TClassInfo& TGraphicControl::StaticClass() {
  static const TClassInfo info("TGraphicControl", &TControl::StaticClass(), nullptr);
  return info;
}

TGraphicControl::TGraphicControl(TComponent* owner) : TControl(owner) {}

TGraphicControl::~TGraphicControl() { Destroying(); }

void TGraphicControl::PaintOn(TCanvasDevice& device) {
  if (painting_) return;
  painting_ = true;
  canvas_.SetDevice(&device);
  // A destructor does the clean-up so that it also happens when Paint throws. Otherwise the canvas
  // would keep a pointer to a dead device and painting_ would block later paints.
  struct TEnd {
    TGraphicControl& c;
    ~TEnd() {
      c.canvas_.SetDevice(nullptr);
      c.painting_ = false;
    }
  } end{*this};
  Paint();
}

void TGraphicControl::Invalidate() {
  if (QWidget* w = Peer()) w->update();
}

void TGraphicControl::PaintNow() {
  if (painting_) return;
  if (QWidget* w = Peer(); w && w->isVisible()) w->repaint();
}

QWidget* TGraphicControl::CreatePeer(QWidget* parentPeer) { return new TGraphicControlWidget(*this, parentPeer); }

// ---- the peer

TGraphicControlWidget::TGraphicControlWidget(TGraphicControl& control, QWidget* parent)
    : QWidget(parent), control_(control) {
  setMouseTracking(true);
}

void TGraphicControlWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const int dpi = ScreenPixelsPerInch();
  TPainterDevice device(painter, dpi, dpi, {width(), height()});
  GuardedCall([&] { control_.PaintOn(device); });
}

bool TGraphicControlWidget::event(QEvent* e) {
  // Mouse input stays with the control it falls on, as on the platform: the parent does not
  // see it as well.
  if (DeliverMouseEvent(control_, *e)) {
    e->accept();
    return true;
  }
  return QWidget::event(e);
}
