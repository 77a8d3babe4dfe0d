// Carrying line attributes from one layer to the lines of another at the
// same place.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/commands/commandline.h"
#include "core/elements/attributes.h"
#include "core/elements/valueelements.h"
#include "forestmodel/tools/lineattributes.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"
#include "forest_tools_fixture.h"

namespace sulka::testing {
namespace {

// A line feature with an attribute bag.
TPropertyGeometryElement* Line(const std::string& name, double x0, double y0, double x1, double y1,
                               const std::vector<std::pair<std::string, std::string>>& attributes = {}) {
  auto* l = new TPolyLineElement();
  l->AddXY(x0, y0);
  l->AddXY(x1, y1);
  l->RecalculateBoundsFromCoords();
  auto* f = new TPropertyGeometryElement();
  f->SetName(name);
  f->SetGeometry(l);
  f->SetProperties(new TDynamicProperties());
  for (const auto& [k, v] : attributes) f->SetPropertyText(k, v);
  return f;
}

class TransferLineAttributesTest : public ToolsWorldTest {
 protected:
  void SetUp() override {
    ToolsWorldTest::SetUp();
    source = new TPolyLineCollection();
    source->SetName("LIN_STARA");
    target = new TPolyLineCollection();
    target->SetName("LIN_NOVA");
    tool = new TTransferLineAttributes();
    tool->SetSourceLevel(source);
    tool->SetTargetLevel(target);
    tool->Tolerance = 0.5;
  }
  void TearDown() override {
    Deliver();
    tool->Free();
    source->Free();
    target->Free();
    ToolsWorldTest::TearDown();
  }
  TPolyLineCollection* source = nullptr;
  TPolyLineCollection* target = nullptr;
  TTransferLineAttributes* tool = nullptr;
};

TEST_F(TransferLineAttributesTest, TargetLinesTakeTheAttributesOfTheSourceLineAtTheirReferencePoint) {
  source->AddElement(Line("s1", 0, 0, 100, 0, {{"DRUH", "31"}, {"POPIS", "cesta"}}));
  source->AddElement(Line("s2", 0, 50, 100, 50, {{"DRUH", "41"}, {"POPIS", "potok"}}));
  // t1 lies on s1; t2 runs 0.3 m beside s2; t3 is 5 m from every source line.
  target->AddElement(Line("t1", 20, 0, 80, 0, {{"KIND", "?"}}));
  target->AddElement(Line("t2", 0, 50.3, 100, 50.3));
  target->AddElement(Line("t3", 0, 25, 100, 25, {{"KIND", "beze změny"}}));
  TStringListElement* model = tool->GetTransferModel();
  model->AddValue("DRUH", "KIND");
  model->AddValue("POPIS", "NOTE");
  model->AddValue("NENI", "EMPTY");  // no such source property: its empty text
  tool->DoIt();
  EXPECT_EQ(tool->Error, 0);
  const struct {
    const char* line;
    const char* kind;
    const char* note;
  } rows[] = {{"t1", "31", "cesta"}, {"t2", "41", "potok"}, {"t3", "beze změny", ""}};
  for (const auto& r : rows) {
    TElement* t = target->FindElementByName(r.line);
    EXPECT_EQ(t->GetPropertyText("KIND"), r.kind) << r.line;
    EXPECT_EQ(t->GetPropertyText("NOTE"), r.note) << r.line;
    EXPECT_EQ(t->GetPropertyText("EMPTY"), "") << r.line;
  }
  EXPECT_EQ(tool->Transferred(), 2);
  EXPECT_EQ(tool->NotFound(), 1);
  // The source layer's quadtree stays with the tool.
  EXPECT_NE(tool->FindElementByName("Source QT"), nullptr);
  ASSERT_EQ(services.ui.Texts().size(), 1u);
  EXPECT_EQ(services.ui.Texts()[0].rfind("Asi hotovo (teda jako přenos Atributů)", 0), 0u);
  EXPECT_NE(services.ui.Texts()[0].find("bez zdrojové linie v toleranci: 1"), std::string::npos);
  services.pump.ProcessMessages();
  EXPECT_EQ(main->modified, 1);
  EXPECT_EQ(main->starts, main->ends);
}

// Window messages run while the attributes are carried (a script, a closed
// window): whenever they free the transfer model, the source layer's tree or
// a target line, the run ends or passes it over, never uses it.
TEST_F(TransferLineAttributesTest, WhatWindowMessagesFreeDuringARunIsNeverUsed) {
  auto layers = [&] {
    source->FreeAll();
    target->FreeAll();
    source->AddElement(Line("s1", 0, 0, 100, 0, {{"DRUH", "31"}}));
    source->AddElement(Line("s2", 0, 50, 100, 50, {{"DRUH", "41"}}));
    for (const char* name : {"t1", "t2", "t3"}) target->AddElement(Line(name, 20, 0, 80, 0));
    tool->SilentMode = true;
    if (tool->GetTransferModel()->GetCount() == 0) tool->GetTransferModel()->AddValue("DRUH", "KIND");
  };
  // How often an undisturbed run lets the messages run.
  layers();
  const int before = services.pump.calls;
  tool->DoIt();
  const int calls = services.pump.calls - before;
  ASSERT_EQ(tool->Transferred(), 3);
  ASSERT_GT(calls, 3);
  enum class Freed { TransferModel, Tree, TargetLine };
  const struct {
    const char* name;
    Freed freed;
  } kinds[] = {{"the transfer model", Freed::TransferModel},
               {"the source layer's tree", Freed::Tree},
               {"a target line", Freed::TargetLine}};
  for (const auto& k : kinds) {
    for (int call = 1; call <= calls; ++call) {
      SCOPED_TRACE(std::string(k.name) + " freed at run " + std::to_string(call));
      layers();
      ElementRef<TTransferLineAttributes> self(tool);
      auto which = [self, k, this]() -> TElement* {
        if (!self) return nullptr;
        switch (k.freed) {
          case Freed::TransferModel: return self->FindElementByName("TransferModel");
          case Freed::Tree: return self->FindElementByName("Source QT");
          case Freed::TargetLine: return target->FindElementByName("t2");
        }
        return nullptr;
      };
      std::shared_ptr<bool> freed = FreeOnPumpCall(call, which);
      tool->DoIt();
      Deliver();
      ASSERT_TRUE(*freed);
      EXPECT_EQ(tool->Error, 0);
      EXPECT_LE(tool->Transferred(), 3);
    }
  }
}

TEST_F(TransferLineAttributesTest, ARunWithoutLayersLinesOrModelTellsWhyAndStops) {
  const struct {
    bool layers, lines, model;
    const char* message;
  } rows[] = {
      {false, true, true, "Nebyla nastavena zdrojová nebo cílová vrstva - The end"},
      {true, false, true, "Zdrojová nebo cílová vrstva neobsahuje žádné linie - The end"},
      {true, true, false, "Nejsou definovány atributy pro přenos - The end"},
  };
  for (const auto& r : rows) {
    services.ui.Clear();
    source->FreeAll();
    target->FreeAll();
    tool->GetTransferModel()->FreeAll();
    tool->SetSourceLevel(r.layers ? source : nullptr);
    if (r.lines) {
      source->AddElement(Line("s", 0, 0, 10, 0, {{"DRUH", "1"}}));
      target->AddElement(Line("t", 0, 0, 10, 0));
    }
    if (r.model) tool->GetTransferModel()->AddValue("DRUH", "DRUH");
    tool->DoIt();
    EXPECT_EQ(tool->Error, 1) << r.message;
    ASSERT_EQ(services.ui.Texts().size(), 1u);
    EXPECT_EQ(services.ui.Texts()[0], r.message);
  }
  EXPECT_EQ(main->starts, main->ends);
}

TEST_F(TransferLineAttributesTest, ScriptsRunItByItsPublishedNames) {
  source->AddElement(Line("s1", 0, 0, 100, 0, {{"DRUH", "31"}}));
  target->AddElement(Line("t1", 0, 0.2, 100, 0.2));
  holder->SetNextElement(source);
  holder->SetNextElement(target);
  Owned<TCommandLine> cl(new TCommandLine());
  cl->ByDDE = true;
  for (const char* line : {"prenos : TTransferLineAttributes", "prenos = CREATE(TTransferLineAttributes, Prenos)",
                           "prenos.SourceLevel = WORLD.ObjectModel.DATA.LIN_STARA",
                           "prenos.TargetLevel = WORLD.ObjectModel.DATA.LIN_NOVA", "prenos.Tolerance = '0.5'",
                           "prenos.TransferModel.NextNameIsValue = 'DRUH=DRUH'", "prenos.SilentMode = 'TRUE'",
                           "prenos.DOIT()"})
    cl->SetNextLine(line);
  cl->DoIt();
  EXPECT_EQ(cl->Error, 0);
  EXPECT_EQ(target->FindElementByName("t1")->GetPropertyText("DRUH"), "31");
  EXPECT_TRUE(services.ui.Texts().empty());
  holder->SetElementToRemove(source);
  holder->SetElementToRemove(target);
}

}  // namespace
}  // namespace sulka::testing
