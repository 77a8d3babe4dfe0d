// What a Paradox or dBASE table's file holds when the program dies: a post
// is in the file when it returns; a folder transaction killed in its commit is put
// back whole at the next open; a write the disk refuses part-way leaves the
// old table; and a table file refused part-way while it is composed leaves
// no stream behind.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "core/base/fileio.h"
#include "engine_fixture.h"
#include "tables/dbase/dbffile.h"
#include "tables/errors.h"
#include "tables/field.h"
#include "tables/journal.h"
#include "tables/store.h"
#include "tables/tablefiles.h"

namespace sulka {
namespace {

namespace fs = std::filesystem;

const FieldDefs kDefs = {{"ID", FieldType::Integer}, {"TEXT", FieldType::String, 60}, {"HODN", FieldType::Float}};

// A child process that works on the folder's tables and tells the parent,
// through a pipe, when it reached the point at which it is to die; it then
// waits there until it is killed.
class Child {
 public:
  // Runs work in a child; work calls Stop() where the parent kills it.
  // Answers whether the child reached Stop (false: it ended by itself,
  // with the exit code in Code()).
  bool Run(const std::function<void()>& work) {
    int up[2], down[2];
    EXPECT_EQ(::pipe(up), 0);
    EXPECT_EQ(::pipe(down), 0);
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::close(up[0]);
      ::close(down[1]);
      upFd = up[1];
      downFd = down[0];
      int code = 0;
      try {
        work();
      } catch (const std::exception& e) {
        std::fprintf(stderr, "child: %s\n", e.what());
        code = 3;
      }
      ::_exit(code);
    }
    ::close(up[1]);
    ::close(down[0]);
    char c = 0;
    const bool stopped = ::read(up[0], &c, 1) == 1;
    if (stopped) ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    ::close(up[0]);
    ::close(down[1]);
    return stopped;
  }
  int Code() const { return code_; }

  // In the child: tells the parent and waits to be killed.
  static void Stop() {
    const char c = 's';
    if (::write(upFd, &c, 1) != 1) ::_exit(4);
    char d;
    while (::read(downFd, &d, 1) != 0) {
    }
    ::_exit(5);  // the parent went away without killing
  }

  static inline int upFd = -1;
  static inline int downFd = -1;
  static inline uint64_t stopAtWrite = 0;

 private:
  int code_ = 0;
};

void StopAtJournaledWrite(uint64_t n) {
  if (n == Child::stopAtWrite) Child::Stop();
}

class DurableWrites : public ::testing::Test {
 public:
  void SetUp() override { Connect(); }
  void TearDown() override { db_.reset(); }

  void Connect() {
    db_.reset();
    db_ = std::make_unique<Database>("TESTDB");
    db_->Params().push_back("PATH=" + folder_.Path());
    db_->Connect();
  }

  std::unique_ptr<Table> Open(const std::string& name) const {
    auto t = std::make_unique<Table>();
    t->SetDatabaseName("TESTDB");
    t->SetTableName(name + ".DB");
    t->Open();
    return t;
  }

  void Make(const std::string& name, int rows) const {
    std::vector<std::vector<TableValue>> content;
    for (int i = 1; i <= rows; ++i) content.push_back(Row(i));
    WriteParadoxFile(folder_.File(name + ".DB"), kDefs, 1, content);
  }

  static std::vector<TableValue> Row(int i) { return {int64_t(i), fmt::format("řádek č. {}", i), i * 0.5}; }

  static void Add(Table& t, int from, int to) {
    for (int i = from; i <= to; ++i) {
      t.Append();
      t.FieldByName("ID").SetAsInteger(i);
      t.FieldByName("TEXT").SetAsString(fmt::format("řádek č. {}", i));
      t.FieldByName("HODN").SetAsFloat(i * 0.5);
      t.Post();
    }
  }

  static void EditRow(Table& t, int id, const std::string& text) {
    ASSERT_TRUE(t.FindKey({int64_t(id)}));
    t.Edit();
    t.FieldByName("TEXT").SetAsString(text);
    t.Post();
  }

  // The rows of the file as it lies, read from a copy: "id:text" per row.
  std::vector<std::string> OnDisk(const std::string& name) const {
    const std::string copy = folder_.File("copy/" + name + ".DB");
    fs::create_directories(fs::path(copy).parent_path());
    fs::copy_file(folder_.File(name + ".DB"), copy, fs::copy_options::overwrite_existing);
    std::vector<std::string> out;
    for (const auto& row : ReadTableFile(copy).Rows) out.push_back(ValueToText(row[0]) + ":" + ValueToText(row[1]));
    return out;
  }

  // A table of post cases, each on a fresh table of ten rows that a child
  // process changes and is killed right after, with no flush, close or
  // commit: the file holds what it posted, and a fresh open agrees.
  struct PostCase {
    const char* what;
    std::function<void(Table&)> work;
    std::vector<std::string> expected;  // the rows after the kill, in part
    std::vector<std::string> gone;
    size_t count;
  };
  static void KilledAfterPosts(const std::vector<PostCase>& cases,
                               const std::function<void(const std::string&, int)>& make,
                               const std::function<std::unique_ptr<Table>(const std::string&)>& open,
                               const std::function<std::vector<std::string>(const std::string&)>& onDisk) {
    int n = 0;
    for (const PostCase& c : cases) {
      SCOPED_TRACE(c.what);
      const std::string name = fmt::format("POST{}", n++);
      make(name, 10);
      Child child;
      ASSERT_TRUE(child.Run([&] {
        auto t = open(name);
        c.work(*t);
        Child::Stop();
      })) << child.Code();
      const std::vector<std::string> rows = onDisk(name);
      EXPECT_EQ(rows.size(), c.count);
      for (const std::string& row : c.expected)
        EXPECT_NE(std::find(rows.begin(), rows.end(), row), rows.end()) << row;
      for (const std::string& row : c.gone) EXPECT_EQ(std::find(rows.begin(), rows.end(), row), rows.end()) << row;
      EXPECT_EQ(open(name)->RecordCount(), int(c.count));
    }
  }

  std::string Bytes(const std::string& name) const {
    std::string bytes;
    EXPECT_TRUE(ReadFileBytes(folder_.File(name + ".DB"), bytes));
    return bytes;
  }

  TempFolder folder_;
  std::unique_ptr<Database> db_;
};

// A post is in the file when it returns: a program killed right after it
// keeps every row it posted, with no flush, close or commit.
TEST_F(DurableWrites, APostIsInTheFileWhenAKilledProgramComesBack) {
  KilledAfterPosts(
      {
          {"an append into the last block", [](Table& t) { Add(t, 11, 11); }, {"11:řádek č. 11"}, {}, 11},
          {"appends over new blocks", [](Table& t) { Add(t, 11, 300); }, {"300:řádek č. 300"}, {}, 300},
          {"an edit", [](Table& t) { EditRow(t, 4, "změněný"); }, {"4:změněný"}, {}, 10},
          {"a delete",
           [](Table& t) {
             ASSERT_TRUE(t.FindKey({int64_t(2)}));
             t.Delete();
           },
           {}, {}, 9},
          {"emptied", [](Table& t) { t.EmptyTable(); }, {}, {}, 0},
      },
      [&](const std::string& name, int rows) { Make(name, rows); }, [&](const std::string& name) { return Open(name); },
      [&](const std::string& name) { return OnDisk(name); });
}

// A transaction killed between any two of its commit's writes leaves every
// table it wrote wholly as before, once a table of the folder is opened
// again; a commit that ended leaves them wholly new and no journal.
TEST_F(DurableWrites, ACommitKilledPartWayIsPutBackWholeAtTheNextOpen) {
  // The writes the commit makes, counted by a run that is not killed.
  auto transaction = [this] {
    auto a = Open("ODD");
    auto b = Open("DIL");
    db_->StartTransaction();
    EditRow(*a, 1, "první změněný");
    EditRow(*a, 70, "uprostřed");
    Add(*a, 151, 400);  // the last block filled and new ones
    EditRow(*b, 2, "druhý");
    Add(*b, 21, 25);
    ASSERT_TRUE(b->FindKey({int64_t(5)}));
    b->Delete();  // the table written whole beside itself
    db_->Commit();
  };
  Make("ODD", 150);
  Make("DIL", 20);
  const std::string oldOdd = Bytes("ODD"), oldDil = Bytes("DIL");
  uint64_t writes = 0;
  {
    Child counting;
    ASSERT_FALSE(counting.Run([&] {
      SetJournalWriteHook(+[](uint64_t n) { Child::stopAtWrite = n; });
      transaction();
      // The number of writes goes back as the exit code.
      ::_exit(int(std::min<uint64_t>(Child::stopAtWrite, 250)));
    }));
    writes = uint64_t(counting.Code());
  }
  ASSERT_GE(writes, 4u);
  ASSERT_LT(writes, 250u);
  const std::vector<std::string> newOdd = OnDisk("ODD"), newDil = OnDisk("DIL");
  ASSERT_EQ(newOdd.size(), 400u);
  ASSERT_EQ(newDil.size(), 24u);
  EXPECT_FALSE(fs::exists(folder_.File(std::string(kJournalFileName))));

  for (uint64_t stopAt : {uint64_t(1), uint64_t(2), writes / 2, writes - 1, writes}) {
    SCOPED_TRACE(fmt::format("killed at write {} of {}", stopAt, writes));
    // The same bytes each round (pxlib leaves bytes of its memory in a
    // header it writes).
    ReplaceFileContents(folder_.File("ODD.DB"), oldOdd);
    ReplaceFileContents(folder_.File("DIL.DB"), oldDil);
    Child child;
    ASSERT_TRUE(child.Run([&] {
      Child::stopAtWrite = stopAt;
      SetJournalWriteHook(&StopAtJournaledWrite);
      transaction();
    })) << child.Code();
    EXPECT_TRUE(fs::exists(folder_.File(std::string(kJournalFileName))));
    // The files as the dead program left them are not the old ones.
    if (stopAt == writes) {
      EXPECT_TRUE(Bytes("DIL") != oldDil);
      EXPECT_TRUE(Bytes("ODD") != oldOdd);
    }
    Connect();
    EXPECT_EQ(Open("DIL")->RecordCount(), 20);
    EXPECT_TRUE(Bytes("ODD") == oldOdd);
    EXPECT_TRUE(Bytes("DIL") == oldDil);
    EXPECT_FALSE(fs::exists(folder_.File(std::string(kJournalFileName))));
  }
}

// A journal cut short in its last record still puts back all the records
// before it.
TEST_F(DurableWrites, AJournalCutShortPutsBackTheWritesItRecorded) {
  Make("CUT", 150);
  const std::string old = Bytes("CUT");
  Child child;
  ASSERT_TRUE(child.Run([&] {
    Child::stopAtWrite = 3;
    SetJournalWriteHook(&StopAtJournaledWrite);
    auto t = Open("CUT");
    db_->StartTransaction();
    EditRow(*t, 1, "jinak");
    EditRow(*t, 2, "jinak");
    EditRow(*t, 3, "jinak");
    EditRow(*t, 4, "jinak");
    db_->Commit();
  }));
  const std::string journal = folder_.File(std::string(kJournalFileName));
  // A record begun and never ended: its write was never made.
  {
    std::FILE* f = std::fopen(journal.c_str(), "ab");
    ASSERT_NE(f, nullptr);
    std::fputs("SJNLR\x05", f);
    std::fclose(f);
  }
  EXPECT_TRUE(Bytes("CUT") != old);
  Connect();
  EXPECT_EQ(Open("CUT")->RecordCount(), 150);
  EXPECT_TRUE(Bytes("CUT") == old);
  EXPECT_FALSE(fs::exists(journal));
}

// A write the disk refuses part-way (here a file size limit) leaves the
// old table, rows changed in place included, and says so; the rows stay in
// memory and the transaction open for a rollback.
TEST_F(DurableWrites, AWriteRefusedPartWayLeavesTheOldTable) {
  struct Case {
    const char* what;
    bool transaction;
  };
  for (const Case& c : {Case{"a commit of edits and appends", true}, Case{"a post of appends", false}}) {
    SCOPED_TRACE(c.what);
    Make("PLNY", 150);
    const std::string old = Bytes("PLNY");
    Child child;
    EXPECT_FALSE(child.Run([&] {
      auto t = Open("PLNY");
      ::signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{rlim_t(old.size() + 100), rlim_t(old.size() + 100)};
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(10);
      if (c.transaction) db_->StartTransaction();
      EditRow(*t, 1, "změněný");
      EditRow(*t, 149, "změněný");
      bool refused = false;
      try {
        Add(*t, 151, 400);
        if (c.transaction) db_->Commit();
      } catch (const EDatabaseError& e) {
        refused = std::string(e.what()).find("nelze zapsat") != std::string::npos;
      }
      if (!refused) ::_exit(11);
      if (c.transaction && !db_->InTransaction()) ::_exit(12);
      if (c.transaction) db_->Rollback();
      ::_exit(0);
    }));
    EXPECT_EQ(child.Code(), 0);
    if (c.transaction) {
      EXPECT_TRUE(Bytes("PLNY") == old);
    } else {
      // The edits before the refused post stand; the post added nothing.
      const std::vector<std::string> rows = OnDisk("PLNY");
      ASSERT_GE(rows.size(), 150u);
      EXPECT_EQ(rows[0], "1:změněný");
      EXPECT_EQ(rows[148], "149:změněný");
      EXPECT_EQ(Open("PLNY")->RecordCount(), int(rows.size()));
      EXPECT_LT(rows.size(), 400u);
    }
  }
}

// A value refused part-way through composing a table leaves no stream open
// over the freed buffer: the next writes and a flush of every stream go on
// as usual (under the address sanitizer a stream left open is a fault).
TEST_F(DurableWrites, AValueRefusedWhileATableIsComposedLeavesNoStreamBehind) {
  const std::string path = folder_.File("SLOZENA.DB");
  std::vector<std::vector<TableValue>> rows = {Row(1), Row(2), Row(3)};
  rows[1][0] = std::string("abc");
  EXPECT_THROW(WriteParadoxFile(path, kDefs, 1, rows), EDatabaseError);
  EXPECT_FALSE(fs::exists(path));
  std::fflush(nullptr);
  rows[1] = Row(2);
  WriteParadoxFile(path, kDefs, 1, rows);
  std::fflush(nullptr);
  EXPECT_EQ(ReadTableFile(path).Rows.size(), 3u);
}

// --- dBASE tables ------------------------------------------------------------

class DurableDbase : public DurableWrites {
 public:
  std::string File(const std::string& name) const { return folder_.File(name + ".DBF"); }

  void MakeDbf(const std::string& name, int rows) const {
    std::vector<std::vector<TableValue>> content;
    for (int i = 1; i <= rows; ++i) content.push_back(Row(i));
    WriteDbaseFile(File(name), kDefs, content);
  }

  std::unique_ptr<Table> OpenDbf(const std::string& name) const {
    auto t = std::make_unique<Table>();
    t->SetDatabaseName("TESTDB");
    t->SetTableName(name + ".DBF");
    t->SetIndexFieldNames("ID");
    t->Open();
    return t;
  }

  // The rows of the file as it lies, read from a copy by the dBASE file
  // reader the exports use: "id:text" per row not marked deleted. The
  // file must read back and be, byte for byte, the file a whole write of
  // those records makes: a valid dBASE table with nothing left over.
  std::vector<std::string> DbfOnDisk(const std::string& name) const {
    const std::string copy = folder_.File("copy/" + name + ".DBF");
    fs::create_directories(fs::path(copy).parent_path());
    fs::copy_file(File(name), copy, fs::copy_options::overwrite_existing);
    DbfTable d;
    std::string error;
    EXPECT_TRUE(d.Load(copy, error)) << error;
    std::vector<std::string> out;
    for (int r = 1; r <= d.RecordCount(); ++r)
      if (!d.IsDeleted(r)) out.push_back(d.GetText(r, 0) + ":" + d.GetText(r, 1));
    std::string bytes, whole;
    EXPECT_TRUE(ReadFileBytes(copy, bytes));
    d.Save(copy + ".whole");
    EXPECT_TRUE(ReadFileBytes(copy + ".whole", whole));
    EXPECT_TRUE(bytes == whole) << name << ": " << bytes.size() << " bytes, written whole " << whole.size();
    return out;
  }

  std::string DbfBytes(const std::string& name) const {
    std::string bytes;
    EXPECT_TRUE(ReadFileBytes(File(name), bytes));
    return bytes;
  }
};

void EditDbf(Table& t, int id, const std::string& text) {
  ASSERT_TRUE(t.FindKey({int64_t(id)}));
  t.Edit();
  t.FieldByName("TEXT").SetAsString(text);
  t.Post();
}

void DeleteDbf(Table& t, int id) {
  ASSERT_TRUE(t.FindKey({int64_t(id)}));
  t.Delete();
}

// A post is in the file when it returns, written where it belongs: a
// program killed right after its posts keeps every row it posted, read
// back by a fresh open and by the dBASE file reader.
TEST_F(DurableDbase, APostIsInTheFileWhenAKilledProgramComesBack) {
  KilledAfterPosts(
      {
          {"an append", [](Table& t) { Add(t, 11, 11); }, {"11:řádek č. 11"}, {}, 11},
          {"many appends", [](Table& t) { Add(t, 11, 2000); }, {"2000:řádek č. 2000"}, {}, 2000},
          {"an edit", [](Table& t) { EditDbf(t, 4, "změněný"); }, {"4:změněný"}, {"4:řádek č. 4"}, 10},
          {"the last row edited", [](Table& t) { EditDbf(t, 10, "poslední"); }, {"10:poslední"}, {}, 10},
          {"a delete", [](Table& t) { DeleteDbf(t, 2); }, {"1:řádek č. 1", "3:řádek č. 3"}, {"2:řádek č. 2"}, 9},
          {"an appended row edited and deleted",
           [](Table& t) {
             Add(t, 11, 12);
             EditDbf(t, 11, "nový");
             DeleteDbf(t, 12);
             EditDbf(t, 1, "první");
           },
           {"11:nový", "1:první"}, {"12:řádek č. 12"}, 11},
          {"every row deleted",
           [](Table& t) {
             for (t.First(); !t.Eof();) t.Delete();
           },
           {}, {}, 0},
          {"emptied and refilled",
           [](Table& t) {
             t.EmptyTable();
             Add(t, 21, 22);
           },
           {"21:řádek č. 21", "22:řádek č. 22"}, {"1:řádek č. 1"}, 2},
      },
      [&](const std::string& name, int rows) { MakeDbf(name, rows); },
      [&](const std::string& name) { return OpenDbf(name); }, [&](const std::string& name) { return DbfOnDisk(name); });
}

// A post the disk refuses part-way (a file size limit) leaves the old
// table, raises, and the table shows what the file holds.
TEST_F(DurableDbase, AWriteRefusedPartWayLeavesTheOldTable) {
  MakeDbf("PLNY", 150);
  const std::string old = DbfBytes("PLNY");
  Child child;
  EXPECT_FALSE(child.Run([&] {
    auto t = OpenDbf("PLNY");
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{rlim_t(old.size() + 300), rlim_t(old.size() + 300)};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(10);
    EditDbf(*t, 1, "změněný");
    bool refused = false;
    try {
      Add(*t, 151, 400);
    } catch (const EDatabaseError& e) {
      refused = std::string(e.what()).find("nelze zapsat") != std::string::npos;
    }
    if (!refused) ::_exit(11);
    if (t->RecordCount() < 151 || t->RecordCount() >= 400) ::_exit(12);
    // What the table shows is what the file holds.
    if (DbfOnDisk("PLNY").size() != size_t(t->RecordCount())) ::_exit(13);
    ::_exit(0);
  }));
  EXPECT_EQ(child.Code(), 0);
  const std::vector<std::string> rows = DbfOnDisk("PLNY");
  ASSERT_GT(rows.size(), 150u);
  EXPECT_LT(rows.size(), 400u);
  EXPECT_EQ(rows[0], "1:změněný");
  EXPECT_EQ(rows.back(), fmt::format("{}:řádek č. {}", rows.size(), rows.size()));
  EXPECT_EQ(OpenDbf("PLNY")->RecordCount(), int(rows.size()));
}

// Inside a transaction the file stays as it was until the commit; a commit
// killed between any two of its writes is put back whole at the next open.
TEST_F(DurableDbase, ACommitKilledPartWayIsPutBackWholeAtTheNextOpen) {
  auto transaction = [this] {
    auto t = OpenDbf("TR");
    db_->StartTransaction();
    EditDbf(*t, 1, "první změněný");
    Add(*t, 21, 30);
    DeleteDbf(*t, 5);
    EditDbf(*t, 25, "přidaný změněný");
    if (DbfOnDisk("TR").size() != 20u) ::_exit(20);
    db_->Commit();
  };
  MakeDbf("TR", 20);
  const std::string old = DbfBytes("TR");
  uint64_t writes = 0;
  {
    Child counting;
    ASSERT_FALSE(counting.Run([&] {
      SetJournalWriteHook(+[](uint64_t n) { Child::stopAtWrite = n; });
      transaction();
      ::_exit(int(std::min<uint64_t>(Child::stopAtWrite, 250)));
    }));
    writes = uint64_t(counting.Code());
  }
  ASSERT_GE(writes, 2u);
  ASSERT_LT(writes, 250u);
  const std::vector<std::string> committed = DbfOnDisk("TR");
  ASSERT_EQ(committed.size(), 29u);
  EXPECT_EQ(committed[0], "1:první změněný");
  EXPECT_FALSE(fs::exists(folder_.File(std::string(kJournalFileName))));

  for (uint64_t stopAt : {uint64_t(1), writes}) {
    SCOPED_TRACE(fmt::format("killed at write {} of {}", stopAt, writes));
    ReplaceFileContents(File("TR"), old);
    Child child;
    ASSERT_TRUE(child.Run([&] {
      Child::stopAtWrite = stopAt;
      SetJournalWriteHook(&StopAtJournaledWrite);
      transaction();
    })) << child.Code();
    EXPECT_TRUE(fs::exists(folder_.File(std::string(kJournalFileName))));
    Connect();
    EXPECT_EQ(OpenDbf("TR")->RecordCount(), 20);
    EXPECT_TRUE(DbfBytes("TR") == old);
    EXPECT_FALSE(fs::exists(folder_.File(std::string(kJournalFileName))));
  }
}

}  // namespace
}  // namespace sulka
