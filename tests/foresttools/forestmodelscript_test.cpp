// The unit-geometry, join, duplicate and clean-up tools as command scripts
// reach them: by the names and positional arguments they publish only.

#include <gtest/gtest.h>

#include <string>

#include "core/elements/owned.h"
#include "forestmodel/forestunits.h"
#include "geometry/rectentity.h"
#include "forest_tools_fixture.h"

namespace sulka::testing {
namespace {

class ForestModelScriptTest : public ScriptTest<ForestModelToolsTest> {
 protected:
  void SetUp() override {
    ForestModelToolsTest::SetUp();
    script.emplace(world->GetObjectModel());
  }
};

TEST_F(ForestModelScriptTest, EveryToolRunsByItsPublishedNames) {
  DetailGrid g = Grid({"Aa1Aa2Ab1", "Aa1Aa3Ba1"});
  Run({
      "g : TCreateLHCGeometry",
      "g = CREATE(CreateLHCGeometry)",
      "g.ForestModel = DATA.LESY",
      "g.LIN_DET = DATA.LIN_DET",
      "g.ARE_Unit = DATA.ARE_Unit",
      "g.LIN_Unit = DATA.LIN_Unit",
      "g.UnitClassName = 'Tgis_Porost'",
      "g.UnitColor = '3'",
      "g.Comment = 'Porosty'",
      "g.WithoutFinishPrompt = 'TRUE'",
      "g.DOIT()",
  });
  EXPECT_EQ(One("g.Error"), "0");
  EXPECT_EQ(One("g.UpdatedUnits"), "3");
  EXPECT_EQ(One("g.BoundaryLines"), "13");
  EXPECT_EQ(g.areUnit->GetCount(), 3);
  EXPECT_TRUE(services.ui.Texts().empty());

  // A second model under ZDROJ: stand Ab again, with a group of its own,
  // selected for the duplicate; then joined whole, and cleaned.
  auto* zdroj = new TOwnerEntity();
  zdroj->SetName("ZDROJ");
  world->GetObjectModel()->SetNextElement(zdroj);
  auto* source = new Tgis_ForestModel();
  source->SetName("LESY");
  zdroj->SetNextElement(source);
  Tgis_PorostniSkupina* extra = source->FindOrCreateSkupinaByPath(1, 1, 1, "A", "b", "2");
  auto* select = new TRectEntity();
  select->SetName("VYBER");
  zdroj->SetNextElement(select);
  select->AddElement(extra);
  Run({
      "d : TDuplicateForestModelForSelect",
      "d = CREATE(DuplicateForestModelForSelect)",
      "d.ForestModel = DATA.LESY",
      "d.Select = ZDROJ.VYBER",
      "d.DETAreas = DATA.ARE_DET",
      "d.DOIT()",
  });
  EXPECT_EQ(One("d.Error"), "0");
  Tgis_Porost* ab = g.Group(2, 0)->Get_Porost();
  ASSERT_EQ(ab->ItemCount(), 2);
  // The copy joins the detail layer, geometry or not.
  EXPECT_EQ(g.areDet->GetCount(), 6);
  // Positional: the selection, the layers, stands selected: not a stand.
  One("DATA.LESY.DuplicateForestModelForSelect(ZDROJ.VYBER, DATA.ARE_DET, DATA.ARE_Unit, 'TRUE')");
  EXPECT_EQ(LastBox(), "FM por Chybný typ výběru!");

  One("DATA.LESY.JoinForestModel(ZDROJ.LESY)");
  // Sub-compartment A now twice in the compartment.
  EXPECT_EQ(g.model->FindOrCreateOddeleni(1)->ItemCount(), 3);
  services.ui.Clear();
  Run({
      "u : TSolveForestModelMishMash",
      "u = CREATE(SolveForestModelMishMash)",
      "u.ForestModel = DATA.LESY",
      "u.ZAKAreas = DATA.ARE_Unit",
      "u.DETAreas = DATA.ARE_DET",
      "u.FreeEmptyItems = 'TRUE'",
      "u.DOIT()",
  });
  // The joined A merged into the first, its stand b into the first b and
  // its group 2 into the copy; the copy, without geometry, was freed.
  EXPECT_EQ(One("u.Error"), "3");
  EXPECT_EQ(One("u.FreedUnits"), "1");
  EXPECT_EQ(g.model->FindOrCreateOddeleni(1)->ItemCount(), 2);
  EXPECT_EQ(ab->ItemCount(), 1);
  EXPECT_EQ(LastBox(), "V modelu LHC bylo odstraněno 3 duplicit a myšmašů a 1 prázdných jednotek");
}

}  // namespace
}  // namespace sulka::testing
