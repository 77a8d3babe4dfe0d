/*
 * Gives the lexer lists of text lines and checks the tokens or the fault that come out. Scan reads
 * until the end-of-text code, and ScanFailure wraps it to turn a thrown TCompilerError into a
 * record that can be compared. The later tests keep hold of a lexer themselves, to check pushing
 * back, positions and rewinding. Lines count from 0 and positions from 1, in characters.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/elements/owned.h"
#include "script/structured/zoferrors.h"
#include "script/structured/zoflexer.h"
#include "support/platform/headlessservices.h"

namespace sulka {
namespace {

using Lines = std::vector<std::string>;

struct Token {
  int code;
  std::string text;
  // Needed to compare whole token vectors in one expectation.
  bool operator==(const Token& o) const { return code == o.code && text == o.text; }
};

// Lets a failed expectation print code and text of a token in readable form.
std::ostream& operator<<(std::ostream& os, const Token& t) { return os << t.code << " '" << t.text << "'"; }

// Every token of the text up to its end.
std::vector<Token> Scan(const Lines& lines) {
  // A new lexer for each text, so dividers changed by a directive do not carry over into the next
  // case.
  auto lexer = MakeOwned<TPreCompiler>();
  lexer->SetLines(lines);
  std::vector<Token> out;
  for (;;) {
    std::string text;
    const int code = lexer->NextToken(text);
    // The end-of-text code is not stored, so an empty result means that the text held no tokens.
    if (code == zoftok::EndOfText) return out;
    out.push_back({code, text});
  }
}

// The defaults mean that no fault came. Line and pos start at -1 because 0 is a real line number.
struct LexFailure {
  int code = 0;
  std::string message;
  int line = -1;
  int pos = -1;
};

LexFailure ScanFailure(const Lines& lines) {
  try {
    // The tokens read before the fault are dropped; just the fault is of interest.
    Scan(lines);
  } catch (const TCompilerError& e) {
    return {e.Code, e.what(), e.ErrLine, e.ErrPos};
  }
  return {};
}

class ZofLexer : public ::testing::Test {
 protected:
  ScopedHeadlessServices services;
};

TEST_F(ZofLexer, TextsBecomeTokens) {
  struct Case {
    Lines lines;
    std::vector<Token> tokens;
  };
  using namespace zoftok;
  // Literals keep their quotes, and a doubled quote does not stand for one: 'it''s' gives two
  // literals. Keywords match in any case but keep their spelling. An unclosed comment swallows the
  // rest without a fault. Where one divider begins like the other, the longer is tried first: with
  // ~ for owner and ~~ for element, a~b~~c gives ~ and then ~~. Once the owner divider is |, two
  // backslashes are two element dividers.
  const std::vector<Case> cases = {
      {{"begin Begin BEGIN"}, {{Begin, "begin"}, {Begin, "Begin"}, {Begin, "BEGIN"}}},
      {{"12 12.5 12e3 1.5E-2 7E+1"},
       {{IntegerLiteral, "12"}, {FloatLiteral, "12.5"}, {FloatLiteral, "12e3"}, {FloatLiteral, "1.5E-2"},
        {FloatLiteral, "7E+1"}}},
      {{"'x' \"x\" 'it''s'"},
       {{StringLiteral, "'x'"}, {StringLiteral, "\"x\""}, {StringLiteral, "'it'"}, {StringLiteral, "'s'"}}},
      {{"'žluťoučký kůň' x"}, {{StringLiteral, "'žluťoučký kůň'"}, {Identifier, "x"}}},
      {{"a := b <= c >= d <> e < f > g = h"},
       {{Identifier, "a"}, {Assign, ":="}, {Identifier, "b"}, {LessEqual, "<="}, {Identifier, "c"},
        {GreaterEqual, ">="}, {Identifier, "d"}, {NotEqual, "<>"}, {Identifier, "e"}, {Less, "<"},
        {Identifier, "f"}, {Greater, ">"}, {Identifier, "g"}, {Equal, "="}, {Identifier, "h"}}},
      {{"x.y[1]:(a,b);+-*/"},
       {{Identifier, "x"}, {Dot, "."}, {Identifier, "y"}, {LBracket, "["}, {IntegerLiteral, "1"},
        {RBracket, "]"}, {Colon, ":"}, {LParen, "("}, {Identifier, "a"}, {Comma, ","}, {Identifier, "b"},
        {RParen, ")"}, {Semicolon, ";"}, {Plus, "+"}, {Minus, "-"}, {Star, "*"}, {Slash, "/"}}},
      {{"X\\Y\\\\Z\\\\[0]"},
       {{Identifier, "X"}, {ElementDivider, "\\"}, {Identifier, "Y"}, {OwnerDivider, "\\\\"}, {Identifier, "Z"},
        {OwnerIndex, "\\\\["}, {IntegerLiteral, "0"}, {RBracket, "]"}}},
      {{"a (* one", "two *) b { three", "} c // four", "d"},
       {{Identifier, "a"}, {Identifier, "b"}, {Identifier, "c"}, {Identifier, "d"}}},
      {{"a { never closed", "b c"}, {{Identifier, "a"}}},
      {{"a (* never closed", "b c"}, {{Identifier, "a"}}},
      {{"a\tb"}, {{Identifier, "a"}, {Identifier, "b"}}},
      {{"_a1 A_2 program Integer nil"},
       {{Identifier, "_a1"}, {Identifier, "A_2"}, {Program, "program"}, {zoftok::Integer, "Integer"},
        {Nil, "nil"}}},
      {{"{$OWNERDIVIDER |} X|Y|[2]\\\\Z"},
       {{Identifier, "X"}, {OwnerDivider, "|"}, {Identifier, "Y"}, {OwnerIndex, "|["}, {IntegerLiteral, "2"},
        {RBracket, "]"}, {ElementDivider, "\\"}, {ElementDivider, "\\"}, {Identifier, "Z"}}},
      {{"{$elementdivider ##} a##b"}, {{Identifier, "a"}, {ElementDivider, "##"}, {Identifier, "b"}}},
      {{"{$ELEMENTDIVIDER ~~} {$OWNERDIVIDER ~} a~b~~c"},
       {{Identifier, "a"}, {OwnerDivider, "~"}, {Identifier, "b"}, {ElementDivider, "~~"}, {Identifier, "c"}}},
      {{"{$ELEMENTDIVIDER !} {$OWNERDIVIDER !!} a!!b!c"},
       {{Identifier, "a"}, {OwnerDivider, "!!"}, {Identifier, "b"}, {ElementDivider, "!"}, {Identifier, "c"}}},
      {{"", "   ", "x"}, {{Identifier, "x"}}},
  };
  for (const Case& c : cases) EXPECT_EQ(Scan(c.lines), c.tokens) << c.lines[0];
}

TEST_F(ZofLexer, FaultsGiveNumberTextAndPlace) {
  struct Case {
    Lines lines;
    int code;
    std::string message;
    int line;
    int pos;
  };
  // A fault may stand one past the text: `12e+` has four characters and fails at 5. An unclosed
  // string is placed at its opening quote. Two backslashes as element divider collide with the
  // owner divider's default. The text with a zero character is given its length, 5, because a
  // plain literal would end at the zero.
  const std::vector<Case> cases = {
      {{"x 12. y"}, 1, "Očekávám celé číslo", 0, 6},
      {{"12e+"}, 1, "Očekávám celé číslo", 0, 5},
      {{"a", "  'open"}, 16, "Neuzavřený řetězec", 1, 3},
      {{"{$ELEMENTDIVIDER \\\\}"}, 19, "Kolize mezi NameDivider a OwnerDivider", 0, 18},
      {{"{$ELEMENTDIVIDER a}"}, 20, "Tento znak není povolen: a", 0, 18},
      {{"{$OWNERDIVIDER |a}"}, 20, "Tento znak není povolen: a", 0, 16},
      {{"{$OTHER x}"}, 1, "Očekávám identifikátor", 0, 3},
      {{"{$ELEMENTDIVIDER"}, 1, "Očekávám identifikátor", 0, 17},
      {{"x ž"}, 3, "Chyba v syntaxi", 0, 3},
      {{std::string("x \x01 y")}, 3, "Chyba v syntaxi", 0, 3},
      {{std::string("x \0 y", 5)}, 3, "Chyba v syntaxi", 0, 3},
      {{"č := 1"}, 3, "Chyba v syntaxi", 0, 1},
      {{"{$ELEMENTDIVIDER ##} a#b"}, 3, "Chyba v syntaxi", 0, 23},
      {{"a ! b"}, 3, "Chyba v syntaxi", 0, 3},
  };
  for (const Case& c : cases) {
    const LexFailure f = ScanFailure(c.lines);
    EXPECT_EQ(f.code, c.code) << c.lines[0];
    // A case may leave out its message, or below give a negative position, when that part is not
    // to be compared.
    if (!c.message.empty()) {
      EXPECT_EQ(f.message, c.message) << c.lines[0];
    }
    EXPECT_EQ(f.line, c.line) << c.lines[0];
    if (c.pos >= 0) {
      EXPECT_EQ(f.pos, c.pos) << c.lines[0];
    }
  }
}

TEST_F(ZofLexer, PushBackGivesTheLastTokenOnceMore) {
  auto lexer = MakeOwned<TPreCompiler>();
  lexer->SetLines({"alpha beta gamma"});
  std::string text;
  EXPECT_EQ(lexer->NextToken(text), zoftok::Identifier);
  EXPECT_EQ(lexer->NextToken(text), zoftok::Identifier);
  EXPECT_EQ(text, "beta");
  // Pushing back twice counts as once: the next token is beta again, not alpha, since one token is
  // held and not a history.
  lexer->PushBack();
  lexer->PushBack();
  EXPECT_EQ(lexer->NextToken(text), zoftok::Identifier);
  EXPECT_EQ(text, "beta");
  EXPECT_EQ(lexer->NextToken(text), zoftok::Identifier);
  EXPECT_EQ(text, "gamma");
  EXPECT_EQ(lexer->NextToken(text), zoftok::EndOfText);
}

TEST_F(ZofLexer, KeepsWhereTokensBeginAndRewinds) {
  auto lexer = MakeOwned<TPreCompiler>();
  lexer->SetLines({"first", "  šíp(x)"});
  std::string text;
  lexer->NextToken(text);
  EXPECT_EQ(lexer->GetRealLine(), 0);
  EXPECT_EQ(lexer->GetRealPos(), 1);
  // Positions count characters, not bytes.
  auto second = MakeOwned<TPreCompiler>();
  // The quoted word takes characters 1 to 5 and the space is 6, so x is at 7. Counted in UTF-8
  // bytes it would be at 9, as two of the letters take two bytes each.
  second->SetLines({"'šíp' x(y)"});
  second->NextToken(text);
  EXPECT_EQ(second->NextToken(text), zoftok::Identifier);
  EXPECT_EQ(second->GetRealPos(), 7);
  // The character directly behind the last token, not yet read as a token.
  EXPECT_EQ(second->CurrentChar(), U'(');
  second->NextToken(text);
  second->NextToken(text);
  // Saved while y is the last token, so the place is where y begins; rewinding to it must give y
  // once more.
  const int line = second->GetRealLine();
  const int pos = second->GetRealPos();
  EXPECT_EQ(text, "y");
  second->NextToken(text);
  // Behind the closing bracket the text is used up, which reads as 0.
  EXPECT_EQ(second->CurrentChar(), 0u);
  second->Rewind(line, pos);
  EXPECT_EQ(second->NextToken(text), zoftok::Identifier);
  EXPECT_EQ(text, "y");
}

TEST_F(ZofLexer, LongInputIsScannedInLinearTime) {
  // Two megabytes of tokens on one line, and an unclosed comment over
  // many lines.
  std::string big;
  big.reserve(2u << 20);
  while (big.size() < (2u << 20)) big += "abc + 12.5 ";
  const auto tokens = Scan({big});
  // Each piece has 11 bytes and 3 tokens. Filling 2097152 bytes takes 190651 pieces, or 571953
  // tokens. No time is measured; a scan that went back over the line for each token would show by
  // its running time.
  EXPECT_GT(tokens.size(), 500'000u);
  Lines comment(100'000, "(* still inside");
  comment[0] = "x (* open";
  // Just the x before the comment is left, as nothing closes it in any of the 100000 lines.
  EXPECT_EQ(Scan(comment).size(), 1u);
}

}  // namespace
}  // namespace sulka
