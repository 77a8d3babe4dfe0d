// The attribute rows an export writes beside a block: which tables a run
// makes, what each row takes and from where, what the run reports, and that
// the block's old tables stay until the run has finished.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>

#include <fmt/format.h>

#include "core/base/exceptions.h"
#include "core/base/fileio.h"
#include "core/base/paths.h"
#include "core/elements/attributes.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/tools/world.h"
#include "exchange/block/blockelements.h"
#include "exchange/export/exportelements.h"
#include "exchange/registers.h"
#include "geometry/geometryclasses.h"
#include "tables/dbase/dbffile.h"
#include "exchange/exchange_fixture.h"

namespace sulka::testing {
namespace {

namespace fs = std::filesystem;
using Row = std::map<std::string, std::string>;

// An area whose property "VADA" cannot be read: its row fails half-way.
class TFaultyArea : public TMavelAreaElement {
  SULKA_CLASS(TFaultyArea, TMavelAreaElement)
 public:
  TFaultyArea() = default;
  std::string GetPropertyText(std::string_view name) const override {
    // Only this name throws, so a TFaultyArea exports normally unless a script line asks for
    // "*VADA". In ARunReportsOnce that line comes after "NAZEV NAZEV", so one value has been
    // copied when the failure comes.
    if (name == "VADA") throw Exception("vlastnost nelze přečíst");
    return TMavelAreaElement::GetPropertyText(name);
  }
};
SULKA_DEFINE_CLASS(TFaultyArea, "AttributeExportTests") {}

// A feature to export. With a source row it is a feature of the source
// block: filed in that block's register under `cislo`, its row in the
// source table of its kind ("NAZEV=Buk|VEK=40").
struct Feature {
  // Make treats whatever is not 'P' or 'F' as a line.
  char type;  // 'P' area, 'L' line, 'F' an area whose row fails
  int druh;
  int id;  // the number the export writes it under
  double size;  // area in m², or length in m
  // Serves twice: as the corner the geometry is drawn from and as the reference point set on it.
  double refX = 0, refY = 0;
  // Three states: null leaves the feature without a source block, "" files it in the source
  // register but gives it no row, and other text becomes its row.
  const char* sourceRow = nullptr;
  // The feature's number in the source block, used only with a source row. It is kept apart from
  // id so that a test can tell the old number from the exported one.
  int cislo = 0;
  int barva = 0;
};

// Each test works on three folders: the block written to, the control folder with templates (.CRT)
// and scripts (.TDS), and the source block. Control and Make prepare the input, Export performs a
// whole run, and Rows and Names read back what it left on disk.
class AttributeExportTest : public ExchangeTest {
 protected:
  // Table-driven tests call TearDown and SetUp again for each case, so whatever a case changes
  // must be rebuilt here. The raw pointers layer and exporter are valid only until the next
  // TearDown.
  void SetUp() override {
    ExchangeTest::SetUp();
    block = Folder("blok");
    control = Folder("ridici");
    source = Folder("zdroj");
    for (const std::string& d : {block, control, source}) fs::create_directories(d);
    layer = new TEntity();
    World()->GetObjectModel()->SetNextElement(layer);
    exporter = new TExportMavelElements();
    layer->SetNextElement(exporter);
    exporter->SetBlockName(block);
    exporter->ControlDir = control;
    exporter->ExportDBF = true;
  }

  void Control(const std::string& name, const std::string& text) { ReplaceFileContents(control + "/" + name, text); }

  // Builds the geometry first, then the feature, and finally places it: into the layer when there
  // is no source row, otherwise into the source block's register with a row in its table.
  TMaveLElement* Make(const Feature& f) {
    TMaveLElement* e = nullptr;
    TPolyElement* g = nullptr;
    if (f.type == 'P' || f.type == 'F') {
      auto* a = f.type == 'F' ? new TFaultyArea() : new TMavelAreaElement();
      g = new TAreaElement();
      // The rectangle is 100 m wide, so its height follows from the area: size 12345.678 gives h =
      // 123.45678, and 100 × h is the requested size again.
      const double h = f.size / 100;
      for (auto [x, y] : {std::pair{0.0, 0.0}, {0.0, h}, {100.0, h}, {100.0, 0.0}}) g->AddXY(f.refX + x, f.refY + y);
      // GetArea is signed by the direction of the ring. If this direction comes out negative, the
      // same rectangle is built again the other way round, so the helper need not know which
      // direction counts as positive.
      if (g->GetArea() < 0) {
        g->Free();
        g = new TAreaElement();
        for (auto [x, y] : {std::pair{0.0, 0.0}, {100.0, 0.0}, {100.0, h}, {0.0, h}}) g->AddXY(f.refX + x, f.refY + y);
      }
      e = a;
    } else {
      e = new TMavelLineElement();
      g = new TPolyLineElement();
      g->AddXY(f.refX, f.refY);
      g->AddXY(f.refX + f.size, f.refY);
    }
    g->RecalculateBoundsFromCoords();
    g->SetAbsRefX(f.refX);
    g->SetAbsRefY(f.refY);
    e->SetGeometry(g);
    e->Druh = static_cast<int16_t>(f.druh);
    e->Barva = static_cast<int16_t>(f.barva);
    // ID is the number the export writes into CISLO; the feature's own Cislo is set below, and
    // only for a feature of the source block.
    e->ID = f.id;
    // Tests the pointer, not the text: an empty string goes on to be registered, which is how a
    // feature with a missing row is made.
    if (!f.sourceRow) {
      layer->SetNextElement(e);
      return e;
    }
    // Must precede RegisterElement, which takes no number and files the feature under the one it
    // carries.
    e->Cislo = f.cislo;
    SourceRegister()->RegisterElement(e);
    // The table name is asked for after filing, when the feature belongs to the source block and
    // its name leads into that block's folder.
    AddSourceRow(e->GetDBFName(), f.cislo, f.sourceRow);
    return e;
  }

  TBlockRegister* SourceRegister() {
    return FindObjectModelRegister(true)->GetBlockRegister(source, TMavelBlockRegister::StaticClass().Name);
  }

  // Creates the table on first use with fixed columns CISLO, NAZEV and VEK, then appends one
  // record. A value for another column has no field to go to.
  void AddSourceRow(const std::string& table, int cislo, const std::string& values) {
    const std::string path = ResolvePath(table);
    // Done before the check for empty values, so a feature without a row still has a readable
    // table: the export then meets a missing row, not a missing table.
    if (!fs::exists(path)) DbfTable::Create(path, {{"CISLO", 'N', 6, 0}, {"NAZEV", 'C', 10, 0}, {"VEK", 'N', 3, 0}});
    if (values.empty()) return;  // a feature whose row is missing
    DbfTable t;
    std::string error;
    // A failed ASSERT leaves only this helper; Make carries on and the test is marked as failed.
    ASSERT_TRUE(t.Load(path, error)) << error;
    const int rec = t.AppendRecord();
    t.SetText(rec, t.FieldIndex("CISLO"), std::to_string(cislo));
    for (const std::string& pair : Split(values, '|')) {
      // Cuts at the first '=': "NAZEV=Buk" gives eq = 5, the column "NAZEV" and the value "Buk".
      const size_t eq = pair.find('=');
      t.SetText(rec, t.FieldIndex(pair.substr(0, eq)), pair.substr(eq + 1));
    }
    t.Save(path);
  }

  // Gives one part more than there are separators. For "NAZEV=Buk|VEK=40" the separator is at 9,
  // so the parts are [0, 9) and the rest from 10. An empty string gives one empty part, not none.
  static std::vector<std::string> Split(const std::string& s, char sep) {
    std::vector<std::string> parts;
    size_t from = 0;
    for (size_t at; (at = s.find(sep, from)) != std::string::npos; from = at + 1) parts.push_back(s.substr(from, at - from));
    parts.push_back(s.substr(from));
    return parts;
  }

  // A table that is absent or unreadable gives no rows, the same as an empty one; tests that care
  // about the difference check Names as well.
  static std::vector<Row> Rows(const std::string& path) {
    DbfTable t;
    std::string error;
    std::vector<Row> rows;
    if (!t.Load(path, error)) return rows;
    // Records are numbered from 1 and fields from 0, while the returned vector starts at 0, so
    // record 1 is rows[0].
    for (int r = 1; r <= t.RecordCount(); ++r) {
      Row row;
      for (size_t f = 0; f < t.Fields().size(); ++f) row[t.Fields()[f].Name] = t.GetText(r, int(f));
      rows.push_back(row);
    }
    return rows;
  }

  // The file names of a folder.
  static std::vector<std::string> Names(const std::string& dir) {
    std::vector<std::string> names;
    for (auto& [name, bytes] : FolderFiles(dir)) names.push_back(name);
    return names;
  }

  // The order is fixed: begin, the features in the order given, end. The answer of EndExportRun is
  // dropped here; callers judge the run by the files and the message boxes.
  void Export(const std::vector<TMaveLElement*>& features) {
    exporter->BeginExportRun();
    for (TMaveLElement* e : features) exporter->ExportObject(e);
    exporter->EndExportRun();
  }

  std::string block, control, source;
  TEntity* layer = nullptr;
  TExportMavelElements* exporter = nullptr;
};

// What one run writes: the tables and the values of their rows.
TEST_F(AttributeExportTest, RowsTakeTheirValuesInOrder) {
  // One case is one complete run. The list of tables is compared whole, so an extra or leftover
  // file fails as surely as a missing one, and row numbers in values count from 0.
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> control;  // templates and scripts
    std::function<void(TExportMavelElements&)> settings;
    std::vector<Feature> features;
    std::vector<std::string> tables;  // every file of the block folder
    std::vector<std::tuple<std::string, size_t, std::string, std::string>> values;  // table, row, column, text
    size_t leftOut = 0;
  };
  // Some expected values worked out: 12345.678 m² is 1.2345678 ha, rounded to 1.23 and written
  // with four decimals as 1.2300. Reference (-745000.5, -1040000.25) gives X = 1040000.25 from the
  // second coordinate and Y = 745000.50 from the first. In the case of values left out, VEK 140
  // exceeds two digits and X 1040000 exceeds four, hence 2. CISLO appears although no template
  // names it.
  const std::vector<Case> cases = {
      {"kinds 5 and 12 give a table each",
       {{"L0005.CRT", "DELKA N 10 2\n"}, {"L0012.CRT", "DELKA N 10 2\n"}},
       {},
       {{'L', 5, 1, 40}, {'L', 12, 2, 7.5}, {'L', 5, 3, 2}},
       {"L0005.DBF", "L0012.DBF"},
       {{"L0005.DBF", 0, "CISLO", "1"}, {"L0005.DBF", 0, "DELKA", "40.00"}, {"L0005.DBF", 1, "CISLO", "3"},
        {"L0012.DBF", 0, "DELKA", "7.50"}}},
      {"one kind for every table",
       {{"P0007.CRT", "DRUH N 4 0\n"}},
       [](TExportMavelElements& x) { x.JedenDruh = 7; },
       {{'P', 3, 1, 100}, {'P', 12, 2, 100}},
       {"P0007.DBF"},
       {{"P0007.DBF", 0, "DRUH", "7"}, {"P0007.DBF", 1, "DRUH", "7"}, {"P0007.DBF", 1, "CISLO", "2"}}},
      {"area in hectares, rounded to hundredths",
       {{"P0003.CRT", "PLOCHA N 12 4\n"}},
       [](TExportMavelElements& x) { x.PlochyVHa = true, x.RoundArea = -2; },
       {{'P', 3, 1, 12345.678}},
       {"P0003.DBF"},
       {{"P0003.DBF", 0, "PLOCHA", "1.2300"}}},
      {"area in square metres unrounded",
       {{"P0003.CRT", "PLOCHA N 12 4\n"}},
       {},
       {{'P', 3, 1, 12345.678}},
       {"P0003.DBF"},
       {{"P0003.DBF", 0, "PLOCHA", "12345.6780"}}},
      {"X and Y from the reference point, swapped and negated",
       {{"B0000.CRT", "X N 12 2\n"}, {"P0001.CRT", "X N 12 2\nY N 12 2\n"}},
       {},
       {{'P', 1, 4, 100, -745000.5, -1040000.25}},
       {"P0001.DBF"},
       {{"P0001.DBF", 0, "X", "1040000.25"}, {"P0001.DBF", 0, "Y", "745000.50"}}},
      {"without a template the source table gives the columns",
       {},
       {},
       {{'P', 3, 9, 100, 0, 0, "NAZEV=Buk|VEK=40", 2}},
       {"P0003.DBF"},
       {{"P0003.DBF", 0, "CISLO", "9"}, {"P0003.DBF", 0, "NAZEV", "Buk"}, {"P0003.DBF", 0, "VEK", "40"}}},
      {"a script copies fields and \"*\" properties",
       {{"P0003.CRT", "JMENO C 10\nBARVA N 4 0\n"}, {"P0003.TDS", "NAZEV JMENO\n*Barva BARVA\n; VEK JMENO\n"}},
       {},
       {{'P', 3, 1, 100, 0, 0, "NAZEV=Dub|VEK=80", 5, 6}},
       {"P0003.DBF"},
       {{"P0003.DBF", 0, "JMENO", "Dub"}, {"P0003.DBF", 0, "BARVA", "6"}}},
      {"the attribute bag alone",
       {{"P0003.CRT", "NAZEV C 10\nVEK N 3 0\nPOZN C 10\n"}},
       [](TExportMavelElements& x) {
         // With values in the bag and BothSources unset, the source row is not consulted: VEK is
         // expected empty although that row holds 40.
         x.GetDynamicProps()->SetPropertyText("NAZEV", "Jasan");
         x.GetDynamicProps()->SetPropertyText("POZN", "z tašky");
       },
       {{'P', 3, 1, 100, 0, 0, "NAZEV=Buk|VEK=40", 5}},
       {"P0003.DBF"},
       {{"P0003.DBF", 0, "NAZEV", "Jasan"}, {"P0003.DBF", 0, "VEK", ""}, {"P0003.DBF", 0, "POZN", "z tašky"}}},
      {"the bag and the source row together",
       {{"P0003.CRT", "NAZEV C 10\nVEK N 3 0\nPOZN C 10\n"}},
       [](TExportMavelElements& x) {
         // With both sources the source row wins where both have a value, so NAZEV is Buk, not
         // Jasan; the bag supplies only what the row lacks, here POZN.
         x.BothSources = true;
         x.GetDynamicProps()->SetPropertyText("NAZEV", "Jasan");
         x.GetDynamicProps()->SetPropertyText("POZN", "z tašky");
       },
       {{'P', 3, 1, 100, 0, 0, "NAZEV=Buk|VEK=40", 5}},
       {"P0003.DBF"},
       {{"P0003.DBF", 0, "NAZEV", "Buk"}, {"P0003.DBF", 0, "VEK", "40"}, {"P0003.DBF", 0, "POZN", "z tašky"}}},
      {"values their column cannot hold are left out",
       {{"P0003.CRT", "VEK N 2 0\nX N 4 0\n"}},
       {},
       {{'P', 3, 1, 100, 0, -1040000, "NAZEV=Buk|VEK=140", 5}},
       {"P0003.DBF"},
       {{"P0003.DBF", 0, "VEK", ""}, {"P0003.DBF", 0, "X", ""}, {"P0003.DBF", 0, "CISLO", "1"}},
       2},
      {"a type and kind that give no table name write nothing",
       {},
       [](TExportMavelElements& x) { x.JedenDruh = 12345; },
       {{'P', 3, 1, 100}},
       {},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The framework has already run SetUp before the test body, so each case first takes down the
    // previous world, and the last one is left for the framework to take down.
    TearDown();
    SetUp();
    services.ui.Clear();
    for (const auto& [name, text] : c.control) Control(name, text);
    // Most cases leave settings empty, and calling an empty std::function throws.
    if (c.settings) c.settings(*exporter);
    std::vector<TMaveLElement*> features;
    for (const Feature& f : c.features) features.push_back(Make(f));
    Export(features);
    EXPECT_EQ(Names(block), c.tables);
    for (const auto& [table, row, column, text] : c.values) {
      const std::vector<Row> rows = Rows(block + "/" + table);
      // Guards the index below; a table that could not be loaded has no rows and stops the test
      // here.
      ASSERT_LT(row, rows.size()) << table;
      EXPECT_EQ(rows[row].at(column), text) << table << " " << column;
    }
    EXPECT_EQ(exporter->Log().Count(kValueLeftOut), 0u);  // reported and emptied
    const std::vector<std::string> boxes = services.ui.Texts();
    if (c.leftOut == 0) {
      // A run that left no values out is silent, except where no table was expected: that loss is
      // told in one box.
      EXPECT_EQ(boxes.size(), c.tables.empty() ? 1u : 0u) << (boxes.empty() ? "" : boxes[0]);
    } else {
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_NE(boxes[0].find(std::string(kValueLeftOut) + " – počet: " + std::to_string(c.leftOut)), std::string::npos)
          << boxes[0];
    }
    // Nothing is written beside the block folder.
    EXPECT_EQ(Names(tmp.string()), std::vector<std::string>{});
  }
}

// A run that fails or stops leaves every old table of the block as it was,
// and nothing of its own beside them.
TEST_F(AttributeExportTest, OldTablesStayUntilTheRunHasFinished) {
  struct Case {
    const char* name;
    // The last two endings have no answer of their own and return a fixed false, so for them the
    // comparison of the folder is the real check.
    std::function<bool(TExportMavelElements&)> end;  // answers what the run's end answered
  };
  // Works out the path at each call, since SetUp assigns block anew for every case.
  const auto stagedOfThird = [this] { return ResolvePath(StagedTableName(block + "\\L0003.DBF")); };
  const std::vector<Case> cases = {
      {"the third table cannot be written",
       [&](TExportMavelElements& x) {
         // Where the third table's rows go is a folder now.
         EXPECT_TRUE(fs::remove(stagedOfThird()));
         // A folder under the staged file's name makes writing the third table fail while the
         // first two can still be written, so the case shows that the tables are replaced all
         // together or not at all.
         fs::create_directory(stagedOfThird());
         return x.EndExportRun();
       }},
      {"the block files cannot be written",
       [](TExportMavelElements& x) { return x.EndExportRun([] { throw Exception("disk je plný"); }); }},
      {"the run stops", [](TExportMavelElements& x) { return x.AbandonExportRun(), false; }},
      {"the exporter goes before the end", [](TExportMavelElements& x) { return x.Free(), false; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    services.ui.Clear();
    for (const char* table : {"L0001.DBF", "L0002.DBF", "L0003.DBF"}) {
      DbfTable::Create(block + "/" + table, {{"CISLO", 'N', 6, 0}, {"NAZEV", 'C', 10, 0}});
      DbfTable t;
      std::string error;
      ASSERT_TRUE(t.Load(block + "/" + table, error));
      // Field 1 is NAZEV. The text "stará" marks the old row, so a replaced table cannot pass for
      // the old one.
      t.SetText(t.AppendRecord(), 1, "stará");
      t.Save(block + "/" + table);
      // The first five characters of the table name give the template: "L0001.DBF" becomes
      // "L0001.CRT".
      Control(std::string(table).substr(0, 5) + ".CRT", "NAZEV C 10\n");
    }
    // Taken after the old tables are saved and before the run begins. It holds names and bytes, so
    // a changed table and a leftover file in the folder both show.
    const auto before = FolderFiles(block);
    exporter->BeginExportRun();
    for (int kind : {1, 2, 3}) exporter->ExportObject(Make({'L', kind, kind, 10}));
    // Shows that rows really went to a staged file during the run; without this an exporter that
    // wrote nothing would pass the comparison below.
    EXPECT_TRUE(fs::exists(stagedOfThird()));
    // In the last case this frees the exporter, so the member must not be used again until SetUp
    // has assigned a new one.
    EXPECT_FALSE(c.end(*exporter));
    EXPECT_EQ(FolderFiles(block), before);
  }
  // The same run, ended, replaces all three.
  TearDown();
  SetUp();
  for (int kind : {1, 2, 3}) Control(fmt::format("L{:04d}.CRT", kind), "NAZEV C 10\n");
  exporter->BeginExportRun();
  // The ids are ten times the kind, so the 30 expected below can only be the number of the
  // feature, not its kind 3.
  for (int kind : {1, 2, 3}) exporter->ExportObject(Make({'L', kind, kind * 10, 10}));
  EXPECT_TRUE(exporter->EndExportRun());
  // The exact list also shows that no staged file remains after a successful end.
  EXPECT_EQ(Names(block), (std::vector<std::string>{"L0001.DBF", "L0002.DBF", "L0003.DBF"}));
  EXPECT_EQ(Rows(block + "/L0003.DBF").at(0).at("CISLO"), "30");
}

// Whatever goes wrong during a run is told once, at its end: counted, with
// the first cases, each damaged file named once; the other features get
// their rows.
TEST_F(AttributeExportTest, ARunReportsOnce) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> control;
    std::vector<Feature> features;
    const char* damagedSource;  // bytes of the source table, when damaged
    std::vector<std::pair<std::string, int>> told;  // text and how often the report holds it
    size_t rows;  // rows of P0003.DBF
  };
  // Ends just before the number, so a case can append the count it expects, or search for the bare
  // prefix to show that no such line was reported at all.
  const std::string noRow = std::string(kRowNotFound) + " – počet: ";
  const std::string failed = std::string(kExportFailed) + " – počet: ";
  // In the first case features 1, 2 and 4 have no source row but still get a row of their own,
  // while 3 and 5 throw on VADA and get none: 3 missing, 2 failed, 3 rows. The damaged script
  // holds a zero byte, so its length is given: 12 characters of text and 3 bytes make 15. The
  // damaged template leaves no table, so all three features are counted and no rows exist.
  const std::vector<Case> cases = {
      {"source rows missing and features failing",
       {{"P0003.CRT", "NAZEV C 10\nJMENO C 10\n"}, {"P0003.TDS", "NAZEV NAZEV\n*VADA JMENO\n"}},
       {{'P', 3, 1, 100, 0, 0, "", 1},
        {'P', 3, 2, 100, 0, 0, "", 2},
        {'F', 3, 3, 100, 0, 0, "NAZEV=Buk", 3},
        {'P', 3, 4, 100, 0, 0, "", 4},
        {'F', 3, 5, 100, 0, 0, "NAZEV=Dub", 5}},
       nullptr,
       {{noRow + "3", 1}, {failed + "2", 1}, {"vlastnost nelze přečíst", 2}},
       3},
      {"a damaged transfer script",
       {{"P0003.CRT", "NAZEV C 10\n"}, {"P0003.TDS", std::string("NAZEV NAZEV\n\0\x01\x02", 15)}},
       {{'P', 3, 1, 100, 0, 0, "NAZEV=Buk", 1}, {'P', 3, 2, 100, 0, 0, "NAZEV=Dub", 2}},
       nullptr,
       {{"Převodní skript", 1}, {"P0003.TDS", 1}},
       2},
      {"a damaged template",
       {{"P0003.CRT", "NAZEV F 10\n"}},
       {{'P', 3, 1, 100}, {'P', 3, 2, 100}, {'P', 3, 3, 100}},
       nullptr,
       {{"Spatny typ polozky", 1}, {std::string(kNoTable) + " – počet: 3", 1}},
       0},
      {"a damaged source table",
       {{"P0003.CRT", "NAZEV C 10\n"}},
       {{'P', 3, 1, 100, 0, 0, "NAZEV=Buk", 1}, {'P', 3, 2, 100, 0, 0, "NAZEV=Dub", 2}},
       "\x03 nejde o tabulku",
       {{"Zdrojovou tabulku", 1}, {noRow, 0}},
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    services.ui.Clear();
    for (const auto& [name, text] : c.control) Control(name, text);
    std::vector<TMaveLElement*> features;
    for (const Feature& f : c.features) features.push_back(Make(f));
    // Must come after Make, which loads and saves this same table for each feature and would fail
    // on the damaged bytes.
    if (c.damagedSource) ReplaceFileContents(ResolvePath(source + "\\P0003.DBF"), c.damagedSource);
    Export(features);
    const std::vector<std::string> boxes = services.ui.Texts();
    // However many features went wrong, the whole run ends in a single box.
    ASSERT_EQ(boxes.size(), 1u);
    for (const auto& [text, times] : c.told) {
      int n = 0;
      // Counts the occurrences by searching again from one character past each match.
      for (size_t at = boxes[0].find(text); at != std::string::npos; at = boxes[0].find(text, at + 1)) ++n;
      EXPECT_EQ(n, times) << text << "\n" << boxes[0];
    }
    EXPECT_EQ(Rows(block + "/P0003.DBF").size(), c.rows);
  }
}

// A block exported into its own folder: the rows are copied from the old
// table, which the new one replaces only at the end of the run.
TEST_F(AttributeExportTest, ABlockExportsIntoItself) {
  TMaveLElement* first = Make({'P', 3, 1, 100, 0, 0, "NAZEV=Buk|VEK=40", 5});
  TMaveLElement* second = Make({'P', 3, 2, 100, 0, 0, "NAZEV=Dub|VEK=90", 7});
  // Turns the export onto the folder the features were read from, so P0003.DBF is both the source
  // of the rows and the table to be replaced. With no template, its columns are taken over too.
  exporter->SetBlockName(source);
  Export({first, second});
  EXPECT_EQ(Names(source), std::vector<std::string>{"P0003.DBF"});
  const std::vector<Row> rows = Rows(source + "/P0003.DBF");
  ASSERT_EQ(rows.size(), 2u);
  // CISLO has changed from 5 to the export number 1 while the other values came along, so the row
  // was looked up under the old number before the table was replaced.
  EXPECT_EQ(rows[0], (Row{{"CISLO", "1"}, {"NAZEV", "Buk"}, {"VEK", "40"}}));
  EXPECT_EQ(rows[1], (Row{{"CISLO", "2"}, {"NAZEV", "Dub"}, {"VEK", "90"}}));
  EXPECT_EQ(services.ui.Texts(), std::vector<std::string>{});
}

// With RegisterObject each feature is filed in the register of the block
// under the number it was exported with, which its row holds.
TEST_F(AttributeExportTest, FeaturesAreFiledUnderTheirExportNumbers) {
  Control("L0005.CRT", "NAZEV C 10\n");
  exporter->RegisterObject = true;
  // Number 2 in the source block, exported as 17; the checks below tell the two apart.
  TMaveLElement* line = Make({'L', 5, 17, 10, 0, 0, "NAZEV=Buk", 2});
  Export({line});
  TBlockRegister* reg = exporter->GetRegister();
  ASSERT_NE(reg, nullptr);
  EXPECT_EQ(reg->GetName(), block);
  EXPECT_EQ(reg->GetElement('L', 17), line);
  // The old number belongs to the source block's register and must not turn up in this one.
  EXPECT_EQ(reg->GetElement('L', 2), nullptr);
  EXPECT_EQ(Rows(block + "/L0005.DBF").at(0).at("CISLO"), "17");
  // Its attributes are still read from the block it came from.
  EXPECT_EQ(line->GetPropertyText("NAZEV"), "Buk");
}

// Names a transfer script gives are written onto a feature only as plain
// values or into its attribute bag.
TEST_F(AttributeExportTest, NamesFromScriptsWriteOnlyPlainValues) {
  struct Case {
    const char* name;
    bool written;
    // Null means the property is not read back; "" means it must read as empty after the refused
    // write.
    const char* readBack;  // the feature's property afterwards
  };
  // Barva takes the value itself and NAZEV goes into the attribute bag. The feature has no source
  // row and so no source block, which is why BlockName and DBFName read as empty.
  const Case cases[] = {
      {"Barva", true, "7"},        {"NAZEV", true, "7"},         {"SourceMavelElement", false, nullptr},
      {"BlockName", false, ""},    {"DBFName", false, ""},       {"", false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new feature for each name, so that a value written by one case cannot be read back by
    // another.
    TMaveLElement* e = Make({'P', 3, 1, 100});
    EXPECT_EQ(WriteNamedValue(e, c.name, "7"), c.written);
    if (c.readBack) {
      EXPECT_EQ(e->GetPropertyText(c.name), c.readBack);
    }
  }
  TMaveLElement* e = Make({'P', 3, 1, 100});
  WriteNamedValue(e, "NAZEV", "Jasan");
  // The bag must exist after the write; this shows that NAZEV landed there and not in some
  // property of the feature.
  ASSERT_NE(e->GetProperties(), nullptr);
  EXPECT_EQ(e->GetProperties()->GetPropertyText("NAZEV"), "Jasan");
}

TEST_F(AttributeExportTest, BlockNamesAreComposed) {
  struct Case {
    const char* dir;
    const char* name;
    const char* full;
  };
  // A separator is added only where the folder does not end in one, and it follows the folder's
  // own style: backslash after "C:\Data", slash after "/data/reviry/12". An empty folder adds
  // none, so the name does not become a path from the root.
  const Case cases[] = {{"C:\\Data", "VRANOV", "C:\\Data\\VRANOV.BLK"},
                        {"C:\\Data\\", "VRANOV", "C:\\Data\\VRANOV.BLK"},
                        {"/data/reviry/12", "VRANOV", "/data/reviry/12/VRANOV.BLK"},
                        {"", "VRANOV", "VRANOV.BLK"}};
  // Created by class name, so the test also needs the class to be registered under
  // "TExpBlockName"; As gives null for an object of another class.
  Owned<TElement> made = CreateElementByName("TExpBlockName");
  auto* b = made ? made->As<TExpBlockName>() : nullptr;
  ASSERT_NE(b, nullptr);
  // The same object serves all cases, so FullBlockName must follow each change of its two parts.
  for (const Case& c : cases) {
    b->SetPropertyText("BlockDir", c.dir);
    b->SetPropertyText("BlockName", c.name);
    EXPECT_EQ(b->GetPropertyText("FullBlockName"), c.full) << c.dir;
  }
}

}  // namespace
}  // namespace sulka::testing
