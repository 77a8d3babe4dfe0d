// Grids: column captions, single cells and the call after the user edited
// a cell, the same on the headless controls and on Qt's.

#include <gtest/gtest.h>

#include <QTableWidget>

#include <string>
#include <vector>

#include "support/platform/headlessservices.h"
#include "support/qt/rununtil.h"
#include "ui/qt/qtwidgets.h"
#include "ui/widgets.h"

namespace sulka {
namespace {

struct GridLayer {
  const char* name;
  IWidgetFactory& (*factory)();
};

class GridCellsTest : public ::testing::TestWithParam<GridLayer> {
 protected:
  IControl* Grid() {
    IControl* g = wf.CreateControl(ControlKind::Grid, "SG", nullptr);
    g->SetItems({"a\t1", "b\t2", "c\t3"});
    return g;
  }
  ScopedHeadlessServices services;
  IWidgetFactory& wf = GetParam().factory();
};

TEST_P(GridCellsTest, CaptionsAndCells) {
  IControl* g = Grid();
  EXPECT_TRUE(g->ColumnCaptions().empty());
  g->SetColumnCaptions({"Property", "Value"});
  EXPECT_EQ(g->ColumnCaptions(), (std::vector<std::string>{"Property", "Value"}));
  EXPECT_EQ(g->Cell(1, 0), "b");
  EXPECT_EQ(g->Cell(2, 1), "3");
  // Outside the rows: nothing to read, nothing written.
  EXPECT_EQ(g->Cell(3, 0), "");
  EXPECT_EQ(g->Cell(-1, 0), "");
  g->SetCell(7, 0, "x");
  EXPECT_EQ(g->Items().size(), 3u);
  // One cell changes, the rest stay; nobody is told.
  int edited = 0;
  g->OnCellEdited = [&](int32_t, int32_t) { ++edited; };
  g->SetCell(1, 1, "dvě");
  EXPECT_EQ(g->Items(), (std::vector<std::string>{"a\t1", "b\tdvě", "c\t3"}));
  g->SetItems({"d\t4"});
  EXPECT_EQ(edited, 0);
  g->Destroy();
}

TEST_P(GridCellsTest, EditingACellAsTheUser) {
  IControl* g = Grid();
  std::vector<std::pair<int32_t, int32_t>> edits;
  g->OnCellEdited = [&](int32_t row, int32_t column) {
    edits.emplace_back(row, column);
    // The handler may write cells itself.
    g->SetCell(row, 1, "ok");
  };
  g->EditCell(2, 0, "Name");
  EXPECT_EQ(g->Cell(2, 0), "Name");
  EXPECT_EQ(g->Cell(2, 1), "ok");
  EXPECT_EQ(edits, (std::vector<std::pair<int32_t, int32_t>>{{2, 0}}));
  // Not on a disabled grid, and not outside its rows.
  g->SetEnabled(false);
  g->EditCell(0, 0, "x");
  g->SetEnabled(true);
  g->EditCell(9, 0, "x");
  EXPECT_EQ(edits.size(), 1u);
  EXPECT_EQ(g->Cell(0, 0), "a");
  g->Destroy();
}

INSTANTIATE_TEST_SUITE_P(Layers, GridCellsTest,
                         ::testing::Values(GridLayer{"Headless", &HeadlessWidgetFactory},
                                           GridLayer{"Qt", &QtWidgetFactory}),
                         [](const ::testing::TestParamInfo<GridLayer>& info) { return std::string(info.param.name); });

// What the Qt grid does when the user ends an edit: the handler runs once
// the grid is done with it.
TEST(QtGridCells, TheUsersEditReachesTheHandler) {
  ScopedHeadlessServices services;
  IControl* g = QtWidgetFactory().CreateControl(ControlKind::Grid, "SG", nullptr);
  g->SetItems({"a\t1", "b\t2"});
  int32_t row = -1, column = -1;
  g->OnCellEdited = [&](int32_t r, int32_t c) {
    row = r;
    column = c;
  };
  auto* table = qobject_cast<QTableWidget*>(WidgetOf(g));
  ASSERT_NE(table, nullptr);
  table->item(1, 0)->setText("Count");
  EXPECT_EQ(row, -1) << "not inside the grid's own handling";
  EXPECT_TRUE(testing::RunUntil([&] { return row >= 0; }));
  EXPECT_EQ(row, 1);
  EXPECT_EQ(column, 0);
  EXPECT_EQ(g->Cell(1, 0), "Count");
  g->Destroy();
}

}  // namespace
}  // namespace sulka
