/*
 * Builds the small world the editor tests run in and turns short event descriptions into the
 * messages a map window would post. Two recorders stand at the ends of the message path, one as
 * the world's main tool and one in the object model, and note what reaches them. A test hands
 * events to Run, which goes through Mouse and Send; Send posts one message and drains the queue
 * before the next, so a test sees settled state. The world is freed last, after the queue has been
 * emptied.
 */
#include "editor_fixture.h"

#include <algorithm>
#include <stdexcept>

#include "core/elements/classbuilder.h"
#include "exchange/block/blockelements.h"
#include "exchange/registers.h"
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

// With these settings ten pixels make one model unit, and model y grows upwards while pixel y
// grows downwards; tests that expect model points depend on it.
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

// Copies plain values out of the message, since the message and the elements it names may be freed
// after delivery. The box stays four zeros unless the data is a TRectEntity.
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
  // Set for every message, whatever its kind, so the recorder counts as the one that dealt with
  // it.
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
  // Thrown after the base activation has run, so the caller meets a pick tool that is already
  // switched on and has to undo its own part.
  if (failActivation) throw std::runtime_error("výběr selhal");
}

void TPickTool::HandleMessage(TFenraMessage*& msg, bool& handled) {
  // Noted before the base runs, because the base gets the message pointer by reference.
  got.push_back(msg->Message);
  TFrameTool::HandleMessage(msg, handled);
}

void TStoreInto::DoIt() {
  // Without a target the tool does nothing and the input stays where it is.
  if (TEntity* t = target.get()) t->SetNextElement(GetInput());
}

void TWatchedLayer::SetElementToRemove(TElement* e) {
  // Written down before the base takes the child out, so the list shows the order of the requests.
  Removals().push_back(GetName());
  TOwnerEntity::SetElementToRemove(e);
}

std::vector<std::string>& TWatchedLayer::Removals() {
  // One list for all layers, which keeps the order across containers; it outlives a test, so clear
  // it before measuring.
  static std::vector<std::string> removals;
  return removals;
}

void EditorTest::Register(TMaveLElement* feature, int32_t number) {
  TBlockRegister* block = FindObjectModelRegister(true)->GetBlockRegister("/DATA/LES.BLK", "TMavelBlockRegister");
  // The number is set first because RegisterElement is given the feature alone.
  feature->Cislo = number;
  block->RegisterElement(feature);
}

int32_t EditorTest::OrigNoOf(int32_t feature) {
  // Looked up by handle, so a freed feature gives -2. An element that is not a
  // TRegisteredGeometryElement gives -1 as well.
  TElement* e = ElementByHandle(feature);
  if (!e) return -2;
  auto* registered = e->As<TRegisteredGeometryElement>();
  return registered ? registered->GetOrigNo() : -1;
}

void EditorTest::SetUp() {
  world = new TWorld();
  main = new TMessageRecorder();
  world->SetMainTool(main);
  window = new TMessageRecorder();
  world->GetObjectModel()->SetNextElement(window);
}

void EditorTest::TearDown() {
  // Waiting messages are delivered while the elements they name still exist.
  DeliverAll();
  world->Free();
}

void EditorTest::DeliverAll() {
  // After 100 rounds it returns even if messages still wait.
  for (int i = 0; i < 100 && services.pump.Pending() > 0; ++i) services.pump.ProcessMessages();
}

void EditorTest::Send(TElement* editor, TFenraMessage* m) {
  // Replaces a receiver set earlier. The message is not touched after Post, as delivery may use it
  // up.
  m->SetReceiver(editor);
  m->Post();
  DeliverAll();
}

void EditorTest::Mouse(TElement* editor, MessageCode code, uint8_t button, int32_t x, int32_t y) {
  Send(editor, MouseEvent(CodeOf(code), button, x, y, editor));
}

void EditorTest::Run(TElement* editor, const std::vector<Ev>& events) {
  // Taken while the editor surely exists; comparing through the handle avoids reading an editor
  // that an event has freed.
  const int32_t self = HandleOf(editor);
  for (const Ev& e : events) {
    if (ElementByHandle(self) != editor) return;
    switch (e.kind) {
      case Ev::Move: Mouse(editor, MessageCode::MouseMove, 0, e.x, e.y); break;
      case Ev::Click:
        Mouse(editor, MessageCode::MouseMove, 0, e.x, e.y);
        Mouse(editor, MessageCode::MouseDown, 0, e.x, e.y);
        Mouse(editor, MessageCode::MouseUp, 0, e.x, e.y);
        break;
      // Unlike a left click, no move comes first.
      case Ev::RightClick:
        Mouse(editor, MessageCode::MouseDown, 1, e.x, e.y);
        Mouse(editor, MessageCode::MouseUp, 1, e.x, e.y);
        break;
      case Ev::Drag: {
        // As the map window makes a drag of a press and moves.
        Mouse(editor, MessageCode::MouseMove, 0, e.x, e.y);
        Mouse(editor, MessageCode::MouseDown, 0, e.x, e.y);
        // The start carries zeros, so an editor has to know the starting point from the press
        // before it.
        Mouse(editor, MessageCode::DragStart, 0, 0, 0);
        // One stop halfway, in whole pixels: from (10,10) to (31,20) it is (20,15).
        const int32_t mx = (e.x + e.x2) / 2, my = (e.y + e.y2) / 2;
        Mouse(editor, MessageCode::DragOver, 0, mx, my);
        Mouse(editor, MessageCode::DragOver, 0, e.x2, e.y2);
        Mouse(editor, MessageCode::DragDrop, 0, e.x2, e.y2);
        Mouse(editor, MessageCode::DragEnd, 0, e.x2, e.y2);
        break;
      }
      case Ev::Key: {
        auto* k = new TFenraKeyEvent();
        k->Message = CodeOf(MessageCode::Key);
        k->Key = e.key;
        k->Shift = e.shift;
        Send(editor, k);
        break;
      }
      case Ev::Tablet: {
        auto* t = new TFenraExternalDeviceEvent();
        t->Message = CodeOf(MessageCode::TabletPoint);
        t->Values = TabletPointValues(e.button, e.mx, e.my);
        Send(editor, t);
        break;
      }
    }
  }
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
  // The old device is freed only after both the form and its interpreter have been given the new
  // one.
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
  // An empty slot shows as "nil", so the positions of the others stay visible.
  for (TElement* e : container->Children()) names.push_back(e ? e->GetName() : "nil");
  return names;
}

}  // namespace sulka::testing
