#pragma once
// The Zof highlighter: splits each line of a script into tokens and tells
// with which of eight attribute sets (colours and font style) each is drawn.
// The editor hands it one line at a time together with the range state the
// line before ended in (comments and declarations that span lines) and
// keeps the state every line ends in.
//
// It reads the editor's UTF-8 bytes. A character of several bytes is one
// unrecognised token over its bytes, so a letter with a diacritic ends an
// identifier. A line may carry its line end (CR, LF or CR LF): those become
// space tokens. Scanning never allocates: a token is a span of the line.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace sulka {

enum class ZofTokenKind : uint8_t {
  Asm,         // inside an assembler block
  Comment,
  Identifier,
  Key,         // a reserved word, or a brace
  Null,        // the end of the line
  Number,
  Space,
  String,
  Symbol,
  Unknown,     // drawn as a symbol
};

// What a line starts in, carried from the line before.
enum class ZofRange : uint8_t {
  Normal,
  ParenComment,     // "(*" ... "*)"
  ParenCommentAsm,  // the same, opened inside an assembler block
  Asm,              // after the reserved word Asm, up to End
  StarComment,      // from a line starting with "*" to the next such line
  StarCommentAsm,
  Property,         // after the reserved word Property
};
constexpr int kZofRangeCount = 7;

// A colour 0x00BBGGRR, or the editor's own window text or window background.
constexpr int32_t kDefaultColour = -1;

// Font style bits, as the widget layer numbers them.
constexpr uint8_t kFontBold = 1, kFontItalic = 2, kFontUnderline = 4, kFontStrikeOut = 8;

struct HighlighterAttributes {
  std::string_view Name;
  int32_t Background = kDefaultColour;
  int32_t Foreground = kDefaultColour;
  uint8_t Style = 0;
};

// The attribute sets by index.
enum ZofAttributeIndex : int {
  kAsmAttributes = 0,
  kCommentAttributes,
  kIdentifierAttributes,
  kNumberAttributes,
  kKeyAttributes,
  kSpaceAttributes,
  kStringAttributes,
  kSymbolAttributes,
};

// One token as the editor draws it; the end of the line carries no colours.
struct ZofTokenDetails {
  size_t Pos = 0;  // in the line
  size_t Length = 0;
  ZofTokenKind Kind = ZofTokenKind::Null;
  int32_t Background = kDefaultColour;
  int32_t Foreground = kDefaultColour;
  uint8_t Style = 0;
};

class TZOFHighlighter {
 public:
  static constexpr std::string_view kLanguageName = "FENRA";
  static constexpr std::string_view kDefaultFilter = "FENRA script files (*.zof)|*.zof";
  static constexpr int kAttributeCount = 8;
  // Reserved words, and the hash values below which words are looked up.
  static constexpr int kReservedWordCount = 101;
  static constexpr int kHashLimit = 192;

  // Comments italic, reserved words bold, every colour the editor's own.
  TZOFHighlighter();

  // Whether a byte belongs to an identifier: digits, ASCII letters, "_".
  static bool IsIdentChar(unsigned char c);
  // The letters' hash values: A..Z (either case) 1..26, "_" 31, else 0.
  static int HashValue(unsigned char c);
  // The hash of a word: the sum of its leading letters' values.
  static int WordHash(std::string_view word);
  // The reserved words, in hash order.
  static const std::array<std::string_view, kReservedWordCount>& ReservedWords();

  int AttrCount() const { return kAttributeCount; }
  // Nil outside 0 .. 7.
  HighlighterAttributes* Attribute(int index);
  const HighlighterAttributes* Attribute(int index) const;
  HighlighterAttributes& AsmAttributes() { return attributes_[kAsmAttributes]; }
  HighlighterAttributes& CommentAttributes() { return attributes_[kCommentAttributes]; }
  HighlighterAttributes& IdentifierAttributes() { return attributes_[kIdentifierAttributes]; }
  HighlighterAttributes& NumberAttributes() { return attributes_[kNumberAttributes]; }
  HighlighterAttributes& KeyAttributes() { return attributes_[kKeyAttributes]; }
  HighlighterAttributes& SpaceAttributes() { return attributes_[kSpaceAttributes]; }
  HighlighterAttributes& StringAttributes() { return attributes_[kStringAttributes]; }
  HighlighterAttributes& SymbolAttributes() { return attributes_[kSymbolAttributes]; }
  // The attribute set that draws a kind; -1 for the end of the line.
  static int AttributeIndexOf(ZofTokenKind kind);

  // Starts on a line in the current range state and reads its first token.
  // The text must outlive the scan of the line.
  void SetLine(std::string_view line);
  // Reads the next token; at the end of the line it stays there.
  void Next();
  bool GetEol() const { return kind_ == ZofTokenKind::Null; }
  ZofRange GetRange() const { return range_; }
  void SetRange(ZofRange r) { range_ = r; }
  void ResetRange() { range_ = ZofRange::Normal; }

  std::string_view GetToken() const { return line_.substr(start_, run_ - start_); }
  size_t GetTokenPos() const { return start_; }
  // The kind as drawn: inside an assembler block every token but comments,
  // blanks and the line's end is assembler.
  ZofTokenKind GetTokenKind() const;
  // The kind the characters make, before the assembler rule.
  ZofTokenKind GetTokenID() const { return kind_; }
  // Nil at the end of the line.
  const HighlighterAttributes* GetTokenAttribute() const;
  ZofTokenDetails GetTokenDetails() const;

 private:
  void Scan();
  void IdentOrKey();
  void ParenComment();
  void QuotedString(char quote);
  void StarCommentLine();
  void SpaceOrLineEnd();
  size_t ContentEnd(size_t from) const;

  std::array<HighlighterAttributes, kAttributeCount> attributes_;
  std::string_view line_;
  size_t start_ = 0;
  size_t run_ = 0;
  ZofTokenKind kind_ = ZofTokenKind::Null;
  ZofRange range_ = ZofRange::Normal;
  bool atLineStart_ = false;
  bool asmStart_ = false;
};

// The colours of the script editor: comments grey italic, reserved words
// bold, strings red, symbols navy, the rest in the editor's own colours.
void SetScriptEditorColours(TZOFHighlighter& h);

}  // namespace sulka
