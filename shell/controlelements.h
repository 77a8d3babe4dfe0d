#pragma once
// The control tools scripts build windows from: one tool per kind of
// control, each making its control when created, publishing its settings
// and running a script file for the user's events. A hook is a published
// text naming a script file (empty: none); the event posts one message 112
// with it, which the main tool runs with the tool as its ScriptSender.
//
// List controls show the children of their input, one item per child, the
// item carrying its element; the selected and checked elements are read
// into lists the tool holds as children ("ListBox_Select",
// "ListBox_Check"), which only refer to elements of the input.

#include <cstdint>
#include <string>
#include <vector>

#include "ui/formtool.h"

namespace sulka {

class TOwnerEntity;

const EnumType& LeftRightType();
const EnumType& ScrollStyleType();

// Posts message 112 naming the script from the tool; nothing for "".
void PostHookScript(TElement* from, const std::string& script);

class TFenra_Button : public TControlTool {
  SULKA_CLASS(TFenra_Button, TControlTool)
 public:
  TFenra_Button() = default;
  TControlFont* GetFont() override { return ControlFont(); }
  std::string GetCaption() override;
  void SetCaption(const std::string& text) override;
  void CreateControl() override;
  std::string OnClickScript;
};

class TFenra_Label : public TControlTool {
  SULKA_CLASS(TFenra_Label, TControlTool)
 public:
  TFenra_Label() = default;
  TControlFont* GetFont() override { return ControlFont(); }
  bool GetAutoSize() override;
  void SetAutoSize(bool v) override;
  std::string GetCaption() override;
  void SetCaption(const std::string& text) override;
  void CreateControl() override;
};

class TFenra_Panel : public TControlTool {
  SULKA_CLASS(TFenra_Panel, TControlTool)
 public:
  TFenra_Panel() = default;
  TControlFont* GetFont() override { return ControlFont(); }
  int32_t GetColor() override;
  void SetColor(int32_t c) override;
  void CreateControl() override;
  std::string OnClickScript;
};

class TFenra_ScrollBox : public TControlTool {
  SULKA_CLASS(TFenra_ScrollBox, TControlTool)
 public:
  TFenra_ScrollBox() = default;
  TControlFont* GetFont() override { return ControlFont(); }
  int32_t GetColor() override;
  void SetColor(int32_t c) override;
  void CreateControl() override;
  bool GetAutoScroll();
  void SetAutoScroll(bool v);
  bool GetHoriz() { return Bar(1); }
  void SetHoriz(bool v) { SetBar(1, v); }
  bool GetVert() { return Bar(2); }
  void SetVert(bool v) { SetBar(2, v); }

 private:
  bool Bar(int32_t bit);
  void SetBar(int32_t bit, bool on);
};

class TFenra_Splitter : public TControlTool {
  SULKA_CLASS(TFenra_Splitter, TControlTool)
 public:
  TFenra_Splitter() = default;
  void CreateControl() override;
};

// What the combo box, the list box and the check list box share: the
// elements their items stand for. A helper of code only: the classes that
// scripts know derive from TControlTool, so this one is no class of the
// catalogue and publishes nothing itself.
class TFenraListControl : public TControlTool {
 public:
  using TControlTool::TControlTool;
  using Inherited = TControlTool;
  TFenraListControl() = default;
  TControlFont* GetFont() override { return ControlFont(); }
  void SetInput(TElement* e) override;
  // The element of the item at the item index; an EListError when no item
  // is selected (or the element is gone).
  TElement* GetSelectedElement();
  // Selects the first item standing for the element itself; none for nil
  // or an element no item stands for.
  void SetSelectedElement(TElement* e);
  // The element of an item (nil outside the items or when gone).
  TElement* ItemElement(int32_t index) const;
  int32_t ItemCount() const { return static_cast<int32_t>(items_.size()); }
  // The list boxes: the colour reaches the control, and the selected
  // items' elements are read into one list, the same every time.
  int32_t GetColor() override;
  void SetColor(int32_t c) override;
  TOwnerEntity* GetSelectedElements();
  // The list boxes: several items may be selected, with Shift and Ctrl when
  // extended, else each click toggling one.
  bool GetMultiSelect() const { return multiSelect_; }
  void SetMultiSelect(bool v);
  bool GetExtendedSelect() const { return extendedSelect_; }
  void SetExtendedSelect(bool v);

 protected:
  // Whether the fill selects the first item (combo box, list box).
  virtual bool SelectsFirst() const { return true; }
  // Whether the colour reaches the control (not the combo box's).
  virtual bool TakesColor() const { return true; }
  // The check mark of a child as the fill puts it (check list box).
  virtual bool FillMark(TElement*) const { return false; }
  // The list of that name, made a child of the tool on first use, emptied.
  TOwnerEntity* FreshList(const char* name, TOwnerEntity*& held);
  void Destroying() override;
  TOwnerEntity* selected_ = nullptr;
  TOwnerEntity* checked_ = nullptr;

 private:
  std::vector<int32_t> items_;  // handles of the items' elements
  bool multiSelect_ = false;
  bool extendedSelect_ = true;
};

class TFenra_ComboBox : public TFenraListControl {
  SULKA_CLASS(TFenra_ComboBox, TFenraListControl)
 public:
  TFenra_ComboBox() = default;
  void CreateControl() override;
  int32_t DropDownCount = 8;
  std::string GetText();
  void SetText(const std::string& v);

 protected:
  bool TakesColor() const override { return false; }
};

class TFenra_ListBox : public TFenraListControl {
  SULKA_CLASS(TFenra_ListBox, TFenraListControl)
 public:
  TFenra_ListBox() = default;
  void CreateControl() override;
  std::string OnClickScript;
};

class TFenra_CheckListBox : public TFenraListControl {
  SULKA_CLASS(TFenra_CheckListBox, TFenraListControl)
 public:
  TFenra_CheckListBox() = default;
  void CreateControl() override;
  std::string OnClickScript;
  // The checked items' elements, in item order; the same list every time.
  TOwnerEntity* GetCheckedElements();
  // Checks the items whose element's name some child of the value has
  // (ignoring case) and unchecks the others.
  void SetCheckedElements(TElement* value);
  bool GetSelectedIsChecked();
  void SetSelectedIsChecked(bool v);
  std::string GetCheckedString();
  void SetCheckedString(const std::string&) {}
  void SetCheckAll(bool v);
  bool CheckByProperty = false;
  bool CHeckByPropertyReverse = false;
  std::string CheckPropertyName;
  std::string OnClickCheckScript;

 protected:
  bool SelectsFirst() const override { return false; }
  bool FillMark(TElement* child) const override;
};

class TFenra_Edit : public TControlTool {
  SULKA_CLASS(TFenra_Edit, TControlTool)
 public:
  TFenra_Edit() = default;
  TControlFont* GetFont() override { return ControlFont(); }
  void CreateControl() override;
  std::string GetText();
  void SetText(const std::string& v);
};

// The check box and the radio button: a caption and a mark. A helper of
// code only, as the list controls' one.
class TFenraMarkControl : public TControlTool {
 public:
  using TControlTool::TControlTool;
  using Inherited = TControlTool;
  TFenraMarkControl() = default;
  TControlFont* GetFont() override { return ControlFont(); }
  std::string GetCaption() override;
  void SetCaption(const std::string& text) override;
  bool GetChecked();
  void SetChecked(bool v);
  // Where the caption stands: 0 left of the mark, 1 right of it.
  int32_t GetAllignment();
  void SetAllignment(int32_t v);
};

class TFenra_CheckBox : public TFenraMarkControl {
  SULKA_CLASS(TFenra_CheckBox, TFenraMarkControl)
 public:
  TFenra_CheckBox() = default;
  void CreateControl() override;
  std::string OnClickScript;
};

class TFenra_RadioButton : public TFenraMarkControl {
  SULKA_CLASS(TFenra_RadioButton, TFenraMarkControl)
 public:
  TFenra_RadioButton() = default;
  void CreateControl() override;
};

class TFenra_RadioGroup : public TControlTool {
  SULKA_CLASS(TFenra_RadioGroup, TControlTool)
 public:
  TFenra_RadioGroup() = default;
  TControlFont* GetFont() override { return ControlFont(); }
  std::string GetCaption() override;
  void SetCaption(const std::string& text) override;
  void CreateControl() override;
  void SetNextItem(const std::string& text);
  int32_t GetItemIndex();
  // An index outside the items is refused (the script's error).
  void SetItemIndex(int32_t v);
  int32_t GetColumns();
  void SetColumns(int32_t v);
  std::string OnClickScript;
};

class TFenra_StringGrid : public TControlTool {
  SULKA_CLASS(TFenra_StringGrid, TControlTool)
 public:
  TFenra_StringGrid() = default;
  TControlFont* GetFont() override { return ControlFont(); }
  void CreateControl() override;
};

class TFenra_Memo : public TControlTool {
  SULKA_CLASS(TFenra_Memo, TControlTool)
 public:
  TFenra_Memo() = default;
  TControlFont* GetFont() override { return ControlFont(); }
  void CreateControl() override;
  void SetClearIt(bool);
  void SetNextText(const std::string& line);
  std::string GetLastText();
  void SetLastText(const std::string& line);
  int32_t GetScrollbars();
  void SetScrollbars(int32_t v);
  bool GetWordWrap();
  void SetWordWrap(bool v);
  // Lines from a text file in code page 1250; a file that cannot be read
  // is the caller's error and leaves the lines as they were.
  void SetLoadFromFile(const std::string& fileName);
  // The lines into a text file in code page 1250, written whole beside it
  // and then put in its place; a failure leaves the old file.
  void SetSaveToFile(const std::string& fileName);
};

class TFenra_Gauge : public TControlTool {
  SULKA_CLASS(TFenra_Gauge, TControlTool)
 public:
  TFenra_Gauge() = default;
  TControlFont* GetFont() override { return ControlFont(); }
  void CreateControl() override;
  int32_t GetBackColor();
  void SetBackColor(int32_t c);
  int32_t GetForeColor();
  void SetForeColor(int32_t c);
  int32_t GetMinValue();
  void SetMinValue(int32_t v);
  int32_t GetMaxValue();
  void SetMaxValue(int32_t v);
  int32_t GetProgress();
  void SetProgress(int32_t v);
};

void RegisterControlElementsModule();

}  // namespace sulka
