// The main window on the demo database: its connection and query as the definition sets
// them, connections that fail (also with a marker password, and a setting file others may
// read), the filter-clause table under UTF-8 and Big5, and the preview button's states,
// refusals, the run a press starts and the preview window it opens, and closing during
// the render and during the preview's run.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "engine/Lumbrel.h"
#include "host/EditN.h"
#include "platform/classes/Thread.h"
#include "platform/data/AdoQuery.h"
#include "platform/data/ConnectionString.h"
#include "platform/rtl/CodePage.h"
#include "host/preview.h"
#include "platform/classes/Messages.h"
#include "tests/engine/StyledText.h"
#include "tests/host/FilterCases.h"
#include "tests/host/PackageWriter.h"
#include "tests/output/PrinterTestSupport.h"

namespace {

constexpr const char* kMarker = "vx-Marker;pw}7Q";

// A loopback port that nobody listens on.
int ClosedPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  ::close(fd);
  return ntohs(a.sin_port);
}

// Every text a control of the window shows.
void CollectTexts(const TComponent& c, std::vector<std::string>& out) {
  if (auto* control = dynamic_cast<const TControl*>(&c)) out.push_back(control->Text());
  for (TComponent* child : c.Components()) CollectTexts(*child, out);
}

class MainWindow : public ::testing::Test {
 protected:
  TMainWindowFixture fixture;
};

TEST_F(MainWindow, TheConnectionAndTheQueryOfItsDefinition) {
  TForm1& form = fixture.Open(DemoDatabaseConnection());
  EXPECT_TRUE(fixture.Boxes.empty());
  TADOConnection* connection = form.ADOConnection1();
  ASSERT_NE(connection, nullptr);
  EXPECT_TRUE(connection->Connected()) << "connected once the window has loaded";
  EXPECT_FALSE(connection->LoginPrompt());
  EXPECT_EQ(connection->Provider(), "SQLOLEDB.1");
  EXPECT_EQ(connection->ConnectionTimeout(), 15);
  EXPECT_EQ(connection->ConnectionString(), DemoDatabaseConnection()) << "the installation's";
  TADOQuery* query = form.ADOQuery1();
  ASSERT_NE(query, nullptr);
  EXPECT_FALSE(query->IsLoading()) << "the query finished its loading";
  EXPECT_EQ(query->Connection(), connection);
  EXPECT_EQ(query->CursorType(), TCursorType::ctStatic);
  ASSERT_EQ(query->SQL().Count(), 4);
  EXPECT_EQ(query->SQL()[0], "select *");
  EXPECT_EQ(query->SQL()[1], "from dept");
  EXPECT_EQ(query->SQL()[2], "where 1>0");
  EXPECT_EQ(query->SQL()[3], "") << "the empty fourth line survives reading";
  EXPECT_FALSE(query->Active());
  EXPECT_EQ(form.BitBtn1()->OnClick.MethodName, "BitBtn1Click");
  EXPECT_EQ(form.Lumbrel1()->OnPreview.MethodName, "Lumbrel1Preview");
  EXPECT_EQ(form.Lumbrel1()->DataSet(), query);
  EXPECT_TRUE(form.BitBtn1()->Enabled());

  fixture.PressPreview();
  ASSERT_EQ(fixture.Boxes.size(), 1u);
  EXPECT_EQ(fixture.Boxes[0], "select *\r\nfrom dept\r\nwhere 1>0\r\n\r\n") << "no filter edits, no package";
  EXPECT_TRUE(query->Active());
  EXPECT_EQ(query->RecordCount(), 80);
}

// Each failure names what failed (the file, the server), at the start and again when the
// preview button's query cannot connect, and never shows the password.
TEST_F(MainWindow, AFailedConnectIsShownAndTheWindowOpensAnyway) {
  struct Case {
    const char* Name;
    std::string Connection;
    std::string Shows;
  };
  const std::string password = QuoteConnectionValue(kMarker);
  const std::string missing = fixture.Dir().File("missing.db"), letter = fixture.Dir().File("letter.db");
  WriteFileBytes(letter, "Dear reader, this file is a letter and no database at all, though it is long enough.\n");
  const std::string sqlServerPort = std::to_string(ClosedPort()), postgresPort = std::to_string(ClosedPort());
  const Case cases[] = {
      {"a missing SQLite file", "Provider=SQLite;Data Source=" + missing, "Cannot open database " + missing},
      {"a file that is no database", "Provider=SQLite;Data Source=" + letter,
       "Cannot open database " + letter + ": file is not a database"},
      {"SQL Server on a closed port",
       "Provider=SQLOLEDB.1;Persist Security Info=True;User ID=report;Password=" + password +
           ";Initial Catalog=dept;Data Source=127.0.0.1," + sqlServerPort,
       "Cannot connect to server 127.0.0.1," + sqlServerPort + ": "},
      {"PostgreSQL on a closed port",
       "Provider=MSDASQL;Driver={PostgreSQL Unicode};Server=127.0.0.1;Port=" + postgresPort +
           ";Initial Catalog=dept;User ID=report;Password=" + password,
       "Cannot connect to server 127.0.0.1, port " + postgresPort + ": "},
      {"a connection string that does not parse", "Provider=SQLite;Password=\"" + std::string(kMarker),
       "Invalid connection string at position"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    fixture.Boxes.clear();
    TForm1& form = fixture.Open(c.Connection);
    ASSERT_EQ(fixture.Boxes.size(), 1u) << "the failure, once";
    EXPECT_NE(fixture.Boxes[0].find(c.Shows), std::string::npos) << fixture.Boxes[0];
    EXPECT_FALSE(form.ADOConnection1()->Connected());
    EXPECT_FALSE(form.ADOQuery1()->IsLoading()) << "the query finished its loading all the same";
    EXPECT_EQ(form.PageControl1()->ActivePageIndex(), 0) << "FormCreate ran";

    // The query fails when the button opens it, and says so in the same words.
    fixture.PressPreview();
    ASSERT_EQ(fixture.Boxes.size(), 3u);
    EXPECT_NE(fixture.Boxes[2].find(c.Shows), std::string::npos) << fixture.Boxes[2];
    EXPECT_FALSE(form.ADOQuery1()->Active());

    std::vector<std::string> texts;
    CollectTexts(form, texts);
    texts.insert(texts.end(), fixture.Boxes.begin(), fixture.Boxes.end());
    for (const std::string& t : texts) EXPECT_EQ(t.find("Marker"), std::string::npos) << t;
  }
}

TEST_F(MainWindow, ASettingFileOthersMayReadIsRefusedByItsName) {
  const std::string file = fixture.Dir().File("config/vxreport/connection");
  std::filesystem::create_directories(std::filesystem::path(file).parent_path());
  WriteFileBytes(file, "Provider=SQLite;Password=" + QuoteConnectionValue(kMarker) + ";Data Source=" +
                           std::string(VX_PROGRAM_DIR) + "/demo.db\n");
  ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
  TForm1& form = fixture.Open(std::nullopt);
  ASSERT_EQ(fixture.Boxes.size(), 1u);
  EXPECT_NE(fixture.Boxes[0].find(file), std::string::npos) << fixture.Boxes[0];
  EXPECT_EQ(fixture.Boxes[0].find("Marker"), std::string::npos) << fixture.Boxes[0];
  EXPECT_EQ(form.ADOConnection1()->ConnectionString(), "") << "nothing of it was taken";
  // The preview button's query names the setting file too.
  fixture.PressPreview();
  ASSERT_EQ(fixture.Boxes.size(), 3u);
  EXPECT_EQ(fixture.Boxes[2], fixture.Boxes[0]);
  EXPECT_FALSE(form.ADOQuery1()->Active());

  // Made the user's own alone, it is taken: by the next press, and by the next start.
  ASSERT_EQ(::chmod(file.c_str(), 0600), 0);
  fixture.PressPreview();
  ASSERT_TRUE(fixture.FinishReportRun());
  EXPECT_EQ(fixture.Boxes.size(), 4u) << fixture.Boxes.back();
  EXPECT_TRUE(form.ADOQuery1()->Active());
  fixture.Boxes.clear();
  TForm1& again = fixture.Open(std::nullopt);
  EXPECT_TRUE(fixture.Boxes.empty()) << fixture.Boxes.front();
  EXPECT_TRUE(again.ADOConnection1()->Connected());
}

TEST_F(MainWindow, TheFilterTableOnSqliteUnderUtf8AndBig5) {
  for (const char* codePage : {"UTF-8", "BIG5"}) {
    SCOPED_TRACE(codePage);
    TCodePageScope scope(codePage);
    fixture.Open(DemoDatabaseConnection());
    CheckFilterCases(fixture, false);
    fixture.Close();
  }
}

TEST_F(MainWindow, ThePreviewButtonWaitsForItsHandlerAndForTheReport) {
  TForm1& form = fixture.Open(DemoDatabaseConnection());
  TADOQuery* query = form.ADOQuery1();
  TLumbrel* report = form.Lumbrel1();
  SetFilterEdits(form, {{"DEPT_NO", TOperationN::OnEqual, "104"}});

  // While the handler runs (its box is up) the button is disabled and a second press is
  // refused before the query is touched. The run the handler starts leaves the report busy.
  bool disabledMeanwhile = false;
  int boxes = 0;
  fixture.WhileBoxIsUp = [&](const std::string&) {
    if (++boxes > 1) return;
    disabledMeanwhile = !form.BitBtn1()->Enabled() && form.PreviewClickRunning();
    fixture.PressPreview();
    report->Run().Idle = false;
  };
  fixture.PressPreview();
  EXPECT_TRUE(disabledMeanwhile);
  EXPECT_EQ(fixture.Boxes.size(), 1u) << "the second press showed nothing";
  EXPECT_EQ(QueriedDepartments(form), std::vector<std::string>{"104"});
  EXPECT_FALSE(form.BitBtn1()->Enabled()) << "the report is busy";

  // A press while the report generates leaves the query as its worker walks it.
  SetFilterEdits(form, {{"DEPT_NO", TOperationN::OnEqual, "105"}});
  fixture.PressPreview();
  EXPECT_EQ(fixture.Boxes.size(), 1u);
  EXPECT_TRUE(query->Active());
  EXPECT_EQ(query->SQL()[3], "and DEPT_NO = '104'");

  // The run's end brings the button back.
  report->Run().Idle = true;
  form.ReportRunEnded(nullptr);
  EXPECT_TRUE(form.BitBtn1()->Enabled());
  fixture.PressPreview();
  ASSERT_TRUE(fixture.FinishReportRun());
  EXPECT_EQ(QueriedDepartments(form), std::vector<std::string>{"105"});
}

// Every DEPT_NO text and every text of the printer object's pages, in page order.
std::vector<std::string> PageTexts(TVXPrinter& printer) {
  std::vector<std::string> texts;
  for (int n = 1; n <= printer.PageCount(); ++n)
    for (const std::string& t : engine_test::TextsOf(engine_test::PlayedPage(printer, n, 96).Texts)) texts.push_back(t);
  return texts;
}

TEST_F(MainWindow, APressRendersTheQueriedRowsIntoAPreviewWindowAndTheButtonComesBackAtTheRunsEnd) {
  TForm1& form = fixture.Open(DemoDatabaseConnection());
  form.Show();
  TLumbrel* report = form.Lumbrel1();
  SetFilterEdits(form, {{"DEPT_NAM", TOperationN::ONLikeFirst, "台北"}});
  fixture.PressPreview();
  EXPECT_EQ(fixture.Boxes.size(), 1u) << fixture.Boxes.back();
  // The preview's worker generates now, so the button waits for the run's end.
  EXPECT_FALSE(report->Run().Idle.load());
  EXPECT_FALSE(form.BitBtn1()->Enabled());
  const std::vector<TFormpreview*> windows = PreviewWindowsOf(form);
  ASSERT_EQ(windows.size(), 1u);
  TFormpreview& w = *windows[0];
  EXPECT_TRUE(w.Showing());
  EXPECT_EQ(w.Parent(), &form);
  TVXPrinter* shown = w.Printer();
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown, report->PrinterObject()) << "the threaded run's printer object";

  ASSERT_TRUE(fixture.FinishReportRun());
  EXPECT_TRUE(form.BitBtn1()->Enabled());
  ASSERT_GE(shown->PageCount(), 1);
  EXPECT_EQ(w.Label3->Text(), Utf8ToSystem("共") + std::to_string(shown->PageCount()) + Utf8ToSystem("頁"));
  // Each queried row's number and name, in the order the query gave them.
  std::vector<std::string> expected;
  TADOQuery* query = form.ADOQuery1();
  for (query->First(); !query->Eof(); query->Next()) {
    expected.push_back(query->FieldByName("DEPT_NO")->AsString());
    expected.push_back(SystemToUtf8(query->FieldByName("DEPT_NAM")->AsString()));
  }
  ASSERT_EQ(expected.size(), 2u * 17) << "the seventeen Taipei departments";
  EXPECT_EQ(PageTexts(*shown), expected);

  // The next press shows the new rows in a new window.
  SetFilterEdits(form, {{"DEPT_NO", TOperationN::OnEqual, "108"}});
  fixture.PressPreview();
  ASSERT_TRUE(fixture.FinishReportRun());
  ASSERT_EQ(PreviewWindowsOf(form).size(), 2u);
  EXPECT_EQ(PageTexts(*PreviewWindowsOf(form)[1]->Printer()), (std::vector<std::string>{"108", "許可審查課"}));
}

// The members are read into the filter panel and the report whatever their roots are
// called (the component takes the root's name), and the package works as one with the
// usual names does: the typed filter narrows the query and the member's bands print.
TEST_F(MainWindow, APackageWorksWhateverItsMembersRootsAreCalled) {
  const auto panel = [](const std::string& root) {
    return "object " + root + ": TPanel\r\n"
           "  object EditN1: TEditN\r\n    FieldName = 'DEPT_NO'\r\n    Op = ONLikeMid\r\n  end\r\n"
           "end\r\n";
  };
  const auto report = [](const std::string& root) {
    return "object " + root + ": TLumbrel\r\n"
           "  object TitleBand1: TVXBand\r\n    Height = 40\r\n    BandType = rbTitle\r\n"
           "    object TitleLabel1: TVXLabel\r\n      Width = 300\r\n      Height = 17\r\n"
           "      Caption = 'DEPARTMENT LIST'\r\n    end\r\n"
           "  end\r\n"
           "end\r\n";
  };
  std::vector<std::string> usualPages;
  for (const auto& [panelRoot, reportRoot] : {std::pair{"Panel1", "Lumbrel1"}, std::pair{"FilterPanel", "MyReport"}}) {
    SCOPED_TRACE(panelRoot);
    TForm1& form = fixture.Open(DemoDatabaseConnection(),
                                BuildPackagedFile(PlainExecutable(), {TextMember("Panel1", panel(panelRoot)),
                                                                      TextMember("Lumbrel1", report(reportRoot))}));
    ASSERT_TRUE(form.Panel1() && form.Lumbrel1()) << "the window lost its panel or its report";
    EXPECT_EQ(form.Panel1()->Name(), panelRoot);
    EXPECT_EQ(form.Lumbrel1()->Name(), reportRoot);
    auto* edit = dynamic_cast<TEditN*>(form.Panel1()->FindComponent("EditN1"));
    ASSERT_TRUE(edit);
    edit->SetText("12");
    fixture.Boxes.clear();
    fixture.PressPreview();
    ASSERT_EQ(fixture.Boxes.size(), 1u) << fixture.Boxes.back();
    EXPECT_NE(fixture.Boxes[0].find("and DEPT_NO like '%12%'"), std::string::npos) << fixture.Boxes[0];
    ASSERT_TRUE(fixture.FinishReportRun());
    const std::vector<TFormpreview*> windows = PreviewWindowsOf(form);
    ASSERT_EQ(windows.size(), 1u);
    const std::vector<std::string> pages = PageTexts(*windows[0]->Printer());
    // The member's title, then the number and name of each row the filter left.
    std::vector<std::string> expected{"DEPARTMENT LIST"};
    TADOQuery* query = form.ADOQuery1();
    for (query->First(); !query->Eof(); query->Next()) {
      EXPECT_NE(query->FieldByName("DEPT_NO")->AsString().find("12"), std::string::npos);
      expected.push_back(query->FieldByName("DEPT_NO")->AsString());
      // An empty name prints nothing.
      if (const std::string name = query->FieldByName("DEPT_NAM")->AsString(); !name.empty())
        expected.push_back(SystemToUtf8(name));
    }
    EXPECT_GT(expected.size(), 1u);
    EXPECT_EQ(pages, expected);
    if (usualPages.empty())
      usualPages = pages;
    else
      EXPECT_EQ(pages, usualPages);
  }
}

TEST_F(MainWindow, ClosingDuringTheRenderCancelsItAndClosesAfterTheClick) {
  TForm1& form = fixture.Open(DemoDatabaseConnection());
  TLumbrel* report = form.Lumbrel1();
  int closes = 0;
  bool renderRunning = false;
  form.OnClose.Handler = [&](TObject*, TCloseAction&) { ++closes; };
  // The close arrives while the render lets messages through.
  fixture.WhileBoxIsUp = [&](const std::string&) {
    PostToMessageThread([&] {
      renderRunning = !report->Run().Idle.load();
      form.Close();
    });
  };
  fixture.PressPreview();
  EXPECT_TRUE(renderRunning);
  EXPECT_EQ(closes, 0) << "not while the handler runs";
  EXPECT_TRUE(report->Run().CancelRequested.load()) << "the render was asked to stop";
  EXPECT_TRUE(report->Run().Idle.load());
  EXPECT_TRUE(PreviewWindowsOf(form).empty()) << "no preview followed the cancelled render";
  printer_test::DeliverPosted();
  EXPECT_EQ(closes, 1) << "the close comes after the click";
}

TEST_F(MainWindow, ClosingWhileTheReportGeneratesCancelsItAndWaitsForItsWorker) {
  TForm1& form = fixture.Open(DemoDatabaseConnection());
  TLumbrel* report = form.Lumbrel1();
  // The worker's first page ends only at the report's cancel (or after ten seconds, so that
  // a close that does not cancel fails rather than hangs).
  const std::thread::id uiThread = std::this_thread::get_id();
  std::atomic<bool> walking = false, stopped = false;
  report->OnEndPage.Handler = [&](TCustomLumbrel*) {
    if (std::this_thread::get_id() == uiThread || walking.exchange(true)) return;
    for (int i = 0; i < 10000 && !report->Run().CancelRequested.load(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    stopped = report->Run().CancelRequested.load();
  };
  fixture.PressPreview();
  while (!walking) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  bool joinedWhenClosing = false;
  form.OnClose.Handler = [&](TObject*, TCloseAction&) { joinedWhenClosing = stopped.load(); };
  form.Close();
  EXPECT_TRUE(joinedWhenClosing) << "the worker had stopped and was joined before the window closed";
  EXPECT_TRUE(fixture.FinishReportRun());
}

}  // namespace
