/*
 * Checks number conversions that take no format settings, together with half-to-even rounding, the
 * ten-byte extended layout and the directives of Format. The Try functions answer with an empty
 * optional on bad text, and StrToInt raises EConvertError instead.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Extended.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Rounding.h"

namespace {

TEST(Numbers, StrToIntTable) {
  // An empty Value means the text must be rejected. Leading blanks pass but trailing ones do not,
  // and both $ and 0x introduce hexadecimal. 2147483648 is one past the largest 32-bit value.
  struct Case {
    const char* Text;
    std::optional<std::int32_t> Value;
  } cases[] = {
      {"12", 12},          {"  12", 12},          {"-5", -5},          {"+7", 7},
      {"$FF", 255},        {"0x10", 16},          {"-2147483648", INT32_MIN},
      {"2147483647", INT32_MAX},                   {"2147483648", std::nullopt},
      {"12a", std::nullopt}, {"12 ", std::nullopt}, {"", std::nullopt}, {"-", std::nullopt},
      {"1.5", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(TryStrToInt(c.Text), c.Value) << c.Text;
}

TEST(Numbers, StrToIntRaisesWithTheText) {
  try {
    StrToInt("x1");
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "'x1' is not a valid integer value");
  }
}

TEST(Numbers, InvariantFloatParsing) {
  struct Case {
    const char* Text;
    std::optional<long double> Value;
  } cases[] = {
      {"1.5", 1.5L},  {"-1E-3", -0.001L}, {"2.5e+2", 250.0L}, {".5", 0.5L},
      {"1,5", std::nullopt}, {"", std::nullopt}, {"1.5x", std::nullopt}, {"--1", std::nullopt},
  };
  for (const auto& c : cases) {
    auto v = TryParseFloatInvariant(c.Text);
    ASSERT_EQ(v.has_value(), c.Value.has_value()) << c.Text;
    if (v) {
      // Compared with a tolerance, since parsing need not hit the last bit of the literal.
      EXPECT_NEAR(static_cast<double>(*v), static_cast<double>(*c.Value), 1e-15) << c.Text;
    }
  }
}

TEST(Numbers, InvariantFloatText) {
  // Fifteen significant digits are kept: three before the point and twelve after.
  EXPECT_EQ(FloatToTextInvariant(105.833333333333333L), "105.833333333333");
  EXPECT_EQ(FloatToTextInvariant(100.0L), "100");
  EXPECT_EQ(FloatToTextInvariant(-0.25L), "-0.25");
  EXPECT_EQ(FloatToTextInvariant(1e-20L), "1E-20");
}

TEST(Rounding, HalvesGoToEven) {
  // A tie goes to the even neighbour: 2.5 gives 2 and 3.5 gives 4. A value beyond the 64-bit
  // range, such as 1e30, is clamped to the limit.
  struct Case {
    long double In;
    std::int64_t Out;
  } cases[] = {{2.5L, 2},  {3.5L, 4},   {-2.5L, -2}, {-3.5L, -4}, {0.5L, 0},
               {1.5L, 2},  {2.4999L, 2}, {2.5001L, 3}, {-0.4L, 0}, {1e30L, INT64_MAX}};
  for (const auto& c : cases) EXPECT_EQ(RoundHalfEven(c.In), c.Out) << static_cast<double>(c.In);
  EXPECT_EQ(RoundHalfEven(std::nanl("")), 0);
}

TEST(Extended, TenByteLayout) {
  // 1.0: significand 0x8000000000000000, biased exponent 0x3FFF.
  TExtendedBytes one = EncodeExtended(1.0L);
  // Low byte first: the significand's top byte 0x80 sits at index 7, followed by the exponent as
  // FF 3F.
  TExtendedBytes expected = {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F};
  EXPECT_EQ(one, expected);
  for (long double v : {0.0L, -2.5L, 105.833333333333333L, 1e-300L, 1e300L})
    EXPECT_EQ(DecodeExtended(EncodeExtended(v)), v);
}

TEST(Format, Directives) {
  EXPECT_EQ(Format("List index out of bounds (%d)", 5), "List index out of bounds (5)");
  EXPECT_EQ(Format("%s and %s", "a", std::string("b")), "a and b");
  EXPECT_EQ(Format("100%% %x", 255), "100% FF");
  // A directive without an argument stays in the text as written.
  EXPECT_EQ(Format("missing %s"), "missing %s");
  // Precision on %d pads with zeros and does not count the sign, so -3 becomes -00003. Width pads
  // with blanks, on the right after a minus.
  EXPECT_EQ(Format("%.5d|%5d|%-4s|%.2f|%.5d", 42, 7, "ab", 2.5, -3), "00042|    7|ab  |2.50|-00003");
  EXPECT_EQ(Format("%.3s %q", "abcdef", 1), "abc %q");
}

}  // namespace
