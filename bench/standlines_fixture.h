#pragma once
// Synthetic stand boundaries, the lines the area benchmarks build areas
// from: a grid of stands whose shared boundaries are wavy lines of six
// vertices, meeting exactly at the corners, the way stand maps arrive once
// digitised. n x n stands give 2n(n + 1) lines. With SULKA_AREAS_WKT set to
// a folder the lines can also be written there as "<prefix>-<count>.wkt"
// (one LINESTRING a line), so that GEOS runs on exactly the same lines.

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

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

}  // namespace sulka::standlines
