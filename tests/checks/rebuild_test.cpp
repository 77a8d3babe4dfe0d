// Area layers rebuilt from lines over small grids of stand groups made in
// code: the reconstruction after changed detail lines (a moved border, a
// border gone, a cell left open, a multi-area), the integration of two
// layers, areas from lines and label points, and the inputs the tools turn
// away.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "checks/layers/rebuild.h"
#include "core/commands/commandline.h"
#include "core/elements/catalogue.h"
#include "core/elements/valueelements.h"
#include "exchange/block/blockelements.h"
#include "forestmodel/forestunits.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"
#include "layertools_fixture.h"
#include "support/foresttools/gridmap.h"
#include "support/foresttools/linegrid.h"

namespace sulka::testing {
namespace {

// Keeps the protocol lines (message 8) besides what the forest tools' main
// tool keeps.
class ProtocolMainTool : public ToolsMainTool {
 public:
  void HandleMessage(TFenraMessage*& msg, bool& handled) override {
    if (msg && msg->Message == MessageCode::ProtocolText)
      if (auto* t = msg->As<TFenraTextMessage>()) protocol.push_back(t->Text);
    ToolsMainTool::HandleMessage(msg, handled);
  }
  std::vector<std::string> protocol;
};

class RebuildTest : public LayerToolsTest {
 protected:
  void SetUp() override {
    world = new TWorld();
    recorder = new ProtocolMainTool();
    main = recorder;
    world->SetMainTool(main);
    holder = new TOwnerEntity();
    holder->SetName("DATA");
    world->GetObjectModel()->SetNextElement(holder);
  }

  // The stand groups of the grid as the sample's scripts gather them: a
  // plain layer that holds them besides the forest model.
  TRectEntity* GroupLayer(const LineGrid& g, const char* name = "SKUPINY") {
    auto* layer = NewNamed<TRectEntity>(holder, name);
    for (Tgis_PorostniSkupina* s : g.groups)
      if (s) layer->AddElement(s);
    return layer;
  }
  // Takes the line feature whose middle lies at (x, y) out of the line
  // layer; the areas drawn with its line keep it.
  static void DropLine(const LineGrid& g, double x, double y) {
    TMavelLineElement* f = g.FeatureAt(x, y);
    ASSERT_NE(f, nullptr);
    g.lin->FreeElement(f);
  }
  static double AreaOf(TElement* feature) {
    auto* f = feature ? feature->As<TGeometryElement>() : nullptr;
    auto* a = f && f->GetGeometry() ? f->GetGeometry()->As<TAreaElement>() : nullptr;
    return a ? std::fabs(a->GetArea()) : 0;
  }
  static TGeometry* GeometryOf(TElement* feature) {
    auto* f = feature ? feature->As<TGeometryElement>() : nullptr;
    return f ? f->GetGeometry() : nullptr;
  }
  TAreaLayerReconstruction* Reconstruction(TEntity* lines, TEntity* areas) {
    auto* tool = MakeTool<TAreaLayerReconstruction>("Rekonstrukce");
    tool->Comment = "Rekonstrukce ploch";
    tool->SetLines(lines);
    tool->SetAreas(areas);
    return tool;
  }
  // The run's last protocol line: what it rebuilt and what kept its area.
  static std::string Summary(int rebuilt, int lost) {
    return "Rekonstrukce ploch: ploch s novou plochou " + std::to_string(rebuilt) + ", se starou plochou " +
           std::to_string(lost);
  }
  std::vector<std::string> Protocol() {
    Deliver();
    return recorder->protocol;
  }

  ProtocolMainTool* recorder = nullptr;
};

// ---------------------------------------------------------------------------
// Reconstruction

struct ReconstructionRow {
  const char* name;
  std::vector<std::string> rows;
  std::function<void(const LineGrid&)> change;  // the detail lines as the user left them
  std::vector<double> areas;                    // of the groups after the run, in grid order
  std::vector<bool> fresh;                      // whether each group carries a new area
  std::vector<int> lost;                        // groups named in the protocol
};

TEST_F(RebuildTest, GroupsTakeTheNewAreaUnderTheirLabelPoint) {
  const std::vector<ReconstructionRow> rows = {
      {"unchanged lines", {"1a1b"}, [](const LineGrid&) {}, {100, 100}, {true, true}, {}},
      // The border between the groups drawn anew with a bend 2 m to the east.
      {"moved border",
       {"1a1b"},
       [](const LineGrid& g) {
         DropLine(g, 10, 5);
         AddLine(g.lin, {{10, 0}, {12, 5}, {10, 10}});
       },
       {110, 90},
       {true, true},
       {}},
      // Both label points lie in the one area left: the first group takes
      // it, the second keeps its old area and is named.
      {"two label points in one new area", {"1a1b"}, [](const LineGrid& g) { DropLine(g, 10, 5); }, {200, 100},
       {true, false}, {1}},
      // The second cell is open on the east: its area vanished in the build.
      {"label point in a vanished area", {"1a1b"}, [](const LineGrid& g) { DropLine(g, 20, 5); }, {100, 100},
       {true, false}, {1}},
      // A one-vertex line and a line of no length among the detail lines.
      {"lines that bound nothing",
       {"1a1b"},
       [](const LineGrid& g) {
         AddLine(g.lin, {{3, 3}});
         AddLine(g.lin, {{4, 4}, {4, 4}});
       },
       {100, 100},
       {true, true},
       {}},
  };
  for (const ReconstructionRow& row : rows) {
    SCOPED_TRACE(row.name);
    holder->FreeAll();
    recorder->protocol.clear();
    LineGrid g = MakeLineGrid(holder, row.rows);
    TRectEntity* layer = GroupLayer(g);
    std::vector<TGeometry*> old;
    for (Tgis_PorostniSkupina* s : g.groups) old.push_back(s->GetGeometry());
    row.change(g);
    TAreaLayerReconstruction* tool = Reconstruction(g.lin, layer);
    tool->DoIt();
    std::vector<std::string> lost;
    for (int i : row.lost) lost.push_back("NewArea lost: " + g.groups[static_cast<size_t>(i)]->GetName());
    const int rebuilt = static_cast<int>(std::count(row.fresh.begin(), row.fresh.end(), true));
    lost.push_back(Summary(rebuilt, static_cast<int>(row.lost.size())));
    EXPECT_EQ(Protocol(), lost);
    EXPECT_EQ(tool->Rebuilt, rebuilt);
    EXPECT_EQ(tool->Lost, static_cast<int>(row.lost.size()));
    for (size_t i = 0; i < g.groups.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_NEAR(AreaOf(g.groups[i]), row.areas[i], 1e-6);
      TGeometry* now = GeometryOf(g.groups[i]);
      ASSERT_NE(now, nullptr);
      EXPECT_EQ(now != old[i], row.fresh[i]);
      if (row.fresh[i]) {
        EXPECT_EQ(now->As<TAreaElement>()->GetFixedAreaIndex(), 1);
      }
    }
    EXPECT_EQ(Boxes(), std::vector<std::string>{});
  }
  EXPECT_EQ(main->texts.size() >= 5, true);
}

TEST_F(RebuildTest, ProgressNamesEveryStep) {
  LineGrid g = MakeLineGrid(holder, {"1a"});
  Reconstruction(g.lin, GroupLayer(g))->DoIt();
  EXPECT_EQ(main->started.front(), "Rekonstrukce ploch");
  for (const char* step : {"Rekonstrukce linií ...čištění", "Rekonstrukce linií ...odstranění duplicit",
                           "Rekonstrukce ploch ...přeplochování", "Rekonstrukce ploch ...tvorba QTree",
                           "Rekonstrukce ploch ...Záměna ploch"})
    EXPECT_NE(std::find(main->texts.begin(), main->texts.end(), step), main->texts.end()) << step;
  EXPECT_EQ(main->starts, main->ends);
}

TEST_F(RebuildTest, MultiAreaPartsAllFindNewAreas) {
  LineGrid g = MakeLineGrid(holder, {"1a1b..1c"});
  Tgis_PorostniSkupina* a = g.groups[0];
  Tgis_PorostniSkupina* c = g.groups[3];
  // The groups a and c made one, as the user merges them: a has two parts.
  TGeometry* areaC = c->GetGeometry();
  a->SetNextGeometry(areaC);
  c->SetGeometry(nullptr);
  auto* multi = a->GetGeometry()->As<TMultiAreaElement>();
  ASSERT_NE(multi, nullptr);
  ASSERT_EQ(multi->GetCount(), 2);
  std::vector<TElement*> oldParts = multi->Children();
  std::vector<ElementRef<TElement>> oldRefs(oldParts.begin(), oldParts.end());
  TRectEntity* layer = GroupLayer(g);
  Reconstruction(g.lin, layer)->DoIt();
  // a's two parts and b's one.
  EXPECT_EQ(Protocol(), std::vector<std::string>{Summary(3, 0)});
  auto* now = a->GetGeometry() ? a->GetGeometry()->As<TMultiAreaElement>() : nullptr;
  ASSERT_NE(now, nullptr);
  ASSERT_EQ(now->GetCount(), 2);
  for (TElement* part : now->Children()) {
    EXPECT_EQ(std::find(oldParts.begin(), oldParts.end(), part), oldParts.end());
    EXPECT_EQ(part->As<TAreaElement>()->GetFixedAreaIndex(), 1);
  }
  // The old parts are freed; the group without geometry is passed over.
  for (const ElementRef<TElement>& r : oldRefs) EXPECT_FALSE(r);
  EXPECT_NEAR(AreaOf(a), 200, 1e-6);
  EXPECT_EQ(c->GetGeometry(), nullptr);
}

// Two parts of one group whose border is gone: the group's new area covers
// both and the second part is not kept beside it.
TEST_F(RebuildTest, TwoPartsInOneNewAreaLeaveOneArea) {
  LineGrid g = MakeLineGrid(holder, {"1a1b"});
  Tgis_PorostniSkupina* a = g.groups[0];
  Tgis_PorostniSkupina* b = g.groups[1];
  a->SetNextGeometry(b->GetGeometry());
  b->SetGeometry(nullptr);
  DropLine(g, 10, 5);
  Reconstruction(g.lin, GroupLayer(g))->DoIt();
  EXPECT_EQ(Protocol(), std::vector<std::string>{Summary(2, 0)});
  EXPECT_NEAR(AreaOf(a), 200, 1e-6);
  auto* multi = a->GetGeometry()->As<TMultiAreaElement>();
  ASSERT_NE(multi, nullptr);
  EXPECT_EQ(multi->GetCount(), 1);
}

struct BadLayerRow {
  const char* name;
  std::function<void(RebuildTest*, TRectEntity* lines, TRectEntity* areas)> make;
  bool withLines;
  bool withAreas;
  std::string box;
  bool firstRebuilt;  // the feature before the bad element has its new area
};

TEST_F(RebuildTest, BadLayersAreTurnedAwayWithTheirTexts) {
  const std::vector<BadLayerRow> rows = {
      {"no line layer", [](RebuildTest*, TRectEntity*, TRectEntity*) {}, false, true,
       "Rekonstrukce ploch vyžaduje funkčni vrstvu linií", false},
      {"empty line layer", [](RebuildTest*, TRectEntity* l, TRectEntity*) { l->FreeAll(); }, true, true,
       "Rekonstrukce ploch vyžaduje funkčni vrstvu linií", false},
      {"no area layer", [](RebuildTest*, TRectEntity*, TRectEntity*) {}, true, false,
       "Rekonstrukce ploch vyžaduje funkčni vrstvu ploch", false},
      {"empty area layer", [](RebuildTest*, TRectEntity*, TRectEntity* a) { a->FreeAll(); }, true, true,
       "Rekonstrukce ploch vyžaduje funkčni vrstvu ploch", false},
      {"a line among the areas",
       [](RebuildTest*, TRectEntity*, TRectEntity* a) { a->AddElement(NewLine({{0, 0}, {1, 1}})); }, true, true,
       "Vrstva ploch neobsahuje Geometry elementy, končíme...", true},
      {"a line feature among the areas",
       [](RebuildTest*, TRectEntity*, TRectEntity* a) { AddLine(a, {{0, 0}, {1, 1}}); }, true, true,
       "Vrstva ploch neobsahuje plochy jako geometrii, končíme...", true},
      {"a feature without geometry",
       [](RebuildTest*, TRectEntity*, TRectEntity* a) { a->SetNextElement(new TMavelAreaElement()); }, true, true,
       "", true},
  };
  for (const BadLayerRow& row : rows) {
    SCOPED_TRACE(row.name);
    holder->FreeAll();
    services.ui.shown.clear();
    LineGrid g = MakeLineGrid(holder, {"1a"});
    TRectEntity* layer = GroupLayer(g);
    TGeometry* old = g.groups[0]->GetGeometry();
    row.make(this, g.lin, layer);
    const int lines = g.lin->GetCount();
    Reconstruction(row.withLines ? g.lin : nullptr, row.withAreas ? layer : nullptr)->DoIt();
    EXPECT_EQ(LastBox(), row.box);
    EXPECT_EQ(g.groups[0]->GetGeometry() != old, row.firstRebuilt);
    if (!row.firstRebuilt) {
      EXPECT_EQ(g.lin->GetCount(), lines);
    }
    EXPECT_EQ(main->starts, main->ends);
  }
}

// ---------------------------------------------------------------------------
// Integration

class IntegrateTest : public RebuildTest {
 protected:
  // Layer 1: two cells from x 0 to 20; layer 2: one cell from x 5 to 15.
  void TwoLayers() {
    g1 = MakeLineGrid(holder, {"1a1b"});
    g2 = MakeLineGrid(holder, {"2a"}, 10, 5, 0);
    areas1 = GroupLayer(g1, "A1");
    areas2 = GroupLayer(g2, "A2");
  }
  TIntegrateAreaLayers* Tool() {
    auto* t = MakeTool<TIntegrateAreaLayers>("Integrace");
    t->SetAreas1(areas1);
    t->SetAreas2(areas2);
    return t;
  }
  // The output's features as "name:area", from west to east.
  static std::vector<std::string> Pieces(TIntegrateAreaLayers* t) {
    std::vector<std::pair<double, std::string>> out;
    TEntity* o = t->GetOutput() ? t->GetOutput()->AsEntity() : nullptr;
    if (!o) return {};
    for (TElement* e : o->Children()) {
      auto* f = e->As<TGeometryElement>();
      out.emplace_back(f->GetAbsRefX(), f->GetName() + ":" + std::to_string(std::lround(AreaOf(f))));
    }
    std::sort(out.begin(), out.end());
    std::vector<std::string> names;
    for (auto& [x, n] : out) names.push_back(n);
    return names;
  }
  LineGrid g1, g2;
  TRectEntity* areas1 = nullptr;
  TRectEntity* areas2 = nullptr;
};

TEST_F(IntegrateTest, TheSecondLayerWinsWhereBothCover) {
  TwoLayers();
  const int lines1 = g1.lin->GetCount(), lines2 = g2.lin->GetCount();
  TIntegrateAreaLayers* tool = Tool();
  tool->DoIt();
  EXPECT_EQ(tool->Comment, "Area layers integration");
  const std::string a = g1.groups[0]->GetName(), b = g1.groups[1]->GetName(), c = g2.groups[0]->GetName();
  EXPECT_EQ(Pieces(tool), (std::vector<std::string>{a + ":50", c + ":50", c + ":50", b + ":50"}));
  // Copies of the features with their class; the layers keep theirs.
  TEntity* out = tool->GetOutput()->AsEntity();
  for (TElement* e : out->Children()) {
    EXPECT_TRUE(e->Is<Tgis_PorostniSkupina>());
    EXPECT_NE(e, g1.groups[0]);
    EXPECT_NE(e, g2.groups[0]);
  }
  EXPECT_TRUE(out->IsOwnedBy(tool));
  EXPECT_NEAR(AreaOf(g1.groups[0]), 100, 1e-6);
  EXPECT_EQ(g1.lin->GetCount(), lines1);
  EXPECT_EQ(g2.lin->GetCount(), lines2);
  EXPECT_EQ(Boxes(), std::vector<std::string>{});
  EXPECT_EQ(main->starts, main->ends);
}

// Both line layers given: the areas are built from copies of them, and
// the line layers are left as they were.
TEST_F(IntegrateTest, BothLineLayersAreBuiltFromCopies) {
  TwoLayers();
  std::vector<std::vector<double>> before;
  for (TElement* e : g1.lin->Children()) {
    auto* l = e->As<TGeometryElement>()->GetGeometry()->As<TPolyLineElement>();
    before.push_back({l->GetCoordX(0), l->GetCoordX(l->GetCoordsCount() - 1)});
  }
  TIntegrateAreaLayers* tool = Tool();
  tool->SetLines1(g1.lin);
  tool->SetLines2(g2.lin);
  tool->DoIt();
  EXPECT_EQ(Pieces(tool).size(), 4u);
  std::vector<std::vector<double>> after;
  for (TElement* e : g1.lin->Children()) {
    auto* l = e->As<TGeometryElement>()->GetGeometry()->As<TPolyLineElement>();
    after.push_back({l->GetCoordX(0), l->GetCoordX(l->GetCoordsCount() - 1)});
  }
  EXPECT_EQ(after, before);
  EXPECT_EQ(Boxes(), std::vector<std::string>{});
}

TEST_F(IntegrateTest, AnAreaInsideNeitherLayerIsLeftOut) {
  g1 = MakeLineGrid(holder, {"1a1a1a", "1a..1a", "1a1a1a"});
  g2 = MakeLineGrid(holder, {"2a"}, 10, 40, 0);
  areas1 = GroupLayer(g1, "A1");
  areas2 = GroupLayer(g2, "A2");
  TIntegrateAreaLayers* tool = Tool();
  tool->DoIt();
  EXPECT_EQ(Pieces(tool).size(), 9u);  // eight ring cells and the far cell; the gap has no feature
}

TEST_F(IntegrateTest, MissingLayersAreReported) {
  struct Row {
    const char* name;
    bool one, two, lines1, lines2;
    std::string box;
  };
  const std::vector<Row> rows = {
      {"no first layer", false, true, false, false, "Sloučení Areas1 chybí nebo je prázdná!"},
      {"no second layer", true, false, false, false, "Sloučení Areas2 chybí nebo je prázdná!"},
      {"only the first line layer", true, true, true, false, "Sloučení Lines chybí nebo je prázdná!"},
      {"only the second line layer", true, true, false, true, "Sloučení Lines chybí nebo je prázdná!"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    holder->FreeAll();
    TwoLayers();
    TIntegrateAreaLayers* tool = Tool();
    tool->Comment = "Sloučení";
    if (!row.one) tool->SetAreas1(nullptr);
    if (!row.two) tool->SetAreas2(nullptr);
    if (row.lines1) tool->SetLines1(g1.lin);
    if (row.lines2) tool->SetLines2(g2.lin);
    tool->DoIt();
    EXPECT_EQ(LastBox(), row.box);
    EXPECT_EQ(tool->GetOutput()->AsEntity()->GetCount(), 0);
  }
}

// ---------------------------------------------------------------------------
// Areas from lines and points

class AreasFromPointsTest : public RebuildTest {
 protected:
  TMavelPointElement* Point(TEntity* layer, double x, double y, int znacka) {
    auto* f = new TMavelPointElement();
    auto* p = new TPointElement();
    p->SetX(x);
    p->SetY(y);
    f->SetGeometry(p);
    f->Znacka = static_cast<int16_t>(znacka);
    layer->SetNextElement(f);
    return f;
  }
  TCreateAreasFromLinesAndPoints* Tool(TEntity* lines, TEntity* points) {
    auto* t = MakeTool<TCreateAreasFromLinesAndPoints>("PlochyZBodu");
    t->SetInput(lines);
    t->SetPointsEntity(points);
    t->AreaClassName = "TMavelAreaElement";
    return t;
  }
};

TEST_F(AreasFromPointsTest, EachAreaWithALabelPointBecomesAFeature) {
  struct Row {
    const char* name;
    std::vector<std::vector<double>> points;  // x, y, Znacka
    bool transfer;
    bool noLines;
    std::vector<int> barva;  // of the features made, from west to east
  };
  const std::vector<Row> rows = {
      {"one point a cell", {{5, 5, 3}, {15, 5, 4}}, true, false, {3, 4}},
      {"a point outside every area", {{5, 5, 3}, {50, 5, 4}}, true, false, {3}},
      {"two points in one area: the first counts", {{5, 5, 3}, {6, 6, 7}, {15, 5, 4}}, true, false, {3, 4}},
      {"no transfer model", {{5, 5, 3}, {15, 5, 4}}, false, false, {0, 0}},
      {"plain areas", {{5, 5, 3}}, true, true, {3}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    holder->FreeAll();
    LineGrid g = MakeLineGrid(holder, {"1a1b"});
    auto* points = NewNamed<TPointCollection>(holder, "BODY");
    for (const auto& p : row.points) Point(points, p[0], p[1], static_cast<int>(p[2]));
    TCreateAreasFromLinesAndPoints* tool = Tool(g.lin, points);
    tool->NoLines = row.noLines;
    if (row.transfer) tool->GetTransferModel()->AddValue("Znacka", "Barva");
    tool->DoIt();
    EXPECT_EQ(tool->Error, 0);
    TEntity* out = tool->GetOutput() ? tool->GetOutput()->AsEntity() : nullptr;
    ASSERT_NE(out, nullptr);
    EXPECT_TRUE(out->Is<TGeometryElementCollection>());
    std::vector<std::pair<double, int>> made;
    for (TElement* e : out->Children()) {
      auto* f = e->As<TMavelAreaElement>();
      ASSERT_NE(f, nullptr);
      TGeometry* geo = f->GetGeometry();
      ASSERT_NE(geo, nullptr);
      EXPECT_EQ(geo->Is<TPolyLineAreaElement>(), !row.noLines);
      EXPECT_NEAR(AreaOf(f), 100, 1e-6);
      made.emplace_back(f->GetAbsRefX(), f->Barva);
    }
    std::sort(made.begin(), made.end());
    std::vector<int> barva;
    for (auto& [x, v] : made) barva.push_back(v);
    EXPECT_EQ(barva, row.barva);
    // The label point of the first point became the area's.
    if (!made.empty()) {
      EXPECT_EQ(made.front().first, row.points.front()[0]);
    }
  }
}

TEST_F(AreasFromPointsTest, ErrorsComeInTheirOrderBeforeAnythingIsBuilt) {
  struct Row {
    const char* name;
    bool lines, emptyLines, points;
    std::string className;
    bool badOutput;
    int error;
  };
  const std::vector<Row> rows = {
      {"no lines", false, false, true, "TMavelAreaElement", false, 1},
      {"empty lines", true, true, true, "TMavelAreaElement", false, 1},
      {"no points and no class", true, false, false, "Nic", false, 2},
      {"unknown class", true, false, true, "TNeznamaPlocha", false, 3},
      {"a class that is no feature", true, false, true, "TPolyLineElement", false, 3},
      {"output no entity", true, false, true, "TMavelAreaElement", true, 4},
      {"all fine", true, false, true, "TMavelAreaElement", false, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    holder->FreeAll();
    LineGrid g = MakeLineGrid(holder, {"1a"});
    if (row.emptyLines) g.lin->FreeAll();
    auto* points = NewNamed<TPointCollection>(holder, "BODY");
    if (row.points) Point(points, 5, 5, 1);
    TCreateAreasFromLinesAndPoints* tool = Tool(row.lines ? g.lin : nullptr, points);
    tool->AreaClassName = row.className;
    auto* notEntity = new TIntegerElement();
    holder->SetNextElement(notEntity);
    if (row.badOutput) {
      ASSERT_EQ(notEntity->AsEntity(), nullptr);
      tool->SetOutput(notEntity);
    }
    tool->DoIt();
    EXPECT_EQ(tool->Error, row.error);
    if (row.error != 0) {
      EXPECT_EQ(tool->FindElementByName("Areas"), nullptr);
    } else {
      EXPECT_EQ(tool->GetOutput()->AsEntity()->GetCount(), 1);
    }
  }
}

// Scripts reach the tools and their properties by name.
TEST_F(AreasFromPointsTest, ScriptsSetTheToolsByName) {
  LineGrid g = MakeLineGrid(holder, {"1a1b"});
  auto* points = NewNamed<TPointCollection>(holder, "BODY");
  Point(points, 5, 5, 3);
  ScriptRunner run(world->GetObjectModel());
  run.Run({"t : TCreateAreasFromLinesAndPoints", "r : TAreaLayerReconstruction", "i : TIntegrateAreaLayers",
           "t = CREATE(TCreateAreasFromLinesAndPoints, Body)", "t.Input = DATA.LIN", "t.PointsEntity = DATA.BODY",
           "t.AreaClassName = 'TMavelAreaElement'", "t.TransferModel.Znacka = 'Barva'", "t.NoLines = 'TRUE'",
           "t.DOIT()"});
  EXPECT_EQ(run.One("t.Error"), "0");
  EXPECT_EQ(run.One("t.Output.Count"), "1");
  run.Run({"r = CREATE(TAreaLayerReconstruction, R)", "r.Lines = DATA.LIN", "r.Comment = 'Rekonstrukce'",
           "i = CREATE(TIntegrateAreaLayers, I)", "i.CHangeGeometryOnly = 'TRUE'", "i.Comment = 'Sloučení'"});
  EXPECT_EQ(run.One("r.Comment"), "Rekonstrukce");
  EXPECT_EQ(run.One("r.Lines.Name"), "LIN");
  EXPECT_EQ(run.One("i.CHangeGeometryOnly"), "True");
}

}  // namespace
}  // namespace sulka::testing
