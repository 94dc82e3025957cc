/*
 * Stores rich text as paragraphs of runs and builds such documents from plain text. Append keeps
 * the runs sorted and merged, which RunAt's binary search relies on. PlainTextDocument splits the
 * text into lines, filters each through PlainTextLine and appends it in format 0.
 */
#include "RichDocument.h"

#include <QString>
#include <algorithm>

#include "platform/rtl/QtText.h"
#include "platform/rtl/TextLines.h"

std::size_t TRichParagraph::RunAt(int offset) const {
  auto it = std::upper_bound(Runs.begin(), Runs.end(), offset,
                             [](int o, const TRichRun& r) { return o < r.Start; });
  // The search finds the first run starting after offset, and the one before it holds the
  // character: with runs at 0, 5 and 9, offset 5 finds the run at 9 and answers 1.
  return it == Runs.begin() ? 0 : static_cast<std::size_t>(it - Runs.begin() - 1);
}

int TRichParagraph::FormatAt(int offset) const { return Runs.empty() ? EndFormat : Runs[RunAt(offset)].Format; }

void TRichParagraph::Append(std::u16string_view text, int format) {
  if (text.empty()) return;
  // A new run starts at the text's present length, so it must be added before the text is.
  if (Runs.empty() || Runs.back().Format != format)
    Runs.push_back({static_cast<int>(Text.size()), format});
  Text.append(text);
}

int TRichDocument::TextLength() const {
  if (Paragraphs.empty()) return 0;
  // Paragraphs of 3 and 2 characters give 1 + 3 + 2 = 6 positions.
  std::size_t n = Paragraphs.size() - 1;
  for (const TRichParagraph& p : Paragraphs) n += p.Text.size();
  return static_cast<int>(n);
}

std::string TRichDocument::ParagraphText(int index) const {
  // A bad index throws std::out_of_range; a negative one turns into a huge unsigned value and
  // throws too.
  const std::u16string& t = Paragraphs.at(static_cast<std::size_t>(index)).Text;
  return FromQString(QString::fromUtf16(t.data(), static_cast<qsizetype>(t.size())));
}

std::u16string PlainTextLine(std::string_view systemText) {
  QString q = ToQString(systemText);
  std::u16string out;
  out.reserve(static_cast<std::size_t>(q.size()));
  for (QChar c : q) {
    char16_t u = c.unicode();
    if (u < 0x20 && u != u'\t' && u != u'\v') continue;
    out.push_back(u);
  }
  return out;
}

TRichDocument PlainTextDocument(std::string_view systemText, const TRichCharFormat& format,
                                TRichAlignment alignment) {
  TRichDocument doc;
  doc.CharFormats[0] = format;
  for (const std::string& line : SplitLines(systemText)) {
    TRichParagraph& p = doc.Paragraphs.emplace_back();
    p.Format.Alignment = alignment;
    // Marks the paragraph so that a later change of the control's alignment reaches it.
    p.Plain = true;
    p.Append(PlainTextLine(line), 0);
  }
  return doc;
}
