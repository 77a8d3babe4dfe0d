#pragma once
// Text helpers. Texts are UTF-8 in memory; files name their code page and
// convert at the boundary. Widths and positions counted in characters are
// counted in code points, never in bytes.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace sulka {

// --- Windows code page 1250 -------------------------------------------------
// Exact table conversion. The five bytes the code page leaves undefined
// (0x81, 0x83, 0x88, 0x90, 0x98) map to the C1 controls of the same number,
// as Windows does, so every byte survives a round trip.
char32_t Cp1250ToUnicode(unsigned char byte);
// The byte for a code point, or -1 when code page 1250 cannot hold it.
int UnicodeToCp1250(char32_t cp);
std::string Cp1250ToUtf8(std::string_view bytes);
// Unmappable characters become '?'.
std::string Utf8ToCp1250(std::string_view utf8);

// --- UTF-8 ------------------------------------------------------------------
// Decodes one code point at pos and advances pos; malformed bytes give
// U+FFFD and advance by one byte.
char32_t Utf8Next(std::string_view s, size_t& pos);
void Utf8Append(std::string& out, char32_t cp);
// The text as code points and back, for work that indexes characters
// (searching, editing, casing one character at a time).
std::u32string Utf8ToU32(std::string_view utf8);
std::string U32ToUtf8(std::u32string_view text);
// Number of code points.
size_t Utf8Length(std::string_view s);
// Byte offset of the code point with the given 0-based index (s.size() when past the end).
size_t Utf8Offset(std::string_view s, size_t index);
// Substring by code-point index and count.
std::string Utf8Substr(std::string_view s, size_t index, size_t count = std::string_view::npos);
bool IsAscii(std::string_view s);

// --- Case -------------------------------------------------------------------
// Upper/lower casing per character (Czech letters included), as Windows does
// it: one character in, one character out.
char32_t UpperChar(char32_t cp);
char32_t LowerChar(char32_t cp);
// A letter of any script (Czech letters with their marks included).
bool IsLetterChar(char32_t cp);
std::string UpperCase(std::string_view s);
std::string LowerCase(std::string_view s);
// ASCII letters only; other bytes unchanged.
std::string AsciiUpperCase(std::string_view s);
std::string AsciiLowerCase(std::string_view s);

// Case-insensitive comparison of ASCII letters only (property names).
bool SameTextAscii(std::string_view a, std::string_view b);
int CompareTextAscii(std::string_view a, std::string_view b);
// Both sides upper-cased per character, then compared (child names).
bool SameTextUpper(std::string_view a, std::string_view b);

// --- Collation --------------------------------------------------------------
// Czech collation ("ch" after "h"), case ignored: the order of names shown to
// the user and of the class catalogue. Returns <0, 0, >0.
int CompareTextLocale(std::string_view a, std::string_view b);
// Czech collation, case significant (lower case first on otherwise equal texts).
int CompareStrLocale(std::string_view a, std::string_view b);
// "Byte-wise" order: the order of the texts' code page 1250 bytes.
int CompareBytes1250(std::string_view a, std::string_view b);

}  // namespace sulka
