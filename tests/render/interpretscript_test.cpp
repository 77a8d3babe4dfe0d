/*
 * Checks how a script picks the interpret for an element and how a layer passes its settings to
 * the interpret it makes. The script tests add class nodes or nodes for one element, then ask
 * InterpretFor, and compare names instead of pointers. The script also keeps an actual item and an
 * Error code, which the find and pass calls change, so the order of calls within a test matters.
 * The layer tests set properties before and after the interpret exists and read them back from it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "geometry/geometryclasses.h"
#include "platform/ui.h"
#include "render/drawing/interpretscript.h"
#include "test_interprets.h"

namespace sulka {
namespace {

using testing::TLogInterpret;

// The name is what the tests later compare, so interprets used in one script need different names.
TLogInterpret* Named(const char* name) {
  auto* i = new TLogInterpret();
  i->SetName(name);
  return i;
}

// Null becomes "nil", so a row can expect no interpret in the same way as it expects a named one.
std::string NameOf(TInterpret* i) { return i ? i->GetName() : "nil"; }

TEST(InterpretScriptTest, ClassNodesNestByInheritanceInEitherOrder) {
  // The tree must come out the same whichever class is added first, so the whole check runs once
  // for each order.
  for (bool lineFirst : {false, true}) {
    SCOPED_TRACE(lineFirst ? "line node first" : "geometry node first");
    auto* script = new TInterpretScript();
    auto addGeometry = [&] { script->AddClassInterpret(&TGeometry::StaticClass(), Named("geometry")); };
    auto addLine = [&] { script->AddClassInterpret(&TPolyLineElement::StaticClass(), Named("line")); };
    if (lineFirst) {
      addLine();
      addGeometry();
    } else {
      addGeometry();
      addLine();
    }
    TISInstances* pass = script->GetInstances();
    // One node at the top means the line node went under the geometry node. When the line node is
    // there first, adding geometry has to move it down, or two nodes would stand here.
    ASSERT_EQ(pass->GetCount(), 1);
    auto* top = dynamic_cast<TISClass*>(pass->Node(0));
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->GetElementClassName(), "TGeometry");
    EXPECT_EQ(top->GetInstances()->GetCount(), 1);

    auto* multi = new TMultiPolyLineElement();
    auto* area = new TAreaElement();
    auto* plain = new TOwnerElement();
    // The nearest node up the inheritance decides: the multi-line takes "line" from its parent
    // class, the area has no nearer node than geometry, and the plain element lies outside both.
    EXPECT_EQ(NameOf(script->InterpretFor(multi)), "line");
    EXPECT_EQ(NameOf(script->InterpretFor(area)), "geometry");
    EXPECT_EQ(NameOf(script->InterpretFor(plain)), "nil");
    multi->Free();
    area->Free();
    plain->Free();
    script->Free();
  }
}

TEST(InterpretScriptTest, InstanceNodesAndEmptyClassNodesDecide) {
  auto* script = new TInterpretScript();
  script->AddClassInterpret(&TGeometry::StaticClass(), Named("geometry"));
  // A node without an interpret still ends the search. The area therefore gets nil and does not
  // fall back to "geometry" from the node above.
  script->AddClass(&TAreaElement::StaticClass());  // no interpret of its own
  auto* line = new TPolyLineElement();
  auto* special = new TPolyLineElement();
  auto* area = new TAreaElement();
  // The new element node becomes the actual item, so the next call gives the interpret to it. Such
  // a node has no class, which reads as "NIL" without raising an error.
  script->SetNewElement(special);
  script->SetActualInterpret(Named("special"));
  EXPECT_EQ(script->GetActualClassName(), "NIL");
  EXPECT_EQ(script->Error, 0);
  struct Row {
    const char* name;
    TElement* e;
    const char* interpret;
  };
  const std::vector<Row> rows = {{"line of the class", line, "geometry"},
                                 {"the particular line", special, "special"},
                                 {"area under a node without interpret", area, "nil"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(NameOf(script->InterpretFor(row.e)), row.interpret);
  }
  script->SetFindElement(special);
  EXPECT_EQ(script->Error, 0);
  EXPECT_EQ(script->GetActualInterpretName(), "special");
  // The search ignores case: "GEOMETRY" finds the interpret named "geometry" and moves the actual
  // item to its class node.
  script->SetFindInterpretName("GEOMETRY");
  EXPECT_EQ(script->GetActualClassName(), "TGeometry");
  // A failed search sets Error to 2 and puts the actual item back on the script itself, not on the
  // node found before.
  script->SetFindClassName("NoSuchClass");
  EXPECT_EQ(script->Error, 2);
  EXPECT_EQ(script->GetActualItem(), script);
  // Called for its effect on Error only: the script is not a class node, so asking for a class
  // name there gives 3.
  script->GetActualClassName();
  EXPECT_EQ(script->Error, 3);
  line->Free();
  special->Free();
  area->Free();
  script->Free();
}

TEST(InterpretScriptTest, Passes) {
  auto* script = new TInterpretScript();
  EXPECT_EQ(script->GetName(), "Interpret Script");
  script->SetPassesCount(3);
  std::vector<std::string> names;
  for (TElement* e : script->Children()) names.push_back(e->GetName());
  EXPECT_EQ(names, (std::vector<std::string>{"Pass 0", "Pass 1", "Pass 2"}));
  script->SetPass(2);
  EXPECT_EQ(script->GetPass(), 2);
  // With three passes the valid numbers are 0 to 2. Number 5 sets Error to 8 and falls back to
  // pass 0 instead of keeping pass 2.
  script->SetPass(5);
  EXPECT_EQ(script->Error, 8);
  EXPECT_EQ(script->GetPass(), 0);
  // Lowering the count removes the surplus pass nodes too, so the number of children follows it.
  script->SetPassesCount(1);
  EXPECT_EQ(script->GetPassesCount(), 1);
  EXPECT_EQ(script->GetCount(), 1);
  script->Free();
}

TEST(InterpretLayerTest, SettingsArePushedIntoTheInterpret) {
  auto* layer = new TInterpretLayer();
  layer->SetColor(7);
  layer->SetUseSymbol(true);
  // Naming the class creates the interpret, which must receive the colour and symbol flag set
  // before it existed. The symbol set afterwards has to reach it as well.
  layer->SetInterpretName("TLogInterpret");
  auto* i = dynamic_cast<TLogInterpret*>(layer->GetInterpret());
  ASSERT_NE(i, nullptr);
  EXPECT_EQ(i->Color, 7);
  EXPECT_TRUE(i->UseSymbol);
  layer->SetSymbol(12);
  EXPECT_EQ(i->Symbol, 12);
  i->Accepts = "kept";
  layer->SetInterpretName("TLogInterpret");  // the same: kept with its state
  EXPECT_EQ(layer->GetInterpret(), i);
  EXPECT_EQ(layer->GetInterpretName(), "TLogInterpret");
  // An unknown name drops the interpret held so far, so the pointer i must not be used from here
  // on.
  layer->SetInterpretName("NoSuchInterpret");
  EXPECT_EQ(layer->GetInterpret(), nullptr);
  layer->SetLayerClassName("TAreaElement");
  EXPECT_EQ(layer->GetPropertyText("LayerClassName"), "TAreaElement");
  layer->SetLayerClassName("Nothing");
  EXPECT_EQ(layer->GetPropertyText("LayerClassName"), "");
  layer->Free();
}

TEST(InterpretLayerTest, TheContainerGrowsWithItsLayers) {
  auto* container = new TInterpretContainer();
  auto* a = new TInterpretLayer();
  a->SetBounds({0, 0, 10, 10});
  auto* b = new TInterpretLayer();
  b->SetBounds({5, -5, 20, 8});
  container->SetNextElement(a);
  container->SetNextElement(b);
  // The bounds are the union of both layers: the lowest Y, -5, and the highest X, 20, both come
  // from b.
  EXPECT_DOUBLE_EQ(container->GetMinY(), -5);
  EXPECT_DOUBLE_EQ(container->GetMaxX(), 20);
  container->Free();
}

}  // namespace
}  // namespace sulka
