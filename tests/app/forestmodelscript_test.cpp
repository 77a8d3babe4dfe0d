// The main window's model command on the sample project: its script builds
// the forest model from the project's block layers and shows it in the map
// window.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/maintool/maintool.h"
#include "core/tools/tool.h"
#include "core/tools/world.h"
#include "forestmodel/forestunits.h"
#include "maintool_fixture.h"

namespace sulka::testing {
namespace {

namespace fs = std::filesystem;

class ForestModelScriptTest : public MainToolFixture {};

TEST_F(ForestModelScriptTest, TheSampleProjectGetsItsModelFromTheBlock) {
  CopyShippedData();
  MakeTool()->DoIt();
  tool->OpenProjectFile((base / "samples/VRANOV.FPR").string());
  ASSERT_NE(tool->GetProject(), nullptr);
  services.ui.Clear();
  // Twice: the second run builds the model anew, not over the first.
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    tool->ExecuteScript("$SCRIPT\\Model_Lesy.zof");
    Drain();
    EXPECT_TRUE(services.ui.shown.empty()) << services.ui.shown.front().text;
    TEntity* data = World()->GetObjectModel()->FindElementByName("DATA")->AsEntity();
    auto* model = data->FindElementByName("LHC");
    ASSERT_NE(model, nullptr);
    auto* forest = model->As<Tgis_ForestModel>();
    ASSERT_NE(forest, nullptr);
    EXPECT_NE(forest->FindOrCreateSkupinaByPath(0, 1, 2, "b", "0", "0"), nullptr);
    EXPECT_NEAR(forest->FindLHC(0)->GetPlocha(), 120000, 1e-3);  // square metres
    int models = 0;
    for (TElement* e : data->Children()) models += e->GetName() == "LHC";
    EXPECT_EQ(models, 1);
    // Children are drawn in list order: the filled model first, so that the
    // block's lines and labels stay visible over it.
    EXPECT_EQ(data->IndexOf(model), 0);
    // Each stand group is filled in the green of its age (VEK of the block's
    // table, in years), not in the block's drawing colour, which all the
    // sample's stand areas share.
    struct GroupColour {
      int odd;
      const char* dilec;
      const char* stand;
      int32_t colour;
    };
    for (const GroupColour& g : {GroupColour{1, "a", "1", -5541}, GroupColour{1, "b", "1", -19243},
                                 GroupColour{2, "a", "1", -2371}, GroupColour{2, "b", "1", -24463},
                                 GroupColour{2, "b", "0", -26250}}) {
      SCOPED_TRACE(std::to_string(g.odd) + g.dilec + g.stand);
      Tgis_PorostniSkupina* group = forest->FindOrCreateSkupinaByPath(0, 1, g.odd, g.dilec, g.stand, g.stand);
      EXPECT_EQ(group->Barva, g.colour);
      EXPECT_EQ(group->Znacka, 110);
    }
    // The map window shows the project's data, the new model with it.
    TElement* map = World()->FindElementByName("MAPA");
    ASSERT_TRUE(map && map->Is<TTool>());
    TElement* in = static_cast<TTool*>(map)->GetInput();
    EXPECT_TRUE(in == data || (in && in->AsEntity() && in->AsEntity()->IndexOf(data) >= 0));
  }
}

}  // namespace
}  // namespace sulka::testing
