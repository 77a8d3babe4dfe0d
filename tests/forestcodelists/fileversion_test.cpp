// The version information of a program file: the block the build writes
// into every executable, read back by file name.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/elements/propertytext.h"
#include "forestdata/codelists/util/fileversion.h"

namespace sulka::testing {
namespace {

// Thirteen numbers form the root value. The version is read from the third and fourth, high half
// first: 0x00010002 gives major 1 and minor 2, 0x00030004 gives release 3 and build 4. The seventh
// number is the flags mask 0x3F and the eighth the flags 2 that the tests expect.
constexpr const char* kFixed1234 =
    "\\=0xFEEF04BD,0x00010000,0x00010002,0x00030004,0x00010002,0x00030004,0x3F,0x2,0x40004,0x1,0x0,0x0,0x0\n";
constexpr const char* kCzech = "\\VarFileInfo\\Translation=040504E2\n";

// The directory carries the process id, so test programs running side by side do not write into
// each other's files.
class FileVersionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() / ("sulka-fileversion-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
  }
  // The error_code overload keeps a failed removal from throwing out of the tear-down.
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  // A file of some bytes around the given content.
  std::string File(const std::string& name, const std::string& content) {
    const auto path = dir / name;
    std::ofstream out(path, std::ios::binary);
    // The literal is split after \x7f because E is a hex digit and would otherwise be read as part
    // of the escape. The block starts at byte 104 and is followed by 0xff bytes, so a reader has
    // to find both its start and its end. The stream is closed when the function returns, before
    // the caller opens the file.
    out << std::string("\x7f" "ELF", 4) << std::string(100, '\0') << content << std::string(50, '\xff');
    return path.string();
  }
  std::string Block(const std::string& lines) { return VersionBlockText(lines); }

  std::filesystem::path dir;
};

TEST_F(FileVersionTest, ANewObjectHoldsNothing) {
  TFileVersion v;
  EXPECT_EQ(v.GetError(), "Empty FileName");
  EXPECT_EQ(v.GetMajorVersion(), 0);
  EXPECT_EQ(v.GetFileVersion(), "");
  EXPECT_EQ(v.GetLanguage(), "");
  EXPECT_EQ(v.BlockSize(), 0);
}

// The rows fail one step later each time: finding the block, finding its end, the root value, its
// size, the translation. The row with x has the right count of thirteen entries, yet one that is
// no number is reported like a wrong count.
TEST_F(FileVersionTest, TheErrorsOfTheSteps) {
  const struct {
    const char* what;
    std::string content;
    std::string error;
  } cases[] = {
      {"no block", "nothing here", "InfoSize=0"},
      {"block without its end", VersionBlockText(std::string(kFixed1234) + kCzech).substr(0, 40), "No FileVersionInfo"},
      {"empty root value", Block(std::string("\\=\n") + kCzech), "No FixedInfo"},
      {"no root value", Block(kCzech), "No FixedInfo"},
      {"root value of another size", Block(std::string("\\=0x1,0x2,0x3\n") + kCzech), "Bad size of FixedInfo"},
      {"root value not a number", Block(std::string("\\=0xFEEF04BD,x,0,0,0,0,0,0,0,0,0,0,0\n") + kCzech),
       "Bad size of FixedInfo"},
      {"short translation", Block(std::string(kFixed1234) + "\\VarFileInfo\\Translation=04\n"), "No Language Info"},
      {"no translation", Block(kFixed1234), "No Language Info"},
      {"usable", Block(std::string(kFixed1234) + kCzech), ""},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TFileVersion v;
    v.SetFileName(File("f" + std::to_string(++n), c.content));
    EXPECT_EQ(v.GetError(), c.error);
    // Nothing is read from a block that is not usable.
    EXPECT_EQ(v.GetMajorVersion(), c.error.empty() ? 1 : 0);
    // The two rows that fail at the translation carry a well-formed root value, so the zeros here
    // show that a late error withholds the numbers as well.
    EXPECT_EQ(v.GetFileFlags(), c.error.empty() ? 2u : 0u);
    EXPECT_EQ(v.InfoString("ProductName").empty(), true);
  }
  // A file that cannot be opened gives the same error as a file without a block.
  TFileVersion missing;
  missing.SetFileName((dir / "missing").string());
  EXPECT_EQ(missing.GetError(), "InfoSize=0");
}

TEST_F(FileVersionTest, NumbersAndTextsOfAUsableBlock) {
  const std::string file = File("v", Block(std::string(kFixed1234) + kCzech +
                                           "\\StringFileInfo\\040504E2\\CompanyName=Lesy a spol.\n"
                                           "\\StringFileInfo\\040504E2\\FileDescription=Plán lesa\n"
                                           "\\StringFileInfo\\040504E2\\FileVersion=1.2.3.4\n"
                                           "\\StringFileInfo\\040504E2\\LegalCopyright=\n"
                                           "\\StringFileInfo\\040904E4\\ProductName=Other language\n"));
  TFileVersion v;
  v.SetFileName(file);
  ASSERT_EQ(v.GetError(), "");
  EXPECT_EQ(v.GetFileName(), file);
  EXPECT_EQ(v.GetMajorVersion(), 1);
  EXPECT_EQ(v.GetMinorVersion(), 2);
  EXPECT_EQ(v.GetRelease(), 3);
  EXPECT_EQ(v.GetBuild(), 4);
  EXPECT_EQ(v.GetFileFlagsMask(), 0x3Fu);
  EXPECT_EQ(v.GetFileFlags(), 2u);
  EXPECT_EQ(v.GetLanguage(), "Čeština");
  EXPECT_EQ(v.GetCompanyName(), "Lesy a spol.");
  EXPECT_EQ(v.GetFileDescription(), "Plán lesa");
  EXPECT_EQ(v.GetFileVersion(), "1.2.3.4");
  EXPECT_EQ(v.GetLegalCopyright(), "No LegalCopyright");  // present but empty
  EXPECT_EQ(v.GetProductName(), "");                       // only under another translation
  EXPECT_EQ(v.InfoString("Comments"), "");
  // Scripts read the same by name.
  EXPECT_EQ(GetPropTextByName(&v, "MinorVersion"), "2");
  EXPECT_EQ(GetPropTextByName(&v, "FileDescription"), "Plán lesa");
}

TEST_F(FileVersionTest, ASecondFileReplacesEverything) {
  const std::string good = File("good", Block(std::string(kFixed1234) + kCzech +
                                              "\\StringFileInfo\\040504E2\\FileVersion=1.2.3.4\n"));
  // The fifth and sixth numbers are zero here, so 5 and 8 below can come only from the third and
  // fourth.
  const std::string other = File("other", Block(std::string(
      "\\=0xFEEF04BD,0x00010000,0x00050006,0x00070008,0x0,0x0,0x0,0x0,0x0,0x0,0x0,0x0,0x0\n") +
      "\\VarFileInfo\\Translation=040904E4\n\\StringFileInfo\\040904E4\\FileVersion=5.6.7.8\n"));
  const std::string bad = File("bad", "no version here");
  TFileVersion v;
  v.SetFileName(good);
  v.SetFileName(other);
  EXPECT_EQ(v.GetError(), "");
  EXPECT_EQ(v.GetMajorVersion(), 5);
  EXPECT_EQ(v.GetBuild(), 8);
  EXPECT_EQ(v.GetFileVersion(), "5.6.7.8");
  EXPECT_EQ(v.GetLanguage(), "English (United States)");
  // A failed load keeps the new file name but drops the numbers, texts, language and block of the
  // file before it.
  v.SetFileName(bad);
  EXPECT_EQ(v.GetError(), "InfoSize=0");
  EXPECT_EQ(v.GetFileName(), bad);
  EXPECT_EQ(v.GetMajorVersion(), 0);
  EXPECT_EQ(v.GetBuild(), 0);
  EXPECT_EQ(v.GetFileVersion(), "");
  EXPECT_EQ(v.GetLanguage(), "");
  EXPECT_EQ(v.BlockSize(), 0);
  // The error of the failed load does not stick: the same object reads a good file again.
  v.SetFileName(good);
  EXPECT_EQ(v.GetFileVersion(), "1.2.3.4");
}

// This test program carries the block of its build like the program does
// (in the library it loads, when the libraries are shared).
TEST_F(FileVersionTest, TheRunningProgramKnowsItsVersion) {
  const std::string version = GetProgramVersion();
  EXPECT_FALSE(version.empty());
  Dl_info info{};
  // dladdr answers 0 on failure; otherwise dli_fname names the loaded object that contains the
  // function, be it the program or a shared library.
  ASSERT_NE(dladdr(reinterpret_cast<const void*>(&GetProgramVersion), &info), 0);
  TFileVersion v;
  v.SetFileName(info.dli_fname);
  ASSERT_EQ(v.GetError(), "");
  // The program's own version text must equal the four numbers of the block joined by dots, read
  // from the file on disk.
  EXPECT_EQ(version, std::to_string(v.GetMajorVersion()) + "." + std::to_string(v.GetMinorVersion()) + "." +
                         std::to_string(v.GetRelease()) + "." + std::to_string(v.GetBuild()));
  EXPECT_EQ(v.GetProductName(), "Sulka");
  EXPECT_EQ(v.GetLegalCopyright(), "No LegalCopyright");
}

}  // namespace
}  // namespace sulka::testing
