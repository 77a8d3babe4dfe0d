#include "support/foresttools/detailgrid.h"

#include <cmath>

#include "exchange/block/blockelements.h"
#include "forestmodel/forestunits.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"

namespace sulka::testing {

namespace {
std::pair<long, long> Key(double x, double y) { return {std::lround(x * 2), std::lround(y * 2)}; }
}  // namespace

Tgis_PorostniSkupina* DetailGrid::Group(int column, int row) const {
  if (column < 0 || row < 0 || column >= columns || row >= rows) return nullptr;
  return groups[static_cast<size_t>(row * columns + column)];
}

DetailGrid MakeDetailGrid(TEntity* holder, const std::vector<std::string>& rows, double side) {
  const int columns = rows.empty() ? 0 : static_cast<int>(rows[0].size() / 3);
  return MakeDetailGrid(holder, columns, static_cast<int>(rows.size()), side, [&](int c, int r) {
    const std::string code = rows[static_cast<size_t>(r)].substr(static_cast<size_t>(c) * 3, 3);
    if (code == "...") return CellPath{};
    return CellPath{1, code.substr(0, 1), code.substr(1, 1), code.substr(2, 1)};
  });
}

DetailGrid MakeDetailGrid(TEntity* holder, int columns, int rows, double side,
                          const std::function<CellPath(int column, int row)>& path) {
  DetailGrid g;
  g.side = side;
  g.rows = rows;
  g.columns = columns;
  g.model = new Tgis_ForestModel();
  g.model->SetName("LESY");
  holder->SetNextElement(g.model);
  g.linDet = new TPolyLineCollection();
  g.linDet->SetName("LIN_DET");
  g.areDet = new TAreaCollection();
  g.areDet->SetName("ARE_DET");
  g.areUnit = new TAreaCollection();
  g.areUnit->SetName("ARE_Unit");
  g.linUnit = new TPolyLineCollection();
  g.linUnit->SetName("LIN_Unit");
  for (TEntity* layer : {static_cast<TEntity*>(g.linDet), static_cast<TEntity*>(g.areDet),
                         static_cast<TEntity*>(g.areUnit), static_cast<TEntity*>(g.linUnit)})
    holder->SetNextElement(layer);

  std::map<std::pair<long, long>, TPolyLineElement*> lines;
  auto edge = [&](double x1, double y1, double x2, double y2) {
    const auto key = Key((x1 + x2) / 2, (y1 + y2) / 2);
    if (auto it = lines.find(key); it != lines.end()) return it->second;
    auto* f = new TMavelLineElement();
    auto* l = new TPolyLineElement();
    l->AddXY(x1, y1);
    l->AddXY(x2, y2);
    l->RecalculateBoundsFromCoords();
    f->SetGeometry(l);
    g.linDet->AddElement(f);
    lines[key] = l;
    return l;
  };
  for (int r = 0; r < g.rows; ++r)
    for (int c = 0; c < g.columns; ++c) {
      const CellPath p = path(c, r);
      if (p.skupina.empty()) {
        g.groups.push_back(nullptr);
        continue;
      }
      const double x = c * side, y = (g.rows - 1 - r) * side;
      auto* area = new TPolyLineAreaElement();
      area->AddLine(edge(x, y, x + side, y), true);
      area->AddLine(edge(x + side, y, x + side, y + side), true);
      area->AddLine(edge(x, y + side, x + side, y + side), false);
      area->AddLine(edge(x, y, x, y + side), false);
      area->RecalculateBoundsFromCoords();
      area->SetAbsRefX(x + side / 2);
      area->SetAbsRefY(y + side / 2);
      Tgis_PorostniSkupina* group = g.model->FindOrCreateSkupinaByPath(1, 1, p.oddeleni, p.dilec, p.porost, p.skupina);
      const bool first = group->GetNoGeometry();
      group->SetNextGeometry(area);
      if (first) g.areDet->AddElement(group);
      g.groups.push_back(group);
    }
  g.model->SetUpdateAll(true);
  g.linDet->ExtendByChildren();
  g.areDet->ExtendByChildren();
  return g;
}

}  // namespace sulka::testing
