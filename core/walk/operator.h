#pragma once
// Compiled conditions and expressions. A condition text is compiled once (by
// the condition compiler of the scripting library, reached through
// core/scriptcompilers.h)
// into a tree of operator nodes, which is then evaluated against one element
// after another. Core code needs only this side: binding variables,
// evaluating and releasing values.
//
// Every node is a tool whose operands are its child tools. Its DoIt leaves
// the node's value as Output (a typed value element), or nothing when the
// node has no value; the parent reads it and releases it with FreeResult.
// All nodes of one tree share one variable list; entry 0 is the element
// under test.
//
// A node keeps its value elements as its own children and refills them on
// the next evaluation, so evaluating a tree allocates nothing once each node
// has produced a value of each type it produces. Because the node owns them,
// releasing them (FreeResult: frees Output only when nobody owns it) keeps
// them. Whoever wants to keep a value beyond the next evaluation adds it to a
// container of its own: a value with another owner is left to that owner and
// the node makes itself a new one.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/tools/tool.h"
#include "core/elements/valueelements.h"

namespace sulka {

// The variable list of one tree: element references it does not own.
class TShortList : public TOwnerElement {
  SULKA_CLASS(TShortList, TOwnerElement)
 public:
  TShortList() = default;
  // EListError for an index beyond the list. Inline: conditions over large
  // layers read and set their variables once per element.
  TElement* Get(int index) const {
    if (index >= 0 && static_cast<size_t>(index) < items_.size()) return items_[static_cast<size_t>(index)];
    OutOfBounds(index);
  }
  // Grows the list to index + 1 entries (the new entries hold value too),
  // then stores value at index.
  void Put(int index, TElement* value) {
    if (index >= 0 && static_cast<size_t>(index) < items_.size()) items_[static_cast<size_t>(index)] = value;
    else PutBeyond(index, value);
  }
  int Count() const { return static_cast<int>(items_.size()); }

 private:
  [[noreturn]] static void OutOfBounds(int index);
  void PutBeyond(int index, TElement* value);
  std::vector<TElement*> items_;
};

// Bits of TypeFlags, one per value type.
constexpr uint8_t TypeBit(TType t) { return static_cast<uint8_t>(1u << static_cast<unsigned>(t)); }

class TOperator : public TTechnology {
  SULKA_CLASS(TOperator, TTechnology)
 public:
  TOperator() = default;

  virtual void SetOperand(TOperator* node) = 0;
  virtual TOperator* GetOperand() const = 0;
  virtual void SetOperand2(TOperator* node) = 0;
  virtual TOperator* GetOperand2() const = 0;
  virtual void SetValue(TElement* value) = 0;
  virtual TElement* GetValue() const = 0;
  virtual void SetValue2(TElement* value) = 0;
  virtual TElement* GetValue2() const = 0;
  virtual void SetVarIndex(int32_t index) = 0;
  virtual int32_t GetVarIndex() const = 0;
  // Releases the operands' values.
  virtual void FreeOperandValues() = 0;
  // Binds the list to this node and every node below it.
  virtual void SetShortList(TShortList* list) = 0;
  virtual TShortList* GetShortList() = 0;
  virtual bool GetTypeFlag(TType type) const = 0;
  virtual void SetTypeFlag(TType type, bool flag) = 0;
  virtual uint8_t GetTypeFlags() const = 0;
  virtual void SetTypeFlags(uint8_t flags) = 0;
  virtual void SetVariable(int index, TElement* e) = 0;
  virtual TElement* GetVariable(int index) = 0;
  virtual void EvalOperand() = 0;
  virtual void EvalOperand2() = 0;
  // Frees Output unless it has an owner, then clears Output.
  virtual void FreeResult() = 0;
  virtual bool HasResultType() = 0;
  // The value types this node can produce, as TypeFlags; static, without
  // evaluating anything.
  virtual void ComputeResultTypes() = 0;
  virtual void FreeResultTypes() = 0;

  // The caller's side of FreeResult, after reading the tree's Output.
  void ReleaseValue() { FreeResult(); }
};

// A node without operands.
class TNoPtrOperator : public TOperator {
  SULKA_CLASS(TNoPtrOperator, TOperator)
 public:
  TNoPtrOperator() = default;

  void SetOperand(TOperator*) override {}
  TOperator* GetOperand() const override { return nullptr; }
  void SetOperand2(TOperator*) override {}
  TOperator* GetOperand2() const override { return nullptr; }
  void SetValue(TElement*) override {}
  TElement* GetValue() const override { return nullptr; }
  void SetValue2(TElement*) override {}
  TElement* GetValue2() const override { return nullptr; }
  void SetVarIndex(int32_t index) override { varIndex_ = index; }
  int32_t GetVarIndex() const override { return varIndex_; }
  void FreeOperandValues() override {}
  void SetShortList(TShortList* list) override;
  TShortList* GetShortList() override;
  bool GetTypeFlag(TType type) const override;
  void SetTypeFlag(TType type, bool flag) override;
  uint8_t GetTypeFlags() const override { return typeFlags_; }
  void SetTypeFlags(uint8_t flags) override { typeFlags_ = flags; }
  // The list is this class's own (no node kind keeps another).
  void SetVariable(int index, TElement* e) final { Variables()->Put(index, e); }
  TElement* GetVariable(int index) final { return Variables()->Get(index); }
  void EvalOperand() override {}
  void EvalOperand2() override {}
  void FreeResult() override;
  bool HasResultType() override;
  void ComputeResultTypes() override { typeFlags_ = 0; }
  void FreeResultTypes() override { typeFlags_ = 0; }

  // A value element of this node that someone else frees must not stay
  // cached here.
  void SetElementToRemove(TElement* e) override;
  // Whether the value is this node's own Boolean; then it reads as b.
  bool IsOwnBoolean(const TElement* value, bool& b) const;

 protected:
  // The element under test of this node.
  TElement* Subject() { return GetVariable(varIndex_); }

  // Start of every evaluation: running, no value yet. Nodes keep Output as
  // a tool does, so it is set without a virtual call.
  void BeginEval() {
    TTool::DoIt();
    TTool::SetOutput(nullptr);
  }
  // Make the value Output, in this node's reused element of that type.
  void ResultBoolean(bool v);
  void ResultChar(char v);
  void ResultByte(uint8_t v);
  void ResultFloat(double v);
  void ResultString(std::string_view v);
  void ResultInteger(int32_t v);
  void ResultPointer(TElement* v);

  // The operand's flags, computed and released again.
  static uint8_t OperandTypes(TOperator* operand);

 private:
  template <class T> T* Reused(TType type);
  TShortList* Variables() { return shortList_ ? shortList_ : TNoPtrOperator::GetShortList(); }

  TShortList* shortList_ = nullptr;  // a child, shared with the whole tree
  int32_t varIndex_ = 0;
  uint8_t typeFlags_ = 0;
  TTypeElement* reused_[7] = {};  // children, by value type
};

// A node with one operand.
class TOnePtrOperator : public TNoPtrOperator {
  SULKA_CLASS(TOnePtrOperator, TNoPtrOperator)
 public:
  TOnePtrOperator() = default;

  // Frees the previous operand; the new one becomes a child tool.
  void SetOperand(TOperator* node) override;
  TOperator* GetOperand() const override { return operand_; }
  void SetValue(TElement* value) override { value_ = value; }
  TElement* GetValue() const override { return value_; }
  void FreeOperandValues() override;
  void SetShortList(TShortList* list) override;
  // Runs the operand and takes its Output as Value (none without operand).
  void EvalOperand() override;

 protected:
  TOperator* operand_ = nullptr;
  TElement* value_ = nullptr;  // not owned
};

// The root of a compiled condition.
class TCondition : public TOnePtrOperator {
  SULKA_CLASS(TCondition, TOnePtrOperator)
 public:
  TCondition() = default;
  void SetOperand(TOperator* node) override;
  // True only when the tree's value is a Boolean holding true; the
  // intermediate values are released again.
  virtual bool Evaluate();
  // Output: a Boolean holding Evaluate.
  void DoIt() override;
  void ComputeResultTypes() override { SetTypeFlags(TypeBit(TType::_Boolean)); }

 private:
  // The operand as a node of the common kind, whose own values are read
  // directly; nullptr for other kinds.
  TNoPtrOperator* plainOperand_ = nullptr;
};

// True without a condition; otherwise the condition evaluated on the element.
bool EvalCondition(TElement* e, TCondition* condition);

// True when the text holds nothing but blanks (spaces) from the 1-based
// character position to its end; also for position 0 or past the end.
bool RestIsBlank(std::string_view text, int pos);

// After a failed compile: frees the half-built tree a compiler tool left as
// its Output when nobody owns it, and clears the Output.
void DropCompilerOutput(TTool* compiler);

void RegisterOperatorModule();

}  // namespace sulka
