#pragma once
// The number formats and tables of MicroStation version 7 design files: the
// element stream of IGDS with the VAX number formats. Plain functions over
// bytes; every reader of a field checks it against the bytes it may read.

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>

namespace sulka::dgn {

// A field that runs past the element or the file.
class FieldOutside : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Little-endian 16-bit word.
inline uint16_t Word(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
// A 32-bit integer stored as two words, the high-order word first.
inline int32_t Long(const uint8_t* p) {
  return int32_t(uint32_t(Word(p)) << 16 | uint32_t(Word(p + 2)));
}
// A range value: a long with its sign bit inverted; a stored 0 stays 0.
inline int32_t RangeValue(const uint8_t* p) {
  const uint32_t v = uint32_t(Long(p));
  return v == 0 ? 0 : int32_t(v ^ 0x80000000u);
}
// A VAX D-float (four words, the first holding the sign and the exponent)
// as an IEEE double: the mantissa shifted right by three bits, the three
// lowest bits dropped without rounding.
double DFloat(const uint8_t* p);
// The inverse, for writers of test files: the IEEE double as a D-float
// (exact for every value the conversion above can give).
void PutDFloat(double v, uint8_t* p);
// An angle in 1/360000 degree as radians in [0, 2π).
double AngleRadians(int32_t value);
// The three characters of a Radix-50 word.
std::string Radix50(uint16_t w);
// The palette colour code of a DGN colour index (0 to 255).
int ColourCode(int index);

struct FontInfo {
  int MavelFont = 5;
  double SlopeDegrees = 0;
};
// The block format's font and slope of a DGN font number.
FontInfo FontOf(int dgnFont);
// What a text height of the block format's font is divided by.
double HeightDivisor(int mavelFont);

// Element types read, with the names failures are reported under.
enum ElementType : int {
  kCellLibrary = 1,
  kCellHeader = 2,
  kLine = 3,
  kLineString = 4,
  kShape = 6,
  kTextNode = 7,
  kTcb = 9,
  kCurve = 11,
  kEllipse = 15,
  kArc = 16,
  kText = 17,
  kSharedCellDefinition = 34,
  kSharedCell = 35,
  kMicroStation = 66,
};
const char* ElementName(int type);

// The header of one element in the stream.
struct ElementHeader {
  size_t Offset = 0;
  size_t Length = 0;  // 4 + 2 × words to follow
  int Level = 0;
  int Type = 0;
  bool Complex = false;
  bool Deleted = false;
  bool EndMarker = false;  // the word 0xFFFF
};

// Header fields in the first 36 bytes of a graphic element.
inline constexpr size_t kRangeOffset = 4;
inline constexpr size_t kPropertiesOffset = 32;
inline constexpr size_t kSymbologyOffset = 34;
inline constexpr size_t kGraphicHeaderSize = 36;

// TCB fields.
inline constexpr size_t kTcbSubunitsPerMaster = 1112;
inline constexpr size_t kTcbUorPerSubunit = 1116;
inline constexpr size_t kTcbDimension = 1214;
inline constexpr size_t kTcbGlobalOrigin = 1240;
inline constexpr size_t kTcbSize = 1264;

// The signature of a version 8 file (an OLE compound document).
bool IsVersion8(std::span<const uint8_t> head);

// An element's bytes with checked field reads; a read past the element's
// end throws FieldOutside.
class ElementBytes {
 public:
  ElementBytes(const uint8_t* p, size_t length) : p_(p), length_(length) {}
  size_t Length() const { return length_; }
  const uint8_t* At(size_t offset, size_t size) const {
    if (offset > length_ || size > length_ - offset) throw FieldOutside("pole mimo element");
    return p_ + offset;
  }
  uint8_t Byte(size_t offset) const { return *At(offset, 1); }
  uint16_t Word(size_t offset) const { return dgn::Word(At(offset, 2)); }
  int32_t Long(size_t offset) const { return dgn::Long(At(offset, 4)); }
  int32_t Range(size_t offset) const { return RangeValue(At(offset, 4)); }
  double DFloat(size_t offset) const { return dgn::DFloat(At(offset, 8)); }

 private:
  const uint8_t* p_;
  size_t length_;
};

}  // namespace sulka::dgn
