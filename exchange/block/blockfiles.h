#pragma once
// The files of a block folder: fixed-record binary files of coordinates,
// lines, areas, points and texts, the key file INFO.TXT and the index of an
// attribute table. One record type per file, each decoded from and encoded
// into a byte view field by field: the byte layout stays in one place and no
// structure is ever laid over raw bytes.
//
// Record N of a file lies at N x record size. Integers are little-endian
// and signed, "byte" fields unsigned, reals are the six-byte reals below.

#include <array>
#include <bit>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/base/codepage.h"

namespace sulka {

// A block file that does not hold what it should (a record past the end, a
// reference outside the file, a value no record can hold). The message names
// the file and the record.
class BlockFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// --- The six-byte real ---------------------------------------------------------
// Byte 0 is the exponent with bias 129 (0 means the value 0); bit 7 of byte
// 5 is the sign; the other 39 bits are the fraction, most significant first
// (low 7 bits of byte 5, then bytes 4, 3, 2, 1) behind a hidden one.
namespace real6 {

using Bytes = std::array<uint8_t, 6>;

constexpr double Decode(std::span<const uint8_t, 6> b) {
  if (b[0] == 0) return 0.0;
  const uint64_t fraction = (uint64_t{b[5] & 0x7Fu} << 32) | (uint64_t{b[4]} << 24) | (uint64_t{b[3]} << 16) |
                            (uint64_t{b[2]} << 8) | uint64_t{b[1]};
  const uint64_t sign = (b[5] & 0x80u) ? 1 : 0;
  // Exponents 1..255 with bias 129 are all normal doubles.
  const uint64_t exponent = uint64_t{b[0]} - 129 + 1023;
  return std::bit_cast<double>((sign << 63) | (exponent << 52) | (fraction << 13));
}

// False for infinities, NaN and magnitudes beyond the largest six-byte real;
// magnitudes below the smallest become six zero bytes. The fraction is
// rounded to 39 bits, a half upwards.
constexpr bool TryEncode(double value, Bytes& out) {
  out = Bytes{};
  const uint64_t bits = std::bit_cast<uint64_t>(value);
  const uint64_t sign = bits >> 63;
  int exponent = static_cast<int>((bits >> 52) & 0x7FF);
  uint64_t mantissa = bits & ((uint64_t{1} << 52) - 1);
  if (exponent == 0x7FF) return false;  // infinity, NaN
  if (exponent == 0) return true;       // zero and subnormals: far below range
  uint64_t fraction = mantissa >> 13;
  if ((mantissa & 0x1FFF) >= 0x1000) ++fraction;
  if (fraction >> 39) {
    fraction = 0;
    ++exponent;
  }
  const int biased = exponent - 1023 + 129;
  if (biased > 255) return false;
  if (biased <= 0) return true;
  out[0] = static_cast<uint8_t>(biased);
  out[1] = static_cast<uint8_t>(fraction);
  out[2] = static_cast<uint8_t>(fraction >> 8);
  out[3] = static_cast<uint8_t>(fraction >> 16);
  out[4] = static_cast<uint8_t>(fraction >> 24);
  out[5] = static_cast<uint8_t>(((fraction >> 32) & 0x7F) | (sign << 7));
  return true;
}

constexpr std::optional<Bytes> Encode(double value) {
  Bytes b{};
  if (!TryEncode(value, b)) return std::nullopt;
  return b;
}

}  // namespace real6

// --- Record types ------------------------------------------------------------------

inline constexpr int kCrdRecordSize = 12;
inline constexpr int kLinRecordSize = 103;
inline constexpr int kAreRecordSize = 71;
inline constexpr int kPntRecordSize = 35;
inline constexpr int kTbxRecordSize = 85;

// A pair of file coordinates ("first" and "second" as the file holds them).
struct FilePair {
  double First = 0;
  double Second = 0;
  bool operator==(const FilePair&) const = default;
};

// A record box: the model maximum corner and the model minimum corner, each
// converted to file coordinates.
struct FileBox {
  FilePair MaxCorner;
  FilePair MinCorner;
  bool operator==(const FileBox&) const = default;
};

// Encoding raises BlockFormatError (naming the field) for a real no record
// can hold; decoding needs exactly one record of bytes and never fails.
struct CrdRecord {
  FilePair Point;
  static CrdRecord Decode(std::span<const uint8_t, kCrdRecordSize> b);
  void Encode(std::span<uint8_t, kCrdRecordSize> b) const;
  bool operator==(const CrdRecord&) const = default;
};

// A link to the next or previous line at a node: the line's number and
// whether that line starts at the node. An empty link is -1 with false.
struct LineLink {
  int32_t Line = -1;
  bool Starts = false;
  bool operator==(const LineLink&) const = default;
};

struct LinRecord {
  static constexpr uint8_t kDeleted = 1;
  static constexpr uint8_t kNoNodeStructure = 2;
  // Records with any of these flags are no line for the reader.
  static constexpr uint8_t kSkipFlags = 1 | 4 | 8;

  int32_t Cislo = 0;
  int16_t Druh = 0;
  uint8_t Presnost = 0;
  uint8_t Flags = 0;
  uint8_t Vyber = 0;
  int16_t Barva = 0;
  int16_t Znacka = 0;
  int16_t Symbol = 0;
  int32_t FirstVertex = 0;
  int32_t LastVertex = 0;
  // The node links, bytes 27 to 46, kept as they stand so that a line read
  // from a block can be written back with them.
  std::array<uint8_t, 20> Links{};
  int32_t LeftArea = -1;
  int32_t RightArea = -1;
  double Length = 0;
  FileBox Box;
  FilePair RefPoint;
  double Angle = 0;

  // At the start node, the previous branch; at the end node, the next branch
  // (the next line around the area on the left); at the start node, the next
  // branch (around the area on the right); at the end node, the previous one.
  LineLink PrevAtStart() const { return GetLink(0); }
  LineLink NextLeft() const { return GetLink(5); }
  LineLink NextRight() const { return GetLink(10); }
  LineLink PrevAtEnd() const { return GetLink(15); }
  void SetPrevAtStart(LineLink l) { SetLink(0, l); }
  void SetNextLeft(LineLink l) { SetLink(5, l); }
  void SetNextRight(LineLink l) { SetLink(10, l); }
  void SetPrevAtEnd(LineLink l) { SetLink(15, l); }
  // Every link empty.
  void ClearLinks();
  // The links as the five 32-bit words a line element keeps.
  std::array<uint32_t, 5> LinkWords() const;
  void SetLinkWords(const std::array<uint32_t, 5>& words);

  static LinRecord Decode(std::span<const uint8_t, kLinRecordSize> b);
  void Encode(std::span<uint8_t, kLinRecordSize> b) const;
  bool operator==(const LinRecord&) const = default;

 private:
  LineLink GetLink(int at) const;
  void SetLink(int at, LineLink l);
};

struct AreRecord {
  // Any of these flags: not an area. The header record carries 4.
  static constexpr uint8_t kNotAreaFlags = 1 | 2 | 4;
  static constexpr uint8_t kHeaderFlags = 4;

  int32_t Cislo = 0;
  int16_t Druh = 0;
  uint8_t Flags = 0;
  uint8_t Vyber = 0;
  int16_t Barva = 0;
  int16_t Znacka = 0;
  int32_t LineNo = 0;
  uint8_t HasChildren = 0;
  int32_t PaterNo = -1;
  FilePair RefPoint;
  FileBox Box;
  double Area = 0;

  // Flags clear and the stored area above 0.001.
  bool IsValidArea() const { return (Flags & kNotAreaFlags) == 0 && Area > 0.001; }

  static AreRecord Decode(std::span<const uint8_t, kAreRecordSize> b);
  void Encode(std::span<uint8_t, kAreRecordSize> b) const;
  bool operator==(const AreRecord&) const = default;
};

struct PntRecord {
  static constexpr uint8_t kDeleted = 1;

  int32_t Cislo = 0;
  int16_t Druh = 0;
  uint8_t Presnost = 0;
  uint8_t Flags = 0;
  uint8_t Vyber = 0;
  int16_t Barva = 0;
  int16_t Znacka = 0;
  FilePair Point;
  double Rotation = 0;

  static PntRecord Decode(std::span<const uint8_t, kPntRecordSize> b);
  void Encode(std::span<uint8_t, kPntRecordSize> b) const;
  bool operator==(const PntRecord&) const = default;
};

struct TbxRecord {
  // Text attribute bits.
  static constexpr uint8_t kCancelled = 1;
  static constexpr uint8_t kConfirmed = 2;
  static constexpr uint8_t kChanged = 4;
  static constexpr uint8_t kFourth = 8;

  int32_t Cislo = 0;
  int16_t Druh = 0;
  uint8_t Vyber = 0;
  uint8_t TextAtrib = 0;
  uint8_t TextMode = 0;
  uint8_t MavelFont = 0;
  FilePair Start;
  double Height = 0;
  double WidthCoef = 0;
  double Direction = 0;
  uint8_t Written = 0;  // byte 44: 1 from the text writer, never read
  double Slope = 0;     // degrees
  double Distance = 0;
  int16_t Barva = 0;
  int16_t Znacka = 0;

  static TbxRecord Decode(std::span<const uint8_t, kTbxRecordSize> b);
  void Encode(std::span<uint8_t, kTbxRecordSize> b) const;
  bool operator==(const TbxRecord&) const = default;
};

// --- INFO.TXT --------------------------------------------------------------------


struct BlockInfo {
  bool GaussKruger = false;
  // The circumscribed rectangle in S-JTSK file coordinates: minimum first,
  // minimum second, maximum first, maximum second; all 0 when not given.
  std::array<double, 4> Rect{};
  TCodePage CodePage = TCodePage::cpIBM;
  // The value of "CODEPAGE" when it names no code page the reader knows;
  // empty when the key is missing, empty or known.
  std::string UnknownCodePage;

  // The first and third value both 0: the block gives no rectangle.
  bool HasRect() const { return !(Rect[0] == 0 && Rect[2] == 0); }
  // From the text of INFO.TXT; keys not understood are ignored.
  static BlockInfo Parse(std::string_view text);
  // The text a new block's INFO.TXT holds (numbers with a point).
  std::string Format() const;
};

// The number stored under "CODEPAGE" for a code page, and back.
TCodePage CodePageFromNumber(std::string_view text);
int CodePageNumber(TCodePage page);

// Text bytes of a block in a code page to UTF-8 and back.
std::string BlockTextToUtf8(std::string_view bytes, TCodePage page);
std::string Utf8ToBlockText(std::string_view utf8, TCodePage page);

// --- Index of an attribute table --------------------------------------------------
// 32-bit little-endian physical record numbers: the entry at 4 x N belongs to
// the row whose CISLO is N; entries without a row are 0xFF bytes (-1).

// The largest number an index holds an entry for: the numbers a register
// files (1 .. 500000). Rows with larger numbers are left out of the index.
inline constexpr int32_t kMaxIndexedNumber = 500000;

// The entry of Number in the index bytes; -1 for a number past the end, a
// negative number or an empty entry.
int32_t IndexEntry(std::string_view index, int32_t number);
// Sets the entry, filling the bytes up to it with 0xFF. Numbers outside
// 0 .. kMaxIndexedNumber are ignored (false).
bool SetIndexEntry(std::string& index, int32_t number, int32_t record);

}  // namespace sulka
