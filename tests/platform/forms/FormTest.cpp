// Forms: closing (the close query, the close actions, a free that waits for the handler
// that asked for it), ShowModal's nested loop, keys with KeyPreview and virtual key codes,
// the window settings on the peer, the peer's size back in the model, and a borderless form
// inside another.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <memory>
#include <string>
#include <vector>

#include "platform/classes/ComponentStreaming.h"
#include "platform/forms/Application.h"
#include "platform/forms/Forms.h"
#include "platform/forms/KeyCodes.h"
#include "platform/forms/StdCtrls.h"

namespace {

// The tests mostly run without an event loop, so a free or a timer that is waiting only happens
// when this is called. That lets a test look at the state just before and just after.
void DeliverPosted() {
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();
}

// A form that counts its own end.
class TCountedForm : public TForm {
 public:
  // The counter is held by reference and written in the destructor, so it must outlive the form;
  // the tests declare it first. A second free would show as 2.
  TCountedForm(TComponent* owner, int& freed) : TForm(owner), freed_(freed) {}
  ~TCountedForm() override { ++freed_; }

 private:
  int& freed_;
};

class Form : public ::testing::Test {
 protected:
  void SetUp() override {
    TApplication::Instance().Initialize();
    InitializeFormsModule();
    TApplication::Instance().OnException = [this](const std::exception& e) { errors.push_back(e.what()); };
  }
  void TearDown() override {
    // Frees still waiting are carried out while the exception handler is in place, as it writes
    // into this fixture's errors list.
    DeliverPosted();
    TApplication::Instance().OnException = nullptr;
  }
  // A key as the window system hands it to the form's window.
  static void Press(TCustomForm& form, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                    const QString& text = {}) {
    // Sent to the native window and not to a widget, so Qt picks the receiver by focus as it does
    // for a real key. The window handle exists only once the form has been shown, so Show must
    // come before Press.
    QKeyEvent e(QEvent::KeyPress, key, modifiers, text);
    QCoreApplication::sendEvent(form.Peer()->windowHandle(), &e);
  }
  std::vector<std::string> errors;
};

TEST_F(Form, CloseAsksTheQueryThenDoesWhatOnCloseSays) {
  struct Row {
    const char* name;
    bool canClose;
    TCloseAction action;
    bool visibleAfter;
    bool minimized;
  };
  // Each row gets a fresh form. A refusal by the query means OnClose is never asked, which is why
  // that row expects no close; a minimized form still counts as visible.
  const Row rows[] = {
      {"hide (the default)", true, TCloseAction::caHide, false, false},
      {"refused by the query", false, TCloseAction::caHide, true, false},
      {"nothing", true, TCloseAction::caNone, true, false},
      {"minimize", true, TCloseAction::caMinimize, true, true},
  };
  for (const Row& r : rows) {
    TForm form(nullptr);
    int closes = 0;
    form.OnCloseQuery.Handler = [&](TObject*, bool& canClose) { canClose = r.canClose; };
    form.OnClose.Handler = [&](TObject* sender, TCloseAction& action) {
      EXPECT_EQ(sender, &form);
      // The action arrives already set to caHide, so a handler that leaves it alone gets the
      // default close.
      EXPECT_EQ(action, TCloseAction::caHide) << "hide is what a close offers";
      action = r.action;
      ++closes;
    };
    form.Show();
    form.Close();
    EXPECT_EQ(closes, r.canClose ? 1 : 0) << r.name;
    EXPECT_EQ(form.Visible(), r.visibleAfter) << r.name;
    EXPECT_EQ(form.WindowState() == TWindowState::wsMinimized, r.minimized) << r.name;
  }
}

TEST_F(Form, AFormFreedByItsOwnKeyHandlerGoesOnlyOnceTheHandlerHasReturned) {
  int freed = 0;
  auto* form = new TCountedForm(nullptr, freed);
  form->SetKeyPreview(true);
  // Starts as true so that the test also fails if the handler never runs for Escape.
  bool freedInsideHandler = true;
  form->OnKeyDown.Handler = [&](TObject*, std::uint16_t& key, TShiftState) {
    if (key != VK_ESCAPE) return;
    form->Close();
    // Read after Close has returned but still inside the handler: the form must be alive here,
    // because the code delivering the key will go on using it.
    freedInsideHandler = freed != 0;
  };
  form->OnClose.Handler = [](TObject*, TCloseAction& action) { action = TCloseAction::caFree; };
  form->Show();
  Press(*form, Qt::Key_Escape);
  EXPECT_FALSE(freedInsideHandler);
  EXPECT_EQ(freed, 0) << "not yet: the key's delivery is still on the stack";
  // No event loop is running, so this call is what lets the waiting free take place.
  DeliverPosted();
  EXPECT_EQ(freed, 1);
  EXPECT_TRUE(errors.empty());
}

TEST_F(Form, AFormClosedByAHandlerThatLetsMessagesThroughGoesOnlyOnceEveryHandlerHasReturned) {
  // As a run started by a click does: the click's handler processes messages, and one of
  // them (a key, the close box) frees the form.
  for (bool modal : {false, true}) {
    SCOPED_TRACE(modal ? "modal" : "not modal");
    int freed = 0;
    auto* form = new TCountedForm(nullptr, freed);
    auto* button = new TButton(form);
    button->SetParent(form);
    int closes = 0;
    form->OnClose.Handler = [&](TObject*, TCloseAction& action) {
      ++closes;
      action = TCloseAction::caFree;
    };
    // This value and the one below are ones the checks reject, so a click handler that never ran
    // cannot pass unnoticed.
    int closesSeenInHandler = -1;
    bool freedInHandler = true;
    button->OnClick.Handler = [&](TObject*) {
      // The timer fires inside the handler's own message loop below, so the close arrives while
      // the click is still on the stack.
      QTimer::singleShot(0, [&] {
        QCloseEvent e;  // the window manager's close box
        QCoreApplication::sendEvent(form->Peer(), &e);
      });
      // Several rounds, so that the timer, the close and anything the close posts all get their
      // turn inside the handler. A free that was merely posted would be carried out here, under
      // the running click.
      for (int i = 0; i < 5; ++i) DeliverPosted();
      closesSeenInHandler = closes;
      freedInHandler = freed != 0;
    };
    // The click as the button's peer delivers it.
    auto click = [&] { qobject_cast<QPushButton*>(button->Peer())->click(); };
    if (modal) {
      // ShowModal does not return until the form is closed, so the click has to be queued before
      // it and is delivered by its loop.
      QTimer::singleShot(0, click);
      EXPECT_EQ(form->ShowModal(), mrCancel);
    } else {
      form->Show();
      click();
    }
    EXPECT_FALSE(freedInHandler) << "not while the click's handler runs";
    EXPECT_EQ(closesSeenInHandler, 1) << "the handler learns of the close while it runs";
    DeliverPosted();
    EXPECT_EQ(freed, 1);
    // Delivering more events afterwards must not close the form a second time.
    EXPECT_EQ(closes, 1);
  }
  EXPECT_TRUE(errors.empty());
}

TEST_F(Form, AFreeAskedForTwiceOrAfterTheOwnerFreedTheFormFreesItOnce) {
  int freed = 0;
  {
    TComponent owner(nullptr);
    auto* form = new TCountedForm(&owner, freed);
    // Two requests are pending when the block ends and the owner destroys the form. Delivering
    // events afterwards must find them void: the count stays at 1, where a request acting on the
    // dead form would use freed memory.
    form->Release();
    form->Release();
  }  // the owner frees the form first
  EXPECT_EQ(freed, 1);
  DeliverPosted();
  EXPECT_EQ(freed, 1);
}

TEST_F(Form, ShowModalRunsALoopUntilTheResultIsSetAndReturnsIt) {
  TForm form(nullptr);
  bool shownDuringLoop = false;
  // Queued before ShowModal, which blocks; it runs inside the nested loop, and setting a modal
  // result is what ends that loop.
  QTimer::singleShot(0, [&] {
    shownDuringLoop = form.Showing() && form.Modal();
    form.SetModalResult(mrOk);
  });
  EXPECT_EQ(form.ShowModal(), mrOk);
  EXPECT_TRUE(shownDuringLoop);
  EXPECT_FALSE(form.Showing());
  EXPECT_FALSE(form.Modal());
  // The peer's modality has to be put back, or the next plain Show would block the other windows.
  EXPECT_EQ(form.Peer()->windowModality(), Qt::NonModal);

  form.Show();
  // ShowModal has hidden the form on its way out, so it is shown again here to reach the refused
  // case.
  EXPECT_THROW(form.ShowModal(), EInvalidOperation) << "a visible form cannot become modal";
  form.Hide();
}

TEST_F(Form, AModalFormClosedReturnsCancelUnlessOnCloseKeepsItAndIsFreedAfterTheLoopWhenItFreesItself) {
  int freed = 0;
  auto* form = new TCountedForm(nullptr, freed);
  int closes = 0;
  form->OnClose.Handler = [&](TObject*, TCloseAction& action) {
    // The first close is refused; the loop goes on until the second.
    action = ++closes == 1 ? TCloseAction::caNone : TCloseAction::caFree;
  };
  QTimer::singleShot(0, [&] {
    form->Close();
    // Queued from within the first timer, so the close box comes only after the refused close is
    // done, and only a loop that is still running can deliver it.
    QTimer::singleShot(0, [&] {
      EXPECT_TRUE(form->Modal()) << "still modal after the refused close";
      // The close box of the window manager.
      QCloseEvent e;
      QCoreApplication::sendEvent(form->Peer(), &e);
    });
  });
  const int result = form->ShowModal();
  EXPECT_EQ(result, mrCancel);
  EXPECT_EQ(closes, 2);
  // Nothing delivers events between ShowModal and this check, so the free must have happened by
  // the time it returned. The form pointer is dead from here on.
  EXPECT_EQ(freed, 1) << "freed as ShowModal returns";
}

TEST_F(Form, VirtualKeyCodesOfQtKeys) {
  struct Row {
    const char* name;
    int key;
    Qt::KeyboardModifiers modifiers;
    std::uint16_t code;
  };
  // The keypad modifier picks a different code for the same Qt key: 7 is 55 ('7') in the main row
  // and 103 on the pad, minus is 189 and 109. Control does not change a code, a shifted sign goes
  // back to its digit, and a key with no code gives 0.
  const Row rows[] = {
      {"Esc", Qt::Key_Escape, Qt::NoModifier, 27},
      {"PgUp", Qt::Key_PageUp, Qt::NoModifier, 33},
      {"PgDn", Qt::Key_PageDown, Qt::ControlModifier, 34},
      {"End", Qt::Key_End, Qt::NoModifier, 35},
      {"Home", Qt::Key_Home, Qt::NoModifier, 36},
      {"arrows", Qt::Key_Down, Qt::NoModifier, 40},
      {"Enter on the pad", Qt::Key_Enter, Qt::KeypadModifier, 13},
      {"a letter", Qt::Key_Q, Qt::NoModifier, 'Q'},
      {"a digit", Qt::Key_7, Qt::NoModifier, '7'},
      {"a shifted digit", Qt::Key_Exclam, Qt::ShiftModifier, '1'},
      {"a digit on the pad", Qt::Key_7, Qt::KeypadModifier, 103},
      {"minus", Qt::Key_Minus, Qt::NoModifier, 189},
      {"minus on the pad", Qt::Key_Minus, Qt::KeypadModifier, 109},
      {"F12", Qt::Key_F12, Qt::NoModifier, 123},
      {"a key without a code", Qt::Key_VolumeUp, Qt::NoModifier, 0},
  };
  for (const Row& r : rows) EXPECT_EQ(VirtualKeyOf(r.key, r.modifiers), r.code) << r.name;
  EXPECT_EQ(ShiftStateOf(Qt::ControlModifier | Qt::ShiftModifier),
            (TShiftState{TShiftStateFlag::ssCtrl, TShiftStateFlag::ssShift}));
}

TEST_F(Form, KeyPreviewSeesKeysBeforeTheFocusedControlAndMayKeepThemFromIt) {
  TForm form(nullptr);
  form.SetBounds(0, 0, 300, 200);
  auto* edit = new TEdit(&form);
  edit->SetParent(&form);
  edit->SetText("");
  std::vector<std::uint16_t> seen;
  bool consume = false;
  // The key comes by reference, and setting it to 0 is how a handler keeps it from the focused
  // control.
  form.OnKeyDown.Handler = [&](TObject*, std::uint16_t& key, TShiftState) {
    seen.push_back(key);
    if (consume) key = 0;
  };
  form.Show();
  // The key is sent to the window and goes on to the widget with focus, so without this the edit
  // would not receive the letters.
  edit->Peer()->setFocus();
  auto* line = qobject_cast<QLineEdit*>(edit->Peer());
  ASSERT_NE(line, nullptr);

  Press(form, Qt::Key_A, Qt::NoModifier, "a");
  EXPECT_TRUE(seen.empty()) << "without KeyPreview the form does not see a key meant for the edit";
  EXPECT_EQ(line->text(), "a");

  form.SetKeyPreview(true);
  Press(form, Qt::Key_B, Qt::NoModifier, "b");
  EXPECT_EQ(seen, std::vector<std::uint16_t>{'B'});
  // The "a" from before the preview was switched on is still there, so only the "b" is new.
  EXPECT_EQ(line->text(), "ab") << "a key the form leaves alone reaches the edit";

  consume = true;
  Press(form, Qt::Key_C, Qt::NoModifier, "c");
  EXPECT_EQ(seen, (std::vector<std::uint16_t>{'B', 'C'}));
  EXPECT_EQ(line->text(), "ab") << "a key set to 0 goes no further";
}

TEST_F(Form, WindowSettingsReachThePeer) {
  TForm dialog(nullptr);
  ReadComponentText(
      "object Dialog1: TForm\r\n  BorderStyle = bsDialog\r\n  ClientWidth = 149\r\n  ClientHeight = 97\r\n"
      "  FormStyle = fsStayOnTop\r\n  Position = poScreenCenter\r\n  KeyPreview = True\r\n"
      "  HorzScrollBar.Tracking = True\r\nend\r\n",
      dialog);
  EXPECT_EQ(dialog.ClientWidth(), 149);
  EXPECT_EQ(dialog.ClientHeight(), 97);
  EXPECT_TRUE(dialog.KeyPreview());
  EXPECT_TRUE(dialog.HorzScrollBar().Tracking());
  dialog.Show();
  QWidget* w = dialog.Peer();
  EXPECT_TRUE(w->windowFlags() & Qt::WindowStaysOnTopHint);
  // The flags mix the window type with hint bits such as stay-on-top, so the mask is needed to
  // compare the type alone.
  EXPECT_EQ(w->windowFlags() & Qt::WindowType_Mask, Qt::Dialog);
  // Equal minimum and maximum sizes are what stop the user from resizing the window.
  EXPECT_EQ(w->minimumSize(), QSize(149, 97)) << "a dialog keeps its size";
  EXPECT_EQ(w->maximumSize(), QSize(149, 97));
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  // The halving is in whole numbers: a form 149 wide on an area 800 wide starting at 0 would be at
  // (800 - 149) / 2 = 325.
  EXPECT_EQ(dialog.Left(), area.x() + (area.width() - dialog.Width()) / 2) << "centred on the screen";
  EXPECT_EQ(dialog.Top(), area.y() + (area.height() - dialog.Height()) / 2);

  // Changing the border keeps the client size.
  dialog.SetBorderStyle(TFormBorderStyle::bsNone);
  EXPECT_EQ(dialog.ClientWidth(), 149);
  // Without a border the outer width is the client width, so it must come out as 149 too.
  EXPECT_EQ(dialog.Width(), 149);
  EXPECT_TRUE(w->windowFlags() & Qt::FramelessWindowHint);
  // Qt hides a widget when its window flags are set, so the form has to show its peer again after
  // changing the border.
  EXPECT_TRUE(dialog.Showing()) << "the new flags did not hide it";
}

TEST_F(Form, AMaximizedWindowsSizeReachesTheModelWithOnResize) {
  TForm form(nullptr);
  form.SetClientWidth(300);
  form.SetClientHeight(200);
  std::vector<std::pair<int, int>> resized;
  form.OnResize.Handler = [&](TObject*) { resized.push_back({form.ClientWidth(), form.ClientHeight()}); };
  auto* panel = new TPanel(&form);
  panel->SetParent(&form);
  panel->SetAlign(TAlign::alClient);
  form.SetWindowState(TWindowState::wsMaximized);
  form.Show();
  // The maximized size comes back from the window system as events, so the model knows it only
  // after these are delivered.
  DeliverPosted();
  QWidget* w = form.Peer();
  EXPECT_TRUE(w->windowState() & Qt::WindowMaximized);
  // If the screen were no larger than the form, the comparisons below could hold without any size
  // having come back.
  ASSERT_GT(w->width(), 300) << "the offscreen screen is larger than the form";
  EXPECT_EQ(form.ClientWidth(), w->width());
  EXPECT_EQ(form.ClientHeight(), w->height());
  ASSERT_FALSE(resized.empty());
  // Only the last notice is compared, since there may be earlier ones with sizes on the way. The
  // handler reads the form's client size, so the model must be updated before OnResize is raised.
  EXPECT_EQ(resized.back(), std::make_pair(w->width(), w->height()));
  EXPECT_EQ(panel->Width(), w->width()) << "the children were laid out for the new size";
}

TEST_F(Form, ABorderlessFormInsideAnotherCoversItsClientArea) {
  TForm main(nullptr);
  main.SetClientWidth(500);
  main.SetClientHeight(300);
  main.Show();
  auto* inner = new TForm(&main);
  inner->SetBorderStyle(TFormBorderStyle::bsNone);
  // The outer form is both owner and parent: as owner it frees the inner form, as parent it gives
  // it the area to fill.
  inner->SetParent(&main);
  inner->SetAlign(TAlign::alClient);
  int activations = 0;
  inner->OnActivate.Handler = [&](TObject*) { ++activations; };
  inner->Show();
  EXPECT_EQ(inner->BoundsRect(), (TRect{0, 0, 500, 300}));
  EXPECT_EQ(inner->ClientWidth(), 500);
  EXPECT_EQ(inner->Peer()->parentWidget(), main.Peer());
  // The peer must be an ordinary child widget; as a window of its own it would not lie inside the
  // outer form.
  EXPECT_FALSE(inner->Peer()->isWindow());
  EXPECT_EQ(inner->Peer()->geometry(), QRect(0, 0, 500, 300));
  EXPECT_EQ(activations, 1) << "active once it shows in its parent";
  // The inner form is not touched here: the alignment alone must carry the new width of 600 to it.
  main.SetClientWidth(600);
  EXPECT_EQ(inner->Width(), 600);
}

}  // namespace
