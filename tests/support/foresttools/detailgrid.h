#pragma once
// A detail forest map made in code: square cells in a grid, each cell an
// area of a stand group, drawn as the forest builder leaves them: every
// cell edge is a line feature of "LIN_DET", and every group's geometry is
// made of the rings of those lines (a group of several cells holds one
// ring a cell). A cell is three characters: the sub-compartment, the stand
// and the group ("Aa1"); "..." leaves the cell empty. All groups lie in
// forest management unit 1, district 1, compartment 1. The tests and the
// benchmarks build their fixtures here.

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace sulka {
class TEntity;
class TAreaCollection;
class TPolyLineCollection;
class TPolyLineElement;
class Tgis_ForestModel;
class Tgis_PorostniSkupina;
}  // namespace sulka

namespace sulka::testing {

struct DetailGrid {
  Tgis_ForestModel* model = nullptr;
  TPolyLineCollection* linDet = nullptr;
  TAreaCollection* areDet = nullptr;
  TAreaCollection* areUnit = nullptr;
  TPolyLineCollection* linUnit = nullptr;
  double side = 10;
  int columns = 0;
  int rows = 0;

  // The group of the cell (column from the left, row from the top); nil
  // for an empty cell.
  Tgis_PorostniSkupina* Group(int column, int row) const;
  std::vector<Tgis_PorostniSkupina*> groups;  // row by row from the top, nil for gaps
};

// Builds the grid under the holder: the forest model "LESY" and the layers
// "LIN_DET", "ARE_DET" (the groups), "ARE_Unit" and "LIN_Unit" (empty).
DetailGrid MakeDetailGrid(TEntity* holder, const std::vector<std::string>& rows, double side = 10);

// Where the group of a cell sits in the model; an empty group name leaves
// the cell empty.
struct CellPath {
  int oddeleni = 1;
  std::string dilec, porost, skupina;
};
// The same for large maps: the path of each cell (column, row from the top)
// is asked for.
DetailGrid MakeDetailGrid(TEntity* holder, int columns, int rows, double side,
                          const std::function<CellPath(int column, int row)>& path);

}  // namespace sulka::testing
