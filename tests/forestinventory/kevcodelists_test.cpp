// The code lists of a Kev 98 source handed to the unit's code-list holders.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/elements/owned.h"
#include "core/elements/propertytext.h"
#include "forestdata/codelists/codes/ciselnik.h"
#include "forestdata/codelists/tables/ownerrows.h"
#include "forestdata/codelists/tables/planrows.h"
#include "forestdata/codelists/tables/plansets.h"
#include "forestdata/inventory/kev98/codelists.h"
#include "forestdata/inventory/kev98/datamodule.h"
#include "support/forestinventory/kevunit.h"
#include "support/platform/headlessservices.h"
#include "sourcefixture.h"
#include "tables/table.h"

namespace sulka {
namespace {

TEST(KevCodeLists, HolderTakesTheModulesTables) {
  ScopedHeadlessServices services;
  KevSourceFixture src;
  src.AddSmallUnit();
  TOvr98 dm;
  Owned<tciselnik> holder = MakeOwned<tciselnik>();
  InitFromOvr98(*holder, dm);
  const std::pair<CodeTable, const char*> cases[] = {
      {CodeTable::tb_OLH, "TB_OLH"}, {CodeTable::Tb_HS, "TB_HS"}, {CodeTable::Tb_Ktg, "Tb_kategorie"},
      {CodeTable::tb_Katastry, "TB_KATAStry"}, {CodeTable::Tb_PorZvlSt, "Tb_porZvlSt"}};
  for (const auto& [table, component] : cases) {
    SCOPED_TRACE(component);
    Table* expected = dm.FindComponent(component);
    ASSERT_NE(expected, nullptr);
    EXPECT_EQ(holder->GetTable(table), expected);
  }
}

std::vector<std::string> Values(TLesniMnozina* set, std::string_view prop) {
  std::vector<std::string> out;
  for (TElement* e : set->Children())
    if (GetPropIndexByName(e, prop) >= 0) out.push_back(GetPropTextByName(e, prop));
  return out;
}

TEST(KevCodeLists, SetsLoadFromTheManagementSetTables) {
  ScopedHeadlessServices services;
  KevSourceFixture src;
  WriteKevUnit(src.Data(), src.Phs());
  TOvr98 dm;
  Owned<TCiselFenra> fenra = MakeOwned<TCiselFenra>();
  NactiCiselniky_DB98(*fenra, dm);
  // The protected areas always hold the row of code 0.
  const auto schu = Values(fenra->CisSCHUMN.get(), "SCHU_KOD");
  EXPECT_NE(std::find(schu.begin(), schu.end(), "0"), schu.end());
  const auto org2 = Values(fenra->OrgUr2MN.get(), "Popis");
  EXPECT_NE(std::find(org2.begin(), org2.end(), "Revír Křižánky"), org2.end());
  // Loading again leaves the managers and management sets as they were.
  const int managers = fenra->OLHMN->GetPocetPrvku(), sets = fenra->CisHsMN->GetPocetPrvku();
  NactiCiselniky_DB98(*fenra, dm);
  EXPECT_EQ(fenra->OLHMN->GetPocetPrvku(), managers);
  EXPECT_EQ(fenra->CisHsMN->GetPocetPrvku(), sets);
}

}  // namespace
}  // namespace sulka
