// Detail stand groups placed under the stands of the basic map, and felling
// areas attached to the stand groups under them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/elements/owned.h"
#include "forest_tools_fixture.h"
#include "forestmodel/features.h"
#include "forestmodel/forestunits.h"
#include "forestmodel/tools/forestconnection.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"
#include "geometry/rectentity.h"

namespace sulka::testing {
namespace {

TAreaElement* Square(double x, double y, double side) { return Rect(x, y, side, side); }

// The basic map: stands a and b of sub-compartment 1A side by side, each a
// square of 100 m, and a stand of the letter of each detail group far off
// in compartment 9, where the groups sit before the check.
class ForestConnectionTest : public ForestToolsTest {
 protected:
  void SetUp() override {
    ForestToolsTest::SetUp();
    model = NewNamed<Tgis_ForestModel>(holder, "LESY");
    standA = Stand(1, "A", "a", 0);
    standB = Stand(1, "A", "b", 100);
    det = NewNamed<TAreaCollection>(holder, "ARE_DET");
  }
  Tgis_Porost* Stand(int odd, const char* dilec, const char* name, double x) {
    Tgis_Porost* p = model->FindOrCreatePorostByPath(1, 1, odd, dilec, name);
    p->SetNextGeometry(Square(x, 0, 100));
    return p;
  }
  // A detail group sitting in stand `letter` of compartment 9, with a
  // square of 10 m at each x (none: no geometry).
  Tgis_PorostniSkupina* Group(const char* name, const char* letter, const std::vector<double>& xs) {
    Tgis_Porost* home = model->FindOrCreatePorostByPath(1, 1, 9, "X", letter);
    if (!home->GetGeometry()) home->SetNextGeometry(Square(5000, 5000, 10));
    model->SetActualPorost(home);
    Tgis_PorostniSkupina* g = model->FindOrCreateSkupina(name);
    for (double x : xs) g->SetNextGeometry(Square(x, 45, 10));
    det->AddElement(g);
    return g;
  }
  TEntity* List(TCheckForestConnection* tool, const char* name) {
    TElement* result = tool->GetOutput();
    EXPECT_NE(result, nullptr);
    EXPECT_EQ(result->GetName(), "Chyby propojení DETailu na ZAK");
    TElement* list = result ? result->AsEntity()->FindElementByName(name) : nullptr;
    return list ? list->AsEntity() : nullptr;
  }
  std::vector<std::string> Names(TEntity* list) {
    std::vector<std::string> out;
    for (TElement* e : list->Children()) out.push_back(e->GetName());
    return out;
  }

  Tgis_ForestModel* model = nullptr;
  Tgis_Porost* standA = nullptr;
  Tgis_Porost* standB = nullptr;
  TAreaCollection* det = nullptr;
};

TEST_F(ForestConnectionTest, GroupsGoUnderTheStandThatHoldsThemAndProblemsAreListed) {
  Tgis_PorostniSkupina* inA = Group("1", "a", {40});
  Tgis_PorostniSkupina* inB = Group("2", "a", {140});
  Tgis_PorostniSkupina* across = Group("3", "a", {20, 120});
  Tgis_PorostniSkupina* outside = Group("4", "a", {300});
  Tgis_PorostniSkupina* partOut = Group("5", "a", {300, 60});
  Tgis_PorostniSkupina* noGeometry = Group("6", "a", {});
  Tgis_Porost* home = noGeometry->Get_Porost();
  det->SetNextElement(new TMavelLineElement());

  Owned<TCheckForestConnection> tool(new TCheckForestConnection());
  tool->SetDetLayer(det);
  tool->SetForestModel(model);
  tool->DoIt();
  Deliver();

  EXPECT_EQ(inA->Get_Porost(), standA);
  EXPECT_EQ(inB->Get_Porost(), standB);
  EXPECT_EQ(across->Get_Porost(), standA);
  EXPECT_EQ(outside->Get_Porost(), home);
  EXPECT_EQ(partOut->Get_Porost(), standA);
  EXPECT_EQ(noGeometry->Get_Porost(), home);
  EXPECT_EQ(Names(List(tool.get(), "Pod částí skupiny chybí porost")), (std::vector<std::string>{"4", "5"}));
  EXPECT_EQ(Names(List(tool.get(), "Skupina ve více porostech")), std::vector<std::string>{"3"});
  EXPECT_EQ(tool->Error, 0);
  // Only the groups that moved count as updated; the rest are named.
  EXPECT_EQ(services.ui.Texts(),
            std::vector<std::string>{"Hotovo, 4 ploch aktualizováno, 2 porostů nenalezeno, 1por.sk ve více "
                                     "porostech\r\nbez geometrie, nezměněno: 1\r\njiných prvků vrstvy, "
                                     "nezměněno: 1"});
  EXPECT_EQ(main->started, std::vector<std::string>{"Kontrola propojení Lesa(DET) a Lesa(ZAK)"});
  EXPECT_EQ(main->texts.back(), "2 Porostů chybí a 1 Skupin ve více porostech");
  EXPECT_EQ(main->ends, 1);

  // A second run finds every group where it belongs: nothing is updated,
  // and the lists are made anew.
  tool->DoIt();
  Deliver();
  EXPECT_EQ(services.ui.Texts().back().rfind("Hotovo, 0 ploch aktualizováno, 2 porostů nenalezeno, 1por.sk", 0), 0u);
  EXPECT_EQ(List(tool.get(), "Skupina ve více porostech")->GetCount(), 1);
  EXPECT_EQ(main->ends, 2);
}

TEST_F(ForestConnectionTest, WithFixPorostAGroupKeepsItsStandLetterInTheFoundSubCompartment) {
  Tgis_PorostniSkupina* lettered = Group("1", "b", {40});  // found in a, goes to b
  Tgis_PorostniSkupina* newLetter = Group("2", "c", {50});  // found in a, c made in 1A
  Tgis_PorostniSkupina* unplaced = model->FindOrCreateSkupinaByPath(1, 1, 9, "X", "a", "3");
  unplaced->Set_Porost(nullptr);  // a group of no stand: no letter to keep
  unplaced->SetNextGeometry(Square(60, 45, 10));
  det->AddElement(unplaced);

  Owned<TCheckForestConnection> tool(new TCheckForestConnection());
  tool->FixPorost = true;
  tool->SetDetLayer(det);
  tool->SetForestModel(model);
  tool->DoIt();
  Deliver();

  EXPECT_EQ(lettered->Get_Porost(), standB);
  Tgis_Porost* c = newLetter->Get_Porost();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->GetName(), "c");
  EXPECT_EQ(c->Get_Dilec(), standA->Get_Dilec());
  EXPECT_EQ(unplaced->Get_Porost(), standA);
  EXPECT_EQ(tool->Updated, 3);
}

TEST_F(ForestConnectionTest, WithoutLayerOrModelTheCheckTellsWhyAndStops) {
  Owned<TCheckForestConnection> tool(new TCheckForestConnection());
  tool->DoIt();
  EXPECT_EQ(tool->Error, 1);
  // Without a model given, the project's is taken and kept.
  tool->SetDetLayer(det);
  tool->DoIt();
  EXPECT_EQ(tool->GetForestModel(), model);
  EXPECT_EQ(tool->Error, 0);
  holder->FreeElement(model);
  Owned<TCheckForestConnection> second(new TCheckForestConnection());
  second->SetDetLayer(det);
  second->DoIt();
  Deliver();
  EXPECT_EQ(services.ui.Texts(),
            (std::vector<std::string>{"Není nastavena vrstva ploch DETailu",
                                      "Hotovo, 0 ploch aktualizováno, 0 porostů nenalezeno, 0por.sk ve více porostech",
                                      "Nelze najít Model LHC"}));
  EXPECT_EQ(main->started.size(), 1u);
  EXPECT_EQ(main->ends, 1);
}

// ---------------------------------------------------------------------------

class FindDETforTEZTest : public ForestToolsTest {};

TEST_F(FindDETforTEZTest, FellingAreasJoinTheGroupUnderTheirReferencePoint) {
  DetailGrid g = Grid({"1a11 1a12"});
  auto* tez = new TAreaCollection();
  tez->SetName("TEZ");
  holder->SetNextElement(tez);
  auto felling = [&](double x, Tgis_PorostniSkupina* before) {
    auto* a = new TTEZPlocha();
    a->SetGeometry(Square(x, 2, 4));
    if (before) a->Set_Skupina(before);
    tez->AddElement(a);
    return a;
  };
  TTEZPlocha* first = felling(1, nullptr);
  TTEZPlocha* second = felling(13, g.Group(0, 0));
  tez->SetNextElement(new TMavelLineElement());  // counted in the position, never assigned
  TTEZPlocha* outside = felling(50, g.Group(1, 0));
  TTEZPlocha* fifth = felling(3, nullptr);

  Owned<TFindDETforTEZ> tool(new TFindDETforTEZ());
  tool->SetDET(g.areDet);
  tool->SetTEZ(tez);
  tool->DoIt();
  Deliver();

  EXPECT_EQ(first->Get_Skupina(), g.Group(0, 0));
  EXPECT_EQ(second->Get_Skupina(), g.Group(1, 0));
  EXPECT_EQ(outside->Get_Skupina(), g.Group(1, 0));
  EXPECT_EQ(fifth->Get_Skupina(), g.Group(0, 0));
  EXPECT_EQ(tool->Assigned, 3);
  EXPECT_EQ(main->started.back(), "Zařazování těžebních ploch ke skupinám");
  // The texts after the quadtree's own: "0/0", then one per area assigned.
  ASSERT_GE(main->texts.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(main->texts.end() - 4, main->texts.end()),
            (std::vector<std::string>{"0/0", "1/1", "2/2", "3/5"}));
  EXPECT_EQ(main->ends, static_cast<int>(main->started.size()));
  EXPECT_TRUE(services.ui.Texts().empty());
}

// The felling layer given as the detail layer too: an area is never made a
// stand group of itself or of another felling area.
TEST_F(FindDETforTEZTest, AFellingAreaIsNoStandGroup) {
  DetailGrid g = Grid({"1a11"});
  auto* a = new TTEZPlocha();
  a->SetGeometry(Square(2, 2, 4));
  a->Set_Skupina(g.Group(0, 0));
  g.areDet->InsertElement(0, a);
  Owned<TFindDETforTEZ> tool(new TFindDETforTEZ());
  tool->SetDET(g.areDet);
  tool->SetTEZ(g.areDet);
  tool->DoIt();
  Deliver();
  EXPECT_EQ(a->Get_Skupina(), g.Group(0, 0));
}

TEST_F(FindDETforTEZTest, AMissingLayerIsTold) {
  DetailGrid g = Grid({"1a11"});
  Owned<TFindDETforTEZ> tool(new TFindDETforTEZ());
  tool->SetDET(g.areDet);
  tool->DoIt();
  EXPECT_EQ(services.ui.Texts(), std::vector<std::string>{"Chybí jedna z vrstev DET nebo TEZ"});
  EXPECT_TRUE(main->started.empty());
}

}  // namespace
}  // namespace sulka::testing
