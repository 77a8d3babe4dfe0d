// The registry's exchange file read record by record: fields and their
// quoting, the code page, continued lines, block columns, and the damaged
// records a run reports once.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "exchange/readerdiagnostics.h"
#include "exchange/vfk/vfkfile.h"
#include "support/platform/headlessservices.h"

namespace sulka::testing {
namespace {

// Writes small exchange files byte by byte, reads them back through VfkFile and checks the
// records, the column values and the damage reported. VfkFile yields one record per Next;
// definitions go to VfkBlocks::Define and data rows to Take, after which the current row's columns
// can be asked for by name. A definition has to come before the rows of its block. The tests of
// the fixture share one path, which each Write overwrites and TearDown removes.
class VfkFileTest : public ::testing::Test {
 protected:
  // Removing a file that was never written is no error, so a test may skip Write.
  void TearDown() override { std::filesystem::remove(path); }
  // The bytes as the registry writes them (code page bytes, CR LF).
  const std::string& Write(const std::string& bytes) {
    // Binary mode keeps CR LF and the code page bytes as given. The temporary stream closes at the
    // end of the statement, so the bytes are on disk before a reader opens the path.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  std::vector<VfkRecord> ReadAll() {
    VfkFile file(path, &diagnostics);
    std::vector<VfkRecord> all;
    VfkRecord r;
    while (file.Next(r)) all.push_back(r);
    // Running out of records must also mean that the whole file was consumed, not that reading
    // stopped early.
    EXPECT_EQ(file.Position(), file.Size());
    return all;
  }
  // The process number keeps test processes running side by side from overwriting each other's
  // file.
  std::string path = (std::filesystem::temp_directory_path() / ("sulka_vfk_" + std::to_string(::getpid()) + ".vfk")).string();
  ReaderDiagnostics diagnostics;
};

// The fields' bytes are ISO 8859-2: "í" 0xED, "ř" 0xF8, "á" 0xE1.
TEST(VfkFields, QuotingAndSeparators) {
  struct Row {
    const char* name;
    const char* text;
    bool ok;
    std::vector<std::string> values;
    std::vector<bool> quoted;
  };
  // A separator ends a field only outside quotes, and ";;" followed by an empty quoted pair makes
  // three fields of which just the last counts as quoted. Empty text is still one empty field. The
  // literal with 0xF8 is split in two because the "e" after it would be read as a further hex
  // digit.
  const Row rows[] = {
      {"plain and quoted", "1;\"Lesn\xED\";2.5", true, {"1", "Lesní", "2.5"}, {false, true, false}},
      {"separator inside quotes", "\"a;b\";7", true, {"a;b", "7"}, {true, false}},
      {"doubled quote", "\"\xF8" "ekl \"\"ne\"\"\"", true, {"řekl \"ne\""}, {true}},
      {"empty fields", ";;\"\"", true, {"", "", ""}, {false, false, true}},
      {"nothing", "", true, {""}, {false}},
      {"no closing quote", "1;\"abc", false, {}, {}},
      {"text after the closing quote", "\"abc\"x;1", false, {}, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<VfkField> fields;
    ASSERT_EQ(VfkFile::SplitFields(row.text, CodePage::Iso88592, fields), row.ok);
    if (!row.ok) continue;
    ASSERT_EQ(fields.size(), row.values.size());
    for (size_t i = 0; i < fields.size(); ++i) {
      EXPECT_EQ(fields[i].value, row.values[i]) << i;
      EXPECT_EQ(fields[i].quoted, row.quoted[i]) << i;
    }
  }
}

// "š" is 0xB9 in ISO 8859-2 and 0x9A in code page 1250; a file without the
// code page record is read as ISO 8859-2, as the registry writes by default.
TEST_F(VfkFileTest, TextsTurnIntoUtf8FromTheFilesCodePage) {
  struct Row {
    const char* name;
    std::string header;
    std::string bytes;
    size_t damaged;
  };
  // An unknown code page counts as one damaged record, but the reading goes on as ISO 8859-2, so
  // the name still comes out right.
  const Row rows[] = {
      {"ISO 8859-2", "&HCODEPAGE;\"WE8ISO8859P2\"\r\n", "\xB9", 0},
      {"1250", "&HCODEPAGE;\"EE8MSWIN1250\"\r\n", "\x9A", 0},
      {"no code page record", "", "\xB9", 0},
      {"unknown code page", "&HCODEPAGE;\"UTF8\"\r\n", "\xB9", 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ScopedHeadlessServices services;
    ReaderDiagnostics d;
    Write(row.header + "&BOPSUB;ID N30;JMENO T100\r\n&DOPSUB;1;\"Pe" + row.bytes + "ek\"\r\n&K\r\n");
    VfkFile file(path, &d);
    VfkBlocks blocks;
    VfkRecord r;
    std::string name;
    while (file.Next(r)) {
      if (r.kind == VfkRecord::Kind::Definition) blocks.Define(r);
      // The name is set only from a row that Take accepts; a refused row would leave it empty and
      // fail the comparison below.
      if (r.kind == VfkRecord::Kind::Data && blocks.Take(r, path)) name = blocks.Text("JMENO");
    }
    EXPECT_EQ(name, "Pešek");
    EXPECT_EQ(d.Total(), row.damaged);
  }
}

TEST_F(VfkFileTest, RecordsContinuedLinesAndLineNumbers) {
  Write("&HVERZE;\"5.0\"\r\n"
        "poznámka bez ampersandu\r\n"
        "&BPAR;ID N30;KMENOVE_CISLO_PAR N5;POZNAMKA T200\r\n"
        "&DPAR;1;45;\"prvn\xED \xA4\r\n"
        "a druh\xE1\"\r\n"
        "&XNEZNAMY;1\r\n"
        "&;\r\n"
        "&DPAR;2;46\n"
        "&K");
  const std::vector<VfkRecord> all = ReadAll();
  ASSERT_EQ(all.size(), 5u);
  EXPECT_EQ(all[0].kind, VfkRecord::Kind::Header);
  EXPECT_EQ(all[0].block, "VERZE");
  EXPECT_EQ(all[1].kind, VfkRecord::Kind::Definition);
  EXPECT_EQ(all[1].line, 3);
  EXPECT_EQ(all[2].kind, VfkRecord::Kind::Data);
  EXPECT_EQ(all[2].line, 4);
  ASSERT_EQ(all[2].fields.size(), 3u);
  // The join drops the 0xA4 and the line end but keeps the space before them.
  EXPECT_EQ(all[2].fields[2].value, "první a druhá");
  // Two lines of the continued record and two skipped ones lie between: 4 + 2 + 2 = 8.
  EXPECT_EQ(all[3].line, 8);
  EXPECT_EQ(all[4].kind, VfkRecord::Kind::End);
  EXPECT_EQ(diagnostics.Total(), 0u);
}

// A short row reads its missing columns as empty, not as the row before
// left them; fields beyond the columns are dropped.
TEST_F(VfkFileTest, ColumnsOfTheCurrentRow) {
  Write("&BPAR;ID N30;KMENOVE_CISLO_PAR N5;VYMERA_PARCELY N9.2;NAZEV T10\r\n"
        "&DPAR;7;45;12345.5;\"Pole\";navíc\r\n"
        "&DPAR;8\r\n");
  VfkFile file(path, &diagnostics);
  VfkBlocks blocks(&diagnostics);
  VfkRecord r;
  ASSERT_TRUE(file.Next(r));
  blocks.Define(r);
  ASSERT_EQ(blocks.Columns("PAR")->size(), 4u);
  // The column's name is the part before the space; the type "N9.2" is cut off.
  EXPECT_EQ(blocks.Columns("PAR")->at(2), "VYMERA_PARCELY");
  ASSERT_TRUE(file.Next(r));
  // The row has five fields for four columns, and Take accepts it all the same.
  ASSERT_TRUE(blocks.Take(r, path));
  EXPECT_EQ(blocks.Value("ID"), "7");
  EXPECT_EQ(blocks.Int("KMENOVE_CISLO_PAR"), 45);
  EXPECT_DOUBLE_EQ(blocks.Number("VYMERA_PARCELY"), 12345.5);
  EXPECT_EQ(blocks.Text("NAZEV"), "Pole");
  // Value gives a field whether quoted or not, Text only a quoted one.
  EXPECT_EQ(blocks.Text("ID"), "") << "an unquoted field is no text";
  EXPECT_EQ(blocks.Value("NEZNAMY"), "");
  ASSERT_TRUE(file.Next(r));
  ASSERT_TRUE(blocks.Take(r, path));
  EXPECT_EQ(blocks.Value("ID"), "8");
  // The row has one field, so the 45 of the row before must not show through.
  EXPECT_EQ(blocks.Int("KMENOVE_CISLO_PAR"), 0);
  EXPECT_EQ(blocks.Text("NAZEV"), "");
  EXPECT_FALSE(file.Next(r));
}

TEST(VfkNumbers, WhatIsNoNumberReadsAsZero) {
  struct Row {
    const char* field;
    int32_t integer;
    double number;
  };
  // Int takes whole numbers within 32 bits: 99999999999 is above 2147483647 and gives 0, while
  // Number still holds it. Number accepts a decimal comma, so "3,25" is 3.25, but "1e400" exceeds
  // the range of a double and gives 0. Quotes do not stop a field from being read as a number.
  const Row rows[] = {
      {"12", 12, 12},          {"-1094813.57", 0, -1094813.57}, {"3,25", 0, 3.25}, {"", 0, 0},
      {"nan", 0, 0},           {"inf", 0, 0},                   {"1e400", 0, 0},  {"99999999999", 0, 99999999999.0},
      {"\"12\"", 12, 12},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.field);
    VfkRecord def;
    def.block = "X";
    // The definition is built by hand in the form a file gives it, name and type in one unquoted
    // field.
    def.fields = {{"A N10", false}};
    VfkBlocks blocks;
    blocks.Define(def);
    VfkRecord data;
    data.block = "X";
    ASSERT_TRUE(VfkFile::SplitFields(row.field, CodePage::Iso88592, data.fields));
    ASSERT_TRUE(blocks.Take(data, "x"));
    EXPECT_EQ(blocks.Int("A"), row.integer);
    EXPECT_DOUBLE_EQ(blocks.Number("A"), row.number);
  }
}

// Damaged records are skipped, each with the file and its line; the run
// reports them once.
TEST_F(VfkFileTest, DamagedRecordsAreSkippedAndReportedOnce) {
  ScopedHeadlessServices services;
  // The quoted text alone has the full permitted length, so the record's start and quotes push it
  // over.
  const std::string endless = "&DPAR;1;\"" + std::string(VfkFile::kMaxRecordBytes, 'x') + "\"\r\n";
  std::string continued = "&DPAR;2;\"a\xA4\r\n";
  // Each line is short; only the joined record passes the limit. One opening line, 5000 of these
  // and a closing one make 5002 lines, 6 to 5007.
  for (int i = 0; i < 5000; ++i) continued += std::string(40, 'y') + "\xA4\r\n";
  continued += "z\"\r\n";
  Write("&DVLA;1;2;3\r\n"                                  // line 1: before its definition
        "&DVLA;4;5;6\r\n"                                  // line 2: the same block, not reported again
        "&BPAR;ID N30;POZNAMKA T200\r\n"                   // line 3
        "&DPAR;9;\"bez konce\r\n"                          // line 4: no closing quote
        + endless +                                        // line 5: longer than a record
        continued +                                        // lines 6..5007: continued beyond the limit
        "&DPAR;10;\"dobrý\"\r\n&K\r\n");
  std::vector<std::string> kept;
  std::vector<std::string> ids;
  {
    // The run lives in an inner block so that it has ended before the shown message is checked
    // below.
    ReaderRun run(diagnostics, path);
    VfkFile file(path, &diagnostics);
    VfkBlocks blocks(&diagnostics);
    VfkRecord r;
    while (file.Next(r)) {
      if (r.kind == VfkRecord::Kind::Definition) blocks.Define(r);
      if (r.kind == VfkRecord::Kind::Data && blocks.Take(r, path)) ids.push_back(blocks.Value("ID"));
    }
    // The reader must get past both overlong records to the end of the file, or row 10 would be
    // lost.
    EXPECT_EQ(file.Position(), file.Size());
  }
  EXPECT_EQ(ids, (std::vector<std::string>{"10"}));
  // Five records are bad but four are kept, because the second VLA row repeats the first one's
  // complaint.
  ASSERT_EQ(diagnostics.Kept().size(), 4u);
  EXPECT_NE(diagnostics.Kept()[0].find("řádek 1: řádky bloku VLA před jeho definicí"), std::string::npos)
      << diagnostics.Kept()[0];
  EXPECT_NE(diagnostics.Kept()[1].find("řádek 4: chybné uvozovky"), std::string::npos) << diagnostics.Kept()[1];
  EXPECT_NE(diagnostics.Kept()[2].find("řádek 5: záznam delší"), std::string::npos) << diagnostics.Kept()[2];
  EXPECT_NE(diagnostics.Kept()[3].find("řádek 6: záznam delší"), std::string::npos) << diagnostics.Kept()[3];
  // The four errors come in a single message that gives their count.
  ASSERT_EQ(services.ui.shown.size(), 1u);
  EXPECT_NE(services.ui.shown[0].text.find("počet chyb při čtení: 4"), std::string::npos);
}

// A file cut short is damaged where it ends: a row cut in its middle, a
// continued line without its continuation, a file without its closing
// "&K". The cut row is not read as a shorter row.
TEST_F(VfkFileTest, AFileCutShortIsReportedWhereItEnds) {
  const std::string head = "&HCODEPAGE;\"WE8ISO8859P2\"\r\n&BPAR;ID N30;NAZEV T20\r\n&DPAR;1;\"a\"\r\n";
  struct Row {
    const char* name;
    std::string tail;  // after the three lines of the head
    std::vector<std::string> ids;
    const char* damage;  // the one text reported; empty: none
  };
  // "&DPAR;22" would split well as a row with ID 22, but without a line end nobody can tell
  // whether more digits followed, so it is dropped. The closing &K alone may lack its line end. A
  // cut continuation is reported on the line where the file stops: 4 when nothing follows the
  // marked line, 5 when a piece of the next one does.
  const Row rows[] = {
      {"whole", "&DPAR;2;\"b\"\r\n&K\r\n", {"1", "2"}, ""},
      {"the end without its line end", "&DPAR;2;\"b\"\r\n&K", {"1", "2"}, ""},
      {"an end-of-file character after the end", "&K\r\n\x1a", {"1"}, ""},
      {"cut inside a row", "&DPAR;22", {"1"}, "řádek 4: soubor končí uprostřed řádku"},
      {"cut inside a quoted field", "&DPAR;2;\"b;c", {"1"}, "řádek 4: soubor končí uprostřed řádku"},
      {"cut after a row", "&DPAR;2;\"b\"\r\n", {"1", "2"}, "řádek 4: soubor končí bez závěrečného záznamu &K"},
      {"cut after a definition", "&BTEL;ID N30\r\n", {"1"}, "řádek 4: soubor končí bez závěrečného záznamu &K"},
      {"cut in a continued line", "&DPAR;2;\"b\xA4\r\n", {"1"},
       "řádek 4: soubor končí uprostřed pokračujícího řádku záznamu z řádku 4"},
      {"cut in its continuation", "&DPAR;2;\"b\xA4\r\nc", {"1"}, "řádek 5: soubor končí uprostřed řádku"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ReaderDiagnostics d;
    Write(head + row.tail);
    VfkFile file(path, &d);
    VfkBlocks blocks(&d);
    std::vector<std::string> ids;
    VfkRecord r;
    while (file.Next(r)) {
      if (r.kind == VfkRecord::Kind::Definition) blocks.Define(r);
      if (r.kind == VfkRecord::Kind::Data && blocks.Take(r, path)) ids.push_back(blocks.Value("ID"));
    }
    // Asking again after the end stays false and, as the count below shows, adds no second report.
    EXPECT_FALSE(file.Next(r));
    EXPECT_EQ(ids, row.ids);
    EXPECT_EQ(file.CutShort(), *row.damage != '\0');
    if (!*row.damage) {
      // The streamed text is evaluated only when the check fails, so front() is not called on an
      // empty list.
      EXPECT_EQ(d.Total(), 0u) << d.Kept().front();
      continue;
    }
    ASSERT_EQ(d.Kept().size(), 1u) << ::testing::PrintToString(d.Kept());
    EXPECT_NE(d.Kept()[0].find(path + ", " + row.damage), std::string::npos) << d.Kept()[0];
  }
  // An empty file is no registry file either.
  ReaderDiagnostics d;
  // This empties the file left by the last row of the table.
  Write("");
  VfkFile file(path, &d);
  VfkRecord r;
  EXPECT_FALSE(file.Next(r));
  // One report only: an empty file is not also blamed for its missing &K.
  ASSERT_EQ(d.Kept().size(), 1u);
  EXPECT_NE(d.Kept()[0].find("řádek 1: soubor je prázdný"), std::string::npos) << d.Kept()[0];
}

TEST_F(VfkFileTest, AMissingFileThrowsNamingIt) {
  try {
    // The constructor itself opens the file and throws, so no Next is needed to find out.
    VfkFile file(path + ".chybi", &diagnostics);
    FAIL() << "no throw";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), "Soubor " + path + ".chybi nelze otevřít");
  }
}

}  // namespace
}  // namespace sulka::testing
