#include "engine/LineLayout.h"

#include "platform/rtl/CodePage.h"

namespace {

// The text without the blanks at its end: what a line or word is measured by, since a
// blank the line ends with takes no room on the page.
std::string_view WithoutTrailingBlanks(std::string_view text) {
  const std::size_t last = text.find_last_not_of(' ');
  return text.substr(0, last == std::string_view::npos ? 0 : last + 1);
}

}  // namespace

TVXLineFormatter::TVXLineFormatter(const TVXLineFormat& format, TMeasure measure, std::vector<std::string>& lines)
    : format_(format), measure_(std::move(measure)), lines_(lines) {}

void TVXLineFormatter::AddTextLine(std::string_view text) {
  std::string kept;
  if (text.find('\n') != std::string_view::npos) {
    kept.reserve(text.size());
    for (char ch : text)
      if (ch != '\n') kept.push_back(ch);
    text = kept;
  }
  // No code page the system runs in has a carriage return, line feed, blank or hyphen as
  // the trail byte of a pair, so looking at single bytes cuts only between characters.
  std::string_view rest(text);
  for (std::size_t cr = rest.find('\r'); cr != std::string_view::npos; cr = rest.find('\r')) {
    AddSingleLine(rest.substr(0, cr));
    rest.remove_prefix(cr + 1);
  }
  AddSingleLine(rest);
}

void TVXLineFormatter::AddSingleLine(std::string_view text) {
  current_.clear();
  lastLine_ = false;
  if (format_.AutoSize) {
    current_.assign(text);
    EmitLine();
    lastLine_ = true;
    return;
  }
  // A text line that fits whole is the line its words would make: every word fits after
  // the ones before it (a text measures at least what its prefixes measure).
  if (MeasureLine(WithoutTrailingBlanks(text)) <= format_.Width) {
    current_.assign(text);
    EmitLine();
    return;
  }
  while (!text.empty() && !lastLine_) {
    const std::size_t end = text.find_first_of(" -\r");
    const std::size_t length = end == std::string_view::npos ? text.size() : end + 1;
    AppendWord(text.substr(0, length));
    text.remove_prefix(length);
  }
  if (!lastLine_) EmitLine();
}

void TVXLineFormatter::EmitLine() {
  lines_.push_back(std::move(current_));
  current_.clear();
}

std::size_t TVXLineFormatter::LongestRun(std::string_view word, const std::vector<std::size_t>& ends,
                                         std::size_t first, bool inclusive) const {
  const std::size_t start = first == 0 ? 0 : ends[first - 1];
  const std::size_t available = ends.size() - first;
  auto fits = [&](std::size_t n) {
    const int w = MeasureLine(word.substr(start, ends[first + n - 1] - start));
    return inclusive ? w <= format_.Width : w < format_.Width;
  };
  // Widths only grow with the run, so the longest run is found by doubling and halving:
  // a piece costs a few measures of about its own length, and a long word costs what its
  // pieces cost.
  std::size_t good = 0, bad = 1;
  while (bad <= available && fits(bad)) {
    good = bad;
    bad *= 2;
  }
  if (bad > available + 1) bad = available + 1;
  while (bad - good > 1) {
    const std::size_t mid = good + (bad - good) / 2;
    (fits(mid) ? good : bad) = mid;
  }
  return good;
}

void TVXLineFormatter::AppendWord(std::string_view whole) {
  const int width = format_.Width;
  const std::string candidate = current_ + std::string(whole);
  if (MeasureLine(WithoutTrailingBlanks(candidate)) <= width) {
    current_ = candidate;
    return;
  }
  // The word's blank stays at its end, with the piece the word ends in: it is never cut
  // off into a line or the start of one of its own.
  const std::string_view word = WithoutTrailingBlanks(whole);
  const std::string_view blanks = whole.substr(word.size());
  std::vector<std::size_t> ends;
  for (std::size_t at = 0; at < word.size(); at += CharLength(word, at)) ends.push_back(at + CharLength(word, at));
  auto bytesTo = [&](std::size_t chars) { return chars == 0 ? std::size_t(0) : ends[chars - 1]; };

  std::size_t taken = 0;  // characters of the word placed so far
  const bool startsLine = current_.empty();
  if (startsLine) {
    // The word does not fit an empty line: what measures less than the width starts it.
    taken = LongestRun(word, ends, 0, false);
    if (taken == 0 && format_.WordWrap && width > 0) taken = 1;  // a line holds a character at least
    current_.assign(word.substr(0, bytesTo(taken)));
  }
  EmitLine();
  if (!format_.WordWrap) {
    // One line a text line: what fits of it.
    lastLine_ = true;
    return;
  }
  if (width <= 0) {
    // Nothing fits: what is left of the word becomes an empty line of its own.
    if (MeasureLine(startsLine ? std::string_view() : word) > width) lines_.emplace_back();
    return;
  }
  // The rest of the word, piece by piece from the front; the piece that fits begins the
  // current line.
  bool firstPiece = !startsLine;
  while (taken < ends.size()) {
    const std::size_t left = ends.size() - taken;
    std::size_t n = LongestRun(word, ends, taken, firstPiece);
    if (n == left) break;
    // A rest that measures exactly the width fits although it fails the strict test.
    if (n + 1 == left && MeasureLine(word.substr(bytesTo(taken))) <= width) break;
    if (n == 0) n = 1;
    lines_.emplace_back(word.substr(bytesTo(taken), bytesTo(taken + n) - bytesTo(taken)));
    taken += n;
    firstPiece = false;
  }
  current_.assign(word.substr(bytesTo(taken)));
  current_.append(blanks);
}
