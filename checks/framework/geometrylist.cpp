/*
 * Keeps a small window that lists the children of the input entity and moves the map window to the
 * one chosen. SetInput makes the entity a child of the tool and calls FillList, which stores the
 * children's handles and, once CreateForm has built the window, shows numbered captions in the
 * same order. DoIt makes the window visible along with buttons for the tools that are set. List
 * and button events look the tool up by handle and go on to ChooseEntry or PressButton. Since
 * entries are handles, an element freed meanwhile comes back as null instead of a dangling
 * pointer.
 */
#include "checks/framework/geometrylist.h"

#include <string>
#include <vector>

#include "core/base/numtext.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/message.h"
#include "core/elements/messagecodes.h"
#include "core/elements/owned.h"
#include "geometry/rectentity.h"
#include "platform/ui.h"
#include "shell/graphicform.h"
#include "ui/widgets.h"

namespace sulka {

namespace {

constexpr const char* kUnit = "C_GeometryList";
constexpr int32_t kWidth = 212;
constexpr int32_t kHeight = 332;
constexpr int32_t kPanelHeight = 33;
// The room around an element the map window shows.
constexpr double kMargin = 10;

// Null both when the element is gone and when it is of another class, so one test at the caller
// covers both.
template <class T> T* ByHandle(int32_t handle) {
  TElement* e = ElementByHandle(handle);
  return e ? e->As<T>() : nullptr;
}

}  // namespace

TGraphicForm* TGeometryListForm::GetGraphicForm() const {
  TElement* e = graphicForm_.get();
  return e ? e->As<TGraphicForm>() : nullptr;
}

void TGeometryListForm::SetGraphicForm(TGraphicForm* form) { graphicForm_ = form; }

// Captions already in the window keep the old text until FillList runs again.
void TGeometryListForm::SetText(const std::string& text) { text_ = text; }

void TGeometryListForm::SetInput(TElement* e) {
  TElement* old = GetInput();
  // Only a previous input that is still a child is taken out; setting the same entity again leaves
  // it in place and just refills the list.
  if (old && old != e && IndexOf(old) >= 0) SetElementToRemove(old);
  TFormTool::SetInput(e);
  // The IndexOf test keeps an entity that is already a child from being added a second time.
  if (e && IndexOf(e) < 0) SetNextElement(e);
  FillList();
}

void TGeometryListForm::SetB1Tool(TTool* tool) {
  b1_ = tool;
  // A null tool only clears the reference; nothing is then added to the tool list.
  if (tool) AddTool(tool);
}

void TGeometryListForm::SetB2Tool(TTool* tool) {
  b2_ = tool;
  if (tool) AddTool(tool);
}

void TGeometryListForm::CreateForm() {
  IForm* f = WidgetFactory().CreateForm("GeometryList_Form");
  if (!f) return;
  f->SetCaption("GeometryList_Form");
  f->SetStayOnTop(true);
  // Placed by the window system, which centres a new window on the screen.
  f->SetClientSize(kWidth, kHeight);
  // The panel takes the bottom 33 of 332 units, from 299 down. It and its buttons start hidden,
  // and DoIt shows them only when a tool is set.
  IControl* panel = CreateControlAt(ControlKind::Panel, "Panel", f, 0, kHeight - kPanelHeight, kWidth, kPanelHeight);
  panel->SetAlign(TAlign::alBottom);
  panel->SetVisible(false);
  IControl* b1 = CreateControlAt(ControlKind::Button, "b_1", panel, 4, 4, 100, 25);
  // Two buttons of 100 at 4 and 108 end at 208, leaving the same margin of 4 on the right of the
  // 212 wide panel.
  IControl* b2 = CreateControlAt(ControlKind::Button, "b_2", panel, 108, 4, 100, 25);
  b1->SetVisible(false);
  b2->SetVisible(false);
  IControl* list = CreateControlAt(ControlKind::ListBox, "List", f, 0, 0, kWidth, kHeight - kPanelHeight);
  list->SetAlign(TAlign::alClient);
  f->SetTool(this);
  ConnectFormEvents(f);
  // The handlers find the tool by handle: a button's tool may free it.
  const int32_t self = HandleOf(this);
  list->OnChange = [self] {
    auto* tool = ByHandle<TGeometryListForm>(self);
    // SetItems and SetItemIndex in FillList could raise this event; the flag keeps a refill from
    // moving the map.
    if (!tool || tool->filling_) return;
    IForm* form = tool->GetForm();
    IControl* l = form ? form->FindControl("List") : nullptr;
    if (l) tool->ChooseEntry(l->ItemIndex());
  };
  b1->OnClick = [self] {
    if (auto* tool = ByHandle<TGeometryListForm>(self)) tool->PressButton(1);
  };
  b2->OnClick = [self] {
    if (auto* tool = ByHandle<TGeometryListForm>(self)) tool->PressButton(2);
  };
  // Must come before FillList, which finds the list box through GetForm.
  SetForm(f);
  FillList();
}

void TGeometryListForm::FormClose() {
  // The window closes; the tool is asked to close once the event is over.
  PostMessageTo(this, MessageCode::Close, this, nullptr);
}

void TGeometryListForm::DoIt() {
  IForm* f = GetForm();
  if (!f) return;
  f->SetVisible(true);
  bool any = false;
  const std::pair<const char*, TTool*> buttons[] = {{"b_1", GetB1Tool()}, {"b_2", GetB2Tool()}};
  for (const auto& [name, tool] : buttons) {
    if (!tool) continue;
    // One tool is enough to show the panel. A missing tool's button stays hidden.
    any = true;
    if (IControl* b = f->FindControl(name)) {
      b->SetCaption(tool->GetName());
      b->SetVisible(true);
    }
  }
  if (IControl* panel = f->FindControl("Panel"); panel && any) panel->SetVisible(true);
}

void TGeometryListForm::FillList() {
  // Entries are rebuilt even when no window exists, so EntryElement works without one.
  entries_.clear();
  std::vector<std::string> captions;
  if (TEntity* entity = GetInput() ? GetInput()->AsEntity() : nullptr) {
    const std::vector<TElement*>& children = entity->ChildElements();
    captions.reserve(children.size());
    entries_.reserve(children.size());
    for (size_t i = 0; i < children.size(); ++i) {
      // Numbering starts at 1: the second child with the text "Area" is shown as "2.Area".
      captions.push_back(IntToStr(static_cast<int64_t>(i + 1)) + "." + text_);
      entries_.push_back(HandleOf(children[i]));
    }
  }
  IForm* f = GetForm();
  IControl* list = f ? f->FindControl("List") : nullptr;
  if (!list) return;
  filling_ = true;
  list->SetItems(captions);
  // Nothing is selected after a refill, because an old index could now stand for another element.
  list->SetItemIndex(-1);
  filling_ = false;
}

int TGeometryListForm::EntryCount() { return static_cast<int>(entries_.size()); }

std::string TGeometryListForm::EntryCaption(int index) {
  IForm* f = GetForm();
  IControl* list = f ? f->FindControl("List") : nullptr;
  if (!list) return {};
  // Read from the window rather than from entries_, so without a window the caption is empty
  // although EntryCount may not be 0.
  const std::vector<std::string> items = list->Items();
  return index >= 0 && index < static_cast<int>(items.size()) ? items[static_cast<size_t>(index)] : std::string();
}

TElement* TGeometryListForm::EntryElement(int index) const {
  if (index < 0 || index >= static_cast<int>(entries_.size())) return nullptr;
  return ElementByHandle(entries_[static_cast<size_t>(index)]);
}

void TGeometryListForm::ChooseEntry(int index) {
  TGraphicForm* map = GetGraphicForm();
  // An index of -1, a freed element and an element without a box all end here as null, and the map
  // stays as it is.
  auto* element = EntryElement(index) ? EntryElement(index)->As<TRectEntity>() : nullptr;
  if (!map || !element) return;
  // A temporary box carries the widened bounds: an element from 0 to 50 gives -10 to 60. It lives
  // until the method returns, so it still exists while the pending messages run.
  auto rect = MakeOwned<TRectEntity>();
  rect->SetBounds({element->GetMinX() - kMargin, element->GetMinY() - kMargin, element->GetMaxX() + kMargin,
                   element->GetMaxY() + kMargin});
  map->SetElementForProjection(rect.get());
  // Messages can free the tool, so no member is used after them.
  MessagePump().ProcessMessages();
}

void TGeometryListForm::PressButton(int which) {
  TTool* tool = which == 1 ? GetB1Tool() : which == 2 ? GetB2Tool() : nullptr;
  if (!tool) return;
  // Taken before DoIt, because afterwards this may no longer point to a live object.
  const int32_t self = HandleOf(this);
  tool->DoIt();
  // The tool may have freed the list window's tool with it.
  if (auto* me = ByHandle<TGeometryListForm>(self)) me->FillList();
}

SULKA_DEFINE_CLASS(TGeometryListForm, kUnit) {
  using C = TGeometryListForm;
  b.Object<TGraphicForm, &C::GetGraphicForm, &C::SetGraphicForm>("GraphicForm").Never();
  b.String<&C::GetText, &C::SetText>("Text");
  b.Object<TTool, &C::GetB1Tool, &C::SetB1Tool>("B1Tool").Never();
  b.Object<TTool, &C::GetB2Tool, &C::SetB2Tool>("B2Tool").Never();
}

void RegisterGeometryListModule() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(TGeometryListForm::StaticClass());
}

}  // namespace sulka
