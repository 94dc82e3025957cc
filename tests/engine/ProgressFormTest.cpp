// The progress window: its layout from its definition, the progress shown in steps of 5
// and held within 0..100, Cancel and the close box asking the run's printer object to stop,
// and a hidden window that still follows the progress.
#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QCoreApplication>
#include <memory>

#include "engine/VXPrgres.h"
#include "tests/output/PrinterTestSupport.h"

namespace {

using namespace printer_test;

// Joins one window and one printer object for each test. Members are destroyed in reverse order,
// so the fake driver outlives the printer object made under it; the window goes earlier still, in
// TearDown.
class ProgressForm : public ::testing::Test {
 protected:
  void SetUp() override {
    InitializeFormsModule();
    StartReportPrinterUnit();
    form = std::make_unique<TVXProgressForm>(nullptr);
    form->SetPrinter(&printer);
    // The link runs both ways: the window asks the printer object to stop, and the printer object
    // sends its progress to the window.
    printer.SetClientWindow(form.get());
  }
  void TearDown() override {
    // Unhooked first, so that the printer object does not point at a destroyed window. Messages
    // still queued are then delivered before the printer unit stops.
    printer.SetClientWindow(nullptr);
    form.reset();
    DeliverPosted();
    StopReportPrinterUnit();
  }
  // The printer object announces p; the window hears of it through its message queue.
  void Announce(int p) {
    printer.AnnounceProgress(p);
    DeliverPosted();
  }

  TFakeDriverScope fake{{OfficePrinter()}};
  TVXPrinter printer;
  std::unique_ptr<TVXProgressForm> form;
};

TEST_F(ProgressForm, ItsLayoutIsTheDefinitions) {
  EXPECT_EQ(form->BorderStyle(), TFormBorderStyle::bsDialog);
  EXPECT_EQ(form->Text(), "Printing progress");
  EXPECT_EQ(form->ClientWidth(), 149);
  EXPECT_EQ(form->ClientHeight(), 97);
  EXPECT_EQ(form->Color(), clBtnFace);
  EXPECT_EQ(form->FormStyle(), TFormStyle::fsStayOnTop);
  EXPECT_EQ(form->Position(), TPosition::poScreenCenter);
  EXPECT_FALSE(form->Visible());

  EXPECT_EQ(form->Gauge->BoundsRect(), (TRect{16, 18, 130, 34}));
  EXPECT_EQ(form->Gauge->Min(), 0);
  EXPECT_EQ(form->Gauge->Max(), 100);
  EXPECT_EQ(form->Gauge->Position(), 0);
  EXPECT_EQ(form->Gauge->TabOrder(), 1);
  EXPECT_EQ(form->Info->BoundsRect(), (TRect{0, 44, 145, 57}));
  EXPECT_EQ(form->Info->Alignment(), TAlignment::taCenter);
  EXPECT_FALSE(form->Info->AutoSize());
  EXPECT_EQ(form->Info->Text(), "");
  EXPECT_EQ(form->CancelButton->BoundsRect(), (TRect{36, 60, 111, 85}));
  EXPECT_EQ(form->CancelButton->Text(), "Cancel");
  EXPECT_EQ(form->CancelButton->TabOrder(), 0);
  // The definition binds the handler by name; what a click does is tested further down.
  EXPECT_EQ(form->CancelButton->OnClick.MethodName, "CancelButtonClick");
}

TEST_F(ProgressForm, ProgressShowsInStepsOfFiveHeldWithinTheGauge) {
  struct Row {
    int progress;
    const char* caption;
    int gauge;
  };
  // One window goes through the rows in order, so each starts from what the last one left. A value
  // that is not a multiple of 5 changes nothing: 47 leaves 45 standing, and -3 leaves 100 rather
  // than falling to 0. Multiples of 5 are held within the range, -5 becoming 0 and 250 becoming
  // 100.
  const Row rows[] = {
      {0, "0%  Completed", 0},     {3, "0%  Completed", 0},    {45, "45%  Completed", 45},
      {47, "45%  Completed", 45},  {100, "100%  Completed", 100}, {-5, "0%  Completed", 0},
      {250, "100%  Completed", 100}, {-3, "100%  Completed", 100},
  };
  for (const Row& r : rows) {
    Announce(r.progress);
    EXPECT_EQ(form->Info->Text(), r.caption) << r.progress;
    EXPECT_EQ(form->Gauge->Position(), r.gauge) << r.progress;
  }
}

TEST_F(ProgressForm, ItFollowsTheProgressShownOrHidden) {
  form->Show();
  EXPECT_TRUE(form->Showing());
  Announce(20);
  EXPECT_EQ(form->Info->Text(), "20%  Completed");
  form->Hide();
  Announce(35);
  EXPECT_EQ(form->Gauge->Position(), 35);
}

TEST_F(ProgressForm, CancelAndTheCloseBoxStopTheRunAndLeaveTheWindowToIt) {
  form->CancelButton->Click();
  EXPECT_TRUE(printer.CancelRequested());

  // The first printer object has already been asked to stop, so it takes a fresh one to show that
  // the close box makes the request too.
  TVXPrinter second;
  form->SetPrinter(&second);
  form->Show();
  QCloseEvent close;  // the window manager's close box
  QCoreApplication::sendEvent(form->Peer(), &close);
  DeliverPosted();
  EXPECT_TRUE(second.CancelRequested());
  EXPECT_TRUE(form->Showing()) << "the run, not the close box, ends the window";
  // The second printer object dies at the end of this body, before TearDown destroys the window,
  // so the window must let go of it here.
  form->SetPrinter(&printer);
}

}  // namespace
