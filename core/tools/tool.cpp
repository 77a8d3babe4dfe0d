#include "core/tools/tool.h"
#include "core/elements/classbuilder.h"

#include "core/elements/catalogue.h"
#include "core/elements/message.h"
#include "core/elements/model.h"
#include "core/base/numtext.h"
#include "core/base/text.h"
#include "platform/ui.h"

namespace sulka {

SULKA_DEFINE_CLASS(TParameters, "T_Tool") {}
SULKA_DEFINE_CLASS(TToolProperties, "T_Tool") {}
SULKA_DEFINE_CLASS(TTools, "T_Tool") {}

SULKA_DEFINE_CLASS(TTool, "T_Tool") {
  b.Object<TElement, &TTool::GetInput, &TTool::SetInput>("Input").Never();
  b.Object<TElement, &TTool::GetOutput, &TTool::SetOutput>("Output").Never();
  b.Boolean<&TTool::GetBusy, &TTool::SetBusy>("Busy").Never();
  b.Boolean<&TTool::GetIdle, &TTool::SetIdle>("Idle").Never();
  b.Boolean<&TTool::GetZeroActivity, &TTool::SetZeroActivity>("ZeroActivity");
  b.Boolean<&TTool::GetHighActivity, &TTool::SetHighActivity>("HighActivity");
  b.Boolean<&TTool::GetInProgress, &TTool::SetInProgress>("InProgress").Never();
  b.Boolean<&TTool::GetBreakWork, &TTool::SetBreakWork>("BreakWork").Never();
  b.Boolean<&TTool::DynamicTool, &TTool::DynamicTool>("DynamicTool");
  b.Object<TToolModel, &TTool::GetSelfModel, &TTool::SetSelfModel>("SelfModel").Never();
  b.Integer<&TTool::Error, &TTool::Error>("Error").Never();
  b.Object<TElement, nullptr, &TTool::SetNextParameter>("NextParameter").Never();
  b.Boolean<&TTool::GetNoProgress, &TTool::SetNoProgress>("NoProgress");
}

SULKA_DEFINE_CLASS(TResultTool, "T_Tool") {
  b.String<&TResultTool::Result, &TResultTool::Result>("Result").Never();
}

SULKA_DEFINE_CLASS(TBooleanTool, "T_Tool") {
  b.Boolean<&TBooleanTool::Result, &TBooleanTool::Result>("Result").Never();
}

SULKA_DEFINE_CLASS(TTechnology, "T_Tool") {
  b.Object<TTool, &TTechnology::GetActiveTool, &TTechnology::SetActiveTool>("ActiveTool").Never();
  b.Object<TTool, nullptr, &TTechnology::SetToolToAdd>("ToolToAdd").Never();
  b.Object<TToolModel, nullptr, &TTechnology::SetNewToolByModel>("NewToolByModel").Never();
  b.Object<TTool, nullptr, &TTechnology::FreeTool>("ToolToFree").Never();
  b.Object<TTool, nullptr, &TTechnology::SetToolToRemove>("ToolToRemove").Never();
}

SULKA_DEFINE_CLASS(TSeqTechnology, "T_Tool") {}

SULKA_DEFINE_CLASS(TSelectTechnology, "T_Tool") {
  b.Integer<&TSelectTechnology::SelIndex, &TSelectTechnology::SelIndex>("SelIndex");
  b.Object<TTool, &TSelectTechnology::GetElseTool, &TSelectTechnology::SetElseTool>("ElseTool");
}

void RegisterToolModule() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(TProgressMessage::StaticClass());
  RegisterElementClass(TToolProperties::StaticClass());
  RegisterElementClass(TTool::StaticClass());
  RegisterElementClass(TResultTool::StaticClass());
  RegisterElementClass(TBooleanTool::StaticClass());
  RegisterElementClass(TTechnology::StaticClass());
  RegisterElementClass(TSeqTechnology::StaticClass());
  RegisterElementClass(TSelectTechnology::StaticClass());
}

// ---------------------------------------------------------------------------
// TTool: parameters

TParameters* TTool::GetParameters() {
  if (TParameters* p = parameters_.get()) return p;
  auto* p = new TParameters();
  parameters_ = p;
  SetNextElement(p);
  return p;
}

void TTool::SetParameters(TParameters* p) {
  TParameters* current = parameters_.get();
  if (current == p) return;
  parameters_ = nullptr;
  if (current) FreeElement(current);
  parameters_ = p;
  if (p) SetNextElement(p);
}

TElement* TTool::GetParameter(std::string_view name) { return GetAliased(GetParameters(), name); }
void TTool::SetParameter(std::string_view name, TElement* e) { SetAliased(GetParameters(), name, e); }

void TTool::SetNextParameter(TElement* e) {
  if (e) SetParameter(e->GetName(), e);
}

void TTool::AddParameter(TElement* e) { GetParameters()->SetNextElement(e); }

void TTool::FreeParameter(TElement* e) {
  if (TParameters* p = parameters_.get()) p->FreeElement(e);
}

TElement* TTool::GetParameterByIndex(int index) { return GetParameters()->GetElement(index); }

bool TTool::GetNoParameters() const {
  TParameters* p = parameters_.get();
  return !p || p->GetCount() == 0;
}

// ---------------------------------------------------------------------------
// TTool: running, closing, messages

void TTool::DoIt() { SetFlag(kRunning, true); }

void TTool::RunMarkingChanges() {
  const int32_t self = HandleOf(this);
  DoIt();
  if (ElementByHandle(self) == this && ChangedData())
    PostMessageTo(this, MessageCode::ProjectModified, nullptr, nullptr);
}

void TTool::Close() {
  if (!CanClose()) return;
  SetFlag(kRunning, false);
  PostToOwners(this, MessageCode::ToolFinished, nullptr);
}

void TTool::HandleMessage(TFenraMessage*& msg, bool& handled) {
  handled = false;
  if (!msg) return;
  switch (static_cast<MessageCode>(msg->Message)) {
    case MessageCode::None: HandleCode0(msg, handled); break;
    case MessageCode::ToolFinished: ToolFinished(msg, handled); break;
    case MessageCode::Close: Close(); break;
    case MessageCode::WorkDone: WorkDone(msg, handled); break;
    default: break;
  }
}

void TTool::SetBreakWork(bool v) {
  if (v) SetFlag(kBreak, true);
  else SetFlag(kBreak | kRestart, false);
}

void TTool::SetHighActivity(bool v) {
  SetFlag(kHighActivity, v);
  if (!v && GetZeroActivity()) PostMessageTo(this, MessageCode::ActivityEnded, nullptr, nullptr);
}

bool TTool::CheckZeroActivity() {
  SetZeroActivity(true);
  return !GetHighActivity();
}

void TTool::ClearZeroActivity() { SetZeroActivity(false); }

// ---------------------------------------------------------------------------
// TTool: models

TToolModel* TTool::GetSelfModel() const {
  return static_cast<TToolModel*>(FindElementByClass(TToolModel::StaticClass()));
}

void TTool::SetSelfModel(TToolModel* model) {
  TToolModel* current = GetSelfModel();
  if (current == model) return;
  if (current) FreeElement(current);
  if (model) SetNextElement(model);
}

void TTool::ApplySelfModel(TToolModel* model) {
  DynamicTool = model->DynamicTool;
  ReportScope reports;  // a property text that does not fit shows once for the whole model
  if (!model->GetNoModelProperties()) {
    std::vector<TElement*> props = model->GetModelProperties()->Children();
    for (TElement* e : props) {
      auto* pm = e ? e->As<TPropertyModel>() : nullptr;
      if (!pm) continue;
      if (!pm->LinkOnly) SetPropertyText(pm->GetName(), pm->Value);
      ApplyModelLinks(pm);
    }
  }
  ApplyModelLinks(model);
}

void TTool::LoadFromModel() {
  TToolModel* model = GetSelfModel();
  if (!model) {
    PostText(this, MessageCode::ProtocolText, "Tool: " + GetName() + " class: " + ClassName() + " Has no model!");
    return;
  }
  ApplySelfModel(model);
}

void TTool::SaveToModel() {
  TToolModel* model = GetSelfModel();
  if (!model || model->GetNoModelProperties()) return;
  for (TElement* e : model->GetModelProperties()->Children())
    if (auto* pm = e ? e->As<TPropertyModel>() : nullptr) pm->Value = GetPropertyText(pm->GetName());
}

// ---------------------------------------------------------------------------
// TTool: progress

void TTool::StartProgress(std::string_view processName, int32_t min, int32_t max) {
  if (GetNoProgress() || !IsMainThread()) return;
  auto* m = new TProgressMessage(MessageCode::ProgressStart, this);
  m->ProcessName = std::string(processName);
  m->MinProgress = min;
  m->MaxProgress = max;
  m->Post();
  SetInProgress(true);
  MessagePump().ProcessMessages();
}

void TTool::SetProgress(int32_t position) {
  if (!GetInProgress()) return;
  auto* m = new TProgressMessage(MessageCode::ProgressPosition, this);
  m->Progress = position;
  m->Post();
}

void TTool::SetProgressMax(int32_t max) {
  if (!GetInProgress()) return;
  auto* m = new TProgressMessage(MessageCode::ProgressMaximum, this);
  m->MaxProgress = max;
  m->Post();
}

void TTool::ProgressText(std::string_view text) {
  if (GetInProgress()) PostText(this, MessageCode::ProgressText, text);
}

void TTool::EndProgress() {
  if (!GetInProgress()) return;
  (new TFenraMessage(MessageCode::ProgressEnd, this, nullptr, nullptr))->Post();
  SetInProgress(false);
  MessagePump().ProcessMessages();
}

void TTool::Destroying() {
  if (GetInProgress()) EndProgress();
  TOwnerEntity::Destroying();
}

void SetToolArgument(TTool* tool, int index, std::string_view text) {
  if (!tool) return;
  const std::string name = tool->GetArgumentName(index);
  if (!name.empty()) tool->SetPropertyText(name, text);
}

bool RunToolByName(std::string_view className, TElement* input) {
  OwnedUnlessFreed<TElement> e(CreateElementByName(className).release());
  if (!e.get()) return false;
  if (auto* tool = e->As<TTool>()) {
    tool->SetInput(input);
    tool->DoIt();
  }
  return true;
}

// ---------------------------------------------------------------------------
// TTechnology

TTools* TTechnology::GetTools() {
  if (TTools* t = tools_.get()) return t;
  auto* t = new TTools();
  tools_ = t;
  SetNextElement(t);
  return t;
}

void TTechnology::SetTools(TTools* list) {
  TTools* current = tools_.get();
  if (current == list) return;
  tools_ = nullptr;
  if (current) FreeElement(current);
  // The given list stays its holder's responsibility.
  tools_ = list;
}

int TTechnology::ToolCount() const {
  TTools* t = tools_.get();
  return t ? t->GetCount() : 0;
}

TTool* TTechnology::GetTool(int index) const {
  TTools* t = tools_.get();
  if (!t || index < 0 || index >= t->GetCount()) return nullptr;
  TElement* e = t->GetElement(index);
  return e ? e->As<TTool>() : nullptr;
}

TTool* TTechnology::FindTool(std::string_view name) const {
  TTools* t = tools_.get();
  TElement* e = t ? t->FindElementByName(name) : nullptr;
  return e ? e->As<TTool>() : nullptr;
}

bool TTechnology::GetNoTools() const { return ToolCount() == 0; }

TTool* TTechnology::GetActiveTool() const {
  if (activeIndex_ < 0 || activeIndex_ >= ToolCount()) return nullptr;
  return GetTool(activeIndex_);
}

void TTechnology::SetActiveTool(TTool* tool) {
  TTools* t = tools_.get();
  activeIndex_ = t && tool ? t->IndexOf(tool) : -1;
}

void TTechnology::SetActiveIndex(int index) { activeIndex_ = index < 0 || index >= ToolCount() ? -1 : index; }

TTool* TTechnology::AddTool(TTool* tool) {
  GetTools()->SetNextElement(tool);
  return tool;
}

TElement* TTechnology::NewTool(std::string_view className, std::string_view name) {
  return GetTools()->NewElement(className, name);
}

void TTechnology::InsertTool(int index, TTool* tool) { GetTools()->InsertElement(index, tool); }

void TTechnology::SetToolToRemove(TTool* tool) {
  if (TTools* t = tools_.get()) t->SetElementToRemove(tool);
}

void TTechnology::FreeTool(TTool* tool) {
  if (TTools* t = tools_.get()) t->FreeElement(tool);
}

void TTechnology::AssignToolImpl(TTool*& field, TTool* tool) {
  if (field && field != tool) {
    TTool* old = field;
    field = nullptr;
    FreeTool(old);
  }
  field = tool;
  TTools* t = tools_.get();
  if (tool && (!t || t->IndexOf(tool) < 0)) AddTool(tool);
}

TTool* TTechnology::CreateToolByModel(TToolModel* model) {
  if (!model || model->ElementClassName.empty()) return nullptr;
  const ElementClass* cls = FindElementClass(model->ElementClassName);
  if (!cls) {
    PostText(this, MessageCode::ProtocolText, "Unknown class: " + model->ElementClassName);
    return nullptr;
  }
  if (!cls->InheritsFrom(TTool::StaticClass())) {
    PostText(this, MessageCode::ProtocolText, "Class: " + model->ElementClassName + " is not a Tool");
    return nullptr;
  }
  TElement* e = cls->Create();
  if (!e) return nullptr;
  auto* tool = static_cast<TTool*>(e);
  tool->SetName(model->GetName());
  AddTool(tool);
  if (!model->AttachToPropertyName.empty()) SetPropertyInteger(model->AttachToPropertyName, tool->Handle());
  tool->SetSelfModel(model);
  tool->LoadFromModel();
  return tool;
}

bool TTechnology::CanClose() {
  TTools* t = tools_.get();
  if (!t) return true;
  for (TElement* e : t->Children()) {
    auto* tool = e ? e->As<TTool>() : nullptr;
    if (tool && !tool->CanClose()) return false;
  }
  return true;
}

void TTechnology::ToolFinished(TFenraMessage*& msg, bool& handled) {
  if (!msg) return;
  if (TElement* sender = msg->GetSender())
    if (auto* tool = sender->As<TTool>()) FreeTool(tool);
  handled = true;
}

bool TTechnology::CheckZeroActivity() {
  bool result = TTool::CheckZeroActivity();
  if (TTools* t = tools_.get())
    for (TElement* e : t->Children())
      if (auto* tool = e ? e->As<TTool>() : nullptr)
        if (!tool->CheckZeroActivity()) result = false;  // every child is still asked
  return result;
}

void TTechnology::ClearZeroActivity() {
  TTool::ClearZeroActivity();
  if (TTools* t = tools_.get())
    for (TElement* e : t->Children())
      if (auto* tool = e ? e->As<TTool>() : nullptr) tool->ClearZeroActivity();
}

void TTechnology::LoadFromModel() {
  TTool::LoadFromModel();
  if (GetSelfModel() && !DynamicTool) CreateModelTools();
}

void TTechnology::CreateModelTools() {
  TToolModel* model = GetSelfModel();
  if (!model || model->GetNoModelTools()) return;
  std::vector<TElement*> models = model->GetModelTools()->Children();
  for (TElement* e : models)
    if (auto* tm = e ? e->As<TToolModel>() : nullptr) CreateToolByModel(tm);
}

void TTechnology::FreeModelTools() {
  SaveToModel();
  if (TTools* t = tools_.get()) t->FreeAll();
}

void TTechnology::SaveToModel() {
  TTool::SaveToModel();
  if (TTools* t = tools_.get())
    for (TElement* e : t->Children())
      if (auto* tool = e ? e->As<TTool>() : nullptr) tool->SaveToModel();
}

void TTechnology::Destroying() {
  TTools* t = tools_.get();
  // A list lent by another holder is not ours to free.
  if (t && IndexOf(t) < 0) tools_ = nullptr;
  TTool::Destroying();
}

// ---------------------------------------------------------------------------
// Pipelines and choices

void TSeqTechnology::DoIt() {
  TTool::DoIt();
  if (IsEmpty()) return;
  // A tool that runs may free others of the list (or the pipeline): each one
  // is looked up again before it runs.
  const int32_t self = Handle();
  std::vector<int32_t> tools;
  for (TElement* e : GetTools()->Children()) tools.push_back(HandleOf(e));
  for (size_t i = 0; i < tools.size(); ++i) {
    TElement* e = ElementByHandle(tools[i]);
    auto* tool = e ? e->As<TTool>() : nullptr;
    if (!tool) continue;
    SetActiveIndex(static_cast<int>(i));
    tool->SetParameters(GetParameters());
    tool->SetInput(GetInput());
    tool->DoIt();
    if (ElementByHandle(self) != this) return;
    // A tool that closed and was freed while it ran leaves nothing to read.
    SetOutput(ElementByHandle(tools[i]) == tool ? tool->GetOutput() : nullptr);
    SetInput(GetOutput());
  }
}

void TSelectTechnology::DoIt() {
  TTool* chosen = nullptr;
  if (SelIndex >= 0 && SelIndex < ToolCount()) chosen = GetTool(SelIndex);
  if (!chosen) chosen = GetElseTool();
  if (!chosen) return;
  const int32_t self = Handle(), tool = chosen->Handle();
  chosen->SetInput(GetInput());
  chosen->DoIt();
  // The tool may have freed itself, or this technology, while it ran.
  if (ElementByHandle(self) != this) return;
  SetOutput(ElementByHandle(tool) == chosen ? chosen->GetOutput() : nullptr);
}

void TSelectTechnology::SetElseTool(TTool* tool) {
  if (!tool) return;
  // The previous one stays a child; only the choice moves.
  elseTool_ = tool;
  if (IndexOf(tool) < 0) SetNextElement(tool);
}

}  // namespace sulka
