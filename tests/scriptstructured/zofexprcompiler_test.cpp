/*
 * Runs the compilers for expressions, paths, tools, calls and simple statements one at a time over
 * a single line of text, and checks the node tree or the fault. Stream joins a lexer, the shared
 * compile state and a program scope with known variables and procedures; its Run picks the
 * compiler by Rule. Shape then writes the tree as text, using the scope's names for variable
 * indexes, and Rest reads the token the compiler left behind. Faults arrive as TCompilerError and
 * are compared by number and position, in the main table by message too.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/owned.h"
#include "core/tools/tool.h"
#include "script/structured/zofcompiler.h"
#include "script/structured/zoferrors.h"
#include "script/structured/zofexprcompiler.h"
#include "script/structured/zofpaths.h"
#include "support/platform/headlessservices.h"

namespace sulka {

// A tool whose first two positional arguments are Count and Factor.
class TZofCompilerTestTool : public TTool {
  SULKA_CLASS(TZofCompilerTestTool, TTool)
 public:
  TZofCompilerTestTool() = default;
  int32_t Count = 0;
  double Factor = 0;
  std::string Label;
  // The empty name ends the positional arguments: a third unnamed value is a fault, and Label can
  // be set just by its name.
  std::string GetArgumentName(int index) override { return index == 0 ? "Count" : index == 1 ? "Factor" : ""; }
};

// These published names are what a named argument refers to. Upper and lower case are not told
// apart, so `label: S` finds Label.
SULKA_DEFINE_CLASS(TZofCompilerTestTool, "ZofCompilerTests") {
  b.Integer<&TZofCompilerTestTool::Count, &TZofCompilerTestTool::Count>("Count");
  b.Float<&TZofCompilerTestTool::Factor, &TZofCompilerTestTool::Factor>("Factor");
  b.String<&TZofCompilerTestTool::Label, &TZofCompilerTestTool::Label>("Label");
}

namespace {

enum class Rule { Expression, SimpleExp, Term, Factor, Path, Tool, Call };

// One line of program text in a program scope that declares I : INTEGER,
// FL : FLOAT, S : STRING, B : BOOLEAN and X : TELEMENT, and knows
// PROCEDURE P(VAR X : INTEGER; Y : FLOAT), PROCEDURE R(VAR X : INTEGER),
// PROCEDURE Q and FUNCTION F(A : INTEGER) : INTEGER.
class Stream {
 public:
  // The body can use program_ although it is missing from the initializer list: its default
  // initializer has run by then. The scope must be opened before the variables are declared in it.
  explicit Stream(const std::string& text) : lexer_(new TPreCompiler()), state_(*lexer_) {
    lexer_->SetLines({text});
    state_.stack = program_->GetStack();
    // A helper for this constructor alone. What it declares stays in state_, where the compilers
    // under test look names up.
    TTermCompiler declarer(state_);
    declarer.OpenProgramScope(program_.get());
    declarer.Declare(TType::_Integer, "", "I");
    declarer.Declare(TType::_Float, "", "FL");
    declarer.Declare(TType::_String, "", "S");
    declarer.Declare(TType::_Boolean, "", "B");
    declarer.Declare(TType::_Pointer, "TELEMENT", "X");
    // The third value of each parameter agrees with the order in which AddProc declares variables.
    // In P, X+ is 0 and Y is 1; in F, RESULT takes 0, so A is 1.
    AddProc("P", false, {{"X", true, 0, TType::_Integer, {}}, {"Y", false, 1, TType::_Float, {}}});
    AddProc("R", false, {{"X", true, 0, TType::_Integer, {}}});
    AddProc("Q", false, {});
    AddProc("F", true, {{"A", false, 1, TType::_Integer, {}}});
  }

  ZofCompileState& State() { return state_; }
  // The outermost scope, the program's. Its list is read live, so names declared by a compiled
  // statement are found as well.
  const std::vector<std::string>& Names() const { return state_.scopes.front()->Names; }

  // The compilers are temporaries; what has to last between calls is held in state_. A new Rule
  // needs its own case here, or the null at the end is returned.
  Owned<TZofOperator> Run(Rule rule) {
    switch (rule) {
      case Rule::Expression: return TExpressionCompiler(state_).Compile();
      case Rule::SimpleExp: return TSimpleExpCompiler(state_).Compile();
      case Rule::Term: return TTermCompiler(state_).Compile();
      case Rule::Factor: return TFactorCompiler(state_).Compile();
      case Rule::Path: return TPathCompiler(state_).Compile();
      case Rule::Tool: {
        // This compiler needs the element the tool works on. The tests give it the active element,
        // hence @ACTIVEELEMENT in the expected shapes.
        TToolCompiler tool(state_);
        return tool.Compile(tool.ActiveElement());
      }
      case Rule::Call: return TFuncCallerCompiler(state_).Compile();
    }
    return nullptr;
  }

  // The text of the token after the compiled construct ("" at the end).
  std::string Rest() {
    // Moves the lexer on by one token, so it is meant to be asked once, after the compiler has
    // finished. An empty result means that the whole line was used up.
    std::string text;
    return lexer_->NextToken(text) == zoftok::EndOfText ? std::string() : text;
  }

 private:
  // Makes a procedure known without compiling a declaration: a node with its variables goes to the
  // program, and a header describing the parameters goes to the state. The node has no body, so it
  // serves for compiling calls, not for running them.
  void AddProc(const std::string& name, bool function, std::vector<TVarCompileInfo> params) {
    TZofProc* node = function ? new TZofFunc() : new TZofProc();
    node->SetName(name);
    node->SetStack(state_.stack);
    program_->AddSubProc(node);
    int refs = 0;
    // VAR parameters are declared first, with a plus sign behind the name, then RESULT for a
    // function, then the value parameters. The comma keeps the count under the same condition as
    // the declaration.
    for (const TVarCompileInfo& p : params)
      if (p.ByRef) node->DeclareVar(p.VarType, p.TypeName, p.Name + "+"), ++refs;
    if (function) node->DeclareVar(TType::_Integer, "", "RESULT");
    for (const TVarCompileInfo& p : params)
      if (!p.ByRef) node->DeclareVar(p.VarType, p.TypeName, p.Name);
    // Tells how many variables at the front are references, which holds because they were declared
    // before the others.
    node->RefCount = refs;
    std::unique_ptr<TProcHeaderInfo> header;
    if (function) header = std::make_unique<TFuncHeaderInfo>();
    else header = std::make_unique<TProcHeaderInfo>();
    header->Name = name;
    header->Proc = node;
    // Moves the parameters away, so both loops over them have to come earlier.
    header->Params = std::move(params);
    state_.procs.push_back(std::move(header));
  }

  // The order of these members matters: state_ is built from *lexer_, and members are initialized
  // in the order of their declaration.
  Owned<TPreCompiler> lexer_;
  ZofCompileState state_;
  Owned<TZofProgram> program_ = MakeOwned<TZofProgram>();
};

// Marks the type in the text, so that constants of equal value but different type do not look
// alike: 'x' is a char, "x" a string, 1 an integer and f1,5 a float. A char of value 0 gives two
// bare quotes. The decimal comma comes from AsString.
std::string ConstantText(const ZofValue& v) {
  switch (v.type) {
    case TType::_Boolean: return v.b ? "TRUE" : "FALSE";
    case TType::_Char: return v.c ? "'" + std::string(1, static_cast<char>(v.c)) + "'" : "''";
    case TType::_String: return "\"" + v.s + "\"";
    case TType::_Float: return "f" + v.AsString();
    case TType::_Pointer: return "NIL";
    default: return v.AsString();
  }
}

// The tree as text: operators by class name over their operands.
std::string Shape(const TZofOperator* node, const std::vector<std::string>& names) {
  if (!node) return "-";
  // Binds the names so that operands can be passed on with one argument.
  auto shape = [&names](const TZofOperator* n) { return Shape(n, names); };
  if (auto* c = node->As<TZofConst>()) return ConstantText(c->Constant());
  if (auto* v = node->As<TNormalVariable>())
    return (node->Is<TCalledVariable>() ? "ref " : "@") + names[static_cast<size_t>(v->VarIndex)];
  if (auto* p = node->As<TPropVariable>()) return "prop " + p->PropertyName + "(" + shape(p->GetElementExpr()) + ")";
  // Shows the name alone, so the arguments of a call are not covered by the shape.
  if (auto* call = node->As<TProcCaller>()) return "call " + call->GetProc()->GetName();
  if (auto* tool = node->As<TToolOperator>()) {
    std::string text = "tool " + tool->ToolClass->Name + "(" + shape(tool->Operand());
    for (int i = 0; i < tool->ParamCount(); ++i) {
      // PropIndex counts from 1 while Props counts from 0, hence the subtraction below.
      const TToolInputInfo* info = tool->GetParamInfo(i);
      text += "; " + tool->ToolClass->Props[static_cast<size_t>(info->PropIndex - 1)].Name + "=" +
              shape(info->GetExpression());
    }
    return text + ")";
  }
  if (auto* n = node->As<TElementByNumberOperator>())
    return (node->Is<TOwnerByNumberOperator>() ? "owner[" : "child[") + shape(n->GetPositionIndex()) + "](" +
           shape(n->Operand()) + ")";
  if (auto* e = node->As<TElementOperator>())
    return (node->Is<TOwnerOperator>() ? "owner '" : "child '") + e->ElementName + "'(" + shape(e->Operand()) + ")";
  // Stands before the one-operand case so that the second operand is not dropped from the text.
  if (auto* two = node->As<TZofTwoPtrOperator>())
    return node->ClassType().Name + "(" + shape(two->Operand()) + "," + shape(two->Operand2()) + ")";
  if (auto* one = node->As<TZofPtrOperator>()) return node->ClassType().Name + "(" + shape(one->Operand()) + ")";
  return node->ClassType().Name;
}

class ZofExprCompilers : public ::testing::Test {
 protected:
  void SetUp() override {
    // SetUp runs before each test, but a local static is initialized once in the process, so the
    // class is registered a single time.
    static const bool registered = [] {
      RegisterElementClass(TZofCompilerTestTool::StaticClass());
      return true;
    }();
    (void)registered;
  }
  ScopedHeadlessServices services;
};

// Each compiler alone on one line: the node it leaves and the token after
// it, or the fault's number, message and position. A fault of types or a
// missing token behind a construct stands behind the token that ended it.
TEST_F(ZofExprCompilers, EachRuleGivesItsNodeOrItsFault) {
  // A code of 0 means that the text must compile. Then shape, rest and perhaps value count;
  // otherwise code, message and pos do, and the rest is left empty.
  struct Case {
    Rule rule;
    std::string text;
    std::string shape;  // empty for a fault
    std::string rest;
    // Given for constant operands alone, which can be evaluated without a running program.
    std::string value;  // the value of a constant expression, when given
    int code = 0;
    std::string message;
    // Counts from 1, so 1 is the first character of the text.
    int pos = 0;
  };
  // A leading minus covers the whole sum: -2 + 3 becomes -(2 + 3) = -5, while 0 - 2 + 3 goes from
  // left to right and gives 1. Comparisons do not chain, so the second < stays unread. In `1 < 'a'
  // ;` the semicolon is character 9, and the type fault stands behind it at 10. 2147483648 is one
  // more than a signed 32-bit integer can hold.
  const std::vector<Case> cases = {
      // Comparison, sums and their sign.
      {Rule::Expression, "1 < 2 < 3", "TZofMensi(1,2)", "<"},
      {Rule::Expression, "-2 + 3", "TZofUnMinus(TZofPlus(2,3))", "", "-5"},
      {Rule::Expression, "-(2) + 3", "TZofUnMinus(TZofPlus(2,3))", "", "-5"},
      {Rule::Expression, "0 - 2 + 3", "TZofPlus(TZofMinus(0,2),3)", "", "1"},
      {Rule::Expression, "TRUE AND FALSE OR TRUE", "TZofOr(TZofAnd(TRUE,FALSE),TRUE)", ""},
      {Rule::Expression, "TRUE OR FALSE AND TRUE", "TZofOr(TRUE,TZofAnd(FALSE,TRUE))", ""},
      {Rule::Term, "NOT B AND B = TRUE", "TZofAnd(TZofNot(@B),@B)", "="},
      {Rule::Expression, "1 < 'a' ;", "", "", "", 8, "Typová neshoda", 10},
      {Rule::Expression, "Q() + 1 ;", "", "", "", 8, "Typová neshoda", 10},
      {Rule::SimpleExp, "+1 < 2", "1", "<"},
      {Rule::SimpleExp, "1 + 'a' ;", "", "", "", 8, "Typová neshoda", 10},
      {Rule::SimpleExp, "-TRUE ;", "", "", "", 8, "Typová neshoda", 8},
      {Rule::Term, "6 DIV 4 * 2 + 1", "TZofKrat(TZofDiv(6,4),2)", "+"},
      {Rule::Term, "B AND 1 ;", "", "", "", 8, "Typová neshoda", 8},
      // Factors.
      {Rule::Factor, "'x'", "'x'", ""},
      {Rule::Factor, "''", "''", ""},
      {Rule::Factor, "\"x\"", "\"x\"", ""},
      {Rule::Factor, "'xy'", "\"xy\"", ""},
      {Rule::Factor, "1.5", "f1,5", ""},
      {Rule::Factor, "(1 + 2) * 3", "TZofPlus(1,2)", "*"},
      {Rule::Factor, "(1 + 2 ;", "", "", "", 1, "Očekávám )", 9},
      {Rule::Factor, "2147483648", "", "", "", 8, "Typová neshoda", 1},
      {Rule::Factor, ")", "", "", "", 3, "Chyba v syntaxi", 1},
      // Paths.
      {Rule::Path, "NIL", "NIL", ""},
      {Rule::Path, "NIL\\A", "child 'A'(NIL)", ""},
      {Rule::Path, "Name", "prop Name(@ACTIVEELEMENT)", ""},
      {Rule::Path, ".Name", "prop Name(@ACTIVEELEMENT)", ""},
      {Rule::Path, "i", "@I", ""},
      {Rule::Path, "X\\Layer\\Item", "child 'Item'(child 'Layer'(@X))", ""},
      {Rule::Path, "X\\\\Owner", "owner 'Owner'(@X)", ""},
      {Rule::Path, "X[2]", "child[2](@X)", ""},
      {Rule::Path, "X\\\\[0]", "owner[0](@X)", ""},
      {Rule::Path, "X[I+1]", "", "", "", 1, "Očekávám ]", 5},
      {Rule::Path, "X .Name", "@X", "."},
      {Rule::Path, "X. Name", "", "", "", 1, "Očekávám název property", 3},
      {Rule::Path, "X.'Long name'", "prop Long name(@X)", ""},
      {Rule::Path, "I.Name", "", "", "", 9, "Nedává ukazatel na prvek", 2},
      {Rule::Path, "X[S]", "", "", "", 8, "Typová neshoda", 4},
      {Rule::Path, "F(1) + 1", "call F", "+"},
      {Rule::Path, "F(1)\\A", "", "", "", 9, "Nedává ukazatel na prvek", 5},
      {Rule::Path, "ZofCompilerTestTool(1)", "tool TZofCompilerTestTool(@ACTIVEELEMENT; Count=1)", ""},
      {Rule::Path, "X.ZofCompilerTestTool()", "tool TZofCompilerTestTool(@X)", ""},
      {Rule::Path, "1", "", "", "", 3, "Chyba v syntaxi", 1},
      // Tool calls.
      {Rule::Tool, "ZofCompilerTestTool(1, 2)", "tool TZofCompilerTestTool(@ACTIVEELEMENT; Count=1; Factor=2)", ""},
      {Rule::Tool, "ZofCompilerTestTool(Label: 'a', 1)",
       "tool TZofCompilerTestTool(@ACTIVEELEMENT; Label='a'; Count=1)", ""},
      {Rule::Tool, "'ZofCompilerTestTool'(label: S)", "tool TZofCompilerTestTool(@ACTIVEELEMENT; Label=@S)", ""},
      // Values are checked when the tool runs.
      {Rule::Tool, "TZofCompilerTestTool(Count: 'text')",
       "tool TZofCompilerTestTool(@ACTIVEELEMENT; Count=\"text\")", ""},
      {Rule::Tool, "ZofCompilerTestTool(Count: 1, Count: 2)", "", "", "", 12, "Properta již byla zadána", 31},
      {Rule::Tool, "ZofCompilerTestTool(1, 2, 3)", "", "", "", 14, "Properta neexistuje", 27},
      {Rule::Tool, "ZofCompilerTestTool(Nope: 1)", "", "", "", 14, "Properta neexistuje", 21},
      {Rule::Tool, "Nothing(1)", "", "", "", 13, "Neznámý nástroj", 1},
      {Rule::Tool, "ZofCompilerTestTool (1)", "", "", "", 1, "Očekávám (", 20},
      {Rule::Tool, "''(1)", "", "", "", 1, "Očekávám název nástoje", 1},
      {Rule::Tool, "1(1)", "", "", "", 3, "Chyba v syntaxi", 1},
      {Rule::Tool, "ZofCompilerTestTool(, 1)", "", "", "", 1, "Očekávám název property", 21},
      {Rule::Tool, "ZofCompilerTestTool(1 2)", "", "", "", 1, "Očekávám ,", 23},
      // Calls of the program's procedures and functions.
      {Rule::Call, "F(1)", "call F", ""},
      {Rule::Call, "f(I + 1) + 1", "call F", "+"},
      {Rule::Call, "P(I, 2)", "call P", ""},
      {Rule::Call, "Q()", "call Q", ""},
      {Rule::Call, "P(I)", "", "", "", 1, "Očekávám ,", 5},
      {Rule::Call, "P(1, 2)", "", "", "", 1, "Očekávám proměnnou", 3},
      {Rule::Call, "R(I + 1)", "", "", "", 1, "Očekávám )", 6},
      {Rule::Call, "P(FL, 2)", "", "", "", 8, "Typová neshoda", 5},
      {Rule::Call, "P(S, 2)", "", "", "", 8, "Typová neshoda", 4},
      {Rule::Call, "F('a')", "", "", "", 8, "Typová neshoda", 7},
      {Rule::Call, "F(1, 2)", "", "", "", 1, "Očekávám )", 5},
      {Rule::Call, "Z(1)", "", "", "", 15, "Neznámý identifikátor", 1},
      {Rule::Call, "F (1)", "", "", "", 1, "Očekávám (", 2},
      {Rule::Call, "1", "", "", "", 1, "Očekávám identifikátor procedury", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Each case gets its own stream, because a fault leaves lexer and state in the middle of the
    // text.
    Stream stream(c.text);
    try {
      Owned<TZofOperator> node = stream.Run(c.rule);
      ASSERT_TRUE(node);
      // Reached when no fault came, so a text that should have failed is caught here. The opposite
      // case is caught below, where the fault's code is compared with 0.
      EXPECT_EQ(c.code, 0) << "compiled";
      EXPECT_EQ(Shape(node.get(), stream.Names()), c.shape);
      if (!c.value.empty()) {
        ZofValue v;
        node->Eval(v);
        EXPECT_EQ(v.AsString(), c.value);
      }
      EXPECT_EQ(stream.Rest(), c.rest);
    } catch (const TCompilerError& e) {
      EXPECT_EQ(e.Code, c.code);
      EXPECT_EQ(std::string(e.what()), c.message);
      EXPECT_EQ(e.ErrLine, 0);
      EXPECT_EQ(e.ErrPos, c.pos);
    }
    // Checked on both paths: the nesting count must be back at 0 even when an exception left the
    // compilers from deep inside.
    EXPECT_EQ(stream.State().depth, 0);
  }
}

// The simple-statement compiler alone: assignments, calls and declarations
// through its term and call compilers.
TEST_F(ZofExprCompilers, SimpleStatementsGiveTheirLines) {
  // An empty line goes with a fault, but also with a declaration that has no initial value and
  // thus leaves nothing to run; code tells the two apart.
  struct Case {
    std::string text;
    std::string line;  // empty for a fault
    std::string rest;
    int code = 0;
    int pos = 0;
  };
  // The semicolon is left for the caller in each case that compiles. For `I := 'a';` the type
  // fault stands at 5, directly behind the assignment sign, and for `I + 1;` at 3, on the plus
  // where an assignment was expected.
  const std::vector<Case> cases = {
      {"I := 1 + 2;", "@I := TZofPlus(1,2)", ";"},
      {"X\\A.Name := 'a';", "prop Name(child 'A'(@X)) := 'a'", ";"},
      {"P(I, 1);", "call P", ";"},
      {"ZofCompilerTestTool(1);", "tool TZofCompilerTestTool(@ACTIVEELEMENT; Count=1)", ";"},
      {"N : INTEGER := 5;", "@N := 5", ";"},
      {"N, M : STRING;", "", ";"},
      {"I := 'a';", "", "", 8, 5},
      {"I + 1;", "", "", 1, 3},
      {"1;", "", "", 3, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Stream stream(c.text);
    TOtherCompiler other(stream.State(), PlainZofNodes());
    try {
      Owned<TZofLine> line = other.Compile();
      EXPECT_EQ(c.code, 0) << "compiled";
      std::string text;
      // The result may be null, for instance for `N, M : STRING;`. Both casts are then skipped and
      // the text stays empty.
      if (auto* assign = line ? line->As<TAssignLine>() : nullptr)
        text = Shape(assign->GetTarget(), stream.Names()) + " := " + Shape(assign->GetExpression(), stream.Names());
      else if (auto* call = line ? line->As<TExprLine>() : nullptr)
        text = Shape(call->GetExpression(), stream.Names());
      EXPECT_EQ(text, c.line);
      // Read after the shape: the compiler has declared N by now, so `@N` can be looked up in the
      // names.
      EXPECT_EQ(stream.Rest(), c.rest);
    } catch (const TCompilerError& e) {
      EXPECT_EQ(e.Code, c.code);
      EXPECT_EQ(e.ErrPos, c.pos);
    }
  }
}

// A compiler makes each sub-compiler once and hands it the shared state.
TEST_F(ZofExprCompilers, SubCompilersAreMadeOnceAndShareTheState) {
  Stream stream("(1 + 2) * (3 + 4)");
  TExpressionCompiler expression(stream.State());
  TSimpleExpCompiler& simple = expression.SimpleExpCompiler();
  EXPECT_EQ(&simple, &expression.SimpleExpCompiler());
  EXPECT_EQ(&simple.State(), &stream.State());
  // Follows the chain from sums down to the index in brackets; each link must work on the very
  // same state object, or tokens and scopes would drift apart.
  EXPECT_EQ(&simple.TermCompiler().FactorCompiler().PathCompiler().IndexCompiler().State(), &stream.State());
  // Compiling after the sub-compilers were asked for shows that asking early does no harm to the
  // result.
  Owned<TZofOperator> node = expression.Compile();
  EXPECT_EQ(Shape(node.get(), stream.Names()), "TZofKrat(TZofPlus(1,2),TZofPlus(3,4))");
  TFactorCompiler& factor = simple.TermCompiler().FactorCompiler();
  // The factor compiler leads back to an expression compiler, needed for parentheses, so the chain
  // is a ring. Here too a second request gives the same object.
  EXPECT_EQ(&factor.ExpressionCompiler(), &factor.ExpressionCompiler());
}

}  // namespace
}  // namespace sulka
