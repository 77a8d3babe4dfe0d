#pragma once
// The editor control of the script editor, as its logic sees it: the text
// with its line ends as they are, the caret and the selection (lines and
// columns from 0, a column counting characters, a tab as one), undo steps
// with their kinds, line markers, the settings of the Options menu and the
// search. The window puts a QScintilla control behind it; HeadlessCodeEditor
// serves tests and whatever runs without a window.

#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/base/text.h"
#include "shell/syntaxfind.h"

namespace sulka {

enum class UndoKind : uint8_t { None, Insert, Delete, Replace, Move, Copy, Caret, Overwrite, Indent };
// "none", "text insertion", ... as the undo and redo hints name them.
std::string_view UndoKindText(UndoKind kind);

// The settings the Options menu switches, in the menu's order.
enum class EditorOption : uint8_t {
  AutoIndent, BackspaceUnindents, CursorBeyondEol, CursorThroughTabs, TripleClicks, GroupUndo, HideSelection,
  InsertMode, KeepTrailingBlanks, OptimalFill, SmartTabs, ShowControlChars, ShowCursorReadOnly, LineNumbers,
  ScrollHint, UndoAfterSave, SyntaxHighlighting, InsertTabs
};
inline constexpr int kEditorOptionCount = 18;

struct EditorOptionItem {
  std::string_view name;     // the menu item's component name
  std::string_view caption;  // with its accelerator mark
  EditorOption option;
};
const std::array<EditorOptionItem, kEditorOptionCount>& EditorOptionItems();
// What a new editor starts with: every option on but hide selection, keep
// trailing blanks, optimal fill and control characters.
bool DefaultEditorOption(EditorOption option);

enum class EditorMarker : uint8_t { Breakpoint, Paused, Error };

struct TextPos {
  int line = 0;
  int column = 0;
  auto operator<=>(const TextPos&) const = default;
};

class ICodeEditor {
 public:
  virtual ~ICodeEditor() = default;

  // UTF-8, line ends as they are; a NUL character is part of the text.
  virtual std::string Text() const = 0;
  // Replaces the text as a load: no undo step, the undo list emptied, the
  // caret at the start, not modified.
  virtual void LoadText(std::string_view text) = 0;
  virtual int LineCount() const = 0;
  // The line without its end.
  virtual std::string Line(int line) const = 0;

  virtual TextPos Caret() const = 0;
  // The caret's column as the text is drawn, from 0: a tab reaches to its
  // stop, and the caret may stand inside one. Without tabs drawn wide it is
  // the caret's column.
  virtual int CaretColumn() const { return Caret().column; }
  virtual void SetCaret(TextPos pos) = 0;
  virtual bool HasSelection() const = 0;
  virtual std::string SelectedText() const = 0;
  // The selection's ends; both the caret when nothing is selected.
  virtual std::pair<TextPos, TextPos> Selection() const = 0;
  // Selects from anchor to caret.
  virtual void Select(TextPos anchor, TextPos caret) = 0;
  // Puts the text in place of the selection (or at the caret): one undo
  // step of the kind, refused while read-only.
  virtual void ReplaceSelection(std::string_view text, UndoKind kind) = 0;

  virtual bool CanUndo() const = 0;
  virtual bool CanRedo() const = 0;
  virtual void Undo() = 0;
  virtual void Redo() = 0;
  virtual UndoKind NextUndoKind() const = 0;
  virtual UndoKind NextRedoKind() const = 0;
  // Forgets every undo and redo step (a save without "Undo after save").
  virtual void ClearUndo() = 0;

  virtual bool Modified() const = 0;
  virtual void SetModified(bool modified) = 0;
  virtual bool ReadOnly() const = 0;
  virtual void SetReadOnly(bool readOnly) = 0;
  virtual bool Option(EditorOption option) const = 0;
  virtual void SetOption(EditorOption option, bool on) = 0;
  // 4 to 32.
  virtual int CharWidth() const = 0;
  virtual void SetCharWidth(int width) = 0;

  virtual void SetMarker(int line, EditorMarker marker, bool on) = 0;
  virtual bool HasMarker(int line, EditorMarker marker) const = 0;
  // The lines with the marker, in order.
  virtual std::vector<int> MarkedLines(EditorMarker marker) const = 0;
  void ClearMarkers(EditorMarker marker) {
    for (int line : MarkedLines(marker)) SetMarker(line, marker, false);
  }
};

// The search over an editor's text. Positions are characters from the
// start of the text.
struct TextMatch {
  size_t start = 0;
  size_t length = 0;
};
// The next match of what from the position on (backwards: the last one
// ending at or before it), within [scopeStart, scopeEnd). False when none;
// a bad regular expression raises Exception with a Czech message.
bool FindInText(const std::u32string& text, const std::u32string& what, const SyntaxSearchOptions& options,
                size_t from, size_t scopeStart, size_t scopeEnd, TextMatch& match);
// The character offset of a position and back.
size_t OffsetOf(const std::u32string& text, TextPos pos);
TextPos PosOf(const std::u32string& text, size_t offset);

// Searches the editor as the find dialog's options say: selects the match
// and answers true, or false when there is none. FromStart starts at the
// scope's start (its end backwards); SelectedOnly keeps to the selection.
bool SearchEditor(ICodeEditor& editor, const std::string& what, const SyntaxSearchOptions& options);
// Replaces every match in the scope; the count. A pattern that matches
// empty text moves one character on after each match, so it ends.
int ReplaceAllInEditor(ICodeEditor& editor, const std::string& what, const std::string& with,
                       const SyntaxSearchOptions& options);

// Keeps the kinds of undo steps for a control that does not report them:
// a new step pushes its kind and empties the redo list; undo and redo move
// the kind across.
class UndoKindTracker {
 public:
  void Step(UndoKind kind) {
    undo_.push_back(kind);
    redo_.clear();
  }
  // The last step took more in (typing into a group).
  void Amend(UndoKind kind) {
    if (undo_.empty()) Step(kind);
    else undo_.back() = kind;
  }
  void Undone() { Move(undo_, redo_); }
  void Redone() { Move(redo_, undo_); }
  void Clear() {
    undo_.clear();
    redo_.clear();
  }
  UndoKind NextUndo() const { return undo_.empty() ? UndoKind::None : undo_.back(); }
  UndoKind NextRedo() const { return redo_.empty() ? UndoKind::None : redo_.back(); }

 private:
  static void Move(std::vector<UndoKind>& from, std::vector<UndoKind>& to) {
    if (from.empty()) return;
    to.push_back(from.back());
    from.pop_back();
  }
  std::vector<UndoKind> undo_, redo_;
};

class HeadlessCodeEditor : public ICodeEditor {
 public:
  HeadlessCodeEditor();
  std::string Text() const override { return U32ToUtf8(text_); }
  void LoadText(std::string_view text) override;
  int LineCount() const override;
  std::string Line(int line) const override;
  TextPos Caret() const override { return PosOf(text_, caret_); }
  void SetCaret(TextPos pos) override { anchor_ = caret_ = OffsetOf(text_, pos); }
  bool HasSelection() const override { return anchor_ != caret_; }
  std::string SelectedText() const override;
  std::pair<TextPos, TextPos> Selection() const override;
  void Select(TextPos anchor, TextPos caret) override;
  void ReplaceSelection(std::string_view text, UndoKind kind) override;
  bool CanUndo() const override { return !undo_.empty(); }
  bool CanRedo() const override { return !redo_.empty(); }
  void Undo() override;
  void Redo() override;
  UndoKind NextUndoKind() const override { return undo_.empty() ? UndoKind::None : undo_.back().kind; }
  UndoKind NextRedoKind() const override { return redo_.empty() ? UndoKind::None : redo_.back().kind; }
  void ClearUndo() override {
    undo_.clear();
    redo_.clear();
  }
  bool Modified() const override { return modified_; }
  void SetModified(bool modified) override { modified_ = modified; }
  bool ReadOnly() const override { return readOnly_; }
  void SetReadOnly(bool readOnly) override { readOnly_ = readOnly; }
  bool Option(EditorOption option) const override { return options_[static_cast<size_t>(option)]; }
  void SetOption(EditorOption option, bool on) override { options_[static_cast<size_t>(option)] = on; }
  int CharWidth() const override { return charWidth_; }
  void SetCharWidth(int width) override;
  void SetMarker(int line, EditorMarker marker, bool on) override;
  bool HasMarker(int line, EditorMarker marker) const override { return markers_.count({line, marker}) != 0; }
  std::vector<int> MarkedLines(EditorMarker marker) const override;

 private:
  struct Snapshot {
    std::u32string text;
    size_t caret;
    UndoKind kind;
  };
  // Takes the last step of one list back and keeps the present for the other.
  void Restore(std::vector<Snapshot>& from, std::vector<Snapshot>& to);
  std::u32string text_;
  size_t caret_ = 0, anchor_ = 0;
  std::vector<Snapshot> undo_, redo_;
  bool modified_ = false, readOnly_ = false;
  std::array<bool, kEditorOptionCount> options_{};
  int charWidth_ = 8;
  std::set<std::pair<int, EditorMarker>> markers_;
};

}  // namespace sulka
