/*
 * Takes one element out of the model for editing, remembers where it stood, and puts it back,
 * stores it or frees it when the edit ends. Activation either starts the selection sub-tool, whose
 * ElementSelected message leads through SelectionDone to Hold, or makes the editor itself ready at
 * once. While a sub-tool is active the window's messages go to it; afterwards they reach the frame
 * tool's handlers. Hold sets the element and its places together and DropHeld empties both, so
 * release, deletion and storing share one exit. Scripts and message handlers may free the editor,
 * hence the handle checks before members are used again.
 */
#include "editing/editors/grapheditor.h"

#include <algorithm>
#include <exception>

#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/message.h"
#include "core/files/objectloader.h"
#include "geometry/geometryclasses.h"
#include "geometry/projection.h"
#include "geometry/spatial/qtree.h"
#include "platform/ui.h"
#include "render/drawing/device.h"
#include "shell/fenradialog.h"
#include "ui/desktop.h"
#include "ui/inputevents.h"

namespace sulka {

namespace {

// The input events: a not-ready editor leaves them to its window.
bool IsInputEvent(int32_t code) {
  // Both ends of the range count, so a code placed between Key and DragEnd in the enumeration
  // becomes an input event too.
  return (code >= CodeOf(MessageCode::Key) && code <= CodeOf(MessageCode::DragEnd)) ||
         code == CodeOf(MessageCode::TabletPoint);
}

// The tool codes (none, finished, close, work done) a sub-tool sends are
// the editor's own business as its technology; handed to the window they
// would make it free a tool that is not its own.
bool IsToolCode(int32_t code) {
  return code >= CodeOf(MessageCode::None) && code <= CodeOf(MessageCode::WorkDone);
}

}  // namespace

// ---------------------------------------------------------------------------
// Taking elements out of the model and putting them back

std::vector<HeldPlace> DetachFromOwners(TElement* e) {
  std::vector<HeldPlace> places;
  if (!e) return places;
  // The owners are copied first, because each removal below changes the element's own owner list.
  std::vector<TElement*> owners;
  for (int i = 0; i < e->GetOwnersCount(); ++i) owners.push_back(e->GetOwner(i));
  for (auto it = owners.rbegin(); it != owners.rend(); ++it) {
    TEntity* c = *it ? (*it)->AsEntity() : nullptr;
    if (!c) continue;
    // Read before the removal, which would lose it. A negative index is still recorded; PutBack
    // clamps it to 0.
    const int index = c->IndexOf(e);
    HeldPlace place{HandleOf(c), index};
    if (auto* area = c->As<TPolyLineAreaElement>(); area && index >= 0) {
      place.hasOrigin = true;
      // The direction belongs to the line's entry in the container, not to the line, so it must be
      // read while the entry exists.
      place.origin = area->GetLineOrigin(index);
    } else if (auto* multi = c->As<TMultiPolyLineElement>(); multi && index >= 0) {
      place.hasOrigin = true;
      place.origin = multi->GetLineOrigin(index);
    }
    c->SetElementToRemove(e);
    places.push_back(place);
  }
  // Owners A, B, C are detached as C, B, A; turned round, the list lets PutBack serve A first
  // again.
  std::reverse(places.begin(), places.end());
  return places;
}

void PutBack(TElement* e, const std::vector<HeldPlace>& places) {
  if (!e) return;
  for (const HeldPlace& place : places) {
    TElement* found = ElementByHandle(place.container);
    TEntity* c = found ? found->AsEntity() : nullptr;
    // A container that already owns the element is skipped, so calling this twice does not enter
    // it twice.
    if (!c || e->IsOwnedBy(c)) continue;
    // With 5 children left and an old index of 8 the clamp gives 5, which equals the count, so the
    // element is appended; an old index of 2 is inserted at 2.
    const int index = std::clamp(place.index, 0, c->GetCount());
    if (index >= c->GetCount()) c->SetNextElement(e);
    else c->InsertElement(index, e);
    if (!place.hasOrigin) continue;
    // The position is looked up afresh, since the direction has to be set on the entry the element
    // really got.
    const int at = c->IndexOf(e);
    if (auto* area = c->As<TPolyLineAreaElement>(); area && at >= 0) area->SetLineOrigin(at, place.origin);
    else if (auto* multi = c->As<TMultiPolyLineElement>(); multi && at >= 0) multi->SetLineOrigin(at, place.origin);
  }
}

void ReturnToContainers(TElement* e, const std::vector<HeldPlace>& places, const std::vector<const TElement*>& left) {
  // The filtered places are a copy, so the caller's list stays whole for a later release.
  std::vector<HeldPlace> kept;
  for (const HeldPlace& place : places) {
    const TElement* c = ElementByHandle(place.container);
    if (!c || c->Is<TQTree>() || std::find(left.begin(), left.end(), c) != left.end()) continue;
    kept.push_back(place);
  }
  PutBack(e, kept);
}

void KeepInLayer(TEntity* layer, TElement* e) {
  if (!layer || !e) return;
  auto* rect = layer->As<TRectEntity>();
  // An element the layer already owns must not be added again; only the layer's box is brought up
  // to date.
  if (e->IsOwnedBy(layer)) {
    if (rect) rect->UpdateByElement(e);
  } else if (rect) {
    rect->AddElement(e);
  } else {
    layer->SetNextElement(e);
  }
}

void PlaceDialogAtMouse(TFenraDialog* dialog) {
  if (!dialog) return;
  IDesktop& desktop = Desktop();
  const ScreenPoint mouse = desktop.MousePosition();
  const ScreenPoint size = desktop.Size();
  dialog->SetLeft(mouse.X);
  dialog->SetTop(mouse.Y);
  const int32_t width = dialog->GetWidth();
  const int32_t height = dialog->GetHeight();
  // On a desktop 1920 wide, a dialog 400 wide at mouse position 1800 would end at 2200, so its
  // left edge moves to 1520. The height is treated the same way.
  if (mouse.X + width > size.X) dialog->SetLeft(size.X - width);
  if (mouse.Y + height > size.Y) dialog->SetTop(size.Y - height);
}

// ---------------------------------------------------------------------------
// TGraphicEditor

// A base only: its descendants are registered, it is not.
SULKA_DEFINE_CLASS(TGraphicEditor, "t_GrEdit") {
  using C = TGraphicEditor;
  b.Integer<&C::Color, &C::Color>("Color");
  b.Boolean<&C::Modified, &C::Modified>("Modified");
  b.Boolean<&C::CanCreateNewObject, &C::CanCreateNewObject>("CanCreateNewObject");
  b.Object<TInterfaceTool, &C::GetSelectTool, &C::SetSelectTool>("SelectTool");
  b.Object<TTool, &C::GetStoreTool, &C::SetStoreTool>("StoreTool");
  // Published with a getter only, because the value is derived: it is true as long as Input is
  // null.
  b.Boolean<&C::GetNewObject>("NewObject");
  b.Object<TFenraDialog, &C::GetDialog, &C::SetDialog>("Dialog");
  b.String<&C::ConfirmText, &C::ConfirmText>("ConfirmText");
}

void TGraphicEditor::SetSelectTool(TInterfaceTool* tool) {
  // AssignToolImpl works on a plain pointer while the member is an ElementRef, so the old tool
  // goes in through a local and the reference is set by hand afterwards. The other two setters do
  // the same.
  TTool* field = selectTool_.get();
  AssignToolImpl(field, tool);
  selectTool_ = tool;
}

void TGraphicEditor::SetStoreTool(TTool* tool) {
  TTool* field = storeTool_.get();
  AssignToolImpl(field, tool);
  storeTool_ = tool;
}

TFenraDialog* TGraphicEditor::GetDialog() const {
  TTool* dialog = dialog_.get();
  return dialog ? dialog->As<TFenraDialog>() : nullptr;
}

void TGraphicEditor::SetDialog(TFenraDialog* dialog) {
  TTool* field = dialog_.get();
  AssignToolImpl(field, dialog);
  dialog_ = dialog;
}

TFindRectEntityInQTreeByXY* TGraphicEditor::GetPointFinder() {
  if (TTool* held = pointFinder_.get())
    if (auto* finder = held->As<TFindRectEntityInQTreeByXY>()) return finder;
  auto* finder = new TFindRectEntityInQTreeByXY();
  // As a child of the editor the finder is freed with it. Should the reference read null later,
  // the next call makes a new one.
  SetNextElement(finder);
  pointFinder_ = finder;
  return finder;
}

TInterfaceTool* TGraphicEditor::ActiveSubTool() const { return activeSub_.get(); }

Owned<TElement> TGraphicEditor::WorkingCopy() { return GetInput() ? CopyElement(GetInput()) : nullptr; }

void TGraphicEditor::Activate() {
  const int32_t self = HandleOf(this);
  // EditState is 0 during the activation and returns to its former value at the end, since Leave
  // is not called here; a descendant that wants another state sets it itself.
  EditStep step(*this, 0);
  // Activating again ends an edit in progress, so the held element is let go before another can be
  // picked.
  ReleaseHeld();
  SetInput(nullptr);
  if (TInterfaceTool* select = GetSelectTool()) {
    // With a selection tool the editor only marks itself active; TFrameTool::Activate follows in
    // SelectionDone. Device and frame selector are handed over before the tool's own Activate, so
    // that it starts with them in place.
    SetActive(true);
    activeSub_ = select;
    select->SetDevice(GetDevice());
    if (auto* frameTool = select->As<TFrameTool>()) frameTool->SetFrameSelector(GetFrameSelector());
    select->Activate();
    return;
  }
  TFrameTool::Activate();
  if (!ElementByHandle(self)) return;
  if (CanCreateNewObject) StartNewObject();
  activeSub_ = nullptr;
  DrawEdited();
}

void TGraphicEditor::HandleMessage(TFenraMessage*& msg, bool& handled) {
  if (!msg) return;
  const int32_t code = msg->Message;
  // Tested before the sub-tool branch: SelectTool sends this while it is still the active
  // sub-tool, and the sender test below would pass the message on instead of taking the element.
  if (code == MessageCode::ElementSelected) {
    SelectionDone(msg, handled);
    return;
  }
  if (TInterfaceTool* sub = ActiveSubTool()) {
    if (code == MessageCode::CursorChanged) {
      OnCursorEvent(msg, handled);
      return;
    }
    // What the sub-tool tells its owners (repaint the picture, redraw a
    // region) is meant for the window; the window offers it to its active
    // tool, this editor, once more, and that time the sub-tool gets it.
    if (msg->GetSender() == sub && !passingUp_) {
      if (IsToolCode(code)) {
        TFrameTool::HandleMessage(msg, handled);
        return;
      }
      const int32_t self = HandleOf(this);
      // The owner offers the message to this editor again while the call below runs. The flag
      // sends that second offer to the sub-tool; without it the message would be passed up again
      // and again.
      passingUp_ = true;
      try {
        HandleByOwners(this, msg, handled);
      } catch (...) {
        // Comparing with this, not just with null, makes sure that the handle still leads to this
        // very object before the flag is written.
        if (ElementByHandle(self) == this) passingUp_ = false;
        throw;
      }
      if (ElementByHandle(self) == this) passingUp_ = false;
      return;
    }
    sub->HandleMessage(msg, handled);
    return;
  }
  // Comes after the sub-tool branch on purpose: during a selection EditState may be 0, and the
  // sub-tool still needs the clicks.
  if (EditState == 0 && IsInputEvent(code)) {
    handled = false;
    return;
  }
  TFrameTool::HandleMessage(msg, handled);
}

void TGraphicEditor::OnCursorEvent(TFenraMessage*& msg, bool& handled) {
  if (GetOwnersCount() == 0) return;
  HandleByOwners(this, msg, handled);
}

void TGraphicEditor::SelectionDone(TFenraMessage*& msg, bool& handled) {
  // Set before the tests, so a selection message from any other sender is swallowed rather than
  // passed on.
  handled = true;
  TInterfaceTool* select = GetSelectTool();
  if (!msg || !select || msg->GetSender() != select) return;
  const int32_t self = HandleOf(this);
  // Given no state, the step leaves EditState alone; if something throws, the sub-tool becomes
  // active again and picking can go on.
  EditStep step(*this);
  TElement* e = msg->GetData();
  // Picking the held element again keeps it held. Otherwise the old one returns before the new one
  // is taken out: if A came from index 2, it stands there again when the index of B is read, so
  // both places stay right.
  if (e != HeldElement()) {
    ReleaseHeld();
    SetInput(e);
    if (e) Hold(e);
    else SetOutput(nullptr);
  }
  activeSub_ = nullptr;
  TFrameTool::Activate();
  if (!ElementByHandle(self)) return;
  AnnounceChange();
  if (!ElementByHandle(self)) return;
  DrawEdited();
}

void TGraphicEditor::FlashEnded() {
  const int32_t self = HandleOf(this);
  DrawEdited();
  if (!ElementByHandle(self)) return;
  // Forgotten first, so that choosing cursor 0 tells the window again.
  SetCursorIndex(-1);
  if (ElementByHandle(self)) SetCursorIndex(0);
}

void TGraphicEditor::Hold(TElement* e) {
  // Detaching must come before SetNextElement, or the editor itself would be recorded as a place
  // to return to. An element held earlier has to be released first, as its places are overwritten
  // here.
  heldPlaces_ = DetachFromOwners(e);
  SetNextElement(e);
  held_ = e;
  SetOutput(e);
}

void TGraphicEditor::DropHeld(bool erase) {
  TElement* e = held_.get();
  // The held state is emptied before anything is called, so a nested release finds nothing to do.
  // A moved-from vector has no promised content, hence the clear.
  std::vector<HeldPlace> places = std::move(heldPlaces_);
  heldPlaces_.clear();
  held_ = nullptr;
  if (!e) return;
  // Input and Output must not go on naming an element that may be freed below.
  if (GetOutput() == e) SetOutput(nullptr);
  if (GetInput() == e) SetInput(nullptr);
  // An element a script took out of the editor is no longer the editor's.
  if (!e->IsOwnedBy(this)) return;
  // Something took the element meanwhile (a store tool put it into a
  // layer): it stays there, and only the editor lets go of it.
  if (!erase && e->GetOwnersCount() == 1) PutBack(e, places);
  // The editor counts as one owner. An element put back into two containers has three, so the
  // editor only lets go; one that is still at 1 has no other home, or is being erased, and is
  // freed.
  if (e->GetOwnersCount() > 1) SetElementToRemove(e);
  else FreeElement(e);
}

void TGraphicEditor::InvertHeldOrigins() {
  for (HeldPlace& place : heldPlaces_) {
    TElement* c = ElementByHandle(place.container);
    // Places in a multi-line carry a direction too, but keep it; only those in areas are turned.
    if (place.hasOrigin && c && c->As<TPolyLineAreaElement>()) place.origin = !place.origin;
  }
}

void TGraphicEditor::ReturnHeld() {
  // The places stay recorded. If a container took the element, a later release sees more than one
  // owner and does not put it back again.
  if (TElement* e = held_.get()) ReturnToContainers(e, heldPlaces_);
}

void TGraphicEditor::ReleaseHeld() { DropHeld(DeletesOnRelease()); }

void TGraphicEditor::DeleteHeld() { DropHeld(true); }

void TGraphicEditor::StoreHeld() {
  TElement* e = HeldElement();
  TTool* store = GetStoreTool();
  if (e && store) {
    const int32_t self = HandleOf(this);
    store->SetInput(e);
    store->DoIt();
    if (ElementByHandle(self) != this) return;
    PostMessageTo(this, MessageCode::ProjectModified, nullptr, nullptr);
  }
  // Released last, because the owner count after the store tool has run decides whether the
  // element stays where the tool put it or returns to its old containers.
  ReleaseHeld();
}

void TGraphicEditor::Destroying() {
  // Freed with its window: what the editor held goes back to the model
  // before the editor's children are freed.
  try {
    ReleaseHeld();
  } catch (const std::exception& ex) {
    // An exception must not stop the teardown: it is reported, and the base class still does its
    // part.
    Report(ex.what());
  }
  TFrameTool::Destroying();
}

// ---------------------------------------------------------------------------
// EditStep

EditStep::EditStep(TGraphicEditor& editor, int32_t state)
    : editor_(&editor),
      handle_(HandleOf(&editor)),
      uncaught_(std::uncaught_exceptions()),
      editState_(editor.EditState),
      active_(editor.GetActive()),
      highActivity_(editor.GetHighActivity()),
      subTool_(editor.activeSub_.get()) {
  // The former state becomes the default exit. Entered at 1 with state 2, the editor reads 2
  // during the step and 1 afterwards, unless Leave(2) was called. With kKeep a good end does not
  // touch EditState.
  if (state != kKeep) {
    editor.EditState = state;
    leave_ = editState_;
  }
  editor.SetHighActivity(true);
}

EditStep::~EditStep() {
  if (ElementByHandle(handle_) != editor_) return;
  // More exceptions in flight than at the start means that this step is being unwound. Counting,
  // rather than asking whether there is one, stays right when a step runs inside a destructor
  // during another unwinding.
  if (std::uncaught_exceptions() > uncaught_) {
    editor_->EditState = editState_;
    editor_->SetActive(active_);
    editor_->activeSub_ = subTool_.get();
  } else if (leave_ != kKeep) {
    editor_->EditState = leave_;
  }
  // Nested steps work out: the inner one gives back the true set by the outer, and the outer gives
  // back the original value.
  editor_->SetHighActivity(highActivity_);
}

// ---------------------------------------------------------------------------
// TSimpleGraphicEditor

SULKA_DEFINE_CLASS(TSimpleGraphicEditor, "t_GrEdit") {
  using C = TSimpleGraphicEditor;
  b.Float<&C::X, &C::X>("X");
  b.Float<&C::Y, &C::Y>("Y");
  b.Integer<&C::MB, &C::MB>("MB");
  b.String<&C::GetOnMouseDownScript, &C::SetOnMouseDownScript>("OnMouseDownScript");
  b.String<&C::GetOnMouseUpScript, &C::SetOnMouseUpScript>("OnMouseUpScript");
}

void TSimpleGraphicEditor::SetOnMouseDownScript(const std::string& path) {
  if (AssigningFromObjectFile()) return;
  onMouseDownScript_ = path;
}

void TSimpleGraphicEditor::SetOnMouseUpScript(const std::string& path) {
  if (AssigningFromObjectFile()) return;
  onMouseUpScript_ = path;
}

void TSimpleGraphicEditor::OnMouseDown(TFenraMessage*& msg, bool&) { Click(msg, onMouseDownScript_); }

void TSimpleGraphicEditor::OnMouseUp(TFenraMessage*& msg, bool&) { Click(msg, onMouseUpScript_); }

void TSimpleGraphicEditor::Click(TFenraMessage* msg, const std::string& script) {
  auto* e = msg ? msg->As<TFenraMouseEvent>() : nullptr;
  if (script.empty() || !e) return;
  TDevice* d = GetDevice();
  // Point and button are stored before the message is posted, since the script reads the click
  // from these published properties.
  if (TPageProjection* p = d ? d->GetProjection() : nullptr) p->PageToModelPoint(e->X, e->Y, X, Y);
  MB = e->Button;
  // The path is copied: the script may change the property it came from.
  const std::string path = script;
  PostText(this, MessageCode::RunScriptFile, path);
  // The script may run within this call and change or free the tool, so no member is used after
  // it.
  MessagePump().ProcessMessages();
}

void RegisterGraphicEditorModule() { RegisterElementClass(TSimpleGraphicEditor::StaticClass()); }

}  // namespace sulka
