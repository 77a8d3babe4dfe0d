/*
 * Pins down how the script highlighter cuts a line into tokens, which state each line leaves for
 * the next, and how tokens map to drawing attributes. The table tests run through ScanLine, which
 * sets a start state, walks the line token by token and returns the tokens as text with the end
 * state. That text is compared with hand-written expectations, so a change in the scanner shows up
 * as a readable difference. The other tests drive the highlighter directly to check the reserved
 * words with their hashes, the attribute sets and long input. Throughout, a state is set before
 * the line it applies to, because setting the line already scans its first token.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "script/editor/zofhighlighter.h"

namespace sulka {
namespace {

// Gives the short kind labels that the expected strings in kCases are written with. Changing a
// label here, such as "Ident" for Identifier, breaks each expectation that uses it.
const char* KindName(ZofTokenKind k) {
  switch (k) {
    case ZofTokenKind::Asm: return "Asm";
    case ZofTokenKind::Comment: return "Comment";
    case ZofTokenKind::Identifier: return "Ident";
    case ZofTokenKind::Key: return "Key";
    case ZofTokenKind::Null: return "Null";
    case ZofTokenKind::Number: return "Number";
    case ZofTokenKind::Space: return "Space";
    case ZofTokenKind::String: return "String";
    case ZofTokenKind::Symbol: return "Symbol";
    case ZofTokenKind::Unknown: return "Unknown";
  }
  // Reached only by a value outside the cases above; the switch has no default, so a new kind
  // shows up as "?" in a failed comparison until it gets a label.
  return "?";
}

// The tokens of a line as "Kind:text" (blanks as "Space"), and the state
// the line ends in; checks on the way that the tokens cover the line.
struct Scan {
  std::string tokens;
  ZofRange end = ZofRange::Normal;
};

// Walks one line from the given state and records what the highlighter reports. For "x ; y" the
// tokens start at 0, 1, 2, 3 and 4, each one character long, so covered ends at 5, the line's
// size. An empty line skips the loop and gives no tokens, and its end state is expected to equal
// its start state.
Scan ScanLine(TZOFHighlighter& h, std::string_view line, ZofRange start) {
  Scan s;
  // Must come before SetLine, which scans the first token at once: "begin x" is a comment or a
  // reserved word depending on this state. It also overwrites whatever an earlier scan left in the
  // shared highlighter.
  h.SetRange(start);
  h.SetLine(line);
  size_t covered = 0;
  for (; !h.GetEol(); h.Next()) {
    // Each token has to start exactly where the previous one stopped, so neither a gap nor an
    // overlap can slip through.
    EXPECT_EQ(h.GetTokenPos(), covered) << line;
    EXPECT_FALSE(h.GetToken().empty()) << line;
    covered += h.GetToken().size();
    if (!s.tokens.empty()) s.tokens += ' ';
    s.tokens += KindName(h.GetTokenKind());
    // Blanks leave their text out, so a tab, a control character and a line end all read as plain
    // "Space" in the expectations.
    if (h.GetTokenKind() != ZofTokenKind::Space) s.tokens += ":" + std::string(h.GetToken());
  }
  // Catches a scan that stops early: the position checks in the loop only see tokens that were
  // produced, not a tail that was dropped.
  EXPECT_EQ(covered, line.size()) << line;
  // Read after the loop because the state moves as tokens are scanned. In "a (* b" it is still
  // Normal at the first token and becomes ParenComment only once the comment is reached.
  s.end = h.GetRange();
  return s;
}

// One table row: a line, the state it is scanned from, the expected ScanLine text and the expected
// end state. The line is a C string, so it ends at its first NUL; a line containing one needs its
// own test.
struct Case {
  const char* line;
  ZofRange start;
  const char* tokens;
  ZofRange end;
};

using R = ZofRange;

// Some rows differ by one detail that matters. "(*)" stays open because the star of the opener
// cannot also close the comment, while "(**)" closes. In "1e+5" the sign is not part of the
// number, giving 1e, + and 5. A doubled quote stays inside a string, so "'''a'" is one token, and
// an unclosed string stops at the line's end without changing the state. "public" at the start of
// a line leaves the Property state, but "protected" after another word does not. Comments inside
// assembler have states of their own, so closing one returns to Asm.
const Case kCases[] = {
    // Reserved words in any case; a digit or underscore after the letters
    // makes an identifier.
    {"doit DOIT DoIt", R::Normal, "Key:doit Space Key:DOIT Space Key:DoIt", R::Normal},
    {"DoIt2 DoIt_x", R::Normal, "Ident:DoIt2 Space Ident:DoIt_x", R::Normal},
    {"Case Read", R::Normal, "Ident:Case Space Ident:Read", R::Normal},
    {"_x begin", R::Normal, "Ident:_x Space Key:begin", R::Normal},
    {"Resourcestring CreateElement", R::Normal, "Key:Resourcestring Space Key:CreateElement", R::Normal},
    // ";" opens a comment only where nothing but blanks stands before it.
    {"; a comment", R::Normal, "Comment:; a comment", R::Normal},
    {"  ;indented", R::Normal, "Space Comment:;indented", R::Normal},
    {"x ; y", R::Normal, "Ident:x Space Symbol:; Space Ident:y", R::Normal},
    // A star comment runs from a line starting with "*" to the next one.
    {"* open", R::Normal, "Comment:* open", R::StarComment},
    {"  * open", R::Normal, "Space Comment:* open", R::StarComment},
    {"begin x", R::StarComment, "Comment:begin x", R::StarComment},
    {"  * x", R::StarComment, "Comment:  * Space Ident:x", R::Normal},
    {"** x", R::StarComment, "Comment:* Symbol:* Space Ident:x", R::Normal},
    {"a * b", R::Normal, "Ident:a Space Symbol:* Space Ident:b", R::Normal},
    {"", R::StarComment, "", R::StarComment},
    // Parenthesis comments over lines.
    {"a (* b", R::Normal, "Ident:a Space Comment:(* b", R::ParenComment},
    {"c *) d", R::ParenComment, "Comment:c *) Space Ident:d", R::Normal},
    {"(*)", R::Normal, "Comment:(*)", R::ParenComment},
    {"(**) x", R::Normal, "Comment:(**) Space Ident:x", R::Normal},
    {"(. x .)", R::Normal, "Symbol:(. Space Ident:x Space Symbol:.)", R::Normal},
    // Property declarations: the property words are reserved until a reset.
    {"property X: Integer read F write G;", R::Normal,
     "Key:property Space Ident:X Symbol:: Space Ident:Integer Space Ident:read Space Ident:F Space Key:write Space "
     "Ident:G Symbol:;",
     R::Property},
    {"write index stored readonly nodefault writeonly", R::Property,
     "Key:write Space Key:index Space Key:stored Space Key:readonly Space Key:nodefault Space Key:writeonly",
     R::Property},
    {"write index", R::Normal, "Ident:write Space Ident:index", R::Normal},
    {"end write", R::Property, "Key:end Space Ident:write", R::Normal},
    {"function write", R::Property, "Key:function Space Ident:write", R::Normal},
    {"procedure write", R::Property, "Key:procedure Space Ident:write", R::Normal},
    {"automated write", R::Property, "Key:automated Space Ident:write", R::Normal},
    {"automated", R::Normal, "Ident:automated", R::Normal},
    {"  public write", R::Property, "Space Key:public Space Ident:write", R::Normal},
    {"private", R::Property, "Key:private", R::Normal},
    {"x protected write", R::Property, "Ident:x Space Key:protected Space Key:write", R::Property},
    // A comment ends the declaration, as it ends every state.
    {"(* c *) published", R::Property, "Comment:(* c *) Space Key:published", R::Normal},
    // The assembler block.
    {"asm mov ax, 1 end x", R::Normal,
     "Key:asm Space Asm:mov Space Asm:ax Asm:, Space Asm:1 Space Key:end Space Ident:x", R::Normal},
    {"push 'a' (* c *) // d", R::Asm, "Asm:push Space Asm:'a' Space Comment:(* c *) Space Comment:// d", R::Asm},
    {"nop (* c", R::Asm, "Asm:nop Space Comment:(* c", R::ParenCommentAsm},
    {"c *) nop", R::ParenCommentAsm, "Comment:c *) Space Asm:nop", R::Asm},
    {"* c", R::Asm, "Comment:* c", R::StarCommentAsm},
    {"* nop", R::StarCommentAsm, "Comment:* Space Asm:nop", R::Asm},
    {"{ }", R::Asm, "Asm:{ Space Asm:}", R::Asm},
    // Numbers.
    {"1..5", R::Normal, "Number:1 Symbol:.. Number:5", R::Normal},
    {"1.5e3", R::Normal, "Number:1.5e3", R::Normal},
    {"1e+5 2.", R::Normal, "Number:1e Symbol:+ Number:5 Space Number:2.", R::Normal},
    {"x1 12ab", R::Normal, "Ident:x1 Space Number:12 Ident:ab", R::Normal},
    // Strings.
    {"'abc' 'x", R::Normal, "String:'abc' Space String:'x", R::Normal},
    {"'''a' b", R::Normal, "String:'''a' Space Ident:b", R::Normal},
    {"''''", R::Normal, "String:''''", R::Normal},
    {"''' x", R::Normal, "String:''' x", R::Normal},
    {"\"a;b\" \"c", R::Normal, "String:\"a;b\" Space String:\"c", R::Normal},
    {"\"a'b\"", R::Normal, "String:\"a'b\"", R::Normal},
    // Symbols of two characters and single ones.
    {"a:=b:c", R::Normal, "Ident:a Symbol::= Ident:b Symbol:: Ident:c", R::Normal},
    {"<= <> < >= >", R::Normal, "Symbol:<= Space Symbol:<> Space Symbol:< Space Symbol:>= Space Symbol:>", R::Normal},
    {"@@x @y", R::Normal, "Symbol:@@ Ident:x Space Symbol:@ Ident:y", R::Normal},
    {")[]^+-,=!%&?\\`~", R::Normal,
     "Symbol:) Symbol:[ Symbol:] Symbol:^ Symbol:+ Symbol:- Symbol:, Symbol:= Symbol:! Symbol:% Symbol:& Symbol:? "
     "Symbol:\\ Symbol:` Symbol:~",
     R::Normal},
    {"a/b //c", R::Normal, "Ident:a Symbol:/ Ident:b Space Comment://c", R::Normal},
    // Braces are drawn as reserved words.
    {"{x}", R::Normal, "Key:{ Ident:x Key:}", R::Normal},
    // Unrecognised characters, one token each; a UTF-8 character is one.
    {"#$|\x7f", R::Normal, "Unknown:# Unknown:$ Unknown:| Unknown:\x7f", R::Normal},
    {"Výměra", R::Normal, "Ident:V Unknown:ý Ident:m Unknown:ě Ident:ra", R::Normal},
    {"Endé", R::Normal, "Key:End Unknown:é", R::Normal},
    {"\xff\xc3", R::Normal, "Unknown:\xff Unknown:\xc3", R::Normal},
    // Blanks and line ends.
    {"\tx \x01y\r\n", R::Normal, "Space Ident:x Space Ident:y Space", R::Normal},
    {"x\n", R::Normal, "Ident:x Space", R::Normal},
    {"x\r", R::Normal, "Ident:x Space", R::Normal},
    {"(* a\r\n", R::Normal, "Comment:(* a Space", R::ParenComment},
    {"\r\n", R::ParenComment, "Space", R::ParenComment},
    {"; c\r\n", R::Normal, "Comment:; c Space", R::Normal},
    {"'a\r\n", R::Normal, "String:'a Space", R::Normal},
};

TEST(ZofHighlighterTable, TokensAndEndStates) {
  // One highlighter serves all rows, so the table also shows that a row's result does not depend
  // on the line scanned before it.
  TZOFHighlighter h;
  for (const Case& c : kCases) {
    const Scan s = ScanLine(h, c.line, c.start);
    EXPECT_EQ(s.tokens, c.tokens) << "line: " << c.line;
    // Compared as ints, so a mismatch prints the two state numbers.
    EXPECT_EQ(static_cast<int>(s.end), static_cast<int>(c.end)) << "line: " << c.line;
  }
}

TEST(ZofHighlighterTable, NulInsideALineIsOneUnrecognisedToken) {
  TZOFHighlighter h;
  // The explicit length 3 keeps the NUL and the "b" after it; building the string from the literal
  // alone would stop at "a".
  const std::string line("a\0b", 3);
  EXPECT_EQ(ScanLine(h, line, R::Normal).tokens, std::string("Ident:a Unknown:") + '\0' + " Ident:b");
}

// Follows one state through twelve lines. The property line enters Property, which makes "write"
// reserved two lines later while "read" stays an identifier; "public" drops back to Normal, so the
// next "write" is an identifier again. The star comment then swallows the "(*" in its second line,
// so the lone "*" closes it and no parenthesis comment is left open.
TEST(ZofHighlighterTable, TheStatesCarryFromLineToLine) {
  // What the editor does: each line starts in the state the line before
  // ended in.
  const std::vector<std::pair<std::string, std::string>> lines = {
      {"type T = class", "Key:type Space Ident:T Space Symbol:= Space Key:class"},
      {"  property P: Integer", "Space Key:property Space Ident:P Symbol:: Space Ident:Integer"},
      {"    read F", "Space Ident:read Space Ident:F"},
      {"    write F;", "Space Key:write Space Ident:F Symbol:;"},
      {"  public", "Space Key:public"},
      {"    write", "Space Ident:write"},
      {"* header", "Comment:* header"},
      {"  write (* x", "Comment:  write (* x"},
      {"*", "Comment:*"},
      {"x (* a", "Ident:x Space Comment:(* a"},
      {"b", "Comment:b"},
      {"c *) End.", "Comment:c *) Space Key:End Symbol:."},
  };
  TZOFHighlighter h;
  ZofRange state = ZofRange::Normal;
  for (const auto& [line, tokens] : lines) {
    const Scan s = ScanLine(h, line, state);
    EXPECT_EQ(s.tokens, tokens) << line;
    // Feeds the next line. Without it each line would start in Normal, and "write F;" would
    // already fail.
    state = s.end;
  }
  EXPECT_EQ(state, ZofRange::Normal);
}

// Ties the reserved word list to its order, its hashes and its matching in lower and upper case.
// The expected hashes fit a sum of letter positions in the alphabet: "If" is 9 + 6 = 15. Different
// words can share a value, as "Do" (4 + 15) and "And" (1 + 14 + 4) share 19, and Resourcestring
// and Stringresource, built from the same letters, share 191. A hash therefore narrows the search
// but cannot settle it.
TEST(ZofHighlighterWords, TheReservedWordsAndTheirHashes) {
  // Each word with the hash value it is found under.
  const std::vector<std::pair<const char*, int>> words = {
      {"If", 15}, {"Do", 19}, {"And", 19}, {"As", 20}, {"Of", 21}, {"End", 23}, {"In", 23}, {"Far", 25},
      {"Cdecl", 27}, {"call", 28}, {"Label", 32}, {"Mod", 32}, {"File", 32}, {"Or", 33}, {"Asm", 33},
      {"Free", 34}, {"Nil", 35}, {"To", 35}, {"Div", 35}, {"Begin", 37}, {"Near", 38}, {"For", 39},
      {"Shl", 39}, {"Packed", 40}, {"Else", 41}, {"Var", 41}, {"Set", 44}, {"Shr", 45}, {"Then", 47},
      {"DoIt", 48}, {"Not", 49}, {"Create", 52}, {"Class", 54}, {"Object", 55}, {"Index", 56}, {"Out", 56},
      {"Goto", 57}, {"While", 57}, {"Xor", 57}, {"exit", 58}, {"FreeAll", 59}, {"With", 60}, {"Dispid", 61},
      {"Public", 63}, {"Record", 63}, {"Array", 63}, {"Try", 63}, {"Inline", 63}, {"Unit", 64}, {"Uses", 64},
      {"Repeat", 65}, {"Type", 66}, {"Default", 69}, {"Dynamic", 69}, {"Message", 69}, {"Stdcall", 71},
      {"Const", 71}, {"Except", 73}, {"Write", 75}, {"Until", 76}, {"Finally", 79}, {"Stored", 81},
      {"Interface", 81}, {"Abstract", 84}, {"Forward", 85}, {"Library", 85}, {"String", 87}, {"Program", 88},
      {"Downto", 91}, {"Private", 91}, {"overload", 92}, {"Inherited", 92}, {"Assembler", 94},
      {"Readonly", 94}, {"Absolute", 95}, {"Published", 96}, {"Override", 96}, {"Threadvar", 97},
      {"Export", 98}, {"Nodefault", 98}, {"External", 99}, {"Automated", 100}, {"Register", 101},
      {"Function", 102}, {"Virtual", 103}, {"Procedure", 105}, {"Protected", 106}, {"CreateTool", 114},
      {"Exports", 117}, {"CreateElement", 126}, {"Dispinterface", 129}, {"Reintroduce", 132},
      {"Property", 133}, {"Finalization", 136}, {"Writeonly", 141}, {"Destructor", 143}, {"Constructor", 166},
      {"Implementation", 166}, {"Initialization", 168}, {"Resourcestring", 191}, {"Stringresource", 191},
  };
  ASSERT_EQ(words.size(), 101u);
  // Both sizes are asserted, not just expected, because the loop indexes the two lists with the
  // same i and must not run past either.
  ASSERT_EQ(TZOFHighlighter::ReservedWords().size(), 101u);
  TZOFHighlighter h;
  for (size_t i = 0; i < words.size(); ++i) {
    const auto& [word, hash] = words[i];
    // Order counts too: the list rises by hash, and words with equal hashes must keep the sequence
    // given here.
    EXPECT_EQ(TZOFHighlighter::ReservedWords()[i], word);
    EXPECT_EQ(TZOFHighlighter::WordHash(word), hash) << word;
    std::string lower = word, upper = word;
    // The cast to unsigned char matters because std::tolower is undefined for negative values
    // other than EOF, and char may be signed.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const std::string& w : {lower, upper}) {
      // Words such as "write", "index" and "automated" are reserved only in this state, so Normal
      // would fail them.
      h.SetRange(ZofRange::Property);
      h.SetLine(w);
      EXPECT_EQ(h.GetTokenID(), ZofTokenKind::Key) << w;
      EXPECT_EQ(h.GetToken(), w);
      // One more letter, or a digit, and it is a word of its own.
      h.SetRange(ZofRange::Property);
      // By the letter sum, "ifq" gives 9 + 6 + 17 = 32, the value of Label, Mod and File, so the
      // text itself has to be compared for it to be turned down.
      h.SetLine(w + "q");
      EXPECT_EQ(h.GetTokenID(), ZofTokenKind::Identifier) << w;
      h.SetRange(ZofRange::Property);
      h.SetLine(w + "1");
      EXPECT_EQ(h.GetTokenID(), ZofTokenKind::Identifier) << w;
    }
  }
}

// Fixes the order of the eight attribute sets, their exact names and their styles before and after
// the editor colours are applied. Indexes on either side of the range, -1 and 8, must give a null
// pointer.
TEST(ZofHighlighterAttributes, NamesOrderAndStyles) {
  TZOFHighlighter h;
  EXPECT_EQ(TZOFHighlighter::kLanguageName, "FENRA");
  EXPECT_EQ(TZOFHighlighter::kDefaultFilter, "FENRA script files (*.zof)|*.zof");
  // Asserted because the loop below dereferences Attribute(0) to Attribute(7).
  ASSERT_EQ(h.AttrCount(), 8);
  const char* names[] = {"assembler", "comment", "identifier", "number", "reserved word", "space", "String", "symbol"};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(h.Attribute(i)->Name, names[i]);
  EXPECT_EQ(h.Attribute(8), nullptr);
  EXPECT_EQ(h.Attribute(-1), nullptr);
  // As created: only the two font styles.
  EXPECT_EQ(h.CommentAttributes().Style, kFontItalic);
  EXPECT_EQ(h.KeyAttributes().Style, kFontBold);
  EXPECT_EQ(h.StringAttributes().Foreground, kDefaultColour);
  // Changes foregrounds only for comments, strings and symbols; the italic and bold styles set at
  // creation must survive it.
  SetScriptEditorColours(h);
  EXPECT_EQ(h.CommentAttributes().Foreground, 0x808080);
  EXPECT_EQ(h.CommentAttributes().Style, kFontItalic);
  EXPECT_EQ(h.KeyAttributes().Style, kFontBold);
  EXPECT_EQ(h.KeyAttributes().Foreground, kDefaultColour);
  EXPECT_EQ(h.StringAttributes().Foreground, 0x0000FF);
  EXPECT_EQ(h.SymbolAttributes().Foreground, 0x800000);
  // The four sets that the colouring must leave at their defaults.
  for (int i : {kAsmAttributes, kIdentifierAttributes, kNumberAttributes, kSpaceAttributes}) {
    EXPECT_EQ(h.Attribute(i)->Foreground, kDefaultColour);
    EXPECT_EQ(h.Attribute(i)->Background, kDefaultColour);
    EXPECT_EQ(h.Attribute(i)->Style, 0);
  }
  // Unrecognised characters are drawn as symbols; the line's end with none.
  EXPECT_EQ(TZOFHighlighter::AttributeIndexOf(ZofTokenKind::Unknown), kSymbolAttributes);
  EXPECT_EQ(TZOFHighlighter::AttributeIndexOf(ZofTokenKind::Null), -1);
  EXPECT_EQ(TZOFHighlighter::AttributeIndexOf(ZofTokenKind::Asm), kAsmAttributes);
}

// Checks that a token's details combine its place in the line with the colours of its attribute
// set, and what they hold once the line is used up.
TEST(ZofHighlighterAttributes, TokenDetailsCarryTheirSetsColours) {
  TZOFHighlighter h;
  SetScriptEditorColours(h);
  h.SetLine("x 'abc'");
  // Two steps pass "x" at 0 and the blank at 1, reaching the string at 2. Its length of 5 counts
  // both quotes as well as the three letters.
  h.Next();
  h.Next();
  const ZofTokenDetails d = h.GetTokenDetails();
  EXPECT_EQ(d.Kind, ZofTokenKind::String);
  EXPECT_EQ(d.Pos, 2u);
  EXPECT_EQ(d.Length, 5u);
  EXPECT_EQ(d.Foreground, 0x0000FF);
  h.Next();
  ASSERT_TRUE(h.GetEol());
  // No attribute set belongs to the end of the line, so callers must expect a null pointer here,
  // while the details fall back to the default colour and a zero length.
  EXPECT_EQ(h.GetTokenAttribute(), nullptr);
  EXPECT_EQ(h.GetTokenDetails().Foreground, kDefaultColour);
  EXPECT_EQ(h.GetTokenDetails().Length, 0u);
  // The end of the line stays the end.
  h.Next();
  EXPECT_TRUE(h.GetEol());
}

// Runs the scanner over one very long line and then over a very long run of short ones, checking
// that no text is lost in the first and that the comment state survives the second.
TEST(ZofHighlighterBounds, AMegabyteLineAndAHundredThousandCommentLines) {
  TZOFHighlighter h;
  std::string big;
  // Each round adds eleven tokens, blanks included, in 25 to 29 characters, so the line holds
  // roughly 36,500 rounds and 400,000 tokens. The growing number makes each identifier different.
  for (int i = 0; big.size() < (1u << 20); ++i) big += "Begin x" + std::to_string(i) + " := 'a'; (* c *) ";
  size_t tokens = 0, covered = 0;
  h.SetLine(big);
  for (; !h.GetEol(); h.Next()) {
    ++tokens;
    covered += h.GetToken().size();
  }
  EXPECT_EQ(covered, big.size());
  // The coverage check alone would also pass if the whole line came back as a single token; this
  // shows it was really split up.
  EXPECT_GT(tokens, 100000u);
  // A comment left open: every line is one comment token, and the state
  // carries to the end.
  ZofRange state = ZofRange::Normal;
  h.SetRange(state);
  h.SetLine("(* open");
  // Can be read without calling Next, since SetLine has already scanned the comment, which is the
  // line's only token.
  state = h.GetRange();
  for (int i = 0; i < 100000; ++i) {
    h.SetRange(state);
    // Outside a comment this line would start with the reserved word "Begin", so a state lost at
    // any step fails the kind check at once.
    h.SetLine("Begin x := 1;");
    EXPECT_EQ(h.GetTokenKind(), ZofTokenKind::Comment);
    h.Next();
    EXPECT_TRUE(h.GetEol());
    state = h.GetRange();
  }
  EXPECT_EQ(state, ZofRange::ParenComment);
}

}  // namespace
}  // namespace sulka
