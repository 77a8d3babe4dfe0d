// The forest unit's window with a Kev 98 unit: a value typed into the stand
// groups' grid is asked about when the window closes ("Uložit změny?"),
// and only "Ano" writes it into the unit's table; "Storno" keeps the window.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <filesystem>
#include <string>
#include <vector>

#include "forestdata/inventory/qt/forestunitform.h"
#include "forestdata/inventory/unit/lesnicelek.h"
#include "forestdata/records/grid/recordgrid.h"
#include "forestdata/records/model/records.h"
#include "forestdata/records/qt/recordgridview.h"
#include "forestinventory/sourcefixture.h"
#include "support/platform/headlessservices.h"
#include "tables/field.h"
#include "tables/table.h"

namespace sulka {
namespace {

// PSK_P0 of the group with the identity, read afresh from the table.
double StoredArea(const KevSourceFixture& source, int id) {
  Table t;
  t.SetDatabaseName(source.Data());
  t.SetTableName("PS.DB");
  t.ReadOnly = true;
  t.Open();
  for (t.First(); !t.Eof(); t.Next())
    if (t.FieldByName("ID").AsInteger() == id) return t.FieldByName("PSK_P0").AsFloat();
  return -1;
}

// A column of the group with the identity, as text, read afresh.
std::string StoredText(const KevSourceFixture& source, int id, const char* column) {
  Table t;
  t.SetDatabaseName(source.Data());
  t.SetTableName("PS.DB");
  t.ReadOnly = true;
  t.Open();
  for (t.First(); !t.Eof(); t.Next())
    if (t.FieldByName("ID").AsInteger() == id) return t.FieldByName(column).AsString();
  return "?";
}

// The unit of the fixture's data folder, read as the window gets it.
::testing::AssertionResult ReadUnit(const KevSourceFixture& source, TLesniCelek& unit) {
  unit.DetectDataKind(false, source.Data(), false);
  if (unit.Reload()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "the unit was not read";
}

struct CloseCase {
  const char* name;
  MsgResult answer;
  bool closed;
  bool written;
};

class ForestUnitFormClose : public ::testing::TestWithParam<CloseCase> {};

TEST_P(ForestUnitFormClose, AnEditedGridAsksBeforeTheWindowCloses) {
  const CloseCase& c = GetParam();
  ScopedHeadlessServices services;
  KevSourceFixture source;
  source.AddSmallUnit();
  TLesniCelek unit;
  ASSERT_TRUE(ReadUnit(source, unit));
  const double before = StoredArea(source, 1);
  TLesniCelekForm form(unit);
  form.show();
  form.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  RecordGridView* view = form.Mrizka();
  ASSERT_NE(view, nullptr);
  TStringGridMuj* grid = view->Grid();
  const int col = grid->ColumnOfProperty("PSK_P0");
  ASSERT_GE(col, 0);
  view->setFocus();
  grid->MoveTo(col, 1);
  view->SyncCurrent();
  // Typed and not confirmed with Enter: still an edit.
  QTest::keyClicks(view, "3");
  auto* editor = view->findChild<QLineEdit*>();
  ASSERT_NE(editor, nullptr);
  QTest::keyClicks(editor, ",25");
  services.ui.QueueAnswer(c.answer);
  form.findChild<QPushButton*>("Zavrit")->click();
  ASSERT_EQ(services.ui.shown.size(), 1u);
  EXPECT_EQ(services.ui.shown.front().text, "Uložit změny?");
  EXPECT_EQ(services.ui.shown.front().buttons, MsgButtons::YesNoCancel);
  EXPECT_EQ(form.isVisible(), !c.closed);
  EXPECT_DOUBLE_EQ(StoredArea(source, 1), c.written ? 3.25 : before);
  // The other compartment's group is never touched.
  EXPECT_DOUBLE_EQ(StoredArea(source, 2), before);
  if (!c.closed) {
    // Asked again, "Ne" lets the window close without writing.
    services.ui.QueueAnswer(MsgResult::No);
    form.findChild<QPushButton*>("Zavrit")->click();
    EXPECT_FALSE(form.isVisible());
    EXPECT_DOUBLE_EQ(StoredArea(source, 1), before);
  } else if (c.written) {
    // Saved: nothing is left to ask about.
    EXPECT_FALSE(form.MaNeulozeneZmeny());
  }
}

INSTANTIATE_TEST_SUITE_P(Answers, ForestUnitFormClose,
                         ::testing::Values(CloseCase{"Ano", MsgResult::Yes, true, true},
                                           CloseCase{"Ne", MsgResult::No, true, false},
                                           CloseCase{"Storno", MsgResult::Cancel, false, false}),
                         [](const ::testing::TestParamInfo<CloseCase>& info) { return std::string(info.param.name); });

// Letters typed into a column PS.DB keeps whole numbers in are refused
// with the field's name at the keystroke; the table keeps its value.
// The first line says how and from where the unit was read as far as either
// is known: nothing empty between the brackets, no connection keyword.
TEST(ForestUnitForm, TheHeaderNamesOnlyWhatIsKnownOfTheSource) {
  struct Row {
    const char* how;
    const char* folder;
    const char* header;
  } rows[] = {
      {"Kev98-Paradox", "/data/kev98", "LHC 123  Vranov  (Kev98-Paradox, /data/kev98)"},
      {"", "/data/ishul98", "LHC 123  Vranov  (/data/ishul98)"},
      {"", "ALIAS", "LHC 123  Vranov  (databáze LHP)"},
      {"Kev98-Paradox", "", "LHC 123  Vranov  (Kev98-Paradox)"},
      {"", "", "LHC 123  Vranov"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.header);
    TLesniCelek unit;
    unit.GetLHC()->LHC_KOD = 123;
    unit.GetLHC()->LHC_NAZ = "Vranov";
    unit.JakBylNacten = r.how;
    unit.adresarObecnychDatLHP = r.folder;
    EXPECT_EQ(UnitHeader(unit), r.header);
  }
}

TEST(ForestUnitForm, LettersAreRefusedInWholeNumberColumns) {
  for (const char* field : {"TER_TYP", "PRIB_VZD"}) {
    SCOPED_TRACE(field);
    ScopedHeadlessServices services;
    KevSourceFixture source;
    source.AddSmallUnit();
    TLesniCelek unit;
    ASSERT_TRUE(ReadUnit(source, unit));
    const std::string before = StoredText(source, 1, field);
    TLesniCelekForm form(unit);
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    RecordGridView* view = form.Mrizka();
    ASSERT_NE(view, nullptr);
    TStringGridMuj* grid = view->Grid();
    const int col = grid->ColumnOfProperty(field);
    ASSERT_GE(col, 0);
    const std::string shown = grid->Cell(col, 1);
    view->setFocus();
    grid->MoveTo(col, 1);
    view->SyncCurrent();
    QTest::keyClicks(view, "a");
    // The refusal is shown once the keystroke's handling has ended.
    const QDeadlineTimer deadline(5000);
    while (services.ui.shown.empty() && !deadline.hasExpired()) QApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_FALSE(services.ui.shown.empty());
    EXPECT_EQ(services.ui.shown.front().text,
              std::string("Do pole ") + field + " patří celé číslo, \"a\" do něj zapsat nelze.");
    EXPECT_EQ(grid->Cell(col, 1), shown);
    if (auto* editor = view->findChild<QLineEdit*>()) QTest::keyClick(editor, Qt::Key_Escape);
    form.findChild<QPushButton*>("Zavrit")->click();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(StoredText(source, 1, field), before);
  }
}

// A text no whole number that reaches a whole-number cell past the
// keystroke check (begun as a number, or put into the cell whole) is
// refused when the window saves: the field is named, its row keeps its
// value, and the group's other edits are saved as asked. With no other
// edit nothing is asked and PS.DB is not written.
TEST(ForestUnitForm, WholeNumberColumnsRefuseOtherTextsAtTheSave) {
  struct Case {
    const char* field;
    const char* text;
    bool typed;      // through the keystroke check, else put into the cell
    bool otherEdit;  // PSK_P0 edited too
  };
  for (const Case& c : {Case{"TER_TYP", "abc", false, true}, Case{"PRIB_VZD", "-", true, true},
                        Case{"TER_TYP", "12x", false, false}, Case{"PRIB_VZD", "+", true, false}}) {
    SCOPED_TRACE(std::string(c.field) + " " + c.text);
    ScopedHeadlessServices services;
    KevSourceFixture source;
    source.AddSmallUnit();
    TLesniCelek unit;
    ASSERT_TRUE(ReadUnit(source, unit));
    const std::string before = StoredText(source, 1, c.field);
    const double area = StoredArea(source, 1);
    const std::filesystem::path table = std::filesystem::path(source.Data()) / "PS.DB";
    const auto written = std::filesystem::last_write_time(table);
    TLesniCelekForm form(unit);
    form.show();
    RecordGridView* view = form.Mrizka();
    ASSERT_NE(view, nullptr);
    TStringGridMuj* grid = view->Grid();
    const int col = grid->ColumnOfProperty(c.field);
    ASSERT_GE(col, 0);
    if (c.otherEdit) ASSERT_TRUE(grid->SetEditText(grid->ColumnOfProperty("PSK_P0"), 1, "3,25"));
    if (c.typed) {
      ASSERT_TRUE(grid->SetEditText(col, 1, c.text));
    } else {
      grid->SetCell(col, 1, c.text);
    }
    if (c.otherEdit) services.ui.QueueAnswer(MsgResult::Yes);
    form.findChild<QPushButton*>("Zavrit")->click();
    EXPECT_FALSE(form.isVisible());
    std::vector<std::string> shown = {std::string("Do pole ") + c.field + " patří celé číslo, \"" + c.text +
                                      "\" do něj zapsat nelze."};
    if (c.otherEdit) shown.push_back("Uložit změny?");
    EXPECT_EQ(services.ui.Texts(), shown);
    EXPECT_EQ(StoredText(source, 1, c.field), before);
    EXPECT_DOUBLE_EQ(StoredArea(source, 1), c.otherEdit ? 3.25 : area);
    if (!c.otherEdit) EXPECT_EQ(std::filesystem::last_write_time(table), written);
  }
}

// The sample unit's first stand group edited in the grid and saved: of the
// unit's files only the group table changes; its notes' table and every
// other one keep their bytes and times of writing.
TEST(ForestUnitForm, ASavedGroupRewritesOnlyItsTable) {
  ScopedHeadlessServices services;
  KevSourceFixture source;
  const std::filesystem::path sample = std::filesystem::path(SULKA_SOURCE_DIR) / "data" / "samples" / "kev98";
  for (const std::string& folder : {source.Data(), source.Phs()})
    for (const auto& entry : std::filesystem::directory_iterator(folder)) std::filesystem::remove_all(entry.path());
  std::filesystem::copy(sample / "ZDROJ", source.Data(), std::filesystem::copy_options::recursive);
  std::filesystem::copy(sample / "PHS", source.Phs(), std::filesystem::copy_options::recursive);
  const auto before = FilesOf(source.Data());
  TLesniCelek unit;
  ASSERT_TRUE(ReadUnit(source, unit));
  TLesniCelekForm form(unit);
  form.show();
  TStringGridMuj* grid = form.Mrizka()->Grid();
  const int col = grid->ColumnOfProperty("PSK_P0");
  ASSERT_GE(col, 0);
  ASSERT_TRUE(grid->SetEditText(col, 1, "0,25"));
  services.ui.QueueAnswer(MsgResult::Yes);
  form.findChild<QPushButton*>("Zavrit")->click();
  EXPECT_EQ(services.ui.Texts(), std::vector<std::string>{"Uložit změny?"});
  const auto after = FilesOf(source.Data());
  for (const auto& [name, file] : before) {
    if (name == "PS.DB") continue;
    ASSERT_EQ(after.count(name), 1u) << name;
    EXPECT_TRUE(after.at(name) == file) << name << " was written again";
  }
  EXPECT_FALSE(after.at("PS.DB") == before.at("PS.DB"));
}

TEST(ForestUnitForm, AWindowWithoutEditsClosesWithoutAsking) {
  ScopedHeadlessServices services;
  KevSourceFixture source;
  source.AddSmallUnit();
  TLesniCelek unit;
  ASSERT_TRUE(ReadUnit(source, unit));
  TLesniCelekForm form(unit);
  form.show();
  auto* close = form.findChild<QPushButton*>("Zavrit");
  ASSERT_NE(close, nullptr);
  // The offscreen screen is narrower than the window's own size: the button
  // must still be on it.
  const QRect screen = form.screen()->availableGeometry();
  ASSERT_LT(screen.width(), 900);
  const QRect button(close->mapToGlobal(QPoint(0, 0)), close->size());
  EXPECT_TRUE(screen.contains(button)) << button.x() << "," << button.y() << " " << button.width() << "x"
                                       << button.height();
  close->click();
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(services.ui.shown.size(), 0u);
}

// Another compartment chosen reads the unit again; the messages that read
// lets run close the unit: the window says so and closes, holding nothing
// of the unit.
TEST(ForestUnitForm, AUnitClosedWhileAChosenCompartmentIsReadClosesTheWindow) {
  ScopedHeadlessServices services;
  KevSourceFixture source;
  source.AddSmallUnit();
  auto* unit = new TLesniCelek();
  ASSERT_TRUE(ReadUnit(source, *unit));
  TLesniCelekForm form(*unit);
  form.show();
  AtMessageRun(services.pump, 1, [unit] { unit->Free(); });
  form.findChild<QListWidget*>("SeznamOddeleni")->setCurrentRow(1);
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(form.result(), QDialog::Rejected);
  ASSERT_EQ(services.ui.Texts().size(), 1u);
  EXPECT_EQ(services.ui.Texts()[0], "Lesní celek byl zavřen během načítání; načítání skončilo.");
}

}  // namespace
}  // namespace sulka
