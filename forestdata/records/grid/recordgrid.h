#pragma once
// The record grid: one row per record of a forest-record collection, one
// column per shown property, the cell texts read from and written to the
// records' published properties by index. It checks what the user types
// against the column's description, keeps the field colours that say how a
// value came about, writes edits back into the records and drives the
// data-entry cursor rules on Enter, on leaving a cell and on leaving the
// grid. This is the grid's whole logic, with no window: the Qt view
// (forestdata/records/qt/) shows it and hands it the user's keys, and tests
// drive it directly.

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/elements/element.h"
#include "forestdata/codelists/base/lesniprvek.h"
#include "forestdata/records/rules/cursorrules.h"

namespace sulka {

class TStringGridMuj;
class TVlastnostiSloupcu;
class TVlastnostiSloupcuMN;

// A font as the grid describes it; the view maps it to its own.
struct TGridFont {
  std::string Name;
  int32_t Size = 10;
  bool Bold = false;
  TColor Color = 0;
};

// clBtnFace, the background of the caption row.
inline constexpr TColor kClBtnFace = static_cast<TColor>(0xFF00000F);
// clNavy, the background of a highlighted cell of the active grid.
inline constexpr TColor kClNavy = 0x800000;
inline constexpr TColor kClRed = 0x0000FF;

// Receives the grid's deferred rule messages ("<kind>,<key>", code 10), so
// that the exit and Enter actions run after the cursor has moved.
class TStringGridMujElement : public TOwnerElement {
  SULKA_CLASS(TStringGridMujElement, TOwnerElement)
 public:
  TStringGridMujElement() = default;
  void HandleMessage(TFenraMessage*& msg, bool& handled) override;
  // Runs one message text as its arrival would.
  void RunRuleMessage(std::string_view text);

  bool AkcePoExituProbehly = false;
  bool AkcePoEntruProbehly = false;
  TStringGridMuj* Grid = nullptr;  // not owned
};

// How a text is measured and drawn in a cell; the view gives its painter,
// tests a fixed-pitch one.
class IGridTextPainter {
 public:
  virtual ~IGridTextPainter() = default;
  virtual int32_t TextWidth(std::string_view text) = 0;
  virtual int32_t LineHeight() = 0;
  virtual int32_t FontSize() const = 0;
  virtual void SetFontSize(int32_t size) = 0;
  virtual void DrawText(int32_t x, int32_t y, std::string_view text) = 0;
};

// Lays a cell text out (paragraphs at "@$&", lines broken at blanks) between
// the edges, drawing it when asked; answers whether it fitted.
bool LayoutCellText(IGridTextPainter& painter, std::string_view text, int32_t left, int32_t right,
                    int32_t top, int32_t bottom, uint8_t alignment, bool draw);
// Shrinks the font step by step (not below 7) until the text fits, draws
// it and gives the font back; answers whether the drawn text fitted.
bool DrawFittedText(IGridTextPainter& painter, std::string_view text, int32_t left, int32_t right,
                    int32_t top, int32_t bottom, uint8_t alignment);

// What a view shows of one data cell.
struct GridCellLook {
  TColor Background = 0;
  TColor TextColor = 0;
  int32_t Marker = 0;  // drawn as a red wedge with the number when above 0
  uint8_t Alignment = 0;
};

// The points of the marker wedge at a cell's right edge.
struct GridPoint {
  int32_t X = 0;
  int32_t Y = 0;
};
std::vector<GridPoint> MarkerWedge(int32_t left, int32_t top, int32_t right, int32_t bottom);

// The form that holds a grid, as the grid needs it: its components in
// order, among which the cursor rules look for a jump target, and its
// refresh after rule actions ran. Without a form the grid is the only
// component.
class IGridForm {
 public:
  virtual ~IGridForm() = default;
  virtual std::vector<IKursorFocusable*> Components() = 0;
  virtual void Refresh() {}
};

class TStringGridMuj : public TOwnerElement, public IKursorFocusable {
  SULKA_CLASS(TStringGridMuj, TOwnerElement)
 public:
  TStringGridMuj();

  // --- the look ---
  void SetDefaultLook();

  // --- columns and rows ---
  virtual void AdjustColumns() {}
  virtual void BuildColumnsIfMissing();
  void BuildColumns();
  void FillFromMnozina();
  void RecomputeAndRefill();
  // Writes the cells the user changed since they were filled into their
  // records; a cell showing its record's value is left alone, and one whose
  // text its field's type cannot hold is told and shows the value again.
  void WriteBackAllCells();
  void DeleteCurrentRow();
  void KeepCurrentRowVisible();
  TElement* CurrentRecord() const;
  bool IsHighlighted(int32_t col, int32_t row) const;
  int32_t GetRowOfAktualniPrvek() const;
  int32_t ColumnOfProperty(std::string_view name) const;
  TVlastnostiSloupcuMN* Columns() const { return columns_; }
  TVlastnostiSloupcu* ColumnDescription(int32_t col) const;
  TElement* RowRecord(int32_t row) const;
  // The text of the record's property shown in the column; empty without either.
  std::string RecordText(int32_t col, int32_t row) const;

  // --- what a view draws ---
  GridCellLook CellLook(int32_t col, int32_t row) const;
  // The text is drawn in the cell rectangle; with grow rows on, a text that
  // does not fit grows its row by 2 pixels at a time and is drawn again.
  void DrawCellText(IGridTextPainter& painter, int32_t col, int32_t row, int32_t left, int32_t top,
                    int32_t right);

  // --- the user's input ---
  // The editor's text changes to the new text: refused (with a beep) when
  // it breaks the column's rules, and with a message naming the field when
  // no value of the field's type begins so ("abc" in a number field); else
  // taken. Only a taken change marks the field as the user's.
  bool SetEditText(int32_t col, int32_t row, std::string_view text);
  // A typed character; '\r' is Enter. Answers the key left after the
  // handling (0: consumed, or turned into the Enter sequence).
  char32_t KeyPress(char32_t key);
  void KeyDown() { VybiraloSe = true; }
  void MouseDown() { VybiraloSe = true; }
  void MouseMove();
  // Before the current cell changes: answers whether it may.
  bool SelectCell(int32_t col, int32_t row);
  // Moves the current cell when SelectCell allows it.
  bool MoveTo(int32_t col, int32_t row);
  void DoExit();
  void EnterSequence();

  // --- as a component of its form ---
  std::string ComponentName() const override { return GetName(); }
  bool IsShown() const override { return Visible; }
  void Show() override { Visible = true; }
  void MakeActive() override { Active = true; }
  bool FocusRecordCell(std::string_view property) override;

  // --- published ---
  int32_t GetLRow() const { return row_; }
  void SetLRow(int32_t row);
  bool GetPouzeCteni() const;
  void SetPouzeCteni(bool value);
  bool GetKontrolovatSdileni() const;
  void SetKontrolovatSdileni(bool value);
  void Repaint();

  // --- the string grid underneath ---
  int32_t ColCount() const { return colCount_; }
  int32_t RowCount() const { return rowCount_; }
  void SetColCount(int32_t n);
  void SetRowCount(int32_t n);
  int32_t Col() const { return col_; }
  int32_t Row() const { return row_; }
  void SetCol(int32_t col);
  void SetRow(int32_t row);
  const std::string& Cell(int32_t col, int32_t row) const;
  void SetCell(int32_t col, int32_t row, std::string_view text);
  int32_t ColWidth(int32_t col) const;
  void SetColWidth(int32_t col, int32_t width);
  int32_t RowHeight(int32_t row) const;
  void SetRowHeight(int32_t row, int32_t height);
  int32_t FixedRows = 1;
  int32_t FixedCols = 1;
  int32_t DefaultRowHeight = 24;
  int32_t TopRow = 1;
  int32_t VisibleRowCount = 10;  // set by the view from its height
  bool Editing = true;           // the grid's editing option
  bool AlwaysShowEditor = false;
  // The editor's text and selected length, kept by the view.
  std::string EditorText;
  int32_t EditorSelLength = 0;
  // The grid is its form's active control.
  bool Active = false;
  bool Visible = true;

  // --- fields set by forms ---
  uint8_t HighlightMode = 0;
  TGridFont Font{"Arial CE", 10, true, 0};
  TGridFont TitleFont{"Small Fonts", 7, false, 0};
  TColor TitleColor = kClBtnFace;
  int32_t PrvniRadaHeigth = -1;
  TLesniMnozina* FObLesMN = nullptr;  // not owned
  bool GrowRows = false;
  bool ShownOnly = false;
  TElement* OwnCurrentRecord = nullptr;  // not owned
  bool DrzetRowVOknePoMnozineDoGridu = false;
  bool VybiraloSe = false;
  bool Changed = false;
  IGridForm* Form = nullptr;  // not owned
  // Called for a record whose value or field colour the user changed, once
  // the change is in the record: the form keeps what it has to save.
  std::function<void(TElement& record)> RecordChanged;
  // Fields their records keep as text that are stored as whole numbers:
  // a text no whole number begins with is refused in them as in a field
  // that holds one.
  std::set<std::string> WholeNumberFields;
  // Ceiling of a row grown to fit its text.
  static constexpr int32_t kMaxGrownRowHeight = 2000;

  TStringGridMujElement* MessageElement() const { return element_; }

 protected:
  void Destroying() override;

 private:
  bool ValidEdit(const TVlastnostiSloupcu* d, std::string_view text) const;
  std::string KeyOf(int32_t col) const;
  void EnsureCellRow(int32_t row);

  int32_t colCount_ = 5;
  int32_t rowCount_ = 5;
  int32_t col_ = 1;
  int32_t row_ = 1;
  std::vector<std::vector<std::string>> cells_;    // [row][col]
  // The text each cell held when it last matched its record's value; a
  // cell whose text differs is the user's and is written back.
  std::vector<std::vector<std::string>> matched_;  // [row][col]
  std::vector<ElementRef<TElement>> rowRecords_;
  std::vector<TVlastnostiSloupcu*> colDescriptions_;
  std::vector<int32_t> colWidths_;
  std::vector<int32_t> rowHeights_;
  TVlastnostiSloupcuMN* columns_ = nullptr;  // owned
  TStringGridMujElement* element_ = nullptr;  // owned
  bool rowGuard_ = true;
};

// A check box that explains its transfer option in a memo when clicked.
class TCheckBoxNactQar : public TOwnerElement {
  SULKA_CLASS(TCheckBoxNactQar, TOwnerElement)
 public:
  TCheckBoxNactQar() = default;
  // The memo's lines: cleared, then "<caption> - <explanation>".
  void Click();

  int32_t PozadovaneNacteniZQaru = 0;
  std::string Vysvetleni;
  std::string Caption;
  bool Checked = false;
  std::vector<std::string>* Memo = nullptr;  // the form's memo lines; not owned
};

void RegisterRecordGridModule();

}  // namespace sulka
