#pragma once
// The program tree of structured Zof programs: statements ("lines"),
// blocks with their variables, procedures, functions and the program, the
// variable nodes and the calls of the program's own procedures. The tree
// runs by walking itself: each line's Execute does its work and runs its
// children.
//
// Variables live on one stack for the whole program. A block's variables
// take consecutive slots from its FrameBase on, from the entry of the
// block; a by-reference parameter's slot refers to the caller's slot.
// FrameBase is kept per block node and restored when the block is left, so
// procedures may call themselves; the arguments of a call are evaluated in
// the caller's frame.
//
// A run lets pending messages run every 100 ms; the program's BreakWork
// ends it at the next statement.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/tools/tool.h"
#include "script/structured/zoferrors.h"
#include "script/structured/zofoperators.h"
#include "script/structured/zofvalue.h"

namespace sulka {

class TZofProgram;
class TZofProc;

// One call of the program's own procedure or function now running: the
// callee and the line of the statement that called it (-1 where the tree
// keeps no lines).
struct ZofCall {
  const TZofProc* proc = nullptr;
  int32_t line = -1;
};

// One variable slot: its value (of the declared type) and, for a
// by-reference parameter, the absolute index of the slot it stands for.
struct ZofSlot {
  ZofValue v;
  int32_t ref = -1;
  const std::string* name = nullptr;  // the declaration's, for a debugger
};

// The stack of one program. Popped slots keep the vector's room, so a loop
// over numbers allocates nothing after its first pass.
class TZofStack : public TOwnerEntity {
  SULKA_CLASS(TZofStack, TOwnerEntity)
 public:
  TZofStack() = default;
  int Count() const { return static_cast<int>(slots_.size()); }
  ZofSlot& At(int index) { return slots_[static_cast<size_t>(index)]; }
  const ZofSlot& At(int index) const { return slots_[static_cast<size_t>(index)]; }
  void Push(TType type, const std::string* name = nullptr) {
    slots_.emplace_back();
    slots_.back().v.SetDefault(type);
    slots_.back().name = name;
  }
  // The name of the variable in the slot ("+" after a by-reference
  // parameter); empty for none.
  std::string GetStackName(int index) const {
    const std::string* n = index >= 0 && index < Count() ? At(index).name : nullptr;
    return n ? *n : std::string();
  }
  void PopTo(int count) {
    if (count >= 0 && count < Count()) slots_.resize(static_cast<size_t>(count));
  }
  void Clear() {
    slots_.clear();
    Calls.clear();
  }
  // The depth of the program's own calls now running.
  int CallDepth = 0;
  // Those calls, outermost first: the call chain a debugger shows.
  std::vector<ZofCall> Calls;

 private:
  std::vector<ZofSlot> slots_;
};

// Thrown when the program's BreakWork ends a run; no TRY stops it.
struct ZofStopped {};

namespace zofdetail {
extern constinit thread_local unsigned gTicks;
// The line of the statement a debug tree runs now (a call records it as
// the place it was called from); the plain tree leaves it alone.
extern constinit thread_local int32_t gLine;
void TickSlow();
// The lowest frame address a run on this thread may reach (0 until found):
// what lies below is kept for the work a statement does between checks.
extern constinit thread_local uintptr_t gStackFloor;
uintptr_t FindStackFloor();
[[noreturn]] void StackExhausted();
}  // namespace zofdetail
// Called at each call and each statement that nests others: a program
// nested deeper than the thread's stack allows (calls and statements
// alike) ends with a run-time error instead of overflowing the stack.
inline void ZofCheckStack() {
  uintptr_t floor = zofdetail::gStackFloor;
  if (floor == 0) floor = zofdetail::FindStackFloor();
  if (reinterpret_cast<uintptr_t>(__builtin_frame_address(0)) < floor) zofdetail::StackExhausted();
}
// Called once per statement and loop pass: lets pending messages run every
// 100 ms and ends the run when its BreakWork is set.
inline void ZofTick() {
  if ((++zofdetail::gTicks & 1023u) == 0) zofdetail::TickSlow();
}

class TZofLine : public TOwnerEntity {
  SULKA_CLASS(TZofLine, TOwnerEntity)
 public:
  TZofLine() = default;
  virtual TElement* GetBreakpoint() const { return nullptr; }
  virtual void SetBreakpoint(TElement*) {}
  virtual int32_t GetLineNum() const { return -1; }
  virtual void SetLineNum(int32_t) {}
  virtual void Execute() {}

 protected:
  // Makes the node a child (the previous one of the field is freed).
  template <class T> void Own(T*& field, T* node) { AssignChild<T>(this, field, node); }
};

// A declared variable of a block.
struct ZofVarDecl {
  TType type = TType::_Integer;
  std::string typeName;  // class of a Pointer as shown, at most 30 characters
  std::string name;      // upper case
  // The class of a Pointer, found by its whole name: a longer name cut to
  // 30 characters names no class.
  const ElementClass* cls = nullptr;
};

class TZofBlock : public TZofLine {
  SULKA_CLASS(TZofBlock, TZofLine)
 public:
  TZofBlock() = default;

  // The stack the block's variables live on; one serves the program (its
  // owner is the program node).
  virtual void SetStack(TZofStack* stack) { stack_ = stack; }
  TZofStack* GetStack() { return stack_ ? stack_ : MakeStack(); }
  // Appends a statement (nil is ignored); it becomes a child.
  virtual void AddLine(TZofLine* line);
  int LineCount() const { return static_cast<int>(lines_.size()); }
  TZofLine* GetLine(int index) const { return lines_[static_cast<size_t>(index)]; }
  // Declares a variable; its index among the block's.
  int DeclareVar(TType type, std::string_view typeName, std::string_view name);
  int VarCount() const { return static_cast<int>(vars_.size()); }
  const ZofVarDecl& GetVarInfo(int index) const { return vars_[static_cast<size_t>(index)]; }
  TType GetVarType(int index) const { return GetVarInfo(index).type; }
  const std::string& GetVarTypeName(int index) const { return GetVarInfo(index).typeName; }
  const ElementClass* GetVarClass(int index) const { return GetVarInfo(index).cls; }
  const std::string& GetVarName(int index) const { return GetVarInfo(index).name; }

  int32_t FrameBase() const { return frameBase_; }
  // FrameBase := the stack's count; a slot of its default per declaration.
  virtual void EnterFrame();
  // Removes the block's frame (and whatever a failure left above it).
  virtual void LeaveFrame();
  // Copies the value into the slot at the absolute index, keeping the
  // slot's type.
  void SetVar(int index, const ZofValue& v) { stack_->At(index).v.StoreKeepingType(v); }
  const ZofValue& GetVar(int index) const { return stack_->At(index).v; }

  void Execute() override;

 protected:
  TZofStack* MakeStack();
  // Pushes the slots of the declarations; the base of the new frame.
  int PushFrame();
  void RunLines();

  std::vector<TZofLine*> lines_;  // children
  std::vector<ZofVarDecl> vars_;
  int32_t frameBase_ = 0;
  TZofStack* stack_ = nullptr;
};

class TParametr;

class TZofProc : public TZofBlock {
  SULKA_CLASS(TZofProc, TZofBlock)
 public:
  TZofProc() = default;
  // The procedures declared inside this one (children).
  void AddSubProc(TZofProc* proc);
  // By-reference parameters take the variable indices 0 .. RefCount-1.
  int32_t RefCount = 0;
  // The heading's variables (the parameters and a function's RESULT) take
  // the indices 0 .. ParamCount-1; the variables its body declares follow.
  int32_t ParamCount = 0;
  // Runs the procedure for a call: the arguments are evaluated in the
  // caller's frame, then bound in the new one; a function's RESULT is
  // copied to result (when given).
  virtual void Invoke(const std::vector<TParametr*>& arguments, ZofValue* result);
  // Without arguments; nothing is bound.
  void Execute() override { Invoke({}, nullptr); }
  virtual bool IsFunction() const { return false; }

 private:
  std::vector<TZofProc*> subProcs_;
};

class TZofFunc : public TZofProc {
  SULKA_CLASS(TZofFunc, TZofProc)
 public:
  TZofFunc() = default;
  bool IsFunction() const override { return true; }
  TType ResultType() const { return GetVarType(RefCount); }
};

enum class ZofRunOutcome : uint8_t { Done, Failed, Stopped };

class TZofProgram : public TZofProc {
  SULKA_CLASS(TZofProgram, TZofProc)
 public:
  TZofProgram() = default;

  // Runs the program from an empty stack: WORLD, MAINTOOL and
  // ACTIVEELEMENT first. A run-time error is reported (ReportError) and
  // ends the run as Failed; BreakWork ends it as Stopped; an operator's
  // TLangError passes to the caller. The frames stay until the next run or
  // Stop.
  virtual ZofRunOutcome Run();
  void Execute() override { Run(); }
  virtual void ReportError(const TRunTimeError& error);
  // Empties the stack.
  virtual void Stop();
  // No thread is ever attached to a program here: these do nothing in the
  // plain tree (the debug tree tells its receiver).
  virtual void Suspend() {}
  virtual void Resume() {}
  virtual void Terminate() {}
  bool Running() const { return running_; }
  // Set (by the editor's stop) while the program runs: the run ends at the
  // next statement, as Stopped.
  bool GetBreakWork() const { return breakWork_; }
  void SetBreakWork(bool v) { breakWork_ = v; }
  // The element ACTIVEELEMENT starts as; the world when none is given.
  void SetStartElement(TElement* e) { start_ = e; }
  std::function<void()> OnFinished;

  // A running program is not freed by its containers: one that is let go
  // while it runs is freed once its run has ended, from the message queue.
  bool CanBeFreed() override;

 private:
  bool running_ = false;
  bool breakWork_ = false;
  bool freeWhenDone_ = false;
  ElementRef<TElement> start_;
};

// A statement that assigns an expression to a variable.
class TVariable;
class TAssignLine : public TZofLine {
  SULKA_CLASS(TAssignLine, TZofLine)
 public:
  TAssignLine() = default;
  void SetTarget(TVariable* v);
  TVariable* GetTarget() const { return target_; }
  void SetExpression(TZofOperator* e) { Own(expr_, e); }
  TZofOperator* GetExpression() const { return expr_; }
  void Execute() override;

 private:
  TVariable* target_ = nullptr;
  TZofOperator* expr_ = nullptr;
};

// A call as a statement; its value is dropped.
class TExprLine : public TZofLine {
  SULKA_CLASS(TExprLine, TZofLine)
 public:
  TExprLine() = default;
  void SetExpression(TZofOperator* e) { Own(expr_, e); }
  TZofOperator* GetExpression() const { return expr_; }
  void Execute() override;

 private:
  TZofOperator* expr_ = nullptr;
};

class TIfLine : public TZofLine {
  SULKA_CLASS(TIfLine, TZofLine)
 public:
  TIfLine() = default;
  void SetCondition(TZofOperator* e) { Own(condition_, e); }
  void SetThenLine(TZofLine* l) { Own(then_, l); }
  void SetElseLine(TZofLine* l) { Own(else_, l); }
  void Execute() override;

 private:
  TZofOperator* condition_ = nullptr;
  TZofLine* then_ = nullptr;
  TZofLine* else_ = nullptr;
};

class TNormalVariable;
class TForLine : public TZofLine {
  SULKA_CLASS(TForLine, TZofLine)
 public:
  TForLine() = default;
  void SetControlVar(TNormalVariable* v);
  void SetFromExpr(TZofOperator* e) { Own(from_, e); }
  void SetToExpr(TZofOperator* e) { Own(to_, e); }
  void SetBody(TZofLine* l) { Own(body_, l); }
  bool Ascending = true;
  void Execute() override;

 private:
  TNormalVariable* var_ = nullptr;
  TZofOperator* from_ = nullptr;
  TZofOperator* to_ = nullptr;
  TZofLine* body_ = nullptr;
};

class TWhileLine : public TZofLine {
  SULKA_CLASS(TWhileLine, TZofLine)
 public:
  TWhileLine() = default;
  void SetCondition(TZofOperator* e) { Own(condition_, e); }
  void SetBody(TZofLine* l) { Own(body_, l); }
  void Execute() override;

 private:
  TZofOperator* condition_ = nullptr;
  TZofLine* body_ = nullptr;
};

// REPEAT: its lines without a frame of their own, then the condition.
class TRepeatline : public TZofBlock {
  SULKA_CLASS(TRepeatline, TZofBlock)
 public:
  TRepeatline() = default;
  void SetCondition(TZofOperator* e) { Own(condition_, e); }
  void Execute() override;

 private:
  TZofOperator* condition_ = nullptr;
};

class TCaseLine : public TZofLine {
  SULKA_CLASS(TCaseLine, TZofLine)
 public:
  TCaseLine() = default;
  void SetSelector(TZofOperator* e) { Own(selector_, e); }
  // A label and its statement (nil for none).
  void AddBranch(const ZofValue& label, TZofLine* line);
  void SetElseLine(TZofLine* l) { Own(else_, l); }
  void Execute() override;

 private:
  TZofOperator* selector_ = nullptr;
  std::vector<ZofValue> labels_;
  std::vector<TZofLine*> branches_;
  TZofLine* else_ = nullptr;
};

// TRY: its lines without a frame; a TRunTimeError ends the block silently.
class TProtectBlock : public TZofBlock {
  SULKA_CLASS(TProtectBlock, TZofBlock)
 public:
  TProtectBlock() = default;
  void Execute() override;
};

// ---------------------------------------------------------------------------
// Variables

class TVariable : public TZofOperator {
  SULKA_CLASS(TVariable, TZofOperator)
 public:
  TVariable() = default;
  virtual TType GetVarType() const = 0;
  virtual std::string GetVarTypeName() const = 0;
  // Stores the value (the caller has checked that its type is assignable).
  virtual void Assign(const ZofValue& v) = 0;
  uint8_t ResultFlags() const override { return ZofTypeBit(GetVarType()); }
};

// A variable of a block.
class TNormalVariable : public TVariable {
  SULKA_CLASS(TNormalVariable, TVariable)
 public:
  TNormalVariable() = default;
  void Bind(TZofBlock* block, int index) {
    block_ = block;
    VarIndex = index;
  }
  TZofBlock* Block() const { return block_; }
  int32_t VarIndex = 0;
  // The absolute index of the slot the variable stands for now.
  virtual int SlotIndex() const { return block_->FrameBase() + VarIndex; }

  void Eval(ZofValue& out) override { out.CopyFrom(block_->GetStack()->At(SlotIndex()).v); }
  TType GetVarType() const override { return block_->GetVarType(VarIndex); }
  std::string GetVarTypeName() const override { return block_->GetVarTypeName(VarIndex); }
  // The declared class of a Pointer variable (nil for other types).
  const ElementClass* GetVarClass() const { return block_->GetVarClass(VarIndex); }
  // A Pointer must refer to no element or to one of the declared class
  // (else TRunTimeError 3).
  void Assign(const ZofValue& v) override;

 private:
  TZofBlock* block_ = nullptr;  // not owned
};

// A by-reference parameter: its slot refers to the caller's variable.
class TCalledVariable : public TNormalVariable {
  SULKA_CLASS(TCalledVariable, TNormalVariable)
 public:
  TCalledVariable() = default;
  int SlotIndex() const override { return Block()->GetStack()->At(TNormalVariable::SlotIndex()).ref; }
};

// A published property of an element; its declared type is Other.
class TPropVariable : public TVariable {
  SULKA_CLASS(TPropVariable, TVariable)
 public:
  TPropVariable() = default;
  void SetElementExpr(TZofOperator* e) { AssignChild<TZofOperator>(this, elementExpr_, e); }
  TZofOperator* GetElementExpr() const { return elementExpr_; }
  std::string PropertyName;

  void Eval(ZofValue& out) override;
  TType GetVarType() const override { return TType::_Other; }
  std::string GetVarTypeName() const override { return {}; }
  void Assign(const ZofValue& v) override;

 private:
  // The element and its property; TRunTimeError 2 or 5.
  const PropInfo& Find(TElement*& e);
  TZofOperator* elementExpr_ = nullptr;
  const ElementClass* cls_ = nullptr;
  const PropInfo* prop_ = nullptr;
};

// One argument of a call: a value expression, or for a by-reference
// parameter the caller's variable.
class TParametr : public TEntity {
  SULKA_CLASS(TParametr, TEntity)
 public:
  TParametr() = default;
  int32_t FrameIndex = 0;
  void SetExpression(TZofOperator* e) { AssignChild<TZofOperator>(this, expr_, e); }
  TZofOperator* GetExpression() const { return expr_; }

 private:
  TZofOperator* expr_ = nullptr;
};

// A call of the program's own procedure or function.
class TProcCaller : public TZofOperator {
  SULKA_CLASS(TProcCaller, TZofOperator)
 public:
  TProcCaller() = default;
  void SetProc(TZofProc* proc) { proc_ = proc; }
  TZofProc* GetProc() const { return proc_; }
  void AddArgument(TParametr* p);
  void Eval(ZofValue& out) override;
  uint8_t ResultFlags() const override;

 private:
  TZofProc* proc_ = nullptr;  // owned by the tree's declarations
  std::vector<TParametr*> arguments_;
};

}  // namespace sulka
