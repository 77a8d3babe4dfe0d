/*
 * Tests filling a report workbook from a text template and saving it as an xlsx file.
 * ExcelOpenTemplate loads the template into a workbook held by the program, the Excel functions
 * then work on that workbook without being passed it, and ExcelSaveVypocty writes it out. The
 * tests look at the same cells through the sheet model, or read the saved file back. Because the
 * held application and workbook are shared state, the fixture releases them before and after each
 * test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/base/exceptions.h"
#include "core/base/fileio.h"
#include "forestdata/codelists/util/workbook.h"
#include "records_fixture.h"
#include "xlsxread.h"

namespace sulka::testing {
namespace {

namespace fs = std::filesystem;

// A small template: a bold title, a header row with a bottom border, a
// group template row (3) and an item template row (4) with a value past
// column 40, and a footer.
const char* const kTemplate =
    "# test template\n"
    "sheet List1\n"
    "width A 20\n"
    "A1 \"Přehled výměr \"\"lesa\"\"\" bold\n"
    "A2 \"Katastr\" bold bottom=2\n"
    "B2 \"Výměra\" bold bottom=-4138\n"
    "A3 \"skupina\" bold\n"
    "A4 \"položka\"\n"
    "B4 0.5 numfmt=\"0.00\"\n"
    "AO4 \"mimo\"\n"
    "A6 \"konec\" italic\n"
    "sheet Druhý\n"
    "A1 7\n";

class WorkbookTest : public RecordsTest {
 protected:
  void SetUp() override {
    // The base comes first because templatePath is built from dir.
    RecordsTest::SetUp();
    ReleaseExcelReport();
    templatePath = (dir / "sablona.txt").string();
    WriteText(templatePath, kTemplate);
  }
  void TearDown() override {
    // Released while the base fixture is still in place, in the reverse order of SetUp.
    ReleaseExcelReport();
    RecordsTest::TearDown();
  }
  static void WriteText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
  }
  static std::string Bytes(const fs::path& p) {
    std::string bytes;
    return ReadFileBytes(p.string(), bytes) ? bytes : std::string("<none>");
  }
  // Opens the template anew and returns its List1. The reference belongs to the workbook held at
  // that moment, so a test that calls ReleaseExcelReport must call this again and not go on with
  // the old one.
  TWorksheet& Sheet() {
    ExcelOpenTemplate(templatePath, false);
    EXPECT_TRUE(IsVariantAssigned(HeldWorkbook()));
    return *HeldWorkbook()->Worksheet("List1");
  }
  static std::string TextAt(const TWorksheet& s, int row, int col) {
    const WorkbookCell* c = s.Cell(row, col);
    return c && c->kind == WorkbookCell::Kind::Text ? c->text : std::string("<none>");
  }

  std::string templatePath;
};

TEST_F(WorkbookTest, TheTemplateIsReadCellByCell) {
  TWorksheet& s = Sheet();
  // A doubled quote inside a quoted template text stands for one quote.
  EXPECT_EQ(TextAt(s, 1, 1), "Přehled výměr \"lesa\"");
  EXPECT_TRUE(s.Cell(1, 1)->format.bold);
  // The number after bottom= in the template is the weight; the line style 1 and the automatic
  // colour are filled in by the loader.
  EXPECT_EQ(s.Cell(2, 1)->format.bottom, (WorkbookBorder{1, kBorderThin, kColorIndexAutomatic}));
  EXPECT_EQ(s.Cell(2, 2)->format.bottom.weight, kBorderMedium);
  EXPECT_EQ(s.Cell(4, 2)->kind, WorkbookCell::Kind::Number);
  EXPECT_DOUBLE_EQ(s.Cell(4, 2)->number, 0.5);
  EXPECT_EQ(s.Cell(4, 2)->format.numberFormat, "0.00");
  // AO is 1 * 26 + 15 = 41.
  EXPECT_EQ(TextAt(s, 4, 41), "mimo");
  EXPECT_TRUE(s.Cell(6, 1)->format.italic);
  EXPECT_DOUBLE_EQ(s.ColumnWidth(1), 20);
  EXPECT_EQ(HeldWorkbook()->WorksheetCount(), 2);
  EXPECT_NE(HeldWorkbook()->Worksheet("LIST1"), nullptr);
}

TEST_F(WorkbookTest, TheProgramsTemplatesLoad) {
  // Walks the folder instead of a list of names, so a template added there is tested too. Whatever
  // lies in that folder must therefore load as a template and have a List1 sheet.
  for (const auto& entry : fs::directory_iterator(fs::path(SULKA_SOURCE_DIR) / "data" / "sablony")) {
    SCOPED_TRACE(entry.path().string());
    auto wb = TWorkbook::LoadTemplate(entry.path().string());
    EXPECT_NE(wb->Worksheet("List1"), nullptr);
  }
}

TEST_F(WorkbookTest, ATemplateLineThatCannotBeReadNamesTheLine) {
  struct Case {
    const char* text;
    const char* because;
  };
  const Case cases[] = {
      {"A1 \"x\"\n", "chybí řádek sheet"},
      {"sheet List1\nA1 \"open\n", "neuzavřené uvozovky"},
      {"sheet List1\nA0 1\n", "neznámý řádek"},
      {"sheet List1\n1A 1\n", "neznámý řádek"},
      {"sheet List1\nA1 abc\n", "není číslo"},
      {"sheet List1\nA1 1 bottom=3\n", "tloušťka"},
      {"sheet List1\nA1 1 underline\n", "neznámý formát"},
      {"sheet List1\nwidth 1 10\n", "šířka"},
      {"sheet List1\nA1\n", "bez hodnoty"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    WriteText(templatePath, c.text);
    try {
      TWorkbook::LoadTemplate(templatePath);
      // Reached when the bad template was accepted. ADD_FAILURE records the failure and does not
      // throw, so the catch below is not entered and the loop goes on.
      ADD_FAILURE() << "no failure";
    } catch (const Exception& e) {
      EXPECT_NE(std::string(e.what()).find(c.because), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("řádek"), std::string::npos) << e.what();
    }
  }
  WriteText(templatePath, "# nothing\n");
  // Comments alone give no line to blame, but a template without a sheet is refused as well.
  EXPECT_THROW(TWorkbook::LoadTemplate(templatePath), Exception);
}

TEST_F(WorkbookTest, NumbersNearZeroAreSkippedOnlyWhenAsked) {
  struct Case {
    bool skipZero;
    double x;
    bool written;
  };
  // The cases close in on the limit from both sides: 0.000009 is still taken as zero and 0.00002
  // is not. The negative ones show that the size counts and not the sign.
  const Case cases[] = {
      {true, 0.000005, false}, {false, 0.000005, true}, {true, -0.00002, true},
      {true, 0.0, false},      {false, 0.0, true},      {true, -0.000009, false},
  };
  TWorksheet& s = Sheet();
  // Starts below the last template row, 6, so a cell found in column 3 can only come from the call
  // under test.
  int row = 10;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    ExcelSetNumber(row, 3, c.skipZero, c.x);
    const WorkbookCell* cell = s.Cell(row, 3);
    EXPECT_EQ(cell != nullptr, c.written);
    if (cell) {
      EXPECT_EQ(cell->number, c.x);
    }
    ++row;
  }
}

TEST_F(WorkbookTest, CopyingARowTakesColumnsOneToForty) {
  TWorksheet& s = Sheet();
  ExcelSetText(12, 2, "přepsáno");
  // Column 2 of row 12 is filled beforehand to show that the copy replaces a text with the
  // template's number and its format.
  ExcelCopyRow(4, 12);
  EXPECT_EQ(TextAt(s, 12, 1), "položka");
  ASSERT_NE(s.Cell(12, 2), nullptr);
  EXPECT_EQ(s.Cell(12, 2)->kind, WorkbookCell::Kind::Number);  // the copy replaces what stood there
  EXPECT_EQ(s.Cell(12, 2)->format.numberFormat, "0.00");
  EXPECT_EQ(s.Cell(12, 41), nullptr);  // AO is column 41
  EXPECT_EQ(TextAt(s, 4, 41), "mimo");

  // An empty source cell clears its destination; the template row stays.
  ExcelSetText(13, 5, "staré");
  ExcelCopyRow(3, 13);
  EXPECT_EQ(TextAt(s, 13, 1), "skupina");
  EXPECT_TRUE(s.Cell(13, 1)->format.bold);
  EXPECT_EQ(s.Cell(13, 5), nullptr);
  EXPECT_EQ(TextAt(s, 3, 1), "skupina");
}

TEST_F(WorkbookTest, OverlappingBlocksCopyAsTheyStoodBefore) {
  TWorksheet& s = Sheet();
  ExcelSetText(20, 1, "a");
  ExcelSetText(21, 1, "b");
  ExcelSetText(22, 1, "c");
  // The arguments are the first row and column, the last row and column, and the target's top left
  // cell. Source and target share rows 21 and 22: copying downwards row by row would overwrite "b"
  // before it was read and leave "a" everywhere.
  kopirujVExceluZem(20, 1, 22, 1, 21, 1);
  EXPECT_EQ(TextAt(s, 20, 1), "a");
  EXPECT_EQ(TextAt(s, 21, 1), "a");
  EXPECT_EQ(TextAt(s, 22, 1), "b");
  EXPECT_EQ(TextAt(s, 23, 1), "c");
}

TEST_F(WorkbookTest, AFailingCopyIsReportedWithItsCoordinates) {
  Sheet();
  // A failing copy shows a message and does not raise, so the test runs on. The message shows that
  // the row is copied as a block from column 1 to 40.
  ExcelCopyRow(0, 5);
  ExcelCopyRow(4, kMaxSheetRows + 1);
  kopirujVExceluZem(1, 1, 1, 1, 2, 1);  // fine: no report
  ReleaseExcelReport();
  // With no workbook held the message is the short one without coordinates.
  ExcelCopyRow(4, 5);
  const std::vector<std::string> expected = {
      "  srow1=0  scol1=1  srow2=0  scol2=40  drow=5  dcol=1",
      "  srow1=4  scol1=1  srow2=4  scol2=40  drow=1048577  dcol=1",
      "chyba v kopirujVExceluZem",
  };
  EXPECT_EQ(Shown(), expected);
}

TEST_F(WorkbookTest, DeletingRowsMovesTheRowsBelowUpAndLowersTheCounter) {
  struct Case {
    int a, b;
    int counterAfter;
    const char* row6;  // what stands in row 6 of A afterwards
  };
  const Case cases[] = {
      {6, 8, 97, "r9"},   // three rows
      {6, 6, 99, "r7"},   // one row
      {3, 4, 98, "r8"},   // rows above move the rest up
      {10, 12, 97, "r6"}, // rows below change nothing above
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.a);
    ReleaseExcelReport();
    TWorksheet& s = Sheet();
    // Fills rows 5 to 12 of column A, which also overwrites the "konec" of the template in A6.
    for (int r = 5; r <= 12; ++r) ExcelSetText(r, 1, "r" + std::to_string(r));
    ExcelSetBorders(9, 1, kBorderThin, 2);
    int counter = 100;
    ExcelDeleteRows(c.a, c.b, counter);
    // The caller's counter falls by the number of deleted rows, even where they lie below
    // everything the test looks at: 100 - 3 = 97 for rows 10 to 12.
    EXPECT_EQ(counter, c.counterAfter);
    EXPECT_EQ(TextAt(s, 6, 1), c.row6);
    const int n = c.b - c.a + 1;
    // Where the border of row 9 should be now: unmoved if the deleted rows lie below it, n rows
    // higher if they lie above it, and 0 if row 9 itself was deleted. For rows 6 to 8, n is 3 and
    // the border belongs in row 6.
    const int borderRow = 9 < c.a ? 9 : 9 > c.b ? 9 - n : 0;
    if (borderRow) {
      EXPECT_EQ(s.Cell(borderRow, 2)->format.bottom.lineStyle, 1);  // formats move with their cells
      EXPECT_EQ(TextAt(s, borderRow, 1), "r9");
    }
    // The first row after the moved block must be gone: with three rows deleted the data ends in
    // row 9 and row 10 is empty.
    EXPECT_EQ(s.Cell(12 - n + 1, 1), nullptr);
  }
}

TEST_F(WorkbookTest, BordersGoUnderCountCells) {
  TWorksheet& s = Sheet();
  // Row, first column, weight and number of cells: three cells from column 2 are columns 2 to 4.
  ExcelSetBorders(8, 2, kBorderMedium, 3);
  for (int c = 1; c <= 5; ++c) {
    const bool under = c >= 2 && c <= 4;
    EXPECT_EQ(s.Cell(8, c) != nullptr && s.Cell(8, c)->format.bottom.lineStyle == 1, under) << c;
  }
  EXPECT_EQ(s.Cell(8, 2)->format.bottom, (WorkbookBorder{1, kBorderMedium, kColorIndexAutomatic}));
  // A weight of 3 is refused, as bottom=3 is in a template.
  EXPECT_THROW(ExcelSetBorders(8, 2, 3, 1), Exception);
}

TEST_F(WorkbookTest, CellOperationsWithoutAWorkbookOrOutsideTheSheetRaise) {
  // Unlike the copy, which reports its failure, these raise when no workbook is held.
  EXPECT_THROW(ExcelSetText(1, 1, "x"), Exception);
  EXPECT_THROW(ExcelSetNumber(1, 1, false, 1), Exception);
  int counter = 0;
  EXPECT_THROW(ExcelDeleteRows(1, 1, counter), Exception);
  Sheet();
  EXPECT_THROW(ExcelSetText(0, 1, "x"), Exception);
  EXPECT_THROW(ExcelSetText(1, kMaxSheetColumns + 1, "x"), Exception);
  EXPECT_THROW(ExcelSetText(kMaxSheetRows + 1, 1, "x"), Exception);
}

TEST_F(WorkbookTest, AWorkbookThatCannotBeOpenedIsReported) {
  ExcelOpenTemplate((dir / "chybi.txt").string(), true);
  // A failed open leaves the application held but no workbook, so both have to be checked
  // separately and a later cell operation raises.
  EXPECT_TRUE(IsVariantAssigned(HeldExcelApplication()));
  EXPECT_FALSE(IsVariantAssigned(HeldWorkbook()));
  ASSERT_EQ(Shown().size(), 1u);
  EXPECT_NE(Shown()[0].find("chybi.txt"), std::string::npos);
  EXPECT_THROW(ExcelSetText(1, 1, "x"), Exception);
}

// The written file read back with a zip and XML reader of the test's own.
TEST_F(WorkbookTest, TheSavedWorkbookReadsBackCellByCell) {
  TWorksheet& s = Sheet();
  int rows = 6;
  ExcelCopyRow(3, 7);
  ExcelSetText(7, 2, "Kateřinky <&> \"ž\"");
  ExcelCopyRow(4, 8);
  ExcelSetText(8, 1, "2/15");
  ExcelSetNumber(8, 2, true, 1.2345);
  ExcelSetNumber(8, 3, false, -0.000005);
  ExcelSetNumber(8, 4, false, 1e15);
  ExcelSetText(8, 5, "");
  ExcelSetBorders(8, 1, kBorderThin, 2);
  // The template rows are removed once they have been copied. The footer moves from row 6 to 4,
  // the copied rows from 7 and 8 to 5 and 6, and the counter from 6 to 4.
  ExcelDeleteRows(3, 4, rows);
  EXPECT_EQ(rows, 4);
  ASSERT_TRUE(ExcelSaveVypocty(dir.string(), "vymery"));
  EXPECT_TRUE(Shown().empty());

  const fs::path file = dir / "vypocty" / "vymery.xlsx";
  const XlsxContent read = ReadXlsx(file.string());
  EXPECT_EQ(read.sheetNames, (std::vector<std::string>{"List1", "Druhý"}));
  // Every cell of the model is in the file as it stands, and nothing else.
  size_t expected = 0;
  for (const auto& [at, cell] : s.Cells()) {
    SCOPED_TRACE(std::to_string(at.first) + "," + std::to_string(at.second));
    // A cell with neither content nor format need not be in the file, so it is left out of the
    // count too. An empty cell with a border does count and must come back as Blank.
    if (cell.kind == WorkbookCell::Kind::Empty && cell.format == WorkbookCellFormat{}) continue;
    ++expected;
    auto it = read.cells.find(at);
    // An assertion, because the iterator is dereferenced next.
    ASSERT_NE(it, read.cells.end());
    const XlsxCell& got = it->second;
    switch (cell.kind) {
      case WorkbookCell::Kind::Text:
        EXPECT_EQ(got.kind, XlsxCell::Kind::Text);
        EXPECT_EQ(got.text, cell.text);
        break;
      case WorkbookCell::Kind::Number:
        EXPECT_EQ(got.kind, XlsxCell::Kind::Number);
        EXPECT_EQ(got.number, cell.number);
        break;
      case WorkbookCell::Kind::Formula:  // a formula's file value is its last result
        EXPECT_EQ(got.kind, XlsxCell::Kind::Number);
        EXPECT_EQ(got.number, cell.number);
        break;
      case WorkbookCell::Kind::Empty: EXPECT_EQ(got.kind, XlsxCell::Kind::Blank); break;
    }
    EXPECT_EQ(got.bold, cell.format.bold);
    EXPECT_EQ(got.bottom, cell.format.bottom.lineStyle ? (cell.format.bottom.weight == kBorderMedium ? "medium" : "thin") : "");
  }
  // The walk above finds cells missing from the file; the equal count rules out extra ones.
  EXPECT_EQ(read.cells.size(), expected);
  // A few of them by place, so that the walk above cannot pass on an empty model.
  EXPECT_EQ(read.cells.at({1, 1}).text, "Přehled výměr \"lesa\"");
  EXPECT_EQ(read.cells.at({5, 2}).text, "Kateřinky <&> \"ž\"");
  EXPECT_EQ(read.cells.at({6, 1}).bottom, "thin");
  EXPECT_DOUBLE_EQ(read.cells.at({6, 2}).number, 1.2345);
  EXPECT_DOUBLE_EQ(read.cells.at({6, 3}).number, -0.000005);
  EXPECT_DOUBLE_EQ(read.cells.at({6, 4}).number, 1e15);
  EXPECT_EQ(read.cells.at({4, 1}).text, "konec");
}

TEST_F(WorkbookTest, TheReportPathUsesTheFoldersSeparator) {
  struct Case {
    const char* folder;
    const char* path;
  };
  const Case cases[] = {
      {"C:\\data\\lhc", "C:\\data\\lhc\\vypocty\\plochy.xlsx"},
      {"C:\\data\\lhc\\", "C:\\data\\lhc\\vypocty\\plochy.xlsx"},
      {"/data/lhc", "/data/lhc/vypocty/plochy.xlsx"},
      {"/data/lhc/", "/data/lhc/vypocty/plochy.xlsx"},
      {"lhc", "lhc/vypocty/plochy.xlsx"},
  };
  // The separator follows the folder: a backslash if it contains one, otherwise a slash, also for
  // a bare name such as "lhc". One already at the end is not doubled.
  for (const Case& c : cases) EXPECT_EQ(VypoctyPath(c.folder, "plochy"), c.path) << c.folder;
}

TEST_F(WorkbookTest, SavingReplacesAnOlderReportOnlyWhenTheNewOneIsWhole) {
  TWorksheet& s = Sheet();
  const fs::path file = dir / "vypocty" / "vymery.xlsx";
  ASSERT_FALSE(fs::exists(dir / "vypocty"));
  ExcelSetText(10, 1, "první");
  ASSERT_TRUE(ExcelSaveVypocty(dir.string(), "vymery"));  // the folder is created
  // Kept as raw bytes, so that the check after a failed save shows an untouched file and not just
  // one with equal content.
  const std::string first = Bytes(file);
  EXPECT_EQ(ReadXlsx(file.string()).cells.at({10, 1}).text, "první");

  struct Case {
    const char* what;
    void (*spoil)(TWorksheet&);
  };
  // Each entry spoils a freshly opened workbook in a way that shows up on saving: an xlsx cell
  // holds at most 32767 characters and a sheet name at most 31.
  const Case failing[] = {
      {"a text longer than a cell holds", [](TWorksheet& w) { w.SetText(11, 1, std::string(40000, 'x')); }},
      {"a sheet name the file cannot hold",
       [](TWorksheet&) { HeldWorkbook()->AddWorksheet("jméno listu delší než třicet jedna znaků"); }},
  };
  for (const Case& c : failing) {
    SCOPED_TRACE(c.what);
    // Drops the workbook spoiled by the previous case, so that this save can fail for its own
    // reason alone.
    ReleaseExcelReport();
    c.spoil(Sheet());
    EXPECT_FALSE(ExcelSaveVypocty(dir.string(), "vymery"));
    EXPECT_EQ(Bytes(file), first);  // the older report is intact
    // Needed before back(), which is undefined on an empty vector.
    ASSERT_FALSE(Shown().empty());
    EXPECT_EQ(Shown().back(), "Nepodařilo se uložení do souboru " + VypoctyPath(dir.string(), "vymery"));
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(dir / "vypocty")) left.push_back(e.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"vymery.xlsx"});  // no half-written file stays
  }

  ReleaseExcelReport();
  TWorksheet& again = Sheet();
  ExcelSetText(10, 1, "druhá");
  ASSERT_TRUE(ExcelSaveVypocty(dir.string(), "vymery"));
  EXPECT_EQ(ReadXlsx(file.string()).cells.at({10, 1}).text, "druhá");
  (void)s;
  (void)again;
}

TEST_F(WorkbookTest, ClosingLeavesTheUsersWorkbooksOpen) {
  Sheet();
  TExcelApplication* app = HeldExcelApplication();
  TWorkbook* users = nullptr;
  // Opened directly in the application, so it does not become the held workbook and the program
  // must not close it.
  ExcelOpenWorkbook(*app, templatePath, users);  // one the user opened in the same program
  ASSERT_NE(users, nullptr);
  ExcelOpenTemplate(templatePath, true);
  // The two template workbooks and the user's one. Opening a second template does not close the
  // first.
  EXPECT_EQ(app->Count(), 3);
  EXPECT_TRUE(app->Visible);

  ExcelCloseWorkbooks();
  // Both template workbooks are closed, not just the one held last, and the user's is left as item
  // 1.
  EXPECT_EQ(app->Count(), 1);
  EXPECT_EQ(app->Item(1), users);
  EXPECT_FALSE(IsVariantAssigned(HeldWorkbook()));  // never left pointing at a closed workbook
  EXPECT_THROW(ExcelSetText(1, 1, "x"), Exception);
  // With a user's workbook still open the application must stay in sight.
  EXPECT_TRUE(app->Visible);

  // The same program keeps serving while the user's workbook is open.
  ExcelOpenTemplate(templatePath, false);
  EXPECT_EQ(HeldExcelApplication(), app);
  EXPECT_EQ(app->Count(), 2);
  // The flag passed on opening sets the visibility, here on the application already running.
  EXPECT_FALSE(app->Visible);

  ExcelCloseWorkbook(*app, users);
  ExcelCloseWorkbooks();
  EXPECT_EQ(app->Count(), 0);
  // Once the last workbook is closed the application is hidden.
  EXPECT_FALSE(app->Visible);
}

}  // namespace
}  // namespace sulka::testing
