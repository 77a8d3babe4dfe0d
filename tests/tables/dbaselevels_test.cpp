// dBASE tables in both layouts: the dBASE III one for names of at most 10
// characters, byte for byte as other programs and stored files know it, and
// level 7 for longer names; both read back with their names, types, widths
// and values.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/base/codepage.h"
#include "core/base/exceptions.h"
#include "tables/dbase/dbffile.h"
#include "tables/errors.h"
#include "tables/field.h"
#include "tables/fielddefs.h"
#include "tables/store.h"
#include "tables/table.h"
#include "engine_fixture.h"

namespace sulka {
namespace {

std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

uint16_t Get16(const std::string& b, size_t at) { return uint16_t(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8); }

// A text of 255 characters, one byte each in code page 1250.
std::string WideText() {
  std::string s;
  for (int i = 0; i < 25; ++i) s += "Žluťoučký ";
  return s + "konec";
}

TEST(DbaseLevels, Level7TablesKeepLongNamesWideTextsAndValues) {
  TempFolder folder;
  const std::string path = folder.File("dlouhe.dbf");
  const std::vector<DbfField> fields = {
      {"Puvodni_oznaceni", 'C', 255, 0}, {"N_Zkratka_Dreviny", 'C', 6, 0}, {"Plocha_porostu", 'N', 10, 2},
      {"KOD", 'N', 4, 0},                {"Zalesneno", 'L', 1, 0},          {"Datum_zalozeni", 'D', 8, 0},
      {"Nazev_dlouhy_az_do_31_znaku_abc", 'C', 3, 0},
  };
  struct Row {
    std::vector<std::string> values;  // as set, and as read back
  };
  const Row rows[] = {
      {{WideText(), "SM", "12.50", "1", "T", "20260101", "ano"}},
      {{"Přirozená obnova – Šumava", "BK", "0.05", "9999", "F", "19991231", "ne"}},
      {{"", "", "", "", "?", "", ""}},
  };
  ASSERT_EQ(Utf8ToCodePage(WideText(), CodePage::Win1250).size(), 255u);
  {
    DbfTable t;
    t.SetFields(fields);
    for (const Row& r : rows) {
      const int rec = t.AppendRecord();
      for (size_t i = 0; i < fields.size(); ++i) ASSERT_TRUE(t.SetText(rec, int(i), r.values[i])) << fields[i].Name;
    }
    t.Save(path);
  }
  const std::string bytes = Bytes(path);
  ASSERT_GT(bytes.size(), 68u);
  EXPECT_EQ(uint8_t(bytes[0]), 0x04);
  EXPECT_EQ(Get16(bytes, 8), 68 + 48 * fields.size() + 1);
  EXPECT_EQ(bytes[Get16(bytes, 8) - 1], '\x0D');
  EXPECT_EQ(uint8_t(bytes[29]), 0xC8);  // code page 1250
  EXPECT_STREQ(bytes.c_str() + 32, "anczech");
  EXPECT_EQ(uint8_t(bytes[68 + 33]), 255);  // the first field's width in its one byte

  EXPECT_EQ(DbfTable::ReadFields(path), fields);
  DbfTable back;
  std::string error;
  ASSERT_TRUE(back.Load(path, error)) << error;
  EXPECT_TRUE(back.Level7());
  EXPECT_EQ(back.Fields(), fields);
  ASSERT_EQ(back.RecordCount(), int(std::size(rows)));
  for (int rec = 1; rec <= back.RecordCount(); ++rec)
    for (size_t i = 0; i < fields.size(); ++i) {
      SCOPED_TRACE(fields[i].Name + " row " + std::to_string(rec));
      EXPECT_EQ(back.GetText(rec, int(i)), rows[rec - 1].values[i]);
    }
  EXPECT_EQ(back.FieldIndex("n_zkratka_dreviny"), 1);

  // Saved again unchanged, the file is the same.
  back.Save(path);
  EXPECT_EQ(Bytes(path), bytes);
}

TEST(DbaseLevels, ShortNamedTablesKeepTheDbaseIIILayout) {
  TempFolder folder;
  const std::string path = folder.File("kratke.dbf");
  const std::vector<DbfField> fields = {{"ABCDEFGHIJ", 'C', 255, 0}, {"Plocha", 'N', 8, 2}};
  DbfTable t;
  t.SetFields(fields);
  ASSERT_TRUE(t.SetText(t.AppendRecord(), 1, "3.25"));
  t.Save(path);
  // The layout as it has always been written: a 32-byte header, 32-byte
  // descriptors with the names as given in their first 11 bytes.
  std::string expected(32 + 32 * 2 + 1, '\0');
  const unsigned char head[] = {0x03, 126, 1, 1, 1, 0, 0, 0, 97, 0, 0x08, 0x01};  // rows of 264 bytes
  std::memcpy(&expected[0], head, sizeof head);
  expected[29] = char(0xC8);
  std::memcpy(&expected[32], "ABCDEFGHIJ", 10);
  expected[32 + 11] = 'C';
  expected[32 + 16] = char(255);
  std::memcpy(&expected[64], "Plocha", 6);
  expected[64 + 11] = 'N';
  expected[64 + 16] = 8;
  expected[64 + 17] = 2;
  expected.back() = '\x0D';
  const std::string bytes = Bytes(path);
  ASSERT_EQ(bytes.size(), expected.size() + 264 + 1);
  EXPECT_EQ(bytes.substr(0, expected.size()), expected);
  DbfTable back;
  std::string error;
  ASSERT_TRUE(back.Load(path, error)) << error;
  EXPECT_FALSE(back.Level7());
  EXPECT_EQ(back.Fields(), fields);
  EXPECT_EQ(back.GetText(1, 1), "3.25");
}

TEST(DbaseLevels, TheNameLengthChoosesTheLayout) {
  struct Case {
    const char* name;
    std::string fieldName;
    int version;  // -1: the table cannot be written
  };
  const Case cases[] = {
      {"ten characters", "ABCDEFGHIJ", 0x03},
      {"eleven characters", "ABCDEFGHIJK", 0x04},
      {"thirty-one characters", std::string(31, 'N'), 0x04},
      {"thirty-two characters", std::string(32, 'N'), -1},
  };
  TempFolder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = folder.File(std::string(c.name) + ".dbf");
    DbfTable t;
    t.SetFields({{"KOD", 'N', 4, 0}, {c.fieldName, 'C', 5, 0}});
    if (c.version < 0) {
      EXPECT_THROW(t.Save(path), Exception);
      EXPECT_FALSE(std::filesystem::exists(path));
      continue;
    }
    t.Save(path);
    EXPECT_EQ(uint8_t(Bytes(path)[0]), c.version);
    EXPECT_EQ(DbfTable::ReadFields(path)[1].Name, c.fieldName);
  }
}

TEST(DbaseLevels, TablesTheHeaderCannotDescribeAreRefused) {
  // The header's lengths are 16-bit: a header or row longer than that would
  // be written cut and never read back.
  struct Case {
    const char* name;
    size_t fields;
    std::string prefix;  // of the numbered names
    uint8_t width;
  };
  const Case cases[] = {
      {"dBASE III header", 2047, "F", 1},
      {"level 7 header", 1364, "Dlouhe_jmeno_", 1},
      {"row", 257, "F", 255},
  };
  TempFolder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<DbfField> fields;
    for (size_t i = 0; i < c.fields; ++i) fields.push_back({c.prefix + std::to_string(i), 'C', c.width, 0});
    DbfTable t;
    t.SetFields(fields);
    const std::string path = folder.File("velka.dbf");
    EXPECT_THROW(t.Save(path), Exception);
    EXPECT_FALSE(std::filesystem::exists(path));
    // One field fewer fits.
    fields.pop_back();
    t.SetFields(fields);
    t.Save(path);
    EXPECT_EQ(DbfTable::ReadFields(path).size(), c.fields - 1);
    std::filesystem::remove(path);
  }
}

TEST(DbaseLevels, TheEngineCreatesLevel7TablesForLongNamesAndKeepsFractions) {
  TempFolder folder;
  const std::string path = folder.File("KEV.DBF");
  FieldDefs defs = {{"Puvodni_oznaceni", FieldType::String, 255},
                    {"Cislo_oddeleni", FieldType::Integer},
                    {"Vymera", FieldType::Float},
                    {"Zasoba", FieldType::Float}};  // no width: a Paradox number
  defs[2].Size = 12, defs[2].Decimals = 2;
  {
    Table t;
    t.SetTableName(path);
    t.CreateTable(defs);
    t.Open();
    t.Append();
    t.FieldByName("Puvodni_oznaceni").SetAsString(WideText());
    t.FieldByName("Cislo_oddeleni").SetAsString("42");
    t.FieldByName("Vymera").SetAsString("3.75");
    t.FieldByName("Zasoba").SetAsFloat(0.123456);
    t.Post();
    t.Close();
  }
  EXPECT_EQ(uint8_t(Bytes(path)[0]), 0x04);
  Table t;
  t.SetTableName(path);
  t.ReadOnly = true;
  t.Open();
  ASSERT_EQ(t.Fields().size(), 4u);
  EXPECT_EQ(t.Fields()[0].Name, "Puvodni_oznaceni");
  EXPECT_EQ(t.Fields()[0].Size, 255);
  EXPECT_EQ(t.Fields()[1].Name, "Cislo_oddeleni");
  ASSERT_EQ(t.RecordCount(), 1);
  t.First();
  EXPECT_EQ(t.FieldByName("Puvodni_oznaceni").AsString(), WideText());
  EXPECT_EQ(t.FieldByName("Cislo_oddeleni").AsString(), "42");
  EXPECT_DOUBLE_EQ(t.FieldByName("Vymera").AsFloat(), 3.75);
  EXPECT_DOUBLE_EQ(t.FieldByName("Zasoba").AsFloat(), 0.123456);  // not rounded to a whole number
}

TEST(DbaseLevels, TheEngineRefusesFieldsNoLayoutHolds) {
  struct Case {
    const char* name;
    FieldDef def;
  };
  const Case cases[] = {
      {"name of 32 characters", {std::string(32, 'N'), FieldType::String, 5}},
      {"empty name", {"", FieldType::String, 5}},
      {"text of 256", {"NAZEV", FieldType::String, 256}},
  };
  TempFolder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = folder.File("X.DBF");
    EXPECT_THROW(CreateDbaseFile(path, {c.def}), EDatabaseError);
    EXPECT_FALSE(std::filesystem::exists(path));
  }
}

// A number other writers have no value for is a field of asterisks: it reads
// as empty, as a field of blanks does, through the file and the engine.
TEST(DbaseLevels, NumbersOfAsterisksReadAsEmpty) {
  const std::string path = std::string(SULKA_TEST_DATA_DIR) + "/peer/nulls.dbf";
  DbfTable t;
  std::string error;
  ASSERT_TRUE(t.Load(path, error)) << error;
  struct Case {
    int rec;
    const char* field;
    const char* text;
  };
  const Case cases[] = {
      {1, "KOD", "1"}, {1, "PLOCHA", "2.50"}, {1, "NAZEV", "Smrk"},
      {2, "KOD", ""},  {2, "PLOCHA", ""},     {2, "NAZEV", "Buk"},
  };
  TempFolder folder;
  const std::string copy = folder.File("nulls.dbf");
  std::filesystem::copy_file(path, copy);
  Table engine;
  engine.SetTableName(copy);
  engine.ReadOnly = true;
  engine.Open();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " of row " + std::to_string(c.rec));
    EXPECT_EQ(t.GetText(c.rec, t.FieldIndex(c.field)), c.text);
    engine.SetRecNo(c.rec);
    EXPECT_EQ(engine.FieldByName(c.field).IsNull(), std::string(c.text).empty());
  }
}

}  // namespace
}  // namespace sulka
