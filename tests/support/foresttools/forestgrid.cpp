#include "support/foresttools/forestgrid.h"

#include <cmath>
#include <sstream>

#include "exchange/block/blockelements.h"
#include "forestmodel/forestunits.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"

namespace sulka::testing {

namespace {
std::pair<long, long> Key(double x, double y) { return {std::lround(x * 2), std::lround(y * 2)}; }

std::vector<std::string> Tokens(const std::string& row) {
  std::istringstream in(row);
  std::vector<std::string> out;
  for (std::string t; in >> t;) out.push_back(t);
  return out;
}
}  // namespace

Tgis_PorostniSkupina* ForestGrid::Group(int column, int row) const {
  if (column < 0 || row < 0 || column >= columns || row >= rows) return nullptr;
  return groups[static_cast<size_t>(row * columns + column)];
}

TPolyLineAreaElement* ForestGrid::Area(int column, int row) const {
  if (column < 0 || row < 0 || column >= columns || row >= rows) return nullptr;
  return areas[static_cast<size_t>(row * columns + column)];
}

TPolyLineElement* ForestGrid::LineAt(double x, double y) const {
  auto it = lines.find(Key(x, y));
  return it == lines.end() ? nullptr : it->second;
}

ForestGrid MakeForestGrid(TEntity* holder, const std::vector<std::string>& rows, double side) {
  ForestGrid g;
  g.side = side;
  g.rows = static_cast<int>(rows.size());
  std::vector<std::vector<std::string>> cells;
  for (const std::string& r : rows) cells.push_back(Tokens(r));
  g.columns = cells.empty() ? 0 : static_cast<int>(cells[0].size());
  g.model = new Tgis_ForestModel();
  g.model->SetName("LESY");
  holder->SetNextElement(g.model);
  g.linDet = new TPolyLineCollection();
  g.linDet->SetName("LIN_DET");
  g.areDet = new TAreaCollection();
  g.areDet->SetName("ARE_DET");
  holder->SetNextElement(g.linDet);
  holder->SetNextElement(g.areDet);

  auto edge = [&](double x1, double y1, double x2, double y2) {
    const auto key = Key((x1 + x2) / 2, (y1 + y2) / 2);
    if (auto it = g.lines.find(key); it != g.lines.end()) return it->second;
    auto* f = new TMavelLineElement();
    auto* l = new TPolyLineElement();
    l->AddXY(x1, y1);
    l->AddXY(x2, y2);
    l->RecalculateBoundsFromCoords();
    f->SetGeometry(l);
    g.linDet->AddElement(f);
    g.lines[key] = l;
    return l;
  };
  for (int r = 0; r < g.rows; ++r)
    for (int c = 0; c < g.columns; ++c) {
      const std::string& token = cells[static_cast<size_t>(r)][static_cast<size_t>(c)];
      if (token.size() != 4) {
        g.groups.push_back(nullptr);
        g.areas.push_back(nullptr);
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
      Tgis_PorostniSkupina* group = g.model->FindOrCreateSkupinaByPath(
          1, 1, token[0] - '0', token.substr(1, 1), token.substr(2, 1), token);
      const bool first = !group->GetGeometry();
      group->SetNextGeometry(area);
      if (first) g.areDet->AddElement(group);
      g.groups.push_back(group);
      g.areas.push_back(area);
    }
  g.model->SetUpdateAll(true);
  return g;
}

}  // namespace sulka::testing
