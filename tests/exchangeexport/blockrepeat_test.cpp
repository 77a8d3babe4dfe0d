// The sample block's layers written back to a block as "Export do bloku"
// writes them (lines and areas as they are, then points and texts), run
// again and again: a second export of unchanged layers writes what the
// first wrote, table by table and row by row, whether it goes into the
// block the layers were read from or elsewhere; a table of a kind no
// feature has any more goes; and a block written, read and written again
// comes back the same, and reads back as the block it came from.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <filesystem>
#include <map>
#include <ostream>
#include <tuple>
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
#include "geometry/geometryclasses.h"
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

// An area as a reader sees it: kind, label, size with the holes taken off,
// and its outer ring from its lowest vertex on, in millimetres.
struct Shape {
  int druh = 0;
  long long x = 0, y = 0;
  double m2 = 0;
  int holes = 0;
  std::vector<std::pair<long long, long long>> ring;
  bool operator<(const Shape& o) const { return std::tie(druh, x, y) < std::tie(o.druh, o.x, o.y); }
  bool operator==(const Shape&) const = default;
};

void PrintTo(const Shape& s, std::ostream* os) {
  *os << s.druh << " at " << s.x << "," << s.y << ": " << s.m2 << " m2, holes " << s.holes << ", ring";
  for (const auto& [x, y] : s.ring) *os << " " << x << "," << y;
}

long long Mm(double v) { return std::llround(v * 1000); }

std::vector<Shape> Shapes(TEntity* areas) {
  std::vector<Shape> out;
  for (TElement* c : areas->Children()) {
    auto* a = c ? c->As<TMavelAreaElement>() : nullptr;
    auto* g = a && a->GetGeometry() ? a->GetGeometry()->As<TAreaElement>() : nullptr;
    if (!g) continue;
    Shape s{a->Druh, Mm(g->GetAbsRefX()), Mm(g->GetAbsRefY()), std::round(g->GetArea() * 100) / 100,
            g->GetHoles() ? g->GetHoles()->GetCount() : 0, {}};
    std::vector<TPointRec> pts;
    g->GetPoints(pts);
    if (pts.size() > 1 && Mm(pts.front().X) == Mm(pts.back().X) && Mm(pts.front().Y) == Mm(pts.back().Y))
      pts.pop_back();
    for (const TPointRec& p : pts) s.ring.emplace_back(Mm(p.X), Mm(p.Y));
    if (!s.ring.empty()) std::rotate(s.ring.begin(), std::min_element(s.ring.begin(), s.ring.end()), s.ring.end());
    out.push_back(s);
  }
  std::sort(out.begin(), out.end());
  return out;
}

// An area bounded by lines of two kinds: a road between two stands.
constexpr const char* kTwoKinds = R"(SYSTEM S-JTSK
CODEPAGE 1250
BASE 720000 1050000
NODE A 0 0
NODE B 100 0
NODE C 100 100
NODE D 0 100
NODE E 200 0
NODE F 200 100
LINE 1 2 6 0 A B
LINE 2 31 8 0 B C
LINE 3 2 6 0 C D
LINE 4 2 6 0 D A
LINE 5 2 6 0 B E
LINE 6 2 6 0 E F
LINE 7 2 6 0 F C
AREA 1 110 3 50 50 +1 +2 +3 +4
AREA 2 110 3 150 50 +5 +6 +7 -2
TABLE P0110 CISLO:N:6:0 ODD:C:3:0 DIL:C:1:0 POR:C:2:0 DREVINA:C:20:0 VEK:N:3:0 PLOCHA:N:10:2
ROW P0110 1|3|a|1|jedle bělokorá|60|1.00
ROW P0110 2|3|a|2|dub zimní|90|1.00
TABLE L0031 CISLO:N:6:0 NAZEV:C:30:0
ROW L0031 2|Luční cesta
)";

// An island of two lines in a stand of two lines.
constexpr const char* kIsland = R"(SYSTEM S-JTSK
CODEPAGE 1250
BASE 720000 1050000
NODE O1 0 0
NODE O2 300 0
NODE O3 300 300
NODE O4 0 300
NODE H1 100 100
NODE H2 200 100
NODE H3 200 200
NODE H4 100 200
LINE 1 2 6 0 O1 O2 O3
LINE 2 2 6 0 O3 O4 O1
LINE 3 2 6 0 H1 H2 H3
LINE 4 2 6 0 H3 H4 H1
AREA 1 110 3 50 50 +1 +2
AREA 2 110 7 150 150 +3 +4 FATHER 1
TABLE P0110 CISLO:N:6:0 ODD:C:3:0 DIL:C:1:0 POR:C:2:0 DREVINA:C:20:0 VEK:N:3:0 PLOCHA:N:10:2
ROW P0110 1|4|a|1|smrk ztepilý|70|8.00
ROW P0110 2|4|a|0|holina|0|1.00
)";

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

  // The areas of the block as a program started anew reads them: nothing
  // the export filed in the registers stands in for the files. The
  // reader's complaints fail the test.
  std::vector<Shape> ShapesIn(const std::string& dir) {
    if (TRegister* reg = FindObjectModelRegister(false)) reg->Free();
    Owned<TMaveLBlokReader> in(new TMaveLBlokReader());
    in->SetBlockName(dir);
    Owned<TAreaCollection> areas(in->ReadAreas());
    EXPECT_TRUE(in->Reports().empty()) << in->Reports().front();
    std::vector<Shape> out = areas ? Shapes(areas.get()) : std::vector<Shape>{};
    areas.reset();
    if (TRegister* reg = FindObjectModelRegister(false)) reg->Free();
    return out;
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
  // carry. A project not saved since (the answer "Ne" when the program
  // closed) gives them the numbers they carried then.
  using Numbers = std::map<const TMaveLElement*, int32_t>;
  static void Reopen(const Layers& l, const std::string& folder, const Numbers* unsaved = nullptr) {
    std::vector<TMaveLElement*> features;
    for (TEntity* layer : {l.lines, l.areas, l.points, l.texts})
      for (TElement* c : layer->Children())
        if (auto* m = c ? c->As<TMaveLElement>() : nullptr) {
          if (unsaved && unsaved->count(m)) m->Cislo = unsaved->at(m);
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
    bool saved;  // before it was opened again
  };
  const Case cases[] = {
      {"into the block the layers were read from", true, false, true},
      {"into the block the layers were read from, saved and opened again between", true, true, true},
      {"into the block the layers were read from, not saved (\"Ne\") and opened again between", true, true, false},
      {"into another folder", false, false, true},
      {"into another folder, saved and opened again between", false, true, true},
      {"into another folder, not saved and opened again between", false, true, false},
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
    Numbers before;
    for (TEntity* layer : {l.lines, l.areas, l.points, l.texts})
      for (TElement* e : layer->Children())
        if (auto* m = e ? e->As<TMaveLElement>() : nullptr) before[m] = m->Cislo;
    main->protocol.clear();
    main->codes.clear();
    Export(l, target);
    const Written first = WrittenIn(target);
    // The first export keeps every value. Over the block the layers came
    // from, the features keep their numbers too: the project refers to the
    // block by them, saved or not, and has nothing new to save.
    for (const auto& [table, rows] : original.tables) EXPECT_EQ(Values(first, table), Values(original, table)) << table;
    EXPECT_EQ(ProtocolCount("Export atributů"), 0) << Protocol();
    EXPECT_EQ(Modified(), 0);
    EXPECT_EQ(OfKind(l.lines, 31)->Cislo, 31);
    if (c.intoOwn) {
      EXPECT_EQ(first.tables.at("P0110.DBF"), original.tables.at("P0110.DBF"));
    }
    if (c.reopened) Reopen(l, from, c.saved ? nullptr : &before);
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
      if (table[0] != 'B') {
        EXPECT_EQ(Values(after, table), Values(original, table)) << table;
      }
    EXPECT_EQ(ProtocolCount("odstraněné tabulky druhů, které v bloku už nemají žádný objekt: B0005.DBF"), 1)
        << Protocol();
    for (TEntity* e : {l.lines, l.areas, l.points, l.texts}) e->Free();
    if (TRegister* reg = FindObjectModelRegister(false)) reg->Free();
    // Read anew, the block holds the points that are left, and nothing
    // where the deleted one was.
    Owned<TMaveLBlokReader> in(new TMaveLBlokReader());
    in->SetBlockName(target);
    Owned<TPointCollection> points(in->ReadPoints());
    ASSERT_TRUE(points);
    EXPECT_EQ(points->GetCount(), 2);
    points.reset();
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

// Two features of the project that hold one number of their block (a line
// split in two, a copy) cannot both keep it there: the export over that
// block refuses, says why, and leaves the block as it was.
TEST_F(BlockRepeatTest, FeaturesSharingANumberOfTheirBlockAreNotWrittenIntoIt) {
  struct Case {
    const char* name;
    char letter;
    int kind;
    const char* said;
  };
  const Case cases[] = {
      {"a line split in two", 'L', 31, "Více linií projektu má v bloku stejné číslo (31)"},
      {"an area copied", 'P', 110, "Více ploch projektu má v bloku stejné číslo (11)"},
      {"a point copied", 'B', 1, "Více bodů projektu má v bloku stejné číslo (1)"},
  };
  int run = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string from = Folder("sdilene" + std::to_string(++run) + "/VRANOV.BLK");
    fs::create_directories(from);
    for (const auto& e : fs::directory_iterator(sample)) fs::copy_file(e.path(), fs::path(from) / e.path().filename());
    const Written before = WrittenIn(from);
    const Layers l = Read(from);
    TEntity* layer = c.letter == 'L' ? l.lines : c.letter == 'P' ? l.areas : l.points;
    TMaveLElement* f = OfKind(layer, c.kind);
    ASSERT_NE(f, nullptr);
    TMaveLElement* twin = nullptr;
    if (c.letter == 'L') {
      auto* g = new TPolyLineElement();
      g->AddXY(-720000, -1050300);
      g->AddXY(-720100, -1050300);
      g->RecalculateBoundsFromCoords();
      twin = new TMavelLineElement();
      twin->SetGeometry(g);
    } else if (c.letter == 'P') {
      auto* g = new TAreaElement();
      for (auto [x, y] : {std::pair{-720000, -1050300}, {-720100, -1050300}, {-720100, -1050400}, {-720000, -1050300}})
        g->AddXY(x, y);
      g->RecalculateBoundsFromCoords();
      twin = new TMavelAreaElement();
      twin->SetGeometry(g);
    } else {
      auto* g = new TPointElement();
      g->SetBounds({-720000, -1050300, -720000, -1050300});
      twin = new TMavelPointElement();
      twin->SetGeometry(g);
    }
    twin->Cislo = f->Cislo;
    twin->Druh = f->Druh;
    f->GetBlockRegister()->RegisterElement(twin);
    layer->As<TRectEntity>()->AddElement(twin);
    services.ui.Clear();
    TTool* tool = nullptr;
    if (c.letter == 'B') {
      auto* points = new TExportLHCPoints();
      points->SetPointsEntity(l.points);
      tool = points;
    } else {
      auto* areas = new TExportLHCLinesAndAreas();
      areas->AllInOriginal = true;
      areas->SetLinesEntity(l.lines);
      areas->SetAreasEntity(l.areas);
      tool = areas;
    }
    World()->GetObjectModel()->SetNextElement(tool);
    auto* basic = tool->As<TExportLHCBasic>();
    basic->BlockName = from;
    basic->SetControlDIR(std::string(SULKA_SOURCE_DIR) + "/data/QAR");
    tool->DoIt();
    EXPECT_NE(tool->Error, 0);
    tool->Free();
    Deliver();
    const std::vector<std::string> boxes = services.ui.Texts();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find(std::string("Export do bloku ") + from + " odmítnut: " + c.said), std::string::npos)
        << boxes[0];
    EXPECT_EQ(WrittenIn(from), before);
    EXPECT_EQ(twin->Cislo, f->Cislo);
    for (TEntity* e : {l.lines, l.areas, l.points, l.texts}) e->Free();
    if (TRegister* reg = FindObjectModelRegister(false)) reg->Free();
  }
}

// What the export writes, read back, written, read and written again: every
// reading gives the areas of the block it all came from (each one whole,
// its ring the same, its size the same), every writing its tables, and the
// second and the third writing are the same, file by file.
TEST_F(BlockRepeatTest, AWrittenBlockReadsBackAsTheBlockItCameFrom) {
  struct Case {
    const char* name;
    const char* description;  // nil: a copy of the sample block
  };
  const Case cases[] = {
      {"the sample: compartments and stands with lines of their own along the same edges, an island", nullptr},
      {"an area bounded by lines of two kinds", kTwoKinds},
      {"an island of two lines", kIsland},
  };
  int run = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string base = "kolo" + std::to_string(++run);
    std::string source = own;
    if (c.description) {
      source = Folder(base + "/zdroj/ZDROJ.BLK");
      ASSERT_TRUE(WriteDescribedBlock(c.description, source).empty());
    }
    const Written original = WrittenIn(source);
    const std::vector<Shape> expected = ShapesIn(source);
    ASSERT_FALSE(expected.empty());
    for (const Shape& s : expected) ASSERT_GT(s.m2, 0) << ::testing::PrintToString(s);

    std::string from = source;
    std::vector<Written> writings;
    for (int round = 1; round <= 3; ++round) {
      SCOPED_TRACE("writing " + std::to_string(round));
      const std::string to = Folder(base + "/" + std::to_string(round) + "/ZDROJ.BLK");
      services.ui.Clear();
      const Layers l = Read(from);
      Export(l, to);
      for (TEntity* e : {l.lines, l.areas, l.points, l.texts}) e->Free();
      EXPECT_EQ(services.ui.Texts(), std::vector<std::string>{});
      writings.push_back(WrittenIn(to));
      // The text file of a block without texts names the folder it was
      // made for.
      if (std::string& text = writings.back().files["TN.TTX"]; text.find(to) != std::string::npos)
        text.replace(text.find(to), to.size(), "ZDROJ.BLK");
      for (const auto& [table, rows] : original.tables)
        EXPECT_EQ(Values(writings.back(), table), Values(original, table)) << table;
      EXPECT_EQ(ShapesIn(to), expected);
      from = to;
    }
    EXPECT_EQ(writings[2], writings[1]);
  }
}

}  // namespace
}  // namespace sulka::testing
