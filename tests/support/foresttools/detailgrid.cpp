#include "support/foresttools/detailgrid.h"

#include <sstream>

#include "forestmodel/forestunits.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"

namespace sulka::testing {

Tgis_PorostniSkupina* DetailGrid::Group(int column, int row) const {
  if (column < 0 || row < 0 || column >= columns || row >= rows) return nullptr;
  return groups[static_cast<size_t>(row * columns + column)];
}

TPolyLineAreaElement* DetailGrid::Area(int column, int row) const {
  if (column < 0 || row < 0 || column >= columns || row >= rows) return nullptr;
  return areas[static_cast<size_t>(row * columns + column)];
}

DetailGrid MakeDetailGrid(TEntity* holder, int columns, int rows, double side,
                          const std::function<CellPath(int column, int row)>& path) {
  DetailGrid g;
  g.side = side;
  g.rows = rows;
  g.columns = columns;
  g.model = NewNamed<Tgis_ForestModel>(holder, "LESY");
  g.linDet = NewNamed<TPolyLineCollection>(holder, "LIN_DET");
  g.areDet = NewNamed<TAreaCollection>(holder, "ARE_DET");
  g.areUnit = NewNamed<TAreaCollection>(holder, "ARE_Unit");
  g.linUnit = NewNamed<TPolyLineCollection>(holder, "LIN_Unit");
  g.lines = GridLines(g.linDet);
  for (int r = 0; r < g.rows; ++r)
    for (int c = 0; c < g.columns; ++c) {
      const CellPath p = path(c, r);
      if (p.skupina.empty()) {
        g.groups.push_back(nullptr);
        g.areas.push_back(nullptr);
        continue;
      }
      TPolyLineAreaElement* area = g.lines.Cell(c * side, (g.rows - 1 - r) * side, side);
      Tgis_PorostniSkupina* group = g.model->FindOrCreateSkupinaByPath(1, 1, p.oddeleni, p.dilec, p.porost, p.skupina);
      const bool first = group->GetNoGeometry();
      group->SetNextGeometry(area);
      if (first) g.areDet->AddElement(group);
      g.groups.push_back(group);
      g.areas.push_back(area);
    }
  g.model->SetUpdateAll(true);
  g.linDet->ExtendByChildren();
  g.areDet->ExtendByChildren();
  return g;
}

DetailGrid MakeDetailGrid(TEntity* holder, const std::vector<std::string>& rows, double side) {
  const int columns = rows.empty() ? 0 : static_cast<int>(rows[0].size() / 3);
  return MakeDetailGrid(holder, columns, static_cast<int>(rows.size()), side, [&](int c, int r) {
    const std::string code = rows[static_cast<size_t>(r)].substr(static_cast<size_t>(c) * 3, 3);
    if (code == "...") return CellPath{};
    return CellPath{1, code.substr(0, 1), code.substr(1, 1), code.substr(2, 1)};
  });
}

DetailGrid MakeDetailGridOfTokens(TEntity* holder, const std::vector<std::string>& rows, double side) {
  std::vector<std::vector<std::string>> cells;
  for (const std::string& row : rows) {
    std::istringstream in(row);
    cells.emplace_back();
    for (std::string t; in >> t;) cells.back().push_back(t);
  }
  const int columns = cells.empty() ? 0 : static_cast<int>(cells[0].size());
  return MakeDetailGrid(holder, columns, static_cast<int>(rows.size()), side, [&](int c, int r) {
    const std::string& token = cells[static_cast<size_t>(r)][static_cast<size_t>(c)];
    if (token.size() != 4) return CellPath{};
    return CellPath{token[0] - '0', token.substr(1, 1), token.substr(2, 1), token};
  });
}

}  // namespace sulka::testing
