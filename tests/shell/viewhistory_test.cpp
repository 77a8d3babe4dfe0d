// The view history and the named views: recording, stepping with the
// buttons and F8, restoring without recording again, the first view
// replacing the starting entry, named views saved, refused, shown and
// deleted through their window, and the model stored as an object file.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/elements/owned.h"
#include "core/files/objectfile.h"
#include "core/files/objectloader.h"
#include "geometry/page.h"
#include "geometry/projection.h"
#include "render/drawing/device.h"
#include "shell/projectioninfo.h"
#include "shell_fixture.h"
#include "ui/inputevents.h"

namespace sulka::testing {
namespace {

// Drives a projections frame against a bare canvas device and checks the view history and the
// named views kept in its model. A test changes the projection and reports it to the frame with
// View, steps with Key or the buttons, then reads the outcome from the model, the projection and
// the redraw messages recorded by the owner. The frame and the tests share one projection, the
// device's, so a restored view shows up there directly. Entry 0 is the newest view, and
// ActualInfoIndex grows as one steps back.
class ViewHistoryTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    owner = new TShellRecorder();
    world->SetNextElement(owner);
    device = new TCanvasDevice();
    device->GetPage()->PageRect = {0, 0, 200, 100};
    device->GetPage()->SetResolution(10000, 10000);
    world->SetNextElement(device);
    model = new TProjectionInfoModel();
    world->SetNextElement(model);
    frame = new TProjectionsFrame();
    owner->AddTool(frame);
    frame->SetDevice(device);
    frame->GetFrame();
    frame->SetProjections(model);
  }
  TPageProjection* Projection() { return device->GetProjection(); }
  // The window reports its projection after a zoom or a pan.
  void View(double x, double y, double scale) {
    Projection()->Recalculate({x, y}, device->GetPage(), scale);
    TFenraMessage* m = new TFenraMessage(56, owner, owner, Projection());
    bool handled = false;
    frame->HandleMessage(m, handled);
    EXPECT_FALSE(handled);
    // The handler gets the pointer by reference and may clear it, so only a message still there is
    // freed.
    if (m) m->Free();
  }
  // Key 119 is F8: without shift it steps to an older view, with ssShift to a newer one.
  void Key(uint8_t shift) {
    auto* k = new TFenraKeyEvent();
    k->Message = 66;
    k->Key = 119;
    k->Shift = shift;
    TFenraMessage* m = k;
    bool handled = false;
    frame->HandleMessage(m, handled);
    if (m) m->Free();
  }
  std::vector<double> HistoryX() {
    std::vector<double> out;
    TProjectionInfoEntity* h = model->GetProjections();
    for (int i = 0; i < h->GetCount(); ++i) out.push_back(h->Entry(i)->X);
    return out;
  }
  // Counts the 36 messages since the last call: posted messages are delivered first, and the
  // record is emptied afterwards, so a second call starts from zero.
  int Redraws() {
    Deliver();
    int n = 0;
    for (const auto& s : owner->seen) n += s.code == 36;
    owner->seen.clear();
    return n;
  }

  TShellRecorder* owner = nullptr;
  TCanvasDevice* device = nullptr;
  TProjectionInfoModel* model = nullptr;
  TProjectionsFrame* frame = nullptr;
};

TEST_F(ViewHistoryTest, ThreeZoomsTwoStepsBackAndAPanLeaveThreeEntries) {
  View(10, 10, 1000);
  EXPECT_EQ(model->GetProjections()->GetCount(), 1);  // the first view replaced the starting entry
  View(11, 11, 500);
  View(12, 12, 250);
  View(13, 13, 125);
  EXPECT_EQ(HistoryX(), (std::vector<double>{13, 12, 11, 10}));
  // Setting this property does the same as a press of the button: the index goes from 0 to 1, and
  // the F8 below takes it to 2, the entry with X 11.
  frame->SetPropertyText("Previous", "T");
  Key(0);  // F8: back once more
  EXPECT_EQ(model->GetProjections()->ActualInfoIndex, 2);
  EXPECT_DOUBLE_EQ(Projection()->GetCenter_X(), 11);
  EXPECT_DOUBLE_EQ(Projection()->GetScale(), 500);
  EXPECT_EQ(Redraws(), 2);
  // Recorded while standing on index 2, so the two newer entries, 13 and 12, are dropped and 20
  // goes in front of 11 and 10.
  View(20, 20, 500);  // a pan
  EXPECT_EQ(HistoryX(), (std::vector<double>{20, 11, 10}));
  EXPECT_EQ(model->GetProjections()->ActualInfoIndex, 0);
  EXPECT_TRUE(model->GetProjections()->GetNoNext());
  EXPECT_FALSE(frame->Buttons()->Next()->Enabled());
  EXPECT_TRUE(frame->Buttons()->Previous()->Enabled());
}

TEST_F(ViewHistoryTest, StepsAtTheEndsRestoreTheCurrentEntry) {
  View(10, 10, 1000);
  View(11, 11, 500);
  Key(ssShift);  // Shift+F8: nothing newer
  EXPECT_EQ(model->GetProjections()->ActualInfoIndex, 0);
  // The index cannot move, yet the current entry is restored and one redraw is posted all the
  // same.
  EXPECT_EQ(Redraws(), 1);
  Key(0);
  Key(0);  // nothing older than the first
  EXPECT_EQ(model->GetProjections()->ActualInfoIndex, 1);
  EXPECT_EQ(Redraws(), 2);
  EXPECT_FALSE(frame->Buttons()->Previous()->Enabled());
  EXPECT_TRUE(frame->Buttons()->Next()->Enabled());
  // A restore records nothing: the history keeps its two entries.
  EXPECT_EQ(model->GetProjections()->GetCount(), 2);
  frame->Buttons()->Next()->Click();
  EXPECT_EQ(model->GetProjections()->ActualInfoIndex, 0);
  EXPECT_DOUBLE_EQ(Projection()->GetCenter_X(), 11);
}

TEST_F(ViewHistoryTest, AViewCentredOnZeroIsOverwritten) {
  // X is 0 although Y and the scale are set, and that is enough for the next view to replace this
  // entry instead of going in front of it.
  View(0, 10, 1000);
  View(5, 10, 1000);
  EXPECT_EQ(HistoryX(), (std::vector<double>{5}));
  View(6, 10, 1000);
  EXPECT_EQ(HistoryX(), (std::vector<double>{6, 5}));
}

TEST_F(ViewHistoryTest, NamedViewsThroughTheirWindow) {
  View(10, 10, 1000);
  frame->Buttons()->UserProjections()->Click();
  TNamedProjections_Form* w = frame->NamedWindow();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->Form()->Caption(), "Uložené pohledy");
  EXPECT_TRUE(w->Form()->StayOnTop());
  struct Case {
    const char* name;
    const char* refusal;  // nullptr: saved
  } cases[] = {
      {"Pohled", nullptr},
      {"POHLED", "Název POHLED již existuje!"},
      {"", "Zadejte Název !"},
      {"Sever", nullptr},
  };
  // The order of the cases matters: "POHLED" is refused because "Pohled" was saved just before it,
  // the comparison ignoring case.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    services.ui.shown.clear();
    w->NameEdit()->SetCaption(c.name);
    w->Form()->FindControl("Button1")->Click();
    if (c.refusal) {
      ASSERT_EQ(services.ui.shown.size(), 1U);
      EXPECT_EQ(services.ui.shown[0].text, c.refusal);
    } else {
      EXPECT_TRUE(services.ui.shown.empty());
    }
  }
  EXPECT_EQ(w->List()->Items(), (std::vector<std::string>{"Pohled", "Sever"}));
  EXPECT_EQ(model->GetNamedProjections()->GetCount(), 2);
  View(50, 50, 2000);  // a pan; then the saved view again
  owner->seen.clear();
  w->List()->SetItemIndex(0);
  w->List()->Click();
  EXPECT_DOUBLE_EQ(Projection()->GetCenter_X(), 10);
  EXPECT_DOUBLE_EQ(Projection()->GetScale(), 1000);
  EXPECT_EQ(Redraws(), 1);
  // The two entries are the views at 10 and 50; showing a named view adds none.
  EXPECT_EQ(model->GetProjections()->GetCount(), 2);
  // Button2 deletes the selected name, here "Sever".
  w->List()->SetItemIndex(1);
  w->Form()->FindControl("Button2")->Click();
  EXPECT_EQ(w->List()->Items(), (std::vector<std::string>{"Pohled"}));
  // Closing the window by its frame lets the frame tool free it.
  w->Form()->Close();
  // The frame lets go of the window by the time the posted messages have run; w must not be used
  // after this.
  Deliver();
  EXPECT_EQ(frame->NamedWindow(), nullptr);
  EXPECT_FALSE(frame->Buttons()->UserProjections()->Checked());
}

TEST_F(ViewHistoryTest, TheModelIsStoredAndRestoresItsView) {
  View(10, 10, 1000);
  View(11, 12, 500);
  frame->SetNewNamedProjection("Jih");
  const auto path = std::filesystem::temp_directory_path() / "sulka_projections.fnr";
  Owned<TSave> save = MakeOwned<TSave>();
  save->SetPropertyText("FileName", path.string());
  save->SetInput(model);
  save->DoIt();
  Owned<TLoad> load = MakeOwned<TLoad>();
  load->SetPropertyText("FileName", path.string());
  load->DoIt();
  Owned<TElement> loaded(load->GetOutput());
  // The loader gives up the element so that loaded is its one owner.
  load->SetOutput(nullptr);
  std::filesystem::remove(path);
  auto* back = loaded ? loaded->As<TProjectionInfoModel>() : nullptr;
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->GetProjections()->GetCount(), 2);
  // Saved as "Jih" and found as "jih": the lookup ignores case.
  ASSERT_NE(back->FindNamed("jih"), nullptr);
  EXPECT_DOUBLE_EQ(back->FindNamed("jih")->Y, 12);
  // Moves the view away without telling the frame, so the centre (11, 12) checked below can come
  // only from attaching the loaded model, which restores its current entry.
  Projection()->Recalculate({1, 1}, device->GetPage(), 50);
  frame->SetProjections(back);
  EXPECT_DOUBLE_EQ(Projection()->GetCenter_X(), 11);
  EXPECT_DOUBLE_EQ(Projection()->GetCenter_Y(), 12);
  // The loaded model is freed at the end of this test, so the frame goes back to the fixture's
  // model first.
  frame->SetProjections(model);
}

}  // namespace
}  // namespace sulka::testing
