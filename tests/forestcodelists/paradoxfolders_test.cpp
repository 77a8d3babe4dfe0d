/*
 * Checks the handling of lock files, the write test and the read-only opening of Paradox table
 * folders, on real files under the fixture's folder. Deleting locks depends on telling a leftover
 * file from one that is held, so one test holds a lock itself; the other tests count directory
 * entries to show that nothing stays behind.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "core/base/fileio.h"
#include "forestdata/codelists/util/paradoxfolders.h"
#include "tables/database.h"
#include "records_fixture.h"

namespace sulka::testing {
namespace {

namespace fs = std::filesystem;

class ParadoxFolderTest : public RecordsTest {
 protected:
  static void Touch(const fs::path& p) {
    fs::create_directories(p.parent_path());
    ReplaceFileContents(p.string(), "x");
  }
};

TEST_F(ParadoxFolderTest, StaleLocksGoLiveOnesStay) {
  const fs::path data = dir / "LHC";
  Touch(data / "PDOXUSRS.LCK");  // as another program spelled it
  Touch(data / "Paradox.lck");
  Touch(data / "LHC.DB");
  Touch(dir / "PHS" / "Pdoxusrs.lck");
  Touch(dir / "PHS" / "HsPhs.Fnr");
  // Only LHC is named, yet the lock in the neighbouring PHS goes too, and letter case doesn't
  // matter. Other files in both folders stay.
  EXPECT_TRUE(DeleteParadoxLockFiles(data.string()));
  EXPECT_FALSE(fs::exists(data / "PDOXUSRS.LCK"));
  EXPECT_FALSE(fs::exists(data / "Paradox.lck"));
  EXPECT_FALSE(fs::exists(dir / "PHS" / "Pdoxusrs.lck"));
  EXPECT_TRUE(fs::exists(data / "LHC.DB"));
  EXPECT_TRUE(fs::exists(dir / "PHS" / "HsPhs.Fnr"));
  EXPECT_TRUE(Shown().empty());

  // A lock another program holds (a whole-file lock through its own
  // opening of the file) is that program's.
  Touch(data / "Pdoxusrs.lck");
  Touch(data / "Paradox.lck");
  // flock belongs to this opening of the file, so a second opening within the same process meets
  // it as another program's would, and close(fd) releases it. The deletion below returns false but
  // still removes the free Paradox.lck.
  const int fd = open((data / "Pdoxusrs.lck").c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(flock(fd, LOCK_EX), 0);
  EXPECT_TRUE(IsLockFileInUse((data / "Pdoxusrs.lck").string()));
  EXPECT_FALSE(DeleteParadoxLockFiles((data.string() + "/")));
  EXPECT_TRUE(fs::exists(data / "Pdoxusrs.lck"));
  EXPECT_FALSE(fs::exists(data / "Paradox.lck"));
  ASSERT_EQ(Shown().size(), 1u);
  EXPECT_EQ(Shown()[0], "Složku \"" + data.string() + "\" právě používá jiný program (zámek \"Pdoxusrs.lck\").");
  close(fd);
  EXPECT_FALSE(IsLockFileInUse((data / "Pdoxusrs.lck").string()));
}

TEST_F(ParadoxFolderTest, WriteTestLeavesNoProbe) {
  Touch(dir / "soubor");
  struct Case {
    std::string folder;
    bool writable;
  };
  for (const Case& c : {Case{dir.string() + "/", true}, Case{(dir / "neni").string() + "/", false},
                        Case{(dir / "soubor").string() + "/", false}}) {
    SCOPED_TRACE(c.folder);
    EXPECT_EQ(IsDirWritable(c.folder), c.writable);
    EXPECT_FALSE(fs::exists(c.folder + "testZapi.pok"));
  }
  // Only soubor is left: no probe, and the missing folder was not created.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

// A folder of tables is opened for reading only, and nothing is written
// into it: no lock marks it for other programs.
TEST_F(ParadoxFolderTest, ADatabaseOpensReadOnlyWithoutALock) {
  const fs::path data = dir / "LHC";
  Touch(data / "LHC.DB");
  const auto before = std::distance(fs::directory_iterator(data), fs::directory_iterator());
  Database db("CTENI");
  db.SetParamValue("PATH", data.string());
  // The driver named here doesn't decide: after the opening the database is a folder of tables and
  // IsSql is false.
  db.SetDriverName("SQLITE");
  OpenParadoxDatabaseReadOnly(db);
  EXPECT_TRUE(db.Connected());
  EXPECT_TRUE(db.ReadOnly);
  EXPECT_FALSE(db.IsSql());
  EXPECT_EQ(db.Folder(), data.string());
  EXPECT_EQ(std::distance(fs::directory_iterator(data), fs::directory_iterator()), before);
  db.Disconnect();
}

}  // namespace
}  // namespace sulka::testing
