/*
 * Wraps the widget kit's controls as elements with published properties. Each CreateControl makes
 * its control through Make and sets its starting look, after which the accessors mostly read and
 * write the control itself, so getters need a fallback for a tool without one. Clicks go through
 * Hook, which finds the tool by handle and posts its script as a message. The list controls also
 * keep the handles of the input's children in row order; SetInput fills them, and selection and
 * check marks are translated between rows and elements through them.
 */
#include "shell/controlelements.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "core/base/exceptions.h"
#include "core/base/fileio.h"
#include "core/base/paths.h"
#include "core/base/text.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/message.h"
#include "core/elements/messagecodes.h"
#include "render/drawing/interpret.h"
#include "render/drawing/interpretscript.h"

namespace sulka {

namespace {

constexpr const char* kUnit = "t_FenraControlElements";

// The control of the tool's kind, made without a parent.
IControl* Make(TControlTool* tool, ControlKind kind) {
  // The tool is handed the result even when it is null, so each caller tests the returned pointer
  // before setting bounds or handlers.
  IControl* c = WidgetFactory().CreateControl(kind, tool->GetName(), nullptr);
  tool->SetControl(c);
  return c;
}

// Posts the hook of the tool found by handle; the member names the hook.
template <class T>
std::function<void()> Hook(T* tool, std::string T::*hook) {
  // The closure keeps a handle and not the pointer, so a click that comes after the tool is freed
  // finds nothing and does nothing. The script text is read at the click, so a script assigned
  // after the control was made is the one that is posted.
  const int32_t handle = HandleOf(tool);
  return [handle, hook] {
    TElement* e = ElementByHandle(handle);
    if (T* t = e ? e->template As<T>() : nullptr) PostHookScript(t, t->*hook);
  };
}

}  // namespace

// The order gives the values: SetAllignment takes 0 for left and 1 for right.
const EnumType& LeftRightType() {
  static const EnumType t{"TLeftRight", {"taLeftJustify", "taRightJustify"}};
  return t;
}

// The positions double as bits: 1 is horizontal, 2 is vertical, and both together make 3.
const EnumType& ScrollStyleType() {
  static const EnumType t{"TScrollStyle", {"ssNone", "ssHorizontal", "ssVertical", "ssBoth"}};
  return t;
}

// An empty script means that no hook is set, and nothing is posted. Otherwise the text is sent as
// a RunScriptFile message and is not run inside the click handler.
void PostHookScript(TElement* from, const std::string& script) {
  if (!from || script.empty()) return;
  PostText(from, MessageCode::RunScriptFile, script);
}

// ---------------------------------------------------------------------------
// Button, label, panel, scroll box, splitter

SULKA_DEFINE_CLASS(TFenra_Button, kUnit) {
  // Naming the member twice publishes the field directly, for reading and writing, with no
  // accessor between.
  b.String<&TFenra_Button::OnClickScript, &TFenra_Button::OnClickScript>("OnClickScript");
}

std::string TFenra_Button::GetCaption() {
  IControl* c = GetControl();
  return c ? c->Caption() : std::string();
}

void TFenra_Button::SetCaption(const std::string& text) {
  if (IControl* c = GetControl()) c->SetCaption(text);
}

void TFenra_Button::CreateControl() {
  if (IControl* c = Make(this, ControlKind::Button)) {
    c->SetBounds(0, 0, 75, 25);
    c->OnClick = Hook(this, &TFenra_Button::OnClickScript);
  }
}

SULKA_DEFINE_CLASS(TFenra_Label, kUnit) {}

bool TFenra_Label::GetAutoSize() {
  IControl* c = GetControl();
  return c && c->AutoSize();
}

void TFenra_Label::SetAutoSize(bool v) {
  if (IControl* c = GetControl()) c->SetAutoSize(v);
}

std::string TFenra_Label::GetCaption() {
  IControl* c = GetControl();
  return c ? c->Caption() : std::string();
}

void TFenra_Label::SetCaption(const std::string& text) {
  if (IControl* c = GetControl()) c->SetCaption(text);
}

void TFenra_Label::CreateControl() {
  if (IControl* c = Make(this, ControlKind::Label)) {
    c->SetBounds(0, 0, 65, 13);
    // The bounds above are only a starting size; from here on the label fits itself to its
    // caption.
    c->SetAutoSize(true);
  }
}

SULKA_DEFINE_CLASS(TFenra_Panel, kUnit) {
  b.String<&TFenra_Panel::OnClickScript, &TFenra_Panel::OnClickScript>("OnClickScript");
}

int32_t TFenra_Panel::GetColor() {
  IControl* c = GetControl();
  return c ? c->Color() : 0;
}

void TFenra_Panel::SetColor(int32_t v) {
  if (IControl* c = GetControl()) c->SetColor(v);
}

void TFenra_Panel::CreateControl() {
  if (IControl* c = Make(this, ControlKind::Panel)) {
    c->SetBounds(0, 0, 185, 41);
    c->OnClick = Hook(this, &TFenra_Panel::OnClickScript);
  }
}

SULKA_DEFINE_CLASS(TFenra_ScrollBox, kUnit) {
  b.Boolean<&TFenra_ScrollBox::GetAutoScroll, &TFenra_ScrollBox::SetAutoScroll>("AutoScroll");
  b.Boolean<&TFenra_ScrollBox::GetHoriz, &TFenra_ScrollBox::SetHoriz>("Horiz");
  b.Boolean<&TFenra_ScrollBox::GetVert, &TFenra_ScrollBox::SetVert>("Vert");
}

int32_t TFenra_ScrollBox::GetColor() {
  IControl* c = GetControl();
  return c ? c->Color() : 0;
}

void TFenra_ScrollBox::SetColor(int32_t v) {
  if (IControl* c = GetControl()) c->SetColor(v);
}

void TFenra_ScrollBox::CreateControl() {
  if (IControl* c = Make(this, ControlKind::ScrollBox)) {
    c->SetBounds(0, 0, 185, 41);
    c->SetAutoScroll(true);
    // Both bars, the sum of the two bits that Bar tests and SetBar changes.
    c->SetScrollBars(3);
  }
}

bool TFenra_ScrollBox::GetAutoScroll() {
  IControl* c = GetControl();
  return c && c->AutoScroll();
}

void TFenra_ScrollBox::SetAutoScroll(bool v) {
  if (IControl* c = GetControl()) c->SetAutoScroll(v);
}

bool TFenra_ScrollBox::Bar(int32_t bit) {
  IControl* c = GetControl();
  return c && (c->ScrollBars() & bit) != 0;
}

// Changes one bar and keeps the other: with both shown (3), turning bit 1 off gives 3 & ~1 = 2,
// which leaves the vertical bar.
void TFenra_ScrollBox::SetBar(int32_t bit, bool on) {
  if (IControl* c = GetControl()) c->SetScrollBars(on ? (c->ScrollBars() | bit) : (c->ScrollBars() & ~bit));
}

SULKA_DEFINE_CLASS(TFenra_Splitter, kUnit) {}

void TFenra_Splitter::CreateControl() {
  if (IControl* c = Make(this, ControlKind::Splitter)) {
    c->SetBounds(0, 0, 3, 100);
    // Docked to the left, it is an upright bar 3 wide.
    c->SetAlign(TAlign::alLeft);
  }
}

// ---------------------------------------------------------------------------
// List controls

void TFenraListControl::SetInput(TElement* e) {
  TControlTool::SetInput(e);
  // Cleared before the control is tested, so a tool without a control holds no rows of an earlier
  // input.
  items_.clear();
  IControl* c = GetControl();
  if (!c) return;
  std::vector<std::string> texts;
  std::vector<bool> marks;
  // An input that is no container, or no input at all, leaves this null and the list is emptied.
  TEntity* entity = e ? e->AsEntity() : nullptr;
  if (entity) {
    for (TElement* child : entity->ChildElements()) {
      // A null child is skipped in all three lists at once. They must stay in step, because row i
      // of the control stands for items_[i].
      if (!child) continue;
      // Handles are kept, not pointers: the input owns its children and may free one while its row
      // is still shown.
      items_.push_back(HandleOf(child));
      // The layers of one file all bear its name: they show what they hold.
      const auto* layer = child->As<TInterpretLayer>();
      texts.push_back(layer ? InterpretLayerCaption(*layer) : child->GetName());
      marks.push_back(FillMark(child));
    }
  }
  // The rows must exist before marks and a selection can be put on them, so this call comes first.
  c->SetItems(texts);
  for (size_t i = 0; i < marks.size(); ++i)
    if (marks[i]) c->SetItemChecked(static_cast<int32_t>(i), true);
  // A new input does not keep the old selection: the first row is selected if the class wants that
  // and there is one, otherwise none.
  c->SetItemIndex(!items_.empty() && SelectsFirst() ? 0 : -1);
}

// Null means either an index outside the rows or an element freed since SetInput; callers have to
// expect both.
TElement* TFenraListControl::ItemElement(int32_t index) const {
  if (index < 0 || index >= ItemCount()) return nullptr;
  return ElementByHandle(items_[static_cast<size_t>(index)]);
}

// Throws rather than returning null, both when no row is selected (index -1) and when the selected
// row's element has been freed. Code that only wants to look has to be ready for the exception.
TElement* TFenraListControl::GetSelectedElement() {
  IControl* c = GetControl();
  const int32_t index = c ? c->ItemIndex() : -1;
  TElement* e = ItemElement(index);
  if (!e) throw EListError("Není vybrána žádná položka seznamu (index " + std::to_string(index) + ")");
  return e;
}

void TFenraListControl::SetSelectedElement(TElement* e) {
  IControl* c = GetControl();
  if (!c) return;
  int32_t found = -1;
  // The test of e matters: rows of freed elements also give null, so a null argument would
  // otherwise match one of them. Null or an element not in the list ends as -1, which clears the
  // selection.
  for (int32_t i = 0; e && i < ItemCount() && found < 0; ++i)
    if (ItemElement(i) == e) found = i;
  c->SetItemIndex(found);
}

int32_t TFenraListControl::GetColor() {
  // A class that takes no colour is treated as if it had no control: it reads 0 and ignores
  // writes.
  IControl* c = TakesColor() ? GetControl() : nullptr;
  return c ? c->Color() : 0;
}

void TFenraListControl::SetColor(int32_t v) {
  if (IControl* c = TakesColor() ? GetControl() : nullptr) c->SetColor(v);
}

// Makes the list on first use as a child of the tool and stores it in the caller's member through
// the reference. Later calls empty and return the same object, so a list obtained earlier changes
// with the next read.
TOwnerEntity* TFenraListControl::FreshList(const char* name, TOwnerEntity*& held) {
  if (!held) {
    held = new TOwnerEntity();
    held->SetName(name);
    SetNextElement(held);
  }
  // Emptying drops only the list's hold: the elements belong to the input.
  while (held->GetCount() > 0) held->DeleteElement(held->GetCount() - 1);
  return held;
}

// Rebuilt from the control at each read, in row order. Rows whose element has been freed are left
// out, and without a control the list is empty.
TOwnerEntity* TFenraListControl::GetSelectedElements() {
  TOwnerEntity* list = FreshList("ListBox_Select", selected_);
  IControl* c = GetControl();
  for (int32_t i = 0; c && i < ItemCount(); ++i)
    if (c->ItemSelected(i))
      if (TElement* e = ItemElement(i)) list->SetNextElement(e);
  return list;
}

// The control takes both flags in one call, so each of the two setters keeps its own flag in the
// tool and passes on the pair.
void TFenraListControl::SetMultiSelect(bool v) {
  multiSelect_ = v;
  if (IControl* c = GetControl()) c->SetMultiSelect(multiSelect_, extendedSelect_);
}

void TFenraListControl::SetExtendedSelect(bool v) {
  extendedSelect_ = v;
  if (IControl* c = GetControl()) c->SetMultiSelect(multiSelect_, extendedSelect_);
}

void TFenraListControl::Destroying() {
  // The lists only refer to the input's elements: they are let go before
  // the tool frees its children.
  for (TOwnerEntity* list : {selected_, checked_})
    if (list)
      while (list->GetCount() > 0) list->DeleteElement(list->GetCount() - 1);
  TControlTool::Destroying();
}

SULKA_DEFINE_CLASS(TFenra_ComboBox, kUnit) {
  b.Object<TElement, &TFenra_ComboBox::GetSelectedElement, &TFenra_ComboBox::SetSelectedElement>("SelectedElement");
  b.Integer<&TFenra_ComboBox::DropDownCount, &TFenra_ComboBox::DropDownCount>("DropDownCount");
  b.String<&TFenra_ComboBox::GetText, &TFenra_ComboBox::SetText>("Text");
}

void TFenra_ComboBox::CreateControl() {
  if (IControl* c = Make(this, ControlKind::ComboBox)) c->SetBounds(0, 0, 145, 21);
}

// The text of a combo box is carried as the control's caption.
std::string TFenra_ComboBox::GetText() {
  IControl* c = GetControl();
  return c ? c->Caption() : std::string();
}

void TFenra_ComboBox::SetText(const std::string& v) {
  if (IControl* c = GetControl()) c->SetCaption(v);
}

SULKA_DEFINE_CLASS(TFenra_ListBox, kUnit) {
  b.Object<TElement, &TFenra_ListBox::GetSelectedElement, &TFenra_ListBox::SetSelectedElement>("SelectedElement");
  // Without a setter the property is read only; the selection as a whole is not assignable.
  b.Object<TOwnerEntity, &TFenra_ListBox::GetSelectedElements>("SelectedElements");
  b.Boolean<&TFenra_ListBox::GetExtendedSelect, &TFenra_ListBox::SetExtendedSelect>("ExtendedSelect");
  b.Boolean<&TFenra_ListBox::GetMultiSelect, &TFenra_ListBox::SetMultiSelect>("MultiSelect");
  b.String<&TFenra_ListBox::OnClickScript, &TFenra_ListBox::OnClickScript>("OnClickScript");
}

void TFenra_ListBox::CreateControl() {
  if (IControl* c = Make(this, ControlKind::ListBox)) {
    c->SetBounds(0, 0, 121, 97);
    c->OnClick = Hook(this, &TFenra_ListBox::OnClickScript);
  }
}

SULKA_DEFINE_CLASS(TFenra_CheckListBox, kUnit) {
  using C = TFenra_CheckListBox;
  b.Object<TElement, &C::GetSelectedElement, &C::SetSelectedElement>("SelectedElement");
  b.Object<TOwnerEntity, &C::GetSelectedElements>("SelectedElements");
  // Stored only once the list is there: read, it is made as a child, after
  // an object file has listed the children.
  b.Object<TOwnerEntity, &C::GetCheckedElements, &C::SetCheckedElements>("CheckedElements")
      .StoredIf([](const TElement& e) { return static_cast<const C&>(e).checked_ != nullptr; });
  b.Boolean<&C::GetSelectedIsChecked, &C::SetSelectedIsChecked>("SelectedIsChecked");
  b.String<&C::GetCheckedString, &C::SetCheckedString>("CheckedString");
  b.Boolean<&C::GetMultiSelect, &C::SetMultiSelect>("MultiSelect");
  // With no getter this works as a command: writing it marks or unmarks all rows.
  b.Boolean<nullptr, &C::SetCheckAll>("CheckAll");
  b.Boolean<&C::CheckByProperty, &C::CheckByProperty>("CheckByProperty");
  b.Boolean<&C::CHeckByPropertyReverse, &C::CHeckByPropertyReverse>("CHeckByPropertyReverse");
  b.String<&C::CheckPropertyName, &C::CheckPropertyName>("CheckPropertyName");
  b.String<&C::OnClickScript, &C::OnClickScript>("OnClickScript");
  b.String<&C::OnClickCheckScript, &C::OnClickCheckScript>("OnClickCheckScript");
}

void TFenra_CheckListBox::CreateControl() {
  if (IControl* c = Make(this, ControlKind::ListBox)) {
    c->SetBounds(0, 0, 121, 97);
    c->SetCheckMarks(true);
    c->OnClick = Hook(this, &TFenra_CheckListBox::OnClickScript);
    const std::function<void()> checked = Hook(this, &TFenra_CheckListBox::OnClickCheckScript);
    // The control passes a row number, which the hook does not need, so a small adapter drops it.
    c->OnClickCheck = [checked](int32_t) { checked(); };
  }
}

// Gives the starting mark of a row for SetInput. The comparison inverts the property when the
// reverse flag is set: true with reverse off marks the row, true with reverse on does not, and
// false with reverse on does. Without CheckByProperty the rows start unmarked.
bool TFenra_CheckListBox::FillMark(TElement* child) const {
  if (!CheckByProperty) return false;
  return child->GetPropertyBoolean(CheckPropertyName) != CHeckByPropertyReverse;
}

TOwnerEntity* TFenra_CheckListBox::GetCheckedElements() {
  TOwnerEntity* list = FreshList("ListBox_Check", checked_);
  IControl* c = GetControl();
  for (int32_t i = 0; c && i < ItemCount(); ++i)
    if (c->ItemChecked(i))
      if (TElement* e = ItemElement(i)) list->SetNextElement(e);
  return list;
}

// Matches by name and not by identity, so the given list may hold other elements than the input's
// own. With rows A, B, C and names A, C, rows A and C get marked and B loses its mark. An empty
// list or an empty input changes nothing, so this is not a way to clear the marks; SetCheckAll is.
void TFenra_CheckListBox::SetCheckedElements(TElement* value) {
  TEntity* input = GetInput() ? GetInput()->AsEntity() : nullptr;
  TEntity* names = value ? value->AsEntity() : nullptr;
  IControl* c = GetControl();
  if (!c || !input || input->GetCount() == 0 || !names || names->GetCount() == 0) return;
  for (int32_t i = 0; i < ItemCount(); ++i) {
    TElement* e = ItemElement(i);
    c->SetItemChecked(i, e && names->FindElementByName(e->GetName()) != nullptr);
  }
}

// False also when no row is selected; the index has to be tested first because it is then -1.
bool TFenra_CheckListBox::GetSelectedIsChecked() {
  IControl* c = GetControl();
  return c && c->ItemIndex() >= 0 && c->ItemChecked(c->ItemIndex());
}

void TFenra_CheckListBox::SetSelectedIsChecked(bool v) {
  // Nothing selected: there is no mark to set.
  if (IControl* c = GetControl(); c && c->ItemIndex() >= 0) c->SetItemChecked(c->ItemIndex(), v);
}

// Goes through GetCheckedElements, so reading the string also refills that shared list. Rows A and
// C marked give "A,C", and no marks give an empty string.
std::string TFenra_CheckListBox::GetCheckedString() {
  std::string out;
  TOwnerEntity* list = GetCheckedElements();
  for (TElement* e : list->Children()) {
    if (!out.empty()) out += ',';
    out += e->GetName();
  }
  return out;
}

void TFenra_CheckListBox::SetCheckAll(bool v) {
  IControl* c = GetControl();
  for (int32_t i = 0; c && i < ItemCount(); ++i) c->SetItemChecked(i, v);
}

// ---------------------------------------------------------------------------
// Edit, check box, radio button, radio group

SULKA_DEFINE_CLASS(TFenra_Edit, kUnit) {
  b.String<&TFenra_Edit::GetText, &TFenra_Edit::SetText>("Text");
}

void TFenra_Edit::CreateControl() {
  if (IControl* c = Make(this, ControlKind::Edit)) c->SetBounds(0, 0, 121, 21);
}

std::string TFenra_Edit::GetText() {
  IControl* c = GetControl();
  return c ? c->Caption() : std::string();
}

void TFenra_Edit::SetText(const std::string& v) {
  if (IControl* c = GetControl()) c->SetCaption(v);
}

std::string TFenraMarkControl::GetCaption() {
  IControl* c = GetControl();
  return c ? c->Caption() : std::string();
}

void TFenraMarkControl::SetCaption(const std::string& text) {
  if (IControl* c = GetControl()) c->SetCaption(text);
}

bool TFenraMarkControl::GetChecked() {
  IControl* c = GetControl();
  return c && c->Checked();
}

void TFenraMarkControl::SetChecked(bool v) {
  if (IControl* c = GetControl()) c->SetChecked(v);
}

// Only left alignment reads as 0. Without a control the answer is 1, the same as a newly made
// check box or radio button has.
int32_t TFenraMarkControl::GetAllignment() {
  IControl* c = GetControl();
  return c && c->TextAlign() == TTextAlign::taLeftJustify ? 0 : 1;
}

void TFenraMarkControl::SetAllignment(int32_t v) {
  // The range is tested before the control, so a bad value throws even on a tool that has none.
  if (v < 0 || v > 1) throw EConvertError("Neplatné zarovnání " + std::to_string(v));
  if (IControl* c = GetControl()) c->SetTextAlign(v == 0 ? TTextAlign::taLeftJustify : TTextAlign::taRightJustify);
}

namespace {
// The mark's properties, published by each class that has one.
template <class C> void DescribeMark(ClassBuilder<C>& b) {
  // The word template is needed because the type of b depends on C; without it the < would be
  // parsed as a comparison.
  b.template Boolean<&C::GetChecked, &C::SetChecked>("Checked");
  b.template Enum<&C::GetAllignment, &C::SetAllignment>("Allignment", LeftRightType());
}
}  // namespace

SULKA_DEFINE_CLASS(TFenra_CheckBox, kUnit) {
  DescribeMark(b);
  b.String<&TFenra_CheckBox::OnClickScript, &TFenra_CheckBox::OnClickScript>("OnClickScript");
}

void TFenra_CheckBox::CreateControl() {
  if (IControl* c = Make(this, ControlKind::CheckBox)) {
    c->SetBounds(0, 0, 97, 17);
    // The caption stands right of the mark, as a new check box has it.
    c->SetTextAlign(TTextAlign::taRightJustify);
    c->OnClick = Hook(this, &TFenra_CheckBox::OnClickScript);
  }
}

SULKA_DEFINE_CLASS(TFenra_RadioButton, kUnit) { DescribeMark(b); }

void TFenra_RadioButton::CreateControl() {
  if (IControl* c = Make(this, ControlKind::RadioButton)) {
    c->SetBounds(0, 0, 113, 17);
    c->SetTextAlign(TTextAlign::taRightJustify);
  }
}

SULKA_DEFINE_CLASS(TFenra_RadioGroup, kUnit) {
  // Write only: each assignment appends one more item instead of replacing a value.
  b.String<nullptr, &TFenra_RadioGroup::SetNextItem>("NextItem");
  b.Integer<&TFenra_RadioGroup::GetItemIndex, &TFenra_RadioGroup::SetItemIndex>("ItemIndex");
  b.Integer<&TFenra_RadioGroup::GetColumns, &TFenra_RadioGroup::SetColumns>("Columns");
  b.String<&TFenra_RadioGroup::OnClickScript, &TFenra_RadioGroup::OnClickScript>("OnClickScript");
}

std::string TFenra_RadioGroup::GetCaption() {
  IControl* c = GetControl();
  return c ? c->Caption() : std::string();
}

void TFenra_RadioGroup::SetCaption(const std::string& text) {
  if (IControl* c = GetControl()) c->SetCaption(text);
}

void TFenra_RadioGroup::CreateControl() {
  if (IControl* c = Make(this, ControlKind::RadioGroup)) {
    c->SetBounds(0, 0, 185, 105);
    c->OnClick = Hook(this, &TFenra_RadioGroup::OnClickScript);
  }
}

void TFenra_RadioGroup::SetNextItem(const std::string& text) {
  IControl* c = GetControl();
  if (!c) return;
  // The selection is noted before the items are replaced and put back afterwards. Appending at the
  // end moves no earlier item, so the old index still names the same one.
  const int32_t index = c->ItemIndex();
  std::vector<std::string> items = c->Items();
  items.push_back(text);
  c->SetItems(items);
  if (index >= 0) c->SetItemIndex(index);
}

int32_t TFenra_RadioGroup::GetItemIndex() {
  IControl* c = GetControl();
  return c ? c->ItemIndex() : -1;
}

void TFenra_RadioGroup::SetItemIndex(int32_t v) {
  IControl* c = GetControl();
  if (!c) return;
  // With three items the values -1 to 2 are accepted, -1 meaning no selection. The cast to a
  // signed type is needed: against an unsigned size, -1 would turn into a huge number and be
  // refused.
  if (v < -1 || v >= static_cast<int32_t>(c->Items().size()))
    throw EListError("Položka " + std::to_string(v) + " ve skupině není");
  c->SetItemIndex(v);
}

int32_t TFenra_RadioGroup::GetColumns() {
  IControl* c = GetControl();
  return c ? c->Columns() : 1;
}

void TFenra_RadioGroup::SetColumns(int32_t v) {
  // Tested before the control is looked up, so a bad count throws in either case.
  if (v < 1 || v > 16) throw EConvertError("Neplatný počet sloupců " + std::to_string(v));
  if (IControl* c = GetControl()) c->SetColumns(v);
}

// ---------------------------------------------------------------------------
// String grid, memo, gauge

SULKA_DEFINE_CLASS(TFenra_StringGrid, kUnit) {}

void TFenra_StringGrid::CreateControl() {
  if (IControl* c = Make(this, ControlKind::Grid)) {
    c->SetBounds(0, 0, 320, 120);
    c->SetItems({"\t", "\t"});
  }
}

SULKA_DEFINE_CLASS(TFenra_Memo, kUnit) {
  using C = TFenra_Memo;
  // The properties without a getter act as commands: assigning one clears, appends, loads or
  // saves.
  b.Boolean<nullptr, &C::SetClearIt>("ClearIt");
  b.String<nullptr, &C::SetNextText>("NextText");
  b.String<&C::GetLastText, &C::SetLastText>("LastText");
  b.Enum<&C::GetScrollbars, &C::SetScrollbars>("Scrollbars", ScrollStyleType());
  b.Boolean<&C::GetWordWrap, &C::SetWordWrap>("WordWrap");
  b.String<nullptr, &C::SetLoadFromFile>("LoadFromFile");
  b.String<nullptr, &C::SetSaveToFile>("SaveToFile");
}

void TFenra_Memo::CreateControl() {
  if (IControl* c = Make(this, ControlKind::Memo)) {
    c->SetBounds(0, 0, 185, 89);
    c->SetScrollBars(0);
    c->SetWordWrap(true);
  }
}

// The value is ignored; assigning false clears the memo as well.
void TFenra_Memo::SetClearIt(bool) {
  if (IControl* c = GetControl()) c->SetItems({});
}

void TFenra_Memo::SetNextText(const std::string& line) {
  IControl* c = GetControl();
  if (!c) return;
  // Works on a copy of the lines and writes it back whole, so each added line costs as much as the
  // memo is long.
  std::vector<std::string> lines = c->Items();
  lines.push_back(line);
  c->SetItems(lines);
}

std::string TFenra_Memo::GetLastText() {
  IControl* c = GetControl();
  const std::vector<std::string> lines = c ? c->Items() : std::vector<std::string>();
  return lines.empty() ? std::string() : lines.back();
}

void TFenra_Memo::SetLastText(const std::string& line) {
  IControl* c = GetControl();
  if (!c) return;
  std::vector<std::string> lines = c->Items();
  // In an empty memo there is no last line to replace, so the text becomes the first one.
  if (lines.empty()) lines.push_back(line);
  else lines.back() = line;
  c->SetItems(lines);
}

int32_t TFenra_Memo::GetScrollbars() {
  IControl* c = GetControl();
  return c ? c->ScrollBars() : 0;
}

void TFenra_Memo::SetScrollbars(int32_t v) {
  if (IControl* c = GetControl()) c->SetScrollBars(v);
}

bool TFenra_Memo::GetWordWrap() {
  IControl* c = GetControl();
  return c && c->WordWrap();
}

void TFenra_Memo::SetWordWrap(bool v) {
  if (IControl* c = GetControl()) c->SetWordWrap(v);
}

// The file is read as Windows-1250 and held as UTF-8. The lines are set only after the reading has
// succeeded, so a missing or unreadable file throws and leaves the memo as it was. Without a
// control the file is not touched.
void TFenra_Memo::SetLoadFromFile(const std::string& fileName) {
  IControl* c = GetControl();
  if (!c) return;
  std::string bytes;
  if (fileName.empty() || !ReadRegularFile(ExpandPath(fileName), bytes))
    throw Exception("Soubor " + fileName + " nelze načíst");
  c->SetItems(SplitLines(Cp1250ToUtf8(bytes)));
}

void TFenra_Memo::SetSaveToFile(const std::string& fileName) {
  IControl* c = GetControl();
  if (!c) return;
  if (fileName.empty()) throw Exception("Chybí jméno souboru");
  std::string text;
  // Every line gets its line end, the last one too: "a" and "b" become "a\r\nb\r\n". An empty memo
  // yields an empty text.
  for (const std::string& line : c->Items()) text += line + "\r\n";
  ReplaceFileContents(ExpandPath(fileName), Utf8ToCp1250(text));
}

SULKA_DEFINE_CLASS(TFenra_Gauge, kUnit) {
  using C = TFenra_Gauge;
  b.Integer<&C::GetBackColor, &C::SetBackColor>("BackColor");
  b.Integer<&C::GetForeColor, &C::SetForeColor>("ForeColor");
  b.Integer<&C::GetMinValue, &C::SetMinValue>("MinValue");
  b.Integer<&C::GetMaxValue, &C::SetMaxValue>("MaxValue");
  b.Integer<&C::GetProgress, &C::SetProgress>("Progress");
}

void TFenra_Gauge::CreateControl() {
  if (IControl* c = Make(this, ControlKind::Gauge)) {
    c->SetBounds(0, 0, 100, 100);
    // White ground and black bar, over a range of 0 to 100.
    c->SetColor(0xFFFFFF);
    c->SetBarColor(0x000000);
    c->SetRange(0, 100);
  }
}

// The back colour is the control's own colour, while the fore colour is that of the bar.
int32_t TFenra_Gauge::GetBackColor() {
  IControl* c = GetControl();
  return c ? c->Color() : 0;
}

void TFenra_Gauge::SetBackColor(int32_t v) {
  if (IControl* c = GetControl()) c->SetColor(v);
}

int32_t TFenra_Gauge::GetForeColor() {
  IControl* c = GetControl();
  return c ? c->BarColor() : 0;
}

void TFenra_Gauge::SetForeColor(int32_t v) {
  if (IControl* c = GetControl()) c->SetBarColor(v);
}

int32_t TFenra_Gauge::GetMinValue() {
  IControl* c = GetControl();
  return c ? c->MinValue() : 0;
}

void TFenra_Gauge::SetMinValue(int32_t v) {
  IControl* c = GetControl();
  if (!c) return;
  // Tested against the present maximum, so the order of assignments matters: to go from 0..100 to
  // 200..300, set the maximum first, since a minimum of 200 would throw while the maximum is still
  // 100. Equal limits are accepted.
  if (v > c->MaxValue()) throw EConvertError("Nejmenší hodnota nad největší");
  c->SetRange(v, c->MaxValue());
}

int32_t TFenra_Gauge::GetMaxValue() {
  IControl* c = GetControl();
  return c ? c->MaxValue() : 0;
}

void TFenra_Gauge::SetMaxValue(int32_t v) {
  IControl* c = GetControl();
  if (!c) return;
  // The mirror of SetMinValue: to move the range below the present minimum, the minimum has to be
  // lowered first.
  if (v < c->MinValue()) throw EConvertError("Největší hodnota pod nejmenší");
  c->SetRange(c->MinValue(), v);
}

int32_t TFenra_Gauge::GetProgress() {
  IControl* c = GetControl();
  return c ? c->Value() : 0;
}

void TFenra_Gauge::SetProgress(int32_t v) {
  if (IControl* c = GetControl()) c->SetValue(v);
}

// ---------------------------------------------------------------------------

void RegisterControlElementsModule() {
  // Only the concrete controls are listed; TFenraListControl and TFenraMarkControl just share code
  // among them. A new control class needs a line here besides its SULKA_DEFINE_CLASS.
  RegisterElementClass(TFenra_Button::StaticClass());
  RegisterElementClass(TFenra_Label::StaticClass());
  RegisterElementClass(TFenra_Panel::StaticClass());
  RegisterElementClass(TFenra_ScrollBox::StaticClass());
  RegisterElementClass(TFenra_Splitter::StaticClass());
  RegisterElementClass(TFenra_ComboBox::StaticClass());
  RegisterElementClass(TFenra_ListBox::StaticClass());
  RegisterElementClass(TFenra_CheckListBox::StaticClass());
  RegisterElementClass(TFenra_Edit::StaticClass());
  RegisterElementClass(TFenra_CheckBox::StaticClass());
  RegisterElementClass(TFenra_RadioButton::StaticClass());
  RegisterElementClass(TFenra_RadioGroup::StaticClass());
  RegisterElementClass(TFenra_StringGrid::StaticClass());
  RegisterElementClass(TFenra_Memo::StaticClass());
  RegisterElementClass(TFenra_Gauge::StaticClass());
}

}  // namespace sulka
