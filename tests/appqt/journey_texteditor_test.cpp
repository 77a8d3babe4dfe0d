// Block texts and stand labels through the real map window with Qt's test
// events. "Texty" on the bar "Popisy" edits the sample's text layer ("<block>
// TXT"): a click on empty map makes a text through the text dialog, a drag
// moves a text; saved and opened again, both are where they were left.
// "Jeden popis porostu" after "Popisy skupin" leaves one visible label per
// stand where it can and lists the stands it solved and touched.
#include <gtest/gtest.h>

#include "journey_fixture.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QTest>

#include "app/maintool/maintool.h"
#include "app/maintool/project.h"
#include "core/base/paths.h"
#include "core/elements/message.h"
#include "core/elements/messagecodes.h"
#include "core/tools/world.h"
#include "editing/annotation/annotation.h"
#include "editing/annotation/porosttextvisibility.h"
#include "editing/annotation/simpletexteditor.h"
#include "exchange/block/blockelements.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"
#include "geometry/projection.h"
#include "geometry/spatial/qtree.h"
#include "render/drawing/device.h"
#include "shell/fenradialog.h"
#include "shell/graphicform.h"
#include "ui/qt/qtwidgets.h"
#include "ui/widgets.h"

namespace sulka {
namespace {

using testing::MapJourney;
using testing::ProgramJourney;
using testing::RunUntil;

class TextEditorJourney : public MapJourney {
 protected:
  TextEditorJourney() : MapJourney("texteditorjourney") {}

  // The block's text layer ("<block> TXT"), among the data or in the
  // block's drawing layer.
  static TEntity* Texts() {
    const auto named = [](TElement* e) {
      const std::string& name = e->GetName();
      return name.size() > 4 && name.substr(name.size() - 4) == " TXT";
    };
    for (TElement* e : Data()->Children()) {
      if (named(e)) return e->AsEntity();
      if (TEntity* inner = e->AsEntity())
        for (TElement* c : inner->Children())
          if (named(c)) return c->AsEntity();
    }
    return nullptr;
  }
  static TMavelTextElement* TextOf(TEntity* layer, const std::string& s) {
    for (TElement* e : layer->Children())
      if (auto* t = e->As<TMavelTextElement>(); t && t->GetText() == s) return t;
    return nullptr;
  }
  static void Press(const std::string& caption) {
    ASSERT_NE(MapJourney::Press("Popisy", caption), nullptr) << caption;
  }
  static TPointRec ModelOf(QPoint at) { return ModelAt(at); }
  static QPoint PixelOf(double x, double y) { return PixelAt(x, y); }
  // The text layer shown and the styles of the data folder's copy in use.
  TMainTool* Open() {
    TMainTool* program = MapJourney::Open();
    if (Map()) ShowBar("bar_Popisy");
    return program;
  }
};

TEST_F(TextEditorJourney, ATextIsMadeAndDraggedAndKeptBySaving) {
  ScopedDialogDriver driver;
  TMainTool* program = Open();
  ASSERT_NE(program, nullptr);
  ASSERT_NE(Map(), nullptr);
  TEntity* texts = Texts();
  ASSERT_NE(texts, nullptr);
  const int count = texts->GetCount();
  const QImage before = Shot("0_map");

  Press("Texty");
  auto* editor = Map()->GetActiveTool() ? Map()->GetActiveTool()->As<TSimpleTextEditor>() : nullptr;
  ASSERT_NE(editor, nullptr) << Boxes();
  EXPECT_EQ(editor->EditState, 1);
  EXPECT_EQ(editor->Level(), texts) << Boxes();
  ASSERT_NE(editor->LevelTree(), nullptr);

  // A click where no text lies: the dialog comes with "Nový text"; OK makes
  // the typed text there in the first style.
  QPoint empty;
  for (int dx = -200; dx <= 200 && empty.isNull(); dx += 20) {
    const QPoint at(Image()->width() / 2 + dx, Image()->height() / 2 + 60);
    const TPointRec p = ModelOf(at);
    if (!editor->LevelTree()->PickAt(p.X, p.Y, ModelOf(at + QPoint(10, 0)).X - p.X)) empty = at;
  }
  ASSERT_FALSE(empty.isNull());
  std::string shown;
  driver->Queue(DialogAnswer()
                    .Expect("SimpleTextDialog_Form")
                    .Do([&](IForm& f) { shown = f.FindControl("Edit")->Caption(); })
                    .SetText("Edit", "Cesta")
                    .SetItemIndex("ed_Styl", 0)
                    .Result(kResultOK));
  Click(empty);
  ASSERT_TRUE(RunUntil([&] { return texts->GetCount() == count + 1; })) << Boxes();
  EXPECT_EQ(shown, "Nový text");
  TMavelTextElement* made = TextOf(texts, "Cesta");
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->GetStartPoint()->GetX(), ModelOf(empty).X);
  EXPECT_EQ(made->GetStartPoint()->GetY(), ModelOf(empty).Y);
  EXPECT_GT(made->GetGeometry()->GetWidth(), 0);
  EXPECT_TRUE(program->GetProject()->GetModified());
  EXPECT_NE(Shot("1_new"), before);

  // The stand label "1a" dragged by its middle.
  TMavelTextElement* stand = TextOf(texts, "1a");
  ASSERT_NE(stand, nullptr);
  TGeometry* box = stand->GetGeometry();
  const QPoint from = PixelOf(box->GetCenterX(), box->GetCenterY());
  const QPoint to = from + QPoint(60, 40);
  const TPointRec start{stand->GetStartPoint()->GetX(), stand->GetStartPoint()->GetY()};
  const TPointRec shift{ModelOf(to).X - ModelOf(from).X, ModelOf(to).Y - ModelOf(from).Y};
  Drag(from, to);
  EXPECT_NEAR(stand->GetStartPoint()->GetX(), start.X + shift.X, 1e-6);
  EXPECT_NEAR(stand->GetStartPoint()->GetY(), start.Y + shift.Y, 1e-6);
  EXPECT_TRUE(stand->IsOwnedBy(texts));
  // Indexed at its new place.
  std::vector<TElement*> here;
  editor->LevelTree()->ElementsInWindow(box->GetCenterX(), box->GetCenterY(), box->GetCenterX(), box->GetCenterY(), 0,
                                        here);
  EXPECT_NE(std::find(here.begin(), here.end(), stand), here.end());
  Shot("2_dragged");
  EXPECT_EQ(DialogDriver::Instance().Pending(), 0u);
  const TPointRec movedTo{stand->GetStartPoint()->GetX(), stand->GetStartPoint()->GetY()};
  const TPointRec madeAt{made->GetStartPoint()->GetX(), made->GetStartPoint()->GetY()};

  // Saved and opened again: both texts are where they were left.
  QAbstractButton* save = ProgramJourney::Button(Map(), "Projekt", "Uložit");
  ASSERT_NE(save, nullptr);
  QTest::mouseClick(save, Qt::LeftButton);
  ASSERT_TRUE(RunUntil([&] { return !program->GetProject()->GetModified(); })) << Boxes();
  Stop();
  program = Open();
  ASSERT_NE(program, nullptr);
  texts = Texts();
  ASSERT_NE(texts, nullptr);
  EXPECT_EQ(texts->GetCount(), count + 1);
  made = TextOf(texts, "Cesta");
  ASSERT_NE(made, nullptr);
  EXPECT_NEAR(made->GetStartPoint()->GetX(), madeAt.X, 1e-6);
  EXPECT_NEAR(made->GetStartPoint()->GetY(), madeAt.Y, 1e-6);
  stand = TextOf(texts, "1a");
  ASSERT_NE(stand, nullptr);
  EXPECT_NEAR(stand->GetStartPoint()->GetX(), movedTo.X, 1e-6);
  EXPECT_NEAR(stand->GetStartPoint()->GetY(), movedTo.Y, 1e-6);
  Shot("3_reopened");
}

TEST_F(TextEditorJourney, OneLabelPerStandAfterTheStandGroupLabels) {
  TMainTool* program = Open();
  ASSERT_NE(program, nullptr);
  ASSERT_NE(Map(), nullptr);
  Press("Popisy skupin");
  TElement* found = nullptr;
  ASSERT_TRUE(RunUntil([&] {
    found = Data()->FindElementByName("POPISY_SKP");
    return found && found->AsEntity()->GetCount() > 0;
  })) << Boxes();
  auto* layer = found->As<TGeometryAnnotationCollection>();
  ASSERT_NE(layer, nullptr);
  int visible = 0;
  for (TElement* e : layer->Children()) visible += e->As<TGeometryTextAnnotation>()->Visible ? 1 : 0;
  const QImage labelled = Shot("4_labels");

  Press("Jeden popis porostu");
  ASSERT_TRUE(RunUntil([&] { return Map()->FindTool("JedenPopisPorostu") != nullptr; })) << Boxes();
  auto* tool = Map()->FindTool("JedenPopisPorostu")->As<TSetPorostTextVisibility>();
  ASSERT_NE(tool, nullptr);
  ASSERT_NE(tool->GetOutput(), nullptr);
  EXPECT_EQ(tool->GetOutput()->GetName(), "Set porost text visibility");
  ASSERT_NE(tool->Solved(), nullptr);
  ASSERT_NE(tool->Touched(), nullptr);
  EXPECT_EQ(tool->Solved()->GetName(), "Vyřešené porosty");
  EXPECT_EQ(tool->Touched()->GetName(), "Dotčené porosty");
  EXPECT_GT(tool->Done()->GetCount(), 0);
  // The new labels are linked to nothing: every stand of several groups is
  // touched and no label is hidden.
  EXPECT_EQ(tool->Solved()->GetCount(), 0);
  EXPECT_GT(tool->Touched()->GetCount(), 0);
  int after = 0;
  for (TElement* e : layer->Children()) after += e->As<TGeometryTextAnnotation>()->Visible ? 1 : 0;
  EXPECT_EQ(after, visible);
  Shot("5_one_label");
}

}  // namespace
}  // namespace sulka
