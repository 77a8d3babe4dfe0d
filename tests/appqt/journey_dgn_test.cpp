// A cadastral drawing in DGN through the real map window: "Import DGN" on
// the bar "Projekt" reads it into the project's data and draws its lines
// and temporary texts; "Katastr z DGN" on the bar "Parcely" builds the
// parcel model from it. Screenshots before and after when SULKA_SAVE_IMAGES
// names a folder.
#include <gtest/gtest.h>

#include "journey_fixture.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QRect>
#include <QTest>

#include "core/tools/world.h"
#include "exchange/tmptext.h"
#include "forestmodel/parcels.h"
#include "shell/graphicform.h"
#include "support/exchange/dgnwriter.h"
#include "ui/filechooser.h"
#include "ui/qt/qtwidgets.h"
#include "ui/widgets.h"

namespace sulka {
namespace {

using testing::DgnWriter;
using testing::MapJourney;
using testing::RunUntil;

class DgnJourney : public MapJourney {
 protected:
  DgnJourney() : MapJourney("dgnjourney") {}
  void TearDown() override {
    Services().Set<FileChooserService>(nullptr);
    MapJourney::TearDown();
  }
  // Two parcels side by side and a third apart, 60 m each, about the middle
  // of the map; their numbers on level 20, a building parcel on 21, the
  // cadastral area's code on 30.
  std::string Drawing() {
    const TPointRec c = ModelAt(QPoint(Image()->width() / 2, Image()->height() / 2));
    const double x = std::round(c.X) - 90, y = std::round(c.Y) - 30, s = 60;
    DgnWriter w;
    DgnWriter::Attr line;
    line.Level = 10;
    line.Colour = 3;
    for (double dx : {0.0, s, 2 * s}) {
      w.LineString(line, {{x + dx, y}, {x + dx + s, y}});
      w.LineString(line, {{x + dx, y + s}, {x + dx + s, y + s}});
    }
    for (double dx : {0.0, s, 2 * s, 3 * s}) w.LineString(line, {{x + dx, y}, {x + dx, y + s}});
    auto number = [&](int level, double tx, double ty, const char* text) {
      DgnWriter::Attr a;
      a.Level = level;
      DgnWriter::TextFields f;
      f.HeightMultiplier = 1'000'000;
      f.LengthMultiplier = 1'000'000;
      f.BoxMinX = tx - 4;
      f.BoxMinY = ty - 3;
      f.BoxMaxX = tx + 4;
      f.BoxMaxY = ty + 3;
      w.Text(a, tx - 4, ty - 3, text, f);
    };
    number(20, x + s / 2, y + s / 2, "501/2");
    number(20, x + 1.5 * s, y + s / 2, "502");
    number(21, x + 2.5 * s, y + s / 2, "77");
    number(30, x, y - 20, "654321");
    w.End();
    return w.Save((base_ / "katastr.dgn").string());
  }
  // The program started on the sample with the drawing written and offered
  // as the file the user chooses; empty when the program did not start.
  std::string StartWithTheDrawingChosen() {
    if (!Start()) return {};
    Settle();
    const std::string file = Drawing();
    Services().Set<FileChooserService>(&chooser);
    chooser.answers.push_back({file});
    return file;
  }
  AnsweringFileChooser chooser;
};

TEST_F(DgnJourney, ImportDgnDrawsTheDrawing) {
  const std::string file = StartWithTheDrawingChosen();
  ASSERT_FALSE(file.empty());
  const QImage before = Shot("import_before");
  ASSERT_NE(Press("Projekt", "Import DGN"), nullptr) << Boxes();
  // The layer is named by the file, without its folder.
  ASSERT_TRUE(RunUntil([&] { return DataLayer("katastr.dgn") != nullptr; })) << Boxes();
  const QImage after = Shot("import_after");
  EXPECT_EQ(Map()->GetText(), "Import DGN: " + file + " načten do vrstvy katastr.dgn (hladin 4, prvků 14)");
  TEntity* levels = DataLayer("katastr.dgn");
  ASSERT_NE(levels->FindElementByName("Level 10"), nullptr);
  TElement* texts = levels->FindElementByName("Level 20");
  ASSERT_NE(texts, nullptr);
  ASSERT_EQ(texts->AsEntity()->GetCount(), 2);
  EXPECT_NE(texts->AsEntity()->GetElement(0)->As<TtmpText>(), nullptr);
  EXPECT_NE(before, after);
  ASSERT_EQ(chooser.asked.size(), 1u);
  EXPECT_EQ(chooser.asked[0].caption, "Import výkresu DGN");
}

// The levels the dialog offers are the usual ones, which the drawing uses:
// confirmed as offered, the three parcels come into the sample's parcel
// model with their numbers, the building parcel negated, in the cadastral
// area of level 30; the sample's own parcels stay.
TEST_F(DgnJourney, KatastrZDgnBuildsTheParcels) {
  const std::string file = StartWithTheDrawingChosen();
  ASSERT_FALSE(file.empty());
  // The level dialog as the user sees it, confirmed with what it offers.
  ScopedDialogDriver driver;
  std::vector<std::string> offered;
  driver->Queue()
      .Expect("Hladiny výkresu DGN")
      .Do([&](IForm& f) {
        offered = f.FindControl("Grid")->Items();
        Shot(WidgetOf(&f), "katastr_levels");
      })
      .Click("b_OK");
  auto* model = Data()->FindElementByName("KATASTR")->As<Tgis_ParcelModel>();
  ASSERT_NE(model, nullptr);
  auto parcels = [&](int32_t area) {
    std::vector<std::string> numbers;
    for (TElement* k : model->Children())
      if (auto* ku = k->As<Tgis_Katastr>(); ku && ku->GetCislo() == area)
        for (TElement* p : ku->GetParcely()->Children()) numbers.push_back(p->GetName());
    std::sort(numbers.begin(), numbers.end());
    return numbers;
  };
  const int parts = DataLayer("ARE_PAR")->GetCount();
  const std::vector<std::string> sample = parcels(781258);
  ASSERT_FALSE(sample.empty());
  const QImage before = Shot("katastr_before");
  ASSERT_NE(Press("Parcely", "Katastr z DGN"), nullptr) << Boxes();
  ASSERT_TRUE(RunUntil([&] {
    return Map()->GetText().find("Katastr z DGN:") != std::string::npos;
  })) << Map()->GetText() << "\n" << Boxes();
  const QImage after = Shot("katastr_after");
  ASSERT_GE(offered.size(), 5u);
  EXPECT_EQ(std::vector<std::string>(offered.begin(), offered.begin() + 5),
            (std::vector<std::string>{"ParcelyLevels\t10", "KatastrLevels\t1", "TextParcelyLevel\t20",
                                      "TextStavebniLevel\t21", "TextKatastrLevel\t30"}));
  EXPECT_EQ(parcels(654321), (std::vector<std::string>{"-77", "501/2", "502"})) << Boxes();
  EXPECT_EQ(parcels(781258), sample);
  EXPECT_EQ(DataLayer("ARE_PAR")->GetCount(), parts + 3);
  EXPECT_NE(Map()->GetText().find(", čísel parcel bez plochy 0"), std::string::npos) << Map()->GetText();
  EXPECT_NE(before, after);
  ASSERT_EQ(chooser.asked.size(), 1u);
  EXPECT_EQ(chooser.asked[0].caption, "Katastrální mapa DGN");
}

// A design file another program wrote (lines, a shape, an arc, an
// ellipse, texts and a text node about the origin), far from the national
// grid the project is in: the import says so and what it read into which
// layer, named by the file, and the view is fitted to it; "Celá mapa" then
// shows the project without it, at the scale of the sample alone.
TEST_F(DgnJourney, ImportDgnFarOutsideTheGridIsSaidAndLeftOutOfTheWholeMap) {
  ASSERT_NE(Start(), nullptr);
  Settle();
  const std::string file = (base_ / "sound-2d.dgn").string();
  std::filesystem::copy_file(std::filesystem::path(SULKA_SOURCE_DIR) / "tests/fuzz/seeds/dgn/sound-2d.dgn", file);
  Services().Set<FileChooserService>(&chooser);
  chooser.answers.push_back({file});
  ASSERT_NE(Press("Zobrazeni", "Celá mapa"), nullptr);
  Settle();
  const TPointRec wholeBefore = ModelAt(Image()->rect().topLeft());
  const TPointRec cornerBefore = ModelAt(Image()->rect().bottomRight());
  ASSERT_NE(Press("Projekt", "Import DGN"), nullptr) << Boxes();
  ASSERT_TRUE(RunUntil([&] { return DataLayer("sound-2d.dgn") != nullptr; })) << Boxes();
  Settle();
  EXPECT_EQ(DataLayer(file), nullptr);
  EXPECT_EQ(Map()->GetText(),
            "Import DGN: výkres leží daleko mimo S-JTSK projektu, načten do vrstvy sound-2d.dgn (hladin 5, prvků 9); "
            "Celá mapa ho vynechá.");
  auto* levels = DataLayer("sound-2d.dgn")->As<TRectEntity>();
  ASSERT_NE(levels, nullptr);
  // A fit keeps the box's edges a stroke's width inside the picture's, so
  // that the ellipse's top and the arc's end are drawn whole.
  const QRect image = Image()->rect().adjusted(2, 2, -2, -2);
  const auto shown = [&](TRectEntity* r) {
    return image.contains(PixelAt(r->GetMinX(), r->GetMinY())) && image.contains(PixelAt(r->GetMaxX(), r->GetMaxY()));
  };
  for (TElement* level : levels->Children())
    for (TElement* e : level->AsEntity()->Children()) {
      auto* r = e->As<TRectEntity>();
      ASSERT_NE(r, nullptr);
      EXPECT_TRUE(shown(r)) << level->GetName() << " " << e->ClassName();
    }
  Shot("sound_after");
  ASSERT_NE(Press("Zobrazeni", "Celá mapa"), nullptr);
  Settle();
  Shot("sound_whole");
  auto* lines = DataLayer("LIN_DET")->As<TRectEntity>();
  EXPECT_TRUE(shown(lines));
  EXPECT_FALSE(shown(levels));
  // The whole map is the project's as it was before the import (the fit
  // before counted the block's texts as drawn, which may reach a little
  // beyond their layers' boxes).
  const TPointRec wholeAfter = ModelAt(Image()->rect().topLeft());
  const TPointRec cornerAfter = ModelAt(Image()->rect().bottomRight());
  const double width = cornerBefore.X - wholeBefore.X;
  EXPECT_NEAR(cornerAfter.X - wholeAfter.X, width, 0.1 * width);
  EXPECT_NEAR(wholeAfter.X, wholeBefore.X, 0.1 * width);
  EXPECT_NEAR(wholeAfter.Y, wholeBefore.Y, 0.1 * width);
  // A valid design file without elements says so.
  const std::string seed = (base_ / "seed_2d.dgn").string();
  std::filesystem::copy_file(std::filesystem::path(SULKA_SOURCE_DIR) / "tests/fuzz/seeds/dgn/gdal-seed_2d.dgn", seed);
  chooser.answers.push_back({seed});
  ASSERT_NE(Press("Projekt", "Import DGN"), nullptr) << Boxes();
  EXPECT_EQ(Map()->GetText(), "Import DGN: výkres " + seed + " neobsahuje žádné prvky, nic nepřibylo.");
  EXPECT_EQ(DataLayer(seed), nullptr);
  EXPECT_EQ(Boxes(), "");
}

}  // namespace
}  // namespace sulka
