// The check buttons' convention through the real sample map window: a check
// of the detail lines' lengths run as a check button runs (its previous run
// freed first), its markers drawn over the map and counted in the status
// bar; "Chyby" lists them as "1. chyba" ... and a chosen entry fits the map
// to that marker's box widened by 10; "Seznam chyb" lists them in a text
// window; closing the list frees it, and a second run leaves one tool.
#include <gtest/gtest.h>

#include "checks_fixture.h"

#include <string>

#include <QApplication>
#include <QImage>
#include <QPlainTextEdit>
#include <QTextEdit>

#include "core/base/numtext.h"
#include "geometry/geometryclasses.h"

namespace sulka {
namespace {

using testing::ChecksJourney;
using testing::RunUntil;

class CheckButtonsJourney : public ChecksJourney {
 protected:
  CheckButtonsJourney() : ChecksJourney("checksjourney") {}

  // The detail lines shorter than the length fail.
  bool RunShortLines(double length) {
    return RunChecks("LIN_DET", "kontrola : TCheckPropsTool\n",
                     "kontrola = CREATE(TCheckPropsTool, KratkeLinie)\n"
                     "kontrola.ErrorCode = '1000'\n"
                     "kontrola.CheckGeometry = 'TRUE'\n"
                     "kontrola.TestCondition = 'Length >= " +
                         IntToStr(static_cast<int64_t>(length)) +
                         "'\n"
                         "kontrola.MsgProp = 'Length'\n"
                         "nastroj.ToolToAdd = kontrola\n");
  }
  // Lines of the layer shorter than the length.
  static int ShorterThan(double length) {
    int n = 0;
    for (TElement* e : DataLayer("LIN_DET")->Children()) {
      auto* f = e->As<TGeometryElement>();
      auto* line = f && f->GetGeometry() ? f->GetGeometry()->As<TPolyLineElement>() : nullptr;
      if (line && line->GetLength() < length) ++n;
    }
    return n;
  }
};

TEST_F(CheckButtonsJourney, ACheckRunListsItsMarkersAndAChoiceZooms) {
  ASSERT_NE(OpenWithChecks(), nullptr) << Boxes();
  ASSERT_NE(DataLayer("LIN_DET"), nullptr);
  const int expected = ShorterThan(40);
  ASSERT_GT(expected, 2);
  const QImage before = Shot("before");

  ASSERT_TRUE(RunShortLines(40)) << Boxes();
  ASSERT_NE(CheckTool(), nullptr) << Boxes();
  ASSERT_NE(Markers(), nullptr);
  EXPECT_EQ(Markers()->GetCount(), expected);
  EXPECT_EQ(Status(), "Počet chyb: " + IntToStr(expected));
  // Drawn over the map: the dotted red boxes and the red position squares
  // are no colour of the sample's map.
  const QImage drawn = Shot("markers");
  EXPECT_GT(Pixels(drawn, qRgb(255, 0, 0)), Pixels(before, qRgb(255, 0, 0)) + 50);

  ASSERT_NE(Press("Kontroly", "Chyby"), nullptr);
  TGeometryListForm* list = ErrorList();
  ASSERT_NE(list, nullptr) << Boxes();
  QListWidget* widget = ErrorListWidget();
  ASSERT_NE(widget, nullptr);
  ASSERT_TRUE(RunUntil([&] { return widget->isVisible(); }));
  ASSERT_EQ(widget->count(), expected);
  EXPECT_EQ(widget->item(0)->text().toStdString(), "1. chyba");
  EXPECT_EQ(widget->item(2)->text().toStdString(), "3. chyba");
  Shot(widget->window(), "list");

  ChooseEntry(2);
  auto* marker = list->EntryElement(2)->As<TErrorGeometryElement>();
  ASSERT_NE(marker, nullptr);
  EXPECT_EQ(marker, Markers()->GetElement(2));
  const TRectRec box{marker->GetMinX() - 10, marker->GetMinY() - 10, marker->GetMaxX() + 10,
                     marker->GetMaxY() + 10};
  EXPECT_TRUE(Fits(Shown(), box)) << Shown().MinX << " " << Shown().MinY << " " << Shown().MaxX << " "
                                  << Shown().MaxY;
  Shot("zoomed");

  // The listing in the text window, in list order.
  const size_t windowsBefore = QApplication::topLevelWidgets().size();
  ASSERT_NE(Press("Kontroly", "Seznam chyb"), nullptr);
  ASSERT_TRUE(RunUntil([&] { return QApplication::topLevelWidgets().size() > windowsBefore; })) << Boxes();
  QString text;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->windowTitle() != "Seznam chyb") continue;
    for (auto* edit : w->findChildren<QTextEdit*>()) text += edit->toPlainText();
    for (auto* edit : w->findChildren<QPlainTextEdit*>()) text += edit->toPlainText();
    Shot(w, "listing");
  }
  const QStringList lines = text.split('\n', Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), expected) << text.toStdString();
  EXPECT_EQ(lines[0].toStdString(), "TDI: " + Markers()->GetElement(0)->GetName());

  // A second run frees the first with its list window; one tool stays.
  const int32_t firstTool = CheckTool()->Handle();
  ASSERT_TRUE(RunShortLines(30)) << Boxes();
  EXPECT_EQ(ToolsNamed("Kontrola"), 1);
  EXPECT_EQ(ElementByHandle(firstTool), nullptr);
  EXPECT_EQ(ErrorList(), nullptr);
  EXPECT_EQ(Markers()->GetCount(), ShorterThan(30));

  // Closing the list window asks its tool to close: the window frees it.
  ASSERT_NE(Press("Kontroly", "Chyby"), nullptr);
  ASSERT_NE(ErrorList(), nullptr);
  ErrorList()->GetForm()->Close();
  ASSERT_TRUE(RunUntil([&] { return ErrorList() == nullptr; }));
  EXPECT_TRUE(Boxes().empty()) << Boxes();
}

}  // namespace
}  // namespace sulka
