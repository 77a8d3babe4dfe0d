#include "core/base/fileio.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

namespace sulka {
namespace {

namespace fs = std::filesystem;

class ReplaceFile : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/sulka-fileio-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  static std::string Read(const fs::path& p) {
    std::string bytes;
    EXPECT_TRUE(ReadFileBytes(p.string(), bytes));
    return bytes;
  }
  // Nothing but the files the case made: no temporary left behind.
  size_t Entries() const {
    size_t n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir_)) ++n;
    return n;
  }

  fs::path dir_;
};

// A save that writes what the file already holds must leave the file alone
// (its time, its inode, its other names); any other bytes replace it.
TEST_F(ReplaceFile, AFileIsReplacedOnlyWhenItsBytesChange) {
  const std::string big(200'000, 'x');  // beyond one compare block
  std::string bigOther = big;
  bigOther[150'000] = 'y';
  struct Case {
    const char* what;
    std::string old;
    std::string written;
    bool kept;
  };
  const Case cases[] = {
      {"the same bytes", "řádek 1\nřádek 2\n", "řádek 1\nřádek 2\n", true},
      {"the same long bytes", big, big, true},
      {"an empty file written empty", "", "", true},
      {"one byte changed", "abcdef", "abcdeg", false},
      {"one byte changed late in a long file", big, bigOther, false},
      {"longer", "abc", "abcd", false},
      {"shorter", "abcd", "abc", false},
      {"emptied", "abc", "", false},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path file = dir_ / ("F" + std::to_string(n++) + ".TXT");
    ReplaceFileContents(file.string(), c.old);
    ::chmod(file.c_str(), 0640);
    const fs::path other = file.string() + ".link";
    fs::create_hard_link(file, other);
    const auto before = fs::last_write_time(file) - std::chrono::hours(1);
    fs::last_write_time(file, before);

    ReplaceFileContents(file.string(), c.written);

    EXPECT_EQ(Read(file), c.written);
    EXPECT_EQ(fs::last_write_time(file) == before, c.kept);
    // A kept file is still the one its other name points at.
    EXPECT_EQ(fs::equivalent(file, other), c.kept);
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  }
  EXPECT_EQ(Entries(), 2 * std::size(cases));
}

TEST_F(ReplaceFile, ANewFileIsWritten) {
  ReplaceFileContents((dir_ / "NEW.TXT").string(), "obsah");
  EXPECT_EQ(Read(dir_ / "NEW.TXT"), "obsah");
  EXPECT_EQ(Entries(), 1u);
}

// Through a link the file it points at is compared; a writer that replaces
// the link itself always gets a file of its own, even with the same bytes.
TEST_F(ReplaceFile, ALinkIsComparedAsItsWriterAsks) {
  for (const bool followLinks : {true, false}) {
    SCOPED_TRACE(followLinks ? "through the link" : "the link itself");
    fs::remove_all(dir_);
    fs::create_directory(dir_);
    const fs::path real = dir_ / "REAL.TXT", link = dir_ / "LINK.TXT";
    ReplaceFileContents(real.string(), "stejné");
    fs::create_symlink(real, link);
    const auto before = fs::last_write_time(real) - std::chrono::hours(1);
    fs::last_write_time(real, before);

    ReplaceFileContents(link.string(), "stejné", followLinks);

    EXPECT_EQ(fs::is_symlink(fs::symlink_status(link)), followLinks);
    EXPECT_EQ(Read(link), "stejné");
    EXPECT_EQ(fs::last_write_time(real), before);
    EXPECT_EQ(Entries(), 2u);
  }
}

// A writer that commits only after writing through the descriptor itself
// is compared the same way.
TEST_F(ReplaceFile, BytesWrittenThroughTheDescriptorAreComparedToo) {
  const fs::path file = dir_ / "FD.TXT";
  ReplaceFileContents(file.string(), "12345");
  const auto before = fs::last_write_time(file) - std::chrono::hours(1);
  fs::last_write_time(file, before);
  {
    AtomicFile f(file.string());
    ASSERT_EQ(::write(f.Fd(), "123", 3), 3);
    f.Write("45");
    f.Sync();
    f.Commit();
  }
  EXPECT_EQ(fs::last_write_time(file), before);
  EXPECT_EQ(Entries(), 1u);
}

}  // namespace
}  // namespace sulka
