// Noding and joining lines and writing them back: the layer after a run,
// segment lists, division of long segments, the protocol file, and the
// node structure's pseudo-node joins and broken faces.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "core/elements/classbuilder.h"
#include "core/elements/message.h"
#include "core/files/objectfile.h"
#include "core/files/objectloader.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"
#include "geometry/spatial/areasfromlines.h"
#include "geometry/spatial/faces.h"
#include "geometry/spatial/joinlines.h"
#include "geometry/spatial/nodes.h"
#include "geometry/spatial/qtree.h"
#include "geometry/spatial/savelines.h"
#include "spatial_fixture.h"

namespace sulka::testing {
namespace {

using Line = std::vector<XY>;

// Six significant digits are printed, so 25/3 reads 8.33333 and differences far below the snap
// distance disappear. Vertices are joined by commas in the line's own direction, so a reversed
// line gives another text.
std::string Text(const TPolyLineElement* l) {
  std::string s;
  for (const TPointRec& p : l->Points()) s += fmt::format("{}{:g} {:g}", s.empty() ? "" : ",", p.X, p.Y);
  return s;
}

// The distinct lines of the layer as text, sorted.
std::vector<std::string> Lines(const TEntity* layer) {
  // Lines with the same text fall together here, so a test that cares about their number must
  // count the layer's children as well. The order is that of text, where "16 0" comes before "8
  // 0".
  std::set<std::string> out;
  for (TElement* e : layer->Children())
    if (auto* l = e ? e->As<TPolyLineElement>() : nullptr) out.insert(Text(l));
  return {out.begin(), out.end()};
}

// A container that records the parts announced to it (message 64) and the
// Angle of the announcing line at that moment.
class TPartRecorder : public TRectEntity {
  SULKA_CLASS(TPartRecorder, TRectEntity)
 public:
  TPartRecorder() = default;
  struct Part {
    std::string line;
    // 0 when the part runs as the announcing line does, 1 when it runs the other way, and -1 when
    // the sender is no line.
    double angle;
  };
  std::vector<Part> parts;
  // Message 64 is consumed here and does not reach the base class; all others are passed on. The
  // line is stored as text, so later changes to it do not alter the record.
  void HandleMessage(TFenraMessage*& msg, bool& handled) override {
    if (msg->Message == 64) {
      auto* part = msg->GetData() ? msg->GetData()->As<TPolyLineElement>() : nullptr;
      auto* from = msg->GetSender() ? msg->GetSender()->As<TPolyLineElement>() : nullptr;
      parts.push_back({part ? Text(part) : std::string(), from ? from->Angle : -1});
      handled = true;
      return;
    }
    TRectEntity::HandleMessage(msg, handled);
  }
};

class JoinLinesTest : public SpatialWorldTest {
 protected:
  // Runs the join on the layer in place. Callers read the result from the layer, since the tool's
  // output is the search tree.
  void Join(TPolyLineString* layer, double snap, bool onlyEnds = false, double minLength = 0) {
    TJoinLines join;
    join.SnapDistance = snap;
    join.OnlyEnds = onlyEnds;
    join.MinLength = minLength;
    join.SetInput(layer);
    join.DoIt();
    // Waiting messages are delivered while the tool and its tree still exist.
    Deliver();
    // The tree is left to the caller and may be missing.
    if (TElement* tree = join.GetOutput()) tree->Free();
  }
};

// A layer whose stored box no longer covers its lines (they moved since)
// is joined all the same: the search tree is sized from the lines.
TEST_F(JoinLinesTest, AStaleBoxOfTheLayerLeavesNoLineOut) {
  Owned<TPolyLineString> layer(LineLayer({{{0, 0}, {2, 2}}, {{0, 2}, {2, 0}}}));
  TRectangle* box = layer->GetRectangle();
  box->Reset();
  // The box now spans 100 to 101 while the lines lie between 0 and 2, so a tree sized from it
  // would hold neither.
  box->ExtendByXY(100, 100);
  box->ExtendByXY(101, 101);
  Join(layer.get(), 0.01);
  EXPECT_EQ(Lines(layer.get()), (std::vector<std::string>{"0 0,1 1", "0 2,1 1", "1 1,2 0", "1 1,2 2"}));
}

struct JoinCase {
  const char* name;
  std::vector<Line> lines;  // the last one is handled first
  double snap;
  bool onlyEnds;
  // Parts of this length or shorter are dropped.
  double minLength;
  std::vector<std::string> expected;
};

TEST_F(JoinLinesTest, LayersAfterARun) {
  // In the first row the end is about 0.0058 from (1,0), within 0.01, and moves there because the
  // line listed last is already old. In the row just beyond the snap distance the gap is 0.015.
  // For the minimum length of 5, the part from (0,0) to (5,0) is exactly 5 long and goes, while
  // 5.001 stays.
  const std::vector<JoinCase> cases = {
      {"an end 0.005 from an old end lands on it",
       {{{0, 0}, {0.995, 0.003}}, {{1, 0}, {2, 0}}}, 0.01, false, 0, {"0 0,1 0", "1 0,2 0"}},
      {"crossing lines meet at a new vertex and break there",
       {{{0, 0}, {2, 2}}, {{0, 2}, {2, 0}}}, 0.01, false, 0, {"0 0,1 1", "0 2,1 1", "1 1,2 0", "1 1,2 2"}},
      {"an end beside the middle of an old segment breaks the old line at the foot",
       {{{1, 0.005}, {1, 1}}, {{0, 0}, {2, 0}}}, 0.01, false, 0, {"0 0,1 0", "1 0,1 1", "1 0,2 0"}},
      {"a line through an old line's end breaks there",
       {{{0, 0}, {2, 0}}, {{1, 0}, {1, 1}}}, 0.01, false, 0, {"0 0,1 0", "1 0,1 1", "1 0,2 0"}},
      {"close consecutive vertices merge into the later one",
       {{{0, 0}, {1, 0}, {1.004, 0}, {2, 0}}}, 0.01, false, 0, {"0 0,1.004 0,2 0"}},
      {"only the ends: inner vertices stay",
       {{{0, 0}, {1, 0}, {1.004, 0}, {2, 0}}}, 0.01, true, 0, {"0 0,1 0,1.004 0,2 0"}},
      {"equal consecutive vertices merge also with only the ends",
       {{{0, 0}, {1, 0}, {1, 0}, {2, 0}}}, 0.01, true, 0, {"0 0,1 0,2 0"}},
      {"a stretch over an old line is dropped, the rest kept",
       {{{1, 0}, {2, 0}, {3, 0}}, {{0, 0}, {1, 0}, {2, 0}}}, 0.01, false, 0, {"0 0,1 0", "1 0,2 0", "2 0,3 0"}},
      {"the same stretch the other way round",
       {{{3, 0}, {2, 0}, {1, 0}}, {{0, 0}, {1, 0}, {2, 0}}}, 0.01, false, 0, {"0 0,1 0", "1 0,2 0", "3 0,2 0"}},
      {"a part no longer than the minimum length is dropped",
       {{{5, -10}, {5, 10}}, {{0, 0}, {20, 0}}}, 0.01, false, 5, {"5 -10,5 0", "5 0,20 0", "5 0,5 10"}},
      {"a part just longer than the minimum length is kept",
       {{{5.001, -10}, {5.001, 10}}, {{0, 0}, {20, 0}}}, 0.01, false, 5,
       {"0 0,5.001 0", "5.001 -10,5.001 0", "5.001 0,20 0", "5.001 0,5.001 10"}},
      {"lines touching nothing stay as they are",
       {{{0, 0}, {1, 0}}, {{0, 5}, {1, 5}}}, 0.01, false, 0, {"0 0,1 0", "0 5,1 5"}},
      // Lines meeting only end to end are left as they are without the full
      // comparison; whatever else comes near must still get it.
      {"lines meeting end to end stay as they are",
       {{{1, 0}, {2, 1}, {3, 1}}, {{0, 0}, {1, 0}}, {{1, 0}, {1, -1}}}, 0.01, false, 0,
       {"0 0,1 0", "1 0,1 -1", "1 0,2 1,3 1"}},
      {"an end on an old line's inner vertex breaks the old line there",
       {{{1, 0}, {1, 1}}, {{0, 0}, {1, 0}, {2, 0}}}, 0.01, false, 0, {"0 0,1 0", "1 0,1 1", "1 0,2 0"}},
      {"a line meeting an old end whose other end lies beside the old line",
       {{{2, 0}, {1, 1}, {1, 0.005}}, {{0, 0}, {2, 0}}}, 0.01, false, 0, {"0 0,1 0", "1 0,2 0", "2 0,1 1,1 0"}},
      {"an end just beyond the snap distance of an old end stays",
       {{{0, 0}, {0.985, 0}}, {{1, 0}, {2, 0}}}, 0.01, false, 0, {"0 0,0.985 0", "1 0,2 0"}},
  };
  for (const JoinCase& c : cases) {
    SCOPED_TRACE(c.name);
    Owned<TPolyLineString> layer(LineLayer(c.lines));
    Join(layer.get(), c.snap, c.onlyEnds, c.minLength);
    // Expected lists must be in text order, since Lines returns them sorted.
    EXPECT_EQ(Lines(layer.get()), c.expected);
  }
}

// A vertex as text with its height and tag where it has them.
std::string VertexText(const TPolyLineElement* l, int i) {
  std::string s = fmt::format("{:g} {:g}", l->GetCoordX(i), l->GetCoordY(i));
  // A height of -1 means that the vertex has none, and it is left out of the text.
  if (const double z = l->GetCoordZ(i); z != -1) s += fmt::format(" z{:g}", z);
  // Tag 0 likewise counts as no tag.
  if (const uint8_t cs = l->GetCoordCS(i)) s += fmt::format(" t{}", cs);
  return s;
}

struct CarriedVertex {
  double x, y, z;  // z -1: none
  uint8_t tag;
};

TEST_F(JoinLinesTest, PartsKeepTheHeightsAndTagsOfTheirVertices) {
  // A line of four vertices along y = 0, crossed at x = 1.5 by a plain one.
  const auto along = [](std::vector<double> z, std::vector<uint8_t> tag) {
    // The vertices lie at x = 0 to 3. An empty list means that no vertex has the value; otherwise
    // it must have four entries.
    std::vector<CarriedVertex> v;
    for (int i = 0; i < 4; ++i) v.push_back({double(i), 0, z.empty() ? -1 : z[i], tag.empty() ? uint8_t(0) : tag[i]});
    return v;
  };
  struct Case {
    const char* name;
    std::vector<CarriedVertex> line;
    std::vector<std::string> expected;  // the parts of the crossed line
  };
  // The cut falls between the second and third vertex. The new vertex at 1.5 gets neither height
  // nor tag, even between heights 11 and 12, and the values after it must stay with their own
  // vertices: tag 6 remains at x = 2.
  const std::vector<Case> cases = {
      {"neither heights nor tags", along({}, {}), {"0 0|1 0|1.5 0", "1.5 0|2 0|3 0"}},
      {"tags only", along({}, {0, 3, 0, 7}), {"0 0|1 0 t3|1.5 0", "1.5 0|2 0|3 0 t7"}},
      {"a tag on the first vertex of the second part", along({}, {5, 0, 6, 0}), {"0 0 t5|1 0|1.5 0", "1.5 0|2 0 t6|3 0"}},
      {"heights on every vertex", along({10, 11, 12, 13}, {}),
       {"0 0 z10|1 0 z11|1.5 0", "1.5 0|2 0 z12|3 0 z13"}},
      {"a height on one vertex", along({-1, -1, 5, -1}, {}), {"0 0|1 0|1.5 0", "1.5 0|2 0 z5|3 0"}},
      {"heights and tags", along({10, 11, 12, 13}, {1, 0, 2, 4}),
       {"0 0 z10 t1|1 0 z11|1.5 0", "1.5 0|2 0 z12 t2|3 0 z13 t4"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Owned<TPolyLineString> layer(new TPolyLineString());
    auto* crossed = new TPolyLineElement();
    for (const CarriedVertex& v : c.line) {
      // A height is given only where there is one, so in the row with one height the line starts
      // plain and gains heights at its third vertex.
      if (v.z != -1)
        crossed->AddXYZ(v.x, v.y, v.z);
      else
        crossed->AddXY(v.x, v.y);
      // The tag belongs to the vertex just added, which is the last one.
      if (v.tag) crossed->SetCoordCS(crossed->GetCoordsCount() - 1, v.tag);
    }
    crossed->RecalculateBoundsFromCoords();
    // Added first and so handled second: the line with the values is already old when this one
    // crosses it.
    layer->AddElement(MakeFrom<TPolyLineElement>({{1.5, -1}, {1.5, 1}}));
    layer->AddElement(crossed);
    Join(layer.get(), 0.01);
    std::vector<std::string> parts;
    for (TElement* e : layer->Children()) {
      auto* l = e ? e->As<TPolyLineElement>() : nullptr;
      // Leaves out the halves of the crossing line, which have both ends at x = 1.5. A part of the
      // crossed line has one end there.
      if (!l || (l->GetCoordX(0) == 1.5 && l->GetCoordX(l->GetCoordsCount() - 1) == 1.5)) continue;
      std::string s;
      for (int i = 0; i < l->GetCoordsCount(); ++i) s += (i ? "|" : "") + VertexText(l, i);
      parts.push_back(s);
    }
    // The order of the parts in the layer is not tested.
    std::sort(parts.begin(), parts.end());
    EXPECT_EQ(parts, c.expected);
  }
}

TEST_F(JoinLinesTest, AStretchOverAnOldLineIsAnnouncedWithThatLineAndItsDirection) {
  struct Row {
    const char* name;
    Line newLine;
    // Here the order counts, because the parts are compared one by one as they were announced.
    std::vector<TPartRecorder::Part> parts;  // as the new line's owner receives them
  };
  // In the second row the new line runs from 2 to 1 over the old stretch from 1 to 2. The part
  // announced is the old one, "1 0,2 0", and the 1 tells the owner to read it backwards. The rest
  // is the line's own part, with 0.
  const std::vector<Row> rows = {
      {"same direction", {{1, 0}, {2, 0}, {2, 1}}, {{"1 0,2 0", 0}, {"2 0,2 1", 0}}},
      {"other direction", {{2, 0}, {1, 0}, {1, 1}}, {{"1 0,2 0", 1.0}, {"1 0,1 1", 0}}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    Owned<TPolyLineString> layer(LineLayer({{{0, 0}, {1, 0}, {2, 0}, {3, 0}}}));
    Owned<TPartRecorder> owner(new TPartRecorder());
    auto* line = MakeFrom<TPolyLineElement>(r.newLine);
    // The line has two owners, the recorder and the layer. The recorder is told of the parts
    // because it is an owner.
    owner->AddElement(line);
    layer->InsertElement(0, line);  // handled after the old line
    Join(layer.get(), 0.01);
    EXPECT_EQ(owner->parts.size(), r.parts.size());
    // The shorter length bounds the loop, so a wrong number of parts is reported above without
    // reading past the end.
    for (size_t i = 0; i < std::min(r.parts.size(), owner->parts.size()); ++i) {
      EXPECT_EQ(owner->parts[i].line, r.parts[i].line) << i;
      EXPECT_EQ(owner->parts[i].angle, r.parts[i].angle) << i;
    }
  }
}

TEST_F(JoinLinesTest, ReplacedLinesLeaveALargeLayerAndTheOthersStay) {
  // Many crossings in a layer large enough to be emptied in one pass.
  std::vector<Line> lines;
  for (int i = 0; i < 100; ++i) {
    lines.push_back({{i * 10.0, 0}, {i * 10.0 + 4, 4}});
    lines.push_back({{i * 10.0, 4}, {i * 10.0 + 4, 0}});
    lines.push_back({{i * 10.0, 10}, {i * 10.0 + 4, 10}});
  }
  Owned<TPolyLineString> layer(LineLayer(lines));
  Join(layer.get(), 0.01);
  std::vector<std::string> got = Lines(layer.get());
  EXPECT_EQ(got.size(), 500u);  // four halves per crossing, the free lines as they were
  int live = 0;
  for (TElement* e : layer->Children()) live += e && e->Is<TPolyLineElement>() ? 1 : 0;
  // Every child must be a live line, so replaced lines may leave no empty places behind.
  EXPECT_EQ(live, layer->GetCount());
  // Counted apart from the texts, where doubled lines would go unnoticed.
  EXPECT_EQ(live, 500);
  EXPECT_NE(std::find(got.begin(), got.end(), "0 0,2 2"), got.end());
  // The free line of the last block, i = 99, must come through unchanged.
  EXPECT_NE(std::find(got.begin(), got.end(), "990 10,994 10"), got.end());
}

// The segment of 25 with a limit of 10 needs three pieces of 25/3 each. The vertices are added
// either way; DivideLines decides whether the cuts are also marked as breaks.
TEST_F(JoinLinesTest, LongSegmentsAreCutFromTheirStart) {
  struct Row {
    const char* name;
    bool divideLines;
    int breaks;
  };
  for (const Row& r : {Row{"cuts as breaks", true, 2}, Row{"cuts as vertices only", false, 0}}) {
    SCOPED_TRACE(r.name);
    Owned<TPolyLineElement> line(Make<TPolyLineElement>({{0, 0}, {25, 0}}));
    TCreateLinesAbscEntity create;
    create.SetInput(line.get());
    create.DoIt();
    // The list is the output of the first tool and is owned here. The second tool then works on it
    // and on the line in place.
    Owned<TLinesAbscEntity> list(static_cast<TLinesAbscEntity*>(create.GetOutput()));
    TDivideAbscs divide;
    divide.MaxOutputAbscLength = 10;
    divide.DivideLines = r.divideLines;
    divide.SetInput(list.get());
    divide.DoIt();
    // The line itself is still one line of four vertices, even when the cuts are breaks.
    EXPECT_EQ(line->GetCoordsCount(), 4);
    EXPECT_NEAR(line->GetCoordX(1), 25.0 / 3, 1e-12);
    EXPECT_NEAR(line->GetCoordX(2), 50.0 / 3, 1e-12);
    int breaks = 0;
    // IsNewEnd marks where a line is to be broken. Two inner cuts give two marks.
    for (int i = 0; i < list->GetCount(); ++i) breaks += list->At(i)->IsNewEnd ? 1 : 0;
    EXPECT_EQ(breaks, r.breaks);
    EXPECT_EQ(list->GetCount(), 3);
  }
}

// A feature read from a source: its lines' "ObjectRegister" names the source.
class TSourcedFeature : public TGeometryElement {
  SULKA_CLASS(TSourcedFeature, TGeometryElement)
 public:
  TSourcedFeature() = default;
  // Not owned: whoever sets it must keep the source alive as long as the feature uses it.
  TElement* Source = nullptr;
  TElement* GetSource() const { return Source; }
};
SULKA_DEFINE_CLASS(TSourcedFeature, "T_TestFeatures") {
  // Published with a getter alone, so the source can be read by name but is set through the field.
  b.Object<TElement, &TSourcedFeature::GetSource>("ObjectRegister");
}

// The settings of a run that only matter in some layers: fixed lines taken
// as old from the start, lines of one source left alone, a line compared
// with itself, and long segments cut (on a grid, and as breaks or not).
TEST_F(JoinLinesTest, SettingsOfARun) {
  struct Row {
    const char* name;
    std::vector<Line> lines;  // the last one is handled first
    std::vector<Line> fixed;
    // Each line's source, in order; empty: none. Equal letters, one source.
    std::string sources;
    bool onlyDifferentSource = false;
    bool selfTest = false;
    // 0 leaves long segments uncut.
    double maxSegment = 0;
    // Spacing of the grid on which cuts are placed; 0 leaves them where the even division puts
    // them.
    double roundKoef = 0;
    bool divide = false;
    std::vector<std::string> expected;
  };
  const Line cut = {{0, 0}, {25, 0}};
  // Without a grid the cuts lie at 8.33 and 16.67, and on a grid of 2 they move to 8 and 16. The
  // end at 25 stays although it is off the grid. In the self test the start (0,0) moves onto the
  // end (0,0.005), not the other way round. Fixed lines are not in the layer and so do not appear
  // among the expected.
  const std::vector<Row> rows = {
      {"an end near a fixed line lands on it", {{{0, 0}, {0.995, 0.003}}}, {{{1, 0}, {2, 0}}}, "", false, false, 0, 0,
       false, {"0 0,1 0"}},
      {"without fixed lines it stays", {{{0, 0}, {0.995, 0.003}}}, {}, "", false, false, 0, 0, false,
       {"0 0,0.995 0.003"}},
      {"a line crossing a fixed line breaks there", {{{1.5, -1}, {1.5, 1}}}, {{{1, 0}, {2, 0}}}, "", false, false, 0,
       0, false, {"1.5 -1,1.5 0", "1.5 0,1.5 1"}},
      {"lines of one source are left alone", {{{0, 0}, {2, 2}}, {{0, 2}, {2, 0}}}, {}, "AA", true, false, 0, 0,
       false, {"0 0,2 2", "0 2,2 0"}},
      {"lines of two sources meet", {{{0, 0}, {2, 2}}, {{0, 2}, {2, 0}}}, {}, "AB", true, false, 0, 0, false,
       {"0 0,1 1", "0 2,1 1", "1 1,2 0", "1 1,2 2"}},
      {"one source, but every line compared", {{{0, 0}, {2, 2}}, {{0, 2}, {2, 0}}}, {}, "AA", false, false, 0, 0,
       false, {"0 0,1 1", "0 2,1 1", "1 1,2 0", "1 1,2 2"}},
      {"a nearly closed line closes on itself", {{{0, 0}, {1, 0}, {1, 1}, {0, 0.005}}}, {}, "", false, true, 0, 0,
       false, {"0 0.005,1 0,1 1,0 0.005"}},
      {"not compared with itself it stays open", {{{0, 0}, {1, 0}, {1, 1}, {0, 0.005}}}, {}, "", false, false, 0, 0,
       false, {"0 0,1 0,1 1,0 0.005"}},
      {"long segments get vertices", {cut}, {}, "", false, false, 10, 0, false, {"0 0,8.33333 0,16.6667 0,25 0"}},
      {"on a grid of 2", {cut}, {}, "", false, false, 10, 2, false, {"0 0,8 0,16 0,25 0"}},
      {"as breaks", {cut}, {}, "", false, false, 10, 2, true, {"0 0,8 0", "16 0,25 0", "8 0,16 0"}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    Owned<TPolyLineString> layer(LineLayer(r.lines));
    Owned<TPolyLineString> fixed(LineLayer(r.fixed));
    // Declared before the features, so the registers are destroyed after the features that point
    // to them.
    std::vector<Owned<TElement>> registers;
    std::vector<Owned<TSourcedFeature>> features;
    for (size_t i = 0; i < r.sources.size(); ++i) {
      // The letter gives the index, A being 0 and B 1. Registers are made up to that index, and
      // equal letters share one.
      const size_t k = static_cast<size_t>(r.sources[i] - 'A');
      while (registers.size() <= k) registers.emplace_back(new TOwnerEntity());
      features.emplace_back(new TSourcedFeature());
      features.back()->Source = registers[k].get();
      // The feature becomes a second owner of the line, which links the line to its source.
      features.back()->AddElement(layer->GetElement(static_cast<int>(i)));
    }
    TJoinLines join;
    join.SnapDistance = 0.01;
    // With an empty list the setting is not made at all, so those rows run as a join without fixed
    // lines.
    if (!r.fixed.empty()) join.SetFixedLines(fixed.get());
    join.CompareOnlyDifferentSource = r.onlyDifferentSource;
    join.SelfTest = r.selfTest;
    join.MaxOutputAbscLength = r.maxSegment;
    join.RoundKoef = r.roundKoef;
    join.DivideOutputLines = r.divide;
    join.SetInput(layer.get());
    join.DoIt();
    Deliver();
    if (TElement* tree = join.GetOutput()) tree->Free();
    EXPECT_EQ(Lines(layer.get()), r.expected);
  }
}

TEST_F(JoinLinesTest, ProtocolFileIsEmptiedThenAppendedInCodePage1250) {
  const std::string path = (std::filesystem::temp_directory_path() / "sulka-join-protocol.txt").string();
  {
    std::ofstream old(path, std::ios::binary);
    old << "old content";
  }
  TJoinLines join;
  // Setting the path empties the file at once, before any run.
  join.SetProtocol(path);
  EXPECT_EQ(std::filesystem::file_size(path), 0u);
  TProtocolTool tool;
  tool.Protocol = path;
  tool.WriteLine("Chyba při komparaci linie č.7: x");  // not written: protocol off
  tool.UseProtocol = true;
  tool.WriteLine("Chyba při komparaci linie č.7: x");
  tool.WriteLine("druhá");
  // Opened as binary so that the line ends are compared as the two bytes written.
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // In code page 1250 the Czech letters take one byte each: F8, E8 and E1. Each hex escape ends
  // where the next character is no hex digit, which a change to the text must preserve.
  EXPECT_EQ(bytes, "Chyba p\xF8i komparaci linie \xE8.7: x\r\ndruh\xE1\r\n");
  std::filesystem::remove(path);
}

// Setting the path on a tool empties the file, but restoring the same property from an object file
// must not.
TEST_F(JoinLinesTest, AToolReadFromAnObjectFileLeavesItsProtocolFileAlone) {
  const auto dir = std::filesystem::temp_directory_path();
  const std::string protocol = (dir / "sulka-join-kept-protocol.txt").string();
  const std::string file = (dir / "sulka-join-tool.fnr").string();
  Owned<TJoinLines> join(new TJoinLines());
  join->SetProtocol(protocol);
  join->SnapDistance = 0.25;
  {
    // Written after SetProtocol, which would otherwise have emptied it.
    std::ofstream keep(protocol, std::ios::binary);
    keep << "earlier failures";
  }
  auto* save = new TSave();
  save->SetPropertyText("FileName", file);
  // The tool itself is the object saved.
  save->SetInput(join.get());
  save->DoIt();
  save->Free();
  auto* load = new TLoad();
  load->SetPropertyText("FileName", file);
  load->DoIt();
  Owned<TElement> loaded(load->GetOutput());
  load->Free();
  ASSERT_NE(loaded.get(), nullptr);
  EXPECT_EQ(loaded->GetPropertyText("Protocol"), protocol);
  // Numbers read as text have a decimal comma.
  EXPECT_EQ(loaded->GetPropertyText("SnapDistance"), "0,25");
  // "earlier failures" is 16 bytes long, so the content was neither emptied nor added to.
  EXPECT_EQ(std::filesystem::file_size(protocol), 16u);
  std::filesystem::remove(protocol);
  std::filesystem::remove(file);
}

// --- the node structure ---

class NodeStructureTest : public SpatialWorldTest {
 protected:
  // Line ends into buckets, nodes, then the linking with the given settings.
  TSpaceLineBegEndCell* Nodes(TPolyLineString* layer, bool pseudo, int maxCoords) {
    // The order is fixed: the ends must be in the tree before nodes can be made of them, and the
    // nodes must exist before they are linked. The last two steps work on the same tree, which the
    // caller then owns.
    TReadLinesIntoQTree read;
    read.SetInput(layer);
    read.DoIt();
    auto* tree = read.GetOutput()->As<TSpaceLineBegEndCell>();
    TPutNodesIntoQTree put;
    put.SetInput(tree);
    put.DoIt();
    TNodesConector con;
    con.DeletePseudoNodes = pseudo;
    con.MaxCoordsCount = maxCoords;
    con.SetInput(tree);
    con.DoIt();
    return tree;
  }
  // Descends through cells that are not last and collects the nodes of the leaves. Missing
  // quadrants and leaves without a node list add nothing.
  static std::vector<TNode*> AllNodes(TSpaceLineBegEndCell* cell) {
    std::vector<TNode*> out;
    if (!cell->GetLast()) {
      for (int i = 0; i < 4; ++i)
        if (auto* q = cell->Quadrant(i)) {
          auto sub = AllNodes(static_cast<TSpaceLineBegEndCell*>(q));
          out.insert(out.end(), sub.begin(), sub.end());
        }
      return out;
    }
    if (TOwnerEntity* nodes = LeafNodes(cell))
      for (TElement* e : nodes->Children())
        if (auto* n = e->As<TNode>()) out.push_back(n);
    return out;
  }
};

// Needs at least two vertices, since it divides by their number less one. Straight(1, 2, 3) gives
// x = 1, 1.5 and 2. The ends come out exact for the whole numbers used, so neighbouring lines
// share their end point.
Line Straight(double x1, double x2, int vertices) {
  Line l;
  for (int i = 0; i < vertices; ++i) l.push_back({x1 + (x2 - x1) * i / (vertices - 1), 0});
  return l;
}

TEST_F(NodeStructureTest, PseudoNodesDissolveOnlyWhereAllowedAndLeaveSoundLinks) {
  struct Row {
    const char* name;
    std::vector<Line> lines;
    // The largest number of vertices a merged line may have. The chain row uses 0 and still
    // merges, so 0 sets no limit.
    int maxCoords;
    int nodes;  // left after linking
    int lines_;  // left in the layer
  };
  // Two lines have three nodes, and merging them leaves two. 150 and 60 vertices make 210, so that
  // pair keeps all three. The closed line has both its branches at one node and cannot be merged
  // with itself.
  const std::vector<Row> rows = {
      {"two lines through a node become one", {Straight(0, 1, 2), Straight(1, 2, 3)}, 200, 2, 1},
      {"150 and 60 vertices exceed 200 together", {Straight(0, 1, 150), Straight(1, 2, 60)}, 200, 3, 2},
      {"a closed line through its node stays", {{{0, 0}, {1, 1}, {2, 0}, {0, 0}}}, 200, 1, 1},
      {"a chain of three lines becomes one", {Straight(0, 1, 2), Straight(1, 2, 2), Straight(2, 3, 2)}, 0, 2, 1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    Owned<TPolyLineString> layer(LineLayer(r.lines));
    // Declared after the layer, so the tree goes first while the lines still exist.
    Owned<TSpaceLineBegEndCell> tree(Nodes(layer.get(), true, r.maxCoords));
    const std::vector<TNode*> nodes = AllNodes(tree.get());
    EXPECT_EQ(static_cast<int>(nodes.size()), r.nodes);
    EXPECT_EQ(layer->GetCount(), r.lines_);
    // Every link names a live node, and the branch there names this node back.
    for (TNode* n : nodes)
      for (TElement* e : n->Children()) {
        auto* b = e->As<TNodeBranch>();
        if (!b) continue;
        TNode* other = b->GetOtherNode();
        EXPECT_NE(other, nullptr);
        if (!other) continue;
        // Only the pointers are compared, so a link to a node already freed would be found here
        // without reading that node.
        EXPECT_NE(std::find(nodes.begin(), nodes.end(), other), nodes.end());
        TNode* back = nullptr;
        TNodeBranch* ob = nullptr;
        // Fills in the node and the branch at the line's other end. Asked from either side, the
        // links must agree.
        b->GiveLineSecondNodeBranch(back, ob);
        EXPECT_EQ(back, other);
        if (ob) {
          EXPECT_EQ(ob->GetOtherNode(), n);
        }
      }
  }
}

TEST_F(NodeStructureTest, AFaceThatCannotCloseIsReported) {
  // Two lines between A and B, the second one's end not entered at A: the
  // walk around the face finds no way back.
  Owned<TPolyLineString> layer(LineLayer({{{0, 0}, {1, 1}}, {{1, 1}, {1, 0}, {0, 0}}}));
  auto* l1 = layer->GetElement(0)->As<TPolyLineElement>();
  auto* l2 = layer->GetElement(1)->As<TPolyLineElement>();
  Owned<TNode> a(new TNode());
  Owned<TNode> b(new TNode());
  // The flag tells whether the line starts at the node: l1 starts at a and ends at b, and l2
  // starts at b.
  TNodeBranch* start = a->AddLine(l1, true);
  b->AddLine(l1, false)->SetOtherNode(a.get());
  // The end of l2 lies at (0,0) but is not entered at a, so the walk reaches b and has nowhere to
  // go on.
  b->AddLine(l2, true)->SetOtherNode(nullptr);
  start->SetOtherNode(b.get());
  TCreateAreaForBranch make;
  make.SetInput(start);
  make.DoIt();
  Deliver();
  EXPECT_EQ(make.GetOutput(), nullptr);
  // The branch is marked as well as reported, and no area is returned.
  EXPECT_TRUE(start->NotRegularArea);
  // The report arrives as a message to the main tool, so it can be looked for only after Deliver.
  const bool reported = std::any_of(main->seen.begin(), main->seen.end(), [](const auto& s) {
    return s.code == 8 && s.text.find("nelze uzavřít") != std::string::npos;
  });
  EXPECT_TRUE(reported);
}

TEST_F(NodeStructureTest, AFaceOfMoreThanTenThousandLinesIsBuilt) {
  // A ring of 12,000 lines: no step limit cuts the walk short.
  constexpr int kLines = 12000;
  std::vector<Line> lines;
  // Unit segments along y = 0. Three more lines close the ring on the right, the top and the left,
  // a rectangle of 12000 by 1.
  for (int i = 0; i < kLines; ++i) lines.push_back({{double(i), 0}, {double(i + 1), 0}});
  lines.push_back({{double(kLines), 0}, {double(kLines), 1}});
  lines.push_back({{double(kLines), 1}, {0, 1}});
  lines.push_back({{0, 1}, {0, 0}});
  Owned<TPolyLineString> layer(LineLayer(lines));
  TAreasFromClearLines build;
  build.SetInput(layer.get());
  build.DoIt();
  Deliver();
  Owned<TElement> out(build.GetOutput());
  ASSERT_NE(out.get(), nullptr);
  // One face is expected: the outside of the ring gives no area of its own.
  ASSERT_EQ(out->AsEntity()->GetCount(), 1);
  auto* area = out->AsEntity()->GetElement(0)->As<TAreaElement>();
  EXPECT_NEAR(area->GetArea(), kLines, 1e-6);
}

}  // namespace

SULKA_DEFINE_CLASS(TPartRecorder, "T_SpatialTests") {}

}  // namespace sulka::testing
