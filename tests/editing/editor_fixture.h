#pragma once
// What the editor tests share: a running world whose main tool and an owner
// of the editor remember every message they get (the owner stands for the
// map window), a pick tool standing for a selector, an editor that counts
// its slots, and layers that are plain containers.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "core/elements/message.h"
#include "core/tools/tool.h"
#include "core/tools/world.h"
#include "editing/editors/grapheditor.h"
#include "platform/ui.h"
#include "render/drawing/device.h"
#include "support/platform/headlessservices.h"
#include "ui/widgets.h"

namespace sulka {
class TGraphicForm;
class TMaveLElement;
}

namespace sulka::testing {

struct Seen {
  int32_t code = 0;
  int32_t sender = 0;  // handles: the elements may be gone when looked at
  int32_t data = 0;
  std::string text;
  int32_t cursor = -1;
  // The box a region message carried, read while it was delivered.
  double box[4] = {0, 0, 0, 0};
};

class TMessageRecorder : public TTechnology {
  SULKA_CLASS(TMessageRecorder, TTechnology)
 public:
  TMessageRecorder() = default;
  std::vector<Seen> seen;
  void HandleMessage(TFenraMessage*& msg, bool& handled) override;
  std::vector<int32_t> Codes() const;
  int Count(int32_t code) const;
};

// Stands for a selector: remembers its activations and what it is handed,
// and picks by posting message 7 to its owners.
class TPickTool : public TFrameTool {
  SULKA_CLASS(TPickTool, TFrameTool)
 public:
  TPickTool() = default;
  void RegisterCursors() override { SetNextCursorName("PICK"); }
  void Activate() override;
  void HandleMessage(TFenraMessage*& msg, bool& handled) override;
  void Pick(TElement* e) { PostToOwners(this, MessageCode::ElementSelected, e); }

  int activations = 0;
  bool failActivation = false;
  std::vector<int32_t> got;  // codes of the messages it was handed
};

// An editor whose slots and handlers say that they ran.
class TProbeEditor : public TGraphicEditor {
  SULKA_CLASS(TProbeEditor, TGraphicEditor)
 public:
  TProbeEditor() = default;
  void RegisterCursors() override { SetNextCursorName("EDIT"); }
  void DrawEdited() override { calls.push_back("DrawEdited"); }
  void AnnounceChange() override { calls.push_back("AnnounceChange"); }
  void StartNewObject() override { calls.push_back("StartNewObject"); }
  void OnMouseDown(TFenraMessage*&, bool&) override { calls.push_back("OnMouseDown"); }
  void OnKeyDown(TFenraMessage*&, bool&) override { calls.push_back("OnKeyDown"); }
  using TGraphicEditor::DeleteHeld;
  using TGraphicEditor::ReleaseHeld;
  using TGraphicEditor::StoreHeld;
  std::vector<std::string> calls;
};

// A store tool that puts its input into a container.
class TStoreInto : public TTool {
  SULKA_CLASS(TStoreInto, TTool)
 public:
  TStoreInto() = default;
  void DoIt() override;
  ElementRef<TEntity> target;
};

// A container that remembers the order in which children left it.
class TWatchedLayer : public TOwnerEntity {
  SULKA_CLASS(TWatchedLayer, TOwnerEntity)
 public:
  TWatchedLayer() = default;
  void SetElementToRemove(TElement* e) override;
  static std::vector<std::string>& Removals();
};

// A page of 200 x 100 pixels without a canvas: it keeps its pen and draws
// nothing. The page centre (100, 50) shows the model point (500, 300).
class TPageDevice : public TCanvasDevice {
  SULKA_CLASS(TPageDevice, TCanvasDevice)
 public:
  TPageDevice() = default;
  void BeginDrawing() override {}
  void EndDrawing() override {}
  void UpdatePage(int32_t) override {}
};
TDevice* NewPageDevice();

// A mouse event as the window posts it, to the receiver.
TFenraMessage* MouseEvent(int32_t code, uint8_t button, int32_t x, int32_t y, TElement* receiver = nullptr);

// A point of the window in pixels.
struct Px {
  int32_t x, y;
  bool operator==(const Px&) const = default;
  bool operator<(const Px& o) const { return x != o.x ? x < o.x : y < o.y; }
};
inline void PrintTo(const Px& p, std::ostream* os) { *os << "(" << p.x << "," << p.y << ")"; }

// One event of a sequence, in window pixels.
struct Ev {
  enum Kind { Move, Click, RightClick, Drag, Key, Tablet } kind;
  int32_t x = 0, y = 0, x2 = 0, y2 = 0;
  uint16_t key = 0;
  uint8_t shift = 0;
  int32_t button = 0;
  double mx = 0, my = 0;  // a tablet point's model coordinates
};
inline Ev MoveTo(int32_t x, int32_t y) { return {Ev::Move, x, y}; }
inline Ev ClickAt(int32_t x, int32_t y) { return {Ev::Click, x, y}; }
inline Ev RightAt(int32_t x, int32_t y) { return {Ev::RightClick, x, y}; }
inline Ev DragFrom(int32_t x, int32_t y, int32_t x2, int32_t y2) { return {Ev::Drag, x, y, x2, y2}; }
inline Ev Press(uint16_t key, uint8_t shift = 0) { return {Ev::Key, 0, 0, 0, 0, key, shift}; }
inline Ev TabletAt(int32_t button, double x, double y) { return {Ev::Tablet, 0, 0, 0, 0, 0, 0, button, x, y}; }

class EditorTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Until nothing waits (bounded: a handler may post forever).
  void DeliverAll();
  // A container named so, in the object model (scripts reach it).
  TOwnerEntity* Layer(const std::string& name);
  TOwnerEntity* Feature(TEntity* layer, const std::string& name);
  // A map window on the page device (NewPageDevice) showing a map box of
  // 100 x 50, in the world.
  TGraphicForm* NewMapWindow();
  // Names of the container's children, in order.
  static std::vector<std::string> Names(TEntity* container);
  // Files a block feature under the number in a block register of the
  // object model, as the block reader does.
  static void Register(TMaveLElement* feature, int32_t number);
  // The number the feature's block register files it under now: -1 when
  // none does, -2 when the feature is gone.
  static int32_t OrigNoOf(int32_t feature);
  // An editor of the class in the window's place (`window`), with a pick
  // tool as its SelectTool when asked.
  template <class T> T* NewEditor(bool withPick) {
    auto* editor = new T();
    window->AddTool(editor);
    if (withPick) {
      pick = new TPickTool();
      editor->SetSelectTool(pick);
    }
    return editor;
  }

  // The message to the editor, delivered with all it posts.
  void Send(TElement* editor, TFenraMessage* m);
  void Mouse(TElement* editor, MessageCode code, uint8_t button, int32_t x, int32_t y);
  // The events one after the other, each delivered before the next, as
  // the map window posts them; a click is a move, a press and a release.
  // Stops when the editor is gone.
  void Run(TElement* editor, const std::vector<Ev>& events);

  ScopedHeadlessServices services;
  ScopedDialogDriver driver;
  TWorld* world = nullptr;
  TMessageRecorder* main = nullptr;
  TMessageRecorder* window = nullptr;
  TPickTool* pick = nullptr;
};

}  // namespace sulka::testing
