/*
 * Shows the records of a bound collection as rows of text, one property to a column, and carries
 * edits back into the records. Two tables of text run side by side: cells_ holds what is on
 * screen, matched_ the text last taken from or given to the record, and WriteBackAllCells writes
 * where they differ. Columns must be built before a fill, which skips columns without a
 * description. Enter and leaving a changed cell write the edits back and then ask GridRules for
 * actions, some directly and others through messages posted to the helper element. Measuring and
 * drawing share one layout routine that works through a painter interface.
 */
#include "forestdata/records/grid/recordgrid.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "core/base/numtext.h"
#include "core/base/strutil.h"
#include "core/base/text.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/message.h"
#include "core/elements/propertytext.h"
#include "forestdata/codelists/base/propertydesc.h"
#include "forestdata/codelists/util/routines.h"
#include "forestdata/records/grid/gridrules.h"
#include "platform/ui.h"

namespace sulka {

namespace {

constexpr std::string_view kParagraphBreak = "@$&";
// Cell returns a reference, so an index out of range needs a string that outlives the call.
const std::string kEmpty;

TObecnyLesniPrvek* AsRecord(TElement* e) { return e ? e->As<TObecnyLesniPrvek>() : nullptr; }

// The number a field holds, by its property's kind; texts, enumerations
// and references are not checked here.
enum class FieldNumber { None, Integer, Float };

// A name in wholeNumberFields wins over the property's own kind, so such a field takes whole
// numbers however it is declared. Without a record or a description there is nothing to check
// against and the answer is None.
FieldNumber NumberOfField(const TElement* record, const TVlastnostiSloupcu* d,
                          const std::set<std::string>& wholeNumberFields) {
  if (!record || !d) return FieldNumber::None;
  if (wholeNumberFields.count(d->PropName)) return FieldNumber::Integer;
  switch (GetPropKindByIndex(record, d->PropIndex)) {
    case tkInteger: return FieldNumber::Integer;
    case tkFloat: return FieldNumber::Float;
    default: return FieldNumber::None;
  }
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Whether typing on can still make a number of the kind: a sign, digits,
// for a real number one decimal separator and an exponent after a digit.
bool BeginsNumber(std::string_view text, FieldNumber kind) {
  // The text passes when the scan uses all of it. As Float, "1,5e-" is read to its end, while "e5"
  // stops at once because no digit came before the e; as Integer, "1,5" stops at the comma. An
  // empty text passes.
  size_t i = 0;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
  bool digits = false;
  while (i < text.size() && IsDigit(text[i])) {
    ++i;
    digits = true;
  }
  if (kind == FieldNumber::Integer) return i == text.size();
  if (i < text.size() && (text[i] == '.' || text[i] == ',')) {
    ++i;
    while (i < text.size() && IsDigit(text[i])) {
      ++i;
      digits = true;
    }
  }
  if (digits && i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    while (i < text.size() && IsDigit(text[i])) ++i;
  }
  return i == text.size();
}

// Whether the text is a value of the kind (an empty text is an empty value).
bool HoldsNumber(std::string_view text, FieldNumber kind) {
  if (text.empty() || kind == FieldNumber::None) return true;
  if (kind == FieldNumber::Integer) {
    int32_t value = 0;
    return TryStrToInt(text, value);
  }
  return IsFloatStr(text);
}

std::string NotANumberText(const TVlastnostiSloupcu& d, FieldNumber kind, std::string_view text) {
  return std::string("Do pole ") + d.PropName + " patří " + (kind == FieldNumber::Integer ? "celé číslo" : "číslo") +
         ", \"" + std::string(text) + "\" do něj zapsat nelze.";
}

}  // namespace

// ---------------------------------------------------------------------------
// Text layout

bool LayoutCellText(IGridTextPainter& painter, std::string_view text, int32_t left, int32_t right,
                    int32_t top, int32_t bottom, uint8_t alignment, bool draw) {
  // One pixel less than the cell's span: from 0 to 50 a text may be 49 wide.
  const int32_t width = right - left - 1;
  // With a line height of zero y would never move, and a text of any number of lines would seem to
  // fit the height.
  const int32_t lineHeight = std::max<int32_t>(1, painter.LineHeight());
  int32_t y = top;
  bool lastFitsOneLine = true;
  bool wordsFit = true;
  size_t start = 0;
  while (true) {
    const size_t end = text.find(kParagraphBreak, start);
    const std::string_view para = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    const int32_t paraWidth = painter.TextWidth(para);
    if (paraWidth <= width) {
      lastFitsOneLine = true;
      if (draw) {
        int32_t x = left;
        // Right-aligned text keeps a margin as wide as an "I" from the right edge.
        if (alignment == 1) x = right - paraWidth - painter.TextWidth("I");
        else if (alignment == 2) x = (left + right - paraWidth) / 2;
        painter.DrawText(x, y, para);
      }
    } else {
      lastFitsOneLine = false;
      // Words go onto a line while it fits; a line is drawn and y moves down.
      std::string line;
      size_t p = 0;
      // Once y is past the bottom the remaining words are dropped; y stays past it, which makes
      // the result false.
      while (p < para.size() && y <= bottom) {
        size_t blank = para.find(' ', p);
        const std::string_view word =
            para.substr(p, blank == std::string_view::npos ? std::string_view::npos : blank - p);
        p = blank == std::string_view::npos ? para.size() : blank + 1;
        std::string trial = line.empty() ? std::string(word) : line + " " + std::string(word);
        // The first word is taken whatever its width, as there is nothing shorter to fall back on;
        // a word wider than the cell thus gets a line of its own and is noted when that line ends.
        if (line.empty() || painter.TextWidth(trial) <= width) {
          line = std::move(trial);
          continue;
        }
        if (painter.TextWidth(line) > width) wordsFit = false;
        if (draw) painter.DrawText(left, y, line);
        y += lineHeight;
        line = std::string(word);
      }
      if (!line.empty() && y <= bottom) {
        if (painter.TextWidth(line) > width) wordsFit = false;
        if (draw) painter.DrawText(left, y, line);
        y += lineHeight;
      } else if (!line.empty()) {
        y += lineHeight;  // cut off at the bottom
      }
      // The paragraph's own step below counts the last wrapped line.
      y -= lineHeight;
    }
    // Three wrapped lines of height 10 starting at 0 bring y to 30, the correction above takes it
    // back to 20 and this step gives 30 again, which still fits a bottom of 30.
    y += lineHeight;
    if (end == std::string_view::npos) break;
    start = end + kParagraphBreak.size();
  }
  // A wrapped last paragraph fits when all its lines did; a single word
  // wider than the cell never fits.
  return y <= bottom && (lastFitsOneLine || wordsFit);
}

// Measures without drawing and lowers the font size by one until the text fits or size 7 is
// reached, then draws once, fitting or not. A font that starts at 7 or less is not shrunk. The
// painter gets its size back at the end, so that each cell starts from the full size; the result
// tells DrawCellText whether the row has to grow.
bool DrawFittedText(IGridTextPainter& painter, std::string_view text, int32_t left, int32_t right,
                    int32_t top, int32_t bottom, uint8_t alignment) {
  const int32_t size = painter.FontSize();
  while (!LayoutCellText(painter, text, left, right, top, bottom, alignment, false) && painter.FontSize() > 7)
    painter.SetFontSize(painter.FontSize() - 1);
  const bool fitted = LayoutCellText(painter, text, left, right, top, bottom, alignment, true);
  painter.SetFontSize(size);
  return fitted;
}

// A trapezoid at the right edge of the cell: the full height on the right, the middle 60 percent
// of it at 80 percent of the width. A cell from 0,0 to 100,20 gives (100,0), (80,4), (80,16) and
// (100,20).
std::vector<GridPoint> MarkerWedge(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  const double w = right - left;
  const double h = bottom - top;
  const int32_t x = left + static_cast<int32_t>(std::lround(0.8 * w));
  return {{right, top},
          {x, top + static_cast<int32_t>(std::lround(0.2 * h))},
          {x, top + static_cast<int32_t>(std::lround(0.8 * h))},
          {right, bottom}};
}

// ---------------------------------------------------------------------------
// The message element

void TStringGridMujElement::RunRuleMessage(std::string_view text) {
  // The text is the kind, a comma and the rule key, as EnterSequence and DoExit post it. Only the
  // first comma splits, so a key may hold others; without a comma the key is empty. For
  // "PoEntruIExitu" the exit action runs before the entry action.
  const size_t comma = text.find(',');
  const std::string_view kind = text.substr(0, comma);
  const std::string key(comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1));
  if (kind == "PoExitu" || kind == "PoEntruIExitu") AkcePoExituProbehly = GridRules().RunAkcePoExitu(key);
  if (kind == "PoEntru" || kind == "PoEntruIExitu") AkcePoEntruProbehly = GridRules().RunAkcePoEntru(key);
  // Destroying clears Grid, so it has to be checked before the form is reached.
  if ((AkcePoExituProbehly || AkcePoEntruProbehly) && Grid && Grid->Form) Grid->Form->Refresh();
}

void TStringGridMujElement::HandleMessage(TFenraMessage*& msg, bool& handled) {
  if (msg && msg->Message == CodeOf(MessageCode::RecordGridRule)) {
    if (auto* t = msg->As<TFenraTextMessage>()) {
      handled = true;
      RunRuleMessage(t->Text);
      return;
    }
  }
  TOwnerElement::HandleMessage(msg, handled);
}

// ---------------------------------------------------------------------------
// The grid

TStringGridMuj::TStringGridMuj() {
  // The grid creates this element to receive its rule messages and frees it in Destroying.
  element_ = new TStringGridMujElement();
  element_->Grid = this;
  SetColCount(5);
  SetRowCount(5);
}

// The back pointer is cleared before the element is freed, so that the element cannot reach a grid
// on its way out. The entries of colDescriptions_ are children of columns_ and must not be read
// once that is freed.
void TStringGridMuj::Destroying() {
  if (element_) {
    element_->Grid = nullptr;
    element_->Free();
    element_ = nullptr;
  }
  if (columns_) {
    columns_->Free();
    columns_ = nullptr;
  }
  TOwnerElement::Destroying();
}

void TStringGridMuj::SetDefaultLook() {
  DefaultRowHeight = 18;
  // A new default does not touch rows that exist already, so their heights are set here as well.
  for (int32_t& h : rowHeights_) h = DefaultRowHeight;
  PrvniRadaHeigth = 12;
  Editing = true;
  HighlightMode = 0;
  TitleColor = kClBtnFace;
  TitleFont = TGridFont{"Small Fonts", 7, false, 0};
  FixedCols = 0;
}

// --- the string grid underneath ---

void TStringGridMuj::SetColCount(int32_t n) {
  // The tables indexed by column are resized together, because the accessors check an index
  // against colCount_ alone. New columns are 64 wide and have no description until BuildColumns
  // gives them one.
  colCount_ = std::max<int32_t>(n, 0);
  for (auto& row : cells_) row.resize(static_cast<size_t>(colCount_));
  for (auto& row : matched_) row.resize(static_cast<size_t>(colCount_));
  colWidths_.resize(static_cast<size_t>(colCount_), 64);
  colDescriptions_.resize(static_cast<size_t>(colCount_), nullptr);
  // Without columns col_ stays at 0, which is then out of range; Cell and ColumnDescription answer
  // it with an empty text and null.
  if (col_ >= colCount_) col_ = std::max<int32_t>(colCount_ - 1, 0);
}

void TStringGridMuj::SetRowCount(int32_t n) {
  // Row 0 is the title row and stays even without records, so row_ can always name an existing
  // row.
  rowCount_ = std::max<int32_t>(n, 1);
  const auto rows = static_cast<size_t>(rowCount_);
  cells_.resize(rows, std::vector<std::string>(static_cast<size_t>(colCount_)));
  matched_.resize(rows, std::vector<std::string>(static_cast<size_t>(colCount_)));
  rowRecords_.resize(rows);
  rowHeights_.resize(rows, DefaultRowHeight);
  if (row_ >= rowCount_) row_ = rowCount_ - 1;
}

void TStringGridMuj::SetCol(int32_t col) {
  // Sets the cursor without SelectCell, so nothing is written back and no exit action runs; MoveTo
  // is the way that does both.
  if (col >= 0 && col < colCount_) col_ = col;
}

void TStringGridMuj::SetRow(int32_t row) {
  if (row >= 0 && row < rowCount_) row_ = row;
}

const std::string& TStringGridMuj::Cell(int32_t col, int32_t row) const {
  if (row < 0 || row >= rowCount_ || col < 0 || col >= colCount_) return kEmpty;
  return cells_[static_cast<size_t>(row)][static_cast<size_t>(col)];
}

void TStringGridMuj::SetCell(int32_t col, int32_t row, std::string_view text) {
  if (row < 0 || row >= rowCount_ || col < 0 || col >= colCount_) return;
  cells_[static_cast<size_t>(row)][static_cast<size_t>(col)] = std::string(text);
}

int32_t TStringGridMuj::ColWidth(int32_t col) const {
  return col >= 0 && col < colCount_ ? colWidths_[static_cast<size_t>(col)] : 0;
}

void TStringGridMuj::SetColWidth(int32_t col, int32_t width) {
  if (col >= 0 && col < colCount_) colWidths_[static_cast<size_t>(col)] = width;
}

int32_t TStringGridMuj::RowHeight(int32_t row) const {
  return row >= 0 && row < rowCount_ ? rowHeights_[static_cast<size_t>(row)] : 0;
}

void TStringGridMuj::SetRowHeight(int32_t row, int32_t height) {
  if (row >= 0 && row < rowCount_) rowHeights_[static_cast<size_t>(row)] = height;
}

TVlastnostiSloupcu* TStringGridMuj::ColumnDescription(int32_t col) const {
  return col >= 0 && col < colCount_ ? colDescriptions_[static_cast<size_t>(col)] : nullptr;
}

TElement* TStringGridMuj::RowRecord(int32_t row) const {
  return row >= 0 && row < rowCount_ ? rowRecords_[static_cast<size_t>(row)].get() : nullptr;
}

// Reads the record itself and not matched_, so a value changed in the record since the last fill
// also counts as a difference when SelectCell compares it with the cell.
std::string TStringGridMuj::RecordText(int32_t col, int32_t row) const {
  TElement* record = RowRecord(row);
  const TVlastnostiSloupcu* d = ColumnDescription(col);
  if (!record || !d) return {};
  return GetPropTextByIndex(record, d->PropIndex);
}

// --- columns and rows ---

void TStringGridMuj::BuildColumnsIfMissing() {
  if (columns_) return;
  if (!FObLesMN || !FObLesMN->TridaPrvku) return;
  columns_ = new TVlastnostiSloupcuMN(*FObLesMN->TridaPrvku);
  // Comes before BuildColumns, so that what it changes in the descriptions is in time for the
  // numbering and for the copied captions and widths.
  AdjustColumns();
  BuildColumns();
}

// Rows below the title keep the texts of the former columns until FillFromMnozina runs, so a
// refill has to follow.
void TStringGridMuj::BuildColumns() {
  if (!columns_) return;
  columns_->NumberVisibleColumns();
  SetColCount(columns_->GetPocetViditelnych());
  // SetColCount keeps the pointers of columns that remain; without this a column that no
  // description claims now would go on showing its former property.
  std::fill(colDescriptions_.begin(), colDescriptions_.end(), nullptr);
  for (TElement* e : columns_->Children()) {
    auto* d = e ? e->As<TVlastnostiSloupcu>() : nullptr;
    if (!d || !d->Visible || d->ColNumber < 0 || d->ColNumber >= colCount_) continue;
    SetCell(d->ColNumber, 0, d->Caption);
    SetColWidth(d->ColNumber, d->Width);
    colDescriptions_[static_cast<size_t>(d->ColNumber)] = d;
  }
}

void TStringGridMuj::FillFromMnozina() {
  if (!FObLesMN) {
    SetRowCount(1);
    return;
  }
  const ElementClass* cls = FObLesMN->TridaPrvku;
  std::vector<TElement*> records;
  for (TElement* e : FObLesMN->ChildElements()) {
    // The collection may hold elements of other classes; those get no row, and with ShownOnly
    // neither do elements that are not forest records.
    if (!e || (cls && !e->ClassType().InheritsFrom(*cls))) continue;
    if (ShownOnly) {
      auto* r = AsRecord(e);
      if (!r || !r->Zobrazit) continue;
    }
    records.push_back(e);
  }
  SetRowCount(static_cast<int32_t>(records.size()) + 1);
  // Record k belongs to row k + 1 because of the title row; the loop below goes back with r - 1.
  for (size_t k = 0; k < records.size(); ++k)
    if (rowRecords_[k + 1].get() != records[k]) rowRecords_[k + 1] = records[k];
  rowRecords_[0] = nullptr;
  // A height of -1 leaves the title row's height and the number of fixed rows as they are. The
  // title is fixed only when there is a row below it.
  if (PrvniRadaHeigth != -1) {
    SetRowHeight(0, PrvniRadaHeigth);
    if (rowCount_ > 1) FixedRows = 1;
  }
  TElement* current = CurrentRecord();
  for (int32_t r = 1; r < rowCount_; ++r) {
    TElement* record = records[static_cast<size_t>(r - 1)];
    auto& row = cells_[static_cast<size_t>(r)];
    auto& matched = matched_[static_cast<size_t>(r)];
    bool changed = false;
    for (int32_t c = 0; c < colCount_; ++c) {
      const TVlastnostiSloupcu* d = colDescriptions_[static_cast<size_t>(c)];
      if (!d) continue;
      std::string t = GetPropTextByIndex(record, d->PropIndex);
      auto& cell = row[static_cast<size_t>(c)];
      // An edit not yet written back is lost here: with "10" in the record and "12" in the cell,
      // the cell returns to "10" and both tables agree. Call WriteBackAllCells first where edits
      // have to survive.
      if (cell != t) {
        cell = t;
        changed = true;
      }
      matched[static_cast<size_t>(c)] = std::move(t);
    }
    // Back to the default height, so that a shorter text can make the row smaller; DrawCellText
    // grows it again if needed.
    if (changed && GrowRows) SetRowHeight(r, DefaultRowHeight);
    // SetLRow lowers rowGuard_, so SelectCell writes nothing back while part of the rows is still
    // to be filled.
    if (record == current && r != row_) SetLRow(r);
  }
  // Tells MouseMove to bring the current row into view at the next mouse movement.
  DrzetRowVOknePoMnozineDoGridu = true;
  // Waiting messages are handled inside this call and may come back to the grid, so the tables
  // have to be complete by now.
  MessagePump().ProcessMessages();
}

void TStringGridMuj::RecomputeAndRefill() {
  if (!FObLesMN) {
    SetRowCount(1);
    return;
  }
  for (TElement* e : FObLesMN->ChildElements())
    if (auto* r = AsRecord(e)) r->EnsureVlastnostiMN();
  FillFromMnozina();
  MessagePump().ProcessMessages();
}

void TStringGridMuj::WriteBackAllCells() {
  if (!FObLesMN) return;
  for (int32_t r = 1; r < rowCount_; ++r) {
    TElement* record = RowRecord(r);
    if (!record) continue;
    auto& row = cells_[static_cast<size_t>(r)];
    auto& matched = matched_[static_cast<size_t>(r)];
    for (int32_t c = 0; c < colCount_; ++c) {
      const TVlastnostiSloupcu* d = colDescriptions_[static_cast<size_t>(c)];
      const std::string& text = row[static_cast<size_t>(c)];
      // Compares with matched_ and not with the record, so an untouched cell with an outdated text
      // does not overwrite a value that was changed in the record meanwhile.
      if (!d || text == matched[static_cast<size_t>(c)]) continue;
      // A text begun as a number but not one ("-", "1e") is refused here:
      // the field keeps its value and the cell shows it again.
      if (const FieldNumber kind = NumberOfField(record, d, WholeNumberFields); !HoldsNumber(text, kind)) {
        Report(NotANumberText(*d, kind, text), MsgKind::Warning);
        row[static_cast<size_t>(c)] = matched[static_cast<size_t>(c)];
        continue;
      }
      SetPropTextByIndex(record, d->PropIndex, text);
      // Keeps the text as typed, whatever form the record gives it, so the cell does not count as
      // edited again. It is set before the callback, so a write-back started from there does not
      // write this cell twice.
      matched[static_cast<size_t>(c)] = text;
      if (RecordChanged) RecordChanged(*record);
    }
  }
}

void TStringGridMuj::DeleteCurrentRow() {
  if (!FObLesMN || rowCount_ <= 1 || row_ < 1) return;
  // The refill may move row_, so the old position is kept here.
  const int32_t old = row_;
  if (TElement* record = RowRecord(old)) record->Free();
  FillFromMnozina();
  // The cursor stays at the same row number, limited to the last row: with three records and row 3
  // deleted, rowCount_ becomes 3 and the cursor goes to row 2. After the last remaining record it
  // goes to the title row.
  SetLRow(std::min(old, rowCount_ - 1));
}

void TStringGridMuj::KeepCurrentRowVisible() {
  if (!FObLesMN) return;
  const int32_t visible = std::max<int32_t>(VisibleRowCount, 1);
  // Scrolls just far enough: with 10 visible rows, TopRow 1 and the cursor on row 12, TopRow
  // becomes 3 and rows 3 to 12 show.
  if (row_ >= TopRow + visible) TopRow = row_ - visible + 1;
  else if (row_ < TopRow) TopRow = row_;
}

TElement* TStringGridMuj::CurrentRecord() const {
  // A grid with a current record of its own follows that one in a fill; GetRowOfAktualniPrvek
  // looks at the collection's alone.
  if (OwnCurrentRecord) return OwnCurrentRecord;
  return FObLesMN ? FObLesMN->GetAktualniPrvek() : nullptr;
}

bool TStringGridMuj::IsHighlighted(int32_t col, int32_t row) const {
  switch (HighlightMode) {
    case 1: return col == col_ && row == row_;
    case 2: return row == row_;
    case 3: return col == col_;
    default: return false;
  }
}

// Returns 0, the title row, when there is no current record or it has no row.
int32_t TStringGridMuj::GetRowOfAktualniPrvek() const {
  TElement* current = FObLesMN ? FObLesMN->GetAktualniPrvek() : nullptr;
  if (!current) return 0;
  for (int32_t r = rowCount_ - 1; r >= 1; --r)
    if (RowRecord(r) == current) return r;
  return 0;
}

int32_t TStringGridMuj::ColumnOfProperty(std::string_view name) const {
  // The search does not stop at a match, so the last of several columns showing the property wins;
  // -1 means none does.
  int32_t found = -1;
  for (int32_t c = 0; c < colCount_; ++c)
    if (const TVlastnostiSloupcu* d = colDescriptions_[static_cast<size_t>(c)]; d && SameTextAscii(d->PropName, name))
      found = c;
  return found;
}

// --- drawing ---

GridCellLook TStringGridMuj::CellLook(int32_t col, int32_t row) const {
  GridCellLook look;
  TElement* record = RowRecord(row);
  const TVlastnostiSloupcu* d = ColumnDescription(col);
  if (d) look.Alignment = d->Alignment;
  look.TextColor = Font.Color;
  // The title row and rows without a record end here, before colours and markers are asked of a
  // record.
  if (!record) {
    look.Background = kCl3DLight;
    return look;
  }
  if (!d) {
    look.Background = kClWhite;
    return look;
  }
  // The highlight needs an active grid and covers the field's own colour, including the mark of an
  // edit; the marker below does not depend on it.
  const bool lit = IsHighlighted(col, row) && Active;
  auto* r = AsRecord(record);
  look.Background = lit ? kClNavy : (r ? r->GetBarvaVlastnosti(d->PropName) : kCl3DLight);
  if (lit) look.TextColor = kClYellow;
  look.Marker = r ? r->GetVlastnostIndex(d->PropName) : 0;
  return look;
}

void TStringGridMuj::DrawCellText(IGridTextPainter& painter, int32_t col, int32_t row, int32_t left, int32_t top,
                                  int32_t right) {
  const TVlastnostiSloupcu* d = ColumnDescription(col);
  // Titles are centred whatever their column says. In LayoutCellText 1 means right, 2 centred and
  // other values left.
  const uint8_t align = row == 0 ? 2 : (d ? d->Alignment : 0);
  const std::string& text = Cell(col, row);
  bool fits = DrawFittedText(painter, text, left, right, top, top + RowHeight(row), align);
  // The row grows until its text fits; a ceiling keeps a text that can
  // never fit (one word wider than the cell) from growing it forever.
  while (row > 0 && GrowRows && !fits && RowHeight(row) < kMaxGrownRowHeight) {
    // DrawFittedText has already tried smaller fonts by now, so a row grows only when shrinking
    // was not enough. The new height stays with the row until a fill finds a changed text or the
    // height is set anew.
    SetRowHeight(row, RowHeight(row) + 2);
    fits = DrawFittedText(painter, text, left, right, top, top + RowHeight(row), align);
  }
}

// --- the user's input ---

bool TStringGridMuj::ValidEdit(const TVlastnostiSloupcu* d, std::string_view text) const {
  if (!d) return true;
  const int32_t maxLength = d->InputLimit1;
  const int32_t maxDecimals = d->InputLimit2;
  // Counts characters and not bytes, so a letter with a diacritic does not use up two places. A
  // limit of 0 or less means no limit.
  if (maxLength > 0 && static_cast<int32_t>(Utf8Length(text)) > maxLength) return false;
  // An empty text passes for every input type, so that a field can be cleared.
  if (text.empty()) return true;
  switch (d->InputType) {
    case 'I': return IsDigitsOnly(text);
    case 'A': return IsLettersBlanksDashes(text);
    case 'F': {
      if (!IsFloatStr(text)) return false;
      if (maxDecimals > 0) {
        const size_t sep = text.find_first_of(".,");
        // With two decimals allowed, "3,14" has 4 - 1 - 1 = 2 characters after the separator and
        // passes, "3,141" has 3 and is refused.
        if (sep != std::string_view::npos && static_cast<int32_t>(text.size() - sep - 1) > maxDecimals) return false;
      }
      return true;
    }
    default: return true;
  }
}

bool TStringGridMuj::SetEditText(int32_t col, int32_t row, std::string_view text) {
  const TVlastnostiSloupcu* d = ColumnDescription(col);
  // The check comes first: a refused text leaves the field's colour and the
  // record's edited mark as they were.
  if (!ValidEdit(d, text)) {
    BeepAlarm();
    return false;
  }
  // A field holding a number refuses a text no number begins with, and
  // says which field it is.
  if (const FieldNumber kind = NumberOfField(RowRecord(row), d, WholeNumberFields);
      kind != FieldNumber::None && text != Cell(col, row) && !BeginsNumber(text, kind)) {
    BeepAlarm();
    Report(NotANumberText(*d, kind, text), MsgKind::Warning);
    return false;
  }
  // Has to compare before SetCell replaces the old text. Only the colour and the edited mark reach
  // the record here; the value follows in WriteBackAllCells.
  if (text != Cell(col, row)) {
    if (auto* r = AsRecord(RowRecord(row)); r && d) {
      r->SetBarvaVlastnosti(d->PropName, kClAqua);
      r->BylEditovan = true;
    }
  }
  SetCell(col, row, text);
  // KeyPress checks the length limit against this text.
  EditorText = std::string(text);
  return true;
}

char32_t TStringGridMuj::KeyPress(char32_t key) {
  const TVlastnostiSloupcu* d = ColumnDescription(col_);
  const int32_t maxLength = d ? d->InputLimit1 : 0;
  if (maxLength > 0) {
    const auto length = static_cast<int32_t>(Utf8Length(EditorText));
    // The key would replace the selected text, so that is taken off first: with a limit of 5, five
    // characters with two selected leave room, five with none selected do not. Characters below
    // "0" pass, among them backspace, Enter and "$". Returning here skips EnterSequence, unlike a
    // key set to 0 below.
    if (length >= maxLength && length - EditorSelLength >= maxLength && key >= U'0') return 0;
  }
  if (key == U'$') {
    if (auto* r = AsRecord(RowRecord(row_)); r && d) {
      const TColor now = r->GetBarvaVlastnosti(d->PropName);
      // Switches between aqua and yellow; from another colour the first press gives aqua.
      r->SetBarvaVlastnosti(d->PropName, now == kClAqua ? kClYellow : kClAqua);
      r->BylEditovan = true;
      if (RecordChanged) RecordChanged(*r);
    }
    key = 0;
  } else if (key == U'\r') {
    // The grid's own handling consumes Enter.
    key = 0;
  }
  // Enter and "$" both lead here, and so does a key that arrives as 0.
  if (key == 0) EnterSequence();
  return key;
}

std::string TStringGridMuj::KeyOf(int32_t col) const {
  // A grid named G with the property Vek in the column gives "G#Vek"; cursor rules are looked up
  // by this key.
  return GetName() + "#" + TVlastnostiSloupcu::GetPropName(ColumnDescription(col));
}

void TStringGridMuj::EnterSequence() {
  // Must come before the write-back, which makes cell and record agree. Changed keeps the
  // difference in mind, so that SelectCell still runs the exit action when the cursor leaves the
  // cell.
  if (Cell(col_, row_) != RecordText(col_, row_)) Changed = true;
  WriteBackAllCells();
  // Set after the values are stored and before the rules are asked, so they can find this row's
  // record in the collection with its new values.
  if (FObLesMN) FObLesMN->SetAktualniPrvek(RowRecord(row_));
  // Taken once, because the actions below may move the cursor.
  const std::string key = KeyOf(col_);
  std::string target;
  GridRules().GetKursorTarget(key, 0, target);
  PostText(element_, MessageCode::RecordGridRule, "PoEntruIExitu," + key, element_);
  if (GridRules().RunAkcePoEntruIhned(key)) RecomputeAndRefill();
  // Rules of the second pass are asked only when the first gave no target, and after the immediate
  // action, so that they can take its results into account.
  if (target.empty()) GridRules().GetKursorTarget(key, 1, target);
  if (target == kNoCursorRules) {
    // Without cursor rules Enter goes one column to the right; in the last column the target is
    // empty.
    target = col_ < colCount_ - 1 ? GetName() + "#" + TVlastnostiSloupcu::GetPropName(ColumnDescription(col_ + 1))
                                  : std::string();
  }
  // Without a form the grid itself is the only component in which the target can be looked for.
  std::vector<IKursorFocusable*> components;
  if (Form) components = Form->Components();
  else components.push_back(this);
  FocusKursorTarget(components, target, true);
}

bool TStringGridMuj::FocusRecordCell(std::string_view property) {
  // With no current record this is row 0. SetLRow writes nothing back; MoveTo below then goes
  // through SelectCell from the new row.
  SetLRow(GetRowOfAktualniPrvek());
  // A property no column shows leaves the column where it is.
  const int32_t c = ColumnOfProperty(property);
  if (c >= 0) MoveTo(c, row_);
  return true;
}

void TStringGridMuj::MouseMove() {
  // The flag is cleared after one use, so the user can scroll away from the current row until the
  // next fill.
  if (DrzetRowVOknePoMnozineDoGridu) {
    KeepCurrentRowVisible();
    DrzetRowVOknePoMnozineDoGridu = false;
  }
}

// Runs before the cursor moves, so col_ and row_ still name the cell being left and the target
// does not matter. The answer is true even after a reported error, so a failing action does not
// hold the cursor in the cell.
bool TStringGridMuj::SelectCell(int32_t col, int32_t row) {
  (void)col;
  (void)row;
  // How far the work got, for the report in the handler; state gives the position as long as it
  // has not been found in range.
  int step = 0;
  std::string state;
  try {
    step = 1;
    const TVlastnostiSloupcu* d = ColumnDescription(col_);
    state = " colcount=" + std::to_string(colCount_) + " rowcount=" + std::to_string(rowCount_) +
            " col=" + std::to_string(col_) + " row=" + std::to_string(row_) +
            " index=" + std::to_string(TVlastnostiSloupcu::GetPropIndex(d));
    if (row_ >= 0 && row_ < rowCount_ && col_ >= 0 && col_ < colCount_) {
      step = 2;
      state.clear();
      if (Cell(col_, row_) != RecordText(col_, row_) || Changed) {
        step = 3;
        Changed = false;
        // During SetLRow the cursor moves without the user leaving a cell, so there is neither a
        // write-back nor an exit action, though Changed is already cleared.
        if (!rowGuard_) return true;
        step = 4;
        if (Editing) WriteBackAllCells();
        step = 5;
        // Comes after the write-back, so that the action finds the new value in the record.
        GridRules().RunAkcePoExitu(KeyOf(col_));
      }
    }
  } catch (const std::exception& e) {
    Report(" V SelectCell " + GetName() + " je chyba číslo " + std::to_string(step) + " hláška:" + state + " " +
           e.what());
  }
  return true;
}

bool TStringGridMuj::MoveTo(int32_t col, int32_t row) {
  if (col < 0 || col >= colCount_ || row < 0 || row >= rowCount_) return false;
  // Staying in the same cell succeeds without SelectCell, so no exit action runs.
  if (col == col_ && row == row_) return true;
  if (!SelectCell(col, row)) return false;
  col_ = col;
  row_ = row;
  return true;
}

void TStringGridMuj::DoExit() {
  if (!FObLesMN) return;
  FObLesMN->SetAktualniPrvek(RowRecord(row_));
  if (Editing) WriteBackAllCells();
  PostText(element_, MessageCode::RecordGridRule, "PoExitu," + KeyOf(col_), element_);
  // The second message carries the grid's name alone, for rules tied to leaving the grid and not a
  // certain column. Unlike in SelectCell, both go out whether or not something was edited.
  PostText(element_, MessageCode::RecordGridRule, "PoExitu," + GetName(), element_);
}

// --- published ---

void TStringGridMuj::SetLRow(int32_t row) {
  rowGuard_ = false;
  // The destructor raises the guard again on every way out, also by an exception; otherwise later
  // moves would no longer write edits back.
  struct Restore {
    bool& guard;
    ~Restore() { guard = true; }
  } restore{rowGuard_};
  if (row >= 0 && row < rowCount_ && row != row_) {
    if (SelectCell(col_, row)) row_ = row;
  }
}

// A grid without a collection counts as read-only.
bool TStringGridMuj::GetPouzeCteni() const { return FObLesMN ? FObLesMN->GetPouzeCteni() : true; }

void TStringGridMuj::SetPouzeCteni(bool value) {
  // Names the step reached, so that the report of an exception shows which call failed.
  std::string step = "10";
  try {
    if (FObLesMN && value) {
      FObLesMN->SetPouzeCteni(true);
      step = "11";
      MessagePump().ProcessMessages();
      step = "12";
      Editing = false;
      if (col_ > 1) {
        step = "13";
        // Editing is already off, so leaving the cell does not write the grid back.
        MoveTo(col_ - 1, row_);
        Repaint();
      }
    } else if (FObLesMN) {
      step = "20";
      MessagePump().ProcessMessages();
      step = "21";
      FObLesMN->SetPouzeCteni(false);
      step = "22";
      MessagePump().ProcessMessages();
      step = "23";
      // Asks the collection again, because it may have stayed read-only; editing is then not
      // switched on.
      if (!FObLesMN->GetPouzeCteni()) Editing = true;
    } else {
      step = "30";
      // Without a collection the value asked for plays no part: editing can only be switched off
      // here.
      if (Editing) {
        step = "31";
        Editing = false;
        AlwaysShowEditor = false;
      }
    }
  } catch (const std::exception& e) {
    Report("Pozor v TStringGridMuj.SetPouzeCteni  " + step + " " + e.what());
  }
}

bool TStringGridMuj::GetKontrolovatSdileni() const { return FObLesMN && FObLesMN->KontrolovatSdileni; }

void TStringGridMuj::SetKontrolovatSdileni(bool value) {
  // The setting lives in the collection, so without one it is dropped and reads back as false.
  if (FObLesMN) FObLesMN->KontrolovatSdileni = value;
}

void TStringGridMuj::Repaint() {
  // A view repaints from the records; with a collection bound its refill
  // does that.
}

// ---------------------------------------------------------------------------
// The check box

void TCheckBoxNactQar::Click() {
  Checked = !Checked;
  // The memo is optional; when set, its former lines give way to one line of caption and
  // explanation.
  if (!Memo) return;
  Memo->clear();
  Memo->push_back(Caption + " - " + Vysvetleni);
}

// ---------------------------------------------------------------------------

SULKA_DEFINE_CLASS(TStringGridMujElement, "RecordGrid") {
  b.Boolean<&TStringGridMujElement::AkcePoExituProbehly, &TStringGridMujElement::AkcePoExituProbehly>(
      "AkcePoExituProbehly");
  b.Boolean<&TStringGridMujElement::AkcePoEntruProbehly, &TStringGridMujElement::AkcePoEntruProbehly>(
      "AkcePoEntruProbehly");
}

SULKA_DEFINE_CLASS(TStringGridMuj, "RecordGrid") {
  b.Boolean<&TStringGridMuj::VybiraloSe, &TStringGridMuj::VybiraloSe>("VybiraloSe");
  b.Integer<&TStringGridMuj::PrvniRadaHeigth, &TStringGridMuj::PrvniRadaHeigth>("PrvniRadaHeigth");
  b.Integer<&TStringGridMuj::TitleColor, &TStringGridMuj::TitleColor>("TitleColor");
  b.Boolean<&TStringGridMuj::GetPouzeCteni, &TStringGridMuj::SetPouzeCteni>("PouzeCteni").Never();
  b.Boolean<&TStringGridMuj::GetKontrolovatSdileni, &TStringGridMuj::SetKontrolovatSdileni>("KontrolovatSdileni")
      .Never();
  b.Boolean<&TStringGridMuj::DrzetRowVOknePoMnozineDoGridu, &TStringGridMuj::DrzetRowVOknePoMnozineDoGridu>(
      "DrzetRowVOknePoMnozineDoGridu");
  // Setting this property goes through SetLRow, so it moves the cursor without writing edits back.
  b.Integer<&TStringGridMuj::GetLRow, &TStringGridMuj::SetLRow>("LRow").Never();
}

SULKA_DEFINE_CLASS(TCheckBoxNactQar, "RecordGrid") {
  b.Integer<&TCheckBoxNactQar::PozadovaneNacteniZQaru, &TCheckBoxNactQar::PozadovaneNacteniZQaru>(
      "PozadovaneNacteniZQaru");
  b.String<&TCheckBoxNactQar::Vysvetleni, &TCheckBoxNactQar::Vysvetleni>("Vysvetleni");
}

void RegisterRecordGridModule() {
  RegisterElementClass(TStringGridMujElement::StaticClass());
  RegisterElementClass(TStringGridMuj::StaticClass());
  RegisterElementClass(TCheckBoxNactQar::StaticClass());
}

}  // namespace sulka
