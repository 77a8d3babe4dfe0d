#include "core/files/inifile.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/elements/catalogue.h"
#include "core/base/exceptions.h"
#include "core/base/paths.h"
#include "core/base/text.h"
#include "core/elements/valueelements.h"
#include "core/elements/owned.h"
#include "platform/ui.h"
#include "support/platform/headlessservices.h"

namespace sulka {
namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

// Code page 1250 bytes of the Czech letters used below.
#define CP_r "\xF8"   // ř
#define CP_e "\xEC"   // ě
#define CP_z "\x9E"   // ž
#define CP_a "\xE1"   // á
#define CP_i "\xED"   // í
#define CP_y "\xFD"   // ý
#define CP_s "\x9A"   // š

class IniFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static int counter = 0;
    dir = fs::temp_directory_path() / ("sulka_ini_" + std::to_string(getpid()) + "_" + std::to_string(counter++));
    fs::create_directories(dir);
    savedWindowsDir = GetWindowsDir();
    tool = new TIniFileTool();
  }
  void TearDown() override {
    tool->Free();
    for (TElement* e : owned) e->Free();
    SetWindowsDir(savedWindowsDir);
    fs::remove_all(dir);
  }
  template <class T> T* Own(T* e) {
    if (e) owned.push_back(e);
    return e;
  }
  template <class T> T* Own(Owned<T> e) { return Own(e.release()); }
  static std::string Bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  static void Write(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }
  static Strings Items(const TStringListElement* l) {
    Strings out;
    for (int i = 0; i < l->GetCount(); ++i) out.push_back(l->GetItemName(i) + "=" + l->GetValue(i));
    return out;
  }
  // A file mixing LF and CR LF lines, comments, blanks and quotes.
  std::string Sample() {
    const std::string path = (dir / "Lesy.ini").string();
    Write(path,
          "; porosty\r\n"
          "[Porost]\r\n"
          "D" CP_r "evina = Smrk ztepil" CP_y "\r\n"
          "V" CP_e "k=120\n"
          "Pozn" CP_a "mka=\"  v uvozovk" CP_a "ch  \"\r\n"
          "Pr" CP_a "zdn" CP_y "=\r\n"
          ";Zakomentovan" CP_y "=1\r\n"
          "Zasmeceni=bez\n"
          "\r\n"
          "[Pr" CP_a "zdn" CP_a "]\r\n"
          "; jen koment" CP_a CP_r "\r\n"
          "\r\n"
          "[Seznam]\r\n"
          "1=Dub\r\n"
          "2=Buk=Fagus\r\n"
          "3=\r\n"
          "dva" CP_z "=Modr" CP_z "in\r\n");
    return path;
  }

  ScopedHeadlessServices services;
  fs::path dir;
  std::string savedWindowsDir;
  TIniFileTool* tool = nullptr;
  std::vector<TElement*> owned;
};

TEST_F(IniFileTest, ClassIsRegisteredAndCreatedByName) {
  TElement* e = Own(CreateElementByName("TIniFileTool"));
  ASSERT_NE(e, nullptr);
  EXPECT_TRUE(e->Is<TTool>());
  EXPECT_GT(ElementClasses()->FindClass("TIniFileTool")->ClassNumber,
            ElementClasses()->FindClass("TTool")->ClassNumber);
}

TEST_F(IniFileTest, ValueReadsKeysOfCp1250File) {
  tool->SetFileName(Sample());
  tool->DefaultValue = "výchozí";
  struct Case {
    const char* section;
    const char* key;
    const char* value;
  } cases[] = {
      {"Porost", "Dřevina", "Smrk ztepilý"},      // blanks around the value dropped
      {"POROST", "DŘEVINA", "Smrk ztepilý"},      // names compare without case, Czech letters too
      {"porost", "Věk", "120"},                   // an LF line end
      {"Porost", "Poznámka", "  v uvozovkách  "},  // enclosing quotes dropped, the inside kept
      {"Porost", "Prázdný", ""},                  // present but empty is not missing
      {"Porost", "Zasmeceni", "bez"},
      {"Porost", ";Zakomentovaný", "výchozí"},    // comments are no keys
      {"Porost", "Chybí", "výchozí"},
      {"Prázdná", "x", "výchozí"},
      {"Nic", "Dřevina", "výchozí"},
      {"Seznam", "2", "Buk=Fagus"},               // only the first "=" separates
  };
  for (const auto& c : cases) {
    tool->Section = c.section;
    tool->Ident = c.key;
    EXPECT_EQ(tool->GetValue(), c.value) << c.section << " / " << c.key;
  }
  // Scripts use the property names.
  tool->SetPropertyText("Section", "Porost");
  tool->SetPropertyText("Ident", "věk");
  EXPECT_EQ(tool->GetPropertyText("Value"), "120");
}

TEST_F(IniFileTest, MissingFileReadsEmptyAndIsNeverCreated) {
  const fs::path missing = dir / "chybí.ini";
  tool->SetFileName(missing.string());
  tool->Section = "A";
  tool->Ident = "B";
  tool->DefaultValue = "výchozí";
  EXPECT_EQ(tool->GetValue(), "");
  tool->SetValue("hodnota");
  EXPECT_FALSE(fs::exists(missing));
  EXPECT_EQ(tool->GetIdentsElement(), nullptr);
  EXPECT_EQ(tool->GetValuesElement(), nullptr);
}

TEST_F(IniFileTest, WritingValueKeepsTheRestOfTheFile) {
  const fs::path path = dir / "zapis.ini";
  Write(path, Utf8ToCp1250(
        "; hlavička\r\n"
        "[Porost]\r\n"
        "Dřevina=Smrk\n"
        "Věk=120\r\n"
        "\r\n"
        "[Další]\r\n"
        "X=1\r\n"));
  tool->SetFileName(path.string());
  struct Step {
    const char* section;
    const char* key;
    const char* value;
  } steps[] = {
      {"POROST", "DŘEVINA", "Borovice lesní"},  // replaced in place; the key keeps its spelling
      {"Porost", "Zakmenění", "0,9"},           // added after the section's last key
      {"Nová", "Č", "řeřicha"},                 // a new section at the end
      {"Nová", "Pokus", "a\r\n[Vložená]"},      // a line break cannot start a section
  };
  for (const auto& s : steps) {
    tool->Section = s.section;
    tool->Ident = s.key;
    tool->SetValue(s.value);
  }
  EXPECT_EQ(Bytes(path),
            "; hlavi\xE8ka\r\n"
            "[Porost]\r\n"
            "D" CP_r "evina=Borovice lesn" CP_i "\r\n"
            "V" CP_e "k=120\r\n"
            "Zakmen" CP_e "n" CP_i "=0,9\r\n"
            "\r\n"
            "[Dal" CP_s CP_i "]\r\n"
            "X=1\r\n"
            "\r\n"
            "[Nov" CP_a "]\r\n"
            "\xC8=" CP_r "e" CP_r "icha\r\n"
            "Pokus=a  [Vlo" CP_z "en" CP_a "]\r\n");
  tool->Section = "nová";
  tool->Ident = "č";
  EXPECT_EQ(tool->GetValue(), "řeřicha");
}

TEST_F(IniFileTest, KeysTheFileCannotHoldAreRefused) {
  const fs::path path = dir / "klice.ini";
  const std::string before = "[Porost]\r\nVek=120\r\nDruh=SM\r\n";
  struct Case {
    const char* section;
    const char* key;
  } cases[] = {
      {"Porost", "[Jina]"},  // would read back as a section: Druh would move into it
      {"Porost", " [Jina]"},
      {"Porost", ";Vek"},    // would read back as a comment
      {"Porost", "Vek=1"},   // would read back as the key Vek
      {"Po]rost", "Vek"},    // would read back as the section Po
  };
  for (const auto& c : cases) {
    Write(path, before);
    tool->SetFileName(path.string());
    tool->Section = c.section;
    tool->Ident = c.key;
    EXPECT_THROW(tool->SetValue("x"), Exception) << c.section << " " << c.key;
    EXPECT_EQ(Bytes(path), before) << c.section << " " << c.key;
    auto* list = new TStringListElement();
    list->AddValue(c.key, "x");
    EXPECT_THROW(tool->SetValuesElement(list), Exception) << c.section << " " << c.key;
    list->Free();
    EXPECT_EQ(Bytes(path), before) << c.section << " " << c.key;
  }
  // Keys that only look odd still round-trip.
  tool->Section = "Porost";
  for (const char* key : {"Ve[k]", "a;b", ""}) {
    tool->Ident = key;
    tool->SetValue("7");
    EXPECT_EQ(tool->GetValue(), "7") << key;
  }
  tool->Ident = "Druh";
  EXPECT_EQ(tool->GetValue(), "SM");
}

TEST_F(IniFileTest, LineBreaksAroundNamesAreBlanks) {
  const fs::path path = dir / "zlomy.ini";
  const std::string before = "[Porost]\r\nVek=120\r\nDruh=SM\r\n";
  struct Case {
    const char* section;
    const char* key;
    const char* readKey;  // the same key without the line breaks
    const char* after;    // nullptr: refused, the file stays as it was
  } cases[] = {
      {"Porost", "a\r", "a", "[Porost]\r\nVek=120\r\nDruh=SM\r\na=2\r\n"},
      {"Porost", "\r\nDruh\n", "druh", "[Porost]\r\nVek=120\r\nDruh=2\r\n"},
      {"Porost", "\n", "", "[Porost]\r\nVek=120\r\nDruh=SM\r\n=2\r\n"},
      {"Porost\r", "Vek", "Vek", "[Porost]\r\nVek=2\r\nDruh=SM\r\n"},
      {"\nNova\r\n", "x", "x", "[Porost]\r\nVek=120\r\nDruh=SM\r\n\r\n[Nova]\r\nx=2\r\n"},
      {"Porost", "\r[x", "[x", nullptr},   // would read back as a section header
      {"Porost", "\n;Vek", ";Vek", nullptr},
      {"Po]rost\n", "Vek", "Vek", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "[" << c.section << "] " << c.key);
    Write(path, before);
    tool->SetFileName(path.string());
    tool->Section = c.section;
    tool->Ident = c.key;
    if (!c.after) {
      EXPECT_THROW(tool->SetValue("1"), Exception);
      EXPECT_EQ(Bytes(path), before);
      continue;
    }
    // A second write replaces the first instead of adding a line.
    tool->SetValue("1");
    tool->SetValue("2");
    EXPECT_EQ(Bytes(path), c.after);
    EXPECT_EQ(tool->GetValue(), "2");
    tool->Ident = c.readKey;
    EXPECT_EQ(tool->GetValue(), "2");
  }
}

TEST_F(IniFileTest, SectionListsInKeyOrder) {
  tool->SetFileName(Sample());
  struct Case {
    const char* section;
    bool present;
    Strings idents;
    Strings values;
  } cases[] = {
      {"Porost", true,
       {"Dřevina=Smrk ztepilý", "Věk=120", "Poznámka=  v uvozovkách  ", "Prázdný=", "Zasmeceni=bez"},
       // Values alone: a value without "=" names its item, empty ones are dropped.
       {"Smrk ztepilý=", "120=", "  v uvozovkách  =", "bez="}},
      {"SEZNAM", true,
       {"1=Dub", "2=Buk=Fagus", "3=", "dvaž=Modržin"},
       {"Dub=", "Buk=Fagus", "Modržin="}},
      {"Prázdná", false, {}, {}},  // only a comment: no keys
      {"Nic", false, {}, {}},
  };
  for (const auto& c : cases) {
    tool->Section = c.section;
    TStringListElement* idents = Own(tool->GetIdentsElement());
    TStringListElement* values = Own(tool->GetValuesElement());
    EXPECT_EQ(idents != nullptr, c.present) << c.section;
    if ((idents != nullptr) != c.present) continue;
    EXPECT_EQ(values != nullptr, c.present) << c.section;
    if ((values != nullptr) != c.present) continue;
    if (!c.present) continue;
    EXPECT_EQ(Items(idents), c.idents) << c.section;
    EXPECT_EQ(Items(values), c.values) << c.section;
  }
}

TEST_F(IniFileTest, PresetListCollectsTheItems) {
  tool->SetFileName(Sample());
  auto* preset = Own(new TStringListElement());
  preset->AddValue("Už", "tam");
  tool->SetPreSetStringListElement(preset);
  tool->Section = "Seznam";
  EXPECT_EQ(tool->GetIdentsElement(), preset);
  EXPECT_EQ(tool->GetValuesElement(), preset);
  EXPECT_EQ(Items(preset), (Strings{"Už=tam", "1=Dub", "2=Buk=Fagus", "3=", "dvaž=Modržin", "Dub=", "Buk=Fagus",
                                    "Modržin="}));
  // A section without keys answers nil, not the preset list.
  tool->Section = "Prázdná";
  EXPECT_EQ(tool->GetIdentsElement(), nullptr);
  // A freed preset list is no longer answered.
  owned.pop_back();
  preset->Free();
  tool->Section = "Seznam";
  EXPECT_EQ(tool->GetPreSetStringListElement(), nullptr);
  TStringListElement* fresh = Own(tool->GetIdentsElement());
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh->GetCount(), 4);
}

TEST_F(IniFileTest, WritingAListCreatesTheFile) {
  const fs::path path = dir / "nový.ini";
  tool->SetFileName(path.string());
  tool->Section = "Barvy";
  auto* list = Own(new TStringListElement());
  list->AddValue("Les", "zelená");
  list->AddValue("Pole", "žlutá");
  tool->SetValuesElement(list);
  EXPECT_EQ(Bytes(path), "[Barvy]\r\nLes=zelen" CP_a "\r\n" "Pole=" CP_z "lut" CP_a "\r\n");
  // Writing again replaces the keys it names.
  list->SetValue(0, "tmavě zelená");
  tool->SetValuesElement(list);
  EXPECT_EQ(Items(Own(tool->GetIdentsElement())), (Strings{"Les=tmavě zelená", "Pole=žlutá"}));
}

TEST_F(IniFileTest, FailedWriteKeepsTheOldFile) {
  // A name so long that no temporary file fits beside it.
  const fs::path path = dir / (std::string(245, 'x') + ".ini");
  Write(path, "[A]\r\nB=1\r\n");
  tool->SetFileName(path.string());
  tool->Section = "A";
  tool->Ident = "B";
  EXPECT_THROW(tool->SetValue("2"), Exception);
  EXPECT_EQ(Bytes(path), "[A]\r\nB=1\r\n");

  // A folder in the file's place is not replaced; no temporary stays behind.
  fs::create_directories(dir / "slozka.ini" / "obsah");
  tool->SetFileName((dir / "slozka.ini").string());
  auto* list = Own(new TStringListElement());
  list->AddValue("B", "2");
  EXPECT_THROW(tool->SetValuesElement(list), Exception);
  EXPECT_TRUE(fs::is_directory(dir / "slozka.ini" / "obsah"));
  int entries = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir)) ++entries;
  EXPECT_EQ(entries, 2);
  // Through the property the failure is reported, not raised.
  tool->SetPropertyText("Value", "3");
  tool->SetFileName(path.string());
  tool->SetPropertyText("Value", "3");
  ASSERT_EQ(services.ui.shown.size(), 1u);
  EXPECT_NE(services.ui.shown[0].text.find("Value"), std::string::npos);
}

TEST_F(IniFileTest, BareNameIsLookedUpInTheWindowsFolder) {
  const fs::path windows = dir / "windows";
  fs::create_directories(windows);
  SetWindowsDir(windows.string());
  Write(windows / "Sulka_Test_Win.INI", "[S]\r\nK=ve Windows\r\n");
  Write(dir / "vlastni.ini", "[S]\r\nK=vlastní\r\n");
  struct Case {
    std::string given;
    std::string taken;
  } cases[] = {
      // Found without regard to case, and kept as written.
      {"sulka_test_win.ini", (windows / "sulka_test_win.ini").string()},
      {"chybi_vsude.ini", "chybi_vsude.ini"},  // nowhere: kept
      {(dir / "vlastni.ini").string(), (dir / "vlastni.ini").string()},
      {"podslozka/sulka_test_win.ini", "podslozka/sulka_test_win.ini"},  // a folder part: no lookup
      {"", ""},
  };
  for (const auto& c : cases) {
    tool->SetPropertyText("FileName", c.given);
    EXPECT_EQ(tool->GetFileName(), c.taken) << c.given;
  }
  tool->SetFileName("sulka_test_win.ini");
  tool->Section = "s";
  tool->Ident = "k";
  EXPECT_EQ(tool->GetValue(), "ve Windows");
}

}  // namespace
}  // namespace sulka
