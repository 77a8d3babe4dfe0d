// The interface tool: dispatch of input-event messages, the redraw and
// break handlers, the interpret it owns, cursors and activation.

#include <gtest/gtest.h>

#include "core/elements/owned.h"
#include "core/elements/sysreg.h"
#include "core/elements/valueelements.h"
#include "render/drawing/device.h"
#include "ui/inputevents.h"
#include "ui_fixture.h"

namespace sulka::testing {
namespace {

// Dispatch calls the tool directly, so it tests one handler at a time. Tests that post messages
// need Deliver() from the base fixture before anything arrives.
class InterfaceToolTest : public UiWorldTest {
 protected:
  // Hands the message to the tool as the world would and frees it.
  bool Dispatch(TElement* tool, int32_t code, TElement* data = nullptr) {
    TFenraMessage* msg = new TFenraMessage(code, nullptr, tool, data);
    bool handled = false;
    tool->HandleMessage(msg, handled);
    // HandleMessage takes the pointer by reference and may leave it null, so only a message still
    // held here is freed.
    if (msg) msg->Free();
    return handled;
  }
  // The tests count cursor numbers from 1 in the order of these calls; 0 stands for the default
  // cursor.
  void AddRegisterCursor(const std::string& name) {
    world->GetSystemRegister()->GetCursors()->AddValue(name, name + ".cur");
  }
};

TEST_F(InterfaceToolTest, EachInputCodeReachesItsHandler) {
  struct Row {
    int32_t code;
    const char* handler;  // nullptr: no handler of the interface tool
    bool handled;
  };
  const Row rows[] = {
      // Without an interpret of its own the redraws and breaks are left to
      // the window's drawing.
      {9, "BreakDrawing", false},       {34, "OnReView", false},      {35, "OnKillReView", false},
      {36, "OnReViewAll", false},       {50, "OnResize", false},      {66, "OnKeyDown", true},
      {67, "OnMouseDown", true},        {68, "OnMouseUp", true},      {69, "OnMouseMove", true},
      {70, "OnWheelUp", true},          {71, "OnWheelDown", true},    {72, "OnStartDrag", true},
      {73, "OnDragOver", true},         {74, "OnDragDrop", true},     {75, "OnEndDrag", true},
      {78, "OnCursorEvent", true},      {80, "OnExternalDeviceEvent", true}, {82, "OnMessage82", true},
      {54, nullptr, false},             {76, nullptr, false},         {81, nullptr, false},
      {2, nullptr, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.code);
    // A fresh tool for each row keeps calls down to what this one dispatch caused.
    Owned<TProbeTool> tool = MakeOwned<TProbeTool>();
    const bool handled = Dispatch(tool.get(), row.code);
    if (row.handler) {
      // Comparing the whole list also fails when a second handler runs or the same one runs twice.
      EXPECT_EQ(tool->calls, std::vector<std::string>{row.handler});
    } else {
      EXPECT_TRUE(tool->calls.empty());
    }
    // The probe's input handlers never touch the flag, so for codes such as 66 the true must come
    // from the dispatch around them. The redraw and break probes pass the flag on to
    // TInterfaceTool, which leaves it false here.
    EXPECT_EQ(handled, row.handled);
  }
}

TEST_F(InterfaceToolTest, PostedEventsComeBackThroughTheQueue) {
  auto* tool = new TProbeTool();
  main->AddTool(tool);
  tool->PostMouseEvent(67, tool, 1, ssShift | ssRight, 120, -5, true);
  tool->PostKeyEvent(66, tool, vk::F5, ssCtrl);
  tool->PostExternalDeviceEvent(80, tool, {1, 2, 3, 4, 5});
  // Posting only queues, even when the tool is its own receiver; a handler called straight from a
  // Post method would show up here.
  EXPECT_TRUE(tool->calls.empty());
  Deliver();
  EXPECT_EQ(tool->calls, (std::vector<std::string>{"OnMouseDown", "OnKeyDown", "OnExternalDeviceEvent"}));
}

TEST_F(InterfaceToolTest, EventMessagesCarryTheirFields) {
  auto* sink = new TUiRecorder();
  main->AddTool(sink);
  auto* tool = new TProbeTool();
  main->AddTool(tool);
  // The sink is a different element from the posting tool, so swapped sender and receiver handles
  // would be noticed.
  tool->PostMouseEvent(68, sink, 2, ssAlt, 7, 9, false);
  tool->PostKeyEvent(66, sink, vk::Escape, ssShift);
  tool->PostExternalDeviceEvent(80, sink, {10, 20, 30, 40, 50});
  Deliver();
  // The lines below index into seen, so a wrong count has to end the test here.
  ASSERT_EQ(sink->seen.size(), 3u);
  const SeenMessage& mouse = sink->seen[0];
  EXPECT_EQ(mouse.code, 68);
  EXPECT_EQ(mouse.sender, HandleOf(tool));
  EXPECT_EQ(mouse.receiver, HandleOf(sink));
  EXPECT_EQ(mouse.button, 2);
  EXPECT_EQ(mouse.shift, ssAlt);
  EXPECT_EQ(mouse.x, 7);
  EXPECT_EQ(mouse.y, 9);
  EXPECT_FALSE(mouse.activated);
  const SeenMessage& key = sink->seen[1];
  EXPECT_EQ(key.code, 66);
  EXPECT_EQ(key.key, vk::Escape);
  EXPECT_EQ(key.shift, ssShift);
  EXPECT_EQ(sink->seen[2].values, (std::array<int32_t, 5>{10, 20, 30, 40, 50}));
}

TEST_F(InterfaceToolTest, CursorIndexOutOfRangeReportsTheDefaultCursor) {
  AddRegisterCursor("Sipka");
  AddRegisterCursor("Kriz");
  auto* tool = new TProbeTool();
  // The order is the reverse of the register's, which keeps the two numberings apart: index 0 is
  // Kriz, cursor 2, and index 1 is Sipka, cursor 1.
  tool->cursorNames = {"Kriz", "Sipka"};
  tool->SetReRegisterCursors(true);
  main->AddTool(tool);

  struct Row {
    int32_t index;
    int32_t expectIndex;
    int32_t expectCursor;
  };
  // Kriz is the second cursor of the register, Sipka the first.
  const Row rows[] = {{0, 0, 2}, {1, 1, 1}, {5, -1, 0}, {-3, -1, 0}, {1, 1, 1}};
  // The rows run on one tool and build on each other. Going from 5 to -3 posts an event although
  // both report -1, so a repeat can't be recognised by the reported index alone. The last row
  // shows that a valid index works again after the bad ones.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.index);
    main->seen.clear();
    tool->SetCursorIndex(row.index);
    Deliver();
    EXPECT_EQ(tool->GetCursorIndex(), row.expectIndex);
    const auto events = MainSaw(78);
    // An EXPECT with the guard below it, not an ASSERT, lets the remaining rows run after a
    // failure.
    EXPECT_EQ(events.size(), 1u);
    if (!events.empty()) {
      EXPECT_EQ(events[0].cursor, row.expectCursor);
      EXPECT_EQ(events[0].sender, HandleOf(tool));
    }
  }
}

TEST_F(InterfaceToolTest, SameCursorIndexTwicePostsOneEvent) {
  AddRegisterCursor("Sipka");
  auto* tool = new TProbeTool();
  tool->cursorNames = {"Sipka"};
  tool->SetReRegisterCursors(true);
  main->AddTool(tool);
  tool->SetCursorIndex(0);
  // Index 0 is already chosen by now, so this call must post nothing; the one event counted comes
  // from the call before.
  tool->SetCursorIndex(0);
  Deliver();
  EXPECT_EQ(main->Count(78), 1);
}

TEST_F(InterfaceToolTest, UnknownCursorNameHoldsTheDefaultCursor) {
  AddRegisterCursor("Sipka");
  Owned<TProbeTool> tool = MakeOwned<TProbeTool>();
  // The unknown name still takes a place in the list, with cursor 0, so the names after it keep
  // their indexes: "sipka" lands at index 1 with cursor 1.
  tool->SetNextCursorName("NIKDE");
  tool->SetNextCursorName("sipka");  // names compare ignoring case
  TIntegerListElement* list = tool->GetCursors();
  ASSERT_EQ(list->GetCount(), 2);
  EXPECT_EQ(list->GetValue(0), 0);
  EXPECT_EQ(list->GetValue(1), 1);
  // Without a chosen cursor the first one shows.
  EXPECT_EQ(tool->GetCursor(), 0);
  EXPECT_EQ(tool->GetPropertyInteger("Cursor"), 0);

  // Registering again replaces the list by what the tool registers now.
  tool->cursorNames = {"Sipka"};
  // Setting the property by its text must work like the setter. The list pointer fetched earlier
  // is used again below, so the same list has to be refilled, not replaced by another object.
  tool->SetPropertyText("ReRegisterCursors", "True");
  ASSERT_EQ(list->GetCount(), 1);
  EXPECT_EQ(list->GetValue(0), 1);
  // The first entry is now Sipka's 1, where it was the unknown name's 0.
  EXPECT_EQ(tool->GetCursor(), 1);
}

TEST_F(InterfaceToolTest, ActivationChoosesTheFirstCursorAndComplainsWithoutOne) {
  AddRegisterCursor("Sipka");
  struct Row {
    std::vector<std::string> cursors;
    bool complaint;
  };
  const Row rows[] = {{{"Sipka"}, false}, {{}, true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.cursors.size());
    // Both rows share the main recorder, so the messages of the row before must go first.
    main->seen.clear();
    auto* tool = new TProbeTool();
    tool->SetName("Nastroj");
    // The descendant's cursors are registered when first needed.
    tool->cursorNames = row.cursors;
    main->AddTool(tool);
    tool->Activate();
    Deliver();
    EXPECT_TRUE(tool->GetActive());
    EXPECT_TRUE(tool->GetBusy());  // the active state is the busy bit
    // The cursor event is posted in both rows, so a tool without cursors still announces one
    // besides its complaint.
    EXPECT_EQ(main->Count(78), 1);
    const auto texts = MainSaw(8);
    EXPECT_EQ(texts.size(), row.complaint ? 1u : 0u);
    if (row.complaint && !texts.empty()) {
      EXPECT_EQ(texts[0].text, "a tool Nastroj has no cursors !");
    }
    // Activating again posts the cursor again.
    tool->Activate();
    Deliver();
    // seen was not cleared since the first activation, so 2 means one more event. SetCursorIndex,
    // in contrast, posts nothing for an index already chosen.
    EXPECT_EQ(main->Count(78), 2);
    tool->Deactivate();
    EXPECT_FALSE(tool->GetActive());
  }
}

// An active tool whose CanCloseActive refuses keeps the window open.
class TRefusingTool : public TProbeTool {
 public:
  bool refuse = true;
  bool CanCloseActive() override { return !refuse; }
};

TEST_F(InterfaceToolTest, CanCloseAsksTheActiveToolOnly) {
  struct Row {
    bool active;
    bool refuse;
    bool canClose;
  };
  // The first row is an inactive tool that would refuse: it can close all the same, because its
  // refusal counts only while it is active.
  const Row rows[] = {{false, true, true}, {true, true, false}, {true, false, true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message() << row.active << row.refuse);
    auto* tool = new TRefusingTool();
    tool->refuse = row.refuse;
    tool->SetActive(row.active);
    EXPECT_EQ(tool->CanClose(), row.canClose);
    // This tool was never added to an owner, so the test frees it itself.
    tool->Free();
  }
}

TEST_F(InterfaceToolTest, RedrawAllRestartsABusyInterpretAndAsksAnIdleOne) {
  auto* tool = new TProbeTool();
  main->AddTool(tool);
  auto* in = new TCountingInterpret();
  tool->SetInterpret(in);
  auto* input = new TOwnerEntity();
  tool->SetInput(input);

  // Busy: only the restart bit is added to what the interpret has.
  in->SetBusy(true);
  // kIdle is set beforehand to tell adding a bit from overwriting the flags: both bits must be
  // there after the dispatch.
  in->SetFlag(TTool::kIdle, true);
  EXPECT_TRUE(Dispatch(tool, 36));
  EXPECT_TRUE(in->Flag(TTool::kRestart));
  EXPECT_TRUE(in->Flag(TTool::kIdle));
  // Delivering here proves that no message 34 was queued for the busy interpret; the restart bit
  // is all it gets.
  Deliver();
  EXPECT_EQ(in->runs, 0);

  // Idle: message 34 follows and draws the input.
  in->SetBusy(false);
  // Both bits are left over from the busy half and are cleared so that they can't influence the
  // idle one.
  in->SetFlag(TTool::kRestart, false);
  in->SetFlag(TTool::kIdle, false);
  tool->calls.clear();
  // The dispatch itself runs only OnReViewAll. The drawing comes from the message it posts, hence
  // the Deliver before the checks.
  EXPECT_TRUE(Dispatch(tool, 36));
  Deliver();
  EXPECT_EQ(tool->calls, (std::vector<std::string>{"OnReViewAll", "OnReView"}));
  EXPECT_EQ(in->runs, 1);
  EXPECT_EQ(in->drawn, input);
  // The tool lives on until TearDown, so it has to let go of the input before the input is freed.
  tool->SetInput(nullptr);
  input->Free();
}

TEST_F(InterfaceToolTest, RedrawWaitsWhileTheToolIsIdle) {
  Owned<TProbeTool> tool = MakeOwned<TProbeTool>();
  auto* in = new TCountingInterpret();
  tool->SetInterpret(in);
  Owned<TOwnerEntity> input = MakeOwned<TOwnerEntity>();
  tool->SetInput(input.get());
  struct Row {
    bool idle;
    bool withInput;
    int runs;
  };
  // Each of the first two rows lacks one condition; only a tool that is not idle and has an input
  // draws, once.
  const Row rows[] = {{true, true, 0}, {false, false, 0}, {false, true, 1}};
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message() << row.idle << row.withInput);
    in->runs = 0;
    tool->SetIdle(row.idle);
    tool->SetInput(row.withInput ? input.get() : nullptr);
    Dispatch(tool.get(), 34);
    EXPECT_EQ(in->runs, row.runs);
  }
  // Locals are destroyed in reverse order, so input goes before tool and must be unlinked first.
  tool->SetInput(nullptr);
}

TEST_F(InterfaceToolTest, BreakStopsOnlyABusyInterpret) {
  Owned<TProbeTool> tool = MakeOwned<TProbeTool>();
  auto* in = new TCountingInterpret();
  tool->SetInterpret(in);
  // The break counts as handled as soon as the tool has an interpret, even an idle one that gets
  // no break bit. Without an interpret the same code 9 comes back unhandled.
  EXPECT_TRUE(Dispatch(tool.get(), 9));
  EXPECT_FALSE(in->Flag(TTool::kBreak));
  in->SetBusy(true);
  EXPECT_TRUE(Dispatch(tool.get(), 9));
  EXPECT_TRUE(in->Flag(TTool::kBreak));
}

TEST_F(InterfaceToolTest, ReplacedInterpretDrawsTheSameInputOnTheSameDevice) {
  Owned<TProbeTool> tool = MakeOwned<TProbeTool>();
  auto* device = new TDevice();
  tool->SetDevice(device);
  Owned<TOwnerEntity> input = MakeOwned<TOwnerEntity>();
  tool->SetInput(input.get());

  auto* first = new TCountingInterpret();
  // Device and input were set before there was an interpret, so SetInterpret itself must pass them
  // on.
  tool->SetInterpret(first);
  EXPECT_EQ(first->GetDevice(), device);
  EXPECT_EQ(first->GetInput(), input.get());
  // The handle is taken while the interpret is alive; after the replacement its pointer may no
  // longer be followed, but the handle can still be looked up.
  const int32_t firstHandle = HandleOf(first);

  auto* second = new TCountingInterpret();
  tool->SetInterpret(second);
  EXPECT_EQ(ElementByHandle(firstHandle), nullptr);  // the old one is freed
  EXPECT_EQ(second->GetDevice(), device);
  EXPECT_EQ(second->GetInput(), input.get());
  EXPECT_EQ(tool->GetInterpret(), second);
  // The interpret is also listed among the tool's own elements, not just pointed to.
  EXPECT_GE(tool->IndexOf(second), 0);

  tool->SetInterpret(nullptr);
  EXPECT_EQ(tool->GetInterpret(), nullptr);
  tool->SetInput(nullptr);
}

TEST_F(InterfaceToolTest, ScaleFollowsTheDevice) {
  Owned<TDeviceTool> tool = MakeOwned<TDeviceTool>();
  EXPECT_EQ(tool->GetScale(), 0.0);
  tool->SetScale(5000);  // ignored without a device
  // The 5000 is dropped, not kept for a device that comes later.
  EXPECT_EQ(tool->GetScale(), 0.0);

  auto* first = new TDevice();
  tool->SetDevice(first);
  tool->SetScale(2500);
  EXPECT_DOUBLE_EQ(tool->GetScale(), 2500);
  // Reading the device's projection as well shows that the scale is really set there and not only
  // remembered by the tool.
  EXPECT_DOUBLE_EQ(first->GetProjection()->GetScale(), 2500);

  // A new device takes the old one's place; the old one is only unlinked.
  Owned<TDevice> keep(first);
  auto* second = new TDevice();
  tool->SetDevice(second);
  EXPECT_EQ(tool->GetDevice(), second);
  EXPECT_LT(tool->IndexOf(first), 0);
  EXPECT_GE(tool->IndexOf(second), 0);
}

TEST_F(InterfaceToolTest, FlashLinkIsClearedOnBothSides) {
  Owned<TProbeTool> other = MakeOwned<TProbeTool>();
  auto* tool = new TProbeTool();
  tool->AllowFlash = true;
  tool->SetFlashTool(other.get());
  // The link now runs both ways, so freeing tool has to reset the pointer other holds, or it would
  // be left pointing to a freed element.
  other->SetFlashTool(tool);
  tool->Free();
  EXPECT_EQ(other->GetFlashTool(), nullptr);
}

}  // namespace
}  // namespace sulka::testing
