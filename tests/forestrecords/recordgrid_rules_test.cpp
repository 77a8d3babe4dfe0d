// The record grid with the real cursor rules of a running world: Enter on
// a stand group's cell jumps where a first-pass rule says, and its deferred
// Enter action runs only when the posted message arrives.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/elements/classbuilder.h"
#include "core/elements/owned.h"
#include "core/tools/world.h"
#include "forestdata/codelists/base/propertydesc.h"
#include "forestdata/records/grid/recordgrid.h"
#include "forestdata/records/model/records.h"
#include "forestdata/records/rules/cursorrules.h"
#include "support/core/scriptworld.h"
#include "tables/table.h"
#include "unitfixture.h"

namespace sulka::testing {

// The open unit as the rules find it: "TLesniCelek" publishing LHC.
class TGridRulesUnit : public TOwnerEntity {
  SULKA_CLASS(TGridRulesUnit, TOwnerEntity)
 public:
  TGridRulesUnit() = default;
  TLHC* lhc = nullptr;
};

SULKA_DEFINE_CLASS(TGridRulesUnit, "RecordGridTest") {
  b.Object<TLHC, &TGridRulesUnit::lhc, &TGridRulesUnit::lhc>("LHC");
}

namespace {

class RecordGridRulesTest : public UnitTest {
 protected:
  void SetUp() override {
    UnitTest::SetUp();
    group = AddGroup(por, "1", 2.0);
    group->TER_TYP = "14";
    group->GetEtazMN()->SetNovyPrvek("1");
    storey = group->GetEtaz();
    storey->SetETAZ("1");
    AddGroup(por, "2", 1.0);
    script = std::make_unique<ScriptWorld>();
    TObjectModel* model = script->world->GetObjectModel();
    auto* unit = new TGridRulesUnit();
    unit->SetName("TLesniCelek");
    unit->lhc = lhc;
    model->SetNextElement(unit);
    auto* root = new TPohybKurzoru();
    root->SetName("PohybKurzoru");
    model->SetNextElement(root);
    entry = new TPohybKurzoru();
    entry->SetName("GridPsk#PSK");
    root->SetNextElement(entry);

    grid = MakeOwned<TStringGridMuj>();
    grid->SetName("GridPsk");
    grid->FObLesMN = por->GetPorostniSkupinaMN();
    grid->BuildColumnsIfMissing();
    for (TElement* e : grid->Columns()->Children())
      if (auto* d = e->As<TVlastnostiSloupcu>()) d->Visible = d->PropName == "PSK" || d->PropName == "TER_TYP" || d->PropName == "DAN";
    grid->BuildColumns();
    grid->FillFromMnozina();
  }
  void TearDown() override {
    grid.reset();
    script.reset();
    UnitTest::TearDown();
  }
  void Rule(TPodminkaSkoku* rule, const std::string& podminka, const std::string& name) {
    rule->Podminka = podminka;
    entry->SetNextElement(rule);
    if (rule->Is<TAkcePoEntru>() || rule->Is<TAkcePoEntruIhned>() || rule->Is<TAkcePoExitu>()) {
      rule->SetName(name);
      return;
    }
    auto* button = new TOkynkoTlacitko();
    button->SetName(name);
    rule->SetNextElement(button);
  }

  std::unique_ptr<ScriptWorld> script;
  TPorostniSkupina* group = nullptr;
  TEtaz* storey = nullptr;
  TEntity* entry = nullptr;
  Owned<TStringGridMuj> grid;
};

TEST_F(RecordGridRulesTest, EnterJumpsByTheRulesAndRunsTheEnterActionWhenItsMessageArrives) {
  Rule(new TPodminkaSkoku(), "TER_TYP = '99'::NAPRED", "GridPsk#TER_TYP");
  Rule(new TPodminkaSkoku(), "TER_TYP = '14'::NAPRED", "GridPsk#DAN");
  Rule(new TAkcePoEntru(), "VZDY", "PridejZalesneni");
  const int32_t row = [&] {
    for (int32_t r = 1; r < grid->RowCount(); ++r)
      if (grid->RowRecord(r) == group) return r;
    return -1;
  }();
  ASSERT_GT(row, 0);
  grid->SetRow(row);
  grid->SetCol(grid->ColumnOfProperty("PSK"));
  grid->KeyPress(U'\r');
  EXPECT_EQ(grid->Col(), grid->ColumnOfProperty("DAN"));
  EXPECT_EQ(grid->Row(), row);
  EXPECT_EQ(storey->GetZalesneniMN()->GetCount(), 0);  // deferred
  services.pump.ProcessMessages();
  EXPECT_EQ(storey->GetZalesneniMN()->GetCount(), 1);
  EXPECT_TRUE(grid->MessageElement()->AkcePoEntruProbehly);
}

}  // namespace
}  // namespace sulka::testing
