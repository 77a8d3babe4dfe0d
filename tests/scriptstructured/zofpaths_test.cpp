/*
 * Compiles and runs short programs whose paths lead through an element tree by name, by index or
 * to the owner, and whose calls fill in and run tools. One test tool copies its parameters into
 * its input, the other gives out an element that it owns itself. The fixture builds a small tree,
 * and the tests compare the properties left in it, the message shown or the compile error. Table
 * tests call SetUp again for each row, so no row sees what another one wrote.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/owned.h"
#include "core/elements/valueelements.h"
#include "script/structured/zofcompiler.h"
#include "script/structured/zoferrors.h"
#include "support/platform/headlessservices.h"
#include "zoftestelement.h"

namespace sulka {

// Writes its parameters into its input and gives the input as Output.
class TZofTestTool : public TTool {
  SULKA_CLASS(TZofTestTool, TTool)
 public:
  // Counts the constructions that run the body (a raw instance does not).
  TZofTestTool() { ++Constructed; }
  // Shared by all tests in the process, so a test must compare it with a count taken beforehand,
  // not with a fixed number.
  static inline int Constructed = 0;
  int32_t Count = 0;
  double Factor = 0;
  std::string Label;
  // Gives the property that a positional argument fills. Label has no position and can be set by
  // name only, so a third positional argument is a compile error.
  std::string GetArgumentName(int index) override { return index == 0 ? "Count" : index == 1 ? "Factor" : ""; }
  void DoIt() override {
    TTool::DoIt();
    // Without an input, or with one of another class, nothing is written, yet the input is still
    // passed on as Output.
    if (auto* e = GetInput() ? GetInput()->As<TZofTestElement>() : nullptr) {
      e->I = Count;
      e->F = Factor;
      e->S = Label;
    }
    SetOutput(GetInput());
  }
};

// Makes an element of its own and gives it as Output: it goes with the tool.
class TZofTestMaker : public TTool {
  SULKA_CLASS(TZofTestMaker, TTool)
 public:
  TZofTestMaker() = default;
  void DoIt() override {
    TTool::DoIt();
    auto* made = new TZofTestElement();
    made->SetName("Made");
    SetNextElement(made);
    SetOutput(made);
  }
};
SULKA_DEFINE_CLASS(TZofTestMaker, "ZofTests") {}

SULKA_DEFINE_CLASS(TZofTestTool, "ZofTests") {
  // Count and Factor have to be spelled as GetArgumentName returns them, because positional
  // arguments find their property by that name.
  b.Integer<&TZofTestTool::Count, &TZofTestTool::Count>("Count");
  b.Float<&TZofTestTool::Factor, &TZofTestTool::Factor>("Factor");
  b.String<&TZofTestTool::Label, &TZofTestTool::Label>("Label");
}

namespace {

// ACTIVEELEMENT "Subj" holding Alfa (I 1), Beta (I 2) and the text Text.
class ZofPaths : public ::testing::Test {
 protected:
  void SetUp() override {
    // A static initializer runs once in a process, while SetUp runs many times; this keeps each
    // class from being registered again.
    static const bool registered = [] {
      RegisterElementClass(TZofTestTool::StaticClass());
      RegisterElementClass(TZofTestMaker::StaticClass());
      return true;
    }();
    (void)registered;
    // Replaces the whole former tree. The raw pointers alfa and beta belong to subject and have to
    // be set anew with it. The order of insertion fixes the indexes: [0] is Alfa, [1] is Beta, [2]
    // is Text.
    subject.reset(Make("Subj", 0));
    alfa = Make("Alfa", 1);
    beta = Make("Beta", 2);
    subject->SetNextElement(alfa);
    subject->SetNextElement(beta);
    subject->SetNextElement(TStringElement::CreateNamed("Text", "t"));
  }
  static TZofTestElement* Make(const char* name, int32_t i) {
    auto* e = new TZofTestElement();
    e->SetName(name);
    e->I = i;
    return e;
  }
  // The body is the third string of the program, index 2, which is the line number the compile
  // errors carry.
  ZofRunOutcome Run(const std::string& body) {
    program = CompileZofProgram({"PROGRAM p;", "BEGIN", body, "END."});
    program->SetStartElement(subject.get());
    return program->Run();
  }
  TCompilerError CompileError(const std::string& body) {
    try {
      CompileZofProgram({"PROGRAM p;", "BEGIN", body, "END."});
    } catch (const TCompilerError& e) {
      return e;
    }
    // Code 0 stands for a body that compiled; no row expects it, so an unexpected success fails
    // the comparison.
    return TCompilerError(0, "", -1, -1);
  }

  ScopedHeadlessServices services;
  Owned<TZofTestElement> subject;
  TZofTestElement* alfa = nullptr;
  TZofTestElement* beta = nullptr;
  Owned<TZofProgram> program;
};

TEST_F(ZofPaths, StepsReachChildrenAndOwners) {
  struct Case {
    std::string body;
    int32_t i;
    std::string s;
  };
  // By row: \Alfa.I + \Beta.I * 10 is 1 + 2 * 10 = 21, and [0].I + [1].I is 1 + 2 = 3. The double
  // backslash of the language goes back to the owner, so Alfa's owner gives "Subj". A missing
  // child compares equal to NIL instead of failing.
  const std::vector<Case> cases = {
      {"I := \\Alfa.I;", 1, ""},
      {"I := \\alfa.I + \\BETA.I * 10;", 21, ""},
      {"I := [1].I;", 2, ""},
      {"k : INTEGER := 0; I := [k].I + [(k + 1)].I;", 3, ""},
      {"S := \\Alfa\\\\[0].Name;", 0, "Subj"},
      {"S := \\Alfa\\\\Subj.Name;", 0, "Subj"},
      {"S := .'Name' + Name;", 0, "SubjSubj"},
      {"e : TZofTestElement := \\Beta; I := e.I; e.S := 'b'; S := \\Beta.S;", 2, "b"},
      {"B : BOOLEAN; B := \\Gamma = NIL; IF B THEN I := 9;", 9, ""},
      {"\\Alfa.S := 'a' + 'b'; S := \\Alfa.S;", 0, "ab"},
  };
  for (const Case& c : cases) {
    SetUp();
    ASSERT_EQ(Run(c.body), ZofRunOutcome::Done) << c.body << " " << services.ui.Texts().size();
    EXPECT_EQ(subject->I, c.i) << c.body;
    EXPECT_EQ(subject->S, c.s) << c.body;
  }
}

TEST_F(ZofPaths, ToolsRunOnTheirInput) {
  // The positional names come from a raw instance: compiling constructs no
  // tool (a constructor may have effects), the run constructs one.
  const int before = TZofTestTool::Constructed;
  Owned<TZofProgram> compiled = CompileZofProgram({"PROGRAM p;", "BEGIN", "ZofTestTool(3, 2);", "END."});
  EXPECT_EQ(TZofTestTool::Constructed, before);
  ASSERT_EQ(Run("ZofTestTool(3, 2);"), ZofRunOutcome::Done);
  EXPECT_EQ(TZofTestTool::Constructed, before + 1);
  EXPECT_EQ(subject->I, 3);
  EXPECT_EQ(subject->F, 2.0);
  SetUp();
  // A named argument uses up no position: 5 is the first positional one and goes to Count. The
  // tool is found with or without its leading T.
  ASSERT_EQ(Run("TZofTestTool(Label: 'x', 5);"), ZofRunOutcome::Done);
  EXPECT_EQ(subject->I, 5);
  EXPECT_EQ(subject->S, "x");
  SetUp();
  // A tool at the end of a path works on the element the path reached, so Alfa changes and the
  // subject does not.
  ASSERT_EQ(Run("\\Alfa.ZofTestTool(7);"), ZofRunOutcome::Done);
  EXPECT_EQ(alfa->I, 7);
  EXPECT_EQ(subject->I, 0);
  SetUp();
  // The tool first writes 'q' into S; then its output, the subject itself, gives the Name that the
  // assignment puts over it.
  ASSERT_EQ(Run("S := ZofTestTool(4, 0.5, Label: 'q').Name;"), ZofRunOutcome::Done);
  EXPECT_EQ(subject->S, "Subj");
}

TEST_F(ZofPaths, RunTimeFaultsOfPathsAndTools) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"I := \\Gamma.I;", "Nevyjádřitelná proměnná"},
      {"I := \\Text\\X.I;", "Objekt není TEntity"},
      // Outside the list is no element; the step through it fails.
      {"I := [5].I;", "Nevyjádřitelná proměnná"},
      // The tool's output went with the tool.
      {"I := ZofTestMaker().I;", "Nevyjádřitelná proměnná"},
      // A class-typed property takes only an element of its class.
      {"Link := \\Text;", "Typová neshoda"},
      {"ZofTestTool(Label: 1);", "Typová neshoda"},
      {"I := [F].I;", "Typová neshoda"},
  };
  for (const auto& [body, message] : cases) {
    SetUp();
    // Messages add up in the service, and each row expects exactly one.
    services.ui.Clear();
    EXPECT_EQ(Run(body), ZofRunOutcome::Failed) << body;
    EXPECT_EQ(services.ui.Texts(), std::vector<std::string>{message}) << body;
  }
}

TEST_F(ZofPaths, CompileFaultsOfPathsAndTools) {
  struct Case {
    std::string body;
    int code;
    std::string message;
    int pos;
  };
  // Columns count from 1, lines from 0. In the row with the repeated property the second Count
  // starts at column 23; in the row with four arguments column 19 is the 3, the first one without
  // a positional name.
  const std::vector<Case> cases = {
      {"I := X[i+1].I;", 1, "Očekávám ]", 10},
      {"I := X[1.5].I;", 8, "Typová neshoda", 11},
      {"I := X\\ Y;", 1, "Očekávám jméno prvku", 8},
      {"ZofTestTool(Count: 1, Count: 2);", 12, "Properta již byla zadána", 23},
      {"ZofTestTool(Nothing: 1);", 14, "Properta neexistuje", 13},
      {"ZofTestTool(1, 2, 3, 4);", 14, "Properta neexistuje", 19},
      {"NeniTakovy(1);", 13, "Neznámý nástroj", 1},
      {"ZofTestTool(, 1);", 1, "Očekávám název property", 13},
      {"ZofTestTool(1 2);", 1, "Očekávám ,", 15},
  };
  for (const Case& c : cases) {
    const TCompilerError e = CompileError(c.body);
    EXPECT_EQ(e.Code, c.code) << c.body << ": " << e.what();
    EXPECT_STREQ(e.what(), c.message.c_str()) << c.body;
    EXPECT_EQ(e.ErrLine, 2) << c.body;
    EXPECT_EQ(e.ErrPos, c.pos) << c.body;
  }
}

}  // namespace
}  // namespace sulka
