// The forest map's line tools from the sample's map window: its "Les"
// bar derives the boundary lines into the project's boundary layer and
// joins line ends, and both tell what they did or could not do.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <QImage>

#include "core/tools/world.h"
#include "exchange/block/blockelements.h"
#include "forestmodel/forestunits.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"
#include "platform/ui.h"
#include "render/drawing/strokefont.h"
#include "samplemap_fixture.h"
#include "shell/graphicform.h"
#include "support/foresttools/linegrid.h"

namespace sulka {
namespace {

class LinesMapTest : public testing::SampleMapWindowTest {
 protected:
  LinesMapTest() : SampleMapWindowTest("sulka-linesmap") {}
  TEntity* Data() { return World()->GetObjectModel()->FindElementByName("DATA")->AsEntity(); }
  bool ToolLeft(const std::string& name) {
    TTechnology* w = Window();
    for (int i = 0; i < w->ToolCount(); ++i)
      if (w->GetTool(i) && w->GetTool(i)->GetName() == name) return false;
    return true;
  }
};

TEST_F(LinesMapTest, WithoutTheForestMapsLinesTheButtonsSaySo) {
  ASSERT_NE(Window(), nullptr);
  // The sample's own detail lines under another name: the project then
  // has none.
  Data()->FindElementByName("LIN_DET")->SetName("LIN_DET_VZOR");
  struct Case {
    const char* script;
    const char* tool;
    const char* message;
  };
  const Case cases[] = {
      {"Linie_Hranice.zof", "HraniceHRK",
       "Hranice nevytvořeny, chybí:\r\n  vrstva linií Lines_Source\r\n  vrstva hranic Lines_HRK"},
      {"Linie_Spojeni.zof", "SpojeniLinii", "JoinLHCLines - MasterLines not found !!!!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    services.ui.Clear();
    RunButton(c.script);
    ASSERT_FALSE(services.ui.Texts().empty());
    EXPECT_EQ(services.ui.Texts().back(), c.message);
    EXPECT_TRUE(ToolLeft(c.tool));
  }
  // No boundary layer is made for lines that are not there.
  EXPECT_EQ(Data()->FindElementByName("LIN_HRK"), nullptr);
}

TEST_F(LinesMapTest, TheBoundariesOfTheForestMapAreAddedOnceAndLineEndsJoined) {
  ASSERT_NE(Window(), nullptr);
  // A forest map of 50 m cells over the sample's stands: its lines are the
  // project's LIN_DET; one more line ends 0.05 m short of its west edge.
  Data()->FindElementByName("LIN_DET")->SetName("LIN_DET_VZOR");
  testing::LineGrid g = testing::MakeLineGrid(Data(), {"1a1a1b2a", "1a1a1b2a"}, 50, -720550, -1050150);
  g.model->SetName("LESY_MRIZKA");
  g.lin->SetName("LIN_DET");
  auto* spur = new TMavelLineElement();
  auto* line = new TPolyLineElement();
  line->AddXY(-720590, -1050125);
  line->AddXY(-720550.05, -1050125);
  line->RecalculateBoundsFromCoords();
  spur->SetGeometry(line);
  g.lin->AddElement(spur);

  services.ui.Clear();
  RunButton("Linie_Spojeni.zof");
  ASSERT_FALSE(services.ui.Texts().empty());
  EXPECT_EQ(services.ui.Texts().back(), "Připojení linií: prodlouženo hlavních linií 1 (konců 1)");
  ASSERT_EQ(line->GetCoordsCount(), 3);
  EXPECT_EQ(line->GetCoordX(2), -720550);
  EXPECT_TRUE(ToolLeft("SpojeniLinii"));

  const QImage before = Picture("linesmap_before.png");
  RunButton("Linie_Hranice.zof");
  auto* hrk = Data()->FindElementByName("LIN_HRK");
  ASSERT_NE(hrk, nullptr);
  EXPECT_EQ(hrk->AsEntity()->GetCount(), 6);
  EXPECT_EQ(services.ui.Texts().back(),
            "Hranice: dílců 2, oddělení 2, lesa 12\r\nspojení linií: 10\r\npřidáno do vrstvy hranic: 6, už v ní "
            "bylo: 0");
  EXPECT_TRUE(ToolLeft("HraniceHRK"));
  EXPECT_NE(Picture("linesmap_boundaries.png"), before);

  // A second press finds every boundary in the layer already.
  RunButton("Linie_Hranice.zof");
  EXPECT_EQ(hrk->AsEntity()->GetCount(), 6);
  EXPECT_EQ(services.ui.Texts().back(),
            "Hranice: dílců 2, oddělení 2, lesa 12\r\nspojení linií: 10\r\npřidáno do vrstvy hranic: 0, už v ní "
            "bylo: 6");
}

}  // namespace
}  // namespace sulka
