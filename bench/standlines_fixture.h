#pragma once
// Synthetic stand boundaries, the lines the area benchmarks build areas
// from: a grid of stands whose shared boundaries are wavy lines of six
// vertices, meeting exactly at the corners, the way stand maps arrive once
// digitised. n x n stands give 2n(n + 1) lines. With SULKA_AREAS_WKT set to
// a folder the lines can also be written there as "<prefix>-<count>.wkt"
// (one LINESTRING a line), so that GEOS runs on exactly the same lines.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "geometry/geometryclasses.h"

namespace sulka::standlines {

inline constexpr double kOriginX = -750000, kOriginY = -1050000;
inline constexpr double kCell = 100;  // stand size in metres

// The grid corner (i, j), moved a little so that no two stands are alike.
inline void Corner(int i, int j, double& x, double& y) {
  x = kOriginX + i * kCell + 20 * std::sin(i * 1.3 + j * 0.7);
  y = kOriginY + j * kCell + 20 * std::cos(i * 0.9 - j * 1.1);
}

// The boundary from one corner to the next, with four inner vertices
// swinging off the straight line.
template <class Fn>
void Boundary(int i1, int j1, int i2, int j2, Fn&& vertex) {
  double x1, y1, x2, y2;
  Corner(i1, j1, x1, y1);
  Corner(i2, j2, x2, y2);
  const double dx = x2 - x1, dy = y2 - y1;
  const double len = std::hypot(dx, dy);
  const double nx = -dy / len, ny = dx / len;
  vertex(x1, y1);
  for (int k = 1; k <= 4; ++k) {
    const double t = k / 5.0;
    const double off = 6 * std::sin(t * 3.14159 * 2 + i1 * 0.37 + j1 * 0.53);
    vertex(x1 + dx * t + nx * off, y1 + dy * t + ny * off);
  }
  vertex(x2, y2);
}

// One long line, the way a digitised boundary or contour arrives: a circle
// of N vertices (N even, radius 1 km) that goes on along its diameter to
// the opposite vertex, closing two half discs; N + 2 vertices.
template <class Fn>
void CircleWithDiameter(int n, Fn&& vertex) {
  double x0 = 0, y0 = 0;
  for (int i = 0; i <= n; ++i) {
    const double a = 2 * M_PI * (i % n) / n;
    const double x = kOriginX + 1000 * std::cos(a), y = kOriginY + 1000 * std::sin(a);
    if (i == n / 2) {
      x0 = x;
      y0 = y;
    }
    vertex(x, y);
  }
  vertex(x0, y0);
}

// n x n stands: 2n(n + 1) lines.
template <class Fn>
void ForEachLine(int n, Fn&& line) {
  for (int j = 0; j <= n; ++j)
    for (int i = 0; i < n; ++i) line(i, j, i + 1, j);
  for (int i = 0; i <= n; ++i)
    for (int j = 0; j < n; ++j) line(i, j, i, j + 1);
}

inline TPolyLineString* BuildLines(int n) {
  auto* layer = new TPolyLineString();
  ForEachLine(n, [&](int i1, int j1, int i2, int j2) {
    auto* l = new TPolyLineElement();
    Boundary(i1, j1, i2, j2, [&](double x, double y) { l->AddXY(x, y); });
    l->RecalculateBoundsFromCoords();
    layer->AddElement(l);
  });
  return layer;
}

inline void WriteWkt(int n, int lines, const char* prefix = "lines") {
  const char* dir = std::getenv("SULKA_AREAS_WKT");
  if (!dir || !*dir) return;
  const std::string path = std::string(dir) + "/" + prefix + "-" + std::to_string(lines) + ".wkt";
  FILE* f = std::fopen(path.c_str(), "w");
  if (!f) return;
  ForEachLine(n, [&](int i1, int j1, int i2, int j2) {
    std::string s = "LINESTRING (";
    bool first = true;
    Boundary(i1, j1, i2, j2, [&](double x, double y) {
      char buf[64];
      std::snprintf(buf, sizeof buf, "%s%.17g %.17g", first ? "" : ", ", x, y);
      s += buf;
      first = false;
    });
    s += ")\n";
    std::fputs(s.c_str(), f);
  });
  std::fclose(f);
}

// The lines of n x n stands as a line shapefile (.shp, .shx and a .dbf with
// the line's number), laid out byte by byte; answers the .shp path. Made
// once per size and folder.
inline std::string WriteLineShapefile(int n, const std::string& folder) {
  const int lines = 2 * n * (n + 1);
  const std::string base = folder + "/lines-" + std::to_string(lines);
  if (std::filesystem::exists(base + ".dbf")) return base + ".shp";
  std::filesystem::create_directories(folder);
  auto big = [](std::string& s, int32_t v) {
    for (int i = 3; i >= 0; --i) s.push_back(char((uint32_t(v) >> (8 * i)) & 0xFF));
  };
  auto little = [](std::string& s, int32_t v) {
    for (int i = 0; i < 4; ++i) s.push_back(char((uint32_t(v) >> (8 * i)) & 0xFF));
  };
  auto real = [](std::string& s, double d) {
    char b[8];
    std::memcpy(b, &d, 8);
    s.append(b, 8);
  };
  std::string shp(100, '\0'), shx(100, '\0');
  double minX = HUGE_VAL, minY = HUGE_VAL, maxX = -HUGE_VAL, maxY = -HUGE_VAL;
  int32_t recNo = 0;
  ForEachLine(n, [&](int i1, int j1, int i2, int j2) {
    std::vector<std::pair<double, double>> v;
    Boundary(i1, j1, i2, j2, [&](double x, double y) { v.emplace_back(x, y); });
    double x0 = HUGE_VAL, y0 = HUGE_VAL, x1 = -HUGE_VAL, y1 = -HUGE_VAL;
    for (auto [x, y] : v) {
      x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    }
    minX = std::min(minX, x0), minY = std::min(minY, y0), maxX = std::max(maxX, x1), maxY = std::max(maxY, y1);
    std::string c;
    little(c, 3);
    for (double d : {x0, y0, x1, y1}) real(c, d);
    little(c, 1);
    little(c, int32_t(v.size()));
    little(c, 0);
    for (auto [x, y] : v) real(c, x), real(c, y);
    big(shx, int32_t(shp.size() / 2));
    big(shx, int32_t(c.size() / 2));
    big(shp, ++recNo);
    big(shp, int32_t(c.size() / 2));
    shp += c;
  });
  auto header = [&](std::string& f) {
    std::string h;
    big(h, 9994);
    for (int i = 0; i < 5; ++i) big(h, 0);
    big(h, int32_t(f.size() / 2));
    little(h, 1000);
    little(h, 3);
    for (double d : {minX, minY, maxX, maxY, 0.0, 0.0, 0.0, 0.0}) real(h, d);
    f.replace(0, 100, h);
  };
  header(shp);
  header(shx);
  std::string dbf(32, '\0');
  dbf[0] = 3, dbf[1] = 126, dbf[2] = 1, dbf[3] = 1;
  const int32_t headerLen = 32 + 32 + 1, recordLen = 1 + 8;
  for (int i = 0; i < 4; ++i) dbf[4 + i] = char((uint32_t(recNo) >> (8 * i)) & 0xFF);
  dbf[8] = char(headerLen & 0xFF), dbf[9] = char(headerLen >> 8);
  dbf[10] = char(recordLen), dbf[11] = 0;
  std::string field(32, '\0');
  std::memcpy(&field[0], "CISLO", 5);
  field[11] = 'N';
  field[16] = 8;
  dbf += field;
  dbf += '\x0D';
  for (int32_t k = 1; k <= recNo; ++k) {
    char row[16];
    std::snprintf(row, sizeof row, " %8d", k);
    dbf.append(row, 9);
  }
  dbf += '\x1A';
  std::ofstream(base + ".shx", std::ios::binary) << shx;
  std::ofstream(base + ".shp", std::ios::binary) << shp;
  std::ofstream(base + ".dbf", std::ios::binary) << dbf;
  return base + ".shp";
}

}  // namespace sulka::standlines
