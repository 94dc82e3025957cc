// Generates the layout fixture report (tests/engine/LayoutReport.h: every kind of band over
// twelve rows, with labels) into a report printer object and writes its pages as a
// saved-report file, and page 1 as an enhanced metafile that play_page shows.
//
//   make_report_pages OUTFILE.vxp [PAGE1.emf] [--groups]
//
// Run it with the project's font configuration (FONTCONFIG_FILE=build/fonts/fonts.conf) so
// the report's faces map as they do in the program.
#include <QGuiApplication>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/Lumbrel.h"
#include "expr/VXExpr.h"
#include "platform/forms/Application.h"
#include "platform/forms/Forms.h"
#include "platform/graphics/Screen.h"
#include "platform/rtl/Streams.h"
#include "tests/engine/LayoutReport.h"

int main(int argc, char** argv) {
  bool groups = false;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--groups") == 0)
      groups = true;
    else
      files.push_back(argv[i]);
  }
  if (files.empty() || files.size() > 2) {
    std::fprintf(stderr, "usage: %s OUTFILE.vxp [PAGE1.emf] [--groups]\n", argv[0]);
    return 2;
  }
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  TApplication& app = TApplication::Instance();
  app.Initialize();
  InitializeFormsModule();
  SetScreenPixelsPerInch(96);
  InitializeVXExpr();
  StartLumbrelUnit();
  int status = 0;
  try {
    layout_fixture::TLayoutReport report(groups);
    for (int side = 0; side < 4; ++side) report.Frame().SetSide(side, true);
    report.Generate(false);
    report.Printer.StoreSavedReport(files[0]);
    std::printf("%s: %d pages\n", files[0].c_str(), report.Printer.PageCount());
    if (files.size() == 2) {
      std::unique_ptr<TMetafile> page = report.Printer.FetchPage(1);
      if (!page) throw Exception("page 1 cannot be read back");
      TFileStream out(files[1], fmCreate);
      page->SaveToStream(out);
      std::printf("%s: page 1, %zu bytes\n", files[1].c_str(), page->Bytes().size());
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make_report_pages: %s\n", e.what());
    status = 1;
  }
  StopLumbrelUnit();
  FinalizeVXExpr();
  app.Shutdown();
  return status;
}
