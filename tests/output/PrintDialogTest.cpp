// The print dialog component: its flag word, its placement, and what it takes back from
// the dialog (through a runner that stands in for the person).
#include <gtest/gtest.h>

#include <QWidget>

#include "output/PrintDialog.h"
#include "platform/printing/PrintDlg.h"
#include "platform/printing/Printers.h"
#include "tests/platform/printing/FakePrinterDriver.h"

namespace {

using enum TPrintDialogOption;
// Every expected flag word below carries both hook bits, whatever the options are.
constexpr std::uint32_t kHooks = PD_ENABLEPRINTHOOK | PD_ENABLESETUPHOOK;

// Answers the dialog as a test says; remembers what it was given.
struct TScriptedRunner : TPrintDialogRunner {
  // Must be set before a test runs the dialog: calling an empty std::function throws
  // std::bad_function_call.
  std::function<bool(TPrintDlgData&)> answer;
  TPrintDlgData seen;
  bool Run(TPrintDlgData& data) override {
    // Taken before the answer runs, so seen keeps the input even though the answer edits data. The
    // copy shares the DevMode object through its pointer.
    seen = data;
    if (data.OnInit) {
      QWidget window;
      window.resize(300, 200);
      data.OnInit(window);
      bool ok = answer(data);
      // Called while the window still exists, since it is a local that dies on return. The OnClose
      // handler can therefore still reach it.
      if (data.OnClose) data.OnClose();
      return ok;
    }
    return answer(data);
  }
};

// Installs a fake driver and a scripted runner globally, keeping raw pointers to both after
// ownership has moved away. One rig must end before the next test sets its own.
struct DialogRig {
  TFakePrinterDriver* driver;
  TScriptedRunner* runner;
  std::unique_ptr<TPrinter> printer;
  DialogRig() {
    auto d = std::make_unique<TFakePrinterDriver>();
    // First is where each test starts. Second is there to be picked, so a changed index shows
    // whether a choice was taken.
    d->queues = {TFakePrinterDriver::A4Printer("First", true), TFakePrinterDriver::A4Printer("Second")};
    driver = d.get();
    SetPrinterDriver(std::move(d));
    auto r = std::make_unique<TScriptedRunner>();
    runner = r.get();
    SetPrintDialogRunner(std::move(r));
    printer = std::make_unique<TPrinter>(*driver);
  }
  // The printer works on the fake driver by reference, so it goes before the driver is taken away.
  ~DialogRig() {
    SetPrintDialogRunner(nullptr);
    printer.reset();
    SetPrinterDriver(nullptr);
  }
};

}  // namespace

// An option that is not offered shows up as a hiding or forbidding bit: without poPageNums the
// word gains PD_NOPAGENUMS, and without poWarning it gains PD_NOWARNING. The all-pages range adds
// no bit of its own in these rows.
TEST(PrintDialogTest, FlagWordOfTheOptions) {
  struct Case {
    const char* name;
    TPrintRange range;
    bool collate;
    TPrintDialogOptions options;
    bool toFile;
    std::uint32_t flags;
  };
  const Case cases[] = {
      {"no options", TPrintRange::prAllPages, false, {}, false,
       kHooks | PD_HIDEPRINTTOFILE | PD_NOPAGENUMS | PD_NOSELECTION | PD_NOWARNING},
      {"the report's: page numbers and warning", TPrintRange::prAllPages, false, {poPageNums, poWarning}, false,
       kHooks | PD_HIDEPRINTTOFILE | PD_NOSELECTION},
      {"page range, collated", TPrintRange::prPageNums, true, {poPageNums, poWarning}, false,
       kHooks | PD_PAGENUMS | PD_COLLATE | PD_HIDEPRINTTOFILE | PD_NOSELECTION},
      {"everything offered", TPrintRange::prSelection, false,
       {poPrintToFile, poPageNums, poSelection, poWarning, poHelp}, true,
       kHooks | PD_SELECTION | PD_PRINTTOFILE | PD_SHOWHELP},
      {"print to file disabled", TPrintRange::prAllPages, false, {poPrintToFile, poDisablePrintToFile, poWarning},
       false, kHooks | PD_DISABLEPRINTTOFILE | PD_NOPAGENUMS | PD_NOSELECTION},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PrintDialogFlags(c.range, c.collate, c.options, c.toFile), c.flags) << c.name;
}

TEST(PrintDialogTest, CentredAcrossAndAThirdDown) {
  // Half the free width and a third of the free height: (1920 - 600) / 2 = 660 and (1080 - 450) /
  // 3 = 210.
  EXPECT_EQ(CenteredDialogPosition({1920, 1080}, {600, 450}), (TPoint{660, 210}));
  // A dialog one pixel larger than the screen each way sits at the corner, not at a negative
  // position.
  EXPECT_EQ(CenteredDialogPosition({800, 600}, {801, 601}), (TPoint{0, 0}));
}

TEST(PrintDialogTest, ConfirmedChoicesGoToThePrinterAndTheComponent) {
  DialogRig rig;
  TVXPrintDialog dlg(nullptr);
  dlg.SetPrinter(rig.printer.get());
  dlg.Options = {poPageNums, poWarning};
  dlg.MinPage = 1;
  dlg.MaxPage = 9;
  // The count reaches the dialog in the device mode, where 2 is expected below, while the dialog
  // data's own Copies stays 0.
  dlg.SetCopies(2);
  bool shown = false, closed = false;
  // The window must already be known when OnShow fires, so the handler records that and not just
  // the call.
  dlg.OnShow.Handler = [&](TObject*) { shown = dlg.DialogWindow() != nullptr; };
  dlg.OnClose.Handler = [&](TObject*) { closed = true; };
  rig.runner->answer = [](TPrintDlgData& d) {
    d.Device = "Second";
    // A fresh device mode, because seen points to the old one. Writing in place would turn the 2
    // copies checked below into 3.
    d.DevMode = std::make_shared<TDeviceMode>(*d.DevMode);
    d.DevMode->DeviceName = "Second";
    d.DevMode->Copies = 3;
    d.DevMode->Orientation = DMORIENT_LANDSCAPE;
    // These bits alone carry the choice back: PD_PAGENUMS must become prPageNums and PD_COLLATE
    // must set Collate.
    d.Flags = (d.Flags & ~PD_ALLPAGES) | PD_PAGENUMS | PD_COLLATE;
    d.FromPage = 2;
    d.ToPage = 5;
    d.Copies = 1;  // the count stays in the device mode
    return true;
  };
  ASSERT_TRUE(dlg.RunDialog());
  // What the dialog was given.
  EXPECT_EQ(rig.runner->seen.Flags, kHooks | PD_HIDEPRINTTOFILE | PD_NOSELECTION);
  EXPECT_EQ(rig.runner->seen.Device, "First");
  EXPECT_EQ(rig.runner->seen.DevMode->Copies, 2);
  EXPECT_EQ(rig.runner->seen.MaxPage, 9);
  EXPECT_EQ(rig.runner->seen.Copies, 0);
  // What it gave back.
  EXPECT_EQ(rig.printer->Printers()[rig.printer->PrinterIndex()], "Second");
  EXPECT_EQ(rig.printer->Orientation(), TPrinterOrientation::poLandscape);
  // The 3 from the device mode wins, because a count of 1 in the dialog data is not taken as a
  // choice.
  EXPECT_EQ(dlg.Copies(), 3);
  EXPECT_TRUE(dlg.Collate);
  EXPECT_EQ(dlg.PrintRange, TPrintRange::prPageNums);
  EXPECT_EQ(dlg.FromPage, 2);
  EXPECT_EQ(dlg.ToPage, 5);
  EXPECT_TRUE(shown);
  EXPECT_TRUE(closed);
  // The runner's window is destroyed by now, so a pointer left behind would dangle.
  EXPECT_EQ(dlg.DialogWindow(), nullptr);
}

TEST(PrintDialogTest, CancelLeavesEverythingAsItWas) {
  DialogRig rig;
  TVXPrintDialog dlg(nullptr);
  dlg.SetPrinter(rig.printer.get());
  dlg.FromPage = 1;
  dlg.ToPage = 3;
  // Edits the data and then refuses, which proves that the result is looked at before anything is
  // copied back.
  rig.runner->answer = [](TPrintDlgData& d) {
    d.Device = "Second";
    d.FromPage = 7;
    return false;
  };
  EXPECT_FALSE(dlg.RunDialog());
  EXPECT_EQ(rig.printer->Printers()[rig.printer->PrinterIndex()], "First");
  EXPECT_EQ(dlg.FromPage, 1);
  EXPECT_EQ(dlg.ToPage, 3);
}

// The counterpart of the confirmed case: 6 in the dialog data is taken, and it reaches the printer
// as well as the component.
TEST(PrintDialogTest, ACopiesCountOtherThanOneIsTaken) {
  DialogRig rig;
  TVXPrintDialog dlg(nullptr);
  dlg.SetPrinter(rig.printer.get());
  rig.runner->answer = [](TPrintDlgData& d) {
    d.Copies = 6;
    return true;
  };
  ASSERT_TRUE(dlg.RunDialog());
  EXPECT_EQ(dlg.Copies(), 6);
  EXPECT_EQ(rig.printer->Copies(), 6);
}

TEST(PrintDialogTest, WithoutPrintersTheDialogFails) {
  auto none = std::make_unique<TFakePrinterDriver>();
  TFakePrinterDriver* driver = none.get();
  SetPrinterDriver(std::move(none));
  {
    TPrinter printer(*driver);
    TVXPrintDialog dlg(nullptr);
    dlg.SetPrinter(&printer);
    dlg.SetCopies(2);
    EXPECT_FALSE(dlg.RunDialog());
  }
  SetPrinterDriver(nullptr);
}

TEST(PrintDialogTest, HelpMessageWithAHelpTopic) {
  RegisterDialogMessages();
  TVXPrintDialog dlg(nullptr);
  int shownTopic = 0;
  DialogHelpHandler = [&](int topic) { shownTopic = topic; };
  // Without a help topic the message is left unhandled and the handler is not needed.
  EXPECT_FALSE(dlg.MessageHook(HelpMessage()));
  dlg.SetHelpContext(17);
  EXPECT_TRUE(dlg.MessageHook(HelpMessage()));
  // A neighbouring message number is not taken for help, and the topic stays 17.
  EXPECT_FALSE(dlg.MessageHook(HelpMessage() + 1));
  EXPECT_EQ(shownTopic, 17);
  // The handler is global and captures a local by reference, so it must be cleared before the test
  // returns.
  DialogHelpHandler = nullptr;
}
