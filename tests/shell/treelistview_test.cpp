// The tree and list view tools and the page tools, on the headless widgets
// and on Qt's (offscreen): lazy levels, owners, stop classes, the refresh,
// the columns and the hooks of the list view, tabs named by their order.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/propertytext.h"
#include "shell/controlelements.h"
#include "shell/controlelementsex.h"
#include "shell/pagetools.h"
#include "shell_fixture.h"
#include "ui/qt/qtwidgets.h"

#include <QWidget>

namespace sulka::testing {
namespace {

// A subclass of the stop class test's entity, not in the catalogue.
class TTreeSub : public TOwnerEntity {
  // Gives the subclass a class name of its own below TOwnerEntity, so a stop list naming
  // TOwnerEntity can be tested for exact matching against inheritance.
  SULKA_CLASS(TTreeSub, TOwnerEntity)
 public:
  TTreeSub() = default;
};
SULKA_DEFINE_CLASS(TTreeSub, "test") {}

// Runs each test twice, on the headless widgets and on Qt's. Make puts a tool into the object
// model, Node builds the elements it displays, and Rows and Row read a tree back as text. Script
// hooks are checked by calling Deliver and then reading ScriptsRun; clearing main->seen starts a
// new count.
class ControlViewsTest : public ShellTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    // Only the widget factory is exchanged, after the base has set up the rest, so the recording
    // of message boxes in services.ui works for both runs. It must happen before a tool creates
    // its control.
    if (GetParam()) Services().Install(ServiceSet().With<WidgetFactoryService>(&QtWidgetFactory()));
  }
  template <class T>
  T* Make(const char* name = "V") {
    auto* t = new T();
    t->SetName(name);
    // The tool is named before it enters the object model. Tests that need two tools at once pass
    // a second name.
    world->GetObjectModel()->SetNextElement(t);
    return t;
  }
  // A named element (an entity) put into the container.
  TEditTarget* Node(const char* name, TEntity* into, TEditTarget* e = nullptr) {
    if (!e) e = new TEditTarget();
    e->SetName(name);
    into->SetNextElement(e);
    return e;
  }
  // Lists the rows as they stand, top to bottom; the children of a closed row are not among them.
  static std::vector<std::string> Rows(const TFenra_TreeView* t) {
    std::vector<std::string> out;
    for (int32_t i = 0; i < t->RowCount(); ++i) out.push_back(t->RowText(i));
    return out;
  }
  // Finds the first row with this text, or -1. Tests look a row up again after each opening, since
  // the indices below it shift, and so keep their names distinct.
  static int Row(const TFenra_TreeView* t, const std::string& text) {
    for (int32_t i = 0; i < t->RowCount(); ++i)
      if (t->RowText(i) == text) return i;
    return -1;
  }
};

TEST_P(ControlViewsTest, TreeLevelsLoadOnOpeningAndGoOnClosing) {
  auto* tree = Make<TFenra_TreeView>();
  TEditTarget* root = Node("root", world->GetObjectModel());
  TEditTarget* a = Node("a", root);
  Node("a1", a);
  Node("b", root);
  tree->SetInput(root);
  EXPECT_EQ(tree->GetSelectedElement(), root) << "the root is reported as selected";
  // The status holds the element's name, its class in brackets and a mark that tells whether the
  // class is in the catalogue.
  EXPECT_EQ(tree->StatusText, "root (TEditTarget) R-");
  // Opens one level only: "a" appears, but its child "a1" stays out until "a" itself is opened.
  tree->ExpandRow(0, true);
  EXPECT_EQ(Rows(tree), (std::vector<std::string>{"root", "a", "b"}));
  // The control shows the rows, "a" with its expand button.
  EXPECT_EQ(tree->GetControl()->Items(), (std::vector<std::string>{"root", "a", "b"}));
  tree->ExpandRow(Row(tree, "a"), true);
  // The child goes in directly below its parent, so "b" moves from row 2 to row 3.
  EXPECT_EQ(Rows(tree), (std::vector<std::string>{"root", "a", "a1", "b"}));
  // Closed, the level goes; opened again, children added meanwhile show.
  tree->ExpandRow(0, false);
  // Added while the root is closed; the level is read from the model at the next opening, which is
  // why "c" then appears.
  Node("c", root);
  EXPECT_EQ(Rows(tree), (std::vector<std::string>{"root"}));
  tree->ExpandRow(0, true);
  // "a" was open before the root closed, yet "a1" is absent: the lower level's open state is not
  // kept.
  EXPECT_EQ(Rows(tree), (std::vector<std::string>{"root", "a", "b", "c"}));
  // A second input is a second root; nil removes them all.
  TEditTarget* other = Node("other", world->GetObjectModel());
  tree->SetInput(other);
  EXPECT_EQ(Rows(tree).back(), "other");
  tree->SetInput(nullptr);
  EXPECT_EQ(tree->RowCount(), 0);
}

TEST_P(ControlViewsTest, TreeSelectionPathUpdatingAndHook) {
  auto* tree = Make<TFenra_TreeView>();
  TEditTarget* root = Node("r", world->GetObjectModel());
  TEditTarget* a = Node("a", root);
  TEditTarget* x = Node("x", a);
  tree->SetInput(root);
  EXPECT_EQ(tree->GetSelectedPath(), "") << "the input selects no row";
  tree->ExpandRow(0, true);
  tree->ExpandRow(1, true);
  // Set after the rows are opened, so the one script run expected below comes from the selection.
  SetPropTextByName(tree, "OnSelectScript", "Vyber.zof");
  // Selecting through the control stands for the user's click and sets off the tool's handling of
  // the selection.
  tree->GetControl()->SetItemIndex(Row(tree, "x"));
  EXPECT_EQ(GetPropTextByName(tree, "SelectedPath"), "r.a.x");
  EXPECT_EQ(tree->GetSelectedElement(), x);
  Deliver();
  EXPECT_EQ(ScriptsRun(), (std::vector<std::string>{"Vyber.zof"}));
  main->seen.clear();
  // While Updating is set, a new selection in the control is not taken over: the selected element
  // and the status stay at "x" and no script runs. The path is read from the control's current row
  // and so already says "r.a".
  tree->Updating = true;
  tree->GetControl()->SetItemIndex(Row(tree, "a"));
  Deliver();
  EXPECT_EQ(tree->GetSelectedElement(), x);
  EXPECT_EQ(tree->StatusText, "x (TEditTarget) R-");
  EXPECT_TRUE(ScriptsRun().empty());
  EXPECT_EQ(tree->GetSelectedPath(), "r.a");
  // A class of the catalogue reads R+.
  tree->Updating = false;
  auto* known = new TOwnerEntity();
  known->SetName("k");
  a->SetNextElement(known);
  // "k" was added below an open row, so the tree must be refreshed before it has a row to select.
  tree->SetCheck(true);
  tree->GetControl()->SetItemIndex(Row(tree, "k"));
  EXPECT_EQ(tree->StatusText, "k (TOwnerEntity) R+");
}

TEST_P(ControlViewsTest, StopClassesAreExactAndOwnersShowInTheirOrder) {
  auto* tree = Make<TFenra_TreeView>();
  TEditTarget* root = Node("r", world->GetObjectModel());
  auto* stop = new TOwnerEntity();
  stop->SetName("stop");
  root->SetNextElement(stop);
  Node("inner", stop);
  auto* sub = new TTreeSub();
  sub->SetName("sub");
  root->SetNextElement(sub);
  Node("inner2", sub);
  // A name that matches no class is kept in the text and does not disturb the other entry.
  SetPropTextByName(tree, "StopClassList", "TOwnerEntity, TNoSuchClass");
  EXPECT_EQ(tree->GetStopClassList(), "TOwnerEntity, TNoSuchClass");
  TEditTarget* top = Node("top", world->GetObjectModel());
  // "r" is now in two containers, the object model and "top"; the tree goes down from "top" only.
  top->SetNextElement(root);
  tree->SetInput(top);
  tree->ExpandRow(0, true);
  tree->ExpandRow(Row(tree, "r"), true);
  EXPECT_EQ(Rows(tree), (std::vector<std::string>{"top", "r", "stop", "sub"}));
  tree->ExpandRow(Row(tree, "stop"), true);
  // The count is unchanged from the four rows above, so opening "stop" added nothing.
  EXPECT_EQ(tree->RowCount(), 4) << "an element of a stop class shows no contents";
  tree->ExpandRow(Row(tree, "sub"), true);
  // TTreeSub derives from the stop class but is not named in the list, so its level opens.
  EXPECT_NE(Row(tree, "inner2"), -1) << "a subclass is no stop class";
  EXPECT_EQ(Row(tree, "inner"), -1);

  // Owners: three containers in the order of the owner list.
  auto* owners = Make<TFenra_TreeView>("O");
  // Turns the tree round: opening a row lists the containers that hold the element instead of its
  // contents.
  owners->ShowOwners = true;
  TEditTarget* leaf = Node("leaf", Node("o1", world->GetObjectModel()));
  // The same leaf goes into two more containers after "o1", and the order of these insertions is
  // the order expected of the rows.
  for (const char* name : {"o2", "o3"}) Node(name, world->GetObjectModel())->SetNextElement(leaf);
  owners->SetInput(leaf);
  owners->ExpandRow(0, true);
  EXPECT_EQ(Rows(owners), (std::vector<std::string>{"leaf", "o1", "o2", "o3"}));
  // A cycle of owners opens one level at a time.
  owners->ExpandRow(1, true);
  // Opening "o1" puts its own container, the object model, at row 2, ahead of "o2".
  EXPECT_EQ(owners->RowText(2), world->GetObjectModel()->GetName());
}

TEST_P(ControlViewsTest, TheRefreshFollowsTheModel) {
  auto* tree = Make<TFenra_TreeView>();
  // An empty tree refreshes to nothing, without a box.
  tree->SetCheck(true);
  EXPECT_TRUE(services.ui.shown.empty());
  TEditTarget* root = Node("r", world->GetObjectModel());
  TEditTarget* a = Node("a", root);
  Node("b", root);
  TEditTarget* second = Node("second", world->GetObjectModel());
  tree->SetInput(root);
  // Gives the tree two roots, so the refresh can be shown to treat the first differently from the
  // others.
  tree->SetInput(second);
  tree->ExpandRow(0, true);
  tree->GetControl()->SetItemIndex(Row(tree, "a"));
  // Frees the very element whose row is selected. Until the refresh the tree still has a row for
  // it, which makes this the hard case.
  root->FreeElement(a);
  Node("c", root);
  Node("s1", second);
  // One refresh has to deal with a removed child and an added one at once: "a" goes, "b" stays and
  // "c" joins it.
  tree->SetCheck(true);
  EXPECT_EQ(Rows(tree), (std::vector<std::string>{"r", "b", "c", "second"})) << "only the first root is refreshed";
  EXPECT_EQ(tree->GetSelectedPath(), "") << "the selected node went with its element";
  EXPECT_TRUE(services.ui.shown.empty());
}

TEST_P(ControlViewsTest, ListViewColumnsAndCells) {
  auto* view = Make<TFenra_ListView>();
  TEntity* rows = Entity("rows", world->GetObjectModel());
  // Row i gets the number 10 * i and the label "L" + i, so each expected cell shows which row it
  // came from.
  for (int i = 0; i < 3; ++i) {
    auto* t = new TEditTarget();
    t->SetName("e" + std::to_string(i));
    t->Number = 10 * i;
    t->Label = "L" + std::to_string(i);
    rows->SetNextElement(t);
  }
  IControl* c = view->GetControl();
  view->SetInput(rows);
  // With no columns defined, the view makes a single Name column by itself.
  EXPECT_EQ(c->ColumnCaptions(), (std::vector<std::string>{"Name"}));
  EXPECT_EQ(c->Items(), (std::vector<std::string>{"e0", "e1", "e2"}));
  TFenra_ListColumns* columns = view->GetColumns();
  EXPECT_EQ(columns->GetName(), "COLUMNS");
  EXPECT_EQ(columns->GetLastColumn(), nullptr);
  // Writing NextColumnName adds a column each time, and GetLastColumn then returns it. The
  // properties of a column must therefore be set before the next one is added.
  SetPropTextByName(columns, "NextColumnName", "Číslo");
  SetPropTextByName(columns->GetLastColumn(), "PropertyName", "Number");
  SetPropTextByName(columns, "NextColumnName", "Popis");
  SetPropTextByName(columns->GetLastColumn(), "PropertyName", "Label");
  SetPropTextByName(columns->GetLastColumn(), "Width", "80");
  // Filled again so that the headers and cells come from the columns defined since the first fill.
  view->SetInput(rows);
  EXPECT_EQ(c->ColumnCaptions(), (std::vector<std::string>{"Name", "Číslo", "Popis"}));
  // The arguments are row, then column. Column 0 is the automatic name, so column 1 of row 2 is
  // Number, 10 * 2 = 20.
  EXPECT_EQ(c->Cell(2, 1), "20");
  EXPECT_EQ(c->Cell(1, 2), "L1");
  // The negative widths are compared on the headless control only, while the explicit width of 80
  // is compared on both.
  if (!GetParam()) {
    EXPECT_EQ(c->ColumnWidth(0), -2);
    EXPECT_EQ(c->ColumnWidth(1), -1);
  }
  EXPECT_EQ(c->ColumnWidth(2), 80);
  // Dropping the automatic column moves the others one to the left: Number becomes column 0, and
  // column 2 no longer exists and reads as empty.
  view->NoAutoNameColumn = true;
  view->SetInput(rows);
  EXPECT_EQ(c->ColumnCaptions(), (std::vector<std::string>{"Číslo", "Popis"}));
  EXPECT_EQ(c->Items(), (std::vector<std::string>{"0", "10", "20"})) << "the caption is the first column's";
  EXPECT_EQ(c->Cell(0, 1), "L0");
  EXPECT_EQ(c->Cell(0, 2), "");
  // The view keeps the rows of its fill; nil empties it.
  rows->FreeElementAt(0);
  // The element freed was the first one shown, yet its row remains until the next SetInput.
  EXPECT_EQ(view->RowCount(), 3);
  view->SetInput(nullptr);
  EXPECT_EQ(c->RowCount(), 0);
}

// Each view style reaches the control; the rows and the selection stay.
TEST_P(ControlViewsTest, ListViewStyles) {
  auto* view = Make<TFenra_ListView>();
  TEntity* rows = Entity("rows", world->GetObjectModel());
  for (const char* n : {"a", "b", "c"}) Node(n, rows);
  view->SetInput(rows);
  IControl* c = view->GetControl();
  EXPECT_EQ(GetPropTextByName(view, "ViewStyle"), "vsReport");
  EXPECT_EQ(c->ViewStyle(), 3);
  c->SetItemIndex(1);
  // The default style comes last, so going back to it from another style is tested as well.
  for (const char* style : {"vsIcon", "vsSmallIcon", "vsList", "vsReport"}) {
    SCOPED_TRACE(style);
    EXPECT_TRUE(SetPropTextByName(view, "ViewStyle", style));
    EXPECT_EQ(GetPropTextByName(view, "ViewStyle"), style);
    // The control holds the same number as the view, so the style is not only stored as a
    // property.
    EXPECT_EQ(c->ViewStyle(), view->GetViewStyle());
    EXPECT_EQ(c->RowCount(), 3);
    EXPECT_EQ(view->GetSelectedElement(), rows->GetElement(1));
  }
}

TEST_P(ControlViewsTest, ListViewHooksAndSortFields) {
  auto* view = Make<TFenra_ListView>();
  TEntity* rows = Entity("rows", world->GetObjectModel());
  for (const char* n : {"a", "b"}) {
    auto* t = new TEditTarget();
    t->SetName(n);
    // Only "b" has the property set, so the two rows must start with different marks.
    t->Shown = std::string(n) == "b";
    rows->SetNextElement(t);
  }
  // The three settings work together: the first gives the rows boxes, the second takes the marks
  // from a property, the third names it.
  SetPropTextByName(view, "CheckBoxes", "TRUE");
  SetPropTextByName(view, "CheckByProperty", "TRUE");
  SetPropTextByName(view, "CheckPropertyName", "Shown");
  SetPropTextByName(view, "OnChangeScript", "Zmena.zof");
  SetPropTextByName(view, "OnColumnClickScript", "Sloupec.zof");
  view->GetColumns()->SetNextColumnName("Popis");
  view->SetInput(rows);
  IControl* c = view->GetControl();
  EXPECT_FALSE(c->ItemChecked(0));
  EXPECT_TRUE(c->ItemChecked(1));
  // The marks set by the fill count as no change, so there is no changed element until a box is
  // clicked.
  EXPECT_EQ(view->GetChangedElement(), nullptr);
  Deliver();
  EXPECT_TRUE(ScriptsRun().empty()) << "the fill runs no hook";
  // The box was empty, so this click ticks it, and the property below reads True.
  c->ClickCheck(0);
  Deliver();
  EXPECT_EQ(ScriptsRun(), (std::vector<std::string>{"Zmena.zof"}));
  EXPECT_EQ(view->GetChangedElement(), rows->GetElement(0));
  EXPECT_EQ(GetPropTextByName(view, "CHangedIsChecked"), "True");
  main->seen.clear();
  // Column clicks: nothing without AutoSort.
  c->ClickColumn(1);
  Deliver();
  EXPECT_TRUE(ScriptsRun().empty());
  view->AutoSort = true;
  // Remembered because the test checks the direction relative to its start and not as a fixed
  // value.
  const bool order = view->SortOrder;
  c->ClickColumn(0);
  // Header 0 is the automatic name, which has no column object, hence index -1 and no actual
  // column.
  EXPECT_EQ(view->SortByIndex, -1);
  EXPECT_EQ(view->GetActualColumn(), nullptr);
  c->ClickColumn(1);
  // The index counts defined columns: header 1 less the automatic name gives 0.
  EXPECT_EQ(view->SortByIndex, 0);
  EXPECT_EQ(view->GetActualColumn(), view->GetColumns()->GetLastColumn());
  // Each click turns the direction round, so after two it is back where it began.
  EXPECT_EQ(view->SortOrder, order) << "two clicks";
  Deliver();
  // One run for each of the two clicks made with AutoSort on; the earlier click without it added
  // none.
  EXPECT_EQ(ScriptsRun().size(), 2u);
  // Without a column hook the headers take no clicks.
  SetPropTextByName(view, "OnColumnClickScript", "");
  EXPECT_FALSE(c->HeaderClickable());
  // Selection by element; one in no row leaves it.
  view->SetSelectedElement(rows->GetElement(1));
  EXPECT_EQ(view->GetSelectedElement(), rows->GetElement(1));
  // The container is not one of its own rows, so the call finds nothing to select and "b" remains
  // selected.
  view->SetSelectedElement(rows);
  EXPECT_EQ(view->GetSelectedElement(), rows->GetElement(1));
  SetPropTextByName(view, "CheckAll", "TRUE");
  EXPECT_TRUE(c->ItemChecked(0));
}

TEST_P(ControlViewsTest, PagesAreTabsNamedByTheirOrder) {
  auto* form = Make<TFenraPageForm>("P");
  // Each write of NewPageName adds another page, and its value becomes the tab's caption.
  for (const char* name : {"Vrstvy", "Prvky", "Celek"}) SetPropTextByName(form, "NewPageName", name);
  IControl* pages = form->PageControl();
  ASSERT_NE(pages, nullptr);
  EXPECT_EQ(pages->Items(), (std::vector<std::string>{"Vrstvy", "Prvky", "Celek"}));
  // The sheets are numbered from 0 by position, whatever the caption: the page "Prvky" sits on
  // "Tab1".
  for (int i = 0; i < 3; ++i) EXPECT_EQ(pages->Child(i)->Name(), "Tab" + std::to_string(i));
  auto* second = form->FindTool("Prvky")->As<TFenraFormPage>();
  ASSERT_NE(second, nullptr);
  // Renaming the page tool must reach the caption of its tab straight away.
  second->SetName("Seznam");
  EXPECT_EQ(pages->Items()[1], "Seznam");
  // A control on a page sits on its sheet.
  auto* list = new TFenra_ListBox();
  second->AddTool(list);
  // The control hangs below the second sheet itself and not below the page control.
  EXPECT_EQ(list->GetControl()->Parent(), pages->Child(1));
  // Closed by its frame, the window hides and the tool is asked to close;
  // the form tool's scripts do not run.
  form->OnCloseScript = "Zavrit.zof";
  auto* edit = new TFenra_Edit();
  form->FindTool("Vrstvy")->As<TFenraFormPage>()->AddTool(edit);
  form->SetVisible(true);
  // Checked on Qt only, since it needs real widgets. A widget counts as visible only if its
  // parents are too, so the edit on the first page is seen and the list on the second is not.
  if (GetParam()) {
    EXPECT_TRUE(WidgetOf(edit->GetControl())->isVisible()) << "a control on the page shown is seen";
    EXPECT_FALSE(WidgetOf(list->GetControl())->isVisible());
  }
  // Closes the window itself, as the user would, and not the tool, whose visible state must then
  // follow.
  form->GetForm()->Close();
  Deliver();
  EXPECT_FALSE(form->GetVisible());
  EXPECT_TRUE(ScriptsRun().empty());

  // The page frame: pages become tabs, other controls stay out of it.
  auto* frame = Make<TFenraPageFrame>("F");
  SetPropTextByName(frame, "NewPageName", "Jedna");
  auto* loose = new TFenra_Edit();
  frame->AddTool(loose);
  EXPECT_EQ(frame->PageControl()->Items(), (std::vector<std::string>{"Jedna"}));
  EXPECT_EQ(frame->PageControl()->Child(0)->Name(), "Tab0");
  // The edit is no page, so it gets no tab and no parent, but it still counts among the frame's
  // tools below.
  EXPECT_EQ(loose->GetControl()->Parent(), nullptr);
  EXPECT_EQ(frame->ToolCount(), 2);
}

// False gives the headless run and true the Qt run; the lambda puts that word in the test names in
// place of an index.
INSTANTIATE_TEST_SUITE_P(Widgets, ControlViewsTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Qt" : "Headless"; });

}  // namespace
}  // namespace sulka::testing
