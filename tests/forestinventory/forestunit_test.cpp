// The forest unit over folders made in the test: what kind of plan data a
// folder holds and what "gmr.ini" keeps of it, the compartment list's
// order, a Kev 98 unit walked compartment by compartment, kinds whose
// records cannot be loaded here, and a script reading values down the
// record tree; and the list of forest units' entries.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "core/elements/classinfo.h"
#include "core/elements/element.h"
#include "core/elements/message.h"
#include "core/elements/owned.h"
#include "core/elements/pathlang.h"
#include "core/files/inifile.h"
#include "forestdata/codelists/base/lesniprvek.h"
#include "forestdata/codelists/codes/databaseclass.h"
#include "forestdata/codelists/tables/ownerrows.h"
#include "forestdata/codelists/tables/transfer.h"
#include "core/elements/valueelements.h"
#include "forestdata/inventory/kev98/datamodule.h"
#include "forestdata/inventory/older/stateforest.h"
#include "forestdata/inventory/registration.h"
#include "forestdata/inventory/unit/lesnicelek.h"
#include "forestdata/inventory/unit/plansource.h"
#include "forestdata/inventory/unit/programfolder.h"
#include "forestdata/inventory/unit/recentsources.h"
#include "forestdata/inventory/unit/sourcesearch.h"
#include "forestdata/inventory/unit/unitlist.h"
#include "forestdata/records/model/records.h"
#include "geometry/rectentity.h"
#include "sourcefixture.h"
#include "platform/services.h"
#include "support/platform/headlessservices.h"
#include "tables/tablefiles.h"

namespace sulka {
namespace {

namespace fs = std::filesystem;

void WriteFile(const fs::path& p, const std::string& bytes) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << bytes;
}

// An exchange data file with the fields and no rows.
std::string ExchangeFile(const std::vector<std::string>& fields) {
  std::string s = "|\r\n#\r\n" + std::to_string(fields.size()) + "\r\n";
  for (const std::string& f : fields) s += f + "\r\n";
  return s + "0\r\n";
}

// A unit table of the older Kev layout (no LHC_PN_PRO) with one row.
void WriteOldUnitTable(const fs::path& folder, const std::string& lhcKod) {
  TableFileContent c;
  c.Defs = {{"LHC_KOD", FieldType::String, 6}, {"LHC_NAZ", FieldType::String, 30}};
  c.Rows = {{std::string(lhcKod), std::string("Starý celek")}};
  WriteTableFile((folder / "LHC.DB").string(), c);
  TableFileContent o;
  o.Defs = {{"ODD", FieldType::String, 4}};
  WriteTableFile((folder / "OST_POZ.DB").string(), o);
}

class ForestUnit : public ::testing::Test {
 protected:
  void SetUp() override { RegisterForestInventoryClasses(); }
  std::vector<std::string> Shown() const { return services.ui.Texts(); }
  int ShownCount(std::string_view part) const {
    int n = 0;
    for (const std::string& t : Shown())
      if (t.find(part) != std::string::npos) ++n;
    return n;
  }
  ScopedHeadlessServices services;
};

// --- Recognising the kind of a folder ----------------------------------------------------

struct KindCase {
  const char* name;
  std::vector<std::pair<std::string, std::string>> files;  // relative path, bytes
  bool kev98 = false;                                     // a generated Kev 98 unit besides
  bool kev97 = false;                                     // an older unit table besides
  const char* folderText = nullptr;                       // instead of the folder
  uint8_t kind;
  int32_t lhcKod = -1;  // the record's LHC_KOD afterwards; -1 not checked
};

TEST_F(ForestUnit, DetectDataKindRecognisesEveryKind) {
  const std::string noPor = ExchangeFile({"LHC_KOD", "ODD", "DIL", "JP"});
  const std::string withPor = ExchangeFile({"LHC_KOD", "ODD", "DIL", "por", "JP"});
  // The same files with their lines ended by CR or LF alone.
  const auto ends = [](std::string text, const char* end) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i)
      if (text.compare(i, 2, "\r\n") == 0) {
        out += end;
        ++i;
      } else {
        out += text[i];
      }
    return out;
  };
  const KindCase cases[] = {
      {"empty folder", {}, false, false, nullptr, kTypDatNeurceno},
      {"alias", {}, false, false, "ALIAS", kTypDatAlias},
      {"alias in lower case", {}, false, false, "alias", kTypDatNeurceno},
      {"oracle", {}, false, false, "spojeni ZAZ-Oracle", kTypDatOracle},
      {"version file", {{"123.01V", "x"}}, false, false, nullptr, kTypDatStare, 123},
      {"not version files", {{"123.XV", "x"}, {"12a.01V", "x"}}, false, false, nullptr, kTypDatNeurceno},
      {"standard 1997", {{"PP.FST", noPor}, {"JP.FST", noPor}}, false, false, nullptr, kTypDatStandard1},
      {"standard without JP.FST", {{"PP.FST", noPor}}, false, false, nullptr, kTypDatStandard1},
      {"standard 1998", {{"PP.FST", noPor}, {"JP.FST", withPor}, {"KATALOG.FST", "2001\r\n"}}, false, false,
       nullptr, kTypDatStandard2},
      {"standard 2000", {{"PP.FST", noPor}, {"JP.FST", withPor}, {"KATALOG.FST", "  2000  \r\nx\r\n"}}, false,
       false, nullptr, kTypDatStandard3},
      {"standard 2000, lines ending in CR",
       {{"PP.FST", ends(noPor, "\r")}, {"JP.FST", ends(withPor, "\r")}, {"KATALOG.FST", "  2000  \rx\r"}}, false,
       false, nullptr, kTypDatStandard3},
      {"standard 1998, lines ending in CR",
       {{"PP.FST", ends(noPor, "\r")}, {"JP.FST", ends(withPor, "\r")}, {"KATALOG.FST", "2001\r"}}, false, false,
       nullptr, kTypDatStandard2},
      {"standard 2000, lines ending in LF",
       {{"PP.FST", ends(noPor, "\n")}, {"JP.FST", ends(withPor, "\n")}, {"KATALOG.FST", "  2000  \nx\n"}}, false,
       false, nullptr, kTypDatStandard3},
      {"version files and standard", {{"123.01V", "x"}, {"PP.FST", noPor}}, false, false, nullptr,
       kTypDatStandard1},
      {"Kev 98", {}, true, false, nullptr, kTypDatKev98, 312},
      {"Kev 98 and standard", {{"PP.FST", noPor}}, true, false, nullptr, kTypDatKev98},
      {"Kev 97", {}, false, true, nullptr, kTypDatKev97, 123},
  };
  for (const KindCase& c : cases) {
    SCOPED_TRACE(c.name);
    KevSourceFixture source;  // the program folder with its gmr.ini
    if (c.kev98) source.AddSmallUnit();
    const fs::path folder = c.kev98 ? fs::path(source.Data()) : fs::path(source.Root()) / "data";
    fs::create_directories(folder);
    for (const auto& [name, bytes] : c.files) WriteFile(folder / name, bytes);
    if (c.kev97) WriteOldUnitTable(folder, "0123");
    source.SetGmr("DATA_OBECNE", "puvodni");
    source.SetGmr("DATA", "PATH=puvodni");
    auto unit = std::make_unique<TLesniCelek>();
    unit->DetectDataKind(false, c.folderText ? std::string(c.folderText) : folder.string() + "/", true);
    EXPECT_EQ(unit->GetTypDat(), c.kind);
    if (c.lhcKod >= 0) {
      EXPECT_EQ(unit->GetLHC()->LHC_KOD, c.lhcKod);
    }
    const std::string expected = c.folderText ? std::string(c.folderText) : folder.string();
    const bool kev = c.kind == kTypDatKev97 || c.kind == kTypDatKev98;
    // Nothing is written for an unknown folder; every other kind keeps the
    // folder (without its trailing separator), the Kev kinds as "DATA" too.
    EXPECT_EQ(source.Gmr("DATA_OBECNE"), c.kind == kTypDatNeurceno ? "puvodni" : expected);
    EXPECT_EQ(source.Gmr("DATA"), kev ? "PATH=" + expected : "PATH=puvodni");
    if (kev) {
      EXPECT_EQ(source.Gmr("MANAGER"), "NE");
    }
    if (c.kind != kTypDatNeurceno) {
      EXPECT_EQ(unit->adresarObecnychDatLHP, expected);
    }
  }
}

// Each spelling of a folder names the same folder, and the unit keeps it as
// found on disk.
TEST_F(ForestUnit, EverySpellingOfAFolderIsRecognised) {
  KevSourceFixture source;
  source.AddSmallUnit();
  const std::string data = source.Data();
  const fs::path standard = fs::path(source.Root()) / "Standard";
  WriteFile(standard / "PP.FST", ExchangeFile({"ODD"}));
  const std::string std1 = standard.string();
  struct Case {
    const char* name;
    std::string text;
    uint8_t kind;
    std::string kept;
  };
  const Case cases[] = {
      {"Kev 98 with slashes", data, kTypDatKev98, data},
      {"Kev 98 with backslashes", Backslashed(data), kTypDatKev98, data},
      {"Kev 98 with a trailing backslash", Backslashed(data) + "\\", kTypDatKev98, data},
      {"Kev 98 mixed", Backslashed(data.substr(0, data.rfind('/'))) + "/" + data.substr(data.rfind('/') + 1),
       kTypDatKev98, data},
      {"Kev 98 in other case", Upper(Backslashed(data)), kTypDatKev98, data},
      {"standard with backslashes", Backslashed(std1), kTypDatStandard1, std1},
      {"standard in other case", Upper(std1), kTypDatStandard1, std1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TLesniCelek unit;
    unit.DetectDataKind(false, c.text, false);
    EXPECT_EQ(unit.GetTypDat(), c.kind);
    EXPECT_EQ(unit.adresarObecnychDatLHP, c.kept);
    EXPECT_EQ(source.Gmr("DATA_OBECNE"), c.kept);
    if (c.kind == kTypDatKev98) {
      EXPECT_EQ(unit.GetLHC()->LHC_KOD, 312);
      EXPECT_EQ(source.Gmr("DATA"), "PATH=" + c.kept);
    }
  }
}

TEST_F(ForestUnit, MoreUnitsOfVersionFilesAreToldAndTheFirstIsUsed) {
  KevSourceFixture source;
  const fs::path folder = fs::path(source.Root()) / "lhp";
  WriteFile(folder / "123.01V", "x");
  WriteFile(folder / "456.02V", "x");
  TLesniCelek unit;
  unit.DetectDataKind(false, folder.string(), false);
  EXPECT_EQ(unit.GetTypDat(), kTypDatStare);
  EXPECT_EQ(unit.GetLHC()->LHC_KOD, 123);
  EXPECT_EQ(ShownCount("jsou data lhc č.123 i lhc č.456. Načítám pouze lhc č.123 ."), 1);
}

TEST_F(ForestUnit, AKevFolderIsReadWithoutTouchingItsLocksOrItsNameInAStatement) {
  // A folder name with a quote would break a statement built from it; lock
  // files may be another program's (a shared folder) and stay.
  KevSourceFixture source;
  source.AddSmallUnit();
  const fs::path folder = fs::path(source.Root()) / "Kev 'sdílený'";
  fs::copy(source.Data(), folder, fs::copy_options::recursive);
  WriteFile(folder / "Paradox.lck", "lock");
  WriteFile(folder / "Pdoxusrs.lck", "lock");
  TLesniCelek unit;
  unit.DetectDataKind(false, folder.string(), false);
  EXPECT_EQ(unit.GetTypDat(), kTypDatKev98);
  EXPECT_EQ(unit.GetLHC()->LHC_KOD, 312);
  EXPECT_TRUE(fs::exists(folder / "Paradox.lck"));
  EXPECT_TRUE(fs::exists(folder / "Pdoxusrs.lck"));
}

// --- The compartment list ------------------------------------------------------------------

TEST_F(ForestUnit, CompartmentListOrdersNumbersByValue) {
  struct Case {
    const char* a;
    const char* b;
    bool less;
  } const cases[] = {
      {"  7", " 12", true}, {" 12", "123", true}, {" 200", "1000", true}, {"1000", "200", false},
      {"007", " 12", true}, {"  5", "  5", false}, {" 99", " 1a", true},  {" 1a", " 1b", true},
      {" 1b", " 99", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " < " + c.b);
    EXPECT_EQ(CompartmentListLess(CompartmentListEntry(c.a), CompartmentListEntry(c.b)), c.less);
  }
  EXPECT_EQ(CompartmentListEntry("5"), "  5");
  EXPECT_EQ(CompartmentListEntry("1000"), "1000");
}

TEST_F(ForestUnit, AKevUnitsCompartmentsComeInNumericOrderOnce) {
  KevSourceFixture source;
  source.AddRow("LHC.DB", {{"ID", 1.0}, {"LHC_KOD", 312.0}});
  int id = 1;
  for (int odd : {1000, 200, 7, 12, 200})
    source.AddRow("ODDELENI.DB", {{"VAZBA", 1.0}, {"ID", double(id++)}, {"ODD", int64_t{odd}}});
  TLesniCelek unit;
  unit.DetectDataKind(false, source.Data(), false);
  ASSERT_EQ(unit.GetTypDat(), kTypDatKev98);
  const std::vector<std::string>* list = unit.GetSeznamOddeleni();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(*list, (std::vector<std::string>{"  7", " 12", "200", "1000"}));
}

// What the progress messages of a run said, in order.
std::vector<std::string>& ProgressSeen() {
  static std::vector<std::string> seen;
  return seen;
}
bool RecordProgress(TFenraMessage* msg) {
  if (auto* p = msg->As<TProgressMessage>()) {
    if (p->Message == CodeOf(MessageCode::ProgressStart))
      ProgressSeen().push_back(p->ProcessName + " 0.." + std::to_string(p->MaxProgress));
    if (p->Message == CodeOf(MessageCode::ProgressPosition)) ProgressSeen().push_back(std::to_string(p->Progress));
  } else if (msg->Message == CodeOf(MessageCode::ProgressEnd)) {
    ProgressSeen().push_back("end");
  }
  return false;
}

TEST_F(ForestUnit, TheCompartmentListIsReadUnderAProgressWindow) {
  KevSourceFixture source;
  source.AddRow("LHC.DB", {{"ID", 1.0}, {"LHC_KOD", 312.0}});
  for (int odd = 1; odd <= 25; ++odd)
    source.AddRow("ODDELENI.DB", {{"VAZBA", 1.0}, {"ID", double(odd)}, {"ODD", int64_t{odd}}});
  ProgressSeen().clear();
  ScopedServices router(ServiceSet().With<MessageRouterService>(&RecordProgress));
  TLesniCelek unit;
  unit.DetectDataKind(false, source.Data(), false);
  ASSERT_NE(unit.GetSeznamOddeleni(), nullptr);
  EXPECT_EQ(unit.GetSeznamOddeleni()->size(), 25u);
  services.pump.ProcessMessages();
  EXPECT_EQ(ProgressSeen(), (std::vector<std::string>{"Načítám  seznam oddělení z kevu98 0..25", "10", "20", "end"}));
}

// The messages a read lets run may close the unit that reads: the read
// stops with the user told, its progress window closes, and nothing of the
// closed unit is touched again. Run 1 opens the list's window, run 2 is its
// tenth row.
TEST_F(ForestUnit, AUnitClosedWhileItReadsStopsTheRead) {
  struct Case {
    const char* name;
    int compartments;
    int run;
    bool byTheOpeningTool;
  };
  const std::string closed = "Lesní celek byl zavřen během načítání; načítání skončilo.";
  for (const Case& c : {Case{"as the list's window opens", 2, 1, false}, Case{"at the list's tenth row", 25, 2, false},
                        Case{"opened by the tool", 25, 2, true}}) {
    SCOPED_TRACE(c.name);
    KevSourceFixture source;
    source.AddRow("LHC.DB", {{"ID", 1.0}, {"LHC_KOD", 312.0}});
    for (int odd = 1; odd <= c.compartments; ++odd)
      source.AddRow("ODDELENI.DB", {{"VAZBA", 1.0}, {"ID", double(odd)}, {"ODD", int64_t{odd}}});
    ProgressSeen().clear();
    ScopedServices router(ServiceSet().With<MessageRouterService>(&RecordProgress));
    if (c.byTheOpeningTool) {
      Owned<TOtevreniLesnihoCelku> open = MakeOwned<TOtevreniLesnihoCelku>();
      open->Adresar = source.Data();
      AtMessageRun(services.pump, c.run, [&open] { open->GetLesniCelek()->Free(); });
      open->DoIt();
      EXPECT_FALSE(open->Otevreno);
      EXPECT_EQ(open->GetLesniCelek(), nullptr);
      EXPECT_EQ(ShownCount(closed), 1);
    } else {
      auto* unit = new TLesniCelek();
      unit->DetectDataKind(false, source.Data(), false);
      AtMessageRun(services.pump, c.run, [unit] { unit->Free(); });
      try {
        unit->Reload();
        ADD_FAILURE() << "the read went on";
      } catch (const EUnitClosedWhileReading& e) {
        EXPECT_EQ(e.what(), closed);
      }
    }
    services.pump.ProcessMessages();
    ASSERT_FALSE(ProgressSeen().empty());
    EXPECT_EQ(ProgressSeen().back(), "end");
  }
}

// Scripts fill the owner-transform rows through the published property;
// an empty set leaves every loaded compartment as it was read.
TEST_F(ForestUnit, TheUnitsListsArePublished) {
  struct Case {
    const char* property;
    const ElementClass& cls;
  };
  const Case cases[] = {
      {"TransforDleMajiteleMN", TTransforDleMajiteleMN::StaticClass()},
      {"OddeleniABlokMapy", TStringListElement::StaticClass()},
      {"OddDilPorSkABlokMapy", TOddDilPorSkABlokMapyMN::StaticClass()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.property);
    KevSourceFixture source;
    source.AddSmallUnit();
    TLesniCelek unit;
    const PropInfo* prop = TLesniCelek::StaticClass().FindProp(c.property);
    ASSERT_NE(prop, nullptr);
    TElement* rows = prop->GetObj(unit);
    ASSERT_NE(rows, nullptr);
    EXPECT_TRUE(rows->InheritsFrom(c.cls));
    EXPECT_EQ(prop->GetObj(unit), rows);
    EXPECT_EQ(rows->GetOwner(0), &unit);
    EXPECT_EQ(GetTextByPath(&unit, std::string(c.property) + ".Count"), "0");
    unit.DetectDataKind(false, source.Data(), false);
    ASSERT_TRUE(unit.Reload());
    EXPECT_EQ(prop->GetObj(unit), rows);
    EXPECT_EQ(unit.GetLHC()->GetOddeleni()->GetODD(), 1);
  }
}

// --- Loading ---------------------------------------------------------------------------------

TEST_F(ForestUnit, AKevUnitIsWalkedCompartmentByCompartment) {
  KevSourceFixture source;
  source.AddSmallUnit();
  TLesniCelek unit;
  std::vector<std::string> status;
  unit.StatusControl = [&](std::string_view t) { status.emplace_back(t); };
  unit.DetectDataKind(false, source.Data(), false);
  ASSERT_EQ(unit.GetTypDat(), kTypDatKev98);
  EXPECT_EQ(unit.GetstareOddeleni(), -1);
  ASSERT_TRUE(unit.Reload());
  EXPECT_EQ(unit.JakBylNacten, "Kev98-Paradox");
  EXPECT_EQ(unit.GetLHC()->LHC_KOD, 312);
  ASSERT_NE(unit.GetLHC()->GetOddeleni(), nullptr);
  EXPECT_EQ(unit.GetLHC()->GetOddeleni()->GetODD(), 1);
  const std::vector<std::string>* list = unit.GetSeznamOddeleni();
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->size(), 2u);
  // The caller loads every entry but the first.
  ASSERT_TRUE(unit.LoadOddeleni(false));
  EXPECT_EQ(unit.GetLHC()->GetOddeleni()->GetODD(), 2);
  EXPECT_EQ(unit.GetLHC()->GetOddeleniMN()->GetPocetPrvku(), 1);
  // Past the last compartment nothing more is loaded.
  EXPECT_FALSE(unit.LoadOddeleni(false));
  EXPECT_EQ(unit.GetLHC()->GetOddeleni()->GetODD(), 2);
  EXPECT_EQ(status, (std::vector<std::string>{"Z kevu 98 načteno oddělení 1", "Z kevu 98 načteno oddělení 2"}));
  EXPECT_EQ(unit.GetZdrojNazev(), unit.GetOvr98()->DejAdresarDat());
  EXPECT_EQ(unit.AdresarStandardu, unit.GetZdrojNazev());
}

TEST_F(ForestUnit, KindsThatCannotBeLoadedSaySoAndCallersStop) {
  KevSourceFixture source;
  // Every kind the unit tells has its source now; one taken away for the
  // test stands for a kind without one, and is put back after.
  RegisterPlanDataSource(kTypDatOracle, nullptr);
  struct PutBack {
    ~PutBack() { RegisterPlanDataSource(kTypDatOracle, &MakeStateForestSource); }
  } putBack;
  for (const char* text : {"spojeni ZAZ-Oracle"}) {
    SCOPED_TRACE(text);
    TLesniCelek unit;
    unit.DetectDataKind(false, text, false);
    ASSERT_NE(unit.GetTypDat(), kTypDatNeurceno);
    const int before = ShownCount("Záznamy tohoto druhu dat nelze načíst.");
    EXPECT_FALSE(unit.Reload());
    // A caller walking a list stops at the first refusal; asked again the
    // unit still refuses, without telling it twice.
    EXPECT_FALSE(unit.LoadOddeleni(false));
    EXPECT_FALSE(unit.LoadOddeleni(false));
    EXPECT_EQ(ShownCount("Záznamy tohoto druhu dat nelze načíst.") - before, 1);
    EXPECT_EQ(unit.GetZdrojNazev(), "Pěkná blbost");
    EXPECT_EQ(unit.GetPHSNazev(), "");
    EXPECT_EQ(unit.GetAdresarTabulky_TBSepMaj(), "");
  }
}

// Scripts open the tables of the unit that is open, and of no other.
TEST_F(ForestUnit, TheOpenedUnitsFoldersAreRegisteredWhileItIsOpen) {
  KevSourceFixture source;
  source.AddSmallUnit();
  KevSourceFixture second;
  second.AddSmallUnit();
  SetOpenedUnitFolders({});
  const std::string table = source.Data() + "/LHC.DB";
  {
    Owned<TOtevreniLesnihoCelku> open = MakeOwned<TOtevreniLesnihoCelku>();
    open->Adresar = Backslashed(source.Data());
    open->DoIt();
    ASSERT_TRUE(open->Otevreno);
    TLesniCelek* unit = open->GetLesniCelek();
    EXPECT_EQ(OpenedUnitFolders(), (std::vector<std::string>{unit->GetZdrojNazev(), unit->GetPHSNazev()}));
    EXPECT_TRUE(IsAllowedTableFile(table));
    EXPECT_FALSE(IsAllowedTableFile(second.Data() + "/LHC.DB"));
    // Another unit opened in its place: only its folders.
    open->Adresar = second.Data();
    open->DoIt();
    ASSERT_TRUE(open->Otevreno);
    EXPECT_FALSE(IsAllowedTableFile(table));
    EXPECT_TRUE(IsAllowedTableFile(second.Data() + "/LHC.DB"));
    // A folder without plan data closes the unit held before.
    open->Adresar = source.Root();
    open->DoIt();
    EXPECT_FALSE(open->Otevreno);
    EXPECT_TRUE(OpenedUnitFolders().empty());
    open->Adresar = source.Data();
    open->DoIt();
    EXPECT_TRUE(IsAllowedTableFile(table));
    // A unit made by another tool registers nothing and, going, leaves the
    // open unit's folders.
    auto other = std::make_unique<TLesniCelek>();
    other->DetectDataKind(false, second.Data(), false);
    other.reset();
    EXPECT_TRUE(IsAllowedTableFile(table));
  }
  // The tool went with its unit: the unit is closed.
  EXPECT_TRUE(OpenedUnitFolders().empty());
  EXPECT_FALSE(IsAllowedTableFile(table));
}

// A unit freed inside a message run keeps its memory until the outermost
// loop, but not its tables: its folders are no longer the opened unit's,
// and a unit opened next on the same folder, in the same turn, reads it.
TEST_F(ForestUnit, AUnitFreedInsideAMessageRunLetsGoOfItsTablesAtOnce) {
  KevSourceFixture source;
  source.AddSmallUnit();
  SetOpenedUnitFolders({});
  services.pump.RunAsOutermostLoop();
  for (const bool byTheTool : {false, true}) {
    SCOPED_TRACE(byTheTool ? "opened by the tool" : "a unit of its own");
    OwnedUnlessFreed<TOtevreniLesnihoCelku> open(MakeOwned<TOtevreniLesnihoCelku>().release());
    TLesniCelek* first = nullptr;
    if (byTheTool) {
      open->Adresar = source.Data();
      open->DoIt();
      ASSERT_TRUE(open->Otevreno);
      first = open->GetLesniCelek();
    } else {
      first = new TLesniCelek();
      first->DetectDataKind(false, source.Data(), false);
      ASSERT_TRUE(first->Reload());
      first->RegisterOpenedFolders();
    }
    ASSERT_FALSE(OpenedUnitFolders().empty());
    services.pump.Queue([first] { first->Free(); });
    services.pump.ProcessMessages();
    EXPECT_TRUE(first->IsBeingFreed());
    EXPECT_GT(DeferredObjectCount(), 0u);
    EXPECT_TRUE(OpenedUnitFolders().empty());
    auto* next = new TLesniCelek();
    next->DetectDataKind(false, source.Data(), false);
    EXPECT_TRUE(next->Reload());
    EXPECT_NE(next->GetSeznamOddeleni(), nullptr);
    next->Free();
    services.pump.RunAsOutermostLoop();
    EXPECT_EQ(DeferredObjectCount(), 0u);
  }
}

// A unit freed inside a message run has let go of its modules and children:
// asked for one by a caller that held it across the run, it makes no new one
// on the freed unit but stops the caller as a read stopped by the closing does.
TEST_F(ForestUnit, AUnitFreedInsideAMessageRunMakesNoNewModule) {
  struct Case {
    const char* name;
    void (*ask)(TLesniCelek&);
  };
  const Case cases[] = {{"LHC", [](TLesniCelek& u) { u.GetLHC(); }},
                        {"Kev 97", [](TLesniCelek& u) { u.GetOvr(); }},
                        {"Kev 98", [](TLesniCelek& u) { u.GetOvr98(); }},
                        {"code lists", [](TLesniCelek& u) { u.GetCiselnik(); }},
                        {"plan settings", [](TLesniCelek& u) { u.GetCiselFenra(); }},
                        {"owner transfer", [](TLesniCelek& u) { u.GetTransforDleMajiteleMN(); }},
                        {"map compartments", [](TLesniCelek& u) { u.GetOddeleniABlokMapy(); }},
                        {"map stand groups", [](TLesniCelek& u) { u.GetOddDilPorSkABlokMapy(); }}};
  KevSourceFixture source;
  source.AddSmallUnit();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* unit = new TLesniCelek();
    unit->DetectDataKind(false, source.Data(), false);
    ASSERT_TRUE(unit->Reload());
    const std::string loadedAs = unit->JakBylNacten;
    services.pump.Queue([unit] { unit->Free(); });
    services.pump.ProcessMessages();
    ASSERT_TRUE(unit->IsBeingFreed());
    EXPECT_THROW(c.ask(*unit), EUnitClosedWhileReading);
    EXPECT_EQ(unit->JakBylNacten, loadedAs);
    EXPECT_TRUE(unit->Children().empty());
    services.pump.RunAsOutermostLoop();
    EXPECT_EQ(DeferredObjectCount(), 0u);
  }
}

// The unit's folder typed into the choice: the typed folder is the one
// opened, and a folder joins the recent sources only once it opened.
TEST_F(ForestUnit, OpeningAUnitByTheFolderTypedIntoTheChoice) {
  KevSourceFixture source;
  source.AddSmallUnit();
  KevSourceFixture other;
  other.AddSmallUnit();
  struct Case {
    const char* what;
    std::string typed;  // empty: "Opustit"
    bool opened;
    const char* told;
    std::vector<std::string> recent;
  };
  const Case cases[] = {
      {"the unit's folder", Backslashed(source.Data()), true, nullptr, {source.Data()}},
      {"a folder without plan data", source.Root(), false, "Vybraný adresář neobsahuje data lesního celku.", {}},
      {"given up", "", false, nullptr, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(RecentSourcesFile());
    services.ui.Clear();
    Services().Set<SourceSearchRunService>([&](SourceSearchDialog& d) {
      EXPECT_EQ(d.Caption, "Obecné hledání");
      // The list stands on another unit; the user types over its folder.
      d.ChooseFolder(other.Data());
      if (c.typed.empty()) {
        d.Opustit();
        return;
      }
      d.SetEdit1(c.typed);
      d.Vybrat();
    });
    Owned<TOtevreniLesnihoCelku> open = MakeOwned<TOtevreniLesnihoCelku>();
    open->DoIt();
    EXPECT_EQ(open->Otevreno, c.opened);
    if (c.opened) {
      EXPECT_EQ(open->GetLesniCelek()->adresarObecnychDatLHP, source.Data());
    }
    // Said when the folder holds no unit; nothing at all for a cancel.
    EXPECT_EQ(Shown(), c.told ? std::vector<std::string>{c.told} : std::vector<std::string>{});
    std::vector<std::string> recent;
    Owned<TZdrojeMN> list(LoadRecentSources(RecentSourcesFile()));
    for (int i = 0; i < list->Count(); ++i) recent.push_back(list->EntryAt(i)->ZDROJ_ADR);
    EXPECT_EQ(recent, c.recent);
  }
  Services().Set<SourceSearchRunService>(nullptr);
}

// Every kind of source a planner opened joins the recent sources with the
// unit's number and name, and its row opens it again with no further
// question for its folder.
TEST_F(ForestUnit, EverySourceOpenedIsListedAndOpensFromItsRow) {
  struct Case {
    const char* sample;
    const char* data;  // the source folder inside the sample
  };
  const Case cases[] = {{"kev97", "ZDROJ"}, {"lhp160", ""}, {"ishul98", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sample);
    const fs::path root = fs::temp_directory_path() / ("sulka-recent-" + std::to_string(::getpid()) + c.sample);
    fs::remove_all(root);
    fs::create_directories(root);
    fs::copy(fs::path(SULKA_SOURCE_DIR) / "data" / "samples" / c.sample, root, fs::copy_options::recursive);
    SetInventoryProgramFolder(root.string() + "/");
    const std::string data = *c.data ? (root / c.data).string() : root.string();
    std::vector<std::string> captions;
    bool fromRow = false;
    Services().Set<SourceSearchRunService>([&](SourceSearchDialog& d) {
      captions.push_back(d.Caption);
      if (!fromRow) {
        d.ChooseFolder(data);
      } else {
        for (int row = 0; row < d.RecentCount(); ++row)
          if (d.RecentCell(row, 2) == data) d.ClickRecentRow(row);
      }
      d.Vybrat();
    });
    int32_t kod = -1;
    std::string naz;
    for (bool row : {false, true}) {
      fromRow = row;
      Owned<TOtevreniLesnihoCelku> open = MakeOwned<TOtevreniLesnihoCelku>();
      open->DoIt();
      ASSERT_TRUE(open->Otevreno);
      kod = open->GetLesniCelek()->GetLHC()->LHC_KOD;
      naz = open->GetLesniCelek()->GetLHC()->LHC_NAZ;
      EXPECT_NE(kod, 0);
    }
    EXPECT_EQ(captions, (std::vector<std::string>{"Obecné hledání", "Obecné hledání"}));
    Owned<TZdrojeMN> list(LoadRecentSources(RecentSourcesFile()));
    ASSERT_EQ(list->Count(), 1);
    EXPECT_EQ(list->EntryAt(0)->ZDROJ_ADR, data);
    EXPECT_EQ(list->EntryAt(0)->LHC_KOD, kod);
    EXPECT_EQ(list->EntryAt(0)->LHC_NAZ, naz);
    Services().Set<SourceSearchRunService>(nullptr);
    SetInventoryProgramFolder("");
    std::error_code ec;
    fs::remove_all(root, ec);
  }
}

TEST_F(ForestUnit, AScriptReadsValuesDownTheRecordTree) {
  KevSourceFixture source;
  source.AddSmallUnit();
  TLesniCelek unit;
  unit.DetectDataKind(false, source.Data(), false);
  ASSERT_TRUE(unit.Reload());
  EXPECT_EQ(GetTextByPath(&unit, "JakBylNacten"), "Kev98-Paradox");
  EXPECT_EQ(GetTextByPath(&unit, "LHC.LHC_KOD"), "312");
  EXPECT_EQ(GetTextByPath(&unit, "TypDat"), "2");
  EXPECT_EQ(GetTextByPath(&unit, "LHC.LHC_NAZ"), "Hájenka Žďár");
  const std::string odd = "LHC.FINDELEMENTBYCLASS(TOddeleniMN).AktualniPrvek";
  EXPECT_EQ(GetTextByPath(&unit, odd + ".ODD"), "1");
  const std::string psk = odd + ".Dilec.FINDELEMENTBYCLASS(TPorostMN).AktualniPrvek" +
                          ".FINDELEMENTBYCLASS(TPorostniSkupinaMN).AktualniPrvek";
  EXPECT_EQ(GetTextByPath(&unit, psk + ".PSK_P"), "2,5");
  const std::string etaz = psk + ".FINDELEMENTBYCLASS(TEtazMN).AktualniPrvek";
  EXPECT_EQ(GetTextByPath(&unit, etaz + ".VEK"), "40");
  EXPECT_EQ(GetTextByPath(&unit, etaz + ".FINDELEMENTBYCLASS(TDrevinaMN).AktualniPrvek.DR_ZKR"), "SM");
  // The next compartment replaces the first one down the same paths.
  ASSERT_TRUE(unit.LoadOddeleni(false));
  EXPECT_EQ(GetTextByPath(&unit, etaz + ".VEK"), "80");
  EXPECT_EQ(GetTextByPath(&unit, etaz + ".FINDELEMENTBYCLASS(TDrevinaMN).AktualniPrvek.DR_ZKR"), "BK");
}

// --- The list of forest units ---------------------------------------------------------------

TEST_F(ForestUnit, UnitListEntriesReadTheirValuesAsWritten) {
  TpolozkaSeznamuCelku e;
  EXPECT_EQ(e.GetPropertyText("ColorStr_SC"), "neznam");
  const std::pair<const char*, const char*> colours[] = {
      {"žlutá", "žlutá"}, {"zelená", "zelená"}, {"šedá", "šedá"}, {"bílá", "bílá"}, {"modrá", "bílá"}};
  for (const auto& [written, read] : colours) {
    e.SetPropertyText("ColorStr_SC", written);
    EXPECT_EQ(e.GetPropertyText("ColorStr_SC"), read) << written;
  }
  e.SetPropertyInteger("LHC_KOD_Sc", 312);
  EXPECT_EQ(e.GetPropertyInteger("LHC_KOD_nebo_P0110_KOD_SC"), 312);
  e.SetPropertyInteger("LHC_KOD_P0110_SC", 9);
  EXPECT_EQ(e.GetPropertyInteger("LHC_KOD_nebo_P0110_KOD_SC"), 9);
  const std::pair<const char*, const char*> choices[] = {
      {"NETISKNOUT", "netisknout"}, {"tisknout", "tisknout"}, {"cokoli", "podle dat"}};
  for (const char* p : {"VychDo40Str_SC", "RamcSmerStr_SC", "AdresaNeniSoucastiJmenaStr_SC"})
    for (const auto& [written, read] : choices) {
      e.SetPropertyText(p, written);
      EXPECT_EQ(e.GetPropertyText(p), read) << p << " " << written;
    }
  TAdresarRastru r;
  r.SetPropertyText("BarvaRastru", "FF00FF");
  EXPECT_EQ(r.GetPropertyText("BarvaRastru"), "$FF00FF");
  EXPECT_EQ(r.GetPropertyText("BarvaRastru"), "$FF00FF");
  TObdelniky o;
  TRectEntity* rect = o.GetRecEnti();
  EXPECT_NE(rect, nullptr);
  EXPECT_EQ(o.GetRecEnti(), rect);
}

TEST_F(ForestUnit, UnitListReportsAMissingSectionOfGmrIni) {
  KevSourceFixture source;
  auto list = std::make_unique<TpolozkaSeznamuCelkuMN>();
  list->GetNacitaneFormaty();
  EXPECT_FALSE(Shown().empty());
}

}  // namespace
}  // namespace sulka
