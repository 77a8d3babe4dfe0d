/*
 * Builds a cadastral map of square parcels, either from rows of characters or from a function
 * asked about each cell. Both builders hang the model, the owner list and the layers on the
 * holder, then go through the cells from the top row down: GridLines gives the ring of a cell, and
 * a parcel with one part takes it as geometry. The part goes into the area layer and into the list
 * that Part reads by cell position.
 */
#include "support/foresttools/parcelgrid.h"

#include "forestmodel/owners.h"
#include "forestmodel/parcels.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"

namespace sulka::testing {

Tgis_ParcelaCast* ParcelGrid::Part(int column, int row) const {
  if (column < 0 || row < 0 || column >= columns || row >= rows) return nullptr;
  return parts[static_cast<size_t>(row * columns + column)];
}

ParcelGrid MakeParcelGrid(TEntity* holder, const std::vector<std::string>& rows, double side) {
  ParcelGrid g;
  g.side = side;
  g.rows = static_cast<int>(rows.size());
  g.columns = rows.empty() ? 0 : static_cast<int>(rows[0].size());
  g.model = NewNamed<Tgis_ParcelModel>(holder, "KATASTR");
  g.owners = NewNamed<Tgis_Majitele>(holder, "VLASTNICI");
  g.linPar = NewNamed<TPolyLineCollection>(holder, "LIN_PAR");
  g.arePar = NewNamed<TAreaCollection>(holder, "ARE_PAR");
  g.areSkp = NewNamed<TAreaCollection>(holder, "ARE_SKP");
  g.linSkp = NewNamed<TPolyLineCollection>(holder, "LIN_SKP");
  // The line maker works on LIN_PAR, so that layer has to exist before it.
  g.lines = GridLines(g.linPar);
  g.katastr = g.model->FindOrCreateKatastr(600001);

  // The width comes from the first row, so later rows must be at least as long.
  auto filled = [&](int c, int r) {
    return c >= 0 && r >= 0 && c < g.columns && r < g.rows && rows[static_cast<size_t>(r)][static_cast<size_t>(c)] != '.';
  };
  int number = 0;
  for (int r = 0; r < g.rows; ++r)
    for (int c = 0; c < g.columns; ++c) {
      // Gaps are counted too, so a parcel number gives its cell: with 4 columns, number 7 is
      // column 2 of row 1.
      ++number;
      if (!filled(c, r)) {
        g.parts.push_back(nullptr);
        continue;
      }
      const char code = rows[static_cast<size_t>(r)][static_cast<size_t>(c)];
      TPolyLineAreaElement* area = g.lines.Cell(c * side, (g.rows - 1 - r) * side, side);
      // A digit stands for its value, another character for its code: '3' gives group 3 and 'A'
      // gives group 65.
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

// Unlike the builder from text, this one sets no owner on the parts and can spread the parcels
// over several cadastral areas. The function is called once for a cell, gaps included.
ParcelGrid MakeParcelGrid(TEntity* holder, int columns, int rows, double side,
                          const std::function<ParcelCell(int column, int row)>& place) {
  ParcelGrid g;
  g.side = side;
  g.rows = rows;
  g.columns = columns;
  g.model = NewNamed<Tgis_ParcelModel>(holder, "KATASTR");
  g.owners = NewNamed<Tgis_Majitele>(holder, "VLASTNICI");
  g.linPar = NewNamed<TPolyLineCollection>(holder, "LIN_PAR");
  g.arePar = NewNamed<TAreaCollection>(holder, "ARE_PAR");
  g.areSkp = NewNamed<TAreaCollection>(holder, "ARE_SKP");
  g.linSkp = NewNamed<TPolyLineCollection>(holder, "LIN_SKP");
  g.lines = GridLines(g.linPar);
  int number = 0;
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c) {
      ++number;
      const ParcelCell cell = place(c, r);
      if (cell.katastr < 0) {
        g.parts.push_back(nullptr);
        continue;
      }
      Tgis_Katastr* area = g.model->FindOrCreateKatastr(cell.katastr);
      // Stays null when the whole map is empty.
      if (!g.katastr) g.katastr = area;
      TPolyLineAreaElement* ring = g.lines.Cell(c * side, (rows - 1 - r) * side, side);
      Tgis_SkupinaParcel* group = area->FindOrCreateSkupinaParcel(cell.group);
      Tgis_Parcela* parcel = area->FindOrCreateParcela(number, 0, -1, group);
      Tgis_ParcelaCast* part = parcel->NewParCast();
      part->SetGeometry(ring);
      part->ParZar = true;
      g.arePar->AddElement(part);
      g.parts.push_back(part);
    }
  g.model->SetUpdateAll(true);
  return g;
}

}  // namespace sulka::testing
