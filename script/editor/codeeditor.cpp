/*
 * Searches and replaces over anything that implements ICodeEditor, and implements that interface
 * in memory. The search functions turn the editor's UTF-8 into a char32_t string, work in offsets
 * there, and go back to line and column only to select. SearchScope decides where to look,
 * FindInText picks one match, and SearchEditor and ReplaceAllInEditor act on it.
 * HeadlessCodeEditor holds its caret and anchor as offsets into the same kind of string, so
 * OffsetOf and PosOf are the bridge in both halves. Its undo steps are copies of the whole text,
 * which Restore passes between two stacks.
 */
#include "script/editor/codeeditor.h"

#include <algorithm>
#include <regex>

#include "core/base/exceptions.h"
#include "core/base/text.h"

namespace sulka {

std::string_view UndoKindText(UndoKind kind) {
  static constexpr std::array<std::string_view, 9> kTexts = {
      "none",           "text insertion", "text deletion",  "text replacement", "text movement",
      "text copying",   "cursor movement", "text overwrite", "text indentation"};
  // The kind is used as the index, so the texts must stay in the order of UndoKind and a new kind
  // needs its own entry here.
  return kTexts[static_cast<size_t>(kind)];
}

const std::array<EditorOptionItem, kEditorOptionCount>& EditorOptionItems() {
  using O = EditorOption;
  // The constructor of HeadlessCodeEditor walks this table to set the defaults, so an option
  // without a row would start off whatever DefaultEditorOption says.
  static const std::array<EditorOptionItem, kEditorOptionCount> kItems = {{
      {"AutoIndentItem", "&Auto indent mode", O::AutoIndent},
      {"UnindentItem", "Backspace &unindents", O::BackspaceUnindents},
      {"CursorEOLItem", "Cursor beyond &EOL", O::CursorBeyondEol},
      {"CursorTabItem", "&Cursor through tabs", O::CursorThroughTabs},
      {"TripleItem", "Enable &triple clicks", O::TripleClicks},
      {"GroupUndoItem", "&Group Undo", O::GroupUndo},
      {"HideSelectionItem", "Hide selection", O::HideSelection},
      {"InsertItem", "&Insert mode", O::InsertMode},
      {"BlanksItem", "&Keep trailing blanks", O::KeepTrailingBlanks},
      {"OptimalItem", "&Optimal fill", O::OptimalFill},
      {"SmartItem", "S&mart tab", O::SmartTabs},
      {"ControlItem", "Sho&w control characters", O::ShowControlChars},
      {"ReadOnlyItem", "Show cursor while read onl&y", O::ShowCursorReadOnly},
      {"NumberItem", "Show line nu&mbers", O::LineNumbers},
      {"HintItem", "Show scro&ll hint", O::ScrollHint},
      {"UndoItem", "Undo after sa&ve", O::UndoAfterSave},
      {"HighlightItem", "Use &Syntax highlighting", O::SyntaxHighlighting},
      {"TabItem", "Use tab cha&racters", O::InsertTabs},
  }};
  return kItems;
}

bool DefaultEditorOption(EditorOption option) {
  switch (option) {
    case EditorOption::HideSelection:
    case EditorOption::KeepTrailingBlanks:
    case EditorOption::OptimalFill:
    case EditorOption::ShowControlChars:
    // Undo after save starts off too. An option not named in this switch starts on.
    case EditorOption::UndoAfterSave: return false;
    default: return true;
  }
}

// ---------------------------------------------------------------------------
// Text positions

size_t OffsetOf(const std::u32string& text, TextPos pos) {
  // Positions outside the text are pulled in: a line past the last gives the text's end, a
  // negative line counts as the first, and a column stops at its line's end. In "ab\r\ncd", {0, 9}
  // gives 2 and {1, 1} gives 5.
  size_t at = 0;
  for (int line = 0; line < pos.line; ++line) {
    const size_t nl = text.find(U'\n', at);
    if (nl == std::u32string::npos) return text.size();
    at = nl + 1;
  }
  size_t end = text.find(U'\n', at);
  if (end == std::u32string::npos) end = text.size();
  // The CR of a CR LF pair belongs to the line end, so no column reaches behind it.
  if (end > at && text[end - 1] == U'\r') --end;
  return std::min(at + static_cast<size_t>(std::max(pos.column, 0)), end);
}

TextPos PosOf(const std::u32string& text, size_t offset) {
  offset = std::min(offset, text.size());
  TextPos p;
  size_t lineStart = 0;
  // Only LF starts a line. In "ab\r\ncd", offset 5 lies one past the line start at 4 and becomes
  // {1, 1}. Offset 3, between CR and LF, becomes {0, 3}, which OffsetOf turns into 2.
  for (size_t i = 0; i < offset; ++i) {
    if (text[i] == U'\n') {
      ++p.line;
      lineStart = i + 1;
    }
  }
  p.column = static_cast<int>(offset - lineStart);
  return p;
}

// ---------------------------------------------------------------------------
// Search

namespace {

bool IsWordChar(char32_t c) { return c == U'_' || (c >= U'0' && c <= U'9') || IsLetterChar(c); }

bool WholeWordAt(const std::u32string& text, size_t start, size_t length) {
  // Only the neighbours outside the match are tested; the text's start and end count as
  // boundaries.
  return (start == 0 || !IsWordChar(text[start - 1])) &&
         (start + length >= text.size() || !IsWordChar(text[start + length]));
}

bool SameChar(char32_t a, char32_t b, bool matchCase) { return a == b || (!matchCase && LowerChar(a) == LowerChar(b)); }

std::vector<TextMatch> PlainMatches(const std::u32string& text, const std::u32string& what, bool matchCase,
                                    size_t from, size_t to) {
  std::vector<TextMatch> out;
  if (what.empty()) return out;
  // Every start is tried, so hits may overlap: "aa" in "aaa" is found at 0 and at 1. The bound
  // keeps the whole hit before to, which must not exceed the text's size.
  for (size_t i = from; i + what.size() <= to; ++i) {
    size_t k = 0;
    while (k < what.size() && SameChar(text[i + k], what[k], matchCase)) ++k;
    if (k == what.size()) out.push_back({i, what.size()});
  }
  return out;
}

std::vector<TextMatch> RegexMatches(const std::u32string& text, const std::u32string& what, bool matchCase,
                                    size_t from, size_t to) {
  std::vector<TextMatch> out;
  std::wregex re;
  try {
    auto flags = std::regex_constants::ECMAScript | std::regex_constants::multiline;
    if (!matchCase) flags |= std::regex_constants::icase;
    re.assign(std::wstring(what.begin(), what.end()), flags);
  } catch (const std::regex_error&) {
    throw Exception("Chybný regulární výraz: " + U32ToUtf8(what));
  }
  // The whole text, so that ^ and word boundaries see what stands before
  // the start.
  const std::wstring hay(text.begin(), text.end());
  // This flag lets the expression look at the character before first, so it may be set only when
  // there is one. Without it, each start position would pass for the beginning of the text.
  const auto flags = from > 0 ? std::regex_constants::match_prev_avail : std::regex_constants::match_default;
  const auto first = hay.begin() + static_cast<ptrdiff_t>(from);
  for (auto it = std::wsregex_iterator(first, hay.begin() + static_cast<ptrdiff_t>(to), re, flags);
       it != std::wsregex_iterator(); ++it) {
    // The iterator counts positions from first, so from is added to get an offset in the whole
    // text.
    out.push_back({from + static_cast<size_t>(it->position()), static_cast<size_t>(it->length())});
  }
  return out;
}

}  // namespace

bool FindInText(const std::u32string& text, const std::u32string& what, const SyntaxSearchOptions& options,
                size_t from, size_t scopeStart, size_t scopeEnd, TextMatch& match) {
  scopeEnd = std::min(scopeEnd, text.size());
  // The scope is put in order before from is clamped, because std::clamp needs its lower bound not
  // to exceed the upper one.
  scopeStart = std::min(scopeStart, scopeEnd);
  from = std::clamp(from, scopeStart, scopeEnd);
  const size_t lo = options.Backwards ? scopeStart : from;
  const size_t hi = options.Backwards ? from : scopeEnd;
  std::vector<TextMatch> all = options.RegularExpression ? RegexMatches(text, what, options.MatchCase, lo, hi)
                                                         : PlainMatches(text, what, options.MatchCase, lo, hi);
  // Whole words are judged against the full text, so a letter just outside the scope still
  // disqualifies a match at its edge.
  std::erase_if(all, [&](const TextMatch& m) {
    return m.start + m.length > hi || (options.WholeWords && !WholeWordAt(text, m.start, m.length));
  });
  if (all.empty()) return false;
  // All matches of the range are gathered in ascending order; backwards the last is the nearest to
  // from. When there is none, match keeps its old value.
  match = options.Backwards ? all.back() : all.front();
  return true;
}

namespace {
struct Scope {
  size_t start, end, from;
};

Scope SearchScope(const ICodeEditor& editor, const std::u32string& text, const SyntaxSearchOptions& options) {
  auto [a, b] = editor.Selection();
  size_t selStart = OffsetOf(text, std::min(a, b)), selEnd = OffsetOf(text, std::max(a, b));
  Scope s{0, text.size(), 0};
  // With nothing selected, SelectedOnly has no effect and the whole text is the scope.
  if (options.SelectedOnly && selStart != selEnd) {
    s.start = selStart;
    s.end = selEnd;
  }
  if (options.FromStart || (options.SelectedOnly && selStart != selEnd)) s.from = options.Backwards ? s.end : s.start;
  else s.from = options.Backwards ? selStart : selEnd;
  return s;
}
}  // namespace

bool SearchEditor(ICodeEditor& editor, const std::string& what, const SyntaxSearchOptions& options) {
  const std::u32string text = Utf8ToU32(editor.Text());
  const Scope s = SearchScope(editor, text, options);
  TextMatch m;
  if (!FindInText(text, Utf8ToU32(what), options, s.from, s.start, s.end, m)) return false;
  editor.Select(PosOf(text, m.start), PosOf(text, m.start + m.length));
  return true;
}

int ReplaceAllInEditor(ICodeEditor& editor, const std::string& what, const std::string& with,
                       const SyntaxSearchOptions& options) {
  std::u32string text = Utf8ToU32(editor.Text());
  SyntaxSearchOptions forward = options;
  // Output is built from left to right, so the direction is dropped before the scope is computed;
  // its start depends on it.
  forward.Backwards = false;
  Scope s = SearchScope(editor, text, forward);
  const std::u32string find = Utf8ToU32(what), repl = Utf8ToU32(with);
  std::u32string out;
  // Everything before copied is already in out, while at is where the next search begins. Matches
  // are sought in the unchanged text, so inserted text is never searched: "a" to "aa" turns "aba"
  // into "aabaa" with a count of 2.
  size_t at = s.from, copied = 0;
  int count = 0;
  TextMatch m;
  // The bound on at ends the loop after an empty match at the scope's end; FindInText would clamp
  // at back and find that match again.
  while (at <= s.end && FindInText(text, find, forward, at, s.start, s.end, m)) {
    out.append(text, copied, m.start - copied);
    out.append(repl);
    copied = m.start + m.length;
    ++count;
    at = m.length ? copied : copied + 1;
    // After an empty match the skipped character is copied as well. Replacing the expression x* by
    // "-" in "ab" gives "-a-b-" and a count of 3.
    if (!m.length && copied < s.end) {
      out.push_back(text[copied]);
      ++copied;
    }
  }
  // Leaving here keeps the selection and the undo list as they were.
  if (count == 0) return 0;
  out.append(text, copied, std::u32string::npos);
  // One undo step for the whole replacement.
  editor.Select({0, 0}, PosOf(text, text.size()));
  editor.ReplaceSelection(U32ToUtf8(out), UndoKind::Replace);
  return count;
}

// ---------------------------------------------------------------------------
// The headless editor

HeadlessCodeEditor::HeadlessCodeEditor() {
  for (const EditorOptionItem& item : EditorOptionItems())
    options_[static_cast<size_t>(item.option)] = DefaultEditorOption(item.option);
}

// Works while read-only as well, and leaves options and markers alone.
void HeadlessCodeEditor::LoadText(std::string_view text) {
  text_ = Utf8ToU32(text);
  caret_ = anchor_ = 0;
  undo_.clear();
  redo_.clear();
  modified_ = false;
}

int HeadlessCodeEditor::LineCount() const {
  // An empty text has one line, and a final LF opens another, empty one.
  return 1 + static_cast<int>(std::count(text_.begin(), text_.end(), U'\n'));
}

std::string HeadlessCodeEditor::Line(int line) const {
  // A line past the last starts at the text's end and so yields an empty string.
  const size_t start = OffsetOf(text_, {line, 0});
  size_t end = text_.find(U'\n', start);
  if (end == std::u32string::npos) end = text_.size();
  if (end > start && text_[end - 1] == U'\r') --end;
  return U32ToUtf8(std::u32string_view(text_).substr(start, end - start));
}

std::string HeadlessCodeEditor::SelectedText() const {
  const size_t a = std::min(anchor_, caret_), b = std::max(anchor_, caret_);
  return U32ToUtf8(std::u32string_view(text_).substr(a, b - a));
}

std::pair<TextPos, TextPos> HeadlessCodeEditor::Selection() const {
  // The ends come in text order, so which of them is the caret is not told.
  return {PosOf(text_, std::min(anchor_, caret_)), PosOf(text_, std::max(anchor_, caret_))};
}

void HeadlessCodeEditor::Select(TextPos anchor, TextPos caret) {
  anchor_ = OffsetOf(text_, anchor);
  caret_ = OffsetOf(text_, caret);
}

void HeadlessCodeEditor::ReplaceSelection(std::string_view text, UndoKind kind) {
  if (readOnly_) return;
  const size_t a = std::min(anchor_, caret_), b = std::max(anchor_, caret_);
  // Consecutive insertions without a selection share the snapshot taken before the first, so one
  // Undo removes them together.
  const bool group = Option(EditorOption::GroupUndo) && !undo_.empty() && undo_.back().kind == kind &&
                     kind == UndoKind::Insert && a == b;
  if (!group) undo_.push_back({text_, caret_, kind});
  // The redo snapshots stem from the text before this edit, so they go even when the edit joins a
  // group.
  redo_.clear();
  const std::u32string in = Utf8ToU32(text);
  text_.replace(a, b - a, in);
  caret_ = anchor_ = a + in.size();
  modified_ = true;
}

void HeadlessCodeEditor::Undo() { Restore(undo_, redo_); }
void HeadlessCodeEditor::Redo() { Restore(redo_, undo_); }

void HeadlessCodeEditor::Restore(std::vector<Snapshot>& from, std::vector<Snapshot>& to) {
  if (from.empty() || readOnly_) return;
  Snapshot s = std::move(from.back());
  from.pop_back();
  // The present state takes over the kind of the step, so the undo and redo hints name the same
  // change. It must be saved before text_ is overwritten.
  to.push_back({text_, caret_, s.kind});
  text_ = std::move(s.text);
  caret_ = anchor_ = std::min(s.caret, text_.size());
  // Set even if the step leads back to the text as loaded.
  modified_ = true;
}

void HeadlessCodeEditor::SetCharWidth(int width) { charWidth_ = std::clamp(width, 4, 32); }

void HeadlessCodeEditor::SetMarker(int line, EditorMarker marker, bool on) {
  if (on) markers_.insert({line, marker});
  else markers_.erase({line, marker});
}

std::vector<int> HeadlessCodeEditor::MarkedLines(EditorMarker marker) const {
  std::vector<int> lines;
  // The set is ordered by line first, so the lines come out ascending. The result is a copy, which
  // lets ClearMarkers erase markers while it loops.
  for (const auto& [line, m] : markers_)
    if (m == marker) lines.push_back(line);
  return lines;
}

}  // namespace sulka
