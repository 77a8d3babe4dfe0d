#pragma once
// The compilers of expressions, element paths, tool calls and calls of the
// program's own procedures. Each one holds one rule: it reads tokens from
// the lexer all compilers of one compilation share, builds its node and
// asks its sub-compilers for the constructs nested in it. A sub-compiler is
// made on first use, once per parent, so a compilation makes as many of
// them as its deepest nesting needs and reuses them after that.
//
//   expression   = simple [ (= < > <= >= <>) simple ]
//   simple       = [+|-] term { (OR + -) term }       a "-" negates the sum
//   term         = factor { (AND MOD DIV * /) factor }
//   factor       = NOT factor | path | TRUE | FALSE | "(" expression ")"
//                | number | text                       'x' is a Char
//   path         = (NIL | name | call | tool) { step }, steps only when no
//                  blank stands before them; "." "[" or a divider alone
//                  start at ACTIVEELEMENT
//   tool call    = name "(" [ [prop ":"] expression { "," ... } ] ")"
//   call         = name "(" arguments ")"
//
// Faults raise TCompilerError (zoferrors.h); the half-built node is freed
// on the way out.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/elements/owned.h"
#include "script/structured/zoferrors.h"
#include "script/structured/zoflexer.h"
#include "script/structured/zofoperators.h"
#include "script/structured/zofprogram.h"

namespace sulka {

namespace zofcompile {
// Names are kept to this many characters, upper case.
constexpr size_t kNameLength = 30;
// Names one scope holds, the implicit ones and the parameters included.
constexpr size_t kScopeNames = 50;
// Nesting of statements, parentheses and NOT beyond this is refused: the
// tree is compiled, run and measured by recursion.
constexpr int kMaxDepth = 1000;
// Chains of more operators of one level than this are evaluated by one node.
constexpr size_t kLongChain = 8;

// A name as scopes keep it: upper case, cut to kNameLength.
std::string NameKey(std::string_view name);
// A string literal's text without its quotes.
std::string Unquoted(const std::string& text);
}  // namespace zofcompile

// One scope: its block, whether it is that of the program or a procedure,
// the count of by-reference parameters first in it, and its names (entry i
// names variable i of the block).
struct ZofScope {
  TZofBlock* block = nullptr;
  bool proc = false;
  int refCount = 0;
  std::vector<std::string> names;
};

// A parameter of a declared procedure or function.
struct ZofParam {
  std::string name;
  bool byRef = false;
  int frameIndex = 0;
  TType type = TType::_Integer;
  std::string typeName;
};

// A declared procedure or function: its upper-case name, its node and the
// parameters a caller passes (a function's RESULT not among them).
struct ZofProcHeader {
  std::string name;
  TZofProc* node = nullptr;
  bool function = false;
  std::vector<ZofParam> params;
};

// What all compilers of one compilation share: the lexer, the scopes from
// the outermost, the procedures known at this point, the program's value
// stack and the current nesting.
struct ZofCompileState {
  explicit ZofCompileState(TPreCompiler& lexer) : lexer(lexer) {}
  TPreCompiler& lexer;
  std::vector<ZofScope> scopes;
  std::vector<std::unique_ptr<ZofProcHeader>> procs;
  TZofStack* stack = nullptr;
  int depth = 0;
};

// The base of all compilers: the shared token stream, the scopes and the
// procedure list, name look-up and the raising of compile errors.
class TCompiler {
 public:
  explicit TCompiler(ZofCompileState& state) : st_(state), lx_(state.lexer) {}
  virtual ~TCompiler();
  TCompiler(const TCompiler&) = delete;
  TCompiler& operator=(const TCompiler&) = delete;

  ZofCompileState& State() const { return st_; }
  TPreCompiler& GetLexer() const { return lx_; }

  // Scopes.
  ZofScope& TopScope() { return st_.scopes.back(); }
  void PushScope(TZofBlock* block, bool proc) { st_.scopes.push_back({block, proc, 0, {}}); }
  void EndBlock() { st_.scopes.pop_back(); }
  // Declares a variable in the block of the innermost scope.
  void Declare(TType type, const std::string& typeName, const std::string& key);
  // Opens the program's scope with WORLD, MAINTOOL and ACTIVEELEMENT.
  void OpenProgramScope(TZofProgram* program);

  // Look-ups by upper-case name.
  bool IsProcName(const std::string& key) const { return LastHeader(key) != nullptr; }
  bool IsProcedureName(const std::string& key) const;
  // The last declared procedure or function of that name, or nil.
  const ZofProcHeader* LastHeader(const std::string& key) const;
  // A new node for the innermost variable of that name, or nil.
  Owned<TNormalVariable> FindVariable(const std::string& key) const;
  // A new node for the program's ACTIVEELEMENT.
  Owned<TNormalVariable> ActiveElement() const;
  // Reads a type name after the token Next() read: false for a token that
  // is none, compile error 10 for a class not in the catalogue.
  bool ReadType(int token, TType& type, std::string& typeName);

 protected:
  int Next() { return lx_.NextToken(text_); }
  int Next(std::string& text) { return lx_.NextToken(text); }
  // Faults at the start of the last token read, or behind it.
  [[noreturn]] void AtToken(int code, std::string_view extra = {}) const {
    throw TCompilerError(code, extra, lx_.GetRealLine(), lx_.GetRealPos());
  }
  [[noreturn]] void After(int code, std::string_view extra = {}) const {
    throw TCompilerError(code, extra, lx_.GetLine(), lx_.GetPos());
  }
  // Counts one level of nesting while it lives.
  struct Level {
    TCompiler& c;
    explicit Level(TCompiler& compiler) : c(compiler) {
      if (++c.st_.depth > zofcompile::kMaxDepth) {
        --c.st_.depth;
        c.AtToken(zoferr::kTooDeep);
      }
    }
    ~Level() { --c.st_.depth; }
  };
  static Owned<TZofOperator> Constant(const ZofValue& v);
  // A chain of two-operand operators of one level, joined from the left.
  template <class OperatorOf, class Operand>
  Owned<TZofOperator> Chain(Owned<TZofOperator> first, OperatorOf operatorOf, Operand operand);

  ZofCompileState& st_;
  TPreCompiler& lx_;
  // The text of the last token Next() read.
  std::string text_;
};

class TExpressionCompiler;
class TSimpleExpCompiler;
class TTermCompiler;
class TFactorCompiler;
class TPathCompiler;
class TToolCompiler;
class TFuncCallerCompiler;

// A compiler that compiles whole expressions for its rule.
class TWithExprCompiler : public TCompiler {
 public:
  using TCompiler::TCompiler;
  ~TWithExprCompiler() override;
  TExpressionCompiler& ExpressionCompiler();

 private:
  std::unique_ptr<TExpressionCompiler> expression_;
};

// One comparison between two simple expressions, or a simple expression.
class TExpressionCompiler : public TCompiler {
 public:
  using TCompiler::TCompiler;
  ~TExpressionCompiler() override;
  Owned<TZofOperator> Compile();
  TSimpleExpCompiler& SimpleExpCompiler();

 private:
  std::unique_ptr<TSimpleExpCompiler> simple_;
};

// Terms joined by OR, + and -, under an optional sign.
class TSimpleExpCompiler : public TCompiler {
 public:
  using TCompiler::TCompiler;
  ~TSimpleExpCompiler() override;
  Owned<TZofOperator> Compile();
  TTermCompiler& TermCompiler();

 private:
  std::unique_ptr<TTermCompiler> term_;
};

// Factors joined by AND, MOD, DIV, * and /.
class TTermCompiler : public TCompiler {
 public:
  using TCompiler::TCompiler;
  ~TTermCompiler() override;
  Owned<TZofOperator> Compile();
  TFactorCompiler& FactorCompiler();

 private:
  std::unique_ptr<TFactorCompiler> factor_;
};

// NOT, constants, parentheses and paths.
class TFactorCompiler : public TCompiler {
 public:
  using TCompiler::TCompiler;
  ~TFactorCompiler() override;
  Owned<TZofOperator> Compile();
  TExpressionCompiler& ExpressionCompiler();
  TPathCompiler& PathCompiler();

 private:
  std::unique_ptr<TExpressionCompiler> expression_;
  std::unique_ptr<TPathCompiler> path_;
};

// Variables, calls, tool calls and properties, and the steps after them.
class TPathCompiler : public TCompiler {
 public:
  using TCompiler::TCompiler;
  ~TPathCompiler() override;
  Owned<TZofOperator> Compile();
  TToolCompiler& ToolCompiler();
  TFuncCallerCompiler& FuncCallerCompiler();
  TTermCompiler& IndexCompiler();

 private:
  // The steps after the start of a path, while they follow without a blank.
  Owned<TZofOperator> Steps(Owned<TZofOperator> node);
  bool IsStepStart(char32_t c) const;

  std::unique_ptr<TToolCompiler> tool_;
  std::unique_ptr<TFuncCallerCompiler> caller_;
  std::unique_ptr<TTermCompiler> index_;
};

// A call of a registered tool class on the input the caller gives.
class TToolCompiler : public TWithExprCompiler {
 public:
  using TWithExprCompiler::TWithExprCompiler;
  Owned<TZofOperator> Compile(Owned<TZofOperator> input);
};

// A call of one of the program's procedures or functions.
class TFuncCallerCompiler : public TWithExprCompiler {
 public:
  using TWithExprCompiler::TWithExprCompiler;
  Owned<TZofOperator> Compile();
};

}  // namespace sulka
