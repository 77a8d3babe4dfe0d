#include "core/base/codepage.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "core/base/text.h"

namespace sulka {

namespace {

// --- Complete tables, upper half (0x80..0xFF) -------------------------------

using UpperHalf = std::array<char16_t, 128>;

constexpr UpperHalf kCp852 = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x016F, 0x0107, 0x00E7,  // 80
    0x0142, 0x00EB, 0x0150, 0x0151, 0x00EE, 0x0179, 0x00C4, 0x0106,  // 88
    0x00C9, 0x0139, 0x013A, 0x00F4, 0x00F6, 0x013D, 0x013E, 0x015A,  // 90
    0x015B, 0x00D6, 0x00DC, 0x0164, 0x0165, 0x0141, 0x00D7, 0x010D,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x0104, 0x0105, 0x017D, 0x017E,  // A0
    0x0118, 0x0119, 0x00AC, 0x017A, 0x010C, 0x015F, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00C1, 0x00C2, 0x011A,  // B0
    0x015E, 0x2563, 0x2551, 0x2557, 0x255D, 0x017B, 0x017C, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x0102, 0x0103,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x00A4,  // C8
    0x0111, 0x0110, 0x010E, 0x00CB, 0x010F, 0x0147, 0x00CD, 0x00CE,  // D0
    0x011B, 0x2518, 0x250C, 0x2588, 0x2584, 0x0162, 0x016E, 0x2580,  // D8
    0x00D3, 0x00DF, 0x00D4, 0x0143, 0x0144, 0x0148, 0x0160, 0x0161,  // E0
    0x0154, 0x00DA, 0x0155, 0x0170, 0x00FD, 0x00DD, 0x0163, 0x00B4,  // E8
    0x00AD, 0x02DD, 0x02DB, 0x02C7, 0x02D8, 0x00A7, 0x00F7, 0x00B8,  // F0
    0x00B0, 0x00A8, 0x02D9, 0x0171, 0x0158, 0x0159, 0x25A0, 0x00A0,  // F8
};

// 0x80..0x9F are the C1 controls.
constexpr UpperHalf kIso88592 = {
    0x0080, 0x0081, 0x0082, 0x0083, 0x0084, 0x0085, 0x0086, 0x0087,  // 80
    0x0088, 0x0089, 0x008A, 0x008B, 0x008C, 0x008D, 0x008E, 0x008F,  // 88
    0x0090, 0x0091, 0x0092, 0x0093, 0x0094, 0x0095, 0x0096, 0x0097,  // 90
    0x0098, 0x0099, 0x009A, 0x009B, 0x009C, 0x009D, 0x009E, 0x009F,  // 98
    0x00A0, 0x0104, 0x02D8, 0x0141, 0x00A4, 0x013D, 0x015A, 0x00A7,  // A0
    0x00A8, 0x0160, 0x015E, 0x0164, 0x0179, 0x00AD, 0x017D, 0x017B,  // A8
    0x00B0, 0x0105, 0x02DB, 0x0142, 0x00B4, 0x013E, 0x015B, 0x02C7,  // B0
    0x00B8, 0x0161, 0x015F, 0x0165, 0x017A, 0x02DD, 0x017E, 0x017C,  // B8
    0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7,  // C0
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E,  // C8
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7,  // D0
    0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF,  // D8
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,  // E0
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F,  // E8
    0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7,  // F0
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,  // F8
};

// Code page 437 with 0x80..0xAB given to the Czech and Slovak letters and
// 0xAD to the section sign; the box drawing and the rest of 437 stay where
// DOS programs expect them.
constexpr UpperHalf kKamenicky = {
    0x010C, 0x00FC, 0x00E9, 0x010F, 0x00E4, 0x010E, 0x0164, 0x010D,  // 80
    0x011B, 0x011A, 0x0139, 0x00CD, 0x013E, 0x013A, 0x00C4, 0x00C1,  // 88
    0x00C9, 0x017E, 0x017D, 0x00F4, 0x00F6, 0x00D3, 0x016F, 0x00DA,  // 90
    0x00FD, 0x00D6, 0x00DC, 0x0160, 0x013D, 0x00DD, 0x0158, 0x0165,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x0148, 0x0147, 0x016E, 0x00D4,  // A0
    0x0161, 0x0159, 0x0155, 0x0154, 0x00BC, 0x00A7, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8
};

struct CodePageReverseEntry {
  char16_t cp;
  unsigned char byte;
};
using Reverse = std::array<CodePageReverseEntry, 128>;

// The upper half ordered by code point, for a bisection.
constexpr Reverse MakeReverse(const UpperHalf& forward) {
  Reverse r{};
  for (int i = 0; i < 128; ++i) r[i] = {forward[i], static_cast<unsigned char>(0x80 + i)};
  std::sort(r.begin(), r.end(), [](const CodePageReverseEntry& a, const CodePageReverseEntry& b) { return a.cp < b.cp; });
  return r;
}

constexpr Reverse kCp852Reverse = MakeReverse(kCp852);
constexpr Reverse kIso88592Reverse = MakeReverse(kIso88592);
constexpr Reverse kKamenickyReverse = MakeReverse(kKamenicky);

int Lookup(const Reverse& reverse, char32_t cp) {
  const auto it = std::lower_bound(reverse.begin(), reverse.end(), cp,
                                   [](const CodePageReverseEntry& e, char32_t v) { return e.cp < v; });
  if (it == reverse.end() || it->cp != cp) return -1;
  return it->byte;
}

// --- The accented letters recognition looks at --------------------------------

// One row per letter, in code page 1250, Kamenický and 852, with its plain
// form. Recognition and the folding to plain letters use these rows;
// conversions between pages go by the complete tables above. Recognition
// compares bytes, and two rows deliberately hold bytes that are not the same
// letter in every page:
// - Ö: the DOS columns hold Ô (A7, E2), so Slovak Ô counts as a letter of
//   the DOS pages.
// - Ĺ: Kamenický has it at 8A, but 8A is also Š of code page 1250, where it
//   is far more common; counting it would stop Š from telling 1250 apart.
//   The row holds a plain "L" instead, which recognition never reaches.
struct Letter {
  unsigned char win1250;
  unsigned char kamenicky;
  unsigned char cp852;
  char plain;
};

constexpr Letter kLetters[] = {
    {0xC1, 0x8F, 0xB5, 'A'},  // Á
    {0xC9, 0x90, 0x90, 'E'},  // É
    {0xCD, 0x8B, 0xD6, 'I'},  // Í
    {0xC5, 0x4C, 0x91, 'L'},  // Ĺ
    {0xD3, 0x95, 0xE0, 'O'},  // Ó
    {0xC0, 0xAB, 0xE8, 'R'},  // Ŕ
    {0xDA, 0x97, 0xE9, 'U'},  // Ú
    {0xDD, 0x9D, 0xED, 'Y'},  // Ý
    {0xE1, 0xA0, 0xA0, 'a'},  // á
    {0xE9, 0x82, 0x82, 'e'},  // é
    {0xED, 0xA1, 0xA1, 'i'},  // í
    {0xE5, 0x8D, 0x92, 'l'},  // ĺ
    {0xF3, 0xA2, 0xA2, 'o'},  // ó
    {0xE0, 0xAA, 0xEA, 'r'},  // ŕ
    {0xFA, 0xA3, 0xA3, 'u'},  // ú
    {0xFD, 0x98, 0xEC, 'y'},  // ý
    {0xC8, 0x80, 0xAC, 'C'},  // Č
    {0xCF, 0x85, 0xD2, 'D'},  // Ď
    {0xCC, 0x89, 0xB7, 'E'},  // Ě
    {0xBC, 0x9C, 0x95, 'L'},  // Ľ
    {0xD2, 0xA5, 0xD5, 'N'},  // Ň
    {0xD6, 0xA7, 0xE2, 'O'},  // Ö (Ô in the DOS columns)
    {0xD8, 0x9E, 0xFC, 'R'},  // Ř
    {0x8A, 0x9B, 0xE6, 'S'},  // Š
    {0x8D, 0x86, 0x9B, 'T'},  // Ť
    {0xD9, 0xA6, 0xDE, 'U'},  // Ů
    {0x8E, 0x92, 0xA6, 'Z'},  // Ž
    {0xE8, 0x87, 0x9F, 'c'},  // č
    {0xEF, 0x83, 0xD4, 'd'},  // ď
    {0xEC, 0x88, 0xD8, 'e'},  // ě
    {0xF2, 0xA4, 0xE5, 'n'},  // ň
    {0xF6, 0x94, 0x94, 'o'},  // ö
    {0xF8, 0xA9, 0xFD, 'r'},  // ř
    {0x9A, 0xA8, 0xE7, 's'},  // š
    {0x9D, 0x9F, 0x9C, 't'},  // ť
    {0xF9, 0x96, 0x85, 'u'},  // ů
    {0x9E, 0x91, 0xA7, 'z'},  // ž
    {0xBE, 0x8C, 0x96, 'l'},  // ľ
};

// Bit per page that has the byte among its letters.
enum : uint8_t { kIn1250 = 1, kInKamenicky = 2, kIn852 = 4, kInAll = 7 };

constexpr std::array<uint8_t, 256> kLetterPages = [] {
  std::array<uint8_t, 256> m{};
  for (const Letter& l : kLetters) {
    m[l.win1250] |= kIn1250;
    m[l.kamenicky] |= kInKamenicky;
    m[l.cp852] |= kIn852;
  }
  return m;
}();

// Plain letter for a code page 1250 byte, 0 for a byte that is not folded.
constexpr std::array<char, 256> kPlain1250 = [] {
  std::array<char, 256> m{};
  for (const Letter& l : kLetters) m[l.win1250] = l.plain;
  return m;
}();

inline bool IsHigh(char c) { return static_cast<unsigned char>(c) >= 0x80; }

bool AllHighBytesAreLetters(std::string_view bytes, uint8_t page) {
  return std::all_of(bytes.begin(), bytes.end(), [page](char c) {
    return !IsHigh(c) || (kLetterPages[static_cast<unsigned char>(c)] & page) != 0;
  });
}

}  // namespace

// --- Tables -----------------------------------------------------------------

char32_t CodePageToUnicode(unsigned char byte, CodePage page) {
  if (byte < 0x80) return byte;
  switch (page) {
    case CodePage::Win1250: return Cp1250ToUnicode(byte);
    case CodePage::Cp852: return kCp852[byte - 0x80];
    case CodePage::Iso88592: return kIso88592[byte - 0x80];
    case CodePage::Kamenicky: return kKamenicky[byte - 0x80];
  }
  return U'?';
}

int UnicodeToCodePage(char32_t cp, CodePage page) {
  if (cp < 0x80) return static_cast<int>(cp);
  switch (page) {
    case CodePage::Win1250: return UnicodeToCp1250(cp);
    case CodePage::Cp852: return Lookup(kCp852Reverse, cp);
    case CodePage::Iso88592: return Lookup(kIso88592Reverse, cp);
    case CodePage::Kamenicky: return Lookup(kKamenickyReverse, cp);
  }
  return -1;
}

std::string CodePageToUtf8(std::string_view bytes, CodePage page) {
  if (page == CodePage::Win1250) return Cp1250ToUtf8(bytes);
  std::string out;
  out.reserve(bytes.size());
  for (const char c : bytes) {
    if (IsHigh(c)) {
      Utf8Append(out, CodePageToUnicode(static_cast<unsigned char>(c), page));
    } else {
      out += c;
    }
  }
  return out;
}

std::string Utf8ToCodePage(std::string_view utf8, CodePage page) {
  if (page == CodePage::Win1250) return Utf8ToCp1250(utf8);
  std::string out;
  out.reserve(utf8.size());
  size_t pos = 0;
  while (pos < utf8.size()) {
    if (!IsHigh(utf8[pos])) {
      out += utf8[pos++];
      continue;
    }
    // Malformed bytes read as U+FFFD, which no page holds.
    const int b = UnicodeToCodePage(Utf8Next(utf8, pos), page);
    out += b < 0 ? '?' : static_cast<char>(b);
  }
  return out;
}

std::string ConvertCodePage(std::string_view bytes, CodePage from, CodePage to) {
  std::string out;
  out.reserve(bytes.size());
  for (const char c : bytes) {
    if (!IsHigh(c)) {
      out += c;
      continue;
    }
    const int b = UnicodeToCodePage(CodePageToUnicode(static_cast<unsigned char>(c), from), to);
    out += b < 0 ? '?' : static_cast<char>(b);
  }
  return out;
}

// --- Recognition --------------------------------------------------------------

bool IsAsciiText(std::string_view bytes) { return IsAscii(bytes); }
bool IsWin1250Text(std::string_view bytes) { return AllHighBytesAreLetters(bytes, kIn1250); }
bool IsCp852Text(std::string_view bytes) { return AllHighBytesAreLetters(bytes, kIn852); }
bool IsKamenickyText(std::string_view bytes) { return AllHighBytesAreLetters(bytes, kInKamenicky); }

int DetectCzechCodePage(std::string_view bytes) {
  uint8_t candidates = kInAll;
  int answer = kDetectedPlain;
  for (const char c : bytes) {
    if (!IsHigh(c)) continue;
    candidates &= kLetterPages[static_cast<unsigned char>(c)];
    answer = kDetectedSeveral;
    switch (candidates) {
      case kIn1250: return kDetectedWin1250;
      case kInKamenicky: return kDetectedKamenicky;
      case kIn852: return kDetectedCp852;
      case 0: return kDetectedSeveral;  // no later byte can bring a page back
      default: break;
    }
  }
  return answer;
}

// --- Conversions by name -----------------------------------------------------

std::string Win1250ToIso88592(std::string_view bytes) {
  return ConvertCodePage(bytes, CodePage::Win1250, CodePage::Iso88592);
}

std::string Iso88592ToWin1250(std::string_view bytes) {
  return ConvertCodePage(bytes, CodePage::Iso88592, CodePage::Win1250);
}

std::string Win1250ToCp852(std::string_view bytes) {
  return ConvertCodePage(bytes, CodePage::Win1250, CodePage::Cp852);
}

std::string Cp852ToWin1250(std::string_view bytes) {
  return ConvertCodePage(bytes, CodePage::Cp852, CodePage::Win1250);
}

std::string Win1250ToAscii(std::string_view bytes) {
  std::string out(bytes);
  for (char& c : out) {
    const char plain = kPlain1250[static_cast<unsigned char>(c)];
    if (plain != 0) c = plain;
  }
  return out;
}

std::string Utf8ToAscii(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  size_t pos = 0;
  while (pos < utf8.size()) {
    const size_t from = pos;
    const char32_t cp = Utf8Next(utf8, pos);
    const int b = cp >= 0x80 ? UnicodeToCp1250(cp) : -1;
    const char plain = b < 0 ? 0 : kPlain1250[static_cast<unsigned char>(b)];
    if (plain != 0) {
      out += plain;
    } else {
      out.append(utf8.substr(from, pos - from));  // malformed bytes too, untouched
    }
  }
  return out;
}

}  // namespace sulka
