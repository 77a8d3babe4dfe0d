#include "editor_fixture.h"

#include <algorithm>
#include <stdexcept>

#include "core/elements/classbuilder.h"
#include "geometry/page.h"
#include "geometry/projection.h"
#include "geometry/rectentity.h"
#include "render/drawing/interpret.h"
#include "shell/graphicform.h"
#include "ui/inputevents.h"

namespace sulka::testing {

SULKA_DEFINE_CLASS(TMessageRecorder, "EditingTests") {}
SULKA_DEFINE_CLASS(TPickTool, "EditingTests") {}
SULKA_DEFINE_CLASS(TProbeEditor, "EditingTests") {}
SULKA_DEFINE_CLASS(TStoreInto, "EditingTests") {}
SULKA_DEFINE_CLASS(TWatchedLayer, "EditingTests") {}
SULKA_DEFINE_CLASS(TPageDevice, "EditingTests") {}

TDevice* NewPageDevice() {
  auto* device = new TPageDevice();
  device->GetPage()->PageRect = {0, 0, 200, 100};
  device->GetPage()->SetResolution(10000, 10000);
  device->GetProjection()->Recalculate({500, 300}, device->GetPage(), 1000);
  return device;
}

TFenraMessage* MouseEvent(int32_t code, uint8_t button, int32_t x, int32_t y, TElement* receiver) {
  auto* m = new TFenraMouseEvent();
  m->Message = code;
  m->SetReceiver(receiver);
  m->Button = button;
  m->X = x;
  m->Y = y;
  m->Activated = true;
  return m;
}

void TMessageRecorder::HandleMessage(TFenraMessage*& msg, bool& handled) {
  Seen s;
  s.code = msg->Message;
  s.sender = msg->GetSenderHandle();
  s.data = msg->GetData() ? HandleOf(msg->GetData()) : 0;
  if (auto* t = msg->As<TFenraTextMessage>()) s.text = t->Text;
  if (auto* c = msg->As<TFenraCursorEvent>()) s.cursor = c->CursorNumber;
  if (auto* r = msg->GetData() ? msg->GetData()->As<TRectEntity>() : nullptr) {
    s.box[0] = r->GetMinX();
    s.box[1] = r->GetMinY();
    s.box[2] = r->GetMaxX();
    s.box[3] = r->GetMaxY();
  }
  seen.push_back(s);
  handled = true;
}

std::vector<int32_t> TMessageRecorder::Codes() const {
  std::vector<int32_t> codes;
  for (const Seen& s : seen) codes.push_back(s.code);
  return codes;
}

int TMessageRecorder::Count(int32_t code) const {
  return static_cast<int>(std::count_if(seen.begin(), seen.end(), [code](const Seen& s) { return s.code == code; }));
}

void TPickTool::Activate() {
  ++activations;
  TFrameTool::Activate();
  if (failActivation) throw std::runtime_error("výběr selhal");
}

void TPickTool::HandleMessage(TFenraMessage*& msg, bool& handled) {
  got.push_back(msg->Message);
  TFrameTool::HandleMessage(msg, handled);
}

void TStoreInto::DoIt() {
  if (TEntity* t = target.get()) t->SetNextElement(GetInput());
}

void TWatchedLayer::SetElementToRemove(TElement* e) {
  Removals().push_back(GetName());
  TOwnerEntity::SetElementToRemove(e);
}

std::vector<std::string>& TWatchedLayer::Removals() {
  static std::vector<std::string> removals;
  return removals;
}

void EditorTest::SetUp() {
  world = new TWorld();
  main = new TMessageRecorder();
  world->SetMainTool(main);
  window = new TMessageRecorder();
  world->GetObjectModel()->SetNextElement(window);
}

void EditorTest::TearDown() {
  DeliverAll();
  world->Free();
}

void EditorTest::DeliverAll() {
  for (int i = 0; i < 100 && services.pump.Pending() > 0; ++i) services.pump.ProcessMessages();
}

TOwnerEntity* EditorTest::Layer(const std::string& name) {
  auto* layer = new TOwnerEntity();
  layer->SetName(name);
  world->GetObjectModel()->SetNextElement(layer);
  return layer;
}

TOwnerEntity* EditorTest::Feature(TEntity* layer, const std::string& name) {
  auto* e = new TOwnerEntity();
  e->SetName(name);
  layer->SetNextElement(e);
  return e;
}

TGraphicForm* EditorTest::NewMapWindow() {
  auto* form = new TGraphicForm();
  world->SetNextElement(form);
  TDevice* old = form->GetDevice();
  TDevice* device = NewPageDevice();
  form->SetDevice(device);
  form->GetInterpret()->SetDevice(device);
  if (old) old->Free();
  auto* map = new TRectEntity();
  map->SetBounds({0, 0, 100, 50});
  world->SetNextElement(map);
  form->SetInput(map);
  return form;
}

std::vector<std::string> EditorTest::Names(TEntity* container) {
  std::vector<std::string> names;
  for (TElement* e : container->Children()) names.push_back(e ? e->GetName() : "nil");
  return names;
}

}  // namespace sulka::testing
