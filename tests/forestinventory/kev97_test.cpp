// Kev 97 folders: the tables as the schema describes the older generation,
// the data module over them (the land-table repairs, the folder question,
// the code-list folder of older installations, passwords left alone), the
// reader's edge cases one small unit each, damaged tables refused without a
// byte changed, and the forest unit walking a Kev 97 unit.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/base/paths.h"
#include "core/base/strutil.h"
#include "core/base/text.h"
#include "core/elements/catalogue.h"
#include "core/elements/classinfo.h"
#include "core/elements/owned.h"
#include "core/elements/propertytext.h"
#include "forestdata/codelists/base/lesniprvek.h"
#include "forestdata/inventory/kev98/kevtables.h"
#include "forestdata/inventory/kev98/schema.h"
#include "forestdata/inventory/older/kev97module.h"
#include "forestdata/inventory/older/kev97reader.h"
#include "forestdata/inventory/kev98/datamodule.h"
#include "forestdata/inventory/registration.h"
#include "forestdata/inventory/tools/convertlesnicelek.h"
#include "forestdata/inventory/unit/lesnicelek.h"
#include "forestdata/inventory/unit/sourcequestion.h"
#include "forestdata/inventory/unit/sourcesearch.h"
#include "forestdata/records/model/records.h"
#include "platform/services.h"
#include "platform/ui.h"
#include "sourcefixture.h"
#include "support/forestinventory/kev97unit.h"
#include "support/platform/headlessservices.h"
#include "tables/errors.h"
#include "tables/field.h"
#include "tables/table.h"
#include "tables/tablefiles.h"

namespace sulka {
namespace {

namespace fs = std::filesystem;

using Row = std::initializer_list<std::pair<std::string_view, TableValue>>;

// Keys are full paths and values raw bytes, so comparing two maps shows a changed, added or
// removed file alike. Subfolders are walked too, and binary mode keeps newline translation from
// hiding a difference. Timestamps play no part.
std::map<std::string, std::string> FolderBytes(const std::string& folder) {
  std::map<std::string, std::string> bytes;
  for (const auto& e : fs::recursive_directory_iterator(folder)) {
    if (!e.is_regular_file()) continue;
    std::ifstream in(e.path(), std::ios::binary);
    bytes[e.path().string()] = std::string((std::istreambuf_iterator<char>(in)), {});
  }
  return bytes;
}

// Null comes back for a null list, an index at or past the end, or an element of another class, so
// a test can walk several levels down and assert once at the bottom. The index must not be
// negative.
template <class T>
T* At(TLesniMnozina* list, int i) {
  return list && i < list->GetPocetPrvku() ? dynamic_cast<T*>(list->GetElement(i)) : nullptr;
}

// Keeps list order, which the cases below rely on. A null list gives an empty vector, so a size
// assertion fails instead of the test crashing.
std::vector<std::string> Names(TLesniMnozina* list) {
  std::vector<std::string> names;
  for (int i = 0; list && i < list->GetPocetPrvku(); ++i) names.push_back(list->GetElement(i)->GetName());
  return names;
}

// The headless services are a member, so they already exist when SetUp registers the quit handler
// and last until the test body is over. Texts the code under test shows pile up there and are read
// back through Shown and WasShown.
class Kev97 : public ::testing::Test {
 public:
  // Matches a case-sensitive part of any text shown since the start or the last
  // services.ui.Clear(). A test that opens the source twice must clear in between to tell the two
  // openings apart.
  bool WasShown(std::string_view part) const {
    for (const std::string& t : Shown())
      if (t.find(part) != std::string::npos) return true;
    return false;
  }

 protected:
  void SetUp() override {
    RegisterForestInventoryClasses();
    // A request to quit is only counted, so the test process goes on and a test can assert that no
    // request came.
    Services().Set<ProgramQuitService>([this] { ++quits; });
  }
  std::vector<std::string> Shown() const { return services.ui.Texts(); }
  // The default layout already has the columns the repairs would add. Tests about the repairs must
  // ask for Oldest explicitly.
  static KevSourceOptions Options(KevLayoutKind layout = KevLayoutKind::Upgraded) {
    KevSourceOptions o;
    o.Kev97 = true;
    o.Layout = layout;
    return o;
  }
  ScopedHeadlessServices services;
  int quits = 0;
};

// --- The description ---------------------------------------------------------------------------

TEST_F(Kev97, TheTablesAreTheOlderGeneration) {
  for (const KevTable& t : Kev97Tables()) {
    SCOPED_TRACE(t.File);
    for (const KevColumn& c : t.Columns) {
      EXPECT_TRUE(c.ColourOf.empty()) << c.Name;
      EXPECT_NE(c.Since, KevSince::Writer) << c.Name;
    }
  }
  // A null result is how the lookup reports a table the generation does not have, so these later
  // tables must not slip into the description.
  for (const char* later : {"ZvlSt.DB", "CisSCHU.db", "Probir.DB", "PorPO.DB", "PorKtg.DB", "ORGUR3.DB",
                            "MelDRVyhl.DB", "CISLOB99.DB", "IMISE99.DB", "ODV_TEZ.DB", "RustTab.db", "KU6.DB"})
    EXPECT_EQ(FindKev97Table(later), nullptr) << later;
  EXPECT_EQ(FindKev97Table("LHC.DB")->FindColumn("LHC_PN_PRO"), nullptr);
  const KevTable* etaz = FindKev97Table("ETAZ.DB");
  // The storey's stocking is called ZAKM in this generation. The later names must be absent, or
  // the reader would ask a Kev 97 table for columns it does not hold.
  EXPECT_NE(etaz->FindColumn("ZAKM"), nullptr);
  EXPECT_EQ(etaz->FindColumn("ZAKM_ET"), nullptr);
  EXPECT_EQ(etaz->FindColumn("PODIL_ET"), nullptr);
  EXPECT_EQ(etaz->FindColumn("EtVedle"), nullptr);
  EXPECT_EQ(FindKev97Table("JINE_POZ.DB")->Parent, "ODDELENI.DB");
  EXPECT_EQ(FindKev97Table("OST_POZ.DB")->Parent, "ODDELENI.DB");
  EXPECT_EQ(FindKev97Table("BEZLESI.DB")->Parent, "POROST.DB");
  EXPECT_EQ(FindKev97Table("CIS_NALE.DB")->Component, "Tb_Nal");
  EXPECT_EQ(FindKev97Table("CIS_LEOB.DB")->Component, "Tb_leob");
  EXPECT_EQ(FindKev97Table("ZVL_STAT.DB")->Component, "Tb_Zvl_Stat");
  EXPECT_TRUE(FindKev97Table("KLIC.DB")->NeverOpened);
  EXPECT_NE(FindKev97Table("KLIC.DB")->FindColumn("HESLO"), nullptr);
  EXPECT_EQ(Kev97DatabaseName(KevDatabase::Data), "DB_TX");
  // The oldest layout lacks exactly the columns the repairs add.
  for (const KevUpgradeStep& s : Kev97RepairSteps()) {
    const KevTable* t = FindKev97Table(s.Table);
    ASSERT_NE(t, nullptr);
    // FindFieldDef returns -1 for a missing column and an index otherwise. Index 0 is a valid hit,
    // which is why the next check is for at least 0 rather than above it.
    EXPECT_EQ(FindFieldDef(Kev97Layout(*t, KevLayoutKind::Oldest), s.Tested), -1) << s.Table << " " << s.Tested;
    EXPECT_GE(FindFieldDef(Kev97Layout(*t), s.Tested), 0) << s.Table << " " << s.Tested;
  }
}

TEST_F(Kev97, EveryMappedColumnAndPropertyExists) {
  // The maps tie columns to properties by name in plain text, so the compiler cannot catch a
  // misspelling or a renamed property. This walk checks both ends of each entry: the column in the
  // table, the property in the record class.
  for (const KevFieldMap& m : Kev97FieldMaps()) {
    SCOPED_TRACE(m.Name);
    const KevTable* t = FindKev97Table(m.Table);
    ASSERT_NE(t, nullptr);
    const ElementClass* cls = FindElementClass(m.RecordClass);
    ASSERT_NE(cls, nullptr);
    for (const KevFieldEntry& e : m.Entries) {
      EXPECT_NE(t->FindColumn(e.Column), nullptr) << e.Column;
      EXPECT_NE(cls->FindProp(e.Property), nullptr) << e.Property;
    }
  }
}

// --- The data module ---------------------------------------------------------------------------

TEST_F(Kev97, TheLandTablesAreRepairedOnce) {
  KevSourceFixture source(Options(KevLayoutKind::Oldest));
  source.AddSmallUnit();
  {
    // The module lives in its own block so that it is destroyed, and its tables let go, before the
    // folder is opened a second time below.
    TOvr module;
    EXPECT_EQ(module.Opravy().Rewritten,
              (std::vector<std::string>{"BEZLESI.DB", "JINE_POZ.DB", "OST_POZ.DB"}));
    EXPECT_NE(module.Tb_BZL->FindField("Vyuziti"), nullptr);
    EXPECT_NE(module.Tb_jine->FindField("Kategorie"), nullptr);
  }
  // Three tables are rewritten but four notices are expected, because the other-land table gains
  // two columns, Vyuziti and Kategorie, and each is told separately. The texts are compared letter
  // for letter, so a change of wording has to be made here too.
  for (const char* notice : {"V tabulce bezlesí vyplňte kolonku Vyuziti. Použijte program Vovuva.",
                             "V tabulce jiné vyplňte kolonku Vyuziti.Použijte program Vovuva.",
                             "V tabulce jiné vyplňte kolonku Katgorie. Použijte program Vovuva.",
                             "V tabulce ostatní vyplňte kolonku Vyuziti. Použijte program Vovuva."})
    EXPECT_TRUE(WasShown(notice)) << notice;
  // Without this the notices of the first opening would still be listed, and the check that the
  // second opening shows nothing would fail.
  services.ui.Clear();
  // Taken after the repair, so the comparison at the end proves that a second opening of a
  // repaired folder writes nothing at all.
  const auto before = FolderBytes(source.Data());
  {
    TOvr module;
    EXPECT_TRUE(module.Opravy().Rewritten.empty());
  }
  EXPECT_TRUE(Shown().empty());
  EXPECT_EQ(FolderBytes(source.Data()), before);
}

TEST_F(Kev97, AnOpenLandTableIsLeftAlone) {
  KevSourceFixture source(Options(KevLayoutKind::Oldest));
  source.AddSmallUnit();
  // A second handle keeps one of the three land tables open while the module tries to repair them.
  // The opening must then fail with an error naming that table, and the other two must stay
  // unrepaired as well, since the whole folder is compared.
  Table holder;
  holder.SetDatabaseName(source.Data());
  holder.SetTableName("BEZLESI.DB");
  holder.Open();
  const auto before = FolderBytes(source.Data());
  try {
    TOvr module;
    // Reached only if the constructor did not throw. ADD_FAILURE marks the test failed but lets it
    // run on, so the byte comparison below is still made.
    ADD_FAILURE() << "the module opened";
  } catch (const EDatabaseError& e) {
    EXPECT_NE(std::string(e.what()).find("BEZLESI.DB"), std::string::npos) << e.what();
  }
  holder.Close();
  EXPECT_EQ(FolderBytes(source.Data()), before);
}

TEST_F(Kev97, TheOlderInstallationsCodeListsComeFirst) {
  KevSourceFixture source(Options());
  source.AddSmallUnit();
  {
    TOvr module;
    EXPECT_EQ(fs::path(module.DejAdresarCiselniku()), fs::path(source.Program() + "CISELNIK"));
  }
  const std::string drive = source.Root() + "/drive-c";
  fs::create_directories(drive + "/KDM");
  fs::copy(source.Program() + "CISELNIK", drive + "/KDM/CISELNIK", fs::copy_options::recursive);
  // Lets a temporary folder stand for drive C, so the lookup of the older installation's
  // KDM/CISELNIK folder can succeed without touching a real drive. The same source is opened
  // before and after; only this mapping and the copied folder differ.
  SetDriveFolder('C', drive);
  {
    TOvr module;
    EXPECT_EQ(fs::path(module.DejAdresarCiselniku()), fs::path(drive + "/KDM/CISELNIK"));
  }
  // Removes the mapping so that it does not outlast the test. The checks above use EXPECT, so a
  // failed comparison still gets this far.
  SetDriveFolder('C', "");
}

// Without the older installations' folder the unit's own code lists,
// beside its data folder as its management set is, come before the
// program's (which lack the Kev 97 urgencies); a list found nowhere is told
// once, at the opening, before the unit's window shows.
TEST_F(Kev97, TheUnitsOwnCodeListsComeBeforeTheProgramsAndAMissingOneIsToldAtOpening) {
  KevSourceFixture source(Options());
  source.AddSmallUnit();
  const std::string own = fs::path(source.Data()).parent_path().string() + "/CISELNIK";
  fs::copy(source.Program() + "CISELNIK", own, fs::copy_options::recursive);
  // Must come after the copy above: the unit's own folder keeps the urgency list while the
  // program's loses it. Opening with the first must therefore be silent, and opening with the
  // second must tell of the gap.
  for (const char* f : {"CIS_NALE.DB", "CIS_NALE.PX"}) fs::remove(fs::path(source.Program()) / "CISELNIK" / f);
  const std::string missing = "Číselníky v adresáři";
  // Counts occurrences rather than texts, because one shown text could hold the phrase several
  // times. The search resumes one character after each hit.
  const auto times = [&missing](const std::vector<std::string>& texts) {
    int n = 0;
    for (const std::string& t : texts)
      for (size_t at = t.find(missing); at != std::string::npos; at = t.find(missing, at + 1)) ++n;
    return n;
  };
  {
    TOvr module;
    EXPECT_EQ(fs::path(module.DejAdresarCiselniku()), fs::path(own));
  }
  EXPECT_EQ(times(Shown()), 0);
  // Without the unit's own lists: the program's, told once at the opening.
  fs::remove_all(own);
  services.ui.Clear();
  std::vector<std::string> atWindow;
  // Stands in for the unit's window. It copies the texts shown so far before doing anything else,
  // then loads the last compartment, so the two counts below separate what was told at the opening
  // from what a later read might add.
  Services().Set<ForestUnitBrowseService>([&](TLesniCelek& unit) {
    atWindow = Shown();
    const std::vector<std::string>* list = unit.GetSeznamOddeleni();
    ASSERT_TRUE(list && !list->empty());
    EXPECT_TRUE(LoadOddeleniByName(unit, list->back()));
  });
  {
    ReportScope script;
    Owned<TOtevreniLesnihoCelku> tool = MakeOwned<TOtevreniLesnihoCelku>();
    tool->Adresar = source.Data();
    tool->DoIt();
    EXPECT_TRUE(tool->Otevreno);
  }
  // The handler refers to atWindow, a local of this test, so it is taken out before that variable
  // goes away.
  Services().Set<ForestUnitBrowseService>(nullptr);
  // One telling before the window and still one in total: loading a further compartment did not
  // repeat the notice.
  EXPECT_EQ(times(atWindow), 1);
  EXPECT_EQ(times(Shown()), 1);
}

TEST_F(Kev97, TheFolderIsAskedForEveryTimeUnlessTheManagerSaysNe) {
  KevSourceOptions o = Options();
  o.ManagerNe = false;
  KevSourceFixture source(o);
  source.AddSmallUnit();
  std::vector<std::string> captions;
  std::vector<bool> newFolder, recent;
  // Replaces the running of the dialog: it notes how the dialog was set up, then chooses the
  // fixture's folder and confirms. Each opening that asks adds one entry to each of the three
  // lists.
  Services().Set<SourceSearchRunService>([&](SourceSearchDialog& d) {
    captions.push_back(d.Caption);
    newFolder.push_back(d.NewFolderShown);
    recent.push_back(d.RecentShown());
    d.ChooseFolder(source.Data());
    d.Vybrat();
  });
  { TOvr first; }
  { TOvr second; }
  EXPECT_EQ(captions, (std::vector<std::string>{"Vyhledej adresář dat kevu97.", "Vyhledej adresář dat kevu97."}));
  EXPECT_EQ(newFolder, (std::vector<bool>{false, false}));
  EXPECT_EQ(recent, (std::vector<bool>{false, false}));
  // The chosen folder is stored, yet the second opening asked again, so a stored path alone does
  // not silence the question. Only after MANAGER is set to NE does the third opening pass without
  // asking, leaving the count at 2.
  EXPECT_EQ(source.Gmr("DATA"), "PATH=" + source.Data());
  source.SetGmr("MANAGER", "NE");
  { TOvr third; }
  EXPECT_EQ(captions.size(), 2u);
}

TEST_F(Kev97, GivingUpTheFolderEndsTheOpeningQuietlyAndTheProgramGoesOn) {
  KevSourceOptions o = Options();
  o.ManagerNe = false;
  KevSourceFixture source(o);
  // Stores a path other than the fixture's data folder, so the last check can show that giving up
  // neither clears nor replaces it.
  source.SetGmr("DATA", "PATH=" + source.Root() + "/jinde");
  Services().Set<SourceSearchRunService>([&](SourceSearchDialog& d) { d.Opustit(); });
  // Leaving the dialog surfaces as this exception type from the constructor. No quit may be
  // requested and no failed-opening message shown, so a caller can tell a user who gave up from a
  // real failure.
  EXPECT_THROW(TOvr module, EKevSourceClosed);
  EXPECT_EQ(quits, 0);
  EXPECT_FALSE(WasShown("Neuspěšné otevření souboru s údaji."));
  EXPECT_EQ(source.Gmr("DATA"), "PATH=" + source.Root() + "/jinde");
}

TEST_F(Kev97, ThePasswordTableIsNeverOpened) {
  KevSourceFixture source(Options());
  source.AddSmallUnit();
  TableFileContent klic;
  klic.Defs = Kev97Layout(*FindKev97Table("KLIC.DB"));
  // A table with a real row is written so that there is something to leak. The values must follow
  // the column order of the Kev 97 layout, because the row is filled by position.
  klic.Rows = {{std::string("Jan Novák"), std::string("JN"), std::string("tajne-heslo"), std::string("taxátor"),
                std::string("Brno")}};
  WriteTableFile(source.Data() + "/KLIC.DB", klic);
  TOvr module;
  EXPECT_FALSE(module.Tb_klic->Active());
  // Checks the file as well as the component, since the table could also have been opened through
  // some other handle.
  EXPECT_FALSE(IsTableFileOpen(KevTablePath(source.Data(), "KLIC.DB")));
  for (const std::string& t : Shown()) EXPECT_EQ(t.find("tajne-heslo"), std::string::npos);
}

// --- The reader's edge cases ---------------------------------------------------------------------

struct ReadCase {
  // Becomes the suffix of the test's name, so it has to be unique in the table and made of
  // letters, digits or underscores, as GoogleTest demands.
  const char* name;
  // Runs after the small unit is written and before anything is read, so it may add rows or
  // replace whole tables.
  std::function<void(KevSourceFixture&)> make;
  // Runs after a successful Reload, when the first compartment is loaded. The fixture is passed
  // along so that the notices shown can be checked too. A failing ASSERT inside leaves only this
  // function.
  std::function<void(TLesniCelek&, Kev97&)> check;
};

// The first compartment's first storey (compartment 1, a/1/1a, storey 1).
TEtaz* FirstStorey(TLesniCelek& unit) {
  // Goes down through the first element of each level, and a gap at any level ends in null. It
  // sees only the compartment loaded at the moment, so its result depends on how far the unit has
  // been walked.
  TOddeleni* odd = unit.GetLHC()->GetOddeleni();
  TDilec* dil = odd ? At<TDilec>(odd->GetDilecMN(), 0) : nullptr;
  TPorost* por = dil ? At<TPorost>(dil->GetPorostMN(), 0) : nullptr;
  TPorostniSkupina* psk = por ? At<TPorostniSkupina>(por->GetPorostniSkupinaMN(), 0) : nullptr;
  return psk ? At<TEtaz>(psk->GetEtazMN(), 0) : nullptr;
}
TPorost* FirstStand(TLesniCelek& unit) {
  TOddeleni* odd = unit.GetLHC()->GetOddeleni();
  TDilec* dil = odd ? At<TDilec>(odd->GetDilecMN(), 0) : nullptr;
  return dil ? At<TPorost>(dil->GetPorostMN(), 0) : nullptr;
}

// Adds a species row to the storey with ID 1. A dead share of 100 marks dead standing wood and
// gets stocking 0 and 7 per hectare; anything else gets 40 and 300. The 40 differs from the 100 of
// the unit's own row, so an overwrite would show.
void Species(KevSourceFixture& s, double id, const char* code, int sous) {
  s.AddRow("DREVINA.DB", {{"VAZBA", 1.0}, {"ID", id}, {"DR_ZKR", std::string(code)}, {"ZAST", int64_t{sous == 100 ? 0 : 40}},
                          {"PROC_SOUS", int64_t{sous}}, {"DR_ZAS_HA", int64_t{sous == 100 ? 7 : 300}}});
}

// Replaces the whole table with a single row. With withEtatTo false the column itself is left out,
// not merely its value, which is what a table without that column looks like to the reader.
// Columns not named in values keep an empty TableValue.
void ReplaceLhc(KevSourceFixture& s, std::vector<std::pair<std::string, TableValue>> values, bool withEtatTo) {
  TableFileContent c;
  for (FieldDef d : Kev97Layout(*FindKev97Table("LHC.DB")))
    if (withEtatTo || !SameTextAscii(d.Name, "ETAT_TO")) c.Defs.push_back(d);
  c.KeyFields = 1;
  std::vector<TableValue> row(c.Defs.size());
  // A name the layout does not have is passed over silently, so a misspelt column in a case leaves
  // the value unset instead of failing.
  for (auto& [name, v] : values)
    if (const int i = FindFieldDef(c.Defs, name); i >= 0) row[size_t(i)] = v;
  c.Rows = {row};
  WriteTableFile(s.Data() + "/LHC.DB", c);
}

const ReadCase kReadCases[] = {
    {"CompartmentWithoutSubCompartments",
     [](KevSourceFixture& s) {
       // Compartment 0 sorts first and comes first in the table.
       s.AddRow("ODDELENI.DB", {{"VAZBA", 1.0}, {"ID", 0.5}, {"ODD", int64_t{0}}});
     },
     [](TLesniCelek& unit, Kev97&) {
       TOddeleni* odd = unit.GetLHC()->GetOddeleni();
       ASSERT_NE(odd, nullptr);
       EXPECT_EQ(odd->GetODD(), 0);
       TDilec* dil = At<TDilec>(odd->GetDilecMN(), 0);
       ASSERT_NE(dil, nullptr);
       // The added row has nothing beneath it. The reader still supplies a sub-compartment and a
       // stand, both designated "-", so code walking the levels finds an element at each.
       EXPECT_EQ(dil->GetDIL(), "-");
       ASSERT_NE(At<TPorost>(dil->GetPorostMN(), 0), nullptr);
       EXPECT_EQ(At<TPorost>(dil->GetPorostMN(), 0)->GetPOR(), "-");
     }},
    {"UnstockedLandOfOneNumber",
     [](KevSourceFixture& s) {
       for (double id : {1.0, 2.0, 3.0})
         s.AddRow("BEZLESI.DB", {{"VAZBA", 1.0}, {"ID", id}, {"BZL", 3.0}, {"BZL_P", id / 10}, {"Vyuziti", std::string("PA")}});
       s.AddRow("BEZLESI.DB", {{"VAZBA", 1.0}, {"ID", 4.0}, {"BZL", 0.0}});
     },
     [](TLesniCelek& unit, Kev97& t) {
       TPorost* por = FirstStand(unit);
       ASSERT_NE(por, nullptr);
       const std::vector<std::string> names = Names(por->GetBezlesiMN());
       // Four rows go in and three pieces come out, as the row numbered 0 makes none. The three
       // that share number 3 are all kept and told apart by a letter: 3, 3a, 3b.
       ASSERT_EQ(names.size(), 3u);
       // The designation is what follows the last space of the name. If there were no space, rfind
       // gives npos, adding one wraps to 0, and the whole name would be compared.
       EXPECT_EQ(names[0].substr(names[0].rfind(' ') + 1), "3");
       EXPECT_EQ(names[1].substr(names[1].rfind(' ') + 1), "3a");
       EXPECT_EQ(names[2].substr(names[2].rfind(' ') + 1), "3b");
       EXPECT_EQ(GetPropTextByName(At<TBezlesi>(por->GetBezlesiMN(), 2), "BZL_DRUH"), "PA");
       EXPECT_TRUE(t.WasShown(" vyskytuje se chybné označení bezlesi."));
     }},
    {"LivingThenDeadStanding",
     [](KevSourceFixture& s) { Species(s, 10, "SM", 100); },
     [](TLesniCelek& unit, Kev97&) {
       TEtaz* e = FirstStorey(unit);
       ASSERT_NE(e, nullptr);
       const std::vector<std::string> names = Names(e->GetDrevinaMN());
       ASSERT_EQ(names.size(), 2u);
       EXPECT_EQ(names[0].substr(names[0].rfind(' ') + 1), "SM");
       // Living and dead rows of one species stay two records. The dead one is marked by an "s"
       // after the code, so the same SM is no duplicate here.
       EXPECT_EQ(names[1].substr(names[1].rfind(' ') + 1), "SMs");
       EXPECT_EQ(At<TDrevina>(e->GetDrevinaMN(), 1)->PROC_SOUS, 100);
     }},
    {"DeadStandingThenLiving",
     [](KevSourceFixture& s) {
       // The small unit's own SM of storey 1 is ID 1; a dead row before it.
       s.AddRow("DREVINA.DB", {{"VAZBA", 1.0}, {"ID", 0.5}, {"DR_ZKR", std::string("SM")}, {"PROC_SOUS", int64_t{100}}});
     },
     [](TLesniCelek& unit, Kev97&) {
       TEtaz* e = FirstStorey(unit);
       ASSERT_NE(e, nullptr);
       const std::vector<std::string> names = Names(e->GetDrevinaMN());
       ASSERT_EQ(names.size(), 2u);
       EXPECT_EQ(names[0], "SMs DREV");
       EXPECT_EQ(names[1].substr(names[1].rfind(' ') + 1), "SM");
       // The living row that comes second must get its own record with its own share, and not be
       // merged into the dead one read before it.
       EXPECT_EQ(At<TDrevina>(e->GetDrevinaMN(), 1)->PROC_SOUS, 0);
     }},
    {"ASecondLivingRowIsTold",
     [](KevSourceFixture& s) { Species(s, 10, "SM", 0); },
     [](TLesniCelek& unit, Kev97& t) {
       TEtaz* e = FirstStorey(unit);
       ASSERT_NE(e, nullptr);
       // Two living rows of the same species in one storey cannot both stand. The later one is
       // dropped and told, so the stocking remains 100 and not the 40 of the added row.
       ASSERT_EQ(e->GetDrevinaMN()->GetPocetPrvku(), 1);
       // The first row's values stay.
       EXPECT_EQ(At<TDrevina>(e->GetDrevinaMN(), 0)->ZAST, 100);
       EXPECT_TRUE(t.WasShown(" vyskytuje se duplicitní drevina."));
     }},
    {"SpeciesMissingFromTheFelling",
     [](KevSourceFixture& s) {
       // Adds a second species to the storey, while the felling of kind 10 below names only SM. BK
       // is thus the species missing from it.
       s.AddRow("DREVINA.DB", {{"VAZBA", 1.0}, {"ID", 10.0}, {"DR_ZKR", std::string("BK")}, {"ZAST", int64_t{30}}});
       s.AddRow("NAVRH.DB", {{"Vazba", 1.0}, {"ID", 1.0}, {"N_Druh_vykonu", int64_t{10}},
                             {"N_Zkratka_dreviny", std::string("SM")}, {"N_Objem", 120.0}, {"N_Plocha", 0.8}});
       // An identity past 900,000 is still the storey's row.
       s.AddRow("NAVRH.DB", {{"Vazba", 1.0}, {"ID", 950000.0}, {"N_Druh_vykonu", int64_t{11}},
                             {"N_Zkratka_dreviny", std::string("BK")}, {"N_Objem", 15.0}, {"N_Plocha", 0.3}});
     },
     [](TLesniCelek& unit, Kev97& t) {
       TEtaz* e = FirstStorey(unit);
       ASSERT_NE(e, nullptr);
       // Kind 10 feeds the TO area and kind 11 the TV area: 0.8 and 0.3. The volumes go to the
       // species named in the row, so SM gets 120 and BK 15, while BK's absent TO becomes 0 and is
       // told.
       EXPECT_DOUBLE_EQ(e->TO_P, 0.8);
       EXPECT_DOUBLE_EQ(e->TV_P, 0.3);
       TDrevina* sm = At<TDrevina>(e->GetDrevinaMN(), 0);
       TDrevina* bk = At<TDrevina>(e->GetDrevinaMN(), 1);
       ASSERT_NE(bk, nullptr);
       EXPECT_EQ(GetPropTextByName(sm, "DR_TO"), "120");
       EXPECT_EQ(GetPropTextByName(bk, "DR_TO"), "0");
       EXPECT_EQ(GetPropTextByName(bk, "DR_TV"), "15");
       EXPECT_TRUE(t.WasShown("chybí v TO dřevina . Zruš TO a navrhni jej znovu."));
     }},
    {"PuvDatZero",
     [](KevSourceFixture& s) { ReplaceLhc(s, {{"ID", 1.0}, {"LHC_KOD", 312.0}, {"Puv_Dat", std::string("0")}}, true); },
     [](TLesniCelek& unit, Kev97&) { EXPECT_EQ(unit.GetLHC()->PUVOD_DAT, "Kev 97"); }},
    {"PuvDatEmpty",
     [](KevSourceFixture& s) { ReplaceLhc(s, {{"ID", 1.0}, {"LHC_KOD", 312.0}}, true); },
     [](TLesniCelek& unit, Kev97&) { EXPECT_EQ(unit.GetLHC()->PUVOD_DAT, "Kev 97"); }},
    {"PuvDatOther",
     [](KevSourceFixture& s) {
       ReplaceLhc(s, {{"ID", 1.0}, {"LHC_KOD", 312.0}, {"Puv_Dat", std::string("ÚHÚL Brandýs")},
                      {"ETAT_TO", int64_t{900}}, {"ETAT_TV", int64_t{80}}}, true);
     },
     [](TLesniCelek& unit, Kev97&) {
       EXPECT_EQ(unit.GetLHC()->PUVOD_DAT, "ÚHÚL Brandýs");
       EXPECT_EQ(unit.GetLHC()->ETAT_TO, 900);
       EXPECT_EQ(unit.GetLHC()->ETAT_TV, 80);
     }},
    {"NoEtatTo",
     [](KevSourceFixture& s) { ReplaceLhc(s, {{"ID", 1.0}, {"LHC_KOD", 312.0}, {"ETAT_TV", int64_t{80}}}, false); },
     [](TLesniCelek& unit, Kev97&) {
       // The row does give ETAT_TV as 80, but without the ETAT_TO column neither value is taken
       // over, and both read as -1.
       EXPECT_EQ(unit.GetLHC()->ETAT_TO, -1);
       EXPECT_EQ(unit.GetLHC()->ETAT_TV, -1);
     }},
    {"OrganisationLevelsZeroAndFive",
     [](KevSourceFixture& s) {
       // Changes the existing first stand in place, which AddRow cannot do. The table is a local,
       // so it is gone before the unit is read.
       Table t;
       t.SetDatabaseName(s.Data());
       t.SetTableName("POROST.DB");
       t.Open();
       t.First();
       t.Edit();
       t.FieldByName("ORG_UROVEN1").SetAsFloat(0);
       t.FieldByName("ORG_UROVEN2").SetAsFloat(5);
       t.Post();
     },
     [](TLesniCelek& unit, Kev97&) {
       TPorost* por = FirstStand(unit);
       ASSERT_NE(por, nullptr);
       TOrg_UrovenMN* levels = por->GetOrg_UrovenMN();
       // Level 0 counts as a level given, not as an empty one, so both ends yield a record in
       // column order.
       ASSERT_EQ(levels->GetPocetPrvku(), 2);
       EXPECT_EQ(At<TOrg_Uroven>(levels, 0)->ORG_UROVEN, 0);
       EXPECT_EQ(At<TOrg_Uroven>(levels, 1)->ORG_UROVEN, 5);
     }},
    {"ARepeatedStoreyIsToldAndSkipped",
     [](KevSourceFixture& s) {
       s.AddRow("ETAZ.DB", {{"VAZBA", 1.0}, {"ID", 10.0}, {"ETAZ", std::string("1")}, {"VEK", int64_t{99}}});
       s.AddRow("DREVINA.DB", {{"VAZBA", 10.0}, {"ID", 11.0}, {"DR_ZKR", std::string("DB")}});
     },
     [](TLesniCelek& unit, Kev97& t) {
       TEtaz* e = FirstStorey(unit);
       ASSERT_NE(e, nullptr);
       // The age of 40 comes from the first row and not the 99 of the repeated one. The species
       // hung under the repeated storey, ID 10, must not move to the kept storey either, hence one
       // species below.
       EXPECT_EQ(e->VEK, 40);
       EXPECT_EQ(e->GetOwnerPorostniSkupina()->GetEtazMN()->GetPocetPrvku(), 1);
       EXPECT_EQ(e->GetDrevinaMN()->GetPocetPrvku(), 1);
       EXPECT_TRUE(t.WasShown(" vyskytuje se duplicitní označení etáže."));
     }},
    {"OtherLandBelongsToTheCompartment",
     [](KevSourceFixture& s) {
       s.AddRow("JINE_POZ.DB", {{"VAZBA", 1.0}, {"ID", 1.0}, {"JP", 7.0}, {"JP_P", 0.25}, {"Vyuziti", std::string("C")},
                                {"Kategorie", std::string("10/32a")}});
       s.AddRow("OST_POZ.DB", {{"VAZBA", 1.0}, {"ID", 1.0}, {"OST", 9.0}, {"OST_P", 0.5}});
       s.AddRow("OST_POZ.DB", {{"VAZBA", 1.0}, {"ID", 2.0}, {"OST", 9.0}, {"OST_P", 0.7}});
       // Another compartment's piece stays there.
       s.AddRow("JINE_POZ.DB", {{"VAZBA", 2.0}, {"ID", 2.0}, {"JP", 8.0}});
     },
     [](TLesniCelek& unit, Kev97&) {
       // In the tables these pieces point at the compartment, yet in the unit they are found on
       // its first stand.
       TPorost* por = FirstStand(unit);
       ASSERT_NE(por, nullptr);
       ASSERT_EQ(por->GetJinyPozemekMN()->GetPocetPrvku(), 1);
       EXPECT_EQ(GetPropTextByName(At<TJinyPozemek>(por->GetJinyPozemekMN(), 0), "JP"), "7");
       EXPECT_EQ(GetPropTextByName(At<TJinyPozemek>(por->GetJinyPozemekMN(), 0), "JP_DRUH"), "C");
       EXPECT_EQ(At<TJinyPozemek>(por->GetJinyPozemekMN(), 0)->GetKategorie1MN()->GetKategorieVcetnePrekryvu(), "10/32a");
       // The second row of one number is passed over.
       ASSERT_EQ(por->GetOstatniMN()->GetPocetPrvku(), 1);
       // Both rows carry number 9, and row ID 1 shows that the first was kept.
       EXPECT_EQ(At<TOstatni>(por->GetOstatniMN(), 0)->RId, 1);
     }},
};

class Kev97Read : public Kev97, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(Kev97Read, EdgeCase) {
  KevSourceFixture source(Options());
  source.AddSmallUnit();
  GetParam().make(source);
  TLesniCelek unit;
  // The kind of data has to be settled before Reload.
  unit.DetectDataKind(false, source.Data(), false);
  ASSERT_EQ(unit.GetTypDat(), kTypDatKev97);
  ASSERT_TRUE(unit.Reload());
  EXPECT_EQ(unit.JakBylNacten, "Kev97-Paradox");
  GetParam().check(unit, *this);
}

INSTANTIATE_TEST_SUITE_P(Cases, Kev97Read, ::testing::ValuesIn(kReadCases),
                         [](const ::testing::TestParamInfo<ReadCase>& i) { return std::string(i.param.name); });

// --- The forest unit ------------------------------------------------------------------------

TEST_F(Kev97, TheUnitWalksItsCompartments) {
  KevSourceFixture source(Options());
  source.AddSmallUnit();
  source.AddRow("ODDELENI.DB", {{"VAZBA", 1.0}, {"ID", 3.0}, {"ODD", int64_t{12}}});
  std::vector<std::string> status;
  TLesniCelek unit;
  // Set before the first load so that messages from the very start of the reading are caught.
  unit.StatusControl = [&](std::string_view t) { status.emplace_back(t); };
  unit.DetectDataKind(false, source.Data(), false);
  ASSERT_TRUE(unit.Reload());
  // Compartment names are padded on the left to three characters, so a lookup by name must use the
  // padded form.
  EXPECT_EQ(*unit.GetSeznamOddeleni(), (std::vector<std::string>{"  1", "  2", " 12"}));
  EXPECT_EQ(unit.GetZdrojNazev(), source.Data());
  EXPECT_EQ(unit.GetPHSNazev(), source.Phs());
  EXPECT_EQ(unit.AdresarStandardu, source.Data());
  EXPECT_EQ(unit.GetLHC()->LHC_KOD, 312);
  EXPECT_FALSE(unit.GetLHC()->VerzeProPark1);
  // Reload has already loaded the first compartment, so the list starts with it. Each further call
  // loads the next one and returns false after the last.
  std::vector<int> read{unit.GetLHC()->GetOddeleni()->GetODD()};
  while (unit.LoadOddeleni(false)) read.push_back(unit.GetLHC()->GetOddeleni()->GetODD());
  EXPECT_EQ(read, (std::vector<int>{1, 2, 12}));
  EXPECT_NE(std::find(status.begin(), status.end(), "Z kevu 97 načteno oddělení 12"), status.end());
  EXPECT_FALSE(WasShown("nelze načíst"));
}

TEST_F(Kev97, AnUnreadableStoreyEndsOnlyItsCompartment) {
  KevSourceFixture source(Options());
  source.AddSmallUnit();
  // The second compartment's storey holds a stocking no integer can carry.
  TableFileContent etaz = ReadTableFile(source.Data() + "/ETAZ.DB");
  const int zakm = FindFieldDef(etaz.Defs, "ZAKM");
  // Turning the column into text lets a row hold something that is not a number. The other rows
  // get "7", which still converts, so only the last storey is unreadable.
  etaz.Defs[size_t(zakm)] = {"ZAKM", FieldType::String, 8};
  for (auto& row : etaz.Rows) row[size_t(zakm)] = std::string(row == etaz.Rows.back() ? "hodně" : "7");
  WriteTableFile(source.Data() + "/ETAZ.DB", etaz);
  TLesniCelek unit;
  unit.DetectDataKind(false, source.Data(), false);
  ASSERT_TRUE(unit.Reload());
  EXPECT_EQ(unit.GetLHC()->GetOddeleni()->GetODD(), 1);
  EXPECT_FALSE(unit.LoadOddeleni(false));
  // No half-read compartment: the first one stays the unit's.
  EXPECT_EQ(unit.GetLHC()->GetOddeleni()->GetODD(), 1);
  // The message has to lead the user to the exact cell: table, row identity and column.
  EXPECT_TRUE(WasShown("Tabulka ETAZ.DB, řádek ID 2, kolonka ZAKM")) << (Shown().empty() ? "" : Shown().back());
}

TEST_F(Kev97, ADamagedTableIsRefusedAndNothingChanges) {
  KevSourceFixture source(Options());
  source.AddSmallUnit();
  {
    const std::string path = source.Data() + "/DREVINA.DB";
    const auto size = fs::file_size(path);
    // Cutting the file in half leaves a table whose content breaks off. The snapshot is taken
    // after this, so it records the damaged state that the refused opening must leave as it is.
    fs::resize_file(path, size / 2);
  }
  const auto before = FolderBytes(source.Data());
  Owned<TOtevreniLesnihoCelku> open = MakeOwned<TOtevreniLesnihoCelku>();
  open->Adresar = source.Data();
  open->DoIt();
  EXPECT_FALSE(open->Otevreno);
  EXPECT_TRUE(WasShown("DREVINA")) << (Shown().empty() ? "" : Shown().back());
  EXPECT_EQ(FolderBytes(source.Data()), before);
}

// --- Conversion into Kev 98 tables -------------------------------------------------------------

// Each record of the unit, one line per record: its class, its name and
// every property the Kev 97 maps fill (identities aside: the conversion
// numbers rows anew).
class Dump {
 public:
  // A flat list in which each record comes before those beneath it, so two units compare equal
  // only if order and values agree.
  std::vector<std::string> lines;
  void Record(TObecnyLesniPrvek* r) {
    if (!r) return;
    std::string line = r->ClassType().Name + " " + TrimSpaces(r->GetName());
    // Runs through all the maps without stopping at the first match, so a class served by several
    // maps gets the properties of each.
    for (const KevFieldMap& m : Kev97FieldMaps()) {
      if (m.RecordClass != r->ClassType().Name) continue;
      for (const KevFieldEntry& e : m.Entries) {
        // The Kev 98 writer computes the species' areas from the storey's.
        if (e.Property == "RId" || e.Property == "Vazba" || e.Property == "PLOCHA_DREVINY") continue;
        std::string value = GetPropTextByName(r, e.Property);
        // The Kev 98 writer stores a land type never given as 0.
        if (e.Property == "DRUH_POZ" && value.empty() && r->Is<TJinyPozemek>()) value = "0";
        line += " " + e.Property + "=" + value;
      }
    }
    lines.push_back(std::move(line));
  }
  // Records the element first and then calls f to go down a level; an empty f marks a level with
  // nothing more to walk. Elements of another class are skipped.
  template <class T>
  void Each(TLesniMnozina* list, const std::function<void(T*)>& f) {
    for (int i = 0; list && i < list->GetPocetPrvku(); ++i)
      if (auto* e = dynamic_cast<T*>(list->GetElement(i))) {
        Record(e);
        if (f) f(e);
      }
  }
  void Compartment(TOddeleni* odd) {
    lines.push_back("ODD " + std::to_string(odd->GetODD()));
    Each<TDilec>(odd->GetDilecMN(), [&](TDilec* d) {
      Each<TPorost>(d->GetPorostMN(), [&](TPorost* p) {
        Each<TBezlesi>(p->GetBezlesiMN(), {});
        Each<TJinyPozemek>(p->GetJinyPozemekMN(),
                           [&](TJinyPozemek* j) { Each<TKategorie1>(j->GetKategorie1MN(), {}); });
        Each<TOstatni>(p->GetOstatniMN(), {});
        Each<TKategorie1>(p->GetKategorie1MN(), {});
        Each<TOrg_Uroven>(p->GetOrg_UrovenMN(), {});
        Each<TPorostniSkupina>(p->GetPorostniSkupinaMN(), [&](TPorostniSkupina* g) {
          Each<TEtaz>(g->GetEtazMN(), [&](TEtaz* e) {
            Each<TZalesneni>(e->GetZalesneniMN(), {});
            Each<TDrevina>(e->GetDrevinaMN(), [&](TDrevina* sp) { Each<TPoskozeni>(sp->GetPoskozeniMN(), {}); });
          });
        });
      });
    });
  }
};

std::vector<std::string> DumpUnit(const std::string& folder, uint8_t kind) {
  TLesniCelek unit;
  unit.DetectDataKind(false, folder, false);
  EXPECT_EQ(unit.GetTypDat(), kind);
  Dump dump;
  // An empty result stands for a failed load and is caught by the caller's checks. After a good
  // load the first compartment is already there, hence the do-while.
  if (!unit.Reload()) return {};
  do {
    dump.Compartment(unit.GetLHC()->GetOddeleni());
  } while (unit.LoadOddeleni(false));
  return dump.lines;
}

TEST_F(Kev97, ConvertedIntoKev98TablesItReadsBackEqual) {
  // The fixture is the Kev 98 target, and the Kev 97 source is written beneath its root, so both
  // live in one temporary tree.
  KevSourceFixture target;
  const std::string data97 = target.Root() + "/kev97/ZDROJ";
  KevUnitShape shape;
  shape.Compartments = 3;
  shape.Storeys = 2;
  // Named groups: the Kev 98 tables hold no group without a designation.
  shape.StandGroups = 2;
  WriteKev97Unit(data97, target.Root() + "/kev97/PHS", shape, true);
  WriteKev97CodeLists(target.Program() + "CISELNIK");
  const std::vector<std::string> read97 = DumpUnit(data97, kTypDatKev97);
  ASSERT_FALSE(read97.empty());
  // Other land's category goes over as well.
  EXPECT_TRUE(std::ranges::any_of(read97, [](const std::string& l) { return l.find("KATEGORIE=cesta") != std::string::npos; }));
  Owned<TConvertLesniCelek> convert = MakeOwned<TConvertLesniCelek>();
  convert->KEVDirectory = data97;
  convert->KEVOutputDirectory = target.Data();
  convert->DoIt();
  const std::vector<std::string> read98 = DumpUnit(target.Data(), kTypDatKev98);
  // Must be an ASSERT: with fewer lines read back, the loop below would index past the end. The
  // loop itself uses EXPECT, so each differing record is reported.
  ASSERT_EQ(read98.size(), read97.size());
  for (size_t i = 0; i < read97.size(); ++i) EXPECT_EQ(read98[i], read97[i]);
}

}  // namespace
}  // namespace sulka
