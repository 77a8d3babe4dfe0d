// Line generalisation, drawn-line copies and symbols from lines: the chord
// thinning on the lines its rules are written for, the tool over a layer
// (shared lines and multi-lines thinned once), the capture of drawn lines
// through a named interpret and through the standard script, and the
// points put at symbolised lines.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "checks/layers/generalize.h"
#include "core/base/numtext.h"
#include "core/elements/owned.h"
#include "editing/editors/polylinedevice.h"
#include "layertools_fixture.h"
#include "render/drawing/device.h"
#include "render/recording_canvas.h"
#include "support/core/protocoltexts.h"

namespace sulka::testing {
namespace {

using Points = std::vector<std::pair<double, double>>;

// Thinning drops vertices but doesn't move those it keeps, so the copies can be compared exactly.
Points VerticesOf(const TPolyLineElement* line) {
  Points out;
  for (const TPointRec& p : line->Points()) out.emplace_back(p.X, p.Y);
  return out;
}

// Gives null for a null feature, one without geometry, or geometry of another kind such as a
// multi-line. Callers that use the result at once rely on a plain line being there.
TPolyLineElement* LineOf(TElement* feature) {
  auto* f = feature ? feature->As<TGeometryElement>() : nullptr;
  TGeometry* g = f ? f->GetGeometry() : nullptr;
  return g ? g->As<TPolyLineElement>() : nullptr;
}

// The box is computed after the last vertex is added. The new line has no owner yet; the caller
// has to hand it to a feature or layer.
TPolyLineElement* LineThrough(const Points& points) {
  auto* l = new TPolyLineElement();
  for (const auto& [x, y] : points) l->AddXY(x, y);
  l->RecalculateBoundsFromCoords();
  return l;
}

// ChordThinning answers with one flag per vertex, in the order of the input, and the flagged
// points are picked from the original list.
Points Thinned(const Points& points, double tolerance) {
  std::vector<TPointRec> p;
  for (const auto& [x, y] : points) p.push_back({x, y});
  const std::vector<char> keep = ChordThinning(p, tolerance);
  Points out;
  for (size_t i = 0; i < p.size(); ++i)
    if (keep[i]) out.push_back(points[i]);
  return out;
}

Points TenCollinear() {
  Points p;
  for (int i = 0; i < 10; ++i) p.emplace_back(i * 3.0, i * 1.5);
  return p;
}

// The middle vertex lies 0.5 off the chord between the ends, so tolerance 1 drops it and 0.1 does
// not.
const Points kBent = {{0, 0}, {1, 0}, {2, 0.5}, {3, 0}, {4, 0}};
// Thinned once this keeps (1, 0); thinned again it would lose it too,
// though (2, 0) lies farther than 1 from the chord (0, 0) - (3, 2).
const Points kTwice = {{0, 0}, {1, 0}, {2, 0}, {3, 2}, {4, 2}, {5, 0}};
// From (5, 0) the farthest reach is (3, 2), with (4, 2) 0.71 off. From there (0, 0) fails because
// (2, 0) is 1.11 off, but (1, 0) holds with 0.71. Walking from the start instead, (0, 0) would
// reach (4, 2), as (2, 0) is then 0.89 off, and other vertices would stay.
const Points kTwiceOnce = {{0, 0}, {1, 0}, {3, 2}, {5, 0}};

// Both ends stay. From the last vertex backwards, an anchor takes the farthest vertex whose chord
// has the vertices between within the tolerance, and that vertex becomes the next anchor. A
// distance equal to the tolerance counts as within.
TEST(ChordThinning, KeepsTheFarthestVertexEachAnchorReaches) {
  struct Row {
    const char* name;
    Points line;
    double tolerance;
    Points kept;
  };
  // In the narrow ring the last vertex can't reach the first, since (0, 20) is 20 away from that
  // point. It reaches (0.2, 10), because (0, 20) and (-0.2, 10) are both about 0.4 off the line
  // through it, under the 0.5 allowed.
  const Row rows[] = {
      {"the bent line, tolerance 0.1: every vertex stays", kBent, 0.1, kBent},
      {"the bent line, tolerance 1: its ends", kBent, 1, {{0, 0}, {4, 0}}},
      {"ten collinear vertices: the two ends", TenCollinear(), 0.5, {{0, 0}, {27, 13.5}}},
      {"two vertices: unchanged", {{0, 0}, {5, 5}}, 10, {{0, 0}, {5, 5}}},
      {"three vertices, the middle one far off", {{0, 0}, {5, 3}, {10, 0}}, 1, {{0, 0}, {5, 3}, {10, 0}}},
      // The distance is to the line through the chord's ends, not to the
      // chord: (12, 0) lies on that line beyond the chord's end.
      {"a vertex beyond the chord's end but on its line", {{0, 0}, {12, 0}, {10, 0}}, 0.1, {{0, 0}, {10, 0}}},
      {"a vertex exactly at the tolerance goes", {{0, 0}, {1, 1}, {2, 0}}, 1, {{0, 0}, {2, 0}}},
      {"the anchors are taken from the end", kTwice, 1, kTwiceOnce},
      // Seen from its start, a closed ring's chord has no direction: its
      // vertices are measured from the point and the ring keeps a vertex.
      {"a narrow closed ring does not collapse",
       {{0, 0}, {0.2, 10}, {0, 20}, {-0.2, 10}, {0, 0}},
       0.5,
       {{0, 0}, {0.2, 10}, {0, 0}}},
      {"a ring within the tolerance of its start", {{0, 0}, {0.1, 0.1}, {0, 0.2}, {0, 0}}, 0.5, {{0, 0}, {0, 0}}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(Thinned(r.line, r.tolerance), r.kept);
  }
}

class GeneralizeTest : public LayerToolsTest {};

// The layer mixes features holding a line, a feature without geometry and a line standing in the
// layer by itself. The features and the bare line have to be thinned in place, and the empty
// feature passed over.
TEST_F(GeneralizeTest, ThinsBlockLinesAndBareLinesOfTheLayerInPlace) {
  auto* layer = NewNamed<TPolyLineCollection>(holder, "VRSTEVNICE");
  TMavelLineElement* bent = AddLine(layer, {{0, 0}, {1, 0}, {2, 0.5}, {3, 0}, {4, 0}});
  TMavelLineElement* straight = AddLine(layer, {{0, 0}, {1, 1}, {2, 2}, {3, 3}});
  TMavelLineElement* two = AddLine(layer, {{0, 0}, {10, 10}});
  auto* empty = new TMavelLineElement();
  layer->SetNextElement(empty);
  TPolyLineElement* bare = LineThrough({{0, 5}, {1, 5.2}, {2, 5}});
  layer->SetNextElement(bare);
  auto* tool = MakeTool<TGeneralizeLines>("Generalizace");
  tool->Tolerance = 1;
  tool->SetInput(layer);
  tool->DoIt();
  Deliver();
  // The bend of 0.5 is under the tolerance of 1, so the ends remain; the old box reached up to
  // 0.5.
  EXPECT_EQ(VerticesOf(LineOf(bent)), (Points{{0, 0}, {4, 0}}));
  EXPECT_EQ(VerticesOf(LineOf(straight)), (Points{{0, 0}, {3, 3}}));
  EXPECT_EQ(VerticesOf(LineOf(two)), (Points{{0, 0}, {10, 10}}));
  EXPECT_EQ(VerticesOf(bare), (Points{{0, 5}, {2, 5}}));
  EXPECT_TRUE(empty->GetNoGeometry());
  // The box fits the vertices that stayed.
  EXPECT_EQ(LineOf(bent)->GetMaxY(), 0);
  EXPECT_EQ(main->started, (std::vector<std::string>{"Generalizace"}));
  EXPECT_EQ(main->ends, 1);
  EXPECT_TRUE(Boxes().empty());
}

// A tolerance of zero or less is replaced by 0.001 for the run, without writing that back to the
// property. An empty Comment makes the tool's own name the process name.
TEST_F(GeneralizeTest, ToleranceAndProcessName) {
  struct Row {
    const char* name;
    double tolerance;
    std::string comment;
    size_t vertices;
    const char* process;
  };
  // The middle vertex lies 0.0008 off: within 0.001, outside 0.0005.
  const Row rows[] = {
      {"zero stands for 0.001", 0, "", 2, "Nastroj"},
      {"a negative one too", -3, "Vrstevnice", 2, "Vrstevnice"},
      {"a small positive one is taken", 0.0005, "", 3, "Nastroj"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    auto* layer = NewNamed<TPolyLineCollection>(holder, "L");
    TMavelLineElement* f = AddLine(layer, {{0, 0}, {1, 0.0008}, {2, 0}});
    // The list of started processes grows from run to run, so it is emptied to hold this row's
    // name alone.
    main->started.clear();
    auto* tool = MakeTool<TGeneralizeLines>("Nastroj");
    tool->Tolerance = r.tolerance;
    tool->Comment = r.comment;
    tool->SetInput(layer);
    tool->DoIt();
    Deliver();
    EXPECT_EQ(LineOf(f)->GetCoordsCount(), static_cast<int>(r.vertices));
    EXPECT_EQ(tool->Tolerance, r.tolerance) << "the property keeps what it was given";
    EXPECT_EQ(main->started, (std::vector<std::string>{r.process}));
  }
}

// Thinning twice can remove more than thinning once, so a line reached through two features must
// be treated once in a run. In a second pass (1, 0) would be 0.55 off the chord from (0, 0) to (3,
// 2) and would go.
TEST_F(GeneralizeTest, ALineSharedByTwoFeaturesIsThinnedOnce) {
  auto* layer = NewNamed<TPolyLineCollection>(holder, "L");
  TMavelLineElement* first = AddLine(layer, {});
  auto* line = LineThrough(kTwice);
  first->SetGeometry(line);
  auto* second = new TMavelLineElement();
  second->SetGeometry(line);
  layer->SetNextElement(second);
  auto* tool = MakeTool<TGeneralizeLines>();
  tool->Tolerance = 1;
  tool->SetInput(layer);
  tool->DoIt();
  EXPECT_EQ(VerticesOf(line), kTwiceOnce);
  // A second run is a new generalisation and may thin further.
  tool->DoIt();
  EXPECT_EQ(VerticesOf(line), (Points{{0, 0}, {3, 2}, {5, 0}}));
}

// Members are thinned one by one, and since the ends of a line stay, the joints (4, 0) and (4, 2)
// can't be lost and the chain stays connected. The offsets of 0.1 in a and b fall under the
// tolerance of 0.5, while (5, 5) in c is 3 off and stays.
TEST_F(GeneralizeTest, AMultiLineHasEachMemberThinnedAndItsJointsKept) {
  auto* layer = NewNamed<TPolyLineCollection>(holder, "L");
  auto* multi = new TMultiPolyLineElement();
  TPolyLineElement* a = LineThrough({{0, 0}, {1, 0.1}, {2, 0}, {3, 0.1}, {4, 0}});
  TPolyLineElement* b = LineThrough({{4, 0}, {4.1, 1}, {4, 2}});
  TPolyLineElement* c = LineThrough({{4, 2}, {5, 5}, {6, 2}});
  multi->AddLine(a, true);
  multi->AddLine(b, true);
  multi->AddLine(c, true);
  multi->RecalculateBoundsFromCoords();
  auto* f = new TMavelLineElement();
  f->SetGeometry(multi);
  layer->SetNextElement(f);
  // The member b is also a line of its own in the layer.
  layer->SetNextElement(b);
  auto* tool = MakeTool<TGeneralizeLines>();
  tool->Tolerance = 0.5;
  tool->SetInput(layer);
  tool->DoIt();
  EXPECT_EQ(VerticesOf(a), (Points{{0, 0}, {4, 0}}));
  EXPECT_EQ(VerticesOf(b), (Points{{4, 0}, {4, 2}}));
  EXPECT_EQ(VerticesOf(c), (Points{{4, 2}, {5, 5}, {6, 2}}));
  // The chain counts each member's segments: 1 + 1 + 2.
  EXPECT_EQ(multi->GetCoordsCount(), 4);
  EXPECT_EQ(multi->GetMaxY(), 5);
}

// The first run has no input at all, the second has an element that is not an entity. Both must
// return before a process is started.
TEST_F(GeneralizeTest, InputThatIsNoLayerDoesNothing) {
  auto* tool = MakeTool<TGeneralizeLines>();
  tool->DoIt();
  auto* point = new T2DCoordinate();
  holder->SetNextElement(point);
  tool->SetInput(point);
  tool->DoIt();
  Deliver();
  EXPECT_EQ(main->starts, 0);
}

// The tool lets messages run during its loop, and these may free the layer it is walking. It must
// notice this, stop and still close the process it opened. With 120 lines, some 70 are left when
// the layer goes, so a loop that carried on would touch freed elements.
TEST_F(GeneralizeTest, TheLayerFreedWhileTheWindowsBreatheEndsTheRun) {
  auto* layer = NewNamed<TPolyLineCollection>(holder, "L");
  std::vector<TMavelLineElement*> lines;
  for (int i = 0; i < 120; ++i) lines.push_back(AddLine(layer, {{0, 0.0 + i}, {1, 0.1 + i}, {2, 0.0 + i}}));
  ElementRef<TPolyLineElement> first(LineOf(lines[0]));
  auto* tool = MakeTool<TGeneralizeLines>();
  tool->Tolerance = 1;
  tool->SetInput(layer);
  // The second breath (at the 50th line) frees the layer.
  std::shared_ptr<bool> freed = FreeOnPumpCall(2, [&]() -> TElement* { return layer; });
  tool->DoIt();
  // Without this the test could pass although the layer was never freed. The layer and its lines
  // are gone by now, so nothing below may use their pointers.
  EXPECT_TRUE(*freed);
  EXPECT_EQ(main->ends, 1);
}

TEST_F(GeneralizeTest, PositionalArgumentsAreToleranceThenComment) {
  auto* tool = MakeTool<TGeneralizeLines>();
  SetToolArgument(tool, 0, "2.5");
  SetToolArgument(tool, 1, "Vrstevnice");
  EXPECT_EQ(tool->Tolerance, 2.5);
  EXPECT_EQ(tool->Comment, "Vrstevnice");
  // Index 4 also lands in Comment and overwrites what index 1 put there.
  SetToolArgument(tool, 4, "Pozdejsi");
  EXPECT_EQ(tool->Comment, "Pozdejsi");
}

// ---------------------------------------------------------------------------

// The world's own routing, with the protocol lines kept on the way.
MessageRouter worldRouter = nullptr;
// Keeps the text before passing the message on, and gives back the answer of the world's router,
// or false when there is none. The saved router is a global because a plain function can't carry
// state of the fixture.
bool KeepProtocolAndRoute(TFenraMessage* msg) {
  KeepProtocolText(msg);
  return worldRouter && worldRouter(msg);
}

// A canvas device showing the model from (0, 0) to (100, 100) only.
class CopyAsSimpleLinesTest : public LayerToolsTest {
 protected:
  void SetUp() override {
    LayerToolsTest::SetUp();
    // The current router has to be read before the wrapper takes its place; read afterwards, the
    // wrapper would find itself here and call itself without end.
    worldRouter = Services().Get<MessageRouterService>();
    Services().Set<MessageRouterService>(&KeepProtocolAndRoute);
    // The texts are shared between tests, so those of earlier ones are dropped.
    ProtocolTexts().clear();
    device = new TCanvasDevice();
    // The page gets its size before the projection is calculated from it.
    device->GetPage()->PageRect = {0, 0, 100, 100};
    device->GetProjection()->Recalculate({50, 50}, device->GetPage(), 1000);
    device->SetCanvas(&canvas);
    holder->SetNextElement(device);
    layer = NewNamed<TPolyLineCollection>(holder, "LINIE");
    TMavelLineElement* a = AddLine(layer, {{10, 10}, {20, 10}, {20, 30}});
    a->Barva = 3;
    // Far outside the device's page: drawn without the rectangle test.
    TMavelLineElement* b = AddLine(layer, {{5000, 5000}, {5100, 5200}});
    b->Barva = 5;
    b->Druh = 9;
    // A feature without geometry draws nothing, which is why the source counts three elements and
    // the copies two.
    layer->SetNextElement(new TMavelLineElement());
    layer->ExtendByChildren();
  }
  // Leaves Output unset, so the tool makes its own collection unless a test gives it one before
  // DoIt.
  TCopyAsSimpleLines* Copy(const std::string& interpret) {
    auto* tool = MakeTool<TCopyAsSimpleLines>("KopieLinii");
    tool->SetDevice(device);
    tool->InterpretName = interpret;
    tool->SetInput(layer);
    return tool;
  }

  // The device is given the address of this canvas, so the canvas must live as long as anything
  // draws through that device.
  TRecordingCanvas canvas{{0, 0, 100, 100}};
  TCanvasDevice* device = nullptr;
  TPolyLineCollection* layer = nullptr;
};

// The class name, the same name without its leading T, and the empty name must all give the same
// copies. The copies take fixed values, Druh 1, Barva 13 and Znacka 0, instead of those of the
// source, where Barva is 3 and 5.
TEST_F(CopyAsSimpleLinesTest, DrawnLinesBecomePlainBlockLines) {
  for (const char* interpret : {"TInterpretMavLinii", "InterpretMavLinii", ""}) {
    SCOPED_TRACE(std::string("interpret '") + interpret + "'");
    main->started.clear();
    TCopyAsSimpleLines* tool = Copy(interpret);
    tool->Comment = "Kopie";
    tool->DoIt();
    Deliver();
    EXPECT_EQ(tool->Error, 0);
    TElement* out = tool->GetOutput();
    ASSERT_NE(out, nullptr);
    EXPECT_TRUE(out->Is<TGeometryElementCollection>());
    EXPECT_TRUE(out->IsOwnedBy(tool));
    ASSERT_EQ(out->AsEntity()->GetCount(), 2);
    // The strokes are filed from the last drawn to the first.
    const Points expected[] = {{{5000, 5000}, {5100, 5200}}, {{10, 10}, {20, 10}, {20, 30}}};
    for (int i = 0; i < 2; ++i) {
      auto* line = out->AsEntity()->GetElement(i)->As<TMavelLineElement>();
      ASSERT_NE(line, nullptr);
      EXPECT_EQ(line->Druh, 1);
      EXPECT_EQ(line->Barva, 13);
      EXPECT_EQ(line->Znacka, 0);
      EXPECT_EQ(VerticesOf(LineOf(line)), expected[i]);
      EXPECT_EQ(LineOf(line)->GetOwnersCount(), 1) << "the stroke lives on in its feature only";
    }
    // The least x comes from the near line and the greatest y from the far one, so the box has to
    // span both strokes.
    auto* box = out->As<TRectEntity>();
    EXPECT_EQ(box->GetMinX(), 10);
    EXPECT_EQ(box->GetMaxY(), 5200);
    // Only the output is left with the tool: the device and the stroke list
    // are gone.
    EXPECT_EQ(tool->FindElementByClass(TPolyLine_Device::StaticClass()), nullptr);
    EXPECT_EQ(tool->GetCount(), 1);
    EXPECT_EQ(main->started, (std::vector<std::string>{"Kopie"}));
    EXPECT_EQ(layer->GetCount(), 3) << "the source stays as it was";
    EXPECT_TRUE(ProtocolTexts().empty());
  }
  EXPECT_TRUE(Boxes().empty());
}

// With an output given, the lines go straight into it and its box is brought up to date. The tool
// is left without children, where otherwise it would hold its own collection.
TEST_F(CopyAsSimpleLinesTest, AGivenOutputTakesTheLines) {
  auto* target = NewNamed<TPolyLineCollection>(holder, "KOPIE");
  TCopyAsSimpleLines* tool = Copy("TInterpretMavLinii");
  tool->SetOutput(target);
  tool->DoIt();
  EXPECT_EQ(tool->Error, 0);
  EXPECT_EQ(target->GetCount(), 2);
  EXPECT_EQ(target->GetMinX(), 10);
  EXPECT_EQ(tool->GetCount(), 0);
}

// A missing or unsuitable device, input or output sets Error to 1 and writes nothing to the
// protocol. An interpret name that can't be used leaves Error at 0 but writes one protocol line
// containing the name, and the output stays empty.
TEST_F(CopyAsSimpleLinesTest, ErrorsAndNamesThatDrawNothing) {
  struct Row {
    const char* name;
    bool device;
    int input;  // 0 none, 1 the layer, 2 no entity
    int output;  // 0 none, 1 a layer, 2 no entity
    const char* interpret;
    int32_t error;
    bool reported;
  };
  const Row rows[] = {
      {"no device", false, 1, 0, "", 1, false},
      {"no input", true, 0, 0, "", 1, false},
      {"an input that is no entity", true, 2, 0, "", 1, false},
      {"an output that is no entity", true, 1, 2, "", 1, false},
      {"a name of no class", true, 1, 1, "TNeniTakovyInterpret", 0, true},
      {"a class that is no interpret", true, 1, 1, "TPolyLineElement", 0, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    ProtocolTexts().clear();
    auto* tool = MakeTool<TCopyAsSimpleLines>("KopieLinii");
    if (r.device) tool->SetDevice(device);
    auto* coordinate = new T2DCoordinate();
    // The coordinate is placed under the tool in every row, even where it is not used, so that it
    // has an owner.
    tool->SetNextElement(coordinate);
    if (r.input == 1) tool->SetInput(layer);
    if (r.input == 2) tool->SetInput(coordinate);
    TPolyLineCollection* target = nullptr;
    if (r.output == 1) tool->SetOutput(target = NewNamed<TPolyLineCollection>(holder, "KOPIE"));
    if (r.output == 2) tool->SetOutput(coordinate);
    tool->InterpretName = r.interpret;
    tool->DoIt();
    Deliver();
    EXPECT_EQ(tool->Error, r.error);
    if (target) {
      EXPECT_EQ(target->GetCount(), 0);
    }
    if (r.reported) {
      // An ASSERT, because the next line reads the first text and must not run on an empty list.
      ASSERT_EQ(ProtocolTexts().size(), 1u);
      EXPECT_NE(ProtocolTexts()[0].find(r.interpret), std::string::npos) << ProtocolTexts()[0];
    } else {
      EXPECT_TRUE(ProtocolTexts().empty());
    }
  }
  EXPECT_TRUE(Boxes().empty());
}

// Arguments arrive as text, so elements are passed as their handle numbers. The order is device,
// comment, output and interpret name; the input has no place among the four and is set separately.
// The run at the end shows that the arguments are enough to make the copies.
TEST_F(CopyAsSimpleLinesTest, PositionalArguments) {
  auto* tool = MakeTool<TCopyAsSimpleLines>();
  auto* target = NewNamed<TPolyLineCollection>(holder, "KOPIE");
  SetToolArgument(tool, 0, IntToStr(HandleOf(device)));
  SetToolArgument(tool, 1, "Kopie");
  SetToolArgument(tool, 2, IntToStr(HandleOf(target)));
  SetToolArgument(tool, 3, "TInterpretMavLinii");
  EXPECT_EQ(tool->GetDevice(), device);
  EXPECT_EQ(tool->Comment, "Kopie");
  EXPECT_EQ(tool->GetOutput(), target);
  EXPECT_EQ(tool->InterpretName, "TInterpretMavLinii");
  tool->SetInput(layer);
  tool->DoIt();
  EXPECT_EQ(target->GetCount(), 2);
}

// ---------------------------------------------------------------------------

class ExtractSymbolsTest : public LayerToolsTest {};

// A point is made where the symbol is above zero and the feature has geometry. Of the rows, 0 and
// -2 drop out, which leaves the second and the fourth; the feature without geometry and the bare
// line add nothing.
TEST_F(ExtractSymbolsTest, APointAtEachSymbolisedLine) {
  auto* layer = NewNamed<TPolyLineCollection>(holder, "LINIE");
  struct Row {
    int16_t symbol;
    int16_t barva;
    Points line;
  };
  const Row rows[] = {
      {0, 3, {{0, 0}, {10, 0}}},
      {5, 3, {{0, 0}, {0, 10}, {10, 10}}},
      {-2, 4, {{0, 0}, {5, 5}}},
      {2012, 8, {{20, 0}, {30, 10}}},
  };
  for (const Row& r : rows) {
    auto* f = new TMavelLineElement();
    f->SetGeometry(LineThrough(r.line));
    LineOf(f)->UpdateLabelPoint();
    f->Symbol = r.symbol;
    f->Barva = r.barva;
    // A value unlike any symbol in the rows: the point's Znacka must come from the line's Symbol,
    // not from the line's Znacka.
    f->Znacka = 77;
    layer->SetNextElement(f);
  }
  auto* bare = new TMavelLineElement();
  bare->Symbol = 5;
  layer->SetNextElement(bare);
  layer->SetNextElement(LineThrough({{0, 0}, {1, 1}}));
  auto* tool = MakeTool<TExtractSymbolsFromLines>();
  tool->Group = 41;
  tool->SetInput(layer);
  tool->DoIt();
  TElement* out = tool->GetOutput();
  ASSERT_NE(out, nullptr);
  EXPECT_TRUE(out->Is<TPointCollection>());
  EXPECT_TRUE(out->IsOwnedBy(tool));
  ASSERT_EQ(out->AsEntity()->GetCount(), 2);
  // Positions in the source layer of the lines behind output points 0 and 1.
  const int from[] = {1, 3};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    auto* line = layer->GetElement(from[i])->As<TMavelLineElement>();
    auto* point = out->AsEntity()->GetElement(i)->As<TMavelPointElement>();
    ASSERT_NE(point, nullptr);
    EXPECT_EQ(point->Znacka, line->Symbol);
    EXPECT_EQ(point->Barva, line->Barva);
    EXPECT_EQ(point->Druh, 41);
    TGeometry* g = point->GetGeometry();
    ASSERT_NE(g, nullptr);
    EXPECT_TRUE(g->Is<TPointElement>());
    EXPECT_DOUBLE_EQ(g->GetX(), line->GetX());
    EXPECT_DOUBLE_EQ(g->GetY(), line->GetY());
    // The symbol stands across the line, a quarter turn on from the line's own angle.
    EXPECT_DOUBLE_EQ(g->Angle, line->GetGeometry()->Angle + std::numbers::pi / 2);
  }
  // The line (0, 0) - (0, 10) - (10, 10) has its middle at its corner.
  TGeometry* corner = out->AsEntity()->GetElement(0)->As<TGeometryElement>()->GetGeometry();
  EXPECT_DOUBLE_EQ(corner->GetX(), 0);
  EXPECT_DOUBLE_EQ(corner->GetY(), 10);
  // The box is that of the points: the middle of (20, 0) - (30, 10) is at x 25, while the line
  // itself reaches 30.
  EXPECT_EQ(out->As<TRectEntity>()->GetMaxX(), 25);

  // A second run adds to the same output; a group past 16 bits wraps.
  tool->Group = 65536 + 7;
  // The group is now 65543, and 65543 less 65536 leaves 7. The run adds two more points to the two
  // already there, so the element at index 3 comes from this run.
  tool->DoIt();
  ASSERT_EQ(out->AsEntity()->GetCount(), 4);
  EXPECT_EQ(out->AsEntity()->GetElement(3)->As<TMavelPointElement>()->Druh, 7);
}

// Without an input no output collection is made. An output that is not an entity is left as given,
// neither filled nor replaced by a new collection.
TEST_F(ExtractSymbolsTest, NoLayerNoPoints) {
  auto* tool = MakeTool<TExtractSymbolsFromLines>();
  tool->DoIt();
  EXPECT_EQ(tool->GetOutput(), nullptr);
  auto* layer = NewNamed<TPolyLineCollection>(holder, "LINIE");
  auto* coordinate = new T2DCoordinate();
  holder->SetNextElement(coordinate);
  tool->SetInput(layer);
  tool->SetOutput(coordinate);
  tool->DoIt();
  EXPECT_EQ(tool->GetOutput(), coordinate);
}

}  // namespace
}  // namespace sulka::testing
