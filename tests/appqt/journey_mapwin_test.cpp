// The sample's map window as a planner uses it, through Qt events on the
// real window: the wheel and F5/F6 zoom, explorer rows dropped on the
// picture join the map, the scale field refuses what is no scale, the
// "Zobrazení" menu shows and hides the bars whose hints reach the status
// bar, the parcel bar's area checks and levelling onto an area layer say
// what they did, and a map rebuilt from the main window keeps the window.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <set>
#include <utility>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QToolButton>
#include <QMimeData>
#include <QStatusTipEvent>
#include <QWheelEvent>
#include <QWidget>

#include "app/qt/blockmap.h"
#include "app/qt/mapview.h"
#include "core/elements/element.h"
#include "forestmodel/tools/skplevelling.h"
#include "forestmodel/tools/skpwalk.h"
#include "geometry/rectentity.h"
#include "render/drawing/strokefont.h"
#include "samplemap_fixture.h"
#include "shell/actions.h"
#include "shell/monitors.h"
#include "shell/toolgroup.h"
#include "ui/interactivetool.h"
#include "ui/qt/qtwidgets.h"
#include "ui/qt/stdimageform.h"
#include "ui/widgets.h"

namespace sulka {
namespace {

class MapWindowJourneyTest : public testing::SampleMapWindowTest {
 protected:
  MapWindowJourneyTest() : SampleMapWindowTest("sulka-journey-mapwin") {}

  QWidget* ImageWidget() { return WidgetOf(Window()->Image()); }
  QWidget* FormWidget() { return WidgetOf(Window()->GetForm()); }
  TExtendedToolGroup* Group(const char* name) {
    TTool* t = Window()->FindTool(name);
    return t ? t->As<TExtendedToolGroup>() : nullptr;
  }
  std::string Status() { return Window()->GetText(); }
};

TEST_F(MapWindowJourneyTest, WheelAndKeysZoomTheMapWindow) {
  ASSERT_NE(Window(), nullptr);
  QWidget* image = ImageWidget();
  QWidget* form = FormWidget();
  ASSERT_NE(image, nullptr);
  ASSERT_GT(Window()->GetScale(), 0);
  const QPointF at(100, 100);
  // A spontaneous wheel goes from the image up to its window; a sent one
  // stays where it is sent, so each is sent where the user's would act.
  struct Row {
    const char* name;
    std::function<void()> send;
    double factor;
  };
  const std::vector<Row> rows = {
      {"wheel towards the user on the image", [&] {
         QWheelEvent e(at, image->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                       Qt::NoScrollPhase, false);
         QApplication::sendEvent(image, &e);
         if (!e.isAccepted()) QApplication::sendEvent(form, &e);
       }, 1.5},
      {"wheel away from the user on the image", [&] {
         QWheelEvent e(at, image->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                       Qt::NoScrollPhase, false);
         QApplication::sendEvent(image, &e);
         if (!e.isAccepted()) QApplication::sendEvent(form, &e);
       }, 0.75},
      {"F5 where the focus is", [&] {
         // A key goes up from the focus to its window as the user's would.
         QWidget* focus = form->focusWidget() ? form->focusWidget() : form;
         QKeyEvent e(QEvent::KeyPress, Qt::Key_F5, Qt::NoModifier);
         QApplication::sendEvent(focus, &e);
       }, 0.5},
      {"F6 where the focus is", [&] {
         // A key goes up from the focus to its window as the user's would.
         QWidget* focus = form->focusWidget() ? form->focusWidget() : form;
         QKeyEvent e(QEvent::KeyPress, Qt::Key_F6, Qt::NoModifier);
         QApplication::sendEvent(focus, &e);
       }, 2},
  };
  // With no tool chosen, and with a tool that uses neither keys nor the
  // wheel (the stand group selection): the window zooms all the same.
  for (const char* tool : {"", "Vyber"}) {
    SCOPED_TRACE(tool);
    if (*tool) {
      Window()->SetActiveToolName(tool);
      Deliver();
      ASSERT_EQ(Window()->GetActiveToolName(), tool);
    }
    for (const Row& r : rows) {
      SCOPED_TRACE(r.name);
      const double before = Window()->GetScale();
      r.send();
      Deliver();
      EXPECT_NEAR(Window()->GetScale(), before * r.factor, before * 1e-9);
    }
  }
}

TEST_F(MapWindowJourneyTest, TheWheelZoomsTheViewWindow) {
  Services().Install(QtImageWindowServices());
  RunButton("Okno_Pohled.zof");
  TStandardImageForm* view = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* f = qobject_cast<TStandardImageForm*>(w); f && f->isVisible()) view = f;
  ASSERT_NE(view, nullptr);
  auto* manager = view->Manager() ? view->Manager()->As<TFormToolManager>() : nullptr;
  ASSERT_NE(manager, nullptr);
  ASSERT_GT(manager->GetScale(), 0);
  const QPointF at(60, 60);
  for (const auto& [dy, factor] : std::vector<std::pair<int, double>>{{-120, 1.5}, {120, 0.75}}) {
    SCOPED_TRACE(dy);
    const double before = manager->GetScale();
    QWheelEvent e(at, view->Image()->mapToGlobal(at), QPoint(), QPoint(0, dy), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(view->Image(), &e);
    Deliver();
    EXPECT_NEAR(manager->GetScale(), before * factor, before * 1e-9);
  }
}

TEST_F(MapWindowJourneyTest, ExplorerRowsDroppedOnTheMapJoinIt) {
  ASSERT_NE(Window(), nullptr);
  QWidget* image = ImageWidget();
  ASSERT_NE(image, nullptr);
  auto* envelope = Window()->GetInput() ? Window()->GetInput()->As<TRectEntity>() : nullptr;
  ASSERT_NE(envelope, nullptr);
  const int before = envelope->GetCount();
  // A layer of another holder than the project's data, as an explorer row
  // of the world would carry it.
  auto* layer = new TRectEntity();
  layer->SetName("Vlastní vrstva");
  World()->GetObjectModel()->SetNextElement(layer);

  std::unique_ptr<QMimeData> data(ElementsMimeData({HandleOf(layer)}));
  const QPointF at(50, 50);
  QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(image, &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(image, &drop);
  EXPECT_TRUE(drop.isAccepted());
  Deliver();
  EXPECT_EQ(envelope->GetCount(), before + 1);
  EXPECT_GE(envelope->IndexOf(layer), 0);
  EXPECT_EQ(Status(), "Do mapy přidáno: Vlastní vrstva");
  // The same row again adds nothing.
  QApplication::sendEvent(image, &drop);
  Deliver();
  EXPECT_EQ(envelope->GetCount(), before + 1);
}

TEST_F(MapWindowJourneyTest, TheScaleFieldRefusesWhatIsNoScale) {
  ASSERT_NE(Window(), nullptr);
  auto* monitor = Window()->GetMonitors()->FindTool("Meritko")->As<TScaleMonitorFrame>();
  ASSERT_NE(monitor, nullptr);
  IControl* frame = monitor->MonitorFrame()->Control();
  auto* field = qobject_cast<QComboBox*>(WidgetOf(frame->FindControl("ed_Scale")));
  auto* confirm = qobject_cast<QAbstractButton*>(WidgetOf(frame->FindControl("BitBtn1")));
  ASSERT_NE(field, nullptr);
  ASSERT_NE(confirm, nullptr);
  struct Row {
    const char* typed;
    double scale;  // 0: the scale stays
  };
  const std::vector<Row> rows = {
      {"abc", 0}, {"0", 0}, {"-500", 0}, {"", 0}, {"2500", 2500}, {" 10000 ", 10000}, {"1e400", 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.typed);
    const double before = Window()->GetScale();
    field->setEditText(QString::fromUtf8(r.typed));
    confirm->click();
    Deliver();
    if (r.scale == 0) {
      EXPECT_DOUBLE_EQ(Window()->GetScale(), before);
      EXPECT_NE(Status().find("není kladné číslo"), std::string::npos) << Status();
      EXPECT_EQ(field->currentText().toStdString(), frame->FindControl("ed_Scale")->Caption());
      EXPECT_NE(field->currentText().toStdString(), r.typed);
    } else {
      EXPECT_DOUBLE_EQ(Window()->GetScale(), r.scale);
    }
  }
}

TEST_F(MapWindowJourneyTest, TheViewMenuShowsAndHidesTheGroupedBars) {
  ASSERT_NE(Window(), nullptr);
  IForm* form = Window()->GetForm();
  // The bars as a planner works, every button where its script finds it.
  struct Bar {
    const char* group;
    const char* caption;
    std::vector<std::string> buttons;
    bool shown = false;  // the bars of words wait in the view menu; the bars of pictures show
  };
  const std::vector<Bar> bars = {
      {"Zobrazeni", "Zobrazení", {"Celá mapa", "Zvětšit", "Dolů", "Zpět", "Vpřed"}, true},
      {"Prohlizeni", "Prohlížení", {"Lupa", "Výběr", "Výběr parcel"}, true},
      {"Editace", "Editace", {"Nová linie", "Úprava linií", "Uzly"}, true},
      {"Mereni", "Měření", {"Délka", "Plocha"}, true},
      {"Projekt", "Projekt", {"Nový", "Uložit", "Pohled"}},
      {"Les", "Les", {"Atributy", "Těžba", "Geometrie porostů", "Těžba ke skupinám"}},
      {"Parcely", "Parcely", {"Katastr", "Skupiny z parcel", "Vyrovnání SKP", "Vyrovnání na plochy", "Výměry SKP"}},
      {"Kontroly", "Kontroly", {"Kontrola SKP", "Malé části", "Linie ZAK", "Úhly linií", "KEV × mapa", "Chyby"}},
      {"Opravy", "Opravy", {"Duplicity linií", "Duplicity ploch", "Duplicity bodů", "Oprava šraf", "Oprava těžby"}},
      {"Vrstvy", "Vrstvy", {"Čištění linií", "Pseudohranice", "Ostrovy", "1. věková třída", "Terénní síť"}},
      {"Soupisy",
       "Soupisy",
       {"Typologie", "Podle parcel", "Podle parcel HTML", "Podle skupin parcel", "Podle oddělení", "Kultury"}},
  };
  for (const Bar& b : bars) {
    SCOPED_TRACE(b.group);
    TExtendedToolGroup* g = Group(b.group);
    ASSERT_NE(g, nullptr);
    std::vector<std::string> captions;
    for (int i = 0; i < g->ButtonCount(); ++i) captions.push_back(g->Button(i)->Caption());
    for (const std::string& c : b.buttons)
      EXPECT_NE(std::find(captions.begin(), captions.end(), c), captions.end()) << c;
    IControl* item = form->FindControl(std::string("bar_") + b.group);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->Caption(), b.caption);
    EXPECT_EQ(item->Checked(), b.shown);
  }
  for (const char* gone : {"Posun", "ParcelyHledani", "LesModel"}) EXPECT_EQ(Group(gone), nullptr) << gone;
  // The bars wrap inside the window and the picture starts below them.
  QWidget* window = FormWidget();
  QWidget* top = WidgetOf(form->FindControl("TopBar"));
  ASSERT_NE(top, nullptr);
  auto picturePlaced = [&] {
    const QRect bars(top->mapTo(window, QPoint(0, 0)), top->size());
    EXPECT_LE(bars.right(), window->width());
    for (QWidget* bar : top->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
      if (bar->isVisible()) {
        EXPECT_LE(bar->geometry().right(), top->width()) << bar->objectName().toStdString();
      }
    EXPECT_GE(ImageWidget()->mapTo(window, QPoint(0, 0)).y(), bars.bottom());
  };
  picturePlaced();

  // Showing a bar through its menu item takes room from the picture, and
  // hiding it gives the room back.
  const int height = Window()->Image()->Height();
  IControl* kontroly = form->FindControl("bar_Kontroly");
  kontroly->Click();
  Deliver();
  EXPECT_TRUE(Group("Kontroly")->GetVisible());
  EXPECT_TRUE(kontroly->Checked());
  EXPECT_LT(Window()->Image()->Height(), height);
  picturePlaced();
  kontroly->Click();
  Deliver();
  EXPECT_FALSE(Group("Kontroly")->GetVisible());
  EXPECT_EQ(Window()->Image()->Height(), height);
  picturePlaced();

  // The hint of the button under the mouse shows in the status bar and
  // the text it covered comes back as the mouse leaves.
  Window()->SetText("Hotovo");
  TExtendedToolGroup* view = Group("Zobrazeni");
  QWidget* button = WidgetOf(view->Button(0));
  ASSERT_NE(button, nullptr);
  QStatusTipEvent enter(button->statusTip());
  QApplication::sendEvent(button, &enter);
  EXPECT_EQ(Status(), "Zobrazit celou mapu");
  QStatusTipEvent leave{QString()};
  QApplication::sendEvent(button, &leave);
  EXPECT_EQ(Status(), "Hotovo");
  // A text written while the hint shows stays when the mouse leaves.
  QApplication::sendEvent(button, &enter);
  Window()->SetText("Nový text");
  QApplication::sendEvent(button, &leave);
  EXPECT_EQ(Status(), "Nový text");
}

// A tool shows its own hint in the status bar, or none when it has no
// button of its own, whether it is picked from the menu with the item's
// hint showing, by its button under the mouse or by a script; never the
// hint of the tool before it.
TEST_F(MapWindowJourneyTest, EachToolShowsItsOwnHintHoweverPicked) {
  ASSERT_NE(Window(), nullptr);
  auto* bar = qobject_cast<QMainWindow*>(FormWidget()) ? qobject_cast<QMainWindow*>(FormWidget())->menuBar() : nullptr;
  ASSERT_NE(bar, nullptr);
  std::function<QAction*(QMenu*, const QString&)> inMenu = [&](QMenu* m, const QString& caption) -> QAction* {
    for (QAction* a : m->actions()) {
      if (a->text() == caption) return a;
      if (QAction* found = a->menu() ? inMenu(a->menu(), caption) : nullptr) return found;
    }
    return nullptr;
  };
  auto item = [&](const char* menu, const char* caption) -> QAction* {
    for (QAction* m : bar->actions())
      if (m->menu() && m->text() == QString::fromUtf8(menu)) return inMenu(m->menu(), QString::fromUtf8(caption));
    return nullptr;
  };
  auto button = [&](const char* group, const char* caption) -> QAbstractButton* {
    TExtendedToolGroup* g = Group(group);
    for (int i = 0; g && i < g->ButtonCount(); ++i)
      if (auto* b = qobject_cast<QAbstractButton*>(WidgetOf(g->Button(i))); b && b->text() == QString::fromUtf8(caption))
        return b;
    return nullptr;
  };
  // The mouse over the item or button, the click, the mouse gone.
  auto underMouse = [&](QWidget* target, const QString& tip, const std::function<void()>& click) {
    QStatusTipEvent enter(tip);
    QApplication::sendEvent(target, &enter);
    click();
    Deliver();
    QStatusTipEvent leave{QString()};
    QApplication::sendEvent(target, &leave);
    Deliver();
  };
  auto fromMenu = [&](const char* menu, const char* caption) {
    QAction* a = item(menu, caption);
    ASSERT_NE(a, nullptr) << caption;
    underMouse(bar, a->statusTip(), [a] { a->trigger(); });
  };
  auto fromButton = [&](const char* group, const char* caption) {
    QAbstractButton* b = button(group, caption);
    ASSERT_NE(b, nullptr) << caption;
    underMouse(b, b->statusTip(), [b] { b->click(); });
  };
  auto byScript = [&](const char* tool) {
    Window()->SetActiveToolName(tool);
    Deliver();
  };
  const char* const kPoints = "Body do vrstvy PNT (Shift při tažení uloží bez dialogu)";
  const char* const kShape = "Nakreslit plochu do vrstvy TVARY";
  struct Row {
    const char* how;
    const char* before;  // the status the tool before left
    std::function<void()> pick;
    const char* tool;
    const char* status;
  };
  const std::vector<Row> rows = {
      {"the menu", kShape, [&] { fromMenu("Editace", "Bod"); }, "Bod", kPoints},
      {"a menu item whose script picks a tool without a button", kPoints, [&] { fromMenu("Popisy", "Texty"); },
       "Texty", ""},
      {"a button", kPoints, [&] { fromButton("Editace", "Tvar"); }, "Tvar", kShape},
      {"a script", kShape, [&] { byScript("Texty"); }, "Texty", ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.how);
    Window()->SetText(r.before);
    r.pick();
    EXPECT_EQ(Window()->GetActiveToolName(), r.tool);
    EXPECT_EQ(Status(), r.status);
  }
}

// With the bars it opens with, the map takes at least four fifths of the
// window's height, small or large.
TEST_F(MapWindowJourneyTest, TheMapTakesFourFifthsOfTheWindowsHeight) {
  ASSERT_NE(Window(), nullptr);
  IForm* form = Window()->GetForm();
  QWidget* window = FormWidget();
  for (const auto& [width, height] : std::vector<std::pair<int, int>>{{800, 700}, {1600, 1000}}) {
    SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
    form->SetBounds(form->Left(), form->Top(), width, height);
    Deliver();
    EXPECT_EQ(window->height(), height);
    const double share = double(ImageWidget()->height()) / window->height();
    std::printf("map window %d x %d: the map %d px high, %.1f %% of the window\n", width, height,
                ImageWidget()->height(), share * 100);
    EXPECT_GE(share, 0.8);
    // The picture spans the window and has its full size on the device.
    EXPECT_GE(ImageWidget()->width(), width - 4);
    EXPECT_EQ(Window()->Image()->Height(), ImageWidget()->height());
  }
}

// The menu bar holds every command of every bar by its caption, in the
// menu of its domain, with its hint for the status bar; the common tools
// show their keys there and answer them; the bars of pictures show
// pictures with the hint as their tip.
TEST_F(MapWindowJourneyTest, TheMenusHoldEveryCommandByNameWithItsHintAndKeys) {
  ASSERT_NE(Window(), nullptr);
  auto* bar = qobject_cast<QMainWindow*>(FormWidget()) ? qobject_cast<QMainWindow*>(FormWidget())->menuBar() : nullptr;
  ASSERT_NE(bar, nullptr);
  std::vector<std::string> titles;
  for (QAction* a : bar->actions())
    if (a->isVisible() && a->menu()) titles.push_back(a->text().toStdString());
  EXPECT_EQ(titles, (std::vector<std::string>{"Zobrazení", "Projekt", "Vrstvy", "Les", "Parcely", "Kontroly",
                                              "Editace", "Popisy", "Sestavy", "Nástroje"}));
  // Every item of a menu and its submenus.
  std::function<void(QMenu*, std::vector<QAction*>&)> items = [&](QMenu* m, std::vector<QAction*>& out) {
    for (QAction* a : m->actions()) {
      out.push_back(a);
      if (a->menu()) items(a->menu(), out);
    }
  };
  auto menuOf = [&](const std::string& title) -> QMenu* {
    for (QAction* a : bar->actions())
      if (a->text().toStdString() == title) return a->menu();
    return nullptr;
  };
  int commands = 0;
  for (int i = 0; i < Window()->ToolCount(); ++i) {
    auto* g = Window()->GetTool(i) ? Window()->GetTool(i)->As<TExtendedToolGroup>() : nullptr;
    // The bar of monitors has no commands.
    if (!g || !g->GetActionList() || g->GetActionList()->Count() == 0 || g == Window()->GetTasks() ||
        g == Window()->GetTaskTools())
      continue;
    SCOPED_TRACE(g->GetName());
    QMenu* menu = menuOf(g->GetMenuName());
    ASSERT_NE(menu, nullptr) << g->GetMenuName();
    std::vector<QAction*> listed;
    items(menu, listed);
    for (int k = 0; k < g->GetActionList()->Count(); ++k) {
      TFenraAction* action = g->GetActionList()->Get(k);
      const auto found = std::find_if(listed.begin(), listed.end(), [&](QAction* a) {
        return a->text().toStdString() == action->Caption() && a->statusTip().toStdString() == action->Hint();
      });
      EXPECT_NE(found, listed.end()) << action->Caption();
      ++commands;
    }
  }
  EXPECT_GT(commands, 100);
  // An item under the mouse tells its hint through the menu bar (a menu
  // opened from the bar sends it there) to the window's status bar.
  QStatusTipEvent hint(QString::fromUtf8("Zobrazit celou mapu"));
  QApplication::sendEvent(bar, &hint);
  EXPECT_EQ(Status(), "Zobrazit celou mapu");

  // Keys of the common tools, shown beside their items.
  struct Key {
    const char* menu;
    const char* caption;
    const char* keys;
  };
  const std::vector<Key> keys = {
      {"Zobrazení", "Celá mapa", "Ctrl+A"}, {"Zobrazení", "Zvětšit", "Ctrl+PgUp"},
      {"Zobrazení", "Zmenšit", "Ctrl+PgDown"}, {"Zobrazení", "Zpět", "Alt+Left"},
      {"Zobrazení", "Vpřed", "Alt+Right"}, {"Zobrazení", "Lupa", "Ctrl+1"},
      {"Zobrazení", "Posun obrazu", "Ctrl+2"}, {"Zobrazení", "Výběr", "Ctrl+3"},
      {"Nástroje", "Délka", "Ctrl+6"}, {"Editace", "Nová linie", "Ctrl+9"},
      {"Projekt", "Uložit", "Ctrl+S"},
  };
  for (const Key& k : keys) {
    SCOPED_TRACE(k.caption);
    std::vector<QAction*> listed;
    items(menuOf(k.menu), listed);
    const auto found = std::find_if(listed.begin(), listed.end(),
                                    [&](QAction* a) { return a->text().toStdString() == k.caption; });
    ASSERT_NE(found, listed.end());
    EXPECT_EQ((*found)->shortcut().toString(QKeySequence::PortableText).toStdString(), k.keys);
  }
  // A menu item selects its tool as the button does.
  std::vector<QAction*> view;
  items(menuOf("Zobrazení"), view);
  for (const char* tool : {"Lupa", "Posun obrazu"}) {
    const auto item = std::find_if(view.begin(), view.end(), [&](QAction* a) { return a->text() == tool; });
    ASSERT_NE(item, view.end());
    (*item)->trigger();
    Deliver();
    TFenraAction* action = Group("Prohlizeni")->GetActualAction();
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->Caption(), tool);
    EXPECT_TRUE(action->Checked());
  }

  // The bars of pictures: a picture on every button, the hint as its tip.
  for (const char* group : {"Zobrazeni", "Prohlizeni", "Editace", "Mereni"}) {
    SCOPED_TRACE(group);
    TExtendedToolGroup* g = Group(group);
    ASSERT_NE(g, nullptr);
    int pictures = 0;
    for (int i = 0; i < g->ButtonCount(); ++i) {
      auto* b = qobject_cast<QToolButton*>(WidgetOf(g->Button(i)));
      if (!b || !b->isEnabled() || b->text().isEmpty()) continue;  // the lines between the buttons
      EXPECT_FALSE(b->icon().isNull()) << b->text().toStdString();
      EXPECT_FALSE(b->icon().pixmap(16, 16).isNull()) << b->text().toStdString();
      EXPECT_EQ(b->toolButtonStyle(), Qt::ToolButtonIconOnly) << b->text().toStdString();
      EXPECT_FALSE(b->toolTip().isEmpty()) << b->text().toStdString();
      ++pictures;
    }
    EXPECT_GT(pictures, 1);
  }
  Picture("mapwin_menus.png");
}

TEST_F(MapWindowJourneyTest, TheParcelBarChecksAreasAndLevelsOntoAnAreaLayer) {
  ASSERT_NE(Window(), nullptr);
  struct Row {
    const char* script;
    const char* status;
    const char* findings;
  };
  const std::vector<Row> rows = {
      {"Parcely_KontrolaPloch.zof", "Kontrola výměr SKP: skupin s chybou ", "Nálezy: Kontrola výměr SKP"},
      {"Parcely_VyrovnaniPlochy.zof", "Vyrovnání na plochy: nevyrovnaných položek ",
       "Nálezy: Vyrovnání SKP na plochy"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.script);
    Window()->SetText("");
    RunButton(r.script);
    EXPECT_EQ(Status().rfind(r.status, 0), 0u) << Status();
    // The tool stays in the window with its findings list, one at a time;
    // its findings are listed, not hatched over the whole map.
    EXPECT_EQ(ToolsNamed("HledaniParcel").size(), 1u);
    const QWidget* listed = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
      if (top->isVisible() && top->windowTitle().toStdString() == r.findings) listed = top;
    EXPECT_NE(listed, nullptr) << r.findings;
  }
  EXPECT_EQ(ToolsOfWindow<TVyrovnani_SKP_ARES>().size(), 1u);
}

TEST_F(MapWindowJourneyTest, AModelBuiltAgainKeepsTheWindowItsSizeAndView) {
  ASSERT_NE(Window(), nullptr);
  TGraphicForm* before = Window();
  IForm* form = before->GetForm();
  form->SetBounds(form->Left(), form->Top(), 700, 500);
  Deliver();
  before->SetScale(before->GetScale() / 2);
  const double scale = before->GetScale();
  const int width = form->Width(), height = form->Height();
  RunButton("Mapa_Okno.zof");
  ASSERT_EQ(Window(), before);
  EXPECT_EQ(Window()->GetForm(), form);
  EXPECT_EQ(form->Width(), width);
  EXPECT_EQ(form->Height(), height);
  EXPECT_DOUBLE_EQ(Window()->GetScale(), scale);
  EXPECT_TRUE(form->Visible());
}

// What the program writes without a display: the project's data drawn as
// the map window draws them, not the bare block under them.
TEST_F(MapWindowJourneyTest, WithoutADisplayTheProjectIsDrawnAsTheWindowDrawsIt) {
  auto colours = [](const QImage& image) {
    std::set<QRgb> seen;
    for (int y = 0; y < image.height(); y += 2)
      for (int x = 0; x < image.width(); x += 2) seen.insert(image.pixel(x, y));
    return seen;
  };
  Owned<TElement> project = ReadProjectMap((base / "samples/VRANOV.FPR").string());
  ASSERT_TRUE(project);
  EXPECT_NE(project->AsEntity()->FindElementByName("LESY"), nullptr);
  EXPECT_NE(project->AsEntity()->FindElementByName("ARE_TEZ"), nullptr);
  Owned<TElement> block = ReadBlockMap((base / "samples/VRANOV.BLK").string());
  ASSERT_TRUE(block);
  const QImage drawn = DrawMapPicture(project.get(), 600, 400);
  const QImage bare = DrawMapPicture(block.get(), 600, 400);
  ASSERT_FALSE(drawn.isNull());
  ASSERT_FALSE(bare.isNull());
  // The stand groups' colours and the felling fills come on top of the
  // block's few line and text colours.
  EXPECT_GT(colours(drawn).size(), colours(bare).size() + 3);
  // An object file that is no project gives what it holds; a missing one
  // nothing.
  EXPECT_FALSE(ReadProjectMap((base / "samples/NENI.FPR").string()));
}

}  // namespace
}  // namespace sulka
