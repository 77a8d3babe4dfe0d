// The repair of hatching and felling layers over small grids of units made
// in code: borders between equal units dropped, the error sets of "Chyby",
// the closing report, and layers the repair leaves alone.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "checks/layers/repairsrf.h"
#include "core/elements/owned.h"
#include "forestmodel/features.h"
#include "forestmodel/forestunits.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"
#include "layertool_fixture.h"

namespace sulka {
namespace {

class RepairSRFTest : public testing::LayerToolTest {
 protected:
  void SetUp() override {
    LayerToolTest::SetUp();
    layer = new TAreaCollection();
    layer->SetName("ARE_SRF");
    holder->SetNextElement(layer);
  }

  // The line of the edge, shared by the cells on both sides of it.
  TPolyLineElement* Edge(double x1, double y1, double x2, double y2) {
    const auto key = std::make_pair(std::lround((x1 + x2) * 10), std::lround((y1 + y2) * 10));
    if (auto it = edges.find(key); it != edges.end()) return it->second;
    auto* l = new TPolyLineElement();
    l->AddXY(x1, y1);
    l->AddXY(x2, y2);
    l->RecalculateBoundsFromCoords();
    l->UpdateLabelPoint();
    edges[key] = l;
    return l;
  }
  // A ring of edge lines around the rectangle.
  TPolyLineAreaElement* Ring(double x, double y, double w, double h) {
    auto* area = new TPolyLineAreaElement();
    area->AddLine(Edge(x, y, x + w, y), true);
    area->AddLine(Edge(x + w, y, x + w, y + h), true);
    area->AddLine(Edge(x, y + h, x + w, y + h), false);
    area->AddLine(Edge(x, y, x, y + h), false);
    area->RecalculateBoundsFromCoords();
    area->SetAbsRefX(x + w / 2);
    area->SetAbsRefY(y + h / 2);
    return area;
  }
  template <class U = TSRFPlocha>
  U* Unit(TAreaElement* area, int znacka) {
    auto* u = new U();
    u->Znacka = static_cast<int16_t>(znacka);
    u->SetGeometry(area);
    layer->AddElement(u);
    return u;
  }
  // A row of 10 m cells; each character a unit's symbol, '.' none.
  void Row(const std::string& symbols, double y = 0) {
    for (size_t i = 0; i < symbols.size(); ++i)
      if (symbols[i] != '.') Unit(Ring(10.0 * static_cast<double>(i), y, 10, 10), symbols[i] - '0');
  }
  static TEntity* Set(TRepairSRF* t, const char* name) {
    TElement* e = t->GetErrors() ? t->GetErrors()->FindElementByName(name) : nullptr;
    return e ? e->AsEntity() : nullptr;
  }
  static double Area(TElement* unit) {
    auto* f = unit->As<TGeometryElement>();
    auto* a = f && f->GetGeometry() ? f->GetGeometry()->As<TAreaElement>() : nullptr;
    return a ? std::fabs(a->GetArea()) : 0;
  }
  std::vector<int> Symbols() const {
    std::vector<int> out;
    for (TElement* e : layer->Children()) out.push_back(e->As<Tgis_ForestUnit>()->Znacka);
    return out;
  }

  TAreaCollection* layer = nullptr;
  std::map<std::pair<long, long>, TPolyLineElement*> edges;
};

TEST_F(RepairSRFTest, BordersBetweenEqualUnitsGoAndDifferentUnitsStay) {
  struct Case {
    const char* row;
    std::vector<int> symbols;
    std::vector<double> areas;
  } const cases[] = {
      {"11", {1}, {200}},
      {"12", {1, 2}, {100, 100}},
      {"112", {1, 2}, {200, 100}},
      {"1.1", {1, 1}, {100, 100}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    layer->FreeAll();
    edges.clear();
    Row(c.row);
    Owned<TRepairSRF> t(new TRepairSRF());
    t->SetInput(layer);
    t->DoIt();
    std::vector<int> symbols = Symbols();
    std::vector<double> areas;
    for (TElement* e : layer->Children()) areas.push_back(Area(e));
    // The order of the built areas is the builder's.
    std::vector<std::pair<int, double>> got, want;
    for (size_t i = 0; i < symbols.size(); ++i) got.emplace_back(symbols[i], areas[i]);
    for (size_t i = 0; i < c.symbols.size(); ++i) want.emplace_back(c.symbols[i], c.areas[i]);
    std::sort(got.begin(), got.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want);
    for (TElement* e : layer->Children()) EXPECT_TRUE(e->Is<TSRFPlocha>());
    EXPECT_EQ(t->Repaired, static_cast<int>(c.symbols.size()));
    EXPECT_EQ(LastBox(), "Oprava ARE_SRF: " + std::to_string(c.symbols.size()) +
                             " ploch, malé plochy: 0, malé neplochy: 0, ztracené plochy: 0");
  }
}

TEST_F(RepairSRFTest, SmallAreasInsideAndOutsideUnitsAndLostUnitsAreListed) {
  Row("12");
  // A unit of 30 m² beside them.
  TSRFPlocha* tiny = Unit(Ring(20, 0, 5, 6), 3);
  // An island of 30 m² in a unit of its own: in no unit.
  TPolyLineAreaElement* outer = Ring(40, 0, 20, 20);
  outer->AddHole(Ring(45, 5, 5, 6));
  Unit(outer, 4);
  // A unit without geometry gets no new area.
  auto* lostUnit = new TSRFPlocha();
  lostUnit->Znacka = 5;
  layer->SetNextElement(lostUnit);
  ElementRef<TSRFPlocha> lostRef(lostUnit), tinyRef(tiny);
  Owned<TRepairSRF> t(new TRepairSRF());
  t->SetInput(layer);
  t->DoIt();
  ASSERT_NE(t->GetErrors(), nullptr);
  EXPECT_EQ(t->GetErrors()->GetName(), "Chyby");
  TEntity* small = Set(t.get(), "Malé plochy");
  TEntity* smallNon = Set(t.get(), "Malé neplochy");
  TEntity* lost = Set(t.get(), "Ztracené plochy");
  ASSERT_TRUE(small && smallNon && lost);
  EXPECT_EQ(t->GetErrors()->Children()[0], small);
  EXPECT_EQ(t->GetErrors()->Children()[2], lost);
  ASSERT_EQ(small->GetCount(), 1);
  EXPECT_EQ(small->Children()[0]->As<TSRFPlocha>()->Znacka, 3);
  EXPECT_GE(layer->IndexOf(small->Children()[0]), 0);
  ASSERT_EQ(smallNon->GetCount(), 1);
  EXPECT_NEAR(std::fabs(smallNon->Children()[0]->As<TAreaElement>()->GetArea()), 30, 1e-9);
  ASSERT_EQ(lost->GetCount(), 1);
  EXPECT_EQ(lost->Children()[0], lostUnit);
  // The old units left the layer; the lost one lives on in its set.
  EXPECT_FALSE(tinyRef);
  EXPECT_TRUE(lostRef);
  EXPECT_EQ(layer->IndexOf(lostUnit), -1);
  EXPECT_EQ(Symbols().size(), 4u);
  EXPECT_EQ(LastBox(), "Oprava ARE_SRF: 4 ploch, malé plochy: 1, malé neplochy: 1, ztracené plochy: 1");
  EXPECT_EQ(services.ui.shown.back().kind, MsgKind::Warning);
}

TEST_F(RepairSRFTest, AVertexNearerThanTheToleranceToTheNextIsDropped) {
  Row("1");
  // The bottom edge of a second unit with a vertex 0.0005 before its end.
  auto* area = new TPolyLineAreaElement();
  auto* bottom = new TPolyLineElement();
  for (auto [x, y] : {std::pair{30.0, 0.0}, {35.0, -1.0}, {39.9995, 0.0}, {40.0, 0.0}}) bottom->AddXY(x, y);
  bottom->RecalculateBoundsFromCoords();
  area->AddLine(bottom, true);
  area->AddLine(Edge(40, 0, 40, 10), true);
  area->AddLine(Edge(30, 10, 40, 10), false);
  area->AddLine(Edge(30, 0, 30, 10), false);
  area->RecalculateBoundsFromCoords();
  area->SetAbsRefX(35);
  area->SetAbsRefY(5);
  Unit(area, 2);
  Owned<TRepairSRF> t(new TRepairSRF());
  t->SetInput(layer);
  t->DoIt();
  EXPECT_EQ(t->Tolerance, 0.001);
  ASSERT_EQ(layer->GetCount(), 2);
  bool nearVertex = false, kept = false;
  for (TElement* e : layer->Children()) {
    auto* a = e->As<TGeometryElement>()->GetGeometry()->As<TAreaElement>();
    std::vector<TPointRec> points;
    a->GetPoints(points);
    for (const TPointRec& p : points) {
      nearVertex = nearVertex || (p.X == 39.9995 && p.Y == 0);
      kept = kept || (p.X == 35 && p.Y == -1);
    }
  }
  EXPECT_FALSE(nearVertex);
  EXPECT_TRUE(kept);
}

TEST_F(RepairSRFTest, AFellingLayerJoinsEqualProposalsOnly) {
  auto felling = [&](double x, int zpusob) {
    auto* u = Unit<TTEZPlocha>(Ring(x, 0, 10, 10), 1);
    u->Zpusob = zpusob;
    return u;
  };
  felling(0, 1);
  felling(10, 1);
  felling(20, 2);
  Owned<TRepairSRF> t(new TRepairSRF());
  t->SetInput(layer);
  t->DoIt();
  ASSERT_EQ(layer->GetCount(), 2);
  std::vector<std::pair<int, double>> got;
  for (TElement* e : layer->Children()) got.emplace_back(e->As<TTEZPlocha>()->Zpusob, Area(e));
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, (std::vector<std::pair<int, double>>{{1, 200}, {2, 100}}));
}

TEST_F(RepairSRFTest, FellingAreasKeepTheirStandGroups) {
  auto* model = new Tgis_ForestModel();
  holder->SetNextElement(model);
  Tgis_PorostniSkupina* g1 = model->FindOrCreateSkupinaByPath(412, 1, 1, "a", "1", "1");
  Tgis_PorostniSkupina* g2 = model->FindOrCreateSkupinaByPath(412, 1, 1, "a", "1", "2");
  ASSERT_TRUE(g1 && g2);
  std::vector<ElementRef<TTEZPlocha>> old;
  // Equal proposals: two in group 1 side by side, the third in group 2.
  for (auto [x, g] : {std::pair{0.0, g1}, {10.0, g1}, {20.0, g2}}) {
    auto* u = Unit<TTEZPlocha>(Ring(x, 0, 10, 10), 1);
    u->Set_Skupina(g);
    old.emplace_back(u);
  }
  Owned<TRepairSRF> t(new TRepairSRF());
  t->SetInput(layer);
  t->DoIt();
  ASSERT_EQ(layer->GetCount(), 2);
  std::vector<std::pair<double, Tgis_PorostniSkupina*>> got;
  for (TElement* e : layer->Children()) got.emplace_back(Area(e), e->As<TTEZPlocha>()->Get_Skupina());
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, (std::vector<std::pair<double, Tgis_PorostniSkupina*>>{{100, g2}, {200, g1}}));
  // The replaced proposals left their groups and are gone.
  for (const auto& ref : old) EXPECT_FALSE(ref);
}

// The felling areas a stand group holds.
int FellingsIn(Tgis_PorostniSkupina* group) {
  for (TElement* e : group->Children())
    if (auto* set = e ? e->As<Tgis_TezbaCollection>() : nullptr) return set->GetCount();
  return 0;
}

// A run ended after its first pass (what it works on freed by pending
// messages) leaves no copy of that pass in the stand groups, and says so.
TEST_F(RepairSRFTest, ARunEndedAfterItsFirstPassLeavesTheStandGroupsAsTheyWere) {
  struct Case {
    const char* name;
    bool freeLayer;  // else the detail lines go
  };
  for (const Case& c : {Case{"the layer freed", true}, Case{"the detail lines freed", false}}) {
    SCOPED_TRACE(c.name);
    services.ui.shown.clear();
    if (!layer) {
      layer = new TAreaCollection();
      layer->SetName("ARE_SRF");
      holder->SetNextElement(layer);
    }
    edges.clear();
    auto* model = new Tgis_ForestModel();
    holder->SetNextElement(model);
    Tgis_PorostniSkupina* g1 = model->FindOrCreateSkupinaByPath(412, 1, 1, "a", "1", "1");
    Tgis_PorostniSkupina* g2 = model->FindOrCreateSkupinaByPath(412, 1, 1, "a", "1", "2");
    ASSERT_TRUE(g1 && g2);
    for (auto [x, g] : {std::pair{0.0, g1}, {10.0, g1}, {20.0, g2}}) Unit<TTEZPlocha>(Ring(x, 0, 10, 10), 1)->Set_Skupina(g);
    auto* det = new TPolyLineCollection();
    det->SetName("LIN_DET");
    holder->SetNextElement(det);
    Owned<TRepairSRF> t(new TRepairSRF());
    t->SetInput(layer);
    t->SetDETLines(det);
    // Once the first pass has begun (its error sets are there), the next
    // pending message frees what the run works on.
    std::function<void()> watch = [&] {
      if (!t->GetErrors()) {
        services.pump.Queue(watch);
        return;
      }
      if (c.freeLayer) {
        holder->FreeElement(layer);
        layer = nullptr;
      } else {
        holder->FreeElement(det);
      }
    };
    services.pump.Queue(watch);
    t->DoIt();
    EXPECT_EQ(FellingsIn(g1), 2);
    EXPECT_EQ(FellingsIn(g2), 1);
    if (layer) {
      EXPECT_EQ(layer->GetCount(), 3);
    }
    EXPECT_EQ(LastBox(), "Oprava ARE_SRF přerušena, nic nebylo změněno.");
    EXPECT_EQ(t->FindElementByName("První průchod"), nullptr);
    services.pump.Discard();
    holder->FreeElement(model);
    if (layer) layer->FreeAll();
  }
}

TEST_F(RepairSRFTest, UnitsDrawnAsPlainRingsAreRepairedFromTheirEdges) {
  // Felling areas hatched in stand groups are rings of vertices: a hole
  // (an island of another proposal) and neighbours sharing an edge.
  auto ring = [](std::vector<std::pair<double, double>> points) {
    auto* a = new TAreaElement();
    for (auto [x, y] : points) a->AddXY(x, y);
    a->RecalculateBoundsFromCoords();
    a->SetAbsRefX(a->GetMinX() + 0.3 * a->GetWidth());
    a->SetAbsRefY(a->GetMinY() + 0.3 * a->GetHeight());
    return a;
  };
  TAreaElement* left = ring({{0, 0}, {0, 10}, {10, 10}, {10, 0}});
  left->AddHole(ring({{2, 2}, {2, 4}, {4, 4}, {4, 2}}));
  Unit<TTEZPlocha>(left, 1)->Zpusob = 1;
  Unit<TTEZPlocha>(ring({{10, 0}, {10, 10}, {20, 10}, {20, 0}}), 1)->Zpusob = 1;
  Unit<TTEZPlocha>(ring({{20, 0}, {20, 10}, {30, 10}, {30, 0}}), 1)->Zpusob = 2;
  Owned<TRepairSRF> t(new TRepairSRF());
  t->SetInput(layer);
  t->DoIt();
  std::vector<std::pair<int, double>> got;
  for (TElement* e : layer->Children()) got.emplace_back(e->As<TTEZPlocha>()->Zpusob, Area(e));
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, (std::vector<std::pair<int, double>>{{1, 196}, {2, 100}}));
  // The island lies in no unit: a small area outside every unit.
  EXPECT_EQ(t->SmallNonAreas, 1);
  EXPECT_EQ(t->LostAreas, 0);
}

TEST_F(RepairSRFTest, LayersOfOtherUnitsAndRunsThatBuildNothingLeaveTheLayer) {
  // A first element of another class: nothing happens, silently.
  auto* other = new TGeometryElement();
  other->SetGeometry(Ring(0, 0, 10, 10));
  layer->AddElement(other);
  Row(".11");
  Owned<TRepairSRF> t(new TRepairSRF());
  t->SetInput(layer);
  t->DoIt();
  EXPECT_EQ(layer->GetCount(), 3);
  EXPECT_EQ(layer->Children()[0], other);
  EXPECT_TRUE(services.ui.shown.empty());
  EXPECT_EQ(t->GetErrors(), nullptr);
  // Units whose rings have all vertices equal: no area comes, the layer
  // stays.
  layer->FreeAll();
  edges.clear();
  auto* plain = new TAreaElement();
  for (int i = 0; i < 4; ++i) plain->AddXY(5, 5);
  plain->RecalculateBoundsFromCoords();
  TSRFPlocha* kept = Unit(plain, 1);
  t->DoIt();
  ASSERT_EQ(layer->GetCount(), 1);
  EXPECT_EQ(layer->Children()[0], kept);
  EXPECT_EQ(kept->GetGeometry(), plain);
  EXPECT_EQ(LastBox(), "Oprava ARE_SRF: nevznikla žádná plocha, vrstva zůstala beze změny.");
  // A layer freed while pending messages run ends the run.
  services.pump.Queue([&] { holder->FreeElement(layer); });
  Row("11");
  t->SetInput(layer);
  t->DoIt();
  EXPECT_EQ(holder->GetCount(), 0);
}

TEST_F(RepairSRFTest, DetailLinesTakePartAndStayAsTheyWere) {
  Row("11");
  auto* det = new TPolyLineCollection();
  det->SetName("LIN_DET");
  holder->SetNextElement(det);
  // A detail line across both units.
  auto* f = new TGeometryElement();
  auto* l = new TPolyLineElement();
  l->AddXY(0, 5);
  l->AddXY(20, 5);
  l->RecalculateBoundsFromCoords();
  f->SetGeometry(l);
  det->AddElement(f);
  Owned<TRepairSRF> t(new TRepairSRF());
  t->SetInput(layer);
  t->SetDETLines(det);
  t->DoIt();
  EXPECT_GE(layer->GetCount(), 1);
  EXPECT_EQ(t->LostAreas, 0);
  EXPECT_EQ(det->GetCount(), 1);
  EXPECT_EQ(l->GetCoordsCount(), 2);
}

}  // namespace
}  // namespace sulka
