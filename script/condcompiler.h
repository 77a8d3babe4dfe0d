#pragma once
// The compiler of the condition and expression language: a text such as
//   NAME STARTSTEXT 'Les' AND (PLOCHA > 2.5 OR CLASS(TPorost))
// becomes a tree of operator nodes (operators.h), compiled once and then
// evaluated against many elements.
//
// The text is split at the loosest operator outside quotes and parentheses,
// the rightmost one of its level, so every infix operator is left
// associative. Loosest first: AND and OR; the comparisons; CONTAINSTEXT,
// STARTSTEXT, ENDSTEXT, IS, MOD and DIV; infix + and -; * and /; then the
// prefix NOT, + and - and the functions, which take what remains of their
// part. Keywords are recognised in any letter case; a name that is no
// keyword reads a property of the element under test (or a script variable
// of that name).
//
// Errors raise SyntaxExcept with the message and the 1-based character
// position in the whole text (0 when the text ended where more was needed);
// a failed compilation leaves nothing behind. A text nested more than a
// thousand levels deep (parentheses, prefixes, chained operators) is refused
// with "Prilis hluboke vnoreni": the tree is evaluated and freed by
// recursion.

#include <string>
#include <string_view>

#include "core/base/exceptions.h"
#include "core/walk/operator.h"
#include "core/elements/owned.h"
#include "core/tools/tool.h"

namespace sulka {

class TExpressionCreator : public TTool {
  SULKA_CLASS(TExpressionCreator, TTool)
 public:
  TExpressionCreator() = default;

  std::string Command;
  // Named value elements that the text may use as variables; not owned.
  TEntity* GetVars() const { return vars_.get(); }
  void SetVars(TEntity* vars) { vars_ = vars; }

  // The tree of the text; the caller owns it. No variable list is bound.
  virtual Owned<TOperator> Compile(std::string_view text);
  // Output: the tree of Command with a fresh variable list, or nothing for
  // an empty Command. A previous Output is left to whoever took it.
  void DoIt() override;

 private:
  ElementRef<TEntity> vars_;
};

class TCondCreator : public TExpressionCreator {
  SULKA_CLASS(TCondCreator, TExpressionCreator)
 public:
  TCondCreator() = default;
  // Output: a new TCondition named "Condition" over the tree of Command (no
  // operand, so always false, for an empty Command). The caller owns it,
  // also when a syntax error leaves it without operand.
  void DoIt() override;
};

// The condition of the text; the caller owns it. Raises SyntaxExcept.
Owned<TCondition> CompileCondition(std::string_view text);

}  // namespace sulka
