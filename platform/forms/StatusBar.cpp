// The status bar and its panels.
#include <QPainter>
#include <algorithm>

#include "platform/forms/ComCtrls.h"
#include "platform/forms/PeerWidgets.h"
#include "platform/graphics/Screen.h"
#include "platform/rtl/QtText.h"

// ---- TStatusPanel

const TClassInfo& TStatusPanel::StaticClass() {
  static const TClassInfo info(
      "TStatusPanel", &TCollectionItem::StaticClass(), nullptr,
      {props::Integer<TStatusPanel>("Width", &TStatusPanel::Width, &TStatusPanel::SetWidth, 50),
       props::Enum<TStatusPanel, TAlignment>("Alignment", AlignmentNames, &TStatusPanel::Alignment,
                                             &TStatusPanel::SetAlignment, TAlignment::taLeftJustify),
       props::String<TStatusPanel>("Text", &TStatusPanel::Text, &TStatusPanel::SetText),
       props::Inert("Bevel"), props::Inert("Style"), props::Inert("BiDiMode"), props::Inert("ParentBiDiMode")});
  return info;
}

void TStatusPanel::SetWidth(int v) {
  // A negative width becomes 0, so the running sum in PanelRect never moves left.
  width_ = std::max(0, v);
  Changed();
}

void TStatusPanel::SetAlignment(TAlignment v) {
  alignment_ = v;
  Changed();
}

void TStatusPanel::SetText(const std::string& v) {
  // Equal text returns early and so causes no change notice.
  if (v == text_) return;
  text_ = v;
  Changed();
}

// ---- TStatusBar

const TClassInfo& TStatusBar::StaticClass() {
  static const TClassInfo info(
      "TStatusBar", &TWinControl::StaticClass(), ComponentFactory<TStatusBar>(),
      {props::Collection<TStatusBar>("Panels", [](TStatusBar& b) { return &b.Panels(); }),
       props::Inert("SimplePanel"), props::Inert("SimpleText"), props::Inert("SizeGrip"),
       props::Inert("AutoHint"), props::Inert("UseSystemFont")});
  return info;
}

TStatusBar::TStatusBar(TComponent* owner) : TWinControl(owner) {
  SetBounds(0, 0, 150, 19);
  SetAlign(TAlign::alBottom);
  SetColor(clBtnFace);
  // A change the collection reports repaints the bar. The panel rectangles are worked out afresh
  // while painting, so no stored layout needs updating.
  panels_.OnChange = [this] { Repaint(); };
}

// Adds up the widths of the panels before this one to find its left edge. The last panel ignores
// its own width and runs to the bar's end: in a bar 150 wide, panels of 50 and 30 cover 0 to 50
// and 50 to 150. The index must name an existing panel.
TRect TStatusBar::PanelRect(int index) const {
  int left = 0;
  for (int i = 0; i < index; ++i) left += panels_[i].Width();
  const bool last = index == panels_.Count() - 1;
  // When earlier panels already pass the bar's end, max keeps the right edge from falling left of
  // the left one.
  const int right = last ? std::max(left, Width()) : left + panels_[index].Width();
  return {left, 0, right, Height()};
}

QWidget* TStatusBar::CreatePeer(QWidget* parentPeer) { return new TStatusBarWidget(*this, parentPeer); }

TStatusBarWidget::TStatusBarWidget(TStatusBar& bar, QWidget* parent) : QWidget(parent), bar_(bar) {}

void TStatusBarWidget::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), palette().color(QPalette::Window));
  p.setFont(bar_.Font().ToQFont(ScreenPixelsPerInch()));
  for (int i = 0; i < bar_.Panels().Count(); ++i) {
    const TStatusPanel& panel = bar_.Panels()[i];
    // A panel from 0 to 50 gets a box 48 wide, and one narrower than 2 gets a width of 0 rather
    // than a negative one.
    const TRect r = bar_.PanelRect(i);
    // A sunken panel, two pixels apart from the next.
    const QRect box(r.Left, 2, std::max(0, r.Width() - 2), std::max(0, height() - 2));
    // Dark lines at the top and left and light ones at the bottom and right give the sunken look.
    // The light pair is drawn second and so covers the two corners both pairs share.
    p.setPen(palette().color(QPalette::Dark));
    p.drawLine(box.topLeft(), box.topRight());
    p.drawLine(box.topLeft(), box.bottomLeft());
    p.setPen(palette().color(QPalette::Light));
    p.drawLine(box.bottomLeft(), box.bottomRight());
    p.drawLine(box.topRight(), box.bottomRight());
    const Qt::Alignment h = panel.Alignment() == TAlignment::taLeftJustify    ? Qt::AlignLeft
                            : panel.Alignment() == TAlignment::taRightJustify ? Qt::AlignRight
                                                                              : Qt::AlignHCenter;
    p.setPen(palette().color(QPalette::WindowText));
    // Three pixels on each side keep the text off the edge lines.
    p.drawText(box.adjusted(3, 0, -3, 0), h | Qt::AlignVCenter | Qt::TextSingleLine, ToQString(panel.Text()));
  }
}
