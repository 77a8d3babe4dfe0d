// The code lists of a Kev 98 source handed to the unit's code-list holders.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "core/elements/owned.h"
#include "core/elements/propertytext.h"
#include "forestdata/codelists/codes/ciselnik.h"
#include "forestdata/codelists/tables/ownerrows.h"
#include "forestdata/codelists/tables/planrows.h"
#include "forestdata/codelists/tables/plansets.h"
#include "forestdata/inventory/kev98/codelists.h"
#include "forestdata/inventory/kev98/datamodule.h"
#include "forestdata/inventory/kev98/kevtables.h"
#include "forestdata/inventory/kev98/reader.h"
#include "forestdata/inventory/unit/lesnicelek.h"
#include "forestdata/records/model/records.h"
#include "tables/field.h"
#include "tables/fielddefs.h"
#include "support/forestinventory/kevunit.h"
#include "support/platform/headlessservices.h"
#include "sourcefixture.h"
#include "tables/table.h"

namespace sulka {
namespace {

// Runs the loaders, the writers and the map merge for code lists against small Paradox folders
// generated for each test. A TOvr98 module is created once the folder's tables exist, its tables
// go into a tciselnik holder or its rows into the sets of a TCiselFenra, and the tests compare
// those with the module or with literal texts. In the other direction the sets are written out,
// the module's code tables are closed, and the files are read back through separate Table objects.
// ValuesOf, MakeTable and ColumnTexts serve several of the tests. Messages are collected by the
// headless services, so a test that checks them clears earlier ones first or starts with none.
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
    // Stops here on a null component, because a holder that also returned null would otherwise
    // pass the comparison below.
    ASSERT_NE(expected, nullptr);
    EXPECT_EQ(holder->GetTable(table), expected);
  }
}

// The registration installs the loader: a unit opened from a Kev folder
// looks its codes up in the folder's own tables.
TEST(KevCodeLists, AnOpenedUnitsHolderHasTheFoldersTables) {
  ScopedHeadlessServices services;
  KevSourceFixture src;
  src.AddSmallUnit();
  Owned<TLesniCelek> unit = MakeOwned<TLesniCelek>();
  // The kind of data has to be known before Reload, which then reads the folder and leaves the
  // unit with the holder checked below.
  unit->DetectDataKind(false, src.Data(), false);
  ASSERT_TRUE(unit->Reload());
  auto* holder = dynamic_cast<tciselnik*>(unit->GetCiselnik());
  ASSERT_NE(holder, nullptr);
  EXPECT_EQ(holder->GetTable(CodeTable::tb_OLH), unit->GetOvr98()->FindComponent("TB_OLH"));
}

// A program code list the module could not open is not handed over: the
// holder keeps its own, which answers without a text instead of failing.
TEST(KevCodeLists, HolderKeepsItsOwnForACodeListTheModuleCouldNotOpen) {
  ScopedHeadlessServices services;
  KevSourceOptions o;
  // Only this one table is left out, so the last check can show that its neighbour Tb_SLT still
  // comes from the module.
  o.Missing = {"CIS_LT.DB"};
  KevSourceFixture src(o);
  src.AddSmallUnit();
  TOvr98 dm;
  Owned<tciselnik> holder = MakeOwned<tciselnik>();
  InitFromOvr98(*holder, dm);
  EXPECT_NE(holder->GetTable(CodeTable::Tb_LT), dm.FindComponent("Tb_LT"));
  // Searching backwards from position 0 can match only at the very start, so this tests that the
  // answer begins with the marker, whatever text follows it.
  EXPECT_EQ(LookupCodeText(holder->GetTable(CodeTable::Tb_LT), "LT", "1A", "POPIS").rfind("*zz", 0), 0u);
  EXPECT_EQ(holder->GetTable(CodeTable::Tb_SLT), dm.FindComponent("Tb_SLT"));
}

// Collects one property from the direct children, in the order of the set. An element without the
// property is skipped, while one with an empty text still gives an entry, so the result can be
// shorter than the set but never hides an empty value.
std::vector<std::string> ValuesOf(TLesniMnozina* set, std::string_view prop) {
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
  const auto schu = ValuesOf(fenra->CisSCHUMN.get(), "SCHU_KOD");
  EXPECT_NE(std::find(schu.begin(), schu.end(), "0"), schu.end());
  const auto org2 = ValuesOf(fenra->OrgUr2MN.get(), "Popis");
  EXPECT_NE(std::find(org2.begin(), org2.end(), "Revír Křižánky"), org2.end());
  // Loading again leaves the managers and management sets as they were.
  const int managers = fenra->OLHMN->GetPocetPrvku(), sets = fenra->CisHsMN->GetPocetPrvku();
  // The same sets and the same module are used again, so a loader that appended managers or
  // management sets without looking would raise the counts taken just before.
  NactiCiselniky_DB98(*fenra, dm);
  EXPECT_EQ(fenra->OLHMN->GetPocetPrvku(), managers);
  EXPECT_EQ(fenra->CisHsMN->GetPocetPrvku(), sets);
}

using CodeRow = std::vector<std::pair<std::string, TableValue>>;

// A Paradox table of the test's own, replacing any older one.
void MakeTable(const std::string& path, const FieldDefs& defs, const std::vector<CodeRow>& rows) {
  // The file is created from the definitions before it is opened, and each row is posted by
  // itself. A row names its columns, so it may give them in another order than the definitions or
  // leave some out.
  Table t;
  t.SetTableName(path);
  t.CreateTable(defs);
  t.Open();
  for (const CodeRow& row : rows) {
    t.Append();
    for (const auto& [name, value] : row) t.FieldByName(name).SetValue(value);
    t.Post();
  }
}

// Reads through its own read-only Table rather than the module, so the result is what the file
// holds. One entry is returned per row, in table order, so comparing the whole vector also checks
// the number of rows and their order.
std::vector<std::string> ColumnTexts(const std::string& path, std::string_view column) {
  Table t;
  t.SetTableName(path);
  t.ReadOnly = true;
  t.Open();
  std::vector<std::string> out;
  for (t.First(); !t.Eof(); t.Next()) out.push_back(t.FieldByName(column).AsString());
  return out;
}

TEST(KevCodeLists, MinimumShareForestTypes) {
  // A comma and the blank after it each leave a "$", giving "5S$$5B", while two blanks in a row
  // leave only one. Blanks at either end vanish. An X behind another type or behind a "$" is
  // dropped together with that "$", but an X that is the whole text stays.
  const std::pair<const char*, const char*> cases[] = {
      {"5S,5B", "5S$5B"}, {"5S, 5B", "5S$$5B"}, {"5S  5B", "5S$5B"}, {" 5S 5B$X ", "5S$5B"},
      {"5S,X", "5S"},     {"X", "X"},           {"$X", ""},          {"", ""}};
  // The quotes around the input make leading and trailing blanks visible in a failure message.
  for (const auto& [lt, expected] : cases) EXPECT_EQ(MzdLtSlt(lt), expected) << '"' << lt << '"';
}

TEST(KevCodeLists, MinimumSharesAndThinningLoadEachTime) {
  ScopedHeadlessServices services;
  KevSourceFixture src;
  WriteKevUnit(src.Data(), src.Phs());
  TOvr98 dm;
  Owned<TCiselFenra> fenra = MakeOwned<TCiselFenra>();
  NactiCiselniky_DB98(*fenra, dm);
  // MEL_DREV: management set 45, 20 %, BK and JD on 5S and 5B: one row per
  // species and forest type.
  std::vector<std::string> pairs;
  for (TElement* e : fenra->MZDHospSoubMN->Children()) {
    auto* r = dynamic_cast<TMZDHospSoub*>(e);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->CISLO_HS, 45);
    EXPECT_EQ(r->MZD, 20);
    pairs.push_back(r->DR_ZKR + "/" + r->LT_SLT);
  }
  // Sorted so that the comparison depends on the pairs alone and not on the order in which the
  // loader made them: 2 species times 2 forest types give 4.
  std::sort(pairs.begin(), pairs.end());
  EXPECT_EQ(pairs, (std::vector<std::string>{"BK/5B", "BK/5S", "JD/5B", "JD/5S"}));
  // Has to stop the test on a mismatch, since front() on an empty set is undefined.
  ASSERT_EQ(fenra->ProbirkaPhsMN->GetPocetPrvku(), 1);
  auto* sm = dynamic_cast<TProbirkaPhs*>(fenra->ProbirkaPhsMN->Children().front());
  ASSERT_NE(sm, nullptr);
  EXPECT_EQ(sm->Drevina, "SM");
  EXPECT_EQ(sm->ProcTV[0], 20);  // the current column, not Proc06_10
  // A second load adds the rows again.
  NactiCiselniky_DB98(*fenra, dm);
  // These two sets are appended to, unlike the managers and management sets: 4 rows and 4 more
  // make 8, and the single thinning row becomes 2.
  EXPECT_EQ(fenra->MZDHospSoubMN->GetPocetPrvku(), 8);
  EXPECT_EQ(fenra->ProbirkaPhsMN->GetPocetPrvku(), 2);
}

TEST(KevCodeLists, OlderThinningTableAndNoThinningTable) {
  ScopedHeadlessServices services;
  KevSourceFixture src;
  WriteKevUnit(src.Data(), src.Phs());
  const std::string probir = KevTablePath(src.Phs(), "Probir.DB");
  FieldDefs defs = {{"DREVINA", FieldType::String, 3}, {"PODMINKA", FieldType::String, 20}};
  CodeRow row = {{"DREVINA", std::string("BK")}, {"PODMINKA", std::string("VZDY")}};
  // Makes 19 columns, from 6 to 96 in steps of 5, holding the values 1 to 19. As each value is its
  // column's position, a column read into the wrong slot shows at once.
  for (int from = 6, i = 0; from <= 96; from += 5, ++i) {
    // Only a lower bound under 10 gets a leading zero: 6 gives Proc06_10, 11 gives Proc11_15 and
    // 96 gives Proc96_100.
    const std::string name = from < 10 ? "Proc0" + std::to_string(from) + "_" + std::to_string(from + 4)
                                       : "Proc" + std::to_string(from) + "_" + std::to_string(from + 4);
    defs.push_back({name, FieldType::SmallInt});
    row.emplace_back(name, int64_t{i + 1});
  }
  // Replaces the thinning table that WriteKevUnit made, and does so before a module is created
  // over the folder.
  MakeTable(probir, defs, {row});
  {
    // The block ends this module and its sets before the table's file is removed, and the second
    // half starts with new ones.
    TOvr98 dm;
    Owned<TCiselFenra> fenra = MakeOwned<TCiselFenra>();
    NactiCiselniky_DB98(*fenra, dm);
    ASSERT_EQ(fenra->ProbirkaPhsMN->GetPocetPrvku(), 1);
    auto* bk = dynamic_cast<TProbirkaPhs*>(fenra->ProbirkaPhsMN->Children().front());
    EXPECT_EQ(bk->Podminka, "VZDY");
    EXPECT_EQ(bk->ProcTV[0], 1);
    // The last column, Proc96_100, was the nineteenth, so its value 19 belongs in slot 18.
    EXPECT_EQ(bk->ProcTV[18], 19);
  }
  // Without the table the step passes quietly.
  std::filesystem::remove(probir);
  TOvr98 dm;
  Owned<TCiselFenra> fenra = MakeOwned<TCiselFenra>();
  // Cleared after the module is created, so that only messages from the load itself count.
  services.ui.Clear();
  NactiCiselniky_DB98(*fenra, dm);
  EXPECT_EQ(fenra->ProbirkaPhsMN->GetPocetPrvku(), 0);
  EXPECT_TRUE(services.ui.Texts().empty());
}

TEST(KevCodeLists, CadastralNamesFromTheProgramsList) {
  ScopedHeadlessServices services;
  KevSourceFixture src;
  Owned<TCiselFenra> fenra = MakeOwned<TCiselFenra>();
  // The first code will be in the list and the second will not, which covers both outcomes in one
  // load. The order matters, as the names are compared in the order of the set.
  for (const char* kod : {"712345", "799999"}) {
    fenra->katastryMN->SetNovyPrvekVzdy(kod);
    dynamic_cast<TKodPopis*>(fenra->katastryMN->GetAktualniPrvek())->Kod = kod;
  }
  auto names = [&] { return ValuesOf(fenra->katastryMN.get(), "Popis"); };
  // Without the table: one warning, the names stay.
  NactiKatasCel(*fenra);
  EXPECT_EQ(services.ui.Texts().size(), 1u);
  EXPECT_EQ(names(), (std::vector<std::string>{"", ""}));
  // The folder name is appended without a separator, so this relies on Program() ending in one.
  std::filesystem::create_directories(src.Program() + "ciselnik");
  // The codes are numbers here but texts in the set, so 712345.0 has to match "712345". The row
  // for 712346 has no counterpart in the set and must not add one.
  MakeTable(src.Program() + "ciselnik/KatasCel.DB", {{"KOD", FieldType::Float}, {"POPIS", FieldType::String, 40}},
            {{{"KOD", 712345.0}, {"POPIS", std::string("Křižánky")}}, {{"KOD", 712346.0}, {"POPIS", std::string("Milovy")}}});
  NactiKatasCel(*fenra);
  // The code missing from the list gets a fixed text instead of staying empty, and the set still
  // has two elements.
  EXPECT_EQ(names(), (std::vector<std::string>{"Křižánky", "Není v seznamu."}));
}

// The holder's code lists written into the code tables of a target whose
// manager table has the columns a writer adds, or lacks them.
class KevCodeListsWritten : public ::testing::TestWithParam<KevLayoutKind> {};

TEST_P(KevCodeListsWritten, IntoTheTargetsTables) {
  ScopedHeadlessServices services;
  KevSourceFixture src({GetParam()});
  // The expected outcome for the message about added columns: it must appear for a layout other
  // than Current and must not appear for Current.
  const bool upgradeOlh = GetParam() != KevLayoutKind::Current;
  TOvr98 dm;
  services.ui.Clear();
  Owned<TCiselFenra> fenra = MakeOwned<TCiselFenra>();
  // The element's key is the number of elements so far, not its code. That lets two owners with
  // the same code, or an entry with an empty code, stand in a set side by side. Properties are set
  // on the current element, which is the one just added.
  auto add = [](TLesniMnozina* set, const std::vector<std::pair<std::string, std::string>>& props) {
    set->SetNovyPrvekVzdy(std::to_string(set->GetPocetPrvku()));
    for (const auto& [p, v] : props) SetPropTextByName(set->GetAktualniPrvek(), p, v);
  };
  add(fenra->CisHsMN.get(), {{"CISLO_HS", "21"}, {"NAZEV_HS", "exponovaná"}, {"OBMYTI", "110"}, {"MZD", "20"}});
  add(fenra->OrgUr1MN.get(), {{"Kod", "1"}, {"Popis", ""}});
  add(fenra->OrgUr2MN.get(), {{"Kod", "2"}, {"Popis", "Revír Milovy"}});
  add(fenra->katastryMN.get(), {{"Kod", "712345"}, {"Popis", "Křižánky"}});
  // An area without a code must get no row, which the single name expected from KATASTRY.DB
  // proves.
  add(fenra->katastryMN.get(), {{"Kod", ""}, {"Popis", "bez kódu"}});
  // Codes that are not plain numbers make the two ways of keying the managers tell apart: 0, 1, 2
  // in the first write and A7, B8, C9 in the second.
  for (const char* kod : {"A7", "B8", "C9"})
    add(fenra->OLHMN.get(), {{"KOD", kod}, {"JMENO", std::string("Ing. ") + kod}, {"CIS_LIC", std::string("L-") + kod}});
  add(fenra->majetkyMN.get(), {{"MAJ_KOD_C", "5"}, {"MAJ_DRUH_C", "1"}, {"MAJ_NAZ_C", "Obec Křižánky"}});
  add(fenra->majetkyMN.get(), {{"MAJ_KOD_C", "5"}, {"MAJ_DRUH_C", "2"}, {"MAJ_NAZ_C", "Jiný"}});
  NactiCiselnikyHS_OLH(*fenra, dm);
  // The module's code tables are closed before ColumnTexts opens the same files through tables of
  // its own.
  dm.ZavriCiselniky();

  const std::string phs = src.Phs();
  EXPECT_EQ(ColumnTexts(KevTablePath(phs, "TAB_HS.DB"), "NAZEV_HS"), std::vector<std::string>{"exponovaná"});
  // The management set's MZD of 20 ends up in the column POD_MEL_DR.
  EXPECT_EQ(ColumnTexts(KevTablePath(phs, "TAB_HS.DB"), "POD_MEL_DR"), std::vector<std::string>{"20"});
  // An empty level text is written as "-" and kept so in the holder.
  EXPECT_EQ(ColumnTexts(KevTablePath(phs, "ORGUR1.DB"), "POPIS"), std::vector<std::string>{"-"});
  EXPECT_EQ(ValuesOf(fenra->OrgUr1MN.get(), "Popis"), std::vector<std::string>{"-"});
  EXPECT_EQ(ColumnTexts(KevTablePath(phs, "ORGUR2.DB"), "POPIS"), std::vector<std::string>{"Revír Milovy"});
  EXPECT_EQ(ColumnTexts(KevTablePath(phs, "KATASTRY.DB"), "POPIS"), std::vector<std::string>{"Křižánky"});
  // The managers are numbered from 0 and keep their own code in ICO_RC.
  EXPECT_EQ(ColumnTexts(KevTablePath(phs, "OLH.DB"), "KOD"), (std::vector<std::string>{"0", "1", "2"}));
  EXPECT_EQ(ColumnTexts(KevTablePath(phs, "OLH.DB"), "ICO_RC"), (std::vector<std::string>{"A7", "B8", "C9"}));
  EXPECT_EQ(ColumnTexts(KevTablePath(phs, "OLH.DB"), "POPIS"), (std::vector<std::string>{"Ing. A7", "Ing. B8", "Ing. C9"}));
  // Two owners of one code: the first one's row.
  EXPECT_EQ(ColumnTexts(KevTablePath(phs, "MAJETKY.DB"), "MAJ_NAZ"), std::vector<std::string>{"Obec Křižánky"});
  const auto texts = services.ui.Texts();
  const bool told = std::find(texts.begin(), texts.end(), "Do tabulky OLH se přidávají kolonky ICO_RC,OKR_URAD,CIS_LIC.") !=
                    texts.end();
  // Comparing the two flags checks both directions: a missing message fails where columns are
  // added, and a needless one fails where they are already there.
  EXPECT_EQ(told, upgradeOlh);

  // Keyed by their own codes, as the stands name them, with the licence
  // also where the stands' code texts read it; a manager without a code
  // has no row.
  add(fenra->OLHMN.get(), {{"KOD", ""}, {"JMENO", "bez kódu"}});
  // Written over the result of the first call. Three rows afterwards, not six or seven, show that
  // the earlier rows are replaced and that the manager with the empty code is left out.
  NactiCiselnikyHS_OLH(*fenra, dm, OlhKeys::OwnCode);
  dm.ZavriCiselniky();
  EXPECT_EQ(ColumnTexts(KevTablePath(phs, "OLH.DB"), "KOD"), (std::vector<std::string>{"A7", "B8", "C9"}));
  EXPECT_EQ(ColumnTexts(KevTablePath(phs, "OLH.DB"), "OLH_LIC"), (std::vector<std::string>{"L-A7", "L-B8", "L-C9"}));
  EXPECT_EQ(ColumnTexts(KevTablePath(phs, "OLH.DB"), "POPIS"), (std::vector<std::string>{"Ing. A7", "Ing. B8", "Ing. C9"}));
}

// The lambda gives each test its readable suffix. Every kind other than Current gets the second
// name, so a third value here would need a name of its own, because GoogleTest refuses duplicates.
INSTANTIATE_TEST_SUITE_P(Layouts, KevCodeListsWritten, ::testing::Values(KevLayoutKind::Current, KevLayoutKind::Upgraded),
                         [](const auto& info) { return info.param == KevLayoutKind::Current ? "Current" : "WithoutWriterColumns"; });

// Stand groups merged by the "A/B" lists of a map attribute table, found by
// POROST, else by DILEC, of the compartment's rows only.
TEST(KevCodeLists, StandGroupsMergedByAMapTable) {
  ScopedHeadlessServices services;
  KevSourceFixture src;
  // Builds one branch of the unit, where VAZBA holds the ID of the parent row: compartment 7, one
  // sub-compartment "a", one stand "1", and three stand groups with one storey each.
  src.AddRow("LHC.DB", {{"ID", 1.0}, {"LHC_KOD", 312.0}});
  src.AddRow("ODDELENI.DB", {{"VAZBA", 1.0}, {"ID", 1.0}, {"ODD", int64_t{7}}});
  src.AddRow("DILEC.DB", {{"VAZBA", 1.0}, {"ID", 1.0}, {"DIL", std::string("a")}});
  src.AddRow("POROST.DB", {{"VAZBA", 1.0}, {"ID", 1.0}, {"POR", std::string("1")}});
  for (int g = 1; g <= 3; ++g) {
    src.AddRow("PS.DB", {{"VAZBA", 1.0}, {"ID", double(g)}, {"PSK", std::to_string(g)}});
    src.AddRow("ETAZ.DB", {{"VAZBA", double(g)}, {"ID", double(g)}, {"ETAZ", std::to_string(g)}});
  }
  const FieldDefs defs = {{"ODDELENI", FieldType::Float},
                          {"POROST", FieldType::String, 5},
                          {"DILEC", FieldType::String, 5},
                          {"SKUPINA", FieldType::String, 20}};
  auto row = [](double odd, const char* por, const char* dil, const char* skupina) {
    return CodeRow{{"ODDELENI", odd}, {"POROST", std::string(por)}, {"DILEC", std::string(dil)}, {"SKUPINA", std::string(skupina)}};
  };
  struct Case {
    const char* name;
    std::vector<CodeRow> rows;
    int groupsLeft;
  };
  // In the first case both rows name compartment 7, but merging by both would leave 1 group. The
  // expected 2 shows that a match through POROST keeps the DILEC row from being used. In the
  // second, "1/2/3" joins all three groups into 1. In the third, the rows belong to compartment 8,
  // so all 3 stay.
  const Case cases[] = {
      {"by POROST", {row(7, "a", "x", "1/2"), row(7, "x", "a", "1/3")}, 2},
      {"by DILEC", {row(7, "x", "a", "1/2/3")}, 1},
      {"another compartment", {row(8, "a", "a", "1/2")}, 3},
  };
  const std::string map = src.Root() + "/MAPA.DB";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeTable(map, defs, c.rows);
    // Module and compartment are made anew for each case, because the merge changes the
    // compartment in memory and would otherwise carry over into the next count.
    TOvr98 dm;
    // Puts the compartment table on its only row before the compartment is read from it.
    dm.TB_ODD->First();
    TOddeleni* read = nullptr;
    NactiOddeleni_DB98(read, dm, true);
    // The reader hands back a raw pointer, and Owned takes it over so that the compartment is
    // freed at the end of each case.
    Owned<TOddeleni> odd(read);
    NactiSkupinyZTabulky(map, *odd);
    EXPECT_EQ(odd->GetDilecAt(0)->GetPorostAt(0)->GetPorostniSkupinaMN()->GetCount(), c.groupsLeft);
  }
}

}  // namespace
}  // namespace sulka
