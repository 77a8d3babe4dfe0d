#pragma once
// The fixed records of shapefiles (.shp, .shx), held as the bytes the file
// holds so that one record is read or written as one block. The format mixes
// byte orders: the file code, lengths, offsets and record numbers are
// big-endian, everything else little-endian; each getter and setter converts
// its own field, and lengths kept in 16-bit words say so in their names.

#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace sulka {

inline constexpr int32_t kShpFileCode = 9994;
inline constexpr int32_t kShpVersion = 1000;
inline constexpr size_t kShpHeaderSize = 100;

namespace shpbytes {
inline int32_t GetBig(const uint8_t* p) {
  return int32_t(uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]));
}
inline void PutBig(uint8_t* p, int32_t v) {
  const auto u = uint32_t(v);
  p[0] = uint8_t(u >> 24), p[1] = uint8_t(u >> 16), p[2] = uint8_t(u >> 8), p[3] = uint8_t(u);
}
inline int32_t GetLittle(const uint8_t* p) {
  return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}
inline void PutLittle(uint8_t* p, int32_t v) {
  const auto u = uint32_t(v);
  p[0] = uint8_t(u), p[1] = uint8_t(u >> 8), p[2] = uint8_t(u >> 16), p[3] = uint8_t(u >> 24);
}
// Doubles are IEEE 754 little-endian in the file, as on every machine we build for.
inline double GetDouble(const uint8_t* p) {
  double d;
  std::memcpy(&d, p, 8);
  return d;
}
inline void PutDouble(uint8_t* p, double d) { std::memcpy(p, &d, 8); }
}  // namespace shpbytes

// The 100-byte header of .shp and .shx.
struct TShpFileHeader {
  std::array<uint8_t, kShpHeaderSize> Bytes{};

  int32_t GetFileCode() const { return shpbytes::GetBig(&Bytes[0]); }
  void SetFileCode(int32_t v) { shpbytes::PutBig(&Bytes[0], v); }
  // Read back in bytes; stored (and set) in 16-bit words.
  int64_t GetFileLength() const { return int64_t(uint32_t(shpbytes::GetBig(&Bytes[24]))) * 2; }
  void SetFileLengthWords(int32_t words) { shpbytes::PutBig(&Bytes[24], words); }
  int32_t GetVersion() const { return shpbytes::GetLittle(&Bytes[28]); }
  void SetVersion(int32_t v) { shpbytes::PutLittle(&Bytes[28], v); }
  int32_t GetShapeType() const { return shpbytes::GetLittle(&Bytes[32]); }
  void SetShapeType(int32_t v) { shpbytes::PutLittle(&Bytes[32], v); }
  double GetXMin() const { return shpbytes::GetDouble(&Bytes[36]); }
  double GetYMin() const { return shpbytes::GetDouble(&Bytes[44]); }
  double GetXMax() const { return shpbytes::GetDouble(&Bytes[52]); }
  double GetYMax() const { return shpbytes::GetDouble(&Bytes[60]); }
  void SetBox(double xmin, double ymin, double xmax, double ymax) {
    shpbytes::PutDouble(&Bytes[36], xmin);
    shpbytes::PutDouble(&Bytes[44], ymin);
    shpbytes::PutDouble(&Bytes[52], xmax);
    shpbytes::PutDouble(&Bytes[60], ymax);
  }
  // The first eight bytes of the Z range, read as two big-endian words the
  // way older readers of ours exposed them.
  int32_t GetDivne1() const { return shpbytes::GetBig(&Bytes[68]); }
  int32_t GetDivne2() const { return shpbytes::GetBig(&Bytes[72]); }
};

// One 8-byte entry of the index: both fields big-endian, in 16-bit words.
struct TShpIndexRec {
  std::array<uint8_t, 8> Bytes{};
  int32_t GetOffset() const { return shpbytes::GetBig(&Bytes[0]); }
  void SetOffset(int32_t words) { shpbytes::PutBig(&Bytes[0], words); }
  int32_t GetContentLength() const { return shpbytes::GetBig(&Bytes[4]); }
  void SetContentLength(int32_t words) { shpbytes::PutBig(&Bytes[4], words); }
};

// The 8-byte record header and the record's shape-type word, read together.
struct TShpFileRecHeader {
  std::array<uint8_t, 12> Bytes{};
  int32_t GetRecNo() const { return shpbytes::GetBig(&Bytes[0]); }
  void SetRecNo(int32_t v) { shpbytes::PutBig(&Bytes[0], v); }
  // Read back in bytes; stored (and set) in 16-bit words.
  int64_t GetRecLength() const { return int64_t(shpbytes::GetBig(&Bytes[4])) * 2; }
  void SetRecLengthWords(int32_t words) { shpbytes::PutBig(&Bytes[4], words); }
  int32_t GetShapeType() const { return shpbytes::GetLittle(&Bytes[8]); }
  void SetShapeType(int32_t v) { shpbytes::PutLittle(&Bytes[8], v); }
};

// The fixed head of a polyline or polygon record after its shape type: the
// box, then the counts of parts and points.
struct TShpArcRec {
  std::array<uint8_t, 40> Bytes{};
  double GetXmin() const { return shpbytes::GetDouble(&Bytes[0]); }
  double GetYmin() const { return shpbytes::GetDouble(&Bytes[8]); }
  double GetXmax() const { return shpbytes::GetDouble(&Bytes[16]); }
  double GetYmax() const { return shpbytes::GetDouble(&Bytes[24]); }
  void SetBox(double xmin, double ymin, double xmax, double ymax) {
    shpbytes::PutDouble(&Bytes[0], xmin);
    shpbytes::PutDouble(&Bytes[8], ymin);
    shpbytes::PutDouble(&Bytes[16], xmax);
    shpbytes::PutDouble(&Bytes[24], ymax);
  }
  int32_t GetNumParts() const { return shpbytes::GetLittle(&Bytes[32]); }
  void SetNumParts(int32_t v) { shpbytes::PutLittle(&Bytes[32], v); }
  int32_t GetNumPoints() const { return shpbytes::GetLittle(&Bytes[36]); }
  void SetNumPoints(int32_t v) { shpbytes::PutLittle(&Bytes[36], v); }
};
using TShpPolygonRec = TShpArcRec;

struct TShpPointRec {
  std::array<uint8_t, 16> Bytes{};
  double GetX() const { return shpbytes::GetDouble(&Bytes[0]); }
  double GetY() const { return shpbytes::GetDouble(&Bytes[8]); }
  void SetXY(double x, double y) {
    shpbytes::PutDouble(&Bytes[0], x);
    shpbytes::PutDouble(&Bytes[8], y);
  }
};

// Shape types of the format.
namespace shptype {
inline constexpr int32_t Null = 0, Point = 1, PolyLine = 3, Polygon = 5, MultiPoint = 8;
inline constexpr int32_t PointZ = 11, PolyLineZ = 13, PolygonZ = 15, MultiPointZ = 18;
inline constexpr int32_t PointM = 21, PolyLineM = 23, PolygonM = 25, MultiPointM = 28;
inline constexpr int32_t MultiPatch = 31;
}  // namespace shptype

}  // namespace sulka
