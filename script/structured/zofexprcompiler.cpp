/*
 * Turns tokens into a tree of operator nodes by recursive descent: an expression asks for simple
 * expressions, those for terms, terms for factors, and factors for paths, which lead to variables,
 * properties, tools and procedure calls. The compilers share one ZofCompileState, so they advance
 * the same lexer, see the same scopes and count nesting together. A compiler that has read one
 * token too many pushes it back for its caller. Result types are checked from flags while nodes
 * are joined, and a fault leaves by exception while Owned pointers free what was built. The
 * program's scope must be open before a path is compiled.
 */
#include "script/structured/zofexprcompiler.h"

#include <cmath>
#include <limits>

#include "core/base/strutil.h"
#include "core/base/text.h"
#include "core/elements/catalogue.h"
#include "core/tools/tool.h"
#include "script/structured/zofpaths.h"

namespace sulka {

using zofcompile::kLongChain;
using zofcompile::kMaxDepth;
using zofcompile::kNameLength;
using zofcompile::NameKey;
using zofcompile::Unquoted;

// Names that agree in their first kNameLength characters give the same key, whatever the case of
// their ASCII letters, so a look-up cannot tell them apart.
std::string zofcompile::NameKey(std::string_view name) {
  std::string up = AsciiUpperCase(name);
  if (up.size() > kNameLength) up.resize(kNameLength);
  return up;
}

// The first and last characters are dropped without a look at what they are, so the text must
// still have its quotes: '' gives an empty string. Nothing inside is unescaped, as the lexer ends
// a literal at the next quote of the same kind.
std::string zofcompile::Unquoted(const std::string& text) {
  return text.size() >= 2 ? text.substr(1, text.size() - 2) : text;
}

// ---------------------------------------------------------------------------
// The shared state and look-ups

TCompiler::~TCompiler() = default;

// The block and the name list must grow together, because FindVariable uses the position of a name
// as the variable's index in the block. The key is stored as given, and duplicates are not refused
// here.
void TCompiler::Declare(TType type, const std::string& typeName, const std::string& key) {
  TBlockInfo& s = TopScope();
  s.Block->DeclareVar(type, typeName, key);
  s.Names.push_back(key);
}

// This must be the outermost scope, and the order of the three declarations matters: they take the
// indexes 0, 1 and 2, and ActiveElement() binds to index 2 by number.
void TCompiler::OpenProgramScope(TZofProgram* program) {
  PushScope<TProcInfo>(program).Kind = TBlockInfo::kProgramKind;
  Declare(TType::_Pointer, "TELEMENT", "WORLD");
  Declare(TType::_Pointer, "TTOOL", "MAINTOOL");
  Declare(TType::_Pointer, "TELEMENT", "ACTIVEELEMENT");
}

// Functions of that name are passed over rather than ending the search, so a procedure is found
// even when a function shares its name.
bool TCompiler::IsProcedureName(const std::string& key) const {
  for (const auto& h : st_.procs)
    if (h->Name == key && !h->IsFunction()) return true;
  return false;
}

// Searches from the newest entry, so a later header hides an earlier one of the same name. The
// pointer is borrowed: the list owns the header through a unique_ptr, so the pointer survives the
// list growing but not the removal of its entry.
const TProcHeaderInfo* TCompiler::LastHeader(const std::string& key) const {
  for (auto it = st_.procs.rbegin(); it != st_.procs.rend(); ++it)
    if ((*it)->Name == key) return it->get();
  return nullptr;
}

// Walks the scopes from the innermost outwards, and each scope from its latest name, so the
// nearest and latest declaration wins. Each hit gives a fresh node that the caller owns.
Owned<TNormalVariable> TCompiler::FindVariable(const std::string& key) const {
  for (auto it = st_.scopes.rbegin(); it != st_.scopes.rend(); ++it) {
    const TBlockInfo& s = **it;
    for (int i = static_cast<int>(s.Names.size()) - 1; i >= 0; --i)
      if (s.Names[static_cast<size_t>(i)] == key) {
        Owned<TNormalVariable> v;
        // By-reference parameters take the lowest indexes of a scope. With a count of 2, variables
        // 0 and 1 become TCalledVariable nodes and variable 2 an ordinary one.
        if (i < s.ByRefCount()) v.reset(new TCalledVariable());
        else v.reset(new TNormalVariable());
        v->Bind(s.Block, i);
        return v;
      }
  }
  return nullptr;
}

Owned<TNormalVariable> TCompiler::ActiveElement() const {
  auto v = MakeOwned<TNormalVariable>();
  // Index 2 is the third name declared by OpenProgramScope. The front scope is used even inside a
  // procedure, so a local variable named ACTIVEELEMENT does not change where paths start.
  v->Bind(st_.scopes.front()->Block, 2);
  return v;
}

// The token must have been read with the Next() that takes no argument, since a class name is
// fetched from text_. Built-in types leave typeName empty; when the answer is false, type is left
// untouched.
bool TCompiler::ReadType(int token, TType& type, std::string& typeName) {
  typeName.clear();
  switch (token) {
    case zoftok::Integer: type = TType::_Integer; return true;
    case zoftok::Float: type = TType::_Float; return true;
    case zoftok::Char: type = TType::_Char; return true;
    case zoftok::Boolean: type = TType::_Boolean; return true;
    case zoftok::String: type = TType::_String; return true;
    case zoftok::Identifier: {
      std::string name = text_;
      AddTPrefix(name);
      if (!FindElementClass(name)) AtToken(zoferr::kUnknownType);
      type = TType::_Pointer;
      // Whole: the declaration keeps its class by it.
      typeName = AsciiUpperCase(name);
      return true;
    }
    default: return false;
  }
}

Owned<TZofOperator> TCompiler::Constant(const ZofValue& v) {
  auto c = MakeOwned<TZofConst>();
  c->SetConstant(v);
  return c;
}

// ---------------------------------------------------------------------------
// Sub-compilers, each made on first use

namespace {
// Making these on demand is a necessity: expression, simple expression, term and factor lead back
// to expression, so constructors that built their children at once would recurse without end.
template <class C>
C& SubCompiler(std::unique_ptr<C>& slot, ZofCompileState& state) {
  if (!slot) slot = std::make_unique<C>(state);
  return *slot;
}
}  // namespace

// The destructors are defined here because the header holds the sub-compilers by unique_ptr to
// classes that are still incomplete at that point, and deleting them needs the full type.
TWithExprCompiler::~TWithExprCompiler() = default;
TExpressionCompiler& TWithExprCompiler::ExpressionCompiler() { return SubCompiler(expression_, State()); }

TExpressionCompiler::~TExpressionCompiler() = default;
TSimpleExpCompiler& TExpressionCompiler::SimpleExpCompiler() { return SubCompiler(simple_, st_); }

TSimpleExpCompiler::~TSimpleExpCompiler() = default;
TTermCompiler& TSimpleExpCompiler::TermCompiler() { return SubCompiler(term_, st_); }

TTermCompiler::~TTermCompiler() = default;
TFactorCompiler& TTermCompiler::FactorCompiler() { return SubCompiler(factor_, st_); }

TFactorCompiler::~TFactorCompiler() = default;
TExpressionCompiler& TFactorCompiler::ExpressionCompiler() { return SubCompiler(expression_, st_); }
TPathCompiler& TFactorCompiler::PathCompiler() { return SubCompiler(path_, st_); }

TPathCompiler::~TPathCompiler() = default;
TToolCompiler& TPathCompiler::ToolCompiler() { return SubCompiler(tool_, st_); }
TFuncCallerCompiler& TPathCompiler::FuncCallerCompiler() { return SubCompiler(caller_, st_); }
TTermCompiler& TPathCompiler::IndexCompiler() { return SubCompiler(index_, st_); }

// ---------------------------------------------------------------------------
// Expressions

template <class OperatorOf, class Operand>
Owned<TZofOperator> TCompiler::Chain(Owned<TZofOperator> first, OperatorOf operatorOf, Operand operand) {
  // The flags hold the types the left side can have. They are carried from step to step here
  // because the steps get their left operands only after the whole chain has been read.
  uint8_t flags = TZofOperator::FlagsOf(first.get());
  std::vector<Owned<TZofTwoPtrOperator>> steps;
  for (;;) {
    // A token that is no operator of this level ends the chain and goes back to the lexer, where
    // the calling level looks at it next.
    Owned<TZofTwoPtrOperator> step = operatorOf(Next());
    if (!step) {
      lx_.PushBack();
      break;
    }
    // The right operand must be in place before Combine, which is given that operand's flags. No
    // flags left means that the operator has no result for these types.
    step->SetOperand2(operand().release());
    flags = step->Combine(flags, TZofOperator::FlagsOf(step->Operand2()));
    if (!flags) After(zoferr::kTypeMismatch);
    steps.push_back(std::move(step));
  }
  // Up to kLongChain steps become nested nodes, each holding the previous result on its left: 10 -
  // 4 - 3 is built as (10 - 4) - 3 and gives 3. Longer chains go into one node with a list of
  // steps, so the tree's depth does not grow with the length of a sum.
  if (steps.size() <= kLongChain) {
    for (auto& step : steps) {
      step->SetOperand(first.release());
      first.reset(step.release());
    }
    return first;
  }
  auto chain = MakeOwned<TZofChain>();
  chain->SetOperand(first.release());
  for (auto& step : steps) chain->AddStep(step.release());
  return chain;
}

// At most one comparison is taken. In (a < b < c) the second "<" is pushed back, and the factor
// waiting for ")" then raises the fault.
Owned<TZofOperator> TExpressionCompiler::Compile() {
  Owned<TZofOperator> left = SimpleExpCompiler().Compile();
  Owned<TZofTwoPtrOperator> node;
  switch (Next()) {
    case zoftok::Equal: node.reset(new TZofRovno()); break;
    case zoftok::Less: node.reset(new TZofMensi()); break;
    case zoftok::Greater: node.reset(new TZofVetsi()); break;
    case zoftok::LessEqual: node.reset(new TZofMensiRovno()); break;
    case zoftok::GreaterEqual: node.reset(new TZofVetsiRovno()); break;
    case zoftok::NotEqual: node.reset(new TZofRuzne()); break;
    default: lx_.PushBack(); return left;
  }
  node->SetOperand(left.release());
  node->SetOperand2(SimpleExpCompiler().Compile().release());
  // Asked only now, as the result type depends on both operands.
  if (!node->HasResultType()) After(zoferr::kTypeMismatch);
  return node;
}

Owned<TZofOperator> TSimpleExpCompiler::Compile() {
  TTermCompiler& term = TermCompiler();
  // The sign is read once, before the first term. A plus leaves no node behind; a minus is
  // remembered until the sum is complete.
  const int sign = Next();
  if (sign != zoftok::Plus && sign != zoftok::Minus) lx_.PushBack();
  Owned<TZofOperator> sum = Chain(
      term.Compile(),
      [](int t) -> Owned<TZofTwoPtrOperator> {
        switch (t) {
          case zoftok::Or: return MakeOwned<TZofOr>();
          case zoftok::Plus: return MakeOwned<TZofPlus>();
          case zoftok::Minus: return MakeOwned<TZofMinus>();
          default: return nullptr;
        }
      },
      [&term] { return term.Compile(); });
  if (sign != zoftok::Minus) return sum;
  // The sign applies to the whole sum: -2 + 3 is -(2 + 3).
  auto minus = MakeOwned<TZofUnMinus>();
  minus->SetOperand(sum.release());
  if (!minus->HasResultType()) After(zoferr::kTypeMismatch);
  return minus;
}

// AND binds as tightly as * and tighter than any comparison. In a = 1 AND b = 2 the right side of
// the first "=" is 1 AND b, and the second "=" is left over, so comparisons joined by AND need
// parentheses.
Owned<TZofOperator> TTermCompiler::Compile() {
  TFactorCompiler& factor = FactorCompiler();
  return Chain(
      factor.Compile(),
      [](int t) -> Owned<TZofTwoPtrOperator> {
        switch (t) {
          case zoftok::And: return MakeOwned<TZofAnd>();
          case zoftok::Mod: return MakeOwned<TZofMod>();
          case zoftok::Div: return MakeOwned<TZofDiv>();
          case zoftok::Star: return MakeOwned<TZofKrat>();
          case zoftok::Slash: return MakeOwned<TZofDeleno>();
          default: return nullptr;
        }
      },
      [&factor] { return factor.Compile(); });
}

// Reads one operand. The token text is kept in a local variable because NOT and parentheses come
// back into factor compilers before the outer call has ended.
Owned<TZofOperator> TFactorCompiler::Compile() {
  std::string text;
  const int t = Next(text);
  // Opened after the token is read, so that a "too deep" fault points at the token that went one
  // level too far. It guards the recursion through NOT, parentheses, indexes and arguments.
  Level level(*this);
  ZofValue v;
  switch (t) {
    case zoftok::Not: {
      auto node = MakeOwned<TZofNot>();
      // NOT takes a single factor: NOT a AND b is (NOT a) AND b.
      node->SetOperand(Compile().release());
      if (!node->HasResultType()) After(zoferr::kTypeMismatch);
      return node;
    }
    case zoftok::Nil:
    case zoftok::Dot:
    case zoftok::LBracket:
    case zoftok::ElementDivider:
    case zoftok::OwnerDivider:
    case zoftok::OwnerIndex:
    case zoftok::Identifier:
      // The path compiler reads its first token itself, so the token is handed back.
      lx_.PushBack();
      return PathCompiler().Compile();
    case zoftok::True:
    case zoftok::False:
      v.SetBoolean(t == zoftok::True);
      return Constant(v);
    case zoftok::LParen: {
      Owned<TZofOperator> inner = ExpressionCompiler().Compile();
      if (Next() != zoftok::RParen) After(zoferr::kExpected, ")");
      return inner;
    }
    case zoftok::FloatLiteral: {
      double f = 0;
      // A literal no Float holds is refused rather than read as infinity.
      if (!TextToFloat(text, f, '.') || !std::isfinite(f)) AtToken(zoferr::kTypeMismatch);
      v.SetFloat(f);
      return Constant(v);
    }
    case zoftok::IntegerLiteral: {
      int64_t n = 0;
      // The limit is tested after each digit, so a long row of digits stops before the 64-bit
      // value can overflow. 2147483647 passes and 2147483648 is refused, even behind a minus,
      // because the sign is a separate operator applied later.
      for (char c : text) {
        n = n * 10 + (c - '0');
        if (n > std::numeric_limits<int32_t>::max()) AtToken(zoferr::kTypeMismatch);
      }
      v.SetInteger(static_cast<int32_t>(n));
      return Constant(v);
    }
    case zoftok::StringLiteral: {
      const std::string inner = Unquoted(text);
      // Single quotes around at most one character give a Char, with code 0 for ''. 'ab', "x" and
      // a single character without a code in CP1250 fall through to String.
      if (text[0] == '\'' && Utf8Length(inner) <= 1) {
        size_t pos = 0;
        const int code = inner.empty() ? 0 : UnicodeToCp1250(Utf8Next(inner, pos));
        if (code >= 0) {
          v.SetChar(static_cast<unsigned char>(code));
          return Constant(v);
        }
      }
      v.SetString(inner);
      return Constant(v);
    }
    default: AtToken(zoferr::kSyntax);
  }
}

// A cheap look at one character, not a full match: of a divider only its first character is
// compared, and Steps() then reads the real token and ends the path if it is no step. A blank or
// the end of a line answers false.
bool TPathCompiler::IsStepStart(char32_t c) const {
  if (c == '.' || c == '[') return true;
  const std::string& e = lx_.GetElementDivider();
  const std::string& o = lx_.GetOwnerDivider();
  return (!e.empty() && c == static_cast<unsigned char>(e[0])) || (!o.empty() && c == static_cast<unsigned char>(o[0]));
}

Owned<TZofOperator> TPathCompiler::Compile() {
  std::string text;
  const int t = Next(text);
  ZofValue v;
  switch (t) {
    case zoftok::Nil: {
      v.SetPointer(nullptr);
      Owned<TZofOperator> node = Constant(v);
      if (!IsStepStart(lx_.CurrentChar())) return node;
      return Steps(std::move(node));
    }
    case zoftok::Dot:
    case zoftok::LBracket:
    case zoftok::ElementDivider:
    case zoftok::OwnerDivider:
    case zoftok::OwnerIndex:
      // The step loop reads the token again.
      lx_.Rewind(lx_.GetRealLine(), lx_.GetRealPos());
      return Steps(ActiveElement());
    case zoftok::Identifier: {
      // Procedures are looked up by the whole upper-case name, variables by the cut key from
      // NameKey.
      const std::string key = AsciiUpperCase(text);
      Owned<TZofOperator> node;
      // The order decides what a name means: a procedure if "(" follows directly, then a variable,
      // then a tool if "(" follows directly, and last a property of the active element. A blank
      // before "(" rules out both kinds of call. The name is pushed back because the call
      // compilers read it themselves.
      if (lx_.CurrentChar() == '(' && IsProcName(key)) {
        lx_.PushBack();
        node = FuncCallerCompiler().Compile();
      } else if (Owned<TNormalVariable> var = FindVariable(NameKey(text))) {
        node = std::move(var);
      } else if (lx_.CurrentChar() == '(') {
        // A name with a parameter list that is no procedure: a tool run on
        // the active element.
        lx_.PushBack();
        node = ToolCompiler().Compile(ActiveElement());
      } else {
        // Whether the property exists is not checked here; the name is kept as it was written.
        auto prop = MakeOwned<TPropVariable>();
        prop->SetElementExpr(ActiveElement().release());
        prop->PropertyName = text;
        node = std::move(prop);
      }
      if (!IsStepStart(lx_.CurrentChar())) return node;
      return Steps(std::move(node));
    }
    default: AtToken(zoferr::kSyntax);
  }
}

Owned<TZofOperator> TPathCompiler::Steps(Owned<TZofOperator> node) {
  // Each step holds the path before it, and runs it first: a step counts
  // as a level of nesting, so a path of 100,000 steps is refused here
  // instead of running out of stack.
  int steps = 0;
  // Gives the counted levels back however the loop is left, by return or by exception. It refers
  // to steps, so it subtracts the count reached at that moment.
  struct Unnest {
    int& depth;
    const int& steps;
    ~Unnest() { depth -= steps; }
  } unnest{st_.depth, steps};
  for (;;) {
    const int step = Next();
    if (step != zoftok::Dot && step != zoftok::LBracket && step != zoftok::ElementDivider &&
        step != zoftok::OwnerDivider && step != zoftok::OwnerIndex) {
      lx_.PushBack();
      return node;
    }
    // Raised before the depth test, so that a step refused as too deep is also given back by
    // Unnest.
    ++steps;
    if (++st_.depth > kMaxDepth) AtToken(zoferr::kTooDeep);
    // A step needs an element to start from. The Pointer bit only has to be among the node's
    // possible types.
    if (!(TZofOperator::FlagsOf(node.get()) & kZofPointer)) AtToken(zoferr::kNoElementRef);
    // The place right behind the step token. The name must begin exactly here, and a missing name
    // is reported here.
    const int line = lx_.GetLine();
    const int pos = lx_.GetPos();
    if (step == zoftok::LBracket || step == zoftok::OwnerIndex) {
      Owned<TElementByNumberOperator> byNumber(step == zoftok::LBracket ? new TElementByNumberOperator()
                                                                          : new TOwnerByNumberOperator());
      byNumber->SetOperand(node.release());
      // The index is a term, so [2 * 3] is read whole, while a sum needs parentheses: in [i + 1]
      // the "+" stands where "]" is expected.
      Owned<TZofOperator> index = IndexCompiler().Compile();
      if (!(TZofOperator::FlagsOf(index.get()) & kZofIntegral)) AtToken(zoferr::kTypeMismatch);
      byNumber->SetPositionIndex(index.release());
      if (Next() != zoftok::RBracket) After(zoferr::kExpected, "]");
      node = std::move(byNumber);
    } else {
      // A name right behind the step; quoted, it may hold any character.
      std::string name;
      const int kind = Next(name);
      // The real position is where the token begins after blanks and comments were skipped. In "a.
      // b" the dot ends at position 3 but the name starts at 4, so it is refused.
      const bool there = lx_.GetRealLine() == line && lx_.GetRealPos() == pos;
      const bool isName = kind == zoftok::Identifier || kind == zoftok::StringLiteral;
      if (!there || !isName) {
        throw TCompilerError(zoferr::kExpected, step == zoftok::Dot ? "název property" : "jméno prvku", line,
                             pos);
      }
      // Quoting also admits reserved words as names: a.end fails because END is a keyword token,
      // a."end" does not.
      if (kind == zoftok::StringLiteral) name = Unquoted(name);
      // "(" directly behind the name makes it a tool call with the path so far as input. The lexer
      // still holds the name with its quotes, so the tool compiler can read it anew.
      if (step == zoftok::Dot && lx_.CurrentChar() == '(') {
        lx_.PushBack();
        node = ToolCompiler().Compile(std::move(node));
      } else if (step == zoftok::Dot) {
        auto prop = MakeOwned<TPropVariable>();
        prop->SetElementExpr(node.release());
        prop->PropertyName = name;
        node = std::move(prop);
      } else {
        Owned<TElementOperator> named(step == zoftok::ElementDivider ? new TElementOperator()
                                                                      : new TOwnerOperator());
        named->ElementName = name;
        named->SetOperand(node.release());
        node = std::move(named);
      }
    }
    // Without this test Next() would skip blanks and take a dot standing apart as a further step.
    if (!IsStepStart(lx_.CurrentChar())) return node;
  }
}

// Compiles a tool's name and its argument list, named and positional arguments mixed. The input
// becomes the node's operand before any argument is read, so a later fault frees both together.
Owned<TZofOperator> TToolCompiler::Compile(Owned<TZofOperator> input) {
  std::string name;
  const int t = Next(name);
  if (t == zoftok::StringLiteral) {
    name = Unquoted(name);
    if (name.empty()) AtToken(zoferr::kExpected, "název nástoje");
  } else if (t != zoftok::Identifier) {
    AtToken(zoferr::kSyntax);
  }
  AddTPrefix(name);
  const ElementClass* cls = FindElementClass(name);
  // The name must lead to a class that descends from TTool and is not abstract.
  if (!cls || !cls->InheritsFrom(TTool::StaticClass()) || cls->IsAbstract()) AtToken(zoferr::kUnknownTool);
  auto node = MakeOwned<TToolOperator>();
  node->ToolClass = cls;
  node->SetOperand(input.release());
  if (lx_.CurrentChar() != '(') After(zoferr::kExpected, "(");
  Next();
  if (Next() == zoftok::RParen) return node;
  lx_.PushBack();
  // Property indexes already set by this call. Comparing indexes catches a property given twice by
  // name, or once by name and once by position.
  std::vector<int> given;
  int positional = 0;
  for (;;) {
    std::string first;
    const int start = Next(first);
    const int line = lx_.GetRealLine();
    const int pos = lx_.GetRealPos();
    if (start == zoftok::Comma) AtToken(zoferr::kExpected, "název property");
    std::string prop;
    // The colon is looked for only after an identifier; anything else starts an expression.
    if (start == zoftok::Identifier && Next() == zoftok::Colon) {
      prop = first;
    } else {
      // Up to two tokens have been read and PushBack restores just one, so the lexer returns to
      // the start of the argument and the expression is read from there.
      lx_.Rewind(line, pos);
      // The tool itself names its positional arguments: a raw instance,
      // whose constructor body does not run (a main tool's would make
      // itself the world's main tool).
      Owned<TElement> probe(cls->CreateRaw());
      auto* tool = probe ? probe->As<TTool>() : nullptr;
      prop = tool ? tool->GetArgumentName(positional) : std::string();
      // Only unnamed arguments are counted: in (a, Size: b, c) the value c is positional argument
      // 1, not 2.
      ++positional;
    }
    // An empty name, as for an argument position the tool does not name, ends in the same fault as
    // an unknown property, reported at the start of the argument.
    const int index = prop.empty() ? -1 : cls->IndexOfProp(prop);
    if (index < 0) throw TCompilerError(zoferr::kNoProperty, "", line, pos);
    for (int g : given)
      if (g == index) throw TCompilerError(zoferr::kPropertyGiven, "", line, pos);
    given.push_back(index);
    // The node is given the index plus one, so property 0 goes in as 1.
    node->AddParam(index + 1, ExpressionCompiler().Compile().release());
    const int after = Next();
    if (after == zoftok::RParen) return node;
    if (after != zoftok::Comma) AtToken(zoferr::kExpected, ",");
  }
}

// Matches the arguments to the parameters of the last declared header of that name, one by one and
// in order. The parameter list drives the loop, so a missing argument fails at its comma and a
// surplus one at the closing parenthesis. With no parameters the call is still written with "()".
Owned<TZofOperator> TFuncCallerCompiler::Compile() {
  std::string name;
  if (Next(name) != zoftok::Identifier) AtToken(zoferr::kExpected, "identifikátor procedury");
  const TProcHeaderInfo* header = LastHeader(AsciiUpperCase(name));
  if (!header) AtToken(zoferr::kUnknownIdentifier);
  if (lx_.CurrentChar() != '(') After(zoferr::kExpected, "(");
  Next();
  auto node = MakeOwned<TProcCaller>();
  node->SetProc(header->Proc);
  for (size_t i = 0; i < header->Params.size(); ++i) {
    const TVarCompileInfo& param = header->Params[i];
    auto arg = MakeOwned<TParametr>();
    // The argument carries its place in the callee's frame, as the header recorded it, instead of
    // relying on its position in the call.
    arg->FrameIndex = param.FrameIndex;
    if (param.ByRef) {
      std::string var;
      Owned<TNormalVariable> target;
      // A by-reference argument must be the bare name of a visible variable. For x + 1 the
      // variable x is accepted, and the "+" then fails where a comma or ")" is due.
      if (Next(var) == zoftok::Identifier) target = FindVariable(NameKey(var));
      if (!target) AtToken(zoferr::kExpected, "proměnnou");
      const TType have = target->GetVarType();
      bool fits = false;
      // A Float parameter also takes an Integer variable and a String parameter a Char one; a
      // Pointer needs a variable whose class is the parameter's class or descends from it. Other
      // types must match exactly.
      switch (param.VarType) {
        case TType::_Float: fits = have == TType::_Float || have == TType::_Integer; break;
        case TType::_String: fits = have == TType::_Char || have == TType::_String; break;
        case TType::_Pointer: {
          const ElementClass* want = FindElementClass(param.TypeName);
          const ElementClass* got = target->GetVarClass();
          fits = have == TType::_Pointer && want && got && got->InheritsFrom(*want);
          break;
        }
        default: fits = have == param.VarType; break;
      }
      if (!fits) After(zoferr::kTypeMismatch);
      arg->SetExpression(target.release());
    } else {
      Owned<TZofOperator> value = ExpressionCompiler().Compile();
      const uint8_t want = ZofTypeBit(param.VarType);
      const uint8_t have = TZofOperator::FlagsOf(value.get());
      // A value may have several possible types, and one that suits is enough. Besides equal
      // types, integral values go to Float, Char to String and Byte to Integer.
      const bool fits = (want & have) || ((want & kZofFloat) && (have & kZofIntegral)) ||
                        ((want & kZofString) && (have & kZofChar)) || ((want & kZofInteger) && (have & kZofByte));
      if (!fits) After(zoferr::kTypeMismatch);
      arg->SetExpression(value.release());
    }
    node->AddArgument(arg.release());
    if (i + 1 < header->Params.size() && Next() != zoftok::Comma) After(zoferr::kExpected, ",");
  }
  if (Next() != zoftok::RParen) After(zoferr::kExpected, ")");
  return node;
}

}  // namespace sulka
