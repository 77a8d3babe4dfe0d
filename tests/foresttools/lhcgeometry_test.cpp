// Unit geometry drawn anew from the detail lines, over small grid maps: the
// levels a run can work on, runs that must end before changing anything,
// a second run that keeps the first one's geometry, and the units and areas
// a run cannot match.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/elements/owned.h"
#include "forestmodel/forestunits.h"
#include "forestmodel/tools/lhcgeometry.h"
#include "geometry/geometryclasses.h"
#include "forest_tools_fixture.h"

namespace sulka::testing {
namespace {

// Two rows: stand Aa of groups 1 (two cells), 2 and 3, stand Ab and, in
// sub-compartment B, stand Ba.
const std::vector<std::string> kMap = {"Aa1Aa2Ab1", "Aa1Aa3Ba1"};

class LHCGeometryTest : public ForestModelToolsTest {
 protected:
  Owned<TCreateLHCGeometry> Tool(const DetailGrid& g) {
    Owned<TCreateLHCGeometry> t(new TCreateLHCGeometry());
    t->Comment = "Geometrie";
    t->SetForestModel(g.model);
    t->SetLIN_DET(g.linDet);
    t->SetARE_Unit(g.areUnit);
    t->SetLIN_Unit(g.linUnit);
    t->UnitColor = 7;
    return t;
  }
  static int Pieces(Tgis_ForestUnit* u) {
    TGeometry* geometry = u->GetGeometry();
    if (!geometry) return 0;
    if (auto* multi = geometry->As<TMultiAreaElement>()) return multi->GetCount();
    return 1;
  }
  static double SquareMetres(Tgis_ForestUnit* u) {
    auto* a = u->GetGeometry() ? u->GetGeometry()->As<TAreaElement>() : nullptr;
    return a ? std::fabs(a->GetArea()) : 0;
  }
  static std::vector<Tgis_ForestUnit*> Units(TEntity* layer) {
    std::vector<Tgis_ForestUnit*> out;
    for (TElement* e : layer->Children())
      if (auto* u = e ? e->As<Tgis_ForestUnit>() : nullptr) out.push_back(u);
    return out;
  }
};

TEST_F(LHCGeometryTest, EachLevelGetsOneAreaAUnitFromItsOwnBoundaries) {
  struct Case {
    const char* unitClass;
    int boundaryLines;  // of the 17 edges, the outline's 10 among them
    std::vector<std::string> units;
    std::vector<double> squareMetres;
  } const cases[] = {
      {"Tgis_Porost", 13, {"1Aa", "1Ab", "1Ba"}, {400, 100, 100}},
      {"Tgis_Dilec", 12, {"1A", "1B"}, {500, 100}},
      {"Tgis_PorostniSkupina", 16, {"1Aa/1", "1Aa/2", "1Aa/3", "1Ab/1", "1Ba/1"}, {200, 100, 100, 100, 100}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.unitClass);
    DetailGrid g = Grid(kMap);
    auto t = Tool(g);
    t->UnitClassName = c.unitClass;
    services.ui.Clear();
    const int ends = main->ends, modified = main->modified;
    t->DoIt();
    services.pump.ProcessMessages();
    EXPECT_EQ(t->Error, 0);
    EXPECT_EQ(main->ends, ends + 1);
    EXPECT_EQ(main->modified, modified + 1);
    EXPECT_EQ(t->BoundaryLines, c.boundaryLines);
    EXPECT_EQ(g.linUnit->GetCount(), c.boundaryLines);
    EXPECT_EQ(t->UpdatedUnits, static_cast<int>(c.units.size()));
    EXPECT_EQ(t->DroppedAreas, 0);
    EXPECT_EQ(t->UnitsWithoutGeometry, "");
    const std::vector<Tgis_ForestUnit*> units = Units(g.areUnit);
    ASSERT_EQ(units.size(), c.units.size());
    for (size_t i = 0; i < units.size(); ++i) {
      SCOPED_TRACE(c.units[i]);
      EXPECT_EQ(ForestUnitLabel(units[i]), c.units[i]);
      EXPECT_EQ(units[i]->ClassName(), c.unitClass);
      EXPECT_EQ(Pieces(units[i]), 1);
      EXPECT_NEAR(SquareMetres(units[i]), c.squareMetres[i], 1e-6);
      EXPECT_EQ(units[i]->Barva, 7);
      EXPECT_EQ(units[i]->Znacka, 1);
    }
    ASSERT_EQ(services.ui.Texts().size(), 1u);
    EXPECT_EQ(services.ui.Texts().back().rfind("Operace se podařila (patrně)...", 0), 0u) << LastBox();
    // The detail lines stay where they were.
    EXPECT_EQ(g.linDet->GetCount(), 17);
  }
}

TEST_F(LHCGeometryTest, ARunThatEndsEarlyChangesNothing) {
  struct Case {
    const char* name;
    bool noLines, noUnitLayer, noModel, emptyModel;
    std::string unitClass;
    std::vector<MsgResult> answers;
    int error;
    std::string message;  // after the comment and CR LF; empty: a question was the last box
  } const cases[] = {
      {"no lines", true, false, false, false, "", {}, 1, "Povinný parametr LIN_DET chybí"},
      {"no unit layer", false, true, false, false, "", {}, 2, "Povinný parametr ARE_Unit chybí"},
      {"no model: the last missing one decides", true, false, true, false, "", {}, 4,
       "Povinný parametr Model LHC chybí"},
      {"empty model", false, false, false, true, "", {}, 0,
       "Model LHC není modelem LHC nebo neobsahuje žádné objekty!"},
      {"No to replacing the geometry", false, false, false, false, "Tgis_Porost", {MsgResult::No}, 0, ""},
      {"No to the unknown class", false, false, false, false, "TNeniTrida", {MsgResult::Yes, MsgResult::No}, 0, ""},
      {"a class outside the forest model", false, false, false, false, "TTool", {MsgResult::Yes, MsgResult::No}, 0,
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DetailGrid g = Grid(kMap);
    // A former run's unit in the layer, and a stand with its own geometry.
    Tgis_PorostniSkupina* g11 = g.Group(0, 0);
    Tgis_Porost* stand = g11->Get_Porost();
    auto* old = new TAreaElement();
    old->AddXY(0, 0);
    old->AddXY(0, 5);
    old->AddXY(5, 5);
    old->RecalculateBoundsFromCoords();
    stand->SetGeometry(old);
    g.areUnit->AddElement(stand);
    if (c.emptyModel) g.model->FreeAll();
    auto t = Tool(g);
    if (c.noLines) t->SetLIN_DET(nullptr);
    if (c.noUnitLayer) t->SetARE_Unit(nullptr);
    if (c.noModel) t->SetForestModel(nullptr);
    t->UnitClassName = c.unitClass;
    services.ui.Clear();
    for (MsgResult r : c.answers) services.ui.QueueAnswer(r);
    const int starts = main->starts, modified = main->modified;
    t->DoIt();
    services.pump.ProcessMessages();
    EXPECT_EQ(t->Error, c.error);
    EXPECT_EQ(main->starts, starts);
    EXPECT_EQ(main->modified, modified);
    if (!c.message.empty()) {
      EXPECT_EQ(LastBox(), "Geometrie\r\n" + c.message);
    }
    EXPECT_EQ(services.ui.Texts().size(), c.message.empty() ? c.answers.size() : 1u);
    EXPECT_EQ(g.areUnit->GetCount(), 1);
    EXPECT_EQ(g.linUnit->GetCount(), 0);
    if (!c.emptyModel) {
      EXPECT_EQ(stand->GetGeometry(), old);
      EXPECT_EQ(stand->Barva, 0);
      EXPECT_FALSE(g11->GetNoGeometry());
    }
  }
}

TEST_F(LHCGeometryTest, AnUnknownClassAnsweredYesMakesTheStandsTheUnits) {
  DetailGrid g = Grid(kMap);
  auto t = Tool(g);
  t->UnitClassName = "TNeniTrida";
  t->DoIt();
  ASSERT_GE(services.ui.Texts().size(), 2u);
  EXPECT_EQ(services.ui.Texts()[0],
            "Chybí (nebo je špatně)třída Jednotky PRL[TNeniTrida] a bude tudíž nahrazena Porostem (Tgis_Porost). "
            "Pokračovat?");
  EXPECT_EQ(t->UpdatedUnits, 3);
  for (Tgis_ForestUnit* u : Units(g.areUnit)) EXPECT_TRUE(u->Is<Tgis_Porost>());
}

TEST_F(LHCGeometryTest, KeepingTheOldGeometryAddsASecondPartAndNoSecondEntry) {
  DetailGrid g = Grid(kMap);
  auto t = Tool(g);
  t->UnitClassName = "Tgis_Porost";
  t->DoIt();
  ASSERT_EQ(t->UpdatedUnits, 3);
  t->DontRemoveOldGeometry = true;
  services.ui.Clear();
  t->DoIt();
  // No question: the old geometry stays, and the class is known.
  EXPECT_EQ(services.ui.Texts().size(), 1u);
  EXPECT_EQ(t->BoundaryLines, 13);
  EXPECT_EQ(t->UpdatedUnits, 3);
  EXPECT_EQ(g.areUnit->GetCount(), 3);
  EXPECT_EQ(g.linUnit->GetCount(), 26);
  for (Tgis_ForestUnit* u : Units(g.areUnit)) EXPECT_EQ(Pieces(u), 2);

  // Replacing again: one part each, the copied lines anew.
  t->DontRemoveOldGeometry = false;
  t->DoIt();
  EXPECT_EQ(g.areUnit->GetCount(), 3);
  EXPECT_EQ(g.linUnit->GetCount(), 13);
  for (Tgis_ForestUnit* u : Units(g.areUnit)) EXPECT_EQ(Pieces(u), 1);
}

TEST_F(LHCGeometryTest, UnitsWithoutAnAreaAreNamedAndAreasOutsideEveryGroupDropped) {
  // Stand Aa rings a gap; stand Ab's only group has no geometry.
  DetailGrid g = Grid({"Aa1Aa1Aa1", "Aa1...Aa1", "Aa1Aa1Aa1"});
  g.model->FindOrCreateSkupinaByPath(1, 1, 1, "A", "b", "1");
  auto t = Tool(g);
  t->SetLIN_Unit(nullptr);
  t->DoIt();
  EXPECT_EQ(t->Error, 0);
  EXPECT_EQ(t->UpdatedUnits, 1);
  EXPECT_EQ(t->DroppedAreas, 1);
  EXPECT_EQ(t->UnitsWithoutGeometry, "1Ab\n");
  EXPECT_EQ(LastBox(),
            "Operace skončila, ale některé jednotky PRL nemají geometrii.\r\n"
            "jednotek PRL s novou geometrií: 1 z 2\r\n"
            "hraničních linií: 16\r\n"
            "ploch mimo porostní skupiny, vynechány: 1\r\n"
            "jednotek PRL bez geometrie: 1\r\n  1Ab");
  Tgis_Porost* aa = g.Group(0, 0)->Get_Porost();
  EXPECT_NEAR(SquareMetres(aa), 800, 1e-6);
  // Without a line layer of its own nothing is copied, and the detail
  // lines stay.
  EXPECT_EQ(g.linUnit->GetCount(), 0);
  EXPECT_EQ(g.linDet->GetCount(), 24);
}

// Window messages run while the tool works (a script, a closed window):
// whenever they free a unit or a detail line, the tool passes it over and
// never uses it.
TEST_F(LHCGeometryTest, AUnitOrLineFreedWhileMessagesRunIsPassedOver) {
  auto tool = [&](const DetailGrid& g) {
    auto t = Tool(g);
    t->UnitClassName = "Tgis_Porost";
    t->WithoutFinishPrompt = true;
    return t;
  };
  // How often an undisturbed run lets the messages run.
  int calls = 0;
  {
    DetailGrid g = Grid(kMap);
    const int before = services.pump.calls;
    tool(g)->DoIt();
    calls = services.pump.calls - before;
  }
  ASSERT_GT(calls, 3);
  enum class Freed { Stand, BoundaryLine };
  for (Freed kind : {Freed::Stand, Freed::BoundaryLine}) {
    for (int call = 1; call <= calls; ++call) {
      SCOPED_TRACE((kind == Freed::Stand ? "stand 1Ab freed at run " : "a boundary line freed at run ") +
                   std::to_string(call));
      DetailGrid g = Grid(kMap);
      ElementRef<TElement> victim;
      if (kind == Freed::Stand) {
        victim = g.Group(2, 0)->Get_Porost();
      } else {
        TPolyLineElement* outline = g.LineAt(5, 0);
        for (TElement* e : g.linDet->Children())
          if (auto* f = e->As<TGeometryElement>(); f && f->GetGeometry() == outline) victim = f;
      }
      ASSERT_TRUE(victim);
      std::shared_ptr<bool> freed = FreeOnPumpCall(call, [victim] { return victim.get(); });
      auto t = tool(g);
      t->DoIt();
      ASSERT_TRUE(*freed);
      EXPECT_FALSE(victim);
      EXPECT_EQ(t->Error, 0);
      std::vector<std::string> labels;
      for (Tgis_ForestUnit* u : Units(g.areUnit)) labels.push_back(ForestUnitLabel(u));
      if (kind == Freed::Stand) {
        EXPECT_EQ(labels, (std::vector<std::string>{"1Aa", "1Ba"}));
      } else {
        EXPECT_EQ(labels, (std::vector<std::string>{"1Aa", "1Ab", "1Ba"}));
        EXPECT_LE(g.linUnit->GetCount(), t->BoundaryLines);
      }
    }
  }
}

}  // namespace
}  // namespace sulka::testing
