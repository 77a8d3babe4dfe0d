// The code texts of the records: the state forests' code lists, the
// plan-setting set's lists, the code-list holder's tables, else empty.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/elements/owned.h"
#include "forestdata/codelists/tables/orazaz.h"
#include "forestdata/codelists/tables/ownerrows.h"
#include "forestdata/codelists/tables/plansets.h"
#include "standfixture.h"

namespace sulka::testing {
namespace {

// State forests' code lists answered from a map: "table|value|value..." -> text.
class MapDatabase : public IStateForestDatabase {
 public:
  // Builds the lookup key from the table name and the condition values in the order they are
  // given, joined by "|". The first half of each condition and the last argument play no part, so
  // a test pins the table, the values and their order, but not the column names. An owner query
  // for code 102 of kind 2 becomes "C_MAJ|7|102|2".
  std::optional<std::string> FirstValue(std::string_view table, const std::vector<StateForestCondition>& conditions,
                                        std::string_view) override {
    std::string key(table);
    for (const auto& c : conditions) key += "|" + c.second;
    // Recorded before the lookup, so queries that find nothing are logged too; the cadastral test
    // relies on this to see the key of a miss.
    asked.push_back(key);
    auto it = rows.find(key);
    if (it == rows.end()) return std::nullopt;
    return it->second;
  }
  std::map<std::string, std::string> rows;
  std::vector<std::string> asked;
};

// Sources added in a test stay in place for its remaining steps, so the order of the steps decides
// which source answers. The marks tell the misses apart: "*zz1*" is a table the holder lacks,
// "*zz2*" a table without the code, "*" a set list without the code, and "-code-" a state forest
// query without a row.
class CodeTextsTest : public StandUnitTest {
 protected:
  // The set's list gets a row with the properties (name, value pairs).
  static void AddRow(TLesniMnozina* m, const std::string& key,
                     const std::vector<std::pair<std::string, std::string>>& values) {
    // The new element has to become the current one, because the loop below writes its values
    // through GetAktualniPrvek. The key does not fill the code property, so callers pass the code
    // among the values as well.
    m->SetNovyPrvekVzdy(key);
    for (const auto& [name, value] : values) m->GetAktualniPrvek()->SetPropertyText(name, value);
  }
  MapDatabase* StateForest() {
    auto* zaz = new TFOraZAZ();
    // This id appears as the "7" in the owner, manager and organisation keys; the cadastral key
    // goes without it.
    zaz->LHC_ID = "7";
    auto db = std::make_unique<MapDatabase>();
    // Taken before the move, which leaves db empty. The back end then belongs to zaz, and the
    // returned pointer only serves to add rows and read the log while zaz keeps it.
    MapDatabase* seen = db.get();
    zaz->SetBackEnd(std::move(db));
    PlanSet()->SetNextElement(zaz);
    return seen;
  }
};

TEST_F(CodeTextsTest, OwnerNameTakesTheFirstSourceThatApplies) {
  por->MAJ_KOD = "101";
  por->MAJ_DRUH = 2;
  // Without a holder or a set: empty, and the stand says so.
  EXPECT_EQ(por->GetPropertyText("MAJ_NAZ"), "");
  EXPECT_EQ(Shown(), std::vector<std::string>{"Jak muze byt tady nil???"});
  // The holder's table.
  CodeList(CodeTable::tb_Majetky, {{"101", "Obec Lhota"}, {"102", "Les s.r.o."}}, "MAJ_KOD", "MAJ_NAZ");
  EXPECT_EQ(por->GetPropertyText("MAJ_NAZ"), "Obec Lhota");
  por->MAJ_KOD = "999";
  // The holder has the table but no row for 999, so the code comes back behind the mark instead of
  // an empty name.
  EXPECT_EQ(por->GetPropertyText("MAJ_NAZ"), "*zz2*999");
  // The set's owner rows win over the table, even for a code only the table knows.
  AddRow(PlanSet()->majetkyMN.get(), "101", {{"MAJ_KOD_C", "101"}, {"MAJ_NAZ_C", "Obec Lhota (sada)"}});
  por->MAJ_KOD = "101";
  EXPECT_EQ(por->GetPropertyText("MAJ_NAZ"), "Obec Lhota (sada)");
  // The holder's table does know 102, yet the answer is "*": once the set has owner rows, a miss
  // there does not fall through to the table.
  por->MAJ_KOD = "102";
  EXPECT_EQ(por->GetPropertyText("MAJ_NAZ"), "*");
  // The state forests' lists win over both.
  MapDatabase* zaz = StateForest();
  zaz->rows["C_MAJ|7|102|2"] = "Les ZAZ";
  EXPECT_EQ(por->GetPropertyText("MAJ_NAZ"), "Les ZAZ");
  // No row matches "C_MAJ|7|5|2", and neither the set list nor the table is tried after that miss.
  por->MAJ_KOD = "5";
  EXPECT_EQ(por->GetPropertyText("MAJ_NAZ"), "-5-");
  // Non-stand land takes its stand's owner and says nothing without a source.
  por->GetBezlesiMN()->SetNovyPrvek("1");
  EXPECT_EQ(por->GetBezlesi()->GetPropertyText("MAJ_NAZ_BZL"), "-5-");
  Owned<TBezlesi> alone = MakeOwned<TBezlesi>();
  // Drops what the stand's reads have shown so far, so the check below covers only the element
  // without a stand.
  services.ui.Clear();
  EXPECT_EQ(alone->GetPropertyText("MAJ_NAZ"), "");
  EXPECT_TRUE(Shown().empty());
}

TEST_F(CodeTextsTest, ManagerAndOrganisationLevels) {
  por->OLH_98n = "12";
  // One text carries all three levels, split at "$": level 1 is 3, level 2 is 4 and level 3 is 5.
  por->SetPropertyText("ORG_UROVEN", "3$4$5");
  struct Expect {
    const char* property;
    const char* text;
  };
  auto check = [&](const char* stage, std::vector<Expect> expected) {
    SCOPED_TRACE(stage);
    for (const Expect& e : expected) EXPECT_EQ(por->GetPropertyText(e.property), e.text) << e.property;
  };
  check("no holder", {{"OLH_nazev", ""}, {"ORG_UROVEN1_nazev", ""}, {"OLH_LIC", ""}});
  CodeList(CodeTable::tb_OLH, {{"12", "Ing. Dvořák"}});
  CodeList(CodeTable::Tb_OrgUr1, {{"3", "Polesí (tabulka)"}});
  CodeList(CodeTable::Tb_OrgUr2, {{"4", "Revír (tabulka)"}});
  CodeList(CodeTable::Tb_OrgUr3, {{"5", "Úsek (tabulka)"}});
  check("tables", {{"OLH_nazev", "Ing. Dvořák"},
                   {"ORG_UROVEN1_nazev", "Polesí (tabulka)"},
                   {"ORG_UROVEN2_nazev", "Revír (tabulka)"},
                   {"ORG_UROVEN3_nazev", "Úsek (tabulka)"}});
  // The set's level lists count only when the first one has rows.
  AddRow(PlanSet()->OrgUr2MN.get(), "4", {{"Kod", "4"}, {"Popis", "Revír (sada)"}});
  check("second list alone", {{"ORG_UROVEN2_nazev", "Revír (tabulka)"}});
  AddRow(PlanSet()->OrgUr1MN.get(), "3", {{"Kod", "3"}, {"Popis", "Polesí (sada)"}});
  // The third list is the source now, empty as it is ("*0": no rows).
  check("first two lists", {{"ORG_UROVEN1_nazev", "Polesí (sada)"},
                            {"ORG_UROVEN2_nazev", "Revír (sada)"},
                            {"ORG_UROVEN3_nazev", "*0"}});
  // The list now has a row, but for 6 and not for 5, which turns the "*0" of an empty list into
  // "*".
  AddRow(PlanSet()->OrgUr3MN.get(), "6", {{"Kod", "6"}, {"Popis", "Jiný úsek"}});
  check("third list without the code", {{"ORG_UROVEN3_nazev", "*"}});
  AddRow(PlanSet()->OLHMN.get(), "12", {{"KOD", "12"}, {"JMENO", "Dvořák (sada)"}});
  check("manager list", {{"OLH_nazev", "Dvořák (sada)"}});
  MapDatabase* zaz = StateForest();
  zaz->rows["C_054|7|12"] = "Dvořák ZAZ";
  // The organisation key puts the code before the id, the reverse of the manager key above. Only
  // level 1 gets a row, so level 2 answers "-4-", while level 3 gives a fixed text although the
  // table has a row for 5.
  zaz->rows["C_ORG_UR|3|7|1"] = "Polesí ZAZ";
  check("state forests", {{"OLH_nazev", "Dvořák ZAZ"},
                          {"ORG_UROVEN1_nazev", "Polesí ZAZ"},
                          {"ORG_UROVEN2_nazev", "-4-"},
                          {"ORG_UROVEN3_nazev", "ORG_UROVEN3 neumím"}});
}

TEST_F(CodeTextsTest, CadastralAreaName) {
  struct Row {
    const char* stage;
    int32_t code;
    const char* name;
  };
  // Both properties must give the same name for a code, whichever source answers.
  auto check = [&](std::vector<Row> rows) {
    for (const Row& r : rows) {
      SCOPED_TRACE(std::string(r.stage) + " " + std::to_string(r.code));
      psk->KU_KOD = r.code;
      EXPECT_EQ(psk->GetPropertyText("NazevKatastru"), r.name);
      EXPECT_EQ(psk->GetPropertyText("KU_NAZ"), r.name);
    }
  };
  // Without a holder the area name is "xx", where the owner and manager names are empty.
  check({{"no holder", 123456, "xx"}, {"no holder", 12345678, "xx"}});
  CodeList(CodeTable::tb_KU6a, {{"123456", "Lhota (6)"}});
  CodeList(CodeTable::tb_Katastry, {{"12345678", "Lhota (9)"}});
  check({{"tables", 123456, "Lhota (6)"},
         {"tables", 654321, "*zz2*654321"},
         {"tables", 12345678, "Lhota (9)"},
         // The boundary belongs to the short codes.
         {"tables", 10000000, "*zz2*10000000"}});
  AddRow(PlanSet()->katastryMN.get(), "12345678", {{"Kod", "12345678"}, {"Popis", "Lhota (sada)"}});
  // The set's list answers for the long code only; the short 123456 still comes from its table.
  check({{"set list", 12345678, "Lhota (sada)"}, {"set list", 123456, "Lhota (6)"}});
  MapDatabase* zaz = StateForest();
  zaz->rows["C_KU|12345678"] = "Lhota ZAZ";
  // The state forests' list is asked for the code itself.
  check({{"state forests", 12345678, "Lhota ZAZ"}, {"state forests", 22222222, "-22222222-"}});
  EXPECT_EQ(zaz->asked.back(), "C_KU|22222222");
  // The suffixed names of non-stand land.
  por->GetJinyPozemekMN()->SetNovyPrvek("2");
  TJinyPozemek* jp = por->GetJinyPozemek();
  // Other land is looked up by its own code: psk is left at 22222222, which has no row, yet both
  // names are found.
  jp->KU_KOD = 12345678;
  EXPECT_EQ(jp->GetPropertyText("KU_NAZ_JP"), "Lhota ZAZ");
  EXPECT_EQ(jp->GetPropertyText("NazevKatastru_JP"), "Lhota ZAZ");
}

TEST_F(CodeTextsTest, OfficeAndRegion) {
  CodeList(CodeTable::tb_LDU, {{"55", "LHC - Brno - Město"}, {"56", "Bez pomlčky"}});
  // Built by hand because the region needs the third column, KN. The new table is the last in
  // tables, so it must be handed to the holder before another one is made.
  MakeTable("orp.DB", {{"Kod", FieldType::String, 12}, {"POPIS", FieldType::String, 40}, {"KN", FieldType::String, 8}},
            {}, {{"200007", "ORP Kolín", "CZ021"}, {"200008", "ORP Brno", "CZ064"}, {"200009", "ORP Praha", "CZ011"}});
  Holder()->SetTable(CodeTable::tb_ORP, tables.back().get());
  struct Row {
    int32_t office;
    const char* name;
    const char* bezCisla;
    const char* kraj;
  } rows[] = {
      {55, "LHC - Brno - Město", " Město", "*++"},
      {56, "Bez pomlčky", "Bez pomlčky", "*++"},
      {200007, "ORP Kolín", "ORP Kolín", "CZ020"},
      {200008, "ORP Brno", "ORP Brno", "CZ064"},
      {200009, "ORP Praha", "ORP Praha", "CZ010"},
      {200010, "*zz2*200010", "*zz2*200010", "*++"},
  };
  // The short name is what follows the last hyphen, with its leading space kept, so "LHC - Brno -
  // Město" gives " Město"; a name without a hyphen stays whole. The region comes from KN, where
  // CZ021 reads as CZ020 and CZ011 as CZ010 but CZ064 is unchanged. Office 55, from the table
  // without KN, and the unknown 200010 both give "*++".
  for (const Row& r : rows) {
    SCOPED_TRACE(r.office);
    psk->LLES_URAD = r.office;
    EXPECT_EQ(psk->GetPropertyText("LES_URAD_Nazev"), r.name);
    EXPECT_EQ(psk->GetPropertyText("LES_URAD_NazevBezCisla"), r.bezCisla);
    EXPECT_EQ(psk->GetPropertyText("KRAJ"), r.kraj);
  }
  por->GetBezlesiMN()->SetNovyPrvek("1");
  por->GetBezlesi()->LLES_URAD = 55;
  EXPECT_EQ(por->GetBezlesi()->GetPropertyText("LES_URAD_BZL_nazev"), "LHC - Brno - Město");
}

TEST_F(CodeTextsTest, KindsOfLandAndTheirValidity) {
  por->GetBezlesiMN()->SetNovyPrvek("1");
  TBezlesi* b = por->GetBezlesi();
  por->GetOstatniMN()->SetNovyPrvek("1");
  TOstatni* o = por->GetOstatni();
  // Without a holder nothing is known and nothing is wrong.
  b->VYUZITI = "X";
  EXPECT_EQ(b->GetPropertyText("BZL_DRUH_nazev"), "");
  EXPECT_TRUE(b->GetPropertyBoolean("BZL_DRUHVPoradku"));
  // The row with an empty code is what makes an empty kind valid here. The other list has no such
  // row, so an empty OP_DRUH fails at the end of the test. Blanks around a code do not matter: " 2
  // " finds "Holina".
  CodeList(CodeTable::TB_Cis_Bezl, {{"", ""}, {"2", "Holina"}});
  CodeList(CodeTable::TB_Cis_Ost, {{"7", "Louka"}});
  struct Row {
    const char* kind;
    const char* name;
    bool valid;
  } rows[] = {{" 2 ", "Holina", true}, {"", "", true}, {"9", "*zz2*9", false}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.kind);
    b->SetPropertyText("BZL_DRUH", r.kind);
    EXPECT_EQ(b->GetPropertyText("BZL_DRUH_nazev"), r.name);
    EXPECT_EQ(b->GetPropertyBoolean("BZL_DRUHVPoradku"), r.valid);
  }
  o->SetPropertyText("OP_DRUH", "7");
  EXPECT_EQ(o->GetPropertyText("OP_DRUH_nazev"), "Louka");
  o->SetPropertyText("OP_DRUH", "");
  EXPECT_FALSE(o->GetPropertyBoolean("OP_DRUHVPoradku"));
}

TEST_F(CodeTextsTest, ContractProtectedAreaNeedsTheSetsList) {
  // Zero means no area and gives an empty name, while any other code missing from the list gives
  // "*", even when the list has no rows at all.
  psk->SCHU_KOD = 0;
  EXPECT_EQ(psk->GetPropertyText("SCHU_Nazev"), "");
  psk->SCHU_KOD = 4;
  EXPECT_EQ(psk->GetPropertyText("SCHU_Nazev"), "*");
  AddRow(PlanSet()->CisSCHUMN.get(), "4", {{"SCHU_KOD", "4"}, {"SCHU_NAZEV", "Mokřad"}});
  EXPECT_EQ(psk->GetPropertyText("SCHU_Nazev"), "Mokřad");
  EXPECT_EQ(psk->GetPropertyText("SCHU_Nazev_HEL"), "Mokřad");
  psk->SCHU_KOD = 5;
  EXPECT_EQ(psk->GetPropertyText("SCHU_Nazev"), "*");
}

TEST_F(CodeTextsTest, StandCodesWithTablesOnly) {
  por->MAJ_DRUH = 3;
  por->LES_OBL = "16";
  EXPECT_EQ(por->GetPropertyText("MAJ_DR_NAZ"), "");
  CodeList(CodeTable::tb_Druh_vla, {{"3", "obecní"}}, "KOD");
  CodeList(CodeTable::tb_LeOb98, {{"16", "Českomoravská vrchovina"}});
  EXPECT_EQ(por->GetPropertyText("MAJ_DR_NAZ"), "obecní");
  EXPECT_EQ(por->GetPropertyText("LES_OBL_nazev"), "Českomoravská vrchovina");
  // A table the holder does not have is marked, not an error.
  por->MAJ_KOD = "101";
  // The two tables above have created the holder, but it was never given tb_Majetky, hence "*zz1*"
  // and not the empty text seen without a holder.
  EXPECT_EQ(por->GetPropertyText("OlH_DleTb_Majetky"), "*zz1*101");
}

}  // namespace
}  // namespace sulka::testing
