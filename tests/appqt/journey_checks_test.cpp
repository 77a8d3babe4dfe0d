// The check buttons' convention through the real sample map window: a check
// of the detail lines' lengths run as a check button runs (its previous run
// freed first), its markers drawn over the map and counted in the status
// bar; "Chyby" lists them as "1.chyba" ... and a chosen entry fits the map
// to that marker's box widened by 10; "Seznam chyb" lists them through the
// text-device interpret into the program's protocol; closing the list
// frees it, and a second run leaves one tool.
#include <gtest/gtest.h>

#include "checks_fixture.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>
#include <string>

#include <QApplication>
#include <QImage>
#include <QRect>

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
  TMainTool* program = OpenWithChecks();
  ASSERT_NE(program, nullptr) << Boxes();
  ASSERT_NE(DataLayer("LIN_DET"), nullptr);
  const int expected = ShorterThan(40);
  ASSERT_GT(expected, 2);
  const QImage before = Shot("before");

  ASSERT_TRUE(RunShortLines(40)) << Boxes();
  ASSERT_NE(CheckTool(), nullptr) << Boxes();
  ASSERT_NE(Markers(), nullptr);
  EXPECT_EQ(Markers()->GetCount(), expected);
  EXPECT_EQ(Status(), "Počet chyb: " + IntToStr(expected));
  // Drawn over the map: the dotted red boxes are no colour of the sample's
  // map, and the picture changed where each marker lies. The markers are
  // drawn exclusive-or, so where the boxes of neighbouring short lines
  // overlap their dots cancel: how many red pixels stay depends on how the
  // dots fall at the view's scale, not on whether the markers were drawn.
  const QImage drawn = Shot("markers");
  EXPECT_GT(Pixels(drawn, qRgb(255, 0, 0)), Pixels(before, qRgb(255, 0, 0)));
  for (int i = 0; i < Markers()->GetCount(); ++i) {
    auto* marker = Markers()->GetElement(i)->As<TRectEntity>();
    ASSERT_NE(marker, nullptr);
    const QRect around =
        QRect(PixelAt(marker->GetMinX(), marker->GetMaxY()), PixelAt(marker->GetMaxX(), marker->GetMinY()))
            .normalized()
            .adjusted(-3, -3, 3, 3);
    EXPECT_GT(Changed(before.copy(around), drawn.copy(around)), 0) << i;
  }

  const TRectRec overview = Shown();
  ASSERT_NE(Press("Kontroly", "Chyby"), nullptr);
  TGeometryListForm* list = ErrorList();
  ASSERT_NE(list, nullptr) << Boxes();
  QListWidget* widget = ErrorListWidget();
  ASSERT_NE(widget, nullptr);
  ASSERT_TRUE(RunUntil([&] { return widget->isVisible(); }));
  ASSERT_EQ(widget->count(), expected);
  EXPECT_EQ(widget->item(0)->text().toStdString(), "1.chyba");
  EXPECT_EQ(widget->item(2)->text().toStdString(), "3.chyba");
  Shot(widget->window(), "list");
  // The map shows what the list shows as current: the list taking the
  // focus makes its first entry current, which chooses it; without a
  // current entry the view stays.
  if (widget->currentRow() == 0) {
    auto* first = list->EntryElement(0)->As<TRectEntity>();
    EXPECT_TRUE(Fits(Shown(), {first->GetMinX() - 10, first->GetMinY() - 10, first->GetMaxX() + 10,
                               first->GetMaxY() + 10}));
  } else {
    EXPECT_NEAR(Shown().MinX, overview.MinX, 1e-6);
    EXPECT_NEAR(Shown().MaxY, overview.MaxY, 1e-6);
  }

  ChooseEntry(2);
  auto* marker = list->EntryElement(2)->As<TErrorGeometryElement>();
  ASSERT_NE(marker, nullptr);
  EXPECT_EQ(marker, Markers()->GetElement(2));
  const TRectRec box{marker->GetMinX() - 10, marker->GetMinY() - 10, marker->GetMaxX() + 10,
                     marker->GetMaxY() + 10};
  EXPECT_TRUE(Fits(Shown(), box)) << Shown().MinX << " " << Shown().MinY << " " << Shown().MaxX << " "
                                  << Shown().MaxY;
  Shot("zoomed");

  // The listing written through the text-device interpret, in list order,
  // and its lines in the program's protocol, which the text window shows.
  const size_t protocolBefore = program->ProtocolLines().size();
  ASSERT_NE(Press("Kontroly", "Seznam chyb"), nullptr);
  ASSERT_TRUE(RunUntil([&] { return program->ProtocolLines().size() >= protocolBefore + expected + 1; }))
      << Boxes();
  std::vector<std::string> lines(program->ProtocolLines().begin() + static_cast<long>(protocolBefore),
                                 program->ProtocolLines().end());
  ASSERT_EQ(static_cast<int>(lines.size()), expected + 1);
  // The header names the file written.
  const std::string header = "Seznam chyb: ";
  ASSERT_EQ(lines[0].rfind(header, 0), 0u) << lines[0];
  const std::string written = lines[0].substr(header.size());
  std::string file;
  for (int i = 0; i < expected; ++i) {
    const std::string line = "TDI: " + Markers()->GetElement(i)->GetName();
    EXPECT_EQ(lines[static_cast<size_t>(i) + 1], line) << i;
    file += Utf8ToCodePage(line, CodePage::Win1250) + "\r\n";
  }
  std::ifstream in(written, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), file);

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

// A check that found nothing leaves no Output: the run still ends with an
// empty list, the count 0 and no message, and "Chyby" lists nothing.
TEST_F(CheckButtonsJourney, ACheckWithoutFaultsCountsNone) {
  ASSERT_NE(OpenWithChecks(), nullptr) << Boxes();
  ASSERT_TRUE(RunScript("Kontroly_Nic.zof",
                        "nastroj : TCheckPropsTool\n"
                        "CALL(Kontroly_Pred.zof)\n"
                        "nastroj = CREATE(TCheckPropsTool, Kontrola)\n"
                        "WORLD.MAPA.ToolToAdd = nastroj\n"
                        "nastroj.CreateErrorElements = 'TRUE'\n"
                        "nastroj.DOIT()\n"
                        "CALL(Kontroly_Po.zof)\n"))
      << Boxes();
  ASSERT_NE(Markers(), nullptr);
  EXPECT_EQ(Markers()->GetCount(), 0);
  EXPECT_EQ(Status(), "Počet chyb: 0");
  ASSERT_NE(Press("Kontroly", "Chyby"), nullptr);
  ASSERT_NE(ErrorListWidget(), nullptr);
  EXPECT_EQ(ErrorListWidget()->count(), 0);
  EXPECT_TRUE(Boxes().empty()) << Boxes();
}

}  // namespace
}  // namespace sulka
