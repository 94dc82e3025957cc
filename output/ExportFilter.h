#pragma once
// The export-filter protocol: a filter receives the text of one report run item by item
// (positions in tenths of a millimetre, fonts, alignment) and writes it in its own format;
// and the process-wide registry of filter classes that save dialogs list.
//
// One run: Start, EndPage (nothing handed yet), then per page NewPage, TextOut..., EndPage,
// and Finish (also after a cancelled run, which skips the last EndPage).
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/forms/Controls.h"
#include "platform/graphics/Font.h"

class TVXPrinter;
class TCustomLumbrel;
class TVXExportFilter;

// A filter class: its name and how to make an instance for a file.
struct TVXExportFilterClass {
  std::string ClassName;
  std::function<std::unique_ptr<TVXExportFilter>(const std::string& fileName)> Create;
};

class TVXExportFilter {
 public:
  explicit TVXExportFilter(const std::string& fileName) : TargetFile(fileName) {}
  virtual ~TVXExportFilter() = default;
  TVXExportFilter(const TVXExportFilter&) = delete;
  TVXExportFilter& operator=(const TVXExportFilter&) = delete;

  static const TVXExportFilterClass& FilterClass();

  virtual std::string GetDescription() { return "Abstract non-working export filter"; }
  virtual std::string GetExtension() { return {}; }
  virtual std::string GetFilterName() { return "Abstract filter"; }
  virtual std::string GetVendorText() { return "Report export filter"; }
  virtual bool GetSinglePage() { return false; }
  // PaperWidth and PaperLength in tenths of a millimetre; the font is the report's, the
  // caller's (a filter that keeps it takes a copy).
  virtual void Start(int paperWidth, int paperLength, const TFont& font) { Started = true; }
  virtual void EndPage() {}
  virtual void Finish() { Started = false; }
  virtual void NewPage() {}
  // X is the line's horizontal anchor as its printable aligns it, Y the top of the line.
  virtual void TextOut(long double x, long double y, const TFont& font, TColor bgColor, TAlignment alignment,
                       const std::string& text) {}

  TVXPrinter* ReportPrinter = nullptr;      // not owned; the report's printer object when the run began
  bool Started = false;
  std::string TargetFile;
  TCustomLumbrel* ExportingReport = nullptr;  // not owned; the report that exports
};

struct TVXExportFilterLibraryEntry {
  const TVXExportFilterClass* FilterClass = nullptr;
  std::string FilterName;
  std::string FileExtension;
};

class TVXExportFilterLibrary {
 public:
  // Appends an entry (duplicates allowed), asking a throw-away instance for the filter's
  // name and extension.
  void RegisterFilter(const TVXExportFilterClass& filterClass);
  // Removes the first entry whose filter name equals the class's exactly.
  void UnregisterFilter(const TVXExportFilterClass& filterClass);
  // The filter text of a save dialog: the saved-report file first, then every entry.
  std::string BuildSaveFilter() const;

  int Count() const { return static_cast<int>(entries_.size()); }
  const TVXExportFilterLibraryEntry& Entry(int index) const { return entries_.at(static_cast<std::size_t>(index)); }

 private:
  std::vector<TVXExportFilterLibraryEntry> entries_;
};

// The process-wide registry: made when the output unit starts, freed when the program ends.
TVXExportFilterLibrary& ExportFilterLibrary();
void StartExportFilterLibrary();
void StopExportFilterLibrary();
