/*
 * Builds shapefiles as plain byte strings and writes them to disk. The word and double helpers fix
 * the byte order, the content functions put a record together from them, and the builder frames
 * the records with record headers and the 100-byte file header. The .shp and the .shx come from
 * the same record list, so their offsets and lengths agree. Record numbers and contents are
 * written as given, which lets tests file odd numbers and damaged contents.
 */
#include "shape_fixture.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "core/base/fileio.h"

namespace sulka::testing {

// Going through unsigned makes the shifts well defined for negative values, which tests of damaged
// files write.
std::string BigWord(int32_t v) {
  const auto u = uint32_t(v);
  return {char(u >> 24), char(u >> 16), char(u >> 8), char(u)};
}
std::string LittleWord(int32_t v) {
  const auto u = uint32_t(v);
  return {char(u), char(u >> 8), char(u >> 16), char(u >> 24)};
}
std::string LittleDouble(double d) {
  // The bits are copied and then taken lowest byte first, so the result is the same on a machine
  // of either byte order.
  uint64_t u;
  std::memcpy(&u, &d, 8);
  std::string s(8, '\0');
  for (int i = 0; i < 8; ++i) s[size_t(i)] = char(u >> (8 * i));
  return s;
}

namespace {
// Types 10 to 19 carry Z and M, types 20 to 29 M alone: 13 gets both arrays, 23 just the measures.
bool HasZ(int32_t t) { return t >= 10 && t < 20; }
bool HasM(int32_t t) { return t >= 10 && t < 30; }
std::string Box(const std::vector<XY>& pts) {
  // A coordinate that is not a number fails both comparisons and leaves the box as it was, while
  // an infinite one enters it. Without points the box is four zeros instead of the starting
  // limits.
  double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
  for (auto [x, y] : pts) x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
  if (pts.empty()) x0 = y0 = x1 = y1 = 0;
  return LittleDouble(x0) + LittleDouble(y0) + LittleDouble(x1) + LittleDouble(y1);
}
// Z range and values, then M range and values (each point's measure 7).
std::string Extra(int32_t t, size_t n) {
  std::string s;
  if (HasZ(t)) {
    // For three points the range reads 100 to 103 and the values are 100, 101 and 102.
    s += LittleDouble(100) + LittleDouble(100 + double(n));
    for (size_t i = 0; i < n; ++i) s += LittleDouble(100 + double(i));
  }
  if (HasM(t)) {
    s += LittleDouble(7) + LittleDouble(7);
    for (size_t i = 0; i < n; ++i) s += LittleDouble(7);
  }
  return s;
}
}  // namespace

std::string PointContent(int32_t type, double x, double y) {
  std::string s = LittleWord(type) + LittleDouble(x) + LittleDouble(y);
  if (HasZ(type)) s += LittleDouble(100);
  if (HasM(type)) s += LittleDouble(7);
  return s;
}

std::string MultiPointContent(int32_t type, const std::vector<XY>& points) {
  std::string s = LittleWord(type) + Box(points) + LittleWord(int32_t(points.size()));
  for (auto [x, y] : points) s += LittleDouble(x) + LittleDouble(y);
  return s + Extra(type, points.size());
}

std::string PolyContent(int32_t type, const std::vector<std::vector<XY>>& parts) {
  std::vector<XY> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  // The type takes bytes 0 to 3, the box 4 to 35, the part count 36 and the point count 40; part
  // starts follow from 44. Tests patch contents at these offsets.
  std::string s = LittleWord(type) + Box(all) + LittleWord(int32_t(parts.size())) + LittleWord(int32_t(all.size()));
  int32_t start = 0;
  for (const auto& p : parts) {
    // Starts count points, not bytes: two parts of five points start at 0 and 5.
    s += LittleWord(start);
    start += int32_t(p.size());
  }
  for (auto [x, y] : all) s += LittleDouble(x) + LittleDouble(y);
  return s + Extra(type, all.size());
}

namespace {
std::string Header(int32_t type, size_t bytes) {
  // The length stands at byte 24 in 16-bit words and the type at byte 32. The last 64 bytes, the
  // file's box among them, stay zero, which makes 100 bytes in all.
  std::string h = BigWord(9994) + std::string(20, '\0') + BigWord(int32_t(bytes / 2)) + LittleWord(1000) +
                  LittleWord(type) + std::string(64, '\0');
  return h;
}
}  // namespace

std::string ShapeFileBuilder::Shp() const {
  std::string body;
  for (const auto& [no, content] : Records) body += BigWord(no) + BigWord(int32_t(content.size() / 2)) + content;
  return Header(Type, 100 + body.size()) + body;
}

std::string ShapeFileBuilder::Shx() const {
  std::string body;
  size_t offset = 100;
  for (const auto& [no, content] : Records) {
    // Offsets and lengths are in 16-bit words. A record with one square has 128 bytes of content,
    // so the next one starts at 100 + 8 + 128 = 236, written as 118.
    body += BigWord(int32_t(offset / 2)) + BigWord(int32_t(content.size() / 2));
    offset += 8 + content.size();
  }
  return Header(Type, 100 + body.size()) + body;
}

std::string ShapeFileBuilder::Write(const std::string& base) const {
  ReplaceFileContents(base + ".shp", Shp());
  ReplaceFileContents(base + ".shx", Shx());
  return base + ".shp";
}

std::vector<XY> Square(double x, double y, double size, bool cw) {
  // The ring goes up first and then right, which is clockwise. Reversed, it still starts and ends
  // at the same corner.
  std::vector<XY> r = {{x, y}, {x, y + size}, {x + size, y + size}, {x + size, y}, {x, y}};
  if (!cw) std::reverse(r.begin(), r.end());
  return r;
}

std::string SharedShapeFolder() {
  // shared/ lies beside the checkout; a worktree sits one folder deeper.
  for (const char* up : {"..", "../.."}) {
    const std::filesystem::path p = std::filesystem::path(SULKA_SOURCE_DIR) / up / "shared" / "testdata" / "shp";
    if (std::filesystem::exists(p / "poly.shp")) return p.lexically_normal().string();
  }
  return {};
}

}  // namespace sulka::testing
