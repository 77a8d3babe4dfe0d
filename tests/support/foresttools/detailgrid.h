#pragma once
// A detail forest map made in code: square cells in a grid, each cell an
// area of a stand group, drawn as the forest builder leaves them: every
// cell edge is a block line feature of "LIN_DET", and every group's
// geometry is made of the rings of those lines (a group of several cells
// holds one ring a cell). All groups lie in forest management unit 1,
// district 1. The tests and the benchmarks build their fixtures here.

#include <functional>
#include <string>
#include <vector>

#include "support/foresttools/gridmap.h"

namespace sulka {
class TAreaCollection;
class Tgis_ForestModel;
class Tgis_PorostniSkupina;
}  // namespace sulka

namespace sulka::testing {

struct DetailGrid {
  Tgis_ForestModel* model = nullptr;
  TPolyLineCollection* linDet = nullptr;
  TAreaCollection* areDet = nullptr;  // the stand groups, each once
  TAreaCollection* areUnit = nullptr;
  TPolyLineCollection* linUnit = nullptr;
  double side = 10;
  int columns = 0;
  int rows = 0;

  // The group of the cell (column from the left, row from the top), and
  // the cell's own area; nil for an empty cell.
  Tgis_PorostniSkupina* Group(int column, int row) const;
  TPolyLineAreaElement* Area(int column, int row) const;
  // The line whose middle lies at (x, y); nil when there is none.
  TPolyLineElement* LineAt(double x, double y) const { return lines.At(x, y); }

  std::vector<Tgis_PorostniSkupina*> groups;  // row by row from the top, nil for gaps
  std::vector<TPolyLineAreaElement*> areas;
  GridLines lines;
};

// Where the group of a cell sits in the model; an empty group name leaves
// the cell empty.
struct CellPath {
  int oddeleni = 1;
  std::string dilec, porost, skupina;
};

// Builds the grid under the holder: the forest model "LESY" and the layers
// "LIN_DET", "ARE_DET" (the groups), "ARE_Unit" and "LIN_Unit" (empty). The
// path of each cell (column, row from the top) is asked for, so large maps
// need no text.
DetailGrid MakeDetailGrid(TEntity* holder, int columns, int rows, double side,
                          const std::function<CellPath(int column, int row)>& path);

// The same drawn as text. A cell is three characters: the sub-compartment,
// the stand and the group ("Aa1", compartment 1); "..." leaves the cell
// empty.
DetailGrid MakeDetailGrid(TEntity* holder, const std::vector<std::string>& rows, double side = 10);

// The same drawn as blank-separated tokens of four characters: the
// compartment digit, sub-compartment, stand and group character, the group
// named by the whole token ("1a12" is group "1a12" of stand 1 of 1a); cells
// of one token make one group of several areas, "." leaves the cell empty.
DetailGrid MakeDetailGridOfTokens(TEntity* holder, const std::vector<std::string>& rows, double side = 10);

}  // namespace sulka::testing
