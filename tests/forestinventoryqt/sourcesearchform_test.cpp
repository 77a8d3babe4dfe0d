// The source search window shows its logic's state and hands every button
// to it.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>

#include <cstdlib>
#include <fstream>
#include <filesystem>
#include <string>

#include "core/elements/owned.h"
#include "forestdata/inventory/qt/sourcesearchform.h"
#include "forestdata/inventory/unit/recentsources.h"
#include "forestdata/inventory/unit/sourcequestion.h"
#include "forestdata/inventory/unit/sourcesearch.h"
#include "support/platform/headlessservices.h"
#include "support/qt/wholeheaders.h"

namespace sulka {
namespace {

namespace fs = std::filesystem;

class SourceSearchForm : public ::testing::Test {
 protected:
  void SetUp() override {
    root = (fs::temp_directory_path() /
            ("sulka-searchform-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name())))
               .string();
    fs::remove_all(root);
    for (const char* f : {"/kev/zdroj", "/kev/PHS", "/lhc2"}) fs::create_directories(root + f);
    for (const char* f : {"/kev/zdroj/LHC.DB", "/kev/zdroj/ODDELENI.DB", "/kev/zdroj/pozn.txt"})
      std::ofstream(root + f) << "";
    file = root + "/ZdrojeAdr.Fnr";
    Owned<TZdrojeMN> recent(new TZdrojeMN());
    const std::pair<const char*, const char*> entries[] = {{"/kev/zdroj", "Hájenka Žďár"}, {"/lhc2", "Polesí Lipník"}};
    int n = 0;
    for (const auto& [folder, name] : entries) {
      TZdroje* e = recent->EntryToRecord(root + folder);
      e->LHC_KOD = 300 + ++n;
      e->LHC_NAZ = name;
      e->MDateTime = 46004.5 + n;
    }
    ASSERT_TRUE(SaveRecentSources(recent.get(), file));
  }
  void TearDown() override { fs::remove_all(root); }

  ScopedHeadlessServices services;
  std::string root, file;
};

TEST_F(SourceSearchForm, ShowsTheFolderTheFilesAndTheRecentSources) {
  SourceSearchDialog logic(file);
  logic.Caption = "Vyhledej adresář dat kevu.";
  logic.FileMask = "*.DB";
  logic.OpenAt(root + "/kev/zdroj");
  TS_VyhlSoub1Form form(logic);
  EXPECT_EQ(form.windowTitle(), QString::fromUtf8("Vyhledej adresář dat kevu."));
  EXPECT_EQ(form.Edit1()->text().toStdString(), root + "/kev/zdroj");
  ASSERT_EQ(form.FileListBox1()->count(), 2);
  EXPECT_EQ(form.FileListBox1()->item(1)->text(), "ODDELENI.DB");
  EXPECT_EQ(form.DirectoryListBox1()->item(0)->text(), "..");
  EXPECT_TRUE(form.PanelStrGrm()->isVisibleTo(&form));
  EXPECT_FALSE(form.ButAlias()->isVisibleTo(&form));
  EXPECT_FALSE(form.ButNovAdr()->isVisibleTo(&form));
  QTableWidget* grid = form.StGrmZdroje();
  ASSERT_EQ(grid->rowCount(), 2);
  // The columns keep their widths, widened only where their captions need it.
  const int widths[] = {35, 140, 511, 140};
  for (int c = 0; c < 4; ++c) EXPECT_GE(grid->columnWidth(c), widths[c]) << c;
  EXPECT_EQ(grid->columnWidth(2), widths[2]);
  EXPECT_EQ(grid->horizontalHeaderItem(2)->text(), QString::fromUtf8("Adresář zdroje dat LHC"));
  EXPECT_EQ(grid->item(1, 1)->text(), QString::fromUtf8("Polesí Lipník"));
  EXPECT_EQ(grid->item(1, 2)->textAlignment() & Qt::AlignLeft, Qt::AlignLeft);
  EXPECT_EQ(grid->item(1, 0)->textAlignment(), Qt::AlignCenter);
  form.show();
  testing::ExpectWholeHeaders(grid);
  if (const char* shot = std::getenv("SULKA_SCREENSHOT")) form.grab().save(shot);
  // A click on a recent source: the edit line and the lists follow it.
  emit grid->cellClicked(1, 0);
  EXPECT_EQ(form.Edit1()->text().toStdString(), root + "/lhc2");
  EXPECT_EQ(form.FileListBox1()->count(), 0);
  // "Uber řádek" takes the current row away.
  grid->setCurrentCell(0, 0);
  form.ButUbRad()->click();
  EXPECT_EQ(grid->rowCount(), 1);
  EXPECT_EQ(logic.RecentCount(), 1);
  form.CancelBtn()->click();
  EXPECT_EQ(logic.Result(), kNicSeNevybralo);
  EXPECT_EQ(form.result(), QDialog::Rejected);
}

// A double-click on a recent source chooses it, as "Vybrat" after a click
// does; its cells are not for typing.
TEST_F(SourceSearchForm, ADoubleClickOnARowChoosesItsSource) {
  SourceSearchDialog logic(file);
  logic.OpenAt(root + "/kev/zdroj");
  logic.Activate();
  TS_VyhlSoub1Form form(logic);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  QTableWidget* grid = form.StGrmZdroje();
  const QPoint cell = grid->visualRect(grid->model()->index(1, 2)).center();
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell);
  QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell);
  EXPECT_EQ(grid->editTriggers(), QAbstractItemView::NoEditTriggers);
  EXPECT_EQ(logic.Result(), root + "/lhc2");
  EXPECT_EQ(form.result(), QDialog::Accepted);
  EXPECT_FALSE(form.isVisible());
}

// A click on a row chooses it where the grid was scrolled to: a cell wider
// than the grid's room, or half in sight, does not pull the grid sideways,
// neither at once nor when the view's delayed scroll to the pressed cell
// comes, a double-click's time after the press.
TEST_F(SourceSearchForm, AClickOnARowLeavesTheGridWhereItWasScrolled) {
  SourceSearchDialog logic(file);
  logic.OpenAt(root + "/kev/zdroj");
  TS_VyhlSoub1Form form(logic);
  form.resize(420, form.height());
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  QTableWidget* grid = form.StGrmZdroje();
  QScrollBar* across = grid->horizontalScrollBar();
  ASSERT_GT(across->maximum(), 0);
  // Scrolled to the start, the middle or the end, a click at the grid's
  // left or right edge, on a cell that reaches beyond it.
  struct Case {
    const char* name;
    int scrolledTo;
    bool rightEdge;
  };
  const int middle = across->maximum() / 2, end = across->maximum();
  const Case cases[] = {
      {"at the start, on the right", 0, true},
      {"in the middle, on the left", middle, false},
      {"in the middle, on the right", middle, true},
      {"at the end, on the left", end, false},
  };
  const int y = grid->visualRect(grid->model()->index(1, 0)).center().y();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    across->setValue(c.scrolledTo);
    QApplication::processEvents();
    const int x = c.rightEdge ? grid->viewport()->width() - 3 : 2;
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, QPoint(x, y));
    EXPECT_EQ(across->value(), c.scrolledTo);
    EXPECT_EQ(form.Edit1()->text().toStdString(), root + "/lhc2");
    // The view's own scroll to the pressed cell, which it runs a
    // double-click's time after the press.
    grid->scrollTo(grid->currentIndex());
    EXPECT_EQ(across->value(), c.scrolledTo);
  }
}

TEST_F(SourceSearchForm, ThePlainLayoutAndItsButtons) {
  struct Case {
    const char* button;
    std::string result;
  };
  const Case cases[] = {{"OKBtn", root + "/kev"}, {"ButAlias", "ALIAS"}, {"CancelBtn", "NicSeNevybralo"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    SourceSearchDialog logic(file);
    logic.SetLayoutMode(kPlainLayout);
    logic.AliasShown = true;
    logic.NewFolderShown = true;
    logic.OpenAt(root + "/kev/zdroj");
    TS_VyhlSoub1Form form(logic);
    EXPECT_FALSE(form.PanelStrGrm()->isVisibleTo(&form));
    EXPECT_FALSE(form.ButUbRad()->isVisibleTo(&form));
    EXPECT_TRUE(form.ButAlias()->isVisibleTo(&form));
    EXPECT_EQ(form.width(), kPlainWidth);
    // Up one folder through "..".
    QListWidget* folders = form.DirectoryListBox1();
    emit folders->itemActivated(folders->item(0));
    EXPECT_EQ(logic.CurrentFolder(), root + "/kev");
    EXPECT_EQ(form.DirectoryListBox1()->count(), 3);
    form.findChild<QPushButton*>(c.button)->click();
    EXPECT_EQ(logic.Result(), c.result);
  }
}

TEST_F(SourceSearchForm, ANewFolderIsMadeInTheCurrentOne) {
  SourceSearchDialog logic(file);
  logic.NewFolderShown = true;
  logic.OpenAt(root + "/kev");
  TS_VyhlSoub1Form form(logic);
  form.CreateFolderNamed(QString::fromUtf8("zdroj nový"));
  EXPECT_TRUE(fs::is_directory(root + "/kev/zdroj nový"));
  EXPECT_EQ(form.Edit1()->text().toStdString(), root + "/kev/zdroj nový");
  EXPECT_TRUE(logic.NewFolderCreated());
}

TEST_F(SourceSearchForm, OnTheOffscreenPlatformNobodyAnswers) {
  ScopedServices qt(QtForestInventoryServices());
  EXPECT_EQ(VyhledejAdresarDB(false, root, "x", 0), kNicSeNevybralo);
  SourceQuestion q;
  q.buttons = {"Ano", "Ne", "ukončit"};
  q.defaultButton = 1;
  EXPECT_EQ(AskSourceQuestion(q), 1);
}

}  // namespace
}  // namespace sulka
