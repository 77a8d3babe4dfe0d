// The editor base: activation with and without a selection sub-tool, the
// routing of messages while the sub-tool works, the taking over of a pick,
// the put-back of the element it holds however the edit ends, the step
// guard, the flash hooks, the dialog placed at the mouse; and the simple
// editor turning clicks into script runs.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "core/elements/catalogue.h"
#include "core/elements/sysreg.h"
#include "core/elements/valueelements.h"
#include "core/walk/frameselector.h"
#include "editing/editors/grapheditor.h"
#include "editor_fixture.h"
#include "geometry/projection.h"
#include "geometry/spatial/qtree.h"
#include "geometry/rectentity.h"
#include "render/drawing/interpret.h"
#include "shell/fenradialog.h"
#include "shell/graphicform.h"
#include "shell/toolgroup.h"
#include "support/core/roundtrip.h"
#include "ui/desktop.h"
#include "ui/inputevents.h"

namespace sulka::testing {
namespace {

using GraphicEditorTest = EditorTest;
using Calls = std::vector<std::string>;

// The code by which a pick tool hands an element over; the routing rows send it from two different
// tools to show that the sender matters.
constexpr int32_t kSelected = CodeOf(MessageCode::ElementSelected);

// Every row starts with an old input, a device and a frame selector in place, so the checks can
// see that activation drops the input and passes the other two on to the pick tool.
TEST_F(GraphicEditorTest, ActivationWithAndWithoutASelectionTool) {
  struct Row {
    const char* name;
    bool withPick;
    bool canCreate;
    bool subToolActive;
    // 0 is the editor's own first cursor; -1 is expected where the pick tool has taken over and
    // the editor shows none.
    int32_t cursorIndex;
    Calls calls;
  };
  const std::vector<Row> rows = {
      // Nothing to edit yet: cursor 0, and the base draws nothing.
      {"neither", false, false, false, 0, {"DrawEdited"}},
      {"a new object", false, true, false, 0, {"StartNewObject", "DrawEdited"}},
      // The pick tool takes the window; the editor waits for its pick.
      {"a pick tool", true, false, true, -1, {}},
      {"a pick tool wins over a new object", true, true, true, -1, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto* editor = NewEditor<TProbeEditor>(row.withPick);
    editor->CanCreateNewObject = row.canCreate;
    TDevice* device = NewPageDevice();
    editor->SetDevice(device);
    auto* frames = new TFrameSelector();
    world->SetNextElement(frames);
    editor->SetFrameSelector(frames);
    // A leftover input from an earlier edit; activation must clear it in all four rows, whether or
    // not a pick tool follows.
    TOwnerEntity* before = Feature(Layer("L"), "old input");
    editor->SetInput(before);

    editor->Activate();

    EXPECT_TRUE(editor->GetActive());
    EXPECT_EQ(editor->GetInput(), nullptr);
    // True even in the row that may not create anything. It turns false once a pick has been
    // taken, as the detachment test below checks.
    EXPECT_TRUE(editor->GetNewObject());
    EXPECT_EQ(editor->ActiveSubTool() != nullptr, row.subToolActive);
    EXPECT_EQ(editor->GetCursorIndex(), row.cursorIndex);
    EXPECT_EQ(editor->calls, row.calls);
    EXPECT_EQ(editor->EditState, 0) << "the base has no state of its own";
    EXPECT_FALSE(editor->GetHighActivity());
    // `pick` is set by NewEditor only when a pick tool is asked for, so in the other rows it is
    // not this editor's and must not be read.
    if (row.withPick) {
      EXPECT_EQ(pick->activations, 1);
      EXPECT_TRUE(pick->GetActive());
      EXPECT_EQ(pick->GetDevice(), device);
      EXPECT_EQ(pick->GetFrameSelector(), frames);
    }
    DeliverAll();
    // Activation must not make anything write to the protocol; if something does, its text is
    // printed with the failure.
    for (const Seen& s : main->seen) EXPECT_NE(s.code, CodeOf(MessageCode::ProtocolText)) << s.text;
    window->FreeTool(editor);
  }
}

// One editor serves all rows and is activated again for each. The row that takes an element stands
// last, so each activation here begins with nothing held and leaves no calls behind.
TEST_F(GraphicEditorTest, MessagesWhileThePickToolWorks) {
  auto* editor = NewEditor<TProbeEditor>(true);
  auto* other = new TPickTool();
  window->AddTool(other);
  TOwnerEntity* layer = Layer("LIN");
  struct Row {
    const char* name;
    std::function<TFenraMessage*()> make;
    bool toPick;        // the pick tool was handed it
    // The editor's owner saw it. A real window would offer it to its active
    // tool, the editor, once more, and the pick tool would get it then.
    bool toWindow;
    bool taken;         // the editor holds an element afterwards
    int32_t windowCursor;
  };
  // Gives back a maker, not a message, since a posted message serves once. The arguments are
  // evaluated while the table is built: the features x and y are in the layer from the first row
  // on.
  auto from = [&](TElement* sender, int32_t code, TElement* data) {
    return [=] { return new TFenraMessage(code, sender, editor, data); };
  };
  const std::vector<Row> rows = {
      {"a click of the window", [&] { return MouseEvent(CodeOf(MessageCode::MouseDown), 0, 5, 5, editor); }, true,
       false, false, -1},
      {"a key of the window", from(window, CodeOf(MessageCode::Key), nullptr), true, false, false, -1},
      {"a redraw of the window", from(window, CodeOf(MessageCode::Redraw), nullptr), true, false, false, -1},
      {"the pick tool's repaint", from(pick, CodeOf(MessageCode::PictureChanged), nullptr), false, true, false, -1},
      {"the pick tool's region", from(pick, CodeOf(MessageCode::RedrawRegion), layer), false, true, false, -1},
      {"the pick tool's cursor",
       [&] {
         // Built by hand because the cursor number is a field of TFenraCursorEvent, which the
         // messages made by `from` do not have.
         auto* m = new TFenraCursorEvent();
         m->Message = CodeOf(MessageCode::CursorChanged);
         m->SetSender(pick);
         m->SetReceiver(editor);
         m->CursorNumber = 7;
         return m;
       },
       false, true, false, 7},
      {"a pick of another tool", from(other, kSelected, Feature(layer, "x")), false, false, false, -1},
      {"a pick of the pick tool", from(pick, kSelected, Feature(layer, "y")), false, false, true, -1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    editor->Activate();
    DeliverAll();
    // Cleared only after the activation has been delivered, so what the two lists hold afterwards
    // comes from this row's message alone.
    pick->got.clear();
    window->seen.clear();
    TFenraMessage* m = row.make();
    // Read before posting, because the message may be gone once it has been delivered.
    const int32_t code = m->Message;
    m->Post();
    DeliverAll();
    EXPECT_EQ(std::count(pick->got.begin(), pick->got.end(), code) > 0, row.toPick);
    EXPECT_EQ(window->Count(code) > 0, row.toWindow);
    EXPECT_EQ(editor->HeldElement() != nullptr, row.taken);
    // Holding an element and having a working sub-tool exclude each other here: taking the pick
    // ends the pick tool's turn.
    EXPECT_EQ(editor->ActiveSubTool() == nullptr, row.taken);
    if (row.windowCursor >= 0) {
      // Exactly one cursor message, and it must be the last one seen, since the next check looks
      // at the end of the list.
      ASSERT_EQ(window->Count(CodeOf(MessageCode::CursorChanged)), 1);
      EXPECT_EQ(window->seen.back().cursor, row.windowCursor);
    }
    // The empty list matters too: a click, a key or a redraw meant for the pick tool must not also
    // run the editor's own handlers. A taken pick is announced before it is drawn.
    const Calls expected = row.taken ? Calls{"AnnounceChange", "DrawEdited"} : Calls{};
    EXPECT_EQ(editor->calls, expected);
    editor->calls.clear();
  }
}

// State 0 means the editor is not ready: input passes it by and it refuses to close. Any other
// state tried here lets input through.
TEST_F(GraphicEditorTest, NotReadyIgnoresInputAndRefusesToClose) {
  auto* editor = NewEditor<TProbeEditor>(false);
  editor->Activate();
  editor->calls.clear();
  struct Row {
    int32_t state;
    int32_t code;
    bool reaches;
  };
  const std::vector<Row> rows = {
      {0, CodeOf(MessageCode::MouseDown), false}, {0, CodeOf(MessageCode::Key), false},
      {1, CodeOf(MessageCode::MouseDown), true},  {2, CodeOf(MessageCode::Key), true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.state) + "/" + std::to_string(row.code));
    // Set by hand, as the base editor has no states of its own beyond the 0 it starts with.
    editor->EditState = row.state;
    // A key needs its own event class. The message goes straight to HandleMessage without being
    // posted, so the test keeps it and frees it itself.
    TFenraMessage* m = row.code == CodeOf(MessageCode::Key) ? new TFenraKeyEvent() : MouseEvent(row.code, 0, 1, 1);
    m->Message = row.code;
    bool handled = false;
    editor->HandleMessage(m, handled);
    m->Free();
    // The probe's handlers do not touch the flag, so a true here was set by the base when it
    // passed the input on.
    EXPECT_EQ(handled, row.reaches) << "unhandled input goes on to the window";
    EXPECT_EQ(editor->calls.size(), row.reaches ? 1u : 0u);
    EXPECT_EQ(editor->CanClose(), row.state != 0);
    editor->calls.clear();
  }
}

// The containers are filled in the order A, B, C, so the picked element's last owner is C and the
// removals must read C, B, A.
TEST_F(GraphicEditorTest, APickIsDetachedFromEveryContainerLastOwnerFirst) {
  struct Row {
    const char* name;
    std::vector<std::string> layers;
    std::vector<std::string> removals;
  };
  const std::vector<Row> rows = {
      {"in no container", {}, {}},
      {"in one", {"A"}, {"A"}},
      {"in three", {"A", "B", "C"}, {"C", "B", "A"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto* editor = NewEditor<TProbeEditor>(true);
    editor->Activate();
    auto* e = new TOwnerEntity();
    e->SetName("picked");
    std::vector<TEntity*> layers;
    for (const std::string& name : row.layers) {
      auto* layer = new TWatchedLayer();
      layer->SetName(name);
      world->SetNextElement(layer);
      layer->SetNextElement(e);
      layers.push_back(layer);
    }
    // The list is shared by all watched layers and still holds what earlier rows left in it.
    TWatchedLayer::Removals().clear();
    pick->Pick(e);
    DeliverAll();
    EXPECT_EQ(TWatchedLayer::Removals(), row.removals);
    EXPECT_EQ(editor->GetOutput(), e);
    EXPECT_EQ(editor->GetInput(), e);
    EXPECT_FALSE(editor->GetNewObject());
    // After the pick the editor is the sole owner, also in the row where the element had no owner
    // before.
    ASSERT_EQ(e->GetOwnersCount(), 1);
    EXPECT_EQ(e->GetOwner(0), editor);
    // The pick tool has finished, so the editor shows its own cursor again instead of -1.
    EXPECT_EQ(editor->GetCursorIndex(), 0);
    for (TEntity* layer : layers) EXPECT_EQ(layer->IndexOf(e), -1);
    // The editor goes first: when freed it puts the held element back into its containers, which
    // therefore have to exist until then.
    window->FreeTool(editor);
    for (TEntity* layer : layers) layer->Free();
  }
}

// However the edit ends without a deletion, the element goes back where it
// stood; a store tool's choice stands; only a deletion deletes.
TEST_F(GraphicEditorTest, TheHeldElementGoesBackWhereItStood) {
  // Each row ends the edit in its own way and lists the children expected afterwards in the two
  // layers that held b and in the store.
  struct Row {
    const char* name;
    std::function<void(TProbeEditor*, TEntity* store)> end;
    std::vector<std::string> layer;
    std::vector<std::string> shared;
    std::vector<std::string> store;
    bool alive;
  };
  const std::vector<Row> rows = {
      {"re-activated", [](TProbeEditor* ed, TEntity*) { ed->Activate(); }, {"a", "b", "c"}, {"b", "z"}, {}, true},
      {"the next pick",
       [this](TProbeEditor*, TEntity*) {
         // The second pick arrives while b is still held. b must return to both its layers, and
         // the editor holds the new element instead.
         pick->Pick(Feature(Layer("other"), "next"));
         DeliverAll();
       },
       {"a", "b", "c"},
       {"b", "z"},
       {},
       true},
      {"freed with its window", [this](TProbeEditor* ed, TEntity*) { window->FreeTool(ed); }, {"a", "b", "c"},
       {"b", "z"}, {}, true},
      {"finished without a store tool", [](TProbeEditor* ed, TEntity*) { ed->StoreHeld(); }, {"a", "b", "c"},
       {"b", "z"}, {}, true},
      {"finished with a store tool",
       [](TProbeEditor* ed, TEntity* store) {
         // The store tool puts b into its target, so the editor must not also return it to the old
         // layers: b ends up in STORE alone.
         auto* tool = new TStoreInto();
         tool->target = store;
         ed->SetStoreTool(tool);
         ed->StoreHeld();
       },
       {"a", "c"},
       {"z"},
       {"b"},
       true},
      {"deleted", [](TProbeEditor* ed, TEntity*) { ed->DeleteHeld(); }, {"a", "c"}, {"z"}, {}, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TOwnerEntity* layer = Layer("LIN");
    Feature(layer, "a");
    TOwnerEntity* b = Feature(layer, "b");
    Feature(layer, "c");
    TOwnerEntity* shared = Layer("QT");
    // b stands second in LIN but first in QT, so putting it back needs a place for each container.
    // After the pick the layers read a, c and z; afterwards they must read a, b, c and b, z, not
    // a, c, b.
    shared->SetNextElement(b);
    Feature(shared, "z");
    TOwnerEntity* store = Layer("STORE");
    auto* editor = NewEditor<TProbeEditor>(true);
    editor->Activate();
    pick->Pick(b);
    DeliverAll();
    ASSERT_EQ(editor->HeldElement(), b);
    ASSERT_EQ(Names(layer), (std::vector<std::string>{"a", "c"}));
    // Handles are taken now because a row may free the element or the editor; asking by handle
    // afterwards does not touch freed memory.
    const int32_t handle = HandleOf(b);
    const int32_t editorHandle = HandleOf(editor);

    row.end(editor, store);
    DeliverAll();

    EXPECT_EQ(Names(layer), row.layer);
    EXPECT_EQ(Names(shared), row.shared);
    EXPECT_EQ(Names(store), row.store);
    EXPECT_EQ(ElementByHandle(handle) != nullptr, row.alive);
    if (row.alive) {
      EXPECT_FALSE(b->IsOwnedBy(editor));
      if (ElementByHandle(editorHandle)) {
        EXPECT_NE(editor->HeldElement(), b);
      }
    }
    // The row that freed the editor has nothing left to free. In the others the editor goes before
    // the layers it may still give an element back to.
    if (ElementByHandle(editorHandle)) window->FreeTool(editor);
    layer->Free();
    shared->Free();
    store->Free();
  }
}

// A failed step gives back what it set: an activation whose pick tool
// fails leaves the window able to close.
TEST_F(GraphicEditorTest, AStepPutsBackItsStateHoweverItEnds) {
  // Holds the state before the step, the step itself, whether it throws, and the state that must
  // be found afterwards.
  struct Row {
    const char* name;
    bool activeBefore;
    int32_t stateBefore;
    std::function<void(TGraphicEditor*)> step;
    bool throws;
    bool active;
    int32_t state;
  };
  const std::vector<Row> rows = {
      {"activation whose pick tool fails", false, 2, [this](TGraphicEditor* ed) {
         // The pick tool throws after its own base activation, so the editor has already begun to
         // change when the failure reaches it.
         pick->failActivation = true;
         ed->Activate();
       },
       true, false, 2},
      {"re-activation whose pick tool fails", true, 2, [this](TGraphicEditor* ed) {
         pick->failActivation = true;
         ed->Activate();
       },
       true, true, 2},
      {"a step that ends well", false, 1, [](TGraphicEditor* ed) {
         // While the guard lives the state is 0 and the editor counts as highly active; when it
         // goes without a call to Leave, the state returns to 1.
         EditStep step(*ed, 0);
         EXPECT_EQ(ed->EditState, 0);
         EXPECT_TRUE(ed->GetHighActivity());
       },
       false, false, 1},
      {"a step that moves on", false, 1, [](TGraphicEditor* ed) {
         EditStep step(*ed, 0);
         // Names the state to end in: it goes from 1 to 0 during the step and then to 2, not back
         // to 1.
         step.Leave(2);
       },
       false, false, 2},
      {"a step that fails", false, 1, [](TGraphicEditor* ed) {
         EditStep step(*ed, 0);
         // Leave counts only if the step ends well. The throw below comes after it, and still the
         // state must be 1 again and the editor inactive, as before the step.
         step.Leave(2);
         ed->SetActive(true);
         throw std::runtime_error("krok selhal");
       },
       true, false, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto* editor = NewEditor<TProbeEditor>(true);
    // A full activation, not just the flag, so that the pick tool is the working sub-tool before
    // the step begins.
    if (row.activeBefore) editor->Activate();
    TInterfaceTool* subBefore = editor->ActiveSubTool();
    // Set after the activation, which would otherwise leave its own state in place of the row's.
    editor->EditState = row.stateBefore;
    if (row.throws) EXPECT_THROW(row.step(editor), std::runtime_error);
    else row.step(editor);
    EXPECT_EQ(editor->GetActive(), row.active);
    EXPECT_EQ(editor->EditState, row.state);
    EXPECT_FALSE(editor->GetHighActivity());
    if (row.throws) {
      // A failed step restores the sub-tool too: none in the rows that began inactive, the pick
      // tool in the re-activation.
      EXPECT_EQ(editor->ActiveSubTool(), subBefore);
    }
    pick->failActivation = false;
    // A state left at 0 would make the editor refuse to close and hold the window open with it, so
    // this would show a step that did not put its state back.
    EXPECT_TRUE(window->CanClose());
    window->FreeTool(editor);
  }
}

// Calls the three hooks directly on an active editor and checks what each one draws and tells the
// window.
TEST_F(GraphicEditorTest, FlashHooks) {
  struct Row {
    const char* name;
    std::function<void(TGraphicEditor*)> hook;
    Calls calls;
    int cursorMessages;
  };
  const std::vector<Row> rows = {
      {"a flash tool takes over", [](TGraphicEditor* ed) { ed->FlashStarted(); }, {}, 0},
      // The cursor is told again although it did not change.
      {"the flash tool hands back", [](TGraphicEditor* ed) { ed->FlashEnded(); }, {"DrawEdited"}, 2},
      {"the view moved", [](TGraphicEditor* ed) { ed->ViewChanged(); }, {"DrawEdited"}, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto* editor = NewEditor<TProbeEditor>(false);
    editor->Activate();
    DeliverAll();
    editor->calls.clear();
    // The activation sends messages of its own; clearing here keeps them out of the count.
    window->seen.clear();
    row.hook(editor);
    DeliverAll();
    EXPECT_EQ(editor->calls, row.calls);
    EXPECT_EQ(window->Count(CodeOf(MessageCode::CursorChanged)), row.cursorMessages);
    // Whatever the hook told the window meanwhile, the editor ends with the cursor it began with.
    EXPECT_EQ(editor->GetCursorIndex(), 0);
    window->FreeTool(editor);
  }
}

// Checks the ownership rule for three properties with the same steps: a tool that is set becomes a
// child of the editor, a new one frees the one before, and the last is freed with the editor.
TEST_F(GraphicEditorTest, ToolPropertiesHoldOneToolEach) {
  auto* editor = NewEditor<TProbeEditor>(false);
  struct Row {
    const char* name;
    std::function<TTool*()> make;
    // Takes any tool; the casts in the rows hold because each row sets only what its own `make`
    // has built.
    std::function<void(TTool*)> set;
    std::function<TTool*()> get;
  };
  const std::vector<Row> rows = {
      {"SelectTool", [] { return new TPickTool(); },
       [&](TTool* t) { editor->SetSelectTool(static_cast<TInterfaceTool*>(t)); },
       [&] { return editor->GetSelectTool(); }},
      {"StoreTool", [] { return new TStoreInto(); }, [&](TTool* t) { editor->SetStoreTool(t); },
       [&] { return editor->GetStoreTool(); }},
      {"Dialog", [] { return new TFenraDialog(); },
       [&](TTool* t) { editor->SetDialog(static_cast<TFenraDialog*>(t)); }, [&] { return editor->GetDialog(); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TTool* first = row.make();
    row.set(first);
    EXPECT_EQ(row.get(), first);
    EXPECT_GE(editor->GetTools()->IndexOf(first), 0) << "a child tool";
    // The handle is read while the first tool is still alive; after the second is set, its pointer
    // may no longer be used.
    const int32_t firstHandle = HandleOf(first);
    TTool* second = row.make();
    row.set(second);
    EXPECT_EQ(row.get(), second);
    EXPECT_EQ(ElementByHandle(firstHandle), nullptr) << "the tool held before is freed";
    const int32_t secondHandle = HandleOf(second);
    window->FreeTool(editor);
    EXPECT_EQ(ElementByHandle(secondHandle), nullptr) << "freed with the editor";
    // The rows' lambdas hold `editor` by reference, so a fresh editor in the same variable serves
    // the next row. The last one stays until the world is freed.
    editor = NewEditor<TProbeEditor>(false);
  }
}

TEST_F(GraphicEditorTest, ThePointFinderIsMadeOnFirstUseAndHeldAsAChild) {
  auto* editor = NewEditor<TProbeEditor>(false);
  // Asked before the first use to show that the editor does not carry a finder from the start.
  EXPECT_EQ(editor->FindElementByClass<TFindRectEntityInQTreeByXY>(), nullptr);
  TFindRectEntityInQTreeByXY* finder = editor->GetPointFinder();
  ASSERT_NE(finder, nullptr);
  // The second call must give the same finder, not a further child.
  EXPECT_EQ(editor->GetPointFinder(), finder);
  EXPECT_TRUE(finder->IsOwnedBy(editor));
  const int32_t handle = HandleOf(finder);
  window->FreeTool(editor);
  EXPECT_EQ(ElementByHandle(handle), nullptr);
}

TEST_F(GraphicEditorTest, AWorkingCopyCopiesTheInput) {
  auto* editor = NewEditor<TProbeEditor>(false);
  // With no input there is nothing to copy, and the result is null, not an empty element.
  EXPECT_EQ(editor->WorkingCopy(), nullptr);
  auto* value = TIntegerElement::CreateNamed("Pocet", 42);
  world->SetNextElement(value);
  editor->SetInput(value);
  // The copy belongs to the caller and has no place in the world; the input stays where it was.
  // Class and value are compared through general element calls, so the test does not rely on a
  // cast.
  Owned<TElement> copy = editor->WorkingCopy();
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy.get(), value);
  EXPECT_EQ(copy->ClassName(), value->ClassName());
  EXPECT_EQ(copy->GetPropertyText("AsInteger"), "42");
}

TEST_F(GraphicEditorTest, PublishedInTheirOrderAndOnlyTheDescendantsRegistered) {
  const std::vector<std::string> expected = {"Color",      "Modified", "CanCreateNewObject", "SelectTool",
                                             "StoreTool",  "NewObject", "Dialog",            "ConfirmText"};
  const auto& props = TGraphicEditor::StaticClass().Props;
  // Also keeps the subtraction below from wrapping round, since both sizes are unsigned.
  ASSERT_GE(props.size(), expected.size());
  std::vector<std::string> last;
  // Takes just the last eight properties: the inherited ones stand before them and may change
  // without breaking this test.
  for (size_t i = props.size() - expected.size(); i < props.size(); ++i) last.push_back(props[i].Name);
  EXPECT_EQ(last, expected);
  for (const PropInfo& p : props)
    if (p.Name == "NewObject") {
      // The editor itself decides whether the object is new; scripts and files can read it but not
      // set it.
      EXPECT_FALSE(p.CanWrite());
    }
  // The class cannot be found by name, yet the next lines make one through its class record.
  EXPECT_EQ(FindElementClass("TGraphicEditor"), nullptr);
  Owned<TElement> base(TGraphicEditor::StaticClass().Create());
  EXPECT_NE(base, nullptr) << "a base, but one that can be made";
  for (const char* name : {"TSimpleGraphicEditor", "TAllElementKiller", "TSelectElementKiller"})
    EXPECT_NE(FindElementClass(name), nullptr) << name;
}

TEST_F(GraphicEditorTest, ADialogOpensAtTheMouseWhollyOnTheDesktop) {
  HeadlessDesktop& desktop = TheHeadlessDesktop();
  // The desktop is shared with other tests, so its mouse and size are put back at the end.
  const HeadlessDesktop saved = desktop;
  struct Row {
    const char* name;
    ScreenPoint mouse;
    ScreenPoint size;
    int32_t left;
    int32_t top;
  };
  // The dialog is 300 x 200.
  const std::vector<Row> rows = {
      {"in the middle", {500, 400}, {1920, 1080}, 500, 400},
      {"near the bottom-right corner", {1900, 1070}, {1920, 1080}, 1620, 880},
      {"at the right edge", {1800, 100}, {1920, 1080}, 1620, 100},
      {"at the bottom edge", {100, 1000}, {1920, 1080}, 100, 880},
      {"exactly fitting", {1620, 880}, {1920, 1080}, 1620, 880},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    desktop.mouse = row.mouse;
    desktop.size = row.size;
    auto* dialog = new TFenraDialog();
    world->SetNextElement(dialog);
    dialog->SetWidth(300);
    dialog->SetHeight(200);
    // The expected positions hold only for this width, so a dialog that did not take it stops the
    // test here.
    ASSERT_EQ(dialog->GetWidth(), 300);
    // The corner goes to the mouse unless the dialog would stick out. The limits are 1920 - 300 =
    // 1620 and 1080 - 200 = 880, each axis on its own: (1900,1070) gives (1620,880), while
    // (1800,100) gives (1620,100). A mouse exactly on the limit is not moved.
    PlaceDialogAtMouse(dialog);
    EXPECT_EQ(dialog->GetLeft(), row.left);
    EXPECT_EQ(dialog->GetTop(), row.top);
    dialog->Free();
  }
  desktop.mouse = saved.mouse;
  desktop.size = saved.size;
}

// In a real map window: the window's clicks reach the pick tool, what the
// pick tool tells its owners reaches the window (and, offered by the window
// to its active tool, the pick tool once more, not in a loop), the pick
// tool's cursor shows, and a window freed while the editor holds an
// element leaves the element in its layer.
TEST_F(GraphicEditorTest, InAMapWindow) {
  // Only PICK is entered. The editor's own name, EDIT, stays unknown, which is why the form falls
  // back to cursor 0 after the pick.
  world->GetSystemRegister()->GetCursors()->SetNextNameIsValue("PICK=pick.cur");
  TGraphicForm* form = NewMapWindow();
  TDevice* device = form->GetDevice();
  auto* editor = new TProbeEditor();
  auto* pickTool = new TPickTool();
  // Set before the editor is selected, since activation decides by it whether to wait for a pick.
  editor->SetSelectTool(pickTool);
  form->SetNewGroupName("Nastroje");
  form->FindTool("Nastroje")->As<TExtendedToolGroup>()->AddTool(editor);
  form->SetToolToSelect(editor);
  // The checks below come after delivery, so selecting may do its work through posted messages.
  DeliverAll();
  ASSERT_EQ(form->GetActiveTool(), editor);
  ASSERT_EQ(editor->ActiveSubTool(), pickTool);
  EXPECT_EQ(pickTool->GetDevice(), device);
  EXPECT_EQ(form->GetCursor(), 1) << "the pick tool's cursor";

  form->PostMouseEvent(CodeOf(MessageCode::MouseDown), form, 0, ssLeft, 10, 10, true);
  DeliverAll();
  EXPECT_EQ(std::count(pickTool->got.begin(), pickTool->got.end(), CodeOf(MessageCode::MouseDown)), 1);

  pickTool->got.clear();
  PostToOwners(pickTool, MessageCode::PictureChanged, nullptr);
  DeliverAll();
  // One is both limits: none would mean the message never came round through the window, more
  // would mean it is going in circles.
  EXPECT_EQ(std::count(pickTool->got.begin(), pickTool->got.end(), CodeOf(MessageCode::PictureChanged)), 1);

  TOwnerEntity* layer = Layer("LIN");
  TOwnerEntity* e = Feature(layer, "e");
  pickTool->Pick(e);
  DeliverAll();
  EXPECT_EQ(editor->HeldElement(), e);
  EXPECT_TRUE(Names(layer).empty());
  EXPECT_EQ(editor->ActiveSubTool(), nullptr);
  EXPECT_EQ(form->GetCursor(), 0) << "the editor's own cursor, which the register does not know";

  // Frees the editor along with the window while it holds e. The layer lives in the object model,
  // not in the window, so it is still there to take e back.
  form->Free();
  DeliverAll();
  EXPECT_EQ(Names(layer), std::vector<std::string>{"e"});
}

// ---------------------------------------------------------------------------
// TSimpleGraphicEditor

TEST_F(GraphicEditorTest, SimpleEditorClicksRunScripts) {
  // The two scripts, the click, and what must follow: the script the main tool is asked for and
  // the click's model point.
  struct Row {
    const char* name;
    std::string down;
    std::string up;
    int32_t code;
    uint8_t button;
    int32_t x;
    int32_t y;
    std::string posted;  // the script the main tool is asked to run; "" none
    double modelX;
    double modelY;
  };
  const std::vector<Row> rows = {
      {"a left press in the page centre", "dole.zof", "", CodeOf(MessageCode::MouseDown), 0, 100, 50, "dole.zof",
       500, 300},
      {"a right release ten pixels right", "", "nahore.zof", CodeOf(MessageCode::MouseUp), 1, 110, 50,
       "nahore.zof", 501, 300},
      {"a middle press ten pixels down", "dole.zof", "nahore.zof", CodeOf(MessageCode::MouseDown), 2, 100, 60,
       "dole.zof", 500, 299},
      {"a press without its script", "", "nahore.zof", CodeOf(MessageCode::MouseDown), 0, 100, 50, "", 0, 0},
      {"a release without its script", "dole.zof", "", CodeOf(MessageCode::MouseUp), 0, 100, 50, "", 0, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto* editor = new TSimpleGraphicEditor();
    window->AddTool(editor);
    editor->SetDevice(NewPageDevice());
    editor->SetOnMouseDownScript(row.down);
    editor->SetOnMouseUpScript(row.up);
    main->seen.clear();
    // Handed over directly, not posted, so no DeliverAll follows: the script request must have
    // reached the main tool by the time HandleMessage returns.
    TFenraMessage* m = MouseEvent(row.code, row.button, row.x, row.y);
    bool handled = false;
    editor->HandleMessage(m, handled);
    m->Free();
    // The script has run when the click returns: pending messages ran.
    std::vector<std::string> run;
    // Other messages may reach the main tool too, so only script requests are compared.
    for (const Seen& s : main->seen)
      if (s.code == CodeOf(MessageCode::RunScriptFile)) run.push_back(s.text);
    EXPECT_EQ(run, row.posted.empty() ? std::vector<std::string>{} : std::vector<std::string>{row.posted});
    // From the page centre (100,50) = (500,300), ten pixels right give 501 and ten pixels down
    // give 299. Where the script for the event is empty, the editor leaves the values at zero.
    EXPECT_NEAR(editor->X, row.modelX, 1e-9);
    EXPECT_NEAR(editor->Y, row.modelY, 1e-9);
    EXPECT_EQ(editor->MB, row.posted.empty() ? 0 : row.button);
    window->FreeTool(editor);
  }
}

TEST_F(GraphicEditorTest, ScriptPathsFromAnObjectFileAreNotTaken) {
  auto* editor = new TSimpleGraphicEditor();
  world->SetNextElement(editor);
  editor->SetOnMouseDownScript("dole.zof");
  // One path is set by the setter and the other by property text, the way a script does it;
  // neither may survive the file.
  editor->SetPropertyText("OnMouseUpScript", "nahore.zof");
  editor->MB = 2;
  EXPECT_EQ(editor->GetOnMouseUpScript(), "nahore.zof") << "set by a script, it is taken";
  Owned<TElement> back(RoundTrip(editor));
  auto* loaded = back ? back->As<TSimpleGraphicEditor>() : nullptr;
  ASSERT_NE(loaded, nullptr);
  // This value does come back, which shows that the element was really loaded and that the empty
  // paths below are not just the defaults of a failed reading.
  EXPECT_EQ(loaded->MB, 2);
  EXPECT_EQ(loaded->GetOnMouseDownScript(), "");
  EXPECT_EQ(loaded->GetOnMouseUpScript(), "");
}

}  // namespace
}  // namespace sulka::testing
