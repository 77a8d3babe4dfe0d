#pragma once
// A forest map made in code: square cells in a grid, each a piece of a
// stand group, drawn as the forest builder leaves the detail map: every
// cell edge is a block line feature of "LIN_DET" and every cell's area is
// the ring of those lines, a geometry of its stand group. A cell's token is
// four characters: compartment digit, sub-compartment letter, stand
// character and group character ("1a12" is group "1a12" of stand 1 of 1a);
// cells of one token make one group of several areas, "." leaves the cell
// empty. Tokens of a row are separated by blanks.

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace sulka {
class TEntity;
class TAreaCollection;
class TPolyLineCollection;
class TPolyLineElement;
class TPolyLineAreaElement;
class Tgis_ForestModel;
class Tgis_PorostniSkupina;
}  // namespace sulka

namespace sulka::testing {

struct ForestGrid {
  Tgis_ForestModel* model = nullptr;
  TPolyLineCollection* linDet = nullptr;
  TAreaCollection* areDet = nullptr;  // the stand groups, each once
  double side = 10;
  int columns = 0;
  int rows = 0;

  // The group of the cell (column from the left, row from the top), and
  // the cell's own area; nil for an empty cell.
  Tgis_PorostniSkupina* Group(int column, int row) const;
  TPolyLineAreaElement* Area(int column, int row) const;
  // The line whose middle lies at (x, y); nil when there is none.
  TPolyLineElement* LineAt(double x, double y) const;

  std::vector<Tgis_PorostniSkupina*> groups;  // row by row from the top
  std::vector<TPolyLineAreaElement*> areas;
  std::map<std::pair<long, long>, TPolyLineElement*> lines;
};

// Builds the grid under the holder: the forest model "LESY" of unit 1,
// district 1, and the layers "LIN_DET" and "ARE_DET".
ForestGrid MakeForestGrid(TEntity* holder, const std::vector<std::string>& rows, double side = 10);

}  // namespace sulka::testing
