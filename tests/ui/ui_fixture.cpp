/*
 * Builds a world with a recording main tool for each test and turns messages into plain records.
 * Fields copies what a message holds, and the recorders keep those copies because the message may
 * be freed before the test looks. Tests read them through MainSaw or Count, usually after a
 * Deliver.
 */
#include "ui_fixture.h"

#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "ui/inputevents.h"

namespace sulka::testing {

SULKA_DEFINE_CLASS(TUiRecorder, "UiTests") {}
SULKA_DEFINE_CLASS(TProbeTool, "UiTests") {}
SULKA_DEFINE_CLASS(TCountingInterpret, "UiTests") {}
SULKA_DEFINE_CLASS(TProbeFormTool, "UiTests") {}

void TUiRecorder::HandleMessage(TFenraMessage*& msg, bool& handled) {
  // Copied before the base class sees the message, since it takes the pointer by reference and may
  // clear it.
  seen.push_back(Fields(msg));
  TTechnology::HandleMessage(msg, handled);
}

void TProbeFormTool::Note(const char* handler, TFenraMessage* m) {
  calls.push_back(handler);
  events.push_back(Fields(m));
}

SeenMessage Fields(TFenraMessage* msg) {
  SeenMessage s;
  s.code = msg->Message;
  s.sender = msg->GetSenderHandle();
  s.receiver = msg->GetReceiver() ? HandleOf(msg->GetReceiver()) : 0;
  s.data = msg->GetData() ? HandleOf(msg->GetData()) : 0;
  // A cast to another kind gives null and leaves the default in place. The casts don't exclude
  // each other: a mouse event fills shift as well as its own fields.
  if (auto* t = msg->As<TFenraTextMessage>()) s.text = t->Text;
  if (auto* c = msg->As<TFenraCursorEvent>()) s.cursor = c->CursorNumber;
  if (auto* sh = msg->As<TFenraShiftEvent>()) s.shift = sh->Shift;
  if (auto* m = msg->As<TFenraMouseEvent>()) {
    s.button = m->Button;
    s.x = m->X;
    s.y = m->Y;
    s.activated = m->Activated;
  }
  if (auto* k = msg->As<TFenraKeyEvent>()) s.key = k->Key;
  if (auto* e = msg->As<TFenraExternalDeviceEvent>()) s.values = e->Values;
  return s;
}

int TUiRecorder::Count(int32_t code) const {
  int n = 0;
  for (const SeenMessage& s : seen) n += s.code == code ? 1 : 0;
  return n;
}

void TProbeTool::RegisterCursors() {
  for (const std::string& name : cursorNames) SetNextCursorName(name);
}

void RegisterUiTestClasses() {
  // Makes a second call harmless, so each class is registered once.
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(TUiRecorder::StaticClass());
  RegisterElementClass(TProbeTool::StaticClass());
  RegisterElementClass(TCountingInterpret::StaticClass());
}

void UiWorldTest::SetUp() {
  world = new TWorld();
  main = new TUiRecorder();
  world->SetMainTool(main);
}

void UiWorldTest::TearDown() {
  // Messages still waiting are delivered while their receivers exist.
  Deliver();
  world->Free();
}

std::vector<SeenMessage> UiWorldTest::MainSaw(int32_t code) const {
  std::vector<SeenMessage> out;
  for (const SeenMessage& s : main->seen)
    if (s.code == code) out.push_back(s);
  return out;
}

}  // namespace sulka::testing
