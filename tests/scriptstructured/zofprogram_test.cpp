/*
 * Compiles whole program texts, runs them on a test element and checks the outcome, the messages
 * and the properties I, F, S and B that the program leaves. Run splits the text into lines,
 * compiles it, sets the start element and only then runs it; the compiled program stays in the
 * fixture for later questions. The tests go from plain results through faults, stopping and
 * freeing in mid-run to long loops, long expressions and nesting that exhausts the stack. Faults
 * of a run end as Failed with one message, whereas errors raised by operators reach the caller as
 * exceptions.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/elements/owned.h"
#include "script/structured/zofcompiler.h"
#include "script/structured/zoferrors.h"
#include "script/structured/zofprogram.h"
#include "support/platform/headlessservices.h"
#include "zoflines.h"
#include "zoftestelement.h"
#include "support/platform/smallstack.h"

namespace sulka {

namespace {

// The body between BEGIN and END of a program p.
std::string Program(const std::string& body, const std::string& declarations = {}) {
  // Nothing is put between declarations and BEGIN, so declarations must end with their own
  // newline; the body needs none.
  return "PROGRAM p;\n" + declarations + "BEGIN\n" + body + "\nEND.";
}

class ZofRun : public ::testing::Test {
 protected:
  void SetUp() override { subject.reset(new TZofTestElement()); }

  // Lets a TCompilerError through to the caller. The previous program is dropped only when the new
  // one has compiled.
  ZofRunOutcome Run(const std::string& text) {
    program = CompileZofProgram(ZofLines(text));
    program->SetStartElement(subject.get());
    return program->Run();
  }

  ScopedHeadlessServices services;
  Owned<TZofTestElement> subject;
  Owned<TZofProgram> program;
};

// Some rows show that each call has its own variables: f(3) adds 30 + 20 + 10 + 0 = 60 because
// local outlives the inner call. A VAR parameter writes through to the caller at any depth: add
// makes 100 + 1 + 2 + 3 = 106. A nested function sees the parameters of the one around it:
// inner(6) is 6 + 4 = 10.
TEST_F(ZofRun, ProgramsLeaveTheirValues) {
  struct Case {
    std::string body;
    // A column left out still counts: the property must end at this default, which catches a write
    // to the wrong one.
    int32_t i = 0;
    double f = 0;
    std::string s;
    bool b = false;
    std::string declarations;
  };
  // A leading minus takes in the whole sum, so -2 + 3 is -(2 + 3) = -5, while 0 - 2 + 3 goes from
  // left to right to 1. DOWNTO builds 3, 32, 321. A FOR that does no round still sets its
  // variable, hence 1. Setting k to 10 in the body leaves the number of rounds at five. In the TRY
  // row the failed assignment skips the rest of the block, so S stays empty, and the program goes
  // on after END.
  const std::vector<Case> cases = {
      {"I := 2 + 3 * 4;", 14},
      {"I := -2 + 3;", -5},
      {"I := -(2) + 3;", -5},
      {"I := 3 - 2; F := 0 - 2 + 3;", 1, 1},
      {"I := 7 DIV 2; F := 7 / 2;", 3, 3.5},
      {"F := 65536 * 65536; I := 46340 * 46340;", 2147395600, 4294967296.0},
      {"S := 'a' + 'b'; I := 1;", 1, 0, "ab"},
      {"S := 'a' + \"bc\";", 0, 0, "abc"},
      {"B := (0.1 + 0.2 = 0.3) AND (0.1 + 0.2 <> 0.3);", 0, 0, "", true},
      {"B := 'Z' < 'a';", 0, 0, "", true},
      {"B := TRUE OR FALSE AND FALSE;", 0, 0, "", true},
      {"B := NOT (1 > 2);", 0, 0, "", true},
      {"k : INTEGER; FOR k := 1 TO 10 DO I := I + k;", 55},
      {"k : INTEGER; FOR k := 1 TO 0 DO I := 99; I := I + k;", 1},
      {"k : INTEGER; FOR k := 3 DOWNTO 1 DO I := I * 10 + k; F := k;", 321, 1},
      {"k, n : INTEGER; FOR k := 1 TO 5 DO BEGIN k := 10; n := n + 1; END; I := n; F := k;", 5, 10},
      // Names are compared without case: I is the variable i here.
      {"i : INTEGER := 7; I := i + 1; F := i;", 0, 8},
      {"c : CHAR; FOR c := 'a' TO 'c' DO S := S + c;", 0, 0, "abc"},
      {"CASE 2 OF 1: I := 10 2: I := 20 ELSE I := 30;", 20},
      {"CASE 5 OF 1: I := 10 2: I := 20 ELSE I := 30;", 30},
      {"CASE 2.0 OF 1: I := 10 2: I := 20 END;", 20},
      {"CASE \"a\" OF 'A': I := 1 ELSE I := 2;", 2},
      {"CASE 'b' OF \"b\": I := 1 END;", 1},
      {"CASE TRUE OF FALSE: I := 1 TRUE: I := 2 END;", 2},
      {"n : INTEGER := 0; WHILE n < 5 DO n := n + 1; I := n;", 5},
      {"n : INTEGER := 1; REPEAT n := n + 2; UNTIL n >= 7; I := n;", 7},
      {"IF 1 < 2 THEN I := 1 ELSE I := 2;", 1},
      {"IF 1 > 2 THEN I := 1 ELSE I := 2;", 2},
      {"x : INTEGER; TRY x := F; S := 'not'; END; I := 5;", 5},
      {"t : STRING := 'a'; S := t;", 0, 0, "a"},
      {"g : FLOAT := 2; F := g;", 0, 2},
      {"x, y : INTEGER; x := 4; y := 5; I := x * y;", 20},
      {"x : INTEGER := 1; BEGIN x : INTEGER := 2; I := x; END; F := x;", 2, 1},
      {"I := f();", 0, 0, "", false, "FUNCTION f : INTEGER;\nBEGIN\nEND;\n"},
      {"p(); p();", 2, 0, "", false, "PROCEDURE p;\nBEGIN\nI := I + 1;\nEND;\n"},
      {"q();", 0, 0, "q", false, "PROCEDURE q();\nBEGIN\nS := 'q';\nEND;\n"},
      {"I := fib(10);", 55, 0, "", false,
       "FUNCTION fib(n : INTEGER) : INTEGER;\nBEGIN\n"
       "IF n < 2 THEN RESULT := n ELSE RESULT := fib(n - 1) + fib(n - 2);\nEND;\n"},
      {"t : INTEGER := 100; add(t, 1); I := t;", 106, 0, "", false,
       "PROCEDURE add(VAR total : INTEGER; level : INTEGER);\nBEGIN\n"
       "total := total + level;\nIF level < 3 THEN add(total, level + 1);\nEND;\n"},
      {"I := f(3);", 60, 0, "", false,
       "FUNCTION f(n : INTEGER) : INTEGER;\nBEGIN\nlocal : INTEGER := n * 10;\n"
       "IF n > 0 THEN RESULT := f(n - 1) + local ELSE RESULT := 0;\nEND;\n"},
      {"I := outer(4);", 10, 0, "", false,
       "FUNCTION outer(n : INTEGER) : INTEGER;\n"
       "  FUNCTION inner(k : INTEGER) : INTEGER;\n  BEGIN\n  RESULT := k + n;\n  END;\n"
       "BEGIN\nRESULT := inner(6);\nEND;\n"},
      {"a : FLOAT := 1; twice(a); F := a;", 0, 2, "", false,
       "PROCEDURE twice(VAR x : FLOAT);\nBEGIN\nx := x * 2;\nEND;\n"},
      // A character bound to a text parameter keeps the text's first character.
      {"c : CHAR; put(c, 'abc'); S := c; IF c = 'a' THEN I := 1;", 1, 0, "a", false,
       "PROCEDURE put(VAR x : STRING; t : STRING);\nBEGIN\nx := t;\nEND;\n"},
      {"c : CHAR; put(c, 'čau'); S := c;", 0, 0, "č", false,
       "PROCEDURE put(VAR x : STRING; t : STRING);\nBEGIN\nx := t;\nEND;\n"},
  };
  for (const Case& c : cases) {
    // Bodies such as I := I + k build on the initial zero, so each row needs a fresh element.
    subject.reset(new TZofTestElement());
    const std::string text = Program(c.body, c.declarations);
    ZofRunOutcome outcome = ZofRunOutcome::Failed;
    try {
      outcome = Run(text);
    } catch (const TCompilerError& e) {
      // Shows the text and the place of the error and goes on, so one row that does not compile
      // does not hide the others.
      ADD_FAILURE() << text << "\n" << e.what() << " " << e.ErrLine << ":" << e.ErrPos;
      continue;
    }
    EXPECT_EQ(outcome, ZofRunOutcome::Done) << text;
    EXPECT_EQ(subject->I, c.i) << text;
    EXPECT_DOUBLE_EQ(subject->F, c.f) << text;
    EXPECT_EQ(subject->S, c.s) << text;
    EXPECT_EQ(subject->B, c.b) << text;
  }
  // The messages are not cleared between rows, so this one check covers the whole table.
  EXPECT_TRUE(services.ui.Texts().empty());
}

TEST_F(ZofRun, ANameThatIsNoVariableIsAPropertyOfTheActiveElement) {
  // Name is written without a dot and read with one; both forms reach the same property, and the
  // second statement already sees the new value.
  ASSERT_EQ(Run(Program("Name := 'renamed'; S := .Name + '!';")), ZofRunOutcome::Done);
  EXPECT_EQ(subject->GetName(), "renamed");
  EXPECT_EQ(subject->S, "renamed!");
}

TEST_F(ZofRun, RunTimeErrorsAreReportedAndEndTheRun) {
  struct Case {
    std::string body;
    std::string message;
    std::string declarations;
  };
  // F holds 0 here, yet a Float does not go into an INTEGER variable even when its value is whole.
  // Conditions take only a Boolean, so neither a number nor a text counts as true or false.
  const std::vector<Case> cases = {
      {"x : INTEGER; x := F; I := 1;", "Typová neshoda"},
      {"I := 2.5 + F;", "Typová neshoda"},
      {"IF I THEN S := 'x';", "Není boolean"},
      {"WHILE S DO S := 'x';", "Není boolean"},
      {"I := Neexistuje;", "Špatné jméno property"},
      {"B := 1;", "Typová neshoda"},
      {"r();", "Příliš mnoho vnořených volání (nejvýše 1000)", "PROCEDURE r;\nBEGIN\nr();\nEND;\n"},
  };
  for (const Case& c : cases) {
    services.ui.Clear();
    subject.reset(new TZofTestElement());
    const std::string text = Program(c.body, c.declarations);
    EXPECT_EQ(Run(text), ZofRunOutcome::Failed) << text;
    EXPECT_EQ(services.ui.Texts(), std::vector<std::string>{c.message}) << text;
    // Neither the failing statement nor one after it may have written I; in the first row I := 1
    // is never reached.
    EXPECT_EQ(subject->I, 0) << text;
  }
}

// TRY swallows a failed assignment, as the table of values shows, but not an error raised by an
// operator: that one leaves Run itself as a TLangError with code 3.
TEST_F(ZofRun, OperatorErrorsPassTryAndTheRun) {
  const std::vector<std::string> bodies = {"I := 1 DIV 0;", "TRY I := 7 MOD 0; END;", "TRY F := 1 / 0; END;",
                                           "n : INTEGER; TRY n := 0; I := 5 DIV n; END;"};
  for (const std::string& body : bodies) {
    try {
      Run(Program(body));
      // Reached only when Run returned, which means that the error was swallowed on the way.
      ADD_FAILURE() << body;
    } catch (const TRunTimeError&) {
      // Handlers are tried in order, so a TRunTimeError lands here before the TLangError handler
      // can accept it.
      ADD_FAILURE() << body;
    } catch (const TLangError& e) {
      EXPECT_EQ(e.Code, 3) << body;
      EXPECT_STREQ(e.what(), "Typová neshoda");
    }
  }
}

TEST_F(ZofRun, ATreeRunsTwiceAlike) {
  ASSERT_EQ(Run(Program("n : INTEGER; n := n + 1; I := I + n;")), ZofRunOutcome::Done);
  ASSERT_EQ(program->Run(), ZofRunOutcome::Done);
  EXPECT_EQ(subject->I, 2);
  // After a failure the frames stay until the next run.
  Run(Program("x : INTEGER; x := F;", "PROCEDURE q;\nBEGIN\nEND;\n"));
  // The stack of the failed program can still be looked at here; Stop is what empties it.
  EXPECT_GE(program->GetStack()->Count(), 4);
  program->Stop();
  EXPECT_EQ(program->GetStack()->Count(), 0);
}

TEST_F(ZofRun, BreakWorkStopsARunAtTheNextStatement) {
  program = CompileZofProgram(ZofLines(Program("WHILE TRUE DO I := I + 1;")));
  program->SetStartElement(subject.get());
  TZofProgram* running = program.get();
  // The loop has no end of its own. The queued call runs when the program lets the message pump
  // work during Run, and its flag is what ends the loop.
  services.pump.Queue([running] { running->SetBreakWork(true); });
  EXPECT_EQ(program->Run(), ZofRunOutcome::Stopped);
  // The loop did some work before the stop, so the run was interrupted and not refused at the
  // start.
  EXPECT_GT(subject->I, 0);
  EXPECT_GE(services.pump.calls, 1);
}

TEST_F(ZofRun, ARunningProgramLetGoIsFreedAfterItsRun) {
  auto* holder = new TOwnerEntity();
  // release gives up the ownership, which holder takes over in the next line; from there on
  // running is a plain pointer.
  TZofProgram* running = CompileZofProgram(ZofLines(Program("WHILE TRUE DO I := I + 1;"))).release();
  holder->SetNextElement(running);
  running->SetStartElement(subject.get());
  // Watches the program without owning it and turns null once the program is freed, so the checks
  // below can ask without touching freed memory.
  ElementRef<TZofProgram> ref(running);
  services.pump.Queue([&] {
    // Lets go of the program while its own Run is still on the call stack. The object has to
    // survive this, since the next line and the rest of Run still use it.
    holder->FreeElement(running);
    running->SetBreakWork(true);
  });
  EXPECT_EQ(running->Run(), ZofRunOutcome::Stopped);
  // After Run the program still exists but has no owner; the actual freeing waits for the next
  // round of messages.
  EXPECT_NE(ref.get(), nullptr);
  EXPECT_TRUE(running->HasNoOwner());
  services.pump.ProcessMessages();
  EXPECT_EQ(ref.get(), nullptr);
  // holder is not in an Owned, so the test has to free it by hand.
  holder->Free();
}

TEST_F(ZofRun, ALoopOverNumbersReusesItsSlots) {
  ASSERT_EQ(Run(Program("k, t : INTEGER; FOR k := 1 TO 100000 DO BEGIN t := t + (k * 3) MOD 7; "
                        "IF t > 1000000 THEN t := t - 1000000; END; I := t;")),
            ZofRunOutcome::Done);
  // Works out the expected sum by the same steps in 64 bits. Seven rounds add 3 + 6 + 2 + 5 + 1 +
  // 4 + 0 = 21, so 100000 rounds give 14285 * 21 + 17 = 300002.
  int64_t s = 0;
  for (int64_t i = 1; i <= 100000; ++i) {
    s += (i * 3) % 7;
    if (s > 1000000) s -= 1000000;
  }
  EXPECT_EQ(subject->I, s);
}

TEST_F(ZofRun, ALongSumNestsNothing) {
  std::string sum = "I := 0";
  for (int i = 0; i < 100'000; ++i) sum += " + 1";
  sum += ";";
  // Compiling and running both happen on the small stack, so neither may go one call deeper for
  // each of the 100'000 terms.
  testing::RunOnSmallStack([&] { EXPECT_EQ(Run(Program(sum)), ZofRunOutcome::Done); });
  EXPECT_EQ(subject->I, 100'000);
}

// Nesting the stack cannot hold ends the run with a run-time error, calls
// and nested statements counted alike: each case stays below the limit of
// calls but would need far more than the thread's 8 MB.
TEST_F(ZofRun, NestingBeyondTheStackEndsWithARunTimeError) {
  // Repeats open, then puts inner, then repeats close: two levels of "IF a THEN " around x give
  // "IF a THEN IF a THEN x". An IF without a block needs no closing text, so close may be empty.
  auto nested = [](const std::string& open, const std::string& close, int levels, const std::string& inner) {
    std::string text;
    for (int i = 0; i < levels; ++i) text += open;
    text += inner;
    for (int i = 0; i < levels; ++i) text += close;
    return text;
  };
  struct Case {
    const char* name;
    std::string declarations;
    std::string body;
  };
  // Calls and nesting multiply: about 999 calls with 200 nested statements in each make some
  // 200000 levels, and with 500 blocks about 500000.
  const std::vector<Case> cases = {
      {"a self-call inside 200 nested IFs",
       "PROCEDURE r(n : INTEGER);\nBEGIN\n" + nested("IF n < 999 THEN ", "", 200, "r(n + 1)") + ";\nEND;\n", "r(0);"},
      {"a function nested 500 blocks deep, called 999 deep",
       "FUNCTION f(n : INTEGER) : INTEGER;\nBEGIN\n" +
           nested("BEGIN\n", "END;\n", 500, "IF n < 999 THEN RESULT := f(n + 1) ELSE RESULT := n;\n") + "END;\n",
       "I := f(0);"},
      {"a self-call in nested CASE branches",
       "PROCEDURE r(n : INTEGER);\nBEGIN\nIF n < 999 THEN " + nested("CASE 1 OF 1: ", " END", 200, "r(n + 1)") +
           ";\nEND;\n",
       "r(0);"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    services.ui.Clear();
    subject.reset(new TZofTestElement());
    // Starts as Done, the outcome not wanted, so a lambda that ends without setting it fails the
    // check below.
    ZofRunOutcome outcome = ZofRunOutcome::Done;
    testing::RunOnSmallStack(
        [&] {
          try {
            outcome = Run(Program(c.body, c.declarations));
          } catch (const TCompilerError& e) {
            ADD_FAILURE() << e.what() << " " << e.ErrLine << ":" << e.ErrPos;
          }
        },
        8u << 20);
    EXPECT_EQ(outcome, ZofRunOutcome::Failed);
    EXPECT_EQ(services.ui.Texts(), std::vector<std::string>{ZofRunTimeMessage(zofrun::kTooDeep)});
    EXPECT_EQ(subject->I, 0);
  }
}

// The bound lies where the stack ends, not at a number of levels. An
// unbounded recursion stops in the level it last entered (its statements
// or its call of the next): a recursion that stops one level short of that
// runs to its end, one that goes one level past it fails there.
TEST_F(ZofRun, TheStackBoundLiesWhereTheStackEnds) {
  // Several nested statements a level, so the stack ends before the calls'
  // own limit does.
  auto recursion = [](const std::string& condition) {
    return Program("r(1);", "PROCEDURE r(n : INTEGER);\nBEGIN\nI := n;\n"
                            "IF TRUE THEN IF TRUE THEN IF TRUE THEN IF TRUE THEN IF TRUE THEN IF TRUE THEN "
                            "IF TRUE THEN IF " + condition + " THEN r(n + 1);\nEND;\n");
  };
  // Each run gets a stack of the same size, 512 KB; only then can the depth found by one run be
  // used to predict the next.
  auto run = [&](const std::string& text) {
    services.ui.Clear();
    subject.reset(new TZofTestElement());
    ZofRunOutcome outcome = ZofRunOutcome::Done;
    testing::RunOnSmallStack([&] { outcome = Run(text); }, 512u << 10);
    return outcome;
  };
  ASSERT_EQ(run(recursion("TRUE")), ZofRunOutcome::Failed);
  EXPECT_EQ(services.ui.Texts(), std::vector<std::string>{ZofRunTimeMessage(zofrun::kTooDeep)});
  const int32_t last = subject->I;
  ASSERT_GT(last, 10);
  // Shows that the stack ended the recursion and not the limit on the number of calls.
  ASSERT_LT(last, kZofMaxCallDepth);
  struct Case {
    int32_t levels;
    ZofRunOutcome outcome;
    int32_t reached;
  };
  for (const Case& c : {Case{last - 1, ZofRunOutcome::Done, last - 1}, Case{last + 1, ZofRunOutcome::Failed, last}}) {
    SCOPED_TRACE(c.levels);
    EXPECT_EQ(run(recursion("n < " + std::to_string(c.levels))), c.outcome);
    EXPECT_EQ(subject->I, c.reached);
  }
}

}  // namespace
}  // namespace sulka
