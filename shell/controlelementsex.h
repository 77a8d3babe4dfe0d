#pragma once
// The tree and list view tools. The tree view browses an element tree (or
// an element's owners) one level at a time: a node shows one placeholder
// child until it is opened, opening loads the level, closing drops it, so
// a cycle of owners can never loop it. The list view shows the children of
// one entity as rows, one column per chosen property; a row's cells are
// read from its element when the row is shown.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ui/formtool.h"

namespace sulka {

const EnumType& ViewStyleType();

class TFenra_TreeView : public TControlTool {
  SULKA_CLASS(TFenra_TreeView, TControlTool)
 public:
  TFenra_TreeView();
  ~TFenra_TreeView() override;

  void SetInput(TElement* e) override;
  void CreateControl() override;

  bool ShowOwners = false;
  std::string StatusText;
  TElement* GetSelectedElement() const { return ElementByHandle(selected_); }
  std::string OnSelectScript;
  void SetCheck(bool v);
  bool Updating = false;
  std::string GetStopClassList() const { return stopText_; }
  void SetStopClassList(const std::string& text);
  std::string GetSelectedPath() const;

  // The rows shown, top to bottom (what the control shows): texts and depths.
  int32_t RowCount() const { return static_cast<int32_t>(rows_.size()); }
  std::string RowText(int32_t row) const;
  // The user opened or closed a row, or selected one (-1: none); the
  // control's events come here.
  void ExpandRow(int32_t row, bool expand);
  void SelectRow(int32_t row);

  struct Node;

 private:
  void Placeholder(Node& node);
  void Expanded(Node& node);
  void Collapsed(Node& node);
  void SelectionChanged(Node* node);
  void RefreshNode(Node& node);
  void DropChildren(Node& node, size_t from = 0);
  bool IsStopClass(const TElement* e) const;
  // Rebuilds the rows from the nodes and shows them, the selection kept.
  void ShowRows();

  std::vector<std::unique_ptr<Node>> roots_;
  std::vector<Node*> rows_;
  Node* selectedNode_ = nullptr;
  int32_t selected_ = 0;
  std::vector<const ElementClass*> stopClasses_;
  bool hasStopClasses_ = false;
  std::string stopText_;
  bool syncing_ = false;
};

class TFenra_ListColumn : public TOwnerElement {
  SULKA_CLASS(TFenra_ListColumn, TOwnerElement)
 public:
  TFenra_ListColumn() = default;
  std::string PropertyName;
  int32_t PropertyType = 0;
  int32_t Width = 0;
};

class TFenra_ListColumns : public TOwnerEntity {
  SULKA_CLASS(TFenra_ListColumns, TOwnerEntity)
 public:
  TFenra_ListColumns() = default;
  void SetNextColumnName(const std::string& name);
  TFenra_ListColumn* GetLastColumn() const;
  // The columns in order.
  std::vector<TFenra_ListColumn*> List() const;
};

class TFenra_ListView : public TControlTool {
  SULKA_CLASS(TFenra_ListView, TControlTool)
 public:
  TFenra_ListView() = default;

  void SetInput(TElement* e) override;
  void CreateControl() override;

  // --- events, bound to the control's ---
  virtual void DoSelectItem();
  virtual void DoClick();
  virtual void DoChange(int32_t row);
  virtual void DoChanging(int32_t row);
  virtual void DoColumnClick(int32_t column);

  std::string OnSelectScript;
  std::string OnClickScript;
  std::string OnChangeScript;
  bool CHeckByPropertyReverse = false;
  bool CheckByProperty = false;
  std::string CheckPropertyName;
  bool NoAutoNameColumn = false;
  bool AutoSort = false;
  bool SortOrder = false;
  std::string SortBy;
  int32_t SortByIndex = 0;
  TFenra_ListColumn* GetActualColumn() const { return actualColumn_.get(); }
  void SetActualColumn(TFenra_ListColumn* c) { actualColumn_ = c; }
  std::string GetOnColumnClickScript() const { return onColumnClick_; }
  void SetOnColumnClickScript(const std::string& v);

  TElement* GetSelectedElement();
  void SetSelectedElement(TElement* e);
  TElement* GetChangedElement() const { return ElementByHandle(changed_); }
  bool GetCHangedIsChecked();
  int32_t GetViewStyle() const { return viewStyle_; }
  void SetViewStyle(int32_t v);
  bool GetCheckBoxes();
  void SetCheckBoxes(bool v);
  bool GetColumnAutoSize() const;
  void SetColumnAutoSize(bool v);
  void SetCheckAll(bool v);
  // The column list, the child "COLUMNS" (made on first use).
  TFenra_ListColumns* GetColumns();
  bool ReadOnly = false;

  // The element of a row (nil outside the rows or when gone).
  TElement* RowElement(int32_t row) const;
  int32_t RowCount() const { return static_cast<int32_t>(rows_.size()); }
  // Whether the automatic "Name" column leads the columns.
  bool AutoNameColumn() const { return autoName_; }

 private:
  std::vector<int32_t> rows_;  // handles of the rows' elements
  ElementRef<TFenra_ListColumn> actualColumn_;
  std::string onColumnClick_;
  int32_t viewStyle_ = 3;  // vsReport
  int32_t changed_ = 0;
  int32_t changingRow_ = -1;
  bool changingMark_ = false;
  bool filling_ = false;
  bool autoName_ = true;
  bool columnAutoSize_ = false;
  int32_t columnCount_ = 0;
};

void RegisterControlElementsExModule();

}  // namespace sulka
