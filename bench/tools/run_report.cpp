// Runs a report's component text over a query of a SQLite file, as the program runs the
// report member of its package: the text (its root a TLumbrel, as a package's "Lumbrel1"
// member carries it) is read into a report owned by a holder that also owns the query
// "ADOQuery1", so the text's references to ADOQuery1 resolve as they do in the main
// window. The query opens SQL on DATABASE; the report generates, and OUTFILE is written
// as a saved report (.vxp) or through the export filter its extension names (.csv, .htm,
// .txt). Prints the page count and the time taken.
//
//   run_report REPORT_TEXT DATABASE SQL OUTFILE
//
// Errors (a text that does not read, SQL that fails, a missing file) end it with their
// message and status 1, and leave no OUTFILE.
#include <QGuiApplication>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/SalesReport.h"
#include "engine/Lumbrel.h"
#include "engine/VXCtrls.h"
#include "expr/VXExpr.h"
#include "output/VXExport.h"
#include "output/VXPrntr.h"
#include "platform/data/Table.h"
#include "platform/forms/Application.h"
#include "platform/forms/Forms.h"
#include "platform/graphics/Screen.h"
#include "platform/rtl/CodePage.h"

namespace {

std::string Extension(const std::string& fileName) {
  return AnsiLowerCase(std::filesystem::path(fileName).extension().string());
}

// The export filter the name's extension asks for; none for a saved report.
std::unique_ptr<TVXExportFilter> FilterFor(const std::string& fileName) {
  const std::string ext = Extension(fileName);
  if (ext == ".csv") return TVXCommaSeparatedFilter::FilterClass().Create(fileName);
  if (ext == ".htm") return TVXHTMLDocumentFilter::FilterClass().Create(fileName);
  if (ext == ".txt") return TVXAsciiExportFilter::FilterClass().Create(fileName);
  if (ext == ".vxp") return nullptr;
  throw Exception("Unknown output kind '" + ext + "': use .vxp, .csv, .htm or .txt");
}

void RequireFile(const std::string& fileName) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(fileName, error)) throw Exception("File not found: " + fileName);
}

int Run(const std::string& textFile, const std::string& database, const std::string& sql, const std::string& out) {
  RequireFile(textFile);
  RequireFile(database);
  std::unique_ptr<TVXExportFilter> filter = FilterFor(out);
  const std::string text = sales_report::ReadText(textFile);

  const auto start = std::chrono::steady_clock::now();
  TComponent holder(nullptr);
  holder.SetName("Holder");
  auto* query = new TQuery(&holder);
  query->SetName("ADOQuery1");
  query->SetDatabaseName(database);
  query->SQL().SetText(sql);
  query->Open();
  auto* report = new TLumbrel(&holder);
  report->SetName("Lumbrel1");
  ReadComponentText(text, *report);

  TVXPrinter printer;
  report->SetPrinterObject(&printer);
  struct TDetach {
    TLumbrel* Report;
    ~TDetach() {
      Report->Run().ExportActive = false;
      Report->Run().ActiveFilter = nullptr;
      Report->Run().DrawOutput = true;
      Report->SetPrinterObject(nullptr);
    }
  } detach{report};
  if (filter) {
    // An export run: the text printables hand their lines to the filter, nothing is drawn.
    report->Run().ExportActive = true;
    report->Run().ActiveFilter = filter.get();
    report->Run().DrawOutput = false;
  }
  report->Generate(false);
  if (!filter) printer.StoreSavedReport(out);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%s: %d pages in %.3f s\n", out.c_str(), report->Run().PageCounter, seconds);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: %s REPORT_TEXT DATABASE SQL OUTFILE\n", argv[0]);
    return 2;
  }
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  TApplication& app = TApplication::Instance();
  app.Initialize();
  InitializeFormsModule();
  SetScreenPixelsPerInch(96);
  InitializeVXExpr();
  StartReportPrinterUnit();
  RegisterReportClasses();
  StartLumbrelUnit();
  StartExportFilters();
  sales_report::RegisterClasses();
  for (const TClassInfo* cls : {&TVXSubDetail::StaticClass(), &TVXStringsBand::StaticClass(), &TVXMemo::StaticClass(),
                                &TVXChildBand::StaticClass(), &TVXShape::StaticClass()})
    RegisterClass(*cls);
  int status = 0;
  try {
    status = Run(argv[1], argv[2], argv[3], argv[4]);
  } catch (const std::exception& e) {
    // The output files are written beside their target and renamed over it when complete:
    // a run that fails leaves none (and an older file as it was).
    std::fprintf(stderr, "%s\n", e.what());
    status = 1;
  }
  StopLumbrelUnit();
  FinalizeVXExpr();
  return status;
}
