// dBASE tables: our own reading and writing, and creation from templates.
#include <gtest/gtest.h>

#include <filesystem>

#include <fmt/format.h>

#include "core/base/fileio.h"
#include "exchange/block/blockelements.h"
#include "exchange/dbf/dbfcreate.h"
#include "tables/dbase/dbffile.h"
#include "exchange_fixture.h"

namespace sulka::testing {
namespace {

class DbfTest : public ExchangeTest {
 protected:
  // The static ReadFields needs only the path, so a created table's structure can be compared
  // without loading a DbfTable first.
  std::vector<DbfField> FieldsOf(const std::string& path) { return DbfTable::ReadFields(path); }
};

// All attempts below go into the same record, so an accepted value stays there as the old value
// for the next attempt on that field. The final file therefore holds the last accepted value of a
// field and not its first.
TEST_F(DbfTest, RowsKeepTheirValues) {
  const std::string path = Folder("a.dbf");
  DbfTable::Create(path, {{"CISLO", 'N', 6, 0}, {"NAZEV", 'C', 12, 0}, {"PLOCHA", 'N', 10, 2},
                          {"LES", 'L', 1, 0}, {"DATUM", 'D', 8, 0}});
  DbfTable t;
  std::string error;
  ASSERT_TRUE(t.Load(path, error)) << error;
  EXPECT_EQ(t.RecordCount(), 0);
  const int rec = t.AppendRecord();
  // `fits` is the expected result of SetText, and `stored` is what GetText must return afterwards.
  // For a refused value, `stored` is the text the field held before the attempt.
  struct Row {
    const char* field;
    const char* value;
    bool fits;
    const char* stored;
  };
  // The order matters: PLOCHA first takes "1,5", kept as "1.50", and the next two refusals must
  // leave that in place. 12345678.5 with two decimals needs 11 characters and the field has 10.
  // Text is treated differently from numbers: "Dlouhý název lesa" is cut to its first 12
  // characters and still counts as accepted. Accented letters count as one character although they
  // take two bytes in UTF-8. The lower-case "nazev" shows that FieldIndex ignores case.
  const Row rows[] = {
      {"CISLO", "12", true, "12"},          {"NAZEV", "Žďárský les", true, "Žďárský les"},
      {"PLOCHA", "1,5", true, "1.50"},      {"PLOCHA", "12345678.5", false, "1.50"},
      {"PLOCHA", "abc", false, "1.50"},     {"LES", "True", true, "T"},
      {"DATUM", "20261212", true, "20261212"}, {"DATUM", "12.12.2026", false, "20261212"},
      {"nazev", "Dlouhý název lesa", true, "Dlouhý název"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.field) + "=" + r.value);
    EXPECT_EQ(t.SetText(rec, t.FieldIndex(r.field), r.value), r.fits);
    EXPECT_EQ(t.GetText(rec, t.FieldIndex(r.field)), r.stored);
  }
  t.Save(path);
  // A second table object is used so that the values come from the file and not from memory.
  // Records are numbered from 1, while field indexes start at 0.
  DbfTable back;
  ASSERT_TRUE(back.Load(path, error));
  EXPECT_EQ(back.RecordCount(), 1);
  EXPECT_EQ(back.GetText(1, back.FieldIndex("NAZEV")), "Dlouhý název");
  EXPECT_EQ(back.GetText(1, back.FieldIndex("PLOCHA")), "1.50");
}

// A saved table is its header, its rows and the end mark, byte for byte,
// however many rows it has: the rows go out in large pieces, and a table
// ending just before, at or after a piece's end must come out whole.
TEST_F(DbfTest, SavedTablesHoldEveryRowByteForByte) {
  // Rows of 201 bytes after a 65-byte header: 5,216 rows fill the first
  // piece of 1 MiB to 95 bytes short, 5,217 go 106 bytes past it.
  for (const int rows : {0, 1, 5'216, 5'217}) {
    SCOPED_TRACE(rows);
    DbfTable t;
    t.SetFields({{"KOD", 'C', 200, 0}});
    // The expected file is put together by hand from the dBASE layout, independently of DbfTable,
    // so an error in Save cannot hide in the expectation. Bytes not set below must be zero in the
    // saved file too.
    std::string expected(32, '\0');
    expected[0] = '\x03';
    // Bytes 1 to 3 are the header's date of last update. They are constants here, so a Save that
    // wrote the current day would break the comparison.
    expected[1] = char(126);
    expected[2] = expected[3] = 1;
    // The row count is stored in four bytes, lowest first: 5,217 is 0x1461, which gives 61 14 00
    // 00.
    for (int i = 0; i < 4; ++i) expected[size_t(4 + i)] = char((uint32_t(rows) >> (8 * i)) & 0xFF);
    // Header length: 32 bytes of header, 32 for the one field descriptor and 1 for the 0x0D that
    // closes the descriptors.
    expected[8] = 65;
    // Record length: one byte for the deletion mark and 200 for KOD.
    expected[10] = char(201);
    expected[29] = char(0xC8);
    // In the field descriptor the name starts at byte 0, the type letter is at 11 and the length
    // at 16.
    std::string field(32, '\0');
    field.replace(0, 3, "KOD");
    field[11] = 'C';
    field[16] = char(200);
    expected += field + "\x0D";
    for (int r = 1; r <= rows; ++r) {
      const std::string value = "r" + std::to_string(r);
      ASSERT_TRUE(t.SetText(t.AppendRecord(), 0, value));
      // The leading space marks a record that is not deleted. The value is then padded with spaces
      // to the full width, so "r1" is followed by 198 of them.
      expected += " " + value + std::string(200 - value.size(), ' ');
    }
    expected += "\x1A";
    const std::string path = Folder("bytes/" + std::to_string(rows) + ".dbf");
    t.Save(path);
    std::string written;
    ASSERT_TRUE(ReadFileBytes(path, written));
    ASSERT_EQ(written.size(), expected.size());
    // Comparing inside EXPECT_TRUE keeps a failure from printing two strings of about a megabyte
    // each, as EXPECT_EQ would.
    EXPECT_TRUE(written == expected);
  }
}

TEST_F(DbfTest, TablesFromTemplates) {
  const std::string dir = Folder("t");
  std::filesystem::create_directories(dir);
  ReplaceFileContents(dir + "/plocha.CRT", "PLOCHA N 12 2\n");
  ReplaceFileContents(dir + "/cislo.CRT", "cislo N 8 0\n");
  ReplaceFileContents(dir + "/male.crt", "PLOCHA N 12 2\n");
  ReplaceFileContents(dir + "/spatne.CRT", "; comment\n\nPLOCHA F 12 2\nNAZEV c 20\n");
  DbfTable::Create(dir + "/tri.DBF", {{"A", 'C', 5, 0}, {"B", 'N', 4, 1}, {"C", 'L', 1, 0}});
  // `found` and `created` are checked apart because a template can be there and still give no
  // table, as the row with the number alone shows.
  struct Row {
    const char* name;
    const char* templ;
    bool created;
    bool found;
    std::vector<DbfField> fields;
  };
  // A text template gets CISLO N 6 0 added after its own fields. If it lists nothing but cislo,
  // whatever the case, no table is made. A .DBF used as a template is copied field for field,
  // without an added CISLO. The extension must be upper-case: male.crt is on the disk and still
  // counts as not found.
  const Row rows[] = {
      {"one field and the number", "plocha.CRT", true, true, {{"PLOCHA", 'N', 12, 2}, {"CISLO", 'N', 6, 0}}},
      {"the number alone", "cislo.CRT", false, true, {}},
      {"lower-case extension", "male.crt", false, false, {}},
      {"a bad type letter", "spatne.CRT", true, true, {{"NAZEV", 'C', 20, 0}, {"CISLO", 'N', 6, 0}}},
      {"structure of a table", "tri.DBF", true, true, {{"A", 'C', 5, 0}, {"B", 'N', 4, 1}, {"C", 'L', 1, 0}}},
      {"no such template", "nic.CRT", false, false, {}},
  };
  int n = 0;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // A new target for each row keeps the check for its existence from seeing a table made by an
    // earlier row.
    const std::string target = dir + "/out" + std::to_string(++n) + ".DBF";
    bool found = false;
    EXPECT_EQ(CreateDBFByTemplate(dir + "/" + r.templ, target, found), r.created);
    EXPECT_EQ(found, r.found);
    EXPECT_EQ(std::filesystem::exists(target), r.created);
    if (r.created) {
      EXPECT_EQ(FieldsOf(target), r.fields);
    }
  }
  // One message for all six rows: the missing template, the lower-case extension and the number
  // alone must stay silent.
  const auto texts = services.ui.Texts();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0], "spatne.CRT: Spatny typ polozky, radek c.3");
}

// However many lines of a template are bad, they make one message naming
// the template: the first ten listed, the rest counted.
TEST_F(DbfTest, BadTemplateLinesMakeOneMessage) {
  struct Case {
    int badLines;
    int listed;
    const char* tail;  // the message's end after the listed lines
  };
  const Case cases[] = {{1, 1, ""}, {3, 3, ""}, {10, 10, ""}, {13, 10, "\r\n… a další chybné řádky: 3"}};
  const std::string dir = Folder("m");
  std::filesystem::create_directories(dir);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.badLines);
    // Messages pile up in the service, so without clearing, the count of one below would fail from
    // the second case on.
    services.ui.Clear();
    std::string text = "NAZEV C 20\n";
    for (int i = 0; i < c.badLines; ++i) text += "X F 1\n";
    const std::string templ = dir + "/vadna" + std::to_string(c.badLines) + ".CRT";
    ReplaceFileContents(templ, text);
    bool found = false;
    EXPECT_TRUE(CreateDBFByTemplate(templ, dir + "/out" + std::to_string(c.badLines) + ".DBF", found));
    std::string expected;
    for (int i = 0; i < c.listed; ++i)
      expected += (i ? "\r\n" : "") + fmt::format("vadna{}.CRT: Spatny typ polozky, radek c.{}", c.badLines, i + 2);
    expected += c.tail;
    const auto texts = services.ui.Texts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0], expected);
  }
}

// A template that is there but cannot be read is reported by its path; a
// missing one creates nothing and says nothing (callers fall back on another).
TEST_F(DbfTest, AnUnreadableTemplateIsReported) {
  const std::string dir = Folder("u");
  // Directories with a template's name exist on the disk but cannot be read as files. kratka.DBF
  // fails in another way: its 3 bytes are less than the 32-byte dBASE header.
  std::filesystem::create_directories(dir + "/slozka.CRT");
  std::filesystem::create_directories(dir + "/slozka.DBF");
  ReplaceFileContents(dir + "/kratka.DBF", "\x03\x7e\x01");
  struct Row {
    const char* templ;
    bool throughTable;  // through the block table's CreateTable
    bool reported;
  };
  const Row rows[] = {
      {"slozka.CRT", false, true}, {"slozka.DBF", false, true}, {"kratka.DBF", false, true},
      {"slozka.CRT", true, true},  {"kratka.DBF", true, true},  {"nic.CRT", false, false},
      {"nic.DBF", true, false},
  };
  int n = 0;
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.templ) + (r.throughTable ? " through the table" : ""));
    services.ui.Clear();
    const std::string templ = dir + "/" + r.templ;
    const std::string target = dir + "/out" + std::to_string(++n) + ".DBF";
    // Starts as true so that the check below proves CreateDBFByTemplate cleared it, even where the
    // template exists but is unreadable.
    bool found = true;
    bool created = false;
    if (r.throughTable) {
      auto* t = new TMavelDBFTable();
      t->SetCreateFileName(templ);
      created = t->CreateTable(target);
      t->Free();
    } else {
      created = CreateDBFByTemplate(templ, target, found);
      EXPECT_FALSE(found);
    }
    EXPECT_FALSE(created);
    EXPECT_FALSE(std::filesystem::exists(target));
    const auto texts = services.ui.Texts();
    // This message carries the full path given by the caller, whereas the messages about bad lines
    // name the template without its folder.
    if (r.reported)
      EXPECT_EQ(texts, std::vector<std::string>{"Problém s vytvořením DBF dle " + templ});
    else
      EXPECT_TRUE(texts.empty());
  }
}

TEST_F(DbfTest, RecreatingKeepsTheOldTableUntilTheNewOneIsWhole) {
  const std::string path = Folder("stara.DBF");
  DbfTable::Create(path, {{"CISLO", 'N', 6, 0}, {"NAZEV", 'C', 10, 0}});
  std::string before;
  ReadFileBytes(path, before);
  // A field the format cannot hold: nothing is written, the old file stays.
  auto* fields = new TOwnerEntity();
  auto* good = new TFieldDefElement();
  // The good field comes first, so the refusal has to cover the whole table even when an earlier
  // field is valid.
  SetFieldDef(good, "CISLO", 'N', 6, 0);
  auto* bad = new TFieldDefElement();
  // The name has 19 characters, and a dBASE field name holds at most 10.
  SetFieldDef(bad, "PRILIS_DLOUHE_JMENO", 'C', 10, 0);
  fields->SetNextElement(good);
  fields->SetNextElement(bad);
  EXPECT_EQ(good->GetSQLType(), "decimal(6,0)");
  EXPECT_FALSE(CreateDBFTable(path, fields));
  std::string after;
  ReadFileBytes(path, after);
  EXPECT_EQ(before, after);
  EXPECT_EQ(services.ui.Texts().size(), 1u);
  fields->Free();
  // The folder may hold nothing but the old table, so a temporary file left behind by the failed
  // creation would fail here. Further files put into this folder by the test would do so as well.
  for (auto& e : std::filesystem::directory_iterator(std::filesystem::path(path).parent_path()))
    EXPECT_EQ(e.path().filename(), "stara.DBF");
}

TEST_F(DbfTest, DamagedTablesAreRefused) {
  const std::string path = Folder("d.DBF");
  DbfTable::Create(path, {{"CISLO", 'N', 6, 0}});
  std::string good;
  ReadFileBytes(path, good);
  struct Row {
    const char* name;
    size_t at;
    char value;
  };
  // Each row changes one header byte. Byte 4 turns the row count from 0 to 5 in a file without
  // rows. Byte 9 is the high byte of the header length, so 65 (0x0041) becomes 0x7F41, or 32,577.
  // Byte 10 is the record length, which must be 7 for a 6-character field and its deletion mark.
  const Row rows[] = {{"rows past the end", 4, 5}, {"header past the end", 9, 0x7F}, {"record length wrong", 10, 9}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // Starting from the good bytes again keeps the damages from adding up.
    std::string bytes = good;
    bytes[r.at] = r.value;
    ReplaceFileContents(path, bytes);
    DbfTable t;
    std::string error;
    EXPECT_FALSE(t.Load(path, error));
    EXPECT_NE(error.find(path), std::string::npos);
  }
  // Twenty bytes are not even a whole header.
  ReplaceFileContents(path, good.substr(0, 20));
  DbfTable t;
  std::string error;
  EXPECT_FALSE(t.Load(path, error));
}

}  // namespace
}  // namespace sulka::testing

namespace sulka::testing {
namespace {

TEST_F(DbfTest, TransferScriptsCopyFieldsAndProperties) {
  const std::string dir = Folder("x");
  std::filesystem::create_directories(dir);
  // Names are upper-cased and the spaces around them dropped. A pair with a star takes its value
  // from a property of an element instead of a field of the source table.
  ReplaceFileContents(dir + "/P0110.TDS",
                      "por  porost\n; poznamka  nic\njedine\n*Druh DRUH\n  plocha   vymera  \n");
  DbfTable::Create(dir + "/src.DBF", {{"CISLO", 'N', 6, 0}, {"POR", 'C', 4, 0}, {"PLOCHA", 'N', 8, 2}});
  DbfTable::Create(dir + "/dst.DBF", {{"CISLO", 'N', 6, 0}, {"POROST", 'C', 4, 0}, {"VYMERA", 'N', 8, 2},
                                      {"DRUH", 'N', 4, 0}, {"POR", 'C', 4, 0}});
  // Both tables get one record with CISLO 1, but only src gets further values, so whatever appears
  // in dst's other fields has been copied there.
  for (const char* name : {"src", "dst"}) {
    DbfTable t;
    std::string error;
    ASSERT_TRUE(t.Load(dir + "/" + name + ".DBF", error));
    const int rec = t.AppendRecord();
    t.SetText(rec, 0, "1");
    if (std::string(name) == "src") {
      t.SetText(rec, 1, "1a");
      t.SetText(rec, 2, "2.5");
    }
    t.Save(dir + "/" + name + ".DBF");
  }
  auto* src = new TMavelDBFTable();
  auto* dst = new TMavelDBFTable();
  ASSERT_TRUE(src->OpenAndLocate(dir + "/src.DBF", 1));
  ASSERT_TRUE(dst->OpenAndLocate(dir + "/dst.DBF", 1));
  dst->SetPropertyText("TransferScript", dir + "/P0110.TDS");
  TMovedItemContainer* script = dst->GetTransferScript();
  ASSERT_NE(script, nullptr);
  // Index 4 lies past the four entries and must give empty names.
  struct Row {
    int i;
    const char* source;
    const char* target;
  };
  // A comment line stays in the list (copying skips it); a single word adds no pair.
  const Row rows[] = {{0, "POR", "POROST"}, {1, ";", "POZNAMKA  NIC"}, {2, "*DRUH", "DRUH"}, {3, "PLOCHA", "VYMERA"},
                      {4, "", ""}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.i);
    EXPECT_EQ(script->SourceName(r.i), r.source);
    EXPECT_EQ(script->TargetName(r.i), r.target);
  }
  // This copies the pairs without a star; DRUH is filled by CopyElementProperties below. With a
  // script set, equal names no longer count, so dst's own POR stays empty although src has one.
  dst->CopyFieldsFrom(src);
  auto* element = new TMavelAreaElement();
  element->Druh = 110;
  dst->CopyElementProperties(element);
  EXPECT_EQ(dst->GetFieldText("POROST"), "1a");
  EXPECT_EQ(dst->GetFieldText("VYMERA"), "2.50");
  EXPECT_EQ(dst->GetFieldText("DRUH"), "110");
  EXPECT_EQ(dst->GetFieldText("POR"), "");
  // Without a script every field of the same name but CISLO.
  auto* plain = new TMavelDBFTable();
  ASSERT_TRUE(plain->OpenAndLocate(dir + "/dst.DBF", 1));
  plain->CopyFieldsFrom(src);
  EXPECT_EQ(plain->GetFieldText("POR"), "1a");
  EXPECT_EQ(plain->GetFieldText("CISLO"), "1");
  // The casts give the list a single element type, which the loop needs because the pointers are
  // of two classes.
  for (TElement* e : {static_cast<TElement*>(src), static_cast<TElement*>(dst), static_cast<TElement*>(plain),
                      static_cast<TElement*>(element)})
    e->Free();
}

}  // namespace
}  // namespace sulka::testing
