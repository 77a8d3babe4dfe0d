// The record grid's window on a few stand groups: colours, the marker
// wedge, Czech texts, and the keys of a spreadsheet.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QImage>
#include <QLineEdit>
#include <QTest>

#include <cstdlib>
#include <string>

#include "core/elements/owned.h"
#include "forestdata/codelists/base/propertydesc.h"
#include "forestdata/records/grid/gridrules.h"
#include "forestdata/records/model/records.h"
#include "forestdata/records/qt/recordgridview.h"
#include "forestdata/records/registration.h"
#include "support/platform/headlessservices.h"

namespace sulka {
namespace {

// No rules: Enter goes to the next column.
class NoRules : public IGridRules {
 public:
  void GetKursorTarget(const std::string&, int, std::string& target) override { target = kNoCursorRules; }
  bool RunAkcePoEntru(const std::string&) override { return false; }
  bool RunAkcePoEntruIhned(const std::string&) override { return false; }
  bool RunAkcePoExitu(const std::string&) override { return false; }
};

class RecordGridViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterForestRecordClasses();
    SetGridRules(&rules);
    groups = MakeOwned<TPorostniSkupinaMN>();
    Add("1", "14", "Smrková tyčovina, řídký zápoj", "Údolní niva@$&Břeh potoka");
    Add("2", "3", "Bukové mlaziny s příměsí jedle", "Suťový svah");
    Add("3", "", "Žlutá pole", "");
    auto* first = groups->Children().front()->As<TPorostniSkupina>();
    first->SetBarvaVlastnosti("PSK", kClAqua);
    first->SetBarvaVlastnosti("TER_TYP", kClYellow);
    first->SetBarvaVlastnosti("PSK_TEXT", kClWhite);
    MarkField(first, "BotanLok", 3);
    groups->SetAktualniPrvek(first);

    grid = MakeOwned<TStringGridMuj>();
    grid->SetName("GridPsk");
    grid->SetDefaultLook();
    grid->Font.Size = 9;
    grid->GrowRows = true;
    grid->HighlightMode = 1;
    grid->FObLesMN = groups.get();
    grid->BuildColumnsIfMissing();
    for (TElement* e : grid->Columns()->Children()) {
      auto* d = e->As<TVlastnostiSloupcu>();
      d->Visible = d->PropName == "PSK" || d->PropName == "TER_TYP" || d->PropName == "HOSP_ZP" ||
                   d->PropName == "PSK_TEXT" || d->PropName == "BotanLok" || d->PropName == "PSK_P0";
      if (d->PropName == "PSK_TEXT") d->Width = 150;
      if (d->PropName == "PSK") d->Caption = "Skupina";
      if (d->PropName == "TER_TYP") d->Caption = "Terénní typ";
      if (d->PropName == "HOSP_ZP") {
        d->Caption = "Způsob hospodaření";
        d->InputType = 'I';
        d->InputLimit1 = 2;
        d->Alignment = 1;
      }
    }
    grid->BuildColumns();
    grid->RecomputeAndRefill();
    view = std::make_unique<RecordGridView>(grid.get());
    view->resize(520, 170);
    view->show();
    QApplication::processEvents();
  }
  void TearDown() override {
    view.reset();
    SetGridRules(nullptr);
  }

  void Add(const std::string& key, const std::string& terTyp, const std::string& text, const std::string& lok) {
    groups->SetNovyPrvek(key);
    auto* g = groups->GetAktualniPrvek()->As<TPorostniSkupina>();
    g->SetPSK(key);
    g->TER_TYP = terTyp;
    g->PSK_TEXT = text;
    g->BotanLok = lok;
    g->HOSP_ZP = 2;
    g->Plocha0 = 1.5;
    g->EnsureVlastnostiMN();
  }
  static void MarkField(TPorostniSkupina* g, const char* name, int32_t marker) {
    for (TElement* e : g->GetVlastnostiMN()->Children())
      if (auto* v = e->As<TVlastnosti>(); v && v->GetName() == std::string("VLAS ") + name) v->Index = marker;
  }
  // A pixel of the cell, by default in its lower right corner, away from the text.
  QColor Pixel(const QImage& shot, int row, int col, int dx = -1, int dy = -1) {
    const QRect r = view->visualRect(view->GridModel()->index(row, col));
    if (dx < 0) dx = r.width() - 3;
    if (dy < 0) dy = r.height() - 3;
    const QPoint p = view->viewport()->mapTo(view.get(), r.topLeft()) + QPoint(dx, dy);
    return shot.pixelColor(p);
  }
  int Col(const char* name) { return grid->ColumnOfProperty(name); }
  TPorostniSkupina* Group(int i) { return groups->Children()[static_cast<size_t>(i)]->As<TPorostniSkupina>(); }

  ScopedHeadlessServices services;
  NoRules rules;
  Owned<TPorostniSkupinaMN> groups;
  Owned<TStringGridMuj> grid;
  std::unique_ptr<RecordGridView> view;
};

TEST_F(RecordGridViewTest, CellsArePaintedInTheirFieldColoursWithTheMarker) {
  view->clearFocus();
  grid->Active = false;
  // The first painting grows the rows whose texts do not fit.
  view->grab();
  QApplication::processEvents();
  const QImage shot = view->grab().toImage();
  const char* out = std::getenv("SULKA_SCREENSHOT_DIR");
  shot.save(QString::fromUtf8(out ? out : "/tmp") + "/recordgrid.png");
  EXPECT_EQ(Pixel(shot, 0, Col("PSK")), ToQColor(kClAqua));
  EXPECT_EQ(Pixel(shot, 0, Col("TER_TYP")), ToQColor(kClYellow));
  EXPECT_EQ(Pixel(shot, 0, Col("PSK_TEXT")), ToQColor(kClWhite));
  EXPECT_EQ(Pixel(shot, 1, Col("PSK")), ToQColor(kClInfoBk));
  // The wedge at the right edge of the marked cell.
  const QRect r = view->visualRect(view->GridModel()->index(0, Col("BotanLok")));
  EXPECT_EQ(Pixel(shot, 0, Col("BotanLok"), r.width() - 2, r.height() / 2), ToQColor(kClRed));
  // The model gives the whole Czech texts.
  EXPECT_EQ(view->GridModel()->data(view->GridModel()->index(0, Col("PSK_TEXT")), Qt::DisplayRole).toString(),
            QString::fromUtf8("Smrková tyčovina, řídký zápoj"));
  EXPECT_EQ(view->GridModel()->headerData(Col("HOSP_ZP"), Qt::Horizontal, Qt::DisplayRole).toString(),
            QString::fromUtf8("Způsob hospodaření"));
}

TEST_F(RecordGridViewTest, TheActiveCurrentCellIsNavy) {
  view->setFocus();
  grid->Active = true;
  grid->MoveTo(Col("PSK"), 1);
  view->SyncCurrent();
  const QImage shot = view->grab().toImage();
  EXPECT_EQ(Pixel(shot, 0, Col("PSK")), ToQColor(kClNavy));
  EXPECT_EQ(Pixel(shot, 0, Col("TER_TYP")), ToQColor(kClYellow));
}

TEST_F(RecordGridViewTest, ArrowsMoveTypingReplacesAndEnterGoesOn) {
  view->setFocus();
  grid->MoveTo(Col("PSK"), 1);
  view->SyncCurrent();
  QTest::keyClick(view.get(), Qt::Key_Right);
  EXPECT_EQ(grid->Col(), Col("TER_TYP"));
  QTest::keyClick(view.get(), Qt::Key_Down);
  EXPECT_EQ(grid->Row(), 2);
  QTest::keyClick(view.get(), Qt::Key_Up);
  // Typing replaces the cell's text; Enter writes it and goes to the next column.
  QTest::keyClicks(view->focusWidget(), "7");
  auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
  ASSERT_NE(editor, nullptr);
  QTest::keyClicks(editor, "2");
  QTest::keyClick(editor, Qt::Key_Return);
  EXPECT_EQ(Group(0)->TER_TYP, "72");
  EXPECT_EQ(Group(0)->GetBarvaVlastnosti("TER_TYP"), kClAqua);
  EXPECT_EQ(grid->Col(), Col("TER_TYP") + 1);
}

TEST_F(RecordGridViewTest, F2EditsAtTheEndOfTheText) {
  view->setFocus();
  grid->MoveTo(Col("PSK_TEXT"), 2);
  view->SyncCurrent();
  QTest::keyClick(view.get(), Qt::Key_F2);
  auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
  ASSERT_NE(editor, nullptr);
  QTest::keyClicks(editor, " X");
  QTest::keyClick(editor, Qt::Key_Return);
  EXPECT_EQ(Group(1)->PSK_TEXT, "Bukové mlaziny s příměsí jedle X");
}

TEST_F(RecordGridViewTest, ARefusedKeystrokeChangesNothing) {
  view->setFocus();
  grid->MoveTo(Col("HOSP_ZP"), 2);
  view->SyncCurrent();
  QTest::keyClick(view.get(), Qt::Key_F2);
  auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
  ASSERT_NE(editor, nullptr);
  QTest::keyClicks(editor, "a");
  EXPECT_EQ(editor->text(), "2");
  EXPECT_EQ(Group(1)->GetBarvaVlastnosti("HOSP_ZP"), kClInfoBk);
  EXPECT_FALSE(Group(1)->BylEditovan);
  QTest::keyClicks(editor, "13");  // the field holds two characters
  EXPECT_EQ(editor->text(), "21");
  QTest::keyClick(editor, Qt::Key_Return);
  EXPECT_EQ(Group(1)->HOSP_ZP, 21);
}

// A window opened from a menu script gathers reports until the script ends;
// the refusal of a text is shown while the planner types, not then.
TEST_F(RecordGridViewTest, ARefusedTextIsShownAtOnceInsideAMenuScript) {
  struct Case {
    const char* typed;
    bool enter;
    const char* shown;  // the refused text the box names
  };
  const Case cases[] = {{"abc", false, "\"a\""}, {"-", true, "\"-\""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    services.ui.Clear();
    ReportScope menuScript;
    view->setFocus();
    grid->MoveTo(Col("PSK_P0"), 1);
    view->SyncCurrent();
    QTest::keyClick(view.get(), Qt::Key_F2);
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    const QString before = editor->text();
    editor->selectAll();  // typing replaces the value
    QTest::keyClicks(editor, c.typed);
    if (c.enter) QTest::keyClick(editor, Qt::Key_Return);
    const QDeadlineTimer deadline(5000);
    while (services.ui.shown.empty() && !deadline.hasExpired()) QApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_FALSE(services.ui.shown.empty());
    const std::string& text = services.ui.shown.front().text;
    EXPECT_NE(text.find("PSK_P0"), std::string::npos) << text;
    EXPECT_NE(text.find(c.shown), std::string::npos) << text;
    EXPECT_TRUE(menuScript.Reports().empty());
    // The old value stays, in the record and in the cell.
    EXPECT_DOUBLE_EQ(Group(0)->Plocha0, 1.5);
    if (!c.enter) {
      EXPECT_FALSE(Group(0)->BylEditovan);
    }
    EXPECT_EQ(QString::fromUtf8(grid->Cell(Col("PSK_P0"), 1)), before);
    if (!c.enter) {
      EXPECT_EQ(editor->text(), before);
      QTest::keyClick(editor, Qt::Key_Escape);
    }
  }
}

TEST_F(RecordGridViewTest, DollarTurnsTheCellUserEntered) {
  view->setFocus();
  grid->MoveTo(Col("PSK_TEXT"), 3);
  view->SyncCurrent();
  QTest::keyClicks(view.get(), "$");
  EXPECT_EQ(Group(2)->GetBarvaVlastnosti("PSK_TEXT"), kClAqua);
  EXPECT_EQ(Group(2)->PSK_TEXT, "Žlutá pole");
}

}  // namespace
}  // namespace sulka
