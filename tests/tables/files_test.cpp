// What only table files have: damaged files, encrypted Paradox tables,
// local SQL on tables named by path, and real files of other software.

#include <gtest/gtest.h>

#include <filesystem>

#include <fmt/format.h>

#include "core/base/fileio.h"
#include "engine_fixture.h"
#include "tables/errors.h"
#include "tables/field.h"
#include "tables/query.h"
#include "tables/store.h"

namespace sulka {
namespace {

namespace fs = std::filesystem;

void MakeTable(const std::string& path, int rows) {
  Table t;
  t.SetTableName(path);
  t.CreateTable({{"ID", FieldType::Integer, 6}, {"TEXT", FieldType::String, 12}}, {});
  t.Open();
  for (int i = 1; i <= rows; ++i) {
    t.Append();
    t.FieldByName("ID").SetAsInteger(i);
    t.FieldByName("TEXT").SetAsString("řádek");
    t.Post();
  }
}

TEST(TableFiles, ATruncatedFileIsRefusedWithAClearErrorAndLeftUntouched) {
  TempFolder folder;
  for (const char* name : {"CUT.DB", "CUT.DBF"}) {
    const std::string path = folder.File(name);
    MakeTable(path, 200);
    std::string bytes;
    ASSERT_TRUE(ReadFileBytes(path, bytes));
    bytes.resize(bytes.size() - bytes.size() / 3);
    ReplaceFileContents(path, bytes);
    Table t;
    t.SetTableName(path);
    try {
      t.Open();
      ADD_FAILURE() << name << " opened";
    } catch (const EDatabaseError& e) {
      EXPECT_NE(std::string(e.what()).find(name), std::string::npos) << e.what();
    }
    std::string after;
    ASSERT_TRUE(ReadFileBytes(path, after));
    EXPECT_EQ(after, bytes) << name;
  }
}

// A dBASE table cut at a few places is refused with the place where the
// file ends: within the header, within a record, between two records.
TEST(TableFiles, ACutDbaseTableNamesWhereTheFileEnds) {
  TempFolder folder;
  const std::string path = folder.File("CUT.DBF");
  MakeTable(path, 20);
  std::string whole;
  ASSERT_TRUE(ReadFileBytes(path, whole));
  const size_t header = size_t(uint8_t(whole[8])) | size_t(uint8_t(whole[9])) << 8;
  const size_t record = size_t(uint8_t(whole[10])) | size_t(uint8_t(whole[11])) << 8;
  ASSERT_GE(whole.size(), header + 20 * record);
  struct Case {
    size_t size;
    std::string said;
  } cases[] = {
      {20, "chybí hlavička, soubor končí na pozici 20"},
      {header - 5, fmt::format("soubor končí na pozici {} uvnitř hlavičky dlouhé podle jejího začátku {} B",
                               header - 5, header)},
      {header + 4 * record + 3,
       fmt::format("počet záznamů podle hlavičky 20, délka záznamu {} B; soubor však končí na pozici {} uvnitř "
                   "záznamu č. 5 (celých záznamů 4); je useknutý",
                   record, header + 4 * record + 3)},
      {header + 10 * record,
       fmt::format("končí na pozici {} před záznamem č. 11 (celých záznamů 10)", header + 10 * record)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    ReplaceFileContents(path, whole.substr(0, c.size));
    Table t;
    t.SetTableName(path);
    try {
      t.Open();
      ADD_FAILURE() << "opened";
    } catch (const EDatabaseError& e) {
      EXPECT_NE(std::string(e.what()).find(c.said), std::string::npos) << e.what();
    }
  }
}

TEST(TableFiles, FieldsAreFoundByNameInAnyCase) {
  TempFolder folder;
  Table t;
  t.SetTableName(folder.File("JMENA.DB"));
  t.CreateTable({{"Vazba", FieldType::Integer}, {"Poznámka", FieldType::String, 10}, {"ID", FieldType::Integer}});
  t.Open();
  struct Case {
    const char* name;
    int index;  // -1: none
  };
  const Case cases[] = {{"Vazba", 0}, {"VAZBA", 0}, {"vazba", 0}, {"Poznámka", 1}, {"POZNÁMKA", 1},
                        {"poznámka", 1}, {"id", 2}, {"Vazb", -1}, {"VAZBAX", -1}, {"", -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Field* f = t.FindField(c.name);
    if (c.index < 0) {
      EXPECT_EQ(f, nullptr);
    } else {
      ASSERT_NE(f, nullptr);
      EXPECT_EQ(f, &t.FieldAt(c.index));
    }
  }
  t.Close();
  EXPECT_EQ(t.FindField("ID"), nullptr);
}

// Every statement run on a database looks through the open stores: entries of
// tables long closed must not pile up there.
TEST(TableFiles, ClosedTablesLeaveNoEntriesBehind) {
  TempFolder folder;
  Table kept;
  kept.SetTableName(folder.File("KEPT.DB"));
  kept.CreateTable({{"ID", FieldType::Integer}}, {});
  kept.Open();
  for (int i = 0; i < 300; ++i) {
    Table t;
    t.SetTableName(folder.File("T" + std::to_string(i) + ".DB"));
    t.CreateTable({{"ID", FieldType::Integer}}, {});
    t.Open();
  }
  EXPECT_LT(OpenStoreEntries(), 100u);
  EXPECT_TRUE(kept.Active());
  kept.Append();
  kept.FieldByName("ID").SetAsInteger(7);
  kept.Post();
  Table again;
  again.SetTableName(folder.File("KEPT.DB"));
  again.Open();
  EXPECT_EQ(again.RecordCount(), 1);
}

TEST(TableFiles, NullNumbersAndDatesStayNull) {
  TempFolder folder;
  Table t;
  t.SetTableName(folder.File("NULLS.DB"));
  t.CreateTable({{"S", FieldType::SmallInt}, {"I", FieldType::Integer}, {"F", FieldType::Float}, {"D", FieldType::Date},
                 {"B", FieldType::Boolean}, {"T", FieldType::String, 5}});
  t.Open();
  t.Append();
  t.Post();
  t.Close();
  t.Open();
  for (int i = 0; i < t.FieldCount(); ++i) EXPECT_TRUE(t.FieldAt(i).IsNull()) << t.FieldAt(i).FieldName() << "=" << t.FieldAt(i).AsString();
}

TEST(TableFiles, AnEncryptedParadoxTableOpensOnlyWithItsPasswordRegistered) {
  TempFolder folder;
  const std::string path = folder.File("TAJNA.DB");
  WriteParadoxFile(path, {{"ID", FieldType::Integer}, {"NAZEV", FieldType::String, 10}}, 1,
                   {{int64_t(1), std::string("šifra")}}, "heslo1");
  RemoveAllTablePasswords();
  Table t;
  t.SetTableName(path);
  EXPECT_THROW(t.Open(), EDatabaseError);
  AddTablePassword("jine");
  AddTablePassword("heslo1");
  t.Open();
  EXPECT_EQ(t.FieldByName("NAZEV").AsString(), "šifra");
  // Written rows keep the table encrypted.
  t.Append();
  t.FieldByName("ID").SetAsInteger(2);
  t.Post();
  t.Close();
  RemoveTablePassword("heslo1");
  EXPECT_THROW(t.Open(), EDatabaseError);
  AddTablePassword("heslo1");
  t.Open();
  EXPECT_EQ(t.RecordCount(), 2);
  t.Close();
  RemoveAllTablePasswords();
}

TEST(TableFiles, DefaultTablePasswordIsASetting) {
  const std::string before = DefaultTablePassword();
  SetDefaultTablePassword("xy");
  EXPECT_EQ(DefaultTablePassword(), "xy");
  SetDefaultTablePassword(before);
}

TEST(TableFiles, LocalSqlOnTablesNamedByPath) {
  TempFolder folder;
  const std::string path = folder.File("DATA.DB");
  MakeTable(path, 3);
  Query q;
  // Columns added and dropped: the file is rewritten with the new structure.
  q.SetSQLText("ALTER TABLE \"" + path + "\" ADD PROC_HS SMALLINT");
  q.ExecSQL();
  q.SetSQLText("update \"" + path + "\" set PROC_HS = :p where ID >= :id");
  q.SetParam("p", int64_t(40));
  q.SetParam("id", int64_t(2));
  q.ExecSQL();
  EXPECT_EQ(q.RowsAffected(), 2);
  q.ClearParams();
  q.SetSQLText("ALTER TABLE \"" + path + "\" DROP TEXT");
  q.ExecSQL();
  Table t;
  t.SetTableName(path);
  t.Open();
  EXPECT_EQ(t.FindField("TEXT"), nullptr);
  ASSERT_NE(t.FindField("PROC_HS"), nullptr);
  EXPECT_EQ(t.FindField("PROC_HS")->DataType(), FieldType::SmallInt);
  t.Last();
  EXPECT_EQ(t.FieldByName("PROC_HS").AsInteger(), 40);
  t.Close();
  // A table created by path, filled from another one, then counted.
  const std::string made = folder.File("NOVA.DBF");
  q.SetSQLText("CREATE TABLE \"" + made + "\" (KOD INTEGER, JMENO CHAR(15))");
  q.ExecSQL();
  q.SetSQLText("insert into \"" + made + "\" select ID, 'ž' || ID from \"" + path + "\"");
  q.ExecSQL();
  q.SetSQLText("select count(*) as N, max(JMENO) as M from \"" + made + "\"");
  q.Open();
  EXPECT_EQ(q.FieldByName("N").AsInteger(), 3);
  EXPECT_EQ(q.FieldByName("m").AsString(), "ž3");
  q.Close();
  // A text too long for the file's field is refused and the file kept.
  const std::string second = folder.File("DRUHA.DB");
  MakeTable(second, 1);
  for (const std::string& file : {made, second}) {
    q.SetSQLText("update \"" + file + "\" set " + (file == made ? "JMENO" : "TEXT") + " = :t");
    q.SetParam("t", std::string(16, 'x'));
    EXPECT_THROW(q.ExecSQL(), EFieldValueError) << file;
    q.ClearParams();
  }
  // Statements that would drop tables or run a second statement are refused.
  for (std::string bad : {"DROP TABLE \"" + made + "\"", "select 1; delete from \"" + made + "\""}) {
    q.SetSQLText(bad);
    EXPECT_THROW(q.ExecSQL(), EDatabaseError) << bad;
  }
  q.SetSQLText("select * from \"" + folder.File("CHYBI.DB") + "\"");
  EXPECT_THROW(q.Open(), EDatabaseError);
}

// Real dBASE files of other software (see the test data's README).
TEST(TableFiles, RealDbaseFilesReadAsTheirMakersWroteThem) {
  const std::string dir = "/work/shared/testdata/shp/";
  if (!fs::exists(dir + "poly.dbf")) GTEST_SKIP() << "test data missing";
  Table poly;
  poly.SetTableName(dir + "poly.dbf");
  poly.ReadOnly = true;
  poly.Open();
  EXPECT_EQ(poly.RecordCount(), 10);
  // ogrinfo: first feature AREA = 215229.266, EAS_ID = 168, PRFEDEA = 35043411
  EXPECT_NEAR(poly.FieldByName("AREA").AsFloat(), 215229.266, 1e-3);
  EXPECT_EQ(poly.FieldByName("EAS_ID").AsInteger(), 168);
  EXPECT_EQ(poly.FieldByName("PRFEDEA").AsString(), "35043411");
  EXPECT_THROW(poly.Edit(), EDatabaseError);
  // The same letters from an ISO 8859-2 file (named by its .cpg) and a
  // UTF-8 one.
  std::string texts[2];
  int i = 0;
  for (const char* name : {"encoding_88592.dbf", "encodings_utf-8.dbf"}) {
    Table t;
    t.SetTableName(dir + name);
    t.ReadOnly = true;
    t.Open();
    EXPECT_EQ(t.RecordCount(), 18) << name;
    t.SetRecNo(2);
    texts[i++] = t.FieldByName("data").AsString();
  }
  EXPECT_EQ(texts[0], texts[1]);
  EXPECT_NE(texts[0].find("ž"), std::string::npos) << texts[0];
}

}  // namespace
}  // namespace sulka

namespace sulka {
namespace {

TEST(TableFiles, DbaseRecordNumbersCountDeletedRows) {
  TempFolder folder;
  const std::string path = folder.File("CISLA.DBF");
  MakeTable(path, 3);
  Table t;
  t.SetTableName(path);
  t.Open();
  t.SetRecNo(2);
  t.Delete();
  EXPECT_EQ(t.RecordCount(), 2);
  EXPECT_EQ(t.PhysicalRecordCount(), 3);
  t.GotoPhysicalRecNo(3);
  EXPECT_EQ(t.FieldByName("ID").AsInteger(), 3);
  EXPECT_EQ(t.PhysicalRecNo(), 3);
  EXPECT_THROW(t.GotoPhysicalRecNo(2), EDatabaseError);
  EXPECT_THROW(t.GotoPhysicalRecNo(4), EDatabaseError);
  t.Close();
  t.Open();
  EXPECT_EQ(t.RecordCount(), 2);
  EXPECT_EQ(t.PhysicalRecordCount(), 3);
}

}  // namespace
}  // namespace sulka
