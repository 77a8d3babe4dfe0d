/*
 * Pauses a running Zof program at breakpoints and steps, and reports its progress to a receiver
 * element. DebugRun in each debug node calls Hit or StepHit before the node's own work; either can
 * lead to TDBZofProgram::Pause, which sends the line, waits in Suspend and throws ZofStopped when
 * a stop was asked for meanwhile. StepNext, called during that wait, arms the thread-wide
 * gStepping pointer for the statements that follow. ZofStepHold then keeps the step from stopping
 * again at statements nested on the same line.
 */
#include "script/structured/zofdebug.h"
#include "core/elements/classbuilder.h"
#include "core/elements/valueelements.h"

#include <vector>

namespace sulka {

namespace {
constexpr const char* kUnit = "T_ZofDebug";
}  // namespace

SULKA_DEFINE_CLASS(TZofBreakpoint, kUnit) {
  b.Boolean<&TZofBreakpoint::Active, &TZofBreakpoint::Active>("Active");
  b.Integer<&TZofBreakpoint::LineNum, &TZofBreakpoint::LineNum>("LineNum");
}
SULKA_DEFINE_CLASS(TLineMessage, kUnit) { b.Integer<&TLineMessage::LineNum, &TLineMessage::LineNum>("LineNum"); }
SULKA_DEFINE_CLASS(TErrorMessage, kUnit) {
  b.Integer<&TErrorMessage::LineNum, &TErrorMessage::LineNum>("LineNum");
}
SULKA_DEFINE_CLASS(TDBZofBlock, kUnit) {}
SULKA_DEFINE_CLASS(TDBAssignLine, kUnit) {}
SULKA_DEFINE_CLASS(TDBExprLine, kUnit) {}
SULKA_DEFINE_CLASS(TDBIfLine, kUnit) {}
SULKA_DEFINE_CLASS(TDBForLine, kUnit) {}
SULKA_DEFINE_CLASS(TDBWhileLine, kUnit) {}
SULKA_DEFINE_CLASS(TDBCaseLine, kUnit) {}
SULKA_DEFINE_CLASS(TDBRepeatLine, kUnit) {}
SULKA_DEFINE_CLASS(TDBProtectBlock, kUnit) {}
SULKA_DEFINE_CLASS(TDBZofProc, kUnit) {}
SULKA_DEFINE_CLASS(TDBZofFunc, kUnit) {}
SULKA_DEFINE_CLASS(TDBZofProgram, kUnit) {}

// The handle is typed to the base TZofLine, so each read narrows it. Null means no program is set,
// and Hit then lets the statement run without pausing.
TDBZofProgram* TZofBreakpoint::Program() const {
  TZofLine* p = program_.get();
  return p ? p->As<TDBZofProgram>() : nullptr;
}

void TZofBreakpoint::SetProgram(TDBZofProgram* p) { program_ = p; }

namespace zofdetail {
constinit thread_local TDBZofProgram* gStepping = nullptr;
}  // namespace zofdetail

// Depth counts calls: at CallDepth 0 a plain statement pauses at depth 0, a procedure's entry at 0
// + 1 = 1. A step over from that statement therefore runs past the entry, while one from the entry
// stops in the body.
TDBZofProgram* ZofDebugStep::Hit(TZofBreakpoint& b) {
  TDBZofProgram* program = b.Program();
  if (program) program->Pause(b.LineNum, program->GetStack()->CallDepth + DepthInside(), Entering());
  return program;
}

// Needs a pending step, as gStepping is used unchecked; DebugRun tests it first. A null return
// leaves the step pending for a later statement.
TDBZofProgram* ZofDebugStep::StepHit(bool& passed) {
  TDBZofProgram* program = zofdetail::gStepping;
  const int depth = program->GetStack()->CallDepth + DepthInside();
  if (program->StepPassesOver(depth, LineNum)) {
    passed = true;
    return program;
  }
  if (!program->StepStopsAt(depth)) return nullptr;
  program->Pause(LineNum, depth, Entering());
  return program;
}

void ZofStepHold::Take(TDBZofProgram* program, bool passed) {
  program_ = program;
  // A statement passed over shares the current serial, so its end drops the hold and the next
  // statement can stop, even on the same line. A real pause takes a new serial, which makes the
  // Release of outer statements do nothing.
  if (passed) {
    serial_ = program->holdSerial_;
    return;
  }
  serial_ = ++program->holdSerial_;
  program->holding_ = true;
  program->holdLine_ = program->pausedLine_;
  program->holdDepth_ = program->pausedDepth_;
}

void ZofStepHold::Release() {
  // A later pause holds its own statement; that one lets it go.
  if (program_->holdSerial_ == serial_) program_->holding_ = false;
}

// ZofDebugStep and TZofProc are separate bases of the debug procedure, so only a dynamic_cast gets
// from one to the other. The DepthInside test spares plain statements that cast.
const TZofProc* ZofDebugStep::Entering() const {
  return DepthInside() ? dynamic_cast<const TZofProc*>(this) : nullptr;
}

// None clears the thread's pointer whichever program set it, so Pause and the guard in Run compare
// it with themselves first.
void TDBZofProgram::StepNext(StepKind kind) {
  step_ = kind;
  stepDepth_ = pausedDepth_;
  zofdetail::gStepping = kind == StepKind::None ? nullptr : this;
}

bool TDBZofProgram::StepStopsAt(int callDepth) const {
  // Over from depth 2 stops at depth 2, or at 1 once the call has returned, but not at 3.
  return step_ == StepKind::Into || (step_ == StepKind::Over && callDepth <= stepDepth_);
}

std::vector<ZofCall> TDBZofProgram::CallChain() {
  std::vector<ZofCall> calls = GetStack()->Calls;
  // Called from the statement that ran last.
  if (entering_) calls.push_back({entering_, zofdetail::gLine});
  return calls;
}

void TDBZofProgram::Pause(int32_t line, int depth, const TZofProc* entering) {
  pausedDepth_ = depth;
  pausedLine_ = line;
  // At a procedure's entry its first statement is the next step, whatever
  // its line.
  holding_ = false;
  entering_ = entering;
  // Clears entering_ on the throw below as well, so CallChain adds the procedure only while the
  // pause lasts.
  struct Left {
    const TZofProc*& e;
    ~Left() { e = nullptr; }
  } left{entering_};
  // The old step must end before the message goes out: a StepNext made by the receiver or in
  // OnSuspend would otherwise be wiped.
  if (zofdetail::gStepping == this) StepNext(StepKind::None);
  SendDebug(new TLineMessage(ToMessageCode(ZofDebugCode::Line), this, line));
  Suspend();
  if (GetBreakWork()) throw ZofStopped{};
}

// ---------------------------------------------------------------------------
// The program

void TDBZofProgram::SendDebug(TFenraMessage* msg) {
  TElement* receiver = receiver_.get();
  if (!receiver) {
    msg->Free();
    return;
  }
  msg->SetReceiver(receiver);
  bool handled = false;
  receiver->HandleMessage(msg, handled);
  // A handler that keeps the message takes it over and clears the variable.
  if (msg) msg->Free();
}

ZofRunOutcome TDBZofProgram::Run() {
  if (Running()) return ZofRunOutcome::Failed;
  // Sent before the guard and the base run, so a step the receiver asks for here is still pending
  // at the first statement.
  SendDebug(new TFenraMessage(ToMessageCode(ZofDebugCode::RunStart), this, nullptr, nullptr));
  struct StepGuard {
    TDBZofProgram* self;
    // A step left pending must not stop the next run of another program.
    ~StepGuard() {
      if (zofdetail::gStepping == self) self->StepNext(StepKind::None);
    }
  } guard{this};
  holding_ = false;
  return TZofProgram::Run();
}

void TDBZofProgram::ReportError(const TRunTimeError& error) {
  // Without a receiver nobody would hear of the failure.
  if (!receiver_.get()) return TZofProgram::ReportError(error);
  SendDebug(new TErrorMessage(ToMessageCode(ZofDebugCode::Error), this, error.SourceLine, error.what()));
}

void TDBZofProgram::Stop() {
  SendDebug(new TFenraMessage(ToMessageCode(ZofDebugCode::Stop), this, nullptr, nullptr));
  TZofProgram::Stop();
}

void TDBZofProgram::Suspend() {
  TZofProgram::Suspend();
  if (OnSuspend) OnSuspend();
}

void TDBZofProgram::Resume() {
  SendDebug(new TFenraMessage(ToMessageCode(ZofDebugCode::Resume), this, nullptr, nullptr));
  TZofProgram::Resume();
}

TStringListElement* TDBZofProgram::GetNameStack() {
  TStringListElement* names = nameStack_.get();
  if (!names) {
    names = new TStringListElement();
    SetNextElement(names);
    nameStack_ = names;
  }
  // The list is renamed, emptied and refilled in place on each call, so a caller must not count on
  // entries from an earlier one.
  names->SetName("NameSTACK" + GetName());
  names->FreeAll();
  const TZofStack* stack = GetStack();
  for (int i = 0; i < stack->Count(); ++i) names->SetNextValue(stack->GetStackName(i));
  return names;
}

TEntity* TDBZofProgram::GetBreakpoints() {
  if (!breakpoints_) {
    breakpoints_ = new TEntity();
    SetNextElement(breakpoints_);
  }
  return breakpoints_;
}

TZofBreakpoint* TDBZofProgram::AddBreakpoint(int32_t line) {
  // The first statement in the tree's order whose line is the nearest at or
  // after the line asked for: the outermost of those on one line.
  ZofDebugStep* best = nullptr;
  // Children are pushed in reverse so that the first one is popped first, which gives parents
  // before children in source order.
  std::vector<TElement*> todo(Children().rbegin(), Children().rend());
  while (!todo.empty()) {
    TElement* e = todo.back();
    todo.pop_back();
    if (auto* step = dynamic_cast<ZofDebugStep*>(e)) {
      if (step->LineNum >= line && (!best || step->LineNum < best->LineNum)) best = step;
    }
    if (const TEntity* c = e->AsEntity()) todo.insert(todo.end(), c->Children().rbegin(), c->Children().rend());
  }
  if (!best) return nullptr;
  // A statement holds one breakpoint; asking again returns the same record with its Active flag
  // unchanged.
  if (TZofBreakpoint* had = best->Breakpoint.get()) return had;
  auto* b = new TZofBreakpoint();
  b->LineNum = best->LineNum;
  b->SetProgram(this);
  GetBreakpoints()->SetNextElement(b);
  best->Breakpoint = b;
  return b;
}

// The statement isn't told: its ZofBreakpointRef reads as none once the record is freed.
void TDBZofProgram::RemoveBreakpoint(TZofBreakpoint* b) {
  if (b) GetBreakpoints()->FreeElement(b);
}

// ---------------------------------------------------------------------------
// The factory

namespace {
class DebugNodes : public ZofNodeFactory {
 public:
  TZofProgram* NewProgram() const override { return new TDBZofProgram(); }
  TZofProc* NewProc() const override { return new TDBZofProc(); }
  TZofFunc* NewFunc() const override { return new TDBZofFunc(); }
  TZofBlock* NewBlock() const override { return new TDBZofBlock(); }
  TAssignLine* NewAssign() const override { return new TDBAssignLine(); }
  TExprLine* NewExprLine() const override { return new TDBExprLine(); }
  TIfLine* NewIf() const override { return new TDBIfLine(); }
  TForLine* NewFor() const override { return new TDBForLine(); }
  TWhileLine* NewWhile() const override { return new TDBWhileLine(); }
  TRepeatline* NewRepeat() const override { return new TDBRepeatLine(); }
  TCaseLine* NewCase() const override { return new TDBCaseLine(); }
  TProtectBlock* NewTry() const override { return new TDBProtectBlock(); }
};
}  // namespace

// The static object outlives every compilation, which matters because RegisterZofDebugNodes hands
// out its address.
const ZofNodeFactory& DebugZofNodes() {
  static const DebugNodes nodes;
  return nodes;
}

void RegisterZofDebugNodes() { SetDebugZofNodes(&DebugZofNodes()); }

}  // namespace sulka
