// Form, control and frame tools and control groups: controls moved into
// forms by AddTool, the form's events and scripts, show and hide messages,
// message passing in a control group, and the Qt layout of placed controls.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <thread>

#include <QApplication>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenuBar>
#include <QScreen>
#include <QMouseEvent>
#include <QWidget>

#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/owned.h"
#include "core/commands/threadtools.h"
#include "ui/formtool.h"
#include "ui/inputevents.h"
#include "ui/qt/qtwidgets.h"
#include "ui_fixture.h"

namespace sulka::testing {

// A control tool over one button, with caption and font.
class TButtonProbe : public TControlTool {
  SULKA_CLASS(TButtonProbe, TControlTool)
 public:
  TButtonProbe() = default;
  // The button is made without a parent. It gets one when the tool is added to a form, frame or
  // other control tool, which the tests below check through Parent().
  void CreateControl() override { SetControl(WidgetFactory().CreateControl(ControlKind::Button, "Button", nullptr)); }
  TControlFont* GetFont() override { return ControlFont(); }
  // The control can end before its tool does, as when the form that holds it is freed, so a
  // missing control reads as an empty caption.
  std::string GetCaption() override { return GetControl() ? GetControl()->Caption() : std::string(); }
  void SetCaption(const std::string& v) override {
    if (IControl* c = GetControl()) c->SetCaption(v);
  }
};
SULKA_DEFINE_CLASS(TButtonProbe, "UiTests") {}

// A form tool that remembers the files dropped on it.
class TDropProbe : public TFormTool {
  SULKA_CLASS(TDropProbe, TFormTool)
 public:
  TDropProbe() = default;
  std::vector<std::string> files;
  // Messages of another type are passed over. The handled flag is left alone, and the names are
  // kept in the order they arrive.
  void OnDropFile(TFenraMessage*& msg, bool&) override {
    if (auto* t = msg->As<TFenraTextMessage>()) files.push_back(t->Text);
  }
};
SULKA_DEFINE_CLASS(TDropProbe, "UiTests") {}

// Where the last TFormEndProbe died.
std::thread::id gFormToolFreedOn;

// A form tool that notes the thread it dies on, and with it its window.
class TFormEndProbe : public TFormTool {
  SULKA_CLASS(TFormEndProbe, TFormTool)
 public:
  TFormEndProbe() = default;

 protected:
  void Destroying() override {
    // The id goes into a global because the tool itself is gone by the time the test compares it.
    // It is noted before the base class does its own part of the ending.
    gFormToolFreedOn = std::this_thread::get_id();
    TFormTool::Destroying();
  }
};
SULKA_DEFINE_CLASS(TFormEndProbe, "UiTests") {}

namespace {

using FormToolTest = UiWorldTest;

// The background free tool hands plain data to a worker; a window is the
// main thread's, so a tree holding one is freed there, with the window.
TEST_F(FormToolTest, TheBackgroundFreeEndsAWindowOnTheMainThread) {
  struct Row {
    const char* name;
    bool inPlainTree;  // the form tool sits deep in plain data
  };
  const Row rows[] = {{"the form tool itself", false}, {"a tree holding a form tool", true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // A default thread id stands for no thread, so the value left by the previous row cannot
    // satisfy the check at the end of this one.
    gFormToolFreedOn = {};
    auto* tool = new TFormEndProbe();
    // The ControlRef turns false once its control has been destroyed. The test can therefore ask
    // about the window after the tool and its form have gone.
    ControlRef form = tool->GetForm();
    ASSERT_TRUE(form);
    TElement* input = tool;
    // The second row hides the form tool two levels down, root to branch to tool, next to a plain
    // sibling. A look at the input element alone would not find the window.
    if (row.inPlainTree) {
      auto* root = new TOwnerEntity();
      auto* branch = new TOwnerEntity();
      root->SetNextElement(branch);
      branch->SetNextElement(new TOwnerEntity());
      branch->SetNextElement(tool);
      input = root;
    }
    world->GetObjectModel()->SetNextElement(input);
    auto* free = new TFree_();
    free->SetInput(input);
    free->DoIt();
    free->Free();
    // Waiting for the workers comes before the first check. If one of them had ended the window,
    // that would have happened by now and the reference would already be false.
    WaitForBackgroundThreads();
    // No worker touched the window; the next message ends it.
    EXPECT_TRUE(form);
    DeliverAll();
    EXPECT_FALSE(form);
    EXPECT_EQ(gFormToolFreedOn, std::this_thread::get_id());
  }
}

TEST_F(FormToolTest, ControlToolAddedToAFormSitsOnItAndEndsWithIt) {
  auto* form = new TFormTool();
  main->AddTool(form);
  auto* button = new TButtonProbe();
  // The reference is taken before the move into the form, so the later checks show that the same
  // control changes parent and that no new one is made.
  ControlRef control = button->GetControl();
  ASSERT_TRUE(control);
  EXPECT_EQ(control->Parent(), nullptr);
  form->AddTool(button);
  EXPECT_EQ(control->Parent(), form->GetForm());
  EXPECT_EQ(form->GetTool(0), button);

  // A frame tool's frame moves the same way; plain tools are only added.
  auto* frame = new TFenraFrame();
  ControlRef frameControl = frame->GetFrame();
  form->AddTool(frame);
  EXPECT_EQ(frameControl->Parent(), form->GetForm());
  // A plain TTool brings no control, so the form ends up with three tools but two child controls,
  // the button and the frame.
  form->AddTool(new TTool());
  EXPECT_EQ(form->GetForm()->ChildCount(), 2);

  // A control tool inside a control tool, and a frame inside a frame.
  auto* inner = new TButtonProbe();
  ControlRef innerControl = inner->GetControl();
  button->AddTool(inner);
  EXPECT_EQ(innerControl->Parent(), control.get());

  // Freeing the form tool reaches down the whole chain: the button, the frame, and the inner
  // button whose parent is the first button and not the form.
  main->FreeTool(form);
  EXPECT_FALSE(control);
  EXPECT_FALSE(frameControl);
  EXPECT_FALSE(innerControl);
}

TEST_F(FormToolTest, ControlOfAToolWithoutAFormEndsWithTheTool) {
  auto* button = new TButtonProbe();
  ControlRef control = button->GetControl();
  button->Free();
  EXPECT_FALSE(control);
  // A tool outliving its form's controls reads nothing and ignores writes.
  auto* form = new TFormTool();
  auto* kept = new TButtonProbe();
  form->AddTool(kept);
  // Without this second owner the tool would end together with the form, and the reads and writes
  // below would go through a dead pointer.
  Owned<TButtonProbe> holder(kept);  // a second owner keeps the tool alive
  form->SetToolToRemove(kept);
  form->Free();
  EXPECT_EQ(kept->GetControl(), nullptr);
  // Writes without a control must neither fail nor be remembered. The reads that follow still give
  // the defaults: empty text, 0 and False.
  kept->SetPropertyText("Caption", "x");
  kept->SetPropertyInteger("Left", 10);
  EXPECT_EQ(kept->GetPropertyText("Caption"), "");
  EXPECT_EQ(kept->GetPropertyInteger("Left"), 0);
  EXPECT_FALSE(kept->GetPropertyBoolean("Visible"));
}

TEST_F(FormToolTest, ControlPropertiesReachTheControl) {
  Owned<TButtonProbe> tool = MakeOwned<TButtonProbe>();
  IControl* c = tool->GetControl();
  struct Row {
    const char* property;
    const char* value;
  };
  // Each value is written and read back as text, so it must be in the exact form the property
  // returns: False with a capital, an alignment by its name, and a font style as the number of its
  // set, where 3 is bold plus italic.
  const Row rows[] = {
      {"Caption", "&Zavřít"}, {"Left", "12"},        {"Top", "7"},           {"Width", "80"},
      {"Height", "25"},       {"Visible", "False"},  {"Enabled", "False"},   {"Align", "alRight"},
      {"Font_Name", "Arial"}, {"Font_Size", "10"},   {"Font_Style", "3"},
      {"Font_Color", "255"},  {"Font_Charset", "238"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.property);
    tool->SetPropertyText(row.property, row.value);
    EXPECT_EQ(tool->GetPropertyText(row.property), row.value);
  }
  // The same values are read from the control itself, since the round trip above would also pass
  // if the tool merely stored the text.
  EXPECT_EQ(c->Caption(), "&Zavřít");
  EXPECT_EQ(c->Left(), 12);
  EXPECT_EQ(c->Width(), 80);
  EXPECT_EQ(c->Align(), TAlign::alRight);
  EXPECT_EQ(c->Font().Name, "Arial");
  EXPECT_EQ(c->Font().Style, fsBold | fsItalic);
  EXPECT_EQ(c->Font().Charset, 238);
  // The base control tool has no caption, colour or auto-size of its own.
  EXPECT_EQ(tool->GetPropertyInteger("Color"), 0);
  EXPECT_FALSE(tool->GetPropertyBoolean("AutoSize"));
}

TEST_F(FormToolTest, AnchorsAddAndRemoveOneSide) {
  Owned<TButtonProbe> tool = MakeOwned<TButtonProbe>();
  IControl* c = tool->GetControl();
  // A new control is anchored left and top. The starting set is kept so that the checks below can
  // show that one side changes and the others stay.
  const uint8_t before = c->Anchors();
  EXPECT_TRUE(tool->GetAnchorLeft());
  EXPECT_TRUE(tool->GetAnchorTop());
  EXPECT_FALSE(tool->GetAnchorRight());
  tool->SetPropertyBoolean("AnchorRight", true);
  EXPECT_EQ(c->Anchors(), before | akRight);
  tool->SetPropertyBoolean("AnchorRight", false);
  EXPECT_EQ(c->Anchors(), before);
  tool->SetAnchorBottom(true);
  // Bottom was added to left and top just before, so taking top away must leave left and bottom.
  // This shows that removing a side spares both an original one and a newly added one.
  tool->SetAnchorTop(false);
  EXPECT_EQ(c->Anchors(), akLeft | akBottom);
}

TEST_F(FormToolTest, ClosingTheWindowHidesItAndRunsTheScriptOnce) {
  auto* form = new TFormTool();
  main->AddTool(form);
  form->SetPropertyText("OnCloseScript", "Zavreni.zof");
  form->SetVisible(true);
  IForm* f = form->GetForm();
  // Close() stands for the user closing the window. The tool answers by hiding the window and
  // sending its script's name to the main tool, so the queue must be delivered before either is
  // checked.
  f->Close();
  Deliver();
  EXPECT_FALSE(form->GetVisible());
  EXPECT_EQ(form->GetForm(), f);  // hidden, not freed
  // Message 112 carries the script's file name as its text and the form tool as its sender.
  // Exactly one may arrive for one closing.
  const auto scripts = MainSaw(112);
  ASSERT_EQ(scripts.size(), 1u);
  EXPECT_EQ(scripts[0].text, "Zavreni.zof");
  EXPECT_EQ(scripts[0].sender, HandleOf(form));
}

TEST_F(FormToolTest, WindowEventsRunTheirScripts) {
  auto* form = new TFormTool();
  main->AddTool(form);
  struct Row {
    const char* property;
    std::function<void(IForm&)> event;
  };
  // The window's event methods are called directly, so each row tests the step from the event to
  // the script message without a real window being shown or resized.
  const Row rows[] = {
      {"OnShowScript", [](IForm& f) { f.OnShow(); }},
      {"OnResizeScript", [](IForm& f) { f.OnResize(); }},
      {"OnConstrainedResizeScript",
       [](IForm& f) {
         int32_t a = 0, b = 0, c = 0, d = 0;
         f.OnConstrainedResize(a, b, c, d);
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.property);
    // Messages of the previous row are dropped first, as the check below counts every 112 the main
    // tool has seen.
    main->seen.clear();
    row.event(*form->GetForm());  // without a script: nothing
    form->SetPropertyText(row.property, std::string(row.property) + ".zof");
    row.event(*form->GetForm());
    // The script name is cleared before the queue is delivered. The message from the second event
    // must still arrive with the name, so the text has to travel with the message and not be
    // looked up on delivery.
    form->SetPropertyText(row.property, "");
    Deliver();
    const auto scripts = MainSaw(112);
    ASSERT_EQ(scripts.size(), 1u);
    EXPECT_EQ(scripts[0].text, std::string(row.property) + ".zof");
  }
  // A form tool without anything special allows every new size it is asked about here, so a 10 by
  // 10 window is accepted.
  int32_t w = 10, h = 10;
  EXPECT_TRUE(form->GetForm()->OnCanResize(w, h));
}

TEST_F(FormToolTest, ShowHideAndDroppedFileMessages) {
  auto* form = new TDropProbe();
  main->AddTool(form);
  // The arguments are sender, code, receiver and data: the main tool sends and the form tool
  // receives. The visible state changes when the message is delivered.
  PostMessageTo(main, MessageCode::ShowForm, form, nullptr);
  Deliver();
  EXPECT_TRUE(form->GetVisible());
  PostMessageTo(main, MessageCode::HideForm, form, nullptr);
  Deliver();
  EXPECT_FALSE(form->GetVisible());
  // Three names go out as three messages. The empty one must arrive too, and the order of the drop
  // must be kept.
  for (const char* name : {"/tmp/a.shp", "/tmp/b.shp", ""}) PostText(form, MessageCode::DroppedFile, name, form);
  Deliver();
  EXPECT_EQ(form->files, (std::vector<std::string>{"/tmp/a.shp", "/tmp/b.shp", ""}));
}

TEST_F(FormToolTest, FormPropertiesReachTheForm) {
  Owned<TFormTool> form = MakeOwned<TFormTool>();
  IForm* f = form->GetForm();
  struct Row {
    const char* property;
    const char* value;
  };
  // As with controls, each text must come back exactly as written. Colours are plain decimal
  // numbers here, for example 65280, which is 0xFF00.
  const Row rows[] = {
      {"Caption", "Mapa"},          {"Left", "100"},           {"Top", "50"},
      {"Width", "640"},             {"Height", "480"},         {"StayOnTop", "True"},
      {"AlphaBlend", "True"},       {"AlphaBlendValue", "128"}, {"TransparentColor", "True"},
      {"TransparentColorValue", "65280"}, {"Color", "16777215"}, {"AcceptDropFiles", "True"},
      {"ManualSetting", "True"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.property);
    form->SetPropertyText(row.property, row.value);
    EXPECT_EQ(form->GetPropertyText(row.property), row.value);
  }
  EXPECT_TRUE(f->StayOnTop());
  EXPECT_EQ(f->AlphaBlendValue(), 128);
  EXPECT_TRUE(f->KeyPreview());
  // The link runs both ways: the tool holds its form, and the form names its tool.
  EXPECT_EQ(f->Tool(), form.get());
  // Form tools show no cursor of their own; writing it changes nothing.
  form->SetPropertyInteger("Cursor", 5);
  EXPECT_EQ(form->GetPropertyInteger("Cursor"), 0);
}

TEST_F(FormToolTest, WindowInputBecomesEventMessagesToTheTool) {
  auto* form = new TProbeFormTool();
  main->AddTool(form);
  // Code 67 must end in OnMouseDown and 66 in OnKeyDown. The mouse event enters first, and the
  // recorded calls must keep that order.
  InputEvent down;
  down.Code = 67;
  down.X = 5;
  form->GetForm()->OnInput(down);
  InputEvent key;
  key.Code = 66;
  key.Key = 27;
  form->GetForm()->OnInput(key);
  Deliver();
  EXPECT_EQ(form->calls, (std::vector<std::string>{"OnMouseDown", "OnKeyDown"}));
}

// A frame tool whose frame is never made.
class TNoFrameProbe : public TFenraFrame {
 public:
  // An empty override leaves the tool without a frame, which gives the test below an object whose
  // properties have nothing behind them.
  void CreateFrame() override {}
};

TEST_F(FormToolTest, FramePropertiesReachTheFrameOrReadZeroWithoutOne) {
  Owned<TFenraFrame> frame = MakeOwned<TFenraFrame>();
  Owned<TFenraFrame> none(new TNoFrameProbe());
  struct Row {
    const char* property;
    const char* value;
    const char* withoutFrame;
  };
  // The third column is what the frameless tool must return after the same write. Width 200, for
  // instance, reads 200 from the real frame and 0 without one, and an alignment falls back to
  // alNone.
  const Row rows[] = {
      {"Align", "alLeft", "alNone"}, {"Left", "4", "0"},        {"Top", "9", "0"},
      {"Width", "200", "0"},         {"Height", "150", "0"},    {"Visible", "False", "False"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.property);
    frame->SetPropertyText(row.property, row.value);
    EXPECT_EQ(frame->GetPropertyText(row.property), row.value);
    none->SetPropertyText(row.property, row.value);
    EXPECT_EQ(none->GetPropertyText(row.property), row.withoutFrame);
  }
  IControl* f = frame->GetFrame();
  EXPECT_EQ(f->Kind(), ControlKind::Frame);
  EXPECT_EQ(f->Tool(), frame.get());
  EXPECT_EQ(f->Align(), TAlign::alLeft);
  // Controls of tools added to the frame tool go into the frame.
  auto* button = new TButtonProbe();
  // The button's own control was made without a parent, so finding the frame as its parent shows
  // that AddTool moved it.
  frame->AddTool(button);
  EXPECT_EQ(button->GetControl()->Parent(), f);
}

using ControlGroupTest = UiWorldTest;

// The group's Visible property is about its children. Setting it sends each child a message, 55
// for hiding and 54 for showing, while the window that holds them stays visible.
TEST_F(ControlGroupTest, HidingTheGroupHidesEachChildNotItsWindow) {
  auto* group = new TControlGroup();
  main->AddTool(group);
  auto* a = new TUiRecorder();
  auto* b = new TUiRecorder();
  group->AddTool(a);
  group->AddTool(b);
  IForm* f = group->GetForm();
  f->SetVisible(true);
  group->SetPropertyBoolean("Visible", false);
  Deliver();
  EXPECT_TRUE(f->Visible());
  EXPECT_EQ(a->Count(55), 1);
  EXPECT_EQ(b->Count(55), 1);
  group->SetVisible(true);
  Deliver();
  EXPECT_EQ(a->Count(54), 1);
  EXPECT_EQ(b->Count(54), 1);
}

TEST_F(ControlGroupTest, MessagesGoToTheOtherChildrenUntilOneTakesIt) {
  Owned<TControlGroup> group = MakeOwned<TControlGroup>();
  auto* a = new TProbeTool();
  auto* b = new TUiRecorder();
  auto* c = new TProbeTool();
  group->AddTool(a);
  group->AddTool(b);
  group->AddTool(c);
  struct Row {
    const char* name;
    TElement* sender;
    int32_t code;
    size_t aCalls, bSeen, cCalls;
    bool handled;
  };
  // The children are asked in the order they were added. The sender is skipped, and the first
  // child that sets the handled flag ends the round.
  const Row rows[] = {
      // a takes its key event; the others never see it.
      {"from outside", nullptr, 66, 1, 0, 0, true},
      // a sent it: b sees it and leaves it, c takes it.
      {"from a child", a, 66, 0, 1, 1, true},
      // nobody takes 54 here.
      {"nobody takes it", nullptr, 54, 0, 1, 0, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    a->calls.clear();
    b->seen.clear();
    c->calls.clear();
    // The message is handed to the group directly and never enters the queue, so the test has to
    // free it. The call takes the pointer by reference.
    TFenraMessage* msg = new TFenraMessage(row.code, row.sender, group.get(), nullptr);
    bool handled = false;
    group->HandleMessage(msg, handled);
    msg->Free();
    EXPECT_EQ(a->calls.size(), row.aCalls);
    EXPECT_EQ(b->seen.size(), row.bSeen);
    EXPECT_EQ(c->calls.size(), row.cCalls);
    EXPECT_EQ(handled, row.handled);
  }
}

// The group's window comes with named controls, which are found here by those names. The
// alignment, captions and hint are compared as exact text, including the space at the end of the
// hint.
TEST_F(ControlGroupTest, WindowHasItsToolBarHostAndMenu) {
  auto* group = new TControlGroup();
  main->AddTool(group);
  IForm* f = group->GetForm();
  EXPECT_EQ(f->Caption(), "ControlGroupForm");
  IControl* bar = f->FindControl("ControlBar1");
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->Align(), TAlign::alClient);
  IControl* quit = f->FindControl("Konec1");
  ASSERT_NE(quit, nullptr);
  EXPECT_EQ(quit->Caption(), "Konec");
  EXPECT_EQ(quit->Hint(), "Ukončení ");
  ASSERT_NE(f->FindControl("Okna1"), nullptr);
  // "Konec" asks the group to close: it tells its owner it has finished.
  quit->Click();
  // Finishing takes more than one message: the click asks the group to close, and the owner then
  // drops it. All of them are delivered before the tools of the main tool are counted.
  DeliverAll();
  EXPECT_EQ(main->ToolCount(), 0);
}

// Under Qt: the layout of placed controls and the window's look.
class QtFormToolTest : public UiWorldTest {
 protected:
  // The Qt widget services go in before any test body runs, so the tools made there get real Qt
  // controls. WidgetOf then has a widget to return.
  void SetUp() override {
    UiWorldTest::SetUp();
    Services().Install(QtWidgetServices());
  }
};

TEST_F(QtFormToolTest, AlignedAndAnchoredControlsFollowTheForm) {
  Owned<TFormTool> form = MakeOwned<TFormTool>();
  IForm* f = form->GetForm();
  // The layout starts from this client size. The expected numbers below are this size and the
  // placed bounds with the growth of 100 by 60 applied.
  f->SetClientSize(300, 200);
  struct Place {
    const char* name;
    const char* align;
    int left, top, width, height;
    bool anchorRight, anchorBottom;
    // Every control but the corner one keeps its left and top anchors. With right and bottom alone
    // a control moves with that corner and keeps its size.
    bool anchorLeftTop = true;
  };
  const Place places[] = {
      {"top", "alTop", 0, 0, 10, 30, false, false},
      {"bottom", "alBottom", 0, 0, 10, 40, false, false},
      {"left", "alLeft", 0, 0, 50, 10, false, false},
      {"client", "alClient", 0, 0, 10, 10, false, false},
      {"stretch", "alNone", 60, 35, 100, 20, true, false},
      {"corner", "alNone", 250, 150, 40, 20, true, true, false},
      {"fixed", "alNone", 200, 60, 30, 20, false, false},
  };
  std::vector<TButtonProbe*> tools;
  for (const Place& p : places) {
    auto* t = new TButtonProbe();
    t->SetName(p.name);
    form->AddTool(t);
    t->SetPropertyText("Left", std::to_string(p.left));
    t->SetPropertyText("Top", std::to_string(p.top));
    t->SetPropertyText("Width", std::to_string(p.width));
    t->SetPropertyText("Height", std::to_string(p.height));
    t->SetPropertyBoolean("AnchorRight", p.anchorRight);
    t->SetPropertyBoolean("AnchorBottom", p.anchorBottom);
    t->SetPropertyBoolean("AnchorLeft", p.anchorLeftTop);
    t->SetPropertyBoolean("AnchorTop", p.anchorLeftTop);
    // The alignment is set last, after the bounds and anchors, so the bounds given in the table
    // are written while the control is not yet aligned.
    t->SetPropertyText("Align", p.align);
    tools.push_back(t);
  }
  form->SetVisible(true);
  // The form is laid out once at 300 by 200 before it grows, so the anchored controls have a first
  // size from which their distances to the edges follow.
  QApplication::processEvents();
  f->SetClientSize(400, 260);  // 100 wider, 60 higher
  QApplication::processEvents();
  struct Expect {
    int left, top, width, height;
  };
  // The bottom bar starts at 260 - 40 = 220. Left and client fill the 260 - 30 - 40 = 190 between
  // the bars, and client takes 400 - 50 = 350 of the width. The stretched control grows from 100
  // to 200 wide, the corner one moves from 250, 150 to 350, 210, and the fixed one stays.
  const Expect expects[] = {
      {0, 0, 400, 30}, {0, 220, 400, 40}, {0, 30, 50, 190}, {50, 30, 350, 190},
      {60, 35, 200, 20}, {350, 210, 40, 20}, {200, 60, 30, 20},
  };
  // The captions are set so that the saved picture shows which button is which. They have no part
  // in the expected bounds.
  for (size_t i = 0; i < tools.size(); ++i) tools[i]->SetCaption(places[i].name);
  EXPECT_TRUE(f->GrabToFile((std::filesystem::temp_directory_path() / "sulka_formtool_layout.png").string()));
  for (size_t i = 0; i < tools.size(); ++i) {
    SCOPED_TRACE(places[i].name);
    EXPECT_EQ(tools[i]->GetPropertyInteger("Left"), expects[i].left);
    EXPECT_EQ(tools[i]->GetPropertyInteger("Top"), expects[i].top);
    EXPECT_EQ(tools[i]->GetPropertyInteger("Width"), expects[i].width);
    EXPECT_EQ(tools[i]->GetPropertyInteger("Height"), expects[i].height);
  }
}

// A window opens fully on the screen and off the main window's menu.
TEST_F(QtFormToolTest, WindowsOpenOnTheScreenAndOffTheMainMenu) {
  QScreen* screen = QGuiApplication::primaryScreen();
  ASSERT_NE(screen, nullptr);
  const QRect area = screen->availableGeometry();
  QMainWindow mainWindow;
  mainWindow.setObjectName("MainForm");
  mainWindow.menuBar()->addMenu("Soubor");
  mainWindow.setGeometry(area.left() + 40, area.top() + 30, 300, 200);
  mainWindow.show();
  QApplication::processEvents();
  // The menu's rectangle is turned into screen coordinates, because the frames it is compared with
  // are in those too.
  const QRect menu(mainWindow.menuBar()->mapToGlobal(QPoint(0, 0)), mainWindow.menuBar()->size());
  // A menu bar without height would overlap nothing, and the check that each window keeps clear of
  // it would then prove nothing.
  ASSERT_GT(menu.height(), 0);
  // Asked: the frame's corner and the client size, as SetBounds takes them.
  struct Row {
    const char* name;
    QRect asked;
    std::function<void(const QRect& frame, const QSize& client)> check;
  };
  const int left = area.left(), top = area.top();
  // QRect counts its bottom row as part of the rectangle, so the first free row under the menu is
  // menu.bottom() + 1. The two oversized rows check the frame alone, as the client size asked for
  // cannot be kept there.
  const Row rows[] = {
      {"where it fits", {left + 20, menu.bottom() + 10, 200, 100},
       [&](const QRect& frame, const QSize& client) {
         EXPECT_EQ(frame.topLeft(), QPoint(left + 20, menu.bottom() + 10));
         EXPECT_EQ(client, QSize(200, 100));
       }},
      {"past the right and bottom edges", {area.right() - 50, area.bottom() - 50, 200, 100},
       [&](const QRect& frame, const QSize& client) {
         EXPECT_EQ(frame.bottomRight(), area.bottomRight());
         EXPECT_EQ(client, QSize(200, 100));
       }},
      {"wider than the screen", {left, menu.bottom() + 1, area.width() + 100, 100},
       [&](const QRect& frame, const QSize&) {
         EXPECT_EQ(frame.left(), left);
         EXPECT_EQ(frame.width(), area.width());
       }},
      {"over the main menu", {left + 60, top, 200, 100},
       [&](const QRect& frame, const QSize& client) {
         EXPECT_EQ(frame.top(), menu.bottom() + 1);
         EXPECT_EQ(client, QSize(200, 100));
       }},
      {"over the main menu and as tall as the screen", {left + 60, top, 200, area.height()},
       [&](const QRect& frame, const QSize&) {
         EXPECT_EQ(frame.top(), menu.bottom() + 1);
         EXPECT_EQ(frame.bottom(), area.bottom());
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    IForm* f = WidgetFactory().CreateForm("Placed");
    f->SetBounds(row.asked.left(), row.asked.top(), row.asked.width(), row.asked.height());
    f->SetVisible(true);
    QApplication::processEvents();
    // frameGeometry includes the title bar and borders, while size() is the client area alone. The
    // first must fit the screen, the second must match what was asked for.
    const QRect frame = WidgetOf(f)->frameGeometry();
    EXPECT_TRUE(area.contains(frame));
    EXPECT_FALSE(frame.intersects(menu));
    row.check(frame, WidgetOf(f)->size());
    // Each row makes its own form and destroys it, so no window of an earlier row is left on the
    // screen.
    f->Destroy();
  }
}

TEST_F(QtFormToolTest, StayOnTopAndAlphaReachTheWindow) {
  Owned<TFormTool> form = MakeOwned<TFormTool>();
  QWidget* w = WidgetOf(form->GetForm());
  ASSERT_NE(w, nullptr);
  form->SetVisible(true);
  // Qt hides a widget when its window flags are changed. The tool has to show it again, which is
  // why visibility is checked after the flag.
  form->SetStayOnTop(true);
  EXPECT_TRUE(w->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_TRUE(w->isVisible());  // still shown after the style change
  form->SetStayOnTop(false);
  EXPECT_FALSE(w->windowFlags() & Qt::WindowStaysOnTopHint);
  form->SetAlphaBlendValue(128);
  EXPECT_DOUBLE_EQ(w->windowOpacity(), 1.0);  // alpha only while AlphaBlend is on
  form->SetAlphaBlend(true);
  // 128 of 255 is about 0.502. The tolerance leaves room for the rounding of the opacity on its
  // way to the window.
  EXPECT_NEAR(w->windowOpacity(), 128 / 255.0, 0.01);
}

TEST_F(QtFormToolTest, ClosingTheQtWindowHidesIt) {
  auto* form = new TFormTool();
  main->AddTool(form);
  form->OnCloseScript = "Zavreni.zof";
  form->SetVisible(true);
  QWidget* w = WidgetOf(form->GetForm());
  // This closes the widget by Qt's own route and not through the form interface. The result has to
  // be the same: a hidden window and one script message.
  w->close();
  Deliver();
  EXPECT_FALSE(w->isVisible());
  EXPECT_EQ(MainSaw(112).size(), 1u);
}

TEST_F(QtFormToolTest, WindowInputReachesTheToolAsEventMessages) {
  auto* form = new TProbeFormTool();
  main->AddTool(form);
  auto* sink = new TUiRecorder();
  main->AddTool(sink);
  form->SetVisible(true);
  QWidget* w = WidgetOf(form->GetForm());
  ASSERT_NE(w, nullptr);
  // The right button is pressed with Shift held at 10, 20. The tool must see button 1, and a shift
  // state that holds both the key and the pressed button.
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(10, 20), w->mapToGlobal(QPointF(10, 20)), Qt::RightButton,
                    Qt::RightButton, Qt::ShiftModifier);
  QApplication::sendEvent(w, &press);
  QKeyEvent key(QEvent::KeyPress, Qt::Key_F5, Qt::ControlModifier);
  QApplication::sendEvent(w, &key);
  DeliverAll();
  // This one stops the test when it fails, because the lines below index the first and second
  // recorded events.
  ASSERT_EQ(form->calls, (std::vector<std::string>{"OnMouseDown", "OnKeyDown"}));
  const SeenMessage& mouse = form->events[0];
  EXPECT_EQ(mouse.sender, HandleOf(form));
  EXPECT_EQ(mouse.receiver, HandleOf(form));
  EXPECT_EQ(mouse.button, 1);
  EXPECT_EQ(mouse.shift, ssShift | ssRight);
  EXPECT_EQ(mouse.x, 10);
  EXPECT_EQ(mouse.y, 20);
  const SeenMessage& pressed = form->events[1];
  EXPECT_EQ(pressed.key, vk::F5);
  EXPECT_EQ(pressed.shift, ssCtrl);
}

TEST_F(QtFormToolTest, ControlGroupMenuClosesTheGroup) {
  auto* group = new TControlGroup();
  main->AddTool(group);
  IForm* f = group->GetForm();
  group->SetPropertyText("Width", "371");
  f->SetVisible(true);
  EXPECT_TRUE(f->GrabToFile((std::filesystem::temp_directory_path() / "sulka_controlgroup.png").string()));
  IControl* quit = f->FindControl("Konec1");
  ASSERT_NE(quit, nullptr);
  // The menu entry can be found from the form by name, yet it sits under the menu and not directly
  // on the form.
  EXPECT_EQ(quit->Parent(), f->FindControl("MainMenu1"));
  quit->Click();
  DeliverAll();
  EXPECT_EQ(main->ToolCount(), 0);
}

TEST(QtKeys, VirtualKeyCodes) {
  struct Row {
    int qt;
    uint16_t vk;
  };
  // Letters and digits keep their character codes, such as 65 for A and 48 for 0. The two Enter
  // keys share 13, and a key without a code in the mapping gives 0.
  const Row rows[] = {
      {Qt::Key_Escape, 27}, {Qt::Key_F5, 116},  {Qt::Key_F6, 117},    {Qt::Key_A, 65},     {Qt::Key_Z, 90},
      {Qt::Key_0, 48},      {Qt::Key_Left, 37}, {Qt::Key_Down, 40},   {Qt::Key_Return, 13}, {Qt::Key_Enter, 13},
      {Qt::Key_Delete, 46}, {Qt::Key_Space, 32}, {Qt::Key_unknown, 0}, {Qt::Key_Eacute, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.qt);
    EXPECT_EQ(VirtualKeyOf(row.qt), row.vk);
  }
}

}  // namespace
}  // namespace sulka::testing
