// The cadastral exchange files and DXF drawings through the real map
// window: "Katastr z VFK" on the bar "Parcely" reads the chosen registry file
// into the project's parcel model, its layers and owner list, draws the
// boundaries and reports the counts; "Výběr parcel" and "Atributy parcel"
// then show a part's title deed, owner and forest land. "Katastr z VGI"
// builds the parcels of a VGI map, "Import DXF" on the bar "Projekt" reads
// a drawing's line work into a new layer. Screenshots when SULKA_SAVE_IMAGES
// names a folder.
#include <gtest/gtest.h>

#include "journey_fixture.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QPlainTextEdit>
#include <QRect>
#include <QTest>

#include <fmt/format.h>

#include "core/tools/world.h"
#include "forestmodel/owners.h"
#include "forestmodel/parcels.h"
#include "geometry/cadastralsheets.h"
#include "shell/frameselection.h"
#include "shell/graphicform.h"
#include "ui/filechooser.h"
#include "ui/qt/qtwidgets.h"
#include "ui/widgets.h"

namespace sulka {
namespace {

using testing::MapJourney;
using testing::RunUntil;

class VfkJourney : public MapJourney {
 protected:
  VfkJourney() : MapJourney("vfkjourney") {}
  void TearDown() override {
    Services().Set<FileChooserService>(nullptr);
    MapJourney::TearDown();
  }
  // Two parcels of 15 m side by side: 501/2 on
  // forest land of title deed 77, owned by a municipality; 502 beside it.
  // Written as the registry writes: S-JTSK (Y, X) are the negated model
  // coordinates, texts in ISO 8859-2.
  // The model point whose pixel is the lower left corner of the new
  // parcels: in the band above the sample's parcels, where nothing is drawn
  // over them and a click finds no parcel group of the sample.
  TPointRec Corner() { return ModelAt(QPoint(Image()->width() * 3 / 8, 38)); }
  // away: metres east of the corner, where the view does not reach.
  std::string File(double away = 0) {
    const TPointRec c = Corner();
    x0 = std::round(c.X) + away;
    y0 = std::round(c.Y);
    const double s = kSide;
    std::string f =
        "&HVERZE;\"3.0\"\n&HCODEPAGE;\"WE8ISO8859P2\"\n&HKATUZE;KOD N6;NAZEV T48\n"
        "&BSOBR;ID N30;SOURADNICE_Y N10.2;SOURADNICE_X N10.2;KODCHB_KOD N2\n"
        "&BSBP;ID N30;BP_ID N30;PORADOVE_CISLO_BODU N38;OB_ID N30;HP_ID N30;DPM_ID N30;PARAMETRY_SPOJENI T100\n"
        "&BPAR;ID N30;KATUZE_KOD N6;DRUH_CISLOVANI_PAR N1;KMENOVE_CISLO_PAR N5;PODDELENI_CISLA_PAR N3;"
        "DRUPOZ_KOD N2;VYMERA_PARCELY N9;TEL_ID N30\n"
        "&BTEL;ID N30;CISLO_TEL N6\n&BVLA;ID N30;OPSUB_ID N30;TYPRAV_KOD T4;TEL_ID N30;PODIL_JMENOVATEL N30\n"
        "&BOPSUB;ID N30;NAZEV T255;CISLO_DOMOVNI N4;NAZEV_ULICE T32;OBEC T48\n&BRZO;ID N30;ZPOCHR_KOD N4;PAR_ID N30\n"
        "&BOP;ID N30;SOURADNICE_Y N10.2;SOURADNICE_X N10.2;TEXT T255;PAR_ID N30;OPAR_TYPE T10\n"
        "&DKATUZE;654321;\"Zku\xB9\x65\x62n\xED\"\n";
    // Points 1..6: the lower row at y0, the upper at y0 + s.
    for (int i = 0; i < 3; ++i) {
      f += fmt::format("&DSOBR;{};{:.2f};{:.2f};3\n", i + 1, -(x0 + i * s), -y0);
      f += fmt::format("&DSOBR;{};{:.2f};{:.2f};3\n", i + 4, -(x0 + i * s), -(y0 + s));
    }
    int line = 10, row = 100;
    auto edge = [&](int a, int b) {
      ++line;
      f += fmt::format("&DSBP;{};{};1;;{};;\"4\"\n&DSBP;{};{};2;;{};;\"4\"\n", row, a, line, row + 1, b, line);
      row += 2;
    };
    edge(1, 2), edge(2, 3), edge(4, 5), edge(5, 6), edge(1, 4), edge(2, 5), edge(3, 6);
    f += "&DPAR;901;654321;2;501;2;10;3600;77\n&DPAR;902;654321;2;502;0;2;3600;78\n"
         "&DTEL;77;77\n&DTEL;78;78\n&DVLA;1;800;\"10\";77;1\n&DVLA;2;801;\"10\";78;1\n"
         "&DOPSUB;800;\"Obec Lesn\xE1\";12;\"Hlavn\xED\";\"Lesn\xE1\"\n"
         "&DOPSUB;801;\"Druh\xFD vlastn\xEDk\";1;\"\";\"Brno\"\n"
         "&DRZO;1;26;901\n";
    f += fmt::format("&DOP;1;{:.2f};{:.2f};\"501/2\";901;\"PC\"\n", -(x0 + s / 2), -(y0 + s / 2));
    f += fmt::format("&DOP;2;{:.2f};{:.2f};\"502\";902;\"PC\"\n&K\n", -(x0 + 1.5 * s), -(y0 + s / 2));
    const std::string path = (base_ / "katastr.vfk").string();
    std::ofstream(path, std::ios::binary) << f;
    return path;
  }
  static constexpr double kSide = 15;
  AnsweringFileChooser chooser;
  double x0 = 0, y0 = 0;
};

TEST_F(VfkJourney, KatastrZVfkThenAtributyParcel) {
  ASSERT_NE(Start(), nullptr);
  Settle();
  const std::string file = File();
  Services().Set<FileChooserService>(&chooser);
  chooser.answers.push_back({file});
  auto* model = Data()->FindElementByName("KATASTR")->As<Tgis_ParcelModel>();
  ASSERT_NE(model, nullptr);
  const int parts = DataLayer("ARE_PAR")->GetCount();
  const QImage before = Shot("katastr_before");
  ASSERT_NE(Press("Parcely", "Katastr z VFK"), nullptr) << Boxes();
  ASSERT_TRUE(RunUntil([&] { return Map()->GetText().find("Katastr z VFK:") != std::string::npos; }))
      << Map()->GetText() << "\n" << Boxes();
  const QImage after = Shot("katastr_after");
  EXPECT_NE(before, after);
  ASSERT_EQ(chooser.asked.size(), 1u);
  EXPECT_EQ(chooser.asked[0].caption, "Výměnný soubor katastru VFK");
  EXPECT_NE(Map()->GetText().find(", vlastníků 2, listů vlastnictví 2, čísel parcel bez plochy 0, čísel mimo registr 0, bodů hranic bez souřadnic 0"),
            std::string::npos)
      << Map()->GetText();
  EXPECT_EQ(DataLayer("ARE_PAR")->GetCount(), parts + 2);
  ASSERT_NE(DataLayer("LIN_PARSLU"), nullptr);
  Tgis_Katastr* area = model->FindKatastr(654321);
  ASSERT_NE(area, nullptr);
  EXPECT_EQ(area->Nazev, "Zkušební");
  // The owners went to the project's owner list.
  TElement* owners = Data()->FindElementByClass(Tgis_Majitele::StaticClass());
  ASSERT_NE(owners, nullptr);
  EXPECT_NE(owners->As<Tgis_Majitele>()->FindMajitel("800"), nullptr);

  // The part of 501/2 picked in the map and shown by "Atributy parcel".
  ASSERT_NE(Press("Prohlizeni", "Výběr parcel"), nullptr) << Boxes();
  Click(PixelAt(x0 + kSide / 3, y0 + kSide / 3));
  auto* picker = ActiveTool<TFrameSelectionTool>();
  ASSERT_NE(picker, nullptr);
  ASSERT_NE(picker->Selected(), nullptr) << Boxes();
  ScopedDialogDriver driver;
  std::string lv, owner, number;
  bool pupfl = false;
  driver->Queue()
      .Expect("Část parcely")
      .Do([&](IForm& f) {
        lv = f.FindControl("ed_LV")->Caption();
        owner = f.FindControl("ed_Vlastnik")->Caption();
        number = f.FindControl("ed_Cislo")->Caption() + "/" + f.FindControl("ed_Podlomeni")->Caption();
        pupfl = f.FindControl("cb_PUPFL")->Checked();
        Shot(WidgetOf(&f), "atributy_parcel");
      })
      .Click("b_Storno");
  ASSERT_NE(Press("Parcely", "Atributy parcel"), nullptr) << Boxes();
  ASSERT_TRUE(RunUntil([&] { return !lv.empty(); })) << Boxes() << Map()->GetText();
  EXPECT_EQ(number, "501/2");
  EXPECT_EQ(lv, "77");
  EXPECT_EQ(owner, "800");
  EXPECT_TRUE(pupfl);
}

// Parcels far east of the view: the import ends with the view fitted to
// them and "Celá mapa" reaches them too; a file without parcels says so.
TEST_F(VfkJourney, ImportedParcelsAreInViewAndAFileWithoutParcelsSaysSo) {
  ASSERT_NE(Start(), nullptr);
  Settle();
  const std::string far = File(20000);
  const std::string empty = (base_ / "prazdny.vfk").string();
  std::ofstream(empty, std::ios::binary) << "&HVERZE;\"3.0\"\n&HCODEPAGE;\"WE8ISO8859P2\"\n&K\n";
  Services().Set<FileChooserService>(&chooser);
  const QRect image = Image()->rect();
  chooser.answers.push_back({far});
  ASSERT_NE(Press("Parcely", "Katastr z VFK"), nullptr) << Boxes();
  ASSERT_TRUE(RunUntil([&] { return Map()->GetText().find("Katastr z VFK: parcel 2,") == 0; }))
      << Map()->GetText() << "\n" << Boxes();
  Settle();
  EXPECT_TRUE(image.contains(PixelAt(x0 + kSide, y0 + kSide / 2))) << PixelAt(x0 + kSide, y0 + kSide / 2).x();
  // The view is fitted to the new parcels, not to them and the sample's.
  EXPECT_GT(PixelAt(x0 + 2 * kSide, y0).x() - PixelAt(x0, y0).x(), image.width() / 3);
  Shot("far_after");
  ASSERT_NE(Press("Zobrazeni", "Celá mapa"), nullptr);
  Settle();
  EXPECT_TRUE(image.contains(PixelAt(x0 + kSide, y0 + kSide / 2))) << PixelAt(x0 + kSide, y0 + kSide / 2).x();
  Shot("far_whole");
  chooser.answers.push_back({empty});
  ASSERT_NE(Press("Parcely", "Katastr z VFK"), nullptr) << Boxes();
  EXPECT_TRUE(RunUntil([&] {
    return Map()->GetText() == "Katastr z VFK: ve vybraném souboru nejsou žádné parcely, nic nepřibylo.";
  })) << Map()->GetText() << "\n" << Boxes();
  EXPECT_EQ(Boxes(), "");
}

// "Zpět" after a read returns to the view the read left, right after the
// project opened as after a zoom.
TEST_F(VfkJourney, BackAfterAReadReturnsToTheViewBeforeIt) {
  struct Case {
    const char* name;
    const char* before;  // a view button pressed before the read, or none
  };
  const Case cases[] = {{"just opened", nullptr}, {"after a zoom", "Zvětšit"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NE(Start(), nullptr);
    Settle();
    if (c.before) {
      ASSERT_NE(Press("Zobrazeni", c.before), nullptr);
      Settle();
    }
    TPageProjection* p = Map()->GetDevice()->GetProjection();
    const double x = p->GetCenter_X(), y = p->GetCenter_Y(), scale = p->GetScale();
    Services().Set<FileChooserService>(&chooser);
    chooser.answers.push_back({SULKA_TEST_DATA_DIR "/vfk/bylany.vfk"});
    ASSERT_NE(Press("Parcely", "Katastr z VFK"), nullptr) << Boxes();
    ASSERT_TRUE(RunUntil([&] { return Map()->GetText().find("Katastr z VFK:") == 0; }))
        << Map()->GetText() << "\n" << Boxes();
    Settle();
    p = Map()->GetDevice()->GetProjection();
    ASSERT_NE(p->GetScale(), scale);
    ASSERT_NE(Press("Zobrazeni", "Zpět"), nullptr);
    Settle();
    p = Map()->GetDevice()->GetProjection();
    EXPECT_EQ(p->GetCenter_X(), x);
    EXPECT_EQ(p->GetCenter_Y(), y);
    EXPECT_EQ(p->GetScale(), scale);
    Services().Set<FileChooserService>(nullptr);
    Stop();
  }
}

// A VGI map of two parcels above the sample's; the file's coordinates are
// the negated model ones.
TEST_F(VfkJourney, KatastrZVgi) {
  ASSERT_NE(Start(), nullptr);
  Settle();
  const TPointRec c = Corner();
  const double s = kSide, x = -std::round(c.X) - 2 * s, y = -std::round(c.Y) - s;
  auto ring = [&](double x1) {
    return fmt::format("&L P {0:.2f} {1:.2f}\nL {2:.2f} {1:.2f}\nL {2:.2f} {3:.2f}\nL {0:.2f} {3:.2f}\nL {0:.2f} {1:.2f}\n",
                       x1, y, x1 + s, y + s);
  };
  const std::string path = (base_ / "mapa.vgi").string();
  std::ofstream(path, std::ios::binary) << "&V KU655555 0 0\n&O KLADPAR\n&A PARCIS=601.2\n" << ring(x)
                                        << "&O KLADPAR\n&A PARCIS=602\n" << ring(x + s);
  Services().Set<FileChooserService>(&chooser);
  chooser.answers.push_back({path});
  const QImage before = Shot("vgi_before");
  ASSERT_NE(Press("Parcely", "Katastr z VGI"), nullptr) << Boxes();
  ASSERT_TRUE(RunUntil([&] { return Map()->GetText().find("Katastr z VGI:") != std::string::npos; }))
      << Map()->GetText() << "\n" << Boxes();
  EXPECT_NE(Shot("vgi_after"), before);
  // The view is fitted to the new parcels.
  const int wide = PixelAt(-x, -y).x() - PixelAt(-x - 2 * s, -y).x();
  EXPECT_GT(wide, Image()->width() / 3) << wide;
  EXPECT_LE(wide, Image()->width());
  auto* model = Data()->FindElementByName("KATASTR")->As<Tgis_ParcelModel>();
  Tgis_Katastr* area = model->FindKatastr(655555);
  ASSERT_NE(area, nullptr);
  EXPECT_NE(area->FindParcela(601, 2, 0), nullptr);
  EXPECT_NE(area->FindParcela(602, 0, 0), nullptr);
  EXPECT_NE(Map()->GetText().find(", čísel parcel bez plochy 0"), std::string::npos) << Map()->GetText();
}

// The cadastral seed map, in an old local grid's coordinates: the grid is
// asked for in a small window whose sentence says what its buttons mean; left
// unchosen, the parcels stay where the file has them, far from the
// national grid, and the message says so; "Celá mapa" then shows the
// project without them, as before the import.
TEST_F(VfkJourney, KatastrZVgiFarOutsideTheGridIsSaidAndLeftOutOfTheWholeMap) {
  ASSERT_NE(Start(), nullptr);
  Settle();
  ASSERT_NE(Press("Zobrazeni", "Celá mapa"), nullptr);
  Settle();
  const TPointRec before = ModelAt(Image()->rect().topLeft()), beforeEnd = ModelAt(Image()->rect().bottomRight());
  const std::string path = (base_ / "kladpar.vgi").string();
  std::filesystem::copy_file(std::filesystem::path(SULKA_SOURCE_DIR) / "tests/fuzz/seeds/cadastre/kladpar.vgi", path);
  Services().Set<FileChooserService>(&chooser);
  chooser.answers.push_back({path});
  ScopedDialogDriver driver;
  std::string question;
  driver->Queue().Expect("Výkres mimo S-JTSK: klad").Do([&](IForm& f) { question = f.FindControl("l_Message")->Caption(); }).Result(2);
  ASSERT_NE(Press("Parcely", "Katastr z VGI"), nullptr) << Boxes();
  ASSERT_TRUE(RunUntil([&] { return Map()->GetText().find("Katastr z VGI:") != std::string::npos; }))
      << Map()->GetText() << "\n" << Boxes();
  EXPECT_EQ(driver->Pending(), 0u);
  // The window says what each of its three buttons does.
  EXPECT_EQ(question,
            "Výkres neleží v S-JTSK, ale ve starém kladu mapových listů. Ano: klad Gusterberg. "
            "Ne: klad Svatý Štěpán. Storno: výkres zůstane v souřadnicích souboru.");
  EXPECT_NE(Map()->GetText().find("; nové parcely leží daleko mimo S-JTSK projektu, Celá mapa je vynechá."),
            std::string::npos)
      << Map()->GetText();
  Shot("vgi_far_after");
  ASSERT_NE(Press("Zobrazeni", "Celá mapa"), nullptr);
  Settle();
  Shot("vgi_far_whole");
  const TPointRec after = ModelAt(Image()->rect().topLeft()), afterEnd = ModelAt(Image()->rect().bottomRight());
  const double width = beforeEnd.X - before.X;
  EXPECT_NEAR(afterEnd.X - after.X, width, 0.1 * width);
  EXPECT_NEAR(after.X, before.X, 0.1 * width);
  EXPECT_NEAR(after.Y, before.Y, 0.1 * width);
}

// A map in the old grid with the grid chosen: "Ano" takes the Gusterberg
// sheets the sample ships, the parcels come to the national grid, and the
// message does not call them far off.
TEST_F(VfkJourney, KatastrZVgiInTheChosenGridComesToTheNationalGrid) {
  ASSERT_NE(Start(), nullptr);
  Settle();
  // A parcel in the middle of a sheet of the sample's Gusterberg grid.
  TMap_SK sheet;
  sheet.Klad_Code = 1;
  sheet.SetFullName("VS-III-10");
  const double x = (sheet.GetMinX_SK() + sheet.GetMaxX_SK()) / 2, y = (sheet.GetMinY_SK() + sheet.GetMaxY_SK()) / 2;
  const std::string path = (base_ / "klad.vgi").string();
  std::ofstream(path, std::ios::binary) << fmt::format(
      "&V KU123456 0 0\n&D S=2\n&O KLADPAR\n&A PARCIS=125.3\n&L P {0:.2f} {1:.2f}\nL {2:.2f} {1:.2f}\nL {2:.2f} {3:.2f}\n"
      "L {0:.2f} {3:.2f}\nL {0:.2f} {1:.2f}\n",
      -x - 50, -y - 50, -x, -y);
  Services().Set<FileChooserService>(&chooser);
  chooser.answers.push_back({path});
  ScopedDialogDriver driver;
  driver->Queue().Expect("Výkres mimo S-JTSK: klad").Result(1);
  ASSERT_NE(Press("Parcely", "Katastr z VGI"), nullptr) << Boxes();
  ASSERT_TRUE(RunUntil([&] { return Map()->GetText().find("Katastr z VGI:") != std::string::npos; }))
      << Map()->GetText() << "\n" << Boxes();
  EXPECT_EQ(driver->Pending(), 0u);
  EXPECT_EQ(Map()->GetText().find("daleko mimo"), std::string::npos) << Map()->GetText();
  auto* model = Data()->FindElementByName("KATASTR")->As<Tgis_ParcelModel>();
  Tgis_Katastr* area = model->FindKatastr(123456);
  ASSERT_NE(area, nullptr);
  Tgis_Parcela* parcel = area->FindParcela(125, 3, 0);
  ASSERT_NE(parcel, nullptr);
  EXPECT_LT(parcel->GetMaxX(), 0);
  EXPECT_LT(parcel->GetMaxY(), 0);
}

// A drawing of a line, a closed polyline and a circle into a new layer
// named by the file.
TEST_F(VfkJourney, ImportDxf) {
  ASSERT_NE(Start(), nullptr);
  Settle();
  const TPointRec c = ModelAt(QPoint(Image()->width() / 2, Image()->height() / 2));
  const std::string path = (base_ / "vykres.dxf").string();
  std::ofstream(path, std::ios::binary) << fmt::format(
      "  0\nSECTION\n  2\nTABLES\n  0\nTABLE\n  2\nLAYER\n  0\nLAYER\n  2\nHRANICE\n 62\n3\n  6\nCONTINUOUS\n"
      "  0\nENDTAB\n  0\nENDSEC\n  0\nSECTION\n  2\nENTITIES\n"
      "  0\nLINE\n 10\n{0:.2f}\n 20\n{1:.2f}\n 11\n{2:.2f}\n 21\n{3:.2f}\n"
      "  0\nLWPOLYLINE\n 90\n4\n 70\n1\n 10\n{0:.2f}\n 20\n{1:.2f}\n 10\n{2:.2f}\n 20\n{1:.2f}\n"
      " 10\n{2:.2f}\n 20\n{3:.2f}\n 10\n{0:.2f}\n 20\n{3:.2f}\n"
      "  0\nCIRCLE\n 10\n{4:.2f}\n 20\n{5:.2f}\n 40\n30\n  0\nENDSEC\n  0\nEOF\n",
      c.X - 80, c.Y - 40, c.X + 80, c.Y + 40, c.X, c.Y);
  Services().Set<FileChooserService>(&chooser);
  chooser.answers.push_back({path});
  form_->ProtocolText()->clear();
  // The pane's lines without the time each begins with.
  const auto pane = [&] {
    std::vector<std::string> lines;
    for (const QString& l : form_->ProtocolText()->toPlainText().split('\n', Qt::SkipEmptyParts))
      lines.push_back(l.mid(10).toStdString());
    return lines;
  };
  const QImage before = Shot("dxf_before");
  ASSERT_NE(Press("Projekt", "Import DXF"), nullptr) << Boxes();
  ASSERT_TRUE(RunUntil([&] { return DataLayer(path) != nullptr; })) << Boxes();
  EXPECT_NE(Shot("dxf_after"), before);
  EXPECT_EQ(DataLayer(path)->GetCount(), 3);
  EXPECT_EQ(Map()->GetText(), "Import DXF: linií 3");
  // Every line the reader gave the protocol is in the pane, in its order.
  Settle();
  EXPECT_EQ(pane(), (std::vector<std::string>{"SECTION: TABLES", "   Table: LAYER",
                                              "      LAYER: HRANICE [CONTINUOUS]3", "SECTION: ENTITIES"}));
  ASSERT_EQ(chooser.asked.size(), 1u);
  EXPECT_EQ(chooser.asked[0].caption, "Import výkresu DXF");
  // The drawing is looked for beside the project first.
  EXPECT_EQ(chooser.asked[0].directory, (base_ / "samples").string() + "/");
}

}  // namespace
}  // namespace sulka
