// Project statistics: a layer's count and area taken and updated, area
// layers only by "ARE" in upper case, areas in hectares of area features
// only (an empty or broken geometry adds nothing, a ring drawn either way
// counts positive), layers found by name at the update, layers new or gone,
// the layers of the program's data found inside their wrappers, the log's
// lines, and the version element.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/elements/catalogue.h"
#include "core/elements/owned.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"
#include "render/drawing/interpret.h"
#include "render/drawing/interpretscript.h"
#include "shell/statistics.h"
#include "shell_fixture.h"

namespace sulka::testing {
namespace {

// A feature with a square area of side metres; clockwise or not.
TGeometryElement* Square(double side, bool clockwise = true) {
  // The two branches walk the same corners in opposite directions, so a signed area would come out
  // positive for one and negative for the other. A side of 100 gives 10000 square metres, which is
  // 1 hectare; a side of 200 gives 4.
  auto* a = new TAreaElement();
  if (clockwise) {
    a->AddXY(0, 0);
    a->AddXY(0, side);
    a->AddXY(side, side);
    a->AddXY(side, 0);
  } else {
    a->AddXY(0, 0);
    a->AddXY(side, 0);
    a->AddXY(side, side);
    a->AddXY(0, side);
  }
  // The bounds are worked out from the vertices, so this has to follow the last AddXY.
  a->RecalculateBoundsFromCoords();
  auto* f = new TGeometryElement();
  f->SetGeometry(a);
  return f;
}

TGeometryElementCollection* Layer(const std::string& name, std::vector<TElement*> children) {
  auto* l = new TGeometryElementCollection();
  l->SetName(name);
  for (TElement* c : children) l->SetNextElement(c);
  return l;
}

// Puts two containers under the main tool: the layers to be measured, and the infos that hold
// their numbers. A test fills the infos, changes the layers, and then updates, so that the numbers
// taken and the updated ones can be compared side by side.
class StatisticsTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    RegisterStatisticsModule();
    layers = new TOwnerEntity();
    layers->SetName("Layers");
    main->SetNextElement(layers);
    infos = new TStatLayerInfos();
    infos->SetName("STAT");
    main->SetNextElement(infos);
  }
  // Gives null both when no info has the name and when the element found is of another class.
  TStatLayerInfo* Info(const std::string& name) {
    TElement* e = infos->FindElementByName(name);
    return e ? e->As<TStatLayerInfo>() : nullptr;
  }
  TOwnerEntity* layers = nullptr;
  TStatLayerInfos* infos = nullptr;
};

TEST_F(StatisticsTest, FillTakesCountAndAreaOfAreaLayersOnly) {
  auto* line = new TGeometryElement();
  auto* poly = new TPolyLineElement();
  poly->AddXY(0, 0);
  poly->AddXY(10, 10);
  line->SetGeometry(poly);
  // The first case has its squares drawn in opposite directions: 1 + 4 must give 5, where signed
  // areas would partly cancel. In ARE_MIX all four children count, but only the square adds area;
  // the line, the plain container and the feature without geometry add nothing.
  struct Case {
    const char* name;
    std::vector<TElement*> children;
    bool isArea;
    int32_t count;
    double hectares;
  } cases[] = {
      {"ARE_DET", {Square(100), Square(200, false)}, true, 2, 5.0},  // 1 ha + 4 ha
      {"are_det", {Square(100)}, false, 1, 0},                        // lower case is no area layer
      {"xAREx", {}, true, 0, 0},                                      // an area layer without children
      {"ARE_MIX", {Square(100), line, new TOwnerEntity(), new TGeometryElement()}, true, 4, 1.0},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    TGeometryElementCollection* l = Layer(c.name, c.children);
    main->SetNextElement(l);
    Owned<TStatLayerInfo> s = MakeOwned<TStatLayerInfo>();
    s->Fill(l);
    EXPECT_EQ(s->IsArea, c.isArea);
    EXPECT_EQ(s->Count, c.count);
    EXPECT_DOUBLE_EQ(s->Area, c.hectares);
    // Fill writes the numbers taken only; the updated ones are left at zero for a later update.
    EXPECT_EQ(s->NewCount, 0);
  }
}

TEST_F(StatisticsTest, ABrokenOrEmptyGeometryAddsNoArea) {
  auto* degenerate = new TAreaElement();  // no vertices
  auto* f1 = new TGeometryElement();
  f1->SetGeometry(degenerate);
  auto* one = new TAreaElement();
  one->AddXY(5, 5);
  auto* f2 = new TGeometryElement();
  f2->SetGeometry(one);
  TGeometryElementCollection* l = Layer("ARE", {f1, f2, Square(100)});
  main->SetNextElement(l);
  const double ha = LayerAreaHectares(l);
  // One NaN from a ring without vertices would spoil the sum of the whole layer, so the good
  // square's 1 hectare must come through next to the two broken ones.
  EXPECT_FALSE(std::isnan(ha));
  EXPECT_DOUBLE_EQ(ha, 1.0);
}

TEST_F(StatisticsTest, FillAndUpdateFollowTheLayersByName) {
  TGeometryElementCollection* det = Layer("ARE_DET", {Square(100)});
  TGeometryElementCollection* lin = Layer("LIN_DET", {new TGeometryElement(), new TGeometryElement()});
  TGeometryElementCollection* gone = Layer("ARE_OLD", {Square(100)});
  layers->SetNextElement(det);
  layers->SetNextElement(lin);
  layers->SetNextElement(gone);
  layers->SetNextElement(new TOwnerElement());  // not an entity: no statistics
  FillStatLayerInfos(infos, layers);
  ASSERT_EQ(infos->GetCount(), 3);
  EXPECT_EQ(infos->GetElement(0)->GetName(), "ARE_DET");
  EXPECT_EQ(infos->GetElement(2)->GetName(), "ARE_OLD");

  // ARE_DET grows from 1 to 1 + 4 = 5 hectares and from one feature to two, while LIN_DET goes
  // down from two features to one.
  det->SetNextElement(Square(200));
  lin->FreeElementAt(0);
  det->SetName("are_det");  // found again whatever the letter case
  // The layer is freed here, so the pointer must not be used after this; its info stays in the
  // list and is looked up by name below.
  layers->FreeElement(gone);
  layers->SetNextElement(Layer("ARE_NEW", {Square(100), Square(100)}));
  UpdateStatLayerInfos(infos, layers);
  // Three infos come from the fill and one is added for ARE_NEW. The renamed layer must not get a
  // second info, and the info of the freed layer is not removed.
  ASSERT_EQ(infos->GetCount(), 4);
  EXPECT_EQ(Info("ARE_DET")->NewCount, 2);
  EXPECT_DOUBLE_EQ(Info("ARE_DET")->NewArea, 5.0);
  EXPECT_FALSE(Info("ARE_DET")->IsNew);
  EXPECT_EQ(Info("LIN_DET")->NewCount, 1);
  // A layer gone since is not visited: its update numbers stay as they were.
  EXPECT_EQ(Info("ARE_OLD")->Count, 1);
  EXPECT_EQ(Info("ARE_OLD")->NewCount, 0);
  // A new layer's numbers are the same taken and updated.
  TStatLayerInfo* fresh = Info("ARE_NEW");
  ASSERT_NE(fresh, nullptr);
  EXPECT_TRUE(fresh->IsNew);
  EXPECT_EQ(fresh->Count, 2);
  EXPECT_EQ(fresh->NewCount, 2);
  EXPECT_DOUBLE_EQ(fresh->Area, 2.0);
  EXPECT_DOUBLE_EQ(fresh->NewArea, 2.0);
}

TEST_F(StatisticsTest, EmptyLayersAddNothing) {
  FillStatLayerInfos(infos, layers);
  UpdateStatLayerInfos(infos, layers);
  // A null container is taken like an empty one and adds no infos.
  FillStatLayerInfos(infos, static_cast<TElement*>(nullptr));
  EXPECT_EQ(infos->GetCount(), 0);
  EXPECT_TRUE(StatisticsLogLines(infos, true).empty());
}

TEST_F(StatisticsTest, TheProgramsDataGiveTheFeatureLayersInsideTheirWrappers) {
  auto* data = new TRectEntity();
  data->SetName("DATA");
  main->SetNextElement(data);
  // The wrapper itself is not reported as a layer. Its two children take its place, in their own
  // order and ahead of ARE_DET, which follows the wrapper in the data.
  auto* wrapper = new TInterpretLayer();
  wrapper->SetName("VRANOV.BLK");
  wrapper->SetNextElement(Layer("TN.ARE", {Square(100)}));
  wrapper->SetNextElement(Layer("TN.LIN", {}));
  data->SetNextElement(wrapper);
  data->SetNextElement(Layer("ARE_DET", {}));
  data->SetNextElement(new TOwnerEntity());  // a model, not a layer
  std::vector<std::string> names;
  for (TElement* l : StatisticsLayers(data)) names.push_back(l->GetName());
  EXPECT_EQ(names, (std::vector<std::string>{"TN.ARE", "TN.LIN", "ARE_DET"}));
  // With "Layers" the data name their layers themselves.
  auto* own = new TOwnerEntity();
  // The name is in lower case here, so the container is found whatever the letter case. Once it is
  // there, only its children are given, and the layers found before, such as TN.ARE, are no longer
  // listed.
  own->SetName("layers");
  own->SetNextElement(Layer("A", {}));
  data->SetNextElement(own);
  names.clear();
  for (TElement* l : StatisticsLayers(data)) names.push_back(l->GetName());
  EXPECT_EQ(names, std::vector<std::string>{"A"});
  EXPECT_TRUE(StatisticsLayers(nullptr).empty());
}

TEST_F(StatisticsTest, LogLinesForNewChangedAndUnchangedLayers) {
  // Builds infos directly, without any layers, so that each combination of flags and numbers can
  // be set by hand.
  auto add = [&](const char* name, bool isNew, bool isArea, int32_t count, int32_t newCount, double area,
                 double newArea) {
    auto* s = new TStatLayerInfo();
    s->SetName(name);
    s->IsNew = isNew;
    s->IsArea = isArea;
    s->Count = count;
    s->NewCount = newCount;
    s->Area = area;
    s->NewArea = newArea;
    infos->SetNextElement(s);
  };
  add("SAME", false, true, 3, 3, 1.5, 1.5);
  // With nothing new or changed there is no log at all, not even the closing line about saving.
  EXPECT_TRUE(StatisticsLogLines(infos, false).empty());
  add("ARE_NEW", true, true, 2, 2, 1.5, 1.5);
  add("LIN_NEW", true, false, 4, 4, 0, 0);
  add("ARE_COUNT", false, true, 3, 5, 2, 2);
  add("ARE_AREA", false, true, 3, 3, 2, 2.25);
  add("LIN_LESS", false, false, 7, 6, 0, 0);
  add("LIN_AREA", false, false, 7, 7, 0, 3);  // not an area layer: no area line
  // Changes are written as new minus old: 5 - 3 gives 2, 2.25 - 2 gives 0,25 with a decimal comma,
  // and 6 - 7 gives -1 behind the fixed plus sign. A part that did not change is left out, and
  // SAME has no line.
  const std::vector<std::string> expected = {
      "  ARE_NEW  NEW  count:2 area:1,5", "  LIN_NEW  NEW  count:4", "  ARE_COUNT  change  count+:2",
      "  ARE_AREA  change  area+:0,25",   "  LIN_LESS  change  count+:-1",
      "  Ulozeno: NE (teda ne vsechno)"};
  EXPECT_EQ(StatisticsLogLines(infos, true), expected);
  // The flag decides the closing line only when there is something to report: true ends the log
  // with NE, false with ANO.
  EXPECT_EQ(StatisticsLogLines(infos, false).back(), "  Ulozeno: ANO");
}

TEST_F(StatisticsTest, StoredAndMadeByName) {
  for (const char* name : {"TStatLayerInfo", "TStatLayerInfos", "TVersionInfoElement"})
    EXPECT_NE(FindElementClass(name), nullptr) << name;
  Owned<TStatLayerInfo> s = MakeOwned<TStatLayerInfo>();
  // The text form of a number uses a decimal comma, so "2,5" has to be read as 2.5 and not cut off
  // at 2.
  s->SetPropertyText("Area", "2,5");
  s->SetPropertyText("IsNew", "True");
  EXPECT_DOUBLE_EQ(s->Area, 2.5);
  EXPECT_TRUE(s->IsNew);
}

TEST_F(StatisticsTest, VersionString) {
  // The string is just the two numbers joined by a dot: no zeros are padded, 15 stays two digits,
  // and a negative number keeps its sign.
  struct Case {
    int32_t major, minor;
    const char* text;
  } cases[] = {{1, 2, "1.2"}, {0, 0, "0.0"}, {10, 15, "10.15"}, {-1, 3, "-1.3"}};
  for (const Case& c : cases) {
    Owned<TVersionInfoElement> v = MakeOwned<TVersionInfoElement>();
    v->SetPropertyText("MajorVersion", std::to_string(c.major));
    v->SetPropertyText("MinorVersion", std::to_string(c.minor));
    EXPECT_EQ(v->GetPropertyText("VersionString"), c.text);
  }
}

}  // namespace
}  // namespace sulka::testing
