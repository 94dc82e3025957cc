#include <gtest/gtest.h>

#include "platform/rtl/CodePage.h"
#include "tests/TestSupport.h"

namespace {


TEST(CodePage, CutsOnCharacterBoundariesUtf8) {
  TCodePageScope scope("UTF-8");
  std::string s = "ab\xe4\xb8\xad\xe6\x96\x87";  // "ab中文"
  EXPECT_EQ(CutAtCharBoundary(s, 4), "ab");
  EXPECT_EQ(CutAtCharBoundary(s, 5), "ab\xe4\xb8\xad");
  EXPECT_EQ(CutAtCharBoundary(s, 100), s);
}

TEST(CodePage, Big5LeadAndTrailBytes) {
  TCodePageScope scope("BIG5");
  // "兀" is A4 61 and "許" is B3 5C: trail bytes that look like 'a' and '\'.
  std::string s = "x\xa4\x61\xb3\x5c";
  EXPECT_EQ(CharLength(s, 1), 2u);
  EXPECT_EQ(CutAtCharBoundary(s, 2), "x");
  EXPECT_EQ(CutAtCharBoundary(s, 3), "x\xa4\x61");
  EXPECT_EQ(AnsiUpperCase(s), "X\xa4\x61\xb3\x5c");
  EXPECT_EQ(AnsiLowerCase("A\xa4\x61"), "a\xa4\x61");
  EXPECT_EQ(SystemToUtf8("\xa4\xa4\xa4\xe5"), "\xe4\xb8\xad\xe6\x96\x87");
  EXPECT_EQ(CodePointToSystem(0x4E2D), "\xa4\xa4");
}

TEST(CodePage, CaseInsensitiveComparison) {
  EXPECT_TRUE(SameText("Panel1", "PANEL1"));
  EXPECT_FALSE(SameText("Panel1", "Panel12"));
  EXPECT_LT(AnsiCompareText("abc", "ABD"), 0);
}

TEST(CodePage, TheCLocaleMeansUtf8) {
  TCodePageScope scope("ANSI_X3.4-1968");
  EXPECT_EQ(SystemCodePage().Kind, TCodePageKind::Utf8);
}

}  // namespace
