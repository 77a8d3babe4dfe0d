/*
 * Evaluates trees of operator nodes and manages the value elements passed between them. A parent
 * runs its operand with DoIt, reads the operand's Output and calls FreeResult on the operand once
 * the value is used. The Result methods refill one cached element per value type, and TCondition
 * reduces its operand's value to true or false. Variables are set before evaluation, in a list
 * that SetShortList hands down the tree.
 */
#include "core/walk/operator.h"
#include "core/elements/classbuilder.h"

#include <fmt/format.h>

#include "core/elements/catalogue.h"
#include "core/base/exceptions.h"
#include "core/base/text.h"

namespace sulka {

namespace {
constexpr const char* kUnit = "T_Operator";
}

SULKA_DEFINE_CLASS(TShortList, kUnit) {}
SULKA_DEFINE_CLASS(TOperator, kUnit) {}
SULKA_DEFINE_CLASS(TNoPtrOperator, kUnit) {}
SULKA_DEFINE_CLASS(TOnePtrOperator, kUnit) {}
SULKA_DEFINE_CLASS(TCondition, kUnit) {}

void RegisterOperatorModule() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(TOperator::StaticClass());
  RegisterElementClass(TCondition::StaticClass());
}

// ---------------------------------------------------------------------------
// TShortList

void TShortList::OutOfBounds(int index) {
  throw EListError(fmt::format("List index out of bounds ({})", index));
}

// With two entries held, storing at index 5 grows the list to six, and entries 2 to 5 hold the
// value. A negative index must throw before the cast, which would turn it into a huge size.
void TShortList::PutBeyond(int index, TElement* value) {
  if (index < 0) OutOfBounds(index);
  if (static_cast<size_t>(index) >= items_.size()) items_.resize(static_cast<size_t>(index) + 1, value);
  items_[static_cast<size_t>(index)] = value;
}

// ---------------------------------------------------------------------------
// TNoPtrOperator

void TNoPtrOperator::SetShortList(TShortList* list) {
  if (list == shortList_) return;
  if (TShortList* old = shortList_) {
    shortList_ = nullptr;
    FreeElement(old);  // only unlinks it while other nodes still hold it
  }
  shortList_ = list;
  if (list) SetNextElement(list);
}

TShortList* TNoPtrOperator::GetShortList() {
  if (!shortList_) {
    shortList_ = new TShortList();
    SetNextElement(shortList_);
  }
  return shortList_;
}

bool TNoPtrOperator::GetTypeFlag(TType type) const { return (typeFlags_ & TypeBit(type)) != 0; }

void TNoPtrOperator::SetTypeFlag(TType type, bool flag) {
  // For a type whose enum value is 3 the mask is 8: setting it turns flags 2 into 10, clearing it
  // turns 10 back into 2.
  typeFlags_ = flag ? (typeFlags_ | TypeBit(type)) : (typeFlags_ & ~TypeBit(type));
}

// The answer is taken before FreeResultTypes zeroes the flags; flags set earlier through
// SetTypeFlag do not survive this call.
bool TNoPtrOperator::HasResultType() {
  ComputeResultTypes();
  const bool any = GetTypeFlags() != 0;
  FreeResultTypes();
  return any;
}

uint8_t TNoPtrOperator::OperandTypes(TOperator* operand) {
  if (!operand) return 0;
  operand->ComputeResultTypes();
  const uint8_t flags = operand->GetTypeFlags();
  operand->FreeResultTypes();
  return flags;
}

void TNoPtrOperator::FreeResult() {
  TElement* out = GetOutput();
  TTool::SetOutput(nullptr);
  // The node's own values stay for the next evaluation.
  if (out && out != reused_[static_cast<size_t>(TType::_Boolean)] && out->HasNoOwner()) out->Free();
}

// The cast holds because only ResultBoolean fills this slot. When the answer is false, b is left
// untouched, so the caller sets it beforehand.
bool TNoPtrOperator::IsOwnBoolean(const TElement* value, bool& b) const {
  const TTypeElement* own = reused_[static_cast<size_t>(TType::_Boolean)];
  if (!value || value != own) return false;
  b = static_cast<const TBooleanElement*>(own)->TBooleanElement::GetAsBoolean();
  return true;
}

void TNoPtrOperator::SetElementToRemove(TElement* e) {
  if (e && e == shortList_) shortList_ = nullptr;
  for (TTypeElement*& r : reused_)
    if (r && r == e) r = nullptr;
  TOperator::SetElementToRemove(e);
}

// One owner is this node itself, so a count of 2 means somebody else holds the value too; the node
// then lets go of it and makes a new element. With a count of 1 the same element is refilled.
template <class T> T* TNoPtrOperator::Reused(TType type) {
  TTypeElement*& slot = reused_[static_cast<size_t>(type)];
  // The slot holds a T made here, whose owner list is the plain one.
  if (slot && slot->TOwnerElement::GetOwnersCount() > 1) {
    // Someone adopted the last value: it is theirs now.
    TTypeElement* adopted = slot;
    slot = nullptr;
    SetElementToRemove(adopted);
  }
  if (!slot) {
    slot = new T();
    SetNextElement(slot);
  }
  return static_cast<T*>(slot);
}

void TNoPtrOperator::ResultBoolean(bool v) {
  auto* e = Reused<TBooleanElement>(TType::_Boolean);
  e->TBooleanElement::SetAsBoolean(v);
  TTool::SetOutput(e);
}

void TNoPtrOperator::ResultChar(char v) {
  auto* e = Reused<TCharElement>(TType::_Char);
  e->SetAsChar(v);
  TTool::SetOutput(e);
}

void TNoPtrOperator::ResultByte(uint8_t v) {
  auto* e = Reused<TByteElement>(TType::_Byte);
  e->SetAsByte(v);
  TTool::SetOutput(e);
}

void TNoPtrOperator::ResultFloat(double v) {
  auto* e = Reused<TFloatElement>(TType::_Float);
  e->SetAsFloat(v);
  TTool::SetOutput(e);
}

void TNoPtrOperator::ResultString(std::string_view v) {
  auto* e = Reused<TStringElement>(TType::_String);
  e->SetAsString(v);
  TTool::SetOutput(e);
}

void TNoPtrOperator::ResultInteger(int32_t v) {
  auto* e = Reused<TIntegerElement>(TType::_Integer);
  e->SetAsInteger(v);
  TTool::SetOutput(e);
}

void TNoPtrOperator::ResultPointer(TElement* v) {
  auto* e = Reused<TPointerElement>(TType::_Pointer);
  e->SetAsPointer(v);
  TTool::SetOutput(e);
}

// ---------------------------------------------------------------------------
// TOnePtrOperator

void TOnePtrOperator::SetOperand(TOperator* node) {
  if (node == operand_) return;
  if (TOperator* old = operand_) {
    operand_ = nullptr;
    // The value may belong to the old operand and go with it, so it is forgotten before that
    // operand is freed.
    value_ = nullptr;
    FreeTool(old);
  }
  operand_ = node;
  if (node) AddTool(node);
}

void TOnePtrOperator::FreeOperandValues() {
  if (operand_) operand_->FreeResult();
}

void TOnePtrOperator::SetShortList(TShortList* list) {
  TNoPtrOperator::SetShortList(list);
  // The base returns early on an unchanged list, but this call still goes down, so binding the
  // same list again reaches an operand linked since.
  if (operand_) operand_->SetShortList(list);
}

void TOnePtrOperator::EvalOperand() {
  if (!operand_) {
    value_ = nullptr;
    return;
  }
  operand_->DoIt();
  value_ = operand_->GetOutput();
}

// ---------------------------------------------------------------------------
// TCondition

void TCondition::SetOperand(TOperator* node) {
  TOnePtrOperator::SetOperand(node);
  // Casting once here spares Evaluate a cast for every element tested.
  plainOperand_ = node ? node->As<TNoPtrOperator>() : nullptr;
}

// The value is read before FreeOperandValues, which may free it. If the operand's own Boolean
// cannot be read directly, the general path decides: no value, or one of another type such as an
// Integer 1, counts as false.
bool TCondition::Evaluate() {
  EvalOperand();
  bool result = false;
  if (!plainOperand_ || plainOperand_ != operand_ || !plainOperand_->IsOwnBoolean(value_, result)) {
    const TTypeElement* v = value_ ? value_->As<TTypeElement>() : nullptr;
    result = v && v->GetTyp() == TType::_Boolean && v->GetAsBoolean();
  }
  FreeOperandValues();
  return result;
}

void TCondition::DoIt() {
  BeginEval();
  ResultBoolean(Evaluate());
}

bool EvalCondition(TElement* e, TCondition* condition) {
  if (!condition) return true;
  condition->SetVariable(0, e);
  return condition->Evaluate();
}

// In "ab  " position 3 starts at byte 2 and meets only spaces, giving true; position 2 meets the
// b, giving false. A tab is not a blank. Comparing single bytes works because UTF-8 never uses the
// space byte inside a longer character.
bool RestIsBlank(std::string_view text, int pos) {
  if (pos <= 0) return true;
  const size_t from = Utf8Offset(text, static_cast<size_t>(pos - 1));
  for (size_t i = from; i < text.size(); ++i)
    if (text[i] != ' ') return false;
  return true;
}

void DropCompilerOutput(TTool* compiler) {
  TElement* partial = compiler ? compiler->GetOutput() : nullptr;
  if (!partial) return;
  compiler->SetOutput(nullptr);
  if (partial->GetOwnersCount() == 0) partial->Free();
}

}  // namespace sulka
