/*
 * Text, code, number and INI helpers for the forest data. Most are pure functions over UTF-8 text:
 * those that count or compare characters decode to UTF-32 first, while those looking for ASCII
 * work on the bytes, which cannot be mistaken for parts of longer characters. The Normalize
 * functions bring codes to fixed-width, blank-padded forms, and the Is functions test such forms.
 * The SQL helpers return text ready to be placed in a statement and throw EConvertError on text
 * they refuse. The only state held here is the computer name, guarded by a mutex.
 */
#include "forestdata/codelists/util/routines.h"

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <mutex>

#include "core/base/exceptions.h"
#include "core/base/numtext.h"
#include "core/base/paths.h"
#include "core/base/strutil.h"
#include "core/base/text.h"
#include "core/files/inifile.h"
#include "platform/ui.h"

namespace sulka {

namespace {

// The UTF-8 bytes of one character, for use with byte searches. Such a sequence never starts
// inside another character, so find and rfind cannot hit a false match.
std::string Char(char32_t c) {
  std::string out;
  Utf8Append(out, c);
  return out;
}

bool IsDigit(char32_t c) { return c >= U'0' && c <= U'9'; }
bool IsAsciiLetter(char32_t c) { return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z'); }

// Blanks (character 32) removed at both ends.
std::u32string_view TrimBlanks(std::u32string_view s) {
  while (!s.empty() && s.front() == U' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == U' ') s.remove_suffix(1);
  return s;
}

// The letter tables: the same position in each row belongs together.
constexpr std::u32string_view kCp1250Letters = U"ÁÉÍĹÓŔÚÝáéíĺóŕúýČĎĚĽŇÖŘŠŤŮŽčďěľňöřšťůž";
// Pairs by position with the row above: Č and C both stand at position 16.
constexpr std::u32string_view kPlainLetters = U"AEILORUYaeiloruyCDELNORSTUZcdelnorstuz";
// Code page 852, except that Ö and ö are read from 852's Ô and ô, as the
// exchange files of that time wrote them.
constexpr unsigned char kCp852Bytes[38] = {0xB5, 0x90, 0xD6, 0x91, 0xE0, 0xE8, 0xE9, 0xED, 0xA0, 0x82,
                                           0xA1, 0x92, 0xA2, 0xEA, 0xA3, 0xEC, 0xAC, 0xD2, 0xB7, 0x95,
                                           0xD5, 0xE2, 0xFC, 0xE6, 0x9B, 0xDE, 0xA6, 0x9F, 0xD4, 0xD8,
                                           0x96, 0xE5, 0x93, 0xFD, 0xE7, 0x9C, 0x85, 0xA7};
// Some bytes occur twice, such as 0xC5 at positions 0 and 3, and the lower position wins, so the
// order of entries matters.
constexpr unsigned char kTable3Bytes[38] = {0xC5, 0xC9, 0xEF, 0xC5, 0xD3, 0xC0, 0xF9, 0xA5, 0xE1, 0xE9,
                                            0xED, 0xE5, 0xF3, 0xE0, 0xFA, 0xFF, 0xC7, 0xE0, 0xEB, 0xBC,
                                            0xD1, 0xD6, 0xD8, 0xA2, 0xE5, 0xAA, 0xC6, 0xE7, 0xE2, 0xEA,
                                            0xBE, 0xF1, 0xF6, 0x80, 0xBF, 0x9D, 0xFB, 0xE6};
// Guards only the letter rows. A byte table with too few entries would still compile and be filled
// up with zeros.
static_assert(kCp1250Letters.size() == 38 && kPlainLetters.size() == 38);

// The result is UTF-8, in spite of the names of the two callers below.
std::string BytesToLetters(std::string_view bytes, const unsigned char (&table)[38]) {
  std::string out;
  out.reserve(bytes.size());
  for (char ch : bytes) {
    const auto b = static_cast<unsigned char>(ch);
    // A byte without a table entry is read as code page 1250. All entries are 0x80 or above, so
    // ASCII passes unchanged.
    char32_t cp = Cp1250ToUnicode(b);
    for (size_t i = 0; i < 38; ++i)
      if (table[i] == b) {  // the first occurrence decides
        cp = kCp1250Letters[i];
        break;
      }
    Utf8Append(out, cp);
  }
  return out;
}

// A decimal number as SQL takes it: an optional sign, digits with at most
// one point, an optional exponent.
bool IsSqlNumber(std::string_view s) {
  size_t i = 0;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
  // Counts digits on both sides of the point together, so ".5" and "5." pass but "." does not.
  size_t digits = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
    size_t exp = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++exp;
    if (exp == 0) return false;
  }
  // Anything left over refuses the text: "1.2.3" stops at the second point.
  return i == s.size();
}

// Held for each access to gComputerName, by the reader as well as the setter.
std::mutex gComputerMutex;
std::string gComputerName;  // empty: the system's

}  // namespace

// --- Text clean-up ----------------------------------------------------------------

std::string RemoveBlanks(std::string_view text) { return RemoveChar(text, U' '); }

std::string RemoveBlanksOrZero(std::string_view text) {
  std::string s = RemoveBlanks(text);
  return s.empty() ? "0" : s;
}

// Works on whole characters, so c may be a letter outside ASCII.
std::string RemoveChar(std::string_view text, char32_t c) {
  std::u32string s = Utf8ToU32(text);
  std::erase(s, c);
  return U32ToUtf8(s);
}

// Signs and separators are dropped too: "-12,5" becomes "125".
std::string KeepDigitsOrZero(std::string_view text) {
  std::string out;
  for (char ch : text)
    if (ch >= '0' && ch <= '9') out.push_back(ch);
  return out.empty() ? "0" : out;
}

// Zeros go as well, so "105" becomes "15", and unlike KeepDigitsOrZero the result can be empty.
std::string KeepDigits1To9(std::string_view text) {
  std::string out;
  for (char ch : text)
    if (ch >= '1' && ch <= '9') out.push_back(ch);
  return out;
}

// Accented letters are removed, not replaced: "Čáp1" leaves "p".
std::string KeepLettersOnly(std::string_view text) {
  std::string out;
  for (char ch : text)
    if (IsAsciiLetter(static_cast<unsigned char>(ch))) out.push_back(ch);
  return out;
}

// Takes off one character at most: "a//" becomes "a/", where RemoveTrailingChars gives "a".
std::string RemoveTrailingChar(std::string_view text, char32_t c) {
  std::u32string s = Utf8ToU32(text);
  if (!s.empty() && s.back() == c) s.pop_back();
  return U32ToUtf8(s);
}

std::string RemoveTrailingChars(std::string_view text, char32_t c) {
  std::u32string s = Utf8ToU32(text);
  while (!s.empty() && s.back() == c) s.pop_back();
  return U32ToUtf8(s);
}

// The width is counted in characters, not bytes, so accented text lines up. Text longer than n is
// returned whole, never cut.
std::string PadLeft(std::string_view text, int n, char32_t c) {
  const int len = static_cast<int>(Utf8Length(text));
  if (len >= n) return std::string(text);
  std::string out;
  for (int i = len; i < n; ++i) Utf8Append(out, c);
  return out + std::string(text);
}

std::string PadRight(std::string_view text, int n, char32_t c) {
  const int len = static_cast<int>(Utf8Length(text));
  std::string out(text);
  for (int i = len; i < n; ++i) Utf8Append(out, c);
  return out;
}

// Doubles the quotes inside a value, so "d'Or" becomes "d''Or". The surrounding quotes are left to
// the caller.
std::string DoubleApostrophes(std::string_view text) {
  if (text.find('\0') != std::string_view::npos)
    throw EConvertError("Text se znakem NUL nemůže být hodnotou v SQL.");
  std::string out;
  out.reserve(text.size() + 2);
  for (char ch : text) {
    out.push_back(ch);
    if (ch == '\'') out.push_back('\'');
  }
  return out;
}

// Replaces every comma; a text with two of them ends up with two points, which IsSqlNumber
// refuses.
std::string CommaToDot(std::string_view text) {
  std::string out(text);
  for (char& ch : out)
    if (ch == ',') ch = '.';
  return out;
}

// Blanks inside the number go as well: "1 234,5" becomes "1234.5", and blank text becomes null.
// The result is meant to stand in SQL without quotes, so the IsSqlNumber test must come before it
// is returned.
std::string DecimalTextForSql(std::string_view text) {
  const std::string trimmed = RemoveBlanks(text);
  if (trimmed.empty()) return "null";
  std::string number = CommaToDot(trimmed);
  if (!IsSqlNumber(number)) throw EConvertError("'" + std::string(text) + "' není desetinné číslo.");
  return number;
}

// Only letters in the table change; others, such as ä, stay as they are.
std::string RemoveDiacritics(std::string_view text) {
  std::u32string s = Utf8ToU32(text);
  for (char32_t& c : s) {
    const size_t i = kCp1250Letters.find(c);
    if (i != std::u32string_view::npos) c = kPlainLetters[i];
  }
  return U32ToUtf8(s);
}

std::string Cp852ToCp1250(std::string_view bytes) { return BytesToLetters(bytes, kCp852Bytes); }
std::string CodeTable3ToCp1250(std::string_view bytes) { return BytesToLetters(bytes, kTable3Bytes); }

// --- Text tests -----------------------------------------------------------------------

bool IsLettersBlanksDashes(std::string_view text) {
  // The decoded text needs a name of its own because TrimBlanks returns a view into it. Empty or
  // blank text passes here, while the digit tests below refuse it.
  const std::u32string s = Utf8ToU32(text);
  for (char32_t c : TrimBlanks(s))
    if (!IsLetterChar(c) && c != U' ' && c != U'-') return false;
  return true;
}

// Blanks are allowed around the digits but not between them: " 12 " passes, "1 2" does not.
bool IsDigitsOnly(std::string_view text) {
  const std::u32string s = Utf8ToU32(text);
  const std::u32string_view t = TrimBlanks(s);
  if (t.empty()) return false;
  for (char32_t c : t)
    if (!IsDigit(c)) return false;
  return true;
}

// Only the characters are checked, not their order, so a lone "/" passes.
bool IsDigitsAndSlashes(std::string_view text) {
  const std::u32string s = Utf8ToU32(text);
  const std::u32string_view t = TrimBlanks(s);
  if (t.empty()) return false;
  for (char32_t c : t)
    if (!IsDigit(c) && c != U'/') return false;
  return true;
}

// Digit, capital letter, digit, as in "3K5". Blanks are ignored wherever they stand; a small
// letter fails.
bool IsLesTypCode(std::string_view text) {
  const std::u32string s = Utf8ToU32(RemoveBlanks(text));
  return s.size() == 3 && IsDigit(s[0]) && s[1] >= U'A' && s[1] <= U'Z' && IsDigit(s[2]);
}

// Accepts the three-character forms NormalizeOznaceni makes, such as " 1a", "12 " and " 1 ".
bool IsOznaceni3(std::string_view text) {
  const std::u32string s = Utf8ToU32(text);
  return s.size() == 3 && (s[0] == U' ' || IsDigit(s[0])) && IsDigit(s[1]) &&
         (s[2] == U' ' || (s[2] >= U'a' && s[2] <= U'z'));
}

bool IsOznaceniList(std::string_view text) {
  if (text.empty()) return false;
  std::string_view rest = text;
  // One closing slash is allowed. A text of just "/" leaves an empty item, which IsOznaceni3
  // refuses.
  if (rest.back() == '/') rest.remove_suffix(1);
  while (true) {
    const size_t slash = rest.find('/');
    if (!IsOznaceni3(rest.substr(0, slash))) return false;
    if (slash == std::string_view::npos) return true;
    rest.remove_prefix(slash + 1);
  }
}

// --- Splitting and joining --------------------------------------------------------------

std::pair<std::string, std::string> SplitAtFirst(std::string_view text, std::string_view separator) {
  // An empty separator would match at position 0, so it is treated as not found and the whole text
  // goes into the first part.
  const size_t at = separator.empty() ? std::string_view::npos : text.find(separator);
  if (at == std::string_view::npos) return {std::string(text), std::string()};
  return {std::string(text.substr(0, at)), std::string(text.substr(at + separator.size()))};
}

// Without a separator in the text, both the insert and the separator are appended: "ab" with ";"
// and "X" gives "abX;", while "a;b" gives "aX;b".
std::string InsertBeforeFirst(std::string_view text, std::string_view separator, std::string_view insert) {
  const size_t at = separator.empty() ? std::string_view::npos : text.find(separator);
  if (at == std::string_view::npos) return std::string(text) + std::string(insert) + std::string(separator);
  auto [before, after] = SplitAtFirst(text, separator);
  return before + std::string(insert) + std::string(separator) + after;
}

// The text "a.b.c" with "." and "X" gives "a.bX.c". When the character is missing only the insert
// is appended, not the character.
std::string InsertBeforeLastChar(std::string_view text, char32_t c, std::string_view insert) {
  const std::string mark = Char(c);
  const size_t at = text.rfind(mark);
  if (at == std::string_view::npos) return std::string(text) + std::string(insert);
  return std::string(text.substr(0, at)) + std::string(insert) + std::string(text.substr(at));
}

// This function and the next three return the whole text when the character is missing, so callers
// cannot tell that case from the result alone.
std::string BeforeFirstChar(std::string_view text, char32_t c) {
  const size_t at = text.find(Char(c));
  return std::string(at == std::string_view::npos ? text : text.substr(0, at));
}

std::string AfterFirstChar(std::string_view text, char32_t c) {
  const std::string mark = Char(c);
  const size_t at = text.find(mark);
  // Skips the length of the mark in bytes, since the character may take more than one.
  return std::string(at == std::string_view::npos ? text : text.substr(at + mark.size()));
}

std::string BeforeLastChar(std::string_view text, char32_t c) {
  const size_t at = text.rfind(Char(c));
  return std::string(at == std::string_view::npos ? text : text.substr(0, at));
}

std::string AfterLastChar(std::string_view text, char32_t c) {
  const std::string mark = Char(c);
  const size_t at = text.rfind(mark);
  return std::string(at == std::string_view::npos ? text : text.substr(at + mark.size()));
}

// Gives one item more than there are separators, so empty text yields one empty item. The list is
// cleared first, so text must not point into it.
void SplitMultiValue(std::vector<std::string>& list, std::string_view text) {
  list.clear();
  constexpr std::string_view kSep = "@$&";
  while (true) {
    const size_t at = text.find(kSep);
    list.emplace_back(text.substr(0, at));
    if (at == std::string_view::npos) return;
    text.remove_prefix(at + kSep.size());
  }
}

std::string DistinctListItems(char32_t c, std::string_view text) {
  if (text.empty()) return std::string();
  std::u32string s = Utf8ToU32(text);
  // Drops one closing separator; empty items in between are skipped below anyway.
  if (!s.empty() && s.back() == c) s.pop_back();
  std::vector<std::u32string> parts;
  size_t start = 0;
  while (start <= s.size()) {
    size_t end = s.find(c, start);
    if (end == std::u32string::npos) end = s.size();
    std::u32string part = s.substr(start, end - start);
    // Blanks go before the comparison, so "a, b,a," gives "a,b". Items keep the order of their
    // first appearance and differ by case.
    std::erase(part, U' ');
    if (!part.empty() && std::find(parts.begin(), parts.end(), part) == parts.end()) parts.push_back(part);
    start = end + 1;
  }
  std::u32string joined;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) joined.push_back(c);
    joined += parts[i];
  }
  return U32ToUtf8(joined);
}

std::string InsertBeforeNmdDto(std::string_view note, std::string_view insert) {
  // NMD: is tried first wherever it stands, so "DTO:1 NMD:2" gets the insert before NMD: and not
  // before the earlier DTO:.
  for (std::string_view mark : {std::string_view("NMD:"), std::string_view("DTO:")}) {
    const size_t at = note.find(mark);
    if (at != std::string_view::npos)
      return std::string(note.substr(0, at)) + std::string(insert) + std::string(note.substr(at));
  }
  return std::string(note) + std::string(insert);
}

// --- Codes and designations ------------------------------------------------------------------

void NormalizeOznaceni(std::string& text) {
  // Lower case applies to every text, but padding only to codes of one or two characters: "1"
  // becomes " 1 ", "12" becomes "12 " and "1A" becomes " 1a". Longer codes keep any blanks they
  // have.
  text = LowerCase(text);
  const std::u32string c = Utf8ToU32(RemoveBlanks(text));
  if (c.size() == 1) {
    text = " " + U32ToUtf8(c) + " ";
  } else if (c.size() == 2) {
    text = IsDigit(c[1]) ? U32ToUtf8(c) + " " : " " + U32ToUtf8(c);
  }
}

std::string NormalizeOznaceniCopy(std::string_view text) {
  std::string s(text);
  NormalizeOznaceni(s);
  return s;
}

std::string NormalizeOznaceniNoZero(std::string_view text) {
  std::string s = NormalizeOznaceniCopy(text);
  if (s.empty()) return " ";
  // Only a zero in first place is blanked: "05" becomes " 5 ". A lone "0" was padded to " 0 "
  // before and keeps its zero.
  if (s[0] == '0') s[0] = ' ';
  return s;
}

std::string NormalizeOznaceniList(std::string_view text) {
  std::string out;
  size_t start = 0;
  while (true) {
    // Both slashes separate on input, but only "/" is written: "1\12a" becomes " 1 /12a".
    const size_t end = text.find_first_of("\\/", start);
    std::string part(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    NormalizeOznaceni(part);
    // start is 0 only for the first item, so the separator comes before each later one, even after
    // an empty item.
    if (start) out += '/';
    out += part;
    if (end == std::string_view::npos) return out;
    start = end + 1;
  }
}

void NormalizeShortCode(std::string& text) {
  const std::u32string c = Utf8ToU32(RemoveBlanks(text));
  // Aligns the number to the right of two places: "5" becomes " 5" and "5A" becomes " 5a" after
  // lowering, while "12" needs no blank.
  if (c.size() == 1 || (c.size() == 2 && !IsDigit(c[1]))) text = " " + U32ToUtf8(c);
  // The code XXX is the one kept in capitals.
  if (text != "XXX") text = LowerCase(text);
}

void NormalizeShortCode3(std::string& text) {
  NormalizeShortCode(text);
  // Padding comes last because NormalizeShortCode may add the leading blank: "5" becomes " 5" and
  // then " 5 ".
  text = PadRight(text, 3, U' ');
}

// For example "sm" becomes "SM ". Codes longer than three characters are not shortened.
void NormalizeDrevinaCode(std::string& text) { text = PadRight(RemoveBlanks(UpperCase(text)), 3, U' '); }

// --- Numbers and dates ---------------------------------------------------------------------------

int32_t DigitsToInt(std::string_view text) {
  int32_t v = 0;
  // The digits are joined before conversion, so "12a3" gives 123 and "-12" gives 12. Digits that
  // TryStrToInt refuses give 0.
  return TryStrToInt(KeepDigitsOrZero(text), v) ? v : 0;
}

// Only blank text counts as zero here; other text is left to StrToFloatAny.
double StrToFloatOrZero(std::string_view text) {
  const std::string s = RemoveBlanks(text);
  return s.empty() ? 0.0 : StrToFloatAny(s);
}

bool SameValueToDecimals(int n, double a, double b) {
  // The number of decimals is held within 0 to 6.
  const int k = n > 6 ? 6 : (n < 0 ? 0 : n);
  const double scale = std::pow(10.0, k);
  // Compares rounded values, not the distance between them: at two decimals 1.004 and 1.006 become
  // 100 and 101 and count as different.
  return RoundHalfEven(a * scale) == RoundHalfEven(b * scale);
}

// Small whole exponents are multiplied out, the rest goes through logarithms. A negative base
// therefore has a result only for exponents 2 to 5, since its logarithm is NaN.
double PowerFast(double base, double exponent) {
  if (exponent == 2) return base * base;
  if (exponent == 3) return base * base * base;
  if (exponent == 4) return base * base * base * base;
  if (exponent == 5) return base * base * base * base * base;
  if (base > 1) return std::exp(exponent * std::log(base));
  // For a base up to 1 the reciprocal is used, so l is the negated logarithm of the result: 0.5 to
  // the power 1 gives l = 0.693 and 1 / exp(l) = 0.5. Very small results are cut to 0 and very
  // large ones to 1e30.
  const double l = exponent * std::log(1.0 / base);
  if (l > 80) return 0;
  if (l < -75) return 1e30;
  return 1.0 / std::exp(l);
}

// Scales to millionths, rounds and scales back: 1.23456789 becomes 1234568 and then 1.234568.
double RoundTo6Decimals(double x) { return static_cast<double>(RoundHalfEven(x * 1000000.0)) / 1000000.0; }

double RoundToPowerOf10(int exponent, double x) {
  const long double p = std::pow(10.0L, exponent);
  const long double q = static_cast<long double>(x) / p;
  // The slight excess over 0.5 lifts ties that binary storage leaves just below the half: 1.005 at
  // exponent -2 gives about 100.5 and ends as 1.01. Exponent 2 turns 1250 into 1300.
  if (x >= 0) return static_cast<double>(p * std::trunc(q + 0.50000001L));
  return static_cast<double>(p * std::trunc(q - 0.500000001L));
}

// Builds a quoted day-month-year text with a Czech month abbreviation: day 5 becomes 05 and month
// 3 becomes BŘE. Fewer than two points, or a month outside 1 to 12, give null, while a day or year
// that is not all digits throws.
std::string DateToOracleText(std::string_view date) {
  const size_t first = date.find('.');
  // A missing first point is passed on as it is, because npos + 1 would wrap to 0 and search from
  // the start.
  const size_t second = first == std::string_view::npos ? first : date.find('.', first + 1);
  if (second == std::string_view::npos) return "null";
  std::string day = RemoveBlanks(date.substr(0, first));
  const std::string monthText = RemoveBlanks(date.substr(first + 1, second - first - 1));
  const std::string year = TrimSpaces(date.substr(second + 1));
  // The parts go into an SQL text: only digits may.
  const int32_t month = StrToInt(monthText);
  if (day.empty() || day.size() > 2 || !IsDigitsOnly(day))
    throw EConvertError("'" + day + "' is not a valid integer value");
  if (!IsDigitsOnly(year))
    throw EConvertError("'" + year + "' is not a valid integer value");
  if (day.size() == 1) day = "0" + day;
  static const char* const kMonths[12] = {"LED", "ÚNO", "BŘE", "DUB", "KVĚ", "ČER",
                                          "ČVC", "SRP", "ZÁŘ", "ŘÍJ", "LIS", "PRO"};
  // Checked after day and year, so a bad day throws even when the month is out of range. It also
  // guards the index into kMonths.
  if (month < 1 || month > 12) return "null";
  return "'" + day + "-" + kMonths[month - 1] + "-" + year + "'";
}

// --- Messages, system and INI values ------------------------------------------------------------------

void BeepAlarm() {
  for (int i = 0; i < 32; ++i) ReportBeep();
}

void BeepAndShowMessage(std::string_view text) {
  BeepAlarm();
  Report(text, MsgKind::Information);
}

void ShowStatusText(std::string_view text, const std::function<void(std::string_view)>& control) {
  // The callback is optional; the repaint happens either way.
  if (control) control(text);
  // Painted, not pumped: a message run here could free the unit or the
  // window the caller is still working with.
  MessagePump().Repaint();
}

std::string GetComputerNameText() {
  {
    // The lock covers only the stored name and is released before the system is asked.
    std::lock_guard lock(gComputerMutex);
    if (!gComputerName.empty()) return gComputerName;
  }
  // One byte more than gethostname may fill, so the text stays terminated even when the name is
  // cut.
  char buf[257] = {};
  if (gethostname(buf, 256) != 0) return std::string();
  return std::string(buf);
}

void SetComputerNameText(std::string_view name) {
  std::lock_guard lock(gComputerMutex);
  // An empty name brings back the system's own. Longer names are cut to 256 bytes.
  gComputerName = std::string(name.substr(0, 256));
}

namespace {
std::string IniPath(std::string_view fileName) {
  // A name with any slash in it is taken as a path and used unchanged; a bare name belongs to the
  // settings folder.
  if (fileName.find_first_of("\\/") == std::string_view::npos) {
    std::string dir = GetWindowsDir();
    return AddBackslash(dir) + std::string(fileName);
  }
  return std::string(fileName);
}
}  // namespace

void WriteIniString(std::string_view fileName, std::string_view section, std::string_view key,
                    std::string_view value) {
  IniFile ini(IniPath(fileName));
  ini.WriteString(section, key, value);
  // Without Save the change would stay in memory. IsDirWritable relies on errors from this
  // function arriving as exceptions.
  ini.Save();
}

std::string ReadIniString(std::string_view fileName, std::string_view section, std::string_view key,
                          std::string_view def) {
  // The file is opened anew for each call, so values saved earlier by WriteIniString are seen.
  IniFile ini(IniPath(fileName));
  return ini.ReadString(section, key, def);
}

}  // namespace sulka
