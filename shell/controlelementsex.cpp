/*
 * Shows elements in two controls, a tree that opens level by level and a list with one row per
 * child of the input, and tells scripts what the user does there. Both hold handles rather than
 * element pointers and look the element up when needed, so an element that has gone gives nil or a
 * blank. SetInput turns elements into rows; the control's events bring back row numbers, which are
 * mapped through rows_ to an element before a hook script is posted. rows_ must therefore match
 * what the control shows, and the flags syncing_ and filling_ keep the tools' own updates from
 * being taken for the user's. The list view needs its control before SetInput, while the tree
 * builds its nodes without one.
 */
#include "shell/controlelementsex.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/base/exceptions.h"
#include "core/base/strutil.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "platform/ui.h"
#include "shell/controlelements.h"

namespace sulka {

namespace {

constexpr const char* kUnit = "t_FenraControlElementsEx";

// The comma-separated entries of a text, blanks around them dropped.
std::vector<std::string> CommaEntries(const std::string& text) {
  // Empty entries are dropped too: "A, ,B," gives "A" and "B".
  std::vector<std::string> out;
  size_t start = 0;
  // After a trailing comma start equals the size; substr still allows that position and yields an
  // empty entry.
  while (start <= text.size()) {
    const size_t comma = text.find(',', start);
    const size_t end = comma == std::string::npos ? text.size() : comma;
    std::string entry = TrimSpaces(std::string_view(text).substr(start, end - start));
    if (!entry.empty()) out.push_back(std::move(entry));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return out;
}

}  // namespace

const EnumType& ViewStyleType() {
  // The position of a name is the number SetViewStyle takes, 0 for vsIcon to 3 for vsReport, so
  // the order must stay.
  static const EnumType t{"TViewStyle", {"vsIcon", "vsSmallIcon", "vsList", "vsReport"}};
  return t;
}

// ---------------------------------------------------------------------------
// Tree view

struct TFenra_TreeView::Node {
  int32_t element = 0;  // handle: the element may go while it is shown
  // The name as it was when the node was made; rows and the selected path show this copy, not the
  // element's current name.
  std::string text;
  bool expanded = false;
  // Not owned: the parent owns this node through kids, so the pointer holds as long as the node
  // does.
  Node* parent = nullptr;
  std::vector<std::unique_ptr<Node>> kids;

  TElement* Element() const { return ElementByHandle(element); }
  // The returned pointer stays good when kids grows, since the vector moves only the unique_ptrs
  // and not the nodes.
  Node* Add(TElement* e) {
    auto node = std::make_unique<Node>();
    node->element = HandleOf(e);
    node->text = e ? e->GetName() : std::string();
    node->parent = this;
    kids.push_back(std::move(node));
    return kids.back().get();
  }
};

SULKA_DEFINE_CLASS(TFenra_TreeView, kUnit) {
  using C = TFenra_TreeView;
  b.Boolean<&C::ShowOwners, &C::ShowOwners>("ShowOwners");
  b.String<&C::StatusText, &C::StatusText>("StatusText");
  b.Object<TElement, &C::GetSelectedElement>("SelectedElement");
  b.String<&C::OnSelectScript, &C::OnSelectScript>("OnSelectScript");
  // Write only and used as a command: setting it to true compares the tree with the elements
  // again.
  b.Boolean<nullptr, &C::SetCheck>("Check");
  b.Boolean<&C::Updating, &C::Updating>("Updating");
  b.String<&C::GetStopClassList, &C::SetStopClassList>("StopClassList");
  b.String<&C::GetSelectedPath>("SelectedPath");
}

// Constructor and destructor are defined here because the unique_ptrs to Node need the complete
// type, which only this file has.
TFenra_TreeView::TFenra_TreeView() = default;
TFenra_TreeView::~TFenra_TreeView() = default;

void TFenra_TreeView::CreateControl() {
  IControl* c = WidgetFactory().CreateControl(ControlKind::TreeView, GetName(), nullptr);
  SetControl(c);
  if (!c) return;
  c->SetBounds(0, 0, 121, 97);
  // The handlers capture the handle instead of this, so an event that arrives after the tool has
  // gone finds nil and does nothing.
  const int32_t self = HandleOf(this);
  auto tool = [self]() -> TFenra_TreeView* {
    TElement* e = ElementByHandle(self);
    return e ? e->As<TFenra_TreeView>() : nullptr;
  };
  c->OnExpand = [tool](int32_t row, bool expand) {
    if (TFenra_TreeView* t = tool()) t->ExpandRow(row, expand);
  };
  c->OnChange = [tool] {
    TFenra_TreeView* t = tool();
    IControl* control = t ? t->GetControl() : nullptr;
    // While ShowRows sets rows and selection itself, syncing_ keeps the change from coming back as
    // a user's choice.
    if (control && !t->syncing_) t->SelectRow(control->ItemIndex());
  };
}

void TFenra_TreeView::SetInput(TElement* e) {
  TControlTool::SetInput(e);
  if (!e) {
    // selectedNode_ points into the nodes roots_ owns, so it must not outlive them.
    selectedNode_ = nullptr;
    roots_.clear();
    ShowRows();
    return;
  }
  auto root = std::make_unique<Node>();
  root->element = HandleOf(e);
  root->text = e->GetName();
  Node* node = root.get();
  // A non-nil input is added after the roots already there; only nil empties the tree.
  roots_.push_back(std::move(root));
  Placeholder(*node);
  ShowRows();
  // Reported as selected, though the control selects no row.
  SelectionChanged(node);
}

bool TFenra_TreeView::IsStopClass(const TElement* e) const {
  // The class must match exactly: a class derived from a listed one does not stop the tree.
  if (!hasStopClasses_ || !e) return false;
  const ElementClass* cls = &e->ClassType();
  return std::find(stopClasses_.begin(), stopClasses_.end(), cls) != stopClasses_.end();
}

void TFenra_TreeView::Placeholder(Node& node) {
  // Adds at most one child, enough for the row to show that it can be opened without building the
  // whole level. It doesn't look for existing children, so callers pass a new node or one whose
  // children were just dropped.
  TElement* e = node.Element();
  if (!e) return;
  if (!ShowOwners) {
    TEntity* entity = e->AsEntity();
    if (entity && !IsStopClass(e) && entity->GetCount() > 0) node.Add(entity->GetElement(0));
    return;
  }
  // With ShowOwners the tree runs upwards: an envelope leads to its target, another element to its
  // owners.
  if (auto* envelope = e->As<TEnvelopeEntity>(); envelope && envelope->Target()) {
    node.Add(envelope->Target());
  } else if (e->GetOwnersCount() > 0) {
    node.Add(e->GetOwner(0));
  }
}

void TFenra_TreeView::Expanded(Node& node) {
  // Fills in one level below the node and gives each child its own placeholder. The node may have
  // no children or just its placeholder, which is kept as the first child. With elements A, B, C
  // and the placeholder A, only B and C are added.
  TElement* e = node.Element();
  if (!e) return;
  node.expanded = true;
  if (!ShowOwners) {
    TEntity* entity = e->AsEntity();
    if (!entity || entity->GetCount() == 0 || IsStopClass(e)) return;
    const std::vector<TElement*>& children = entity->ChildElements();
    if (node.kids.empty()) {
      node.Add(children.front());
    }
    Placeholder(*node.kids.front());
    node.kids.reserve(children.size());
    // Starts at 1 because the first child is the placeholder handled above.
    for (size_t i = 1; i < children.size(); ++i) Placeholder(*node.Add(children[i]));
    return;
  }
  auto* envelope = e->As<TEnvelopeEntity>();
  if (envelope ? !envelope->Target() : e->GetOwnersCount() == 0) return;
  if (node.kids.empty()) node.Add(envelope ? envelope->Target() : e->GetOwner(0));
  Placeholder(*node.kids.front());
  if (envelope) return;
  for (int i = 1; i < e->GetOwnersCount(); ++i) Placeholder(*node.Add(e->GetOwner(i)));
}

void TFenra_TreeView::DropChildren(Node& node, size_t from) {
  // Removes the children from index from onwards with all below them. To see whether the selection
  // goes too, it climbs from the selected node to the ancestor directly under this node and
  // compares its index: with from 1, a selection somewhere below child 2 is cleared, one below
  // child 0 stays.
  if (from >= node.kids.size()) return;
  // A selected node that goes takes the selection with it.
  for (Node* p = selectedNode_; p; p = p->parent)
    if (p->parent == &node) {
      const auto at = std::find_if(node.kids.begin(), node.kids.end(), [p](const auto& k) { return k.get() == p; });
      if (at != node.kids.end() && static_cast<size_t>(at - node.kids.begin()) >= from) selectedNode_ = nullptr;
      break;
    }
  node.kids.erase(node.kids.begin() + static_cast<std::ptrdiff_t>(from), node.kids.end());
}

void TFenra_TreeView::Collapsed(Node& node) {
  // The whole branch is freed, so opening it again reads the elements afresh and branches opened
  // deeper down come back closed.
  node.expanded = false;
  DropChildren(node);
  Placeholder(node);
}

void TFenra_TreeView::ExpandRow(int32_t row, bool expand) {
  if (row < 0 || row >= RowCount()) return;
  Node& node = *rows_[static_cast<size_t>(row)];
  // A repeated notice for the state the node is already in must not rebuild it, or its open
  // branches would be lost.
  if (expand == node.expanded) return;
  if (expand) {
    DropChildren(node);  // the placeholder, made anew with its level
    TElement* e = node.Element();
    if (e) Placeholder(node);
    Expanded(node);
  } else {
    Collapsed(node);
  }
  // rows_ may still point to nodes just freed; it has to be rebuilt before any row number is used
  // again.
  ShowRows();
}

void TFenra_TreeView::SelectRow(int32_t row) {
  // A row outside the list, such as -1 for no selection, clears the selection.
  Node* node = row >= 0 && row < RowCount() ? rows_[static_cast<size_t>(row)] : nullptr;
  selectedNode_ = node;
  SelectionChanged(node);
}

void TFenra_TreeView::SelectionChanged(Node* node) {
  TElement* e = node ? node->Element() : nullptr;
  if (!e) {
    selected_ = 0;
    return;
  }
  // With Updating on, selectedNode_ has already moved but the published element, the status text
  // and the script are left alone; SetCheck can catch up on the element and script later. A nil
  // selection is still taken over, as it is handled above.
  if (Updating) return;
  // For an element "Main" of class TFoo this gives "Main (TFoo) R+" if the catalogue knows the
  // class by name, else "Main (TFoo) R-".
  StatusText = e->GetName() + " (" + e->ClassName() + ")" + (FindElementClass(e->ClassName()) ? " R+" : " R-");
  // Set before the script is posted, so that the script finds the new element.
  selected_ = HandleOf(e);
  PostHookScript(this, OnSelectScript);
}

std::string TFenra_TreeView::GetSelectedPath() const {
  std::vector<const std::string*> texts;
  // Collected from the selected node up to the root, then joined backwards: C under B under A
  // gives "A.B.C". No selection gives an empty text.
  for (const Node* n = selectedNode_; n; n = n->parent) texts.push_back(&n->text);
  std::string out;
  for (auto it = texts.rbegin(); it != texts.rend(); ++it) {
    if (!out.empty()) out += '.';
    out += **it;
  }
  return out;
}

std::string TFenra_TreeView::RowText(int32_t row) const {
  return row >= 0 && row < RowCount() ? rows_[static_cast<size_t>(row)]->text : std::string();
}

void TFenra_TreeView::ShowRows() {
  // Flattens the open part of the tree, parents before children, so that rows_[i] is the node
  // shown in row i. The stack takes siblings in reverse, so the first is popped first: for a root
  // with A and B, B is pushed, then A, and A with all its open children comes out before B.
  rows_.clear();
  std::vector<TreeRow> shown;
  int32_t selectedRow = -1;
  std::vector<std::pair<Node*, int32_t>> stack;
  for (auto it = roots_.rbegin(); it != roots_.rend(); ++it) stack.emplace_back(it->get(), 0);
  while (!stack.empty()) {
    auto [node, depth] = stack.back();
    stack.pop_back();
    if (node == selectedNode_) selectedRow = static_cast<int32_t>(rows_.size());
    rows_.push_back(node);
    // A closed node counts as having children through its placeholder alone.
    shown.push_back({node->text, depth, !node->kids.empty(), node->expanded});
    if (node->expanded)
      for (auto it = node->kids.rbegin(); it != node->kids.rend(); ++it) stack.emplace_back(it->get(), depth + 1);
  }
  IControl* c = GetControl();
  // Without a control rows_ is still filled, so RowText and RowCount work.
  if (!c) return;
  syncing_ = true;
  c->SetTreeRows(shown);
  c->SetItemIndex(selectedRow);
  syncing_ = false;
}

void TFenra_TreeView::RefreshNode(Node& node) {
  // A closed node only needs its placeholder renewed, as its first child may have come, gone or
  // changed.
  if (!node.expanded) {
    DropChildren(node);
    Placeholder(node);
    return;
  }
  TElement* e = node.Element();
  TEntity* entity = e ? e->AsEntity() : nullptr;
  if (!entity || entity->GetCount() == 0) {
    DropChildren(node);
    return;
  }
  // Matches the nodes to the children in order, keeping a node that still shows its element so
  // that its open branches and the selection survive. Nodes A, B, C against children A, C, D: A is
  // kept, B is erased to reach C, and D is added.
  const std::vector<TElement*>& children = entity->ChildElements();
  for (size_t i = 0; i < children.size(); ++i) {
    const int32_t want = HandleOf(children[i]);
    if (i >= node.kids.size()) {
      Placeholder(*node.Add(children[i]));
      continue;
    }
    // The nodes from here on that show another element go, up to the one
    // showing this child.
    size_t at = i;
    while (at < node.kids.size() && node.kids[at]->element != want) ++at;
    if (at < node.kids.size()) {
      if (at > i) {
        // Must run before the erase, because it climbs through the parents of nodes about to be
        // freed.
        for (size_t k = i; k < at; ++k)
          for (Node* p = selectedNode_; p; p = p->parent)
            if (p == node.kids[k].get()) selectedNode_ = nullptr;
        node.kids.erase(node.kids.begin() + static_cast<std::ptrdiff_t>(i),
                        node.kids.begin() + static_cast<std::ptrdiff_t>(at));
      }
      RefreshNode(*node.kids[i]);
    } else {
      // No remaining node shows this child, so all from here on go. Nodes A, B against children A,
      // X, B: B is dropped, X added, and B then made anew, closed.
      DropChildren(node, i);
      Placeholder(*node.Add(children[i]));
    }
  }
  // Nodes left over when there are now fewer children.
  DropChildren(node, children.size());
}

void TFenra_TreeView::SetCheck(bool v) {
  if (!v) return;
  // An empty tree has nothing to refresh.
  if (roots_.empty()) return;
  // A failure is reported and not passed on, so ShowRows below still runs; rows_ could otherwise
  // keep pointers to nodes already dropped.
  try {
    RefreshNode(*roots_.front());
  } catch (const std::exception&) {
    Report("TreeView hyba!");
  }
  ShowRows();
  TElement* now = selectedNode_ ? selectedNode_->Element() : nullptr;
  // The script runs only if the selected node shows another element than the one last published,
  // for instance after a selection made while Updating was on.
  if (now && now != GetSelectedElement()) {
    selected_ = HandleOf(now);
    PostHookScript(this, OnSelectScript);
  }
}

void TFenra_TreeView::SetStopClassList(const std::string& text) {
  stopText_ = text;
  stopClasses_.clear();
  // Names are looked up once, here. An unknown name matches nothing, as an element's class is
  // never null, and nodes already built stay until their level is made again.
  for (const std::string& name : CommaEntries(text)) stopClasses_.push_back(FindElementClass(name));
  if (!stopClasses_.empty()) hasStopClasses_ = true;
}

// ---------------------------------------------------------------------------
// Columns

SULKA_DEFINE_CLASS(TFenra_ListColumn, kUnit) {
  b.String<&TFenra_ListColumn::PropertyName, &TFenra_ListColumn::PropertyName>("PropertyName");
  b.Integer<&TFenra_ListColumn::PropertyType, &TFenra_ListColumn::PropertyType>("PropertyType");
  // 0 stands for automatic: SetInput turns it into -1, the same width ColumnAutoSize sets.
  b.Integer<&TFenra_ListColumn::Width, &TFenra_ListColumn::Width>("Width");
}

SULKA_DEFINE_CLASS(TFenra_ListColumns, kUnit) {
  // Setting this name adds a column; LastColumn then gives it to the script for its property and
  // width.
  b.String<nullptr, &TFenra_ListColumns::SetNextColumnName>("NextColumnName");
  b.Object<TFenra_ListColumn, &TFenra_ListColumns::GetLastColumn>("LastColumn");
}

void TFenra_ListColumns::SetNextColumnName(const std::string& name) {
  // The name is not checked against the existing columns, so using it twice gives two columns.
  auto* column = new TFenra_ListColumn();
  column->SetName(name);
  SetNextElement(column);
}

TFenra_ListColumn* TFenra_ListColumns::GetLastColumn() const {
  const auto list = List();
  return list.empty() ? nullptr : list.back();
}

std::vector<TFenra_ListColumn*> TFenra_ListColumns::List() const {
  std::vector<TFenra_ListColumn*> out;
  // Children of other classes, and nil ones, are passed over and don't count in column numbers.
  for (TElement* e : Children())
    if (auto* c = e ? e->As<TFenra_ListColumn>() : nullptr) out.push_back(c);
  return out;
}

// ---------------------------------------------------------------------------
// List view

SULKA_DEFINE_CLASS(TFenra_ListView, kUnit) {
  using C = TFenra_ListView;
  b.Object<TElement, &C::GetSelectedElement, &C::SetSelectedElement>("SelectedElement");
  // The element whose check mark the user last flipped, which is not necessarily the selected one.
  b.Object<TElement, &C::GetChangedElement>("ChangedElement");
  b.Boolean<&C::GetCHangedIsChecked>("CHangedIsChecked");
  b.String<&C::OnSelectScript, &C::OnSelectScript>("OnSelectScript");
  b.String<&C::OnClickScript, &C::OnClickScript>("OnClickScript");
  b.String<&C::OnChangeScript, &C::OnChangeScript>("OnChangeScript");
  b.String<&C::GetOnColumnClickScript, &C::SetOnColumnClickScript>("OnColumnClickScript");
  b.Enum<&C::GetViewStyle, &C::SetViewStyle>("ViewStyle", ViewStyleType());
  b.Boolean<&C::GetCheckBoxes, &C::SetCheckBoxes>("CheckBoxes");
  b.Boolean<&C::GetColumnAutoSize, &C::SetColumnAutoSize>("ColumnAutoSize");
  b.Boolean<nullptr, &C::SetCheckAll>("CheckAll");
  b.Boolean<&C::CheckByProperty, &C::CheckByProperty>("CheckByProperty");
  b.Boolean<&C::CHeckByPropertyReverse, &C::CHeckByPropertyReverse>("CHeckByPropertyReverse");
  b.String<&C::CheckPropertyName, &C::CheckPropertyName>("CheckPropertyName");
  b.Object<TFenra_ListColumns, &C::GetColumns>("Columns");
  b.Boolean<&C::ReadOnly, &C::ReadOnly>("ReadOnly");
  b.Boolean<&C::NoAutoNameColumn, &C::NoAutoNameColumn>("NoAutoNameColumn");
  b.Boolean<&C::AutoSort, &C::AutoSort>("AutoSort");
  b.String<&C::SortBy, &C::SortBy>("SortBy");
  b.Integer<&C::SortByIndex, &C::SortByIndex>("SortByIndex");
  b.Boolean<&C::SortOrder, &C::SortOrder>("SortOrder");
  b.Object<TFenra_ListColumn, &C::GetActualColumn, &C::SetActualColumn>("ActualColumn");
}

void TFenra_ListView::CreateControl() {
  IControl* c = WidgetFactory().CreateControl(ControlKind::ListView, GetName(), nullptr);
  SetControl(c);
  if (!c) return;
  c->SetBounds(0, 0, 250, 150);
  const int32_t self = HandleOf(this);
  auto tool = [self]() -> TFenra_ListView* {
    TElement* e = ElementByHandle(self);
    return e ? e->As<TFenra_ListView>() : nullptr;
  };
  c->OnChange = [tool] {
    if (TFenra_ListView* t = tool()) t->DoSelectItem();
  };
  c->OnClick = [tool] {
    if (TFenra_ListView* t = tool()) t->DoClick();
  };
  c->OnClickCheck = [tool](int32_t row) {
    if (TFenra_ListView* t = tool()) {
      // The order matters: DoChanging works out the mark before the click and DoChange compares
      // the present one with it.
      t->DoChanging(row);
      t->DoChange(row);
    }
  };
  c->OnColumnClick = [tool](int32_t column) {
    if (TFenra_ListView* t = tool()) t->DoColumnClick(column);
  };
}

TFenra_ListColumns* TFenra_ListView::GetColumns() {
  // The columns live as a child of that name, made on first use. A child "COLUMNS" of the right
  // class is taken as it is.
  TElement* found = FindElementByName("COLUMNS");
  if (auto* columns = found ? found->As<TFenra_ListColumns>() : nullptr) return columns;
  auto* columns = new TFenra_ListColumns();
  columns->SetName("COLUMNS");
  SetNextElement(columns);
  return columns;
}

namespace {

// What a list view's cells are read from; shared with the control, which
// may outlive the tool.
struct RowSource {
  std::vector<int32_t> rows;
  std::vector<std::string> properties;  // per column; empty: the element's name
  // Tells the automatic name column from a script's column without a property, which shows blank
  // cells.
  std::vector<bool> byName;
};

}  // namespace

void TFenra_ListView::SetInput(TElement* e) {
  IControl* c = GetControl();
  // Emptying the control may raise its selection or check events; filling_ keeps them from running
  // scripts.
  filling_ = true;
  TControlTool::SetInput(e);
  rows_.clear();
  columnCount_ = 0;
  if (c) {
    c->SetRows(0, nullptr);
    c->SetColumnCaptions({});
  }
  filling_ = false;
  TEntity* entity = e ? e->AsEntity() : nullptr;
  // Nil, or an element that can't have children, leaves the list empty.
  if (!entity || !c) return;
  const std::vector<TFenra_ListColumn*> columns = GetColumns()->List();
  // The name column comes first unless the script has its own columns and set NoAutoNameColumn;
  // without any columns it is always there. DoColumnClick relies on this flag to number the
  // columns.
  autoName_ = columns.empty() || !NoAutoNameColumn;
  auto source = std::make_shared<RowSource>();
  std::vector<std::string> captions;
  std::vector<int32_t> widths;
  if (autoName_) {
    captions.push_back("Name");
    widths.push_back(-2);
    source->properties.emplace_back();
    source->byName.push_back(true);
  }
  for (TFenra_ListColumn* column : columns) {
    captions.push_back(column->GetName());
    widths.push_back(column->Width == 0 ? -1 : column->Width);
    source->properties.push_back(column->PropertyName);
    source->byName.push_back(false);
  }
  filling_ = true;
  // Row i stands for child i; the check marks below depend on this.
  const std::vector<TElement*>& children = entity->ChildElements();
  rows_.reserve(children.size());
  for (TElement* child : children) rows_.push_back(HandleOf(child));
  source->rows = rows_;
  columnCount_ = static_cast<int32_t>(captions.size());
  c->SetColumnCaptions(captions);
  // Cells are read when the control asks for them, so they show present property values. The
  // function holds only the shared source and never the tool, and returns blank for a row or
  // column out of range or an element that has gone.
  c->SetRows(static_cast<int32_t>(rows_.size()), [source](int32_t row, int32_t column) -> std::string {
    if (row < 0 || static_cast<size_t>(row) >= source->rows.size() || column < 0 ||
        static_cast<size_t>(column) >= source->properties.size())
      return {};
    TElement* element = ElementByHandle(source->rows[static_cast<size_t>(row)]);
    if (!element) return {};
    if (source->byName[static_cast<size_t>(column)]) return element->GetName();
    const std::string& name = source->properties[static_cast<size_t>(column)];
    return name.empty() ? std::string() : element->GetPropertyText(name);
  });
  for (size_t i = 0; i < widths.size(); ++i)
    c->SetColumnWidth(static_cast<int32_t>(i), columnAutoSize_ ? -1 : widths[i]);
  // Marks are set only if CheckBoxes was on before the input came. The comparison inverts the
  // property when asked: with CHeckByPropertyReverse false, rows whose property is true are
  // checked; with it true, those whose property is false.
  if (c->CheckMarks() && CheckByProperty)
    for (size_t i = 0; i < children.size(); ++i)
      if (children[i] && children[i]->GetPropertyBoolean(CheckPropertyName) != CHeckByPropertyReverse)
        c->SetItemChecked(static_cast<int32_t>(i), true);
  filling_ = false;
}

TElement* TFenra_ListView::RowElement(int32_t row) const {
  return row >= 0 && row < RowCount() ? ElementByHandle(rows_[static_cast<size_t>(row)]) : nullptr;
}

TElement* TFenra_ListView::GetSelectedElement() {
  IControl* c = GetControl();
  return c ? RowElement(c->ItemIndex()) : nullptr;
}

void TFenra_ListView::SetSelectedElement(TElement* e) {
  IControl* c = GetControl();
  // Nil or an element not in the list leaves the selection as it was, unlike the list boxes, where
  // it clears it.
  if (!c || !e) return;
  const int32_t handle = HandleOf(e);
  const auto at = std::find(rows_.begin(), rows_.end(), handle);
  if (at != rows_.end()) c->SetItemIndex(static_cast<int32_t>(at - rows_.begin()));
}

bool TFenra_ListView::GetCHangedIsChecked() {
  IControl* c = GetControl();
  if (!c || !changed_) return false;
  // The row is looked up afresh by handle, so after a new input without that element the answer is
  // false.
  const auto at = std::find(rows_.begin(), rows_.end(), changed_);
  return at != rows_.end() && c->ItemChecked(static_cast<int32_t>(at - rows_.begin()));
}

void TFenra_ListView::SetOnColumnClickScript(const std::string& v) {
  onColumnClick_ = v;
  // The header takes clicks only while there is a script to run for them.
  if (IControl* c = GetControl()) c->SetHeaderClickable(!v.empty());
}

void TFenra_ListView::SetViewStyle(int32_t v) {
  // Refused before anything is stored, so a wrong number leaves the old style in place.
  if (v < 0 || v > 3) throw EConvertError("Neplatný způsob zobrazení " + std::to_string(v));
  viewStyle_ = v;
  if (IControl* c = GetControl()) c->SetViewStyle(v);
}

bool TFenra_ListView::GetCheckBoxes() {
  IControl* c = GetControl();
  return c && c->CheckMarks();
}

void TFenra_ListView::SetCheckBoxes(bool v) {
  if (IControl* c = GetControl()) c->SetCheckMarks(v);
}

// Reads false while no columns are shown, even if it was set; SetInput still applies the stored
// setting when it makes the columns.
bool TFenra_ListView::GetColumnAutoSize() const { return columnCount_ > 0 && columnAutoSize_; }

void TFenra_ListView::SetColumnAutoSize(bool v) {
  // Turning it off leaves the widths as they are; the columns' own widths return with the next
  // input.
  columnAutoSize_ = v;
  if (IControl* c = GetControl(); c && v)
    for (int32_t i = 0; i < columnCount_; ++i) c->SetColumnWidth(i, -1);
}

void TFenra_ListView::SetCheckAll(bool v) {
  IControl* c = GetControl();
  for (int32_t i = 0; c && i < RowCount(); ++i) c->SetItemChecked(i, v);
}

void TFenra_ListView::DoSelectItem() {
  // Losing the selection posts nothing: there must be an element for the script to read.
  if (filling_ || OnSelectScript.empty() || !GetSelectedElement()) return;
  PostHookScript(this, OnSelectScript);
  // Lets the posted script run before the event returns. The script may change or remove the tool,
  // so nothing of it is touched afterwards.
  MessagePump().ProcessMessages();
}

void TFenra_ListView::DoClick() { PostHookScript(this, OnClickScript); }

void TFenra_ListView::DoChanging(int32_t row) {
  if (filling_) return;
  IControl* c = GetControl();
  // The control tells after the mark flipped: before, it was the other one.
  changingRow_ = row;
  changingMark_ = c && !c->ItemChecked(row);
}

void TFenra_ListView::DoChange(int32_t row) {
  // Only the row DoChanging just noted counts. If row 3 was ticked, the noted mark is false and
  // the present one true, so the change is reported; equal marks mean nothing changed.
  if (filling_ || row != changingRow_) return;
  IControl* c = GetControl();
  const bool now = c && c->ItemChecked(row);
  if (now == changingMark_) return;
  // Set before posting, so that ChangedElement already names this row's element when the script
  // runs.
  changed_ = HandleOf(RowElement(row));
  PostHookScript(this, OnChangeScript);
}

void TFenra_ListView::DoColumnClick(int32_t column) {
  if (!AutoSort) return;
  // Counts the script's columns only. With the name column shown, a click on column 2 gives index
  // 1, and one on the name column gives -1 and a nil ActualColumn.
  const int32_t index = column - (autoName_ ? 1 : 0);
  const std::vector<TFenra_ListColumn*> columns = GetColumns()->List();
  actualColumn_ = index >= 0 && index < static_cast<int32_t>(columns.size()) ? columns[static_cast<size_t>(index)]
                                                                               : nullptr;
  // Flips on each click, also when another column is clicked than before. The rows are not
  // reordered here; the script gets the order and the index to work with.
  SortOrder = !SortOrder;
  SortByIndex = index;
  if (onColumnClick_.empty()) return;
  PostHookScript(this, onColumnClick_);
  MessagePump().ProcessMessages();
}

// ---------------------------------------------------------------------------

void RegisterControlElementsExModule() {
  RegisterElementClass(TFenra_TreeView::StaticClass());
  RegisterElementClass(TFenra_ListView::StaticClass());
  // The column classes are registered with the views because they are the types behind Columns,
  // LastColumn and ActualColumn.
  RegisterElementClass(TFenra_ListColumns::StaticClass());
  RegisterElementClass(TFenra_ListColumn::StaticClass());
}

}  // namespace sulka
