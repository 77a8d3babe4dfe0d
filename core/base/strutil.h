#pragma once
// Small text and number helpers shared by the whole program. None of them
// raises: a text that is no number gives 0 (or false).
//
// Texts are UTF-8; positions and widths count characters (code points).
// Numbers never go through the C locale: the decimal separator is the
// program's own setting below.

#include <bitset>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace sulka {

// --- Decimal separator --------------------------------------------------------
// One setting for the whole process, read by every number <-> text conversion
// that speaks of "the locale's decimal separator". The default is the comma
// of a Czech workstation.
char DecimalSeparator();
void SetDecimalSeparator(char separator);

// --- Integers -----------------------------------------------------------------
// The value of the first run of decimal digits; 0 when there is none or the
// run does not fit a 32-bit integer.
int32_t GetFirstNumber(std::string_view text);

// The leading integer: optional blanks and sign, decimal digits or hexadecimal
// ones after "$" or "0x", read up to the first other character. False (and 0)
// without a digit or when the value does not fit.
bool TryStrToIntVal(std::string_view text, int32_t& value);
int32_t StrToIntVal(std::string_view text);

// Right-aligned in width characters, padded with blanks, or with zeros
// between the sign and the digits when zeroPad is set.
std::string IntToStrWidth(int64_t value, int width, bool zeroPad);

// --- Roman numerals -------------------------------------------------------------
// Case-insensitive, read from the right; a letter smaller than the one to its
// right subtracts, a larger one adds, an equal one keeps that one's sign. A
// character that is no Roman letter repeats the letter to its right.
int32_t RomanToInt(std::string_view text);
// Greedy; 490 to 499 are written with "XD". Nothing for 0 or less.
std::string IntToRoman(int32_t value);

// --- Real numbers ---------------------------------------------------------------
// Strict conversion with the given decimal separator: blanks around, an
// optional sign, digits with at most one separator, an optional exponent
// ("E" or "e", sign, digits). No thousands separators. False on anything
// else and on overflow; an underflow reads as 0.
bool TextToFloat(std::string_view text, double& value, char decimalSeparator);

// Reads 3.5 and 3,5 alike whatever the decimal separator: the first 63
// characters are converted with the decimal separator, then once more with
// the first "." or "," exchanged for the other; 0 when both fail.
double StrToFloatAny(std::string_view text);
// Whether StrToFloatAny finds a number (rather than falling back to 0).
bool IsFloatStr(std::string_view text);

// General format: up to 15 significant digits, the decimal separator, fixed
// notation unless the value has more than 15 integer digits or is below
// 0.00001 in magnitude ("1E20", "1,5E-7"). "NAN", "INF", "-INF".
std::string FloatToStr(double value);
// Fixed notation with the given decimals and the decimal separator,
// right-aligned in width characters.
std::string FloatToStrWidth(int width, int decimals, double value);

// Nearest integer, a half to the even neighbour whatever the FPU rounding
// mode. NaN gives 0; values beyond the 64-bit range saturate. Inline: every
// model coordinate drawn goes through it.
inline int64_t RoundHalfEven(double value) {
  if (std::isnan(value)) return 0;
  constexpr double kTwo63 = 9223372036854775808.0;
  if (value >= kTwo63) return std::numeric_limits<int64_t>::max();
  if (value < -kTwo63) return std::numeric_limits<int64_t>::min();
  const double below = std::floor(value);
  const double fraction = value - below;  // exact
  const auto whole = static_cast<int64_t>(below);
  return fraction > 0.5 || (fraction == 0.5 && (whole & 1) != 0) ? whole + 1 : whole;
}

// The nearest value a six-byte real holds: 40 significant bits (a hidden
// one and a 39-bit fraction, a half rounded away from zero), magnitudes from
// 2^-128 (smaller ones become 0) up to about 1.7e38. False for larger
// values, infinities and NaN.
bool TryRoundReal6(double value, double& result);
// The same, 0 when the value does not fit.
double RoundReal6(double value);

// --- Booleans ---------------------------------------------------------------------
std::string BoolToText(bool value);  // "TRUE" or "FALSE"
bool TextToBool(std::string_view text);  // true when it begins with T or t

// --- Character sets -----------------------------------------------------------------
// A set of character codes 0 to 255. Codes below 128 are ASCII; codes from
// 128 stand for the code page 1250 characters, which is how such sets are
// written in the data. Characters outside code page 1250 are never members.
class CharSet {
 public:
  CharSet() = default;
  // Every ASCII character of the text.
  explicit CharSet(std::string_view asciiChars);

  CharSet& Add(unsigned char code);
  // Membership of a character (a code point).
  bool Contains(char32_t cp) const;
  // Membership as a tokenizer delimiter: only codes 32 to 127 count.
  bool IsDelimiter(char32_t cp) const { return cp >= 32 && cp <= 127 && bits_[cp]; }

 private:
  std::bitset<256> bits_;
};

// --- Text helpers ---------------------------------------------------------------------
// Puts "T" in front unless the text begins with T or t; an empty text stays
// empty. The argument is changed too.
std::string AddTPrefix(std::string& text);

// The first character that is a or b (only codes 32 to 127 are ever found)
// becomes the other one.
void ExchangeFirstChar(std::string& text, char32_t a, char32_t b);

// A separately allocated text: nullptr stands for the empty text.
std::string PStrToStr(const std::unique_ptr<std::string>& p);
void AssignPStr(std::unique_ptr<std::string>& p, std::string_view text);

// The text between a leading and a trailing apostrophe; unchanged otherwise.
std::string RemoveQuotes(std::string_view text);
// Leading and trailing blanks and NUL characters removed.
std::string TrimSpaces(std::string_view text);
// Every blank and NUL character removed.
std::string RemoveSpaces(std::string_view text);

// Split at the first "=" into the trimmed name and value; false without "="
// (the whole trimmed text is the name, the value is empty).
bool SplitNameValue(std::string_view text, std::string& name, std::string& value);
// The same at the first occurrence of the separator.
bool SplitAtChar(std::string_view text, char32_t separator, std::string& head, std::string& tail);

// Tokenizer. From the 1-based character position pos, the token runs up to
// the first delimiter of the set (codes 32 to 127 only) or the end of the
// text. delimiter gets the character found there, 0 at the end of the text;
// pos moves behind it. An empty text leaves pos unchanged.
void ReadToken(std::string_view text, const CharSet& delimiters, int& pos, std::string& token,
               char32_t& delimiter);
// The same with the token trimmed (TrimSpaces).
void ReadTokenTrim(std::string_view text, const CharSet& delimiters, int& pos, std::string& token,
                   char32_t& delimiter);

// A list of names written as comma text: items apart by commas or blanks,
// an item in double quotes may hold both ("" for a quote, what follows the
// closing quote up to the next separator belongs to the item); an empty
// item between two commas, or after a last comma, is kept, so that names
// keep their places.
std::vector<std::string> SplitCommaText(std::string_view text);

}  // namespace sulka
