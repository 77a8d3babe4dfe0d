// The forest-plan SQL database on both servers: the readers, and the
// unit-wide delete, renumbering and copy, each whole or not at all.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>

#include "core/elements/classinfo.h"
#include "core/elements/propertytext.h"
#include "forestdata/codelists/tables/orazaz.h"
#include "forestdata/inventory/older/plandatabase.h"
#include "forestdata/inventory/registration.h"
#include "forestdata/inventory/unit/lesnicelek.h"
#include "forestdata/inventory/unit/programfolder.h"
#include "support/platform/headlessservices.h"
#include "forestdata/records/model/records.h"
#include "support/tables/sqlservers.h"
#include "tables/database.h"
#include "tables/errors.h"
#include "tables/field.h"
#include "tables/query.h"

namespace sulka {
namespace {

using testing::SqlEngine;
using testing::SqlTestDatabase;

const char* kUnit = "LHC_KOD INTEGER, LHC_KOD_ID INTEGER";
const char* kStand = "LHC_KOD INTEGER, LHC_KOD_ID INTEGER, ODD INTEGER, ODD_ID INTEGER, DIL VARCHAR(2), POR VARCHAR(3)";

// The tables with the columns the readers and operations use.
const std::vector<std::pair<std::string, std::string>> kSchema = {
    {"LHC", std::string(kUnit) + ", LHC_NAZ VARCHAR(60), LHP_OD VARCHAR(10), LHP_DO VARCHAR(10), ETAT_TC INTEGER, ETAT_TO INTEGER"},
    {"MAJETEK", std::string(kUnit) + ", MAJ_KOD VARCHAR(10), MAJ_NAZ VARCHAR(60)"},
    {"POROST", std::string(kStand) + ", MAJ_KOD VARCHAR(10), LES_OBL VARCHAR(4), PAS_OHR VARCHAR(4), OLH VARCHAR(10), "
               "OR_UR1_KOD INTEGER, OR_UR2_KOD INTEGER, OR_UR3_KOD INTEGER, HIST_ROZD VARCHAR(20), POR_TEXT VARCHAR(200), "
               "HIST_LHC INTEGER, HIST_LHPOD VARCHAR(10), KATEG_ST VARCHAR(4), DRUH_UZIV_ST INTEGER, TER_SK_POR_ST VARCHAR(4)"},
    {"POROST_SKUP", std::string(kStand) + ", PSK VARCHAR(10), KVAL_P INTEGER, LES_URAD INTEGER, SLT VARCHAR(4), "
                    "TER_TYP VARCHAR(4), PSK_P0 NUMERIC(10,2), PSK_V NUMERIC(10,2), PSK_P NUMERIC(10,2), LT VARCHAR(4), "
                    "PRIB_VZD INTEGER, PSK_TEXT VARCHAR(250)"},
    {"PS_V_KU", std::string(kStand) + ", PSK VARCHAR(10), KU_KOD INTEGER, PLOCHA NUMERIC(10,2)"},
    {"PREKRYV", std::string(kStand) + ", KATEGORIE VARCHAR(4)"},
    {"BEZLESI", std::string(kStand) + ", BZL INTEGER, BZL_ID INTEGER, KVAL_P INTEGER, KU_KOD INTEGER, BZL_P0 NUMERIC(10,2), "
                "BZL_V NUMERIC(10,2), BZL_P NUMERIC(10,2), BZL_DRUH VARCHAR(4), BZL_VYUZ VARCHAR(4)"},
    {"JINE_POZ", std::string(kStand) + ", JP INTEGER, JP_ID INTEGER, KU_KOD INTEGER, KVAL_P INTEGER, DRUH_POZ VARCHAR(4), "
                 "LES_URAD INTEGER, JP_P0 NUMERIC(10,2), JP_V NUMERIC(10,2), JP_P NUMERIC(10,2), JP_DRUH VARCHAR(4), "
                 "JP_VYUZ VARCHAR(4)"},
    {"ETAZ", std::string(kStand) + ", PSK VARCHAR(10), ETAZ VARCHAR(4), HOSP_TV VARCHAR(4), ETAZ_PS NUMERIC(10,2), "
             "ETAZ_PP NUMERIC(10,2), VEK INTEGER, ZAKM INTEGER, HS INTEGER, OBMYTI INTEGER, OBN_DOBA INTEGER, "
             "PRO_P NUMERIC(10,2), PRO_NAL VARCHAR(2), PRO_POC INTEGER, TV_P NUMERIC(10,2), TV_NAL VARCHAR(2), TV_POC INTEGER, "
             "TO_P NUMERIC(10,2), TO_DUVOD VARCHAR(4), TO_NAL VARCHAR(2), TVYB_P NUMERIC(10,2), TVYB_NAL VARCHAR(2), "
             "ZP_TEZ_ST INTEGER, TER_TYP_ST INTEGER, NALEH_ST INTEGER"},
    {"DREVINA", std::string(kStand) + ", PSK VARCHAR(10), ETAZ VARCHAR(4), DR_ZKR VARCHAR(4), DR_PUVOD VARCHAR(2), "
                "IMISE VARCHAR(4), GEN_KLAS VARCHAR(4), VYB_STR VARCHAR(4), ZAST INTEGER, VYSKA INTEGER, TLOUSTKA INTEGER, "
                "BON_R INTEGER, BON_A INTEGER, DR_ZAS_HA INTEGER, DR_ZAS_CEL INTEGER, DR_KVAL VARCHAR(2), DR_TV INTEGER, "
                "DR_TO INTEGER"},
    {"DREV_ZALES", std::string(kStand) + ", PSK VARCHAR(10), ETAZ VARCHAR(4), ZAL_DR VARCHAR(4), ZAL_DRUH VARCHAR(2), "
                   "ZAL_DR_P INTEGER, ZAL_P NUMERIC(10,2)"},
    {"SKODY", std::string(kStand) + ", PSK VARCHAR(10), ETAZ VARCHAR(4), DR_ZKR VARCHAR(4), POSKOZ_D VARCHAR(4), "
              "POSKOZ_R INTEGER, POSKOZ_ST INTEGER"},
};

using Row = std::vector<std::pair<std::string, TableValue>>;

class PlanDatabaseTest : public ::testing::TestWithParam<SqlEngine> {
 protected:
  void SetUp() override {
    if (const std::string why = testing::SqlEngineUnavailable(GetParam()); !why.empty()) GTEST_SKIP() << why;
    source_ = std::make_unique<SqlTestDatabase>(GetParam());
    target_ = std::make_unique<SqlTestDatabase>(GetParam());
    form_ = std::make_unique<TFU_DTB_LES>();
    source_->Configure(form_->LHP_DATABASE());
    target_->Configure(form_->NOVA_DATABASE());
    form_->LHP_DATABASE().Connect();
    form_->NOVA_DATABASE().Connect();
    for (const char* db : {"LHP_ORAC", "LHP_NOVA"})
      for (const auto& [table, cols] : kSchema) Exec(db, "CREATE TABLE " + table + " (" + cols + ")");
    Unit(1, 0, "Vranov");
    Unit(2, 0, "Jiný");
  }
  void TearDown() override {
    form_.reset();
    target_.reset();
    source_.reset();
  }

  static void Exec(const std::string& db, const std::string& sql, const Row& params = {}) {
    Query q;
    q.SetDatabaseName(db);
    q.SetSQLText(sql);
    for (const auto& [n, v] : params) q.SetParam(n, v);
    q.ExecSQL();
  }
  static void Insert(const std::string& db, const std::string& table, const Row& row) {
    std::string cols, marks;
    for (const auto& [n, v] : row) {
      cols += (cols.empty() ? "" : ",") + n;
      marks += (marks.empty() ? ":" : ",:") + n;
    }
    Exec(db, "insert into " + table + " (" + cols + ") values (" + marks + ")", row);
  }
  static Row Key(int64_t kod, int64_t odd, const std::string& dil, const std::string& por, Row more = {}) {
    Row r = {{"LHC_KOD", kod}, {"LHC_KOD_ID", int64_t(0)}, {"ODD", odd}, {"ODD_ID", odd * 10},
             {"DIL", dil},     {"POR", por}};
    r.insert(r.end(), more.begin(), more.end());
    return r;
  }
  // A unit with compartment 4 before 3 in the rows, stands, a group with
  // two storeys, species, damage, afforestation and the lands.
  static void Unit(int64_t kod, int64_t kodId, const std::string& name) {
    const std::string db = "LHP_ORAC";
    Insert(db, "LHC", {{"LHC_KOD", kod}, {"LHC_KOD_ID", kodId}, {"LHC_NAZ", name}, {"LHP_OD", "2020"},
                       {"LHP_DO", "2029"}, {"ETAT_TC", int64_t(900)}, {"ETAT_TO", int64_t(300)}});
    Insert(db, "MAJETEK", {{"LHC_KOD", kod}, {"LHC_KOD_ID", kodId}, {"MAJ_KOD", "1"}, {"MAJ_NAZ", "O'Brien; DROP TABLE LHC"}});
    for (int64_t odd : {4, 3}) {
      Insert(db, "POROST", Key(kod, odd, "A", "1", {{"MAJ_KOD", "1"}, {"OR_UR1_KOD", int64_t(11)},
                                                    {"OR_UR2_KOD", int64_t(22)}, {"OR_UR3_KOD", int64_t(33)},
                                                    {"POR_TEXT", "text 'v' uvozovkách"}, {"HIST_LHC", int64_t(5)}}));
      Insert(db, "POROST_SKUP", Key(kod, odd, "A", "1", {{"PSK", "1"}, {"PSK_P", 2.5}, {"PSK_TEXT", "a'b"}}));
      Insert(db, "PS_V_KU", Key(kod, odd, "A", "1", {{"PSK", "1"}, {"KU_KOD", int64_t(600001)}, {"PLOCHA", 2.5}}));
      for (const char* etaz : {"1", "2"}) {
        Insert(db, "ETAZ", Key(kod, odd, "A", "1", {{"PSK", "1"}, {"ETAZ", etaz}, {"VEK", int64_t(40)},
                                                   {"ETAZ_PS", 0.5}}));
        // Two rows of one species: the later row's values win.
        Insert(db, "DREVINA", Key(kod, odd, "A", "1", {{"PSK", "1"}, {"ETAZ", etaz}, {"DR_ZKR", "SM"},
                                                      {"ZAST", int64_t(60)}, {"VYSKA", int64_t(20)}}));
        Insert(db, "DREVINA", Key(kod, odd, "A", "1", {{"PSK", "1"}, {"ETAZ", etaz}, {"DR_ZKR", "SM"},
                                                      {"ZAST", int64_t(70)}, {"VYSKA", int64_t(21)}}));
        Insert(db, "DREVINA", Key(kod, odd, "A", "1", {{"PSK", "1"}, {"ETAZ", etaz}, {"DR_ZKR", "BK"},
                                                      {"ZAST", int64_t(30)}}));
        Insert(db, "SKODY", Key(kod, odd, "A", "1", {{"PSK", "1"}, {"ETAZ", etaz}, {"DR_ZKR", "SM"},
                                                    {"POSKOZ_D", "Z"}, {"POSKOZ_R", int64_t(2)}}));
        Insert(db, "DREV_ZALES", Key(kod, odd, "A", "1", {{"PSK", "1"}, {"ETAZ", etaz}, {"ZAL_DR", "DB"},
                                                         {"ZAL_DR_P", int64_t(100)}, {"ZAL_P", 0.4}}));
      }
      Insert(db, "POROST", Key(kod, odd, "B", "2", {{"MAJ_KOD", "1"}}));
      Insert(db, "BEZLESI", Key(kod, odd, "B", "2", {{"BZL", int64_t(1)}, {"BZL_ID", int64_t(1)}, {"BZL_P", 0.3}}));
      Insert(db, "JINE_POZ", Key(kod, odd, "B", "2", {{"JP", int64_t(1)}, {"JP_ID", int64_t(1)}, {"JP_P", 0.2}}));
      Insert(db, "PREKRYV", Key(kod, odd, "A", "1", {{"KATEGORIE", "10a"}}));
    }
  }
  static int64_t Count(const std::string& db, const std::string& table, int64_t kod, int64_t kodId = 0) {
    Query q;
    q.SetDatabaseName(db);
    q.SQL() = {"select count(*) as N from " + table, "where LHC_KOD=:k and LHC_KOD_ID=:i"};
    q.SetParam("k", kod);
    q.SetParam("i", kodId);
    q.Open();
    return q.FieldByName("N").AsInteger();
  }
  // Rows per table of the unit.
  static std::map<std::string, int64_t> Counts(const std::string& db, int64_t kod, int64_t kodId = 0) {
    std::map<std::string, int64_t> out;
    for (const auto& [table, cols] : kSchema) out[table] = Count(db, table, kod, kodId);
    return out;
  }

  // A tables.ini whose alias names the source database (none: empty file)
  // and, beside it, an alias "SPATNE" that names no database that exists.
  void WriteSettings(const std::string& file, const std::string& alias) const {
    std::ofstream ini(file);
    if (alias.empty()) return;
    ini << "[SPATNE]\nDatabaze=/neexistuje/plan.sqlite\n[" << alias << "]\nOvladac=" << source_->Driver() << "\n";
    for (const std::string& line : source_->Params()) {
      const std::string key = line.substr(0, line.find('=')), value = line.substr(line.find('=') + 1);
      const char* name = key == "SERVER NAME" ? "Server" : key == "PORT" ? "Port" : key == "DATABASE" ? "Databaze" : "Uzivatel";
      ini << name << "=" << value << "\n";
    }
  }

  std::unique_ptr<SqlTestDatabase> source_, target_;
  std::unique_ptr<TFU_DTB_LES> form_;
};

TEST_P(PlanDatabaseTest, UnitRowGivesTheThinningCutAsTotalLessRegeneration) {
  TLHC lhc;
  form_->NactiJednotku(lhc, 1, 0);
  EXPECT_EQ(lhc.LHC_KOD, 1);
  EXPECT_EQ(lhc.LHP_OD, "2020");
  EXPECT_EQ(GetPropTextByName(&lhc, "LHC_NAZ"), "Vranov");
  EXPECT_EQ(lhc.ETAT_TO, 300);
  EXPECT_EQ(lhc.ETAT_TV, 600);
  EXPECT_THROW(form_->NactiJednotku(lhc, 99, 0), EDatabaseError);
}

TEST_P(PlanDatabaseTest, CompartmentsComeOneAtATimeInTheirOrder) {
  EXPECT_EQ(form_->SeznamOddeleni(1, 0), (std::vector<std::string>{"3", "4"}));
  form_->OtevriPorosty(1, 0);
  std::vector<std::string> statuses;
  for (int32_t expected : {3, 4}) {
    TOddeleni* odd = NactiOddeleni_LHP(*form_, 1, 0, [&](std::string_view s) { statuses.emplace_back(s); });
    ASSERT_NE(odd, nullptr);
    EXPECT_EQ(odd->GetODD(), expected);
    EXPECT_EQ(GetPropTextByName(odd, "ODD_ID"), std::to_string(expected * 10));
    EXPECT_EQ(odd->GetDilecMN()->GetPocetPrvku(), 2);
    odd->Free();
  }
  EXPECT_EQ(NactiOddeleni_LHP(*form_, 1, 0), nullptr);
  EXPECT_NE(std::find(statuses.begin(), statuses.end(), "před načtením porostu "), statuses.end());
}

TEST_P(PlanDatabaseTest, CompartmentZeroEndsAtTheNextCompartment) {
  Exec("LHP_ORAC", "update POROST set ODD=0, ODD_ID=0 where ODD=3");
  form_->OtevriPorosty(1, 0);
  TOddeleni* first = NactiOddeleni_LHP(*form_, 1, 0);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->GetODD(), 0);
  EXPECT_EQ(first->GetDilecMN()->GetPocetPrvku(), 2);
  first->Free();
  TOddeleni* second = NactiOddeleni_LHP(*form_, 1, 0);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->GetODD(), 4);
  second->Free();
}

TEST_P(PlanDatabaseTest, StandTreeIsReadWithRepeatedKeysMerged) {
  form_->OtevriPorosty(1, 0);
  TOddeleni* odd = NactiOddeleni_LHP(*form_, 1, 0);
  ASSERT_NE(odd, nullptr);
  auto* dil = dynamic_cast<TDilec*>(odd->GetDilecMN()->GetElement(0));
  ASSERT_NE(dil, nullptr);
  auto* stand = dynamic_cast<TPorost*>(dil->GetPorostMN()->GetElement(0));
  ASSERT_NE(stand, nullptr);
  EXPECT_EQ(stand->POR_TEXT, (std::vector<std::string>{"text 'v' uvozovkách"}));
  EXPECT_EQ(stand->HIST_LHC, 5);
  ASSERT_EQ(stand->GetOrg_UrovenMN()->GetPocetPrvku(), 3);
  EXPECT_EQ(dynamic_cast<TOrg_Uroven*>(stand->GetOrg_UrovenMN()->GetElement(2))->ORG_UROVEN, 33);
  EXPECT_EQ(stand->GetKategorie1MN()->GetPocetPrvku(), 1);
  auto* group = dynamic_cast<TPorostniSkupina*>(stand->GetPorostniSkupinaMN()->GetElement(0));
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->PSK_TEXT, "a'b");
  ASSERT_EQ(group->GetEtazMN()->GetPocetPrvku(), 2);
  auto* storey = dynamic_cast<TEtaz*>(group->GetEtazMN()->GetElement(0));
  ASSERT_EQ(storey->GetDrevinaMN()->GetPocetPrvku(), 2);
  storey->GetDrevinaMN()->SetJmenoAktualnihoPrvku("SM");
  auto* sm = dynamic_cast<TDrevina*>(storey->GetDrevinaMN()->GetAktualniPrvek());
  ASSERT_NE(sm, nullptr);
  EXPECT_EQ(GetPropTextByName(sm, "ZAST"), "70");
  EXPECT_EQ(sm->GetPoskozeniMN()->GetPocetPrvku(), 1);
  EXPECT_EQ(storey->GetZalesneniMN()->GetPocetPrvku(), 1);
  auto* other = dynamic_cast<TPorost*>(dynamic_cast<TDilec*>(odd->GetDilecMN()->GetElement(1))->GetPorostMN()->GetElement(0));
  EXPECT_EQ(other->GetBezlesiMN()->GetPocetPrvku(), 1);
  EXPECT_EQ(other->GetJinyPozemekMN()->GetPocetPrvku(), 1);
  odd->Free();
}

TEST_P(PlanDatabaseTest, DeleteRemovesTheUnitFromEveryTableAndNothingElse) {
  const auto other = Counts("LHP_ORAC", 2);
  form_->SmazLHC(1, 0);
  for (const auto& [table, n] : Counts("LHP_ORAC", 1)) EXPECT_EQ(n, 0) << table;
  EXPECT_EQ(Counts("LHP_ORAC", 2), other);
}

TEST_P(PlanDatabaseTest, RenumberMovesEveryTableAndRefusesAnExistingKey) {
  const auto before = Counts("LHP_ORAC", 1);
  EXPECT_FALSE(form_->PrecislujLHC(1, 0, 2, 0));
  EXPECT_EQ(Counts("LHP_ORAC", 1), before);
  EXPECT_TRUE(form_->PrecislujLHC(1, 0, 7, 3));
  EXPECT_EQ(Counts("LHP_ORAC", 7, 3), before);
  EXPECT_EQ(Count("LHP_ORAC", "LHC", 1), 0);
  ASSERT_TRUE(form_->HasCurrent());
  EXPECT_EQ(form_->CurrentKod(), 7);
}

TEST_P(PlanDatabaseTest, CopyTakesEveryRowUnderTheNewKeyTextsIntact) {
  const auto before = Counts("LHP_ORAC", 1);
  std::vector<std::string> log;
  form_->Output = [&](std::string_view s) { log.emplace_back(s); };
  EXPECT_TRUE(form_->KopirujLHC(1, 0, 5, 1));
  EXPECT_EQ(Counts("LHP_NOVA", 5, 1), before);
  EXPECT_EQ(Counts("LHP_ORAC", 1), before);
  Query q;
  q.SetDatabaseName("LHP_NOVA");
  q.SetSQLText("select MAJ_NAZ from MAJETEK");
  q.Open();
  EXPECT_EQ(q.FieldByName("MAJ_NAZ").AsString(), "O'Brien; DROP TABLE LHC");
  EXPECT_NE(std::find(log.begin(), log.end(), "V tabulce SKODY jsem všechno zkopíroval."), log.end());
  // A key that is there already is refused and nothing changes.
  EXPECT_FALSE(form_->KopirujLHC(1, 0, 5, 1));
  EXPECT_EQ(Counts("LHP_NOVA", 5, 1), before);
}

// A table the operation cannot reach part-way leaves the database as it was.
TEST_P(PlanDatabaseTest, AFailurePartWayLeavesEverythingAsItWas) {
  const struct {
    const char* name;
    const char* database;  // where a table goes missing
    const char* table;
    std::function<void(TFU_DTB_LES&)> run;
  } cases[] = {
      {"delete", "LHP_ORAC", "PREKRYV", [](TFU_DTB_LES& f) { f.SmazLHC(1, 0); }},
      {"renumber", "LHP_ORAC", "BEZLESI", [](TFU_DTB_LES& f) { f.PrecislujLHC(1, 0, 8, 0); }},
      {"copy", "LHP_NOVA", "DREVINA", [](TFU_DTB_LES& f) { f.KopirujLHC(1, 0, 8, 0); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto source = Counts("LHP_ORAC", 1);
    Exec(c.database, std::string("ALTER TABLE ") + c.table + " RENAME TO ODLOZENO");
    try {
      c.run(*form_);
      ADD_FAILURE() << "bez chyby";
    } catch (const EDatabaseError& e) {
      EXPECT_NE(std::string(e.what()).find(c.table), std::string::npos) << e.what();
    }
    Exec(c.database, std::string("ALTER TABLE ODLOZENO RENAME TO ") + c.table);
    EXPECT_EQ(Counts("LHP_ORAC", 1), source);
    EXPECT_EQ(Count("LHP_ORAC", "LHC", 8), 0);
    EXPECT_EQ(Count("LHP_NOVA", "LHC", 8), 0);
    EXPECT_EQ(Count("LHP_NOVA", "POROST", 8), 0);
  }
}

// The unit loads the key its record holds, compartment after compartment,
// with the alias's settings from the program folder's tables.ini; an alias
// without settings loads nothing and says so.
TEST_P(PlanDatabaseTest, TheForestUnitWalksTheUnitsCompartments) {
  RegisterForestInventoryClasses();
  ScopedHeadlessServices services;
  form_.reset();  // the unit's own form takes the connection's name
  const std::string folder = ::testing::TempDir() + "sulka-plandb-" + testing::SqlEngineName({GetParam(), 0}) + "-" +
                             std::to_string(getpid());
  std::filesystem::create_directories(folder);
  SetInventoryProgramFolder(folder);
  struct Restore {
    std::string folder;
    ~Restore() {
      SetInventoryProgramFolder("");
      std::error_code ec;
      std::filesystem::remove_all(folder, ec);
    }
  } restore{folder};
  const struct {
    bool configured;
    bool loads;
  } cases[] = {{false, false}, {true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.configured);
    WriteSettings(folder + "/tables.ini", c.configured ? "LHP" : "");
    TLesniCelek unit;
    unit.DetectDataKind(false, "ALIAS", false);
    ASSERT_EQ(unit.GetTypDat(), kTypDatAlias);
    unit.GetLHC()->LHC_KOD = 1;
    unit.GetLHC()->LHC_KOD_ID = 0;
    std::vector<std::string> status;
    unit.StatusControl = [&](std::string_view s) { status.emplace_back(s); };
    EXPECT_EQ(unit.Reload(), c.loads) << ::testing::PrintToString(services.ui.Texts());
    if (!c.loads) {
      EXPECT_FALSE(unit.LoadOddeleni(false));
      const auto shown = services.ui.Texts();
      EXPECT_NE(std::find(shown.begin(), shown.end(), "Databáze LHC nebude otevřena."), shown.end());
      continue;
    }
    EXPECT_EQ(GetPropTextByName(unit.GetLHC(), "LHC_NAZ"), "Vranov");
    ASSERT_NE(unit.GetSeznamOddeleni(), nullptr);
    EXPECT_EQ(*unit.GetSeznamOddeleni(), (std::vector<std::string>{"  3", "  4"}));
    EXPECT_TRUE(unit.LoadOddeleni(false));
    EXPECT_FALSE(unit.LoadOddeleni(false));
    EXPECT_NE(std::find(status.begin(), status.end(), "Z kevu 98 načteno oddělení 4"), status.end());
  }
}

// The login form is asked again after a failure until the user connects or
// leaves; no typed password shows in any message.
TEST_P(PlanDatabaseTest, LoginAsksAgainUntilConnectedOrStorno) {
  ScopedHeadlessServices services;
  form_->LHP_DATABASE().Disconnect();
  // Each program its own file: the shards of the tests run side by side.
  form_->Settings = ::testing::TempDir() + "sulka-plandb-login-" + testing::SqlEngineName({GetParam(), 0}) + "-" +
                    std::to_string(getpid()) + ".ini";
  WriteSettings(form_->Settings, "DOBRE");
  struct Remove {
    std::string file;
    ~Remove() { std::remove(file.c_str()); }
  } remove{form_->Settings};
  const struct {
    std::vector<const char*> answers;  // alias per showing; nullptr: "Storno"
    bool connected;
    int retries;
  } cases[] = {
      {{"SPATNE", "DOBRE"}, true, 1},
      {{"SPATNE", nullptr}, false, 1},
      {{nullptr}, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answers.size());
    form_->LHP_DATABASE().Disconnect();
    services.ui.Clear();
    size_t shown = 0;
    form_->ShowLogin = [&](TFVybBase& f) {
      const char* a = shown < c.answers.size() ? c.answers[shown] : nullptr;
      ++shown;
      if (!a) return false;
      f.EAlias = a;
      f.EUserName.clear();
      f.EPassword = "tajneHeslo" + std::to_string(shown);
      f.ButOKClick();
      return true;
    };
    EXPECT_EQ(form_->ConnectLHP(), c.connected) << ::testing::PrintToString(services.ui.Texts());
    const auto texts = services.ui.Texts();
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "Databázi nelze připojit. Zkuste to znovu."), c.retries);
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "Databáze LHC nebude otevřena."), c.connected ? 0 : 1);
    for (const std::string& t : texts) EXPECT_EQ(t.find("tajneHeslo"), std::string::npos) << t;
    if (c.connected) EXPECT_TRUE(form_->HasCurrent());
  }
}

TEST(PlanDatabaseMaps, EveryColumnGoesToAPublishedProperty) {
  for (const KevFieldMap& map : PlanDatabaseFieldMaps()) {
    const ElementClass* cls = KevMapRecordClass(map);
    ASSERT_NE(cls, nullptr) << map.RecordClass;
    for (const KevFieldEntry& e : map.Entries) EXPECT_NE(cls->FindProp(e.Property), nullptr) << map.Name << " " << e.Property;
  }
}

INSTANTIATE_TEST_SUITE_P(Servers, PlanDatabaseTest, ::testing::Values(SqlEngine::Sqlite, SqlEngine::Postgres),
                         testing::SqlEngineName);

}  // namespace
}  // namespace sulka
