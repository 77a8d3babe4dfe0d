// The primary index (.PX) of keyed Paradox tables: every table the engine
// writes or changes has one that pxlib reads back and that matches the
// table's data blocks (each block's first key and record count), with the
// records in key order, for keys of one to five fields of every kind.

extern "C" {
#include <paradox.h>
}

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>

#include <fmt/format.h>

#include <sys/stat.h>

#include "core/base/fileio.h"
#include "engine_fixture.h"
#include "tables/database.h"
#include "tables/errors.h"
#include "tables/field.h"
#include "tables/paradox/pxindex.h"
#include "tables/store.h"
#include "tables/tablefiles.h"

namespace sulka {
namespace {

namespace fs = std::filesystem;

void KeepMessage(pxdoc_t*, int, const char* msg, void* data) {
  if (data && msg) *static_cast<std::string*>(data) = msg;
}

// A pxlib document over a file, closed however the check ends.
struct PxFile {
  explicit PxFile(const std::string& path) {
    static const bool booted = (PX_boot(), true);
    (void)booted;
    fp = std::fopen(path.c_str(), "rb");
    if (!fp) return;
    doc = PX_new3(KeepMessage, nullptr, nullptr, nullptr, &error);
    if (PX_open_fp(doc, fp) < 0) {
      PX_delete(doc);
      doc = nullptr;
    }
  }
  ~PxFile() {
    if (doc) {
      // pxlib frees the index array but not the keys it copied into it.
      if (doc->px_head && doc->px_head->px_filetype == pxfFileTypPrimIndex && doc->px_data) {
        auto* entries = static_cast<pxpindex_t*>(doc->px_data);
        for (int i = 0; i < doc->px_datalen; ++i) doc->free(doc, entries[i].data);
      }
      PX_delete(doc);
    }
    if (fp) std::fclose(fp);
  }
  PxFile(const PxFile&) = delete;
  PxFile& operator=(const PxFile&) = delete;
  std::FILE* fp = nullptr;
  pxdoc_t* doc = nullptr;
  std::string error;
};

struct BlockSeen {
  int Block = 0;
  int Records = 0;
  std::string FirstKey;
};

std::string PxPathOf(const std::string& db) { return db.substr(0, db.size() - 2) + "PX"; }

// The table read through pxlib along its block chain, the .PX read through
// pxlib, and the two compared; then the table read again through the index.
// levels: where given, the index's number of levels.
void ExpectMatchingIndex(const std::string& db, const std::string& context, int* levels = nullptr) {
  SCOPED_TRACE(context);
  PxFile table(db);
  ASSERT_NE(table.doc, nullptr) << table.error;
  const pxhead_t* th = table.doc->px_head;
  ASSERT_EQ(th->px_filetype, pxfFileTypIndexDB);
  const int keyFields = th->px_primarykeyfields;
  ASSERT_GT(keyFields, 0);
  size_t keyLength = 0;
  for (int i = 0; i < keyFields; ++i) keyLength += size_t(th->px_fields[i].px_flen);

  // The data blocks as the chain gives them; records in key order.
  std::vector<BlockSeen> blocks;
  std::vector<std::string> keys;
  std::vector<char> record(size_t(th->px_recordsize));
  for (int r = 0; r < th->px_numrecords;) {
    int deleted = 0;
    pxdatablockinfo_t info{};
    ASSERT_NE(PX_get_record2(table.doc, r, record.data(), &deleted, &info), nullptr) << table.error;
    ASSERT_EQ(info.recno, 0);
    blocks.push_back({info.number, info.numrecords, std::string(record.data(), keyLength)});
    for (int i = 0; i < info.numrecords; ++i) {
      ASSERT_NE(PX_get_record(table.doc, r + i, record.data()), nullptr);
      keys.emplace_back(record.data(), keyLength);
    }
    r += info.numrecords;
  }
  EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end())) << "records out of key order";

  const std::string pxPath = PxPathOf(db);
  ASSERT_TRUE(fs::exists(pxPath)) << pxPath;
  PxFile index(pxPath);
  ASSERT_NE(index.doc, nullptr) << index.error;
  const pxhead_t* ih = index.doc->px_head;
  if (levels) *levels = ih->px_numindexlevels;
  EXPECT_EQ(ih->px_filetype, pxfFileTypPrimIndex);
  ASSERT_EQ(ih->px_numfields, keyFields);
  EXPECT_EQ(ih->px_recordsize, int(keyLength) + 6);
  for (int i = 0; i < keyFields; ++i) {
    EXPECT_EQ(ih->px_fields[i].px_ftype, th->px_fields[i].px_ftype) << i;
    EXPECT_EQ(ih->px_fields[i].px_flen, th->px_fields[i].px_flen) << i;
  }
  if (blocks.empty()) {
    EXPECT_EQ(ih->px_numrecords, 0);
    EXPECT_EQ(ih->px_fileblocks, 0u);
    return;
  }
  ASSERT_EQ(PX_read_primary_index(index.doc), 0) << index.error;
  const auto* entries = static_cast<const pxpindex_t*>(index.doc->px_data);
  std::vector<BlockSeen> level1;
  int level2Records = 0;
  for (int i = 0; i < ih->px_numrecords; ++i) {
    if (entries[i].level == 1) level1.push_back({entries[i].blocknumber, entries[i].numrecords, std::string(entries[i].data, keyLength)});
    else level2Records += entries[i].numrecords;
  }
  EXPECT_EQ(ih->px_indexroot, 1);
  EXPECT_EQ(ih->px_numindexlevels, level2Records > 0 ? 2 : 1);
  if (level2Records > 0) {
    EXPECT_EQ(level2Records, th->px_numrecords);
  }
  ASSERT_EQ(level1.size(), blocks.size());
  for (size_t b = 0; b < blocks.size(); ++b) {
    EXPECT_EQ(level1[b].Block, blocks[b].Block) << "block " << b;
    EXPECT_EQ(level1[b].Records, blocks[b].Records) << "block " << b;
    EXPECT_EQ(level1[b].FirstKey, blocks[b].FirstKey) << "block " << b;
  }

  // pxlib takes the index for the table and finds every record through it.
  table.doc->free(table.doc, table.doc->px_indexdata);
  table.doc->px_indexdata = nullptr;
  ASSERT_EQ(PX_add_primary_index(table.doc, index.doc), 0) << table.error;
  for (int r = 0; r < th->px_numrecords; ++r) {
    ASSERT_NE(PX_get_record(table.doc, r, record.data()), nullptr) << r;
    EXPECT_EQ(std::string(record.data(), keyLength), keys[size_t(r)]) << r;
  }
  // The index belongs to its own document, freed after the table's.
  PX_delete(table.doc);
  table.doc = nullptr;
}

std::string RowText(const std::vector<TableValue>& row) {
  std::string s;
  for (const TableValue& v : row) s += ValueToText(v) + "|";
  return s;
}

std::vector<std::string> EngineRows(const std::string& path) {
  Table t;
  t.SetTableName(path);
  t.Open();
  std::vector<std::string> rows;
  for (t.First(); !t.Eof(); t.Next()) {
    std::vector<TableValue> row;
    for (int i = 0; i < t.FieldCount(); ++i) row.push_back(t.FieldAt(i).Value());
    rows.push_back(RowText(row));
  }
  std::sort(rows.begin(), rows.end());
  return rows;
}

void Put(Table& t, const std::vector<TableValue>& row) {
  for (size_t i = 0; i < row.size(); ++i) t.FieldAt(int(i)).SetValue(row[i]);
}

struct KeyShape {
  const char* Name;
  FieldDefs Defs;
  int KeyFields;
  int Rows;
  // A row for each number; the keys of different numbers differ.
  std::function<std::vector<TableValue>(int)> Row;
  // The index has two levels after every change.
  bool TwoLevels = false;
};

const char* const kCzech[] = {"ábel", "čáp", "Čáp", "dub", "šíp", "Šíp", "žába", "zed", "řeka", "Řeka",
                              "íris", "ťuk", "ňadro", "úl", "ůl", "ýr", "ěra", "ďas", "Ďas", "a"};

std::vector<KeyShape> KeyShapes() {
  const std::string filler(150, 'x');
  return {
      {"INT1", {{"ID", FieldType::Integer}, {"TEXT", FieldType::String, 20}}, 1, 150,
       [](int i) { return std::vector<TableValue>{int64_t(i * 7 - 300), fmt::format("řádek {}", i)}; }},
      {"SMALL1", {{"KOD", FieldType::SmallInt}, {"POPIS", FieldType::String, 30}}, 1, 150,
       [](int i) { return std::vector<TableValue>{int64_t(i % 2 ? -i : i), std::string("kód")}; }},
      {"FLOAT1", {{"HODN", FieldType::Float}, {"POPIS", FieldType::String, 10}}, 1, 150,
       [](int i) { return std::vector<TableValue>{(i - 75) * 0.37, std::string("č")}; }},
      {"DATE1", {{"DATUM", FieldType::Date}, {"POCET", FieldType::Integer}}, 1, 150,
       [](int i) { return std::vector<TableValue>{TableDate::FromSerial(730000 + i * 3), int64_t(i)}; }},
      {"ALPHA1", {{"NAZEV", FieldType::String, 12}, {"CISLO", FieldType::Integer}}, 1, 150,
       [](int i) {
         // The first row's key is empty: blanks sort first.
         return std::vector<TableValue>{i == 0 ? TableValue{} : TableValue(fmt::format("{}{}", kCzech[i % 20], i / 20)),
                                        int64_t(i)};
       }},
      {"VAZBA_ID", {{"VAZBA", FieldType::Float}, {"ID", FieldType::Float}, {"POZNAMKA", FieldType::String, 255}}, 2, 150,
       [](int i) { return std::vector<TableValue>{double(i / 5 + 1), double(i + 1), std::string("poznámka k porostu")}; }},
      {"PET", {{"ODDELENI", FieldType::Integer}, {"DILEC", FieldType::String, 1}, {"POROST", FieldType::String, 1},
               {"PSKBZLJP", FieldType::String, 12}, {"ID", FieldType::SmallInt}, {"TEXT", FieldType::String, 50}},
       5, 150,
       [](int i) {
         const char* const letters[] = {"a", "b", "č", "ř", "ž"};
         return std::vector<TableValue>{int64_t(i / 25), std::string(letters[i / 5 % 5]), std::string(letters[i % 5]),
                                        fmt::format("{}{}", kCzech[i % 7], i % 3), int64_t(i % 2), std::string("text")};
       }},
      // Wide records: the table grows over many data blocks and the index
      // over two levels. Eight records fill a 16 kB block; a wide key of
      // four fields (971 bytes an index record) fills an index block with
      // 16 entries, so a second level stands above 17 blocks or more. Every
      // change rewrites the whole table: with a narrow key the second level
      // would take some 640 rows, and minutes under the sanitizers.
      {"GROW",
       {{"KLIC", FieldType::String, 200}, {"A", FieldType::String, 255}, {"B", FieldType::String, 255},
        {"C", FieldType::String, 255}, {"D", FieldType::String, 255}, {"E", FieldType::String, 255},
        {"F", FieldType::String, 255}, {"G", FieldType::String, 255}},
       4, 160,
       [filler](int i) {
         std::vector<TableValue> row{fmt::format("{}{:05}{}", kCzech[i % 20], i, filler)};
         for (int k = 0; k < 7; ++k) row.emplace_back(std::string("žluťoučký kůň"));
         return row;
       },
       true},
  };
}

class PrimaryIndex : public ::testing::TestWithParam<int> {};

TEST_P(PrimaryIndex, MatchesTheDataBlocksThroughEveryChange) {
  const KeyShape shape = KeyShapes()[size_t(GetParam())];
  TempFolder folder;
  const std::string path = folder.File(std::string(shape.Name) + ".DB");
  std::vector<std::string> keyNames;
  for (int i = 0; i < shape.KeyFields; ++i) keyNames.push_back(shape.Defs[size_t(i)].Name);
  std::vector<std::string> expected;
  const int n = shape.Rows;
  int levels = 0;
  {
    // Created empty, then rows posted out of key order.
    Table t;
    t.SetTableName(path);
    t.CreateTable(shape.Defs, keyNames);
    ExpectMatchingIndex(path, "created empty");
    t.Open();
    for (int k = 0; k < n; ++k) {
      const int i = (k * 37) % n;  // a permutation: 37 is prime to every row count here
      t.Append();
      Put(t, shape.Row(i));
      t.Post();
      expected.push_back(RowText(shape.Row(i)));
    }
  }
  ExpectMatchingIndex(path, "filled out of order", &levels);
  if (shape.TwoLevels) {
    EXPECT_EQ(levels, 2) << "filled out of order";
  }
  {
    // Rows appended one after another in the order of their numbers.
    Table t;
    t.SetTableName(path);
    t.Open();
    for (int i = n; i < n + n / 3; ++i) {
      t.Append();
      Put(t, shape.Row(i));
      t.Post();
      expected.push_back(RowText(shape.Row(i)));
    }
  }
  ExpectMatchingIndex(path, "appended", &levels);
  if (shape.TwoLevels) {
    EXPECT_EQ(levels, 2) << "appended";
  }
  {
    // Every third row deleted.
    Table t;
    t.SetTableName(path);
    t.Open();
    std::vector<std::vector<TableValue>> doomed;
    int k = 0;
    for (t.First(); !t.Eof(); t.Next(), ++k) {
      if (k % 3 != 1) continue;
      std::vector<TableValue> row;
      for (int i = 0; i < t.FieldCount(); ++i) row.push_back(t.FieldAt(i).Value());
      doomed.push_back(row);
    }
    for (const auto& row : doomed) {
      ASSERT_TRUE(t.FindKey(std::vector<TableValue>(row.begin(), row.begin() + shape.KeyFields)));
      expected.erase(std::find(expected.begin(), expected.end(), RowText(row)));
      t.Delete();
    }
  }
  ExpectMatchingIndex(path, "deleted", &levels);
  if (shape.TwoLevels) {
    EXPECT_EQ(levels, 2) << "deleted";
  }
  {
    // Keys changed so that rows move to other places of the order, and a
    // row posted before the first.
    Table t;
    t.SetTableName(path);
    t.Open();
    for (int j = 0; j < 5; ++j) {
      t.First();
      t.MoveBy(j * 7);
      std::vector<TableValue> row;
      for (int i = 0; i < t.FieldCount(); ++i) row.push_back(t.FieldAt(i).Value());
      expected.erase(std::find(expected.begin(), expected.end(), RowText(row)));
      const std::vector<TableValue> moved = shape.Row(2 * n + j);
      t.Edit();
      for (int i = 0; i < shape.KeyFields; ++i) t.FieldAt(i).SetValue(moved[size_t(i)]);
      t.Post();
      for (int i = 0; i < shape.KeyFields; ++i) row[size_t(i)] = moved[size_t(i)];
      expected.push_back(RowText(row));
    }
  }
  ExpectMatchingIndex(path, "keys changed", &levels);
  if (shape.TwoLevels) {
    EXPECT_EQ(levels, 2) << "keys changed";
  }
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(EngineRows(path), expected);
}

INSTANTIATE_TEST_SUITE_P(KeyShapes, PrimaryIndex, ::testing::Range(0, int(KeyShapes().size())),
                         [](const ::testing::TestParamInfo<int>& info) { return std::string(KeyShapes()[size_t(info.param)].Name); });

TEST(PrimaryIndexFiles, AlphaKeysSortByTheirBytesInTheCodePage) {
  TempFolder folder;
  const std::string path = folder.File("SLOVA.DB");
  Table t;
  t.SetTableName(path);
  t.CreateTable({{"SLOVO", FieldType::String, 10}}, {"SLOVO"});
  t.Open();
  for (const char* w : {"žába", "Zed", "čáp", "cep", "šíp", "Šíp", "áze", "b"}) {
    t.Append();
    t.FieldByName("SLOVO").SetAsString(w);
    t.Post();
  }
  t.Close();
  ExpectMatchingIndex(path, "words");
  // In code page 1250: Š 0x8A, š 0x9A, á 0xE1, č 0xE8, ž 0x9E.
  PxFile table(path);
  ASSERT_NE(table.doc, nullptr);
  std::vector<std::string> order;
  std::vector<char> record(size_t(table.doc->px_head->px_recordsize));
  for (int r = 0; r < table.doc->px_head->px_numrecords; ++r) {
    ASSERT_NE(PX_get_record(table.doc, r, record.data()), nullptr);
    order.emplace_back(record.data(), strnlen(record.data(), record.size()));
  }
  const std::vector<std::string> expected = {"Zed", "b", "cep", "\x8A\xED\x70", "\x9A\xED\x70", "\x9E\xE1\x62\x61",
                                             "\xE1\x7A\x65", "\xE8\xE1\x70"};
  EXPECT_EQ(order, expected);
}

TEST(PrimaryIndexFiles, WholeFileWritersAndEncryptedTablesGetTheirIndex) {
  TempFolder folder;
  const std::string path = folder.File("TAJNA.DB");
  std::vector<std::vector<TableValue>> rows;
  for (int i = 300; i > 0; --i) rows.push_back({int64_t(i * 3), fmt::format("šifra {}", i)});
  WriteParadoxFile(path, {{"ID", FieldType::Integer}, {"NAZEV", FieldType::String, 200}}, 1, rows, "heslo1");
  ExpectMatchingIndex(path, "written whole, encrypted");
  AddTablePassword("heslo1");
  {
    Table t;
    t.SetTableName(path);
    t.Open();
    t.Append();
    t.FieldByName("ID").SetAsInteger(4);
    t.Post();
  }
  ExpectMatchingIndex(path, "encrypted, one row posted");
  RemoveAllTablePasswords();

  // A layout written anew through the whole-file interface keeps its key
  // and gets a new index; without a key, the old index goes.
  const std::string plain = folder.File("CELA.DB");
  WriteParadoxFile(plain, {{"ID", FieldType::Integer}, {"NAZEV", FieldType::String, 20}}, 1, {});
  TableFileContent content = ReadTableFile(plain);
  for (int i = 50; i > 0; --i) content.Rows.push_back({int64_t(i), std::string("řádek")});
  WriteTableFile(plain, content);
  ExpectMatchingIndex(plain, "table file written");
  content.KeyFields = 0;
  WriteTableFile(plain, content);
  EXPECT_FALSE(fs::exists(PxPathOf(plain)));
}

TEST(PrimaryIndexFiles, ARolledBackTransactionLeavesTheIndexOfTheRestoredTable) {
  TempFolder folder;
  Database db("PXDB");
  db.Params().push_back("PATH=" + folder.Path());
  db.Connect();
  Table t;
  t.SetDatabaseName("PXDB");
  t.SetTableName("ODDELENI.DB");
  t.CreateTable({{"VAZBA", FieldType::Float}, {"ID", FieldType::Float}, {"ODD", FieldType::SmallInt}}, {"VAZBA", "ID"});
  t.Open();
  for (int i = 1; i <= 40; ++i) {
    t.Append();
    t.FieldByName("VAZBA").SetAsFloat(1);
    t.FieldByName("ID").SetAsFloat(i);
    t.Post();
  }
  t.FlushBuffers();
  const std::string path = folder.File("ODDELENI.DB");
  std::string before;
  ASSERT_TRUE(ReadFileBytes(PxPathOf(path), before));
  db.StartTransaction();
  for (int i = 100; i > 50; --i) {
    t.Append();
    t.FieldByName("VAZBA").SetAsFloat(0.5);
    t.FieldByName("ID").SetAsFloat(i);
    t.Post();
  }
  t.FlushBuffers();
  ExpectMatchingIndex(path, "inside the transaction");
  db.Rollback();
  ExpectMatchingIndex(path, "rolled back");
  std::string after;
  ASSERT_TRUE(ReadFileBytes(PxPathOf(path), after));
  EXPECT_EQ(after, before);
  EXPECT_EQ(t.RecordCount(), 40);
}

// A post that leaves every data block's first key and count (a value outside
// the key changed, a row posted with the values it had) finds the index on
// disk as it would write it and leaves that file; an index removed or
// replaced beside the engine meanwhile is written again.
TEST(PrimaryIndexFiles, AnIndexAFlushWouldWriteAlikeStaysAndOneChangedBesideIsWrittenAgain) {
  TempFolder folder;
  const std::string path = folder.File("DILEC.DB");
  const std::string px = PxPathOf(path);
  Table t;
  t.SetTableName(path);
  t.CreateTable({{"ID", FieldType::Float}, {"NAZEV", FieldType::String, 200}}, {"ID"});
  t.Open();
  for (int i = 1; i <= 60; ++i) {
    t.Append();
    t.FieldByName("ID").SetAsFloat(i);
    t.FieldByName("NAZEV").SetAsString(fmt::format("dílec {}", i));
    t.Post();
  }
  ExpectMatchingIndex(path, "filled");
  std::string written;
  ASSERT_TRUE(ReadFileBytes(px, written));
  auto inode = [&] {
    struct stat st {};
    return ::stat(px.c_str(), &st) == 0 ? st.st_ino : ino_t(0);
  };
  auto index = [&] {
    std::string bytes;
    return ReadFileBytes(px, bytes) ? bytes : std::string("(none)");
  };
  auto rename = [&](double id, const std::string& name) {
    ASSERT_TRUE(t.FindKey({id}));
    t.Edit();
    t.FieldByName("NAZEV").SetAsString(name);
    t.Post();
  };
  const ino_t first = inode();
  ASSERT_NE(first, ino_t(0));
  rename(7, "jiný název");
  EXPECT_EQ(inode(), first) << "the index was written again";
  t.Edit();
  t.Post();
  EXPECT_EQ(inode(), first) << "the index was written again";
  EXPECT_EQ(index(), written);
  ExpectMatchingIndex(path, "values outside the key changed");

  fs::remove(px);
  rename(8, "po smazání indexu");
  EXPECT_EQ(index(), written) << "a removed index";
  std::FILE* f = std::fopen(px.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fputs("cizí index", f);
  std::fclose(f);
  rename(9, "po cizím indexu");
  EXPECT_EQ(index(), written) << "an index replaced by other bytes";
  ExpectMatchingIndex(path, "written again");

  // The first key of the first block changes: a new index.
  ASSERT_TRUE(t.FindKey({1.0}));
  t.Edit();
  t.FieldByName("ID").SetAsFloat(0.5);
  t.Post();
  EXPECT_NE(index(), written);
  ExpectMatchingIndex(path, "first key changed");
  t.Close();
  std::string reread;
  ASSERT_TRUE(ReadFileBytes(px, reread));
  RefreshPrimaryIndex(path);
  EXPECT_EQ(index(), reread) << "the index kept differs from one built from the table";

  // Opened afresh, the table's index is none its store wrote; a change
  // outside the key leaves its bytes, so the file stays all the same.
  Table again;
  again.SetTableName(path);
  again.Open();
  const ino_t kept = inode();
  ASSERT_TRUE(again.FindKey({2.0}));
  again.Edit();
  again.FieldByName("NAZEV").SetAsString("znovu otevřeno");
  again.Post();
  EXPECT_EQ(inode(), kept) << "the index was written again";
  EXPECT_EQ(index(), reread);
  ExpectMatchingIndex(path, "opened afresh");
}

// The records as the block chain holds them, each block opened by a line
// naming how many it holds.
std::vector<std::string> RecordsByBlock(const std::string& db) {
  std::vector<std::string> out;
  PxFile table(db);
  if (!table.doc) return out;
  const pxhead_t* th = table.doc->px_head;
  std::vector<char> record(size_t(th->px_recordsize));
  for (int r = 0; r < th->px_numrecords;) {
    int deleted = 0;
    pxdatablockinfo_t info{};
    if (!PX_get_record2(table.doc, r, record.data(), &deleted, &info) || info.numrecords <= 0) break;
    out.push_back(fmt::format("block of {}", info.numrecords));
    for (int i = 0; i < info.numrecords; ++i)
      if (PX_get_record(table.doc, r + i, record.data())) out.emplace_back(record.data(), record.size());
    r += info.numrecords;
  }
  return out;
}

// A transaction appends a compartment's rows after the table's last, out
// of key order among themselves: the file takes them in place (it stays
// the same file) and holds the blocks a table written whole with the same
// rows holds.
TEST(PrimaryIndexFiles, RowsAppendedOutOfOrderAfterTheLastGoInPlaceAsAWholeWriteLaysThem) {
  TempFolder folder;
  Database db("PXAPP");
  db.Params().push_back("PATH=" + folder.Path());
  db.Connect();
  const std::vector<FieldDef> defs = {{"ODD", FieldType::SmallInt}, {"ID", FieldType::Float}, {"KOD", FieldType::String, 6}};
  auto open = [](Table& t, const std::string& name) {
    t.SetDatabaseName("PXAPP");
    t.SetTableName(name);
  };
  // A compartment's 70 rows, their ids out of order.
  auto post = [](Table& t, int odd) {
    for (int k = 0; k < 70; ++k) {
      const int id = (k * 31) % 70 + 1;
      t.Append();
      t.FieldByName("ODD").SetAsInteger(odd);
      t.FieldByName("ID").SetAsFloat(id);
      t.FieldByName("KOD").SetAsString(fmt::format("{}-{}", odd, id));
      t.Post();
    }
  };
  const std::string parts = folder.File("PARTS.DB"), whole = folder.File("WHOLE.DB");
  {
    Table t;
    open(t, "WHOLE.DB");
    t.CreateTable(defs, {"ODD", "ID"});
    t.Open();
    db.StartTransaction();
    for (int odd = 1; odd <= 4; ++odd) post(t, odd);
    db.Commit();
  }
  {
    Table t;
    open(t, "PARTS.DB");
    t.CreateTable(defs, {"ODD", "ID"});
    t.Open();
    for (int odd = 1; odd <= 3; ++odd) {
      db.StartTransaction();
      post(t, odd);
      db.Commit();
    }
  }
  struct stat before {};
  ASSERT_EQ(::stat(parts.c_str(), &before), 0);
  {
    Table t;
    open(t, "PARTS.DB");
    t.Open();
    db.StartTransaction();
    post(t, 4);
    db.Commit();
  }
  struct stat after {};
  ASSERT_EQ(::stat(parts.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino) << "the table was written whole";
  ExpectMatchingIndex(parts, "appended compartment by compartment");
  ExpectMatchingIndex(whole, "written whole");
  const std::vector<std::string> a = RecordsByBlock(parts), b = RecordsByBlock(whole);
  EXPECT_GT(a.size(), 4u * 70u);
  EXPECT_TRUE(a == b) << "the blocks differ from those of the table written whole";
  EXPECT_EQ(EngineRows(parts), EngineRows(whole));
}

TEST(PrimaryIndexFiles, AnIndexOfAnotherCaseIsTheOneKept) {
  TempFolder folder;
  const std::string path = folder.File("ps.db");
  WriteParadoxFile(path, {{"ID", FieldType::Integer}}, 1, {{int64_t(1)}});
  ASSERT_TRUE(fs::exists(folder.File("ps.px")));
  fs::rename(folder.File("ps.px"), folder.File("PS.PX"));
  {
    Table t;
    t.SetTableName(path);
    t.Open();
    t.Append();
    t.FieldByName("ID").SetAsInteger(0);
    t.Post();
  }
  EXPECT_FALSE(fs::exists(folder.File("ps.px")));
  PxFile index(folder.File("PS.PX"));
  ASSERT_NE(index.doc, nullptr);
  ASSERT_EQ(PX_read_primary_index(index.doc), 0);
  EXPECT_EQ(static_cast<const pxpindex_t*>(index.doc->px_data)[0].numrecords, 2);
}

// A key of a kind whose index is not kept here (bytes) leaves the table and
// its index as they are, and the message says why.
TEST(PrimaryIndexFiles, AKeyWhoseIndexCannotBeKeptRefusesTheChange) {
  TempFolder folder;
  const std::string path = folder.File("BAJTY.DB");
  WriteParadoxFile(path, {{"KOD", FieldType::Integer}, {"TEXT", FieldType::String, 10}}, 1, {{int64_t(1), std::string("a")}});
  std::string bytes;
  ASSERT_TRUE(ReadFileBytes(path, bytes));
  ASSERT_EQ(bytes[0x78], char(pxfLong));
  bytes[0x78] = char(pxfBytes);
  ReplaceFileContents(path, bytes);
  std::string index;
  ASSERT_TRUE(ReadFileBytes(PxPathOf(path), index));
  Table t;
  t.SetTableName(path);
  t.Open();
  t.Append();
  t.FieldByName("TEXT").SetAsString("b");
  try {
    t.Post();
    ADD_FAILURE() << "posted";
  } catch (const EDatabaseError& e) {
    EXPECT_NE(std::string(e.what()).find("KOD"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("primární index"), std::string::npos) << e.what();
  }
  t.Cancel();
  t.Close();
  std::string after, indexAfter;
  ASSERT_TRUE(ReadFileBytes(path, after));
  ASSERT_TRUE(ReadFileBytes(PxPathOf(path), indexAfter));
  EXPECT_EQ(after, bytes);
  EXPECT_EQ(indexAfter, index);
}

TEST(PrimaryIndexFiles, TheEngineReadsATableWithItsIndexBeside) {
  TempFolder folder;
  const std::string path = folder.File("CTI.DB");
  std::vector<std::vector<TableValue>> rows;
  for (int i = 0; i < 500; ++i) rows.push_back({int64_t(1000 - i), fmt::format("řádek {}", i)});
  WriteParadoxFile(path, {{"ID", FieldType::Integer}, {"TEXT", FieldType::String, 100}}, 1, rows);
  ASSERT_TRUE(fs::exists(PxPathOf(path)));
  Table t;
  t.SetTableName(path);
  t.Open();
  EXPECT_EQ(t.RecordCount(), 500);
  t.First();
  EXPECT_EQ(t.FieldByName("ID").AsInteger(), 501);
  EXPECT_EQ(t.FieldByName("TEXT").AsString(), "řádek 499");
  ASSERT_TRUE(t.FindKey({int64_t(777)}));
  EXPECT_EQ(t.FieldByName("TEXT").AsString(), "řádek 223");
  EXPECT_EQ(t.PhysicalRecNo(), 777 - 501 + 1);
}

}  // namespace
}  // namespace sulka
