// The national-standard exchange files read from small files written by the
// tests in code page 852: the data-file reader, the code-list reader and the
// loaders of code lists and owners->

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/base/codepage.h"
#include "core/base/exceptions.h"
#include "core/elements/catalogue.h"
#include "core/elements/valueelements.h"
#include "forestdata/codelists/tables/ownerrows.h"
#include "forestdata/inventory/older/standardfiles.h"
#include "support/platform/headlessservices.h"

namespace fs = std::filesystem;

namespace sulka {
namespace {

// Czech letters with diacritics in both cases, each of which has a place in code page 852. The
// text must stay free of ";", because a row holding it would gain a value.
constexpr const char* kZlutoucky = "Žluťoučký kůň úpěl ďábelské ódy - ŘÍČNÍ ŠŤOVÍK";

// Gives each test an empty folder and a collector of messages. A test writes a file, opens a
// reader or loader on its path, and then compares both the values read and the texts shown, since
// silence is part of what is expected.
class StandardFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // The counter tells the tests of one process apart and the process number tells parallel runs
    // apart, so no two of them write into the same folder.
    static int counter = 0;
    dir_ = fs::temp_directory_path() /
           ("sulka-fst-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Writes the UTF-8 text in code page 852.
  std::string Write(const std::string& name, const std::string& utf8) {
    // The texts must keep to characters that code page 852 has, or they would not come back as
    // they were written.
    return WriteBytes(name, Utf8ToCodePage(utf8, CodePage::Cp852));
  }
  std::string WriteBytes(const std::string& name, const std::string& bytes) {
    const std::string path = (dir_ / name).string();
    // Binary mode keeps CR and LF exactly as given, which the line-end tests rest on. The stream
    // is a temporary and closes at the end of the statement, so a reader opened afterwards finds
    // the whole file; an earlier file of that name is replaced.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  fs::path dir_;
  ScopedHeadlessServices services_;
};

// A data file: separator line, multi-value line, field count, names, row
// count, then the rows as given (each already joined, without CR LF).
std::string DataText(const std::vector<std::string>& fields, int rows, const std::vector<std::string>& lines,
                     const std::string& countLine = {}) {
  // The separator is the first character of its line and the words after it are explanation. The
  // row count is a parameter apart from the lines, and countLine replaces the field count, so a
  // test can write a header that does not agree with what follows.
  std::string s = ";oddělovač hodnot\r\n|oddělovač násobných hodnot\r\n";
  s += countLine.empty() ? std::to_string(fields.size()) : countLine;
  s += "\r\n";
  for (const auto& f : fields) s += f + "\r\n";
  s += std::to_string(rows) + " řádků\r\n";
  for (const auto& l : lines) s += l + "\r\n";
  return s;
}

std::string Join(const std::vector<std::string>& values) {
  std::string s;
  // The separator goes between values only: 1, an empty value and x give "1;;x", and an empty list
  // gives an empty line.
  for (size_t i = 0; i < values.size(); ++i) s += (i ? ";" : "") + values[i];
  return s;
}

// Declared ahead because the line-end tests use it before the place where it is defined.
std::string CodeListText(const std::vector<std::string>& fields, const std::string& rowsLine,
                         const std::vector<std::string>& rows);

int StandardNumber(std::string_view name) {
  // The comparison minds the case of letters, so callers pass the names in upper case. An unknown
  // name gives -1, a number the reader itself must answer with an empty value.
  for (int k = 0; k < kStandardFieldCount; ++k)
    if (kStandardFields[k] == name) return k;
  return -1;
}

// Every record kind of a plan: the fields it carries and two rows, with
// Czech texts, empty values and long numbers among them.
TEST_F(StandardFiles, EveryRecordKindReadWhole) {
  struct Kind {
    const char* file;
    std::vector<std::string> fields;
    std::vector<std::vector<std::string>> rows;
  };
  // The file names are those of the exchange format, each with columns of its own. The rows put
  // empty values at the end and in the middle, and "32|34" has to come back undivided.
  const std::vector<Kind> kinds = {
      {"LHC.FST",
       {"LHC_KOD", "LHC_NAZ", "LHP_OD", "LHP_DO", "ETAT_TV", "ETAT_TO", "ETAT_TVYB", "LHP_TAX", "LHC_IND"},
       {{"123456", kZlutoucky, "2021", "2030", "15000", "2000", "0", "Ing. Čeněk Šťastný", "N"}}},
      {"PP.FST",
       {"ODD", "DIL", "POR", "PSK", "PSK_P", "ETAZ", "ETAZ_PP", "DR_ZKR", "ZAST", "DR_ZAS_HA", "ZAL_DR",
        "POSKOZ_D", "POR_TEXT", "PSK_TEXT", "ZVL_STATUT", "MAJ_NAZ"},
       {{"1", "A", "1", "1a", "12,34", "1", "12,34", "SM", "80", "412", "BK", "I", "", kZlutoucky, "32|34", "Obec Říčany"},
        {"1000", "B", "2", "", "0,01", "0", "0", "JD", "20", "", "", "", "poznámka", "", "", ""}}},
      {"BZL.FST", {"ODD", "DIL", "POR", "BZL", "BZL_P", "BZL_VYUZ", "BZL_DRUH"}, {{"2", "a", "1", "101", "0,5", "Ř", "ě"}}},
      {"JP.FST", {"ODD", "DIL", "POR", "JP", "JP_P", "JP_PUPFL", "DRUH_POZ"}, {{"3", "c", "2", "501", "1,25", "N", "louka"}}},
      {"Maj.FST", {"MAJ_KOD", "MAJ_NAZ", "MAJ_DRUH", "KU_KOD", "OLH"}, {{"000012", "Lesy Žďár", "1", "600016", "Dvořák"}}},
  };
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.file);
    std::vector<std::string> lines;
    for (const auto& r : kind.rows) lines.push_back(Join(r));
    const std::string path = Write(kind.file, DataText(kind.fields, static_cast<int>(kind.rows.size()), lines));
    Owned<TPrenasecZeStandarduData> reader = TPrenasecZeStandarduData::Create(path);
    EXPECT_EQ(reader->GetOddelovacPropert(), ";");
    EXPECT_EQ(reader->OddelovacMeziNasobnymiHodnotami, "|");
    ASSERT_EQ(reader->PocetHodnotHlavicky, static_cast<int>(kind.fields.size()));
    EXPECT_EQ(reader->PocetDatovychRadku, static_cast<int>(kind.rows.size()));
    size_t read = 0;
    while (!reader->GetKonec()) {
      reader->NextRecord();
      // NextRecord is also what discovers the end, so the question is asked again before the
      // values are used; otherwise the last row would be compared twice.
      if (reader->GetKonec()) break;
      ASSERT_LT(read, kind.rows.size());
      for (size_t i = 0; i < kind.fields.size(); ++i) {
        EXPECT_EQ(reader->GetNosicHlavicka()->GetItemName(static_cast<int>(i)), kind.fields[i]);
        EXPECT_EQ(reader->GetNosicHlavicka()->GetValue(static_cast<int>(i)), kind.rows[read][i]) << kind.fields[i];
        // Reaches the same value by the other road: first by the column's place in this file, here
        // by the field's fixed number in kStandardFields.
        EXPECT_EQ(reader->FieldValue(StandardNumber(kind.fields[i])), kind.rows[read][i]) << kind.fields[i];
      }
      ++read;
    }
    EXPECT_EQ(read, kind.rows.size());
    // Once the rows are over, the compartment number is an end mark, so code that compares
    // compartments needs no separate test for the end.
    EXPECT_EQ(reader->GetCisloOddeleni(), kStandardEndOddeleni);
  }
  // A field the file lacks answers empty, as does a number no field has.
  Owned<TPrenasecZeStandarduData> reader = TPrenasecZeStandarduData::Create((dir_ / "BZL.FST").string());
  reader->NextRecord();
  EXPECT_EQ(reader->Column(StandardNumber("JP")), -1);
  EXPECT_EQ(reader->FieldValue(StandardNumber("JP")), "");
  EXPECT_EQ(reader->FieldValue(kStandardFieldCount), "");
  EXPECT_EQ(reader->FieldValue(-1), "");
  EXPECT_TRUE(services_.ui.Texts().empty());
}

TEST_F(StandardFiles, StandardFieldNumbers) {
  const struct {
    int number;
    const char* name;
  } cases[] = {{0, "LHC_KOD"}, {7, "ODD"}, {9, "POR"}, {22, "PSK"}, {37, "ETAZ"}, {62, "DR_ZKR"},
               {79, "POSKOZ_D"}, {87, "JP"}, {100, "ETAT_TVYB"}, {110, "KAT_PAR_KOD"}, {117, "MVYCH_DO40"}};
  // Other code addresses fields by bare number, as the tests below do with 7, 8, 9 and 21. A name
  // put in or taken out of the table shifts those after it, and these samples from start to end
  // show it.
  for (const auto& c : cases) EXPECT_EQ(kStandardFields[c.number], c.name);
}

TEST_F(StandardFiles, HeaderCountsAndNames) {
  const struct {
    const char* countLine;
    int fields;
  } cases[] = {{"12 poli", 12}, {"bez čísla", 0}, {"1x2", 12}, {"  3", 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.countLine);
    std::vector<std::string> names;
    for (int i = 0; i < c.fields; ++i) names.push_back(i == 0 ? "odd" : "F" + std::to_string(i));
    std::vector<std::string> row(names.size(), "x");
    // With no fields the row is empty and has no first value to set.
    if (!row.empty()) row[0] = "17";
    const std::string path = Write("H.FST", DataText(names, 1, {Join(row)}, c.countLine));
    Owned<TPrenasecZeStandarduData> reader = TPrenasecZeStandarduData::Create(path);
    EXPECT_EQ(reader->PocetHodnotHlavicky, c.fields);
    // Without columns there is neither a name nor a compartment to ask for.
    if (c.fields == 0) continue;
    // Lower-case names answer to their standard field in upper case.
    EXPECT_EQ(reader->GetNosicHlavicka()->GetItemName(0), "ODD");
    EXPECT_EQ(reader->Column(kStdODD), 0);
    reader->NextRecord();
    EXPECT_EQ(reader->GetCisloOddeleni(), 17);
  }
}

TEST_F(StandardFiles, ValueLayout) {
  // One value over the limit of 2000 characters. It is cut into 2000 and 500, the remainder takes
  // the third column, and the real third value b finds no place.
  const std::string long2500(2500, 'a');
  const struct {
    const char* what;
    std::string body;  // the rows as bytes after the header
    int rowsDeclared;
    bool byRowsOnly;
    std::vector<std::vector<std::string>> expected;
    bool reportsLength;
  } cases[] = {
      {"a trailing separator before CR LF", "1;a;b;\r\n2;c;d\r\n", 2, false, {{"1", "a", "b"}, {"2", "c", "d"}}, false},
      {"a value going on after CR LF", "1;dlouhá\r\npoznámka;b\r\n", 1, false, {{"1", "dlouhápoznámka", "b"}}, false},
      {"a lone LF inside a value", "1;a\nb;c\r\n", 1, false, {{"1", "ab", "c"}}, false},
      {"the last row without CR LF", "1;a;b\r\n2;c;d", 2, false, {{"1", "a", "b"}, {"2", "c", "d"}}, false},
      {"fewer rows than declared", "1;a;b\r\n", 5, false, {{"1", "a", "b"}}, false},
      {"fewer rows, by the count alone", "1;a;b\r\n", 3, true, {{"1", "a", "b"}}, false},
      {"more rows than declared", "1;a;b\r\n2;c;d\r\n", 1, false, {{"1", "a", "b"}}, false},
      {"a value of 2500 characters", "1;" + long2500 + ";b\r\n", 1, false,
       {{"1", std::string(2000, 'a'), std::string(500, 'a')}}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Messages pile up over the cases, and the counts below are meant for one case alone.
    services_.ui.shown.clear();
    const std::string header = Utf8ToCodePage(DataText({"ODD", "DIL", "POR"}, c.rowsDeclared, {}), CodePage::Cp852);
    const std::string path = WriteBytes("V.FST", header + Utf8ToCodePage(c.body, CodePage::Cp852));
    Owned<TPrenasecZeStandarduData> reader = TPrenasecZeStandarduData::Create(path);
    // Set after the header is read and before the first row. The same short file must end properly
    // whether or not the end is decided by the row count alone.
    reader->konecJenDleRadku = c.byRowsOnly;
    std::vector<std::vector<std::string>> rows;
    while (!reader->GetKonec()) {
      reader->NextRecord();
      if (reader->GetKonec()) break;
      // The numbers 7, 8 and 9 are ODD, DIL and POR, the three columns of this header.
      rows.push_back({reader->FieldValue(7), reader->FieldValue(8), reader->FieldValue(9)});
    }
    EXPECT_EQ(rows, c.expected);
    const auto texts = services_.ui.Texts();
    // Rows beyond the declared number are left unread without a word, but missing ones are told: 5
    // declared and 1 read gives a message, 1 declared and 2 present does not.
    const bool reportsShort = c.rowsDeclared > static_cast<int>(c.expected.size());
    ASSERT_EQ(texts.size(), (c.reportsLength ? 1u : 0u) + (reportsShort ? 1u : 0u));
    if (c.reportsLength) {
      // The long value is met while reading and the shortage only at the end, so the length
      // message would stand first and the other last.
      EXPECT_NE(texts[0].find("je delší než 2000 znaků"), std::string::npos) << texts[0];
      EXPECT_NE(texts[0].find("V.FST"), std::string::npos) << texts[0];
    }
    if (reportsShort)
      EXPECT_NE(texts.back().find("je kratší, než uvádí jeho záhlaví: má jen 1 z " + std::to_string(c.rowsDeclared)),
                std::string::npos)
          << texts.back();
  }
}

// A header promising more rows than the file holds: the reader ends at the
// file's last byte, whatever decides its end and however much of each row
// it reads, and says the file is shorter than its header, once.
TEST_F(StandardFiles, AFileShorterThanItsHeaderEndsAtItsLastByte) {
  const struct {
    const char* what;
    std::string body;
    int rowsInFile;
    bool byRowsOnly;
    bool onlyToOdd;
  } cases[] = {
      {"no row at all", "", 0, false, false},
      {"no row at all, by the count alone", "", 0, true, false},
      {"no row, the compartment index", "", 0, true, true},
      {"one row, by the count alone", "1;a;b\r\n", 1, true, false},
      {"two rows, the compartment index", "1;a;b\r\n2;c;d\r\n", 2, true, true},
      {"a last row without CR LF, the compartment index", "1;a;b\r\n2;c;d", 2, true, true},
      {"a row cut in its middle, by the count alone", "1;a;b\r\n2;c", 2, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    services_.ui.shown.clear();
    // With a billion rows declared, a reader that trusted the count would run on for a very long
    // time past the last byte.
    const std::string path = Write("JP.FST", DataText({"ODD", "DIL", "POR"}, 1000000000, {}) + c.body);
    Owned<TPrenasecZeStandarduData> reader = TPrenasecZeStandarduData::Create(path);
    reader->konecJenDleRadku = c.byRowsOnly;
    reader->cistJenPoODD = c.onlyToOdd;
    int rows = 0;
    // Asks for a record without looking at GetKonec first, so the file without rows also goes
    // through NextRecord and has to end there.
    while (true) {
      reader->NextRecord();
      if (reader->GetKonec()) break;
      // Stops a reader that does not notice the end; the longest case has two rows. A row cut in
      // its middle counts as read, so "2;c" is the second.
      ASSERT_LT(++rows, 10);
    }
    EXPECT_EQ(rows, c.rowsInFile);
    EXPECT_EQ(reader->GetCisloOddeleni(), kStandardEndOddeleni);
    // Reading on after the end must change nothing, and above all must not tell the shortage a
    // second time, as the count of one message below checks.
    reader->NextRecord();
    EXPECT_TRUE(reader->GetKonec());
    const auto texts = services_.ui.Texts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0], "Soubor \"" + path + "\" je kratší, než uvádí jeho záhlaví: má jen " +
                            std::to_string(c.rowsInFile) + " z 1000000000 řádků dat.");
  }
}

// Files whose lines end with LF or CR alone read as those ending with CR
// LF: the header, whole rows, rows up to the compartment and lines read
// alone, and the code lists.
TEST_F(StandardFiles, LinesEndingWithLfOrCrAloneReadAsCrLf) {
  const std::string crlf = DataText({"ODD", "dil", "POR_TEXT"}, 3, {"1;a;první", "1;b;druhá", "7;a;třetí"});
  const std::string codesCrlf = CodeListText({"KOD", "POPIS"}, "2", {"A;jedna", "B;dvě"});
  std::string lf, cr, codesLf, codesCr;
  // Dropping one of the two bytes from the same text yields the LF and the CR form, so the three
  // differ in nothing but line ends. Working on UTF-8 bytes is possible because its longer
  // characters hold neither 13 nor 10.
  for (char ch : crlf) {
    if (ch != '\r') lf += ch;
    if (ch != '\n') cr += ch;
  }
  for (char ch : codesCrlf) {
    if (ch != '\r') codesLf += ch;
    if (ch != '\n') codesCr += ch;
  }
  const struct {
    const char* what;
    std::string text, codes;
  } cases[] = {{"CR LF", crlf, codesCrlf}, {"LF", lf, codesLf}, {"CR", cr, codesCr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    services_.ui.shown.clear();
    // The second pass reads only as far as ODD and ends by the row count. Skipping the rest of a
    // row searches for the line end on a path of its own, so both passes have to know LF and CR.
    for (bool onlyToOdd : {false, true}) {
      SCOPED_TRACE(onlyToOdd);
      const std::string path = Write("PP.FST", c.text);
      Owned<TPrenasecZeStandarduData> reader = TPrenasecZeStandarduData::Create(path);
      ASSERT_EQ(reader->PocetHodnotHlavicky, 3);
      EXPECT_EQ(reader->GetNosicHlavicka()->GetItemName(1), "DIL");
      EXPECT_EQ(reader->PocetDatovychRadku, 3);
      reader->cistJenPoODD = onlyToOdd;
      reader->konecJenDleRadku = onlyToOdd;
      std::vector<std::vector<std::string>> rows;
      while (true) {
        reader->NextRecord();
        if (reader->GetKonec()) break;
        ASSERT_LT(rows.size(), 10u);
        // Field 8 is DIL and 21 is POR_TEXT. Both lie behind ODD, so they stay empty in the second
        // pass while the compartment number is still right.
        rows.push_back({std::to_string(reader->GetCisloOddeleni()), reader->FieldValue(8), reader->FieldValue(21)});
      }
      const std::vector<std::vector<std::string>> whole = {{"1", "a", "první"}, {"1", "b", "druhá"}, {"7", "a", "třetí"}};
      const std::vector<std::vector<std::string>> toOdd = {{"1", "", ""}, {"1", "", ""}, {"7", "", ""}};
      EXPECT_EQ(rows, onlyToOdd ? toOdd : whole);
    }
    const std::string list = Write("Cis_051.FST", c.codes);
    auto codes = MakeOwned<TKodPopisMN>();
    LoadCodeListFST(list, *codes);
    // Two elements show that the code-list reader, too, sees the single mark as a line end:
    // neither row is lost and the pair does not count twice.
    ASSERT_EQ(codes->GetCount(), 2);
    auto* second = codes->GetElement(1)->As<TKodPopis>();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->Popis, "dvě");
    EXPECT_TRUE(services_.ui.Texts().empty());
  }
}

TEST_F(StandardFiles, RowsWithoutFieldsEndWithTheFile) {
  // The count line holds no digit, so there are no columns. Each line must still use up some of
  // the file: a reader waiting for values would stand still or go on to two billion.
  const std::string path = Write("N.FST", DataText({}, 2000000000, {"a", "b", "c"}, "žádné pole"));
  Owned<TPrenasecZeStandarduData> reader = TPrenasecZeStandarduData::Create(path);
  int rows = 0;
  while (true) {
    reader->NextRecord();
    if (reader->GetKonec()) break;
    ASSERT_LT(++rows, 10);
  }
  EXPECT_EQ(rows, 3);
  const std::string list = Write("Cis_051.FST", CodeListText({}, "2000000000", {"a", "b"}));
  auto codes = MakeOwned<TKodPopisMN>();
  LoadCodeListFST(list, *codes);
  // The code list ends with the file in the same way, with one element for each of the two lines.
  EXPECT_EQ(codes->GetCount(), 2);
}

TEST_F(StandardFiles, HeaderLineBreaks) {
  // CR LF ends a header line, and so does a lone LF or a lone CR.
  const std::string path =
      WriteBytes("L.FST", std::string(";\r\n|\r\n3\r\nODD\rDIL\nPOR\r\n1\r\n5;x;y\r\n"));
  Owned<TPrenasecZeStandarduData> reader = TPrenasecZeStandarduData::Create(path);
  // Three names prove that neither lone mark joined two of them and that CR LF did not yield an
  // empty name in between.
  ASSERT_EQ(reader->PocetHodnotHlavicky, 3);
  EXPECT_EQ(reader->GetNosicHlavicka()->GetItemName(0), "ODD");
  EXPECT_EQ(reader->GetNosicHlavicka()->GetItemName(1), "DIL");
  EXPECT_EQ(reader->GetNosicHlavicka()->GetItemName(2), "POR");
  EXPECT_EQ(reader->PocetDatovychRadku, 1);
}

TEST_F(StandardFiles, CompartmentsAndRepositioning) {
  const std::string path = Write("PP.FST", DataText({"ODD", "DIL", "POR_TEXT"}, 4,
                                                    {"12;A;první", "12a;B;druhá", " 7 ;C;třetí", "1000;D;čtvrtá"}));
  Owned<TPrenasecZeStandarduData> reader = TPrenasecZeStandarduData::Create(path);
  reader->cistJenPoODD = true;
  std::vector<int> compartments;
  std::vector<int32_t> starts;
  while (true) {
    reader->NextRecord();
    if (reader->GetKonec()) break;
    compartments.push_back(reader->GetCisloOddeleni());
    // After a read, SeekRadku is the byte at which that row starts, which is what makes it fit for
    // SeekFile later.
    starts.push_back(reader->SeekRadku);
    // Only up to ODD: the rest of the row is skipped.
    EXPECT_EQ(reader->FieldValue(8), "");
  }
  EXPECT_EQ(compartments, (std::vector<int>{12, 0, 7, 1000}));
  EXPECT_EQ(reader->GetCisloOddeleni(), kStandardEndOddeleni);
  // Back to the third row, read whole this time.
  reader->cistJenPoODD = false;
  // Repositioning takes three steps before the next read: move in the file, set the count of rows
  // back, because it still stands from the first pass, and fill the buffer, because it holds bytes
  // from the old place. The end reached before is undone by this as well.
  reader->SeekFile(starts[2]);
  reader->CisloNactenehoRadku = 0;
  reader->FillBuffer();
  reader->NextRecord();
  EXPECT_FALSE(reader->GetKonec());
  EXPECT_EQ(reader->GetCisloOddeleni(), 7);
  EXPECT_EQ(reader->FieldValue(8), "C");
  EXPECT_EQ(reader->FieldValue(21), "třetí");
  // To the end: the next read ends the reader.
  reader->SeekFile(reader->FileSize());
  reader->CisloNactenehoRadku = 0;
  reader->FillBuffer();
  reader->NextRecord();
  EXPECT_TRUE(reader->GetKonec());
  // The read position lies beyond the size once the end was hit, so it must not be taken as the
  // start of a row.
  EXPECT_GT(reader->ReadPosition(), reader->FileSize());
}

TEST_F(StandardFiles, RowsAcrossBufferRefills) {
  // More than one buffer of rows: nothing lost or doubled at the seams.
  std::vector<std::string> lines;
  // The length changes from row to row, so the seams fall at different places within rows. The
  // rows alone make 50643 bytes: 4893 digits, 36750 letters x and six bytes more in each row.
  for (int i = 1; i <= 1500; ++i) lines.push_back(std::to_string(i) + ";Ř" + std::string(i % 50, 'x') + ";ž");
  const std::string path = Write("PP.FST", DataText({"ODD", "DIL", "POR"}, 1500, lines));
  // Guards the test itself: if the buffer grew beyond this file, nothing would cross a seam and
  // the checks would pass without meaning.
  ASSERT_GT(fs::file_size(path), static_cast<uintmax_t>(kStandardBufferSize));
  Owned<TPrenasecZeStandarduData> reader = TPrenasecZeStandarduData::Create(path);
  int n = 0;
  while (true) {
    reader->NextRecord();
    if (reader->GetKonec()) break;
    ++n;
    // Each compartment number equals its row's place, so one lost or doubled row fails at once and
    // at the right spot.
    ASSERT_EQ(reader->GetCisloOddeleni(), n);
    ASSERT_EQ(reader->FieldValue(8), "Ř" + std::string(n % 50, 'x'));
    ASSERT_EQ(reader->FieldValue(9), "ž");
  }
  EXPECT_EQ(n, 1500);
}

TEST_F(StandardFiles, DataFilesThatCannotBeRead) {
  const struct {
    const char* what;
    bool write;
    std::string bytes;
    bool reported;
    const char* words;
  } cases[] = {
      {"a missing file", false, "", false, ""},
      {"an empty file", true, "", true, "nemá záhlaví výměnného souboru"},
      {"an empty first line", true, "\r\n|\r\n1\r\nODD\r\n1\r\n1\r\n", true, "nemá záhlaví výměnného souboru"},
      {"fewer field names than counted", true, ";\r\n|\r\n999999999\r\nODD\r\nDIL\r\n", true,
       "má v záhlaví jen 2 z 999999999 názvů polí"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    services_.ui.shown.clear();
    const std::string path = c.write ? WriteBytes("X.FST", c.bytes) : (dir_ / "chybi.FST").string();
    Owned<TPrenasecZeStandarduData> reader = TPrenasecZeStandarduData::Create(path);
    EXPECT_EQ(reader->PocetHodnotHlavicky, 0);
    // The -1 tells a header that was not read from one that declares no rows.
    EXPECT_EQ(reader->PocetDatovychRadku, -1);
    EXPECT_TRUE(reader->GetKonec());
    // Calling it on a reader without a header is allowed: the values stay empty and the
    // compartment is the end mark.
    reader->NextRecord();
    EXPECT_EQ(reader->FieldValue(kStdODD), "");
    EXPECT_EQ(reader->GetCisloOddeleni(), kStandardEndOddeleni);
    const auto texts = services_.ui.Texts();
    if (c.reported) {
      ASSERT_EQ(texts.size(), 1u);
      EXPECT_NE(texts[0].find("X.FST"), std::string::npos);
      EXPECT_NE(texts[0].find(c.words), std::string::npos) << texts[0];
    } else {
      EXPECT_TRUE(texts.empty());
    }
  }
}

// A code list: name, field count, names, separator line, row count, rows.
std::string CodeListText(const std::vector<std::string>& fields, const std::string& rowsLine,
                         const std::vector<std::string>& rows) {
  // The order differs from a data file: a title comes first and the single separator line follows
  // the names. The row count is passed as text so that a test can put a word there.
  std::string s = "Číselník dřevin\r\n" + std::to_string(fields.size()) + "\r\n";
  for (const auto& f : fields) s += f + "\r\n";
  s += ";\r\n" + rowsLine + "\r\n";
  for (const auto& r : rows) s += r + "\r\n";
  return s;
}

TEST_F(StandardFiles, CodeListRowsIntoTheCollection) {
  const std::string path =
      Write("Cis_051.FST", CodeListText({"kod", "POPIS", "NEZNAME"}, "3", {"SM;smrk ztepilý;1", "BK;buk lesní;2",
                                                                        "ŘÍ;řešetlák - žlutý;3"}));
  Owned<TPrenasecZeStandarduCiselnik> reader = TPrenasecZeStandarduCiselnik::Create(path);
  EXPECT_EQ(reader->JmenoCiselniku, "Číselník dřevin");
  EXPECT_EQ(reader->PocetHodnotHlavicky, 3);
  EXPECT_EQ(reader->GetOddelovacPropert(), ";");
  EXPECT_EQ(reader->PocetDatovychRadku, 3);
  // Lets go of the reader before the loader opens the same file on its own.
  reader.reset();

  auto list = MakeOwned<TKodPopisMN>();
  LoadCodeListFST(path, *list);
  ASSERT_EQ(list->GetCount(), 3);
  const struct {
    const char* name;
    const char* kod;
    const char* popis;
  } expected[] = {{"KodPop 1", "SM", "smrk ztepilý"}, {"KodPop 2", "BK", "buk lesní"},
                  {"KodPop 3", "ŘÍ", "řešetlák - žlutý"}};
  for (int i = 0; i < 3; ++i) {
    auto* row = list->GetElement(i)->As<TKodPopis>();
    ASSERT_NE(row, nullptr);
    // The elements are named by their place in the file, counted from 1, and not by their code.
    EXPECT_EQ(row->GetName(), expected[i].name);
    EXPECT_EQ(row->Kod, expected[i].kod);
    EXPECT_EQ(row->Popis, expected[i].popis);
  }
  EXPECT_TRUE(services_.ui.Texts().empty());
}

TEST_F(StandardFiles, CodeListRowsOfTheWrongLength) {
  const struct {
    const char* what;
    std::vector<std::string> rows;
    std::vector<std::pair<std::string, std::string>> expected;
    std::vector<std::string> messages;
  } cases[] = {
      {"one value too many", {"A;jedna;navíc", "B;dvě"}, {{"A", "jedna"}, {"B", "dvě"}},
       {"Chybná délka řádku \"jedna\""}},
      {"one value too few", {"A", "B;dvě"}, {{"A", ""}, {"B", "dvě"}}, {"Chybná délka řádku \"A\""}},
      {"a last row without CR LF", {"A;jedna"}, {{"A", "jedna"}}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    services_.ui.shown.clear();
    std::string text = CodeListText({"KOD", "POPIS"}, std::to_string(c.rows.size()), c.rows);
    // Cuts the two bytes of the last CR LF. The choice hangs on the label's wording, so a changed
    // label without a change here would leave the line end in place.
    if (std::string(c.what) == "a last row without CR LF") text.resize(text.size() - 2);
    const std::string path = Write("Cis_052.FST", text);
    auto list = MakeOwned<TKodPopisMN>();
    LoadCodeListFST(path, *list);
    std::vector<std::pair<std::string, std::string>> rows;
    for (int i = 0; i < list->GetCount(); ++i) {
      auto* row = list->GetElement(i)->As<TKodPopis>();
      rows.emplace_back(row->Kod, row->Popis);
    }
    EXPECT_EQ(rows, c.expected);
    EXPECT_EQ(services_.ui.Texts(), c.messages);
  }
}

TEST_F(StandardFiles, CodeListsThatCannotBeRead) {
  // A missing file reads as empty.
  Owned<TPrenasecZeStandarduCiselnik> missing =
      TPrenasecZeStandarduCiselnik::Create((dir_ / "Cis_099.FST").string());
  EXPECT_EQ(missing->PocetHodnotHlavicky, 0);
  EXPECT_EQ(missing->PocetDatovychRadku, -1);
  EXPECT_TRUE(missing->GetKonec());
  // A count that is no number says which file and which line.
  const struct {
    std::string text;
    const char* words;
  } cases[] = {
      {"Číselník\r\ndvě\r\n", "počet polí \"dvě\" není celé číslo"},
      {CodeListText({"KOD"}, "tři", {"A"}), "počet řádků \"tři\" není celé číslo"},
  };
  for (const auto& c : cases) {
    const std::string path = Write("Cis_053.FST", c.text);
    auto list = MakeOwned<TKodPopisMN>();
    try {
      LoadCodeListFST(path, *list);
      // Reached only when the loader did not throw, which would otherwise let the case pass
      // unseen.
      ADD_FAILURE() << "no error for " << c.words;
    } catch (const EConvertError& e) {
      EXPECT_NE(std::string(e.what()).find(c.words), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("Cis_053.FST"), std::string::npos) << e.what();
    }
    // Both counts are read ahead of the rows, so a failure leaves the collection as it was.
    EXPECT_EQ(list->GetCount(), 0);
  }
  // A field count beyond the names the file holds.
  {
    // Four million names are promised and one is there: the reader has to give up with one message
    // and no columns, and not make up the rest.
    services_.ui.shown.clear();
    const std::string path = Write("Cis_055.FST", "Číselník\r\n4000000\r\nKOD\r\n");
    Owned<TPrenasecZeStandarduCiselnik> reader = TPrenasecZeStandarduCiselnik::Create(path);
    EXPECT_EQ(reader->PocetHodnotHlavicky, 0);
    EXPECT_TRUE(reader->GetKonec());
    ASSERT_EQ(services_.ui.Texts().size(), 1u);
    EXPECT_NE(services_.ui.Texts()[0].find("má v záhlaví jen 1 z 4000000 názvů polí"), std::string::npos);
  }
  // Fewer rows than the count promises: no empty elements for the missing ones.
  const std::string path = Write("Cis_054.FST", CodeListText({"KOD", "POPIS"}, "5", {"A;a", "B;b"}));
  auto list = MakeOwned<TKodPopisMN>();
  LoadCodeListFST(path, *list);
  EXPECT_EQ(list->GetCount(), 2);
}

TEST_F(StandardFiles, OwnersFromTheirDataFile) {
  const std::string path =
      Write("Maj.FST", DataText({"MAJ_KOD", "MAJ_NAZ", "MAJ_DRUH", "KU_KOD", "LV", "PARCIS", "NEZNAME"}, 2,
                                {"12;Obec Žďár nad Sázavou;3;600016;123;45/6;x", "99999;Česká republika;1;;;;"}));
  auto owners = MakeOwned<TmajetkyMN>();
  // Each column goes to the owner's field of the same name with "_C" added. NEZNAME has none and
  // is left out without a message.
  LoadOwnersFST(path, *owners);
  ASSERT_EQ(owners->GetCount(), 2);
  const struct {
    const char *kod, *nazev, *druh, *ku, *lv, *parcis;
  } expected[] = {{"12", "Obec Žďár nad Sázavou", "3", "600016", "123", "45/6"},
                  {"99999", "Česká republika", "1", "", "", ""}};
  for (int i = 0; i < 2; ++i) {
    auto* owner = owners->GetElement(i)->As<Tmajetky>();
    ASSERT_NE(owner, nullptr);
    // As with the code lists, the name counts the rows from 1 and does not use the owner's code.
    EXPECT_EQ(owner->GetName(), "CiMaj " + std::to_string(i + 1));
    EXPECT_EQ(owner->MAJ_KOD_C, expected[i].kod);
    EXPECT_EQ(owner->MAJ_NAZ_C, expected[i].nazev);
    EXPECT_EQ(owner->MAJ_DRUH_C, expected[i].druh);
    EXPECT_EQ(owner->KU_KOD_C, expected[i].ku);
    EXPECT_EQ(owner->LV_C, expected[i].lv);
    EXPECT_EQ(owner->PARCIS_C, expected[i].parcis);
  }
  EXPECT_TRUE(services_.ui.Texts().empty());
}

// An owner file cut inside its last row: that owner is not loaded (its
// missing values would read as empty ones), and the file and the byte where
// the row starts are told.
TEST_F(StandardFiles, AnOwnerFileCutInsideARowLoadsNoBrokenOwner) {
  // Converted before the search, so lastRow is a byte position in the file as written; in UTF-8
  // the Czech letters before it would push it further.
  const std::string whole = Utf8ToCodePage(
      DataText({"MAJ_KOD", "MAJ_NAZ", "MAJ_DRUH", "KU_KOD"}, 2, {"12;Obec Žďár;3;600016", "99999;Česká republika;1;"}),
      CodePage::Cp852);
  const size_t lastRow = whole.find("99999");
  const struct {
    const char* what;
    size_t keep;  // bytes of the last row kept
    int whole;    // its values kept whole
  } cases[] = {{"inside its first value", 3, 0}, {"after its second value", 22, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    services_.ui.shown.clear();
    const std::string path = WriteBytes("Maj.FST", whole.substr(0, lastRow + c.keep));
    auto owners = MakeOwned<TmajetkyMN>();
    LoadOwnersFST(path, *owners);
    // The complete first row is still loaded; only the owner of the cut row is held back.
    ASSERT_EQ(owners->GetCount(), 1);
    EXPECT_EQ(owners->GetElement(0)->As<Tmajetky>()->MAJ_KOD_C, "12");
    const auto texts = services_.ui.Texts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0], "Soubor \"" + path + "\" končí uprostřed řádku dat, který začíná na bajtu " +
                            std::to_string(lastRow) + ": řádek má celých jen " + std::to_string(c.whole) +
                            " z 4 hodnot; majitel z něj se nenačítá.");
  }
}

TEST_F(StandardFiles, RefusedOwnerValueIsReportedAndTheRestKept) {
  // TEZB_VYP_C is a number: the refusal names the row and the field, and
  // the row's other values are kept.
  const std::string path =
      Write("Maj.FST", DataText({"MAJ_KOD", "TEZB_VYP", "MAJ_NAZ"}, 2, {"1;mnoho;První", "2;5;Druhý"}));
  auto owners = MakeOwned<TmajetkyMN>();
  LoadOwnersFST(path, *owners);
  ASSERT_EQ(owners->GetCount(), 2);
  auto* first = owners->GetElement(0)->As<Tmajetky>();
  // The name stands after the refused column, so loading went on past the refusal within the same
  // row.
  EXPECT_EQ(first->MAJ_NAZ_C, "První");
  EXPECT_EQ(owners->GetElement(1)->As<Tmajetky>()->TEZB_VYP_C, 5);
  const auto texts = services_.ui.Texts();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_NE(texts[0].find("řádek 1"), std::string::npos) << texts[0];
  EXPECT_NE(texts[0].find("\"TEZB_VYP_C\""), std::string::npos) << texts[0];
}

TEST_F(StandardFiles, ReadersReachableByName) {
  const std::string path = Write("PP.FST", DataText({"ODD", "DIL"}, 1, {"4;B"}));
  Owned<TPrenasecZeStandarduData> reader = TPrenasecZeStandarduData::Create(path);
  // Both reader classes must be known to the catalogue, since callers that work by name have no
  // other way to them.
  ASSERT_NE(FindElementClass("TPrenasecZeStandarduData"), nullptr);
  ASSERT_NE(FindElementClass("TPrenasecZeStandarduCiselnik"), nullptr);
  // Set by its text, the switch must act on the same member the code reads, and it has to come
  // before NextRecord to cut the row after ODD.
  reader->SetPropertyText("cistJenPoODD", "True");
  EXPECT_TRUE(reader->cistJenPoODD);
  EXPECT_EQ(reader->GetPropertyText("PocetHodnotHlavicky"), "2");
  EXPECT_EQ(reader->GetPropertyText("Konec"), "False");
  reader->NextRecord();
  EXPECT_EQ(reader->GetPropertyText("CisloOddeleni"), "4");
  EXPECT_EQ(reader->GetPropertyText("CtenyStr"), "4");  // the last value read; the rest was skipped
  EXPECT_EQ(reader->GetNosicHlavicka()->GetName(), "NosicHlavicka");
  EXPECT_EQ(reader->GetPropertyInteger("CisloNactenehoRadku"), 1);
}

}  // namespace
}  // namespace sulka
