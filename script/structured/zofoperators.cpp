/*
 * Evaluates the operators of Zof expressions and works out which value types they may give. For
 * two operands, Eval takes the first value and hands it to Apply, which fetches the second one
 * itself and leaves the result in out; most Apply methods let out hold the second value first.
 * Combine describes the same operation on type flags, without values, so a change to the types
 * Apply takes or gives concerns Combine too. TZofChain calls Apply and Combine of its steps
 * directly, with the value so far as first operand. Nested nodes call each other's Eval; DoIt
 * alone turns a value into Output.
 */
#include "script/structured/zofoperators.h"
#include "core/elements/classbuilder.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <utility>

#include "core/base/text.h"
#include "script/structured/zoferrors.h"

namespace sulka {

namespace {
constexpr const char* kUnit = "T_ZofOperators";

// These tests look at the type of an actual value, while the kZof... masks below look at the types
// a node may give. Char counts as text and not as integral, so arithmetic refuses it.
bool IsIntegral(TType t) { return t == TType::_Byte || t == TType::_Integer; }
bool IsNumeric(TType t) { return IsIntegral(t) || t == TType::_Float; }
bool IsText(TType t) { return t == TType::_Char || t == TType::_String; }

// Mismatch reports operands of the wrong type and also a zero divisor; NoValue reports an operand
// that gave nothing.
[[noreturn]] void Mismatch() { throw TLangError(zofrun::kTypeMismatch); }
[[noreturn]] void NoValue() { throw TLangError(zofrun::kInternal); }

// The two operands need not share a bit: with kZofIntegral, a Byte on one side and an Integer on
// the other pass.
bool Both(uint8_t t1, uint8_t t2, uint8_t kinds) { return (t1 & kinds) && (t2 & kinds); }
// One has Float and the other a numeric type, either way round.
bool FloatWithNumeric(uint8_t t1, uint8_t t2) {
  // Float with Float passes, Integer with Integer does not, as one side must bring the Float bit.
  return ((t1 & kZofFloat) && (t2 & kZofNumeric)) || ((t2 & kZofFloat) && (t1 & kZofNumeric));
}
}  // namespace

SULKA_DEFINE_CLASS(TZofOperator, kUnit) {}
SULKA_DEFINE_CLASS(TZofPtrOperator, kUnit) {}
SULKA_DEFINE_CLASS(TZofTwoPtrOperator, kUnit) {}
SULKA_DEFINE_CLASS(TZofConst, kUnit) {}
SULKA_DEFINE_CLASS(TZofUnMinus, kUnit) {}
SULKA_DEFINE_CLASS(TZofNot, kUnit) {}
SULKA_DEFINE_CLASS(TZofPlus, kUnit) {}
SULKA_DEFINE_CLASS(TZofMinus, kUnit) {}
SULKA_DEFINE_CLASS(TZofKrat, kUnit) {}
SULKA_DEFINE_CLASS(TZofDeleno, kUnit) {}
SULKA_DEFINE_CLASS(TZofMod, kUnit) {}
SULKA_DEFINE_CLASS(TZofDiv, kUnit) {}
SULKA_DEFINE_CLASS(TZofAnd, kUnit) {}
SULKA_DEFINE_CLASS(TZofOr, kUnit) {}
SULKA_DEFINE_CLASS(TZofCompare, kUnit) {}
SULKA_DEFINE_CLASS(TZofVetsi, kUnit) {}
SULKA_DEFINE_CLASS(TZofMensi, kUnit) {}
SULKA_DEFINE_CLASS(TZofVetsiRovno, kUnit) {}
SULKA_DEFINE_CLASS(TZofMensiRovno, kUnit) {}
SULKA_DEFINE_CLASS(TZofRovno, kUnit) {}
SULKA_DEFINE_CLASS(TZofRuzne, kUnit) {}
SULKA_DEFINE_CLASS(TZofChain, kUnit) {}

// ---------------------------------------------------------------------------
// The framework

void TZofOperator::DoIt() {
  BeginEval();
  ZofValue v;
  Eval(v);
  Publish(v);
}

void TZofOperator::Publish(const ZofValue& v) {
  // A node without a value calls none of the Result functions, so the state BeginEval left stays
  // as it is.
  if (!v.some) return;
  switch (v.type) {
    case TType::_Boolean: ResultBoolean(v.b); break;
    case TType::_Char: ResultChar(static_cast<char>(v.c)); break;
    case TType::_Byte: ResultByte(static_cast<uint8_t>(v.i)); break;
    case TType::_Float: ResultFloat(v.f); break;
    case TType::_String: ResultString(v.s); break;
    case TType::_Integer: ResultInteger(v.i); break;
    case TType::_Pointer: ResultPointer(v.Element()); break;
    default: break;
  }
}

// A null node is passed on as a null operand, and EvalOperand then reports no value instead of
// failing.
void TZofPtrOperator::SetOperand(TOperator* node) {
  // Operands are plain children: a program of thousands of lines makes no
  // tool list per node.
  TZofOperator* op = node ? node->As<TZofOperator>() : nullptr;
  AssignChild<TZofOperator>(this, operand_, op);
}

void TZofPtrOperator::FreeOperandValues() {
  if (operand_) operand_->FreeResult();
}

void TZofTwoPtrOperator::SetOperand2(TOperator* node) {
  TZofOperator* op = node ? node->As<TZofOperator>() : nullptr;
  AssignChild<TZofOperator>(this, operand2_, op);
}

void TZofTwoPtrOperator::FreeOperandValues() {
  // A step of a TZofChain has no first operand, so the base call may find nothing to free.
  TZofPtrOperator::FreeOperandValues();
  if (operand2_) operand2_->FreeResult();
}

void TZofTwoPtrOperator::Eval(ZofValue& out) {
  ZofValue a;
  // The first value is not tested here: each Apply below begins with that test, so that it also
  // holds when a chain calls Apply directly. The local a is scratch that Apply may use up.
  EvalOperand(a);
  Apply(a, out);
}

void TZofTwoPtrOperator::EvalOperand2(ZofValue& v) {
  if (operand2_) operand2_->Eval(v);
  else v.SetNone();
  // Callers may read the type at once, since a missing operand or one without a value has already
  // raised the error.
  if (!v.some) NoValue();
}

// ---------------------------------------------------------------------------
// One operand

void TZofUnMinus::Eval(ZofValue& out) {
  EvalOperand(out);
  if (!out.some) NoValue();
  // The negation is done in 64 bits because the smallest Integer, -2147483648, has no 32-bit
  // counterpart.
  if (IsIntegral(out.type)) out.SetWhole(-static_cast<int64_t>(out.i));
  else if (out.type == TType::_Float) out.f = -out.f;
  else Mismatch();
}

uint8_t TZofUnMinus::ResultFlags() const {
  const uint8_t t = FlagsOf(operand_);
  uint8_t r = 0;
  // Byte and Integer both lead to Integer, since a negated Byte has no place in a Byte; text and
  // Boolean bits drop out.
  if (t & kZofIntegral) r |= kZofInteger;
  if (t & kZofFloat) r |= kZofFloat;
  return r;
}

void TZofNot::Eval(ZofValue& out) {
  EvalOperand(out);
  if (!out.some) NoValue();
  if (out.type != TType::_Boolean) Mismatch();
  out.b = !out.b;
}

// ---------------------------------------------------------------------------
// Arithmetic

void TZofPlus::Apply(ZofValue& a, ZofValue& out) {
  // The first value is tested before the second operand is evaluated, so a failing left side keeps
  // the right side from running.
  if (!a.some) NoValue();
  EvalOperand2(out);
  if (IsIntegral(a.type) && IsIntegral(out.type)) {
    // The sum is formed in 64 bits, so 2147483647 + 1 reaches SetWhole as 2147483648 instead of
    // wrapping.
    out.SetWhole(static_cast<int64_t>(a.i) + out.i);
  } else if (IsNumeric(a.type) && IsNumeric(out.type)) {
    out.SetFloat(a.AsFloat() + out.AsFloat());
  } else if (IsText(a.type) && IsText(out.type)) {
    // The text grows in a's own buffer, which a chain hands on from step to step, so the left part
    // need not be copied again. For the Char x and the String yz, a becomes the String x, then
    // xyz.
    if (a.type == TType::_Char) a.SetString(a.AsString());
    a.s += out.type == TType::_Char ? out.AsString() : out.s;
    // This must follow the append, which still reads out. It makes out an empty String, and the
    // swap then gives it the joined text without a copy.
    out.SetString({});
    out.s.swap(a.s);
  } else {
    Mismatch();
  }
}

uint8_t TZofPlus::Combine(uint8_t t1, uint8_t t2) const {
  // An operand may carry several bits, and so may the result: Integer or Float plus Integer gives
  // both Integer and Float. Two Chars give String; 0 means that no pair of types fits.
  uint8_t r = 0;
  if (Both(t1, t2, kZofIntegral)) r |= kZofInteger;
  if (FloatWithNumeric(t1, t2)) r |= kZofFloat;
  if (Both(t1, t2, kZofText)) r |= kZofString;
  return r;
}

void TZofMinus::Apply(ZofValue& a, ZofValue& out) {
  if (!a.some) NoValue();
  EvalOperand2(out);
  if (IsIntegral(a.type) && IsIntegral(out.type)) out.SetWhole(static_cast<int64_t>(a.i) - out.i);
  else if (IsNumeric(a.type) && IsNumeric(out.type)) out.SetFloat(a.AsFloat() - out.AsFloat());
  else Mismatch();
}

uint8_t TZofMinus::Combine(uint8_t t1, uint8_t t2) const {
  uint8_t r = 0;
  if (Both(t1, t2, kZofIntegral)) r |= kZofInteger;
  if (FloatWithNumeric(t1, t2)) r |= kZofFloat;
  return r;
}

void TZofKrat::Apply(ZofValue& a, ZofValue& out) {
  if (!a.some) NoValue();
  EvalOperand2(out);
  if (!IsNumeric(a.type) || !IsNumeric(out.type)) Mismatch();
  if (a.type == TType::_Float || out.type == TType::_Float) {
    out.SetFloat(a.AsFloat() * out.AsFloat());
    return;
  }
  // An integral product beyond 32 bits becomes a Float.
  const double p = static_cast<double>(a.i) * static_cast<double>(out.i);
  // The double decides before the 32-bit product is formed, so that multiplication cannot
  // overflow: 46340 * 46340 = 2147395600 stays Integer, while 46341 * 46341 = 2147488281 becomes a
  // Float.
  if (std::fabs(p) <= std::numeric_limits<int32_t>::max()) out.SetInteger(a.i * out.i);
  else out.SetFloat(p);
}

uint8_t TZofKrat::Combine(uint8_t t1, uint8_t t2) const {
  uint8_t r = 0;
  // Two integral operands get the Float bit as well, because their product may turn out too large
  // for an Integer.
  if (Both(t1, t2, kZofNumeric)) r |= kZofFloat;
  if (Both(t1, t2, kZofIntegral)) r |= kZofInteger;
  return r;
}

void TZofDeleno::Apply(ZofValue& a, ZofValue& out) {
  if (!a.some) NoValue();
  EvalOperand2(out);
  if (!IsNumeric(a.type) || !IsNumeric(out.type)) Mismatch();
  // No infinity or NaN may reach the model: a zero divisor fails as DIV's does.
  const double d = out.AsFloat();
  if (d == 0) Mismatch();
  // Integral operands are divided as Floats too, so 7 / 2 gives 3.5; whole quotients are TZofDiv's
  // work.
  out.SetFloat(a.AsFloat() / d);
}

uint8_t TZofDeleno::Combine(uint8_t t1, uint8_t t2) const { return Both(t1, t2, kZofNumeric) ? kZofFloat : 0; }

void TZofMod::Apply(ZofValue& a, ZofValue& out) {
  if (!a.some) NoValue();
  EvalOperand2(out);
  if (!IsIntegral(a.type) || !IsIntegral(out.type) || out.i == 0) Mismatch();
  // The one quotient beyond 32 bits traps the processor: its remainder is 0.
  if (out.i == -1) out.SetInteger(0);
  else out.SetInteger(a.i % out.i);
}

uint8_t TZofMod::Combine(uint8_t t1, uint8_t t2) const { return Both(t1, t2, kZofIntegral) ? kZofInteger : 0; }

void TZofDiv::Apply(ZofValue& a, ZofValue& out) {
  if (!a.some) NoValue();
  EvalOperand2(out);
  if (!IsIntegral(a.type) || !IsIntegral(out.type) || out.i == 0) Mismatch();
  // The quotient is cut towards zero, so -7 and 2 give -3. A divisor of -1 is handled as a 64-bit
  // negation, since -2147483648 divided by it gives 2147483648.
  out.SetWhole(out.i == -1 ? -static_cast<int64_t>(a.i) : static_cast<int64_t>(a.i / out.i));
}

uint8_t TZofDiv::Combine(uint8_t t1, uint8_t t2) const { return Both(t1, t2, kZofIntegral) ? kZofInteger : 0; }

// ---------------------------------------------------------------------------
// Logic

void TZofAnd::Apply(ZofValue& a, ZofValue& out) {
  if (!a.some) NoValue();
  // A first value that is no Boolean gives no value, and no error.
  if (a.type != TType::_Boolean) {
    out.SetNone();
    return;
  }
  // False settles the result, so the second operand is not evaluated and its errors or side
  // effects do not occur.
  if (!a.b) {
    out.SetBoolean(false);
    return;
  }
  // The first value is true here, so the second value is already the result and only its type
  // needs a test.
  EvalOperand2(out);
  if (out.type != TType::_Boolean) Mismatch();
}

uint8_t TZofAnd::Combine(uint8_t t1, uint8_t t2) const { return Both(t1, t2, kZofBoolean) ? kZofBoolean : 0; }

void TZofOr::Apply(ZofValue& a, ZofValue& out) {
  if (!a.some) NoValue();
  if (a.type != TType::_Boolean) {
    out.SetNone();
    return;
  }
  // The mirror of TZofAnd: true settles the result without evaluating the second operand.
  if (a.b) {
    out.SetBoolean(true);
    return;
  }
  EvalOperand2(out);
  if (out.type != TType::_Boolean) Mismatch();
}

uint8_t TZofOr::Combine(uint8_t t1, uint8_t t2) const { return Both(t1, t2, kZofBoolean) ? kZofBoolean : 0; }

// ---------------------------------------------------------------------------
// Comparisons

void TZofCompare::Apply(ZofValue& a, ZofValue& out) {
  if (!a.some) NoValue();
  ZofValue b;
  EvalOperand2(b);
  // Differing types pass only when both are numeric, so a Char is not comparable with a String.
  if (a.type != b.type && (!IsNumeric(a.type) || !IsNumeric(b.type))) Mismatch();
  // Three-way order of the two values; equality alone for Booleans.
  int order = 0;
  switch (a.type) {
    case TType::_Boolean:
      if (relation_ != Relation::Equal && relation_ != Relation::NotEqual) Mismatch();
      order = a.b == b.b ? 0 : 1;
      break;
    case TType::_Char: order = a.c < b.c ? -1 : a.c > b.c ? 1 : 0; break;
    case TType::_String: order = CompareBytes1250(a.s, b.s); break;
    case TType::_Pointer: order = a.i < b.i ? -1 : a.i > b.i ? 1 : 0; break;
    case TType::_Byte:
    case TType::_Float:
    case TType::_Integer: {
      const double x = a.AsFloat();
      const double y = b.AsFloat();
      // Equality tolerates rounding; inequality does not: stored programs
      // rely on both.
      if (relation_ == Relation::Equal) {
        // The sum 0.1 + 0.2 differs from 0.3 by about 5.6E-17, so Equal gives true, while
        // NotEqual, which goes through the exact order below, gives true as well.
        out.SetBoolean(std::fabs(x - y) < 1E-13);
        return;
      }
      order = x < y ? -1 : x > y ? 1 : 0;
      break;
    }
    default: Mismatch();
  }
  bool r = false;
  switch (relation_) {
    case Relation::Equal: r = order == 0; break;
    case Relation::NotEqual: r = order != 0; break;
    case Relation::Less: r = order < 0; break;
    case Relation::Greater: r = order > 0; break;
    case Relation::LessEqual: r = order <= 0; break;
    case Relation::GreaterEqual: r = order >= 0; break;
  }
  out.SetBoolean(r);
}

uint8_t TZofCompare::Combine(uint8_t t1, uint8_t t2) const {
  const bool ok = Both(t1, t2, kZofNumeric) || Both(t1, t2, kZofChar) || Both(t1, t2, kZofPointer) ||
                  Both(t1, t2, kZofString);
  return ok ? kZofBoolean : 0;
}

// ---------------------------------------------------------------------------
// Chains

void TZofChain::AddStep(TZofTwoPtrOperator* step) {
  // A further step may change the result types, so the remembered flags are dropped.
  flags_ = -1;
  SetNextElement(step);
  steps_.push_back(step);
}

void TZofChain::Eval(ZofValue& out) {
  ZofValue acc;
  EvalOperand(acc);
  for (TZofTwoPtrOperator* step : steps_) {
    step->Apply(acc, out);
    // The result becomes the first operand of the next step, and the old value's storage is
    // refilled. For 10 - 3 + 5, acc goes from 10 to 7 to 12. Without steps the first operand's
    // value is given unchanged.
    std::swap(acc, out);
  }
  out = std::move(acc);
}

uint8_t TZofChain::ResultFlags() const {
  // Flags fill eight bits, so -1 in the wider field can mean not worked out yet. Only AddStep
  // resets it, so the first operand has to be in place before the flags are first asked for.
  if (flags_ >= 0) return static_cast<uint8_t>(flags_);
  uint8_t flags = FlagsOf(operand_);
  for (const TZofTwoPtrOperator* step : steps_) flags = step->Combine(flags, FlagsOf(step->Operand2()));
  flags_ = flags;
  return flags;
}

}  // namespace sulka
