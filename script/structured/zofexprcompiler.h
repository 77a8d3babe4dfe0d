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

#include <cstdint>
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

// One scope while it is compiled: its block and its names (entry i names
// variable i of the block, upper case, at most kNameLength characters).
struct TBlockInfo {
  virtual ~TBlockInfo() = default;
  // The program's scope is of kind 3, every other of kind 0.
  static constexpr uint8_t kProgramKind = 3;
  uint8_t Kind = 0;
  TZofBlock* Block = nullptr;
  std::vector<std::string> Names;
  // How many of the first names are by-reference parameters.
  virtual int ByRefCount() const { return 0; }
};

// The scope of the program, a procedure or a function: its first RefCount
// variables are by-reference parameters.
struct TProcInfo : TBlockInfo {
  int32_t RefCount = 0;
  int ByRefCount() const override { return RefCount; }
};

// A parameter of a declared procedure or function: its upper-case name,
// how it is passed, its variable index in the procedure's frame, its type
// and, for a Pointer, its class name.
struct TVarCompileInfo {
  std::string Name;
  bool ByRef = false;
  int FrameIndex = 0;
  TType VarType = TType::_Integer;
  std::string TypeName;
};

// A declared procedure: its upper-case name, its node and the parameters a
// caller passes.
struct TProcHeaderInfo {
  virtual ~TProcHeaderInfo() = default;
  std::string Name;
  TZofProc* Proc = nullptr;
  std::vector<TVarCompileInfo> Params;
  virtual bool IsFunction() const { return false; }
};

// A declared function; its RESULT is not among the parameters a caller
// passes, it stays in the frame at the index RefCount.
struct TFuncHeaderInfo : TProcHeaderInfo {
  TType ResultType = TType::_Integer;
  std::string ResultTypeName;
  bool IsFunction() const override { return true; }
};

// What all compilers of one compilation share: the lexer, the scopes from
// the outermost, the procedures known at this point, the program's value
// stack and the current nesting.
struct ZofCompileState {
  explicit ZofCompileState(TPreCompiler& lexer) : lexer(lexer) {}
  TPreCompiler& lexer;
  std::vector<std::unique_ptr<TBlockInfo>> scopes;
  std::vector<std::unique_ptr<TProcHeaderInfo>> procs;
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
  TBlockInfo& TopScope() { return *st_.scopes.back(); }
  template <class Info = TBlockInfo>
  Info& PushScope(TZofBlock* block) {
    auto scope = std::make_unique<Info>();
    scope->Block = block;
    Info& info = *scope;
    st_.scopes.push_back(std::move(scope));
    return info;
  }
  void EndBlock() { st_.scopes.pop_back(); }
  // Declares a variable in the block of the innermost scope.
  void Declare(TType type, const std::string& typeName, const std::string& key);
  // Opens the program's scope with WORLD, MAINTOOL and ACTIVEELEMENT.
  void OpenProgramScope(TZofProgram* program);

  // Look-ups by upper-case name.
  bool IsProcName(const std::string& key) const { return LastHeader(key) != nullptr; }
  bool IsProcedureName(const std::string& key) const;
  // The last declared procedure or function of that name, or nil.
  const TProcHeaderInfo* LastHeader(const std::string& key) const;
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
