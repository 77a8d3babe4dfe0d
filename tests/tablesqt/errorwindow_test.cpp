/*
 * Fills a three-row table in a temporary folder, hands it to the error window and checks the
 * window's geometry and what its grid model shows. The window works on the test's own table, so it
 * is declared after it and destroyed first.
 */
#include <gtest/gtest.h>

#include <QFrame>
#include <QScreen>
#include <QTableView>

#include "../tables/engine_fixture.h"
#include "tables/field.h"
#include "tables/qt/errorwindow.h"

namespace sulka {
namespace {

TEST(ErrorWindow, ShowsTheTablesRowsUnderItsPanelAndLeavesTheTableOnItsRow) {
  TempFolder folder;
  Table t;
  t.SetDatabaseName(folder.Path());
  t.SetTableName("CHYBY.DB");
  t.CreateTable({{"ODD", FieldType::Integer}, {"CHYBA", FieldType::String, 40}});
  t.Open();
  for (int i = 1; i <= 3; ++i) {
    t.Append();
    t.FieldByName("ODD").SetAsInteger(i);
    t.FieldByName("CHYBA").SetAsString(i == 2 ? "plocha nesouhlasí" : "chybí dřevina");
    t.Post();
  }
  t.SetRecNo(3);
  TFSP_CHybyQar window;
  window.SetDataset(&t);
  window.show();
  EXPECT_EQ(window.windowTitle().toStdString(), "CHyby a nesoulady Qar - Kev");
  // Its designed size, no larger than the screen: the offscreen one is
  // narrower, and the window stays whole on it.
  const QRect screen = window.screen()->availableGeometry();
  // On a screen 1151 or wider, a window of 870 placed at 281 would fit anyway.
  ASSERT_LT(screen.width(), 281 + 870);
  // boundedTo takes the smaller of each dimension: a screen of 800 by 600 gives 800 by 450.
  EXPECT_EQ(window.size(), QSize(870, 450).boundedTo(screen.size()));
  EXPECT_TRUE(screen.contains(window.geometry()));
  EXPECT_EQ(window.Panel1()->height(), 49);
  EXPECT_EQ(window.DBGrid1()->geometry().top(), 49);
  DatasetModel* model = window.DataSource1();
  ASSERT_EQ(model->rowCount(), 3);
  ASSERT_EQ(model->columnCount(), 2);
  EXPECT_EQ(model->headerData(1, Qt::Horizontal).toString().toStdString(), "CHYBA");
  EXPECT_EQ(model->data(model->index(1, 1)).toString().toStdString(), "plocha nesouhlasí");
  // Reading model row 1, the second record, must not move the table off record 3.
  EXPECT_EQ(t.FieldByName("ODD").AsInteger(), 3);
}

}  // namespace
}  // namespace sulka
