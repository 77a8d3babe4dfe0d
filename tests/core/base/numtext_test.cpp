/*
 * Checks integers turned into text and back, at the limits of 32 and 64 bits and for text that
 * must be refused. The tables pair each text with whether it parses and to what value, and also
 * check that a failed parse leaves its target alone. The throwing parser is tested apart, for its
 * exception and message.
 */
#include "core/base/numtext.h"

#include <gtest/gtest.h>

#include <limits>

#include "core/base/exceptions.h"

namespace sulka {
namespace {

TEST(NumText, IntToStr) {
  EXPECT_EQ(IntToStr(0), "0");
  EXPECT_EQ(IntToStr(-42), "-42");
  EXPECT_EQ(IntToStr(1234567), "1234567");
  // The smallest value has no positive counterpart in 64 bits, so a conversion that negates first
  // would overflow here.
  EXPECT_EQ(IntToStr(std::numeric_limits<int64_t>::min()), "-9223372036854775808");
  EXPECT_EQ(IntToStr(std::numeric_limits<int64_t>::max()), "9223372036854775807");
}

TEST(NumText, TryStrToInt) {
  struct Case {
    const char* text;
    bool ok;
    // Counts only where ok is true; refused rows just carry 0.
    int32_t value;
  } cases[] = {
      {"0", true, 0},
      {"42", true, 42},
      {"+42", true, 42},
      {"-42", true, -42},
      {"   17", true, 17},
      {"007", true, 7},
      {"2147483647", true, 2147483647},
      {"-2147483648", true, std::numeric_limits<int32_t>::min()},
      {"2147483648", false, 0},
      {"-2147483649", false, 0},
      {"99999999999999999999", false, 0},
      {"$1F", true, 31},
      {"$ff", true, 255},
      {"0x10", true, 16},
      {"0X10", true, 16},
      {"-$10", true, -16},
      {" -0x7FFFFFFF", true, -2147483647},
      {"$7FFFFFFF", true, 2147483647},
      {"$FFFFFFFF", true, -1},  // hexadecimal digits are the bits
      {"$80000000", true, std::numeric_limits<int32_t>::min()},
      {"$100000000", false, 0},
      {"$000000001", true, 1},  // leading zeros are no overflow
      {"", false, 0},
      {"   ", false, 0},
      {"-", false, 0},
      {"+", false, 0},
      {"$", false, 0},
      {"0x", false, 0},
      {"12 ", false, 0},  // nothing may follow
      {"12a", false, 0},
      {"1.5", false, 0},
      {"1e3", false, 0},
      {"\t12", false, 0},  // only blanks lead
      {"- 12", false, 0},
      {"+-12", false, 0},
      {"$G", false, 0},
      {"0x-1", false, 0},
      {"١٢", false, 0},  // other digits than ASCII
  };
  for (const auto& c : cases) {
    // No row expects 12345, so a parser that writes to its target before failing is caught.
    int32_t v = 12345;
    EXPECT_EQ(TryStrToInt(c.text, v), c.ok) << '"' << c.text << '"';
    EXPECT_EQ(v, c.ok ? c.value : 12345) << '"' << c.text << '"';
    // Accepts and refuses the same texts, with the default in place of a failure; -7 is no row's
    // value.
    EXPECT_EQ(StrToIntDef(c.text, -7), c.ok ? c.value : -7) << '"' << c.text << '"';
  }
}

TEST(NumText, TryStrToInt64) {
  // The width decides what hexadecimal bits mean: "$FFFFFFFF" is -1 in 32 bits but 4294967295
  // here, where -1 takes sixteen F digits.
  struct Case {
    const char* text;
    bool ok;
    int64_t value;
  } cases[] = {
      {"9223372036854775807", true, std::numeric_limits<int64_t>::max()},
      {"-9223372036854775808", true, std::numeric_limits<int64_t>::min()},
      {"9223372036854775808", false, 0},
      {"-9223372036854775809", false, 0},
      {"4294967296", true, 4294967296LL},
      {"$FFFFFFFF", true, 4294967295LL},
      {"$FFFFFFFFFFFFFFFF", true, -1},
      {"$10000000000000000", false, 0},
      {" +12", true, 12},
      {"12x", false, 0},
  };
  for (const auto& c : cases) {
    int64_t v = 12345;
    EXPECT_EQ(TryStrToInt64(c.text, v), c.ok) << '"' << c.text << '"';
    EXPECT_EQ(v, c.ok ? c.value : 12345) << '"' << c.text << '"';
  }
}

TEST(NumText, StrToIntThrowsWithTheText) {
  EXPECT_EQ(StrToInt(" -5"), -5);
  try {
    StrToInt("12 kusů");
    // Reached only when nothing was thrown; without it a silent success would pass.
    FAIL() << "no exception";
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "'12 kusů' is not a valid integer value");
  }
  EXPECT_THROW(StrToInt(""), EConvertError);
  // One above the 32-bit maximum: a range error raises the same exception as malformed text.
  EXPECT_THROW(StrToInt("2147483648"), EConvertError);
}

}  // namespace
}  // namespace sulka
