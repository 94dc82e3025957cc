#include <algorithm>
#include <limits>

#include "output/ExportTexts.h"
#include "output/VXExport.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Rounding.h"

const TVXExportFilterClass& TVXAsciiExportFilter::FilterClass() {
  static const TVXExportFilterClass cls{"TVXAsciiExportFilter", [](const std::string& fileName) {
                                          return std::make_unique<TVXAsciiExportFilter>(fileName);
                                        }};
  return cls;
}

std::string TVXAsciiExportFilter::GetDescription() { return export_texts::TextDescription; }
std::string TVXAsciiExportFilter::GetFilterName() { return export_texts::TextName; }

void TVXAsciiExportFilter::Start(int paperWidth, int paperLength, const TFont& font) {
  // The character cell divides every position: a font without a size has no cell. Checked
  // before the file is made, so a refused export leaves no empty file behind.
  const int size = font.Size();
  if (size <= 0) throw EInvalidOperation(Format(export_texts::BadFontSize, size));
  file_ = std::make_unique<TFileStream>(TargetFile, fmCreate);
  CharWidth = CharHeight = size * 254.0L / 72.0L;
  PageLines = static_cast<int>(std::clamp<std::int64_t>(RoundHalfEven(paperLength / CharHeight), 0,
                                                        std::numeric_limits<int>::max()));
  lines_.clear();
  TVXExportFilter::Start(paperWidth, paperLength, font);
}

void TVXAsciiExportFilter::TextOut(long double x, long double y, const TFont& /*font*/, TColor /*bgColor*/,
                                   TAlignment alignment, const std::string& text) {
  if (CharWidth <= 0) throw EInvalidOperation(export_texts::NotStarted);
  // A character column is CharWidth / 1.7 wide: about 12 columns an inch at 10 points.
  long double col = x / CharWidth * 1.7L;
  const long double row = y / CharHeight;
  if (alignment == TAlignment::taRightJustify) col -= static_cast<long double>(text.size());
  const std::int64_t c = RoundHalfEven(col);
  std::string& line = lines_[RoundHalfEven(row)];
  const auto length = static_cast<std::int64_t>(line.size());
  if (col > static_cast<long double>(length) && c > length) line.append(static_cast<std::size_t>(c - length), ' ');
  // Overwrite: as many characters as the text has go, from position c (counted from 1),
  // and the text takes their place; before the start it goes first, past the end last.
  if (c >= 1 && c <= static_cast<std::int64_t>(line.size())) line.erase(static_cast<std::size_t>(c - 1), text.size());
  const std::int64_t at = std::clamp<std::int64_t>(c, 1, static_cast<std::int64_t>(line.size()) + 1);
  line.insert(static_cast<std::size_t>(at - 1), text);
}

void TVXAsciiExportFilter::EndPage() {
  std::string page;
  for (const auto& [row, line] : lines_)
    if (!line.empty()) {
      page += line;
      page += "\r\n";
    }
  // The page is done: a second EndPage without a NewPage between (a run that follows
  // another into the same filter) must not write it again.
  lines_.clear();
  if (page.empty()) return;
  if (!file_) throw EInvalidOperation(export_texts::NotStarted);
  file_->WriteBuffer(page.data(), static_cast<std::int64_t>(page.size()));
}

void TVXAsciiExportFilter::NewPage() { lines_.clear(); }

void TVXAsciiExportFilter::Finish() {
  file_.reset();
  TVXExportFilter::Finish();
}

const std::string& TVXAsciiExportFilter::Line(std::int64_t row) const {
  static const std::string empty;
  auto it = lines_.find(row);
  return it == lines_.end() ? empty : it->second;
}
