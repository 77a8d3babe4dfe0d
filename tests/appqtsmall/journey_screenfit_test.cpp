// The program's windows on a small screen, as a new planner meets them:
// each named window and dialog opens whole on the screen, every button in
// it can be reached (in a part that scrolls: once scrolled to) with its
// caption whole, a question's title shows whole, and the map window leaves
// the main window's menu and column of procedures in reach, on a screen of
// 800 × 700 pixels (main.cpp). The protocol pane shows the start of its
// lines, and the completions of a file name go with their dialog.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCompleter>
#include <QDockWidget>
#include <QFileDialog>
#include <QFont>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextEdit>

#include "ui/qt/elidinglabel.h"
#include "checks/framework/geometrylist.h"
#include "core/elements/message.h"
#include "core/elements/owned.h"
#include "editing/editors/mavelpointdialog.h"
#include "exchange/block/blockelements.h"
#include "forestdata/inventory/older/plandatabase.h"
#include "forestdata/inventory/qt/plandatabaseform.h"
#include "forestdata/inventory/qt/transferdialogs.h"
#include "forestdata/inventory/transfer/dialogs.h"
#include "geometry/rectentity.h"
#include "journey_fixture.h"
#include "shell/textdialog.h"
#include "shell/confirmdialog.h"
#include "script/editor/qt/zofeditorwindow.h"

namespace sulka {
namespace {

using testing::ProgramJourney;
using testing::RunUntil;

class ScreenFitJourney : public ProgramJourney {
 protected:
  ScreenFitJourney() : ProgramJourney("screenfit") { designedMap_ = false; }
  void SetUp() override {
    ProgramJourney::SetUp();
    ASSERT_EQ(Room().size(), QSize(800, 700));
    DialogDriver::Instance().Reset();
  }
  void TearDown() override {
    DialogDriver::Instance().Reset();
    ProgramJourney::TearDown();
  }
  static QRect Room() { return QGuiApplication::primaryScreen()->availableGeometry(); }
  static QWidget* TopLevel(const char* objectName) {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->objectName() == objectName && w->isVisible()) return w;
    return nullptr;
  }
  // Runs a dialog tool's modal run; the look happens while its form is shown.
  static void DuringRun(const char* form, const std::function<void(QWidget*)>& look) {
    DialogDriver::Instance().Queue().Expect(form).Do([look](IForm& f) { look(WidgetOf(&f)); }).Result(2);
  }
};

// All of the window on the screen; each button shown in it within it, or
// within the part that scrolls once scrolled to, its caption not cut; a push
// button in sight without scrolling.
void ExpectInReach(QWidget* window, bool wholeTitle) {
  ASSERT_NE(window, nullptr);
  QApplication::processEvents();
  const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
  const QRect frame = window->frameGeometry();
  EXPECT_TRUE(room.contains(frame)) << frame.x() << "," << frame.y() << " " << frame.width() << "x"
                                    << frame.height();
  // The push buttons, the rows of buttons below a part that scrolls among
  // them, in sight as the window opens, before any scrolling.
  for (QPushButton* b : window->findChildren<QPushButton*>()) {
    if (!b->isVisibleTo(window) || b->window() != window || b->text().isEmpty()) continue;
    QRect seen = window->rect();
    for (QWidget* p = b->parentWidget(); p && p != window; p = p->parentWidget())
      if (auto* area = qobject_cast<QScrollArea*>(p))
        seen &= QRect(area->viewport()->mapTo(window, QPoint(0, 0)), area->viewport()->size());
    EXPECT_TRUE(seen.contains(QRect(b->mapTo(window, QPoint(0, 0)), b->size())))
        << "only once scrolled to: " << b->text().toStdString();
  }
  for (QAbstractButton* b : window->findChildren<QAbstractButton*>()) {
    if (!b->isVisibleTo(window) || b->window() != window || b->text().isEmpty()) continue;
    QWidget* within = window;
    for (QWidget* p = b->parentWidget(); p && p != window; p = p->parentWidget())
      if (auto* area = qobject_cast<QScrollArea*>(p)) {
        area->ensureWidgetVisible(b, 0, 0);
        within = area->viewport();
        break;
      }
    const QRect shown(b->mapTo(within, QPoint(0, 0)), b->size());
    EXPECT_TRUE(within->rect().contains(shown)) << b->text().toStdString();
    if (qobject_cast<QPushButton*>(b)) {
      const QString caption = QString(b->text()).remove('&');
      EXPECT_GE(b->width(), b->fontMetrics().horizontalAdvance(caption) + 4) << caption.toStdString();
    }
  }
  // The title beside the window system's icon and buttons, in the bold
  // and somewhat larger letters window managers write titles in.
  if (wholeTitle) {
    QFont bold = QApplication::font();
    bold.setBold(true);
    if (bold.pointSizeF() > 0) bold.setPointSizeF(bold.pointSizeF() * 1.1);
    EXPECT_GE(window->width(), QFontMetrics(bold).horizontalAdvance(window->windowTitle()) + 120)
        << window->width() << " " << window->windowTitle().toStdString();
  }
}

TEST_F(ScreenFitJourney, EveryNamedWindowOpensWholeOnASmallScreen) {
  ASSERT_NE(Start(), nullptr) << Boxes();
  ASSERT_NE(MapWindow(), nullptr);
  struct Row {
    const char* name;
    bool wholeTitle;
    // Opens the window and looks at it while it is shown.
    std::function<void(const std::function<void(QWidget*)>& look)> open;
  };
  const std::vector<Row> rows = {
      {"Seznam LHC", false,
       [&](const auto& look) {
         TFU_DTB_LES logic;
         TFU_DTB_LESForm form(logic, form_);
         form.setWindowModality(Qt::ApplicationModal);
         form.show();
         look(&form);
       }},
      {"Model → Synchronizace parcel s tabulkou", false,
       [&](const auto& look) {
         bool looked = false;
         DialogDriver::Instance().Queue().Expect("TSynchronize_Table_ParcelModel_Form").Do([&](IForm& f) {
           QWidget* w = WidgetOf(&f);
           look(w);
           looked = true;
           // A box the keyboard moves to from the top of the rows, where it
           // lies beneath the row of buttons, comes out from under it.
           auto* area = w->findChild<QScrollArea*>();
           QWidget* box = WidgetOf(f.FindControl("cb_NoLED"));
           QWidget* buttons = WidgetOf(f.FindControl("Panel_Run"));
           ASSERT_TRUE(area && box && buttons);
           area->verticalScrollBar()->setValue(0);
           w->activateWindow();
           box->setFocus(Qt::TabFocusReason);
           QApplication::processEvents();
           ASSERT_TRUE(box->hasFocus());
           const QRect at(box->mapTo(w, QPoint(0, 0)), box->size());
           EXPECT_FALSE(at.intersects(QRect(buttons->mapTo(w, QPoint(0, 0)), buttons->size())));
           EXPECT_TRUE(w->rect().contains(at));
         }).Result(2);
         QAction* action = form_->findChild<QAction*>("a_SyncParcels");
         ASSERT_NE(action, nullptr);
         action->trigger();
         EXPECT_TRUE(RunUntil([&] { return looked; })) << Boxes();
       }},
      {"Výběr přenášených údajů", false,
       [&](const auto& look) {
         TPozadovaneNacteni set;
         TFSPPolNactQAR logic(set);
         TFSPPolNactQARForm form(logic, form_);
         form.setWindowModality(Qt::ApplicationModal);
         form.show();
         look(&form);
       }},
      {"the point dialog \"Nový\"", true,
       [&](const auto& look) {
         Owned<TMavelPointElement> point(new TMavelPointElement());
         Owned<TMavelPointDialog> dialog(new TMavelPointDialog());
         dialog->SetCaption("Nový");
         dialog->SetInput(point.get());
         DuringRun("MavelPointDialog_Form", look);
         dialog->DoIt();
       }},
      {"the map window beside the main window", false,
       [&](const auto& look) {
         QWidget* map = WidgetOf(MapWindow()->GetForm());
         ASSERT_NE(map, nullptr);
         look(map);
         // The main window's menu and its column of procedures stay in reach.
         const QRect frame = map->frameGeometry();
         QWidget* column = form_->findChild<QWidget*>("Panel");
         ASSERT_NE(column, nullptr);
         const QRect menu(form_->menuBar()->mapToGlobal(QPoint(0, 0)), form_->menuBar()->size());
         EXPECT_FALSE(frame.intersects(menu));
         const QRect procedures(column->mapToGlobal(QPoint(0, 0)), column->size());
         EXPECT_FALSE(frame.intersects(procedures))
             << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height() << " over "
             << procedures.x() << "," << procedures.y() << " " << procedures.width() << "x" << procedures.height();
       }},
      {"Zobrazení → Editor jazyka ZOF", false,
       [&](const auto& look) {
         QAction* action = form_->findChild<QAction*>("a_ZOF");
         ASSERT_NE(action, nullptr);
         action->trigger();
         ASSERT_TRUE(RunUntil([] { return TopLevel("TCommandLineDlg") != nullptr; }));
         QWidget* editor = TopLevel("TCommandLineDlg");
         look(editor);
         // Big enough to read and write lines of a script in.
         EXPECT_GE(editor->width(), std::min(700, Room().width() - 20));
         EXPECT_GE(editor->height(), std::min(460, Room().height() - 60));
         editor->close();
       }},
      {"the question on the sheet grid of a drawing", true,
       [&](const auto& look) {
         // As the cadastral imports' script asks it.
         Owned<TFenraConfirmDialog> dialog(new TFenraConfirmDialog());
         dialog->SetCaption("Výkres mimo S-JTSK: klad");
         dialog->SetText("Výkres neleží v S-JTSK, ale ve starém kladu mapových listů. Ano: klad Gusterberg. "
                         "Ne: klad Svatý Štěpán. Storno: výkres zůstane v souřadnicích souboru.");
         DuringRun("FenraConfirmDialog_Form", [&](QWidget* w) {
           look(w);
           // Every line of the question in sight, across the widened window.
           auto* message = qobject_cast<QLabel*>(WidgetOf(dialog->GetForm()->FindControl("l_Message")));
           ASSERT_NE(message, nullptr);
           EXPECT_GE(message->height(), message->heightForWidth(message->width()));
           EXPECT_TRUE(w->rect().contains(QRect(message->mapTo(w, QPoint(0, 0)), message->size())));
           EXPECT_GE(message->width(), w->width() - 20);
         });
         dialog->DoIt();
       }},
      {"Vrstvy → Pseudohranice", false,
       [&](const auto& look) {
         Owned<TOwnerEntity> none(new TOwnerEntity());
         Owned<TGeometryListForm> list(new TGeometryListForm());
         list->SetCaption("Pseudohranice");
         list->SetGraphicForm(MapWindow());
         list->SetInput(none.get());
         list->DoIt();
         QWidget* w = WidgetOf(list->GetForm());
         look(w);
         // Not over the map window's menu.
         QWidget* map = WidgetOf(MapWindow()->GetForm());
         auto* main = qobject_cast<QMainWindow*>(map);
         ASSERT_NE(main, nullptr);
         QWidget* menu = main->menuWidget();
         ASSERT_NE(menu, nullptr);
         EXPECT_FALSE(w->frameGeometry().intersects(QRect(menu->mapToGlobal(QPoint(0, 0)), menu->size())));
         list->SetInput(nullptr);
       }},
      {"the text dialog", true,
       [&](const auto& look) {
         Owned<TSimpleTextDialog> dialog(new TSimpleTextDialog());
         dialog->SetCaption("Text");
         dialog->SetText("Hora 512");
         DuringRun("SimpleTextDialog_Form", look);
         dialog->DoIt();
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    int looked = 0;
    row.open([&](QWidget* w) {
      ++looked;
      ExpectInReach(w, row.wholeTitle);
      Shot(w, std::to_string(&row - rows.data()));
    });
    EXPECT_EQ(looked, 1);
  }
}

// The script editor's error on a small screen: the result pane shows the
// compiler's whole message with its line and column, without scrolling.
TEST_F(ScreenFitJourney, TheScriptEditorShowsItsWholeError) {
  ASSERT_NE(Start(), nullptr) << Boxes();
  QAction* action = form_->findChild<QAction*>("a_ZOF");
  ASSERT_NE(action, nullptr);
  action->trigger();
  ASSERT_TRUE(RunUntil([] { return TopLevel("TCommandLineDlg") != nullptr; }));
  auto* editor = qobject_cast<QtZofEditorWindow*>(TopLevel("TCommandLineDlg"));
  ASSERT_NE(editor, nullptr);
  editor->Editor().LoadText("PROGRAM chyba;\nBEGIN\n  plocha : FLOAT;\n  plocha := ;\nEND.\n");
  editor->Logic().Run();
  QApplication::processEvents();
  QTextEdit* pane = editor->RMemo();
  const QString text = pane->toPlainText();
  ASSERT_TRUE(text.contains("[Error]...")) << text.toStdString();
  Shot(editor, "scripteditor_error");
  // Nothing beyond the pane's right edge, nor below its bottom.
  EXPECT_EQ(pane->horizontalScrollBar()->maximum(), 0) << text.toStdString();
  EXPECT_EQ(pane->verticalScrollBar()->maximum(), 0) << text.toStdString();
  editor->close();
}

// A line longer than the pane is wide still shows its time and its start.
TEST_F(ScreenFitJourney, TheProtocolPaneShowsTheStartOfItsLines) {
  ASSERT_NE(Start(), nullptr) << Boxes();
  form_->AddProtocolLine("Synchronizace parcel s tabulkou: " + std::string(400, 'x') + " konec");
  QApplication::processEvents();
  ASSERT_TRUE(form_->ProtocolPane()->isVisible());
  QScrollBar* across = form_->ProtocolText()->horizontalScrollBar();
  ASSERT_GT(across->maximum(), 0);
  EXPECT_EQ(across->value(), 0);
}

// A status text longer than the map window's bar on a small screen: the
// bar shows its first line whole and nothing of a second, and the whole
// text is the bar's tip and a protocol line.
TEST_F(ScreenFitJourney, ALongStatusTextShowsOneWholeLine) {
  ASSERT_NE(Start(), nullptr) << Boxes();
  ASSERT_NE(MapWindow(), nullptr);
  const std::string text = "Katastr z VGI: parcel 1, částí parcel 1, čísel parcel bez plochy 0; nové parcely leží daleko "
                           "mimo S-JTSK projektu, Celá mapa je vynechá.";
  PostText(MapWindow(), MessageCode::StatusText, text, MapWindow());
  ASSERT_TRUE(RunUntil([&] { return form_->ProtocolText()->toPlainText().contains(QString::fromStdString(text)); }));
  IControl* panel = MapWindow()->GetForm()->FindControl("StatusPanel0");
  ASSERT_NE(panel, nullptr);
  auto* label = qobject_cast<QLabel*>(WidgetOf(panel));
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->text().toStdString(), text);
  EXPECT_EQ(label->toolTip().toStdString(), text);
  // Wider than the bar, drawn as one line that fits the bar's height.
  EXPECT_GT(label->fontMetrics().horizontalAdvance(label->text()), label->width());
  EXPECT_FALSE(label->wordWrap());
  EXPECT_GE(label->height(), label->fontMetrics().height());
  // Drawn cut with "…" at the bar's edge.
  auto* eliding = dynamic_cast<ElidingLabel*>(label);
  ASSERT_NE(eliding, nullptr);
  EXPECT_TRUE(eliding->ShownText().endsWith(QChar(0x2026))) << eliding->ShownText().toStdString();
}

// A folder too long for the status is cut in its middle, in the map
// window's first panel beside the file name and in the main window's
// status, the whole text staying the tip.
TEST_F(ScreenFitJourney, ALongPathIsCutInItsMiddle) {
  ASSERT_NE(Start(), nullptr) << Boxes();
  ASSERT_NE(MapWindow(), nullptr);
  const std::string folder = base_.string() + "/samples/vypocty/velmi/dlouha/cesta/ke/slozce/se/soupisy/b";
  const std::string text = "Uloženo do složky " + folder + ":";
  MapWindow()->SetText(text);
  MapWindow()->SetText1("Soupis typologie.xlsx");
  form_->SetStatusText(text + " " + std::string(200, 'x') + "/Soupis typologie.xlsx");
  QApplication::processEvents();
  struct Case {
    const char* name;
    QWidget* widget;
    const char* end;
  };
  const Case cases[] = {
      {"map window", WidgetOf(MapWindow()->GetForm()->FindControl("StatusPanel0")), "/b:"},
      {"main window", form_->findChild<QLabel*>("StatusText"), "/Soupis typologie.xlsx"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* label = dynamic_cast<ElidingLabel*>(c.widget);
    ASSERT_NE(label, nullptr);
    const QString shown = label->ShownText();
    EXPECT_TRUE(shown.startsWith(QString::fromUtf8("Uloženo do složky /"))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QString::fromUtf8(c.end))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
    EXPECT_LE(label->fontMetrics().horizontalAdvance(shown), label->contentsRect().width());
    EXPECT_TRUE(label->toolTip().startsWith(QString::fromStdString(text)));
  }
}

// The completions of a typed file name are a window of their own: they go
// when their dialog closes.
TEST_F(ScreenFitJourney, FileNameCompletionsCloseWithTheirDialog) {
  ASSERT_NE(Start(), nullptr) << Boxes();
  QFileDialog* dialog = form_->OpenDialog();
  dialog->setOption(QFileDialog::DontUseNativeDialog);
  dialog->setDirectory(QString::fromStdString(base_.string()));
  dialog->show();
  QApplication::processEvents();
  auto* completer = dialog->findChild<QCompleter*>();
  ASSERT_NE(completer, nullptr);
  // The list as typing shows it.
  completer->popup()->show();
  ASSERT_TRUE(completer->popup()->isVisible());
  dialog->hide();
  QApplication::processEvents();
  EXPECT_FALSE(completer->popup()->isVisible());
}

}  // namespace
}  // namespace sulka
