#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "checks/framework/geometrylist.h"
#include "core/elements/classbuilder.h"
#include "core/elements/message.h"
#include "core/elements/owned.h"
#include "core/tools/world.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"
#include "geometry/projection.h"
#include "render/drawing/device.h"
#include "render/drawing/interpret.h"
#include "shell/graphicform.h"
#include "support/platform/headlessservices.h"
#include "ui/widgets.h"

namespace sulka {
namespace {

// A page of 200 x 100 pixels that draws nothing.
class TQuietPageDevice : public TCanvasDevice {
  SULKA_CLASS(TQuietPageDevice, TCanvasDevice)
 public:
  TQuietPageDevice() = default;
  void BeginDrawing() override {}
  void EndDrawing() override {}
  void UpdatePage(int32_t) override {}
};
SULKA_DEFINE_CLASS(TQuietPageDevice, "T_Tests") {}

// A tool of a button: counts its runs and frees the first element of the
// layer, as a repair removes what it mended.
class TRemoveFirst : public TTool {
  SULKA_CLASS(TRemoveFirst, TTool)
 public:
  TRemoveFirst() = default;
  TEntity* layer = nullptr;
  int runs = 0;
  void DoIt() override {
    ++runs;
    if (layer && layer->GetCount() > 0) layer->FreeElementAt(0);
  }
};
SULKA_DEFINE_CLASS(TRemoveFirst, "T_Tests") {}

class GeometryList : public ::testing::Test {
 protected:
  void SetUp() override {
    world = new TWorld();
    map = new TGraphicForm();
    world->SetNextElement(map);
    TDevice* old = map->GetDevice();
    auto* device = new TQuietPageDevice();
    device->GetPage()->PageRect = {0, 0, 200, 100};
    device->GetPage()->SetResolution(10000, 10000);
    device->GetProjection()->Recalculate({500, 300}, device->GetPage(), 1000);
    map->SetDevice(device);
    map->GetInterpret()->SetDevice(device);
    if (old) old->Free();
    auto* extent = new TRectEntity();
    extent->SetBounds({0, 0, 1000, 600});
    world->SetNextElement(extent);
    map->SetInput(extent);
    layer = new TGeometryElementCollection();
    world->SetNextElement(layer);
    for (int i = 0; i < 3; ++i) {
      auto* f = new TGeometryElement();
      auto* line = new TPolyLineElement();
      line->AddXY(100 * i, 50);
      line->AddXY(100 * i + 40, 70);
      line->RecalculateBoundsFromCoords();
      f->SetGeometry(line);
      layer->SetNextElement(f);
    }
    list = new TGeometryListForm();
    map->AddTool(list);
    Deliver();
  }
  void TearDown() override {
    Deliver();
    world->Free();
    Deliver();
  }
  void Deliver() {
    for (int i = 0; i < 100 && services.pump.Pending() > 0; ++i) services.pump.ProcessMessages();
  }
  std::vector<std::string> Items() {
    IControl* l = list->GetForm()->FindControl("List");
    return l ? l->Items() : std::vector<std::string>{};
  }

  ScopedHeadlessServices services;
  TWorld* world = nullptr;
  TGraphicForm* map = nullptr;
  TGeometryElementCollection* layer = nullptr;
  TGeometryListForm* list = nullptr;
};

TEST_F(GeometryList, EntriesAndTheWindow) {
  list->SetPropertyText("Text", "X");
  list->SetInput(layer);
  EXPECT_TRUE(layer->IsOwnedBy(list)) << "the entity becomes a child of the tool";
  list->DoIt();
  IForm* form = list->GetForm();
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->Caption(), "GeometryList_Form");
  EXPECT_TRUE(form->StayOnTop());
  EXPECT_TRUE(form->Visible());
  EXPECT_EQ(Items(), (std::vector<std::string>{"1.X", "2.X", "3.X"}));
  EXPECT_EQ(list->EntryCaption(1), "2.X");
  // Without tools behind them the buttons and their panel stay hidden.
  EXPECT_FALSE(form->FindControl("Panel")->Visible());
  EXPECT_FALSE(form->FindControl("b_1")->Visible());
}

// Choosing an entry fits the map window to the element's box widened by
// 10 on every side.
TEST_F(GeometryList, ChoosingAnEntryZooms) {
  list->SetGraphicForm(map);
  list->SetInput(layer);
  list->DoIt();
  list->GetForm()->FindControl("List")->SetItemIndex(1);
  Deliver();
  TRectRec shown;
  map->GetDevice()->GetProjection()->GetDrawModelRect(shown);
  // The element spans 100..140 x 50..70; with the margin 90..150 x 40..80,
  // shown at the page's aspect ratio 2 : 1 around the same centre.
  EXPECT_NEAR((shown.MinX + shown.MaxX) / 2, 120, 1e-6);
  EXPECT_NEAR((shown.MinY + shown.MaxY) / 2, 60, 1e-6);
  EXPECT_LE(shown.MinX, 90 + 1e-6);
  EXPECT_GE(shown.MaxX, 150 - 1e-6);
  EXPECT_LE(shown.MinY, 40 + 1e-6);
  EXPECT_GE(shown.MaxY, 80 - 1e-6);
  EXPECT_LT(shown.MaxX - shown.MinX, 100);
}

// The buttons show for the tools set, take their names, run them and fill
// the list again.
TEST_F(GeometryList, ButtonsRunTheirToolAndRefill) {
  auto* repair = new TRemoveFirst();
  repair->SetName("Opravit");
  repair->layer = layer;
  list->SetB2Tool(repair);
  EXPECT_EQ(list->FindTool("Opravit"), repair) << "the tool joins the form tool's tools";
  list->SetInput(layer);
  list->DoIt();
  IForm* form = list->GetForm();
  EXPECT_TRUE(form->FindControl("Panel")->Visible());
  EXPECT_FALSE(form->FindControl("b_1")->Visible());
  EXPECT_TRUE(form->FindControl("b_2")->Visible());
  EXPECT_EQ(form->FindControl("b_2")->Caption(), "Opravit");
  form->FindControl("b_2")->Click();
  EXPECT_EQ(repair->runs, 1);
  EXPECT_EQ(Items(), (std::vector<std::string>{"1.", "2."}));
}

// Closing the window asks the tool to close; its map window frees it.
TEST_F(GeometryList, ClosingFreesTheTool) {
  list->SetInput(layer);
  list->DoIt();
  const int32_t handle = list->Handle();
  list->GetForm()->Close();
  Deliver();
  EXPECT_EQ(ElementByHandle(handle), nullptr);
  EXPECT_NE(ElementByHandle(layer->Handle()), nullptr) << "the listed layer stays with its owner";
}

}  // namespace
}  // namespace sulka
