// The data-entry behaviour the Kev 98 data module binds to its species
// table and proposal views: which events are bound when, what inserting and
// posting rows through the module then does, and that the unit writer
// leaves the behaviour bound whole however writing ends.

#include <gtest/gtest.h>

#include <string>

#include "core/elements/owned.h"
#include "forestdata/inventory/kev98/datamodule.h"
#include "forestdata/inventory/kev98/reader.h"
#include "forestdata/inventory/kev98/writer.h"
#include "forestdata/records/model/records.h"
#include "sourcefixture.h"
#include "support/platform/headlessservices.h"
#include "tables/field.h"
#include "tables/table.h"

namespace sulka {
namespace {

using U = TOvr98::Udalost;

class KevDataEntry : public ::testing::Test {
 protected:
  ScopedHeadlessServices services;
};

struct Bound {
  Table* TOvr98::*table;
  U event;
  bool atCreation;
};

TEST_F(KevDataEntry, TheModuleBindsItsBehaviourAndTheWriterBindsItWhole) {
  KevSourceFixture source;
  source.AddSmallUnit();
  TOvr98 module;
  const Bound rows[] = {
      {&TOvr98::TB_DR, U::AfterOpen, true},         {&TOvr98::TB_DR, U::BeforeInsert, true},
      {&TOvr98::TB_DR, U::AfterPost, true},         {&TOvr98::TB_NAVRH, U::AfterInsert, true},
      {&TOvr98::TB_NAVRH, U::BeforeInsert, true},   {&TOvr98::TB_NAVRH, U::AfterPost, true},
      {&TOvr98::TB_TEZOB, U::AfterOpen, true},      {&TOvr98::TB_TEZOB, U::AfterPost, true},
      {&TOvr98::TB_TEZOB, U::AfterInsert, false},   {&TOvr98::TB_ZAL, U::AfterOpen, true},
      {&TOvr98::TB_ZAL, U::AfterPost, true},        {&TOvr98::TB_Pror, U::AfterPost, false},
  };
  for (const Bound& b : rows) {
    SCOPED_TRACE(static_cast<int>(b.event));
    EXPECT_EQ(module.MaUdalost(*(module.*b.table), b.event), b.atCreation);
  }
  // A compartment written: everything bound, the felling's after-insert too.
  module.TB_ODD->First();
  TOddeleni* odd = nullptr;
  NactiOddeleni_DB98(odd, module, false);
  Owned<TOddeleni> held(odd);
  UlozOddeleni_DB98(*odd, module, false);
  EXPECT_TRUE(module.MaUdalost(*module.TB_TEZOB, U::AfterInsert));
  EXPECT_TRUE(module.MaUdalost(*module.TB_DR, U::AfterPost));
  EXPECT_FALSE(module.MaUdalost(*module.TB_Pror, U::AfterPost));
}

// A species posted under a storey whose thinning rows are fewer than its
// species gets its thinning row, filled for it.
TEST_F(KevDataEntry, APostedSpeciesGetsItsThinningRow) {
  KevSourceFixture source;
  source.AddSmallUnit();  // storey 1: VEK 40, species SM
  source.AddRow("NAVRH.DB", {{"Vazba", 1.0}, {"ID", 1.0}, {"N_Druh_vykonu", int64_t{11}},
                             {"N_Zkratka_dreviny", std::string("SM")}});
  source.AddRow("ID.DB", {{"Tabulka", std::string("NAVRH")}, {"ID", 1.0}});
  TOvr98 module;
  module.TB_ODD->First();
  module.OmezNavrhyNaEtaz();
  ASSERT_EQ(module.TB_NAVRH->RecordCount(), 1);
  module.PridejDrevinu();
  module.TB_DR->FieldByName("DR_ZKR").SetAsString("BK");
  ASSERT_TRUE(module.PostRow(*module.TB_DR));
  ASSERT_EQ(module.TB_NAVRH->RecordCount(), 2);
  module.TB_NAVRH->Last();
  const Table& v = *module.TB_NAVRH;
  EXPECT_EQ(v.FieldByName("N_Zkratka_dreviny").AsString(), "BK");
  EXPECT_EQ(v.FieldByName("N_Druh_vykonu").AsInteger(), 11);
  EXPECT_EQ(v.FieldByName("N_Nalehavost").AsString(), "1");  // a storey of 40 years
  EXPECT_EQ(v.FieldByName("Pocet_Zasahu").AsInteger(), 1);
  EXPECT_EQ(v.FieldByName("Vazba").AsInteger(), 1);
  EXPECT_EQ(v.FieldByName("ID").AsInteger(), 2);
  EXPECT_EQ(source.Counter("NAVRH"), 2);
  // A storey without a regeneration felling gets no felling row.
  EXPECT_EQ(module.TB_TEZOB->RecordCount(), 0);
}

// Inserting after a row left without its species replaces that row.
TEST_F(KevDataEntry, ARowWithoutItsSpeciesGoesWhenTheNextIsInserted) {
  KevSourceFixture source;
  source.AddSmallUnit();
  TOvr98 module;
  module.TB_ODD->First();
  module.PridejDrevinu();
  ASSERT_TRUE(module.PostRow(*module.TB_DR));  // no species code
  module.OdpojUdalosti();
  ASSERT_EQ(module.TB_DR->RecordCount(), 2);
  module.PripojUdalosti();
  module.VlozRadek(*module.TB_DR);
  module.TB_DR->Cancel();
  EXPECT_EQ(module.TB_DR->RecordCount(), 1);
  EXPECT_EQ(module.TB_DR->FieldByName("DR_ZKR").AsString(), "SM");
}

}  // namespace
}  // namespace sulka
