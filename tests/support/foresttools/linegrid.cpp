/*
 * Turns rows of text into a small forest map of square cells. MakeLineGrid hangs a forest model
 * and a line layer on the holder, then walks the cells from the top row down, closing a ring of
 * shared edge lines around a filled cell and giving it to a stand group. Groups are kept by cell
 * position and line features by the key of their middle, which is where Group and FeatureAt look.
 */
#include "support/foresttools/linegrid.h"

#include <cmath>

#include "exchange/block/blockelements.h"
#include "forestmodel/forestunits.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"
#include "support/foresttools/gridmap.h"

namespace sulka::testing {

TMavelLineElement* LineGrid::FeatureAt(double x, double y) const {
  auto it = features.find(HalfUnitKey(x, y));
  return it == features.end() ? nullptr : it->second;
}

Tgis_PorostniSkupina* LineGrid::Group(int column, int row) const {
  if (column < 0 || row < 0 || column >= columns || row >= rows) return nullptr;
  return groups[static_cast<size_t>(row * columns + column)];
}

LineGrid MakeLineGrid(TEntity* holder, const std::vector<std::string>& rows, double side, double x0, double y0) {
  LineGrid g;
  g.side = side;
  g.rows = static_cast<int>(rows.size());
  // The first row sets the width of the whole grid, so later rows must not be shorter.
  g.columns = rows.empty() ? 0 : static_cast<int>(rows[0].size() / 2);
  g.model = new Tgis_ForestModel();
  g.model->SetName("LESY");
  holder->SetNextElement(g.model);
  g.lin = new TPolyLineCollection();
  g.lin->SetName("LIN");
  holder->SetNextElement(g.lin);
  auto cell = [&](int c, int r) { return rows[static_cast<size_t>(r)].substr(static_cast<size_t>(c) * 2, 2); };
  auto edge = [&](double x1, double y1, double x2, double y2) {
    const auto key = HalfUnitKey((x1 + x2) / 2, (y1 + y2) / 2);
    // Neighbours share a line: with side 10 and the origin at 0, the right edge of the first cell
    // and the left edge of the second both have their middle at (10, 5).
    if (auto it = g.features.find(key); it != g.features.end())
      return it->second->GetGeometry()->As<TPolyLineElement>();
    auto* f = new TMavelLineElement();
    auto* l = new TPolyLineElement();
    l->AddXY(x1, y1);
    l->AddXY(x2, y2);
    l->RecalculateBoundsFromCoords();
    l->UpdateLabelPoint();
    f->SetGeometry(l);
    g.lin->AddElement(f);
    g.features[key] = f;
    return l;
  };
  int number = 0;
  for (int r = 0; r < g.rows; ++r)
    for (int c = 0; c < g.columns; ++c) {
      ++number;
      const std::string code = cell(c, r);
      if (code == "..") {
        // The gap keeps its slot, or the index row * columns + column in Group would slip.
        g.groups.push_back(nullptr);
        continue;
      }
      const double x = x0 + c * side, y = y0 + (g.rows - 1 - r) * side;
      auto* area = new TPolyLineAreaElement();
      // Lines run rightwards and upwards, so the counterclockwise ring takes the top and left ones
      // backwards (false).
      area->AddLine(edge(x, y, x + side, y), true);
      area->AddLine(edge(x + side, y, x + side, y + side), true);
      area->AddLine(edge(x, y + side, x + side, y + side), false);
      area->AddLine(edge(x, y, x, y + side), false);
      area->RecalculateBoundsFromCoords();
      area->SetAbsRefX(x + side / 2);
      area->SetAbsRefY(y + side / 2);
      const int odd = code[0] - '0';
      const std::string dilec(1, code[1]);
      // The cell number keeps repeated codes apart: "1a" in the first two cells gives "1a11" and
      // "1a12".
      Tgis_PorostniSkupina* group =
          g.model->FindOrCreateSkupinaByPath(412, 1, odd, dilec, "1", code + "1" + std::to_string(number));
      group->SetGeometry(area);
      g.groups.push_back(group);
    }
  g.model->SetUpdateAll(true);
  return g;
}

}  // namespace sulka::testing
