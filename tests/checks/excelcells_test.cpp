/*
 * Checks that a writer and a reader reach workbook cells through text properties, in memory and
 * through .xlsx files. The writer brings a new workbook of its own, while a reader takes the
 * active one or opens a file by name. Both sit on one held Excel application, so the fixture
 * releases it around each test. The address properties ColA, RowA, ColB and RowB choose the cells
 * that later property calls act on, and the A pair has to be set before the B pair. Failures met
 * through named properties come out as reports collected by a ReportScope, whereas direct setter
 * calls throw.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "checks/reports/excelcells.h"
#include "core/base/exceptions.h"
#include "forestdata/codelists/util/workbook.h"
#include "forestdata/codelists/util/xlsxreader.h"
#include "layertools_fixture.h"

namespace sulka::testing {
namespace {

namespace fs = std::filesystem;

// Gives each test an application without workbooks and an empty folder for its files. Several
// tests count workbooks or list the folder, so leftovers of an earlier test would change their
// results.
class ExcelCellsTest : public LayerToolsTest {
 protected:
  void SetUp() override {
    LayerToolsTest::SetUp();
    ReleaseExcelReport();
    // The process id keeps test processes running side by side out of each other's folder;
    // remove_all then clears what an earlier process with the same id may have left.
    folder = fs::temp_directory_path() / ("sulka_excelcells_" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
  }
  void TearDown() override {
    ReleaseExcelReport();
    fs::remove_all(folder);
    LayerToolsTest::TearDown();
  }
  // Properties set and read by name, as scripts reach them.
  static void Set(TElement* t, const char* name, const std::string& text) { t->SetPropertyText(name, text); }
  static std::string Get(TElement* t, const char* name) { return t->GetPropertyText(name); }
  // Take empties the scope, so a second call returns just what was reported since the first. Tests
  // rely on this to check for messages in stages.
  std::vector<std::string> Reported(ReportScope& scope) {
    std::vector<std::string> texts;
    for (const ReportItem& r : scope.Take()) texts.push_back(r.text);
    return texts;
  }
  fs::path folder;
};

TEST_F(ExcelCellsTest, WriterOpensANewOneSheetWorkbookAndAddressesCells) {
  // A workbook the user has open stays untouched: the writer takes its new
  // one, not the application's first.
  TWorkbook* users = ConnectExcelApplication().AddNew();
  // The user's workbook has to exist before the writer is made, or the check that the writer
  // leaves it alone would have nothing to tell apart.
  auto* w = MakeTool<TFenra_ExcelWriter>();
  EXPECT_NE(w->Workbook(), users);
  EXPECT_EQ(w->Error, 0);
  TExcelApplication* app = HeldExcelApplication();
  ASSERT_NE(app, nullptr);
  EXPECT_TRUE(app->Visible);
  EXPECT_EQ(app->ActiveWorkbook(), w->Workbook());
  EXPECT_EQ(w->Workbook()->WorksheetCount(), 1);
  EXPECT_EQ(Get(w, "WorkSheetName"), "List1");

  // A block: the A pair first, then the B pair.
  Set(w, "ColA", "B");
  Set(w, "RowA", "3");
  Set(w, "ColB", "D");
  Set(w, "RowB", "7");
  Set(w, "RangeFloat", "2.5");
  TWorksheet& s = *w->Worksheet();
  // B3:D7 is 3 columns by 5 rows, so one write makes 15 cells. Cell takes the row first: Cell(7,
  // 4) is D7, the far corner of the block.
  EXPECT_EQ(s.Cells().size(), 15u);
  EXPECT_DOUBLE_EQ(s.Cell(7, 4)->number, 2.5);
  // The A pair alone addresses one cell, whatever the B pair held.
  Set(w, "ColA", "C");
  Set(w, "RowA", "5");
  EXPECT_EQ(Get(w, "ColB"), "C");
  EXPECT_EQ(Get(w, "RowB"), "5");
  Set(w, "RangeValue", "Katastr: 600016 Dolní \"Les\"");
  EXPECT_EQ(Get(w, "RangeValue"), "Katastr: 600016 Dolní \"Les\"");
  // C4 lies just above C5 and still holds 2.5 from the block, so the text went to the single cell
  // C5 and not to the old range up to D7.
  EXPECT_DOUBLE_EQ(s.Cell(4, 3)->number, 2.5);
  EXPECT_TRUE(users->ActiveWorksheet()->Cells().empty());
  // RowB before RowA is undone by RowA.
  Set(w, "RowB", "9");
  Set(w, "RowA", "6");
  EXPECT_EQ(Get(w, "RowB"), "6");
}

TEST_F(ExcelCellsTest, ValuesAndFormatsFollowTheirRules) {
  auto* w = MakeTool<TFenra_ExcelWriter>();
  TWorksheet& s = *w->Worksheet();
  Set(w, "ColA", "a");
  Set(w, "RowA", "1");
  // One row per rule for typed text: what is written, the kind the cell takes, the text read back
  // and the number read. A decimal comma is accepted and reads back as a point. A leading
  // apostrophe forces text and is dropped, yet "0123" still yields 123 as a number.
  struct {
    const char* written;
    WorkbookCell::Kind kind;
    const char* read;
    double number;
  } values[] = {
      {"12", WorkbookCell::Kind::Number, "12", 12},
      {"-0,25", WorkbookCell::Kind::Number, "-0.25", -0.25},
      {"12 ab", WorkbookCell::Kind::Text, "12 ab", 0},
      // A formula, as typed into the spreadsheet: its value is not known
      // until the spreadsheet computes it.
      {"=\"a\"&\"b\"", WorkbookCell::Kind::Formula, "", 0},
      {"'=1+1", WorkbookCell::Kind::Text, "=1+1", 0},
      {"'0123", WorkbookCell::Kind::Text, "0123", 123},
      {"", WorkbookCell::Kind::Empty, "", 0},
  };
  for (const auto& v : values) {
    // The same cell A1 is overwritten in each round, so the last row also shows that empty text
    // clears a cell that held a value.
    Set(w, "RangeValue", v.written);
    EXPECT_EQ(s.Cell(1, 1)->kind, v.kind) << v.written;
    EXPECT_EQ(Get(w, "RangeValue"), v.read) << v.written;
    EXPECT_DOUBLE_EQ(w->GetRangeFloat(), v.number) << v.written;
  }
  Set(w, "RangeValue", "Nic");
  EXPECT_DOUBLE_EQ(w->GetRangeFloat(), 0);  // unreadable as a number
  Set(w, "ColA", "$$");
  EXPECT_DOUBLE_EQ(w->GetRangeFloat(), 0);  // no such range
  // For the same bad address the number getter answers 0 while the text getter throws, so a 0
  // alone does not prove that the range exists.
  EXPECT_THROW(w->GetRangeValue(), Exception);
  // Brings back a valid column; the row is still 1, so the format checks below work on A1 again.
  Set(w, "ColA", "A");

  EXPECT_EQ(Get(w, "RangeNumberFormat"), "General");
  Set(w, "RangeNumberFormat", "0.0000");
  EXPECT_EQ(Get(w, "RangeNumberFormat"), "0.0000");
  EXPECT_EQ(Get(w, "RangeFontSize"), "11");
  Set(w, "RangeFontSize", "10");
  EXPECT_EQ(s.Cell(1, 1)->format.fontSize, 10);
  Set(w, "RangeFontBold", "True");
  Set(w, "RangeFontUnderline", "True");
  EXPECT_TRUE(w->GetRangeFontBold());
  EXPECT_TRUE(w->GetRangeFontUnderline());
  // These spellings are passed over without a change to the cell: the alignment is matched by
  // exact, lower case text.
  for (const char* a : {"LEFT", "right", "Centre"}) {
    Set(w, "RangeHorizontalAlignment", a);
    EXPECT_EQ(s.Cell(1, 1)->format.align, "") << a;
  }
  Set(w, "RangeHorizontalAlignment", "center");
  EXPECT_EQ(s.Cell(1, 1)->format.align, "center");
  // The alignment is stored in the cell but reads back empty through the property, so the check of
  // the stored value has to go through the sheet.
  EXPECT_EQ(Get(w, "RangeHorizontalAlignment"), "");

  // Moves to A2, whose text of 20 characters gives the autofit a width above 15 to find. Setting
  // the property to False must leave the column without a width.
  Set(w, "RowA", "2");
  Set(w, "RangeValue", "Převod do kultury 10");
  Set(w, "RangeColumnsAutofit", "False");
  EXPECT_EQ(s.ColumnWidth(1), 0);
  Set(w, "RangeColumnsAutofit", "True");
  EXPECT_GT(s.ColumnWidth(1), 15);
  // Whole columns are not made cell by cell.
  Set(w, "RowB", "1048576");
  Set(w, "ColB", "Z");
  // The range is now A2:Z1048576, 26 columns by 1048575 rows, over 27 million cells. The setter
  // refuses it; making a cell for each would exhaust time and memory.
  EXPECT_THROW(w->SetRangeFontBold(true), Exception);
}

// A new sheet goes to the front and becomes the one the writer works on, so the sheets end up in
// the reverse of the order they were added.
TEST_F(ExcelCellsTest, NewSheetsGoFirstAsTheLandUseListsAddThem) {
  auto* w = MakeTool<TFenra_ExcelWriter>();
  // WorkSheetName renames the current sheet, here the first one, List1, while NewWorkSheetName
  // adds one. That is why three names give three sheets and not four.
  Set(w, "WorkSheetName", "Převod z kultury 10");
  Set(w, "NewWorkSheetName", "Převod do kultury 10");
  EXPECT_EQ(Get(w, "WorkSheetName"), "Převod do kultury 10");
  Set(w, "NewWorkSheetName", "Ostatní pozemky");
  Set(w, "ColA", "B");
  Set(w, "RowA", "1");
  Set(w, "RangeValue", "Nesoulad PUPFL - ostatní pozemky");
  TWorkbook& wb = *w->Workbook();
  ASSERT_EQ(wb.WorksheetCount(), 3);
  EXPECT_EQ(wb.WorksheetAt(0).Name(), "Ostatní pozemky");
  EXPECT_EQ(wb.WorksheetAt(1).Name(), "Převod do kultury 10");
  EXPECT_EQ(wb.WorksheetAt(2).Name(), "Převod z kultury 10");
  EXPECT_NE(wb.WorksheetAt(0).Cell(1, 2), nullptr);
  // A name another sheet has: the script hears of it, the sheet keeps its own.
  EXPECT_THROW(w->SetWorkSheetName("Převod z kultury 10"), Exception);
  ReportScope scope;
  // The same clash as above, now by property name: the exception does not reach the caller but
  // becomes one report.
  Set(w, "WorkSheetName", "Převod z kultury 10");
  EXPECT_EQ(Reported(scope).size(), 1u);
  EXPECT_EQ(Get(w, "WorkSheetName"), "Ostatní pozemky");
}

TEST_F(ExcelCellsTest, ReaderTakesTheActiveWorkbookAndOpensFiles) {
  ReportScope scope;
  // Nothing open: the reader has nothing to take.
  auto* none = MakeTool<TFenra_ExcelReader>();
  EXPECT_EQ(none->Error, 1);
  EXPECT_EQ(Reported(scope), (std::vector<std::string>{"Nepodařilo se navázat spojení s EXCELem !(1)"}));
  // Without a workbook the setters do nothing and the getters give empty text or 0. None of them
  // reports; the check at the end of the test would find it.
  Set(none, "ColA", "A");
  Set(none, "RowA", "1");
  Set(none, "RangeValue", "x");
  Set(none, "NewWorkSheetName", "y");
  Set(none, "SaveAs", (folder / "nic.xlsx").string());
  EXPECT_EQ(Get(none, "RangeValue"), "");
  EXPECT_EQ(Get(none, "WorkSheetName"), "");
  EXPECT_EQ(Get(none, "RangeFontSize"), "0");
  EXPECT_FALSE(fs::exists(folder / "nic.xlsx"));
  EXPECT_EQ(HeldExcelApplication()->Count(), 0);

  auto* w = MakeTool<TFenra_ExcelWriter>();
  Set(w, "ColA", "C");
  Set(w, "RowA", "2");
  Set(w, "RangeFloat", "0.4321");
  Set(w, "RangeNumberFormat", "0.0%");
  // Made after the writer, this reader finds the writer's workbook active and shares it, so it
  // reads 0.4321 without a file between them.
  auto* r = MakeTool<TFenra_ExcelReader>();
  EXPECT_EQ(r->Error, 0);
  EXPECT_EQ(r->Workbook(), w->Workbook());
  Set(r, "ColA", "C");
  Set(r, "RowA", "2");
  EXPECT_DOUBLE_EQ(r->GetRangeFloat(), 0.4321);

  // Written whole, read back through the file.
  const std::string path = (folder / "podil.xlsx").string();
  Set(w, "SaveAs", path);
  auto* fromFile = MakeTool<TFenra_ExcelReader>();
  Set(fromFile, "FileName", path);
  // Opening a file adds a workbook and makes it the active one; the writer keeps its own.
  EXPECT_EQ(HeldExcelApplication()->ActiveWorkbook(), fromFile->Workbook());
  EXPECT_NE(fromFile->Workbook(), w->Workbook());
  Set(fromFile, "ColA", "C");
  Set(fromFile, "RowA", "2");
  EXPECT_EQ(Get(fromFile, "RangeNumberFormat"), "0.0%");
  EXPECT_DOUBLE_EQ(fromFile->GetRangeFloat(), 0.4321);
  // The reader that failed at first works once it has a file.
  Set(none, "FileName", path);
  EXPECT_EQ(none->Error, 0);
  EXPECT_EQ(Get(none, "WorkSheetName"), "List1");
  EXPECT_TRUE(Reported(scope).empty());
}

// A formula written through the cells goes into the file as a formula, and
// the formulas other programs wrote read as the value they last computed,
// of its own kind; dates read as dates; a file whose formulas hold no value
// says so once.
TEST_F(ExcelCellsTest, FormulasAndDatesComeThroughFiles) {
  ReportScope scope;
  auto* w = MakeTool<TFenra_ExcelWriter>();
  Set(w, "ColA", "A");
  Set(w, "RowA", "1");
  Set(w, "RangeValue", "=SUM(B2:B9)");
  const std::string path = (folder / "vzorec.xlsx").string();
  Set(w, "SaveAs", path);
  // Reads the file directly, past the application, so the check sees what was stored and not the
  // workbook still in memory.
  auto written = ReadXlsxWorkbook(path);
  const WorkbookCell* a1 = written->WorksheetAt(0).Cell(1, 1);
  ASSERT_NE(a1, nullptr);
  EXPECT_EQ(a1->kind, WorkbookCell::Kind::Formula);
  EXPECT_EQ(a1->text, "=SUM(B2:B9)");

  struct Case {
    const char* file;
    int row;
    const char* value;
  };
  const Case cases[] = {
      {"libreoffice-vzorce.xlsx", 2, "Smrčina 12a"},
      {"libreoffice-vzorce.xlsx", 4, "7"},
      {"libreoffice-vzorce.xlsx", 5, "False"},
      {"libreoffice-vzorce.xlsx", 6, "#DIV/0!"},
      {"libreoffice-vzorce.xlsx", 7, "16.12.2026"},
      {"libreoffice-vzorce.xlsx", 8, "16.12.2026 8:05:00"},
      {"libreoffice-vzorce.xlsx", 9, "17.12.2026"},
      {"libreoffice-vzorce.xlsx", 10, "True"},
      {"openpyxl-vzorce.xlsx", 2, ""},
      {"openpyxl-vzorce.xlsx", 4, ""},
      {"openpyxl-vzorce.xlsx", 7, "16.12.2026"},
      {"openpyxl-vzorce.xlsx", 8, "16.12.2026 8:05:00"},
      // A plain truth value reads as the one a formula gives.
      {"openpyxl-vzorce.xlsx", 10, "True"},
  };
  std::string opened;
  auto* r = MakeTool<TFenra_ExcelReader>();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " row " + std::to_string(c.row));
    // A file is opened when the table turns to it, not once per row. The rows must stay grouped by
    // file, as the test expects a single note at the end.
    if (opened != c.file) Set(r, "FileName", std::string(SULKA_TEST_DATA_DIR) + "/peer/" + c.file);
    opened = c.file;
    Set(r, "ColA", "A");
    Set(r, "RowA", std::to_string(c.row));
    EXPECT_EQ(Get(r, "RangeValue"), c.value);
  }
  // The address is set before the file is opened and still holds afterwards: A4 of the newly
  // opened file gives 7.
  Set(r, "RowA", "4");
  Set(r, "FileName", std::string(SULKA_TEST_DATA_DIR) + "/peer/libreoffice-vzorce.xlsx");
  EXPECT_DOUBLE_EQ(r->GetRangeFloat(), 7);
  const std::vector<std::string> notes = Reported(scope);
  ASSERT_EQ(notes.size(), 1u) << ::testing::PrintToString(notes);
  EXPECT_NE(notes[0].find("openpyxl-vzorce.xlsx"), std::string::npos) << notes[0];
  EXPECT_NE(notes[0].find("u 5 vzorců"), std::string::npos) << notes[0];
}

// A formula given to the cells goes into the file without a value: the
// reading program computes it, none takes a stored 0 for its value. Read
// back, it has none either (and says so), never 0.
TEST_F(ExcelCellsTest, AFormulaGivenToTheCellsKeepsNoMadeUpValue) {
  ReportScope scope;
  auto* w = MakeTool<TFenra_ExcelWriter>();
  Set(w, "ColA", "A");
  const std::pair<const char*, const char*> cells[] = {{"1", "3.25"}, {"2", "0,75"}, {"3", "=SUM(A1:A2)"}};
  for (const auto& [row, value] : cells) {
    // Setting RowA also pulls RowB along, so each value lands in one cell and not in a block
    // growing downwards.
    Set(w, "RowA", row);
    Set(w, "RangeValue", value);
  }
  const std::string path = (folder / "soucet.xlsx").string();
  Set(w, "SaveAs", path);
  auto written = ReadXlsxWorkbook(path);
  const WorkbookCell* a3 = written->WorksheetAt(0).Cell(3, 1);
  ASSERT_NE(a3, nullptr);
  EXPECT_EQ(a3->kind, WorkbookCell::Kind::Formula);
  EXPECT_EQ(a3->result, WorkbookCell::Result::None);
  EXPECT_EQ(written->FormulasWithoutValue, 1);
  auto* r = MakeTool<TFenra_ExcelReader>();
  Set(r, "FileName", path);
  Set(r, "ColA", "A");
  Set(r, "RowA", "3");
  EXPECT_EQ(Get(r, "RangeValue"), "");
  Set(r, "RowA", "2");
  EXPECT_EQ(Get(r, "RangeValue"), "0.75");
  // The direct read above only counts the formula in FormulasWithoutValue; the single note comes
  // from the reader opening the file.
  const std::vector<std::string> notes = Reported(scope);
  ASSERT_EQ(notes.size(), 1u) << ::testing::PrintToString(notes);
  EXPECT_NE(notes[0].find("u 1 vzorců"), std::string::npos) << notes[0];
}

TEST_F(ExcelCellsTest, DamagedFileIsReportedAndChangesNothing) {
  ReportScope scope;
  auto* w = MakeTool<TFenra_ExcelWriter>();
  auto* r = MakeTool<TFenra_ExcelReader>();
  const std::string bad = (folder / "poskozeny.xlsx").string();
  // The text starts with the signature of a zip archive, which an .xlsx file is, but no archive
  // follows. The temporary stream closes at the end of the statement, so the file is complete
  // before it is opened.
  std::ofstream(bad, std::ios::binary) << "PK\x03\x04 useknuto";
  Set(r, "FileName", bad);
  const std::vector<std::string> reported = Reported(scope);
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_NE(reported[0].find("nelze přečíst jako sešit .xlsx"), std::string::npos) << reported[0];
  // The reader had taken the writer's workbook when it was made and keeps it after the failed
  // opening; the bad name is not kept in FileName either.
  EXPECT_EQ(r->Workbook(), w->Workbook());
  EXPECT_EQ(Get(r, "FileName"), "");
  EXPECT_EQ(HeldExcelApplication()->Count(), 1);
  EXPECT_EQ(HeldExcelApplication()->ActiveWorkbook(), w->Workbook());
}

TEST_F(ExcelCellsTest, SaveAsFailureLeavesTheOlderFile) {
  ReportScope scope;
  auto* w = MakeTool<TFenra_ExcelWriter>();
  const std::string path = (folder / "seznam.xlsx").string();
  Set(w, "SaveAs", path);
  const auto size = fs::file_size(path);
  // Renaming after the first save makes memory and file differ. Had the failed save touched the
  // older file, its sheet would read "Seznam" and not "List1".
  Set(w, "WorkSheetName", "Seznam");
  // A folder that does not exist: nothing is written, the message tells why.
  Set(w, "SaveAs", (folder / "neni" / "seznam.xlsx").string());
  EXPECT_EQ(Reported(scope).size(), 1u);
  EXPECT_EQ(fs::file_size(path), size);
  EXPECT_EQ(ReadXlsxWorkbook(path)->WorksheetAt(0).Name(), "List1");
  std::vector<std::string> left;
  // Listing the folder shows that the failed save leaves no temporary or half-written file beside
  // the older one.
  for (const auto& e : fs::directory_iterator(folder)) left.push_back(e.path().filename().string());
  EXPECT_EQ(left, (std::vector<std::string>{"seznam.xlsx"}));
}

TEST_F(ExcelCellsTest, AClosedWorkbookIsNoLongerReached) {
  auto* w = MakeTool<TFenra_ExcelWriter>();
  Set(w, "ColA", "A");
  Set(w, "RowA", "1");
  HeldExcelApplication()->Close(w->Workbook());
  EXPECT_THROW(w->SetRangeValue("x"), Exception);
  // The address A1 is valid, so it is the closed workbook that makes the setter throw; the number
  // getter again answers 0.
  EXPECT_DOUBLE_EQ(w->GetRangeFloat(), 0);
}

}  // namespace
}  // namespace sulka::testing
