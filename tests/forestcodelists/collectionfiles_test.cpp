/*
 * Checks how a collection is saved to and loaded from an object file, and how computers share the
 * right to write it. The saving tests compare whole folders, so a lost backup or a leftover
 * temporary file shows. The sharing tests use a marker file beside the collection's file, whose
 * Prave_uziva entry names the holder. SetPouzeCteni(false) tries to take the marker and
 * SetPouzeCteni(true) gives it up, while switching the computer's name lets one process play two
 * machines.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "core/base/fileio.h"
#include "core/files/inifile.h"
#include "forestdata/codelists/base/collectionfiles.h"
#include "forestdata/codelists/util/routines.h"
#include "records_fixture.h"

namespace sulka::testing {
namespace {

namespace fs = std::filesystem;

class CollectionFileTest : public RecordsTest {
 protected:
  static std::string Read(const fs::path& p) {
    std::string bytes;
    return ReadFileBytes(p.string(), bytes) ? bytes : std::string("<none>");
  }
  static void Write(const fs::path& p, const std::string& text) { ReplaceFileContents(p.string(), text); }
  // What the folder holds: file name -> contents.
  std::map<std::string, std::string> Folder(const fs::path& folder) const {
    std::map<std::string, std::string> out;
    // The listing does not go into subfolders; they appear only as "<dir>".
    for (const auto& entry : fs::directory_iterator(folder))
      out[entry.path().filename().string()] = entry.is_regular_file() ? Read(entry.path()) : "<dir>";
    return out;
  }
};

TEST_F(CollectionFileTest, BackupAndMarkerNames) {
  // The backup number goes before the last extension, so sada.x.fnr with 3 becomes sada.x3.fnr.
  // The marker has UZI in place of that extension, or added when there is none. Both kinds of
  // slash end a folder's name.
  struct Case {
    const char* file;
    int n;
    const char* backup;
    const char* marker;
  };
  for (const Case& c : {Case{"C:\\DATA\\SADA.FNR", 1, "C:\\DATA\\SADA1.FNR", "C:\\DATA\\SADA.UZI"},
                        Case{"C:\\DATA\\SADA", 2, "C:\\DATA\\SADA2", "C:\\DATA\\SADA.UZI"},
                        Case{"/data/a.b/sada.x.fnr", 3, "/data/a.b/sada.x3.fnr", "/data/a.b/sada.x.UZI"},
                        // A dot in a folder's name is no extension.
                        Case{"C:\\DATA.1\\SADA", 1, "C:\\DATA.1\\SADA1", "C:\\DATA.1\\SADA.UZI"}}) {
    SCOPED_TRACE(c.file);
    EXPECT_EQ(BackupFileName(c.file, c.n), c.backup);
    EXPECT_EQ(SharingMarkerFileName(c.file), c.marker);
  }
}

TEST_F(CollectionFileTest, SavingRotatesTheBackupsAndLoadsBack) {
  const fs::path file = dir / "nove" / "sub" / "SADA.FNR";
  TTestMnozina* m = Collection({"a", "b"});
  // The folders are made.
  ASSERT_TRUE(SaveOwnerEntityFile(m, file.string(), 2));
  EXPECT_TRUE(fs::exists(file));
  // There was no earlier file to keep, so the first save leaves no backup although two are
  // allowed.
  EXPECT_FALSE(fs::exists(dir / "nove" / "sub" / "SADA1.FNR"));
  const std::string first = Read(file);

  // With a limit of 2 the next save shifts each file by one place: "dva" drops out, "jedna" moves
  // from SADA1 to SADA2, and the current file becomes SADA1.
  Write(dir / "nove" / "sub" / "SADA1.FNR", "jedna");
  Write(dir / "nove" / "sub" / "SADA2.FNR", "dva");
  m->SetNovyPrvek("c");
  ASSERT_TRUE(SaveOwnerEntityFile(m, file.string(), 2));
  auto folder = Folder(dir / "nove" / "sub");
  // The size is checked before the names, because operator[] would add an entry for a name the map
  // lacks.
  EXPECT_EQ(folder.size(), 3u);  // no temporary file stays
  EXPECT_EQ(folder["SADA1.FNR"], first);
  EXPECT_EQ(folder["SADA2.FNR"], "jedna");

  TOwnerEntity* loaded = LoadOwnerEntityFile(file.string(), true);
  ASSERT_NE(loaded, nullptr);
  owned.push_back(loaded);
  auto* copy = loaded->As<TTestMnozina>();
  ASSERT_NE(copy, nullptr);
  // The element added under the name c has no Kod, hence the empty third value. Its name is seen
  // through the current element, which is restored by loading too.
  EXPECT_EQ(Values(copy, "Kod"), (std::vector<std::string>{"a", "b", ""}));
  EXPECT_EQ(copy->GetJmenoAktualnihoPrvku(), "c");

  // Without a dot the number is appended; with no backups the file is replaced.
  const fs::path plain = dir / "SEZNAM";
  ASSERT_TRUE(SaveOwnerEntityFile(m, plain.string(), 1));
  ASSERT_TRUE(SaveOwnerEntityFile(m, plain.string(), 1));
  EXPECT_TRUE(fs::exists(dir / "SEZNAM1"));
  // SEZNAM and SEZNAM1 both exist by now. A limit of 0 must not shift them on, so no SEZNAM2
  // appears.
  ASSERT_TRUE(SaveOwnerEntityFile(m, plain.string(), 0));
  EXPECT_FALSE(fs::exists(dir / "SEZNAM2"));
}

TEST_F(CollectionFileTest, AFailedSaveLeavesTheFileAndItsBackups) {
  const fs::path file = dir / "SADA.FNR";
  Write(file, "stary");
  Write(dir / "SADA1.FNR", "jedna");
  Write(dir / "SADA2.FNR", "dva");
  const auto before = Folder(dir);

  // The writing fails: a record whose property cannot be read.
  TTestMnozina* m = Collection({"a"});
  m->TridaPrvku = &TObecnyLesniPrvek::StaticClass();
  m->SetNextElement(new TBrokenPrvek());
  // A limit of 0 replaces the file without a backup and 2 rotates first. After a failed write both
  // must leave the old file and its backups with the same contents.
  for (int backups : {0, 2}) {
    SCOPED_TRACE(backups);
    EXPECT_FALSE(SaveOwnerEntityFile(m, file.string(), backups));
    EXPECT_EQ(Folder(dir), before);
    ASSERT_FALSE(Shown().empty());
    // rfind with position 0 tests how the message begins, so the number after "č." is left open
    // here.
    EXPECT_EQ(Shown().back().rfind("Chyba při ukládání do bloku \"" + file.string() + "\"  č.", 0), 0u);
  }

  // The new file cannot take the old one's place (a folder stands there).
  const fs::path taken = dir / "OBSAZENO.FNR";
  // The folder is not empty, so it can be neither overwritten by a file nor removed as an empty
  // one. The comparison below also shows that no temporary file is left beside it.
  fs::create_directories(taken / "uvnitr");
  const auto beforeFolder = Folder(dir);
  EXPECT_FALSE(SaveOwnerEntityFile(Collection({"x"}), taken.string(), 0));
  EXPECT_EQ(Folder(dir), beforeFolder);
  EXPECT_EQ(Shown().back(), "Chyba při ukládání do bloku \"" + taken.string() + "\"  č.9");
}

TEST_F(CollectionFileTest, LoadingReportsWhatItCannotUse) {
  const fs::path missing = dir / "NENI.FNR";
  // The second argument only decides whether a missing file is reported; the answer is null either
  // way.
  EXPECT_EQ(LoadOwnerEntityFile(missing.string(), false), nullptr);
  EXPECT_TRUE(Shown().empty());
  EXPECT_EQ(LoadOwnerEntityFile(missing.string(), true), nullptr);
  EXPECT_EQ(Shown().back(), "Soubor \"" + missing.string() + "\" neexistuje.");

  const fs::path garbage = dir / "SMETI.FNR";
  Write(garbage, "tohle není objektový soubor");
  EXPECT_EQ(LoadOwnerEntityFile(garbage.string(), true), nullptr);
  EXPECT_EQ(Shown().back(), "Soubor \"" + garbage.string() + "\" nejde načíst jako Fnr.");

  const fs::path plain = dir / "PRVEK.FNR";
  // A lone TStringElement saves and reads back well, so this file fails only because of its type,
  // with a message of its own.
  auto* value = new TStringElement();
  owned.push_back(value);
  ASSERT_TRUE(SaveOwnerEntityFile(value, plain.string(), 0));
  EXPECT_EQ(LoadOwnerEntityFile(plain.string(), true), nullptr);
  EXPECT_EQ(Shown().back(), "Soubor \"" + plain.string() + "\" neobsahuje TOwnerEntity.");
}

class SharingTest : public CollectionFileTest {
 protected:
  // A collection of the file on the computer of that name, read-only and
  // checking the marker.
  TTestMnozina* Open(const char* computer) {
    // The name holds for the whole process and not for one collection, so a test with two
    // computers sets it again before acting for the other one.
    SetComputerNameText(computer);
    TTestMnozina* m = Collection({});
    m->AdresaFnru = (dir / "SADA.FNR").string();
    m->KontrolovatSdileni = true;
    m->SetPropertyText("PouzeCteni", "True");
    return m;
  }
  std::string Holder() { return ReadSharingHolder((dir / "SADA.UZI").string()); }
  // This reads the raw entry, with "-" when there is none. Holder answers "nikdo" even before a
  // marker exists, so only this one shows that the word was really written.
  std::string MarkerKey() { return IniFile((dir / "SADA.UZI").string()).ReadString("Sdileni", "Prave_uziva", "-"); }
};

TEST_F(SharingTest, TwoComputersShareOneMarker) {
  TTestMnozina* pc1 = Open("PC1");
  EXPECT_EQ(Holder(), "nikdo");
  // Nobody holds it: taken without a question.
  pc1->SetPouzeCteni(false);
  EXPECT_FALSE(pc1->GetPouzeCteni());
  EXPECT_EQ(MarkerKey(), "PC1");
  EXPECT_TRUE(Shown().empty());

  // The second computer is asked; "Ne" leaves it read-only and the marker as it was.
  TTestMnozina* pc2 = Open("PC2");
  // The answer has to be queued before the call that asks the question.
  services.ui.QueueAnswer(MsgResult::No);
  pc2->SetPouzeCteni(false);
  EXPECT_TRUE(pc2->GetPouzeCteni());
  EXPECT_EQ(MarkerKey(), "PC1");
  ASSERT_EQ(Shown().size(), 1u);
  EXPECT_EQ(Shown()[0], "Soubor \"" + (dir / "SADA.FNR").string() +
                            "\"\nje uživatelem \"PC1\" již otevřen pro zápis.\n"
                            "Pokud jej přepišete, nemusí se zapsat některé změny. Chcete přesto zapsat?");
  // Giving up read-only mode on PC2 leaves PC1's marker alone.
  pc2->SetPouzeCteni(true);
  EXPECT_EQ(MarkerKey(), "PC1");

  // "Ano" takes it over.
  services.ui.QueueAnswer(MsgResult::Yes);
  pc2->SetPouzeCteni(false);
  EXPECT_FALSE(pc2->GetPouzeCteni());
  EXPECT_EQ(MarkerKey(), "PC2");

  // PC1 going read-only does not give back what PC2 holds; PC2 does.
  SetComputerNameText("PC1");
  // pc1 still counts itself as writable here. The marker is given back only if it names the
  // computer that gives it up, so PC2 keeps it.
  pc1->SetPouzeCteni(true);
  EXPECT_EQ(MarkerKey(), "PC2");
  SetComputerNameText("PC2");
  pc2->SetPouzeCteni(true);
  EXPECT_EQ(MarkerKey(), "nikdo");
}

TEST_F(SharingTest, TheComputerNameIsComparedWithoutCase) {
  TTestMnozina* m = Open("PC1");
  // A comparison that minded case would take pc1 for another computer and ask before taking the
  // marker.
  WriteIniString((dir / "SADA.UZI").string(), "Sdileni", "Prave_uziva", "pc1");
  m->SetPouzeCteni(false);
  EXPECT_TRUE(Shown().empty());
  EXPECT_FALSE(m->GetPouzeCteni());
  m->SetPouzeCteni(true);
  EXPECT_EQ(MarkerKey(), "nikdo");
}

TEST_F(SharingTest, AWritableCollectionGivesTheMarkerBackWhenItGoes) {
  TTestMnozina* m = Open("PC1");
  m->SetPouzeCteni(false);
  EXPECT_EQ(MarkerKey(), "PC1");
  // The pointer leaves owned before Free, so the list does not keep an object that is gone.
  owned.erase(std::find(owned.begin(), owned.end(), m));
  m->Free();
  EXPECT_EQ(MarkerKey(), "nikdo");

  // One that never took it leaves the marker of another computer alone.
  WriteIniString((dir / "SADA.UZI").string(), "Sdileni", "Prave_uziva", "PC2");
  TTestMnozina* other = Open("PC1");
  owned.erase(std::find(owned.begin(), owned.end(), other));
  other->Free();
  EXPECT_EQ(MarkerKey(), "PC2");
}

// Opening a collection's file only gives it its mode: nobody is asked and
// the marker is neither taken nor given back.
TEST_F(SharingTest, OpeningAFileLeavesTheMarkerAlone) {
  TTestMnozina* m = Open("PC1");
  // The file is saved while the collection is writable, so the loaded copy starts with PouzeCteni
  // False. The collection then gives up its own marker before PC2 is written in.
  m->SetPouzeCteni(false);
  ASSERT_TRUE(SaveOwnerEntityFile(m, (dir / "SADA.FNR").string(), 0));
  m->SetPouzeCteni(true);
  WriteIniString((dir / "SADA.UZI").string(), "Sdileni", "Prave_uziva", "PC2");
  TOwnerEntity* loaded = LoadOwnerEntityFile((dir / "SADA.FNR").string(), true);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->GetPropertyText("PouzeCteni"), "False");
  EXPECT_EQ(loaded->GetPropertyText("KontrolovatSdileni"), "True");
  EXPECT_TRUE(Shown().empty());
  // The copy is writable, yet freeing it must not release a marker that names PC2.
  loaded->Free();
  EXPECT_EQ(MarkerKey(), "PC2");
}

TEST_F(SharingTest, WithoutSharingTheMarkerIsNotTouched) {
  TTestMnozina* m = Open("PC1");
  m->KontrolovatSdileni = false;
  m->SetPouzeCteni(false);
  EXPECT_FALSE(m->GetPouzeCteni());
  EXPECT_FALSE(fs::exists(dir / "SADA.UZI"));
}

TEST_F(SharingTest, AMarkerThatCannotBeWrittenIsReported) {
  TTestMnozina* m = Open("PC1");
  // The folder neni does not exist, so the marker cannot be written there. The collection has to
  // stay read-only, or it would be writable with nothing to tell the other computers.
  m->AdresaFnru = (dir / "neni" / "SADA.FNR").string();
  m->Historie = "h-test";
  m->SetPouzeCteni(false);
  EXPECT_TRUE(m->GetPouzeCteni());
  const auto shown = Shown();
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0], " chyba v TLesniMnozina.SetPouzeCteni chy=5");
  EXPECT_EQ(shown[1], "AO=" + m->AdresaFnru);
  EXPECT_EQ(shown[2], "historie=h-test");
}

}  // namespace
}  // namespace sulka::testing
