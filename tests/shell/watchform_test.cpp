// The watch window: lines evaluated against the watched element, the
// explorer's "W" button and its selection, a closed window; and under Qt
// with a double click, an edited cell and the picture.

#include <gtest/gtest.h>

#include <algorithm>

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QTableWidget>

#include <filesystem>

#include "core/commands/commandline.h"
#include "shell/explorer.h"
#include "shell/qt/shellqt.h"
#include "shell/watchform.h"
#include "shell_fixture.h"
#include "support/qt/rununtil.h"
#include "ui/qt/qtwidgets.h"

namespace sulka::testing {
namespace {

class WatchFormTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    root = Entity("Root", main);
    a = Entity("A", root);
    b = Entity("B", root);
    Entity("A1", a);
    Entity("B1", b);
    Entity("B2", b);
  }
  // Column 1 of every row.
  static std::vector<std::string> Values(TWatchForm& w) {
    std::vector<std::string> out;
    for (int32_t row = 0; row < TWatchForm::kRows; ++row) out.push_back(w.Grid()->Cell(row, 1));
    return out;
  }
  TOwnerEntity* root = nullptr;
  TOwnerEntity* a = nullptr;
  TOwnerEntity* b = nullptr;
};

TEST_F(WatchFormTest, TheWindowAndItsGrid) {
  TWatchForm w;
  IForm* f = w.Form();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->Caption(), "WatchForm");
  EXPECT_TRUE(f->Visible());
  IControl* sg = w.Grid();
  ASSERT_NE(sg, nullptr);
  EXPECT_EQ(sg->Name(), "SG");
  EXPECT_EQ(sg->Items().size(), 10u);
  EXPECT_EQ(sg->Items().front(), "\t");
  EXPECT_EQ(sg->ColumnCaptions(), (std::vector<std::string>{"Property", "Value"}));
  // The columns follow the header's sections, "Property" 200 and "Value" 44.
  EXPECT_EQ(sg->ColumnWidth(0), 200);
  EXPECT_EQ(sg->ColumnWidth(1), 24);
  ASSERT_NE(w.Interpreter(), nullptr);
}

// In turn: dragging the lines' column's header, resizing the window.
TEST_F(WatchFormTest, TheColumnsFollowTheHeadersSections) {
  TWatchForm w;
  IControl* sg = w.Grid();
  ASSERT_NE(sg, nullptr);
  struct Step {
    const char* name;
    int32_t dragFirst;   // -1: no drag
    int32_t formWidth;   // 0: the window keeps its size
    int32_t first, second;
  };
  const Step steps[] = {
      {"first section dragged narrower", 120, 0, 120, 24},
      {"window widened", -1, 600, 120, 24},
      {"first section dragged wider", 260, 0, 260, 24},
      {"window narrowed", -1, 200, 260, 24},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    if (s.dragFirst >= 0) sg->DragColumn(0, s.dragFirst);
    if (s.formWidth > 0) w.Form()->SetClientSize(s.formWidth, 290);
    EXPECT_EQ(sg->ColumnWidth(0), s.first);
    EXPECT_EQ(sg->ColumnWidth(1), s.second);
  }
  // The value column's own header changes only it.
  sg->DragColumn(1, 90);
  EXPECT_EQ(sg->ColumnWidth(0), 260);
  EXPECT_EQ(sg->ColumnWidth(1), 90);
}

TEST_F(WatchFormTest, OnlyRowsWithALineGetAValue) {
  TWatchForm w;
  w.SetActiveElement(a);
  IControl* sg = w.Grid();
  for (int32_t row = 0; row < TWatchForm::kRows; ++row) sg->SetCell(row, 1, "staré");
  sg->SetCell(1, 0, "Name");
  sg->SetCell(3, 0, "Count");
  w.EvaluateAll();
  EXPECT_EQ(Values(w), (std::vector<std::string>{"", "A", "", "1", "", "", "", "", "", ""}));
  // The lines stay as typed.
  EXPECT_EQ(sg->Cell(1, 0), "Name");
  EXPECT_EQ(sg->Cell(3, 0), "Count");
}

TEST_F(WatchFormTest, AnotherElementAndALineThatYieldsNothing) {
  TWatchForm w;
  IControl* sg = w.Grid();
  sg->SetCell(0, 0, "Name");
  sg->SetCell(1, 0, "Count");
  sg->SetCell(2, 0, "A1.ELEMENT.Name");
  w.SetActiveElement(a);
  w.EvaluateAll();
  EXPECT_EQ(Values(w)[0], "A");
  EXPECT_EQ(Values(w)[1], "1");
  EXPECT_EQ(Values(w)[2], "");
  w.SetActiveElement(b);
  w.EvaluateAll();
  EXPECT_EQ(Values(w)[0], "B");
  EXPECT_EQ(Values(w)[1], "2");
  // The element itself changed.
  b->SetName("Bé");
  w.EvaluateAll();
  EXPECT_EQ(Values(w)[0], "Bé");
}

TEST_F(WatchFormTest, FailingLinesShowTheirErrorsOnce) {
  TWatchForm w;
  w.SetActiveElement(a);
  IControl* sg = w.Grid();
  sg->SetCell(0, 0, "nic.Name");
  sg->SetCell(1, 0, "Name");
  sg->SetCell(2, 0, "dalsi.nic");
  const size_t before = services.ui.shown.size();
  w.EvaluateAll();
  EXPECT_EQ(services.ui.shown.size(), before + 1);
  EXPECT_EQ(Values(w)[1], "A");
}

TEST_F(WatchFormTest, AnEditedLineIsEvaluatedAtOnce) {
  TWatchForm w;
  w.SetActiveElement(b);
  w.Grid()->EditCell(4, 0, "Count");
  EXPECT_EQ(w.Grid()->Cell(4, 1), "2");
  // An edited value is only a text.
  w.Grid()->EditCell(5, 1, "x");
  EXPECT_EQ(w.Grid()->Cell(5, 1), "x");
  EXPECT_EQ(w.Grid()->Cell(5, 0), "");
}

TEST_F(WatchFormTest, AClosedWindowStillEvaluates) {
  TWatchForm w;
  w.SetActiveElement(a);
  w.Grid()->SetCell(0, 0, "Name");
  w.Form()->Close();
  EXPECT_FALSE(w.Visible());
  ASSERT_NE(w.Form(), nullptr);
  w.SetActiveElement(b);
  w.EvaluateAll();
  EXPECT_EQ(Values(w)[0], "B");
}

TEST_F(WatchFormTest, TheExplorersButtonOpensAndClosesIt) {
  auto* x = new TExplorer();
  main->AddTool(x);
  x->SetInput(root);
  x->DoIt();
  ASSERT_NE(x->Selected(), nullptr);
  IControl* button = x->GetForm()->FindControl("b_W");
  ASSERT_NE(button, nullptr);
  EXPECT_TRUE(button->Enabled());
  EXPECT_EQ(x->Watch(), nullptr);
  button->Click();
  TWatchForm* w = x->Watch();
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->Visible());
  EXPECT_EQ(w->Interpreter()->ActiveElement(), root);
  w->Grid()->EditCell(0, 0, "Name");
  EXPECT_EQ(w->Grid()->Cell(0, 1), "Root");
  // Every selection evaluates the lines again.
  x->Expand(x->Selected());
  auto node = [&](const char* name) {
    for (ExplorerNode* n : x->VisibleNodes())
      if (n->text == name) return n;
    return static_cast<ExplorerNode*>(nullptr);
  };
  x->Select(node("A"));
  EXPECT_EQ(w->Grid()->Cell(0, 1), "A");
  // Closed by its frame, it still follows the selection.
  w->Form()->Close();
  EXPECT_FALSE(w->Visible());
  x->Select(node("B"));
  EXPECT_EQ(x->Watch(), w);
  EXPECT_EQ(w->Grid()->Cell(0, 1), "B");
  // The button shows it again with its lines; pressed once more it ends it.
  button->Click();
  ASSERT_EQ(x->Watch(), w);
  EXPECT_TRUE(w->Visible());
  EXPECT_EQ(w->Grid()->Cell(0, 0), "Name");
  button->Click();
  EXPECT_EQ(x->Watch(), nullptr);
  x->Select(node("A"));  // nothing to evaluate
  // Closing the explorer ends an open watch window.
  button->Click();
  ASSERT_NE(x->Watch(), nullptr);
  x->GetForm()->Close();
  EXPECT_EQ(x->Watch(), nullptr);
}

TEST_F(WatchFormTest, AWatchLineThatFreesTheWatchedElement) {
  auto* x = new TExplorer();
  main->AddTool(x);
  x->SetInput(root);
  x->DoIt();
  x->Expand(x->Selected());
  ExplorerNode* nodeA = nullptr;
  for (ExplorerNode* n : x->VisibleNodes())
    if (n->text == "A") nodeA = n;
  ASSERT_NE(nodeA, nullptr);
  x->Select(nodeA);
  x->GetForm()->FindControl("b_W")->Click();
  ASSERT_NE(x->Watch(), nullptr);
  const int32_t handleA = HandleOf(a);
  x->Watch()->Grid()->EditCell(0, 0, "ACTIVEELEMENT.FREE()");
  EXPECT_EQ(ElementByHandle(handleA), nullptr);
  // The node now reads no element; selecting it again evaluates on nothing.
  EXPECT_EQ(nodeA->Element(), nullptr);
  x->Select(nodeA);
  EXPECT_EQ(x->Watch()->Interpreter()->ActiveElement(), nullptr);
  EXPECT_EQ(x->Watch()->Grid()->Cell(0, 1), "");
}

class QtWatchFormTest : public WatchFormTest {
 protected:
  void SetUp() override {
    WatchFormTest::SetUp();
    Services().Install(QtWidgetServices());
    Services().Install(QtShellWindowingServices());
  }
};

TEST_F(QtWatchFormTest, DoubleClickEditAndPicture) {
  TWatchForm w;
  w.SetActiveElement(b);
  auto* table = qobject_cast<QTableWidget*>(WidgetOf(w.Grid()));
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->horizontalHeaderItem(0)->text(), "Property");
  EXPECT_EQ(table->horizontalHeaderItem(1)->text(), "Value");
  EXPECT_EQ(table->rowCount(), 10);
  EXPECT_EQ(table->columnCount(), 2);
  ASSERT_TRUE(RunUntil([&] { return table->isVisible(); }));
  // The columns keep the header's sections as the window grows.
  w.Form()->SetClientSize(420, 300);
  EXPECT_TRUE(RunUntil([&] { return table->width() > 400; }));
  EXPECT_EQ(table->columnWidth(0), 200);
  // The second section less 20, as far as the header lets a section shrink.
  EXPECT_EQ(table->columnWidth(1), std::max(24, table->horizontalHeader()->minimumSectionSize()));
  // The user types a line: it is evaluated once the edit is done.
  table->item(0, 0)->setText("Name");
  EXPECT_TRUE(RunUntil([&] { return table->item(0, 1)->text() == "B"; }));
  // A line set meanwhile without an edit waits for a double click.
  w.Grid()->SetCell(1, 0, "Count");
  EXPECT_EQ(table->item(1, 1)->text(), QString(""));
  emit table->cellDoubleClicked(1, 0);
  EXPECT_TRUE(RunUntil([&] { return table->item(1, 1)->text() == "2"; }));
  w.Grid()->SetCell(2, 0, "B1.Name");
  w.EvaluateAll();
  const std::string png = (std::filesystem::temp_directory_path() / "sulka_watchform.png").string();
  ASSERT_TRUE(w.Form()->GrabToFile(png));
  EXPECT_FALSE(QImage(QString::fromStdString(png)).isNull());
}

}  // namespace
}  // namespace sulka::testing
