// The rich edit as a model object: its lines as a view of the document, copying documents
// between rich edits, the control's font and alignment for plain text, lines read from a
// window definition, and a worker thread formatting copies while the owner edits.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/classes/ComponentStreaming.h"
#include "platform/graphics/PainterDevice.h"
#include "platform/richtext/RtfReader.h"
#include "platform/rtl/Streams.h"
#include "tests/platform/richtext/RichTextTesting.h"

namespace {

class RichEdit : public ::testing::Test {
 protected:
  TCodePageScope utf8{"UTF-8"};
  TRichEdit edit{nullptr};
};

TEST_F(RichEdit, LinesAreAViewOfTheParagraphs) {
  edit.Lines().SetText("{\\rtf1\\qc\\b one\\par two\\par three}");
  ASSERT_EQ(edit.Lines().Count(), 3);
  EXPECT_EQ(edit.GetTextLen(), 3 + 1 + 3 + 1 + 5);

  // A line put keeps its paragraph's formats; one inserted or added is plain text.
  edit.Lines().Put(0, "first");
  edit.Lines().Insert(1, "inserted");
  edit.Lines().Add("added");
  edit.Lines().Delete(2);
  EXPECT_EQ(edit.Lines().Text(), "first\r\ninserted\r\nthree\r\nadded\r\n");
  EXPECT_EQ(edit.GetTextLen(), 5 + 1 + 8 + 1 + 5 + 1 + 5);
  TRichDocument doc = edit.CopyDocument();
  ASSERT_EQ(doc.Paragraphs.size(), 4u);
  EXPECT_EQ(doc.Paragraphs[0].Format.Alignment, TRichAlignment::raCenter);
  EXPECT_TRUE(doc.CharFormats[static_cast<std::size_t>(doc.Paragraphs[0].FormatAt(0))].Bold);
  EXPECT_TRUE(doc.Paragraphs[1].Plain);
  EXPECT_EQ(doc.Paragraphs[1].FormatAt(0), 0);
  EXPECT_THROW(edit.Lines().Put(9, "x"), EListError);

  edit.Lines().Clear();
  EXPECT_EQ(edit.GetTextLen(), 0);
  EXPECT_TRUE(edit.CopyDocument().Paragraphs.empty());
}

TEST_F(RichEdit, TextsAndStreamsAreRichWhenTheyBeginWithTheHeader) {
  TStringStream rich("{\\rtf1 \\i a\\par b}");
  edit.Lines().LoadFromStream(rich);
  EXPECT_EQ(edit.Lines().Text(), "a\r\nb\r\n");
  EXPECT_TRUE(edit.CopyDocument().CharFormats.at(1).Italic);

  // Plain text keeps what looks like control words as text.
  TStringStream plain("a \\b b\r\n{\\rtf1}");
  edit.Lines().LoadFromStream(plain);
  EXPECT_EQ(edit.Lines().Text(), "a \\b b\r\n{\\rtf1}\r\n");

  // A string list holding rich text, assigned.
  TStringList list;
  list.Add("{\\rtf1 \\b x");
  list.Add("\\par y}");
  edit.Lines().Assign(list);
  EXPECT_EQ(edit.Lines().Text(), "x\r\ny\r\n");
}

TEST_F(RichEdit, AssigningAnotherRichEditsLinesCopiesItsFormats) {
  edit.Lines().SetText("{\\rtf1{\\colortbl;\\red255\\green0\\blue0;}\\qr\\cf1\\fs40 red\\par plain}");
  TRichEdit other(nullptr);
  other.SetLines(edit.Lines());
  EXPECT_EQ(other.CopyDocument(), edit.CopyDocument());
  EXPECT_EQ(other.Lines().Text(), "red\r\nplain\r\n");
  // The copy is the other's own: changing it leaves the first as it was.
  other.Lines().Put(0, "changed");
  EXPECT_EQ(edit.Lines()[0], "red");
}

TEST_F(RichEdit, FontAndAlignmentGovernPlainTextOnly) {
  edit.Lines().Add("plain");
  TRichDocument rich = ReadRtf("{\\rtf1\\qc\\fs30 rich}", TRichCharFormat{});
  TRichDocument doc = edit.CopyDocument();
  doc.CharFormats.push_back(rich.CharFormats.at(1));
  TRichParagraph p = rich.Paragraphs.at(0);
  p.Runs[0].Format = static_cast<int>(doc.CharFormats.size()) - 1;
  doc.Paragraphs.push_back(p);
  edit.SetDocument(doc);

  edit.Font().SetName("Times New Roman");
  edit.Font().SetSize(20);
  edit.Font().SetStyle(TFontStyles{TFontStyle::fsBold});
  edit.SetAlignment(TAlignment::taRightJustify);
  doc = edit.CopyDocument();
  EXPECT_EQ(doc.CharFormats[0].FaceName, "Times New Roman");
  EXPECT_EQ(doc.CharFormats[0].HalfPoints, 40);
  EXPECT_TRUE(doc.CharFormats[0].Bold);
  EXPECT_EQ(doc.Paragraphs[0].Format.Alignment, TRichAlignment::raRight);
  EXPECT_EQ(doc.Paragraphs[1].Format.Alignment, TRichAlignment::raCenter);
  EXPECT_EQ(doc.CharFormats.at(static_cast<std::size_t>(doc.Paragraphs[1].FormatAt(0))).HalfPoints, 30);

  // The new font reaches the page: 20 points at 96 dpi.
  TRecordedPage page = RecordPage(edit, 0, Rect(0, 0, 4 * 1440, 4 * 1440), 96);
  std::string dump;
  for (const std::string& line : DumpMetafile(page.Page)) dump += line + "\n";
  EXPECT_NE(dump.find("height=-27 weight=700 charset=1 face=Times New Roman"), std::string::npos) << dump;
}

TEST_F(RichEdit, LinesReadFromAWindowDefinitionAreOneText) {
  ReadComponentText(
      "object RichEdit1: TRichEdit\n"
      "  Alignment = taCenter\n"
      "  Lines.Strings = (\n"
      "    '{\\rtf1 \\b first\\par'\n"
      "    'second}')\n"
      "end\n",
      edit);
  EXPECT_EQ(edit.Alignment(), TAlignment::taCenter);
  EXPECT_EQ(edit.Lines().Text(), "first\r\nsecond\r\n");
  EXPECT_EQ(edit.CopyDocument().Paragraphs.size(), 2u);
}

// The owner thread changes its rich edit while a worker copies it and formats the copy in
// a rich edit of its own: every copy is a whole document.
TEST_F(RichEdit, AWorkerFormatsCopiesWhileTheOwnerEdits) {
  edit.Lines().Add("start");
  std::atomic<bool> stop{false};
  std::atomic<int> formatted{0};
  std::thread worker([&] {
    TCustomRichEdit own(nullptr);
    TImageDevice device(200, 200, 96);
    TCanvas canvas(&device);
    while (!stop.load()) {
      TRichDocument copy = edit.CopyDocument();
      const int count = static_cast<int>(copy.Paragraphs.size());
      own.SetDocument(std::move(copy));
      EXPECT_EQ(own.Lines().Count(), count);
      TFormatRange fr;
      fr.Canvas = &canvas;
      fr.Rect = Rect(0, 0, 2 * 1440, 2 * 1440);
      own.FormatRange(&fr, true);
      formatted.fetch_add(1);
    }
  });
  for (int i = 0; i < 300; ++i) {
    edit.Lines().Add("line " + std::to_string(i));
    if (i % 7 == 0) edit.Lines().Delete(0);
  }
  while (formatted.load() < 3) std::this_thread::yield();
  stop = true;
  worker.join();
  EXPECT_EQ(edit.Lines().Count(), 300 + 1 - 43);
}

}  // namespace
