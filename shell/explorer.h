#pragma once
// The object explorer: a window on the live object model. A tree of an
// element's children (or of its owners) built lazily, node by node as the
// user expands it and dropped when it is collapsed, so very large models
// can be browsed; a detail list of the selected element's children with
// columns from the system register's class models; the element's name and
// class in the status bar; and a context menu that posts the commands
// (view, property editor, explorers, script dialog, save, load) to the main
// tool.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/tools/tool.h"
#include "shell/watchform.h"
#include "ui/widgets.h"

namespace sulka {

class TRegisterClassModel;

// One node of the explorer's tree; it holds its element by handle.
struct ExplorerNode {
  int32_t element = 0;
  std::string text;
  int32_t image = -1;
  int32_t selectedImage = -1;
  bool expanded = false;
  ExplorerNode* parent = nullptr;
  std::vector<std::unique_ptr<ExplorerNode>> children;

  TElement* Element() const;
  // Whether the node shows an expand button.
  bool CanExpand() const { return !children.empty(); }
};

class TExplorer : public TTool {
  SULKA_CLASS(TExplorer, TTool)
 public:
  TExplorer() = default;

  // List view styles (the three speed buttons).
  enum ViewStyle : int32_t { kIcons = 0, kList = 1, kDetails = 2 };

  // Adds a root node for the input and shows the window.
  void DoIt() override;

  // The window, made on first use.
  IForm* GetForm();

  // --- overridable in slot order ---
  virtual int32_t GetLeft();
  virtual int32_t GetTop();
  virtual int32_t GetWidth();
  virtual int32_t GetHeight();
  virtual void SetLeft(int32_t v);
  virtual void SetTop(int32_t v);
  virtual void SetWidth(int32_t v);
  virtual void SetHeight(int32_t v);
  virtual std::string GetCaption();
  virtual void SetCaption(const std::string& v);

  // --- published ---
  bool Modal = false;
  bool ShowOwners = false;
  bool DontShowList = false;

  // --- the tree ---
  const std::vector<std::unique_ptr<ExplorerNode>>& Roots() const { return roots_; }
  void Expand(ExplorerNode* node);
  void Collapse(ExplorerNode* node);
  void Select(ExplorerNode* node);
  // The element of a row of the list (1 the first below the captions)
  // opened: its node under the selected one is expanded to and selected.
  void OpenListRow(int32_t row);
  // The name typed into the first cell of a list row (F2) renames its
  // element, in the tree too; an empty name is refused.
  void RenameListRow(int32_t row, int32_t column);
  ExplorerNode* Selected() const { return selected_; }
  // The nodes as the tree shows them, top to bottom.
  std::vector<ExplorerNode*> VisibleNodes() const;

  // --- the detail list ---
  bool ListShown() const { return listShown_; }
  void ShowList(bool show);
  int32_t GetViewStyle() const { return viewStyle_; }
  void SetViewStyle(int32_t style);
  const std::vector<std::string>& ListColumns() const { return columns_; }
  const std::vector<std::string>& ListProperties() const { return columnProps_; }
  const std::vector<std::vector<std::string>>& ListRows() const { return rows_; }
  // How often the columns were built (a test sees when they are kept).
  int32_t ColumnBuilds() const { return columnBuilds_; }

  std::string StatusText();

  // The "W" button: a shown watch window is closed and ended; otherwise the
  // watch window is shown (made first when there is none) on the selected
  // element.
  void ToggleWatch();
  // Nil while there is none; a hidden one still follows the selection.
  TWatchForm* Watch() const { return watch_.get(); }

  // A context-menu command by its item name (Zobraz1, EditProperties,
  // ExploreFromHere, ExploreOwners, Zof1, Load1, Save1, Delete1) on the
  // selected node's element; nothing when no node is selected.
  void RunCommand(std::string_view item);

 protected:
  void Destroying() override;

 private:
  void BuildForm();
  // Asks the main tool to remove the selected element from the project's
  // data; when it is gone, the tree shows its holder without it.
  void RemoveSelected(TElement* receiver);
  std::unique_ptr<ExplorerNode> MakeNode(TElement* e, ExplorerNode* parent);
  void Decorate(ExplorerNode* node);
  void ShowTree();
  void RefillList();
  void ShowListRows();
  TRegisterClassModel* ClassModel(const ElementClass& cls);
  // The tree or list control.
  IControl* Find(std::string_view name);

  IForm* form_ = nullptr;
  ControlRef formRef_;
  bool ownersMode_ = false;
  bool listShown_ = true;
  int32_t viewStyle_ = kIcons;
  std::vector<std::unique_ptr<ExplorerNode>> roots_;
  ExplorerNode* selected_ = nullptr;
  std::vector<ExplorerNode*> shown_;
  bool filling_ = false;
  // Class-model caches: the class last looked up, and the child class of
  // the last list refill.
  const ElementClass* lookedUpClass_ = nullptr;
  int32_t lookedUpModel_ = 0;
  bool columnsBuilt_ = false;
  const ElementClass* columnsClass_ = nullptr;
  int32_t columnBuilds_ = 0;
  std::vector<std::string> columns_{"Name", "Count", "Owners"};
  std::vector<std::string> columnProps_;
  std::vector<std::vector<std::string>> rows_;
  // The element of each list row, by handle.
  std::vector<int32_t> rowElements_;
  std::unique_ptr<TWatchForm> watch_;
};

void RegisterExplorerModule();

}  // namespace sulka
