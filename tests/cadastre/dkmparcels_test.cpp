// The digital cadastral map in the VGI format and in the older text format:
// small files written by the tests for the records and continuation lines,
// the parcels built while reading, the holes, and one file of the older
// format through areas and texts.

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/elements/owned.h"
#include "core/files/objectfile.h"
#include "core/tools/world.h"
#include "exchange/block/blockelements.h"
#include "exchange/tmptext.h"
#include "forestmodel/cadastre/dkmparcels.h"
#include "forestmodel/parcels.h"
#include "geometry/cadastralsheets.h"
#include "geometry/geometryclasses.h"
#include "parcellookup.h"
#include "support/platform/headlessservices.h"

namespace sulka::testing {
namespace {

// A square ring of side 100 from (x, y) in the file's coordinates, as
// continuation lines after "&L P".
std::string Ring(double x, double y, double side = 100) {
  auto pt = [](double a, double b) { return std::to_string(a) + " " + std::to_string(b); };
  return "&L P " + pt(x, y) + "\nL " + pt(x + side, y) + "\nL " + pt(x + side, y + side) + "\nL " +
         pt(x, y + side) + "\nL " + pt(x, y) + "\n";
}

// A VGI map in an old sheet grid: the grid of one sheet that moves its
// points by (kDx, kDy) into model coordinates, and a file with parcels 7 and
// 8 (8 with a hole) in that sheet, parcel 7 from (x, y) of the grid.
constexpr double kDx = -700000, kDy = -1300000;
struct SheetMap {
  Owned<TMaps_SK> grid;
  double x = 0, y = 0;
  std::string text;
};
SheetMap MapInOneSheet() {
  SheetMap map;
  map.grid.reset(new TMaps_SK());
  map.grid->Klad_Code = 1;
  auto* sheet = new TMap_SK();
  sheet->SetFullName("VS-I-1");
  map.grid->AddMap(sheet);
  map.grid->Sort();
  sheet->X1 = sheet->X4 = sheet->GetMinX_SK() + kDx;
  sheet->X2 = sheet->X3 = sheet->GetMaxX_SK() + kDx;
  sheet->Y1 = sheet->Y2 = sheet->GetMaxY_SK() + kDy;
  sheet->Y3 = sheet->Y4 = sheet->GetMinY_SK() + kDy;
  map.grid->UpdateAll();
  // Model coordinates are the file's negated: the ring lies in the sheet
  // when the file holds the negated grid coordinates.
  const double x = map.x = sheet->GetMinX_SK() + 1000, y = map.y = sheet->GetMinY_SK() + 1000;
  map.text = "&V KU1 0 0\n&D S=2\n&O KLADPAR\n&A PARCIS=7\n" + Ring(-x - 100, -y - 100) +
             "&O KLADPAR\n&A PARCIS=8\n" + Ring(-x - 300, -y - 100) + "NL " + std::to_string(-x - 250) + " " +
             std::to_string(-y - 50) + "\nL " + std::to_string(-x - 220) + " " + std::to_string(-y - 50) + "\nL " +
             std::to_string(-x - 220) + " " + std::to_string(-y - 20) + "\nL " + std::to_string(-x - 250) + " " +
             std::to_string(-y - 50) + "\n";
  return map;
}

class CadastreVgiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    world = new TWorld();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    tmp = std::filesystem::temp_directory_path() / ("sulka-vgi-" + std::to_string(::getpid()) + "-" + info->name());
    std::filesystem::create_directories(tmp);
    model.reset(new Tgis_ParcelModel());
    linPar.reset(new TRectEntity());
    arePar.reset(new TRectEntity());
    tool.reset(new TCreateParcelModelFromDKM());
    Wire();
  }
  void Wire() {
    tool->SetParcelModel(model.get());
    tool->SetLIN_PAR(linPar.get());
    tool->SetARE_PAR(arePar.get());
    tool->Lin_ParcelaGroup = 8210;
    tool->Lin_KatastrGroup = 8200;
    tool->Are_ParcelaColor = 7;
  }
  void TearDown() override {
    tool.reset();
    arePar.reset();
    linPar.reset();
    model.reset();
    services.pump.ProcessMessages();
    world->Free();
    std::error_code ec;
    std::filesystem::remove_all(tmp, ec);
  }
  std::string File(const std::string& text, const char* name = "parcely.vgi") {
    const std::string path = (tmp / name).string();
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  void Run(const std::string& text, const char* name = "parcely.vgi") {
    tool->FileName = File(text, name);
    tool->DoIt();
  }
  // The lines, the parcels with their parts' rings and holes and the parts
  // of ARE_PAR, every coordinate to the last bit.
  std::string Picture() {
    std::string out;
    auto points = [&](const TPolyElement& poly) {
      for (int i = 0; i < poly.GetCoordsCount(); ++i)
        out += fmt::format(" {:a} {:a}", poly.GetCoordX(i), poly.GetCoordY(i));
      out += "\n";
    };
    for (TElement* e : linPar->Children()) {
      auto* f = e->As<TMavelLineElement>();
      out += fmt::format("line {} {} {} {}:", f->Druh, f->Barva, f->Znacka, f->Presnost);
      points(*f->GetGeometry()->As<TPolyElement>());
    }
    auto part = [&](TElement* e) {
      auto* p = e->As<Tgis_ParcelaCast>();
      auto* area = p->GetGeometry()->As<TAreaElement>();
      out += fmt::format("part {} of {}/{}:", p->Barva, p->GetParcela()->GetCislo(), p->GetParcela()->GetPARPOD());
      points(*area);
      if (area->GetHoles())
        for (TElement* h : area->GetHoles()->Children()) {
          out += " hole:";
          points(*h->As<TPolyElement>());
        }
    };
    for (TElement* k : model->Children())
      if (auto* ku = k->As<Tgis_Katastr>(); ku && ku->GetParcely())
        for (TElement* e : ku->GetParcely()->Children()) {
          out += fmt::format("parcel {}/{} {}\n", e->As<Tgis_Parcela>()->GetCislo(),
                             e->As<Tgis_Parcela>()->GetPARPOD(), e->As<Tgis_Parcela>()->Barva);
          for (TElement* p : e->AsEntity()->Children())
            if (p->Is<Tgis_ParcelaCast>()) part(p);
        }
    out += "ARE_PAR\n";
    for (TElement* e : arePar->Children()) part(e);
    return out;
  }
  // The model and its two layers as an object file holds them.
  std::string SavedData() {
    Owned<TQuickEntity> data(new TQuickEntity());
    for (TElement* e : {static_cast<TElement*>(model.get()), static_cast<TElement*>(linPar.get()),
                        static_cast<TElement*>(arePar.get())})
      data->SetNextElement(e);
    const std::string path = (tmp / "data.fnr").string();
    Owned<TSave> save(new TSave());
    save->SetPropertyText("FileName", path);
    save->SetInput(data.get());
    save->DoIt();
    data->SetClearIt(true);
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  Tgis_Parcela* Parcel(int32_t parcis, int32_t parpod) { return FindParcel(model.get(), parcis, parpod); }
  static Tgis_ParcelaCast* PartOf(Tgis_Parcela* parcel) { return FirstPart(parcel); }
  TPolyLineElement* Line(int i) {
    auto* f = linPar->GetElement(i)->As<TMavelLineElement>();
    return f->GetGeometry()->As<TPolyLineElement>();
  }

  ScopedHeadlessServices services;
  TWorld* world = nullptr;
  std::filesystem::path tmp;
  Owned<Tgis_ParcelModel> model;
  Owned<TRectEntity> linPar, arePar;
  Owned<TCreateParcelModelFromDKM> tool;
};

// A VGI parcel: the header's area code, the part built while reading from
// the lines after its "&A", the text of a building parcel.
TEST_F(CadastreVgiTest, VgiParcelsWhileReading) {
  Run("&V KU654321 0 0\n&O KLADPAR\n&A PARCIS=125.3\n" + Ring(0, 0) +
      "&T 50 50 \"12\" B=1 K=28\n&O KLADPAR\n&A PARCIS=125\n" + Ring(200, 0) + "&O HRANICE\n" + Ring(500, 500));
  EXPECT_EQ(tool->Error, 0);
  EXPECT_TRUE(tool->VGI);
  EXPECT_EQ(tool->KU_KOD, 654321);
  ASSERT_NE(model->FindKatastr(654321), nullptr);
  Tgis_Parcela* p1253 = Parcel(125, 3);
  ASSERT_NE(p1253, nullptr);
  ASSERT_NE(Parcel(125, 0), nullptr);
  EXPECT_EQ(p1253->Barva, 7);
  auto* area = PartOf(p1253)->GetGeometry()->As<TAreaElement>();
  ASSERT_NE(area, nullptr);
  EXPECT_NEAR(std::fabs(area->GetArea()), 10000, 1e-6);
  EXPECT_EQ(arePar->GetCount(), 2);
  // Lines of a KLADPAR object only; VGI lines are parcel boundaries.
  ASSERT_EQ(linPar->GetCount(), 2);
  EXPECT_EQ(linPar->GetElement(0)->As<TMavelLineElement>()->Druh, 8210);
  EXPECT_DOUBLE_EQ(Line(0)->GetCoordX(1), -100);
  ASSERT_NE(tool->GetTexts(), nullptr);
  ASSERT_EQ(tool->GetTexts()->GetCount(), 1);
  EXPECT_EQ(tool->GetTexts()->GetElement(0)->As<TtmpText>()->Text, "-12");
}

// The messages the read lets in (its progress start, the file's start, a
// run every stretch of the file) may free the parcel model: the run ends
// there, takes back what it added and says so.
TEST_F(CadastreVgiTest, AParcelModelFreedWhileReadingEndsTheRun) {
  std::string text = "&V KU654321 0 0\n";
  for (int i = 0; i < 1500; ++i) text += "&O KLADPAR\n&A PARCIS=" + std::to_string(i + 1) + "\n" + Ring(i * 200, 0);
  for (int run : {1, 2, 3}) {
    SCOPED_TRACE(run);
    services.ui.Clear();
    if (!model) {
      model.reset(new Tgis_ParcelModel());
      tool->SetParcelModel(model.get());
    }
    AtMessageRun(services.pump, run, [&] { model.release()->Free(); });
    Run(text);
    EXPECT_EQ(model.get(), nullptr);
    EXPECT_EQ(tool->Error, 1);
    EXPECT_EQ(linPar->GetCount(), 0);
    EXPECT_EQ(arePar->GetCount(), 0);
    ASSERT_EQ(services.ui.shown.size(), 1u);
    EXPECT_NE(services.ui.Texts()[0].find("během čtení uvolněn"), std::string::npos) << services.ui.Texts()[0];
    services.pump.RunAsOutermostLoop();
    EXPECT_EQ(DeferredObjectCount(), 0u);
  }
}

// The same messages may free the run's own tool: it ends there, what it
// made is given back whole with it, and the parcel model and its layers hold
// what they held before the run.
TEST_F(CadastreVgiTest, AToolFreedWhileReadingEndsTheRun) {
  std::string text = "&V KU654321 0 0\n";
  for (int i = 0; i < 1500; ++i) text += "&O KLADPAR\n&A PARCIS=" + std::to_string(i + 1) + "\n" + Ring(i * 200, 0);
  for (int run : {1, 2, 3}) {
    SCOPED_TRACE(run);
    if (!tool) {
      tool.reset(new TCreateParcelModelFromDKM());
      tool->SetParcelModel(model.get());
      tool->SetLIN_PAR(linPar.get());
      tool->SetARE_PAR(arePar.get());
    }
    TCreateParcelModelFromDKM* running = tool.get();
    running->FileName = File(text);
    AtMessageRun(services.pump, run, [&] { tool.release()->Free(); });
    services.ui.Clear();
    const int lines = linPar->GetCount(), parts = arePar->GetCount(), areas = model->GetCount();
    running->DoIt();
    EXPECT_EQ(tool.get(), nullptr);
    EXPECT_EQ(linPar->GetCount(), lines);
    EXPECT_EQ(arePar->GetCount(), parts);
    EXPECT_EQ(model->GetCount(), areas);
    EXPECT_EQ(Parcel(1, 0), nullptr);
    ASSERT_FALSE(services.ui.shown.empty());
    EXPECT_NE(services.ui.Texts().back().find("import byl zastaven"), std::string::npos) << services.ui.Texts().back();
    services.pump.RunAsOutermostLoop();
    EXPECT_EQ(DeferredObjectCount(), 0u);
  }
}

// The same content named .txt is the older format unless VGI is set.
TEST_F(CadastreVgiTest, FormatByExtension) {
  const std::string text = "&V KU654321 0 0\n&O KLADPAR\n&A PARCIS=9\n" + Ring(0, 0);
  Run(text, "parcely.txt");
  EXPECT_FALSE(tool->VGI);
  EXPECT_EQ(Parcel(9, 0), nullptr);
  EXPECT_EQ(linPar->GetCount(), 0);  // object code 0 holds no boundary lines
  tool->VGI = true;
  Run(text, "parcely.txt");
  EXPECT_NE(Parcel(9, 0), nullptr);
}

// The record and continuation grammar, case by case.
TEST_F(CadastreVgiTest, PointsAndAttributes) {
  struct Case {
    const char* name;
    std::string text;
    double x, y;  // the line's second vertex
    int accuracy;
    int druh;
  } cases[] = {
      {"L continues", "&O KLADPAR\n&L P 700 100 T=1\nL 745.5 104.25 T=3 K=219\n", -745.5, -104.25, 3, 8210},
      {"comma, tabs, NUL", std::string("&O KLADPAR\n&L P 700 100\nL\t745,5 \0 104,25 T=2\n", 45), -745.5, -104.25,
       2, 8210},
      {"relative", "&V KU1 1000 2000\n&R 0 0 1 1 X R\n&O KLADPAR\n&L P 0 0\nL 1 2\n", -1001, -2002, 0, 8210},
      {"R without the flag", "&V KU1 1000 2000\n&R 0 0 1 1\n&O KLADPAR\n&L P 0 0\nL 1 2\n", -1, -2, 0, 8210},
      {"highest T wins", "&O KLADPAR\n&L P 0 0 T=5\nL 1 2 T=1\n", -1, -2, 5, 8210},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    linPar->FreeAll();
    tool->RCoord = false;
    Run(c.text);
    ASSERT_EQ(linPar->GetCount(), 1);
    EXPECT_DOUBLE_EQ(Line(0)->GetCoordX(1), c.x);
    EXPECT_DOUBLE_EQ(Line(0)->GetCoordY(1), c.y);
    EXPECT_EQ(linPar->GetElement(0)->As<TMavelLineElement>()->Presnost, c.accuracy);
    EXPECT_EQ(linPar->GetElement(0)->As<TMavelLineElement>()->Druh, c.druh);
  }
}

// Two NL lines: the lines after the first go into a hole, after the second
// into the outer boundary again.
TEST_F(CadastreVgiTest, HolesBetweenTwoNl) {
  Run("&V KU1 0 0\n&O KLADPAR\n&A PARCIS=7\n&L P 0 0\nL 100 0\nL 100 100\nNL 40 40\nL 60 40\nL 60 60\nL 40 60\nL 40 40\n"
      "NL 100 100\nL 0 100\nL 0 0\n&T 20 20 \"7\"\n");
  Tgis_ParcelaCast* part = PartOf(Parcel(7, 0));
  ASSERT_NE(part, nullptr);
  auto* area = part->GetGeometry()->As<TPolyLineAreaElement>();
  ASSERT_NE(area, nullptr);
  ASSERT_NE(area->GetHoles(), nullptr);
  ASSERT_EQ(area->GetHoles()->GetCount(), 1);
  EXPECT_NEAR(std::fabs(area->GetArea()), 10000 - 400, 1e-6);
  EXPECT_EQ(linPar->GetCount(), 3);
}

// A line of one point makes nothing; a line left open at the end of the
// file is closed as at a record.
TEST_F(CadastreVgiTest, LinesAtTheEdges) {
  Run("&O KLADPAR\n&L P 0 0\n&L P 5 5\nL 6 6\n");
  ASSERT_EQ(linPar->GetCount(), 1);
  EXPECT_DOUBLE_EQ(Line(0)->GetCoordX(0), -5);
}

// The seed map (tests/fuzz/seeds/cadastre) cut short. A file that ends
// inside a line (no LF, no CR) fails the run naming the file and the line,
// and the run adds nothing; a cut at a line's end is a shorter file, which
// the format, without a count or an end record, allows.
TEST_F(CadastreVgiTest, AFileCutInsideALineFailsTheRun) {
  std::string seed;
  {
    std::ifstream in(std::filesystem::path(SULKA_SOURCE_DIR) / "tests/fuzz/seeds/cadastre/kladpar.vgi",
                     std::ios::binary);
    seed.assign(std::istreambuf_iterator<char>(in), {});
  }
  ASSERT_EQ(seed.size(), 280u);
  std::string crlf;
  for (char c : seed) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  const struct {
    const char* what;
    std::string text;
    int cutLine;  // 0: read whole
  } cases[] = {
      {"whole", seed, 0},
      {"inside line 8", seed.substr(0, 137 + 12), 8},
      {"inside the last line", seed.substr(0, 274 + 3), 17},
      {"just before the last LF", seed.substr(0, 279), 17},
      {"at the end of line 16", seed.substr(0, 274), 0},
      {"between the last CR and its LF", crlf.substr(0, crlf.size() - 1), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh model and tool for each file.
    TearDown();
    SetUp();
    services.ui.shown.clear();
    Run(c.text);
    EXPECT_EQ(tool->Error, c.cutLine ? 1 : 0);
    int told = 0;
    for (const std::string& t : services.ui.Texts())
      told += t.find("končí uprostřed řádku") != std::string::npos;
    ASSERT_EQ(told, c.cutLine ? 1 : 0);
    if (c.cutLine) {
      EXPECT_NE(services.ui.Texts().back().find("Soubor " + tool->FileName + " končí uprostřed řádku " +
                                                std::to_string(c.cutLine) + ": záznam není celý."),
                std::string::npos)
          << services.ui.Texts().back();
      EXPECT_EQ(linPar->GetCount(), 0);
      EXPECT_EQ(arePar->GetCount(), 0);
      EXPECT_EQ(Parcel(125, 3), nullptr);
    } else {
      EXPECT_NE(Parcel(125, 3), nullptr);
    }
  }
}

// The older format: lines of object code 1 (kind 219 a parcel boundary,
// another the cadastral boundary), texts of code 2; the areas and parcels
// are built from them afterwards.
TEST_F(CadastreVgiTest, OlderFormatThroughAreasAndTexts) {
  Run("&V 654321 0 0\n&D S=5\n&U 1\n" + Ring(0, 0) + "&L P 300 300 K=2191\nL 400 300\n&L P 300 400 K=5\nL 400 400\n"
      "&U 2\n&T 50 50 \"45/2\" K=1\n&T 50 60 \"46\" K=28\n&T 500 500 \"47\"\n&U 3\n&T 50 50 \"48\"\n",
      "parcely.txt");
  EXPECT_EQ(tool->Error, 0);
  EXPECT_FALSE(tool->VGI);
  EXPECT_EQ(tool->CoordinateSystem, 5);
  EXPECT_FALSE(tool->TrafoRequired);
  ASSERT_EQ(linPar->GetCount(), 3);
  EXPECT_EQ(linPar->GetElement(1)->As<TMavelLineElement>()->Druh, 8210);
  EXPECT_EQ(linPar->GetElement(2)->As<TMavelLineElement>()->Druh, 8200);
  ASSERT_NE(Parcel(45, 2), nullptr);
  ASSERT_NE(Parcel(-46, 0), nullptr);
  EXPECT_EQ(Parcel(48, 0), nullptr);
  EXPECT_EQ(tool->TXErr, 1);
  EXPECT_EQ(Parcel(45, 2)->GetKatastr()->GetCislo(), 654321);
}

TEST_F(CadastreVgiTest, SheetGridAndSecondFile) {
  tool->FileName1 = (tmp / "chybi.vgi").string();
  Run("&V KU1 0 0\n&D X=1 S=2\n");
  EXPECT_EQ(tool->Error, 1);
  ASSERT_FALSE(services.ui.shown.empty());
  EXPECT_EQ(services.ui.Texts().back(), "Soubor " + tool->FileName1 + " neexistuje .. KONEC!");
  tool->FileName1 = File("&O KLADPAR\n&A PARCIS=3\n" + Ring(0, 0), "druhy.vgi");
  Run("&V KU1 0 0\n&D X=1 S=2\n&O KLADPAR\n&A PARCIS=2\n" + Ring(0, 0));
  EXPECT_EQ(tool->Error, 0);
  EXPECT_EQ(tool->CoordinateSystem, 2);
  EXPECT_TRUE(tool->TrafoRequired);
  EXPECT_NE(Parcel(2, 0), nullptr);
  EXPECT_NE(Parcel(3, 0), nullptr);
}

// A VGI map in an old sheet grid: the parcel parts are rings of the
// boundary lines, so the transformation moves them with their lines; their
// boxes, the parcel's and the layer's must follow, or the map culls the
// parts and the whole-map view looks for them where the file had them.
TEST_F(CadastreVgiTest, SheetTransformationMovesThePartsBoxesWithTheirLines) {
  SheetMap map = MapInOneSheet();
  const double x = map.x, y = map.y;
  tool->SetGusterberg(map.grid.get());
  Run(map.text);
  ASSERT_EQ(tool->Error, 0);
  ASSERT_TRUE(tool->TrafoFinished);
  EXPECT_NEAR(Line(0)->GetMinX(), x + kDx, 1e-3);
  for (int32_t parcis : {7, 8}) {
    SCOPED_TRACE(parcis);
    Tgis_ParcelaCast* part = PartOf(Parcel(parcis, 0));
    ASSERT_NE(part, nullptr);
    auto* area = part->GetGeometry()->As<TAreaElement>();
    const double left = parcis == 7 ? x : x + 200;
    EXPECT_NEAR(area->GetMinX(), left + kDx, 1e-3);
    EXPECT_NEAR(area->GetMaxX(), left + 100 + kDx, 1e-3);
    EXPECT_NEAR(area->GetMinY(), y + kDy, 1e-3);
    EXPECT_NEAR(area->GetMaxY(), y + 100 + kDy, 1e-3);
    EXPECT_NEAR(part->GetMaxX(), left + 100 + kDx, 1e-3);
    EXPECT_NEAR(Parcel(parcis, 0)->GetMaxX(), left + 100 + kDx, 1e-3);
  }
  EXPECT_NEAR(arePar->GetMinX(), x + kDx, 1e-3);
  EXPECT_NEAR(arePar->GetMaxY(), y + 100 + kDy, 1e-3);
}

// The same map read a second time into the project, in an old sheet grid
// and in the national grid: the lines and parts of the first read are found
// again where the first read put them (after the sheet transformation) and
// updated, nothing is stored twice, and a parcel of another map read before
// stays. The model, its layers and the object file holding them are as
// after one read.
TEST_F(CadastreVgiTest, AMapReadAgainUpdatesWhatIsThere) {
  for (const bool sheetGrid : {true, false}) {
    SCOPED_TRACE(sheetGrid ? "old sheet grid" : "national grid");
    TearDown();
    SetUp();
    SheetMap map = MapInOneSheet();
    if (!sheetGrid) map.text.replace(map.text.find("&D S=2\n"), 7, "");
    auto read = [&](const std::string& text, const char* name) {
      tool.reset(new TCreateParcelModelFromDKM());
      Wire();
      tool->SetGusterberg(map.grid.get());
      tool->UserDialog.clear();
      Run(text, name);
      ASSERT_EQ(tool->Error, 0);
      if (sheetGrid) ASSERT_TRUE(tool->TrafoFinished);
    };
    // Another map of the same cadastral area, read before.
    read("&V KU1 0 0\n" + std::string(sheetGrid ? "&D S=2\n" : "") + "&O KLADPAR\n&A PARCIS=9\n" +
             Ring(-map.x - 100, -map.y - 400),
         "jina.vgi");
    read(map.text, "parcely.vgi");
    EXPECT_EQ(tool->TXAgain, 0);
    const std::string once = Picture(), savedOnce = SavedData();
    ASSERT_EQ(arePar->GetCount(), 3);
    ASSERT_EQ(linPar->GetCount(), 4);
    read(map.text, "parcely.vgi");
    EXPECT_EQ(Picture(), once);
    EXPECT_EQ(SavedData(), savedOnce);
    EXPECT_EQ(arePar->GetCount(), 3);
    EXPECT_EQ(linPar->GetCount(), 4);
    EXPECT_EQ(ParcelCount(model.get()), 3);
    // The parts found again are counted, by parcel.
    EXPECT_EQ(tool->TXAgain, 2);
  }
}

}  // namespace
}  // namespace sulka::testing
