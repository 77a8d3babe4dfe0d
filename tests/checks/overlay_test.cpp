/*
 * Runs the overlay tool on small rectangle layers whose result can be worked out by hand.
 * MakeLayer turns boxes into an area layer and its border lines, Overlay hands one or two such
 * layers to a new tool, and the test sets flags before calling DoIt. Pieces then reads the tool's
 * output, and the checks compare each piece's sources (A1, A2), label point and area with the
 * boxes it came from. Other tests cover one-layer mode, inputs that stop a run, repeated runs and
 * use from scripts. Layers and output are held by raw pointers, so they must not be used after
 * their owner frees them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "checks/layers/overlay.h"
#include "core/elements/attributes.h"
#include "core/elements/catalogue.h"
#include "core/elements/owned.h"
#include "layertools_fixture.h"
#include "support/foresttools/gridmap.h"

namespace sulka::testing {
namespace {

// x and y are the low corner; w and h must be positive, as Inside and the edge order in MakeLayer
// count on it.
struct OverlayBox {
  double x, y, w, h;
  const char* name;
};

// The area of a rectangle's ring by the shoelace sum over its corners,
// worked out apart from the engine's own area.
double OverlayShoelace(const OverlayBox& b) {
  const double xs[4] = {b.x, b.x, b.x + b.w, b.x + b.w};
  const double ys[4] = {b.y, b.y + b.h, b.y + b.h, b.y};
  double twice = 0;
  // The remainder by 4 joins the last corner to the first. The corners run clockwise, so the sum
  // is negative: a 10 x 10 box at the origin gives -200, and fabs and the halving make it 100.
  for (int i = 0; i < 4; ++i) twice += xs[i] * ys[(i + 1) % 4] - xs[(i + 1) % 4] * ys[i];
  return std::fabs(twice) / 2;
}

// The bounds are strict, so a point on a shared edge lies in neither neighbour and a label point
// there would fail the checks.
bool Inside(const OverlayBox& b, double x, double y) { return x > b.x && x < b.x + b.w && y > b.y && y < b.y + b.h; }

// An area layer of rectangle features with the record { key: name } and its
// border layer: each rectangle edge once, as a block line feature.
struct Layer {
  TAreaCollection* areas = nullptr;
  TPolyLineCollection* lines = nullptr;
  // features[i] is made from boxes[i]; the tests use this index to get from a rectangle to the
  // feature a piece should name.
  std::vector<TPropertyGeometryElement*> features;
};

// The names are prefix_PLOCHY and prefix_LINIE, and the script test finds the layers by them. The
// features get their own closed rectangles, while the border lines are separate objects in the
// second layer.
Layer MakeLayer(TEntity* holder, const std::string& prefix, const char* key, const std::vector<OverlayBox>& boxes) {
  Layer l;
  l.areas = NewNamed<TAreaCollection>(holder, (prefix + "_PLOCHY").c_str());
  l.lines = NewNamed<TPolyLineCollection>(holder, (prefix + "_LINIE").c_str());
  // Edges match only when their four doubles are equal. Boxes {0,0,10,10} and {10,0,10,10} give 7
  // lines, since the side at x = 10 is entered once; edges that merely overlap in part are both
  // kept.
  std::set<std::tuple<double, double, double, double>> edges;
  for (const OverlayBox& b : boxes) {
    auto* f = new TPropertyGeometryElement();
    auto* record = new TDynamicProperties();
    record->SetPropertyText(key, b.name);
    f->SetProperties(record);
    f->SetGeometry(Rect(b.x, b.y, b.w, b.h));
    l.areas->AddElement(f);
    l.features.push_back(f);
    const double x1 = b.x + b.w, y1 = b.y + b.h;
    // Each side runs from its lower to its higher end, so the right side of one box and the left
    // side of its neighbour give the same tuple. Drawn round the ring, they would differ in
    // direction and be added twice.
    const std::tuple<double, double, double, double> sides[4] = {
        {b.x, b.y, x1, b.y}, {x1, b.y, x1, y1}, {b.x, y1, x1, y1}, {b.x, b.y, b.x, y1}};
    for (const auto& [ax, ay, bx, by] : sides)
      if (edges.insert({ax, ay, bx, by}).second) AddLine(l.lines, {{ax, ay}, {bx, by}});
  }
  return l;
}

double PieceArea(TOverlayGeometryElement* o) { return std::fabs(o->GetOverlayArea()); }

// A tool without output gives an empty list, and null children or children of another type are
// skipped. The pointers belong to the output collection, which a further DoIt frees.
std::vector<TOverlayGeometryElement*> Pieces(TCreateOverlayAreas* tool) {
  std::vector<TOverlayGeometryElement*> out;
  TGeometryElementCollection* c = tool->GetOverlay();
  if (!c) return out;
  for (TElement* e : c->Children())
    if (auto* o = e ? e->As<TOverlayGeometryElement>() : nullptr) out.push_back(o);
  return out;
}

// A missing source reads as "-", which keeps it apart from a source whose attribute is empty.
std::string Name(TElement* e, const char* key) { return e ? e->GetPropertyText(key) : std::string("-"); }

class OverlayTest : public LayerToolsTest {
 protected:
  // Only sets the inputs and does not run the tool, so that the caller can still change flags or
  // replace a layer. With b null the second layer's inputs stay unset.
  TCreateOverlayAreas* Overlay(const Layer& a, const Layer* b) {
    auto* tool = MakeTool<TCreateOverlayAreas>("Překryv");
    tool->SetA1_Areas(a.areas);
    tool->SetA1_Lines(a.lines);
    if (b) {
      tool->SetA2_Areas(b->areas);
      tool->SetA2_Lines(b->lines);
    }
    return tool;
  }
  // Per piece: "stand/parcel" by the sources' records, sorted.
  static std::vector<std::string> Labels(TCreateOverlayAreas* tool) {
    // Equal labels are kept, so the list also tells how many pieces there are; the order in which
    // the tool makes them does not matter after the sort.
    std::vector<std::string> out;
    for (TOverlayGeometryElement* o : Pieces(tool)) out.push_back(Name(o->GetA1(), "Porost") + "/" + Name(o->GetA2(), "Parcela"));
    std::sort(out.begin(), out.end());
    return out;
  }
};

// Two-layer cases: stands over parcels, the pieces named by their sources.
struct TwoLayerCase {
  const char* what;
  std::vector<OverlayBox> stands;
  std::vector<OverlayBox> parcels;
  bool createEmpty;
  // Must be written in sorted order to match Labels; "-" sorts before digits and letters.
  std::vector<std::string> labels;
};

// The last case shows why labels may repeat: the parcel spans y from -5 to 15 and the stands 0 to
// 10, so it sticks out below and above them in two separate "-/P1" pieces. In the gap cases the
// hole is x and y from 10 to 20 and the parcel ends at x = 15, so the hole's right half belongs to
// neither layer and appears as "-/-" only with CreateEmpty.
TEST_F(OverlayTest, PiecesNameTheStandAndTheParcelUnderThem) {
  const std::vector<TwoLayerCase> cases = {
      {"a stand over two parcels, borders shared",
       {{0, 0, 20, 10, "1a"}},
       {{0, 0, 10, 10, "P1"}, {10, 0, 10, 10, "P2"}},
       false,
       {"1a/P1", "1a/P2"}},
      {"a stand inside two parcels",
       {{2, 2, 16, 6, "1a"}},
       {{0, 0, 10, 10, "P1"}, {10, 0, 10, 10, "P2"}},
       false,
       {"-/P1", "-/P2", "1a/P1", "1a/P2"}},
      // Four stands round a hole, a parcel over the left half of them.
      {"a gap of the stands, a place of neither layer left out",
       {{0, 0, 30, 10, "1a"}, {0, 20, 30, 10, "1b"}, {0, 10, 10, 10, "1c"}, {20, 10, 10, 10, "1d"}},
       {{0, 0, 15, 30, "P1"}},
       false,
       {"-/P1", "1a/-", "1a/P1", "1b/-", "1b/P1", "1c/P1", "1d/-"}},
      {"the same with CreateEmpty",
       {{0, 0, 30, 10, "1a"}, {0, 20, 30, 10, "1b"}, {0, 10, 10, 10, "1c"}, {20, 10, 10, 10, "1d"}},
       {{0, 0, 15, 30, "P1"}},
       true,
       {"-/-", "-/P1", "1a/-", "1a/P1", "1b/-", "1b/P1", "1c/P1", "1d/-"}},
      {"a parcel over two stands and past them",
       {{0, 0, 10, 10, "1a"}, {10, 0, 10, 10, "1b"}},
       {{5, -5, 10, 20, "P1"}},
       false,
       {"-/P1", "-/P1", "1a/-", "1a/P1", "1b/-", "1b/P1"}},
  };
  for (const TwoLayerCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases reuse the same layer names, so the elements of the case before are freed first.
    // Pointers from an earlier pass are dead from here on.
    holder->FreeAll();
    Layer stands = MakeLayer(holder, "POR", "Porost", c.stands);
    Layer parcels = MakeLayer(holder, "PAR", "Parcela", c.parcels);
    // Taken before the run, to show afterwards that the tool added no lines to the source layer.
    const int standLines = stands.lines->GetCount();
    TCreateOverlayAreas* tool = Overlay(stands, &parcels);
    tool->CreateEmpty = c.createEmpty;
    tool->DoIt();
    EXPECT_EQ(Labels(tool), c.labels);
    EXPECT_EQ(tool->Slivers, 0);
    TGeometryElementCollection* out = tool->GetOverlay();
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->GetName(), "OVERLAY");
    EXPECT_TRUE(out->IsOwnedBy(tool));
    // The pieces lie in the sources they name, at their label points.
    for (TOverlayGeometryElement* o : Pieces(tool)) {
      const double x = o->GetGeometry()->GetAbsRefX(), y = o->GetGeometry()->GetAbsRefY();
      // Comparing the two truth values checks both directions: the piece names stand i if its
      // label point lies in box i, and does not name it otherwise. This works because the boxes
      // within one layer do not overlap.
      for (size_t i = 0; i < c.stands.size(); ++i)
        EXPECT_EQ(Inside(c.stands[i], x, y), o->GetA1() == stands.features[i]);
      for (size_t i = 0; i < c.parcels.size(); ++i)
        EXPECT_EQ(Inside(c.parcels[i], x, y), o->GetA2() == parcels.features[i]);
    }
    // The layers' own lines were not split: the noding worked on copies.
    EXPECT_EQ(stands.lines->GetCount(), standLines);
    // A line split or joined in place would show here as a changed vertex count.
    for (TElement* e : stands.lines->Children())
      EXPECT_EQ(e->As<TGeometryElement>()->GetGeometry()->As<TPolyLineElement>()->GetCoordsCount(), 2);
    EXPECT_TRUE(Boxes().empty());
  }
}

// A layer read from a shapefile has areas of their own vertices and no
// lines: given as its own border layer, the rings of its areas (holes
// included) are its borders.
TEST_F(OverlayTest, AnAreaLayerWithoutLinesIsBoundedByItsRings) {
  Layer stands = MakeLayer(holder, "POR", "Porost", {{0, 0, 20, 10, "1a"}});
  Layer parcels = MakeLayer(holder, "PAR", "Parcela", {{0, 0, 10, 10, "P1"}, {10, 0, 10, 10, "P2"}});
  auto* holed = parcels.features[1]->GetGeometry()->As<TAreaElement>();
  ASSERT_NE(holed, nullptr);
  // The hole takes x 12 to 16 and y 2 to 6 out of P2. The stand still covers that place, which is
  // where the piece "1a/-" comes from.
  holed->AddHole(Rect(12, 2, 4, 4));
  TCreateOverlayAreas* tool = Overlay(stands, &parcels);
  // Replaces the border layer set by Overlay with the area layer itself, so the hole's ring, which
  // has no line in parcels.lines, becomes a border.
  tool->SetA2_Lines(parcels.areas);
  tool->DoIt();
  EXPECT_EQ(Labels(tool), (std::vector<std::string>{"1a/-", "1a/P1", "1a/P2"}));
  double covered = 0;
  for (TOverlayGeometryElement* o : Pieces(tool)) covered += PieceArea(o);
  // The three pieces are 100 for P1, 84 for P2 and 16 for the hole, together the whole 20 x 10
  // stand.
  EXPECT_NEAR(covered, 200, 1e-6);
  EXPECT_EQ(tool->Slivers, 0);
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(OverlayTest, PiecesReadTheirSourcesAttributesByPrefixedNames) {
  Layer stands = MakeLayer(holder, "POR", "Porost", {{0, 0, 20, 10, "13c"}});
  Layer parcels = MakeLayer(holder, "PAR", "Parcela", {{0, 0, 10, 10, "1024/3"}, {10, 0, 10, 10, "1025"}});
  TCreateOverlayAreas* tool = Overlay(stands, &parcels);
  tool->DoIt();
  std::vector<TOverlayGeometryElement*> pieces = Pieces(tool);
  ASSERT_EQ(pieces.size(), 2u);
  // Kept by a layer of the project, the pieces outlive the tool.
  auto* kept = NewNamed<TOwnerEntity>(holder, "VYSLEDEK");
  kept->SetNextElement(tool->GetOverlay());
  // Read again after the move to kept: the tool must still answer with its overlay although
  // another entity now holds it. The reference goes null if freeing the tool takes the overlay
  // along.
  ElementRef<TElement> overlay(tool->GetOverlay());
  tool->Free();
  ASSERT_TRUE(overlay);
  // Collects the parcels of both pieces, since the order of the pieces is not fixed.
  std::set<std::string> parcelsRead;
  for (TElement* e : overlay->AsEntity()->Children()) {
    auto* o = e->As<TOverlayGeometryElement>();
    ASSERT_NE(o, nullptr);
    struct Row {
      const char* name;
      bool has;
    };
    // The prefix picks one source, so A1_ does not find the parcel's attribute. Names are
    // case-sensitive, and a prefix with nothing behind it is no property.
    for (const Row& r : std::vector<Row>{{"A1_Porost", true}, {"A2_Parcela", true}, {"A1_Parcela", false},
                                         {"a1_Porost", false}, {"IsFull", true}, {"A2_", false}}) {
      SCOPED_TRACE(r.name);
      EXPECT_EQ(o->HasProperty(r.name), r.has);
    }
    EXPECT_EQ(o->GetPropertyText("A1_Porost"), "13c");
    EXPECT_EQ(o->GetPropertyText("IsFull"), "True");
    EXPECT_EQ(o->GetPropertyText("G1_Porost"), "");  // the plain ring carries no record
    parcelsRead.insert(o->GetPropertyText("A2_Parcela"));
    // The parcel border at x = 10 cuts the 20 x 10 stand into two pieces of 100 each.
    EXPECT_NEAR(std::stod(o->GetPropertyText("Area")), 100, 1e-9);
  }
  EXPECT_EQ(parcelsRead, (std::set<std::string>{"1024/3", "1025"}));
  // The sources stay in their layers as they were.
  EXPECT_EQ(stands.areas->GetCount(), 1);
  EXPECT_EQ(parcels.areas->GetCount(), 2);
}

// Stands as the builders leave them (rings of shared block lines) over
// parcels offset against them: the pieces of each source feature sum to
// the source's area, by the shoelace sums of the source rectangles.
TEST_F(OverlayTest, ThePiecesOfEachSourceSumToItsArea) {
  auto* standAreas = NewNamed<TAreaCollection>(holder, "POR");
  auto* standLines = NewNamed<TPolyLineCollection>(holder, "LIN");
  GridLines grid(standLines);
  std::map<TElement*, double> expected;
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 3; ++r) {
      auto* f = new TPropertyGeometryElement();
      f->SetGeometry(grid.Cell(c * 10.0, r * 10.0, 10));
      standAreas->AddElement(f);
      expected[f] = OverlayShoelace({c * 10.0, r * 10.0, 10, 10, ""});
    }
  std::vector<OverlayBox> parcelBoxes;
  // Offsets and sizes are multiples of a quarter, which doubles hold exactly. Neighbouring parcels
  // therefore compute the same edge coordinates, and MakeLayer can enter their shared edges once.
  for (int c = 0; c < 5; ++c)
    for (int r = 0; r < 4; ++r) parcelBoxes.push_back({2.5 + c * 7.25, 1.75 + r * 7.5, 7.25, 7.5, "P"});
  Layer parcels = MakeLayer(holder, "PAR", "Parcela", parcelBoxes);
  for (size_t i = 0; i < parcelBoxes.size(); ++i) expected[parcels.features[i]] = OverlayShoelace(parcelBoxes[i]);

  auto* tool = MakeTool<TCreateOverlayAreas>();
  tool->SetA1_Areas(standAreas);
  tool->SetA1_Lines(standLines);
  tool->SetA2_Areas(parcels.areas);
  tool->SetA2_Lines(parcels.lines);
  // With empty places kept, a gap wrongly made between the pieces would be added to the total area
  // and fail the last check.
  tool->CreateEmpty = true;
  tool->DoIt();
  std::map<TElement*, double> summed;
  double all = 0;
  for (TOverlayGeometryElement* o : Pieces(tool)) {
    // A piece over both a stand and a parcel counts towards each of the two sources, but once in
    // the total. The null checks keep pieces without a source from entering a null key.
    if (o->GetA1()) summed[o->GetA1()] += PieceArea(o);
    if (o->GetA2()) summed[o->GetA2()] += PieceArea(o);
    all += PieceArea(o);
  }
  // Compared before the loop below, because summed[source] would add a zero entry for a source
  // that got no piece. There are 12 stands and 20 parcels, so 32 entries.
  ASSERT_EQ(summed.size(), expected.size());
  for (const auto& [source, area] : expected) EXPECT_NEAR(summed[source], area, 1e-6);
  EXPECT_EQ(tool->Slivers, 0);
  // Pieces also counts slivers, so it equals the size of the output only because Slivers is 0
  // here.
  EXPECT_EQ(tool->Pieces, static_cast<int32_t>(Pieces(tool).size()));
  // Stands 40 x 30, parcels 36.25 x 30 from (2.5, 1.75): the union, holes none.
  EXPECT_NEAR(all, 40 * 30 + 36.25 * 30 - (38.75 - 2.5) * (30 - 1.75), 1e-6);
}

// Borders of the two layers nearly on one another: the thin strips between
// them are pieces of their own, counted and attributed, and the run ends.
TEST_F(OverlayTest, SliversOfTheNodingAreCountedAndKeepTheAreasWhole) {
  struct Case {
    const char* what;
    // Width of P1; P2 takes the rest up to x = 20. The stands meet at x = 10, so the strip between
    // the borders is parcelWidth - 10 wide.
    double parcelWidth;
  };
  for (const Case& c : std::vector<Case>{{"a strip of 2 cm", 10.02}, {"within the snap", 10.004},
                                         {"a strip of 0.2 mm", 10.0002}}) {
    SCOPED_TRACE(c.what);
    holder->FreeAll();
    Layer stands = MakeLayer(holder, "POR", "Porost", {{0, 0, 10, 10, "1a"}, {10, 0, 10, 10, "1b"}});
    Layer parcels =
        MakeLayer(holder, "PAR", "Parcela", {{0, 0, c.parcelWidth, 10, "P1"}, {c.parcelWidth, 0, 20 - c.parcelWidth, 10, "P2"}});
    TCreateOverlayAreas* tool = Overlay(stands, &parcels);
    tool->DoIt();
    double total = 0, stand1 = 0;
    for (TOverlayGeometryElement* o : Pieces(tool)) {
      total += PieceArea(o);
      if (o->GetA1() == stands.features[0]) stand1 += PieceArea(o);
      // Both layers fill the same 20 x 10 rectangle, so a piece with a source missing would be
      // wrong.
      EXPECT_TRUE(o->GetIsFull());
    }
    // The 2 cm strip has an area of 0.2, so losing it would break this tolerance. The other two
    // strips have 0.04 and 0.002 and may vanish in the snapping without failing.
    EXPECT_NEAR(total, 200, 0.05);
    EXPECT_NEAR(stand1, 100, 0.05);
    // Slivers are counted in Pieces but are not in the output, so the two numbers must make up the
    // difference.
    EXPECT_EQ(tool->Pieces, static_cast<int32_t>(Pieces(tool).size()) + tool->Slivers);
  }
}

TEST_F(OverlayTest, OneLayerFindsThePlacesWhereFeaturesOverlap) {
  const std::vector<OverlayBox> boxes = {{0, 0, 10, 10, "1a"}, {4, 2, 10, 10, "1b"}, {2, 4, 10, 10, "1c"}, {30, 0, 5, 5, "2a"}};
  Layer stands = MakeLayer(holder, "POR", "Porost", boxes);
  TCreateOverlayAreas* tool = Overlay(stands, nullptr);
  // In this mode A1 and A2 both come from the first layer, and a piece is a place where at least
  // two of its features overlap.
  tool->OneLayer = true;
  tool->DoIt();
  std::vector<TOverlayGeometryElement*> pieces = Pieces(tool);
  ASSERT_FALSE(pieces.empty());
  int triple = 0;
  for (TOverlayGeometryElement* o : pieces) {
    const double x = o->GetGeometry()->GetAbsRefX(), y = o->GetGeometry()->GetAbsRefY();
    // The expected features, found from the boxes alone at the piece's label point.
    std::set<TElement*> under;
    for (size_t i = 0; i < boxes.size(); ++i)
      if (Inside(boxes[i], x, y)) under.insert(stands.features[i]);
    ASSERT_GE(under.size(), 2u);
    std::set<TElement*> named = {o->GetA1(), o->GetA2()};
    EXPECT_NE(o->GetA1(), o->GetA2());
    // A1 and A2 name two of the features, and any further ones hang under the piece as children.
    // A1, A2 and elements of other types are left out of this count.
    int children = 0;
    for (TElement* e : o->Children())
      if (e != o->GetA1() && e != o->GetA2() && e->Is<TPropertyGeometryElement>()) {
        named.insert(e);
        ++children;
      }
    EXPECT_EQ(named, under);
    // The set above would hide a feature entered twice, so the number of extra children is checked
    // as well: 0 for a double overlap, 1 for a triple one.
    EXPECT_EQ(children, static_cast<int>(under.size()) - 2);
    if (under.size() == 3) {
      ++triple;
      // All three boxes cover x and y from 4 to 10, so (7, 7) is inside the one triple piece.
      EXPECT_TRUE(o->GetGeometry()->IsHit(7, 7, 0));
    }
  }
  EXPECT_EQ(triple, 1);
  // Places of one stand give nothing: the corner of 1a, the lone 2a.
  for (TOverlayGeometryElement* o : pieces) {
    EXPECT_FALSE(o->GetGeometry()->IsHit(1, 1, 0));
    EXPECT_FALSE(o->GetGeometry()->IsHit(32, 2, 0));
  }
  // The overlaps of 1a with 1b, 1a with 1c, 1b with 1c: the pieces sum to
  // the areas of the pairwise overlaps less twice the triple overlap... as
  // the union of the overlaps: [4,10]x[2,10] + [2,4]x[4,10] + [10,12]x[4,12] + [4,10]x[10,12].
  double total = 0;
  for (TOverlayGeometryElement* o : pieces) total += PieceArea(o);
  // 48 + 12 + 16 + 12 = 88. The pairwise overlaps 48, 48 and 64 less twice the triple 36 give the
  // same.
  EXPECT_NEAR(total, 6 * 8 + 2 * 6 + 2 * 8 + 6 * 2, 1e-9);
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(OverlayTest, OneLayerRunsWithTheSecondLayersEmptyOrMissing) {
  Layer stands = MakeLayer(holder, "POR", "Porost", {{0, 0, 10, 10, "1a"}, {5, 5, 10, 10, "1b"}});
  for (bool missing : {false, true}) {
    SCOPED_TRACE(missing ? "missing" : "empty");
    TCreateOverlayAreas* tool = Overlay(stands, nullptr);
    tool->OneLayer = true;
    // Tries both forms of an absent second layer: collections without elements, and inputs never
    // set.
    if (!missing) {
      tool->SetA2_Areas(NewNamed<TAreaCollection>(holder, "PRAZDNE"));
      tool->SetA2_Lines(NewNamed<TPolyLineCollection>(holder, "PRAZDNE_L"));
    }
    tool->DoIt();
    ASSERT_EQ(Pieces(tool).size(), 1u);
    // The stands share the square from (5,5) to (10,10), hence one piece of 25.
    EXPECT_NEAR(PieceArea(Pieces(tool)[0]), 25, 1e-9);
    // The working tree for the second layer is not made at all in this mode, while the one for A1
    // is.
    EXPECT_EQ(tool->FindElementByName("A2 QT"), nullptr);
    EXPECT_NE(tool->FindElementByName("A1 QT"), nullptr);
    EXPECT_TRUE(Boxes().empty());
  }
}

TEST_F(OverlayTest, MissingOrEmptyInputsStopTheRunWithTheirMessage) {
  Layer stands = MakeLayer(holder, "POR", "Porost", {{0, 0, 10, 10, "1a"}});
  auto* emptyAreas = NewNamed<TAreaCollection>(holder, "E1");
  auto* emptyLines = NewNamed<TPolyLineCollection>(holder, "E2");
  struct Case {
    TEntity *a1a, *a1l, *a2a, *a2l;
    bool oneLayer;
    std::string message;
  };
  // Each row has one bad input, and the message must name it. The third row shows that the first
  // layer's lines are required in one-layer mode too. The texts are compared exactly, down to the
  // blank after the colon, which only the A1 messages have.
  const std::vector<Case> cases = {
      {nullptr, stands.lines, stands.areas, stands.lines, false, "Překryv: A1_Areas chybí nebo je prázdná!"},
      {emptyAreas, stands.lines, stands.areas, stands.lines, false, "Překryv: A1_Areas chybí nebo je prázdná!"},
      {stands.areas, emptyLines, stands.areas, stands.lines, true, "Překryv: A1_Lines chybí nebo je prázdná!"},
      {stands.areas, stands.lines, nullptr, stands.lines, false, "Překryv:A2_Areas chybí nebo je prázdná!"},
      {stands.areas, stands.lines, stands.areas, emptyLines, false, "Překryv:A2_Lines chybí nebo je prázdná!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    // Cleared so that LastBox cannot answer with the message of the row before.
    services.ui.shown.clear();
    auto* tool = MakeTool<TCreateOverlayAreas>();
    tool->Comment = "Překryv";
    tool->SetA1_Areas(c.a1a);
    tool->SetA1_Lines(c.a1l);
    tool->SetA2_Areas(c.a2a);
    tool->SetA2_Lines(c.a2l);
    tool->OneLayer = c.oneLayer;
    tool->DoIt();
    EXPECT_EQ(LastBox(), c.message);
    // A run stopped by its inputs leaves neither an output nor working sets under the tool.
    EXPECT_EQ(tool->GetOutput(), nullptr);
    EXPECT_EQ(tool->GetCount(), 0);
  }
  // Without a comment the tool's name stands first.
  services.ui.shown.clear();
  auto* named = MakeTool<TCreateOverlayAreas>("Prekryv1");
  named->DoIt();
  EXPECT_EQ(LastBox(), "Prekryv1: A1_Areas chybí nebo je prázdná!");
  // The run stores the name in Comment, so the fallback remains visible on the tool afterwards.
  EXPECT_EQ(named->Comment, "Prekryv1");
}

// Features that bound no area in the source layers (no geometry, a line, a
// line of one vertex, a line of no length) are passed over.
TEST_F(OverlayTest, FeaturesThatBoundNoAreaArePassedOver) {
  // The stand and the parcel are the same square, so exactly one piece is due; another piece or a
  // sliver would come from the unusable features added below.
  Layer stands = MakeLayer(holder, "POR", "Porost", {{0, 0, 10, 10, "1a"}});
  Layer parcels = MakeLayer(holder, "PAR", "Parcela", {{0, 0, 10, 10, "P1"}});
  stands.areas->SetNextElement(new TPropertyGeometryElement());
  auto* lineFeature = new TPropertyGeometryElement();
  lineFeature->SetGeometry(NewLine({{1, 1}, {9, 9}}));
  stands.areas->AddElement(lineFeature);
  stands.lines->SetNextElement(new TGeometryElement());
  AddLine(stands.lines, {{3, 3}});
  AddLine(stands.lines, {{4, 4}, {4, 4}});
  AddLine(parcels.lines, {{0, 0}, {0, 0}, {0, 0}});
  TCreateOverlayAreas* tool = Overlay(stands, &parcels);
  tool->DoIt();
  ASSERT_EQ(Pieces(tool).size(), 1u);
  EXPECT_EQ(Pieces(tool)[0]->GetA1(), stands.features[0]);
  EXPECT_EQ(Pieces(tool)[0]->GetA2(), parcels.features[0]);
  EXPECT_EQ(tool->Slivers, 0);
}

TEST_F(OverlayTest, ARunMakesItsWorkingSetsAfreshAndReportsProgress) {
  Layer stands = MakeLayer(holder, "POR", "Porost", {{0, 0, 20, 10, "1a"}});
  Layer parcels = MakeLayer(holder, "PAR", "Parcela", {{0, 0, 10, 10, "P1"}, {10, 0, 10, 10, "P2"}});
  TCreateOverlayAreas* tool = Overlay(stands, &parcels);
  tool->Comment = "Překryv vrstev";
  tool->DoIt();
  // Refers to the first run's output without owning it, so it turns null once the second run frees
  // that output.
  ElementRef<TElement> first(tool->GetOverlay());
  tool->DoIt();
  EXPECT_FALSE(first);
  ASSERT_EQ(Pieces(tool).size(), 2u);
  std::vector<std::string> names;
  for (TElement* e : tool->Children()) names.push_back(e->GetName());
  std::sort(names.begin(), names.end());
  // Each name appears once after two runs: the second run replaced the working sets rather than
  // adding to them.
  EXPECT_EQ(names, (std::vector<std::string>{"A1 QT", "A2 QT", "LINES", "OVERLAY", "PIECES"}));
  ASSERT_FALSE(main->started.empty());
  EXPECT_EQ(main->started.back(), "Překryv vrstev");
  const std::vector<std::string>& texts = main->texts;
  // Each text has to turn up somewhere among the recorded ones; their order is not checked.
  for (const char* text : {"Kopírování linií", "... a spojení linií", "... příprava pracovních QTree ploch A1",
                           "... příprava pracovních QTree ploch A2", "... Čištění linií", "... Tvorba překryvných ploch",
                           "Finalizace - hledání v překrývajících se vrstvách..."})
    EXPECT_NE(std::find(texts.begin(), texts.end(), text), texts.end()) << text;
}

// A script sets the layers, runs the tool and reads a piece's sources.
TEST_F(OverlayTest, AScriptRunsTheToolAndReadsThePiecesSources) {
  // The returned Layer is dropped on purpose: the collections live under holder, and the script
  // reaches them by name.
  MakeLayer(holder, "POR", "Porost", {{0, 0, 20, 10, "13c"}});
  MakeLayer(holder, "PAR", "Parcela", {{0, 0, 10, 10, "1024/3"}, {10, 0, 10, 10, "1025"}});
  auto* tool = MakeTool<TCreateOverlayAreas>("Prekryv");
  ScriptRunner script(world->GetObjectModel());
  script.Run({"DATA.Prekryv.A1_Areas = DATA.POR_PLOCHY", "DATA.Prekryv.A1_Lines = DATA.POR_LINIE",
              "DATA.Prekryv.A2_Areas = DATA.PAR_PLOCHY", "DATA.Prekryv.A2_Lines = DATA.PAR_LINIE",
              "DATA.Prekryv.CreateEmpty = 'TRUE'", "DATA.Prekryv.Comment = 'Překryv'", "DATA.Prekryv.DOIT()"});
  EXPECT_TRUE(tool->CreateEmpty);
  EXPECT_EQ(script.One("DATA.Prekryv.Output.Count"), "2");
  EXPECT_EQ(script.One("DATA.Prekryv.Pieces"), "2");
  EXPECT_EQ(script.One("DATA.Prekryv.Slivers"), "0");
  ASSERT_EQ(Pieces(tool).size(), 2u);
  TOverlayGeometryElement* piece = Pieces(tool)[0];
  // Gives the piece a name so that the script path below can address it.
  piece->SetName("KUS");
  EXPECT_EQ(script.One("DATA.Prekryv.OVERLAY.KUS.A1_Porost"), "13c");
  // Which parcel the first piece covers is not fixed, so the value is compared with the piece's
  // own source. The stand can be a literal above, since both pieces lie in 13c.
  EXPECT_EQ(script.One("DATA.Prekryv.OVERLAY.KUS.A2_Parcela"), piece->GetA2()->GetPropertyText("Parcela"));
  EXPECT_EQ(script.One("DATA.Prekryv.OVERLAY.KUS.IsFull"), "True");
}

TEST_F(OverlayTest, TheToolIsReachedByName) {
  // keep owns the new element and frees it at the end of the test; made only borrows it.
  Owned<TElement> keep = CreateElementByName("TCreateOverlayAreas");
  TElement* made = keep.get();
  ASSERT_NE(made, nullptr);
  for (const char* name : {"A1_Areas", "A1_Lines", "A2_Areas", "A2_Lines", "CreateEmpty", "OneLayer", "Comment", "Pieces",
                           "Slivers"})
    EXPECT_TRUE(made->HasProperty(name)) << name;
  // Setting the property as text must reach the C++ member that the tool reads.
  made->SetPropertyText("OneLayer", "True");
  EXPECT_TRUE(made->As<TCreateOverlayAreas>()->OneLayer);
}

}  // namespace
}  // namespace sulka::testing
