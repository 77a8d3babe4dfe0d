/*
 * Runs the path, file, folder and program tools on a temporary folder of the test's own and checks
 * both the text they answer and what is on the disk afterwards. SetUp makes the folder empty and
 * registers the launcher before a tool runs; the program test then reads from the launcher's lists
 * what was started or opened. Error codes are compared as text, and failed calls are also checked
 * for files or folders they must not leave behind.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/base/paths.h"
#include "libraryfixture.h"
#include "platform/process.h"
#include "script/library/filetools.h"

namespace sulka::testing {
namespace {

namespace fs = std::filesystem;

class LibraryFilesTest : public LibraryTest {
 protected:
  void SetUp() override {
    // The process id and the test's name keep test runs going on at the same time out of each
    // other's folders.
    root = fs::temp_directory_path() / ("sulka-libfiles-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root);
    fs::create_directories(root);
    Services().Set<ProgramLauncherService>(&launcher);
  }
  void TearDown() override {
    std::error_code ec;
    // A test may take rights away, and a folder that cannot be written cannot be emptied. With the
    // error code given, a failed cleanup does not throw.
    fs::permissions(root, fs::perms::owner_all, ec);
    fs::remove_all(root, ec);
  }
  std::string P(const std::string& name) const { return (root / name).string(); }
  void Write(const std::string& name, const std::string& bytes) {
    fs::create_directories((root / name).parent_path());
    // The unnamed stream closes at the end of the statement, so the bytes are written before a
    // tool opens the file.
    std::ofstream(root / name, std::ios::binary) << bytes;
  }
  // A missing file reads as empty, so comparing with a text that is not empty also proves that the
  // file is there.
  std::string Read(const std::string& name) const {
    std::ifstream in(root / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  fs::path root;
  RecordingLauncher launcher;
};

TEST_F(LibraryFilesTest, LibraryPaths) {
  // The base is matched without regard to case, accented letters included, or to the kind of
  // slash, and a slash at its end changes nothing. What remains keeps its own spelling:
  // "/DATA/Sub/b.txt" under "/data" gives "Sub/b.txt". A path outside the base comes back whole,
  // and an empty base stands for the program's folder.
  Check({
      {"GetAbsoluteFilePath", {"a/b.txt", "/data"}, "/data/a/b.txt"},
      {"GetAbsoluteFilePath", {"/x/b.txt", "/data"}, "/x/b.txt"},
      {"GetRelativeFilePath", {"relativni/b.txt", "/data"}, "relativni/b.txt"},
      {"GetRelativeFilePath", {"/DATA/Sub/b.txt", "/data"}, "Sub/b.txt"},
      {"GetRelativeFilePath", {"/data/sub/b.txt", "/data/"}, "sub/b.txt"},
      {"GetRelativeFilePath", {"C:\\DATA\\Lhc\\porost.fnr", "c:/data"}, "Lhc\\porost.fnr"},
      {"GetRelativeFilePath", {"/jinde/b.txt", "/data"}, "/jinde/b.txt"},
      {"GetRelativeFilePath", {"/Data/Žluť/b.txt", "/data/žluť"}, "b.txt"},
      {"GetRelativeFilePath", {GetProgramDir() + "x.zof", ""}, "x.zof"},
  });
}

TEST_F(LibraryFilesTest, LibraryFileTests) {
  Write("a.txt", "abc");
  fs::create_directories(root / "slozka");
  // Check may run a case twice, directly and by a script line, so it suits calls that answer the
  // same when repeated. Making a folder that exists counts as success; an empty path or one that
  // leads through a file fails.
  Check({
      {"FileExists", {P("a.txt")}, "true"},
      {"FileExists", {P("chybi.txt")}, "false"},
      {"FileExists", {P("slozka")}, "false"},
      {"DirectoryExists", {P("slozka")}, "true"},
      {"DirectoryExists", {P("a.txt")}, "false"},
      {"ForceDirectories", {P("x/y/z")}, "0"},
      {"ForceDirectories", {P("x/y/z")}, "0"},
      {"ForceDirectories", {""}, "1"},
      {"ForceDirectories", {P("a.txt/pod")}, "1"},
  });
  EXPECT_TRUE(fs::is_directory(root / "x/y/z"));
  Direct({"DeleteFile", {P("a.txt")}, ""});
  EXPECT_FALSE(fs::exists(root / "a.txt"));
  Direct({"DeleteFile", {P("chybi.txt")}, ""});
  // Deleting a folder as if it were a file must leave it in place.
  Direct({"DeleteFile", {P("slozka")}, ""});
  EXPECT_TRUE(fs::is_directory(root / "slozka"));
}

TEST_F(LibraryFilesTest, LibraryCopyFile) {
  Write("zdroj.bin", std::string(1024, 'x'));
  Write("velky.bin", std::string(300000, 'y'));
  Write("stary.bin", "starý obsah");
  struct Row {
    std::string from, to, progress, result;
  };
  // Success answers an empty text, not "0". A missing source gives 1; a target that cannot be
  // written gives 3, be it in a missing folder, the source itself or an empty name.
  const std::vector<Row> rows = {
      {P("zdroj.bin"), P("kopie.bin"), "0", ""},
      {P("velky.bin"), P("stary.bin"), "1000", ""},
      {P("chybi.bin"), P("k.bin"), "0", "1"},
      {P("zdroj.bin"), P("neni/k.bin"), "0", "3"},
      {P("zdroj.bin"), P("zdroj.bin"), "0", "3"},
      {P("zdroj.bin"), "", "0", "3"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.from + " -> " + row.to);
    EXPECT_EQ(Direct({"CopyFile", {row.from, row.to, row.progress}, ""}), row.result);
  }
  EXPECT_EQ(Read("kopie.bin"), std::string(1024, 'x'));
  EXPECT_EQ(Read("stary.bin"), std::string(300000, 'y'));
  // Onto itself it stays whole.
  EXPECT_EQ(Read("zdroj.bin"), std::string(1024, 'x'));
  // Nothing left behind beside the targets.
  size_t files = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(root)) ++files;
  // The three files written above and kopie.bin; a temporary file left by a copy would make it
  // five.
  EXPECT_EQ(files, 4u);
  EXPECT_EQ(Line({"CopyFile", {P("zdroj.bin"), P("skript.bin")}, ""}), "");
  EXPECT_EQ(Read("skript.bin"), std::string(1024, 'x'));
}

TEST_F(LibraryFilesTest, LibraryCopyFileIntoAReadOnlyFolder) {
  // Root is not held back by permission bits, so both copies below would succeed.
  if (::geteuid() == 0) GTEST_SKIP() << "root writes anywhere";
  Write("zdroj.bin", "abc");
  fs::create_directories(root / "jen_cteni");
  fs::permissions(root / "jen_cteni", fs::perms::owner_read | fs::perms::owner_exec);
  EXPECT_EQ(Direct({"CopyFile", {P("zdroj.bin"), P("jen_cteni/k.bin")}, ""}), "3");
  // Done after the first copy, which needs a readable source to get as far as the target. Now the
  // source itself cannot be opened, which has its own code, 2.
  fs::permissions(root / "zdroj.bin", fs::perms::none);
  EXPECT_EQ(Direct({"CopyFile", {P("zdroj.bin"), P("k.bin")}, ""}), "2");
  EXPECT_FALSE(fs::exists(root / "k.bin"));
}

TEST_F(LibraryFilesTest, LibraryCopyDirectory) {
  Write("strom/a.txt", "a");
  Write("strom/pod/b.txt", "bb");
  fs::create_directories(root / "strom/prazdna");
  fs::create_directories(root / "cil");
  // Codes tell a missing source (1) from a missing target (2) and from a target that is the source
  // or lies inside it (3), where the copy would run into its own output.
  Check({
      {"CopyDirectory", {P("chybi"), P("cil")}, "1"},
      {"CopyDirectory", {P("strom"), P("chybi")}, "2"},
      {"CopyDirectory", {P("strom"), P("strom/pod")}, "3"},
      {"CopyDirectory", {P("strom"), P("strom")}, "3"},
  });
  EXPECT_EQ(Direct({"CopyDirectory", {P("strom"), P("cil")}, ""}), "0");
  // The folder arrives under its own name inside the target, with its empty subfolder too.
  EXPECT_EQ(Read("cil/strom/a.txt"), "a");
  EXPECT_EQ(Read("cil/strom/pod/b.txt"), "bb");
  EXPECT_TRUE(fs::is_directory(root / "cil/strom/prazdna"));
  EXPECT_FALSE(fs::exists(root / "strom/pod/strom"));
}

TEST_F(LibraryFilesTest, LibraryCopyDirectoryRefusesATreeTooLargeToList) {
  // More entries than a folder listing holds: nothing is copied.
  fs::create_directories(root / "velky");
  // Counts from 0 to 20000 inclusive, which makes 20,001 empty files.
  for (int i = 0; i <= 20000; ++i) std::ofstream(root / "velky" / std::to_string(i));
  // The target must exist, or the answer would be 2 and say nothing about the size.
  fs::create_directories(root / "cil");
  EXPECT_EQ(Direct({"CopyDirectory", {P("velky"), P("cil")}, ""}), "4");
  EXPECT_FALSE(fs::exists(root / "cil/velky"));
}

TEST_F(LibraryFilesTest, LibraryProgramsAndHelp) {
  Write("napoveda.chm", "x");
  struct Row {
    std::string file, params;
    int32_t error;
    std::vector<std::string> started, opened;
  };
  // With a file name, the parameters reach the launcher as one text after a bar, semicolon
  // included. Without one, the parameters are opened if they are a web address or an existing
  // file; other text, such as a command, is an error, and nothing at all is not.
  const std::vector<Row> rows = {
      {"/bin/sh", "a b; rm -rf x", 0, {"/bin/sh|a b; rm -rf x"}, {}},
      {"/bin/sh", "", 0, {"/bin/sh"}, {}},
      {P("neni"), "x", 1, {}, {}},
      {P("napoveda.chm"), "", 1, {}, {}},  // not a program
      {"", "https://example.org/a?b", 0, {}, {"https://example.org/a?b"}},
      {"", P("napoveda.chm"), 0, {}, {P("napoveda.chm")}},
      {"", P("neni.txt"), 1, {}, {}},
      {"", "rm -rf /", 1, {}, {}},
      {"", "", 0, {}, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.file + " " + row.params);
    launcher.started.clear();
    launcher.opened.clear();
    TRunProcess tool;
    tool.FileName = row.file;
    tool.Params = row.params;
    tool.DoIt();
    EXPECT_EQ(tool.Error, row.error);
    EXPECT_EQ(launcher.started, row.started);
    EXPECT_EQ(launcher.opened, row.opened);
  }
  launcher.opened.clear();
  Line({"HTMLHelp", {P("napoveda.chm")}, ""});
  EXPECT_EQ(launcher.opened, std::vector<std::string>{P("napoveda.chm")});
  const size_t boxes = services.ui.Texts().size();
  Line({"HTMLHelp", {P("neni.chm")}, ""});
  // Still the one from before: a missing help file is not opened but reported in one message box.
  EXPECT_EQ(launcher.opened.size(), 1u);
  EXPECT_EQ(services.ui.Texts().size(), boxes + 1);
}

}  // namespace
}  // namespace sulka::testing
