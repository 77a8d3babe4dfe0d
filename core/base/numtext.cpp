/*
 * Converts between integers and text. The functions that read text share one template, ParseInt,
 * which takes blanks, sign and prefix first and then gathers the digits in an unsigned type,
 * testing the range before each step so that nothing overflows. They differ in what they make of a
 * failure: false, a default or an exception. The output value is written only on success.
 */
#include "core/base/numtext.h"

#include <charconv>
#include <limits>
#include <type_traits>

#include "core/base/exceptions.h"

namespace sulka {

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

template <typename T>
bool ParseInt(std::string_view s, T& value) {
  using U = std::make_unsigned_t<T>;
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    negative = s[i] == '-';
    ++i;
  }
  bool hex = false;
  if (i < s.size() && s[i] == '$') {
    hex = true;
    ++i;
  } else if (s.size() - i >= 2 && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
    hex = true;
    i += 2;
  }
  // Turns away an empty text, a lone sign and a bare prefix such as "$".
  if (i == s.size()) return false;

  U magnitude = 0;
  if (hex) {
    for (; i < s.size(); ++i) {
      const int d = HexDigit(s[i]);
      if (d < 0 || magnitude > (std::numeric_limits<U>::max() >> 4)) return false;
      magnitude = static_cast<U>((magnitude << 4) | static_cast<U>(d));
    }
    // The digits are a bit pattern; the sign negates it in two's complement.
    value = static_cast<T>(negative ? static_cast<U>(U{0} - magnitude) : magnitude);
    return true;
  }
  const U limit = negative ? static_cast<U>(static_cast<U>(std::numeric_limits<T>::max()) + 1)
                           : static_cast<U>(std::numeric_limits<T>::max());
  for (; i < s.size(); ++i) {
    const char c = s[i];
    if (c < '0' || c > '9') return false;
    const auto d = static_cast<U>(c - '0');
    // Tested before multiplying: for int32_t and the digit 8 the bound is (2147483647 - 8) / 10 =
    // 214748363, so 2147483648 fails. The limit for negatives is one higher and lets -2147483648
    // in.
    if (magnitude > (limit - d) / 10) return false;
    magnitude = static_cast<U>(magnitude * 10 + d);
  }
  value = negative ? static_cast<T>(U{0} - magnitude) : static_cast<T>(magnitude);
  return true;
}

}  // namespace

std::string IntToStr(int64_t value) {
  // The longest value, that of INT64_MIN, takes 20 characters.
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, r.ptr);
}

bool TryStrToInt(std::string_view text, int32_t& value) { return ParseInt(text, value); }

bool TryStrToInt64(std::string_view text, int64_t& value) { return ParseInt(text, value); }

int32_t StrToIntDef(std::string_view text, int32_t def) {
  int32_t v;
  return ParseInt(text, v) ? v : def;
}

int32_t StrToInt(std::string_view text) {
  int32_t v;
  if (!ParseInt(text, v)) throw EConvertError("'" + std::string(text) + "' is not a valid integer value");
  return v;
}

}  // namespace sulka
