// The rich-text printables on recorded pages: the sample rich text on a stretching band
// near the end of a page (the band grows, the rest goes on at the printable's top on the
// next page, every text exactly once with its formats and places), what fits without
// stretching, a line taller than the page, the page footers, twips at 600 dpi, a rich
// edit of the form printed through a copy, a worker printing while the form edits, the
// stream and the design view.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/classes/ClassRegistry.h"
#include "platform/classes/ComponentStreaming.h"
#include "platform/rtl/CodePage.h"
#include "tests/TestSupport.h"
#include "tests/engine/EngineTesting.h"
#include "tests/engine/PictureTesting.h"
#include "tests/engine/RecordedPage.h"
#include "tests/engine/ScriptedReport.h"
#include "tests/engine/StyledText.h"

namespace {

using namespace engine_test;
using Texts = std::vector<std::string>;

const char* const kCjk = "\xe4\xb8\xad\xe6\x96\x87 \xe4\xb8\xad\xe6\x96\x87";  // 中文 中文
const char* const kBig5Face = "face=\xe6\x96\xb0\xe7\xb4\xb0\xe6\x98\x8e\xe9\xab\x94";  // 新細明體

std::string Sample() { return ReadFileBytes(FixturePath("rtf/sample.rtf")); }

// A rich text on the control (band or report) at native bounds.
template <class T = TVXRichText>
T* RichOn(TWinControl* parent, TComponent* owner, long double left, long double top, long double width,
          long double height) {
  auto* rich = new T(owner);
  rich->SetParent(parent);
  rich->Size().ChangeUnits(TVXUnit::Native);
  rich->Size().SetLeft(left);
  rich->Size().SetTop(top);
  rich->Size().SetWidth(width);
  rich->Size().SetHeight(height);
  return rich;
}

void FrameAllSides(TVXPrintable& p) {
  for (int side = 0; side < 4; ++side) p.Frame().SetSide(side, true);
}

int CountOf(const std::vector<std::string>& records, const std::string& kind) {
  return static_cast<int>(
      std::count_if(records.begin(), records.end(), [&](const std::string& r) { return r.rfind(kind, 0) == 0; }));
}

// A scripted report of one column whose printer records its pages at dpi (a recorded
// page takes the screen's resolution when it begins).
struct TOneColumnReport {
  explicit TOneColumnReport(int dpi = 96) : screen(dpi) { report.Page().SetColumns(1); }
  void Begin() { report.Begin(); }
  int Y(long double native) const { return report.Printer.DeviceY(native); }
  int X(long double native) const { return report.Printer.DeviceX(native); }
  TScreenDpi screen;
  TScriptedReport report;
};

// The frame strips of printables placed right of the page's left edge (bands fill their
// background from the left edge on).
int PrintableStrips(const std::vector<std::string>& records) {
  int n = 0;
  for (const std::string& r : records) {
    int left = 0;
    if (std::sscanf(r.c_str(), "PATBLT %d,", &left) == 1 && left > 0) ++n;
  }
  return n;
}

struct TSampleCase {
  const char* Name;
  int Dpi;
  int Height9, Height12, Height24;  // the font heights of 9, 12 and 24 points at Dpi
};

class SampleOnAStretchingBand : public ::testing::TestWithParam<TSampleCase> {};

// The title leaves 200 of the 1,000 native units of a page; the band (100) can grow by
// 100, which holds the first two paragraphs of the sample but not the third.
TEST_P(SampleOnAStretchingBand, GrowsAndGoesOnAtThePrintablesTopOnTheNextPage) {
  const TSampleCase& c = GetParam();
  TCodePageScope utf8("UTF-8");
  TOneColumnReport r(c.Dpi);
  TVXBand* title = r.report.Band(TVXBandType::rbTitle, "Title", 800);
  TVXBand* band = r.report.Band(TVXBandType::rbDetail, "Rich", 100);
  auto* rich = RichOn(band, &r.report, 100, 20, 1500, 50);
  rich->Lines().SetText(Sample());
  rich->SetAutoStretch(true);
  FrameAllSides(*rich);
  r.Begin();
  r.report.OutputBand(title);
  r.report.OutputBand(band);
  r.report.End();

  EXPECT_EQ(r.report.Events, (Texts{"page 1", "page 2"}));
  ASSERT_EQ(r.report.Printer.PageCount(), 2);
  TPlayedPage one = PlayedPage(r.report.Printer, 1, c.Dpi), two = PlayedPage(r.report.Printer, 2, c.Dpi);
  // Every text exactly once: what the grown printable held on page 1, the rest on page 2.
  EXPECT_EQ(TextsOf(one.Texts), (Texts{"Left ", "bold", " and ", "italic", ".", "Centre red", " blue"}));
  EXPECT_EQ(TextsOf(two.Texts), (Texts{"Right", kCjk}));
  // Rendered once: no text record outside the ones listed, and no frame (it continued).
  EXPECT_EQ(CountOf(one.Records, "TEXT"), 7);
  EXPECT_EQ(PrintableStrips(one.Records), 0) << "a continuing rich text draws no frame";

  // Weights, italics, heights and colours.
  auto font = [](int height, const char* rest) { return "height=-" + std::to_string(height) + " weight=" + rest; };
  EXPECT_EQ(one.Texts[0].Font, font(c.Height9, "400 charset=0 face=Arial"));
  EXPECT_EQ(one.Texts[1].Font, font(c.Height9, "700 charset=0 face=Arial"));
  EXPECT_EQ(one.Texts[3].Font, font(c.Height9, "400 italic charset=0 face=Arial"));
  EXPECT_EQ(one.Texts[5].Font, font(c.Height12, "400 charset=0 face=Arial"));
  EXPECT_EQ(one.Texts[5].Color, "#FF0000");
  EXPECT_EQ(one.Texts[6].Color, "#0000FF");
  EXPECT_EQ(two.Texts[0].Font, font(c.Height24, "400 charset=0 face=Arial"));
  EXPECT_NE(two.Texts[1].Font.find(kBig5Face), std::string::npos) << two.Texts[1].Font;
  EXPECT_NE(two.Texts[1].Font.find("charset=136"), std::string::npos) << two.Texts[1].Font;

  // Places: the printable's left and right edges, its top on page 2; the second line lies
  // below the printable's unstretched bottom, so the band grew for it.
  const int left = r.X(100), right = r.X(1600);
  EXPECT_EQ(one.Texts[0].X, left);
  EXPECT_NEAR(one.Texts[5].X + (one.Texts[6].X + one.Texts[6].Width - one.Texts[5].X) / 2.0, (left + right) / 2.0, 1.5);
  EXPECT_NEAR(two.Texts[0].X + two.Texts[0].Width, right, 1);
  EXPECT_EQ(two.Texts[1].X, left);
  EXPECT_GT(one.Texts[0].Y, r.Y(820));
  EXPECT_GT(one.Texts[5].Y, r.Y(870));
  EXPECT_LE(one.Texts[5].Y, r.Y(970));
  EXPECT_GT(two.Texts[0].Y, r.Y(20));
  EXPECT_LT(two.Texts[0].Y, r.Y(20) + c.Height24 * 5 / 4);
  EXPECT_GT(two.Texts[1].Y, two.Texts[0].Y);
  // The band went on from the top of page 2 and grew there as far as the rest needed.
  EXPECT_EQ(r.report.Log.back().Band, "Rich");
  EXPECT_EQ(r.report.Log.back().Page, 2);
  EXPECT_GT(r.report.Log.back().CursorY, 100);
  EXPECT_TRUE(rich->OutputComplete());

  // Probes: red and blue runs on page 1 in the order of the text, ink of page 2's first
  // line near the right edge, nothing below the grown printable on page 1.
  const int lineTop = one.Texts[5].Y - c.Height12, lineBottom = one.Texts[5].Y + c.Height12 / 4;
  const int split = one.Texts[6].X;
  EXPECT_GT(one.Count(0, lineTop, split, lineBottom, IsRed), 0);
  EXPECT_EQ(one.Count(split, lineTop, one.Image.width(), lineBottom, IsRed), 0);
  EXPECT_GT(one.Count(split, lineTop, one.Image.width(), lineBottom, IsBlue), 0);
  auto dark = [](QRgb p) { return qGray(p) < 128; };
  EXPECT_GT(two.Count((left + right) / 2, r.Y(20), right + 1, two.Texts[0].Y + 1, dark), 0);
  EXPECT_EQ(one.Count(0, r.Y(970) + 1, one.Image.width(), one.Image.height(), dark), 0);
}

INSTANTIATE_TEST_SUITE_P(Dpi, SampleOnAStretchingBand,
                         ::testing::Values(TSampleCase{"At96", 96, 12, 16, 32}, TSampleCase{"At600", 600, 75, 100, 200}),
                         [](const auto& info) { return std::string(info.param.Name); });

// What does not continue: the text that fits is printed, the rest cut, the frame drawn on
// a drawing run; the printable counts as finished.
TEST(RichText, WhatFitsWhereItDoesNotContinue) {
  enum class TPlace { Detail, PageFooter, PageFooterChild };
  struct Row {
    const char* name;
    TPlace place;
    bool autoStretch;
    bool drawOutput;
    bool empty;
    Texts texts;
    int frameStrips;
  };
  const Texts firstLine = {"Left ", "bold", " and ", "italic", "."};
  const Row rows[] = {
      {"WithoutAutoStretch", TPlace::Detail, false, true, false, firstLine, 4},
      {"OnAPageFooter", TPlace::PageFooter, true, true, false, firstLine, 4},
      {"OnAPageFootersChild", TPlace::PageFooterChild, true, true, false, firstLine, 4},
      {"ExportRunDrawsTheTextOnly", TPlace::Detail, false, false, false, firstLine, 0},
      {"EmptyText", TPlace::Detail, true, true, true, {}, 4},
  };
  for (const Row& row : rows) {
    TCodePageScope utf8("UTF-8");
    TOneColumnReport r;
    TScriptedReport& report = r.report;
    report.SetOptions(TLumbrelOptions{TLumbrelOption::LastPageFooter});
    TVXBand* detail = report.Band(TVXBandType::rbDetail, "Detail", 100);
    TVXBand* footer = report.Band(TVXBandType::rbPageFooter, "Footer", 100);
    TWinControl* parent = detail;
    if (row.place == TPlace::PageFooter) parent = footer;
    if (row.place == TPlace::PageFooterChild) {
      footer->SetHasChild(true);
      parent = footer->FindChildBand();
      dynamic_cast<TVXCustomBand*>(parent)->Size().ChangeUnits(TVXUnit::Native);
      dynamic_cast<TVXCustomBand*>(parent)->Size().SetHeight(100);
    }
    auto* rich = RichOn(parent, &report, 100, 20, 1500, 50);
    if (!row.empty) rich->Lines().SetText(Sample());
    rich->SetAutoStretch(row.autoStretch);
    FrameAllSides(*rich);
    r.Begin();
    report.Run().DrawOutput = row.drawOutput;
    report.OutputBand(detail);
    report.End();
    EXPECT_EQ(report.Events, (Texts{"page 1"})) << row.name;
    EXPECT_TRUE(rich->OutputComplete()) << row.name;
    if (!row.empty) {
      EXPECT_GT(rich->NextCharIndex(), 0) << row.name;
      EXPECT_LT(rich->NextCharIndex(), rich->InnerRichEdit().GetTextLen()) << row.name;
    }
    TPlayedPage page = PlayedPage(report.Printer, 1, 96);
    EXPECT_EQ(TextsOf(page.Texts), row.texts) << row.name;
    for (const TStyledText& t : page.Texts) EXPECT_EQ(t.Options, 0u) << row.name << ": nothing clipped";
    EXPECT_EQ(PrintableStrips(page.Records), row.frameStrips) << row.name;
  }
}

// A document a word processor wrote (tests/fixtures/rtf/word-processor.rtf, which it saved
// from word-processor.fodt beside it) prints as the word processor shows it: Chinese and
// Latin each in their own face, weight, slant and size, hidden text left out,
// superscripts, subscripts and raised or lowered text off the baseline, the cells of a
// nested table apart, and the text after centre and right tab stops centred on them or
// ending there.
TEST(RichText, AWordProcessorsDocumentPrintsAsItShowsIt) {
  TCodePageScope utf8("UTF-8");
  TRecordedPage page(96, 2100, 2970);
  auto* rich = PlaceOn<TVXRichText>(page.Report(), 0, 0, 1900, 1500);
  rich->Lines().SetText(ReadFileBytes(FixturePath("rtf/word-processor.rtf")));
  PrintOnce(*rich, 0, 0);
  page.Finish();
  const std::vector<TStyledText> texts = StyledTexts(page.Records());
  ASSERT_EQ(TextsOf(texts), (Texts{"Plain ", "Bold", " ", "Italic", " ", "Big",
                                   "中文 ", "粗體中文", " ", "斜體中文", " ", "大字中文",
                                   "ShownAgain", "E=mc", "2", " H", "2", "O ", "up", " ", "down",
                                   "N1", "N2", "O1", "O2", "Left", "Centre", "Right"}));
  auto at = [&](std::size_t i) { return texts[i]; };
  auto height = [&](std::size_t i) { return std::atoi(at(i).Font.c_str() + at(i).Font.find("height=") + 7); };
  auto has = [&](std::size_t i, const std::string& part) { return at(i).Font.find(part) != std::string::npos; };

  // Latin: regular, bold, italic, twice the size.
  EXPECT_TRUE(has(0, "weight=400") && has(0, "face=Arial") && !has(0, "italic")) << at(0).Font;
  EXPECT_TRUE(has(1, "weight=700") && has(1, "face=Arial")) << at(1).Font;
  EXPECT_TRUE(has(3, "italic") && has(3, "weight=400")) << at(3).Font;
  EXPECT_EQ(height(5), 2 * height(0));
  // Chinese: the Asian face; bold in the face its bold run names; italic; twice the size.
  EXPECT_TRUE(has(6, "face=新細明體") && has(6, "weight=400")) << at(6).Font;
  EXPECT_TRUE(has(7, "face=標楷體") && has(7, "weight=700")) << at(7).Font;
  EXPECT_TRUE(has(9, "face=新細明體") && has(9, "italic")) << at(9).Font;
  EXPECT_EQ(height(11), 2 * height(6));
  // Superscript and subscript smaller, above and below the baseline; \up and \dn by 6 points.
  const int baseline = at(13).Y;
  EXPECT_LT(at(14).Y, baseline);
  EXPECT_GT(at(16).Y, baseline);
  EXPECT_LT(-height(14), -height(13));
  EXPECT_LT(-height(16), -height(13));
  EXPECT_EQ(at(15).Y, baseline);
  EXPECT_EQ(at(18).Y, baseline - 8);  // 6 points at 96 dpi
  EXPECT_EQ(at(20).Y, baseline + 8);
  // The nested table's cells and the outer ones: each apart from the one before.
  EXPECT_GT(at(22).X, at(21).X + at(21).Width);
  EXPECT_GT(at(23).Y, at(22).Y);  // the nested row ends its line
  EXPECT_GT(at(24).X, at(23).X + at(23).Width);
  // Tab stops at 2,835 twips (centre) and 5,669 twips (right) from the printable's left.
  const int left = at(25).X;
  EXPECT_NEAR(at(26).X + at(26).Width / 2.0, left + 2835 * 96 / 1440.0, 1.5);
  EXPECT_NEAR(at(27).X + at(27).Width, left + 5669 * 96 / 1440.0, 1.5);
}

// A rich text placed on the report itself has no band to grow: it is cut and framed.
TEST(RichText, OnTheReportItselfItNeverStretches) {
  TCodePageScope utf8("UTF-8");
  TRecordedPage page(96, 2100, 2970);
  auto* rich = PlaceOn<TVXRichText>(page.Report(), 100, 20, 1500, 50);
  rich->Lines().SetText(Sample());
  rich->SetAutoStretch(true);
  FrameAllSides(*rich);
  PrintOnce(*rich, 0, 0);
  EXPECT_TRUE(rich->OutputComplete());
  page.Finish();
  EXPECT_EQ(TextsOf(StyledTexts(page.Records())), (Texts{"Left ", "bold", " and ", "italic", "."}));
  EXPECT_EQ(PrintableStrips(page.Records()), 4);
}

// A 1,000-point line is taller than any page. Where it starts on a page of its own it is
// placed there, clipped; where nothing of it fits, the next page places it: the run ends.
TEST(RichText, ALineTallerThanThePageEndsWithinTwoPages) {
  struct Row {
    const char* name;
    int titleHeight;  // 0: the rich text's band starts the page
    const char* text;
    std::vector<Texts> pages;
  };
  const Row rows[] = {
      {"StartingThePage", 0, "{\\rtf1\\fs2000 X\\par\\fs24 after}", {{"X"}, {"after"}}},
      {"BelowATitle", 500, "{\\rtf1\\fs2000 X}", {{}, {"X"}}},
  };
  for (const Row& row : rows) {
    TOneColumnReport r;
    TVXBand* title = r.report.Band(TVXBandType::rbTitle, "Title", row.titleHeight);
    TVXBand* band = r.report.Band(TVXBandType::rbDetail, "Rich", 100);
    auto* rich = RichOn(band, &r.report, 0, 0, 1500, 100);
    rich->Lines().SetText(row.text);
    rich->SetAutoStretch(true);
    r.Begin();
    if (row.titleHeight) r.report.OutputBand(title);
    r.report.OutputBand(band);
    r.report.End();
    ASSERT_EQ(r.report.Printer.PageCount(), static_cast<int>(row.pages.size())) << row.name;
    for (int n = 1; n <= r.report.Printer.PageCount(); ++n) {
      TPlayedPage page = PlayedPage(r.report.Printer, n, 96);
      EXPECT_EQ(TextsOf(page.Texts), row.pages[static_cast<std::size_t>(n - 1)]) << row.name << " page " << n;
      for (const TStyledText& t : page.Texts)
        if (t.Text == "X") EXPECT_EQ(t.Options, static_cast<unsigned>(ETO_CLIPPED)) << row.name;
    }
  }
}

// The printable's rectangle in twips at 600 dpi: DeviceX 709 of the left edge is 1,701
// twips (1,701.6 truncated); the text and the frame come back to device 709.
TEST(RichText, TwipsAt600DpiAreTruncated) {
  TRecordedPage page(600, 2100, 2970);
  auto* rich = PlaceOn<TVXRichText>(page.Report(), 100, 50, 300, 80);
  rich->Lines().SetText("Text");
  FrameAllSides(*rich);
  // Device 709, 2480, 1417, 2669 (Round of 300, 1050, 600, 1130 native at 600 / 254).
  EXPECT_EQ(rich->TwipsRect(page.Printer(), 200, 1000, 600, 600), Rect(1701, 5952, 3400, 6405));
  EXPECT_EQ(rich->TwipsRect(page.Printer(), 200, 1000, 96, 96), Rect(10635, 37200, 21255, 40035));
  PrintOnce(*rich, 200, 1000);
  page.Finish();
  const std::vector<TStyledText> texts = StyledTexts(page.Records());
  ASSERT_EQ(TextsOf(texts), (Texts{"Text"}));
  EXPECT_EQ(texts[0].X, 709);
  EXPECT_EQ(CountOf(page.Drawing(), "PATBLT 709,2480,"), 2) << "the frame's top and left strips";
}

// The form's rich edit is printed through a copy taken at every fresh print; when it goes,
// the printable prints its inner rich edit (which took the form's lines when it was set).
TEST(RichText, ParentRichEditCopiedAtEachFreshPrintAndForgottenWhenItGoes) {
  TCodePageScope utf8("UTF-8");
  TRecordedPage page(96, 2100, 2970);
  auto edit = std::make_unique<TRichEdit>(nullptr);
  edit->Lines().SetText("{\\rtf1 parent}");
  auto* rich = PlaceOn<TVXRichText>(page.Report(), 0, 0, 1000, 100);
  rich->Lines().SetText("own");
  rich->SetParentRichEdit(edit.get());
  EXPECT_EQ(rich->Lines().Text(), "parent\r\n");
  edit->Lines().SetText("{\\rtf1 \\b changed}");
  PrintOnce(*rich, 0, 0);
  EXPECT_EQ(rich->Lines().Text(), "parent\r\n") << "printing leaves the printable's own lines alone";

  TStringList both;
  both.Add("both");
  rich->SetLines(both);
  EXPECT_EQ(edit->Lines().Text(), "both\r\n");
  EXPECT_EQ(rich->Lines().Text(), "both\r\n");
  edit.reset();
  EXPECT_EQ(rich->ParentRichEdit(), nullptr);
  rich->Lines().SetText("inner");
  PrintOnce(*rich, 0, 200);
  page.Finish();
  const std::vector<TStyledText> texts = StyledTexts(page.Records());
  EXPECT_EQ(TextsOf(texts), (Texts{"changed", "inner"}));
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_NE(texts[0].Font.find("weight=700"), std::string::npos);
}

// A worker prints the form's rich edit page after page while the user-interface thread
// edits it and paints the printable: every page holds one whole text, and the paints
// during the output draw nothing.
TEST(RichText, AWorkerPrintsTheFormsRichEditWhileTheInterfaceEditsIt) {
  TCodePageScope utf8("UTF-8");
  TLumbrel report(nullptr);
  TVXPrinter printer;
  report.SetPrinterObject(&printer);
  TRichEdit edit(nullptr);
  edit.Lines().SetText("{\\rtf1 alpha beta\\par gamma}");
  auto* rich = PlaceOn<TVXRichText>(report, 0, 0, 1500, 500);
  rich->SetParentRichEdit(&edit);
  constexpr int kPages = 30;
  std::atomic<bool> begun{false}, done{false};
  std::thread worker([&] {
    printer.StartDocument();
    PreparePrintables(report);
    begun = true;
    for (int n = 0; n < kPages; ++n) {
      printer.NextPage();
      rich->PrintAt(0, 0);
    }
    while (!done) std::this_thread::yield();
    UnpreparePrintables(report);
    printer.FinishDocument();
  });
  while (!begun) std::this_thread::yield();
  for (int i = 0; i < 200; ++i) {
    edit.Lines().SetText(i % 2 ? "{\\rtf1 alpha beta\\par gamma}" : "{\\rtf1 one two\\par three}");
    TImageCanvas canvas(20, 20);
    rich->Paint(canvas.Canvas());
    EXPECT_EQ(canvas.Image().pixel(10, 10) & 0xFFFFFF, 0xFFFFFFu) << "a paint during output draws nothing";
  }
  done = true;
  worker.join();
  ASSERT_EQ(printer.PageCount(), kPages);
  for (int n = 1; n <= kPages; ++n) {
    const Texts texts = TextsOf(PlayedPage(printer, n, 96).Texts);
    EXPECT_TRUE(texts == (Texts{"alpha beta", "gamma"}) || texts == (Texts{"one two", "three"})) << "page " << n;
  }
  report.SetPrinterObject(nullptr);
}

TEST(RichText, StreamsItsPropertiesAndDefaults) {
  TCodePageScope utf8("UTF-8");
  RegisterClass(TVXRichText::StaticClass());
  RegisterClass(TVXDBRichText::StaticClass());
  TLumbrel report(nullptr);
  ReadInto(report,
           "object Lumbrel1: TLumbrel\n"
           "  object Table1: TTable\n"
           "    TableName = 'MEMOS'\n"
           "  end\n"
           "  object VXRichText1: TVXRichText\n"
           "    Alignment = taCenter\n"
           "    AutoStretch = True\n"
           "    Color = clYellow\n"
           "    Font.Name = 'Times New Roman'\n"
           "    Lines.Strings = (\n"
           "      '{\\rtf1 \\b first\\par'\n"
           "      'second}')\n"
           "  end\n"
           "  object VXDBRichText1: TVXDBRichText\n"
           "    DataSet = Table1\n"
           "    DataField = 'BODY'\n"
           "  end\n"
           "end\n");
  auto* rich = dynamic_cast<TVXRichText*>(report.FindComponent("VXRichText1"));
  auto* field = dynamic_cast<TVXDBRichText*>(report.FindComponent("VXDBRichText1"));
  ASSERT_TRUE(rich && field);
  EXPECT_EQ(rich->Alignment(), TAlignment::taCenter);
  EXPECT_EQ(rich->InnerRichEdit().Alignment(), TAlignment::taCenter);
  EXPECT_TRUE(rich->AutoStretch());
  EXPECT_EQ(rich->InnerRichEdit().Color(), clYellow);
  EXPECT_EQ(rich->InnerRichEdit().Font().Name(), "Times New Roman");
  EXPECT_EQ(rich->Lines().Text(), "first\r\nsecond\r\n");
  EXPECT_EQ(field->DataSet(), report.FindComponent("Table1"));
  EXPECT_EQ(field->DataField(), "BODY");
  EXPECT_FALSE(field->AutoStretch());
  EXPECT_EQ(field->Width(), 100);
  EXPECT_EQ(field->Height(), 100);
  // The inner rich edit lies 1 pixel inside and is written with nothing of its own.
  EXPECT_EQ(field->InnerRichEdit().BoundsRect(), Rect(1, 1, 99, 99));
  field->SetBounds(10, 10, 60, 30);
  EXPECT_EQ(field->InnerRichEdit().BoundsRect(), Rect(1, 1, 59, 29));
  const std::string text = WriteComponentText(report);
  EXPECT_NE(text.find("AutoStretch = True"), std::string::npos) << text;
  EXPECT_EQ(text.find("AutoStretch = False"), std::string::npos) << text;
  EXPECT_EQ(text.find("TVXRichEdit"), std::string::npos) << text;
  EXPECT_NE(text.find("DataSet = Table1"), std::string::npos) << text;
}

TEST(RichText, DesignViewShowsTheTextInsideTheMarks) {
  TCodePageScope utf8("UTF-8");
  TLumbrel report(nullptr);
  auto* rich = new TVXRichText(&report);
  rich->SetParent(&report);
  rich->SetBounds(0, 0, 120, 40);
  rich->InnerRichEdit().SetColor(clYellow);
  rich->Lines().SetText("{\\rtf1\\fs24 WWWW}");
  TImageCanvas canvas(120, 40);
  rich->Paint(canvas.Canvas());
  EXPECT_TRUE(canvas.Dark(0, 0)) << "the corner marks";
  EXPECT_EQ(canvas.Image().pixel(100, 30) & 0xFFFFFF, 0xFFFF00u) << "the inner rich edit's colour";
  int dark = 0;
  for (int x = 1; x < 60; ++x)
    for (int y = 1; y < 20; ++y) dark += canvas.Dark(x, y);
  EXPECT_GT(dark, 20) << "the text";
}

}  // namespace
