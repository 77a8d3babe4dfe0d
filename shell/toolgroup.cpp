#include "shell/toolgroup.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/message.h"
#include "core/elements/model.h"
#include "core/elements/valueelements.h"
#include "platform/ui.h"
#include "shell/actions.h"
#include "shell/extendedformtool.h"

namespace sulka {

namespace {

constexpr int32_t kIndent = 2;
constexpr int32_t kSeparatorWidth = 10;
// Widths of a button's caption when captions are shown: a rough measure,
// the window system sizes the button itself.
constexpr int32_t kCaptionCharWidth = 6;

// Marks the buttons that are separators (their names say so).
constexpr std::string_view kSeparatorName = "ToolSeparator";
constexpr std::string_view kDividerName = "ToolDivider";

bool IsSeparator(IControl* c) {
  return c && (c->Name() == kSeparatorName || c->Name() == kDividerName);
}

int32_t CodePoints(const std::string& s) {
  return static_cast<int32_t>(std::count_if(s.begin(), s.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

bool Vertical(IControl* container) {
  return container && (container->Name() == "LeftBar" || container->Name() == "RightBar");
}

// Places the visible controls of a tool bar left to right, each line as
// high as the highest of them; a control that would pass the room (none
// when it is 0) starts a new line, so that a long bar wraps instead of
// leaving its last buttons outside the window. The bar takes the size of
// its lines.
void FlowBar(IControl* bar, int32_t room) {
  const std::vector<IControl*> buttons = bar->Children();
  int32_t lineHeight = 0;
  for (IControl* b : buttons)
    if (b->Visible()) lineHeight = std::max(lineHeight, b->Height());
  if (lineHeight == 0) return;  // nothing in it to place: the bar keeps its size
  int32_t x = kIndent, y = 0, widest = kIndent;
  for (IControl* b : buttons) {
    if (!b->Visible()) continue;
    if (x > kIndent && room > 0 && x + b->Width() + kIndent > room) {
      y += lineHeight;
      x = kIndent;
    }
    b->SetBounds(x, y + (lineHeight - b->Height()) / 2, b->Width(), b->Height());
    x += b->Width();
    widest = std::max(widest, x);
  }
  bar->SetBounds(bar->Left(), bar->Top(), widest + kIndent, y + lineHeight);
}

// The width a horizontal bar container's bars may take: its window's.
int32_t RoomOf(const IControl* container) {
  const IControl* span = container->Parent() ? container->Parent() : container;
  return span->Width();
}

}  // namespace

void ArrangeToolBars(IControl* container) {
  if (!container) return;
  const bool vertical = Vertical(container);
  // Bars that do not fit beside each other start a new row (a new column
  // in a side bar), so that no button is out of the user's reach.
  // A bar container spans its window: the window's size is the room, also
  // before the container itself has been laid out.
  const IControl* span = container->Parent() ? container->Parent() : container;
  const int32_t room = vertical ? span->Height() : span->Width();
  const std::vector<IControl*> bars = container->Children();
  if (!vertical)
    for (IControl* bar : bars)
      if (bar && bar->Visible() && bar->Kind() == ControlKind::ToolBar && bar->Align() != TAlign::alClient)
        FlowBar(bar, room);
  int32_t pos = 0, line = 0, lineDepth = 0;
  for (IControl* bar : bars) {
    if (!bar || !bar->Visible() || bar->Align() == TAlign::alClient) continue;
    const int32_t along = vertical ? bar->Height() : bar->Width();
    const int32_t depth = vertical ? bar->Width() : bar->Height();
    if (pos > 0 && room > 0 && pos + along > room) {
      line += lineDepth;
      pos = 0;
      lineDepth = 0;
    }
    if (vertical) bar->SetBounds(line, pos, bar->Width(), bar->Height());
    else bar->SetBounds(pos, line, bar->Width(), bar->Height());
    pos += along;
    lineDepth = std::max(lineDepth, depth);
  }
  // An empty bar container takes no room. The size is set even when it
  // looks unchanged: an auto-sized container may have followed its bars
  // by itself, and setting it is what lays out the window's other parts
  // (the picture below the bars) again.
  const int32_t across = line + lineDepth;
  if (vertical) container->SetWidth(across);
  else container->SetHeight(across);
}

// ---------------------------------------------------------------------------

SULKA_DEFINE_CLASS(TExtendedToolGroup, "t_ExtendedFormTool") {
  b.Boolean<&TExtendedToolGroup::GetFlat, &TExtendedToolGroup::SetFlat>("Flat");
  b.Integer<&TExtendedToolGroup::GetButtonHeight, &TExtendedToolGroup::SetButtonHeight>("ButtonHeight");
  b.Integer<&TExtendedToolGroup::GetButtonWidth, &TExtendedToolGroup::SetButtonWidth>("ButtonWidth");
  b.Integer<&TExtendedToolGroup::GetImageHeight, &TExtendedToolGroup::SetImageHeight>("ImageHeight");
  b.Integer<&TExtendedToolGroup::GetImageWidth, &TExtendedToolGroup::SetImageWidth>("ImageWidth");
  b.Boolean<&TExtendedToolGroup::GetWrapable, &TExtendedToolGroup::SetWrapable>("Wrapable");
  b.String<nullptr, &TExtendedToolGroup::SetNewImage>("NewImage");
  b.String<nullptr, &TExtendedToolGroup::SetNewScriptAction>("NewScriptAction");
  b.String<nullptr, &TExtendedToolGroup::SetNewToolAction>("NewToolAction");
  b.String<nullptr, &TExtendedToolGroup::SetNewSeparator>("NewSeparator");
  b.String<nullptr, &TExtendedToolGroup::SetFindActionName>("FindActionName");
  b.Boolean<&TExtendedToolGroup::GetActualVisible, &TExtendedToolGroup::SetActualVisible>("ActualVisible");
  b.String<&TExtendedToolGroup::GetActualScript, &TExtendedToolGroup::SetActualScript>("ActualScript");
  b.Object<TTool, &TExtendedToolGroup::GetActualTool, &TExtendedToolGroup::SetActualTool>("ActualTool");
  b.Integer<&TExtendedToolGroup::GetActualImageIndex, &TExtendedToolGroup::SetActualImageIndex>(
      "ActualImageIndex");
  b.String<&TExtendedToolGroup::GetActualCaption, &TExtendedToolGroup::SetActualCaption>("ActualCaption");
  b.String<&TExtendedToolGroup::GetActualHint, &TExtendedToolGroup::SetActualHint>("ActualHint");
  b.String<&TExtendedToolGroup::GetActualShortCut, &TExtendedToolGroup::SetActualShortCut>("ActualShortCut");
  b.Boolean<&TExtendedToolGroup::GetShowCaptions, &TExtendedToolGroup::SetShowCaptions>("ShowCaptions");
  b.Boolean<&TExtendedToolGroup::GetAutoDock, &TExtendedToolGroup::SetAutoDock>("AutoDock");
  b.String<&TExtendedToolGroup::GetMenuName, &TExtendedToolGroup::SetMenuName>("MenuName");
}

void TExtendedToolGroup::AttachToForm(IForm* form) {
  form_ = form;
  if (!form) return;
  const std::string name = GetName();
  actions_ = std::make_unique<TActionList>();
  actions_->Name = "al_" + name;
  images_ = std::make_unique<TImageList>();
  images_->Name = "img_" + name;
  actions_->Images = images_.get();
  IControl* bar = WidgetFactory().CreateControl(ControlKind::ToolBar, "tb_" + name, nullptr);
  bar->SetAutoSize(true);
  bar->SetBounds(0, 0, kIndent, buttonHeight_);
  SetControl(bar);
  IControl* top = form->FindControl("TopBar");
  bar->SetParent(top ? top : form);
  // A bar added to a window already shown is shown with it.
  bar->SetVisible(true);
  Relayout();
}

void TExtendedToolGroup::Destroying() {
  // The buttons go before the actions they call.
  IControl* bar = ToolBar();
  if (bar && bar->Kind() != ControlKind::ToolBar) bar = nullptr;  // the form's menu bar is not ours
  if (bar)
    while (bar->ChildCount() > 0) bar->Child(bar->ChildCount() - 1)->Destroy();
  if (bar && bar->Parent()) {
    IControl* container = bar->Parent();
    bar->Destroy();
    ArrangeToolBars(container);
  }
  actual_ = nullptr;
  actions_.reset();
  images_.reset();
  TControlTool::Destroying();
}

void TExtendedToolGroup::Relayout() {
  IControl* bar = ToolBar();
  if (!bar || bar->Kind() != ControlKind::ToolBar) return;
  // Frames and controls of the group's tools (monitors) keep their own
  // size; the bar is as high as the highest of them and the buttons.
  const std::vector<IControl*> buttons = bar->Children();
  int32_t height = buttonHeight_;
  for (IControl* b : buttons)
    if (b->Visible() && b->Kind() != ControlKind::ToolButton) height = std::max(height, b->Height());
  int32_t x = kIndent;
  for (IControl* b : buttons) {
    if (!b->Visible()) continue;
    if (b->Kind() != ControlKind::ToolButton) {
      b->SetBounds(x, (height - b->Height()) / 2, b->Width(), b->Height());
      x += b->Width();
      continue;
    }
    int32_t w = buttonWidth_;
    // A button without a picture shows its caption also in a bar of pictures.
    const bool picture = !b->Picture().empty();
    if (IsSeparator(b)) w = kSeparatorWidth;
    else if ((showCaptions_ || !picture) && !b->Caption().empty())
      w = std::max(w, CodePoints(b->Caption()) * kCaptionCharWidth + (picture ? 40 : 24));
    b->SetBounds(x, (height - buttonHeight_) / 2, w, buttonHeight_);
    x += w;
  }
  bar->SetBounds(bar->Left(), bar->Top(), x + kIndent, height);
  IControl* container = bar->Parent();
  if (wrapable_ && container && !Vertical(container)) FlowBar(bar, RoomOf(container));
  ArrangeToolBars(container);
}

TTool* TExtendedToolGroup::AddTool(TTool* tool) {
  TControlTool::AddTool(tool);
  // A monitor's frame or a tool's control now stands in the bar.
  Relayout();
  return tool;
}

void TExtendedToolGroup::AddButton(TFenraAction* action, bool toolCursor) {
  IControl* bar = ToolBar();
  if (!bar) return;
  IControl* b = WidgetFactory().CreateControl(ControlKind::ToolButton, "", bar);
  (void)toolCursor;  // the hand cursor over tool buttons is the window system's
  b->SetShowCaption(showCaptions_);
  if (action) {
    action->AddClient(b);
    // A right click tells what the button does.
    b->OnInput = [b](const InputEvent& e) {
      if (e.Code == CodeOf(MessageCode::MouseDown) && e.Button == 1) Ui().ShowMessage("Hint: " + b->Hint());
    };
  }
  Relayout();
}

int TExtendedToolGroup::ButtonCount() {
  IControl* bar = ToolBar();
  return bar && bar->Kind() == ControlKind::ToolBar ? bar->ChildCount() : 0;
}

IControl* TExtendedToolGroup::Button(int index) {
  return index >= 0 && index < ButtonCount() ? ToolBar()->Child(index) : nullptr;
}

TFenraAction* TExtendedToolGroup::FindToolAction(TTool* tool) const {
  if (!actions_) return nullptr;
  for (int i = 0; i < actions_->Count(); ++i) {
    auto* ta = dynamic_cast<TToolAction*>(actions_->Get(i));
    if (ta && ta->GetTool() == tool) return ta;
  }
  return nullptr;
}

// --- tool bar settings ---

bool TExtendedToolGroup::GetFlat() const { return form_ && flat_; }
void TExtendedToolGroup::SetFlat(bool v) { flat_ = v; }
int32_t TExtendedToolGroup::GetButtonHeight() const { return form_ ? buttonHeight_ : 0; }
void TExtendedToolGroup::SetButtonHeight(int32_t v) {
  if (v <= 0) return;
  buttonHeight_ = v;
  Relayout();
}
int32_t TExtendedToolGroup::GetButtonWidth() const { return form_ ? buttonWidth_ : 0; }
void TExtendedToolGroup::SetButtonWidth(int32_t v) {
  if (v <= 0) return;
  buttonWidth_ = v;
  Relayout();
}
int32_t TExtendedToolGroup::GetImageHeight() const { return images_ ? images_->Height : 0; }
void TExtendedToolGroup::SetImageHeight(int32_t v) {
  if (images_ && v > 0) images_->Height = v;
}
int32_t TExtendedToolGroup::GetImageWidth() const { return images_ ? images_->Width : 0; }
void TExtendedToolGroup::SetImageWidth(int32_t v) {
  if (images_ && v > 0) images_->Width = v;
}
bool TExtendedToolGroup::GetWrapable() const { return form_ && wrapable_; }
void TExtendedToolGroup::SetWrapable(bool v) { wrapable_ = v; }
bool TExtendedToolGroup::GetShowCaptions() const { return form_ && showCaptions_; }
void TExtendedToolGroup::SetShowCaptions(bool v) {
  showCaptions_ = v;
  for (int i = 0; i < ButtonCount(); ++i) Button(i)->SetShowCaption(v);
  Relayout();
}
std::string TExtendedToolGroup::GetMenuName() const { return menuName_.empty() ? caption_ : menuName_; }
void TExtendedToolGroup::SetMenuName(const std::string& v) { menuName_ = v; }
bool TExtendedToolGroup::GetAutoDock() const { return form_ && autoDock_; }
void TExtendedToolGroup::SetAutoDock(bool v) { autoDock_ = v; }

// --- commands ---

void TExtendedToolGroup::SetNewImage(const std::string& fileName) {
  if (images_) images_->AddFile(fileName);
}

void TExtendedToolGroup::SetNewScriptAction(const std::string&) {
  if (!actions_ || !ToolBar()) return;
  auto a = std::make_unique<TScriptAction>();
  a->DisableIfNoHandler = false;
  actual_ = actions_->Add(std::move(a));
  AddButton(actual_, false);
}

void TExtendedToolGroup::SetNewToolAction(const std::string&) {
  if (!actions_ || !ToolBar()) return;
  auto a = std::make_unique<TToolAction>();
  a->Name.clear();
  TToolAction* ta = a.get();
  const int32_t self = HandleOf(this);
  // Selecting is the form tool's business: the click only asks for it.
  a->OnExecute = [self, ta] {
    TElement* group = ElementByHandle(self);
    if (group) PostToOwners(group, MessageCode::ActivateImageTool, ta->GetTool());
  };
  actual_ = actions_->Add(std::move(a));
  AddButton(actual_, true);
}

void TExtendedToolGroup::SetNewSeparator(const std::string& text) {
  IControl* bar = ToolBar();
  if (!bar || bar->Kind() != ControlKind::ToolBar) return;
  IControl* separator =
      WidgetFactory().CreateControl(ControlKind::ToolButton, text == "|" ? kDividerName : kSeparatorName, bar);
  separator->SetEnabled(false);
  separator->SetVisible(true);
  Relayout();
}

void TExtendedToolGroup::SetFindActionName(const std::string& name) {
  actual_ = actions_ ? actions_->Find(name) : nullptr;
}

// --- the current action ---

bool TExtendedToolGroup::GetActualVisible() const { return actual_ && actual_->Visible(); }
void TExtendedToolGroup::SetActualVisible(bool v) {
  if (!actual_) return;
  actual_->SetVisible(v);
  Relayout();
}

std::string TExtendedToolGroup::GetActualScript() const { return ScriptOfAction(actual_); }
void TExtendedToolGroup::SetActualScript(const std::string& v) { SetScriptOfAction(actual_, v); }

TTool* TExtendedToolGroup::GetActualTool() const { return ToolOfAction(actual_); }
void TExtendedToolGroup::SetActualTool(TTool* t) { SetToolOfAction(actual_, t); }

int32_t TExtendedToolGroup::GetActualImageIndex() const { return actual_ ? actual_->ImageIndex() : -1; }
void TExtendedToolGroup::SetActualImageIndex(int32_t v) {
  if (!actual_) return;
  actual_->SetImageIndex(v);
  Relayout();
}

// Reading gives the action's component name, not its caption.
std::string TExtendedToolGroup::GetActualCaption() const { return actual_ ? actual_->Name : std::string(); }
void TExtendedToolGroup::SetActualCaption(const std::string& v) {
  if (!actual_) return;
  actual_->SetCaption(v);
  Relayout();
}

std::string TExtendedToolGroup::GetActualHint() const { return actual_ ? actual_->Hint() : std::string(); }
void TExtendedToolGroup::SetActualHint(const std::string& v) {
  if (actual_) actual_->SetHint(v);
}

std::string TExtendedToolGroup::GetActualShortCut() const {
  return actual_ ? ShortCutToText(actual_->ShortCut()) : std::string();
}
void TExtendedToolGroup::SetActualShortCut(const std::string& v) {
  if (actual_) actual_->SetShortCut(TextToShortCut(v));
}

// --- filling ---

void TExtendedToolGroup::HandleMessage(TFenraMessage*& msg, bool& handled) {
  handled = false;
  if (!msg) return;
  HandleByOwners(this, msg, handled);
}

void TExtendedToolGroup::AddImagesOfModel(TToolModel* model) {
  if (!model || model->GetNoImages()) return;
  TStringListElement* list = model->GetImages();
  for (int i = 0; i < list->GetCount(); ++i) {
    const std::string file = list->GetValue(i);
    if (!images_) return;
    // The first picture that cannot be read ends the list.
    if (!images_->AddFile(file)) return;
  }
}

void TExtendedToolGroup::AddToolButton(TTool* tool) {
  if (!tool) return;
  AddTool(tool);
  TToolModel* model = tool->GetSelfModel();
  if (!model) return;
  SetNewToolAction("");
  SetActualTool(tool);
  SetActualCaption(model->Alias);
  SetActualHint(model->Comment);
  SetActualImageIndex(model->ImageIndex);
  SetActualShortCut(model->ShortCut);
}

void TExtendedToolGroup::FillFromTechnology(TTool* technology) {
  auto* tech = technology ? technology->As<TTechnology>() : nullptr;
  if (!tech || tech->GetNoTools() || !tech->GetSelfModel()) return;
  AddImagesOfModel(tech->GetSelfModel());
  // Looked up by handle: adding a button runs no user code, but the list
  // is the technology's and may change under a tool's AddTool.
  std::vector<int32_t> tools;
  for (int i = 0; i < tech->ToolCount(); ++i)
    if (TTool* t = tech->GetTool(i)) tools.push_back(HandleOf(t));
  for (int32_t h : tools) {
    TElement* e = ElementByHandle(h);
    if (auto* t = e ? e->As<TTool>() : nullptr) AddToolButton(t);
  }
}

void TExtendedToolGroup::LoadFromModel() {
  TToolModel* model = GetSelfModel();
  if (!model) return;
  TControlTool::LoadFromModel();
  AddImagesOfModel(model);
}

TTool* TExtendedToolGroup::CreateToolByModel(TToolModel* model) {
  if (!model) return nullptr;
  const std::string name = model->GetName();
  if (name == "." || name == "|") {
    SetNewSeparator(name);
    return nullptr;
  }
  TTool* tool = TControlTool::CreateToolByModel(model);
  if (!tool) return nullptr;
  if (tool->As<TControlTool>()) return tool;
  if (auto* frame = tool->As<TFenraFrame>()) {
    if (TElement* up = FindUpByClass(TExtendedFormTool::StaticClass()))
      if (auto* form = up->As<TExtendedFormTool>()) frame->SetDevice(form->GetDevice());
    return tool;
  }
  SetNewToolAction("");
  SetActualTool(tool);
  SetActualCaption(model->Alias);
  SetActualHint(model->Comment);
  SetActualImageIndex(model->ImageIndex);
  return tool;
}

void TExtendedToolGroup::SetAlign(int32_t align) {
  if (align == align_) return;
  IControl* bar = ToolBar();
  IForm* form = GetForm();
  if (bar && form) {
    const char* target = nullptr;
    switch (static_cast<TAlign>(align)) {
      case TAlign::alTop: target = "TopBar"; break;
      case TAlign::alBottom: target = "BottomBar"; break;
      case TAlign::alLeft: target = "LeftBar"; break;
      case TAlign::alRight: target = "RightBar"; break;
      default: break;
    }
    if (target) {
      if (IControl* container = form->FindControl(target); container && container != bar->Parent()) {
        IControl* old = bar->Parent();
        bar->SetParent(container);
        ArrangeToolBars(old);
      }
    }
  }
  // Inside a bar container the bars are placed in a row or column; the
  // alignment is remembered for scripts that read it.
  align_ = align;
  Relayout();
}

void TExtendedToolGroup::ClearGroup() {
  if (IControl* bar = ToolBar(); bar && bar->Kind() == ControlKind::ToolBar) {
    const bool captions = showCaptions_;
    showCaptions_ = false;
    while (bar->ChildCount() > 0) bar->Child(bar->ChildCount() - 1)->Destroy();
    showCaptions_ = captions;
  }
  actual_ = nullptr;
  if (actions_) actions_->Clear();
  if (images_) images_->Clear();
  if (TTools* list = GetTools()) list->FreeAll();
  SetActiveTool(nullptr);
  Relayout();
}

// ---------------------------------------------------------------------------

SULKA_DEFINE_CLASS(TMenuGroup, "t_ExtendedFormTool") {}

void TMenuGroup::AttachToForm(IForm* form) {
  SetForm(form);
  if (!form) return;
  if (IControl* bar = form->FindControl("MenuBar")) SetControl(bar);
}

void RegisterToolGroupModule() {
  RegisterElementClass(TExtendedToolGroup::StaticClass());
  RegisterElementClass(TMenuGroup::StaticClass());
}

}  // namespace sulka
