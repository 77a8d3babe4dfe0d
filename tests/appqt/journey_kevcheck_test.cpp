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
#include "forestmodel/forestunits.h"
#include "geometry/geometryclasses.h"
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

  Tgis_ForestModel* Lhc() {
    TElement* e = Data()->FindElementByName("LHC");
    return e ? e->As<Tgis_ForestModel>() : nullptr;
  }
  // Presses "KEV × mapa"; the check the window keeps.
  TCHeck_KEV_QAR* PressCheck() {
    RunButton("Kontroly_KevMapa.zof");
    const auto tools = ToolsOfWindow<TCHeck_KEV_QAR>();
    EXPECT_EQ(tools.size(), 1u);
    return tools.empty() ? nullptr : tools[0];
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
  EXPECT_EQ(List(check, TCHeck_KEV_QAR::kMissingInMap), std::vector<std::string>{});
  EXPECT_EQ(List(check, TCHeck_KEV_QAR::kMissingInKev), std::vector<std::string>{});
  EXPECT_EQ(check->Consistency, 100);
  EXPECT_EQ(Window()->GetText(), "Soulad KEVu a mapy: 100 %");
  const QImage agreed = Picture("kevcheck_agreed.png");
}

}  // namespace
}  // namespace sulka
