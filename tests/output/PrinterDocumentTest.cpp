// The printer object's document: messages of a run, the print range, the errors, device
// coordinates and paper values, abandoning, releasing a busy object, and how a printer
// object leaves its preview control and its thread.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "output/VXPrntr.h"
#include "platform/graphics/Screen.h"
#include "platform/rtl/Rounding.h"
#include "tests/TestSupport.h"
#include "tests/output/PrinterTestSupport.h"

namespace {

using namespace printer_test;

// Runs printer objects against a fake printer driver and fake windows, then compares what they
// stored, printed and announced with worked-out values. A run goes from StartDocument through
// NextPage, once per page, to FinishDocument or AbandonDocument, and ReleasePages makes the object
// ready again. Announcements are posted, so a test sees them only after DeliverPosted has emptied
// the message queue on its own thread. Recorded pages are read back through the page list,
// FetchPage and the stream's header, while printed ones are checked through the fake driver's log
// and sheets.
constexpr auto kReady = TVXPrinterStatus::Ready;
constexpr auto kBusy = TVXPrinterStatus::Busy;
constexpr auto kFinished = TVXPrinterStatus::Finished;

// Reads the page count from the stored header itself, not from the object's counters, so the two
// can be compared. The lock is held over both Seek and ReadBuffer because they share the stream's
// position. PageStream is dereferenced unchecked: call this only after a document was started and
// before ReleasePages, which leaves the stream null.
std::int32_t HeaderCount(TVXPrinter& p) {
  TVXStream& s = *p.PageStream();
  std::lock_guard g(s.Lock());
  std::uint8_t b[4];
  s.Seek(kSavedReportCountOffset, TSeekOrigin::Beginning);
  s.ReadBuffer(b, 4);
  std::int32_t v;
  std::memcpy(&v, b, 4);
  return v;
}

// GoogleTest builds a new fixture for each test, so the fake driver's log, sheets and query
// counter do not carry over. The fake is a member and therefore outlives the printer objects,
// which are locals of the test bodies.
class PrinterDocument : public ::testing::Test {
 protected:
  TFakeDriverScope fake{{OfficePrinter()}};
};

// A page is stored and announced when the next one opens, or when the document finishes. After
// three NextPage calls PageCount is 3, as it includes the open page, but AvailablePages is 2;
// FinishDocument stores and announces the third.
TEST_F(PrinterDocument, AThreePageDocumentAnnouncesEachPageOnceTheLastAfterItIsFinished) {
  TFakeClient client;
  TVXPrinter p;
  // The last field of each expected message is the status this printer has when the message is
  // delivered, not when it was posted.
  client.Watched = &p;
  p.SetClientWindow(&client);
  p.StartDocument();
  p.AnnounceProgress(0);
  p.NextPage();  // opens page 1: nothing to announce yet
  p.NextPage();
  p.AnnounceProgress(50);
  p.NextPage();
  EXPECT_TRUE(client.Seen.empty()) << "posted messages wait for the message loop";
  EXPECT_EQ(p.PageCount(), 3);
  EXPECT_EQ(p.AvailablePages(), 2);
  p.FinishDocument();
  DeliverPosted();
  // The document lets the platform process messages once it is finished, then posts the
  // last announcement: every message meets a finished document here.
  const std::vector<TSeenMessage> expected = {
      {WM_VXPROGRESS, 0, 0, kFinished},       {WM_VXPAGESAVAILABLE, 1, 0, kFinished},
      {WM_VXPROGRESS, 50, 0, kFinished},      {WM_VXPAGESAVAILABLE, 2, 0, kFinished},
      {WM_VXPAGESAVAILABLE, 3, 0, kFinished},
  };
  EXPECT_EQ(client.Seen, expected);
  EXPECT_EQ(p.Status(), kFinished);
  EXPECT_EQ(p.PageList().PageCount(), 3);
  EXPECT_EQ(HeaderCount(p), 3);
  // Progress keeps the last value announced; finishing does not raise it to 100.
  EXPECT_EQ(p.Progress(), 50);
}

// With no page stored the stream consists of its 128-byte header alone, and the single message
// that arrives is the progress of 0.
TEST_F(PrinterDocument, ADocumentWithoutPagesAnnouncesNoPage) {
  TFakeClient client;
  TVXPrinter p;
  p.SetClientWindow(&client);
  p.StartDocument();
  p.FinishDocument();
  DeliverPosted();
  ASSERT_EQ(client.Seen.size(), 1u);
  EXPECT_EQ(client.Seen[0].WParam, 0);
  EXPECT_EQ(p.AvailablePages(), 0);
  EXPECT_EQ(p.PageStream()->Size(), 128);
  EXPECT_EQ(HeaderCount(p), 0);
}

// A finished object must be released before it can start again. The cancel request is made before
// the refused StartDocument on purpose: a start that reset its state before checking the status
// would clear the flag or replace the stream, and the checks below would show it.
TEST_F(PrinterDocument, TheTwoErrorsAndARefusedStartChangesNothing) {
  TVXPrinter p;
  try {
    p.NextPage();
    ADD_FAILURE() << "NextPage before StartDocument";
  } catch (const EVXError& e) {
    EXPECT_STREQ(e.what(), "Illegal call to NewPage");
  }
  MakeDocument(p, 2);
  p.RequestCancel();
  TVXStream* stream = p.PageStream();
  try {
    p.StartDocument();
    ADD_FAILURE() << "StartDocument on a finished printer object";
  } catch (const EVXError& e) {
    EXPECT_STREQ(e.what(), "VXPrinter not ready");
  }
  EXPECT_EQ(p.Status(), kFinished);
  EXPECT_EQ(p.AvailablePages(), 2);
  EXPECT_TRUE(p.CancelRequested());
  EXPECT_EQ(p.PageStream(), stream);
  EXPECT_EQ(p.PageCount(), 2);
  EXPECT_THROW(p.NextPage(), EVXError);
}

// Page counts of a six-page printer document whose range is first..last.
struct RangeRow {
  const char* name;
  // A last page of 0 means no upper limit, and a first page of 0 prints from page 1.
  int first, last;
  // The numbers of the pages expected on the sheets, in order, one page to a sheet.
  std::vector<int> printed;
  std::vector<std::string> log;  // after the job's start
};

class PrintRange : public PrinterDocument, public ::testing::WithParamInterface<RangeRow> {};

// The print job starts with the first page inside the range, not with StartDocument. A range that
// no page reaches therefore leaves the driver's log empty, while n printed pages log a start, n -
// 1 times "newpage" and an "end".
TEST_P(PrintRange, OnlyThePagesOfTheRangeReachTheSheets) {
  const RangeRow& row = GetParam();
  TVXPrinter p;
  p.ChooseDestination(TVXDestination::Printer);
  p.SetTitle("Range");
  p.SetFirstPage(row.first);
  p.SetLastPage(row.last);
  int finished = 0;
  p.OnPrintFinished.Handler = [&](TObject* sender) {
    EXPECT_EQ(sender, &p);
    ++finished;
  };
  MakeDocument(p, 6);
  EXPECT_EQ(finished, 1) << "the print-finished event fires even when nothing was printed";
  EXPECT_EQ(p.OpenPage(), nullptr) << "no throw-away page is left open";
  EXPECT_EQ(p.PageCanvas(), nullptr);
  TFakePrinterDriver& d = fake.Driver();
  std::vector<std::string> log = row.log;
  if (!row.printed.empty()) log.insert(log.begin(), "start Office \"Range\"");
  EXPECT_EQ(d.log, log);
  ASSERT_EQ(d.sheets.size(), row.printed.size());
  // Drawn straight at 600 dpi, less the printer's offsets of 42 and 51 native.
  auto at = [](long double x, long double y) {
    // Native units are tenths of a millimetre, 254 to the inch, and a sheet's origin is the corner
    // of the printable area. For example x = 296 gives (296 - 42) * 600 / 254 = 600 pixels.
    return QPoint(int(RoundHalfEven((x - 42) * 600 / 254)), int(RoundHalfEven((y - 51) * 600 / 254)));
  };
  // Each sheet must show exactly one marker, that of its own page, so a drawing from a page
  // outside the range would be noticed too.
  for (std::size_t i = 0; i < row.printed.size(); ++i)
    EXPECT_EQ(MarkersOn(d.sheets[i], at), std::vector<int>{row.printed[i]}) << "sheet " << i;
}

// The lambda makes the row's name part of the test's name, so names must be unique and free of
// spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    SixPages, PrintRange,
    ::testing::Values(RangeRow{"ThreeToFour", 3, 4, {3, 4}, {"newpage", "end"}},
                      RangeRow{"NoLimit", 0, 0, {1, 2, 3, 4, 5, 6},
                               {"newpage", "newpage", "newpage", "newpage", "newpage", "end"}},
                      RangeRow{"StartsBeyondTheEnd", 7, 0, {}, {}},
                      RangeRow{"EndsBeyondTheEnd", 3, 10, {3, 4, 5, 6}, {"newpage", "newpage", "newpage", "end"}},
                      RangeRow{"FromTwo", 2, 0, {2, 3, 4, 5, 6}, {"newpage", "newpage", "newpage", "newpage", "end"}}),
    [](const auto& info) { return std::string(info.param.name); });

// However long the document, printing it straight asks the printer for its sheet a fixed,
// small number of times, from making the printer object to the job's end.
TEST_F(PrinterDocument, APrintedDocumentAsksThePrinterItsSheetAFixedNumberOfTimes) {
  std::vector<int> asked;
  for (int pages : {2, 12}) {
    // The counter runs on for as long as the driver lives, so each document is measured by the
    // difference. The sheets are cleared below for the same reason: the next size check must count
    // only its own pages.
    const int before = fake.Driver().capabilityQueries;
    TVXPrinter p;
    p.ChooseDestination(TVXDestination::Printer);
    MakeDocument(p, pages);
    ASSERT_EQ(fake.Driver().sheets.size(), std::size_t(pages));
    fake.Driver().sheets.clear();
    asked.push_back(fake.Driver().capabilityQueries - before);
  }
  EXPECT_EQ(asked[0], asked[1]);
  EXPECT_LE(asked[1], 2);
}

TEST_F(PrinterDocument, AbandoningAPrinterDocumentAbortsItsJobOnlyWhenOneBegan) {
  TVXPrinter outside;
  outside.ChooseDestination(TVXDestination::Printer);
  // Six pages are drawn and the range begins at 7, so no job ever starts and there is nothing to
  // abort.
  outside.SetFirstPage(7);
  outside.StartDocument();
  for (int k = 1; k <= 6; ++k) outside.NextPage();
  EXPECT_NO_THROW(outside.AbandonDocument());
  EXPECT_EQ(outside.Status(), kFinished);
  EXPECT_EQ(outside.OpenPage(), nullptr);
  EXPECT_TRUE(fake.Driver().log.empty());

  TVXPrinter inside;
  inside.ChooseDestination(TVXDestination::Printer);
  int finished = 0;
  inside.OnPrintFinished.Handler = [&](TObject*) { ++finished; };
  inside.StartDocument();
  inside.NextPage();
  inside.NextPage();
  inside.AbandonDocument();
  EXPECT_EQ(fake.Driver().log.back(), "abort");
  EXPECT_FALSE(inside.OwnPrinter().Printing());
  // Abandoning does not fire the print-finished event, unlike FinishDocument, which fires it even
  // when no page was in range.
  EXPECT_EQ(finished, 0);
}

// Pages 1 to 4 are announced by the NextPage that follows each of them. Page 5 is still open when
// the document is abandoned: it is stored and counted in the header, but the last message the
// client gets is for page 4.
TEST_F(PrinterDocument, AnAbandonedDocumentKeepsEveryPageItDrewInItsHeader) {
  TFakeClient client;
  TVXPrinter p;
  p.SetClientWindow(&client);
  p.StartDocument();
  for (int k = 1; k <= 5; ++k) {
    p.NextPage();
    DrawMarker(p, k);
  }
  p.AbandonDocument();
  DeliverPosted();
  EXPECT_EQ(p.Status(), kFinished);
  EXPECT_EQ(p.PageList().PageCount(), 5);
  EXPECT_EQ(HeaderCount(p), 5);
  ASSERT_EQ(client.Seen.size(), 4u) << "the open page is stored without an announcement";
  EXPECT_EQ(client.Seen.back().WParam, 4);
  EXPECT_NE(p.FetchPage(5), nullptr);
}

TEST_F(PrinterDocument, DeviceCoordinatesRoundHalvesToEven) {
  TVXPrinter p;
  // Before a document the factors are 1.
  EXPECT_EQ(p.HorizontalFactor(), 1.0L);
  for (auto [x, d] : std::initializer_list<std::pair<long double, int>>{{0.5L, 0}, {1.5L, 2}, {2.5L, 2}, {-2.5L, -2}, {3.49L, 3}})
    EXPECT_EQ(p.DeviceWidth(x), d) << double(x);

  // Starting a recorded document sets the factors to the screen's resolution: 2100 native units
  // become 2100 * 96 / 254 = 793.7, rounded to 794.
  p.StartDocument();
  ASSERT_EQ(ScreenPixelsPerInch(), 96);
  EXPECT_EQ(p.HorizontalFactor(), 96 / 254.0L);
  EXPECT_EQ(p.DeviceX(100), 38);
  EXPECT_EQ(p.DeviceY(100), 38);
  EXPECT_EQ(p.DeviceWidth(2100), 794);
  EXPECT_EQ(p.DeviceHeight(2970), 1123);
  // Native lengths that land exactly on a half at 96 dpi.
  for (int k : {0, 1, 2, 3, 5, 6, 8, 9}) {
    const long double x = (k + 0.5L) / p.HorizontalFactor();
    // The rounding is only put to the test if the product is a half exactly; a tiny floating-point
    // error would turn it into ordinary rounding to the nearest number. So this is asserted first.
    ASSERT_EQ(x * p.HorizontalFactor(), k + 0.5L) << k;
    // The even neighbour of k + 0.5: 2.5 goes to 2 and 3.5 goes to 4.
    const int even = k % 2 == 0 ? k : k + 1;
    EXPECT_EQ(p.DeviceX(x), even) << k;
    EXPECT_EQ(p.DeviceHeight(x), even) << k;
    EXPECT_EQ(p.DeviceWidth(-x), -even) << k;
  }
  p.FinishDocument();

  TVXPrinter printer;
  printer.ChooseDestination(TVXDestination::Printer);
  EXPECT_EQ(printer.LeftMarginLoss(), 42);
  EXPECT_EQ(printer.TopMarginLoss(), 51);
  printer.StartDocument();
  // On a printer DeviceX and DeviceY subtract the margin that cannot be printed on, while
  // DeviceWidth converts a bare length. So position 296 and length 254 both give 600.
  EXPECT_EQ(printer.DeviceX(42), 0);
  EXPECT_EQ(printer.DeviceY(51), 0);
  EXPECT_EQ(printer.DeviceX(42 + 254), 600);
  EXPECT_EQ(printer.DeviceWidth(254), 600);
  printer.AbandonDocument();
}

struct PaperRow {
  const char* name;
  TVXPaperSize size;
  TPrinterOrientation orientation;
  // Tenths of a millimetre after the orientation has been applied.
  int width, length;
};

// The Default row is worked out from the driver's pixels: 4960 * 254 / 600 = 2099.7 and 7016 * 254
// / 600 = 2970.1, so 2100 by 2970, swapped for landscape.
TEST_F(PrinterDocument, OrientedPaperFollowsSizeAndOrientation) {
  const PaperRow rows[] = {
      {"A4Portrait", TVXPaperSize::A4, TPrinterOrientation::poPortrait, 2100, 2970},
      {"LetterLandscape", TVXPaperSize::Letter, TPrinterOrientation::poLandscape, 2794, 2159},
      {"LegalPortrait", TVXPaperSize::Legal, TPrinterOrientation::poPortrait, 2159, 3556},
      // Default: the driver's sheet (4960 x 7016 pixels at 600 dpi).
      {"DefaultLandscape", TVXPaperSize::Default, TPrinterOrientation::poLandscape, 2970, 2100},
  };
  for (const PaperRow& r : rows) {
    TVXPrinter p;
    p.ChoosePaperSize(r.size);
    p.ChooseOrientation(r.orientation);
    EXPECT_EQ(p.CurrentPaperSize(), r.size) << r.name;
    EXPECT_EQ(p.OrientedPaperWidth(), r.width) << r.name;
    EXPECT_EQ(p.OrientedPaperLength(), r.length) << r.name;
    // A recorded page is the oriented paper at the screen's resolution.
    p.StartDocument();
    p.NextPage();
    EXPECT_EQ(p.OpenPage()->Width(), p.DeviceWidth(r.width)) << r.name;
    EXPECT_EQ(p.OpenPage()->Height(), p.DeviceHeight(r.length)) << r.name;
    p.FinishDocument();
  }
  TVXPrinter custom;
  custom.ChoosePaperSize(TVXPaperSize::Custom);
  custom.ChoosePaperWidth(1000);
  custom.ChoosePaperLength(500);
  // Landscape swaps the two custom values whatever their proportions: 1000 by 500 was already
  // wider than long and becomes 500 by 1000.
  custom.ChooseOrientation(TPrinterOrientation::poLandscape);
  EXPECT_EQ(custom.OrientedPaperWidth(), 500);
  EXPECT_EQ(custom.OrientedPaperLength(), 1000);
  // B5 is not among the driver's papers: the choice is refused.
  TVXPrinter refused;
  refused.ChoosePaperSize(TVXPaperSize::B5);
  EXPECT_EQ(refused.CurrentPaperSize(), TVXPaperSize::A4);
}

TEST(PrinterDocumentWithoutPrinters, PagesAreRecordedAndPrinterChoicesDoNothing) {
  // An empty queue list stands for a system without printers. This is a plain TEST because the
  // fixture would install the office printer.
  TFakeDriverScope none{std::vector<TFakePrinterDriver::Queue>{}};
  TVXPrinter p;
  EXPECT_FALSE(p.PrintersInstalled());
  EXPECT_NO_THROW(p.ChoosePrinter(0));
  EXPECT_EQ(p.TopWaste(), 0);
  MakeDocument(p, 2);
  EXPECT_EQ(p.PageList().PageCount(), 2);

  // A printer document without a printer cannot start, and leaves the object as it was.
  TVXPrinter printer;
  printer.ChooseDestination(TVXDestination::Printer);
  // The failed start must leave the object Ready, as the same object then records a document
  // below.
  EXPECT_THROW(printer.StartDocument(), EPrinter);
  EXPECT_EQ(printer.Status(), TVXPrinterStatus::Ready);
  printer.ReleasePages();  // no run to wait for
  printer.ChooseDestination(TVXDestination::RecordedPages);
  MakeDocument(printer, 1);
  EXPECT_EQ(printer.Status(), TVXPrinterStatus::Finished);
}

// ---- threads

TEST_F(PrinterDocument, MessagesFromAWorkerArriveInOrderAndNoneReachesAGoneWindow) {
  // The worker is joined before DeliverPosted, so all of its messages are already queued and the
  // result does not depend on timing.
  TVXPrinter p;
  auto client = std::make_unique<TFakeClient>();
  p.SetClientWindow(client.get());
  std::thread worker([&] {
    p.StartDocument();
    for (int k = 1; k <= 40; ++k) {
      p.NextPage();
      DrawMarker(p, 1 + k % 6);
      p.AnnounceProgress(k * 100 / 40);
    }
    p.FinishDocument();
  });
  worker.join();
  DeliverPosted();
  std::vector<std::intptr_t> pages, progress;
  // Pages and progress are sorted into two lists, so order is checked within each kind but not
  // between them.
  for (const TSeenMessage& m : client->Seen) (m.Msg == WM_VXPAGESAVAILABLE ? pages : progress).push_back(m.WParam);
  ASSERT_EQ(pages.size(), 40u);
  ASSERT_EQ(progress.size(), 40u);
  for (int i = 0; i < 40; ++i) {
    EXPECT_EQ(pages[std::size_t(i)], i + 1);
    // Integer division, as in the worker: the first value is 100 / 40 = 2 and the last is 100.
    EXPECT_EQ(progress[std::size_t(i)], (i + 1) * 100 / 40);
  }

  // A client that goes before its messages arrive: they are dropped.
  TVXPrinter q;
  q.SetClientWindow(client.get());
  std::thread([&] { MakeDocument(q, 3); }).join();
  client.reset();
  // The window pointer reads null once the client is destroyed, but the handle stays nonzero.
  EXPECT_EQ(q.ClientWindow(), nullptr);
  EXPECT_NE(q.ClientHandle(), 0u);
  DeliverPosted();  // nothing to deliver to, nothing breaks
}

// ReleasePages, called from another thread, sets the cancel flag and blocks until the worker has
// ended its run. The worker's loop has no other exit than that flag.
TEST_F(PrinterDocument, ReleasingTheBusyObjectOfAWorkerCancelsItAndWaitsForItsEnd) {
  TVXPrinter p;
  std::atomic<bool> cancelSeen = false;
  std::atomic<int> pagesDrawn = 0;
  std::thread worker([&] {
    p.StartDocument();
    while (!p.CancelRequested()) {
      p.NextPage();
      DrawMarker(p, 1);
      pagesDrawn.fetch_add(1);
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    cancelSeen = true;
    p.AbandonDocument();
  });
  while (p.PageCount() < 4) std::this_thread::yield();
  // The user-interface thread reads stored pages while the worker stores more.
  for (int i = 0; i < 20; ++i) {
    // PageCount includes the page the worker is still drawing, so the newest page sure to be
    // stored is one lower. The wait above makes n at least 3.
    const int n = p.PageCount() - 1;
    auto page = p.FetchPage(n);
    ASSERT_NE(page, nullptr) << n;
  }
  p.ReleasePages();
  EXPECT_TRUE(cancelSeen);
  EXPECT_EQ(p.Status(), kReady);
  EXPECT_EQ(p.PageStream(), nullptr);
  EXPECT_EQ(p.PageList().PageCount(), 0);
  EXPECT_GE(p.PageCount(), pagesDrawn.load());
  EXPECT_EQ(p.FetchPage(1), nullptr);
  // ReleasePages waits for the end of the run, not of the thread, so the thread still has to be
  // joined.
  worker.join();
}

// On the thread that runs the document, waiting for the run's end would never return, so
// ReleasePages throws instead. It does so before touching the cancel flag, and the run can carry
// on with its next page.
TEST_F(PrinterDocument, TheRunItselfCannotReleaseItsPages) {
  TVXPrinter p;
  p.StartDocument();
  p.NextPage();
  EXPECT_THROW(p.ReleasePages(), EInvalidOperation);
  EXPECT_EQ(p.Status(), kBusy);
  EXPECT_FALSE(p.CancelRequested());
  p.NextPage();
  p.FinishDocument();
  p.ReleasePages();
  EXPECT_EQ(p.Status(), kReady);
  EXPECT_EQ(p.PageCount(), 2) << "the counts stay until the next document";
  MakeDocument(p, 1);
  EXPECT_EQ(p.PageList().PageCount(), 1);
}

// ---- previews, masters and freeing

TEST_F(PrinterDocument, AFreedObjectLeavesOnlyThePreviewThatShowsIt) {
  // Being a preview's client and being shown in it are separate links. Freeing the object that
  // merely has the preview as its client window must not detach the one on display; freeing the
  // shown object clears the preview and fires the closed event once.
  TFakePreview preview;
  auto shown = std::make_unique<TVXPrinter>();
  auto other = std::make_unique<TVXPrinter>();
  int closed = 0;
  shown->OnPreviewClosed.Handler = [&](TObject*) { ++closed; };
  preview.AttachPrinter(shown.get());
  other->SetClientWindow(&preview);  // a later object that took over the client window
  EXPECT_TRUE(shown->ShowingPreview());
  other.reset();
  EXPECT_EQ(preview.ShownPrinter(), shown.get());
  EXPECT_EQ(preview.Attachments, 1);
  shown.reset();
  EXPECT_EQ(preview.ShownPrinter(), nullptr);
  EXPECT_EQ(closed, 1);
}

TEST_F(PrinterDocument, AWorkerHandsTheObjectToTheUserInterfaceThreadToBeFreed) {
  TFakePreview preview;
  auto p = std::make_unique<TVXPrinter>();
  TVXPrinter* raw = p.get();
  preview.AttachPrinter(raw);
  std::thread([&] {
    MakeDocument(*p, 2);
    // Ownership passes to the message queue, and the object is destroyed inside DeliverPosted.
    // From here on raw serves only to compare addresses.
    TVXPrinter::FreeOnUiThread(std::move(p));
  }).join();
  EXPECT_EQ(preview.ShownPrinter(), raw) << "not freed on the worker";
  DeliverPosted();
  EXPECT_EQ(preview.ShownPrinter(), nullptr);
  // Only after the pages announced before it.
  ASSERT_EQ(preview.Seen.size(), 2u);
  EXPECT_EQ(preview.Seen[1].WParam, 2);
}

TEST_F(PrinterDocument, HidingAPreviewCancelsABusyRunAndTellsTheReport) {
  TVXPrinter p;
  int closed = 0;
  p.OnPreviewClosed.Handler = [&](TObject*) {
    ++closed;
    throw EInvalidOperation("handler failed");
  };
  p.MarkPreviewShown(false);  // it was not shown: nothing happens
  EXPECT_EQ(closed, 0);
  p.MarkPreviewShown(true);
  p.StartDocument();
  // The handler's exception reaches the caller, yet the preview is already marked hidden and the
  // run already asked to cancel, so a failing handler cannot leave the object half changed.
  EXPECT_THROW(p.MarkPreviewShown(false), EInvalidOperation);
  EXPECT_EQ(closed, 1);
  EXPECT_FALSE(p.ShowingPreview());
  EXPECT_TRUE(p.CancelRequested());
  p.AbandonDocument();
}

TEST_F(PrinterDocument, PreviewClosedIsSentToTheMasterWhichMayFreeTheObject) {
  TFakeMaster master;
  auto p = std::make_unique<TVXPrinter>();
  p->SetMaster(&master);
  EXPECT_EQ(p->Master(), &master);
  // Taken now because p is null by the time the message is checked; LParam carries the object's
  // address.
  const auto expectedParam = reinterpret_cast<std::intptr_t>(p.get());
  master.OnMessage = [&](TMessage& m) {
    // This destroys the object while its own NotifyPreviewClosed is still running, so that method
    // may not use any member after sending the message.
    if (m.Msg == WM_VXPREVIEWCLOSED) p.reset();
  };
  p->NotifyPreviewClosed();
  ASSERT_EQ(master.Seen.size(), 1u) << "sent, not posted";
  EXPECT_EQ(master.Seen[0].Msg, WM_VXPREVIEWCLOSED);
  EXPECT_EQ(master.Seen[0].LParam, expectedParam);
  EXPECT_EQ(p, nullptr);

  // A master that is gone is no master.
  TVXPrinter q;
  {
    TFakeMaster gone;
    q.SetMaster(&gone);
  }
  EXPECT_EQ(q.Master(), nullptr);
  EXPECT_NO_THROW(q.NotifyPreviewClosed());
}

}  // namespace

// Without printers nothing refuses a choice: a report's paper reaches its pages. The calls
// come in the order a report configures its printer object: paper size; width and length
// when the size is then Custom; orientation.
TEST(PrinterDocumentWithoutPrinters, ChoosersTakeTheReportsPaper) {
  // With no driver sheet to fall back on, choosing Default turns into Custom, and the width and
  // length given next decide the page: 1480 * 96 / 254 = 559.4, so 559 pixels.
  TFakeDriverScope none{std::vector<TFakePrinterDriver::Queue>{}};
  struct Row {
    const char* name;
    TVXPaperSize size;
    int width, length;  // native, for Custom and Default
    TPrinterOrientation orientation;
    int pageWidth, pageHeight;  // pixels at 96 dpi
  };
  const Row rows[] = {
      {"A4Landscape", TVXPaperSize::A4, 0, 0, TPrinterOrientation::poLandscape, 1123, 794},
      {"Letter", TVXPaperSize::Letter, 0, 0, TPrinterOrientation::poPortrait, 816, 1056},
      {"Custom", TVXPaperSize::Custom, 1500, 1000, TPrinterOrientation::poPortrait, 567, 378},
      {"DefaultIsCustom", TVXPaperSize::Default, 2100, 1480, TPrinterOrientation::poPortrait, 794, 559},
  };
  for (const Row& r : rows) {
    TVXPrinter p;
    p.ChoosePaperSize(r.size);
    // Asks the object, not the row, for the size: this is how the Default row gets its
    // measurements too.
    if (p.CurrentPaperSize() == TVXPaperSize::Custom) {
      p.ChoosePaperWidth(r.width);
      p.ChoosePaperLength(r.length);
    }
    p.ChooseOrientation(r.orientation);
    p.StartDocument();
    p.NextPage();
    EXPECT_EQ(p.OpenPage()->Width(), r.pageWidth) << r.name;
    EXPECT_EQ(p.OpenPage()->Height(), r.pageHeight) << r.name;
    p.FinishDocument();
  }
}

// The counterpart of the test above: once a queue is installed, its own list of papers decides,
// and a size missing from it leaves A4 in force.
TEST_F(PrinterDocument, AQueueWithoutAPaperStillRefusesIt) {
  TVXPrinter p;  // the office printer: Letter, Legal, A4, A5
  p.ChoosePaperSize(TVXPaperSize::A3);
  EXPECT_EQ(p.CurrentPaperSize(), TVXPaperSize::A4);
}
