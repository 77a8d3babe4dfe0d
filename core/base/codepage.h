#pragma once
// The 8-bit code pages Czech and Slovak texts arrive in: guessing which one a
// file's bytes are written in, and converting between them.
//
// Everything here works on raw bytes as read from or written to a file; texts
// in memory are UTF-8 (core/text.h), and CodePageToUtf8 / Utf8ToCodePage are
// the boundary. Conversions between two code pages go through Unicode with
// a complete table for each page, so every character that both pages hold
// keeps its identity, and one the target lacks becomes '?' instead of turning
// silently into whatever letter the target has at the same byte.
//
// Recognition, on the other hand, looks only at the accented letters of
// Czech and Slovak: a byte that is such a letter in one page and something
// else in the others is what tells the pages apart.

#include <cstdint>
#include <string>
#include <string_view>


namespace sulka {

// The code pages of block texts and of the font files drawing them, in the
// order of their stored numbers.
enum class TCodePage : uint8_t { cpIBM = 0, cpLatin2 = 1, cpKamenickych = 2, cpWindows = 3 };

enum class CodePage {
  Win1250,    // Windows Central European
  Cp852,      // DOS Latin 2
  Iso88592,   // ISO 8859-2
  Kamenicky,  // DOS Kamenický (KEYBCS2)
};

// --- Tables -----------------------------------------------------------------
// Bytes below 0x80 are ASCII in every page.
char32_t CodePageToUnicode(unsigned char byte, CodePage page);
// The byte for a code point, or -1 when the page cannot hold it.
int UnicodeToCodePage(char32_t cp, CodePage page);

// Every byte decodes, so this never fails.
std::string CodePageToUtf8(std::string_view bytes, CodePage page);
// Unmappable characters and malformed UTF-8 become '?'.
std::string Utf8ToCodePage(std::string_view utf8, CodePage page);
// Bytes of one page to bytes of another; a character the target lacks becomes '?'.
std::string ConvertCodePage(std::string_view bytes, CodePage from, CodePage to);

// --- Recognition --------------------------------------------------------------
// Answers of DetectCzechCodePage.
inline constexpr int kDetectedKamenicky = 1;
inline constexpr int kDetectedPlain = 2;    // no byte above 0x7F
inline constexpr int kDetectedSeveral = 3;  // accented bytes seen, but no single page fits
inline constexpr int kDetectedCp852 = 852;
inline constexpr int kDetectedWin1250 = 1250;

// True when no byte is above 0x7F.
bool IsAsciiText(std::string_view bytes);
// True when every byte above 0x7F is a Czech or Slovak accented letter of
// that page (so a plain ASCII text is all three).
bool IsWin1250Text(std::string_view bytes);
bool IsCp852Text(std::string_view bytes);
bool IsKamenickyText(std::string_view bytes);

// Reads the bytes above 0x7F in order, keeping the pages (1250, 852,
// Kamenický) in which each one is an accented letter, and answers with the
// first page left alone; the rest of the text is not examined. Answers
// kDetectedPlain when there is no such byte and kDetectedSeveral when no
// byte ever narrowed the pages to exactly one.
int DetectCzechCodePage(std::string_view bytes);

// --- Conversions by name -----------------------------------------------------
std::string Win1250ToIso88592(std::string_view bytes);
std::string Iso88592ToWin1250(std::string_view bytes);
std::string Win1250ToCp852(std::string_view bytes);
std::string Cp852ToWin1250(std::string_view bytes);

// Folds the Czech and Slovak accented letters to plain ones (Č -> C, ů -> u,
// Ö -> O). Every other byte stays as it is, letters of other languages
// included, so the result is still code page 1250.
std::string Win1250ToAscii(std::string_view bytes);
// The same folding for a UTF-8 text; other characters stay as they are.
std::string Utf8ToAscii(std::string_view utf8);

}  // namespace sulka
