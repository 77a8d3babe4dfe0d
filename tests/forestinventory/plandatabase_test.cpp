// The forest-plan SQL database on both servers: the readers, and the
// unit-wide delete, renumbering and copy, each whole or not at all.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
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
#include "forestdata/inventory/unit/sourcequestion.h"
#include "support/platform/headlessservices.h"
#include "forestdata/records/model/records.h"
#include "support/forestinventory/plandbunit.h"
#include "support/tables/sqlservers.h"
#include "tables/database.h"
#include "tables/errors.h"
#include "tables/field.h"
#include "tables/query.h"

namespace sulka {
namespace {

using testing::SqlEngine;
using testing::SqlTestDatabase;

using DbRow = PlanDbRow;

// Each test gets two databases of the engine it is run with, the source under the name LHP_ORAC
// and the target under LHP_NOVA, and one form connected to both. The helpers below reach the
// tables by database name, so they work over the same connections that the form under test uses.
class PlanDatabaseTest : public ::testing::TestWithParam<SqlEngine> {
 protected:
  // A skip here keeps the test body from running, but TearDown still runs; the pointers are then
  // null, which reset() accepts.
  void SetUp() override {
    if (const std::string why = testing::SqlEngineUnavailable(GetParam()); !why.empty()) GTEST_SKIP() << why;
    source_ = std::make_unique<SqlTestDatabase>(GetParam());
    target_ = std::make_unique<SqlTestDatabase>(GetParam());
    form_ = std::make_unique<TFU_DTB_LES>();
    // The connection settings have to be in place before Connect, and the tables are created
    // through the connected names, so these three steps keep their order.
    source_->Configure(form_->LHP_DATABASE());
    target_->Configure(form_->NOVA_DATABASE());
    form_->LHP_DATABASE().Connect();
    form_->NOVA_DATABASE().Connect();
    for (const char* db : {"LHP_ORAC", "LHP_NOVA"})
      PlanDbCreateTables(db);
    // Unit 1/0 is the one most tests read, move or delete. Unit 2/0 is the bystander whose rows
    // must stay, and also the occupied key that a renumbering must refuse.
    Unit(1, 0, "Vranov");
    Unit(2, 0, "Jiný");
  }
  // The form goes first because it holds the connections; the databases are torn down after
  // nothing uses them.
  void TearDown() override {
    form_.reset();
    target_.reset();
    source_.reset();
  }

  // Values travel as named parameters, so a text with apostrophes reaches the table as it is; the
  // SQL text itself is taken literally.
  static void Exec(const std::string& db, const std::string& sql, const DbRow& params = {}) {
    Query q;
    q.SetDatabaseName(db);
    q.SetSQLText(sql);
    for (const auto& [n, v] : params) q.SetParam(n, v);
    q.ExecSQL();
  }
  static void Insert(const std::string& db, const std::string& table, const DbRow& row) { PlanDbInsert(db, table, row); }
  static void Unit(int64_t kod, int64_t kodId, const std::string& name) { PlanDbUnit("LHP_ORAC", kod, kodId, name); }
  static int64_t Count(const std::string& db, const std::string& table, int64_t kod, int64_t kodId = 0) {
    Query q;
    q.SetDatabaseName(db);
    // A table name cannot be a parameter, so it is joined into the text and must come from the
    // schema or a literal. The key is bound.
    q.SQL() = {"select count(*) as N from " + table, "where LHC_KOD=:k and LHC_KOD_ID=:i"};
    q.SetParam("k", kod);
    q.SetParam("i", kodId);
    q.Open();
    return q.FieldByName("N").AsInteger();
  }
  // Rows per table of the unit.
  static std::map<std::string, int64_t> Counts(const std::string& db, int64_t kod, int64_t kodId = 0) {
    // A table without rows of the unit still gets its entry, with 0. Comparing two of these maps
    // therefore compares table by table, and a table that lost its rows shows up by name.
    std::map<std::string, int64_t> out;
    for (const auto& [table, cols] : PlanDbSchema()) out[table] = Count(db, table, kod, kodId);
    return out;
  }

  // A tables.ini whose alias names the source database (none: empty file)
  // and, beside it, an alias "SPATNE" that names no database that exists.
  void WriteSettings(const std::string& file, const std::string& alias) const {
    // Opening the stream creates or empties the file, so an earlier case's sections never survive.
    // With no alias the file exists but has no section.
    std::ofstream ini(file);
    if (alias.empty()) return;
    ini << "[SPATNE]\nDatabaze=/neexistuje/plan.sqlite\n[" << alias << "]\nOvladac=" << source_->Driver() << "\n";
    for (const std::string& line : source_->Params()) {
      // The split is at the first '=', so a value that has further '=' signs stays whole.
      const std::string key = line.substr(0, line.find('=')), value = line.substr(line.find('=') + 1);
      // Translates the connection parameter's key into the settings file's key: "PORT=5432"
      // becomes "Port=5432". Whatever is not one of the three named keys is written as the user
      // name, so Params() may hold no fourth kind besides that.
      const char* name = key == "SERVER NAME" ? "Server" : key == "PORT" ? "Port" : key == "DATABASE" ? "Databaze" : "Uzivatel";
      ini << name << "=" << value << "\n";
    }
  }

  // Settings with the alias "LHP" on the source and "NOVA" on the target.
  void WriteBothAliases(const std::string& file) const {
    // Both sections carry real connection data, so a login under either alias succeeds. The
    // parameter keys are translated as in WriteSettings.
    std::ofstream ini(file);
    for (const auto& [alias, db] : {std::pair{"LHP", source_.get()}, std::pair{"NOVA", target_.get()}}) {
      ini << "[" << alias << "]\nOvladac=" << db->Driver() << "\n";
      for (const std::string& line : db->Params()) {
        const std::string key = line.substr(0, line.find('=')), value = line.substr(line.find('=') + 1);
        const char* name = key == "SERVER NAME" ? "Server" : key == "PORT" ? "Port" : key == "DATABASE" ? "Databaze" : "Uzivatel";
        ini << name << "=" << value << "\n";
      }
    }
  }
  // A settings file of this test's own, removed at the end.
  std::string OwnSettings(const char* what) {
    // Engine name and process id keep test processes that run side by side off each other's file.
    // The path is also kept in settings_, from which the fixture removes it.
    settings_ = ::testing::TempDir() + "sulka-plandb-" + what + "-" + testing::SqlEngineName({GetParam(), 0}) + "-" +
                std::to_string(getpid()) + ".ini";
    return settings_;
  }

  std::unique_ptr<SqlTestDatabase> source_, target_;
  std::unique_ptr<TFU_DTB_LES> form_;
  std::string settings_;
  // Declared after settings_ and thus destroyed before it, so the string it points to is still
  // alive when the file is removed. A test that never asked for its own settings leaves the path
  // empty and nothing is deleted.
  struct RemoveSettings {
    std::string* file;
    ~RemoveSettings() {
      if (!file->empty()) std::remove(file->c_str());
    }
  } removeSettings_{&settings_};
};

TEST_P(PlanDatabaseTest, UnitRowGivesTheThinningCutAsTotalLessRegeneration) {
  TLHC lhc;
  form_->NactiJednotku(lhc, 1, 0);
  EXPECT_EQ(lhc.LHC_KOD, 1);
  EXPECT_EQ(lhc.LHP_OD, "2020");
  EXPECT_EQ(GetPropTextByName(&lhc, "LHC_NAZ"), "Vranov");
  EXPECT_EQ(lhc.ETAT_TO, 300);
  EXPECT_EQ(lhc.ETAT_TV, 600);
  // A key that is not there is an error, not an empty record.
  EXPECT_THROW(form_->NactiJednotku(lhc, 99, 0), EDatabaseError);
}

TEST_P(PlanDatabaseTest, CompartmentsComeOneAtATimeInTheirOrder) {
  EXPECT_EQ(form_->SeznamOddeleni(1, 0), (std::vector<std::string>{"3", "4"}));
  // Opens the run of stands that NactiOddeleni_LHP then walks. Each call takes up where the last
  // one stopped, so this comes first and once per walk.
  form_->OtevriPorosty(1, 0);
  std::vector<std::string> statuses;
  for (int32_t expected : {3, 4}) {
    TOddeleni* odd = NactiOddeleni_LHP(*form_, 1, 0, [&](std::string_view s) { statuses.emplace_back(s); });
    ASSERT_NE(odd, nullptr);
    EXPECT_EQ(odd->GetODD(), expected);
    // The fixture numbers ODD_ID as ten times ODD, so compartment 3 carries 30 and 4 carries 40.
    EXPECT_EQ(GetPropTextByName(odd, "ODD_ID"), std::to_string(expected * 10));
    EXPECT_EQ(odd->GetDilecMN()->GetPocetPrvku(), 2);
    // The compartment belongs to the caller, who frees it before asking for the next.
    odd->Free();
  }
  // Past the last compartment the reader answers null, which is how a caller's loop ends.
  EXPECT_EQ(NactiOddeleni_LHP(*form_, 1, 0), nullptr);
  // The status text is compared whole, trailing blank included.
  EXPECT_NE(std::find(statuses.begin(), statuses.end(), "před načtením porostu "), statuses.end());
}

TEST_P(PlanDatabaseTest, CompartmentZeroEndsAtTheNextCompartment) {
  // Compartment 3 becomes 0 and still sorts before 4. A reader that took 0 to mean "no compartment
  // read yet" would run on into the rows of 4 and return both as one.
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
  // The tree goes compartment, part, stand, group, storey, species, each level in a collection of
  // plain elements. Hence a cast at every step, with a null check where a wrong class would
  // otherwise crash the test.
  auto* dil = dynamic_cast<TDilec*>(odd->GetDilecMN()->GetElement(0));
  ASSERT_NE(dil, nullptr);
  auto* stand = dynamic_cast<TPorost*>(dil->GetPorostMN()->GetElement(0));
  ASSERT_NE(stand, nullptr);
  EXPECT_EQ(stand->POR_TEXT, (std::vector<std::string>{"text 'v' uvozovkách"}));
  EXPECT_EQ(stand->HIST_LHC, 5);
  // The three organisation levels come from three code columns of the stand row, so their number
  // does not depend on how many codes are filled in.
  ASSERT_EQ(stand->GetOrg_UrovenMN()->GetPocetPrvku(), 3);
  EXPECT_EQ(dynamic_cast<TOrg_Uroven*>(stand->GetOrg_UrovenMN()->GetElement(2))->ORG_UROVEN, 33);
  EXPECT_EQ(stand->GetKategorie1MN()->GetPocetPrvku(), 1);
  auto* group = dynamic_cast<TPorostniSkupina*>(stand->GetPorostniSkupinaMN()->GetElement(0));
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->PSK_TEXT, "a'b");
  ASSERT_EQ(group->GetEtazMN()->GetPocetPrvku(), 2);
  auto* storey = dynamic_cast<TEtaz*>(group->GetEtazMN()->GetElement(0));
  // The fixture repeats a species in its rows, and the storey must still hold two elements, one
  // per key.
  ASSERT_EQ(storey->GetDrevinaMN()->GetPocetPrvku(), 2);
  // Choosing by name makes the element current, and GetAktualniPrvek then returns it; the check
  // does not depend on the order of the species.
  storey->GetDrevinaMN()->SetJmenoAktualnihoPrvku("SM");
  auto* sm = dynamic_cast<TDrevina*>(storey->GetDrevinaMN()->GetAktualniPrvek());
  ASSERT_NE(sm, nullptr);
  EXPECT_EQ(GetPropTextByName(sm, "ZAST"), "70");
  EXPECT_EQ(sm->GetPoskozeniMN()->GetPocetPrvku(), 1);
  EXPECT_EQ(storey->GetZalesneniMN()->GetPocetPrvku(), 1);
  // The second part of the same compartment holds the stand with the land that bears no group: one
  // row of each of the two kinds.
  auto* other = dynamic_cast<TPorost*>(dynamic_cast<TDilec*>(odd->GetDilecMN()->GetElement(1))->GetPorostMN()->GetElement(0));
  EXPECT_EQ(other->GetBezlesiMN()->GetPocetPrvku(), 1);
  EXPECT_EQ(other->GetJinyPozemekMN()->GetPocetPrvku(), 1);
  // The levels are named by their codes; a stand without codes has levels
  // 0, not elements named after their class.
  const auto levelNames = [](TPorost* p) {
    std::vector<std::string> names;
    for (TElement* e : p->GetOrg_UrovenMN()->Children()) names.push_back(e->GetName());
    return names;
  };
  EXPECT_EQ(levelNames(stand), (std::vector<std::string>{"ORGU 11", "ORGU 22", "ORGU 33"}));
  EXPECT_EQ(levelNames(other), (std::vector<std::string>{"ORGU 0", "ORGU 0", "ORGU 0"}));
  // Every pointer taken above lies inside this compartment's tree, so it is freed after the last
  // check.
  odd->Free();
}

// More compartments than the reader fetches at a time, one compartment
// number under two ODD_IDs across the place where one run ends: every
// compartment gets its own stand groups and no other's.
TEST_P(PlanDatabaseTest, ManyCompartmentsEachGetTheirOwnRows) {
  std::vector<std::pair<int64_t, int64_t>> keys;
  for (int64_t odd = 1; odd <= 14; ++odd) keys.emplace_back(odd, odd * 10);
  // Position 10 is just behind 10/100, so the list runs 9/90, 10/100, 10/101, 11/110 and has 15
  // keys in the order the reader is expected to return them.
  keys.insert(keys.begin() + 10, {10, 101});
  // One transaction around all 75 inserts: for each of the 15 keys a stand, two groups and two
  // storeys.
  form_->LHP_DATABASE().StartTransaction();
  for (const auto& [odd, oddId] : keys) {
    // No LHC row is written for unit 9; the walk over the compartments works from the stand rows.
    const DbRow key = {{"LHC_KOD", int64_t(9)}, {"LHC_KOD_ID", int64_t(0)}, {"ODD", odd}, {"ODD_ID", oddId},
                     {"DIL", "A"}, {"POR", "1"}};
    Insert("LHP_ORAC", "POROST", key);
    for (const char* psk : {"1", "2"}) {
      DbRow group = key;
      // The ODD_ID is repeated in the group's text and, below, in the storey's age. A row hung
      // under the wrong compartment thus gives itself away: under 10/101 a text "100" would be the
      // neighbour's.
      group.insert(group.end(), {{"PSK", psk}, {"PSK_TEXT", std::to_string(oddId)}});
      Insert("LHP_ORAC", "POROST_SKUP", group);
      DbRow storey = key;
      storey.insert(storey.end(), {{"PSK", psk}, {"ETAZ", "1"}, {"VEK", oddId}});
      Insert("LHP_ORAC", "ETAZ", storey);
    }
  }
  form_->LHP_DATABASE().Commit();
  form_->OtevriPorosty(9, 0);
  // The keys are walked in their written order, so a compartment skipped, doubled or joined with
  // its namesake fails at the first key where it happens.
  for (const auto& [oddNo, oddId] : keys) {
    SCOPED_TRACE(std::to_string(oddNo) + "/" + std::to_string(oddId));
    TOddeleni* odd = NactiOddeleni_LHP(*form_, 9, 0);
    ASSERT_NE(odd, nullptr);
    EXPECT_EQ(odd->GetODD(), oddNo);
    EXPECT_EQ(GetPropTextByName(odd, "ODD_ID"), std::to_string(oddId));
    auto* stand = dynamic_cast<TPorost*>(dynamic_cast<TDilec*>(odd->GetDilecMN()->GetElement(0))->GetPorostMN()->GetElement(0));
    // Two groups exactly: four would mean that 10/100 and 10/101 were read as one compartment,
    // none that the rows of a later run were missed.
    ASSERT_EQ(stand->GetPorostniSkupinaMN()->GetPocetPrvku(), 2);
    for (int g = 0; g < 2; ++g) {
      auto* group = dynamic_cast<TPorostniSkupina*>(stand->GetPorostniSkupinaMN()->GetElement(g));
      EXPECT_EQ(group->PSK_TEXT, std::to_string(oddId));
      ASSERT_EQ(group->GetEtazMN()->GetPocetPrvku(), 1);
      EXPECT_EQ(GetPropTextByName(group->GetEtazMN()->GetElement(0), "VEK"), std::to_string(oddId));
    }
    odd->Free();
  }
  EXPECT_EQ(NactiOddeleni_LHP(*form_, 9, 0), nullptr);
}

TEST_P(PlanDatabaseTest, DeleteRemovesTheUnitFromEveryTableAndNothingElse) {
  // Taken before the delete, so that the bystander is compared with its own earlier state and not
  // with fixed numbers.
  const auto other = Counts("LHP_ORAC", 2);
  form_->SmazLHC(1, 0);
  for (const auto& [table, n] : Counts("LHP_ORAC", 1)) EXPECT_EQ(n, 0) << table;
  EXPECT_EQ(Counts("LHP_ORAC", 2), other);
}

TEST_P(PlanDatabaseTest, RenumberMovesEveryTableAndRefusesAnExistingKey) {
  const auto before = Counts("LHP_ORAC", 1);
  // The key 2/0 belongs to the other unit. The refusal is a false result, not an exception, and
  // the rows stay under the old key.
  EXPECT_FALSE(form_->PrecislujLHC(1, 0, 2, 0));
  EXPECT_EQ(Counts("LHP_ORAC", 1), before);
  // Both halves of the key change here, 1/0 to 7/3, so a table in which just one of them was
  // updated would miss its count.
  EXPECT_TRUE(form_->PrecislujLHC(1, 0, 7, 3));
  EXPECT_EQ(Counts("LHP_ORAC", 7, 3), before);
  EXPECT_EQ(Count("LHP_ORAC", "LHC", 1), 0);
  // The list follows the unit to its new key instead of losing its place.
  ASSERT_TRUE(form_->HasCurrent());
  EXPECT_EQ(form_->CurrentKod(), 7);
}

TEST_P(PlanDatabaseTest, CopyTakesEveryRowUnderTheNewKeyTextsIntact) {
  const auto before = Counts("LHP_ORAC", 1);
  std::vector<std::string> log;
  // The copy reports its progress through Output; the lines are gathered to look for the one of a
  // single table below.
  form_->Output = [&](std::string_view s) { log.emplace_back(s); };
  EXPECT_TRUE(form_->KopirujLHC(1, 0, 5, 1));
  EXPECT_EQ(Counts("LHP_NOVA", 5, 1), before);
  EXPECT_EQ(Counts("LHP_ORAC", 1), before);
  Query q;
  q.SetDatabaseName("LHP_NOVA");
  // No condition on the unit is needed: the target started without rows, so what is there came
  // with the copy.
  q.SetSQLText("select MAJ_NAZ from MAJETEK");
  q.Open();
  // The owner's name contains an apostrophe and a whole statement. Arriving unchanged shows that
  // it was carried as data and never became part of the SQL.
  EXPECT_EQ(q.FieldByName("MAJ_NAZ").AsString(), "O'Brien; DROP TABLE LHC");
  EXPECT_NE(std::find(log.begin(), log.end(), "V tabulce SKODY jsem všechno zkopíroval."), log.end());
  // A key that is there already is refused and nothing changes.
  EXPECT_FALSE(form_->KopirujLHC(1, 0, 5, 1));
  EXPECT_EQ(Counts("LHP_NOVA", 5, 1), before);
}

// Every row of every table arrives with every value as the source holds it,
// also texts the copy's stream has to escape and more rows than one piece
// of the stream holds; only the unit key changes.
TEST_P(PlanDatabaseTest, CopyEqualsItsSourceRowForRow) {
  // Backslash, tab, line feed and carriage return are the characters with a meaning of their own
  // in PostgreSQL's COPY text format, and \N is its mark for null. Here all of them are plain text
  // that must arrive as written.
  const std::string awkward = "a\\b\tc\nd\re \\N 'x'; DROP TABLE LHC; -- ščř";
  form_->LHP_DATABASE().StartTransaction();
  for (int s = 0; s < 1500; ++s) {
    // Gives every row its own stand key: s = 0 to 899 makes B/100 to B/999, and s = 900 to 1499
    // makes C/100 to C/699. So s = 0 and s = 900 share the stand number but not the part.
    const std::string por = std::to_string(100 + s % 900);
    const std::string dil = s < 900 ? "B" : "C";
    // The remainders mix the hard cases over the rows: every seventh species is a backslash and a
    // tab, every third height is null and the others negative, and every fifth class is the text
    // \N, which must not turn into a null.
    Insert("LHP_ORAC", "DREVINA",
           {{"LHC_KOD", int64_t(1)}, {"LHC_KOD_ID", int64_t(0)}, {"ODD", int64_t(5)}, {"ODD_ID", int64_t(50)},
            {"DIL", dil}, {"POR", por}, {"PSK", "1"}, {"ETAZ", "1"}, {"DR_ZKR", s % 7 == 0 ? "\\\t" : "SM"},
            {"ZAST", int64_t(s % 100)}, {"VYSKA", s % 3 == 0 ? TableValue() : TableValue(int64_t(-s))},
            {"GEN_KLAS", s % 5 == 0 ? "\\N" : "A"}});
  }
  // Columns not named here stay null, so the row also checks that nulls next to an awkward text
  // keep their places.
  Insert("LHP_ORAC", "POROST",
         {{"LHC_KOD", int64_t(1)}, {"LHC_KOD_ID", int64_t(0)}, {"ODD", int64_t(5)}, {"ODD_ID", int64_t(50)},
          {"DIL", "B"}, {"POR", "100"}, {"POR_TEXT", awkward}, {"OR_UR1_KOD", int64_t(-7)}});
  // Fractions, one of them negative and close to zero, show a value rounded or cut on the way.
  Insert("LHP_ORAC", "POROST_SKUP",
         {{"LHC_KOD", int64_t(1)}, {"LHC_KOD_ID", int64_t(0)}, {"ODD", int64_t(5)}, {"ODD_ID", int64_t(50)},
          {"DIL", "B"}, {"POR", "100"}, {"PSK", "1"}, {"PSK_P", 12345678.91}, {"PSK_V", -0.01}, {"PSK_TEXT", awkward}});
  form_->LHP_DATABASE().Commit();
  ASSERT_TRUE(form_->KopirujLHC(1, 0, 5, 1));
  for (const auto& [table, cols] : PlanDbSchema()) {
    SCOPED_TRACE(table);
    // The columns but the unit key, which orders nothing here.
    std::vector<std::string> names;
    // Cuts the schema's column text at the commas and takes the first word of each piece: " ODD
    // INTEGER" gives ODD. A type such as NUMERIC(10,2) is cut in two, and its rest "2)" is dropped
    // because of the bracket. No piece may be blank, since substr would throw.
    for (size_t at = 0; at < cols.size();) {
      // After the last comma find returns npos, and min turns that into the end of the text.
      const size_t end = std::min(cols.find(',', at), cols.size());
      const std::string def = cols.substr(at, end - at);
      const size_t from = def.find_first_not_of(' ');
      const std::string name = def.substr(from, def.find(' ', from) - from);
      if (name != "LHC_KOD" && name != "LHC_KOD_ID" && name.find('(') == std::string::npos &&
          name.find(')') == std::string::npos && !name.empty() && std::isalpha(static_cast<unsigned char>(name[0])))
        names.push_back(name);
      at = end + 1;
    }
    std::string order;
    // Ordering by every compared column makes the two lists line up. Rows that still tie are equal
    // in all these columns, so their order among themselves cannot matter.
    for (const std::string& n : names) order += (order.empty() ? "" : ",") + n;
    auto rows = [&](const char* db, int64_t kod, int64_t kodId) {
      Query q;
      q.SetDatabaseName(db);
      q.SQL() = {"select * from " + table, "where LHC_KOD=:k and LHC_KOD_ID=:i", "order by " + order};
      q.SetParam("k", kod);
      q.SetParam("i", kodId);
      q.Open();
      std::vector<std::vector<TableValue>> out;
      for (q.First(); !q.Eof(); q.Next()) {
        std::vector<TableValue> row;
        // Fields are taken in the order of names, so the index c means the same column in both
        // lists, whatever order "select *" gives.
        for (const std::string& n : names) row.push_back(q.FieldByName(n).Value());
        out.push_back(std::move(row));
      }
      return out;
    };
    const auto source = rows("LHP_ORAC", 1, 0), copy = rows("LHP_NOVA", 5, 1);
    // The 1500 rows from above plus the fixture's own; a smaller number would mean that the large
    // table was not really tested.
    if (table == "DREVINA") {
      ASSERT_GT(source.size(), 1500u);
    }
    // Has to stop the test on a difference, because the loop below uses the source's indexes on
    // the copy.
    ASSERT_EQ(copy.size(), source.size());
    for (size_t r = 0; r < source.size(); ++r)
      for (size_t c = 0; c < names.size(); ++c)
        ASSERT_TRUE(copy[r][c] == source[r][c]) << "row " << r << " column " << names[c];
  }
}

// A table the operation cannot reach part-way leaves the database as it was.
TEST_P(PlanDatabaseTest, AFailurePartWayLeavesEverythingAsItWas) {
  const struct {
    const char* name;
    const char* database;  // where a table goes missing
    const char* table;
    // Runs the operation. Its result is ignored, since the case expects an exception.
    std::function<void(TFU_DTB_LES&)> run;
  } cases[] = {
      {"delete", "LHP_ORAC", "PREKRYV", [](TFU_DTB_LES& f) { f.SmazLHC(1, 0); }},
      {"renumber", "LHP_ORAC", "BEZLESI", [](TFU_DTB_LES& f) { f.PrecislujLHC(1, 0, 8, 0); }},
      {"copy", "LHP_NOVA", "DREVINA", [](TFU_DTB_LES& f) { f.KopirujLHC(1, 0, 8, 0); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto source = Counts("LHP_ORAC", 1);
    // Renaming puts the table out of reach without losing its rows, so the counts can be compared
    // afterwards. Each case picks the database in which its operation needs the table: the copy
    // misses it in the target, the other two in the source.
    Exec(c.database, std::string("ALTER TABLE ") + c.table + " RENAME TO ODLOZENO");
    try {
      c.run(*form_);
      ADD_FAILURE() << "bez chyby";
    } catch (const EDatabaseError& e) {
      // The message has to name the table that failed, so that the user can tell where the
      // operation stopped.
      EXPECT_NE(std::string(e.what()).find(c.table), std::string::npos) << e.what();
    }
    // The old name must be back before counting, because Counts asks every table of the schema.
    Exec(c.database, std::string("ALTER TABLE ODLOZENO RENAME TO ") + c.table);
    EXPECT_EQ(Counts("LHP_ORAC", 1), source);
    // 8/0 is the key that the renumbering and the copy aim at. Neither database may keep a trace
    // of it, and a unit split between 1/0 and 8/0 would fail here or at the count above.
    EXPECT_EQ(Count("LHP_ORAC", "LHC", 8), 0);
    EXPECT_EQ(Count("LHP_NOVA", "LHC", 8), 0);
    EXPECT_EQ(Count("LHP_NOVA", "POROST", 8), 0);
  }
}

// A row the target refuses in the middle of a table's rows (the fixture's
// repeated species against a unique index there): the copy fails naming the
// table, the target keeps nothing of the unit, and the connection takes the
// next copy.
TEST_P(PlanDatabaseTest, ARowRefusedMidTableLeavesTheTargetAsItWas) {
  // The index spans the unit key, the stand's key and the species, so the fixture's second row of
  // the same species in one storey is refused while the rows before it were accepted.
  Exec("LHP_NOVA", "CREATE UNIQUE INDEX JEDEN_DRUH ON DREVINA (LHC_KOD, LHC_KOD_ID, ODD, ODD_ID, DIL, POR, PSK, ETAZ, DR_ZKR)");
  try {
    form_->KopirujLHC(1, 0, 8, 0);
    ADD_FAILURE() << "bez chyby";
  } catch (const EDatabaseError& e) {
    EXPECT_NE(std::string(e.what()).find("DREVINA"), std::string::npos) << e.what();
  }
  // Every table is asked, not just DREVINA: tables that were already copied when the row was
  // refused must be empty of the unit again.
  for (const auto& [table, n] : Counts("LHP_NOVA", 8)) EXPECT_EQ(n, 0) << table;
  // Without the index the same copy under the same key has to succeed, which it could not if
  // remains of the first try were in the way.
  Exec("LHP_NOVA", "DROP INDEX JEDEN_DRUH");
  EXPECT_TRUE(form_->KopirujLHC(1, 0, 8, 0));
  EXPECT_EQ(Counts("LHP_NOVA", 8), Counts("LHP_ORAC", 1));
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
  // The program folder is a setting shared by the whole process, so it is put back even when an
  // ASSERT leaves the test early. The error_code form of remove_all keeps the destructor from
  // throwing over a missing file.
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
    // Written before the unit is made, in each case afresh: first an empty file, then one with the
    // alias LHP on the source database.
    WriteSettings(folder + "/tables.ini", c.configured ? "LHP" : "");
    TLesniCelek unit;
    unit.DetectDataKind(false, "ALIAS", false);
    ASSERT_EQ(unit.GetTypDat(), kTypDatAlias);
    // Reload looks for the key found in the unit's own record, so it is set beforehand.
    unit.GetLHC()->LHC_KOD = 1;
    unit.GetLHC()->LHC_KOD_ID = 0;
    std::vector<std::string> status;
    unit.StatusControl = [&](std::string_view s) { status.emplace_back(s); };
    EXPECT_EQ(unit.Reload(), c.loads) << ::testing::PrintToString(services.ui.Texts());
    if (!c.loads) {
      // After a failed Reload there is nothing to walk: asking for a compartment answers false
      // instead of failing.
      EXPECT_FALSE(unit.LoadOddeleni(false));
      const auto shown = services.ui.Texts();
      EXPECT_NE(std::find(shown.begin(), shown.end(), "Databáze LHC nebude otevřena."), shown.end());
      continue;
    }
    EXPECT_EQ(GetPropTextByName(unit.GetLHC(), "LHC_NAZ"), "Vranov");
    ASSERT_NE(unit.GetSeznamOddeleni(), nullptr);
    // The unit's list pads the numbers to three places, "  3", whereas the form's SeznamOddeleni
    // gives plain "3".
    EXPECT_EQ(*unit.GetSeznamOddeleni(), (std::vector<std::string>{"  3", "  4"}));
    // The unit has two compartments, yet one call succeeds and the next does not: Reload has
    // already loaded compartment 3, this call loads 4, and the following one finds the end.
    EXPECT_TRUE(unit.LoadOddeleni(false));
    EXPECT_FALSE(unit.LoadOddeleni(false));
    EXPECT_NE(std::find(status.begin(), status.end(), "Z kevu 98 načteno oddělení 4"), status.end());
  }
}

// The login form is asked again after a failure until the user connects or
// leaves; no typed password shows in any message.
TEST_P(PlanDatabaseTest, LoginAsksAgainUntilConnectedOrStorno) {
  ScopedHeadlessServices services;
  // SetUp has connected the form, and an open connection would leave nothing to log into.
  form_->LHP_DATABASE().Disconnect();
  // Each program its own file: the shards of the tests run side by side.
  form_->Settings = ::testing::TempDir() + "sulka-plandb-login-" + testing::SqlEngineName({GetParam(), 0}) + "-" +
                    std::to_string(getpid()) + ".ini";
  WriteSettings(form_->Settings, "DOBRE");
  // Holds its own copy of the path, so the file goes away whatever happens to the form.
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
    // The case before may have ended connected, so each one starts from a closed connection and an
    // empty list of messages.
    form_->LHP_DATABASE().Disconnect();
    services.ui.Clear();
    size_t shown = 0;
    form_->ShowLogin = [&](TFVybBase& f) {
      // Running out of answers counts as "Storno". A login that is asked too often therefore ends
      // with a wrong result and does not loop forever.
      const char* a = shown < c.answers.size() ? c.answers[shown] : nullptr;
      ++shown;
      if (!a) return false;
      f.EAlias = a;
      f.EUserName.clear();
      // Each showing types a different password with the same stem, so the search for the stem
      // below catches all of them.
      f.EPassword = "tajneHeslo" + std::to_string(shown);
      f.ButOKClick();
      return true;
    };
    EXPECT_EQ(form_->ConnectLHP(), c.connected) << ::testing::PrintToString(services.ui.Texts());
    const auto texts = services.ui.Texts();
    // One message per failed try: SPATNE and then DOBRE gives one, and leaving at the first
    // showing gives none.
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "Databázi nelze připojit. Zkuste to znovu."), c.retries);
    // The closing message belongs to giving up, and comes once no matter how many tries went
    // before it.
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "Databáze LHC nebude otevřena."), c.connected ? 0 : 1);
    for (const std::string& t : texts) EXPECT_EQ(t.find("tajneHeslo"), std::string::npos) << t;
    if (c.connected) {
      EXPECT_TRUE(form_->HasCurrent());
    }
  }
}

// The field maps name properties as text, which the compiler cannot check. A misspelt or
// unpublished one is found here, reported with its map and name.
TEST(PlanDatabaseMaps, EveryColumnGoesToAPublishedProperty) {
  for (const KevFieldMap& map : PlanDatabaseFieldMaps()) {
    const ElementClass* cls = KevMapRecordClass(map);
    ASSERT_NE(cls, nullptr) << map.RecordClass;
    for (const KevFieldEntry& e : map.Entries) EXPECT_NE(cls->FindProp(e.Property), nullptr) << map.Name << " " << e.Property;
  }
}

// Runs every fixture test once per server; SetUp skips those whose engine is not available on the
// machine.
INSTANTIATE_TEST_SUITE_P(Servers, PlanDatabaseTest, ::testing::Values(SqlEngine::Sqlite, SqlEngine::Postgres),
                         testing::SqlEngineName);

}  // namespace
}  // namespace sulka

namespace sulka {
namespace {

// The keys the user types, one pair a showing; nullptr: "Storno".
std::function<bool(TFVybLHCID&)> TypedKeys(std::vector<std::pair<const char*, const char*>> keys, size_t& shown) {
  // The keys are copied into the function but the counter is held by reference, so the caller's
  // variable must live as long as the form may call this.
  return [keys, &shown](TFVybLHCID& d) {
    // A null first half or the end of the list presses "Storno". The showing is counted in that
    // case too, so a refused key followed by "Storno" leaves the counter at 2.
    if (shown >= keys.size() || !keys[shown].first) {
      ++shown;
      d.ButStornoClick();
      return false;
    }
    d.ELHC_KOD = keys[shown].first;
    d.ELHC_KOD_ID = keys[shown].second;
    ++shown;
    d.ButOKClick();
    // False when the dialog did not accept the typed text, so the caller sees an invalid entry as
    // not confirmed.
    return d.Result;
  };
}

TEST(PlanDatabaseKeyDialog, TakesOnlyTwoWholeNumbers) {
  ScopedHeadlessServices services;
  // Blanks around a number and a leading sign are accepted. An empty field, letters or anything
  // after the digits is refused, so the quoted text of the last case never gets as far as a query.
  const struct {
    const char* kod;
    const char* id;
    bool ok;
  } cases[] = {{" 12 ", "0", true}, {"12", "", false}, {"1a", "0", false}, {"12", "3;", false}, {"-4", "+2", true},
               {"1' or '1", "0", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kod);
    services.ui.Clear();
    TFVybLHCID d;
    d.Show();
    d.ELHC_KOD = c.kod;
    d.ELHC_KOD_ID = c.id;
    d.ButOKClick();
    EXPECT_EQ(d.Result, c.ok);
    // A refused entry leaves the dialog open for correction; an accepted one closes it.
    EXPECT_EQ(d.Visible, !c.ok);
    EXPECT_EQ(services.ui.Texts().size(), c.ok ? 0u : 1u);
    if (!c.ok) {
      EXPECT_EQ(services.ui.Texts().front(), "Zadání není v pořádku.");
    }
  }
  TFVybLHCID d;
  d.ELHC_KOD = " 7 ";
  d.ELHC_KOD_ID = "1";
  d.ButOKClick();
  // The accepted text is written back trimmed, so the field and the number from Kod() agree.
  EXPECT_EQ(d.ELHC_KOD, "7");
  EXPECT_EQ(d.Kod(), 7);
}

TEST_P(PlanDatabaseTest, ZrusLhcAsksTheTwoLinesAndNeChangesNothing) {
  ScopedHeadlessServices services;
  ASSERT_TRUE(form_->ConnectLHP());
  ASSERT_TRUE(form_->SetCurrentRow(0));
  std::vector<SourceQuestion> asked;
  // The answer is the index of the pressed button in the order asked about, so 1 is "Ne" and 0 is
  // "Ano". The service holds the variable by reference, and the test changes its mind further down
  // by assigning to it.
  int answer = 1;
  Services().Set<SourceQuestionService>([&](const SourceQuestion& q) {
    asked.push_back(q);
    return answer;
  });
  const auto before = Counts("LHP_ORAC", 1);
  form_->ZrusLHCClick();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].lines, (std::vector<std::string>{"LHC_KOD:1 ID:0  Vranov",
                                                      "bude nenávratně smazán (bez možnosti rollbacku). Mám to opravdu učinit ?"}));
  EXPECT_EQ(asked[0].buttons, (std::vector<std::string>{"Ano", "Ne"}));
  EXPECT_EQ(Counts("LHP_ORAC", 1), before);
  answer = 0;
  form_->ZrusLHCClick();
  for (const auto& [table, n] : Counts("LHP_ORAC", 1)) EXPECT_EQ(n, 0) << table;
  ASSERT_TRUE(form_->HasCurrent());
  // With unit 1 gone the list stands on the unit that is left, not on an empty place.
  EXPECT_EQ(form_->CurrentKod(), 2);
}

TEST_P(PlanDatabaseTest, RenumberingToAnExistingKeyIsRefusedAndAskedAgain) {
  ScopedHeadlessServices services;
  ASSERT_TRUE(form_->ConnectLHP());
  const auto before = Counts("LHP_ORAC", 1);
  // The cases build on each other: the first ends with "Storno" and leaves the unit at 1/0, from
  // where the second moves it to 9/4. In both, 2/0 is tried first and refused.
  const struct {
    std::vector<std::pair<const char*, const char*>> keys;
    int64_t endsOn;  // the unit 1 is then under this code
  } cases[] = {{{{"2", "0"}, {nullptr, nullptr}}, 1}, {{{"2", "0"}, {"9", "4"}}, 9}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.endsOn);
    services.ui.Clear();
    // Puts the list back on the unit to be renumbered, since the click works on the current row.
    form_->NastavNaLHC(1, 0);
    size_t shown = 0;
    form_->ShowKey = TypedKeys(c.keys, shown);
    form_->PrecislujLHCClick();
    EXPECT_EQ(shown, 2u);
    const auto texts = services.ui.Texts();
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.front(), "Nelze přejmenovat. LHC_KOD \"2\", LHC_KOD_ID \"0\" již existuje. Zadej znovu.");
    EXPECT_EQ(Counts("LHP_ORAC", c.endsOn, c.endsOn == 9 ? 4 : 0), before);
  }
  EXPECT_EQ(form_->CurrentKod(), 9);
  EXPECT_EQ(form_->CurrentKodId(), 4);
}

// The list is open inside the script that opened it, which gathers what
// is reported until it ends: a refusal is shown before the key is asked
// again all the same, while the list is still open.
TEST_P(PlanDatabaseTest, ARefusedKeyIsShownBeforeTheKeyIsAskedAgain) {
  ScopedHeadlessServices services;
  form_->Settings = OwnSettings("refused");
  WriteBothAliases(form_->Settings);
  ASSERT_TRUE(form_->ConnectLHP());
  // Accepts the alias that the form offers. That is LHP, so the copy's second connection also
  // leads to the source, where 2/0 is taken; the target database has no units in this test.
  form_->ShowLogin = [](TFVybBase& f) {
    f.ButOKClick();
    return true;
  };
  const struct {
    const char* what;
    void (TFU_DTB_LES::*click)();
    const char* refusal;
  } cases[] = {
      {"renumber", &TFU_DTB_LES::PrecislujLHCClick,
       "Nelze přejmenovat. LHC_KOD \"2\", LHC_KOD_ID \"0\" již existuje. Zadej znovu."},
      {"copy", &TFU_DTB_LES::KopirujLHCClick,
       "Nelze zkopírovat. LHC_KOD \"2\", LHC_KOD_ID \"0\" již existuje. Zadej znovu."},
  };
  ReportScope script;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    services.ui.Clear();
    form_->NastavNaLHC(1, 0);
    // What the user has already been shown at each asking. The first entry is from before the
    // refusal; the second must hold exactly the refusal.
    std::vector<std::vector<std::string>> seenWhenAsked;
    size_t shown = 0;
    auto type = TypedKeys({{"2", "0"}, {nullptr, nullptr}}, shown);
    form_->ShowKey = [&](TFVybLHCID& d) {
      seenWhenAsked.push_back(services.ui.Texts());
      return type(d);
    };
    (form_.get()->*c.click)();
    ASSERT_EQ(seenWhenAsked.size(), 2u);
    EXPECT_EQ(seenWhenAsked[1], std::vector<std::string>{c.refusal});
  }
  // The messages went straight to the user, so nothing may be left over for the script to report a
  // second time at its end.
  EXPECT_TRUE(script.Reports().empty());
}

TEST_P(PlanDatabaseTest, CopyLogsIntoTheSecondDatabaseAndAsksAgainForAKeyThere) {
  ScopedHeadlessServices services;
  form_->Settings = OwnSettings("copy");
  WriteBothAliases(form_->Settings);
  ASSERT_TRUE(form_->ConnectLHP());
  ASSERT_TRUE(form_->SetCurrentRow(0));
  // Makes 1/0 taken in the target too, so the first typed key is refused there and the second,
  // 1/7, is free.
  Insert("LHP_NOVA", "LHC", {{"LHC_KOD", int64_t(1)}, {"LHC_KOD_ID", int64_t(0)}, {"LHC_NAZ", "obsazeno"}});
  std::vector<std::string> aliases;
  form_->ShowLogin = [&](TFVybBase& f) {
    aliases.push_back(f.EAlias);
    f.EAlias = "NOVA";
    f.ButOKClick();
    return true;
  };
  size_t shown = 0;
  form_->ShowKey = TypedKeys({{"1", "0"}, {"1", "7"}}, shown);
  const auto before = Counts("LHP_ORAC", 1);
  form_->KopirujLHCClick();
  // A single login although the key is asked twice: a refused key repeats the key dialog, not the
  // connection. The form offers LHP, and the test changes it to NOVA.
  EXPECT_EQ(aliases, (std::vector<std::string>{"LHP"}));
  EXPECT_EQ(shown, 2u);
  const auto texts = services.ui.Texts();
  EXPECT_NE(std::find(texts.begin(), texts.end(),
                      "Nelze zkopírovat. LHC_KOD \"1\", LHC_KOD_ID \"0\" již existuje. Zadej znovu."),
            texts.end());
  EXPECT_EQ(Counts("LHP_NOVA", 1, 7), before);
  EXPECT_EQ(Counts("LHP_ORAC", 1), before);
  // The list is its own database's: a delete afterwards takes the source.
  Services().Set<SourceQuestionService>([](const SourceQuestion&) { return 0; });
  // The copy has had a second database open, so this checks that the list's click still deletes
  // from the source and leaves the fresh copy alone.
  form_->NastavNaLHC(2, 0);
  form_->ZrusLHCClick();
  EXPECT_EQ(Count("LHP_ORAC", "POROST", 2), 0);
  EXPECT_EQ(Counts("LHP_NOVA", 1, 7), before);
}

TEST_P(PlanDatabaseTest, VybCarkaListsApostrophesOnceAndPressedAgainReturns) {
  ScopedHeadlessServices services;
  ASSERT_TRUE(form_->ConnectLHP());
  // Two groups alike but for the unit code and the text; the apostrophe in the first one's text is
  // what decides that it is listed and the other is not.
  Insert("LHP_ORAC", "POROST_SKUP", {{"LHC_KOD", int64_t(123456)}, {"LHC_KOD_ID", int64_t(0)}, {"ODD", int64_t(5)},
                                     {"ODD_ID", int64_t(1)}, {"DIL", "b"}, {"POR", "2"}, {"PSK", "1a"},
                                     {"PSK_TEXT", "x'; DROP TABLE LHC; --"}});
  Insert("LHP_ORAC", "POROST_SKUP", {{"LHC_KOD", int64_t(123457)}, {"LHC_KOD_ID", int64_t(0)}, {"ODD", int64_t(5)},
                                     {"ODD_ID", int64_t(1)}, {"DIL", "b"}, {"POR", "2"}, {"PSK", "1a"},
                                     {"PSK_TEXT", "bez carky"}});
  std::vector<std::string> out;
  form_->Output = [&](std::string_view s) { out.emplace_back(s); };
  form_->VybCarkaClick();
  EXPECT_TRUE(form_->WorkGridVisible());
  // A hit comes out as a piece of an SQL condition built from its key, numbers bare and texts in
  // quotes. The group's own text is not part of it.
  EXPECT_EQ(out, (std::vector<std::string>{"or( LHC_KOD=123456 and ODD=5 and DIL='b' and POR='2' and PSK='1a' )"}));
  // The same button works as a switch: the second press takes the work grid away again.
  form_->VybCarkaClick();
  EXPECT_FALSE(form_->WorkGridVisible());
  EXPECT_EQ(Count("LHP_ORAC", "LHC", 1), 1);
}

TEST_P(PlanDatabaseTest, NastavNaLhcPastTheLastCodeEndsAtTheEnd) {
  ASSERT_TRUE(form_->ConnectLHP());
  form_->NastavNaLHC(2, 0);
  EXPECT_EQ(form_->CurrentKod(), 2);
  // 1/5 does not exist, so the list stops at the first key not before it. In the order 1/0, 2/0
  // that is unit 2.
  form_->NastavNaLHC(1, 5);
  EXPECT_EQ(form_->CurrentKod(), 2);
  // No key is at or after 99/0, so the list has no current row and callers must ask HasCurrent
  // first.
  form_->NastavNaLHC(99, 0);
  EXPECT_FALSE(form_->HasCurrent());
}

TEST_P(PlanDatabaseTest, TheFixedCheckStaysOffWithoutGroupsAndChangesNothing) {
  ScopedHeadlessServices services;
  form_->Settings = OwnSettings("check");
  WriteBothAliases(form_->Settings);
  ASSERT_TRUE(form_->ConnectLHP());
  EXPECT_FALSE(form_->KontrolaEnabled());
  // The groups are looked for beside the settings file: the path is cut after its last '/' and the
  // fixed name put on.
  const std::string groups = form_->Settings.substr(0, form_->Settings.find_last_of('/') + 1) + "KontrolaPSK.ini";
  // The unnamed stream is closed at the end of the statement, so the file is complete before the
  // check reads it. The first line names unit 1, compartment 4, part A, stand 1, group 1; the
  // second has a letter for the unit and must add nothing to the output.
  std::ofstream(groups) << "[Skupiny]\n1=1,4,A,1,1\n2=x,4,A,1,1\n";
  struct Remove {
    std::string f;
    ~Remove() { std::remove(f.c_str()); }
  } remove{groups};
  EXPECT_TRUE(form_->KontrolaEnabled());
  std::vector<std::string> out;
  form_->Output = [&](std::string_view s) { out.emplace_back(s); };
  const auto before = Counts("LHP_ORAC", 1);
  form_->KontrolaClick();
  EXPECT_EQ(out, (std::vector<std::string>{"LHC_KOD=1 ODD=4 DIL=A POR=1 PSK=1: a'b"}));
  EXPECT_FALSE(form_->WorkGridVisible());
  EXPECT_EQ(Counts("LHP_ORAC", 1), before);
}

// The hidden grids follow the list's unit until "Zobraz bez vazeb" takes
// them off it; then each holds every unit's rows and the list stays put.
TEST_P(PlanDatabaseTest, ZobrazBezVazebTakesTheHiddenTablesOffTheUnitList) {
  ScopedHeadlessServices services;
  form_->Settings = OwnSettings("links");
  WriteBothAliases(form_->Settings);
  Exec("LHP_ORAC", "CREATE TABLE PARC_PL_JP (LHC_KOD INTEGER, LHC_KOD_ID INTEGER, JP INTEGER)");
  ASSERT_TRUE(form_->OtevriTabulky());
  form_->NastavNaLHC(2, 0);
  ASSERT_EQ(form_->CurrentKod(), 2);
  // The reference is kept over the closing and reopening below, so it has to be the same query
  // object throughout.
  Query& stands = form_->TU("TU_POROST");
  EXPECT_EQ(stands.RecordCount(), Count("LHP_ORAC", "POROST", 2));
  form_->NastavNaLHC(1, 0);
  EXPECT_EQ(stands.RecordCount(), Count("LHP_ORAC", "POROST", 1));
  // Moving by row number must refilter the hidden tables just as NastavNaLHC does.
  form_->SetCurrentRow(1);
  EXPECT_EQ(stands.RecordCount(), Count("LHP_ORAC", "POROST", 2));
  // The units themselves are shown by the list's query QuLHC, so the grid table for LHC stays
  // closed even though the others are open.
  EXPECT_FALSE(form_->TU("TU_LHC").Active());

  std::vector<std::string> said;
  form_->Status = [&](std::string_view s) { said.emplace_back(s); };
  form_->ZobrazBezVazebClick();
  // Dependent tables close before those they hang on, with LHC last, and then all open again. The
  // texts are compared exactly, with their trailing blanks and varying endings.
  std::vector<std::string> expected = {
      "Zavíráni tabulek PREKRYV ",  "Zavíráni tabulky SKODY",      "Zavíráni tabulky DREV_ZALES",
      "Zavíráni tabulky BEZLESI",   "Zavíráni tabulky JINE_POZ",   "Zavíráni tabulky PARC_PL_JP",
      "Zavíráni tabulek DREVINA",   "Zavíráni tabulek ETAZ ",      "Zavíráni tabulek POROST_SKUP",
      "Zavíráni tabulek POROST ",   "Zavíráni tabulek MAJETEK ",   "Zavíráni tabulky LHC ",
      "Tabulky zavřeny",            "Probíhá rušení vazeb",        "Přihašení do databáze",
      "Otvírání tabulek ",          "Otvírám tabulku QuLHC"};
  // The opening follows the order of kPlanGridTables, leaving out LHC because QuLHC, the line
  // before, stands for it.
  for (const std::string& t : kPlanGridTables)
    if (t != "LHC") expected.push_back("Otvírám tabulku TU_" + t);
  expected.insert(expected.end(), {"Tabulky otevřeny ", "Vazby zruseny"});
  EXPECT_EQ(said, expected);
  EXPECT_EQ(form_->CurrentKod(), 2);
  EXPECT_FALSE(form_->TUFollowsList("TU_POROST"));
  // Units 1 and 2 are the only ones in this database, so all rows are the sum of the two.
  EXPECT_EQ(stands.RecordCount(), Count("LHP_ORAC", "POROST", 1) + Count("LHP_ORAC", "POROST", 2));
  // Moving the list now changes nothing in the stands, which shows that the link is really gone
  // and not merely cleared once.
  form_->NastavNaLHC(1, 0);
  EXPECT_EQ(stands.RecordCount(), Count("LHP_ORAC", "POROST", 1) + Count("LHP_ORAC", "POROST", 2));
}

// Without a connection the tables stay closed, after one more login.
TEST_P(PlanDatabaseTest, ZobrazBezVazebWithoutALoginOpensNothing) {
  ScopedHeadlessServices services;
  form_->Settings = OwnSettings("nologin");
  // An empty file gives the form no alias that it could connect with by itself.
  WriteSettings(form_->Settings, "");
  int logins = 0;
  form_->ShowLogin = [&](TFVybBase&) {
    ++logins;
    return false;
  };
  form_->ZobrazBezVazebClick();
  // Both showings are answered with a refusal: the login is offered, offered once more, and then
  // the form gives up with a single message.
  EXPECT_EQ(logins, 2);
  EXPECT_EQ(services.ui.Texts(), (std::vector<std::string>{"V datbázi LHC nebudou tabulky otevřeny."}));
  EXPECT_FALSE(form_->TU("TU_POROST").Active());
  EXPECT_FALSE(form_->QuLHC().Active());
}

}  // namespace
}  // namespace sulka
