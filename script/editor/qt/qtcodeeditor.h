#pragma once
// The script editor's control: ICodeEditor over a QScintilla widget with
// the Zof lexer. Text goes in with SCI_ADDTEXT and comes out with its
// length, so a NUL character survives; columns count characters. The kinds
// of undo steps are kept here from the control's change notifications, as
// it does not report them itself. With "cursor through tabs" the caret
// stands inside a tab as the control's virtual space after the tab's start.

#include <QFont>
#include <QKeyEvent>
#include <Qsci/qsciscintilla.h>

#include <array>

#include "script/editor/codeeditor.h"

namespace sulka {

class QtZofLexer;

class QtCodeEditor : public QObject, public ICodeEditor {
  Q_OBJECT
 public:
  // Markers in the symbol margin (1); margin 0 holds the line numbers.
  static constexpr int kSymbolMargin = 1;
  static constexpr int kLineNumberWidth = 50;
  static constexpr int kEdgeColumn = 120;

  explicit QtCodeEditor(QsciScintilla* widget);
  QsciScintilla* Widget() const { return widget_; }
  QtZofLexer* Lexer() const { return lexer_; }

  std::string Text() const override;
  void LoadText(std::string_view text) override;
  int LineCount() const override;
  std::string Line(int line) const override;
  TextPos Caret() const override;
  int CaretColumn() const override;
  void SetCaret(TextPos pos) override;
  bool HasSelection() const override;
  std::string SelectedText() const override;
  std::pair<TextPos, TextPos> Selection() const override;
  void Select(TextPos anchor, TextPos caret) override;
  void ReplaceSelection(std::string_view text, UndoKind kind) override;
  bool CanUndo() const override;
  bool CanRedo() const override;
  void Undo() override;
  void Redo() override;
  UndoKind NextUndoKind() const override { return kinds_.NextUndo(); }
  UndoKind NextRedoKind() const override { return kinds_.NextRedo(); }
  void ClearUndo() override;
  bool Modified() const override;
  void SetModified(bool modified) override;
  bool ReadOnly() const override;
  void SetReadOnly(bool readOnly) override;
  bool Option(EditorOption option) const override { return options_[static_cast<size_t>(option)]; }
  void SetOption(EditorOption option, bool on) override;
  int CharWidth() const override { return charWidth_; }
  // The largest point size whose character cell fits the width in pixels
  // (letter spacing is not honoured by the control).
  void SetCharWidth(int width) override;
  // The font the text is drawn in; a new one is sized to the character
  // width.
  QFont TextFont() const;
  void SetTextFont(const QFont& font);
  void SetMarker(int line, EditorMarker marker, bool on) override;
  bool HasMarker(int line, EditorMarker marker) const override;
  std::vector<int> MarkedLines(EditorMarker marker) const override;

  // The text of the hint the scroll bar shows while dragged (empty when
  // none was shown).
  QString LastScrollHint() const { return scrollHint_; }

 signals:
  // The text changed, and the kind of the step is recorded (the control's
  // own textChanged may come before that).
  void TextChanged();
  // The caret moved inside a tab, where the control tells of no move.
  void CaretMovedInTab();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  long Send(unsigned int msg, unsigned long w = 0, long l = 0) const;
  // What the control does not do by itself for the Options menu: typing
  // in groups or key by key, blanks trimmed from a line left by Enter, the
  // new line's indent filled with tabs and blanks or blanks only.
  void CharAdded(int ch);
  // Tab: a tab character or blanks to the next tab stop, or with smart
  // tabs to the next word start of the line above. False: not handled.
  bool Tab();
  // Cursor through tabs: Left and Right step through a tab's columns, and
  // a key that types or deletes inside a tab first turns the tab into
  // blanks, so the text lands where the caret stood. False: not handled.
  bool ThroughTab(const QKeyEvent& key);
  // The columns the caret stands inside the tab at its position; 0 when
  // it stands before a character.
  int ColumnsIntoTab() const;
  void SetColumnsIntoTab(int columns);
  // Replaces the text between two byte positions (one step of the user's).
  void ReplaceRange(long from, long to, const std::string& with);
  int TabWidth() const;
  long PosOf(TextPos p) const;
  TextPos PosAt(long pos) const;
  void Modification(int position, int type);

  QsciScintilla* widget_;
  QObject* viewport_ = nullptr;  // compared only: it may be going already
  QtZofLexer* lexer_;
  UndoKindTracker kinds_;
  std::array<bool, kEditorOptionCount> options_{};
  int charWidth_ = 8;
  bool quiet_ = false;  // changes made here record their own kind
  bool forcedModified_ = false;
  QString scrollHint_;
  bool afterDoubleClick_ = false;  // the next press may be a triple click
};

}  // namespace sulka
