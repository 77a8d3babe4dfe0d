// Block texts and leader lines turned into labels of an annotation layer,
// and labels written back as block texts and lines, on a few numbered
// block areas made in code.
#include "editing/annotation/textsandlines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "core/base/paths.h"
#include "core/elements/owned.h"
#include "editing/annotation/annotation.h"
#include "exchange/block/blockelements.h"
#include "geometry/coordinate.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"
#include "render/drawing/device.h"
#include "render/drawing/strokefont.h"
#include "render/recording_canvas.h"
#include "support/platform/headlessservices.h"

namespace sulka {
namespace {

using XYs = std::vector<std::pair<double, double>>;

// The text style of the block texts converted (a kind of "Styly.txt").
constexpr int16_t kKind = 1;

// The program's own fonts and text styles, restored afterwards.
struct DataFolders {
  DataFolders() : service(ServiceDirectory()), data(DataFolder()) {
    const std::string root = std::string(SULKA_SOURCE_DIR) + "/data";
    SetServiceDirectory(root);
    SetDataFolder(root + "/fonts");
  }
  ~DataFolders() {
    SetServiceDirectory(service);
    SetDataFolder(data);
  }
  std::string service, data;
};

// A block: numbered areas, texts and lines, and a device at 1 : 1000 to
// measure the texts with.
class BlockFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    device->SetCanvas(&canvas);
    device->GetProjection()->Recalculate({0, 0}, device->GetPage(), 1000);
    Fresh();
  }

  // An empty block in place of the one made before.
  void Fresh() {
    tool = nullptr;
    map.reset(new TRectEntity());
    areas = new TAreaCollection();
    texts = new TTextCollection();
    map->SetNextElement(areas);
    map->SetNextElement(texts);
  }

  TMavelAreaElement* Area(int number, double x0, double y0, double x1, double y1) {
    auto* ring = new TAreaElement();
    for (auto [x, y] : XYs{{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}}) ring->AddXY(x, y);
    ring->RecalculateBoundsFromCoords();
    // The label point in the middle, as the block reader places it.
    ring->SetAbsRefX((x0 + x1) / 2);
    ring->SetAbsRefY((y0 + y1) / 2);
    auto* area = new TMavelAreaElement();
    area->Cislo = number;
    area->SetGeometry(ring);
    areas->AddElement(area);
    return area;
  }

  // A text of 4 model units' height starting at (x, y).
  TMavelTextElement* Text(const std::string& s, double x, double y, int16_t kind = kKind) {
    auto* t = new TMavelTextElement();
    t->SetGeometry(new TTextElement());
    t->SetText(s);
    t->Druh = kind;
    t->TextAtrib = kT30 | kOkT;
    t->TextMode = kSizeModeD;
    t->Height = 4;
    t->WidthCoef = 1;
    t->CodePage = TCodePage::cpWindows;
    t->GetStartPoint()->SetX(x);
    t->GetStartPoint()->SetY(y);
    texts->SetNextElement(t);
    return t;
  }

  TMavelLineElement* Line(const XYs& points) {
    auto* l = new TPolyLineElement();
    for (auto [x, y] : points) l->AddXY(x, y);
    l->RecalculateBoundsFromCoords();
    auto* line = new TMavelLineElement();
    line->SetGeometry(l);
    texts->SetNextElement(line);
    return line;
  }

  TCreateTextAnnotationFromTextsAndLines* Tool() {
    if (tool) return tool;
    tool = new TCreateTextAnnotationFromTextsAndLines();
    map->SetNextElement(tool);
    tool->SetDevice(device.get());
    tool->SetInput(areas);
    tool->SetTexts(texts);
    tool->ElementClassName = "TMavelAreaElement";
    tool->PropertyName = "Cislo";
    tool->Style = kKind;
    return tool;
  }

  void Run() { Tool()->DoIt(); }

  TGeometryAnnotationCollection* Output() const {
    return tool && tool->GetOutput() ? tool->GetOutput()->As<TGeometryAnnotationCollection>() : nullptr;
  }

  // The visible labels anchored to the area's geometry.
  std::vector<TGeometryTextAnnotation*> LabelsOf(TMavelAreaElement* area) const {
    std::vector<TGeometryTextAnnotation*> out;
    TGeometryAnnotationCollection* layer = Output();
    if (!layer) return out;
    for (TElement* e : layer->Children()) {
      auto* label = e ? e->As<TGeometryTextAnnotation>() : nullptr;
      if (label && label->Visible && label->IndexOf(area->GetGeometry()) >= 0) out.push_back(label);
    }
    return out;
  }

  int VisibleLabels() const {
    int n = 0;
    if (TGeometryAnnotationCollection* layer = Output())
      for (TElement* e : layer->Children())
        if (auto* label = e ? e->As<TGeometryTextAnnotation>() : nullptr) n += label->Visible ? 1 : 0;
    return n;
  }

  static std::vector<TAnnotationAbscissa*> Leaders(TGeometryTextAnnotation* label) {
    std::vector<TAnnotationAbscissa*> out;
    for (TElement* e : label->Children())
      if (auto* a = e ? e->As<TAnnotationAbscissa>() : nullptr) out.push_back(a);
    return out;
  }

  // The number of elements in the tool's list of that name; -1 without it.
  int ListCount(const char* name) const {
    TElement* list = tool ? tool->FindElementByName(name) : nullptr;
    return list && list->AsEntity() ? list->AsEntity()->GetCount() : -1;
  }
  bool Listed(const char* name, TElement* e) const {
    TElement* list = tool ? tool->FindElementByName(name) : nullptr;
    return list && list->AsEntity() && list->AsEntity()->IndexOf(e) >= 0;
  }

  ScopedHeadlessServices services;
  DataFolders folders;
  testing::TRecordingCanvas canvas;
  Owned<TCanvasDevice> device{new TCanvasDevice()};
  Owned<TRectEntity> map{new TRectEntity()};
  TAreaCollection* areas = nullptr;
  TTextCollection* texts = nullptr;
  TCreateTextAnnotationFromTextsAndLines* tool = nullptr;
};

TEST_F(BlockFixture, ATextInTheAreaItNamesBecomesItsLabelWithoutLeader) {
  TMavelAreaElement* area = Area(12, 0, 0, 100, 100);
  Area(13, 100, 0, 200, 100);
  TMavelTextElement* text = Text("12", 40, 50);
  Run();
  const auto labels = LabelsOf(area);
  ASSERT_EQ(labels.size(), 1u);
  EXPECT_TRUE(Leaders(labels[0]).empty());
  EXPECT_EQ(labels[0]->GetText(), "12");
  EXPECT_DOUBLE_EQ(labels[0]->GetX(), 40);
  EXPECT_DOUBLE_EQ(labels[0]->GetY(), 50);
  EXPECT_EQ(VisibleLabels(), 1) << "the area without a text gets an invisible label";
  EXPECT_EQ(Output()->GetCount(), 2);
  EXPECT_FALSE(Listed("TXT", text));
  EXPECT_EQ(ListCount("TXT"), 0);
}

// A text right of its area with a line towards the area: the leader starts
// where the line's far end, or the point a quarter or a half of the line
// beyond it, lies in the area.
TEST_F(BlockFixture, ATextJoinedByALineGetsALeaderFromTheLineIntoTheArea) {
  struct Case {
    const char* name;
    double textX;
    double nearX;
    double farX;
    double leaderX;
    // The area on the text's side, with its own text where this one stands.
    bool neighbour;
  } cases[] = {
      {"far end in the area", 150, 145, 80, 80, false},
      {"a quarter beyond", 150, 145, 104, 93.75, false},
      {"a half beyond", 150, 145, 110, 92.5, false},
      {"from the left", -60, -61, 20, 20, false},
      {"from the left, over the neighbour's text", -60, -61, 20, 20, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    TMavelAreaElement* area = Area(12, 0, 0, 100, 100);
    if (c.neighbour) {
      Area(13, -100, 0, 0, 100);
      Text("13", c.textX, 50);
    }
    Text("12", c.textX, 50);
    TMavelLineElement* line = Line({{c.nearX, 52}, {c.farX, 52}});
    Run();
    const auto labels = LabelsOf(area);
    ASSERT_EQ(labels.size(), 1u);
    const auto leaders = Leaders(labels[0]);
    ASSERT_EQ(leaders.size(), 1u);
    EXPECT_DOUBLE_EQ(leaders[0]->X1, c.leaderX);
    EXPECT_DOUBLE_EQ(leaders[0]->Y1, 52);
    EXPECT_EQ(labels[0]->IndexOf(leaders[0]) + 1, labels[0]->IndexOf(area->GetGeometry()));
    EXPECT_FALSE(labels[0]->NoFous);
    EXPECT_EQ(ListCount("NSL"), 0);
    EXPECT_FALSE(Listed("NSL", line));
  }
}

// Two areas of one number and a text between them without a line: the
// nearer area by its vertices, unless it has a label already.
TEST_F(BlockFixture, ATextBetweenTwoAreasOfItsNumberGoesToTheNearestFreeOne) {
  for (const bool nearLabelled : {false, true}) {
    SCOPED_TRACE(nearLabelled ? "the nearer area labelled" : "both free");
    Fresh();
    // The features are walked in layer order: the farther one comes first,
    // so the nearer one beats its vertices only when both are free.
    TMavelAreaElement* farArea = Area(7, 0, 140, 100, 240);
    TMavelAreaElement* nearArea = Area(7, 0, 0, 100, 100);
    if (nearLabelled) Text("7", 40, 50);
    Text("7", 20, 115);
    Run();
    ASSERT_EQ(LabelsOf(nearArea).size(), 1u);
    const auto far = LabelsOf(farArea);
    ASSERT_EQ(far.size(), nearLabelled ? 1u : 0u);
    if (nearLabelled) {
      EXPECT_DOUBLE_EQ(far[0]->GetY(), 115);
      EXPECT_TRUE(far[0]->NoFous);
    } else {
      EXPECT_DOUBLE_EQ(LabelsOf(nearArea)[0]->GetY(), 115);
    }
    EXPECT_EQ(ListCount("TXT"), 0);
  }
}

TEST_F(BlockFixture, TextsOfOtherKindsOrWithoutTextGeometryAreNotSelected) {
  TMavelAreaElement* area = Area(12, 0, 0, 100, 100);
  TMavelTextElement* other = Text("12", 40, 50, 9);
  TMavelTextElement* bare = Text("12", 40, 60);
  bare->SetGeometry(new TPointElement());
  Run();
  EXPECT_TRUE(LabelsOf(area).empty());
  EXPECT_EQ(VisibleLabels(), 0);
  EXPECT_FALSE(Listed("TXT", other));
  EXPECT_FALSE(Listed("TXT", bare));
  EXPECT_EQ(ListCount("TXT"), 0);
}

TEST_F(BlockFixture, WithoutLeadersNoLineIsUsed) {
  TMavelAreaElement* area = Area(12, 0, 0, 100, 100);
  Text("12", 150, 50);
  Text("99", 300, 300);
  Line({{145, 52}, {80, 52}});
  Line({{400, 400}, {500, 500}});
  Tool()->NoFous = true;
  Run();
  EXPECT_EQ(ListCount("NSL"), 2);
  const auto labels = LabelsOf(area);
  ASSERT_EQ(labels.size(), 1u) << "found by nearness instead";
  EXPECT_TRUE(Leaders(labels[0]).empty());
  EXPECT_EQ(ListCount("TXT"), 1) << "the text of no area stays";
  EXPECT_EQ(ListCount("LIN"), -1);
  EXPECT_EQ(ListCount("LEVEL QT"), -1);
}

TEST_F(BlockFixture, NoTextsIsReportedAndNothingIsMade) {
  Area(12, 0, 0, 100, 100);
  Run();
  EXPECT_EQ(Output(), nullptr);
  EXPECT_EQ(services.ui.Texts(), std::vector<std::string>{"Create Annotation: No Texts!"});
}

TEST_F(BlockFixture, UnmatchedLinesAndTextsStayListed) {
  Area(12, 0, 0, 100, 100);
  TMavelTextElement* stray = Text("55", 40, 50);
  TMavelLineElement* line = Line({{300, 300}, {320, 320}});
  Run();
  EXPECT_TRUE(Listed("TXT", stray));
  EXPECT_TRUE(Listed("NSL", line));
  EXPECT_EQ(texts->IndexOf(stray), 0) << "the block keeps its texts";
}

// A label of the layer from before the run, right of its area, and a line
// from it into an area of its number: the line becomes the label's leader
// when it leads into the label's own area, or with FreeFous into any area
// of the number. The anchor behind the new leader is held once, with no
// lost anchor left.
TEST_F(BlockFixture, ALineLeadsALabelMadeBefore) {
  struct Case {
    const char* name;
    double farY;
    bool freeFous;
    bool led;
  } cases[] = {
      {"into its own area", 52, false, true},
      {"into another area of the number", 250, false, false},
      {"into another area, free leaders", 250, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    TMavelAreaElement* own = Area(12, 0, 0, 100, 100);
    TMavelAreaElement* other = Area(12, 0, 200, 100, 300);
    Text("99", 500, 500);
    TMavelLineElement* line = Line({{148, 52}, {50, c.farY}});
    auto* layer = new TGeometryAnnotationCollection();
    map->SetNextElement(layer);
    auto* label = new TGeometryTextAnnotation();
    layer->SetNextElement(label);
    label->SetX(150);
    label->SetY(50);
    label->SetWidth(6);
    label->SetHeight(4);
    label->SetNextElement(own->GetGeometry());
    Tool()->SetOutput(layer);
    Tool()->FreeFous = c.freeFous;
    Run();
    TGeometry* target = (c.farY > 100 ? other : own)->GetGeometry();
    int held = 0, lost = 0;
    for (TElement* e : label->Children()) {
      held += e == target ? 1 : 0;
      lost += e->Is<TAnnotationLostAnchor>() ? 1 : 0;
    }
    EXPECT_EQ(held, (c.led || target == own->GetGeometry()) ? 1 : 0);
    EXPECT_EQ(lost, 0);
    EXPECT_EQ(Listed("NSL", line), !c.led);
    // The label stands outside its area, so the closing run gives it a
    // leader to its own area anyway; the line's leader starts at its end.
    const auto leaders = Leaders(label);
    const auto fromLine = std::find_if(leaders.begin(), leaders.end(), [&](TAnnotationAbscissa* a) {
      return a->X1 == 50 && a->Y1 == c.farY;
    });
    ASSERT_EQ(fromLine != leaders.end(), c.led);
    if (c.led) {
      EXPECT_EQ(label->IndexOf(*fromLine) + 1, label->IndexOf(target));
    }
  }
}

// A text standing right before a label of the link layer that shows the
// same feature becomes that label's linked label.
TEST_F(BlockFixture, ATextBesideALabelOfTheLinkLayerIsLinkedToIt) {
  TMavelAreaElement* area = Area(12, 0, 0, 100, 100);
  TMavelTextElement* text = Text("12", 20, 50);
  ASSERT_TRUE(MeasureBlockText(Tool()->Font(), Tool()->Text(), text));
  auto* links = new TGeometryAnnotationCollection();
  map->SetNextElement(links);
  links->SetElementClassName("TMavelAreaElement");
  links->PropertyName = "Cislo";
  auto* master = new TGeometryTextAnnotation();
  links->SetNextElement(master);
  // Its lower-left corner one unit right of the text's lower-right one.
  master->SetBounds({text->GetMaxX() + 1, text->GetMinY(), text->GetMaxX() + 11, text->GetMinY() + 4});
  master->SetNextElement(area->GetGeometry());
  Tool()->SetLinkToCollection(links);
  Run();
  const auto labels = LabelsOf(area);
  ASSERT_EQ(labels.size(), 1u);
  EXPECT_EQ(master->IndexOf(labels[0]), master->GetCount() - 1);
  EXPECT_TRUE(labels[0]->GetLinked());
  EXPECT_TRUE(labels[0]->NoFous);
  EXPECT_EQ(ListCount("TXT"), 0);
  EXPECT_EQ(ListCount("LINK QT"), -1);
}

// Labels back into block texts and lines.
class LabelsToTexts : public BlockFixture {
 protected:
  TGeometryTextAnnotation* Label(TGeometryAnnotationCollection* layer, TMavelAreaElement* area, double x,
                                 double y, const XYs& leaders) {
    auto* label = new TGeometryTextAnnotation();
    layer->SetNextElement(label);
    label->SetX(x);
    label->SetY(y);
    for (auto [x1, y1] : leaders) {
      auto* leader = new TAnnotationAbscissa();
      leader->X1 = x1;
      leader->Y1 = y1;
      leader->X2 = x;
      leader->Y2 = y;
      label->SetNextElement(leader);
      label->SetNextElement(area->GetGeometry());
    }
    if (leaders.empty()) label->SetNextElement(area->GetGeometry());
    return label;
  }
};

TEST_F(LabelsToTexts, ALabelGivesOneTextAndALineALeader) {
  struct Case {
    const char* name;
    bool visible;
    bool noGeometry;
    int texts;
    int lines;
  } cases[] = {
      {"two leaders", true, false, 1, 2},
      {"invisible", false, false, 0, 0},
      {"a layer without leaders", true, true, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    TMavelAreaElement* a = Area(12, 0, 0, 100, 100);
    TMavelAreaElement* b = Area(12, 200, 0, 300, 100);
    auto* layer = new TGeometryAnnotationCollection();
    map->SetNextElement(layer);
    layer->SetElementClassName("TMavelAreaElement");
    layer->PropertyName = "Cislo";
    layer->Style = kKind;
    layer->NoGeometry = c.noGeometry;
    TGeometryTextAnnotation* label = Label(layer, a, 150, 150, {{50, 50}, {60, 40}});
    label->SetNextElement(b->GetGeometry());
    // Such a layer's labels hold the labelled feature itself first.
    if (c.noGeometry) label->InsertElement(0, a);
    label->Visible = c.visible;
    auto* back = new TCreateTextsAndLinesFromTextAnnotation();
    map->SetNextElement(back);
    back->SetDevice(device.get());
    back->SetInput(layer);
    back->LineGroup = 3;
    back->LineColor = 13;
    back->LineSymbol = 2;
    back->DoIt();
    ASSERT_EQ(back->GetTexts()->GetCount(), c.texts);
    EXPECT_EQ(back->GetOutput(), back->GetTexts());
    ASSERT_EQ(back->GetLines()->GetCount(), c.lines);
    if (c.texts) {
      auto* t = back->GetTexts()->GetElement(0)->As<TMavelTextElement>();
      ASSERT_NE(t, nullptr);
      EXPECT_EQ(t->GetText(), "12");
      EXPECT_EQ(t->CodePage, TCodePage::cpLatin2);
      EXPECT_EQ(t->Druh, kKind);
      EXPECT_DOUBLE_EQ(t->GetStartPoint()->GetX(), 150);
      EXPECT_DOUBLE_EQ(t->GetStartPoint()->GetY(), 150);
      EXPECT_DOUBLE_EQ(t->GetGeometry()->GetX(), 150);
      EXPECT_GT(t->GetGeometry()->GetWidth(), 1);
    }
    for (int i = 0; i < c.lines; ++i) {
      auto* line = back->GetLines()->GetElement(i)->As<TMavelLineElement>();
      ASSERT_NE(line, nullptr);
      EXPECT_EQ(line->Druh, 3);
      EXPECT_EQ(line->Barva, 13);
      EXPECT_EQ(line->Znacka, 2);
      auto* g = line->GetGeometry()->As<TPolyLineElement>();
      ASSERT_EQ(g->GetCoordsCount(), 2);
      EXPECT_DOUBLE_EQ(g->GetCoordX(0), i == 0 ? 50 : 60);
      EXPECT_DOUBLE_EQ(g->GetCoordX(1), 150);
      EXPECT_DOUBLE_EQ(g->GetMinX(), i == 0 ? 50 : 60);
    }
  }
}

TEST_F(LabelsToTexts, CzechLettersStayUtf8) {
  TMavelAreaElement* a = Area(12, 0, 0, 100, 100);
  a->SetName("Čáp");
  auto* layer = new TGeometryAnnotationCollection();
  map->SetNextElement(layer);
  layer->SetElementClassName("TMavelAreaElement");
  layer->PropertyName = "Name";
  layer->Style = kKind;
  Label(layer, a, 10, 10, {});
  auto* back = new TCreateTextsAndLinesFromTextAnnotation();
  map->SetNextElement(back);
  back->SetDevice(device.get());
  back->SetInput(layer);
  back->DoIt();
  ASSERT_EQ(back->GetTexts()->GetCount(), 1);
  EXPECT_EQ(back->GetTexts()->GetElement(0)->As<TMavelTextElement>()->GetText(), "Čáp");
}

TEST_F(LabelsToTexts, WithoutDeviceItIsReported) {
  auto* layer = new TGeometryAnnotationCollection();
  map->SetNextElement(layer);
  auto* back = new TCreateTextsAndLinesFromTextAnnotation();
  map->SetNextElement(back);
  back->SetInput(layer);
  back->DoIt();
  EXPECT_EQ(services.ui.Texts(), std::vector<std::string>{"Create Annotation: No Device!"});
}

}  // namespace
}  // namespace sulka
