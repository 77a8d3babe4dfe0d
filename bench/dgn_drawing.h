#pragma once
// The cadastral drawing the DGN benchmarks and the comparison with GDAL
// read, written here so that both read the very same bytes: a grid of
// 500 x 400 parcels of 20 m, every edge a two-vertex line string on level
// 10 (400,900 lines), a parcel number in each parcel on level 20 (200,000
// texts).

#include <string>

#include "support/exchange/dgnwriter.h"

namespace sulka::dgndrawing {

constexpr int kColumns = 500;
constexpr int kRows = 400;
constexpr double kCell = 20;
constexpr double kX0 = -740000, kY0 = -1060000;

// Writes the drawing; its path back.
inline std::string Write(const std::string& path) {
  testing::DgnWriter w;
  testing::DgnWriter::Attr line;
  line.Level = 10;
  line.Colour = 3;
  for (int r = 0; r <= kRows; ++r)
    for (int c = 0; c < kColumns; ++c) {
      const double y = kY0 + r * kCell, x = kX0 + c * kCell;
      w.LineString(line, {{x, y}, {x + kCell, y}});
    }
  for (int c = 0; c <= kColumns; ++c)
    for (int r = 0; r < kRows; ++r) {
      const double x = kX0 + c * kCell, y = kY0 + r * kCell;
      w.LineString(line, {{x, y}, {x, y + kCell}});
    }
  testing::DgnWriter::Attr text;
  text.Level = 20;
  text.Colour = 1;
  testing::DgnWriter::TextFields s;
  s.HeightMultiplier = 300000;
  s.LengthMultiplier = 300000;
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kColumns; ++c) {
      const double x = kX0 + c * kCell + kCell / 2, y = kY0 + r * kCell + kCell / 2;
      s.BoxMinX = x - 3;
      s.BoxMinY = y - 1;
      s.BoxMaxX = x + 3;
      s.BoxMaxY = y + 1;
      w.Text(text, x - 3, y - 1, std::to_string(r * kColumns + c + 1) + "/" + std::to_string(c % 4), s);
    }
  w.End();
  return w.Save(path);
}

}  // namespace sulka::dgndrawing
