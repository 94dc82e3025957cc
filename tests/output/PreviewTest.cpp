// The preview control: zoom and its modes, the page image's size and place, the fit
// formulas, paging, the pages-available and progress messages, attaching and detaching
// printer objects (also one that a worker thread is still filling), the page painted on
// screen against the page played onto an image, and the preview interfaces.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "output/VXPrntr.h"
#include "platform/classes/ComponentStreaming.h"
#include "platform/forms/Forms.h"
#include "platform/forms/StdCtrls.h"
#include "platform/graphics/MetafilePlayer.h"
#include "platform/graphics/PainterDevice.h"
#include "tests/TestSupport.h"
#include "tests/output/PrinterTestSupport.h"
#include "tests/output/TestPages.h"

namespace {

using namespace printer_test;

class Preview : public ::testing::Test {
 protected:
  void SetUp() override {
    InitializeFormsModule();
    StartReportPrinterUnit();
    TApplication::Instance().OnException = [this](const std::exception& e) { errors.push_back(e.what()); };
  }
  // Messages still waiting are delivered while the handler is in place. It captures this fixture,
  // so it must be gone from the application before the fixture is destroyed.
  void TearDown() override {
    DeliverPosted();
    TApplication::Instance().OnException = nullptr;
  }

  // A finished document of n marked pages.
  static std::unique_ptr<TVXPrinter> Finished(int n) {
    auto p = std::make_unique<TVXPrinter>();
    MakeDocument(*p, n);
    return p;
  }
  // A busy document whose page 1 is open (begun, not stored).
  static std::unique_ptr<TVXPrinter> Begun() {
    // The caller has to end the run itself, with FinishDocument or AbandonDocument.
    auto p = std::make_unique<TVXPrinter>();
    p->StartDocument();
    p->NextPage();
    DrawMarker(*p, 1);
    return p;
  }
  // SendMessage returns after the control has handled the message, so callers can check the result
  // without DeliverPosted.
  static void Announce(TVXPreview& preview, std::intptr_t pages) {
    SendMessage(preview.Handle(), WM_VXPAGESAVAILABLE, pages, 0);
  }

  TFakeDriverScope fake{{OfficePrinter()}};
  std::vector<std::string> errors;
};

TEST_F(Preview, ANewControlShowsNothingAtZoom100OnPage1) {
  TVXPreview preview(nullptr);
  EXPECT_EQ(preview.Width(), 250);
  EXPECT_EQ(preview.Height(), 250);
  EXPECT_EQ(preview.Zoom(), 100);
  EXPECT_EQ(preview.ZoomMode(), TVXZoomMode::Explicit);
  EXPECT_EQ(preview.PageNumber(), 1);
  EXPECT_EQ(preview.ShownPrinter(), nullptr);
  EXPECT_TRUE(preview.HorzScrollBar().Tracking());
  EXPECT_TRUE(preview.VertScrollBar().Tracking());
  TVXPreviewImage* image = preview.PageImage();
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->Parent(), &preview);
  EXPECT_EQ(image->Owner(), &preview);
  EXPECT_FALSE(image->PageShown());
  EXPECT_EQ(image->PageNumber(), 1);
  EXPECT_EQ(image->BoundsRect(), Rect(0, 0, 100, 50));
  // Paging needs a printer object.
  preview.SetPageNumber(2);
  EXPECT_EQ(preview.PageNumber(), 1);
}

TEST_F(Preview, ZoomTakesTwoTo2000AndARefusedValueChangesNothing) {
  struct Row {
    int zoom;
    bool accepted;
  };
  // Each row gets a fresh control that starts in whole-page mode at 85, so a refused value can be
  // seen to leave both the zoom and the mode alone.
  for (const Row& r : {Row{1, false}, Row{2, true}, Row{2000, true}, Row{2001, false}, Row{-100, false}}) {
    TVXPreview preview(nullptr);
    preview.FitWholePage();  // 250 by 250 without a printer object: min(110, 85)
    ASSERT_EQ(preview.Zoom(), 85);
    ASSERT_EQ(preview.ZoomMode(), TVXZoomMode::WholePage);
    preview.SetZoom(r.zoom);
    EXPECT_EQ(preview.Zoom(), r.accepted ? r.zoom : 85) << r.zoom;
    EXPECT_EQ(preview.ZoomMode(), r.accepted ? TVXZoomMode::Explicit : TVXZoomMode::WholePage) << r.zoom;
  }
}

TEST_F(Preview, TheImageIsLetterSizeWithoutAPrinterObjectAndThePaperWithOne) {
  TVXPreview preview(nullptr);
  // The letter page is 216 by 279 pixels at zoom 100, and the frame adds 4 each way. Centring
  // gives (400 - 220) / 2 = 90 and (500 - 283) / 2 = 108, the half dropped.
  preview.SetBounds(0, 0, 400, 500);
  EXPECT_EQ(preview.PageImage()->BoundsRect(), Rect(90, 108, 90 + 220, 108 + 283)) << "centred";
  // An image larger than the box starts at 0 rather than at a negative place, which the scroll
  // bars could not reach.
  preview.SetBounds(0, 0, 100, 100);
  EXPECT_EQ(preview.PageImage()->BoundsRect(), Rect(0, 0, 220, 283)) << "larger than the box";

  // A4 at 96 dpi: 794 by 1123 pixels, and the frame.
  auto p = Finished(1);
  preview.AttachPrinter(p.get());
  preview.SetZoom(100);
  EXPECT_EQ(preview.PageImage()->Width(), 798);
  EXPECT_EQ(preview.PageImage()->Height(), 1127);
  // Halving the already rounded height of 1123 would give 561.5 and so 562; scaling the paper
  // first gives 561, and with the frame 565.
  preview.SetZoom(50);  // 1050 by 1485 native, rounded once
  EXPECT_EQ(preview.PageImage()->Width(), 401);
  EXPECT_EQ(preview.PageImage()->Height(), 565);
  // The new orientation is read when the zoom is set next; width and height then trade places,
  // frame included.
  p->ChooseOrientation(TPrinterOrientation::poLandscape);
  preview.SetZoom(100);
  EXPECT_EQ(preview.PageImage()->Width(), 1127);
  EXPECT_EQ(preview.PageImage()->Height(), 798);
}

TEST_F(Preview, FittingUsesTheOuterSizeAndKeepsItsModeWhenTheResultIsRefused) {
  auto p = Finished(1);
  TVXPreview preview(nullptr);
  // Round(1920 / 215.9 * 95) is 845 for the letter page, and Round(1920 / 794 * 90) is 218 once
  // the A4 paper is known. The two cases differ in the percentage as well as in the paper.
  preview.SetBounds(0, 0, 1920, 1000);
  preview.FitPageWidth();
  EXPECT_EQ(preview.Zoom(), 845) << "without a printer object: 95 percent of the letter width";
  preview.AttachPrinter(p.get());
  preview.FitPageWidth();
  EXPECT_EQ(preview.Zoom(), 218) << "with one: 90 percent of the paper width";
  EXPECT_EQ(preview.ZoomMode(), TVXZoomMode::PageWidth);
  // The image is scaled from the paper and not from its 794 pixels: 794 * 2.18 would round to
  // 1731, while the paper width at 218 percent gives 1730, and the frame makes it 1734.
  EXPECT_EQ(preview.PageImage()->Width(), 1734);
  EXPECT_EQ(preview.PageImage()->Height(), 2451);

  // No fit is asked for here: the mode left by FitPageWidth makes the resize compute Round(1000 /
  // 794 * 90) = 113.
  preview.SetBounds(0, 0, 1000, 600);
  EXPECT_EQ(preview.Zoom(), 113) << "a resize fits the width again";
  preview.FitWholePage();
  // The two candidates are 120 for the width and 51 for the height; the smaller one lets the whole
  // page fit.
  EXPECT_EQ(preview.Zoom(), 51) << "min(Round(1000 / 794 * 95), Round(600 / 1123 * 95))";
  EXPECT_EQ(preview.ZoomMode(), TVXZoomMode::WholePage);

  preview.SetBounds(0, 0, 10, 10);  // the fit gives 1: refused
  EXPECT_EQ(preview.Zoom(), 51);
  EXPECT_EQ(preview.ZoomMode(), TVXZoomMode::WholePage);
  // The refused fit must not have dropped the mode, or this resize and the next would leave the
  // zoom unchanged for the wrong reason. The 102 further down tells the two apart.
  preview.SetBounds(0, 0, 1000, 600);
  EXPECT_EQ(preview.Zoom(), 51) << "still fitting the whole page";
  preview.SetBounds(0, 0, 1000, 1200);
  EXPECT_EQ(preview.Zoom(), 102) << "Round(1200 / 1123 * 95): the smaller again";

  preview.SetZoom(100);
  preview.SetBounds(0, 0, 10, 10);
  // The width fit gives Round(10 / 794 * 90) = 1, which is refused, so the zoom stays at 100. The
  // mode changes nevertheless, and the next resize to 400 proves it by fitting to 45.
  preview.FitPageWidth();
  EXPECT_EQ(preview.Zoom(), 100);
  EXPECT_EQ(preview.ZoomMode(), TVXZoomMode::PageWidth);
  preview.SetBounds(0, 0, 400, 400);
  EXPECT_EQ(preview.Zoom(), 45);
  preview.SetZoom(70);
  preview.SetBounds(0, 0, 900, 900);
  EXPECT_EQ(preview.Zoom(), 70) << "an explicit zoom stays at a resize";
  EXPECT_EQ(preview.PageImage()->Left(), (900 - preview.PageImage()->Width()) / 2);
}

TEST_F(Preview, PageNumbersOutsideThePagesAndThePageShownAreIgnored) {
  auto p = Finished(3);
  TVXPreview preview(nullptr);
  preview.AttachPrinter(p.get());
  TVXPreviewImage& image = *preview.PageImage();
  ASSERT_TRUE(image.PageShown());
  // Compared as a pointer: the same address after a call shows that the image kept its page and
  // did not fetch it again.
  const TMetafile* held = image.Page();
  // With three pages, 0, -1 and 4 lie outside the range, and 1 is the page already shown.
  for (int n : {0, -1, 4, 1}) {
    preview.SetPageNumber(n);
    EXPECT_EQ(preview.PageNumber(), 1) << n;
    EXPECT_EQ(image.Page(), held) << n << ": fetched again";
  }
  // The page has to be larger than the control before the bars can leave 0; otherwise the reset on
  // a page change would go unnoticed.
  preview.SetZoom(200);
  preview.VertScrollBar().SetPosition(300);
  preview.HorzScrollBar().SetPosition(40);
  ASSERT_EQ(preview.VertScrollBar().Position(), 300);
  preview.SetPageNumber(3);
  EXPECT_EQ(preview.PageNumber(), 3);
  EXPECT_EQ(image.PageNumber(), 3);
  ASSERT_TRUE(image.PageShown());
  EXPECT_EQ(image.Page()->Bytes(), p->FetchPage(3)->Bytes());
  EXPECT_EQ(preview.VertScrollBar().Position(), 0);
  EXPECT_EQ(preview.HorzScrollBar().Position(), 0);

  // During a run the page being drawn counts but is not stored: it shows nothing, and the
  // same number asked again fetches again.
  auto q = Begun();
  preview.AttachPrinter(q.get());
  EXPECT_FALSE(image.PageShown());
  q->NextPage();  // page 1 stored; its announcement is not delivered
  // The number is the one already set, yet the request is not ignored, because no page is shown.
  // That is how a page stored after the attaching can still appear.
  preview.SetPageNumber(1);
  EXPECT_TRUE(image.PageShown());
  // Page 2 has been begun, so its number is accepted, but there is nothing stored to show until
  // the run moves on.
  preview.SetPageNumber(2);
  EXPECT_EQ(preview.PageNumber(), 2);
  EXPECT_FALSE(image.PageShown());
  preview.SetPageNumber(3);
  EXPECT_EQ(preview.PageNumber(), 2) << "not begun";
  q->AbandonDocument();
}

TEST_F(Preview, TheFirstAnnouncementShowsPage1FittedToTheWidthAndLaterOnesOnlyTell) {
  auto p = Begun();
  TVXPreview preview(nullptr);
  std::vector<int> announced, progress;
  preview.OnPageAvailable.Handler = [&](TObject* sender, int n) {
    EXPECT_EQ(sender, &preview);
    announced.push_back(n);
  };
  preview.OnProgressUpdate.Handler = [&](TObject*, int percent) { progress.push_back(percent); };
  preview.AttachPrinter(p.get());
  // An explicit zoom other than the fitted one, so that the change to 28 below can come from
  // nothing but the first announcement.
  preview.SetZoom(50);
  DeliverPosted();
  EXPECT_FALSE(preview.PageImage()->PageShown()) << "nothing is stored yet";

  // The announcement is posted, not sent: the control learns of page 1 when DeliverPosted runs.
  p->NextPage();  // stores page 1 and announces it
  DrawMarker(*p, 2);
  p->AnnounceProgress(50);
  DeliverPosted();
  EXPECT_TRUE(preview.PageImage()->PageShown());
  EXPECT_EQ(preview.Zoom(), 28) << "Round(250 / 794 * 90)";
  EXPECT_EQ(preview.ZoomMode(), TVXZoomMode::PageWidth);

  // Takes the control out of the fitted state. If the second announcement fitted or fetched again,
  // the zoom would go back to 28 or the held pointer would change.
  preview.SetZoom(60);
  const TMetafile* held = preview.PageImage()->Page();
  p->FinishDocument();  // announces page 2
  DeliverPosted();
  EXPECT_EQ(preview.Zoom(), 60);
  EXPECT_EQ(preview.PageNumber(), 1);
  EXPECT_EQ(preview.PageImage()->Page(), held);
  EXPECT_EQ(announced, (std::vector<int>{1, 2}));
  EXPECT_EQ(progress, (std::vector<int>{50}));

  // Only the low 16 bits count.
  auto q = Begun();
  preview.AttachPrinter(q.get());
  q->NextPage();
  // 65536 + 40 keeps 40 in its low 16 bits, and 65537 keeps 1. Both are sent directly, so they
  // arrive without DeliverPosted, ahead of the announcement q has posted itself.
  SendMessage(preview.Handle(), WM_VXPROGRESS, 65536 + 40, 0);
  Announce(preview, 65537);
  EXPECT_TRUE(preview.PageImage()->PageShown());
  EXPECT_EQ(announced.back(), 1);
  EXPECT_EQ(progress.back(), 40);
  q->AbandonDocument();

  // Without a printer object the announcement is only told.
  preview.AttachPrinter(nullptr);
  // 9 matches no page of a document, and the handler must be told of it all the same.
  Announce(preview, 9);
  EXPECT_EQ(announced.back(), 9);
}

TEST_F(Preview, AttachingMovesControlAndImageToPage1TogetherAndLeavesTheOldObject) {
  auto a = Finished(5);
  auto b = std::make_unique<TVXPrinter>();
  b->StartDocument();  // no page begun yet
  int closedA = 0, closedB = 0;
  a->OnPreviewClosed.Handler = [&](TObject*) { ++closedA; };
  b->OnPreviewClosed.Handler = [&](TObject*) { ++closedB; };
  TVXPreview preview(nullptr);
  int downs = 0;
  // Set before the attaching, which is when the page image takes over the control's handlers;
  // OnClick is set afterwards and therefore stays empty on the image.
  preview.OnMouseDown.Handler = [&](TObject*, TMouseButton, TShiftState, int, int) { ++downs; };
  preview.AttachPrinter(a.get());
  preview.OnClick.Handler = [](TObject*) {};  // after the attaching: not copied
  EXPECT_EQ(a->ClientWindow(), &preview);
  EXPECT_TRUE(a->ShowingPreview());
  preview.SetPageNumber(3);
  ASSERT_EQ(preview.PageNumber(), 3);
  // The click goes to the image, not to the control, so the count of 1 comes from the copied
  // handler.
  preview.PageImage()->MouseDown(TMouseButton::mbLeft, {}, 1, 1);
  EXPECT_EQ(downs, 1) << "the page image has the control's handlers";
  EXPECT_FALSE(preview.PageImage()->OnClick);

  // Attaching b first lets go of a: its client handle is cleared and its closed handler runs once.
  // The page number has to go back too, since b has no page 3.
  preview.AttachPrinter(b.get());
  EXPECT_EQ(a->ClientHandle(), 0u);
  EXPECT_FALSE(a->ShowingPreview());
  EXPECT_EQ(closedA, 1);
  EXPECT_EQ(preview.PageNumber(), 1) << "not left at the old object's page 3";
  EXPECT_EQ(preview.PageImage()->PageNumber(), 1);
  EXPECT_EQ(preview.PageImage()->Printer(), b.get());
  EXPECT_FALSE(preview.PageImage()->PageShown());
  b->NextPage();
  DrawMarker(*b, 1);
  // Beginning page 2 stores page 1 and posts its announcement; until that is delivered the image
  // stays empty.
  b->NextPage();
  DeliverPosted();
  EXPECT_TRUE(preview.PageImage()->PageShown()) << "the announcement of page 1 shows it";

  // Showing the object shown already is no detaching: its run goes on.
  preview.AttachPrinter(b.get());
  EXPECT_FALSE(b->CancelRequested());
  EXPECT_EQ(closedB, 0);
  preview.AttachPrinter(nullptr);
  EXPECT_TRUE(b->CancelRequested()) << "detaching from a busy object cancels its run";
  EXPECT_EQ(closedB, 1);
  EXPECT_EQ(b->ClientHandle(), 0u);
  b->AbandonDocument();

  // A printer object that goes detaches itself.
  preview.AttachPrinter(a.get());
  // The control holds a bare pointer to the printer object, so the object's destructor has to
  // clear it in the control and in the page image.
  a.reset();
  EXPECT_EQ(preview.ShownPrinter(), nullptr);
  EXPECT_EQ(preview.PageImage()->Printer(), nullptr);
}

TEST_F(Preview, AFailingClosedHandlerStillLeavesTheNewObjectAttached) {
  auto a = Finished(1);
  auto b = Finished(2);
  // Thrown while a is being let go. The exception reaches the caller of AttachPrinter, but the
  // change to b must be complete by then, page included.
  a->OnPreviewClosed.Handler = [](TObject*) { throw EInvalidOperation("closed handler failed"); };
  TVXPreview preview(nullptr);
  preview.AttachPrinter(a.get());
  EXPECT_THROW(preview.AttachPrinter(b.get()), EInvalidOperation);
  EXPECT_EQ(preview.ShownPrinter(), b.get());
  EXPECT_EQ(b->ClientWindow(), &preview);
  EXPECT_TRUE(preview.PageImage()->PageShown());
}

TEST_F(Preview, DetachingFromAWorkersRunCancelsItAndTheControlIsOnlyReachedOnItsOwnThread) {
  // Declared before the control, which also gets destroyed first by the reset below, so the
  // control never points at a printer object that is gone.
  TVXPrinter p;
  const std::thread::id ui = std::this_thread::get_id();
  // Atomic because a handler called on the wrong thread would count there. closed and
  // announcements are plain integers, since they are meant to be touched by the test's own thread
  // alone.
  std::atomic<int> offThread = 0;
  int closed = 0;
  p.OnPreviewClosed.Handler = [&](TObject*) {
    ++closed;
    if (std::this_thread::get_id() != ui) ++offThread;
  };
  auto preview = std::make_unique<TVXPreview>(nullptr);
  int announcements = 0;
  preview->OnPageAvailable.Handler = [&](TObject*, int) {
    ++announcements;
    if (std::this_thread::get_id() != ui) ++offThread;
  };
  preview->OnProgressUpdate.Handler = [&](TObject*, int) {
    if (std::this_thread::get_id() != ui) ++offThread;
  };
  preview->AttachPrinter(&p);
  std::atomic<int> pagesAfterCancel = 0;
  std::thread worker([&] {
    p.StartDocument();
    int k = 0;
    // The worker has no page limit of its own: it runs until the detaching sets the cancel
    // request.
    while (!p.CancelRequested()) {
      p.NextPage();
      // Uses markers 1 to 6 in turn, whatever the number of pages.
      DrawMarker(p, 1 + k++ % 6);
      p.AnnounceProgress(k % 100);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Whatever the run still announces goes nowhere.
    p.AnnouncePages(k);
    p.AnnounceProgress(100);
    pagesAfterCancel = k;
    p.AbandonDocument();
  });
  // The deadline keeps the test from waiting for ever if no announcement arrives.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while ((announcements < 5 || !preview->PageImage()->PageShown()) && std::chrono::steady_clock::now() < deadline) {
    // The worker's announcements are posted to this thread, so the handlers run here and not in
    // the worker. Without this call the loop would never see a page.
    DeliverPosted();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_TRUE(preview->PageImage()->PageShown());
  // Destroys the control while the worker may be in the middle of a page, which is the moment this
  // test is about.
  preview.reset();  // detaches: the run is cancelled
  // The join has to come before the checks: the worker still uses p, and pagesAfterCancel is not
  // written until its loop has ended.
  worker.join();
  DeliverPosted();
  EXPECT_GT(pagesAfterCancel.load(), 0);
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(offThread.load(), 0);
  EXPECT_EQ(p.ClientHandle(), 0u);
  EXPECT_FALSE(p.ShowingPreview());
  EXPECT_EQ(p.Status(), TVXPrinterStatus::Finished);
}

// ---- painting

// The pixels of the page image as the control shows them, from its top left corner and at
// most limit by limit.
QImage ImagePixels(TVXPreview& preview, int limit = 4096) {
  // Lets pending layout and paint events finish first, so that the grab does not catch an older
  // state.
  QCoreApplication::processEvents();
  TVXPreviewImage& image = *preview.PageImage();
  // The image's position is relative to the area inside the border, while the grab counts from the
  // control's outer edge. The border is therefore added and the scrolled distance taken off.
  const int border = preview.BorderStyle() == TBorderStyle::bsSingle ? 2 : 0;
  const QRect area(border + image.Left() - preview.HorzScrollBar().Position(),
                   border + image.Top() - preview.VertScrollBar().Position(), std::min(image.Width(), limit),
                   std::min(image.Height(), limit));
  return preview.Peer()->grab(area).toImage();
}

TEST_F(Preview, APageAtZoom100ShowsThePixelsOfThePagePlayedOntoAnImage) {
  auto p = Finished(3);
  TForm form(nullptr);
  form.SetBounds(0, 0, 1000, 1300);
  auto* preview = new TVXPreview(&form);
  preview->SetParent(&form);
  // Large enough for the whole 798 by 1127 image, so no part of it is scrolled out of the grab.
  preview->SetBounds(0, 0, 900, 1200);
  preview->AttachPrinter(p.get());
  preview->SetZoom(100);
  form.Show();
  preview->SetPageNumber(2);
  const QImage shown = ImagePixels(*preview);
  const int w = shown.width(), h = shown.height();
  ASSERT_EQ(w, 798);
  ASSERT_EQ(h, 1127);

  TImageDevice device(w, h, 96);
  // Plays the page over the full image rectangle, frame and shadow included, because the control
  // is expected to scale it in the same way.
  PlayMetafile(*p->FetchPage(2), device, Rect(0, 0, w, h));
  const QImage played = device.TakeImage();
  int differing = 0;
  // Leaves out the first row and column and the last four, which take in the frame and the shadow
  // that the played image does not have.
  for (int y = 1; y < h - 4; ++y)
    for (int x = 1; x < w - 4; ++x)
      if (shown.pixel(x, y) != played.pixel(x, y)) ++differing;
  EXPECT_EQ(differing, 0) << "inside the frame the page is as played";
  // At zoom 100 the printer object's device coordinates serve directly as image pixels; the check
  // at zoom 200 doubles them.
  const auto at = [&](long double x, long double y) {
    return QPoint(p->DeviceX(x), p->DeviceY(y));
  };
  EXPECT_EQ(MarkersOn(shown, at), (std::vector<int>{2}));
  // Frame, shadow (right and bottom edges exclusive), and the box's own colour beside it.
  EXPECT_EQ(shown.pixelColor(0, h / 2), QColor(Qt::black));
  EXPECT_EQ(shown.pixelColor(w - 3, h / 2), QColor(Qt::black));
  EXPECT_EQ(shown.pixelColor(w - 1, h / 2), QColor(Qt::black));
  EXPECT_EQ(shown.pixelColor(w - 4, h / 2), QColor(Qt::white));
  const QColor beside = shown.pixelColor(w - 1, 1);  // the shadow starts at 2
  EXPECT_NE(beside, QColor(Qt::black));
  EXPECT_NE(beside, QColor(Qt::white));

  // Twice the zoom: the marker moves with it. (The bars stay hidden: the style paints them
  // through Qt's own worker threads, which the thread checker cannot follow.)
  preview->HorzScrollBar().SetVisible(false);
  preview->VertScrollBar().SetVisible(false);
  preview->SetZoom(200);
  // The top left 200 by 200 pixels are enough for finding the marker and stay inside the visible
  // part of the enlarged page.
  const QImage doubled = ImagePixels(*preview, 200);
  EXPECT_EQ(MarkersOn(doubled, [&](long double x, long double y) { return QPoint(2 * at(x, y).x(), 2 * at(x, y).y()); }),
            (std::vector<int>{2}));
}

TEST_F(Preview, APageThatCannotBePlayedShowsItsFrameAndIsReportedOnce) {
  // A page whose framing is sound but whose second record selects an object that is not
  // in its table.
  std::vector<std::uint8_t> bytes = test_pages::EmfBytes(1, 400);
  test_pages::Put32(bytes, 88, 37);  // EMR_SELECTOBJECT
  test_pages::Put32(bytes, 92, 12);
  test_pages::Put32(bytes, 96, 5);
  test_pages::Put32(bytes, 100, 70);  // the rest stays a comment
  test_pages::Put32(bytes, 104, 280);
  test_pages::Put32(bytes, 108, 268);
  TMetafile bad;
  bad.SetBytes(bytes);
  TTempDir dir;
  {
    // The page is stored as a saved report and loaded from there, so it reaches the control by the
    // ordinary path of FetchPage and not through a special door for the test.
    TVXPageList list;
    list.SetStream(std::make_unique<TVXStream>(kPageStreamMemoryLimit));
    list.AppendPage(bad);
    list.Complete();
    list.CopyToFile(dir.File("bad.vxp"));
  }
  TVXPrinter p;
  p.LoadSavedReport(dir.File("bad.vxp"));
  TForm form(nullptr);
  form.SetBounds(0, 0, 600, 600);
  auto* preview = new TVXPreview(&form);
  preview->SetParent(&form);
  preview->SetBounds(0, 0, 500, 500);
  preview->AttachPrinter(&p);
  form.Show();
  QCoreApplication::processEvents();
  ASSERT_TRUE(preview->PageImage()->PageShown());
  // Two more paints of the same page. Each meets the bad record again, yet errors must hold a
  // single entry after the posted messages are delivered.
  preview->PageImage()->PaintNow();
  preview->PageImage()->PaintNow();
  DeliverPosted();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("Metafile is not valid"), std::string::npos) << errors[0];
  const QImage shown = ImagePixels(*preview);
  EXPECT_EQ(shown.pixelColor(0, shown.height() / 2), QColor(Qt::black)) << "the frame is drawn";
}

// ---- window definitions and the preview interfaces

TEST_F(Preview, AWindowDefinitionSetsTheControlAndWritesOnlyWhatDiffers) {
  class TPreviewForm : public TForm {
   public:
    using TForm::TForm;
    // Read while the form is created: the control and its property values come from this text, and
    // no code in the test sets them up.
    std::string WindowDefinition() const override {
      return "object PreviewForm: TPreviewForm\n"
             "  object VXPreview1: TVXPreview\n"
             "    Left = 0\n    Top = 0\n    Width = 400\n    Height = 300\n"
             "    HorzScrollBar.Tracking = True\n    VertScrollBar.Tracking = True\n"
             "    PageNumber = 1\n    Zoom = 150\n"
             "    OnPageAvailable = PageAvailable\n"
             "  end\n"
             "end\n";
    }
    void PageAvailable(TObject*, int n) { Last = n; }
    int Last = 0;
    const TClassInfo& ClassInfo() const override { return StaticClass(); }
    static const TClassInfo& StaticClass() {
      // The definition names its handler as text, so the method has to be listed here under the
      // same name for OnPageAvailable to be connected and later written back.
      static const TClassInfo info("TPreviewForm", &TForm::StaticClass(), nullptr, {},
                                   {props::Method("PageAvailable", &TPreviewForm::PageAvailable)});
      return info;
    }
  };
  std::unique_ptr<TPreviewForm> form(TCustomForm::Create<TPreviewForm>(nullptr));
  auto* preview = dynamic_cast<TVXPreview*>(form->FindComponent("VXPreview1"));
  ASSERT_NE(preview, nullptr);
  EXPECT_EQ(preview->Zoom(), 150);
  EXPECT_EQ(preview->PageImage()->Width(), 328);  // Round(215.9 * 1.5) + 4
  // No printer object is attached, so the announcement does nothing but call the form's method.
  Announce(*preview, 7);
  EXPECT_EQ(form->Last, 7);
  // 100 is the default zoom. With the value back there, the writer has no difference to record,
  // and the same holds for page number 1.
  preview->SetZoom(100);
  const std::string written = WriteComponentText(*form);
  EXPECT_NE(written.find("OnPageAvailable = PageAvailable"), std::string::npos) << written;
  EXPECT_EQ(written.find("Zoom"), std::string::npos) << written;
  EXPECT_EQ(written.find("PageNumber"), std::string::npos) << written;
  EXPECT_EQ(written.find("OnResize"), std::string::npos) << "the control's own handler is not written";
  EXPECT_EQ(written.find("TVXPreviewImage"), std::string::npos) << "the page image is the control's own";
}

TEST_F(Preview, TheStandardInterfaceOpensTheReadyMadeWindowThroughItsHooks) {
  TVXPrinter p;
  SetPreviewInterfaceClass(TVXStandardPreviewInterface::StaticClass());
  // The interface class is chosen but has no hooks yet, so this call must return quietly.
  EXPECT_NO_THROW(p.ShowPreview()) << "without the window's hooks nothing opens";
  std::vector<std::string> calls;
  TComponent* owner = nullptr;
  auto window = std::make_unique<TPanel>(nullptr);
  // The first hook opens the window and returns it; the second runs the modal form and returns
  // nothing, which is why OpenPreviewModal yields null below. Both capture locals of this test by
  // reference.
  SetStandardPreviewHooks({[&](TComponent* o, TVXPrinter& printer) -> TWinControl* {
                             calls.push_back("open");
                             owner = o;
                             EXPECT_EQ(&printer, &p);
                             return window.get();
                           },
                           [&](TComponent* o, TVXPrinter&) {
                             calls.push_back("modal");
                             owner = o;
                           }});
  TVXStandardPreviewInterface iface(nullptr);
  EXPECT_EQ(iface.OpenPreview(p), window.get());
  EXPECT_EQ(iface.OpenPreviewModal(p), nullptr) << "the window is gone once its modal loop ends";
  // The interface was made without an owner, and the hook receives the application as the window's
  // owner.
  EXPECT_EQ(owner, &TApplication::Instance());
  // Goes through the class set at the start of the test and not through iface; it accounts for the
  // second "modal" in the list.
  p.ShowPreviewModal();
  EXPECT_EQ(calls, (std::vector<std::string>{"open", "modal", "modal"}));
  // Removes the hooks before the locals they refer to go out of scope; left in place, a later
  // preview would call into a finished test.
  SetStandardPreviewHooks({});
  StartReportPrinterUnit();
}

}  // namespace
