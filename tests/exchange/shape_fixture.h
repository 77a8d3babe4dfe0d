#pragma once
// Hand-built shapefiles for the reader and writer tests: records are put
// together byte by byte in the file's own byte orders, so the tests do not
// lean on the code they test.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace sulka::testing {

using XY = std::pair<double, double>;

std::string BigWord(int32_t v);
std::string LittleWord(int32_t v);
std::string LittleDouble(double d);

// Record contents (shape type first). Z and M types get their ranges and
// arrays after the points, as the format lays them out.
std::string PointContent(int32_t type, double x, double y);
std::string MultiPointContent(int32_t type, const std::vector<XY>& points);
std::string PolyContent(int32_t type, const std::vector<std::vector<XY>>& parts);

struct ShapeFileBuilder {
  int32_t Type = 5;
  std::vector<std::pair<int32_t, std::string>> Records;  // record number, content
  void Add(std::string content) { Records.emplace_back(int32_t(Records.size() + 1), std::move(content)); }
  // The .shp and .shx bytes.
  std::string Shp() const;
  std::string Shx() const;
  // Writes base + ".shp" and ".shx"; answers the .shp path.
  std::string Write(const std::string& base) const;
};

// A square ring, clockwise when cw, closed.
std::vector<XY> Square(double x, double y, double size, bool cw);

// The folder of the shared test files; empty when this checkout has none.
std::string SharedShapeFolder();

}  // namespace sulka::testing
