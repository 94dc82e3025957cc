// The scroll box: the scrolled area follows the children, bars show exactly when a side does
// not fit, positions are clamped, the peer shows what the model decides and reports where
// the user scrolled; the resize event; window definitions set the bars.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMouseEvent>
#include <QScrollBar>
#include <memory>
#include <vector>

#include "platform/classes/ClassRegistry.h"
#include "platform/classes/ComponentStreaming.h"
#include "platform/forms/Application.h"
#include "platform/forms/Forms.h"
#include "platform/forms/PeerWidgets.h"
#include "platform/forms/ScrollBox.h"
#include "platform/forms/StdCtrls.h"

namespace {

class ScrollBox : public ::testing::Test {
 protected:
  void SetUp() override {
    TApplication::Instance().Initialize();
    InitializeFormsModule();
  }
  // The bar's thickness comes from the platform, so expected sizes are worked out from it and not
  // written as numbers.
  static int Bar() { return TScrollBox::ScrollBarSize(); }
};

TEST_F(ScrollBox, BarsShowExactlyWhenASideDoesNotFit) {
  TScrollBox box(nullptr);
  box.SetBounds(0, 0, 204, 104);  // 200 by 100 inside the border
  auto* child = new TPanel(&box);
  child->SetParent(&box);
  struct Row {
    const char* name;
    int width, height;
    bool horizontal, vertical;
  };
  const int b = Bar();
  // The two bars depend on each other. At 201 by 100 the horizontal bar leaves only 100 - b of
  // height, so the vertical one must show too; at 201 by 100 - b the child still fits beside it.
  const std::vector<Row> rows = {
      {"fits exactly", 200, 100, false, false},
      {"one pixel too wide", 201, 100, true, true},  // the horizontal bar takes height
      {"too wide, short enough beside the bar", 201, 100 - b, true, false},
      {"too high", 200 - b, 101, false, true},
      {"too high, and then too wide beside the bar", 200 - b + 1, 101, true, true},
      {"both", 500, 300, true, true},
  };
  for (const Row& r : rows) {
    // The same child is resized for each row, so bars must also disappear again when a later row
    // needs fewer of them.
    child->SetBounds(0, 0, r.width, r.height);
    // The range is the child's right edge, which equals its width because it starts at 0.
    EXPECT_EQ(box.HorzScrollBar().Range(), r.width) << r.name;
    EXPECT_EQ(box.HorzScrollBar().IsScrollBarVisible(), r.horizontal) << r.name;
    EXPECT_EQ(box.VertScrollBar().IsScrollBarVisible(), r.vertical) << r.name;
    // A vertical bar costs width and a horizontal bar costs height, so each size is checked
    // against the other side's bar.
    EXPECT_EQ(box.ClientWidth(), 200 - (r.vertical ? b : 0)) << r.name;
    EXPECT_EQ(box.ClientHeight(), 100 - (r.horizontal ? b : 0)) << r.name;
  }
  box.SetBorderStyle(TBorderStyle::bsNone);
  // Without the border the client area is the full 204 by 104, and a child of just that size needs
  // no bar.
  child->SetBounds(0, 0, 204, 104);
  EXPECT_FALSE(box.HorzScrollBar().IsScrollBarVisible());
  box.VertScrollBar().SetVisible(false);
  child->SetBounds(0, 0, 100, 400);
  EXPECT_FALSE(box.VertScrollBar().IsScrollBarVisible()) << "a bar that may not show";
  // The child is 400 high, but a bar that is not allowed to show must not take any width either.
  EXPECT_EQ(box.ClientWidth(), 204);
}

TEST_F(ScrollBox, PositionsAreClampedToTheAreaAndFollowItWhenItShrinks) {
  TScrollBox box(nullptr);
  box.SetBounds(0, 0, 204, 204);
  auto* child = new TPanel(&box);
  child->SetParent(&box);
  child->SetBounds(10, 20, 600, 900);
  // Both bars show at this point, so each side is 200 less one bar.
  const int cw = box.ClientWidth(), ch = box.ClientHeight();
  box.HorzScrollBar().SetPosition(-5);
  EXPECT_EQ(box.HorzScrollBar().Position(), 0);
  box.HorzScrollBar().SetPosition(100000);
  // The area ends at 10 + 600 = 610, and the furthest position puts that edge at the right of the
  // client area.
  EXPECT_EQ(box.HorzScrollBar().Position(), 610 - cw);
  box.VertScrollBar().SetPosition(300);
  EXPECT_EQ(box.VertScrollBar().Position(), 300);
  EXPECT_EQ(child->Left(), 10) << "children keep their place on the area";
  child->SetBounds(10, 20, 300, 400);
  // The area shrinks to 310 by 420 and both positions follow without being set again. The vertical
  // one was 300, but 420 less the client height is now the most it can be.
  EXPECT_EQ(box.HorzScrollBar().Position(), 310 - box.ClientWidth());
  EXPECT_EQ(box.VertScrollBar().Position(), 420 - box.ClientHeight());
  (void)ch;
  // A hidden child does not count towards the area. It was the only one, so range and position
  // both fall to 0.
  child->SetVisible(false);
  EXPECT_EQ(box.VertScrollBar().Range(), 0);
  EXPECT_EQ(box.VertScrollBar().Position(), 0);

  // Without AutoScroll the range is the one set.
  box.SetAutoScroll(false);
  box.VertScrollBar().SetRange(1000);
  box.VertScrollBar().SetPosition(900);
  // With 200 pixels of client height the limit is 1000 - 200 = 800, so 900 is cut back: a range
  // set by hand is clamped like a computed one.
  EXPECT_EQ(box.VertScrollBar().Position(), 1000 - box.ClientHeight());
}

TEST_F(ScrollBox, ThePeerShowsTheModelAndReportsWhereTheUserScrolled) {
  TForm form(nullptr);
  form.SetBounds(0, 0, 420, 340);
  auto* box = new TScrollBox(&form);
  box->SetParent(&form);
  box->SetBounds(5, 5, 304, 204);
  box->VertScrollBar().SetTracking(true);
  auto* child = new TPanel(&form);
  child->SetParent(box);
  child->SetBounds(40, 30, 800, 1000);
  form.Show();
  auto* w = dynamic_cast<TScrollBoxWidget*>(box->Peer());
  ASSERT_NE(w, nullptr);
  // The model works out its client size itself; the Qt viewport has to agree, or positions would
  // be clamped to a different area than the one shown.
  EXPECT_EQ(w->viewport()->width(), box->ClientWidth());
  EXPECT_EQ(w->viewport()->height(), box->ClientHeight());
  EXPECT_TRUE(w->horizontalScrollBar()->isVisible());
  EXPECT_TRUE(w->verticalScrollBar()->hasTracking());
  // Only the vertical bar was given tracking, so this shows that the setting is kept for each bar
  // separately.
  EXPECT_FALSE(w->horizontalScrollBar()->hasTracking());
  // The child's widget lives in the content widget and not directly in the viewport, so it moves
  // along when the content is scrolled.
  EXPECT_EQ(child->Peer()->parentWidget(), w->Content());

  box->VertScrollBar().SetPosition(120);
  EXPECT_EQ(w->verticalScrollBar()->value(), 120);
  // The model's position moves the widget: the child's top at 30 appears at 30 - 120 = -90 in the
  // viewport.
  EXPECT_EQ(child->Peer()->mapTo(w->viewport(), QPoint(0, 0)), QPoint(40, 30 - 120));

  w->horizontalScrollBar()->setValue(75);  // as a drag of the thumb does
  // The other direction: a change made on the Qt bar is written back to the model.
  EXPECT_EQ(box->HorzScrollBar().Position(), 75);
  EXPECT_EQ(child->Peer()->mapTo(w->viewport(), QPoint(0, 0)), QPoint(40 - 75, 30 - 120));
  // Scrolling moves what is seen, to 40 - 75 = -35, but never the child's own Left.
  EXPECT_EQ(child->Left(), 40);

  // Clicks on the area (here through a child that takes no mouse input) reach the box in
  // its client coordinates.
  std::vector<std::pair<int, int>> downs;
  int clicks = 0;
  box->OnMouseDown.Handler = [&](TObject*, TMouseButton b, TShiftState s, int x, int y) {
    EXPECT_EQ(b, TMouseButton::mbRight);
    EXPECT_TRUE(s.Contains(TShiftStateFlag::ssCtrl));
    downs.emplace_back(x, y);
  };
  box->OnClick.Handler = [&](TObject*) { ++clicks; };
  QWidget* content = w->Content();
  // The point is given in content coordinates, which count from the start of the scrolled area.
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(100, 200), content->mapToGlobal(QPointF(100, 200)),
                    Qt::RightButton, Qt::RightButton, Qt::ControlModifier);
  QCoreApplication::sendEvent(content, &press);
  ASSERT_EQ(downs.size(), 1u);
  // The box takes off the scroll position: (100, 200) on the content is (25, 80) in the client
  // area.
  EXPECT_EQ(downs[0], std::make_pair(100 - 75, 200 - 120));
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(100, 200), content->mapToGlobal(QPointF(100, 200)),
                      Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(content, &release);
  EXPECT_EQ(clicks, 1);
}

TEST_F(ScrollBox, TheResizeEventFollowsTheSizeAfterTheChildrenAreLaidOut) {
  TScrollBox box(nullptr);
  auto* top = new TPanel(&box);
  top->SetParent(&box);
  top->SetAlign(TAlign::alTop);
  std::vector<int> seen;
  box.OnResize.Handler = [&](TObject* s) {
    EXPECT_EQ(s, &box);
    // Reads the panel's width during the event, so a resize reported before the layout would
    // record the old width.
    seen.push_back(top->Width());
  };
  box.SetBounds(0, 0, 300, 100);
  // Only the position changes here, so no event may follow; the count of two below comes from the
  // calls before and after it.
  box.SetBounds(10, 10, 300, 100);  // moved only
  box.SetHeight(150);
  ASSERT_EQ(seen.size(), 2u);
  // The top-aligned panel already fills the client width: 300 less 2 pixels of border on each
  // side.
  EXPECT_EQ(seen[0], 296);
  EXPECT_EQ(top->Width(), box.ClientWidth());
}

TEST_F(ScrollBox, AWindowDefinitionSetsTheBarsAndTheEvents) {
  class TBoxForm : public TForm {
   public:
    using TForm::TForm;
    // Names with a dot, such as HorzScrollBar.Tracking, set a property of the bar object inside
    // the box.
    std::string WindowDefinition() const override {
      return "object BoxForm: TBoxForm\n"
             "  object ScrollBox1: TScrollBox\n"
             "    Left = 8\n    Top = 8\n    Width = 200\n    Height = 120\n"
             "    BorderStyle = bsNone\n"
             "    HorzScrollBar.Tracking = True\n"
             "    HorzScrollBar.Smooth = True\n"
             "    VertScrollBar.Increment = 20\n"
             "    VertScrollBar.Tracking = True\n"
             "    OnMouseDown = BoxMouseDown\n"
             "  end\n"
             "end\n";
    }
    void BoxMouseDown(TObject*, TMouseButton, TShiftState, int, int) { ++Downs; }
    int Downs = 0;
    const TClassInfo& ClassInfo() const override { return StaticClass(); }
    // Lists BoxMouseDown under its name, which is how the text "OnMouseDown = BoxMouseDown" finds
    // the member function.
    static const TClassInfo& StaticClass() {
      static const TClassInfo info("TBoxForm", &TForm::StaticClass(), nullptr, {},
                                   {props::Method("BoxMouseDown", &TBoxForm::BoxMouseDown)});
      return info;
    }
  };
  // Built through Create because a constructor of the base class could not reach this class's
  // override of WindowDefinition.
  std::unique_ptr<TBoxForm> form(TCustomForm::Create<TBoxForm>(nullptr));
  auto* box = dynamic_cast<TScrollBox*>(form->FindComponent("ScrollBox1"));
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->BorderStyle(), TBorderStyle::bsNone);
  EXPECT_TRUE(box->HorzScrollBar().Tracking());
  EXPECT_TRUE(box->VertScrollBar().Tracking());
  EXPECT_EQ(box->VertScrollBar().Increment(), 20);
  // Calls the box directly, without a window or a Qt event. The count rises only if the handler
  // was bound to this very form.
  box->MouseDown(TMouseButton::mbLeft, {}, 1, 1);
  EXPECT_EQ(form->Downs, 1);
  const std::string written = WriteComponentText(*form);
  EXPECT_NE(written.find("HorzScrollBar.Tracking = True"), std::string::npos) << written;
  // Position was never changed, so it must stay out of the text, while the tracking that was set
  // appears in it.
  EXPECT_EQ(written.find("HorzScrollBar.Position"), std::string::npos) << "defaults are not written";
}

}  // namespace
