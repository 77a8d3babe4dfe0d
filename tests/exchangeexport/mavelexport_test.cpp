// Layers of block features written into a block: lines numbered and linked
// at their nodes, areas numbered with their enclaves, points numbered by
// their place in the layer; what a run leaves when it fails or stops; and
// the sample block written out and read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>

#include <fmt/format.h>

#include "core/base/fileio.h"
#include "core/base/paths.h"
#include "core/elements/message.h"
#include "core/elements/owned.h"
#include "exchange/block/blockelements.h"
#include "exchange/block/blockreader.h"
#include "exchange/block/blockwriter.h"
#include "exchange/export/mavelexport.h"
#include "exchange/registers.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"
#include "geometry/spatial/breaklines.h"
#include "geometry/spatial/nodes.h"
#include "geometry/spatial/qtree.h"
#include "render/drawing/blockinterprets.h"
#include "render/drawing/device.h"
#include "render/pixel_canvas.h"
#include "tables/dbase/dbffile.h"
#include "exchange/exchange_fixture.h"

namespace sulka {
// Declared by hand rather than through a header, so a change of parameters at the definitions
// shows up at link time, not when this is compiled.
std::string ServiceDirectory();
void SetServiceDirectory(std::string_view folder);
}  // namespace sulka

namespace sulka::testing {
namespace {

namespace fs = std::filesystem;
using P = std::pair<double, double>;

// Gives a line of kind 1 that belongs to the caller until a layer takes it. The bounds are worked
// out once, after the last point. Kind 1 matters later: a test that writes the lines as kind 5
// checks that these objects still say 1.
TMavelLineElement* NewLine(std::vector<P> pts) {
  auto* e = new TMavelLineElement();
  auto* g = new TPolyLineElement();
  for (auto [x, y] : pts) g->AddXY(x, y);
  g->RecalculateBoundsFromCoords();
  e->SetGeometry(g);
  e->Druh = 1;
  return e;
}

// There is no null check: the line must already have a geometry, and it must be a polyline. Lines
// from NewLine meet both conditions.
TPolyLineElement* Geom(TMavelLineElement* l) { return l->GetGeometry()->As<TPolyLineElement>(); }

// A ring of member lines, each forwards or backwards; outer rings run
// clockwise, as the model counts areas (a line used forwards has the area
// on its right in the model, on its left in the block).
TPolyLineAreaElement* Ring(std::vector<std::pair<TMavelLineElement*, bool>> lines) {
  // The ring is handed the line's own polyline, not a copy made here, so areas naming the same
  // line name the same object. The lines must be given in the order they are walked, each starting
  // where the one before ended; a line used against its direction gets false.
  auto* g = new TPolyLineAreaElement();
  for (auto [l, fwd] : lines) g->AddLine(Geom(l), fwd);
  g->ExtendByChildren();
  return g;
}

// The label point (x, y) lies inside the area.
TMavelAreaElement* NewArea(std::vector<std::pair<TMavelLineElement*, bool>> lines, double x, double y) {
  auto* a = new TMavelAreaElement();
  // The label point is set after Ring has put the geometry together. The caller must pick a point
  // off the boundary and outside any hole, such as (10, 10) for the square whose hole covers 30 to
  // 70.
  TPolyLineAreaElement* g = Ring(std::move(lines));
  g->SetAbsRefX(x);
  g->SetAbsRefY(y);
  a->SetGeometry(g);
  a->Druh = 2;
  return a;
}

// A point's position is given as a box of no size, with both corners at (x, y).
TMavelPointElement* NewPoint(double x, double y) {
  auto* p = new TMavelPointElement();
  auto* g = new TPointElement();
  g->SetBounds({x, y, x, y});
  p->SetGeometry(g);
  p->Druh = 1;
  return p;
}

// Gives each test one empty layer of lines, one of areas and one of points in the object model. A
// test fills them first, then makes nodes if it needs line links, then runs an exporter on a
// layer. The place of a feature in its layer decides the number it gets, so the order of adding is
// part of the expected results.
class MavelExportTest : public ExchangeTest {
 protected:
  void SetUp() override {
    ExchangeTest::SetUp();
    lines = new TPolyLineCollection();
    areas = new TAreaCollection();
    points = new TPointCollection();
    // The casts give the braced list a single element type; three different pointer types would
    // not deduce one.
    for (TEntity* e : {static_cast<TEntity*>(lines), static_cast<TEntity*>(areas), static_cast<TEntity*>(points)})
      World()->GetObjectModel()->SetNextElement(e);
  }

  // The order of calls matters: the first line added is expected as number 1, the second as 2, and
  // so on.
  TMavelLineElement* AddLine(std::vector<P> pts) {
    TMavelLineElement* l = NewLine(std::move(pts));
    lines->AddElement(l);
    return l;
  }

  // The nodes of the lines layer, freed with the test.
  void MakeNodes() { MakeNodesOf(lines); }
  // The tool is freed on return, but its output passes to the fixture. A second call replaces the
  // nodes of the first, so a test that needs the nodes of several layers must move them out
  // between calls.
  void MakeNodesOf(TEntity* layer) {
    Owned<TFindBreakLineConnections> tool(new TFindBreakLineConnections());
    tool->AllNodes = true;
    tool->SetInput(layer);
    tool->DoIt();
    nodes.reset(tool->GetOutput());
  }

  // An outer square 0..100 with one hole around two islands side by side
  // (30..50 and 50..70 across, 30..70 up); the islands' shared line runs
  // up at 50.
  void TwoIslandsInOneHole() {
    auto* a = AddLine({{0, 0}, {0, 100}, {100, 100}, {100, 0}, {0, 0}});
    auto* left = AddLine({{50, 30}, {30, 30}, {30, 70}, {50, 70}});
    auto* right = AddLine({{50, 70}, {70, 70}, {70, 30}, {50, 30}});
    auto* middle = AddLine({{50, 30}, {50, 70}});
    outer = NewArea({{a, true}}, 10, 10);
    // The hole walks the outside of both islands against their direction: right backwards from
    // (50, 30) over (70, 30) and (70, 70) to (50, 70), then left backwards over (30, 70) and (30,
    // 30) to (50, 30). The middle line is not part of it, as it lies inside the hole.
    outer->GetGeometry()->As<TAreaElement>()->AddHole([&] {
      auto* hole = Ring({{right, false}, {left, false}});
      hole->SetIsHole(true);
      return hole;
    }());
    // Left runs (50, 30), (30, 30), (30, 70), (50, 70), and middle taken backwards closes the ring
    // down to (50, 30). The right island uses the same middle line forwards, so the line has one
    // island on each side.
    islandLeft = NewArea({{left, true}, {middle, false}}, 40, 50);
    islandRight = NewArea({{middle, true}, {right, true}}, 60, 50);
    // This order makes the outer area number 1 and the islands 2 and 3, the numbers the tests look
    // for.
    for (TMavelAreaElement* e : {outer, islandLeft, islandRight}) areas->AddElement(e);
  }

  // The same name gives the same path within a test, so a test may call this once to write and
  // again to read.
  std::string Block(const std::string& name = "VYSTUP.BLK") { return Folder(name); }

  TPolyLineCollection* lines = nullptr;
  TAreaCollection* areas = nullptr;
  TPointCollection* points = nullptr;
  // Owned by the fixture, unlike the plain pointers around it; it holds the result of the latest
  // MakeNodesOf call.
  Owned<TElement> nodes;
  // This and the two islands stay null until TwoIslandsInOneHole has run.
  TMavelAreaElement* outer = nullptr;
  TMavelAreaElement* islandLeft = nullptr;
  TMavelAreaElement* islandRight = nullptr;
};

// Unpacks one of a line's four links from its stored link words, by way of a record that is
// otherwise left at its defaults. Slots 1 and 3 are the previous and next line at the start, 2 and
// 4 the next and previous at the end; any other slot number reads as 4.
LineLink Link(const TMavelLineElement* l, int slot) {
  LinRecord r;
  r.SetLinkWords(l->Links);
  switch (slot) {
    case 1: return r.PrevAtStart();
    case 2: return r.NextLeft();
    case 3: return r.NextRight();
    default: return r.PrevAtEnd();
  }
}

// Three lines leave the node at the origin: east (1), north (2), west (3);
// a fourth runs on from the end of the east one (4). Branch angles at the
// origin: north pi/2, west pi, east 2 pi.
TEST_F(MavelExportTest, LinksFollowTheAngleOrderAtEachNode) {
  auto* east = AddLine({{0, 0}, {10, 0}});
  auto* north = AddLine({{0, 0}, {0, 10}});
  auto* west = AddLine({{0, 0}, {-10, 0}});
  auto* onward = AddLine({{10, 0}, {20, 5}});
  // The nodes have to exist before the prepare step, since the links describe which lines meet at
  // them.
  MakeNodes();
  struct Case {
    const char* name;
    TMavelLineElement* line;
    int slot;
    // Line is the number of the neighbour; Starts tells whether the neighbour begins at the shared
    // node or ends there.
    LineLink link;
  };
  // The order at the origin is by rising angle and wraps round: north (2), west (3), east (1),
  // then north again. So the next after west is east, and the next after east is north. At (10, 0)
  // just two lines meet, so the onward line is both next and previous for east. A free end points
  // back to its own line with Starts false, because that line ends there.
  const Case cases[] = {
      {"east, start: previous is west", east, 1, {3, true}},
      {"east, start: next is north", east, 3, {2, true}},
      {"north, start: previous is east", north, 1, {1, true}},
      {"north, start: next is west", north, 3, {3, true}},
      {"west, start: next is east", west, 3, {1, true}},
      {"east, end: next is the onward line", east, 2, {4, true}},
      {"east, end: previous is the onward line", east, 4, {4, true}},
      {"free end: the line itself, next", north, 2, {2, false}},
      {"free end: the line itself, previous", north, 4, {2, false}},
      {"free end of the onward line", onward, 2, {4, false}},
  };
  // The run without links comes second on purpose: the same line objects still hold the links of
  // the first run, so it must overwrite them with -1 and not merely skip them.
  for (bool noLinks : {false, true}) {
    Owned<TPrepareExportLinesToMavel> prepare(new TPrepareExportLinesToMavel());
    prepare->SetNoLinks(noLinks);
    prepare->SetInput(lines);
    prepare->DoIt();
    // The prepare step works on the layer in place and hands the same layer on, so the links can
    // be read from the original line objects.
    EXPECT_EQ(prepare->GetOutput(), lines);
    for (const Case& c : cases) {
      SCOPED_TRACE(fmt::format("{}{}", c.name, noLinks ? " (no links)" : ""));
      const LineLink want = noLinks ? LineLink{-1, false} : c.link;
      const LineLink got = Link(c.line, c.slot);
      EXPECT_EQ(got.Line, want.Line);
      EXPECT_EQ(got.Starts, want.Starts);
    }
  }
}

TEST_F(MavelExportTest, LinesAreNumberedAmongLinesPointsAmongAllChildren) {
  auto* mixed = new TGeometryElementCollection();
  World()->GetObjectModel()->SetNextElement(mixed);
  auto* l1 = NewLine({{0, 0}, {10, 0}});
  // Inside the S-JTSK range a reader takes points from.
  auto* p1 = NewPoint(-5, -5);
  auto* l2 = NewLine({{0, 10}, {10, 10}});
  auto* p2 = NewPoint(-6, -6);
  // The alternating order is what tells the two ways of counting apart. Lines count among lines,
  // so l2 in third place gets 2. Points count among all children, so p1 in second place gets 2 and
  // p2 in fourth place gets 4.
  for (TElement* e : std::initializer_list<TElement*>{l1, p1, l2, p2}) mixed->SetNextElement(e);
  const std::string block = Block();

  Owned<TExportLinesToMavel> lineExport(new TExportLinesToMavel());
  lineExport->SetBlockName(block);
  lineExport->SetInput(mixed);
  lineExport->DoIt();
  EXPECT_TRUE(lineExport->Succeeded());
  // A second exporter writes to the same block after the first has finished. It has to add the
  // points without dropping the lines already there, which the counts at the end check.
  Owned<TExportPointsToMavel> pointExport(new TExportPointsToMavel());
  pointExport->SetBlockName(block);
  pointExport->SetInput(mixed);
  pointExport->DoIt();
  EXPECT_TRUE(pointExport->Succeeded());

  struct Case {
    const char* name;
    TMaveLElement* e;
    int32_t id;
  };
  // The numbers are read from ID on the original features, which the exports set as they ran.
  for (const Case& c : {Case{"first line", l1, 1}, Case{"second line", l2, 2}, Case{"first point", p1, 2},
                        Case{"second point", p2, 4}}) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.e->ID, c.id);
  }
  // The point export kept the lines the line export wrote.
  Owned<TMaveLBlokReader> reader(new TMaveLBlokReader());
  reader->SetBlockName(block);
  Owned<TElement> back(reader->ReadLines());
  Owned<TElement> backPoints(reader->ReadPoints());
  EXPECT_EQ(back->AsEntity()->GetCount(), 2);
  EXPECT_EQ(backPoints->AsEntity()->GetCount(), 2);
}

TEST_F(MavelExportTest, TwoIslandsInOneHoleGetTheNumberOfTheAreaAround) {
  // No nodes are made here: numbering the areas and finding which lies in which has to work
  // without them.
  TwoIslandsInOneHole();
  Owned<TPrepareExportAreasToMavel> prepare(new TPrepareExportAreasToMavel());
  prepare->SetInput(areas);
  prepare->SetLines(lines);
  // A kind set on the tool replaces the areas' own kind 2, which the last check of the loop
  // confirms.
  prepare->Druh = 7;
  prepare->DoIt();
  struct Case {
    const char* name;
    TMavelAreaElement* area;
    int32_t number;
    int32_t pater;
    bool children;
  };
  // A parent of -1 means that the area lies in no other. Both islands sit in the one hole of area
  // 1, so both get 1; lying side by side, neither becomes the parent of the other.
  const Case cases[] = {{"the area around", outer, 1, -1, true},
                        {"left island", islandLeft, 2, 1, false},
                        {"right island", islandRight, 3, 1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.area->ID, c.number);
    EXPECT_EQ(c.area->Cislo, c.number);
    EXPECT_EQ(c.area->PaterNo, c.pater);
    // The same number must also be reachable by property name, not just through the field.
    EXPECT_EQ(c.area->GetPropertyInteger("PATERNO"), c.pater);
    EXPECT_EQ(c.area->HasChildren, c.children);
    EXPECT_EQ(c.area->Druh, 7);
  }
}

// The areas written with the lines around them and read back: the islands'
// shared line has one island on each side, and the outer area its hole.
TEST_F(MavelExportTest, AreasAndTheirLinesReadBackWithTheHole) {
  TwoIslandsInOneHole();
  MakeNodes();
  struct Case {
    const char* name;
    bool giveLines;
  };
  // Both cases export the same area objects, each into a block of its own, so the second run
  // starts with features already numbered by the first.
  for (const Case& c : {Case{"lines given", true}, Case{"lines taken from the areas", false}}) {
    SCOPED_TRACE(c.name);
    const std::string block = Block(c.giveLines ? "S.BLK" : "BEZ.BLK");
    Owned<TExportAreasToMavel> exporter(new TExportAreasToMavel());
    exporter->SetBlockName(block);
    exporter->SetInput(areas);
    if (c.giveLines) exporter->SetLines(lines);
    exporter->DoIt();
    EXPECT_TRUE(exporter->Succeeded());
    // Lines the exporter collects from the areas do not show up as if a caller had set them.
    EXPECT_EQ(exporter->GetLines(), c.giveLines ? lines : nullptr);
    EXPECT_EQ(main->protocol.size(), 0u) << Protocol();

    Owned<TMaveLBlokReader> reader(new TMaveLBlokReader());
    reader->SetBlockName(block);
    Owned<TElement> backLines(reader->ReadLines());
    Owned<TElement> backAreas(reader->ReadAreas());
    // The areas name lines seven times: the outer one three, counting its hole, and each island
    // two. Still four must come back, so a line shared by two areas is written once and not once
    // for each use.
    ASSERT_EQ(backLines->AsEntity()->GetCount(), 4);
    ASSERT_EQ(backAreas->AsEntity()->GetCount(), 3) << fmt::format("{}", fmt::join(reader->Reports(), "\n"));
    // Keyed by number so that the checks below do not depend on the order in which the reader
    // returns the areas.
    std::map<int32_t, TMavelAreaElement*> byNumber;
    for (TElement* e : backAreas->AsEntity()->Children())
      if (auto* a = e->As<TMavelAreaElement>()) byNumber[a->Cislo] = a;
    ASSERT_EQ(byNumber.size(), 3u);
    auto* around = byNumber[1]->GetGeometry()->As<TAreaElement>();
    ASSERT_NE(around->GetHoles(), nullptr);
    EXPECT_EQ(around->GetHoles()->GetCount(), 1);
    // The hole reaches from 30 to 70 both ways, so 10000 - 1600 = 8400 is left. The sign of the
    // area depends on the direction of the ring, hence fabs.
    EXPECT_DOUBLE_EQ(std::fabs(around->CalculateArea().Value), 100 * 100 - 40 * 40);
    EXPECT_EQ(byNumber[2]->PaterNo, 1);
    EXPECT_EQ(byNumber[3]->PaterNo, 1);
    // Each island is 20 across and 40 up, which makes 800.
    for (int n : {2, 3}) EXPECT_DOUBLE_EQ(std::fabs(byNumber[n]->GetGeometry()->As<TAreaElement>()->GetWholeArea()), 800);
  }
}

// Without lines to take, the areas are written with first line -1 and
// each is named in the run's one report.
TEST_F(MavelExportTest, AreasWithoutLinesAreReportedOnce) {
  // This area has coordinates of its own instead of member lines, so there is no line number to
  // store for it.
  auto* plain = new TMavelAreaElement();
  auto* g = new TAreaElement();
  for (auto [x, y] : std::vector<P>{{0, 0}, {0, 10}, {10, 10}, {10, 0}}) g->AddXY(x, y);
  g->RecalculateBoundsFromCoords();
  plain->SetGeometry(g);
  areas->AddElement(plain);
  // This line is in no layer. The second area alone refers to it, so the exporter can find it only
  // through that area's ring.
  TMavelLineElement* loneLine = NewLine({{20, 0}, {20, 10}, {30, 10}, {20, 0}});
  areas->AddElement(NewArea({{loneLine, true}}, 22, 8));
  Owned<TExportAreasToMavel> exporter(new TExportAreasToMavel());
  exporter->SetBlockName(Block());
  exporter->SetInput(areas);
  exporter->DoIt();
  EXPECT_TRUE(exporter->Succeeded());
  EXPECT_EQ(services.ui.Texts().size(), 1u);
  // EXPECT does not stop the test, so the empty list is caught here before back() would be called
  // on it.
  const std::string report = services.ui.Texts().empty() ? "" : services.ui.Texts().back();
  EXPECT_NE(report.find(kAreaWithoutLines), std::string::npos) << report;
  std::string are;
  ReadFileBytes(Block() + "/TN.ARE", are);
  // Two areas take three records, because one record stands ahead of them. Area n is therefore
  // found at n * kAreRecordSize, which is where the loop reads.
  ASSERT_EQ(are.size(), 3 * kAreRecordSize);
  for (int n : {1, 2}) {
    const auto r = AreRecord::Decode(std::span<const uint8_t, kAreRecordSize>(
        reinterpret_cast<const uint8_t*>(are.data()) + n * kAreRecordSize, kAreRecordSize));
    EXPECT_EQ(r.LineNo, n == 1 ? -1 : 1);
  }
  // No layer took this line, so the test frees it itself.
  loneLine->Free();
}

// Kind 5 for the lines: written with it and their rows in L0005.DBF; the
// exporter's own kind and switch come back.
TEST_F(MavelExportTest, LineKindForTheLinesIsRestoredAfterwards) {
  TwoIslandsInOneHole();
  const std::string block = Block();
  const std::string control = Folder("ridici");
  fs::create_directories(control);
  // Named after the kind the lines are about to get, not the kind 1 they have now; it must be in
  // place before the run looks in ControlDir.
  ReplaceFileContents(control + "/L0005.CRT", "DELKA N 10 2\n");
  Owned<TExportAreasToMavel> exporter(new TExportAreasToMavel());
  exporter->SetBlockName(block);
  exporter->ControlDir = control;
  exporter->SetInput(areas);
  exporter->SetLines(lines);
  // DruhLinii and DBFLinii apply to the lines, ExportDBF and JedenDruh to the run as a whole. The
  // two pairs are given opposite values, so a line setting left behind in the general ones would
  // show in the checks after the run.
  exporter->DruhLinii = 5;
  exporter->DBFLinii = true;
  exporter->ExportDBF = false;
  exporter->JedenDruh = 0;
  exporter->DoIt();
  EXPECT_TRUE(exporter->Succeeded());
  EXPECT_EQ(exporter->JedenDruh, 0);
  EXPECT_FALSE(exporter->ExportDBF);
  EXPECT_TRUE(fs::exists(block + "/L0005.DBF"));
  // The areas are of kind 2 and ExportDBF is off, so switching on the table of the lines must not
  // bring theirs along.
  EXPECT_FALSE(fs::exists(block + "/P0002.DBF"));
  Owned<TMaveLBlokReader> reader(new TMaveLBlokReader());
  reader->SetBlockName(block);
  Owned<TElement> back(reader->ReadLines());
  ASSERT_EQ(back->AsEntity()->GetCount(), 4);
  for (TElement* e : back->AsEntity()->Children()) EXPECT_EQ(e->As<TMavelLineElement>()->Druh, 5);
  // The new kind goes into the block alone; the lines in memory keep kind 1.
  for (TElement* e : lines->Children()) EXPECT_EQ(e->As<TMavelLineElement>()->Druh, 1);
}

// A feature no record can hold is named in the report and left out; the
// others are written under their numbers.
TEST_F(MavelExportTest, FeaturesNoRecordCanHoldAreListedAndLeftOut) {
  AddLine({{0, 0}, {10, 0}});
  auto* single = NewLine({{5, 5}});
  lines->SetNextElement(single);
  AddLine({{1e39, 0}, {10, 10}});
  AddLine({{0, 20}, {10, 20}});
  const std::string block = Block();
  Owned<TExportLinesToMavel> exporter(new TExportLinesToMavel());
  exporter->SetBlockName(block);
  exporter->SetInput(lines);
  exporter->DoIt();
  // Leaving features out does not make the run fail; the report is what tells the user.
  EXPECT_TRUE(exporter->Succeeded());
  ASSERT_EQ(services.ui.Texts().size(), 1u);
  const std::string report = services.ui.Texts().back();
  EXPECT_NE(report.find(kNotWritten), std::string::npos) << report;
  EXPECT_NE(report.find("2 body"), std::string::npos) << report;
  Owned<TMaveLBlokReader> reader(new TMaveLBlokReader());
  reader->SetBlockName(block);
  Owned<TElement> back(reader->ReadLines());
  std::vector<int32_t> numbers;
  for (TElement* e : back->AsEntity()->Children()) numbers.push_back(e->As<TMavelLineElement>()->Cislo);
  // The numbers of the features left out are not handed to the next ones: the last line stays 4
  // and the block has a gap at 2 and 3.
  EXPECT_EQ(numbers, (std::vector<int32_t>{1, 4}));
}

// Frees the layer when the export lets pending messages run.
class FreeLayerTask : public PumpTask {
 public:
  // The layer is held through a reference that is asked again when the task runs, so a layer
  // already freed by then is left alone and not freed twice.
  explicit FreeLayerTask(TElement* layer) : layer_(layer) {}
  void Run() override {
    if (TElement* e = layer_.get()) e->Free();
  }

 private:
  ElementRef<TElement> layer_;
};

// A run that fails or stops leaves the old block whole, files and tables.
TEST_F(MavelExportTest, AStoppedOrFailedRunLeavesTheOldBlock) {
  // The kind selects the exporter and freeLayer selects the way it is made to fail. The old block
  // has to survive in both.
  struct Case {
    const char* name;
    char kind;  // L lines, P points, A areas
    bool freeLayer;  // else a block file cannot be replaced
  };
  const Case cases[] = {{"line layer freed", 'L', true},   {"point layer freed", 'P', true},
                        {"area layer freed", 'A', true},   {"lines cannot be replaced", 'L', false},
                        {"points cannot be replaced", 'P', false}};
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The number of messages is checked for each case, so those of the case before must go.
    services.ui.Clear();
    const std::string block = Block(fmt::format("B{}.BLK", ++n));
    // An empty string from the helper means that the block was written; without an old block the
    // rest of the case would prove nothing.
    ASSERT_TRUE(WriteDescribedBlock(R"(BASE 700000 1100000
NODE a 0 0
NODE b 0 10
NODE c 10 10
LINE 1 3 4 0 a b c a
AREA 1 2 4 3 6 +1
POINT 1 1 4 0 2 2
TABLE P0002 CISLO:N:6:0 NAZEV:C:10:0
ROW P0002 1|stara
)",
                                    block)
                    .empty());
    // This is the old block untouched; the second listing, kept, is taken after the failure has
    // been prepared.
    const auto before = FolderFiles(block);
    // The exporter gets a layer made for this case and not one of the fixture's, because the task
    // may free it and the fixture's layers are needed for the next case.
    auto* layer = new TGeometryElementCollection();
    World()->GetObjectModel()->SetNextElement(layer);
    TwoIslandsInOneHole();
    // The loop runs over a copy of the child list, which stays steady even if handing a child to
    // another layer changes the list it came from.
    if (c.kind == 'L')
      for (TElement* e : std::vector<TElement*>(lines->Children())) layer->SetNextElement(e);
    if (c.kind == 'A')
      for (TElement* e : std::vector<TElement*>(areas->Children())) layer->SetNextElement(e);
    if (c.kind == 'P') {
      layer->SetNextElement(NewPoint(1, 1));
      layer->SetNextElement(NewPoint(2, 2));
    }
    if (c.freeLayer) {
      // Posting frees nothing yet. The task runs when the exporter lets pending messages through,
      // so the layer disappears in the middle of the run.
      MessagePump().Post(std::make_unique<FreeLayerTask>(layer));
    } else {
      // A folder where the second new file should be written beside its
      // target: the first is written, the second cannot be.
      const std::string blocked = StagedFileName(ResolvePath(block + (c.kind == 'L' ? "/TN.LIN" : "/INFO.TXT")));
      // The inner folder keeps the blocking folder from being empty, so it can neither be opened
      // as a file nor be cleared away by a plain remove.
      fs::create_directories(blocked + "/x");
    }
    const auto kept = FolderFiles(block);
    // Filled in by whichever branch runs. Each exporter is freed at the end of its branch, so its
    // result and error code are copied out for the shared checks below.
    std::unique_ptr<bool> ok;
    int32_t error = 0;
    if (c.kind == 'L') {
      Owned<TExportLinesToMavel> e(new TExportLinesToMavel());
      e->SetBlockName(block);
      e->ExportDBF = true;
      e->SetInput(layer);
      e->DoIt();
      ok = std::make_unique<bool>(e->Succeeded());
      error = e->Error;
    } else if (c.kind == 'P') {
      Owned<TExportPointsToMavel> e(new TExportPointsToMavel());
      e->SetBlockName(block);
      e->ExportDBF = true;
      e->SetInput(layer);
      e->DoIt();
      ok = std::make_unique<bool>(e->Succeeded());
      error = e->Error;
    } else {
      Owned<TExportAreasToMavel> e(new TExportAreasToMavel());
      e->SetBlockName(block);
      e->ExportDBF = true;
      e->SetInput(layer);
      // The lines come from the fixture's layer, so in this case it is the area layer alone that
      // vanishes.
      e->SetLines(lines);
      e->DoIt();
      ok = std::make_unique<bool>(e->Succeeded());
      error = e->Error;
    }
    EXPECT_FALSE(*ok);
    EXPECT_EQ(error, 1) << "the script that ran the export sees the failure";
    EXPECT_EQ(services.ui.waitDepth, 0);  // the hourglass is gone again
    EXPECT_EQ(FolderFiles(block), kept);
    if (!c.freeLayer) {
      // Nothing of the run is left beside the block.
      size_t entries = 0;
      // This counts folders as well as files. The one entry beyond the kept files is the blocking
      // folder; a temporary file left by the run would raise the count further.
      for ([[maybe_unused]] auto& e : fs::directory_iterator(block)) ++entries;
      EXPECT_EQ(entries, kept.size() + 1);
    }
    if (c.freeLayer) {
      // Posting the task did not touch the block, so together with the check above this says the
      // block still equals the one first written.
      EXPECT_EQ(kept, before);
    }
    ASSERT_EQ(services.ui.Texts().size(), 1u);
    EXPECT_NE(services.ui.Texts().back().find("beze změny"), std::string::npos)
        << services.ui.Texts().back();
    // With freeLayer the task has already freed the layer, and freeing it here again would be a
    // double free.
    if (!c.freeLayer) layer->Free();
    // Emptied so that TwoIslandsInOneHole fills fresh layers in the next case and its lines and
    // areas count from 1 again.
    lines->FreeAll();
    areas->FreeAll();
  }
}


// Rows from the areas under each feature: the kind's translation table
// "P####.TDS" names which of the area's properties go where; a kind
// without a table of its own keeps the one read last.
TEST_F(MavelExportTest, PropertiesComeFromTheAreaUnderTheFeature) {
  auto* area = new TMavelAreaElement();
  auto* g = new TAreaElement();
  for (auto [x, y] : std::vector<P>{{0, 0}, {0, 100}, {100, 100}, {100, 0}}) g->AddXY(x, y);
  g->RecalculateBoundsFromCoords();
  area->SetGeometry(g);
  // Kind 3 and symbol 9 differ from each other and from the default 0, so the colour a point ends
  // up with shows which property it was taken from.
  area->Druh = 3;
  area->Znacka = 9;
  areas->AddElement(area);
  // The tree has to be built after the area is in the layer. Its output is owned separately, as it
  // is used through several exporter calls.
  Owned<TAddEntityToQTree> build(new TAddEntityToQTree());
  build->SetInput(areas);
  build->DoIt();
  Owned<TElement> tree(build->GetOutput());
  const std::string control = Folder("ridici");
  fs::create_directories(control);
  // Each line names the area's property first and the feature's second, so DRUH BARVA turns the
  // area's kind 3 into the point's colour 3. The line with the star has no effect: the symbol of
  // each point is expected to stay 0.
  ReplaceFileContents(control + "/P0001.TDS", "DRUH BARVA\n*ZNACKA ZNACKA\n");
  ReplaceFileContents(control + "/P0005.TDS", "ZNACKA BARVA\n");

  Owned<TExportAreasToMavelPropsFromAreaQTree> exporter(new TExportAreasToMavelPropsFromAreaQTree());
  exporter->ControlDir = control;
  exporter->SetBlockName(Block());
  struct Case {
    const char* name;
    bool withTree;
    int kind;
    P at;
    int16_t barva;
  };
  // The order of the cases matters. Kind 2 has no table and gets 3 only because the table of kind
  // 1 was read before it; kind 5 then reads its own and takes the symbol 9 as the colour.
  const Case cases[] = {
      {"without a tree nothing happens", false, 1, {50, 50}, 0},
      {"inside: the area's kind as the colour", true, 1, {50, 50}, 3},
      {"outside: nothing collected", true, 1, {150, 50}, 0},
      {"a kind without a table keeps the last one", true, 2, {50, 50}, 3},
      {"a kind with its own table", true, 5, {50, 50}, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The tree is set anew for each case, and a null one turns the lookup off, leaving the point's
    // colour at 0.
    exporter->SetAreaQTree(c.withTree ? tree->As<TRectEntityQTree>() : nullptr);
    TMavelPointElement* point = NewPoint(c.at.first, c.at.second);
    points->SetNextElement(point);
    // The kind must be set before the call, because it decides which table is used: kind 5 leads
    // to P0005.TDS.
    point->Druh = static_cast<int16_t>(c.kind);
    exporter->ExportObject(point);
    EXPECT_EQ(point->Barva, c.barva);
    EXPECT_EQ(point->Znacka, 0);
  }
  ASSERT_NE(exporter->GetTranslation(), nullptr);
  // The table in use is a child of the exporter, so its index among the children is not negative.
  EXPECT_GE(exporter->IndexOf(exporter->GetTranslation()), 0);
}

// ---------------------------------------------------------------------------
// The sample block written out plainly and read back.

using Rows = std::map<std::string, std::string>;

// The attribute values of a feature, by the fields the sample's tables hold
// besides the number and the standard columns.
Rows AttributeRow(TMaveLElement* e) {
  Rows row;
  // A field the feature lacks is left out of the map and not stored as empty text, so a column
  // lost on the way makes two rows differ even if it held nothing.
  for (const char* f : {"POPIS", "NAZEV", "ODD", "VYMERA", "DIL", "POR", "DREVINA", "VEK"})
    if (e->HasDBProperty(f)) row[f] = e->GetDBProperty(f);
  return row;
}

// The layers drawn as the map draws block layers, pixel by pixel.
std::vector<TColor> Draw(const std::vector<std::pair<TInterpret*, TEntity*>>& layers, const TRectRec& box) {
  // Draws the layers in the order given, later ones over earlier ones, centred on the box at
  // 1:25000. Takes over the interpreters and frees each after its layer, so a caller must pass new
  // ones every time.
  TPixelCanvas canvas(320, 240);
  Owned<TCanvasDevice> device(new TCanvasDevice());
  device->SetCanvas(&canvas);
  device->GetProjection()->SetVirtualScale(25000);
  device->GetProjection()->Recalculate({(box.MinX + box.MaxX) / 2, (box.MinY + box.MaxY) / 2}, device->GetPage(),
                                       25000);
  for (auto [interpret, layer] : layers) {
    // Start and Finish enclose the whole layer; in between, each feature is set as input and drawn
    // by its own DoIt.
    interpret->Start(device.get());
    for (TElement* e : layer->Children()) {
      interpret->SetInput(e);
      interpret->DoIt();
    }
    interpret->Finish();
    interpret->Free();
  }
  // Pixels are listed row by row from the top index down, 320 to a row, so pixel (x, y) is at y *
  // 320 + x.
  std::vector<TColor> pixels;
  for (int y = 0; y < canvas.Height(); ++y)
    for (int x = 0; x < canvas.Width(); ++x) pixels.push_back(canvas.At(x, y));
  return pixels;
}

// Owns the four layers of one block. The accessors do not check for null, so a caller must first
// make sure that the reader returned each layer.
struct SampleLayers {
  Owned<TElement> lines, areas, points, texts;
  TEntity* Lines() const { return lines->AsEntity(); }
  TEntity* Areas() const { return areas->AsEntity(); }
  TEntity* Points() const { return points->AsEntity(); }
  TEntity* Texts() const { return texts->AsEntity(); }
};

// The reader is freed on return, while the layers pass to the result and go on being used without
// it.
SampleLayers ReadBlock(const std::string& dir) {
  Owned<TMaveLBlokReader> reader(new TMaveLBlokReader());
  reader->SetBlockName(dir);
  SampleLayers l;
  l.lines.reset(reader->ReadLines());
  l.areas.reset(reader->ReadAreas());
  l.points.reset(reader->ReadPoints());
  l.texts.reset(reader->ReadTexts());
  return l;
}

std::vector<TPointRec> Vertices(TElement* e) {
  std::vector<TPointRec> pts;
  // Works for features whose geometry is made of points; the chain has no null checks, and the
  // test calls it for lines.
  e->As<TGeometryElement>()->GetGeometry()->As<TPolyElement>()->GetPoints(pts);
  return pts;
}

TEST_F(MavelExportTest, TheSampleBlockReadsBackAsItWasWritten) {
  const std::string saved = ServiceDirectory();
  SetServiceDirectory(std::string(SULKA_SOURCE_DIR) + "/data");
  const std::string sample = Folder("VRANOV.BLK");
  // The test works on a copy in its own folder, so the sample in the source tree stays out of
  // reach of the exports.
  fs::copy(std::string(SULKA_SOURCE_DIR) + "/data/samples/VRANOV.BLK", sample);
  const std::string out = Block("VEN.BLK");
  SampleLayers original = ReadBlock(sample);
  ASSERT_TRUE(original.lines && original.areas && original.points && original.texts);
  ASSERT_GT(original.Lines()->GetCount(), 0);
  // The compartments' and the stands' boundaries run on top of each other:
  // each kind of line is a network of its own.
  std::map<int16_t, Owned<TPolyLineCollection>> networks;
  for (TElement* e : original.Lines()->Children()) {
    // Looking up a kind for the first time creates an empty entry, which is then given its
    // collection. Adding a line to a network leaves it in the layer it was read into, which is
    // walked again further down.
    auto& net = networks[e->As<TMavelLineElement>()->Druh];
    if (!net) net.reset(new TPolyLineCollection());
    net->AddElement(e);
  }
  std::vector<Owned<TElement>> networkNodes;
  for (auto& [kind, net] : networks) {
    MakeNodesOf(net.get());
    // Moved out before the next round, since MakeNodesOf would otherwise replace them and free the
    // nodes of the network just done. They stay alive until the end of the test and so through the
    // export.
    networkNodes.push_back(std::move(nodes));
  }

  // The rows of the sample, by the features' numbers in the sample.
  std::map<TElement*, Rows> rows;
  // Collected before the exports, because those renumber the features. The element pointer is the
  // key, as it stays the same while the numbers change.
  for (TEntity* layer : {original.Lines(), original.Areas(), original.Points()})
    for (TElement* e : layer->Children()) rows[e] = AttributeRow(e->As<TMaveLElement>());
  auto* extent = original.Lines()->As<TRectEntity>();
  const TRectRec box{extent->GetMinX(), extent->GetMinY(), extent->GetMaxX(), extent->GetMaxY()};
  // Drawn before the exports too, so that any change they make to the original features cannot
  // slip into the picture compared against.
  const std::vector<TColor> before = Draw({{new TInterpretMavPloch(), original.Areas()},
                                           {new TInterpretMavLinii(), original.Lines()},
                                           {new TInterpretMavBodu(), original.Points()}},
                                          box);

  Owned<TExportAreasToMavel> areaExport(new TExportAreasToMavel());
  areaExport->SetBlockName(out);
  areaExport->SetInput(original.Areas());
  areaExport->SetLines(original.Lines());
  // The lines are written together with the areas, so no separate line export runs here; DBFLinii
  // asks for the tables of the lines, and CreateFromSource is set so that rows come over from the
  // sample.
  areaExport->ExportDBF = areaExport->DBFLinii = areaExport->CreateFromSource = true;
  areaExport->DoIt();
  ASSERT_TRUE(areaExport->Succeeded());
  Owned<TExportPointsToMavel> pointExport(new TExportPointsToMavel());
  pointExport->SetBlockName(out);
  pointExport->SetInput(original.Points());
  pointExport->ExportDBF = pointExport->CreateFromSource = true;
  pointExport->DoIt();
  ASSERT_TRUE(pointExport->Succeeded());
  // Taken after both exports, when ID holds the number each feature was written under; the
  // features read back must carry it as Cislo.
  std::map<TElement*, int32_t> numbers;
  for (TEntity* layer : {original.Lines(), original.Areas(), original.Points()})
    for (TElement* e : layer->Children()) numbers[e] = e->ID;
  {
    // The texts go through the block writer directly. Commit comes after the last text, and the
    // braces end the writer before the block is read.
    BlockWriter texts(out, BlockKinds::Texts);
    for (TElement* t : original.Texts()->Children()) EXPECT_TRUE(texts.WriteText(t->As<TMavelTextElement>()));
    texts.Commit();
  }
  SampleLayers back = ReadBlock(out);
  ASSERT_TRUE(back.lines && back.areas && back.points && back.texts);
  struct Layer {
    const char* name;
    TEntity* original;
    TEntity* back;
  };
  for (const Layer& l : {Layer{"lines", original.Lines(), back.Lines()}, Layer{"areas", original.Areas(), back.Areas()},
                         Layer{"points", original.Points(), back.Points()},
                         Layer{"texts", original.Texts(), back.Texts()}}) {
    SCOPED_TRACE(l.name);
    // An assertion and not an expectation, as the loop uses one index for both layers and would
    // run past the end of a shorter one.
    ASSERT_EQ(l.back->GetCount(), l.original->GetCount());
    for (int i = 0; i < l.original->GetCount(); ++i) {
      auto* was = l.original->GetElement(i)->As<TMaveLElement>();
      auto* is = l.back->GetElement(i)->As<TMaveLElement>();
      SCOPED_TRACE(i);
      // Texts were put into neither numbers nor rows, so a lookup here would quietly add a zero or
      // an empty row and compare with that.
      if (!is->Is<TMavelTextElement>()) {
        EXPECT_EQ(is->Cislo, numbers[was]);
      }
      EXPECT_EQ(is->Druh, was->Druh);
      EXPECT_EQ(is->Barva, was->Barva);
      EXPECT_EQ(is->Znacka, was->Znacka);
      if (!is->Is<TMavelTextElement>()) {
        EXPECT_EQ(AttributeRow(is), rows[was]);
      }
      if (auto* line = is->As<TMavelLineElement>()) {
        // Holds because nodes were made for each kind apart. In one common network, boundaries
        // lying on top of each other would meet at the same nodes and link across kinds.
        EXPECT_EQ(line->Links, was->As<TMavelLineElement>()->Links);
        const auto a = Vertices(line), b = Vertices(was);
        ASSERT_EQ(a.size(), b.size());
        for (size_t k = 0; k < a.size(); ++k) {
          EXPECT_NEAR(a[k].X, b[k].X, 1e-6);
          EXPECT_NEAR(a[k].Y, b[k].Y, 1e-6);
        }
      }
      if (auto* area = is->As<TMavelAreaElement>()) {
        auto* g = area->GetGeometry()->As<TAreaElement>();
        auto* w = was->GetGeometry()->As<TAreaElement>();
        EXPECT_NEAR(g->CalculateArea().Value, w->CalculateArea().Value, 1e-3);
        // An area without holes may have no hole collection at all, which counts as 0.
        EXPECT_EQ(g->GetHoles() ? g->GetHoles()->GetCount() : 0, w->GetHoles() ? w->GetHoles()->GetCount() : 0);
        EXPECT_EQ(area->PaterNo, was->As<TMavelAreaElement>()->PaterNo);
      }
      if (auto* text = is->As<TMavelTextElement>()) {
        EXPECT_EQ(text->GetText(), was->As<TMavelTextElement>()->GetText());
      }
      if (is->Is<TMavelPointElement>()) {
        EXPECT_NEAR(is->GetGeometry()->GetX(), was->GetGeometry()->GetX(), 1e-6);
        EXPECT_NEAR(is->GetGeometry()->GetY(), was->GetGeometry()->GetY(), 1e-6);
      }
    }
  }
  // New interpreters are needed, as the first drawing freed its own. The box is that of the
  // original lines, so both pictures share one projection and can be compared pixel by pixel.
  const std::vector<TColor> after = Draw({{new TInterpretMavPloch(), back.Areas()},
                                          {new TInterpretMavLinii(), back.Lines()},
                                          {new TInterpretMavBodu(), back.Points()}},
                                         box);
  // Two blank pictures would be equal as well, so this makes sure that more than 1000 pixels were
  // really drawn.
  EXPECT_GT(std::count_if(before.begin(), before.end(), [](TColor c) { return c != TPixelCanvas::kWhite; }), 1000);
  // Comparing the place of the first difference with the size makes a failure say where it is:
  // 1000 would mean row 3, column 40, since 3 * 320 + 40 = 1000.
  EXPECT_EQ(std::mismatch(before.begin(), before.end(), after.begin()).first - before.begin(),
            std::ptrdiff_t(before.size()));
  SetServiceDirectory(saved);
}

}  // namespace
}  // namespace sulka::testing
