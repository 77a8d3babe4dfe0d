// Thematic maps and views through the sample's real map window: a map
// chosen in the map manager is shown at once in its colours, a layer
// switched off in the editor (opened by the manager's right-click menu)
// is gone after "&Přezobrazit", two zooms are stepped back with F8, a named
// view is shown again after a pan, and the project saved and opened again
// still has its thematic maps. The task form "Úlohy" hands its task sets to
// the window's task bar and compares the data with the saved file.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QRect>
#include <QWidget>

#include "core/elements/sysreg.h"
#include "exchange/block/blockelements.h"
#include "render/drawing/colorpalette.h"
#include "journey_fixture.h"
#include "script/comparemodel.h"
#include "shell/mapmanager.h"
#include "shell/projectioninfo.h"
#include "shell/taskform.h"
#include "shell/thematicmaps.h"
#include "shell/toolgroup.h"
#include "ui/qt/qtwidgets.h"

namespace sulka {
namespace {

using testing::MapJourney;

// The form a modal Qt window stands for, by the control object its widget holds.
IForm* FormOf(QWidget* window) {
  for (auto* o : window->findChildren<QtControlObject*>())
    if (auto* f = dynamic_cast<IForm*>(o->Control())) return f;
  return nullptr;
}

// How many pixels of the picture have exactly the colour.
int Pixels(const QImage& picture, QRgb colour) {
  int n = 0;
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x) n += (picture.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF);
  return n;
}

// The check box of the editor's row showing the layer.
IControl* RowSwitch(IControl* c, const std::string& layer) {
  if (c->Name() == "l_LayerName" && c->Caption() == layer && c->Parent()) return c->Parent()->FindControl("cb_Active");
  for (int i = 0; i < c->ChildCount(); ++i)
    if (IControl* found = RowSwitch(c->Child(i), layer)) return found;
  return nullptr;
}

class ThematicJourney : public MapJourney {
 protected:
  ThematicJourney() : MapJourney("thematic") {}

  static TTool* GroupTool(const char* name) {
    TTool* group = Map() ? Map()->FindTool("Mapy") : nullptr;
    auto* tools = group ? group->As<TTechnology>() : nullptr;
    return tools ? tools->FindTool(name) : nullptr;
  }
  static TMapManagerFrame* Manager() {
    TTool* t = GroupTool("Mapy");
    return t ? t->As<TMapManagerFrame>() : nullptr;
  }
  static TProjectionsFrame* Views() {
    TTool* t = GroupTool("Vyrezy");
    return t ? t->As<TProjectionsFrame>() : nullptr;
  }
  static TThematicMaps* Maps() {
    TElement* m = World()->GetObjectModel()->FindElementByName("MAPS");
    return m ? m->As<TThematicMaps>() : nullptr;
  }
  static double Scale() { return Map()->GetDevice()->GetProjection()->GetScale(); }
  static double CenterX() { return Map()->GetDevice()->GetProjection()->GetCenter_X(); }
};

TEST_F(ThematicJourney, MapsViewsAndTheirStorage) {
  TMainTool* program = Open();
  ASSERT_NE(program, nullptr) << Boxes();
  ASSERT_NE(Maps(), nullptr) << Boxes();
  ASSERT_NE(Manager(), nullptr) << Boxes();
  ASSERT_NE(Views(), nullptr);
  EXPECT_EQ(Views()->GetProjections(), World()->GetSystemRegister()->FindElementByName("Projection"));

  // The map manager lists the project's maps; none is shown yet.
  auto* combo = qobject_cast<QComboBox*>(WidgetOf(Manager()->ManagerFrame()->Combo()));
  ASSERT_NE(combo, nullptr);
  ASSERT_EQ(combo->count(), 4) << Boxes();
  EXPECT_EQ(combo->itemText(0).toStdString(), "Porostní mapa");
  EXPECT_EQ(combo->currentIndex(), -1);
  const QImage data = Shot("data");
  const QRgb yellow = qRgb(255, 255, 0);  // the stand map's detail lines
  EXPECT_EQ(Pixels(data, yellow), 0);

  // Chosen, the stand map is shown at once in its colours.
  combo->setCurrentIndex(0);
  Settle();
  TThematicMap* stands = Maps()->FindMap("Porostní mapa");
  ASSERT_NE(stands, nullptr);
  // The window shows the map in an envelope of its own.
  ASSERT_NE(Map()->GetInput(), nullptr);
  EXPECT_EQ(Map()->GetInput()->AsEntity()->GetElement(0), stands);
  EXPECT_EQ(Maps()->MapName, "Porostní mapa");
  const QImage chosen = Shot("porostni");
  // The detail lines in the colour the map gives them.
  TThematicLayer* detail = nullptr;
  for (TElement* c : stands->Children())
    if (auto* l = c->As<TThematicLayer>(); l && l->LayerName == "LIN_DET") detail = l;
  ASSERT_NE(detail, nullptr);
  ASSERT_TRUE(detail->GetPropertyBoolean("UseColor"));
  const TColor code = ColorCodeToColor(static_cast<TColorCode>(detail->GetPropertyInteger("Color")));
  const QRgb detailColour = qRgb(RedOf(code), GreenOf(code), BlueOf(code));
  // The pixels the map's colour took over from the data's own.
  std::vector<QPoint> recoloured;
  for (int y = 0; y < chosen.height(); ++y)
    for (int x = 0; x < chosen.width(); ++x)
      if ((chosen.pixel(x, y) & 0xFFFFFF) == (detailColour & 0xFFFFFF) &&
          (data.pixel(x, y) & 0xFFFFFF) != (detailColour & 0xFFFFFF))
        recoloured.emplace_back(x, y);
  EXPECT_GT(recoloured.size(), 500U);

  // The right click on the list offers the editor; the detail lines
  // switched off there are gone once "&Přezobrazit" has redrawn the map,
  // while the editor stays open.
  QWidget* edit = combo->lineEdit() ? static_cast<QWidget*>(combo->lineEdit()) : combo;
  QContextMenuEvent rightClick(QContextMenuEvent::Mouse, QPoint(5, 5), edit->mapToGlobal(QPoint(5, 5)));
  QApplication::sendEvent(edit, &rightClick);
  auto* menu = qobject_cast<QMenu*>(WidgetOf(Manager()->ManagerFrame()->PopupMenu()));
  ASSERT_NE(menu, nullptr);
  EXPECT_TRUE(menu->isVisible());
  ASSERT_EQ(menu->actions().size(), 4);
  EXPECT_EQ(menu->actions()[0]->text().toStdString(), "Nastavení vrstev");
  int detailWhileOpen = -1;
  bool openAfterRedraw = false;
  DialogDriver::Instance().Queue().Expect("ThematicMapsEditor_Form").Do([&](IForm& f) {
    IControl* detail = RowSwitch(&f, "LIN_DET");
    ASSERT_NE(detail, nullptr);
    EXPECT_TRUE(detail->Checked());
    detail->Click();
    f.FindControl("b_OK")->Click();
    Settle();
    openAfterRedraw = f.Visible() && f.DrivenResult() == 0;
    // Those pixels show what lies below the lines now.
    const QImage without = Shot("bez_detailu");
    detailWhileOpen = 0;
    for (const QPoint& p : recoloured) detailWhileOpen += (without.pixel(p) & 0xFFFFFF) == (detailColour & 0xFFFFFF);
    Shot(WidgetOf(&f), "editor");
  }).Result(2);
  menu->hide();
  menu->actions()[0]->trigger();
  Settle();
  EXPECT_TRUE(openAfterRedraw);
  EXPECT_GE(detailWhileOpen, 0);
  EXPECT_LT(detailWhileOpen, static_cast<int>(recoloured.size()) / 10);
  EXPECT_EQ(DialogDriver::Instance().Pending(), 0U);

  // Two zooms, then F8 goes back to the first zoom's view.
  const double start = Scale();
  Press("Zobrazeni", "Zvětšit");
  const double first = Scale();
  Press("Zobrazeni", "Zvětšit");
  EXPECT_LT(Scale(), first);
  Key(Qt::Key_F8);
  EXPECT_DOUBLE_EQ(Scale(), first);
  Key(Qt::Key_F8, Qt::ShiftModifier);
  EXPECT_LT(Scale(), first);
  Key(Qt::Key_F8);
  EXPECT_LT(first, start);

  // A named view, a pan, and the view shown again.
  QTest::mouseClick(qobject_cast<QAbstractButton*>(WidgetOf(Views()->Buttons()->UserProjections())), Qt::LeftButton);
  Settle();
  TNamedProjections_Form* named = Views()->NamedWindow();
  ASSERT_NE(named, nullptr);
  named->NameEdit()->SetCaption("Sever");
  named->Form()->FindControl("Button1")->Click();
  Settle();
  EXPECT_EQ(named->List()->Items(), std::vector<std::string>{"Sever"});
  const double savedX = CenterX();
  Press("Zobrazeni", "Vlevo");
  EXPECT_NE(CenterX(), savedX);
  named->List()->SetItemIndex(0);
  named->List()->Click();
  Settle();
  EXPECT_DOUBLE_EQ(CenterX(), savedX);
  EXPECT_DOUBLE_EQ(Scale(), first);
  Shot(WidgetOf(named->Form()), "pohledy");

  // Saved and opened again, the project has its thematic maps.
  SaveAndReopen(program);
  ASSERT_NE(Maps(), nullptr) << Boxes();
  ASSERT_NE(Maps()->FindMap("Porostní mapa"), nullptr);
  EXPECT_EQ(Maps()->MapName, "Porostní mapa");
  // The layers are found again in the reopened data.
  EXPECT_EQ(Maps()->FindMap("Porostní mapa")->GetElement(0)->AsEntity()->GetCount(), 1);
  ASSERT_NE(Manager(), nullptr);
  EXPECT_EQ(Manager()->GetMaps(), Maps());
}

// "Revíry" shows the districts as areas, each filled in its own colour, not
// the detail lines alone.
TEST_F(ThematicJourney, TheDistrictMapFillsEachDistrictInItsColour) {
  ASSERT_NE(Open(), nullptr) << Boxes();
  ASSERT_NE(Manager(), nullptr) << Boxes();
  auto* combo = qobject_cast<QComboBox*>(WidgetOf(Manager()->ManagerFrame()->Combo()));
  ASSERT_NE(combo, nullptr);
  const int entry = combo->findText(QString::fromUtf8("Revíry"));
  ASSERT_GE(entry, 0);
  combo->setCurrentIndex(entry);
  Settle();
  ASSERT_EQ(Maps()->MapName, "Revíry");
  const QImage picture = Shot("reviry");
  TEntity* districts = DataLayer("ARE_REV");
  ASSERT_NE(districts, nullptr);
  ASSERT_EQ(districts->GetCount(), 2);
  std::set<QRgb> fills;
  for (TElement* e : districts->Children()) {
    auto* district = e->As<TMavelAreaElement>();
    ASSERT_NE(district, nullptr);
    SCOPED_TRACE(district->GetName());
    const TColor code = ColorCodeToColor(static_cast<TColorCode>(district->Barva));
    const QRgb fill = qRgb(RedOf(code), GreenOf(code), BlueOf(code)) & 0xFFFFFF;
    fills.insert(fill);
    // The district's pixels, away from its outline.
    const QPoint a = PixelAt(district->GetMinX(), district->GetMinY());
    const QPoint b = PixelAt(district->GetMaxX(), district->GetMaxY());
    const QRect inside = QRect(a, b).normalized().adjusted(3, 3, -3, -3).intersected(picture.rect());
    ASSERT_GT(inside.width() * inside.height(), 100);
    int filled = 0;
    for (int y = inside.top(); y <= inside.bottom(); ++y)
      for (int x = inside.left(); x <= inside.right(); ++x) filled += (picture.pixel(x, y) & 0xFFFFFF) == fill;
    EXPECT_GT(filled, inside.width() * inside.height() * 3 / 4);
  }
  // Told apart by their colours.
  EXPECT_EQ(fills.size(), 2U);
  EXPECT_EQ(Boxes(), "");
}

// Another map chosen in the editor's list shows its layers there, and
// "&Přezobrazit" shows that map in the window, as the manager's list would.
TEST_F(ThematicJourney, AMapChosenInTheEditorIsShownAtPrezobrazit) {
  ASSERT_NE(Open(), nullptr) << Boxes();
  ASSERT_NE(Manager(), nullptr) << Boxes();
  auto* combo = qobject_cast<QComboBox*>(WidgetOf(Manager()->ManagerFrame()->Combo()));
  ASSERT_NE(combo, nullptr);
  ASSERT_EQ(combo->itemText(1).toStdString(), "Katastrální mapa");
  combo->setCurrentIndex(1);
  Settle();
  ASSERT_EQ(Maps()->MapName, "Katastrální mapa");
  TThematicMap* stands = Maps()->FindMap("Porostní mapa");
  ASSERT_NE(stands, nullptr);

  std::string caption;
  bool rowShown = false;
  DialogDriver::Instance().Queue().Expect("ThematicMapsEditor_Form").Do([&](IForm& f) {
    EXPECT_EQ(f.Caption(), "Katastrální mapa");
    IControl* list = f.FindControl("MapList");
    ASSERT_NE(list, nullptr);
    list->SetItemIndex(0);
    Settle();
    caption = f.Caption();
    IControl* detail = RowSwitch(&f, "LIN_DET");
    rowShown = detail && WidgetOf(detail) && WidgetOf(detail)->isVisible();
    Shot(WidgetOf(&f), "editor_porostni");
    f.FindControl("b_OK")->Click();
    Settle();
  }).Result(2);
  Manager()->ManagerFrame()->Setting();
  Settle();
  EXPECT_EQ(DialogDriver::Instance().Pending(), 0U);
  EXPECT_EQ(caption, "Porostní mapa");
  EXPECT_TRUE(rowShown);
  EXPECT_EQ(Maps()->MapName, "Porostní mapa");
  EXPECT_EQ(combo->currentText().toStdString(), "Porostní mapa");
  ASSERT_NE(Map()->GetInput(), nullptr);
  EXPECT_EQ(Map()->GetInput()->AsEntity()->GetElement(0), stands);
  EXPECT_EQ(Boxes(), "");
}

// "Úlohy" on the bar Mapy: the task form built from its tool model. A task
// set pressed fills the window's task bar, a task of it the bar of the
// task's tools; the script task compares the open data with the saved file
// and shows the result in the explorer.
TEST_F(ThematicJourney, TheTaskFormHandsItsTaskSetsToTheWindow) {
  TMainTool* program = Open();
  ASSERT_NE(program, nullptr) << Boxes();
  ASSERT_NE(Press("Mapy", "Úlohy"), nullptr);
  Settle();
  TTool* made = Map()->FindTool("Ulohy");
  ASSERT_NE(made, nullptr) << Boxes();
  auto* tasks = made->As<TTaskForm>();
  ASSERT_NE(tasks, nullptr);
  IForm* form = tasks->GetForm();
  ASSERT_NE(form, nullptr);
  EXPECT_TRUE(form->Visible());
  EXPECT_TRUE(form->StayOnTop());
  EXPECT_EQ(form->Caption(), "Úlohy");
  // The map window's bars take no docked windows: the form floats.
  EXPECT_FALSE(form->ManualDock(Map()->GetForm()->FindControl("LeftBar")));
  IControl* bar = tasks->ToolBar();
  ASSERT_EQ(bar->ChildCount(), 3);
  std::vector<std::string> captions;
  for (int i = 0; i < bar->ChildCount(); ++i) captions.push_back(bar->Child(i)->Caption());
  EXPECT_EQ(captions, (std::vector<std::string>{"Prohlížení", "Měření", "Porovnání"}));
  Shot(WidgetOf(form), "ulohy");

  // A task set pressed: its tasks in the window's task bar.
  struct Set {
    int button;
    const char* task;
    std::vector<std::string> tools;
  };
  const Set sets[] = {{0, "Lupa a posun", {"Lupa", "Posun"}}, {1, "Délky a plochy", {"Délka", "Plocha"}}};
  for (const Set& set : sets) {
    SCOPED_TRACE(set.task);
    auto* button = qobject_cast<QAbstractButton*>(WidgetOf(bar->Child(set.button)));
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
    Settle();
    EXPECT_TRUE(button->isChecked());
    TExtendedToolGroup* taskBar = Map()->GetTasks();
    ASSERT_NE(taskBar, nullptr);
    ASSERT_EQ(taskBar->ButtonCount(), 1);
    EXPECT_EQ(taskBar->Button(0)->Caption(), set.task);
    // The task pressed: its tools in the bar of the task's tools.
    QTest::mouseClick(qobject_cast<QAbstractButton*>(WidgetOf(taskBar->Button(0))), Qt::LeftButton);
    Settle();
    TExtendedToolGroup* toolBar = Map()->GetTaskTools();
    ASSERT_NE(toolBar, nullptr);
    std::vector<std::string> tools;
    for (int i = 0; i < toolBar->ButtonCount(); ++i) tools.push_back(toolBar->Button(i)->Caption());
    EXPECT_EQ(tools, set.tools);
  }
  Shot("ulohy_mereni");

  // The script task: the comparison, shown in the explorer.
  QTest::mouseClick(qobject_cast<QAbstractButton*>(WidgetOf(bar->Child(2))), Qt::LeftButton);
  Settle();
  TElement* holder = World()->GetObjectModel()->FindElementByName("POROVNANI");
  ASSERT_NE(holder, nullptr) << Boxes() << program->GetPropertyText("Text");
  ASSERT_EQ(holder->AsEntity()->GetCount(), 1);
  auto* compared = holder->AsEntity()->GetElement(0)->As<TCompareModel>();
  ASSERT_NE(compared, nullptr);
  EXPECT_EQ(compared->GetModel1(), Data());
  ASSERT_NE(compared->GetModel2(), nullptr);
  EXPECT_GT(compared->GetModel2()->AsEntity()->GetCount(), 0);
  bool shown = false;
  for (int i = 0; i < program->ToolCount(); ++i)
    if (TTool* t = program->GetTool(i); t && t->ClassName() == "TExplorer" && t->GetInput() == compared) shown = true;
  EXPECT_TRUE(shown) << Boxes();
}

}  // namespace
}  // namespace sulka
