/*
 * Turns the lines of a structured Zof program into a tree of nodes by recursive descent.
 * TProgramCompiler::DoIt makes a new lexer and a compile state, and ProgramRule reads the whole
 * program through them. TCommandCompiler picks a rule by a statement's first token, and that rule
 * calls a command compiler again for the statements nested in it. The rules share the lexer, the
 * stack, the scopes and the known procedures through the state. They look ahead by reading a token
 * and giving it back, so each must leave the lexer where its caller goes on reading. Faults leave
 * as exceptions, with unfinished nodes held in Owned locals.
 */
#include "script/structured/zofcompiler.h"
#include "core/elements/classbuilder.h"

#include <cmath>
#include <limits>
#include <memory>

#include "core/base/strutil.h"
#include "core/base/text.h"
#include "core/elements/catalogue.h"
#include "script/structured/zoferrors.h"
#include "script/structured/zofexprcompiler.h"
#include "script/structured/zofpaths.h"

namespace sulka {

SULKA_DEFINE_CLASS(TProgramCompiler, "T_ZofCompiler") {}

namespace {

// Not owned here: an installed factory must outlive the compilations that use it. While this is
// null, DebugMode still gives plain nodes.
const ZofNodeFactory* gDebugNodes = nullptr;

using zofcompile::kScopeNames;
using zofcompile::NameKey;
using zofcompile::Unquoted;

// The whole program: PROGRAM name; {declaration;} BEGIN {statement;} END.
// A declaration whose heading is PROGRAM, whose scope is the program's.
class ProgramRule : public TFuncDeclarationCompiler {
 public:
  using TFuncDeclarationCompiler::TFuncDeclarationCompiler;
  Owned<TZofProgram> Program();
};

Owned<TZofProgram> ProgramRule::Program() {
  st_.scopes.clear();
  st_.procs.clear();
  if (Next() != zoftok::Program) After(zoferr::kExpected, "PROGRAM");
  Owned<TZofProgram> program(nodes_.NewProgram());
  std::string name;
  if (Next(name) != zoftok::Identifier) After(zoferr::kExpected, "jméno programu");
  program->SetName(name);
  // Must be set before any declaration or statement is compiled, because procedures and blocks
  // take their stack from the state.
  st_.stack = program->GetStack();
  lx_.StartProgress("Compiling: " + name, 0, lx_.LineCount());
  if (Next() != zoftok::Semicolon) AtToken(zoferr::kExpected, ";");
  OpenProgramScope(program.get());
  DeclarationsAndBody(program.get());
  // The full stop is tested as the lexer's current character, before Next takes it; after it only
  // the end of the text is accepted.
  if (lx_.CurrentChar() != '.') After(zoferr::kExpected, ".");
  Next();
  if (Next() != zoftok::EndOfText) AtToken(zoferr::kExpected, "konec souboru");
  EndBlock();
  return program;
}

}  // namespace

// ---------------------------------------------------------------------------
// Procedures and functions

TFuncDeclarationCompiler::~TFuncDeclarationCompiler() = default;

// Made on demand, since a compiler that built its nested one in the constructor would never
// finish. Each depth of nesting gets an object of its own, which serves all declarations at that
// depth.
TFuncDeclarationCompiler& TFuncDeclarationCompiler::DeclarationCompiler() {
  if (!nested_) nested_ = std::make_unique<TFuncDeclarationCompiler>(State(), nodes_);
  return *nested_;
}

TCommandCompiler& TFuncDeclarationCompiler::CommandCompiler() {
  if (!command_) command_ = std::make_unique<TCommandCompiler>(State(), nodes_);
  return *command_;
}

void TFuncDeclarationCompiler::DeclarationsAndBody(TZofProc* node) {
  int t = Next();
  while (t == zoftok::Function || t == zoftok::Procedure) {
    // Compile reads the FUNCTION or PROCEDURE keyword itself, so it has to be given back first.
    lx_.PushBack();
    node->AddSubProc(DeclarationCompiler().Compile().release());
    if (Next() != zoftok::Semicolon) After(zoferr::kExpected, ";");
    t = Next();
  }
  if (t != zoftok::Begin) AtToken(zoferr::kExpected, "BEGIN");
  // The node's line is taken at BEGIN, after the nested declarations, not at the heading.
  node->SetLineNum(lx_.GetRealLine());
  CommandCompiler().CompileLines(node, zoftok::End);
}

// The outer loop reads one group per round, the inner one its names. The records may already hold
// RESULT when a function is compiled, so new entries are appended and the duplicate check runs
// over everything collected so far. A ";" must be followed by another group: in "(a : INTEGER;)"
// the ")" is met where a name is required and raises an error.
void TFuncDeclarationCompiler::Parameters(std::vector<TVarCompileInfo>& records) {
  for (;;) {
    const bool byRef = Next() == zoftok::Var;
    if (!byRef) lx_.PushBack();
    // Marks where this group starts, so that the type after the colon reaches only its names. For
    // a procedure's "(a, b : INTEGER; c : STRING)" the first group starts at 0 and fills records 0
    // and 1, the second starts at 2.
    const size_t first = records.size();
    for (;;) {
      std::string param;
      if (Next(param) != zoftok::Identifier) AtToken(zoferr::kExpected, "identifikátor proměnné");
      const std::string pkey = NameKey(param);
      for (const TVarCompileInfo& p : records)
        if (p.Name == pkey) AtToken(zoferr::kIdentifierUsed);
      // A heading of more parameters than a scope holds names is refused.
      if (records.size() >= kScopeNames) AtToken(zoferr::kTooManyParams);
      // The Integer type is a placeholder until the group's type has been read.
      records.push_back({pkey, byRef, 0, TType::_Integer, {}});
      const int t = Next();
      if (t == zoftok::Comma) continue;
      if (t == zoftok::Colon) break;
      AtToken(zoferr::kExpected, ":");
    }
    TType type{};
    std::string typeName;
    if (!ReadType(Next(), type, typeName)) AtToken(zoferr::kExpected, "identifikátor typu");
    for (size_t i = first; i < records.size(); ++i) {
      records[i].VarType = type;
      records[i].TypeName = typeName;
    }
    const int t = Next();
    if (t == zoftok::Semicolon) continue;
    if (t == zoftok::RParen) return;
    AtToken(zoferr::kExpected, ")");
  }
}

Owned<TZofProc> TFuncDeclarationCompiler::Compile() {
  const int kind = Next();
  // Declarations nest by recursion as statements do, under the same limit.
  Level level(*this);
  if (kind != zoftok::Function && kind != zoftok::Procedure) AtToken(zoferr::kExpected, "PROCEDURE nebo FUNCTION");
  const bool function = kind == zoftok::Function;
  std::string name;
  if (Next(name) != zoftok::Identifier) AtToken(zoferr::kExpected, function ? "jmeno funkce" : "jmeno procedury");
  const std::string key = AsciiUpperCase(name);
  if (IsProcName(key)) After(zoferr::kIdentifierUsed);
  // Known at once, so that the body may call the procedure itself.
  TFuncHeaderInfo* funcHeader = nullptr;
  if (function) {
    auto h = std::make_unique<TFuncHeaderInfo>();
    // The raw pointer and the header reference below stay valid when nested declarations make the
    // vector grow, because the vector holds unique_ptrs and the headers themselves do not move.
    funcHeader = h.get();
    st_.procs.push_back(std::move(h));
  } else {
    st_.procs.push_back(std::make_unique<TProcHeaderInfo>());
  }
  TProcHeaderInfo& header = *st_.procs.back();
  header.Name = key;
  // Counts this procedure's own header too. With two procedures known before, known is 3, so
  // cutting the list back at the end drops the nested ones and keeps this one.
  const size_t known = st_.procs.size();
  Owned<TZofProc> node(function ? nodes_.NewFunc() : nodes_.NewProc());
  node->SetName(name);
  node->SetStack(st_.stack);
  header.Proc = node.get();

  std::vector<TVarCompileInfo> records;
  // RESULT takes record 0, with a placeholder type: the real one stands after the parameter list
  // and is filled in below.
  if (function) records.push_back({"RESULT", false, 0, TType::_Integer, {}});
  // The list may be missing altogether or be an empty "()"; both leave the records as they are.
  if (Next() == zoftok::LParen) {
    if (Next() != zoftok::RParen) {
      lx_.PushBack();
      Parameters(records);
    }
  } else {
    lx_.PushBack();
  }
  if (function) {
    if (Next() != zoftok::Colon) AtToken(zoferr::kExpected, ":");
    if (!ReadType(Next(), records[0].VarType, records[0].TypeName)) AtToken(zoferr::kExpected, "identifikátor typu");
    funcHeader->ResultType = records[0].VarType;
    funcHeader->ResultTypeName = records[0].TypeName;
  }
  if (Next() != zoftok::Semicolon) AtToken(zoferr::kExpected, ";");

  // The frame: by-reference parameters first, then RESULT and the values.
  TProcInfo& scope = PushScope<TProcInfo>(node.get());
  int index = 0;
  // Pass 0 numbers the VAR parameters, pass 1 the rest. FUNCTION f(a : INTEGER; VAR b : INTEGER) :
  // INTEGER has the records RESULT, a, b; b gets index 0, RESULT 1 and a 2.
  for (int pass = 0; pass < 2; ++pass)
    for (TVarCompileInfo& p : records) {
      if (p.ByRef != (pass == 0)) continue;
      p.FrameIndex = index++;
      // The node's variable and the scope's name are added in the same order as the indexes are
      // given out; keep these steps together. A by-reference variable carries a "+" in the node,
      // while the scope knows it by its plain name.
      node->DeclareVar(p.VarType, p.TypeName, p.ByRef ? p.Name + "+" : p.Name);
      scope.Names.push_back(p.Name);
      if (p.ByRef) ++scope.RefCount;
    }
  node->RefCount = scope.RefCount;
  // Includes RESULT, so the example above gives 3, with a RefCount of 1. The header's Params are
  // copied only after the numbering, so they carry their frame indexes but keep the order of the
  // heading: a with 2, b with 0.
  node->ParamCount = index;
  // A caller passes the real parameters only.
  for (const TVarCompileInfo& p : records)
    if (!(function && &p == &records[0])) header.Params.push_back(p);

  // The header is complete by now, so the body and the nested procedures can call this one with
  // its parameters known.
  DeclarationsAndBody(node.get());
  EndBlock();
  // Procedures declared inside are known only inside.
  st_.procs.resize(known);
  return node;
}

// ---------------------------------------------------------------------------
// Statements

TCommandCompiler::~TCommandCompiler() = default;

// The chosen compiler reads the first token again, hence the PushBack before each call. The Level
// object counts the nesting for as long as this call lasts, nested statements included.
Owned<TZofLine> TCommandCompiler::Compile() {
  const int t = Next();
  Level level(*this);
  switch (t) {
    case zoftok::Begin: lx_.PushBack(); return BeginCompiler().Compile();
    case zoftok::If: lx_.PushBack(); return IfCompiler().Compile();
    case zoftok::Case: lx_.PushBack(); return CaseCompiler().Compile();
    case zoftok::While: lx_.PushBack(); return WhileCompiler().Compile();
    case zoftok::Repeat: lx_.PushBack(); return RepeatCompiler().Compile();
    case zoftok::For: lx_.PushBack(); return ForCompiler().Compile();
    case zoftok::Try: lx_.PushBack(); return TryCompiler().Compile();
    // An empty statement gives no node, and its ";" goes back to the list that is waiting for it.
    case zoftok::Semicolon: lx_.PushBack(); return nullptr;
    case zoftok::EndOfText: AtToken(zoferr::kUnexpectedEnd);
    default: lx_.PushBack(); return OtherCompiler().Compile();
  }
}

// The closing token is looked for only where a statement may start, so the last statement needs
// its ";" as well: "BEGIN x := 1 END" fails at END. Compile may return null for an empty statement
// or a plain declaration, and AddLine is then handed null.
void TCommandCompiler::CompileLines(TZofBlock* block, int closing) {
  for (;;) {
    if (Next() == closing) return;
    lx_.PushBack();
    block->AddLine(Compile().release());
    if (Next() != zoftok::Semicolon) AtToken(zoferr::kExpected, ";");
  }
}

TLineCompiler::~TLineCompiler() = default;

// Line compilers and command compilers own one another in turn, so both are built only when a
// nested statement asks for one; otherwise construction would not end.
TCommandCompiler& TLineCompiler::CommandCompiler() {
  if (!command_) command_ = std::make_unique<TCommandCompiler>(State(), nodes_);
  return *command_;
}

void TLineCompiler::Keyword(int token, std::string_view text) {
  if (Next() != token) AtToken(zoferr::kExpected, text);
}

Owned<TZofOperator> TLineCompiler::Condition(int then, std::string_view thenText) {
  Owned<TZofOperator> condition = ExpressionCompiler().Compile();
  // The token after the expression is read before the type is checked, so both errors below are
  // raised with that token as the last one read. A condition of the wrong type is reported ahead
  // of a wrong keyword.
  const int t = Next();
  if (!(TZofOperator::FlagsOf(condition.get()) & kZofBoolean)) AtToken(zoferr::kExpected, "logický výraz");
  if (t != then) AtToken(zoferr::kExpected, thenText);
  return condition;
}

Owned<TZofLine> TLineCompiler::Statement() { return CommandCompiler().Compile(); }

Owned<TZofLine> TBeginCompiler::Compile() {
  Keyword(zoftok::Begin, "BEGIN");
  Owned<TZofBlock> node(nodes_.NewBlock());
  node->SetLineNum(lx_.GetRealLine());
  node->SetStack(st_.stack);
  // The scope must be open before the first line, so that declarations in the block land in it;
  // EndBlock closes it once CompileLines has taken END.
  PushScope(node.get());
  CommandCompiler().CompileLines(node.get(), zoftok::End);
  EndBlock();
  return node;
}

Owned<TZofLine> TIfCompiler::Compile() {
  Keyword(zoftok::If, "IF");
  Owned<TIfLine> node(nodes_.NewIf());
  node->SetLineNum(lx_.GetRealLine());
  node->SetCondition(Condition(zoftok::Then, "THEN").release());
  node->SetThenLine(Statement().release());
  // An ELSE goes to the nearest IF. In "IF a THEN IF b THEN x := 1 ELSE x := 2" the inner call
  // meets ELSE first and takes it. Without an ELSE the ";" goes back, so an outer IF or the
  // statement list can see it in turn.
  const int after = Next();
  if (after == zoftok::Else) node->SetElseLine(Statement().release());
  else if (after == zoftok::Semicolon) lx_.PushBack();
  else AtToken(zoferr::kExpected, "ELSE");
  return node;
}

Owned<TZofLine> TWhileCompiler::Compile() {
  Keyword(zoftok::While, "WHILE");
  Owned<TWhileLine> node(nodes_.NewWhile());
  node->SetLineNum(lx_.GetRealLine());
  node->SetCondition(Condition(zoftok::Do, "DO").release());
  // The body is null for an empty statement, as in "WHILE a DO ;".
  node->SetBody(Statement().release());
  return node;
}

Owned<TZofLine> TRepeatCompiler::Compile() {
  Keyword(zoftok::Repeat, "REPEAT");
  Owned<TRepeatline> node(nodes_.NewRepeat());
  node->SetLineNum(lx_.GetRealLine());
  node->SetStack(st_.stack);
  // No scope is pushed, so a variable declared in the body belongs to the surrounding scope and is
  // still known in the UNTIL condition.
  CommandCompiler().CompileLines(node.get(), zoftok::Until);
  Owned<TZofOperator> condition = ExpressionCompiler().Compile();
  // The token after the condition belongs to the enclosing rule.
  Next();
  lx_.PushBack();
  if (!(TZofOperator::FlagsOf(condition.get()) & kZofBoolean)) AtToken(zoferr::kExpected, "logický výraz");
  node->SetCondition(condition.release());
  return node;
}

ZofValue TCaseCompiler::Label(int token, const std::string& text) const {
  ZofValue label;
  switch (token) {
    case zoftok::True: label.SetBoolean(true); break;
    case zoftok::False: label.SetBoolean(false); break;
    case zoftok::IntegerLiteral: {
      int32_t v = 0;
      // A number that does not convert to a 32-bit integer is a type mismatch, not a label.
      if (!TryStrToIntVal(text, v)) AtToken(zoferr::kTypeMismatch);
      label.SetInteger(v);
      break;
    }
    case zoftok::FloatLiteral: {
      double v = 0;
      // The decimal sign is a point. Text that converts to an infinite value is refused like text
      // that does not convert.
      if (!TextToFloat(text, v, '.') || !std::isfinite(v)) AtToken(zoferr::kTypeMismatch);
      label.SetFloat(v);
      break;
    }
    case zoftok::StringLiteral: label.SetString(Unquoted(text)); break;
    default: AtToken(zoferr::kExpected, "konstantu");
  }
  return label;
}

Owned<TZofLine> TCaseCompiler::Compile() {
  Keyword(zoftok::Case, "CASE");
  Owned<TCaseLine> node(nodes_.NewCase());
  node->SetLineNum(lx_.GetRealLine());
  Owned<TZofOperator> selector = ExpressionCompiler().Compile();
  int t = Next();
  // The flags are the set of types the selector may have; one of these five is enough.
  constexpr uint8_t kSelectable = kZofChar | kZofInteger | kZofBoolean | kZofString | kZofFloat;
  if (!(TZofOperator::FlagsOf(selector.get()) & kSelectable)) AtToken(zoferr::kBadType);
  if (t != zoftok::Of) AtToken(zoferr::kExpected, "OF");
  node->SetSelector(selector.release());
  // No ";" is read between branches: the next constant, ELSE or END follows the branch's statement
  // directly. ELSE closes the CASE with its statement, and no END is read after it.
  for (;;) {
    std::string text;
    t = Next(text);
    if (t == zoftok::End) break;
    if (t == zoftok::Else) {
      node->SetElseLine(Statement().release());
      break;
    }
    const ZofValue label = Label(t, text);
    if (Next() != zoftok::Colon) AtToken(zoferr::kExpected, ":");
    node->AddBranch(label, Statement().release());
  }
  return node;
}

Owned<TZofLine> TForCompiler::Compile() {
  Keyword(zoftok::For, "FOR");
  Owned<TForLine> node(nodes_.NewFor());
  node->SetLineNum(lx_.GetRealLine());
  std::string name;
  Owned<TNormalVariable> var;
  // Only an identifier is looked up, so a wrong token and an unknown name both leave var null and
  // give the same error.
  if (Next(name) == zoftok::Identifier) var = FindVariable(NameKey(name));
  if (!var) AtToken(zoferr::kExpected, "proměnnou");
  const TType type = var->GetVarType();
  if (type != TType::_Char && type != TType::_Integer) AtToken(zoferr::kNotOrdinal);
  // The loop would write its counter into the slot holding the reference.
  if (var->Is<TCalledVariable>()) AtToken(zoferr::kByRefVariable);
  if (Next() != zoftok::Assign) AtToken(zoferr::kExpected, ":=");
  // Both bounds are checked against this one mask, which follows the type of the loop variable: a
  // Char loop takes only bounds that can be Char.
  const uint8_t want = type == TType::_Char ? kZofChar : kZofIntegral;
  Owned<TZofOperator> from = ExpressionCompiler().Compile();
  int t = Next();
  if (!(TZofOperator::FlagsOf(from.get()) & want)) AtToken(zoferr::kTypeMismatch);
  if (t != zoftok::To && t != zoftok::Downto) AtToken(zoferr::kExpected, "TO(DOWNTO)");
  node->Ascending = t == zoftok::To;
  Owned<TZofOperator> to = ExpressionCompiler().Compile();
  t = Next();
  if (!(TZofOperator::FlagsOf(to.get()) & want)) AtToken(zoferr::kTypeMismatch);
  if (t != zoftok::Do) AtToken(zoferr::kExpected, "DO");
  // The parts are handed to the node only after the whole heading has passed its checks; until
  // then the locals own them. The body comes last because it follows DO in the text.
  node->SetControlVar(var.release());
  node->SetFromExpr(from.release());
  node->SetToExpr(to.release());
  node->SetBody(Statement().release());
  return node;
}

Owned<TZofLine> TTryCompiler::Compile() {
  Keyword(zoftok::Try, "TRY");
  Owned<TProtectBlock> node(nodes_.NewTry());
  node->SetLineNum(lx_.GetRealLine());
  node->SetStack(st_.stack);
  CommandCompiler().CompileLines(node.get(), zoftok::End);
  return node;
}

// ---------------------------------------------------------------------------
// Simple statements

TOtherCompiler::~TOtherCompiler() = default;

TTermCompiler& TOtherCompiler::TermCompiler() {
  if (!term_) term_ = std::make_unique<TTermCompiler>(State());
  return *term_;
}

TFuncCallerCompiler& TOtherCompiler::FuncCallerCompiler() {
  if (!caller_) caller_ = std::make_unique<TFuncCallerCompiler>(State());
  return *caller_;
}

// Decides by the first tokens. A procedure name before "(" is a call, and a name before "," or ":"
// starts a declaration. For everything else the lexer goes back to the start and the statement is
// compiled as a term, which must turn out to be an assignment target or something that can be
// called.
Owned<TZofLine> TOtherCompiler::Compile() {
  std::string name;
  const int t = Next(name);
  const int startLine = lx_.GetRealLine();
  const int startPos = lx_.GetRealPos();
  if (t == zoftok::Identifier) {
    const std::string key = AsciiUpperCase(name);
    if (lx_.CurrentChar() == '(' && IsProcedureName(key)) {
      lx_.PushBack();
      Owned<TExprLine> line(nodes_.NewExprLine());
      line->SetExpression(FuncCallerCompiler().Compile().release());
      line->SetLineNum(lx_.GetLine());
      return line;
    }
    int next = Next();
    // In "x := 1" the second token is Assign rather than Colon, so an assignment does not enter
    // this branch.
    if (next == zoftok::Comma || next == zoftok::Colon) {
      // A declaration: name {, name} : type [:= expression]
      std::vector<std::string> keys;
      // Checks the second and later names against the innermost scope and against the names listed
      // before them in this statement, which are not declared yet. Outer scopes are not searched,
      // so their names may be declared again here. The limit counts both lists.
      auto add = [&](const std::string& n) {
        const std::string k = NameKey(n);
        for (const std::string& have : TopScope().Names)
          if (have == k) throw TCompilerError(zoferr::kVariableExists, "", startLine, startPos);
        for (const std::string& have : keys)
          if (have == k) throw TCompilerError(zoferr::kVariableExists, "", startLine, startPos);
        if (TopScope().Names.size() + keys.size() >= kScopeNames) AtToken(zoferr::kPropertyGiven);
        keys.push_back(k);
      };
      // The first name's check points at the statement start.
      {
        const std::string k = NameKey(name);
        for (const std::string& have : TopScope().Names)
          if (have == k) throw TCompilerError(zoferr::kVariableExists, "", startLine, startPos);
        if (TopScope().Names.size() >= kScopeNames)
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
      // Nothing is declared until every name and the type have been read, so a fault in the list
      // adds no name to the scope.
      for (const std::string& k : keys) Declare(type, typeName, k);
      // Only a single name may take a value. In "x, y : INTEGER := 1" the ":=" is left unread, and
      // the caller fails on it because it expects ";".
      if (keys.size() != 1) return nullptr;
      if (Next() != zoftok::Assign) {
        lx_.PushBack();
        return nullptr;
      }
      // The variable is already declared when its initial expression is compiled.
      Owned<TNormalVariable> target = FindVariable(keys[0]);
      return Assignment(Owned<TVariable>(target.release()));
    }
  }
  // One or two tokens have been read by now, so the lexer returns to the saved start and the term
  // compiler sees the whole statement.
  lx_.Rewind(startLine, startPos);
  Owned<TZofOperator> term = TermCompiler().Compile();
  // A variable cannot stand alone as a statement, so ":=" must follow; a call or a tool operator
  // may stand alone, and any other term is a syntax error at the statement's start.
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

// The target's type is one bit and the expression's flags are a set, so one common type is enough.
// Beyond that, integral values fit a Float, a Byte fits an Integer and a Char fits a String, but
// not the other way round: an expression that can only be Float matches no clause for an Integer
// variable. The position is saved first, so a mismatch is reported where the expression begins.
Owned<TZofLine> TOtherCompiler::Assignment(Owned<TVariable> target) {
  const int line = lx_.GetLine();
  const int pos = lx_.GetPos();
  Owned<TZofOperator> e = ExpressionCompiler().Compile();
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

// ---------------------------------------------------------------------------

const ZofNodeFactory& PlainZofNodes() {
  // Made on the first call and kept until the program ends, so compilers may hold a reference to
  // it.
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
  // Cleared before anything can fail, so a failed compilation does not leave the previous program
  // as output.
  SetOutput(nullptr);
  // Every compilation starts with a fresh lexer: the dividers a directive
  // set last time do not last.
  if (TPreCompiler* old = lexer_) {
    // The member is cleared before the lexer is freed, so GetLexer below makes a new one instead
    // of returning the old.
    lexer_ = nullptr;
    FreeElement(old);
  }
  TPreCompiler* lexer = GetLexer();
  // Runs on a normal return and on an exception alike, so a syntax error neither leaves compiling_
  // set, which would keep CanBeFreed false, nor the progress display open. It is declared before
  // state and program and so is destroyed after them.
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
  ZofCompileState state(*lexer);
  ProgramRule program(state, nodes);
  // Release leaves the tree without an owner; whoever called DoIt has to take it from the output.
  SetOutput(program.Program().release());
}

Owned<TZofProgram> CompileZofProgram(const std::vector<std::string>& lines, bool debugMode) {
  auto compiler = MakeOwned<TProgramCompiler>();
  compiler->DebugMode = debugMode;
  compiler->SetLines(lines);
  compiler->DoIt();
  // The cast holds because DoIt, when it returns normally, has just set the output to the program.
  // On a fault the exception passes through and this line is not reached.
  return Owned<TZofProgram>(static_cast<TZofProgram*>(compiler->GetOutput()));
}

}  // namespace sulka
