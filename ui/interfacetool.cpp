/*
 * Turns the messages posted to a tool into calls of one overridable handler each, and ties the
 * tool to the interpret that draws its input. The base class sees a message first; what it leaves
 * is switched on by code, and a handler that does not want it clears the handled flag again.
 * Redraws, restarts and breaks end at the interpret, whose busy state decides between acting now
 * and flagging. Cursors live in a named child list filled on first need, and a change of cursor
 * index goes to the owners as messages. The tool's own busy flag doubles as its active state.
 */
#include "ui/interfacetool.h"

#include <exception>

#include "core/base/text.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/sysreg.h"
#include "core/elements/valueelements.h"
#include "core/tools/world.h"
#include "render/drawing/device.h"
#include "render/drawing/interpret.h"
#include "ui/inputevents.h"

namespace sulka {

namespace {
constexpr const char* kCursors = "CURSORS";
}  // namespace

SULKA_DEFINE_CLASS(TInterfaceTool, "T_InterfaceTool") {
  b.Boolean<&TInterfaceTool::GetActive, &TInterfaceTool::SetActive>("Active");
  b.Object<TInterpret, &TInterfaceTool::GetInterpret, &TInterfaceTool::SetInterpret>("Interpret");
  b.Integer<&TInterfaceTool::GetCursor, &TInterfaceTool::SetCursor>("Cursor", OrdType::SWord);
  b.Integer<&TInterfaceTool::GetCursorIndex, &TInterfaceTool::SetCursorIndex>("CursorIndex");
  // With no getter this is write-only: setting it appends a cursor to the list, so there is no
  // single value to read back.
  b.String<nullptr, &TInterfaceTool::SetNextCursorName>("NextCursorName");
  b.Boolean<&TInterfaceTool::CanBeFlash, &TInterfaceTool::CanBeFlash>("CanBeFlash");
  b.Boolean<&TInterfaceTool::AllowFlash, &TInterfaceTool::AllowFlash>("AllowFlash");
  b.Object<TInterfaceTool, &TInterfaceTool::GetFlashTool, &TInterfaceTool::SetFlashTool>("FlashTool");
  b.Boolean<&TInterfaceTool::ShareInput, &TInterfaceTool::ShareInput>("ShareInput");
  b.Boolean<nullptr, &TInterfaceTool::SetReRegisterCursors>("ReRegisterCursors");
}

TInterfaceTool::TInterfaceTool() { cursorIndex_ = -1; }

TEntity* TInterfaceTool::CursorList() {
  // Registered on first need rather than in the constructor, so that a
  // descendant's RegisterCursors is the one that runs.
  if (!cursorsRegistered_) {
    // Set before the call, because RegisterCursors adds through SetNextCursorName, which comes
    // back here by way of GetCursors; set afterwards, the two would call each other without end.
    cursorsRegistered_ = true;
    RegisterCursors();
  }
  TElement* list = FindElementByName(kCursors);
  return list ? list->As<TIntegerListElement>() : nullptr;
}

TInterpret* TInterfaceTool::GetInterpret() const { return interpret_.get(); }

void TInterfaceTool::SetInterpret(TInterpret* interpret) {
  TInterpret* old = interpret_.get();
  if (old == interpret) return;
  if (old && interpret) {
    try {
      // The old interpret's device and input are preferred to the tool's own. If the device is
      // refused, the input is skipped as well, since both share one try.
      interpret->SetDevice(old->GetDevice());
      interpret->SetInput(old->GetInput());
    } catch (const std::exception&) {
      // An interpret that cannot take the device or input yet gets them at its next drawing.
    }
  } else if (!old && interpret) {
    try {
      interpret->SetDevice(GetDevice());
      interpret->SetInput(GetInput());
    } catch (const std::exception&) {
      // The same for a first interpret.
    }
  }
  // The reference moves on before the old interpret is freed, so GetInterpret called during the
  // free already answers the new one.
  interpret_ = interpret;
  if (old) FreeElement(old);
  // An interpret that is already among the tool's elements is not added a second time.
  if (interpret && IndexOf(interpret) < 0) SetNextElement(interpret);
}

void TInterfaceTool::SetInput(TElement* e) {
  // The base runs first and outside the try, so the tool has its new input even when the interpret
  // refuses it.
  TDeviceTool::SetInput(e);
  if (TInterpret* in = interpret_.get()) {
    try {
      in->SetInput(e);
    } catch (const std::exception&) {
      // The interpret reads the new input at its next drawing.
    }
  }
}

void TInterfaceTool::PostExternalDeviceEvent(int32_t code, TElement* receiver,
                                             const std::array<int32_t, 5>& values) {
  auto* m = new TFenraExternalDeviceEvent(code, this, receiver, nullptr);
  m->Values = values;
  m->Post();
}

void TInterfaceTool::HandleMessage(TFenraMessage*& msg, bool& handled) {
  TDeviceTool::HandleMessage(msg, handled);
  if (handled || !msg) return;
  // Presumed handled, so the empty handlers in the header swallow their messages; a handler that
  // wants to pass one on has to say false itself.
  handled = true;
  switch (static_cast<MessageCode>(msg->Message)) {
    case MessageCode::StopDrawing: BreakDrawing(msg, handled); break;
    case MessageCode::Redraw: OnReView(msg, handled); break;
    case MessageCode::RedrawRegion: OnKillReView(msg, handled); break;
    case MessageCode::RedrawRestart: OnReViewAll(msg, handled); break;
    case MessageCode::WindowResized: OnResize(msg, handled); break;
    case MessageCode::Key: OnKeyDown(msg, handled); break;
    case MessageCode::MouseDown: OnMouseDown(msg, handled); break;
    case MessageCode::MouseUp: OnMouseUp(msg, handled); break;
    case MessageCode::MouseMove: OnMouseMove(msg, handled); break;
    case MessageCode::WheelUp: OnWheelUp(msg, handled); break;
    case MessageCode::WheelDown: OnWheelDown(msg, handled); break;
    case MessageCode::DragStart: OnStartDrag(msg, handled); break;
    case MessageCode::DragOver: OnDragOver(msg, handled); break;
    case MessageCode::DragDrop: OnDragDrop(msg, handled); break;
    case MessageCode::DragEnd: OnEndDrag(msg, handled); break;
    case MessageCode::CursorChanged: OnCursorEvent(msg, handled); break;
    case MessageCode::TabletPoint: OnExternalDeviceEvent(msg, handled); break;
    case MessageCode::Message82: OnMessage82(msg, handled); break;
    default: handled = false; break;
  }
}

// A tool without an interpret of its own (a viewer tool, a monitor) leaves
// redraws and breaks unhandled: they belong to the window's drawing, which
// sees them only when neither its monitors nor its active tool took them.
void TInterfaceTool::OnReView(TFenraMessage*& msg, bool& handled) {
  TInterpret* in = interpret_.get();
  if (!in) {
    handled = false;
    return;
  }
  // Idle or without input nothing is drawn, yet the message stays handled and does not go on to
  // the window.
  if (GetIdle() || !GetInput()) return;
  in->ReView(msg, handled);
}

void TInterfaceTool::OnKillReView(TFenraMessage*& msg, bool& handled) {
  TInterpret* in = interpret_.get();
  if (!in) {
    handled = false;
    return;
  }
  if (GetIdle() || !GetInput()) return;
  in->KillReView(msg, handled);
}

void TInterfaceTool::BreakDrawing(TFenraMessage*&, bool& handled) {
  TInterpret* in = interpret_.get();
  if (!in) {
    handled = false;
    return;
  }
  // An interpret at rest has nothing to stop; the message still counts as handled.
  if (!in->GetBusy()) return;
  try {
    in->SetBreakWork(true);
  } catch (const std::exception&) {
    handled = false;
  }
}

void TInterfaceTool::OnReViewAll(TFenraMessage*& msg, bool& handled) {
  TInterpret* in = interpret_.get();
  if (!in) {
    handled = false;
    return;
  }
  handled = true;
  // Only the restart bit: a break or other flag the interpret has stays.
  if (in->GetBusy()) {
    in->SetFlag(TTool::kRestart, true);
    return;
  }
  // Posted rather than drawn here, so the work starts from OnReView in a message of its own. A
  // null msg gives a redraw with no receiver and no data.
  PostMessageTo(this, MessageCode::Redraw, msg ? msg->GetReceiver() : nullptr, msg ? msg->GetData() : nullptr,
                msg ? msg->KillData : false);
}

// ---------------------------------------------------------------------------
// Cursors

TIntegerListElement* TInterfaceTool::GetCursors() {
  // Asking CursorList first lets the descendant's cursors register before the caller adds its own.
  // The cast holds because CursorList returns nothing but a TIntegerListElement or null.
  if (auto* list = CursorList()) return static_cast<TIntegerListElement*>(list);
  auto* list = new TIntegerListElement();
  list->SetName(kCursors);
  SetNextElement(list);
  return list;
}

void TInterfaceTool::SetNextCursorName(const std::string& name) {
  // Numbers count from 1, so a match at i = 2 gives 3, and 0 is left for a name that is not found
  // or a register that cannot be reached. The first match wins.
  int32_t number = 0;
  if (TWorld* w = World()) {
    if (TSystemRegister* reg = w->GetSystemRegister()) {
      if (TStringListElement* files = reg->GetCursors()) {
        for (int i = 0; i < files->GetCount(); ++i) {
          if (SameTextUpper(files->GetItemName(i), name)) {
            number = i + 1;
            break;
          }
        }
      }
    }
  }
  // Added even with number 0, so the cursors after it keep their index.
  auto* item = TIntegerElement::CreateNamed(name, number);
  GetCursors()->SetNextElement(item);
}

void TInterfaceTool::SetReRegisterCursors(bool v) {
  if (!v) return;
  if (!cursorsRegistered_) {
    // The first registration is all that is needed; going on would run RegisterCursors twice and
    // double the entries.
    CursorList();
    return;
  }
  // Emptied first because RegisterCursors appends. cursorIndex_ is left as it is and from then on
  // counts in the new entries.
  if (TEntity* list = CursorList()) list->FreeAll();
  RegisterCursors();
}

namespace {
int32_t CursorValue(TEntity* list, int index) {
  if (!list || index < 0 || index >= list->GetCount()) return 0;
  auto* item = list->GetElement(index)->As<TTypeElement>();
  return item ? item->GetAsInteger() : 0;
}
}  // namespace

int32_t TInterfaceTool::GetCursor() {
  TEntity* list = CursorList();
  // With nothing chosen (-1) the first cursor answers, so -1 and 0 give the same number.
  return CursorValue(list, cursorIndex_ < 0 ? 0 : cursorIndex_);
}

void TInterfaceTool::SetCursorIndex(int32_t index) {
  if (index == cursorIndex_) return;
  TEntity* list = CursorList();
  int32_t number = 0;
  // With three cursors, 0 to 2 are taken and 3 falls back to -1 with number 0. Owners are told in
  // that case too, even if the index was -1 before.
  if (!list || list->GetCount() == 0 || index < 0 || index > list->GetLastIndex()) {
    cursorIndex_ = -1;
  } else {
    cursorIndex_ = index;
    number = CursorValue(list, index);
  }
  // Each owner looked up again: a handler may drop one.
  const int32_t self = HandleOf(this);
  for (int i = 0; i < GetOwnersCount(); ++i) {
    TElement* owner = GetOwner(i);
    if (!owner) continue;
    auto* m = new TFenraCursorEvent(MessageCode::CursorChanged, this, owner, nullptr);
    m->CursorNumber = number;
    m->Post();
    // Handling the message may free this tool. The handle, taken before the loop, tells so without
    // touching a member; the loop must not go on to GetOwnersCount after that.
    if (!ElementByHandle(self)) return;
  }
}

// ---------------------------------------------------------------------------
// Activation and closing

void TInterfaceTool::Activate() {
  // SetCursorIndex ignores an unchanged index, so without this reset a tool already at cursor 0
  // would not send its cursor again when activated.
  cursorIndex_ = -1;
  SetCursorIndex(0);
  TEntity* list = CursorList();
  if (!list || list->GetCount() == 0)
    PostText(this, MessageCode::ProtocolText, "a tool " + GetName() + " has no cursors !");
  SetBusy(true);
}

void TInterfaceTool::Deactivate() { SetBusy(false); }

bool TInterfaceTool::CanClose() {
  // The base may refuse first; CanCloseActive is asked only of a tool that is active.
  if (!TDeviceTool::CanClose()) return false;
  if (GetActive()) return CanCloseActive();
  return true;
}

void TInterfaceTool::Destroying() {
  if (AllowFlash) {
    if (TInterfaceTool* other = flashTool_.get()) {
      // The partner's reference is cleared only if it points back here; one that has since been
      // paired with another tool keeps that pair.
      if (other->GetFlashTool() == this) other->SetFlashTool(nullptr);
    }
    flashTool_ = nullptr;
  }
  // Only the reference is dropped here, before the base takes the tool down; the interpret is not
  // freed by this line.
  interpret_ = nullptr;
  TDeviceTool::Destroying();
}

void RegisterInterfaceToolModule() { RegisterElementClass(TInterfaceTool::StaticClass()); }

}  // namespace sulka
