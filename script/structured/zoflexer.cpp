/*
 * Cuts program lines into tokens, one per call, with a memory of one token that can be pushed
 * back. NextToken() either repeats that token or scans a new one: blanks, comments and divider
 * directives are skipped first, then the character found decides between literal, word and symbol.
 * Lines count from 0 and positions from 1, in characters rather than bytes, since the current line
 * is kept decoded. Directives change the dividers in mid-text, so the same characters can be read
 * differently before and after one.
 */
#include "script/structured/zoflexer.h"
#include "core/elements/classbuilder.h"

#include <array>

#include <fmt/format.h>

#include "core/base/text.h"
#include "platform/ui.h"
#include "script/structured/zoferrors.h"

namespace sulka {

SULKA_DEFINE_CLASS(TPreCompiler, "T_ZofPreCompiler") {}

namespace {

// Entry i is the text of token code i. Scan() and ScanSymbol() return the index they find as the
// code, so the order must stay in step with zoftok, with the keywords in front.
constexpr std::array<std::string_view, 58> kTokenTexts = {
    "PROGRAM", "FUNCTION", "PROCEDURE", "BEGIN", "IF",     "CASE",  "WHILE", "REPEAT", "FOR",    "TRY",
    "END",     "THEN",     "ELSE",      "OF",    "DO",     "TO",    "DOWNTO", "UNTIL", "OR",     "VAR",
    "AND",     "NOT",      "MOD",       "DIV",   "NIL",    "INTEGER", "FLOAT", "CHAR", "BOOLEAN", "TRUE",
    "FALSE",   "STRING",   ".",         ",",     ";",      "=",     "+",     "-",      "*",      "/",
    "[",       "]",        "(",         ")",     ":",      "<",     ">",     "\"",     "'",      "<=",
    ">=",      "<>",       ":=",        "\\",    "\\\\",   "[",     "\\\\[", " "};

constexpr int kLastKeyword = zoftok::String;
constexpr int kFirstSymbol = zoftok::Dot;
// The constructor marks first characters up to this entry. The comparison and assignment symbols
// after it begin with "<", ">" or ":", which are marked by then, and dividers are marked
// separately.
constexpr int kLastPlainSymbol = zoftok::SingleQuote;

// Progress and pending messages at most this often while scanning.
constexpr auto kProgressEvery = std::chrono::milliseconds(100);

// ASCII letters only. Other letters can stand in string literals and comments, but elsewhere
// ScanSymbol() refuses them.
bool IsLetter(char32_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(char32_t c) { return c >= '0' && c <= '9'; }
bool IsIdentChar(char32_t c) { return IsLetter(c) || IsDigit(c) || c == '_'; }
bool IsBlank(char32_t c) { return c == ' ' || c == '\t'; }
char32_t Upper(char32_t c) { return c >= 'a' && c <= 'z' ? c - 32 : c; }

// Program texts are mostly ASCII: its characters are copied directly.
std::string ToUtf8(std::u32string_view t) {
  std::string s;
  s.reserve(t.size());
  for (char32_t c : t) {
    if (c < 0x80) s.push_back(static_cast<char>(c));
    else Utf8Append(s, c);
  }
  return s;
}

// One entry per character, so that a position in the line means the same whatever the characters'
// length in UTF-8. Utf8Next moves pos on by itself.
std::u32string ToChars(std::string_view s) {
  std::u32string t;
  t.reserve(s.size());
  for (size_t pos = 0; pos < s.size();) {
    const auto byte = static_cast<unsigned char>(s[pos]);
    if (byte < 0x80) {
      t.push_back(byte);
      ++pos;
    } else {
      t.push_back(Utf8Next(s, pos));
    }
  }
  return t;
}

}  // namespace

// A code outside the table gives an empty text instead of a fault.
std::string_view ZofTokenText(int code) {
  if (code < 0 || code >= static_cast<int>(kTokenTexts.size())) return {};
  return kTokenTexts[static_cast<size_t>(code)];
}

bool IsZofDividerChar(char32_t c) {
  switch (c) {
    case '!': case '#': case '$': case '%': case '&': case '?': case '@': case '\\': case '^': case '|': case '~':
      return true;
    default:
      return false;
  }
}

TPreCompiler::TPreCompiler() {
  for (int i = kFirstSymbol; i <= kLastPlainSymbol; ++i)
    symbolStart_.set(static_cast<unsigned char>(kTokenTexts[static_cast<size_t>(i)][0]));
  symbolStart_.set(static_cast<size_t>(elementDivider_[0]));
  symbolStart_.set(static_cast<size_t>(ownerDivider_[0]));
  lastProgress_ = std::chrono::steady_clock::now();
}

// Starts a new text from its first character and drops a pushed-back token. The dividers keep
// their current values.
void TPreCompiler::SetLines(const std::vector<std::string>& lines) {
  lines_ = lines;
  line_ = 0;
  pos_ = 1;
  realLine_ = 0;
  realPos_ = 1;
  pushedBack_ = false;
  TakeLine();
}

// Past the last line the buffer is empty, so its length is 0 and CurrentChar() gives 0.
void TPreCompiler::TakeLine() {
  if (line_ >= 0 && line_ < LineCount()) cur_ = ToChars(lines_[static_cast<size_t>(line_)]);
  else cur_.clear();
}

// Changes the line only: the position and a pushed-back token stay as they are, and a line out of
// range is ignored.
void TPreCompiler::SetLine(int line) {
  if (line < 0 || line >= LineCount()) return;
  line_ = line;
  TakeLine();
}

void TPreCompiler::Rewind(int line, int pos) {
  // The current line is kept as characters: rewinding within it (every
  // simple statement does) must not convert it again.
  if (line != line_ && line >= 0 && line <= LineCount()) {
    // A line equal to the line count is accepted as well: it is the end of the text, and a token
    // read there can be returned to.
    line_ = line;
    TakeLine();
  }
  pos_ = pos;
  // A token held back belongs to the place just left and would otherwise be delivered first.
  ClearPushBack();
}

void TPreCompiler::NextLine() {
  pos_ = 1;
  ++line_;
  TakeLine();
}

// Only a flag is set; the position stays behind the token. CurrentChar() therefore still shows
// what follows it, and a second PushBack() in a row has no further effect.
void TPreCompiler::PushBack() { pushedBack_ = true; }

char32_t TPreCompiler::CurrentChar() const { return pos_ >= 1 && pos_ <= Length() ? At(pos_) : 0; }

void TPreCompiler::Fail(int code, std::string_view extra, int pos) const {
  throw TCompilerError(code, extra, line_, pos);
}

// If fewer characters are left than what holds, the comparison is unequal, so a match cannot run
// over the end of the line.
bool TPreCompiler::StandsHere(const std::u32string& what) const {
  return !what.empty() && cur_.compare(static_cast<size_t>(pos_ - 1), what.size(), what) == 0;
}

void TPreCompiler::SetOwnerDivider(std::string_view value) {
  SetDivider(ownerDivider_, ownerDividerText_, elementDivider_, value);
}

void TPreCompiler::SetElementDivider(std::string_view value) {
  SetDivider(elementDivider_, elementDividerText_, ownerDivider_, value);
}

void TPreCompiler::SetDivider(std::u32string& divider, std::string& text, const std::u32string& other,
                              std::string_view value) {
  // All tests come before the first change, so a refused value leaves the old divider in force.
  // The two dividers may not be equal, but one may begin with the other; ScanSymbol() then takes
  // the longer.
  const std::u32string chars = ToChars(value);
  if (chars.empty()) Fail(zoferr::kExpected, "identifikátor", pos_);
  if (chars == other) Fail(zoferr::kDividerClash, "", pos_);
  for (char32_t c : chars)
    if (!IsZofDividerChar(c)) Fail(zoferr::kBadDividerChar, ToUtf8(std::u32string(1, c)), pos_);
  // Divider characters are ASCII, and no other symbol begins with one.
  symbolStart_.reset(static_cast<size_t>(divider[0]));
  divider = chars;
  text = std::string(value);
  symbolStart_.set(static_cast<size_t>(divider[0]));
  // Both dividers may begin with the same character, and clearing the old one's mark would then
  // have removed the other's too.
  symbolStart_.set(static_cast<size_t>(other[0]));
}

// Searches from the current position over as many lines as needed, and the first closing mark ends
// the comment, so comments do not nest. One without a closing mark runs to the end of the text and
// raises no fault. With "*)" found at index 4, the position becomes 4 + 2 + 1 = 7, the character
// after it.
void TPreCompiler::SkipComment(std::u32string_view closing) {
  while (line_ < LineCount()) {
    const size_t at = std::u32string_view(cur_).find(closing, static_cast<size_t>(pos_ - 1));
    if (at != std::u32string_view::npos) {
      pos_ = static_cast<int>(at + closing.size()) + 1;
      return;
    }
    NextLine();
  }
}

void TPreCompiler::Directive() {
  // pos_ stands on "{", followed by "$".
  const int name = pos_ + 2;
  // Characters from the name to the end of the line, both included; it keeps the comparison inside
  // the line.
  const int rest = Length() - name + 1;
  auto reads = [&](std::u32string_view word) {
    if (rest < static_cast<int>(word.size())) return false;
    for (size_t i = 0; i < word.size(); ++i)
      if (Upper(At(name + static_cast<int>(i))) != word[i]) return false;
    return true;
  };
  bool element = false;
  int q = name;
  if (reads(U"ELEMENTDIVIDER")) {
    element = true;
    // The length of the word just matched. In "{$OWNERDIVIDER #}" the name starts at 3, so q
    // becomes 3 + 12 = 15, the blank is skipped and the value is the "#" at 16.
    q += 14;
  } else if (reads(U"OWNERDIVIDER")) {
    q += 12;
  } else {
    Fail(zoferr::kExpected, "identifikátor", name);
  }
  while (q <= Length() && IsBlank(At(q))) ++q;
  if (q > Length()) Fail(zoferr::kExpected, "identifikátor", q);
  if (!IsZofDividerChar(At(q))) Fail(zoferr::kBadDividerChar, ToUtf8(std::u32string(1, At(q))), q);
  // The value runs to the next blank, "}" or end of line. What follows it is skipped as comment by
  // SkipBlanks().
  int end = q;
  while (end <= Length() && !IsBlank(At(end)) && At(end) != '}') ++end;
  const std::string value = ToUtf8(std::u32string_view(cur_).substr(static_cast<size_t>(q - 1),
                                                                       static_cast<size_t>(end - q)));
  const int was = pos_;
  // The setters report faults at the current position, so it stands on the value while they run
  // and then returns to "{", where SkipBlanks() carries on.
  pos_ = q;
  if (element) SetElementDivider(value);
  else SetOwnerDivider(value);
  pos_ = was;
}

void TPreCompiler::SkipBlanks() {
  while (line_ < LineCount()) {
    // Also true of an empty line, so blank lines are passed here.
    if (pos_ > Length()) {
      NextLine();
      continue;
    }
    const char32_t c = At(pos_);
    const char32_t next = pos_ < Length() ? At(pos_ + 1) : 0;
    if (IsBlank(c)) {
      ++pos_;
    } else if (c == '(' && next == '*') {
      // Both characters are passed before the search, so the star of "(*)" cannot also serve as
      // the start of the closing mark.
      pos_ += 2;
      SkipComment(U"*)");
    } else if (c == '/' && next == '/') {
      NextLine();
    } else if (c == '{') {
      // A directive is carried out first and then skipped like any other comment in braces.
      if (next == '$') Directive();
      ++pos_;
      SkipComment(U"}");
    } else {
      break;
    }
  }
  // The start of the coming token, which faults and Rewind() refer to.
  realLine_ = line_;
  realPos_ = pos_;
  Progress();
}

void TPreCompiler::Progress() {
  // The clock is read every few hundred tokens only.
  if ((++progressTicks_ & 255u) != 0) return;
  const auto now = std::chrono::steady_clock::now();
  if (now - lastProgress_ < kProgressEvery) return;
  lastProgress_ = now;
  SetProgress(line_);
  ProgressText(fmt::format("Line no.{}", line_));
  // Messages are handled in the middle of a scan, between the skipped blanks and the token itself.
  MessagePump().ProcessMessages();
}

int TPreCompiler::NextToken(std::string& text) {
  // The repeated token needs no new position: nothing was scanned since, so the real line and
  // position still describe it.
  if (pushedBack_) {
    pushedBack_ = false;
    text = lastText_;
    return lastKind_;
  }
  const int code = Scan(text);
  lastText_ = text;
  lastKind_ = code;
  return code;
}

int TPreCompiler::Scan(std::string& text) {
  SkipBlanks();
  text.clear();
  if (line_ >= LineCount()) return zoftok::EndOfText;
  const int start = pos_;
  const char32_t c = At(pos_);
  // The end is the position after the token's last character; the lexer moves there.
  auto take = [&](int end) {
    text = ToUtf8(std::u32string_view(cur_).substr(static_cast<size_t>(start - 1), static_cast<size_t>(end - start)));
    pos_ = end;
  };
  if (c == '"' || c == '\'') {
    // As positions count from 1 and indexes from 0, index start is the character behind the
    // opening quote. For 'ab' at position 1 the closing quote is at index 3 and the token ends
    // before position 5, quotes included. The literal must close on its own line, and the other
    // kind of quote may stand inside.
    const size_t close = cur_.find(c, static_cast<size_t>(start));
    if (close == std::u32string::npos) Fail(zoferr::kOpenString, "", start);
    take(static_cast<int>(close) + 2);
    return zoftok::StringLiteral;
  }
  if (IsDigit(c)) {
    int p = start;
    bool isFloat = false;
    while (p <= Length() && IsDigit(At(p))) ++p;
    if (p <= Length() && At(p) == '.') {
      ++p;
      // A dot directly behind digits must lead to another digit, so "1." is a fault and not a
      // number followed by a dot.
      if (p > Length() || !IsDigit(At(p))) Fail(zoferr::kExpected, "celé číslo", p);
      while (p <= Length() && IsDigit(At(p))) ++p;
      isFloat = true;
    }
    // An "e" directly behind a number is taken as an exponent: 2e5 is a Float, while 2end is a
    // fault and not 2 followed by END.
    if (p <= Length() && (At(p) == 'e' || At(p) == 'E')) {
      ++p;
      if (p <= Length() && (At(p) == '+' || At(p) == '-')) ++p;
      if (p > Length() || !IsDigit(At(p))) Fail(zoferr::kExpected, "celé číslo", p);
      while (p <= Length() && IsDigit(At(p))) ++p;
      isFloat = true;
    }
    take(p);
    return isFloat ? zoftok::FloatLiteral : zoftok::IntegerLiteral;
  }
  if (IsLetter(c) || c == '_') {
    int p = start;
    while (p <= Length() && IsIdentChar(At(p))) ++p;
    take(p);
    // No keyword is longer than this, so longer words are identifiers without a search. The
    // upper-case copy serves the comparison; the text keeps its spelling.
    if (text.size() <= 10) {
      char up[11] = {};
      for (size_t i = 0; i < text.size(); ++i) up[i] = static_cast<char>(Upper(static_cast<char32_t>(text[i])));
      const std::string_view word(up, text.size());
      for (int i = 0; i <= kLastKeyword; ++i)
        if (word == kTokenTexts[static_cast<size_t>(i)]) return i;
    }
    return zoftok::Identifier;
  }
  // ScanSymbol() gives the code without moving; the length follows from the code, with dividers
  // counted in characters.
  int code = -1;
  int len = 1;
  ScanSymbol(code);
  if (code == zoftok::OwnerIndex) len = static_cast<int>(ownerDivider_.size()) + 1;
  else if (code == zoftok::OwnerDivider) len = static_cast<int>(ownerDivider_.size());
  else if (code == zoftok::ElementDivider) len = static_cast<int>(elementDivider_.size());
  else if (code == zoftok::Assign || code == zoftok::LessEqual || code == zoftok::GreaterEqual ||
           code == zoftok::NotEqual)
    len = 2;
  take(start + len);
  return code;
}

void TPreCompiler::ScanSymbol(int& code) {
  const char32_t c = At(pos_);
  // The range test must come first, since the set of start characters is indexed by the character
  // itself.
  if (c >= 128 || !symbolStart_.test(static_cast<size_t>(c))) Fail(zoferr::kSyntax, "", pos_);
  const bool ownerStart = c == ownerDivider_[0];
  const bool elementStart = c == elementDivider_[0];
  if (ownerStart || elementStart) {
    bool owner = false;
    bool element = false;
    if (ownerStart) {
      // Tested before the bare divider, which would match here too and leave the "[" to be read as
      // an index step of its own.
      if (StandsHere(ownerDivider_ + U"[")) {
        code = zoftok::OwnerIndex;
        return;
      }
      owner = StandsHere(ownerDivider_);
    }
    if (elementStart) element = StandsHere(elementDivider_);
    // With the dividers "\" and "\\", the text "\\" matches both and is read as the longer one,
    // not as two short ones. Equal lengths cannot occur here, as SetDivider() refuses equal
    // dividers.
    if (owner && element) code = ownerDivider_.size() > elementDivider_.size() ? zoftok::OwnerDivider
                                                                                : zoftok::ElementDivider;
    else if (owner) code = zoftok::OwnerDivider;
    else if (element) code = zoftok::ElementDivider;
    else Fail(zoferr::kSyntax, "", pos_);
    return;
  }
  const char32_t next = pos_ < Length() ? At(pos_ + 1) : 0;
  switch (c) {
    case ':': code = next == '=' ? zoftok::Assign : zoftok::Colon; return;
    case '>': code = next == '=' ? zoftok::GreaterEqual : zoftok::Greater; return;
    case '<': code = next == '=' ? zoftok::LessEqual : next == '>' ? zoftok::NotEqual : zoftok::Less; return;
    default: break;
  }
  // What remains is a symbol of one character, found by its text in the table. The entries behind
  // RParen were dealt with above or, for quotes, in Scan().
  for (int i = kFirstSymbol; i <= zoftok::RParen; ++i)
    if (kTokenTexts[static_cast<size_t>(i)][0] == static_cast<char>(c)) {
      code = i;
      return;
    }
  Fail(zoferr::kSyntax, "", pos_);
}

}  // namespace sulka
