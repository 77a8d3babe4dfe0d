// The forest-map line tools and the two connecting tools as command scripts
// reach them: created, set and run by the names they publish only.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/elements/valueelements.h"
#include "forest_tools_fixture.h"
#include "forestmodel/features.h"
#include "forestmodel/forestunits.h"
#include "forestmodel/tools/registration.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"

namespace sulka::testing {
namespace {

class ForestScriptTest : public ScriptTest<ForestToolsTest> {
 protected:
  void SetUp() override {
    ForestToolsTest::SetUp();
    RegisterForestToolClasses();
    script.emplace(holder);
  }
};

TEST_F(ForestScriptTest, TheLineTestsPublishTheirSettings) {
  Run({"t : TForestBorderTestTool", "t = CREATE(ForestBorderTestTool)", "t.FrameClassName = 'Tgis_Dilec'",
       "t.RefFrameClassName = 'Tgis_PorostniSkupina'", "s : TSRFBorderTestTool", "s = CREATE(SRFBorderTestTool)",
       "s.TEZ = 'TRUE'", "p : TPresnostTestTool", "p = CREATE(PresnostTestTool)", "p.LayerName = 'LIN_DET'",
       "p.Values = '1,3'", "z : TPolyLineISFromZAKTool", "z = CREATE(PolyLineISFromZAKTool)", "z.DOIT()"});
  EXPECT_EQ(One("t.FrameClassName"), "Tgis_Dilec");
  EXPECT_EQ(One("t.RefFrameClassName"), "Tgis_PorostniSkupina");
  EXPECT_EQ(One("s.TEZ"), One("z.Result"));
  EXPECT_EQ(One("p.LayerName"), "LIN_DET");
  EXPECT_EQ(One("p.Values"), "1,3");
}

TEST_F(ForestScriptTest, SelectionsAndConnectionsRunByTheirPublishedNames) {
  DetailGrid g = Grid({"1a11 1a12 2a11"});
  auto* borders = NewNamed<TPolyLineCollection>(holder, "HRANICE");
  auto* numbered = NewNamed<TAreaCollection>(holder, "VYBER");
  auto* tez = NewNamed<TAreaCollection>(holder, "TEZ");
  auto* felling = new TTEZPlocha();
  auto* square = new TAreaElement();
  for (auto [x, y] : {std::pair{22.0, 2.0}, {22.0, 8.0}, {28.0, 8.0}, {28.0, 2.0}}) square->AddXY(x, y);
  square->RecalculateBoundsFromCoords();
  felling->SetGeometry(square);
  tez->AddElement(felling);
  // The groups sit in the wrong stand before the check: 1a12 in 2a1.
  Tgis_PorostniSkupina* moved = g.Group(1, 0);
  Tgis_Porost* right = moved->Get_Porost();
  moved->Set_Porost(g.Group(2, 0)->Get_Porost());
  // The basic map: each stand's area is its groups' cells.
  auto* stand1 = right;
  auto* stand2 = g.Group(2, 0)->Get_Porost();
  auto standArea = [&](double x0, double x1) {
    auto* a = new TAreaElement();
    for (auto [x, y] : {std::pair{x0, 0.0}, {x0, 10.0}, {x1, 10.0}, {x1, 0.0}}) a->AddXY(x, y);
    a->RecalculateBoundsFromCoords();
    return a;
  };
  stand1->SetNextGeometry(standArea(0, 20));
  stand2->SetNextGeometry(standArea(20, 30));

  Run({"b : TSelectForestBorderLines", "b = CREATE(SelectForestBorderLines)", "b.Input = LIN_DET",
       "b.Output = HRANICE", "b.DOIT()",
       "n : TSelectPorostniSkupinaNumber", "n = CREATE(SelectPorostniSkupinaNumber)", "n.Min = '1'", "n.Max = '1'",
       "n.Input = ARE_DET", "n.Output = VYBER", "n.DOIT()",
       "c : TCheckForestConnection", "c = CREATE(CheckForestConnection)", "c.DetLayer = ARE_DET",
       "c.ForestModel = LESY", "c.FixPorost = 'FALSE'", "c.DOIT()",
       "f : TFindDETforTEZ", "f = CREATE(FindDETforTEZ)", "f.DET = ARE_DET", "f.TEZ = TEZ", "f.DOIT()"});
  Deliver();
  EXPECT_EQ(borders->GetCount(), 9);
  EXPECT_EQ(numbered->GetCount(), 2);
  EXPECT_EQ(moved->Get_Porost(), right);
  EXPECT_EQ(One("c.Error"), "0");
  EXPECT_EQ(services.ui.Texts(),
            std::vector<std::string>{"Hotovo, 1 ploch aktualizováno, 0 porostů nenalezeno, 0por.sk ve více porostech"});
  EXPECT_EQ(felling->Get_Skupina(), g.Group(2, 0));
}

}  // namespace
}  // namespace sulka::testing
