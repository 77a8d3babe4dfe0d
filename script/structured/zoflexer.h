#pragma once
// The lexer of structured Zof programs. It holds the program as a list of
// lines, skips blanks and comments, obeys the two directives that redefine
// the path dividers and hands out one token at a time with its code. It
// keeps where the last token began (RealLine, RealPos) and where scanning
// stands (Line, Pos), can give the last token back once and can be rewound
// to a remembered place.
//
// Lines are UTF-8; positions count characters from 1, as the user counts
// columns. Identifiers and keywords are ASCII; a tab between tokens is a
// blank. Comments: (* *) and { } may span lines (an unclosed one runs to
// the end of the text), // runs to the end of its line.

#include <bitset>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/tools/tool.h"

namespace sulka {

// Token codes: the keyword and symbol table's indices, then the kinds
// without an entry.
namespace zoftok {
enum : int {
  Program = 0, Function, Procedure, Begin, If, Case, While, Repeat, For, Try, End, Then, Else, Of, Do, To,
  Downto, Until, Or, Var, And, Not, Mod, Div, Nil, Integer, Float, Char, Boolean, True, False, String,
  Dot = 32, Comma, Semicolon, Equal, Plus, Minus, Star, Slash, LBracket, RBracket, LParen, RParen, Colon,
  Less, Greater, DoubleQuote, SingleQuote, LessEqual, GreaterEqual, NotEqual, Assign,
  ElementDivider = 53, OwnerDivider = 54, IndexBracket = 55, OwnerIndex = 56, Blank = 57,
  Identifier = 58, FloatLiteral = 59, IntegerLiteral = 60, StringLiteral = 61, EndOfText = 62
};
}  // namespace zoftok

// The text of a table entry (0..57), empty for the codes without one.
std::string_view ZofTokenText(int code);
// Whether the character may be part of a path divider.
bool IsZofDividerChar(char32_t c);

class TPreCompiler : public TTool {
  SULKA_CLASS(TPreCompiler, TTool)
 public:
  TPreCompiler();

  virtual void SetLines(const std::vector<std::string>& lines);
  const std::vector<std::string>& GetLines() const { return lines_; }
  // Both raise TCompilerError 19 or 20 for a value that may not be one.
  virtual void SetOwnerDivider(std::string_view value);
  virtual void SetElementDivider(std::string_view value);
  const std::string& GetOwnerDivider() const { return ownerDividerText_; }
  const std::string& GetElementDivider() const { return elementDividerText_; }
  // Makes the line current when it exists.
  virtual void SetLine(int line);
  virtual void NextLine();
  // The next NextToken gives the last token again (one level only).
  virtual void PushBack();
  virtual void ClearPushBack() { pushedBack_ = false; }

  // The next token's code and its text as written (a string literal with
  // its quotes). Raises TCompilerError.
  int NextToken(std::string& text);
  // The character right after the last token, 0 past the end of the line.
  char32_t CurrentChar() const;

  int GetLine() const { return line_; }
  int GetPos() const { return pos_; }
  void SetPos(int pos) { pos_ = pos; }
  int GetRealLine() const { return realLine_; }
  int GetRealPos() const { return realPos_; }
  int LineCount() const { return static_cast<int>(lines_.size()); }
  // Rewinds to a remembered token start; the next NextToken scans it again.
  void Rewind(int line, int pos);

 private:
  void TakeLine();
  char32_t At(int pos) const { return cur_[static_cast<size_t>(pos - 1)]; }
  int Length() const { return static_cast<int>(cur_.size()); }
  bool StandsHere(const std::u32string& what) const;
  void SkipBlanks();
  // Skips to behind the next occurrence of the closing text, over lines.
  void SkipComment(std::u32string_view closing);
  void Directive();
  void SetDivider(std::u32string& divider, std::string& text, const std::u32string& other, std::string_view value);
  int Scan(std::string& text);
  void ScanSymbol(int& code);
  void Progress();
  [[noreturn]] void Fail(int code, std::string_view extra, int pos) const;

  std::vector<std::string> lines_;
  std::u32string cur_;  // the current line as characters
  int line_ = 0;
  int pos_ = 1;
  int realLine_ = 0;
  int realPos_ = 1;
  std::bitset<128> symbolStart_;
  std::u32string elementDivider_ = U"\\";
  std::u32string ownerDivider_ = U"\\\\";
  std::string elementDividerText_ = "\\";
  std::string ownerDividerText_ = "\\\\";
  bool pushedBack_ = false;
  std::string lastText_;
  int lastKind_ = zoftok::EndOfText;
  unsigned progressTicks_ = 0;
  std::chrono::steady_clock::time_point lastProgress_;
};

}  // namespace sulka
