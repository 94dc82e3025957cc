#pragma once
// The export filters: a page-grid base that ranks the text items of a page into columns
// and rows, the CSV and HTML filters built on it, the plain-text filter, and the
// components that keep each filter class registered in the export-filter library while
// they exist.
//
// Text arrives in the system code page and is written as it is, byte for byte; every line
// of every file ends with CR LF.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "output/ExportFilter.h"
#include "platform/rtl/AtomicFile.h"
#include "output/PositionGrid.h"
#include "platform/classes/Component.h"
#include "platform/rtl/Streams.h"

// ---- The page grid

// One text item of the current page. After the page is ranked, X and Y hold its column
// and row numbers (0 for a position that is not above 0).
class TTextEntry : public TPersistent {
 public:
  TTextEntry() = default;
  TTextEntry(const std::string& text, long double x, long double y, TAlignment alignment, const TFont* font)
      : Text(text), X(x), Y(y), Alignment(alignment), Font(font) {}

  std::string Text;
  long double X = 0;
  long double Y = 0;
  TAlignment Alignment = TAlignment::taLeftJustify;
  // A copy of the item's font, taken when the item arrived; the filter keeps the copies for
  // the page. Consecutive items in equal fonts share one copy, so a long page in one font
  // holds one font rather than one per item.
  const TFont* Font = nullptr;
};

// Collects the items of a page and, when the page ends, ranks their positions into a grid
// that a descendant writes cell by cell (WritePage).
class TVXAbstractExportFilter : public TVXExportFilter {
 public:
  using TVXExportFilter::TVXExportFilter;
  static const TVXExportFilterClass& FilterClass();

  std::string GetDescription() override { return {}; }
  std::string GetExtension() override { return {}; }
  std::string GetFilterName() override;
  // Creates the output (raises EFCreateError "Cannot create file %s" with the file's name
  // when it cannot) and records the page size and the character cell.
  void Start(int paperWidth, int paperLength, const TFont& font) override;
  void TextOut(long double x, long double y, const TFont& font, TColor bgColor, TAlignment alignment,
               const std::string& text) override;
  // Ranks and writes the page, then forgets its items.
  void EndPage() override;
  void NewPage() override;
  // Writes what is still buffered, releases the items and the base font, closes the output.
  void Finish() override;

  virtual void CreateStream(const std::string& fileName);
  virtual void CloseStream();
  virtual void ProcessPage();
  virtual void WritePage() {}

  // Bytes for OutputStream, buffered: they reach the stream at the end of every page and
  // at Finish (and whenever the buffer grows large), so a page costs a few writes rather
  // than several per cell. Write errors surface from EndPage or Finish.
  void WriteText(std::string_view s);
  void WriteLine(std::string_view s);
  void ClearEntries();
  void AssignColumns();
  void AssignRows();
  // The first item, in arrival order, whose X equals col and whose Y equals row: text
  // gets its text and font its font (still owned by the item). When there is none, text
  // is empty and font is left as it was.
  void GetCellText(long double col, long double row, std::string& text, const TFont*& font) const;
  // The same item, or nullptr.
  const TTextEntry* CellAt(long double col, long double row) const;
  const TTextEntry* CellAt(int col, int row) const;

  const std::vector<TTextEntry>& Entries() const { return entries_; }

  // The output; public so that a caller can take over a stream the filter leaves open.
  std::unique_ptr<TStream> OutputStream;
  // Recorded by Start, in tenths of a millimetre; the character cell is the report font's
  // point size in tenths of a millimetre (35.2777... for 10 points).
  long double PaperWidth = 0;
  long double PaperLength = 0;
  long double CharWidth = 0;
  long double CharHeight = 0;
  int LineCount = 0;  // rows of the ranked page
  int ColCount = 0;   // columns of the ranked page
  std::unique_ptr<TFont> BaseFont;  // a copy of the report's font given to Start

 protected:
  void FlushOutput();

 private:
  void IndexCells() const;
  void PageChanged();

  std::vector<TTextEntry> entries_;           // the current page's items, in arrival order
  std::vector<std::unique_ptr<TFont>> fonts_;  // the items' font copies
  std::string pending_;                        // written but not yet handed to OutputStream
  std::vector<int> slots_;                     // scratch of the ranking: each item's position entry
  std::vector<int> columnOf_, rowOf_;          // each item's ranked column and row
  bool columnsRanked_ = false;
  bool rowsRanked_ = false;
  // Cell lookup, built on the first lookup after a change. A ranked page whose grid is not
  // much larger than its item count gets a dense table (the writers visit every cell of
  // the grid anyway); otherwise the items whose X and Y are whole numbers in the int32
  // range are hashed by both.
  mutable std::vector<std::int32_t> grid_;  // item index per (row, col); -1 for none
  mutable std::unordered_map<std::uint64_t, std::size_t> cells_;
  mutable bool dense_ = false;
  mutable bool cellsValid_ = false;
};

// One CSV line per row of every page: every field between double quotes (a quote inside
// is doubled), fields separated by the process-wide separator, CR LF after the last.
class TVXCommaSeparatedFilter : public TVXAbstractExportFilter {
 public:
  using TVXAbstractExportFilter::TVXAbstractExportFilter;
  static const TVXExportFilterClass& FilterClass();

  std::string GetDescription() override;
  std::string GetExtension() override { return "CSV"; }
  std::string GetFilterName() override;
  void WritePage() override;
};

// One HTML table per page, text escaped, colours and sizes that differ from the report's
// font as FONT attributes. An empty file name writes to a memory stream that stays in
// OutputStream after Finish.
class TVXHTMLDocumentFilter : public TVXAbstractExportFilter {
 public:
  using TVXAbstractExportFilter::TVXAbstractExportFilter;
  static const TVXExportFilterClass& FilterClass();

  std::string GetDescription() override;
  std::string GetExtension() override { return "HTM"; }
  std::string GetFilterName() override;
  bool GetSinglePage() override { return true; }
  void CreateStream(const std::string& fileName) override;
  void CloseStream() override;
  void WritePage() override;

  bool OwnsStream = false;  // false for the memory stream, which stays for the caller
};

// «RRGGBB» for a colour; a system colour is resolved to its RGB value first.
std::string ColorToHTMLHex(TColor color);
// The class of a point size: 0 up to 8, 1 up to 10, 2 up to 12, 3 up to 14, 4 up to 18,
// 5 up to 24, 7 above (no size gives 6).
int HTMLFontSizeClass(int size);
// The difference of the two sizes' classes: «+0», «+6», «-2».
std::string HTMLRelativeSize(int itemSize, int baseSize);
// Text as HTML element content: &, < and > become entities; every other byte stays.
std::string HTMLEscape(std::string_view text);

// ---- Plain text

// Places every text line of a page at a character column and line computed from its
// position and writes the lines that hold text at the end of the page.
class TVXAsciiExportFilter : public TVXExportFilter {
 public:
  using TVXExportFilter::TVXExportFilter;
  static const TVXExportFilterClass& FilterClass();

  std::string GetDescription() override;
  std::string GetExtension() override { return "TXT"; }
  std::string GetFilterName() override;
  // Raises EInvalidOperation for a report font whose size is not above 0 (before any
  // file is made), EFCreateError "Cannot create file %s" when the file cannot be created.
  void Start(int paperWidth, int paperLength, const TFont& font) override;
  void TextOut(long double x, long double y, const TFont& font, TColor bgColor, TAlignment alignment,
               const std::string& text) override;
  // Writes every line that holds text, in line order, and empties the page buffer.
  void EndPage() override;
  void NewPage() override;
  void Finish() override;

  // The text of a buffer line (empty when none was written there).
  const std::string& Line(std::int64_t row) const;

  int PageLines = 0;  // lines of a page of the report's length
  long double CharWidth = 0;
  long double CharHeight = 0;

 private:
  std::string& LineAt(std::int64_t row);
  void ClearLines();

  // The page buffer grows with the lines the page uses: lines from 0 up to the lowest
  // one used sit in a table whose strings keep their room from page to page; a line above
  // the page or very far down sits in a map, so it costs one line, not every line before it.
  static constexpr std::int64_t kNearRows = 1 << 16;
  std::vector<std::string> near_;
  std::int64_t nearUsed_ = -1;  // the highest line of near_ in use on this page
  std::map<std::int64_t, std::string> far_;
  std::string* lastLine_ = nullptr;  // the line of lastY_, until the lines are cleared
  long double lastY_ = 0;
  std::string page_;  // the page's bytes, built for one write
  std::unique_ptr<TAtomicFileStream> file_;
};

// ---- The filter components

// The separator of every CSV filter of the process; character 0 until a TVXCSVFilter is
// made, a comma from then on unless set otherwise.
char CSVSeparator();
void SetCSVSeparator(char separator);

// Keeps TVXCommaSeparatedFilter registered while it exists and publishes the separator.
class TVXCSVFilter : public TComponent {
 public:
  explicit TVXCSVFilter(TComponent* owner);
  ~TVXCSVFilter() override;
  const TClassInfo& ClassInfo() const override { return StaticClass(); }
  static const TClassInfo& StaticClass();

  char Separator() const { return CSVSeparator(); }
  void SetSeparator(char separator) { SetCSVSeparator(separator); }
};

class TVXHTMLFilter : public TComponent {
 public:
  explicit TVXHTMLFilter(TComponent* owner);
  ~TVXHTMLFilter() override;
  const TClassInfo& ClassInfo() const override { return StaticClass(); }
  static const TClassInfo& StaticClass();
};

class TVXTextFilter : public TComponent {
 public:
  explicit TVXTextFilter(TComponent* owner);
  ~TVXTextFilter() override;
  const TClassInfo& ClassInfo() const override { return StaticClass(); }
  static const TClassInfo& StaticClass();
};

// Start-up of the export filters: registers the three component classes for streaming,
// so window definitions may hold them.
void StartExportFilters();
