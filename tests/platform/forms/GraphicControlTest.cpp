// The graphic control: its peer's paint event draws through the control's canvas, an
// exception from Paint goes to the application's handler instead of Qt's event loop, and
// mouse input stays with the control it falls on.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QMouseEvent>
#include <string>
#include <vector>

#include "platform/forms/Application.h"
#include "platform/forms/Forms.h"
#include "platform/forms/GraphicControl.h"
#include "platform/forms/ScrollBox.h"
#include "platform/graphics/PainterDevice.h"
#include "platform/rtl/Exceptions.h"

namespace {

// Paints a red square at (10, 10)-(20, 20), or fails when asked to.
class TSquare : public TGraphicControl {
 public:
  using TGraphicControl::TGraphicControl;
  bool Fail = false;
  // Goes up on entry to Paint, ahead of the nested PaintNow and the throw, so a paint that fails
  // is counted as well.
  int Paints = 0;

 protected:
  void Paint() override {
    ++Paints;
    PaintNow();  // a paint asked for while painting does nothing
    if (Fail) throw EInvalidOperation("paint failed");
    Canvas().Brush().SetColor(clRed);
    Canvas().FillRect(Rect(10, 10, 20, 20));
  }
};

// Collects the message of each exception that reaches the application's handler, so a test can
// tell that an error was reported and did not escape through Qt.
class GraphicControl : public ::testing::Test {
 protected:
  void SetUp() override {
    TApplication::Instance().Initialize();
    TApplication::Instance().OnException = [this](const std::exception& e) { errors.push_back(e.what()); };
  }
  // The handler captures this fixture, and the application object outlives it. Left in place, it
  // would write to a destroyed vector in a later test.
  void TearDown() override { TApplication::Instance().OnException = nullptr; }
  std::vector<std::string> errors;
};

// Delivers one mouse event synchronously, so its handlers have run on return. As in Qt, a release
// no longer lists its button among those held, while a press does.
void Press(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButton button) {
  QMouseEvent e(type, QPointF(at), w->mapToGlobal(QPointF(at)), button,
                type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button), Qt::NoModifier);
  QCoreApplication::sendEvent(w, &e);
}

TEST_F(GraphicControl, ThePaintEventDrawsThroughTheCanvasAndKeepsErrorsFromQt) {
  TForm form(nullptr);
  form.SetBounds(0, 0, 200, 200);
  auto* square = new TSquare(&form);
  square->SetParent(&form);
  square->SetBounds(30, 40, 50, 50);
  form.Show();
  QCoreApplication::processEvents();  // the window is exposed
  ASSERT_NE(square->Peer(), nullptr);
  // How often showing a window paints depends on the platform, so later counts are compared with
  // this one and not with a fixed number.
  const int shown = square->Paints;
  square->PaintNow();
  // Exactly one more: PaintNow paints before it returns, and the nested call inside Paint adds
  // nothing.
  EXPECT_EQ(square->Paints, shown + 1) << "painted at once";
  const QImage shot = form.Peer()->grab().toImage();
  // The control sits at (30, 40) and fills 10 to 19 on both axes, so its point (15, 15) is form
  // pixel (45, 55).
  EXPECT_EQ(shot.pixelColor(30 + 15, 40 + 15), QColor(Qt::red));
  EXPECT_NE(shot.pixelColor(30 + 25, 40 + 25), QColor(Qt::red)) << "the form shows where nothing was drawn";
  EXPECT_NE(shot.pixelColor(30 + 20, 40 + 15), QColor(Qt::red)) << "right edges are exclusive";

  square->Fail = true;
  // The count is taken afresh because grabbing the form may have painted the square again.
  const int before = square->Paints;
  square->PaintNow();
  // The failing paint was entered, and PaintNow returned normally although Paint threw.
  EXPECT_GT(square->Paints, before);
  ASSERT_FALSE(errors.empty());
  EXPECT_EQ(errors.back(), "paint failed");
  EXPECT_EQ(square->Canvas().Device(), nullptr) << "the canvas draws nothing outside a paint";

  // Painting elsewhere, as a tool would.
  square->Fail = false;
  TImageDevice device(50, 50, 96);
  square->PaintOn(device);
  // The pixel is in the control's own coordinates: painting on another device leaves out the
  // offset (30, 40) it has on the form.
  EXPECT_EQ(device.TakeImage().pixelColor(12, 12), QColor(Qt::red));
}

TEST_F(GraphicControl, MouseInputStaysWithTheControlItFallsOn) {
  TForm form(nullptr);
  form.SetBounds(0, 0, 300, 300);
  auto* box = new TScrollBox(&form);
  box->SetParent(&form);
  box->SetBounds(0, 0, 250, 250);
  auto* square = new TSquare(&form);
  // The form is passed to the constructor, but the box is the parent, so a press the square let
  // through would fall to the box.
  square->SetParent(box);
  square->SetBounds(20, 30, 60, 60);
  form.Show();
  std::vector<std::string> seen;
  square->OnMouseDown.Handler = [&](TObject* s, TMouseButton b, TShiftState shift, int x, int y) {
    EXPECT_EQ(s, square);
    seen.push_back("down " + std::to_string(int(b)) + " " + std::to_string(x) + "," + std::to_string(y) +
                   (shift.Contains(TShiftStateFlag::ssDouble) ? " double" : ""));
  };
  square->OnMouseUp.Handler = [&](TObject*, TMouseButton, TShiftState, int x, int y) {
    seen.push_back("up " + std::to_string(x) + "," + std::to_string(y));
  };
  square->OnClick.Handler = [&](TObject*) { seen.push_back("click"); };
  square->OnDblClick.Handler = [&](TObject*) { seen.push_back("dblclick"); };
  square->OnMouseMove.Handler = [&](TObject*, TShiftState, int x, int y) {
    seen.push_back("move " + std::to_string(x) + "," + std::to_string(y));
  };
  // Would add "box down" if a press travelled on to the parent; the expected list has no such
  // entry.
  box->OnMouseDown.Handler = [&](TObject*, TMouseButton, TShiftState, int, int) { seen.push_back("box down"); };

  QWidget* w = square->Peer();
  Press(w, QEvent::MouseButtonPress, {5, 6}, Qt::LeftButton);
  Press(w, QEvent::MouseButtonRelease, {5, 6}, Qt::LeftButton);
  Press(w, QEvent::MouseButtonDblClick, {5, 6}, Qt::LeftButton);
  Press(w, QEvent::MouseButtonRelease, {70, 6}, Qt::LeftButton);  // let go outside: no click
  Press(w, QEvent::MouseButtonPress, {1, 2}, Qt::RightButton);
  Press(w, QEvent::MouseMove, {3, 4}, Qt::NoButton);
  // The order matters: a click comes before its button-up, and a double click before the second
  // button-down, which carries ssDouble. The release at x = 70 lies outside the 60 pixel width,
  // yet the square still gets its button-up.
  const std::vector<std::string> expected = {"down 0 5,6", "click",      "up 5,6",    "dblclick",
                                             "down 0 5,6 double", "up 70,6", "down 1 1,2", "move 3,4"};
  EXPECT_EQ(seen, expected);
}

}  // namespace
