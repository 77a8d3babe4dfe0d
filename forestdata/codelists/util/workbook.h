#pragma once
// Spreadsheet reports of the forest-data side. A report opens a template
// workbook, copies template rows, writes texts and numbers into cells, draws
// borders under group rows, deletes the template rows it no longer needs and
// saves the result into the "vypocty" folder of the source folder.
//
// There is no spreadsheet program to drive: the workbook is held in memory
// (TWorkbook, its TWorksheet cells with their formats) and written as an
// .xlsx file with libxlsxwriter. Templates are small text files of our own
// (see TWorkbook::LoadTemplate); data/sablony holds the program's ones.
//
// Two layers: the generic helpers act on a given application, workbook or
// sheet; the report layer holds one application and one open workbook for
// the whole run and addresses the sheet "List1" of that workbook.
//
// Rows and columns are 1-based. Texts are UTF-8.

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sulka {

// Border weights as reports pass them (the spreadsheet's own numbers).
inline constexpr int kBorderHairline = 1;
inline constexpr int kBorderThin = 2;
inline constexpr int kBorderMedium = -4138;
inline constexpr int kBorderThick = 4;
// The automatic colour of a border.
inline constexpr int kColorIndexAutomatic = -4105;
// The bottom edge of a cell among the border indices.
inline constexpr int kEdgeBottom = 9;

// The largest sheet the file format holds.
inline constexpr int kMaxSheetRows = 1048576;
inline constexpr int kMaxSheetColumns = 16384;

struct WorkbookBorder {
  int lineStyle = 0;  // 0 none, 1 continuous
  int weight = kBorderThin;
  int colorIndex = kColorIndexAutomatic;
  bool operator==(const WorkbookBorder&) const = default;
};

struct WorkbookCellFormat {
  bool bold = false;
  bool italic = false;
  // The number format text ("0.00"); empty for the general one.
  std::string numberFormat;
  // "", "left", "center" or "right".
  std::string align;
  WorkbookBorder bottom;
  bool operator==(const WorkbookCellFormat&) const = default;
};

struct WorkbookCell {
  enum class Kind { Empty, Text, Number };
  Kind kind = Kind::Empty;
  std::string text;
  double number = 0;
  WorkbookCellFormat format;
};

class TWorksheet {
 public:
  explicit TWorksheet(std::string name) : name_(std::move(name)) {}

  const std::string& Name() const { return name_; }
  // The cell, or nullptr when it has neither a value nor a format.
  const WorkbookCell* Cell(int row, int col) const;
  // The cell, created empty when missing. A row or column outside the sheet
  // raises Exception.
  WorkbookCell& At(int row, int col);

  void SetText(int row, int col, std::string_view text);
  void SetNumber(int row, int col, double value);
  // The whole block r1..r2 x c1..c2 (values and formats; empty source cells
  // clear their destination) to the block starting at dr, dc of dst, which may
  // be this sheet, overlapping included.
  void CopyRange(int r1, int c1, int r2, int c2, TWorksheet& dst, int dr, int dc) const;
  // Removes rows a..b; the rows below move up.
  void DeleteRows(int a, int b);

  void SetColumnWidth(int col, double width);
  // The width set for the column, or 0 for the default.
  double ColumnWidth(int col) const;
  const std::map<int, double>& ColumnWidths() const { return widths_; }

  // Every cell in row order, then column order.
  const std::map<std::pair<int, int>, WorkbookCell>& Cells() const { return cells_; }

 private:
  std::string name_;
  std::map<std::pair<int, int>, WorkbookCell> cells_;
  std::map<int, double> widths_;
};

class TWorkbook {
 public:
  TWorkbook() = default;

  // Reads a template: UTF-8 lines, "#" starts a comment line.
  //   sheet <name>                 starts a sheet (the first line that is not a
  //                                comment must be one)
  //   width <column letters> <n>   the column's width in characters
  //   <cell> <value> [format ...]  a cell, e.g. A1; the value is a text in
  //                                double quotes ("" for a quote inside), a
  //                                number with "." as decimal point, or "-"
  //                                for no value; formats: bold, italic,
  //                                align=left|center|right, numfmt="0.00",
  //                                bottom=<weight> (a continuous bottom border)
  // A line it cannot read raises Exception naming the file and line.
  static std::unique_ptr<TWorkbook> LoadTemplate(const std::string& path);

  const std::string& Path() const { return path_; }
  TWorksheet& AddWorksheet(std::string name);
  // The sheet of that name, case ignored, or nullptr.
  TWorksheet* Worksheet(std::string_view name);
  int WorksheetCount() const { return static_cast<int>(sheets_.size()); }
  TWorksheet& WorksheetAt(int index) { return *sheets_[index]; }

  // Writes the workbook as .xlsx. The file is written beside the target under
  // a temporary name and renamed over it only when it is whole, so an older
  // file stays as it was when writing fails. The folder must exist. Failure
  // raises Exception with the writer's reason.
  void SaveXlsx(const std::string& path) const;

  // Opened by the report layer (which may close it); workbooks opened
  // otherwise belong to whoever opened them.
  bool OpenedByReports = false;

 private:
  std::string path_;
  std::vector<std::unique_ptr<TWorksheet>> sheets_;
};

// The program that holds open workbooks. Its visibility is kept as a flag
// for callers that ask; there is no window.
class TExcelApplication {
 public:
  bool Visible = false;
  int Count() const { return static_cast<int>(workbooks_.size()); }
  // 1-based, as the reports count.
  TWorkbook* Item(int index) const;
  // Reads the template and holds it; failure raises Exception.
  TWorkbook* Open(const std::string& path);
  // Takes a workbook built in memory.
  TWorkbook* Adopt(std::unique_ptr<TWorkbook> workbook);
  void Close(TWorkbook* workbook);

 private:
  std::vector<std::unique_ptr<TWorkbook>> workbooks_;
};

// --- Generic helpers -------------------------------------------------------
bool IsVariantAssigned(const TExcelApplication* app);
bool IsVariantAssigned(const TWorkbook* workbook);
void CreateExcelApplication(std::unique_ptr<TExcelApplication>& app);
// Shows the application; opens the file. A failure is reported with its own
// message and leaves workbook nullptr.
void ExcelOpenWorkbook(TExcelApplication& app, const std::string& path, TWorkbook*& workbook);
// Closes without saving; hides the application when nothing is left open.
void ExcelCloseWorkbook(TExcelApplication& app, TWorkbook* workbook);
void ExcelDeleteRowRange(TWorksheet& sheet, int firstRow, int lastRow);
// A failing copy is reported with its coordinates and returns normally.
void ExcelCopyRange(TWorksheet& src, int r1, int c1, int r2, int c2, TWorksheet& dst, int dr, int dc);

// --- The report layer ------------------------------------------------------
// Opens the template as the held workbook (starting the held application
// when there is none, or a fresh one when the held one has nothing open).
void ExcelOpenTemplate(const std::string& path, bool visible);
// Closes the workbooks the report layer opened, last first, without saving.
// Workbooks the user opened in the held application stay open.
void ExcelCloseWorkbooks();
// Cell operations on the sheet "List1" of the held workbook. Without a held
// workbook or that sheet, or with a cell outside the sheet, they raise
// Exception.
void ExcelSetText(int row, int col, std::string_view text);
// Nothing is written when skipZero and |x| < 0.00001.
void ExcelSetNumber(int row, int col, bool skipZero, double x);
// A continuous bottom border of the weight on count cells from col on.
void ExcelSetBorders(int row, int col, int weight, int count);
void kopirujVExceluZem(int r1, int c1, int r2, int c2, int dr, int dc);
// Columns 1..40 of row a to row b.
void ExcelCopyRow(int a, int b);
// Deletes rows a..b and lowers the counter by their number.
void ExcelDeleteRows(int a, int b, int& counter);
// Saves the held workbook, creating its folder; failure raises Exception.
void ExcelSaveAs(const std::string& path);
// Saves as "<folder>\vypocty\<name>.xlsx", replacing an older file only when
// the new one is whole; false (reported) on failure.
bool ExcelSaveVypocty(const std::string& folder, const std::string& name);
// The path ExcelSaveVypocty writes.
std::string VypoctyPath(const std::string& folder, const std::string& name);
// Whether reports can be saved into "<folder>\vypocty\", told without
// writing anything: the folder, or (while it is missing) the folder it
// would be made in, is a folder the program may write.
bool VypoctyLzeZapsat(const std::string& folder);

// The held application and workbook (nullptr when none).
TExcelApplication* HeldExcelApplication();
TWorkbook* HeldWorkbook();
// Releases both, as at the end of the run.
void ReleaseExcelReport();

}  // namespace sulka
