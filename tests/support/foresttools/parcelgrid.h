#pragma once
// A cadastral map made in code: square parcels in a grid, one part each,
// drawn as the parcel builder leaves them: every cell edge is a block line
// feature of "LIN_PAR", and every part's geometry is the ring of those
// lines. A cell's character names its parcel group (a digit) and its owner
// (the same character); '.' leaves the cell empty. The tests and the
// benchmarks build their fixtures here.

#include <cstdint>
#include <functional>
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

// Where the part of a cell sits in the model: its cadastral area and its
// parcel group; a negative area leaves the cell empty. Parcels are
// numbered by cell, row by row from the top, as above.
struct ParcelCell {
  int32_t katastr = 600001;
  int32_t group = 1;
};

// The same for large maps: the place of each cell (column, row from the
// top) is asked for. The owners are not filled; katastr is the first
// cadastral area made.
ParcelGrid MakeParcelGrid(TEntity* holder, int columns, int rows, double side,
                          const std::function<ParcelCell(int column, int row)>& place);

}  // namespace sulka::testing
