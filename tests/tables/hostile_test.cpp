// Damaged and hostile Paradox tables (each case also a seed of the table
// engine's fuzz target, tests/fuzz/seeds/tables), memo, BLOB and BCD fields
// written and read back, and dates and times outside their ranges.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>

#include "core/base/fileio.h"
#include "engine_fixture.h"
#include "platform/ui.h"
#include "tables/errors.h"
#include "tables/field.h"
#include "tables/query.h"
#include "tables/store.h"
#include "tables/tablefiles.h"

namespace sulka {
namespace {

namespace fs = std::filesystem;

const std::string kUnit = std::string(SULKA_SOURCE_DIR) + "/data/samples/kev98/ZDROJ/";

void PutLE(std::string& b, size_t at, int n, uint32_t v) {
  for (int i = 0; i < n; ++i, v >>= 8) b[at + size_t(i)] = char(v & 0xFF);
}

uint32_t GetLE(const std::string& b, size_t at, int n) {
  uint32_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[at + size_t(i)]);
  return v;
}

std::string Copy(const TempFolder& folder, const std::string& name) {
  const std::string path = folder.File(name);
  fs::copy_file(kUnit + name, path, fs::copy_options::overwrite_existing);
  return path;
}

struct DamageCase {
  const char* what;
  const char* table;  // of the sample unit
  std::function<void(std::string&)> damage;
  const char* message;  // a part of the refusal
  // A part of the refusal of the layout's reading, which asks for no
  // password (when other than the above).
  const char* layoutMessage = nullptr;
};

// The header of a Paradox table: record size at 0, header size at 2, the
// blocks' count at 12 and first block at 14; each data block starts with
// its next block's number.
TEST(HostileTables, ADamagedTableIsRefusedBeforeAnyRecordIsReadAndStaysAsItWas) {
  const DamageCase cases[] = {
      {"field lengths add up to more than a record", "POR_POZN.DB",
       [](std::string& b) { PutLE(b, 0, 2, GetLE(b, 0, 2) - 5); }, "je poškozená: délky polí"},
      {"a data block linking to itself", "NAVRH.DB",
       [](std::string& b) { PutLE(b, GetLE(b, 2, 2), 2, 1); }, "je poškozená: řetěz bloků se vrací"},
      {"the second block linking back to the first", "NAVRH.DB",
       [](std::string& b) {
         const size_t header = GetLE(b, 2, 2), block = size_t(b[5]) * 0x400;
         PutLE(b, header, 2, 2);
         PutLE(b, header + block, 2, 1);
       },
       "je poškozená: řetěz bloků se vrací"},
      {"a block link past the file", "POROST.DB", [](std::string& b) { PutLE(b, GetLE(b, 2, 2), 2, 40); },
       "je poškozená: blok 1 odkazuje na blok 40"},
      {"the first block past the file", "POROST.DB", [](std::string& b) { PutLE(b, 14, 2, 7); },
       "je poškozená: první nebo poslední blok"},
      {"one changed byte of the encryption field", "POR_POZN.DB", [](std::string& b) { b[0x25] ^= 1; },
       "je chráněná heslem", "je poškozená: blok 1"},
      {"one changed byte of the second encryption field", "ETAZ.DB", [](std::string& b) { b[0x5C] ^= 0x40; },
       "je chráněná heslem", "je poškozená: blok 1"},
      {"a negative count of fields", "DILEC.DB", [](std::string& b) { PutLE(b, 0x21, 2, 0xFFF0); },
       "je poškozená: hlavička udává -16 polí"},
      {"a field of unknown type", "DILEC.DB", [](std::string& b) { b[0x78] = 0x33; }, "je poškozená: pole 1 má neznámý typ"},
      {"the last field, an integer, one byte long, the record shorter by its other bytes", "POR_POZN.DB",
       [](std::string& b) {
         b[0x7F] = 1;
         PutLE(b, 0, 2, GetLE(b, 0, 2) - 3);
       },
       "je poškozená: pole 4 má neznámý typ 4 nebo délku 1"},
      {"a header longer than the file", "ID.DB", [](std::string& b) { PutLE(b, 2, 2, 0xF000); },
       "je poškozená: hlavička udává délku"},
      {"more records than the blocks hold", "ID.DB", [](std::string& b) { PutLE(b, 6, 4, 100000); },
       "je poškozená: hlavička udává 100000 záznamů"},
      {"a block counting more records than fit", "ID.DB", [](std::string& b) { PutLE(b, GetLE(b, 2, 2) + 4, 2, 0x7FF0); },
       "víc záznamů, než se do něj vejde"},
  };
  for (const DamageCase& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    const std::string path = Copy(folder, c.table);
    std::string bytes;
    ASSERT_TRUE(ReadFileBytes(path, bytes));
    c.damage(bytes);
    ReplaceFileContents(path, bytes);
    for (bool layoutOnly : {false, true}) {
      try {
        if (layoutOnly) {
          ReadTableLayout(path);
        } else {
          Table t;
          t.SetTableName(path);
          t.Open();
          // A post must never reach a damaged file either.
          t.Append();
          t.Post();
          t.Close();
        }
        ADD_FAILURE() << "opened";
      } catch (const EDatabaseError& e) {
        const char* message = layoutOnly && c.layoutMessage ? c.layoutMessage : c.message;
        EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find(c.table), std::string::npos) << e.what();
      }
    }
    std::string after;
    ASSERT_TRUE(ReadFileBytes(path, after));
    EXPECT_EQ(after, bytes);
  }
}

// The unit's tables with a memo file beside them open as they do without.
TEST(HostileTables, AMemoFileBesideATableIsNoDanger) {
  const std::string pages[] = {std::string(), std::string(4096, '\0'), std::string(70000, '\x03'),
                               std::string("\x00\x01\x00", 3) + std::string(9000, '\xFF')};
  for (const std::string& mb : pages) {
    TempFolder folder;
    const std::string path = Copy(folder, "POR_POZN.DB");
    ReplaceFileContents(folder.File("POR_POZN.MB"), mb);
    Table t;
    t.SetTableName(path);
    t.Open();
    EXPECT_EQ(t.RecordCount(), 5);
    EXPECT_FALSE(t.FieldByName("POZNAMKA").AsString().empty());
  }
}

std::unique_ptr<Table> MemoTable(const std::string& path) {
  auto t = std::make_unique<Table>();
  t->SetTableName(path);
  t->CreateTable({{"ID", FieldType::Integer}, {"POZN", FieldType::Memo, 20}, {"CENA", FieldType::Bcd, 0, 2}}, {});
  t->Open();
  return t;
}

std::string Repeat(const std::string& s, size_t n) {
  std::string out;
  for (size_t i = 0; i < n; ++i) out += s;
  return out;
}

TEST(HostileTables, MemosAndBcdNumbersAreWrittenAndReadBack) {
  TempFolder folder;
  const std::string path = folder.File("POZN.DB");
  struct Row {
    const char* what;
    std::string memo;
    TableValue price;
  };
  const Row rows[] = {
      {"empty", "", TableValue{}},
      {"within the record", "krátká", 12.34},
      {"just past the record", "dvanáct znak", -5.5},
      {"a block of small values", Repeat("Porost je řídký, ", 20), 0.0},
      {"a block of its own", Repeat("Žluťoučký kůň úpěl ďábelské ódy. ", 200), 123456789.01},
      {"many small values", Repeat("x", 100), -0.01},
  };
  {
    auto t = MemoTable(path);
    for (int k = 0; k < 3; ++k)  // more values than one block of small ones takes
      for (size_t i = 0; i < std::size(rows); ++i) {
        t->Append();
        t->FieldByName("ID").SetAsInteger(int(k * 10 + i));
        if (!rows[i].memo.empty()) t->FieldByName("POZN").SetAsString(rows[i].memo);
        if (!IsNull(rows[i].price)) t->FieldByName("CENA").SetAsFloat(std::get<double>(rows[i].price));
        t->Post();
      }
    t->Close();
  }
  EXPECT_TRUE(fs::exists(folder.File("POZN.MB")));
  Table t;
  t.SetTableName(path);
  t.Open();
  ASSERT_EQ(t.RecordCount(), int(3 * std::size(rows)));
  t.First();
  for (int k = 0; k < 3; ++k)
    for (const Row& r : rows) {
      SCOPED_TRACE(r.what);
      EXPECT_EQ(t.FieldByName("POZN").AsString(), r.memo);
      EXPECT_EQ(t.FieldByName("CENA").IsNull(), IsNull(r.price));
      if (!IsNull(r.price)) {
        EXPECT_DOUBLE_EQ(t.FieldByName("CENA").AsFloat(), std::get<double>(r.price));
      }
      t.Next();
    }
  // A changed memo is added to the memo file; the others keep their place.
  const uintmax_t before = fs::file_size(folder.File("POZN.MB"));
  t.First();
  t.Edit();
  t.FieldByName("POZN").SetAsString(Repeat("nová poznámka ", 10));
  t.Post();
  t.Next();
  t.Edit();
  t.FieldByName("CENA").SetAsFloat(7.25);
  t.Post();
  t.Close();
  EXPECT_LE(fs::file_size(folder.File("POZN.MB")), before + 4096);
  t.Open();
  t.First();
  EXPECT_EQ(t.FieldByName("POZN").AsString(), Repeat("nová poznámka ", 10));
  t.Next();
  EXPECT_EQ(t.FieldByName("POZN").AsString(), rows[1].memo);
  EXPECT_DOUBLE_EQ(t.FieldByName("CENA").AsFloat(), 7.25);
  for (int i = 2; i < int(std::size(rows)); ++i) {
    t.Next();
    EXPECT_EQ(t.FieldByName("POZN").AsString(), rows[i].memo) << rows[i].what;
  }
}

// A memo table pxlib wrote (with its memo file): values within the record,
// in blocks of small values and in blocks of their own.
TEST(HostileTables, AMemoTableWrittenByPxlibReadsWhole) {
  std::string seed;
  ASSERT_TRUE(ReadFileBytes(std::string(SULKA_SOURCE_DIR) + "/tests/fuzz/seeds/tables/memos-written-by-pxlib", seed));
  const size_t cut = seed.find("\n==\n");
  ASSERT_NE(cut, std::string::npos);
  TempFolder folder;
  ReplaceFileContents(folder.File("P.DB"), seed.substr(0, cut));
  ReplaceFileContents(folder.File("P.MB"), seed.substr(cut + 4));
  Table t;
  t.SetTableName(folder.File("P.DB"));
  t.Open();
  const size_t lengths[] = {0, 5, 10, 11, 100, 2048, 2049, 5000, 300};
  ASSERT_EQ(t.RecordCount(), int(std::size(lengths)));
  int i = 0;
  for (t.First(); !t.Eof(); t.Next(), ++i) {
    std::string want;
    for (size_t k = 0; k < lengths[i]; ++k) want += char('a' + (k + size_t(i)) % 26);
    EXPECT_EQ(t.FieldByName("POZN").AsString(), want) << "row " << i;
  }
  // Written back with a row fewer: the table is written whole, its memos
  // pointing where they were.
  t.First();
  t.Next();
  t.Delete();
  t.Close();
  t.Open();
  ASSERT_EQ(t.RecordCount(), int(std::size(lengths)) - 1);
  i = 0;
  for (t.First(); !t.Eof(); t.Next(), ++i) {
    const int row = i == 0 ? 0 : i + 1;
    std::string want;
    for (size_t k = 0; k < lengths[row]; ++k) want += char('a' + (k + size_t(row)) % 26);
    EXPECT_EQ(t.FieldByName("POZN").AsString(), want) << "row " << row;
  }
}

TEST(HostileTables, ABcdNumberTooLongForItsFieldIsRefused) {
  TempFolder folder;
  auto t = MemoTable(folder.File("BCD.DB"));
  t->Append();
  EXPECT_THROW(t->FieldByName("CENA").SetAsFloat(1e35), EFieldValueError);
}

// A record's memo pointing where the memo file has no value.
TEST(HostileTables, AMemoThatCannotBeReadIsEmptyReportedOnceAndTheTableNotWritten) {
  TempFolder folder;
  const std::string path = folder.File("POZN.DB");
  {
    auto t = MemoTable(path);
    for (int i = 0; i < 3; ++i) {
      t->Append();
      t->FieldByName("ID").SetAsInteger(i);
      t->FieldByName("POZN").SetAsString(Repeat("dlouhá poznámka ", 5 + i));
      t->Post();
    }
  }
  std::string mb;
  ASSERT_TRUE(ReadFileBytes(folder.File("POZN.MB"), mb));
  const std::string kept = mb;
  mb.resize(4096);  // the values' block cut off
  ReplaceFileContents(folder.File("POZN.MB"), mb);
  std::string db;
  ASSERT_TRUE(ReadFileBytes(path, db));
  std::vector<ReportItem> reports;
  Table t;
  t.SetTableName(path);
  {
    ReportScope scope;
    t.Open();
    reports = scope.Take();
  }
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_NE(reports[0].text.find("3 hodnot poznámek"), std::string::npos) << reports[0].text;
  EXPECT_EQ(t.RecordCount(), 3);
  EXPECT_TRUE(t.FieldByName("POZN").IsNull());
  EXPECT_EQ(t.FieldByName("ID").AsInteger(), 0);
  t.Edit();
  EXPECT_THROW(
      {
        t.FieldByName("ID").SetAsInteger(9);
        t.Post();
      },
      EDatabaseError);
  t.Cancel();
  t.Close();
  std::string after;
  ASSERT_TRUE(ReadFileBytes(path, after));
  EXPECT_EQ(after, db);
}

// Milliseconds of a day from a text; anything not a time of day refused.
TEST(HostileTables, TimeTextsAreTimesOfDay) {
  const FieldDef time{"CAS", FieldType::Time};
  struct Case {
    const char* text;
    int64_t ms;  // -1: refused
  };
  const Case cases[] = {{"12:30", 45000000},     {"0:00", 0},           {"23:59:59", 86399000}, {"12:30:00.5", 45000500},
                        {"999999:00", -1},       {"24:00", -1},         {"12:60", -1},          {"12", -1},
                        {"12:30:00:00", -1},     {"-1:00", -1},         {"2147483647:00", -1},  {"1:2:3x", -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    if (c.ms < 0) {
      EXPECT_THROW(TextToFieldValue(time, c.text, "T"), EFieldValueError);
    } else {
      EXPECT_EQ(std::get<int64_t>(TextToFieldValue(time, c.text, "T")), c.ms);
    }
  }
  const FieldDef stamp{"KDY", FieldType::DateTime};
  EXPECT_THROW(TextToFieldValue(stamp, "1.2.2020 999999:00", "T"), EFieldValueError);
}

TEST(HostileTables, AnSqliteTimeOutsideTheDayIsEmptyWithOneReport) {
  TempFolder folder;
  Database db("HOSTDB");
  db.SetDriverName("SQLITE");
  db.Params().push_back("DATABASE=" + folder.File("t.sqlite"));
  db.Connect();
  {
    Query q;
    q.SetDatabaseName("HOSTDB");
    q.SQL().push_back("CREATE TABLE casy (ID INTEGER, CAS TIME)");
    q.ExecSQL();
    q.SQL().clear();
    q.SQL().push_back("INSERT INTO casy VALUES (1, '999999:00'), (2, '12:30'), (3, '25:00')");
    q.ExecSQL();
  }
  Table t;
  t.SetDatabaseName("HOSTDB");
  t.SetTableName("casy");
  std::vector<ReportItem> reports;
  {
    ReportScope scope;
    t.Open();
    reports = scope.Take();
  }
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_NE(reports[0].text.find("2 hodnot"), std::string::npos) << reports[0].text;
  t.First();
  EXPECT_TRUE(t.FieldByName("CAS").IsNull());
  t.Next();
  EXPECT_EQ(t.FieldByName("CAS").AsInteger(), 45000000);
  t.Next();
  EXPECT_TRUE(t.FieldByName("CAS").IsNull());
}

// A timestamp or date far outside the calendar in a Paradox record.
TEST(HostileTables, AParadoxDateOutsideTheCalendarIsEmptyWithOneReport) {
  TempFolder folder;
  const std::string path = folder.File("KDY.DB");
  WriteParadoxFile(path, {{"ID", FieldType::Integer}, {"KDY", FieldType::DateTime}, {"DEN", FieldType::Date}}, 0,
                   {{int64_t(1), TableDateTime{738000.5}, TableDate{2020, 2, 1}},
                    {int64_t(2), TableDateTime{738000.5}, TableDate{2020, 2, 1}}});
  std::string bytes;
  ASSERT_TRUE(ReadFileBytes(path, bytes));
  const size_t first = GetLE(bytes, 2, 2) + 6, record = GetLE(bytes, 0, 2);
  // 1e300 ms, and day 2^31 - 1.
  double huge = 1e300;
  uint64_t bits;
  std::memcpy(&bits, &huge, 8);
  bits |= 0x8000000000000000ull;
  for (int i = 0; i < 8; ++i) bytes[first + 4 + size_t(i)] = char((bits >> (56 - 8 * i)) & 0xFF);
  const char maxDay[4] = {'\xFF', '\xFF', '\xFF', '\xFF'};
  std::memcpy(&bytes[first + record + 12], maxDay, 4);
  ReplaceFileContents(path, bytes);
  std::vector<ReportItem> reports;
  Table t;
  t.SetTableName(path);
  {
    ReportScope scope;
    t.Open();
    EXPECT_EQ(t.FieldByName("KDY").AsString(), "");
    reports = scope.Take();
  }
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_NE(reports[0].text.find("2 hodnot data nebo času"), std::string::npos) << reports[0].text;
  t.First();
  EXPECT_TRUE(t.FieldByName("KDY").IsNull());
  EXPECT_FALSE(t.FieldByName("DEN").IsNull());
  t.Next();
  EXPECT_FALSE(t.FieldByName("KDY").IsNull());
  EXPECT_TRUE(t.FieldByName("DEN").IsNull());
}

}  // namespace
}  // namespace sulka
