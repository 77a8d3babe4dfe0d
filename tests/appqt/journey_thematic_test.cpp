// Thematic maps and views through the sample's real map window: a map
// chosen in the map manager is shown at once, two zooms are stepped back
// with F8, a named view is shown again after a pan, and the project saved
// and opened again still has its thematic maps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QWidget>

#include "core/elements/sysreg.h"
#include "journey_fixture.h"
#include "shell/mapmanager.h"
#include "shell/projectioninfo.h"
#include "shell/thematicmaps.h"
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
  Shot("porostni");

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

}  // namespace
}  // namespace sulka
