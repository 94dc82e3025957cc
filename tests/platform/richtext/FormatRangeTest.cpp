// Page formatting of a rich edit, checked on the text records of recorded pages: what fits
// in a small rectangle, continuing from the answer until everything is placed exactly
// once, a line taller than the rectangle, measuring that draws nothing, twips at 96 and 600
// dpi, alignment, breaking CJK text and over-wide words, and the fixture's formats.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/graphics/PainterDevice.h"
#include "tests/TestSupport.h"
#include "tests/platform/richtext/RichTextTesting.h"

namespace {

constexpr int kInch = 1440;

std::string Words(int first, int count) {
  std::string s;
  for (int i = first; i < first + count; ++i) s += (i > first ? " " : "") + std::string("word") + std::to_string(i);
  return s;
}

// Formats page after page from the last answer; the records of every page, in order.
std::vector<std::vector<TTextRecord>> FormatAll(TCustomRichEdit& edit, TRect rect, int dpi, bool placeFirstLine = false) {
  std::vector<std::vector<TTextRecord>> pages;
  int first = 0;
  for (int guard = 0; guard < 1000; ++guard) {
    TRecordedPage page = RecordPage(edit, first, rect, dpi, true, placeFirstLine);
    pages.push_back(TextRecords(page.Page));
    if (page.Answer == -1) return pages;
    EXPECT_GT(page.Answer, first) << "no progress on page " << pages.size();
    if (page.Answer <= first) return pages;
    first = page.Answer;
  }
  ADD_FAILURE() << "formatting did not end";
  return pages;
}

std::string Joined(const std::vector<std::vector<TTextRecord>>& pages) {
  std::string out;
  for (const auto& page : pages)
    for (const TTextRecord& r : page) out += (out.empty() ? "" : " ") + r.Text;
  return out;
}

class FormatRange : public ::testing::Test {
 protected:
  void SetUp() override {
    edit.Font().SetName("Arial");
    edit.Font().SetSize(12);
  }
  TCodePageScope utf8{"UTF-8"};
  TCustomRichEdit edit{nullptr};
};

TEST_F(FormatRange, WhatFitsAndTheRestFromTheAnswerExactlyOnce) {
  // Three paragraphs of 30 words each, wrapped at 2 inches, on pages of 1 inch.
  edit.Lines().Add(Words(0, 30));
  edit.Lines().Add(Words(30, 30));
  edit.Lines().Add(Words(60, 30));
  const TRect rect = Rect(kInch / 2, kInch / 2, kInch / 2 + 2 * kInch, kInch / 2 + kInch);

  TRecordedPage first = RecordPage(edit, 0, rect, 96);
  std::vector<TTextRecord> records = TextRecords(first.Page);
  ASSERT_FALSE(records.empty());
  EXPECT_GT(first.Answer, 0);
  EXPECT_LT(first.Answer, edit.GetTextLen());
  // Lines lie inside the rectangle: 48..144 at 96 dpi, each baseline below the last.
  int lastBaseline = 48;
  for (const TTextRecord& r : records) {
    EXPECT_EQ(r.X, 48);
    EXPECT_GT(r.Y, lastBaseline);
    EXPECT_LT(r.Y, 144);
    lastBaseline = r.Y;
  }
  // Measuring answers what rendering answered, and draws nothing.
  TRecordedPage measured = RecordPage(edit, 0, rect, 96, false);
  EXPECT_EQ(measured.Answer, first.Answer);
  EXPECT_TRUE(TextRecords(measured.Page).empty());

  auto pages = FormatAll(edit, rect, 96);
  EXPECT_GT(pages.size(), 3u);
  EXPECT_EQ(Joined(pages), Words(0, 90));
}

TEST_F(FormatRange, ParagraphEndsCountOnePositionEach) {
  // One line a page: the answers are the paragraphs' starts, as the text length counts.
  edit.Lines().Add("alpha");
  edit.Lines().Add("");
  edit.Lines().Add("gamma");
  ASSERT_EQ(edit.GetTextLen(), 5 + 1 + 0 + 1 + 5);
  const TRect rect = Rect(0, 0, 3 * kInch, 300);  // 20 pixels: one line of 12 points
  std::vector<int> answers;
  int first = 0;
  for (int i = 0; i < 5 && first != -1; ++i) answers.push_back(first = RecordPage(edit, first, rect, 96).Answer);
  EXPECT_EQ(answers, (std::vector<int>{6, 7, -1}));
  // A position at a paragraph's end starts with the next paragraph.
  EXPECT_EQ(RecordPage(edit, 5, rect, 96).Answer, 7);
  EXPECT_EQ(RecordPage(edit, edit.GetTextLen(), rect, 96).Answer, -1);
}

TEST_F(FormatRange, ALineTallerThanTheRectangle) {
  edit.Lines().SetText("{\\rtf1\\fs2000 X\\par\\fs24 after}");
  const TRect rect = Rect(0, 0, 4 * kInch, kInch);
  // Nothing fits: the answer is the first position, and nothing is drawn.
  TRecordedPage none = RecordPage(edit, 0, rect, 96);
  EXPECT_EQ(none.Answer, 0);
  EXPECT_TRUE(TextRecords(none.Page).empty());
  // Asked to place the first line anyway, it is drawn clipped to the rectangle.
  TRecordedPage forced = RecordPage(edit, 0, rect, 96, true, true);
  EXPECT_EQ(forced.Answer, 2);
  std::vector<TTextRecord> records = TextRecords(forced.Page);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].Text, "X");
  EXPECT_EQ(records[0].Options, ETO_CLIPPED);
  auto pages = FormatAll(edit, rect, 96, true);
  EXPECT_EQ(pages.size(), 2u);
  EXPECT_EQ(Joined(pages), "X after");
}

// The lines the layout keeps belong to one width and resolution: formatting the same edit
// at another width, another left edge, another resolution and back gives what a fresh
// edit gives each time.
TEST_F(FormatRange, KeptLinesServeOnlyTheirWidthAndResolution) {
  for (int i = 0; i < 3; ++i) edit.Lines().Add(Words(40 * i, 40) + "\ttab");
  struct Pass {
    TRect rect;
    int dpi;
  };
  const Pass passes[] = {{Rect(0, 0, 2 * kInch, 2 * kInch), 96},
                         {Rect(0, 0, 3 * kInch, 2 * kInch), 96},
                         {Rect(kInch, kInch, 3 * kInch, 3 * kInch), 96},
                         {Rect(0, 0, 2 * kInch, 2 * kInch), 600},
                         {Rect(0, 0, 2 * kInch, 2 * kInch), 96}};
  for (const Pass& pass : passes) {
    TCustomRichEdit fresh(nullptr);
    fresh.Font().Assign(edit.Font());
    fresh.SetDocument(edit.CopyDocument());
    for (int first : {0, RecordPage(fresh, 0, pass.rect, pass.dpi, false).Answer}) {
      const TRecordedPage kept = RecordPage(edit, first, pass.rect, pass.dpi);
      const TRecordedPage made = RecordPage(fresh, first, pass.rect, pass.dpi);
      EXPECT_EQ(kept.Answer, made.Answer) << pass.rect.Right << " at " << pass.dpi << " from " << first;
      EXPECT_EQ(DumpMetafile(kept.Page), DumpMetafile(made.Page)) << pass.rect.Right << " at " << pass.dpi;
    }
  }
}

TEST_F(FormatRange, EmptyTextPlacesNothing) {
  TRecordedPage page = RecordPage(edit, 0, Rect(0, 0, kInch, kInch), 96);
  EXPECT_EQ(page.Answer, -1);
  EXPECT_TRUE(TextRecords(page.Page).empty());
  EXPECT_EQ(edit.FormatRange(nullptr, false), 0);
  TFormatRange noCanvas;
  EXPECT_EQ(edit.FormatRange(&noCanvas, true), -1);
}

struct TTwipsCase {
  const char* Name;
  int Dpi;
  int LeftTwips;
  int ExpectedX;
};

const TTwipsCase kTwipsCases[] = {
    {"OneInchAt96", 96, kInch, 96},
    {"OneInchAt600", 600, kInch, 600},
    // A printable's DeviceX of 709 at 600 dpi, truncated to 1701 twips, comes back as 709.
    {"TruncatedTwipsAt600", 600, 1701, 709},
    {"TruncatedTwipsAt96", 96, 1701, 113},
};

class TwipsConversion : public FormatRange, public ::testing::WithParamInterface<TTwipsCase> {};

TEST_P(TwipsConversion, PlacesTheTextAtTheDevicePosition) {
  const TTwipsCase& c = GetParam();
  edit.Lines().Add("Text");
  const TRect rect = Rect(c.LeftTwips, kInch, c.LeftTwips + 3 * kInch, 2 * kInch);
  std::vector<TTextRecord> records = TextRecords(RecordPage(edit, 0, rect, c.Dpi).Page);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].X, c.ExpectedX);
  // The baseline lies one ascent below the top (one inch), within the 12-point line.
  EXPECT_GT(records[0].Y, c.Dpi);
  EXPECT_LT(records[0].Y, c.Dpi + c.Dpi / 6);
}

INSTANTIATE_TEST_SUITE_P(Cases, TwipsConversion, ::testing::ValuesIn(kTwipsCases),
                         [](const ::testing::TestParamInfo<TTwipsCase>& info) { return std::string(info.param.Name); });

TEST_F(FormatRange, AlignmentWithinTheRectangle) {
  edit.Lines().SetText(
      "{\\rtf1{\\fonttbl{\\f0 Arial;}}\\f0\\fs24\\ql Left\\par\\qc Centre\\par\\qr Right\\par\\qj " + Words(0, 20) + "}");
  const int dpi = 96;
  const TRect rect = Rect(kInch, 0, 4 * kInch, 4 * kInch);  // 96..384
  std::vector<TTextRecord> records = TextRecords(RecordPage(edit, 0, rect, dpi).Page);
  ASSERT_GE(records.size(), 5u);
  TImageDevice measure(10, 10, dpi);
  TCanvas canvas(&measure);
  canvas.Font().SetName("Arial");
  canvas.Font().SetHeight(-16);
  auto width = [&](const std::string& s) { return canvas.TextWidth(s); };
  EXPECT_EQ(records[0].X, 96);
  EXPECT_NEAR(records[1].X, 96 + (288 - width("Centre")) / 2, 1);
  EXPECT_NEAR(records[2].X, 384 - width("Right"), 1);
  // A justified line but the last reaches the right edge through widened spaces; the
  // paragraph's last line keeps its natural width.
  EXPECT_EQ(records[3].X, 96);
  EXPECT_NEAR(records[3].X + records[3].Width, 384, 1);
  EXPECT_EQ(records[3].Width - width(records[3].Text) > 3, true);
  EXPECT_LT(records.back().X + records.back().Width, 384 - 8);
  EXPECT_EQ(records.back().Width, width(records.back().Text));
}

TEST_F(FormatRange, CjkBreaksBetweenCharactersAndLongWordsByCharacters) {
  const std::string cjk = Repeat("\xe4\xb8\xad\xe6\x96\x87", 12);  // 中文 x 12
  const std::string word = "Supercalifragilisticexpialidocious";
  edit.Lines().Add(cjk);
  edit.Lines().Add(word);
  const TRect rect = Rect(0, 0, kInch, 10 * kInch);  // 96 pixels wide
  std::vector<TTextRecord> records = TextRecords(RecordPage(edit, 0, rect, 96).Page);
  std::string cjkLines, wordLines;
  int cjkCount = 0, wordCount = 0;
  for (const TTextRecord& r : records) {
    EXPECT_EQ(r.X, 0);
    if (static_cast<unsigned char>(r.Text[0]) >= 0x80) {
      cjkLines += r.Text;
      ++cjkCount;
    } else {
      wordLines += r.Text;
      ++wordCount;
    }
  }
  EXPECT_EQ(cjkLines, cjk);
  EXPECT_EQ(wordLines, word);
  EXPECT_GT(cjkCount, 2);
  EXPECT_GT(wordCount, 2);
}

// A text of more formats than the thread's font cache holds: measuring the next line's
// fonts between two texts of one font must not leave the page's device without its font.
TEST_F(FormatRange, MoreFormatsThanTheFontCacheHolds) {
  std::string rtf = "{\\rtf1 ";
  std::string expected;
  for (int i = 0; i < 300; ++i) {
    rtf += "\\fs" + std::to_string(12 + i % 299) + " w" + std::to_string(i) + " ";
    expected += (i ? " " : "") + std::string("w") + std::to_string(i);
  }
  edit.Lines().SetText(rtf + "}");
  // Large words break between characters: compared without their spaces.
  auto letters = [](std::string s) {
    s.erase(std::remove(s.begin(), s.end(), ' '), s.end());
    return s;
  };
  EXPECT_EQ(letters(Joined(FormatAll(edit, Rect(0, 0, 3 * kInch, 10 * kInch), 96, true))), letters(expected));
}

// The fixture's formats reach the page: fonts with their weights, italics and heights,
// colours, and the runs of one line on one baseline; pixels of the red and blue runs.
TEST_F(FormatRange, FixtureFormatsOnThePage) {
  edit.Lines().SetText(ReadFileBytes(FixturePath("rtf/sample.rtf")));
  const TRect rect = Rect(0, 0, 6 * kInch, 4 * kInch);
  TRecordedPage page = RecordPage(edit, 0, rect, 96);
  EXPECT_EQ(page.Answer, -1);
  std::vector<TTextRecord> records = TextRecords(page.Page);
  std::vector<std::string> texts;
  for (const TTextRecord& r : records) texts.push_back(r.Text);
  EXPECT_EQ(texts, (std::vector<std::string>{"Left ", "bold", " and ", "italic", ".", "Centre red", " blue", "Right",
                                             "\xe4\xb8\xad\xe6\x96\x87 \xe4\xb8\xad\xe6\x96\x87"}));
  for (int i = 1; i < 5; ++i) EXPECT_EQ(records[static_cast<std::size_t>(i)].Y, records[0].Y);
  EXPECT_EQ(records[6].Y, records[5].Y);

  std::string dump;
  for (const std::string& line : DumpMetafile(page.Page)) dump += line + "\n";
  // 9, 12 and 24 points at 96 dpi; bold and italic Arial; the Big5 face by its name.
  EXPECT_NE(dump.find("height=-12 weight=400 charset=0 face=Arial"), std::string::npos) << dump;
  EXPECT_NE(dump.find("height=-12 weight=700 charset=0 face=Arial"), std::string::npos);
  EXPECT_NE(dump.find("height=-12 weight=400 italic charset=0 face=Arial"), std::string::npos);
  EXPECT_NE(dump.find("height=-16 weight=400 charset=0 face=Arial"), std::string::npos);
  EXPECT_NE(dump.find("height=-32 weight=400 charset=0 face=Arial"), std::string::npos);
  EXPECT_NE(dump.find("charset=136 face=\xe6\x96\xb0\xe7\xb4\xb0\xe6\x98\x8e\xe9\xab\x94"), std::string::npos);
  EXPECT_NE(dump.find("SETTEXTCOLOR #0000FF"), std::string::npos);
  EXPECT_NE(dump.find("SETTEXTCOLOR #FF0000"), std::string::npos);

  // Played onto an image: the red run's pixels left of the blue run's.
  TImageDevice device(6 * 96, 4 * 96, 96);
  PlayMetafile(page.Page, device, Rect(0, 0, page.Page.Width(), page.Page.Height()));
  QImage image = device.TakeImage();
  int redRight = -1, blueLeft = 1 << 30, lineTop = records[5].Y - 20, lineBottom = records[5].Y + 5;
  for (int y = lineTop; y < lineBottom; ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      if (c.red() > 200 && c.green() < 80 && c.blue() < 80) redRight = std::max(redRight, x);
      if (c.blue() > 200 && c.red() < 80 && c.green() < 80) blueLeft = std::min(blueLeft, x);
    }
  EXPECT_GT(redRight, 0);
  EXPECT_LT(redRight, blueLeft);
}

}  // namespace
