/*
 * Checks how SplitLines cuts text at CR, LF or CRLF, each counted as one break.
 */
#include "platform/rtl/TextLines.h"

#include <gtest/gtest.h>

namespace {

struct LinesCase {
  const char* Name;
  // A std::string rather than a char pointer, so that a case can hold a NUL; that one passes its
  // length, 9, to keep the bytes after it.
  std::string Text;
  std::vector<std::string> Lines;
};

TEST(TextLines, LineRules) {
  const LinesCase cases[] = {
      {"crlf", "a\r\nb", {"a", "b"}},
      {"lone_cr", "a\rb", {"a", "b"}},
      {"lone_lf", "a\nb", {"a", "b"}},
      {"break_at_end_adds_nothing", "a\r\n", {"a"}},
      {"empty_line_kept", "a\n\nb", {"a", "", "b"}},
      {"cr_then_crlf", "a\r\r\nb", {"a", "", "b"}},
      {"lf_cr_is_two_breaks", "a\n\rb", {"a", "", "b"}},
      {"only_break", "\r\n", {""}},
      {"empty", "", {}},
      {"nul_ends_text", std::string("a\r\nb\0c\r\nd", 9), {"a", "b"}},
      {"no_break", "abc", {"abc"}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitLines(c.Text), c.Lines) << c.Name;
}

}  // namespace
