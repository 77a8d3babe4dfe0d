/*
 * Checks reading and writing of INI files through script elements, from property calls down to the
 * bytes on disk. Each test gets a temporary folder of its own, to which the process-wide Windows
 * and data folders are pointed for as long as it runs. A test writes a file as raw bytes, drives
 * TIniFileElement, T_IniFile or the T_IniRead and T_IniWrite tools that work through an open
 * T_IniFile, then compares the answers or the file left behind. Texts are UTF-8 on the element
 * side and code page 1250 in the file. Elements handed to Own live until the test ends.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/base/paths.h"
#include "core/base/text.h"
#include "core/elements/catalogue.h"
#include "core/elements/owned.h"
#include "core/elements/pathlang.h"
#include "core/elements/valueelements.h"
#include "core/files/inifile.h"
#include "support/platform/headlessservices.h"

namespace sulka {
namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

class IniElementTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterIniElementModule();
    static int counter = 0;
    // The process number keeps test programs running side by side apart, the counter the tests
    // within one: process 4711 uses sulka_inielem_4711_0, then sulka_inielem_4711_1.
    dir = fs::temp_directory_path() / ("sulka_inielem_" + std::to_string(getpid()) + "_" + std::to_string(counter++));
    fs::create_directories(dir / "windows");
    savedWindowsDir = GetWindowsDir();
    savedDataFolder = DataFolder();
    SetWindowsDir((dir / "windows").string());
    SetDataFolder(dir.string());
  }
  void TearDown() override {
    // The elements go first, while their files and folder settings still exist; left to the
    // fixture's destructor, they would outlive the folder.
    owned.clear();
    SetWindowsDir(savedWindowsDir);
    SetDataFolder(savedDataFolder);
    fs::remove_all(dir);
  }
  // Takes over the element and passes it through, null included, so a call that may answer null
  // can be wrapped directly. Hand in an element once only: a second entry would free it again.
  template <class T> T* Own(T* e) {
    if (e) owned.emplace_back(e);
    return e;
  }
  static std::string Bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // The stream is a temporary closed at the end of the statement, so the bytes are in the file
  // before the next call reads it. Binary mode keeps line ends as given.
  static void Write(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }
  // Flattens a list to name=value texts for comparison. An item without a value ends in a bare =,
  // and a null list gives no items.
  static Strings Items(const TStringListElement* l) {
    Strings out;
    if (!l) return out;
    for (int i = 0; i < l->GetCount(); ++i) out.push_back(l->GetItemName(i) + "=" + l->GetValue(i));
    return out;
  }
  T_IniFile* OpenIni(const std::string& name) {
    auto* ini = Own(new T_IniFile());
    ini->SetFileName(name);
    return ini;
  }

  ScopedHeadlessServices services;
  fs::path dir;
  std::string savedWindowsDir, savedDataFolder;
  std::vector<Owned<TElement>> owned;
};

TEST_F(IniElementTest, AllFourClassesAreCreatedByName) {
  for (const char* name : {"TIniFileElement", "T_IniFile", "T_IniWrite", "T_IniRead"})
    EXPECT_NE(Own(CreateElementByName(name).release()), nullptr) << name;
}

TEST_F(IniElementTest, EveryNameReadOrWrittenOnTheElementIsAKey) {
  Write(dir / "windows" / "Nastaveni.ini",
        Utf8ToCp1250("[Mapa]\r\nMeritko=10000\r\nFileName=klíč, ne soubor\r\nValue=taky klíč\r\n[Jina]\r\nA=1\r\n"));
  auto* e = Own(new TIniFileElement());
  // A bare name missing here is taken from the settings folder.
  e->SetFileName("Nastaveni.ini");
  EXPECT_EQ(e->GetFileName(), (dir / "windows" / "Nastaveni.ini").string());
  e->SetSection("mapa");
  EXPECT_EQ(e->GetSection(), "mapa");
  e->DefaultValue = "nic";
  struct Case {
    const char* name;
    const char* value;
  } cases[] = {
      {"Meritko", "10000"},
      {"FileName", "klíč, ne soubor"},  // published names are keys too
      {"Value", "taky klíč"},
      {"Section", "nic"},               // missing: the default
  };
  // Each read by name also moves Ident to that name, even when the key is missing and the default
  // is answered.
  for (const Case& c : cases) {
    EXPECT_EQ(e->GetPropertyText(c.name), c.value) << c.name;
    EXPECT_EQ(e->GetIdent(), c.name);
  }
  EXPECT_EQ(GetTextByPath(e, "Meritko"), "10000");
  // A write by name is a key; the file name stays.
  e->SetPropertyText("FileName", "jiný");
  e->SetPropertyText("Nový", "ano");
  EXPECT_EQ(e->GetFileName(), (dir / "windows" / "Nastaveni.ini").string());
  // Checked through separate IniFile objects, so that the answer does not come from the element.
  // The section was set as mapa, yet the keys are found under Mapa, since names match without
  // case.
  EXPECT_EQ(IniFile(e->GetFileName()).ReadString("Mapa", "FileName", ""), "jiný");
  EXPECT_EQ(IniFile(e->GetFileName()).ReadString("Mapa", "Nový", ""), "ano");
  EXPECT_EQ(IniFile(e->GetFileName()).ReadString("Jina", "A", ""), "1");
}

TEST_F(IniElementTest, ASectionTheFileLacksBecomesEmpty) {
  Write(dir / "a.ini", "Bez=sekce\r\n[S]\r\nK=1\r\n");
  auto* e = Own(new TIniFileElement());
  e->SetFileName((dir / "a.ini").string());
  e->SetSection("Chybí");
  EXPECT_EQ(e->GetSection(), "");
  // Later reads look in the section with the empty name: the lines before
  // the first header are in none.
  EXPECT_EQ(e->GetPropertyText("Bez"), "");
  e->SetSection("S");
  EXPECT_EQ(e->GetPropertyText("K"), "1");
}

TEST_F(IniElementTest, ValueNeverCreatesTheFileButAListDoes) {
  const fs::path path = dir / "novy.ini";
  auto* e = Own(new TIniFileElement());
  e->SetFileName(path.string());
  e->SetIdent("K");
  // With the file missing, a write of a single value is dropped without an error, by Ident as well
  // as by property name.
  e->SetValue("1");
  e->SetPropertyText("K", "1");
  EXPECT_FALSE(fs::exists(path));
  EXPECT_EQ(e->GetValue(), "");
  EXPECT_EQ(e->GetIdentsElement(), nullptr);
  EXPECT_EQ(e->GetValuesElement(), nullptr);
  auto* list = Own(new TStringListElement());
  list->AddValue("Les", "zelená");
  list->AddValue("Pole", "žlutá");
  e->SetValuesElement(list);
  // The section was never set, so the list goes under a header with an empty name.
  EXPECT_EQ(Bytes(path), Utf8ToCp1250("[]\r\nLes=zelená\r\nPole=žlutá\r\n"));
}

TEST_F(IniElementTest, SectionListsFillThePresetList) {
  Write(dir / "s.ini", "[S]\r\nA=1\r\nB=x=y\r\n");
  auto* e = Own(new TIniFileElement());
  e->SetFileName((dir / "s.ini").string());
  e->SetSection("S");
  EXPECT_EQ(Items(Own(e->GetIdentsElement())), (Strings{"A=1", "B=x=y"}));
  // Here each value becomes an item by itself: 1 is a name without a value, while x=y is split
  // again into name x and value y.
  EXPECT_EQ(Items(Own(e->GetValuesElement())), (Strings{"1=", "x=y"}));
  // Items of the preset list get the values of the keys named like them.
  auto* preset = Own(new TStringListElement());
  preset->AddValue("b", "staré");
  preset->AddValue("C", "staré");
  e->SetPreSetStringListElement(preset);
  // The answer is the preset list itself, already held by Own, so it must not be wrapped a second
  // time.
  EXPECT_EQ(e->GetIdentsElement(), preset);
  // First b, matched to B without case, gets x=y and C, which has no key, loses its old value;
  // then the section's own items are appended, so B comes in beside b.
  EXPECT_EQ(Items(preset), (Strings{"b=x=y", "C=", "A=1", "B=x=y"}));
}

TEST_F(IniElementTest, ReadAndWriteToolsWorkThroughTheOpenFile) {
  // A relative name is taken in the program's (here the data) folder.
  T_IniFile* ini = OpenIni("volby.ini");
  EXPECT_EQ(ini->GetFileName(), (dir / "volby.ini").string());
  auto* read = Own(new T_IniRead());
  read->SetInput(ini);
  read->Section = "Options";
  read->Ident = "X";
  read->DefaultValue = "5";
  read->DoIt();
  EXPECT_EQ(read->Result, "5");

  auto* write = Own(new T_IniWrite());
  write->SetInput(ini);
  write->Section = "Options";
  write->Ident = "X";
  write->Value = "7";
  write->DoIt();
  // Unlike a value set on TIniFileElement, this write creates the missing file.
  EXPECT_EQ(Bytes(dir / "volby.ini"), "[Options]\r\nX=7\r\n");
  read->DoIt();
  EXPECT_EQ(read->Result, "7");
  // The test never set Section on the T_IniFile: the tools put their own Section into it.
  EXPECT_EQ(ini->Section, "Options");

  // Without a T_IniFile as input nothing happens.
  read->SetInput(write);
  read->Result = "beze změny";
  read->DoIt();
  EXPECT_EQ(read->Result, "beze změny");
  EXPECT_EQ(read->GetArgumentName(2), "DefaultValue");
  EXPECT_EQ(write->GetArgumentName(2), "Value");
  // No file open: the default, and writes go nowhere.
  auto* closed = Own(new T_IniFile());
  closed->DefaultValue = "d";
  EXPECT_EQ(closed->GetValue(), "d");
  closed->SetValue("x");
  EXPECT_TRUE(services.ui.shown.empty());
}

TEST_F(IniElementTest, SectionElementReplacesTheSectionWhole) {
  // Two headers, S and s, name the same section. Reading takes the first one only; replacing
  // removes both and puts the new section at the end after a blank line.
  Write(dir / "r.ini", "[A]\r\nx=1\r\n\r\n[S]\r\nStary=1\r\nTaky=2\r\n\r\n[B]\r\ny=2\r\n[s]\r\nDruhy=3\r\n");
  T_IniFile* ini = OpenIni((dir / "r.ini").string());
  ini->Section = "S";
  EXPECT_EQ(Items(dynamic_cast<TStringListElement*>(ini->GetSectionElement())), (Strings{"Stary=1", "Taky=2"}));
  auto* list = Own(new TStringListElement());
  list->AddValue("Nova", "a");
  list->AddValue("Druha", "b");
  ini->SetSectionElement(list);
  EXPECT_EQ(Bytes(dir / "r.ini"), "[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\n\r\n[S]\r\nNova=a\r\nDruha=b\r\n");
  TEntity* sle = ini->GetSectionElement();
  EXPECT_EQ(sle->GetName(), "SLE");
  EXPECT_EQ(Items(dynamic_cast<TStringListElement*>(sle)), (Strings{"Nova=a", "Druha=b"}));
  // Its own list given back keeps the section.
  ini->SetSectionElement(sle);
  EXPECT_EQ(Items(dynamic_cast<TStringListElement*>(ini->GetSectionElement())), (Strings{"Nova=a", "Druha=b"}));
  // Another container: its children's names, without values.
  auto* container = Own(new TOwnerEntity());
  for (const char* name : {"Jedna", "Dva"}) {
    auto* child = new TStringListElement();
    child->SetName(name);
    container->SetNextElement(child);
  }
  ini->SetSectionElement(container);
  EXPECT_EQ(IniFile((dir / "r.ini").string()).ReadSection("S"),
            (std::vector<std::pair<std::string, std::string>>{{"Jedna", ""}, {"Dva", ""}}));
  EXPECT_EQ(ini->GetCount(), 1);  // one "SLE", made once
  EXPECT_TRUE(services.ui.shown.empty());
}

// What the file cannot hold, and a folder nobody may write.
TEST_F(IniElementTest, RefusedWritesAreOneMessageAndTheFileStaysWhole) {
  const std::string before = "[A]\r\nB=1\r\n";
  // A name so long that no temporary file fits beside it stands for a
  // folder the program may not write (the program folder of an installed
  // program); the test may run as the superuser, whom permissions do not stop.
  const fs::path locked = dir / (std::string(245, 'x') + ".ini");
  Write(locked, before);
  Write(dir / "ok.ini", before);
  auto* list = Own(new TStringListElement());
  list->AddValue("B", "2");
  struct Case {
    const char* what;
    fs::path file;
    const char* section;
    const char* key;
    bool viaSection;  // SectionElement instead of Value
    const char* message;
  } cases[] = {
      {"locked Value", locked, "A", "B", false, "nelze zapisovat"},
      {"locked section", locked, "A", "", true, "nelze zapisovat"},
      {"key with =", dir / "ok.ini", "A", "B=C", false, "Klíč"},
      {"section with ]", dir / "ok.ini", "A]B", "B", false, "Sekci"},
      {"section with ] whole", dir / "ok.ini", "A]B", "", true, "Sekci"},
  };
  for (const Case& c : cases) {
    services.ui.shown.clear();
    T_IniFile* ini = OpenIni(c.file.string());
    ini->Section = c.section;
    ini->Ident = c.key;
    if (c.viaSection) ini->SetSectionElement(list);
    else ini->SetValue("2");
    // Cleared for each row, the list must hold this row's message alone; the stop on failure
    // guards the index on the next line.
    ASSERT_EQ(services.ui.shown.size(), 1u) << c.what;
    EXPECT_NE(services.ui.shown[0].text.find(c.message), std::string::npos) << c.what << ": " << services.ui.shown[0].text;
    EXPECT_EQ(Bytes(c.file), before) << c.what;
    // The tool answers what the file holds, not what it failed to write.
    ini->Section = "A";
    ini->Ident = "B";
    EXPECT_EQ(ini->GetValue(), "1") << c.what;
  }
  int entries = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir)) ++entries;
  EXPECT_EQ(entries, 3);  // no temporary file left: windows/, the two files
}

TEST_F(IniElementTest, MegabyteLinesAreReadWhole) {
  const std::string value(1 << 20, 'v');
  const std::string key(1 << 20, 'k');
  // The long lines are a key without =, a value and a comment. K comes after them, so finding it
  // shows that they were passed over whole.
  Write(dir / "velky.ini", "[S]\r\n" + key + "\r\nDlouhy=" + value + "\r\n" + std::string(1 << 20, ';') + "\r\nK=1\r\n");
  T_IniFile* ini = OpenIni((dir / "velky.ini").string());
  ini->Section = "S";
  ini->Ident = "Dlouhy";
  EXPECT_EQ(ini->GetValue().size(), value.size());
  ini->Ident = "K";
  EXPECT_EQ(ini->GetValue(), "1");
  auto* e = Own(new TIniFileElement());
  e->SetFileName((dir / "velky.ini").string());
  e->SetSection("S");
  const Strings items = Items(Own(e->GetIdentsElement()));
  // The key without =, Dlouhy and K; the comment line gives no item.
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0], key + "=");
}

}  // namespace
}  // namespace sulka
