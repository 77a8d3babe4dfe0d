/*
 * Splits one line of script at a time into tokens, each with a kind and a set of display
 * attributes. SetLine finds the first token; each Next begins where the last one ended and lets
 * Scan choose by the class of the next byte. range_ outlives the line and so carries comments, asm
 * blocks and property declarations on to the next, and a caller that jumps to another line has to
 * set it first. Reserved words are found through a letter sum in tables made at compile time,
 * which depend on the word list's order.
 */
#include "script/editor/zofhighlighter.h"

#include <algorithm>

namespace sulka {

namespace {

// What a byte starts; the dispatch of the scanner.
enum class CharClass : uint8_t {
  LineFeed,
  Return,
  Space,
  Letter,  // and "_"
  Digit,
  Apostrophe,
  Quote,
  RoundOpen,
  Star,
  Semicolon,
  Slash,
  Colon,
  Less,
  Greater,
  Dot,
  At,
  OneSymbol,  // ")", "[", "]", "^", "+", "-", ",", "="
  Brace,
  Unknown,    // "#", "$", "|", 127, and NUL inside a line
  HighByte,   // 128 .. 255: a UTF-8 character
  Symbol,     // anything else
};

// The order of the tests matters: 10 and 13 are taken out before the blanks 1 to 32, so a run of
// spaces can never swallow a line end. NUL falls outside that range and becomes Unknown, and a
// character the switch does not name, such as "%", stays Symbol.
constexpr std::array<CharClass, 256> MakeClasses() {
  std::array<CharClass, 256> t{};
  for (int c = 0; c < 256; ++c) {
    CharClass k = CharClass::Symbol;
    if (c == 10) k = CharClass::LineFeed;
    else if (c == 13) k = CharClass::Return;
    else if (c >= 1 && c <= 32) k = CharClass::Space;
    else if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_') k = CharClass::Letter;
    else if (c >= '0' && c <= '9') k = CharClass::Digit;
    else if (c >= 128) k = CharClass::HighByte;
    else {
      switch (c) {
        case 0:
        case '#':
        case '$':
        case '|':
        case 127: k = CharClass::Unknown; break;
        case '\'': k = CharClass::Apostrophe; break;
        case '"': k = CharClass::Quote; break;
        case '(': k = CharClass::RoundOpen; break;
        case '*': k = CharClass::Star; break;
        case ';': k = CharClass::Semicolon; break;
        case '/': k = CharClass::Slash; break;
        case ':': k = CharClass::Colon; break;
        case '<': k = CharClass::Less; break;
        case '>': k = CharClass::Greater; break;
        case '.': k = CharClass::Dot; break;
        case '@': k = CharClass::At; break;
        case ')':
        case '[':
        case ']':
        case '^':
        case '+':
        case '-':
        case ',':
        case '=': k = CharClass::OneSymbol; break;
        case '{':
        case '}': k = CharClass::Brace; break;
        default: break;
      }
    }
    t[static_cast<size_t>(c)] = k;
  }
  return t;
}
constexpr std::array<CharClass, 256> kClass = MakeClasses();

// Upper and lower case get the same value, 1 to 26, which makes both the sum and the comparison of
// words ignore case. The underscore's 31 equals no letter; digits and other bytes stay 0.
constexpr std::array<uint8_t, 256> MakeHashes() {
  std::array<uint8_t, 256> t{};
  for (int c = 'A'; c <= 'Z'; ++c) t[static_cast<size_t>(c)] = static_cast<uint8_t>(c - 'A' + 1);
  for (int c = 'a'; c <= 'z'; ++c) t[static_cast<size_t>(c)] = static_cast<uint8_t>(c - 'a' + 1);
  t['_'] = 31;
  return t;
}
constexpr std::array<uint8_t, 256> kHash = MakeHashes();

constexpr bool IsLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
constexpr bool IsIdent(unsigned char c) { return IsLetter(c) || (c >= '0' && c <= '9') || c == '_'; }
constexpr bool IsSpaceByte(unsigned char c) { return kClass[c] == CharClass::Space; }
constexpr bool IsLineEnd(unsigned char c) { return c == 10 || c == 13; }

// What a reserved word does beyond being one.
enum WordRole : uint8_t {
  // The roles are bits, since a word can have two: "Automated" is reserved only in a property
  // declaration and also ends it.
  kPlain = 0,
  kPropertyOnly = 1,  // reserved only in a property declaration
  kResets = 2,        // back to the normal state
  kAsmWord = 4,
  kPropertyWord = 8,
  kVisibility = 16,   // back to normal when it leads its line
};

struct Word {
  std::string_view text;
  uint8_t role;
};

// The reserved words in the order of their hash values.
constexpr std::array<Word, TZOFHighlighter::kReservedWordCount> kWords{{
    {"If", kPlain}, {"Do", kPlain}, {"And", kPlain}, {"As", kPlain}, {"Of", kPlain},
    {"End", kResets}, {"In", kPlain}, {"Far", kPlain}, {"Cdecl", kPlain}, {"call", kPlain},
    {"Label", kPlain}, {"Mod", kPlain}, {"File", kPlain}, {"Or", kPlain}, {"Asm", kAsmWord},
    {"Free", kPlain}, {"Nil", kPlain}, {"To", kPlain}, {"Div", kPlain}, {"Begin", kPlain},
    {"Near", kPlain}, {"For", kPlain}, {"Shl", kPlain}, {"Packed", kPlain}, {"Else", kPlain},
    {"Var", kPlain}, {"Set", kPlain}, {"Shr", kPlain}, {"Then", kPlain}, {"DoIt", kPlain},
    {"Not", kPlain}, {"Create", kPlain}, {"Class", kPlain}, {"Object", kPlain}, {"Index", kPropertyOnly},
    {"Out", kPlain}, {"Goto", kPlain}, {"While", kPlain}, {"Xor", kPlain}, {"exit", kPlain},
    {"FreeAll", kPlain}, {"With", kPlain}, {"Dispid", kPlain}, {"Public", kVisibility}, {"Record", kPlain},
    {"Array", kPlain}, {"Try", kPlain}, {"Inline", kPlain}, {"Unit", kPlain}, {"Uses", kPlain},
    {"Repeat", kPlain}, {"Type", kPlain}, {"Default", kPlain}, {"Dynamic", kPlain}, {"Message", kPlain},
    {"Stdcall", kPlain}, {"Const", kPlain}, {"Except", kPlain}, {"Write", kPropertyOnly}, {"Until", kPlain},
    {"Finally", kPlain}, {"Stored", kPropertyOnly}, {"Interface", kPlain}, {"Abstract", kPlain},
    {"Forward", kPlain}, {"Library", kPlain}, {"String", kPlain}, {"Program", kPlain}, {"Downto", kPlain},
    {"Private", kVisibility}, {"overload", kPlain}, {"Inherited", kPlain}, {"Assembler", kPlain},
    {"Readonly", kPropertyOnly}, {"Absolute", kPlain}, {"Published", kVisibility}, {"Override", kPlain},
    {"Threadvar", kPlain}, {"Export", kPlain}, {"Nodefault", kPropertyOnly}, {"External", kPlain},
    {"Automated", static_cast<uint8_t>(kPropertyOnly | kResets)}, {"Register", kPlain}, {"Function", kResets},
    {"Virtual", kPlain}, {"Procedure", kResets}, {"Protected", kVisibility}, {"CreateTool", kPlain},
    {"Exports", kPlain}, {"CreateElement", kPlain}, {"Dispinterface", kPlain}, {"Reintroduce", kPlain},
    {"Property", kPropertyWord}, {"Finalization", kPlain}, {"Writeonly", kPropertyOnly}, {"Destructor", kPlain},
    {"Constructor", kPlain}, {"Implementation", kPlain}, {"Initialization", kPlain}, {"Resourcestring", kPlain},
    {"Stringresource", kPlain},
}};

// "If" is 9 + 6 = 15; "Do" and "And" both come to 19 and so share a bucket.
constexpr int HashOf(std::string_view w) {
  int h = 0;
  for (char c : w) h += kHash[static_cast<unsigned char>(c)];
  return h;
}

// Per hash value the first word and how many share it: one sum over the
// letters and a few comparisons find a word.
struct Buckets {
  std::array<uint8_t, TZOFHighlighter::kHashLimit> first{};
  std::array<uint8_t, TZOFHighlighter::kHashLimit> count{};
};

// Storing the first index and a count is enough only because equal sums stand side by side: for 19
// the first is 1 ("Do") and the count 2. The indexes are bytes, so the table may not grow beyond
// 256 words.
constexpr Buckets MakeBuckets() {
  Buckets b{};
  for (size_t i = 0; i < kWords.size(); ++i) {
    const int h = HashOf(kWords[i].text);
    if (b.count[static_cast<size_t>(h)] == 0) b.first[static_cast<size_t>(h)] = static_cast<uint8_t>(i);
    ++b.count[static_cast<size_t>(h)];
  }
  return b;
}
constexpr Buckets kBuckets = MakeBuckets();

// The words of one hash value stand together in the table.
constexpr bool BucketsContiguous() {
  for (size_t i = 1; i < kWords.size(); ++i)
    if (HashOf(kWords[i].text) < HashOf(kWords[i - 1].text)) return false;
  // With the sums in rising order the last is the largest, so this single test keeps every sum
  // inside the bucket arrays.
  return HashOf(kWords.back().text) < TZOFHighlighter::kHashLimit;
}
// A new word has to go where its sum puts it, and kReservedWordCount must grow with it. "Case", at
// 28, would stand after "Cdecl" (27), next to "call" (28).
static_assert(BucketsContiguous(), "the reserved words must be in hash order");

constexpr std::array<std::string_view, TZOFHighlighter::kReservedWordCount> MakeWordList() {
  std::array<std::string_view, TZOFHighlighter::kReservedWordCount> out{};
  for (size_t i = 0; i < kWords.size(); ++i) out[i] = kWords[i].text;
  return out;
}
constexpr std::array<std::string_view, TZOFHighlighter::kReservedWordCount> kWordList = MakeWordList();

// The length of the UTF-8 character starting with a byte of 128 or more:
// its continuation bytes as far as they go; a stray byte alone.
size_t Utf8Length(std::string_view s, size_t at) {
  const auto lead = static_cast<unsigned char>(s[at]);
  size_t want = 1;
  // Bytes that cannot lead a character, such as a continuation byte, 0xC0 or 0xF5, keep the length
  // 1.
  if (lead >= 0xC2 && lead <= 0xDF) want = 2;
  else if (lead >= 0xE0 && lead <= 0xEF) want = 3;
  else if (lead >= 0xF0 && lead <= 0xF4) want = 4;
  // Starts at 1, so the scanner moves on even when a character is cut off: 0xC5 0xBE gives 2, but
  // 0xC5 at the end of the line gives 1.
  size_t n = 1;
  while (n < want && at + n < s.size() && (static_cast<unsigned char>(s[at + n]) & 0xC0) == 0x80) ++n;
  return n;
}

}  // namespace

// A name's position in this list is its attribute index.
TZOFHighlighter::TZOFHighlighter() {
  constexpr std::string_view names[kAttributeCount] = {"assembler", "comment", "identifier", "number",
                                                       "reserved word", "space", "String", "symbol"};
  for (int i = 0; i < kAttributeCount; ++i) attributes_[static_cast<size_t>(i)].Name = names[i];
  attributes_[kCommentAttributes].Style = kFontItalic;
  attributes_[kKeyAttributes].Style = kFontBold;
}

bool TZOFHighlighter::IsIdentChar(unsigned char c) { return IsIdent(c); }
int TZOFHighlighter::HashValue(unsigned char c) { return kHash[c]; }
// The sum IdentOrKey would form: it stops at the first character that is no letter, so "DoIt2"
// gives 48, the same as "DoIt".
int TZOFHighlighter::WordHash(std::string_view word) {
  int h = 0;
  for (char c : word) {
    if (!IsLetter(static_cast<unsigned char>(c))) break;
    h += kHash[static_cast<unsigned char>(c)];
  }
  return h;
}
const std::array<std::string_view, TZOFHighlighter::kReservedWordCount>& TZOFHighlighter::ReservedWords() {
  return kWordList;
}

// Null says that no set has this index, as for the -1 of a null token or the lexer's plain style.
HighlighterAttributes* TZOFHighlighter::Attribute(int index) {
  return index >= 0 && index < kAttributeCount ? &attributes_[static_cast<size_t>(index)] : nullptr;
}
const HighlighterAttributes* TZOFHighlighter::Attribute(int index) const {
  return index >= 0 && index < kAttributeCount ? &attributes_[static_cast<size_t>(index)] : nullptr;
}

// Unknown characters are drawn as symbols. Null has no set, and its -1 must not be used as an
// array index.
int TZOFHighlighter::AttributeIndexOf(ZofTokenKind kind) {
  switch (kind) {
    case ZofTokenKind::Asm: return kAsmAttributes;
    case ZofTokenKind::Comment: return kCommentAttributes;
    case ZofTokenKind::Identifier: return kIdentifierAttributes;
    case ZofTokenKind::Key: return kKeyAttributes;
    case ZofTokenKind::Number: return kNumberAttributes;
    case ZofTokenKind::Space: return kSpaceAttributes;
    case ZofTokenKind::String: return kStringAttributes;
    case ZofTokenKind::Symbol:
    case ZofTokenKind::Unknown: return kSymbolAttributes;
    case ZofTokenKind::Null: return -1;
  }
  return -1;
}

// In an asm block, words, numbers, strings and symbols all count as Asm, while blanks and comments
// keep their kind. The word "Asm" itself stays a key through asmStart_. The closing "End" does
// too, as it has already set range_ back when it is asked for: "asm mov end" gives Key, Asm, Key
// with blanks between.
ZofTokenKind TZOFHighlighter::GetTokenKind() const {
  if (range_ == ZofRange::Asm && !asmStart_ && kind_ != ZofTokenKind::Null && kind_ != ZofTokenKind::Comment &&
      kind_ != ZofTokenKind::Space)
    return ZofTokenKind::Asm;
  return kind_;
}

const HighlighterAttributes* TZOFHighlighter::GetTokenAttribute() const {
  return Attribute(AttributeIndexOf(GetTokenKind()));
}

// Positions are byte offsets in the line. For a null token the colours and style stay as
// ZofTokenDetails sets them up.
ZofTokenDetails TZOFHighlighter::GetTokenDetails() const {
  ZofTokenDetails d;
  d.Pos = start_;
  d.Length = run_ - start_;
  d.Kind = GetTokenKind();
  if (const HighlighterAttributes* a = GetTokenAttribute()) {
    d.Background = a->Background;
    d.Foreground = a->Foreground;
    d.Style = a->Style;
  }
  return d;
}

// Scans the first token at once, so a caller reads the token before calling Next. range_ is left
// alone on purpose: it is what the line before ended in.
void TZOFHighlighter::SetLine(std::string_view line) {
  line_ = line;
  run_ = 0;
  atLineStart_ = true;
  Next();
}

// asmStart_ is cleared before Scan, which may set it for the new token. atLineStart_ is cleared
// after it, so the token being scanned still knows that it leads the line; blanks leave it set,
// and an indented "*" or ";" still counts as first.
void TZOFHighlighter::Next() {
  asmStart_ = false;
  start_ = run_;
  Scan();
  if (kind_ != ZofTokenKind::Space && kind_ != ZofTokenKind::Null) atLineStart_ = false;
}

// Where the text of the line ends: before its line end, or at its end.
size_t TZOFHighlighter::ContentEnd(size_t from) const {
  size_t p = from;
  while (p < line_.size() && !IsLineEnd(static_cast<unsigned char>(line_[p]))) ++p;
  return p;
}

// Expects run_ inside the line. A carriage return with its line feed is one token, and a run of
// blanks stops before either.
void TZOFHighlighter::SpaceOrLineEnd() {
  const auto c = static_cast<unsigned char>(line_[run_]);
  kind_ = ZofTokenKind::Space;
  if (c == 10) {
    ++run_;
  } else if (c == 13) {
    ++run_;
    if (run_ < line_.size() && line_[run_] == '\n') ++run_;
  } else {
    while (run_ < line_.size() && IsSpaceByte(static_cast<unsigned char>(line_[run_]))) ++run_;
  }
}

// The rest of a "(*" comment on this line, from run_.
void TZOFHighlighter::ParenComment() {
  kind_ = ZofTokenKind::Comment;
  // Only as far as the comment goes: a long line with many comments is
  // still read once.
  const size_t size = line_.size();
  // Scan has already stepped over the opening "(*", so its star cannot close the comment: "(*)"
  // stays open.
  size_t p = run_;
  for (; p < size && !IsLineEnd(static_cast<unsigned char>(line_[p])); ++p) {
    if (line_[p] == '*' && p + 1 < size && line_[p + 1] == ')') {
      run_ = p + 2;
      // A comment opened inside an asm block leads back into it; the two comment states exist to
      // remember this.
      range_ = range_ == ZofRange::ParenCommentAsm ? ZofRange::Asm : ZofRange::Normal;
      return;
    }
  }
  // Not closed on this line: range_ stays as it is, and the next line goes on as comment.
  run_ = p;
}

// A string from its opening quote at run_ up to and including the closing
// one, or to the end of the line.
void TZOFHighlighter::QuotedString(char quote) {
  kind_ = ZofTokenKind::String;
  const size_t size = line_.size();
  size_t p = run_ + 1;
  while (p < size && line_[p] != quote && !IsLineEnd(static_cast<unsigned char>(line_[p]))) ++p;
  // An unclosed string ends with its line and leaves no state behind. A doubled quote is not
  // treated specially: 'it''s' comes out as two strings side by side.
  run_ = p < size && line_[p] == quote ? p + 1 : p;
}

// A line inside a star comment: all of it, unless its first character
// after blanks is "*", which ends the comment.
void TZOFHighlighter::StarCommentLine() {
  kind_ = ZofTokenKind::Comment;
  size_t p = run_;
  while (p < line_.size() && IsSpaceByte(static_cast<unsigned char>(line_[p]))) ++p;
  // The closing token takes in the blanks and the star, and what follows is scanned as code: "  *
  // x" ends the comment and then gives a blank and the identifier x. A star further along, as in
  // "a * b", leaves the whole line a comment.
  if (atLineStart_ && p < line_.size() && line_[p] == '*') {
    run_ = p + 1;
    range_ = range_ == ZofRange::StarCommentAsm ? ZofRange::Asm : ZofRange::Normal;
    return;
  }
  run_ = ContentEnd(run_);
}

void TZOFHighlighter::Scan() {
  // run_ stays at the end, so further calls of Next keep giving Null.
  if (run_ >= line_.size()) {
    kind_ = ZofTokenKind::Null;
    return;
  }
  const auto c = static_cast<unsigned char>(line_[run_]);
  const CharClass cls = kClass[c];
  const bool lineEnd = cls == CharClass::LineFeed || cls == CharClass::Return;
  // Line ends are kept out of comments: they go through the switch as blanks, without a change to
  // range_.
  if (!lineEnd) {
    if (range_ == ZofRange::ParenComment || range_ == ZofRange::ParenCommentAsm) {
      ParenComment();
      return;
    }
    if (range_ == ZofRange::StarComment || range_ == ZofRange::StarCommentAsm) {
      StarCommentLine();
      return;
    }
  }
  const size_t size = line_.size();
  // At the end of the line this is NUL, which fits none of the two-character tokens below.
  const char next = run_ + 1 < size ? line_[run_ + 1] : '\0';
  // A token of n characters; a comment to the end of the line.
  auto take = [this](ZofTokenKind kind, size_t n) {
    kind_ = kind;
    run_ += n;
  };
  auto restOfLine = [this] {
    kind_ = ZofTokenKind::Comment;
    run_ = ContentEnd(run_);
  };
  switch (cls) {
    case CharClass::LineFeed:
    case CharClass::Return:
    case CharClass::Space: SpaceOrLineEnd(); return;
    case CharClass::Letter: IdentOrKey(); return;
    case CharClass::Digit:
      kind_ = ZofTokenKind::Number;
      ++run_;
      while (run_ < size) {
        const char d = line_[run_];
        // A dot belongs to the number unless another follows: "1..5" gives 1, "..", 5, while
        // "1.5e3" is one token. A sign is not taken, so "1e-3" gives "1e", "-", "3".
        if (d == '.') {
          if (run_ + 1 < size && line_[run_ + 1] == '.') break;
        } else if (!(d >= '0' && d <= '9') && d != 'e' && d != 'E') {
          break;
        }
        ++run_;
      }
      return;
    case CharClass::Apostrophe:
      // "'''" opens a string at its third apostrophe.
      if (next == '\'' && run_ + 2 < size && line_[run_ + 2] == '\'') run_ += 2;
      // start_ still marks the first apostrophe, so the token covers all three and the text up to
      // the closing one.
      QuotedString('\'');
      return;
    case CharClass::Quote: QuotedString('"'); return;
    case CharClass::RoundOpen:
      if (next == '*') {
        range_ = range_ == ZofRange::Asm ? ZofRange::ParenCommentAsm : ZofRange::ParenComment;
        run_ += 2;
        ParenComment();
        return;
      }
      // "(." is one symbol, as is ".)" further down; these are Pascal's other spelling of square
      // brackets.
      take(ZofTokenKind::Symbol, next == '.' ? 2 : 1);
      return;
    case CharClass::Star:
      if (!atLineStart_) {
        take(ZofTokenKind::Symbol, 1);
        return;
      }
      // Opens a comment that runs over the following lines until one begins with "*". Behind other
      // text on its line a star is just a symbol.
      range_ = range_ == ZofRange::Asm ? ZofRange::StarCommentAsm : ZofRange::StarComment;
      restOfLine();
      return;
    case CharClass::Semicolon:
      // Leading a line, a semicolon makes the rest of it a comment but sets no state, so the next
      // line is code again.
      if (atLineStart_) restOfLine();
      else take(ZofTokenKind::Symbol, 1);
      return;
    case CharClass::Slash:
      if (next == '/') restOfLine();
      else take(ZofTokenKind::Symbol, 1);
      return;
    case CharClass::Colon:
    case CharClass::Greater: take(ZofTokenKind::Symbol, next == '=' ? 2 : 1); return;
    // "<=" and "<>" are one token each; ">" joins only with "=", so "><" gives two.
    case CharClass::Less: take(ZofTokenKind::Symbol, next == '=' || next == '>' ? 2 : 1); return;
    case CharClass::Dot: take(ZofTokenKind::Symbol, next == ')' || next == '.' ? 2 : 1); return;
    case CharClass::At: take(ZofTokenKind::Symbol, next == '@' ? 2 : 1); return;
    case CharClass::OneSymbol:
    case CharClass::Symbol: take(ZofTokenKind::Symbol, 1); return;
    // Braces are drawn like reserved words and, unlike in Pascal, open no comment.
    case CharClass::Brace: take(ZofTokenKind::Key, 1); return;
    case CharClass::Unknown: take(ZofTokenKind::Unknown, 1); return;
    // Takes the whole character, so a token never splits one. Identifiers hold only ASCII, so an
    // accented letter ends the name before it.
    case CharClass::HighByte: take(ZofTokenKind::Unknown, Utf8Length(line_, run_)); return;
  }
}

void TZOFHighlighter::IdentOrKey() {
  const size_t size = line_.size();
  size_t p = run_;
  int hash = 0;
  while (p < size && IsLetter(static_cast<unsigned char>(line_[p]))) hash += kHash[static_cast<unsigned char>(line_[p++])];
  // One digit or underscore after the letters counts in the comparison,
  // so "DoIt2" is no reserved word.
  if (p < size && (line_[p] == '_' || (line_[p] >= '0' && line_[p] <= '9'))) ++p;
  // Includes the one digit or underscore taken above; its hash value equals no letter's, so the
  // comparison below fails on it.
  const size_t length = p - run_;
  kind_ = ZofTokenKind::Identifier;
  // Long names can sum to more than the bucket arrays hold; they are identifiers without a lookup.
  if (hash < kHashLimit) {
    const size_t first = kBuckets.first[static_cast<size_t>(hash)];
    const size_t count = kBuckets.count[static_cast<size_t>(hash)];
    for (size_t i = first; i < first + count; ++i) {
      const Word& w = kWords[i];
      // An equal sum is not enough: "Od" has the sum and length of "Do" and is rejected only
      // letter by letter. Comparing hash values makes "BEGIN" match "Begin".
      if (w.text.size() != length) continue;
      bool same = true;
      for (size_t k = 0; k < length && same; ++k)
        same = kHash[static_cast<unsigned char>(line_[run_ + k])] == kHash[static_cast<unsigned char>(w.text[k])];
      if (!same) continue;
      // Outside a property declaration such a word is a plain name, so a variable may be called
      // Index.
      if ((w.role & kPropertyOnly) && range_ != ZofRange::Property) break;
      kind_ = ZofTokenKind::Key;
      // Any asm block or property declaration ends here, before GetTokenKind is asked about this
      // token, which is why "End" shows as a key.
      if (w.role & kResets) range_ = ZofRange::Normal;
      if (w.role & kAsmWord) {
        range_ = ZofRange::Asm;
        asmStart_ = true;
      }
      // Lasts beyond the line, until a resetting word, "Asm", a comment in "(*" or star form, or a
      // visibility word at the start of a line changes the range.
      if (w.role & kPropertyWord) range_ = ZofRange::Property;
      // atLineStart_ still describes this token, as Next clears it only after the scan. "Public"
      // behind another word leaves the range as it is.
      if ((w.role & kVisibility) && atLineStart_) range_ = ZofRange::Normal;
      break;
    }
  }
  while (p < size && IsIdent(static_cast<unsigned char>(line_[p]))) ++p;
  // Behind the whole name, including what the lookup did not compare. After a reserved word
  // nothing is left to skip, since a digit or underscore would have spoiled the match.
  run_ = p;
}

// Clears every set first, so styles from the constructor or a caller do not survive, and then
// gives four sets their own look. A lexer already showing text needs ApplyAttributes afterwards to
// take the change.
void SetScriptEditorColours(TZOFHighlighter& h) {
  for (int i = 0; i < h.AttrCount(); ++i) {
    HighlighterAttributes* a = h.Attribute(i);
    a->Background = kDefaultColour;
    a->Foreground = kDefaultColour;
    a->Style = 0;
  }
  h.CommentAttributes().Foreground = 0x808080;  // grey
  h.CommentAttributes().Style = kFontItalic;
  h.KeyAttributes().Style = kFontBold;
  // Red is the low byte here, the reverse of the usual web notation; ColourOf in the lexer reads
  // it the same way.
  h.StringAttributes().Foreground = 0x0000FF;  // red
  h.SymbolAttributes().Foreground = 0x800000;  // navy
}

}  // namespace sulka
