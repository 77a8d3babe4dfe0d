/*
 * These are the nodes of script expressions, each computing one value from its operand nodes. A
 * typical DoIt calls BeginEval, evaluates the operands, picks a Result call by their types and
 * then releases the operand values; when no Result call is reached, the node has no value, and
 * that passes up through most parents. ComputeResultTypes works on masks of possible types instead
 * of values, so a change to the types a DoIt accepts or yields belongs there too. Chains run long
 * sequences of steps in a loop, and comparisons take a shortcut for a numeric property against a
 * constant.
 */
#include "script/operators.h"
#include "core/elements/classbuilder.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string_view>

#include "core/base/numtext.h"
#include "core/base/strutil.h"
#include "core/base/text.h"
#include "core/tools/world.h"

namespace sulka {

namespace {
constexpr const char* kUnit = "T_Operator";
}

SULKA_DEFINE_CLASS(TTwoPtrOperator, kUnit) {}
SULKA_DEFINE_CLASS(TConstOperator, kUnit) {}
SULKA_DEFINE_CLASS(TCarryOperator, kUnit) {}
SULKA_DEFINE_CLASS(TChainOperator, kUnit) {}
SULKA_DEFINE_CLASS(TReadPropOperator, kUnit) {}
SULKA_DEFINE_CLASS(TClassIsOperator, kUnit) {}
SULKA_DEFINE_CLASS(TIsAncestorOperator, kUnit) {}
SULKA_DEFINE_CLASS(TPropExistsOperator, kUnit) {}
SULKA_DEFINE_CLASS(TAbsValOperator, kUnit) {}
SULKA_DEFINE_CLASS(TRoundOperator, kUnit) {}
SULKA_DEFINE_CLASS(TTruncOperator, kUnit) {}
SULKA_DEFINE_CLASS(TCosOperator, kUnit) {}
SULKA_DEFINE_CLASS(TSinOperator, kUnit) {}
SULKA_DEFINE_CLASS(TArcTanOperator, kUnit) {}
SULKA_DEFINE_CLASS(TExpOperator, kUnit) {}
SULKA_DEFINE_CLASS(TFracOperator, kUnit) {}
SULKA_DEFINE_CLASS(TLnOperator, kUnit) {}
SULKA_DEFINE_CLASS(TOddOperator, kUnit) {}
SULKA_DEFINE_CLASS(TSqrOperator, kUnit) {}
SULKA_DEFINE_CLASS(TSqrtOperator, kUnit) {}
SULKA_DEFINE_CLASS(TUnMinusOperator, kUnit) {}
SULKA_DEFINE_CLASS(TNotOperator, kUnit) {}
SULKA_DEFINE_CLASS(TNaBooleanOperator, kUnit) {}
SULKA_DEFINE_CLASS(TNaCharOperator, kUnit) {}
SULKA_DEFINE_CLASS(TNaByteOperator, kUnit) {}
SULKA_DEFINE_CLASS(TNaFloatOperator, kUnit) {}
SULKA_DEFINE_CLASS(TNaStringOperator, kUnit) {}
SULKA_DEFINE_CLASS(TNaIntegerOperator, kUnit) {}
SULKA_DEFINE_CLASS(TPlusOperator, kUnit) {}
SULKA_DEFINE_CLASS(TMinusOperator, kUnit) {}
SULKA_DEFINE_CLASS(TKratOperator, kUnit) {}
SULKA_DEFINE_CLASS(TDelenoOperator, kUnit) {}
SULKA_DEFINE_CLASS(TModOperator, kUnit) {}
SULKA_DEFINE_CLASS(TDivOperator, kUnit) {}
SULKA_DEFINE_CLASS(TIsOperator, kUnit) {}
SULKA_DEFINE_CLASS(TAndOperator, kUnit) {}
SULKA_DEFINE_CLASS(TOrOperator, kUnit) {}
SULKA_DEFINE_CLASS(TSubstrOperator, kUnit) {}
SULKA_DEFINE_CLASS(TCompareOperator, kUnit) {}
SULKA_DEFINE_CLASS(TVetsiOperator, kUnit) {}
SULKA_DEFINE_CLASS(TMensiOperator, kUnit) {}
SULKA_DEFINE_CLASS(TVetsiRovnoOperator, kUnit) {}
SULKA_DEFINE_CLASS(TMensiRovnoOperator, kUnit) {}
SULKA_DEFINE_CLASS(TRovnoOperator, kUnit) {}
SULKA_DEFINE_CLASS(TRuzneOperator, kUnit) {}

// ---------------------------------------------------------------------------
// Values

namespace {

// A value as the operators see it: the element and its type, or no value.
struct Val {
  // e is null not only for a missing value but also for type _Other when the element is no
  // TTypeElement, so test the type before using e.
  const TTypeElement* e = nullptr;
  int type = -1;

  // The default type -1 stands for no value; _Other is a type, so None() is false for it.
  bool None() const { return type < 0; }
  bool Is(TType t) const { return type == static_cast<int>(t); }
  bool Integral() const { return Is(TType::_Byte) || Is(TType::_Integer); }
  bool Numeric() const { return Integral() || Is(TType::_Float); }
  bool Textual() const { return Is(TType::_Char) || Is(TType::_String); }
};

Val ValueOf(const TElement* v) {
  if (!v) return {};
  const auto* t = v->As<TTypeElement>();
  // A script variable need not be a value element; it then compares as nothing.
  if (!t) return {nullptr, static_cast<int>(TType::_Other)};
  return {t, static_cast<int>(t->GetTyp())};
}

// One bit per type; a mask is the set of types a node may yield, and 0 means that no value can
// come out.
constexpr uint8_t kB = TypeBit(TType::_Boolean);
constexpr uint8_t kC = TypeBit(TType::_Char);
constexpr uint8_t kBy = TypeBit(TType::_Byte);
constexpr uint8_t kF = TypeBit(TType::_Float);
constexpr uint8_t kS = TypeBit(TType::_String);
constexpr uint8_t kI = TypeBit(TType::_Integer);
constexpr uint8_t kP = TypeBit(TType::_Pointer);
constexpr uint8_t kO = TypeBit(TType::_Other);
constexpr uint8_t kIntegral = kBy | kI;
constexpr uint8_t kNumeric = kBy | kI | kF;

// Callers pass masks such as a & kNumeric as the condition: any common bit counts as true.
uint8_t If(bool cond, uint8_t flags) { return cond ? flags : 0; }

// Two's complement arithmetic of 32-bit integers, wrapping like the
// original integer type instead of overflowing.
int32_t Wrap(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }

// NaN fails both comparisons and so does not fit.
bool FitsInt32(double v) { return v >= INT32_MIN && v <= INT32_MAX; }

// The search starts at the class itself, so a class counts as its own ancestor; a null class gives
// false.
bool ClassOrAncestorNamed(const ElementClass* cls, std::string_view name) {
  for (; cls; cls = cls->Parent)
    if (SameTextAscii(cls->Name, name)) return true;
  return false;
}

}  // namespace

// ---------------------------------------------------------------------------
// TTwoPtrOperator

void TTwoPtrOperator::SetOperand2(TOperator* node) {
  // Without this test, setting the same node again would free it and then keep the dead pointer.
  if (node == operand2_) return;
  if (TOperator* old = operand2_) {
    // Both members are cleared before the old node is freed, so that nothing running during
    // FreeTool finds it or its value through this node.
    operand2_ = nullptr;
    value2_ = nullptr;
    FreeTool(old);
  }
  operand2_ = node;
  if (node) AddTool(node);
}

// Runs even when the second operand was skipped, as after AND with a FALSE first operand, so
// FreeResult must be harmless on a node that was not evaluated.
void TTwoPtrOperator::FreeOperandValues() {
  TOnePtrOperator::FreeOperandValues();
  if (operand2_) operand2_->FreeResult();
}

void TTwoPtrOperator::SetShortList(TShortList* list) {
  TOnePtrOperator::SetShortList(list);
  if (operand2_) operand2_->SetShortList(list);
}

// Relies on value_, so EvalOperand has to come first. If the first operand has no value, the
// second is not run at all and value2_ becomes null, which gives the caller a missing second value
// as well.
void TTwoPtrOperator::EvalOperand2() {
  if (!operand2_ || !value_) {
    value2_ = nullptr;
    return;
  }
  operand2_->DoIt();
  value2_ = operand2_->GetOutput();
}

// ---------------------------------------------------------------------------
// Constants

void TConstOperator::SetConstant(TElement* e) { AssignChild<TElement>(this, constant_, e); }

// The pointer is dropped before the base class handles the removal, so that DoIt cannot put out an
// element that has left.
void TConstOperator::SetElementToRemove(TElement* e) {
  if (e && e == constant_) constant_ = nullptr;
  TNoPtrOperator::SetElementToRemove(e);
}

// The output is the constant element itself and not a copy; a parent that reads it sees its
// current value.
void TConstOperator::DoIt() {
  TTool::DoIt();
  SetOutput(constant_);
}

// Follows ValueOf: an element that is no TTypeElement counts as _Other, and a missing constant has
// no possible type.
void TConstOperator::ComputeResultTypes() {
  if (!constant_) {
    SetTypeFlags(0);
    return;
  }
  const auto* t = constant_->As<TTypeElement>();
  SetTypeFlags(t ? TypeBit(t->GetTyp()) : kO);
}

// ---------------------------------------------------------------------------
// Chains

void TCarryOperator::DoIt() {
  // The source has already run when the chain gets here, so its output is only passed on and it is
  // not evaluated again.
  TTool::DoIt();
  SetOutput(source_ ? source_->GetOutput() : nullptr);
}

// Releasing a carry releases its source too. That is how a step, on freeing its first operand,
// lets go of the value of the step before it.
void TCarryOperator::FreeResult() {
  SetOutput(nullptr);
  if (source_) source_->FreeResult();
}

// steps_ and carries_ run in parallel: carries_[i] feeds steps_[i]. Only the step is added as a
// tool here, so the carry is held as a plain pointer and must live as long as its step.
void TChainOperator::AddStep(TOperator* step, TCarryOperator* carry) {
  AddTool(step);
  steps_.push_back(step);
  carries_.push_back(carry);
}

// For 1 + 2 + 3 the operand gives 1, the first step turns the carried 1 into 3 and the second
// turns 3 into 6. The steps run in a loop, so the call depth does not grow with their number as it
// would with nested nodes.
void TChainOperator::DoIt() {
  BeginEval();
  // Each step evaluates the value so far as its first operand and releases
  // it, just as a node nested in the next would be.
  EvalOperand();
  TOperator* previous = operand_;
  for (size_t i = 0; i < steps_.size(); ++i) {
    // The carry must point at the previous node before the step runs, because the step reads its
    // first operand through it.
    carries_[i]->Carry(previous);
    steps_[i]->DoIt();
    previous = steps_[i];
  }
  // The output belongs to the last node that ran, so that node is remembered and left unreleased
  // until FreeResult. Without steps it is operand_ itself.
  last_ = previous;
  SetOutput(previous ? previous->GetOutput() : nullptr);
}

// Only the last node is released, since each earlier one was released by the step that consumed
// it. last_ is cleared first, so a second call does nothing.
void TChainOperator::FreeResult() {
  SetOutput(nullptr);
  TOperator* last = last_;
  last_ = nullptr;
  if (last) last->FreeResult();
}

void TChainOperator::SetShortList(TShortList* list) {
  TOnePtrOperator::SetShortList(list);
  for (TOperator* step : steps_) step->SetShortList(list);
}

// The types take the same path as the values: each carry must receive the flags so far before its
// step is asked for its own.
void TChainOperator::ComputeResultTypes() {
  uint8_t flags = OperandTypes(operand_);
  for (size_t i = 0; i < steps_.size(); ++i) {
    carries_[i]->CarryTypes(flags);
    flags = OperandTypes(steps_[i]);
  }
  SetTypeFlags(flags);
}

// ---------------------------------------------------------------------------
// Property reads

namespace {

// The cache is keyed by class alone, so one cache may serve only one name. A failed search is
// stored as well, and objects of that class then skip FindProp until an object of another class
// comes along.
const PropInfo* LookUp(TReadPropOperator::PropCache& cache, const TElement& obj, const std::string& name) {
  const ElementClass* cls = &obj.ClassType();
  if (cache.cls != cls) {
    cache.cls = cls;
    cache.prop = name.empty() ? nullptr : cls->FindProp(name);
  }
  return cache.prop;
}

}  // namespace

// The last segment becomes the property name and the ones before it become steps. "A.B\C.Width"
// gives the steps A (marked first) and C and the name Width; B is dropped because a backslash ends
// it. "Width" alone gives no steps. The caches are reset because they belong to the old names.
void TReadPropOperator::SetPropPath(std::string_view path) {
  propPath_ = path;
  steps_.clear();
  propName_.clear();
  cache_ = {};
  bool first = true;
  size_t start = 0;
  // The index runs one past the end so that the last segment is closed as well; testing end first
  // keeps path[i] inside the text.
  for (size_t i = 0; i <= path.size(); ++i) {
    const bool end = i == path.size();
    if (!end && path[i] != '.' && path[i] != '\\') continue;
    std::string segment = TrimSpaces(path.substr(start, i - start));
    start = i + 1;
    if (end) propName_ = std::move(segment);
    else if (path[i] == '\\') first = false;  // such a segment only leads on
    else {
      steps_.push_back({std::move(segment), first, {}});
      first = false;
    }
  }
}

// Follows the steps from obj to the object that holds the property, or returns null as soon as a
// step leads nowhere.
TElement* TReadPropOperator::Walk(TElement* obj) {
  for (Step& s : steps_) {
    if (!obj) return nullptr;
    // Only a step that opens the path may name WORLD or a script variable. When neither matches,
    // it is looked up on the subject like any other step.
    if (s.first) {
      if (SameTextAscii(s.name, "WORLD")) {
        obj = World();
        continue;
      }
      TEntity* vars = vars_.get();
      if (TElement* v = vars && !vars->IsEmpty() ? vars->FindElementByName(s.name) : nullptr) {
        const auto* t = v->As<TTypeElement>();
        // A pointer variable leads to its target, any other variable to the element itself. A null
        // target ends the walk.
        obj = t && t->GetTyp() == TType::_Pointer ? t->GetAsPointer() : v;
        continue;
      }
    }
    // A step is tried as a published object property, then, if nothing is published under that
    // name, as a handle in text form, and last as a named child. The child is also tried when the
    // published property is null or of another kind.
    const PropInfo* p = LookUp(s.cache, *obj, s.name);
    TElement* next = nullptr;
    if (p && p->Kind == tkClass && p->GetObj) next = p->GetObj(*obj);
    if (!p) {
      // Attribute bags hold references as the handle's text. A published
      // property of another kind is no reference: its number would name an
      // unrelated element.
      int32_t handle = 0;
      if (TryStrToInt(obj->GetPropertyText(s.name), handle)) next = ElementByHandle(handle);
    }
    if (!next)
      if (TEntity* container = obj->AsEntity()) next = container->FindElementByName(s.name);
    obj = next;
  }
  return obj;
}

void TReadPropOperator::DoIt() {
  BeginEval();
  TElement* obj = Subject();
  if (!steps_.empty()) obj = Walk(obj);
  if (!obj) return;
  // A published property settles the matter: if its kind or getter offers nothing, the node has no
  // value and the attribute text below is not consulted.
  if (const PropInfo* p = LookUp(cache_, *obj, propName_)) {
    switch (p->Kind) {
      case tkInteger:
        if (!p->GetOrd) return;
        // A byte property keeps the type Byte, which later conversions such as the one to Char
        // accept while they turn an Integer away.
        if (p->Ord == OrdType::UByte) ResultByte(static_cast<uint8_t>(p->GetOrd(*obj)));
        else ResultInteger(p->GetOrd(*obj));
        return;
      case tkChar:
      case tkWChar: {
        if (!p->GetOrd) return;
        const int32_t code = p->GetOrd(*obj);
        std::string s;
        // Character properties come out as UTF-8 String values, not as Char: the narrow kind is
        // read as a code page 1250 byte, the wide kind as a 16-bit code.
        Utf8Append(s, p->Kind == tkChar ? Cp1250ToUnicode(static_cast<unsigned char>(code))
                                        : static_cast<char32_t>(static_cast<uint16_t>(code)));
        ResultString(s);
        return;
      }
      case tkEnumeration:
        // Among enumerations only the one named BOOLEAN has a value for scripts.
        if (p->GetOrd && p->Enum && SameTextAscii(p->Enum->Name, "BOOLEAN")) ResultBoolean(p->GetOrd(*obj) != 0);
        return;
      case tkFloat:
        if (p->GetFloat) ResultFloat(static_cast<double>(p->GetFloat(*obj)));
        return;
      case tkString:
      case tkLString:
      case tkWString:
        if (p->GetStr) ResultString(p->GetStr(*obj));
        return;
      case tkClass:
        if (p->GetObj) ResultPointer(p->GetObj(*obj));
        return;
      default: return;
    }
  }
  // Unpublished names come as text, and the type is taken from the content. Empty text is no
  // value, and text that is no number stays a String.
  const std::string text = obj->GetPropertyText(propName_);
  if (text.empty()) return;
  if (!IsFloatStr(text)) {
    ResultString(text);
    return;
  }
  const double v = StrToFloatAny(text);
  // A number read as 12 becomes an Integer and 12.5 a Float; 3000000000 is whole but beyond 32
  // bits, so it stays a Float.
  if (v == std::round(v) && FitsInt32(v)) ResultInteger(static_cast<int32_t>(v));
  else ResultFloat(v);
}

// The object's class is known only at run time, so every type has to be allowed for.
void TReadPropOperator::ComputeResultTypes() { SetTypeFlags(0xFF); }

// Reads the property without making a result element. It returns 1 with the number in x, 0 when
// there is no value, and -1 when the property is unpublished or not numeric and DoIt has to
// decide. The cases for numbers must stay in step with those in DoIt.
int TReadPropOperator::ReadNumber(double& x) {
  TElement* obj = Subject();
  if (obj && !steps_.empty()) obj = Walk(obj);
  if (!obj) return 0;
  const PropInfo* p = LookUp(cache_, *obj, propName_);
  if (!p) return -1;
  switch (p->Kind) {
    case tkInteger:
      if (!p->GetOrd) return 0;
      x = p->Ord == OrdType::UByte ? static_cast<double>(static_cast<uint8_t>(p->GetOrd(*obj)))
                                   : static_cast<double>(p->GetOrd(*obj));
      return 1;
    case tkFloat:
      if (!p->GetFloat) return 0;
      x = static_cast<double>(p->GetFloat(*obj));
      return 1;
    default: return -1;
  }
}

// ---------------------------------------------------------------------------
// Class and property tests

void TClassIsOperator::SetOperand(TOperator* node) {
  // The remembered answer belongs to the old operand and is dropped along with it.
  TOnePtrOperator::SetOperand(node);
  constOperand_ = node ? node->As<TConstOperator>() : nullptr;
  answeredFor_ = nullptr;
}

void TClassIsOperator::DoIt() {
  BeginEval();
  TElement* e = Subject();
  // A constant that a script variable also holds changes with it: only the
  // node's own one (no other owner) keeps its answers.
  const TElement* constant = constOperand_ && constOperand_ == operand_ ? constOperand_->GetConstant() : nullptr;
  // The answer is reused only for the same constant element and a subject of the same class; a
  // null answeredFor_ can never match, as constant must be non-null.
  if (e && constant && constant == answeredFor_ && &e->ClassType() == lastClass_) {
    ResultBoolean(lastAnswer_);
    return;
  }
  EvalOperand();
  const Val a = ValueOf(value_);
  if (a.Is(TType::_String) && e) {
    // Compares the name of the subject's own class only; ancestors are left to
    // TIsAncestorOperator.
    const bool answer = SameTextAscii(e->ClassName(), a.e->GetAsString());
    ResultBoolean(answer);
    // Requiring that the evaluated value is the constant itself ties the stored answer to the
    // element that the shortcut will compare.
    const bool own = constant && a.e == constant && constant->GetOwnersCount() == 1;
    answeredFor_ = own ? constant : nullptr;
    lastClass_ = &e->ClassType();
    lastAnswer_ = answer;
  }
  FreeOperandValues();
}

void TClassIsOperator::ComputeResultTypes() {
  // The result is Boolean for any operand, so the operand's types are asked for without using the
  // answer.
  OperandTypes(operand_);
  SetTypeFlags(kB);
}

void TIsAncestorOperator::DoIt() {
  BeginEval();
  EvalOperand();
  const Val a = ValueOf(value_);
  // Without a subject or a String operand there is no value, which is different from FALSE.
  if (a.Is(TType::_String))
    if (TElement* e = Subject()) ResultBoolean(ClassOrAncestorNamed(&e->ClassType(), a.e->GetAsString()));
  FreeOperandValues();
}

void TIsAncestorOperator::ComputeResultTypes() {
  OperandTypes(operand_);
  SetTypeFlags(kB);
}

void TPropExistsOperator::DoIt() {
  BeginEval();
  EvalOperand();
  const Val a = ValueOf(value_);
  if (a.Is(TType::_String)) {
    const std::string name = a.e->GetAsString();
    // An empty name answers FALSE even without a subject. For other names a missing subject gives
    // no value, and names that exist only as attribute text count as absent, since only FindProp
    // is asked.
    if (name.empty()) ResultBoolean(false);
    else if (TElement* e = Subject()) ResultBoolean(e->ClassType().FindProp(name) != nullptr);
  }
  FreeOperandValues();
}

void TPropExistsOperator::ComputeResultTypes() {
  OperandTypes(operand_);
  SetTypeFlags(kB);
}

// ---------------------------------------------------------------------------
// One-operand nodes

namespace {

// The common frame: evaluate the operand, compute, release the operand.
template <class Node, class Fn> void Unary(Node* node, Fn&& compute) {
  node->EvalOperand();
  compute(ValueOf(node->GetValue()));
  // Val points into the operand's result, so the release must follow the computation. A return
  // inside the lambda leaves only the lambda, and the release still happens.
  node->FreeOperandValues();
}

}  // namespace

// Defines both methods of a node that maps one number x to a Float. Operands that are not numeric
// give no value, and the type mask says the same.
#define SULKA_FLOAT_FUNCTION(Cls, Expr)                                \
  void Cls::DoIt() {                                                   \
    BeginEval();                                                       \
    Unary(this, [this](const Val& a) {                                 \
      if (!a.Numeric()) return;                                        \
      const double x = a.e->GetAsFloat();                              \
      ResultFloat(Expr);                                               \
    });                                                                \
  }                                                                    \
  void Cls::ComputeResultTypes() { SetTypeFlags(If(OperandTypes(operand_) & kNumeric, kF)); }

// Angles are in radians. The fraction keeps the sign, so -2.75 gives -0.75, and the square of an
// Integer is a Float, which avoids integer overflow.
SULKA_FLOAT_FUNCTION(TCosOperator, std::cos(x))
SULKA_FLOAT_FUNCTION(TSinOperator, std::sin(x))
SULKA_FLOAT_FUNCTION(TArcTanOperator, std::atan(x))
SULKA_FLOAT_FUNCTION(TExpOperator, std::exp(x))
SULKA_FLOAT_FUNCTION(TFracOperator, x - std::trunc(x))
SULKA_FLOAT_FUNCTION(TSqrOperator, x * x)
#undef SULKA_FLOAT_FUNCTION

void TLnOperator::DoIt() {
  BeginEval();
  Unary(this, [this](const Val& a) {
    if (!a.Numeric()) return;
    const double x = a.e->GetAsFloat();
    // Zero, negative numbers and NaN fail the test and leave the node without a value.
    if (x > 0) ResultFloat(std::log(x));
  });
}

// The mask lists possible types and is no promise: Float is announced although a given operand may
// yield nothing.
void TLnOperator::ComputeResultTypes() { SetTypeFlags(If(OperandTypes(operand_) & kNumeric, kF)); }

void TSqrtOperator::DoIt() {
  BeginEval();
  Unary(this, [this](const Val& a) {
    if (!a.Numeric()) return;
    const double x = a.e->GetAsFloat();
    // Unlike the logarithm, zero is allowed here; negative numbers and NaN give no value.
    if (x >= 0) ResultFloat(std::sqrt(x));
  });
}

void TSqrtOperator::ComputeResultTypes() { SetTypeFlags(If(OperandTypes(operand_) & kNumeric, kF)); }

void TAbsValOperator::DoIt() {
  BeginEval();
  Unary(this, [this](const Val& a) {
    if (a.Is(TType::_Byte)) ResultByte(a.e->GetAsByte());
    else if (a.Is(TType::_Integer)) {
      const int32_t v = a.e->GetAsInteger();
      // Negated in 64 bits because -2147483648 has no positive 32-bit partner; Wrap brings it back
      // to -2147483648.
      ResultInteger(v < 0 ? Wrap(-static_cast<int64_t>(v)) : v);
    } else if (a.Is(TType::_Float)) ResultFloat(std::fabs(a.e->GetAsFloat()));
  });
}

void TAbsValOperator::ComputeResultTypes() { SetTypeFlags(OperandTypes(operand_) & kNumeric); }

void TRoundOperator::DoIt() {
  BeginEval();
  EvalOperand();
  const Val a = ValueOf(value_);
  if (a.Is(TType::_Byte)) ResultByte(a.e->GetAsByte());
  else if (a.Is(TType::_Integer)) ResultInteger(a.e->GetAsInteger());
  else if (a.Is(TType::_Float)) {
    // A Float beyond the Integer range has no value rather than a wrapped one.
    const double x = a.e->GetAsFloat();
    // Infinities and NaN are mapped to INT64_MIN, which the range test then rejects.
    const int64_t w = std::isfinite(x) ? RoundHalfEven(x) : INT64_MIN;
    if (w >= INT32_MIN && w <= INT32_MAX) ResultInteger(static_cast<int32_t>(w));
  }
  FreeOperandValues();
}

// Byte stays Byte, while Integer and Float both lead to Integer, as in DoIt.
void TRoundOperator::ComputeResultTypes() {
  const uint8_t a = OperandTypes(operand_);
  SetTypeFlags(If(a & kBy, kBy) | If(a & (kI | kF), kI));
}

void TTruncOperator::DoIt() {
  BeginEval();
  EvalOperand();
  const Val a = ValueOf(value_);
  if (a.Is(TType::_Byte)) ResultByte(a.e->GetAsByte());
  else if (a.Is(TType::_Integer)) ResultInteger(a.e->GetAsInteger());
  else if (a.Is(TType::_Float)) {
    const double x = a.e->GetAsFloat();
    // The range is tested after cutting off the fraction, so 2147483647.9 still gives 2147483647,
    // and -2.7 gives -2.
    if (std::isfinite(x) && FitsInt32(std::trunc(x))) ResultInteger(static_cast<int32_t>(std::trunc(x)));
  }
  FreeOperandValues();
}

void TTruncOperator::ComputeResultTypes() {
  const uint8_t a = OperandTypes(operand_);
  SetTypeFlags(If(a & kBy, kBy) | If(a & (kI | kF), kI));
}

void TOddOperator::DoIt() {
  BeginEval();
  Unary(this, [this](const Val& a) {
    // Testing the lowest bit works for negative numbers too: -3 is odd, whereas a remainder would
    // be -1 and not 1.
    if (a.Integral()) ResultBoolean((a.e->GetAsInteger() & 1) != 0);
  });
}

void TOddOperator::ComputeResultTypes() { SetTypeFlags(If(OperandTypes(operand_) & kIntegral, kB)); }

void TUnMinusOperator::DoIt() {
  BeginEval();
  Unary(this, [this](const Val& a) {
    // A Byte turns into an Integer here, since 5 becomes -5; -2147483648 wraps back to itself.
    if (a.Integral()) ResultInteger(Wrap(-static_cast<int64_t>(a.e->GetAsInteger())));
    else if (a.Is(TType::_Float)) ResultFloat(-a.e->GetAsFloat());
  });
}

void TUnMinusOperator::ComputeResultTypes() {
  const uint8_t a = OperandTypes(operand_);
  SetTypeFlags(If(a & kIntegral, kI) | If(a & kF, kF));
}

void TNotOperator::DoIt() {
  BeginEval();
  Unary(this, [this](const Val& a) {
    // Booleans only: an Integer operand gives no value and is not inverted bit by bit.
    if (a.Is(TType::_Boolean)) ResultBoolean(!a.e->GetAsBoolean());
  });
}

void TNotOperator::ComputeResultTypes() { SetTypeFlags(If(OperandTypes(operand_) & kB, kB)); }

void TNaBooleanOperator::DoIt() {
  BeginEval();
  Unary(this, [this](const Val& a) {
    // Numbers of the integral types convert, but a Float or a text gives no value.
    if (a.Is(TType::_Boolean) || a.Integral()) ResultBoolean(a.e->GetAsBoolean());
  });
}

void TNaBooleanOperator::ComputeResultTypes() { SetTypeFlags(If(OperandTypes(operand_) & (kBy | kB | kI), kB)); }

void TNaCharOperator::DoIt() {
  BeginEval();
  Unary(this, [this](const Val& a) {
    // An Integer is not accepted; a script has to turn it into a Byte first.
    if (a.Is(TType::_Char) || a.Is(TType::_Byte)) ResultChar(a.e->GetAsChar());
  });
}

void TNaCharOperator::ComputeResultTypes() { SetTypeFlags(If(OperandTypes(operand_) & (kBy | kC), kC)); }

void TNaByteOperator::DoIt() {
  BeginEval();
  Unary(this, [this](const Val& a) {
    if (a.Is(TType::_Boolean) || a.Is(TType::_Char) || a.Integral()) ResultByte(a.e->GetAsByte());
  });
}

void TNaByteOperator::ComputeResultTypes() {
  SetTypeFlags(If(OperandTypes(operand_) & (kBy | kB | kC | kI), kBy));
}

void TNaFloatOperator::DoIt() {
  BeginEval();
  Unary(this, [this](const Val& a) {
    if (a.Numeric()) ResultFloat(a.e->GetAsFloat());
  });
}

void TNaFloatOperator::ComputeResultTypes() { SetTypeFlags(If(OperandTypes(operand_) & kNumeric, kF)); }

void TNaStringOperator::DoIt() {
  BeginEval();
  // A missing value has type -1 and would pass the comparison with _Integer, so the pointer is
  // tested first. The comparison relies on the order of TType: types after _Integer become the
  // empty text.
  Unary(this, [this](const Val& a) {
    // Always a String, so that a missing value compares as the empty text.
    ResultString(a.e && a.type <= static_cast<int>(TType::_Integer) ? a.e->GetAsString() : std::string());
  });
}

void TNaStringOperator::ComputeResultTypes() {
  SetTypeFlags(If(OperandTypes(operand_) & (kBy | kF | kC | kI | kB | kS), kS));
}

void TNaIntegerOperator::DoIt() {
  BeginEval();
  Unary(this, [this](const Val& a) {
    if (a.Is(TType::_Char) || a.Numeric() || a.Is(TType::_String)) ResultInteger(a.e->GetAsInteger());
  });
}

void TNaIntegerOperator::ComputeResultTypes() {
  SetTypeFlags(If(OperandTypes(operand_) & (kBy | kF | kC | kI), kI));
}

// ---------------------------------------------------------------------------
// Arithmetic

void TPlusOperator::DoIt() {
  BeginEval();
  EvalOperand();
  EvalOperand2();
  const Val a = ValueOf(value_), b = ValueOf(value2_);
  // The branch order matters: two integral operands add in 64 bits and wrap, so 2147483647 + 1
  // gives -2147483648, and one Float makes the sum a Float. Char and String join to a String, also
  // Char with Char; a number with a text has no value.
  if (a.Integral() && b.Integral())
    ResultInteger(Wrap(static_cast<int64_t>(a.e->GetAsInteger()) + b.e->GetAsInteger()));
  else if (a.Numeric() && b.Numeric())
    ResultFloat(a.e->GetAsFloat() + b.e->GetAsFloat());
  else if (a.Textual() && b.Textual())
    ResultString(a.e->GetAsString() + b.e->GetAsString());
  FreeOperandValues();
}

// Works on sets: if the first operand may be Integer or Float and the second is Integer, the
// result may be either, and both bits are set.
void TPlusOperator::ComputeResultTypes() {
  const uint8_t a = OperandTypes(operand_), b = OperandTypes(operand2_);
  SetTypeFlags(If((a & kIntegral) && (b & kIntegral), kI) |
               If(((a & kF) && (b & kNumeric)) || ((b & kF) && (a & kNumeric)), kF) |
               If((a & (kC | kS)) && (b & (kC | kS)), kS));
}

void TMinusOperator::DoIt() {
  BeginEval();
  EvalOperand();
  EvalOperand2();
  const Val a = ValueOf(value_), b = ValueOf(value2_);
  // As with plus, the integral difference wraps at 32 bits; texts have no difference and give no
  // value.
  if (a.Integral() && b.Integral())
    ResultInteger(Wrap(static_cast<int64_t>(a.e->GetAsInteger()) - b.e->GetAsInteger()));
  else if (a.Numeric() && b.Numeric())
    ResultFloat(a.e->GetAsFloat() - b.e->GetAsFloat());
  FreeOperandValues();
}

void TMinusOperator::ComputeResultTypes() {
  const uint8_t a = OperandTypes(operand_), b = OperandTypes(operand2_);
  SetTypeFlags(If((a & kIntegral) && (b & kIntegral), kI) |
               If(((a & kF) && (b & kNumeric)) || ((b & kF) && (a & kNumeric)), kF));
}

void TKratOperator::DoIt() {
  BeginEval();
  EvalOperand();
  EvalOperand2();
  const Val a = ValueOf(value_), b = ValueOf(value2_);
  if (a.Integral() && b.Integral()) {
    const int64_t x = a.e->GetAsInteger(), y = b.e->GetAsInteger();
    // Unlike plus and minus, a product that is too large does not wrap but becomes a Float: 50000
    // * 50000 gives 2500000000 as a Float. The test on the double comes first, so the narrowing
    // cast sees only values that fit.
    const double p = static_cast<double>(x) * static_cast<double>(y);
    if (std::fabs(p) <= 2147483647.0) ResultInteger(static_cast<int32_t>(x * y));
    else ResultFloat(p);
  } else if (a.Numeric() && b.Numeric()) {
    ResultFloat(a.e->GetAsFloat() * b.e->GetAsFloat());
  }
  FreeOperandValues();
}

void TKratOperator::ComputeResultTypes() {
  const uint8_t a = OperandTypes(operand_), b = OperandTypes(operand2_);
  // Two integral operands set both bits, since only the size of the product decides between
  // Integer and Float.
  SetTypeFlags(If((a & kNumeric) && (b & kNumeric), kF) | If((a & kIntegral) && (b & kIntegral), kI));
}

void TDelenoOperator::DoIt() {
  BeginEval();
  EvalOperand();
  EvalOperand2();
  const Val a = ValueOf(value_), b = ValueOf(value2_);
  // Integral operands also divide as Floats: 7 by 2 gives 3.5.
  if (a.Numeric() && b.Numeric()) {
    // A zero divisor has no value, as with DIV and MOD: an infinity would
    // only make later comparisons meaningless.
    const double y = b.e->GetAsFloat();
    if (y != 0) ResultFloat(a.e->GetAsFloat() / y);
  }
  FreeOperandValues();
}

void TDelenoOperator::ComputeResultTypes() {
  const uint8_t a = OperandTypes(operand_), b = OperandTypes(operand2_);
  SetTypeFlags(If((a & kNumeric) && (b & kNumeric), kF));
}

void TModOperator::DoIt() {
  BeginEval();
  EvalOperand();
  EvalOperand2();
  const Val a = ValueOf(value_), b = ValueOf(value2_);
  if (a.Integral() && b.Integral()) {
    const int64_t y = b.e->GetAsInteger();
    // The remainder takes the sign of the first operand, so -7 by 3 gives -1. With y as a 64-bit
    // value, -2147483648 by -1 is well defined and gives 0.
    if (y != 0) ResultInteger(Wrap(a.e->GetAsInteger() % y));
  }
  FreeOperandValues();
}

void TModOperator::ComputeResultTypes() {
  const uint8_t a = OperandTypes(operand_), b = OperandTypes(operand2_);
  SetTypeFlags(If((a & kIntegral) && (b & kIntegral), kI));
}

void TDivOperator::DoIt() {
  BeginEval();
  EvalOperand();
  EvalOperand2();
  const Val a = ValueOf(value_), b = ValueOf(value2_);
  if (a.Integral() && b.Integral()) {
    const int64_t y = b.e->GetAsInteger();
    // Division cuts toward zero, so -7 by 2 gives -3. Dividing -2147483648 by -1 would overflow in
    // 32 bits; here it gives 2147483648 and wraps to -2147483648.
    if (y != 0) ResultInteger(Wrap(a.e->GetAsInteger() / y));
  }
  FreeOperandValues();
}

void TDivOperator::ComputeResultTypes() {
  const uint8_t a = OperandTypes(operand_), b = OperandTypes(operand2_);
  SetTypeFlags(If((a & kIntegral) && (b & kIntegral), kI));
}

// ---------------------------------------------------------------------------
// IS, text tests, AND, OR

void TIsOperator::DoIt() {
  BeginEval();
  EvalOperand();
  // The second operand may be skipped, and a pointer kept from an earlier run would refer to a
  // value already released.
  value2_ = nullptr;
  const Val a = ValueOf(value_);
  // A null pointer gives no value, not FALSE, and the class name is then not evaluated.
  if (TElement* target = a.Is(TType::_Pointer) ? a.e->GetAsPointer() : nullptr) {
    EvalOperand2();
    const Val b = ValueOf(value2_);
    if (b.Is(TType::_String)) ResultBoolean(ClassOrAncestorNamed(&target->ClassType(), b.e->GetAsString()));
  }
  FreeOperandValues();
}

void TIsOperator::ComputeResultTypes() {
  OperandTypes(operand_);
  OperandTypes(operand2_);
  SetTypeFlags(kB);
}

void TSubstrOperator::DoIt() {
  BeginEval();
  EvalOperand();
  value2_ = nullptr;
  const Val a = ValueOf(value_);
  // The second operand is evaluated only for a String first operand; both must be Strings, as a
  // Char is not accepted.
  if (a.Is(TType::_String)) {
    EvalOperand2();
    const Val b = ValueOf(value2_);
    if (b.Is(TType::_String)) {
      const std::string text = a.e->GetAsString();
      // The upper-case form is kept between runs and rebuilt only when the needle changes, so
      // needle_ and needleUpper_ must always change together.
      if (std::string needle = b.e->GetAsString(); needle != needle_) {
        needleUpper_ = UpperCase(needle);
        needle_ = std::move(needle);
      }
      const std::string_view y = needleUpper_;
      bool hit = false;
      if (IsAscii(text)) {
        // Upper case of ASCII is ASCII's own: compared in place.
        auto same = [](char upper, char c) { return (c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c) == upper; };
        auto at = [&](size_t from) { return std::equal(y.begin(), y.end(), text.begin() + static_cast<ptrdiff_t>(from), same); };
        // The size test protects the subtraction below, which is unsigned and would wrap for a
        // needle longer than the text.
        if (y.size() <= text.size()) {
          switch (Mode) {
            case 1: hit = at(0); break;
            // For "Praha" and the needle "HA" the comparison starts at 5 - 2 = 3.
            case 2: hit = at(text.size() - y.size()); break;
            default:
              // An empty needle hits at once at position 0, even in an empty text; the other modes
              // agree, and so does the branch for texts beyond ASCII.
              for (size_t i = 0; !hit && i + y.size() <= text.size(); ++i) hit = at(i);
              break;
          }
        }
      } else {
        const std::string x = UpperCase(text);
        switch (Mode) {
          case 1: hit = x.starts_with(y); break;
          case 2: hit = x.ends_with(y); break;
          default: hit = x.find(y) != std::string::npos; break;
        }
      }
      ResultBoolean(hit);
    }
  }
  FreeOperandValues();
}

void TSubstrOperator::ComputeResultTypes() {
  OperandTypes(operand_);
  OperandTypes(operand2_);
  SetTypeFlags(kB);
}

void TAndOperator::DoIt() {
  BeginEval();
  EvalOperand();
  value2_ = nullptr;
  const Val a = ValueOf(value_);
  if (a.Is(TType::_Boolean)) {
    // FALSE decides without running the second operand, so FALSE AND a missing value is FALSE,
    // while a missing first value leaves the whole without a value.
    if (!a.e->GetAsBoolean()) {
      ResultBoolean(false);
    } else {
      EvalOperand2();
      const Val b = ValueOf(value2_);
      if (b.Is(TType::_Boolean)) ResultBoolean(b.e->GetAsBoolean());
    }
  }
  FreeOperandValues();
}

void TAndOperator::ComputeResultTypes() {
  const uint8_t a = OperandTypes(operand_), b = OperandTypes(operand2_);
  // Both operands must be able to yield a Boolean, although a single run may look at only the
  // first.
  SetTypeFlags(If((a & kB) && (b & kB), kB));
}

void TOrOperator::DoIt() {
  BeginEval();
  EvalOperand();
  value2_ = nullptr;
  const Val a = ValueOf(value_);
  if (a.Is(TType::_Boolean)) {
    // The mirror of AND: TRUE decides alone, and after FALSE the second operand gives the result
    // if it is a Boolean.
    if (a.e->GetAsBoolean()) {
      ResultBoolean(true);
    } else {
      EvalOperand2();
      const Val b = ValueOf(value2_);
      if (b.Is(TType::_Boolean)) ResultBoolean(b.e->GetAsBoolean());
    }
  }
  FreeOperandValues();
}

void TOrOperator::ComputeResultTypes() {
  const uint8_t a = OperandTypes(operand_), b = OperandTypes(operand2_);
  SetTypeFlags(If((a & kB) && (b & kB), kB));
}

// ---------------------------------------------------------------------------
// Comparisons

namespace {

// Only the sign of cmp matters, so it takes results of Order and of a text comparison alike.
bool Holds(TCompareOperator::Relation r, int cmp) {
  using R = TCompareOperator::Relation;
  switch (r) {
    case R::Greater: return cmp > 0;
    case R::Less: return cmp < 0;
    case R::GreaterEqual: return cmp >= 0;
    case R::LessEqual: return cmp <= 0;
    case R::Equal: return cmp == 0;
    case R::NotEqual: return cmp != 0;
  }
  return false;
}

template <class T> int Order(T x, T y) { return x < y ? -1 : (y < x ? 1 : 0); }

}  // namespace

void TCompareOperator::SetOperand(TOperator* node) {
  TTwoPtrOperator::SetOperand(node);
  // Either operand may change the shape, so both setters search for it again.
  FindShape();
}

void TCompareOperator::SetOperand2(TOperator* node) {
  TTwoPtrOperator::SetOperand2(node);
  FindShape();
}

// Recognises a property read against a constant, in either order, so that Compare can skip
// building operand results. Any other pair leaves both pointers null and takes the general way.
void TCompareOperator::FindShape() {
  fastProp_ = nullptr;
  fastConst_ = nullptr;
  if (!operand_ || !operand2_) return;
  // Only these classes themselves: a descendant may evaluate otherwise.
  auto isProp = [](TOperator* n) { return &n->ClassType() == &TReadPropOperator::StaticClass(); };
  auto isConst = [](TOperator* n) { return &n->ClassType() == &TConstOperator::StaticClass(); };
  if (isProp(operand_) && isConst(operand2_)) {
    fastProp_ = static_cast<TReadPropOperator*>(operand_);
    fastConst_ = static_cast<TConstOperator*>(operand2_);
    propFirst_ = true;
  } else if (isConst(operand_) && isProp(operand2_)) {
    fastProp_ = static_cast<TReadPropOperator*>(operand2_);
    fastConst_ = static_cast<TConstOperator*>(operand_);
    propFirst_ = false;
  }
}

// Returns true when the comparison is finished, even if without a value, and false when the
// property is not a plain number. In the false case BeginEval has not been called, so Compare can
// start from the beginning.
bool TCompareOperator::CompareFast(Relation r) {
  Val c;
  if (!propFirst_) {
    // Without a first value the second operand is not looked at.
    c = ValueOf(fastConst_->GetConstant());
    // Matches the general way, where a missing first value keeps the second operand from being
    // evaluated.
    if (c.None()) {
      BeginEval();
      return true;
    }
  }
  double number = 0;
  const int read = fastProp_->ReadNumber(number);
  if (read < 0) return false;
  BeginEval();
  if (read == 0) return true;
  if (propFirst_) c = ValueOf(fastConst_->GetConstant());
  // A number against anything but a number has no value.
  if (!c.Numeric()) return true;
  // x is always the left operand: for 5 < Width, x is 5 and y the property, so the relation needs
  // no turning round.
  const double x = propFirst_ ? number : c.e->GetAsFloat();
  const double y = propFirst_ ? c.e->GetAsFloat() : number;
  // Must use the same tolerance as Compare, or the outcome would depend on which way was taken.
  const bool equal = std::fabs(x - y) < 1e-13;
  switch (r) {
    case Relation::Equal: ResultBoolean(equal); break;
    case Relation::NotEqual: ResultBoolean(!equal); break;
    default: ResultBoolean(Holds(r, Order(x, y))); break;
  }
  return true;
}

void TCompareOperator::Compare(Relation r) {
  // The remembered nodes are trusted only while they are still the operands in the same positions;
  // otherwise the general way is used.
  if (fastProp_ && ((propFirst_ && fastProp_ == operand_ && fastConst_ == operand2_) ||
                    (!propFirst_ && fastProp_ == operand2_ && fastConst_ == operand_)))
    if (CompareFast(r)) return;
  BeginEval();
  EvalOperand();
  EvalOperand2();
  const Val a = ValueOf(value_), b = ValueOf(value2_);
  if (a.Numeric() && b.Numeric()) {
    // Byte, Integer and Float mix freely, because a double holds every 32-bit integer exactly.
    const double x = a.e->GetAsFloat(), y = b.e->GetAsFloat();
    // Readings within 1e-13 count as equal, and <> is exactly the negation
    // of =, so that one of the two always holds.
    const bool equal = std::fabs(x - y) < 1e-13;
    // The tolerance serves = and <> only; the four ordering relations compare the numbers exactly.
    switch (r) {
      case Relation::Equal: ResultBoolean(equal); break;
      case Relation::NotEqual: ResultBoolean(!equal); break;
      default: ResultBoolean(Holds(r, Order(x, y))); break;
    }
  } else if (!a.None() && a.type == b.type) {
    // From here both types are equal, so a Char against a String has no value.
    switch (static_cast<TType>(a.type)) {
      case TType::_Boolean:
        // Booleans have no order: the relations other than = and <> give no value.
        if (r == Relation::Equal || r == Relation::NotEqual)
          ResultBoolean(Holds(r, Order(a.e->GetAsBoolean(), b.e->GetAsBoolean())));
        break;
      case TType::_Char:
        // Compared as unsigned, so that codes above 127 sort after the ASCII letters and not
        // before them.
        ResultBoolean(Holds(r, Order(static_cast<unsigned char>(a.e->GetAsChar()),
                                     static_cast<unsigned char>(b.e->GetAsChar()))));
        break;
      case TType::_String:
        ResultBoolean(Holds(r, CompareBytes1250(a.e->GetAsString(), b.e->GetAsString())));
        break;
      case TType::_Pointer:
        // Pointers compare by handle, so equality means the same handle and the order is that of
        // the handle numbers.
        ResultBoolean(Holds(r, Order(HandleOf(a.e->GetAsPointer()), HandleOf(b.e->GetAsPointer()))));
        break;
      default: break;
    }
  }
  FreeOperandValues();
}

void TCompareOperator::ComputeResultTypes() {
  const uint8_t a = OperandTypes(operand_), b = OperandTypes(operand2_);
  SetTypeFlags(If(((a & kNumeric) && (b & kNumeric)) || ((a & kC) && (b & kC)) || ((a & kP) && (b & kP)) ||
                      ((a & kS) && (b & kS)),
                  kB));
}

// The six relation classes differ only in the relation they pass; a change to Compare reaches them
// all.
void TVetsiOperator::DoIt() { Compare(Relation::Greater); }
void TMensiOperator::DoIt() { Compare(Relation::Less); }
void TVetsiRovnoOperator::DoIt() { Compare(Relation::GreaterEqual); }
void TMensiRovnoOperator::DoIt() { Compare(Relation::LessEqual); }
void TRovnoOperator::DoIt() { Compare(Relation::Equal); }
void TRuzneOperator::DoIt() { Compare(Relation::NotEqual); }

}  // namespace sulka
