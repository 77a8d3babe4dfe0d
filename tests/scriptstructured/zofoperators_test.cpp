/*
 * Builds small operator trees by hand, without compiling any program text, and checks the value,
 * the error number or the result flags that each one gives. Literals are wrapped in constant
 * nodes, Binary joins two of them under an operator, and Evaluate turns a thrown TLangError into a
 * plain number, so that one table row can ask for a value or for an error. Sign change, NOT, the
 * kept result element and the long chain do not fit such a table and are driven directly.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "core/elements/owned.h"
#include "script/structured/zoferrors.h"
#include "script/structured/zofoperators.h"

namespace sulka {
namespace {

ZofValue Int(int32_t v) {
  ZofValue z;
  z.SetInteger(v);
  return z;
}
ZofValue Flt(double v) {
  ZofValue z;
  z.SetFloat(v);
  return z;
}
ZofValue Str(const char* v) {
  ZofValue z;
  z.SetString(v);
  return z;
}
// The cast keeps a byte above 127 from turning negative where char is signed.
ZofValue Chr(char v) {
  ZofValue z;
  z.SetChar(static_cast<unsigned char>(v));
  return z;
}
ZofValue Bool(bool v) {
  ZofValue z;
  z.SetBoolean(v);
  return z;
}
// Serves both as an operand that has no value and as the filler for want in rows that expect an
// error.
ZofValue None() { return {}; }

// Returns a raw pointer that the callers pass straight to SetOperand or SetOperand2 and do not
// keep.
TZofConst* Const(const ZofValue& v) {
  auto* c = new TZofConst();
  c->SetConstant(v);
  return c;
}

// The order of the arguments is the order in the expression: Binary<TZofDiv>(Int(7), Int(2)) is 7
// DIV 2. Op needs a default constructor and must derive from TZofTwoPtrOperator.
template <class Op> Owned<TZofTwoPtrOperator> Binary(const ZofValue& a, const ZofValue& b) {
  Owned<TZofTwoPtrOperator> op(new Op());
  op->SetOperand(Const(a));
  op->SetOperand2(Const(b));
  return op;
}

// The value, or the number of the TLangError raised (as an Integer
// marked by code < 0 is not needed: the error's code is returned apart).
struct Outcome {
  ZofValue value;
  int error = 0;
};

// Catches TLangError only; another exception leaves the helper and fails the test. After an error,
// value must not be relied on, since Eval did not finish.
Outcome Evaluate(TZofOperator& node) {
  Outcome o;
  try {
    node.Eval(o.value);
  } catch (const TLangError& e) {
    o.error = e.Code;
  }
  return o;
}

// Compares from the outside in: error, presence, type, then content. The type check comes before
// the content so that an Integer 3 does not pass for a Float 3. The ASSERT macros return from this
// function only, so a caller's loop goes on with its next row.
void ExpectValue(const Outcome& o, const ZofValue& want, const std::string& what) {
  ASSERT_EQ(o.error, 0) << what;
  ASSERT_EQ(o.value.some, want.some) << what;
  if (!want.some) return;
  ASSERT_EQ(o.value.type, want.type) << what;
  switch (want.type) {
    case TType::_Boolean: EXPECT_EQ(o.value.b, want.b) << what; break;
    case TType::_Char: EXPECT_EQ(o.value.c, want.c) << what; break;
    case TType::_Float: EXPECT_DOUBLE_EQ(o.value.f, want.f) << what; break;
    case TType::_String: EXPECT_EQ(o.value.s, want.s) << what; break;
    default: EXPECT_EQ(o.value.i, want.i) << what; break;
  }
}

constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
// Has no positive counterpart in 32 bits: its negation, 2147483648, is kMax + 1.
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();

// A node, and the value it gives or the number of the error it raises.
struct ValueCase {
  std::string what;
  Owned<TZofTwoPtrOperator> node;
  ZofValue want;
  // 0 means that a value is expected; with another number want is not looked at.
  int error;
};

void Check(std::vector<ValueCase>& cases) {
  for (ValueCase& c : cases) {
    const Outcome o = Evaluate(*c.node);
    if (c.error) EXPECT_EQ(o.error, c.error) << c.what;
    else ExpectValue(o, c.want, c.what);
  }
}

// An integer result that does not fit 32 bits is expected as a Float, not wrapped round.
TEST(ZofOperators, ArithmeticKeepsWithinItsTypes) {
  std::vector<ValueCase> cases;
  cases.push_back({"7 / 2", Binary<TZofDeleno>(Int(7), Int(2)), Flt(3.5), 0});
  cases.push_back({"6 / 2", Binary<TZofDeleno>(Int(6), Int(2)), Flt(3), 0});
  cases.push_back({"7 DIV 2", Binary<TZofDiv>(Int(7), Int(2)), Int(3), 0});
  // Division cuts towards zero, so the quotient is -3 and not -4. The remainder takes the sign of
  // the dividend: -7 = -2 * 3 - 1.
  cases.push_back({"-7 DIV 2", Binary<TZofDiv>(Int(-7), Int(2)), Int(-3), 0});
  cases.push_back({"-7 MOD 3", Binary<TZofMod>(Int(-7), Int(3)), Int(-1), 0});
  cases.push_back({"7 MOD 0", Binary<TZofMod>(Int(7), Int(0)), None(), 3});
  cases.push_back({"7 DIV 0", Binary<TZofDiv>(Int(7), Int(0)), None(), 3});
  cases.push_back({"7 / 0", Binary<TZofDeleno>(Int(7), Int(0)), None(), 3});
  cases.push_back({"0.0 / 0.0", Binary<TZofDeleno>(Flt(0), Flt(0)), None(), 3});
  cases.push_back({"min DIV -1", Binary<TZofDiv>(Int(kMin), Int(-1)), Flt(2147483648.0), 0});
  // The remainder fits although the quotient does not; in C++ the plain int32_t expression would
  // be undefined.
  cases.push_back({"min MOD -1", Binary<TZofMod>(Int(kMin), Int(-1)), Int(0), 0});
  cases.push_back({"65536 * 65536", Binary<TZofKrat>(Int(65536), Int(65536)), Flt(4294967296.0), 0});
  // The largest square that still fits: 46341 * 46341 is 2147488281, above kMax.
  cases.push_back({"46340 * 46340", Binary<TZofKrat>(Int(46340), Int(46340)), Int(2147395600), 0});
  cases.push_back({"max + 1", Binary<TZofPlus>(Int(kMax), Int(1)), Flt(2147483648.0), 0});
  cases.push_back({"-max - 2", Binary<TZofMinus>(Int(-kMax), Int(2)), Flt(-2147483649.0), 0});
  cases.push_back({"max + -max", Binary<TZofPlus>(Int(kMax), Int(-kMax)), Int(0), 0});
  cases.push_back({"1 + 0.5", Binary<TZofPlus>(Int(1), Flt(0.5)), Flt(1.5), 0});
  cases.push_back({"'a' + 'b'", Binary<TZofPlus>(Chr('a'), Chr('b')), Str("ab"), 0});
  cases.push_back({"'a' + bc", Binary<TZofPlus>(Chr('a'), Str("bc")), Str("abc"), 0});
  cases.push_back({"'a' + 1", Binary<TZofPlus>(Chr('a'), Int(1)), None(), 3});
  // A missing operand has an error number of its own, 12 instead of 3, on whichever side it
  // stands.
  cases.push_back({"none + 1", Binary<TZofPlus>(None(), Int(1)), None(), 12});
  cases.push_back({"1 + none", Binary<TZofPlus>(Int(1), None()), None(), 12});
  cases.push_back({"TRUE - 1", Binary<TZofMinus>(Bool(true), Int(1)), None(), 3});
  Check(cases);
}

TEST(ZofOperators, ComparisonsAndLogic) {
  std::vector<ValueCase> cases;
  // Equality tolerates rounding, inequality does not.
  cases.push_back({"0.1+0.2 = 0.3", Binary<TZofRovno>(Flt(0.1 + 0.2), Flt(0.3)), Bool(true), 0});
  // As doubles the sum is 0.30000000000000004, so for this one pair both = and <> are true.
  cases.push_back({"0.1+0.2 <> 0.3", Binary<TZofRuzne>(Flt(0.1 + 0.2), Flt(0.3)), Bool(true), 0});
  cases.push_back({"1 = 1.0", Binary<TZofRovno>(Int(1), Flt(1.0)), Bool(true), 0});
  cases.push_back({"2 > 1.5", Binary<TZofVetsi>(Int(2), Flt(1.5)), Bool(true), 0});
  cases.push_back({"'Z' < 'a'", Binary<TZofMensi>(Chr('Z'), Chr('a')), Bool(true), 0});
  cases.push_back({"Ž > Z by code", Binary<TZofVetsi>(Str("Ž"), Str("Z")), Bool(true), 0});
  // Fits the order of Windows-1250, where á is 0xE1 and ž is 0x9E. By Unicode code points, 225
  // against 382, the answer would be the opposite.
  cases.push_back({"á > ž by code", Binary<TZofVetsi>(Str("á"), Str("ž")), Bool(true), 0});
  // 'a' is 97 and 'B' is 66; a comparison that ignored case would say TRUE.
  cases.push_back({"a < B case-sensitive", Binary<TZofMensi>(Str("a"), Str("B")), Bool(false), 0});
  cases.push_back({"abc <= abc", Binary<TZofMensiRovno>(Str("abc"), Str("abc")), Bool(true), 0});
  cases.push_back({"TRUE = TRUE", Binary<TZofRovno>(Bool(true), Bool(true)), Bool(true), 0});
  cases.push_back({"TRUE < FALSE", Binary<TZofMensi>(Bool(true), Bool(false)), None(), 3});
  cases.push_back({"'1' = 1", Binary<TZofRovno>(Str("1"), Int(1)), None(), 3});
  // FALSE on the left decides the result, so the missing right operand raises nothing. With TRUE
  // on the left the right one is needed, and the next row gets error 12.
  cases.push_back({"FALSE AND none", Binary<TZofAnd>(Bool(false), None()), Bool(false), 0});
  cases.push_back({"TRUE AND none", Binary<TZofAnd>(Bool(true), None()), None(), 12});
  cases.push_back({"TRUE AND 1", Binary<TZofAnd>(Bool(true), Int(1)), None(), 3});
  // A left operand that is no Boolean raises no error but leaves the result without a value,
  // unlike the wrong right operand in the row above.
  cases.push_back({"1 AND TRUE", Binary<TZofAnd>(Int(1), Bool(true)), None(), 0});
  cases.push_back({"TRUE OR none", Binary<TZofOr>(Bool(true), None()), Bool(true), 0});
  cases.push_back({"FALSE OR TRUE", Binary<TZofOr>(Bool(false), Bool(true)), Bool(true), 0});
  Check(cases);
}

// The flags are asked of the node without evaluating it. They are bits, so one node can announce
// more than one possible type.
TEST(ZofOperators, ResultFlagsFollowTheOperandTypes) {
  struct Case {
    std::string what;
    Owned<TZofTwoPtrOperator> node;
    uint8_t flags;
  };
  std::vector<Case> cases;
  cases.push_back({"int + int", Binary<TZofPlus>(Int(1), Int(1)), kZofInteger});
  cases.push_back({"int + float", Binary<TZofPlus>(Int(1), Flt(1)), kZofFloat});
  cases.push_back({"char + string", Binary<TZofPlus>(Chr('a'), Str("b")), kZofString});
  cases.push_back({"char + int", Binary<TZofPlus>(Chr('a'), Int(1)), 0});
  cases.push_back({"string - string", Binary<TZofMinus>(Str("a"), Str("b")), 0});
  // Both bits, because the type depends on the numbers: 46340 * 46340 stays an Integer, 65536 *
  // 65536 becomes a Float.
  cases.push_back({"int * int", Binary<TZofKrat>(Int(1), Int(1)), kZofFloat | kZofInteger});
  cases.push_back({"int / int", Binary<TZofDeleno>(Int(1), Int(1)), kZofFloat});
  cases.push_back({"float MOD int", Binary<TZofMod>(Flt(1), Int(1)), 0});
  cases.push_back({"bool = bool", Binary<TZofRovno>(Bool(true), Bool(true)), 0});
  cases.push_back({"char < char", Binary<TZofMensi>(Chr('a'), Chr('b')), kZofBoolean});
  cases.push_back({"char < string", Binary<TZofMensi>(Chr('a'), Str("b")), 0});
  cases.push_back({"bool AND bool", Binary<TZofAnd>(Bool(true), Bool(true)), kZofBoolean});
  for (Case& c : cases) EXPECT_EQ(c.node->ResultFlags(), c.flags) << c.what;
  // An operator whose operand was never set must still answer, with no flags.
  Owned<TZofUnMinus> lone(new TZofUnMinus());
  EXPECT_EQ(TZofOperator::FlagsOf(lone.get()), 0);
}

TEST(ZofOperators, SignChangeAndNot) {
  Owned<TZofUnMinus> minus(new TZofUnMinus());
  minus->SetOperand(Const(Int(kMin)));
  ExpectValue(Evaluate(*minus), Flt(2147483648.0), "-min");
  // The same node gets a new operand, so Eval has to work from the current one and not from an
  // earlier result.
  minus->SetOperand(Const(Flt(2.5)));
  ExpectValue(Evaluate(*minus), Flt(-2.5), "-2.5");
  minus->SetOperand(Const(Str("x")));
  EXPECT_EQ(Evaluate(*minus).error, 3);
  Owned<TZofNot> no(new TZofNot());
  no->SetOperand(Const(Bool(false)));
  ExpectValue(Evaluate(*no), Bool(true), "NOT FALSE");
  EXPECT_EQ(no->ResultFlags(), kZofBoolean);
}

TEST(ZofOperators, DoItLeavesTheValueInAnElementItKeeps) {
  auto plus = Binary<TZofPlus>(Int(2), Int(3));
  plus->DoIt();
  // The address is kept to show that the second DoIt, after FreeResult, fills the same element
  // instead of making another.
  TElement* first = plus->GetOutput();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->As<TTypeElement>()->GetAsInteger(), 5);
  plus->FreeResult();
  plus->DoIt();
  EXPECT_EQ(plus->GetOutput(), first);
  plus->FreeResult();
}

// With 100'000 steps, an evaluation that called itself once for each step would risk running out
// of stack.
TEST(ZofOperators, ALongChainIsEvaluatedStepByStep) {
  Owned<TZofChain> chain(new TZofChain());
  chain->SetOperand(Const(Int(0)));
  for (int i = 0; i < 100'000; ++i) {
    auto* step = new TZofPlus();
    // A step gets only its second operand; the chain supplies the value reached so far as the
    // first.
    step->SetOperand2(Const(Int(1)));
    chain->AddStep(step);
  }
  EXPECT_EQ(chain->ResultFlags(), kZofInteger);
  ExpectValue(Evaluate(*chain), Int(100'000), "chain");
}

}  // namespace
}  // namespace sulka
