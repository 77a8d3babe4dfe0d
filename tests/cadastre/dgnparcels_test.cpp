// The parcel model from a cadastral drawing: a small drawing written as a
// DGN file, read, matched and checked; the faults of the run; the sheet
// transformation over a grid of two sheets.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "core/elements/classbuilder.h"
#include "core/elements/message.h"
#include "core/elements/owned.h"
#include "core/tools/world.h"
#include "exchange/block/blockelements.h"
#include "exchange/tmptext.h"
#include "forestmodel/cadastre/dgnparcels.h"
#include "forestmodel/parcels.h"
#include "geometry/cadastralsheets.h"
#include "geometry/geometryclasses.h"
#include "support/exchange/dgnwriter.h"
#include "support/platform/headlessservices.h"

namespace sulka::testing {

// The main tool of the test world: runs the test's answer to a script
// message, as the program's main tool runs the script.
class TScriptRecorder : public TTechnology {
  SULKA_CLASS(TScriptRecorder, TTechnology)
 public:
  TScriptRecorder() = default;
  std::vector<std::string> scripts;
  std::function<void(TElement* sender)> onScript;
  // Only a text message numbered 112 is a script: its text is recorded first, then the callback
  // gets the sender, which lets a test change the tool's properties in the middle of its run.
  // Without a callback the message is still marked handled; other messages go to the base class.
  void HandleMessage(TFenraMessage*& msg, bool& handled) override {
    if (auto* t = msg->As<TFenraTextMessage>(); t && msg->Message == 112) {
      scripts.push_back(t->Text);
      if (onScript) onScript(msg->GetSender());
      handled = true;
      return;
    }
    TTechnology::HandleMessage(msg, handled);
  }
};
SULKA_DEFINE_CLASS(TScriptRecorder, "CadastreTests") {}

namespace {

using Attr = DgnWriter::Attr;
using Pts = std::vector<std::pair<double, double>>;

// Gives each test a world with the recorder as main tool, a folder of its own, and an import tool
// wired to an empty model and two empty layers. DoIt takes the drawing's lines into LIN_PAR,
// matches areas with texts and fills the model and ARE_PAR; the tests set FileName, run it and
// look at these three.
class CadastreDgnTest : public ::testing::Test {
 protected:
  void SetUp() override {
    world = new TWorld();
    main = new TScriptRecorder();
    world->SetMainTool(main);
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    tmp = std::filesystem::temp_directory_path() /
          ("sulka-cadastre-" + std::to_string(::getpid()) + "-" + info->name());
    std::filesystem::create_directories(tmp);
    model.reset(new Tgis_ParcelModel());
    linPar.reset(new TRectEntity());
    arePar.reset(new TRectEntity());
    MakeTool();
  }
  // Called again by a test whose tool has been freed, so the wiring is here and not in SetUp.
  // Level 10 holds boundary lines, 20 parcel numbers, 21 building parcel numbers, 30 the cadastral
  // area code.
  void MakeTool() {
    tool.reset(new TCreateParcelModelFromDGN());
    tool->SetParcelModel(model.get());
    tool->SetLIN_PAR(linPar.get());
    tool->SetARE_PAR(arePar.get());
    tool->ParcelyLevels = "10";
    tool->TextParcelyLevel = "20";
    tool->TextStavebniLevel = "21";
    tool->TextKatastrLevel = "30";
    tool->Lin_ParcelaGroup = 8210;
    tool->Lin_ParcelaColor = 4;
    tool->Are_ParcelaColor = 7;
  }
  // The tool goes before the layers and the model it points to, and waiting messages are run while
  // the world still exists. The error code overload keeps a failed removal from throwing.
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
  // The drawing must be complete, since its end is written here. Two drawings needed at the same
  // time must have different names, as the second would otherwise be written over the first.
  std::string File(DgnWriter& w, const char* name = "katastr.dgn") {
    w.End();
    return w.Save((tmp / name).string());
  }
  // Draws the sides as four separate line strings, so that the ring has to be put together from
  // them. Neighbouring squares draw their common side twice.
  static void Square(DgnWriter& w, double x, double y, double side) {
    Attr a;
    a.Level = 10;
    w.LineString(a, {{x, y}, {x + side, y}});
    w.LineString(a, {{x + side, y}, {x + side, y + side}});
    w.LineString(a, {{x + side, y + side}, {x, y + side}});
    w.LineString(a, {{x, y + side}, {x, y}});
  }
  // Centres a box of 4 by 2 on the point and puts the text's origin in its lower left corner: for
  // (150, 150) the origin is (148, 149), an offset the sheet test reads back.
  static void Number(DgnWriter& w, int level, double x, double y, const std::string& text) {
    Attr a;
    a.Level = level;
    DgnWriter::TextFields s;
    s.HeightMultiplier = 300000;
    s.BoxMinX = x - 2;
    s.BoxMinY = y - 1;
    s.BoxMaxX = x + 2;
    s.BoxMaxY = y + 1;
    w.Text(a, x - 2, y - 1, text, s);
  }
  // Parcels A (0..100) and B (100..200) share an edge, C stands apart,
  // D (200..300) beside B; parcel 12 is drawn in A and in C.
  std::string Drawing() {
    // Ten lines make the row of three squares and four more the square C, 14 in all. Five texts
    // carry parcel numbers, of which 99 at (500, 500) lies in no square; the sixth, on level 30,
    // carries the area code.
    DgnWriter w;
    Attr a;
    a.Level = 10;
    w.LineString(a, {{0, 0}, {100, 0}});
    w.LineString(a, {{100, 0}, {200, 0}});
    w.LineString(a, {{200, 0}, {300, 0}});
    w.LineString(a, {{0, 100}, {100, 100}});
    w.LineString(a, {{100, 100}, {200, 100}});
    w.LineString(a, {{200, 100}, {300, 100}});
    w.LineString(a, {{0, 0}, {0, 100}});
    w.LineString(a, {{100, 0}, {100, 100}});
    w.LineString(a, {{200, 0}, {200, 100}});
    w.LineString(a, {{300, 0}, {300, 100}});
    Square(w, 0, 200, 100);
    Number(w, 20, 50, 50, "12");
    Number(w, 20, 150, 50, "125/3");
    Number(w, 20, 50, 250, "12");
    Number(w, 20, 500, 500, "99");
    Number(w, 21, 250, 50, "45");
    Number(w, 30, 1000, 1000, "123456");
    return File(w);
  }
  std::vector<std::string> ParcelNames() {
    std::vector<std::string> names;
    for (TElement* k : model->Children())
      if (auto* ku = k->As<Tgis_Katastr>())
        for (TElement* p : ku->GetParcely()->Children()) names.push_back(p->GetName());
    std::sort(names.begin(), names.end());
    return names;
  }
  // Building parcels are looked up by their negated number, as Parcel(-45, 0). Null means that no
  // cadastral area of the model has the parcel.
  Tgis_Parcela* Parcel(int32_t parcis, int32_t parpod) {
    for (TElement* k : model->Children())
      if (auto* ku = k->As<Tgis_Katastr>())
        for (TElement* p : ku->GetParcely()->Children())
          if (auto* parcel = p->As<Tgis_Parcela>(); parcel && parcel->GetCislo() == parcis && parcel->GetPARPOD() == parpod)
            return parcel;
    return nullptr;
  }

  // Declared first and so destroyed last, after the owned objects below.
  ScopedHeadlessServices services;
  TWorld* world = nullptr;
  TScriptRecorder* main = nullptr;
  std::filesystem::path tmp;
  Owned<Tgis_ParcelModel> model;
  Owned<TRectEntity> linPar;
  Owned<TRectEntity> arePar;
  Owned<TCreateParcelModelFromDGN> tool;
};

TEST_F(CadastreDgnTest, ParcelsFromLinesAndTexts) {
  tool->FileName = Drawing();
  tool->DoIt();
  EXPECT_EQ(tool->Error, 0);
  // front() is evaluated only when the check fails, and then the list holds at least one text.
  EXPECT_TRUE(services.ui.shown.empty()) << services.ui.Texts().front();
  EXPECT_EQ(tool->KU_KOD, 123456);
  ASSERT_EQ(model->GetCount(), 1);
  EXPECT_EQ(model->GetElement(0)->As<Tgis_Katastr>()->GetName(), "123456");
  EXPECT_EQ(tool->TXErr, 1);
  EXPECT_EQ(linPar->GetCount(), 14);
  auto* line = linPar->GetElement(0)->As<TMavelLineElement>();
  EXPECT_EQ(line->Druh, 8210);
  EXPECT_EQ(line->Barva, 4);
  ASSERT_NE(Parcel(125, 3), nullptr);
  ASSERT_NE(Parcel(-45, 0), nullptr);
  Tgis_Parcela* twelve = Parcel(12, 0);
  ASSERT_NE(twelve, nullptr);
  EXPECT_EQ(twelve->Barva, 7);
  // One part for each square: A and C both belong to parcel 12, so four parts stand against three
  // parcels.
  EXPECT_EQ(arePar->GetCount(), 4);
  int partsOf12 = 0;
  for (TElement* e : arePar->Children()) {
    auto* part = e->As<Tgis_ParcelaCast>();
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->Barva, 7);
    auto* area = part->GetGeometry() ? part->GetGeometry()->As<TAreaElement>() : nullptr;
    ASSERT_NE(area, nullptr);
    EXPECT_NEAR(std::fabs(area->GetArea()), 10000, 1e-6);
    if (part->GetParcela() == twelve) ++partsOf12;
  }
  EXPECT_EQ(partsOf12, 2);
  // No sheet grid was given, so the needed transformation stays undone, yet the run ends without
  // an error and the parcels are built.
  EXPECT_TRUE(tool->TrafoRequired);
  EXPECT_FALSE(tool->TrafoFinished);
  EXPECT_FALSE(tool->GetInProgress());
}

TEST_F(CadastreDgnTest, AbsentLevelInTheListIsSkippedQuietly) {
  tool->ParcelyLevels = "10, 77";
  tool->FileName = Drawing();
  tool->DoIt();
  EXPECT_EQ(tool->Error, 0);
  EXPECT_TRUE(services.ui.shown.empty());
  EXPECT_EQ(arePar->GetCount(), 4);
}

TEST_F(CadastreDgnTest, TestModeStopsAfterPreparing) {
  // Test mode ends the run with the lines and texts taken over but no areas made, so the text
  // container can be inspected.
  tool->Test = true;
  tool->FileName = Drawing();
  tool->DoIt();
  EXPECT_EQ(linPar->GetCount(), 14);
  ASSERT_NE(tool->GetTexts(), nullptr);
  // Four texts of level 20 and one of level 21; the area code from level 30 is not kept among
  // them.
  EXPECT_EQ(tool->GetTexts()->GetCount(), 5);
  EXPECT_EQ(tool->GetAreas(), nullptr);
  EXPECT_EQ(arePar->GetCount(), 0);
  EXPECT_TRUE(model->IsEmpty());
  // Building parcels are negated in the text container.
  bool negated = false;
  for (TElement* e : tool->GetTexts()->Children()) negated |= e->As<TtmpText>()->Text == "-45";
  EXPECT_TRUE(negated);
}

TEST_F(CadastreDgnTest, LinesSurviveTheToolInTheirContainer) {
  tool->FileName = Drawing();
  tool->DoIt();
  // Frees the tool before looking: the lines and parts must keep their geometry without it.
  tool.reset();
  ASSERT_EQ(linPar->GetCount(), 14);
  EXPECT_NE(linPar->GetElement(3)->As<TMavelLineElement>()->GetGeometry(), nullptr);
  EXPECT_NE(arePar->GetElement(0)->As<Tgis_ParcelaCast>()->GetGeometry(), nullptr);
}

// The messages of the run's progress steps may free the run's own tool,
// before the lines are taken over, after, or while the parcels are being
// made: the run ends there, says that nothing of it was kept, and the parcel
// model and its layers hold what they held before it. The last message run
// is the progress end of a finished import, which the model keeps.
TEST_F(CadastreDgnTest, AToolFreedMidRunKeepsNothingOfIt) {
  // A finished import first, so that the model and layers hold something an aborted run could
  // damage.
  tool->FileName = Drawing();
  tool->DoIt();
  ASSERT_EQ(tool->Error, 0);
  // Sixty parcels in a row on a cadastral area of their own: the matching
  // lets messages in every fifty texts.
  DgnWriter w;
  for (int i = 0; i < 60; ++i) {
    Square(w, 1000 + i * 100, 0, 100);
    Number(w, 20, 1050 + i * 100, 50, std::to_string(500 + i));
  }
  Number(w, 30, 900, 900, "654321");
  const std::string big = File(w, "velky.dgn");
  const std::vector<std::string> names = ParcelNames();
  const int lines = linPar->GetCount(), parts = arePar->GetCount(), areas = model->GetCount();
  // The number of message runs in an import of this drawing; a change to the progress steps
  // changes it. With fewer runs the last callback is never reached and freed stays false; with
  // more, the fifteenth falls in mid-run and the counts of the last branch fail.
  constexpr int kLastRun = 15;
  for (int run = 1; run <= kLastRun; ++run) {
    SCOPED_TRACE(run);
    services.ui.Clear();
    if (!tool) MakeTool();
    TCreateParcelModelFromDGN* running = tool.get();
    running->FileName = big;
    bool freed = false;
    // release() empties the owner before Free, so the tool is not freed a second time when the
    // owner is next reset.
    AtMessageRun(services.pump, run, [&] {
      freed = true;
      tool.release()->Free();
    });
    running->DoIt();
    EXPECT_TRUE(freed);
    EXPECT_EQ(tool.get(), nullptr);
    if (run < kLastRun) {
      EXPECT_EQ(linPar->GetCount(), lines);
      EXPECT_EQ(arePar->GetCount(), parts);
      EXPECT_EQ(model->GetCount(), areas);
      EXPECT_EQ(ParcelNames(), names);
      ASSERT_FALSE(services.ui.shown.empty());
      EXPECT_EQ(services.ui.Texts().back(), "Nástroj importu parcel ze souboru " + big +
                                                " byl uvolněn, import byl zastaven a nic z něj nezůstalo");
    } else {
      // Sixty squares of four sides give 240 lines, shared sides counted twice, and 60 parts under
      // one new cadastral area.
      EXPECT_EQ(linPar->GetCount(), lines + 240);
      EXPECT_EQ(arePar->GetCount(), parts + 60);
      EXPECT_EQ(model->GetCount(), areas + 1);
      EXPECT_TRUE(services.ui.shown.empty()) << services.ui.Texts().back();
    }
    services.pump.RunAsOutermostLoop();
    EXPECT_EQ(DeferredObjectCount(), 0u);
  }
}

TEST_F(CadastreDgnTest, ParameterAndFileFaultsStopTheRun) {
  struct Case {
    const char* name;
    // Runs after the tool has been wired in full, so each case breaks one parameter and the others
    // stay as set.
    std::function<void()> spoil;
    const char* message;
  } cases[] = {
      {"model", [&] { tool->SetParcelModel(linPar.get()); },
       "Model parcel chybí nebo není modelem parcel, operace končí"},
      {"lines", [&] { tool->SetLIN_PAR(nullptr); }, "Povinný parametr ARE_PAR nebo LIN_PAR  chybí, operace končí"},
      {"file", [&] { tool->FileName = (tmp / "none.dgn").string(); },
       "neexistuje, operace končí"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tool.reset(new TCreateParcelModelFromDGN());
    tool->SetParcelModel(model.get());
    tool->SetLIN_PAR(linPar.get());
    tool->SetARE_PAR(arePar.get());
    tool->FileName = Drawing();
    c.spoil();
    services.ui.Clear();
    tool->DoIt();
    EXPECT_EQ(tool->Error, 1);
    ASSERT_EQ(services.ui.shown.size(), 1u);
    EXPECT_NE(services.ui.Texts().front().find(c.message), std::string::npos) << services.ui.Texts().front();
    EXPECT_TRUE(linPar->IsEmpty());
    EXPECT_TRUE(model->IsEmpty());
  }
}

TEST_F(CadastreDgnTest, FailedReadLeavesEverythingAsItWas) {
  // An element from before the run: the count of 1 at the end shows it was neither removed nor
  // joined by others.
  auto* earlier = new TMavelLineElement();
  linPar->SetNextElement(earlier);
  const std::string path = (tmp / "v8.dgn").string();
  {
    // Eight bytes are the whole file; the inner block closes the stream, so they are written out
    // before the tool reads.
    std::ofstream f(path, std::ios::binary);
    f << "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
  }
  tool->FileName = path;
  tool->DoIt();
  EXPECT_EQ(tool->Error, 1);
  ASSERT_EQ(services.ui.shown.size(), 1u);
  const std::string box = services.ui.Texts().front();
  EXPECT_NE(box.find("při načítání souboru nastala neznámá katastrofa, operace končí!"), std::string::npos);
  EXPECT_NE(box.find("DGN verze 8"), std::string::npos) << box;
  EXPECT_EQ(linPar->GetCount(), 1);
  EXPECT_TRUE(arePar->IsEmpty());
  EXPECT_TRUE(model->IsEmpty());
  EXPECT_EQ(tool->GetLevelTree(), nullptr);
}

// A drawing cut short inside an element, its last one or its end mark,
// builds no parcels from what was read.
TEST_F(CadastreDgnTest, ACutDrawingBuildsNothing) {
  std::string whole;
  {
    std::ifstream in(Drawing(), std::ios::binary);
    whole.assign(std::istreambuf_iterator<char>(in), {});
  }
  // The last text (level 30) is 2 + 2 * its words long; the end mark is 2.
  const struct {
    const char* what;
    // Bytes cut from the end: 2 + 7 = 9 takes the end mark and seven bytes of the last text, 1
    // leaves half of the end mark.
    size_t drop;
  } cases[] = {{"inside the last element", 2 + 7}, {"inside the end mark", 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = (tmp / "cut.dgn").string();
    {
      std::ofstream f(path, std::ios::binary | std::ios::trunc);
      f.write(whole.data(), std::streamsize(whole.size() - c.drop));
    }
    services.ui.shown.clear();
    tool->FileName = path;
    tool->DoIt();
    EXPECT_EQ(tool->Error, 1);
    ASSERT_FALSE(services.ui.shown.empty());
    EXPECT_EQ(services.ui.Texts().back(),
              "Výkres " + path + " nebyl přečten celý, model parcel se z něj nestaví; operace končí");
    EXPECT_TRUE(linPar->IsEmpty());
    EXPECT_TRUE(arePar->IsEmpty());
    EXPECT_TRUE(model->IsEmpty());
  }
}

TEST_F(CadastreDgnTest, UserDialogNamingNoScriptIsReportedNotPosted) {
  tool->UserDialog = (tmp / "none.zof").string();
  tool->FileName = Drawing();
  tool->DoIt();
  // A posted script message would arrive here, so the empty list that follows shows that none was
  // posted.
  services.pump.ProcessMessages();
  EXPECT_TRUE(main->scripts.empty());
  ASSERT_EQ(services.ui.shown.size(), 1u);
  EXPECT_NE(services.ui.Texts().front().find("none.zof"), std::string::npos);
  EXPECT_EQ(arePar->GetCount(), 4);
}

// A grid of two sheets side by side (VS-I-1 and VS-II-1): model = grid
// shifted, so that every sheet's collinear fit is that shift.
class CadastreSheetTest : public CadastreDgnTest {
 protected:
  static constexpr double kDx = -700000, kDy = -1300000;
  void SetUp() override {
    CadastreDgnTest::SetUp();
    grid.reset(new TMaps_SK());
    grid->Klad_Code = 1;
    for (const char* name : {"VS-I-1", "VS-II-1"}) {
      auto* s = new TMap_SK();
      s->SetFullName(name);
      grid->AddMap(s);
    }
    grid->Sort();
    sheet1 = grid->FindMapByName("VS-I-1");
    sheet2 = grid->FindMapByName("VS-II-1");
    for (TMap_SK* s : {sheet1, sheet2}) {
      // The corners run clockwise from smallest X and largest Y. Each is the sheet's own corner in
      // the grid moved by (kDx, kDy), so a fit over the four leaves no residue and results can be
      // compared to 1e-5.
      s->X1 = s->GetMinX_SK() + kDx;
      s->Y1 = s->GetMaxY_SK() + kDy;
      s->X2 = s->GetMaxX_SK() + kDx;
      s->Y2 = s->GetMaxY_SK() + kDy;
      s->X3 = s->GetMaxX_SK() + kDx;
      s->Y3 = s->GetMinY_SK() + kDy;
      s->X4 = s->GetMinX_SK() + kDx;
      s->Y4 = s->GetMinY_SK() + kDy;
    }
    grid->UpdateAll();
    // Tests place their points from the first sheet's lower left corner; split is the X where the
    // first sheet ends and the second begins.
    x0 = sheet1->GetMinX_SK();
    y0 = sheet1->GetMinY_SK();
    split = sheet1->GetMaxX_SK();
  }
  void TearDown() override {
    grid.reset();
    CadastreDgnTest::TearDown();
  }
  Owned<TMaps_SK> grid;
  TMap_SK* sheet1 = nullptr;
  TMap_SK* sheet2 = nullptr;
  double x0 = 0, y0 = 0, split = 0;
};

TEST_F(CadastreSheetTest, LinesAndTextsGoSheetBySheetIntoTheModel) {
  DgnWriter w;
  Attr a;
  a.Level = 10;
  // Two vertices in the first sheet, then two in the second.
  w.LineString(a, {{x0 + 100, y0 + 100}, {x0 + 200, y0 + 100}, {split + 100, y0 + 100}, {split + 200, y0 + 150}});
  Number(w, 20, x0 + 150, y0 + 150, "7");
  tool->FileName = File(w);
  tool->Test = true;
  tool->CoordinateSystem = 2;
  tool->SetGusterberg(grid.get());
  tool->DoIt();
  EXPECT_TRUE(tool->TrafoRequired);
  EXPECT_TRUE(tool->TrafoFinished);
  // One fit for the first sheet, one for the second, one back for the text.
  EXPECT_EQ(tool->SheetTransformations(), 3);
  auto* g = linPar->GetElement(0)->As<TMavelLineElement>()->GetGeometry()->As<TPolyLineElement>();
  EXPECT_NEAR(g->GetCoordX(0), x0 + 100 + kDx, 1e-5);
  EXPECT_NEAR(g->GetCoordY(0), y0 + 100 + kDy, 1e-5);
  EXPECT_NEAR(g->GetCoordX(3), split + 200 + kDx, 1e-5);
  EXPECT_NEAR(g->GetCoordY(3), y0 + 150 + kDy, 1e-5);
  EXPECT_LT(g->GetMaxY(), 0);
  auto* t = tool->GetTexts()->GetElement(0)->As<TtmpText>();
  // The text moves by its origin, 2 left of and 1 below the point given to Number.
  EXPECT_NEAR(t->GetX(), x0 + 148 + kDx, 1e-5);
  EXPECT_NEAR(t->GetY(), y0 + 149 + kDy, 1e-5);
}

TEST_F(CadastreSheetTest, PointOutsideEverySheetStopsTheTransformation) {
  DgnWriter w;
  Attr a;
  a.Level = 10;
  // The second vertex is 100 left of the grid; the third is inside the first sheet again.
  w.LineString(a, {{x0 + 100, y0 + 100}, {x0 - 100, y0 + 100}, {x0 + 300, y0 + 100}});
  tool->FileName = File(w);
  tool->Test = true;
  tool->CoordinateSystem = 2;
  tool->SetGusterberg(grid.get());
  tool->DoIt();
  EXPECT_FALSE(tool->TrafoFinished);
  auto* g = linPar->GetElement(0)->As<TMavelLineElement>()->GetGeometry()->As<TPolyLineElement>();
  // The first vertex was moved before the fault and stays moved. From the second on the drawing's
  // coordinates remain, even for the third, which has a sheet.
  EXPECT_NEAR(g->GetCoordX(0), x0 + 100 + kDx, 1e-5);
  EXPECT_NEAR(g->GetCoordX(1), x0 - 100, 1e-5);
  EXPECT_NEAR(g->GetCoordX(2), x0 + 300, 1e-5);
}

TEST_F(CadastreSheetTest, NegativeDrawingIsNotTransformed) {
  DgnWriter w;
  Attr a;
  a.Level = 10;
  // Negative coordinates count as model coordinates already, so neither the coordinate system nor
  // the grid given below starts a transformation.
  w.LineString(a, {{-1000, -2000}, {-900, -2000}});
  tool->FileName = File(w);
  tool->Test = true;
  tool->CoordinateSystem = 2;
  tool->SetGusterberg(grid.get());
  tool->DoIt();
  EXPECT_FALSE(tool->TrafoRequired);
  EXPECT_EQ(tool->SheetTransformations(), 0);
  auto* g = linPar->GetElement(0)->As<TMavelLineElement>()->GetGeometry()->As<TPolyLineElement>();
  EXPECT_DOUBLE_EQ(g->GetCoordX(0), -1000);
}

TEST_F(CadastreSheetTest, UserDialogChoosesTheGridBeforeTheTransformation) {
  DgnWriter w;
  Attr a;
  a.Level = 10;
  w.LineString(a, {{x0 + 100, y0 + 100}, {x0 + 200, y0 + 100}});
  tool->FileName = File(w);
  tool->Test = true;
  const std::string script = (tmp / "soustava.zof").string();
  // The file only has to exist, as the recorder answers in place of the script. The temporary
  // stream is closed at the end of the statement, before the tool looks for the file.
  std::ofstream(script) << "\r\n";
  tool->UserDialog = script;
  // Sets on the running tool what the script would choose. The checks below hold only if the tool
  // reads these properties after its message has been answered.
  main->onScript = [&](TElement* sender) {
    auto* t = sender->As<TCreateParcelModelFromDGN>();
    ASSERT_NE(t, nullptr);
    t->CoordinateSystem = 2;
    t->SetGusterberg(grid.get());
  };
  tool->DoIt();
  ASSERT_EQ(main->scripts, std::vector<std::string>{script});
  EXPECT_TRUE(tool->TrafoFinished);
  auto* g = linPar->GetElement(0)->As<TMavelLineElement>()->GetGeometry()->As<TPolyLineElement>();
  EXPECT_NEAR(g->GetCoordX(0), x0 + 100 + kDx, 1e-5);
}

}  // namespace
}  // namespace sulka::testing
