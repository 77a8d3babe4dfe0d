// National-standard folders read into the forest-plan records: the merge of
// the three row streams by compartment, the import tool's positioning and
// value rules over small generated folders, the failures that end a load
// and the sample folder converted into Kev 98 tables.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "core/base/codepage.h"
#include "core/base/paths.h"
#include "core/base/strutil.h"
#include "core/elements/owned.h"
#include "core/elements/propertytext.h"
#include "forestdata/codelists/base/lesniprvek.h"
#include "forestdata/codelists/tables/ownerrows.h"
#include "forestdata/codelists/tables/planrows.h"
#include "forestdata/codelists/tables/plansets.h"
#include "forestdata/inventory/older/standardimport.h"
#include "forestdata/inventory/registration.h"
#include "forestdata/inventory/tools/convertlesnicelek.h"
#include "forestdata/inventory/unit/lesnicelek.h"
#include "forestdata/inventory/unit/sourcesearch.h"
#include "forestdata/records/model/records.h"
#include "recorddump.h"
#include "sourcefixture.h"
#include "support/forestinventory/standardunit.h"
#include "support/platform/headlessservices.h"

namespace sulka {
namespace {

namespace fs = std::filesystem;

template <class T>
T* At(TLesniMnozina* list, int i) {
  return list && i < list->GetPocetPrvku() ? dynamic_cast<T*>(list->GetElement(i)) : nullptr;
}

class StandardImport : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterForestInventoryClasses();
    folder = source.Root() + "/ishul";
  }
  int CountShown(std::string_view part) const {
    int n = 0;
    for (const std::string& t : services.ui.Texts())
      if (t.find(part) != std::string::npos) ++n;
    return n;
  }
  // Opens the folder and reads every compartment: their numbers in order.
  std::vector<int> Walk(TLesniCelek& unit) {
    unit.DetectDataKind(false, folder, false);
    std::vector<int> read;
    if (!unit.Reload()) return read;
    do read.push_back(unit.GetLHC()->GetOddeleni()->GetODD());
    while (unit.LoadOddeleni(false));
    return read;
  }
  // Loads the compartment and answers it.
  TOddeleni* Load(TLesniCelek& unit, int odd) {
    unit.DetectDataKind(false, folder, false);
    if (!LoadOddeleniByName(unit, std::to_string(odd))) return nullptr;
    return unit.GetLHC()->GetOddeleni();
  }

  ScopedHeadlessServices services;
  KevSourceFixture source;
  std::string folder;
};

FstFile Pp(std::vector<std::string> fields, std::vector<std::vector<std::string>> rows) {
  return {std::move(fields), std::move(rows)};
}
const FstFile kNoRows{{"ODD", "DIL", "POR"}, {}};

TEST_F(StandardImport, TheStreamsMergeByCompartment) {
  WriteStandardSample(folder);
  std::vector<std::string> status;
  Owned<TLesniCelek> unitOwned = MakeOwned<TLesniCelek>();
  TLesniCelek& unit = *unitOwned;
  unit.StatusControl = [&](std::string_view t) { status.emplace_back(t); };
  EXPECT_EQ(Walk(unit), (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(unit.GetTypDat(), kTypDatStandard2);
  EXPECT_EQ(*unit.GetSeznamOddeleni(), (std::vector<std::string>{"  1", "  2", "  3", "  4"}));
  EXPECT_EQ(unit.GetLHC()->PUVOD_DAT, "IS 98");
  EXPECT_EQ(unit.GetLHC()->LHC_NAZ, "Obora Žďár");
  EXPECT_NE(std::find(status.begin(), status.end(), "Z IS HÚL nastavuju PP \"1,a,1,1,1,SM\""), status.end());
  EXPECT_NE(std::find(status.begin(), status.end(), "Z IS HÚL načítám BZL\"2,a,1,Bezlesi 102\""), status.end());
  EXPECT_NE(std::find(status.begin(), status.end(), "Z IS HÚL nastavuju JINY POZ \"4,a,1,JINY 502\""), status.end());
  // The owners come with the 1998 folder.
  EXPECT_EQ(unit.GetCiselFenra()->majetkyMN->GetPocetPrvku(), 1);
  ASSERT_EQ(unit.GetCiselFenra()->OLHMN->GetPocetPrvku(), 2);
  EXPECT_EQ(GetPropTextByName(unit.GetCiselFenra()->OLHMN->GetElement(1), "JMENO"), "Jana Šťastná");
  // A second Reload lists the compartments again from the index.
  EXPECT_EQ(Walk(unit), (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(unit.GetSeznamOddeleni()->size(), 4u);
}

TEST_F(StandardImport, ACompartmentOnlyInOneLandFileHoldsThatLandOnly) {
  WriteStandardSample(folder);
  struct Case {
    int odd;
    int treeless, other, groups;
  };
  for (const Case& c : std::vector<Case>{{2, 1, 0, 0}, {4, 0, 1, 0}, {1, 1, 0, 3}}) {
    SCOPED_TRACE(c.odd);
    Owned<TLesniCelek> unitOwned = MakeOwned<TLesniCelek>();
    TLesniCelek& unit = *unitOwned;
    TOddeleni* odd = Load(unit, c.odd);
    ASSERT_TRUE(odd);
    int treeless = 0, other = 0, groups = 0;
    for (int d = 0; d < odd->GetDilecMN()->GetPocetPrvku(); ++d)
      for (int p = 0; p < At<TDilec>(odd->GetDilecMN(), d)->GetPorostMN()->GetPocetPrvku(); ++p) {
        TPorost* stand = At<TPorost>(At<TDilec>(odd->GetDilecMN(), d)->GetPorostMN(), p);
        treeless += stand->GetBezlesiMN()->GetPocetPrvku();
        other += stand->GetJinyPozemekMN()->GetPocetPrvku();
        groups += stand->GetPorostniSkupinaMN()->GetPocetPrvku();
      }
    EXPECT_EQ(std::tuple(treeless, other, groups), std::tuple(c.treeless, c.other, c.groups));
  }
}

TEST_F(StandardImport, AnOtherLandRowWithoutStandGetsDashes) {
  WriteStandardSample(folder);
  Owned<TLesniCelek> unitOwned = MakeOwned<TLesniCelek>();
  TLesniCelek& unit = *unitOwned;
  TOddeleni* odd = Load(unit, 3);
  ASSERT_TRUE(odd);
  ASSERT_EQ(odd->GetDilecMN()->GetPocetPrvku(), 2);
  TDilec* dash = At<TDilec>(odd->GetDilecMN(), 1);
  EXPECT_EQ(dash->GetDIL(), "-");
  TPorost* stand = At<TPorost>(dash->GetPorostMN(), 0);
  EXPECT_EQ(stand->GetPOR(), "-");
  ASSERT_EQ(stand->GetJinyPozemekMN()->GetPocetPrvku(), 1);
  EXPECT_EQ(GetPropTextByName(At<TJinyPozemek>(stand->GetJinyPozemekMN(), 0), "DRUH_POZ"), "louka");
  EXPECT_EQ(At<TPorost>(At<TDilec>(odd->GetDilecMN(), 0)->GetPorostMN(), 0)->POR_TEXT,
            (std::vector<std::string>{"Borová tyčovina na písčitém svahu"}));
}

TEST_F(StandardImport, ValuesOfOneStand) {
  WriteStandardSample(folder);
  Owned<TLesniCelek> unitOwned = MakeOwned<TLesniCelek>();
  TLesniCelek& unit = *unitOwned;
  TOddeleni* odd = Load(unit, 1);
  ASSERT_TRUE(odd);
  TPorost* a1 = At<TPorost>(At<TDilec>(odd->GetDilecMN(), 0)->GetPorostMN(), 0);
  TPorost* b2 = At<TPorost>(At<TDilec>(odd->GetDilecMN(), 1)->GetPorostMN(), 0);
  ASSERT_TRUE(a1 && b2);
  EXPECT_EQ(a1->MAJ_KOD, "12");
  // Two category codes in one field: two rows of one code each.
  ASSERT_EQ(b2->GetKategorie1MN()->GetPocetPrvku(), 2);
  EXPECT_EQ(GetPropTextByName(At<TKategorie1>(b2->GetKategorie1MN(), 1), "KATEGORIE"), "32");
  TPorostniSkupina* g1 = At<TPorostniSkupina>(a1->GetPorostniSkupinaMN(), 0);
  TEtaz* e1 = At<TEtaz>(g1->GetEtazMN(), 0);
  ASSERT_EQ(e1->GetDrevinaMN()->GetPocetPrvku(), 2);
  TDrevina* bk = At<TDrevina>(e1->GetDrevinaMN(), 1);
  EXPECT_EQ(GetPropTextByName(bk, "ZAST"), "30");
  ASSERT_EQ(bk->GetPoskozeniMN()->GetPocetPrvku(), 1);
  EXPECT_EQ(GetPropTextByName(At<TPoskozeni>(bk->GetPoskozeniMN(), 0), "POSKOZ_D"), "7");
  EXPECT_EQ(e1->VEK, 85);
  // The afforestation group: no species (an empty DR_ZKR), the area spread 60:40.
  TEtaz* e2 = At<TEtaz>(At<TPorostniSkupina>(a1->GetPorostniSkupinaMN(), 1)->GetEtazMN(), 0);
  EXPECT_EQ(e2->GetDrevinaMN()->GetPocetPrvku(), 0);
  ASSERT_EQ(e2->GetZalesneniMN()->GetPocetPrvku(), 2);
  EXPECT_NEAR(StrToFloatAny(GetPropTextByName(At<TZalesneni>(e2->GetZalesneniMN(), 0), "ZAL_P")), 0.6, 1e-9);
  EXPECT_NEAR(StrToFloatAny(GetPropTextByName(At<TZalesneni>(e2->GetZalesneniMN(), 1), "ZAL_P")), 0.4, 1e-9);
}

TEST_F(StandardImport, The1997EditionAndItsOrigin) {
  WriteStandardFolder(folder, false,
                      Pp({"LHC_KOD", "ODD", "DIL", "POR", "PSK", "ETAZ", "DR_ZKR", "ZAST"},
                         {{"77", "5", "a", "1", "1", "1", "SM", "100"}}),
                      kNoRows, Pp({"ODD", "DIL", "JP", "MAJ_KOD"}, {{"5", "a", "501", "44"}}));
  Owned<TLesniCelek> unitOwned = MakeOwned<TLesniCelek>();
  TLesniCelek& unit = *unitOwned;
  EXPECT_EQ(Walk(unit), (std::vector<int>{5}));
  EXPECT_EQ(unit.GetTypDat(), kTypDatStandard1);
  EXPECT_EQ(unit.GetLHC()->PUVOD_DAT, "IS 97");
  EXPECT_EQ(unit.GetLHC()->LHC_KOD, 77);
  // In the 1997 edition the other-land rows name no stand: they join the
  // sub-compartment's current one, and name its owner too.
  TDilec* dil = At<TDilec>(unit.GetLHC()->GetOddeleni()->GetDilecMN(), 0);
  ASSERT_EQ(dil->GetPorostMN()->GetPocetPrvku(), 1);
  TPorost* stand = At<TPorost>(dil->GetPorostMN(), 0);
  EXPECT_EQ(stand->GetJinyPozemekMN()->GetPocetPrvku(), 1);
  EXPECT_EQ(stand->MAJ_KOD, "44");
}

TEST_F(StandardImport, ANumberThatIsNoneEndsTheLoadWithoutAHalfCompartment) {
  WriteStandardFolder(folder, true,
                      Pp({"ODD", "DIL", "POR", "PSK", "ETAZ", "VEK"},
                         {{"1", "a", "1", "1", "1", "40"}, {"2", "a", "1", "1", "1", "čtyřicet"}, {"3", "a", "1", "1", "1", "9"}}),
                      kNoRows, kNoRows);
  Owned<TLesniCelek> unitOwned = MakeOwned<TLesniCelek>();
  TLesniCelek& unit = *unitOwned;
  EXPECT_EQ(Walk(unit), (std::vector<int>{1}));
  EXPECT_EQ(unit.GetLHC()->GetOddeleni()->GetODD(), 1);
  EXPECT_EQ(CountShown("Soubor PP.FST, řádek dat 2, pole VEK: hodnota \"čtyřicet\" není celé číslo."), 1);
  EXPECT_FALSE(unit.LoadOddeleni(false));
}

// A conversion whose source stops reading partway has not converted the
// unit: an error, and the tool's Error stays set for the script.
TEST_F(StandardImport, AConversionThatCannotReadACompartmentFails) {
  WriteStandardFolder(folder, true,
                      Pp({"ODD", "DIL", "POR", "PSK", "ETAZ", "VEK"},
                         {{"1", "a", "1", "1", "1", "40"}, {"2", "a", "1", "1", "1", "čtyřicet"}, {"3", "a", "1", "1", "1", "9"}}),
                      kNoRows, kNoRows);
  Owned<TConvertLesniCelek> convert = MakeOwned<TConvertLesniCelek>();
  convert->KEVDirectory = folder;
  convert->KEVOutputDirectory = source.Data();
  convert->DoIt();
  EXPECT_EQ(convert->Error, 1);
  bool told = false;
  for (const auto& box : services.ui.shown)
    if (box.text.find("Konverze nebyla dokončena: zapsáno 1 z 3 oddělení") != std::string::npos)
      told = box.kind == MsgKind::Error;
  EXPECT_TRUE(told);
}

// The shipped sample folder with one file cut short. A file that ends inside
// a row, before the row's last value, fails the compartment of that row (the
// unit, for the unit's own file), naming the file and where the row starts;
// the conversion then says how far it came. A file cut at a row's end is one
// with fewer rows than its header counts: told, read as far as it goes, and
// the conversion fails saying so.
// A last row whose line end alone is missing is whole.
TEST_F(StandardImport, AFileCutInsideARowFailsItsCompartment) {
  const fs::path sample = fs::path(SULKA_SOURCE_DIR) / "data" / "samples" / "ishul98";
  const struct {
    const char* what;
    const char* file;
    size_t size;             // the bytes kept
    const char* told;        // nullptr: no cut is told
    int written;             // compartments converted of the four; -1: not loaded at all
  } cases[] = {
      {"PP.FST inside the last row", "PP.FST", 632 + 10,
       "Soubor PP.FST končí uprostřed řádku dat, který začíná na bajtu 632: řádek má celých jen 4 z 27 hodnot.", 2},
      {"PP.FST inside its second row", "PP.FST", 351 + 20, "Soubor PP.FST končí uprostřed řádku dat, který začíná na bajtu 351",
       -1},
      {"BZL.FST inside its last row", "BZL.FST", 156 + 6,
       "Soubor BZL.FST končí uprostřed řádku dat, který začíná na bajtu 156: řádek má celých jen 3 z 9 hodnot.", 1},
      {"JP.FST inside its last row", "JP.FST", 145 + 15,
       "Soubor JP.FST končí uprostřed řádku dat, který začíná na bajtu 145: řádek má celých jen 5 z 8 hodnot.", 3},
      {"LHC.FST inside its row", "LHC.FST", 112 + 20,
       "Lesní celek nelze načíst. Soubor LHC.FST končí uprostřed řádku dat, který začíná na bajtu 112", -1},
      {"PP.FST before its last CR LF", "PP.FST", 737 - 2, nullptr, 4},
      {"PP.FST at the end of its third row", "PP.FST", 539, nullptr, 4},
  };
  // A file cut at a row's end converts what it holds and says the unit is
  // not whole.
  const std::string shortSummary = "Konverze není úplná: soubor PP.FST je kratší, než uvádí jeho záhlaví";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(folder);
    fs::create_directories(folder);
    for (const auto& e : fs::directory_iterator(sample)) fs::copy_file(e.path(), fs::path(folder) / e.path().filename());
    fs::resize_file(fs::path(folder) / c.file, c.size);
    services.ui.shown.clear();
    Owned<TConvertLesniCelek> convert = MakeOwned<TConvertLesniCelek>();
    convert->KEVDirectory = folder;
    convert->KEVOutputDirectory = source.Data();
    convert->DoIt();
    const bool shortRows = c.size == 539;
    EXPECT_EQ(convert->Error, c.told || shortRows ? 1 : 0);
    EXPECT_EQ(CountShown(shortSummary), shortRows ? 1 : 0);
    EXPECT_EQ(CountShown("končí uprostřed řádku dat"), c.told ? 1 : 0);
    if (c.told) {
      EXPECT_EQ(CountShown(c.told), 1);
    }
    if (c.told && c.written >= 0) {
      EXPECT_EQ(CountShown("Konverze nebyla dokončena: zapsáno " + std::to_string(c.written) + " z 4 oddělení"), 1);
    }
    if (c.size == 539) {
      EXPECT_EQ(CountShown("PP.FST\" je kratší, než uvádí jeho záhlaví: má jen 3 z 5 řádků dat."), 1);
      EXPECT_EQ(CountShown(shortSummary + ", převedeno je jen to, co obsahuje. Zapsáno 4 oddělení do "), 1);
    }
  }
}

TEST_F(StandardImport, BadInputIsTold) {
  struct Case {
    std::string name;
    FstFile pp;
    std::string told;
  };
  const std::vector<Case> cases = {
      {"damage degree", Pp({"ODD", "DIL", "POR", "PSK", "ETAZ", "DR_ZKR", "POSKOZ_D", "POSKOZ_R"},
                           {{"1", "a", "1", "1", "1", "SM", "7", "hodně"}}),
       "Chyba při načítání POSKOZ_R10.=\"hodně\""},
      {"compartments going backwards", Pp({"ODD", "DIL"}, {{"3", "a"}, {"2", "a"}, {"5", "a"}}),
       "oddělení nejdou vzestupně"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(folder);
    WriteStandardFolder(folder, true, c.pp, kNoRows, kNoRows);
    Owned<TLesniCelek> unitOwned = MakeOwned<TLesniCelek>();
    TLesniCelek& unit = *unitOwned;
    const std::vector<int> read = Walk(unit);
    EXPECT_FALSE(read.empty());
    EXPECT_EQ(CountShown(c.told), 1);
  }
}

TEST_F(StandardImport, AMissingFolderIsTold) {
  WriteStandardSample(folder);
  Owned<TLesniCelek> unitOwned = MakeOwned<TLesniCelek>();
  TLesniCelek& unit = *unitOwned;
  unit.DetectDataKind(false, folder, false);
  unit.AdresarStandardu = folder + "/nic";
  EXPECT_FALSE(unit.Reload());
  EXPECT_EQ(CountShown("Adresář ISHÚL \"" + folder + "/nic\" neexistuje."), 1);
}

TEST_F(StandardImport, EndedStreams) {
  WriteStandardFolder(folder, true, Pp({"ODD", "DIL", "POR"}, {{"1", "a", "1"}}), kNoRows, kNoRows);
  Owned<TLesniCelek> unitOwned = MakeOwned<TLesniCelek>();
  TLesniCelek& unit = *unitOwned;
  EXPECT_EQ(Walk(unit), (std::vector<int>{1}));
  // Every stream at its end: nothing more is loaded.
  EXPECT_FALSE(unit.LoadOddeleni(false));
  EXPECT_EQ(unit.GetLHC()->GetOddeleni()->GetODD(), 1);
}

// After the index a chosen compartment is read from its own rows: the
// streams go straight to where it starts, backwards too, and loading goes
// on from there in order.
TEST_F(StandardImport, AChosenCompartmentIsReadFromItsOwnRows) {
  WriteStandardSample(folder);
  Owned<TLesniCelek> unitOwned = MakeOwned<TLesniCelek>();
  TLesniCelek& unit = *unitOwned;
  std::vector<std::string> status;
  unit.StatusControl = [&](std::string_view t) { status.emplace_back(t); };
  unit.DetectDataKind(false, folder, false);
  ASSERT_TRUE(unit.Reload());
  // The rows each load went through, by their compartment.
  auto rowsRead = [&] {
    std::vector<std::string> rows;
    for (const std::string& t : status)
      for (std::string_view head : {"Z IS HÚL načítám PP \"", "Z IS HÚL načítám BZL\"", "Z IS HÚL načítám JINY POZ \""})
        if (t.starts_with(head)) rows.push_back(t.substr(head.size(), t.find(',') - head.size()));
    status.clear();
    return rows;
  };
  rowsRead();
  const struct {
    const char* odd;
    std::vector<std::string> rows;
  } steps[] = {{"3", {"3", "3"}}, {"2", {"2"}}, {"4", {"4"}}, {"1", {"1", "1", "1", "1", "1"}}};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.odd);
    ASSERT_TRUE(LoadOddeleniByName(unit, step.odd));
    EXPECT_EQ(unit.GetLHC()->GetOddeleni()->GetODD(), std::stoi(step.odd));
    EXPECT_EQ(rowsRead(), step.rows);
  }
  // On in order from the chosen one.
  ASSERT_TRUE(LoadOddeleniByName(unit, "2"));
  ASSERT_TRUE(unit.LoadOddeleni(false));
  EXPECT_EQ(unit.GetLHC()->GetOddeleni()->GetODD(), 3);
  EXPECT_FALSE(LoadOddeleniByName(unit, "9"));
}

// "Vyber si sam." asks for the folder: the dialog starts where "gmr.ini"
// "IS_HUL" points (or at "C:\" when that folder is gone), with its caption
// and mask; a chosen folder is loaded and written back, a cancel is told as
// a missing folder and leaves "IS_HUL" as it was.
TEST_F(StandardImport, ChoosingTheFolder) {
  WriteStandardSample(folder);
  const std::string other = source.Root() + "/jinde";
  fs::create_directories(other);
  struct Case {
    const char* what;
    std::string gmr;       // "IS_HUL" before
    std::string start;     // where the folder list stands
    bool choose;           // the user picks the sample folder
    std::string gmrAfter;  // "IS_HUL" after
    std::vector<int> read;
    const char* told;
  };
  // The drive the program's "C:\\" is mapped to, as the folder list names it.
  std::string root = ResolvePath("C:\\");
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  const Case cases[] = {
      {"chosen from the remembered folder", Backslashed(other), other, true, folder, {1, 2, 3, 4}, nullptr},
      {"a remembered folder that is gone", Backslashed(other + "/pryc"), root, true, folder, {1, 2, 3, 4}, nullptr},
      {"nothing remembered", "", root, true, folder, {1, 2, 3, 4}, nullptr},
      {"given up", Backslashed(other), other, false, Backslashed(other), {},
       "Adresář ISHÚL \"NicSeNevybralo\" neexistuje."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    services.ui.Clear();
    source.SetGmr("IS_HUL", c.gmr);
    int asked = 0;
    Services().Set<SourceSearchRunService>([&](SourceSearchDialog& d) {
      ++asked;
      EXPECT_EQ(d.Caption, "Vyhledej adresář IS HÚL .");
      EXPECT_EQ(d.FileMask, "*.FST");
      EXPECT_FALSE(d.RecentShown());
      EXPECT_FALSE(d.AliasShown);
      EXPECT_EQ(d.CurrentFolder(), c.start);
      if (!c.choose) return d.Opustit();
      d.ChooseFolder(folder);
      EXPECT_NE(std::find(d.Files().begin(), d.Files().end(), "PP.FST"), d.Files().end());
      d.Vybrat();
    });
    Owned<TLesniCelek> unitOwned = MakeOwned<TLesniCelek>();
    TLesniCelek& unit = *unitOwned;
    unit.DetectDataKind(false, folder, false);
    unit.AdresarStandardu = "Vyber si sam.";
    std::vector<int> read;
    if (unit.Reload()) {
      do read.push_back(unit.GetLHC()->GetOddeleni()->GetODD());
      while (unit.LoadOddeleni(false));
    }
    Services().Set<SourceSearchRunService>(nullptr);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(read, c.read);
    EXPECT_EQ(source.Gmr("IS_HUL"), c.gmrAfter);
    if (c.told) {
      EXPECT_EQ(CountShown(c.told), 1);
    }
  }
}

// The 1998 code lists of the folder go into the unit's code-list set, each
// only while it is empty: a list the unit holds already keeps its rows, and
// a second load adds nothing. The 1997 edition reads none of them.
TEST_F(StandardImport, CodeListsFillOnlyEmptyLists) {
  WriteStandardSample(folder);
  auto codeList = [&](const char* file, const char* fields, std::vector<std::string> rows) {
    std::string text = std::string("Číselník ") + file + "\r\n2\r\n" + fields + "\r\n;\r\n" +
                       std::to_string(rows.size()) + "\r\n";
    for (const std::string& r : rows) text += r + "\r\n";
    std::ofstream(folder + "/" + file, std::ios::binary | std::ios::trunc) << Utf8ToCodePage(text, CodePage::Cp852);
  };
  codeList("Cis_051.FST", "CISLO_HS\r\nNAZEV_HS", {"1;Kamenité svahy", "21;Exponované polohy", "45;Živná stanoviště"});
  codeList("Cis_052.FST", "Kod\r\nPopis", {"1;Polesí Žďár", "2;Polesí Řečice"});
  codeList("Cis_053.FST", "Kod\r\nPopis", {"11;Úsek jedna"});
  codeList("Cis_055.FST", "Kod\r\nPopis", {"600016;Žďár nad Sázavou", "600017;Řečice", "600018;Ústí", "600019;Čeřovka"});
  auto lists = [](TCiselFenra& set) {
    return std::vector<TLesniMnozina*>{set.CisHsMN.get(), set.OrgUr1MN.get(), set.OrgUr2MN.get(),
                                       set.katastryMN.get(), set.majetkyMN.get()};
  };
  const std::vector<int> fromFiles = {3, 2, 1, 4, 1};
  struct Case {
    const char* what;
    bool edition98;
    int heldBefore;  // the list (by position) that holds a row of its own; -1 none
    std::vector<int> counts;
  };
  const Case cases[] = {
      {"every list empty", true, -1, fromFiles},
      {"management sets held", true, 0, {1, 2, 1, 4, 1}},
      {"first organisation level held", true, 1, {3, 1, 1, 4, 1}},
      {"second organisation level held", true, 2, {3, 2, 1, 4, 1}},
      {"cadastral areas held", true, 3, {3, 2, 1, 1, 1}},
      {"owners held", true, 4, {3, 2, 1, 4, 1}},
      {"the 1997 edition", false, -1, {0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string here = source.Root() + "/cis" + std::to_string(&c - cases);
    fs::create_directories(here);
    for (const auto& e : fs::directory_iterator(folder)) fs::copy_file(e.path(), here + "/" + e.path().filename().string());
    if (!c.edition98) {
      // A 1997 folder: no LHC.FST, and other-land rows that name no stand.
      fs::remove(here + "/LHC.FST");
      fs::remove(here + "/KATALOG.FST");
      WriteFstFile(here + "/JP.FST", {{"ODD", "DIL", "JP", "JP_P"}, {{"3", "", "501", "1,25"}}});
    }
    Owned<TLesniCelek> unitOwned = MakeOwned<TLesniCelek>();
    TLesniCelek& unit = *unitOwned;
    unit.DetectDataKind(false, here, false);
    ASSERT_EQ(unit.GetTypDat(), c.edition98 ? kTypDatStandard2 : kTypDatStandard1);
    TCiselFenra& set = *unit.GetCiselFenra();
    TLesniMnozina* held = c.heldBefore < 0 ? nullptr : lists(set)[size_t(c.heldBefore)];
    if (held) held->SetNovyPrvek("vlastní");
    for (int round = 0; round < 2; ++round) {
      SCOPED_TRACE(round);
      ASSERT_TRUE(unit.Reload());
      std::vector<int> counts;
      for (TLesniMnozina* l : lists(set)) counts.push_back(l ? l->GetPocetPrvku() : -1);
      EXPECT_EQ(counts, c.counts);
    }
    if (held) {
      EXPECT_TRUE(held->GetElement(0)->GetName().ends_with(" vlastní")) << held->GetElement(0)->GetName();
    }
    if (c.edition98 && c.heldBefore != 0) {
      ASSERT_EQ(set.CisHsMN->GetPocetPrvku(), 3);
      auto* first = dynamic_cast<TCisHs*>(set.CisHsMN->GetElement(2));
      ASSERT_TRUE(first);
      EXPECT_EQ(first->CISLO_HS, 45);
      EXPECT_EQ(first->NAZEV_HS, "Živná stanoviště");
    }
  }
}

const RecordDumpProps kStandardProps = {
    {"TDilec", {"DIL"}},
    {"TPorost", {"POR", "MAJ_KOD", "MAJ_DRUH", "POR_TEXT_Vse"}},
    {"TBezlesi", {"BZL", "BZL_P"}},
    {"TJinyPozemek", {"JP", "JP_P"}},
    {"TPorostniSkupina", {"PSK", "PSK_P", "LT", "SLT"}},
    {"TEtaz", {"ETAZ", "VEK", "ZAKM", "HS"}},
    {"TZalesneni", {"ZAL_DR", "ZAL_P"}},
    {"TDrevina", {"DR_ZKR", "ZAST", "VYSKA", "TLOUSTKA", "DR_ZAS_HA"}},
    {"TPoskozeni", {"POSKOZ_D"}},
};


TEST_F(StandardImport, TheSampleConvertsIntoKev98AndReadsBackEqual) {
  WriteStandardSample(folder);
  const std::vector<std::string> standard = DumpUnitRecords(folder, kTypDatStandard2, kStandardProps);
  ASSERT_GT(standard.size(), 10u);
  Owned<TConvertLesniCelek> convert = MakeOwned<TConvertLesniCelek>();
  convert->KEVDirectory = folder;
  convert->KEVOutputDirectory = source.Data();
  convert->DoIt();
  const std::vector<std::string> kev = DumpUnitRecords(source.Data(), kTypDatKev98, kStandardProps);
  ASSERT_EQ(kev.size(), standard.size());
  for (size_t i = 0; i < standard.size(); ++i) EXPECT_EQ(kev[i], standard[i]);
}

// The sample written with LF line ends, or with a header of JP.FST that
// promises far more rows than the file holds, loads the same records as the
// sample itself; the short file is told once.
TEST_F(StandardImport, LineEndsAndAShortFileLoadTheRecordsTheFilesHold) {
  WriteStandardSample(folder);
  const std::vector<std::string> sound = DumpUnitRecords(folder, kTypDatStandard2, kStandardProps);
  ASSERT_GT(sound.size(), 10u);
  const auto bytes = [](const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
  };
  const auto lfOnly = [&](const fs::path& p) {
    std::string lf;
    for (char c : bytes(p))
      if (c != '\r') lf += c;
    std::ofstream(p, std::ios::binary) << lf;
  };
  // The row count is the line after the field names.
  const auto promiseMore = [&](const fs::path& p) {
    std::vector<std::string> lines;
    std::string text = bytes(p);
    for (size_t at = 0; at < text.size();) {
      const size_t end = text.find("\r\n", at);
      lines.push_back(text.substr(at, end - at));
      at = end == std::string::npos ? text.size() : end + 2;
    }
    lines.at(3 + std::stoi(lines.at(2))) = "1000000000";
    text.clear();
    for (const std::string& l : lines) text += l + "\r\n";
    std::ofstream(p, std::ios::binary) << text;
  };
  const struct {
    const char* what;
    std::function<void()> change;
    const char* told;
  } cases[] = {
      {"LF line ends",
       [&] {
         for (const auto& e : fs::directory_iterator(folder))
           if (e.path().extension() == ".FST") lfOnly(e.path());
       },
       nullptr},
      {"JP.FST shorter than its header", [&] { promiseMore(fs::path(folder) / "JP.FST"); },
       "JP.FST\" je kratší, než uvádí jeho záhlaví: má jen "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(folder);
    WriteStandardSample(folder);
    c.change();
    services.ui.shown.clear();
    EXPECT_EQ(DumpUnitRecords(folder, kTypDatStandard2, kStandardProps), sound);
    Owned<TLesniCelek> unit = MakeOwned<TLesniCelek>();
    EXPECT_EQ(Walk(*unit), (std::vector<int>{1, 2, 3, 4}));
    if (c.told)
      EXPECT_EQ(CountShown(c.told), 2);  // once for the dump, once for the walk
    else
      EXPECT_TRUE(services.ui.Texts().empty());
  }
}

// A folder whose files end their lines with CR or LF alone is the same
// unit as with CR LF: the same kind, the same compartments, the same records.
TEST_F(StandardImport, LinesEndedByCrOrLfAloneReadAsCrLf) {
  WriteStandardSample(folder);
  Owned<TLesniCelek> crlf = MakeOwned<TLesniCelek>();
  const std::vector<int> expected = Walk(*crlf);
  ASSERT_EQ(expected, (std::vector<int>{1, 2, 3, 4}));
  const std::vector<std::string> records = DumpUnitRecords(folder, crlf->GetTypDat(), kStandardProps);
  ASSERT_FALSE(records.empty());
  const std::string original = folder;
  for (const char* end : {"\r", "\n"}) {
    SCOPED_TRACE(end[0] == '\r' ? "CR" : "LF");
    folder = original + (end[0] == '\r' ? "_cr" : "_lf");
    fs::create_directories(folder);
    for (const auto& e : fs::directory_iterator(original)) {
      std::ifstream in(e.path(), std::ios::binary);
      const std::string bytes((std::istreambuf_iterator<char>(in)), {});
      std::string out;
      for (size_t i = 0; i < bytes.size(); ++i)
        if (bytes.compare(i, 2, "\r\n") == 0) {
          out += end;
          ++i;
        } else {
          out += bytes[i];
        }
      std::ofstream(fs::path(folder) / e.path().filename(), std::ios::binary) << out;
    }
    services.ui.Clear();
    Owned<TLesniCelek> unit = MakeOwned<TLesniCelek>();
    EXPECT_EQ(Walk(*unit), expected);
    EXPECT_EQ(unit->GetTypDat(), crlf->GetTypDat());
    EXPECT_EQ(DumpUnitRecords(folder, unit->GetTypDat(), kStandardProps), records);
    EXPECT_TRUE(services.ui.Texts().empty()) << services.ui.Texts().front();
  }
}

// The sample folder data/samples/ishul98: with SULKA_WRITE_SAMPLE set the
// first test writes it anew; the second checks the shipped files.
const fs::path kSample = fs::path(SULKA_SOURCE_DIR) / "data" / "samples" / "ishul98";

TEST(StandardSample, WrittenByTheGenerator) {
  if (!std::getenv("SULKA_WRITE_SAMPLE")) GTEST_SKIP() << "SULKA_WRITE_SAMPLE not set";
  fs::remove_all(kSample);
  WriteStandardSample(kSample.string());
}

TEST(StandardSample, HoldsWhatTheGeneratorWrites) {
  KevSourceFixture fresh;
  WriteStandardSample(fresh.Root() + "/s");
  auto bytes = [](const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
  };
  for (const auto& e : fs::directory_iterator(fresh.Root() + "/s")) {
    SCOPED_TRACE(e.path().filename().string());
    EXPECT_EQ(bytes(kSample / e.path().filename()), bytes(e.path()));
  }
}

}  // namespace
}  // namespace sulka
