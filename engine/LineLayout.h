#pragma once
// The line layout of the text printables: a text cut into the lines a label prints, against
// the label's width in pixels and by a measure the label supplies. Plain and without a
// window, so the label formats with it for printing, its paint formats lines of its own
// with it, and tables drive it in tests.
//
// The rules. Line feeds are dropped and every carriage return ends a text line (a text that
// ends in one has an empty last line). With AutoSize a text line is one line, whole.
// Otherwise it is cut into words, each running to and including a blank, a hyphen or the
// end, and the words fill lines while the line, without the blanks it ends with, measures
// at most the width: those blanks take no room, stay at the end of their line and never
// make a line or start one. A word that does not fit begins the next line; a word wider
// than the width by itself is cut by whole characters of the system code page (never
// inside a double-byte pair or a UTF-8 sequence), from the front: its first piece is the
// longest that fits (on an empty line, the longest that measures less than the width),
// every further piece the longest that measures less than the width and at least one
// character, and the last piece, which fits, begins the next line with the word's blanks.
// Without WordWrap a text line gives one line, what fits of it, and the rest of that text
// line is not printed. A width of 0 fits nothing: such a word gives empty lines.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct TVXLineFormat {
  bool AutoSize = true;
  bool WordWrap = true;
  int Width = 0;  // pixels, as the measure counts them
};

class TVXLineFormatter {
 public:
  // The width of a text in pixels; a text never measures less than its prefixes.
  using TMeasure = std::function<int(std::string_view)>;

  // The lines are appended to lines, which must outlive the formatter.
  TVXLineFormatter(const TVXLineFormat& format, TMeasure measure, std::vector<std::string>& lines);

  // Lays out one text (its text lines in order).
  void AddTextLine(std::string_view text);

 private:
  // A text line: no carriage return or line feed left in it.
  void AddSingleLine(std::string_view text);
  void AppendWord(std::string_view word);
  void EmitLine();
  int MeasureLine(std::string_view text) const { return measure_(text); }
  // The most characters from character first of the word whose run measures less than the
  // width (at most the width when inclusive); ends[i] is the byte end of character i.
  std::size_t LongestRun(std::string_view word, const std::vector<std::size_t>& ends, std::size_t first,
                         bool inclusive) const;

  TVXLineFormat format_;
  TMeasure measure_;
  std::vector<std::string>& lines_;
  std::string current_;
  // The rest of the text line is not meant to be printed (AutoSize, or WordWrap off after
  // an overflow).
  bool lastLine_ = false;
};
