#include "support/foresttools/parcelgrid.h"

#include <cmath>

#include "exchange/block/blockelements.h"
#include "forestmodel/owners.h"
#include "forestmodel/parcels.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"

namespace sulka::testing {

namespace {
std::pair<long, long> Key(double x, double y) { return {std::lround(x * 2), std::lround(y * 2)}; }
}  // namespace

Tgis_ParcelaCast* ParcelGrid::Part(int column, int row) const {
  if (column < 0 || row < 0 || column >= columns || row >= rows) return nullptr;
  return parts[static_cast<size_t>(row * columns + column)];
}

TPolyLineElement* ParcelGrid::LineAt(double x, double y) const {
  auto it = lines.find(Key(x, y));
  return it == lines.end() ? nullptr : it->second;
}

ParcelGrid MakeParcelGrid(TEntity* holder, const std::vector<std::string>& rows, double side) {
  ParcelGrid g;
  g.side = side;
  g.rows = static_cast<int>(rows.size());
  g.columns = rows.empty() ? 0 : static_cast<int>(rows[0].size());
  g.model = new Tgis_ParcelModel();
  g.model->SetName("KATASTR");
  holder->SetNextElement(g.model);
  g.owners = new Tgis_Majitele();
  g.owners->SetName("VLASTNICI");
  holder->SetNextElement(g.owners);
  g.linPar = new TPolyLineCollection();
  g.linPar->SetName("LIN_PAR");
  g.arePar = new TAreaCollection();
  g.arePar->SetName("ARE_PAR");
  g.areSkp = new TAreaCollection();
  g.areSkp->SetName("ARE_SKP");
  g.linSkp = new TPolyLineCollection();
  g.linSkp->SetName("LIN_SKP");
  for (TEntity* layer : {static_cast<TEntity*>(g.linPar), static_cast<TEntity*>(g.arePar),
                         static_cast<TEntity*>(g.areSkp), static_cast<TEntity*>(g.linSkp)})
    holder->SetNextElement(layer);
  g.katastr = g.model->FindOrCreateKatastr(600001);

  auto filled = [&](int c, int r) {
    return c >= 0 && r >= 0 && c < g.columns && r < g.rows && rows[static_cast<size_t>(r)][static_cast<size_t>(c)] != '.';
  };
  // An edge from (x1, y1) to (x2, y2), made once.
  auto edge = [&](double x1, double y1, double x2, double y2) {
    const auto key = Key((x1 + x2) / 2, (y1 + y2) / 2);
    if (auto it = g.lines.find(key); it != g.lines.end()) return it->second;
    auto* f = new TMavelLineElement();
    auto* l = new TPolyLineElement();
    l->AddXY(x1, y1);
    l->AddXY(x2, y2);
    l->RecalculateBoundsFromCoords();
    f->SetGeometry(l);
    g.linPar->AddElement(f);
    g.lines[key] = l;
    return l;
  };
  int number = 0;
  for (int r = 0; r < g.rows; ++r)
    for (int c = 0; c < g.columns; ++c) {
      ++number;
      if (!filled(c, r)) {
        g.parts.push_back(nullptr);
        continue;
      }
      const char code = rows[static_cast<size_t>(r)][static_cast<size_t>(c)];
      const double x = c * side, y = (g.rows - 1 - r) * side;
      auto* area = new TPolyLineAreaElement();
      area->AddLine(edge(x, y, x + side, y), true);
      area->AddLine(edge(x + side, y, x + side, y + side), true);
      area->AddLine(edge(x, y + side, x + side, y + side), false);
      area->AddLine(edge(x, y, x, y + side), false);
      area->RecalculateBoundsFromCoords();
      area->SetAbsRefX(x + side / 2);
      area->SetAbsRefY(y + side / 2);
      Tgis_SkupinaParcel* group = g.katastr->FindOrCreateSkupinaParcel(code >= '0' && code <= '9' ? code - '0' : code);
      Tgis_Parcela* parcel = g.katastr->FindOrCreateParcela(number, 0, -1, group);
      Tgis_ParcelaCast* part = parcel->NewParCast();
      part->SetMajitel(g.owners->FindOrCreateMajitel(std::string(1, code)));
      part->SetGeometry(area);
      part->ParZar = true;
      g.arePar->AddElement(part);
      g.parts.push_back(part);
    }
  g.model->SetUpdateAll(true);
  return g;
}

}  // namespace sulka::testing
