/*
 * Drives a QScintilla widget through Scintilla messages and translates the control's byte
 * positions to and from lines and character columns. Key presses reach the event filter first,
 * where ThroughTab and then Tab may take them; a key both refuse goes on to the control. Text
 * changes come back as notifications to Modification, which keeps the undo kinds in step with the
 * control's undo buffer. ThroughTab and ReplaceSelection silence that bookkeeping with quiet_ and
 * record one kind afterwards, while LoadText empties it. Some options are pushed into the control
 * when set, the others are looked up at the moment of an edit or event.
 */
#include "script/editor/qt/qtcodeeditor.h"

#include <algorithm>

#include <QApplication>
#include <QCursor>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QToolTip>

#include "script/editor/qt/zoflexer.h"

namespace sulka {

namespace {
using S = QsciScintillaBase;

// Marker 0 stays unused. The same shift serves the definitions and the bit masks, so an enumerator
// of value 0 is marker 1 and mask bit 1u << 1 = 2.
int MarkerNumber(EditorMarker m) { return static_cast<int>(m) + 1; }

// The editor's font: Courier New when there is one, else the system's
// fixed-pitch font.
QFont EditorFont() {
  QFont f("Courier New");
  // Asking for a missing family does not fail, Qt substitutes another one; QFontInfo describes the
  // font really used, so a proportional substitute is caught here.
  if (!QFontInfo(f).fixedPitch()) f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  // 13 pixels at the screen's resolution.
  f.setPixelSize(13);
  return f;
}
}  // namespace

// The lexer is created before the options are applied, because SetOption and SetCharWidth both use
// it. The widget is expected to outlive the calls made here, as the editor keeps a plain pointer
// to it.
QtCodeEditor::QtCodeEditor(QsciScintilla* widget) : QObject(widget), widget_(widget) {
  // With UTF-8 on, the control's positions are byte offsets while TextPos columns are characters,
  // which is why PosOf and PosAt convert between them.
  widget_->setUtf8(true);
  lexer_ = new QtZofLexer(widget_);
  lexer_->SetBaseFont(EditorFont());
  widget_->setLexer(lexer_);
  widget_->setMarginType(0, QsciScintilla::NumberMargin);
  widget_->setMarginWidth(0, kLineNumberWidth);
  widget_->setMarginType(kSymbolMargin, QsciScintilla::SymbolMargin);
  widget_->setMarginWidth(kSymbolMargin, 16);
  widget_->setMarginSensitivity(kSymbolMargin, true);
  // All marker bits are let through to this margin, so markers defined later show up without a
  // change here.
  widget_->setMarginMarkerMask(kSymbolMargin, ~0);
  widget_->setEdgeMode(QsciScintilla::EdgeLine);
  widget_->setEdgeColumn(kEdgeColumn);
  Send(S::SCI_SETUNDOCOLLECTION, 1);
  // Changes of styles and line states are not told to this side: styling
  // a long text would otherwise send a notification for every range styled.
  // The bits that only qualify a change (user, undo, redo, step) still come
  // with the changes that pass.
  Send(S::SCI_SETMODEVENTMASK,
       S::SC_MODEVENTMASKALL & ~(S::SC_MOD_CHANGESTYLE | S::SC_MOD_CHANGELINESTATE | S::SC_PERFORMED_USER |
                                 S::SC_PERFORMED_UNDO | S::SC_PERFORMED_REDO | S::SC_MULTISTEPUNDOREDO |
                                 S::SC_LASTSTEPINUNDOREDO | S::SC_MULTILINEUNDOREDO | S::SC_STARTACTION));
  widget_->markerDefine(QsciScintilla::Circle, MarkerNumber(EditorMarker::Breakpoint));
  widget_->setMarkerBackgroundColor(QColor(200, 0, 0), MarkerNumber(EditorMarker::Breakpoint));
  widget_->markerDefine(QsciScintilla::RightArrow, MarkerNumber(EditorMarker::Paused));
  widget_->setMarkerBackgroundColor(QColor(230, 200, 0), MarkerNumber(EditorMarker::Paused));
  widget_->markerDefine(QsciScintilla::Background, MarkerNumber(EditorMarker::Error));
  widget_->setMarkerBackgroundColor(QColor(255, 190, 190), MarkerNumber(EditorMarker::Error));
  // Going through SetOption fills options_ and sets the control together, so the two agree from
  // the start. It also overrides what was set above where an option covers it, such as the width
  // of margin 0.
  for (const EditorOptionItem& item : EditorOptionItems()) SetOption(item.option, DefaultEditorOption(item.option));
  SetCharWidth(8);
  connect(widget_, &QsciScintillaBase::SCN_MODIFIED, this,
          [this](int position, int type, const char*, int, int, int, int, int, int, int) {
            // The kind is recorded before the signal goes out, so a listener that asks for
            // NextUndoKind already sees this change. The signal is sent even while quiet_ is set.
            Modification(position, type);
            if (type & (S::SC_MOD_INSERTTEXT | S::SC_MOD_DELETETEXT)) emit TextChanged();
          });
  // After the control's own handler, which has indented the new line.
  connect(widget_, &QsciScintillaBase::SCN_CHARADDED, this, [this](int ch) { CharAdded(ch); });
  connect(widget_->verticalScrollBar(), &QScrollBar::sliderMoved, this, [this](int value) {
    if (!Option(EditorOption::ScrollHint)) return;
    // The slider's value counts from 0 and the hint from 1: a value of 41 shows as 42.
    scrollHint_ = QString("Řádek %1").arg(value + 1);
    QToolTip::showText(QCursor::pos(), scrollHint_, widget_);
  });
  // Keys arrive at the widget but mouse events at its viewport, so the filter has to sit on both.
  widget_->installEventFilter(this);
  viewport_ = widget_->viewport();
  viewport_->installEventFilter(this);
}

// Never below 1, since Tab divides by it.
int QtCodeEditor::TabWidth() const { return std::max(1, widget_->tabWidth()); }

// Works on the control's target range, not on the selection, so the caret is not placed here;
// ThroughTab does that itself after the call.
void QtCodeEditor::ReplaceRange(long from, long to, const std::string& with) {
  Send(S::SCI_SETTARGETRANGE, static_cast<unsigned long>(from), to);
  widget_->SendScintilla(S::SCI_REPLACETARGET, static_cast<unsigned long>(with.size()), with.c_str());
}

void QtCodeEditor::CharAdded(int ch) {
  if (ch == '\n' || ch == '\r') {
    const long line = Send(S::SCI_LINEFROMPOSITION, static_cast<unsigned long>(Send(S::SCI_GETCURRENTPOS)));
    if (line > 0 && !Option(EditorOption::KeepTrailingBlanks)) {
      const long start = Send(S::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line - 1));
      const long end = Send(S::SCI_GETLINEENDPOSITION, static_cast<unsigned long>(line - 1));
      long cut = end;
      // Walks back from the line's end, which excludes the line break, and stops at the line's
      // start. For "foo" and two blanks, cut goes from 5 to 3 and bytes 3 to 5 are removed; a line
      // of blanks alone becomes empty.
      while (cut > start) {
        const auto c = static_cast<char>(Send(S::SCI_GETCHARAT, static_cast<unsigned long>(cut - 1)));
        if (c != ' ' && c != '\t') break;
        --cut;
      }
      if (cut < end) ReplaceRange(cut, end, "");
    }
    // The control indented the new line with tabs or blanks as the fill
    // setting says (SCI_SETUSETABS); nothing more to do here.
  }
  // Without group undo each key is a step of its own: an empty action ends
  // the control's merging of typed characters.
  if (!Option(EditorOption::GroupUndo)) {
    Send(S::SCI_BEGINUNDOACTION);
    Send(S::SCI_ENDUNDOACTION);
  }
}

// Works out a target column, then inserts the tabs or blanks that lead there. With a selection or
// a read-only text it returns false, and the control's own Tab handling applies.
bool QtCodeEditor::Tab() {
  if (ReadOnly() || HasSelection()) return false;
  const long pos = Send(S::SCI_GETCURRENTPOS);
  const long line = Send(S::SCI_LINEFROMPOSITION, static_cast<unsigned long>(pos));
  const long column = Send(S::SCI_GETCOLUMN, static_cast<unsigned long>(pos));
  // The next tab stop strictly after the caret: with a width of 4, column 5 gives (5 / 4 + 1) * 4
  // = 8, and column 8 gives 12.
  long target = (column / TabWidth() + 1) * TabWidth();
  if (Option(EditorOption::SmartTabs)) {
    // The next word start after the caret's column on the nearest line
    // above that reaches that far.
    for (long above = line - 1; above >= 0; --above) {
      const long end = Send(S::SCI_GETLINEENDPOSITION, static_cast<unsigned long>(above));
      const long from = Send(S::SCI_FINDCOLUMN, static_cast<unsigned long>(above), column);
      // A line that ends at or before the caret's column has no word to align with, so the search
      // goes on upwards.
      if (Send(S::SCI_GETCOLUMN, static_cast<unsigned long>(end)) <= column) continue;
      long p = from;
      auto blank = [&](long at) {
        const auto c = static_cast<char>(Send(S::SCI_GETCHARAT, static_cast<unsigned long>(at)));
        return c == ' ' || c == '\t';
      };
      while (p < end && !blank(p)) p = Send(S::SCI_POSITIONAFTER, static_cast<unsigned long>(p));
      while (p < end && blank(p)) p = Send(S::SCI_POSITIONAFTER, static_cast<unsigned long>(p));
      // Skips the rest of the word, then the blanks after it. Above a caret in column 1, "foo bar"
      // leads to column 4, where "bar" starts. If only blanks or nothing follow, the plain tab
      // stop stays the target.
      if (p < end) target = Send(S::SCI_GETCOLUMN, static_cast<unsigned long>(p));
      break;
    }
  }
  std::string fill;
  if (Option(EditorOption::InsertTabs)) {
    // Tabs as far as they reach, blanks for the rest.
    long at = column;
    // Each tab moves to the next stop as long as that does not pass the target. From column 5 to
    // 10 with a width of 4: one tab reaches 8, the next would reach 12, so two blanks finish it.
    while ((at / TabWidth() + 1) * TabWidth() <= target) {
      fill += '\t';
      at = (at / TabWidth() + 1) * TabWidth();
    }
    fill.append(static_cast<size_t>(target - at), ' ');
  } else {
    fill.assign(static_cast<size_t>(target - column), ' ');
  }
  // The action makes the fill an undo step of its own, not merged with the characters typed before
  // it.
  Send(S::SCI_BEGINUNDOACTION);
  widget_->SendScintilla(S::SCI_ADDTEXT, static_cast<unsigned long>(fill.size()), fill.c_str());
  Send(S::SCI_ENDUNDOACTION);
  return true;
}

bool QtCodeEditor::eventFilter(QObject* watched, QEvent* event) {
  if (watched == widget_ && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    // Must come before Tab: inside a tab, the Tab key first needs that tab turned into blanks.
    // ThroughTab then sends the key again, and it comes back through this filter.
    if (ThroughTab(*key)) return true;
    if (key->key() == Qt::Key_Tab && key->modifiers() == Qt::NoModifier && Tab()) return true;
  }
  if (watched == viewport_) {
    // The control selects the line on a press soon after a double click
    // near its place. With triple clicks off that press is handed on as if
    // it came from far away, so the control takes it for a single click:
    // the caret goes where it was pressed, and the control stops waiting
    // for a third click.
    if (event->type() == QEvent::MouseButtonDblClick) {
      afterDoubleClick_ = true;
    } else if (event->type() == QEvent::MouseButtonPress && afterDoubleClick_) {
      // Cleared before the copy is sent, because the copy passes through this filter too; with the
      // flag still set it would be replaced again without end.
      afterDoubleClick_ = false;
      if (!Option(EditorOption::TripleClicks)) {
        const auto* press = static_cast<QMouseEvent*>(event);
        const QPointF far(1e6, 1e6);
        // Only the global position is shifted. The local one stays as it was, so the caret still
        // lands under the pointer.
        QMouseEvent single(press->type(), press->position(), press->scenePosition(), press->globalPosition() + far,
                           press->button(), press->buttons(), press->modifiers(), press->pointingDevice());
        QCoreApplication::sendEvent(watched, &single);
        // The original press is swallowed, since its copy has already been delivered.
        return true;
      }
    }
  }
  return QObject::eventFilter(watched, event);
}

int QtCodeEditor::ColumnsIntoTab() const {
  const long pos = Send(S::SCI_GETCURRENTPOS);
  // Virtual space also exists past a line's end; it counts as columns into a tab only when the
  // character at the caret is a tab.
  if (static_cast<char>(Send(S::SCI_GETCHARAT, static_cast<unsigned long>(pos))) != '\t') return 0;
  return static_cast<int>(Send(S::SCI_GETSELECTIONNCARETVIRTUALSPACE, static_cast<unsigned long>(Send(S::SCI_GETMAINSELECTION))));
}

void QtCodeEditor::SetColumnsIntoTab(int columns) {
  const auto main = static_cast<unsigned long>(Send(S::SCI_GETMAINSELECTION));
  Send(S::SCI_SETSELECTIONNCARETVIRTUALSPACE, main, columns);
  // The anchor moves with the caret, otherwise the columns between them would form a selection in
  // virtual space.
  Send(S::SCI_SETSELECTIONNANCHORVIRTUALSPACE, main, columns);
  Send(S::SCI_SCROLLCARET);
  emit CaretMovedInTab();
}

// A visual column with tabs expanded, unlike Caret, which counts a tab as one character. Two
// columns into a tab that starts at column 4 gives 6.
int QtCodeEditor::CaretColumn() const {
  const long pos = Send(S::SCI_GETCURRENTPOS);
  const long virtualColumns =
      Send(S::SCI_GETSELECTIONNCARETVIRTUALSPACE, static_cast<unsigned long>(Send(S::SCI_GETMAINSELECTION)));
  return static_cast<int>(Send(S::SCI_GETCOLUMN, static_cast<unsigned long>(pos)) + virtualColumns);
}

bool QtCodeEditor::ThroughTab(const QKeyEvent& key) {
  if (!Option(EditorOption::CursorThroughTabs) || HasSelection()) return false;
  // Arrow keys can carry the keypad modifier, on macOS for example, and would otherwise not match
  // NoModifier.
  const Qt::KeyboardModifiers mods = key.modifiers() & ~Qt::KeypadModifier;
  const long pos = Send(S::SCI_GETCURRENTPOS);
  auto charAt = [this](long at) { return static_cast<char>(Send(S::SCI_GETCHARAT, static_cast<unsigned long>(at))); };
  // A tab's width depends on where it starts, so it is measured as the distance between the
  // columns before and after it.
  auto width = [this](long tab) {
    return static_cast<int>(Send(S::SCI_GETCOLUMN, static_cast<unsigned long>(tab + 1)) -
                            Send(S::SCI_GETCOLUMN, static_cast<unsigned long>(tab)));
  };
  const int into = ColumnsIntoTab();
  if (mods == Qt::NoModifier && key.key() == Qt::Key_Right) {
    // A tab one column wide has no inside to stop in, so the control moves over it as usual.
    if (charAt(pos) != '\t' || width(pos) <= 1) return false;
    // In a tab 4 columns wide the caret stops at 1, 2 and 3 columns in; the next press goes to the
    // position after the tab.
    if (into + 1 < width(pos)) {
      SetColumnsIntoTab(into + 1);
    } else {
      Send(S::SCI_GOTOPOS, static_cast<unsigned long>(pos + 1));
      emit CaretMovedInTab();
    }
    return true;
  }
  if (mods == Qt::NoModifier && key.key() == Qt::Key_Left) {
    if (into > 0) {
      SetColumnsIntoTab(into - 1);
      return true;
    }
    // Virtual space past the line's end is the control's own.
    if (Send(S::SCI_GETSELECTIONNCARETVIRTUALSPACE, static_cast<unsigned long>(Send(S::SCI_GETMAINSELECTION))) > 0)
      return false;
    if (pos == 0 || charAt(pos - 1) != '\t' || width(pos - 1) <= 1) return false;
    // Measured before the caret moves. Coming from behind a tab 4 columns wide, the caret goes to
    // the tab's start plus 3 columns, which is one column to the left on screen.
    const int before = width(pos - 1);
    Send(S::SCI_GOTOPOS, static_cast<unsigned long>(pos - 1));
    SetColumnsIntoTab(before - 1);
    return true;
  }
  // A key that types or deletes: the tab the caret stands in becomes
  // blanks of the same width first, in one undo step with the key's work.
  if (into == 0 || ReadOnly() || (mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) return false;
  const bool deletes = key.key() == Qt::Key_Backspace || key.key() == Qt::Key_Delete;
  const bool newLine = key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter;
  const bool types = key.key() == Qt::Key_Tab || (!key.text().isEmpty() && key.text().at(0).isPrint());
  if (!deletes && !newLine && !types) return false;
  // From here the single changes are not recorded. The blanks and the key's own work form one undo
  // action, which gets one kind below; without this the kinds would outnumber the control's steps.
  quiet_ = true;
  Send(S::SCI_BEGINUNDOACTION);
  ReplaceRange(pos, pos + 1, std::string(static_cast<size_t>(width(pos)), ' '));
  // In a tab 4 columns wide with the caret 2 columns in, typing x gives two blanks, x and two
  // blanks. The caret now stands before a blank, so the key sent again finds into equal to 0 and
  // is not converted a second time.
  Send(S::SCI_GOTOPOS, static_cast<unsigned long>(pos + into));
  QKeyEvent again(key.type(), key.key(), key.modifiers(), key.text(), key.isAutoRepeat(),
                  static_cast<ushort>(key.count()));
  QCoreApplication::sendEvent(widget_, &again);
  Send(S::SCI_ENDUNDOACTION);
  quiet_ = false;
  kinds_.Step(deletes                                     ? UndoKind::Delete
              : Option(EditorOption::InsertMode) || newLine ? UndoKind::Insert
                                                            : UndoKind::Overwrite);
  // The control tells of the move only when it next updates.
  emit CaretMovedInTab();
  return true;
}

// Both are emptied together, as the kinds are meaningful only beside the control's own steps.
void QtCodeEditor::ClearUndo() {
  Send(S::SCI_EMPTYUNDOBUFFER);
  kinds_.Clear();
}

long QtCodeEditor::Send(unsigned int msg, unsigned long w, long l) const { return widget_->SendScintilla(msg, w, l); }

std::string QtCodeEditor::Text() const {
  const long length = Send(S::SCI_GETLENGTH);
  // One byte more than the text, for the terminator the control writes; it is cut off again below.
  std::string out(static_cast<size_t>(length) + 1, '\0');
  widget_->SendScintilla(S::SCI_GETTEXT, static_cast<unsigned long>(length + 1), out.data());
  out.resize(static_cast<size_t>(length));
  return out;
}

// Replaces the whole text and leaves it unmodified, with nothing to undo and the caret at the
// start. The read-only state is lifted meanwhile, because the control refuses changes under it,
// and put back at the end.
void QtCodeEditor::LoadText(std::string_view text) {
  const bool ro = ReadOnly();
  quiet_ = true;
  Send(S::SCI_SETREADONLY, 0);
  // With collection off, clearing and filling leave no undo steps. It has to be on again before
  // the user types.
  Send(S::SCI_SETUNDOCOLLECTION, 0);
  Send(S::SCI_CLEARALL);
  widget_->SendScintilla(S::SCI_ADDTEXT, static_cast<unsigned long>(text.size()), text.data());
  Send(S::SCI_SETUNDOCOLLECTION, 1);
  Send(S::SCI_EMPTYUNDOBUFFER);
  Send(S::SCI_SETSAVEPOINT);
  Send(S::SCI_GOTOPOS, 0);
  Send(S::SCI_SETREADONLY, ro);
  quiet_ = false;
  kinds_.Clear();
  forcedModified_ = false;
}

int QtCodeEditor::LineCount() const { return static_cast<int>(Send(S::SCI_GETLINECOUNT)); }

std::string QtCodeEditor::Line(int line) const {
  if (line < 0 || line >= LineCount()) return {};
  const long start = Send(S::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
  const long end = Send(S::SCI_GETLINEENDPOSITION, static_cast<unsigned long>(line));
  // The control copies the line together with its line break, so the buffer is sized for both and
  // then cut to the text alone. A line outside the text gives an empty string.
  const long whole = Send(S::SCI_LINELENGTH, static_cast<unsigned long>(line));
  std::string out(static_cast<size_t>(whole) + 1, '\0');
  widget_->SendScintilla(S::SCI_GETLINE, static_cast<unsigned long>(line), out.data());
  out.resize(static_cast<size_t>(end - start));
  return out;
}

// Clamps instead of failing: a line out of range becomes the first or last, a negative column
// becomes 0 and one past the end becomes the line's end. In "čau" column 1 is byte 2, as the first
// letter takes two bytes.
long QtCodeEditor::PosOf(TextPos p) const {
  const int line = std::clamp(p.line, 0, LineCount() - 1);
  const long start = Send(S::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
  const long end = Send(S::SCI_GETLINEENDPOSITION, static_cast<unsigned long>(line));
  const long pos = Send(S::SCI_POSITIONRELATIVE, static_cast<unsigned long>(start), std::max(p.column, 0));
  // A move past the end of the whole text is reported as 0, which is told apart from a true 0 by
  // the wanted column; a move into a later line is cut back by the minimum.
  return pos <= 0 && p.column > 0 ? end : std::min(pos, end);
}

TextPos QtCodeEditor::PosAt(long pos) const {
  const long line = Send(S::SCI_LINEFROMPOSITION, static_cast<unsigned long>(pos));
  const long start = Send(S::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
  return {static_cast<int>(line), static_cast<int>(Send(S::SCI_COUNTCHARACTERS, static_cast<unsigned long>(start), pos))};
}

TextPos QtCodeEditor::Caret() const { return PosAt(Send(S::SCI_GETCURRENTPOS)); }

void QtCodeEditor::SetCaret(TextPos pos) {
  Send(S::SCI_GOTOPOS, static_cast<unsigned long>(PosOf(pos)));
}

bool QtCodeEditor::HasSelection() const { return Send(S::SCI_GETSELECTIONSTART) != Send(S::SCI_GETSELECTIONEND); }

std::string QtCodeEditor::SelectedText() const {
  const long a = Send(S::SCI_GETSELECTIONSTART), b = Send(S::SCI_GETSELECTIONEND);
  // Selection bounds are byte positions, and so are the indexes of the string from Text, so they
  // can be used on it directly.
  const std::string all = Text();
  return all.substr(static_cast<size_t>(a), static_cast<size_t>(b - a));
}

std::pair<TextPos, TextPos> QtCodeEditor::Selection() const {
  return {PosAt(Send(S::SCI_GETSELECTIONSTART)), PosAt(Send(S::SCI_GETSELECTIONEND))};
}

void QtCodeEditor::Select(TextPos anchor, TextPos caret) {
  Send(S::SCI_SETSEL, static_cast<unsigned long>(PosOf(anchor)), PosOf(caret));
}

void QtCodeEditor::ReplaceSelection(std::string_view text, UndoKind kind) {
  if (ReadOnly()) return;
  quiet_ = true;
  Send(S::SCI_BEGINUNDOACTION);
  Send(S::SCI_REPLACESEL, 0, 0);
  widget_->SendScintilla(S::SCI_ADDTEXT, static_cast<unsigned long>(text.size()), text.data());
  Send(S::SCI_ENDUNDOACTION);
  quiet_ = false;
  kinds_.Step(kind);
}

bool QtCodeEditor::CanUndo() const { return Send(S::SCI_CANUNDO) != 0; }
bool QtCodeEditor::CanRedo() const { return Send(S::SCI_CANREDO) != 0; }
// The kinds are not touched here. Modification follows the control's notifications, so an undo
// started by the control's own shortcut is tracked as well.
void QtCodeEditor::Undo() { Send(S::SCI_UNDO); }
void QtCodeEditor::Redo() { Send(S::SCI_REDO); }

// Keeps kinds_ at one entry for each undo step, although a step may send several notifications.
void QtCodeEditor::Modification(int, int type) {
  if (type & S::SC_PERFORMED_UNDO) {
    // An undo of several changes notifies for each of them; only the last one moves the record, so
    // it moves once per step.
    if (type & S::SC_LASTSTEPINUNDOREDO) kinds_.Undone();
    return;
  }
  if (type & S::SC_PERFORMED_REDO) {
    if (type & S::SC_LASTSTEPINUNDOREDO) kinds_.Redone();
    return;
  }
  // Passes over edits made under quiet_, whose kind is handled by the method that made them.
  if (quiet_ || !(type & S::SC_PERFORMED_USER)) return;
  const bool insert = type & S::SC_MOD_INSERTTEXT;
  const bool remove = type & S::SC_MOD_DELETETEXT;
  if (!insert && !remove) return;
  UndoKind kind = insert ? (Option(EditorOption::InsertMode) ? UndoKind::Insert : UndoKind::Overwrite)
                         : UndoKind::Delete;
  // A change that opens an action is a new step. Typing over a selection deletes first and then
  // inserts in the same action, so the step begun as Delete is amended to Replace.
  if (type & S::SC_STARTACTION) kinds_.Step(kind);
  else if (insert && kinds_.NextUndo() == UndoKind::Delete) kinds_.Amend(UndoKind::Replace);
  else if (kinds_.NextUndo() == UndoKind::None) kinds_.Step(kind);
}

bool QtCodeEditor::Modified() const { return forcedModified_ || Send(S::SCI_GETMODIFY) != 0; }

// The control can only be told that the text is unmodified, so the opposite is held in a flag.
// Once set, it keeps Modified true, even after undoing everything, until it is cleared here or by
// LoadText.
void QtCodeEditor::SetModified(bool modified) {
  forcedModified_ = modified;
  if (!modified) Send(S::SCI_SETSAVEPOINT);
}

bool QtCodeEditor::ReadOnly() const { return Send(S::SCI_GETREADONLY) != 0; }
void QtCodeEditor::SetReadOnly(bool readOnly) { Send(S::SCI_SETREADONLY, readOnly ? 1 : 0); }

void QtCodeEditor::SetOption(EditorOption option, bool on) {
  // Stored for every option first, since the ones without a case below take effect only through
  // Option.
  options_[static_cast<size_t>(option)] = on;
  switch (option) {
    case EditorOption::AutoIndent: widget_->setAutoIndent(on); break;
    case EditorOption::BackspaceUnindents: widget_->setBackspaceUnindents(on); break;
    case EditorOption::CursorBeyondEol:
      Send(S::SCI_SETVIRTUALSPACEOPTIONS, on ? S::SCVS_USERACCESSIBLE | S::SCVS_RECTANGULARSELECTION : 0);
      break;
    // The control knows the opposite setting, overtype, hence the swapped values.
    case EditorOption::InsertMode: Send(S::SCI_SETOVERTYPE, on ? 0 : 1); break;
    case EditorOption::ShowControlChars:
      widget_->setWhitespaceVisibility(on ? QsciScintilla::WsVisible : QsciScintilla::WsInvisible);
      widget_->setEolVisibility(on);
      break;
    case EditorOption::LineNumbers: widget_->setMarginWidth(0, on ? kLineNumberWidth : 0); break;
    case EditorOption::SyntaxHighlighting: lexer_->SetHighlighting(on); break;
    // The new line's indent: tabs and blanks, or blanks only. The Tab key
    // itself is handled here (Tab), after InsertTabs and SmartTabs.
    case EditorOption::OptimalFill: widget_->setIndentationsUseTabs(on); break;
    case EditorOption::HideSelection: Send(S::SCI_HIDESELECTION, 0); break;
    case EditorOption::ShowCursorReadOnly: Send(S::SCI_SETCARETSTYLE, S::CARETSTYLE_LINE); break;
    // The rest are honoured as the text is edited (CharAdded, Tab,
    // eventFilter, the scroll bar's hint), or by the logic (undo after save).
    default: break;
  }
}

// Tries point sizes upwards until an M is wider than the cell and keeps the last that fit, or 1 if
// none did. If M is 8 pixels wide at size 10 and 9 at size 11, a width of 8 gives 10.
void QtCodeEditor::SetCharWidth(int width) {
  charWidth_ = std::clamp(width, 4, 32);
  QFont f = lexer_->BaseFont();
  int best = 1;
  for (int pt = 1; pt <= 72; ++pt) {
    f.setPointSize(pt);
    if (QFontMetrics(f).horizontalAdvance(QLatin1Char('M')) > charWidth_) break;
    best = pt;
  }
  // A point size takes the place of a pixel size set earlier on the same font.
  f.setPointSize(best);
  lexer_->SetBaseFont(f);
  widget_->setMarginsFont(f);
}

QFont QtCodeEditor::TextFont() const { return lexer_->BaseFont(); }

void QtCodeEditor::SetTextFont(const QFont& font) {
  lexer_->SetBaseFont(font);
  // Called after the new font is in the lexer, because SetCharWidth starts from the lexer's font.
  SetCharWidth(charWidth_);
}

void QtCodeEditor::SetMarker(int line, EditorMarker marker, bool on) {
  if (line < 0 || line >= LineCount()) return;
  // The control stacks equal markers on a line and removes one at a time, so a second add would
  // leave the marker standing after it is switched off.
  if (on && !HasMarker(line, marker)) widget_->markerAdd(line, MarkerNumber(marker));
  else if (!on) widget_->markerDelete(line, MarkerNumber(marker));
}

bool QtCodeEditor::HasMarker(int line, EditorMarker marker) const {
  return (widget_->markersAtLine(line) & (1u << MarkerNumber(marker))) != 0;
}

// Gives the lines in ascending order. The search includes its starting line, so it resumes one
// line further on; a negative result ends it.
std::vector<int> QtCodeEditor::MarkedLines(EditorMarker marker) const {
  std::vector<int> lines;
  for (int line = widget_->markerFindNext(0, 1u << MarkerNumber(marker)); line >= 0;
       line = widget_->markerFindNext(line + 1, 1u << MarkerNumber(marker)))
    lines.push_back(line);
  return lines;
}

}  // namespace sulka

#include "moc_qtcodeeditor.cpp"
