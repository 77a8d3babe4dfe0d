// The forest tools from the sample's map window: its "Les" bar places the
// stand groups under the stands that hold them and selects stand groups by
// their number, hatching what it finds.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <QApplication>
#include <QImage>

#include "app/maintool/maintool.h"
#include "core/base/appsettings.h"
#include "core/base/paths.h"
#include "core/commands/commandline.h"
#include "core/elements/owned.h"
#include "core/tools/world.h"
#include "forestmodel/features.h"
#include "forestmodel/forestunits.h"
#include "forestmodel/tools/forestconnection.h"
#include "forestmodel/tools/forestlines.h"
#include "platform/ui.h"
#include "render/drawing/colorpalette.h"
#include "render/drawing/strokefont.h"
#include "shell/graphicform.h"
#include "shell/qt/shellqt.h"
#include "samplemap_fixture.h"
#include "support/platform/headlessservices.h"
#include "ui/widgets.h"

namespace sulka {
namespace {

class ForestMapTest : public testing::SampleMapWindowTest {
 protected:
  ForestMapTest() : SampleMapWindowTest("sulka-forestmap") {}
};

TEST_F(ForestMapTest, TheLesBarPlacesAndSelectsTheSampleStandGroups) {
  ASSERT_NE(Window(), nullptr);
  ASSERT_NE(Window()->GetForm(), nullptr);
  Tgis_ForestModel* forest = Forest();
  ASSERT_NE(forest, nullptr);
  Tgis_PorostniSkupina* clearing = forest->FindOrCreateSkupinaByPath(412, 1, 2, "b", "1", "2b3");
  Tgis_Porost* stand = clearing->Get_Porost();
  const QImage before = Picture("forestmap_before.png");

  // Every sample group already lies in its stand: nothing moves, nothing
  // is listed, nothing hatched.
  services.ui.Clear();
  RunButton("Les_VazbyDET.zof");
  auto tools = ToolsNamed("HledaniLes");
  ASSERT_EQ(tools.size(), 1u);
  auto* check = tools[0]->As<TCheckForestConnection>();
  ASSERT_NE(check, nullptr);
  EXPECT_EQ(check->Error, 0);
  EXPECT_EQ(check->Updated, 0);
  EXPECT_EQ(check->Missing, 0);
  EXPECT_EQ(check->Multiple, 0);
  EXPECT_EQ(clearing->Get_Porost(), stand);
  EXPECT_EQ(services.ui.Texts(),
            std::vector<std::string>{"Hotovo, 0 ploch aktualizováno, 0 porostů nenalezeno, 0por.sk ve více porostech"});
  EXPECT_EQ(Picture("forestmap_connected.png"), before);

  // The groups of compartment 1 are named 1a1 ... 1b2: four are selected
  // and hatched, in place of the check.
  RunButton("Les_SkupinyCislo.zof");
  tools = ToolsNamed("HledaniLes");
  ASSERT_EQ(tools.size(), 1u);
  auto* select = tools[0]->As<TSelectPorostniSkupinaNumber>();
  ASSERT_NE(select, nullptr);
  ASSERT_NE(select->GetOutput(), nullptr);
  std::vector<std::string> names;
  for (TElement* e : select->GetOutput()->AsEntity()->Children()) names.push_back(e->GetName());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"1a1", "1a2", "1b1", "1b2"}));
  const QImage selected = Picture("forestmap_selected.png");
  EXPECT_NE(selected, before);
}


// Each search of the bar over the sample's detail map: what it finds is
// left in its tool's output and hatched over the map.
TEST_F(ForestMapTest, TheLesBarSearchesTheSampleDetailMap) {
  ASSERT_NE(Window(), nullptr);
  TEntity* data = World()->GetObjectModel()->FindElementByName("DATA")->AsEntity();
  auto* forest = data->FindElementByName("LESY")->As<Tgis_ForestModel>();
  ASSERT_NE(forest, nullptr);
  auto* felling = data->FindElementByName("ARE_TEZ")->AsEntity()->Children().at(0)->As<TTEZPlocha>();
  ASSERT_NE(felling, nullptr);
  Tgis_PorostniSkupina* clearing = forest->FindOrCreateSkupinaByPath(412, 1, 2, "b", "1", "2b2");
  felling->Set_Skupina(nullptr);
  const QImage before = Picture("forestmap_search_before.png");
  struct Case {
    const char* script;
    const ElementClass& tool;
    int found;
  };
  const Case cases[] = {
      // The wood's outer edge (12 lines) and the edges between its four
      // stands (6); the clearing 2b3 is a group of stand 2b, its lines
      // inside the stand.
      {"Les_HranicePorostu.zof", TSelectForestBorderLines::StaticClass(), 18},
      // Each sub-compartment holds one stand: the same lines.
      {"Les_HraniceDilcu.zof", TForestBorderTestTool::StaticClass(), 18},
      // The sample's felling area is not drawn by the detail lines.
      {"Les_HraniceTezby.zof", TSRFBorderTestTool::StaticClass(), 0},
      // The clearing's six lines carry no accuracy.
      {"Les_Presnost.zof", TPresnostTestTool::StaticClass(), 6},
      // The stands' borders are the basic map's lines too.
      {"Les_LinieZAK.zof", TPolyLineISFromZAKTool::StaticClass(), 18},
      {"Les_TezbaKeSkupinam.zof", TFindDETforTEZ::StaticClass(), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    RunButton(c.script);
    auto tools = ToolsNamed("HledaniLes");
    ASSERT_EQ(tools.size(), 1u);
    EXPECT_TRUE(tools[0]->InheritsFrom(c.tool));
    ASSERT_NE(tools[0]->GetOutput(), nullptr);
    EXPECT_EQ(tools[0]->GetOutput()->AsEntity()->GetCount(), c.found);
    const QImage shown = Picture(std::string("forestmap_") + c.script + ".png");
    if (c.found > 0) EXPECT_NE(shown, before);
    else EXPECT_EQ(shown, before);
  }
  // The felling area is placed in the stand group it lies in.
  EXPECT_EQ(felling->Get_Skupina(), clearing);
}

}  // namespace
}  // namespace sulka
