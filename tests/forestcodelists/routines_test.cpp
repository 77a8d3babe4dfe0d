/*
 * Checks the text, number and date routines against tables of inputs and expected results. Where a
 * test walks such a table, SCOPED_TRACE names the case at hand, so a failing row can be found
 * while the other rows still run. Text routines of different shapes are first wrapped to one
 * signature. The routines that prepare values for SQL are covered from both sides, by the text
 * they give and by the inputs that raise EConvertError.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/base/exceptions.h"
#include "core/base/strutil.h"
#include "forestdata/codelists/util/routines.h"

namespace sulka {
namespace {

struct TextCase {
  const char* routine;
  std::function<std::string(const std::string&)> fn;
  std::string input;
  std::string expected;
};

TEST(ForestRoutines, TextCleanUpAndCodes) {
  // Turns a routine that changes its argument into one that returns the result, so both kinds fit
  // TextCase::fn. The inner lambda holds its own copy of f, since it is called after inPlace has
  // returned.
  auto inPlace = [](void (*f)(std::string&)) {
    return [f](const std::string& s) {
      std::string t = s;
      f(t);
      return t;
    };
  };
  // Similar routines differ in zeros and blanks: KeepDigits1To9 drops the zero of " 10 5 " and
  // gives "15", while KeepDigitsOrZero keeps it in "a1b20" and gives "120". DistinctListItems
  // trims an item before comparing it, drops empty ones and keeps the first place of a repeat, so
  // "a, b,a,,c," becomes "a,b,c".
  const std::vector<TextCase> cases = {
      {"RemoveBlanks", RemoveBlanks, " a b ", "ab"},
      {"RemoveBlanksOrZero", RemoveBlanksOrZero, "   ", "0"},
      {"KeepDigitsOrZero", KeepDigitsOrZero, "abc", "0"},
      {"KeepDigitsOrZero", KeepDigitsOrZero, "a1b20", "120"},
      {"KeepDigits1To9", KeepDigits1To9, " 10 5 ", "15"},
      {"KeepDigits1To9", KeepDigits1To9, "   ", ""},
      {"KeepLettersOnly", KeepLettersOnly, "a1-Bč", "aB"},
      {"DoubleApostrophes", DoubleApostrophes, "O'Neil''s", "O''Neil''''s"},
      {"CommaToDot", CommaToDot, "1,5,2", "1.5.2"},
      {"DecimalTextForSql", DecimalTextForSql, "", "null"},
      {"DecimalTextForSql", DecimalTextForSql, "12,5", "12.5"},
      {"DecimalTextForSql", DecimalTextForSql, "-3", "-3"},
      {"RemoveDiacritics", RemoveDiacritics, "Žluťoučký kůň úpěl ďábelské ódy", "Zlutoucky kun upel dabelske ody"},
      {"RemoveDiacritics", RemoveDiacritics, "ĹŔĽÖ äß", "LRLO äß"},
      {"NormalizeOznaceni", inPlace(NormalizeOznaceni), "1", " 1 "},
      {"NormalizeOznaceni", inPlace(NormalizeOznaceni), "1a", " 1a"},
      {"NormalizeOznaceni", inPlace(NormalizeOznaceni), "12", "12 "},
      {"NormalizeOznaceni", inPlace(NormalizeOznaceni), "A b", " ab"},
      {"NormalizeOznaceni", inPlace(NormalizeOznaceni), "123", "123"},
      {"NormalizeOznaceni", inPlace(NormalizeOznaceni), "1 2 3", "1 2 3"},
      {"NormalizeOznaceniNoZero", NormalizeOznaceniNoZero, "", " "},
      {"NormalizeOznaceniNoZero", NormalizeOznaceniNoZero, "01", " 1 "},
      {"NormalizeOznaceniList", NormalizeOznaceniList, "1\\2a/B", " 1 / 2a/ b "},
      {"NormalizeShortCode", inPlace(NormalizeShortCode), "XXX", "XXX"},
      {"NormalizeShortCode", inPlace(NormalizeShortCode), "xxx", "xxx"},
      {"NormalizeShortCode", inPlace(NormalizeShortCode), "AB", " ab"},
      {"NormalizeShortCode", inPlace(NormalizeShortCode), "12", "12"},
      {"NormalizeShortCode3", inPlace(NormalizeShortCode3), "A", " a "},
      {"NormalizeDrevinaCode", inPlace(NormalizeDrevinaCode), "s m", "SM "},
      {"NormalizeDrevinaCode", inPlace(NormalizeDrevinaCode), "", "   "},
      {"NormalizeDrevinaCode", inPlace(NormalizeDrevinaCode), "smrk", "SMRK"},
      {"DistinctListItems", [](const std::string& s) { return DistinctListItems(U',', s); }, "a, b,a,,c,", "a,b,c"},
      {"DistinctListItems", [](const std::string& s) { return DistinctListItems(U',', s); }, "", ""},
      {"InsertBeforeNmdDto", [](const std::string& s) { return InsertBeforeNmdDto(s, "X "); }, "a DTO:1 NMD:2",
       "a DTO:1 X NMD:2"},
      {"InsertBeforeNmdDto", [](const std::string& s) { return InsertBeforeNmdDto(s, "X "); }, "a DTO:1", "a X DTO:1"},
      {"InsertBeforeNmdDto", [](const std::string& s) { return InsertBeforeNmdDto(s, "X"); }, "a", "aX"},
      {"InsertBeforeLastChar", [](const std::string& s) { return InsertBeforeLastChar(s, U'.', "1"); }, "a.b.FNR",
       "a.b1.FNR"},
      {"InsertBeforeLastChar", [](const std::string& s) { return InsertBeforeLastChar(s, U'.', "1"); }, "SADA",
       "SADA1"},
      {"InsertBeforeFirst", [](const std::string& s) { return InsertBeforeFirst(s, "=", "X"); }, "a=b=c", "aX=b=c"},
      {"InsertBeforeFirst", [](const std::string& s) { return InsertBeforeFirst(s, "=", "X"); }, "ab", "abX="},
      {"BeforeLastChar", [](const std::string& s) { return BeforeLastChar(s, U'\\'); }, "C:\\a\\b.db", "C:\\a"},
      {"AfterLastChar", [](const std::string& s) { return AfterLastChar(s, U'\\'); }, "C:\\a\\b.db", "b.db"},
      {"BeforeFirstChar", [](const std::string& s) { return BeforeFirstChar(s, U'č'); }, "ačbčc", "a"},
      {"AfterFirstChar", [](const std::string& s) { return AfterFirstChar(s, U'č'); }, "ačbčc", "bčc"},
      {"AfterFirstChar", [](const std::string& s) { return AfterFirstChar(s, U'x'); }, "abc", "abc"},
      {"RemoveTrailingChar", [](const std::string& s) { return RemoveTrailingChar(s, U'/'); }, "a//", "a/"},
      {"RemoveTrailingChars", [](const std::string& s) { return RemoveTrailingChars(s, U'/'); }, "a//", "a"},
      {"RemoveChar", [](const std::string& s) { return RemoveChar(s, U'ř'); }, "řeřicha", "eicha"},
      {"PadLeft", [](const std::string& s) { return PadLeft(s, 3, U' '); }, "č", "  č"},
      {"PadLeft", [](const std::string& s) { return PadLeft(s, 2, U'0'); }, "123", "123"},
      {"PadRight", [](const std::string& s) { return PadRight(s, 3, U'.'); }, "ab", "ab."},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(std::string(c.routine) + " \"" + c.input + "\"");
    EXPECT_EQ(c.fn(c.input), c.expected);
  }
}

TEST(ForestRoutines, TextTests) {
  struct Case {
    const char* routine;
    bool (*fn)(std::string_view);
    const char* input;
    bool expected;
  };
  // Blanks count differently by routine: IsDigitsOnly accepts the outer ones of " 12 " but not the
  // inner one of "1 2", while IsOznaceni3 wants the padding itself, so " 1a" passes and "1a" does
  // not.
  const Case cases[] = {
      {"IsLettersBlanksDashes", IsLettersBlanksDashes, "  ", true},
      {"IsLettersBlanksDashes", IsLettersBlanksDashes, "Ab - c", true},
      {"IsLettersBlanksDashes", IsLettersBlanksDashes, "Ab1", false},
      {"IsLettersBlanksDashes", IsLettersBlanksDashes, "Žluťoučký kůň", true},
      {"IsLettersBlanksDashes", IsLettersBlanksDashes, "Ř2", false},
      {"IsLettersBlanksDashes", IsLettersBlanksDashes, "Čb", true},
      {"IsDigitsOnly", IsDigitsOnly, " 12 ", true},
      {"IsDigitsOnly", IsDigitsOnly, "  ", false},
      {"IsDigitsOnly", IsDigitsOnly, "1 2", false},
      {"IsDigitsAndSlashes", IsDigitsAndSlashes, "1/2/", true},
      {"IsDigitsAndSlashes", IsDigitsAndSlashes, "", false},
      {"IsLesTypCode", IsLesTypCode, " 5 K 1", true},
      {"IsLesTypCode", IsLesTypCode, "5k1", false},
      {"IsLesTypCode", IsLesTypCode, "5K12", false},
      {"IsOznaceni3", IsOznaceni3, " 1a", true},
      {"IsOznaceni3", IsOznaceni3, "12 ", true},
      {"IsOznaceni3", IsOznaceni3, "1A ", false},
      {"IsOznaceni3", IsOznaceni3, "1a", false},
      {"IsOznaceniList", IsOznaceniList, " 1a/12 /", true},
      {"IsOznaceniList", IsOznaceniList, " 1a//12 ", false},
      {"IsOznaceniList", IsOznaceniList, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.routine) + " \"" + c.input + "\"");
    EXPECT_EQ(c.fn(c.input), c.expected);
  }
}

TEST(ForestRoutines, SplittingIntoParts) {
  // The old entry shows that SplitMultiValue replaces the contents of the vector instead of adding
  // to them. Two separators in a row leave an empty part between a and b, so later parts keep
  // their positions.
  std::vector<std::string> parts{"old"};
  SplitMultiValue(parts, "a@$&@$&b");
  EXPECT_EQ(parts, (std::vector<std::string>{"a", "", "b"}));
  SplitMultiValue(parts, "");
  EXPECT_EQ(parts, (std::vector<std::string>{""}));
  // The first separator splits and the second stays in the rest. Without a separator the whole
  // text is the first part.
  EXPECT_EQ(SplitAtFirst("a::b::c", "::"), (std::pair<std::string, std::string>{"a", "b::c"}));
  EXPECT_EQ(SplitAtFirst("abc", "::"), (std::pair<std::string, std::string>{"abc", ""}));
}

TEST(ForestRoutines, OlderCodePagesGiveTheirLetters) {
  // "Žluťoučký kůň" in code page 852 as the exchange files wrote it, and
  // the letters of the third table; a byte of neither table is taken as
  // code page 1250, ASCII stays.
  EXPECT_EQ(Cp852ToCp1250("\xA6\x6C\x75\x9C\x6F\x75\x9F\x6B\xEC\x20\x6B\x85\xE5"), "Žluťoučký kůň");
  EXPECT_EQ(Cp852ToCp1250("\xE2\x93"), "Öö");
  EXPECT_EQ(Cp852ToCp1250("\x99"), "™");
  EXPECT_EQ(CodeTable3ToCp1250("\xC5\xE0\xE5"), "Áŕĺ");
  EXPECT_EQ(CodeTable3ToCp1250("abc"), "abc");
}

TEST(ForestRoutines, Numbers) {
  EXPECT_EQ(DigitsToInt("č. 12a3"), 123);
  EXPECT_EQ(DigitsToInt("abc"), 0);
  // Eleven digits exceed the range of a 32-bit integer, and the answer is then 0, the same as for
  // a text without digits.
  EXPECT_EQ(DigitsToInt("99999999999"), 0);
  EXPECT_EQ(StrToFloatOrZero(" "), 0.0);
  EXPECT_EQ(StrToFloatOrZero(" 1 2.5"), 12.5);
  EXPECT_EQ(StrToFloatOrZero("x"), 0.0);
  // At two decimals 1.004 counts as 1.00, while 1.006 rounds to 1.01 and differs.
  EXPECT_TRUE(SameValueToDecimals(2, 1.004, 1.0));
  EXPECT_FALSE(SameValueToDecimals(2, 1.006, 1.0));
  // A difference of 1e-7 still passes with nine decimals asked for, so the comparison is coarser
  // than that count.
  EXPECT_TRUE(SameValueToDecimals(9, 1.0000001, 1.0));
  EXPECT_TRUE(SameValueToDecimals(0, 1.4, 1.0));
  EXPECT_EQ(MaxInt2(3, -4), 3);
  EXPECT_EQ(MinInt2(3, -4), -4);

  struct Power {
    double base, exponent, expected;
  };
  // A base of 1e-40 with a fractional exponent gives a fixed limit instead of the power: -2.5
  // yields 1e30, where the power would be 1e100. The tolerance below is relative for results above
  // 1 and an absolute 1e-9 for smaller ones.
  for (const Power& p : {Power{3, 2, 9}, Power{2, 5, 32}, Power{4, 0.5, 2}, Power{0.25, 0.5, 0.5},
                         Power{1e-40, 3.0, 1e-120}, Power{1e-40, 2.5, 0}, Power{1e-40, -2.5, 1e30}}) {
    SCOPED_TRACE(p.base);
    EXPECT_NEAR(PowerFast(p.base, p.exponent), p.expected, 1e-9 * std::max(1.0, p.expected));
  }

  EXPECT_DOUBLE_EQ(RoundTo6Decimals(1.23456749), 1.234567);
  struct Round {
    int exponent;
    double x, expected;
  };
  // The exponent names the place that is rounded to: 2 means hundreds, -1 tenths. Halves go away
  // from zero, so 150 gives 200 and -150 gives -200. 2.4999999995 becomes 3, so a value a tiny
  // error below the half is rounded as if it were the half.
  for (const Round& r : {Round{2, 149.99, 100}, Round{2, 150, 200}, Round{0, 2.4999999995, 3}, Round{-1, 0.25, 0.3},
                         Round{2, -150, -200}, Round{0, -2.4, -2}}) {
    SCOPED_TRACE(r.x);
    EXPECT_DOUBLE_EQ(RoundToPowerOf10(r.exponent, r.x), r.expected);
  }
}

TEST(ForestRoutines, OracleDates) {
  struct Case {
    const char* input;
    const char* expected;
  };
  // The quotes belong to the result, while null stands without them. The day is padded to two
  // digits and the month becomes its Czech abbreviation; a month outside 1 to 12 or a missing year
  // gives null.
  for (const Case& c : {Case{"5.3.2005", "'05-BŘE-2005'"}, Case{"15. 12 .1999", "'15-PRO-1999'"},
                        Case{"1.7.2000", "'01-ČVC-2000'"}, Case{"1.13.2000", "null"}, Case{"1.0.2000", "null"},
                        Case{"1.3", "null"}, Case{"", "null"}}) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(DateToOracleText(c.input), c.expected);
  }
}

// Whatever goes into an SQL text is checked: a value that is not what it
// claims to be is refused instead of changing the statement.
TEST(ForestRoutines, SqlTextHelpersRefuseWhatIsNoValue) {
  // Plain numbers that make no date give null, as 1.13.2000 does in OracleDates, but foreign
  // characters or a three-digit day raise the error. The length 3 is needed in the last case:
  // without it the text would end at the zero byte and hold just "a".
  const std::vector<std::function<std::string()>> refused = {
      [] { return DecimalTextForSql("1; drop table x"); },
      [] { return DecimalTextForSql("1,2,3"); },
      [] { return DecimalTextForSql("abc"); },
      [] { return DateToOracleText("1.x.2000"); },
      [] { return DateToOracleText("1'.3.2000"); },
      [] { return DateToOracleText("1.3.2000' or '1'='1"); },
      [] { return DateToOracleText("123.3.2000"); },
      [] { return DoubleApostrophes(std::string("a\0b", 3)); },
  };
  for (size_t i = 0; i < refused.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_THROW(refused[i](), EConvertError);
  }
}

TEST(ForestRoutines, ComputerNameCanBePlayed) {
  // Read before the name is replaced, to have something to compare with at the end.
  const std::string system = GetComputerNameText();
  EXPECT_FALSE(system.empty());
  SetComputerNameText("STANICE7");
  EXPECT_EQ(GetComputerNameText(), "STANICE7");
  // Bringing the system name back also matters to later tests in the same process, since the
  // setting outlives this test.
  SetComputerNameText("");
  EXPECT_EQ(GetComputerNameText(), system);
}

}  // namespace
}  // namespace sulka
