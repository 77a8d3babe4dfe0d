#pragma once
// Cell access to a workbook for scripts. The writer opens a new one-sheet
// workbook in the held spreadsheet application (forestdata/codelists/util/
// workbook.h) when it is made; the reader takes the application's active
// workbook. A script addresses a cell or a block through RowA/ColA (which
// also set the B pair) and RowB/ColB, then reads or writes one of the Range
// properties. DoIt does nothing.
//
// There is no spreadsheet program behind them: the workbook lives in memory
// and stays open in the held application when the tool goes; the writer's
// workbook, unless saved or empty, is then written into the reports folder
// under the name of its first sheet and opened (listoutput.h). Two additions
// make that usable: the writer's SaveAs writes its workbook as .xlsx (whole,
// or the older file stays), and the reader's FileName opens an .xlsx file
// as the active workbook and works on it.
//
// After a failed connection (Error 1) every property does nothing: getters
// give the empty text, 0 or false.

#include <cstdint>
#include <string>

#include "core/tools/tool.h"

namespace sulka {

class TExcelApplication;
class TWorkbook;
class TWorksheet;

class TFenra_ExcelWriter : public TTool {
  SULKA_CLASS(TFenra_ExcelWriter, TTool)
 public:
  TFenra_ExcelWriter() { Connect(); }

  int32_t GetRowA() const { return rowA_; }
  void SetRowA(int32_t row) { rowA_ = rowB_ = row; }
  std::string GetColA() const { return colA_; }
  void SetColA(const std::string& col) { colA_ = colB_ = col; }
  int32_t GetRowB() const { return rowB_; }
  void SetRowB(int32_t row) { rowB_ = row; }
  std::string GetColB() const { return colB_; }
  void SetColB(const std::string& col) { colB_ = col; }

  std::string GetWorkSheetName() const;
  void SetWorkSheetName(const std::string& name);
  // A new sheet before the active one, which becomes the tool's sheet under
  // that name.
  void SetNewWorkSheetName(const std::string& name);

  // The value of one cell as text; a number with "." as decimal point. A
  // written text that is wholly a number becomes a number, as typed into
  // the spreadsheet, and one starting with "=" a formula; any other text
  // stays text (a leading apostrophe, which marks a text there, is
  // dropped). A formula reads as the value last computed, of its own kind
  // (number, text, True/False, error), and as empty when none is known; a
  // number formatted as a date reads as its date ("16.12.2026").
  std::string GetRangeValue() const;
  void SetRangeValue(const std::string& value);
  // 0 when the range holds no number that can be read.
  double GetRangeFloat() const;
  void SetRangeFloat(double value);
  // The number format of the range's first cell in the file's notation
  // ("General" for none); written as given ("0.00", "0.0%").
  std::string GetRangeNumberFormat() const;
  void SetRangeNumberFormat(const std::string& format);
  bool GetRangeFontBold() const;
  void SetRangeFontBold(bool bold);
  bool GetRangeFontUnderline() const;
  void SetRangeFontUnderline(bool underline);
  int32_t GetRangeFontSize() const;
  void SetRangeFontSize(int32_t size);
  // Always empty; "CENTER" in any case centres the range, anything else
  // does nothing.
  std::string GetRangeHorizontalAlignment() const { return {}; }
  void SetRangeHorizontalAlignment(const std::string& alignment);
  // true fits the widths of the range's columns to its cells.
  void SetRangeColumnsAutofit(bool fit);
  bool ConnectToActualDocument = false;

  // Writes the workbook as .xlsx; a failure is reported and leaves an older
  // file as it was.
  void SetSaveAs(const std::string& path);

  TWorkbook* Workbook() const { return workbook_; }
  TWorksheet* Worksheet() const { return sheet_; }

  void DoIt() override {}

 protected:
  // A workbook the writer leaves open and unsaved goes into the reports
  // folder as the lists' do (checks/reports/listoutput.h).
  void Destroying() override;
  struct NoConnect {};
  explicit TFenra_ExcelWriter(NoConnect) {}
  // Reaches the held application and takes a workbook and its active sheet;
  // a failure is reported and leaves Error 1.
  virtual void Connect();
  // Whether operations act: a connection made, its workbook still open.
  bool Live() const;
  void Attach(TExcelApplication* app, TWorkbook* workbook);

 private:
  struct Range {
    int r1, c1, r2, c2;
  };
  // The addressed rectangle; an address outside the sheet raises.
  Range Addressed() const;
  // Every cell of the range, made when missing; a range too large to hold
  // cell by cell raises.
  template <class F> void ForEachCell(F&& f);

  int32_t rowA_ = 0, rowB_ = 0;
  std::string colA_, colB_;
  std::string numberFormat_;
  TExcelApplication* app_ = nullptr;
  TWorkbook* workbook_ = nullptr;
  TWorksheet* sheet_ = nullptr;
};

class TFenra_ExcelReader : public TFenra_ExcelWriter {
  SULKA_CLASS(TFenra_ExcelReader, TFenra_ExcelWriter)
 public:
  TFenra_ExcelReader() : TFenra_ExcelWriter(NoConnect{}) { Connect(); }

  // Opens the .xlsx file as the application's active workbook and works on
  // its active sheet (Error back to 0). A file that cannot be read is
  // reported and changes nothing.
  std::string GetFileName() const { return fileName_; }
  void SetFileName(const std::string& path);

 protected:
  void Connect() override;

 private:
  std::string fileName_;
};

void RegisterExcelCellsModule();

}  // namespace sulka
