/*
 * Compiles short programs with debug nodes, runs them and checks what reaches a recording
 * receiver, the headless UI or the caller of Run. The receiver plays two parts: it is the start
 * element, so an `I` in the program text lands in its own field, and once passed to
 * SetDebugReceiver it also collects the debug messages. Breakpoints and OnSuspend are set before
 * Run, because the pause callback runs inside it. Program lines count from 0, so a line number in
 * an expectation is the index of the text line.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/elements/classbuilder.h"
#include "core/elements/owned.h"
#include "core/elements/valueelements.h"
#include "script/structured/zofcompiler.h"
#include "script/structured/zofdebug.h"
#include "script/structured/zoferrors.h"
#include "support/platform/headlessservices.h"
#include "support/platform/smallstack.h"

namespace sulka {

// Records the debug messages it is sent.
class TZofTestReceiver : public TOwnerElement {
  SULKA_CLASS(TZofTestReceiver, TOwnerElement)
 public:
  TZofTestReceiver() = default;
  // Target of `I := I + 1` in the program texts; its value after a run tells how far the run came.
  int32_t I = 0;
  struct Got {
    int32_t code;
    int32_t line;
    std::string text;
  };
  std::vector<Got> got;
  // Takes the line from a line message, or line and text from an error message. For other kinds
  // the record keeps -1 and an empty text.
  void HandleMessage(TFenraMessage*& msg, bool& handled) override {
    int32_t line = -1;
    std::string text;
    if (auto* l = msg->As<TLineMessage>()) line = l->LineNum;
    if (auto* e = msg->As<TErrorMessage>()) {
      line = e->LineNum;
      text = e->Text;
    }
    got.push_back({msg->Message, line, text});
    handled = true;
  }
};

SULKA_DEFINE_CLASS(TZofTestReceiver, "ZofTests") { b.Integer<&TZofTestReceiver::I, &TZofTestReceiver::I>("I"); }

namespace {

class ZofDebug : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterZofDebugNodes();
    receiver.reset(new TZofTestReceiver());
  }
  // The debug nodes are set through free functions and would outlast the fixture object, so they
  // are taken back after each test.
  void TearDown() override { SetDebugZofNodes(nullptr); }
  Owned<TDBZofProgram> Compile(const std::vector<std::string>& lines) {
    Owned<TZofProgram> p = CompileZofProgram(lines, true);
    EXPECT_TRUE(p->Is<TDBZofProgram>());
    // Passes a plain pointer: the receiver belongs to the fixture, while the programs are locals
    // of the test bodies and are gone before it.
    p->SetStartElement(receiver.get());
    return OwnedAs<TDBZofProgram>(std::move(p));
  }
  std::vector<int32_t> Codes() const {
    std::vector<int32_t> codes;
    for (const auto& g : receiver->got) codes.push_back(g.code);
    return codes;
  }

  // Declared before the receiver, so it is set up first and torn down after the receiver is gone.
  ScopedHeadlessServices services;
  Owned<TZofTestReceiver> receiver;
};

const std::vector<std::string> kFaulty = {
    "PROGRAM p;",           // 0
    "BEGIN",                // 1
    "  x : INTEGER;",       // 2
    "  x := 1;",            // 3
    "  // nothing here",    // 4
    "  BEGIN",              // 5
    "    x := 2;",          // 6
    "    x := Neexistuje;", // 7
    "  END;",               // 8
    "END.",                 // 9
};

TEST_F(ZofDebug, ARunTimeErrorCarriesTheLineOfTheInnermostStatement) {
  auto program = Compile(kFaulty);
  program->SetDebugReceiver(receiver.get());
  EXPECT_EQ(program->Run(), ZofRunOutcome::Failed);
  ASSERT_EQ(Codes(), (std::vector<int32_t>{87, 89}));
  // 7 is the assignment itself; the blocks around it begin on 1 and 5.
  EXPECT_EQ(receiver->got[1].line, 7);
  EXPECT_EQ(receiver->got[1].text, "Špatné jméno property");
  // With a receiver set, the error goes there and not to the UI as well.
  EXPECT_TRUE(services.ui.Texts().empty());
}

// The error of a run nested too deep for the stack carries the line of the
// statement that would have gone deeper.
TEST_F(ZofDebug, NestingBeyondTheStackStopsWithItsLine) {
  // r has no way out: its conditions are constant, so n climbs until the stack limit ends the run.
  // Each call also passes through three nested IFs, so the limit may be met at different
  // statements.
  const std::vector<std::string> lines = {
      "PROGRAM p;",                                      // 0
      "PROCEDURE r(n : INTEGER);",                       // 1
      "BEGIN",                                           // 2
      "  IF TRUE THEN IF TRUE THEN IF TRUE THEN",        // 3
      "    r(n + 1);",                                   // 4
      "END;",                                            // 5
      "BEGIN",                                           // 6
      "  r(0);",                                         // 7
      "END.",                                            // 8
  };
  auto program = Compile(lines);
  program->SetDebugReceiver(receiver.get());
  // Starts as Done, so a body that was never run would fail the check for Failed.
  ZofRunOutcome outcome = ZofRunOutcome::Done;
  testing::RunOnSmallStack([&] { outcome = program->Run(); }, 1u << 20);
  EXPECT_EQ(outcome, ZofRunOutcome::Failed);
  // Calling back() on an empty vector is undefined, so the test has to end here if no message
  // came.
  ASSERT_FALSE(receiver->got.empty());
  EXPECT_EQ(receiver->got.back().code, 89);
  EXPECT_EQ(receiver->got.back().text, ZofRunTimeMessage(zofrun::kTooDeep));
  // Somewhere in the procedure that recursed.
  EXPECT_GE(receiver->got.back().line, 2);
  EXPECT_LE(receiver->got.back().line, 4);
}

TEST_F(ZofDebug, WithoutAReceiverItsErrorsAreReported) {
  auto program = Compile(kFaulty);
  // The same fault as with a receiver, now shown as a text in the UI. Run still returns Failed
  // instead of throwing.
  EXPECT_EQ(program->Run(), ZofRunOutcome::Failed);
  EXPECT_EQ(services.ui.Texts(), std::vector<std::string>{"Špatné jméno property"});
  auto fine = Compile({"PROGRAM p;", "BEGIN", "  x : INTEGER := 1;", "END."});
  EXPECT_EQ(fine->Run(), ZofRunOutcome::Done);
}

TEST_F(ZofDebug, BreakpointsStopAtTheNextStatementOnward) {
  auto program = Compile(kFaulty);
  program->SetDebugReceiver(receiver.get());
  int suspended = 0;
  // Returning from the callback lets the run go on, which is why the error still follows the pause
  // in the codes below.
  program->OnSuspend = [&] { ++suspended; };
  TZofBreakpoint* b = program->AddBreakpoint(4);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->LineNum, 5);
  EXPECT_EQ(program->AddBreakpoint(4), b);
  EXPECT_EQ(program->AddBreakpoint(10), nullptr);
  program->Run();
  EXPECT_EQ(Codes(), (std::vector<int32_t>{87, 90, 89}));
  EXPECT_EQ(receiver->got[1].line, 5);
  EXPECT_EQ(suspended, 1);
  // An inactive breakpoint says nothing.
  receiver->got.clear();
  b->Active = false;
  program->Run();
  EXPECT_EQ(Codes(), (std::vector<int32_t>{87, 89}));
  // No run is under way here, yet both calls send a message. The list was not cleared, so 92 and
  // 88 come behind the two codes of the run before.
  program->Resume();
  program->Stop();
  EXPECT_EQ(Codes(), (std::vector<int32_t>{87, 89, 92, 88}));
  // Two requests made one breakpoint, and switching it off did not take it out of the count.
  EXPECT_EQ(program->BreakpointCount(), 1);
  program->RemoveBreakpoint(b);
  EXPECT_EQ(program->BreakpointCount(), 0);
}

const std::vector<std::string> kCalls = {
    "PROGRAM p;",              // 0
    "PROCEDURE q;",            // 1
    "BEGIN",                   // 2
    "  I := I + 1;",           // 3
    "END;",                    // 4
    "BEGIN",                   // 5
    "  q();",                  // 6
    "  q();",                  // 7
    "  I := I + 10;",          // 8
    "END.",                    // 9
};

// Statements nested in others on one line: a step from the line passes
// over the one nested there, into the calls it makes; a loop's next pass
// stops again.
const std::vector<std::string> kOneLineCalls = {
    "PROGRAM p;",                  // 0
    "PROCEDURE q;",                // 1
    "BEGIN",                       // 2
    "  I := I + 1;",               // 3
    "END;",                        // 4
    "BEGIN",                       // 5
    "  k : INTEGER;",              // 6
    "  IF TRUE THEN q();",         // 7
    "  FOR k := 1 TO 2 DO q();",   // 8
    "  BEGIN q(); q(); END;",      // 9
    "  I := I + 10;",              // 10
    "END.",                        // 11
};

TEST_F(ZofDebug, StepsStopAtTheNextStatementOverOrIntoCalls) {
  using Step = TDBZofProgram::StepKind;
  struct Case {
    const std::vector<std::string>* text;
    int32_t breakpoint;
    std::vector<Step> steps;  // one after each pause
    std::vector<int32_t> lines;
  };
  // In the second case Into leads from the call on 6 to the BEGIN of q on 2, then to 3, and after
  // q returns to 7, where None lets the run finish. The third ends with an Over still pending on
  // the last statement. In the sixth, 8 appears once for the loop and once for its second pass,
  // and 9 once for the block and once for its second q().
  const std::vector<Case> cases = {
      {&kCalls, 6, {Step::Over, Step::Over, Step::None}, {6, 7, 8}},
      {&kCalls, 6, {Step::Into, Step::Into, Step::Into, Step::None}, {6, 2, 3, 7}},
      {&kCalls, 6, {Step::Into, Step::Over, Step::Over, Step::Over, Step::Over}, {6, 2, 3, 7, 8}},
      {&kCalls, 6, {Step::None}, {6}},
      {&kOneLineCalls, 7,
       {Step::Into, Step::Into, Step::Into, Step::Into, Step::Into, Step::Into, Step::None},
       {7, 2, 3, 8, 2, 3, 8}},
      {&kOneLineCalls, 7, {Step::Over, Step::Over, Step::Over, Step::Over, Step::Over, Step::None},
       {7, 8, 8, 9, 9, 10}},
      {&kOneLineCalls, 9, {Step::Into, Step::Over, Step::Over, Step::None}, {9, 2, 3, 9}},
  };
  for (const Case& c : cases) {
    receiver->got.clear();
    auto program = Compile(*c.text);
    program->SetDebugReceiver(receiver.get());
    ASSERT_NE(program->AddBreakpoint(c.breakpoint), nullptr);
    size_t pauses = 0;
    program->OnSuspend = [&] {
      // The step has to be chosen during the pause. Past the end of the list it is None, so an
      // unexpected pause shows up as an extra line and cannot start more steps.
      program->StepNext(pauses < c.steps.size() ? c.steps[pauses] : Step::None);
      ++pauses;
    };
    EXPECT_EQ(program->Run(), ZofRunOutcome::Done);
    std::vector<int32_t> lines;
    for (const auto& g : receiver->got)
      if (g.code == ZofDebugCode::Line) lines.push_back(g.line);
    EXPECT_EQ(lines, c.lines) << c.steps.size();
    // This pointer lives outside the program, so a step left pending at the end of a run must not
    // stay in it for the next case.
    EXPECT_EQ(zofdetail::gStepping, nullptr);
  }
}

TEST_F(ZofDebug, AStopWhilePausedEndsTheRunThere) {
  auto program = Compile(kCalls);
  program->SetDebugReceiver(receiver.get());
  ASSERT_NE(program->AddBreakpoint(7), nullptr);
  program->OnSuspend = [&] { program->SetBreakWork(true); };
  EXPECT_EQ(program->Run(), ZofRunOutcome::Stopped);
  EXPECT_EQ(receiver->I, 1);
}

TEST_F(ZofDebug, OperatorErrorsLeaveWithTheirLine) {
  auto program = Compile({"PROGRAM p;", "BEGIN", "  n : INTEGER;", "  IF TRUE THEN", "    n := 1 DIV n;", "END."});
  try {
    program->Run();
    ADD_FAILURE();
  } catch (const TLangError& e) {
    EXPECT_EQ(e.SourceLine, 4);
  }
}

TEST_F(ZofDebug, TheStackNamesItsSlots) {
  auto program = Compile({"PROGRAM p;", "PROCEDURE q(VAR a : INTEGER; b : FLOAT);", "BEGIN", "  Stop := 1;", "END;",
                          "BEGIN", "  x : INTEGER;", "  q(x, 2);", "END."});
  program->SetDebugReceiver(receiver.get());
  std::vector<std::string> names;
  TZofStack* stack = program->GetStack();
  // A breakpoint inside q: the stack then holds the program's frame and q's.
  TZofBreakpoint* b = program->AddBreakpoint(3);
  ASSERT_NE(b, nullptr);
  std::vector<std::string> listed;
  std::string listName;
  // The names are copied during the pause, because the frame of q is on the stack just while q
  // runs.
  program->OnSuspend = [&] {
    for (int i = 0; i < stack->Count(); ++i) names.push_back(stack->GetStackName(i));
    TStringListElement* list = program->GetNameStack();
    listName = list->GetName();
    listed = list->GetValuesList();
  };
  program->Run();
  // Three slots of the program come first, then its variable X, then the frame of q. Names are in
  // upper case, and the VAR parameter carries a plus sign.
  const std::vector<std::string> expected{"WORLD", "MAINTOOL", "ACTIVEELEMENT", "X", "A+", "B"};
  EXPECT_EQ(names, expected);
  // The one name list of the program, as it stood at the pause.
  EXPECT_EQ(listed, expected);
  EXPECT_EQ(listName, "NameSTACK" + program->GetName());
  // Asked for again, it is the same list.
  EXPECT_EQ(program->GetNameStack(), program->GetNameStack());
}

}  // namespace
}  // namespace sulka
