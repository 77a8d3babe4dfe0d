/*
 * Runs the number, token and string helpers through tables of inputs and expected results, one
 * loop per table. The decimal separator is global state that float reading and writing share, so
 * tests that depend on it set it through SeparatorScope, which puts the old one back. FloatToStr
 * is also compared with the C library's rounding over thousands of pseudo-random values, after
 * both texts are reduced to the same form of digits and exponent. Outputs are often preset to a
 * value no row expects, so a helper that forgets to write one is caught.
 */
#include "core/base/strutil.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <vector>
#include <utility>
#include <random>
#include <cstring>
#include <cstdio>
#include <cmath>
#include <limits>
#include <string>

namespace sulka {
namespace {

// Sets the decimal separator for one scope.
class SeparatorScope {
 public:
  // The initializer reads the current separator before the body replaces it. Reading it later
  // would save the new one, and the destructor would then restore nothing.
  explicit SeparatorScope(char separator) : saved_(DecimalSeparator()) { SetDecimalSeparator(separator); }
  // Runs on every way out of the scope, so a row that fails cannot leak its separator into the
  // next test.
  ~SeparatorScope() { SetDecimalSeparator(saved_); }

 private:
  char saved_;
};

// Depends on no earlier test in the process leaving another separator behind.
TEST(StrUtil, DecimalSeparatorDefaultsToComma) { EXPECT_EQ(DecimalSeparator(), ','); }

// Either separator is accepted whichever one is set. A text that cannot be read gives 0, so only
// IsFloatStr tells "abc" from "1e-400". In the row of 60 blanks and "1,59", the blanks, the 1, the
// comma and the 5 make 63 characters; the 9 is the 64th and is dropped, which leaves 1.5.
TEST(StrUtil, StrToFloatAny) {
  struct Case {
    char separator;
    std::string text;
    bool ok;
    double value;
  } cases[] = {
      {',', "3,5", true, 3.5},
      {',', "3.5", true, 3.5},
      {'.', "3.5", true, 3.5},
      {'.', "3,5", true, 3.5},
      {',', "-1,25E2", true, -125},
      {'.', "-1,25e+2", true, -125},
      {',', "+.5", true, 0.5},
      {',', ",5", true, 0.5},
      {'.', "5.", true, 5},
      {',', "  7  ", true, 7},
      {',', "1e-400", true, 0},  // underflow reads as 0
      {',', "", false, 0},
      {',', "   ", false, 0},
      {',', "abc", false, 0},
      {',', ".", false, 0},
      {',', "1E", false, 0},
      {',', "1e400", false, 0},
      {',', "1 000", false, 0},  // no thousands separators
      {',', "\t1", false, 0},    // only blanks may surround the number
      {',', "3,5 €", false, 0},
      {',', "1.5.5", false, 0},
      // With both separators the exchange leaves one of them wrong either way.
      {',', "1.234,5", false, 0},
      {',', "1,234.5", false, 0},
      {'.', "1,234.5", false, 0},
      // Only the first 63 characters are read.
      {',', "1" + std::string(62, ' ') + "x", true, 1},
      {',', std::string(60, ' ') + "1,5" + "9", true, 1.5},
      {',', std::string(61, ' ') + "1.5", true, 1},  // the "5" is the 64th character
  };
  for (const auto& c : cases) {
    // Built inside the loop, so each row sets its own separator and the default is back before the
    // next one.
    SeparatorScope scope(c.separator);
    EXPECT_EQ(IsFloatStr(c.text), c.ok) << '"' << c.text << "\" with " << c.separator;
    EXPECT_EQ(StrToFloatAny(c.text), c.value) << '"' << c.text << "\" with " << c.separator;
  }
}

// No SeparatorScope here: the rows with '.' pass while the global separator is the comma, which
// shows that the argument decides.
TEST(StrUtil, TextToFloatTakesOnlyTheGivenSeparator) {
  struct Case {
    const char* text;
    char separator;
    bool ok;
    double value;
  } cases[] = {
      {"12.25", '.', true, 12.25},
      {"12,25", '.', false, 0},
      {"12,25", ',', true, 12.25},
      {"-0.5e-1", '.', true, -0.05},
      {"1..2", '.', false, 0},
      {"+", '.', false, 0},
      {"--1", '.', false, 0},
      {"1e5x", '.', false, 0},
  };
  for (const auto& c : cases) {
    // No row expects 99, so a call that reports success without storing a value fails the
    // comparison.
    double v = 99;
    EXPECT_EQ(TextToFloat(c.text, v, c.separator), c.ok) << c.text;
    // After a failed read the content of v is left unchecked, so the test promises nothing about
    // it.
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
}

// At most fifteen significant digits are shown, the last one rounded: 2/3 ends in 7. Whole numbers
// are written out up to fifteen digits and with an exponent beyond that. 4503599627370497 has
// sixteen digits; rounding to fifteen gives 4,50359962737050, and dropping the trailing zero
// leaves 4,5035996273705E15. Small values stay plain at 0,00001 and have switched to an exponent
// by 1,5E-7.
TEST(StrUtil, FloatToStr) {
  struct Case {
    char separator;
    double value;
    const char* text;
  } cases[] = {
      {',', 3.5, "3,5"},
      {'.', 3.5, "3.5"},
      {',', 0, "0"},
      {',', -2, "-2"},
      {',', 100, "100"},
      {',', 1234.5, "1234,5"},
      {',', 0.1, "0,1"},
      {',', 1.0 / 3, "0,333333333333333"},
      {'.', 2.0 / 3, "0.666666666666667"},
      {',', 123456789012345.0, "123456789012345"},
      {'.', -999999999999999.0, "-999999999999999"},
      {',', 4503599627370497.0, "4,5035996273705E15"},  // whole, but past fifteen digits
      {',', 1e15, "1E15"},  // sixteen integer digits
      {',', 1e20, "1E20"},
      {',', 1.23456789012345678e20, "1,23456789012346E20"},
      {',', 0.00001, "0,00001"},
      {',', 0.000012345, "0,000012345"},
      {',', 1.5e-7, "1,5E-7"},
      {'.', 1.5e-7, "1.5E-7"},
      {',', -1e-10, "-1E-10"},
      {',', std::numeric_limits<double>::infinity(), "INF"},
      {',', -std::numeric_limits<double>::infinity(), "-INF"},
      {',', std::nan(""), "NAN"},
  };
  for (const auto& c : cases) {
    SeparatorScope scope(c.separator);
    EXPECT_EQ(FloatToStr(c.value), c.text) << c.value;
  }
}

// The digits and the exponent of a value rounded to 15 significant digits
// by the C library, trailing zeros dropped, against those the text shows.
std::pair<std::string, int> FifteenDigits(double v) {
  // Room enough for any double: one digit, the point, fourteen digits, and an exponent of at most
  // three digits with its letter and sign.
  char sci[64];
  // "%.14e" prints one digit before the point and fourteen after it, fifteen in all. For 2.675
  // that is 2.67500000000000e+00, which ends as the digits "2675" and the exponent 0.
  std::snprintf(sci, sizeof sci, "%.14e", std::fabs(v));
  std::string digits;
  const char* e = std::strchr(sci, 'e');
  for (const char* c = sci; c < e; ++c)
    if (*c != '.') digits += *c;
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  // The text after the 'e' starts with a sign, which atoi accepts, so e-07 gives -7.
  return {digits, std::atoi(e + 1)};
}

// Reduces plain and exponent notation to the form FifteenDigits returns. For "0,000012345" one
// digit stands before the comma and the first non-zero digit is at index 5, so the exponent is 0 +
// 1 - 1 - 5 = -5 and the digits are "12345". For "1234,5" it is 4 - 1 - 0 = 3.
std::pair<std::string, int> ShownDigits(std::string text) {
  // The sign goes because FifteenDigits works on the absolute value. Signs are checked by the
  // table in the FloatToStr test.
  if (!text.empty() && text[0] == '-') text.erase(0, 1);
  int exponent = 0;
  // The exponent must be cut off before the digits are collected, or its own digits would be
  // counted as part of the number.
  if (const size_t at = text.find('E'); at != std::string::npos) {
    exponent = std::atoi(text.c_str() + at + 1);
    text.resize(at);
  }
  // Looks for a comma only, so the text must have been written while the comma was the separator.
  const size_t point = text.find(',');
  const int whole = int(point == std::string::npos ? text.size() : point);
  std::string digits;
  for (char c : text)
    if (c != ',') digits += c;
  // Needs at least one non-zero digit. For "0" nothing is found and lead would be npos, which is
  // why the caller leaves zero out.
  const size_t lead = digits.find_first_not_of('0');
  exponent += whole - 1 - int(lead);
  digits.erase(0, lead);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  return {digits, exponent};
}

// Short and long digit strings, whole numbers past fifteen digits, values
// just below a power of ten: the text carries the correctly rounded digits.
TEST(StrUtil, FloatToStrGivesFifteenCorrectlyRoundedDigits) {
  // ShownDigits takes only the comma as the separator.
  SeparatorScope scope(',');
  // The fixed seed makes repeated runs of one build try the same values, so a failing value turns
  // up again.
  std::mt19937_64 random(20261215);
  std::vector<double> values = {0.1, 0.3, 2.675, 1e-5, 9.999999999999999e2, 0.9999999999999999, 123456.789012345,
                                1234567890123456.0, 4503599627370497.0, 5e-324, 1.7976931348623157e308};
  for (int i = 0; i < 4000; ++i) {
    // Up to two decimals, from 0 to 999.99, where the decimal digits are few but the binary value
    // is seldom exact.
    values.push_back(double(random() % 100000) / 100.0);
    // Three decimals shifted down by 100000, which mixes in negative numbers and the rounding
    // noise of a subtraction.
    values.push_back(double(random() % 1000000007) / 1000.0 - 1e5);
    double bits;
    const uint64_t raw = random();
    // Random bits taken as a double reach every magnitude, from subnormal to huge. The copy goes
    // through memcpy because reading the integer through a double pointer is undefined behaviour.
    std::memcpy(&bits, &raw, sizeof bits);
    // Bit patterns of infinity, NaN and zero have no digits to compare.
    if (std::isfinite(bits) && bits != 0) values.push_back(bits);
    // A whole number below 2^53 fits a double exactly; scaling it by 2^-80 to 2^39 then gives long
    // mantissas at moderate sizes.
    values.push_back(std::ldexp(double(random() % (uint64_t(1) << 53)), int(random() % 120) - 80));
  }
  for (double v : values) {
    if (v == 0 || std::trunc(v) == v) continue;  // whole numbers have their own path, checked above
    // Only digits and exponent are compared, so the choice between plain and exponent notation
    // does not matter here.
    EXPECT_EQ(ShownDigits(FloatToStr(v)), FifteenDigits(v)) << FloatToStr(v);
  }
}

// Fifteen digits do not single out every double, so the round trip uses values with few digits,
// and EXPECT_DOUBLE_EQ allows a difference of four units in the last place.
TEST(StrUtil, FloatToStrReadsBack) {
  for (char separator : {',', '.'}) {
    SeparatorScope scope(separator);
    for (double v : {0.1, -273.15, 1e-6, 6.02214076e23, 1234567.891}) {
      EXPECT_DOUBLE_EQ(StrToFloatAny(FloatToStr(v)), v) << FloatToStr(v);
    }
  }
}

// The width is a minimum: a longer text is never cut, and a negative width pads nothing. Missing
// decimals are filled with zeros, and a negative count works as none. With width 8 and two
// decimals, 3.14159 becomes the four characters 3,14 and gets four blanks in front.
TEST(StrUtil, FloatToStrWidth) {
  struct Case {
    char separator;
    int width;
    int decimals;
    double value;
    const char* text;
  } cases[] = {
      {',', 8, 2, 3.14159, "    3,14"},
      {'.', 8, 2, 3.14159, "    3.14"},
      {',', 6, 2, 12.5, " 12,50"},
      {',', 2, 3, -1.5, "-1,500"},  // wider than the width
      {',', 4, 0, 7.0, "   7"},
      {',', -3, 1, 7.0, "7,0"},
      {',', 0, -2, 7.25, "7"},
  };
  for (const auto& c : cases) {
    // The address difference is the row's index. It works only because c is a reference into the
    // array; a copy would have an unrelated address.
    SCOPED_TRACE("row " + std::to_string(&c - &cases[0]));
    SeparatorScope scope(c.separator);
    EXPECT_EQ(FloatToStrWidth(c.width, c.decimals, c.value), c.text);
  }
}

// GetFirstNumber takes the first run of decimal digits anywhere and ignores signs and prefixes,
// while the Val functions read a number at the start, skip blanks before it and ignore what
// follows. So "$1F" gives 1 to the first and hexadecimal 31 to the others, and "-$10" gives 10 and
// -16. A number past the 32-bit range gives 0 in both.
TEST(StrUtil, IntegerTexts) {
  struct Case {
    const char* text;
    int32_t firstNumber;
    bool valOk;
    int32_t val;
  } cases[] = {
      {"", 0, false, 0},
      {"abc", 0, false, 0},
      {"abc123def45", 123, false, 0},
      {"  -12abc", 12, true, -12},
      {"+7", 7, true, 7},
      {"12 34", 12, true, 12},
      {"1.5", 1, true, 1},
      {"$1F", 1, true, 31},
      {"$1Fz", 1, true, 31},
      {"0x10g", 0, true, 16},
      {"-$10", 10, true, -16},
      {"-", 0, false, 0},
      {"000000000000042", 42, true, 42},
      {"2147483647", 2147483647, true, 2147483647},
      {"2147483648", 0, false, 0},
      {"x99999999999", 0, false, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GetFirstNumber(c.text), c.firstNumber) << c.text;
    // No row expects 5, so the rows that fail show that v is set to 0 rather than left alone.
    int32_t v = 5;
    EXPECT_EQ(TryStrToIntVal(c.text, v), c.valOk) << c.text;
    EXPECT_EQ(v, c.val) << c.text;
    EXPECT_EQ(StrToIntVal(c.text), c.val) << c.text;
  }
}

// The sign counts towards the width. Zeros go after it ("-005") but blanks go before it ("  -5").
// A number longer than the width is kept whole.
TEST(StrUtil, IntToStrWidth) {
  struct Case {
    int64_t value;
    int width;
    bool zeroPad;
    const char* text;
  } cases[] = {
      {5, 3, false, "  5"},   {5, 3, true, "005"},       {-5, 4, true, "-005"}, {-5, 4, false, "  -5"},
      {12345, 3, true, "12345"}, {0, 0, false, "0"}, {7, -2, true, "7"},
  };
  for (const auto& c : cases) EXPECT_EQ(IntToStrWidth(c.value, c.width, c.zeroPad), c.text) << c.value;
}

// Ten may stand before D, so 490 is XD and 499 is XD plus IX, while 489 is still CD, LXXX and IX.
// Zero and negative numbers give an empty text, and thousands simply repeat M past 3999.
TEST(StrUtil, RomanNumerals) {
  struct ToRoman {
    int32_t value;
    const char* text;
  } toRoman[] = {
      {1994, "MCMXCIV"}, {490, "XD"},   {494, "XDIV"},   {499, "XDIX"},         {400, "CD"},
      {489, "CDLXXXIX"}, {0, ""},       {-5, ""},        {3999, "MMMCMXCIX"},   {4000, "MMMM"},
      {8, "VIII"},       {40, "XL"},    {90, "XC"},      {1, "I"},
  };
  for (const auto& c : toRoman) EXPECT_EQ(IntToRoman(c.value), c.text) << c.value;

  // Several smaller letters before a larger one are all subtracted: IIX is 10 - 1 - 1 = 8 and XIIX
  // is 10 + 8. In "I?X" the unknown character counts as a second X, giving 10 + 10 - 1 = 19. In
  // "XčI" the two bytes of č count as one character, so the sum is 10 + 1 + 1 = 12.
  struct FromRoman {
    const char* text;
    int32_t value;
  } fromRoman[] = {
      {"mcmxciv", 1994}, {"IIX", 8},  {"", 0},    {"XD", 490}, {"iv", 4}, {"IIII", 4}, {"MMXXIV", 2024},
      {"XIIX", 18},
      // A character that is no Roman letter repeats the letter to its right.
      {"X?", 10},        {"I?X", 19}, {"?", 0},   {"XčI", 12},
  };
  for (const auto& c : fromRoman) EXPECT_EQ(RomanToInt(c.text), c.value) << c.text;

  // ASSERT stops at the first number that fails instead of reporting thousands of them.
  for (int32_t n = 1; n <= 5000; ++n) ASSERT_EQ(RomanToInt(IntToRoman(n)), n) << IntToRoman(n);
}

// Ties go to the even neighbour, values outside the 64-bit range stop at its limits, and NaN gives
// 0. 4503599627370497 is 2^52 + 1: doubles of that size have no fraction bits, so adding a half
// would already round it up to the next even number.
TEST(StrUtil, RoundHalfEven) {
  struct Case {
    double value;
    int64_t rounded;
  } cases[] = {
      {0.5, 0},
      {1.5, 2},
      {2.5, 2},
      {12.5, 12},
      {-0.5, 0},
      {-1.5, -2},
      {-2.5, -2},
      {2.4999, 2},
      {2.5000001, 3},
      {-2.6, -3},
      {0.49999999999999994, 0},  // adding a half first would give 1
      {4503599627370497.0, 4503599627370497},
      {1e300, std::numeric_limits<int64_t>::max()},
      {-1e300, std::numeric_limits<int64_t>::min()},
      {std::nan(""), 0},
  };
  for (const auto& c : cases) EXPECT_EQ(RoundHalfEven(c.value), c.rounded) << c.value;
}

TEST(StrUtil, RoundReal6) {
  // The rounding step for values from 1 up to 2. Halves and quarters of it are still exact in a
  // double, so the rows below hit the ties precisely.
  const double ulp = std::ldexp(1.0, -39);
  // The two ends of the range differ: a value too small becomes 0 and still succeeds, while one
  // too large fails. The smallest power of two kept is 2^-128, and the upper limit lies between
  // 1.7e38 and 2e38.
  struct Case {
    double value;
    bool ok;
    double rounded;
  } cases[] = {
      {0, true, 0},
      {1, true, 1},
      {-1, true, -1},
      {1 + ulp, true, 1 + ulp},
      {1 + ulp / 2, true, 1 + ulp},  // a half goes up
      {-(1 + ulp / 2), true, -(1 + ulp)},
      {1 + ulp / 4, true, 1},
      {1 + 3 * ulp / 4, true, 1 + ulp},
      {2 - ulp / 4, true, 2},  // carries into the exponent
      {std::ldexp(1.0, -128), true, std::ldexp(1.0, -128)},
      {std::ldexp(1.0, -129), true, 0},
      {1e-40, true, 0},
      {1.7e38, true, 1.7e38},
      {2e38, false, 0},
      {std::numeric_limits<double>::infinity(), false, 0},
      {std::nan(""), false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    double r = 99;
    EXPECT_EQ(TryRoundReal6(c.value, r), c.ok) << c.value;
    // 1.7e38 has no exact binary form, so its row is compared with a relative tolerance of 2^-39.
    if (c.value == 1.7e38) {
      EXPECT_NEAR(r, c.value, c.value * ulp);
    } else if (c.ok) {
      EXPECT_EQ(r, c.rounded) << c.value;
    }
    // RoundReal6 has no way to report a failure, so its 0 can also mean a value out of range.
    if (!c.ok) {
      EXPECT_EQ(RoundReal6(c.value), 0) << c.value;
    }
  }
  // About twelve significant digits survive.
  const double tenth = RoundReal6(0.1);
  EXPECT_NE(tenth, 0.1);
  // 0.1 is 1.6 times 2^-4, so half a rounding step is 2^-44. The bound of 0.1 times 2^-40 is 1.6
  // times that, just enough for a correct rounding.
  EXPECT_NEAR(tenth, 0.1, 0.1 * ulp / 2);
}

TEST(StrUtil, Booleans) {
  EXPECT_EQ(BoolToText(true), "TRUE");
  EXPECT_EQ(BoolToText(false), "FALSE");
  struct Case {
    const char* text;
    bool value;
  } cases[] = {{"True", true}, {"t", true}, {"TRUE", true}, {"F", false}, {"", false}, {" T", false}, {"yes", false}};
  for (const auto& c : cases) EXPECT_EQ(TextToBool(c.text), c.value) << c.text;
}

// Texts with a NUL inside are built with an explicit length, since a plain literal would end at
// the first NUL.
TEST(StrUtil, TrimAndRemove) {
  struct Case {
    std::string text;
    std::string trimmed;
    std::string removed;
  } cases[] = {
      {"  a b  ", "a b", "ab"},
      {std::string("\0 a\0", 4), "a", "a"},
      {std::string(" x\0y ", 5), std::string("x\0y", 3), "xy"},
      {"\ta\t", "\ta\t", "\ta\t"},  // only blanks and NULs
      {"", "", ""},
      {" č ", "č", "č"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("row " + std::to_string(&c - &cases[0]));
    EXPECT_EQ(TrimSpaces(c.text), c.trimmed);
    EXPECT_EQ(RemoveSpaces(c.text), c.removed);
  }
}

// Only single quotes at both ends are taken off. A lone quote is first and last character at once
// and leaves an empty text.
TEST(StrUtil, RemoveQuotes) {
  struct Case {
    const char* text;
    const char* result;
  } cases[] = {{"'abc'", "abc"}, {"'", ""}, {"''", ""}, {"'abc", "'abc"}, {"abc'", "abc'"}, {"\"x\"", "\"x\""}, {"", ""}};
  for (const auto& c : cases) EXPECT_EQ(RemoveQuotes(c.text), c.result) << c.text;
}

// A leading lower-case t also counts as the prefix, so "tx" stays. The changed text comes back
// both as the result and in the argument.
TEST(StrUtil, AddTPrefixChangesTheArgument) {
  struct Case {
    const char* text;
    const char* result;
  } cases[] = {{"Element", "TElement"}, {"TElement", "TElement"}, {"tx", "tx"}, {"", ""}, {"Čára", "TČára"}};
  for (const auto& c : cases) {
    SCOPED_TRACE("row " + std::to_string(&c - &cases[0]));
    std::string arg = c.text;
    EXPECT_EQ(AddTPrefix(arg), c.result);
    EXPECT_EQ(arg, c.result);
  }
}

// Only the first character that matches either of the two is replaced by the other: in "1.2,3" the
// dot comes first and the comma after it stays. The limits on codes apply to what is searched for,
// not to what is put in, as "ačb" shows.
TEST(StrUtil, ExchangeFirstChar) {
  struct Case {
    std::string text;
    char32_t a, b;
    std::string result;
  } cases[] = {
      {"1,5", '.', ',', "1.5"},
      {"1.5", '.', ',', "1,5"},
      {"1.2,3", '.', ',', "1,2,3"},
      {"abc", '.', ',', "abc"},
      {"č.", '.', ',', "č,"},
      {"a\x01", '\x01', 'x', "a\x01"},  // a code below 32 is never found
      {"xyz", '\x01', 'x', "\x01yz"},
      {"a.b", '.', U'č', "ačb"},
      {"ačb", U'č', '.', "ačb"},  // nor one above 127
  };
  for (const auto& c : cases) {
    std::string text = c.text;
    ExchangeFirstChar(text, c.a, c.b);
    EXPECT_EQ(text, c.result) << c.text;
  }
}

TEST(StrUtil, SeparateStrings) {
  std::unique_ptr<std::string> p;
  EXPECT_EQ(PStrToStr(p), "");
  AssignPStr(p, "abc");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(PStrToStr(p), "abc");
  // An empty string is stored as a null pointer, which PStrToStr reads back as "".
  AssignPStr(p, "");
  EXPECT_EQ(p, nullptr);
}

// The first separator splits, and both parts lose their outer blanks, so "a=b=c" gives "a" and
// "b=c". Without a separator the whole trimmed text is the head.
TEST(StrUtil, SplitAtChar) {
  struct Case {
    std::string text;
    char32_t separator;
    bool found;
    std::string head, tail;
  } cases[] = {
      {"  Name = Value  ", '=', true, "Name", "Value"},
      {"NoEquals ", '=', false, "NoEquals", ""},
      {"a=b=c", '=', true, "a", "b=c"},
      {"=x", '=', true, "", "x"},
      {"x=", '=', true, "x", ""},
      {std::string(300, 'a') + " = 1", '=', true, std::string(300, 'a'), "1"},
      {" head ; tail ", ';', true, "head", "tail"},
      {"abc;", ';', true, "abc", ""},
      {"abc", ';', false, "abc", ""},
      {"a § b", U'§', true, "a", "b"},
  };
  for (const auto& c : cases) {
    // Preset so that a row expecting an empty part fails if the function leaves its argument
    // alone.
    std::string head = "old", tail = "old";
    EXPECT_EQ(SplitAtChar(c.text, c.separator, head, tail), c.found) << c.text;
    EXPECT_EQ(head, c.head) << c.text;
    EXPECT_EQ(tail, c.tail) << c.text;
    // SplitNameValue must agree with SplitAtChar for '=', so the same rows serve both.
    if (c.separator == '=') {
      std::string name = "old", value = "old";
      EXPECT_EQ(SplitNameValue(c.text, name, value), c.found) << c.text;
      EXPECT_EQ(name, c.head) << c.text;
      EXPECT_EQ(value, c.tail) << c.text;
    }
  }
}

// Add takes a code page 1250 byte, while Contains takes a Unicode character. Being in the set is
// not enough to be a delimiter: č and the tab are contained, yet IsDelimiter refuses both.
TEST(StrUtil, CharSet) {
  CharSet set("();");
  set.Add(0xE8);  // č in code page 1250
  EXPECT_TRUE(set.Contains('('));
  EXPECT_FALSE(set.Contains('.'));
  EXPECT_TRUE(set.Contains(U'č'));
  EXPECT_FALSE(set.Contains(U'è'));  // U+00E8 is not the character 0xE8 stands for
  EXPECT_TRUE(set.IsDelimiter(';'));
  EXPECT_FALSE(set.IsDelimiter(U'č'));  // delimiters are ASCII only
  set.Add('\t');
  EXPECT_TRUE(set.Contains('\t'));
  EXPECT_FALSE(set.IsDelimiter('\t'));
}

// Positions count characters from 1, and the next position is the one after the delimiter. In
// "Čára.x" the dot is character 5, so reading goes on at 6. When the text ends without a
// delimiter, the delimiter is 0 and the position becomes the length plus 2 ("A.B" gives 5), unless
// the start was already further on.
TEST(StrUtil, ReadToken) {
  const CharSet pathDelimiters("().");
  struct Case {
    std::string text;
    CharSet delimiters;
    int start;
    std::string token, trimmed;
    char32_t delimiter;
    int next;
  } cases[] = {
      {"A.B(c)", pathDelimiters, 1, "A", "A", '.', 3},
      {"A.B(c)", pathDelimiters, 3, "B", "B", '(', 5},
      {"A.B(c)", pathDelimiters, 5, "c", "c", ')', 7},
      {"A.B(c)", pathDelimiters, 7, "", "", 0, 8},
      {"A.B(c)", pathDelimiters, 2, "", "", '.', 3},
      {"A.B", pathDelimiters, 3, "B", "B", 0, 5},
      {"", pathDelimiters, 4, "", "", 0, 4},
      {" ab . c", pathDelimiters, 1, " ab ", "ab", '.', 6},
      {"Čára.x", pathDelimiters, 1, "Čára", "Čára", '.', 6},
      {"x.Čára:y", CharSet("():."), 3, "Čára", "Čára", ':', 8},
      {"a\tb", CharSet("\t"), 1, "a\tb", "a\tb", 0, 5},
      // A start far past the end does not run the position over.
      {"ab", pathDelimiters, INT_MAX, "", "", 0, INT_MAX},
  };
  for (const auto& c : cases) {
    int pos = c.start;
    std::string token = "old";
    char32_t delimiter = 'z';
    ReadToken(c.text, c.delimiters, pos, token, delimiter);
    EXPECT_EQ(token, c.token) << c.text << " from " << c.start;
    EXPECT_EQ(delimiter, c.delimiter) << c.text << " from " << c.start;
    EXPECT_EQ(pos, c.next) << c.text << " from " << c.start;

    // ReadToken has moved the position, so it is set back. The trimming variant must advance just
    // as far, although its token is shorter.
    pos = c.start;
    ReadTokenTrim(c.text, c.delimiters, pos, token, delimiter);
    EXPECT_EQ(token, c.trimmed) << c.text << " from " << c.start;
    EXPECT_EQ(pos, c.next) << c.text << " from " << c.start;
  }
}

}  // namespace
// Names as comma text keep their places: empty items between commas stay.
TEST(StrUtil, SplitCommaText) {
  // Outside quotes a blank separates too, but blanks around a comma add no item. Inside quotes a
  // doubled quote stands for one, and text right after the closing quote joins the item, so "A"x
  // gives Ax. Four commas around one A make five items, while a blank text gives none rather than
  // one empty item.
  struct Row {
    const char* text;
    std::vector<std::string> items;
  };
  const Row rows[] = {
      {"A,B", {"A", "B"}},
      {" A , B ", {"A", "B"}},
      {"A B", {"A", "B"}},
      {"\"A B\",C", {"A B", "C"}},
      {"\"A\"\"B\"", {"A\"B"}},
      {"\"A\"x,B", {"Ax", "B"}},
      {",,A,,", {"", "", "A", "", ""}},
      {"A,", {"A", ""}},
      {"", {}},
      {"   ", {}},
  };
  for (const Row& r : rows) EXPECT_EQ(SplitCommaText(r.text), r.items) << r.text;
}

}  // namespace sulka
