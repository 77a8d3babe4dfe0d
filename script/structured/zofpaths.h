#pragma once
// Element paths and tool calls in structured Zof expressions: steps to a
// child or an owner by name or by number, and calls of registered tool
// classes. All give a Pointer to an element (or to none).

#include <cstdint>
#include <string>
#include <vector>

#include "script/structured/zofoperators.h"

namespace sulka {

// The child of that name (compared without case) of the operand's element.
class TElementOperator : public TZofPtrOperator {
  SULKA_CLASS(TElementOperator, TZofPtrOperator)
 public:
  TElementOperator() = default;
  std::string ElementName;
  void Eval(ZofValue& out) override;
  uint8_t ResultFlags() const override { return kZofPointer; }

 protected:
  // The operand's element; TRunTimeError 2 when it gives none.
  TElement* OperandElement();
};

// The owner of that name (compared with case) of the operand's element.
class TOwnerOperator : public TElementOperator {
  SULKA_CLASS(TOwnerOperator, TElementOperator)
 public:
  TOwnerOperator() = default;
  void Eval(ZofValue& out) override;
};

// The child at a 0-based index of the operand's element.
class TElementByNumberOperator : public TElementOperator {
  SULKA_CLASS(TElementByNumberOperator, TElementOperator)
 public:
  TElementByNumberOperator() = default;
  // The index node; it becomes a child.
  void SetPositionIndex(TZofOperator* node) { AssignChild<TZofOperator>(this, index_, node); }
  TZofOperator* GetPositionIndex() const { return index_; }
  void Eval(ZofValue& out) override;

 protected:
  // The container and the index, checked.
  TEntity* Container(int32_t& index);

 private:
  TZofOperator* index_ = nullptr;
};

// The owner at a 0-based index of the operand's element.
class TOwnerByNumberOperator : public TElementByNumberOperator {
  SULKA_CLASS(TOwnerByNumberOperator, TElementByNumberOperator)
 public:
  TOwnerByNumberOperator() = default;
  void Eval(ZofValue& out) override;
};

// One parameter of a tool call: the property (1-based index in the tool
// class's published list) and its value expression.
class TToolInputInfo : public TEntity {
  SULKA_CLASS(TToolInputInfo, TEntity)
 public:
  TToolInputInfo() = default;
  int32_t PropIndex = 0;
  void SetExpression(TZofOperator* e) { AssignChild<TZofOperator>(this, expr_, e); }
  TZofOperator* GetExpression() const { return expr_; }

 private:
  TZofOperator* expr_ = nullptr;
};

// A call of a registered tool class: the tool is made, given the
// operand's element as Input and its parameters, run, and freed; the value
// is a Pointer to the element it left as Output.
class TToolOperator : public TZofPtrOperator {
  SULKA_CLASS(TToolOperator, TZofPtrOperator)
 public:
  TToolOperator() = default;
  const ElementClass* ToolClass = nullptr;
  void AddParam(int propIndex, TZofOperator* value);
  int ParamCount() const { return static_cast<int>(params_.size()); }
  TToolInputInfo* GetParamInfo(int index) const { return params_[static_cast<size_t>(index)]; }
  void Eval(ZofValue& out) override;
  uint8_t ResultFlags() const override { return kZofPointer; }

 private:
  std::vector<TToolInputInfo*> params_;  // children
};

// Writes the value into a published property by its kind; TRunTimeError 3
// for a value the kind does not take, 15 for a kind no value fits.
void ZofWriteProperty(TElement& e, const PropInfo& p, const ZofValue& v);

}  // namespace sulka
