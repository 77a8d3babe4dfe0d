// Paradox tables write a post at once, and inside a transaction keep posted
// rows in memory until the commit: what the file holds on disk at each of
// those points, what a rollback restores, and that a failed write leaves
// the old table whole.

#include <gtest/gtest.h>

#include <chrono>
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
#include "tables/store.h"
#include "tables/tablefiles.h"

namespace sulka {
namespace {

namespace fs = std::filesystem;

class DeferredWrites : public ::testing::Test {
 public:
  void SetUp() override {
    db_ = std::make_unique<Database>("TESTDB");
    db_->Params().push_back("PATH=" + folder_.Path());
    db_->Connect();
  }
  void TearDown() override { db_.reset(); }

  std::unique_ptr<Table> Open(const std::string& name) const {
    auto t = std::make_unique<Table>();
    t->SetDatabaseName("TESTDB");
    t->SetTableName(name + ".DB");
    t->Open();
    return t;
  }

  // A keyed table of wide rows (a few dozen to a block), empty on disk.
  std::unique_ptr<Table> Make(const std::string& name) const {
    auto t = std::make_unique<Table>();
    t->SetDatabaseName("TESTDB");
    t->SetTableName(name + ".DB");
    t->CreateTable({{"ID", FieldType::Integer}, {"TEXT", FieldType::String, 60}, {"HODN", FieldType::Float}}, {"ID"});
    t->Open();
    return t;
  }

  static void Add(Table& t, int from, int to) {
    for (int i = from; i <= to; ++i) {
      t.Append();
      t.FieldByName("ID").SetAsInteger(i);
      t.FieldByName("TEXT").SetAsString(fmt::format("řádek č. {}", i));
      t.FieldByName("HODN").SetAsFloat(i * 0.5);
      t.Post();
    }
  }

  // The rows as the file on disk holds them, read from a copy so that no
  // open table is asked to write first: "id:text:value" per row.
  std::vector<std::string> OnDisk(const std::string& name) const {
    const std::string copy = folder_.File("copy/" + name + ".DB");
    fs::create_directories(fs::path(copy).parent_path());
    fs::copy_file(folder_.File(name + ".DB"), copy, fs::copy_options::overwrite_existing);
    std::vector<std::string> out;
    for (const auto& row : ReadTableFile(copy).Rows)
      out.push_back(fmt::format("{}:{}:{}", ValueToText(row[0]), ValueToText(row[1]), ValueToText(row[2])));
    return out;
  }

  // The rows the table shows, in the same form.
  static std::vector<std::string> Shown(Table& t) {
    std::vector<std::string> out;
    for (t.First(); !t.Eof(); t.Next())
      out.push_back(fmt::format("{}:{}:{}", t.FieldByName("ID").AsString(), t.FieldByName("TEXT").AsString(),
                                t.FieldByName("HODN").AsString()));
    return out;
  }

  static void EditRow(Table& t, int id, const std::string& text) {
    ASSERT_TRUE(t.FindKey({int64_t(id)}));
    t.Edit();
    t.FieldByName("TEXT").SetAsString(text);
    t.Post();
  }

  static void DeleteRow(Table& t, int id) {
    ASSERT_TRUE(t.FindKey({int64_t(id)}));
    t.Delete();
  }

  TempFolder folder_;
  std::unique_ptr<Database> db_;
};

// Each change, made to a table whose file already holds 150 rows (the last
// block part full), reaches the file at a flush, exactly as the table shows
// it, and the next flush builds on it.
TEST_F(DeferredWrites, EveryKindOfChangeReachesTheFileAtAFlush) {
  struct Case {
    const char* what;
    std::function<void(Table&)> change;
  };
  const Case cases[] = {
      {"appends filling the last block and new ones", [](Table& t) { Add(t, 151, 400); }},
      {"a few appends inside the last block", [](Table& t) { Add(t, 151, 152); }},
      {"edits in the first and the last block", [](Table& t) { EditRow(t, 1, "první"); EditRow(t, 150, "poslední"); }},
      {"an edit and appends", [](Table& t) { EditRow(t, 70, "uprostřed"); Add(t, 151, 260); }},
      {"deletes", [](Table& t) { DeleteRow(t, 1); DeleteRow(t, 75); }},
      {"a delete and appends", [](Table& t) { DeleteRow(t, 150); Add(t, 151, 200); }},
      {"emptied", [](Table& t) { t.EmptyTable(); }},
      {"emptied and refilled", [](Table& t) { t.EmptyTable(); Add(t, 1, 3); }},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = fmt::format("ZMENA{}", n++);
    auto t = Make(name);
    Add(*t, 1, 150);
    t->FlushBuffers();
    ASSERT_EQ(OnDisk(name).size(), 150u);
    c.change(*t);
    t->FlushBuffers();
    EXPECT_EQ(OnDisk(name), Shown(*t));
    // A second round over the file the first one wrote.
    Add(*t, 1000, 1040);
    EditRow(*t, 1000, "znovu");
    t->FlushBuffers();
    EXPECT_EQ(OnDisk(name), Shown(*t));
    t->Close();
    t = Open(name);
    EXPECT_EQ(OnDisk(name), Shown(*t));
  }
}

// Appended rows laid into the file block by block come out as the same
// bytes as the whole table written at once.
TEST_F(DeferredWrites, AppendedBlocksMatchTheTableWrittenWhole) {
  auto t = Make("BLOKY");
  Add(*t, 1, 70);
  t->FlushBuffers();
  Add(*t, 71, 300);
  t->Close();
  std::vector<std::vector<TableValue>> rows;
  for (int i = 1; i <= 300; ++i) rows.push_back({int64_t(i), fmt::format("řádek č. {}", i), i * 0.5});
  fs::create_directories(folder_.File("whole"));
  WriteParadoxFile(folder_.File("whole/BLOKY.DB"), {{"ID", FieldType::Integer}, {"TEXT", FieldType::String, 60}, {"HODN", FieldType::Float}},
                   1, rows);
  std::string appended, whole;
  ASSERT_TRUE(ReadFileBytes(folder_.File("BLOKY.DB"), appended));
  ASSERT_TRUE(ReadFileBytes(folder_.File("whole/BLOKY.DB"), whole));
  ASSERT_EQ(appended.size(), whole.size());
  // The blocks, and the header's counts of rows and blocks (the rest of a
  // header pxlib writes holds pointers of its memory, different each time).
  const size_t headerSize = size_t(uint8_t(whole[2])) | size_t(uint8_t(whole[3])) << 8;
  EXPECT_TRUE(appended.compare(headerSize, std::string::npos, whole, headerSize, std::string::npos) == 0);
  EXPECT_EQ(appended.substr(6, 12), whole.substr(6, 12));
  EXPECT_EQ(appended.substr(58, 2), whole.substr(58, 2));
}

// Rows appended over many writes, one of them rolled back, still come out
// as the whole table written at once: each write finds the blocks where the
// last one left them.
TEST_F(DeferredWrites, RowsAppendedOverManyWritesAndARollbackMatchTheTableWrittenWhole) {
  enum class End { Flush, Commit, Rollback };
  struct Batch {
    int from, to;
    End end;
  } batches[] = {{1, 70, End::Flush},     {71, 150, End::Flush},  {151, 152, End::Flush},
                 {153, 250, End::Commit}, {251, 300, End::Rollback}, {251, 330, End::Flush}};
  auto t = Make("DAVKY");
  for (const Batch& b : batches) {
    if (b.end != End::Flush) db_->StartTransaction();
    Add(*t, b.from, b.to);
    if (b.end == End::Flush) t->FlushBuffers();
    if (b.end == End::Commit) db_->Commit();
    if (b.end == End::Rollback) db_->Rollback();
  }
  t->Close();
  std::vector<std::vector<TableValue>> rows;
  for (int i = 1; i <= 330; ++i) rows.push_back({int64_t(i), fmt::format("řádek č. {}", i), i * 0.5});
  fs::create_directories(folder_.File("whole"));
  WriteParadoxFile(folder_.File("whole/DAVKY.DB"),
                   {{"ID", FieldType::Integer}, {"TEXT", FieldType::String, 60}, {"HODN", FieldType::Float}}, 1, rows);
  std::string appended, whole;
  ASSERT_TRUE(ReadFileBytes(folder_.File("DAVKY.DB"), appended));
  ASSERT_TRUE(ReadFileBytes(folder_.File("whole/DAVKY.DB"), whole));
  ASSERT_EQ(appended.size(), whole.size());
  const size_t headerSize = size_t(uint8_t(whole[2])) | size_t(uint8_t(whole[3])) << 8;
  EXPECT_TRUE(appended.compare(headerSize, std::string::npos, whole, headerSize, std::string::npos) == 0);
  EXPECT_EQ(appended.substr(6, 12), whole.substr(6, 12));
}

// An encrypted table is written whole through pxlib, encrypted again with
// its password.
// The rows are read in the order of the block chain, which need not be the
// order of the blocks in the file: here the first two blocks trade places
// in the file and the chain is linked to match.
TEST_F(DeferredWrites, RowsAreReadInTheOrderOfTheBlockChain) {
  Add(*Make("RETEZ"), 1, 150);
  const std::vector<std::string> written = OnDisk("RETEZ");
  ASSERT_EQ(written.size(), 150u);
  const std::string path = folder_.File("RETEZ.DB");
  std::string bytes;
  ASSERT_TRUE(ReadFileBytes(path, bytes));
  auto le = [&](size_t at) { return size_t(static_cast<unsigned char>(bytes[at])) | size_t(static_cast<unsigned char>(bytes[at + 1])) << 8; };
  auto put = [&](size_t at, size_t v) {
    bytes[at] = char(v & 0xFF);
    bytes[at + 1] = char(v >> 8);
  };
  const size_t headerSize = le(2), blockSize = size_t(static_cast<unsigned char>(bytes[5])) * 0x400;
  ASSERT_EQ(le(14), 1u);
  ASSERT_GE(le(12), 3u);  // blocks in the file
  const size_t first = headerSize, second = headerSize + blockSize, third = headerSize + 2 * blockSize;
  std::string swapped = bytes.substr(second, blockSize) + bytes.substr(first, blockSize);
  bytes.replace(first, 2 * blockSize, swapped);
  // The chain: block 2 (the old first), block 1 (the old second), block 3.
  put(14, 2);
  put(second, 1);
  put(second + 2, 0);
  put(first, 3);
  put(first + 2, 2);
  put(third + 2, 1);
  {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
    std::fclose(f);
  }
  EXPECT_EQ(OnDisk("RETEZ"), written);
}

TEST_F(DeferredWrites, AnEncryptedTableStaysEncryptedAfterAFlush) {
  const std::string path = folder_.File("TAJNA.DB");
  WriteParadoxFile(path, {{"ID", FieldType::Integer}, {"TEXT", FieldType::String, 60}, {"HODN", FieldType::Float}}, 1,
                   {{int64_t(1), std::string("řádek č. 1"), 0.5}}, "heslo7");
  AddTablePassword("heslo7");
  auto t = Open("TAJNA");
  Add(*t, 2, 120);
  EditRow(*t, 1, "první");
  t->Close();
  t = Open("TAJNA");
  EXPECT_EQ(t->RecordCount(), 120);
  EXPECT_EQ(OnDisk("TAJNA"), Shown(*t));
  t->Close();
  RemoveTablePassword("heslo7");
  EXPECT_THROW(Open("TAJNA"), EDatabaseError);
}

TEST_F(DeferredWrites, PostedRowsAreSeenByOtherTablesAndFileReadersBeforeAnyFlush) {
  auto t = Make("SDILENA");
  Add(*t, 1, 5);
  auto other = Open("SDILENA");
  EXPECT_EQ(other->RecordCount(), 5);
  // Whoever reads the file by its path gets what the tables show.
  EXPECT_EQ(ReadTableFile(folder_.File("SDILENA.DB")).Rows.size(), 5u);
  EXPECT_EQ(ReadTableLayout(folder_.File("SDILENA.DB")).RecordCount, 5);
}

// A writer that keeps its last row in editing posts it again before it
// moves on: a row posted as it was taken leaves the file untouched, and a
// row changed after all is written as ever.
TEST_F(DeferredWrites, ARowPostedAsItWasTakenIsNotWrittenAgain) {
  struct Case {
    const char* what;
    std::function<void(Table&)> edit;
    bool written;
  };
  const Case cases[] = {
      {"nothing set", [](Table&) {}, false},
      {"a value set to what it was", [](Table& t) { t.FieldByName("TEXT").SetAsString("řádek č. 2"); }, false},
      {"a value changed", [](Table& t) { t.FieldByName("HODN").SetAsFloat(7.25); }, true},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = fmt::format("BEZZMENY{}", n++);
    auto t = Make(name);
    Add(*t, 1, 3);
    t->FlushBuffers();
    const std::string path = folder_.File(name + ".DB");
    // Set back an hour, so that any write shows in the time.
    const fs::file_time_type before = fs::last_write_time(path) - std::chrono::hours(1);
    fs::last_write_time(path, before);
    ASSERT_TRUE(t->FindKey({int64_t(2)}));
    t->Edit();
    c.edit(*t);
    t->Post();
    t->FlushBuffers();
    EXPECT_EQ(t->State(), DatasetState::Browse);
    EXPECT_EQ(fs::last_write_time(path) != before, c.written);
    EXPECT_EQ(OnDisk(name), Shown(*t));
  }
}

TEST_F(DeferredWrites, TheLastCloseWritesTheRowsAnEarlierCloseDoesNot) {
  auto t = Make("ZAVRENI");
  auto other = Open("ZAVRENI");
  Add(*t, 1, 3);
  t->Close();
  EXPECT_EQ(other->RecordCount(), 3);
  other->Close();
  EXPECT_EQ(OnDisk("ZAVRENI").size(), 3u);
  // A table destroyed without a close writes them too.
  {
    auto last = Open("ZAVRENI");
    Add(*last, 4, 4);
  }
  EXPECT_EQ(OnDisk("ZAVRENI").size(), 4u);
}

// A rollback puts back the rows in memory and the file as they were when
// the transaction first wrote to the table, whatever it did in between.
TEST_F(DeferredWrites, RollbackRestoresRowsAndFile) {
  struct Case {
    const char* what;
    std::function<void(DeferredWrites&, std::unique_ptr<Table>&)> inside;
  };
  const Case cases[] = {
      {"appends", [](DeferredWrites&, std::unique_ptr<Table>& t) { Add(*t, 100, 180); }},
      {"appends flushed", [](DeferredWrites&, std::unique_ptr<Table>& t) { Add(*t, 100, 180); t->FlushBuffers(); }},
      {"edits and appends flushed twice",
       [](DeferredWrites&, std::unique_ptr<Table>& t) {
         EditRow(*t, 5, "jinak");
         t->FlushBuffers();
         Add(*t, 100, 180);
         EditRow(*t, 20, "taky jinak");
         t->FlushBuffers();
       }},
      {"appends flushed, then a delete",
       [](DeferredWrites&, std::unique_ptr<Table>& t) {
         Add(*t, 100, 180);
         t->FlushBuffers();
         DeleteRow(*t, 3);
         t->FlushBuffers();
       }},
      {"emptied", [](DeferredWrites&, std::unique_ptr<Table>& t) { t->EmptyTable(); }},
      {"the table closed inside",
       [](DeferredWrites& self, std::unique_ptr<Table>& t) {
         Add(*t, 100, 180);
         const std::string name = t->TableName().substr(0, t->TableName().size() - 3);
         t->Close();
         t = self.Open(name);
       }},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = fmt::format("ZPET{}", n++);
    auto t = Make(name);
    Add(*t, 1, 60);
    // Rows posted before the transaction stay.
    db_->StartTransaction();
    EditRow(*t, 1, "před transakcí");
    db_->Commit();
    Add(*t, 61, 62);
    const std::vector<std::string> before = Shown(*t);
    db_->StartTransaction();
    c.inside(*this, t);
    db_->Rollback();
    EXPECT_EQ(Shown(*t), before);
    EXPECT_EQ(OnDisk(name), before);
    EXPECT_FALSE(fs::exists(folder_.File(name + ".DB.~new")));
    // The restored table takes new rows as usual.
    db_->StartTransaction();
    Add(*t, 500, 501);
    db_->Commit();
    EXPECT_EQ(OnDisk(name).size(), before.size() + 2);
  }
}

TEST_F(DeferredWrites, CommitWritesTheRowsAndAFileOutsideTheTransactionKeepsItsCopyRule) {
  auto a = Make("PRVNI");
  auto b = Make("DRUHA");
  db_->StartTransaction();
  Add(*a, 1, 50);
  Add(*b, 1, 2);
  EXPECT_TRUE(OnDisk("PRVNI").empty());
  db_->Commit();
  EXPECT_EQ(OnDisk("PRVNI"), Shown(*a));
  EXPECT_EQ(OnDisk("DRUHA"), Shown(*b));
  // A file written whole from outside the tables inside the transaction
  // comes back too, with the rows posted before it.
  db_->StartTransaction();
  Add(*a, 51, 60);
  TableFileContent content = ReadTableFile(folder_.File("PRVNI.DB"));
  ASSERT_EQ(content.Rows.size(), 60u);
  db_->NoteFileBeforeWrite(folder_.File("PRVNI.DB"));
  content.Rows.resize(10);
  WriteTableFile(folder_.File("PRVNI.DB"), content);
  TableFileReplaced(folder_.File("PRVNI.DB"));
  EXPECT_EQ(a->RecordCount(), 10);
  db_->Rollback();
  EXPECT_EQ(a->RecordCount(), 50);
  EXPECT_EQ(OnDisk("PRVNI").size(), 50u);
}

// A file replaced whole without the transaction being told (a restructure)
// is never patched with bytes of the file it replaced: a rollback undoes
// only what the table wrote into the new one.
TEST_F(DeferredWrites, AFileReplacedInsideATransactionIsNeverPatchedWithOldBytes) {
  auto t = Make("NAHRAZENA");
  Add(*t, 1, 60);
  t->FlushBuffers();
  db_->StartTransaction();
  Add(*t, 61, 80);
  t->FlushBuffers();
  TableFileContent content = ReadTableFile(folder_.File("NAHRAZENA.DB"));
  content.Rows.resize(5);
  WriteTableFile(folder_.File("NAHRAZENA.DB"), content);
  TableFileReplaced(folder_.File("NAHRAZENA.DB"));
  Add(*t, 100, 101);
  t->FlushBuffers();
  db_->Rollback();
  EXPECT_EQ(t->RecordCount(), 5);
  EXPECT_EQ(OnDisk("NAHRAZENA"), Shown(*t));
}

// The whole file is written beside the table and renamed over it; when that
// cannot be done the old table stays on disk as it was, the rows stay in
// memory, and a later flush writes them.
TEST_F(DeferredWrites, AFailedWriteLeavesTheOldFileWhole) {
  auto t = Make("CHYBA");
  Add(*t, 1, 40);
  t->FlushBuffers();
  std::string before;
  ASSERT_TRUE(ReadFileBytes(folder_.File("CHYBA.DB"), before));
  // The place of the new file is taken.
  fs::create_directories(folder_.File("CHYBA.DB.~new/x"));
  // The delete is written at once: it raises, the row gone from memory.
  EXPECT_THROW(DeleteRow(*t, 7), EDatabaseError);
  std::string after;
  ASSERT_TRUE(ReadFileBytes(folder_.File("CHYBA.DB"), after));
  EXPECT_TRUE(after == before);
  EXPECT_EQ(t->RecordCount(), 39);
  fs::remove_all(folder_.File("CHYBA.DB.~new"));
  t->FlushBuffers();
  EXPECT_EQ(OnDisk("CHYBA"), Shown(*t));
  // A commit that cannot write leaves the transaction open for a rollback.
  const std::vector<std::string> committed = Shown(*t);
  fs::create_directories(folder_.File("CHYBA.DB.~new/x"));
  db_->StartTransaction();
  Add(*t, 41, 45);
  DeleteRow(*t, 8);
  EXPECT_THROW(db_->Commit(), EDatabaseError);
  EXPECT_TRUE(db_->InTransaction());
  db_->Rollback();
  EXPECT_EQ(Shown(*t), committed);
  EXPECT_EQ(OnDisk("CHYBA"), committed);
  fs::remove_all(folder_.File("CHYBA.DB.~new"));
}

// dBASE tables write a post at once and, inside a transaction, at the
// commit. Which rows the file on disk holds after each step.
TEST_F(DeferredWrites, DbaseRowsReachTheFileAtEveryWritingPoint) {
  auto t = std::make_unique<Table>();
  t->SetDatabaseName("TESTDB");
  t->SetTableName("DBF.DBF");
  t->CreateTable({{"ID", FieldType::Integer, 6}, {"TEXT", FieldType::String, 20}});
  t->Open();
  const std::string path = folder_.File("DBF.DBF");
  // The file as it lies, read from a copy so that no table writes first.
  auto onDisk = [&] {
    const std::string copy = folder_.File("copy.dbf");
    fs::copy_file(path, copy, fs::copy_options::overwrite_existing);
    DbfTable d;
    std::string error;
    EXPECT_TRUE(d.Load(copy, error)) << error;
    std::string out;
    for (int r = 1; r <= d.RecordCount(); ++r)
      if (!d.IsDeleted(r)) out += d.GetText(r, 0) + "=" + d.GetText(r, 1) + " ";
    return out;
  };
  auto add = [&](int id) {
    t->Append();
    t->FieldByName("ID").SetAsInteger(id);
    t->FieldByName("TEXT").SetAsString(fmt::format("řádek {}", id));
    t->Post();
  };
  struct Step {
    const char* what;
    std::function<void()> action;
    const char* expected;
  };
  const Step steps[] = {
      {"posted only", [&] { add(1); add(2); }, "1=řádek 1 2=řádek 2 "},
      {"flushed", [&] { t->FlushBuffers(); }, "1=řádek 1 2=řádek 2 "},
      {"read by path", [&] { add(3); DbfTable d; std::string e; EXPECT_TRUE(d.Load(path, e)); EXPECT_EQ(d.RecordCount(), 3); }, "1=řádek 1 2=řádek 2 3=řádek 3 "},
      {"a too wide value refused", [&] { t->Append(); t->FieldByName("ID").SetAsInteger(1234567); EXPECT_THROW(t->Post(), EDatabaseError); t->Cancel(); t->FlushBuffers(); }, "1=řádek 1 2=řádek 2 3=řádek 3 "},
      {"rolled back", [&] { db_->StartTransaction(); add(4); t->First(); t->Delete(); db_->Rollback(); }, "1=řádek 1 2=řádek 2 3=řádek 3 "},
      {"posted in a transaction", [&] { db_->StartTransaction(); add(5); }, "1=řádek 1 2=řádek 2 3=řádek 3 "},
      {"committed", [&] { db_->Commit(); }, "1=řádek 1 2=řádek 2 3=řádek 3 5=řádek 5 "},
      {"closed", [&] { t->First(); t->Delete(); t->Close(); }, "2=řádek 2 3=řádek 3 5=řádek 5 "},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.action();
    EXPECT_EQ(onDisk(), step.expected);
  }
  t->Open();
  EXPECT_EQ(t->RecordCount(), 3);
}

}  // namespace
}  // namespace sulka
