/*
 * Runs small scripts against a line reader and checks what each leaves behind: the text it
 * returns, the reader's position and whether the reader has ended. Every row gets a fresh reader
 * over its own line, so no state passes from one case to the next. Characters, numbers and flags
 * are turned into text first, which lets one string column hold any kind of result. The script has
 * to run before position and end are checked, since both are its after-effects.
 */
#include "core/base/linereader.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/base/strutil.h"
#include "core/base/text.h"

namespace sulka {
namespace {

using Reader = TCtiRadekClass;

std::string Ch(char32_t c) {
  // A zero character is what a read gives when nothing is left; as "#0" it shows in the result, so
  // three reads of "ab" give "ab#0".
  if (c == 0) return "#0";
  std::string s;
  Utf8Append(s, c);
  return s;
}

// Prints the shortest text that reads back as the same double, so 7.0 is "7" and a rounding
// difference shows.
std::string Num(double v) { return fmt::format("{}", v); }
std::string Flag(bool b) { return b ? "yes" : "no"; }

void Repeat(int n, const std::function<void()>& f) {
  for (int i = 0; i < n; ++i) f();
}

// n characters read one after the other.
std::string Chars(Reader& r, int n) {
  std::string s;
  Repeat(n, [&] { s += Ch(r.ReadChar()); });
  return s;
}

// Longer than 254, the position where most reads are held or end the reader.
const std::string kLong(300, 'x');

TEST(LineReader, Operations) {
  struct Case {
    const char* what;
    std::string line;
    std::function<std::string(Reader&)> run;
    std::string result;
    // Counted from 1 and in characters, not bytes: after both characters of "čx" it is 3, where
    // counting bytes would give 4.
    int position;
    // Not the same as standing behind the last character: two reads of "ab" leave position 3 with
    // this still false, and the third read sets it.
    bool end;
  } cases[] = {
      {"starts at 1", "ab", [](Reader&) { return std::string(); }, "", 1, false},
      {"ReadChar", "ab", [](Reader& r) { return Ch(r.ReadChar()); }, "a", 2, false},
      {"ReadChar counts characters", "čx", [](Reader& r) { return Chars(r, 2); }, "čx", 3, false},
      {"ReadChar past the line", "ab",
       [](Reader& r) { return Chars(r, 3); }, "ab#0", 3, true},
      {"nothing more once ended", "ab",
       [](Reader& r) {
         // Back from position 1 ends the reader without moving it, so the next read gives zero
         // although "ab" is still unread.
         r.Back();
         return Ch(r.ReadChar());
       },
       "#0", 1, true},
      {"Back", "abc",
       [](Reader& r) {
         // Two reads reach position 3, Back returns to 2, and "b" is read a second time.
         std::string s = Chars(r, 2);
         r.Back();
         return s + Ch(r.ReadChar());
       },
       "abb", 3, false},
      {"Back at the first character ends", "abc",
       [](Reader& r) {
         r.Back();
         return std::string();
       },
       "", 1, true},
      {"Skip up to 254", kLong,
       [](Reader& r) {
         // 1 + 253 = 254 is the furthest Skip gets, and reaching it does not yet end the reader.
         Repeat(253, [&] { r.Skip(); });
         return std::string();
       },
       "", 254, false},
      {"Skip beyond 253 ends", kLong,
       [](Reader& r) {
         // The 254th Skip would need position 255; it ends the reader and leaves the position at
         // 254.
         Repeat(254, [&] { r.Skip(); });
         return std::string();
       },
       "", 254, true},
      {"ReadChar at 254 gives the character and ends", std::string(253, 'x') + "Y" + std::string(46, 'z'),
       [](Reader& r) {
         // Lands on "Y", character 254. Reading it still gives the character but cannot advance,
         // so the reader ends and the second read gives zero.
         Repeat(253, [&] { r.Skip(); });
         return Chars(r, 2);
       },
       "Y#0", 254, true},
      {"SkipBlanks is not held at 254", std::string(300, ' ') + "Z",
       [](Reader& r) {
         // Passes 300 blanks to position 301, beyond the limit that holds Skip. The read there
         // still gives "Z", then ends without moving.
         r.SkipBlanks();
         return Ch(r.ReadChar());
       },
       "Z", 301, true},
      {"SkipBlanks", "  a b",
       [](Reader& r) {
         r.SkipBlanks();
         // With no blanks left this must not move; the position stays 3 until "a" is read.
         r.SkipBlanks();
         return Ch(r.ReadChar());
       },
       "a", 4, false},
      {"ReadChars", "abcdef",
       [](Reader& r) {
         std::string s;
         r.ReadChars(3, s);
         return s;
       },
       "abc", 4, false},
      {"ReadChars at the end of the line", "abc",
       [](Reader& r) {
         std::string s;
         // The position moves by the full count, 1 + 10 = 11, though only three characters exist,
         // and the reader is not ended.
         r.ReadChars(10, s);
         return s;
       },
       "abc", 11, false},
      {"ReadChars keeps the output once ended", "ab",
       [](Reader& r) {
         std::string s = "keep";
         r.Back();
         // An ended reader leaves the output as it was instead of clearing it.
         r.ReadChars(1, s);
         return s;
       },
       "keep", 1, true},
      {"ReadChars beyond 254 ends", kLong,
       [](Reader& r) {
         std::string s;
         Repeat(250, [&] { r.Skip(); });
         // From 251 five more would reach 256, past 254: the characters are still delivered, but
         // the reader ends with its position unchanged.
         r.ReadChars(5, s);
         return s;
       },
       "xxxxx", 251, true},
      {"ReadChars of a negative count", "abc",
       [](Reader& r) {
         std::string s = "old";
         r.Skip();
         // A negative count clears the output, unlike a read after the end, and does not move the
         // position.
         r.ReadChars(-2, s);
         return s;
       },
       "", 2, false},
      {"ReadUntil stops on the delimiter", "ab;cd",
       [](Reader& r) {
         std::string s;
         // The delimiter stays unread at position 3, so the following ReadChar gives it and moves
         // to 4.
         r.ReadUntil(';', s);
         return s + "|" + Ch(r.ReadChar());
       },
       "ab|;", 4, false},
      {"ReadUntil without the delimiter", "abc",
       [](Reader& r) {
         std::string s;
         r.ReadUntil(';', s);
         return s + "|" + Ch(r.ReadChar());
       },
       "abc|#0", 4, true},
      {"ReadUntil counts characters", "čřž;x",
       [](Reader& r) {
         std::string s;
         r.ReadUntil(';', s);
         return s;
       },
       "čřž", 4, false},
      {"ReadUntil beyond 254 ends", kLong + ";",
       [](Reader& r) {
         std::string s;
         // All 300 characters are returned, yet the delimiter's position 301 is out of reach, so
         // the reader ends still at 1.
         r.ReadUntil(';', s);
         return std::to_string(Utf8Length(s));
       },
       "300", 1, true},
      {"ReadUntilSet", "ab,cd;",
       [](Reader& r) {
         std::string s;
         r.ReadUntilSet(CharSet(";,"), s);
         return s;
       },
       "ab", 3, false},
      {"ReadUntilSet with a code page 1250 member", "abčd",
       [](Reader& r) {
         std::string s;
         // 0xE8 is "č" in code page 1250. The set holds code page bytes while the line is UTF-8,
         // so the character has to be matched across the two encodings.
         r.ReadUntilSet(CharSet().Add(0xE8), s);
         return s;
       },
       "ab", 3, false},
      {"ReadInteger stops behind the number", "  12 -3 x", [](Reader& r) { return std::to_string(r.ReadInteger()); },
       "12", 5, false},
      {"ReadInteger to the end of the line", "  12 -3 x",
       [](Reader& r) {
         // Stops at 5, behind "12"; the next call takes "-3" up to 8, and the third finds no
         // digits, gives 0 and ends at 10.
         std::string s = std::to_string(r.ReadInteger());
         s += "|" + std::to_string(r.ReadInteger());
         return s + "|" + std::to_string(r.ReadInteger());
       },
       "12|-3|0", 10, true},
      {"ReadInteger: a sign behind a digit starts the next number", "1-5",
       [](Reader& r) {
         // The minus closes the first number without being consumed, so the second call reads "-5"
         // rather than "5".
         std::string s = std::to_string(r.ReadInteger());
         return s + "|" + std::to_string(r.ReadNumber());
       },
       "1|-5", 4, false},
      {"ReadInteger of two signs", "+-5", [](Reader& r) { return std::to_string(r.ReadInteger()); }, "0", 4, true},
      {"ReadInteger of a lone sign", "- x", [](Reader& r) { return std::to_string(r.ReadInteger()); }, "0", 2, true},
      {"ReadInteger skips other characters", "a$10;", [](Reader& r) { return std::to_string(r.ReadNumber()); }, "10",
       5, false},
      {"ReadInteger out of range", "99999999999", [](Reader& r) { return std::to_string(r.ReadInteger()); }, "0", 12,
       true},
      {"ReadInteger on an empty line", "", [](Reader& r) { return std::to_string(r.ReadInteger()); }, "0", 1, true},
      {"ReadExtended", " x= -12.5e3", [](Reader& r) { return Num(r.ReadExtended()); }, "-12.5", 10, false},
      {"ReadExtended stops at a comma", "1,5", [](Reader& r) { return Num(r.ReadExtended()); }, "1", 2, false},
      {"ReadExtended twice", ".5 7",
       [](Reader& r) {
         // A point needs no digit before it. A malformed number such as "1.2.3" gives 0 and ends
         // the reader instead.
         std::string s = Num(r.ReadExtended());
         return s + "|" + Num(r.ReadDouble());
       },
       "0.5|7", 5, false},
      {"ReadExtended of two points", "1.2.3", [](Reader& r) { return Num(r.ReadExtended()); }, "0", 6, true},
      {"ReadExtended without a number", "abc", [](Reader& r) { return Num(r.ReadExtended()); }, "0", 4, true},
      {"ReadReal rounds to a six-byte real", "0.1", [](Reader& r) { return Num(r.ReadReal()); },
       Num(RoundReal6(0.1)), 4, false},
      {"ReadReal out of range", "1" + std::string(39, '0'), [](Reader& r) { return Num(r.ReadReal()); }, "0", 41,
       true},
      {"ReadBoolean ano", "ano", [](Reader& r) { return Flag(r.ReadBoolean()); }, "yes", 2, false},
      {"ReadBoolean skips to a flag letter", "bT", [](Reader& r) { return Flag(r.ReadBoolean()); }, "yes", 3, false},
      {"ReadBoolean ne", "  ne", [](Reader& r) { return Flag(r.ReadBoolean()); }, "no", 4, false},
      {"ReadBoolean 1", "1", [](Reader& r) { return Flag(r.ReadBoolean()); }, "yes", 2, false},
      {"ReadBoolean 0", "0", [](Reader& r) { return Flag(r.ReadBoolean()); }, "no", 2, false},
      {"ReadBoolean false", "false", [](Reader& r) { return Flag(r.ReadBoolean()); }, "no", 2, false},
      {"ReadBoolean without a flag", "xyz", [](Reader& r) { return Flag(r.ReadBoolean()); }, "no", 4, true},
      {"ReadBoolean at 254", std::string(253, ' ') + "T",
       [](Reader& r) {
         // Puts the reader on "T" at 254: the flag is still recognised, but the reader ends there,
         // as with ReadChar.
         Repeat(253, [&] { r.Skip(); });
         return Flag(r.ReadBoolean());
       },
       "yes", 254, true},
  };
  for (const auto& c : cases) {
    Reader reader(c.line);
    EXPECT_EQ(c.run(reader), c.result) << c.what;
    EXPECT_EQ(reader.Position(), c.position) << c.what;
    EXPECT_EQ(reader.IsEnd(), c.end) << c.what;
  }
}

}  // namespace
}  // namespace sulka
