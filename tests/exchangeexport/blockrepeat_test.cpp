// The sample block's layers written back to a block as "Export do bloku"
// writes them (lines and areas as they are, then points and texts), run
// again and again: a second export of unchanged layers writes what the
// first wrote, table by table and row by row, whether it goes into the
// block the layers were read from or elsewhere; a table of a kind no
// feature has any more goes; and a block written, read and written again
// comes back the same.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/base/fileio.h"
#include "core/base/paths.h"
#include "core/base/text.h"
#include "core/elements/messagecodes.h"
#include "core/elements/owned.h"
#include "core/tools/world.h"
#include "exchange/block/blockelements.h"
#include "exchange/block/blockreader.h"
#include "exchange/export/lhcexport.h"
#include "exchange/registers.h"
#include "geometry/features.h"
#include "tables/dbase/dbffile.h"
#include "exchange/exchange_fixture.h"

namespace sulka::testing {
namespace {

namespace fs = std::filesystem;

// What a block folder holds: each attribute table's columns and rows (in
// file order, CISLO with them), every other file's bytes.
struct Written {
  std::map<std::string, std::vector<std::string>> tables;
  std::map<std::string, std::string> files;
  bool operator==(const Written&) const = default;
};

void PrintTo(const Written& w, std::ostream* os) {
  for (const auto& [name, rows] : w.tables) {
    *os << "\n" << name;
    for (const std::string& r : rows) *os << "\n  " << r;
  }
  for (const auto& [name, bytes] : w.files) *os << "\n" << name << ": " << bytes.size() << " bytes";
}

Written WrittenIn(const std::string& dir) {
  Written w;
  for (const auto& [name, bytes] : FolderFiles(dir)) {
    const std::string upper = UpperCase(name);
    if (upper.size() < 4 || upper.substr(upper.size() - 4) != ".DBF") {
      w.files[upper] = bytes;
      continue;
    }
    DbfTable t;
    std::string error;
    std::vector<std::string>& rows = w.tables[upper];
    if (!t.Load((fs::path(dir) / name).string(), error)) {
      rows.push_back("nečitelná: " + error);
      continue;
    }
    std::string columns;
    for (const DbfField& f : t.Fields())
      columns += f.Name + " " + f.Type + " " + std::to_string(f.Width) + " " + std::to_string(f.Decimals) + ", ";
    rows.push_back(columns);
    for (int r = 1; r <= t.RecordCount(); ++r) {
      std::string row = t.IsDeleted(r) ? "*" : "";
      for (size_t f = 0; f < t.Fields().size(); ++f) row += t.Fields()[f].Name + "=" + t.GetText(r, int(f)) + "|";
      rows.push_back(row);
    }
  }
  return w;
}

// The rows of a table without their numbers, sorted: what a feature keeps
// whatever number an export gives it.
std::vector<std::string> Values(const Written& w, const std::string& table) {
  std::vector<std::string> out;
  auto it = w.tables.find(table);
  if (it == w.tables.end()) return out;
  for (size_t i = 1; i < it->second.size(); ++i) {
    std::string row = it->second[i];
    const size_t at = row.find("CISLO=");
    if (at != std::string::npos) row.erase(at, row.find('|', at) + 1 - at);
    out.push_back(row);
  }
  std::sort(out.begin(), out.end());
  return out;
}

class BlockRepeatTest : public ExchangeTest {
 protected:
  void SetUp() override {
    ExchangeTest::SetUp();
    sample = std::string(SULKA_SOURCE_DIR) + "/data/samples/VRANOV.BLK";
    own = Folder("projekt/VRANOV.BLK");
    fs::create_directories(own);
    for (const auto& e : fs::directory_iterator(sample)) fs::copy_file(e.path(), fs::path(own) / e.path().filename());
  }

  // The block's four layers, read as the project reads them.
  struct Layers {
    TEntity* lines = nullptr;
    TEntity* areas = nullptr;
    TEntity* points = nullptr;
    TEntity* texts = nullptr;
  };
  Layers Read(const std::string& dir) {
    Owned<TMaveLBlokReader> in(new TMaveLBlokReader());
    in->SetBlockName(dir);
    Layers l{in->ReadLines(), in->ReadAreas(), in->ReadPoints(), in->ReadTexts()};
    for (TEntity* e : {l.lines, l.areas, l.points, l.texts}) {
      EXPECT_NE(e, nullptr);
      if (e) World()->GetObjectModel()->SetNextElement(e);
    }
    return l;
  }

  // What data/Blok_Zapis.zof does with the dialog's answer.
  void Export(const Layers& l, const std::string& target) {
    const std::string control = std::string(SULKA_SOURCE_DIR) + "/data/QAR";
    auto* areas = new TExportLHCLinesAndAreas();
    World()->GetObjectModel()->SetNextElement(areas);
    areas->BlockName = target;
    areas->SetControlDIR(control);
    areas->AllInOriginal = true;
    areas->AreaInHa = true;
    areas->RoundArea = -2;
    areas->SetLinesEntity(l.lines);
    areas->SetAreasEntity(l.areas);
    areas->DoIt();
    EXPECT_EQ(areas->Error, 0);
    areas->Free();
    auto* points = new TExportLHCPoints();
    World()->GetObjectModel()->SetNextElement(points);
    points->BlockName = target;
    points->SetControlDIR(control);
    points->SetPointsEntity(l.points);
    points->DoIt();
    EXPECT_EQ(points->Error, 0);
    points->Free();
    auto* texts = new TExportLHCTexts();
    World()->GetObjectModel()->SetNextElement(texts);
    texts->BlockName = target;
    texts->SetControlDIR(control);
    texts->SetCodePageStr("1250");
    texts->SetInput(l.texts);
    texts->DoIt();
    EXPECT_EQ(texts->Error, 0);
    texts->Free();
    Deliver();
  }

  // The program closed and the saved project opened again: the registers
  // are not saved, and the features are filed anew under the numbers they
  // carry.
  static void Reopen(const Layers& l, const std::string& folder) {
    std::vector<TMaveLElement*> features;
    for (TEntity* layer : {l.lines, l.areas, l.points, l.texts})
      for (TElement* c : layer->Children())
        if (auto* m = c ? c->As<TMaveLElement>() : nullptr) {
          features.push_back(m);
          for (int i = m->GetOwnersCount() - 1; i >= 0; --i)
            if (auto* owner = m->GetOwner(i)->As<TObjectOwner>()) owner->SetElementToRemove(m);
        }
    if (TRegister* reg = FindObjectModelRegister(false)) reg->Free();
    TBlockRegister* block =
        FindObjectModelRegister(true)->GetBlockRegister(folder, TMavelBlockRegister::StaticClass().Name);
    for (TMaveLElement* m : features) block->RegisterElement(m);
  }

  // How often the project was told it has changed.
  int Modified() {
    Deliver();
    int n = 0;
    for (int32_t code : main->codes) n += code == CodeOf(MessageCode::ProjectModified) ? 1 : 0;
    return n;
  }

  // The first feature of the layer of that kind.
  static TMaveLElement* OfKind(TEntity* layer, int kind) {
    for (TElement* c : layer->Children())
      if (auto* m = c ? c->As<TMaveLElement>() : nullptr; m && m->Druh == kind) return m;
    return nullptr;
  }

  std::string sample;
  std::string own;
};

TEST_F(BlockRepeatTest, TheSecondExportWritesWhatTheFirstWrote) {
  const Written original = WrittenIn(sample);
  struct Case {
    const char* name;
    bool intoOwn;
    bool reopened;
  };
  const Case cases[] = {
      {"into the block the layers were read from", true, false},
      {"into the block the layers were read from, opened again between", true, true},
      {"into another folder", false, false},
      {"into another folder, opened again between", false, true},
  };
  int run = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case from the sample as shipped, in a world of its own layers.
    const std::string from = Folder("pripad" + std::to_string(++run) + "/VRANOV.BLK");
    fs::create_directories(from);
    for (const auto& e : fs::directory_iterator(sample)) fs::copy_file(e.path(), fs::path(from) / e.path().filename());
    const std::string target = c.intoOwn ? from : Folder("pripad" + std::to_string(run) + "/vystup/VRANOV.BLK");
    const Layers l = Read(from);
    main->protocol.clear();
    main->codes.clear();
    Export(l, target);
    const Written first = WrittenIn(target);
    // The first export keeps every value; only the numbers are new, and
    // over the block the layers came from the features take them (the
    // project has changed then).
    for (const auto& [table, rows] : original.tables) EXPECT_EQ(Values(first, table), Values(original, table)) << table;
    EXPECT_EQ(ProtocolCount("Export atributů"), 0) << Protocol();
    EXPECT_EQ(Modified() > 0, c.intoOwn);
    EXPECT_EQ(OfKind(l.lines, 31)->Cislo, c.intoOwn ? 22 : 31);
    if (c.reopened) Reopen(l, from);
    main->codes.clear();
    Export(l, target);
    EXPECT_EQ(Modified(), 0) << "the numbers are those of the block already";
    const Written second = WrittenIn(target);
    EXPECT_EQ(second.tables.size(), first.tables.size());
    for (const auto& [table, rows] : first.tables) {
      SCOPED_TRACE(table);
      auto it = second.tables.find(table);
      ASSERT_NE(it, second.tables.end());
      ASSERT_EQ(it->second.size(), rows.size());
      for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(it->second[i], rows[i]) << "row " << i;
    }
    EXPECT_EQ(second.files, first.files);
    // Nothing went missing on the way, and the features read their rows.
    EXPECT_EQ(ProtocolCount("Export atributů"), 0) << Protocol();
    EXPECT_EQ(ProtocolCount("nenalezen"), 0) << Protocol();
    EXPECT_EQ(OfKind(l.lines, 31)->GetPropertyText("NAZEV"), "Vranovská cesta");
    EXPECT_EQ(OfKind(l.areas, 110)->GetPropertyText("DREVINA"), "smrk ztepilý");
    // Each run says what it wrote.
    EXPECT_EQ(ProtocolCount("L0031.DBF (1 řádek)"), 2) << Protocol();
    EXPECT_EQ(ProtocolCount("P0110.DBF (5 řádků)"), 2) << Protocol();
    EXPECT_EQ(ProtocolCount("B0001.DBF (2 řádky)"), 2) << Protocol();
    for (TEntity* e : {l.lines, l.areas, l.points, l.texts}) e->Free();
    if (TRegister* reg = FindObjectModelRegister(false)) reg->Free();
  }
}

// The points' table of a kind whose last point was deleted goes with the
// next export; tables of kinds still there, of types the export did not
// write, and files of other names stay.
TEST_F(BlockRepeatTest, ATableOfAKindNoFeatureHasGoes) {
  const Written original = WrittenIn(sample);
  ASSERT_EQ(original.tables.count("B0005.DBF"), 1u);
  struct Case {
    const char* name;
    bool intoOwn;
  };
  const Case cases[] = {{"into the block the points were read from", true}, {"over a block written before", false}};
  int run = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string from = Folder("pripad" + std::to_string(++run) + "/VRANOV.BLK");
    fs::create_directories(from);
    for (const auto& e : fs::directory_iterator(sample)) fs::copy_file(e.path(), fs::path(from) / e.path().filename());
    const std::string target = c.intoOwn ? from : Folder("pripad" + std::to_string(run) + "/vystup/VRANOV.BLK");
    const Layers l = Read(from);
    if (!c.intoOwn) Export(l, target);
    ASSERT_TRUE(fs::exists(fs::path(target) / "B0005.DBF"));
    // Another program's index of the table, a table of texts and a table
    // of a name of the user's own.
    ReplaceFileContents((fs::path(target) / "B0005.IND").string(), std::string(12, '\xff'));
    fs::copy_file(fs::path(target) / "B0001.DBF", fs::path(target) / "T0007.DBF");
    fs::copy_file(fs::path(target) / "B0001.DBF", fs::path(target) / "POPISY.DBF");
    TMaveLElement* posed = OfKind(l.points, 5);
    ASSERT_NE(posed, nullptr);
    posed->Free();
    main->protocol.clear();
    Export(l, target);
    const Written after = WrittenIn(target);
    EXPECT_EQ(after.tables.count("B0005.DBF"), 0u);
    EXPECT_EQ(after.files.count("B0005.IND"), 0u);
    EXPECT_EQ(Values(after, "B0001.DBF"), Values(original, "B0001.DBF"));
    for (const char* kept : {"T0007.DBF", "POPISY.DBF"}) EXPECT_EQ(after.tables.count(kept), 1u) << kept;
    for (const auto& [table, rows] : original.tables)
      if (table[0] != 'B') EXPECT_EQ(Values(after, table), Values(original, table)) << table;
    EXPECT_EQ(ProtocolCount("odstraněné tabulky druhů, které v bloku už nemají žádný objekt: B0005.DBF"), 1)
        << Protocol();
    for (TEntity* e : {l.lines, l.areas, l.points, l.texts}) e->Free();
    if (TRegister* reg = FindObjectModelRegister(false)) reg->Free();
  }
}

// Written, read back and written again, the block comes back as it was
// written: every file and every table row.
TEST_F(BlockRepeatTest, AWrittenBlockReadAndWrittenAgainIsTheSame) {
  const std::string once = Folder("jednou/VRANOV.BLK");
  const std::string twice = Folder("dvakrat/VRANOV.BLK");
  Export(Read(own), once);
  const Layers back = Read(once);
  Export(back, twice);
  const Written a = WrittenIn(once);
  const Written b = WrittenIn(twice);
  ASSERT_FALSE(a.tables.empty());
  EXPECT_EQ(a.tables, b.tables);
  EXPECT_EQ(a.files.size(), b.files.size());
  for (const auto& [name, bytes] : a.files) {
    SCOPED_TRACE(name);
    auto it = b.files.find(name);
    ASSERT_NE(it, b.files.end());
    EXPECT_TRUE(it->second == bytes);
  }
}

}  // namespace
}  // namespace sulka::testing
