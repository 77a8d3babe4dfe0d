/*
 * Checks how file names written in Windows or Linux style become usable Linux paths. Names are
 * first judged relative or absolute, then joined to the data folder, a given base or the program
 * folder, and finally resolved against a real folder tree without regard to case. The data folder,
 * the Windows folder and the drive letters are settings that outlast a single call, so the tests
 * that change them put them back or clear them. Expected paths carry placeholders, filled in at
 * run time.
 */
#include "core/base/paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <string>

namespace sulka {
namespace {

namespace fs = std::filesystem;

// Replaces every "{P}" with the program folder.
std::string WithProgramDir(std::string s) {
  const std::string dir = GetProgramDir();
  // The program folder ends in a separator, so "{P}x" needs none of its own. Each search starts
  // from the beginning again, so the loop ends only if the folder's own name does not contain
  // "{P}".
  for (size_t at; (at = s.find("{P}")) != std::string::npos;) s.replace(at, 3, dir);
  return s;
}

// Sets the data folder for one scope.
class DataFolderScope {
 public:
  // The initialiser list runs before the body, so the old folder is saved before the new one
  // replaces it.
  explicit DataFolderScope(std::string_view folder) : saved_(DataFolder()) { SetDataFolder(folder); }
  ~DataFolderScope() { SetDataFolder(saved_); }

 private:
  std::string saved_;
};

TEST(Paths, ProgramDir) {
  const std::string dir = GetProgramDir();
  ASSERT_FALSE(dir.empty());
  EXPECT_EQ(dir.back(), '/');
  // Appending an empty component gives the expected path the trailing slash that GetProgramDir
  // returns.
  EXPECT_EQ(fs::path(dir), fs::read_symlink("/proc/self/exe").parent_path() / "");
  EXPECT_TRUE(fs::is_directory(dir));
}

TEST(Paths, IsRelativePath) {
  struct Case {
    const char* path;
    bool relative;
  } cases[] = {
      {"file.txt", true},      {"sub\\file.txt", true}, {"sub/file.txt", true},  {"\\sub\\x", true},
      {"..\\x", true},         {"", true},              {"C:\\x", false},        {"c:x", false},
      {"a:b", false},          {"\\\\srv\\share", false}, {"//srv/share", false}, {"\\/srv", false},
      {"/home/x", false},
  };
  // A colon in second place makes a path absolute, even "a:b", and so do two leading separators of
  // either kind. A single leading backslash stays relative, while a single leading slash is an
  // absolute Linux path.
  for (const auto& c : cases) EXPECT_EQ(IsRelativePath(c.path), c.relative) << c.path;
}

TEST(Paths, ExpandPath) {
  struct Case {
    const char* dataFolder;
    const char* name;
    const char* expanded;
  } cases[] = {
      {"", "", "{P}"},
      {"", "sub\\file.txt", "{P}sub\\file.txt"},
      {"", "\\x.txt", "{P}\\x.txt"},
      {"", "C:\\DATA\\x.fnr", "C:\\DATA\\x.fnr"},
      {"", "\\\\srv\\x", "\\\\srv\\x"},
      {"", "/home/u/x", "/home/u/x"},
      {"/data", "", "/data/"},
      {"/data/", "a.txt", "/data/a.txt"},
      {"C:\\Data", "a.txt", "C:\\Data\\a.txt"},
      {"/data", "D:\\a.txt", "D:\\a.txt"},
  };
  for (const auto& c : cases) {
    // Lives for one row, so each name is expanded against its own data folder; an empty one stands
    // for the program folder.
    DataFolderScope scope(c.dataFolder);
    EXPECT_EQ(ExpandPath(c.name), WithProgramDir(c.expanded)) << c.dataFolder << " + " << c.name;
  }
}

TEST(Paths, ExpandPathFrom) {
  struct Case {
    const char* base;
    const char* name;
    const char* expanded;
  } cases[] = {
      {"", "x", "{P}x"},
      {"", "", "{P}"},
      {"/base", "x", "/base/x"},
      {"/base/", "", "/base/"},
      {"C:\\base", "x\\y", "C:\\base\\x\\y"},
      {"C:\\base\\", "x", "C:\\base\\x"},
      {"/base", "D:\\y", "D:\\y"},
      {"/base", "\\\\s\\y", "\\\\s\\y"},
      {"/base", "/abs", "/abs"},
  };
  // Follows the rules of ExpandPath with the base in place of the data folder: an absolute name
  // ignores the base, and an empty base means the program folder.
  for (const auto& c : cases) EXPECT_EQ(ExpandPathFrom(c.base, c.name), WithProgramDir(c.expanded)) << c.base;
}

TEST(Paths, TrailingSeparator) {
  struct Case {
    const char* path;
    const char* added;     // result of AddBackslash
    const char* argument;  // the path after AddBackslash
    const char* removed;   // result of RemoveBackslash on the original
  } cases[] = {
      {"", "/", "", ""},
      {"/x", "/x/", "/x/", "/x"},
      {"x", "x/", "x/", "x"},
      {"C:\\x", "C:\\x\\", "C:\\x\\", "C:\\x"},
      {"/a\\b", "/a\\b\\", "/a\\b\\", "/a\\b"},
      {"x\\", "x\\", "x\\", "x"},
      {"x/", "x/", "x/", "x"},
      {"x//", "x//", "x//", "x/"},
  };
  for (const auto& c : cases) {
    std::string p = c.path;
    // The added separator follows the path: a backslash if it already contains one, otherwise a
    // slash. An empty path returns "/" but the argument itself stays empty.
    EXPECT_EQ(AddBackslash(p), c.added) << c.path;
    EXPECT_EQ(p, c.argument) << c.path;
    // The calls change their argument, so the path is set afresh before the next one.
    p = c.path;
    EXPECT_EQ(IncludeBackslash(p), c.added) << c.path;
    p = c.path;
    // Takes off one separator at most: "x//" becomes "x/".
    EXPECT_EQ(RemoveBackslash(p), c.removed) << c.path;
    EXPECT_EQ(p, c.removed) << c.path;
  }
}

TEST(Paths, WindowsDir) {
  SetWindowsDir("/srv/windows");
  EXPECT_EQ(GetWindowsDir(), "/srv/windows");

  const char* saved = std::getenv("XDG_CONFIG_HOME");
  // Copied because setenv may invalidate the pointer getenv returned; afterwards the pointer only
  // tells whether the variable existed.
  const std::string savedValue = saved ? saved : "";
  setenv("XDG_CONFIG_HOME", "/cfg", 1);
  // An empty folder drops the override, and the sulka folder under XDG_CONFIG_HOME is used
  // instead.
  SetWindowsDir("");
  EXPECT_EQ(GetWindowsDir(), "/cfg/sulka");
  if (saved) {
    setenv("XDG_CONFIG_HOME", savedValue.c_str(), 1);
  } else {
    // A variable that was unset must become unset again, not empty.
    unsetenv("XDG_CONFIG_HOME");
  }
  SetWindowsDir("");
}

// A folder tree written with Windows habits: names in mixed case.
class ResolvePathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running side by side out of each other's tree.
    root_ = fs::temp_directory_path() / ("sulka_paths_" + std::to_string(::getpid()));
    fs::remove_all(root_);
    for (const char* dir : {"Data/Sub", "Čtení", "dup"}) fs::create_directories(root_ / fs::path(dir));
    // The "dup" names differ only in case, so the temporary folder must be on a case-sensitive
    // file system.
    for (const char* file : {"Data/Sub/File.TXT", "Čtení/a.txt", "dup/a.txt", "dup/A.txt", "dup/b.TXT", "dup/B.txt"}) {
      std::ofstream(root_ / fs::path(file)) << "x";
    }
  }
  void TearDown() override {
    // The drive mapping is not part of the fixture and would otherwise outlive it, pointing at a
    // deleted folder.
    SetDriveFolder('Q', "");
    fs::remove_all(root_);
  }

  // "{T}" is the tree's root as a Linux path, "{W}" the same with backslashes.
  std::string Expand(std::string s) const {
    std::string windows = root_.string();
    for (char& c : windows) {
      if (c == '/') c = '\\';
    }
    for (size_t at; (at = s.find("{T}")) != std::string::npos;) s.replace(at, 3, root_.string());
    for (size_t at; (at = s.find("{W}")) != std::string::npos;) s.replace(at, 3, windows);
    return s;
  }

  fs::path root_;
};

TEST_F(ResolvePathTest, ResolvesEachComponentWithoutRegardToCase) {
  // Mapped in lower case but used below as both "Q:" and "q:", so the letter's case must not
  // matter.
  SetDriveFolder('q', root_.string());
  // Case is ignored beyond ASCII too: "ČTENÍ" finds "Čtení". For "b.txt" neither "B.txt" nor
  // "b.TXT" is exact, and "B" sorts before "b" in bytes. A ".." is kept in the result unless it
  // would climb above the drive: in "q:\data\..\..\..\DATA" the first one undoes "data" and the
  // other two are dropped.
  struct Case {
    const char* path;
    const char* resolved;
  } cases[] = {
      {"{T}/Data/Sub/File.TXT", "{T}/Data/Sub/File.TXT"},
      {"{T}\\data\\sub\\file.txt", "{T}/Data/Sub/File.TXT"},
      {"{T}/DATA/SUB/FILE.TXT", "{T}/Data/Sub/File.TXT"},
      {"{W}\\data\\SUB\\file.txt", "{T}/Data/Sub/File.TXT"},
      {"{T}\\data\\sub\\", "{T}/Data/Sub/"},
      {"{T}\\data\\.\\sub\\\\file.txt", "{T}/Data/Sub/File.TXT"},
      {"{T}\\data\\sub\\..\\SUB\\file.txt", "{T}/Data/Sub/../Sub/File.TXT"},
      {"{T}\\ČTENÍ\\A.TXT", "{T}/Čtení/a.txt"},
      // An exact spelling wins; otherwise the first in byte order.
      {"{T}\\dup\\a.txt", "{T}/dup/a.txt"},
      {"{T}\\dup\\A.txt", "{T}/dup/A.txt"},
      {"{T}\\dup\\b.txt", "{T}/dup/B.txt"},
      // What does not exist is kept as given, so it can be created.
      {"{T}\\data\\New\\x.txt", "{T}/Data/New/x.txt"},
      {"{T}\\data\\sub\\file.txt\\x", "{T}/Data/Sub/File.TXT/x"},
      // Drive letters stand for their folders.
      {"Q:\\DATA\\sub", "{T}/Data/Sub"},
      {"q:data\\sub\\file.txt", "{T}/Data/Sub/File.TXT"},
      {"q:\\", "{T}/"},
      // ".." at the top of a drive stays there, as on Windows.
      {"Q:\\..\\..\\data\\sub", "{T}/Data/Sub"},
      {"q:\\data\\..\\..\\..\\DATA", "{T}/Data/../Data"},
      {"..\\..\\no_such_folder_x", "../../no_such_folder_x"},
      {"no_such_folder_x\\a.txt", "no_such_folder_x/a.txt"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ResolvePath(Expand(c.path)), Expand(c.resolved)) << c.path;
}

TEST_F(ResolvePathTest, ExpandedNamesResolve) {
  DataFolderScope scope(root_.string());
  EXPECT_EQ(ResolvePath(ExpandPath("data\\SUB\\file.txt")), Expand("{T}/Data/Sub/File.TXT"));
  // The leading backslash leaves the name relative, and the doubled separator it causes when
  // joined must collapse.
  EXPECT_TRUE(fs::exists(ResolvePath(ExpandPath("\\DATA\\sub\\FILE.txt"))));
}

TEST_F(ResolvePathTest, ZeroCharacterNamesNoExistingFile) {
  // "File.TXT" followed by a zero and more must not reach the file itself.
  const std::string path = Expand("{T}/Data/Sub/File.TXT") + std::string(1, '\0') + "x";
  const std::string resolved = ResolvePath(path);
  // System calls read a name only up to its first zero, so one left in the result would open
  // "File.TXT" itself.
  EXPECT_EQ(resolved.find('\0'), std::string::npos);
  EXPECT_FALSE(fs::exists(resolved));
}

TEST_F(ResolvePathTest, UnmappedDriveIsTheRoot) {
  // With no folder set for Z, the drive stands for "/", so the rest of the path resolves as an
  // ordinary absolute one.
  EXPECT_EQ(ResolvePath("Z:" + Expand("{W}\\data")), Expand("{T}/Data"));
}

}  // namespace
}  // namespace sulka
