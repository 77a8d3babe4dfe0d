#include "sampleforest.h"

#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "core/elements/element.h"
#include "exchange/block/blockelements.h"
#include "forestmodel/features.h"
#include "forestmodel/forestunits.h"
#include "forestmodel/owners.h"
#include "forestmodel/parcels.h"
#include "forestmodel/persons.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"

namespace sulka::testing {

namespace {

// A rectangle of the map in model coordinates with its official area.
TAreaElement* Rect(double minX, double minY, double maxX, double maxY, double hectares, uint8_t index = 1) {
  auto* a = new TAreaElement();
  a->AddXY(minX, minY);
  a->AddXY(minX, maxY);
  a->AddXY(maxX, maxY);
  a->AddXY(maxX, minY);
  a->RecalculateBoundsFromCoords();
  // Inside, as the face builder places it: the look-ups of the group or
  // parcel under a stand go by this point, and a corner lies on the
  // neighbours' edges.
  a->SetAbsRefX((minX + maxX) / 2);
  a->SetAbsRefY((minY + maxY) / 2);
  a->SetFixedArea(hectares);
  a->SetFixedAreaIndex(index);
  return a;
}

// The cadastral map's boundary lines: the parts are drawn as rings of them,
// as the parcel builder leaves a cadastral map, so that the parcel-group
// tools find the group boundaries among them.
struct ParcelLines {
  TPolyLineCollection* layer;
  std::vector<std::pair<std::pair<double, double>, std::pair<double, double>>> ends;
  std::vector<TPolyLineElement*> lines;
  std::vector<TMavelLineElement*> features;
  // The line between the points, made once.
  TPolyLineElement* Line(double x1, double y1, double x2, double y2) {
    for (size_t i = 0; i < ends.size(); ++i)
      if (ends[i] == std::pair{std::pair{x1, y1}, std::pair{x2, y2}}) return lines[i];
    auto* f = new TMavelLineElement();
    f->Znacka = 1;
    auto* l = new TPolyLineElement();
    l->AddXY(x1, y1);
    l->AddXY(x2, y2);
    l->RecalculateBoundsFromCoords();
    f->SetGeometry(l);
    layer->AddElement(f);
    ends.push_back({{x1, y1}, {x2, y2}});
    lines.push_back(l);
    features.push_back(f);
    return l;
  }
  // The feature of the line between the points, either way round; nil when
  // no line joins them.
  TMavelLineElement* FeatureOf(double x1, double y1, double x2, double y2) const {
    for (size_t i = 0; i < ends.size(); ++i)
      if (ends[i] == std::pair{std::pair{x1, y1}, std::pair{x2, y2}} ||
          ends[i] == std::pair{std::pair{x2, y2}, std::pair{x1, y1}})
        return features[i];
    return nullptr;
  }
  // A ring through the vertices, one line from each vertex to the next: a
  // line a neighbour drew the other way round is taken backwards, so that
  // each edge is there once.
  TPolyLineAreaElement* Outline(const std::vector<std::pair<double, double>>& vertices, double refX, double refY,
                                double hectares) {
    auto* a = new TPolyLineAreaElement();
    for (size_t i = 0; i < vertices.size(); ++i) {
      auto [x1, y1] = vertices[i];
      auto [x2, y2] = vertices[(i + 1) % vertices.size()];
      bool forward = true;
      for (const auto& e : ends)
        if (e == std::pair{std::pair{x2, y2}, std::pair{x1, y1}}) forward = false;
      a->AddLine(forward ? Line(x1, y1, x2, y2) : Line(x2, y2, x1, y1), forward);
    }
    a->RecalculateBoundsFromCoords();
    a->SetAbsRefX(refX);
    a->SetAbsRefY(refY);
    a->SetFixedArea(hectares);
    a->SetFixedAreaIndex(1);
    return a;
  }
  // A rectangle as the ring of its four sides, split at the given points
  // of its west and east sides (where neighbours meet it).
  TPolyLineAreaElement* Ring(double minX, double minY, double maxX, double maxY, double hectares,
                             const std::vector<double>& westCuts, const std::vector<double>& eastCuts) {
    auto* a = new TPolyLineAreaElement();
    a->AddLine(Line(minX, minY, maxX, minY), true);
    std::vector<double> east{minY};
    east.insert(east.end(), eastCuts.begin(), eastCuts.end());
    east.push_back(maxY);
    for (size_t i = 0; i + 1 < east.size(); ++i) a->AddLine(Line(maxX, east[i], maxX, east[i + 1]), true);
    a->AddLine(Line(minX, maxY, maxX, maxY), false);
    std::vector<double> west{minY};
    west.insert(west.end(), westCuts.begin(), westCuts.end());
    west.push_back(maxY);
    for (size_t i = west.size() - 1; i > 0; --i) a->AddLine(Line(minX, west[i - 1], minX, west[i]), false);
    a->RecalculateBoundsFromCoords();
    a->SetAbsRefX((minX + maxX) / 2);
    a->SetAbsRefY((minY + maxY) / 2);
    a->SetFixedArea(hectares);
    a->SetFixedAreaIndex(1);
    return a;
  }
};

// A direct colour: five bits a channel.
int32_t Rgb(int r, int g, int b) { return -((r >> 3) << 10 | (g >> 3) << 5 | (b >> 3)); }

// The block's map lies at X -720600 .. -720000, Y -1050200 .. -1050000:
// compartment 1 east of X -720300, compartment 2 west of it; each
// sub-compartment is one stand 150 m wide.
constexpr double kSouth = -1050200, kMiddle = -1050100, kNorth = -1050000;

struct GroupRow {
  int odd;
  const char* dilec;
  const char* name;
  double minX, minY, maxX, maxY;
  int age;
  int32_t colour;
  int32_t symbol;
};

}  // namespace

void AddSampleForestUnit(TEntity* data) {
  // First in the data, so that the block's lines and labels are drawn over
  // the coloured stand groups, not hidden under them.
  auto* forest = new Tgis_ForestModel();
  forest->SetName("LESY");
  data->InsertElement(0, forest);
  auto* parcels = new Tgis_ParcelModel();
  parcels->SetName("KATASTR");
  data->InsertElement(1, parcels);
  auto* owners = new Tgis_Majitele();
  owners->SetName("VLASTNICI");
  data->InsertElement(2, owners);
  auto* taxators = new Tgis_Taxator_Collection();
  taxators->SetName("TAXATORI");
  data->InsertElement(3, taxators);

  const GroupRow rows[] = {
      {1, "a", "1a1", -720150, kMiddle, -720000, kNorth, 9, Rgb(40, 110, 40), 1},
      {1, "a", "1a2", -720150, kSouth, -720000, kMiddle, 8, Rgb(60, 140, 60), 1},
      {1, "b", "1b1", -720300, kMiddle, -720150, kNorth, 4, Rgb(150, 200, 90), 1},
      {1, "b", "1b2", -720300, kSouth, -720150, kMiddle, 2, Rgb(190, 225, 120), 1004},
      {2, "a", "2a1", -720450, kMiddle, -720300, kNorth, 11, Rgb(20, 80, 30), 1},
      {2, "a", "2a2", -720450, kSouth, -720300, kMiddle, 10, Rgb(35, 95, 45), 1},
      {2, "b", "2b1", -720600, kMiddle, -720450, kNorth, 3, Rgb(170, 210, 100), 1},
      {2, "b", "2b2", -720600, kSouth, -720450, kMiddle, 3, Rgb(120, 180, 80), 1},
      {2, "b", "2b3", -720540, -1050120, -720500, -1050080, 0, Rgb(200, 160, 80), 1002},
  };
  // The detail map's lines, as the forest builder leaves them: each edge
  // between stand groups once, the groups' areas rings of them. The
  // clearing 2b3 cuts into both its neighbours, which go round it.
  auto* linDet = new TPolyLineCollection();
  linDet->SetName("LIN_DET");
  ParcelLines detail{linDet, {}, {}, {}};
  constexpr double kCutWest = -720540, kCutEast = -720500, kCutSouth = -1050120, kCutNorth = -1050080;
  auto outline = [&](const GroupRow& r) -> std::vector<std::pair<double, double>> {
    if (std::string(r.name) == "2b1")
      return {{r.minX, r.minY}, {r.minX, r.maxY}, {r.maxX, r.maxY}, {r.maxX, r.minY}, {kCutEast, r.minY},
              {kCutEast, kCutNorth}, {kCutWest, kCutNorth}, {kCutWest, r.minY}};
    if (std::string(r.name) == "2b2")
      return {{r.minX, r.minY}, {r.minX, r.maxY}, {kCutWest, r.maxY}, {kCutWest, kCutSouth}, {kCutEast, kCutSouth},
              {kCutEast, r.maxY}, {r.maxX, r.maxY}, {r.maxX, r.minY}};
    if (std::string(r.name) == "2b3")
      return {{r.minX, r.minY}, {r.minX, kMiddle}, {r.minX, r.maxY}, {r.maxX, r.maxY}, {r.maxX, kMiddle},
              {r.maxX, r.minY}};
    return {{r.minX, r.minY}, {r.minX, r.maxY}, {r.maxX, r.maxY}, {r.maxX, r.minY}};
  };
  for (const GroupRow& r : rows) {
    double hectares = (r.maxX - r.minX) * (r.maxY - r.minY) / 10000.0;
    // Each neighbour of the clearing gives up its half of it.
    if (std::string(r.name) == "2b1" || std::string(r.name) == "2b2")
      hectares -= (kCutEast - kCutWest) * (kCutNorth - kCutSouth) / 2 / 10000.0;
    Tgis_PorostniSkupina* g = forest->FindOrCreateSkupinaByPath(412, 1, r.odd, r.dilec, "1", r.name);
    g->SetGeometry(detail.Outline(outline(r), (r.minX + r.maxX) / 2, (r.minY + r.maxY) / 2, hectares));
    g->SetVEK_ST(r.age);
    g->Barva = r.colour;
    g->Znacka = r.symbol;
    g->LVS = 1;
  }
  // A felling proposal in the clearing of 2b2, hatched on the map.
  auto* felling = new TTEZPlocha();
  {
    Tgis_PorostniSkupina* clearing = forest->FindOrCreateSkupinaByPath(412, 1, 2, "b", "1", "2b2");
    felling->SetGeometry(Rect(-720590, -1050190, -720520, -1050130, 0.42));
    felling->SetUserID(1);
    felling->Zpusob = 2;
    felling->Nalehavost = 1;
    felling->Barva = 15;
    felling->Znacka = 1007;
    felling->Set_Skupina(clearing);
  }
  forest->SetActualLHC(nullptr);
  Tgis_LHC* lhc = forest->FindLHC(412);
  lhc->Nazev = "Vranov – lesní úsek Pod Kozí horou";
  lhc->LHC_ZAZ = 4120;
  Tgis_LS* ls = forest->FindLS(1);
  ls->LS_NAZ = "Lesní správa Vranov nad Dyjí";
  ls->Nazev = "Revír Šafov";
  forest->SetSort(true);
  forest->SetUpdateAll(true);

  // Each stand is drawn over its groups and carries the official area of
  // the plan, which the levelling shares out among the groups; stand 2b's
  // plan disagrees with the map beyond the tolerance.
  struct StandRow {
    int odd;
    const char* dilec;
    const char* kats;
    const char* note;
    double minX, maxX, vymera;
  };
  for (const StandRow& s : {StandRow{1, "a", "10", "hospodářský les", -720150, -720000, 3.02},
                            StandRow{1, "b", "10", "", -720300, -720150, 2.98},
                            StandRow{2, "a", "32a,10", "ochranné pásmo vodního zdroje", -720450, -720300, 3.00},
                            StandRow{2, "b", "10", "holina po těžbě kůrovcového dříví", -720600, -720450, 3.40}}) {
    Tgis_Porost* p = forest->FindOrCreatePorostByPath(412, 1, s.odd, s.dilec, "1");
    p->KATS = s.kats;
    p->KAT_Poznamka = s.note;
    // Its reference point in the middle, inside the parcel group it lies on.
    TAreaElement* a = Rect(s.minX, kSouth, s.maxX, kNorth, s.vymera);
    a->SetAbsRefX((s.minX + s.maxX) / 2);
    a->SetAbsRefY(kMiddle);
    p->SetGeometry(a);
  }

  Tgis_Majitel* obec = owners->FindOrCreateMajitel("41234");
  obec->Jmeno = "Obec";
  obec->Prijmeni = "Vranov nad Dyjí";
  obec->Adresa = "Náměstí 21, 671 03 Vranov nad Dyjí";
  Tgis_Majitel* soukromy = owners->FindOrCreateMajitel("1052");
  soukromy->Jmeno = "Jiří";
  soukromy->Prijmeni = "Černý";
  soukromy->Adresa = "Lesní 5, 671 06 Šafov";
  owners->SetSortByCislo(true);

  Tgis_Katastr* area = parcels->FindOrCreateKatastr(781258);
  area->Nazev = "Vranov nad Dyjí";
  area->ORP = 6214;
  area->ORP_Nazev = "Znojmo";
  area->Kraj = "CZ064";
  area->Kraj_Nazev = "Jihomoravský kraj";
  area->SetGeometry(Rect(-720600, kSouth, -720000, kNorth, 12.0));  // the territory dialog picks it on the map
  Tgis_SkupinaParcel* obecni = parcels->FindOrCreateSkupinaParcelByComment("Obecní les");
  obecni->KATPAR_KOD = 10;
  obecni->SetGeometry(Rect(-720300, kSouth, -720000, kNorth, 6.0));
  parcels->SetActualKatastr(area);
  Tgis_SkupinaParcel* soukrome = parcels->FindOrCreateSkupinaParcelByComment("Soukromý les Černý");
  soukrome->SetGeometry(Rect(-720600, kSouth, -720300, kNorth, 6.0));
  struct ParcelRow {
    Tgis_SkupinaParcel* group;
    const char* number;
    double minX, minY, maxX, maxY;
    int lv;
    bool pk;
    Tgis_Majitel* owner;
    std::vector<double> westCuts, eastCuts;
  };
  const ParcelRow parcelRows[] = {
      {obecni, "1234/1", -720300, kSouth, -720000, kNorth, 10001, false, obec, {kMiddle}, {}},
      {soukrome, "1234/2", -720600, kMiddle, -720300, kNorth, 10452, false, soukromy, {}, {}},
      {soukrome, "-56", -720600, kSouth, -720300, kMiddle, 10452, true, soukromy, {}, {}},
  };
  // The parcel layers the parcel-group tools work on: boundary lines,
  // parts, and the groups with their boundaries.
  auto* linPar = new TPolyLineCollection();
  linPar->SetName("LIN_PAR");
  auto* arePar = new TAreaCollection();
  arePar->SetName("ARE_PAR");
  auto* areSkp = new TAreaCollection();
  areSkp->SetName("ARE_SKP");
  auto* linSkp = new TPolyLineCollection();
  linSkp->SetName("LIN_SKP");
  ParcelLines boundaries{linPar, {}, {}, {}};
  for (const ParcelRow& r : parcelRows) {
    parcels->SetActualKatastr(area);
    parcels->SetActualSkupinaParcel(r.group);
    parcels->AutoCreate = true;
    parcels->SetParcela_CisloPodlomeni(r.number);
    Tgis_Parcela* p = parcels->GetActualParcela();
    const double hectares = (r.maxX - r.minX) * (r.maxY - r.minY) / 10000.0;
    p->SetVymera(hectares);
    p->LV = r.lv;
    p->Kultura = 10;
    p->PUPFL = true;
    p->ParZar = true;
    p->PK = r.pk;
    Tgis_ParcelaCast* part = parcels->NewParCast();
    part->SetGeometry(boundaries.Ring(r.minX, r.minY, r.maxX, r.maxY, hectares, r.westCuts, r.eastCuts));
    arePar->AddElement(part);
    part->SetVymera(hectares);
    part->LVC = r.lv;
    if (r.pk) part->SetPKName("56/1");
    p->SetMajitel(r.owner);
  }
  parcels->AutoCreate = false;
  parcels->SetActualKatastr(nullptr);
  areSkp->AddElement(obecni);
  areSkp->AddElement(soukrome);
  // Beside the models at the front of the data: the groups draw the stands
  // they are linked to, which must stay under the block's lines and labels.
  int at = data->IndexOf(taxators) + 1;
  for (TEntity* layer : {static_cast<TEntity*>(linPar), static_cast<TEntity*>(arePar), static_cast<TEntity*>(areSkp),
                         static_cast<TEntity*>(linSkp)})
    data->InsertElement(at++, layer);
  // The detail lines beside them; the layers the stands' geometry is built
  // into wait empty. The lines carry the accuracy of their survey, save
  // the clearing's, drawn after the felling without one.
  for (TMavelLineElement* f : detail.features) f->Presnost = 3;
  for (auto [x1, y1, x2, y2] : {std::tuple{kCutWest, kCutSouth, kCutWest, kMiddle},
                                std::tuple{kCutWest, kMiddle, kCutWest, kCutNorth},
                                std::tuple{kCutWest, kCutNorth, kCutEast, kCutNorth},
                                std::tuple{kCutEast, kCutNorth, kCutEast, kMiddle},
                                std::tuple{kCutEast, kMiddle, kCutEast, kCutSouth},
                                std::tuple{kCutEast, kCutSouth, kCutWest, kCutSouth}})
    if (TMavelLineElement* f = detail.FeatureOf(x1, y1, x2, y2)) f->Presnost = 0;
  auto* areUnit = new TAreaCollection();
  areUnit->SetName("ARE_Unit");
  auto* linUnit = new TPolyLineCollection();
  linUnit->SetName("LIN_Unit");
  // The basic map's lines: the stands' borders, which the detail map shares
  // with it (the edges between groups of one stand are the detail's own).
  auto* linZak = new TPolyLineCollection();
  linZak->SetName("LIN_ZAK");
  for (size_t i = 0; i < detail.ends.size(); ++i) {
    const auto [from, to] = detail.ends[i];
    const bool stands = from.first == to.first
                            ? from.first == -720600 || from.first == -720450 || from.first == -720300 ||
                                  from.first == -720150 || from.first == -720000
                            : from.second == kSouth || from.second == kNorth;
    if (!stands) continue;
    auto* f = new TMavelLineElement();
    f->Znacka = 1;
    f->Presnost = 3;
    f->SetGeometry(detail.lines[i]);
    linZak->AddElement(f);
  }
  // The felling areas of the detail map, for the tools that place them
  // among the stand groups.
  auto* areTez = new TAreaCollection();
  areTez->SetName("ARE_TEZ");
  areTez->AddElement(felling);
  for (TEntity* layer : {static_cast<TEntity*>(linDet), static_cast<TEntity*>(areUnit), static_cast<TEntity*>(linUnit),
                         static_cast<TEntity*>(linZak), static_cast<TEntity*>(areTez)})
    data->InsertElement(at++, layer);
  parcels->SetSort(true);
  parcels->SetUpdateAll(true);

  // Compartment 1 on the municipality's land, compartment 2 on the private.
  for (auto [odd, group] : {std::pair{1, obecni}, std::pair{2, soukrome}})
    for (const char* dilec : {"a", "b"})
      forest->FindOrCreatePorostByPath(412, 1, odd, dilec, "1")->SetSkupinaParcel(group);
  forest->SetActualLHC(nullptr);

  auto* stastny = new Tgis_Taxator();
  stastny->SetFullName("Jiří Šťastný");
  stastny->PIN = 7031;
  taxators->SetNextElement(stastny);
  auto* mala = new Tgis_Taxator();
  mala->SetFullName("Eva Malá");
  mala->PIN = 7044;
  taxators->SetNextElement(mala);
  forest->FindLHC(412);
  forest->FindLS(1);
  forest->FindOddeleni(1)->Set_Taxator(stastny);
  forest->SetActualLS(forest->FindLS(1));
  forest->FindOddeleni(2)->Set_Taxator(mala);
  forest->SetActualLHC(nullptr);

  // The district areas the map window's "Revíry" bar divides the block by,
  // named by their district codes: 01 over compartment 1, 02 over
  // compartment 2. First in the data, under the stand groups, and without
  // an area symbol, so that the map looks as before; each has a colour of
  // its own, which the map "Revíry" fills it with.
  auto* districts = new TAreaCollection();
  districts->SetName("ARE_REV");
  for (auto [code, minX, maxX, colour] : {std::tuple{"01", -720300.0, -720000.0, Rgb(250, 215, 140)},
                                          std::tuple{"02", -720600.0, -720300.0, Rgb(160, 195, 240)}}) {
    auto* d = new TMavelAreaElement();
    d->SetName(code);
    d->Barva = colour;
    d->SetGeometry(Rect(minX, kSouth, maxX, kNorth, (maxX - minX) * (kNorth - kSouth) / 10000.0));
    districts->AddElement(d);
  }
  data->InsertElement(0, districts);
}

}  // namespace sulka::testing
