// The Kev 98 tables made from the schema and the upgrades of older sources:
// a source up to date is not touched, an old one ends in the schema's
// layout with its rows, twice is once, missing tables come back with their
// key, and whatever fails leaves the table it was working on as it was.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "core/base/text.h"
#include "forestdata/inventory/kev98/kevtables.h"
#include "forestdata/inventory/kev98/upgrade.h"
#include "support/forestinventory/kevunit.h"
#include "support/platform/headlessservices.h"
#include "tables/database.h"
#include "tables/errors.h"
#include "tables/field.h"
#include "tables/store.h"
#include "tables/table.h"
#include "tables/tablefiles.h"

namespace sulka {
namespace {

namespace fs = std::filesystem;

std::string FileBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every file below a folder with its bytes.
std::map<std::string, std::string> Snapshot(const std::string& folder) {
  std::map<std::string, std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(folder))
    if (e.is_regular_file()) out[fs::relative(e.path(), folder).string()] = FileBytes(e.path());
  return out;
}

// Columns by upper-cased name: type and text width.
std::map<std::string, std::pair<FieldType, int>> Columns(const FieldDefs& defs) {
  std::map<std::string, std::pair<FieldType, int>> out;
  for (const FieldDef& d : defs) out[AsciiUpperCase(d.Name)] = {d.Type, d.Type == FieldType::String ? d.Size : 0};
  return out;
}

bool HasLeftovers(const std::string& folder) {
  for (const auto& e : fs::directory_iterator(folder))
    if (e.path().filename().string().starts_with(".sulka")) return true;
  return false;
}

class KevUpgradeTest : public ::testing::Test {
 protected:
  void Write(KevUnitShape shape) { WriteKevUnit(src_.Data(), src_.Phs(), shape); }
  static KevUnitShape Oldest() {
    KevUnitShape s;
    s.Layout = KevLayoutKind::Oldest;
    return s;
  }
  KevUpgradeResult UpgradeAll(const KevUpgradeOptions& options = {}) {
    KevUpgradeResult phs = UpgradeKevPhsFolder(src_.Phs(), options);
    KevUpgradeResult data = UpgradeKevDataFolder(src_.Data(), options);
    for (auto list : {&KevUpgradeResult::Rewritten, &KevUpgradeResult::Created, &KevUpgradeResult::Messages})
      (data.*list).insert((data.*list).begin(), (phs.*list).begin(), (phs.*list).end());
    return data;
  }
  std::string Path(std::string_view file) const { return KevTablePath(src_.Data(), file); }

  ScopedHeadlessServices services_;
  KevSourceFolders src_;
};

TEST_F(KevUpgradeTest, EveryTableIsCreatedFromTheSchemaWithItsKey) {
  for (const KevTable& t : Kev98Tables()) {
    if (!t.ColumnsFixed) continue;
    CreateKevTable(src_.Root(), t);
    const TableFileLayout layout = ReadTableLayout(KevTablePath(src_.Root(), t.File));
    EXPECT_EQ(Columns(layout.Defs), Columns(KevLayout(t))) << t.File;
    EXPECT_EQ(layout.KeyFields, int(t.PrimaryKey.size())) << t.File;
    EXPECT_EQ(layout.RecordCount, 0) << t.File;
  }
}

TEST_F(KevUpgradeTest, ASourceUpToDateIsNotTouched) {
  Write({});
  const auto before = Snapshot(src_.Root());
  const KevUpgradeResult r = UpgradeAll();
  EXPECT_TRUE(r.Rewritten.empty());
  EXPECT_TRUE(r.Created.empty());
  EXPECT_TRUE(r.Messages.empty());
  EXPECT_EQ(Snapshot(src_.Root()), before);
}

struct OldSource {
  const char* name;
  KevEditions editions;
  bool oldStorey;
};

class KevOldSourceTest : public KevUpgradeTest, public ::testing::WithParamInterface<OldSource> {};

TEST_P(KevOldSourceTest, EndsInTheSchemaLayoutWithItsRows) {
  KevUnitShape shape = Oldest();
  shape.Editions = GetParam().editions;
  shape.OldStoreyLayout = GetParam().oldStorey;
  Write(shape);
  std::map<std::string, TableFileContent> before;
  for (const KevTable* t : KevDataTables())
    if (KevTableExists(src_.Data(), t->File)) before[t->File] = ReadTableFile(Path(t->File));
  KevUpgradeOptions options;
  options.Editions = GetParam().editions;
  const KevUpgradeResult r = UpgradeKevPhsFolder(src_.Phs(), options);
  const KevUpgradeResult d = UpgradeKevDataFolder(src_.Data(), options);
  EXPECT_FALSE(d.Stopped);
  const KevLayoutOptions upgraded{KevLayoutKind::Upgraded, GetParam().editions, GetParam().oldStorey};
  for (const auto& [folder, db] : {std::pair{src_.Data(), KevDatabase::Data}, std::pair{src_.Phs(), KevDatabase::Phs}}) {
    for (const KevTable* t : KevTablesOf(db)) {
      if (!KevTableExists(folder, t->File)) continue;
      const TableFileLayout layout = ReadTableLayout(KevTablePath(folder, t->File));
      EXPECT_EQ(Columns(layout.Defs), Columns(KevLayout(*t, upgraded))) << t->File;
      EXPECT_EQ(layout.KeyFields, int(t->PrimaryKey.size())) << t->File;
      if (db == KevDatabase::Data) {
        EXPECT_EQ(layout.RecordCount, KevUnitRowCount(shape, t->File)) << t->File;
      }
    }
    EXPECT_FALSE(HasLeftovers(folder));
  }
  // Every value of the old columns is where it was.
  for (const auto& [file, old] : before) {
    const TableFileContent now = ReadTableFile(Path(file));
    ASSERT_EQ(now.Rows.size(), old.Rows.size()) << file;
    for (size_t c = 0; c < old.Defs.size(); ++c) {
      const int at = FindFieldDef(now.Defs, old.Defs[c].Name);
      ASSERT_GE(at, 0) << file << " " << old.Defs[c].Name;
      for (size_t r = 0; r < old.Rows.size(); ++r)
        ASSERT_EQ(now.Rows[r][size_t(at)], old.Rows[r][c]) << file << " " << old.Defs[c].Name << " row " << r;
    }
  }
  // The tables older data lack are there, empty, with their key.
  for (const KevTable* t : KevTablesCreatedWhenMissing()) {
    const std::string folder = t->Database == KevDatabase::Phs ? src_.Phs() : src_.Data();
    ASSERT_TRUE(KevTableExists(folder, t->File)) << t->File;
  }
  EXPECT_EQ(r.Created.size() + d.Created.size(), KevTablesCreatedWhenMissing().size());
  // The user is asked to fill the two columns the other-land table got.
  EXPECT_EQ(d.Messages, (std::vector<std::string>{"V tabulce jiné vyplňte kolonku Vyuziti.Použijte program Vovuva.",
                                                  "V tabulce jiné vyplňte kolonku Kategorie. Použijte program Vovuva."}));
  // The widened texts are kept whole.
  Table bzl;
  bzl.SetTableName(Path("BEZLESI.DB"));
  bzl.Open();
  EXPECT_EQ(bzl.FieldByName("BZL_VYUZ").Size(), 70);
  EXPECT_EQ(bzl.FieldByName("BZL_VYUZ").AsString(), "průsek pod elektrickým vedením");
  bzl.Edit();
  bzl.FieldByName("BZL_VYUZ").SetAsString(std::string(70, 'x'));
  bzl.Post();
}

INSTANTIATE_TEST_SUITE_P(Editions, KevOldSourceTest,
                         ::testing::Values(OldSource{"Common", {}, false}, OldSource{"OldStoreys", {}, true},
                                           OldSource{"NationalPark", {true, false}, false},
                                           OldSource{"CeskeSvycarsko", {false, true}, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(KevUpgradeTest, TwiceIsOnce) {
  Write(Oldest());
  UpgradeAll();
  const auto once = Snapshot(src_.Root());
  const KevUpgradeResult again = UpgradeAll();
  EXPECT_TRUE(again.Rewritten.empty());
  EXPECT_TRUE(again.Created.empty());
  EXPECT_EQ(Snapshot(src_.Root()), once);
}

TEST_F(KevUpgradeTest, MissingTablesComeBackWithTheirKey) {
  Write({});
  fs::remove(Path("ZvlSt.DB"));
  fs::remove(KevTablePath(src_.Phs(), "PorPO.DB"));
  const KevUpgradeResult r = UpgradeAll();
  EXPECT_EQ(r.Created, (std::vector<std::string>{"PorPO.DB", "ZvlSt.DB"}));
  EXPECT_TRUE(r.Messages.empty());
  const TableFileLayout zvl = ReadTableLayout(Path("ZvlSt.DB"));
  EXPECT_EQ(zvl.KeyFields, 2);
  EXPECT_EQ(Columns(zvl.Defs), Columns(KevLayout(*FindKevTable("ZvlSt.DB"))));
  EXPECT_EQ(ReadTableLayout(KevTablePath(src_.Phs(), "PorPO.DB")).KeyFields, 5);
}

// A damaged table cannot be upgraded: it stays byte for byte, the user is
// told, and whether the upgrades go on is the step's to say.
TEST_F(KevUpgradeTest, ADamagedTableStaysAsItWas) {
  struct Case {
    const char* file;
    bool raises;  // otherwise the upgrades stop with the storey message
    const char* message;
  } cases[] = {
      {"DREVINA.DB", true, "Tabulku DREVINA.DB nelze upravit"},
      {"ETAZ.DB", false, "Nemohu otevřít tabulku ETAZ.DB. Chyba na Tabulku ETAZ.DB nelze upravit"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    KevSourceFolders src;
    WriteKevUnit(src.Data(), src.Phs(), Oldest());
    const std::string path = KevTablePath(src.Data(), c.file);
    fs::resize_file(path, fs::file_size(path) - 3000);
    const std::string damaged = FileBytes(path);
    if (c.raises) {
      try {
        UpgradeKevDataFolder(src.Data());
        ADD_FAILURE() << "no error";
      } catch (const EDatabaseError& e) {
        EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("zůstala, jak byla"), std::string::npos) << e.what();
      }
    } else {
      const KevUpgradeResult r = UpgradeKevDataFolder(src.Data());
      EXPECT_TRUE(r.Stopped);
      ASSERT_EQ(r.Messages.size(), 1u);
      EXPECT_TRUE(r.Messages[0].starts_with(c.message)) << r.Messages[0];
      // The upgrades after the storey table did not run.
      EXPECT_EQ(ReadTableLayout(KevTablePath(src.Data(), "LHC.DB")).Defs,
                KevLayout(*FindKevTable("LHC.DB"), {KevLayoutKind::Oldest}));
    }
    EXPECT_EQ(FileBytes(path), damaged);
    EXPECT_FALSE(HasLeftovers(src.Data()));
  }
}

// A failure at any point of putting the new table in place leaves the old
// table and its indexes; the stale indexes go only with a finished upgrade,
// the files an index does not depend on stay.
TEST_F(KevUpgradeTest, AFailureMidwayLeavesTheOriginal) {
  Write(Oldest());
  const std::string db = Path("DREVINA.DB");
  const fs::path folder = fs::path(db).parent_path();
  std::ofstream(folder / "DREVINA.PX") << "primary index";
  std::ofstream(folder / "DREVINA.X02") << "secondary index";
  std::ofstream(folder / "DREVINA.VAL") << "validity checks";
  const auto original = Snapshot(src_.Data());
  for (std::string_view stage : {kKevStageWritten, kKevStageMovedAside, kKevStagePlaced}) {
    SCOPED_TRACE(std::string(stage));
    KevUpgradeOptions options;
    options.AtStage = [stage](std::string_view table, std::string_view at) {
      if (table == "DREVINA.DB" && at == stage) throw std::runtime_error("disk full");
    };
    KevSourceFolders copy;
    fs::copy(src_.Data(), copy.Data(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    EXPECT_THROW(UpgradeKevDataFolder(copy.Data(), options), EDatabaseError);
    const auto after = Snapshot(copy.Data());
    for (const char* f : {"DREVINA.DB", "DREVINA.PX", "DREVINA.X02", "DREVINA.VAL"})
      EXPECT_EQ(after.at(f), original.at(f)) << f;
    EXPECT_FALSE(HasLeftovers(copy.Data()));
  }
  UpgradeKevDataFolder(src_.Data());
  // The new table has a primary index of its own in place of the stale one.
  ASSERT_TRUE(fs::exists(folder / "DREVINA.PX"));
  const std::string index = FileBytes((folder / "DREVINA.PX").string());
  ASSERT_GT(index.size(), 4u);
  EXPECT_EQ(index[4], 1) << "no primary index file";
  EXPECT_FALSE(fs::exists(folder / "DREVINA.X02"));
  EXPECT_TRUE(fs::exists(folder / "DREVINA.VAL"));
  EXPECT_EQ(ReadTableLayout(db).RecordCount, KevUnitRowCount(Oldest(), "DREVINA.DB"));
}

TEST_F(KevUpgradeTest, AnUpgradeACrashInterruptedIsPutBack) {
  Write(Oldest());
  const fs::path folder(src_.Data());
  const std::string etaz = Path("ETAZ.DB");
  const std::string original = FileBytes(etaz);
  // The old table (without a primary index) moved aside, a half-written
  // new one in its place with its index.
  fs::remove(folder / "ETAZ.PX");
  fs::create_directory(folder / ".sulka-upgrade-old-ETAZ.DB");
  fs::rename(etaz, folder / ".sulka-upgrade-old-ETAZ.DB" / "ETAZ.DB");
  std::ofstream(etaz) << "half";
  std::ofstream(folder / "ETAZ.PX") << "index of the new table";
  // A finished one whose backup was not cleaned away stays finished.
  fs::create_directory(folder / ".sulka-upgrade-old-PS.DB");
  std::ofstream(folder / ".sulka-upgrade-old-PS.DB" / "PS.DB") << "old";
  std::ofstream(folder / ".sulka-upgrade-old-PS.DB" / "HOTOVO") << "1";
  const std::string ps = FileBytes(Path("PS.DB"));
  EXPECT_EQ(RestoreInterruptedKevUpgrades(src_.Data()), std::vector<std::string>{"ETAZ.DB"});
  EXPECT_EQ(FileBytes(etaz), original);
  EXPECT_FALSE(fs::exists(folder / "ETAZ.PX"));
  EXPECT_EQ(FileBytes(Path("PS.DB")), ps);
  EXPECT_FALSE(HasLeftovers(src_.Data()));
  ASSERT_EQ(services_.ui.shown.size(), 1u);
  EXPECT_NE(services_.ui.shown[0].text.find("ETAZ.DB"), std::string::npos);
}

// The table password is a setting used to write encrypted tables again as
// they were; no message shows it.
TEST_F(KevUpgradeTest, AnEncryptedTableStaysEncryptedAndThePasswordIsNeverShown) {
  Write(Oldest());
  const std::string before = DefaultTablePassword();
  SetDefaultTablePassword("tajne5");
  const std::string ps = Path("PS.DB");
  TableFileContent content = ReadTableFile(ps);
  WriteParadoxFile(ps, content.Defs, content.KeyFields, content.Rows, "tajne5");
  RemoveAllTablePasswords();
  // Without the password the table cannot be read, and the upgrade says
  // so without naming it.
  try {
    UpgradeKevDataFolder(src_.Data());
    ADD_FAILURE() << "no error";
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(std::string(e.what()).find("tajne5"), std::string::npos) << e.what();
  }
  RegisterKevTablePassword();
  const KevUpgradeResult r = UpgradeKevDataFolder(src_.Data());
  for (const std::string& m : r.Messages) EXPECT_EQ(m.find("tajne5"), std::string::npos) << m;
  for (const ShownBox& b : services_.ui.shown) EXPECT_EQ(b.text.find("tajne5"), std::string::npos) << b.text;
  EXPECT_TRUE(ReadTableFile(ps).Encrypted());
  EXPECT_EQ(Columns(ReadTableLayout(ps).Defs), Columns(KevLayout(*FindKevTable("PS.DB"), {KevLayoutKind::Upgraded})));
  RemoveAllTablePasswords();
  EXPECT_THROW(ReadTableFile(ps), EDatabaseError);
  SetDefaultTablePassword(before);
}

// In the national-park edition the structure class starts as a copy of the
// ecological value of every storey; other editions never get the column.
TEST_F(KevUpgradeTest, StructureClassStartsFromTheEcologicalValue) {
  for (const bool nationalPark : {true, false}) {
    SCOPED_TRACE(nationalPark);
    KevSourceFolders src;
    WriteKevUnit(src.Data(), src.Phs(), Oldest());
    const std::string etaz = KevTablePath(src.Data(), "ETAZ.DB");
    TableFileContent content = ReadTableFile(etaz);
    content.Defs.push_back({"EKOL_HOD", FieldType::String, 2});
    for (size_t i = 0; i < content.Rows.size(); ++i) content.Rows[i].push_back(std::string(i % 2 ? "A" : "B2"));
    WriteTableFile(etaz, content);
    KevUpgradeOptions options;
    options.Editions.NationalPark = nationalPark;
    UpgradeKevDataFolder(src.Data(), options);
    Table t;
    t.SetTableName(etaz);
    t.Open();
    ASSERT_EQ(t.FindField("STR_VRS") != nullptr, nationalPark);
    EXPECT_EQ(ReadTableLayout(KevTablePath(src.Data(), "POROST.DB")).Defs.size(),
              KevLayout(*FindKevTable("POROST.DB"), {KevLayoutKind::Upgraded, options.Editions}).size());
    if (!nationalPark) continue;
    int rows = 0;
    for (t.First(); !t.Eof(); t.Next(), ++rows)
      EXPECT_EQ(t.FieldByName("STR_VRS").AsString(), t.FieldByName("EKOL_HOD").AsString());
    EXPECT_EQ(rows, KevUnitRowCount(Oldest(), "ETAZ.DB"));
  }
}

TEST_F(KevUpgradeTest, PridejProcHSKeepsTheStoreyRow) {
  KevUnitShape shape = Oldest();
  // An old storey table without PROC_HS.
  Write(shape);
  Table dilec, etaz;
  dilec.SetTableName(Path("DILEC.DB"));
  etaz.SetTableName(Path("ETAZ.DB"));
  // Nothing happens while the sub-compartments are closed.
  etaz.Open();
  EXPECT_TRUE(PridejProcHS(src_.Data(), etaz, dilec));
  EXPECT_EQ(etaz.FindField("PROC_HS"), nullptr);
  dilec.Open();
  etaz.MoveBy(2);
  const int64_t id = etaz.FieldByName("ID").AsInteger();
  // An edit not yet posted is kept.
  etaz.Edit();
  etaz.FieldByName("VEK").SetAsInteger(77);
  EXPECT_TRUE(PridejProcHS(src_.Data(), etaz, dilec));
  EXPECT_EQ(etaz.FieldByName("VEK").AsInteger(), 77);
  ASSERT_NE(etaz.FindField("PROC_HS"), nullptr);
  EXPECT_NE(etaz.FindField("PROC_HS_br"), nullptr);
  EXPECT_EQ(etaz.FieldByName("ID").AsInteger(), id);
  EXPECT_EQ(etaz.State(), DatasetState::Edit);
  etaz.FieldByName("PROC_HS").SetAsInteger(70);
  etaz.Post();
  EXPECT_TRUE(services_.ui.shown.empty());
}

}  // namespace
}  // namespace sulka
