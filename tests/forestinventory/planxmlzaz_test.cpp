// The state-forest parts of forest-plan XML: the step scripts that hand
// their layers back, the insertion of outlines and layers into a finished
// file, its repair and preparation, the state-forest stages of the export
// and the insertion of cartographic lines. The main tool's running of a
// script is stood in for by a router that hands each script's container
// back to the tool that sent the request.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/base/exceptions.h"
#include "core/elements/message.h"
#include "core/elements/owned.h"
#include "exchange/block/blockelements.h"
#include "forestdata/inventory/xml/planxmlexport.h"
#include "forestdata/inventory/xml/planxmlzaz.h"
#include "forestmodel/forestunits.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"
#include "script/xml/xmldocument.h"
#include "script/xml/xmlstream.h"
#include "support/platform/headlessservices.h"

namespace sulka {
namespace {

namespace fs = std::filesystem;

const std::string kShippedDtd = std::string(SULKA_SOURCE_DIR) + "/data/QAR/xml/ISLH.dtd";

// What each script hands back: the container (kept by the test) by the
// script's name, and the scripts asked for, in order.
std::map<std::string, TEntity*>& Deliveries() {
  // The map borrows its pointers; the fixture's kept vector owns the containers. It outlives a
  // single test, so the fixture clears it before and after each one.
  static std::map<std::string, TEntity*> d;
  return d;
}
std::vector<std::string>& ScriptsRun() {
  static std::vector<std::string> s;
  return s;
}

// The script that frees the tool that asked for it.
constexpr const char* kFreeingScript = "KONEC.zof";

// Takes over the message: it is freed at the end on each path, whether it asked for a script or
// not. Messages of other kinds are dropped and still reported as handled.
bool RunScriptBySender(TFenraMessage* msg) {
  auto* text = dynamic_cast<TFenraTextMessage*>(msg);
  if (text && msg->Message == CodeOf(MessageCode::RunScriptFile)) {
    ScriptsRun().push_back(text->Text);
    // Frees the sender while it is still inside its own DoIt, which is the situation that
    // AStepScriptThatFreesTheToolEndsTheWorkAndKeepsTheOldFile checks. No container is registered
    // under this name, so the casts of the sender below are not reached afterwards.
    if (text->Text == kFreeingScript)
      if (TElement* sender = msg->GetSender()) sender->Free();
    auto it = Deliveries().find(text->Text);
    // A script without a registered container is recorded but sets no work entity, so its step
    // gets no layer from here.
    if (it != Deliveries().end()) {
      if (auto* e = dynamic_cast<TExportLHCtoXML*>(msg->GetSender())) e->SetWorkEntity(it->second);
      if (auto* i = dynamic_cast<TInsertZAZToXML*>(msg->GetSender())) i->SetWorkEntity(it->second);
    }
  }
  msg->Free();
  return true;
}

// "ImportKOMScript" runs "KOM.zof".
std::string ScriptOf(std::string_view property) {
  // The 12 characters taken off are "Import" and "Script", six each: "ImportKOMScript" has 15,
  // which leaves 3 from position 6, "KOM". A name shorter than 12 would wrap the unsigned length.
  return std::string(property.substr(6, property.size() - 12)) + ".zof";
}

// x and y are the corner with the smallest coordinates. The four corners are given without closing
// the ring, and the plain pointer is meant to be handed on to a feature's geometry.
TAreaElement* Square(double x, double y, double side) {
  auto* a = new TAreaElement();
  for (auto [dx, dy] : {std::pair{0.0, 0.0}, {0.0, side}, {side, side}, {side, 0.0}}) a->AddXY(x + dx, y + dy);
  a->RecalculateBoundsFromCoords();
  return a;
}

class PlanXmlZaz : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name give each test a folder of its own, so tests can run side
    // by side.
    dir_ = fs::temp_directory_path() / ("sulka-planxmlzaz-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A folder left by an aborted run with the same process id would otherwise add stray files to
    // the directory listing checked below.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    // Replaces the router of the headless services, which the fixture's member has already set up
    // by the time SetUp runs.
    Services().Set<MessageRouterService>(&RunScriptBySender);
    // Both lists are static and would carry over from the test before.
    Deliveries().clear();
    ScriptsRun().clear();
    // Unit 312 with compartment 1 (sub-compartment a) and compartment 2.
    for (int odd : {1, 2}) {
      // Compartment 1 gets sub-compartment "a" and compartment 2 gets "b", matching the ODD and
      // DIL values in Plan(). A mismatch would stop the insertion with the message for an object
      // the map lacks.
      Tgis_PorostniSkupina* g = model->FindOrCreateSkupinaByPath(312, 1, odd, odd == 1 ? "a" : "b", "1", "1");
      g->SetGeometry(Square(-1000.0 - 100 * odd, -2000, 40));
      // The "actual" objects have to be those of the path just created, so their outlines are set
      // inside the loop, before the next path is made.
      model->GetActualDilec()->SetGeometry(Square(-1000.0 - 100 * odd, -2000, 40));
      model->GetActualOddeleni()->SetGeometry(Square(-1000.0 - 100 * odd, -2000, 50));
    }
    // The square reaches from -1300 to -800 in x and from -2100 to -1600 in y, so it encloses both
    // compartments.
    model->GetActualLHC()->SetGeometry(Square(-1300, -2100, 500));
  }
  void TearDown() override {
    // Cleared before the fixture's members go, because destroying the kept vector frees the
    // containers these pointers lead to.
    Deliveries().clear();
    fs::remove_all(dir_);
  }

  std::string Path(const char* name) const { return (dir_ / name).string(); }
  static void WriteFile(const std::string& path, const std::string& text) {
    // The temporary stream closes at the end of the statement, so the file is complete before a
    // tool opens it. Binary mode keeps the CR LF ends as given.
    std::ofstream(path, std::ios::binary) << text;
  }
  static std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static size_t Count(const std::string& s, const std::string& what) {
    size_t n = 0;
    for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
    return n;
  }
  // Joins the messages shown to the user, one per line. An empty result therefore means that the
  // run had nothing to complain about.
  std::string Shown() const {
    std::string all;
    for (const auto& t : services.ui.Texts()) all += t + "\n";
    return all;
  }
  // A container the script of that name hands back, with features of the
  // kinds given (lines, areas or points by the layer's class).
  TEntity* Delivered(const std::string& script, TEntity* container) {
    // The test keeps ownership and the tool just works with the pointer, so the same container can
    // serve several runs, as the loops over cases need.
    kept.push_back(Owned<TElement>(container));
    Deliveries()[script] = container;
    return container;
  }
  // Builds one two-point line feature for each kind, in the order given. Several expectations
  // count on one written element per matching feature.
  static TPolyLineCollection* Lines(const char* name, std::initializer_list<int> kinds) {
    auto* c = new TPolyLineCollection();
    c->SetName(name);
    for (int kind : kinds) {
      auto* f = new TMavelLineElement();
      f->Druh = static_cast<int16_t>(kind);
      auto* pl = new TPolyLineElement();
      pl->AddXY(-1, -2);
      pl->AddXY(-3, -4);
      // The bounds are worked out while the line is at hand, before the feature takes it as its
      // geometry.
      pl->RecalculateBoundsFromCoords();
      f->SetGeometry(pl);
      c->SetNextElement(f);
    }
    return c;
  }
  static TAreaCollection* Areas(const char* name, std::initializer_list<int> kinds) {
    auto* c = new TAreaCollection();
    c->SetName(name);
    for (int kind : kinds) {
      auto* f = new TMavelAreaElement();
      f->Druh = static_cast<int16_t>(kind);
      f->SetGeometry(Square(-10, -10, 5));
      c->SetNextElement(f);
    }
    return c;
  }
  static TPointCollection* Points(const char* name, std::initializer_list<int> kinds) {
    auto* c = new TPointCollection();
    c->SetName(name);
    for (int kind : kinds) {
      auto* f = new TMavelPointElement();
      f->Druh = static_cast<int16_t>(kind);
      auto* p = new TPointElement();
      p->SetMinX(-5);
      p->SetMinY(-6);
      f->SetGeometry(p);
      c->SetNextElement(f);
    }
    return c;
  }
  // Bundles several layers for scripts that deliver more than one, such as points and areas
  // together. The tools then pick the layers out by name.
  static TOwnerEntity* Folder(std::initializer_list<TElement*> children) {
    auto* e = new TOwnerEntity();
    for (TElement* c : children) e->SetNextElement(c);
    return e;
  }
  // A tool that is ready to run, with the model, the shipped DTD and a name for each script it
  // asks for. A test changes one setting on it to see that setting's effect; the source file has
  // to be written separately.
  Owned<TInsertZAZToXML> Inserter() {
    auto tool = MakeOwned<TInsertZAZToXML>();
    tool->GetDTD()->SetTemplateDTDFileName(kShippedDtd);
    tool->SetLevelSpaceString("**");
    tool->SetForestModel(model.get());
    for (const char* p : {"ImportLHCScript", "ImportKOMScript", "ImportVODScript", "ImportVRSScript", "ImportLSScript",
                          "ImportREVScript", "ImportKATScript", "ImportPARScript", "ImportSKPScript", "ImportZROScript",
                          "ImportHOPScript"})
      tool->SetPropertyText(p, ScriptOf(p));
    tool->SourceFileName = Path("zdroj.xml");
    tool->FileName = Path("cil.xml");
    return tool;
  }
  // A finished plan file of the unit as the export writes it.
  static std::string Plan(const std::string& beforeKbo = "") {
    // Each start tag that matters stands on its own line, since the insertion recognises objects
    // line by line. The text passed in lands between the last compartment and the KBO line.
    return "<?xml version=\"1.0\" encoding=\"Windows-1250\" ?>\r\n"
           "<?ISLH 3.1 LHP $ ?>\r\n"
           "<!DOCTYPE ZAZ SYSTEM \"zdroj.dtd\">\r\n"
           "<DATAISLH>\r\n"
           "  <LHC LHC_KOD=\"312\" LHC_NAZ=\"Vranov\">\r\n"
           "    <ODD ODD=\"1\">\r\n"
           "      <DIL DIL=\"a\">\r\n"
           "      </DIL>\r\n"
           "    </ODD>\r\n"
           "    <ODD ODD=\"2\">\r\n"
           "      <DIL DIL=\"b\">\r\n"
           "      </DIL>\r\n"
           "    </ODD>\r\n" +
           beforeKbo +
           "    <KBO BOD_ZNACKA=\"1\">\r\n"
           "      <KBO_OBRAZ>\r\n"
           "        <B S=\"1.000000$2.000000\"/>\r\n"
           "      </KBO_OBRAZ>\r\n"
           "    </KBO>\r\n"
           "  </LHC>\r\n"
           "</DATAISLH>\r\n";
  }

  ScopedHeadlessServices services;
  Owned<Tgis_ForestModel> model = MakeOwned<Tgis_ForestModel>();
  std::vector<Owned<TElement>> kept;
  fs::path dir_;
};

TEST(PlanXmlZazLines, LinesAreClassedByTheirFirstTagAndAttribute) {
  struct Case {
    const char* line;
    PlanLineKind kind;
    const char* value;
  };
  // The value is read just from the first attribute, so a unit line with LHC_NAZ in front is not
  // recognised. Tag names must match in full: ODD_OBRAZ is no compartment and ZAZ_X no
  // state-forest block. Kinds without an identifier leave the value empty even if the line has
  // attributes.
  const Case cases[] = {
      {"  <LHC LHC_KOD=\"312\" LHC_NAZ=\"x\">", PlanLineKind::Unit, "312"},
      {"<LHC\tLHC_KOD=\"7\">", PlanLineKind::Unit, "7"},
      {"  <LHC LHC_NAZ=\"x\" LHC_KOD=\"312\">", PlanLineKind::None, ""},
      {"    <ODD ODD=\"12\">", PlanLineKind::Compartment, "12"},
      {"    <ODD_OBRAZ>", PlanLineKind::None, ""},
      {"      <DIL DIL=\"a\" KATUZE_KOD=\"1\">", PlanLineKind::SubCompartment, "a"},
      {"      <DIL_OBRAZ>", PlanLineKind::None, ""},
      {"    <KBO BOD_ZNACKA=\"1\">", PlanLineKind::CartographicPoint, ""},
      {"    <CES>", PlanLineKind::Communication, ""},
      {"    <VRS VRS_DRUH=\"1\">", PlanLineKind::Boundary, ""},
      {"    <ZAZ>", PlanLineKind::StateForest, ""},
      {"    <ZAZ/>", PlanLineKind::StateForest, ""},
      {"    <ZAZ_X>", PlanLineKind::None, ""},
      {"    </ODD>", PlanLineKind::None, ""},
      {"bez značky", PlanLineKind::None, ""},
      {"<LH", PlanLineKind::None, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const PlanLine l = ClassifyPlanLine(c.line);
    EXPECT_EQ(l.kind, c.kind);
    EXPECT_EQ(l.value, c.value);
  }
}

TEST_F(PlanXmlZaz, InsertionPutsOutlinesAfterTheirStartTagsAndTheBlockBeforeTheFirstKbo) {
  WriteFile(Path("zdroj.xml"), Plan());
  // The kind sorts the lines into elements: 2100 becomes CES and 2200 becomes PRU. 9999 belongs to
  // neither and is left out, which the counts of one each below confirm.
  Delivered("KOM.zof", Lines("KOM", {2100, 2200, 9999}));
  // The area of kind 1 is dropped, so one RN is expected from two features.
  Delivered("VOD.zof", Folder({Lines("PTK", {3100}), Areas("RN", {3200, 1})}));
  Delivered("LS.zof", Folder({Points("B_LS", {7500}), Areas("P_LS", {7500})}));
  // ZRO is written whatever the kind, so three features give three elements.
  Delivered("ZRO.zof", Lines("ZRO", {1, 2, 3}));
  auto tool = Inserter();
  tool->DoIt();
  EXPECT_EQ(Shown(), "");
  const std::string out = ReadFile(Path("cil.xml"));
  // The outlines right after their objects' start tags, at their levels.
  EXPECT_NE(out.find("  <LHC LHC_KOD=\"312\" LHC_NAZ=\"Vranov\">\r\n  <LHC_OBRAZ>\r\n    <MP>\r\n"), std::string::npos)
      << out;
  // The outline goes in directly after the start tag's line and is indented like that tag, not one
  // level deeper.
  EXPECT_NE(out.find("    <ODD ODD=\"1\">\r\n    <ODD_OBRAZ>\r\n"), std::string::npos) << out;
  EXPECT_NE(out.find("      <DIL DIL=\"b\">\r\n      <DIL_OBRAZ>\r\n"), std::string::npos) << out;
  EXPECT_EQ(Count(out, "<DIL_OBRAZ>"), 2u);
  // The layers by kind: one CES, one PRU, one PTK, one RN, B_LS and P_LS,
  // three ZRO; all before the KBO line, which follows unchanged.
  EXPECT_EQ(Count(out, "<CES "), 1u);
  EXPECT_EQ(Count(out, "<PRU "), 1u);
  EXPECT_EQ(Count(out, "<RN "), 1u);
  EXPECT_EQ(Count(out, "<ZRO "), 3u);
  EXPECT_NE(out.find("<ML> <L>"), std::string::npos);
  // These four positions fix the order: communications, then the ZAZ block with the districts
  // inside it, then the old KBO line. The DTD check below depends on that order as well.
  EXPECT_LT(out.find("<CES"), out.find("<ZAZ>"));
  EXPECT_LT(out.find("<P_LS"), out.find("</ZAZ>"));
  EXPECT_LT(out.find("</ZAZ>"), out.find("    <KBO BOD_ZNACKA=\"1\">"));
  // Each script is asked for once and in this order, including those for which nothing was
  // registered.
  EXPECT_EQ(ScriptsRun(), (std::vector<std::string>{"LHC.zof", "KOM.zof", "VOD.zof", "VRS.zof", "LS.zof", "REV.zof",
                                                     "KAT.zof", "PAR.zof", "SKP.zof", "ZRO.zof", "HOP.zof"}));
  // The DTD beside it; the file answers it.
  EXPECT_TRUE(fs::exists(Path("cil.dtd")));
  // The function returns the list of faults it found, so an empty list means the file answers the
  // DTD.
  EXPECT_EQ(ValidateXmlAgainstDtd(Path("cil.xml"), Path("cil.dtd"), 3), std::vector<std::string>{});
  EXPECT_EQ(tool->LastGerror(), 0);
}

TEST_F(PlanXmlZaz, AnObjectThatHasItsOutlineAlreadyKeepsOne) {
  // The export wrote the unit's and the sub-compartments' outlines (the map
  // mode writes none for compartments); one point layer gives the KBO line.
  auto* body = Points("Body", {1});
  // The folder takes in the point layer and has to live until the exporter has run, as the
  // exporter is handed a plain pointer to it.
  Owned<TOwnerEntity> layers = MakeOwned<TOwnerEntity>();
  layers->SetNextElement(body);
  {
    auto exporter = MakeOwned<TExportLHCtoXML>();
    exporter->GetDTD()->SetTemplateDTDFileName(kShippedDtd);
    exporter->SetLevelSpaceString("**");
    exporter->FileName = Path("zdroj.xml");
    exporter->ISLH_version = "3.1";
    exporter->SetForestModel(model.get());
    exporter->SetLayers(layers.get());
    // Names the layer whose points become KBO elements; without a KBO line the insertion would
    // have no place for its block.
    exporter->KBONames = "Body";
    exporter->DoIt();
  }
  const std::string exported = ReadFile(Path("zdroj.xml"));
  // These checks secure the starting point. If the exported file had no outlines, finding a single
  // one after the insertion would prove nothing.
  ASSERT_EQ(Count(exported, "<LHC_OBRAZ>"), 1u) << exported;
  ASSERT_EQ(Count(exported, "<DIL_OBRAZ>"), 2u);
  ASSERT_EQ(Count(exported, "<KBO "), 1u);
  // A file of our own whose first compartment has its outline, left open
  // (GERROR) when it was written, and the second none.
  std::string own = Plan();
  // The compartment's line is 19 characters long: 4 blanks, 13 for the tag and 2 for the line end.
  // The outline therefore goes in at the start of the following line.
  own.insert(own.find("    <ODD ODD=\"1\">\r\n") + 19, "    <ODD_OBRAZ>\r\nGERROR    </ODD_OBRAZ>\r\n");
  struct Case {
    const char* name;
    std::string source;
    size_t gerror;  // GERROR markers in the result
  };
  // In the second case the GERROR text belongs to the outline already there, so finding it once
  // afterwards shows that the outline was kept and not written anew.
  const Case cases[] = {{"exported with its outlines", exported, 0}, {"one compartment with its own", own, 1}};
  // The export wrote an empty ZAZ element too: the layers join it, the
  // communications go before it.
  ASSERT_EQ(Count(exported, "<ZAZ>"), 1u);
  Delivered("KOM.zof", Lines("KOM", {2100}));
  Delivered("LS.zof", Folder({Points("B_LS", {7500}), Areas("P_LS", {7500})}));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    services.ui.Clear();
    WriteFile(Path("zdroj.xml"), c.source);
    // A new tool for each case, so nothing remembered from the first file can influence the
    // second.
    auto tool = Inserter();
    tool->DoIt();
    EXPECT_EQ(Shown(), "");
    const std::string out = ReadFile(Path("cil.xml"));
    EXPECT_EQ(Count(out, "<LHC_OBRAZ>"), 1u) << out;
    // Reached in two ways: the exported file has none and gets both, while the other file keeps
    // its one and gets the second.
    EXPECT_EQ(Count(out, "<ODD_OBRAZ>"), 2u) << out;
    EXPECT_EQ(Count(out, "<DIL_OBRAZ>"), 2u) << out;
    EXPECT_EQ(Count(out, "GERROR"), c.gerror);
    // The exported file brings an empty ZAZ that must be filled and not doubled; the other has
    // none, so one is created.
    EXPECT_EQ(Count(out, "<ZAZ>"), 1u);
    EXPECT_EQ(Count(out, "<CES "), 1u);
    EXPECT_EQ(Count(out, "<P_LS "), 1u);
    EXPECT_LT(out.find("<CES "), out.find("<ZAZ>"));
    EXPECT_LT(out.find("<ZAZ>"), out.find("<P_LS "));
    // libxml2's check against the DTD written beside it.
    EXPECT_EQ(ValidateXmlAgainstDtd(Path("cil.xml"), Path("cil.dtd"), 3), std::vector<std::string>{});
  }
}

TEST_F(PlanXmlZaz, InsertionEdgeCases) {
  struct Case {
    const char* name;
    std::string source;
    const char* message;     // shown, empty for none
    bool written;            // the target replaced
    std::function<void(const std::string&)> check;
  };
  std::string otherFirst = Plan();
  // The replaced text is 30 characters long, 13 for the code, a blank and 16 for the name. The new
  // text holds the same two attributes in reverse order.
  otherFirst.replace(otherFirst.find("LHC_KOD=\"312\" LHC_NAZ=\"Vranov\""), 30, "LHC_NAZ=\"Vranov\" LHC_KOD=\"312\"");
  std::string noKbo = Plan();
  // Cuts from the KBO line up to the unit's end tag, so the file stays well formed but has no
  // place to insert the block.
  noKbo.erase(noKbo.find("    <KBO"), noKbo.find("  </LHC>") - noKbo.find("    <KBO"));
  std::string unknownOdd = Plan();
  unknownOdd.replace(unknownOdd.find("ODD=\"2\""), 7, "ODD=\"7\"");
  std::string unknownUnit = Plan();
  // The first "312" in the plan is the unit's code, so nothing else in the file changes.
  unknownUnit.replace(unknownUnit.find("312"), 3, "999");
  const Case cases[] = {
      {"another attribute before LHC_KOD", otherFirst, "", true,
       [](const std::string& out) {
         // The unit's line is not recognised without its code in front, so its outline is skipped,
         // yet the compartments below it still get theirs.
         EXPECT_EQ(Count(out, "<LHC_OBRAZ>"), 0u);
         EXPECT_EQ(Count(out, "<ODD_OBRAZ>"), 2u);
       }},
      {"no KBO line", noKbo, "", true,
       [](const std::string& out) {
         EXPECT_EQ(Count(out, "<DIL_OBRAZ>"), 2u);
         // The block goes in before the first KBO line, so a file without one gets the outlines
         // but no ZAZ element.
         EXPECT_EQ(Count(out, "<ZAZ>"), 0u);
       }},
      {"a compartment the map lacks", unknownOdd, "Osudná chyba! Oddelení 7 v modelu není!", false, nullptr},
      {"a unit the map lacks", unknownUnit, "Osudná chyba! LHC 999 v modelu není!", false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    services.ui.Clear();
    WriteFile(Path("zdroj.xml"), c.source);
    // An older target with known content shows whether a run replaced the file or left it alone.
    WriteFile(Path("cil.xml"), "starý\r\n");
    auto tool = Inserter();
    tool->DoIt();
    EXPECT_EQ(Shown(), c.message[0] ? std::string(c.message) + "\n" : "");
    const std::string out = ReadFile(Path("cil.xml"));
    if (!c.written) {
      // A stopped run leaves the older file, not a cut one.
      EXPECT_EQ(out, "starý\r\n");
      // The stopped cases have no check function, and calling an empty std::function would throw.
      continue;
    }
    c.check(out);
  }
}

TEST_F(PlanXmlZaz, TheChecksBeforeARunSayWhatIsMissing) {
  WriteFile(Path("zdroj.xml"), Plan());
  struct Case {
    const char* name;
    // Breaks one thing on an otherwise complete tool, so the single message expected can be traced
    // to that one setting.
    std::function<void(TInsertZAZToXML&)> spoil;
    const char* message;
  };
  const Case cases[] = {
      {"no model", [](TInsertZAZToXML& t) { t.SetForestModel(nullptr); }, "ForestModel missing!"},
      {"no outline in the DTD", [](TInsertZAZToXML& t) { t.GetDTD()->LoadDTDText("<!ELEMENT DATAISLH (LHC)>\n"); },
       "DTD Error!"},
      {"no source", [this](TInsertZAZToXML& t) { t.SourceFileName = Path("chybí.xml"); }, "Source XML missing!"},
      {"no KOM script", [](TInsertZAZToXML& t) { t.ImportKOMScript.clear(); }, "ImportKOMScript není definován!"},
      {"no HOP script", [](TInsertZAZToXML& t) { t.ImportHOPScript.clear(); }, "ImportHOPScript není definován!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    services.ui.Clear();
    auto tool = Inserter();
    c.spoil(*tool);
    tool->DoIt();
    // The whole text is compared, so a second message after the first would fail the case too.
    EXPECT_EQ(Shown(), std::string(c.message) + "\n");
    // The checks come before the target is opened, so a refused run leaves no file behind.
    EXPECT_FALSE(fs::exists(Path("cil.xml")));
  }
}

TEST_F(PlanXmlZaz, TheSourceMayBeTheTargetItself) {
  WriteFile(Path("cil.xml"), Plan());
  auto tool = Inserter();
  // Inserter() already has this path as its target, so reading and writing now concern the same
  // file.
  tool->SourceFileName = Path("cil.xml");
  tool->DoIt();
  const std::string out = ReadFile(Path("cil.xml"));
  EXPECT_EQ(Count(out, "<ODD_OBRAZ>"), 2u);
  // The closing tag shows that the source was read to its end and not cut off by opening the
  // target.
  EXPECT_NE(out.find("</DATAISLH>"), std::string::npos);
}

TEST_F(PlanXmlZaz, RepairReplacesWhatLiesBetweenTheFirstCesAndTheFirstVrs) {
  // The CES and PTK elements lie in the range to be replaced. The VRS element marks its end and
  // has to stay.
  const std::string old =
      "    <CES CES_DRUH=\"2100\">\r\n      <CES_OBRAZ>\r\n      </CES_OBRAZ>\r\n    </CES>\r\n"
      "    <PTK PTK_DRUH=\"3100\">\r\n    </PTK>\r\n"
      "    <VRS VRS_DRUH=\"5100\">\r\n    </VRS>\r\n";
  WriteFile(Path("zdroj.xml"), Plan(old));
  Delivered("KOM.zof", Lines("KOM", {2100, 2100}));
  auto tool = Inserter();
  tool->RepairVODKOM = true;
  tool->DoIt();
  EXPECT_EQ(Shown(), "");
  const std::string out = ReadFile(Path("cil.xml"));
  // The old CES gives way to the two delivered ones. The old PTK goes as well, although no script
  // delivers a new one.
  EXPECT_EQ(Count(out, "<CES "), 2u);
  EXPECT_EQ(Count(out, "<PTK"), 0u);
  // Everything else line for line.
  std::string expected = Plan(old);
  // The range runs from the start of the first CES line up to the start of the first VRS line,
  // indentation included.
  const size_t from = expected.find("    <CES"), to = expected.find("    <VRS");
  const std::string kept = expected.substr(0, from);
  EXPECT_EQ(out.substr(0, kept.size()), kept);
  EXPECT_NE(out.find(expected.substr(to)), std::string::npos);
  // A repair writes just the plan file, whereas the full insertion puts a DTD beside it.
  EXPECT_FALSE(fs::exists(Path("cil.dtd")));

  services.ui.Clear();
  // This plan has neither a CES nor a VRS line, so there is no range to replace.
  WriteFile(Path("zdroj.xml"), Plan());
  auto again = Inserter();
  again->RepairVODKOM = true;
  again->DoIt();
  EXPECT_EQ(Shown(), "Nebyly nalezeny vrstvy VOD KOM nebo VRS - Tohle asi nebude XML pro ZUD, že?!\n");
  // The target held the repaired file from the first run. Equality with the source shows that it
  // was written again as an unchanged copy, despite the message.
  EXPECT_EQ(ReadFile(Path("cil.xml")), Plan());
}

TEST_F(PlanXmlZaz, PreparationWithTheDistrictsAloneWritesOnlyThem) {
  Delivered("LS.zof", Folder({Points("B_LS", {7500}), Areas("P_LS", {7500, 7500})}));
  Delivered("PAR.zof", Folder({Areas("P_PAR", {8210})}));
  // Built without Inserter(), since a preparation starts a new file and needs neither a source nor
  // a forest model.
  auto tool = MakeOwned<TInsertZAZToXML>();
  tool->GetDTD()->SetTemplateDTDFileName(kShippedDtd);
  tool->FileName = Path("pripraveny.xml");
  tool->ISLH_version = "3.1";
  tool->ImportLSScript = "LS.zof";
  tool->ImportPARScript = "PAR.zof";
  tool->Preparing = true;
  // The districts are the one part switched on. PAR has both a script and a container registered,
  // yet must be neither asked for nor written.
  tool->Pre_LS = true;
  tool->LHC_KOD = 312;
  tool->LHC_NAZ = "Vranov & spol.";
  tool->DoIt();
  EXPECT_EQ(Shown(), "");
  const std::string out = ReadFile(Path("pripraveny.xml"));
  // Compared as the start of the file. The DTD name in the DOCTYPE line is taken from the target's
  // name, pripraveny.
  EXPECT_EQ(out.rfind("<?xml version=\"1.0\" encoding=\"Windows-1250\" ?>\r\n<?ISLH 3.1 LHP $ ?>\r\n"
                      "<!DOCTYPE ZAZ SYSTEM \"pripraveny.dtd\">\r\n<DATAISLH>\r\n",
                      0),
            0u)
      << out;
  EXPECT_NE(out.find("LHC_KOD=\"312\""), std::string::npos);
  EXPECT_NE(out.find("LHC_NAZ=\"Vranov &amp; spol.\""), std::string::npos);
  EXPECT_EQ(Count(out, "<B_LS "), 1u);
  EXPECT_EQ(Count(out, "<P_LS "), 2u);
  EXPECT_EQ(Count(out, "<P_PAR"), 0u);
  EXPECT_EQ(ScriptsRun(), std::vector<std::string>{"LS.zof"});
  EXPECT_EQ(ValidateXmlAgainstDtd(Path("pripraveny.xml"), Path("pripraveny.dtd"), 3), std::vector<std::string>{});

  // The flags whose scripts are missing say so.
  services.ui.Clear();
  // The same tool runs a second time with one more part switched on but its script name emptied.
  tool->Pre_PAR = true;
  tool->ImportPARScript.clear();
  tool->DoIt();
  EXPECT_EQ(Shown(), "ImportPARScript není definován!\n");
}

TEST_F(PlanXmlZaz, TheExportWritesTheStateForestStagesFromTheScripts) {
  // This container and the PRU one below each hold a line of both kinds. One CES and one PRU are
  // expected in stage 4, so each container gives up just one of its two lines.
  Delivered("KOM.zof", Lines("KOM", {2100, 2200}));
  Delivered("PRU.zof", Lines("PRU", {2200, 2100}));
  // The layer's name is in small letters here and is still found as PTK, so the lookup ignores
  // case.
  Delivered("VOD.zof", Folder({Lines("ptk", {3100}), Areas("RN", {3200})}));
  Delivered("LS.zof", Folder({Points("B_LS", {1}), Areas("P_LS", {1})}));
  Delivered("REV.zof", Areas("REV", {7600}));
  Delivered("ZRO.zof", Lines("ZRO", {5, 6}));
  struct Case {
    int stage;
    const char* lhc;  // the start of the unit's start tag
    std::vector<std::pair<const char*, size_t>> counts;
  };
  // Stage 1 writes the district areas but not the district points, although one script delivers
  // both. The hex escapes in the name end before the t and the quote, as neither is a hexadecimal
  // digit.
  const Case cases[] = {
      {1, "<LHC LHC_KOD=\"77\" LHC_KOD_ID=\"\" LHC_NAZ=\"St\xe1tn\xed\"",  // in code page 1250
       {{"<CES ", 0}, {"<B_LS ", 0}, {"<P_LS ", 1}, {"<REV ", 0}, {"<ZRO ", 0}}},
      {4, "<LHC ",
       {{"<CES ", 1}, {"<PRU ", 1}, {"<PTK ", 1}, {"<RN ", 1}, {"<B_LS ", 1}, {"<P_LS ", 1}, {"<REV ", 1}, {"<ZRO ", 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stage);
    auto tool = MakeOwned<TExportLHCtoXML>();
    tool->GetDTD()->SetTemplateDTDFileName(kShippedDtd);
    tool->FileName = Path("zaz.xml");
    tool->SetForestModel(model.get());
    tool->ZAZ = true;
    tool->ZAZ_ETAPA = c.stage;
    // The code and name are set on the tool, and in stage 1 they are what the unit's start tag
    // must show, not the 312 of the model.
    tool->LHC_KOD = 77;
    tool->LHC_NAZ = "Státní";
    for (const char* p : {"ImportKOMScript", "ImportPRUScript", "ImportVODScript", "ImportLSScript", "ImportREVScript",
                          "ImportPARScript", "ImportSKPScript", "ImportZROScript"})
      tool->SetPropertyText(p, ScriptOf(p));
    tool->DoIt();
    EXPECT_EQ(Shown(), "");
    const std::string out = ReadFile(Path("zaz.xml"));
    // The bytes are compared as they stand in the file, so the name must already be in code page
    // 1250 and not in UTF-8.
    EXPECT_NE(out.find(c.lhc), std::string::npos) << out;
    for (const auto& [what, n] : c.counts) EXPECT_EQ(Count(out, what), n) << what;
    EXPECT_EQ(ValidateXmlAgainstDtd(Path("zaz.xml"), Path("zaz.dtd"), 3), std::vector<std::string>{});
    const std::string summary = tool->GetPropertyText("Souhrn");
    EXPECT_NE(summary.find("obsah od kořenového prvku DATAISLH odpovídá DTD zaz.dtd"), std::string::npos) << summary;
    // The summary must not also report a mismatch, which it would do with this word.
    EXPECT_EQ(summary.find("NEODPOVÍDÁ"), std::string::npos) << summary;
  }
}

// A step script that frees the tool ends the work with a message; the file
// written before stays as it was and nothing is left beside it.
TEST_F(PlanXmlZaz, AStepScriptThatFreesTheToolEndsTheWorkAndKeepsTheOldFile) {
  WriteFile(Path("zdroj.xml"), Plan());
  struct Case {
    const char* name;
    std::function<TTool*()> make;  // the tool, its target cil.xml
  };
  // Returns a factory rather than a tool, because each tool is destroyed in its run and must be
  // made just before it. The captured step name is a string literal, so keeping the pointer is
  // enough.
  auto exporter = [this](int stage, const char* step) {
    return [this, stage, step]() -> TTool* {
      auto* t = new TExportLHCtoXML();
      t->GetDTD()->SetTemplateDTDFileName(kShippedDtd);
      t->FileName = Path("cil.xml");
      t->SetForestModel(model.get());
      t->ZAZ = true;
      t->ZAZ_ETAPA = stage;
      for (const char* p : {"ImportLHCScript", "ImportKOMScript", "ImportLSScript", "ImportZROScript"})
        t->SetPropertyText(p, ScriptOf(p));
      // Comes after the loop, so it overrides the ordinary script name for that one step.
      t->SetPropertyText(step, kFreeingScript);
      return t;
    };
  };
  auto inserter = [this](const char* step) {
    return [this, step]() -> TTool* {
      // Ownership is given up here: the script frees the tool, and an Owned still holding it would
      // free it a second time.
      TInsertZAZToXML* t = Inserter().release();
      t->SetPropertyText(step, kFreeingScript);
      return t;
    };
  };
  // The steps cover the first, a middle and the last stage of the work, because the tool may
  // vanish after part of the output has already been written.
  const Case cases[] = {
      {"the export's unit step", exporter(4, "ImportLHCScript")},
      {"the export's first layer step", exporter(4, "ImportKOMScript")},
      {"the export's last layer step", exporter(4, "ImportZROScript")},
      {"the insertion's unit step", inserter("ImportLHCScript")},
      {"the insertion's layer step", inserter("ImportLSScript")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(Path("cil.xml"), "dřívější obsah");
    TTool* tool = c.make();
    // Taken before the run, as the tool must not be touched once the script has freed it.
    const int32_t handle = tool->Handle();
    try {
      tool->DoIt();
      ADD_FAILURE() << "the work went on";
    } catch (const Exception& e) {
      // The text names the script that ended the tool and says that the former output is
      // unchanged, which the checks below confirm on disk.
      EXPECT_EQ(std::string(e.what()), std::string("Export do XML přerušen: skript ") + kFreeingScript +
                                           " ukončil exportující nástroj. Dosavadní výstupní soubor zůstal beze změny.");
    }
    // The handle no longer leads to an element, which shows that the tool was really freed without
    // using its pointer.
    EXPECT_EQ(ElementByHandle(handle), nullptr);
    EXPECT_EQ(ReadFile(Path("cil.xml")), "dřívější obsah");
    // No half-written file stays beside it (the DTD the export's prolog
    // puts there may).
    std::vector<std::string> files;
    for (const auto& f : fs::directory_iterator(dir_))
      if (f.path().filename() != "cil.dtd") files.push_back(f.path().filename().string());
    // A directory is listed in no particular order, so the names are sorted before the comparison.
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"cil.xml", "zdroj.xml"}));
  }
}

TEST_F(PlanXmlZaz, InsertKloPutsTheLinesBeforeTheFirstKloLine) {
  auto* cesty = Lines("@Cesty", {2100, 3100});
  Owned<TOwnerEntity> layers = MakeOwned<TOwnerEntity>();
  layers->SetNextElement(cesty);
  // Three lines, with several tags on each. The line that starts with KLO is the third, so the new
  // lines have to go in after the second.
  const std::string source =
      "<?xml version=\"1.0\" encoding=\"Windows-1250\" ?>\r\n<DATAISLH><LHC LHC_KOD=\"1\">\r\n"
      "<KLO L_=\"stará\"><KLO_OBRAZ><L><B S=\"1$2\"/></L></KLO_OBRAZ></KLO>\r\n</LHC></DATAISLH>\r\n";
  WriteFile(Path("zdroj.xml"), source);
  // The insertion looks for the DTD beside the source, under the source's name with the extension
  // dtd.
  fs::copy_file(kShippedDtd, Path("zdroj.dtd"));
  struct Case {
    const char* name;
    std::function<void(TExportLHCtoXML&)> set;
    const char* message;
  };
  const Case cases[] = {
      {"inserted", [](TExportLHCtoXML&) {}, ""},
      {"no source", [this](TExportLHCtoXML& t) { t.SourceFileName = Path("chybí.xml"); },
       "Zdroj {dir}/chybí.xml neexistuje!"},
      {"no DTD beside it", [this](TExportLHCtoXML& t) {
         WriteFile(Path("bez.xml"), "<A/>\r\n");
         t.SourceFileName = Path("bez.xml");
       },
       "DTD {dir}/bez.dtd neexistuje!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    services.ui.Clear();
    // Without this, the file from the first case would still be there and the check that a refused
    // run writes nothing would fail.
    fs::remove(Path("cil.xml"));
    auto tool = MakeOwned<TExportLHCtoXML>();
    tool->InsertKLO = true;
    tool->SetLevelSpaceString("**");
    tool->SourceFileName = Path("zdroj.xml");
    tool->FileName = Path("cil.xml");
    tool->SetLayers(layers.get());
    // The first name matches no layer and is passed over without a message. The second finds
    // "@Cesty" although the case differs.
    tool->KLONames = "chybí,@CESTY";
    c.set(*tool);
    tool->DoIt();
    std::string message = c.message;
    // The folder is known only at run time, so the expected message carries a placeholder that is
    // filled in here.
    if (size_t at = message.find("{dir}"); at != std::string::npos) message.replace(at, 5, dir_.string());
    EXPECT_EQ(Shown(), message.empty() ? "" : message + "\n");
    if (!message.empty()) {
      EXPECT_FALSE(fs::exists(Path("cil.xml")));
      continue;
    }
    const std::string out = ReadFile(Path("cil.xml"));
    // Between the second and the third line, at level 2, the old line after them.
    const size_t second = out.find("<DATAISLH>");
    // The leading @ of the layer's name is left out of the attribute. Level 2 at two blanks each
    // gives the four blanks in front.
    const size_t inserted = out.find("    <KLO L_=\"Cesty\"");
    const size_t old = out.find("<KLO L_=\"stará\">");
    EXPECT_LT(second, inserted);
    EXPECT_LT(inserted, old);
    // Two inserted and the old one. Both kinds are written, so unlike the CES and PRU layers this
    // one is not sorted by kind.
    EXPECT_EQ(Count(out, "<KLO "), 3u);
    // The last 19 characters are the two end tags, 6 and 11 long, and the line end, so the rest of
    // the source was copied to its end.
    EXPECT_EQ(out.substr(out.size() - 19), "</LHC></DATAISLH>\r\n");
    EXPECT_TRUE(fs::exists(Path("cil.dtd")));
  }
}

}  // namespace
}  // namespace sulka
