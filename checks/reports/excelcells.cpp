/*
 * Gives scripts access to the cells of a workbook held in memory. Connecting takes the held
 * application, one of its workbooks and that workbook's active sheet, and keeps plain pointers to
 * them. Operations ask Live first, which separates a failed connection (do nothing) from a
 * workbook closed since (raise). The row and column properties only store an address; Addressed
 * checks and orders it when a Range property is used. Reads look at one cell without making it,
 * while cell writes go through ForEachCell. The reader shares all this and differs in which
 * workbook it takes.
 */
#include "checks/reports/excelcells.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fmt/format.h>

#include "checks/reports/listoutput.h"
#include "core/base/exceptions.h"
#include "core/base/paths.h"
#include "core/base/strutil.h"
#include "core/base/text.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "forestdata/codelists/util/workbook.h"
#include "forestdata/codelists/util/xlsxreader.h"
#include "platform/ui.h"

namespace sulka {

namespace {

constexpr const char* kUnit = "T_Fenra_Excel";
constexpr const char* kNoConnection = "Nepodařilo se navázat spojení s EXCELem !(1)";
// The most cells one range operation makes: whole columns or rows of a
// sheet would not fit in memory cell by cell.
constexpr int64_t kMaxRangeCells = 1'000'000;

// A text wholly a decimal number ("12", "-3.5", "0,25"), as the spreadsheet
// takes a typed value.
bool TextAsNumber(std::string_view text, double& value) {
  std::string t(TrimSpaces(text));
  if (t.empty()) return false;
  // A comma is the decimal sign only when the text has no point: "0,25" gives 0.25, while parsing
  // "1,234.5" stops at the comma and the text is refused.
  if (t.find('.') == std::string::npos) std::replace(t.begin(), t.end(), ',', '.');
  const char* first = t.data();
  // from_chars accepts a leading minus but not a plus.
  if (*first == '+') ++first;
  auto [p, ec] = std::from_chars(first, t.data() + t.size(), value);
  // The whole text must be used up, so "12 m" is refused; "inf" and "nan" parse but fail the
  // finite test. The value may have been written even when the answer is false, so callers must
  // look at the answer first.
  return ec == std::errc() && p == t.data() + t.size() && std::isfinite(value);
}

// The shortest digits that read back as the same double, with a point whatever the locale.
std::string NumberText(double value) { return fmt::format("{}", value); }

std::string TruthText(double value) { return value != 0 ? "True" : "False"; }

// A number as the cell shows it to a script: a date by its date, a truth
// value as the one a formula gives.
std::string CellNumberText(const WorkbookCell& cell) {
  // Asked before the date format: a truth value is held as a number, and a date format on its cell
  // would otherwise show it as a date.
  if (cell.kind == WorkbookCell::Kind::Number && cell.result == WorkbookCell::Result::Boolean)
    return TruthText(cell.number);
  return IsDateNumberFormat(cell.format.numberFormat) ? WorkbookDateText(cell.number) : NumberText(cell.number);
}

// What a formula gave when last computed, as its own kind of value.
std::string FormulaResultText(const WorkbookCell& cell) {
  switch (cell.result) {
    case WorkbookCell::Result::Number: return CellNumberText(cell);
    case WorkbookCell::Result::Boolean: return TruthText(cell.number);
    case WorkbookCell::Result::Text:
    case WorkbookCell::Result::Error: return cell.resultText;
    case WorkbookCell::Result::None: break;
  }
  return {};
}

}  // namespace

// --- connection -------------------------------------------------------------

void TFenra_ExcelWriter::Connect() {
  Error = 0;
  ProgressText("Inicializace Excelu ...");
  MessagePump().ProcessMessages();
  TExcelApplication& app = ConnectExcelApplication();
  app.Visible = true;
  // The new workbook itself, not workbook 1 of the application: with others
  // open that would be one the user had open.
  TWorkbook* workbook = ConnectToActualDocument ? app.ActiveWorkbook() : app.AddNew();
  // Covers both an application with no workbook to take and a workbook without an active sheet.
  if (!workbook || !workbook->ActiveWorksheet()) {
    Report(kNoConnection);
    Error = 1;
    // With the pointers empty and Error at 1, Live answers false, so later property calls do
    // nothing instead of raising.
    Attach(nullptr, nullptr);
    return;
  }
  Attach(&app, workbook);
}

// The sheet is chosen here once. Activating another sheet later does not move the tool; only a new
// Attach or SetNewWorkSheetName does.
void TFenra_ExcelWriter::Attach(TExcelApplication* app, TWorkbook* workbook) {
  app_ = app;
  workbook_ = workbook;
  sheet_ = workbook ? workbook->ActiveWorksheet() : nullptr;
}

// The workbook may have been closed long before. WriteLeftWorkbook asks the application whether it
// still holds it before reading from it, and passes by one that has a path, so a list saved
// through SaveAs is not written a second time.
void TFenra_ExcelWriter::Destroying() {
  // The reader works on a file it opened or the user's active workbook:
  // only the writer's own new workbook is the user's list.
  if (Error == 0 && !ConnectToActualDocument) WriteLeftWorkbook(workbook_);
  TTool::Destroying();
}

bool TFenra_ExcelWriter::Live() const {
  // Answered before the check below, so a tool that never connected stays quiet. Below, app_ is
  // compared with the held application before it is followed, as it may be stale.
  if (Error > 0 || !app_ || !sheet_) return false;
  // Closed since (the reports close theirs, the run's end releases all):
  // the spreadsheet would raise, so does this.
  if (HeldExcelApplication() != app_ || !app_->Holds(workbook_))
    throw Exception("Sešit, na kterém nástroj pracoval, už není otevřen.");
  return true;
}

void TFenra_ExcelReader::Connect() {
  // Must be set before the base Connect, which chooses the workbook by it. The reader's
  // constructor calls this itself, since a virtual call from the base constructor would reach only
  // the writer's version.
  ConnectToActualDocument = true;
  TFenra_ExcelWriter::Connect();
}

// Does not ask Live, so it can also bring a reader back to work whose Connect failed. The file is
// read completely before any field of the tool is touched.
void TFenra_ExcelReader::SetFileName(const std::string& path) {
  std::unique_ptr<TWorkbook> workbook;
  try {
    workbook = ReadXlsxWorkbook(ResolvePath(path));
  } catch (const std::exception& e) {
    Report(e.what());
    return;
  }
  // The path and the warning below need the workbook, so they come before Adopt: the move leaves
  // this pointer empty.
  workbook->SetPath(path);
  if (workbook->FormulasWithoutValue > 0)
    Report(fmt::format("Sešit \"{}\" nemá u {} vzorců uloženou vypočtenou hodnotu; tyto buňky se čtou jako prázdné. "
                       "Otevřete a uložte jej v tabulkovém procesoru, který hodnoty vzorců spočítá.",
                       path, workbook->FormulasWithoutValue),
           MsgKind::Warning);
  TExcelApplication& app = ConnectExcelApplication();
  Attach(&app, app.Adopt(std::move(workbook)));
  // Without this, Live would go on answering false after an earlier failed Connect.
  Error = 0;
  fileName_ = path;
}

void TFenra_ExcelWriter::SetSaveAs(const std::string& path) {
  // Outside the try block, so a closed workbook raises to the script, while a failed save is only
  // reported.
  if (!Live()) return;
  try {
    workbook_->SaveXlsx(ResolvePath(path));
    // Reached only after a successful save. The path marks the workbook as saved; after a failure
    // it keeps the path it had, so an unsaved list can still be written when the tool goes.
    workbook_->SetPath(path);
  } catch (const std::exception& e) {
    Report(e.what());
  }
}

// --- addressing -------------------------------------------------------------

TFenra_ExcelWriter::Range TFenra_ExcelWriter::Addressed() const {
  Range r{rowA_, WorkbookColumnFromLetters(TrimSpaces(colA_)), rowB_, WorkbookColumnFromLetters(TrimSpaces(colB_))};
  // Column 0 means the letters name no column. The rows of a new tool are 0, so using a range
  // before setting an address ends here too.
  if (r.c1 == 0 || r.c2 == 0 || r.r1 < 1 || r.r2 < 1 || r.r1 > kMaxSheetRows || r.r2 > kMaxSheetRows)
    throw Exception(fmt::format("Neplatná oblast buněk \"{}{}:{}{}\".", colA_, rowA_, colB_, rowB_));
  // The corners may be given in any order: C5:A2 becomes rows 2 to 5 and columns A to C.
  // Afterwards r1 and c1 are the upper left cell, which the format getters read.
  if (r.r1 > r.r2) std::swap(r.r1, r.r2);
  if (r.c1 > r.c2) std::swap(r.c1, r.c2);
  return r;
}

template <class F> void TFenra_ExcelWriter::ForEachCell(F&& f) {
  const Range r = Addressed();
  // Counted in 64 bits, as rows times columns of a large block can exceed an int. B2:D11 gives 10
  // * 3 = 30. The test comes before the loop, so a refused range leaves the sheet unchanged.
  const int64_t n = int64_t{r.r2 - r.r1 + 1} * (r.c2 - r.c1 + 1);
  if (n > kMaxRangeCells)
    throw Exception(fmt::format("Oblast buněk \"{}{}:{}{}\" je příliš velká.", colA_, rowA_, colB_, rowB_));
  for (int row = r.r1; row <= r.r2; ++row)
    for (int col = r.c1; col <= r.c2; ++col) f(*sheet_, row, col);
}

// --- sheets -----------------------------------------------------------------

std::string TFenra_ExcelWriter::GetWorkSheetName() const { return Live() ? sheet_->Name() : std::string(); }

void TFenra_ExcelWriter::SetWorkSheetName(const std::string& name) {
  if (Live()) workbook_->RenameWorksheet(*sheet_, name);
}

// The stored cell address is kept, but from here on it refers to the sheet now in sheet_.
void TFenra_ExcelWriter::SetNewWorkSheetName(const std::string& name) {
  if (!Live()) return;
  workbook_->AddWorksheetBeforeActive();
  // Worksheet 1 becomes the tool's, as the spreadsheet's scripts take it.
  sheet_ = &workbook_->WorksheetAt(0);
  workbook_->RenameWorksheet(*sheet_, name);
}

// --- values -----------------------------------------------------------------

std::string TFenra_ExcelWriter::GetRangeValue() const {
  if (!Live()) return {};
  const Range r = Addressed();
  // A block raises here, whereas GetRangeFloat answers 0 for it.
  if (r.r1 != r.r2 || r.c1 != r.c2)
    throw Exception(fmt::format("Oblast buněk \"{}{}:{}{}\" nemá jednu hodnotu.", colA_, rowA_, colB_, rowB_));
  const WorkbookCell* cell = sheet_->Cell(r.r1, r.c1);
  if (!cell) return {};
  switch (cell->kind) {
    case WorkbookCell::Kind::Text: return cell->text;
    case WorkbookCell::Kind::Number: return CellNumberText(*cell);
    case WorkbookCell::Kind::Formula: return FormulaResultText(*cell);
    case WorkbookCell::Kind::Empty: break;
  }
  return {};
}

void TFenra_ExcelWriter::SetRangeValue(const std::string& value) {
  if (!Live()) return;
  double number = 0;
  // The number test comes first, then the formula, then text. "'12" fails it because of the
  // apostrophe and is stored as the text 12; "=" alone is too short for a formula and stays text.
  const bool isNumber = TextAsNumber(value, number);
  // Only a view into value, which outlives the loop below.
  const std::string_view text = !value.empty() && value.front() == '\'' ? std::string_view(value).substr(1) : value;
  // "=" starts a formula, as typed into the spreadsheet; its value is
  // computed when the spreadsheet opens the file.
  const bool isFormula = value.size() > 1 && value.front() == '=';
  ForEachCell([&](TWorksheet& sheet, int row, int col) {
    if (isNumber)
      sheet.SetNumber(row, col, number);
    else if (isFormula)
      sheet.SetFormulaToCompute(row, col, value);
    else
      sheet.SetText(row, col, text);
  });
}

double TFenra_ExcelWriter::GetRangeFloat() const {
  // Live and Addressed are inside the try, so a closed workbook or an invalid address also gives 0
  // instead of raising.
  try {
    if (!Live()) return 0;
    const Range r = Addressed();
    if (r.r1 != r.r2 || r.c1 != r.c2) return 0;
    const WorkbookCell* cell = sheet_->Cell(r.r1, r.c1);
    if (!cell) return 0;
    if (cell->kind == WorkbookCell::Kind::Number) return cell->number;
    // A computed truth value counts by its number; an error result falls through to 0.
    if (cell->kind == WorkbookCell::Kind::Formula &&
        (cell->result == WorkbookCell::Result::Number || cell->result == WorkbookCell::Result::Boolean))
      return cell->number;
    // A formula keeps its computed text in a field of its own. Either text is read as a typed
    // value would be, so "0,25" gives 0.25.
    const std::string& text = cell->kind == WorkbookCell::Kind::Formula ? cell->resultText : cell->text;
    double value = 0;
    return (cell->kind == WorkbookCell::Kind::Text || cell->result == WorkbookCell::Result::Text) &&
                   TextAsNumber(text, value)
               ? value
               : 0;
  } catch (const Exception&) {
    return 0;
  }
}

// Stores the double itself without going through text, so SetRangeValue's parsing plays no part.
void TFenra_ExcelWriter::SetRangeFloat(double value) {
  if (!Live()) return;
  ForEachCell([&](TWorksheet& sheet, int row, int col) { sheet.SetNumber(row, col, value); });
}

// --- formats ----------------------------------------------------------------

std::string TFenra_ExcelWriter::GetRangeNumberFormat() const {
  if (!Live()) return {};
  const Range r = Addressed();
  const WorkbookCell* cell = sheet_->Cell(r.r1, r.c1);
  // A missing cell and an empty format both read as "General", the counterpart of what the setter
  // stores.
  return cell && !cell->format.numberFormat.empty() ? cell->format.numberFormat : "General";
}

void TFenra_ExcelWriter::SetRangeNumberFormat(const std::string& format) {
  if (!Live()) return;
  numberFormat_ = format;
  // Only this exact spelling is turned into the empty format; anything else is stored unchanged.
  const std::string stored = format == "General" ? std::string() : format;
  ForEachCell([&](TWorksheet& sheet, int row, int col) { sheet.At(row, col).format.numberFormat = stored; });
}

bool TFenra_ExcelWriter::GetRangeFontBold() const {
  if (!Live()) return false;
  const Range r = Addressed();
  const WorkbookCell* cell = sheet_->Cell(r.r1, r.c1);
  // The upper left cell answers for the whole block, even if the others differ.
  return cell && cell->format.bold;
}

void TFenra_ExcelWriter::SetRangeFontBold(bool bold) {
  if (!Live()) return;
  ForEachCell([&](TWorksheet& sheet, int row, int col) {
    WorkbookCell& cell = sheet.At(row, col);
    cell.format.bold = bold;
    cell.runs.clear();  // the whole cell takes the weight
  });
}

bool TFenra_ExcelWriter::GetRangeFontUnderline() const {
  if (!Live()) return false;
  const Range r = Addressed();
  const WorkbookCell* cell = sheet_->Cell(r.r1, r.c1);
  return cell && cell->format.underline;
}

void TFenra_ExcelWriter::SetRangeFontUnderline(bool underline) {
  if (!Live()) return;
  ForEachCell([&](TWorksheet& sheet, int row, int col) { sheet.At(row, col).format.underline = underline; });
}

int32_t TFenra_ExcelWriter::GetRangeFontSize() const {
  if (!Live()) return 0;
  const Range r = Addressed();
  const WorkbookCell* cell = sheet_->Cell(r.r1, r.c1);
  // A stored size of 0 means the default, as for a cell that was never made.
  const double size = cell && cell->format.fontSize > 0 ? cell->format.fontSize : kDefaultFontSize;
  // The property is an integer, so a size of 10.5 reads as 11.
  return static_cast<int32_t>(std::lround(size));
}

void TFenra_ExcelWriter::SetRangeFontSize(int32_t size) {
  if (!Live()) return;
  // Refused before any cell is touched, so a bad size leaves the block as it was.
  if (size < 1 || size > 409) throw Exception(fmt::format("Neplatná velikost písma {}.", size));
  ForEachCell([&](TWorksheet& sheet, int row, int col) {
    sheet.At(row, col).format.fontSize = size == kDefaultFontSize ? 0 : size;
  });
}

void TFenra_ExcelWriter::SetRangeHorizontalAlignment(const std::string& alignment) {
  // Live is asked first, so with a closed workbook even an ignored alignment raises.
  if (!Live() || !SameTextUpper(alignment, "CENTER")) return;
  ForEachCell([&](TWorksheet& sheet, int row, int col) { sheet.At(row, col).format.align = "center"; });
}

void TFenra_ExcelWriter::SetRangeColumnsAutofit(bool fit) {
  // The corners go to the sheet in one call, so the cell limit of ForEachCell does not apply here.
  if (!fit || !Live()) return;
  const Range r = Addressed();
  sheet_->AutoFitColumns(r.r1, r.c1, r.r2, r.c2);
}

// --- class records ------------------------------------------------------------

SULKA_DEFINE_CLASS(TFenra_ExcelWriter, kUnit) {
  using C = TFenra_ExcelWriter;
  // Setting an A property also overwrites its B partner, so A must be set before B: RowA 2 then
  // RowB 5 addresses rows 2 to 5, the reverse only row 2.
  b.Integer<&C::GetRowA, &C::SetRowA>("RowA");
  b.String<&C::GetColA, &C::SetColA>("ColA");
  b.Integer<&C::GetRowB, &C::SetRowB>("RowB");
  b.String<&C::GetColB, &C::SetColB>("ColB");
  b.String<&C::GetWorkSheetName, &C::SetWorkSheetName>("WorkSheetName").Never();
  // Has no getter, since setting it adds a sheet; the current name is read through WorkSheetName.
  b.String<nullptr, &C::SetNewWorkSheetName>("NewWorkSheetName").Never();
  b.String<&C::GetRangeValue, &C::SetRangeValue>("RangeValue").Never();
  b.Float<&C::GetRangeFloat, &C::SetRangeFloat>("RangeFloat").Never();
  b.String<&C::GetRangeNumberFormat, &C::SetRangeNumberFormat>("RangeNumberFormat").Never();
  b.Boolean<&C::GetRangeFontBold, &C::SetRangeFontBold>("RangeFontBold").Never();
  b.Boolean<&C::GetRangeFontUnderline, &C::SetRangeFontUnderline>("RangeFontUnderline").Never();
  b.Integer<&C::GetRangeFontSize, &C::SetRangeFontSize>("RangeFontSize").Never();
  b.String<&C::GetRangeHorizontalAlignment, &C::SetRangeHorizontalAlignment>("RangeHorizontalAlignment").Never();
  b.Boolean<nullptr, &C::SetRangeColumnsAutofit>("RangeColumnsAutofit").Never();
  b.Boolean<&C::ConnectToActualDocument, &C::ConnectToActualDocument>("ConnectToActualDocument");
  b.String<nullptr, &C::SetSaveAs>("SaveAs").Never();
}

SULKA_DEFINE_CLASS(TFenra_ExcelReader, kUnit) {
  using C = TFenra_ExcelReader;
  b.String<&C::GetFileName, &C::SetFileName>("FileName").Never();
}

// Runs once, like RegisterCheckClasses, and enters the writer before the reader derived from it.
// Swapping the two would change their order of registration.
void RegisterExcelCellsModule() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(TFenra_ExcelWriter::StaticClass());
  RegisterElementClass(TFenra_ExcelReader::StaticClass());
}

}  // namespace sulka
