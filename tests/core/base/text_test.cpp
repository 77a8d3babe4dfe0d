/*
 * Checks conversion between UTF-8 and code page 1250, decoding of malformed bytes, case mapping
 * and several kinds of comparison. The code page table is held against the system's iconv, and the
 * remaining tests use tables of expected results. Bytes that are not valid UTF-8 are treated
 * differently by purpose: they decode to U+FFFD, become '?' in code page 1250, and pass through
 * case mapping unchanged.
 */
#include "core/base/text.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

namespace sulka {
namespace {

// The sentence contains all fifteen accented Czech letters, so each of them goes through the
// conversion and case tests. The upper-case form must match it letter for letter.
const char* const kCzech = "Příliš žluťoučký kůň úpěl ďábelské ódy";
const char* const kCzechUpper = "PŘÍLIŠ ŽLUŤOUČKÝ KŮŇ ÚPĚL ĎÁBELSKÉ ÓDY";

// Code page 1250 assigns no character to these five bytes, and iconv may refuse them. The
// comparison with iconv skips them, and a separate test fixes their values.
bool IsUndefined1250(int b) { return b == 0x81 || b == 0x83 || b == 0x88 || b == 0x90 || b == 0x98; }

// The system's iconv serves as an independent copy of the code page.
std::string IconvToUtf8(unsigned char byte) {
  iconv_t cd = iconv_open("UTF-8", "CP1250");
  // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in a
  // function that returns a string.
  EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1));
  char in = static_cast<char>(byte);
  char out[8];
  char* inp = &in;
  char* outp = out;
  size_t inLeft = 1, outLeft = sizeof out;
  // iconv moves outp past what it wrote, so the result is the range from out to outp. One
  // character of this code page takes at most three bytes in UTF-8.
  const size_t r = iconv(cd, &inp, &inLeft, &outp, &outLeft);
  iconv_close(cd);
  // No single byte converts to this text, so a failed conversion shows up as a mismatch in the
  // caller.
  if (r == static_cast<size_t>(-1)) return "<error>";
  return std::string(out, outp);
}

TEST(Cp1250, TableAgreesWithIconv) {
  for (int b = 0; b < 256; ++b) {
    if (IsUndefined1250(b)) continue;
    // Built with a length, so byte 0 makes a text of one character instead of an empty one.
    const std::string one(1, static_cast<char>(b));
    EXPECT_EQ(Cp1250ToUtf8(one), IconvToUtf8(static_cast<unsigned char>(b))) << "byte " << b;
  }
}

// Each undefined byte maps to the code point of the same number and back, which is what lets all
// 256 bytes make the round trip.
TEST(Cp1250, UndefinedBytesAreC1Controls) {
  for (int b : {0x81, 0x83, 0x88, 0x90, 0x98}) {
    EXPECT_EQ(Cp1250ToUnicode(static_cast<unsigned char>(b)), static_cast<char32_t>(b));
    EXPECT_EQ(UnicodeToCp1250(static_cast<char32_t>(b)), b);
  }
}

TEST(Cp1250, EveryByteRoundTrips) {
  std::string all;
  for (int b = 0; b < 256; ++b) {
    all += static_cast<char>(b);
    EXPECT_EQ(UnicodeToCp1250(Cp1250ToUnicode(static_cast<unsigned char>(b))), b);
  }
  const std::string utf8 = Cp1250ToUtf8(all);
  // Counts characters, not bytes: each of the 256 bytes becomes one character, though many of them
  // take two or three bytes in UTF-8.
  EXPECT_EQ(Utf8Length(utf8), 256u);
  EXPECT_EQ(Utf8ToCp1250(utf8), all);
}

TEST(Cp1250, CzechSampleRoundTrips) {
  const std::string bytes = Utf8ToCp1250(kCzech);
  EXPECT_EQ(bytes.size(), Utf8Length(kCzech));
  EXPECT_EQ(bytes.substr(0, 3), "P\xF8\xED");  // P ř í
  EXPECT_EQ(Cp1250ToUtf8(bytes), kCzech);
}

// UnicodeToCp1250 answers -1 for a character the code page lacks, and Utf8ToCp1250 writes '?' in
// its place. A character outside the basic plane gives a single '?', although it has four bytes.
TEST(Cp1250, UnmappableBecomesQuestionMark) {
  struct Case {
    const char* utf8;
    const char* bytes;
  } cases[] = {
      {"€", "\x80"},
      {"中", "?"},
      {"a中b", "a?b"},
      {"😀", "?"},       // outside the basic plane
      {"ÿ", "?"},        // Latin-1 letter that 1250 lacks
      {"\xC3", "?"},     // truncated sequence
      {"x\xFFy", "x?y"}, // byte that never starts a sequence
  };
  for (const auto& c : cases) EXPECT_EQ(Utf8ToCp1250(c.utf8), c.bytes) << c.utf8;
  EXPECT_EQ(UnicodeToCp1250(U'中'), -1);
  EXPECT_EQ(UnicodeToCp1250(0x1F600), -1);
  EXPECT_EQ(UnicodeToCp1250(0xFFFF), -1);
}

// Each byte that belongs to no valid sequence gives one U+FFFD, and decoding goes on with the very
// next byte. So E2 82 followed by x gives two replacements and then the x, which is not swallowed.
TEST(Utf8, DecodesAndFlagsMalformedBytes) {
  struct Case {
    std::string text;
    std::vector<char32_t> cps;
  } cases[] = {
      {"", {}},
      {"až€😀", {U'a', U'ž', U'€', 0x1F600}},
      {"\xEF\xBF\xBD", {0xFFFD}},                     // a real replacement character
      {"\x80" "a", {0xFFFD, U'a'}},                   // stray continuation byte
      {"\xC0\xAF", {0xFFFD, 0xFFFD}},                 // overlong "/"
      {"\xE0\x80\xAF", {0xFFFD, 0xFFFD, 0xFFFD}},     // overlong
      {"\xED\xA0\x80", {0xFFFD, 0xFFFD, 0xFFFD}},     // surrogate
      {"\xF4\x90\x80\x80", {0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD}},  // past U+10FFFF
      {"\xE2\x82", {0xFFFD, 0xFFFD}},                 // truncated at the end
      {"\xE2\x82x", {0xFFFD, 0xFFFD, U'x'}},          // truncated inside
      {std::string("a\0b", 3), {U'a', 0, U'b'}},
  };
  for (const auto& c : cases) {
    std::vector<char32_t> got;
    size_t pos = 0;
    while (pos < c.text.size()) got.push_back(Utf8Next(c.text, pos));
    EXPECT_EQ(got, c.cps) << c.text;
    EXPECT_EQ(Utf8Length(c.text), c.cps.size()) << c.text;
    // The whole text at once decodes the same.
    EXPECT_EQ(Utf8ToU32(c.text), std::u32string(got.begin(), got.end())) << c.text;
  }
}

TEST(Utf8, AppendEncodesAndReplacesNonCharacters) {
  // The rows sit on both sides of each change in length: 7F and 80, 7FF and 800, FFFF and 10000.
  // Surrogates and values past 10FFFF are written as U+FFFD, the bytes EF BF BD.
  struct Case {
    char32_t cp;
    const char* utf8;
  } cases[] = {
      {U'a', "a"},          {0x7F, "\x7F"},         {0x80, "\xC2\x80"},   {U'ř', "ř"},
      {0x7FF, "\xDF\xBF"},  {0x800, "\xE0\xA0\x80"}, {U'€', "€"},         {0xFFFF, "\xEF\xBF\xBF"},
      {0x10000, "\xF0\x90\x80\x80"},                  {0x10FFFF, "\xF4\x8F\xBF\xBF"},
      {0xD800, "\xEF\xBF\xBD"},                       {0x110000, "\xEF\xBF\xBD"},
  };
  for (const auto& c : cases) {
    std::string out;
    Utf8Append(out, c.cp);
    EXPECT_EQ(out, c.utf8) << std::hex << static_cast<uint32_t>(c.cp);
    // Encoding the character twice in one call must equal two single results, so the bulk function
    // follows the same replacement rules.
    EXPECT_EQ(U32ToUtf8(std::u32string(2, c.cp)), out + out) << std::hex << static_cast<uint32_t>(c.cp);
  }
}

TEST(Utf8, OffsetsAndSubstringsCountCodePoints) {
  const std::string s = "kůň€x";  // k=1, ů=2, ň=2, €=3, x=1 bytes
  EXPECT_EQ(Utf8Length(s), 5u);
  // Byte offset of each character: the lengths 1, 2, 2, 3 and 1 add up to 1, 3, 5, 8 and 9. An
  // index past the end stays at 9, the size of the text, which is why substrings starting there
  // are empty.
  const size_t offsets[] = {0, 1, 3, 5, 8, 9, 9, 9};
  for (size_t i = 0; i < std::size(offsets); ++i) EXPECT_EQ(Utf8Offset(s, i), offsets[i]) << i;
  EXPECT_EQ(Utf8Substr(s, 1, 2), "ůň");
  EXPECT_EQ(Utf8Substr(s, 2), "ň€x");
  EXPECT_EQ(Utf8Substr(s, 3, 100), "€x");
  EXPECT_EQ(Utf8Substr(s, 5), "");
  EXPECT_EQ(Utf8Substr(s, 99, 1), "");
  EXPECT_EQ(Utf8Substr(s, 0, 0), "");
  EXPECT_TRUE(IsAscii("plain text 123"));
  EXPECT_TRUE(IsAscii(""));
  EXPECT_FALSE(IsAscii("kůň"));
}

TEST(Case, CzechSample) {
  EXPECT_EQ(UpperCase(kCzech), kCzechUpper);
  EXPECT_EQ(LowerCase(kCzechUpper), "příliš žluťoučký kůň úpěl ďábelské ódy");
  // The ASCII functions leave accented letters alone, so the result has mixed case.
  EXPECT_EQ(AsciiUpperCase(kCzech), "PříLIš žLUťOUčKý Kůň úPěL ďáBELSKé óDY");
  EXPECT_EQ(AsciiLowerCase(kCzechUpper), "pŘÍliŠ ŽluŤouČkÝ kŮŇ ÚpĚl ĎÁbelskÉ Ódy");
}

TEST(Case, EveryCp1250LetterKeepsACp1250Partner) {
  // Upper-casing a text read from a 1250 file must not produce characters
  // the file cannot hold again.
  for (int b = 0; b < 256; ++b) {
    const char32_t cp = Cp1250ToUnicode(static_cast<unsigned char>(b));
    EXPECT_GE(UnicodeToCp1250(UpperChar(cp)), 0) << "byte " << b;
    EXPECT_GE(UnicodeToCp1250(LowerChar(cp)), 0) << "byte " << b;
  }
  // Unicode's upper case of the micro sign is the Greek capital Mu, which code page 1250 lacks, so
  // the sign has to stay as it is.
  EXPECT_EQ(UpperChar(U'µ'), U'µ');
}

TEST(Case, SingleCharacters) {
  struct Case {
    char32_t lower, upper;
  } pairs[] = {
      {U'a', U'A'}, {U'z', U'Z'}, {U'č', U'Č'}, {U'ř', U'Ř'}, {U'ů', U'Ů'},
      {U'ď', U'Ď'}, {U'ľ', U'Ľ'}, {U'ő', U'Ő'}, {U'ą', U'Ą'}, {U'ж', U'Ж'},
  };
  for (const auto& p : pairs) {
    SCOPED_TRACE("row " + std::to_string(&p - &pairs[0]));
    EXPECT_EQ(UpperChar(p.lower), p.upper);
    EXPECT_EQ(LowerChar(p.upper), p.lower);
    // Mapping a letter that already has the wanted case must change nothing.
    EXPECT_EQ(UpperChar(p.upper), p.upper);
    EXPECT_EQ(LowerChar(p.lower), p.lower);
  }
  // One character in, one out: no expansion of sharp s.
  EXPECT_EQ(UpperChar(U'ß'), U'ß');
  EXPECT_EQ(UpperCase("Straße"), "STRAßE");
  for (char32_t c : {U'1', U'_', U'@', U'[', U'€', U'中'}) {
    EXPECT_EQ(UpperChar(c), c);
    EXPECT_EQ(LowerChar(c), c);
  }
}

TEST(Case, MalformedBytesSurviveCaseMapping) {
  // The literal is split because b is a hexadecimal digit and would otherwise be read as part of
  // the escape. The final C3 starts a sequence that never continues, and it is kept too.
  EXPECT_EQ(UpperCase("a\xFF" "b\xC3"), "A\xFF" "B\xC3");
  EXPECT_EQ(LowerCase("\x80Č"), "\x80č");
}

TEST(Compare, AsciiCaseInsensitive) {
  // Folding up decides the order of "_x" and "Zx": '_' is 5F and 'Z' is 5A, so '_' comes later,
  // while against a lower-case z (7A) it would come first. Ž and ž are not folded and differ in
  // their second byte, BD against BE.
  struct Case {
    const char* a;
    const char* b;
    int sign;
  } cases[] = {
      {"Name", "NAME", 0}, {"name", "names", -1}, {"", "", 0},         {"", "a", -1},
      {"abc", "ABD", -1},  {"b", "A", 1},         {"_x", "Zx", 1},     // letters fold up, "_" follows "Z"
      {"Ž", "ž", -1},      // only ASCII letters fold
  };
  for (const auto& c : cases) {
    const int r = CompareTextAscii(c.a, c.b);
    // Only the sign of the result is compared; its size carries no meaning.
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
    EXPECT_EQ(SameTextAscii(c.a, c.b), c.sign == 0) << c.a << " vs " << c.b;
  }
}

// Accented letters fold as well. Malformed bytes are equal only when the bytes themselves are: FF
// and FE both decode to U+FFFD and still differ, as does a real U+FFFD from an FF.
TEST(Compare, SameTextUpper) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  } cases[] = {
      {"PROPERTIES", "properties", true},
      {"Žluťoučký", "ŽLUŤOUČKÝ", true},
      {kCzech, kCzechUpper, true},
      {"kůň", "kun", false},
      {"kůň", "kůňe", false},
      {"kůňe", "kůň", false},
      {"", "", true},
      {"\xFF", "\xFF", true},   // identical unreadable bytes
      {"\xFF", "\xFE", false},  // different unreadable bytes
      {"\xEF\xBF\xBD", "\xFF", false},
  };
  for (const auto& c : cases) EXPECT_EQ(SameTextUpper(c.a, c.b), c.same) << c.a << " vs " << c.b;
}

int Sign(int v) { return (v > 0) - (v < 0); }

TEST(Collation, CzechOrder) {
  // č, ř, š and ž are letters of their own, so "rys" precedes "řeka" whatever follows the first
  // letter. ď and ň count as d and n until the rest is equal, so "dub" against "ďas" is decided by
  // u and a, and "dub" comes later.
  struct Case {
    const char* a;
    const char* b;
    int text;  // CompareTextLocale, case ignored
    int str;   // CompareStrLocale, case significant
  } cases[] = {
      {"hrad", "chata", -1, -1},  // "ch" after "h"
      {"chata", "i", -1, -1},
      {"Chata", "chata", 0, 1},   // lower case first
      {"Ch", "CH", 0, -1},
      {"cop", "čáp", -1, -1},     // č after c whatever follows
      {"rys", "řeka", -1, -1},
      {"sova", "šum", -1, -1},
      {"zub", "žába", -1, -1},
      {"a", "á", -1, -1},         // accents count
      {"á", "b", -1, -1},
      {"dub", "ďas", 1, 1},       // ď, ň, ť are d, n, t with an accent
      {"nebe", "ňadro", 1, 1},
      {"", "a", -1, -1},
      {"abc", "abc", 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Sign(CompareTextLocale(c.a, c.b)), c.text) << c.a << " vs " << c.b;
    // With the arguments swapped the sign must turn round, or sorting with this comparison would
    // not be reliable.
    EXPECT_EQ(Sign(CompareTextLocale(c.b, c.a)), -c.text) << c.b << " vs " << c.a;
    EXPECT_EQ(Sign(CompareStrLocale(c.a, c.b)), c.str) << c.a << " vs " << c.b;
    EXPECT_EQ(Sign(CompareStrLocale(c.b, c.a)), -c.str) << c.b << " vs " << c.a;
  }
}

TEST(Collation, SortsCzechWords) {
  std::vector<std::string> words = {"žába", "Čáp", "chata", "hrad", "cop", "Ivan", "řeka", "rys", "Šum", "sova", "ahoj"};
  // No two words are equal when case is ignored, so only one order is correct, even though
  // std::sort does not keep equal items in place.
  std::sort(words.begin(), words.end(),
            [](const std::string& a, const std::string& b) { return CompareTextLocale(a, b) < 0; });
  const std::vector<std::string> expected = {"ahoj", "cop", "Čáp", "hrad", "chata", "Ivan", "rys", "řeka", "sova", "Šum", "žába"};
  EXPECT_EQ(words, expected);
}

TEST(Collation, WorksOnOtherThreads) {
  int r = 0;
  std::thread t([&] { r = CompareTextLocale("hrad", "chata"); });
  // The join must come before r is read: it ends the other thread's write, without which the two
  // accesses would race.
  t.join();
  EXPECT_LT(r, 0);
}

// The order is that of the code page bytes, not of the alphabet: Š is 8A and comes before Č, which
// is C8.
TEST(Compare, Bytes1250) {
  struct Case {
    const char* a;
    const char* b;
    int sign;
  } cases[] = {
      {"abc", "abc", 0},
      {"abc", "abd", -1},
      {"ab", "abc", -1},
      {"B", "a", -1},    // case significant, upper case bytes first
      {"z", "č", -1},    // 7A < E8
      {"č", "ř", -1},    // E8 < F8
      {"Š", "Č", -1},    // 8A < C8
      {"ž", "á", -1},    // 9E < E1
      {"ý", "ř", 1},     // FD > F8
      {"€", "a", 1},     // 80 > 61
      {"中", "?", 0},    // unmappable compares as its '?'
      {"", "", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Sign(CompareBytes1250(c.a, c.b)), c.sign) << c.a << " vs " << c.b;
    EXPECT_EQ(Sign(CompareBytes1250(c.b, c.a)), -c.sign) << c.b << " vs " << c.a;
    // std::string compares its characters as unsigned bytes, so it gives an independent answer in
    // which bytes from 80 up come after ASCII.
    const std::string ba = Utf8ToCp1250(c.a), bb = Utf8ToCp1250(c.b);
    EXPECT_EQ(Sign(ba.compare(bb)), c.sign) << "bytes of " << c.a << " vs " << c.b;
  }
}

}  // namespace
}  // namespace sulka
