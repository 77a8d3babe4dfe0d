// The registry exchange file (VFK) into the parcel model: GDAL's public
// sample of the format, small files written by the tests for the registry
// rules (building parcels, areas, owners, title deeds, regimes, map texts),
// the three-point arc, and the faults of damaged files.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/elements/classbuilder.h"
#include "core/elements/owned.h"
#include "core/elements/message.h"
#include "core/elements/valueelements.h"
#include "core/tools/world.h"
#include "exchange/block/blockelements.h"
#include "exchange/tmptext.h"
#include "forestmodel/cadastre/isknparcels.h"
#include "forestmodel/owners.h"
#include "forestmodel/parcels.h"
#include "geometry/geometryclasses.h"
#include "parcellookup.h"
#include "support/platform/headlessservices.h"

namespace sulka::testing {
namespace {

// Column definitions of the blocks the reader takes, shortened to the
// columns it reads (the reader goes by name, not by position).
const char* kDefinitions =
    "&HVERZE;\"3.0\"\n"
    "&HCODEPAGE;\"WE8ISO8859P2\"\n"
    "&HKATUZE;KOD N6;OBCE_KOD N6;NAZEV T48\n"
    "&BSOBR;ID N30;SOURADNICE_Y N10.2;SOURADNICE_X N10.2;KODCHB_KOD N2\n"
    "&BSBP;ID N30;BP_ID N30;PORADOVE_CISLO_BODU N38;OB_ID N30;HP_ID N30;DPM_ID N30;PARAMETRY_SPOJENI T100\n"
    "&BPAR;ID N30;PAR_TYPE T10;KATUZE_KOD N6;KATUZE_KOD_PUV N6;DRUH_CISLOVANI_PAR N1;KMENOVE_CISLO_PAR N5;"
    "ZDPAZE_KOD N1;PODDELENI_CISLA_PAR N3;DIL_PARCELY N1;DRUPOZ_KOD N2;VYMERA_PARCELY N9;TEL_ID N30\n"
    "&BTEL;ID N30;KATUZE_KOD N6;CISLO_TEL N6\n"
    "&BVLA;ID N30;OPSUB_ID N30;TYPRAV_KOD T4;TEL_ID N30;PODIL_CITATEL N30;PODIL_JMENOVATEL N30\n"
    "&BOPSUB;ID N30;NAZEV T255;JMENO T24;PRIJMENI T35;CISLO_DOMOVNI N4;CISLO_ORIENTACNI T4;NAZEV_ULICE T32;"
    "CAST_OBCE T48;OBEC T48;MESTSKA_CAST T48\n"
    "&BRZO;ID N30;ZPOCHR_KOD N4;PAR_ID N30\n"
    "&BOP;ID N30;SOURADNICE_Y N10.2;SOURADNICE_X N10.2;TEXT T255;PAR_ID N30;OPAR_TYPE T10\n";

// A square of side 100 at S-JTSK (Y, X) = (1000..1100, 2000..2100) with a
// parcel-number text in it; the points are 1..4, the boundary lines 11..14.
std::string Square() {
  return "&DSOBR;1;1000;2000;3\n&DSOBR;2;1100;2000;3\n&DSOBR;3;1100;2100;3\n&DSOBR;4;1000;2100;5\n"
         "&DSBP;101;1;1;;11;;\"4\"\n&DSBP;102;2;2;;11;;\"4\"\n"
         "&DSBP;103;2;1;;12;;\"4\"\n&DSBP;104;3;2;;12;;\"4\"\n"
         "&DSBP;105;3;1;;13;;\"4\"\n&DSBP;106;4;2;;13;;\"4\"\n"
         "&DSBP;107;4;1;;14;;\"4\"\n&DSBP;108;1;2;;14;;\"4\"\n";
}

// Two parcels of area 616567 on one title deed with two owners, the
// second owner named as given (ISO 8859-2); parcel 125/3 has the map text
// and the forest regime.
std::string Registry(const std::string& ownerName) {
  return Square() +
         "&DKATUZE;616567;1;\"Bylany\"\n"
         "&DPAR;501;\"PKN\";616567;;1;45;4;0;2;13;12345;900\n"
         "&DPAR;502;\"PKN\";616567;;2;125;;3;;10;100;900\n"
         "&DTEL;900;616567;77\n"
         "&DVLA;1;800;\"30\";900;1;2\n"
         "&DVLA;2;801;\"92\";900;1;4\n"
         "&DOPSUB;800;\"\";\"Jan\";\"Nov\xE1k\";7;\"\";\"\";\"\";\"Praha\";\"\"\n"
         "&DOPSUB;801;\"" + ownerName +
         "\";\"Petr\";\"Dvo\xF8\xE1k\";12;\"3a\";\"Lesn\xED\";\"\";\"Brno\";\"\"\n"
         "&DRZO;1;26;502\n"
         "&DOP;1;1050;2050;\"125/3\";502;\"PC\"\n";
}

class CadastreVfkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    world = new TWorld();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    tmp = std::filesystem::temp_directory_path() /
          ("sulka-vfk-" + std::to_string(::getpid()) + "-" + info->name());
    std::filesystem::create_directories(tmp);
    model.reset(new Tgis_ParcelModel());
    linPar.reset(new TRectEntity());
    linSlu.reset(new TRectEntity());
    arePar.reset(new TRectEntity());
    owners.reset(new Tgis_Majitele());
    tool.reset(new TCreateParcelModelFromISKN());
    Wire(tool.get());
  }
  void Wire(TCreateParcelModelFromISKN* t) {
    t->SetParcelModel(model.get());
    t->SetLIN_PAR(linPar.get());
    t->SetARE_PAR(arePar.get());
    t->SetLIN_PARSLU(linSlu.get());
    t->SetMajitele(owners.get());
    t->Lin_ParcelaGroup = 8210;
    t->Lin_ParcelaColor = 4;
    t->Lin_BudovaGroup = 8300;
    t->Lin_DPMGroup = 8400;
    t->Are_ParcelaColor = 7;
  }
  void TearDown() override {
    tool.reset();
    owners.reset();
    arePar.reset();
    linSlu.reset();
    linPar.reset();
    model.reset();
    services.pump.ProcessMessages();
    world->Free();
    std::error_code ec;
    std::filesystem::remove_all(tmp, ec);
  }
  // The file as ISO 8859-2 bytes (the tests write their Czech letters so).
  std::string File(const std::string& body, const char* name = "katastr.vfk") {
    const std::string path = (tmp / name).string();
    std::ofstream(path, std::ios::binary) << kDefinitions << body << "&K\n";
    return path;
  }
  void Run(const std::string& body) {
    tool->FileName = File(body);
    tool->DoIt();
  }
  Tgis_Parcela* Parcel(int32_t parcis, int32_t parpod) { return FindParcel(model.get(), parcis, parpod); }
  static Tgis_ParcelaCast* PartOf(Tgis_Parcela* parcel) { return FirstPart(parcel); }
  TPolyLineElement* Line(TEntity* container, int index) {
    auto* f = container->GetElement(index)->As<TMavelLineElement>();
    return f && f->GetGeometry() ? f->GetGeometry()->As<TPolyLineElement>() : nullptr;
  }
  int ParcelCount() { return testing::ParcelCount(model.get()); }

  ScopedHeadlessServices services;
  TWorld* world = nullptr;
  std::filesystem::path tmp;
  Owned<Tgis_ParcelModel> model;
  Owned<TRectEntity> linPar, linSlu, arePar;
  Owned<Tgis_Majitele> owners;
  Owned<TCreateParcelModelFromISKN> tool;
};

// GDAL's sample: 13 survey points, 14 parcel boundaries of two points but
// one, the three-point arc of 156057708; one building parcel 1/1 in area
// 616567 of 809 m2 on title deed 64156708, which the file does not hold.
TEST_F(CadastreVfkTest, GdalSampleBylany) {
  tool->FileName = SULKA_TEST_DATA_DIR "/vfk/bylany.vfk";
  tool->DoIt();
  EXPECT_EQ(tool->Error, 0);
  ASSERT_NE(tool->Container("IDs"), nullptr);
  EXPECT_EQ(tool->Container("IDs")->GetCount(), 13);
  EXPECT_EQ(tool->Container("HPs")->GetCount(), 14);
  EXPECT_EQ(tool->Container("PARs")->GetCount(), 1);
  EXPECT_EQ(tool->TXNobod, 0);
  auto* p15 = tool->Container("IDs")->FindElementByName("313775708");
  ASSERT_NE(p15, nullptr);
  EXPECT_DOUBLE_EQ(p15->As<TPointElement>()->GetX(), -651225.68);
  EXPECT_DOUBLE_EQ(p15->As<TPointElement>()->GetY(), -1069521.5);
  EXPECT_EQ(p15->As<TPointElement>()->Angle, 4);
  ASSERT_EQ(linPar->GetCount(), 14);
  // The arc of 313814708 to 313815708 through 313813708 has its middle
  // point beyond its end, 45 m away on the line through the ends: it makes
  // no arc through its points in order and is read as the straight line
  // through them, so the lines stay where the points are.
  TPolyLineElement* arc = nullptr;
  for (int i = 0; i < linPar->GetCount(); ++i)
    if (Line(linPar.get(), i)->GetCoordsCount() > 2) arc = Line(linPar.get(), i);
  ASSERT_NE(arc, nullptr);
  ASSERT_EQ(arc->GetCoordsCount(), 3);
  EXPECT_DOUBLE_EQ(arc->GetCoordX(0), -651217.3);
  EXPECT_DOUBLE_EQ(arc->GetCoordY(1), -1069564.11);
  EXPECT_DOUBLE_EQ(arc->GetCoordY(2), -1069517.22);
  linPar->ExtendByChildren();
  EXPECT_LT(linPar->GetMaxX() - linPar->GetMinX(), 100);
  EXPECT_LT(linPar->GetMaxY() - linPar->GetMinY(), 100);
  auto* line = linPar->GetElement(0)->As<TMavelLineElement>();
  EXPECT_EQ(line->Druh, 8210);
  EXPECT_EQ(line->Barva, 4);
  Tgis_Parcela* parcel = Parcel(-1, 1);
  ASSERT_NE(parcel, nullptr);
  EXPECT_EQ(parcel->GetKatastr()->GetCislo(), 616567);
  EXPECT_EQ(parcel->Kultura, 13);
  EXPECT_DOUBLE_EQ(parcel->GetVymera(), 0.0809);
  ASSERT_NE(PartOf(parcel), nullptr);
  EXPECT_EQ(PartOf(parcel)->LVC, 64156708);
  // The file has no map text: the parcel takes the area its thirteen
  // boundary lines close, as ogrinfo measures it (809.3428 m2).
  ASSERT_NE(PartOf(parcel)->GetGeometry(), nullptr);
  auto* area = PartOf(parcel)->GetGeometry()->As<TAreaElement>();
  ASSERT_NE(area, nullptr);
  EXPECT_NEAR(std::fabs(area->GetArea()), 809.3428, 0.001);
  EXPECT_EQ(arePar->GetCount(), 1);
  EXPECT_FALSE(tool->NoPar);
  EXPECT_EQ(owners->GetCount(), 0);
  // Its damaged LISTIN rows (a text broken by the lost code page) are not
  // among the blocks read and pass without a report; the arc gets its one note.
  ASSERT_EQ(services.ui.shown.size(), 1u) << ::testing::PrintToString(services.ui.Texts());
  EXPECT_NE(services.ui.Texts().front().find(": 1 oblouk zadaný třemi body nemá kružnici"), std::string::npos)
      << services.ui.Texts().front();
}

// The note's words agree with the count of arcs, as Czech counts them.
TEST(StraightArcsNoteTest, WordsAgreeWithTheCount) {
  const std::string why = " kružnici procházející body v jejich pořadí (body leží v přímce nebo prostřední bod leží za "
                          "koncem); ";
  for (const auto& [count, expected] : std::vector<std::pair<int32_t, std::string>>{
           {1, "a.vfk: 1 oblouk zadaný třemi body nemá" + why + "je načten jako přímá linie."},
           {2, "a.vfk: 2 oblouky zadané třemi body nemají" + why + "jsou načteny jako přímé linie."},
           {4, "a.vfk: 4 oblouky zadané třemi body nemají" + why + "jsou načteny jako přímé linie."},
           {5, "a.vfk: 5 oblouků zadaných třemi body nemá" + why + "je načteno jako přímé linie."},
           {12, "a.vfk: 12 oblouků zadaných třemi body nemá" + why + "je načteno jako přímé linie."}})
    EXPECT_EQ(StraightArcsNote("a.vfk", count), expected) << count;
}

// The registry rules of one file: a building parcel in the land cadastre's
// evidence, the area in hectares, the owner's name and address, the title
// deed with its owners (right 30 giving way to 92), the forest regime, the
// map text that gives the part its area.
TEST_F(CadastreVfkTest, RegistryIntoTheParcelModel) {
  Run(Registry("Lesy obce"));
  EXPECT_EQ(tool->Error, 0) << services.ui.Texts().front();
  Tgis_Parcela* building = Parcel(-45, 0);
  ASSERT_NE(building, nullptr);
  EXPECT_TRUE(building->PK);
  EXPECT_EQ(PartOf(building)->PKCIS, 45);
  EXPECT_EQ(PartOf(building)->PKPOD, 0);
  EXPECT_EQ(PartOf(building)->PK_Dil, 2);
  EXPECT_DOUBLE_EQ(building->GetVymera(), 1.2345);
  EXPECT_DOUBLE_EQ(PartOf(building)->GetVymera(), 1.2345);
  EXPECT_EQ(building->GetKatastr()->Nazev, "Bylany");
  // Every parcel joins group 1 of its area.
  ASSERT_NE(building->GetSkupinaParcel(), nullptr);
  EXPECT_EQ(building->GetSkupinaParcel()->GetCislo(), 1);
  EXPECT_EQ(building->LV, 77);
  EXPECT_EQ(PartOf(building)->LVC, 77);
  // The first owner has right 30, a later one 92: the later one is chosen.
  EXPECT_EQ(PartOf(building)->SuperID, 4);
  Tgis_Majitel* owner = PartOf(building)->GetMajitel();
  ASSERT_NE(owner, nullptr);
  EXPECT_EQ(owner->Cislo, "801");
  EXPECT_EQ(owner->Jmeno, "Lesy obce");
  EXPECT_EQ(owner->Prijmeni, "Dvořák");
  EXPECT_EQ(owner->Adresa, "Lesní 12/3a Brno");
  ASSERT_EQ(owners->GetCount(), 1);
  EXPECT_EQ(owners->GetElement(0), owner);
  // Parcel 125/3: the forest regime, the map text's area.
  Tgis_Parcela* land = Parcel(125, 3);
  ASSERT_NE(land, nullptr);
  Tgis_ParcelaCast* part = PartOf(land);
  EXPECT_TRUE(land->PUPFL);
  EXPECT_TRUE(part->PUPFLc);
  EXPECT_TRUE(part->GP == false);
  EXPECT_TRUE(part->ParZar);
  auto* area = part->GetGeometry() ? part->GetGeometry()->As<TAreaElement>() : nullptr;
  ASSERT_NE(area, nullptr);
  EXPECT_NEAR(std::fabs(area->GetArea()), 10000, 1e-6);
  EXPECT_TRUE(part->IsOwnedBy(arePar.get()));
  // The building parcel has no map text: its part has no area and stays
  // out of ARE_PAR.
  EXPECT_EQ(PartOf(building)->GetGeometry(), nullptr);
  EXPECT_EQ(arePar->GetCount(), 1);
  EXPECT_EQ(tool->TXNopar, 0);
  EXPECT_EQ(tool->TXErr, 0);
  EXPECT_EQ(tool->KU_KOD, 616567);
  // The working containers by their names, in name order.
  ASSERT_NE(tool->Container("OPSUBs"), nullptr);
  EXPECT_EQ(tool->Container("OPSUBs")->GetCount(), 2);
  EXPECT_NE(tool->Container("TELs")->FindElementByName("900"), nullptr);
  EXPECT_EQ(tool->Container("VLAs")->GetCount(), 2);
  EXPECT_EQ(tool->Container("RZOs")->GetCount(), 1);
  ASSERT_NE(tool->Container("DPAR"), nullptr);
  EXPECT_EQ(tool->Container("DPAR")->As<TStringListElement>()->GetItemName(0), "ID");
}

// Every run of messages the read lets in, up to the linking of the parcels,
// may free the parcel model: the run ends there, takes back the lines it
// added, sets its error and says so.
TEST_F(CadastreVfkTest, AParcelModelFreedWhileReadingEndsTheRun) {
  for (int run = 1; run <= 7; ++run) {
    SCOPED_TRACE(run);
    services.ui.Clear();
    if (!model) {
      model.reset(new Tgis_ParcelModel());
      Wire(tool.get());
    }
    AtMessageRun(services.pump, run, [&] { model.release()->Free(); });
    Run(Registry("Lesy obce"));
    EXPECT_EQ(model.get(), nullptr);
    EXPECT_EQ(tool->Error, 1);
    EXPECT_EQ(linPar->GetCount(), 0);
    EXPECT_EQ(arePar->GetCount(), 0);
    ASSERT_FALSE(services.ui.shown.empty());
    EXPECT_NE(services.ui.Texts().back().find("během čtení uvolněn"), std::string::npos) << services.ui.Texts().back();
    services.pump.RunAsOutermostLoop();
    EXPECT_EQ(DeferredObjectCount(), 0u);
  }
}

// The same messages may free the run's own tool, from its progress start to
// the linking after the second file, its damaged rows already counted: the
// run ends there, its report of them still comes, the working containers it
// made go with it, and the parcel model holds what it held before the run.
// The last message run is the progress end of a finished import, which the
// model keeps.
TEST_F(CadastreVfkTest, AToolFreedWhileReadingEndsTheRun) {
  std::string first = "&DOPSUB;800;\"Jm\xE9no;\"X\n" + Registry("Lesy obce");
  for (int i = 0; i < 4000; ++i) first += "&DSOBR;" + std::to_string(1000 + i) + ";1000;2000;3\n";
  for (int run = 1; run <= 15; ++run) {
    SCOPED_TRACE(run);
    services.ui.Clear();
    if (!tool) {
      tool.reset(new TCreateParcelModelFromISKN());
      Wire(tool.get());
    }
    TCreateParcelModelFromISKN* running = tool.get();
    running->FileName = File(first);
    running->FileName1 = File("&DPAR;2;3;4\n&DPAR;502;\"PKN\";616567;;2;11;;0;;2;100;\n", "druhy.vfk");
    bool freed = false;
    AtMessageRun(services.pump, run, [&] {
      freed = true;
      tool.release()->Free();
    });
    const int parcels = ParcelCount(), lines = linPar->GetCount(), parts = arePar->GetCount(),
              areas = model->GetCount();
    running->DoIt();
    EXPECT_TRUE(freed);
    EXPECT_EQ(tool.get(), nullptr);
    ASSERT_FALSE(services.ui.shown.empty());
    if (run < 15) {
      EXPECT_EQ(ParcelCount(), parcels);
      EXPECT_EQ(linPar->GetCount(), lines);
      EXPECT_EQ(arePar->GetCount(), parts);
      EXPECT_EQ(model->GetCount(), areas);
      EXPECT_NE(services.ui.Texts().back().find("import byl zastaven"), std::string::npos)
          << services.ui.Texts().back();
    } else {
      EXPECT_GT(ParcelCount(), parcels);
      EXPECT_EQ(services.ui.Texts().back().find("import byl zastaven"), std::string::npos);
    }
    // From the third run on, the damaged row has been read.
    if (run >= 3) {
      ASSERT_FALSE(services.ui.shown.empty());
      EXPECT_NE(services.ui.Texts().front().find("počet chyb při čtení: 1"), std::string::npos)
          << services.ui.Texts().front();
    }
    services.pump.RunAsOutermostLoop();
    EXPECT_EQ(DeferredObjectCount(), 0u);
  }
}

// The register read a second time into the same model, with one owner's
// name changed meanwhile: the parcels, their parts, the lines and the
// owners are found and updated, none is made again; the part whose area
// the same lines close keeps it.
TEST_F(CadastreVfkTest, ARegisterReadAgainUpdatesWhatIsThere) {
  Run(Registry("Lesy obce"));
  ASSERT_EQ(tool->Error, 0);
  EXPECT_TRUE(tool->ChangedData());
  Tgis_ParcelaCast* part = PartOf(Parcel(125, 3));
  ASSERT_NE(part, nullptr);
  TGeometry* area = part->GetGeometry();
  ASSERT_NE(area, nullptr);
  // The parcel's box covers its area, as do its cadastral area's.
  EXPECT_NEAR(Parcel(125, 3)->GetMaxX() - Parcel(125, 3)->GetMinX(), 100, 1e-6);
  EXPECT_NEAR(Parcel(125, 3)->GetKatastr()->GetMaxX() - Parcel(125, 3)->GetKatastr()->GetMinX(), 100, 1e-6);
  const int parcels = ParcelCount(), lines = linPar->GetCount(), areas = arePar->GetCount();
  Tgis_Majitel* owner = PartOf(Parcel(-45, 0))->GetMajitel();
  ASSERT_NE(owner, nullptr);
  tool.reset(new TCreateParcelModelFromISKN());
  Wire(tool.get());
  Run(Registry("Lesy m\xECsta"));
  ASSERT_EQ(tool->Error, 0);
  EXPECT_EQ(ParcelCount(), parcels);
  EXPECT_EQ(linPar->GetCount(), lines);
  EXPECT_EQ(arePar->GetCount(), areas);
  for (Tgis_Parcela* p : {Parcel(125, 3), Parcel(-45, 0)}) EXPECT_EQ(p->PartCount(), 1);
  EXPECT_EQ(PartOf(Parcel(125, 3)), part);
  EXPECT_EQ(part->GetGeometry(), area);
  ASSERT_EQ(owners->GetCount(), 1);
  EXPECT_EQ(PartOf(Parcel(-45, 0))->GetMajitel(), owner);
  EXPECT_EQ(owner->Jmeno, "Lesy města");
}

// Map texts of a parcel the file does not list are counted and matched by
// their number; building outlines and other map lines go to LIN_PARSLU.
TEST_F(CadastreVfkTest, TextsWithoutRegistryParcelAndOtherLines) {
  Run(Square() +
      "&DSOBR;5;0;0;3\n&DSOBR;6;10;0;3\n&DSOBR;7;10;10;3\n"
      "&DSBP;201;5;1;31;;;\"1\"\n&DSBP;202;6;2;31;;;\"1\"\n"
      "&DSBP;203;6;1;;;41;\"2\"\n&DSBP;204;7;2;;;41;\"2\"\n"
      "&DPAR;501;\"PKN\";616567;;2;7;;0;;10;100;\n"
      "&DOP;1;1050;2050;\"12\";999;\"PC\"\n"
      "&DOP;2;1050;2050;\"13\";501;\"PT\"\n");
  EXPECT_EQ(tool->Error, 0);
  EXPECT_EQ(tool->TXNopar, 1);
  ASSERT_NE(Parcel(12, 0), nullptr);
  ASSERT_EQ(linSlu->GetCount(), 2);
  // Other map lines come first, then the building outlines.
  EXPECT_EQ(linSlu->GetElement(0)->As<TMavelLineElement>()->Druh, 8400);
  EXPECT_EQ(linSlu->GetElement(1)->As<TMavelLineElement>()->Druh, 8300);
  EXPECT_EQ(linPar->GetCount(), 4);
  // The accuracy is the quality code of the line's last point.
  EXPECT_EQ(linPar->GetElement(2)->As<TMavelLineElement>()->Presnost, 5);
}

// Without an owner list no owner is made, but title-deed numbers are set.
TEST_F(CadastreVfkTest, WithoutOwnerList) {
  tool->SetMajitele(nullptr);
  Run("&DPAR;501;\"PKN\";616567;;2;10;;0;;2;100;900\n&DTEL;900;616567;55\n"
      "&DVLA;1;800;\"10\";900;1;1\n&DOPSUB;800;\"\";\"Jan\";\"Novak\";1;\"\";\"\";\"\";\"Praha\";\"\"\n");
  EXPECT_EQ(tool->Error, 0);
  Tgis_Parcela* parcel = Parcel(10, 0);
  ASSERT_NE(parcel, nullptr);
  EXPECT_EQ(parcel->LV, 55);
  EXPECT_EQ(PartOf(parcel)->GetMajitel(), nullptr);
  EXPECT_EQ(tool->Container("OPSUBs")->GetCount(), 0);
  EXPECT_EQ(owners->GetCount(), 0);
}

// Test reads only the points and sequences and builds the lines.
TEST_F(CadastreVfkTest, TestReadsOnlyTheLines) {
  tool->Test = true;
  Run(Square() + "&DPAR;501;\"PKN\";616567;;2;10;;0;;2;100;900\n&DOP;1;1050;2050;\"10\";501;\"PC\"\n");
  EXPECT_EQ(tool->Error, 0);
  EXPECT_EQ(linPar->GetCount(), 4);
  EXPECT_EQ(ParcelCount(), 0);
  EXPECT_EQ(arePar->GetCount(), 0);
  EXPECT_EQ(tool->Container("PARs")->GetCount(), 0);
}

// Connection parameters: 5 (an empty one) and others above 4 add no point;
// 16 is the arc.
TEST_F(CadastreVfkTest, ConnectionParameters) {
  struct Case {
    const char* parameter;
    int vertices;  // of the line, 0 when none is made
  } cases[] = {{"\"4\"", 3}, {"\"\"", 0}, {"\"5\"", 0}, {"\"7\"", 0}, {"", 0}, {"\"x\"", 0}, {"\"1\"", 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.parameter);
    linPar->FreeAll();
    tool.reset(new TCreateParcelModelFromISKN());
    Wire(tool.get());
    std::string p = c.parameter;
    Run("&DSOBR;1;0;100;3\n&DSOBR;2;70.71;70.71;3\n&DSOBR;3;100;0;3\n"
        "&DSBP;1;1;1;;9;;" + p + "\n&DSBP;2;2;2;;9;;" + p + "\n&DSBP;3;3;3;;9;;" + p + "\n");
    if (c.vertices == 0) {
      EXPECT_EQ(linPar->GetCount(), 0);
    } else {
      ASSERT_EQ(linPar->GetCount(), 1);
      EXPECT_EQ(Line(linPar.get(), 0)->GetCoordsCount(), c.vertices);
    }
  }
}

TEST(CadastreVfkArc, QuarterCircleWithinATenthOfAMetre) {
  std::vector<TPointRec> out;
  TCreateParcelModelFromISKN::ArcThroughPoints({0, 100}, {70.710678, 70.710678}, {100, 0}, out);
  ASSERT_GE(out.size(), 10u);
  auto is = [](const TPointRec& p, double x, double y) { return std::fabs(p.X - x) < 1e-6 && std::fabs(p.Y - y) < 1e-6; };
  EXPECT_TRUE((is(out.front(), 0, 100) && is(out.back(), 100, 0)) || (is(out.front(), 100, 0) && is(out.back(), 0, 100)));
  for (size_t i = 0; i < out.size(); ++i) {
    EXPECT_NEAR(std::hypot(out[i].X, out[i].Y), 100, 1e-6);
    if (i == 0) continue;
    // Each chord's middle lies at most 0.1 m inside the circle.
    const double mx = (out[i].X + out[i - 1].X) / 2, my = (out[i].Y + out[i - 1].Y) / 2;
    EXPECT_GE(std::hypot(mx, my), 100 - 0.1 - 1e-6);
  }
  // Only the quarter: no vertex in the other three.
  for (const TPointRec& p : out) EXPECT_TRUE(p.X >= -1e-6 && p.Y >= -1e-6);
}

// Which three points make an arc through them in their order.
TEST(CadastreVfkArc, PointsThatMakeNoArcGiveTheStraightLine) {
  struct Case {
    const char* name;
    TPointRec a, b, c;
    bool arc;
  };
  const Case cases[] = {
      {"quarter circle", {0, 100}, {70.710678, 70.710678}, {100, 0}, true},
      {"three quarters", {100, 0}, {-70.710678, 70.710678}, {0, -100}, true},
      {"middle beyond the end (bylany)", {-651217.3, -1069525.41}, {-651240.47, -1069564.11}, {-651212.4, -1069517.22},
       false},
      {"middle before the start", {0, 0}, {-5, 0.5}, {10, 0}, false},
      {"in a line within a centimetre", {0, 0}, {50, 0.009}, {100, 0}, false},
      {"flat but off the line", {0, 0}, {50, 0.02}, {100, 0}, true},
      {"ends in one point", {5, 5}, {6, 6}, {5, 5}, false},
  };
  std::vector<TPointRec> out;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TCreateParcelModelFromISKN::ArcThroughPoints(c.a, c.b, c.c, out), c.arc);
    if (!c.arc) {
      ASSERT_EQ(out.size(), 3u);
      EXPECT_EQ(out[1].X, c.b.X);
    }
  }
}

TEST(CadastreVfkArc, DegenerateArcs) {
  std::vector<TPointRec> out;
  // Three points in a line: the straight line through them.
  TCreateParcelModelFromISKN::ArcThroughPoints({0, 0}, {0, 50}, {0, 100}, out);
  ASSERT_EQ(out.size(), 3u);
  EXPECT_DOUBLE_EQ(out[1].Y, 50);
  // Nearly in a line (a radius of kilometres) and a tiny circle: a bounded
  // number of finite vertices.
  for (auto [a, b, c] : {std::tuple<TPointRec, TPointRec, TPointRec>{{0, 0}, {1e-7, 50}, {0, 100}},
                         {{0, 0}, {0.01, 0.01}, {0.02, 0}},
                         {{0, 0}, {0, 0}, {0, 0}}}) {
    TCreateParcelModelFromISKN::ArcThroughPoints(a, b, c, out);
    EXPECT_LE(out.size(), 10002u);
    EXPECT_GE(out.size(), 2u);
    for (const TPointRec& p : out) EXPECT_TRUE(std::isfinite(p.X) && std::isfinite(p.Y));
  }
}

// Damaged files: a row before its block's definition is reported once and
// skipped (no parcel 0); a short row's missing columns read empty instead of
// keeping the previous row's values; boundary rows naming a missing point are
// counted; owners' names never appear in a message.
TEST_F(CadastreVfkTest, DamagedRows) {
  const std::string path = (tmp / "poskozeny.vfk").string();
  std::ofstream(path, std::ios::binary)
      << "&HCODEPAGE;\"WE8ISO8859P2\"\n"
         "&DPAR;1;2;3\n&DPAR;4;5;6\n"
      << kDefinitions
      << "&DOPSUB;800;\"Tajn\xE9 jm\xE9no;\"X\n"
         "&DPAR;501;\"PKN\";616567;;2;7;;3;;10;100;900\n"
         "&DPAR;502;\"PKN\";616567;;2;8\n"
         "&DSOBR;1;0;0;3\n&DSBP;1;1;1;;9;;\"4\"\n&DSBP;2;77;2;;9;;\"4\"\n&K\n";
  tool->FileName = path;
  tool->DoIt();
  EXPECT_EQ(tool->Error, 0);
  EXPECT_EQ(Parcel(0, 0), nullptr);
  ASSERT_NE(Parcel(7, 3), nullptr);
  // The short row: no sub-number, area or title deed of the row before.
  Tgis_Parcela* eight = Parcel(8, 0);
  ASSERT_NE(eight, nullptr);
  EXPECT_EQ(eight->GetVymera(), 0);
  EXPECT_EQ(PartOf(eight)->LVC, 0);
  EXPECT_EQ(tool->TXNobod, 1);
  // One report for the run, naming the file and the lines.
  ASSERT_EQ(services.ui.shown.size(), 1u) << ::testing::PrintToString(services.ui.Texts());
  const std::string report = services.ui.Texts().front();
  EXPECT_NE(report.find("poskozeny.vfk"), std::string::npos) << report;
  EXPECT_NE(report.find("řádek 2"), std::string::npos) << report;
  EXPECT_EQ(report.find("Tajn"), std::string::npos) << report;
  EXPECT_EQ(tool->Diagnostics().Total(), 2u);
}

// Receives the protocol lines the readers post to the main tool.
class ProtocolLines : public TTechnology {
  SULKA_CLASS(ProtocolLines, TTechnology)
 public:
  ProtocolLines() = default;
  std::string lines;
  void HandleMessage(TFenraMessage*& msg, bool& handled) override {
    if (auto* t = msg->As<TFenraTextMessage>(); t && msg->Message == 8) lines += t->Text + "\n";
    TTechnology::HandleMessage(msg, handled);
  }
};
SULKA_DEFINE_CLASS(ProtocolLines, "CadastreTests") {}

// GDAL's sample cut at a few places: the one report names the line where
// the file ends, and the parcel the map then lacks is counted and named.
TEST_F(CadastreVfkTest, ASampleCutShortSaysWhereAndWhichParcelsLackAnArea) {
  std::string whole;
  {
    std::ifstream in(SULKA_TEST_DATA_DIR "/vfk/bylany.vfk", std::ios::binary);
    whole.assign(std::istreambuf_iterator<char>(in), {});
  }
  ASSERT_GT(whole.size(), 10000u);
  auto lineStart = [&](const char* text) { return whole.find(std::string("\n") + text) + 1; };
  struct Row {
    const char* name;
    size_t cut;
    const char* damage;  // empty: none
    int32_t withoutArea;
  };
  const Row rows[] = {
      {"whole", whole.size(), "", 0},
      {"inside a definition", 3000, "soubor končí uprostřed řádku", 1},
      {"after the survey points", lineStart("&BSBP"), "soubor končí bez závěrečného záznamu &K", 1},
      {"inside a boundary row", lineStart("&DHP;156044708") + 30, "soubor končí uprostřed řádku", 1},
  };
  auto* protocol = new ProtocolLines();
  world->SetMainTool(protocol);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string cut = whole.substr(0, row.cut);
    const std::string path = (tmp / "bylany-cut.vfk").string();
    std::ofstream(path, std::ios::binary | std::ios::trunc) << cut;
    services.ui.shown.clear();
    protocol->lines.clear();
    model.reset(new Tgis_ParcelModel());
    tool.reset(new TCreateParcelModelFromISKN());
    Wire(tool.get());
    tool->FileName = path;
    tool->DoIt();
    services.pump.ProcessMessages();
    EXPECT_EQ(tool->Error, 0);
    EXPECT_EQ(ParcelCount(), 1);
    EXPECT_EQ(tool->GetPropertyText("TXNogeom"), std::to_string(row.withoutArea));
    if (row.withoutArea > 0)
      EXPECT_NE(protocol->lines.find(path + ": parcel bez geometrie 1: "), std::string::npos) << protocol->lines;
    // The sample's one arc of three points in a line has a box of its own.
    std::vector<std::string> damage;
    for (const std::string& t : services.ui.Texts())
      if (t.find("počet chyb při čtení") != std::string::npos) damage.push_back(t);
    if (!*row.damage) {
      EXPECT_TRUE(damage.empty()) << ::testing::PrintToString(damage);
      continue;
    }
    // The line the file ends in: the last one, whole or not.
    const int64_t line = std::count(cut.begin(), cut.end(), '\n') + (cut.back() == '\n' ? 0 : 1);
    ASSERT_EQ(damage.size(), 1u) << ::testing::PrintToString(services.ui.Texts());
    EXPECT_NE(damage[0].find(path + ", řádek " + std::to_string(line) + ": " + row.damage), std::string::npos)
        << damage[0];
  }
}

// A read that fails leaves the model and the line containers as they were.
class FailingAfterRead : public TCreateParcelModelFromISKN {
 public:
  void AfterRead() override {
    TCreateParcelModelFromISKN::AfterRead();
    throw std::runtime_error("disk");
  }
};

TEST_F(CadastreVfkTest, FailedReadChangesNothing) {
  Run(Square() + "&DPAR;501;\"PKN\";616567;;2;10;;0;;2;100;900\n");
  ASSERT_EQ(tool->Error, 0);
  const int parcels = ParcelCount(), lines = linPar->GetCount(), parts = arePar->GetCount();
  Owned<FailingAfterRead> failing(new FailingAfterRead());
  Wire(failing.get());
  failing->FileName = File(Square() + "&DPAR;601;\"PKN\";616567;;2;11;;0;;2;100;900\n"
                                      "&DPAR;602;\"PKN\";616567;;2;10;;0;;2;100;900\n", "druhy.vfk");
  failing->DoIt();
  EXPECT_EQ(failing->Error, 1);
  EXPECT_EQ(ParcelCount(), parcels);
  EXPECT_EQ(Parcel(11, 0), nullptr);
  EXPECT_EQ(PartOf(Parcel(10, 0)) != nullptr, true);
  int partsOf10 = 0;
  for (TElement* e : Parcel(10, 0)->Children()) partsOf10 += e->Is<Tgis_ParcelaCast>();
  EXPECT_EQ(partsOf10, 1);
  EXPECT_EQ(linPar->GetCount(), lines);
  EXPECT_EQ(arePar->GetCount(), parts);
  ASSERT_FALSE(services.ui.shown.empty());
  EXPECT_NE(services.ui.Texts().back().find("operace končí"), std::string::npos);
}

// A failed read takes back the cadastral areas and parcel groups it made,
// the area names it wrote and what it changed on parcels already there.
TEST_F(CadastreVfkTest, FailedReadTakesBackAreasNamesAndParcelChanges) {
  Run(Square() + "&DKATUZE;616567;1;\"Bylany\"\n&DPAR;501;\"PKN\";616567;;2;10;;0;;2;100;900\n");
  ASSERT_EQ(tool->Error, 0);
  auto areas = [&] {
    int n = 0;
    for (TElement* e : model->Children()) n += e->Is<Tgis_Katastr>();
    return n;
  };
  const int areasBefore = areas();
  Owned<FailingAfterRead> failing(new FailingAfterRead());
  Wire(failing.get());
  failing->FileName = File(Square() + "&DKATUZE;616567;1;\"Jin\xE9\"\n&DKATUZE;700001;1;\"Nov\xE9\"\n"
                                      "&DPAR;601;\"PKN\";700001;;2;11;;0;;2;100;900\n"
                                      "&DPAR;602;\"PKN\";616567;;2;10;4;0;;5;99999;900\n",
                           "druhy.vfk");
  failing->DoIt();
  EXPECT_EQ(failing->Error, 1);
  EXPECT_EQ(areas(), areasBefore);
  EXPECT_EQ(model->FindKatastr(700001), nullptr);
  ASSERT_NE(model->FindKatastr(616567), nullptr);
  EXPECT_EQ(model->FindKatastr(616567)->Nazev, "Bylany");
  Tgis_Parcela* parcel = Parcel(10, 0);
  ASSERT_NE(parcel, nullptr);
  EXPECT_EQ(parcel->Kultura, 2);
  EXPECT_FALSE(parcel->PK);
  EXPECT_DOUBLE_EQ(parcel->GetVymera(), 0.01);
}

// Each block's column list names its columns and holds the fields of the
// block's last row; columns a short row lacks hold nothing.
TEST_F(CadastreVfkTest, ColumnListsHoldTheFieldsOfTheLastRow) {
  Run(Square() + "&DPAR;501;\"PKN\";616567;;2;10;;0;;2;100;900\n&DPAR;502;\"PKN\";616567;;2;11\n");
  ASSERT_EQ(tool->Error, 0);
  struct Row {
    const char* list;
    const char* column;
    const char* value;
  };
  const Row rows[] = {
      {"DPAR", "ID", "502"},
      {"DPAR", "PAR_TYPE", "PKN"},
      {"DPAR", "KMENOVE_CISLO_PAR", "11"},
      {"DPAR", "TEL_ID", ""},
      {"DSOBR", "ID", "4"},
      {"DSOBR", "SOURADNICE_X", "2100"},
      {"DSOBR", "KODCHB_KOD", "5"},
      {"DSBP", "ID", "108"},
      {"DSBP", "HP_ID", "14"},
      {"DSBP", "PARAMETRY_SPOJENI", "4"},
      {"DVLA", "OPSUB_ID", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.list) + "." + row.column);
    auto* list = tool->Container(row.list) ? tool->Container(row.list)->As<TStringListElement>() : nullptr;
    ASSERT_NE(list, nullptr);
    ASSERT_NE(list->FindItem(row.column), nullptr);
    EXPECT_EQ(list->GetValueByName(row.column), row.value);
  }
  EXPECT_EQ(tool->Container("DPAR")->As<TStringListElement>()->GetItemName(0), "ID");
  EXPECT_EQ(tool->Container("DPAR")->GetCount(), 12);
}

// The second file is read into the same model; a missing one ends the run.
TEST_F(CadastreVfkTest, SecondFile) {
  tool->FileName = File("&DPAR;501;\"PKN\";616567;;2;10;;0;;2;100;\n");
  tool->FileName1 = File("&DPAR;502;\"PKN\";616567;;2;11;;0;;2;100;\n", "druhy.vfk");
  tool->DoIt();
  EXPECT_EQ(tool->Error, 0);
  EXPECT_NE(Parcel(10, 0), nullptr);
  EXPECT_NE(Parcel(11, 0), nullptr);
  tool->FileName1 = (tmp / "chybi.vfk").string();
  tool->DoIt();
  EXPECT_EQ(tool->Error, 1);
  ASSERT_FALSE(services.ui.shown.empty());
  EXPECT_EQ(services.ui.Texts().back(), "Soubor " + tool->FileName1 + " neexistuje .. KONEC!");
}

}  // namespace
}  // namespace sulka::testing
