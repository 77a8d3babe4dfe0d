// The forest-model maintenance from the sample's map window: its
// "Les" bar runs the unit geometry and the clean-up on the open
// project and tells what they did.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/tools/world.h"
#include "forestmodel/forestunits.h"
// The service folder the fixture saves and restores.
#include "render/drawing/strokefont.h"
#include "samplemap_fixture.h"

namespace sulka {
namespace {

class ForestModelMapTest : public testing::SampleMapWindowTest {
 protected:
  ForestModelMapTest() : SampleMapWindowTest("sulka-forestmodelmap") {}
};

TEST_F(ForestModelMapTest, TheLesModelBarKeepsTheSampleForestAndTellsWhatItDid) {
  ASSERT_NE(Window(), nullptr);
  Tgis_ForestModel* forest = Forest();
  ASSERT_NE(forest, nullptr);
  Tgis_PorostniSkupina* group = forest->FindOrCreateSkupinaByPath(412, 1, 2, "b", "1", "2b3");
  TGeometry* geometry = group->GetGeometry();
  ASSERT_NE(geometry, nullptr);
  const QImage before = Picture("forestmodelmap_before.png");
  struct Case {
    const char* script;
    const char* tool;
    std::string message;
  };
  const Case cases[] = {
      // The sample's stand groups are rings of its detail lines: each of
      // the four stands gets an area from the 18 lines on their borders.
      {"Les_GeometriePorostu.zof", "GeometriePorostu",
       "Operace se podařila (patrně)...\r\njednotek PRL s novou geometrií: 4 z 4\r\nhraničních linií: 18"},
      {"Les_Uklid.zof", "UklidLHC", "V modelu LHC bylo odstraněno 0 duplicit a myšmašů a 0 prázdných jednotek"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    EXPECT_EQ(Press(c.script), c.message);
    EXPECT_TRUE(ToolsNamed(c.tool).empty());
  }
  // Nothing merged or freed; the sample's sub-compartments and stands now
  // carry the names the clean-up gives them (stand "1" becomes "a").
  EXPECT_EQ(forest->FindOrCreateSkupinaByPath(412, 1, 2, "B", "a", "2b3"), group);
  EXPECT_EQ(group->GetGeometry(), geometry);
  int groups = 0;
  for (int odd : {1, 2})
    for (const char* dilec : {"A", "B"}) {
      forest->FindOrCreatePorostByPath(412, 1, odd, dilec, "a");
      groups += forest->GetActualPorost()->ItemCount();
    }
  EXPECT_EQ(groups, 9);
  // The stands' new areas are in ARE_Unit, which the map draws too.
  TEntity* units = World()->GetObjectModel()->FindElementByName("DATA")->AsEntity()->FindElementByName("ARE_Unit")->AsEntity();
  ASSERT_NE(units, nullptr);
  EXPECT_EQ(units->GetCount(), 4);
  EXPECT_NE(Picture("forestmodelmap_after.png"), before);
}

}  // namespace
}  // namespace sulka
