// The tool bar with its buttons, the speed button, the image list, the status bar's panels,
// the progress bar, the spin edit's change rule, and the open and save dialogs through a
// replaceable runner.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLineEdit>
#include <QProgressBar>
#include <QToolButton>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/classes/ComponentStreaming.h"
#include "platform/forms/Application.h"
#include "platform/forms/Buttons.h"
#include "platform/forms/ComCtrls.h"
#include "platform/forms/FileDialogs.h"
#include "platform/forms/Forms.h"
#include "platform/forms/ImgList.h"
#include "platform/forms/PeerWidgets.h"
#include "platform/forms/Spin.h"
#include "platform/rtl/Folders.h"
#include "tests/TestSupport.h"
#include "tests/platform/forms/FileDialogTestSupport.h"

namespace {

// The form that kBar is read into. Its class info publishes Clicked by name, which is how the
// text's "OnClick = Clicked" lines find the method; Clicks then keeps the names of the senders in
// the order they were clicked.
class TBarForm : public TForm {
 public:
  using TForm::TForm;
  std::vector<std::string> Clicks;
  void Clicked(TObject* sender) { Clicks.push_back(static_cast<TComponent*>(sender)->Name()); }
  const TClassInfo& ClassInfo() const override { return StaticClass(); }
  static const TClassInfo& StaticClass() {
    // Built once, on the first call. The string "Clicked" must stay the same as the handler name
    // written in kBar, because the text can only refer to the method by this name.
    static const TClassInfo info("TBarForm", &TForm::StaticClass(), ComponentFactory<TBarForm>(), {},
                                 {props::Method<TBarForm>("Clicked", &TBarForm::Clicked)});
    return info;
  }
  template <class T>
  T& Find(const char* name) {
    // The cast gives null both for an unknown name and for a component of another type, so the
    // message carries the name that was asked for.
    auto* c = dynamic_cast<T*>(FindComponent(name));
    EXPECT_NE(c, nullptr) << name;
    return *c;
  }
};

// Bar names Pictures as its image list before the text declares it, so the reference can only be
// settled once the reader has got that far. The buttons carry no Left or Top: their places come
// from the bar's layout. Quit is a speed button among tool buttons, and Pictures starts without
// any images.
constexpr const char* kBar = R"(object BarForm: TBarForm
  Width = 400
  Height = 300
  object Status: TStatusBar
    Panels = <
      item
        Alignment = taRightJustify
        Width = 40
        Text = '0%'
      end
      item
        Width = 50
        Text = 'Page'
      end>
  end
  object Bar: TToolBar
    Flat = True
    AutoSize = True
    BorderWidth = 2
    Images = Pictures
    object Gap: TToolButton
      Width = 8
      Style = tbsDivider
      ImageIndex = 12
    end
    object Fit: TToolButton
      Hint = 'Zoom to fit'
      Grouped = True
      Style = tbsCheck
      ImageIndex = 0
      OnClick = Clicked
    end
    object Whole: TToolButton
      Grouped = True
      Style = tbsCheck
      ImageIndex = 1
      OnClick = Clicked
    end
    object Plain: TToolButton
      Enabled = False
      ImageIndex = 1
      OnClick = Clicked
    end
    object Quit: TSpeedButton
      Width = 40
      Height = 22
      Caption = '&Close'
      OnClick = Clicked
    end
  end
  object Pictures: TImageList
    Left = 8
    Top = 8
  end
end
)";

class CommonControls : public ::testing::Test {
 protected:
  void SetUp() override {
    TApplication::Instance().Initialize();
    InitializeFormsModule();
    // The handler holds the fixture's this pointer while the application object is shared by all
    // tests, so TearDown must take it away again before the fixture is gone.
    TApplication::Instance().OnException = [this](const std::exception& e) { errors.push_back(e.what()); };
  }
  void TearDown() override { TApplication::Instance().OnException = nullptr; }
  std::vector<std::string> errors;
};

// The form is never shown here, so the places checked are those the model works out by itself
// after reading the text.
TEST_F(CommonControls, AToolBarLaysItsButtonsOutInOrderAndSizesItself) {
  TBarForm form(nullptr);
  ReadComponentText(kBar, form);
  auto& bar = form.Find<TToolBar>("Bar");
  EXPECT_TRUE(bar.Flat());
  EXPECT_EQ(bar.Images(), &form.Find<TImageList>("Pictures"));
  EXPECT_EQ(bar.Align(), TAlign::alTop);
  EXPECT_EQ(bar.Height(), 22 + 2 * 2) << "as high as a button and its border";
  // Quit lies in the bar and is laid out with the rest, but as a speed button it is not counted
  // among the four tool buttons.
  EXPECT_EQ(bar.ButtonCount(), 4);
  struct Place {
    const char* name;
    int left, width, height;
  };
  // Each left edge is the one before plus that control's width, starting at the border of 2: 2 + 8
  // = 10, 10 + 23 = 33, 33 + 23 = 56, 56 + 23 = 79. Gap and Quit keep the widths from the text;
  // the others take the bar's button width.
  const Place places[] = {{"Gap", 2, 8, 22}, {"Fit", 10, 23, 22}, {"Whole", 33, 23, 22}, {"Plain", 56, 23, 22},
                          {"Quit", 79, 40, 22}};
  for (const Place& p : places) {
    auto& c = form.Find<TControl>(p.name);
    EXPECT_EQ(c.Left(), p.left) << p.name;
    EXPECT_EQ(c.Top(), 2) << p.name;
    EXPECT_EQ(c.Width(), p.width) << p.name;
    EXPECT_EQ(c.Height(), p.height) << p.name;
  }
  auto& status = form.Find<TStatusBar>("Status");
  EXPECT_EQ(status.Align(), TAlign::alBottom);
  // The status bar sits on the bottom edge of the client area although the text gives it no
  // position.
  EXPECT_EQ(status.Top() + status.Height(), form.ClientHeight());
  EXPECT_EQ(bar.Width(), form.ClientWidth());
}

TEST_F(CommonControls, GroupedCheckButtonsReleaseEachOtherAndStayDownWhenPressedAgain) {
  TBarForm form(nullptr);
  ReadComponentText(kBar, form);
  auto& fit = form.Find<TToolButton>("Fit");
  auto& whole = form.Find<TToolButton>("Whole");
  form.Show();
  auto* fitPeer = qobject_cast<QToolButton*>(fit.Peer());
  auto* wholePeer = qobject_cast<QToolButton*>(whole.Peer());
  ASSERT_NE(fitPeer, nullptr);

  // Setting Down from code is not a click: Whole goes down here, yet its name is missing from
  // Clicks below.
  whole.SetDown(true);
  EXPECT_TRUE(wholePeer->isChecked());
  fitPeer->click();  // as a person clicks
  EXPECT_TRUE(fit.Down());
  EXPECT_FALSE(whole.Down());
  EXPECT_TRUE(fitPeer->isChecked());
  EXPECT_FALSE(wholePeer->isChecked());
  // A checkable Qt button outside an exclusive group turns itself off when clicked again, so the
  // peer has to be brought back to the model's state. The click itself still counts, which gives
  // the second "Fit".
  fitPeer->click();
  EXPECT_TRUE(fit.Down()) << "a grouped button pressed again stays down";
  EXPECT_TRUE(fitPeer->isChecked());
  EXPECT_EQ(form.Clicks, (std::vector<std::string>{"Fit", "Fit"}));
  EXPECT_EQ(fitPeer->toolTip(), "Zoom to fit");
  EXPECT_TRUE(fitPeer->autoRaise()) << "a flat bar";

  auto& plain = form.Find<TToolButton>("Plain");
  EXPECT_FALSE(plain.Peer()->isEnabled());
  plain.SetEnabled(true);
  // Qt ignores click() on a disabled button, so "Plain" can only turn up in Clicks because
  // SetEnabled has reached the peer first.
  qobject_cast<QToolButton*>(plain.Peer())->click();
  qobject_cast<QToolButton*>(form.Find<TSpeedButton>("Quit").Peer())->click();
  EXPECT_EQ(form.Clicks, (std::vector<std::string>{"Fit", "Fit", "Plain", "Quit"}));
  // The ampersand is passed on as it stands, since Qt uses the same sign to mark the shortcut
  // letter.
  EXPECT_EQ(qobject_cast<QToolButton*>(form.Find<TSpeedButton>("Quit").Peer())->text(), "&Close");
}

TEST_F(CommonControls, ButtonsShowTheirPictureOnceTheImageListHasIt) {
  TBarForm form(nullptr);
  ReadComponentText(kBar, form);
  form.Show();
  // Whole has ImageIndex 1, so its picture is the second one added; while the list is empty the
  // peer has no icon.
  auto* peer = qobject_cast<QToolButton*>(form.Find<TToolButton>("Whole").Peer());
  EXPECT_TRUE(peer->icon().isNull());
  auto& pictures = form.Find<TImageList>("Pictures");
  QImage big(32, 32, QImage::Format_ARGB32);
  big.fill(Qt::red);
  // Add returns the index of the new image, counted from 0. The two calls give 0 and 1, and index
  // 2 is past the end and yields a null image rather than an error.
  EXPECT_EQ(pictures.Add(big), 0);
  EXPECT_EQ(pictures.Add(big), 1);
  EXPECT_EQ(pictures.Image(1).size(), QSize(16, 16)) << "scaled to the list's size";
  EXPECT_TRUE(pictures.Image(2).isNull());
  // Nothing was called on the button since the images were added: the list's change alone has to
  // reach the peers of buttons that were already showing.
  EXPECT_FALSE(peer->icon().isNull());
  EXPECT_EQ(peer->iconSize(), QSize(16, 16));
}

TEST_F(CommonControls, StatusPanelsComeFromTheTextAndTheLastReachesTheEdge) {
  TBarForm form(nullptr);
  ReadComponentText(kBar, form);
  auto& status = form.Find<TStatusBar>("Status");
  ASSERT_EQ(status.Panels().Count(), 2);
  EXPECT_EQ(status.Panels()[0].Alignment(), TAlignment::taRightJustify);
  EXPECT_EQ(status.Panels()[0].Text(), "0%");
  EXPECT_EQ(status.Panels()[1].Text(), "Page");
  // The rectangles are left, top, right, bottom. Panel 0 ends at its own width of 40 and panel 1
  // starts there; the last panel ignores its Width of 50, which would end it at 90, and runs to
  // the bar's right edge.
  EXPECT_EQ(status.PanelRect(0), (TRect{0, 0, 40, status.Height()}));
  EXPECT_EQ(status.PanelRect(1), (TRect{40, 0, status.Width(), status.Height()}));
  // Writing the form back must include the properties of the collection's items, not only those of
  // the components.
  const std::string written = WriteComponentText(form);
  EXPECT_NE(written.find("Alignment = taRightJustify"), std::string::npos) << written;
}

TEST_F(CommonControls, AProgressBarKeepsItsPositionWithinItsRange) {
  TForm form(nullptr);
  auto* gauge = new TProgressBar(&form);
  gauge->SetParent(&form);
  form.Show();
  // With the range a new bar has, -5 is raised to 0 and 250 is lowered to 100. The model and the
  // Qt widget are both checked, so they cannot drift apart.
  const std::pair<int, int> rows[] = {{45, 45}, {-5, 0}, {250, 100}, {100, 100}};
  for (auto [set, shown] : rows) {
    gauge->SetPosition(set);
    EXPECT_EQ(gauge->Position(), shown) << set;
    EXPECT_EQ(qobject_cast<QProgressBar*>(gauge->Peer())->value(), shown) << set;
  }
  // The loop leaves the position at 100, so lowering the maximum to 50 must pull it down as well.
  gauge->SetMax(50);
  EXPECT_EQ(gauge->Position(), 50);
}

TEST_F(CommonControls, ASpinEditChangesOnlyWhenTheNumberShownChanges) {
  TSpinEdit spin(nullptr);
  ReadComponentText("object Spin: TSpinEdit\r\n  EditorEnabled = False\r\n  MaxValue = 1000\r\n  MinValue = 1\r\n"
                    "  Value = 1\r\nend\r\n",
                    spin);
  std::vector<std::string> changes;
  // Attached only after the text has been read, so that loading Value is not counted as a change.
  spin.OnChange.Handler = [&](TObject*) { changes.push_back(spin.Text()); };
  struct Step {
    const char* name;
    std::function<void()> act;
    int value;
    bool changed;
  };
  // The steps share one spin edit and build on each other, so their order matters. The value goes
  // 1, 1, 7, 1000, 1000, 1000; then new limits of 0 to 3 leave 1000 alone until the down button
  // brings it to 3. Equal limits switch the check off, so -4 is kept and the up button makes it
  // -3.
  const std::vector<Step> steps = {
      {"the same value", [&] { spin.SetValue(1); }, 1, false},
      {"another value", [&] { spin.SetValue(7); }, 7, true},
      {"above the maximum", [&] { spin.SetValue(5000); }, 1000, true},
      {"above it again", [&] { spin.SetValue(1001); }, 1000, false},
      {"new limits leave the value", [&] { spin.SetMinValue(0); spin.SetMaxValue(3); }, 1000, false},
      {"the down button", [&] { spin.DownClick(); }, 3, true},
      {"equal limits hold nothing back", [&] { spin.SetMinValue(0); spin.SetMaxValue(0); spin.SetValue(-4); }, -4, true},
      {"the up button", [&] { spin.UpClick(); }, -3, true},
  };
  for (const Step& s : steps) {
    // Only the growth in this step is compared, so a step may raise OnChange once or not at all,
    // whatever the earlier steps did.
    const std::size_t before = changes.size();
    s.act();
    EXPECT_EQ(spin.Value(), s.value) << s.name;
    EXPECT_EQ(changes.size() - before, s.changed ? 1u : 0u) << s.name;
  }
}

TEST_F(CommonControls, ASpinEditsPeerShowsTheModelAndHandsItsButtonsAndTypingOn) {
  TForm form(nullptr);
  auto* spin = new TSpinEdit(&form);
  spin->SetParent(&form);
  spin->SetMinValue(0);
  spin->SetMaxValue(5);
  int changes = 0;
  spin->OnChange.Handler = [&](TObject*) { ++changes; };
  form.Show();
  auto* peer = dynamic_cast<TSpinEditWidget*>(spin->Peer());
  ASSERT_NE(peer, nullptr);
  spin->SetValue(4);
  EXPECT_EQ(peer->Editor()->text(), "4");
  peer->stepUp();
  // The count below shows this press changes nothing: SetValue(4) is the first change, the step to
  // 5 the second, and the step held at 5 raises no OnChange.
  peer->stepUp();  // held at the maximum by the model
  EXPECT_EQ(spin->Value(), 5);
  EXPECT_EQ(peer->Editor()->text(), "5");
  EXPECT_EQ(changes, 2);
  peer->stepDown();
  EXPECT_EQ(spin->Value(), 4);
  EXPECT_FALSE(peer->Editor()->isReadOnly());
  // insert adds to what is there, so without the clear the 2 would join the 4 already shown and
  // make a two-digit number.
  peer->Editor()->clear();
  peer->Editor()->insert("2");  // typing
  EXPECT_EQ(spin->Value(), 2);
  // The setting is changed while the peer exists, so it has to be passed on at once and not only
  // when the widget is created.
  spin->SetEditorEnabled(false);
  EXPECT_TRUE(peer->Editor()->isReadOnly()) << "only the buttons change it";
}


TEST_F(CommonControls, FileFiltersAreParsedIntoDescriptionsAndMasks) {
  struct Row {
    const char* name;
    const char* filter;
    std::vector<TFileFilter> entries;
  };
  // Entries are pairs split at the bar sign, and the masks of one entry are split at semicolons. A
  // last description with no mask after it is dropped, while the complete pairs before it are
  // kept.
  const Row rows[] = {
      {"none", "", {}},
      {"one", "Lumbrel file (*.VXP)|*.VXP", {{"Lumbrel file (*.VXP)", {"*.VXP"}}}},
      {"several masks", "csv|*.csv|Texts|*.txt;*.asc", {{"csv", {"*.csv"}}, {"Texts", {"*.txt", "*.asc"}}}},
      {"a description without a pattern", "csv|*.csv|lonely", {{"csv", {"*.csv"}}}},
  };
  for (const Row& r : rows) EXPECT_EQ(ParseFileFilter(r.filter), r.entries) << r.name;
}

// What a save dialog adds to a name typed without an extension, by the type chosen.
TEST_F(CommonControls, ASaveDialogGivesANameWithoutExtensionThatOfTheChosenType) {
  // The chosen index counts from 1, as a dialog's FilterIndex does: 1 is csv, 3 is vxp, 7 is
  // Pages, and 9 is past the end. The default is "VXP" in capitals, so it can be told from the
  // "vxp" that comes from the third entry.
  const std::vector<TFileFilter> filters =
      ParseFileFilter("csv|*.csv|htm|*.htm|vxp|*.vxp|All files|*.*|Texts|*.txt;*.asc|Any|*|Pages|*.p?");
  struct Row {
    const char* name;
    int index;
    const char* extension;
  };
  const Row rows[] = {
      {"the first type", 1, "csv"},
      {"the saved-report type", 3, "vxp"},
      {"all files: the default", 4, "VXP"},
      {"the first of several masks", 5, "txt"},
      {"no dot: the default", 6, "VXP"},
      {"a wildcard: the default", 7, "VXP"},
      {"no such type: the default", 9, "VXP"},
  };
  for (const Row& r : rows) EXPECT_EQ(SaveExtensionFor(filters, r.index, "VXP"), r.extension) << r.name;
}

TEST_F(CommonControls, DialogsAskTheRunnerAndTakeTheChoiceAndItsFolder) {
  auto runner = std::make_unique<TAnsweringRunner>();
  // Taken before the move, which hands over the pointer and leaves the runner object where it is,
  // so the test can go on setting answers and reading requests.
  TAnsweringRunner& answers = *runner;
  SetFileDialogRunner(std::move(runner));
  TTempDir dir;
  const std::string before = GetCurrentDir();

  TSaveDialog save(nullptr);
  ReadComponentText("object Save: TSaveDialog\r\n  DefaultExt = 'csv'\r\n  Filter = 'csv|*.csv|htm|*.htm'\r\n"
                    "  FilterIndex = 2\r\n  Title = 'Save report'\r\nend\r\n",
                    save);
  // The runner has no answer yet, which it treats as a cancel. The dialog must then keep its empty
  // file name and leave the current folder alone.
  EXPECT_FALSE(save.Execute()) << "cancelled";
  ASSERT_EQ(answers.Asked.size(), 1u);
  // The runner stores its copy before it fills in an answer, so these checks see the request
  // exactly as the dialog made it.
  EXPECT_TRUE(answers.Asked[0].Save);
  EXPECT_EQ(answers.Asked[0].Title, "Save report");
  EXPECT_EQ(answers.Asked[0].Filter, "csv|*.csv|htm|*.htm");
  EXPECT_EQ(answers.Asked[0].FilterIndex, 2);
  EXPECT_EQ(answers.Asked[0].DefaultExt, "csv");
  EXPECT_EQ(save.FileName(), "");
  EXPECT_EQ(GetCurrentDir(), before);

  answers.Answer = dir.File("report.htm");
  answers.Index = 2;
  EXPECT_TRUE(save.Execute());
  EXPECT_EQ(save.FileName(), dir.File("report.htm"));
  EXPECT_EQ(save.FilterIndex(), 2);
  // The temporary path may lead through a symbolic link, while the current folder may be reported
  // with links resolved; canonical brings the expected path to that form.
  EXPECT_EQ(std::filesystem::path(GetCurrentDir()), std::filesystem::canonical(dir.Path()))
      << "the chosen file's folder is the current one";

  // The save dialog has moved the process into the temporary folder. Without going back first, the
  // check that ofNoChangeDir leaves the folder alone would start from the wrong place.
  ASSERT_TRUE(SetCurrentDir(before));
  TOpenDialog open(nullptr);
  open.SetOptions({TOpenOption::ofNoChangeDir});
  answers.Answer = dir.File("old.vxp");
  EXPECT_TRUE(open.Execute());
  EXPECT_FALSE(answers.Asked.back().Save);
  EXPECT_EQ(GetCurrentDir(), before);
  // Gives up the test's runner so that later tests do not meet it; the answers reference must not
  // be used after this.
  SetFileDialogRunner(nullptr);
}

TEST_F(CommonControls, TheCurrentFolderAndFileQuestions) {
  const std::string before = GetCurrentDir();
  TTempDir dir;
  // Both a missing folder and an empty name are reported by the return value, not by an exception.
  EXPECT_FALSE(SetCurrentDir(dir.File("missing")));
  EXPECT_FALSE(SetCurrentDir(""));
  EXPECT_EQ(GetCurrentDir(), before) << "a folder that cannot be made current changes nothing";
  WriteFileBytes(dir.File("a.vxp"), "x");
  EXPECT_TRUE(FileExists(dir.File("a.vxp")));
  EXPECT_FALSE(FileExists(dir.File("b.vxp")));
  EXPECT_FALSE(FileExists(dir.Path().string())) << "a folder is not a file";
}

}  // namespace
