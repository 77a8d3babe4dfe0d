// File-system elements read from object files and listed by scripts: a
// loaded element holds what its file holds, and a listing stays within its
// bounds.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/commands/commandline.h"
#include "core/files/filesystem.h"
#include "core/base/paths.h"
#include "objectfile_fixture.h"

namespace sulka::testing {
namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

// A null element or one that is no entity gives an empty list instead of a crash. Two such lists
// compare equal, so callers check separately that there is something to compare.
Strings ChildNames(const TElement* e) {
  Strings names;
  if (const TEntity* entity = e ? e->AsEntity() : nullptr)
    for (const TElement* c : entity->Children()) names.push_back(c->GetName());
  return names;
}

// The number of elements below and the deepest level they reach (the
// children are level 1).
std::pair<int, int> CountBelow(const TElement* root) {
  // The walk keeps its own stack instead of recursing. The root sits at level 0 and is not counted
  // itself, so a folder holding a.txt and b/c.txt gives {3, 2}: a.txt, b and c.txt, the last at
  // level 2.
  int count = 0, deepest = 0;
  std::vector<std::pair<const TElement*, int>> todo{{root, 0}};
  while (!todo.empty()) {
    // The pair is copied out before pop_back, because a reference into the vector would not
    // survive the pop or the emplace_back below.
    auto [e, level] = todo.back();
    todo.pop_back();
    deepest = std::max(deepest, level);
    if (const TEntity* entity = e->AsEntity())
      for (const TElement* c : entity->Children()) {
        ++count;
        todo.emplace_back(c, level + 1);
      }
  }
  return {count, deepest};
}

// Creates an empty file, or leaves an existing one with its content, as nothing truncates it. The
// parent folder must exist. A failure is silent here and shows only as a wrong count in the test.
void Touch(const fs::path& p) {
  const int fd = ::open(p.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
  if (fd >= 0) ::close(fd);
}

// Adds a small tree to the base fixture, a.txt and b/c.txt under dir / "data", which tests list
// directly or through drive Q.
class FileSystemObjectFileTest : public ObjectFileTest {
 protected:
  void SetUp() override {
    ObjectFileTest::SetUp();
    small = dir / "data";
    fs::create_directories(small / "b");
    Touch(small / "a.txt");
    Touch(small / "b" / "c.txt");
  }
  // Runs after each test, whether or not it gave Q a folder, and handles the letter before the
  // base fixture is torn down.
  void TearDown() override {
    SetDriveFolder('Q', "");
    ObjectFileTest::TearDown();
  }

  // A file of one element, written by hand: the class record names only
  // the properties given, as an older program may have written it.
  std::string OneElementFile(std::string_view cls, const PropList& props, const std::string& pairs) {
    return Header() + List(ClassRecord(cls, 0, props) + Element(0, 0, pairs));
  }

  fs::path small;
};

// Saves and loads the computer three times over, each time from the element loaded before. If
// loading added the machine's drives to those in the file, the list would no longer match the one
// taken at the start.
TEST_F(FileSystemObjectFileTest, LoadedComputerHoldsTheDrivesOfItsFile) {
  SetDriveFolder('Q', small.string());
  TElement* current = new TLocalComputerElement();
  const Strings drives = ChildNames(current);
  EXPECT_EQ(drives.size(), 2u);  // C and Q
  for (int cycle = 1; cycle <= 3 && current; ++cycle) {
    SCOPED_TRACE(cycle);
    Save(current);
    TElement* loaded = Load();
    // The old element is freed only after the load, and current then owns the new one. After a
    // failed load it is null, which ends the loop and skips the final Free.
    current->Free();
    current = loaded;
    EXPECT_NE(current, nullptr);
    if (!current) break;
    EXPECT_TRUE(current->Is<TLocalComputerElement>());
    EXPECT_EQ(current->ID, -1);
    EXPECT_EQ(ChildNames(current), drives);
    for (const TElement* c : current->AsEntity()->Children()) {
      const auto* drive = c->As<TLogicalDriveElement>();
      EXPECT_NE(drive, nullptr);
      if (drive) {
        // The drive's name starts with its letter, so this catches a drive whose name came back
        // from the file without the matching RootName.
        EXPECT_EQ(drive->GetName().substr(0, 1), std::string(1, drive->RootName));
      }
    }
  }
  if (current) current->Free();
}

// Setting a file name or activating a drive in code lists the folder, but the same properties read
// from a file must only be stored. Each hand-written file has one element without children, so a
// count above 0 means the disk was read.
TEST_F(FileSystemObjectFileTest, OpeningAFileNeverListsAFolder) {
  SetDriveFolder('Q', small.string());
  const PropList folderProps = {{"FileName", tkLString}};
  // The pairs in the cases refer to a property by its position in this list: 1 is RootName and 2
  // is Active. The active drive case leaves out position 0, so its FileName reads back empty.
  const PropList driveProps = {{"FileName", tkLString}, {"RootName", tkChar}, {"Active", tkEnumeration}};
  struct Case {
    const char* name;
    std::string file;
    std::string fileName;  // as it reads back
    bool active;
  } cases[] = {
      {"a folder", OneElementFile("TDirectoryElement", folderProps, I(0) + A(small.string())), small.string(),
       false},
      {"the whole system", OneElementFile("TDirectoryElement", folderProps, I(0) + A("/usr")), "/usr", false},
      {"a drive's root", OneElementFile("TDirectoryElement", folderProps, I(0) + A("C:\\")), "C:\\", false},
      {"an active drive", OneElementFile("TLogicalDriveElement", driveProps, I(1) + A("Q") + I(2) + I(1)), "", true},
      {"the active system drive",
       OneElementFile("TLogicalDriveElement", driveProps, I(0) + A("C:\\") + I(1) + A("C") + I(2) + I(1)), "C:\\",
       true},
  };
  // A file this short can name a whole system tree, which is why loading must not follow the name.
  // The index means the /usr case, so keep that case second.
  EXPECT_EQ(cases[1].file.size(), 88u);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TElement* e = LoadBytes(c.file);
    EXPECT_NE(e, nullptr);
    if (!e) continue;
    EXPECT_EQ(e->AsEntity()->GetCount(), 0);
    EXPECT_EQ(e->As<TFileElement>()->GetFileName(), c.fileName);
    if (auto* drive = e->As<TLogicalDriveElement>()) {
      EXPECT_EQ(drive->GetActive(), c.active);
    }
    e->Free();
  }
  EXPECT_TRUE(services.ui.shown.empty());

  // A listing saved with its folder comes back as it was saved, once.
  auto* folder = new TDirectoryElement();
  folder->SetFileName(small.string());
  const std::pair<int, int> listed = CountBelow(folder);
  EXPECT_EQ(listed, std::make_pair(3, 2));
  Save(folder);
  // The disk changes between saving and loading. A load that listed the folder again would find
  // new.txt as well and no longer give {3, 2}.
  Touch(small / "new.txt");
  TElement* loaded = Load();
  EXPECT_NE(loaded, nullptr);
  if (loaded) {
    EXPECT_EQ(CountBelow(loaded), listed);
    EXPECT_EQ(ChildNames(loaded), ChildNames(folder));
    loaded->Free();
  }
  folder->Free();
}

// Sets folder names and drive states through script lines and checks the size of the resulting
// tree and the message shown. The cases lie at each limit and beyond it.
TEST_F(FileSystemObjectFileTest, ScriptListingsStayWithinTheirBounds) {
  constexpr int kDepth = TDirectoryElement::kListDepth;
  constexpr int kMany = TDirectoryElement::kListElements;
  // A chain of folders d/d/d/..., the deepest holding one file.
  auto chain = [](const fs::path& at, int folders) {
    // The file lies one level below the last folder. With kDepth - 1 folders it is exactly at
    // level kDepth and nothing is cut. With kDepth + 8 folders only the first kDepth folders fit,
    // and the file is not reached.
    fs::path p = at;
    for (int i = 0; i < folders; ++i) p /= "d";
    fs::create_directories(p);
    Touch(p / "f.txt");
  };
  auto wide = [](const fs::path& at, int files) {
    fs::create_directories(at);
    for (int i = 0; i < files; ++i) Touch(at / ("f" + std::to_string(i)));
  };
  chain(dir / "mělký", kDepth - 1);
  chain(dir / "hluboký", kDepth + 8);
  // Exactly kMany files still fit without a message, and one more file is enough to bring the
  // report.
  wide(dir / "široký", kMany);
  wide(dir / "příliš široký", kMany + 1);

  auto* model = world->GetObjectModel();
  // A folder element is named by its folder, so the script reaches it
  // through a container of its own.
  auto* folders = new TOwnerEntity();
  folders->SetName("SLOZKY");
  model->SetNextElement(folders);
  auto* folder = new TDirectoryElement();
  folders->SetNextElement(folder);
  auto* drive = new TLogicalDriveElement();
  drive->SetName("DISK");
  drive->RootName = 'Q';
  model->SetNextElement(drive);
  auto* cl = new TCommandLine();
  cl->ByDDE = true;

  struct Case {
    const char* folder;
    bool asDrive;
    int count;
    int deepest;
    const char* report;  // part of the report, nullptr for none
  } cases[] = {
      {"mělký", false, kDepth, kDepth, nullptr},
      {"hluboký", false, kDepth, kDepth, "Složky vnořené hlouběji než 32 úrovní nebyly vypsány."},
      {"hluboký", true, kDepth, kDepth, "Složky vnořené hlouběji než 32 úrovní nebyly vypsány."},
      {"široký", false, kMany, 1, nullptr},
      {"příliš široký", false, kMany, 1, "Vypsáno jen prvních 20000 položek."},
      {"příliš široký", true, kMany, 1, "Vypsáno jen prvních 20000 položek."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.folder) + (c.asDrive ? " as a drive" : ""));
    // Messages of the previous case must go first, as the checks below count the texts of this
    // case alone.
    services.ui.Clear();
    TEntity* listed = folder;
    if (c.asDrive) {
      SetDriveFolder('Q', (dir / c.folder).string());
      // An active drive does not list again when activated, so it is switched off before it is
      // switched on. Otherwise the tree of the previous drive case would stay.
      cl->Line = "WORLD.ObjectModel.DISK.Active = 'False'";
      cl->DoIt();
      cl->Line = "WORLD.ObjectModel.DISK.Active = 'True'";
      listed = drive;
    } else {
      cl->Line = "WORLD.ObjectModel.SLOZKY.ELEMENT.FileName = '" + (dir / c.folder).string() + "'";
    }
    cl->DoIt();
    for (const std::string& r : cl->Results()) EXPECT_EQ(r.find("ERROR"), std::string::npos) << r;
    EXPECT_EQ(CountBelow(listed), std::make_pair(c.count, c.deepest));
    const Strings texts = services.ui.Texts();
    if (!c.report) {
      EXPECT_EQ(texts, Strings{});
      continue;
    }
    EXPECT_EQ(texts.size(), 1u);
    // The size check above does not stop the test, so a loop is used instead of texts[0], which
    // would be out of range when no message was shown.
    for (const std::string& t : texts) {
      EXPECT_NE(t.find("Výpis složky "), std::string::npos) << t;
      EXPECT_NE(t.find(c.report), std::string::npos) << t;
    }
  }
  // Only the command line is freed here. The container and the drive were handed to the object
  // model, and the folder to the container.
  cl->Free();
}

}  // namespace
}  // namespace sulka::testing
