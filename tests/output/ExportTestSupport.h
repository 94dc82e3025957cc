#pragma once
// Driving export filters through whole runs, and reading CSV files back the way another
// program would.
#include <string>
#include <vector>

#include "output/ExportFilter.h"

struct TExportItem {
  long double X = 0;
  long double Y = 0;
  std::string Text;
  TAlignment Alignment = TAlignment::taLeftJustify;
  const TFont* Font = nullptr;  // the base font when null
};
using TExportPage = std::vector<TExportItem>;

// A font of the given point size at 96 dpi.
TFont FontOfSize(int points, TColor color = clWindowText);

// Start with an A4 page and the base font, the EndPage that comes before the first page,
// then NewPage, the items and EndPage for every page, and Finish.
void RunExport(TVXExportFilter& filter, const std::vector<TExportPage>& pages, const TFont& baseFont);

using TCells = std::vector<std::vector<std::string>>;
// The rows of a CSV file as Python's csv module reads them, byte for byte.
TCells ReadCsvWithPython(const std::string& path, char separator = ',');

// The ordinal of every position, by a selection of the smallest unranked position pass
// after pass with first-match lookup: slow and plain, for comparing the real ranking with.
std::vector<int> ReferenceOrdinals(const std::vector<long double>& positions);
