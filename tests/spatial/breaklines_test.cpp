// Breaks and joins in line networks: nodes by branch count, features at
// nodes, and lines merged through two-branch nodes.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "geometry/features.h"
#include "geometry/page.h"
#include "geometry/projection.h"
#include "geometry/spatial/breaklines.h"
#include "geometry/spatial/nodes.h"
#include "spatial_fixture.h"

namespace sulka {

// The block format's line feature as far as the joining reads it; the real
// one lives in the exchange module, which is found by this class name.
class TMavelLineElement : public TGeometryElement {
  SULKA_CLASS(TMavelLineElement, TGeometryElement)
 public:
  TMavelLineElement() = default;
  // In the joining cases below, features of different Druh stay two whatever else they share.
  int32_t Druh = 0;
  // Unequal values keep two lines apart unless the P switch is given.
  int32_t Presnost = 0;
  // Zero stands for no symbol. Two lines that both carry one stay apart; if one does, its feature
  // is the one that survives.
  int32_t Symbol = 0;
};
SULKA_DEFINE_CLASS(TMavelLineElement, "T_Tests") {
  // The names given here are how the fields can be reached without knowing this class. The same
  // member is named twice because there is no separate accessor.
  b.Integer<&TMavelLineElement::Druh, &TMavelLineElement::Druh>("Druh");
  b.Integer<&TMavelLineElement::Presnost, &TMavelLineElement::Presnost>("Presnost");
  b.Integer<&TMavelLineElement::Symbol, &TMavelLineElement::Symbol>("Symbol");
}

namespace testing {
namespace {

using Line = std::vector<XY>;

// A null output, or one that is no entity, gives an empty list, just as an output without nodes
// does. A test that must tell these apart has to check the output itself.
std::vector<std::pair<double, double>> NodePositions(TElement* out) {
  std::vector<std::pair<double, double>> at;
  if (TEntity* e = out ? out->AsEntity() : nullptr)
    for (TElement* c : e->Children())
      if (auto* n = c ? c->As<TNode>() : nullptr) at.emplace_back(n->GetNodeX(), n->GetNodeY());
  // Pairs sort by x, then y, so expected lists must be written in that order and the order of the
  // output's children does not matter.
  std::sort(at.begin(), at.end());
  return at;
}

std::vector<XY> Vertices(const TPolyLineElement* l) {
  std::vector<XY> v;
  for (const TPointRec& p : l->Points()) v.push_back({p.X, p.Y});
  return v;
}

// Coordinates are compared exactly, without a tolerance. The test data uses small whole numbers,
// which doubles hold exactly.
bool SameVertices(const std::vector<XY>& a, const std::vector<XY>& b) {
  // The loop indexes both lists by the length of the first, so unequal lengths must leave here.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].x != b[i].x || a[i].y != b[i].y) return false;
  return true;
}

// The vertices read either way round, the one that starts lower.
std::vector<XY> Canonical(std::vector<XY> v) {
  std::vector<XY> r(v.rbegin(), v.rend());
  // The key reads the first and last vertex, so the line must not be empty. For (10,0),(0,0) the
  // keys are {10,0,0} as given and {0,0,10} reversed, so the reversed reading wins.
  auto key = [](const std::vector<XY>& x) { return std::vector<double>{x.front().x, x.front().y, x.back().x}; };
  // A closed line has the same key both ways and is returned as it came. Its start vertex and
  // direction therefore count in a comparison.
  return key(r) < key(v) ? r : v;
}

// A main tool that keeps the captions of progress starts.
class TCaptionRecorder : public TTechnology {
  SULKA_CLASS(TCaptionRecorder, TTechnology)
 public:
  TCaptionRecorder() = default;
  // Grows with each progress start until a test clears it.
  std::vector<std::string> captions;
  // Listens without consuming: the message goes on to the base class with its handled flag
  // untouched.
  void HandleMessage(TFenraMessage*& msg, bool& handled) override {
    // Both the type and the number must match, since a progress message can carry another number
    // than 10. The null test on p comes first.
    if (auto* p = msg->As<TProgressMessage>(); p && msg->Message == 10) captions.push_back(p->ProcessName);
    TTechnology::HandleMessage(msg, handled);
  }
};
SULKA_DEFINE_CLASS(TCaptionRecorder, "T_Tests") {}

class BreakLinesTest : public SpatialWorldTest {
 protected:
  // GoogleTest calls this before each test, so the line feature is registered by the time a
  // joining tool looks for its class.
  void SetUp() override {
    SpatialWorldTest::SetUp();
    RegisterElementClass(TMavelLineElement::StaticClass());
  }
};

// A T at (10,0) with free ends at (0,0), (20,0), (10,10); a chain through
// (40,0) with free ends at (30,0) and (50,0).
const std::vector<Line> kNetwork = {
    {{0, 0}, {10, 0}}, {{10, 0}, {20, 0}}, {{10, 0}, {10, 10}}, {{30, 0}, {40, 0}}, {{40, 0}, {50, 0}}};

// Each row sets the number of branches asked for and states both the nodes found and the number
// the tool holds afterwards.
TEST_F(BreakLinesTest, NodesByTheirNumberOfBranches) {
  using P = std::vector<std::pair<double, double>>;
  struct Case {
    int32_t connections;
    bool allNodes;
    // The tool corrects its own setting: without AllNodes, 0 and -3 become 1, a search for free
    // ends, and with AllNodes the number becomes 0.
    int32_t connectionsAfter;
    P nodes;
  };
  // Sorted by x, then y, to match what NodePositions returns.
  const P freeEnds = {{0, 0}, {10, 10}, {20, 0}, {30, 0}, {50, 0}};
  // The network has seven distinct points: five with one branch, (40,0) with two and (10,0) with
  // three. Asking for four therefore finds nothing, and AllNodes gives all seven.
  const Case cases[] = {
      {0, false, 1, freeEnds},
      {1, false, 1, freeEnds},
      {-3, false, 1, freeEnds},
      {2, false, 2, {{40, 0}}},
      {3, false, 3, {{10, 0}}},
      {4, false, 4, {}},
      {3, true, 0, {{0, 0}, {10, 0}, {10, 10}, {20, 0}, {30, 0}, {40, 0}, {50, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.connections << (c.allNodes ? " all" : ""));
    // Layer and tool are new for each row, because a run writes back to ConnectionsNumber.
    Owned<TPolyLineString> layer(LineLayer(kNetwork));
    Owned<TFindBreakLineConnections> tool(new TFindBreakLineConnections());
    tool->ConnectionsNumber = c.connections;
    tool->AllNodes = c.allNodes;
    tool->SetInput(layer.get());
    tool->DoIt();
    EXPECT_EQ(tool->ConnectionsNumber, c.connectionsAfter);
    EXPECT_EQ(NodePositions(tool->GetOutput()), c.nodes);
    // The layer keeps its lines; the nodes keep theirs.
    EXPECT_EQ(layer->GetCount(), 5);
    TEntity* out = tool->GetOutput() ? tool->GetOutput()->AsEntity() : nullptr;
    // Even the row that finds no nodes must give an output entity, which the position check above
    // would not notice.
    ASSERT_NE(out, nullptr);
    for (TElement* e : out->Children()) {
      auto* n = e->As<TNode>();
      ASSERT_NE(n, nullptr);
      // With AllNodes the count differs from node to node, so the rows that ask for one number are
      // the ones tested here.
      EXPECT_EQ(n->GetBranchCount(), c.allNodes ? n->GetBranchCount() : c.connectionsAfter);
      // No branch leads to a node that went with the line-end tree.
      for (TElement* b : n->Children()) {
        // A branch may have no other node. The free end (0,0), for example, leads to (10,0), which
        // is not part of a free-end result.
        if (auto* branch = b->As<TNodeBranch>(); branch && branch->GetOtherNode()) {
          EXPECT_GE(out->IndexOf(branch->GetOtherNode()), 0);
        }
      }
    }
    // The output outlives the tool's handling of it and is freed by the test, separately from the
    // tool.
    out->Free();
  }
}

// The page covers x from 30 to 70 and y from -10 to 10. The T lies wholly outside, (30,0) is on
// the border, and (40,0) and (50,0) are inside.
TEST_F(BreakLinesTest, ByProjectionKeepsOnlyNodesStrictlyInsideThePage) {
  Owned<TPolyLineString> layer(LineLayer(kNetwork));
  Owned<T_Page> page(new T_Page());
  page->PageRect = {0, 0, 400, 200};
  // 400 units at 10000 to the metre are 0.04 m of paper, which at a scale of 1000 is 40 m of
  // ground; 200 units give 20 m.
  page->SetResolution(10000, 10000);
  Owned<TPageProjection> projection(new TPageProjection());
  projection->Recalculate({50, 0}, page.get(), 1000);  // 40 x 20 m around (50, 0)
  TRectRec r{};
  projection->GetPageModelRect(r);
  // Must hold exactly. If the edge came out a little lower, (30,0) would be inside and the strict
  // comparison would go untested.
  ASSERT_EQ(r.MinX, 30);  // the free end (30, 0) lies on the border
  Owned<TFindBreakLineConnections> tool(new TFindBreakLineConnections());
  // The two nodes expected have two branches and one branch, so a search by number could not
  // return both.
  tool->AllNodes = true;
  tool->ByProjection = true;
  // The tool gets a plain pointer. The projection is declared before the tool and so is destroyed
  // after it.
  tool->SetProjection(projection.get());
  tool->SetInput(layer.get());
  tool->DoIt();
  EXPECT_EQ(NodePositions(tool->GetOutput()), (std::vector<std::pair<double, double>>{{40, 0}, {50, 0}}));
  tool->GetOutput()->Free();
}

TEST_F(BreakLinesTest, CaptionsOfTheSearch) {
  struct Case {
    int32_t connections;
    bool allNodes;
    const char* caption;
  };
  // The last row shows that AllNodes decides the caption even when a number is set.
  const Case cases[] = {{0, false, "Volné konce"}, {3, false, "Uzly s počtem 3"}, {2, true, "Uzly"}};
  // Progress shows above 100 lines.
  std::vector<Line> many;
  // Segments of length 5 start every 10 units, 0 to 5, 10 to 15 and so on, so none touch and every
  // end is free.
  for (int i = 0; i < 101; ++i) many.push_back({{i * 10.0, 0}, {i * 10.0 + 5, 0}});
  // Not held by an Owned, because the world takes charge of its main tool.
  auto* recorder = new TCaptionRecorder();
  world->SetMainTool(recorder);  // the world frees the one before
  // The fixture's pointer named the main tool just replaced, so it must not be used any more.
  main = nullptr;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption);
    // Without this, front() would still return the caption of the first row.
    recorder->captions.clear();
    Owned<TPolyLineString> layer(LineLayer(many));
    Owned<TFindBreakLineConnections> tool(new TFindBreakLineConnections());
    tool->ConnectionsNumber = c.connections;
    tool->AllNodes = c.allNodes;
    tool->SetInput(layer.get());
    tool->DoIt();
    // Messages still waiting must reach the recorder before its captions are read.
    Deliver();
    // Ends the test here, since front() on an empty vector is undefined.
    ASSERT_FALSE(recorder->captions.empty());
    EXPECT_EQ(recorder->captions.front(), c.caption);
    tool->GetOutput()->Free();
  }
}

TEST_F(BreakLinesTest, FeaturesAtTheNodesFoundEachOnce) {
  auto* layer = new TPolyLineCollection();
  // Builds a feature with its line as geometry and hands it to the layer. The returned pointer
  // serves only to compare identities.
  auto feature = [layer](const char* name, const Line& l) {
    auto* f = new TGeometryElement();
    f->SetName(name);
    f->SetGeometry(MakeFrom<TPolyLineElement>(l));
    layer->AddElement(f);
    return f;
  };
  TGeometryElement* lone = feature("lone", {{0, 0}, {10, 0}});
  TGeometryElement* left = feature("left", {{20, 0}, {30, 0}});
  // Left and right share (30,0), which has two branches and so is no free end.
  TGeometryElement* right = feature("right", {{30, 0}, {40, 0}});
  Owned<TFindBreakLineConnections> finder(new TFindBreakLineConnections());
  finder->SetInput(layer);
  finder->DoIt();  // free ends: lone twice, left once, right once
  TElement* nodes = finder->GetOutput();
  // The free ends are (0,0), (10,0), (20,0) and (40,0). Two of them belong to lone, which must
  // still appear once in the result.
  ASSERT_EQ(NodePositions(nodes).size(), 4u);
  Owned<TFindLinesInNodesForEntity> tool(new TFindLinesInNodesForEntity());
  tool->SetInput(nodes);
  tool->SetLinesEntity(layer);
  tool->DoIt();
  TEntity* out = tool->GetOutput() ? tool->GetOutput()->AsEntity() : nullptr;
  ASSERT_NE(out, nullptr);
  std::vector<TElement*> found(out->Children().begin(), out->Children().end());
  // Sorting by address makes the order irrelevant. Duplicates are kept, so a feature found twice
  // would make the lists differ.
  std::sort(found.begin(), found.end());
  std::vector<TElement*> want{lone, left, right};
  std::sort(want.begin(), want.end());
  EXPECT_EQ(found, want);
  out->Free();

  // Without features, the lines themselves.
  Owned<TPolyLineString> lines(LineLayer({{{0, 0}, {10, 0}}}));
  Owned<TFindBreakLineConnections> finder2(new TFindBreakLineConnections());
  finder2->SetInput(lines.get());
  finder2->DoIt();
  // The same tool runs a second time, so both the nodes and the lines must be replaced first.
  tool->SetInput(finder2->GetOutput());
  tool->SetLinesEntity(lines.get());
  tool->DoIt();
  out = tool->GetOutput()->AsEntity();
  // Both ends of the line are among the nodes, yet it is listed once.
  ASSERT_EQ(out->GetCount(), 1);
  // The result holds the layer's own line, not a copy.
  EXPECT_EQ(out->GetElement(0), lines->GetElement(0));
  out->Free();
  finder2->GetOutput()->Free();
  nodes->Free();
  layer->Free();
}

// The tool changes the layer itself, so the result is read from the input and not from an output.
TEST_F(BreakLinesTest, SimpleLinesJoinThroughTwoBranchNodes) {
  struct Case {
    const char* what;
    std::vector<Line> lines;
    std::vector<std::vector<XY>> result;  // each line read from its lower start
  };
  // In the first row (10,0) and (20,0) have two branches each. The middle line is turned round and
  // each shared vertex is kept once, giving five vertices. In the last row (10,0) dissolves, while
  // (20,0) has three branches and stays.
  const Case cases[] = {
      {"three lines end to end, the middle one reversed",
       {{{0, 0}, {10, 0}}, {{20, 0}, {15, 1}, {10, 0}}, {{20, 0}, {30, 0}}},
       {{{0, 0}, {10, 0}, {15, 1}, {20, 0}, {30, 0}}}},
      {"first line runs towards the node from the far side",
       {{{10, 0}, {0, 0}}, {{10, 0}, {20, 0}}},
       {{{0, 0}, {10, 0}, {20, 0}}}},
      {"a ring of two lines",
       {{{0, 0}, {10, 0}, {10, 10}}, {{10, 10}, {0, 10}, {0, 0}}},
       {{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}}},
      {"a T junction stays",
       {{{0, 0}, {10, 0}}, {{10, 0}, {20, 0}}, {{10, 0}, {10, 10}}},
       {{{0, 0}, {10, 0}}, {{10, 0}, {10, 10}}, {{10, 0}, {20, 0}}}},
      {"a chain into a T",
       {{{0, 0}, {10, 0}}, {{10, 0}, {20, 0}}, {{20, 0}, {20, 10}}, {{20, 0}, {30, 0}}},
       {{{0, 0}, {10, 0}, {20, 0}}, {{20, 0}, {20, 10}}, {{20, 0}, {30, 0}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Owned<TPolyLineString> layer(LineLayer(c.lines));
    Owned<TJoinSimpleLines> tool(new TJoinSimpleLines());
    tool->SetInput(layer.get());
    tool->DoIt();
    std::vector<std::vector<XY>> got;
    for (TElement* e : layer->Children()) {
      auto* l = e->As<TPolyLineElement>();
      ASSERT_NE(l, nullptr);
      // The direction of a joined line is left open, so got and want both go through Canonical.
      got.push_back(Canonical(Vertices(l)));
      // The box follows the vertices.
      double minX = 1e30, maxX = -1e30;
      for (const TPointRec& p : l->Points()) {
        minX = std::min(minX, p.X);
        maxX = std::max(maxX, p.X);
      }
      // A joined line must get a new box: in the first row it has to reach from 0 to 30, wider
      // than any of the three lines had.
      EXPECT_EQ(l->GetMinX(), minX);
      EXPECT_EQ(l->GetMaxX(), maxX);
      // No node is left holding a line.
      for (int i = 0; i < l->GetOwnersCount(); ++i) EXPECT_EQ(l->GetOwner(i)->As<TNode>(), nullptr);
    }
    // Orders lines by their two ends. No two lines of one row share both ends, so the order is
    // definite.
    auto byEnds = [](const std::vector<XY>& a, const std::vector<XY>& b) {
      return std::make_tuple(a.front().x, a.front().y, a.back().x, a.back().y) <
             std::make_tuple(b.front().x, b.front().y, b.back().x, b.back().y);
    };
    std::vector<std::vector<XY>> want;
    for (const auto& r : c.result) want.push_back(Canonical(r));
    std::sort(got.begin(), got.end(), byEnds);
    std::sort(want.begin(), want.end(), byEnds);
    // Equal sizes are required before the loop indexes both lists.
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) EXPECT_TRUE(SameVertices(got[i], want[i])) << i;
  }
}

// A join frees one of the two features and gives the other the whole line. Which one is left shows
// how the attributes decide.
TEST_F(BreakLinesTest, BlockLinesJoinByTheirAttributes) {
  struct Feat {
    Line line;
    int32_t druh, presnost, symbol;
    bool ref;  // in RefLines rather than the input
  };
  struct Case {
    const char* what;
    std::vector<Feat> features;
    const char* switches;
    bool joinRef;
    std::vector<int> survivors;  // indexes of the features left
  };
  // Branch order at (10,0): the line going west comes first.
  const Line west{{0, 0}, {10, 0}};
  // Goes on from where west ends, so both lines run the same way through (10,0).
  const Line eastOut{{10, 0}, {20, 0}};
  // Ends at (10,0) as west does, so the two meet head on.
  const Line eastIn{{20, 0}, {10, 0}};
  // With nothing else to decide, the first branch's feature survives. A symbol on the second alone
  // reverses that, and JoinRefLines does not: a reference line as first branch is kept.
  const Case cases[] = {
      {"equal kinds join", {{west, 1, 1, 0, false}, {eastOut, 1, 1, 0, false}}, "", false, {0}},
      {"different kinds never join", {{west, 1, 1, 0, false}, {eastOut, 2, 1, 0, false}}, "", false, {0, 1}},
      {"both with a symbol never join", {{west, 1, 1, 5, false}, {eastOut, 1, 1, 6, false}}, "", false, {0, 1}},
      {"the second's symbol keeps the second", {{west, 1, 1, 0, false}, {eastOut, 1, 1, 6, false}}, "", false, {1}},
      {"the first's symbol keeps the first", {{west, 1, 1, 4, false}, {eastOut, 1, 1, 0, false}}, "", false, {0}},
      {"different accuracy stays apart", {{west, 1, 1, 0, false}, {eastOut, 1, 2, 0, false}}, "", false, {0, 1}},
      {"different accuracy joins with P", {{west, 1, 1, 0, false}, {eastOut, 1, 2, 0, false}}, "p", false, {0}},
      {"D joins lines running on", {{west, 1, 1, 0, false}, {eastOut, 1, 1, 0, false}}, "d", false, {0}},
      {"D keeps lines meeting head on", {{west, 1, 1, 0, false}, {eastIn, 1, 1, 0, false}}, "d", false, {0, 1}},
      {"without D head on joins", {{west, 1, 1, 0, false}, {eastIn, 1, 1, 0, false}}, "", false, {0}},
      {"a reference line as second branch stays", {{west, 1, 1, 0, false}, {eastOut, 1, 1, 0, true}}, "", false,
       {0, 1}},
      {"a reference line as first branch stays", {{west, 1, 1, 0, true}, {eastOut, 1, 1, 0, false}}, "", false,
       {0, 1}},
      {"a reference line as second branch joins with JoinRefLines",
       {{west, 1, 1, 0, false}, {eastOut, 1, 1, 0, true}}, "", true, {0}},
      {"a reference line as first branch joins with JoinRefLines",
       {{west, 1, 1, 0, true}, {eastOut, 1, 1, 0, false}}, "", true, {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto* input = new TPolyLineCollection();
    auto* refs = new TPolyLineCollection();
    // These references turn null when their feature is freed, which is how the survivors are told
    // after the run.
    std::vector<ElementRef<TElement>> features;
    std::vector<TPointRec> refPoints;
    for (const Feat& f : c.features) {
      auto* e = new TMavelLineElement();
      e->Druh = f.druh;
      e->Presnost = f.presnost;
      e->Symbol = f.symbol;
      e->SetGeometry(MakeFrom<TPolyLineElement>(f.line));
      // The offset of 1 keeps the points distinct: west gets (1,1) and eastOut (11,1), so it shows
      // whose point was kept.
      e->GetRefPoint()->SetX(f.line.front().x + 1);
      e->GetRefPoint()->SetY(f.line.front().y + 1);
      // Copied now, because the feature may be gone after the run.
      refPoints.push_back({e->GetRefPoint()->GetX(), e->GetRefPoint()->GetY()});
      (f.ref ? refs : input)->AddElement(e);
      features.emplace_back(e);
    }
    auto* tool = new TJoinMavelLines();
    tool->SetRefLines(refs);
    tool->JoinRefLines = c.joinRef;
    tool->SetNextSwitch(c.switches);
    tool->SetInput(input);
    tool->DoIt();
    std::vector<int> survivors;
    for (size_t i = 0; i < features.size(); ++i)
      if (features[i].get()) survivors.push_back(static_cast<int>(i));
    EXPECT_EQ(survivors, c.survivors);
    // Both counts are checked so that a failed expectation above does not lead to reading a
    // feature that is missing or not the joined one.
    if (c.survivors.size() == 1 && survivors.size() == 1) {
      auto* kept = features[static_cast<size_t>(survivors[0])].get()->As<TMavelLineElement>();
      auto* line = kept->GetGeometry()->As<TPolyLineElement>();
      EXPECT_TRUE(SameVertices(Canonical(Vertices(line)), {{0, 0}, {10, 0}, {20, 0}}));
      // The kept feature's reference point stays where it was.
      EXPECT_EQ(kept->GetRefPoint()->GetX(), refPoints[static_cast<size_t>(survivors[0])].X);
      EXPECT_EQ(kept->GetRefPoint()->GetY(), refPoints[static_cast<size_t>(survivors[0])].Y);
      // The freed feature must have left its collection too, whichever of the two held it.
      EXPECT_EQ(input->GetCount() + refs->GetCount(), 1);
    }
    // The working layer lets the features go after the run.
    EXPECT_EQ(tool->GetWorkLayer()->GetCount(), 0);
    tool->Free();
    refs->Free();
    input->Free();
  }
}

// Argument names do not depend on the position, so any number of switches can follow each other.
TEST_F(BreakLinesTest, EverySwitchArgumentGoesToNextSwitch) {
  Owned<TJoinMavelLines> tool(new TJoinMavelLines());
  EXPECT_EQ(tool->GetArgumentName(0), "NextSwitch");
  EXPECT_EQ(tool->GetArgumentName(3), "NextSwitch");
  // An unknown switch is ignored and leaves both settings off.
  tool->SetNextSwitch("x");
  EXPECT_FALSE(tool->SameDirection);
  EXPECT_FALSE(tool->IgnorePresnost);
  // A longer word with a capital works like the plain "d" used in the joining cases.
  tool->SetNextSwitch("Dalsi");
  EXPECT_TRUE(tool->SameDirection);
  tool->SetNextSwitch("presnost");
  EXPECT_TRUE(tool->IgnorePresnost);
}

}  // namespace
}  // namespace testing
}  // namespace sulka
