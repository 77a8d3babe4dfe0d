// The forest-plan XML export from the forest model: the prolog and the DTD
// beside the file, the stand groups sorted by their numbers, the
// cartographic layers, and the round trip through the reader.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/base/strutil.h"
#include "core/elements/owned.h"
#include "core/elements/valueelements.h"
#include "exchange/block/blockelements.h"
#include "forestdata/codelists/tables/ownerrows.h"
#include "forestdata/codelists/tables/planrows.h"
#include "forestdata/codelists/tables/plansets.h"
#include "forestdata/inventory/kev98/storedrows.h"
#include "forestdata/inventory/unit/lesnicelek.h"
#include "forestdata/inventory/xml/planxmlexport.h"
#include "forestdata/records/model/records.h"
#include "sourcefixture.h"
#include "forestdata/inventory/xml/planxmlreader.h"
#include "forestmodel/forestunits.h"
#include "forestmodel/parcels.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"
#include "script/xml/xmldocument.h"
#include "script/xml/xmlstream.h"
#include "forestdata/inventory/unit/sourcequestion.h"
#include "support/core/golden.h"
#include "support/platform/headlessservices.h"

namespace sulka {
namespace {

namespace fs = std::filesystem;

TEST(PlanXmlExportNumbers, GroupNumbersFromNames) {
  struct Case {
    const char* name;
    int64_t number;
  };
  for (const Case& c : {Case{"PSK 12a", 12}, Case{"512", 512}, Case{"bez čísla", -1}, Case{"0", 0}, Case{"a7b9", 7}}) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(StandGroupNumber(c.name), c.number);
  }
}

class PlanXmlExport : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("sulka-planxmlexport-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  static TAreaElement* Square(double x, double y, double side) {
    auto* a = new TAreaElement();
    a->AddXY(x, y);
    a->AddXY(x, y + side);
    a->AddXY(x + side, y + side);
    a->AddXY(x + side, y);
    a->RecalculateBoundsFromCoords();
    return a;
  }
  // A group of the model with a square outline, or without one.
  Tgis_PorostniSkupina* Group(int odd, const char* dil, const char* por, const char* name, double x, bool outline = true) {
    Tgis_PorostniSkupina* g = model->FindOrCreateSkupinaByPath(611001, 1, odd, dil, por, name);
    if (outline) {
      g->SetGeometry(Square(-1000 - x, -2000, 50));
      g->RecalculateBounds();
    }
    return g;
  }
  std::string Export(Tgis_ForestModel* m, const std::string& dtd = kDtd) {
    auto tool = MakeOwned<TExportLHCtoXML>();
    tool->GetDTD()->LoadDTDText(dtd);
    tool->FileName = (dir_ / "plan.xml").string();
    tool->ISLH_version = "3.1";
    tool->SetForestModel(m);
    tool->SetLayers(layers.get());
    tool->KLONames = "chybí,@cesty";
    tool->KLO_ChangeGroup = "2100, x";
    tool->KLO_DefaultDruh = "9";
    tool->KLO_DefaultBarva = "8";
    tool->KLO_DefaultZnacka = "7";
    tool->BZLValue = bzl;
    tool->DoIt();
    counts = tool->LastCounts();
    std::ifstream in(tool->FileName, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static size_t Count(const std::string& s, const std::string& what) {
    size_t n = 0;
    for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
    return n;
  }
  std::string Shown() const {
    std::string all;
    for (const auto& t : services.ui.Texts()) all += t + "\n";
    return all;
  }

  static inline const std::string kDtd =
      "<!ELEMENT DATAISLH (LHC)>\n<!ELEMENT LHC (LHC_OBRAZ?, ODD*, KLO*)>\n<!ATTLIST LHC LHC_KOD CDATA #IMPLIED>\n"
      "<!ELEMENT LHC_OBRAZ (#PCDATA | MP)*>\n<!ELEMENT ODD (DIL*)>\n<!ATTLIST ODD ODD CDATA #IMPLIED>\n"
      "<!ELEMENT DIL (DIL_OBRAZ?, POR*)>\n<!ATTLIST DIL DIL CDATA #IMPLIED>\n<!ELEMENT DIL_OBRAZ (#PCDATA | MP)*>\n"
      "<!ELEMENT POR (PSK*, BZL*, JP*, OP*)>\n<!ATTLIST POR POR CDATA #IMPLIED>\n"
      "<!ELEMENT PSK (PSK_OBRAZ)>\n<!ATTLIST PSK PSK CDATA #IMPLIED>\n<!ELEMENT PSK_OBRAZ (#PCDATA | MP)*>\n"
      "<!ELEMENT BZL (BZL_OBRAZ)>\n<!ATTLIST BZL BZL CDATA #IMPLIED>\n<!ELEMENT BZL_OBRAZ (#PCDATA | MP)*>\n"
      "<!ELEMENT JP (JP_OBRAZ)>\n<!ATTLIST JP JP CDATA #IMPLIED>\n<!ELEMENT JP_OBRAZ (#PCDATA | MP)*>\n"
      "<!ELEMENT OP (OP_OBRAZ)>\n<!ATTLIST OP OP CDATA #IMPLIED>\n<!ELEMENT OP_OBRAZ (#PCDATA | MP)*>\n"
      "<!ELEMENT KLO (KLO_OBRAZ)>\n<!ATTLIST KLO L_ CDATA #IMPLIED LIN_DRUH CDATA #IMPLIED LIN_BARVA CDATA #IMPLIED>\n"
      "<!ELEMENT KLO_OBRAZ (L)>\n<!ELEMENT MP (P+)>\n<!ELEMENT P (L+)>\n<!ELEMENT L (B+)>\n"
      "<!ELEMENT B EMPTY>\n<!ATTLIST B S CDATA #REQUIRED>\n";

  ScopedHeadlessServices services;
  Owned<Tgis_ForestModel> model = MakeOwned<Tgis_ForestModel>();
  Owned<TOwnerEntity> layers = MakeOwned<TOwnerEntity>();
  TExportLHCtoXML::Counts counts;
  int32_t bzl = 100;
  fs::path dir_;
};

TEST_F(PlanXmlExport, WithoutAModelOnlyTheProlog) {
  EXPECT_EQ(Export(nullptr),
            "<?xml version=\"1.0\" encoding=\"Windows-1250\" ?>\r\n<?ISLH 3.1 LHP $ ?>\r\n"
            "<!DOCTYPE ZAZ SYSTEM \"plan.dtd\">\r\n");
  std::ifstream dtd(dir_ / "plan.dtd", std::ios::binary);
  std::stringstream s;
  s << dtd.rdbuf();
  EXPECT_EQ(s.str(), kDtd);
  // A DTD whose first element is another: the same three lines.
  Group(1, "a", "1", "1", 0);
  EXPECT_EQ(Count(Export(model.get(), "<!ELEMENT JINY EMPTY>\n" + kDtd), "\r\n"), 3u);
}

TEST_F(PlanXmlExport, GroupsFallIntoTheirRangesByNumber) {
  Group(1, "a", "1", "PSK 12a", 0);
  Group(1, "a", "1", "512", 100);
  Group(1, "a", "1", "bez čísla", 200);
  Group(1, "a", "1", "905", 300);
  Group(1, "a", "1", "150", 400, false);
  const std::string out = Export(model.get());
  EXPECT_EQ(Count(out, "<PSK "), 1u);
  EXPECT_EQ(Count(out, "<JP "), 1u);
  EXPECT_EQ(Count(out, "<OP "), 1u);
  EXPECT_EQ(Count(out, "<BZL "), 1u);
  // The group without an outline, and the unit and the sub-compartment the
  // model holds no outline of: the marker, counted.
  EXPECT_EQ(Count(out, "<BZL_OBRAZ>\r\nGERROR</BZL_OBRAZ>"), 1u) << out;
  EXPECT_EQ(Count(out, "GERROR"), 3u);
  EXPECT_EQ(counts.gerror, 3);
  EXPECT_EQ(counts.standGroups, 4);
  EXPECT_EQ(counts.compartments, 1);
  // Limits out of order: said, and no root written.
  bzl = 600;
  const std::string bad = Export(model.get());
  EXPECT_EQ(bad.find("<DATAISLH"), std::string::npos);
  EXPECT_NE(Shown().find("chybně definovaná mez BZL 600 JP 500 OP 900"), std::string::npos);
}

// A model without a unit object: the root still holds the unit element
// the DTD asks for, its outline marked, and the file passes the DTD.
TEST_F(PlanXmlExport, AModelWithoutAUnitWritesTheUnitElement) {
  const std::string out = Export(model.get());
  EXPECT_NE(out.find("<LHC LHC_KOD=\"\">"), std::string::npos) << out;
  EXPECT_EQ(Count(out, "GERROR"), 1u) << out;
  EXPECT_EQ(ValidateXmlAgainstDtd((dir_ / "plan.xml").string(), (dir_ / "plan.dtd").string(), 3),
            std::vector<std::string>{})
      << out;
}

TEST_F(PlanXmlExport, LayersByNameWithTheDefaultLineAttributes) {
  Group(1, "a", "1", "1", 0);
  auto* cesty = new TPolyLineCollection();
  cesty->SetName("@Cesty");
  layers->SetNextElement(cesty);
  for (int16_t druh : {2100, 3100}) {
    auto* line = new TMavelLineElement();
    line->Druh = druh;
    line->Barva = 3;
    auto* pl = new TPolyLineElement();
    pl->AddXY(-1, -2);
    pl->AddXY(-3, -4);
    pl->AddXY(-5, -6);
    pl->RecalculateBoundsFromCoords();
    line->SetGeometry(pl);
    cesty->SetNextElement(line);
  }
  const std::string out = Export(model.get());
  EXPECT_EQ(Count(out, "<KLO "), 2u);
  EXPECT_NE(out.find("<KLO L_=\"Cesty\" LIN_DRUH=\"9\" LIN_BARVA=\"8\" LIN_ZNACKA=\"7\">"), std::string::npos) << out;
  EXPECT_NE(out.find("<KLO L_=\"Cesty\" LIN_DRUH=\"3100\" LIN_BARVA=\"3\" LIN_ZNACKA=\"0\">"), std::string::npos) << out;
  EXPECT_EQ(counts.features, 2);
}

// What messages run between two compartments or two layers may free the
// map, a compartment of it or the layers: a compartment gone is not
// written; a map or layers gone stop the run, said, and the file stays as
// it was.
TEST_F(PlanXmlExport, WhatTheMessagesFreeIsLookedUpAgain) {
  enum class Freed { Model, Compartment, Layers };
  struct Case {
    const char* name;
    Freed freed;
    int run;  // the run of messages that frees it
    const char* fault;
  };
  for (const Case& c :
       {Case{"the map as the run starts", Freed::Model, 1,
             "Lesní model byl během exportu do XML uvolněn; soubor nebyl zapsán."},
        Case{"the map before the second compartment", Freed::Model, 3,
             "Lesní model byl během exportu do XML uvolněn; soubor nebyl zapsán."},
        Case{"the next compartment", Freed::Compartment, 2, ""},
        Case{"the layers", Freed::Layers, 4, "Vrstvy byly během exportu do XML uvolněny; soubor nebyl zapsán."}}) {
    SCOPED_TRACE(c.name);
    model = MakeOwned<Tgis_ForestModel>();
    layers = MakeOwned<TOwnerEntity>();
    auto* cesty = new TPolyLineCollection();
    cesty->SetName("@Cesty");
    layers->SetNextElement(cesty);
    Group(1, "a", "1", "1", 0);
    Tgis_PorostniSkupina* second = Group(2, "b", "1", "1", 100);
    std::ofstream(dir_ / "plan.xml") << "staré";
    AtMessageRun(services.pump, c.run, [&, second] {
      if (c.freed == Freed::Model) model.reset();
      if (c.freed == Freed::Compartment) second->Get_Oddeleni()->Free();
      if (c.freed == Freed::Layers) layers.reset();
    });
    if (*c.fault) {
      try {
        Export(model.get());
        ADD_FAILURE() << "no fault";
      } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), c.fault);
      }
      std::ifstream in(dir_ / "plan.xml", std::ios::binary);
      std::stringstream kept;
      kept << in.rdbuf();
      EXPECT_EQ(kept.str(), "staré");
    } else {
      const std::string out = Export(model.get());
      EXPECT_EQ(counts.compartments, 1);
      EXPECT_EQ(Count(out, "<ODD "), 1u) << out;
    }
  }
}

// The layer writer lets messages run every 50 features; they may free the
// layer (the run stops, said, the file stays as it was) or the feature
// about to be written (it is left out). The writer's runs are the last
// ones of the export: counted on a run that frees nothing.
TEST_F(PlanXmlExport, WhatTheLayerWritersMessagesFreeIsNotWritten) {
  enum class Freed { Layer, Feature };
  struct Case {
    const char* name;
    Freed freed;
    int fromEnd;  // the writer's runs: 2 at the first feature, 1 at the 51st
    int feature;  // the feature freed
  };
  for (const Case& c : {Case{"the layer at its first feature", Freed::Layer, 2, 0},
                        Case{"the layer at its 51st feature", Freed::Layer, 1, 0},
                        Case{"the first feature", Freed::Feature, 2, 0},
                        Case{"the 51st feature", Freed::Feature, 1, 50}}) {
    SCOPED_TRACE(c.name);
    model = MakeOwned<Tgis_ForestModel>();
    layers = MakeOwned<TOwnerEntity>();
    auto* cesty = new TPolyLineCollection();
    cesty->SetName("@Cesty");
    layers->SetNextElement(cesty);
    for (int i = 0; i < 60; ++i) {
      auto* line = new TGeometryElement();
      auto* pl = new TPolyLineElement();
      pl->AddXY(-1000 - i, -2000);
      pl->AddXY(-1000 - i, -2010);
      pl->RecalculateBoundsFromCoords();
      line->SetGeometry(pl);
      cesty->SetNextElement(line);
    }
    Group(1, "a", "1", "1", 0);
    services.pump.calls = 0;
    ASSERT_EQ(Count(Export(model.get()), "<KLO "), 60u);
    const int runs = services.pump.calls;
    services.pump.RunAsOutermostLoop();
    std::ofstream(dir_ / "plan.xml") << "staré";
    // The export's progress end is its last run.
    AtMessageRun(services.pump, runs - c.fromEnd, [&, cesty] {
      if (c.freed == Freed::Layer) cesty->Free();
      else cesty->GetElement(c.feature)->Free();
    });
    if (c.freed == Freed::Layer) {
      try {
        Export(model.get());
        ADD_FAILURE() << "no fault";
      } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Vrstva byla během exportu do XML uvolněna; soubor nebyl zapsán.");
      }
      std::ifstream in(dir_ / "plan.xml", std::ios::binary);
      std::stringstream kept;
      kept << in.rdbuf();
      EXPECT_EQ(kept.str(), "staré");
    } else {
      EXPECT_EQ(Count(Export(model.get()), "<KLO "), 59u);
    }
    services.pump.RunAsOutermostLoop();
    EXPECT_EQ(DeferredObjectCount(), 0u);
  }
}

// Written and read back: the same compartments, groups and outlines.
TEST_F(PlanXmlExport, TheReaderReadsWhatTheExportWrote) {
  Group(1, "a", "1", "1", 0);
  Group(1, "a", "1", "2", 60);
  Group(2, "b", "3", "1", 120);
  const std::string out = Export(model.get());
  ASSERT_NE(out.find("</DATAISLH>"), std::string::npos);
  auto back = MakeOwned<Tgis_ForestModel>();
  auto parcels = MakeOwned<Tgis_ParcelModel>();
  auto read = MakeOwned<TLHC_XMLLoader>();
  read->FileName = (dir_ / "plan.xml").string();
  read->SetLHCModel(back.get());
  read->SetParcelModel(parcels.get());
  read->DoIt();
  EXPECT_EQ(read->LastFault(), "");
  EXPECT_EQ(read->LastCounts().standGroups, 3);
  EXPECT_EQ(read->LastCounts().compartments, 2);
  // Two exports of the same data are the same bytes.
  EXPECT_EQ(Export(model.get()), out);
}

}  // namespace
}  // namespace sulka

namespace sulka {
namespace {

// A compartment of one sub-compartment with one stand; the stand.
TPorost* OneStand(TOddeleni& odd) {
  auto* dil = new TDilec();
  odd.GetDilecMN()->SetNextElement(dil);
  auto* por = new TPorost();
  dil->GetPorostMN()->SetNextElement(por);
  return por;
}

// The clean-ups a compartment gets before it is written.
TEST(PlanXmlExportCleanUps, StatusesCategoriesAndEmptyAfforestation) {
  ScopedHeadlessServices services;
  Owned<TOddeleni> odd(new TOddeleni());
  TPorost* por = OneStand(*odd);
  for (const char* code : {"1", "2", "29", "31"}) {
    auto* z = new TZvlSt();
    z->SetZVL_STATUT(code);
    por->GetZvlStMN()->SetNextElement(z);
  }
  auto* psk = new TPorostniSkupina();
  por->GetPorostniSkupinaMN()->SetNextElement(psk);
  auto* etz = new TEtaz();
  psk->GetEtazMN()->SetNextElement(etz);
  for (const char* species : {"SM", "  ", ""}) {
    auto* z = new TZalesneni();
    z->SetZAL_DR(species);
    etz->GetZalesneniMN()->SetNextElement(z);
  }
  odd->RemoveSelectedZvlSt();
  odd->FillMissingKategorie();
  odd->RemoveEmptyZalesneni();
  std::vector<std::string> kept;
  for (TElement* e : por->GetZvlStMN()->Children()) kept.push_back(e->As<TZvlSt>()->GetZVL_STATUT());
  EXPECT_EQ(kept, (std::vector<std::string>{"1", "31"}));
  EXPECT_EQ(por->GetKategorie1MN()->GetKategorieVcetnePrekryvu(), "10");
  ASSERT_EQ(etz->GetZalesneniMN()->GetCount(), 1);
  EXPECT_EQ(TrimSpaces(etz->GetZalesneniMN()->GetElement(0)->As<TZalesneni>()->GetZAL_DR()), "SM");
  // A stand with a category keeps it.
  por->GetKategorie1MN()->SetNovaKategorieVcetnePrekryvu("32");
  odd->FillMissingKategorie();
  EXPECT_EQ(por->GetKategorie1MN()->GetKategorieVcetnePrekryvu(), "32");
}

// A Kev 98 unit with its map, written with the shipped DTD, valid by
// it, and read back into a fresh forest model.
class PlanXmlExportKev : public ::testing::Test {
 protected:
  ScopedHeadlessServices services;
  KevSourceFixture src;
};

TEST_F(PlanXmlExportKev, TheUnitWithItsMapRoundTrips) {
  src.AddSmallUnit();
  TLesniCelek unit;
  unit.DetectDataKind(false, src.Data(), false);
  ASSERT_EQ(unit.GetTypDat(), kTypDatKev98);
  ASSERT_NE(unit.GetSeznamOddeleni(), nullptr);
  const std::vector<std::string> names = *unit.GetSeznamOddeleni();
  ASSERT_EQ(names.size(), 2u);
  // The second compartment current: the export still starts at the first.
  ASSERT_TRUE(LoadOddeleniByName(unit, names.back()));
  auto model = MakeOwned<Tgis_ForestModel>();
  int x = 0;
  for (int odd : {1, 2}) {
    Tgis_PorostniSkupina* g = model->FindOrCreateSkupinaByPath(312, 1, odd, "a", "1", "1a");
    auto* a = new TAreaElement();
    for (auto [dx, dy] : {std::pair{0, 0}, {0, 40}, {40, 40}, {40, 0}}) a->AddXY(-1000.0 - x - dx, -2000.0 - dy);
    a->RecalculateBoundsFromCoords();
    g->SetGeometry(a);
    g->RecalculateBounds();
    x += 100;
  }
  // A code-list row of the unit's set.
  auto* schu = new TCisSCHU();
  schu->SCHU_KOD = 17;
  schu->SCHU_NAZEV = "Les & voda";
  unit.GetCiselFenra()->CisSCHUMN->SetNextElement(schu);
  const std::string file = src.Root() + "/plan.xml";
  std::string first;
  for (int run = 0; run < 2; ++run) {
    auto tool = MakeOwned<TExportLHCtoXML>();
    tool->GetDTD()->SetTemplateDTDFileName(std::string(SULKA_SOURCE_DIR) + "/data/QAR/xml/ISLH.dtd");
    tool->FileName = file;
    tool->ISLH_version = "3.1";
    tool->SetLesniCelek(&unit);
    tool->SetForestModel(model.get());
    if (run == 1) {
      // The map's limits have no say over the inventory's kinds, even in
      // an order the map would refuse.
      tool->BZLValue = 600;
      tool->JPValue = 500;
    }
    tool->DoIt();
    EXPECT_TRUE(tool->KEV);
    EXPECT_EQ(tool->LastCounts().compartments, 2);
    EXPECT_EQ(tool->LastCounts().standGroups, 2);
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    if (run == 0) first = s.str();
    else EXPECT_EQ(s.str(), first);  // two exports, the same bytes
  }
  EXPECT_NE(first.find("<LHC LHC_KOD=\"312\""), std::string::npos) << first.substr(0, 400);
  EXPECT_NE(first.find("PSK=\"1a\""), std::string::npos);
  EXPECT_NE(first.find("<SCHU SCHU_KOD=\"17\" SCHU_NAZEV=\"Les &amp; voda\""), std::string::npos);
  // The unit shows its first compartment again.
  ASSERT_NE(unit.GetLHC()->GetOddeleniKdyzJe(), nullptr);
  EXPECT_EQ(unit.GetLHC()->GetOddeleniKdyzJe()->GetODD(), 1);
  // The export reads without the rows kept for saving; what it leaves
  // loaded has them again, so a save afterwards keeps what it does not change.
  EXPECT_TRUE(unit.KeepSourceRows);
  EXPECT_NE(KeptRows(*unit.GetLHC()), nullptr);
  EXPECT_NE(KeptRows(*unit.GetLHC()->GetOddeleniKdyzJe()), nullptr);
  // Valid by the shipped DTD (libxml2's check).
  const std::vector<std::string> faults = ValidateXmlAgainstDtd(file, src.Root() + "/plan.dtd", 5);
  EXPECT_TRUE(faults.empty()) << faults.front();
  auto back = MakeOwned<Tgis_ForestModel>();
  auto parcels = MakeOwned<Tgis_ParcelModel>();
  auto read = MakeOwned<TLHC_XMLLoader>();
  read->FileName = file;
  read->SetLHCModel(back.get());
  read->SetParcelModel(parcels.get());
  read->DoIt();
  EXPECT_EQ(read->LastFault(), "");
  EXPECT_EQ(read->LastCounts().compartments, 2);
  EXPECT_EQ(read->LastCounts().standGroups, 2);
}

// The unit closed, or the map freed, while messages run before a
// compartment: the run stops, says which, and the file stays as it was.
TEST_F(PlanXmlExportKev, AUnitOrMapGoneMidRunStopsTheExport) {
  src.AddSmallUnit();
  // Every run of messages the export lets in, the first to the last (six
  // for this unit: the reads of its compartment list and the runs before
  // each compartment; a status text lets none in). The map is not read
  // again after the fifth.
  for (const auto& [unitGoes, run] : {std::pair{true, 1}, std::pair{true, 2}, std::pair{true, 3}, std::pair{true, 4},
                                      std::pair{true, 5}, std::pair{true, 6}, std::pair{false, 1}, std::pair{false, 4}, std::pair{false, 5}}) {
    SCOPED_TRACE(std::string(unitGoes ? "the unit" : "the map") + " in run " + std::to_string(run));
    auto* unit = new TLesniCelek();
    unit->DetectDataKind(false, src.Data(), false);
    ASSERT_EQ(unit->GetTypDat(), kTypDatKev98);
    const int32_t handle = unit->Handle();
    auto model = MakeOwned<Tgis_ForestModel>();
    model->FindOrCreateSkupinaByPath(312, 1, 1, "a", "1", "1a");
    const std::string file = src.Root() + "/plan.xml";
    std::ofstream(file) << "staré";
    AtMessageRun(services.pump, run, [&] {
      if (unitGoes) unit->Free();
      else model.reset();
    });
    auto tool = MakeOwned<TExportLHCtoXML>();
    tool->GetDTD()->SetTemplateDTDFileName(std::string(SULKA_SOURCE_DIR) + "/data/QAR/xml/ISLH.dtd");
    tool->FileName = file;
    tool->ISLH_version = "3.1";
    tool->SetLesniCelek(unit);
    tool->SetForestModel(model.get());
    try {
      tool->DoIt();
      ADD_FAILURE() << "no fault";
    } catch (const std::exception& e) {
      EXPECT_STREQ(e.what(), unitGoes ? "Lesní celek byl během exportu do XML zavřen; soubor nebyl zapsán."
                                      : "Lesní model byl během exportu do XML uvolněn; soubor nebyl zapsán.");
    }
    std::ifstream in(file, std::ios::binary);
    std::stringstream kept;
    kept << in.rdbuf();
    EXPECT_EQ(kept.str(), "staré");
    if (ElementByHandle(handle)) unit->Free();
  }
}

// A plan of groups without their own forest zone, some without a forest
// type, and unstocked land: read into the unit and its map, exported. The
// file is kept byte for byte (SULKA_UPDATE_GOLDEN=1 writes it anew), so a
// faster export must write what the slower one did.
TEST_F(PlanXmlExportKev, AReadPlanExportsTheKeptBytes) {
  src.AddSmallUnit();
  Services().Set<SourceQuestionService>([](const SourceQuestion&) { return 0; });  // "Ano"
  auto ring = [](double y, double x) {
    std::string r = "<L>";
    for (auto [dy, dx] : {std::pair{0, 0}, {0, 30}, {30, 30}, {30, 0}, {0, 0}})
      r += "<B S=\"" + std::to_string(y + dy) + "$" + std::to_string(x + dx) + "\"/>";
    return r + "</L>";
  };
  std::string plan = "<?xml version=\"1.0\" encoding=\"Windows-1250\"?>\r\n<DATAISLH>\r\n"
                     "<LHC LHC_KOD=\"312\" LHC_NAZ=\"Zku\x9a\x65\x62n\xed &amp; celek\" LHP_OD=\"2020\" LHP_DO=\"2029\">\r\n";
  int n = 0;
  for (int odd = 1; odd <= 3; ++odd) {
    plan += "<ODD ODD=\"" + std::to_string(odd) + "\" LES_OBL=\"31\">\r\n";
    for (const char* dil : {"a", "b"}) {
      plan += std::string("<DIL DIL=\"") + dil + "\">\r\n";
      for (const char* por : {"1", "2"}) {
        plan += std::string("<POR POR=\"") + por + "\" POR_TEXT=\"porost\">\r\n";
        for (int psk = 1; psk <= 4; ++psk, ++n) {
          const char* slt = n % 4 == 0 ? "" : n % 3 == 0 ? "3K" : n % 5 == 0 ? "6K" : "5S";
          plan += "<PSK PSK=\"" + std::to_string(psk) + "\" PSK_P0=\"1." + std::to_string(10 + n % 7) + "\" SLT=\"" +
                  slt + "\" PSK_TEXT=\"skupina\">\r\n<P>" + ring(1000000 + n * 40, 500000 + odd * 400) + "</P>\r\n";
          plan += "<ETZ ETAZ=\"1\" VEK=\"" + std::to_string(20 + n * 7 % 110) + "\" ZAKM=\"" + std::to_string(3 + n % 8) +
                  "\" HS=\"8\" ETAZ_PS=\"100\" ETAZ_PP=\"0.6\">\r\n"
                  "<DRV DR_ZKR=\"SM\" DR_PODIL=\"70\" DR_BON_A=\"28\" DR_TLOUSTKA=\"32\" DR_VYSKA=\"26\"/>\r\n"
                  "<DRV DR_ZKR=\"BK\" DR_PODIL=\"30\" DR_BON_A=\"26\" DR_TLOUSTKA=\"30\" DR_VYSKA=\"24\"/>\r\n"
                  "</ETZ>\r\n</PSK>\r\n";
        }
        if (std::string(por) == "2")
          plan += "<BZL BZL=\"101\" BZL_VYMERA=\"0.5\">\r\n<P>" + ring(900000 + odd * 40, 400000) + "</P>\r\n</BZL>\r\n";
        plan += "</POR>\r\n";
      }
      plan += "</DIL>\r\n";
    }
    plan += "</ODD>\r\n";
  }
  plan += "</LHC>\r\n</DATAISLH>\r\n";
  const std::string source = src.Root() + "/plan.xml";
  std::ofstream(source, std::ios::binary) << plan;
  auto model = MakeOwned<Tgis_ForestModel>();
  auto parcels = MakeOwned<Tgis_ParcelModel>();
  auto layers = MakeOwned<TOwnerEntity>();
  {
    auto read = MakeOwned<TLHC_XMLLoader>();
    read->SetPripravLesniCelekZAdresare(src.Data());
    read->FileName = source;
    read->SetLHCModel(model.get());
    read->SetParcelModel(parcels.get());
    read->SetLayers(layers.get());
    read->DoIt();
    read->SetUkonciLesniCelek(true);
    ASSERT_EQ(read->LastFault(), "");
  }
  TLesniCelek unit;
  unit.DetectDataKind(false, src.Data(), false);
  const std::string file = src.Root() + "/export.xml";
  auto tool = MakeOwned<TExportLHCtoXML>();
  tool->GetDTD()->SetTemplateDTDFileName(std::string(SULKA_SOURCE_DIR) + "/data/QAR/xml/ISLH.dtd");
  tool->SetLevelSpaceString("#32,#32");
  tool->FileName = file;
  tool->ISLH_version = "3.1";
  tool->SetLesniCelek(&unit);
  tool->SetForestModel(model.get());
  tool->DoIt();
  EXPECT_EQ(tool->LastCounts().compartments, 3);
  EXPECT_EQ(tool->LastCounts().standGroups, 3 * 2 * 2 * 4 + 3 * 2);
  std::ifstream in(file, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  testing::ExpectMatchesGolden(std::string(SULKA_SOURCE_DIR) + "/tests/data/planxml/readplan-export.xml", bytes.str());
}

}  // namespace
}  // namespace sulka
