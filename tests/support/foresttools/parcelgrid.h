#pragma once
// A cadastral map made in code: square parcels in a grid, one part each,
// drawn as the parcel builder leaves them: every cell edge is a block line
// feature of "LIN_PAR", and every part's geometry is the ring of those
// lines. A cell's character names its parcel group (a digit) and its owner
// (the same character); '.' leaves the cell empty. The tests and the
// benchmarks build their fixtures here.

#include <string>
#include <vector>

#include "support/foresttools/gridmap.h"

namespace sulka {
class TAreaCollection;
class Tgis_Katastr;
class Tgis_Majitele;
class Tgis_ParcelModel;
class Tgis_ParcelaCast;
}  // namespace sulka

namespace sulka::testing {

struct ParcelGrid {
  Tgis_ParcelModel* model = nullptr;
  Tgis_Katastr* katastr = nullptr;
  Tgis_Majitele* owners = nullptr;
  TPolyLineCollection* linPar = nullptr;
  TAreaCollection* arePar = nullptr;
  TAreaCollection* areSkp = nullptr;
  TPolyLineCollection* linSkp = nullptr;
  double side = 10;
  int columns = 0;
  int rows = 0;

  // The part of the cell (column from the left, row from the top); nil
  // for an empty cell.
  Tgis_ParcelaCast* Part(int column, int row) const;
  // The line whose middle lies at (x, y); nil when there is none.
  TPolyLineElement* LineAt(double x, double y) const { return lines.At(x, y); }
  // The middle of a cell.
  double CellX(int column) const { return (column + 0.5) * side; }
  double CellY(int row) const { return (rows - row - 0.5) * side; }

  std::vector<Tgis_ParcelaCast*> parts;  // row by row from the top, nil for gaps
  GridLines lines;
};

// Builds the grid under the holder: the parcel model "KATASTR" with one
// cadastral area 600001, the owner list and the layers "LIN_PAR",
// "ARE_PAR", "ARE_SKP" and "LIN_SKP" (the group layers empty).
ParcelGrid MakeParcelGrid(TEntity* holder, const std::vector<std::string>& rows, double side = 10);

}  // namespace sulka::testing
