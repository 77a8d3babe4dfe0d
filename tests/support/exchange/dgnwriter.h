#pragma once
// Writes small MicroStation version 7 design files for the reader's tests,
// its fuzz seeds and its benchmark: the file header (TCB) with the units and
// the global origin, and the element types the reader takes, each with the
// fields set as the format stores them (middle-endian longs, range values
// with the sign bit inverted, VAX D-floats, angles in 1/360000 degree).
// Header-only, so every program that needs files builds it from here.

#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "exchange/dgn/dgnformat.h"

namespace sulka::testing {

class DgnWriter {
 public:
  struct Options {
    bool Is3D = false;
    int32_t SubunitsPerMaster = 10;
    int32_t UorPerSubunit = 100;
    // In master units.
    double OriginX = 0, OriginY = 0, OriginZ = 0;
  };
  // Graphic attributes every element takes.
  struct Attr {
    int Level = 1;
    int Colour = 0;
    int Class = 0;
    bool Complex = false;
    bool Deleted = false;
  };
  using Bytes = std::vector<uint8_t>;

  DgnWriter() : DgnWriter(Options{}) {}
  explicit DgnWriter(Options o, bool writeTcb = true) : o_(o) {
    if (writeTcb) Tcb();
  }

  int32_t Upm() const { return o_.SubunitsPerMaster * o_.UorPerSubunit; }
  // Master units to stored units (origin included).
  int32_t Ux(double x) const { return int32_t(std::llround((x + o_.OriginX) * Upm())); }
  int32_t Uy(double y) const { return int32_t(std::llround((y + o_.OriginY) * Upm())); }
  int32_t Uz(double z) const { return int32_t(std::llround((z + o_.OriginZ) * Upm())); }

  static void PutWord(Bytes& b, size_t at, uint16_t w) {
    Fit(b, at + 2);
    b[at] = uint8_t(w & 0xFF);
    b[at + 1] = uint8_t(w >> 8);
  }
  static void PutLong(Bytes& b, size_t at, int32_t v) {
    const uint32_t u = uint32_t(v);
    PutWord(b, at, uint16_t(u >> 16));
    PutWord(b, at + 2, uint16_t(u & 0xFFFF));
  }
  static void PutRange(Bytes& b, size_t at, int32_t v) { PutLong(b, at, int32_t(uint32_t(v) ^ 0x80000000u)); }
  static void PutDFloat(Bytes& b, size_t at, double v) {
    Fit(b, at + 8);
    dgn::PutDFloat(v, b.data() + at);
  }
  static int32_t Angle(double degrees) { return int32_t(std::llround(degrees * 360000)); }

  // A new element of the type with its header; the caller fills the body
  // and appends it with Add (the length word is set then).
  Bytes Element(int type, const Attr& a, size_t size) const {
    Bytes b(std::max<size_t>(size, 36), 0);
    b[0] = uint8_t((a.Level & 0x3F) | (a.Complex ? 0x80 : 0));
    b[1] = uint8_t((type & 0x7F) | (a.Deleted ? 0x80 : 0));
    PutWord(b, 32, uint16_t(a.Class & 0x0F));
    PutWord(b, 34, uint16_t((a.Colour & 0xFF) << 8));
    return b;
  }
  static void SetRange(Bytes& b, int32_t lowX, int32_t lowY, int32_t highX, int32_t highY) {
    PutRange(b, 4, lowX);
    PutRange(b, 8, lowY);
    PutRange(b, 12, 0);
    PutRange(b, 16, highX);
    PutRange(b, 20, highY);
    PutRange(b, 24, 0);
  }
  // Appends the element with its words-to-follow as its size says.
  void Add(Bytes b) {
    if (b.size() % 2) b.push_back(0);
    PutWord(b, 2, uint16_t((b.size() - 4) / 2));
    data_.insert(data_.end(), b.begin(), b.end());
  }
  // Appends raw bytes as they are (damaged elements).
  void Raw(const Bytes& b) { data_.insert(data_.end(), b.begin(), b.end()); }

  void Tcb() {
    Attr a;
    a.Level = 8;
    Bytes b = Element(9, a, 1536);
    PutLong(b, 1112, o_.SubunitsPerMaster);
    PutLong(b, 1116, o_.UorPerSubunit);
    b[1214] = o_.Is3D ? 0x40 : 0;
    PutDFloat(b, 1240, o_.OriginX * Upm());
    PutDFloat(b, 1248, o_.OriginY * Upm());
    PutDFloat(b, 1256, o_.OriginZ * Upm());
    Add(std::move(b));
  }

  size_t PointSize() const { return o_.Is3D ? 12 : 8; }
  void PutPoint(Bytes& b, size_t at, double x, double y, double z = 0) const {
    PutLong(b, at, Ux(x));
    PutLong(b, at + 4, Uy(y));
    if (o_.Is3D) PutLong(b, at + 8, Uz(z));
  }

  void Line(const Attr& a, double x1, double y1, double x2, double y2) {
    Bytes b = Element(3, a, 36 + 2 * PointSize());
    PutPoint(b, 36, x1, y1);
    PutPoint(b, 36 + PointSize(), x2, y2);
    SetRange(b, Ux(std::min(x1, x2)), Uy(std::min(y1, y2)), Ux(std::max(x1, x2)), Uy(std::max(y1, y2)));
    Add(std::move(b));
  }
  // Types 4 (line string), 6 (shape), 11 (curve).
  void LineString(const Attr& a, const std::vector<std::pair<double, double>>& pts, int type = 4) {
    Bytes b = Element(type, a, 38 + pts.size() * PointSize());
    PutWord(b, 36, uint16_t(pts.size()));
    for (size_t i = 0; i < pts.size(); ++i) PutPoint(b, 38 + i * PointSize(), pts[i].first, pts[i].second);
    Add(std::move(b));
  }
  // Angles in degrees; a negative sweep sets the sign bit.
  void Arc(const Attr& a, double cx, double cy, double primary, double secondary, double startDeg, double sweepDeg,
           double rotationDeg = 0) {
    Bytes b = Element(16, a, o_.Is3D ? 100 : 80);
    PutLong(b, 36, Angle(startDeg));
    uint32_t sweep = uint32_t(Angle(std::fabs(sweepDeg)));
    if (sweepDeg < 0) sweep |= 0x80000000u;
    PutLong(b, 40, int32_t(sweep));
    PutDFloat(b, 44, primary * Upm());
    PutDFloat(b, 52, secondary * Upm());
    if (o_.Is3D) {
      PutDFloat(b, 76, (cx + o_.OriginX) * Upm());
      PutDFloat(b, 84, (cy + o_.OriginY) * Upm());
      PutDFloat(b, 92, o_.OriginZ * Upm());
    } else {
      PutLong(b, 60, Angle(rotationDeg));
      PutDFloat(b, 64, (cx + o_.OriginX) * Upm());
      PutDFloat(b, 72, (cy + o_.OriginY) * Upm());
    }
    Add(std::move(b));
  }
  struct TextFields {
    int Font = 0;
    int32_t LengthMultiplier = 1000;
    int32_t HeightMultiplier = 1000;
    double RotationDeg = 0;
    // The text's range box in master units (a temporary text's box).
    double BoxMinX = 0, BoxMinY = 0, BoxMaxX = 0, BoxMaxY = 0;
    // A text node's number of lines (0: not given).
    int NodeLines = 0;
  };
  // The characters are stored as given (code page 1250 bytes).
  void Text(const Attr& a, double x, double y, const std::string& chars, const TextFields& s) {
    const size_t charsAt = o_.Is3D ? 76 : 60;
    Bytes b = Element(17, a, charsAt + chars.size());
    b[36] = uint8_t(s.Font);
    PutLong(b, 38, s.LengthMultiplier);
    PutLong(b, 42, s.HeightMultiplier);
    if (o_.Is3D) {
      PutPoint(b, 62, x, y);
      b[74] = uint8_t(chars.size());
    } else {
      PutLong(b, 46, Angle(s.RotationDeg));
      PutPoint(b, 50, x, y);
      b[58] = uint8_t(chars.size());
    }
    for (size_t i = 0; i < chars.size(); ++i) b[charsAt + i] = uint8_t(chars[i]);
    SetRange(b, Ux(s.BoxMinX), Uy(s.BoxMinY), Ux(s.BoxMaxX), Uy(s.BoxMaxY));
    Add(std::move(b));
  }
  void TextNode(const Attr& a, double x, double y, const TextFields& s) {
    Bytes b = Element(7, a, 36 + 34);
    PutWord(b, 38, uint16_t(s.NodeLines));
    b[44] = uint8_t(s.Font);
    PutLong(b, 54, s.HeightMultiplier);
    PutLong(b, 58, Angle(s.RotationDeg));
    PutPoint(b, 62, x, y);
    SetRange(b, Ux(s.BoxMinX), Uy(s.BoxMinY), Ux(s.BoxMaxX), Uy(s.BoxMaxY));
    Add(std::move(b));
  }
  // The name as two Radix-50 words.
  void Cell(const Attr& a, double x, double y, uint16_t name1, uint16_t name2) {
    const size_t at = o_.Is3D ? 112 : 84;
    Bytes b = Element(2, a, at + PointSize());
    PutWord(b, 38, name1);
    PutWord(b, 40, name2);
    PutPoint(b, at, x, y);
    Add(std::move(b));
  }
  void End() {
    data_.push_back(0xFF);
    data_.push_back(0xFF);
  }

  const Bytes& Data() const { return data_; }
  Bytes& Data() { return data_; }
  std::string Save(const std::string& path) const {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(data_.data()), std::streamsize(data_.size()));
    return path;
  }

 private:
  static void Fit(Bytes& b, size_t size) {
    if (b.size() < size) b.resize(size, 0);
  }
  Options o_;
  Bytes data_;
};

}  // namespace sulka::testing
