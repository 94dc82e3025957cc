/*
 * Builds small fake executables with a report package behind them, opens the main window on them
 * and checks what the window took from the package. A test's component text is compressed into a
 * member and written to a file in a temporary folder, and that file's path becomes the
 * application's executable name before the form is created. Failures reach the tests as message
 * boxes, which a hook collects instead of showing. The fixture holds the state behind this: the
 * folder, the database setting and the collected messages, which add up over several forms unless
 * a test clears them.
 */
#include <gtest/gtest.h>

#include "engine/Lumbrel.h"
#include "engine/VXCtrls.h"
#include "expr/VXExpr.h"
#include "platform/classes/ComponentStreaming.h"
#include "host/EditN.h"
#include "host/Unit1.h"
#include "platform/data/AdoQuery.h"
#include "platform/forms/Application.h"
#include "platform/forms/Dialogs.h"
#include "platform/rtl/CodePage.h"
#include "tests/TestSupport.h"
#include "tests/host/HostTestSupport.h"
#include "tests/host/PackageWriter.h"

namespace {

// 部門代號 and 部門名稱 as the platform writes wide strings.
const char* const kDeptNo = "#37096#38272#20195#34399";
// The numbers are decimal code points. The tests expect the same characters in hex: 37096 is
// 0x90E8 and 31281 is 0x7A31.
const char* const kDeptName = "#37096#38272#21517#31281";

// firstCaption goes into the text as it is, so a caller passes a complete literal: #-codes as in
// the default, or a string with its quotes such as 'First'. EditN2 has no Op line, which lets a
// test see the value an unset property keeps.
std::string PanelText(const std::string& firstCaption = kDeptNo) {
  return std::string("object Panel1: TPanel\r\n"
                     "  Left = 0\r\n  Top = 0\r\n  Width = 710\r\n  Height = 378\r\n"
                     "  object Label1: TLabel\r\n    Left = 16\r\n    Top = 16\r\n    Caption = ") +
         firstCaption +
         "\r\n  end\r\n"
         "  object EditN1: TEditN\r\n    Left = 120\r\n    Top = 12\r\n    Width = 121\r\n    Height = 27\r\n"
         "    TabOrder = 0\r\n    FieldName = 'DEPT_NO'\r\n    Op = ONLikeMid\r\n  end\r\n"
         "  object Label2: TLabel\r\n    Left = 16\r\n    Top = 56\r\n    Caption = " +
         kDeptName +
         "\r\n  end\r\n"
         "  object EditN2: TEditN\r\n    Left = 120\r\n    Top = 52\r\n    Width = 121\r\n    Height = 27\r\n"
         "    TabOrder = 1\r\n    FieldName = 'DEPT_NAM'\r\n  end\r\n"
         "end\r\n";
}

// Joins the code points after converting each to the system code page, so an expected caption is
// in the same encoding as the text the labels return.
std::string Wide(std::initializer_list<char32_t> cps) {
  std::string s;
  for (char32_t c : cps) s += CodePointToSystem(c);
  return s;
}

class Package : public ::testing::Test {
 protected:
  // Answering IDOK at once keeps a test from waiting on a real box. The hook captures this, so
  // TearDown has to put the previous one back before the fixture is destroyed.
  void SetUp() override {
    previous_ = SetMessageBoxHook([this](const std::string& text, const std::string&, unsigned) {
      messages.push_back(text);
      return IDOK;
    });
  }
  void TearDown() override {
    SetMessageBoxHook(previous_);
    // The name points into this fixture's temporary folder, so it must not stay set for the next
    // test.
    TApplication::Instance().SetExeName("");
  }

  // The executable name is set before Create because the form looks for its package while it is
  // being created. With no owner, the form belongs to the returned pointer alone. The file name is
  // fixed, so a second Open in one test overwrites the first file.
  std::unique_ptr<TForm1> Open(const std::string& fileBytes) {
    WriteFileBytes(dir_.File("tovrin"), fileBytes);
    TApplication::Instance().SetExeName(dir_.File("tovrin"));
    return std::unique_ptr<TForm1>(TCustomForm::Create<TForm1>(nullptr));
  }

  // Goes through the components that Panel1 owns, in their order, and skips what is not a label,
  // such as the two TEditN.
  static std::vector<std::string> Captions(TForm1& form) {
    std::vector<std::string> out;
    for (TComponent* c : form.Panel1()->Components())
      if (auto* l = dynamic_cast<TLabel*>(c)) out.push_back(l->Text());
    return out;
  }

  std::vector<std::string> messages;

 private:
  TTempDir dir_;
  // Stays set as long as the fixture lives, so each form a test creates connects to the demo
  // database.
  TEnvironmentScope connection_{"VX_CONNECTION", DemoDatabaseConnection()};
  TMessageBoxHook previous_;
};

TEST_F(Package, PanelMemberFillsTheFilterPanel) {
  auto form = Open(BuildPackagedFile(PlainExecutable(), {TextMember("Panel1", PanelText())}));
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(Captions(*form), (std::vector<std::string>{Wide({0x90E8, 0x9580, 0x4EE3, 0x865F}),
                                                       Wide({0x90E8, 0x9580, 0x540D, 0x7A31})}));
  auto* edit1 = dynamic_cast<TEditN*>(form->Panel1()->FindComponent("EditN1"));
  auto* edit2 = dynamic_cast<TEditN*>(form->Panel1()->FindComponent("EditN2"));
  ASSERT_TRUE(edit1 && edit2);
  EXPECT_EQ(edit1->FieldName(), "DEPT_NO");
  EXPECT_EQ(edit1->Op(), TOperationN::ONLikeMid);
  // EditN2's text names no Op, so this is the default and shows that EditN1's value did not carry
  // over.
  EXPECT_EQ(edit2->Op(), TOperationN::ONnone);
  EXPECT_EQ(edit1->Parent(), form->Panel1());  // placed on the panel that encloses it
  EXPECT_EQ(form->Panel1()->Owner(), form.get());
  EXPECT_EQ(edit1->Left(), 120);
  // The tabs are hidden and the filter page is the one shown.
  TPageControl* pages = form->PageControl1();
  EXPECT_EQ(pages->ActivePageIndex(), 0);
  for (int i = 0; i < pages->PageCount(); ++i) EXPECT_FALSE(pages->Pages(i)->TabVisible());
}

// One row of the table in Cases. File is a function, so a row's bytes are built when its turn
// comes.
struct PackageCase {
  const char* Name;
  std::function<std::string()> File;
  std::vector<std::string> Labels;  // first captions expected in the panel
  int Messages;                      // message boxes shown
  const char* MessagePart;
};

// The name changes in the index line alone; the text inside still says Panel1. The rows in
// capitals and small letters therefore test the lookup in the index.
std::string Member(const std::string& name) { return BuildPackagedFile(PlainExecutable(), {TextMember(name, PanelText())}); }

// The extra lines come first in the index, so Panel1's line is the last of 301 and is found only
// when the index is read to its end.
std::string ManyLines() {
  std::string extra;
  for (int i = 0; i < 300; ++i) extra += "Other" + std::to_string(i) + "|0|0\r\n";  // about 3 KB
  return BuildPackagedFile(PlainExecutable(), {TextMember("Panel1", PanelText())}, std::nullopt, extra);
}

// Halves the size in the index line but leaves the whole stream in the file. The reader gets the
// front half, which unpacks to text that breaks off.
std::string Truncated() {
  TPackageEntry e = TextMember("Panel1", PanelText());
  e.SizeText = std::to_string(e.Data.size() / 2);
  return BuildPackagedFile(PlainExecutable(), {e});
}

// The panel still fills, because a zlib stream marks its own end and the bytes after it do not
// matter.
std::string PastTheEnd() {
  TPackageEntry e = TextMember("Panel1", PanelText());
  e.SizeText = "100000";  // runs into the index, the trailer and past the end of the file
  return BuildPackagedFile(PlainExecutable(), {e});
}

// SizeText stays unset, so the size in the index counts the 40 extra bytes as well.
std::string WithTail() {
  TPackageEntry e = TextMember("Panel1", PanelText());
  e.Data += std::string(40, 'x');  // bytes after the stream's end, inside the member's size
  return BuildPackagedFile(PlainExecutable(), {e});
}

// A zlib stream ends with a checksum of the unpacked text. Changing its last byte leaves the
// compressed data whole and makes the check alone fail; XOR with a nonzero value changes the byte
// whatever it was.
std::string BadCheckValue() {
  TPackageEntry e = TextMember("Panel1", PanelText());
  e.Data.back() ^= 0x5A;
  return BuildPackagedFile(PlainExecutable(), {e});
}

std::string WithSizeText(const std::string& size) {
  TPackageEntry e = TextMember("Panel1", PanelText());
  e.SizeText = size;
  return BuildPackagedFile(PlainExecutable(), {e});
}

// An empty string still counts as a replacement, because the optional then holds a value: the line
// becomes Panel1, two bars and the size.
std::string WithOffsetText(const std::string& offset) {
  TPackageEntry e = TextMember("Panel1", PanelText());
  e.OffsetText = offset;
  return BuildPackagedFile(PlainExecutable(), {e});
}

// Separates two outcomes of a bad package. A member whose numbers or checksum are unusable counts
// as absent and brings no box, while text that cannot be read and an index that cannot be located
// bring one box each.
TEST_F(Package, Cases) {
  const std::string deptNo = Wide({0x90E8, 0x9580, 0x4EE3, 0x865F});
  const PackageCase cases[] = {
      {"no package", [] { return PlainExecutable(); }, {}, 0, ""},
      {"name in capitals", [] { return Member("PANEL1"); }, {deptNo}, 0, ""},
      {"name in small letters", [] { return Member("panel1"); }, {deptNo}, 0, ""},
      {"two lines with one name: the first counts",
       [] {
         // Both members have their own stream and true offset, so the caption shows which index
         // line was used.
         return BuildPackagedFile(PlainExecutable(), {TextMember("Panel1", PanelText("'First'")),
                                                      TextMember("Panel1", PanelText("'Second'"))});
       },
       {"First"}, 0, ""},
      {"index over 2048 bytes read exactly", ManyLines, {deptNo}, 0, ""},
      {"zero-size member: conversion fails", [] { return WithSizeText("0"); }, {}, 1, "Syntax error"},
      {"size not a number: absent", [] { return WithSizeText("12x"); }, {}, 0, ""},
      {"offset not a number: absent", [] { return WithOffsetText(""); }, {}, 0, ""},
      {"negative offset: absent", [] { return WithOffsetText("-5"); }, {}, 0, ""},
      {"damaged check value: absent", BadCheckValue, {}, 0, ""},
      {"truncated member: incomplete text fails", Truncated, {}, 1, "Syntax error"},
      {"member past the end of the file", PastTheEnd, {deptNo}, 0, ""},
      {"bytes after the stream's end", WithTail, {deptNo}, 0, ""},
      {"negative index length",
       [] { return BuildPackagedFile(PlainExecutable(), {TextMember("Panel1", PanelText())}, -1); }, {}, 1,
       "I/O error"},
      {"index length reaching before the file",
       [] { return BuildPackagedFile(PlainExecutable(), {TextMember("Panel1", PanelText())}, 1 << 20); }, {}, 1,
       "I/O error"},
      {"file shorter than the trailer", [] { return std::string("tiny"); }, {}, 1, "I/O error"},
      {"unknown class: what came before stays",
       [] {
         // Label1 is complete before the reader meets the unknown class, so it stays on the panel
         // although the rest of the text is given up.
         return BuildPackagedFile(PlainExecutable(), {TextMember("Panel1",
                                                                 "object Panel1: TPanel\r\n"
                                                                 "  object Label1: TLabel\r\n"
                                                                 "    Caption = 'kept'\r\n  end\r\n"
                                                                 "  object X: TNoSuchThing\r\n  end\r\n"
                                                                 "end\r\n")});
       },
       {"kept"}, 1, "TNoSuchThing"},
  };
  for (const PackageCase& c : cases) {
    messages.clear();
    auto form = Open(c.File());
    ASSERT_TRUE(form->Panel1()) << c.Name;
    auto labels = Captions(*form);
    // Cuts the captions to the row's length: a row with one label compares the first caption, and
    // a row with none leaves the result to the message checks.
    labels.resize(std::min(labels.size(), c.Labels.size()));
    EXPECT_EQ(labels, c.Labels) << c.Name;
    EXPECT_EQ(static_cast<int>(messages.size()), c.Messages) << c.Name;
    // The second condition keeps messages[0] from being read when an expected box did not come.
    if (c.Messages > 0 && !messages.empty()) {
      EXPECT_NE(messages[0].find(c.MessagePart), std::string::npos) << c.Name << ": " << messages[0];
    }
  }
}

TEST_F(Package, IndexListsHoldEveryLineAndNoMore) {
  auto form = Open(ManyLines());
  const TReportPackage& p = form->Package();
  // 300 extra lines and Panel1's own. The line break that ends the index adds no further entry.
  ASSERT_EQ(p.Names.Count(), 301);
  EXPECT_EQ(p.Names[300], "Panel1");
  EXPECT_EQ(p.Sizes.Count(), 301);
  EXPECT_EQ(p.Offsets[0], "0");
  // Compressing the same text again gives the same length, so the expected size needs no fixed
  // number.
  EXPECT_EQ(p.Sizes[300], std::to_string(TextMember("Panel1", PanelText()).Data.size()));
}

TEST_F(Package, ALineWithoutBarsHasAnEmptyNameAndOffset) {
  auto form = Open(BuildPackagedFile(PlainExecutable(), {TextMember("Panel1", PanelText())}, std::nullopt,
                                     "no bars here\r\n"));
  const TReportPackage& p = form->Package();
  // The line still takes one entry in every list, so equal positions keep belonging to one line
  // and Panel1 after it is found as usual.
  EXPECT_EQ(p.Names[0], "");
  EXPECT_EQ(p.Offsets[0], "");
  EXPECT_EQ(p.Sizes[0], "no bars here");
  EXPECT_EQ(Captions(*form).size(), 2u);
}

}  // namespace

namespace {

std::string ReportMember() {
  return "object Lumbrel1: TLumbrel\r\n"
         "  ReportTitle = 'Departments'\r\n"
         "  object TitleBand1: TVXBand\r\n    BandType = rbTitle\r\n  end\r\n"
         "  object DetailBand1: TVXBand\r\n    BandType = rbDetail\r\n  end\r\n"
         "end\r\n";
}

TEST_F(Package, TheBuiltInReportAndAReportMember) {
  auto plain = Open(PlainExecutable());
  TLumbrel* report = plain->Lumbrel1();
  ASSERT_TRUE(report);
  auto* band = dynamic_cast<TVXBand*>(plain->FindComponent("VXBand1"));
  ASSERT_TRUE(band);
  EXPECT_EQ(band->Parent(), report);
  EXPECT_EQ(band->BandType(), TVXBandType::rbDetail);
  EXPECT_EQ(band->BoundsRect(), Rect(38, 38, 38 + 718, 38 + 40));
  // The native sizes are tenths of a millimetre at 96 pixels to the inch: 40 pixels * 254 / 96 =
  // 105.8333, and 718 pixels give 1899.7083.
  EXPECT_NEAR(band->Size().NativeHeight(), 105.833333333333L, 1e-9L);
  EXPECT_NEAR(band->Size().NativeWidth(), 1899.70833333333L, 1e-9L);
  EXPECT_EQ(report->Page().PaperSize(), TVXPaperSize::A4);
  EXPECT_EQ(report->Functions().Entry(2)->ExpressionText(), "''");

  EXPECT_EQ(report->OnPreview.MethodName, "Lumbrel1Preview");
  EXPECT_EQ(report->DataSet(), plain->ADOQuery1());

  // Written and read back, the report is the same text (without its preview handler, a
  // method of the main window that a report of its own cannot bind).
  report->OnPreview = {};
  const std::string text = WriteComponentText(*report);
  TLumbrel copy(nullptr);
  ReadComponentText(text, copy);
  EXPECT_EQ(WriteComponentText(copy), text);

  // A member brings bands of its own; the built-in detail band stays the one printed.
  auto packaged = Open(BuildPackagedFile(PlainExecutable(), {TextMember("Lumbrel1", ReportMember())}));
  // The part after << runs only when the check fails, so front() is not called on an empty list.
  EXPECT_TRUE(messages.empty()) << messages.front();
  TLumbrel* withMember = packaged->Lumbrel1();
  EXPECT_EQ(withMember->ReportTitle(), "Departments");
  auto* own = withMember->FindComponent("DetailBand1");
  ASSERT_TRUE(own);
  EXPECT_EQ(withMember->BandAt(4), packaged->FindComponent("VXBand1"));
  EXPECT_EQ(withMember->BandOrder().back(), own) << "printed by nobody, after the others";
  EXPECT_EQ(withMember->BandAt(1), withMember->FindComponent("TitleBand1"));
}

// The main window registers the rich-text printables, so a report member may place them.
TEST_F(Package, AReportMemberWithRichTexts) {
  const std::string member =
      "object Lumbrel1: TLumbrel\r\n"
      "  object DetailBand1: TVXBand\r\n    BandType = rbDetail\r\n"
      "    object VXRichText1: TVXRichText\r\n      AutoStretch = True\r\n"
      "      Lines.Strings = (\r\n        '{\\rtf1 \\b note}')\r\n    end\r\n"
      "    object VXDBRichText1: TVXDBRichText\r\n      DataField = 'NOTE'\r\n    end\r\n"
      "  end\r\n"
      "end\r\n";
  auto form = Open(BuildPackagedFile(PlainExecutable(), {TextMember("Lumbrel1", member)}));
  EXPECT_TRUE(messages.empty()) << messages.front();
  auto* rich = dynamic_cast<TVXRichText*>(form->Lumbrel1()->FindComponent("VXRichText1"));
  auto* field = dynamic_cast<TVXDBRichText*>(form->Lumbrel1()->FindComponent("VXDBRichText1"));
  ASSERT_TRUE(rich && field);
  EXPECT_TRUE(rich->AutoStretch());
  // Text() gives the plain text of the RTF source, without its bold mark and with a line break at
  // the end.
  EXPECT_EQ(rich->Lines().Text(), "note\r\n");
  EXPECT_EQ(rich->Parent(), form->Lumbrel1()->FindComponent("DetailBand1"));
  EXPECT_EQ(field->DataField(), "NOTE");
}

}  // namespace
