// The real driver's print job: its private spool file, the options a job carries, and (run
// by cups_pdf_test.sh against a private CUPS server) its end and abort paths: only End
// hands a document to the queue, and no spool file outlives its job.
#include <cups/cups.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <algorithm>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/graphics/Canvas.h"
#include "platform/printing/CupsSubmit.h"
#include "platform/printing/Printers.h"
#include "platform/printing/QtPrinterDriver.h"
#include "platform/printing/SpoolFile.h"

namespace {

// Points the user's temporary folder at a fresh folder for one test.
class TPrivateTempDir {
 public:
  TPrivateTempDir() {
    const char* old = std::getenv("TMPDIR");
    if (old) old_ = old, hadOld_ = true;
    setenv("TMPDIR", dir_.path().toLocal8Bit().constData(), 1);
  }
  ~TPrivateTempDir() {
    if (hadOld_) setenv("TMPDIR", old_.c_str(), 1);
    else unsetenv("TMPDIR");
  }
  std::string Path() const { return dir_.path().toStdString(); }
  bool Empty() const { return std::filesystem::is_empty(Path()); }

 private:
  QTemporaryDir dir_;
  std::string old_;
  bool hadOld_ = false;
};

}  // namespace

TEST(PrintJobTest, SpoolFileIsPrivateAndGoesOnEveryPath) {
  TPrivateTempDir temp;
  std::string path;
  {
    TSpoolFile spool("vx-print-");
    path = spool.Path();
    EXPECT_EQ(std::filesystem::path(path).parent_path(), temp.Path());
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::write(spool.Descriptor(), "%PDF", 4), 4);
    spool.RemoveName();
    EXPECT_TRUE(temp.Empty());
    EXPECT_TRUE(spool.Path().empty());
    char back[4] = {};
    ASSERT_EQ(::pread(spool.Descriptor(), back, 4, 0), 4) << "the contents went with the name";
    EXPECT_EQ(std::string(back, 4), "%PDF");
  }
  {
    TSpoolFile kept("vx-print-");
    EXPECT_FALSE(temp.Empty());
  }
  EXPECT_TRUE(temp.Empty()) << "a spool file outlived its object";

  setenv("TMPDIR", (temp.Path() + "/missing").c_str(), 1);
  try {
    TSpoolFile none("vx-print-");
    FAIL() << "no error for a temporary folder that does not exist";
  } catch (const EPrinter& e) {
    EXPECT_STREQ(e.what(), printer_messages::CannotSpool);
    EXPECT_THROW(std::rethrow_if_nested(e), std::system_error);
  }
}

TEST(PrintJobTest, OptionsFollowTheDeviceMode) {
  using O = std::vector<TJobOption>;
  struct Case {
    std::uint32_t fields;
    std::int16_t copies, collate, duplex, bin;
    O expected;
  };
  const Case cases[] = {
      // Nothing asked: the queue's defaults.
      {0, 5, 1, DMDUP_VERTICAL, 1, {}},
      {DM_COPIES, 1, 0, DMDUP_SIMPLEX, DMBIN_AUTO, {}},
      {DM_COPIES | DM_COLLATE, 3, 1, 0, 0, {{"copies", "3"}, {"collate", "true"}}},
      {DM_COPIES | DM_COLLATE, 2, 0, 0, 0, {{"copies", "2"}, {"collate", "false"}}},
      {DM_COPIES, -4, 0, 0, 0, {}},
      {DM_DUPLEX, 1, 0, DMDUP_SIMPLEX, 0, {{"sides", "one-sided"}}},
      {DM_DUPLEX, 1, 0, DMDUP_VERTICAL, 0, {{"sides", "two-sided-long-edge"}}},
      {DM_DUPLEX, 1, 0, DMDUP_HORIZONTAL, 0, {{"sides", "two-sided-short-edge"}}},
      {DM_DEFAULTSOURCE, 1, 0, 0, 4, {{"media-source", "manual"}}},
      {DM_DEFAULTSOURCE, 1, 0, 0, 14, {{"media-source", "main"}}},
      // Auto and bins without a standard source leave the choice to the queue.
      {DM_DEFAULTSOURCE, 1, 0, 0, DMBIN_AUTO, {}},
      {DM_DEFAULTSOURCE, 1, 0, 0, 8, {}},
  };
  for (const Case& c : cases) {
    TDeviceMode m;
    m.Fields = c.fields;
    m.Copies = c.copies;
    m.Collate = c.collate;
    m.Duplex = c.duplex;
    m.DefaultSource = c.bin;
    O got = JobOptionsOf(m);
    EXPECT_EQ(got.size(), c.expected.size()) << "fields " << c.fields << " copies " << c.copies;
    for (std::size_t i = 0; i < std::min(got.size(), c.expected.size()); ++i) {
      EXPECT_EQ(got[i].Name, c.expected[i].Name);
      EXPECT_EQ(got[i].Value, c.expected[i].Value);
    }
  }
}

namespace {

// The jobs the private server has seen, finished ones too.
int JobsOnServer() {
  cups_job_t* jobs = nullptr;
  int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, "vxpdf", 0, CUPS_WHICHJOBS_ALL);
  cupsFreeJobs(n, jobs);
  return n;
}

std::string LastJobTitle() {
  cups_job_t* jobs = nullptr;
  int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, "vxpdf", 0, CUPS_WHICHJOBS_ALL);
  std::string title;
  int last = 0;
  for (int i = 0; i < n; ++i)
    if (jobs[i].id > last) last = jobs[i].id, title = jobs[i].title ? jobs[i].title : "";
  cupsFreeJobs(n, jobs);
  return title;
}

void DrawTwoSheets(TPrinter& printer) {
  printer.Canvas().TextOut(100, 100, "sheet 1");
  printer.NewPage();
  printer.Canvas().TextOut(100, 100, "sheet 2");
}

}  // namespace

// Run by cups_pdf_test.sh with CUPS_SERVER naming the private server and its queue vxpdf.
TEST(PrintJobTest, DISABLED_CupsJobEndAndAbort) {
  ASSERT_NE(std::getenv("CUPS_SERVER"), nullptr);
  TPrivateTempDir temp;
  TQtPrinterDriver driver;
  TPrinter printer(driver);
  auto it = std::find(printer.Printers().begin(), printer.Printers().end(), "vxpdf");
  ASSERT_NE(it, printer.Printers().end());
  printer.SetPrinterIndex(static_cast<int>(it - printer.Printers().begin()));
  int before = JobsOnServer();

  // Aborted: nothing reaches the queue.
  printer.SetTitle("vx-cups-job-aborted");
  printer.BeginDoc();
  DrawTwoSheets(printer);
  EXPECT_TRUE(temp.Empty()) << "the spool file has a name while the job draws";
  printer.Abort();
  EXPECT_TRUE(printer.Aborted());

  // Dropped unfinished (the printer object goes mid job): nothing either.
  {
    TPrinter dropped(driver);
    dropped.SetPrinterIndex(printer.PrinterIndex());
    dropped.SetTitle("vx-cups-job-dropped");
    dropped.BeginDoc();
    DrawTwoSheets(dropped);
  }
  EXPECT_EQ(JobsOnServer(), before) << "an aborted job reached the queue";

  // Ended: one job with the title as its name.
  printer.SetTitle("vx-cups-job-ended");
  printer.BeginDoc();
  DrawTwoSheets(printer);
  printer.EndDoc();
  EXPECT_EQ(JobsOnServer(), before + 1);
  EXPECT_EQ(LastJobTitle(), "vx-cups-job-ended");
  EXPECT_TRUE(temp.Empty());

  // A queue that refuses the job: the printer error, CUPS's reason nested.
  ASSERT_EQ(std::system("cupsreject vxpdf"), 0);
  printer.SetTitle("vx-cups-job-refused");
  printer.BeginDoc();
  DrawTwoSheets(printer);
  try {
    printer.EndDoc();
    ADD_FAILURE() << "a refused job reported as printed";
  } catch (const EPrinter& e) {
    EXPECT_STREQ(e.what(), printer_messages::NotSubmitted);
    try {
      std::rethrow_if_nested(e);
      ADD_FAILURE() << "no reason nested";
    } catch (const std::runtime_error& reason) {
      EXPECT_NE(std::string(reason.what()), "");
    }
  }
  ASSERT_EQ(std::system("cupsaccept vxpdf"), 0);
  EXPECT_FALSE(printer.Printing());
  EXPECT_TRUE(temp.Empty());
  EXPECT_EQ(JobsOnServer(), before + 1);
}
