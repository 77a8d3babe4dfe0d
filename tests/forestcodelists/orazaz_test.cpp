// The state forests' code lists against a small SQLite database made by the
// test, and the login form's logic.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "forestdata/codelists/tables/orazaz.h"
#include "records_fixture.h"
#include "tables/database.h"
#include "tables/errors.h"
#include "tables/query.h"

namespace sulka::testing {
namespace {

// The fixture builds its database through a connection of its own, closes it, and leaves settings
// ready for a TFOraZAZ to open the same file. Units 7 and 8 both have a manager with KOD 12, so a
// look-up that dropped the unit would be noticed.
class StateForestTest : public RecordsTest {
 protected:
  void SetUp() override {
    RecordsTest::SetUp();
    file = (dir / "zaz.sqlite").string();
    Database setup("ZAZ_SETUP");
    setup.SetDriverName("SQLITE");
    setup.SetParamValue("DATABASE", file);
    setup.Connect();
    Query q;
    q.SetDatabaseName("ZAZ_SETUP");
    // The statements run in order: the tables first, then their rows. 'O''B' is SQL's doubled
    // quote and stores the code O'B.
    for (const char* sql : {
             "create table C_054 (LHC_ID integer, KOD integer, JMENO text)",
             "create table C_MAJ (LHC_ID integer, MAJ_KOD text, MAJ_DRUH integer, MAJ_NAZ text)",
             "create table C_ORG_UR (KOD integer, LHC_ID integer, PORADI integer, POPIS text)",
             "create table C_KU (KOD integer, POPIS text)",
             "insert into C_054 values (7, 12, 'Jan Novák'), (8, 12, 'Jiný celek')",
             "insert into C_MAJ values (7, '101', 2, 'Obec Lhota'), (7, 'O''B', 1, 'Vlastník s apostrofem')",
             "insert into C_ORG_UR values (3, 7, 1, 'Polesí Horní'), (3, 7, 2, 'Revír 3')",
             "insert into C_KU values (12345678, 'Lhota u Rokycan')",
         }) {
      q.SetSQLText(sql);
      q.ExecSQL();
    }
    setup.Disconnect();
    settings.database = file;
    settings.password = "tajneheslo";
  }

  std::string file;
  StateForestSettings settings;
};

TEST_F(StateForestTest, LookUpsAnswerTheNamedFieldOrTheCodeBetweenDashes) {
  TFOraZAZ zaz;
  zaz.Connect(settings);
  zaz.LHC_ID = "7";
  struct Row {
    const char* name;
    std::string (*lookUp)(TFOraZAZ&);
    const char* result;
  } rows[] = {
      {"manager", [](TFOraZAZ& z) { return z.ZazGetOlhJmeno("12"); }, "Jan Novák"},
      {"manager missing", [](TFOraZAZ& z) { return z.ZazGetOlhJmeno("5"); }, "-5-"},
      {"owner", [](TFOraZAZ& z) { return z.ZazGetMajNazev("101", "2"); }, "Obec Lhota"},
      {"owner of another kind", [](TFOraZAZ& z) { return z.ZazGetMajNazev("101", "1"); }, "-101-"},
      {"owner code with a quote", [](TFOraZAZ& z) { return z.ZazGetMajNazev("O'B", "1"); }, "Vlastník s apostrofem"},
      {"level 1", [](TFOraZAZ& z) { return z.ZazGetOrgUrPopis("1", "3"); }, "Polesí Horní"},
      {"level 2", [](TFOraZAZ& z) { return z.ZazGetOrgUrPopis("2", "3"); }, "Revír 3"},
      {"level missing", [](TFOraZAZ& z) { return z.ZazGetOrgUrPopis("3", "3"); }, "-3-"},
      {"cadastral area", [](TFOraZAZ& z) { return z.ZazGetKuPopis("12345678"); }, "Lhota u Rokycan"},
      // Values that would change a statement built as text are only values.
      {"quote in a code", [](TFOraZAZ& z) { return z.ZazGetOlhJmeno("12' or '1'='1"); }, "-12' or '1'='1-"},
      {"statement in a code", [](TFOraZAZ& z) { return z.ZazGetKuPopis("1) or (1=1"); }, "-1) or (1=1-"},
      {"a prefixed key", [](TFOraZAZ& z) { return z.ZazGetKuPopis("xx1x12345678"); }, "-xx1x12345678-"},
      {"empty code", [](TFOraZAZ& z) { return z.ZazGetOlhJmeno(""); }, "--"},
  };
  // A code that finds no row comes back whole between dashes, so the result shows that a value
  // with quotes or brackets was compared as one value: 12' or '1'='1 returns unchanged inside the
  // dashes, and an empty code gives just --.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(r.lookUp(zaz), r.result);
    // The one query is left closed for the next look-up.
    EXPECT_FALSE(zaz.Qu_Cisel().Active());
  }
  // The text left over is that of the last row in the table above, a manager look-up. It holds
  // only the markers :p1 and :p2 in place of the values sent; a different last row would need a
  // different text here.
  EXPECT_EQ(zaz.Qu_Cisel().SQLText(), "select * from C_054 \nwhere (LHC_ID=:p1)and(KOD=:p2)");
  // The unit's identifier is a value as well.
  zaz.LHC_ID = "7) or (1=1";
  EXPECT_EQ(zaz.ZazGetOlhJmeno("12"), "-12-");
}

// The conditions in the order the look-ups send them.
class RecordingDatabase : public IStateForestDatabase {
 public:
  // Answering nullopt makes the look-up fall back to the code between dashes, and the recorded
  // line keeps the table, the conditions in sending order and the result field, such as "C_KU:
  // KOD=55 -> POPIS".
  std::optional<std::string> FirstValue(std::string_view table, const std::vector<StateForestCondition>& conditions,
                                        std::string_view resultField) override {
    std::string line = std::string(table) + ":";
    for (const auto& [column, value] : conditions) line += " " + column + "=" + value;
    line += " -> " + std::string(resultField);
    calls.push_back(line);
    return std::nullopt;
  }
  std::vector<std::string> calls;
};

TEST_F(StateForestTest, ConditionsFollowTheColumnsOfEachLookUp) {
  TFOraZAZ zaz;
  auto recording = std::make_unique<RecordingDatabase>();
  // The plain pointer is taken before the move, since recording can't be relied on afterwards. It
  // is good only while zaz keeps the back end.
  RecordingDatabase* seen = recording.get();
  zaz.SetBackEnd(std::move(recording));
  zaz.LHC_ID = "7";
  EXPECT_EQ(zaz.ZazGetOlhJmeno("12"), "-12-");
  EXPECT_EQ(zaz.ZazGetMajNazev("101", "2"), "-101-");
  EXPECT_EQ(zaz.ZazGetOrgUrPopis("1", "3"), "-3-");
  EXPECT_EQ(zaz.ZazGetKuPopis("55"), "-55-");
  // C_ORG_UR gets KOD before LHC_ID, the reverse of the two tables before it, and C_KU has no unit
  // at all. ZazGetOrgUrPopis takes the level first, so ("1", "3") becomes PORADI=1 and KOD=3.
  EXPECT_EQ(seen->calls, (std::vector<std::string>{
                             "C_054: LHC_ID=7 KOD=12 -> JMENO",
                             "C_MAJ: LHC_ID=7 MAJ_KOD=101 MAJ_DRUH=2 -> MAJ_NAZ",
                             "C_ORG_UR: KOD=3 LHC_ID=7 PORADI=1 -> POPIS",
                             "C_KU: KOD=55 -> POPIS",
                         }));
}

TEST_F(StateForestTest, TheConnectionFailsWithoutShowingThePassword) {
  TFOraZAZ zaz;
  StateForestSettings missing = settings;
  // SQLite by default creates an empty file for a missing path, which would turn a mistyped
  // setting into an empty database; the check after the catch relies on this name not existing
  // beforehand.
  missing.database = (dir / "neni.sqlite").string();
  try {
    zaz.Connect(missing);
    FAIL() << "a missing database connected";
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(std::string(e.what()).find("tajneheslo"), std::string::npos) << e.what();
  }
  // Nothing was made where the database should be.
  EXPECT_FALSE(std::filesystem::exists(dir / "neni.sqlite"));
  // A database without the tables fails as a database error, not as "not found".
  zaz.Connect(settings);
  EXPECT_EQ(zaz.ZAZ_Database().ParamValue("USER NAME"), "LHP");
  // The fixture makes no LHC table, so opening the plan query throws, yet its SQL text can still
  // be read afterwards.
  EXPECT_THROW(zaz.PlanQuery("QuLHC")->Open(), EDatabaseError);
  EXPECT_EQ(zaz.PlanQuery("QuLHC")->SQLText(), "select * from LHC\norder by LHC_KOD , LHC_KOD_ID");
  EXPECT_EQ(zaz.PlanQuery("Neni"), nullptr);
}

TEST_F(StateForestTest, SettingsComeFromTheSettingsFile) {
  const std::string ini = (dir / "zaz.ini").string();
  // The temporary stream closes at the end of this statement, so the file is complete before Load
  // reads it. User name and driver are missing from it, which makes the checks below show their
  // defaults.
  std::ofstream(ini) << "[ZAZ]\nDatabaze=" << file << "\nHeslo=abc\n";
  const StateForestSettings s = StateForestSettings::Load(ini);
  EXPECT_EQ(s.database, file);
  EXPECT_EQ(s.password, "abc");
  EXPECT_EQ(s.userName, "LHP");
  EXPECT_EQ(s.driver, "");
  TFOraZAZ zaz;
  zaz.Connect(s);
  // Code 12 also exists in unit 7; reading the name from unit 8 shows that LHC_ID picks the row.
  zaz.LHC_ID = "8";
  EXPECT_EQ(zaz.ZazGetOlhJmeno("12"), "Jiný celek");
}

TEST(StateForestLogin, OnlyOkGivesTheResult) {
  struct Row {
    const char* name;
    void (*act)(TFVybBase&);
    bool result;
  } rows[] = {
      {"shown", [](TFVybBase&) {}, false},
      {"OK", [](TFVybBase& f) { f.ButOKClick(); }, true},
      {"Storno", [](TFVybBase& f) { f.ButStornoClick(); }, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    TFVybBase form;
    form.Result = true;  // showing resets it
    form.Show();
    EXPECT_TRUE(form.Visible);
    // Show has already turned Result to false, so the first row passes only through that reset and
    // the OK row only through its click.
    r.act(form);
    EXPECT_EQ(form.Result, r.result);
  }
  EXPECT_EQ(TFVybBase::kCaption, "Vyběr database LHP :");
}

}  // namespace
}  // namespace sulka::testing
