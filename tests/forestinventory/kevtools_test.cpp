// The script tools over Kev folders, on units generated in the test: the
// unit prepared for the forest-plan export, Paradox tables copied to
// dBASE, and a unit converted into another folder's Kev tables without
// touching its own; and a command script running a tool by its name.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "core/base/text.h"
#include "core/elements/owned.h"
#include "core/tools/world.h"
#include "forestdata/codelists/base/lesniprvek.h"
#include "forestdata/codelists/tables/ownerrows.h"
#include "forestdata/codelists/tables/planrows.h"
#include "forestdata/codelists/tables/plansets.h"
#include "forestdata/inventory/kev98/kevtables.h"
#include "forestdata/inventory/tools/convertlesnicelek.h"
#include "forestdata/inventory/tools/kevutils.h"
#include "forestdata/inventory/unit/lesnicelek.h"
#include "forestdata/inventory/unit/plansource.h"
#include "forestdata/inventory/unit/sourcesearch.h"
#include "forestdata/records/model/records.h"
#include "forestdata/records/model/switches.h"
#include "sourcefixture.h"
#include "support/core/scriptworld.h"
#include "support/forestinventory/kevunit.h"
#include "support/platform/headlessservices.h"
#include "tables/field.h"
#include "tables/fielddefs.h"
#include "tables/table.h"
#include "tables/store.h"
#include "tables/tablefiles.h"

namespace sulka {
namespace {

namespace fs = std::filesystem;

KevUnitShape SmallShape() {
  KevUnitShape s;
  s.Compartments = 3;
  s.SubCompartments = 1;
  s.Stands = 1;
  s.StandGroups = 2;
  s.Species = 2;
  return s;
}

// The column names and row count of a table of either kind.
std::pair<std::vector<std::string>, int> Shape(const std::string& path) {
  Table t;
  t.SetTableName(path);
  t.ReadOnly = true;
  t.Open();
  std::vector<std::string> names;
  for (const FieldDef& d : t.Fields()) names.push_back(AsciiUpperCase(d.Name));
  return {names, t.RecordCount()};
}

int CountWithExtension(const std::string& folder, const std::string& upperExtension) {
  int n = 0;
  for (const auto& e : fs::directory_iterator(folder)) n += AsciiUpperCase(e.path().extension().string()) == upperExtension;
  return n;
}

class KevTools : public ::testing::Test {
 protected:
  void SetUp() override { WriteKevUnit(src.Data(), src.Phs(), SmallShape()); }
  bool Shown(std::string_view text) const {
    for (const std::string& t : services.ui.Texts())
      if (t.find(text) != std::string::npos) return true;
    return false;
  }
  std::string NewFolder(const std::string& name) {
    const std::string f = src.Root() + "/" + name;
    fs::create_directories(f);
    return f;
  }

  ScopedHeadlessServices services;
  KevSourceFixture src;
};

TEST_F(KevTools, CreateLesniCelekPreparesTheUnitForTheExport) {
  SetCollectMZDOnExport(false);
  Owned<TCreateLesniCelek> tool = MakeOwned<TCreateLesniCelek>();
  tool->Directory = src.Data();
  tool->DoIt();
  auto* unit = tool->GetOutput() ? tool->GetOutput()->As<TLesniCelek>() : nullptr;
  ASSERT_NE(unit, nullptr);
  EXPECT_EQ(unit->GetLHC()->LHC_KOD, 611001);
  EXPECT_EQ(unit->GetLHC()->GetOddeleni()->GetODD(), 1);
  TCiselFenra* fenra = unit->GetCiselFenra();
  EXPECT_GT(fenra->CisHsMN->GetPocetPrvku(), 0);
  EXPECT_GT(fenra->OrgUr2MN->GetPocetPrvku(), 0);
  // The source's minimum shares were loaded and dropped: the export
  // rebuilds them.
  EXPECT_EQ(fenra->MZDHospSoubMN->GetPocetPrvku(), 0);
  EXPECT_TRUE(CollectMZDOnExport());
  EXPECT_EQ(unit->GetCiselFenraOwnEnt(), fenra);
  SetCollectMZDOnExport(false);
}

TEST_F(KevTools, CreateLesniCelekOnAFolderWithoutPlanData) {
  SetCollectMZDOnExport(false);
  Owned<TCreateLesniCelek> tool = MakeOwned<TCreateLesniCelek>();
  tool->Directory = NewFolder("prazdny");
  tool->DoIt();
  EXPECT_EQ(tool->GetOutput(), nullptr);
  EXPECT_TRUE(Shown("V adresáři \"\" nejsou data LHP"));
  EXPECT_FALSE(CollectMZDOnExport());
  EXPECT_TRUE(tool->Children().empty());  // the unit went
}

// A unit whose management-set folder is gone: said with the folders named,
// no unit for the script, which then ends in its own words.
TEST_F(KevTools, CreateLesniCelekWithoutItsManagementSetFolderSaysWhy) {
  SetCollectMZDOnExport(false);
  fs::remove_all(src.Phs());
  Owned<TCreateLesniCelek> tool = MakeOwned<TCreateLesniCelek>();
  tool->Directory = src.Data();
  EXPECT_NO_THROW(tool->DoIt());
  EXPECT_EQ(tool->GetOutput(), nullptr);
  EXPECT_TRUE(Shown("Lesní celek ve složce " + src.Data() + " nelze otevřít: Složka tabulek \"" + src.Phs() +
                    "\" neexistuje."));
  EXPECT_FALSE(CollectMZDOnExport());
  EXPECT_TRUE(tool->Children().empty());
}

// The messages the unit's read lets run close it: the run stops with the
// read's words and leaves no unit, freed once.
TEST_F(KevTools, CreateLesniCelekStopsWhenTheUnitIsClosedWhileItReads) {
  SetCollectMZDOnExport(false);
  Owned<TCreateLesniCelek> tool = MakeOwned<TCreateLesniCelek>();
  tool->Directory = src.Data();
  AtMessageRun(services.pump, 1, [&tool] {
    for (TElement* e : tool->Children())
      if (e->As<TLesniCelek>()) e->Free();
  });
  try {
    tool->DoIt();
    ADD_FAILURE() << "the run went on";
  } catch (const EUnitClosedWhileReading& e) {
    EXPECT_STREQ(e.what(), "Lesní celek byl zavřen během načítání; načítání skončilo.");
  }
  EXPECT_EQ(tool->GetOutput(), nullptr);
  EXPECT_TRUE(tool->Children().empty());
}

// --- Paradox tables to dBASE -----------------------------------------------------------------

TEST_F(KevTools, ParadoxTablesCopiedToDbase) {
  const std::string empty = NewFolder("bez_tabulek");
  std::ofstream(empty + "/readme.txt") << "no tables";
  // Four tables of the generated unit.
  const std::string tables = NewFolder("tabulky");
  for (const char* t : {"LHC.DB", "ODDELENI.DB"}) fs::copy_file(KevTablePath(src.Data(), t), tables + "/" + t);
  for (const char* t : {"ORGUR1.DB", "ORGUR2.DB"}) fs::copy_file(KevTablePath(src.Phs(), t), tables + "/" + t);
  const std::string absolute = src.Root() + "/jinde/dbf";
  struct Case {
    const char* name;
    std::string directory, outDirectory, expectedOut;
    std::vector<std::string> tables;  // expected in the output, by name
  };
  const Case cases[] = {
      {"no Paradox tables", empty, "", empty + "/DBF", {}},
      {"empty output folder", tables, "", tables + "/DBF", {"LHC.DBf", "ORGUR1.DBf"}},
      {"relative output folder", tables, "vystup", tables + "/vystup", {"ODDELENI.DBf"}},
      {"absolute output folder", tables, absolute, absolute, {"ORGUR2.DBf"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Owned<TConvert_DB_to_DBF_InDirectory> tool = MakeOwned<TConvert_DB_to_DBF_InDirectory>();
    tool->Directory = c.directory;
    tool->OutDirectory = c.outDirectory;
    tool->DoIt();
    EXPECT_EQ(tool->Error, 0);
    ASSERT_TRUE(fs::is_directory(c.expectedOut));
    EXPECT_EQ(CountWithExtension(c.expectedOut, ".DBF"), CountWithExtension(c.directory, ".DB"));
    for (const std::string& t : c.tables) {
      SCOPED_TRACE(t);
      const auto from = Shape(KevTablePath(c.directory, t.substr(0, t.size() - 1)));
      const auto to = Shape(c.expectedOut + "/" + t);
      EXPECT_EQ(to.first, from.first);
      EXPECT_EQ(to.second, from.second);
      EXPECT_GT(to.second, 0);
    }
  }
}

TEST_F(KevTools, ParadoxTablesOfAMissingFolder) {
  Owned<TConvert_DB_to_DBF_InDirectory> tool = MakeOwned<TConvert_DB_to_DBF_InDirectory>();
  tool->Directory = src.Root() + "/neni";
  tool->DoIt();
  EXPECT_EQ(tool->Error, 1);
  EXPECT_FALSE(fs::exists(src.Root() + "/neni"));
}

TEST_F(KevTools, ParadoxTableColumnsLongerThanDbaseIIINamesCopied) {
  // A table with a column name longer than 10 characters becomes a level-7
  // dBASE table; one with short names keeps the dBASE III layout.
  TableFileContent c;
  c.Defs = {{"KOD", FieldType::String, 4}, {"Terenni_skupina", FieldType::String, 4}};
  c.Rows = {{std::string("1"), std::string("Ř")}};
  const std::string folder = NewFolder("dlouhe");
  WriteTableFile(folder + "/B.DB", c);
  c.Defs[1].Name = "SKUPINA";
  WriteTableFile(folder + "/A.DB", c);
  Owned<TConvert_DB_to_DBF_InDirectory> tool = MakeOwned<TConvert_DB_to_DBF_InDirectory>();
  tool->Directory = folder;
  tool->DoIt();
  EXPECT_EQ(tool->Error, 0);
  struct Case {
    const char* table;
    const char* column;
    int version;
  };
  for (const Case& t : {Case{"A.DBf", "SKUPINA", 0x03}, Case{"B.DBf", "Terenni_skupina", 0x04}}) {
    SCOPED_TRACE(t.table);
    const std::string path = folder + "/DBF/" + t.table;
    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ(in.get(), t.version);
    Table d;
    d.SetTableName(path);
    d.ReadOnly = true;
    d.Open();
    ASSERT_EQ(d.RecordCount(), 1);
    d.First();
    EXPECT_EQ(d.Fields()[1].Name, t.column);
    EXPECT_EQ(d.FieldByName(t.column).AsString(), "Ř");
  }
}

// The column names as stored, the text widths, and every column of every
// row as text.
struct FileText {
  std::vector<std::string> names;
  std::vector<int> textWidths;  // 0 for a column of another type
  std::vector<std::vector<std::string>> rows;
};

FileText FileTextOf(const std::string& path) {
  Table t;
  t.SetTableName(path);
  t.ReadOnly = true;
  t.Open();
  FileText out;
  for (const FieldDef& d : t.Fields()) {
    out.names.push_back(d.Name);
    out.textWidths.push_back(d.Type == FieldType::String ? d.Size : 0);
  }
  for (t.First(); !t.Eof(); t.Next()) {
    std::vector<std::string>& row = out.rows.emplace_back();
    for (const std::string& n : out.names) {
      // dBASE fills a text with blanks to its width: trailing ones are not kept.
      std::string v = t.FieldByName(n).AsString();
      while (!v.empty() && v.back() == ' ') v.pop_back();
      row.push_back(std::move(v));
    }
  }
  return out;
}

TEST_F(KevTools, EveryTableOfAKevUnitCopiedToDbase) {
  // The generated unit's tables as Kev writes them: long column names and,
  // in the management-set folder, a text 255 wide.
  bool longName = false, wideText = false;
  for (const std::string& folder : {src.Data(), src.Phs()}) {
    SCOPED_TRACE(folder);
    Owned<TConvert_DB_to_DBF_InDirectory> tool = MakeOwned<TConvert_DB_to_DBF_InDirectory>();
    tool->Directory = folder;
    tool->DoIt();
    EXPECT_EQ(tool->Error, 0);
    int tables = 0;
    for (const auto& e : fs::directory_iterator(folder)) {
      if (AsciiUpperCase(e.path().extension().string()) != ".DB") continue;
      ++tables;
      const std::string name = e.path().filename().string();
      SCOPED_TRACE(name);
      const std::string copy = folder + "/DBF/" + name + "f";
      ASSERT_TRUE(fs::exists(copy));
      const FileText from = FileTextOf(e.path().string()), to = FileTextOf(copy);
      EXPECT_EQ(to.names, from.names);
      EXPECT_EQ(to.textWidths, from.textWidths);
      ASSERT_EQ(to.rows.size(), from.rows.size());
      for (size_t r = 0; r < from.rows.size(); ++r) EXPECT_EQ(to.rows[r], from.rows[r]) << "row " << r;
      Table source;
      source.SetTableName(e.path().string());
      source.ReadOnly = true;
      source.Open();
      bool needsLevel7 = false;
      for (const FieldDef& d : source.Fields()) {
        longName |= d.Name.size() > 10;
        needsLevel7 |= d.Name.size() > 10;
        wideText |= d.Type == FieldType::String && d.Size == 255;
      }
      // Level 7 only where a column's name is longer than the older layout
      // holds; every other table in the dBASE III layout every reader opens.
      std::ifstream in(copy, std::ios::binary);
      EXPECT_EQ(in.get(), needsLevel7 ? 0x04 : 0x03);
    }
    EXPECT_GT(tables, 0);
    EXPECT_EQ(CountWithExtension(folder + "/DBF", ".DBF"), tables);
  }
  EXPECT_TRUE(longName);
  EXPECT_TRUE(wideText);
}

// The key table holds the users' passwords: no copy or conversion of a
// folder takes it along.
TEST_F(KevTools, TheKeyTableWithItsPasswordsStaysWhereItIs) {
  TableFileContent keys;
  keys.Defs = {{"CELE_JMENO", FieldType::String, 30}, {"ZKRATKA", FieldType::String, 8},
               {"HESLO", FieldType::String, 20}};
  keys.Rows.push_back({TableValue(TableText("Jana Nováková")), TableValue(TableText("JN")),
                       TableValue(TableText("tajne123"))});
  WriteTableFile(src.Data() + "/KLIC.DB", keys);
  struct Case {
    const char* name;
    void (*run)(const std::string& from, const std::string& to);
  };
  const Case cases[] = {
      {"tables to dBASE",
       [](const std::string& from, const std::string& to) {
         Owned<TConvert_DB_to_DBF_InDirectory> tool = MakeOwned<TConvert_DB_to_DBF_InDirectory>();
         tool->Directory = from;
         tool->OutDirectory = to;
         tool->DoIt();
         EXPECT_EQ(tool->Error, 0);
       }},
      {"the files of a folder copied", [](const std::string& from, const std::string& to) { CopyAllFiles(from, to); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string out = NewFolder(std::string("kopie_") + c.name);
    c.run(src.Data(), out);
    EXPECT_GT(CountWithExtension(out, ".DB") + CountWithExtension(out, ".DBF"), 0);
    for (const auto& e : fs::directory_iterator(out)) {
      EXPECT_FALSE(AsciiUpperCase(e.path().filename().string()).starts_with("KLIC.")) << e.path();
      std::ifstream in(e.path(), std::ios::binary);
      const std::string bytes{std::istreambuf_iterator<char>(in), {}};
      EXPECT_EQ(bytes.find("tajne123"), std::string::npos) << e.path();
    }
  }
  // The key table itself is where it was.
  EXPECT_TRUE(fs::exists(src.Data() + "/KLIC.DB"));
}

// --- converting a unit -------------------------------------------------------------------------

// Every file under the folders with its bytes.
std::map<std::string, std::string> Snapshot(const std::vector<std::string>& folders) {
  std::map<std::string, std::string> files;
  for (const std::string& folder : folders)
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
      if (!e.is_regular_file()) continue;
      std::ifstream in(e.path(), std::ios::binary);
      files[e.path().string()] = std::string(std::istreambuf_iterator<char>(in), {});
    }
  return files;
}

TEST_F(KevTools, ConvertLesniCelekWritesTheOutputAndLeavesTheSource) {
  // The output: a Kev folder holding another, smaller unit.
  const std::string out = NewFolder("vystup/zdroj");
  KevUnitShape other = SmallShape();
  other.Compartments = 1;
  WriteKevUnit(out, src.Root() + "/vystup/PHS", other);
  const auto before = Snapshot({src.Data(), src.Phs()});
  {
    Owned<TConvertLesniCelek> tool = MakeOwned<TConvertLesniCelek>();
    tool->KEVDirectory = src.Data();
    tool->KEVOutputDirectory = out;
    tool->DoIt();
    EXPECT_TRUE(tool->Children().empty());  // the unit went
  }
  EXPECT_EQ(Snapshot({src.Data(), src.Phs()}), before);
  for (const char* table : {"LHC.DB", "ODDELENI.DB", "DILEC.DB", "PS.DB", "ETAZ.DB", "DREVINA.DB"}) {
    SCOPED_TRACE(table);
    EXPECT_EQ(ReadTableFile(KevTablePath(out, table)).Rows.size(),
              ReadTableFile(KevTablePath(src.Data(), table)).Rows.size());
  }
}

TEST_F(KevTools, ConvertLesniCelekRefusals) {
  const std::string empty = NewFolder("prazdny");
  const std::string out = NewFolder("vystup/zdroj");
  WriteKevUnit(out, src.Root() + "/vystup/PHS", SmallShape());
  struct Case {
    const char* name;
    std::string source, output, message;
  };
  const Case cases[] = {
      {"source without plan data", empty, out, "V adresáři \"\" nejsou data LHP"},
      {"output without Kev tables", src.Data(), empty, "neobsahuje tabulky Kev 98"},
      {"one folder for both", src.Data(), src.Data(), "jsou týž"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    services.ui.Clear();
    const auto before = Snapshot({src.Data(), out});
    Owned<TConvertLesniCelek> tool = MakeOwned<TConvertLesniCelek>();
    tool->KEVDirectory = c.source;
    tool->KEVOutputDirectory = c.output;
    tool->DoIt();
    EXPECT_TRUE(Shown(c.message));
    EXPECT_EQ(Snapshot({src.Data(), out}), before);
  }
}

// The messages the conversion lets run once its progress started (the start
// itself, then one run per compartment) may free the unit it reads or the
// tool itself: the run stops there, says so, and nothing it held is reached
// after it went.
TEST_F(KevTools, ConvertLesniCelekStopsWhenItsUnitOrItselfIsFreedWhileMessagesRun) {
  const std::string out = NewFolder("vystup/zdroj");
  WriteKevUnit(out, src.Root() + "/vystup/PHS", SmallShape());
  struct Case {
    int run;  // counted from the progress start: 1 the start, 2 to 4 the 3 compartments
    bool toolGoes;
    bool outputKept;  // freed before the output was emptied
  };
  const Case cases[] = {{1, false, true}, {2, false, false}, {4, false, false}, {1, true, true}, {3, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "run " << c.run << (c.toolGoes ? ", the tool freed" : ", the unit freed"));
    services.ui.Clear();
    const auto before = Snapshot({out});
    auto* tool = new TConvertLesniCelek();
    OwnedUnlessFreed<TConvertLesniCelek> owned(tool);
    tool->KEVDirectory = src.Data();
    tool->KEVOutputDirectory = out;
    int inProgress = 0;
    std::function<void()> watch = [&] {
      if (!tool->GetInProgress() || ++inProgress < c.run) {
        services.pump.Queue(watch);
        return;
      }
      if (c.toolGoes) {
        tool->Free();
        return;
      }
      for (TElement* e : tool->Children())
        if (e->As<TLesniCelek>()) e->Free();
    };
    services.pump.Queue(watch);
    tool->DoIt();
    services.pump.Discard();
    EXPECT_EQ(tool->Error, 1);
    EXPECT_TRUE(Shown("Lesní celek byl zavřen během konverze; konverze skončila."));
    if (c.outputKept) {
      EXPECT_EQ(Snapshot({out}), before);
    }
    services.pump.RunAsOutermostLoop();
    EXPECT_EQ(DeferredObjectCount(), 0u);
  }
}

// A unit without compartments is a unit: prepared for the export with its
// header alone, and converted into its unit row alone (the output's older
// unit goes); nothing is said.
TEST_F(KevTools, AUnitWithoutCompartmentsIsPreparedAndConverted) {
  const std::string empty = NewFolder("bez_oddeleni/zdroj");
  KevUnitShape none = SmallShape();
  none.Compartments = 0;
  WriteKevUnit(empty, src.Root() + "/bez_oddeleni/PHS", none);
  ASSERT_TRUE(ReadTableFile(KevTablePath(empty, "ODDELENI.DB")).Rows.empty());
  const std::string out = NewFolder("vystup/zdroj");
  WriteKevUnit(out, src.Root() + "/vystup/PHS", SmallShape());
  struct Case {
    const char* name;
    std::function<void()> run;
  };
  const Case cases[] = {
      {"prepared for the export",
       [&] {
         SetCollectMZDOnExport(false);
         Owned<TCreateLesniCelek> tool = MakeOwned<TCreateLesniCelek>();
         tool->Directory = empty;
         tool->DoIt();
         auto* unit = tool->GetOutput() ? tool->GetOutput()->As<TLesniCelek>() : nullptr;
         ASSERT_NE(unit, nullptr);
         EXPECT_EQ(unit->GetLHC()->LHC_KOD, 611001);
         EXPECT_EQ(unit->GetLHC()->GetOddeleniKdyzJe(), nullptr);
         ASSERT_NE(unit->GetSeznamOddeleni(), nullptr);
         EXPECT_TRUE(unit->GetSeznamOddeleni()->empty());
         EXPECT_TRUE(CollectMZDOnExport());
         SetCollectMZDOnExport(false);
         unit->Free();
       }},
      {"converted",
       [&] {
         Owned<TConvertLesniCelek> tool = MakeOwned<TConvertLesniCelek>();
         tool->KEVDirectory = empty;
         tool->KEVOutputDirectory = out;
         tool->DoIt();
         for (const char* table : {"LHC.DB", "ODDELENI.DB", "DILEC.DB", "POROST.DB", "PS.DB", "ETAZ.DB", "DREVINA.DB"}) {
           SCOPED_TRACE(table);
           EXPECT_EQ(ReadTableFile(KevTablePath(out, table)).Rows.size(),
                     ReadTableFile(KevTablePath(empty, table)).Rows.size());
         }
         const TableFileContent lhc = ReadTableFile(KevTablePath(out, "LHC.DB"));
         ASSERT_EQ(lhc.Rows.size(), 1u);
         EXPECT_EQ(ValueToText(lhc.Rows[0][size_t(FindFieldDef(lhc.Defs, "LHC_KOD"))]), "611001");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    services.ui.Clear();
    c.run();
    EXPECT_TRUE(services.ui.Texts().empty()) << services.ui.Texts().front();
  }
}

// --- folders written the program's own way --------------------------------------------------------

// The tools take every spelling of a folder for the same folder.
TEST_F(KevTools, EverySpellingOfTheFoldersIsTaken) {
  using Spell = std::string (*)(const std::string&);
  struct Spelling {
    const char* name;
    Spell spell;
  };
  const Spelling spellings[] = {
      {"slashes", [](const std::string& p) { return p; }},
      {"backslashes", [](const std::string& p) { return Backslashed(p); }},
      {"trailing backslash", [](const std::string& p) { return Backslashed(p) + "\\"; }},
      {"other case", [](const std::string& p) { return Upper(Backslashed(p)); }},
  };
  for (const Spelling& sp : spellings) {
    SCOPED_TRACE(sp.name);
    // Tables to dBASE, into a relative output folder written the same way.
    const std::string tables = NewFolder(std::string("tabulky_") + sp.name);
    fs::copy_file(KevTablePath(src.Data(), "LHC.DB"), tables + "/LHC.DB");
    {
      Owned<TConvert_DB_to_DBF_InDirectory> tool = MakeOwned<TConvert_DB_to_DBF_InDirectory>();
      tool->Directory = sp.spell(tables);
      tool->OutDirectory = "vystup\\dbf";
      tool->DoIt();
      EXPECT_EQ(tool->Error, 0);
      EXPECT_EQ(tool->OutDirectory, tables + "/vystup/dbf");
      EXPECT_EQ(CountWithExtension(tables + "/vystup/dbf", ".DBF"), 1);
    }
    // A unit converted into another folder.
    const std::string out = NewFolder(std::string("vystup_") + sp.name + "/zdroj");
    KevUnitShape other = SmallShape();
    other.Compartments = 1;
    WriteKevUnit(out, src.Root() + "/vystup_" + sp.name + "/PHS", other);
    {
      services.ui.Clear();
      Owned<TConvertLesniCelek> tool = MakeOwned<TConvertLesniCelek>();
      tool->KEVDirectory = sp.spell(src.Data());
      tool->KEVOutputDirectory = sp.spell(out);
      tool->DoIt();
      EXPECT_FALSE(Shown("nejsou data LHP"));
      EXPECT_FALSE(Shown("neobsahuje tabulky Kev 98"));
      EXPECT_EQ(ReadTableFile(KevTablePath(out, "ODDELENI.DB")).Rows.size(),
                ReadTableFile(KevTablePath(src.Data(), "ODDELENI.DB")).Rows.size());
    }
    // One folder in two spellings is still one folder: nothing is emptied.
    {
      services.ui.Clear();
      const auto before = Snapshot({src.Data()});
      Owned<TConvertLesniCelek> tool = MakeOwned<TConvertLesniCelek>();
      tool->KEVDirectory = src.Data();
      tool->KEVOutputDirectory = sp.spell(src.Data());
      tool->DoIt();
      EXPECT_TRUE(Shown("jsou týž"));
      EXPECT_EQ(Snapshot({src.Data()}), before);
    }
  }
}

// --- by name from a command script -------------------------------------------------------------

TEST_F(KevTools, AScriptRunsCreateLesniCelekByName) {
  testing::ScriptWorld script;
  // As a line of a running script, and as a script file run by CALL, the
  // way the program's batch run takes its start script. The unit each run
  // leaves in the object model holds the source open: it goes before the
  // next run opens the source again.
  auto units = [] {
    std::vector<TLesniCelek*> out;
    for (TElement* e : World()->GetObjectModel()->Children())
      if (auto* u = e->As<TLesniCelek>()) out.push_back(u);
    return out;
  };
  EXPECT_EQ(script.One("TCreateLesniCelek('" + src.Data() + "', 'FALSE').LHC.LHC_KOD"), "611001");
  ASSERT_EQ(units().size(), 1u);
  units().front()->Free();
  const std::string file = src.Root() + "/priprav.zof";
  std::ofstream(file, std::ios::binary) << "TCreateLesniCelek('" << src.Data() << "', 'FALSE')\r\n";
  script.One("CALL(" + file + ")");
  ASSERT_EQ(units().size(), 1u);
  EXPECT_EQ(units().front()->GetLHC()->LHC_KOD, 611001);
  SetCollectMZDOnExport(false);
}

// A second run frees the unit the first left; the first tool, still asked
// for it by a script, answers nil instead of the freed unit.
TEST_F(KevTools, AScriptReadsTheOutputOfARunWhoseUnitALaterRunFreed) {
  testing::ScriptWorld script;
  for (const char* name : {"a", "b"})
    for (const std::string& line : {std::string(name) + " : TCreateLesniCelek",
                                    std::string(name) + " = CREATE(CreateLesniCelek)",
                                    std::string(name) + ".Directory = '" + src.Data() + "'",
                                    std::string(name) + ".RW = 'FALSE'", std::string(name) + ".DOIT()"}) {
      SCOPED_TRACE(line);
      script.One(line);
    }
  EXPECT_EQ(script.One("b.Output.LHC.LHC_KOD"), "611001");
  EXPECT_EQ(script.One("a.Output"), script.One("a.Input"));
  EXPECT_NE(script.One("a.Output"), script.One("b.Output"));
  SetCollectMZDOnExport(false);
}

}  // namespace
}  // namespace sulka
