/*
 * Checks conversion between UTF-8 and four Central European code pages, recognition of the page a
 * text was written in, and folding of accented letters to plain ones. Expected values come from
 * rows of literals, from iconv and from round trips. Much of the input is written as UTF-8 and
 * encoded by Enc, so many recognition results also rest on the encoder that the table tests check.
 * The tests share constants and helpers but no changing state, so they can run in any order. The
 * accented literals need the source to be read as UTF-8.
 */
#include "core/base/codepage.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <string>

#include "core/base/text.h"

namespace sulka {
namespace {

// Holds all fifteen lowercase accented letters of Czech and no uppercase accented one.
const char* const kPangram = "Příliš žluťoučký kůň úpěl ďábelské ódy";
// Also has ä, which recognition does not count as a letter (see byte 0x84 in LetterChecks). The
// text is still recognised because its first word, "Kŕdeľ", settles the page before "mäso" is
// reached.
const char* const kSlovak =
    "Kŕdeľ šťastných ďatľov učí pri ústí Váhu mĺkveho koňa obhrýzať kôru a žrať čerstvé mäso.";

// The accented letters recognition knows, but for Ö, which the DOS pages
// replace by Ô, and Ĺ, which Kamenický lacks among them.
const char* const kLettersCommon = "ÁÉÍÓŔÚÝáéíĺóŕúýČĎĚĽŇŘŠŤŮŽčďěňöřšťůžľ";

// The round-trip and page-to-page tests loop over this list, so a page added here must map all 256
// bytes reversibly and hold every letter of the text in TextsBetweenAllPages.
const CodePage kPages[] = {CodePage::Win1250, CodePage::Cp852, CodePage::Iso88592, CodePage::Kamenicky};

// A character the page lacks becomes "?" without any error, so a row that uses this must pick text
// that fits its page.
std::string Enc(const std::string& utf8, CodePage page) { return Utf8ToCodePage(utf8, page); }

// The string starts with a NUL byte, so it has to be passed with its length and not as a C string.
// The counter is an int because an unsigned char would wrap before reaching 256.
std::string AllBytes() {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  return all;
}

// The system's iconv serves as an independent copy of the pages it knows.
std::string IconvToUtf8(const char* from, unsigned char byte) {
  // A failed open is reported with EXPECT, since ASSERT cannot be used in a function that returns
  // a value. The markers returned on failure differ from any single converted character, so the
  // caller's comparison fails too.
  iconv_t cd = iconv_open("UTF-8", from);
  EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1)) << from;
  if (cd == reinterpret_cast<iconv_t>(-1)) return "<no iconv>";
  char in = static_cast<char>(byte);
  char out[8];
  char* inp = &in;
  char* outp = out;
  size_t inLeft = 1, outLeft = sizeof out;
  // iconv moves outp past what it wrote, so the result is the range from out to outp. Its length
  // comes from the pointers, which keeps byte 0x00 as a string of one character. Eight bytes are
  // ample, as a UTF-8 character takes at most four.
  const size_t r = iconv(cd, &inp, &inLeft, &outp, &outLeft);
  iconv_close(cd);
  if (r == static_cast<size_t>(-1)) return "<error>";
  return std::string(out, outp);
}

// --- Tables -----------------------------------------------------------------

TEST(CodePageTables, AgreeWithIconv) {
  struct Case {
    CodePage page;
    const char* iconvName;
    int firstByte;
  } cases[] = {
      {CodePage::Cp852, "CP852", 0x00},
      {CodePage::Iso88592, "ISO-8859-2", 0x00},
      {CodePage::Kamenicky, "CP437", 0xB0},  // Kamenický keeps 437 from B0 on
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.iconvName);
    for (int b = c.firstByte; b < 256; ++b) {
      EXPECT_EQ(CodePageToUtf8(std::string(1, static_cast<char>(b)), c.page),
                IconvToUtf8(c.iconvName, static_cast<unsigned char>(b)))
          << c.iconvName << " byte " << b;
    }
  }
}

// Covers the 48 bytes from 0x80 to 0xAF, just below where the comparison with CP437 begins.
// Position in the literal gives the byte: the first letter, Č, is 0x80, and á, at index 32, is
// 0xA0.
TEST(CodePageTables, KamenickyLetters) {
  std::string bytes;
  for (int b = 0x80; b < 0xB0; ++b) bytes += static_cast<char>(b);
  EXPECT_EQ(CodePageToUtf8(bytes, CodePage::Kamenicky), "ČüéďäĎŤčěĚĹÍľĺÄÁÉžŽôöÓůÚýÖÜŠĽÝŘťáíóúňŇŮÔšřŕŔ¼§«»");
}

TEST(CodePageTables, EveryByteRoundTrips) {
  const std::string all = AllBytes();
  for (const CodePage page : kPages) {
    const std::string utf8 = CodePageToUtf8(all, page);
    // One character per byte, so none is dropped or merged. Getting the same bytes back then shows
    // that no two bytes share a character: the second of such a pair would return as the first.
    // Bytes without an assigned character need a mapping of their own as well, or they would come
    // back as "?".
    EXPECT_EQ(Utf8Length(utf8), 256u) << static_cast<int>(page);
    EXPECT_EQ(Utf8ToCodePage(utf8, page), all) << static_cast<int>(page);
    EXPECT_EQ(ConvertCodePage(all, page, page), all) << static_cast<int>(page);
    for (int b = 0; b < 256; ++b) {
      EXPECT_EQ(UnicodeToCodePage(CodePageToUnicode(static_cast<unsigned char>(b), page), page), b)
          << static_cast<int>(page) << " byte " << b;
    }
  }
}

// One "?" stands for a whole character, not for each of its bytes: 中 takes three bytes in UTF-8,
// yet "a中b" gives "a?b". Broken input gives "?" as well and the text after it is still converted.
TEST(CodePageTables, UnmappableBecomesQuestionMark) {
  struct Case {
    const char* utf8;
    CodePage page;
    const char* bytes;
  } cases[] = {
      {"€", CodePage::Cp852, "?"},
      {"€", CodePage::Iso88592, "?"},
      {"€", CodePage::Kamenicky, "?"},
      {"a中b", CodePage::Kamenicky, "a?b"},
      {"ő", CodePage::Kamenicky, "?"},
      {"ő", CodePage::Cp852, "\x8B"},
      {"░", CodePage::Iso88592, "?"},
      {"░", CodePage::Kamenicky, "\xB0"},
      {"😀", CodePage::Cp852, "?"},
      {"\xC3", CodePage::Iso88592, "?"},      // truncated sequence
      {"x\xFFy", CodePage::Kamenicky, "x?y"},  // byte that never starts a sequence
  };
  for (const auto& c : cases) EXPECT_EQ(Utf8ToCodePage(c.utf8, c.page), c.bytes) << c.utf8;
}

// --- Recognition --------------------------------------------------------------

TEST(CodePageDetection, CzechSampleTexts) {
  // Each accented letter rules out the pages where its byte is not a known letter.
  // kDetectedSeveral is the answer both when more than one page is left and when none is: in ISO
  // 8859-2 "šťastný" starts with 0xB9, which is no known letter in the three pages, and the later
  // ý does not bring 1250 back.
  struct Case {
    const char* name;
    std::string bytes;
    int expected;
  } cases[] = {
      {"empty", "", kDetectedPlain},
      {"plain letters", "Lesni hospodarsky plan 2024", kDetectedPlain},
      {"pangram 1250", Enc(kPangram, CodePage::Win1250), kDetectedWin1250},
      {"pangram 852", Enc(kPangram, CodePage::Cp852), kDetectedCp852},
      {"pangram Kamenicky", Enc(kPangram, CodePage::Kamenicky), kDetectedKamenicky},
      // ISO 8859-2 is not told apart; its ř is that of 1250.
      {"pangram ISO 8859-2", Enc(kPangram, CodePage::Iso88592), kDetectedWin1250},
      {"ISO 8859-2 starting with š", Enc("šťastný", CodePage::Iso88592), kDetectedSeveral},
      {"Slovak 1250", Enc(kSlovak, CodePage::Win1250), kDetectedWin1250},
      {"Slovak 852", Enc(kSlovak, CodePage::Cp852), kDetectedCp852},
      {"Slovak Kamenicky", Enc(kSlovak, CodePage::Kamenicky), kDetectedKamenicky},
      {"ČR 1250", Enc("ČR", CodePage::Win1250), kDetectedWin1250},
      {"ČR 852", Enc("ČR", CodePage::Cp852), kDetectedCp852},
      // Kamenický Č is byte 0x80, the lowest byte above ASCII.
      {"ČR Kamenicky", Enc("ČR", CodePage::Kamenicky), kDetectedKamenicky},
  };
  for (const auto& c : cases) EXPECT_EQ(DetectCzechCodePage(c.bytes), c.expected) << c.name;
}

TEST(CodePageDetection, ByteSequences) {
  struct Case {
    // The literal with "def" is split because a hex escape takes in all hex digits after it, so
    // "\xE8def" would be read as one oversized escape.
    const char* bytes;
    int expected;
  } cases[] = {
      {"\x7F", kDetectedPlain},
      {"\xE8", kDetectedSeveral},                      // č of 1250, Ŕ of 852
      {"\xE8\x9A", kDetectedWin1250},                  // š of 1250 alone
      {"\xA0\x87", kDetectedKamenicky},                // á of both DOS pages, then Kamenický č
      {"\xA0\xA1\xA2\xA3", kDetectedSeveral},          // á í ó ú, the same in both DOS pages
      {"\x9A\xFF", kDetectedWin1250},                  // decided before the stray byte
      {"\xFF", kDetectedSeveral},                      // a letter in no page
      {"\xFF\x9A", kDetectedSeveral},                  // once no page is left none comes back
      {"abc\xE8" "def\x9A", kDetectedWin1250},         // plain bytes in between are skipped
  };
  for (const auto& c : cases) EXPECT_EQ(DetectCzechCodePage(c.bytes), c.expected) << c.bytes;
}

TEST(CodePageDetection, LetterChecks) {
  const std::string common = kLettersCommon;
  // The four checks are independent, so several may hold at once: plain text passes all of them,
  // and 0xE8 passes for both 1250 and 852. The "all letters" rows add to the common letters those
  // that the page in question accepts besides, such as Ĺ and Ö for 1250.
  struct Case {
    const char* name;
    std::string bytes;
    bool ascii, win1250, cp852, kamenicky;
  } cases[] = {
      {"empty", "", true, true, true, true},
      {"plain", "Lesni plan 12,5 ~\x7F", true, true, true, true},
      {"Kamenický Č", "\x80", false, false, false, true},
      {"č of 1250, Ŕ of 852", "\xE8", false, true, true, false},
      {"š of 1250 only", "\x9A", false, true, false, false},
      {"low quote of 1250", "\x84", false, false, false, false},
      {"all letters 1250", Enc(common + "ĹÖ", CodePage::Win1250), false, true, false, false},
      {"all letters 852", Enc(common + "ĹÔ", CodePage::Cp852), false, false, true, false},
      {"all letters Kamenicky", Enc(common + "Ô", CodePage::Kamenicky), false, false, false, true},
      {"Ö in 852", Enc("Ö", CodePage::Cp852), false, false, false, false},
      {"Ĺ in Kamenicky", Enc("Ĺ", CodePage::Kamenicky), false, true, false, false},  // 8A is Š of 1250
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsAsciiText(c.bytes), c.ascii) << c.name;
    EXPECT_EQ(IsWin1250Text(c.bytes), c.win1250) << c.name;
    EXPECT_EQ(IsCp852Text(c.bytes), c.cp852) << c.name;
    EXPECT_EQ(IsKamenickyText(c.bytes), c.kamenicky) << c.name;
  }
}

// --- Conversions ---------------------------------------------------------------

TEST(CodePageConversion, NamedFunctions) {
  using Fn = std::string (*)(std::string_view);
  // The same byte may be a different letter in each page, so a conversion must run once only: ľ is
  // 0xB5 in ISO 8859-2 and becomes 0xBE, which a second pass would take for ž and turn into 0x9E.
  // Of the C1 controls, 0x80 is lost because 1250 has € there, while 0x81 is unassigned in 1250
  // and passes through.
  struct Case {
    const char* name;
    Fn fn;
    const char* in;
    const char* out;
  } cases[] = {
      {"Iso88592ToWin1250", Iso88592ToWin1250, "", ""},
      {"Iso88592ToWin1250", Iso88592ToWin1250, "Plan 2024: OK", "Plan 2024: OK"},
      {"Iso88592ToWin1250", Iso88592ToWin1250, "\xBE", "\x9E"},              // ž
      {"Iso88592ToWin1250", Iso88592ToWin1250, "\xB5", "\xBE"},              // ľ
      {"Iso88592ToWin1250", Iso88592ToWin1250, "\xBC", "\x9F"},              // ź, not Ľ
      {"Iso88592ToWin1250", Iso88592ToWin1250, "\xA9\xAB\xAE", "\x8A\x8D\x8E"},  // Š Ť Ž
      {"Iso88592ToWin1250", Iso88592ToWin1250, "\x80\x81", "?\x81"},         // C1 controls
      {"Win1250ToIso88592", Win1250ToIso88592, "\x8A\x8D\x8E\x9A\x9D\x9E\xBC\xBE",
       "\xA9\xAB\xAE\xB9\xBB\xBE\xA5\xB5"},
      {"Win1250ToIso88592", Win1250ToIso88592, "\x8C\x9F", "\xA6\xBC"},      // Ś ź
      {"Win1250ToIso88592", Win1250ToIso88592, "\x84" "les\x93", "?les?"},   // typographic quotes
      {"Win1250ToIso88592", Win1250ToIso88592, "\xE8\xF8\xE1", "\xE8\xF8\xE1"},
      {"Win1250ToCp852", Win1250ToCp852, "", ""},
      {"Win1250ToCp852", Win1250ToCp852, "\xD6", "\x99"},                    // Ö stays Ö
      {"Win1250ToCp852", Win1250ToCp852, "\xD4", "\xE2"},                    // Ô
      {"Win1250ToCp852", Win1250ToCp852, "\xE8\xF8", "\x9F\xFD"},            // č ř
      {"Win1250ToCp852", Win1250ToCp852, "\xE4\xA7", "\x84\xF5"},            // ä §
      {"Win1250ToCp852", Win1250ToCp852, "100 \x80", "100 ?"},               // €
      {"Cp852ToWin1250", Cp852ToWin1250, "\x9F\xFD", "\xE8\xF8"},
      {"Cp852ToWin1250", Cp852ToWin1250, "\x99\xF5", "\xD6\xA7"},
      {"Cp852ToWin1250", Cp852ToWin1250, "\xB0\xC4", "??"},                  // box drawing
  };
  for (const auto& c : cases) EXPECT_EQ(c.fn(c.in), c.out) << c.name << " of " << c.in;
}

TEST(CodePageConversion, TextsBetweenAllPages) {
  // Every letter here exists in all four pages.
  const std::string text = std::string(kPangram) + " " + kSlovak + " " + kLettersCommon + "ĹÖÔäô";
  for (const CodePage from : kPages) {
    // Shows that the page really holds the whole text. Without it, a letter missing from the
    // target page would be "?" on both sides of the comparison below and go unnoticed.
    EXPECT_EQ(CodePageToUtf8(Enc(text, from), from), text) << static_cast<int>(from);
    for (const CodePage to : kPages) {
      EXPECT_EQ(ConvertCodePage(Enc(text, from), from, to), Enc(text, to))
          << static_cast<int>(from) << " -> " << static_cast<int>(to);
    }
  }
}

TEST(CodePageConversion, FoldToPlainLetters) {
  struct Case {
    const char* utf8;
    const char* plain;
  } cases[] = {
      {"", ""},
      {"ÁÉÍĹÓŔÚÝ áéíĺóŕúý", "AEILORUY aeiloruy"},
      {"ČĎĚĽŇÖŘŠŤŮŽ čďěňöřšťůžľ", "CDELNORSTUZ cdenorstuzl"},
      {kPangram, "Prilis zlutoucky kun upel dabelske ody"},
      // Letters outside the table and everything else stay.
      {"Kôň mäso § 12,5 € ß", "Kôn mäso § 12,5 € ß"},
  };
  for (const auto& c : cases) {
    // The expected text is encoded too, because characters that are not folded stay as 1250 bytes:
    // in "Kôň" ň becomes n but ô remains. Rows must fit 1250, or Enc would put "?" on both sides.
    EXPECT_EQ(Win1250ToAscii(Enc(c.utf8, CodePage::Win1250)), Enc(c.plain, CodePage::Win1250)) << c.utf8;
    EXPECT_EQ(Utf8ToAscii(c.utf8), c.plain) << c.utf8;
  }
  // Only the UTF-8 form can meet characters 1250 lacks, or broken bytes.
  EXPECT_EQ(Utf8ToAscii("Žába 中 a\xFF" "b"), "Zaba 中 a\xFF" "b");
}

}  // namespace
}  // namespace sulka
