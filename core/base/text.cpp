#include "core/base/text.h"

#include <unicode/uchar.h>
#include <unicode/ucol.h>

#include <algorithm>
#include <array>
#include <climits>
#include <memory>

namespace sulka {

namespace {

// Code page 1250, byte -> code point. The undefined bytes 81, 83, 88, 90 and
// 98 stand for the C1 controls of the same number.
constexpr std::array<char16_t, 256> kCp1250 = {
    0x0000, 0x0001, 0x0002, 0x0003, 0x0004, 0x0005, 0x0006, 0x0007,  // 00
    0x0008, 0x0009, 0x000A, 0x000B, 0x000C, 0x000D, 0x000E, 0x000F,  // 08
    0x0010, 0x0011, 0x0012, 0x0013, 0x0014, 0x0015, 0x0016, 0x0017,  // 10
    0x0018, 0x0019, 0x001A, 0x001B, 0x001C, 0x001D, 0x001E, 0x001F,  // 18
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,  // 20
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,  // 28
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,  // 30
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,  // 38
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,  // 40
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,  // 48
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,  // 50
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,  // 58
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,  // 60
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,  // 68
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,  // 70
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x007F,  // 78
    0x20AC, 0x0081, 0x201A, 0x0083, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x0088, 0x2030, 0x0160, 0x2039, 0x015A, 0x0164, 0x017D, 0x0179,  // 88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x0098, 0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A,  // 98
    0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6, 0x00A7,  // A0
    0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B,  // A8
    0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C,  // B8
    0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7,  // C0
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E,  // C8
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7,  // D0
    0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF,  // D8
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,  // E0
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F,  // E8
    0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7,  // F0
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,  // F8
};

struct ReverseEntry {
  char16_t cp;
  unsigned char byte;
};

// The upper half of the table ordered by code point, for a bisection.
constexpr std::array<ReverseEntry, 128> kCp1250Reverse = [] {
  std::array<ReverseEntry, 128> r{};
  for (int i = 0; i < 128; ++i) {
    r[i] = {kCp1250[128 + i], static_cast<unsigned char>(128 + i)};
  }
  std::sort(r.begin(), r.end(), [](const ReverseEntry& a, const ReverseEntry& b) { return a.cp < b.cp; });
  return r;
}();

constexpr char32_t kReplacement = 0xFFFD;

// Utf8Next gives U+FFFD for a malformed byte and advances by one; a real
// U+FFFD always takes three bytes, so the advance tells the two apart.
inline bool IsMalformed(char32_t cp, size_t from, size_t to) { return cp == kReplacement && to - from == 1; }

inline char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - ('a' - 'A')) : c; }
inline char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c; }

inline int Sign(int v) { return (v > 0) - (v < 0); }

// The code page 1250 byte a code point is written as, '?' when there is none.
inline unsigned char Cp1250ByteOrQuestion(char32_t cp) {
  const int b = UnicodeToCp1250(cp);
  return b < 0 ? static_cast<unsigned char>('?') : static_cast<unsigned char>(b);
}

// Next code page 1250 byte of a UTF-8 text, as Utf8ToCp1250 would write it.
inline unsigned char Next1250(std::string_view s, size_t& pos) {
  const auto b = static_cast<unsigned char>(s[pos]);
  if (b < 0x80) {
    ++pos;
    return b;
  }
  return Cp1250ByteOrQuestion(Utf8Next(s, pos));
}

template <char32_t (*Map)(char32_t), char (*MapAscii)(char)>
std::string MapCase(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  size_t pos = 0;
  while (pos < s.size()) {
    const char c = s[pos];
    if (static_cast<unsigned char>(c) < 0x80) {
      out += MapAscii(c);
      ++pos;
      continue;
    }
    const size_t from = pos;
    const char32_t cp = Utf8Next(s, pos);
    if (IsMalformed(cp, from, pos)) {
      out += c;  // keep bytes we cannot read rather than destroy them
    } else {
      Utf8Append(out, Map(cp));
    }
  }
  return out;
}

// One collator per thread and strength: ICU collators are not safe to share
// for comparing, and opening one is far too slow to do per comparison.
class CzechCollator {
 public:
  explicit CzechCollator(UColAttributeValue strength) {
    UErrorCode status = U_ZERO_ERROR;
    UCollator* c = ucol_open("cs", &status);
    if (U_FAILURE(status)) {
      if (c) ucol_close(c);
      return;
    }
    ucol_setStrength(c, strength);
    collator_.reset(c);
  }

  // Returns false when ICU could not give a collator or an answer.
  bool Compare(std::string_view a, std::string_view b, int& result) const {
    if (!collator_ || a.size() > INT32_MAX || b.size() > INT32_MAX) return false;
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult r = ucol_strcollUTF8(collator_.get(), a.data(), static_cast<int32_t>(a.size()), b.data(),
                                                static_cast<int32_t>(b.size()), &status);
    if (U_FAILURE(status)) return false;
    result = r == UCOL_LESS ? -1 : (r == UCOL_GREATER ? 1 : 0);
    return true;
  }

 private:
  struct Closer {
    void operator()(UCollator* c) const { ucol_close(c); }
  };
  std::unique_ptr<UCollator, Closer> collator_;
};

}  // namespace

// --- Windows code page 1250 -------------------------------------------------

char32_t Cp1250ToUnicode(unsigned char byte) { return kCp1250[byte]; }

int UnicodeToCp1250(char32_t cp) {
  if (cp < 0x80) return static_cast<int>(cp);
  if (cp > 0xFFFF) return -1;
  const auto it = std::lower_bound(kCp1250Reverse.begin(), kCp1250Reverse.end(), cp,
                                   [](const ReverseEntry& e, char32_t v) { return e.cp < v; });
  if (it == kCp1250Reverse.end() || it->cp != cp) return -1;
  return it->byte;
}

std::string Cp1250ToUtf8(std::string_view bytes) {
  // Most texts (numbers, codes) are ASCII from the start on: that part is
  // copied at once, not a byte at a time.
  size_t ascii = 0;
  while (ascii < bytes.size() && static_cast<unsigned char>(bytes[ascii]) < 0x80) ++ascii;
  if (ascii == bytes.size()) return std::string(bytes);
  std::string out;
  out.reserve(bytes.size());
  out.append(bytes.data(), ascii);
  for (const char c : bytes.substr(ascii)) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x80) {
      out += c;
    } else {
      Utf8Append(out, kCp1250[b]);
    }
  }
  return out;
}

std::string Utf8ToCp1250(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  size_t pos = 0;
  while (pos < utf8.size()) out += static_cast<char>(Next1250(utf8, pos));
  return out;
}

// --- UTF-8 ------------------------------------------------------------------

char32_t Utf8Next(std::string_view s, size_t& pos) {
  if (pos >= s.size()) return 0;
  const auto b0 = static_cast<unsigned char>(s[pos]);
  if (b0 < 0x80) {
    ++pos;
    return b0;
  }
  // Lead byte -> sequence length and the allowed range of the second byte
  // (which is where overlong forms, surrogates and values past U+10FFFF are
  // ruled out).
  size_t len;
  unsigned char lo = 0x80, hi = 0xBF;
  char32_t cp;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    len = 2;
    cp = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    len = 3;
    cp = b0 & 0x0F;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    len = 4;
    cp = b0 & 0x07;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    ++pos;
    return kReplacement;
  }
  if (s.size() - pos < len) {
    ++pos;
    return kReplacement;
  }
  for (size_t i = 1; i < len; ++i) {
    const auto b = static_cast<unsigned char>(s[pos + i]);
    if (i == 1 ? (b < lo || b > hi) : (b < 0x80 || b > 0xBF)) {
      ++pos;
      return kReplacement;
    }
    cp = (cp << 6) | (b & 0x3F);
  }
  pos += len;
  return cp;
}

void Utf8Append(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    if (cp >= 0xD800 && cp <= 0xDFFF) cp = kReplacement;  // a lone surrogate is no character
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp <= 0x10FFFF) {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    Utf8Append(out, kReplacement);
  }
}

std::u32string Utf8ToU32(std::string_view utf8) {
  std::u32string out;
  out.reserve(utf8.size());
  for (size_t pos = 0; pos < utf8.size();) out.push_back(Utf8Next(utf8, pos));
  return out;
}

std::string U32ToUtf8(std::u32string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t c : text) Utf8Append(out, c);
  return out;
}

size_t Utf8Length(std::string_view s) {
  size_t n = 0;
  size_t pos = 0;
  while (pos < s.size()) {
    if (static_cast<unsigned char>(s[pos]) < 0x80) {
      ++pos;
    } else {
      Utf8Next(s, pos);
    }
    ++n;
  }
  return n;
}

size_t Utf8Offset(std::string_view s, size_t index) {
  size_t pos = 0;
  for (size_t i = 0; i < index && pos < s.size(); ++i) {
    if (static_cast<unsigned char>(s[pos]) < 0x80) {
      ++pos;
    } else {
      Utf8Next(s, pos);
    }
  }
  return pos;
}

std::string Utf8Substr(std::string_view s, size_t index, size_t count) {
  const size_t from = Utf8Offset(s, index);
  const std::string_view rest = s.substr(from);
  return std::string(rest.substr(0, Utf8Offset(rest, count)));
}

bool IsAscii(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// --- Case -------------------------------------------------------------------

// A letter that code page 1250 can hold keeps a partner it can hold too
// (micro sign stays itself instead of becoming Greek capital mu), so that
// upper-casing a text never turns it into something a 1250 file loses.
bool IsLetterChar(char32_t cp) {
  if (cp < 0x80) return (cp >= U'A' && cp <= U'Z') || (cp >= U'a' && cp <= U'z');
  return u_isalpha(static_cast<UChar32>(cp));
}

char32_t UpperChar(char32_t cp) {
  if (cp < 0x80) return static_cast<char32_t>(AsciiUpper(static_cast<char>(cp)));
  const auto up = static_cast<char32_t>(u_toupper(static_cast<UChar32>(cp)));
  if (up != cp && UnicodeToCp1250(cp) >= 0 && UnicodeToCp1250(up) < 0) return cp;
  return up;
}

char32_t LowerChar(char32_t cp) {
  if (cp < 0x80) return static_cast<char32_t>(AsciiLower(static_cast<char>(cp)));
  const auto low = static_cast<char32_t>(u_tolower(static_cast<UChar32>(cp)));
  if (low != cp && UnicodeToCp1250(cp) >= 0 && UnicodeToCp1250(low) < 0) return cp;
  return low;
}

std::string UpperCase(std::string_view s) { return MapCase<UpperChar, AsciiUpper>(s); }
std::string LowerCase(std::string_view s) { return MapCase<LowerChar, AsciiLower>(s); }

std::string AsciiUpperCase(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = AsciiUpper(c);
  return out;
}

std::string AsciiLowerCase(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = AsciiLower(c);
  return out;
}

bool SameTextAscii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
  }
  return true;
}

// Letters are folded to upper case, so "_" sorts after the letters.
int CompareTextAscii(std::string_view a, std::string_view b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const auto ca = static_cast<unsigned char>(AsciiUpper(a[i]));
    const auto cb = static_cast<unsigned char>(AsciiUpper(b[i]));
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

bool SameTextUpper(std::string_view a, std::string_view b) {
  size_t pa = 0, pb = 0;
  while (pa < a.size() && pb < b.size()) {
    const char ca = a[pa], cb = b[pb];
    if (static_cast<unsigned char>(ca) < 0x80 && static_cast<unsigned char>(cb) < 0x80) {
      if (AsciiUpper(ca) != AsciiUpper(cb)) return false;
      ++pa;
      ++pb;
      continue;
    }
    const size_t fa = pa, fb = pb;
    const char32_t ua = Utf8Next(a, pa);
    const char32_t ub = Utf8Next(b, pb);
    const bool ma = IsMalformed(ua, fa, pa), mb = IsMalformed(ub, fb, pb);
    if (ma || mb) {
      // UpperCase keeps unreadable bytes as they are; so does this.
      if (!(ma && mb && ca == cb)) return false;
    } else if (UpperChar(ua) != UpperChar(ub)) {
      return false;
    }
  }
  return pa == a.size() && pb == b.size();
}

// --- Collation --------------------------------------------------------------

int CompareTextLocale(std::string_view a, std::string_view b) {
  thread_local const CzechCollator collator(UCOL_SECONDARY);
  int r;
  if (collator.Compare(a, b, r)) return r;
  return CompareTextAscii(a, b);
}

int CompareStrLocale(std::string_view a, std::string_view b) {
  thread_local const CzechCollator collator(UCOL_TERTIARY);
  int r;
  if (collator.Compare(a, b, r)) return r;
  // Without ICU: letters first ignoring case, then lower case before upper
  // case, as the collator would put them.
  r = CompareTextAscii(a, b);
  if (r != 0) return r;
  return -Sign(a.compare(b));
}

int CompareBytes1250(std::string_view a, std::string_view b) {
  size_t pa = 0, pb = 0;
  while (pa < a.size() && pb < b.size()) {
    const unsigned char ca = Next1250(a, pa);
    const unsigned char cb = Next1250(b, pb);
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  const bool endA = pa == a.size(), endB = pb == b.size();
  return endA == endB ? 0 : (endA ? -1 : 1);
}

}  // namespace sulka
