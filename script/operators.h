#pragma once
// The node classes of compiled conditions and expressions: constants,
// property reads, functions and operators. The compiler (condcompiler.h)
// builds trees of them; core code evaluates them through TOperator and
// TCondition.
//
// A missing operand value, or a value of a type an operator does not take,
// gives no value; evaluation never raises for such cases, so a condition
// over elements lacking a property is simply false for them.

#include <cstdint>
#include <string>
#include <vector>

#include "core/walk/operator.h"

namespace sulka {

class TTwoPtrOperator : public TOnePtrOperator {
  SULKA_CLASS(TTwoPtrOperator, TOnePtrOperator)
 public:
  TTwoPtrOperator() = default;

  void SetOperand2(TOperator* node) override;
  TOperator* GetOperand2() const override { return operand2_; }
  void SetValue2(TElement* value) override { value2_ = value; }
  TElement* GetValue2() const override { return value2_; }
  void FreeOperandValues() override;
  void SetShortList(TShortList* list) override;
  // Runs the second operand only when the first one gave a value.
  void EvalOperand2() override;

 protected:
  TOperator* operand2_ = nullptr;
  TElement* value2_ = nullptr;  // not owned
};

// A literal, NIL or a script variable: Output is the constant itself.
class TConstOperator : public TNoPtrOperator {
  SULKA_CLASS(TConstOperator, TNoPtrOperator)
 public:
  TConstOperator() = default;
  // The element becomes a child (a script variable gains the node as a
  // second owner, so the node reads its current value at each evaluation).
  void SetConstant(TElement* e);
  TElement* GetConstant() const { return constant_; }

  void DoIt() override;
  // The constant stays: only Output is cleared.
  void FreeResult() override { SetOutput(nullptr); }
  void ComputeResultTypes() override;
  void SetElementToRemove(TElement* e) override;

 private:
  TElement* constant_ = nullptr;
};

// Stands for the value of another node that has been evaluated already:
// the first operand of each step of a chain.
class TCarryOperator : public TNoPtrOperator {
  SULKA_CLASS(TCarryOperator, TNoPtrOperator)
 public:
  TCarryOperator() = default;
  // The node whose Output this one hands on, and its value types.
  void Carry(TOperator* source) { source_ = source; }
  void CarryTypes(uint8_t flags) { types_ = flags; }

  void DoIt() override;
  // Releases the carried value as its own node would be released.
  void FreeResult() override;
  void ComputeResultTypes() override { SetTypeFlags(types_); }

 private:
  TOperator* source_ = nullptr;  // a sibling in the chain, not owned
  uint8_t types_ = 0;
};

// A long chain of operators of one level (A + B - C + ...), joined from the
// left like nodes nested in each other, but evaluated one step after
// another: each step is an operator node whose first operand carries the
// value so far. The tree stays two levels deep however long the chain.
class TChainOperator : public TOnePtrOperator {
  SULKA_CLASS(TChainOperator, TOnePtrOperator)
 public:
  TChainOperator() = default;
  // The step becomes a child tool; carry is its first operand.
  void AddStep(TOperator* step, TCarryOperator* carry);
  int StepCount() const { return static_cast<int>(steps_.size()); }

  void DoIt() override;
  // Releases the value of the last step.
  void FreeResult() override;
  void SetShortList(TShortList* list) override;
  void ComputeResultTypes() override;

 private:
  std::vector<TOperator*> steps_;  // child tools
  std::vector<TCarryOperator*> carries_;
  TOperator* last_ = nullptr;  // the step whose value is Output
};

// Reads a published property, an attribute or a dotted path of the element
// under test.
class TReadPropOperator : public TOnePtrOperator {
  SULKA_CLASS(TReadPropOperator, TOnePtrOperator)
 public:
  TReadPropOperator() = default;

  const std::string& GetPropPath() const { return propPath_; }
  void SetPropPath(std::string_view path);
  // Script variables that the path's first segment may name; not owned.
  TEntity* GetVars() const { return vars_.get(); }
  void SetVars(TEntity* vars) { vars_ = vars; }

  void DoIt() override;
  void ComputeResultTypes() override;
  // The number DoIt would give, without making a value of it: 1 with the
  // number in x, 0 when DoIt gives no value, -1 when only DoIt can tell
  // (an attribute, a property of another kind). A path is walked.
  int ReadNumber(double& x);

  // The remembered look-up of one name in the last class seen.
  struct PropCache {
    const ElementClass* cls = nullptr;
    const PropInfo* prop = nullptr;
  };

 private:
  struct Step {
    std::string name;
    bool first = false;  // may name the world or a variable
    PropCache cache;
  };
  TElement* Walk(TElement* obj);

  std::string propPath_;
  std::vector<Step> steps_;
  std::string propName_;
  PropCache cache_;
  ElementRef<TEntity> vars_;
};

class TClassIsOperator : public TOnePtrOperator {
  SULKA_CLASS(TClassIsOperator, TOnePtrOperator)
 public:
  TClassIsOperator() = default;
  void SetOperand(TOperator* node) override;
  void DoIt() override;
  void ComputeResultTypes() override;

 private:
  // CLASS(name) compiles to the node's own string constant, so the answer
  // depends on the element's class alone; walks meet long runs of one
  // class. The last class asked about and its answer, for that constant.
  TConstOperator* constOperand_ = nullptr;
  const TElement* answeredFor_ = nullptr;
  const ElementClass* lastClass_ = nullptr;
  bool lastAnswer_ = false;
};

class TIsAncestorOperator : public TOnePtrOperator {
  SULKA_CLASS(TIsAncestorOperator, TOnePtrOperator)
 public:
  TIsAncestorOperator() = default;
  void DoIt() override;
  void ComputeResultTypes() override;
};

class TPropExistsOperator : public TOnePtrOperator {
  SULKA_CLASS(TPropExistsOperator, TOnePtrOperator)
 public:
  TPropExistsOperator() = default;
  void DoIt() override;
  void ComputeResultTypes() override;
};

// One-operand arithmetic and conversion nodes.
#define SULKA_UNARY_OPERATOR(Cls)            \
  class Cls : public TOnePtrOperator {       \
    SULKA_CLASS(Cls, TOnePtrOperator)        \
   public:                                   \
    Cls() = default;                         \
    void DoIt() override;                    \
    void ComputeResultTypes() override;      \
  };

SULKA_UNARY_OPERATOR(TAbsValOperator)
SULKA_UNARY_OPERATOR(TRoundOperator)
SULKA_UNARY_OPERATOR(TTruncOperator)
SULKA_UNARY_OPERATOR(TCosOperator)
SULKA_UNARY_OPERATOR(TSinOperator)
SULKA_UNARY_OPERATOR(TArcTanOperator)
SULKA_UNARY_OPERATOR(TExpOperator)
SULKA_UNARY_OPERATOR(TFracOperator)
SULKA_UNARY_OPERATOR(TLnOperator)
SULKA_UNARY_OPERATOR(TOddOperator)
SULKA_UNARY_OPERATOR(TSqrOperator)
SULKA_UNARY_OPERATOR(TSqrtOperator)
SULKA_UNARY_OPERATOR(TUnMinusOperator)
SULKA_UNARY_OPERATOR(TNotOperator)
SULKA_UNARY_OPERATOR(TNaBooleanOperator)
SULKA_UNARY_OPERATOR(TNaCharOperator)
SULKA_UNARY_OPERATOR(TNaByteOperator)
SULKA_UNARY_OPERATOR(TNaFloatOperator)
SULKA_UNARY_OPERATOR(TNaStringOperator)
SULKA_UNARY_OPERATOR(TNaIntegerOperator)
#undef SULKA_UNARY_OPERATOR

#define SULKA_BINARY_OPERATOR(Cls, Base) \
  class Cls : public Base {              \
    SULKA_CLASS(Cls, Base)               \
   public:                               \
    Cls() = default;                     \
    void DoIt() override;                \
    void ComputeResultTypes() override;  \
  };

SULKA_BINARY_OPERATOR(TPlusOperator, TTwoPtrOperator)
SULKA_BINARY_OPERATOR(TMinusOperator, TTwoPtrOperator)
SULKA_BINARY_OPERATOR(TKratOperator, TTwoPtrOperator)
SULKA_BINARY_OPERATOR(TDelenoOperator, TTwoPtrOperator)
SULKA_BINARY_OPERATOR(TModOperator, TTwoPtrOperator)
SULKA_BINARY_OPERATOR(TDivOperator, TTwoPtrOperator)
SULKA_BINARY_OPERATOR(TIsOperator, TTwoPtrOperator)
SULKA_BINARY_OPERATOR(TAndOperator, TTwoPtrOperator)
SULKA_BINARY_OPERATOR(TOrOperator, TTwoPtrOperator)

// CONTAINSTEXT, STARTSTEXT, ENDSTEXT.
class TSubstrOperator : public TTwoPtrOperator {
  SULKA_CLASS(TSubstrOperator, TTwoPtrOperator)
 public:
  TSubstrOperator() = default;
  int32_t Mode = 0;  // 0 contains, 1 starts with, 2 ends with
  void DoIt() override;
  void ComputeResultTypes() override;

 private:
  // The last text looked for, and its upper case.
  std::string needle_;
  std::string needleUpper_;
};

// The six comparisons.
class TCompareOperator : public TTwoPtrOperator {
  SULKA_CLASS(TCompareOperator, TTwoPtrOperator)
 public:
  TCompareOperator() = default;
  enum class Relation : uint8_t { Greater, Less, GreaterEqual, LessEqual, Equal, NotEqual };
  void ComputeResultTypes() override;
  void SetOperand(TOperator* node) override;
  void SetOperand2(TOperator* node) override;

 protected:
  void Compare(Relation r);

 private:
  // A property compared with a constant, the common case over many
  // elements, is compared without making values of both.
  bool CompareFast(Relation r);
  void FindShape();
  TReadPropOperator* fastProp_ = nullptr;
  TConstOperator* fastConst_ = nullptr;
  bool propFirst_ = true;
};

#undef SULKA_BINARY_OPERATOR

#define SULKA_COMPARE_OPERATOR(Cls)  \
  class Cls : public TCompareOperator { \
    SULKA_CLASS(Cls, TCompareOperator)  \
   public:                              \
    Cls() = default;                    \
    void DoIt() override;               \
  };

SULKA_COMPARE_OPERATOR(TVetsiOperator)
SULKA_COMPARE_OPERATOR(TMensiOperator)
SULKA_COMPARE_OPERATOR(TVetsiRovnoOperator)
SULKA_COMPARE_OPERATOR(TMensiRovnoOperator)
SULKA_COMPARE_OPERATOR(TRovnoOperator)
SULKA_COMPARE_OPERATOR(TRuzneOperator)
#undef SULKA_COMPARE_OPERATOR

}  // namespace sulka
