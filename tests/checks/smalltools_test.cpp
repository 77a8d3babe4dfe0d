#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "checks/layers/smalltools.h"
#include "forestmodel/forestunits.h"
#include "forestmodel/parcels.h"
#include "layertools_fixture.h"

namespace sulka::testing {
namespace {

class SmallLayerToolsTest : public LayerToolsTest {};

TElement* FeatureOf(TPolyLineElement* line) {
  return line ? line->FindOwnerByClass(TGeometryElement::StaticClass()) : nullptr;
}

TEST_F(SmallLayerToolsTest, PseudoBordersAreTheLinesInsideOneMultiAreaStandGroup) {
  // Group 1a11 holds the two left cells; 1a12 the right one.
  DetailGrid g = MakeDetailGridOfTokens(holder, {"1a11 1a11 1a12"});
  auto* tool = MakeTool<TFindAreaPseudoBorders>();
  tool->SetRefAreasLayer(g.areDet);
  tool->SetRefAreaClassName("Tgis_PorostniSkupina");
  tool->SetInput(g.linDet);
  tool->DoIt();
  TElement* out = tool->GetOutput();
  ASSERT_NE(out, nullptr);
  ASSERT_EQ(out->AsEntity()->GetCount(), 1);
  EXPECT_EQ(out->AsEntity()->GetElement(0), FeatureOf(g.LineAt(10, 5)));
  EXPECT_NE(FeatureOf(g.LineAt(20, 5)), nullptr);
  EXPECT_TRUE(out->IsOwnedBy(tool));
  EXPECT_EQ(main->started, (std::vector<std::string>{"Hledání pseudohranic ploch"}));

  // Every run gives a new list; the one before goes with the run.
  // The new list may take the old one's memory, so it is told apart by the
  // old one's reference, which the run must have cleared.
  ElementRef<TElement> first(out);
  tool->DoIt();
  ASSERT_NE(tool->GetOutput(), nullptr);
  EXPECT_FALSE(first);
  EXPECT_EQ(tool->GetOutput()->AsEntity()->GetCount(), 1);
}

TEST_F(SmallLayerToolsTest, PseudoBordersNeedAKnownClassAndItsLayer) {
  DetailGrid g = MakeDetailGridOfTokens(holder, {"1a11 1a11"});
  struct Row {
    const char* cls;
    bool withLayer;
    int found;
  } rows[] = {{"Tgis_PorostniSkupina", true, 1}, {"TNoSuchClass", true, 0}, {"", true, 0},
              {"Tgis_PorostniSkupina", false, 0}, {"Tgis_Porost", true, 0}};
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.cls) + (r.withLayer ? " with layer" : " without layer"));
    auto* tool = MakeTool<TFindAreaPseudoBorders>();
    tool->SetRefAreaClassName(r.cls);
    if (r.withLayer) tool->SetRefAreasLayer(g.areDet);
    tool->SetInput(g.linDet);
    tool->DoIt();
    EXPECT_EQ(tool->GetOutput()->AsEntity()->GetCount(), r.found);
  }
}

TEST_F(SmallLayerToolsTest, FeaturesWithoutGeometryAreFreedOrOnlyTakenOut) {
  for (bool free : {true, false}) {
    SCOPED_TRACE(free ? "free" : "remove");
    auto* layer = NewNamed<TPolyLineCollection>(holder, "LIN");
    auto* keep = NewNamed<TOwnerEntity>(holder, "JINDE");
    AddLine(layer, {{0, 0}, {1, 0}});
    auto* bare = new TMavelLineElement();
    layer->AddElement(bare);
    keep->SetNextElement(bare);
    auto* lone = new TMavelLineElement();
    layer->AddElement(lone);
    ElementRef<TElement> loneRef(lone);
    TTool* tool = free ? static_cast<TTool*>(MakeTool<TFreeNoGeometryElements>())
                       : static_cast<TTool*>(MakeTool<TRemoveNoGeometryElements>());
    tool->SetInput(layer);
    tool->DoIt();
    EXPECT_EQ(layer->GetCount(), 1);
    // One held elsewhere stays there either way.
    EXPECT_EQ(keep->IndexOf(bare), 0);
    EXPECT_EQ(static_cast<bool>(loneRef), !free);
    if (!free) lone->Free();
  }
}

TEST_F(SmallLayerToolsTest, TheTestToolFreesParcelsOfTheColourAndStopsItsLineWalkAtTheFirstOtherElement) {
  auto* parcels = NewNamed<TAreaCollection>(holder, "ARE_PAR");
  auto* lines = NewNamed<TPolyLineCollection>(holder, "LIN_PAR");
  // A parcel of colour 3 on a ring of four lines, one of colour 5 on
  // another ring; then a line of no area and a text; the walk from the
  // back meets the text first, so no line goes.
  auto ring = [&](double x) {
    auto* area = new TPolyLineAreaElement();
    const std::pair<double, double> c[] = {{x, 0}, {x + 10, 0}, {x + 10, 10}, {x, 10}};
    for (int k = 0; k < 4; ++k) {
      TMavelLineElement* f = AddLine(lines, {c[k], c[(k + 1) % 4]});
      area->AddLine(f->GetGeometry()->As<TPolyLineElement>(), true);
    }
    area->RecalculateBoundsFromCoords();
    return area;
  };
  auto parcel = [&](int colour, double x) {
    auto* p = new Tgis_Parcela();
    p->Barva = colour;
    p->SetGeometry(ring(x));
    parcels->AddElement(p);
    return p;
  };
  parcel(3, 0);
  Tgis_Parcela* other = parcel(5, 20);
  AddLine(lines, {{50, 50}, {60, 50}});
  auto* text = new TTextElement();
  lines->AddElement(text);

  auto* tool = MakeTool<TTestTool>();
  tool->SetAreasEntity(parcels);
  tool->SetLinesEntity(lines);
  tool->AreaColor = 3;
  tool->DoIt();
  ASSERT_EQ(parcels->GetCount(), 1);
  EXPECT_EQ(parcels->GetElement(0), other);
  EXPECT_EQ(lines->GetCount(), 10);
  EXPECT_EQ(main->started, (std::vector<std::string>{"Rušení parcel se špatnou barvou"}));

  // Without the text the walk reaches the lines: the free one and the four
  // of the freed parcel go, the ring of the other parcel stays.
  lines->FreeElement(text);
  tool->DoIt();
  EXPECT_EQ(lines->GetCount(), 4);
  EXPECT_EQ(parcels->GetCount(), 1);
}

TEST_F(SmallLayerToolsTest, TheTestToolNeedsParcelsAndLines) {
  auto* parcels = NewNamed<TAreaCollection>(holder, "ARE_PAR");
  auto* tool = MakeTool<TTestTool>();
  tool->SetAreasEntity(parcels);
  tool->DoIt();
  EXPECT_EQ(main->starts, 0);
}

TEST_F(SmallLayerToolsTest, ShowMessageTellsItsTextAndTakesEveryArgument) {
  ScriptRunner script(world->GetObjectModel());
  script.Run({"m : TShowMessage", "m = CREATE(ShowMessage)", "m.Text = 'Hotovo'", "m.DOIT()"});
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"Hotovo"}));
  EXPECT_EQ(services.ui.shown.back().kind, MsgKind::Information);
  TShowMessage m;
  EXPECT_EQ(m.GetArgumentName(0), "Text");
  EXPECT_EQ(m.GetArgumentName(3), "Text");
}

TEST_F(SmallLayerToolsTest, TheGeometryCheckToolHoldsALayerForScripts) {
  NewNamed<TPolyLineCollection>(holder, "LIN");
  ScriptRunner script(world->GetObjectModel());
  script.Run({"t : TGeometryCheckTool", "t = CREATE(GeometryCheckTool)", "t.Layer = DATA.LIN"});
  EXPECT_EQ(script.One("t.Layer.Name"), "LIN");
}

}  // namespace
}  // namespace sulka::testing
