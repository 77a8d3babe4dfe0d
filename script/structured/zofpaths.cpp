/*
 * Walks from element to element along a path and runs tools within an expression. Each path step
 * evaluates its operand to an element and gives a pointer to a contained element or an owner,
 * found by name or by number. A step that finds nothing gives a null pointer, and the error comes
 * from the next step that needs an element there. TToolOperator creates a tool, fills its input
 * and properties and gives its output as a pointer. Failures raised here are TRunTimeError, unlike
 * those of the arithmetic operators.
 */
#include "script/structured/zofpaths.h"
#include "core/elements/classbuilder.h"

#include "core/base/exceptions.h"
#include "core/elements/owned.h"
#include "core/tools/tool.h"
#include "script/structured/zoferrors.h"

namespace sulka {

namespace {
constexpr const char* kUnit = "T_ZofPaths";

[[noreturn]] void FailPath(int code) { throw TRunTimeError(code); }

bool KeepsOwners(const TElement* e) { return e->Is<TOwnerElement>() || e->Is<TOwnerEntity>(); }
}  // namespace

SULKA_DEFINE_CLASS(TElementOperator, kUnit) {
  b.String<&TElementOperator::ElementName, &TElementOperator::ElementName>("ElementName");
}
SULKA_DEFINE_CLASS(TOwnerOperator, kUnit) {}
SULKA_DEFINE_CLASS(TElementByNumberOperator, kUnit) {}
SULKA_DEFINE_CLASS(TOwnerByNumberOperator, kUnit) {}
SULKA_DEFINE_CLASS(TToolInputInfo, kUnit) {
  b.Integer<&TToolInputInfo::PropIndex, &TToolInputInfo::PropIndex>("PropIndex");
}
SULKA_DEFINE_CLASS(TToolOperator, kUnit) {}

// No value, a value that is no pointer and a null pointer all fail with the same code, so callers
// get an element they can use without a test.
TElement* TElementOperator::OperandElement() {
  ZofValue v;
  EvalOperand(v);
  if (!v.some || v.type != TType::_Pointer) FailPath(zofrun::kNoVariable);
  TElement* e = v.Element();
  if (!e) FailPath(zofrun::kNoVariable);
  return e;
}

void TElementOperator::Eval(ZofValue& out) {
  TEntity* container = OperandElement()->AsEntity();
  if (!container) FailPath(zofrun::kNotEntity);
  out.SetPointer(container->FindElementByName(ElementName));
}

void TOwnerOperator::Eval(ZofValue& out) {
  TElement* e = OperandElement();
  // The owner search needs one of the two classes that KeepsOwners accepts; an element of another
  // kind is refused before the call.
  if (!KeepsOwners(e)) FailPath(zofrun::kNotEntity);
  out.SetPointer(e->FindOwnerByName(ElementName));
}

TEntity* TElementByNumberOperator::Container(int32_t& index) {
  TEntity* container = OperandElement()->AsEntity();
  if (!container) FailPath(zofrun::kNotEntity);
  ZofValue v;
  // Without an index expression v stays without a value and fails in the test below. A Float index
  // is refused even when it is whole.
  if (index_) index_->Eval(v);
  if (!v.some || (v.type != TType::_Byte && v.type != TType::_Integer)) FailPath(zofrun::kTypeMismatch);
  index = v.i;
  return container;
}

void TElementByNumberOperator::Eval(ZofValue& out) {
  int32_t index = 0;
  TEntity* container = Container(index);
  // Outside the list there is no element, as for a missing name; the next
  // step through it then fails in the program's terms.
  out.SetPointer(index >= 0 && index < container->GetCount() ? container->GetElement(index) : nullptr);
}

void TOwnerByNumberOperator::Eval(ZofValue& out) {
  int32_t index = 0;
  // Owners are counted from 0 like contained elements: with two owners, 0 and 1 give one, while 2
  // and -1 give a null pointer.
  TEntity* container = Container(index);
  out.SetPointer(index >= 0 && index < container->GetOwnersCount() ? container->GetOwner(index) : nullptr);
}

void TToolOperator::AddParam(int propIndex, TZofOperator* value) {
  auto* info = new TToolInputInfo();
  info->PropIndex = propIndex;
  info->SetExpression(value);
  SetNextElement(info);
  // The order of the AddParam calls is the order in which Eval sets the properties. The index
  // counts from 1 and is not checked until then.
  params_.push_back(info);
}

// The property's kind decides which value types fit. The checks come before p.Set, so a refused
// value leaves the property as it was. The caller must make sure that v holds a value, as only its
// type is looked at.
void ZofWriteProperty(TElement& e, const PropInfo& p, const ZofValue& v) {
  PropValue pv;
  const TType t = v.type;
  auto need = [&](bool ok) {
    if (!ok) FailPath(zofrun::kTypeMismatch);
  };
  switch (p.Kind) {
    case tkInteger:
      need(t == TType::_Byte || t == TType::_Integer);
      pv.Ord = v.i;
      break;
    case tkInt64:
      need(t == TType::_Byte || t == TType::_Integer);
      pv.Int64 = v.i;
      break;
    case tkChar:
    case tkWChar:
      need(t == TType::_Char);
      pv.Ord = v.c;
      break;
    case tkEnumeration:
      // Only a Boolean fits, stored as ordinal 1 or 0; an Integer cannot choose an enumeration
      // value.
      need(t == TType::_Boolean);
      pv.Ord = v.b ? 1 : 0;
      break;
    case tkFloat:
      need(t == TType::_Byte || t == TType::_Float || t == TType::_Integer);
      pv.Float = v.AsFloat();
      break;
    case tkString:
    case tkLString:
    case tkWString:
      need(t == TType::_Char || t == TType::_String);
      pv.Str = v.AsString();
      break;
    case tkClass:
      need(t == TType::_Pointer);
      pv.Obj = v.Element();
      // An element of another class would be cast to what it is not.
      need(!pv.Obj || !p.PropClassFn || pv.Obj->InheritsFrom(p.PropClassFn()));
      break;
    // An element reference means nothing to a method property.
    default: FailPath(zofrun::kBadPropType);
  }
  p.Set(e, pv);
}

void TToolOperator::Eval(ZofValue& out) {
  ZofValue in;
  EvalOperand(in);
  TElement* input = nullptr;
  if (in.some) {
    // An operand without a value is allowed and means a null input; a value of another type is an
    // error.
    if (in.type != TType::_Pointer) FailPath(zofrun::kInputNotElement);
    input = in.Element();
  }
  if (!ToolClass) FailPath(zofrun::kNoTool);
  // A new tool is created per evaluation, so property values from an earlier run do not carry
  // over.
  Owned<TElement> made(ToolClass->Create());
  auto* tool = made ? made->As<TTool>() : nullptr;
  if (!tool) FailPath(zofrun::kNoTool);
  tool->SetInput(input);
  for (TToolInputInfo* info : params_) {
    ZofValue v;
    if (info->GetExpression()) info->GetExpression()->Eval(v);
    // PropIndex 1 means Props[0], so an index of 0 becomes -1 and is refused, as is one beyond the
    // list.
    const int index = info->PropIndex - 1;
    if (!v.some || index < 0 || index >= static_cast<int>(ToolClass->Props.size())) FailPath(zofrun::kTypeMismatch);
    ZofWriteProperty(*tool, ToolClass->Props[static_cast<size_t>(index)], v);
  }
  // The tool runs after its input and all parameters are set, so a failing parameter stops it from
  // running at all.
  tool->DoIt();
  out.SetPointer(tool->GetOutput());
}

}  // namespace sulka
