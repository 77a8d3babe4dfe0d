// Thematic maps: resets against the project's layers (the program's layer
// wrappers unwrapped, a missing layer left empty, a path that is no plain
// path refused), the current map in any letter case, connecting another set
// (reused connections, placement, text and plain layers of one name, cycles
// refused), disconnecting, the user's maps, the interpret settings pushed
// by name, and the set stored in an object file.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/elements/owned.h"
#include "core/files/objectfile.h"
#include "core/files/objectloader.h"
#include "geometry/rectentity.h"
#include "render/drawing/generalinterprets.h"
#include "render/drawing/interpretscript.h"
#include "shell/thematicmaps.h"
#include "shell_fixture.h"

namespace sulka::testing {
namespace {

// Exercises sets of thematic maps against a small project: an element DATA with the layers ARE,
// LIN and TXT. MakeSet builds a set whose maps name layers; a reset follows LayersPath and puts
// the project's own layers into the map's layers, where they are shared, not copied. Connecting
// lets one set show another set's layers through extra "_CONNECT" elements, and disconnecting or
// clearing empties these. Several tests therefore count owners and children, to show that
// references are neither doubled nor left behind. Error texts reach the main window as messages,
// which ProtocolTexts delivers and collects.
class ThematicMapsTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    // The text layers' interpret.
    RegisterGeneralInterpretModule();
    data = new TRectEntity();
    data->SetName("DATA");
    // The data goes under the object model because the path MakeSet gives its sets,
    // WORLD.ObjectModel.DATA, leads there.
    world->GetObjectModel()->SetNextElement(data);
    for (const char* name : {"ARE", "LIN", "TXT"}) AddLayer(name);
  }
  TRectEntity* AddLayer(const std::string& name) {
    auto* l = new TRectEntity();
    l->SetName(name);
    data->SetNextElement(l);
    return l;
  }
  // A set "S" with the maps and layer names given.
  TThematicMaps* MakeSet(const std::string& name,
                         const std::vector<std::pair<std::string, std::vector<std::string>>>& maps) {
    auto* s = new TThematicMaps();
    s->SetName(name);
    // The path goes in before the maps are made: ActualMapIgnoresLetterCase expects a new map to
    // carry its set's LayersPath.
    s->LayersPath = "WORLD.ObjectModel.DATA";
    for (const auto& [map, layers] : maps) {
      s->SetNewMap(map);
      for (const std::string& l : layers) s->GetLastMap()->SetNewLayer(l);
    }
    // The world holds the set from here on, so the tests work with a plain pointer and do not
    // delete it.
    world->SetNextElement(s);
    return s;
  }
  // Keeps the order of the children, so comparing the result checks placement as well as presence.
  std::vector<std::string> Names(TEntity* e) {
    std::vector<std::string> out;
    for (TElement* c : e->Children()) out.push_back(c->GetName());
    return out;
  }
  // Delivers the waiting messages first, then picks those with code 8. The list of seen messages
  // is not emptied, so a second call returns the earlier texts again unless the caller clears it.
  std::vector<std::string> ProtocolTexts() {
    Deliver();
    std::vector<std::string> out;
    for (const auto& s : main->seen)
      if (s.code == 8) out.push_back(s.text);
    return out;
  }

  TRectEntity* data = nullptr;
};

TEST_F(ThematicMapsTest, ActualMapIgnoresLetterCase) {
  TThematicMaps* s = MakeSet("S", {{"Porostní", {}}, {"Parcely", {}}});
  // The upper-case row also needs Í and í to match, which folding plain ASCII letters would not
  // achieve. The map found keeps its name as stored, and an empty MapName finds no map.
  struct Case {
    const char* mapName;
    const char* found;
  } cases[] = {{"Porostní", "Porostní"}, {"POROSTNÍ", "Porostní"}, {"porostní", "Porostní"},
               {"parcely", "Parcely"},   {"Lesy", nullptr},        {"", nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mapName);
    s->MapName = c.mapName;
    TThematicMap* m = s->GetActualMap();
    if (!c.found) {
      EXPECT_EQ(m, nullptr);
      continue;
    }
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->GetName(), c.found);
  }
  EXPECT_EQ(s->GetLastMap()->GetName(), "Parcely");
  EXPECT_EQ(s->GetLastMap()->LayersPath, "WORLD.ObjectModel.DATA");
}

TEST_F(ThematicMapsTest, ResetHoldsTheNamedLayersAndLeavesAMissingOneEmpty) {
  // "lin" must find LIN, so layer names ignore letter case too. CHYBI is in no data and keeps its
  // place in the map with nothing in it.
  TThematicMaps* s = MakeSet("S", {{"Mapa", {"lin", "CHYBI", "ARE"}}});
  s->SetPropertyBoolean("Reset", true);
  TThematicMap* m = s->GetLastMap();
  ASSERT_EQ(m->GetCount(), 3);
  EXPECT_EQ(m->LayersEntity(), data);
  const std::vector<TElement*> expected = {data->FindElementByName("LIN"), nullptr, data->FindElementByName("ARE")};
  for (int i = 0; i < 3; ++i) {
    auto* tl = m->GetElement(i)->AsEntity();
    SCOPED_TRACE(tl->GetName());
    if (!expected[static_cast<size_t>(i)]) {
      EXPECT_EQ(tl->GetCount(), 0);
      continue;
    }
    ASSERT_EQ(tl->GetCount(), 1);
    EXPECT_EQ(tl->GetElement(0), expected[static_cast<size_t>(i)]);
  }
  // A second reset holds them once, not twice.
  s->SetPropertyBoolean("Reset", true);
  EXPECT_EQ(m->GetElement(0)->AsEntity()->GetCount(), 1);
  // A missing layer is passed over silently, unlike a missing layers entity, which is reported.
  EXPECT_TRUE(ProtocolTexts().empty());
  // Clearing lets the project's layers go; they stay in the data.
  s->SetPropertyBoolean("ClearIt", true);
  EXPECT_EQ(m->GetElement(0)->AsEntity()->GetCount(), 0);
  // One owner is left, DATA itself; clearing must drop the map's reference without freeing the
  // layer.
  EXPECT_EQ(data->FindElementByName("LIN")->GetOwnersCount(), 1);
}

TEST_F(ThematicMapsTest, ResetUnwrapsTheProgramsLayerWrapper) {
  auto* wrapper = new TInterpretLayer();
  wrapper->SetName("VRANOV.BLK");
  auto* inner = new TRectEntity();
  inner->SetName("VRANOV");
  wrapper->SetNextElement(inner);
  data->SetNextElement(wrapper);
  // The map names the wrapper, "VRANOV.BLK", but the reset must hold the element inside it, whose
  // name is just "VRANOV".
  TThematicMaps* s = MakeSet("S", {{"Mapa", {"VRANOV.BLK"}}});
  s->SetPropertyBoolean("Reset", true);
  auto* tl = s->GetLastMap()->GetLastLayer();
  ASSERT_EQ(tl->GetCount(), 1);
  EXPECT_EQ(tl->GetElement(0), inner);
}

TEST_F(ThematicMapsTest, LayersPathIsAPlainPathOnly) {
  // A bare name and any letter case are found. FINDELEMENTBYNAME is the one call here that is
  // accepted; CREATE, FREE, CALL and an assignment are refused with the same text as a path
  // leading nowhere.
  struct Case {
    const char* path;
    bool found;
  } cases[] = {
      {"WORLD.ObjectModel.DATA", true},
      {"world.objectmodel.data", true},
      {"DATA", true},
      {"WORLD.ObjectModel.FINDELEMENTBYNAME(DATA)", true},
      {"", false},
      {"WORLD.ObjectModel.NIC", false},
      {"CREATE(TTool,x)", false},
      {"WORLD.ObjectModel.DATA.FREE()", false},
      {"x = WORLD", false},
      {"CALL(Zlo.zof)", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // ProtocolTexts does not empty this list, so texts from the previous row would otherwise be
    // counted again.
    main->seen.clear();
    TThematicMaps* s = MakeSet("S", {{"Mapa", {"LIN"}}});
    // The path is changed on the map, not on the set, and only the map is reset, so the map's own
    // path is the one in use.
    s->GetLastMap()->LayersPath = c.path;
    s->GetLastMap()->SetReset(true);
    EXPECT_EQ(s->GetLastMap()->GetLastLayer()->GetCount(), c.found ? 1 : 0);
    const std::vector<std::string> texts = ProtocolTexts();
    if (c.found) {
      EXPECT_TRUE(texts.empty());
    } else {
      ASSERT_EQ(texts.size(), 1U);
      // The path is quoted as written, so the empty one gives "Layers entity  not found" with two
      // spaces.
      EXPECT_EQ(texts[0], std::string("ThematicMap Mapa: Layers entity ") + c.path + " not found");
    }
    EXPECT_EQ(data->GetCount(), 3);  // nothing was run that could change the data
    // The next turn makes another set named "S", so this one is removed first.
    world->FreeElement(s);
  }
}

TEST_F(ThematicMapsTest, UserMapsAreAppendedOnce) {
  auto* user = new TOwnerEntity();
  user->SetName("USERMAPS");
  world->GetObjectModel()->SetNextElement(user);
  auto* own = new TThematicMap();
  own->SetName("Moje");
  own->LayersPath = "WORLD.ObjectModel.DATA";
  own->SetNewLayer("TXT");
  user->SetNextElement(own);
  TThematicMaps* s = MakeSet("S", {{"Mapa", {"LIN"}}});
  // The user's maps stay in USERMAPS, and the set takes in the same map element, not a copy: the
  // checks on own below see the mark and the layer that the reset gave it.
  s->UserMapsPath = "USERMAPS";
  s->SetReset(true);
  // The second reset is what could append "Moje" twice or hold TXT twice.
  s->SetReset(true);
  EXPECT_EQ(Names(s), (std::vector<std::string>{"Mapa", "Moje"}));
  EXPECT_TRUE(own->UserMap);
  EXPECT_EQ(own->GetLastLayer()->GetCount(), 1);
  // Reset false does nothing.
  s->SetPropertyBoolean("Reset", false);
  EXPECT_EQ(s->GetCount(), 2);
}

TEST_F(ThematicMapsTest, ConnectingPlacesConnectionsBeforeNamesakes) {
  TThematicMaps* s = MakeSet("S", {{"Mapa", {"ARE", "LIN", "TXT"}}});
  s->GetLastMap()->GetLastLayer()->SetAsText(true);
  TThematicMaps* v = MakeSet("V", {{"mapa", {"LIN", "NOVA", "TXT", "TXT"}}, {"Jina", {"ARE"}}});
  // V's second TXT is plain: it needs a connection of its own.
  v->GetElement(0)->AsEntity()->GetElement(2)->SetPropertyBoolean("AsText", true);
  // "mapa" joins "Mapa" despite the letter case. LIN_CONNECT goes before LIN; NOVA has no namesake
  // in S and lands after LIN, which it also follows in V. The text TXT becomes TXT_CONNECT_txt
  // before S's text layer, while the plain TXT finds no plain namesake and ends up last. "Jina" is
  // unknown to S, so a map is made for it.
  s->SetConnectMaps(v);
  EXPECT_EQ(Names(s->FindMap("Mapa")),
            (std::vector<std::string>{"ARE", "LIN_CONNECT", "LIN", "NOVA_CONNECT", "TXT_CONNECT_txt", "TXT",
                                      "TXT_CONNECT"}));
  ASSERT_NE(s->FindMap("Jina"), nullptr);
  EXPECT_EQ(Names(s->FindMap("Jina")), (std::vector<std::string>{"ARE_CONNECT"}));
  // Besides the connections in the maps, the set itself has a "_CONNECT" element that refers to
  // the connected set. Its ConnectionType is 0, while the connection of a layer has 1.
  auto* holder = s->FindElementByName("_CONNECT");
  ASSERT_NE(holder, nullptr);
  ASSERT_TRUE(holder->Is<TThematicConnection>());
  EXPECT_EQ(static_cast<TThematicConnection*>(holder)->ConnectionType, 0);
  EXPECT_EQ(holder->AsEntity()->GetCount(), 1);
  // Connecting again reuses every connection and reference.
  const std::vector<std::string> before = Names(s->FindMap("Mapa"));
  s->SetConnectMaps(v);
  EXPECT_EQ(Names(s->FindMap("Mapa")), before);
  auto* lin = s->FindMap("Mapa")->FindElementByName("LIN_CONNECT")->AsEntity();
  EXPECT_EQ(lin->GetCount(), 1);
  // Still one reference to V, although it was connected twice.
  EXPECT_EQ(holder->AsEntity()->GetCount(), 1);
  auto* con = static_cast<TThematicConnection*>(lin);
  EXPECT_EQ(con->ConnectionType, 1);
}

TEST_F(ThematicMapsTest, ConnectingACycleIsRefused) {
  TThematicMaps* s = MakeSet("S", {{"Mapa", {"LIN"}}});
  TThematicMaps* v = MakeSet("V", {{"Mapa", {"ARE"}}});
  // The shortest cycle is a set connected to itself; it must bring a message and leave no
  // "_CONNECT" behind.
  s->SetConnectMaps(s);
  EXPECT_EQ(services.ui.shown.size(), 1U);
  EXPECT_EQ(s->FindElementByName("_CONNECT"), nullptr);
  v->SetConnectMaps(s);  // V holds S
  s->SetConnectMaps(v);  // S would hold V that holds S
  // V taking S was accepted without a message, so the second one comes from the reverse connection
  // alone.
  ASSERT_EQ(services.ui.shown.size(), 2U);
  EXPECT_NE(services.ui.shown.back().text.find("sada by obsahovala sama sebe"), std::string::npos);
  EXPECT_EQ(s->FindElementByName("_CONNECT"), nullptr);
  // The refusal comes before anything is placed: the map has no LIN_CONNECT, nor an ARE_CONNECT.
  EXPECT_EQ(Names(s->FindMap("Mapa")), (std::vector<std::string>{"LIN"}));
}

TEST_F(ThematicMapsTest, DisconnectingTakesTheLayersAndTheSetOut) {
  TThematicMaps* s = MakeSet("S", {{"Mapa", {"LIN"}}});
  TThematicMaps* v = MakeSet("V", {{"Mapa", {"LIN"}}});
  s->SetConnectMaps(v);
  // Fetched before disconnecting, so that the later check can tell that V still has the very same
  // layer.
  TElement* vlin = v->GetLastMap()->GetLastLayer();
  s->SetDisConnectMaps(v);
  // The connection element stays in the map and is only emptied.
  EXPECT_EQ(s->FindMap("Mapa")->FindElementByName("LIN_CONNECT")->AsEntity()->GetCount(), 0);
  EXPECT_EQ(s->FindElementByName("_CONNECT")->AsEntity()->GetCount(), 0);
  EXPECT_EQ(v->GetLastMap()->GetLastLayer(), vlin);
  // While connected, the layer was also held by LIN_CONNECT; now V's map is its only owner again.
  EXPECT_EQ(vlin->GetOwnersCount(), 1);
}

TEST_F(ThematicMapsTest, ClearFreesHoldersAndEmptiesConnections) {
  TThematicMaps* s = MakeSet("S", {{"Mapa", {"LIN"}}});
  TThematicMaps* v = MakeSet("V", {{"Mapa", {"LIN"}}});
  s->SetConnectMaps(v);
  // This connection is put into the map by hand, not by SetConnectMaps. ClearIt must remove it
  // altogether, whereas LIN_CONNECT keeps its place and only loses its content.
  auto* holder = new TThematicConnection();
  holder->SetName("stary");
  s->FindMap("Mapa")->SetNextElement(holder);
  s->SetReset(true);
  s->SetPropertyBoolean("ClearIt", true);
  EXPECT_EQ(Names(s->FindMap("Mapa")), (std::vector<std::string>{"LIN_CONNECT", "LIN"}));
  EXPECT_EQ(s->FindMap("Mapa")->GetElement(0)->AsEntity()->GetCount(), 0);
  EXPECT_EQ(s->FindElementByName("_CONNECT")->AsEntity()->GetCount(), 0);
  // V's layers live on in V.
  EXPECT_EQ(v->GetLastMap()->GetCount(), 1);
}

TEST_F(ThematicMapsTest, SettingsAreHandedToTheInterpretByName) {
  TThematicMaps* s = MakeSet("S", {{"Mapa", {"TXT", "LIN"}}});
  auto* text = s->GetLastMap()->GetElement(0)->As<TThematicLayer>();
  text->SetLayerClassName("TText");
  text->SetPropertyText("PropertyName", "Cislo");
  text->SetPropertyText("TextSize", "2.5");
  // The property name and the size were written before AsText, and the text interpret must still
  // have them afterwards.
  text->SetPropertyBoolean("AsText", true);
  ASSERT_NE(text->GetInterpret(), nullptr);
  EXPECT_EQ(text->GetInterpretName(), "TGeneralTextInterpret");
  TInterpret* ti = text->GetInterpret();
  EXPECT_EQ(ti->GetPropertyText("PropText"), "Cislo");
  // PropX, ValFont and AbsSize are not written by this test; the layer has to supply them on its
  // own.
  EXPECT_EQ(ti->GetPropertyText("PropX"), "X");
  EXPECT_EQ(ti->GetPropertyText("ValFont"), "Arial");
  EXPECT_EQ(ti->GetPropertyText("AbsSize"), "True");
  EXPECT_DOUBLE_EQ(static_cast<TGeneralTextInterpret*>(ti)->ValHeight, 2.5);
  text->SetPropertyText("PropertyName", "Nazev");
  // ti was fetched before the change, so the new name must reach the existing interpret.
  EXPECT_EQ(ti->GetPropertyText("PropText"), "Nazev");

  auto* line = s->GetLastMap()->GetLastLayer();
  line->LayerType = "LIN";
  line->SetInterpretName("TGeneralTextInterpret");  // any interpret with the properties it knows
  line->SetLinePoints(true);
  line->SetFillBackGround(true);
  EXPECT_TRUE(line->GetLinePoints());
  EXPECT_TRUE(line->GetFillBackGround());
}

TEST_F(ThematicMapsTest, TheSetIsStoredInAnObjectFile) {
  TThematicMaps* s = MakeSet("MAPS", {{"Porostní", {"ARE", "TXT"}}});
  s->MapName = "Porostní";
  s->Version = "1";
  s->UserMapsPath = "USERMAPS";
  s->Comment = "mapy";
  auto* txt = s->GetLastMap()->GetLastLayer();
  txt->SetPropertyText("PropertyName", "Cislo");
  txt->SetPropertyBoolean("AsText", true);
  txt->SetupScript = "QAR\\Nastav.zof";
  txt->ItemsString = "Cislo,Nazev";
  txt->SetColor(12);
  txt->SwitchedOff = true;
  const auto path = std::filesystem::temp_directory_path() / "sulka_thematic.fmp";
  Owned<TSave> save = MakeOwned<TSave>();
  save->SetPropertyText("FileName", path.string());
  // The set stays in the world while it is saved, so the original is still there to compare with.
  save->SetInput(s);
  save->DoIt();
  Owned<TLoad> load = MakeOwned<TLoad>();
  load->SetPropertyText("FileName", path.string());
  load->DoIt();
  Owned<TElement> loaded(load->GetOutput());
  // The loaded element now belongs to loaded, so the loader's reference is cleared to leave a
  // single holder.
  load->SetOutput(nullptr);
  // The file is removed before the first check, since a failing ASSERT leaves the test at once.
  std::filesystem::remove(path);
  ASSERT_NE(loaded, nullptr);
  auto* back = loaded->As<TThematicMaps>();
  ASSERT_NE(back, nullptr);
  for (const char* p : {"MapName", "Version", "UserMapsPath", "Comment", "LayersPath"})
    EXPECT_EQ(back->GetPropertyText(p), s->GetPropertyText(p)) << p;
  // The map is found through the restored MapName, so the accented name must survive in the set's
  // property and in the map alike.
  ASSERT_NE(back->GetActualMap(), nullptr);
  auto* l = back->GetActualMap()->GetLastLayer();
  ASSERT_NE(l, nullptr);
  // The values are compared as property text with the original layer. InterpretName is not written
  // by this test, yet it must come back the same.
  for (const char* p : {"LayerName", "PropertyName", "AsText", "SetupScript", "ItemsString", "Color", "SwitchedOff",
                        "InterpretName"})
    EXPECT_EQ(l->GetPropertyText(p), txt->GetPropertyText(p)) << p;
}

}  // namespace
}  // namespace sulka::testing
