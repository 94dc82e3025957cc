/*
 * Gathers the text items of a page, replaces their positions by column and row ordinals, and lets
 * WritePage put the page out in the filter's own format. TextOut only stores items. EndPage ranks
 * them, calls WritePage, then clears and flushes, so an item lives for one page. Output collects
 * in pending_ and reaches OutputStream in blocks, so Start must have opened the stream before the
 * first flush. Lookups by cell use an index that is built on demand and dropped whenever the items
 * change.
 */
#include <algorithm>
#include <cmath>
#include <limits>

#include "output/ExportFile.h"
#include "output/ExportTexts.h"
#include "output/VXExport.h"
#include "platform/rtl/AtomicFile.h"
#include "platform/rtl/Rounding.h"

namespace {

// Large enough that writes are few, small enough that a one-page export of a whole
// document does not hold its file in memory.
constexpr std::size_t kFlushBytes = 64 * 1024;

// Resolution is compared besides ==, so fonts that differ only in pixels per inch keep separate
// copies.
bool SameFont(const TFont& a, const TFont& b) { return a == b && a.PixelsPerInch() == b.PixelsPerInch(); }

bool WholeInt32(long double v) {
  // The range test keeps the later casts to int32 defined. NaN fails the first comparison, and
  // infinity fails the range.
  return std::floor(v) == v && v >= std::numeric_limits<std::int32_t>::min() &&
         v <= std::numeric_limits<std::int32_t>::max();
}

// Both values must already be whole int32 numbers. Going through uint32 stops a negative row from
// spreading its sign into the column half: column 2, row -1 gives 0x00000002FFFFFFFF.
std::uint64_t CellKey(long double col, long double row) {
  auto c = static_cast<std::uint32_t>(static_cast<std::int32_t>(col));
  auto r = static_cast<std::uint32_t>(static_cast<std::int32_t>(row));
  return (std::uint64_t(c) << 32) | r;
}

int ClampToInt(std::int64_t v) {
  return static_cast<int>(std::clamp<std::int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

}  // namespace

const TVXExportFilterClass& TVXAbstractExportFilter::FilterClass() {
  static const TVXExportFilterClass cls{"TVXAbstractExportFilter", [](const std::string& fileName) {
                                          return std::make_unique<TVXAbstractExportFilter>(fileName);
                                        }};
  return cls;
}

std::string TVXAbstractExportFilter::GetFilterName() { return export_texts::AbstractName; }

void TVXAbstractExportFilter::Start(int paperWidth, int paperLength, const TFont& font) {
  // Opened first: if this throws, the state below is untouched and Started is not set.
  CreateStream(TargetFile);
  ClearEntries();
  BaseFont = std::make_unique<TFont>(font);
  PaperWidth = paperWidth;
  PaperLength = paperLength;
  // Points become tenths of a millimetre, 254 to the inch. Size 12 gives about 42.33, and a paper
  // length of 2970 then gives 70 lines.
  CharWidth = CharHeight = font.Size() * 254.0L / 72.0L;
  // Nothing here uses the cell, and every ranked page replaces LineCount: a font without a
  // size gives 0 rather than failing the export.
  LineCount = CharHeight != 0 ? ClampToInt(RoundHalfEven(PaperLength / CharHeight)) : 0;
  TVXExportFilter::Start(paperWidth, paperLength, font);
}

void TVXAbstractExportFilter::TextOut(long double x, long double y, const TFont& font, TColor /*bgColor*/,
                                      TAlignment alignment, const std::string& text) {
  // Runs of items in one font share a copy, but only the latest copy is compared, so fonts A, B, A
  // make three. Entries point at the heap objects, which stay put when fonts_ grows.
  if (fonts_.empty() || !SameFont(*fonts_.back(), font)) fonts_.push_back(std::make_unique<TFont>(font));
  entries_.emplace_back(text, x, y, alignment, fonts_.back().get());
  PageChanged();
}

// Must follow every change to entries_, otherwise CellAt would answer from an index of the old
// items.
void TVXAbstractExportFilter::PageChanged() {
  columnsRanked_ = rowsRanked_ = false;
  cellsValid_ = false;
}

// The call straight after Start finds no items. Ranking then sets ColCount and LineCount to 0, and
// WritePage still runs.
void TVXAbstractExportFilter::EndPage() {
  ProcessPage();
  ClearEntries();
  FlushOutput();
  TVXExportFilter::EndPage();
}

void TVXAbstractExportFilter::NewPage() {
  if (!entries_.empty()) ClearEntries();
  TVXExportFilter::NewPage();
}

// Items of a page that was never ended, as in a cancelled run, are dropped unwritten. When the
// flush or commit fails, the stream is closed without a completed commit and the filter is still
// reset before the exception goes on.
void TVXAbstractExportFilter::Finish() {
  ClearEntries();
  BaseFont.reset();
  try {
    FlushOutput();
    // The file replaces an earlier one only now that it is complete.
    if (auto* file = dynamic_cast<TAtomicFileStream*>(OutputStream.get())) file->Commit();
  } catch (...) {
    pending_.clear();
    CloseStream();
    TVXExportFilter::Finish();
    throw;
  }
  CloseStream();
  TVXExportFilter::Finish();
}

void TVXAbstractExportFilter::CreateStream(const std::string& fileName) { OutputStream = CreateExportFile(fileName); }

void TVXAbstractExportFilter::CloseStream() { OutputStream.reset(); }

void TVXAbstractExportFilter::ProcessPage() {
  AssignColumns();
  AssignRows();
  WritePage();
}

void TVXAbstractExportFilter::WriteText(std::string_view s) {
  pending_.append(s);
  if (pending_.size() >= kFlushBytes) FlushOutput();
}

void TVXAbstractExportFilter::WriteLine(std::string_view s) {
  pending_.append(s);
  pending_.append("\r\n");
  if (pending_.size() >= kFlushBytes) FlushOutput();
}

void TVXAbstractExportFilter::FlushOutput() {
  if (pending_.empty()) return;
  // Text written without a stream is only buffered, so this error appears at the flush and not at
  // the write.
  if (!OutputStream) throw EInvalidOperation(export_texts::NotStarted);
  OutputStream->WriteBuffer(pending_.data(), static_cast<std::int64_t>(pending_.size()));
  pending_.clear();
}

void TVXAbstractExportFilter::ClearEntries() {
  entries_.clear();
  fonts_.clear();
  PageChanged();
}

// Two passes are needed because ordinals exist only after all positions are added; slots_ links
// each item to its position in between. X then holds the ordinal and its millimetre value is lost.
// ColCount is the highest ordinal, not a number of items.
void TVXAbstractExportFilter::AssignColumns() {
  TVXPositions positions;
  positions.BeginCollect();
  slots_.resize(entries_.size());
  for (std::size_t i = 0; i < entries_.size(); ++i) slots_[i] = positions.AddPosition(entries_[i].X);
  columnOf_.resize(entries_.size());
  positions.AssignOrdinals();
  ColCount = 0;
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    int n = positions.Entry(slots_[i]).Ordinal;
    entries_[i].X = n;
    columnOf_[i] = n;
    ColCount = std::max(ColCount, n);
  }
  columnsRanked_ = true;
  cellsValid_ = false;
}

void TVXAbstractExportFilter::AssignRows() {
  TVXPositions positions;
  positions.BeginCollect();
  slots_.resize(entries_.size());
  for (std::size_t i = 0; i < entries_.size(); ++i) slots_[i] = positions.AddPosition(entries_[i].Y);
  rowOf_.resize(entries_.size());
  positions.AssignOrdinals();
  // Replaces the estimate made in Start with the highest row ordinal of this page.
  LineCount = 0;
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    int n = positions.Entry(slots_[i]).Ordinal;
    entries_[i].Y = n;
    rowOf_[i] = n;
    LineCount = std::max(LineCount, n);
  }
  rowsRanked_ = true;
  cellsValid_ = false;
}

void TVXAbstractExportFilter::IndexCells() const {
  cells_.clear();
  grid_.clear();
  const std::size_t n = entries_.size();
  const std::size_t cols = std::size_t(ColCount) + 1, rows = std::size_t(LineCount) + 1;
  // A flat grid is used while it stays small for the number of items. With 200 items the limit is
  // 5696 cells: 10 columns by 60 rows need 11 * 61 = 671 and fit, while 200 by 200 need 40401 and
  // go to the map. Unranked positions also need the map, since they may be negative or fractional.
  dense_ = columnsRanked_ && rowsRanked_ && cols * rows <= 8 * n + 4096;
  if (dense_) {
    grid_.assign(cols * rows, -1);
    for (std::size_t i = 0; i < n; ++i) {
      // Ranked: X in 0..ColCount, Y in 0..LineCount.
      std::int32_t& slot = grid_[std::size_t(rowOf_[i]) * cols + std::size_t(columnOf_[i])];
      if (slot < 0) slot = static_cast<std::int32_t>(i);  // the first one wins
    }
  } else {
    cells_.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
      const TTextEntry& e = entries_[i];
      // try_emplace keeps an existing key, so the first item wins here as in the grid.
      if (WholeInt32(e.X) && WholeInt32(e.Y)) cells_.try_emplace(CellKey(e.X, e.Y), i);
    }
  }
  cellsValid_ = true;
}

// The pointer returned is good only until the items change. Bounds are tested before the grid is
// indexed, as a column beyond ColCount would otherwise land in the next row.
const TTextEntry* TVXAbstractExportFilter::CellAt(int col, int row) const {
  if (!cellsValid_) IndexCells();
  if (dense_) {
    if (col < 0 || row < 0 || col > ColCount || row > LineCount) return nullptr;
    std::int32_t i = grid_[std::size_t(row) * (std::size_t(ColCount) + 1) + std::size_t(col)];
    return i < 0 ? nullptr : &entries_[static_cast<std::size_t>(i)];
  }
  auto it = cells_.find(CellKey(col, row));
  return it == cells_.end() ? nullptr : &entries_[it->second];
}

const TTextEntry* TVXAbstractExportFilter::CellAt(long double col, long double row) const {
  if (WholeInt32(col) && WholeInt32(row)) return CellAt(static_cast<int>(col), static_cast<int>(row));
  // Only an item off the whole-number grid can match: there is none once the page is
  // ranked, so this scan serves callers that look before ranking.
  for (const TTextEntry& e : entries_)
    if (e.X == col && e.Y == row) return &e;
  return nullptr;
}

// With no item in the cell, text comes back empty but font keeps the caller's value.
void TVXAbstractExportFilter::GetCellText(long double col, long double row, std::string& text,
                                          const TFont*& font) const {
  text.clear();
  if (const TTextEntry* e = CellAt(col, row)) {
    text = e->Text;
    font = e->Font;
  }
}
