// The forest-plan SQL database through its real windows: "ALIAS" in the
// source dialog, the login form, "Seznam LHC" with copy, renumbering and
// delete, and the unit chosen there opened in the unit's window.

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/elements/owned.h"
#include "core/elements/propertytext.h"
#include "forestdata/codelists/qt/vybbaseform.h"
#include "forestdata/codelists/tables/orazaz.h"
#include "forestdata/inventory/older/plandatabase.h"
#include "forestdata/inventory/qt/dtbvybform.h"
#include "forestdata/inventory/qt/forestunitform.h"
#include "forestdata/inventory/qt/plandatabaseform.h"
#include "forestdata/inventory/qt/sourcesearchform.h"
#include "forestdata/inventory/registration.h"
#include "forestdata/inventory/unit/lesnicelek.h"
#include "forestdata/inventory/unit/programfolder.h"
#include "forestdata/inventory/unit/sourcequestion.h"
#include "forestdata/inventory/unit/sourcesearch.h"
#include "forestdata/records/model/records.h"
#include "platform/services.h"
#include "support/forestinventory/plandbunit.h"
#include "support/platform/headlessservices.h"
#include "support/qt/wholeheaders.h"
#include "support/tables/sqlservers.h"
#include "tables/database.h"
#include "tables/field.h"
#include "tables/query.h"

namespace sulka {
namespace {

namespace fs = std::filesystem;
using testing::SqlEngine;
using testing::SqlTestDatabase;

// Writes into the temporary folder itself, outside the fixture's root_, so pictures survive
// TearDown and the next run overwrites them.
void Shot(QWidget& w, const char* name) {
  w.grab().save(QString::fromStdString((fs::temp_directory_path() / name).string()));
}

// Counts a unit's rows through the fixture's own "PRIPRAVA" connection, so the tests see what is
// really stored and not what a window shows. The table name is joined into the text because SQL
// cannot bind a table as a parameter; the two key parts are bound.
int64_t Rows(const std::string& table, int64_t kod, int64_t kodId) {
  Query q;
  q.SetDatabaseName("PRIPRAVA");
  q.SQL() = {"select count(*) as N from " + table, "where LHC_KOD=:k and LHC_KOD_ID=:i"};
  q.SetParam("k", kod);
  q.SetParam("i", kodId);
  q.Open();
  return q.FieldByName("N").AsInteger();
}

// Reads one column from top to bottom. Each cell in it must hold an item, since item() gives null
// for a cell without one.
std::vector<std::string> GridColumn(QTableWidget* grid, int column) {
  std::vector<std::string> out;
  for (int r = 0; r < grid->rowCount(); ++r) out.push_back(grid->item(r, column)->text().toStdString());
  return out;
}

// Gives each test a fresh SQLite database with the units 1/0 "Vranov" and 2/0 "Jiný", and a
// program folder whose tables.ini points to that same database. The program therefore reaches the
// data by its own login while the fixture keeps a second connection for setup and counting.
class PlanDbJourney : public ::testing::Test {
 protected:
  void SetUp() override {
    // Skipping here leaves out the test body, but TearDown still runs; it then resets null
    // pointers and removes an empty path, which does nothing.
    if (const std::string why = testing::SqlEngineUnavailable(SqlEngine::Sqlite); !why.empty()) GTEST_SKIP() << why;
    RegisterForestInventoryClasses();
    database_ = std::make_unique<SqlTestDatabase>(SqlEngine::Sqlite);
    setup_ = std::make_unique<Database>("PRIPRAVA");
    database_->Configure(*setup_);
    // The connection has to be configured before it opens and open before the tables are made,
    // since the helpers below reach it by its name.
    setup_->Connect();
    PlanDbCreateTables("PRIPRAVA");
    PlanDbUnit("PRIPRAVA", 1, 0, "Vranov");
    PlanDbUnit("PRIPRAVA", 2, 0, "Jiný");
    root_ = fs::temp_directory_path() / ("sulka-plandb-journey-" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_);
    std::ofstream ini(root_ / "tables.ini");
    ini << "[LHP]\nOvladac=" << database_->Driver() << "\n";
    // Takes just the database entry from the parameters: substr(9) drops the nine characters of
    // "DATABASE=", so "DATABASE=/tmp/a" becomes "Databaze=/tmp/a". The user written after it is
    // the one the login form is later expected to propose.
    for (const std::string& line : database_->Params())
      if (line.rfind("DATABASE=", 0) == 0) ini << "Databaze=" << line.substr(9) << "\nUzivatel=lesnik\n";
    // Closing flushes the text to disk before the program folder is set and the file can be read.
    ini.close();
    SetInventoryProgramFolder(root_.string() + "/");
  }
  void TearDown() override {
    // Undoes SetUp from the top down: the connection goes before the database it uses, and the
    // folder last.
    SetInventoryProgramFolder("");
    setup_.reset();
    database_.reset();
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  // Declared first and so destroyed last, after the database objects below it.
  ScopedHeadlessServices services_;
  std::unique_ptr<SqlTestDatabase> database_;
  std::unique_ptr<Database> setup_;
  fs::path root_;
};

// Everything before DoIt() near the end only installs callbacks that play the user. DoIt() then
// drives them: source dialog, login, unit list with its nested copy, renumbering and deletion, and
// last the unit's window. The counters and vectors they fill are checked once it returns.
TEST_F(PlanDbJourney, AliasLoginListCopyRenumberDeleteAndOpen) {
  // The source dialog: the user presses "ALIAS".
  Services().Set<SourceSearchRunService>([](SourceSearchDialog& d) {
    TS_VyhlSoub1Form form(d);
    form.show();
    ASSERT_TRUE(form.ButAlias()->isVisible());
    QTest::mouseClick(form.ButAlias(), Qt::LeftButton);
    // Waits for the window to close by itself, which shows that the click on "ALIAS" was taken as
    // the answer.
    QTRY_VERIFY(!form.isVisible());
  });
  std::vector<SourceQuestion> questions;
  Services().Set<SourceQuestionService>([&](const SourceQuestion& q) {
    // Keeps the question for the checks at the end and answers 0; with that answer the deletion of
    // unit 2 goes through.
    questions.push_back(q);
    return 0;
  });
  // The login form: proposed user and alias, the password typed, "OK".
  std::vector<std::string> logins;
  // Returns a value, so it can use only EXPECT checks: an ASSERT expands to a bare return and
  // would not compile here. The same holds for the two callbacks after it.
  auto login = [&](TFVybBase& f) {
    TFVybBaseForm form(f);
    form.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&form));
    logins.push_back(form.EAlias()->text().toStdString() + "/" + form.EUserName()->text().toStdString());
    EXPECT_TRUE(form.EPassword()->text().isEmpty());
    // Typed key by key as a user would; the end of the test looks for this word in the recorded
    // texts and must not find it.
    QTest::keyClicks(form.EPassword(), "tajne");
    if (logins.size() == 1) Shot(form, "sulka-plandb-login.png");
    QTest::mouseClick(form.ButOK(), Qt::LeftButton);
    return f.Result;
  };
  // "Zadej LHC": the keys typed in turn; the first of each is refused.
  std::vector<std::pair<const char*, const char*>> keys = {{"2", "0"}, {"1", "5"}, {"1", "5"}, {"7", "0"}};
  // Index of the next key to type. Copying uses 2/0, refused because that unit exists, then 1/5;
  // renumbering uses 1/5, refused as the copy's present key, then 7/0.
  size_t key = 0;
  auto typeKey = [&](TFVybLHCID& d) {
    TFVybLHCIDForm form(d);
    form.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&form));
    EXPECT_LT(key, keys.size());
    // The EXPECT above does not stop the callback, so this return keeps a surplus question from
    // reading past the last key and ends the asking.
    if (key >= keys.size()) return false;
    form.ELHC_KOD()->setText(QString::fromUtf8(keys[key].first));
    form.ELHC_KOD_ID()->setText(QString::fromUtf8(keys[key].second));
    // Moves on before the click, so the condition below is true for the second key, 1/5, while it
    // still stands in the form.
    ++key;
    if (key == 2) Shot(form, "sulka-plandb-key.png");
    QTest::mouseClick(form.ButOK(), Qt::LeftButton);
    return d.Result;
  };
  int listShown = 0;
  auto chooseUnit = [&](TFU_DTB_LES& logic) {
    ++listShown;
    TFU_DTB_LESForm form(logic);
    form.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&form));
    EXPECT_EQ(form.windowTitle(), QString::fromUtf8("Seznam LHC"));
    QTableWidget* grid = form.GU_LHC();
    // Column 0 holds LHC_KOD and column 1 LHC_KOD_ID; together they identify a unit.
    EXPECT_EQ(GridColumn(grid, 0), (std::vector<std::string>{"1", "2"}));
    EXPECT_FALSE(form.Button("ButOpravCarky")->isEnabled());
    EXPECT_FALSE(form.Button("ButBezVazeb")->isVisible());
    // Copy unit 1 into the same database under 1/5 (2/0 is there already).
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualItemRect(grid->item(0, 0)).center());
    // The whole copy runs inside this click: the second login and the first two keys are asked for
    // by the callbacks above before mouseClick returns, so the grid can be checked straight away.
    QTest::mouseClick(form.Button("ButKopirujLHC"), Qt::LeftButton);
    // The rows are now 1/0, 1/5 and 2/0: the copy is sorted in between the two units, not
    // appended.
    EXPECT_EQ(GridColumn(grid, 1), (std::vector<std::string>{"0", "5", "0"}));
    // The copy becomes the current row, and so the renumbering below works on it without another
    // click.
    EXPECT_EQ(logic.CurrentKodId(), 5);
    EXPECT_EQ(form.Edit1()->text(), QString::fromUtf8("Hotovo - zkopírováno LHC"));
    EXPECT_TRUE(form.RichEdit1()->toPlainText().contains(QString::fromUtf8("V tabulce SKODY jsem všechno zkopíroval.")));
    // Renumber the copy to 7/0 (1/5 is its own key: refused first).
    QTest::mouseClick(form.Button("ButPrecislujLHC"), Qt::LeftButton);
    EXPECT_EQ(GridColumn(grid, 0), (std::vector<std::string>{"1", "2", "7"}));
    EXPECT_EQ(logic.CurrentKod(), 7);
    testing::ExpectWholeHeaders(grid);
    Shot(form, "sulka-plandb-seznam.png");
    // Delete unit 2.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualItemRect(grid->item(1, 0)).center());
    // Makes sure the click landed on unit 2 before the deletion starts.
    EXPECT_EQ(logic.CurrentKod(), 2);
    QTest::mouseClick(form.Button("ButZrusLHC"), Qt::LeftButton);
    // Row 1 is the renumbered copy from here on, which the double click at the end relies on.
    EXPECT_EQ(GridColumn(grid, 0), (std::vector<std::string>{"1", "7"}));
    // "VybČárka" twice: the working grid and back.
    QTest::mouseClick(form.Button("ButVybCarka"), Qt::LeftButton);
    EXPECT_TRUE(form.DBGrid1()->isVisible());
    EXPECT_FALSE(grid->isVisible());
    testing::ExpectWholeHeaders(form.DBGrid1());
    QTest::mouseClick(form.Button("ButVybCarka"), Qt::LeftButton);
    EXPECT_FALSE(form.DBGrid1()->isVisible());
    EXPECT_TRUE(grid->isVisible());
    // "LHC výběry" on unit 1: delete a stand group (its emptied stand too)
    // and close the form unanswered: nothing of it stays.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualItemRect(grid->item(0, 0)).center());
    QTest::mouseClick(form.Button("ButVybery"), Qt::LeftButton);
    // The selections window is a child of the list form, so it can be found there once the click
    // has returned. The recorded texts are printed on failure because a message may tell why it
    // did not open.
    const auto selections = form.findChildren<TFDtbVybForm*>();
    EXPECT_EQ(selections.size(), 1) << ::testing::PrintToString(services_.ui.Texts());
    // A plain if guards front(), as an ASSERT cannot be used in a callback that returns a value.
    if (selections.size() == 1) {
      TFDtbVybForm* vyb = selections.front();
      EXPECT_TRUE(QTest::qWaitForWindowExposed(vyb));
      EXPECT_EQ(vyb->windowTitle(), QString::fromUtf8("Výběry 1-0 Vranov"));
      EXPECT_EQ(vyb->DBVyber()->rowCount(), 2);
      QTest::mouseClick(vyb->Button("ButPSK"), Qt::LeftButton);
      EXPECT_EQ(vyb->DBVyber()->columnCount(), 5);
      QTest::mouseClick(vyb->DBVyber()->viewport(), Qt::LeftButton, {},
                        vyb->DBVyber()->visualItemRect(vyb->DBVyber()->item(0, 0)).center());
      QTest::mouseClick(vyb->Button("ButDelete"), Qt::LeftButton);
      EXPECT_TRUE(vyb->LMazano()->isVisible());
      // One of the two stand groups is gone from the view, yet the stored count is still 2 at the
      // end of the test, because the window is closed without an answer.
      EXPECT_EQ(vyb->DBVyber()->rowCount(), 1);
      EXPECT_EQ(vyb->InfoEdit()->text(), QString::fromUtf8("Hotovo - Mazání porostní skupiny proběhlo."));
      Shot(*vyb, "sulka-plandb-vybery.png");
      vyb->close();
    }
    // Accepts both outcomes of closing: the window object already deleted, or still there but
    // hidden.
    EXPECT_TRUE(form.findChildren<TFDtbVybForm*>().isEmpty() || !form.findChildren<TFDtbVybForm*>().front()->isVisible());
    // Closed with its X on a unit, the list opens nothing; a double click
    // on the renumbered copy opens it.
    QTimer::singleShot(0, &form, [&] { form.close(); });
    // The close was queued with a zero timer before this call, so it reaches the form while
    // Choose() is waiting for an answer.
    EXPECT_FALSE(form.Choose());
    // A row is still current after the refusal, so the false above comes from the way of closing
    // and not from an empty selection.
    EXPECT_TRUE(logic.HasCurrent());
    // Row 1 is unit 7/0 now that unit 2 is deleted. The signal is emitted directly, again from a
    // timer, so that it arrives during Choose().
    QTimer::singleShot(0, &form, [&] { emit grid->cellDoubleClicked(1, 0); });
    return form.Choose();
  };
  PlanDbWindows windows;
  windows.Login = login;
  windows.Key = typeKey;
  windows.ChooseUnit = chooseUnit;
  Services().Set<PlanDbWindowsService>(windows);
  bool unitShown = false;
  Services().Set<ForestUnitBrowseService>([&](TLesniCelek& unit) {
    unitShown = true;
    TLesniCelekForm form(unit);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // The unit holds compartments 3 and 4, so list rows and compartment numbers differ, and a
    // mix-up of the two would be noticed below.
    ASSERT_EQ(form.SeznamOddeleni()->count(), 2);
    EXPECT_EQ(form.SeznamOddeleni()->item(0)->text().toStdString(), "  3");
    QTRY_VERIFY(form.Zaznamy()->topLevelItemCount() > 0);
    // Back and forth between the compartments reloads the chosen unit
    // without asking again.
    for (int row : {1, 0}) {
      QListWidgetItem* item = form.SeznamOddeleni()->item(row);
      QTest::mouseClick(form.SeznamOddeleni()->viewport(), Qt::LeftButton, {},
                        form.SeznamOddeleni()->visualItemRect(item).center());
      // Polls while events are processed: row 1 must lead to compartment 4 and row 0 to 3.
      QTRY_COMPARE(unit.GetLHC()->GetOddeleni()->GetODD(), row == 1 ? 4 : 3);
    }
    Shot(form, "sulka-plandb-unit.png");
    form.accept();
  });
  {
    Owned<TOtevreniLesnihoCelku> open = MakeOwned<TOtevreniLesnihoCelku>();
    open->DoIt();
    EXPECT_TRUE(open->Otevreno) << ::testing::PrintToString(services_.ui.Texts());
    ASSERT_NE(open->GetLesniCelek(), nullptr);
    EXPECT_EQ(open->GetLesniCelek()->GetLHC()->LHC_KOD, 7);
    // The renumbered copy still carries the name of unit 1, from which it was made.
    EXPECT_EQ(GetPropTextByName(open->GetLesniCelek()->GetLHC(), "LHC_NAZ"), "Vranov");
  }
  EXPECT_EQ(listShown, 1);
  EXPECT_TRUE(unitShown);
  // The list's login, and the copy target's.
  EXPECT_EQ(logins, (std::vector<std::string>{"LHP/lesnik", "LHP/lesnik"}));
  // All four keys were used, so both refusals really led to a second question.
  EXPECT_EQ(key, keys.size());
  // Must hold before the two questions are indexed.
  ASSERT_EQ(questions.size(), 2u);
  EXPECT_EQ(questions[0].lines[0], "LHC_KOD:2 ID:0  Jiný");
  EXPECT_EQ(questions[1].lines[1], "Mám jej smazat ?");
  // Read from the database itself: unit 1 keeps both its groups, unit 2 has no stands left, the
  // copy under 7/0 has as many stands as its source, and nothing remains in SKODY under the
  // intermediate key 1/5.
  EXPECT_EQ(Rows("POROST_SKUP", 1, 0), 2);
  EXPECT_EQ(Rows("POROST", 2, 0), 0);
  EXPECT_EQ(Rows("POROST", 1, 0), Rows("POROST", 7, 0));
  EXPECT_EQ(Rows("SKODY", 1, 5), 0);
  const auto texts = services_.ui.Texts();
  // The password typed into the login forms must not turn up in a message or other recorded text.
  for (const std::string& t : texts) EXPECT_EQ(t.find("tajne"), std::string::npos) << t;
  EXPECT_NE(std::find(texts.begin(), texts.end(),
                      "Nelze zkopírovat. LHC_KOD \"2\", LHC_KOD_ID \"0\" již existuje. Zadej znovu."),
            texts.end());
  EXPECT_NE(std::find(texts.begin(), texts.end(),
                      "Nelze přejmenovat. LHC_KOD \"1\", LHC_KOD_ID \"5\" již existuje. Zadej znovu."),
            texts.end());
}

// The state forests' sample: the folder holding "ZAZ-Oracle" chosen in the
// source dialog, the unit's key typed into "Zadej LHC", its compartments in
// the unit's window.
TEST_F(PlanDbJourney, StateForestFolderAsksTheKeyAndOpensTheUnit) {
  // Lies inside root_, so TearDown removes it. The database goes into the chosen folder while
  // zaz.ini goes into the program folder.
  const fs::path folder = root_ / "samples" / "ZAZ-Oracle";
  fs::create_directories(folder);
  fs::copy_file(fs::path(SULKA_SOURCE_DIR) / "data" / "samples" / "ZAZ-Oracle" / "ZAZ.sqlite", folder / "ZAZ.sqlite");
  fs::copy_file(fs::path(SULKA_SOURCE_DIR) / "data" / "zaz.ini", root_ / "zaz.ini");
  Services().Set<SourceSearchRunService>([&](SourceSearchDialog& d) {
    d.ChooseFolder(folder.string());
    d.Vybrat();
  });
  std::vector<std::string> proposed;
  PlanDbWindows windows;
  // Only the key window is supplied: this way of opening needs neither the login nor the unit
  // list.
  windows.Key = [&](TFVybLHCID& d) {
    TFVybLHCIDForm form(d);
    form.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&form));
    // Recorded before the fields are overwritten; the single "0/0" expected at the end also shows
    // that the key was asked for once.
    proposed.push_back(form.ELHC_KOD()->text().toStdString() + "/" + form.ELHC_KOD_ID()->text().toStdString());
    form.ELHC_KOD()->setText("611001");
    // The blanks are deliberate: the opened unit must still have the id 4711, so spaces around a
    // typed key do no harm.
    form.ELHC_KOD_ID()->setText(" 4711 ");
    QTest::mouseClick(form.ButOK(), Qt::LeftButton);
    return d.Result;
  };
  Services().Set<PlanDbWindowsService>(windows);
  bool shown = false;
  Services().Set<ForestUnitBrowseService>([&](TLesniCelek& unit) {
    shown = true;
    TLesniCelekForm form(unit);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    ASSERT_EQ(form.SeznamOddeleni()->count(), 2);
    EXPECT_EQ(form.SeznamOddeleni()->item(1)->text().toStdString(), "  2");
    QListWidgetItem* second = form.SeznamOddeleni()->item(1);
    QTest::mouseClick(form.SeznamOddeleni()->viewport(), Qt::LeftButton, {},
                      form.SeznamOddeleni()->visualItemRect(second).center());
    QTRY_COMPARE(unit.GetLHC()->GetOddeleni()->GetODD(), 2);
    Shot(form, "sulka-plandb-zaz.png");
    form.accept();
  });
  // Stays open until the test body ends, which is before TearDown closes the database and removes
  // the folder.
  Owned<TOtevreniLesnihoCelku> open = MakeOwned<TOtevreniLesnihoCelku>();
  open->DoIt();
  EXPECT_TRUE(open->Otevreno) << ::testing::PrintToString(services_.ui.Texts());
  EXPECT_TRUE(shown);
  EXPECT_EQ(proposed, (std::vector<std::string>{"0/0"}));
  ASSERT_NE(open->GetLesniCelek(), nullptr);
  EXPECT_EQ(open->GetLesniCelek()->GetLHC()->LHC_KOD_ID, 4711);
}

}  // namespace
}  // namespace sulka
