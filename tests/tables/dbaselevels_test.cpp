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

// Names are texts of the table's code page: their lengths are counted there,
// and they are stored in its bytes.
TEST(DbaseLevels, TheNameLengthChoosesTheLayout) {
  struct Case {
    const char* name;
    std::string fieldName;
    int version;  // -1: the table cannot be written
  };
  auto czech = [](int letters) {
    std::string s;
    for (int i = 0; i < letters; ++i) s += i % 2 ? "Ř" : "Č";
    return s;
  };
  const Case cases[] = {
      {"ten characters", "ABCDEFGHIJ", 0x03},
      {"eleven characters", "ABCDEFGHIJK", 0x04},
      {"thirty-one characters", std::string(31, 'N'), 0x04},
      {"thirty-two characters", std::string(32, 'N'), -1},
      {"ten Czech letters", "DŘEVINAČÁS", 0x03},
      {"eleven Czech letters", czech(11), 0x04},
      {"thirty-one Czech letters", czech(31), 0x04},
      {"thirty-two Czech letters", czech(32), -1},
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
    const std::string bytes = Bytes(path);
    EXPECT_EQ(uint8_t(bytes[0]), c.version);
    const std::string stored = Utf8ToCodePage(c.fieldName, CodePage::Win1250);
    EXPECT_EQ(bytes.substr(c.version == 0x03 ? 32 + 32 : 68 + 48, stored.size() + 1), stored + '\0');
    EXPECT_EQ(DbfTable::ReadFields(path)[1].Name, c.fieldName);
    DbfTable back;
    std::string error;
    ASSERT_TRUE(back.Load(path, error)) << error;
    EXPECT_EQ(back.Fields()[1].Name, c.fieldName);
    EXPECT_EQ(back.FieldIndex(c.fieldName), 1);
  }
}

// A table of another code page (its .cpg names it) reads its names in that
// code page, also when it is told the code page after reading; a name asked
// in lower case finds its field.
TEST(DbaseLevels, NamesAreReadInTheTablesCodePage) {
  TempFolder folder;
  for (const char* page : {"1250", "852", "UTF-8"}) {
    SCOPED_TRACE(page);
    DbfTextEncoding enc;
    ASSERT_TRUE(ParseCodePageName(page, enc));
    const std::string path = folder.File(std::string("t") + page + ".dbf");
    {
      DbfTable t;
      t.SetTextEncoding(enc);
      t.SetFields({{"DŘEVINA", 'C', 10, 0}});
      ASSERT_TRUE(t.SetText(t.AppendRecord(), 0, "Smrčina"));
      t.Save(path);
    }
    const std::string stored = enc.Utf8 ? std::string("DŘEVINA") : Utf8ToCodePage("DŘEVINA", enc.Page);
    EXPECT_EQ(Bytes(path).substr(32, stored.size()), stored);
    DbfTable later;
    std::string error;
    ASSERT_TRUE(later.Load(path, error)) << error;
    later.SetTextEncoding(enc);
    EXPECT_EQ(later.FieldIndex("DŘEVINA"), 0);
    EXPECT_EQ(later.FieldIndex("dřevina"), 0);
    EXPECT_EQ(later.GetText(1, later.FieldIndex("DŘEVINA")), "Smrčina");
    // Saved again unchanged, the file is the same.
    const std::string before = Bytes(path);
    later.Save(path);
    EXPECT_EQ(Bytes(path), before);
    std::ofstream(folder.File(std::string("t") + page + ".cpg")) << page;
    EXPECT_EQ(DbfTable::ReadFields(path)[0].Name, "DŘEVINA");
  }
}

// The header's language byte names the code page the texts are written in,
// in both layouts; a code page without such a byte is named by none, and only
// a table of 1250 names the 1250 language driver.
TEST(DbaseLevels, TheHeaderNamesTheTablesCodePage) {
  TempFolder folder;
  const struct {
    const char* page;
    uint8_t language;
  } cases[] = {{"1250", 0xC8}, {"852", 0x64}, {"895", 0x68}, {"ISO-8859-2", 0}, {"UTF-8", 0}};
  for (const auto& c : cases) {
    for (const char* name : {"DRUH", "DRUH_DREVINY_DLOUHY"}) {
      SCOPED_TRACE(std::string(c.page) + " " + name);
      DbfTextEncoding enc;
      ASSERT_TRUE(ParseCodePageName(c.page, enc));
      const std::string path = folder.File("k.dbf");
      DbfTable t;
      t.SetTextEncoding(enc);
      t.SetFields({{name, 'C', 10, 0}});
      ASSERT_TRUE(t.SetText(t.AppendRecord(), 0, "Smrčina"));
      t.Save(path);
      const std::string bytes = Bytes(path);
      EXPECT_EQ(uint8_t(bytes[29]), c.language);
      if (uint8_t(bytes[0]) == 0x04) {
        EXPECT_EQ(bytes.substr(32, 7) == "anczech", c.language == 0xC8) << bytes.substr(32, 7);
      }
    }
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

// A number other writers have no value for is a field of asterisks, a date
// one of eight zeros (GDAL's NULL): each reads as empty, as a field of blanks
// does, through the file and the engine.
TEST(DbaseLevels, FieldsOtherWritersLeaveWithoutAValueReadAsEmpty) {
  struct Case {
    const char* file;
    int rec;
    const char* field;
    const char* text;
  };
  const Case cases[] = {
      {"nulls.dbf", 1, "KOD", "1"},        {"nulls.dbf", 1, "PLOCHA", "2.50"}, {"nulls.dbf", 1, "NAZEV", "Smrk"},
      {"nulls.dbf", 2, "KOD", ""},         {"nulls.dbf", 2, "PLOCHA", ""},     {"nulls.dbf", 2, "NAZEV", "Buk"},
      {"nulldate.dbf", 1, "DATUM", "20261216"}, {"nulldate.dbf", 2, "DATUM", ""}, {"nulldate.dbf", 2, "NAZEV", "Buk"},
  };
  TempFolder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " " + c.field + " of row " + std::to_string(c.rec));
    const std::string path = std::string(SULKA_TEST_DATA_DIR) + "/peer/" + c.file;
    DbfTable t;
    std::string error;
    ASSERT_TRUE(t.Load(path, error)) << error;
    EXPECT_EQ(t.GetText(c.rec, t.FieldIndex(c.field)), c.text);
    const std::string copy = folder.File(c.file);
    if (!std::filesystem::exists(copy)) std::filesystem::copy_file(path, copy);
    Table engine;
    engine.SetTableName(copy);
    engine.ReadOnly = true;
    engine.Open();
    engine.SetRecNo(c.rec);
    EXPECT_EQ(engine.FieldByName(c.field).IsNull(), std::string(c.text).empty());
    if (std::string(c.field) == "DATUM" && c.rec == 1) {
      const TableDate d = engine.FieldByName(c.field).AsDate();
      EXPECT_EQ(d.Year * 10000 + d.Month * 100 + d.Day, 20261216);
    }
    engine.Close();
  }
}

// A level-7 table as dBASE 7 and the engine write it: the given fields and
// rows of raw bytes.
std::string Level7File(const std::vector<DbfField>& fields, const std::vector<std::string>& rows) {
  size_t length = 1;
  for (const DbfField& f : fields) length += f.Width;
  std::string b(68 + 48 * fields.size() + 1, '\0');
  b[0] = 0x04;
  b[4] = char(rows.size());
  b[8] = char(b.size() & 0xFF), b[9] = char(b.size() >> 8);
  b[10] = char(length & 0xFF), b[11] = char(length >> 8);
  for (size_t i = 0; i < fields.size(); ++i) {
    const size_t at = 68 + 48 * i;
    std::memcpy(&b[at], fields[i].Name.data(), fields[i].Name.size());
    b[at + 32] = fields[i].Type;
    b[at + 33] = char(fields[i].Width);
  }
  b.back() = '\x0D';
  for (const std::string& r : rows) b += " " + r;
  return b + "\x1A";
}

std::string BigEndian(uint64_t v, int bytes) {
  std::string b(size_t(bytes), '\0');
  for (int i = bytes - 1; i >= 0; --i, v >>= 8) b[size_t(i)] = char(v & 0xFF);
  return b;
}

// The bytes dBASE 7 keeps a double in: big-endian, the sign bit flipped when
// positive, every bit when negative.
std::string SortableDouble(double v) {
  uint64_t bits = 0;
  std::memcpy(&bits, &v, 8);
  return BigEndian(bits >> 63 ? ~bits : bits ^ (uint64_t(1) << 63), 8);
}

// A time stamp: a plain big-endian double of milliseconds, day 1 being
// 1 January of year 1 (693594 days before 30 December 1899).
std::string TimeStamp(int serialDay, int seconds) {
  const double ms = (693594.0 + serialDay) * 86400000.0 + seconds * 1000.0;
  uint64_t bits = 0;
  std::memcpy(&bits, &ms, 8);
  return BigEndian(bits, 8);
}

// The binary number fields of level 7 read as the numbers and time stamps
// they hold (not as letters of the code page), a field of zero bytes as
// empty, and go back into the file as the same bytes, through the file and
// through the engine; a binary field of the wrong width is a damaged table.
TEST(DbaseLevels, BinaryNumberFieldsOfLevel7ReadAsTheirValues) {
  const std::vector<DbfField> fields = {
      {"CELE", 'I', 4, 0}, {"PORADI", '+', 4, 0}, {"CISLO", 'O', 8, 0}, {"ZMENENO", '@', 8, 0}, {"NAZEV", 'C', 6, 0}};
  const std::string zeros8(8, '\0');
  const std::vector<std::string> raw = {
      BigEndian(0x80000001, 4) + BigEndian(0x80000001, 4) + SortableDouble(2.5) + TimeStamp(46372, 8 * 3600 + 5 * 60) +
          "Smrk  ",
      BigEndian(0x7FFFFFF9, 4) + BigEndian(0x80000002, 4) + SortableDouble(-0.125) + zeros8 + "Buk   ",
      std::string(4, '\0') + BigEndian(0x80000003, 4) + zeros8 + TimeStamp(2, 0) + "      ",
  };
  struct Cell {
    int rec;
    const char* field;
    const char* text;
  };
  const Cell cells[] = {
      {1, "CELE", "1"},     {1, "PORADI", "1"}, {1, "CISLO", "2.5"}, {1, "ZMENENO", "2026-12-16 08:05:00"},
      {2, "CELE", "-7"},    {2, "PORADI", "2"}, {2, "CISLO", "-0.125"}, {2, "ZMENENO", ""},
      {3, "CELE", ""},      {3, "PORADI", "3"}, {3, "CISLO", ""},    {3, "ZMENENO", "1900-01-01 00:00:00"},
  };
  TempFolder folder;
  const std::string path = folder.File("binarni.dbf");
  const std::string bytes = Level7File(fields, raw);
  { std::ofstream(path, std::ios::binary) << bytes; }
  DbfTable t;
  std::string error;
  ASSERT_TRUE(t.Load(path, error)) << error;
  DbfTable again;
  again.SetFields(fields);
  for (size_t i = 0; i < raw.size(); ++i) again.AppendRecord();
  for (const Cell& c : cells) {
    SCOPED_TRACE(std::string(c.field) + " of row " + std::to_string(c.rec));
    EXPECT_EQ(t.GetText(c.rec, t.FieldIndex(c.field)), c.text);
    EXPECT_TRUE(again.SetText(c.rec, again.FieldIndex(c.field), c.text));
  }
  for (int rec = 1; rec <= 3; ++rec) {
    again.SetText(rec, again.FieldIndex("NAZEV"), t.GetText(rec, t.FieldIndex("NAZEV")));
    EXPECT_EQ(again.RowBytes(rec), t.RowBytes(rec)) << "row " << rec << " written back as read";
  }
  EXPECT_FALSE(again.SetText(1, again.FieldIndex("CELE"), "1.5"));
  EXPECT_FALSE(again.SetText(1, again.FieldIndex("CELE"), "3000000000"));
  EXPECT_FALSE(again.SetText(1, again.FieldIndex("ZMENENO"), "2026-02-30 08:00:00"));

  {
    Table engine;
    engine.SetTableName(path);
    engine.Open();
    engine.SetRecNo(1);
    EXPECT_EQ(engine.FieldByName("CELE").AsInteger(), 1);
    EXPECT_DOUBLE_EQ(engine.FieldByName("CISLO").AsFloat(), 2.5);
    const TableDate d = engine.FieldByName("ZMENENO").AsDate();
    EXPECT_EQ(d.Year * 10000 + d.Month * 100 + d.Day, 20261216);
    engine.SetRecNo(2);
    EXPECT_EQ(engine.FieldByName("CELE").AsInteger(), -7);
    EXPECT_TRUE(engine.FieldByName("ZMENENO").IsNull());
    // A row changed through the engine keeps the bytes of its other fields.
    engine.SetRecNo(1);
    engine.Edit();
    engine.FieldByName("NAZEV").SetAsString("Jedle");
    engine.Post();
    engine.Close();
  }
  const std::string written = Bytes(path);
  std::string want = bytes;
  want.replace(68 + 48 * fields.size() + 1 + 1 + 24, 6, "Jedle ");
  EXPECT_EQ(written, want);

  // A binary field whose width is not its type's is no table we can read.
  std::vector<DbfField> wrong = fields;
  wrong[0].Width = 5;
  const std::string bad = folder.File("spatna.dbf");
  { std::ofstream(bad, std::ios::binary) << Level7File(wrong, {std::string(5, '\0') + raw[0].substr(4)}); }
  DbfTable refused;
  EXPECT_FALSE(refused.Load(bad, error));
  EXPECT_NE(error.find("pole CELE typu I má šířku 5 místo 4"), std::string::npos) << error;
}

}  // namespace
}  // namespace sulka
