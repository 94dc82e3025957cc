#pragma once
// The content of a rich edit: paragraphs with their format, each holding UTF-16 text cut
// into runs of one character format. A plain value: copying it copies the whole text, so
// a worker thread can lay out a copy while the control's own document changes.
//
// Character positions count UTF-16 units, and one position for the end of every
// paragraph but the last: paragraph i starts at the sum of the lengths before it plus i.
// Inside a paragraph, U+0009 is a tab and U+000B a line break that keeps the paragraph.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/graphics/Color.h"
#include "platform/graphics/Font.h"

enum class TRichAlignment { raLeft, raCenter, raRight, raJustify };

struct TRichCharFormat {
  std::string FaceName = "MS Sans Serif";  // system code page
  int HalfPoints = 16;                     // font size in half points
  bool Bold = false;
  bool Italic = false;
  bool Underline = false;
  bool StrikeOut = false;
  TColor Color = clWindowText;
  TFontCharset Charset = DEFAULT_CHARSET;
  int Rise = 0;  // half points the baseline is raised (superscripts), lowered when negative
  bool operator==(const TRichCharFormat&) const = default;
};

// Where the text after a tab stands against its stop: beginning there, centred on it, or
// ending there.
enum class TRichTabAlignment { Left, Center, Right };

struct TRichTabStop {
  int Position = 0;  // twips from the left edge of the area the text is laid out in
  TRichTabAlignment Alignment = TRichTabAlignment::Left;
  bool operator==(const TRichTabStop&) const = default;
};

// Lengths in twips (1440 per inch).
struct TRichParaFormat {
  TRichAlignment Alignment = TRichAlignment::raLeft;
  int LeftIndent = 0;
  int RightIndent = 0;
  int FirstIndent = 0;  // of the first line, added to the left indent
  int SpaceBefore = 0;
  int SpaceAfter = 0;
  // The paragraph's own stops, by position; beyond the last the default stops go on.
  std::vector<TRichTabStop> Tabs;
  bool operator==(const TRichParaFormat&) const = default;
};

struct TRichRun {
  int Start = 0;   // within the paragraph's text
  int Format = 0;  // index into TRichDocument::CharFormats
  bool operator==(const TRichRun&) const = default;
};

struct TRichParagraph {
  TRichParaFormat Format;
  std::u16string Text;
  // Sorted by Start, the first at 0 when there is text; neighbours differ in format.
  std::vector<TRichRun> Runs;
  // The format of the paragraph's end: what an empty paragraph is as tall as.
  int EndFormat = 0;
  // Loaded as plain text: its alignment and character format follow the control's.
  bool Plain = false;

  // The index of the run holding offset (0 before the first run), found by search: a long
  // paragraph of many runs costs a line only the runs it holds.
  std::size_t RunAt(int offset) const;
  // The format index of the character at offset (the last run's for offsets past the end).
  int FormatAt(int offset) const;
  // Appends text in a format, joining the last run when the format is the same.
  void Append(std::u16string_view text, int format);
  bool operator==(const TRichParagraph&) const = default;
};

struct TRichDocument {
  // [0] is the control's default format (its Font); plain text uses it.
  std::vector<TRichCharFormat> CharFormats{TRichCharFormat{}};
  std::vector<TRichParagraph> Paragraphs;

  // Every paragraph's length, plus one position for each paragraph end but the last.
  int TextLength() const;
  // The paragraph's text in the system code page.
  std::string ParagraphText(int index) const;
  bool operator==(const TRichDocument&) const = default;
};

// A document of plain text in the system code page: one paragraph a line (the line rules
// of the platform's string lists), in format 0 with the given alignment. Control
// characters other than tab and line break are left out.
TRichDocument PlainTextDocument(std::string_view systemText, const TRichCharFormat& format,
                                TRichAlignment alignment);
// One line of system code page text as UTF-16, with the same characters left out.
std::u16string PlainTextLine(std::string_view systemText);
