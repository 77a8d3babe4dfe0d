/*
 * Runs a dockable tool window holding a row of buttons, each bound to an action, and makes a tool
 * active when its button is pressed. The creation commands add an action, point actual_ at it and
 * give it a button; the Actual... properties then edit whatever actual_ points to, so an action
 * must be created or found before it is filled in. SwitchTask uses the same actual_ as the pressed
 * task. Changes of button size, caption or visibility end in Relayout, which fits the bar and the
 * form to the buttons.
 */
#include "shell/taskform.h"

#include <algorithm>
#include <vector>

#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/message.h"
#include "core/elements/model.h"
#include "core/elements/valueelements.h"
#include "shell/actions.h"

namespace sulka {

namespace {

// The gap left before the first button and again after the last one.
constexpr int32_t kTaskIndent = 2;
// A button showing its caption is wider: a rough measure, the window
// system sizes the button itself.
constexpr int32_t kTaskCaptionCharWidth = 6;

// Counts UTF-8 characters by skipping continuation bytes (10xxxxxx), so accented letters are not
// measured twice: "Tú" has three bytes and counts as 2.
int32_t TaskCodePoints(const std::string& s) {
  return static_cast<int32_t>(std::count_if(s.begin(), s.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

}  // namespace

SULKA_DEFINE_CLASS(TTaskForm, "t_TaskForm") {
  using C = TTaskForm;
  b.Boolean<&C::GetFlat, &C::SetFlat>("Flat");
  b.Integer<&C::GetButtonHeight, &C::SetButtonHeight>("ButtonHeight");
  b.Integer<&C::GetButtonWidth, &C::SetButtonWidth>("ButtonWidth");
  b.Boolean<&C::GetShowCaptions, &C::SetShowCaptions>("ShowCaptions");
  b.Integer<&C::GetImageHeight, &C::SetImageHeight>("ImageHeight");
  b.Integer<&C::GetImageWidth, &C::SetImageWidth>("ImageWidth");
  // From here on, four properties have no getter: writing one carries out a command. The first
  // three add a picture or an action, the fourth chooses an action by name.
  b.String<nullptr, &C::SetNewImage>("NewImage").Never();
  b.String<nullptr, &C::SetNewScriptAction>("NewScriptAction").Never();
  b.String<nullptr, &C::SetNewToolAction>("NewToolAction").Never();
  b.String<nullptr, &C::SetFindActionName>("FindActionName").Never();
  b.Boolean<&C::GetActualVisible, &C::SetActualVisible>("ActualVisible").Never();
  b.String<&C::GetActualScript, &C::SetActualScript>("ActualScript").Never();
  b.Object<TTool, &C::GetActualTool, &C::SetActualTool>("ActualTool").Never();
  b.Integer<&C::GetActualImageIndex, &C::SetActualImageIndex>("ActualImageIndex").Never();
  b.String<&C::GetActualCaption, &C::SetActualCaption>("ActualCaption").Never();
  b.String<&C::GetActualHint, &C::SetActualHint>("ActualHint").Never();
}

void TTaskForm::CreateForm() {
  IForm* f = WidgetFactory().CreateForm(kFormName);
  f->SetTool(this);
  f->SetCaption(kFormName);
  f->SetKeyPreview(true);
  // A tool window in front of the working windows.
  f->SetStayOnTop(true);
  f->SetDockable(true);
  ConnectFormEvents(f);
  // Must come before Relayout below, which reaches the bar through GetForm().
  SetForm(f);
  actions_ = std::make_unique<TActionList>();
  actions_->Name = "ActionList";
  images_ = std::make_unique<TImageList>();
  images_->Name = "ImageList";
  // The list only borrows the pictures; images_ owns them, which is why Destroying lets the
  // actions go first.
  actions_->Images = images_.get();
  IControl* bar = WidgetFactory().CreateControl(ControlKind::ToolBar, "ToolBar", f);
  if (bar) {
    bar->SetAutoSize(true);
    // A provisional size. With no buttons yet, Relayout makes the bar 4 wide, the gap of 2 on both
    // sides.
    bar->SetBounds(0, 0, kTaskIndent, buttonHeight_);
  }
  Relayout();
}

void TTaskForm::Destroying() {
  // The buttons go before the actions they call (a form never made is
  // not made now).
  if (IControl* bar = actions_ ? ToolBar() : nullptr)
    while (bar->ChildCount() > 0) bar->Child(bar->ChildCount() - 1)->Destroy();
  // actual_ points into the action list, so it is cleared before the list is freed.
  actual_ = nullptr;
  actions_.reset();
  images_.reset();
  TFormTool::Destroying();
}

IControl* TTaskForm::ToolBar() {
  IForm* f = GetForm();
  return f ? f->FindControl("ToolBar") : nullptr;
}

void TTaskForm::Relayout() {
  IForm* f = GetForm();
  IControl* bar = f ? f->FindControl("ToolBar") : nullptr;
  if (!bar) return;
  int32_t x = kTaskIndent;
  for (int i = 0; i < bar->ChildCount(); ++i) {
    IControl* b = bar->Child(i);
    // Hidden buttons take no room; the ones after them move up.
    if (!b->Visible()) continue;
    int32_t w = buttonWidth_;
    // The caption can only widen a button. With the default width of 23, a caption of four letters
    // asks for 4 * 6 + 24 = 48 and gets it; a button without a caption keeps 23.
    if (showCaptions_ && !b->Caption().empty()) w = std::max(w, TaskCodePoints(b->Caption()) * kTaskCaptionCharWidth + 24);
    b->SetBounds(x, 0, w, buttonHeight_);
    x += w;
  }
  // Two buttons of 23 end at x = 2 + 46 = 48, which makes the bar 50 wide.
  bar->SetBounds(0, 0, x + kTaskIndent, buttonHeight_);
  // The form is as large as its bar.
  f->SetClientSize(bar->Width(), bar->Height());
}

void TTaskForm::AddButton(TFenraAction* action) {
  IControl* bar = ToolBar();
  // Without a bar the action stays in the list and simply has no button.
  if (!bar || !action) return;
  IControl* b = WidgetFactory().CreateControl(ControlKind::ToolButton, "", bar);
  if (!b) return;
  action->SetImages(images_.get());
  action->AddClient(b);
  // Relayout passes over hidden buttons, so the new one is shown before it runs.
  b->SetVisible(true);
  Relayout();
}

// --- the tool bar's settings ---

bool TTaskForm::GetFlat() { return GetForm() && flat_; }
void TTaskForm::SetFlat(bool v) {
  if (GetForm()) flat_ = v;
}
int32_t TTaskForm::GetButtonHeight() { return GetForm() ? buttonHeight_ : 0; }
void TTaskForm::SetButtonHeight(int32_t v) {
  // A zero or negative size is dropped and the old one stays. Without a form nothing is stored,
  // and the getter gives 0.
  if (!GetForm() || v <= 0) return;
  buttonHeight_ = v;
  Relayout();
}
int32_t TTaskForm::GetButtonWidth() { return GetForm() ? buttonWidth_ : 0; }
void TTaskForm::SetButtonWidth(int32_t v) {
  if (!GetForm() || v <= 0) return;
  buttonWidth_ = v;
  Relayout();
}
bool TTaskForm::GetShowCaptions() { return GetForm() && showCaptions_; }
void TTaskForm::SetShowCaptions(bool v) {
  // Captions influence the width of the buttons, so switching them lays out the whole row again.
  if (!GetForm()) return;
  showCaptions_ = v;
  Relayout();
}
int32_t TTaskForm::GetImageHeight() { return GetForm() && images_ ? images_->Height : 0; }
void TTaskForm::SetImageHeight(int32_t v) {
  if (GetForm() && images_ && v > 0) images_->Height = v;
}
int32_t TTaskForm::GetImageWidth() { return GetForm() && images_ ? images_->Width : 0; }
void TTaskForm::SetImageWidth(int32_t v) {
  if (GetForm() && images_ && v > 0) images_->Width = v;
}

// --- commands ---

void TTaskForm::SetNewImage(const std::string& fileName) {
  // A picture that cannot be read still takes its index (an empty one,
  // masked grey), so the indexes of the pictures after it stay.
  if (GetForm() && images_) images_->AddFile(fileName);
}

void TTaskForm::SetNewScriptAction(const std::string&) {
  // The text written is not used: each write adds one more action, and actual_ then points to it
  // so that the Actual... properties can fill it in.
  if (!GetForm() || !actions_) return;
  auto a = std::make_unique<TScriptAction>();
  a->DisableIfNoHandler = false;
  actual_ = actions_->Add(std::move(a));
  AddButton(actual_);
}

void TTaskForm::SetNewToolAction(const std::string&) {
  if (!GetForm() || !actions_) return;
  auto a = std::make_unique<TToolAction>();
  TToolAction* ta = a.get();
  // The handler keeps the form's handle, not its address: once the form has gone the lookup finds
  // nothing and the press has no effect. ta can be a plain pointer because the handler belongs to
  // that very action.
  const int32_t self = HandleOf(this);
  // The action may outlive nothing: the form tool ends its actions.
  a->OnExecute = [self, ta] {
    TElement* e = ElementByHandle(self);
    if (auto* form = e ? e->As<TTaskForm>() : nullptr) form->SwitchTask(ta);
  };
  actual_ = actions_->Add(std::move(a));
  AddButton(actual_);
}

void TTaskForm::SetFindActionName(const std::string& name) { actual_ = actions_ ? actions_->Find(name) : nullptr; }

// --- the current action ---

bool TTaskForm::GetActualVisible() const { return actual_ && actual_->Visible(); }
void TTaskForm::SetActualVisible(bool v) {
  if (!actual_) return;
  actual_->SetVisible(v);
  Relayout();
}

std::string TTaskForm::GetActualScript() const { return ScriptOfAction(actual_); }
void TTaskForm::SetActualScript(const std::string& v) { SetScriptOfAction(actual_, v); }

TTool* TTaskForm::GetActualTool() const { return ToolOfAction(actual_); }
// A task's action is named after its tool.
void TTaskForm::SetActualTool(TTool* t) {
  // The name changes only when the tool was accepted and is not null, so clearing the tool keeps
  // the old name. A tool named "Roads" gives "Action_Roads", the name to look for with
  // FindActionName.
  if (SetToolOfAction(actual_, t) && t) actual_->Name = "Action_" + t->GetName();
}

// Without a current action the index reads -1, since 0 would be a real picture.
int32_t TTaskForm::GetActualImageIndex() const { return actual_ ? actual_->ImageIndex() : -1; }
void TTaskForm::SetActualImageIndex(int32_t v) {
  if (actual_) actual_->SetImageIndex(v);
}

// Reading gives the action's component name, not its caption.
std::string TTaskForm::GetActualCaption() const { return actual_ ? actual_->Name : std::string(); }
void TTaskForm::SetActualCaption(const std::string& v) {
  if (!actual_) return;
  actual_->SetCaption(v);
  Relayout();
}

std::string TTaskForm::GetActualHint() const { return actual_ ? actual_->Hint() : std::string(); }
void TTaskForm::SetActualHint(const std::string& v) {
  if (actual_) actual_->SetHint(v);
}

// --- the model ---

void TTaskForm::LoadFromModel() {
  TToolModel* model = GetSelfModel();
  if (!model) return;
  TFormTool::LoadFromModel();
  if (!model->GetNoImages()) {
    TStringListElement* list = model->GetImages();
    for (int i = 0; i < list->GetCount(); ++i) {
      if (!GetForm() || !images_) break;
      // The first picture that cannot be read ends the list.
      if (!images_->AddFile(list->GetValue(i))) break;
    }
  }
  // Creating tasks leaves actual_ on the last one made. If it stayed there, the first press of
  // that button would count as pressing the current task again and its tool would never start.
  actual_ = nullptr;
}

TTool* TTaskForm::CreateToolByModel(TToolModel* model) {
  if (!model) return nullptr;
  TTool* tool = TFormTool::CreateToolByModel(model);
  if (!tool) return nullptr;
  // Has to come first: it points actual_ at the new action, which the four setters below fill from
  // the tool and its model. A model that yields no tool gets no button.
  SetNewToolAction("");
  SetActualTool(tool);
  SetActualCaption(model->Alias);
  SetActualHint(model->Comment);
  SetActualImageIndex(model->ImageIndex);
  return tool;
}

// --- the task switch ---

void TTaskForm::SwitchTask(TToolAction* action) {
  if (!action) return;
  if (action == actual_) {
    // The current task stays pressed; its tool is not started again.
    action->SetChecked(false);
    action->SetChecked(true);
    return;
  }
  // At most one task stays pressed, so the old one is released before the new one is marked.
  if (actual_) actual_->SetChecked(false);
  // The old tool is shut down completely before the new one starts. One with DynamicTool set gives
  // up its model tools here and gets them again when its task is next chosen.
  if (TTool* active = GetActiveTool()) {
    if (active->DynamicTool) active->FreeModelTools();
    if (auto* it = active->As<TInterfaceTool>()) it->Deactivate();
    SetActiveTool(nullptr);
  }
  TTool* tool = action->GetTool();
  if (tool) {
    // The model tools are made before the tool is activated, so Activate finds them in place.
    if (tool->DynamicTool) tool->CreateModelTools();
    SetActiveTool(tool);
    if (auto* it = tool->As<TInterfaceTool>()) it->Activate();
  }
  // An action without a tool becomes current too: its button goes down, no tool is active and the
  // owners are sent a null tool.
  actual_ = action;
  action->SetChecked(true);
  PostToOwners(this, MessageCode::SetTaskSet, tool);
}

void RegisterTaskFormModule() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(TTaskForm::StaticClass());
}

}  // namespace sulka
