// The forest-plan XML reader: each kind of element into the forest model,
// the parcel model and the layers; the stand groups' colours; the lines
// derived at the end; and one report for a faulty file.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/elements/owned.h"
#include "core/elements/valueelements.h"
#include "exchange/block/blockelements.h"
#include "forestdata/inventory/xml/planxmlreader.h"
#include "forestmodel/forestunits.h"
#include "forestmodel/parcels.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"
#include "support/platform/headlessservices.h"

namespace sulka {
namespace {

namespace fs = std::filesystem;

// Writes small forest-plan XML files into a folder of the test's own, runs TLHC_XMLLoader on them
// and checks the forest model, the parcel model, the layers and the messages shown. A test builds
// its body from kPath, Ring and kPathEnd and hands it to Run, which adds the head and tail,
// connects the loader to the fixture's models and calls DoIt. Models and layers belong to the
// fixture, so they outlive the loader and can be examined after it is gone. Tests that need the
// loader connected differently do these steps themselves, and the colour rule is also checked
// directly, without a file.
const char kHead[] = "<?xml version=\"1.0\" encoding=\"Windows-1250\"?>\r\n<DATAISLH>\r\n";
const char kTail[] = "</DATAISLH>\r\n";

// A square ring of points "S" (file coordinates, positive) from (y, x) with the side.
std::string Ring(double y, double x, double side) {
  // The fifth point repeats the first, so the ring is closed. Ring(1000, 2000, 10) starts with
  // S="1000.000000$2000.000000", as std::to_string writes six decimals.
  std::string s = "<L>";
  const double pts[5][2] = {{y, x}, {y + side, x}, {y + side, x + side}, {y, x + side}, {y, x}};
  for (const auto& p : pts) s += "<B S=\"" + std::to_string(p[0]) + "$" + std::to_string(p[1]) + "\"/>";
  return s + "</L>";
}

// Leaves four elements open, so a body built on it has to end with kPathEnd, which closes them in
// reverse order. What stands between the two belongs to compartment 5, sub-compartment A, stand b
// of unit 611001.
const char kPath[] =
    "<LHC LHC_KOD=\"611001\"><ODD ODD=\"5\"><DIL DIL=\"A\"><POR POR=\"b\">";
const char kPathEnd[] = "</POR></DIL></ODD></LHC>";

// The shared fixture. GoogleTest makes a new one for each test, so models, layers and shown
// messages start empty. Within one test they pile up over several runs unless the test replaces or
// clears them.
class PlanXmlReader : public ::testing::Test {
 protected:
  void SetUp() override {
    // One level: a parameterised test's name holds a slash, which made a
    // folder the removal afterwards left behind.
    std::string name = "sulka-planxml-" + std::to_string(::getpid()) + "-" +
                       ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::replace(name.begin(), name.end(), '/', '_');
    dir_ = fs::temp_directory_path() / name;
    // A folder left by a stopped run can have the same name once the system gives the process
    // number out again, so it is emptied before use.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Runs the reader on the body between the head and the tail.
  Owned<TLHC_XMLLoader> Run(const std::string& body, bool withLayers = true, bool whole = true) {
    const std::string path = (dir_ / "plan.xml").string();
    // The stream is a temporary, closed at the end of this statement, so the bytes are on disk
    // before DoIt opens the file. Binary mode keeps the line ends and the non-ASCII bytes as
    // given. With whole false the body is the entire file, prolog included.
    std::ofstream(path, std::ios::binary) << (whole ? kHead + body + kTail : body);
    auto tool = MakeOwned<TLHC_XMLLoader>();
    tool->FileName = path;
    tool->SetLHCModel(model.get());
    tool->SetParcelModel(parcels.get());
    if (withLayers) tool->SetLayers(layers.get());
    tool->DoIt();
    return tool;
  }
  // Gives null when no layer has the name, which tests use both to prove that a layer was not made
  // and as a guard before they reach into its children.
  TGeometryElementCollection* Layer(const char* name) const {
    TElement* e = layers->FindElementByName(name);
    return e ? e->As<TGeometryElementCollection>() : nullptr;
  }
  // Joins the shown texts, a line end after each, so a comparison with one whole message must end
  // in a line end too.
  std::string Shown() const {
    std::string all;
    for (const auto& t : services.ui.Texts()) all += t + "\n";
    return all;
  }

  // Declared before the models and layers, so it is built first and destroyed last: members go in
  // reverse order, and the models are still freed with the services in place.
  ScopedHeadlessServices services;
  Owned<Tgis_ForestModel> model = MakeOwned<Tgis_ForestModel>();
  Owned<Tgis_ParcelModel> parcels = MakeOwned<Tgis_ParcelModel>();
  Owned<TOwnerEntity> layers = MakeOwned<TOwnerEntity>();
  fs::path dir_;
};

TEST_F(PlanXmlReader, ThePathOfAStandGroupIsBuilt) {
  Run(std::string(kPath) + "<PSK PSK=\"2\" VYMERA=\"1.5\"/>" + kPathEnd);
  ASSERT_NE(model->FindLHC(611001), nullptr);
  // The path names no such level, yet number 1 must be there: the reader puts it in between the
  // unit and the compartment.
  EXPECT_NE(model->FindLS(1), nullptr);
  EXPECT_EQ(model->GetOddeleni_Cislo(), 5);
  EXPECT_EQ(model->GetDilec_Name(), "A");
  EXPECT_EQ(model->GetPorost_Name(), "b");
  ASSERT_NE(model->GetActualSkupina(), nullptr);
  EXPECT_EQ(model->GetActualSkupina()->GetName(), "2");
  // The stand group stands in the detail layer.
  ASSERT_NE(Layer("ARE_DET"), nullptr);
  EXPECT_TRUE(model->GetActualSkupina()->IsOwnedBy(Layer("ARE_DET")));
}

struct GroupCase {
  const char* element;  // the element and its naming attribute
  const char* attribute;
};

// Joins the file fixture with a parameter, so the same body is run under five element names.
class PlanXmlGroups : public PlanXmlReader, public ::testing::WithParamInterface<GroupCase> {};

TEST_P(PlanXmlGroups, EveryAreaRecordPlacesAStandGroup) {
  const GroupCase& c = GetParam();
  // For BZL this gives <BZL BZL="7"><L>...</L></BZL>. The ring stands directly in the element,
  // without a P around it, and must still become the group's outline.
  Run(std::string(kPath) + "<" + c.element + " " + c.attribute + "=\"7\">" + Ring(1000, 2000, 10) + "</" +
      c.element + ">" + kPathEnd);
  ASSERT_NE(model->GetActualSkupina(), nullptr);
  EXPECT_EQ(model->GetActualSkupina()->GetName(), "7");
  EXPECT_NE(model->GetActualSkupina()->GetGeometry(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(PlanXml, PlanXmlGroups,
                         ::testing::Values(GroupCase{"PSK", "PSK"}, GroupCase{"BZL", "BZL"}, GroupCase{"JP", "JP"},
                                           GroupCase{"OST", "OST"}, GroupCase{"OP", "OP"}),
                         [](const auto& info) { return std::string(info.param.element); });

// The path around the element is spelt correctly, so the lower-case name alone is what keeps the
// group from being made.
TEST_F(PlanXmlReader, NamesAreCaseSensitive) {
  Run(std::string(kPath) + "<psk PSK=\"2\"/>" + kPathEnd);
  EXPECT_EQ(model->GetActualSkupina(), nullptr);
}

// Two rings in one P make an area with a hole, 10000 - 100 = 9900. Two P elements in one group
// make a single geometry of two parts, 100 + 100 = 200. The absolute value keeps the direction of
// the rings out of the check.
TEST_F(PlanXmlReader, RingWithAHoleAndATwoPartArea) {
  Run(std::string(kPath) + "<PSK PSK=\"1\"><P>" + Ring(1000, 2000, 100) + Ring(1040, 2040, 10) + "</P></PSK>" +
      "<PSK PSK=\"2\"><P>" + Ring(3000, 2000, 10) + "</P><P>" + Ring(3100, 2000, 10) + "</P></PSK>" + kPathEnd);
  Tgis_PorostniSkupina* one = model->FindSkupina("1");
  Tgis_PorostniSkupina* two = model->FindSkupina("2");
  ASSERT_TRUE(one && two);
  TGeometry* g1 = one->GetGeometry();
  ASSERT_NE(g1, nullptr);
  EXPECT_NEAR(std::abs(g1->As<TAreaElement>()->GetArea()), 100 * 100 - 10 * 10, 1e-6);
  TGeometry* g2 = two->GetGeometry();
  ASSERT_NE(g2, nullptr);
  EXPECT_NEAR(std::abs(g2->As<TAreaElement>()->GetArea()), 2 * 10 * 10, 1e-6);
  // Model coordinates: negated, axes swapped.
  EXPECT_NEAR(g1->GetMinX(), -2100, 1e-6);
  // The first number of S runs from 1000 to 1100 and becomes Y from -1000 down to -1100, so the
  // far side of the square gives the minimum. The second number, 2000 to 2100, gives X in the same
  // way.
  EXPECT_NEAR(g1->GetMinY(), -1100, 1e-6);
}

// Group 1 has its older storey second: VEK_ST 12 comes from the age 120, not from the 35 listed
// first. Group 2 has one storey of age 0, so its Znacka stays at the initial 0 while Barva is
// still set, to 15.
TEST_F(PlanXmlReader, StoreysColourTheStandGroups) {
  Run(std::string(kPath) + "<PSK PSK=\"1\">" + Ring(0, 0, 10) +
      "<ETZ ETAZ=\"1\" VEK=\"35\" ZAKM=\"8\"/><ETZ ETAZ=\"2\" VEK=\"120\" ZAKM=\"3\"/></PSK>" +
      "<PSK PSK=\"2\">" + Ring(20, 0, 10) + "<ETZ ETAZ=\"1\" VEK=\"0\" ZAKM=\"5\"/></PSK>" + kPathEnd);
  Tgis_PorostniSkupina* one = model->FindSkupina("1");
  Tgis_PorostniSkupina* two = model->FindSkupina("2");
  ASSERT_TRUE(one && two);
  EXPECT_EQ(one->Znacka, 20026);
  EXPECT_EQ(one->Barva, 7);
  EXPECT_EQ(one->VEK_ST, 12);
  EXPECT_EQ(two->Znacka, 0);  // kept
  EXPECT_EQ(two->Barva, 15);
}

// One input and result of ColourStandGroup. A storey is a pair of age and ZAKM, in file order.
// With keep set, the znacka field is only a filler that the test does not compare.
struct ColourCase {
  const char* name;
  std::vector<std::pair<int32_t, int32_t>> storeys;
  bool keep;
  int32_t znacka, barva, vekSt;
};

// Needs neither the folder nor the models, since the function takes plain pairs and returns its
// result by value.
class PlanXmlColours : public ::testing::TestWithParam<ColourCase> {};

TEST_P(PlanXmlColours, Colouring) {
  const ColourCase& c = GetParam();
  const StandGroupColouring r = ColourStandGroup(c.storeys);
  EXPECT_EQ(r.keepZnacka, c.keep);
  // When the mark is to be kept, the caller leaves the group's own value alone, so the returned
  // number has no meaning to check.
  if (!c.keep) {
    EXPECT_EQ(r.znacka, c.znacka);
  }
  EXPECT_EQ(r.barva, c.barva);
  EXPECT_EQ(r.vekSt, c.vekSt);
}

// OneFull and OneSparse differ just in ZAKM, 8 against 3: barva 9 and vekSt 5 stay the same and
// znacka goes from 1 to 20003. So age decides the colour there and density the mark. In the rows
// with two aged storeys vekSt follows the older one, as 80 over 40 gives 8. The names become parts
// of test names, so they must be unique and hold only letters and digits.
INSTANTIATE_TEST_SUITE_P(
    PlanXml, PlanXmlColours,
    ::testing::Values(ColourCase{"NoStorey", {}, false, 1, 15, 0},
                      ColourCase{"TwoStoreysSwapped", {{35, 8}, {120, 3}}, false, 20026, 7, 12},
                      ColourCase{"OneWithoutAge", {{0, 5}}, true, 0, 15, 0},
                      ColourCase{"OneFull", {{50, 8}}, false, 1, 9, 5},
                      ColourCase{"OneSparse", {{50, 3}}, false, 20003, 9, 5},
                      ColourCase{"OneHalf", {{200, 5}}, false, 10008, 2, 20},
                      ColourCase{"EqualFullClasses", {{80, 9}, {40, 8}}, false, 26024, 10, 8},
                      ColourCase{"EqualHalfClasses", {{80, 5}, {40, 4}}, false, 10024, 10, 8},
                      ColourCase{"HalfOverSparse", {{60, 5}, {30, 2}}, false, 25032, 9, 6},
                      ColourCase{"FullOverHalf", {{60, 9}, {30, 5}}, false, 10032, 9, 6},
                      // Left open before: a second storey without an age.
                      ColourCase{"OnlyOneAged", {{30, 5}, {0, 2}}, false, 10002, 11, 3}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlanXmlReader, LayerFeaturesWithTheirProperties) {
  Run("<KBO BOD_DRUH=\"5\" BOD_BARVA=\"3\" BOD_ZNACKA=\"77\" BOD_UHELZN=\"1.5\"><B S=\"1000.5$2000.25\"/></KBO>"
      "<KLO LIN_DRUH=\"8\" LIN_BARVA=\"2\" LIN_ZNACKA=\"9\" L_=\"CESTY\"><L><B S=\"1$2\"/><B S=\"3$4\"/></L></KLO>"
      "<KPO PLO_DRUH=\"110\" PLO_BARVA=\"4\" PLO_ZNACKA=\"5\"><P>" +
      Ring(0, 0, 10) +
      "</P></KPO>"
      "<KPO PLO_DRUH=\"200\"><P>" +
      Ring(0, 20, 10) +
      "</P></KPO>"
      "<KTO TXT_STYL=\"3\" TXT_UHEL=\"0.5\" TEXT=\"A &amp; B\"><B S=\"10$20\"/></KTO>");
  // An ASSERT, because the next line reaches through the pointer; a failed EXPECT would go on and
  // crash the whole test program.
  ASSERT_NE(Layer("PNT_SLU"), nullptr);
  auto* p = Layer("PNT_SLU")->Children().at(0)->As<TMavelPointElement>();
  EXPECT_EQ(p->Druh, 5);
  EXPECT_EQ(p->Znacka, 77);
  EXPECT_NEAR(p->GetGeometry()->Angle, 1.5, 1e-9);
  EXPECT_NEAR(p->GetGeometry()->GetMinX(), -2000.25, 1e-9);
  EXPECT_NEAR(p->GetGeometry()->GetMinY(), -1000.5, 1e-9);
  ASSERT_NE(Layer("CESTY"), nullptr);  // the layer the file names
  auto* l = Layer("CESTY")->Children().at(0)->As<TMavelLineElement>();
  EXPECT_EQ(l->Druh, 8);
  EXPECT_EQ(l->GetGeometry()->As<TPolyElement>()->GetCoordsCount(), 2);
  // Kind 110 without a layer name goes into the working detail layer,
  // which the colouring frees; the others are hatching.
  EXPECT_EQ(Layer("ARE_DETW"), nullptr);
  ASSERT_NE(Layer("ARE_SRF"), nullptr);
  EXPECT_EQ(Layer("ARE_SRF")->GetCount(), 1);
  ASSERT_NE(Layer("TXT_TXT"), nullptr);
  auto* t = Layer("TXT_TXT")->Children().at(0)->As<TMavelTextElement>();
  EXPECT_EQ(t->GetGeometry()->As<TTextElement>()->Text, "A & B");  // the reference decoded
  // The element names no colour and no height, so the 13 here and the 5.0 below are values the
  // reader supplies.
  EXPECT_EQ(t->Barva, 13);
  EXPECT_EQ(t->Height, 5.0);
  EXPECT_NEAR(t->GetStartPoint()->GetX(), -20, 1e-9);
}

// The messages the read lets in (its progress start, one run at each
// compartment) may free the loader: nothing of the file after that run is
// read, and nothing of the freed loader is reached.
TEST_F(PlanXmlReader, ALoaderFreedByTheReadsMessagesReadsNoFurther) {
  const std::string path = (dir_ / "plan.xml").string();
  // Written here and not through Run, because Run keeps the loader in an owner and returns it,
  // while here the loader may be gone before DoIt returns. The KBO stands last, after both
  // compartments, so its layer shows whether reading went on to the end.
  std::ofstream(path, std::ios::binary)
      << kHead << "<LHC LHC_KOD=\"611001\"><ODD ODD=\"5\"><DIL DIL=\"A\"><POR POR=\"b\"><PSK PSK=\"1\"/></POR></DIL></ODD>"
      << "<ODD ODD=\"6\"><DIL DIL=\"A\"><POR POR=\"b\"><PSK PSK=\"1\"/></POR></DIL></ODD></LHC>"
      << "<KBO BOD_DRUH=\"5\"><B S=\"1000.5$2000.25\"/></KBO>" << kTail;
  struct Case {
    int run;
    bool firstCompartment;  // read before the loader went
  };
  // Run 1 is the progress start, before anything is read, so not even the unit exists. By runs 2
  // and 3 the unit has been made, and what was read by then must stay in the model.
  for (const Case& c : {Case{1, false}, Case{2, true}, Case{3, true}}) {
    SCOPED_TRACE(c.run);
    // New for each case, otherwise the unit read in case 2 would still be found in case 3 and
    // prove nothing.
    model = MakeOwned<Tgis_ForestModel>();
    layers = MakeOwned<TOwnerEntity>();
    auto* tool = new TLHC_XMLLoader();
    OwnedUnlessFreed<TLHC_XMLLoader> owned(tool);
    tool->FileName = path;
    tool->SetLHCModel(model.get());
    tool->SetParcelModel(parcels.get());
    tool->SetLayers(layers.get());
    // Has to be set before DoIt, as the chosen run of messages takes place inside it. The loader
    // is then freed while its own method is still on the stack.
    AtMessageRun(services.pump, c.run, [tool] { tool->Free(); });
    tool->DoIt();
    EXPECT_EQ(model->FindLHC(611001) != nullptr, c.firstCompartment);
    EXPECT_EQ(Layer("PNT_SLU"), nullptr);
    // An object freed in the middle of its work is put off, not destroyed at once. Running the
    // outermost loop lets the deferred ones go, and the count of zero proves the loader did not
    // stay behind.
    services.pump.RunAsOutermostLoop();
    EXPECT_EQ(DeferredObjectCount(), 0u);
  }
}

// The area names ARE_DET, yet it lands in ARE_DETW. With no forest model set, the final colouring
// that would free that working layer does not take place, so the layer can be examined here.
TEST_F(PlanXmlReader, DetailAreasLandInTheWorkingLayerWithoutAModel) {
  auto tool = MakeOwned<TLHC_XMLLoader>();
  const std::string path = (dir_ / "plan.xml").string();
  std::ofstream(path, std::ios::binary) << kHead << "<KPO PLO_DRUH=\"1\" L_=\"ARE_DET\"><P>" << Ring(0, 0, 10)
                                        << "</P></KPO>" << kTail;
  tool->FileName = path;
  tool->SetLayers(layers.get());
  tool->DoIt();
  ASSERT_NE(Layer("ARE_DETW"), nullptr);
  EXPECT_EQ(Layer("ARE_DETW")->GetCount(), 1);
  EXPECT_TRUE(tool->NewFormat);
}

// The first area covers the group's square exactly and the second lies far off at 500, so the
// group must take 6 and 300 from the first. A group without storeys would otherwise get colour 15
// and mark 1, which shows that the storey rule was not applied.
TEST_F(PlanXmlReader, WorkingAreasGiveTheirColoursToTheStandGroups) {
  Run(std::string(kPath) + "<PSK PSK=\"1\"><P>" + Ring(0, 0, 100) + "</P></PSK>" + kPathEnd +
      "<KPO PLO_DRUH=\"110\" PLO_BARVA=\"6\" PLO_ZNACKA=\"300\"><P>" + Ring(0, 0, 100) + "</P></KPO>" +
      "<KPO PLO_DRUH=\"110\" PLO_BARVA=\"8\" PLO_ZNACKA=\"301\"><P>" + Ring(500, 500, 10) + "</P></KPO>");
  Tgis_PorostniSkupina* g = model->FindSkupina("1");
  ASSERT_NE(g, nullptr);
  // Two colours among the working areas: the storeys do not colour over them.
  EXPECT_EQ(g->Barva, 6);
  EXPECT_EQ(g->Znacka, 300);
  EXPECT_EQ(Layer("ARE_DETW"), nullptr);
}

// The sub-compartment is named by the digit 1, so its name is taken from the stand instead: stand
// c gives sub-compartment C in upper case, and the stand keeps its own c.
TEST_F(PlanXmlReader, DigitSubCompartmentMakesStandsSubCompartments) {
  Run("<LHC LHC_KOD=\"1\"><ODD ODD=\"3\"><DIL DIL=\"1\"><POR POR=\"c\"><PSK PSK=\"1\"/></POR></DIL></ODD></LHC>");
  EXPECT_EQ(model->GetDilec_Name(), "C");
  EXPECT_EQ(model->GetPorost_Name(), "c");
}

// The squares share the side where the second coordinate is 10. The file holds stand groups alone,
// with neither layer areas nor parcels, so the reader treats it as the old format and derives the
// lines from the outlines.
TEST_F(PlanXmlReader, DetailLinesAreDerivedInTheOldFormat) {
  auto tool = Run(std::string(kPath) + "<PSK PSK=\"1\"><P>" + Ring(0, 0, 10) + "</P></PSK><PSK PSK=\"2\"><P>" +
                  Ring(0, 10, 10) + "</P></PSK>" + kPathEnd);
  EXPECT_FALSE(tool->NewFormat);
  ASSERT_NE(Layer("LIN_DET"), nullptr);
  ASSERT_EQ(Layer("LIN_DET")->GetCount(), 2);
  auto* line = Layer("LIN_DET")->Children().at(0)->As<TMavelLineElement>();
  EXPECT_EQ(line->Druh, 1);
  EXPECT_NE(line->GetGeometry(), nullptr);
}

// Both parcels carry the same KATUZE_KOD, but only the first gives NAZEV. Kultura is 10, the value
// of DRUPOZ_KOD and not the 11 of DRUPOZ_LHP. The squares touch, and their lines go to LIN_PAR
// with fixed attributes, while no LIN_DET is made.
TEST_F(PlanXmlReader, ParcelPartsAndTheirLines) {
  auto tool = Run(
      "<P_KN_LHP KATUZE_KOD=\"600001\" NAZEV=\"Lhota\" PARCIS=\"12\" PARPOD=\"3\" DRUH=\"2\" VYMERA=\"1234\" "
      "ZMENA=\"Z\" DRUPOZ_KOD=\"10\" DRUPOZ_LHP=\"11\" POZNAMKA=\"pozn\" PUPFL_KN=\"A\" PUPFL_LHP=\"B\" LV=\"55\"><P>" +
      Ring(0, 0, 10) +
      "</P></P_KN_LHP>"
      "<P_KN_MIMOLHP KATUZE_KOD=\"600001\" PARCIS=\"13\" DRUH=\"1\"><P>" +
      Ring(0, 10, 10) + "</P></P_KN_MIMOLHP>");
  EXPECT_TRUE(tool->PAR);
  EXPECT_TRUE(tool->NewFormat);
  Tgis_Katastr* ku = parcels->FindKatastr(600001);
  ASSERT_NE(ku, nullptr);
  EXPECT_EQ(ku->GetPropertyText("Nazev"), "Lhota");
  ASSERT_NE(Layer("ARE_PAR"), nullptr);
  ASSERT_EQ(Layer("ARE_PAR")->GetCount(), 2);
  TElement* first = Layer("ARE_PAR")->Children().at(0);
  EXPECT_EQ(first->GetPropertyText("SuperID"), "1");
  EXPECT_EQ(first->GetPropertyText("Barva"), "9");
  EXPECT_EQ(first->GetPropertyText("Kultura"), "10");
  EXPECT_EQ(first->GetPropertyText("Zmena"), "Z");
  EXPECT_EQ(Layer("ARE_PAR")->Children().at(1)->GetPropertyText("Barva"), "4");  // outside, a negative number
  ASSERT_NE(Layer("LIN_PAR"), nullptr);
  EXPECT_EQ(Layer("LIN_PAR")->GetCount(), 2);
  auto* line = Layer("LIN_PAR")->Children().at(0)->As<TMavelLineElement>();
  EXPECT_EQ(line->Druh, 8210);
  EXPECT_EQ(line->Barva, -25600);
  EXPECT_EQ(line->Znacka, 17350);
  EXPECT_EQ(Layer("LIN_DET"), nullptr);
}

// A storey's age or a parcel number beyond what it can be is refused with
// the element's line, and the rest of the file is read.
TEST_F(PlanXmlReader, NumbersOutOfRangeAreRefusedWithTheirLine) {
  const std::string group = std::string(kPath) + "<PSK PSK=\"1\">" + Ring(0, 0, 10) + "\r\n";
  const std::string groupEnd = "</PSK>" + std::string(kPathEnd);
  const auto parcel = [](const char* element, const char* number, const char* kind) {
    return std::string("\r\n<") + element + " KATUZE_KOD=\"600001\" PARCIS=\"" + number + "\" DRUH=\"" + kind +
           "\"><P>" + Ring(0, 0, 10) + "</P></" + element + ">";
  };
  // The refused rows lie outside the range on either side, and the last row sits exactly on both
  // upper limits, 9999 and 2147483647, which must pass without a message. A refused parcel number
  // costs the whole parcel part, hence 0 parts.
  const struct {
    const char* what;
    std::string body;
    const char* refused;  // element, attribute and value; nullptr: none
    int parcelParts;
  } cases[] = {
      {"the greatest age", group + "<ETZ ETAZ=\"1\" VEK=\"2147483647\" ZAKM=\"8\"/>" + groupEnd,
       "prvek ETZ, VEK \"2147483647\" leží mimo rozsah 0 až 9999", 0},
      {"a negative age", group + "<ETZ ETAZ=\"1\" VEK=\"-20\" ZAKM=\"8\"/>" + groupEnd,
       "prvek ETZ, VEK \"-20\" leží mimo rozsah 0 až 9999", 0},
      {"the least parcel number", parcel("P_KN_LHP", "-2147483648", "1"),
       "prvek P_KN_LHP, PARCIS \"-2147483648\" leží mimo rozsah 0 až 2147483647", 0},
      {"a negative parcel number", parcel("P_KN_MIMOLHP", "-7", "2"),
       "prvek P_KN_MIMOLHP, PARCIS \"-7\" leží mimo rozsah 0 až 2147483647", 0},
      {"an age and a number within range",
       group + "<ETZ ETAZ=\"1\" VEK=\"9999\" ZAKM=\"8\"/>" + groupEnd + parcel("P_KN_LHP", "2147483647", "1"),
       nullptr, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The message list and the layers are shared by the cases, so both are reset. Otherwise an
    // earlier message would spoil the exact comparison.
    services.ui.shown.clear();
    layers = MakeOwned<TOwnerEntity>();
    auto tool = Run(c.body);
    const std::string path = (dir_ / "plan.xml").string();
    if (c.refused)
      EXPECT_EQ(Shown(), "Soubor " + path + ", řádek 4: " + c.refused + "; hodnota se nenačte.\n");
    else
      EXPECT_EQ(Shown(), "");
    // A refused value is a message, not a fault of the run: the fault text stays empty and reading
    // goes on.
    EXPECT_TRUE(tool->LastFault().empty());
    EXPECT_EQ(Layer("ARE_PAR") ? Layer("ARE_PAR")->GetCount() : 0, c.parcelParts);
  }
}

// The group still gets into the model, but its colour stays at the initial 0, because colouring
// belongs to the finishing steps that need layers.
TEST_F(PlanXmlReader, WithoutLayersNothingIsFinished) {
  Run(std::string(kPath) + "<PSK PSK=\"1\"><P>" + Ring(0, 0, 10) + "<ETZ VEK=\"50\" ZAKM=\"3\"/></P></PSK>" +
          kPathEnd,
      false);
  EXPECT_EQ(layers->GetCount(), 0);
  ASSERT_NE(model->FindSkupina("1"), nullptr);
  EXPECT_EQ(model->FindSkupina("1")->Barva, 0);
}

// The bytes are a complete file with its own prolog, and expected is a piece of the message that
// tells this fault from the others.
struct PlanFaultCase {
  const char* name;
  std::string bytes;
  const char* expected;
};

class PlanXmlFaults : public PlanXmlReader, public ::testing::WithParamInterface<PlanFaultCase> {};

TEST_P(PlanXmlFaults, OneReportWithFileAndLine) {
  Run(GetParam().bytes, true, false);
  // Exactly one message: a fault must not be followed by further ones that merely result from it.
  ASSERT_EQ(services.ui.shown.Total(), 1u) << Shown();
  EXPECT_NE(Shown().find("plan.xml, řádek "), std::string::npos) << Shown();
  EXPECT_NE(Shown().find(GetParam().expected), std::string::npos) << Shown();
}

// The elements are never closed, so the file is also cut off. With 400 levels the depth must be
// reported first, before the reader reaches the end.
std::string Nested(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += "<X>";
  return s;
}

// In the last case the byte E8 opens a three-byte sequence in UTF-8, but a quotation mark follows,
// so the bytes do not fit the declared encoding. In Windows-1250 the same byte would be a valid
// letter.
INSTANTIATE_TEST_SUITE_P(
    PlanXml, PlanXmlFaults,
    ::testing::Values(PlanFaultCase{"Cut", std::string(kHead) + "<LHC LHC_KOD=\"1\"><ODD ODD=\"2\">", "useknut"},
                      PlanFaultCase{"NotXml", "LHC;611001;Lesy\r\n", "XML"},
                      PlanFaultCase{"BadAttribute", std::string(kHead) + "<LHC LHC_KOD=1/>" + kTail, "atribut"},
                      PlanFaultCase{"DeepNesting", std::string(kHead) + Nested(400), "hluboko"},
                      PlanFaultCase{"Utf8Declared", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><X A=\"\xe8\"/>",
                                    "kódování"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlanXmlReader, CutFileKeepsWhatWasRead) {
  // The file breaks off inside the start tag of group 5. Group 4 was closed before that, so it
  // must remain with its outline.
  Run(std::string(kHead) + kPath + "<PSK PSK=\"4\"><P>" + Ring(0, 0, 10) + "</P></PSK><PSK PSK=\"5\"", true, false);
  EXPECT_NE(model->FindSkupina("4"), nullptr);
  EXPECT_NE(model->FindSkupina("4")->GetGeometry(), nullptr);
}

TEST_F(PlanXmlReader, Utf8FileIsReadAsDeclared) {
  // Passed as a whole file, since the usual head declares Windows-1250. The expected text is the
  // same UTF-8 literal, so the declared encoding must be followed and the letters must arrive
  // unchanged.
  Run("<?xml version=\"1.0\" encoding=\"UTF-8\"?><DATAISLH><KTO TEXT=\"Školní les\"><B S=\"1$1\"/></KTO></DATAISLH>",
      true, false);
  ASSERT_NE(Layer("TXT_TXT"), nullptr);
  EXPECT_EQ(Layer("TXT_TXT")->Children().at(0)->As<TMavelTextElement>()->GetGeometry()->As<TTextElement>()->Text,
            "Školní les");
  EXPECT_EQ(services.ui.shown.Total(), 0u) << Shown();
}

// No model or layers are set: the check of the file comes before they are needed, and DoIt reports
// the problem as a message and returns normally.
TEST_F(PlanXmlReader, MissingFileIsSaid) {
  auto tool = MakeOwned<TLHC_XMLLoader>();
  tool->FileName = (dir_ / "none.xml").string();
  tool->DoIt();
  EXPECT_NE(Shown().find("neexistuje"), std::string::npos);
}

}  // namespace
}  // namespace sulka
