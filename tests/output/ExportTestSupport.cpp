/*
 * Implements the helpers that drive a filter through a run and check what it produced by
 * independent means. RunExport feeds pages to a filter in the order a report would;
 * ReadCsvWithPython then lets Python parse the resulting file, and ReferenceOrdinals computes the
 * ranking that positions should get.
 */
#include "tests/output/ExportTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <sstream>

#include "platform/rtl/Rounding.h"

TFont FontOfSize(int points, TColor color) {
  TFont f;
  f.SetPixelsPerInch(96);
  f.SetSize(points);
  f.SetColor(color);
  return f;
}

void RunExport(TVXExportFilter& filter, const std::vector<TExportPage>& pages, const TFont& baseFont) {
  filter.Start(2100, 2970, baseFont);
  filter.EndPage();
  for (const TExportPage& page : pages) {
    filter.NewPage();
    for (const TExportItem& item : page)
      filter.TextOut(item.X, item.Y, item.Font ? *item.Font : baseFont, clWhite, item.Alignment, item.Text);
    filter.EndPage();
  }
  filter.Finish();
}

namespace {

// Each cell comes back as a dot and its bytes in hex, so that no byte of a cell can be
// taken for the framing.
const char* const kReader =
    "import csv, sys\n"
    "with open(sys.argv[1], newline='', encoding='latin-1') as f:\n"
    "    for row in csv.reader(f, delimiter=chr(int(sys.argv[2]))):\n"
    "        print(' '.join('.' + c.encode('latin-1').hex() for c in row))\n";

// Takes two digits at a time, so "4142" gives "AB"; empty input gives an empty string.
std::string Unhex(const std::string& hex) {
  std::string out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return out;
}

}  // namespace

TCells ReadCsvWithPython(const std::string& path, char separator) {
  // The script travels in an environment variable, so its quotes and line breaks need no escaping
  // for the shell. The separator goes as a number, 44 for a comma, so that a tab or semicolon
  // means nothing to the shell either.
  std::string command = "python3 -c \"$VX_CSV_READER\" '" + path + "' " +
                        std::to_string(static_cast<unsigned char>(separator));
  setenv("VX_CSV_READER", kReader, 1);
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe) {
    ADD_FAILURE() << "python3 could not be started";
    return {};
  }
  std::string output;
  char buffer[4096];
  while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe.get())) output.append(buffer, n);
  // release() hands the pipe over before it is closed, so the deleter does not close it a second
  // time. Closing by hand is what yields the exit status.
  int status = pclose(pipe.release());
  EXPECT_EQ(status, 0) << "python3 failed on " << path;
  TCells rows;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    std::vector<std::string> row;
    std::istringstream cells(line);
    // An empty cell arrives as a lone dot and becomes "" after substr(1). Without the dot, >>
    // would skip it and shift the cells behind it.
    for (std::string cell; cells >> cell;) row.push_back(Unhex(cell.substr(1)));
    rows.push_back(row);
  }
  return rows;
}

// Positions that round to the same whole number share one entry, and positions of zero or less
// keep ordinal 0. For 250, 100.4, 100.6 and 0 the result is 3, 1, 2, 0.
std::vector<int> ReferenceOrdinals(const std::vector<long double>& xs) {
  struct E {
    long double Pos;
    int Ord = 0;
    bool Ranked = false;
  };
  std::vector<E> es;
  auto find = [&](long double x) -> E* {
    for (E& e : es)
      if (RoundHalfEven(e.Pos) == RoundHalfEven(x)) return &e;
    return nullptr;
  };
  for (long double x : xs)
    if (!find(x)) es.push_back({x});
  for (std::size_t n = 1; n <= es.size(); ++n) {
    E* chosen = nullptr;
    for (E& e : es)
      if (e.Pos > 0 && !e.Ranked && (!chosen || e.Pos < chosen->Pos)) chosen = &e;
    // Nothing is chosen once the entries left are all ranked or not positive.
    if (!chosen) break;
    chosen->Ord = static_cast<int>(n);
    chosen->Ranked = true;
  }
  std::vector<int> out;
  for (long double x : xs) out.push_back(find(x)->Ord);
  return out;
}
