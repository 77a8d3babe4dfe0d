#include "script/structured/zofcompiler.h"
#include "core/elements/classbuilder.h"

#include <cmath>
#include <limits>
#include <memory>

#include "core/base/strutil.h"
#include "core/base/text.h"
#include "core/elements/catalogue.h"
#include "script/structured/zoferrors.h"
#include "script/structured/zofpaths.h"

namespace sulka {

SULKA_DEFINE_CLASS(TProgramCompiler, "T_ZofCompiler") {}

namespace {

const ZofNodeFactory* gDebugNodes = nullptr;

// Names are kept to this many characters, upper case.
constexpr size_t kNameLength = 30;
// Names one scope holds, the implicit ones and the parameters included.
constexpr size_t kScopeNames = 50;
// Nesting of statements, parentheses and NOT beyond this is refused: the
// tree is compiled, run and measured by recursion.
constexpr int kMaxDepth = 1000;
// Chains of more operators of one level than this are evaluated by one node.
constexpr size_t kLongChain = 8;

std::string NameKey(std::string_view name) {
  std::string up = AsciiUpperCase(name);
  if (up.size() > kNameLength) up.resize(kNameLength);
  return up;
}

// A string literal's text without its quotes.
std::string Unquoted(const std::string& text) { return text.size() >= 2 ? text.substr(1, text.size() - 2) : text; }

struct Scope {
  TZofBlock* block = nullptr;
  bool proc = false;
  int refCount = 0;
  std::vector<std::string> names;
};

struct Param {
  std::string name;
  bool byRef = false;
  int frameIndex = 0;
  TType type = TType::_Integer;
  std::string typeName;
};

struct Header {
  std::string name;
  TZofProc* node = nullptr;
  bool function = false;
  std::vector<Param> params;
};

class Parser {
 public:
  Parser(TPreCompiler& lexer, const ZofNodeFactory& nodes) : lx_(lexer), nodes_(nodes) {}
  Owned<TZofProgram> Program();

 private:
  using Node = Owned<TZofOperator>;
  using Line = Owned<TZofLine>;

  int Next() { return lx_.NextToken(text_); }
  int Next(std::string& text) { return lx_.NextToken(text); }
  [[noreturn]] void AtToken(int code, std::string_view extra = {}) const {
    throw TCompilerError(code, extra, lx_.GetRealLine(), lx_.GetRealPos());
  }
  [[noreturn]] void After(int code, std::string_view extra = {}) const {
    throw TCompilerError(code, extra, lx_.GetLine(), lx_.GetPos());
  }
  // Counts one level of nesting while it lives.
  struct Level {
    Parser& p;
    explicit Level(Parser& parser) : p(parser) {
      if (++p.depth_ > kMaxDepth) {
        --p.depth_;
        p.AtToken(zoferr::kTooDeep);
      }
    }
    ~Level() { --p.depth_; }
  };

  // Declarations and scopes.
  Scope& Top() { return scopes_.back(); }
  void PushScope(TZofBlock* block, bool proc) { scopes_.push_back({block, proc, 0, {}}); }
  bool IsProcName(const std::string& key) const;
  bool IsProcedureName(const std::string& key) const;
  const Header* LastHeader(const std::string& key) const;
  Owned<TNormalVariable> FindVariable(const std::string& key) const;
  Owned<TNormalVariable> ActiveElement() const;
  // Reads a type name: false for a token that is none.
  bool ReadType(int token, TType& type, std::string& typeName);
  void Declare(TType type, const std::string& typeName, const std::string& key);

  // Rules.
  Owned<TZofProc> Declaration();
  void Body(TZofBlock* block);
  Line Statement();
  Line Simple();
  Line Assignment(Owned<TVariable> target);
  Line Block();
  Line If();
  Line While();
  Line Repeat();
  Line Case();
  Line For();
  Line Try();
  Owned<TZofOperator> Expression();
  Owned<TZofOperator> SimpleExpression();
  Owned<TZofOperator> Term();
  Owned<TZofOperator> Factor();
  Owned<TZofOperator> Path();
  // The steps after the start of a path, while they follow without a blank.
  Owned<TZofOperator> Steps(Owned<TZofOperator> node);
  // A tool call (name "(" parameters ")") on the input the node gives.
  Owned<TZofOperator> Tool(Owned<TZofOperator> input);
  Owned<TZofOperator> Call();
  // A chain of two-operand operators of one level, joined from the left.
  template <class OperatorOf, class Operand>
  Owned<TZofOperator> Chain(Owned<TZofOperator> first, OperatorOf operatorOf, Operand operand);
  Node Constant(const ZofValue& v) {
    auto c = MakeOwned<TZofConst>();
    c->SetConstant(v);
    return c;
  }
  bool IsStepStart(char32_t c) const;

  TPreCompiler& lx_;
  const ZofNodeFactory& nodes_;
  std::string text_;
  std::vector<Scope> scopes_;
  std::vector<std::unique_ptr<Header>> procs_;
  TZofStack* stack_ = nullptr;
  int depth_ = 0;
};

// ---------------------------------------------------------------------------
// Look-ups

bool Parser::IsProcName(const std::string& key) const { return LastHeader(key) != nullptr; }

bool Parser::IsProcedureName(const std::string& key) const {
  for (const auto& h : procs_)
    if (h->name == key && !h->function) return true;
  return false;
}

const Header* Parser::LastHeader(const std::string& key) const {
  for (auto it = procs_.rbegin(); it != procs_.rend(); ++it)
    if ((*it)->name == key) return it->get();
  return nullptr;
}

Owned<TNormalVariable> Parser::FindVariable(const std::string& key) const {
  for (auto s = scopes_.rbegin(); s != scopes_.rend(); ++s)
    for (int i = static_cast<int>(s->names.size()) - 1; i >= 0; --i)
      if (s->names[static_cast<size_t>(i)] == key) {
        Owned<TNormalVariable> v;
        if (s->proc && i < s->refCount) v.reset(new TCalledVariable());
        else v.reset(new TNormalVariable());
        v->Bind(s->block, i);
        return v;
      }
  return nullptr;
}

Owned<TNormalVariable> Parser::ActiveElement() const {
  auto v = MakeOwned<TNormalVariable>();
  v->Bind(scopes_.front().block, 2);
  return v;
}

bool Parser::ReadType(int token, TType& type, std::string& typeName) {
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
      typeName = AsciiUpperCase(name).substr(0, kNameLength);
      return true;
    }
    default: return false;
  }
}

void Parser::Declare(TType type, const std::string& typeName, const std::string& key) {
  Scope& s = Top();
  s.block->DeclareVar(type, typeName, key);
  s.names.push_back(key);
}

// ---------------------------------------------------------------------------
// Program, procedures and blocks

Owned<TZofProgram> Parser::Program() {
  scopes_.clear();
  procs_.clear();
  if (Next() != zoftok::Program) After(zoferr::kExpected, "PROGRAM");
  Owned<TZofProgram> program(nodes_.NewProgram());
  std::string name;
  if (Next(name) != zoftok::Identifier) After(zoferr::kExpected, "jméno programu");
  program->SetName(name);
  stack_ = program->GetStack();
  lx_.StartProgress("Compiling: " + name, 0, lx_.LineCount());
  if (Next() != zoftok::Semicolon) AtToken(zoferr::kExpected, ";");
  PushScope(program.get(), true);
  Declare(TType::_Pointer, "TELEMENT", "WORLD");
  Declare(TType::_Pointer, "TTOOL", "MAINTOOL");
  Declare(TType::_Pointer, "TELEMENT", "ACTIVEELEMENT");
  int t = Next();
  while (t == zoftok::Function || t == zoftok::Procedure) {
    lx_.PushBack();
    program->AddSubProc(Declaration().release());
    if (Next() != zoftok::Semicolon) After(zoferr::kExpected, ";");
    t = Next();
  }
  if (t != zoftok::Begin) AtToken(zoferr::kExpected, "BEGIN");
  program->SetLineNum(lx_.GetRealLine());
  Body(program.get());
  if (lx_.CurrentChar() != '.') After(zoferr::kExpected, ".");
  Next();
  if (Next() != zoftok::EndOfText) AtToken(zoferr::kExpected, "konec souboru");
  scopes_.pop_back();
  return program;
}

void Parser::Body(TZofBlock* block) {
  for (;;) {
    if (Next() == zoftok::End) return;
    lx_.PushBack();
    block->AddLine(Statement().release());
    if (Next() != zoftok::Semicolon) AtToken(zoferr::kExpected, ";");
  }
}

Owned<TZofProc> Parser::Declaration() {
  const int kind = Next();
  if (kind != zoftok::Function && kind != zoftok::Procedure) AtToken(zoferr::kExpected, "PROCEDURE nebo FUNCTION");
  const bool function = kind == zoftok::Function;
  std::string name;
  if (Next(name) != zoftok::Identifier) AtToken(zoferr::kExpected, function ? "jmeno funkce" : "jmeno procedury");
  const std::string key = AsciiUpperCase(name);
  if (IsProcName(key)) After(zoferr::kIdentifierUsed);
  // Known at once, so that the body may call the procedure itself.
  procs_.push_back(std::make_unique<Header>());
  Header& header = *procs_.back();
  header.name = key;
  header.function = function;
  const size_t known = procs_.size();
  Owned<TZofProc> node(function ? nodes_.NewFunc() : nodes_.NewProc());
  node->SetName(name);
  node->SetStack(stack_);
  header.node = node.get();

  std::vector<Param> records;
  if (function) records.push_back({"RESULT", false, 0, TType::_Integer, {}});
  int t = Next();
  if (t == zoftok::LParen) {
    t = Next();
    if (t != zoftok::RParen) {
      lx_.PushBack();
      for (;;) {
        bool byRef = Next() == zoftok::Var;
        if (!byRef) lx_.PushBack();
        const size_t first = records.size();
        for (;;) {
          std::string param;
          if (Next(param) != zoftok::Identifier) AtToken(zoferr::kExpected, "identifikátor proměnné");
          const std::string pkey = NameKey(param);
          for (const Param& p : records)
            if (p.name == pkey) AtToken(zoferr::kIdentifierUsed);
          // A heading of more parameters than a scope holds names is refused.
          if (records.size() >= kScopeNames) AtToken(zoferr::kTooManyParams);
          records.push_back({pkey, byRef, 0, TType::_Integer, {}});
          t = Next();
          if (t == zoftok::Comma) continue;
          if (t == zoftok::Colon) break;
          AtToken(zoferr::kExpected, ":");
        }
        TType type{};
        std::string typeName;
        if (!ReadType(Next(), type, typeName)) AtToken(zoferr::kExpected, "identifikátor typu");
        for (size_t i = first; i < records.size(); ++i) {
          records[i].type = type;
          records[i].typeName = typeName;
        }
        t = Next();
        if (t == zoftok::Semicolon) continue;
        if (t == zoftok::RParen) break;
        AtToken(zoferr::kExpected, ")");
      }
    }
  } else {
    lx_.PushBack();
  }
  if (function) {
    if (Next() != zoftok::Colon) AtToken(zoferr::kExpected, ":");
    if (!ReadType(Next(), records[0].type, records[0].typeName)) AtToken(zoferr::kExpected, "identifikátor typu");
  }
  if (Next() != zoftok::Semicolon) AtToken(zoferr::kExpected, ";");

  // The frame: by-reference parameters first, then RESULT and the values.
  PushScope(node.get(), true);
  int index = 0;
  for (int pass = 0; pass < 2; ++pass)
    for (Param& p : records) {
      if (p.byRef != (pass == 0)) continue;
      p.frameIndex = index++;
      node->DeclareVar(p.type, p.typeName, p.byRef ? p.name + "+" : p.name);
      Top().names.push_back(p.name);
      if (p.byRef) ++Top().refCount;
    }
  node->RefCount = Top().refCount;
  for (const Param& p : records)
    if (!(function && &p == &records[0])) header.params.push_back(p);

  t = Next();
  while (t == zoftok::Function || t == zoftok::Procedure) {
    lx_.PushBack();
    node->AddSubProc(Declaration().release());
    if (Next() != zoftok::Semicolon) After(zoferr::kExpected, ";");
    t = Next();
  }
  if (t != zoftok::Begin) AtToken(zoferr::kExpected, "BEGIN");
  node->SetLineNum(lx_.GetRealLine());
  Body(node.get());
  scopes_.pop_back();
  // Procedures declared inside are known only inside.
  procs_.resize(known);
  return node;
}

// ---------------------------------------------------------------------------
// Statements

Parser::Line Parser::Statement() {
  const int t = Next();
  Level level(*this);
  switch (t) {
    case zoftok::Begin: lx_.PushBack(); return Block();
    case zoftok::If: return If();
    case zoftok::Case: return Case();
    case zoftok::While: return While();
    case zoftok::Repeat: return Repeat();
    case zoftok::For: return For();
    case zoftok::Try: return Try();
    case zoftok::Semicolon: lx_.PushBack(); return nullptr;
    case zoftok::EndOfText: AtToken(zoferr::kUnexpectedEnd);
    default: lx_.PushBack(); return Simple();
  }
}

Parser::Line Parser::Simple() {
  std::string name;
  const int t = Next(name);
  const int startLine = lx_.GetRealLine();
  const int startPos = lx_.GetRealPos();
  if (t == zoftok::Identifier) {
    const std::string key = AsciiUpperCase(name);
    if (lx_.CurrentChar() == '(' && IsProcedureName(key)) {
      lx_.PushBack();
      Owned<TExprLine> line(nodes_.NewExprLine());
      line->SetExpression(Call().release());
      line->SetLineNum(lx_.GetLine());
      return line;
    }
    int next = Next();
    if (next == zoftok::Comma || next == zoftok::Colon) {
      // A declaration: name {, name} : type [:= expression]
      std::vector<std::string> keys;
      auto add = [&](const std::string& n) {
        const std::string k = NameKey(n);
        for (const std::string& have : Top().names)
          if (have == k) throw TCompilerError(zoferr::kVariableExists, "", startLine, startPos);
        for (const std::string& have : keys)
          if (have == k) throw TCompilerError(zoferr::kVariableExists, "", startLine, startPos);
        if (Top().names.size() + keys.size() >= kScopeNames) AtToken(zoferr::kPropertyGiven);
        keys.push_back(k);
      };
      // The first name's check points at the statement start.
      {
        const std::string k = NameKey(name);
        for (const std::string& have : Top().names)
          if (have == k) throw TCompilerError(zoferr::kVariableExists, "", startLine, startPos);
        if (Top().names.size() >= kScopeNames)
          throw TCompilerError(zoferr::kPropertyGiven, "", startLine, startPos);
        keys.push_back(k);
      }
      while (next == zoftok::Comma) {
        std::string more;
        if (Next(more) != zoftok::Identifier) AtToken(zoferr::kExpected, "název proměnné");
        add(more);
        next = Next();
        if (next != zoftok::Comma && next != zoftok::Colon) AtToken(zoferr::kExpected, ":");
      }
      TType type{};
      std::string typeName;
      if (!ReadType(Next(), type, typeName)) AtToken(zoferr::kSyntax);
      for (const std::string& k : keys) Declare(type, typeName, k);
      if (keys.size() != 1) return nullptr;
      if (Next() != zoftok::Assign) {
        lx_.PushBack();
        return nullptr;
      }
      Owned<TNormalVariable> target = FindVariable(keys[0]);
      return Assignment(Owned<TVariable>(target.release()));
    }
  }
  lx_.Rewind(startLine, startPos);
  Owned<TZofOperator> term = Term();
  if (term->Is<TVariable>()) {
    if (Next() != zoftok::Assign) AtToken(zoferr::kExpected, ":=");
    return Assignment(OwnedAs<TVariable>(std::move(term)));
  }
  if (term->Is<TProcCaller>() || term->Is<TToolOperator>()) {
    Owned<TExprLine> line(nodes_.NewExprLine());
    line->SetExpression(term.release());
    line->SetLineNum(lx_.GetLine());
    return line;
  }
  throw TCompilerError(zoferr::kSyntax, "", startLine, startPos);
}

Parser::Line Parser::Assignment(Owned<TVariable> target) {
  const int line = lx_.GetLine();
  const int pos = lx_.GetPos();
  Owned<TZofOperator> e = Expression();
  const uint8_t want = ZofTypeBit(target->GetVarType());
  const uint8_t have = TZofOperator::FlagsOf(e.get());
  const bool fits = (want & have) || ((want & kZofFloat) && (have & kZofIntegral)) ||
                    ((want & kZofInteger) && (have & kZofByte)) || ((want & kZofString) && (have & kZofChar));
  if (!fits) throw TCompilerError(zoferr::kTypeMismatch, "", line, pos);
  Owned<TAssignLine> node(nodes_.NewAssign());
  node->SetLineNum(lx_.GetLine());
  node->SetTarget(target.release());
  node->SetExpression(e.release());
  return node;
}

Parser::Line Parser::Block() {
  if (Next() != zoftok::Begin) AtToken(zoferr::kExpected, "BEGIN");
  Owned<TZofBlock> node(nodes_.NewBlock());
  node->SetLineNum(lx_.GetRealLine());
  node->SetStack(stack_);
  PushScope(node.get(), false);
  Body(node.get());
  scopes_.pop_back();
  return node;
}

Parser::Line Parser::If() {
  Owned<TIfLine> node(nodes_.NewIf());
  node->SetLineNum(lx_.GetRealLine());
  Owned<TZofOperator> condition = Expression();
  const int t = Next();
  if (!(TZofOperator::FlagsOf(condition.get()) & kZofBoolean)) AtToken(zoferr::kExpected, "logický výraz");
  if (t != zoftok::Then) AtToken(zoferr::kExpected, "THEN");
  node->SetCondition(condition.release());
  node->SetThenLine(Statement().release());
  const int after = Next();
  if (after == zoftok::Else) node->SetElseLine(Statement().release());
  else if (after == zoftok::Semicolon) lx_.PushBack();
  else AtToken(zoferr::kExpected, "ELSE");
  return node;
}

Parser::Line Parser::While() {
  Owned<TWhileLine> node(nodes_.NewWhile());
  node->SetLineNum(lx_.GetRealLine());
  Owned<TZofOperator> condition = Expression();
  const int t = Next();
  if (!(TZofOperator::FlagsOf(condition.get()) & kZofBoolean)) AtToken(zoferr::kExpected, "logický výraz");
  if (t != zoftok::Do) AtToken(zoferr::kExpected, "DO");
  node->SetCondition(condition.release());
  node->SetBody(Statement().release());
  return node;
}

Parser::Line Parser::Repeat() {
  Owned<TRepeatline> node(nodes_.NewRepeat());
  node->SetLineNum(lx_.GetRealLine());
  node->SetStack(stack_);
  for (;;) {
    if (Next() == zoftok::Until) break;
    lx_.PushBack();
    node->AddLine(Statement().release());
    if (Next() != zoftok::Semicolon) AtToken(zoferr::kExpected, ";");
  }
  Owned<TZofOperator> condition = Expression();
  Next();
  lx_.PushBack();
  if (!(TZofOperator::FlagsOf(condition.get()) & kZofBoolean)) AtToken(zoferr::kExpected, "logický výraz");
  node->SetCondition(condition.release());
  return node;
}

Parser::Line Parser::Case() {
  Owned<TCaseLine> node(nodes_.NewCase());
  node->SetLineNum(lx_.GetRealLine());
  Owned<TZofOperator> selector = Expression();
  int t = Next();
  constexpr uint8_t kSelectable = kZofChar | kZofInteger | kZofBoolean | kZofString | kZofFloat;
  if (!(TZofOperator::FlagsOf(selector.get()) & kSelectable)) AtToken(zoferr::kBadType);
  if (t != zoftok::Of) AtToken(zoferr::kExpected, "OF");
  node->SetSelector(selector.release());
  for (;;) {
    std::string text;
    t = Next(text);
    if (t == zoftok::End) break;
    if (t == zoftok::Else) {
      node->SetElseLine(Statement().release());
      break;
    }
    ZofValue label;
    switch (t) {
      case zoftok::True: label.SetBoolean(true); break;
      case zoftok::False: label.SetBoolean(false); break;
      case zoftok::IntegerLiteral: {
        int32_t v = 0;
        if (!TryStrToIntVal(text, v)) AtToken(zoferr::kTypeMismatch);
        label.SetInteger(v);
        break;
      }
      case zoftok::FloatLiteral: {
        double v = 0;
        if (!TextToFloat(text, v, '.') || !std::isfinite(v)) AtToken(zoferr::kTypeMismatch);
        label.SetFloat(v);
        break;
      }
      case zoftok::StringLiteral: label.SetString(Unquoted(text)); break;
      default: AtToken(zoferr::kExpected, "konstantu");
    }
    if (Next() != zoftok::Colon) AtToken(zoferr::kExpected, ":");
    node->AddBranch(label, Statement().release());
  }
  return node;
}

Parser::Line Parser::For() {
  Owned<TForLine> node(nodes_.NewFor());
  node->SetLineNum(lx_.GetRealLine());
  std::string name;
  Owned<TNormalVariable> var;
  if (Next(name) == zoftok::Identifier) var = FindVariable(NameKey(name));
  if (!var) AtToken(zoferr::kExpected, "proměnnou");
  const TType type = var->GetVarType();
  if (type != TType::_Char && type != TType::_Integer) AtToken(zoferr::kNotOrdinal);
  // The loop would write its counter into the slot holding the reference.
  if (var->Is<TCalledVariable>()) AtToken(zoferr::kByRefVariable);
  if (Next() != zoftok::Assign) AtToken(zoferr::kExpected, ":=");
  const uint8_t want = type == TType::_Char ? kZofChar : kZofIntegral;
  Owned<TZofOperator> from = Expression();
  int t = Next();
  if (!(TZofOperator::FlagsOf(from.get()) & want)) AtToken(zoferr::kTypeMismatch);
  if (t != zoftok::To && t != zoftok::Downto) AtToken(zoferr::kExpected, "TO(DOWNTO)");
  node->Ascending = t == zoftok::To;
  Owned<TZofOperator> to = Expression();
  t = Next();
  if (!(TZofOperator::FlagsOf(to.get()) & want)) AtToken(zoferr::kTypeMismatch);
  if (t != zoftok::Do) AtToken(zoferr::kExpected, "DO");
  node->SetControlVar(var.release());
  node->SetFromExpr(from.release());
  node->SetToExpr(to.release());
  node->SetBody(Statement().release());
  return node;
}

Parser::Line Parser::Try() {
  Owned<TProtectBlock> node(nodes_.NewTry());
  node->SetLineNum(lx_.GetRealLine());
  node->SetStack(stack_);
  Body(node.get());
  return node;
}

// ---------------------------------------------------------------------------
// Expressions

template <class OperatorOf, class Operand>
Owned<TZofOperator> Parser::Chain(Owned<TZofOperator> first, OperatorOf operatorOf, Operand operand) {
  uint8_t flags = TZofOperator::FlagsOf(first.get());
  std::vector<Owned<TZofTwoPtrOperator>> steps;
  for (;;) {
    Owned<TZofTwoPtrOperator> step = operatorOf(Next());
    if (!step) {
      lx_.PushBack();
      break;
    }
    step->SetOperand2(operand().release());
    flags = step->Combine(flags, TZofOperator::FlagsOf(step->Operand2()));
    if (!flags) After(zoferr::kTypeMismatch);
    steps.push_back(std::move(step));
  }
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

Owned<TZofOperator> Parser::Expression() {
  Owned<TZofOperator> left = SimpleExpression();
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
  node->SetOperand2(SimpleExpression().release());
  if (!node->HasResultType()) After(zoferr::kTypeMismatch);
  return node;
}

Owned<TZofOperator> Parser::SimpleExpression() {
  const int sign = Next();
  if (sign != zoftok::Plus && sign != zoftok::Minus) lx_.PushBack();
  Owned<TZofOperator> sum = Chain(
      Term(),
      [](int t) -> Owned<TZofTwoPtrOperator> {
        switch (t) {
          case zoftok::Or: return MakeOwned<TZofOr>();
          case zoftok::Plus: return MakeOwned<TZofPlus>();
          case zoftok::Minus: return MakeOwned<TZofMinus>();
          default: return nullptr;
        }
      },
      [this] { return Term(); });
  if (sign != zoftok::Minus) return sum;
  // The sign applies to the whole sum: -2 + 3 is -(2 + 3).
  auto minus = MakeOwned<TZofUnMinus>();
  minus->SetOperand(sum.release());
  if (!minus->HasResultType()) After(zoferr::kTypeMismatch);
  return minus;
}

Owned<TZofOperator> Parser::Term() {
  return Chain(
      Factor(),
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
      [this] { return Factor(); });
}

Owned<TZofOperator> Parser::Factor() {
  std::string text;
  const int t = Next(text);
  Level level(*this);
  ZofValue v;
  switch (t) {
    case zoftok::Not: {
      auto node = MakeOwned<TZofNot>();
      node->SetOperand(Factor().release());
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
      lx_.PushBack();
      return Path();
    case zoftok::True:
    case zoftok::False:
      v.SetBoolean(t == zoftok::True);
      return Constant(v);
    case zoftok::LParen: {
      Owned<TZofOperator> inner = Expression();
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
      for (char c : text) {
        n = n * 10 + (c - '0');
        if (n > std::numeric_limits<int32_t>::max()) AtToken(zoferr::kTypeMismatch);
      }
      v.SetInteger(static_cast<int32_t>(n));
      return Constant(v);
    }
    case zoftok::StringLiteral: {
      const std::string inner = Unquoted(text);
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

bool Parser::IsStepStart(char32_t c) const {
  if (c == '.' || c == '[') return true;
  const std::string& e = lx_.GetElementDivider();
  const std::string& o = lx_.GetOwnerDivider();
  return (!e.empty() && c == static_cast<unsigned char>(e[0])) || (!o.empty() && c == static_cast<unsigned char>(o[0]));
}

Owned<TZofOperator> Parser::Path() {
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
      const std::string key = AsciiUpperCase(text);
      Owned<TZofOperator> node;
      if (lx_.CurrentChar() == '(' && IsProcName(key)) {
        lx_.PushBack();
        node = Call();
      } else if (Owned<TNormalVariable> var = FindVariable(NameKey(text))) {
        node = std::move(var);
      } else if (lx_.CurrentChar() == '(') {
        // A name with a parameter list that is no procedure: a tool run on
        // the active element.
        lx_.PushBack();
        node = Tool(ActiveElement());
      } else {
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

Owned<TZofOperator> Parser::Steps(Owned<TZofOperator> node) {
  // Each step holds the path before it, and runs it first: a step counts
  // as a level of nesting, so a path of 100,000 steps is refused here
  // instead of running out of stack.
  int steps = 0;
  struct Unnest {
    int& depth;
    const int& steps;
    ~Unnest() { depth -= steps; }
  } unnest{depth_, steps};
  for (;;) {
    const int step = Next();
    if (step != zoftok::Dot && step != zoftok::LBracket && step != zoftok::ElementDivider &&
        step != zoftok::OwnerDivider && step != zoftok::OwnerIndex) {
      lx_.PushBack();
      return node;
    }
    ++steps;
    if (++depth_ > kMaxDepth) AtToken(zoferr::kTooDeep);
    if (!(TZofOperator::FlagsOf(node.get()) & kZofPointer)) AtToken(zoferr::kNoElementRef);
    const int line = lx_.GetLine();
    const int pos = lx_.GetPos();
    if (step == zoftok::LBracket || step == zoftok::OwnerIndex) {
      Owned<TElementByNumberOperator> byNumber(step == zoftok::LBracket ? new TElementByNumberOperator()
                                                                          : new TOwnerByNumberOperator());
      byNumber->SetOperand(node.release());
      Owned<TZofOperator> index = Term();
      if (!(TZofOperator::FlagsOf(index.get()) & kZofIntegral)) AtToken(zoferr::kTypeMismatch);
      byNumber->SetPositionIndex(index.release());
      if (Next() != zoftok::RBracket) After(zoferr::kExpected, "]");
      node = std::move(byNumber);
    } else {
      // A name right behind the step; quoted, it may hold any character.
      std::string name;
      const int kind = Next(name);
      const bool there = lx_.GetRealLine() == line && lx_.GetRealPos() == pos;
      const bool isName = kind == zoftok::Identifier || kind == zoftok::StringLiteral;
      if (!there || !isName) {
        throw TCompilerError(zoferr::kExpected, step == zoftok::Dot ? "název property" : "jméno prvku", line,
                             pos);
      }
      if (kind == zoftok::StringLiteral) name = Unquoted(name);
      if (step == zoftok::Dot && lx_.CurrentChar() == '(') {
        lx_.PushBack();
        node = Tool(std::move(node));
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
    if (!IsStepStart(lx_.CurrentChar())) return node;
  }
}

Owned<TZofOperator> Parser::Tool(Owned<TZofOperator> input) {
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
  if (!cls || !cls->InheritsFrom(TTool::StaticClass()) || cls->IsAbstract()) AtToken(zoferr::kUnknownTool);
  auto node = MakeOwned<TToolOperator>();
  node->ToolClass = cls;
  node->SetOperand(input.release());
  if (lx_.CurrentChar() != '(') After(zoferr::kExpected, "(");
  Next();
  if (Next() == zoftok::RParen) return node;
  lx_.PushBack();
  std::vector<int> given;
  int positional = 0;
  for (;;) {
    std::string first;
    const int start = Next(first);
    const int line = lx_.GetRealLine();
    const int pos = lx_.GetRealPos();
    if (start == zoftok::Comma) AtToken(zoferr::kExpected, "název property");
    std::string prop;
    if (start == zoftok::Identifier && Next() == zoftok::Colon) {
      prop = first;
    } else {
      lx_.Rewind(line, pos);
      // The tool itself names its positional arguments: a raw instance,
      // whose constructor body does not run (a main tool's would make
      // itself the world's main tool).
      Owned<TElement> probe(cls->CreateRaw());
      auto* tool = probe ? probe->As<TTool>() : nullptr;
      prop = tool ? tool->GetArgumentName(positional) : std::string();
      ++positional;
    }
    const int index = prop.empty() ? -1 : cls->IndexOfProp(prop);
    if (index < 0) throw TCompilerError(zoferr::kNoProperty, "", line, pos);
    for (int g : given)
      if (g == index) throw TCompilerError(zoferr::kPropertyGiven, "", line, pos);
    given.push_back(index);
    node->AddParam(index + 1, Expression().release());
    const int after = Next();
    if (after == zoftok::RParen) return node;
    if (after != zoftok::Comma) AtToken(zoferr::kExpected, ",");
  }
}

Owned<TZofOperator> Parser::Call() {
  std::string name;
  if (Next(name) != zoftok::Identifier) AtToken(zoferr::kExpected, "identifikátor procedury");
  const Header* header = LastHeader(AsciiUpperCase(name));
  if (!header) AtToken(zoferr::kUnknownIdentifier);
  if (lx_.CurrentChar() != '(') After(zoferr::kExpected, "(");
  Next();
  auto node = MakeOwned<TProcCaller>();
  node->SetProc(header->node);
  for (size_t i = 0; i < header->params.size(); ++i) {
    const Param& param = header->params[i];
    auto arg = MakeOwned<TParametr>();
    arg->FrameIndex = param.frameIndex;
    if (param.byRef) {
      std::string var;
      Owned<TNormalVariable> target;
      if (Next(var) == zoftok::Identifier) target = FindVariable(NameKey(var));
      if (!target) AtToken(zoferr::kExpected, "proměnnou");
      const TType have = target->GetVarType();
      bool fits = false;
      switch (param.type) {
        case TType::_Float: fits = have == TType::_Float || have == TType::_Integer; break;
        case TType::_String: fits = have == TType::_Char || have == TType::_String; break;
        case TType::_Pointer: {
          const ElementClass* want = FindElementClass(param.typeName);
          const ElementClass* got = FindElementClass(target->GetVarTypeName());
          fits = have == TType::_Pointer && want && got && got->InheritsFrom(*want);
          break;
        }
        default: fits = have == param.type; break;
      }
      if (!fits) After(zoferr::kTypeMismatch);
      arg->SetExpression(target.release());
    } else {
      Owned<TZofOperator> value = Expression();
      const uint8_t want = ZofTypeBit(param.type);
      const uint8_t have = TZofOperator::FlagsOf(value.get());
      const bool fits = (want & have) || ((want & kZofFloat) && (have & kZofIntegral)) ||
                        ((want & kZofString) && (have & kZofChar)) || ((want & kZofInteger) && (have & kZofByte));
      if (!fits) After(zoferr::kTypeMismatch);
      arg->SetExpression(value.release());
    }
    node->AddArgument(arg.release());
    if (i + 1 < header->params.size() && Next() != zoftok::Comma) After(zoferr::kExpected, ",");
  }
  if (Next() != zoftok::RParen) After(zoferr::kExpected, ")");
  return node;
}

}  // namespace

// ---------------------------------------------------------------------------

const ZofNodeFactory& PlainZofNodes() {
  static const ZofNodeFactory plain;
  return plain;
}

void SetDebugZofNodes(const ZofNodeFactory* nodes) { gDebugNodes = nodes; }

void TProgramCompiler::SetLines(const std::vector<std::string>& lines) { lines_ = lines; }

TPreCompiler* TProgramCompiler::GetLexer() {
  if (!lexer_) {
    lexer_ = new TPreCompiler();
    SetNextElement(lexer_);
  }
  return lexer_;
}

void TProgramCompiler::DoIt() {
  TTool::DoIt();
  SetOutput(nullptr);
  // Every compilation starts with a fresh lexer: the dividers a directive
  // set last time do not last.
  if (TPreCompiler* old = lexer_) {
    lexer_ = nullptr;
    FreeElement(old);
  }
  TPreCompiler* lexer = GetLexer();
  struct Busy {
    bool& flag;
    TPreCompiler* lexer;
    ~Busy() {
      flag = false;
      lexer->EndProgress();
    }
  } busy{compiling_, lexer};
  compiling_ = true;
  lexer->SetLines(lines_);
  const ZofNodeFactory& nodes = DebugMode && gDebugNodes ? *gDebugNodes : PlainZofNodes();
  Parser parser(*lexer, nodes);
  SetOutput(parser.Program().release());
}

Owned<TZofProgram> CompileZofProgram(const std::vector<std::string>& lines, bool debugMode) {
  auto compiler = MakeOwned<TProgramCompiler>();
  compiler->DebugMode = debugMode;
  compiler->SetLines(lines);
  compiler->DoIt();
  return Owned<TZofProgram>(static_cast<TZofProgram*>(compiler->GetOutput()));
}

}  // namespace sulka
