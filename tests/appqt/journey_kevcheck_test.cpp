// "KEV × mapa" of the sample map window's "Kontroly" bar: the forest model
// built from the sample block's layers against the sample Kev 98 unit, as
// a planner runs it after building the model, after deleting a stand group
// and after drawing an area the inventory does not know.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <QImage>

#include "checks/framework/kevqar.h"
#include "core/tools/world.h"
#include "forestdata/inventory/unit/programfolder.h"
#include "forestmodel/forestunits.h"
#include "geometry/geometryclasses.h"
// The service folder the fixture saves and restores.
#include "render/drawing/strokefont.h"
#include "shell/patternmonitor.h"
#include "ui/widgets.h"
#include "kevflags_fixture.h"
#include "samplemap_fixture.h"

namespace sulka {
namespace {

std::vector<std::string> Names(TElement* list) {
  std::vector<std::string> out;
  if (TEntity* e = list ? list->AsEntity() : nullptr)
    for (TElement* c : e->Children()) out.push_back(c->GetName());
  return out;
}

class KevCheckJourney : public testing::SampleMapWindowTest {
 protected:
  KevCheckJourney() : SampleMapWindowTest("sulka-kevcheck") {}
  // The copy of data/ stands for the program's folder, as the installed
  // program has its code lists and "gmr.ini" beside it.
  void SetUp() override {
    SampleMapWindowTest::SetUp();
    SetInventoryProgramFolder(base.string());
  }
  void TearDown() override {
    SetInventoryProgramFolder("");
    SampleMapWindowTest::TearDown();
  }

  // The check opens the sample unit, which raises the Kev module's flags.
  testing::KevFlagsKept kevFlags;
  ScopedDialogDriver driver;

  Tgis_ForestModel* Lhc() {
    TElement* e = Data()->FindElementByName("LHC");
    return e ? e->As<Tgis_ForestModel>() : nullptr;
  }
  // Presses "KEV × mapa" and takes the unit the folder window offers (the
  // sample unit beside the program, then the one taken last); the check
  // the window keeps.
  TCHeck_KEV_QAR* PressCheck() {
    driver->Queue().Expect("KEV × mapa: lesní celek").Result(1);
    EXPECT_TRUE(PressAction("Kontroly_KevMapa.zof"));
    EXPECT_EQ(driver->Pending(), 0u);
    const auto tools = ToolsOfWindow<TCHeck_KEV_QAR>();
    EXPECT_EQ(tools.size(), 1u);
    return tools.empty() ? nullptr : tools[0];
  }
  // The model's stand groups, in its order.
  std::vector<Tgis_PorostniSkupina*> Groups() {
    std::vector<Tgis_PorostniSkupina*> out;
    std::vector<TElement*> open{Lhc()};
    while (!open.empty()) {
      TElement* e = open.back();
      open.pop_back();
      if (auto* g = e->As<Tgis_PorostniSkupina>()) {
        out.push_back(g);
        continue;
      }
      if (TEntity* c = e->AsEntity())
        for (auto it = c->Children().rbegin(); it != c->Children().rend(); ++it)
          if (*it) open.push_back(*it);
    }
    return out;
  }
  Tgis_PorostniSkupina* Group(int odd, const std::string& dil, const std::string& por, const std::string& name) {
    for (Tgis_PorostniSkupina* g : Groups())
      if (g->GetOddeleni() == odd && g->Get_Dilec() && g->Get_Dilec()->GetName() == dil && g->Get_Porost() &&
          g->Get_Porost()->GetName() == por && g->GetName() == name)
        return g;
    return nullptr;
  }
  TElement* Hatched() {
    const auto monitors = ToolsNamed("MONITORS");
    if (monitors.empty()) return nullptr;
    TTool* srafy = monitors[0]->As<TTechnology>()->FindTool("Srafy");
    return srafy ? srafy->As<TPatternMonitor>()->GetElement() : nullptr;
  }
  std::vector<std::string> List(TCHeck_KEV_QAR* check, const char* name) {
    TEntity* tree = check->GetOutput() ? check->GetOutput()->AsEntity() : nullptr;
    return tree ? Names(tree->FindElementByName(name)) : std::vector<std::string>{};
  }
};

TEST_F(KevCheckJourney, TheSampleAgreesAndEveryDifferenceShows) {
  ASSERT_NE(Window(), nullptr);
  RunButton("Model_Lesy.zof");
  ASSERT_NE(Lhc(), nullptr);
  TCHeck_KEV_QAR* check = PressCheck();
  ASSERT_NE(check, nullptr);
  EXPECT_TRUE(services.ui.Texts().empty()) << services.ui.Texts().front();
  // Every item of the unit is on the map. The block carries no unit number,
  // so the model built from it is unit 0, not the plan's 611001: said, and
  // the walk goes on in the model's only unit.
  EXPECT_EQ(List(check, TCHeck_KEV_QAR::kMissingInMap), std::vector<std::string>{"! číslo LHC KEV 611001 QAR 0"});
  EXPECT_EQ(List(check, TCHeck_KEV_QAR::kMissingInKev), std::vector<std::string>{});
  EXPECT_EQ(check->Consistency, 100);
  EXPECT_EQ(Window()->GetText(), "Soulad KEVu a mapy: 100 %");
  const QImage agreed = Picture("kevcheck_agreed.png");

  // Stand 0 of 2b (the clearing) deleted from the map: its line, and one
  // item of five missing.
  Tgis_PorostniSkupina* clearing = Group(2, "b", "0", "0");
  ASSERT_NE(clearing, nullptr);
  const int32_t lhc = clearing->Get_LHC()->GetCislo();
  const int32_t ls = clearing->Get_LS()->GetCislo();
  clearing->Free();
  Deliver();
  check = PressCheck();
  ASSERT_NE(check, nullptr);
  EXPECT_EQ(List(check, TCHeck_KEV_QAR::kMissingInMap),
            (std::vector<std::string>{"! číslo LHC KEV 611001 QAR 0", "PSK 2 b 0 0"}));
  EXPECT_EQ(check->Consistency, 80);
  EXPECT_EQ(Window()->GetText(), "Soulad KEVu a mapy: 80 %");

  // An area drawn into stand 1 of 1a that the inventory does not know:
  // listed and hatched.
  Tgis_PorostniSkupina* first = Group(1, "a", "1", "1");
  ASSERT_NE(first, nullptr);
  const double x0 = first->GetMinX(), y0 = first->GetMinY(), w = first->GetWidth(), h = first->GetHeight();
  Tgis_PorostniSkupina* extra = Lhc()->FindOrCreateSkupinaByPath(lhc, ls, 1, "a", "1", "9");
  auto* area = new TAreaElement();
  area->AddXY(x0 + w * 0.4, y0 + h * 0.4);
  area->AddXY(x0 + w * 0.4, y0 + h * 0.6);
  area->AddXY(x0 + w * 0.6, y0 + h * 0.6);
  area->AddXY(x0 + w * 0.6, y0 + h * 0.4);
  area->RecalculateBoundsFromCoords();
  extra->SetGeometry(area);
  extra->RecalculateBounds();
  const QImage before = Picture("kevcheck_extra_before.png");
  check = PressCheck();
  ASSERT_NE(check, nullptr);
  EXPECT_EQ(List(check, TCHeck_KEV_QAR::kMissingInKev), std::vector<std::string>{"1 a 1 9"});
  EXPECT_EQ(check->Consistency, 80);
  ASSERT_NE(Hatched(), nullptr);
  EXPECT_EQ(Hatched()->GetName(), TCHeck_KEV_QAR::kMissingInKev);
  EXPECT_EQ(Hatched()->AsEntity()->GetCount(), 1);
  const QImage hatched = Picture("kevcheck_extra_hatched.png");
  EXPECT_NE(hatched, before);
}

// The planner closes the folder window without choosing: no check runs and
// the status line says why.
TEST_F(KevCheckJourney, WithoutAUnitNothingIsCompared) {
  ASSERT_NE(Window(), nullptr);
  RunButton("Model_Lesy.zof");
  ASSERT_NE(Lhc(), nullptr);
  driver->Queue().Expect("KEV × mapa: lesní celek").Result(2);
  ASSERT_TRUE(PressAction("Kontroly_KevMapa.zof"));
  EXPECT_TRUE(ToolsOfWindow<TCHeck_KEV_QAR>().empty());
  EXPECT_EQ(Window()->GetText(), "KEV × mapa: lesní celek nebyl vybrán, kontrola neproběhla.");
  EXPECT_TRUE(services.ui.Texts().empty()) << services.ui.Texts().front();
}

}  // namespace
}  // namespace sulka
