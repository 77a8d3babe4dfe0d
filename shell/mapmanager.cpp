/*
 * Lets the user pick the thematic map a window shows, from a combo box with a button and a popup
 * menu beside it. A choice in the list writes the tool's MapChange property and the button its
 * Setting property, and the setters behind them do the work. SetMapChange stores the chosen name
 * in the set, then posts the new input and after it the redraw to the tool's owners. Running
 * pending messages can destroy the tool, so code that goes on afterwards looks its handle up again
 * first.
 */
#include "shell/mapmanager.h"

#include <algorithm>
#include <vector>

#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/message.h"
#include "core/elements/owned.h"
#include "platform/ui.h"
#include "shell/thematiceditor.h"
#include "shell/thematicmaps.h"
#include "shell/windowing.h"

namespace sulka {

namespace {

// The maps of the set in order: the combo box lists them.
std::vector<TThematicMap*> MapsOf(TThematicMaps* s) {
  std::vector<TThematicMap*> out;
  // Null children and children of other classes are left out, so a position here is a position in
  // the combo box, not among the set's children. SetMaps, SetMapChange and ShowMap rely on that
  // same numbering.
  if (!s) return out;
  for (TElement* c : s->Children())
    if (auto* m = c ? c->As<TThematicMap>() : nullptr) out.push_back(m);
  return out;
}

}  // namespace

TMapManager_Frame::TMapManager_Frame(TMapManagerFrame* tool) : tool_(HandleOf(tool)) {
  IControl* f = WidgetFactory().CreateControl(ControlKind::Frame, "MapManager_Frame", nullptr);
  frame_ = f;
  // Without a frame the remaining controls are not made; Combo(), Button() and PopupMenu() then
  // give null, which the tool's methods check for.
  if (!f) return;
  f->SetBounds(0, 0, kWidth, kHeight);
  if (IControl* combo = CreateControlAt(ControlKind::ComboBox, "Combo", f, 2, 0, 156, kHeight)) {
    combo->SetHint("Výběr mapy pro zobrazení");
    // The handlers keep the tool's handle, not a pointer, so an event that comes after the tool is
    // gone finds no element and does nothing.
    const int32_t handle = tool_;
    combo->OnChange = [handle] {
      TElement* t = ElementByHandle(handle);
      if (t) t->SetPropertyText("MapChange", "true");
    };
    ShellWindowing().OnItemActivated(combo, [handle](int32_t, int32_t) {
      if (TElement* t = ElementByHandle(handle)) t->SetPropertyText("Setting", "true");
    });
  }
  if (IControl* b = CreateControlAt(ControlKind::Button, "SpeedButton1", f, 160, 0, 21, 20)) {
    b->SetCaption("...");
    b->SetHint("Nastavení map a zobrazení vrstev");
    b->OnClick = [this] { Setting(); };
  }
  // The right click on the list or the button: the editor and the service
  // scripts.
  IControl* menu = WidgetFactory().CreateControl(ControlKind::PopupMenu, "PopupMenu1", f);
  if (!menu) return;
  struct Item {
    const char* name;
    const char* caption;
    void (TMapManager_Frame::*run)();
  };
  static constexpr Item kItems[] = {
      {"Nastavenvrstev1", "Nastavení vrstev", &TMapManager_Frame::Setting},
      {"Vypnoutvechnyvrstvy1", "Vypnout všechny vrstvy", &TMapManager_Frame::SwitchAllOff},
      {"Zapnout1", "Zapnout všechny vrstvy", &TMapManager_Frame::SwitchAllOn},
      {"Novmapy1", "Obnovit mapy", &TMapManager_Frame::RenewMaps},
  };
  for (const Item& item : kItems) {
    IControl* mi = WidgetFactory().CreateControl(ControlKind::MenuItem, item.name, menu);
    if (!mi) continue;
    mi->SetCaption(item.caption);
    const auto run = item.run;
    mi->OnClick = [this, run] { (this->*run)(); };
  }
  for (IControl* c : {Combo(), Button()})
    if (c) c->SetPopupMenu(menu);
}

IControl* TMapManager_Frame::PopupMenu() const { return frame_ ? frame_->FindControl("PopupMenu1") : nullptr; }

IControl* TMapManager_Frame::Combo() const { return frame_ ? frame_->FindControl("Combo") : nullptr; }
IControl* TMapManager_Frame::Button() const { return frame_ ? frame_->FindControl("SpeedButton1") : nullptr; }

TMapManagerFrame* TMapManager_Frame::Tool() const {
  TElement* e = ElementByHandle(tool_);
  return e ? e->As<TMapManagerFrame>() : nullptr;
}

void TMapManager_Frame::Setting() {
  if (TMapManagerFrame* t = Tool()) t->SetPropertyText("Setting", "true");
}

void TMapManager_Frame::RunThenEdit(const char* script) {
  TMapManagerFrame* t = Tool();
  if (!t) return;
  PostText(t, MessageCode::RunScriptFile, script);
  // The main tool runs the script once the pending messages run; the
  // editor then opens on what it did. The script may close the map window
  // and this frame with it: only the tool's handle, kept on the stack, is
  // read afterwards.
  const int32_t tool = tool_;
  MessagePump().ProcessMessages();
  MessagePump().ProcessMessages();
  if (TElement* e = ElementByHandle(tool)) e->SetPropertyText("Setting", "true");
}

void TMapManager_Frame::SwitchAllOff() { RunThenEdit(kSwitchOffScript); }
void TMapManager_Frame::SwitchAllOn() { RunThenEdit(kSwitchOnScript); }

// Unlike the two switch commands this just queues the script: it neither runs the pending messages
// nor opens the editor.
void TMapManager_Frame::RenewMaps() {
  if (TMapManagerFrame* t = Tool()) PostText(t, MessageCode::RunScriptFile, kNewMapsScript);
}

// ---------------------------------------------------------------------------

SULKA_DEFINE_CLASS(TMapManagerFrame, "T_MapManagerFrame") {
  using C = TMapManagerFrame;
  b.Object<TThematicMaps, &C::GetMaps, &C::SetMaps>("Maps").Never();
  // MapChange and Setting are triggers: they have no getter, and their setters act on true and
  // ignore false.
  b.Boolean<nullptr, &C::SetMapChange>("MapChange").Never();
  b.Boolean<nullptr, &C::SetSetting>("Setting").Never();
}

void TMapManagerFrame::CreateFrame() {
  frame_ = std::make_unique<TMapManager_Frame>(this);
  SetFrame(frame_->Control());
}

void TMapManagerFrame::Destroying() {
  TFenraFrame::Destroying();
  frame_.reset();
}

void TMapManagerFrame::SetMaps(TThematicMaps* maps) {
  maps_ = maps;
  GetFrame();
  IControl* combo = frame_ ? frame_->Combo() : nullptr;
  if (!combo) return;
  // Filling the list is no choice of the user.
  auto change = std::move(combo->OnChange);
  combo->SetItems({});
  // A null set leaves the list empty and posts nothing; the handler has to be put back on this way
  // out too.
  if (!maps) {
    combo->OnChange = std::move(change);
    return;
  }
  std::vector<std::string> names;
  int32_t current = -1;
  for (TThematicMap* m : MapsOf(maps)) {
    // The first map with the stored name wins: with maps A, B, C and MapName B, current becomes 1.
    // Without a match it stays -1, and SetMapChange then returns at its range check.
    if (current < 0 && NameEquals(m, maps->MapName)) current = static_cast<int32_t>(names.size());
    names.push_back(m->GetName());
  }
  combo->SetItems(names);
  combo->SetItemIndex(current);
  combo->OnChange = std::move(change);
  // The new map goes to the window through messages, which may close it.
  const int32_t self = HandleOf(this);
  // The name in the set usually equals the one just selected, so SetMapChange would take it for no
  // change. The flag lifts that check, and the window gets its map after a refill.
  filling_ = true;
  SetMapChange(true);
  if (!ElementByHandle(self)) return;
  filling_ = false;
}

void TMapManagerFrame::SetMapChange(bool v) {
  if (!v) return;
  TThematicMaps* maps = maps_.get();
  IControl* combo = frame_ ? frame_->Combo() : nullptr;
  if (!maps || !combo) return;
  const std::vector<TThematicMap*> list = MapsOf(maps);
  const int32_t k = combo->ItemIndex();
  // The index is -1 while nothing is chosen, and the set may have become shorter since the list
  // was filled.
  if (k < 0 || k >= static_cast<int32_t>(list.size())) return;
  TThematicMap* m = list[static_cast<size_t>(k)];
  if (!filling_ && NameEquals(m, maps->MapName)) return;
  // Stored before the messages go out, so whatever they run already sees the new name.
  maps->MapName = m->GetName();
  const int32_t self = HandleOf(this);
  PostToOwners(this, MessageCode::NewInputKeepView, m);
  // The new input is delivered before the redraw is queued, so the drawing starts on the new map.
  MessagePump().ProcessMessages();
  if (ElementByHandle(self) != this) return;
  PostToOwners(this, MessageCode::RedrawRestart, nullptr);
}

void TMapManagerFrame::SetSetting(bool v) {
  if (!v) return;
  Owned<TThematicMapsEditor> editor(new TThematicMapsEditor());
  editor->SetInput(maps_.get());
  editor->SetPostTool(this);
  const int32_t self = HandleOf(this);
  // The editor reports a chosen map through the handle; a report that comes after the manager is
  // gone is dropped.
  editor->OnShowMap = [self](TEntity* map) {
    TElement* e = ElementByHandle(self);
    if (auto* manager = e ? e->As<TMapManagerFrame>() : nullptr) manager->ShowMap(map);
  };
  editor->DoIt();
}

void TMapManagerFrame::ShowMap(TEntity* map) {
  TThematicMaps* maps = maps_.get();
  IControl* combo = frame_ ? frame_->Combo() : nullptr;
  if (!maps || !combo || !map) return;
  const std::vector<TThematicMap*> list = MapsOf(maps);
  const auto at = std::find(list.begin(), list.end(), map);
  // A map that is not in the set changes nothing, neither the list nor the window.
  if (at == list.end()) return;
  // The handler is off while the index moves, so the change is made once, by the direct call
  // below.
  auto change = std::move(combo->OnChange);
  combo->SetItemIndex(static_cast<int32_t>(at - list.begin()));
  combo->OnChange = std::move(change);
  SetMapChange(true);
}

void RegisterMapManagerModule() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(TMapManagerFrame::StaticClass());
}

}  // namespace sulka
