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

TEST(CodePage, Utf16AtTheDriverBoundary) {
  struct Case {
    const char* Name;
    const char* CodePage;
    std::string System;
    std::u16string Wide;
  } cases[] = {
      {"Utf8", "UTF-8", "a\xe8\xa8\xb1'\xf0\x9f\x98\x80", u"a\u8a31'\U0001F600"},  // a許'😀
      {"Big5TrailBackslash", "BIG5", "\xa5\x5c\xb3\x5c%", u"\u529f\u8a31%"},        // 功許%
      {"Empty", "BIG5", "", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TCodePageScope scope(c.CodePage);
    EXPECT_EQ(SystemToUtf16(c.System), c.Wide);
    EXPECT_EQ(Utf16ToSystem(c.Wide), c.System);
    // A converter kept open gives the same for every text it is handed.
    TTextConverter keep(SystemCodePage().Name, NativeUtf16Name());
    for (int i = 0; i < 2; ++i)
      EXPECT_EQ(keep.Convert(std::string_view(reinterpret_cast<const char*>(c.Wide.data()), c.Wide.size() * 2)),
                c.System);
  }
  TCodePageScope big5("BIG5");
  // What the code page cannot hold, and bytes that are no character, become one '?' each.
  EXPECT_EQ(Utf16ToSystem(u"x\U0001F600y"), "x?y");
  EXPECT_EQ(SystemToUtf16("a\xff" "b"), u"a?b");
  TCodePageScope utf8("UTF-8");
  EXPECT_EQ(Utf16ToSystem(std::u16string(u"a") + char16_t(0xD800) + u"b"), "a\xef\xbf\xbd" "b");
}

TEST(CodePage, TheCLocaleMeansUtf8) {
  TCodePageScope scope("ANSI_X3.4-1968");
  EXPECT_EQ(SystemCodePage().Kind, TCodePageKind::Utf8);
}

}  // namespace
