/*
 * Parses and formats numbers, Roman numerals and booleans, and trims, splits and tokenizes UTF-8
 * text. Real numbers go through one process-wide decimal separator, which the formatting functions
 * and the lenient float reader look up at each call, while TextToFloat takes its separator as an
 * argument. The standard charconv functions do the exact conversions, and the code around them
 * adapts separator, exponent and padding. Most readers report failure by returning false or a
 * neutral value instead of throwing.
 */
#include "core/base/strutil.h"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "core/base/numtext.h"
#include "core/base/text.h"

namespace sulka {

namespace {

// Relaxed order is enough for it, as no other data is published along with the character.
std::atomic<char> gDecimalSeparator{','};

inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }
inline bool IsHexDigit(char c) {
  return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
inline bool IsBlankOrNul(char c) { return c == ' ' || c == '\0'; }

std::string Encode(char32_t cp) {
  std::string s;
  Utf8Append(s, cp);
  return s;
}

int RomanValue(char32_t cp) {
  switch (cp) {
    case 'I': case 'i': return 1;
    case 'V': case 'v': return 5;
    case 'X': case 'x': return 10;
    case 'L': case 'l': return 50;
    case 'C': case 'c': return 100;
    case 'D': case 'd': return 500;
    case 'M': case 'm': return 1000;
    default: return -1;
  }
}

}  // namespace

// --- Decimal separator ----------------------------------------------------------

char DecimalSeparator() { return gDecimalSeparator.load(std::memory_order_relaxed); }

void SetDecimalSeparator(char separator) { gDecimalSeparator.store(separator, std::memory_order_relaxed); }

// --- Integers -------------------------------------------------------------------

int32_t GetFirstNumber(std::string_view text) {
  // Skips to the first run of digits, so "ab12c34" gives 12. A minus sign before the run is
  // skipped as well, and a run too large for int32_t gives 0.
  size_t i = 0;
  while (i < text.size() && !IsDigit(text[i])) ++i;
  size_t j = i;
  while (j < text.size() && IsDigit(text[j])) ++j;
  int32_t value = 0;
  if (i == j || !TryStrToInt(text.substr(i, j - i), value)) return 0;
  return value;
}

// Reads the longest number at the start and ignores what follows, so "12 m" gives 12 and "$FFz"
// gives 255. This pass only finds where the digits end; TryStrToInt then reads the same prefix
// from the beginning, sign included. On failure the value is 0.
bool TryStrToIntVal(std::string_view text, int32_t& value) {
  value = 0;
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  bool hex = false;
  if (i < text.size() && text[i] == '$') {
    hex = true;
    ++i;
  } else if (text.size() - i >= 2 && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    hex = true;
    i += 2;
  }
  size_t j = i;
  while (j < text.size() && (hex ? IsHexDigit(text[j]) : IsDigit(text[j]))) ++j;
  if (j == i) return false;
  int32_t v = 0;
  if (!TryStrToInt(text.substr(0, j), v)) return false;
  value = v;
  return true;
}

int32_t StrToIntVal(std::string_view text) {
  int32_t value = 0;
  TryStrToIntVal(text, value);
  return value;
}

std::string IntToStrWidth(int64_t value, int width, bool zeroPad) {
  std::string digits = IntToStr(value);
  const auto w = static_cast<size_t>(std::max(width, 0));
  if (digits.size() >= w) return digits;
  if (zeroPad) {
    // The zeros go in after the sign: -5 at width 4 becomes "-005".
    const size_t signLen = value < 0 ? 1 : 0;
    digits.insert(signLen, w - digits.size(), '0');
    return digits;
  }
  return std::string(w - digits.size(), ' ') + digits;
}

// --- Roman numerals ----------------------------------------------------------------

int32_t RomanToInt(std::string_view text) {
  std::vector<char32_t> chars;
  for (size_t pos = 0; pos < text.size();) chars.push_back(Utf8Next(text, pos));

  // Goes from right to left, and a letter smaller than the one to its right turns the sign to
  // minus. "XIV" is 5, then -1, then +10, which makes 14. An equal letter keeps the current sign,
  // so "IIX" is 10 - 1 - 1 = 8.
  int64_t total = 0;
  int previous = 0;  // value of the character read before (to the right)
  int sign = 1;
  for (auto it = chars.rbegin(); it != chars.rend(); ++it) {
    int v = RomanValue(*it);
    // At the right end there is no letter to repeat yet, so such a character counts 0.
    if (v < 0) v = previous;  // anything else repeats the letter to its right
    if (v < previous) {
      sign = -1;
    } else if (v > previous) {
      sign = 1;
    }
    total += sign * v;
    previous = v;
  }
  // A long text can add up to more than int32_t holds, so the 64-bit sum is clamped.
  if (total > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (total < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(total);
}

std::string IntToRoman(int32_t value) {
  struct Step {
    int value;
    const char* text;
    bool repeats;
  };
  // The steps must stay in falling order: each leaves a rest too small for a non-repeating step to
  // be needed twice. Because of the 490 step, 499 becomes "XDIX". Zero and negative values give an
  // empty text.
  static constexpr Step kSteps[] = {
      {1000, "M", true}, {900, "CM", false}, {500, "D", false}, {490, "XD", false}, {400, "CD", false},
      {100, "C", true},  {90, "XC", false},  {50, "L", false},  {40, "XL", false},  {10, "X", true},
      {9, "IX", false},  {5, "V", false},    {4, "IV", false},  {1, "I", true},
  };
  std::string out;
  int64_t rest = value;
  for (const Step& s : kSteps) {
    if (rest <= 0) break;
    if (s.repeats) {
      while (rest >= s.value) {
        out += s.text;
        rest -= s.value;
      }
    } else if (rest >= s.value) {
      out += s.text;
      rest -= s.value;
    }
  }
  return out;
}

// --- Real numbers ----------------------------------------------------------------------

bool TextToFloat(std::string_view text, double& value, char decimalSeparator) {
  // Takes the text apart by hand into sign, digits and exponent, then rebuilds it with "." for
  // from_chars. Either side of the separator may be missing, so ",5" and "5," are read with a
  // comma, but not both. The value is left alone on failure.
  const size_t n = text.size();
  size_t i = 0;
  while (i < n && text[i] == ' ') ++i;
  bool negative = false;
  if (i < n && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  const size_t intFrom = i;
  while (i < n && IsDigit(text[i])) ++i;
  const std::string_view intDigits = text.substr(intFrom, i - intFrom);
  std::string_view fracDigits;
  if (i < n && text[i] == decimalSeparator) {
    const size_t fracFrom = ++i;
    while (i < n && IsDigit(text[i])) ++i;
    fracDigits = text.substr(fracFrom, i - fracFrom);
  }
  if (intDigits.empty() && fracDigits.empty()) return false;

  // The exponent saturates; anything that large over- or underflows anyway.
  int64_t exponent = 0;
  if (i < n && (text[i] == 'E' || text[i] == 'e')) {
    ++i;
    bool expNegative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
      expNegative = text[i] == '-';
      ++i;
    }
    const size_t expFrom = i;
    while (i < n && IsDigit(text[i])) {
      // Stops growing after nine significant digits, so the exponent cannot overflow however many
      // follow.
      if (exponent < 100000000) exponent = exponent * 10 + (text[i] - '0');
      ++i;
    }
    if (i == expFrom) return false;
    if (expNegative) exponent = -exponent;
  }
  while (i < n && text[i] == ' ') ++i;
  if (i != n) return false;

  // The canonical form for from_chars: on the stack for the texts numbers
  // usually have, on the heap only for long runs of digits.
  char small[96];
  std::string large;
  // The 32 spare bytes cover the sign, a "0" for each empty part, the point, the "e" and an
  // exponent of at most ten characters.
  const size_t need = intDigits.size() + fracDigits.size() + 32;
  char* const canon = need <= sizeof small ? small : (large.resize(need), large.data());
  size_t len = 0;
  const auto append = [&](std::string_view part) {
    std::memcpy(canon + len, part.data(), part.size());
    len += part.size();
  };
  if (negative) canon[len++] = '-';
  append(intDigits.empty() ? std::string_view("0") : intDigits);
  canon[len++] = '.';
  append(fracDigits.empty() ? std::string_view("0") : fracDigits);
  canon[len++] = 'e';
  len = static_cast<size_t>(std::to_chars(canon + len, canon + need, exponent).ptr - canon);
  const std::string_view canonical(canon, len);

  double v = 0;
  const auto r = std::from_chars(canonical.data(), canonical.data() + canonical.size(), v);
  if (r.ec == std::errc::result_out_of_range) {
    // Tell overflow from underflow by the decimal magnitude of the text.
    size_t lead = 0;
    while (lead < intDigits.size() && intDigits[lead] == '0') ++lead;
    // Estimates the power of ten of the first nonzero digit. "1e400" gives 401 and fails as
    // overflow; "1e-400" gives -399 and is read as zero with the sign kept.
    int64_t magnitude = exponent;
    if (lead < intDigits.size()) {
      magnitude += static_cast<int64_t>(intDigits.size() - lead);
    } else {
      size_t zeros = 0;
      while (zeros < fracDigits.size() && fracDigits[zeros] == '0') ++zeros;
      magnitude -= static_cast<int64_t>(zeros);
    }
    if (magnitude > 0) return false;
    value = negative ? -0.0 : 0.0;
    return true;
  }
  if (r.ec != std::errc() || r.ptr != canonical.data() + canonical.size() || !std::isfinite(v)) return false;
  value = v;
  return true;
}

namespace {

// Tries the text as it stands, then with its first "." or "," exchanged for the other, so "1.5" is
// read even when the separator is a comma. Each try looks at no more than the first 63 characters.
bool TryStrToFloatAny(std::string_view text, double& value) {
  const char separator = DecimalSeparator();
  if (TextToFloat(text.substr(0, Utf8Offset(text, 63)), value, separator)) return true;
  std::string exchanged(text);
  ExchangeFirstChar(exchanged, '.', ',');
  return TextToFloat(Utf8Substr(exchanged, 0, 63), value, separator);
}

}  // namespace

// A result of 0 can also mean unreadable text; IsFloatStr tells the two apart.
double StrToFloatAny(std::string_view text) {
  double value = 0;
  return TryStrToFloatAny(text, value) ? value : 0.0;
}

bool IsFloatStr(std::string_view text) {
  double value = 0;
  return TryStrToFloatAny(text, value);
}

namespace {

std::string NonFiniteText(double value) {
  if (std::isnan(value)) return "NAN";
  return value > 0 ? "INF" : "-INF";
}

}  // namespace

std::string FloatToStr(double value) {
  if (!std::isfinite(value)) return NonFiniteText(value);
  // Catches negative zero too, which would otherwise reach to_chars and come out as "-0".
  if (value == 0) return "0";
  // A whole number below 10^15 is all its significant digits, with no
  // separator and no exponent: most stored values of records are.
  if (std::fabs(value) < 1e15 && value == std::trunc(value)) {
    char whole[24];
    return std::string(whole, std::to_chars(whole, whole + sizeof whole, static_cast<int64_t>(value)).ptr);
  }
  // d.dddddddddddddde±x: 15 significant digits, correctly rounded. Sums and
  // property texts run this for every element, so it works in place.
  char sci[40];
  // to_chars writes no terminator, so one byte is held back for the zero that strchr and atoi
  // need.
  char* const end = std::to_chars(sci, sci + sizeof sci - 1, value, std::chars_format::scientific, 14).ptr;
  *end = '\0';
  const bool negative = sci[0] == '-';
  const size_t m = negative ? 1 : 0;
  char digits[16];
  size_t count = 0;
  digits[count++] = sci[m];
  // Skips the point at sci[m + 1]; trailing zeros are dropped afterwards, so 1234.5 leaves the
  // digits 12345 with exponent 3.
  for (size_t k = 0; k < 14; ++k) digits[count++] = sci[m + 2 + k];
  while (count > 1 && digits[count - 1] == '0') --count;
  const char* e = std::strchr(sci, 'e');
  const int exponent = std::atoi(e + 1);
  const char separator = DecimalSeparator();

  char out[48];
  size_t n = 0;
  if (negative) out[n++] = '-';
  const auto put = [&](const char* from, size_t len) {
    std::memcpy(out + n, from, len);
    n += len;
  };
  // Outside this range the exponent form is used: 0.00001234 shows as "0,00001234" with a comma
  // separator, while 1.5e20 shows as "1,5E20".
  if (exponent >= -5 && exponent <= 14) {
    if (exponent >= 0) {
      const auto intLen = static_cast<size_t>(exponent) + 1;
      if (count <= intLen) {
        put(digits, count);
        // Whole numbers of this size have already returned above, so this is for a fraction lost
        // in rounding: 100000000000000.1 leaves the single digit 1 and needs 14 zeros.
        for (size_t k = count; k < intLen; ++k) out[n++] = '0';
      } else {
        put(digits, intLen);
        out[n++] = separator;
        put(digits + intLen, count - intLen);
      }
    } else {
      out[n++] = '0';
      out[n++] = separator;
      for (int k = 0; k < -exponent - 1; ++k) out[n++] = '0';
      put(digits, count);
    }
    return std::string(out, n);
  }
  out[n++] = digits[0];
  if (count > 1) {
    out[n++] = separator;
    put(digits + 1, count - 1);
  }
  out[n++] = 'E';
  n = static_cast<size_t>(std::to_chars(out + n, out + sizeof out, exponent).ptr - out);
  return std::string(out, n);
}

std::string FloatToStrWidth(int width, int decimals, double value) {
  std::string text;
  if (std::isfinite(value)) {
    // A negative count of decimals is taken as 0, and then there is no point to replace. The width
    // only pads: longer text is never cut.
    text = fmt::format("{:.{}f}", value, std::max(decimals, 0));
    const size_t point = text.find('.');
    if (point != std::string::npos) text[point] = DecimalSeparator();
  } else {
    text = NonFiniteText(value);
  }
  const auto w = static_cast<size_t>(std::max(width, 0));
  if (text.size() < w) text.insert(0, w - text.size(), ' ');
  return text;
}

// Rounds to a format with 39 fraction bits and an exponent stored with 129 added, in the range 1
// to 255. Too large a value fails, too small a one becomes 0. For 6.0, frexp gives 0.75 and 3, so
// the fraction is half the scale, the exponent 2 and the stored exponent 131, and the result is
// 1.5 * 4 = 6.
bool TryRoundReal6(double value, double& result) {
  if (!std::isfinite(value)) return false;
  if (value == 0) {
    result = 0;
    return true;
  }
  int e2 = 0;
  const double m = std::frexp(std::fabs(value), &e2);  // value = m * 2^e2, m in [0.5, 1)
  // As 1.f * 2^(e2-1) with the fraction rounded to 39 bits, halves up.
  constexpr double kFractionScale = 549755813888.0;  // 2^39
  double fraction = std::floor((2 * m - 1) * kFractionScale + 0.5);
  int exponent = e2 - 1;
  // Rounding up filled the fraction, so the number is 2.0 * 2^exponent and must be written as 1.0
  // with the next exponent. This comes before the range checks, as it can push a value over the
  // upper limit.
  if (fraction >= kFractionScale) {
    fraction = 0;
    ++exponent;
  }
  const int biased = exponent + 129;
  if (biased > 255) return false;
  if (biased <= 0) {
    result = 0;
    return true;
  }
  const double magnitude = std::ldexp(1 + fraction / kFractionScale, exponent);
  result = value < 0 ? -magnitude : magnitude;
  return true;
}

double RoundReal6(double value) {
  double result = 0;
  return TryRoundReal6(value, result) ? result : 0.0;
}

// --- Booleans ------------------------------------------------------------------------

std::string BoolToText(bool value) { return value ? "TRUE" : "FALSE"; }

bool TextToBool(std::string_view text) { return !text.empty() && (text[0] == 'T' || text[0] == 't'); }

// --- Character sets ----------------------------------------------------------------------

CharSet::CharSet(std::string_view asciiChars) {
  for (char c : asciiChars) {
    // Without the cast, bytes from 128 up would be negative where char is signed and pass the test
    // below. They are left out because in UTF-8 they are only parts of characters.
    const auto code = static_cast<unsigned char>(c);
    if (code < 128) bits_[code] = true;
  }
}

CharSet& CharSet::Add(unsigned char code) {
  bits_[code] = true;
  return *this;
}

// Entries below 128 are ASCII codes and those above are Windows-1250 bytes, so other characters
// are converted before the lookup. One whose conversion gives no byte from 128 up is not in the
// set.
bool CharSet::Contains(char32_t cp) const {
  if (cp < 128) return bits_[cp];
  const int byte = UnicodeToCp1250(cp);
  return byte >= 128 && bits_[static_cast<size_t>(byte)];
}

// --- Text helpers ------------------------------------------------------------------------

std::string AddTPrefix(std::string& text) {
  if (!text.empty() && text[0] != 'T' && text[0] != 't') text.insert(0, 1, 'T');
  return text;
}

// Exchanges one character only: whichever of the two comes first becomes the other. With "." and
// "," the text "1.234,5" becomes "1,234,5". A character outside 32 to 127 is never searched for,
// but may be put in as the replacement.
void ExchangeFirstChar(std::string& text, char32_t a, char32_t b) {
  const bool findA = a >= 32 && a <= 127;
  const bool findB = b >= 32 && b <= 127;
  // Only ASCII is ever found, and an ASCII byte is always a whole character.
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (findA && c == a) {
      text.replace(i, 1, Encode(b));
      return;
    }
    if (findB && c == b) {
      text.replace(i, 1, Encode(a));
      return;
    }
  }
}

std::string PStrToStr(const std::unique_ptr<std::string>& p) { return p ? *p : std::string(); }

void AssignPStr(std::unique_ptr<std::string>& p, std::string_view text) {
  // A null pointer stands for the empty text, as PStrToStr reads it. The new string is built
  // before the old one is freed, so the text may be a view into the old one.
  p = text.empty() ? nullptr : std::make_unique<std::string>(text);
}

std::string RemoveQuotes(std::string_view text) {
  // For a lone quote front and back are the same character, and the result is empty. Quotes inside
  // the text stay as they are.
  if (!text.empty() && text.front() == '\'' && text.back() == '\'') {
    return text.size() < 2 ? std::string() : std::string(text.substr(1, text.size() - 2));
  }
  return std::string(text);
}

std::string TrimSpaces(std::string_view text) {
  // Only spaces and zero characters are trimmed; tabs and line ends stay.
  size_t from = 0, to = text.size();
  while (from < to && IsBlankOrNul(text[from])) ++from;
  while (to > from && IsBlankOrNul(text[to - 1])) --to;
  return std::string(text.substr(from, to - from));
}

std::string RemoveSpaces(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (!IsBlankOrNul(c)) out += c;
  }
  return out;
}

// Splits at the first separator only: "a = b = c" at "=" gives "a" and "b = c". The text must not
// be a view into head or tail, as head is overwritten before the tail is read.
bool SplitAtChar(std::string_view text, char32_t separator, std::string& head, std::string& tail) {
  const size_t at = text.find(Encode(separator));
  if (at == std::string_view::npos) {
    head = TrimSpaces(text);
    tail.clear();
    return false;
  }
  const size_t sepLen = Encode(separator).size();
  head = TrimSpaces(text.substr(0, at));
  tail = TrimSpaces(text.substr(at + sepLen));
  return true;
}

bool SplitNameValue(std::string_view text, std::string& name, std::string& value) {
  return SplitAtChar(text, '=', name, value);
}

// The position counts characters from 1, not bytes, and ends up behind the delimiter, ready for
// the next call. For "ab;c" split at ";" the calls give "ab" with position 4, then "c" with
// position 6 and delimiter 0, which marks the end. An empty text leaves the position unchanged.
// The text must not view the token's storage, which is cleared first.
void ReadToken(std::string_view text, const CharSet& delimiters, int& pos, std::string& token,
               char32_t& delimiter) {
  token.clear();
  delimiter = 0;
  if (text.empty()) return;
  const int start = std::max(pos, 1);
  const size_t from = Utf8Offset(text, static_cast<size_t>(start - 1));
  size_t at = from;
  int stop = start;
  while (at < text.size()) {
    size_t next = at;
    const char32_t c = Utf8Next(text, next);
    if (delimiters.IsDelimiter(c)) {
      delimiter = c;
      break;
    }
    at = next;
    ++stop;
  }
  token.assign(text.substr(from, at - from));
  // A start far past the end of the text must not run the position over.
  pos = stop < std::numeric_limits<int>::max() ? stop + 1 : stop;
}

void ReadTokenTrim(std::string_view text, const CharSet& delimiters, int& pos, std::string& token,
                   char32_t& delimiter) {
  ReadToken(text, delimiters, pos, token, delimiter);
  token = TrimSpaces(token);
}

// Blanks separate items just as commas do, except inside double quotes, where a doubled quote
// stands for one. The text a b,"c ""d""", gives four items: a, b, c "d" and an empty one.
std::vector<std::string> SplitCommaText(std::string_view text) {
  std::vector<std::string> out;
  const size_t n = text.size();
  // The cast keeps bytes of non-ASCII characters from counting as blanks where char is signed.
  auto blank = [&](size_t k) { return static_cast<unsigned char>(text[k]) <= ' '; };
  size_t i = 0;
  while (i < n && blank(i)) ++i;
  while (i < n) {
    std::string item;
    if (text[i] == '"') {
      ++i;
      // A missing closing quote lets the item run to the end of the text. Characters directly
      // after a closing quote still join the item, so "a"b gives ab.
      while (i < n) {
        if (text[i] == '"') {
          if (i + 1 < n && text[i + 1] == '"') {
            item += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        item += text[i++];
      }
      while (i < n && text[i] != ',' && !blank(i)) item += text[i++];
    } else {
      while (i < n && text[i] != ',' && !blank(i)) item += text[i++];
    }
    out.push_back(std::move(item));
    while (i < n && blank(i)) ++i;
    if (i < n && text[i] == ',') {
      ++i;
      while (i < n && blank(i)) ++i;
      // A comma at the very end announces one more item, which is empty; the loop would stop
      // without adding it.
      if (i == n) out.emplace_back();
    }
  }
  return out;
}

}  // namespace sulka
