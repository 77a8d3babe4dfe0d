/*
 * Compiles a condition or expression text into a tree of operator elements by splitting the text
 * again and again, without a token list. Compile looks outside quotes and parentheses for the last
 * operator of the loosest-binding group, makes it the node and compiles both sides; a text without
 * one goes to Operand, which handles constants, prefixes, functions and names. Errors leave as
 * SyntaxExcept with a character position in the whole text. The creators place the finished tree
 * in a tool's output, and CompileCondition hands it over as an owned condition.
 */
#include "script/condcompiler.h"
#include "core/elements/classbuilder.h"

#include <array>
#include <cmath>
#include <initializer_list>
#include <memory>

#include "core/base/strutil.h"
#include "core/base/text.h"
#include "script/operators.h"

namespace sulka {

SULKA_DEFINE_CLASS(TExpressionCreator, "T_CondCreator") {
  b.String<&TExpressionCreator::Command, &TExpressionCreator::Command>("Command");
  b.Object<TEntity, &TExpressionCreator::GetVars, &TExpressionCreator::SetVars>("Vars");
}

SULKA_DEFINE_CLASS(TCondCreator, "T_CondCreator") {}

namespace {

// The text being compiled, as code points: positions count characters.
using Text = std::u32string_view;

using NodePtr = Owned<TOperator>;

template <class T> Owned<T> New() { return MakeOwned<T>(); }

// The index of a word is its number in Keyword, in KeywordIndex and in the cases of Function, so
// inserting a word would shift all later ones. Index 0 stays empty because 0 means no keyword.
constexpr std::array<const char*, 44> kKeywords = {
    "",          "CONTAINSTEXT", "STARTSTEXT", "ENDSTEXT", "FINDTOLEVEL", "CLASS",     "ANCESTOR",  "EXISTSPROP",
    "ROUND",     "TRUNC",        "COS",        "SIN",      "ARCTAN",      "EXP",       "FRAC",      "LN",
    "SQR",       "SQRT",         "ODD",        "ABS",      "NOT",         "AND",       "OR",        "MOD",
    "DIV",       "<",            ">",          "=",        "<=",          ">=",        "<>",        "+",
    "-",         "*",            "/",          "TOBOOLEAN", "TOCHAR",     "TOBYTE",    "TOFLOAT",   "TOSTRING",
    "TOINTEGER", "IS",           "NIL",        ""};

// Ranges matter as well as values: Word takes kClass to kAbs and kToBoolean to kToInteger as
// functions, and Infix counts Mode from kContainsText.
enum Keyword {
  kContainsText = 1, kStartsText = 2, kEndsText = 3, kClass = 5, kAncestor = 6, kExistsProp = 7, kRound = 8,
  kAbs = 19, kNot = 20, kAnd = 21, kOr = 22, kMod = 23, kDiv = 24, kToBoolean = 35, kToInteger = 40, kIs = 41,
  kNil = 42
};

int KeywordIndex(std::string_view word) {
  const std::string up = AsciiUpperCase(word);
  for (int i = 1; i <= 42; ++i)
    if (up == kKeywords[static_cast<size_t>(i)]) return i;
  return 0;
}

// Letters are ASCII only, so a name with an accented letter outside quotes ends in a syntax error.
bool IsLetter(char32_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(char32_t c) { return c >= '0' && c <= '9'; }
// The dot belongs to a name, so a path such as A.B is read in one piece.
bool IsNameChar(char32_t c) { return IsLetter(c) || IsDigit(c) || c == '_' || c == '.'; }
char32_t UpperAscii(char32_t c) { return c >= 'a' && c <= 'z' ? c - 32 : c; }

// Character at a 1-based position.
char32_t At(Text t, int pos) { return t[static_cast<size_t>(pos - 1)]; }
int Length(Text t) { return static_cast<int>(t.size()); }
// The text from a 1-based position on (empty for 0).
Text From(Text t, int pos) { return pos <= 0 ? Text() : t.substr(static_cast<size_t>(pos - 1)); }

std::string ToUtf8(Text t) {
  std::string s;
  s.reserve(t.size());
  for (char32_t c : t) Utf8Append(s, c);
  return s;
}

std::u32string ToCodePoints(std::string_view s) {
  std::u32string t;
  t.reserve(s.size());
  // The loop has no step of its own: Utf8Next moves pos behind the character it reads.
  for (size_t pos = 0; pos < s.size();) t.push_back(Utf8Next(s, pos));
  return t;
}

bool BlankFrom(Text t, int pos) {
  // Position 0 means nothing is left, which counts as blank; callers can thus test the rest
  // without asking for the end first.
  if (pos <= 0) return true;
  for (int i = pos; i <= Length(t); ++i)
    if (At(t, i) != ' ') return false;
  return true;
}

// The tokenizer works on 1-based positions that it advances; 0 means the
// end was reached and nothing is left.
void SkipBlanks(Text t, int& pos) {
  if (pos <= 0) return;
  while (pos <= Length(t) && At(t, pos) == ' ') ++pos;
  if (pos > Length(t)) pos = 0;
}

// Returns a view into t, not a copy. When the first character after the blanks does not fit, the
// view is empty and pos stays on that character.
template <class Pred> Text ReadWhile(Text t, int& pos, Pred pred) {
  SkipBlanks(t, pos);
  if (pos == 0) return {};
  const int start = pos;
  while (pos <= Length(t) && pred(At(t, pos))) ++pos;
  const Text read = t.substr(static_cast<size_t>(start - 1), static_cast<size_t>(pos - start));
  if (pos > Length(t)) pos = 0;
  return read;
}

Text ReadName(Text t, int& pos) { return ReadWhile(t, pos, IsNameChar); }
Text ReadNumber(Text t, int& pos) { return ReadWhile(t, pos, [](char32_t c) { return IsDigit(c) || c == '.'; }); }

// From behind the opening quote up to the next quote; without a closing
// quote the text runs to the end.
Text ReadQuoted(Text t, int& pos) {
  SkipBlanks(t, pos);
  if (pos == 0) return {};
  // For 'AB' C read from position 1, start is 2, the closing quote is found at 4, the result is AB
  // and pos becomes 5.
  const int start = pos + 1;
  for (int i = start; i <= Length(t); ++i)
    if (At(t, i) == '\'') {
      pos = i + 1 > Length(t) ? 0 : i + 1;
      return t.substr(static_cast<size_t>(start - 1), static_cast<size_t>(i - start));
    }
  pos = 0;
  // When the opening quote is the last character, start lies one behind the text; substr accepts
  // that position and gives an empty view.
  return From(t, start);
}

class Compiler {
 public:
  explicit Compiler(TEntity* vars) : vars_(vars) {}

  // offset: how far the text's position 1 lies behind the start of the
  // whole text, so that every error points into the whole text.
  NodePtr Compile(Text t, int offset);

 private:
  struct Found {
    int start = 0;  // first character of the operator
    int len = 0;
    int pos = 0;  // behind the operator, 0 past the end
  };

  [[noreturn]] static void Fail(const char* message, int pos, int offset) {
    // The end mark 0 is passed on unshifted. Otherwise position 3 in a part with offset 5 is
    // reported as 8.
    throw SyntaxExcept(message, pos == 0 ? 0 : pos + offset);
  }

  // The text inside the parentheses that open at pos (after blanks),
  // counting nested ones; pos moves behind the closing one.
  static Text ReadParenthesized(Text t, int& pos, int offset);
  // Moves i over the quoted text or parenthesised group that starts there;
  // false when the scan ends (an open quote, or a group closing at the end).
  static bool SkipGroup(Text t, int& i, int offset);
  static bool FindOperator(Text t, int offset, Found& f);
  static bool ScanWords(Text t, int offset, std::initializer_list<int> words, Found& f);
  static bool ScanRelational(Text t, int offset, Found& f);
  static bool ScanAdditive(Text t, int offset, Found& f);
  static bool ScanMultiplicative(Text t, int offset, Found& f);

  NodePtr Operand(Text t, int offset);
  NodePtr Number(Text t, int pos, int offset, bool negative);
  NodePtr Word(Text t, int pos, int offset);
  static NodePtr Infix(std::string_view op);
  static NodePtr Function(int keyword);
  static NodePtr Constant(TElement* value);

  static constexpr int kMaxDepth = 1000;
  TEntity* vars_;
  int depth_ = 0;
};

// The caller must stand at an opening parenthesis. In (A(B))C from position 1 the depth returns to
// 0 at position 6, so the result is A(B) and pos becomes 7.
Text Compiler::ReadParenthesized(Text t, int& pos, int offset) {
  SkipBlanks(t, pos);
  if (pos == 0) return {};
  int depth = 0;
  for (int i = pos; i <= Length(t); ++i) {
    const char32_t c = At(t, i);
    if (c == '(') ++depth;
    else if (c == ')' && --depth == 0) {
      const Text inner = t.substr(static_cast<size_t>(pos), static_cast<size_t>(i - pos - 1));
      pos = i + 1 > Length(t) ? 0 : i + 1;
      return inner;
    }
  }
  Fail("Ocekavam: )", Length(t) + 1, offset);
}

bool Compiler::SkipGroup(Text t, int& i, int offset) {
  if (At(t, i) == '\'') {
    for (int j = i + 1; j <= Length(t); ++j)
      if (At(t, j) == '\'') {
        i = j + 1;
        return true;
      }
    return false;
  }
  // Works on a copy, so i is left alone when the group closes at the end of the text.
  int q = i;
  ReadParenthesized(t, q, offset);
  if (q == 0) return false;
  i = q;
  return true;
}

// Each match overwrites the one before, so f ends up with the last word found. Splitting there
// makes chains group from the left: A AND B AND C becomes (A AND B) AND C. Words passed in one
// call share one rank, so A OR B AND C becomes (A OR B) AND C.
bool Compiler::ScanWords(Text t, int offset, std::initializer_list<int> words, Found& f) {
  const int n = Length(t);
  bool found = false;
  // A word cannot end the text usefully, so the last character is not examined.
  for (int i = 1; i <= n - 1;) {
    const char32_t c = At(t, i);
    if (c == '\'' || c == '(') {
      if (!SkipGroup(t, i, offset)) break;
      continue;
    }
    int len = 0;
    // A match must not touch a letter on either side, so the AND in ANDREW or BRAND is no
    // operator. A digit may touch it, as in 5MOD 2.
    if (i == 1 || !IsLetter(At(t, i - 1))) {
      for (int k : words) {
        if (len > 0) break;
        const std::string_view w = kKeywords[static_cast<size_t>(k)];
        const int wl = static_cast<int>(w.size());
        if (i + wl - 1 > n) continue;
        bool same = true;
        for (int j = 0; j < wl && same; ++j) same = UpperAscii(At(t, i + j)) == static_cast<char32_t>(w[j]);
        if (!same) continue;
        if (i + wl <= n) {
          const char32_t next = At(t, i + wl);
          if (IsLetter(next)) continue;
          // IS is stricter behind: IS1 and IS_X stay names.
          if (k == kIs && (IsDigit(next) || next == '_')) continue;
        }
        len = wl;
      }
    }
    if (len > 0) {
      f = {i, len, 0};
      found = true;
      i += len;
    } else {
      ++i;
    }
  }
  return found;
}

bool Compiler::ScanRelational(Text t, int offset, Found& f) {
  const int n = Length(t);
  bool found = false;
  for (int i = 1; i <= n;) {
    const char32_t c = At(t, i);
    if (c == '\'' || c == '(') {
      if (!SkipGroup(t, i, offset)) break;
      continue;
    }
    int len = 0;
    // Both characters are taken in one step. Otherwise the = of <= would be found next and replace
    // the < as the last operator.
    if (c == '<') len = i < n && (At(t, i + 1) == '=' || At(t, i + 1) == '>') ? 2 : 1;
    else if (c == '>') len = i < n && At(t, i + 1) == '=' ? 2 : 1;
    else if (c == '=') len = 1;
    if (len > 0) {
      f = {i, len, 0};
      found = true;
      i += len;
    } else {
      ++i;
    }
  }
  return found;
}

bool Compiler::ScanAdditive(Text t, int offset, Found& f) {
  const int n = Length(t);
  bool found = false;
  // A sign is infix only when an operand stands before it; otherwise it is
  // a prefix of what follows.
  bool operandSeen = false;
  for (int i = 1; i <= n;) {
    const char32_t c = At(t, i);
    if (c == '\'' || c == '(') {
      operandSeen = true;
      if (!SkipGroup(t, i, offset)) break;
      continue;
    }
    if (c == '+' || c == '-') {
      if (operandSeen) {
        f = {i, 1, 0};
        found = true;
        // After an infix sign a new operand is due, so in A--B the first sign splits the text and
        // the second belongs to B.
        operandSeen = false;
      }
    } else if (c == '*' || c == '/') {
      // In A*-B the sign follows an operator and is left as a prefix; the text is then split at
      // the * by the multiplicative scan.
      operandSeen = false;
    } else if (c != ' ') {
      operandSeen = true;
    }
    ++i;
  }
  return found;
}

// Keeps the last of the two signs, so A/B*C is split at the * and the division is done first.
bool Compiler::ScanMultiplicative(Text t, int offset, Found& f) {
  const int n = Length(t);
  bool found = false;
  for (int i = 1; i <= n;) {
    const char32_t c = At(t, i);
    if (c == '\'' || c == '(') {
      if (!SkipGroup(t, i, offset)) break;
      continue;
    }
    if (c == '*' || c == '/') {
      f = {i, 1, 0};
      found = true;
    }
    ++i;
  }
  return found;
}

// The order of the scans is the precedence, loosest first, and a later scan runs only when the
// earlier ones found nothing. 2+3*4 is split at the +, so the product is its right operand. MOD
// and DIV rank below + here: A+B MOD C takes the whole sum A+B as the left operand.
bool Compiler::FindOperator(Text t, int offset, Found& f) {
  const bool found = ScanWords(t, offset, {kAnd, kOr}, f) || ScanRelational(t, offset, f) ||
                     ScanWords(t, offset, {kContainsText, kStartsText, kEndsText, kIs, kMod, kDiv}, f) ||
                     ScanAdditive(t, offset, f) || ScanMultiplicative(t, offset, f);
  // 0 marks an operator that ends the text; Compile reports it as a missing expression.
  if (found) f.pos = f.start + f.len > Length(t) ? 0 : f.start + f.len;
  return found;
}

NodePtr Compiler::Compile(Text t, int offset) {
  // Parentheses, prefixes and chains of operators each nest one level; the
  // tree is later evaluated and freed by recursion as deep, so a text nested
  // deeper than any real condition must not exhaust the stack.
  if (depth_ >= kMaxDepth) Fail("Prilis hluboke vnoreni", 1, offset);
  ++depth_;
  // Gives the level back on each way out, a thrown syntax error included.
  struct Leave {
    int& depth;
    ~Leave() { --depth; }
  } leave{depth_};
  if (BlankFrom(t, 1)) Fail("Ocekavam vyraz", 1, offset);
  Found f;
  if (FindOperator(t, offset, f)) {
    if (f.pos == 0) Fail("Ocekavam vyraz", Length(t) + 1, offset);
    // An operator behind leading blanks passes this test; its blank left side is refused in the
    // recursive call below.
    if (f.start == 1) Fail("Ocekavam vyraz", 1, offset);
    NodePtr node = Infix(AsciiUpperCase(ToUtf8(t.substr(static_cast<size_t>(f.start - 1), static_cast<size_t>(f.len)))));
    node->SetVarIndex(0);
    node->SetOperand(Compile(t.substr(0, static_cast<size_t>(f.start - 1)), offset).release());
    // The new offset counts the characters before the right side. In A + B the sign is at 3 and
    // the right side starts at 4, so its offset is 3; the B, second character there, is reported
    // as position 5.
    node->SetOperand2(Compile(From(t, f.pos), offset + f.pos - 1).release());
    return node;
  }
  NodePtr node = Operand(t, offset);
  node->SetVarIndex(0);
  return node;
}

// Called only from Compile after the blank test, so SkipBlanks always finds a character and p is
// not 0. No infix operator is left outside quotes and groups at this point.
NodePtr Compiler::Operand(Text t, int offset) {
  int p = 1;
  SkipBlanks(t, p);
  const char32_t c = At(t, p);
  if (c == '\'') {
    int q = p;
    const Text s = ReadQuoted(t, q);
    if (!BlankFrom(t, q)) Fail("Chyba v syntaxi", q, offset);
    return Constant(TStringElement::Create(ToUtf8(s)));
  }
  if (c == '(') {
    // Whatever follows the group holds no operator (it would have split the
    // text), so it is not looked at.
    int q = p;
    const Text inner = ReadParenthesized(t, q, offset);
    // The inner text starts one behind the parenthesis at p, hence offset + p. An empty pair gives
    // an empty text, which Compile refuses.
    return Compile(inner, offset + p);
  }
  if (c == '+' || c == '-') {
    int q = p + 1;
    if (q > Length(t)) q = 0;
    SkipBlanks(t, q);
    if (q == 0) Fail("Ocekavam vyraz", Length(t) + 1, offset);
    if (At(t, q) == '\'') Fail("Vyraz nema smysl", q, offset);
    // A minus directly before a number becomes part of the constant; before anything else it
    // becomes an operator node.
    if (c == '-' && IsDigit(At(t, q))) return Number(t, q, offset, true);
    NodePtr inner = Compile(From(t, p + 1), offset + p);
    // A plus prefix leaves no node in the tree.
    if (c == '+') return inner;
    auto minus = New<TUnMinusOperator>();
    minus->SetOperand(inner.release());
    return minus;
  }
  if (IsDigit(c)) return Number(t, p, offset, false);
  if (IsLetter(c) || c == '_') return Word(t, p, offset);
  Fail("Nesmyslny znak", p, offset);
}

// pos must stand on a digit. Digits and dots are read together, and TextToFloat decides whether
// they form a number; anything but blanks behind them is an error.
NodePtr Compiler::Number(Text t, int pos, int offset, bool negative) {
  int q = pos;
  const std::string digits = ToUtf8(ReadNumber(t, q));
  if (!BlankFrom(t, q)) Fail("Chyba v sytaxi", q, offset);
  double v = 0;
  if (!TextToFloat(digits, v, '.')) Fail("Chybna hodnota", pos, offset);
  // The sign is applied before the range test, so -2147483648 becomes an Integer constant while
  // 2147483648 stays Float. A whole value written with a dot, such as 3.0, becomes Integer too.
  if (negative) v = -v;
  // Whole numbers beyond the Integer range stay Float constants.
  if (v == std::trunc(v) && v >= INT32_MIN && v <= INT32_MAX)
    return Constant(TIntegerElement::Create(static_cast<int32_t>(v)));
  return Constant(TFloatElement::Create(v));
}

// Tries the meanings of a name in turn: function, NOT, NIL, variable and last a property path. A
// keyword with no branch here, such as FINDTOLEVEL, is therefore treated as an ordinary name.
NodePtr Compiler::Word(Text t, int pos, int offset) {
  int q = pos;
  const std::string name = ToUtf8(ReadName(t, q));
  const int k = KeywordIndex(name);
  if ((k >= kClass && k <= kAbs) || (k >= kToBoolean && k <= kToInteger)) {
    // The parenthesis must follow the name directly; a blank between them is an error.
    if (q == 0 || At(t, q) != '(') Fail("Ocekavam: (", q, offset);
    int r = q;
    const Text arg = ReadParenthesized(t, r, offset);
    if (!BlankFrom(t, r)) Fail("Chyba v syntaxi", r, offset);
    NodePtr node = Function(k);
    if (k <= kExistsProp) {
      // The argument is a bare name, taken as written: compiled as the
      // string constant it would be between quotes.
      std::u32string quoted(arg.size() + 2, U'\'');
      arg.copy(quoted.data() + 1, arg.size());
      // Position 1 of the quoted text is the added quote, which stands where the parenthesis was,
      // at q; hence offset + q - 1, one less than for a plain argument.
      node->SetOperand(Compile(quoted, offset + q - 1).release());
    } else {
      node->SetOperand(Compile(arg, offset + q).release());
    }
    return node;
  }
  if (k == kNot) {
    auto node = New<TNotOperator>();
    // NOT binds tighter than the infix operators, since the text was already split at those: NOT A
    // = B compiles as (NOT A) = B. With nothing behind NOT the offset is the text length, so the
    // error points one behind the end.
    node->SetOperand(Compile(From(t, q), offset + (q == 0 ? Length(t) : q - 1)).release());
    return node;
  }
  if (k == kNil) return Constant(TPointerElement::Create(nullptr));
  if (!BlankFrom(t, q)) Fail("Chyba v syntaxi", q, offset);
  if (vars_)
    if (TElement* variable = vars_->FindElementByName(name)) return Constant(variable);
  auto node = New<TReadPropOperator>();
  node->SetPropPath(AsciiUpperCase(name));
  node->SetVars(vars_);
  return node;
}

NodePtr Compiler::Infix(std::string_view op) {
  const int k = KeywordIndex(op);
  switch (k) {
    case kContainsText:
    case kStartsText:
    case kEndsText: {
      auto node = New<TSubstrOperator>();
      // Gives 0 for CONTAINSTEXT, 1 for STARTSTEXT and 2 for ENDSTEXT.
      node->Mode = k - kContainsText;
      return node;
    }
    case kAnd: return New<TAndOperator>();
    case kOr: return New<TOrOperator>();
    case kMod: return New<TModOperator>();
    case kDiv: return New<TDivOperator>();
    case kIs: return New<TIsOperator>();
    // The signs have keyword numbers too but no case above, so they fall through and are told
    // apart by their text.
    default: break;
  }
  if (op == "<") return New<TMensiOperator>();
  if (op == ">") return New<TVetsiOperator>();
  if (op == "=") return New<TRovnoOperator>();
  if (op == "<=") return New<TMensiRovnoOperator>();
  if (op == ">=") return New<TVetsiRovnoOperator>();
  if (op == "<>") return New<TRuzneOperator>();
  if (op == "+") return New<TPlusOperator>();
  if (op == "-") return New<TMinusOperator>();
  if (op == "*") return New<TKratOperator>();
  // The scans return no other operator, so what remains is the division sign.
  return New<TDelenoOperator>();
}

// Word passes only numbers from its two function ranges, which leaves TOINTEGER, 40, for the
// default.
NodePtr Compiler::Function(int keyword) {
  switch (keyword) {
    case 5: return New<TClassIsOperator>();
    case 6: return New<TIsAncestorOperator>();
    case 7: return New<TPropExistsOperator>();
    case 8: return New<TRoundOperator>();
    case 9: return New<TTruncOperator>();
    case 10: return New<TCosOperator>();
    case 11: return New<TSinOperator>();
    case 12: return New<TArcTanOperator>();
    case 13: return New<TExpOperator>();
    case 14: return New<TFracOperator>();
    case 15: return New<TLnOperator>();
    case 16: return New<TSqrOperator>();
    case 17: return New<TSqrtOperator>();
    case 18: return New<TOddOperator>();
    case 19: return New<TAbsValOperator>();
    case 35: return New<TNaBooleanOperator>();
    case 36: return New<TNaCharOperator>();
    case 37: return New<TNaByteOperator>();
    case 38: return New<TNaFloatOperator>();
    case 39: return New<TNaStringOperator>();
    default: return New<TNaIntegerOperator>();
  }
}

NodePtr Compiler::Constant(TElement* value) {
  auto node = New<TConstOperator>();
  node->SetConstant(value);
  return node;
}

}  // namespace

// ---------------------------------------------------------------------------
// The creators

Owned<TOperator> TExpressionCreator::Compile(std::string_view text) {
  // Most parts handed down by the compiler are views into this text, so it must live until the
  // tree is complete.
  const std::u32string t = ToCodePoints(text);
  return Compiler(GetVars()).Compile(t, 0);
}

void TExpressionCreator::DoIt() {
  TTool::DoIt();
  // Cleared before compiling, so an empty command or a syntax error leaves no output from an
  // earlier run.
  SetOutput(nullptr);
  if (Command.empty()) return;
  Owned<TOperator> root = Compile(Command);
  root->SetShortList(new TShortList());
  SetOutput(root.release());
}

void TCondCreator::DoIt() {
  TTool::DoIt();
  auto* condition = new TCondition();
  // The condition becomes the output before its text is compiled. An empty command thus gives a
  // condition without an operand, and a syntax error leaves the half-made one in the output, where
  // CompileCondition picks it up.
  SetOutput(condition);
  condition->SetName("Condition");
  if (Command.empty()) return;
  condition->SetOperand(Compile(Command).release());
  condition->SetShortList(new TShortList());
}

Owned<TCondition> CompileCondition(std::string_view text) {
  auto creator = MakeOwned<TCondCreator>();
  creator->Command = text;
  try {
    creator->DoIt();
  } catch (...) {
    // The half-made condition is nobody's yet.
    TElement* out = creator->GetOutput();
    // Detached first, so the creator does not keep a pointer to the condition freed next.
    creator->SetOutput(nullptr);
    if (out) out->Free();
    throw;
  }
  return Owned<TCondition>(static_cast<TCondition*>(creator->GetOutput()));
}

}  // namespace sulka
