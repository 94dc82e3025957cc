#include <algorithm>
#include <limits>

#include "output/ExportFile.h"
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
  file_ = CreateExportFile(TargetFile);
  CharWidth = CharHeight = size * 254.0L / 72.0L;
  PageLines = static_cast<int>(std::clamp<std::int64_t>(RoundHalfEven(paperLength / CharHeight), 0,
                                                        std::numeric_limits<int>::max()));
  ClearLines();
  TVXExportFilter::Start(paperWidth, paperLength, font);
}

void TVXAsciiExportFilter::TextOut(long double x, long double y, const TFont& /*font*/, TColor /*bgColor*/,
                                   TAlignment alignment, const std::string& text) {
  if (CharWidth <= 0) throw EInvalidOperation(export_texts::NotStarted);
  // A character column is CharWidth / 1.7 wide: about 12 columns an inch at 10 points.
  long double col = x / CharWidth * 1.7L;
  if (alignment == TAlignment::taRightJustify) col -= static_cast<long double>(text.size());
  const std::int64_t c = RoundHalfEven(col);
  // The items of one line arrive together: the line of the last Y serves the next.
  if (!lastLine_ || !(y == lastY_)) {
    lastLine_ = &LineAt(RoundHalfEven(y / CharHeight));
    lastY_ = y;
  }
  std::string& line = *lastLine_;
  const auto length = static_cast<std::int64_t>(line.size());
  if (col > static_cast<long double>(length) && c > length) line.append(static_cast<std::size_t>(c - length), ' ');
  // Overwrite: as many characters as the text has go, from position c (counted from 1),
  // and the text takes their place; before the start it goes first, past the end last.
  if (c >= 1 && c <= static_cast<std::int64_t>(line.size())) line.erase(static_cast<std::size_t>(c - 1), text.size());
  const std::int64_t at = std::clamp<std::int64_t>(c, 1, static_cast<std::int64_t>(line.size()) + 1);
  line.insert(static_cast<std::size_t>(at - 1), text);
}

void TVXAsciiExportFilter::EndPage() {
  page_.clear();
  auto add = [this](const std::string& line) {
    if (line.empty()) return;
    page_ += line;
    page_ += "\r\n";
  };
  auto far = far_.begin();
  for (; far != far_.end() && far->first < 0; ++far) add(far->second);
  for (std::int64_t i = 0; i <= nearUsed_; ++i) add(near_[static_cast<std::size_t>(i)]);
  for (; far != far_.end(); ++far) add(far->second);
  // The page is done: a second EndPage without a NewPage between (a run that follows
  // another into the same filter) must not write it again.
  ClearLines();
  if (page_.empty()) return;
  if (!file_) throw EInvalidOperation(export_texts::NotStarted);
  file_->WriteBuffer(page_.data(), static_cast<std::int64_t>(page_.size()));
}

void TVXAsciiExportFilter::NewPage() { ClearLines(); }

std::string& TVXAsciiExportFilter::LineAt(std::int64_t row) {
  if (row < 0 || row >= kNearRows) return far_[row];
  const auto i = static_cast<std::size_t>(row);
  if (i >= near_.size()) near_.resize(i + 1);
  nearUsed_ = std::max(nearUsed_, row);
  return near_[i];
}

void TVXAsciiExportFilter::ClearLines() {
  // Emptied, not freed: the next page's lines reuse their room.
  for (std::int64_t i = 0; i <= nearUsed_; ++i) near_[static_cast<std::size_t>(i)].clear();
  nearUsed_ = -1;
  far_.clear();
  lastLine_ = nullptr;
}

void TVXAsciiExportFilter::Finish() {
  // The file replaces an earlier one only now that it is complete.
  std::unique_ptr<TAtomicFileStream> file = std::move(file_);
  TVXExportFilter::Finish();
  if (file) file->Commit();
}

const std::string& TVXAsciiExportFilter::Line(std::int64_t row) const {
  static const std::string empty;
  if (row >= 0 && row <= nearUsed_) return near_[static_cast<std::size_t>(row)];
  auto it = far_.find(row);
  return it == far_.end() ? empty : it->second;
}
