// The stand levelling from the sample's map window: its button "Vyrovnání
// ZAK" levels the open project's stands onto their stand groups and hatches
// the stands found outside the tolerance.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <QImage>

#include "core/elements/message.h"
#include "core/tools/world.h"
#include "forestmodel/forestunits.h"
#include "forestmodel/tools/zaklevelling.h"
#include "geometry/geometryclasses.h"
#include "geometry/rectentity.h"
#include "platform/ui.h"
#include "render/drawing/strokefont.h"  // the fixture keeps the service folder
#include "samplemap_fixture.h"
#include "shell/graphicform.h"

namespace sulka {
namespace {

class ZakLevellingMapTest : public testing::SampleMapWindowTest {
 protected:
  ZakLevellingMapTest() : SampleMapWindowTest("sulka-zaklevelling-map") {}
  std::vector<TVyrovnani_ZAK_DET*> Levellings() { return ToolsOfWindow<TVyrovnani_ZAK_DET>(); }
};

TEST_F(ZakLevellingMapTest, TheButtonLevelsTheStandsAndHatchesTheOnesOutsideTheTolerance) {
  ASSERT_NE(Window(), nullptr);
  ASSERT_NE(Window()->GetForm(), nullptr);
  const QImage before = Picture("zaklevelling_map_before.png");

  RunButton("Mapa_VyrovnaniZAK.zof");
  Tgis_ForestModel* forest = Forest();
  ASSERT_NE(forest, nullptr);
  // The plan's 3.02, 2.98 and 3.00 ha halved; stand 2b's 3.40 ha over 3.00
  // ha of groups (the clearing 2b3 cuts 0.08 ha out of each neighbour).
  const struct {
    int odd;
    const char* dilec;
    const char* group;
    double fixed;
  } expected[] = {
      {1, "a", "1a1", 1.51}, {1, "a", "1a2", 1.51}, {1, "b", "1b1", 1.49}, {1, "b", "1b2", 1.49},
      {2, "a", "2a1", 1.50}, {2, "a", "2a2", 1.50}, {2, "b", "2b1", 1.61}, {2, "b", "2b2", 1.61},
      {2, "b", "2b3", 0.18},
  };
  for (const auto& e : expected) EXPECT_NEAR(GroupFixedArea(e.odd, e.dilec, e.group), e.fixed, 1e-9) << e.group;
  const auto levelling = Levellings();
  ASSERT_EQ(levelling.size(), 1u);
  ASSERT_NE(levelling[0]->FoundLayer(), nullptr);
  ASSERT_EQ(levelling[0]->FoundLayer()->GetCount(), 1);
  EXPECT_EQ(levelling[0]->FoundLayer()->GetElement(0), forest->FindOrCreatePorostByPath(412, 1, 2, "b", "1"));
  const QImage levelled = Picture("zaklevelling_map_levelled.png");
  EXPECT_NE(levelled, before);
  // A later full redraw paints the map over the hatch; the window's
  // hatching monitor draws it again once the drawing has ended.
  PostMessageTo(nullptr, MessageCode::Redraw, Window(), nullptr);
  Deliver();
  EXPECT_EQ(Picture("zaklevelling_map_redrawn.png"), levelled);

  // A second press runs a fresh tool in place of the first one, which has
  // nothing left to change.
  RunButton("Mapa_VyrovnaniZAK.zof");
  EXPECT_EQ(Levellings().size(), 1u);
  EXPECT_EQ(services.ui.Texts(), (std::vector<std::string>{"Vyrovnání ZAK: změněno výměr 7, záznamů v OE 1",
                                                           "Vyrovnání ZAK: změněno výměr 0, záznamů v OE 1"}));
}

}  // namespace
}  // namespace sulka
