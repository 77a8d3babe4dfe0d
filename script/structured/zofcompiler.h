#pragma once
// The compiler of structured Zof programs: the lines of a program become
// its program tree (zofprogram.h), or a TCompilerError tells the number,
// line and position of the first fault. There is no recovery and no second
// error; a failed compilation leaves nothing behind.
//
//   PROGRAM name; {declaration;} BEGIN {statement;} END.
//
// Variables are declared by statements (x, y : INTEGER; s : STRING := 'a';)
// wherever a statement may stand; the program, each procedure or function
// and each BEGIN block opens a scope. WORLD, MAINTOOL and ACTIVEELEMENT are
// declared by the program itself. A bare name that is no variable is a
// property of ACTIVEELEMENT.
//
// Expressions, element paths and calls are compiled by the compilers of
// zofexprcompiler.h, which share the lexer and the scopes with this one.
//
// Statements and blocks are made by a node factory: the plain one, or the
// one installed for debugging when DebugMode is set, so that both trees
// come from the same rules.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/tools/tool.h"
#include "script/structured/zofexprcompiler.h"
#include "script/structured/zoflexer.h"
#include "script/structured/zofprogram.h"

namespace sulka {

// Makes the statement and block nodes of a tree.
class ZofNodeFactory {
 public:
  virtual ~ZofNodeFactory() = default;
  virtual TZofProgram* NewProgram() const { return new TZofProgram(); }
  virtual TZofProc* NewProc() const { return new TZofProc(); }
  virtual TZofFunc* NewFunc() const { return new TZofFunc(); }
  virtual TZofBlock* NewBlock() const { return new TZofBlock(); }
  virtual TAssignLine* NewAssign() const { return new TAssignLine(); }
  virtual TExprLine* NewExprLine() const { return new TExprLine(); }
  virtual TIfLine* NewIf() const { return new TIfLine(); }
  virtual TForLine* NewFor() const { return new TForLine(); }
  virtual TWhileLine* NewWhile() const { return new TWhileLine(); }
  virtual TRepeatline* NewRepeat() const { return new TRepeatline(); }
  virtual TCaseLine* NewCase() const { return new TCaseLine(); }
  virtual TProtectBlock* NewTry() const { return new TProtectBlock(); }
};

class TCommandCompiler;

// Simple statements: variable declarations, assignments and calls.
class TOtherCompiler : public TWithExprCompiler {
 public:
  TOtherCompiler(ZofCompileState& state, const ZofNodeFactory& nodes) : TWithExprCompiler(state), nodes_(nodes) {}
  ~TOtherCompiler() override;
  // The statement's node; nil for a declaration without a value.
  Owned<TZofLine> Compile();
  TTermCompiler& TermCompiler();
  TFuncCallerCompiler& FuncCallerCompiler();

 private:
  // The expression after ":=" into the target, when their types fit.
  Owned<TZofLine> Assignment(Owned<TVariable> target);

  const ZofNodeFactory& nodes_;
  std::unique_ptr<TTermCompiler> term_;
  std::unique_ptr<TFuncCallerCompiler> caller_;
};

// The base of the compilers of the statements that begin with a keyword.
// Each reads its keyword again (the statement compiler gives it back) and
// asks its statement compiler for the statements nested in it.
class TLineCompiler : public TWithExprCompiler {
 public:
  TLineCompiler(ZofCompileState& state, const ZofNodeFactory& nodes) : TWithExprCompiler(state), nodes_(nodes) {}
  ~TLineCompiler() override;
  virtual Owned<TZofLine> Compile() = 0;
  TCommandCompiler& CommandCompiler();

 protected:
  // Reads the keyword that chose this compiler.
  void Keyword(int token, std::string_view text);
  // A condition, which must be able to be Boolean, and the keyword after it.
  Owned<TZofOperator> Condition(int then, std::string_view thenText);
  Owned<TZofLine> Statement();

  const ZofNodeFactory& nodes_;

 private:
  std::unique_ptr<TCommandCompiler> command_;
};

// BEGIN {statement ;} END: a block with a scope of its own.
class TBeginCompiler : public TLineCompiler {
 public:
  using TLineCompiler::TLineCompiler;
  Owned<TZofLine> Compile() override;
};

// IF condition THEN statement [ELSE statement]; ELSE follows its THEN
// statement without a ";".
class TIfCompiler : public TLineCompiler {
 public:
  using TLineCompiler::TLineCompiler;
  Owned<TZofLine> Compile() override;
};

// WHILE condition DO statement.
class TWhileCompiler : public TLineCompiler {
 public:
  using TLineCompiler::TLineCompiler;
  Owned<TZofLine> Compile() override;
};

// REPEAT {statement ;} UNTIL condition, without a scope of its own.
class TRepeatCompiler : public TLineCompiler {
 public:
  using TLineCompiler::TLineCompiler;
  Owned<TZofLine> Compile() override;
};

// CASE selector OF {constant : statement} (END | ELSE statement).
class TCaseCompiler : public TLineCompiler {
 public:
  using TLineCompiler::TLineCompiler;
  Owned<TZofLine> Compile() override;

 private:
  // The label of a branch from its constant token.
  ZofValue Label(int token, const std::string& text) const;
};

// FOR variable := expression (TO | DOWNTO) expression DO statement, over a
// Char or Integer variable.
class TForCompiler : public TLineCompiler {
 public:
  using TLineCompiler::TLineCompiler;
  Owned<TZofLine> Compile() override;
};

// TRY {statement ;} END, without a scope of its own.
class TTryCompiler : public TLineCompiler {
 public:
  using TLineCompiler::TLineCompiler;
  Owned<TZofLine> Compile() override;
};

// A statement, chosen by its first token; its compilers are made on first
// use, once per statement compiler.
class TCommandCompiler : public TCompiler {
 public:
  TCommandCompiler(ZofCompileState& state, const ZofNodeFactory& nodes) : TCompiler(state), nodes_(nodes) {}
  ~TCommandCompiler() override;
  // The statement's node; nil for an empty statement and a declaration
  // without a value.
  Owned<TZofLine> Compile();
  // Statements, each followed by ";", until the closing token, as the
  // block's lines.
  void CompileLines(TZofBlock* block, int closing);

  TForCompiler& ForCompiler() { return Sub(for_); }
  TIfCompiler& IfCompiler() { return Sub(if_); }
  TWhileCompiler& WhileCompiler() { return Sub(while_); }
  TRepeatCompiler& RepeatCompiler() { return Sub(repeat_); }
  TCaseCompiler& CaseCompiler() { return Sub(case_); }
  TTryCompiler& TryCompiler() { return Sub(try_); }
  TBeginCompiler& BeginCompiler() { return Sub(begin_); }
  TOtherCompiler& OtherCompiler() { return Sub(other_); }

 private:
  template <class C>
  C& Sub(std::unique_ptr<C>& slot) {
    if (!slot) slot = std::make_unique<C>(State(), nodes_);
    return *slot;
  }

  const ZofNodeFactory& nodes_;
  std::unique_ptr<TForCompiler> for_;
  std::unique_ptr<TIfCompiler> if_;
  std::unique_ptr<TWhileCompiler> while_;
  std::unique_ptr<TRepeatCompiler> repeat_;
  std::unique_ptr<TCaseCompiler> case_;
  std::unique_ptr<TTryCompiler> try_;
  std::unique_ptr<TBeginCompiler> begin_;
  std::unique_ptr<TOtherCompiler> other_;
};

// A procedure or function declaration:
//   (FUNCTION | PROCEDURE) name [( [group {; group}] )] [: type] ;
//   {declaration ;} BEGIN {statement ;} END
// where a group is [VAR] name {, name} : type. Its header is known from
// its name on, so the body may call it; the procedures declared inside it
// are known only inside.
class TFuncDeclarationCompiler : public TWithExprCompiler {
 public:
  TFuncDeclarationCompiler(ZofCompileState& state, const ZofNodeFactory& nodes)
      : TWithExprCompiler(state), nodes_(nodes) {}
  ~TFuncDeclarationCompiler() override;
  Owned<TZofProc> Compile();
  TFuncDeclarationCompiler& DeclarationCompiler();
  TCommandCompiler& CommandCompiler();

 protected:
  // The declarations while FUNCTION or PROCEDURE follows, as the node's
  // sub-procedures, then BEGIN and the body up to END.
  void DeclarationsAndBody(TZofProc* node);

  const ZofNodeFactory& nodes_;

 private:
  // The parameter list after "(", up to ")".
  void Parameters(std::vector<TVarCompileInfo>& records);

  std::unique_ptr<TFuncDeclarationCompiler> nested_;
  std::unique_ptr<TCommandCompiler> command_;
};

const ZofNodeFactory& PlainZofNodes();
// The factory of debug trees (nil: debug compilations make plain trees).
void SetDebugZofNodes(const ZofNodeFactory* nodes);

class TProgramCompiler : public TTechnology {
  SULKA_CLASS(TProgramCompiler, TTechnology)
 public:
  TProgramCompiler() = default;

  virtual void SetLines(const std::vector<std::string>& lines);
  const std::vector<std::string>& GetLines() const { return lines_; }
  bool DebugMode = false;
  // The shared lexer, a child made on first use.
  TPreCompiler* GetLexer();

  // Output: the program node, owned by nobody yet. Raises TCompilerError.
  void DoIt() override;

  // A compiler at work is not freed by its containers.
  bool CanBeFreed() override { return !compiling_ && TTechnology::CanBeFreed(); }

 private:
  std::vector<std::string> lines_;
  TPreCompiler* lexer_ = nullptr;
  bool compiling_ = false;
};

// Compiles the lines; the caller owns the program. Raises TCompilerError.
Owned<TZofProgram> CompileZofProgram(const std::vector<std::string>& lines, bool debugMode = false);

}  // namespace sulka
