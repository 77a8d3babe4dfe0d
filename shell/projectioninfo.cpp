/*
 * Keeps a history of map views and a set of named views, and puts a chosen one back on the
 * device's projection. Buttons, window and keys end in the setters of TProjectionsFrame, the first
 * two through its published properties; the setters move ActualInfoIndex or find a named view, and
 * Restore applies it and posts a redraw. In the other direction, HandleMessage passes reported
 * projection changes to Record. The widgets hold the tool's handle, not a pointer, and look it up
 * on each use, so a late click finds nothing instead of a freed tool.
 */
#include "shell/projectioninfo.h"

#include <algorithm>

#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/base/text.h"
#include "core/elements/message.h"
#include "geometry/projection.h"
#include "platform/ui.h"
#include "render/drawing/device.h"
#include "ui/inputevents.h"

namespace sulka {

namespace {

constexpr const char* kUnit = "e_ProjectionInfo";
constexpr double kStartVirtualScale = 5000;

// Null when the element is gone or is not a Tool, so callers must test the result.
template <class Tool> Tool* ToolByHandle(int32_t handle) {
  TElement* e = ElementByHandle(handle);
  return e ? e->As<Tool>() : nullptr;
}

// Copies values only, so the entry stays as it is when the projection moves on. Neither pointer
// may be null; the callers check first.
void TakeView(TProjectionInfo* info, TProjection* p) {
  info->X = p->GetCenter_X();
  info->Y = p->GetCenter_Y();
  info->Scale = p->GetScale();
  info->VirtualScale = p->GetVirtualScale();
}

}  // namespace

// ---------------------------------------------------------------------------
// Model

SULKA_DEFINE_CLASS(TProjectionInfo, kUnit) {
  using C = TProjectionInfo;
  b.Float<&C::X, &C::X>("X");
  b.Float<&C::Y, &C::Y>("Y");
  b.Float<&C::Scale, &C::Scale>("Scale");
  b.Float<&C::VirtualScale, &C::VirtualScale>("VirtualScale");
}

SULKA_DEFINE_CLASS(TProjectionInfoEntity, kUnit) {
  using C = TProjectionInfoEntity;
  b.Integer<&C::ActualInfoIndex, &C::ActualInfoIndex>("ActualInfoIndex");
  b.Boolean<&C::GetNoNext>("NoNext").Never();
  b.Boolean<&C::GetNoPrevious>("NoPrevious").Never();
  // Has a setter but no getter: assigning a projection here records it in the history.
  b.Object<TProjection, nullptr, &C::SetNewProjection>("NewProjection").Never();
}

// An index outside the history, or an element of another class, gives null.
TProjectionInfo* TProjectionInfoEntity::Entry(int index) const {
  if (index < 0 || index >= GetCount()) return nullptr;
  return GetElement(index)->As<TProjectionInfo>();
}

// The starting entry keeps X and Y at 0, which SetProjections and Record take as a view not yet
// filled in. The result can still be null when ActualInfoIndex, a published property, lies outside
// the history.
TProjectionInfo* TProjectionInfoEntity::Actual() {
  if (GetCount() == 0) {
    auto* start = new TProjectionInfo();
    start->VirtualScale = kStartVirtualScale;
    SetNextElement(start);
  }
  return Entry(ActualInfoIndex);
}

// With entries A, B, C, D and C current (index 2), B and A are freed and the new view N goes in
// front, giving N, C, D with index 0. The history is not shortened at its old end.
void TProjectionInfoEntity::SetNewProjection(TProjection* p) {
  if (!p) return;
  if (!GetNoNext())
    for (int i = std::min(ActualInfoIndex - 1, GetLastIndex()); i >= 0; --i) FreeElementAt(i);
  auto* info = new TProjectionInfo();
  TakeView(info, p);
  // Reached with no entries when the history was empty from the start or the loop above freed them
  // all.
  if (GetCount() == 0) SetNextElement(info);
  else InsertElement(0, info);
  ActualInfoIndex = 0;
}

SULKA_DEFINE_CLASS(TProjectionInfoModel, kUnit) {
  using C = TProjectionInfoModel;
  b.Object<TProjectionInfoEntity, &C::GetProjections>("Projections").Never();
  b.Object<TOwnerEntity, &C::GetNamedProjections>("NamedProjections").Never();
}

// Creates the child on first use, so even reading the property can add an element to the model.
TProjectionInfoEntity* TProjectionInfoModel::GetProjections() {
  return FindOrCreateElement<TProjectionInfoEntity>(this, "Projections");
}

TOwnerEntity* TProjectionInfoModel::GetNamedProjections() {
  // This child name has a space, unlike the published property. Changing it would look for a
  // different child and leave saved views unfound.
  return FindOrCreateElement<TOwnerEntity>(this, "Named Projections");
}

// Children of other classes are passed over and the first match wins. Null for an unknown name,
// which Restore accepts.
TProjectionInfo* TProjectionInfoModel::FindNamed(std::string_view name) {
  for (TElement* c : GetNamedProjections()->Children())
    if (c && c->Is<TProjectionInfo>() && NameEquals(c, name)) return static_cast<TProjectionInfo*>(c);
  return nullptr;
}

// ---------------------------------------------------------------------------
// The frame of three buttons

TProjections_Frame::TProjections_Frame(TProjectionsFrame* tool) {
  IControl* f = WidgetFactory().CreateControl(ControlKind::Frame, "Projections_Frame", nullptr);
  frame_ = f;
  if (!f) return;
  f->SetBounds(0, 0, kWidth, kHeight);
  // The click handlers keep this handle and a ControlRef, and give up if either no longer leads to
  // a live object.
  const int32_t handle = HandleOf(tool);
  struct Button {
    const char* name;
    int32_t left, width;
    const char* caption;
    const char* hint;
  };
  // Left edge and width per button: 3 to 38, 41 to 76 and 80 to 101, which fits in kWidth, 104.
  const Button buttons[] = {
      {"b_Previous", 3, 35, "<", "Předchozí výřez"},
      {"b_Next", 41, 35, ">", "Následující výřez"},
      {"b_UserProjections", 80, 21, "Aa", "Uložené pohledy"},
  };
  for (const Button& b : buttons) {
    IControl* c = CreateControlAt(ControlKind::ToolButton, b.name, f, b.left, 0, b.width, 22);
    if (!c) continue;
    c->SetCaption(b.caption);
    c->SetHint(b.hint);
    const std::string name = b.name;
    // Stepping stays off until UpdateButtons finds a model with somewhere to step to.
    if (name != "b_UserProjections") c->SetEnabled(false);
    ControlRef self(c);
    c->OnClick = [handle, name, self] {
      auto* t = ToolByHandle<TProjectionsFrame>(handle);
      IControl* button = self.get();
      if (!t || !button) return;
      if (name == "b_UserProjections") {
        // The button goes down with the window open and up with it closed.
        t->SetPropertyBoolean("SetUserProjections", t->NamedWindow() == nullptr);
        return;
      }
      // A step is no switch: the button comes up again.
      button->SetChecked(false);
      // The assignment itself is the command: SetPrevious and SetNext ignore the value they are
      // given.
      t->SetPropertyText(name == "b_Previous" ? "Previous" : "Next", "T");
    };
  }
}

IControl* TProjections_Frame::Previous() const { return frame_ ? frame_->FindControl("b_Previous") : nullptr; }
IControl* TProjections_Frame::Next() const { return frame_ ? frame_->FindControl("b_Next") : nullptr; }
IControl* TProjections_Frame::UserProjections() const {
  return frame_ ? frame_->FindControl("b_UserProjections") : nullptr;
}

// ---------------------------------------------------------------------------
// The window of named views

TNamedProjections_Form::TNamedProjections_Form(TProjectionsFrame* tool) : tool_(HandleOf(tool)) {
  IForm* f = WidgetFactory().CreateForm("NamedProjections_Form");
  form_ = f;
  if (!f) return;
  f->SetCaption("Uložené pohledy");
  f->SetStayOnTop(true);
  f->SetBounds(f->Left(), f->Top(), 152, 261);
  f->SetTool(tool);
  IControl* panel = WidgetFactory().CreateControl(ControlKind::Panel, "Panel1", f);
  if (panel) {
    panel->SetAlign(TAlign::alTop);
    panel->SetHeight(81);
    if (IControl* edit = CreateControlAt(ControlKind::Edit, "Edit", panel, 4, 4, 136, 21)) edit->SetCaption("Pohled");
    if (IControl* b = CreateControlAt(ControlKind::Button, "Button1", panel, 4, 29, 136, 23)) {
      b->SetCaption("Přidat aktuální výřez");
      // The handlers capture this, so the form must not outlive this object; the destructor
      // destroys it.
      b->OnClick = [this] { AddCurrent(); };
    }
    if (IControl* b = CreateControlAt(ControlKind::Button, "Button2", panel, 4, 54, 136, 23)) {
      b->SetCaption("Odstranit vybraný");
      b->OnClick = [this] { DeleteSelected(); };
    }
  }
  if (IControl* list = WidgetFactory().CreateControl(ControlKind::ListBox, "ListBox", f)) {
    list->SetAlign(TAlign::alClient);
    list->OnClick = [this] { ShowSelected(); };
  }
  const int32_t handle = tool_;
  // Posts a message instead of closing directly, because SetUserProjections(false) deletes this
  // object while its form would still be inside the close handler. The tool is both sender and
  // receiver, which OnFormClosed checks.
  f->OnClose = [handle] {
    if (auto* t = ToolByHandle<TProjectionsFrame>(handle))
      PostMessageTo(t, MessageCode::HideForm, t, nullptr);
  };
}

TNamedProjections_Form::~TNamedProjections_Form() {
  if (IControl* f = form_.get()) {
    // Cleared before Destroy, so that taking the window down can't post another HideForm to the
    // tool.
    if (auto* form = dynamic_cast<IForm*>(f)) form->OnClose = nullptr;
    f->Destroy();
  }
}

IForm* TNamedProjections_Form::Form() const { return dynamic_cast<IForm*>(form_.get()); }
IControl* TNamedProjections_Form::List() const { return form_ ? form_->FindControl("ListBox") : nullptr; }
IControl* TNamedProjections_Form::NameEdit() const { return form_ ? form_->FindControl("Edit") : nullptr; }
TProjectionsFrame* TNamedProjections_Form::Tool() const { return ToolByHandle<TProjectionsFrame>(tool_); }

void TNamedProjections_Form::SetNames(const std::vector<std::string>& names) {
  if (IControl* l = List()) l->SetItems(names);
}

void TNamedProjections_Form::AddName(const std::string& name) {
  IControl* l = List();
  if (!l) return;
  std::vector<std::string> items = l->Items();
  items.push_back(name);
  l->SetItems(items);
}

// Compares exactly and removes only the first match, so the caller must pass the name as it is
// listed.
void TNamedProjections_Form::RemoveName(const std::string& name) {
  IControl* l = List();
  if (!l) return;
  std::vector<std::string> items = l->Items();
  auto it = std::find(items.begin(), items.end(), name);
  if (it == items.end()) return;
  items.erase(it);
  l->SetItems(items);
}

// Checks the name against the list, then leaves the work to the tool, which saves the view and
// calls AddName back on this window. Adding to the list here as well would show the name twice.
void TNamedProjections_Form::AddCurrent() {
  IControl* edit = NameEdit();
  IControl* l = List();
  if (!edit || !l) return;
  const std::string name = edit->Caption();
  if (name.empty()) {
    Ui().ShowMessage("Zadejte Název !");
    return;
  }
  for (const std::string& item : l->Items())
    if (SameTextUpper(item, name)) {
      Ui().ShowMessage("Název " + name + " již existuje!");
      return;
    }
  if (TProjectionsFrame* t = Tool()) t->SetPropertyText("NewNamedProjection", name);
}

void TNamedProjections_Form::DeleteSelected() {
  IControl* l = List();
  if (!l) return;
  const int32_t i = l->ItemIndex();
  // A copy of the items, so the name passed on stays valid while the tool calls RemoveName and the
  // list is replaced.
  const std::vector<std::string> items = l->Items();
  if (i < 0 || i >= static_cast<int32_t>(items.size())) return;
  if (TProjectionsFrame* t = Tool()) t->SetPropertyText("DeleteNamedProjection", items[static_cast<size_t>(i)]);
}

void TNamedProjections_Form::ShowSelected() {
  IControl* l = List();
  if (!l) return;
  const int32_t i = l->ItemIndex();
  const std::vector<std::string> items = l->Items();
  // An index outside the items, as with no selection, leaves the view unchanged.
  if (i < 0 || i >= static_cast<int32_t>(items.size())) return;
  if (TProjectionsFrame* t = Tool()) t->SetPropertyText("ShowNamedProjection", items[static_cast<size_t>(i)]);
}

// ---------------------------------------------------------------------------
// The frame tool

SULKA_DEFINE_CLASS(TProjectionsFrame, "t_ProjectionsFrame") {
  using C = TProjectionsFrame;
  b.Object<TProjectionInfoModel, &C::GetProjections, &C::SetProjections>("Projections").Never();
  // From here on the properties have no getter: they are commands, and each assignment runs its
  // setter.
  b.Boolean<nullptr, &C::SetNext>("Next").Never();
  b.Boolean<nullptr, &C::SetPrevious>("Previous").Never();
  b.Boolean<nullptr, &C::SetUserProjections>("SetUserProjections").Never();
  b.String<nullptr, &C::SetNewNamedProjection>("NewNamedProjection").Never();
  b.String<nullptr, &C::SetDeleteNamedProjection>("DeleteNamedProjection").Never();
  b.String<nullptr, &C::SetShowNamedProjection>("ShowNamedProjection").Never();
}

void TProjectionsFrame::CreateFrame() {
  buttons_ = std::make_unique<TProjections_Frame>(this);
  SetFrame(buttons_->Control());
  // Matters when the model was set before the frame existed, as UpdateButtons does nothing until
  // both are there.
  UpdateButtons();
}

// The named window goes first, while the tool is still whole. The button frame goes last, since
// the base class was given its control through SetFrame.
void TProjectionsFrame::Destroying() {
  named_.reset();
  TFenraFrame::Destroying();
  buttons_.reset();
}

void TProjectionsFrame::SetProjections(TProjectionInfoModel* m) {
  model_ = m;
  if (!m) {
    UpdateButtons();
    return;
  }
  TProjectionInfo* actual = m->GetProjections()->Actual();
  // A zero in either coordinate marks the entry as unfilled. A filled one moves the device to the
  // remembered view; otherwise the device's view is written into the entry.
  if (actual && actual->X != 0 && actual->Y != 0) {
    Restore(actual);
  } else if (actual) {
    // The window fits its first view before its history is given, so that
    // view was never recorded: without it a step back after the first
    // change had nowhere to go.
    TDevice* d = GetDevice();
    TPageProjection* p = d ? d->GetProjection() : nullptr;
    // A device still centred on zero is not taken over, and the entry stays unfilled for Record to
    // complete.
    if (p && p->GetCenter_X() != 0 && p->GetCenter_Y() != 0) TakeView(actual, p);
  }
  UpdateButtons();
}

// With three entries, index 0 enables only Previous, index 1 both and index 2 only Next.
void TProjectionsFrame::UpdateButtons() {
  TProjectionInfoModel* m = model_.get();
  if (!m || !buttons_) return;
  TProjectionInfoEntity* h = m->GetProjections();
  if (IControl* b = buttons_->Previous()) b->SetEnabled(!h->GetNoPrevious());
  if (IControl* b = buttons_->Next()) b->SetEnabled(!h->GetNoNext());
}

// Changes neither the history nor its index, so showing a named view leaves the stepping position
// where it was. The redraw is posted even when there is no projection to set.
void TProjectionsFrame::Restore(TProjectionInfo* info) {
  if (!info) return;
  TDevice* d = GetDevice();
  TPageProjection* p = d ? d->GetProjection() : nullptr;
  if (p) {
    p->SetCenter_X(info->X);
    p->SetCenter_Y(info->Y);
    p->SetScale(info->Scale);
    p->SetVirtualScale(info->VirtualScale);
  }
  PostToOwners(this, MessageCode::RedrawRestart, nullptr);
}

// Newer views have lower indexes, so a step forward counts down, say from 2 to 1. At the newest
// entry the index stays and that view is restored again.
void TProjectionsFrame::SetNext(bool) {
  TProjectionInfoModel* m = model_.get();
  if (!m) return;
  TProjectionInfoEntity* h = m->GetProjections();
  if (!h->GetNoNext()) --h->ActualInfoIndex;
  Restore(h->Actual());
  UpdateButtons();
}

void TProjectionsFrame::SetPrevious(bool) {
  TProjectionInfoModel* m = model_.get();
  if (!m) return;
  TProjectionInfoEntity* h = m->GetProjections();
  // Older views have higher indexes; at the oldest one the index stays put.
  if (!h->GetNoPrevious()) ++h->ActualInfoIndex;
  Restore(h->Actual());
  UpdateButtons();
}

// An unfilled starting entry is completed in place, so the first view doesn't leave a blank entry
// behind it. Later views go through SetNewProjection, which drops the entries newer than the
// current one.
void TProjectionsFrame::Record(TProjection* p) {
  TProjectionInfoModel* m = model_.get();
  if (!m || !p) return;
  TProjectionInfoEntity* h = m->GetProjections();
  TProjectionInfo* actual = h->Actual();
  if (actual && actual->X != 0 && actual->Y != 0) h->SetNewProjection(p);
  else if (actual) TakeView(actual, p);
  UpdateButtons();
}

// Saves the history's current entry, not the device's projection. The values are copied because
// history entries are freed as new views arrive. Duplicate names are refused in AddCurrent, not
// here.
void TProjectionsFrame::SetNewNamedProjection(const std::string& name) {
  TProjectionInfoModel* m = model_.get();
  if (!m) return;
  TProjectionInfo* actual = m->GetProjections()->Actual();
  auto* info = new TProjectionInfo();
  info->SetName(name);
  if (actual) {
    info->X = actual->X;
    info->Y = actual->Y;
    info->Scale = actual->Scale;
    info->VirtualScale = actual->VirtualScale;
  }
  m->GetNamedProjections()->SetNextElement(info);
  if (named_) named_->AddName(name);
}

void TProjectionsFrame::SetDeleteNamedProjection(const std::string& name) {
  TProjectionInfoModel* m = model_.get();
  if (!m) return;
  TProjectionInfo* info = m->FindNamed(name);
  if (!info) return;
  // Copied before the element is freed, and taken from the element because its letter case may
  // differ from the request: asking for "lake" can delete "Lake", and RemoveName needs the exact
  // text.
  const std::string shown = info->GetName();
  m->GetNamedProjections()->FreeElement(info);
  if (named_) named_->RemoveName(shown);
}

void TProjectionsFrame::SetShowNamedProjection(const std::string& name) {
  TProjectionInfoModel* m = model_.get();
  if (!m) return;
  Restore(m->FindNamed(name));
}

void TProjectionsFrame::SetUserProjections(bool open) {
  // Called for its effect, as buttons_ is set only once CreateFrame has run.
  GetFrame();
  IControl* button = buttons_ ? buttons_->UserProjections() : nullptr;
  if (!open) {
    named_.reset();
    // Brings the button up also when the window was closed by itself and not by the button.
    if (button) button->SetChecked(false);
    return;
  }
  if (!named_) named_ = std::make_unique<TNamedProjections_Form>(this);
  if (IForm* f = named_->Form()) f->SetVisible(true);
  if (button) button->SetChecked(true);
  // The list is filled anew on each opening, even if the window already exists; without a model it
  // becomes empty.
  std::vector<std::string> names;
  if (TProjectionInfoModel* m = model_.get())
    for (TElement* c : m->GetNamedProjections()->Children())
      if (c) names.push_back(c->GetName());
  named_->SetNames(names);
}

void TProjectionsFrame::OnFormClosed(TFenraMessage*& msg, bool& handled) {
  // Only a close posted by this tool's own window counts.
  if (!msg || msg->GetSender() != this) return;
  SetUserProjections(false);
  handled = true;
}

void TProjectionsFrame::OnKeyDown(TFenraMessage*& msg, bool& handled) {
  handled = false;
  auto* key = msg ? msg->As<TFenraKeyEvent>() : nullptr;
  // 119 is the virtual key code of F8.
  if (!key || key->Key != 119) return;
  if (key->Shift & ssShift) SetNext(true);
  else SetPrevious(true);
}

void TProjectionsFrame::HandleMessage(TFenraMessage*& msg, bool& handled) {
  handled = false;
  if (!msg) return;
  // The window's messages pass by; the frame only watches them.
  if (msg->Message == CodeOf(MessageCode::HideForm) && msg->GetReceiver() == this) {
    OnFormClosed(msg, handled);
    return;
  }
  if (msg->Message == CodeOf(MessageCode::ProjectionChanged)) {
    TElement* data = msg->GetData();
    if (auto* p = data ? data->As<TProjection>() : nullptr) Record(p);
    // handled stays false here, so others still receive the change.
    return;
  }
  if (msg->Message == CodeOf(MessageCode::Key)) {
    OnKeyDown(msg, handled);
    // The key is only watched: whatever OnKeyDown answered, it stays unhandled and travels on.
    handled = false;
    return;
  }
  // Messages meant for other receivers stop here and don't reach the base class.
  if (msg->GetReceiver() == this) TFenraFrame::HandleMessage(msg, handled);
}

void RegisterProjectionInfoModule() {
  // Makes repeated calls harmless: the classes are registered on the first one only.
  static bool done = false;
  if (done) return;
  done = true;
  for (const ElementClass* c : {&TProjectionInfo::StaticClass(), &TProjectionInfoEntity::StaticClass(),
                                &TProjectionInfoModel::StaticClass(), &TProjectionsFrame::StaticClass()})
    RegisterElementClass(*c);
}

}  // namespace sulka
