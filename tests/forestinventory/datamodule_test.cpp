// The Kev 98 data module over sources generated from the tables'
// description: opening, identities, the proposal views, emptying a source
// and the ways the user can end the work with a source.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/elements/owned.h"
#include "forestdata/inventory/kev98/datamodule.h"
#include "forestdata/records/model/switches.h"
#include "forestdata/inventory/unit/sourcequestion.h"
#include "forestdata/inventory/unit/recentsources.h"
#include "forestdata/inventory/unit/sourcesearch.h"
#include "support/core/scriptworld.h"
#include "support/platform/headlessservices.h"
#include "sourcefixture.h"
#include "appqt/kevflags_fixture.h"
#include "core/base/strutil.h"
#include "tables/errors.h"
#include "tables/field.h"
#include "tables/table.h"

namespace sulka {
namespace {

class DataModule : public ::testing::Test {
 protected:
  void SetUp() override {
    Services().Set<ProgramQuitService>([this] { ++quits; });
    // A unit another test opened leaves the folder known for the rest of
    // the process; each module here starts as in a fresh program.
    TOvr98::RezimZdroje = false;
    TOvr98::AdresarDatZnam = false;
    TOvr98::TlacitkoNovyAdresar = false;
  }
  // The texts of the reports and boxes shown so far.
  std::vector<std::string> Shown() const { return services.ui.Texts(); }
  bool ShownContaining(std::string_view part) const {
    for (const std::string& t : Shown())
      if (t.find(part) != std::string::npos) return true;
    return false;
  }
  sulka::testing::KevFlagsKept flags;
  ScopedHeadlessServices services;
  int quits = 0;
};

// --- Opening ---------------------------------------------------------------------------

struct OpeningCase {
  const char* name;
  KevLayoutKind layout;
  std::vector<std::string> missing;
  const char* report;  // a report the opening must give; empty for none
};

TEST_F(DataModule, OpensGeneratedSources) {
  const OpeningCase cases[] = {
      {"current layout", KevLayoutKind::Current, {}, ""},
      // Adding the column of other land's use is told: the user fills it.
      {"oldest layout", KevLayoutKind::Oldest, {}, "V tabulce jiné vyplňte kolonku Vyuziti."},
      {"special statuses missing", KevLayoutKind::Current, {"ZvlSt.DB"}, ""},
      {"forest managers missing", KevLayoutKind::Current, {"OLH.DB"}, "Nelze otevřít tabulku OLH"},
      {"stand list missing", KevLayoutKind::Current, {"PorNP.DB"}, ""},
  };
  for (const OpeningCase& c : cases) {
    SCOPED_TRACE(c.name);
    services.ui.Clear();
    KevSourceOptions o;
    o.Layout = c.layout;
    o.Missing = c.missing;
    KevSourceFixture source(o);
    source.AddSmallUnit();
    TOvr98 module;
    EXPECT_EQ(module.DejAdresarDat(), source.Data());
    EXPECT_EQ(module.DejAdresarPHS(), source.Root() + "/kev/PHS");
    EXPECT_TRUE(module.TB_ODD->Active());
    EXPECT_EQ(module.TB_ODD->RecordCount(), 2);
    // The record tree follows its masters from the compartment down.
    EXPECT_EQ(module.TB_DL->RecordCount(), 1);
    EXPECT_EQ(module.TB_ETAZ->FieldByName("ID").AsInteger(), 1);
    EXPECT_EQ(TrimSpaces(module.TB_DR->FieldByName("DR_ZKR").AsString()), "SM");
    module.TB_ODD->Next();
    EXPECT_EQ(TrimSpaces(module.TB_DR->FieldByName("DR_ZKR").AsString()), "BK");
    // Tables the program makes when they are missing exist afterwards.
    EXPECT_TRUE(module.Tb_ZvlSt->Active());
    EXPECT_TRUE(module.Component("Tb_PorNP").Active());
    // Every record table has the columns of the upgraded layout.
    for (const KevTable* t : KevDataTables()) {
      Table* table = module.FindComponent(t->Component);
      ASSERT_NE(table, nullptr) << t->File;
      ASSERT_TRUE(table->Active()) << t->File;
      for (const FieldDef& d : KevLayout(*t, {KevLayoutKind::Upgraded}))
        EXPECT_NE(table->FindField(d.Name), nullptr) << t->File << " " << d.Name;
    }
    if (*c.report) {
      EXPECT_TRUE(ShownContaining(c.report)) << c.report;
    } else {
      EXPECT_TRUE(Shown().empty()) << (Shown().empty() ? "" : Shown().front());
    }
  }
}

// A missing folder is named by its path, not by the name the program
// gives its tables' database.
TEST_F(DataModule, AMissingFolderIsNamedByItsPath) {
  for (const bool phs : {true, false}) {
    SCOPED_TRACE(phs ? "management sets" : "unit data");
    KevSourceFixture source;
    source.AddSmallUnit();
    const std::string folder = phs ? source.Phs() : source.Data();
    std::filesystem::remove_all(folder);
    try {
      TOvr98 module;
      ADD_FAILURE() << "opened without its folder";
    } catch (const EDatabaseError& e) {
      EXPECT_EQ(std::string(e.what()), "Složka tabulek \"" + folder + "\" neexistuje.");
    }
  }
}

// A special-status table that is there but damaged is no missing one: the
// unit does not open without its statuses, and the error names the file.
TEST_F(DataModule, ADamagedSpecialStatusTableEndsTheOpening) {
  struct Cut {
    const char* name;
    size_t keep;  // bytes kept; 0: all but the last ten
  };
  const Cut cuts[] = {{"inside the header", 40}, {"after the header", 2048}, {"inside the last block", 0}};
  for (const Cut& c : cuts) {
    SCOPED_TRACE(c.name);
    KevSourceFixture source;
    source.AddSmallUnit();
    for (double id : {10.0, 11.0, 12.0})
      source.AddRow("ZvlSt.DB", {{"VAZBA", 1.0}, {"ID", id}, {"ZVL_STATUT", std::string("4")}});
    const std::string path = source.Data() + "/ZvlSt.DB";
    const auto size = std::filesystem::file_size(path);
    ASSERT_GT(size, 2058u);
    std::filesystem::resize_file(path, c.keep ? c.keep : size - 10);
    try {
      TOvr98 module;
      ADD_FAILURE() << "opened without its special statuses";
    } catch (const EDatabaseError& e) {
      EXPECT_NE(std::string(e.what()).find("ZvlSt.DB"), std::string::npos) << e.what();
    }
  }
}

TEST_F(DataModule, MissingCodeListsAreToldTheSourceOpensWithoutThem) {
  KevSourceOptions o;
  o.Missing = {"CIS_LT.DB", "RustTab.db"};
  KevSourceFixture source(o);
  source.AddSmallUnit();
  TOvr98 module;
  EXPECT_EQ(module.TB_ODD->RecordCount(), 2);
  EXPECT_FALSE(module.Component("Tb_LT").Active());
  EXPECT_TRUE(module.Component("Tb_SLT").Active());
  ASSERT_EQ(Shown().size(), 1u);
  EXPECT_NE(Shown()[0].find("nelze otevřít: CIS_LT.DB, RustTab.db."), std::string::npos) << Shown()[0];
}

// The program ships its code-list folder as "ciselnik": found whatever the
// case of its letters.
TEST_F(DataModule, CodeListFolderInLowerCase) {
  KevSourceFixture source;
  source.AddSmallUnit();
  std::filesystem::rename(source.Program() + "CISELNIK", source.Program() + "ciselnik");
  TOvr98 module;
  EXPECT_TRUE(module.Component("Tb_LT").Active());
  EXPECT_TRUE(Shown().empty()) << (Shown().empty() ? "" : Shown().front());
}

TEST_F(DataModule, AManagementSetTableThatCannotBeOpenedEndsTheOpeningWithTheEnginesError) {
  KevSourceOptions o;
  o.Missing = {"MAJETKY.DB"};
  KevSourceFixture source(o);
  EXPECT_THROW(TOvr98 module, EDatabaseError);
  // Nothing stays connected: a new module opens once the table is there.
  const KevTable* majetky = FindKevTable("MAJETKY.DB");
  Table t;
  t.SetDatabaseName(source.Phs());
  t.SetTableName("MAJETKY.DB");
  t.CreateTable(KevLayout(*majetky), majetky->PrimaryKey);
  EXPECT_NO_THROW(TOvr98 module);
}

TEST_F(DataModule, OpensTheSampleUnit) {
  KevSourceFixture place;
  for (const char* folder : {"ZDROJ", "PHS", "CISELNIK"})
    for (const auto& e : std::filesystem::directory_iterator(std::string(SULKA_SOURCE_DIR) + "/data/samples/kev98/" + folder))
      std::filesystem::copy_file(e.path(),
                                 (std::string(folder) == "ZDROJ"   ? place.Data()
                                  : std::string(folder) == "PHS" ? place.Phs()
                                                                 : place.Program() + "CISELNIK") +
                                     "/" + e.path().filename().string(),
                                 std::filesystem::copy_options::overwrite_existing);
  TOvr98 module;
  EXPECT_EQ(module.TB_ODD->RecordCount(), 2);
  EXPECT_GT(module.TB_DR->RecordCount(), 0);
  EXPECT_FALSE(TrimSpaces(module.TB_LHC->FieldByName("LHC_NAZ").AsString()).empty());
}

TEST_F(DataModule, ReadsTheSettingsOfTheManagementSetFolder) {
  struct Case {
    const char* text;
    uint8_t mode;
  };
  // Compared exactly: anything else leaves the mode of a new module (0).
  const Case cases[] = {{"normalne", 0}, {"dleVintaly", 1}, {"dleKorbaly2011", 2},
                        {"NORMALNE", 0}, {"dleVintaly ", 0}, {"", 0}};
  KevSourceFixture source;
  {
    // The list without nature protection serves by default when it is there.
    TOvr98 module;
    EXPECT_TRUE(module.Nastaveni.CiselnikZvlStBezOchrPrir);
    EXPECT_EQ(module.Component("Tb_Zvl_Stat").TableName(), "ZVL_STBzOchr.DB");
  }
  // Without "ZVL_STBzOchr.DB" among the code lists the plain list serves.
  std::filesystem::remove(source.Program() + "CISELNIK/ZVL_STBzOchr.DB");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    source.WritePhsIni({{"ZpusobVyplneniPovinnehoMZD", c.text}, {"VerzeProNarodniPark", " a n o "},
                        {"PocitatHSdleKolbetPostaru", "ne"}});
    TOvr98 module;
    // Trailing-blank texts are cut by the INI reader, as Windows reads them.
    const uint8_t expected = std::string_view(c.text) == "dleVintaly " ? 1 : c.mode;
    EXPECT_EQ(module.Nastaveni.ZpusobVyplneniPovinnehoMZD, expected);
    EXPECT_TRUE(module.Nastaveni.VerzeProNarodniPark);
    EXPECT_FALSE(module.Nastaveni.PocitatHSdleKolbetPostaru);
    EXPECT_FALSE(module.Nastaveni.CiselnikZvlStBezOchrPrir);
    EXPECT_EQ(module.Component("Tb_Zvl_Stat").TableName(), "ZVL_STAT.DB");
  }
}

TEST_F(DataModule, HandsTheSettingsToTheRecordModelsSwitches) {
  const bool tables = DoplnovatKtgZvlOchrZeSamostTabulek;
  KevSourceFixture source;
  source.WritePhsIni({{"probirky_Z_Tabulky", "ano"}, {"ZasetrovatHodnotnePrimesy", "ano"},
                      {"PocitatHSdleKolbetPostaru", "ne"}, {"DoplnovatKtgZvlOchrZeSamostTabulek", "ne"},
                      {"Katastr6mist9Mist", "ku6mist"}});
  {
    TOvr98 module;
    EXPECT_TRUE(ProbirkyZTabulky());
    EXPECT_TRUE(ZasetrovatHodnotnePrimesy());
    EXPECT_FALSE(PocitatHSdleKolbetPostaru());
    EXPECT_FALSE(DoplnovatKtgZvlOchrZeSamostTabulek);
    EXPECT_EQ(Katastr6mist9Mist(), "KU6MIST");
  }
  SetProbirkyZTabulky(false);
  SetZasetrovatHodnotnePrimesy(false);
  SetPocitatHSdleKolbetPostaru(true);
  SetKatastr6mist9Mist("");
  DoplnovatKtgZvlOchrZeSamostTabulek = tables;
}

TEST_F(DataModule, TheManagementSetFolderIsTheSiblingPhs) {
  KevSourceFixture source;
  // Written with a trailing separator the data folder holds its own PHS.
  std::filesystem::create_directories(source.Data() + "/PHS");
  CopyAllFiles(source.Phs(), source.Data() + "/PHS");
  for (const auto& [data, phs] : {std::pair{source.Data(), source.Root() + "/kev/PHS"},
                                  std::pair{source.Data() + "/", source.Data() + "/PHS"}}) {
    source.SetGmr("DATA", "PATH=" + data);
    TOvr98 module;
    EXPECT_EQ(module.DejAdresarPHS(), phs);
  }
}

// --- Identities ---------------------------------------------------------------------------

TEST_F(DataModule, IdentitiesComeFromTheCountersOfTheirNames) {
  KevSourceFixture source;
  source.AddSmallUnit();
  TOvr98 module;
  struct Step {
    const char* what;
    void (TOvr98::*add)();
    Table* TOvr98::*table;
    const char* counter;  // "" for none
    int64_t id;
  };
  const Step steps[] = {
      {"first thinning: a new counter", &TOvr98::PridejNavrhTV, &TOvr98::TB_NAVRH, "NAVRH", 1},
      {"a felling shares the counter", &TOvr98::PridejNavrhTO, &TOvr98::TB_TEZOB, "NAVRH", 2},
      {"general proposal", &TOvr98::PridejNavrh, &TOvr98::Tb_navrh1, "NAVRH", 3},
      {"special status under its cut name", &TOvr98::PridejZvlSt, &TOvr98::Tb_ZvlSt, "ZVL_STAT", 1},
      {"category", &TOvr98::PridejKategorii, &TOvr98::TB_PREKRYV1, "PREKRYV", 1},
      {"storey", &TOvr98::PridejEtaz, &TOvr98::TB_ETAZ, "ETAZ", 3},
      {"compartment after the counter 2", &TOvr98::PridejOddeleni, &TOvr98::TB_ODD, "ODDELENI", 3},
      {"second compartment", &TOvr98::PridejOddeleni, &TOvr98::TB_ODD, "ODDELENI", 4},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    (module.*s.add)();
    Table& t = *(module.*s.table);
    EXPECT_EQ(t.State(), DatasetState::Edit);
    EXPECT_EQ(t.FieldByName("ID").AsInteger(), s.id);
    module.PostRow(t);
    EXPECT_EQ(source.Counter(s.counter), s.id);
  }
  EXPECT_EQ(source.Counter("ZVL_STATUT"), 1);
  // A damage row has no identity of its own: VAZBA only, no counter.
  module.TB_ODD->First();
  module.TB_ETAZ->First();
  module.PridejPoskozeni();
  EXPECT_EQ(module.Tb_Poskoz->FieldByName("Vazba").AsInteger(), module.TB_DR->FieldByName("ID").AsInteger());
  EXPECT_EQ(source.Counter("POSKOZ"), -1);
}

TEST_F(DataModule, NewRowsHangUnderTheCurrentParent) {
  KevSourceFixture source;
  source.AddSmallUnit();
  TOvr98 module;
  module.TB_ODD->Last();
  module.PridejDilec();
  module.PostRow(*module.TB_DL);
  EXPECT_EQ(module.TB_DL->FieldByName("VAZBA").AsInteger(), 2);
  EXPECT_EQ(module.TB_DL->RecordCount(), 2);
  // The first compartment does not see it.
  module.TB_ODD->First();
  EXPECT_EQ(module.TB_DL->RecordCount(), 1);
}

// --- Proposal views -----------------------------------------------------------------------

TEST_F(DataModule, EachKindViewShowsTheStoreysRowsOfItsKindsWhateverTheirId) {
  KevSourceFixture source;
  source.AddSmallUnit();
  struct Row {
    double vazba, id;
    int64_t kind;
  };
  const Row rows[] = {{1, 1, 10}, {1, 2, 11}, {1, 3, 12}, {1, 4, 1},       {1, 5, 6},
                      {1, 950000, 11}, {1, 900001, 10}, {1, 1200000, 3}, {2, 6, 11}, {1, 7, 13}, {1, 8, -2}};
  for (const Row& r : rows)
    source.AddRow("NAVRH.DB", {{"Vazba", r.vazba}, {"ID", r.id}, {"N_Druh_vykonu", r.kind},
                               {"N_Zkratka_dreviny", std::string("SM")}});
  TOvr98 module;
  struct View {
    Table* TOvr98::*table;
    std::vector<int64_t> ids;
  };
  const View views[] = {{&TOvr98::TB_TEZOB, {1, 900001}},
                        {&TOvr98::TB_NAVRH, {2, 950000}},
                        {&TOvr98::TB_Pror, {3}},
                        {&TOvr98::TB_ZAL, {4, 5, 1200000}},
                        {&TOvr98::Tb_navrh1, {1, 2, 3, 4, 5, 7, 8, 900001, 950000, 1200000}}};
  for (const View& v : views) {
    Table& t = *(module.*v.table);
    std::vector<int64_t> ids;
    for (t.First(); !t.Eof(); t.Next()) ids.push_back(t.FieldByName("ID").AsInteger());
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, v.ids) << t.TableName();
  }
  // The kind no view shows is told once, at the opening.
  EXPECT_TRUE(ShownContaining("2 řádků s druhem výkonu mimo 0 až 12 (-2, 13)"));
  // The views follow the storey.
  module.TB_ODD->Next();
  EXPECT_EQ(module.TB_NAVRH->RecordCount(), 1);
  EXPECT_EQ(module.TB_NAVRH->FieldByName("ID").AsInteger(), 6);
  EXPECT_TRUE(module.NajdiNavrhTV("SM "));
  EXPECT_FALSE(module.NajdiNavrhTO("SM"));
  // Emptying a kind view deletes the storey's rows of that kind only.
  module.TB_ODD->First();
  module.VyprazdniNavrhyTV();
  EXPECT_EQ(module.TB_NAVRH->RecordCount(), 0);
  EXPECT_EQ(module.TB_TEZOB->RecordCount(), 2);
  EXPECT_EQ(source.RowCount("NAVRH.DB"), 9);
}

TEST_F(DataModule, TwoModulesOpenOnceTheFirstHasRenamedItsDatabases) {
  KevSourceFixture source;
  source.AddSmallUnit();
  TOvr98 first;
  EXPECT_THROW(TOvr98 second, EDatabaseError);
  first.PrejmenujDatabazi(first.DB_zr98, "DB_TX98_A");
  first.PrejmenujDatabazi(first.DB_ph98, "DB_PHS98_A");
  first.PrejmenujDatabazi(first.Db_cisel98, "DB_CIS98_A");
  EXPECT_EQ(first.TB_ODD->DatabaseName(), "DB_TX98_A");
  EXPECT_TRUE(first.TB_ODD->Active());
  EXPECT_TRUE(first.Component("TB_HZ").Active());
  TOvr98 second;
  EXPECT_EQ(second.TB_ODD->RecordCount(), 2);
  EXPECT_EQ(first.TB_ODD->RecordCount(), 2);
}

TEST_F(DataModule, AfforestationKindsOutsideOneToFiveAreRefusedAloud) {
  KevSourceFixture source;
  source.AddSmallUnit();
  TOvr98 module;
  struct Case {
    int64_t kind;
    const char* species;
    const char* refusal;  // empty when the row is written
  };
  const Case cases[] = {{0, "SM", "Druh zalesnění 0 nelze zapsat"}, {1, "SM", ""},     {5, "", ""},
                        {6, "BK", "Druh zalesnění 6 nelze zapsat"}, {7, "SM", "Druh zalesnění 7"},
                        {3, "XY", "Chybně zales.dřevina 1a1 1 \"XY\""}};
  int64_t id = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    services.ui.Clear();
    const int before = module.TB_ZAL->RecordCount();
    module.TB_ZAL->Append();
    module.TB_ZAL->FieldByName("Vazba").SetAsInteger(1);
    module.TB_ZAL->FieldByName("ID").SetAsInteger(++id);
    module.TB_ZAL->FieldByName("N_Druh_vykonu").SetAsInteger(c.kind);
    module.TB_ZAL->FieldByName("N_Zkratka_dreviny").SetAsString(c.species);
    module.TB_ZAL->FieldByName("N_Plocha").SetAsFloat(0.126);
    const bool accepted = !*c.refusal;
    EXPECT_EQ(module.PostRow(*module.TB_ZAL), accepted);
    EXPECT_EQ(module.TB_ZAL->RecordCount(), before + (accepted ? 1 : 0));
    if (!accepted) {
      EXPECT_TRUE(ShownContaining(c.refusal)) << (Shown().empty() ? "" : Shown().front());
    }
    EXPECT_EQ(Shown().empty(), accepted);
    if (accepted) {
      EXPECT_DOUBLE_EQ(module.TB_ZAL->FieldByName("N_Plocha").AsFloat(), 0.13);
    }
    if (module.TB_ZAL->State() == DatasetState::Edit) module.TB_ZAL->Cancel();
  }
}

TEST_F(DataModule, ASecondDamageOfAKindIsRefused) {
  KevSourceFixture source;
  source.AddSmallUnit();
  TOvr98 module;
  for (int i = 0; i < 2; ++i) {
    module.PridejPoskozeni();
    module.Tb_Poskoz->FieldByName("Druh_poskozeni").SetAsInteger(4);
    EXPECT_EQ(module.PostRow(*module.Tb_Poskoz), i == 0);
  }
  EXPECT_EQ(module.Tb_Poskoz->RecordCount(), 1);
  EXPECT_TRUE(ShownContaining("dvakrát stejny druh"));
}

// The row shown alone under the current species may still name another
// species, which holds the kind already.
TEST_F(DataModule, ADamageMovedToASpeciesHoldingItsKindIsRefused) {
  KevSourceFixture source;
  source.AddSmallUnit();
  TOvr98 module;
  module.PridejPoskozeni();
  module.Tb_Poskoz->FieldByName("Druh_poskozeni").SetAsInteger(4);
  ASSERT_TRUE(module.PostRow(*module.Tb_Poskoz));
  const std::string first = module.TB_DR->FieldByName("ID").AsString();
  module.PridejDrevinu();
  module.PostRow(*module.TB_DR);
  ASSERT_NE(module.TB_DR->FieldByName("ID").AsString(), first);
  module.PridejPoskozeni();
  module.Tb_Poskoz->FieldByName("Vazba").SetAsString(first);
  module.Tb_Poskoz->FieldByName("Druh_poskozeni").SetAsInteger(4);
  EXPECT_FALSE(module.PostRow(*module.Tb_Poskoz));
  EXPECT_TRUE(ShownContaining("dvakrát stejny druh"));
}

// --- Emptying a source --------------------------------------------------------------------

TEST_F(DataModule, EmptyingASource) {
  struct Case {
    const char* name;
    bool oneEmptyCompartment;
    int answer;  // the button chosen; -2 for no question expected
    bool emptied;
    bool quits;
  };
  const Case cases[] = {
      {"Ano", false, 0, true, false},
      {"Ne", false, 1, false, false},
      {"window closed", false, -1, false, false},
      {"ukončit", false, 2, false, true},
      {"a compartment 0 alone is empty", true, -2, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    quits = 0;
    KevSourceFixture source;
    if (c.oneEmptyCompartment) {
      source.AddRow("ODDELENI.DB", {{"VAZBA", 1.0}, {"ID", 1.0}, {"ODD", int64_t{0}}});
      source.AddRow("ID.DB", {{"Tabulka", std::string("ODDELENI")}, {"ID", 1.0}});
    } else {
      source.AddSmallUnit();
    }
    std::vector<SourceQuestion> asked;
    Services().Set<SourceQuestionService>([&](const SourceQuestion& q) {
      asked.push_back(q);
      return c.answer;
    });
    TOvr98 module;
    if (c.quits) {
      EXPECT_THROW(module.VymazZdroj(true), EKevSourceClosed);
      // The source is closed as it was, and the program asked to quit its way.
      EXPECT_FALSE(module.TB_ODD->Active());
      EXPECT_FALSE(module.Component("TB_HZ").Active());
    } else {
      EXPECT_EQ(module.VymazZdroj(true), c.emptied);
    }
    EXPECT_EQ(quits, c.quits ? 1 : 0);
    ASSERT_EQ(asked.size(), c.answer == -2 ? 0u : 1u);
    if (!asked.empty()) {
      EXPECT_EQ(asked[0].caption, "Dotaz na úplné vymazání zdroje");
      EXPECT_EQ(asked[0].lines, (std::vector<std::string>{source.Data(), "Data obsahují 2 různých oddělení.",
                                                          "Vymazat všechna data ze zdroje ?"}));
      EXPECT_EQ(asked[0].buttons, (std::vector<std::string>{"Ano", "Ne", "ukončit"}));
    }
    for (const char* file : {"ODDELENI.DB", "DILEC.DB", "ETAZ.DB", "DREVINA.DB", "PS.DB"})
      EXPECT_EQ(source.RowCount(file) == 0, c.emptied) << file;
    // The counters stay: numbers are never given out twice.
    EXPECT_EQ(source.Counter("ODDELENI"), c.oneEmptyCompartment ? 1 : 2);
    if (c.emptied) {
      EXPECT_TRUE(module.TB_ODD->Active());
    }
  }
}

// --- The folder choice ----------------------------------------------------------------------

TEST_F(DataModule, GivingUpTheFolderChoiceClosesAndEndsOnlyTheWork) {
  KevSourceOptions o;
  o.ManagerNe = false;
  KevSourceFixture source(o);
  source.SetGmr("DATA", "PATH=" + source.Root() + "/kev/jinde");
  std::vector<std::string> captions;
  Services().Set<SourceSearchRunService>([&](SourceSearchDialog& d) {
    captions.push_back(d.Caption);
    d.Opustit();
  });
  EXPECT_THROW(TOvr98 module, EKevSourceClosed);
  // A cancel is the user's own decision: no message, and no quit question.
  EXPECT_EQ(quits, 0);
  EXPECT_TRUE(Shown().empty()) << (Shown().empty() ? "" : Shown().front());
  EXPECT_EQ(captions, (std::vector<std::string>{"Vyhledej adresář dat kevu."}));
  // Nothing opened, so nothing joined the recent sources.
  EXPECT_FALSE(std::filesystem::exists(RecentSourcesFile()));
  // The answer that chose nothing is never written to gmr.ini.
  EXPECT_EQ(source.Gmr("DATA"), "PATH=" + source.Root() + "/kev/jinde");
  // Nothing stays connected: the next module can open.
  Services().Set<SourceSearchRunService>([&](SourceSearchDialog& d) {
    d.ChooseFolder(source.Data());
    d.Vybrat();
  });
  TOvr98 module;
  EXPECT_EQ(source.Gmr("DATA"), "PATH=" + source.Data());
  // The folder that opened is among the recent sources.
  Owned<TZdrojeMN> recent(LoadRecentSources(RecentSourcesFile()));
  ASSERT_EQ(recent->Count(), 1);
  EXPECT_EQ(recent->EntryAt(0)->ZDROJ_ADR, source.Data());
}

TEST_F(DataModule, WhenTheFolderIsAskedFor) {
  struct Case {
    const char* manager;
    bool known;
    bool sourceMode;
    bool asked;
  };
  const Case cases[] = {{"NE", false, false, false}, {"ne", false, false, true}, {"Ne", false, false, true},
                        {"ANO", false, false, true},  {"ANO", true, false, false}, {"ANO", false, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.manager) + (c.known ? " known" : "") + (c.sourceMode ? " source mode" : ""));
    KevSourceOptions o;
    o.ManagerNe = false;
    KevSourceFixture source(o);
    source.SetGmr("MANAGER", c.manager);
    source.SetGmr("DataNacist", "PATH=" + source.Data());
    TOvr98::AdresarDatZnam = c.known;
    TOvr98::RezimZdroje = c.sourceMode;
    std::string caption;
    Services().Set<SourceSearchRunService>([&](SourceSearchDialog& d) {
      caption = d.Caption;
      d.ChooseFolder(source.Data());
      d.Vybrat();
    });
    {
      TOvr98 module;
      EXPECT_EQ(module.DejAdresarDat(), source.Data());
    }
    TOvr98::AdresarDatZnam = false;
    TOvr98::RezimZdroje = false;
    EXPECT_EQ(!caption.empty(), c.asked);
    if (c.sourceMode) {
      EXPECT_EQ(caption, "Vyhledej adresář dat kevu ze kterého budeš načítat.");
    }
  }
}

}  // namespace
}  // namespace sulka

namespace sulka {
namespace {

// Without a quit service of its own the request is the main tool's close,
// posted: the main tool asks about unsaved work before the program ends.
TEST(ProgramQuit, TheRequestIsACloseMessageToTheMainTool) {
  ScopedHeadlessServices services;
  sulka::testing::ScriptWorld script;
  const size_t before = services.pump.Pending();
  RequestProgramQuit();
  EXPECT_EQ(services.pump.Pending(), before + 1);
  services.pump.Discard();
}

}  // namespace
}  // namespace sulka
