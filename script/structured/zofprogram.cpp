/*
 * Runs a structured program by walking its tree: each line's Execute evaluates its expressions and
 * executes the lines nested in it. Variables sit in numbered slots of one shared stack, and a
 * variable node finds its slot by adding its index to its block's current frame base. A call
 * pushes a new frame, fills it from the caller's frame, and only then moves the base. Failures
 * travel as TRunTimeError exceptions, which a TRY block or the program's Run catches, while
 * ZofStopped passes through to Run. Scope guards put back frame bases, call depth and the running
 * program on each way out, but slots left by a failure stay until a TRY block or the next run
 * drops them.
 */
#include "script/structured/zofprogram.h"
#include "core/elements/classbuilder.h"

#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <utility>

#include "core/base/text.h"
#include "core/commands/commandline.h"
#include "core/elements/catalogue.h"
#include "core/tools/world.h"
#include "platform/ui.h"
#include "script/structured/zofpaths.h"

namespace sulka {

namespace {
constexpr const char* kUnit = "T_ZofProgram";

// The program whose run is under way on this thread, for its BreakWork.
thread_local TZofProgram* gRunning = nullptr;
thread_local std::chrono::steady_clock::time_point gLastPump;
constexpr auto kPumpEvery = std::chrono::milliseconds(100);

[[noreturn]] void Fail(int code) { throw TRunTimeError(code); }

// Frees a program its containers let go while it ran, once the caller of
// the run has returned; one that has found a container meanwhile stays.
class FreeLetGoProgram : public PumpTask {
 public:
  explicit FreeLetGoProgram(TZofProgram* p) : program_(p) {}
  void Run() override {
    TZofProgram* p = program_.get();
    // Checked when the message runs, not when it is posted, because the program may have gained an
    // owner or started another run in between.
    if (p && p->HasNoOwner() && !p->Running()) p->Free();
  }

 private:
  ElementRef<TZofProgram> program_;
};

void PostFree(TZofProgram* p) { MessagePump().Post(std::make_unique<FreeLetGoProgram>(p)); }

// Restores a block's frame base however the block is left.
struct KeepFrameBase {
  // A reference to the live field and a copy of its value at entry; built as {frameBase_,
  // frameBase_}, it puts the old base back during exception unwinding too.
  int32_t& field;
  int32_t was;
  ~KeepFrameBase() { field = was; }
};

// Conditions take a real Boolean only: a number is not converted but fails, and a condition that
// gave no value fails with its own code.
bool IsBooleanTrue(const ZofValue& v) {
  if (!v.some) Fail(zofrun::kNoVariable);
  if (v.type != TType::_Boolean) Fail(zofrun::kNotBoolean);
  return v.b;
}
}  // namespace

namespace zofdetail {
// Counts on across runs and is not reset; wrapping is harmless, since 1024 divides the range of
// unsigned evenly.
constinit thread_local unsigned gTicks = 0;
constinit thread_local int32_t gLine = -1;
constinit thread_local uintptr_t gStackFloor = 0;

// Finds the lowest address of this thread's stack and sets the floor a reserve above it. The
// result is cached per thread, so the system is asked once.
uintptr_t FindStackFloor() {
  // Kept free below the floor: what one statement does between two checks
  // (an expression, a tool it calls, the messages a tick lets run) and the
  // unwinding of the error.
  constexpr size_t kReserve = size_t{1} << 20;
  const auto here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
  uintptr_t low = 0;
  size_t size = 0;
  pthread_attr_t attr;
  if (pthread_getattr_np(pthread_self(), &attr) == 0) {
    void* addr = nullptr;
    if (pthread_attr_getstack(&attr, &addr, &size) != 0) size = 0;
    low = reinterpret_cast<uintptr_t>(addr);
    pthread_attr_destroy(&attr);
  }
  // A frame address outside the reported range means the report does not fit the stack in use, so
  // it is treated like a failed query.
  if (size == 0 || here < low || here - low > size) {
    // A stack the system does not describe: the smallest a thread gets.
    size = kReserve;
    low = here > size ? here - size : 0;
  }
  // The reserve is at most a quarter of the stack, so small stacks stay usable: 8 MiB keeps 1 MiB
  // free, 2 MiB keeps 512 KiB.
  gStackFloor = low + std::min(kReserve, size / 4);
  return gStackFloor;
}

void StackExhausted() { Fail(zofrun::kTooDeep); }

// Reached on each 1024th tick of the thread, and goes on only once 100 ms have passed since the
// last pump. BreakWork is read after the messages have run, because one of them may have just set
// it. With nested runs it is the innermost program that is asked.
void TickSlow() {
  const auto now = std::chrono::steady_clock::now();
  if (now - gLastPump < kPumpEvery) return;
  gLastPump = now;
  MessagePump().ProcessMessages();
  if (gRunning && gRunning->GetBreakWork()) throw ZofStopped{};
}
}  // namespace zofdetail

SULKA_DEFINE_CLASS(TZofStack, kUnit) {}
SULKA_DEFINE_CLASS(TZofLine, kUnit) {}
SULKA_DEFINE_CLASS(TZofBlock, kUnit) {}
SULKA_DEFINE_CLASS(TZofProc, kUnit) {}
SULKA_DEFINE_CLASS(TZofFunc, kUnit) {}
SULKA_DEFINE_CLASS(TZofProgram, kUnit) {}
SULKA_DEFINE_CLASS(TAssignLine, kUnit) {}
SULKA_DEFINE_CLASS(TExprLine, kUnit) {}
SULKA_DEFINE_CLASS(TIfLine, kUnit) {}
SULKA_DEFINE_CLASS(TForLine, kUnit) {}
SULKA_DEFINE_CLASS(TWhileLine, kUnit) {}
SULKA_DEFINE_CLASS(TRepeatline, kUnit) {}
SULKA_DEFINE_CLASS(TCaseLine, kUnit) {}
SULKA_DEFINE_CLASS(TProtectBlock, kUnit) {}
SULKA_DEFINE_CLASS(TVariable, kUnit) {}
SULKA_DEFINE_CLASS(TNormalVariable, kUnit) { b.Integer<&TNormalVariable::VarIndex, &TNormalVariable::VarIndex>("VarIndex"); }
SULKA_DEFINE_CLASS(TCalledVariable, kUnit) {}
SULKA_DEFINE_CLASS(TPropVariable, kUnit) {
  b.String<&TPropVariable::PropertyName, &TPropVariable::PropertyName>("PropertyName");
}
SULKA_DEFINE_CLASS(TParametr, kUnit) {}
SULKA_DEFINE_CLASS(TProcCaller, kUnit) {}

// ---------------------------------------------------------------------------
// Blocks

TZofStack* TZofBlock::MakeStack() {
  // Made on first use by a block that was given no stack. Blocks meant to share variables must get
  // the program's stack through SetStack first, or each makes its own.
  stack_ = new TZofStack();
  stack_->SetName("STACK" + GetName());
  SetNextElement(stack_);
  return stack_;
}

void TZofBlock::AddLine(TZofLine* line) {
  if (!line) return;
  SetNextElement(line);
  lines_.push_back(line);
}

int TZofBlock::DeclareVar(TType type, std::string_view typeName, std::string_view name) {
  const ElementClass* cls = type == TType::_Pointer ? FindElementClass(typeName) : nullptr;
  vars_.push_back({type, std::string(typeName.substr(0, 30)), std::string(name), cls});
  return VarCount() - 1;
}

// With 5 slots in use and 3 declarations, the base is 5 and the new slots are 5 to 7. Each slot
// keeps a pointer to the name inside vars_, so no variable may be declared while a frame of this
// block is on the stack.
int TZofBlock::PushFrame() {
  TZofStack* stack = GetStack();
  const int base = stack->Count();
  for (const ZofVarDecl& d : vars_) stack->Push(d.type, &d.name);
  return base;
}

void TZofBlock::EnterFrame() { frameBase_ = PushFrame(); }

void TZofBlock::LeaveFrame() { GetStack()->PopTo(frameBase_); }

void TZofBlock::RunLines() {
  ZofCheckStack();
  for (TZofLine* line : lines_) {
    ZofTick();
    line->Execute();
  }
}

// If a line throws, LeaveFrame is skipped: the guard restores the base, but the slots stay until a
// TRY block cuts the stack back or the next run clears it.
void TZofBlock::Execute() {
  KeepFrameBase keep{frameBase_, frameBase_};
  EnterFrame();
  RunLines();
  LeaveFrame();
}

// ---------------------------------------------------------------------------
// Procedures

void TZofProc::AddSubProc(TZofProc* proc) {
  if (!proc) return;
  SetNextElement(proc);
  subProcs_.push_back(proc);
}

// Pushes the callee's frame, binds the arguments while the base still points at the caller, then
// moves the base and runs the lines.
void TZofProc::Invoke(const std::vector<TParametr*>& arguments, ZofValue* result) {
  TZofStack* stack = GetStack();
  if (stack->CallDepth >= kZofMaxCallDepth) Fail(zofrun::kTooManyCalls);
  ZofCheckStack();
  ++stack->CallDepth;
  stack->Calls.push_back({this, zofdetail::gLine});
  // Undoes the depth and the call record on return and on failure alike, so Calls and CallDepth
  // stay in step.
  struct Depth {
    TZofStack* s;
    ~Depth() {
      --s->CallDepth;
      s->Calls.pop_back();
    }
  } depth{stack};
  KeepFrameBase keep{frameBase_, frameBase_};
  // The new frame is pushed first, but FrameBase still serves the caller
  // while the arguments are evaluated: a recursive call's arguments read
  // the caller's variables.
  const int base = PushFrame();
  for (TParametr* p : arguments) {
    const int slot = base + p->FrameIndex;
    if (p->FrameIndex < RefCount) {
      // Bound to the caller's real slot, through any chain of references.
      auto* var = p->GetExpression() ? p->GetExpression()->As<TNormalVariable>() : nullptr;
      if (!var) Fail(zofrun::kNoVariable);
      // SlotIndex already follows a reference held by the caller, so ref names the final slot and
      // one step is enough to reach it. A caller's variable with base 4 and index 2 gives 6.
      stack->At(slot).ref = var->SlotIndex();
      continue;
    }
    ZofValue v;
    if (p->GetExpression()) p->GetExpression()->Eval(v);
    if (!v.some || !ZofAssignable(v.type, GetVarType(p->FrameIndex))) Fail(zofrun::kTypeMismatch);
    // The slot is looked up after Eval, since a function called in the argument may grow the stack
    // and move its slots.
    stack->At(slot).v.StoreKeepingType(v);
  }
  frameBase_ = base;
  RunLines();
  // RESULT comes right after the by-reference parameters: with base 10 and RefCount 2 it is slot
  // 12. It must be copied before the frame is popped.
  if (result) result->CopyFrom(stack->At(base + RefCount).v);
  stack->PopTo(base);
}

// ---------------------------------------------------------------------------
// The program

ZofRunOutcome TZofProgram::Run() {
  // A program cannot be run inside its own run: the inner call returns at once, leaving the stack
  // and BreakWork of the outer run untouched.
  if (running_) return ZofRunOutcome::Failed;
  running_ = true;
  // Remembers the program that was running on this thread, so that after a nested run ends, ticks
  // ask the outer one for its BreakWork again.
  struct RunGuard {
    TZofProgram* self;
    TZofProgram* outer;
    ~RunGuard() {
      self->running_ = false;
      gRunning = outer;
      if (self->freeWhenDone_) {
        self->freeWhenDone_ = false;
        PostFree(self);
      }
    }
  } guard{this, gRunning};
  // Scripts run meanwhile (an action, a tool the program calls, another
  // window while it waits at a breakpoint) may not free it under its run.
  ScriptRunScope scope(this);
  gRunning = this;
  gLastPump = std::chrono::steady_clock::now();
  // Clears a stop request left from before, which would otherwise end this run at its first pump.
  SetBreakWork(false);
  TZofStack* stack = GetStack();
  stack->Clear();
  stack->CallDepth = 0;
  frameBase_ = 0;
  EnterFrame();
  TWorld* world = sulka::World();
  TElement* start = start_.get();
  // The first three declarations must be the predefined variables in this order; with fewer, none
  // of them is set.
  if (VarCount() >= 3) {
    stack->At(0).v.SetPointer(world);
    stack->At(1).v.SetPointer(world ? world->GetMainTool() : nullptr);
    stack->At(2).v.SetPointer(start ? start : world);
  }
  ZofRunOutcome outcome = ZofRunOutcome::Done;
  try {
    RunLines();
  } catch (const TRunTimeError& e) {
    ReportError(e);
    outcome = ZofRunOutcome::Failed;
  } catch (const ZofStopped&) {
    outcome = ZofRunOutcome::Stopped;
  }
  // Called while running_ is still true, so calling Run from here returns Failed. An exception
  // other than the two caught above skips it.
  if (OnFinished) OnFinished();
  return outcome;
}

// Asking has an effect: a refusal during a run is remembered, and the run's guard then posts the
// freeing.
bool TZofProgram::CanBeFreed() {
  if (!running_) return TZofProc::CanBeFreed();
  freeWhenDone_ = true;
  return false;
}

void TZofProgram::ReportError(const TRunTimeError& error) { Report(error.what(), MsgKind::Error); }

void TZofProgram::Stop() { GetStack()->Clear(); }

// ---------------------------------------------------------------------------
// Statements

void TAssignLine::SetTarget(TVariable* v) { Own(target_, v); }

// The value is computed before the target is looked at, so the expression's side effects happen
// even when the assignment then fails.
void TAssignLine::Execute() {
  ZofValue v;
  if (expr_) expr_->Eval(v);
  if (!v.some) Fail(zofrun::kNoValue);
  if (!target_) Fail(zofrun::kNoVariable);
  if (!ZofAssignable(v.type, target_->GetVarType())) Fail(zofrun::kTypeMismatch);
  target_->Assign(v);
}

void TExprLine::Execute() {
  ZofValue v;
  if (expr_) expr_->Eval(v);
}

void TIfLine::Execute() {
  ZofCheckStack();
  ZofValue v;
  if (condition_) condition_->Eval(v);
  if (IsBooleanTrue(v)) {
    if (then_) then_->Execute();
  } else if (else_) {
    else_->Execute();
  }
}

void TForLine::SetControlVar(TNormalVariable* v) { Own(var_, v); }

void TForLine::Execute() {
  ZofCheckStack();
  if (!var_) Fail(zofrun::kNoVariable);
  const TType type = var_->GetVarType();
  if (type != TType::_Char && type != TType::_Byte && type != TType::_Integer) Fail(zofrun::kNoVariable);
  // A Char variable takes only Char bounds; Byte and Integer variables take either number type.
  // The bound is widened to 64 bits so that stepping cannot overflow.
  auto bound = [&](TZofOperator* e, ZofValue& v) {
    if (e) e->Eval(v);
    const bool fits = v.some && (type == TType::_Char ? v.type == TType::_Char
                                                       : v.type == TType::_Byte || v.type == TType::_Integer);
    if (!fits) Fail(zofrun::kTypeMismatch);
    return static_cast<int64_t>(v.AsInteger());
  };
  ZofValue v;
  const int64_t start = bound(from_, v);
  // Assigned before the end bound is evaluated: with x = 5, FOR x := 1 TO x sees 1 as its end and
  // makes one pass. The variable also keeps the start value when no pass is made.
  var_->Assign(v);
  const int64_t end = bound(to_, v);
  // The slot and the number of passes are fixed before the first pass. The
  // slot is found anew in each pass: the body's frames may move the stack.
  TZofStack* stack = var_->Block()->GetStack();
  const int index = var_->SlotIndex();
  const int64_t step = Ascending ? 1 : -1;
  if (Ascending ? end < start : start < end) return;
  // The counter is separate from the variable, so a body that changes the variable does not alter
  // the number of passes. Leaving at i == end before stepping lets the variable keep the end
  // value, unless the body changed it in the last pass.
  for (int64_t i = start;; i += step) {
    ZofValue& slot = stack->At(index).v;
    if (type == TType::_Char) slot.c = static_cast<unsigned char>(i);
    else if (type == TType::_Byte) slot.i = static_cast<uint8_t>(i);
    else slot.i = static_cast<int32_t>(i);
    ZofTick();
    if (body_) body_->Execute();
    if (i == end) break;
  }
}

void TWhileLine::Execute() {
  ZofCheckStack();
  ZofValue v;
  for (;;) {
    if (condition_) condition_->Eval(v);
    else v.SetNone();
    if (!IsBooleanTrue(v)) return;
    ZofTick();
    if (body_) body_->Execute();
  }
}

// Runs its lines at least once and pushes no frame. The tick here also serves an empty body, which
// has no statement to tick.
void TRepeatline::Execute() {
  ZofValue v;
  do {
    RunLines();
    if (condition_) condition_->Eval(v);
    else v.SetNone();
    ZofTick();
  } while (!IsBooleanTrue(v));
}

// Labels and branches share an index, so a null line still takes its place; Execute fails if such
// a label is the one that matches.
void TCaseLine::AddBranch(const ZofValue& label, TZofLine* line) {
  labels_.push_back(label);
  branches_.push_back(line);
  if (line) SetNextElement(line);
}

namespace {
// Whether a CASE label applies to the selector's value.
bool LabelApplies(const ZofValue& label, const ZofValue& sel) {
  // Types are compared in groups: the Char A matches the String A, and the Integer 2 matches the
  // Float 2.0. A mix of groups, such as text against a number, does not match.
  auto text = [](TType t) { return t == TType::_Char || t == TType::_String; };
  auto number = [](TType t) { return t == TType::_Float || t == TType::_Integer; };
  if (label.type == TType::_Boolean && sel.type == TType::_Boolean) return label.b == sel.b;
  if (text(label.type) && text(sel.type)) return label.AsString() == sel.AsString();
  if (number(label.type) && number(sel.type)) return label.AsFloat() == sel.AsFloat();
  return false;
}
}  // namespace

void TCaseLine::Execute() {
  ZofCheckStack();
  ZofValue sel;
  if (selector_) selector_->Eval(sel);
  if (!sel.some) Fail(zofrun::kNoVariable);
  if (sel.type == TType::_Pointer || sel.type == TType::_Other) Fail(zofrun::kBadCaseType);
  // The first matching label wins, so a later duplicate is not reached.
  for (size_t i = 0; i < labels_.size(); ++i)
    if (LabelApplies(labels_[i], sel)) {
      if (!branches_[i]) Fail(zofrun::kInternal);
      branches_[i]->Execute();
      return;
    }
  if (else_) else_->Execute();
}

// Execution goes on after the block. Frame bases and call records were already put back by the
// guards during unwinding, so only the slots above count are left to drop.
void TProtectBlock::Execute() {
  TZofStack* stack = GetStack();
  const int count = stack->Count();
  const int depth = stack->CallDepth;
  try {
    RunLines();
  } catch (const TRunTimeError&) {
    // The failure ends the block silently; the frames it left go.
    stack->PopTo(count);
    stack->CallDepth = depth;
  }
}

// ---------------------------------------------------------------------------
// Variables

void TNormalVariable::Assign(const ZofValue& v) {
  // For a by-reference parameter this is the caller's slot, but the class check uses the
  // parameter's own declaration. If the declared class was not found, only a Pointer to no element
  // can be stored.
  ZofValue& slot = block_->GetStack()->At(SlotIndex()).v;
  if (v.type == TType::_Pointer && slot.type == TType::_Pointer) {
    if (TElement* e = v.Element()) {
      const ElementClass* cls = GetVarClass();
      if (!cls || !e->InheritsFrom(*cls)) Fail(zofrun::kTypeMismatch);
    }
  }
  slot.StoreKeepingType(v);
}

const PropInfo& TPropVariable::Find(TElement*& e) {
  ZofValue v;
  if (elementExpr_) elementExpr_->Eval(v);
  if (!v.some || v.type != TType::_Pointer) Fail(zofrun::kNoVariable);
  e = v.Element();
  if (!e) Fail(zofrun::kNoVariable);
  const ElementClass* cls = &e->ClassType();
  // The lookup is kept for the last class seen, including a failed one, so a loop over elements of
  // one class searches once. PropertyName must not change after the first use, as the kept result
  // would still serve that class.
  if (cls != cls_) {
    cls_ = cls;
    prop_ = cls->FindProp(PropertyName);
  }
  if (!prop_) Fail(zofrun::kBadPropName);
  return *prop_;
}

void TPropVariable::Eval(ZofValue& out) {
  TElement* e = nullptr;
  const PropInfo& p = Find(e);
  const PropValue pv = p.Get(*e);
  switch (p.Kind) {
    case tkInteger: out.SetInteger(pv.Ord); break;
    case tkChar:
    case tkWChar: out.SetChar(static_cast<unsigned char>(pv.Ord)); break;
    // Only an enumeration whose value is named TRUE or FALSE, in any case, can be read, and it
    // becomes a Boolean. An ordinal out of range leaves the name empty and fails.
    case tkEnumeration: {
      const std::string name = p.Enum && pv.Ord >= 0 && pv.Ord < static_cast<int>(p.Enum->Values.size())
                                   ? AsciiUpperCase(p.Enum->Values[static_cast<size_t>(pv.Ord)])
                                   : std::string();
      if (name == "TRUE") out.SetBoolean(true);
      else if (name == "FALSE") out.SetBoolean(false);
      else Fail(zofrun::kBadPropType);
      break;
    }
    case tkFloat: out.SetFloat(static_cast<double>(pv.Float)); break;
    case tkString:
    case tkLString:
    case tkWString: out.SetString(pv.Str); break;
    case tkClass: out.SetPointer(pv.Obj); break;
    default: Fail(zofrun::kBadPropType);
  }
}

// The element expression runs here, after TAssignLine has computed the value. The value is checked
// against the property's kind by ZofWriteProperty.
void TPropVariable::Assign(const ZofValue& v) {
  TElement* e = nullptr;
  const PropInfo& p = Find(e);
  ZofWriteProperty(*e, p, v);
}

// ---------------------------------------------------------------------------
// Calls

void TProcCaller::AddArgument(TParametr* p) {
  SetNextElement(p);
  arguments_.push_back(p);
}

void TProcCaller::Eval(ZofValue& out) {
  if (!proc_) Fail(zofrun::kInternal);
  if (proc_->IsFunction()) {
    proc_->Invoke(arguments_, &out);
  } else {
    proc_->Invoke(arguments_, nullptr);
    // A procedure yields none, so using it as an assigned value fails in TAssignLine, while
    // TExprLine simply drops it.
    out.SetNone();
  }
}

uint8_t TProcCaller::ResultFlags() const {
  // The cast relies on IsFunction being true only for TZofFunc and its descendants; a procedure or
  // an unset callee reports no type at all.
  return proc_ && proc_->IsFunction() ? ZofTypeBit(static_cast<const TZofFunc*>(proc_)->ResultType()) : 0;
}

}  // namespace sulka
