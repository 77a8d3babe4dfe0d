/*
 * Checks the elements that stand for files, folders, drives and source units against a real tree
 * on disk. The fixture builds a fresh temporary tree for each test, and the tests set properties,
 * directly or as text, and then look at the element, the disk or both. Setting a folder's name or
 * activating a drive lists the tree, which Tree() flattens into lines that can be compared with
 * kWholeTree. Elements passed to Own() are freed in TearDown before the tree is removed.
 */
#include "core/files/filesystem.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <fstream>

#include "core/elements/catalogue.h"
#include "core/base/exceptions.h"
#include "core/base/paths.h"
#include "core/base/text.h"
#include "core/elements/owned.h"
#include "platform/ui.h"
#include "support/platform/headlessservices.h"

namespace sulka {
namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

// Records what it was asked to read; fails on request.
class TRecordingEntity : public TFileBasedEntity {
 public:
  // The name is recorded before the exception, so a failed read still counts as an attempt. The
  // flag must be set before the file name, because setting the name is what starts the reading.
  void ReadFile(std::string_view name) override {
    read.emplace_back(name);
    if (fail) throw Exception("nečitelné");
  }
  Strings read;
  bool fail = false;
};

// A temporary tree:
//   Beta.txt (5 bytes), alfa.KDX (a source unit), kod.kdx, .skryta.txt,
//   b/c.dat, b/.skryty/d.txt, Zeta/ (empty), cyklus -> the tree itself.
class FileSystemTest : public ::testing::Test {
 protected:
  // The process id keeps parallel runs apart and the counter keeps the tests of one process apart.
  // The link cyklus points back at the root, so a listing that followed it would go round in a
  // circle.
  void SetUp() override {
    static int counter = 0;
    root = fs::temp_directory_path() / ("sulka_fs_" + std::to_string(getpid()) + "_" + std::to_string(counter++));
    fs::create_directories(root / "b" / ".skryty");
    fs::create_directories(root / "Zeta");
    Write(root / "Beta.txt", "12345");
    // These bytes are 74 long, the size kWholeTree expects, so both must change together. \xE1 is
    // a single-byte á, which the source unit must return as the UTF-8 text "Novák".
    Write(root / "alfa.KDX", "[Unit_Description]\r\nDescription=Popis jednotky\r\nVersion=1.2\r\nAdmin=Nov\xE1k\r\n");
    Write(root / "kod.kdx", "");
    Write(root / ".skryta.txt", "ab");
    Write(root / "b" / "c.dat", "x");
    Write(root / "b" / ".skryty" / "d.txt", "");
    fs::create_directory_symlink(root, root / "cyklus");
  }
  // Elements are freed while their files still exist. remove_all deletes the link cyklus itself
  // and does not follow it.
  void TearDown() override {
    for (TElement* e : owned) e->Free();
    SetDriveFolder('Q', "");
    fs::remove_all(root);
  }
  // Takes over an element until TearDown and hands it back for use in the same expression. Null
  // passes through unrecorded. The tests give it only elements that have no parent, not the
  // children of a listed folder.
  template <class T> T* Own(T* e) {
    if (e) owned.push_back(e);
    return e;
  }
  template <class T> T* Own(Owned<T> e) { return Own(e.release()); }
  // The stream is a temporary, so it is flushed and closed at the end of the statement and the
  // full size is on disk when the next line runs.
  static void Write(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }
  std::string Root() const { return root.string(); }

  // One line per element below: class, name relative to the prefix (with
  // "/" separators), size and attributes.
  static void Dump(const TEntity* folder, const std::string& prefix, Strings& out) {
    // Writes each element before its children, in listing order. The prefix is cut by length
    // without a comparison, so it must really start every name: "Q:\b\c.dat" with the prefix "Q:\"
    // gives "b/c.dat". Each element below must be a TFileElement, as the cast is not checked.
    for (TElement* e : folder->Children()) {
      auto* f = e->As<TFileElement>();
      std::string rel = f->GetFileName().substr(prefix.size());
      for (char& c : rel)
        if (c == '\\') c = '/';
      out.push_back(e->ClassName() + " " + rel + " " + std::to_string(f->GetFileSize()) + " " +
                    std::to_string(f->GetAttributes()));
      Dump(f, prefix, out);
    }
  }
  static Strings Tree(const TEntity* folder, const std::string& prefix) {
    Strings out;
    Dump(folder, prefix, out);
    return out;
  }
  Strings Tree(const TEntity* folder) const { return Tree(folder, Root() + "/"); }

  // The order ignores letter case, so b comes before Beta.txt, and a folder is followed at once by
  // its content. The last number holds the attributes: 2 is hidden, 16 is a folder and 18 is both.
  // A file in a hidden folder is not hidden itself, as d.txt shows.
  const Strings kWholeTree = {
      "TFileElement .skryta.txt 2 2",
      "TKodexUnitElement alfa.KDX 74 0",
      "TDirectoryElement b 0 16",
      "TDirectoryElement b/.skryty 0 18",
      "TFileElement b/.skryty/d.txt 0 0",
      "TFileElement b/c.dat 1 0",
      "TFileElement Beta.txt 5 0",
      "TDirectoryElement cyklus 0 16",  // a link to a folder is not entered
      "TFileElement kod.kdx 0 0",
      "TDirectoryElement Zeta 0 16",
  };

  ScopedHeadlessServices services;
  fs::path root;
  std::vector<TElement*> owned;
};

// The class numbers must rise in this order but may leave gaps. Starting from -1 lets the first
// class have number 0.
TEST_F(FileSystemTest, ClassesRegisterInTheirOrder) {
  const char* order[] = {"TIniFileTool",      "TFileElement",  "TDirectoryElement", "TLogicalDriveElement",
                         "TLocalComputerElement", "TTextFileElement", "TKodexUnitElement", "TKodexUnits",
                         "TFileModel",        "TFilePathModel", "TFileBasedEntity"};
  int32_t previous = -1;
  for (const char* name : order) {
    const TFenraClass* entry = ElementClasses()->FindClass(name);
    EXPECT_NE(entry, nullptr) << name;
    if (!entry) continue;
    EXPECT_GT(entry->ClassNumber, previous) << name;
    previous = entry->ClassNumber;
    TElement* e = Own(CreateElementByName(name));
    EXPECT_NE(e, nullptr) << name;
    if (!e) continue;
    EXPECT_EQ(e->ClassName(), name);
  }
}

TEST_F(FileSystemTest, ListingAFolderBuildsItsTree) {
  auto* folder = Own(new TDirectoryElement());
  folder->SetPropertyText("FileName", Root());
  EXPECT_EQ(Tree(folder), kWholeTree);
  EXPECT_EQ(folder->GetName(), root.filename().string());

  auto* dirs = Own(new TDirectoryElement());
  // DirOnly has to be set before the name, since SetFileName lists at once.
  dirs->SetPropertyText("DirOnly", "True");
  dirs->SetFileName(Root());
  // Files and hidden folders are left out, at every level.
  EXPECT_EQ(Tree(dirs), (Strings{"TDirectoryElement b 0 16", "TDirectoryElement cyklus 0 16",
                                 "TDirectoryElement Zeta 0 16"}));
  // The flag is handed down to the listed folders, which is how files stay out at the deeper
  // levels too.
  EXPECT_TRUE(dirs->GetElement(0)->As<TDirectoryElement>()->DirOnly);
}

TEST_F(FileSystemTest, ListingAgainOnlyForANewName) {
  auto* folder = Own(new TDirectoryElement());
  folder->SetFileName(Root());
  // The pointer serves as a mark: if the folder were listed again, its first child would be a new
  // object.
  TElement* first = folder->GetElement(0);

  // The same name in other letter case keeps the children.
  std::string upper = Root();
  // The cast to unsigned char is needed because toupper is undefined for negative values, which
  // bytes above 127 can be in a plain char.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  folder->SetFileName(upper);
  EXPECT_EQ(folder->GetElement(0), first);
  EXPECT_EQ(folder->GetFileName(), Root());

  // A folder inside another folder element does not list itself anew.
  auto* b = folder->GetElement(2)->As<TDirectoryElement>();
  // Index 2 is b, after .skryta.txt and alfa.KDX. The new name is refused altogether: both the old
  // name and the two children, .skryty and c.dat, stay.
  b->SetFileName(Root() + "/Zeta");
  EXPECT_EQ(b->GetFileName(), Root() + "/b");
  EXPECT_EQ(b->GetCount(), 2);

  // A Windows-style name lists the folder it resolves to; the children
  // follow the name's own separators.
  folder->SetFileName(Root() + "\\B");
  // The listing has replaced the children, so first and b no longer belong to the folder. ASSERT
  // stops the test here if the tree is wrong, because the next line relies on a child at index 1.
  ASSERT_EQ(Tree(folder, Root() + "\\B\\"),
            (Strings{"TDirectoryElement .skryty 0 18", "TFileElement .skryty/d.txt 0 0", "TFileElement c.dat 1 0"}));
  auto* c = folder->GetElement(1)->As<TFileElement>();
  EXPECT_EQ(c->GetFileName(), Root() + "\\B\\c.dat");
  EXPECT_TRUE(c->GetExists());

  // A folder that does not exist leaves the element empty.
  folder->SetFileName(Root() + "/chybí");
  EXPECT_EQ(folder->GetCount(), 0);
  EXPECT_FALSE(folder->GetExists());
}

// The path runs up to and including the last slash, backslash or drive colon. The extension
// follows the last dot of the remaining name, so "archiv.tar.gz" gives "gz", and the dot in
// "/a.b/soubor" does not count. The upper-case form must cover accented letters too.
TEST_F(FileSystemTest, NameParts) {
  struct Case {
    const char* fileName;
    const char* path;
    const char* name;
    const char* ext;
    const char* upperName;
  } cases[] = {
      {"/data/Lhc/Dřevina.txt", "/data/Lhc/", "Dřevina.txt", "txt", "DŘEVINA.TXT"},
      {"C:\\DATA\\porost.fnr", "C:\\DATA\\", "porost.fnr", "fnr", "POROST.FNR"},
      {"C:soubor.Txt", "C:", "soubor.Txt", "Txt", "SOUBOR.TXT"},
      {"archiv.tar.gz", "", "archiv.tar.gz", "gz", "ARCHIV.TAR.GZ"},
      {"/home/u/.profile", "/home/u/", ".profile", "", ".PROFILE"},  // a hidden name, no extension
      {"/a.b/soubor", "/a.b/", "soubor", "", "SOUBOR"},
  };
  auto* f = Own(new TFileElement());
  for (const auto& c : cases) {
    f->SetFileName(c.fileName);
    EXPECT_EQ(f->GetPropertyText("FilePath"), c.path) << c.fileName;
    EXPECT_EQ(f->GetName(), c.name) << c.fileName;
    EXPECT_EQ(f->GetPropertyText("FileExt"), c.ext) << c.fileName;
    EXPECT_EQ(f->GetPropertyText("UpperName"), c.upperName) << c.fileName;
    EXPECT_EQ(f->GetPropertyText("UpperExt"), UpperCase(c.ext)) << c.fileName;
  }

  // A new extension may come with or without its dot. An empty one removes the old extension
  // together with the dot, and a dot in a folder name such as "/x.d/a" is left alone.
  struct ExtCase {
    const char* fileName;
    const char* ext;
    const char* result;
  } extCases[] = {
      {"/x/a.txt", "doc", "/x/a.doc"}, {"/x/a.txt", ".doc", "/x/a.doc"}, {"/x/a", "txt", "/x/a.txt"},
      {"/x/a.txt", "", "/x/a"},        {"/x.d/a", ".txt", "/x.d/a.txt"},
  };
  for (const auto& c : extCases) {
    f->SetFileName(c.fileName);
    f->SetPropertyText("FileExt", c.ext);
    EXPECT_EQ(f->GetFileName(), c.result) << c.fileName << " + " << c.ext;
  }
}

// Setting a name does not fetch the directory entry: the size stays 0 until ReadInfo is set,
// although GetExists already answers true. The entry then carries the spelling found on disk, not
// the one asked for.
TEST_F(FileSystemTest, DirectoryEntryIsReadOnRequest) {
  auto* f = Own(new TFileElement());
  f->SetFileName(Root() + "/BETA.TXT");  // found whatever the case
  EXPECT_TRUE(f->GetExists());
  EXPECT_EQ(f->GetFileSize(), 0);
  f->SetPropertyText("ReadInfo", "True");
  EXPECT_EQ(f->GetFileSize(), 5);
  EXPECT_EQ(f->Entry().Name, "Beta.txt");
  EXPECT_EQ(f->GetAttributes(), 0);

  struct Case {
    std::string fileName;
    bool exists;
    uint8_t attributes;
  } cases[] = {
      {Root() + "/.skryta.txt", true, TFileElement::faHidden},
      {Root() + "/b", false, TFileElement::faDirectory},  // a folder is no file
      {Root() + "/chybí.txt", false, 0},
  };
  for (const auto& c : cases) {
    f->SetFileName(c.fileName);
    // Needed after every change of name, because the attributes come from the entry read here.
    f->SetReadInfo(true);
    EXPECT_EQ(f->GetExists(), c.exists) << c.fileName;
    EXPECT_EQ(f->GetAttributes(), c.attributes) << c.fileName;
  }
  // The element now names the missing file of the last case, so it must not keep the size of a
  // file read earlier, such as the 2 bytes of .skryta.txt.
  EXPECT_EQ(f->GetFileSize(), 0);
}

TEST_F(FileSystemTest, AttributesReachTheFile) {
  const fs::path path = root / "Beta.txt";
  // Sets mode 0644 explicitly, so the exact comparison below does not depend on the umask of the
  // run.
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                            fs::perms::others_read);
  auto* f = Own(new TFileElement());
  f->SetFileName(path.string());
  f->SetPropertyText("AttrReadOnly", "True");
  // Read-only takes away the owner's write permission and leaves the read bits as they were: 0644
  // becomes 0444.
  EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::group_read |
                                                                   fs::perms::others_read);
  f->SetPropertyText("AttrArchive", "True");  // kept in the element only
  EXPECT_EQ(f->GetAttributes(), TFileElement::faReadOnly | TFileElement::faArchive);
  // Reading again replaces the attributes with what the disk can tell. Read-only is recovered from
  // the permissions, while the archive bit has no place there and is lost.
  f->SetReadInfo(true);
  EXPECT_EQ(f->GetPropertyText("AttrReadOnly"), "True");
  EXPECT_EQ(f->GetPropertyText("AttrArchive"), "False");

  // Clearing all attributes must also give the owner's write permission back, not just reset the
  // value in the element.
  f->SetPropertyText("Attributes", "0");
  EXPECT_TRUE((fs::status(path).permissions() & fs::perms::owner_write) != fs::perms::none);
  f->SetReadInfo(true);
  EXPECT_EQ(f->GetAttributes(), 0);
  // The folder and volume bits only report.
  EXPECT_FALSE(f->ClassType().FindProp("AttrDirectory")->CanWrite());
  EXPECT_FALSE(f->ClassType().FindProp("AttrVolumeID")->CanWrite());
}

TEST_F(FileSystemTest, FileTimeIsSetOnTheFile) {
  const fs::path path = root / "Beta.txt";
  auto* f = Own(new TFileElement());
  f->SetFileName(path.string());
  f->SetPropertyText("FileTimeString", "5.3.2024 8:07:03");
  // The file date keeps every other second.
  EXPECT_EQ(f->GetPropertyText("FileTimeString"), "5.3.2024 8:07:02");
  struct stat st {};
  // The time is checked with stat, independently of the element, and in local time. In std::tm
  // years count from 1900 and months from 0, hence the additions below.
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  std::tm local{};
  localtime_r(&st.st_mtime, &local);
  EXPECT_EQ((std::vector<int>{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                              local.tm_sec}),
            (std::vector<int>{2024, 3, 5, 8, 7, 2}));

  f->SetFileName(Root() + "/kod.kdx");
  f->SetReadInfo(true);
  // Spaces are allowed, and the year 99 is taken as 2099. The rest must be refused: a day 32, 29
  // February in a common year, a year before 1980, plain text and hour 24. They come after the
  // valid texts, so any of them being accepted would show in the result.
  for (const char* text : {"1.1.2000", " 31. 12. 99 23:59 ", "32.1.2024", "29.2.2023", "1.1.1970", "nesmysl",
                           "1.1.2000 24:00"}) {
    f->SetFileTimeString(text);
  }
  // The valid ones were applied in turn; the others left the time alone.
  EXPECT_EQ(f->GetFileTimeString(), "31.12.2099 23:59:00");
  // Repeats the check with the time read back from the disk, not the one kept in the element.
  f->SetReadInfo(true);
  EXPECT_EQ(f->GetFileTimeString(), "31.12.2099 23:59:00");
  f->SetFileTimeString("1.1.2000");
  EXPECT_EQ(f->GetFileTimeString(), "1.1.2000");  // midnight: the date alone
}

TEST_F(FileSystemTest, PackedFileDates) {
  // The high half packs the year from 1980, month and day, the low half hours, minutes and seconds
  // divided by two. 0x5865 splits into 44, 3 and 5, which is 5.3.2024, and 0x40E1 into 8, 7 and 1,
  // which is 8:07:02. Seven bits for the year end the range at 2107. The unpacked side counts
  // days, with the time as a fraction.
  struct Case {
    double dateTime;
    bool fits;
    int32_t packed;
    double back;
  } cases[] = {
      {45356.338217592594, true, 0x586540E1, 45356.338217592594},  // 5.3.2024 8:07:02
      {45356.338229166666, true, 0x586540E1, 45356.338217592594},  // 8:07:03 keeps every other second
      {29221.0, true, 0x00210000, 29221.0},                        // 1.1.1980, the first
      {75971.99997685185, true, static_cast<int32_t>(0xFF9FBF7D), 75971.99997685185},  // 31.12.2107 23:59:58
      {29220.5, false, 0, 0},                                                      // 1979
      {75972.0, false, 0, 0},                                                      // 2108
  };
  for (const auto& c : cases) {
    int32_t packed = 0;
    EXPECT_EQ(DateTimeToFileDate(c.dateTime, packed), c.fits) << c.dateTime;
    // A date out of range has no packed value to compare, only the refusal counts.
    if (!c.fits) continue;
    EXPECT_EQ(packed, c.packed) << c.dateTime;
    // The tolerance is in days and is less than a tenth of a millisecond, far below the two-second
    // step, so a neighbouring value cannot pass.
    EXPECT_NEAR(FileDateToDateTime(packed), c.back, 1e-9) << c.dateTime;
  }
  EXPECT_EQ(FileDateToDateTime(0), 0.0);  // no date: month 0
}

// Setting the name of a file element renames the file on disk, and the element, its entry and the
// disk must agree afterwards. A refused name leaves all of them as they were.
TEST_F(FileSystemTest, RenamingThroughTheName) {
  auto* f = Own(new TFileElement());
  f->SetFileName(Root() + "/Beta.txt");
  f->SetPropertyText("Name", "Gama.txt");
  EXPECT_EQ(f->GetFileName(), Root() + "/Gama.txt");
  EXPECT_EQ(f->Entry().Name, "Gama.txt");
  EXPECT_TRUE(fs::exists(root / "Gama.txt"));
  EXPECT_FALSE(fs::exists(root / "Beta.txt"));

  // Never over an existing file, never out of the folder.
  for (const char* name : {"alfa.KDX", "b/x.txt", "", ".."}) {
    f->SetName(name);
    EXPECT_EQ(f->GetFileName(), Root() + "/Gama.txt") << name;
  }
  // The rename to alfa.KDX was refused, so that file must still start with its own text and not
  // with the content of Beta.txt.
  std::ifstream kdx(root / "alfa.KDX");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kdx), {}).substr(0, 18), "[Unit_Description]");

  // A renamed folder takes the names of its tree along.
  auto* folder = Own(new TDirectoryElement());
  folder->SetFileName(Root() + "/b");
  folder->SetName("bb");
  EXPECT_EQ(folder->GetFileName(), Root() + "/bb");
  EXPECT_EQ(Tree(folder, Root() + "/bb/"),
            (Strings{"TDirectoryElement .skryty 0 18", "TFileElement .skryty/d.txt 0 0", "TFileElement c.dat 1 0"}));
  // Follows the new names down to d.txt, two levels below. It exists only if the stored path of a
  // grandchild was changed to match the renamed folder.
  EXPECT_TRUE(folder->GetElement(0)->As<TFileElement>()->GetElement(0)->As<TFileElement>()->GetExists());
}

TEST_F(FileSystemTest, DrivesStandForTheirFolders) {
  // A letter whose folder is missing counts as no drive. The type is worked out when asked for, so
  // the same element answers differently once Q gets a real folder below.
  SetDriveFolder('Q', (root / "chybí").string());
  auto* drive = Own(new TLogicalDriveElement());
  drive->SetPropertyText("RootName", "Q");
  EXPECT_EQ(drive->GetDriveType(), dtNoDrive);
  EXPECT_EQ(drive->GetPropertyText("DriveTypeString"), "not found ");

  SetDriveFolder('Q', Root());
  const TDriveType type = drive->GetDriveType();
  // The temporary folder may lie on a disk or in memory, depending on the machine, so both types
  // are accepted and the text is checked against the one found.
  EXPECT_TRUE(type == dtFixed || type == dtRAM) << static_cast<int>(type);
  EXPECT_EQ(drive->GetDriveTypeString(), type == dtFixed ? "HD" : "RAM Disk");

  drive->SetName("Q disk");
  drive->SetPropertyText("Active", "True");
  EXPECT_EQ(drive->GetFileName(), "Q:\\");
  EXPECT_EQ(drive->GetName(), "Q disk");  // the name is the drive's own
  EXPECT_EQ(Tree(drive, "Q:\\"), kWholeTree);
  TElement* first = drive->GetElement(0);
  drive->SetActive(true);  // already active: no new listing
  EXPECT_EQ(drive->GetElement(0), first);
  // Switching off drops the children, and switching on again must build the complete tree anew.
  drive->SetActive(false);
  EXPECT_EQ(drive->GetCount(), 0);
  drive->SetActive(true);
  EXPECT_EQ(Tree(drive, "Q:\\"), kWholeTree);

  auto* computer = Own(new TLocalComputerElement());
  Strings names;
  for (TElement* e : computer->Children()) {
    names.push_back(e->GetName());
    EXPECT_EQ(e->As<TLogicalDriveElement>()->GetCount(), 0);  // not listed until activated
  }
  auto* c = computer->GetElement(0)->As<TLogicalDriveElement>();
  // A name is the letter, a space and the type text. The expected names are built from the drives
  // themselves because the types differ between machines. C is listed without the test giving it a
  // folder.
  EXPECT_EQ(names, (Strings{"C " + c->GetDriveTypeString(), "Q " + drive->GetDriveTypeString()}));
  EXPECT_EQ(c->RootName, 'C');
}

TEST_F(FileSystemTest, SourceUnits) {
  auto* folder = Own(new TDirectoryElement());
  folder->SetFileName(Root());
  TElement* unit = folder->FindElementByName("alfa.KDX");
  // Both checks stop the test, since the loop below uses unit without looking at it again. The
  // unit belongs to the folder, which is why only the folder goes through Own().
  ASSERT_NE(unit, nullptr);
  ASSERT_TRUE(unit->Is<TKodexUnitElement>());
  struct Case {
    const char* prop;
    const char* value;
  } cases[] = {{"Description", "Popis jednotky"}, {"Version", "1.2"}, {"Admin", "Novák"}, {"TechTopic", ""},
               {"Topic", ""}};
  for (const auto& c : cases) {
    // The written text must not come back. The value is still the one in the file, and a key the
    // file lacks, such as Topic, reads as an empty text.
    unit->SetPropertyText(c.prop, "přepsáno");  // writing does nothing
    EXPECT_EQ(unit->GetPropertyText(c.prop), c.value) << c.prop;
  }
  EXPECT_TRUE(services.ui.shown.empty());

  auto* units = Own(new TKodexUnits());
  // Asking for a group creates it when needed, and asking again returns the same object. The later
  // getters are called only for that effect, which leaves four groups in the end.
  TOwnerEntity* admins = units->GetAdmins();
  EXPECT_EQ(units->GetAdmins(), admins);
  units->GetTechTopics();
  units->GetTopics();
  units->GetUnits();
  Strings names;
  for (TElement* e : units->Children()) names.push_back(e->GetName());
  EXPECT_EQ(names, (Strings{"Admins", "Tech topics", "Topics", "Units"}));
  // Writing this property must not add a child.
  units->SetPropertyText("NextUnit", "0");
  EXPECT_EQ(units->GetCount(), 4);
}

// Path carries no separator at its end except for a root such as "C:\" or "/". Setting it keeps
// the file's own name and joins the two with a single separator of the right kind, whether or not
// the new path already ends in one. An empty path leaves the bare name.
TEST_F(FileSystemTest, FileModelPaths) {
  struct Case {
    const char* fileName;
    const char* path;
    const char* newPath;
    const char* moved;
  } cases[] = {
      {"C:\\DATA\\porost.fnr", "C:\\DATA", "D:\\ZALOHA", "D:\\ZALOHA\\porost.fnr"},
      {"C:\\porost.fnr", "C:\\", "C:\\DATA\\", "C:\\DATA\\porost.fnr"},
      {"/data/lhc/a.txt", "/data/lhc", "/jinde", "/jinde/a.txt"},
      {"/a.txt", "/", "/tmp", "/tmp/a.txt"},
      {"a.txt", "", "", "a.txt"},
  };
  auto* model = Own(new TFilePathModel());
  for (const auto& c : cases) {
    model->SetPropertyText("FileName", c.fileName);
    EXPECT_EQ(model->GetPropertyText("Path"), c.path) << c.fileName;
    model->SetPropertyText("Path", c.newPath);
    EXPECT_EQ(model->GetFileName(), c.moved) << c.fileName;
  }
  model->SetPropertyText("Path1", "C:\\DATA");
  EXPECT_EQ(model->Path1, "C:\\DATA");
}

// Setting the name reads the file at once and leaves an error code: 11 for an empty name, 12 when
// there is no such file, 13 when reading throws and 0 on success. The name is kept in every case.
// ReadFile is called only for an existing file and gets the name as it was given, BETA.txt and not
// the spelling on disk.
TEST_F(FileSystemTest, FileBasedEntityReadsExistingFiles) {
  struct Case {
    std::string fileName;
    bool fail;
    int32_t error;
    bool read;
  } cases[] = {
      {"", false, 11, false},
      {Root() + "/chybí.txt", false, 12, false},
      {Root() + "/b", false, 12, false},  // a folder is no file
      {Root() + "/BETA.txt", false, 0, true},
      {Root() + "/Beta.txt", true, 13, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fileName);
    // Each case gets a new element, so read holds only the attempts made for that case.
    auto* e = Own(new TRecordingEntity());
    e->fail = c.fail;
    e->SetPropertyText("FileName", c.fileName);
    EXPECT_EQ(e->GetFileName(), c.fileName);
    EXPECT_EQ(e->GetPropertyText("Error"), std::to_string(c.error)) << c.fileName;
    EXPECT_EQ(e->read, c.read ? Strings{c.fileName} : Strings{}) << c.fileName;
  }
}

}  // namespace
}  // namespace sulka
