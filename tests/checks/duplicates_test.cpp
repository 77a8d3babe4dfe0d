// The removers of duplicate lines, areas, points and texts over small layers
// made in code: which feature of a pair survives, what attribute agreement
// decides, what the closing messages say, and layers of the wrong kind.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "checks/layers/duplicates.h"
#include "core/commands/commandline.h"
#include "core/elements/owned.h"
#include "exchange/block/blockelements.h"
#include "forestmodel/forestunits.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"
#include "layertool_fixture.h"

namespace sulka {
namespace {

// Fixture for layers built in code under the holder. LineFeature, AreaFeature, Point and Text
// append to the layer's end, so the order of calls is the order of children that decides which
// feature counts as first. Line and Square only return a geometry, which the caller must hand to a
// feature.
class DuplicatesTest : public testing::LayerToolTest {
 protected:
  // Loops that call this once per case free the layer at the end of each round, so two layers of
  // one name never stand under the holder together.
  template <class L>
  L* Layer(const char* name) {
    auto* l = new L();
    l->SetName(name);
    holder->SetNextElement(l);
    return l;
  }
  // Bounds and label point are worked out after both vertices are in, so they describe the
  // finished line.
  static TPolyLineElement* Line(double x1, double y1, double x2, double y2) {
    auto* l = new TPolyLineElement();
    l->AddXY(x1, y1);
    l->AddXY(x2, y2);
    l->RecalculateBoundsFromCoords();
    l->UpdateLabelPoint();
    return l;
  }
  // Passing one geometry to two calls gives two features sharing it, while equal coordinates in
  // two Line calls give separate geometries. The line tests depend on this difference.
  static TMavelLineElement* LineFeature(TEntity* layer, TGeometry* g) {
    auto* f = new TMavelLineElement();
    f->SetGeometry(g);
    layer->SetNextElement(f);
    return f;
  }
  // A square with its label point at its centre.
  static TAreaElement* Square(double x, double y, double side) {
    // The four corners are given without repeating the first one at the end.
    auto* a = new TAreaElement();
    a->AddXY(x, y);
    a->AddXY(x, y + side);
    a->AddXY(x + side, y + side);
    a->AddXY(x + side, y);
    a->RecalculateBoundsFromCoords();
    // The centre is set by hand as the label point: Square(2, 2, 3) gets (3.5, 3.5).
    a->SetAbsRefX(x + side / 2);
    a->SetAbsRefY(y + side / 2);
    return a;
  }
  // Barva is the attribute that the tests name in Params. The value is narrowed to 16 bits, so
  // keep it small.
  static TMavelAreaElement* AreaFeature(TEntity* layer, TGeometry* g, int barva = 0) {
    auto* f = new TMavelAreaElement();
    f->SetGeometry(g);
    f->Barva = static_cast<int16_t>(barva);
    layer->SetNextElement(f);
    return f;
  }
  // Each point gets a geometry of its own, so two of them can only be duplicates by distance,
  // never by sharing.
  static TMavelPointElement* Point(TEntity* layer, double x, double y, int barva = 0) {
    auto* f = new TMavelPointElement();
    auto* p = new TPointElement();
    p->SetX(x);
    p->SetY(y);
    f->SetGeometry(p);
    f->Barva = static_cast<int16_t>(barva);
    layer->SetNextElement(f);
    return f;
  }
  static TMavelTextElement* Text(TEntity* layer, double x, double y) {
    auto* f = new TMavelTextElement();
    auto* t = new TTextElement();
    t->SetX(x);
    t->SetY(y);
    f->SetGeometry(t);
    layer->SetNextElement(f);
    return f;
  }
  // Counts the boxes since the fixture was set up or the list last cleared, so an expected 0
  // covers every earlier run in the test as well.
  size_t Boxes() const { return services.ui.shown.size(); }

};

// --- lines ---

TEST_F(DuplicatesTest, LinesOnOneGeometryLeaveTheFirstAndListedTwiceLeaveOne) {
  // The first number in the box counts features dropped for sharing a geometry, the second counts
  // repeated listings. In "both", two features share a geometry and one more is listed twice,
  // which gives 1 and 1 and leaves 2 features.
  struct Case {
    const char* name;
    int sharing;      // features on one geometry
    int separate;     // features with equal but separate geometries
    bool listTwice;   // the first separate feature listed again
    int count;        // features left
    const char* box;
  } const cases[] = {
      {"three on one geometry", 3, 0, false, 1, "LIN Bylo odstraněno 2 duplicit, 0 násobných vlastnictví"},
      {"equal but separate geometries", 0, 2, false, 2, "LIN Bylo odstraněno 0 duplicit, 0 násobných vlastnictví"},
      {"one feature listed twice", 0, 1, true, 1, "LIN Bylo odstraněno 0 duplicit, 1 násobných vlastnictví"},
      {"both", 2, 1, true, 2, "LIN Bylo odstraněno 1 duplicit, 1 násobných vlastnictví"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* layer = Layer<TPolyLineCollection>("LIN");
    std::vector<TMavelLineElement*> sharing;
    // Made only for cases that use it, since otherwise no feature would take the geometry over.
    TPolyLineElement* shared = c.sharing ? Line(0, 0, 10, 0) : nullptr;
    for (int i = 0; i < c.sharing; ++i) sharing.push_back(LineFeature(layer, shared));
    std::vector<TMavelLineElement*> separate;
    for (int i = 0; i < c.separate; ++i) separate.push_back(LineFeature(layer, Line(0, 5, 10, 5)));
    if (c.listTwice) {
      // Adds the same feature object again, not a copy, so the layer has two entries for one
      // element.
      layer->SetNextElement(separate[0]);
      LineFeature(layer, Line(0, 9, 10, 9));  // a later member keeps its place
    }
    // The later member is not part of the case's count. In "both" the layer starts with 2 + 1 + 1
    // + 1 = 5 entries, loses two and ends with 3, which is count 2 plus 1.
    const int extra = c.listTwice ? 1 : 0;
    Owned<TFreeDuplicateGeometryLines> t(new TFreeDuplicateGeometryLines());
    t->SetInput(layer);
    t->DoIt();
    EXPECT_EQ(layer->GetCount(), c.count + extra);
    EXPECT_EQ(LastBox(), c.box);
    if (c.sharing) {
      EXPECT_EQ(layer->Children()[0], sharing[0]);
      EXPECT_EQ(sharing[0]->GetGeometry(), shared);
      // One owner left means that the removed features have let go of the shared geometry and the
      // survivor still holds it.
      EXPECT_EQ(shared->GetOwnersCount(), 1);
    }
    if (c.listTwice) {
      // The feature must still stand before the later member. In "both" that is index 1, behind
      // the one survivor of the shared geometry; taking out both entries and adding the feature
      // again would put it at 2.
      EXPECT_EQ(layer->IndexOf(separate[0]), c.sharing ? 1 : 0);
      EXPECT_EQ(separate[0]->GetOwnersCount(), 1);
    }
    holder->FreeElement(layer);
  }
}

// One tool object runs three times, over a layer with a duplicate, an empty layer and no input, so
// the test also shows that it can be used again.
TEST_F(DuplicatesTest, LinesWithoutPromptSayNothingAndAnEmptyLayerIsLeft) {
  auto* layer = Layer<TPolyLineCollection>("LIN");
  TPolyLineElement* shared = Line(0, 0, 10, 0);
  LineFeature(layer, shared);
  LineFeature(layer, shared);
  Owned<TFreeDuplicateGeometryLines> t(new TFreeDuplicateGeometryLines());
  t->WithoutPrompt = true;
  t->SetInput(layer);
  t->DoIt();
  EXPECT_EQ(layer->GetCount(), 1);
  // The count can be read from the tool even when no box reports it.
  EXPECT_EQ(t->Duplicates, 1);
  EXPECT_EQ(Boxes(), 0u);
  // Prompting is on again, so the silence of the next two runs comes from the empty layer and the
  // missing input, not from the flag.
  t->WithoutPrompt = false;
  t->SetInput(Layer<TPolyLineCollection>("EMPTY"));
  t->DoIt();
  // Missing input is passed over without a word here, whereas the area and point tools name it in
  // a box.
  t->SetInput(nullptr);
  t->DoIt();
  EXPECT_EQ(Boxes(), 0u);
}

// --- areas ---

TEST_F(DuplicatesTest, StackedAreasLeaveTheFirstInTheWalkWhenTheirParamsAgree) {
  // An overlap counts as external even when it cannot be resolved: "different" expects 1 external
  // and 1 unsolved with both features kept. With empty Params nothing is compared, so the same
  // unequal values let the first survive.
  struct Case {
    const char* name;
    int barvaSecond;
    bool down;
    const char* params;
    int survivor;  // index of the survivor, -1 both stay
    const char* box;
  } const cases[] = {
      {"equal, upwards", 3, false, "Barva", 0, "ARE Bylo odstraněno 0 interních a 1 externích překryvů. 0 nelze řešit automaticky."},
      {"equal, down", 3, true, "Barva", 1, "ARE Bylo odstraněno 0 interních a 1 externích překryvů. 0 nelze řešit automaticky."},
      {"different", 4, false, "Barva", -1, "ARE Bylo odstraněno 0 interních a 1 externích překryvů. 1 nelze řešit automaticky."},
      {"different, no params", 4, false, "", 0, "ARE Bylo odstraněno 0 interních a 1 externích překryvů. 0 nelze řešit automaticky."},
      {"different, two params", 4, false, " Druh , Barva", -1, "ARE Bylo odstraněno 0 interních a 1 externích překryvů. 1 nelze řešit automaticky."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* layer = Layer<TAreaCollection>("ARE");
    TMavelAreaElement* first = AreaFeature(layer, Square(0, 0, 10), 3);
    // Both squares are identical, so neither is the natural one to keep and only the direction of
    // the walk decides. With down set the walk meets the second one first.
    TMavelAreaElement* second = AreaFeature(layer, Square(0, 0, 10), c.barvaSecond);
    AreaFeature(layer, Square(20, 0, 10), 3);  // apart from both
    // A stand group holding the second feature loses it with the layer.
    auto* group = new TOwnerEntity();
    holder->SetNextElement(group);
    // The second feature now has two owners. Taking it out of the layer alone would leave it alive
    // in the group, so the checks below want the group emptied as well.
    group->SetNextElement(second);
    // The tool may destroy either feature, after which the raw pointers must not be used. These
    // references turn false instead, and they do not add to the owner counts checked below.
    ElementRef<TMavelAreaElement> firstRef(first), secondRef(second);
    Owned<TFreeDuplicateGeometryAreas> t(new TFreeDuplicateGeometryAreas());
    // The list may hold blanks around its commas: " Druh , Barva" must still find the difference
    // in Barva, 3 against 4.
    t->Params = c.params;
    t->down = c.down;
    t->SetInput(layer);
    t->DoIt();
    EXPECT_EQ(LastBox(), c.box);
    if (c.survivor < 0) {
      EXPECT_EQ(layer->GetCount(), 3);
      EXPECT_EQ(t->Unsolved, 1);
    } else {
      EXPECT_EQ(layer->GetCount(), 2);
      EXPECT_EQ(bool(firstRef), c.survivor == 0);
      EXPECT_EQ(bool(secondRef), c.survivor == 1);
      // The group keeps its entry only when the second feature survives.
      EXPECT_EQ(group->GetCount(), c.survivor == 1 ? 1 : 0);
    }
    // No working set of the run holds a feature afterwards.
    for (TElement* e : layer->Children()) EXPECT_EQ(e->GetOwnersCount(), e == secondRef.get() ? 2 : 1);
    holder->FreeElement(layer);
    holder->FreeElement(group);
  }
}

// Five features go in and four stay. The multi-area loses its inner part, the partly covered one
// is reported as unsolved, and only the wholly covered one is removed.
TEST_F(DuplicatesTest, MultiAreaPartsInsideTheFirstGoAndPartlyCoveredMultiAreasStay) {
  auto* layer = Layer<TAreaCollection>("ARE");
  // A multi-area whose second part lies inside its first; its third lies apart.
  auto* multi = new TMultiAreaElement();
  multi->AddElement(Square(0, 0, 10));
  // Spans 2 to 5 both ways, inside the first part's 0 to 10.
  multi->AddElement(Square(2, 2, 3));
  multi->AddElement(Square(30, 0, 10));
  AreaFeature(layer, multi);
  // A big area over a multi-area of which only one part lies inside it.
  AreaFeature(layer, Square(100, 0, 20));
  auto* partly = new TMultiAreaElement();
  partly->AddElement(Square(105, 5, 5));
  // Starts at x = 150, beyond the big square's right edge at 120, so removing the whole feature
  // would lose area that nothing else covers.
  partly->AddElement(Square(150, 5, 5));
  TMavelAreaElement* partlyFeature = AreaFeature(layer, partly);
  // And over one wholly inside it.
  AreaFeature(layer, Square(200, 0, 20));
  auto* wholly = new TMultiAreaElement();
  wholly->AddElement(Square(202, 2, 5));
  wholly->AddElement(Square(210, 10, 5));
  AreaFeature(layer, wholly);
  Owned<TFreeDuplicateGeometryAreas> t(new TFreeDuplicateGeometryAreas());
  t->SetInput(layer);
  t->DoIt();
  EXPECT_EQ(t->Internal, 1);
  EXPECT_EQ(t->External, 0);  // multi-areas count in no external overlap
  // Two of the three parts remain, so the inner one was removed from the geometry and the feature
  // itself stayed.
  EXPECT_EQ(multi->GetCount(), 2);
  EXPECT_EQ(layer->GetCount(), 4);
  EXPECT_GE(layer->IndexOf(partlyFeature), 0);
  EXPECT_EQ(t->Unsolved, 1);
  EXPECT_EQ(LastBox(), "ARE Bylo odstraněno 1 interních a 0 externích překryvů. 1 nelze řešit automaticky.");
}

// Both layers hold a pair that the fitting tool would reduce, so a count still at 2 shows that the
// refusal came before any removal. The layers are shared by all rounds for the same reason.
TEST_F(DuplicatesTest, WrongLayersAndInputSayTheirTextUnlessSilencedAndChangeNothing) {
  auto* lines = Layer<TPolyLineCollection>("LIN");
  TPolyLineElement* shared = Line(0, 0, 10, 0);
  LineFeature(lines, shared);
  LineFeature(lines, shared);
  auto* areas = Layer<TAreaCollection>("ARE");
  AreaFeature(areas, Square(0, 0, 10));
  AreaFeature(areas, Square(0, 0, 10));
  auto* empty = Layer<TAreaCollection>("EMPTY");
  auto* plain = new TElement();
  holder->SetNextElement(plain);
  // The expected text starts with the tool's class name, joined to the message without a space. An
  // empty layer is no error and expects no box even when prompting is on.
  struct Case {
    const char* name;
    bool areasTool;
    TElement* input;
    const char* text;
  } const cases[] = {
      {"areas over lines", true, lines, "TFreeDuplicateGeometryAreasVrstva neobsahuje plochy"},
      {"points over areas", false, areas, "TFreeDuplicateGeometryPointsVrstva neobsahuje body nebo texty"},
      {"points over lines", false, lines, "TFreeDuplicateGeometryPointsVrstva neobsahuje body nebo texty"},
      {"areas without input", true, nullptr, "TFreeDuplicateGeometryAreasInput není nastaven nebo není entitou"},
      {"points on no entity", false, plain, "TFreeDuplicateGeometryPointsInput není nastaven nebo není entitou"},
      {"areas on an empty layer", true, empty, ""},
  };
  for (bool silent : {false, true})
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (silent ? " silent" : ""));
      // Without this, LastBox would return the previous case's text in a round that shows nothing.
      services.ui.Clear();
      // Both branches are cast to the common base because the conditional operator finds no common
      // type for two unrelated pointer types.
      Owned<TTool> t(c.areasTool ? static_cast<TTool*>(new TFreeDuplicateGeometryAreas())
                                 : static_cast<TTool*>(new TFreeDuplicateGeometryPoints()));
      // The flag is set by name because the pointer is only a TTool here.
      t->SetPropertyBoolean("WithoutPrompt", silent);
      t->SetInput(c.input);
      t->DoIt();
      EXPECT_EQ(LastBox(), silent ? "" : c.text);
      EXPECT_EQ(lines->GetCount(), 2);
      EXPECT_EQ(areas->GetCount(), 2);
    }
}

// --- points and texts ---

TEST_F(DuplicatesTest, PointsNearerThanTheToleranceAreDuplicates) {
  // The distance must be strictly below the tolerance: 1.0 apart with the default of 1.0 stays,
  // but goes with 1.5. A tolerance of 0 asks for the default. A near pair with different Barva
  // counts as unsolved, not as removed.
  struct Case {
    const char* name;
    double distance;
    double tolerance;
    int barvaSecond;
    int left;
    const char* box;
  } const cases[] = {
      {"0.5 apart, default", 0.5, 0, 1, 1, "PNT Bylo odstraněno 1 duplicit - 0 nelze řešit automaticky."},
      {"1.0 apart, default", 1.0, 0, 1, 2, "PNT Bylo odstraněno 0 duplicit - 0 nelze řešit automaticky."},
      {"1.0 apart, tolerance 1.5", 1.0, 1.5, 1, 1, "PNT Bylo odstraněno 1 duplicit - 0 nelze řešit automaticky."},
      {"0.5 apart, different", 0.5, 0, 2, 2, "PNT Bylo odstraněno 0 duplicit - 1 nelze řešit automaticky."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* layer = Layer<TPointCollection>("PNT");
    TMavelPointElement* first = Point(layer, 10, 10, 1);
    Point(layer, 10 + c.distance, 10, c.barvaSecond);
    // Far from the pair, so it always stays and accounts for the 1 added to the expected count.
    Point(layer, 50, 50, 1);
    Owned<TFreeDuplicateGeometryPoints> t(new TFreeDuplicateGeometryPoints());
    t->Params = "Barva";
    t->Tolerance = c.tolerance;
    t->SetInput(layer);
    t->DoIt();
    EXPECT_EQ(layer->GetCount(), c.left + 1);
    EXPECT_EQ(layer->Children()[0], first);
    EXPECT_EQ(LastBox(), c.box);
    // The default is written back into the property, so after a run with 0 the tool holds 1.0.
    EXPECT_EQ(t->Tolerance, c.tolerance == 0 ? 1.0 : c.tolerance);
    holder->FreeElement(layer);
  }
}

// Each layer has four entries of which one goes. The odd ones stand between or beside the real
// pair, so the walk must step over them without stopping or removing them.
TEST_F(DuplicatesTest, FeaturesOfOtherKindsAndWithoutGeometryArePassedOver) {
  auto* points = Layer<TPointCollection>("PNT");
  Point(points, 0, 0);
  points->SetNextElement(new TMavelPointElement());  // no geometry
  // Its start lies on the first point, so only its kind keeps it from counting as a duplicate.
  LineFeature(points, Line(0, 0, 0.1, 0));            // a line among the points
  Point(points, 0.2, 0);
  auto* areas = Layer<TAreaCollection>("ARE");
  AreaFeature(areas, Square(0, 0, 10));
  areas->SetNextElement(new TMavelAreaElement());
  // Lies wholly inside the square and still stays, because it is no area.
  LineFeature(areas, Line(4, 4, 6, 6));
  auto* flat = new TAreaElement();  // every vertex at one place
  for (int i = 0; i < 4; ++i) flat->AddXY(5, 5);
  flat->RecalculateBoundsFromCoords();
  AreaFeature(areas, flat);
  Owned<TFreeDuplicateGeometryPoints> p(new TFreeDuplicateGeometryPoints());
  p->WithoutPrompt = true;
  p->SetInput(points);
  p->DoIt();
  EXPECT_EQ(points->GetCount(), 3);
  EXPECT_EQ(p->Removable, 1);
  Owned<TFreeDuplicateGeometryAreas> a(new TFreeDuplicateGeometryAreas());
  a->WithoutPrompt = true;
  a->SetInput(areas);
  a->DoIt();
  // The flat area's one point lies inside the square: a stacked feature.
  EXPECT_EQ(areas->GetCount(), 3);
  EXPECT_EQ(a->External, 1);
}

// Neighbouring texts are about 0.28 apart and the first and third about 0.57. With a tolerance of
// 0.3 only the second is removed, which leaves 3 of 4.
TEST_F(DuplicatesTest, TextsTooAndByScriptWithPositionalArguments) {
  auto* layer = Layer<TTextCollection>("TXT");
  Text(layer, 0, 0);
  Text(layer, 0.2, 0.2);
  Text(layer, 0.4, 0.4);  // near the second, not the first: the second goes, so it stays
  Text(layer, 5, 5);
  // Held by a plain pointer, so it has to be freed by hand after the script.
  TCommandLine* cl = new TCommandLine();
  cl->ByDDE = true;
  // The script's name TXT refers to a layer under this holder.
  cl->SetInput(holder);
  // The lines run one by one on the same command line object, since each needs the variable t from
  // those before it. The declaration uses the class name with its T, CREATE the name without it.
  for (const char* line : {"t : TFreeDuplicateGeometryPoints", "t = CREATE(FreeDuplicateGeometryPoints)",
                           "t.Tolerance = '0.3'", "t.WithoutPrompt = 'TRUE'", "t.Input = TXT", "t.DOIT()"}) {
    cl->Line = line;
    cl->DoIt();
  }
  cl->Free();
  EXPECT_EQ(layer->GetCount(), 3);
  EXPECT_EQ(Boxes(), 0u);
  // The positional arguments in the order scripts give them.
  Owned<TFreeDuplicateGeometryPoints> p(new TFreeDuplicateGeometryPoints());
  // Arguments arrive as text and are converted to the property's type: "2.5" becomes the number
  // 2.5. Position 2 is WithoutPrompt for points but down for areas, so the orders are not
  // interchangeable.
  SetToolArgument(p.get(), 0, "Barva");
  SetToolArgument(p.get(), 1, "2.5");
  SetToolArgument(p.get(), 2, "TRUE");
  EXPECT_EQ(p->Params, "Barva");
  EXPECT_EQ(p->Tolerance, 2.5);
  EXPECT_TRUE(p->WithoutPrompt);
  Owned<TFreeDuplicateGeometryAreas> a(new TFreeDuplicateGeometryAreas());
  SetToolArgument(a.get(), 2, "TRUE");
  EXPECT_TRUE(a->down);
}

}  // namespace
}  // namespace sulka
