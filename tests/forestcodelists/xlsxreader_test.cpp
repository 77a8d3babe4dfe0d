/*
 * Checks the .xlsx reader from two sides: workbooks built in memory are saved and read back, and
 * small archives put together by hand feed it XML that the writer would not produce. ListsWorkbook
 * supplies the first kind, Zip and Members the second, and both end in ReadXlsxWorkbook. The tests
 * look at cells, styles and widths, at the reasons given for refused files, at the limit on
 * memory, and at formulas and dates. The last tests turn to the workbook classes themselves: sheet
 * names, partly bold texts and display text. Files are written under dir, apart from the stored
 * samples, which are only read.
 */
#include "forestdata/codelists/util/xlsxreader.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "core/base/exceptions.h"
#include "core/base/fileio.h"
#include "forestdata/codelists/util/workbook.h"
#include "records_fixture.h"

namespace sulka::testing {
namespace {

namespace fs = std::filesystem;

// A workbook with everything the lists write: the land-use sheets added
// before the active one, upright centred headers, a header whose first six
// characters are bold, sizes, red bold text, number formats, widths set and
// fitted, a formula with its value.
std::unique_ptr<TWorkbook> ListsWorkbook() {
  auto wb = TWorkbook::NewSingleSheet();
  wb->RenameWorksheet(*wb->ActiveWorksheet(), "Převod z kultury 10");
  TWorksheet& first = *wb->ActiveWorksheet();
  first.SetText(1, 2, "Převod z kultury 10");
  first.At(1, 2).format.fontSize = 10;
  first.At(1, 2).format.bold = true;
  first.SetText(2, 6, "VÝMĚRA / PLOCHA");
  // Start and length count characters from 1, not bytes: the six characters of "VÝMĚRA" take eight
  // bytes in UTF-8. The read-back test expects the split exactly before the blank.
  first.SetCharactersBold(2, 6, 1, 6, true);
  for (int col = 1; col <= 11; ++col) {
    // Column 6 keeps the partly bold header set above and gets only the rotation and alignment.
    if (col != 6) first.SetText(2, col, "KÓD " + std::to_string(col));
    first.At(2, col).format.orientation = 90;
    first.At(2, col).format.align = "center";
  }
  first.SetNumber(3, 6, 0.123456);
  first.At(3, 6).format.numberFormat = "0.0000";
  first.SetNumber(4, 6, 12.5);
  first.At(4, 6).format.numberFormat = "0.00";
  first.SetNumber(5, 3, 0.4321);
  first.At(5, 3).format.numberFormat = "0.0%";
  // Starts with digits but must stay a text, as must the "1234" below with its text format.
  first.SetText(6, 1, "12 ERROR: buď malá plocha nebo lin kresba!");
  first.At(6, 1).format.fontColor = kFontColorRed;
  first.At(6, 1).format.bold = true;
  first.SetText(7, 1, "podtržený");
  first.At(7, 1).format.underline = true;
  first.SetText(8, 1, "1234");
  first.At(8, 1).format.numberFormat = "@";
  // The value handed over is the true sum of the two cells above, 0.123456 + 12.5.
  first.SetFormula(9, 6, "=SUM(F3:F4)", 12.623456);
  first.At(9, 6).format.bold = true;
  first.SetText(10, 9, "12 ab,13 c,14 a,15 bcd");
  // The order matters: the fit comes after the width 16 and replaces it, which the tests check.
  // Column 8 has no text in row 10, so it keeps its width of 1 although the fit covers it.
  first.SetColumnWidth(9, 16);
  first.SetColumnWidth(8, 1);
  first.AutoFitColumns(10, 1, 10, 11);  // only I has a text there: only I changes
  first.SetColumnWidth(5, 15);

  // A sheet added this way becomes the active one itself. That is why the third sheet lands before
  // the second, and the order ends as "Ostatní pozemky", "Převod do kultury 10", "Převod z kultury
  // 10" with index 0 active.
  TWorksheet& second = wb->AddWorksheetBeforeActive();
  EXPECT_EQ(&second, &wb->WorksheetAt(0));
  wb->RenameWorksheet(second, "Převod do kultury 10");
  second.SetText(1, 2, "Převod do kultury 10");
  TWorksheet& third = wb->AddWorksheetBeforeActive();
  wb->RenameWorksheet(third, "Ostatní pozemky");
  // The last cell a sheet can have, XFD1048576. The refusal tests use the column and the row just
  // past it.
  third.SetNumber(1048576, 16384, -1.5);
  return wb;
}

// Equal counts plus every wanted cell being found mean that neither sheet has a cell the other
// lacks. A failing ASSERT leaves only this helper, and the calling test goes on with its next
// sheet.
void ExpectSameCells(const TWorksheet& want, const TWorksheet& got) {
  EXPECT_EQ(want.Name(), got.Name());
  ASSERT_EQ(want.Cells().size(), got.Cells().size()) << want.Name();
  for (const auto& [at, cell] : want.Cells()) {
    SCOPED_TRACE(want.Name() + " " + WorkbookColumnLetters(at.second) + std::to_string(at.first));
    const WorkbookCell* read = got.Cell(at.first, at.second);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->kind, cell.kind);
    EXPECT_EQ(read->text, cell.text);
    EXPECT_DOUBLE_EQ(read->number, cell.number);
    EXPECT_EQ(read->format, cell.format);
    EXPECT_EQ(read->runs, cell.runs);
  }
  // Compared exactly, although the file holds each width with the cell margins added, so the
  // reader has to take them off again. The margin 0.7109375 is 182/256, which a double holds
  // without rounding.
  EXPECT_EQ(want.ColumnWidths(), got.ColumnWidths());
}

// Gives the tests file paths under dir and a way to build archives from a map of member names to
// contents. A test can change the map from Members before it passes it to Zip.
class XlsxReaderTest : public RecordsTest {
 protected:
  std::string Path(const std::string& name) const { return (dir / name).string(); }
  static std::string Bytes(const std::string& path) {
    std::string bytes;
    // EXPECT and not ASSERT, since ASSERT needs a function returning void; after a failure the
    // test goes on with whatever bytes holds.
    EXPECT_TRUE(ReadFileBytes(path, bytes));
    return bytes;
  }
  // An archive of the given members, deflated, as a file.
  std::string Zip(const std::string& name, const std::map<std::string, std::string>& members) {
    const std::string path = Path(name);
    int error = 0;
    // ZIP_TRUNCATE lets a test write the same name twice, as the doctype case does.
    zip_t* zip = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    EXPECT_NE(zip, nullptr);
    for (const auto& [member, text] : members) {
      // The last argument 0 leaves the buffer with the caller. libzip reads it only in zip_close,
      // so the texts in members must live until then, which the reference parameter ensures.
      zip_source_t* src = zip_source_buffer(zip, text.data(), text.size(), 0);
      EXPECT_GE(zip_file_add(zip, member.c_str(), src, ZIP_FL_OVERWRITE), 0);
    }
    EXPECT_EQ(zip_close(zip), 0);
    return path;
  }
  // The members of a sound one-sheet workbook, the sheet's XML given.
  static std::map<std::string, std::string> Members(const std::string& sheetData,
                                                    const std::string& sharedStrings = "") {
    // sheetData is placed inside the sheet's element, while sharedStrings is a complete part of
    // its own and is left out when empty. There is no styles part, so the reader has to manage
    // without one unless a test adds it.
    std::map<std::string, std::string> m;
    m["[Content_Types].xml"] = "<?xml version=\"1.0\"?><Types/>";
    m["xl/workbook.xml"] =
        "<?xml version=\"1.0\"?><workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>"
        "<sheet name=\"List1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
    m["xl/_rels/workbook.xml.rels"] =
        "<?xml version=\"1.0\"?><Relationships><Relationship Id=\"rId1\" Type=\"x/worksheet\" "
        "Target=\"worksheets/sheet1.xml\"/></Relationships>";
    m["xl/worksheets/sheet1.xml"] = "<?xml version=\"1.0\"?><worksheet><sheetData>" + sheetData + "</sheetData></worksheet>";
    if (!sharedStrings.empty()) m["xl/sharedStrings.xml"] = sharedStrings;
    return m;
  }
};

TEST_F(XlsxReaderTest, WrittenWorkbookReadsBackCellByCell) {
  auto wb = ListsWorkbook();
  const std::string path = Path("seznam.xlsx");
  wb->SaveXlsx(path);
  auto read = ReadXlsxWorkbook(path);
  ASSERT_EQ(read->WorksheetCount(), 3);
  EXPECT_EQ(read->WorksheetAt(0).Name(), "Ostatní pozemky");
  EXPECT_EQ(read->WorksheetAt(1).Name(), "Převod do kultury 10");
  EXPECT_EQ(read->WorksheetAt(2).Name(), "Převod z kultury 10");
  EXPECT_EQ(read->ActiveIndex(), 0);
  for (int i = 0; i < 3; ++i) ExpectSameCells(wb->WorksheetAt(i), read->WorksheetAt(i));
  // The parts as they were meant.
  const TWorksheet& sheet = read->WorksheetAt(2);
  // The two runs together give the whole header text, and only the first is bold.
  const WorkbookCell* header = sheet.Cell(2, 6);
  ASSERT_EQ(header->runs.size(), 2u);
  EXPECT_EQ(header->runs[0], (WorkbookTextRun{"VÝMĚRA", true}));
  EXPECT_EQ(header->runs[1], (WorkbookTextRun{" / PLOCHA", false}));
  // Red sits in the lowest byte of the colour number; openpyxl shows the same cell as FFFF0000 in
  // a later test.
  EXPECT_EQ(sheet.Cell(6, 1)->format.fontColor, 255);
  EXPECT_EQ(sheet.Cell(2, 1)->format.orientation, 90);
  EXPECT_DOUBLE_EQ(sheet.ColumnWidth(9), wb->WorksheetAt(2).ColumnWidth(9));
  EXPECT_GT(sheet.ColumnWidth(9), 16);  // the fitted text is longer than the width set before
  EXPECT_EQ(sheet.ColumnWidth(1), 0);   // nothing to fit in row 10
  EXPECT_EQ(read->Path(), path);
}

// The parts of a written file (name → bytes), the times it was written at
// left out.
std::map<std::string, std::string> PartsOf(const std::string& path) {
  std::map<std::string, std::string> parts;
  int error = 0;
  zip_t* zip = zip_open(path.c_str(), ZIP_RDONLY, &error);
  EXPECT_NE(zip, nullptr) << path;
  // EXPECT_NE does not stop the function, so a file that failed to open has to be left here before
  // the handle is used.
  if (!zip) return parts;
  for (zip_int64_t i = 0; i < zip_get_num_entries(zip, 0); ++i) {
    zip_stat_t st;
    zip_stat_index(zip, zip_uint64_t(i), 0, &st);
    // Sized by the unpacked length, so one read takes the whole member.
    std::string bytes(st.size, '\0');
    zip_file_t* f = zip_fopen_index(zip, zip_uint64_t(i), 0);
    zip_fread(f, bytes.data(), st.size);
    zip_fclose(f);
    // The cut runs from the start of the created element up to the closing tag of the modified
    // one, so both times go at once. Without it, two saves in different seconds would differ in
    // this part alone.
    if (std::string(st.name) == "docProps/core.xml") {
      const size_t from = bytes.find("<dcterms:created");
      const size_t to = bytes.find("</dcterms:modified>");
      if (from != std::string::npos && to != std::string::npos) bytes.erase(from, to - from);
    }
    parts[st.name] = bytes;
  }
  zip_close(zip);
  return parts;
}

// Written, read and written again, a workbook comes out the same, part by
// part; written again over the first file, the file is left as it was.
TEST_F(XlsxReaderTest, WriteReadWriteGivesTheSameParts) {
  auto wb = ListsWorkbook();
  // The active sheet is "Ostatní pozemky", the one added last. Its formula has no value, so the
  // comparison also covers a cell that must not gain one on the way.
  wb->ActiveWorksheet()->SetFormulaToCompute(11, 1, "=A9+1");
  const std::string first = Path("poprve.xlsx");
  wb->SaveXlsx(first);
  const std::string second = Path("podruhe.xlsx");
  ReadXlsxWorkbook(first)->SaveXlsx(second);
  const auto a = PartsOf(first), b = PartsOf(second);
  // The same number of parts, and each part of the first found in the second, rules out extra
  // parts on either side.
  ASSERT_EQ(a.size(), b.size());
  for (const auto& [name, bytes] : a) {
    auto it = b.find(name);
    ASSERT_NE(it, b.end()) << name;
    EXPECT_EQ(it->second, bytes) << name;
  }
  // Bytes and time are taken before the save over the first file. Equal content must leave the
  // file alone, including the creation times inside it, which PartsOf would ignore.
  const std::string before = Bytes(first);
  const auto written = fs::last_write_time(first);
  ReadXlsxWorkbook(second)->SaveXlsx(first);
  // EXPECT_TRUE keeps a failure from printing two whole archives.
  EXPECT_TRUE(Bytes(first) == before);
  EXPECT_EQ(fs::last_write_time(first), written);
}

TEST_F(XlsxReaderTest, SecondReaderSeesWhatWasWritten) {
  // The Debian package, whichever python3 comes first on the path.
  const std::string python = fs::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
  // The import is tried first, so a machine without openpyxl skips the test instead of failing it.
  if (std::system((python + " -c 'import openpyxl' 2>/dev/null").c_str()) != 0)
    GTEST_SKIP() << "python3-openpyxl missing (scripts/install-deps.sh installs it)";
  const std::string path = Path("seznam.xlsx");
  ListsWorkbook()->SaveXlsx(path);
  const std::string out = Path("openpyxl.txt");
  const std::string script = Path("read.py");
  // The temporary stream is flushed and closed at the end of this statement, before the script is
  // run.
  std::ofstream(script) << R"(import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
print("sheets", "|".join(wb.sheetnames), wb.index(wb.active))
ws = wb["Převod z kultury 10"]
for ref in ["B1", "F2", "A2", "F3", "F4", "C5", "A6", "A7", "A8", "F9"]:
    c = ws[ref]
    f = c.font
    color = f.color.rgb if f.color is not None and f.color.type == "rgb" else "-"
    rich = "rich" if not isinstance(c.value, (str, int, float)) else "plain"
    print(ref, repr(c.value), c.number_format, bool(f.b), f.sz, f.u or "-", color,
          c.alignment.horizontal or "-", c.alignment.textRotation or 0)
for col in ["E", "H", "I"]:
    print("width", col, ws.column_dimensions[col].width)
)";
  ASSERT_EQ(std::system((python + " " + script + " " + path + " > " + out).c_str()), 0);
  std::string text;
  ASSERT_TRUE(ReadFileBytes(out, text));
  // Each output line is stored whole under its first word. Width lines all start alike, so their
  // key takes two words: "width E 15.7109375" goes under "width E".
  std::map<std::string, std::string> lines;
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t end = text.find('\n', pos);
    const std::string line = text.substr(pos, end - pos);
    const size_t blank = line.find(' ');
    const std::string key = line.substr(0, blank);
    lines[key == "width" ? line.substr(0, line.find(' ', blank + 1)) : key] = line;
    // A last line without a line break still ends the loop, because pos then jumps to the end of
    // the text.
    pos = end == std::string::npos ? text.size() : end + 1;
  }
  // The final 0 is the index of the active sheet.
  EXPECT_EQ(lines["sheets"], "sheets Ostatní pozemky|Převod do kultury 10|Převod z kultury 10 0");
  // The fields after the reference are value, number format, bold, size, underline, colour,
  // horizontal alignment and rotation, with "-" for what is not set.
  EXPECT_EQ(lines["B1"], "B1 'Převod z kultury 10' General True 10.0 - - - 0");
  // openpyxl 3.0 gives the text of a rich cell; the runs are checked by our reader.
  EXPECT_EQ(lines["F2"], "F2 'VÝMĚRA / PLOCHA' General False 11.0 - - center 90");
  EXPECT_EQ(lines["A2"], "A2 'KÓD 1' General False 11.0 - - center 90");
  EXPECT_EQ(lines["F3"], "F3 0.123456 0.0000 False 11.0 - - - 0");
  EXPECT_EQ(lines["F4"], "F4 12.5 0.00 False 11.0 - - - 0");
  EXPECT_EQ(lines["C5"], "C5 0.4321 0.0% False 11.0 - - - 0");
  EXPECT_EQ(lines["A6"], "A6 '12 ERROR: buď malá plocha nebo lin kresba!' General True 11.0 - FFFF0000 - 0");
  EXPECT_EQ(lines["A7"], "A7 'podtržený' General False 11.0 single - - 0");
  // The quotes come from repr and show that the digits are still a text.
  EXPECT_EQ(lines["A8"], "A8 '1234' @ False 11.0 - - - 0");
  // Loaded without data_only, openpyxl gives the formula and not its stored value.
  EXPECT_EQ(lines["F9"], "F9 '=SUM(F3:F4)' General True 11.0 - - - 0");
  // The file stores the cell margins with the width.
  EXPECT_EQ(lines["width E"], "width E 15.7109375");
  // The width 1 set before the fit, plus the margin: the fit left this column alone.
  EXPECT_EQ(lines["width H"], "width H 1.7109375");
  EXPECT_NE(lines["width I"], "width I 16.7109375");
}

TEST_F(XlsxReaderTest, DamagedFilesAreRefusedWithTheirReason) {
  const std::string sound = Path("zdravy.xlsx");
  ListsWorkbook()->SaveXlsx(sound);
  const std::string bytes = Bytes(sound);
  const std::string truncated = Path("useknuty.xlsx");
  // A zip keeps its directory at the end, so the first half alone has none.
  std::ofstream(truncated, std::ios::binary) << bytes.substr(0, bytes.size() / 2);
  const std::string notZip = Path("nezip.xlsx");
  std::ofstream(notZip, std::ios::binary) << "sheet List1\nA1 1\n";
  // Twenty megabytes of one repeated cell pack into some twenty kilobytes.
  std::string bomb;
  bomb.reserve(20u << 20);
  while (bomb.size() < (20u << 20)) bomb += "<row><c><v>1</v></c></row>";
  // Entity b would grow to only 50 letters. The declaration itself is the reason for refusal, not
  // the size of what it yields.
  const std::string entity =
      "<?xml version=\"1.0\"?><!DOCTYPE sst [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;\">]>"
      "<sst><si><t>&b;</t></si></sst>";
  auto noWorkbook = Members("");
  noWorkbook.erase("xl/workbook.xml");
  // Each reason is a piece of the expected message. Several cases sit one step past a limit: XFE
  // is column 24 * 676 + 6 * 26 + 5 = 16385, row 1048577 follows the last one, and shared text 7
  // is asked of a table with one entry. 2100 divides by 100 but not by 400, so it has no 29
  // February.
  struct Case {
    std::string path, reason;
  } cases[] = {
      {truncated, "archiv je poškozený nebo neúplný"},
      {notZip, "archiv je poškozený nebo neúplný"},
      {Zip("bomba.xlsx", Members(bomb)), "se rozbaluje na mnohem víc, než kolik zabírá zabalená"},
      {Zip("entita.xlsx", Members("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>", entity)),
       "deklaraci typu dokumentu nebo entity"},
      {Zip("doctype.xlsx", Members("")), ""},  // replaced below
      {Zip("sloupec.xlsx", Members("<row r=\"1\"><c r=\"XFE1\"><v>1</v></c></row>")), "buňka \"XFE1\" leží mimo list"},
      {Zip("radek.xlsx", Members("<row r=\"1048577\"><c r=\"A1048577\"><v>1</v></c></row>")), "leží mimo list"},
      {Zip("text.xlsx", Members("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>7</v></c></row>", "<sst><si><t>a</t></si></sst>")),
       "odkaz na neexistující text"},
      {Zip("nexml.xlsx", Members("<row r=\"1\"><c r=\"A1\"><v>1</v></row>")), "není platné XML"},
      {Zip("bezsesitu.xlsx", noWorkbook), "chybí část \"xl/workbook.xml\""},
      // Days and times that do not exist, never counted on into another day.
      {Zip("unor.xlsx", Members("<row r=\"1\"><c r=\"A1\" t=\"d\"><v>2026-02-30</v></c></row>")),
       "buňka A1: \"2026-02-30\" není datum"},
      {Zip("prestupny.xlsx", Members("<row r=\"1\"><c r=\"A1\" t=\"d\"><v>2100-02-29</v></c></row>")),
       "\"2100-02-29\" není datum"},
      {Zip("hodina.xlsx", Members("<row r=\"1\"><c r=\"B1\" t=\"d\"><v>2026-12-16T25:00:00</v></c></row>")),
       "buňka B1: \"2026-12-16T25:00:00\" není datum"},
      {Zip("minuta.xlsx", Members("<row r=\"1\"><c r=\"A1\" t=\"d\"><v>2026-12-16T08:60</v></c></row>")),
       "není datum"},
      {Zip("sekunda.xlsx", Members("<row r=\"1\"><c r=\"A1\" t=\"d\"><v>2026-12-16T08:05:61</v></c></row>")),
       "není datum"},
  };
  auto doctype = Members("");
  // Replaces the whole sheet part, because the declaration has to stand before the root element
  // and Members puts its argument inside it.
  doctype["xl/worksheets/sheet1.xml"] =
      "<?xml version=\"1.0\"?><!DOCTYPE worksheet SYSTEM \"http://example.org/x.dtd\"><worksheet/>";
  // Index 4 is the placeholder's position in the table, so a case inserted before it moves the
  // index. The placeholder's empty reason would be found in any message.
  cases[4] = {Zip("doctype.xlsx", doctype), "deklaraci typu dokumentu nebo entity"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    try {
      ReadXlsxWorkbook(c.path);
      // Reached only when no exception came; reading such a file without complaint is the failure.
      ADD_FAILURE() << "read";
    } catch (const Exception& e) {
      const std::string what = e.what();
      // Every refusal has to name the file first and then its own reason.
      EXPECT_NE(what.find("Soubor \"" + c.path + "\" nelze přečíst jako sešit .xlsx"), std::string::npos) << what;
      EXPECT_NE(what.find(c.reason), std::string::npos) << what;
    }
  }
  // A path where no file exists throws the same exception type; its wording is left open.
  EXPECT_THROW(ReadXlsxWorkbook(Path("neni.xlsx")), Exception);
}

// A few packed bytes may stand for millions of cells or for one long text
// in every cell: what the reader builds is bound by what the file really
// holds. Empty shared texts and empty cells whose style formats nothing
// cost nothing; a workbook that would take more than the bound is refused.
TEST_F(XlsxReaderTest, WhatAWorkbookBuildsIsBoundByWhatItHolds) {
  // Bytes that do not pack, in a comment: the parts stay within their
  // packing ratio, so that the bound on what is built is what answers.
  std::string noise = "<!--";
  // A fixed seed gives the same noise on every run. Each character carries four random bits in
  // eight, so deflate can at best roughly halve it. Hex digits contain no hyphen, so the noise
  // cannot end the comment early.
  uint32_t x = 12345;
  while (noise.size() < (128u << 10)) {
    x = x * 1103515245u + 12345u;
    noise += "0123456789abcdef"[(x >> 16) & 15];
  }
  noise += "-->";
  // The cells carry no addresses, so they take their columns from their order within the row.
  const auto rows = [](int count, const std::string& cells) {
    std::string xml;
    for (int r = 1; r <= count; ++r) xml += "<row r=\"" + std::to_string(r) + "\">" + cells + "</row>";
    return xml;
  };
  const auto repeat = [](const std::string& piece, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += piece;
    return s;
  };
  // Font 0 plain, font 1 bold; style 1 bold, style 2 formats nothing.
  const std::string styles =
      "<styleSheet><fonts><font/><font><b/></font></fonts>"
      "<cellXfs><xf fontId=\"0\"/><xf fontId=\"1\"/><xf fontId=\"0\"/></cellXfs></styleSheet>";
  // 64 KiB in 2,100 cells comes to 131.25 MiB, just over the 128 MiB bound, which 2,048 cells
  // would meet exactly. The file holds the text once; the refusal depends on its counting for each
  // cell.
  const std::string longText(64 << 10, 'x');
  // In the first case the 75,000 + 75,000 empty texts take indexes 0 to 149999, so "konec" is
  // number 150000. The two cases of 600 * 1,000 empty cells differ only in style: cells whose
  // style formats nothing are dropped and 0 remain, while bold ones are kept and pass the bound.
  struct Case {
    const char* what;
    std::string sheet, strings;
    size_t cells;  // read; or refused when npos
  } cases[] = {
      {"150,000 empty shared texts before one", "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>150000</v></c></row>",
       "<sst>" + repeat("<si/>", 75000) + repeat("<si><t></t></si>", 75000) + "<si><t>konec</t></si></sst>", 1},
      {"600,000 empty cells of a style that formats nothing", rows(600, repeat("<c s=\"2\"/>", 1000)), "", 0},
      {"600,000 empty bold cells", rows(600, repeat("<c s=\"1\"/>", 1000)), "", std::string::npos},
      {"a text of 64 KiB in 2,100 cells", rows(2100, "<c t=\"s\"><v>0</v></c>"),
       "<sst><si><t>" + longText + "</t></si></sst>", std::string::npos},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The noise follows the rows inside the sheet, but comes after the root element of the shared
    // strings, where XML also allows a comment. Without shared strings none is added, so that
    // Members still leaves the part out.
    auto members = Members(c.sheet + noise, c.strings.empty() ? "" : c.strings + noise);
    members["xl/styles.xml"] = styles;
    const std::string path = Zip("velky" + std::to_string(++n) + ".xlsx", members);
    if (c.cells == std::string::npos) {
      try {
        ReadXlsxWorkbook(path);
        ADD_FAILURE() << "read";
      } catch (const Exception& e) {
        // The complete message is compared, so a refusal for another reason, such as the packing
        // ratio, does not pass.
        EXPECT_EQ(std::string(e.what()), "Soubor \"" + path +
                                             "\" nelze přečíst jako sešit .xlsx: sešit je příliš velký: jeho buňky a "
                                             "texty by v paměti zabraly víc než 128 MiB.");
      }
      continue;
    }
    auto wb = ReadXlsxWorkbook(path);
    const TWorksheet& sheet = wb->WorksheetAt(0);
    EXPECT_EQ(sheet.Cells().size(), c.cells);
    // In the case with no cells left there is nothing to look up.
    if (c.cells) {
      ASSERT_NE(sheet.Cell(1, 1), nullptr);
      EXPECT_EQ(sheet.Cell(1, 1)->text, "konec");
    }
  }
}

TEST_F(XlsxReaderTest, AFileOfAnotherWriterReads) {
  // Written by openpyxl: shared strings, its own styles, the sheet order.
  auto wb = ReadXlsxWorkbook(std::string(SULKA_SOURCE_DIR) + "/tests/fuzz/seeds/xlsx/sound.xlsx");
  ASSERT_EQ(wb->WorksheetCount(), 2);
  EXPECT_EQ(wb->WorksheetAt(0).Name(), "Ostatní pozemky");
  const TWorksheet& s = wb->WorksheetAt(1);
  EXPECT_EQ(s.Name(), "Převod z kultury 10");
  const WorkbookCell* a1 = s.Cell(1, 1);
  // Cell returns null for a cell that is not there, so each pointer is checked before it is used.
  ASSERT_NE(a1, nullptr);
  EXPECT_EQ(a1->text, "KÓD KATASTRU");
  EXPECT_TRUE(a1->format.bold);
  EXPECT_TRUE(a1->format.underline);
  EXPECT_EQ(a1->format.fontSize, 10);
  EXPECT_EQ(a1->format.fontColor, kFontColorRed);
  EXPECT_EQ(a1->format.orientation, 90);
  EXPECT_EQ(a1->format.align, "center");
  ASSERT_NE(s.Cell(2, 2), nullptr);
  EXPECT_DOUBLE_EQ(s.Cell(2, 2)->number, 0.1234);
  EXPECT_EQ(s.Cell(2, 2)->format.numberFormat, "0.0000");
  ASSERT_NE(s.Cell(3, 3), nullptr);
  EXPECT_EQ(s.Cell(3, 3)->kind, WorkbookCell::Kind::Formula);
  // The reader puts the equals sign in front; the file's formula element goes without it, as the
  // round-trip test below shows.
  EXPECT_EQ(s.Cell(3, 3)->text, "=SUM(B2:B2)");
  EXPECT_DOUBLE_EQ(s.ColumnWidth(1), 16);
}

// Formulas keep the kind of the value last computed (LibreOffice stores
// them all); openpyxl stores none, and those cells hold no value. Written
// again, every value keeps its kind, truth values and errors too, and a
// formula without a value stays without one: never a made-up 0.
TEST_F(XlsxReaderTest, FormulaResultsKeepTheirKind) {
  using R = WorkbookCell::Result;
  // One row describes a cell of column A in one of the two files. For plain numbers the result
  // fields are not compared, only kind and number.
  struct Case {
    const char* file;
    int row;
    WorkbookCell::Kind kind;
    R result;
    R written;  // the result's kind once written again
    double number;
    const char* text;  // the result's text
  };
  const Case cases[] = {
      {"libreoffice-vzorce.xlsx", 2, WorkbookCell::Kind::Formula, R::Text, R::Text, 0, "Smrčina 12a"},
      {"libreoffice-vzorce.xlsx", 4, WorkbookCell::Kind::Formula, R::Number, R::Number, 7, ""},
      {"libreoffice-vzorce.xlsx", 5, WorkbookCell::Kind::Formula, R::Boolean, R::Boolean, 0, ""},
      {"libreoffice-vzorce.xlsx", 6, WorkbookCell::Kind::Formula, R::Error, R::Error, 0, "#DIV/0!"},
      {"libreoffice-vzorce.xlsx", 7, WorkbookCell::Kind::Number, R::Number, R::Number, 46372, ""},
      {"libreoffice-vzorce.xlsx", 10, WorkbookCell::Kind::Formula, R::Boolean, R::Boolean, 1, ""},
      {"openpyxl-vzorce.xlsx", 2, WorkbookCell::Kind::Formula, R::None, R::None, 0, ""},
      {"openpyxl-vzorce.xlsx", 9, WorkbookCell::Kind::Formula, R::None, R::None, 0, ""},
      {"openpyxl-vzorce.xlsx", 10, WorkbookCell::Kind::Number, R::Number, R::Number, 1, ""},
  };
  const std::string saved = (dir / "znovu.xlsx").string();
  // The first pass checks the files as read, the second the same files after one save and another
  // read, against the same table.
  for (const bool again : {false, true}) {
    std::map<std::string, std::unique_ptr<TWorkbook>> books;
    for (const char* file : {"libreoffice-vzorce.xlsx", "openpyxl-vzorce.xlsx"}) {
      books[file] = ReadXlsxWorkbook(std::string(SULKA_TEST_DATA_DIR) + "/peer/" + file);
      if (again) {
        // Both books use one file name, which works because each is read back before the next is
        // saved.
        books[file]->SaveXlsx(saved);
        // Taken before the book is replaced by its re-read copy in the next statement.
        const int without = books[file]->FormulasWithoutValue;
        books[file] = ReadXlsxWorkbook(saved);
        // The reading program computes them on opening; the file holds none.
        EXPECT_EQ(books[file]->FormulasWithoutValue, without);
      }
    }
    if (!again) {
      EXPECT_EQ(books["libreoffice-vzorce.xlsx"]->FormulasWithoutValue, 0);
      // Five formulas lack a value in the whole file; the table looks at two of them, in rows 2
      // and 9.
      EXPECT_EQ(books["openpyxl-vzorce.xlsx"]->FormulasWithoutValue, 5);
    }
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.file) + " row " + std::to_string(c.row) + (again ? " written again" : ""));
      const WorkbookCell* cell = books[c.file]->WorksheetAt(0).Cell(c.row, 1);
      ASSERT_NE(cell, nullptr);
      EXPECT_EQ(cell->kind, c.kind);
      if (c.kind == WorkbookCell::Kind::Formula) {
        EXPECT_EQ(cell->result, again ? c.written : c.result);
        EXPECT_EQ(cell->resultText, c.text);
      }
      // Truth values show up here as 1 or 0, and formulas with a text, an error or no value as 0.
      EXPECT_DOUBLE_EQ(cell->number, c.number);
    }
  }
}

// Dates that exist read as their day and time, leap days included.
TEST_F(XlsxReaderTest, DatesThatExistReadAsTheirDay) {
  struct Case {
    const char* value;
    double serial;
  };
  // The serial is the day number plus the elapsed part of the day: 8:05 is 485 of 1,440 minutes,
  // and 23:59:59.5 is 86399.5 of 86,400 seconds. Seconds may be missing, and a closing Z does not
  // shift the time. 2000 divides by 400, so its 29 February exists.
  const Case cases[] = {{"2024-02-29", 45351}, {"2000-02-29", 36585}, {"2026-12-16T08:05:00", 46372 + 485.0 / 1440},
                        {"2026-12-16T23:59:59.5Z", 46372 + 86399.5 / 86400}, {"2026-12-31T00:00", 46387}};
  std::string rows;
  for (size_t i = 0; i < std::size(cases); ++i)
    rows += "<row r=\"" + std::to_string(i + 1) + "\"><c r=\"A" + std::to_string(i + 1) + "\" t=\"d\"><v>" +
            cases[i].value + "</v></c></row>";
  auto wb = ReadXlsxWorkbook(Zip("data.xlsx", Members(rows)));
  for (size_t i = 0; i < std::size(cases); ++i) {
    const WorkbookCell* c = wb->WorksheetAt(0).Cell(int(i) + 1, 1);
    ASSERT_NE(c, nullptr) << cases[i].value;
    // A billionth of a day is under a tenth of a millisecond, room enough for the rounding of the
    // fractions.
    EXPECT_NEAR(c->number, cases[i].serial, 1e-9) << cases[i].value;
  }
}

// A truth value stays one through the file, so does a formula's truth value
// or error, and a formula whose value is not known goes into the file with
// none, so that the reading program computes it instead of showing a stored 0.
TEST_F(XlsxReaderTest, TruthValuesAndFormulasWithoutValueGoRound) {
  // E1 is a formula stored without a value, F1 one with a truth value and G1 one with an error. B1
  // is a true stored zero, which the count of zeros further down relies on.
  auto wb = ReadXlsxWorkbook(Zip("pravda.xlsx", Members(
      "<row r=\"1\"><c r=\"A1\" t=\"b\"><v>1</v></c><c r=\"B1\" t=\"b\"><v>0</v></c><c r=\"C1\"><v>3.25</v></c>"
      "<c r=\"D1\"><v>0.75</v></c><c r=\"E1\"><f>SUM(C1:D1)</f></c><c r=\"F1\" t=\"b\"><f>A1>1</f><v>1</v></c>"
      "<c r=\"G1\" t=\"e\"><f>1/0</f><v>#DIV/0!</v></c></row>")));
  wb->ActiveWorksheet()->SetFormulaToCompute(2, 1, "=C1*2");
  const std::string path = Path("znovu.xlsx");
  wb->SaveXlsx(path);
  auto back = ReadXlsxWorkbook(path);
  const TWorksheet& s = back->WorksheetAt(0);
  struct Case {
    int row, col;
    WorkbookCell::Kind kind;
    WorkbookCell::Result result;
    double number;
  };
  using K = WorkbookCell::Kind;
  using R = WorkbookCell::Result;
  // A truth value is a cell of kind Number whose result says Boolean; that is how A1 and B1 differ
  // from the plain number in C1.
  const Case cases[] = {{1, 1, K::Number, R::Boolean, 1}, {1, 2, K::Number, R::Boolean, 0}, {1, 3, K::Number, R::Number, 3.25},
                        {1, 5, K::Formula, R::None, 0},   {2, 1, K::Formula, R::None, 0},     {1, 6, K::Formula, R::Boolean, 1},
                        {1, 7, K::Formula, R::Error, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(WorkbookColumnLetters(c.col) + std::to_string(c.row));
    const WorkbookCell* cell = s.Cell(c.row, c.col);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->kind, c.kind);
    EXPECT_EQ(cell->result, c.result);
    EXPECT_EQ(cell->number, c.number);
  }
  // E1, which came without a value, and A2, added above.
  EXPECT_EQ(back->FormulasWithoutValue, 2);
  // The sheet's own words: no value 0 stored for the formulas.
  int error = 0;
  // Read through libzip and not through the reader, so that the written text itself is checked.
  zip_t* zip = zip_open(path.c_str(), ZIP_RDONLY, &error);
  ASSERT_NE(zip, nullptr);
  zip_stat_t st;
  ASSERT_EQ(zip_stat(zip, "xl/worksheets/sheet1.xml", 0, &st), 0);
  std::string xml(st.size, '\0');
  zip_file_t* f = zip_fopen(zip, "xl/worksheets/sheet1.xml", 0);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(zip_fread(f, xml.data(), st.size), zip_int64_t(st.size));
  zip_fclose(f);
  zip_close(zip);
  size_t zeros = 0;
  // Only B1 may hold a stored zero. A formula written with a made-up 0 would raise the count to 2
  // or more.
  for (size_t at = xml.find("<v>0</v>"); at != std::string::npos; at = xml.find("<v>0</v>", at + 1)) ++zeros;
  EXPECT_EQ(zeros, 1u) << "only the truth value false: " << xml;
  EXPECT_NE(xml.find("<c r=\"B1\" t=\"b\"><v>0</v></c>"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<c r=\"A1\" t=\"b\"><v>1</v></c>"), std::string::npos) << xml;
  // An unknown value is written as an empty element.
  EXPECT_NE(xml.find("<f>SUM(C1:D1)</f><v></v>"), std::string::npos) << xml;
  // The comparison sign came in unescaped and goes out as an entity.
  EXPECT_NE(xml.find("<c r=\"F1\" t=\"b\"><f>A1&gt;1</f><v>1</v></c>"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<c r=\"G1\" t=\"e\"><f>1/0</f><v>#DIV/0!</v></c>"), std::string::npos) << xml;
  EXPECT_EQ(s.Cell(1, 7)->resultText, "#DIV/0!");
}

TEST(WorkbookDates, DateFormatsAndTheirText) {
  struct Format {
    const char* format;
    bool date;
  };
  // Letters that look like date codes must not count inside quotes, a colour name or an exponent:
  // the D of "Dne", the d of [Red], the E of 0.00E+00. Elapsed hours in brackets do count.
  const Format formats[] = {{"d.m.yyyy", true},  {"yyyy\\-mm\\-dd", true}, {"[h]:mm", true},   {"h:mm AM/PM", true},
                            {"General", false},  {"0.00", false},           {"0.0%", false},    {"\"Dne\" 0", false},
                            {"[Red]0.00", false}, {"#,##0 \"ks\"", false},   {"0.00E+00", false}, {"", false}};
  for (const Format& f : formats) EXPECT_EQ(IsDateNumberFormat(f.format), f.date) << f.format;
  struct Serial {
    double serial;
    const char* text;
  };
  // 0.3368055556 is 485/1440 rounded, and the text still comes out at the full second. Day 61 is 1
  // March 1900 because the serials count a 29 February 1900 that did not exist. A serial below 1
  // shows the time only, and a whole one the date only.
  const Serial serials[] = {{46372, "16.12.2026"},          {46372.3368055556, "16.12.2026 8:05:00"},
                            {61, "1.3.1900"},               {36526, "1.1.2000"},
                            {0.5, "12:00:00"},              {2958465, "31.12.9999"}};
  for (const Serial& s : serials) EXPECT_EQ(WorkbookDateText(s.serial), s.text) << s.serial;
}

TEST_F(XlsxReaderTest, CellsWithoutAddressesFollowTheirNeighbours) {
  // The first row has no number and becomes row 1, its cells A1 and B1. Row 4 and C4 carry their
  // own addresses, which leave a gap.
  auto wb = ReadXlsxWorkbook(Zip("bezadres.xlsx", Members(
      "<row><c><v>1</v></c><c t=\"inlineStr\"><is><t>dva</t></is></c></row><row r=\"4\"><c r=\"C4\" t=\"b\"><v>1</v></c></row>")));
  const TWorksheet& s = wb->WorksheetAt(0);
  ASSERT_NE(s.Cell(1, 1), nullptr);
  EXPECT_EQ(s.Cell(1, 1)->number, 1);
  ASSERT_NE(s.Cell(1, 2), nullptr);
  EXPECT_EQ(s.Cell(1, 2)->text, "dva");
  ASSERT_NE(s.Cell(4, 3), nullptr);
  EXPECT_EQ(s.Cell(4, 3)->number, 1);
}

TEST_F(XlsxReaderTest, NewSheetsGoBeforeTheActiveOneAndTakeFreeNames) {
  auto wb = TWorkbook::NewSingleSheet();
  EXPECT_EQ(wb->ActiveWorksheet()->Name(), "List1");
  EXPECT_EQ(wb->AddWorksheetBeforeActive().Name(), "List2");
  // Makes List1 active again, so the next sheet goes between the two and not to the front.
  wb->SetActiveIndex(1);
  wb->RenameWorksheet(wb->WorksheetAt(0), "List3");
  // List2 is free again after the renaming, yet the new name is List4: numbering passes the taken
  // List3 and does not go back.
  EXPECT_EQ(wb->AddWorksheetBeforeActive().Name(), "List4");
  EXPECT_EQ(wb->WorksheetAt(1).Name(), "List4");
  // The order is now List3, List4, List1, with the new sheet active in the place where List1 was.
  EXPECT_EQ(wb->ActiveIndex(), 1);
  // Refused are an empty name, characters not allowed in names, a name already taken, the same in
  // other case, and one of 34 characters, where Excel allows 31.
  for (const char* bad : {"", "a/b", "[x]", "List1", "list1", "0123456789012345678901234567890123"})
    EXPECT_THROW(wb->RenameWorksheet(wb->WorksheetAt(0), bad), Exception) << bad;
  // A sheet's present name does not clash with itself, so this must not throw.
  wb->RenameWorksheet(wb->WorksheetAt(0), "List3");  // its own name
}

TEST_F(XlsxReaderTest, CharactersBoldSplitsTheCellByCharacters) {
  TWorksheet sheet("List1");
  sheet.SetText(1, 1, "ŽLUŤOUČKÝ kůň");
  // Characters 3 to 6 are "UŤOU", which leaves "ŽL" before and "ČKÝ kůň" after: three runs.
  sheet.SetCharactersBold(1, 1, 3, 4, true);
  ASSERT_EQ(sheet.Cell(1, 1)->runs.size(), 3u);
  EXPECT_EQ(sheet.Cell(1, 1)->runs[1], (WorkbookTextRun{"UŤOU", true}));
  // The length may reach past the 13 characters. Once the whole text is bold, the runs are given
  // up and the cell's own format carries it.
  sheet.SetCharactersBold(1, 1, 1, 100, true);
  EXPECT_TRUE(sheet.Cell(1, 1)->runs.empty());
  EXPECT_TRUE(sheet.Cell(1, 1)->format.bold);
  sheet.SetNumber(2, 1, 3);
  // Only texts can be split, so a number stays without runs.
  sheet.SetCharactersBold(2, 1, 1, 1, true);
  EXPECT_TRUE(sheet.Cell(2, 1)->runs.empty());
}

TEST_F(XlsxReaderTest, DisplayTextFollowsTheNumberFormat) {
  // Values are rounded to the decimals of the format, and a percent format multiplies by 100
  // first: 0.4321 becomes 43.21 and shows as 43.2%. An empty format and General show just the
  // digits needed.
  struct {
    double value;
    const char* format;
    const char* text;
  } cases[] = {{0.123456, "0.0000", "0.1235"}, {12.5, "0.00", "12.50"}, {0.4321, "0.0%", "43.2%"},
               {3, "", "3"},                   {2.5, "General", "2.5"}, {7, "0", "7"}};
  for (const auto& c : cases) {
    WorkbookCell cell;
    cell.kind = WorkbookCell::Kind::Number;
    cell.number = c.value;
    cell.format.numberFormat = c.format;
    EXPECT_EQ(WorkbookDisplayText(cell), c.text) << c.format;
  }
}

}  // namespace
}  // namespace sulka::testing
