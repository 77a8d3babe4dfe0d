// The anchoring tool on a detail map made in code: which labels a run makes,
// keeps, moves, re-anchors and frees, their boxes from the shipped font and
// styles, leaders, the number test and the kept style, the linked labels of
// a second layer, and what a run without a device or with a wrong output
// does.
#include "editing/annotation/createannotation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "core/base/paths.h"
#include "core/elements/owned.h"
#include "editing/annotation/annotation.h"
#include "forestmodel/forestunits.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"
#include "render/drawing/device.h"
#include "render/drawing/strokefont.h"
#include "support/foresttools/detailgrid.h"
#include "datafolders.h"
#include "support/platform/headlessservices.h"

namespace sulka {
namespace {

using testing::DetailGrid;
using testing::MakeDetailGridOfTokens;

using testing::DataFolders;

// Cells of 50 m; "1b21" spans two cells, so its group is a multi-area.
const std::vector<std::string> kGrid = {
    "1a11 1a12 1a13",
    "1b21 1b21 1b22",
};
constexpr double kSide = 50;

struct AnchorFixture {
  AnchorFixture() {
    device = new TCanvasDevice();
    device->GetProjection()->Recalculate({75, 50}, device->GetPage(), 1000);
    device->GetProjection()->SetVirtualScale(1000);
    holder = MakeOwned<TRectEntity>();
    grid = MakeDetailGridOfTokens(holder.get(), kGrid, kSide);
    tool = MakeOwned<TCreateTextAnnotation>();
    tool->SetDevice(device);
    tool->ElementClassName = "Tgis_PorostniSkupina";
    tool->PropertyName = "PSK";
    tool->Style = 1;
  }
  ~AnchorFixture() {
    tool.reset();
    holder.reset();
    device->Free();
  }

  TGeometryAnnotationCollection* Run() {
    tool->SetInput(grid.areDet);
    tool->DoIt();
    return Layer();
  }
  TGeometryAnnotationCollection* Layer() const {
    return tool->GetOutput() ? tool->GetOutput()->As<TGeometryAnnotationCollection>() : nullptr;
  }
  std::vector<TGeometryTextAnnotation*> Labels() const {
    std::vector<TGeometryTextAnnotation*> out;
    if (TGeometryAnnotationCollection* layer = Layer())
      for (TElement* e : layer->Children()) out.push_back(e->As<TGeometryTextAnnotation>());
    return out;
  }
  // The label anchored to the geometry, nil for none.
  TGeometryTextAnnotation* LabelOf(TElement* geometry) const {
    for (TGeometryTextAnnotation* label : Labels())
      if (label && geometry->IsOwnedBy(label)) return label;
    return nullptr;
  }
  Tgis_PorostniSkupina* Group(int column, int row) const { return grid.Group(column, row); }

  DataFolders folders;
  ScopedHeadlessServices services;
  TCanvasDevice* device = nullptr;
  Owned<TRectEntity> holder;
  DetailGrid grid;
  Owned<TCreateTextAnnotation> tool;
};

// A label's children as letters: G anchor, L leader, X lost anchor, T a
// linked label.
std::string Grammar(TGeometryTextAnnotation* label) {
  std::string s;
  for (TElement* e : label->Children()) {
    if (e->Is<TGeometry>()) s += 'G';
    else if (e->Is<TAnnotationAbscissa>()) s += 'L';
    else if (e->Is<TAnnotationLostAnchor>()) s += 'X';
    else if (e->Is<TGeometryTextAnnotation>()) s += 'T';
    else s += '?';
  }
  return s;
}

// Everything a run decides about a label, to compare runs.
std::string Describe(TGeometryTextAnnotation* label) {
  std::string s = fmt::format("{} style {} box {:.4f} {:.4f} {:.4f} {:.4f} ref {:.4f} {:.4f} {}", label->GetText(),
                              label->Style, label->GetMinX(), label->GetMinY(), label->GetMaxX(), label->GetMaxY(),
                              label->GetX(), label->GetY(), Grammar(label));
  for (TElement* e : label->Children())
    if (auto* leader = e->As<TAnnotationAbscissa>())
      s += fmt::format(" leader {:.4f} {:.4f} {:.4f} {:.4f}", leader->X1, leader->Y1, leader->X2, leader->Y2);
  return s;
}

std::vector<std::string> DescribeAll(const AnchorFixture& f) {
  std::vector<std::string> out;
  for (TGeometryTextAnnotation* label : f.Labels()) out.push_back(label ? Describe(label) : "not a label");
  return out;
}

TAnnotationAbscissa* LeaderOf(TGeometryTextAnnotation* label) {
  return static_cast<TAnnotationAbscissa*>(label->FindElementByClass(TAnnotationAbscissa::StaticClass()));
}

TEST(CreateTextAnnotation, EveryGeometryAndPartGetsACentredLabel) {
  AnchorFixture f;
  TGeometryAnnotationCollection* layer = f.Run();
  ASSERT_NE(layer, nullptr);
  EXPECT_EQ(layer->GetElementClassName(), "Tgis_PorostniSkupina");
  EXPECT_EQ(layer->Error, 0);
  EXPECT_EQ(layer->Style, 1);
  EXPECT_TRUE(layer->IsOwnedBy(f.tool.get()));
  // Four single groups and the two parts of the multi-area.
  ASSERT_EQ(f.Labels().size(), 6u);

  struct Row {
    int column, row;
    const char* text;
  };
  const Row rows[] = {{0, 0, "1a11"}, {1, 0, "1a12"}, {2, 0, "1a13"}, {0, 1, "1b21"}, {1, 1, "1b21"}, {2, 1, "1b22"}};
  for (const Row& r : rows) {
    SCOPED_TRACE(fmt::format("cell {} {}", r.column, r.row));
    TPolyLineAreaElement* area = f.grid.Area(r.column, r.row);
    TGeometryTextAnnotation* label = f.LabelOf(area);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->GetText(), r.text);
    EXPECT_EQ(Grammar(label), "G");
    EXPECT_TRUE(label->Visible);
    EXPECT_EQ(label->Style, 0);
    // Centred on the area's label point, measured with the layer's style.
    EXPECT_NEAR(label->GetCenterX(), area->GetX(), 1e-6);
    EXPECT_NEAR(label->GetCenterY(), area->GetY(), 1e-6);
    EXPECT_GT(label->GetWidth(), 1);
    EXPECT_GT(label->GetHeight(), 1);
    // The reference point is the text's start: the box's lower left corner.
    EXPECT_NEAR(label->GetX(), label->GetMinX(), 1e-6);
    EXPECT_NEAR(label->GetY(), label->GetMinY(), 1e-6);
  }
  EXPECT_TRUE(f.Group(0, 1)->GetGeometry()->Is<TMultiAreaElement>());
  EXPECT_LE(layer->GetMinX(), f.LabelOf(f.grid.Area(0, 0))->GetMinX());
}

TEST(CreateTextAnnotation, ASecondRunChangesNothing) {
  AnchorFixture f;
  f.Run();
  // One label off its area, so that leaders are part of what must stay.
  TGeometryTextAnnotation* moved = f.LabelOf(f.grid.Area(2, 0));
  moved->SetX(moved->GetX() + 200);
  f.Run();
  const std::vector<TGeometryTextAnnotation*> labels = f.Labels();
  const std::vector<std::string> before = DescribeAll(f);
  ASSERT_NE(LeaderOf(moved), nullptr);
  f.Run();
  EXPECT_EQ(f.Labels(), labels);
  EXPECT_EQ(DescribeAll(f), before);
}

// A label moved by the offsets in turn, a run after each: whether it has a
// leader then. Its place survives every run.
TEST(CreateTextAnnotation, ALabelOffItsAreaGetsALeaderAndLosesItBack) {
  struct Move {
    double dx, dy;
    bool leader;
  };
  struct Row {
    const char* name;
    std::vector<Move> moves;
  };
  const Row rows[] = {
      {"within the area", {{10, 5, false}}},
      {"far to the right", {{200, 0, true}}},
      {"far down", {{0, -300, true}}},
      {"off and back", {{200, 0, true}, {-200, 0, false}}},
      {"off, further, back over the area", {{200, 0, true}, {100, 100, true}, {-290, -95, false}}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    AnchorFixture f;
    f.Run();
    TPolyLineAreaElement* area = f.grid.Area(1, 0);
    TGeometryTextAnnotation* label = f.LabelOf(area);
    for (const Move& m : r.moves) {
      const double x = label->GetX() + m.dx, y = label->GetY() + m.dy;
      label->SetX(x);
      label->SetY(y);
      f.Run();
      ASSERT_EQ(f.LabelOf(area), label);
      EXPECT_NEAR(label->GetX(), x, 1e-9);
      EXPECT_NEAR(label->GetY(), y, 1e-9);
      TAnnotationAbscissa* leader = LeaderOf(label);
      ASSERT_EQ(leader != nullptr, m.leader);
      if (!leader) {
        EXPECT_EQ(Grammar(label), "G");
        continue;
      }
      EXPECT_EQ(Grammar(label), "LG");
      EXPECT_DOUBLE_EQ(leader->X1, area->GetX());
      EXPECT_DOUBLE_EQ(leader->Y1, area->GetY());
      EXPECT_DOUBLE_EQ(leader->X2, label->GetCenterX());
      EXPECT_DOUBLE_EQ(leader->Y2, label->GetCenterY());
      EXPECT_DOUBLE_EQ(leader->GetMinX(), std::min(leader->X1, leader->X2));
      EXPECT_DOUBLE_EQ(leader->GetMaxY(), std::max(leader->Y1, leader->Y2));
    }
  }
}

TEST(CreateTextAnnotation, ADeletedFeatureLosesItsLabelOnly) {
  AnchorFixture f;
  f.Run();
  TGeometryTextAnnotation* gone = f.LabelOf(f.grid.Area(1, 0));
  std::vector<std::string> others;
  for (TGeometryTextAnnotation* label : f.Labels())
    if (label != gone) others.push_back(Describe(label));
  ElementRef<TPolyLineAreaElement> area = f.grid.Area(1, 0);
  f.Group(1, 0)->Free();
  f.Run();
  EXPECT_EQ(f.Labels().size(), 5u);
  EXPECT_EQ(DescribeAll(f), others);
  // A geometry the label was the last to hold goes with the label.
  EXPECT_EQ(area.get(), nullptr);
}

TEST(CreateTextAnnotation, AReplacedGeometryTakesOverTheLabelAndItsLeader) {
  struct Row {
    const char* name;
    double dx;  // the label's move before the geometry is replaced
    std::string grammar;
  };
  const Row rows[] = {{"label on the area", 0, "G"}, {"label with a leader", 200, "LG"}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    AnchorFixture f;
    f.Run();
    TPolyLineAreaElement* old = f.grid.Area(2, 1);
    TGeometryTextAnnotation* label = f.LabelOf(old);
    label->SetX(label->GetX() + r.dx);
    f.Run();
    ASSERT_EQ(Grammar(label), r.grammar);
    const double ax = old->GetX(), ay = old->GetY();
    TAreaElement* fresh = testing::Rect(2 * kSide, 0, kSide, kSide);
    f.Group(2, 1)->SetGeometry(fresh);
    ASSERT_EQ(f.Group(2, 1)->GetGeometry(), fresh);
    f.Run();
    EXPECT_EQ(f.Labels().size(), 6u);
    EXPECT_EQ(f.LabelOf(fresh), label);
    EXPECT_EQ(Grammar(label), r.grammar);
    if (TAnnotationAbscissa* leader = LeaderOf(label)) {
      EXPECT_DOUBLE_EQ(leader->X1, ax);
      EXPECT_DOUBLE_EQ(leader->Y1, ay);
    }
  }
}

// Without geometries a label holds its feature itself: one a feature, the
// multi-area group's too, centred on its first part, with the tool's style
// and never a leader.
TEST(CreateTextAnnotation, WithoutGeometriesFeaturesAreLabelledThemselves) {
  AnchorFixture f;
  f.tool->NoGeometry = true;
  f.tool->Style = 2;
  TGeometryAnnotationCollection* layer = f.Run();
  EXPECT_TRUE(layer->NoGeometry);
  ASSERT_EQ(f.Labels().size(), 5u);
  for (TGeometryTextAnnotation* label : f.Labels()) {
    auto* group = label->GetElement(0)->As<Tgis_PorostniSkupina>();
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(label->GetCount(), 1);
    EXPECT_EQ(label->Style, 2);
    EXPECT_EQ(label->GetText(), group->GetSkupina());
  }
  TGeometryTextAnnotation* multi = f.LabelOf(f.Group(0, 1));
  ASSERT_NE(multi, nullptr);
  TGeometry* first = static_cast<TGeometry*>(f.Group(0, 1)->GetGeometry()->AsEntity()->GetElement(0));
  EXPECT_NEAR(multi->GetCenterX(), first->GetX(), 1e-6);
  EXPECT_NEAR(multi->GetCenterY(), first->GetY(), 1e-6);
  multi->SetX(multi->GetX() + 300);
  const std::vector<std::string> before = DescribeAll(f);
  f.Run();
  EXPECT_EQ(DescribeAll(f), before);
  EXPECT_EQ(LeaderOf(multi), nullptr);
}

TEST(CreateTextAnnotation, LostAnchorsWhereNoFeatureLiesAreDropped) {
  AnchorFixture f;
  f.Run();
  TGeometryTextAnnotation* kept = f.LabelOf(f.grid.Area(0, 0));
  auto* stray = new TAnnotationLostAnchor();
  stray->X = 1000;
  stray->Y = 1000;
  kept->SetNextElement(stray);
  // A label left with nothing but a lost anchor away from every feature.
  auto* orphan = new TGeometryTextAnnotation();
  auto* lost = new TAnnotationLostAnchor();
  lost->X = -500;
  lost->Y = 20;
  lost->Fous = true;
  orphan->SetNextElement(lost);
  f.Layer()->SetNextElement(orphan);
  ASSERT_EQ(f.Labels().size(), 7u);
  f.Run();
  EXPECT_EQ(Grammar(kept), "G");
  EXPECT_EQ(f.Labels().size(), 6u);
  for (TGeometryTextAnnotation* label : f.Labels()) EXPECT_NE(label, orphan);
}

TEST(CreateTextAnnotation, AnAnchorOfAnotherFeatureIsReanchoredAtItsPlace) {
  AnchorFixture f;
  f.Run();
  // A label given a geometry of another layer as its anchor: no feature of the class
  // owns it, so it becomes a lost anchor; the group under that place takes
  // the label.
  TGeometryTextAnnotation* label = f.LabelOf(f.grid.Area(0, 0));
  auto* stranger = testing::Rect(kSide + 10, kSide + 10, 5, 5);
  Owned<TRectEntity> other = MakeOwned<TRectEntity>();
  other->SetNextElement(stranger);
  label->SetNextElement(stranger);
  f.Run();
  // The group's area lies off the label: it gets a leader.
  EXPECT_EQ(Grammar(label), "GLG");
  EXPECT_FALSE(stranger->IsOwnedBy(label));
  EXPECT_TRUE(f.grid.Area(1, 0)->IsOwnedBy(label));
  EXPECT_TRUE(label->GetMulti());
}

TEST(CreateTextAnnotation, TheNumberTestAndTheKeptStyle) {
  struct Row {
    const char* name;
    int32_t style;  // the label's style before the run
    int32_t expected;
  };
  const Row rows[] = {
      {" 125a", 0, 7}, {"99", 0, 0}, {"abc", 0, 0}, {"100", 0, 7},
      // The kept kind survives a re-size; another explicit kind does not.
      {"abc", 5, 5}, {"abc", 3, 0},
      // A label of the kept kind starting with a big number.
      {"300", 5, 6},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(fmt::format("\"{}\" style {}", r.name, r.style));
    AnchorFixture f;
    f.tool->CheckStyle1 = true;
    f.tool->CHeckValue = 100;
    f.tool->Style1 = 7;
    f.tool->AltStyle = 5;
    f.tool->AltStyle1 = 6;
    f.Group(1, 0)->SetName(r.name);
    f.Run();
    TGeometryTextAnnotation* label = f.LabelOf(f.grid.Area(1, 0));
    ASSERT_EQ(label->GetText(), r.name);
    label->Style = r.style;
    f.Run();
    EXPECT_EQ(label->Style, r.expected);
  }
}

TEST(CreateTextAnnotation, LinkedLabelsStandLeftOfTheirMasters) {
  AnchorFixture f;
  TGeometryAnnotationCollection* masters = f.Run();
  TGeometryTextAnnotation* master = f.LabelOf(f.grid.Area(1, 0));
  ASSERT_NE(master, nullptr);

  Owned<TCreateTextAnnotation> second = MakeOwned<TCreateTextAnnotation>();
  second->SetDevice(f.device);
  second->ElementClassName = "Tgis_PorostniSkupina";
  second->PropertyName = "Name";
  second->Style = 2;
  second->SetLinkToCollection(masters);
  second->LinkDistance = 3;
  second->SetInput(f.grid.areDet);
  second->DoIt();
  auto* linkedLayer = second->GetOutput()->As<TGeometryAnnotationCollection>();
  ASSERT_NE(linkedLayer, nullptr);
  ASSERT_EQ(linkedLayer->GetCount(), 6);

  auto* linked = master->FindElementByClass(TGeometryTextAnnotation::StaticClass())->As<TGeometryTextAnnotation>();
  ASSERT_NE(linked, nullptr);
  EXPECT_TRUE(linked->IsOwnedBy(linkedLayer));
  EXPECT_TRUE(linked->NoFous);
  EXPECT_TRUE(linked->GetLinked());
  EXPECT_TRUE(master->GetHasLink());
  EXPECT_EQ(Grammar(master), "GT");
  EXPECT_EQ(Grammar(linked), "G");
  EXPECT_NEAR(linked->GetMaxX(), master->GetX() - 3, 1e-6);
  EXPECT_NEAR(linked->GetY(), master->GetY(), 1e-6);

  // The master moved away: its leader runs to the middle between the two
  // labels, and the linked label follows it.
  master->SetX(master->GetX() + 300);
  second->DoIt();
  EXPECT_NEAR(linked->GetMaxX(), master->GetX() - 3, 1e-6);
  TAnnotationAbscissa* leader = LeaderOf(master);
  ASSERT_NE(leader, nullptr);
  EXPECT_EQ(Grammar(master), "LGT");
  EXPECT_DOUBLE_EQ(leader->X2, (master->GetCenterX() + linked->GetCenterX()) / 2);
  EXPECT_DOUBLE_EQ(leader->Y2, master->GetCenterY());
  EXPECT_EQ(LeaderOf(linked), nullptr);
  second.reset();
}

TEST(CreateTextAnnotation, RunsThatCannotWorkSayWhy) {
  struct Row {
    const char* name;
    bool device;
    bool wrongOutput;
    const char* className;
    std::vector<std::string> reports;
    int32_t toolError;
    int32_t layerError;
    size_t labels;
  };
  const Row rows[] = {
      {"no device", false, false, "Tgis_PorostniSkupina", {"Create Annotation: No Device!"}, 0, -1, 0},
      {"output no annotation layer",
       true,
       true,
       "Tgis_PorostniSkupina",
       {"Vytvoření popisů: výstup není vrstva popisů, nic se nevytvořilo."},
       1,
       -1,
       0},
      {"unknown class", true, false, "TNoSuchClass", {}, 0, 1, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    AnchorFixture f;
    if (!r.device) f.tool->SetDevice(nullptr);
    Owned<TAreaCollection> wrong;
    if (r.wrongOutput) {
      wrong = MakeOwned<TAreaCollection>();
      f.tool->SetOutput(wrong.get());
    }
    f.tool->ElementClassName = r.className;
    f.Run();
    EXPECT_EQ(f.services.ui.Texts(), r.reports);
    EXPECT_EQ(f.tool->Error, r.toolError);
    if (r.layerError < 0) {
      EXPECT_EQ(f.Layer(), nullptr);
    } else {
      ASSERT_NE(f.Layer(), nullptr);
      EXPECT_EQ(f.Layer()->Error, r.layerError);
    }
    EXPECT_EQ(f.Labels().size(), r.labels);
    if (wrong) {
      EXPECT_EQ(wrong->GetCount(), 0);
    }
  }
}

// A long run lets the window breathe every 50 elements of a pass: the
// first run walks the groups once to label them and the labels once to
// size them.
TEST(CreateTextAnnotation, LongRunsLetTheWindowBreathe) {
  struct Row {
    int columns, rows;
  };
  const Row rows[] = {{1, 1}, {10, 5}, {30, 10}};
  for (const Row& r : rows) {
    SCOPED_TRACE(fmt::format("{} x {}", r.columns, r.rows));
    AnchorFixture f;
    Owned<TRectEntity> holder = MakeOwned<TRectEntity>();
    DetailGrid big = testing::MakeDetailGrid(holder.get(), r.columns, r.rows, kSide, [](int c, int row) {
      return testing::CellPath{1, std::string(1, static_cast<char>('a' + row % 26)), "1", fmt::format("{}", c + 1)};
    });
    const int n = r.columns * r.rows;
    ASSERT_EQ(big.areDet->GetCount(), n);
    f.tool->SetInput(big.areDet);
    f.services.pump.calls = 0;
    f.tool->DoIt();
    EXPECT_EQ(f.Labels().size(), static_cast<size_t>(n));
    const int steps = 2 * ((n + 49) / 50);
    EXPECT_GE(f.services.pump.calls, steps);
    EXPECT_LE(f.services.pump.calls, steps + 2);
  }
}

// A message handler that frees the tool, its layer or its input while a
// run lets messages run: the run ends there without touching them, and a
// tool that stays says so.
TEST(CreateTextAnnotation, ARunEndsWhenAMessageFreesWhatItWorksOn) {
  int runs = 0;
  {
    AnchorFixture f;
    f.Run();
    const int before = f.services.pump.calls;
    f.Run();
    runs = f.services.pump.calls - before;
  }
  ASSERT_GE(runs, 3);
  enum class What { Tool, Layer, Input };
  for (What what : {What::Tool, What::Layer, What::Input})
    for (int n = 1; n <= runs; ++n) {
      SCOPED_TRACE(fmt::format("{} in message run {}", static_cast<int>(what), n));
      AnchorFixture f;
      // A layer with labels for the second run to walk.
      f.Run();
      f.services.ui.Clear();
      TCreateTextAnnotation* tool = f.tool.get();
      const int32_t handle = tool->Handle();
      AtMessageRun(f.services.pump, n, [&f, what] {
        if (what == What::Tool) f.tool.release()->Free();
        else if (what == What::Layer) f.Layer()->Free();
        else f.grid.areDet->Free();
      });
      tool->DoIt();
      if (what == What::Tool) {
        EXPECT_EQ(ElementByHandle(handle), nullptr);
        continue;
      }
      EXPECT_EQ(tool->Error, 1);
      EXPECT_EQ(f.services.ui.Texts(),
                std::vector<std::string>{"Vytvoření popisů přerušeno: vrstva popisů nebo zdrojová data mezitím zmizela."});
    }
}

// The tool's published names reach every setting from a script.
TEST(CreateTextAnnotation, SettingsByName) {
  DataFolders folders;
  ScopedHeadlessServices services;
  Owned<TCreateTextAnnotation> tool = MakeOwned<TCreateTextAnnotation>();
  EXPECT_EQ(tool->GetArgumentName(0), "Device");
  EXPECT_EQ(tool->GetArgumentName(1), "Comment");
  EXPECT_EQ(tool->GetArgumentName(2), "");
  tool->SetPropertyText("ElementClassName", "Tgis_PorostniSkupina");
  tool->SetPropertyText("CHeckValue", "100");
  tool->SetPropertyText("LinkDistance", "2,5");
  tool->SetPropertyBoolean("CheckStyle1", true);
  tool->SetPropertyInteger("AltStyle1", 4);
  EXPECT_EQ(tool->ElementClassName, "Tgis_PorostniSkupina");
  EXPECT_EQ(tool->CHeckValue, 100);
  EXPECT_DOUBLE_EQ(tool->LinkDistance, 2.5);
  EXPECT_TRUE(tool->CheckStyle1);
  EXPECT_EQ(tool->AltStyle1, 4);
  for (const char* name : {"Device", "Comment", "PropertyName", "AltPropertyName", "Style", "AltStyle", "Style1",
                           "NoGeometry", "ByText", "LinkToCollection"})
    EXPECT_TRUE(tool->HasProperty(name)) << name;
}

}  // namespace
}  // namespace sulka
