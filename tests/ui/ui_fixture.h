#pragma once
// Shared pieces of the interface-tool tests: a running world whose main
// tool, and any recorder put in as an owner, remember every message they
// are given; an interface tool that records which handler ran; an
// interpret that records its drawings.

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "core/elements/message.h"
#include "core/tools/tool.h"
#include "core/tools/world.h"
#include "platform/ui.h"
#include "render/drawing/interpret.h"
#include "support/platform/headlessservices.h"
#include "ui/formtool.h"
#include "ui/interfacetool.h"
#include "ui/widgets.h"

namespace sulka::testing {

struct SeenMessage {
  int32_t code = 0;
  int32_t sender = 0;    // handles: the elements may be gone when looked at
  int32_t receiver = 0;
  int32_t data = 0;
  std::string text;
  int32_t cursor = -1;  // the cursor number of a cursor event
  // Fields of mouse, key and external-device events.
  uint8_t button = 0, shift = 0;
  int32_t x = 0, y = 0;
  bool activated = false;
  uint16_t key = 0;
  std::array<int32_t, 5> values{};
};

// The fields of a message as the recorders keep them.
SeenMessage Fields(TFenraMessage* msg);

class TUiRecorder : public TTechnology {
  SULKA_CLASS(TUiRecorder, TTechnology)
 public:
  TUiRecorder() = default;
  std::vector<SeenMessage> seen;
  void HandleMessage(TFenraMessage*& msg, bool& handled) override;
  int Count(int32_t code) const;
};

// Records the name of every handler the dispatch calls.
class TProbeTool : public TInterfaceTool {
  SULKA_CLASS(TProbeTool, TInterfaceTool)
 public:
  TProbeTool() = default;
  std::vector<std::string> calls;
  // Cursor names the tool registers.
  std::vector<std::string> cursorNames;

  void RegisterCursors() override;
  void OnCursorEvent(TFenraMessage*&, bool&) override { calls.push_back("OnCursorEvent"); }
  void OnKeyDown(TFenraMessage*&, bool&) override { calls.push_back("OnKeyDown"); }
  void OnMouseDown(TFenraMessage*&, bool&) override { calls.push_back("OnMouseDown"); }
  void OnMouseUp(TFenraMessage*&, bool&) override { calls.push_back("OnMouseUp"); }
  void OnWheelDown(TFenraMessage*&, bool&) override { calls.push_back("OnWheelDown"); }
  void OnWheelUp(TFenraMessage*&, bool&) override { calls.push_back("OnWheelUp"); }
  void OnMouseMove(TFenraMessage*&, bool&) override { calls.push_back("OnMouseMove"); }
  void OnStartDrag(TFenraMessage*&, bool&) override { calls.push_back("OnStartDrag"); }
  void OnDragOver(TFenraMessage*&, bool&) override { calls.push_back("OnDragOver"); }
  void OnDragDrop(TFenraMessage*&, bool&) override { calls.push_back("OnDragDrop"); }
  void OnEndDrag(TFenraMessage*&, bool&) override { calls.push_back("OnEndDrag"); }
  void OnMessage82(TFenraMessage*&, bool&) override { calls.push_back("OnMessage82"); }
  void OnExternalDeviceEvent(TFenraMessage*&, bool&) override { calls.push_back("OnExternalDeviceEvent"); }
  void OnReView(TFenraMessage*& m, bool& h) override {
    calls.push_back("OnReView");
    TInterfaceTool::OnReView(m, h);
  }
  void OnKillReView(TFenraMessage*& m, bool& h) override {
    calls.push_back("OnKillReView");
    TInterfaceTool::OnKillReView(m, h);
  }
  void OnResize(TFenraMessage*& m, bool& h) override {
    calls.push_back("OnResize");
    TInterfaceTool::OnResize(m, h);
  }
  void BreakDrawing(TFenraMessage*& m, bool& h) override {
    calls.push_back("BreakDrawing");
    TInterfaceTool::BreakDrawing(m, h);
  }
  void OnReViewAll(TFenraMessage*& m, bool& h) override {
    calls.push_back("OnReViewAll");
    TInterfaceTool::OnReViewAll(m, h);
  }
};

// A form tool that records which handler ran.
class TProbeFormTool : public TFormTool {
  SULKA_CLASS(TProbeFormTool, TFormTool)
 public:
  TProbeFormTool() = default;
  std::vector<std::string> calls;
  std::vector<SeenMessage> events;  // the fields of each event
  void OnKeyDown(TFenraMessage*& m, bool&) override { Note("OnKeyDown", m); }
  void OnMouseDown(TFenraMessage*& m, bool&) override { Note("OnMouseDown", m); }

 private:
  void Note(const char* handler, TFenraMessage* m);
};

// An interpret that counts its drawings and remembers what it drew.
class TCountingInterpret : public TInterpret {
  SULKA_CLASS(TCountingInterpret, TInterpret)
 public:
  TCountingInterpret() = default;
  int runs = 0;
  TElement* drawn = nullptr;
  void DoIt() override {
    ++runs;
    drawn = GetInput();
  }
};

void RegisterUiTestClasses();

class UiWorldTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // One round: what the handlers post waits for the next.
  void Deliver() { services.pump.ProcessMessages(); }
  // Until nothing waits (bounded: a handler may post forever).
  void DeliverAll() {
    for (int i = 0; i < 100 && services.pump.Pending() > 0; ++i) services.pump.ProcessMessages();
  }
  // The messages the main tool got with the code.
  std::vector<SeenMessage> MainSaw(int32_t code) const;

  ScopedHeadlessServices services;
  ScopedDialogDriver driver;
  TWorld* world = nullptr;
  TUiRecorder* main = nullptr;
};

}  // namespace sulka::testing
