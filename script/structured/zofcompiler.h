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
