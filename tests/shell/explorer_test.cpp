// The object explorer: lazy nodes of children and of owners on a small
// tree with a shared child, the status bar, the detail list and its
// columns, the commands and hiding the list.

#include <gtest/gtest.h>

#include "core/elements/owned.h"
#include "core/elements/sysreg.h"
#include "core/elements/valueelements.h"
#include "core/files/objectfile.h"
#include "core/files/objectloader.h"
#include "geometry/geometryclasses.h"
#include "shell/explorer.h"
#include "shell_fixture.h"

namespace sulka::testing {
namespace {

// Root holds A, B and the empty E; S sits in both A and B and holds the
// value L.
class ExplorerTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    root = Entity("Root", main);
    a = Entity("A", root);
    b = Entity("B", root);
    e = Entity("E", root);
    s = Entity("S", a);
    b->SetNextElement(s);
    leaf = new TIntegerElement();
    leaf->SetName("L");
    s->SetNextElement(leaf);
  }
  TExplorer* Explore(TElement* input, bool owners = false) {
    auto* x = new TExplorer();
    main->AddTool(x);
    x->ShowOwners = owners;
    x->SetInput(input);
    x->DoIt();
    return x;
  }
  // The visible tree as "name" lines indented by depth, "+" for a node
  // that can be expanded.
  static std::vector<std::string> Shape(TExplorer* x) {
    std::vector<std::string> out;
    for (ExplorerNode* n : x->VisibleNodes()) {
      int depth = 0;
      for (ExplorerNode* p = n->parent; p; p = p->parent) ++depth;
      out.push_back(std::string(static_cast<size_t>(depth), '.') + n->text + (n->CanExpand() && !n->expanded ? "+" : ""));
    }
    return out;
  }
  static ExplorerNode* Node(TExplorer* x, const std::string& text) {
    for (ExplorerNode* n : x->VisibleNodes())
      if (n->text == text) return n;
    return nullptr;
  }
  TOwnerEntity *root, *a, *b, *e, *s;
  TIntegerElement* leaf;
};

TEST_F(ExplorerTest, ChildNodesAreBuiltAsTheyAreExpanded) {
  TExplorer* x = Explore(root);
  EXPECT_EQ(Shape(x), std::vector<std::string>{"Root+"});
  // The window's tree shows the root from the start.
  EXPECT_EQ(x->GetForm()->FindControl("TreeView")->Items(), std::vector<std::string>{"Root"});
  struct Step {
    const char* name;
    std::function<void()> act;
    std::vector<std::string> shape;
  };
  const Step steps[] = {
      {"root", [&] { x->Expand(Node(x, "Root")); }, {"Root", ".A+", ".B+", ".E"}},
      {"the shared child under A", [&] { x->Expand(Node(x, "A")); }, {"Root", ".A", "..S+", ".B+", ".E"}},
      {"and under B", [&] { x->Expand(x->Roots()[0]->children[1].get()); },
       {"Root", ".A", "..S+", ".B", "..S+", ".E"}},
      {"collapsed", [&] { x->Collapse(Node(x, "Root")); }, {"Root+"}},
      {"a child added meanwhile shows",
       [&] {
         Entity("F", root);
         x->Expand(Node(x, "Root"));
       },
       {"Root", ".A+", ".B+", ".E", ".F"}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    step.act();
    EXPECT_EQ(Shape(x), step.shape);
  }
  // The tree control shows the same rows.
  const auto items = x->GetForm()->FindControl("TreeView")->Items();
  EXPECT_EQ(items, (std::vector<std::string>{"Root", "A", "B", "E", "F"}));
}

TEST_F(ExplorerTest, OwnerNodesLeadUpFromTheSharedChild) {
  TExplorer* x = Explore(leaf, true);
  x->Expand(Node(x, "L"));
  x->Expand(Node(x, "S"));
  EXPECT_EQ(Shape(x), (std::vector<std::string>{"L", ".S", "..A+", "..B+"}));
  x->Expand(Node(x, "A"));
  EXPECT_EQ(Shape(x), (std::vector<std::string>{"L", ".S", "..A", "...Root+", "..B+"}));
  // The detail list of S: its owners with their child and owner counts.
  x->Select(Node(x, "S"));
  EXPECT_EQ(x->ListRows(), (std::vector<std::vector<std::string>>{{"A", "1", "1"}, {"B", "1", "1"}}));
  // An element with nothing to list has no expand button and leaves the
  // list as it was.
  Owned<TOwnerEntity> lone = MakeOwned<TOwnerEntity>();
  x->SetInput(lone.get());
  x->DoIt();
  ASSERT_EQ(x->Roots().size(), 2u);
  EXPECT_FALSE(x->Roots()[1]->CanExpand());
  EXPECT_EQ(x->Selected(), x->Roots()[1].get());
  EXPECT_EQ(x->ListRows().size(), 2u);
}

TEST_F(ExplorerTest, EnvelopeStandsForItsContainerInOwnersMode) {
  auto* tech = new TTechnology();
  main->AddTool(tech);
  auto* sub = new TTool();
  tech->AddTool(sub);
  // The tool list of a technology is an envelope of it.
  TElement* envelope = sub->GetOwner(0);
  ASSERT_NE(envelope, nullptr);
  ASSERT_TRUE(envelope->Is<TEnvelopeEntity>());
  TExplorer* x = Explore(envelope, true);
  x->Expand(x->Roots()[0].get());
  ASSERT_EQ(x->Roots()[0]->children.size(), 1u);
  EXPECT_EQ(x->Roots()[0]->children[0]->Element(), tech);
}

TEST_F(ExplorerTest, StatusBarTellsNameClassAndRegistration) {
  auto* unregistered = new TEditTarget();
  unregistered->SetName("Pokus");
  root->SetNextElement(unregistered);
  TExplorer* x = Explore(root);
  x->Expand(Node(x, "Root"));
  struct Row {
    const char* node;
    const char* status;
  };
  const Row rows[] = {{"Root", "Root (TOwnerEntity) R+"}, {"Pokus", "Pokus (TEditTarget) R-"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.node);
    x->Select(Node(x, row.node));
    EXPECT_EQ(x->StatusText(), row.status);
    EXPECT_EQ(x->GetForm()->FindControl("StatusBar")->Caption(), row.status);
  }
}

TEST_F(ExplorerTest, TheToolBarAndItsButtonsTellWhatTheyDo) {
  TExplorer* x = Explore(root);
  struct Row {
    const char* control;
    const char* hint;
  };
  const Row rows[] = {
      {"ToolBar", "Obsah levého okna zobrazí jako ikony"},
      {"BitBtn1", "Zapne / Vypne zobrazení druhého okna (toho s detaily)"},
      {"SpeedButton1", "Obsah pravého okna zobrazí jako ikony"},
      {"SpeedButton2", "Obsah pravého okna zobrazí jako seznam"},
      {"SpeedButton3", "Obsah pravého okna zobrazí jako seznam s vlastnostmi"},
      {"b_W", "Zobrazí separátní okénko pro sledování vlastností vybraného elementu"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.control);
    IControl* c = x->GetForm()->FindControl(row.control);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->Hint(), row.hint);
  }
}

TEST_F(ExplorerTest, ListColumnsComeFromTheClassModels) {
  TRegisterClassModels* models = world->GetSystemRegister()->GetClassModels();
  models->SetPropertyText("NewClassName", "TOwnerEntity");
  TRegisterClassModel* m = models->GetActualClassModel();
  ASSERT_NE(m, nullptr);
  m->SubClass = "TOwnerEntity";
  m->ImageIndex = 3;
  m->ImageSelectedIndex = 4;
  auto* column = static_cast<TRegisterPropertyModel*>(m->GetPropertyModels()->NewElement("TRegisterPropertyModel", "Count"));
  ASSERT_NE(column, nullptr);
  column->Alias = "Počet";

  TExplorer* x = Explore(root);
  EXPECT_EQ(x->Roots()[0]->image, 3);
  EXPECT_EQ(x->Roots()[0]->selectedImage, 4);
  EXPECT_EQ(x->ListColumns(), (std::vector<std::string>{"Name", "Počet"}));
  EXPECT_EQ(x->ListRows(),
            (std::vector<std::vector<std::string>>{{"A", "1"}, {"B", "1"}, {"E", "0"}}));
  x->Expand(Node(x, "Root"));
  struct Step {
    const char* node;
    std::vector<std::string> columns;
    int32_t builds;
  };
  const Step steps[] = {
      {"A", {"Name", "Počet"}, 1},  // the same class: the columns stay
      {"S", {"Name", "Počet"}, 1},
      {"L", {"Name"}, 2},           // another class without a model: rebuilt
      {"A", {"Name", "Počet"}, 3},
  };
  x->Expand(Node(x, "A"));
  x->Expand(Node(x, "S"));
  for (const Step& step : steps) {
    SCOPED_TRACE(step.node);
    x->Select(Node(x, step.node));
    EXPECT_EQ(x->ListColumns(), step.columns);
    EXPECT_EQ(x->ColumnBuilds(), step.builds);
  }
  // In details the list shows the columns, as icons the names only.
  IControl* list = x->GetForm()->FindControl("ListView");
  EXPECT_EQ(list->Items(), (std::vector<std::string>{"Name", "S"}));
  x->GetForm()->FindControl("SpeedButton3")->Click();
  EXPECT_EQ(list->Items(), (std::vector<std::string>{"Name\tPočet", "S\t1"}));
  EXPECT_EQ(x->GetForm()->FindControl("Memo")->Items(), std::vector<std::string>{"Count"});
}

TEST_F(ExplorerTest, CommandsPostTheSelectedElement) {
  TExplorer* x = Explore(root);
  x->Expand(Node(x, "Root"));
  x->Select(Node(x, "B"));
  struct Row {
    const char* item;
    int32_t code;
  };
  const Row rows[] = {{"Zobraz1", 33},  {"EditProperties", 63}, {"ExploreFromHere", 39}, {"ExploreOwners", 40},
                      {"Zof1", 87},     {"Load1", 27},          {"Save1", 26}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.item);
    main->seen.clear();
    x->GetForm()->FindControl(row.item)->Click();
    Deliver();
    ASSERT_EQ(main->seen.size(), 1u);
    EXPECT_EQ(main->seen[0].code, row.code);
    EXPECT_EQ(main->seen[0].sender, HandleOf(x));
    EXPECT_EQ(main->seen[0].data, HandleOf(b));
  }
  // Nothing selected: nothing posted.
  Owned<TExplorer> idle = MakeOwned<TExplorer>();
  main->seen.clear();
  idle->RunCommand("EditProperties");
  Deliver();
  EXPECT_TRUE(main->seen.empty());
}

// "Odstranit" asks the main tool at once, so the tree can follow; an
// element the main tool keeps stays in the tree as it was.
TEST_F(ExplorerTest, RemovingSendsTheSelectedElementAtOnce) {
  TExplorer* x = Explore(root);
  x->Expand(Node(x, "Root"));
  x->Select(Node(x, "E"));
  main->seen.clear();
  x->GetForm()->FindControl("Delete1")->Click();
  ASSERT_EQ(main->seen.size(), 1u);
  EXPECT_EQ(main->seen[0].code, 103);
  EXPECT_EQ(main->seen[0].sender, HandleOf(x));
  EXPECT_EQ(main->seen[0].data, HandleOf(e));
  EXPECT_EQ(Shape(x), (std::vector<std::string>{"Root", ".A+", ".B+", ".E"}));
  EXPECT_EQ(x->Selected(), Node(x, "E"));
  EXPECT_EQ(x->GetForm()->FindControl("Delete1")->Caption(), "Odstranit");
}

TEST_F(ExplorerTest, HidingTheListNeverLeavesTheTreeTooNarrow) {
  TExplorer* x = Explore(root);
  IControl* tree = x->GetForm()->FindControl("TreeView");
  IControl* list = x->GetForm()->FindControl("ListView");
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    x->GetForm()->FindControl("BitBtn1")->Click();
    EXPECT_FALSE(x->ListShown());
    EXPECT_FALSE(list->Visible());
    EXPECT_EQ(tree->Align(), TAlign::alClient);
    x->GetForm()->FindControl("BitBtn1")->Click();
    EXPECT_TRUE(list->Visible());
    EXPECT_EQ(tree->Align(), TAlign::alLeft);
    EXPECT_GE(tree->Width(), 50);
  }
  // Started without the list.
  auto* y = new TExplorer();
  main->AddTool(y);
  y->DontShowList = true;
  y->SetInput(root);
  y->DoIt();
  EXPECT_FALSE(y->GetForm()->FindControl("ListView")->Visible());
}

TEST_F(ExplorerTest, EveryRunAddsARootAndClosingEndsTheTool) {
  TExplorer* x = Explore(root);
  x->SetInput(a);
  x->DoIt();
  ASSERT_EQ(x->Roots().size(), 2u);
  EXPECT_EQ(x->Roots()[1]->text, "A");
  EXPECT_EQ(x->GetCaption(), "Prohlížeč modelu");
  // A freed element leaves its node inert.
  x->Expand(x->Roots()[1].get());
  s->Free();
  x->Select(Node(x, "S"));
  EXPECT_EQ(x->StatusText(), "");
  const int32_t handle = HandleOf(x);
  x->GetForm()->Close();
  Deliver();  // the close request
  Deliver();  // the owner's freeing
  EXPECT_EQ(ElementByHandle(handle), nullptr);
}

TEST_F(ExplorerTest, AGeometryShowsItsVerticesAsChildren) {
  auto* line = new TPolyLineElement();
  line->SetName("Linie");
  line->AddXY(0, 0);
  line->AddXY(3, 0);
  line->AddXY(3, 4);
  root->SetNextElement(line);
  TExplorer* x = Explore(root);
  x->Expand(Node(x, "Root"));
  EXPECT_EQ(Shape(x), (std::vector<std::string>{"Root", ".A+", ".B+", ".E", ".Linie+"}));
  x->Expand(Node(x, "Linie"));
  EXPECT_EQ(Shape(x), (std::vector<std::string>{"Root", ".A+", ".B+", ".E", ".Linie", "..T2DCoordinate",
                                                 "..T2DCoordinate", "..T2DCoordinate"}));
  // The nodes are the vertices: an edit through one is the line's.
  ExplorerNode* third = Node(x, "Linie")->children[2].get();
  ASSERT_NE(third->Element(), nullptr);
  third->Element()->SetPropertyText("Y", "0");
  EXPECT_DOUBLE_EQ(line->GetLength(), 3);
  x->Select(Node(x, "Linie"));
  EXPECT_EQ(x->ListRows().size(), 3u);
  EXPECT_EQ(x->ListRows()[0][0], "T2DCoordinate");
}

// The object kinds the program loads at start-up: the list, its type lists
// and their kinds by name.
TEST_F(ExplorerTest, TheShippedObjectKindsShowByType) {
  Owned<TLoad> load(new TLoad());
  load->FileName = std::string(SULKA_SOURCE_DIR) + "/data/QAR/Zn.fnr";
  ASSERT_NO_THROW(load->DoIt());
  TElement* kinds = load->GetOutput();
  load->SetOutput(nullptr);
  ASSERT_NE(kinds, nullptr);
  root->SetNextElement(kinds);
  TExplorer* x = Explore(kinds);
  x->Expand(Node(x, "Znacky_DBF"));
  EXPECT_EQ(Shape(x), (std::vector<std::string>{"Znacky_DBF", ".L+", ".P+", ".B+"}));
  x->Expand(Node(x, "L"));
  x->Expand(Node(x, "B"));
  EXPECT_EQ(Shape(x), (std::vector<std::string>{"Znacky_DBF", ".L", "..hranice oddělení", "..hranice porostu",
                                                 "..cesta", "..vodní tok", ".P+", ".B", "..hraniční znak",
                                                 "..myslivecké zařízení"}));
}

}  // namespace
}  // namespace sulka::testing
