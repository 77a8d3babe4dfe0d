#pragma once
// The debug tree of structured Zof programs: the node classes a compiler
// makes when DebugMode is set. They run as the plain nodes do, and besides
// carry their source line, may hold a breakpoint, mark a run-time error
// passing out of them with their line (the innermost statement first) and
// tell a debug receiver how the run goes: 87 the run starts, 88 Stop, 89 a
// run-time error (line and text), 90 a breakpoint reached (its line), 92
// Resume. The messages go straight to the receiver's handler.
//
// RegisterZofDebugNodes() makes debug compilations use these classes.

#include <cstdint>
#include <functional>
#include <type_traits>
#include <vector>

#include "core/elements/message.h"
#include "script/structured/zofcompiler.h"
#include "script/structured/zofprogram.h"

namespace sulka {

class TDBZofProgram;

// The codes of the debug messages; 87 shares its number with
// MessageCode::ScriptDialog, as the receiver is no main tool.
enum class ZofDebugCode : int32_t {
  RunStart = static_cast<int32_t>(MessageCode::ZofDebugRunStart),
  Stop = static_cast<int32_t>(MessageCode::ZofDebugStop),
  Error = static_cast<int32_t>(MessageCode::ZofDebugError),
  Line = static_cast<int32_t>(MessageCode::ZofDebugLine),
  Resume = static_cast<int32_t>(MessageCode::ZofDebugResume)
};
constexpr MessageCode ToMessageCode(ZofDebugCode c) { return static_cast<MessageCode>(static_cast<int32_t>(c)); }
constexpr bool operator==(int32_t code, ZofDebugCode c) { return code == static_cast<int32_t>(c); }

// A breakpoint: whether it is active, its line and the program it is in.
class TZofBreakpoint : public TOwnerElement {
  SULKA_CLASS(TZofBreakpoint, TOwnerElement)
 public:
  TZofBreakpoint() = default;
  bool Active = true;
  int32_t LineNum = -1;
  TDBZofProgram* Program() const;
  void SetProgram(TDBZofProgram* p);

 private:
  ElementRef<TZofLine> program_;
};

class TLineMessage : public TFenraMessage {
  SULKA_CLASS(TLineMessage, TFenraMessage)
 public:
  TLineMessage() = default;
  TLineMessage(MessageCode code, TElement* sender, int32_t line)
      : TFenraMessage(code, sender, nullptr, nullptr), LineNum(line) {}
  int32_t LineNum = -1;
};

class TErrorMessage : public TFenraTextMessage {
  SULKA_CLASS(TErrorMessage, TFenraTextMessage)
 public:
  TErrorMessage() = default;
  TErrorMessage(MessageCode code, TElement* sender, int32_t line, std::string text)
      : TFenraTextMessage(code, sender, nullptr, std::move(text)), LineNum(line) {}
  int32_t LineNum = -1;
};

namespace zofdetail {
// The debug program that asked to stop at its next statement; nil while no
// step is pending, so a run without one pays a single test per statement.
// constinit: read without the wrapper call a thread_local may need.
extern constinit thread_local TDBZofProgram* gStepping;
}  // namespace zofdetail

// A statement's breakpoint, by handle so that a freed record reads as
// none. Most statements never get one; they skip the handle look-up, which
// would otherwise cost every statement of a run.
class ZofBreakpointRef {
 public:
  ZofBreakpointRef& operator=(TZofBreakpoint* b) {
    ref_ = b;
    set_ = b != nullptr;
    return *this;
  }
  TZofBreakpoint* get() const { return set_ ? ref_.get() : nullptr; }

 private:
  ElementRef<TZofBreakpoint> ref_;
  bool set_ = false;
};

// While a statement a step starts from runs, a statement nested in it on
// its own line (the THEN part of an IF written on one line) is where the
// user already stands: the step passes over it and what it holds on that
// line, into the calls they make, and stops at the statement after it (a
// loop written on one line: its next pass).
class ZofStepHold {
 public:
  ZofStepHold() = default;
  ZofStepHold(const ZofStepHold&) = delete;
  ZofStepHold& operator=(const ZofStepHold&) = delete;
  ~ZofStepHold() {
    if (program_) Release();
  }
  // Holds the line the program paused at; passed: this statement is one
  // the hold passes over, and its end ends the hold.
  void Take(TDBZofProgram* program, bool passed);

 private:
  void Release();
  TDBZofProgram* program_ = nullptr;
  unsigned serial_ = 0;
};

// What every debug statement, block and procedure keeps besides its plain
// part.
class ZofDebugStep {
 public:
  virtual ~ZofDebugStep() = default;
  int32_t LineNum = -1;
  ZofBreakpointRef Breakpoint;

 protected:
  // Stops at an active breakpoint, then runs; a TLangError passing out
  // gets this line unless an inner statement gave it one. A statement (not
  // a procedure, whose line is its heading) is where calls come from.
  template <bool Statement, class Run> void DebugRun(Run&& run) {
    if constexpr (Statement) zofdetail::gLine = LineNum;
    TDBZofProgram* paused = nullptr;
    bool passed = false;
    if (TZofBreakpoint* b = Breakpoint.get(); b && b->Active) paused = Hit(*b);
    else if (zofdetail::gStepping) paused = StepHit(passed);
    ZofStepHold hold;
    if constexpr (Statement) {
      if (paused) hold.Take(paused, passed);
    }
    try {
      run();
    } catch (TLangError& e) {
      if (e.SourceLine < 0) e.SourceLine = LineNum;
      throw;
    }
  }

 private:
  // How much deeper than its caller's statements the step runs: a
  // procedure's own step stands at the call, its body one call deeper.
  virtual int DepthInside() const { return 0; }
  // The program when it paused here (StepHit: or passed over this
  // statement, which sets passed), else nil.
  TDBZofProgram* Hit(TZofBreakpoint& b);
  TDBZofProgram* StepHit(bool& passed);
  // This node when it is a procedure (paused at before its call begins).
  const TZofProc* Entering() const;
};

// Each debug class adds the same to its plain base and wraps how the base
// runs: Execute for statements and blocks, Invoke for procedures (their
// calls bind arguments there).
#define SULKA_ZOF_DEBUG(Cls, Base, Signature, Call)                                     \
  class Cls : public Base, public ZofDebugStep {                                       \
    SULKA_CLASS(Cls, Base)                                                             \
   public:                                                                             \
    Cls() = default;                                                                   \
    int32_t GetLineNum() const override { return LineNum; }                            \
    void SetLineNum(int32_t v) override { LineNum = v; }                               \
    TElement* GetBreakpoint() const override { return Breakpoint.get(); }              \
    void SetBreakpoint(TElement* b) override { Breakpoint = b ? b->As<TZofBreakpoint>() : nullptr; } \
    void Signature override {                                                          \
      DebugRun<!std::is_base_of_v<TZofProc, Base>>([&] { Base::Call; });                                                   \
    }                                                                                  \
    int DepthInside() const override { return std::is_base_of_v<TZofProc, Base>; }     \
  };
#define SULKA_ZOF_DEBUG_LINE(Cls, Base) SULKA_ZOF_DEBUG(Cls, Base, Execute(), Execute())
SULKA_ZOF_DEBUG_LINE(TDBZofBlock, TZofBlock)
SULKA_ZOF_DEBUG_LINE(TDBAssignLine, TAssignLine)
SULKA_ZOF_DEBUG_LINE(TDBExprLine, TExprLine)
SULKA_ZOF_DEBUG_LINE(TDBIfLine, TIfLine)
SULKA_ZOF_DEBUG_LINE(TDBForLine, TForLine)
SULKA_ZOF_DEBUG_LINE(TDBWhileLine, TWhileLine)
SULKA_ZOF_DEBUG_LINE(TDBCaseLine, TCaseLine)
SULKA_ZOF_DEBUG_LINE(TDBRepeatLine, TRepeatline)
SULKA_ZOF_DEBUG_LINE(TDBProtectBlock, TProtectBlock)
#undef SULKA_ZOF_DEBUG_LINE
#define SULKA_ZOF_DEBUG_PROC(Cls, Base)                                                          \
  SULKA_ZOF_DEBUG(Cls, Base, Invoke(const std::vector<TParametr*>& arguments, ZofValue* result), \
                  Invoke(arguments, result))
SULKA_ZOF_DEBUG_PROC(TDBZofProc, TZofProc)
SULKA_ZOF_DEBUG_PROC(TDBZofFunc, TZofFunc)
#undef SULKA_ZOF_DEBUG_PROC
#undef SULKA_ZOF_DEBUG

class TDBZofProgram : public TZofProgram {
  SULKA_CLASS(TDBZofProgram, TZofProgram)
 public:
  TDBZofProgram() = default;

  int32_t GetLineNum() const override { return lineNum_; }
  void SetLineNum(int32_t v) override { lineNum_ = v; }
  // The element whose handler gets the debug messages; none: none are sent.
  TElement* GetDebugReceiver() const { return receiver_.get(); }
  void SetDebugReceiver(TElement* e) { receiver_ = e; }

  // Sends 87, then runs.
  ZofRunOutcome Run() override;
  // Sends 89 with the error's line and text (no message box).
  void ReportError(const TRunTimeError& error) override;
  void Stop() override;
  void Suspend() override;
  void Resume() override;
  // What Suspend does: the debugging front end waits there for the user.
  std::function<void()> OnSuspend;

  // The names of the variables on the stack now, slot for slot, as a
  // child list "NameSTACK" followed by the program's name, made on first
  // use. The stack keeps the names with its slots; the list is filled from
  // them when asked for, so entering a block costs no list work.
  TStringListElement* GetNameStack();

  // The breakpoints, a child list made on first use.
  TEntity* GetBreakpoints();
  int BreakpointCount() { return GetBreakpoints()->GetCount(); }
  TZofBreakpoint* GetBreakpointItem(int index) {
    return static_cast<TZofBreakpoint*>(GetBreakpoints()->GetElement(index));
  }
  // A breakpoint on the first statement at or after the line (nil when
  // none follows); its LineNum is that statement's line.
  TZofBreakpoint* AddBreakpoint(int32_t line);
  void RemoveBreakpoint(TZofBreakpoint* b);
  // Sends the message straight to the receiver's handler.
  void SendDebug(TFenraMessage* msg);

  // Stops at the next statement (Into), or at the next one not inside a
  // call the current statement makes (Over); None runs on to a breakpoint.
  enum class StepKind : uint8_t { None, Into, Over };
  void StepNext(StepKind kind);
  // Whether a pending step stops at a statement run at that call depth.
  bool StepStopsAt(int callDepth) const;
  // Whether the step passes over a statement of that line and call depth
  // (ZofStepHold).
  bool StepPassesOver(int callDepth, int32_t line) const {
    return holding_ && line == holdLine_ && callDepth == holdDepth_;
  }
  // Sends 90 for the line and waits in Suspend; a stop asked for while
  // paused ends the run here. The depth is the paused statement's, which a
  // step over counts from; entering names a procedure paused at before its
  // call begins (it is not in the stack's calls yet).
  void Pause(int32_t line, int depth, const TZofProc* entering = nullptr);
  // The calls now running as a debugger shows them: the stack's, and the
  // procedure paused at on its entry.
  std::vector<ZofCall> CallChain();

 private:
  friend class ZofStepHold;
  StepKind step_ = StepKind::None;
  // The line and call depth of the statement a step started from, while it
  // runs (ZofStepHold); each pause at a statement numbers its hold anew.
  bool holding_ = false;
  int32_t holdLine_ = -1;
  int holdDepth_ = 0;
  unsigned holdSerial_ = 0;
  int32_t pausedLine_ = -1;
  int stepDepth_ = 0;
  int pausedDepth_ = 0;
  const TZofProc* entering_ = nullptr;
  int32_t lineNum_ = -1;
  ElementRef<TElement> receiver_;
  TEntity* breakpoints_ = nullptr;
  ElementRef<TStringListElement> nameStack_;
};

// The factory of debug trees; installed by RegisterZofDebugNodes.
const ZofNodeFactory& DebugZofNodes();
void RegisterZofDebugNodes();

}  // namespace sulka
