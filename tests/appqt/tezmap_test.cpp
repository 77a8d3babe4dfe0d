// The felling area of the sample opened from its map window: a click of
// "Výběr" selects the stand group under the mouse, the "Těžba" button runs
// the felling dialog on the group's felling area with the hatch pictures,
// and OK writes what was typed; Storno leaves it as it was.
#include <gtest/gtest.h>

#include <string>

#include "render/drawing/strokefont.h"
#include "forestmodel/features.h"
#include "forestmodel/forestunits.h"
#include "forestui/map_support.h"
#include "forestui/tezdialog.h"
#include "samplemap_fixture.h"
#include "shell/frameselection.h"
#include "ui/widgets.h"

namespace sulka {
namespace {

class TezMapTest : public testing::SampleMapWindowTest {
 protected:
  TezMapTest() : SampleMapWindowTest("sulka-tezmap") {}
  TTool* WindowTool(const std::string& name) {
    TTechnology* w = Window();
    for (int i = 0; i < w->ToolCount(); ++i)
      if (w->GetTool(i) && w->GetTool(i)->GetName() == name) return w->GetTool(i);
    return nullptr;
  }
  // The "Výběr" tool made the window's active tool, as its button does.
  TFrameSelectionTool* Selection() {
    Window()->SetPropertyText("ActiveToolName", "Vyber");
    Deliver();
    return Window()->GetActiveTool() ? Window()->GetActiveTool()->As<TFrameSelectionTool>() : nullptr;
  }
  TTEZPlocha* Felling() {
    TEntity* data = World()->GetObjectModel()->FindElementByName("DATA")->AsEntity();
    auto* forest = data->FindElementByName("LESY")->As<Tgis_ForestModel>();
    Tgis_PorostniSkupina* g = forest->FindOrCreateSkupinaByPath(412, 1, 2, "b", "1", "2b2");
    TElement* tez = g ? g->AsEntity()->FindElementByClass(Tgis_TezbaCollection::StaticClass()) : nullptr;
    TElement* area = tez ? tez->AsEntity()->FindElementByClass(TTEZPlocha::StaticClass()) : nullptr;
    return area ? area->As<TTEZPlocha>() : nullptr;
  }
};

TEST_F(TezMapTest, TheTezbaButtonEditsTheFellingAreaOfTheSelectedGroup) {
  ASSERT_NE(Window(), nullptr);
  TFrameSelectionTool* vyber = Selection();
  ASSERT_NE(vyber, nullptr);
  auto* dialog = WindowTool("AtributyTez") ? WindowTool("AtributyTez")->As<TTezPDialog>() : nullptr;
  ASSERT_NE(dialog, nullptr);
  TTEZPlocha* felling = Felling();
  ASSERT_NE(felling, nullptr);
  ASSERT_EQ(felling->Nalehavost, 1);
  // The program's folder holds the data, "Srafy.txt" with it; the test
  // program's does not.
  SetServiceDirectory(base.string());

  // Inside the felling area of 2b2.
  testing::ClickAt(vyber, Window(), -720550, -1050160);
  Deliver();
  ASSERT_NE(vyber->GetOutput(), nullptr);

  struct Row {
    const char* button;
    int32_t nalehavost;
    int32_t znacka;
  };
  for (const Row& row : {Row{"b_Storno", 1, 1007}, Row{"b_OK", 3, 1002}}) {
    SCOPED_TRACE(row.button);
    std::string heading, symbol;
    int32_t pictures = 0;
    DialogDriver::Instance().Queue(DialogAnswer()
                                       .Do([&](IForm& form) {
                                         heading = form.FindControl("l_Skupina")->Caption();
                                         symbol = form.FindControl("ComboSRF")->Caption();
                                         pictures = static_cast<int32_t>(form.FindControl("ComboSRF")->Items().size());
                                         if (std::getenv("SULKA_SAVE_IMAGES"))
                                           form.GrabToFile(std::string(std::getenv("SULKA_SAVE_IMAGES")) + "/tezmap.png");
                                       })
                                       .SetText("ed_Nalehavost", "3")
                                       .SetItemIndex("ComboSRF", 2)
                                       .Click(row.button));
    RunButton("Mapa_AtributyTez.zof");
    EXPECT_EQ(DialogDriver::Instance().Pending(), 0u);
    EXPECT_EQ(heading, "412 2 b 1 2b2");
    EXPECT_EQ(symbol, "1007");
    EXPECT_EQ(pictures, 10);
    EXPECT_EQ(felling->Nalehavost, row.nalehavost);
    EXPECT_EQ(felling->Znacka, row.znacka);
  }
  if (std::getenv("SULKA_SAVE_IMAGES")) Picture("tezmap_window.png");
  for (const std::string& t : services.ui.Texts()) ADD_FAILURE() << t;
}

}  // namespace
}  // namespace sulka
