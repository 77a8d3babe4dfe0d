#pragma once
// A forest map made in code: square stand groups in a grid, drawn as the
// forest builder leaves them: every cell edge is a block line feature of
// the line layer "LIN", and every stand group's geometry is the ring of
// those lines. A cell is two characters, its compartment (a digit, or a
// character past "9" for the compartments past 9: ":" is 10) and its
// sub-compartment (a letter); ".." leaves the cell empty. Each cell is a
// stand group of its own, all in stand 1 of their sub-compartment. The
// tests and the benchmarks build their fixtures here.

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace sulka {
class TEntity;
class TPolyLineCollection;
class TPolyLineElement;
class TMavelLineElement;
class Tgis_ForestModel;
class Tgis_PorostniSkupina;
}  // namespace sulka

namespace sulka::testing {

struct LineGrid {
  Tgis_ForestModel* model = nullptr;
  TPolyLineCollection* lin = nullptr;
  double side = 10;
  int columns = 0;
  int rows = 0;

  // The line feature whose middle lies at (x, y); nil when there is none.
  TMavelLineElement* FeatureAt(double x, double y) const;
  // The stand group of the cell (column from the left, row from the top).
  Tgis_PorostniSkupina* Group(int column, int row) const;

  std::vector<Tgis_PorostniSkupina*> groups;  // row by row from the top, nil for gaps
  std::map<std::pair<long, long>, TMavelLineElement*> features;
};

// Builds the grid under the holder: the forest model "LESY" (unit 412,
// district 1) and the line layer "LIN". Cells are `side` wide with the
// grid's lower left corner at (x0, y0).
LineGrid MakeLineGrid(TEntity* holder, const std::vector<std::string>& rows, double side = 10, double x0 = 0,
                          double y0 = 0);

}  // namespace sulka::testing
