/*
 * Tests the text search, the replacing of all matches and the headless editor that other tests use
 * in place of a window. Search works on UTF-32 text, so positions and lengths are in characters,
 * not bytes. Replacement is driven through the editor, which lets the tests check the resulting
 * text and its undo together.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/exceptions.h"
#include "core/base/text.h"
#include "script/editor/codeeditor.h"

namespace sulka {
namespace {

// A backward search takes a match only if it ends at or before the start position. In "alfa alfa"
// the second word covers 5 to 9: from 9 it is found, from 8 it would reach too far and the word at
// 0 is found.
TEST(ZofEditorSearch, FindsByItsOptions) {
  struct Case {
    std::string text, what;
    SyntaxSearchOptions o;
    size_t from;
    bool found;
    size_t start, length;
  };
  SyntaxSearchOptions plain, matchCase, words, back, regex;
  matchCase.MatchCase = true;
  words.WholeWords = true;
  back.Backwards = true;
  regex.RegularExpression = true;
  const std::vector<Case> cases = {
      {"Řeka řeka", "ŘEKA", plain, 0, true, 0, 4},
      {"Řeka řeka", "řeka", matchCase, 0, true, 5, 4},
      {"Řeka řeka", "řeka", plain, 1, true, 5, 4},
      {"xalfa alfa", "alfa", words, 0, true, 6, 4},
      {"alfa alfa", "alfa", back, 9, true, 5, 4},
      {"alfa alfa", "alfa", back, 8, true, 0, 4},
      {"x1 y22 z333", "[0-9]{2,}", regex, 0, true, 4, 2},
      {"abc", "d", plain, 0, false, 0, 0},
      {"abc", "", plain, 0, false, 0, 0},
  };
  for (const Case& c : cases) {
    TextMatch m;
    const std::u32string text = Utf8ToU32(c.text);
    ASSERT_EQ(FindInText(text, Utf8ToU32(c.what), c.o, c.from, 0, text.size(), m), c.found) << c.text << " " << c.what;
    if (!c.found) continue;
    EXPECT_EQ(m.start, c.start) << c.what;
    EXPECT_EQ(m.length, c.length) << c.what;
  }
  TextMatch m;
  // An unclosed group is an invalid expression and must throw instead of reporting no match.
  EXPECT_THROW(FindInText(U"a", U"(", regex, 0, 0, 1, m), Exception);
}

// A pattern that can match nothing must still move on. "x*" on "abc" matches empty at 0, 1, 2 and
// 3, which gives four insertions and "_a_b_c_".
TEST(ZofEditorSearch, ReplaceAllEndsOnEmptyMatches) {
  struct Case {
    std::string text, what, with;
    bool regex;
    std::string result;
    int count;
  };
  const std::vector<Case> cases = {
      {"a-b-c", "-", "+", false, "a+b+c", 2},
      {"abc", "x*", "_", true, "_a_b_c_", 4},
      {"ab\nab", "^", ">", true, ">ab\n>ab", 2},
  };
  for (const Case& c : cases) {
    HeadlessCodeEditor e;
    e.LoadText(c.text);
    SyntaxSearchOptions o;
    o.RegularExpression = c.regex;
    o.FromStart = true;
    EXPECT_EQ(ReplaceAllInEditor(e, c.what, c.with, o), c.count) << c.what;
    EXPECT_EQ(e.Text(), c.result) << c.what;
    // A single Undo must take back all the replacements.
    e.Undo();
    EXPECT_EQ(e.Text(), c.text);
  }
}

// Columns count characters: "ač" takes three bytes but ends at column 2, which is where a caret
// set to column 99 lands. The mixed line ends of the loaded text must survive an edit.
TEST(ZofEditorHeadless, PositionsCountCharactersAndKeepLineEnds) {
  HeadlessCodeEditor e;
  e.LoadText("ač\r\n\tb\nc");
  EXPECT_EQ(e.LineCount(), 3);
  EXPECT_EQ(e.Line(0), "ač");
  EXPECT_EQ(e.Line(1), "\tb");
  e.SetCaret({1, 1});
  e.ReplaceSelection("X", UndoKind::Insert);
  EXPECT_EQ(e.Text(), "ač\r\n\tXb\nc");
  EXPECT_EQ(e.Caret(), (TextPos{1, 2}));
  e.SetCaret({0, 99});
  EXPECT_EQ(e.Caret(), (TextPos{0, 2}));
  e.SetReadOnly(true);
  e.ReplaceSelection("no", UndoKind::Insert);
  EXPECT_EQ(e.Text(), "ač\r\n\tXb\nc");
}

}  // namespace
}  // namespace sulka
