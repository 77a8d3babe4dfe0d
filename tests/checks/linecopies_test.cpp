/*
 * Runs the tools that copy lines between layers, move selected lines and join areas into islands,
 * and checks what they leave in the layers. A test builds named layers under the fixture's holder,
 * makes a tool, gives it its inputs before DoIt, and then reads the target layer, the tool's own
 * results and the messages the fixture has kept. Pointer comparisons carry much of the weight:
 * they tell a shared geometry from a copied one and a moved feature from a duplicated one. Several
 * tools run twice, because the second run must cope with the results of the first.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "checks/layers/linecopies.h"
#include "core/elements/message.h"
#include "layertools_fixture.h"

namespace sulka::testing {
namespace {

class LineCopiesTest : public LayerToolsTest {
 protected:
  // Gives the layer the copy tests start from. The first line carries Barva 3 and Druh 7, so a
  // copy that loses the attributes shows up.
  TPolyLineCollection* Source() {
    auto* src = NewNamed<TPolyLineCollection>(holder, "ZDROJ");
    TMavelLineElement* a = AddLine(src, {{0, 0}, {10, 0}});
    a->Barva = 3;
    a->Druh = 7;
    // Two legs of 10 make a length of 20, which puts the halfway point exactly on the corner (10,
    // 5). The hard copy test counts on that, so changing these vertices changes its expected label
    // point.
    AddLine(src, {{0, 5}, {10, 5}, {10, 15}});
    return src;
  }
};

// The plain copy makes a new feature around the same geometry object. That shared pointer is what
// keeps copies in step with their source, and also what lets a later run recognise lines already
// copied.
TEST_F(LineCopiesTest, SharedCopiesAreMadeOnceAndFollowTheirSource) {
  TPolyLineCollection* src = Source();
  auto* dst = NewNamed<TPolyLineCollection>(holder, "CIL");
  auto* tool = MakeTool<TCopyLinesFromTo>();
  tool->Comment = "Kopie";
  tool->SetInput(src);
  tool->SetOutput(dst);
  tool->DoIt();
  ASSERT_EQ(dst->GetCount(), 2);
  auto* copy = dst->GetElement(0)->As<TMavelLineElement>();
  auto* first = src->GetElement(0)->As<TMavelLineElement>();
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, first);
  EXPECT_EQ(copy->GetGeometry(), first->GetGeometry());
  EXPECT_EQ(copy->Barva, 3);
  EXPECT_EQ(copy->Druh, 7);
  // The tool keeps a list of the features made by its latest run and is itself an owner of that
  // list, beside the target layer that holds the features.
  ASSERT_NE(tool->GetNewLines(), nullptr);
  EXPECT_EQ(tool->GetNewLines()->GetCount(), 2);
  EXPECT_TRUE(tool->GetNewLines()->IsOwnedBy(tool));
  EXPECT_EQ(main->started, (std::vector<std::string>{"Kopie"}));

  // Editing the source line moves the copy's line: it is the same line.
  first->GetGeometry()->As<TPolyLineElement>()->SetCoordX(1, 20);
  EXPECT_EQ(copy->GetGeometry()->As<TPolyLineElement>()->GetCoordX(1), 20);

  // A second run finds every geometry in the target already.
  ElementRef<TElement> firstNewLines(tool->GetNewLines());
  tool->DoIt();
  EXPECT_EQ(dst->GetCount(), 2);
  EXPECT_EQ(tool->GetNewLines()->GetCount(), 0);
  // The second run replaces the list instead of emptying it, so the old one is gone. A raw pointer
  // from GetNewLines must not be kept across a run; the reference used here notices the loss.
  EXPECT_FALSE(firstNewLines);
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(LineCopiesTest, CopiesNeedNotBeRecorded) {
  TPolyLineCollection* src = Source();
  // The target is a plain entity here, not a line collection: the tool takes either.
  auto* dst = NewNamed<TOwnerEntity>(holder, "CIL");
  auto* tool = MakeTool<TCopyLinesFromTo>();
  tool->DontSaveNewLines = true;
  tool->SetInput(src);
  tool->SetOutput(dst);
  tool->DoIt();
  EXPECT_EQ(dst->GetCount(), 2);
  ASSERT_NE(tool->GetNewLines(), nullptr);
  // Switching the recording off leaves an empty list, not a null one, so callers can read it
  // without a further test.
  EXPECT_TRUE(tool->GetNewLines()->IsEmpty());
}

// The hard copy gives each new feature a geometry of its own. The target therefore has no geometry
// in common with the source, and repeated runs add the lines again.
TEST_F(LineCopiesTest, AHardCopyHasLinesOfItsOwnThatOutliveTheSource) {
  TPolyLineCollection* src = Source();
  auto* dst = NewNamed<TPolyLineCollection>(holder, "CIL");
  auto* tool = MakeTool<THardCopyLinesFromTo>();
  tool->SetInput(src);
  tool->SetOutput(dst);
  tool->DoIt();
  tool->DoIt();  // nothing is skipped
  // Two source lines copied by two runs make four features. Element 1 below is the first run's
  // copy of the line with three vertices.
  ASSERT_EQ(dst->GetCount(), 4);
  auto* copy = dst->GetElement(1)->As<TMavelLineElement>();
  auto* line = copy->GetGeometry()->As<TPolyLineElement>();
  EXPECT_NE(line, src->GetElement(1)->As<TGeometryElement>()->GetGeometry());
  ASSERT_EQ(line->GetCoordsCount(), 3);
  EXPECT_EQ(line->GetCoordY(2), 15);
  EXPECT_EQ(line->GetCoordZ(2), -1);  // plain 2-D vertices
  // The bounds and the label point belong to the new geometry as well, so they have to be set
  // along with the vertices.
  EXPECT_EQ(line->GetMinX(), 0);
  EXPECT_EQ(line->GetMaxY(), 15);
  // The label point at half the length: 10 of 20 along, the corner.
  EXPECT_NEAR(line->GetAbsRefX(), 10, 1e-9);
  EXPECT_NEAR(line->GetAbsRefY(), 5, 1e-9);
  EXPECT_EQ(dst->GetElement(0)->As<TMavelLineElement>()->Barva, 3);

  // Emptying the source layer proves the ownership: a copy still leaning on the source's geometry
  // would not keep its three vertices.
  src->FreeAll();
  EXPECT_EQ(line->GetCoordsCount(), 3);
  EXPECT_EQ(tool->GetArgumentName(0), "Output");
  EXPECT_EQ(tool->GetArgumentName(2), "Output");
}

// A message is the tool's comment, a space and the text. A missing layer is told apart from an
// element that is set but is no entity, and the latter is named in brackets, as in "zdroj(CISLO)".
TEST_F(LineCopiesTest, MissingLayersAreToldWithTheComment) {
  auto* layer = NewNamed<TPolyLineCollection>(holder, "VRSTVA");
  auto* value = NewNamed<TIntegerElement>(holder, "CISLO");
  struct Row {
    TElement* in;
    TElement* out;
    const char* text;
  } rows[] = {
      {nullptr, layer, "Kopie Chybí zdrojová vrstva!"},
      {layer, nullptr, "Kopie Chybí cílová vrstva!"},
      {value, layer, "Kopie zdroj(CISLO) není entita!"},
      {layer, value, "Kopie cíl(CISLO) není entita!"},
  };
  // Both tools go through the same rows, since the hard copy derives from the plain one and must
  // give the same messages.
  for (bool hard : {false, true}) {
    for (const Row& r : rows) {
      SCOPED_TRACE(r.text);
      TCopyLinesFromTo* tool = hard ? MakeTool<THardCopyLinesFromTo>() : MakeTool<TCopyLinesFromTo>();
      tool->Comment = "Kopie";
      tool->SetInput(r.in);
      tool->SetOutput(r.out);
      tool->DoIt();
      EXPECT_EQ(LastBox(), r.text);
    }
  }
}

class SafeTransferTest : public LayerToolsTest {};

TEST_F(SafeTransferTest, LinesOfReferenceAreasAndLinesOfOtherLayersStay) {
  // One stand group of one cell: its four lines bound a reference area.
  DetailGrid g = MakeDetailGridOfTokens(holder, {"1a11"});
  // The two free lines lie at x 30 to 40, clear of the cell, so no area uses them and they may
  // leave the layer.
  TMavelLineElement* free1 = AddLine(g.linDet, {{30, 0}, {40, 0}});
  TMavelLineElement* free2 = AddLine(g.linDet, {{30, 5}, {40, 5}});
  // LineAt gives the geometry, but the selection holds features, so the feature is looked up among
  // the geometry's owners.
  auto* border = g.LineAt(5, 0)->FindOwnerByClass(TGeometryElement::StaticClass());
  auto* dst = NewNamed<TPolyLineCollection>(holder, "CIL");
  auto* selection = NewNamed<TOwnerEntity>(holder, "VYBER");
  // The held line stands between the two free ones on purpose: taking elements out of the
  // selection during the walk must not make the tool skip a neighbour. Walking from the end moves
  // free2 first, to index 0, and then free1, to index 1.
  selection->SetNextElement(free1);
  selection->SetNextElement(border);
  selection->SetNextElement(free2);

  auto* tool = MakeTool<TSafeTransferLinesFromTo>();
  tool->SetInput(selection);
  tool->SetSourceLayer(g.linDet);
  tool->SetDestinationLayer(dst);
  tool->SetRefAreasLayer(g.areDet);
  tool->SetRefAreaClassName("Tgis_PorostniSkupina");
  tool->DoIt();
  Deliver();
  EXPECT_EQ(dst->GetCount(), 2);
  EXPECT_EQ(dst->IndexOf(free1), 1);  // the walk goes from the last
  EXPECT_EQ(g.linDet->IndexOf(free1), -1);
  EXPECT_TRUE(free1->IsOwnedBy(dst));
  EXPECT_FALSE(free1->IsOwnedBy(g.linDet));
  // Moved lines also leave the selection, so what remains in it is exactly what was held back.
  ASSERT_EQ(selection->GetCount(), 1);
  EXPECT_EQ(selection->GetElement(0), border);
  EXPECT_TRUE(border->IsOwnedBy(g.linDet));
  EXPECT_EQ(tool->NotTransferred, 1);
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"Nebylo přeneseno 1 linií jsou patrně součástí ploch."}));
  EXPECT_EQ(main->modified, 1);
  EXPECT_EQ(main->started, (std::vector<std::string>{"Přenos vybraných linií z LIN_DET do CIL"}));
  EXPECT_EQ(main->texts, (std::vector<std::string>{"Referenční plochy: ARE_DET"}));

  // Without a class named nothing is held back by the areas; a selected
  // line of another layer is not moved (it would stand in two layers).
  auto* elsewhere = NewNamed<TPolyLineCollection>(holder, "JINDE");
  TMavelLineElement* foreign = AddLine(elsewhere, {{50, 0}, {60, 0}});
  selection->SetNextElement(foreign);
  tool->SetRefAreaClassName("");
  tool->DoIt();
  EXPECT_EQ(tool->NotTransferred, 1);
  // The reference layer is still set, yet the border line now moves: it is the class name that
  // turns the protection on.
  EXPECT_TRUE(border->IsOwnedBy(dst));
  // The two owners are its layer JINDE and the selection. The source layer is not among them, and
  // that is why the line stays.
  EXPECT_EQ(foreign->GetOwnersCount(), 2);
  EXPECT_TRUE(foreign->IsOwnedBy(elsewhere));
  EXPECT_FALSE(foreign->IsOwnedBy(dst));
  ASSERT_EQ(selection->GetCount(), 1);
  EXPECT_EQ(selection->GetElement(0), foreign);
}

TEST_F(SafeTransferTest, MissingLayersAreTold) {
  auto* layer = NewNamed<TPolyLineCollection>(holder, "LIN");
  struct Row {
    bool in, source, destination;
    const char* text;
  } rows[] = {
      {false, true, true, "Bohužel, Chybí vstupní entita linií"},
      {true, false, true, "Bohužel, zdrojová vrstva linií nebyla nalezena"},
      {true, true, false, "Bohužel, cílová vrstva linií nebyla nalezena"},
  };
  // Each row leaves out one layer and expects the message about that one. A new tool per row keeps
  // the settings of the row before from filling the gap.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text);
    auto* tool = MakeTool<TSafeTransferLinesFromTo>();
    if (r.in) tool->SetInput(layer);
    if (r.source) tool->SetSourceLayer(layer);
    if (r.destination) tool->SetDestinationLayer(layer);
    tool->DoIt();
    EXPECT_EQ(LastBox(), r.text);
  }
  // A selection that is no entity ends the run silently.
  const size_t boxes = services.ui.shown.size();
  auto* tool = MakeTool<TSafeTransferLinesFromTo>();
  tool->SetInput(NewNamed<TIntegerElement>(holder, "N"));
  tool->SetSourceLayer(layer);
  tool->SetDestinationLayer(layer);
  tool->DoIt();
  EXPECT_EQ(services.ui.shown.size(), boxes);
}

class IslandAreasTest : public LayerToolsTest {};

// The dot leaves a cell empty, so the first two cells touch and the third area stands alone. With
// cells of 10 by 10 the islands measure 200 and 100.
TEST_F(IslandAreasTest, AdjacentAreasMakeOneIslandAndTheLineBetweenThemGoes) {
  DetailGrid g = MakeDetailGridOfTokens(holder, {"1a11 1a12 . 1a13"});
  auto* tool = MakeTool<TCreateIslandAreas>();
  tool->RefAreaClassName = "Tgis_PorostniSkupina";
  tool->SetInput(g.areDet);
  tool->DoIt();
  TElement* out = tool->GetOutput();
  ASSERT_NE(out, nullptr);
  ASSERT_EQ(out->AsEntity()->GetCount(), 2);
  std::set<std::pair<std::string, long>> islands;
  // The size is taken without its sign and rounded, so neither the direction of the outline nor
  // small floating point errors matter.
  for (TElement* e : out->AsEntity()->Children())
    islands.insert({e->GetName(), std::lround(std::fabs(e->As<TAreaElement>()->GetArea()))});
  const std::set<std::string> names{out->AsEntity()->GetElement(0)->GetName(),
                                    out->AsEntity()->GetElement(1)->GetName()};
  EXPECT_EQ(names, (std::set<std::string>{"1", "2"}));
  // A multiset keeps equal sizes apart, so two islands of the same size would still count as two.
  // Which island gets which number is left open.
  std::multiset<long> areas;
  for (const auto& i : islands) areas.insert(i.second);
  EXPECT_EQ(areas, (std::multiset<long>{100, 200}));
  // The line between the two adjacent cells is in no outline.
  TPolyLineElement* inner = g.LineAt(10, 5);
  // Looking the line up by pointer works because an outline has the layer's own line objects as
  // members, not copies of them.
  for (TElement* e : out->AsEntity()->Children()) EXPECT_EQ(e->AsEntity()->IndexOf(inner), -1);
  EXPECT_EQ(main->started.front(), "Tvorba ostrovů");

  // A new run gives new outlines; those of the run before go.
  ElementRef<TElement> before(out);
  tool->DoIt();
  EXPECT_FALSE(before);
  ASSERT_NE(tool->GetOutput(), nullptr);
  EXPECT_EQ(tool->GetOutput()->AsEntity()->GetCount(), 2);
}

// The rows cover an unknown class, an empty class name, no input and an input without elements.
TEST_F(IslandAreasTest, NothingWithoutAClassOrLines) {
  DetailGrid g = MakeDetailGridOfTokens(holder, {"1a11"});
  struct Row {
    const char* cls;
    TElement* in;
  } rows[] = {{"TNoSuchClass", g.areDet}, {"", g.areDet}, {"Tgis_PorostniSkupina", nullptr},
              {"Tgis_PorostniSkupina", NewNamed<TOwnerEntity>(holder, "PRAZDNA")}};
  for (const Row& r : rows) {
    auto* tool = MakeTool<TCreateIslandAreas>();
    tool->RefAreaClassName = r.cls;
    tool->SetInput(r.in);
    // An output is set beforehand so that the null expected after the run shows that DoIt cleared
    // it, and not merely that nothing was ever there.
    tool->SetOutput(holder);
    tool->DoIt();
    EXPECT_EQ(tool->GetOutput(), nullptr);
  }
  // No run got as far as announcing its start, so the inputs are tested before that.
  EXPECT_EQ(main->starts, 0);
}

}  // namespace
}  // namespace sulka::testing
