/*
 * Shows a live element model in a window: a lazily loaded tree, a list of what the selected node
 * holds or is owned by, a status line, a popup menu and an optional watch window. DoIt adds a root
 * node and selects it; after that, control events turn row numbers into nodes through shown_, or
 * into elements through rowElements_, and pass them to the tree and list methods. Select drives
 * the rest: it updates the watch lines, the status text and, through RefillList and ShowListRows,
 * the list. Elements are held by handle and looked up again at use, since they can vanish between
 * events. The nodes are owned from roots_ downwards, while selected_ and shown_ are bare pointers
 * to them, so code that frees nodes must clear or rebuild both.
 */
#include "shell/explorer.h"

#include <algorithm>

#include "core/base/numtext.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/message.h"
#include "core/elements/sysreg.h"
#include "core/tools/world.h"
#include "shell/watchform.h"
#include "shell/windowing.h"

namespace sulka {

// The position, size and caption properties go through accessors that build the window when there
// is none, while the Boolean ones bind plain fields that DoIt reads.
SULKA_DEFINE_CLASS(TExplorer, "T_Explor") {
  b.Class().FreedOnMainThread = true;
  b.Boolean<&TExplorer::Modal, &TExplorer::Modal>("Modal");
  b.Integer<&TExplorer::GetLeft, &TExplorer::SetLeft>("Left");
  b.Integer<&TExplorer::GetTop, &TExplorer::SetTop>("Top");
  b.Integer<&TExplorer::GetWidth, &TExplorer::SetWidth>("Width");
  b.Integer<&TExplorer::GetHeight, &TExplorer::SetHeight>("Height");
  b.String<&TExplorer::GetCaption, &TExplorer::SetCaption>("Caption");
  b.Boolean<&TExplorer::ShowOwners, &TExplorer::ShowOwners>("ShowOwners");
  b.Boolean<&TExplorer::DontShowList, &TExplorer::DontShowList>("DontShowList");
}

namespace {


// Floor for the tree's width when ShowList brings the list back, so that the tree cannot shrink to
// nothing.
constexpr int32_t kMinTreeWidth = 50;

// One popup menu entry. The item name is both the name of the menu control and the key RunCommand
// searches for, so the two uses cannot drift apart. With toMainTool false the message is posted
// with a null receiver.
struct Command {
  const char* item;
  const char* caption;
  MessageCode code;
  bool toMainTool;
};
// An entry with code None is a separator: BuildForm gives it no click handler and RunCommand skips
// it.
constexpr Command kCommands[] = {
    {"ExploreOwners", "Prohlížej &vlastníky", MessageCode::OpenExplorer2, true},
    {"ExploreFromHere", "Prohlížej model odtud", MessageCode::OpenExplorer, true},
    {"Zobraz1", "Zobraz", MessageCode::OpenView, true},
    {"EditProperties", "Vlastnosti", MessageCode::OpenPropertyEditor, true},
    {"N1", "-", MessageCode::None, false},
    {"Load1", "Load", MessageCode::LoadElement, true},
    {"Save1", "Save", MessageCode::SaveElement, true},
    {"Zof1", "Zof", MessageCode::ScriptDialog, false},
    // Sent, not posted: the tree is rebuilt once the element is gone.
    {"Delete1", "Odstranit", MessageCode::RemoveDataElement, true},
};

// What an owners-mode node lists: the element an envelope stands for, else
// the owners.
std::vector<TElement*> OwnersOf(TElement* e) {
  std::vector<TElement*> out;
  if (!e) return out;
  // An envelope without a target yields an empty list; its own owners are not used instead.
  if (auto* env = e->As<TEnvelopeEntity>()) {
    if (TElement* t = env->Target()) out.push_back(t);
    return out;
  }
  for (int i = 0; i < e->GetOwnersCount(); ++i)
    if (TElement* o = e->GetOwner(i)) out.push_back(o);
  return out;
}

}  // namespace

TElement* ExplorerNode::Element() const { return ElementByHandle(element); }

// The bare form_ is handed out only while formRef_ still holds the form. Once the reference is
// empty, the next call builds a new window.
IForm* TExplorer::GetForm() {
  if (!formRef_) BuildForm();
  return formRef_ ? form_ : nullptr;
}

IControl* TExplorer::Find(std::string_view name) {
  IForm* f = GetForm();
  return f ? f->FindControl(name) : nullptr;
}

void TExplorer::BuildForm() {
  IForm* f = WidgetFactory().CreateForm("ExplorerForm");
  form_ = f;
  // Must be set before the first Find below: Find calls GetForm, which would start BuildForm again
  // while formRef_ is empty.
  formRef_ = f;
  f->SetTool(this);
  f->SetCaption("Prohlížeč modelu");
  f->SetStayOnTop(true);
  f->SetBounds(398, 171, 494, 368);
  f->SetClientSize(494, 368);
  IControl* bar = CreateControlAt(ControlKind::Panel, "ToolBar", f, 0, 0, 494, 36);
  if (bar) {
    bar->SetAlign(TAlign::alTop);
    bar->SetHint("Obsah levého okna zobrazí jako ikony");
  }
  struct Btn {
    const char* name;
    const char* caption;
    const char* hint;
    int32_t left;
    int32_t width;
  };
  const Btn buttons[] = {
      {"BitBtn1", "Detail", "Zapne / Vypne zobrazení druhého okna (toho s detaily)", 2, 48},
      // The view buttons show words, not pictures: wide enough for the longest.
      {"SpeedButton1", "Ikony", "Obsah pravého okna zobrazí jako ikony", 56, 60},
      {"SpeedButton2", "Seznam", "Obsah pravého okna zobrazí jako seznam", 118, 60},
      {"SpeedButton3", "Vlastn.", "Obsah pravého okna zobrazí jako seznam s vlastnostmi", 180, 60},
      {"b_W", "W", "Zobrazí separátní okénko pro sledování vlastností vybraného elementu", 246, 32},
  };
  for (const Btn& b : buttons) {
    if (IControl* c = CreateControlAt(ControlKind::Button, b.name, bar, b.left, 2, b.width, 31)) {
      c->SetCaption(b.caption);
      c->SetHint(b.hint);
    }
  }
  if (IControl* c = Find("BitBtn1")) c->OnClick = [this] { ShowList(!listShown_); };
  // Button names count from 1 and styles from 0, so style 2 (kDetails) belongs to SpeedButton3.
  // The style is captured by value because the loop variable is gone when the click comes.
  for (int32_t style = kIcons; style <= kDetails; ++style)
    if (IControl* c = Find(std::string("SpeedButton") + std::to_string(style + 1)))
      c->OnClick = [this, style] { SetViewStyle(style); };
  if (IControl* c = Find("b_W")) c->OnClick = [this] { ToggleWatch(); };

  if (IControl* status = CreateControlAt(ControlKind::Label, "StatusBar", f, 0, 349, 494, 19)) status->SetAlign(TAlign::alBottom);
  IControl* tree = CreateControlAt(ControlKind::TreeView, "TreeView", f, 0, 36, 233, 313);
  if (tree) {
    tree->SetAlign(TAlign::alLeft);
    tree->OnChange = [this, tree] {
      // ShowTree and Select set filling_ while they move the highlight themselves; without this
      // test their own change could come back here as a user's selection.
      if (filling_) return;
      const int32_t row = tree->ItemIndex();
      if (row >= 0 && row < static_cast<int32_t>(shown_.size())) Select(shown_[static_cast<size_t>(row)]);
    };
    tree->OnExpand = [this](int32_t row, bool expand) {
      if (row < 0 || row >= static_cast<int32_t>(shown_.size())) return;
      ExplorerNode* n = shown_[static_cast<size_t>(row)];
      if (expand) Expand(n);
      else Collapse(n);
    };
    // A drag carries element handles, not row numbers, and rows whose element no longer exists are
    // left out.
    tree->OnDragElements = [this](const std::vector<int32_t>& rows) {
      std::vector<int32_t> handles;
      for (int32_t row : rows)
        if (row >= 0 && row < static_cast<int32_t>(shown_.size()))
          if (TElement* e = shown_[static_cast<size_t>(row)]->Element()) handles.push_back(HandleOf(e));
      return handles;
    };
  }
  if (IControl* splitter = CreateControlAt(ControlKind::Panel, "Splitter", f, 233, 36, 8, 313)) splitter->SetAlign(TAlign::alLeft);
  if (IControl* list = CreateControlAt(ControlKind::Grid, "ListView", f, 241, 36, 253, 313)) {
    list->SetAlign(TAlign::alClient);
    // Row 0 holds the column captions.
    // A double click opens the row's element; F2 renames it in its cell.
    list->OnRowDoubleClick = [this](int32_t row) { OpenListRow(row); };
    list->OnCellEdited = [this](int32_t row, int32_t column) { RenameListRow(row, column); };
    list->OnDragElements = [this](const std::vector<int32_t>& rows) {
      std::vector<int32_t> handles;
      // List rows are shifted by one against rowElements_ because of the captions: row 1 is
      // rowElements_[0], and row 0 is never dragged.
      for (int32_t row : rows)
        if (row >= 1 && row <= static_cast<int32_t>(rowElements_.size()))
          if (TElement* e = ElementByHandle(rowElements_[static_cast<size_t>(row - 1)])) handles.push_back(HandleOf(e));
      return handles;
    };
  }
  // Never shown; RefillList puts the property names behind the current columns into it.
  if (IControl* memo = CreateControlAt(ControlKind::Memo, "Memo", f, 0, 0, 10, 10)) memo->SetVisible(false);

  if (IControl* menu = CreateControlAt(ControlKind::MainMenu, "PopupMenu", f, 0, 0, 0, 0)) {
    for (const Command& c : kCommands) {
      IControl* item = WidgetFactory().CreateControl(ControlKind::MenuItem, c.item, menu);
      if (!item) continue;
      item->SetCaption(c.caption);
      const std::string name = c.item;
      if (c.code != MessageCode::None) item->OnClick = [this, name] { RunCommand(name); };
    }
    // Tree and list share one menu, but RunCommand acts on the selected tree node in both cases,
    // not on the list row under the mouse.
    std::vector<IControl*> targets;
    if (IControl* t = Find("TreeView")) targets.push_back(t);
    if (IControl* l = Find("ListView")) targets.push_back(l);
    ShellWindowing().UseAsPopupMenu(menu, targets);
  }
  // Closing the window ends the explorer: its owning tool frees it.
  f->OnClose = [this] {
    if (form_) form_->SetVisible(false);
    watch_.reset();
    PostMessageTo(this, MessageCode::Close, this, nullptr);
  };
}

// Remembers the last lookup, because neighbouring nodes often share a class. A class without a
// model is remembered too, as handle 0, and the answer stands until another class is asked for.
// The model is kept by handle so that a freed one is not reached through an old pointer.
TRegisterClassModel* TExplorer::ClassModel(const ElementClass& cls) {
  if (lookedUpClass_ == &cls) {
    TElement* m = ElementByHandle(lookedUpModel_);
    return m ? m->As<TRegisterClassModel>() : nullptr;
  }
  TRegisterClassModel* model = nullptr;
  if (TWorld* w = World())
    if (TSystemRegister* reg = w->GetSystemRegister())
      if (TRegisterClassModels* models = reg->GetClassModels()) model = models->ClassModelFor(cls);
  lookedUpClass_ = &cls;
  lookedUpModel_ = model ? HandleOf(model) : 0;
  return model;
}

// The text is a copy of the name at this moment, which is why RenameListRow has to update existing
// nodes. A null element gives a node with handle 0 and no text.
std::unique_ptr<ExplorerNode> TExplorer::MakeNode(TElement* e, ExplorerNode* parent) {
  auto n = std::make_unique<ExplorerNode>();
  n->element = e ? HandleOf(e) : 0;
  n->text = e ? e->GetName() : std::string();
  n->parent = parent;
  return n;
}

// Puts a node into its closed state, both for new nodes and to undo an expansion. It frees the
// whole subtree, so a caller must first drop a selected_ that lies inside and must call ShowTree
// afterwards to renew shown_. The placeholder is not decorated itself, which ends the work after
// one level even when owners form a cycle.
void TExplorer::Decorate(ExplorerNode* node) {
  TElement* e = node->Element();
  node->children.clear();
  node->expanded = false;
  // The element is gone: the node keeps its text but has no children, so it offers nothing to
  // expand.
  if (!e) return;
  if (TRegisterClassModel* m = ClassModel(e->ClassType())) {
    node->image = m->ImageIndex;
    node->selectedImage = m->ImageSelectedIndex;
  }
  // One placeholder child at most, so that the node can be expanded.
  if (!ownersMode_) {
    if (TEntity* ent = e->AsEntity(); ent && ent->GetCount() > 0)
      node->children.push_back(MakeNode(ent->GetElement(0), node));
  } else {
    const auto owners = OwnersOf(e);
    if (!owners.empty()) node->children.push_back(MakeNode(owners.front(), node));
  }
}

void TExplorer::Expand(ExplorerNode* node) {
  // A node without a placeholder had nothing to list when it was decorated, so it stays closed
  // even if its element has gained children since.
  if (!node || node->expanded || !node->CanExpand()) return;
  TElement* e = node->Element();
  if (!e) return;
  // Built from the live model, each child with its own placeholder.
  node->children.clear();
  if (!ownersMode_) {
    if (TEntity* ent = e->AsEntity())
      for (int i = 0; i < ent->GetCount(); ++i) node->children.push_back(MakeNode(ent->GetElement(i), node));
  } else {
    for (TElement* o : OwnersOf(e)) node->children.push_back(MakeNode(o, node));
  }
  // Gives each new child its images and its own placeholder, loading one level further ahead but
  // no more.
  for (auto& c : node->children) Decorate(c.get());
  node->expanded = true;
  ShowTree();
}

void TExplorer::Collapse(ExplorerNode* node) {
  if (!node || !node->expanded) return;
  bool selectedInside = false;
  // Starts at the parent of the selection, so a selected node that is itself being closed does not
  // count as inside.
  for (ExplorerNode* s = selected_ ? selected_->parent : nullptr; s; s = s->parent)
    if (s == node) selectedInside = true;
  // Decorate is about to free the selected node, so the pointer must go first.
  if (selectedInside) selected_ = nullptr;
  Decorate(node);
  ShowTree();
  // Comes after ShowTree because Select looks for the row in shown_. The selection moves up to the
  // closed node.
  if (selectedInside) Select(node);
}

// Walks depth first with its own stack, pushing siblings in reverse so that the first is taken
// first. With roots A and D, and A open with children B and C, the stack goes D A, then D C B, and
// the result is A, B, C, D. Placeholders stay out because their parent is not expanded.
std::vector<ExplorerNode*> TExplorer::VisibleNodes() const {
  std::vector<ExplorerNode*> out;
  std::vector<ExplorerNode*> stack;
  for (auto it = roots_.rbegin(); it != roots_.rend(); ++it) stack.push_back(it->get());
  while (!stack.empty()) {
    ExplorerNode* n = stack.back();
    stack.pop_back();
    out.push_back(n);
    if (n->expanded)
      for (auto it = n->children.rbegin(); it != n->children.rend(); ++it) stack.push_back(it->get());
  }
  return out;
}

void TExplorer::ShowTree() {
  IControl* tree = Find("TreeView");
  // Position i in shown_ is row i of the control, and the event handlers rely on this. It is
  // renewed even without a control, since the old pointers may refer to freed nodes.
  shown_ = VisibleNodes();
  if (!tree) return;
  std::vector<TreeRow> rows;
  int32_t selectedRow = -1;
  for (size_t i = 0; i < shown_.size(); ++i) {
    ExplorerNode* n = shown_[i];
    int32_t depth = 0;
    // Counts the parents: a root has depth 0, its child depth 1.
    for (ExplorerNode* p = n->parent; p; p = p->parent) ++depth;
    rows.push_back({n->text, depth, n->CanExpand(), n->expanded});
    if (n == selected_) selectedRow = static_cast<int32_t>(i);
  }
  filling_ = true;
  tree->SetTreeRows(rows);
  tree->SetItemIndex(selectedRow);
  filling_ = false;
}

// Null clears the selection. The list is then left as it was, as it also is when the node's
// element is gone.
void TExplorer::Select(ExplorerNode* node) {
  selected_ = node;
  // The watch lines follow the selection, also while their window is hidden.
  if (watch_) {
    // Taken before the evaluation, so that the check after it needs no member of an explorer that
    // may already be freed.
    const int32_t self = HandleOf(this);
    watch_->SetActiveElement(node ? node->Element() : nullptr);
    watch_->EvaluateAll();
    // A watch line may have ended the explorer.
    if (ElementByHandle(self) != this) return;
  }
  // Only the highlighted row changes; the rows themselves stay, as the
  // user may be clicking one of them right now.
  if (IControl* tree = Find("TreeView")) {
    const auto at = std::find(shown_.begin(), shown_.end(), node);
    filling_ = true;
    // A node that is not among the shown rows clears the highlight with -1.
    tree->SetItemIndex(at == shown_.end() ? -1 : static_cast<int32_t>(at - shown_.begin()));
    filling_ = false;
  }
  TElement* e = node ? node->Element() : nullptr;
  if (IControl* status = Find("StatusBar")) status->SetCaption(StatusText());
  if (e && listShown_) RefillList();
}

void TExplorer::OpenListRow(int32_t row) {
  if (!selected_ || row < 1 || row > static_cast<int32_t>(rowElements_.size())) return;
  const int32_t handle = rowElements_[static_cast<size_t>(row - 1)];
  if (!ElementByHandle(handle)) return;
  ExplorerNode* parent = selected_;
  Expand(parent);
  // An already open node is not reloaded by Expand, so an element added to the model since then
  // has no node here and nothing is selected.
  for (auto& c : parent->children)
    if (c->element == handle) {
      Select(c.get());
      return;
    }
}

void TExplorer::RenameListRow(int32_t row, int32_t column) {
  IControl* list = Find("ListView");
  if (!list || row < 1 || row > static_cast<int32_t>(rowElements_.size())) return;
  const int32_t handle = rowElements_[static_cast<size_t>(row - 1)];
  TElement* e = ElementByHandle(handle);
  const std::string name = list->Cell(row, column);
  // Only the first column is a name. An empty or unchanged one skips the renaming and falls
  // through to the refill.
  if (e && column == 0 && !name.empty() && name != e->GetName()) {
    e->SetName(name);
    // Every node of the element, wherever it is open, shows its new name.
    std::vector<ExplorerNode*> todo;
    for (auto& r : roots_) todo.push_back(r.get());
    while (!todo.empty()) {
      ExplorerNode* n = todo.back();
      todo.pop_back();
      // Nodes are matched by handle because one element can appear in several places. The name is
      // read back from the element, so the tree shows what it really holds.
      if (n->element == handle) n->text = e->GetName();
      // Closed nodes are searched too, so placeholders are renamed as well.
      for (auto& c : n->children) todo.push_back(c.get());
    }
    ShowTree();
    if (IControl* status = Find("StatusBar")) status->SetCaption(StatusText());
  }
  // The list shows what the elements hold: a refused name, or a typed
  // value of another column, which the list does not write, goes back.
  RefillList();
}

std::string TExplorer::StatusText() {
  TElement* e = selected_ ? selected_->Element() : nullptr;
  if (!e) return {};
  const std::string& cls = e->ClassName();
  // An element Pump of class T_X reads "Pump (T_X) R+" when the class list finds T_X by name, and
  // ends in R- when it does not.
  return e->GetName() + " (" + cls + ")" + (ElementClasses()->FindClass(cls) ? " R+" : " R-");
}

void TExplorer::RefillList() {
  TElement* e = selected_ ? selected_->Element() : nullptr;
  if (!e) return;
  if (ownersMode_) {
    const auto owners = OwnersOf(e);
    // An element with nothing to list leaves the list as it was.
    if (owners.empty()) return;
    rows_.clear();
    rowElements_.clear();
    for (TElement* o : owners) {
      rowElements_.push_back(HandleOf(o));
      const TEntity* ent = o->AsEntity();
      int32_t ownerCount = o->GetOwnersCount();
      // Counts what OwnersOf would list, so an envelope shows 1 or 0 for its target and not the
      // number of its real owners.
      if (auto* env = o->As<TEnvelopeEntity>()) ownerCount = env->Target() ? 1 : 0;
      rows_.push_back({o->GetName(), IntToStr(ent ? ent->GetCount() : 0), IntToStr(ownerCount)});
    }
    ShowListRows();
    return;
  }
  const ElementClass* childClass = nullptr;
  TRegisterClassModel* model = ClassModel(e->ClassType());
  if (model && !model->SubClass.empty()) childClass = ElementClasses()->FindClassRef(model->SubClass);
  // The columns depend only on the child class named by the selected element's class model, so
  // moving between elements with the same child class keeps them. The separate flag is needed
  // because null is a valid child class: without it the first refill for a null class would keep
  // the initial owners-mode captions.
  if (!columnsBuilt_ || childClass != columnsClass_) {
    columnsBuilt_ = true;
    columnsClass_ = childClass;
    ++columnBuilds_;
    columns_ = {"Name"};
    columnProps_.clear();
    TRegisterClassModel* childModel = childClass ? ClassModel(*childClass) : nullptr;
    if (childModel)
      if (TOwnerEntity* props = childModel->GetPropertyModels())
        for (TElement* p : props->Children()) {
          auto* pm = p ? p->As<TRegisterPropertyModel>() : nullptr;
          if (!pm) continue;
          // Both lists grow together, but columns_ starts with Name, so columnProps_[i] supplies
          // the values under columns_[i + 1].
          columns_.push_back(pm->Alias);
          columnProps_.push_back(pm->GetName());
        }
    if (IControl* memo = Find("Memo")) memo->SetItems(columnProps_);
  }
  rows_.clear();
  rowElements_.clear();
  if (TEntity* ent = e->AsEntity())
    for (TElement* c : ent->ChildElements()) {
      if (!c) continue;
      rowElements_.push_back(HandleOf(c));
      std::vector<std::string> row{c->GetName()};
      // A child lacking the property gets an empty cell, which keeps the later cells under their
      // captions.
      for (const std::string& prop : columnProps_)
        row.push_back(c->HasProperty(prop) ? c->GetPropertyText(prop) : std::string());
      rows_.push_back(std::move(row));
    }
  ShowListRows();
}

// Turns the stored captions and rows into control items without reading the model. In details
// style the cells A, 2, 1 become one tab-separated item; in the other styles only A is shown.
void TExplorer::ShowListRows() {
  IControl* list = Find("ListView");
  if (!list) return;
  const bool details = viewStyle_ == kDetails;
  auto join = [details](const std::vector<std::string>& cells) {
    if (!details) return cells.empty() ? std::string() : cells.front();
    std::string s;
    for (size_t i = 0; i < cells.size(); ++i) s += (i ? "\t" : "") + cells[i];
    return s;
  };
  std::vector<std::string> items{join(columns_)};
  for (const auto& r : rows_) items.push_back(join(r));
  list->SetItems(items);
}

void TExplorer::ShowList(bool show) {
  listShown_ = show;
  IForm* f = GetForm();
  if (!f) return;
  IControl* tree = Find("TreeView");
  IControl* list = Find("ListView");
  IControl* splitter = Find("Splitter");
  if (!tree || !list) return;
  if (show) {
    // With a tree 494 wide and a list 253 wide the tree gets 241; a difference under kMinTreeWidth
    // gives 50.
    const int32_t width = std::max(kMinTreeWidth, tree->Width() - list->Width());
    tree->SetAlign(TAlign::alLeft);
    tree->SetWidth(width);
    if (splitter) splitter->SetVisible(true);
    list->SetVisible(true);
    // Select does not refill a hidden list, so the rows may belong to an earlier selection.
    if (selected_) RefillList();
  } else {
    list->SetVisible(false);
    if (splitter) splitter->SetVisible(false);
    // Lets the tree take the room that the list and splitter leave.
    tree->SetAlign(TAlign::alClient);
  }
}

void TExplorer::ToggleWatch() {
  if (watch_ && watch_->Visible()) {
    watch_.reset();
    return;
  }
  // A window the user only closed comes back with its lines.
  if (!watch_) watch_ = std::make_unique<TWatchForm>();
  watch_->Show();
  watch_->SetActiveElement(selected_ ? selected_->Element() : nullptr);
}

// Styles outside the enum are ignored. The rows are kept, so a change of style only formats them
// again.
void TExplorer::SetViewStyle(int32_t style) {
  if (style < kIcons || style > kDetails) return;
  viewStyle_ = style;
  ShowListRows();
}

// Does nothing for an unknown name or when the selected element is gone.
void TExplorer::RunCommand(std::string_view item) {
  TElement* e = selected_ ? selected_->Element() : nullptr;
  if (!e) return;
  for (const Command& c : kCommands) {
    if (item != c.item || c.code == MessageCode::None) continue;
    TElement* receiver = c.toMainTool && World() ? World()->GetMainTool() : nullptr;
    // Removal takes its own path because the tree has to be rebuilt after the answer, whereas the
    // other commands are posted and forgotten.
    if (c.code == MessageCode::RemoveDataElement) {
      RemoveSelected(receiver);
      return;
    }
    PostMessageTo(this, c.code, receiver, e);
    return;
  }
}

void TExplorer::RemoveSelected(TElement* receiver) {
  TElement* e = selected_ ? selected_->Element() : nullptr;
  if (!e || !receiver) return;
  const int32_t self = HandleOf(this);
  const int32_t removed = HandleOf(e);
  SendMessageTo(this, MessageCode::RemoveDataElement, receiver, e);
  // The explorer's own handle is tested first, before members are touched, since handling the
  // message may have ended it. If the element still exists, nothing was removed and the tree stays
  // as it is.
  if (ElementByHandle(self) != this || ElementByHandle(removed)) return;
  // Gone: every expanded node that showed it is built again from the live
  // model, and its holder becomes the selection.
  const int32_t holder = selected_ && selected_->parent ? selected_->parent->element : 0;
  // The selected node is among those about to be freed; its holder is remembered by handle because
  // the holder's node may be rebuilt too.
  selected_ = nullptr;
  // Each pass rebuilds one open parent that still shows the removed element and then collects the
  // visible nodes afresh, because the rebuild frees nodes the earlier list points to. The loop
  // ends when no visible child node carries the handle.
  for (;;) {
    ExplorerNode* parent = nullptr;
    for (ExplorerNode* n : VisibleNodes())
      if (n->element == removed && n->parent) parent = n->parent;
    if (!parent) break;
    Decorate(parent);
    Expand(parent);
  }
  // Roots have no parent to rebuild them from, so those whose element is gone are dropped here.
  roots_.erase(std::remove_if(roots_.begin(), roots_.end(), [](const auto& r) { return !r->Element(); }),
               roots_.end());
  // Needed even after the Expand calls: a parent left without children returns from Expand early,
  // and erased roots would leave dead pointers in shown_.
  ShowTree();
  ExplorerNode* select = nullptr;
  for (ExplorerNode* n : VisibleNodes())
    if (!select && holder && n->element == holder) select = n;
  // When the holder is no longer visible, or the removed element was a root, this clears the
  // selection.
  Select(select);
}

void TExplorer::DoIt() {
  TElement* input = GetInput();
  if (!input) return;
  IForm* f = GetForm();
  if (!f) return;
  // Set before the root is decorated, as it decides whether children or owners are listed. A later
  // change of ShowOwners has no effect until the next DoIt.
  ownersMode_ = ShowOwners;
  // Comes before Select, which fills the list only when listShown_ is set.
  ShowList(!DontShowList);
  // Adds to the roots already there, so a second run keeps the earlier trees.
  roots_.push_back(MakeNode(input, nullptr));
  Decorate(roots_.back().get());
  ShowTree();
  Select(roots_.back().get());
  if (Modal) {
    const int32_t self = HandleOf(this);
    f->ShowModal();
    if (!ElementByHandle(self)) return;
  } else {
    f->SetVisible(true);
  }
}

// The accessors from here to SetCaption build the window on first use, so its bounds and caption
// can be set before DoIt shows it.
int32_t TExplorer::GetLeft() { return GetForm() ? form_->Left() : 0; }
int32_t TExplorer::GetTop() { return GetForm() ? form_->Top() : 0; }
int32_t TExplorer::GetWidth() { return GetForm() ? form_->Width() : 0; }
int32_t TExplorer::GetHeight() { return GetForm() ? form_->Height() : 0; }
void TExplorer::SetLeft(int32_t v) {
  if (GetForm()) form_->SetLeft(v);
}
void TExplorer::SetTop(int32_t v) {
  if (GetForm()) form_->SetTop(v);
}
void TExplorer::SetWidth(int32_t v) {
  if (GetForm()) form_->SetWidth(v);
}
void TExplorer::SetHeight(int32_t v) {
  if (GetForm()) form_->SetHeight(v);
}
std::string TExplorer::GetCaption() { return GetForm() ? form_->Caption() : std::string(); }
void TExplorer::SetCaption(const std::string& v) {
  if (GetForm()) form_->SetCaption(v);
}

// The bare pointers are cleared before the nodes they refer to. The form is destroyed here because
// its handlers capture this and must not outlive the explorer.
void TExplorer::Destroying() {
  watch_.reset();
  selected_ = nullptr;
  shown_.clear();
  roots_.clear();
  if (IControl* f = formRef_.get()) f->Destroy();
  formRef_.reset();
  form_ = nullptr;
  TTool::Destroying();
}

void RegisterExplorerModule() { RegisterElementClass(TExplorer::StaticClass()); }

}  // namespace sulka
