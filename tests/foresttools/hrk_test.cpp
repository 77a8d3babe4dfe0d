// Boundary lines derived from a forest map drawn in code: which lines bound
// sub-compartments, compartments and the forest, what the copies carry,
// where they are joined, and what is added to the boundary layer.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/elements/owned.h"
#include "exchange/block/blockelements.h"
#include "forestmodel/forestunits.h"
#include "forestmodel/tools/hrk.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"
#include "lines_fixture.h"

namespace sulka::testing {
namespace {

class HrkTest : public LineToolsTest {
 protected:
  void SetUp() override {
    LineToolsTest::SetUp();
    hrk = new TPolyLineCollection();
    hrk->SetName("HRK");
    data->SetNextElement(hrk);
  }
  TCreateHRK* Tool(TEntity* source) {
    auto* t = new TCreateHRK();
    world->GetObjectModel()->SetNextElement(t);
    t->SetLines_Source(source);
    t->SetLines_HRK(hrk);
    t->SetReferenceClassName("Tgis_PorostniSkupina");
    t->Tolerance = 0.01;
    t->Comment = "Hranice";
    return t;
  }
  // The boundary-layer lines through the point.
  std::vector<TMavelLineElement*> At(double x, double y) {
    std::vector<TMavelLineElement*> out;
    for (TElement* e : hrk->Children()) {
      auto* f = e ? e->As<TMavelLineElement>() : nullptr;
      if (f && f->IsHit(x, y, 0.001)) out.push_back(f);
    }
    return out;
  }
  static TPolyLineElement* Line(TMavelLineElement* f) { return f->GetGeometry()->As<TPolyLineElement>(); }

  TPolyLineCollection* hrk = nullptr;
};

// Two rows of four cells: two stand groups of sub-compartment 1a, then 1b,
// then compartment 2.
const std::vector<std::string> kTwoCompartments = {"1a1a1b2a", "1a1a1b2a"};

TEST_F(HrkTest, ClassifiesTheLinesAndGivesEachKindItsAttributes) {
  LineGrid g = Grid(kTwoCompartments);
  TCreateHRK* t = Tool(g.lin);
  t->DoIt();
  EXPECT_EQ(t->Error, 0);
  struct Case {
    const char* what;
    double x, y;
    int found;
    HrkLineKind kind;
  };
  const Case cases[] = {
      {"between two stand groups of one sub-compartment", 10, 5, 0, {}},
      {"between two stand groups of one column", 5, 10, 0, {}},
      {"between sub-compartments 1a and 1b", 20, 5, 1, kHrkDilec},
      {"a line shared by two compartments", 30, 15, 1, kHrkOddeleni},
      {"the outer edge", 0, 5, 1, kHrkLes},
      {"the outer edge of compartment 2", 35, 20, 1, kHrkLes},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto found = At(c.x, c.y);
    ASSERT_EQ(static_cast<int>(found.size()), c.found);
    if (c.found == 0) continue;
    EXPECT_EQ(found[0]->Druh, c.kind.druh);
    EXPECT_EQ(found[0]->Barva, c.kind.barva);
    EXPECT_EQ(found[0]->Znacka, c.kind.znacka);
    EXPECT_EQ(found[0]->Presnost, c.kind.presnost);
    // A copy: the map's own line features stay in their layer alone.
    EXPECT_FALSE(found[0]->IsOwnedBy(g.lin));
  }
  EXPECT_EQ(t->LastCounts().dilec, 2);
  EXPECT_EQ(t->LastCounts().oddeleni, 2);
  EXPECT_EQ(t->LastCounts().les, 12);
  // The source lines keep their attributes.
  EXPECT_EQ(g.FeatureAt(20, 5)->Druh, 0);
  EXPECT_EQ(g.FeatureAt(20, 5)->Barva, 0);
  EXPECT_EQ(main->starts, main->ends);
}

TEST_F(HrkTest, JoinsPiecesAtNodesOfDegreeTwo) {
  LineGrid g = Grid(kTwoCompartments);
  TCreateHRK* t = Tool(g.lin);
  t->DoIt();
  // Each boundary between columns is one line of two pieces; the outer
  // edge runs in four lines between the nodes where the inner boundaries
  // meet it (degree three): west of 1b, the two edges of 1b, and around 2a.
  EXPECT_EQ(hrk->GetCount(), 6);
  EXPECT_EQ(t->LastCounts().joined, 10);
  EXPECT_EQ(t->LastCounts().added, 6);
  const auto dilec = At(20, 15);
  ASSERT_EQ(dilec.size(), 1u);
  EXPECT_EQ(Line(dilec[0])->GetCoordsCount(), 3);
  EXPECT_EQ(At(20, 5), dilec);
  const auto west = At(0, 5);
  ASSERT_EQ(west.size(), 1u);
  EXPECT_EQ(Line(west[0])->GetCoordsCount(), 7);
  EXPECT_EQ(At(15, 20), west);
  EXPECT_EQ(At(15, 0), west);
  // The working collections keep what they hold, joined.
  EXPECT_EQ(t->AllLines()->GetCount(), 6);
  EXPECT_EQ(t->DilecLines()->GetCount(), 1);
  EXPECT_EQ(t->OddeleniLines()->GetCount(), 1);
  EXPECT_EQ(t->LesLines()->GetCount(), 4);
}

TEST_F(HrkTest, ASubCompartmentPieceMeetingACompartmentPieceStaysApart) {
  // 1a over 2a on the left, 1b over 2a on the right. The map's line between
  // 1b and 2a lies in another layer, so at the middle node only the
  // boundary of 1a / 1b and that of 1a / 2a meet: degree two, two kinds.
  LineGrid g = Grid({"1a1b", "2a2a"});
  TMavelLineElement* elsewhere = g.FeatureAt(15, 10);
  auto* other = new TPolyLineCollection();
  data->SetNextElement(other);
  other->SetNextElement(elsewhere);
  g.lin->SetElementToRemove(elsewhere);
  TCreateHRK* t = Tool(g.lin);
  t->DoIt();
  const auto dilec = At(10, 15);
  ASSERT_EQ(dilec.size(), 1u);
  EXPECT_EQ(dilec[0]->Druh, kHrkDilec.druh);
  EXPECT_EQ(Line(dilec[0])->GetCoordsCount(), 2);
  const auto oddeleni = At(5, 10);
  ASSERT_EQ(oddeleni.size(), 1u);
  EXPECT_EQ(oddeleni[0]->Druh, kHrkOddeleni.druh);
  EXPECT_EQ(Line(oddeleni[0])->GetCoordsCount(), 2);
}

TEST_F(HrkTest, EveryCopyRunsTowardsLargerX) {
  // One row: the line between 1a and 1b is vertical (both ends at X 10)
  // and turned round; the map's top edge of 1b, a forest boundary between
  // two nodes of degree three, is drawn westwards here.
  LineGrid g = Grid({"1a1b2a"});
  TPolyLineElement* top = Line(g.FeatureAt(15, 10));
  top->SetCoordX(0, 20);
  top->SetCoordX(1, 10);
  TCreateHRK* t = Tool(g.lin);
  t->DoIt();
  const auto dilec = At(10, 5);
  ASSERT_EQ(dilec.size(), 1u);
  EXPECT_EQ(Line(dilec[0])->GetCoordY(0), 10);
  EXPECT_EQ(Line(dilec[0])->GetCoordY(1), 0);
  const auto edge = At(15, 10);
  ASSERT_EQ(edge.size(), 1u);
  EXPECT_EQ(Line(edge[0])->GetCoordX(0), 10);
  EXPECT_EQ(Line(edge[0])->GetCoordX(1), 20);
  // The sources keep their direction.
  EXPECT_EQ(Line(g.FeatureAt(10, 5))->GetCoordY(0), 0);
  EXPECT_EQ(top->GetCoordX(0), 20);
  EXPECT_EQ(t->Error, 0);
}

TEST_F(HrkTest, AHoleStandsForTheAreaHoldingIt) {
  // A stand group of compartment 1 (30 m square) with a hole, filled by a
  // stand group of compartment 2 drawn on the hole's own lines.
  auto* lin = new TPolyLineCollection();
  lin->SetName("LIN");
  data->SetNextElement(lin);
  auto ring = [&](double x, double y, double side) {
    const double pts[5][2] = {{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}, {x, y}};
    auto* area = new TPolyLineAreaElement();
    for (int i = 0; i < 4; ++i) {
      auto* f = new TMavelLineElement();
      auto* l = new TPolyLineElement();
      l->AddXY(pts[i][0], pts[i][1]);
      l->AddXY(pts[i + 1][0], pts[i + 1][1]);
      l->RecalculateBoundsFromCoords();
      l->UpdateLabelPoint();
      f->SetGeometry(l);
      lin->AddElement(f);
      area->AddLine(l, true);
    }
    area->RecalculateBoundsFromCoords();
    return area;
  };
  auto* model = new Tgis_ForestModel();
  data->SetNextElement(model);
  TPolyLineAreaElement* outer = ring(0, 0, 30);
  TPolyLineAreaElement* hole = ring(10, 10, 10);
  outer->AddHole(hole);
  model->FindOrCreateSkupinaByPath(412, 1, 1, "a", "1", "1a1")->SetGeometry(outer);
  TPolyLineAreaElement* inner = new TPolyLineAreaElement();
  for (TElement* c : hole->Children())
    if (auto* l = c ? c->As<TPolyLineElement>() : nullptr) inner->AddLine(l, true);
  inner->RecalculateBoundsFromCoords();
  model->FindOrCreateSkupinaByPath(412, 1, 2, "a", "1", "2a1")->SetGeometry(inner);
  TCreateHRK* t = Tool(lin);
  t->DoIt();
  EXPECT_EQ(t->LastCounts().dilec, 0);
  EXPECT_EQ(t->LastCounts().oddeleni, 4);
  EXPECT_EQ(t->LastCounts().les, 4);
  const auto between = At(10, 15);
  ASSERT_EQ(between.size(), 1u);
  EXPECT_EQ(between[0]->Druh, kHrkOddeleni.druh);
  const auto edge = At(0, 15);
  ASSERT_EQ(edge.size(), 1u);
  EXPECT_EQ(edge[0]->Druh, kHrkLes.druh);
}

TEST_F(HrkTest, ASecondRunAddsNothing) {
  LineGrid g = Grid(kTwoCompartments);
  Tool(g.lin)->DoIt();
  ASSERT_EQ(hrk->GetCount(), 6);
  services.ui.Clear();
  TCreateHRK* again = Tool(g.lin);
  again->DoIt();
  EXPECT_EQ(hrk->GetCount(), 6);
  EXPECT_EQ(again->LastCounts().added, 0);
  EXPECT_EQ(again->LastCounts().present, 6);
  ASSERT_FALSE(services.ui.Texts().empty());
  EXPECT_EQ(services.ui.Texts().back(),
            "Hranice: dílců 2, oddělení 2, lesa 12\r\nspojení linií: 10\r\npřidáno do vrstvy hranic: 0, už v ní "
            "bylo: 6");
  EXPECT_EQ(main->starts, main->ends);
}

TEST_F(HrkTest, MissingInputsAreToldAndNothingChanges) {
  LineGrid g = Grid(kTwoCompartments);
  struct Case {
    const char* what;
    bool source, target;
    const char* className;
    const char* message;
  };
  const Case cases[] = {
      {"no reference class", true, true, "", "Hranice nevytvořeny, chybí:\r\n  referenční třída"},
      {"an unknown reference class", true, true, "Tgis_Nic",
       "Hranice nevytvořeny, chybí:\r\n  referenční třída Tgis_Nic"},
      {"no source", false, true, "Tgis_PorostniSkupina", "Hranice nevytvořeny, chybí:\r\n  vrstva linií Lines_Source"},
      {"no target", true, false, "Tgis_PorostniSkupina", "Hranice nevytvořeny, chybí:\r\n  vrstva hranic Lines_HRK"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    services.ui.Clear();
    TCreateHRK* t = Tool(c.source ? g.lin : nullptr);
    if (!c.target) t->SetLines_HRK(nullptr);
    t->SetReferenceClassName(c.className);
    t->DoIt();
    EXPECT_EQ(t->Error, 1);
    ASSERT_EQ(services.ui.Texts().size(), 1u);
    EXPECT_EQ(services.ui.Texts()[0], c.message);
    EXPECT_EQ(hrk->GetCount(), 0);
  }
  EXPECT_EQ(main->starts, 0);
}

TEST_F(HrkTest, ALayerFreedWhileMessagesRunStopsTheRunAndSaysSo) {
  struct Case {
    const char* what;
    bool source;
  };
  for (const Case& c : {Case{"the source", true}, Case{"the boundary layer", false}}) {
    SCOPED_TRACE(c.what);
    LineGrid g = Grid(kTwoCompartments);
    TCreateHRK* t = Tool(g.lin);
    auto* target = new TPolyLineCollection();
    data->SetNextElement(target);
    t->SetLines_HRK(target);
    main->freeOnStart = c.source ? static_cast<TElement*>(g.lin) : target;
    services.ui.Clear();
    t->DoIt();
    EXPECT_EQ(t->Error, 1);
    ASSERT_EQ(services.ui.Texts().size(), 1u);
    EXPECT_NE(services.ui.Texts()[0].find("přerušeno"), std::string::npos);
    EXPECT_EQ(main->starts, main->ends);
    g.model->Free();
  }
}

TEST_F(HrkTest, ScriptsReachTheToolByItsPublishedNames) {
  Grid(kTwoCompartments);
  const char* lines[] = {
      "h : TCreateHRK",
      "h = CREATE(TCreateHRK)",
      "h.Lines_Source = LIN",
      "h.Lines_HRK = HRK",
      "h.ReferenceClassName = 'Tgis_PorostniSkupina'",
      "h.Tolerance = '0.01'",
      "h.Comment = 'Hranice'",
      "h.DOIT()",
  };
  for (const char* l : lines) {
    SCOPED_TRACE(l);
    One(l);
  }
  EXPECT_EQ(One("h.Error"), "0");
  EXPECT_EQ(One("h.ReferenceClassName"), "Tgis_PorostniSkupina");
  EXPECT_EQ(One("h.Tolerance"), "0,01");
  EXPECT_EQ(One("HRK.Count"), "6");
}

}  // namespace
}  // namespace sulka::testing
