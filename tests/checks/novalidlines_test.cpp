/*
 * Checks the tool that removes lines of no length from a polyline layer. The tests build a layer
 * under holder, hand it to the tool with SetInput, run DoIt and then read the layer's count, the
 * tool's Removed and the message boxes. WithoutPrompt decides whether a finished run reports its
 * count in a box, so tests that expect silence set it. Further cases cover shared geometry,
 * progress, a layer freed during the run, unsuitable input and the scripting names.
 */
#include <gtest/gtest.h>

#include <string>

#include "checks/layers/novalidlines.h"
#include "core/elements/valueelements.h"
#include "layertools_fixture.h"

namespace sulka::testing {
namespace {

class ClearNoValidLinesTest : public LayerToolsTest {};

struct LineCase {
  const char* what;
  // Refers to an array that lives as long as the cases table; a copied LineCase would still point
  // into that table.
  std::initializer_list<std::pair<double, double>> points;
  bool removed;
};

TEST_F(ClearNoValidLinesTest, JudgesEachLineByItsVertices) {
  const LineCase cases[] = {
      {"two vertices 1e-9 apart", {{10, 10}, {10, 10.000000001}}, true},
      {"two vertices 1e-3 apart", {{10, 10}, {10, 10.001}}, false},
      {"three equal vertices", {{5, 5}, {5, 5}, {5, 5}}, true},
      {"three vertices, a way there and back", {{5, 5}, {6, 5}, {5, 5}}, false},
      {"one vertex", {{1, 1}}, true},
      {"no vertex", {}, true},
      {"an ordinary line", {{0, 0}, {10, 0}}, false},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.what);
    auto* layer = NewNamed<TPolyLineCollection>(holder, "LIN");
    AddLine(layer, c.points);
    auto* tool = MakeTool<TClearNoValidLines>();
    tool->WithoutPrompt = true;
    tool->SetInput(layer);
    tool->DoIt();
    EXPECT_EQ(layer->GetCount(), c.removed ? 0 : 1);
    EXPECT_EQ(tool->Removed, c.removed ? 1 : 0);
  }
  // Checked once after the loop: with WithoutPrompt set, none of the seven runs may have shown a
  // box.
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(ClearNoValidLinesTest, FreesFeaturesWithoutGeometryAndBareLinesAndSaysHowMany) {
  auto* layer = NewNamed<TPolyLineCollection>(holder, "LIN");
  AddLine(layer, {{0, 0}, {10, 0}});
  layer->AddElement(new TMavelLineElement());  // no geometry
  layer->SetNextElement(NewLine({{3, 3}, {3, 3}}));  // a bare line of no length
  layer->SetNextElement(NewLine({{3, 3}, {4, 3}}));
  auto* text = new TTextElement();  // not a line: passed over
  layer->SetNextElement(text);
  auto* tool = MakeTool<TClearNoValidLines>();
  tool->SetInput(layer);
  tool->DoIt();
  // Of five children, the feature without geometry and the bare line (3,3)-(3,3) go; the two real
  // lines and the text stay.
  EXPECT_EQ(layer->GetCount(), 3);
  // The text moves from index 4 to 2, so the remaining children close up and keep their order.
  EXPECT_EQ(layer->IndexOf(text), 2);
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"Bylo odstraněno 2 chybných liní!"}));
}

TEST_F(ClearNoValidLinesTest, ALineSharedWithAnotherFeatureStaysWithIt) {
  auto* layer = NewNamed<TPolyLineCollection>(holder, "LIN");
  auto* other = NewNamed<TPolyLineCollection>(holder, "JINE");
  TMavelLineElement* f = AddLine(layer, {{1, 1}, {1, 1}});
  auto* keeper = new TMavelLineElement();
  // Both features now hold one geometry object, so freeing the first must release only its own
  // share.
  keeper->SetGeometry(f->GetGeometry());
  other->AddElement(keeper);
  auto* tool = MakeTool<TClearNoValidLines>();
  tool->WithoutPrompt = true;
  tool->SetInput(layer);
  tool->DoIt();
  EXPECT_TRUE(layer->IsEmpty());
  ASSERT_NE(keeper->GetGeometry(), nullptr);
  EXPECT_EQ(keeper->GetGeometry()->GetOwnersCount(), 1);
}

TEST_F(ClearNoValidLinesTest, ProgressOnlyAboveAHundredElements) {
  for (int n : {100, 101}) {
    SCOPED_TRACE(n);
    auto* layer = NewNamed<TPolyLineCollection>(holder, "LIN");
    // Even i gives a line of length 5, odd i one of no length: 50 of 100 lines stay, and 51 of
    // 101, which is (n + 1) / 2.
    for (int i = 0; i < n; ++i) AddLine(layer, {{0, double(i)}, {i % 2 ? 0.0 : 5.0, double(i)}});
    // main outlives the loop pass, so its counters start again for each n.
    main->starts = main->ends = 0;
    main->started.clear();
    auto* tool = MakeTool<TClearNoValidLines>("Cisteni");
    tool->WithoutPrompt = true;
    tool->SetInput(layer);
    tool->DoIt();
    Deliver();
    EXPECT_EQ(layer->GetCount(), (n + 1) / 2);
    EXPECT_EQ(main->starts, n > 100 ? 1 : 0);
    EXPECT_EQ(main->ends, main->starts);
    if (n > 100) {
      EXPECT_EQ(main->started, (std::vector<std::string>{"Cisteni"}));
    }
    EXPECT_FALSE(tool->GetInProgress());
  }
}

TEST_F(ClearNoValidLinesTest, ALayerFreedWhileTheWalkLetsMessagesRunEndsTheRunQuietly) {
  auto* layer = NewNamed<TPolyLineCollection>(holder, "LIN");
  for (int i = 0; i < 300; ++i) AddLine(layer, {{0, 0}, {0, 0}});
  ElementRef<TEntity> ref(layer);
  // The lambda holds a reference, not a raw pointer, because the layer may be gone when it is
  // called.
  auto freed = FreeOnPumpCall(2, [ref] { return ref.get(); });
  // WithoutPrompt stays unset, so the empty Boxes below shows that the interrupted run skipped its
  // closing message.
  auto* tool = MakeTool<TClearNoValidLines>();
  tool->SetInput(layer);
  tool->DoIt();
  EXPECT_TRUE(*freed);
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(ClearNoValidLinesTest, WithoutAnEntityNothingHappens) {
  auto* tool = MakeTool<TClearNoValidLines>();
  tool->DoIt();
  // An input that is set but is no entity must be passed over just like the missing one above.
  tool->SetInput(new TIntegerElement());
  holder->SetNextElement(tool->GetInput());
  tool->DoIt();
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(ClearNoValidLinesTest, ScriptsNameTheToolAndItsArgument) {
  auto* layer = NewNamed<TPolyLineCollection>(holder, "LIN");
  AddLine(layer, {{0, 0}});
  ScriptRunner script(world->GetObjectModel());
  script.Run({"c : TClearNoValidLines", "c = CREATE(ClearNoValidLines)", "c.Input = DATA.LIN",
              "c.WithoutPrompt = 'TRUE'", "c.DOIT()"});
  EXPECT_TRUE(layer->IsEmpty());
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(script.One("c.Removed"), "1");
  TClearNoValidLines tool;
  EXPECT_EQ(tool.GetArgumentName(0), "WithoutPrompt");
  // An empty name past the last index marks the end: the tool has one argument.
  EXPECT_EQ(tool.GetArgumentName(1), "");
}

}  // namespace
}  // namespace sulka::testing
