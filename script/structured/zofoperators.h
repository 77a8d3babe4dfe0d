#pragma once
// The expression nodes of structured Zof programs: the framework every
// expression node shares (constants, operators, variables, calls), the
// constant, and the arithmetic, comparison and logical operators.
//
// A node tells the compiler which value types it may give (ResultFlags,
// from its operands' flags, without evaluating anything) and gives its
// value by Eval. DoIt leaves the value as Output in an element the node
// keeps and refills, as the condition nodes do (core/walk/operator.h).
//
// Operator errors are TLangError, not TRunTimeError: a TRY block lets them
// pass.

#include <cstdint>
#include <vector>

#include "core/walk/operator.h"
#include "script/structured/zofvalue.h"

namespace sulka {

class TZofOperator : public TNoPtrOperator {
  SULKA_CLASS(TZofOperator, TNoPtrOperator)
 public:
  TZofOperator() = default;

  // The value of the node; out.some is false when it gives none.
  virtual void Eval(ZofValue& out) = 0;
  // The value types the node may give, as kZof... bits.
  virtual uint8_t ResultFlags() const = 0;

  void DoIt() override;
  void ComputeResultTypes() override { SetTypeFlags(ResultFlags()); }

  static uint8_t FlagsOf(const TZofOperator* node) { return node ? node->ResultFlags() : 0; }

 protected:
  // Makes the value this node's Output.
  void Publish(const ZofValue& v);
};

// A node with one operand.
class TZofPtrOperator : public TZofOperator {
  SULKA_CLASS(TZofPtrOperator, TZofOperator)
 public:
  TZofPtrOperator() = default;
  // The previous operand is freed; the new one becomes a child tool.
  void SetOperand(TOperator* node) override;
  TOperator* GetOperand() const override { return operand_; }
  TZofOperator* Operand() const { return operand_; }
  void FreeOperandValues() override;

 protected:
  void EvalOperand(ZofValue& v) {
    if (operand_) operand_->Eval(v);
    else v.SetNone();
  }
  TZofOperator* operand_ = nullptr;
};

// A node with two operands. The first operand's value is handed to Apply,
// which evaluates the second one when it needs it.
class TZofTwoPtrOperator : public TZofPtrOperator {
  SULKA_CLASS(TZofTwoPtrOperator, TZofPtrOperator)
 public:
  TZofTwoPtrOperator() = default;
  void SetOperand2(TOperator* node) override;
  TOperator* GetOperand2() const override { return operand2_; }
  TZofOperator* Operand2() const { return operand2_; }
  void FreeOperandValues() override;

  void Eval(ZofValue& out) override;
  uint8_t ResultFlags() const override { return Combine(FlagsOf(operand_), FlagsOf(operand2_)); }
  // The operation on the first operand's value (which it may reuse).
  virtual void Apply(ZofValue& a, ZofValue& out) = 0;
  // The result types from the operands' types.
  virtual uint8_t Combine(uint8_t t1, uint8_t t2) const = 0;

 protected:
  // The second operand's value; TLangError 12 when it gives none.
  void EvalOperand2(ZofValue& v);
  TZofOperator* operand2_ = nullptr;
};

class TZofConst : public TZofOperator {
  SULKA_CLASS(TZofConst, TZofOperator)
 public:
  TZofConst() = default;
  void SetConstant(const ZofValue& v) { constant_ = v; }
  const ZofValue& Constant() const { return constant_; }
  void Eval(ZofValue& out) override { out.CopyFrom(constant_); }
  uint8_t ResultFlags() const override { return constant_.some ? ZofTypeBit(constant_.type) : 0; }

 private:
  ZofValue constant_;
};

class TZofUnMinus : public TZofPtrOperator {
  SULKA_CLASS(TZofUnMinus, TZofPtrOperator)
 public:
  TZofUnMinus() = default;
  void Eval(ZofValue& out) override;
  uint8_t ResultFlags() const override;
};

class TZofNot : public TZofPtrOperator {
  SULKA_CLASS(TZofNot, TZofPtrOperator)
 public:
  TZofNot() = default;
  void Eval(ZofValue& out) override;
  uint8_t ResultFlags() const override { return FlagsOf(operand_) & kZofBoolean; }
};

#define SULKA_ZOF_BINARY(Cls)                                    \
  class Cls : public TZofTwoPtrOperator {                        \
    SULKA_CLASS(Cls, TZofTwoPtrOperator)                         \
   public:                                                       \
    Cls() = default;                                             \
    void Apply(ZofValue& a, ZofValue& out) override;             \
    uint8_t Combine(uint8_t t1, uint8_t t2) const override;      \
  };
SULKA_ZOF_BINARY(TZofPlus)
SULKA_ZOF_BINARY(TZofMinus)
SULKA_ZOF_BINARY(TZofKrat)
SULKA_ZOF_BINARY(TZofDeleno)
SULKA_ZOF_BINARY(TZofMod)
SULKA_ZOF_BINARY(TZofDiv)
SULKA_ZOF_BINARY(TZofAnd)
SULKA_ZOF_BINARY(TZofOr)
#undef SULKA_ZOF_BINARY

// The comparisons; each subclass names its relation.
class TZofCompare : public TZofTwoPtrOperator {
  SULKA_CLASS(TZofCompare, TZofTwoPtrOperator)
 public:
  enum class Relation : uint8_t { Equal, NotEqual, Less, Greater, LessEqual, GreaterEqual };
  TZofCompare() = default;
  void Apply(ZofValue& a, ZofValue& out) override;
  uint8_t Combine(uint8_t t1, uint8_t t2) const override;
  Relation GetRelation() const { return relation_; }

 protected:
  Relation relation_ = Relation::Equal;
};

#define SULKA_ZOF_COMPARE(Cls, Rel)             \
  class Cls : public TZofCompare {              \
    SULKA_CLASS(Cls, TZofCompare)               \
   public:                                      \
    Cls() { relation_ = Relation::Rel; }        \
  };
SULKA_ZOF_COMPARE(TZofVetsi, Greater)
SULKA_ZOF_COMPARE(TZofMensi, Less)
SULKA_ZOF_COMPARE(TZofVetsiRovno, GreaterEqual)
SULKA_ZOF_COMPARE(TZofMensiRovno, LessEqual)
SULKA_ZOF_COMPARE(TZofRovno, Equal)
SULKA_ZOF_COMPARE(TZofRuzne, NotEqual)
#undef SULKA_ZOF_COMPARE

// A long chain of operators of one level (a + b - c + ...), joined from the
// left as nested nodes would be but evaluated step after step, so that
// neither evaluation nor freeing nests one C++ call per operator. Each
// step is an operator without first operand; the value so far takes its
// place.
class TZofChain : public TZofPtrOperator {
  SULKA_CLASS(TZofChain, TZofPtrOperator)
 public:
  TZofChain() = default;
  // The step becomes a child tool.
  void AddStep(TZofTwoPtrOperator* step);
  int StepCount() const { return static_cast<int>(steps_.size()); }
  void Eval(ZofValue& out) override;
  uint8_t ResultFlags() const override;

 private:
  std::vector<TZofTwoPtrOperator*> steps_;
  // The flags, worked out once: a chain may be long, and every node above
  // it asks.
  mutable int16_t flags_ = -1;
};

}  // namespace sulka
