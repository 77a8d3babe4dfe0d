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

#include <cstdint>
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

// The font colour as Windows gives it (0x00BBGGRR, so 255 is red);
// kFontColorAutomatic for the sheet's own.
inline constexpr int32_t kFontColorAutomatic = -1;
inline constexpr int32_t kFontColorRed = 255;
// The font size the file format takes when a cell names none.
inline constexpr double kDefaultFontSize = 11;

struct WorkbookCellFormat {
  bool bold = false;
  bool italic = false;
  bool underline = false;
  // Points; 0 for the default size.
  double fontSize = 0;
  int32_t fontColor = kFontColorAutomatic;
  // Degrees of the text's turn, counter-clockwise; 90 stands it upright.
  int orientation = 0;
  // The number format in the file's own notation ("0.00", "0.0%", "@"):
  // "." is the decimal point whatever the locale, the spreadsheet shows the
  // user's decimal comma. Empty for the general one.
  std::string numberFormat;
  // "", "left", "center" or "right".
  std::string align;
  WorkbookBorder bottom;
  bool operator==(const WorkbookCellFormat&) const = default;
};

// A piece of a text cell with its own weight (rich text).
struct WorkbookTextRun {
  std::string text;
  bool bold = false;
  bool operator==(const WorkbookTextRun&) const = default;
};

struct WorkbookCell {
  // A formula keeps its text (with the leading "=") in text and the value
  // it was last known to give: a number (a truth value as 1 or 0) in
  // number, a text or an error ("#DIV/0!") in resultText; the spreadsheet
  // computes it anew. A file may hold a formula without any value (None),
  // and it is written without one, never with a made-up 0. A number cell
  // whose result is Boolean is a truth value (number 1 or 0) the file
  // holds as one.
  enum class Kind { Empty, Text, Number, Formula };
  enum class Result { Number, Text, Boolean, Error, None };
  Kind kind = Kind::Empty;
  std::string text;
  double number = 0;
  Result result = Result::Number;
  std::string resultText;
  WorkbookCellFormat format;
  // A text cell whose characters differ in weight: the runs in order, their
  // texts joined are text. Empty for a cell of one weight.
  std::vector<WorkbookTextRun> runs;
};

// "A" is 1, "Z" 26, "AA" 27; 0 for anything that is no column of a sheet.
int WorkbookColumnFromLetters(std::string_view letters);
// The letters of a column (1 is "A"); empty outside the sheet.
std::string WorkbookColumnLetters(int col);
// The text a cell shows, as far as the estimate of widths needs it: numbers
// by their number format's decimals (a share times 100 with "%").
std::string WorkbookDisplayText(const WorkbookCell& cell);
// Whether a number format shows a date or a time (days, months, years,
// hours, minutes or seconds outside quoted texts and brackets of colour).
bool IsDateNumberFormat(std::string_view format);
// A date cell's number (days since 30 December 1899, the day's part in the
// fraction) as the program writes dates: "16.12.2026", with
// " 8:05:00" when it has a time of day, the time alone before the first day.
std::string WorkbookDateText(double serial);

class TWorksheet {
 public:
  explicit TWorksheet(std::string name) : name_(std::move(name)) {}

  const std::string& Name() const { return name_; }
  // Renaming checks the name against the other sheets: see TWorkbook::RenameWorksheet.
  // The cell, or nullptr when it has neither a value nor a format.
  const WorkbookCell* Cell(int row, int col) const;
  // The cell, created empty when missing. A row or column outside the sheet
  // raises Exception.
  WorkbookCell& At(int row, int col);

  void SetText(int row, int col, std::string_view text);
  void SetNumber(int row, int col, double value);
  // The formula text starts with "="; cachedValue is what it gives.
  void SetFormula(int row, int col, std::string_view formula, double cachedValue = 0);
  // A formula whose value is not known yet: the spreadsheet computes it
  // when it opens the file.
  void SetFormulaToCompute(int row, int col, std::string_view formula);
  // Makes the characters start .. start+length-1 (1-based, counted in
  // characters, not bytes) of a text cell bold or not, splitting the cell
  // into runs; the rest keeps the weight it had. A cell that is no text
  // cell is left as it is.
  void SetCharactersBold(int row, int col, int start, int length, bool bold);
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
  // The widths of the columns c1..c2 fitted to what their cells in rows
  // r1..r2 show, estimated from the texts (the writer library measures
  // nothing): characters by their rough width, scaled by the font size, an
  // upright text by its line height. A column with nothing to show there
  // keeps its width.
  void AutoFitColumns(int r1, int c1, int r2, int c2);

  // Every cell in row order, then column order.
  const std::map<std::pair<int, int>, WorkbookCell>& Cells() const { return cells_; }

 private:
  friend class TWorkbook;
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

  // A workbook as the single-sheet template gives it: one sheet "List1".
  static std::unique_ptr<TWorkbook> NewSingleSheet();

  const std::string& Path() const { return path_; }
  void SetPath(std::string path) { path_ = std::move(path); }
  // Appends a sheet (the name is not checked: templates and files name them).
  TWorksheet& AddWorksheet(std::string name);
  // A new sheet before the active one, which it becomes, as the spreadsheet
  // adds one: named "List" and the next free number.
  TWorksheet& AddWorksheetBeforeActive();
  // Gives the sheet a new name; a name the file format refuses (empty,
  // longer than 31 characters, one of []:*?/\, or another sheet's, case
  // ignored) raises Exception.
  void RenameWorksheet(TWorksheet& sheet, std::string_view name);
  // The sheet of that name, case ignored, or nullptr.
  TWorksheet* Worksheet(std::string_view name);
  int WorksheetCount() const { return static_cast<int>(sheets_.size()); }
  TWorksheet& WorksheetAt(int index) { return *sheets_[index]; }
  const TWorksheet& WorksheetAt(int index) const { return *sheets_[index]; }
  // 0-based; the first sheet unless told otherwise.
  int ActiveIndex() const { return active_; }
  TWorksheet* ActiveWorksheet() { return sheets_.empty() ? nullptr : sheets_[active_].get(); }
  void SetActiveIndex(int index);

  // Writes the workbook as .xlsx. The file is written beside the target under
  // a temporary name and renamed over it only when it is whole, so an older
  // file stays as it was when writing fails. An older file that holds the
  // same (apart from when it was written) stays as it is. The folder must
  // exist. Failure raises Exception with the writer's reason.
  void SaveXlsx(const std::string& path) const;

  // Opened by the report layer (which may close it); workbooks opened
  // otherwise belong to whoever opened them.
  bool OpenedByReports = false;
  // Formulas the file read held without the value last computed (some
  // writers store none): they read as empty.
  int FormulasWithoutValue = 0;

 private:
  std::string path_;
  std::vector<std::unique_ptr<TWorksheet>> sheets_;
  int active_ = 0;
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
  // Takes a workbook built in memory; it becomes the active one.
  TWorkbook* Adopt(std::unique_ptr<TWorkbook> workbook);
  // A new single-sheet workbook, made the active one.
  TWorkbook* AddNew();
  void Close(TWorkbook* workbook);
  bool Holds(const TWorkbook* workbook) const;
  // The workbook opened or made last, or the one activated since; nullptr
  // when none is open.
  TWorkbook* ActiveWorkbook() const { return active_; }
  void Activate(TWorkbook* workbook);

 private:
  std::vector<std::unique_ptr<TWorkbook>> workbooks_;
  TWorkbook* active_ = nullptr;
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
// The held application, started when there is none: what connecting to a
// running spreadsheet program, or a new one, comes to.
TExcelApplication& ConnectExcelApplication();
TWorkbook* HeldWorkbook();
// Releases both, as at the end of the run.
void ReleaseExcelReport();

}  // namespace sulka
