// The transfer run's own parts: the folder moves after a run into a new
// folder (each answer, and failures that must put everything back), the
// comparison of source and target folders, the backup question's texts,
// and the management-set tables PorKtg.DB and PorZvl.DB filled from a map.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <tuple>
#include <variant>

#include <fmt/format.h>
#include <string>
#include <vector>

#include <stdlib.h>

#include "core/base/text.h"
#include "forestdata/codelists/codes/ciselnik.h"
#include "forestdata/codelists/tables/transfer.h"
#include "forestdata/inventory/kev98/kevtables.h"
#include "forestdata/inventory/kev98/schema.h"
#include "forestdata/inventory/unit/lesnicelek.h"
#include "forestdata/inventory/unit/sourcequestion.h"
#include "forestdata/inventory/transfer/dialogs.h"
#include "forestdata/inventory/transfer/run.h"
#include "forestmodel/forestunits.h"
#include "sourcefixture.h"
#include "tablecompare.h"
#include "transferfixture.h"
#include "platform/services.h"
#include "support/forestinventory/kevunit.h"
#include "support/forestinventory/transfermap.h"
#include "support/platform/headlessservices.h"
#include "tables/field.h"
#include "tables/table.h"
#include "tables/tablefiles.h"

namespace sulka {
namespace {

namespace fs = std::filesystem;
using testing::TransferMap;

class TempRoot {
 public:
  TempRoot() {
    std::string pattern = (fs::temp_directory_path() / "sulka-run-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("no temporary folder");
    root_ = pattern;
  }
  ~TempRoot() {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  std::string operator/(std::string_view name) const { return root_ + "/" + std::string(name); }

 private:
  std::string root_;
};

// A folder holding one file whose text tells which data it holds.
void MakeFolder(const std::string& folder, const std::string& mark) {
  fs::create_directories(folder);
  std::ofstream(folder + "/ODDELENI.DB") << mark;
}
std::string MarkOf(const std::string& folder) {
  std::ifstream in(folder + "/ODDELENI.DB");
  std::string mark;
  std::getline(in, mark);
  return fs::is_directory(folder) ? mark : "(none)";
}

struct Lines {
  std::vector<std::string> protocol;
  // Each step of the run's progress as "done/total".
  std::vector<std::string> progress;
  TransferLog Log() {
    TransferLog log;
    log.Protocol = [this](std::string_view t) { protocol.emplace_back(t); };
    log.Progress = [this](int done, int total) { progress.push_back(std::to_string(done) + "/" + std::to_string(total)); };
    return log;
  }
};

// ---------------------------------------------------------------------------------------------

struct MoveCase {
  const char* name;
  const char* answer;
  bool olderCopy;  // D(1) existed before the run, so the new folder is D(2)
  // What each folder holds afterwards: the transferred data "new", the
  // source's old data "old", the older copy "older".
  const char* inS;
  const char* inP1;
  const char* inN;  // D(2) when olderCopy
};

class FolderMoves : public ::testing::TestWithParam<MoveCase> {};

TEST_P(FolderMoves, PutTheTransferredDataUnderTheSourceName) {
  const MoveCase& c = GetParam();
  TempRoot root;
  const std::string S = root / "D";
  MakeFolder(S, "old");
  if (c.olderCopy) MakeFolder(S + "(1)", "older");
  const NewFolderRun run{S, c.olderCopy ? S + "(2)" : S + "(1)"};
  MakeFolder(run.N, "new");
  Lines lines;
  EXPECT_EQ(MoveFoldersAfterTransfer(c.answer, run, lines.Log()), S);
  EXPECT_TRUE(lines.protocol.empty()) << lines.protocol.front();
  EXPECT_EQ(MarkOf(S), c.inS);
  EXPECT_EQ(MarkOf(S + "(1)"), c.inP1);
  if (c.olderCopy) {
    EXPECT_EQ(MarkOf(S + "(2)"), c.inN);
  }
  // Nothing set aside stays behind.
  EXPECT_FALSE(fs::exists(S + "FF"));
  EXPECT_FALSE(fs::exists(S + "(1)FF"));
}

INSTANTIATE_TEST_SUITE_P(
    Answers, FolderMoves,
    ::testing::Values(MoveCase{"BezZal", "BEZZAL", false, "new", "(none)", ""},
                      MoveCase{"BezZalWithOlderCopy", "BEZZAL", true, "new", "older", "(none)"},
                      MoveCase{"Zal1KeepsTheOldDataInD1", "ZAL1", false, "new", "old", ""},
                      MoveCase{"Zal1OverwritesTheOlderCopy", "ZAL1", true, "new", "old", "(none)"},
                      MoveCase{"ZalX", "ZALX", false, "new", "old", ""},
                      MoveCase{"ZalXKeepsTheOldDataInD2", "ZALX", true, "new", "older", "old"},
                      // The question closed without a button answers as ZALX.
                      MoveCase{"NoAnswer", "", true, "new", "older", "old"}),
    [](const auto& info) { return std::string(info.param.name); });

std::string Text(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A table the run left as it was goes back into the data folder as the file
// it was, its index with it, and the run's copy goes with the old data; a
// table whose files cannot all move stays as the run wrote it, whole.
TEST(FolderMovesKeepingTables, AnUnchangedTableIsTheFileItWas) {
  struct Case {
    const char* name;
    const char* answer;
    const char* oldIn;  // where the old data are afterwards ("" when gone)
    bool blocked;       // a folder where the old data's index would go
  };
  for (const Case& c : {Case{"BezZal", "BEZZAL", "", false}, Case{"Zal1", "ZAL1", "D(1)", false},
                        Case{"ZalX beside an older copy", "ZALX", "D(2)", false},
                        Case{"ZalX, the index cannot move", "ZALX", "D(2)", true}}) {
    SCOPED_TRACE(c.name);
    TempRoot root;
    const std::string S = root / "D";
    const bool older = std::string(c.oldIn) == "D(2)";
    if (older) MakeFolder(root / "D(1)", "older");
    const NewFolderRun run{S, older ? root / "D(2)" : root / "D(1)", {"KEEP.DB"}};
    MakeFolder(S, "old");
    MakeFolder(run.N, "new");
    std::ofstream(S + "/KEEP.DB") << "old rows";
    if (c.blocked) {
      fs::create_directories(S + "/KEEP.PX");
    } else {
      std::ofstream(S + "/KEEP.PX") << "old index";
    }
    std::ofstream(run.N + "/KEEP.DB") << "new rows";
    std::ofstream(run.N + "/KEEP.PX") << "new index";
    // Written a while ago: a file written again would show a later time.
    const auto then = fs::file_time_type::clock::now() - std::chrono::hours(24);
    fs::last_write_time(S + "/KEEP.DB", then);
    Lines lines;
    EXPECT_EQ(MoveFoldersAfterTransfer(c.answer, run, lines.Log()), S);
    EXPECT_EQ(MarkOf(S), "new");
    if (c.blocked) {
      ASSERT_EQ(lines.protocol.size(), 1u);
      EXPECT_NE(lines.protocol[0].find("KEEP.DB"), std::string::npos) << lines.protocol[0];
      EXPECT_EQ(Text(S + "/KEEP.DB"), "new rows");
      EXPECT_EQ(Text(S + "/KEEP.PX"), "new index");
    } else {
      EXPECT_TRUE(lines.protocol.empty()) << lines.protocol.front();
      EXPECT_EQ(Text(S + "/KEEP.DB"), "old rows");
      EXPECT_EQ(fs::last_write_time(S + "/KEEP.DB"), then);
      EXPECT_EQ(Text(S + "/KEEP.PX"), "old index");
    }
    if (*c.oldIn) {
      const std::string old = root / c.oldIn;
      EXPECT_EQ(MarkOf(old), "old");
      EXPECT_EQ(Text(old + "/KEEP.DB"), c.blocked ? "old rows" : "new rows");
      EXPECT_FALSE(fs::exists(old + "/.sulka-vymena"));
    }
    EXPECT_FALSE(fs::exists(S + "FF"));
  }
}

TEST(FolderMovesFailing, PutEverythingBackAndNameWhereTheTransferredDataAre) {
  struct Case {
    const char* name;
    const char* answer;
    bool olderCopy;
    const char* blocker;  // a folder that makes one rename fail
  };
  for (const Case& c : {Case{"aside name taken", "BEZZAL", false, "DFF"},
                        Case{"older copy's aside name taken", "ZAL1", true, "D(1)FF"},
                        Case{"keeping: aside name taken", "ZALX", true, "DFF"}}) {
    SCOPED_TRACE(c.name);
    TempRoot root;
    const std::string S = root / "D";
    MakeFolder(S, "old");
    if (c.olderCopy) MakeFolder(S + "(1)", "older");
    const NewFolderRun run{S, c.olderCopy ? S + "(2)" : S + "(1)"};
    MakeFolder(run.N, "new");
    MakeFolder(root / c.blocker, "blocker");
    Lines lines;
    EXPECT_EQ(MoveFoldersAfterTransfer(c.answer, run, lines.Log()), run.N);
    ASSERT_FALSE(lines.protocol.empty());
    EXPECT_NE(lines.protocol.back().find("zůstaly, jak byly"), std::string::npos) << lines.protocol.back();
    EXPECT_EQ(MarkOf(S), "old");
    EXPECT_EQ(MarkOf(run.N), "new");
    if (c.olderCopy) {
      EXPECT_EQ(MarkOf(S + "(1)"), "older");
    }
    EXPECT_EQ(MarkOf(root / c.blocker), "blocker");
  }
}

TEST(FolderMovesFailing, AFailingLaterRenameUndoesTheEarlierOnes) {
  // The new folder is gone before its rename: the old data and the older
  // copy go back where they were.
  TempRoot root;
  const std::string S = root / "D";
  MakeFolder(S, "old");
  MakeFolder(S + "(1)", "older");
  const NewFolderRun run{S, S + "(2)"};
  Lines lines;
  MoveFoldersAfterTransfer(kZal1, run, lines.Log());
  EXPECT_EQ(MarkOf(S), "old");
  EXPECT_EQ(MarkOf(S + "(1)"), "older");
  EXPECT_FALSE(fs::exists(S + "(1)FF"));
}

// ---------------------------------------------------------------------------------------------

TEST(SameFolder, ComparesTheFoldersNotTheirTexts) {
  TempRoot root;
  const std::string d = root / "D";
  fs::create_directories(d);
  fs::create_directories(root / "E");
  fs::create_directory_symlink(d, root / "L");
  struct Case {
    std::string a, b;
    bool same;
  };
  for (const Case& c : {Case{d, d, true}, Case{d, d + "/", true}, Case{d, d + "/../D", true}, Case{d, root / "L", true},
                        Case{d, root / "E", false}, Case{d, d + "(1)", false}}) {
    SCOPED_TRACE(c.a + " | " + c.b);
    EXPECT_EQ(SameFolder(c.a, c.b), c.same);
  }
}

TEST(TransferBackupQuestion, OffersTheCopiesThatExist) {
  const NewFolderRun first{"/data/D", "/data/D(1)"};
  TFDotNaZal q1;
  PrepareBackupQuestion(q1, first);
  EXPECT_EQ(first.P1(), "/data/D(1)");
  EXPECT_EQ(q1.Label2, "\"/data/D\"");
  EXPECT_EQ(q1.ButZal1, "Původní zdroj ponechat v \"/data/D(1)\"");
  EXPECT_FALSE(q1.ButZalXVisible);

  const NewFolderRun second{"/data/D", "/data/D(2)"};
  TFDotNaZal q2;
  PrepareBackupQuestion(q2, second);
  EXPECT_EQ(second.P1(), "/data/D(1)");
  EXPECT_EQ(q2.ButZal1, "Původním zdrojem přemazat \"/data/D(1)\"");
  EXPECT_EQ(q2.ButZalX, "Původní zdroj ponechat v \"/data/D(2)\"");
  EXPECT_TRUE(q2.ButZalXVisible);
}

// ---------------------------------------------------------------------------------------------

// A management-set stand table made from the schema in a temporary folder.
class StandTableTest : public ::testing::Test {
 protected:
  void Make(std::string_view file) {
    const KevTable* t = FindKevTable(file);
    ASSERT_NE(t, nullptr);
    table.SetDatabaseName(root / "");
    table.SetTableName(std::string(file));
    table.CreateTable(KevLayout(*t, {}), t->PrimaryKey);
    table.Open();
  }
  // ODDELENI|DILEC|POROST|ID|value, in key order.
  std::vector<std::string> Rows(std::string_view column) {
    std::vector<std::string> rows;
    for (table.First(); !table.Eof(); table.Next())
      rows.push_back(table.FieldByName("ODDELENI").AsString() + "|" + table.FieldByName("DILEC").AsString() + "|" +
                     table.FieldByName("POROST").AsString() + "|" + table.FieldByName("ID").AsString() + "|" +
                     table.FieldByName(column).AsString());
    return rows;
  }
  void SetKats(Tgis_PorostniSkupina* group, const char* kats) { group->Get_Porost()->KATS = kats; }

  ScopedHeadlessServices services;
  TempRoot root;
  Table table;
  TransferMap map;
  Lines lines;
};

TEST_F(StandTableTest, PorKtgGivesRowsAtTheLevelWhereTheMapAgrees) {
  Make("PorKtg.DB");
  // 1: every stand "10a,32b" -> two rows keyed by the compartment.
  SetKats(map.Feature(1, 1, 1, "a", "1", "1", 1), "10a,32b");
  SetKats(map.Feature(1, 1, 1, "a", "2", "1", 1), "10a,32b");
  SetKats(map.Feature(1, 1, 1, "b", "1", "1", 1), "10a,32b");
  // 2: no category anywhere -> no rows.
  SetKats(map.Feature(1, 1, 2, "a", "1", "1", 1), "");
  SetKats(map.Feature(1, 1, 2, "b", "1", "1", 1), "");
  // 3: "a" agrees, "b" does not -> "a" by sub-compartment, "b" by stand.
  SetKats(map.Feature(1, 1, 3, "a", "1", "1", 1), "10a");
  SetKats(map.Feature(1, 1, 3, "a", "2", "1", 1), "10a");
  SetKats(map.Feature(1, 1, 3, "b", "1", "1", 1), "10a");
  SetKats(map.Feature(1, 1, 3, "b", "2", "1", 1), "32a,");
  // A row left from before goes when the table is emptied first.
  table.Insert();
  table.FieldByName("ODDELENI").SetAsInteger(9);
  table.FieldByName("ID").SetAsInteger(1);
  table.Post();
  WritePorKtg(table, true, lines.Log(), map.ObjectModel());
  EXPECT_EQ(Rows("KTG"), (std::vector<std::string>{"1|||1|10a", "1|||2|32b", "3|a||1|10a", "3|b|1|1|10a", "3|b|2|1|32a"}));
  EXPECT_TRUE(lines.protocol.empty());
}

TEST_F(StandTableTest, PorZvlTakesTheStandStatuses) {
  Make("PorZvl.DB");
  for (const char* por : {"1", "2"}) map.Feature(1, 1, 4, "a", por, "1", 1)->Get_Porost()->ZVL_STATUT = "12,21";
  WritePorZvl(table, true, lines.Log(), map.ObjectModel());
  EXPECT_EQ(Rows("ZVL_KOD"), (std::vector<std::string>{"4|||1|12", "4|||2|21"}));
}

TEST_F(StandTableTest, ATableThatCannotBeEmptiedIsSaidAndTheFirstRowFails) {
  Make("PorKtg.DB");
  SetKats(map.Feature(1, 1, 1, "a", "1", "1", 1), "10a");
  Table gone;
  gone.SetDatabaseName(root / "missing");
  gone.SetTableName("PorKtg.DB");
  EXPECT_ANY_THROW(WritePorKtg(gone, true, lines.Log(), map.ObjectModel()));
  ASSERT_EQ(lines.protocol.size(), 1u);
  EXPECT_EQ(lines.protocol[0], "V tabulce PorKtg.DB jsou problémy. ");
}

TEST_F(StandTableTest, UniformValues) {
  // A sub-compartment without stands is said and counts for nothing; a
  // stand with groups answers through them, the groups answering with the
  // stand's value.
  SetKats(map.Feature(1, 1, 5, "a", "1", "1", 1), "10a");
  SetKats(map.Feature(1, 1, 5, "a", "1", "2", 1), "10a");
  auto* odd = map.Forest()->FindOrCreateSkupinaByPath(1, 1, 5, "a", "1", "1")->Get_Oddeleni();
  auto* empty = static_cast<Tgis_Dilec*>(odd->NewNamedItem("b"));
  empty->CreateItems();
  bool uniform = false;
  std::string value;
  UniformValueInOddeleni("KATS", *odd, uniform, lines.Log(), value);
  EXPECT_TRUE(uniform);
  EXPECT_EQ(value, "10a");
  EXPECT_EQ(lines.protocol, std::vector<std::string>{"DILEC 5b  neobsahuje žádné porosty."});
  // Nothing taken: empty and uniform.
  UniformValueInDilec("KATS", *empty, uniform = false, lines.Log(), value = "x");
  EXPECT_TRUE(uniform);
  EXPECT_EQ(value, "");
  // Texts are compared exactly.
  SetKats(map.Feature(1, 1, 5, "c", "1", "1", 1), "10a");
  SetKats(map.Feature(1, 1, 5, "c", "2", "1", 1), "10A");
  UniformValueInDilec("KATS", *static_cast<Tgis_Dilec*>(odd->FindNamedItem("c")), uniform, lines.Log(), value);
  EXPECT_FALSE(uniform);
  EXPECT_EQ(value, "10a");
}


// ---------------------------------------------------------------------------------------------
// The whole run: a generated Kev 98 unit, a map built in the test whose
// stand groups carry other areas, and the target where the areas must land.

namespace run {

using testing::SetGuard;
using V = SPozadovaneNacteniZQaru;

// Compartment 1: 1a1 (group "1"), 1b1 (groups "1" and "2"); compartment 2:
// 2a1 (group "1"), which the map lacks.
std::vector<KevStandPlace> Places() {
  return {{1, "a", "1", {"1"}}, {1, "b", "1", {"1", "2"}}, {2, "a", "1", {"1"}}};
}
KevUnitShape Shape() {
  KevUnitShape s;
  s.Storeys = 1;
  s.Species = 1;
  return s;
}

std::string ValueText(const TableValue& v) {
  if (const auto* i = std::get_if<int64_t>(&v)) return std::to_string(*i);
  if (const auto* d = std::get_if<double>(&v)) return fmt::format("{}", *d);
  if (const auto* t = std::get_if<TableText>(&v)) return t->str();
  return "";
}
int64_t ValueNumber(const TableValue& v) {
  if (const auto* i = std::get_if<int64_t>(&v)) return *i;
  if (const auto* d = std::get_if<double>(&v)) return int64_t(*d);
  return -1;
}

// Column values of a data-folder table's rows, keyed by the row's ID.
std::map<int64_t, std::string> Column(const std::string& folder, std::string_view file, std::string_view column) {
  const TableFileContent c = ReadTableFile(KevTablePath(folder, file));
  size_t id = 0, col = 0;
  for (size_t i = 0; i < c.Defs.size(); ++i) {
    if (AsciiUpperCase(c.Defs[i].Name) == "ID") id = i;
    if (AsciiUpperCase(c.Defs[i].Name) == AsciiUpperCase(column)) col = i;
  }
  std::map<int64_t, std::string> values;
  for (const auto& row : c.Rows) values[ValueNumber(row[id])] = ValueText(row[col]);
  return values;
}

class TransferRun : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteKevUnit(src.Data(), src.Phs(), Places(), Shape(), false);
    // The empty source a new folder is made from.
    WriteKevUnit(src.Program() + "PRAZDDATA/ZDROJ", phsScratch.Phs(), {}, Shape(), false);
    map.Feature(1, 1, 1, "a", "1", "1", 2.5)->Get_Porost()->KATS = "10a,32b";
    map.Feature(1, 1, 1, "b", "1", "1", 1.25)->Get_Porost()->KATS = "10a,32b";
    map.Feature(1, 1, 1, "b", "1", "2", 0.75);
    SetGuard::Only({V::PLOCHAdoPlocha0PSK, V::KATSdoTB_PorKtg});
    src.SetGmr("DataNacist", "PATH=" + src.Data());
    src.SetGmr("MANAGER", "NE");
    Services().Set<BackupQuestionRunService>([this](TFDotNaZal& d) {
      ++questions;
      if (answer == kBezZal) d.ClickBezZal();
      if (answer == kZal1) d.ClickZal1();
      if (answer == kZalX) d.ClickZalX();
      if (answer.empty()) d.Close();
    });
  }
  Owned<TOznaceniPorSkupinyHlaskaChybyMN> Run() {
    unit = MakeOwned<TLesniCelek>();
    TransferChoices choices;
    choices.ObjectModel = map.ObjectModel();
    try {
      return TransferQarToKev(*unit, lines.Log(), choices);
    } catch (...) {
      for (const std::string& l : lines.protocol) ADD_FAILURE() << l;
      throw;
    }
  }
  // The transferred areas of the three groups the map has.
  void ExpectTransferred(const std::string& folder) {
    const auto p0 = Column(folder, "PS.DB", "PSK_P0");
    ASSERT_EQ(p0.size(), 4u) << folder;
    EXPECT_EQ(p0.at(1), "2.5");
    EXPECT_EQ(p0.at(2), "1.25");
    EXPECT_EQ(p0.at(3), "0.75");
  }
  std::string Old() { return Column(src.Data(), "PS.DB", "PSK_P0").at(1); }

  ScopedHeadlessServices services;
  KevSourceFixture src;
  KevSourceFolders phsScratch;
  Owned<TLesniCelek> unit;
  TransferMap map;
  SetGuard set;
  Lines lines;
  std::string answer = std::string(kZalX);
  int questions = 0;
};

TEST_F(TransferRun, IntoAnotherFolderLeavesTheSourceAndAsksNothing) {
  const std::string target = fs::path(src.Data()).parent_path().string() + "/cil";
  WriteKevUnit(target, phsScratch.Phs(), {}, Shape(), false);
  src.SetGmr("DATA", "PATH=" + target);
  const std::string before = Old();
  Owned<TOznaceniPorSkupinyHlaskaChybyMN> errors = Run();
  ExpectTransferred(target);
  EXPECT_EQ(Column(target, "ODDELENI.DB", "ODD").size(), 2u);
  // The progress moves with every compartment written, to the end.
  EXPECT_EQ(lines.progress, (std::vector<std::string>{"0/2", "1/2", "2/2"}));
  EXPECT_EQ(Old(), before);
  EXPECT_EQ(questions, 0);
  EXPECT_EQ(src.Gmr("DATA"), "PATH=" + target);
  // The group the map lacks is the one error.
  ASSERT_EQ(errors->GetPocetPrvku(), 1);
  auto* e = errors->GetElement(0)->As<TOznaceniPorSkupinyHlaskaChyby>();
  EXPECT_EQ(e->Odd, 2);
  EXPECT_EQ(e->cisloChyby, 1);
  // The unit stays with the caller; its code lists no longer point into
  // the freed modules.
  auto* holder = dynamic_cast<tciselnik*>(unit->GetCiselnik());
  ASSERT_NE(holder, nullptr);
  EXPECT_EQ(holder->GetTable(CodeTable::Tb_PorKtg), nullptr);
  EXPECT_EQ(holder->GetTable(CodeTable::Tb_HS), nullptr);
  // The categories of compartment 1, which agree across the map.
  Table ktg;
  ktg.SetDatabaseName(src.Phs());
  ktg.SetTableName("PorKtg.DB");
  ktg.Open();
  std::vector<std::string> rows;
  for (ktg.First(); !ktg.Eof(); ktg.Next())
    rows.push_back(ktg.FieldByName("ODDELENI").AsString() + "|" + ktg.FieldByName("ID").AsString() + "|" +
                   ktg.FieldByName("KTG").AsString());
  EXPECT_EQ(rows, (std::vector<std::string>{"1|1|10a", "1|2|32b"}));
}

TEST_F(TransferRun, ATargetTheUserKeepsIsNotWrittenInto) {
  // The target holds the unit already; "Ne" keeps it, and the run stops
  // instead of writing every compartment a second time.
  const std::string target = fs::path(src.Data()).parent_path().string() + "/cil";
  WriteKevUnit(target, phsScratch.Phs(), Places(), Shape(), false);
  src.SetGmr("DATA", "PATH=" + target);
  Services().Set<SourceQuestionService>([](const SourceQuestion&) { return 1; });
  Owned<TLesniCelek> unit = MakeOwned<TLesniCelek>();
  TransferChoices choices;
  choices.ObjectModel = map.ObjectModel();
  EXPECT_ANY_THROW(TransferQarToKev(*unit, lines.Log(), choices));
  EXPECT_EQ(Column(target, "ODDELENI.DB", "ODD").size(), 2u);
  EXPECT_EQ(Column(target, "PS.DB", "PSK_P0"), Column(src.Data(), "PS.DB", "PSK_P0"));
}

TEST_F(TransferRun, AFailedRunIntoANewFolderLeavesTheSettingsOnTheSource) {
  // Without the empty source to copy, the new folder cannot be opened.
  fs::remove_all(src.Program() + "PRAZDDATA");
  const std::string S = src.Data();
  src.SetGmr("DATA", "PATH=" + S);
  const std::string before = Old();
  Owned<TLesniCelek> unit = MakeOwned<TLesniCelek>();
  TransferChoices choices;
  choices.ObjectModel = map.ObjectModel();
  EXPECT_ANY_THROW(TransferQarToKev(*unit, lines.Log(), choices));
  EXPECT_EQ(src.Gmr("DATA"), "PATH=" + S);
  EXPECT_EQ(src.Gmr("MANAGER"), "NE");
  EXPECT_EQ(Old(), before);
  EXPECT_EQ(questions, 0);
  ASSERT_FALSE(lines.protocol.empty());
  EXPECT_NE(lines.protocol.back().find(S + "(1)"), std::string::npos) << lines.protocol.back();
}

struct SameFolderCase {
  const char* name;
  const char* answer;
  bool olderCopy;
  const char* oldDataIn;  // "D(1)", "D(2)" or "" when they are gone
};

class TransferRunSameFolder : public TransferRun, public ::testing::WithParamInterface<SameFolderCase> {};

TEST_P(TransferRunSameFolder, LeavesTheTransferredDataUnderTheSourceName) {
  const SameFolderCase& c = GetParam();
  answer = c.answer;
  const std::string S = src.Data();
  src.SetGmr("DATA", "PATH=" + S + "/../zdroj");  // the same folder, written otherwise
  if (c.olderCopy) MakeFolder(S + "(1)", "older");
  const std::string before = Old();
  Run();
  EXPECT_EQ(questions, 1);
  ExpectTransferred(S);
  if (*c.oldDataIn) {
    EXPECT_EQ(Column(S + c.oldDataIn, "PS.DB", "PSK_P0").at(1), before);
  }
  if (c.olderCopy && std::string(c.oldDataIn) != "(1)") {
    EXPECT_EQ(MarkOf(S + "(1)"), "older");
  }
  EXPECT_FALSE(fs::exists(S + "FF"));
  EXPECT_EQ(src.Gmr("DATA"), "PATH=" + S);
  EXPECT_EQ(src.Gmr("MANAGER"), "ANO");
}

INSTANTIATE_TEST_SUITE_P(Answers, TransferRunSameFolder,
                         ::testing::Values(SameFolderCase{"BezZal", "BEZZAL", false, ""},
                                           SameFolderCase{"Zal1", "ZAL1", false, "(1)"},
                                           SameFolderCase{"Zal1OverAnOlderCopy", "ZAL1", true, "(1)"},
                                           SameFolderCase{"ZalXBesideAnOlderCopy", "ZALX", true, "(2)"},
                                           SameFolderCase{"Closed", "", true, "(2)"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The sample unit (two storeys of three drevina a stand group, a
// regeneration felling proposed for each) transfers with the colour columns
// on, as the run sets them, without a box: every drevina row reaches the
// target although the program's growth table is not one the look-up can
// read (the fixture's code lists are laid out otherwise).
TEST_F(TransferRun, TheSampleUnitTransfersWithoutABox) {
  KevUnitShape shape;
  shape.Storeys = 2;
  shape.Species = 3;
  shape.RegenerationPerDrevina = true;
  WriteKevUnit(src.Data(), src.Phs(), KevSamplePlaces(), shape, false);
  const std::string target = fs::path(src.Data()).parent_path().string() + "/cil";
  WriteKevUnit(target, phsScratch.Phs(), {}, Shape(), false);
  src.SetGmr("DATA", "PATH=" + target);
  Run();
  EXPECT_EQ(services.ui.Texts(), std::vector<std::string>{});
  EXPECT_EQ(Column(target, "DREVINA.DB", "DR_ZKR").size(), 30u);
}

// The planner's run over the sample unit with every item unticked, into
// the unit's own folder: nothing changes, so nothing is written, no copy
// of the old data is made and nothing is asked; the run says so. The
// users' passwords are where they were.
TEST_F(TransferRun, NothingTickedLeavesTheSampleUnitUnwritten) {
  const fs::path sample = fs::path(SULKA_SOURCE_DIR) / "data" / "samples" / "kev98";
  for (const std::string& folder : {src.Data(), src.Phs()})
    for (const auto& entry : fs::directory_iterator(folder)) fs::remove_all(entry.path());
  fs::copy(sample / "ZDROJ", src.Data(), fs::copy_options::recursive);
  fs::copy(sample / "PHS", src.Phs(), fs::copy_options::recursive);
  TableFileContent keys;
  keys.Defs = {{"ZKRATKA", FieldType::String, 8}, {"HESLO", FieldType::String, 20}};
  keys.Rows.push_back({TableValue(TableText("JN")), TableValue(TableText("tajne123"))});
  WriteTableFile(src.Data() + "/KLIC.DB", keys);
  SetGuard::Only({});
  answer = std::string(kZal1);
  const std::string S = src.Data();
  src.SetGmr("DATA", "PATH=" + S);
  const auto before = FilesOf(S);
  Run();
  EXPECT_EQ(questions, 0);
  EXPECT_FALSE(fs::exists(S + "(1)"));
  EXPECT_TRUE(FilesOf(S) == before);
  EXPECT_NE(std::find(lines.protocol.begin(), lines.protocol.end(), "Přenos nic nezměnil, data zůstala, jak byla."),
            lines.protocol.end());
  EXPECT_EQ(src.Gmr("DATA"), "PATH=" + S);
}

// The transfer run twice over the unit's own folder, the first answered
// without a copy of the old data: the second finds every value where the
// first put it, so it writes nothing and asks nothing; the data folder
// holds the files the first run left, and the categories' table of the
// management-set folder is written again as it was.
TEST_F(TransferRun, ASecondRunLeavesWhatTheFirstWrote) {
  answer = std::string(kBezZal);
  const std::string S = src.Data();
  src.SetGmr("DATA", "PATH=" + S);
  Run();
  ExpectTransferred(S);
  ASSERT_EQ(questions, 1);
  const auto once = FilesOf(S);
  const std::string categories = KevTablePath(src.Phs(), "PorKtg.DB");
  const auto categoriesOnce = ReadTableFile(categories).Rows;
  ASSERT_FALSE(categoriesOnce.empty());
  lines.protocol.clear();
  // Started as the first: the folder given, not asked for.
  src.SetGmr("MANAGER", "NE");
  Run();
  EXPECT_EQ(questions, 1);
  EXPECT_TRUE(FilesOf(S) == once);
  EXPECT_FALSE(fs::exists(S + "(1)"));
  EXPECT_EQ(ReadTableFile(categories).Rows, categoriesOnce);
  EXPECT_NE(std::find(lines.protocol.begin(), lines.protocol.end(), "Přenos nic nezměnil, data zůstala, jak byla."),
            lines.protocol.end());
  EXPECT_EQ(src.Gmr("DATA"), "PATH=" + S);
}

// A run that changes something keeps the users' passwords with the data
// folder's name; the copy of the old data has none.
TEST_F(TransferRun, TheKeyTableStaysWithTheSourceName) {
  TableFileContent keys;
  keys.Defs = {{"ZKRATKA", FieldType::String, 8}, {"HESLO", FieldType::String, 20}};
  keys.Rows.push_back({TableValue(TableText("JN")), TableValue(TableText("tajne123"))});
  WriteTableFile(src.Data() + "/KLIC.DB", keys);
  SetGuard::Only({V::PLOCHAdoPlocha0PSK});
  answer = std::string(kZal1);
  const std::string S = src.Data();
  src.SetGmr("DATA", "PATH=" + S);
  Run();
  ExpectTransferred(S);
  ASSERT_TRUE(fs::exists(S + "(1)"));
  EXPECT_TRUE(fs::exists(S + "/KLIC.DB"));
  EXPECT_FALSE(fs::exists(S + "(1)/KLIC.DB"));
  EXPECT_EQ(ReadTableFile(S + "/KLIC.DB").Rows.size(), 1u);
}

// One item ticked (the map's areas into PSK_P0): of the whole unit only that
// column of the stand groups the map has changes, table by table, key by key.
TEST_F(TransferRun, OneItemTickedChangesOnlyItsColumn) {
  SetGuard::Only({V::PLOCHAdoPlocha0PSK});
  answer = std::string(kZal1);
  const std::string S = src.Data();
  src.SetGmr("DATA", "PATH=" + S);
  Run();
  ExpectTransferred(S);
  ASSERT_TRUE(fs::exists(S + "(1)"));
  EXPECT_EQ(testing::Differences(S + "(1)", S, {"PS.DB PSK_P0"}), "");
  EXPECT_NE(testing::Differences(S + "(1)", S), "");
}

// One item ticked: the tables whose rows the run left as they were stay in
// the data folder as the files they were (bytes and time of writing), and
// the copy of the old data holds the old unit whole, whatever the answer.
TEST_F(TransferRun, TablesLeftAsTheyWereKeepTheirFiles) {
  SetGuard::Only({V::PLOCHAdoPlocha0PSK});
  const std::string S = src.Data();
  src.SetGmr("DATA", "PATH=" + S);
  const std::string original = S + "-puvodni";
  fs::copy(S, original, fs::copy_options::recursive);
  const auto before = FilesOf(S);
  for (const auto& [label, given, oldIn] :
       {std::tuple{"BezZal", kBezZal, ""}, std::tuple{"Zal1", kZal1, "(1)"}, std::tuple{"ZalX", kZalX, "(2)"}}) {
    SCOPED_TRACE(label);
    answer = std::string(given);
    src.SetGmr("MANAGER", "NE");
    Run();
    ExpectTransferred(S);
    const auto after = FilesOf(S);
    int kept = 0;
    for (const auto& [name, file] : before) {
      if (AsciiUpperCase(fs::path(name).stem().string()) == "PS") continue;
      ASSERT_EQ(after.count(name), 1u) << name;
      EXPECT_TRUE(after.at(name) == file) << name << " was written again";
      ++kept;
    }
    EXPECT_GT(kept, 10);
    EXPECT_FALSE(after.at("PS.DB") == before.at("PS.DB"));
    if (*oldIn) {
      EXPECT_EQ(testing::Differences(original, S + oldIn), "");
      EXPECT_FALSE(fs::exists(S + oldIn + "/.sulka-vymena"));
    }
    // The next answer starts from the old data again.
    for (const auto& entry : fs::directory_iterator(S)) fs::remove_all(entry.path());
    fs::copy(original, S, fs::copy_options::recursive);
    for (const auto& [name, file] : before) fs::last_write_time(fs::path(S) / name, file.second);
  }
}

}  // namespace run

}  // namespace
}  // namespace sulka
