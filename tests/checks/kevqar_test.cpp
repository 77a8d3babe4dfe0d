// The forest map against a Kev 98 unit: small units written for each case,
// a forest model of stand groups with area geometries, and the result tree,
// the consistency and the protocol lines the check gives.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "checks/framework/kevqar.h"
#include "core/base/paths.h"
#include "core/commands/commandline.h"
#include "core/elements/message.h"
#include "core/elements/messagecodes.h"
#include "core/elements/owned.h"
#include "core/elements/propertytext.h"
#include "core/tools/world.h"
#include "forestdata/codelists/codes/databaseclass.h"
#include "forestdata/inventory/unit/lesnicelek.h"
#include "forestdata/inventory/unit/programfolder.h"
#include "forestmodel/forestunits.h"
#include "geometry/geometryclasses.h"
#include "platform/services.h"
#include "support/core/protocoltexts.h"
#include "support/core/scriptworld.h"
#include "support/forestinventory/kevunit.h"
#include "support/forestinventory/transfermap.h"
#include "support/platform/headlessservices.h"

namespace sulka {
namespace {

namespace fs = std::filesystem;
using testing::HectareRect;
using testing::KeepProtocolText;
using testing::ProtocolTexts;

constexpr int kLhc = 611001;  // the unit number WriteKevAreaUnit gives

// A stand group of the map: its place, name, measured and official area
// (hectares) and quality class.
struct MapGroup {
  // The cases fill this struct by position, so the order of the members is part of every table
  // below: {2, "b", "1", "900", 0.1, 0.1} leaves KvalP at 1.
  int Odd = 1;
  std::string Dil = "a";
  std::string Por = "1";
  std::string Name;
  double Plocha = 1;
  double Vymera = 1;
  int KvalP = 1;
};

// What a run gave: the lines of each list (a mismatch element's name
// followed by its lines), the consistency and the protocol.
struct Outcome {
  std::vector<std::string> MissingInMap;
  std::vector<std::string> Mismatches;
  std::vector<std::string> MissingInKev;
  // Run sets this before it looks for the tree, so it is filled even when a run ends without one.
  int32_t Consistency = -1;
};

// A null list and one with no children both give an empty vector, so an expected {} does not tell
// an absent list from an empty one.
std::vector<std::string> Names(TElement* list) {
  std::vector<std::string> out;
  if (TEntity* e = list ? list->AsEntity() : nullptr)
    for (TElement* c : e->Children()) out.push_back(c->GetName());
  return out;
}

class KevQarTest : public ::testing::Test {
 protected:
  // The protocol texts and the folder settings live outside the fixture, so they are cleared or
  // set anew for each test. The map model, the layer and the check hang under the world's data
  // holder, and the names LHC and DET are the ones the script test uses to reach them.
  void SetUp() override {
    Services().Set<MessageRouterService>(&KeepProtocolText);
    ProtocolTexts().clear();
    SetInventoryProgramFolder(folders.Root() + "/");
    WriteKevCodeLists(folders.Codes());
    WriteKevOpenCodeLists(folders.Codes());
    SetCodeListFolder(folders.Codes());
    forest = new Tgis_ForestModel();
    forest->SetName("LHC");
    sw.data->SetNextElement(forest);
    det = new TRectEntity();
    det->SetName("DET");
    sw.data->SetNextElement(det);
    check = new TCHeck_KEV_QAR();
    sw.data->SetNextElement(check);
    check->SetForestModel(forest);
    check->SetDETLayer(det);
    check->KEVDirectory = folders.Data();
  }
  // Both folders are global settings; left alone they would go on naming this test's folders after
  // the fixture is gone.
  void TearDown() override {
    SetCodeListFolder("");
    SetInventoryProgramFolder("");
  }

  // Each call writes to the same folders, so a loop over cases can change the inventory without
  // touching KEVDirectory.
  void Inventory(const std::vector<KevAreaElement>& elements) {
    WriteKevAreaUnit(folders.Data(), folders.Phs(), elements, {{1, "Revír"}});
  }
  // Puts one group in two places: in the forest model under its path, and in the DET layer. Plocha
  // becomes the size of the rectangle, while Vymera and KvalP are stored on it as fixed values,
  // which lets a case make the measured and the official area differ. KvalP must fit in a byte.
  Tgis_PorostniSkupina* Map(const MapGroup& g, int lhc = kLhc) {
    Tgis_PorostniSkupina* group = forest->FindOrCreateSkupinaByPath(lhc, 1, g.Odd, g.Dil, g.Por, g.Name);
    TAreaElement* area = HectareRect(g.Plocha, nextX, 0);
    // Each rectangle starts 200 further right than the last, so groups made one after another do
    // not share a place.
    nextX += 200;
    area->SetFixedArea(g.Vymera);
    area->SetFixedAreaIndex(static_cast<uint8_t>(g.KvalP));
    group->SetGeometry(area);
    det->SetNextElement(group);
    return group;
  }
  // Boxes of earlier runs are cleared first, so the texts read afterwards belong to this run. The
  // pump then handles the messages still queued, before the output is read.
  Outcome Run() {
    services.ui.Clear();
    check->DoIt();
    services.pump.ProcessMessages();
    Outcome o;
    o.Consistency = check->Consistency;
    TEntity* tree = check->GetOutput() ? check->GetOutput()->AsEntity() : nullptr;
    // A run refused for bad input makes no tree; the caller then gets the consistency and three
    // empty lists.
    if (!tree) return o;
    o.MissingInMap = Names(tree->FindElementByName(TCHeck_KEV_QAR::kMissingInMap));
    if (TEntity* m = tree->FindElementByName(TCHeck_KEV_QAR::kMismatches)->AsEntity())
      for (TElement* item : m->Children()) {
        // The two levels are flattened into one vector: " Props 1 a 1 1a" is followed by its own
        // lines, such as "  PLOCHA Q:1,26 K:1,2", and then by the next element.
        o.Mismatches.push_back(item->GetName());
        for (const std::string& line : Names(item)) o.Mismatches.push_back(line);
      }
    o.MissingInKev = Names(tree->FindElementByName(TCHeck_KEV_QAR::kMissingInKev));
    return o;
  }
  // Collects the inventory units still standing directly in the object model. An empty result
  // after a run shows that the check took its unit away again. The vector is a copy, so a caller
  // may free the units while looping over it.
  std::vector<TLesniCelek*> Units() {
    std::vector<TLesniCelek*> units;
    for (TElement* e : sw.world->GetObjectModel()->Children())
      if (auto* u = e ? e->As<TLesniCelek>() : nullptr) units.push_back(u);
    return units;
  }

  // Members are built in this order and destroyed in reverse, so the headless services are there
  // before the world and outlast it.
  ScopedHeadlessServices services;
  testing::ScriptWorld sw;
  KevSourceFolders folders;
  // These three point at elements handed to the world's data holder; the fixture does not delete
  // them itself.
  Tgis_ForestModel* forest = nullptr;
  TRectEntity* det = nullptr;
  TCHeck_KEV_QAR* check = nullptr;
  double nextX = 0;
};

// The small inventory of most cases: compartment 1 with two stand groups,
// compartment 2 with one and two treeless areas numbered 900 and 901.
std::vector<KevAreaElement> SmallUnit() {
  // Five records, so with nothing else wrong each single miss takes 20 from the consistency. A
  // missing 'S' record is reported with the prefix PSK, a 'B' record with BZL.
  return {{1, "a", "1", 'S', "1a", 1.2}, {1, "a", "1", 'S', "2", 0.5}, {2, "b", "1", 'S', "1", 0.8},
          {2, "b", "1", 'B', "900", 0.1}, {2, "b", "1", 'B', "901", 0.1}};
}

struct Case {
  const char* what;
  std::vector<KevAreaElement> inventory;
  std::vector<MapGroup> map;
  // Runs after the loop has put the options back to their base values, so a case names just what
  // it changes.
  std::function<void(TCHeck_KEV_QAR&)> settings;
  Outcome expected;
};

TEST_F(KevQarTest, ResultTreeOfSmallModels) {
  const std::vector<MapGroup> whole = {{1, "a", "1", "1a", 1.2, 1.2}, {1, "a", "1", "2", 0.5, 0.5},
                                       {2, "b", "1", "1", 0.8, 0.8},  {2, "b", "1", "900", 0.1, 0.1},
                                       {2, "b", "1", "901", 0.1, 0.1}};
  // Compares the whole name, so without("2") drops one group and leaves the others, and "1" would
  // not take "1a" with it.
  auto without = [&](const std::string& name) {
    std::vector<MapGroup> m;
    for (const MapGroup& g : whole)
      if (g.Name != name) m.push_back(g);
    return m;
  };
  // Takes the map by value, so calls can be nested and the shared list stays unchanged.
  auto with = [&](std::vector<MapGroup> m, const MapGroup& extra) {
    m.push_back(extra);
    return m;
  };
  auto none = [](TCHeck_KEV_QAR&) {};
  // The consistency is the share of visited inventory items found in the map. With all of
  // compartment 1 gone, it is visited as one item beside the three records of compartment 2, so 3
  // of 4 gives 75. With a stand and a sub-compartment gone, 1 of 3 gives 33. Mismatches and
  // surplus map areas do not lower it.
  const std::vector<Case> cases = {
      {"everything found", SmallUnit(), whole, none, {{}, {}, {}, 100}},
      {"a stand group missing in the map: one of five", SmallUnit(), without("2"), none,
       {{"PSK 1 a 1 2"}, {}, {}, 80}},
      {"a treeless area missing: its own prefix", SmallUnit(), without("900"), none, {{"BZL 2 b 1 900"}, {}, {}, 80}},
      {"a whole compartment missing counts once", SmallUnit(),
       {{2, "b", "1", "1", 0.8, 0.8}, {2, "b", "1", "900", 0.1, 0.1}, {2, "b", "1", "901", 0.1, 0.1}}, none,
       {{"Celé ODD 1"}, {}, {}, 75}},
      {"a whole sub-compartment and stand missing",
       {{1, "a", "1", 'S', "1", 1}, {1, "b", "1", 'S', "1", 1}, {1, "a", "2", 'S', "1", 1}},
       {{1, "a", "1", "1", 1, 1}}, none, {{"Celý POR 1 a 2", "Celý DIL 1 b"}, {}, {}, 33}},
      {"an extra map area is missing in the inventory", SmallUnit(), with(whole, {2, "b", "1", "7", 0.3, 0.3}),
       none, {{}, {}, {"2 b 1 7"}, 100}},
      {"areas differing by exactly the tolerance are equal", SmallUnit(),
       with(without("1a"), {1, "a", "1", "1a", 1.25, 1.15}),
       [](TCHeck_KEV_QAR& c) {
         // Both areas lie 0.05 from the inventory's 1.2. In doubles 1.25 - 1.2 comes out slightly
         // above 0.05, so a bare comparison of the difference with the tolerance would report a
         // mismatch here.
         c._Plocha = true;
         c._Vymera = true;
         c._Tolerance = 0.05;
       },
       {{}, {}, {}, 100}},
      {"areas differing by more: one element, two lines", SmallUnit(),
       with(without("1a"), {1, "a", "1", "1a", 1.2571, 1.1}),
       [](TCHeck_KEV_QAR& c) {
         // The differences are 0.0571 and 0.1, both over 0.05, so each area gets a line under the
         // one element. The text rounds to two decimals and drops trailing zeros: 1.2571 is
         // written 1,26 and 1.2 is written 1,2.
         c._Plocha = true;
         c._Vymera = true;
         c._Tolerance = 0.05;
       },
       {{}, {" Props 1 a 1 1a", "  PLOCHA Q:1,26 K:1,2", "  VYMERA Q:1,1 K:1,2"}, {}, 100}},
      {"the quality class differs", SmallUnit(), with(without("2"), {1, "a", "1", "2", 0.5, 0.5, 3}),
       [](TCHeck_KEV_QAR& c) { c._KVAL_P = true; }, {{}, {" Props 1 a 1 2", "  KVAL_P Q:3 K:1"}, {}, 100}},
      {"a storey suffix is reported without QarNoEtaz",
       {{1, "a", "1", 'S', "1a/2", 1}}, {{1, "a", "1", "1a", 1, 1}}, none, {{"PSK 1 a 1 1a/2"}, {}, {"1 a 1 1a"}, 0}},
      {"a storey suffix is cut with QarNoEtaz", {{1, "a", "1", 'S', "1a /2", 1}}, {{1, "a", "1", "1a", 1, 1}},
       [](TCHeck_KEV_QAR& c) { c.QarNoEtaz = true; }, {{}, {}, {}, 100}},
      {"MaxValue 900: 900 examined, 901 not; map areas from 900 on left out", SmallUnit(),
       with(with(without("901"), {2, "b", "1", "950", 0.1, 0.1}), {2, "b", "1", "899", 0.1, 0.1}),
       [](TCHeck_KEV_QAR& c) {
         // The limit itself falls differently on the two sides. Inventory record 900 is still
         // examined, and 901 is skipped, so its absence from the map is no miss. On the map side
         // 950 goes unreported and 899 is listed.
         c.UseMaxValue = true;
         c.MaxValue = 900;
       },
       {{}, {}, {"2 b 1 899"}, 100}},
      {"MaxValue 0 clears UseMaxValue", SmallUnit(), without("901"),
       [](TCHeck_KEV_QAR& c) { c.UseMaxValue = true; }, {{"BZL 2 b 1 901"}, {}, {}, 80}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Inventory(c.inventory);
    // Map puts every group in both holders, so both are emptied; a group left from the case before
    // would show up as missing in the inventory.
    forest->FreeAll();
    det->ClearItems();
    for (const MapGroup& g : c.map) Map(g);
    // One check object serves all the cases, so an option switched on by one would otherwise carry
    // over to the next.
    check->_Plocha = check->_Vymera = check->_KVAL_P = check->QarNoEtaz = check->UseMaxValue = false;
    check->_Tolerance = 0;
    // The last case relies on this zero: it turns UseMaxValue on without a limit, and record 901
    // must still be examined and reported.
    check->MaxValue = 0;
    c.settings(*check);
    const Outcome o = Run();
    EXPECT_EQ(o.MissingInMap, c.expected.MissingInMap);
    EXPECT_EQ(o.Mismatches, c.expected.Mismatches);
    EXPECT_EQ(o.MissingInKev, c.expected.MissingInKev);
    EXPECT_EQ(o.Consistency, c.expected.Consistency);
    // The streamed text is evaluated just when the expectation fails, so front() is not called on
    // an empty list.
    EXPECT_TRUE(services.ui.Texts().empty()) << services.ui.Texts().front();
    // The unit left the object model before it went.
    EXPECT_TRUE(Units().empty());
  }
}

// Five records are visited, and group 2 and area 901 are not on the map, so 3 of 5 gives 60. The
// differing area of 1a and the surplus group 7 fill the other two lists without changing that
// figure.
TEST_F(KevQarTest, TreeOrderAndProtocolLines) {
  Inventory(SmallUnit());
  Map({1, "a", "1", "1a", 1.3, 1.2});
  Map({2, "b", "1", "1", 0.8, 0.8});
  Map({2, "b", "1", "900", 0.1, 0.1});
  Map({2, "b", "1", "7", 0.1, 0.1});
  check->_Plocha = true;
  check->Protocol = true;
  const Outcome o = Run();
  // The tree and the protocol order their parts differently: the tree has the mismatches last,
  // while the protocol writes them before the areas missing in the inventory.
  EXPECT_EQ(Names(check->GetOutput()), (std::vector<std::string>{"Chybí v Grafice", "Chybí v KEVu", "Nesoulad vlastností"}));
  EXPECT_EQ(check->GetOutput()->GetName(), "Kontrola QAR KEV");
  EXPECT_EQ(o.Consistency, 60);
  EXPECT_EQ(ProtocolTexts(), (std::vector<std::string>{"****************", "Kontrola KEV QAR", "****************",
                                                       "Chybí v Grafice", " ", "PSK 1 a 1 2", "BZL 2 b 1 901",
                                                       "Nesoulad vlastností", " ", " Props 1 a 1 1a",
                                                       "  PLOCHA Q:1,3 K:1,2", " ", "Chybí v KEVu", " ",
                                                       "2 b 1 7", "****************"}));
}

TEST_F(KevQarTest, AnotherUnitNumberIsALineNotAMiss) {
  Inventory({{1, "a", "1", 'S', "1", 1}});
  // The group is made under unit 412 while the inventory says 611001. The pair is still matched by
  // the rest of its path, so the consistency stays 100 and just the line about the numbers is
  // added.
  Map({1, "a", "1", "1", 1, 1}, 412);
  const Outcome o = Run();
  EXPECT_EQ(o.MissingInMap, (std::vector<std::string>{"! číslo LHC KEV 611001 QAR 412"}));
  EXPECT_EQ(o.Consistency, 100);
}

TEST_F(KevQarTest, AnEmptyModelGivesTheUnitLineOnly) {
  Inventory({{1, "a", "1", 'S', "1", 1}});
  // An empty layer would be refused with a message before any comparison. This element has no
  // stand group behind it, so the run goes on to a model without a unit, whose number is written
  // as -1; the single record is then not listed as a miss of its own.
  det->SetNextElement(new TGeometryElement());  // a layer that is not empty
  const Outcome o = Run();
  EXPECT_EQ(o.MissingInMap, (std::vector<std::string>{"! číslo LHC KEV 611001 QAR -1"}));
  EXPECT_EQ(o.Consistency, 0);
  EXPECT_TRUE(Units().empty());
}

// With no records there is no share to take, so the result is 0 and not a division by zero. The
// map's group is still listed, and the protocol line comes although the test does not switch
// Protocol on.
TEST_F(KevQarTest, NothingToVisitGivesZeroAndSaysSo) {
  Inventory({});
  Map({1, "a", "1", "1", 1, 1});
  const Outcome o = Run();
  EXPECT_EQ(o.Consistency, 0);
  EXPECT_EQ(o.MissingInKev, (std::vector<std::string>{"1 a 1 1"}));
  EXPECT_EQ(ProtocolTexts(), (std::vector<std::string>{"Kontrola KEV QAR: v KEVu nebylo co kontrolovat, soulad 0 %"}));
}

TEST_F(KevQarTest, ForcedStandsAreMadeAndGroupsMoved) {
  Inventory({{1, "a", "1", 'S', "1", 1}, {1, "a", "2", 'S', "5", 1}});
  Tgis_PorostniSkupina* g1 = Map({1, "a", "1", "1", 1, 1});
  // Group 5 lies in stand 1 on the map; the inventory has it in stand 2.
  Tgis_PorostniSkupina* g5 = Map({1, "a", "1", "5", 1, 1});
  // Stand 2 does not exist on the map yet, so the check has to make it before it can move group 5
  // there; with that done both records count as found.
  check->QARForcePorost = true;
  const Outcome o = Run();
  EXPECT_TRUE(o.MissingInMap.empty());
  EXPECT_EQ(o.Consistency, 100);
  // Stops the test here if the group has no stand, since the next lines read the stand's name.
  ASSERT_NE(g5->Get_Porost(), nullptr);
  EXPECT_EQ(g5->Get_Porost()->GetName(), "2");
  EXPECT_EQ(g1->Get_Porost()->GetName(), "1");
  // The temporary lists went, the groups stayed.
  EXPECT_EQ(det->GetCount(), 2);
}

TEST_F(KevQarTest, BadInputEndsWithTheMessageAndNoTree) {
  Inventory(SmallUnit());
  Map({1, "a", "1", "1a", 1, 1});
  struct Bad {
    const char* what;
    std::function<void()> arrange;
    std::string message;
    // True where the box must hold more text after the message.
    bool reason = false;
  };
  const fs::path empty = fs::path(folders.Root()) / "prazdny";
  fs::create_directories(empty);
  const fs::path damaged = fs::path(folders.Root()) / "poskozeny";
  fs::create_directories(damaged);
  // The expected files are present but unreadable as tables, so this folder gets past a mere look
  // for files and fails in the reading. Each temporary stream closes its file at the end of the
  // statement.
  for (const char* name : {"LHC.DB", "OST_POZ.DB", "ODDELENI.DB"}) std::ofstream(damaged / name) << "nonsense";
  const std::vector<Bad> cases = {
      {"no model", [&] { check->SetForestModel(nullptr); }, "Není nastaven model LHC"},
      {"no layer", [&] { check->SetDETLayer(nullptr); }, "Není nastavena vrstva Ploch DET nebo je prázdná"},
      {"a folder without plan data", [&] { check->KEVDirectory = empty.string(); },
       "V adresáři \"" + empty.string() + "\" nejsou data LHP"},
      {"damaged tables", [&] { check->KEVDirectory = damaged.string(); },
       "V adresáři \"" + damaged.string() + "\" nejsou data LHP", true},
      // Its first run of messages comes as the unit reads its compartments.
      {"the unit closed while it reads",
       [&] {
         // Arranged now, run later: the units are freed at the first message run inside the check,
         // while the unit is still being read.
         AtMessageRun(services.pump, 1, [&] {
           for (TLesniCelek* unit : Units()) unit->Free();
         });
       },
       "Lesní celek byl zavřen během načítání; načítání skončilo."},
  };
  for (const Bad& c : cases) {
    SCOPED_TRACE(c.what);
    // Each arrangement spoils one input and the check keeps it, so all of them are restored before
    // the next one is applied.
    check->SetForestModel(forest);
    check->SetDETLayer(det);
    check->KEVDirectory = folders.Data();
    // Clears the tree of any earlier run, so a null output below shows that this run made none.
    check->SetOutput(nullptr);
    c.arrange();
    Run();
    // The message, and for damaged tables the reader's reason after it.
    ASSERT_EQ(services.ui.Texts().size(), 1u);
    // Just the beginning is compared, because the reader's reason that may follow is not fixed
    // here; the next line checks whether there is one.
    EXPECT_EQ(services.ui.Texts()[0].substr(0, c.message.size()), c.message);
    EXPECT_EQ(services.ui.Texts()[0].size() > c.message.size(), c.reason);
    EXPECT_EQ(check->GetOutput(), nullptr);
    EXPECT_TRUE(Units().empty());
  }
}

TEST_F(KevQarTest, UserScriptPerMatchedPair) {
  Inventory(SmallUnit());
  for (const MapGroup& g : std::vector<MapGroup>{{1, "a", "1", "1a", 1.2, 1.2}, {1, "a", "1", "2", 0.5, 0.5},
                                                 {2, "b", "1", "1", 0.8, 0.8}, {2, "b", "1", "900", 0.1, 0.1}})
    Map(g);
  // The script fails on the treeless area (it has no PSK), reports it, and
  // the next item is checked all the same.
  const fs::path script = fs::path(folders.Root()) / "uzivatel.zof";
  // The ELSE branch asks for a class that does not exist, which makes the script fail on purpose
  // for the treeless area 900.
  std::ofstream(script) << "IF ActualKEVisPorostniSkupina THEN\n"
                           "  NextUserError = {'U ' + ActualQARElement.Name}\n"
                           "ELSE\n"
                           "  x = CREATE(NeniTakovaTrida)\n"
                           "END\n";
  check->UserScript = script.string();
  const Outcome o = Run();
  // Area 901 is not on the map, so it has no pair and the script is not run for it.
  EXPECT_EQ(o.MissingInMap, (std::vector<std::string>{"BZL 2 b 1 901"}));
  TEntity* tree = check->GetOutput()->AsEntity();
  EXPECT_EQ(Names(tree).back(), "USER");
  EXPECT_EQ(check->GetUserE(), tree->FindElementByName("USER"));
  // Four pairs run the script and three leave an entry; the current user error stays at the last
  // one made, "U 1".
  EXPECT_EQ(Names(check->GetUserE()), (std::vector<std::string>{"U 1a", "U 2", "U 1"}));
  ASSERT_NE(check->GetActualUserError(), nullptr);
  EXPECT_EQ(check->GetActualUserError()->GetName(), "U 1");
  ASSERT_EQ(services.ui.Texts().size(), 1u);
  EXPECT_NE(services.ui.Texts()[0].find("Fenra nenašel třídu TNeniTakovaTrida"), std::string::npos);
}

// A user script that frees the map's model or the records it is run for:
// the walk over the unit ends, or goes on without them, and the unit leaves
// the object model.
TEST_F(KevQarTest, AUserScriptThatFreesWhatTheWalkHoldsEndsItCleanly) {
  struct Case {
    const char* name;
    const char* script;
    bool said;  // the walk ended with a message
  };
  const Case cases[] = {
      {"the map's model", "ForestModel.FREE()\n", true},
      {"each record it is run for", "ActualKEVElement.FREE()\n", false},
  };
  Inventory(SmallUnit());
  const std::vector<MapGroup> groups = {{1, "a", "1", "1a", 1.2, 1.2}, {2, "b", "1", "1", 0.8, 0.8}};
  for (const MapGroup& g : groups) Map(g);
  // The script may free the model, and the pointer would not show it. The handle can still be
  // looked up, so the loop can tell whether a new model is needed.
  int32_t forestHandle = forest->Handle();
  const fs::path script = fs::path(folders.Root()) / "uvolni.zof";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!ElementByHandle(forestHandle)) {
      forest = new Tgis_ForestModel();
      forest->SetName("LHC");
      sw.data->SetNextElement(forest);
      // The new model has a handle of its own; the old one would look freed again in any later
      // case.
      forestHandle = forest->Handle();
      for (const MapGroup& g : groups) Map(g);
    }
    // Set again for each case, since the model the check was given before may be gone.
    check->SetForestModel(forest);
    // Opening the file for writing empties it, so the second script replaces the first under the
    // same name.
    std::ofstream(script) << c.script;
    check->UserScript = script.string();
    services.ui.Clear();
    check->DoIt();
    services.pump.ProcessMessages();
    EXPECT_TRUE(Units().empty());
    if (c.said)
      EXPECT_EQ(services.ui.Texts(), std::vector<std::string>{
                                         "Kontrola KEV QAR přerušena: uživatelský skript zrušil data, se kterými "
                                         "kontrola pracovala."});
    else
      EXPECT_EQ(services.ui.Texts(), std::vector<std::string>{});
  }
}

// A script that cannot be used is announced in one box, and the comparison still runs to its end.
// A path leading out of the program's folder gets a message of its own, different from that for a
// file not found.
TEST_F(KevQarTest, UserScriptThatIsNotThereIsSaid) {
  Inventory({{1, "a", "1", 'S', "1", 1}});
  Map({1, "a", "1", "1", 1, 1});
  struct Named {
    std::string script;
    std::string message;
  };
  const std::vector<Named> cases = {
      {(fs::path(folders.Root()) / "neni.zof").string(),
       "Uživatelský skript \"" + (fs::path(folders.Root()) / "neni.zof").string() + "\" nenalezen"},
      {"../../../etc/passwd", "Uživatelský skript \"../../../etc/passwd\" neleží v adresáři programu"},
  };
  for (const Named& c : cases) {
    SCOPED_TRACE(c.script);
    check->UserScript = c.script;
    const Outcome o = Run();
    EXPECT_EQ(services.ui.Texts(), (std::vector<std::string>{c.message}));
    EXPECT_EQ(o.Consistency, 100);
    // The three fixed lists and no USER list, as no script ran.
    EXPECT_EQ(Names(check->GetOutput()).size(), 3u);
  }
}

TEST_F(KevQarTest, ReachedByScriptNames) {
  Inventory({{1, "a", "1", 'S', "1", 1}, {1, "a", "1", 'S', "2", 1}});
  Map({1, "a", "1", "1", 1, 1});
  TCommandLine* cl = sw.NewLine();
  // The lines are written as std::string because one of them is a concatenation, and the list
  // needs a single element type.
  for (const std::string& line :
       {std::string("k : TCHeck_KEV_QAR"), std::string("k = CREATE(CHeck_KEV_QAR)"),
        std::string("k.ForestModel = WORLD.ObjectModel.DATA.LHC"), std::string("k.DETLayer = WORLD.ObjectModel.DATA.DET"),
        "k.KEVDirectory = '" + folders.Data() + "'", std::string("k.DOIT()")})
    cl->SetNextLine(line);
  cl->DoIt();
  EXPECT_TRUE(services.ui.Texts().empty());
  // The same command line is used again, so k still names the check made by the script. One of two
  // records is on the map, hence 50.
  cl->Line = "k.Consistency";
  cl->DoIt();
  EXPECT_EQ(cl->GetResultText(), "50");
  // The rounded part is the missing share: 1 of 8 is 12.5, rounded to 12, which leaves 88.
  // Rounding halves up would give 13 and 87.
  EXPECT_EQ(TCHeck_KEV_QAR::ConsistencyOf(8, 1), 88);  // 12.5 to even
  EXPECT_EQ(TCHeck_KEV_QAR::ConsistencyOf(8, 3), 62);  // 37.5 to even
  EXPECT_EQ(TCHeck_KEV_QAR::ConsistencyOf(0, 0), 0);
}

}  // namespace
}  // namespace sulka

namespace sulka {
namespace {

// A relative name is found in the program's folder (here the data folder
// standing for it), sub-folders included.
TEST_F(KevQarTest, RelativeUserScriptIsTakenFromTheProgramFolder) {
  Inventory({{1, "a", "1", 'S', "1", 1}});
  Map({1, "a", "1", "1", 1, 1});
  const std::string saved = DataFolder();
  SetDataFolder(folders.Root());
  // The folder must exist first, because opening a stream does not create directories.
  fs::create_directories(fs::path(folders.Root()) / "skripty");
  std::ofstream(fs::path(folders.Root()) / "skripty" / "u.zof") << "NextUserError = 'u'\n";
  check->UserScript = "skripty/u.zof";
  Run();
  // The data folder is a global setting, so it is put back as soon as the run is over.
  SetDataFolder(saved);
  EXPECT_TRUE(services.ui.Texts().empty());
  EXPECT_EQ(Names(check->GetUserE()), std::vector<std::string>{"u"});
}

}  // namespace
}  // namespace sulka
