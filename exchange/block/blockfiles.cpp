/*
 * Converts the fixed-size records of a block, its key=value info text, its texts and its number
 * index between file bytes and memory. Each record type reads and writes its fields at fixed byte
 * offsets through small Get and Put helpers for little-endian integers and six-byte reals, so
 * every Encode has to mirror the offsets of its Decode. The text converters take a code page, such
 * as the one Parse finds in the info text, and translate to or from UTF-8. Encoding a record
 * throws when a real cannot be stored, while the text and index functions answer with fallback
 * values or false.
 */
#include "exchange/block/blockfiles.h"

#include <charconv>
#include <cstring>

#include <fmt/format.h>

#include "core/base/codepage.h"
#include "core/base/text.h"

namespace sulka {

namespace {

// --- Field access over a byte view ---------------------------------------------

int32_t GetI32(std::span<const uint8_t> b, size_t at) {
  // The bytes are joined one at a time because fields may start at odd offsets, such as 19 in a
  // line record. Each byte is widened to uint32_t first, since shifting 0x80 or more by 24 would
  // overflow a signed int.
  return static_cast<int32_t>(uint32_t{b[at]} | (uint32_t{b[at + 1]} << 8) | (uint32_t{b[at + 2]} << 16) |
                              (uint32_t{b[at + 3]} << 24));
}
int16_t GetI16(std::span<const uint8_t> b, size_t at) {
  return static_cast<int16_t>(uint16_t(b[at] | (b[at + 1] << 8)));
}
double GetReal(std::span<const uint8_t> b, size_t at) {
  return real6::Decode(std::span<const uint8_t, 6>(b.data() + at, 6));
}
FilePair GetPair(std::span<const uint8_t> b, size_t at) { return {GetReal(b, at), GetReal(b, at + 6)}; }
// Filled by position, so the member order of FileBox has to agree with PutBox, which writes the
// maximum corner first and the minimum corner 12 bytes later.
FileBox GetBox(std::span<const uint8_t> b, size_t at) { return {GetPair(b, at), GetPair(b, at + 12)}; }

void PutI32(std::span<uint8_t> b, size_t at, int32_t v) {
  const auto u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(u >> (8 * i));
}
void PutI16(std::span<uint8_t> b, size_t at, int16_t v) {
  const auto u = static_cast<uint16_t>(v);
  b[at] = static_cast<uint8_t>(u);
  b[at + 1] = static_cast<uint8_t>(u >> 8);
}
void PutReal(std::span<uint8_t> b, size_t at, double v, const char* field) {
  real6::Bytes r{};
  // The value is encoded into a local buffer, so a refused one throws before its own six bytes are
  // touched. Fields put earlier are already in the record by then, which leaves it partly filled.
  if (!real6::TryEncode(v, r)) throw BlockFormatError(fmt::format("{}: hodnotu {} nelze zapsat", field, v));
  std::memcpy(b.data() + at, r.data(), 6);
}
void PutPair(std::span<uint8_t> b, size_t at, const FilePair& p, const char* field) {
  PutReal(b, at, p.First, field);
  PutReal(b, at + 6, p.Second, field);
}
void PutBox(std::span<uint8_t> b, size_t at, const FileBox& box) {
  PutPair(b, at, box.MaxCorner, "box");
  PutPair(b, at + 12, box.MinCorner, "box");
}

}  // namespace

// --- Records ------------------------------------------------------------------------

CrdRecord CrdRecord::Decode(std::span<const uint8_t, kCrdRecordSize> b) { return {GetPair(b, 0)}; }

// The buffer is cleared first so that bytes no field covers go out as zeros instead of what the
// caller's memory held; the other Encode methods rely on the same step.
void CrdRecord::Encode(std::span<uint8_t, kCrdRecordSize> b) const {
  std::memset(b.data(), 0, b.size());
  PutPair(b, 0, Point, "coordinate");
}

// A link takes five bytes, the line number and then a start flag, so "at" is a byte offset (0, 5,
// 10 or 15) and not a link number. Only a flag byte of exactly 1 counts as a start.
LineLink LinRecord::GetLink(int at) const {
  return {GetI32(Links, at), Links[at + 4] == 1};
}

void LinRecord::SetLink(int at, LineLink l) {
  PutI32(Links, at, l.Line);
  Links[at + 4] = l.Starts ? 1 : 0;
}

void LinRecord::ClearLinks() {
  for (int at : {0, 5, 10, 15}) SetLink(at, LineLink{});
}

// Views the same 20 bytes as five words, whose borders do not match those of the four links. Four
// links with line -1 and flag 0 give 0xFFFFFFFF, 0xFFFFFF00, 0xFFFF00FF, 0xFF00FFFF and
// 0x00FFFFFF, because the zero flags at bytes 4, 9, 14 and 19 move up one place in each word.
std::array<uint32_t, 5> LinRecord::LinkWords() const {
  std::array<uint32_t, 5> w{};
  for (int i = 0; i < 5; ++i) w[i] = static_cast<uint32_t>(GetI32(Links, 4 * i));
  return w;
}

void LinRecord::SetLinkWords(const std::array<uint32_t, 5>& words) {
  for (int i = 0; i < 5; ++i) PutI32(Links, 4 * i, static_cast<int32_t>(words[i]));
}

LinRecord LinRecord::Decode(std::span<const uint8_t, kLinRecordSize> b) {
  LinRecord r;
  r.Cislo = GetI32(b, 0);
  r.Druh = GetI16(b, 4);
  r.Presnost = b[6];
  r.Flags = b[7];
  r.Vyber = b[8];
  r.Barva = GetI16(b, 9);
  r.Znacka = GetI16(b, 11);
  r.Symbol = GetI16(b, 13);
  r.FirstVertex = GetI32(b, 19);
  r.LastVertex = GetI32(b, 23);
  // Links are copied raw, so flag bytes other than 0 and 1 survive a read and a write as long as
  // SetLink does not replace them.
  std::memcpy(r.Links.data(), b.data() + 27, 20);
  r.LeftArea = GetI32(b, 47);
  r.RightArea = GetI32(b, 51);
  r.Length = GetReal(b, 55);
  r.Box = GetBox(b, 61);
  r.RefPoint = GetPair(b, 85);
  r.Angle = GetReal(b, 97);
  return r;
}

// Bytes 15 to 18 belong to no field here: Decode skips them and they are written as zeros.
void LinRecord::Encode(std::span<uint8_t, kLinRecordSize> b) const {
  std::memset(b.data(), 0, b.size());
  PutI32(b, 0, Cislo);
  PutI16(b, 4, Druh);
  b[6] = Presnost;
  b[7] = Flags;
  b[8] = Vyber;
  PutI16(b, 9, Barva);
  PutI16(b, 11, Znacka);
  PutI16(b, 13, Symbol);
  PutI32(b, 19, FirstVertex);
  PutI32(b, 23, LastVertex);
  std::memcpy(b.data() + 27, Links.data(), 20);
  PutI32(b, 47, LeftArea);
  PutI32(b, 51, RightArea);
  PutReal(b, 55, Length, "length");
  PutBox(b, 61, Box);
  PutPair(b, 85, RefPoint, "reference point");
  PutReal(b, 97, Angle, "angle");
}

// An area record has no Presnost byte, so from Flags on its fields sit one byte earlier than in
// line and point records.
AreRecord AreRecord::Decode(std::span<const uint8_t, kAreRecordSize> b) {
  AreRecord r;
  r.Cislo = GetI32(b, 0);
  r.Druh = GetI16(b, 4);
  r.Flags = b[6];
  r.Vyber = b[7];
  r.Barva = GetI16(b, 8);
  r.Znacka = GetI16(b, 10);
  r.LineNo = GetI32(b, 16);
  r.HasChildren = b[24];
  r.PaterNo = GetI32(b, 25);
  r.RefPoint = GetPair(b, 29);
  r.Box = GetBox(b, 41);
  r.Area = GetReal(b, 65);
  return r;
}

// Bytes 12 to 15 and 20 to 23 are covered by no field and stay zero from the clearing.
void AreRecord::Encode(std::span<uint8_t, kAreRecordSize> b) const {
  std::memset(b.data(), 0, b.size());
  PutI32(b, 0, Cislo);
  PutI16(b, 4, Druh);
  b[6] = Flags;
  b[7] = Vyber;
  PutI16(b, 8, Barva);
  PutI16(b, 10, Znacka);
  PutI32(b, 16, LineNo);
  b[24] = HasChildren;
  PutI32(b, 25, PaterNo);
  PutPair(b, 29, RefPoint, "reference point");
  PutBox(b, 41, Box);
  PutReal(b, 65, Area, "area");
}

PntRecord PntRecord::Decode(std::span<const uint8_t, kPntRecordSize> b) {
  PntRecord r;
  r.Cislo = GetI32(b, 0);
  r.Druh = GetI16(b, 4);
  r.Presnost = b[6];
  r.Flags = b[7];
  r.Vyber = b[8];
  r.Barva = GetI16(b, 9);
  r.Znacka = GetI16(b, 11);
  r.Point = GetPair(b, 17);
  r.Rotation = GetReal(b, 29);
  return r;
}

// Bytes 13 to 16 stay zero; the point starts at 17 and its two reals end where the rotation
// begins, at 29.
void PntRecord::Encode(std::span<uint8_t, kPntRecordSize> b) const {
  std::memset(b.data(), 0, b.size());
  PutI32(b, 0, Cislo);
  PutI16(b, 4, Druh);
  b[6] = Presnost;
  b[7] = Flags;
  b[8] = Vyber;
  PutI16(b, 9, Barva);
  PutI16(b, 11, Znacka);
  PutPair(b, 17, Point, "point");
  PutReal(b, 29, Rotation, "rotation");
}

// Here Barva and Znacka stand at the end of the record, at 57 and 59, and bytes 7 to 10 are not
// read.
TbxRecord TbxRecord::Decode(std::span<const uint8_t, kTbxRecordSize> b) {
  TbxRecord r;
  r.Cislo = GetI32(b, 0);
  r.Druh = GetI16(b, 4);
  r.Vyber = b[6];
  r.TextAtrib = b[11];
  r.TextMode = b[12];
  r.MavelFont = b[13];
  r.Start = GetPair(b, 14);
  r.Height = GetReal(b, 26);
  r.WidthCoef = GetReal(b, 32);
  r.Direction = GetReal(b, 38);
  r.Written = b[44];
  r.Slope = GetReal(b, 45);
  r.Distance = GetReal(b, 51);
  r.Barva = GetI16(b, 57);
  r.Znacka = GetI16(b, 59);
  return r;
}

void TbxRecord::Encode(std::span<uint8_t, kTbxRecordSize> b) const {
  std::memset(b.data(), 0, b.size());
  PutI32(b, 0, Cislo);
  PutI16(b, 4, Druh);
  b[6] = Vyber;
  b[11] = TextAtrib;
  b[12] = TextMode;
  b[13] = MavelFont;
  PutPair(b, 14, Start, "start point");
  PutReal(b, 26, Height, "height");
  PutReal(b, 32, WidthCoef, "width coefficient");
  PutReal(b, 38, Direction, "direction");
  b[44] = Written;
  PutReal(b, 45, Slope, "slope");
  PutReal(b, 51, Distance, "spacing");
  PutI16(b, 57, Barva);
  PutI16(b, 59, Znacka);
}

// --- INFO.TXT ----------------------------------------------------------------------

namespace {

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

bool StartsNumber(char c) { return c == '-' || c == '+' || c == '.' || (c >= '0' && c <= '9'); }

// The next number of the text: skips to the next sign, point or digit.
bool NextNumber(std::string_view& s, double& value) {
  size_t i = 0;
  while (i < s.size() && !StartsNumber(s[i])) ++i;
  if (i == s.size()) return false;
  size_t j = i;
  if (s[j] == '+' || s[j] == '-') ++j;
  // A sign inside the token is accepted only right after an exponent letter, so "1e-5" is one
  // number while "100-200" gives 100 and then -200. A leading sign was taken above, so s[j - 1] is
  // still within the token.
  while (j < s.size() && ((s[j] >= '0' && s[j] <= '9') || s[j] == '.' || s[j] == 'e' || s[j] == 'E' ||
                          ((s[j] == '-' || s[j] == '+') && (s[j - 1] == 'e' || s[j - 1] == 'E'))))
    ++j;
  std::string_view token = s.substr(i, j - i);
  // std::from_chars accepts a leading minus but not a plus.
  if (!token.empty() && token.front() == '+') token.remove_prefix(1);
  value = 0;
  auto [p, ec] = std::from_chars(token.data(), token.data() + token.size(), value);
  (void)p;
  // The token is consumed even when it does not convert, so a lone sign gives false with value 0
  // and the text moves on past it.
  s.remove_prefix(j == i ? i + 1 : j);
  return ec == std::errc();
}

}  // namespace

TCodePage CodePageFromNumber(std::string_view text) {
  text = Trim(text);
  int n = 0;
  auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  // The whole trimmed text must be a number: "852 x" or an empty value falls back to cpIBM, just
  // as an unlisted number does.
  if (ec != std::errc() || p != text.data() + text.size()) return TCodePage::cpIBM;
  switch (n) {
    case 1:
    case 867:
      return TCodePage::cpKamenickych;
    case 2:
    case 852:
      return TCodePage::cpLatin2;
    case 1250:
      return TCodePage::cpWindows;
    default:
      return TCodePage::cpIBM;
  }
}

// The short numbers 1 and 2 are accepted when reading but never written: a page read as 2 goes out
// as 852.
int CodePageNumber(TCodePage page) {
  switch (page) {
    case TCodePage::cpKamenickych:
      return 867;
    case TCodePage::cpLatin2:
      return 852;
    case TCodePage::cpWindows:
      return 1250;
    case TCodePage::cpIBM:
      break;
  }
  return 437;
}

BlockInfo BlockInfo::Parse(std::string_view text) {
  BlockInfo info;
  while (!text.empty()) {
    const size_t eol = text.find('\n');
    std::string_view line = text.substr(0, eol);
    // The rest is cut off before the line is examined, so the "continue" for a line without "="
    // still advances. A carriage return left at the end of the line is removed by Trim.
    text = eol == std::string_view::npos ? std::string_view{} : text.substr(eol + 1);
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    std::string key;
    for (char c : Trim(line.substr(0, eq))) key += (c >= 'a' && c <= 'z') ? char(c - 32) : c;
    std::string_view value = Trim(line.substr(eq + 1));
    if (key == "SOURADNYSYSTEM") {
      std::string v;
      // Blanks inside the value are dropped and letters raised to upper case, so "Gauss - Kruger"
      // matches too; any other value clears the flag.
      for (char c : value)
        if (c != ' ' && c != '\t') v += (c >= 'a' && c <= 'z') ? char(c - 32) : c;
      info.GaussKruger = v == "GAUSS-KRUGER";
    } else if (key == "OPSANYOBDELNIKBLOKU") {
      // Cleared first, so a repeated key replaces the whole rectangle and a line with fewer
      // numbers leaves the remaining values at zero.
      info.Rect = {};
      for (double& r : info.Rect)
        if (!NextNumber(value, r)) break;
    } else if (key == "CODEPAGE") {
      info.CodePage = CodePageFromNumber(value);
      // Texts read in a code page they were not written in come out
      // garbled: a value naming none of ours is kept for the text reader.
      const bool known = value.empty() || info.CodePage != TCodePage::cpIBM || value == "437";
      info.UnknownCodePage = known ? std::string() : std::string(value);
    }
  }
  return info;
}

std::string BlockInfo::Format() const {
  std::string s = fmt::format("SOURADNYSYSTEM={}\r\n", GaussKruger ? "GAUSS-KRUGER" : "S-JTSK");
  // The default formatting of a double gives the shortest text that reads back to the same value,
  // possibly with an exponent such as "1e+20", which NextNumber accepts.
  if (HasRect()) s += fmt::format("OPSANYOBDELNIKBLOKU={} {} {} {}\r\n", Rect[0], Rect[1], Rect[2], Rect[3]);
  s += fmt::format("CODEPAGE={}\r\n", CodePageNumber(CodePage));
  return s;
}

// --- Texts ----------------------------------------------------------------------------

namespace {

// The original IBM PC code page, bytes 0x80 to 0xFF.
constexpr char16_t kCp437[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
    0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

}  // namespace

std::string BlockTextToUtf8(std::string_view bytes, TCodePage page) {
  switch (page) {
    case TCodePage::cpWindows:
      return CodePageToUtf8(bytes, CodePage::Win1250);
    case TCodePage::cpLatin2:
      return CodePageToUtf8(bytes, CodePage::Cp852);
    case TCodePage::cpKamenickych:
      return CodePageToUtf8(bytes, CodePage::Kamenicky);
    case TCodePage::cpIBM:
      break;
  }
  std::string out;
  out.reserve(bytes.size());
  // The unsigned char matters: a signed one would make bytes from 0x80 up negative and the table
  // index wrong. Byte 0x81 takes entry 1, U+00FC.
  for (unsigned char c : bytes) Utf8Append(out, c < 0x80 ? char32_t{c} : char32_t{kCp437[c - 0x80]});
  return out;
}

std::string Utf8ToBlockText(std::string_view utf8, TCodePage page) {
  switch (page) {
    case TCodePage::cpWindows:
      return Utf8ToCodePage(utf8, CodePage::Win1250);
    case TCodePage::cpLatin2:
      return Utf8ToCodePage(utf8, CodePage::Cp852);
    case TCodePage::cpKamenickych:
      return Utf8ToCodePage(utf8, CodePage::Kamenicky);
    case TCodePage::cpIBM:
      break;
  }
  std::string out;
  size_t pos = 0;
  while (pos < utf8.size()) {
    const char32_t cp = Utf8Next(utf8, pos);
    if (cp < 0x80) {
      out += static_cast<char>(cp);
      continue;
    }
    // A character missing from the table becomes one question mark. Otherwise its position gives
    // the byte: U+00FC is entry 1, so 0x81 is written.
    char byte = '?';
    for (int i = 0; i < 128; ++i)
      if (kCp437[i] == cp) {
        byte = static_cast<char>(0x80 + i);
        break;
      }
    out += byte;
  }
  return out;
}

// --- Index -----------------------------------------------------------------------------

int32_t IndexEntry(std::string_view index, int32_t number) {
  if (number < 0) return -1;
  const size_t at = size_t(number) * 4;
  // Number 3 occupies bytes 12 to 15 and needs an index of at least 16 bytes. A number past the
  // end, or an entry cut short by it, answers -1 like a negative number.
  if (at + 4 > index.size()) return -1;
  const auto* b = reinterpret_cast<const uint8_t*>(index.data());
  return GetI32(std::span<const uint8_t>(b, index.size()), at);
}

bool SetIndexEntry(std::string& index, int32_t number, int32_t record) {
  if (number < 0 || number > kMaxIndexedNumber) return false;
  const size_t at = size_t(number) * 4;
  // Growing fills with 0xFF so that skipped numbers read back as -1. Setting number 3 in an empty
  // index makes it 16 bytes long, with numbers 0 to 2 having no record. The limit checked above
  // bounds this growth.
  if (index.size() < at + 4) index.resize(at + 4, '\xFF');
  for (int i = 0; i < 4; ++i) index[at + i] = static_cast<char>(static_cast<uint32_t>(record) >> (8 * i));
  return true;
}

}  // namespace sulka
