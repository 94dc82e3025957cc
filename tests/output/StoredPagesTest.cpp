// What a printer object does with its stored pages: fetching, printing with a range and a
// cancel, saving and loading with the paper guess, the requests it passes on, the preview
// interface and the unit's start-up.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "output/VXExport.h"
#include "output/VXPrntr.h"
#include "platform/rtl/Rounding.h"
#include "tests/TestSupport.h"
#include "tests/output/PrinterTestSupport.h"
#include "tests/output/TestPages.h"

namespace {

using namespace printer_test;
namespace fs = std::filesystem;

constexpr auto kReady = TVXPrinterStatus::Ready;
constexpr auto kFinished = TVXPrinterStatus::Finished;

// A stored A4 page recorded at 96 dpi (794 x 1123 pixels) stretched over the fake printer's
// printable area (4760 x 6776 pixels at 600 dpi).
QPoint OnSheet(long double x, long double y) {
  // Page coordinates come in tenths of a millimetre. They are rounded to whole recording pixels
  // first and stretched afterwards, the order a recorded page goes through, so a marker is looked
  // for where it was really drawn. For x = 1050, 1050 * 96 / 254 is 396.85, which rounds to 397,
  // and 397 * 4760 / 794 gives 2380, the middle of the sheet.
  const long double sx = RoundHalfEven(x * 96 / 254) * 4760.0L / 794;
  const long double sy = RoundHalfEven(y * 96 / 254) * 6776.0L / 1123;
  return QPoint(int(sx), int(sy));
}

// One inner list per sheet, holding the markers found on it, so a comparison catches a missing
// page, a wrong order and two pages drawn on one sheet.
std::vector<std::vector<int>> SheetMarkers(const TFakePrinterDriver& d) {
  std::vector<std::vector<int>> out;
  for (const QImage& sheet : d.sheets) out.push_back(MarkersOn(sheet, OnSheet));
  return out;
}

// The expected form of SheetMarkers when each page has a sheet of its own: {3, 4} becomes {{3},
// {4}}. An empty list stays empty, which means no sheet at all.
std::vector<std::vector<int>> Each(std::vector<int> pages) {
  std::vector<std::vector<int>> out;
  for (int p : pages) out.push_back({p});
  return out;
}

// Whether this process holds the file open.
bool HeldOpen(const std::string& path) {
  std::error_code ec;
  // The entries of /proc/self/fd are links to the full paths of the open files, so the path is
  // made canonical before it is compared with them.
  const fs::path target = fs::canonical(path, ec);
  for (const auto& fd : fs::directory_iterator("/proc/self/fd", ec)) {
    std::error_code e2;
    if (fs::read_symlink(fd.path(), e2) == target) return true;
  }
  return false;
}

// The record offsets of a saved-report file.
std::vector<std::size_t> RecordStarts(const std::string& bytes) {
  // The first record follows the 128-byte file header, and the four bytes at offset 4 of a record
  // hold the file offset of the next one. The walk ends when fewer than 12 bytes remain at the
  // place a link names. It needs links that lead forward, so call it on a file as it was saved,
  // before any bytes are altered.
  std::vector<std::size_t> starts;
  for (std::size_t at = 128; at + 12 <= bytes.size(); at = test_pages::Get32(bytes, at + 4)) starts.push_back(at);
  return starts;
}

class StoredPages : public ::testing::Test {
 protected:
  // As a fixture member the fake driver is in place before the test body makes its first printer
  // object and outlives every printer that is a local of that body.
  TFakeDriverScope fake{{OfficePrinter()}};
  TTempDir dir;
};

TEST_F(StoredPages, OnlyStoredPagesAreFetched) {
  TVXPrinter p;
  EXPECT_EQ(p.FetchPage(1), nullptr) << "ready";
  p.StartDocument();
  p.NextPage();
  EXPECT_EQ(p.FetchPage(1), nullptr) << "the page being drawn is not stored yet";
  // Starting page 2 is what completes page 1 and puts it in the store. The last page has no
  // successor, so FinishDocument has to store it.
  p.NextPage();
  EXPECT_NE(p.FetchPage(1), nullptr);
  EXPECT_EQ(p.FetchPage(2), nullptr);
  p.FinishDocument();
  EXPECT_EQ(p.FetchPage(0), nullptr);
  EXPECT_EQ(p.FetchPage(3), nullptr);
  auto page = p.FetchPage(2);
  ASSERT_NE(page, nullptr);
  // A4 is 210 x 297 mm. At 96 dpi that is 793.7 x 1122.5 pixels, kept as 794 x 1123.
  EXPECT_EQ(page->Width(), 794);
  EXPECT_EQ(page->Height(), 1123);
}

// A zero in first or last sets no limit on that side. The name becomes part of the test's name, so
// it has to be unique and made of letters and digits.
struct StoredRangeRow {
  const char* name;
  int first, last;
  std::vector<int> printed;
};

class PrintStoredRange : public StoredPages, public ::testing::WithParamInterface<StoredRangeRow> {};

TEST_P(PrintStoredRange, PrintsThePagesOfTheRangeThatAreStoredAndNoEmptySheet) {
  const StoredRangeRow& row = GetParam();
  TVXPrinter p;
  p.SetTitle("Stored");
  MakeDocument(p, 5);
  p.SetFirstPage(row.first);
  p.SetLastPage(row.last);
  p.PrintStoredPages();
  std::vector<std::string> log;
  // Starting the job already opens the first sheet, so n pages need n - 1 "newpage" entries: pages
  // 3, 4 and 5 give start, newpage, newpage, end. With no page in the range the log must stay
  // empty, as no job may be started. The check also keeps size() - 1 from wrapping round at zero.
  if (!row.printed.empty()) {
    log.push_back("start Office \"Stored\"");
    log.insert(log.end(), row.printed.size() - 1, "newpage");
    log.push_back("end");
  }
  EXPECT_EQ(fake.Driver().log, log);
  EXPECT_EQ(SheetMarkers(fake.Driver()), Each(row.printed));
  EXPECT_FALSE(p.OwnPrinter().Printing());
}

INSTANTIATE_TEST_SUITE_P(FivePages, PrintStoredRange,
                         ::testing::Values(StoredRangeRow{"All", 0, 0, {1, 2, 3, 4, 5}},
                                           StoredRangeRow{"FromTwo", 2, 0, {2, 3, 4, 5}},
                                           StoredRangeRow{"ClampedToTheStoredPages", 3, 10, {3, 4, 5}},
                                           StoredRangeRow{"OnePage", 5, 5, {5}},
                                           StoredRangeRow{"StartsBeyondThem", 6, 0, {}},
                                           StoredRangeRow{"FirstAboveLast", 4, 2, {}}),
                         [](const auto& info) { return std::string(info.param.name); });

// However long the document, one print asks the printer for its sheet a fixed, small number
// of times, from making the printer object to the job's end.
TEST_F(StoredPages, APrintAsksThePrinterItsSheetAFixedNumberOfTimes) {
  std::vector<int> asked;
  for (int pages : {2, 12}) {
    // Read before the printer object is made, so the queries of its constructor count as well.
    const int before = fake.Driver().capabilityQueries;
    TVXPrinter p;
    MakeDocument(p, pages);
    p.PrintStoredPages();
    ASSERT_EQ(fake.Driver().sheets.size(), std::size_t(pages));
    // The driver is shared by both rounds. Without this the second round would count 2 + 12 sheets
    // instead of 12.
    fake.Driver().sheets.clear();
    asked.push_back(fake.Driver().capabilityQueries - before);
  }
  EXPECT_EQ(asked[0], asked[1]);
  EXPECT_LE(asked[1], 2);
}

TEST_F(StoredPages, WithAMasterPrintingAsksTheMasterUntilAFileIsLoaded) {
  TFakeMaster master;
  TVXPrinter p;
  p.SetMaster(&master);
  MakeDocument(p, 3);
  p.PrintStoredPages();
  // The request reaches the master as a posted message, so nothing is seen until the queue is
  // delivered.
  DeliverPosted();
  ASSERT_EQ(master.Seen.size(), 1u);
  EXPECT_EQ(master.Seen[0].Msg, WM_VXPRINTREQUEST);
  EXPECT_EQ(master.Seen[0].WParam, 0);
  EXPECT_EQ(master.Seen[0].LParam, 0);
  EXPECT_TRUE(fake.Driver().log.empty()) << "the master prints, not the stored pages";

  const std::string file = dir.File("three.vxp");
  p.StoreSavedReport(file);
  p.LoadSavedReport(file);
  // Loading a file switches the object to printing its own stored pages, since the master cannot
  // reproduce a document that came from a file. The master's count therefore stays at 1 below.
  EXPECT_TRUE(p.PrintStoredPagesFlag());
  p.PrintStoredPages();
  DeliverPosted();
  EXPECT_EQ(master.Seen.size(), 1u);
  EXPECT_EQ(SheetMarkers(fake.Driver()), Each({1, 2, 3}));
}

TEST_F(StoredPages, PrintingNeedsAFinishedDocument) {
  TVXPrinter busy;
  busy.StartDocument();
  busy.NextPage();
  // The second NextPage stores page 1, so the refusal comes from the unfinished document and not
  // from an empty store.
  busy.NextPage();
  busy.PrintStoredPages();
  EXPECT_TRUE(fake.Driver().log.empty());
  busy.FinishDocument();
}

// Stands outside the fixture because the fixture would install a printer. Here the driver has an
// empty list of queues.
TEST(StoredPagesWithoutPrinters, PrintingDoesNothing) {
  TFakeDriverScope none{std::vector<TFakePrinterDriver::Queue>{}};
  TVXPrinter p;
  MakeDocument(p, 2);
  EXPECT_NO_THROW(p.PrintStoredPages());
  EXPECT_TRUE(none.Driver().log.empty());
}

TEST_F(StoredPages, ACancelStopsAfterTheCurrentPageAndTheNextPrintPrintsEverything) {
  TVXPrinter p;
  p.SetTitle("Cancel");
  MakeDocument(p, 5);
  // The cancel arrives while the printer changes from sheet 1 to sheet 2. The job therefore has
  // one "newpage" and ends with "abort", and only the sheet of page 1 counts as printed.
  fake.Driver().OnNewPage = [&] { p.RequestCancel(); };
  p.PrintStoredPages();
  EXPECT_EQ(fake.Driver().log,
            (std::vector<std::string>{"start Office \"Cancel\"", "newpage", "abort"}));
  EXPECT_EQ(SheetMarkers(fake.Driver()), Each({1})) << "page 2 was drawn on the aborted sheet";
  EXPECT_FALSE(p.OwnPrinter().Printing());

  // With the handler gone, only a cancel request left over from the first print could stop the
  // second one. Reaching "end" with all five pages shows that a new print clears it.
  fake.Driver().OnNewPage = nullptr;
  fake.Driver().log.clear();
  fake.Driver().sheets.clear();
  p.PrintStoredPages();
  EXPECT_EQ(fake.Driver().log.back(), "end");
  EXPECT_EQ(SheetMarkers(fake.Driver()), Each({1, 2, 3, 4, 5}));
}

// A stored page that cannot be read is an error wherever it is asked for, never an empty
// page: the preview says so, and a print is aborted rather than submitted short.
TEST_F(StoredPages, APageThatCannotBeReadIsAnErrorAndNothingIsPrinted) {
  TVXPrinter writer;
  MakeDocument(writer, 5);
  const std::string good = dir.File("good.vxp");
  writer.StoreSavedReport(good);
  const std::string bytes = ReadFileBytes(good);
  const auto starts = RecordStarts(bytes);
  ASSERT_EQ(starts.size(), 5u);
  std::string brokenLink = bytes, noMetafile = bytes;
  // Page 3's forward link points back into its own record.
  for (int i = 0; i < 4; ++i) brokenLink[starts[2] + 4 + i] = static_cast<char>(((starts[2] + 4) >> (8 * i)) & 0xFF);
  // The metafile starts 8 bytes into the record. Overwriting 40 bytes with 40 others keeps the
  // file's length and every link intact, so only the content of page 3 is bad.
  noMetafile.replace(starts[2] + 8, 40, std::string(40, 'x'));
  for (const auto& [name, damaged] : {std::pair{"a broken link", brokenLink}, std::pair{"no metafile", noMetafile}}) {
    SCOPED_TRACE(name);
    const std::string file = dir.File("damaged.vxp");
    WriteFileBytes(file, damaged);
    TVXPrinter p;
    p.LoadSavedReport(file);
    // The damage does not stop the load: all five pages are counted, and the error appears only
    // when page 3 is read.
    ASSERT_EQ(p.PageCount(), 5);
    EXPECT_NE(p.FetchPage(2), nullptr);
    try {
      p.FetchPage(3);
      // Reached only if FetchPage returns. ADD_FAILURE records the failure without throwing, so
      // the handler below does not swallow it.
      ADD_FAILURE() << "page 3 was fetched";
    } catch (const EVXError& e) {
      EXPECT_EQ(e.Message().rfind("Page 3 cannot be read (", 0), 0u) << e.Message();
    }
    TVXPreview preview(nullptr);
    preview.AttachPrinter(&p);
    EXPECT_THROW(preview.SetPageNumber(3), EVXError);

    fake.Driver().log.clear();
    fake.Driver().sheets.clear();
    try {
      p.PrintStoredPages();
      ADD_FAILURE() << "printed";
    } catch (const EVXError& e) {
      // Searched for anywhere in the text, unlike the prefix check above, because the print's
      // message carries both the page's error and the note that nothing was printed.
      EXPECT_NE(e.Message().find("Page 3 cannot be read"), std::string::npos) << e.Message();
      EXPECT_NE(e.Message().find("nothing was printed"), std::string::npos) << e.Message();
    }
    ASSERT_FALSE(fake.Driver().log.empty());
    EXPECT_EQ(fake.Driver().log.back(), "abort");
    EXPECT_EQ(std::count(fake.Driver().log.begin(), fake.Driver().log.end(), "end"), 0) << "no job was submitted";
    EXPECT_FALSE(p.OwnPrinter().Printing());
    preview.AttachPrinter(nullptr);
  }
}

TEST_F(StoredPages, ASavedReportOpensWithTheSamePagesAndSavesAgainByteForByte) {
  for (bool compressed : {false, true}) {
    SCOPED_TRACE(compressed ? "compressed" : "raw");
    TVXPrinter writer;
    // Set before the document is made, so that its pages are stored in the form being tested.
    writer.UseCompression(compressed);
    MakeDocument(writer, 4);
    // Two names are needed because the reader keeps the first file open as its page store while it
    // writes the second.
    const std::string first = dir.File("first.vxp"), second = dir.File("second.vxp");
    writer.StoreSavedReport(first);

    TVXPrinter reader;  // asks for no compression: the file's header says
    reader.LoadSavedReport(first);
    EXPECT_EQ(reader.Status(), kFinished);
    ASSERT_EQ(reader.PageCount(), 4);
    for (int n = 1; n <= 4; ++n) {
      auto a = writer.FetchPage(n), b = reader.FetchPage(n);
      ASSERT_TRUE(a && b) << n;
      EXPECT_EQ(a->Bytes(), b->Bytes()) << n;
    }
    reader.StoreSavedReport(second);
    EXPECT_EQ(ReadFileBytes(first), ReadFileBytes(second));
    // Byte 25 of the file header is the compression flag, 1 or 0. The reader goes by it and not by
    // its own setting.
    EXPECT_EQ(static_cast<unsigned char>(ReadFileBytes(first)[25]), compressed ? 1 : 0);
  }
}

TEST_F(StoredPages, NothingIsSavedBeforeTheDocumentIsFinished) {
  TVXPrinter p;
  const std::string file = dir.File("early.vxp");
  p.StoreSavedReport(file);
  p.StartDocument();
  p.NextPage();
  p.NextPage();
  p.StoreSavedReport(file);
  EXPECT_FALSE(fs::exists(file));
  // Abandoning also ends the document, so the pages stored up to then can be saved.
  p.AbandonDocument();
  p.StoreSavedReport(file);
  EXPECT_TRUE(fs::exists(file));

  TVXPrinter printed;
  printed.ChooseDestination(TVXDestination::Printer);
  MakeDocument(printed, 1);
  const std::string none = dir.File("printed.vxp");
  EXPECT_NO_THROW(printed.StoreSavedReport(none));
  EXPECT_FALSE(fs::exists(none)) << "a printer document has no pages to save";
}

// The papers are the codes the fake driver offers. The guess can differ from the source when two
// paper sizes share the same dimensions.
struct GuessRow {
  const char* name;
  std::vector<int> papers;
  TVXPaperSize source;
  TPrinterOrientation sourceOrientation;
  TVXPaperSize guessed;
  TPrinterOrientation guessedOrientation;
};

class PaperGuess : public ::testing::TestWithParam<GuessRow> {
 protected:
  TTempDir dir;
};

TEST_P(PaperGuess, FromTheFirstPageTheLastMatchingSizeTheDriverTakesWins) {
  const GuessRow& row = GetParam();
  TFakeDriverScope fake{{OfficePrinter(row.papers)}};
  const std::string file = dir.File("guess.vxp");
  {
    TVXPrinter writer;
    writer.ChoosePaperSize(row.source);
    writer.ChooseOrientation(row.sourceOrientation);
    // Makes sure the driver accepted the source size. Otherwise the file would hold another paper
    // and the guess would be tested against the wrong page.
    ASSERT_EQ(writer.CurrentPaperSize(), row.source);
    MakeDocument(writer, 2);
    writer.StoreSavedReport(file);
  }
  TVXPrinter reader;
  // The reader starts with a paper and an orientation that differ from the expected ones, so a
  // load that guesses nothing cannot pass.
  reader.ChoosePaperSize(TVXPaperSize::Legal);
  reader.ChooseOrientation(row.guessedOrientation == TPrinterOrientation::poPortrait ? TPrinterOrientation::poLandscape
                                                                                      : TPrinterOrientation::poPortrait);
  reader.LoadSavedReport(file);
  EXPECT_EQ(reader.CurrentPaperSize(), row.guessed);
  EXPECT_EQ(reader.CurrentOrientation(), row.guessedOrientation);
}

constexpr auto kPortrait = TPrinterOrientation::poPortrait;
constexpr auto kLandscape = TPrinterOrientation::poLandscape;

// The first two rows differ only in the last code, 11 or 10, and that alone turns the guess from
// A4 to A4Small: a later match replaces an earlier one.
INSTANTIATE_TEST_SUITE_P(
    SavedReports, PaperGuess,
    ::testing::Values(GuessRow{"A4", {1, 5, 9, 11}, TVXPaperSize::A4, kPortrait, TVXPaperSize::A4, kPortrait},
                      GuessRow{"A4TakesA4Small", {1, 5, 9, 10}, TVXPaperSize::A4, kPortrait, TVXPaperSize::A4Small,
                               kPortrait},
                      GuessRow{"LetterLandscape", {1, 5, 9}, TVXPaperSize::Letter, kLandscape, TVXPaperSize::Letter,
                               kLandscape},
                      GuessRow{"LetterTakesNote", {1, 2, 9, 18}, TVXPaperSize::Letter, kPortrait, TVXPaperSize::Note,
                               kPortrait}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StoredPages, AFileWithoutPagesLeavesThePaperAsItWas) {
  TVXPrinter writer;
  MakeDocument(writer, 0);
  const std::string file = dir.File("empty.vxp");
  writer.StoreSavedReport(file);
  // Only the file header is written. With no first page to measure, the load has nothing to base a
  // guess on.
  EXPECT_EQ(fs::file_size(file), 128u);
  TVXPrinter reader;
  reader.ChoosePaperSize(TVXPaperSize::Legal);
  reader.ChooseOrientation(TPrinterOrientation::poLandscape);
  reader.LoadSavedReport(file);
  EXPECT_EQ(reader.Status(), kFinished);
  EXPECT_EQ(reader.PageCount(), 0);
  EXPECT_EQ(reader.CurrentPaperSize(), TVXPaperSize::Legal);
  EXPECT_EQ(reader.CurrentOrientation(), TPrinterOrientation::poLandscape);
}

TEST_F(StoredPages, AFailedLoadLeavesTheObjectReadyWithoutPagesAndTheFileClosed) {
  TVXPrinter p;
  // The object holds three pages before the load fails, so the checks show that the old document
  // is dropped and not kept or restored.
  MakeDocument(p, 3);
  EXPECT_THROW(p.LoadSavedReport(dir.File("missing.vxp")), EFOpenError);
  EXPECT_EQ(p.Status(), kReady);
  EXPECT_EQ(p.PageCount(), 0);
  EXPECT_EQ(p.PageStream(), nullptr);
  EXPECT_EQ(p.FetchPage(1), nullptr);

  // Page 1 is framed as a record but is no metafile: the paper guess meets it.
  TVXPrinter writer;
  MakeDocument(writer, 2);
  const std::string file = dir.File("bad-first-page.vxp");
  writer.StoreSavedReport(file);
  std::string bytes = ReadFileBytes(file);
  // The file header takes 128 bytes, the record's own fields 8, and the signature sits 40 bytes
  // into the metafile, so this is byte 176. The exclusive or changes the byte whatever its value.
  bytes[128 + 8 + 40] ^= 0x55;  // the metafile's signature
  WriteFileBytes(file, bytes);
  EXPECT_THROW(p.LoadSavedReport(file), EInvalidGraphic);
  EXPECT_EQ(p.Status(), kReady);
  EXPECT_EQ(p.PageCount(), 0);
  EXPECT_EQ(p.PageStream(), nullptr);
  EXPECT_FALSE(HeldOpen(file));
  // The object stays usable: the sound file loads.
  writer.StoreSavedReport(file);
  p.LoadSavedReport(file);
  EXPECT_EQ(p.PageCount(), 2);
  // A loaded file stays open for as long as its pages are in use, and ReleasePages closes it.
  EXPECT_TRUE(HeldOpen(file));
  p.ReleasePages();
  EXPECT_FALSE(HeldOpen(file));
  EXPECT_TRUE(fs::exists(file)) << "a loaded file is never deleted";
}

TEST_F(StoredPages, RequestsReachTheHandlersUntilAFileIsLoaded) {
  TVXPrinter p;
  TVXExportFilter filter("out.x");
  TVXExportFilter* exported = nullptr;
  TObject* setupArgument = nullptr;
  p.OnExport.Handler = [&](TVXExportFilter& f) { exported = &f; };
  p.OnPrinterSetup.Handler = [&](TObject* a) { setupArgument = a; };
  TObject button;
  p.RequestExport(filter);
  p.RequestPrinterSetup(&button);
  EXPECT_EQ(exported, &filter);
  EXPECT_EQ(setupArgument, &button);

  MakeDocument(p, 1);
  const std::string file = dir.File("one.vxp");
  p.StoreSavedReport(file);
  p.LoadSavedReport(file);
  // Cleared so that a handler called after the load would show. The load removes both handlers, as
  // the last two checks confirm.
  exported = nullptr;
  setupArgument = nullptr;
  p.RequestExport(filter);
  p.RequestPrinterSetup(&button);
  EXPECT_EQ(exported, nullptr);
  EXPECT_EQ(setupArgument, nullptr);
  EXPECT_FALSE(p.OnExport);
  EXPECT_FALSE(p.OnPrinterSetup);
}

// A preview interface that counts what it was asked to open.
class TCountingPreviewInterface : public TVXPreviewInterface {
 public:
  using TVXPreviewInterface::TVXPreviewInterface;
  // Static because each request makes and frees its own instance, so the counts must outlive it.
  // They are never reset, and the test below relies on their starting at zero.
  static inline int Opened = 0, OpenedModal = 0, Made = 0, Freed = 0;
  static inline TVXPrinter* Last = nullptr;
  ~TCountingPreviewInterface() override { ++Freed; }
  const TClassInfo& ClassInfo() const override { return StaticClass(); }
  static const TClassInfo& StaticClass() {
    // The class description carries the function that makes an instance, which lets the printer
    // create this type knowing only its registered class.
    static const TClassInfo info("TCountingPreviewInterface", &TVXPreviewInterface::StaticClass(),
                                 [](TComponent* owner) {
                                   ++Made;
                                   return new TCountingPreviewInterface(owner);
                                 });
    return info;
  }
  TWinControl* OpenPreview(TVXPrinter& p) override {
    ++Opened;
    Last = &p;
    return nullptr;
  }
  TWinControl* OpenPreviewModal(TVXPrinter& p) override {
    ++OpenedModal;
    Last = &p;
    return nullptr;
  }
};

TEST_F(StoredPages, PreviewsGoToThePreviewHandlerElseToTheProcessWideInterface) {
  TVXPrinter p;
  SetPreviewInterfaceClass(TCountingPreviewInterface::StaticClass());
  p.ShowPreview();
  p.ShowPreviewModal();
  EXPECT_EQ(TCountingPreviewInterface::Opened, 1);
  EXPECT_EQ(TCountingPreviewInterface::OpenedModal, 1);
  EXPECT_EQ(TCountingPreviewInterface::Last, &p);
  EXPECT_EQ(TCountingPreviewInterface::Made, 2);
  EXPECT_EQ(TCountingPreviewInterface::Freed, 2) << "one instance per request, freed after it";

  TObject* sender = nullptr;
  p.OnPreview.Handler = [&](TObject* s) { sender = s; };
  // The handler takes precedence: it receives the printer as sender, and the interface's count
  // stays at 1.
  p.ShowPreview();
  EXPECT_EQ(sender, &p);
  EXPECT_EQ(TCountingPreviewInterface::Opened, 1);

  // A class that does not descend from TVXPreviewInterface is refused.
  EXPECT_THROW(SetPreviewInterfaceClass(TComponent::StaticClass()), EInvalidOperation);
  // Starting the unit puts the base interface back, which also keeps the counting class from
  // leaking into later tests.
  StartReportPrinterUnit();
  EXPECT_EQ(&PreviewInterfaceClass(), &TVXPreviewInterface::StaticClass());
  TVXPrinter plain;
  EXPECT_NO_THROW(plain.ShowPreview()) << "the base interface opens nothing";
}

TEST(ReportPrinterUnit, TheRegistryListsTheSavedReportFileThenEveryFilterComponent) {
  StartReportPrinterUnit();
  EXPECT_EQ(ExportFilterLibrary().BuildSaveFilter(), "Lumbrel file(*.VXP)|*.VXP");
  {
    // A filter component enters the registry when it is made and leaves it when it is destroyed,
    // so the inner block adds three entries in the order of construction and its end removes them.
    // Each entry is a description and a pattern separated by a bar.
    TVXCSVFilter csv(nullptr);
    TVXTextFilter text(nullptr);
    TVXHTMLFilter html(nullptr);
    EXPECT_EQ(ExportFilterLibrary().BuildSaveFilter(),
              "Lumbrel file(*.VXP)|*.VXP|Comma Separated (*.CSV)|*.CSV|Text file (*.TXT)|*.TXT|"
              "HTML document (*.HTM)|*.HTM");
  }
  EXPECT_EQ(ExportFilterLibrary().BuildSaveFilter(), "Lumbrel file(*.VXP)|*.VXP");
}

}  // namespace
