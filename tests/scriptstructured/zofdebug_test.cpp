#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/elements/classbuilder.h"
#include "core/elements/owned.h"
#include "script/structured/zofcompiler.h"
#include "script/structured/zofdebug.h"
#include "support/platform/headlessservices.h"

namespace sulka {

// Records the debug messages it is sent.
class TZofTestReceiver : public TOwnerElement {
  SULKA_CLASS(TZofTestReceiver, TOwnerElement)
 public:
  TZofTestReceiver() = default;
  struct Got {
    int32_t code;
    int32_t line;
    std::string text;
  };
  std::vector<Got> got;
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

SULKA_DEFINE_CLASS(TZofTestReceiver, "ZofTests") {}

namespace {

class ZofDebug : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterZofDebugNodes();
    receiver.reset(new TZofTestReceiver());
  }
  void TearDown() override { SetDebugZofNodes(nullptr); }
  Owned<TDBZofProgram> Compile(const std::vector<std::string>& lines) {
    Owned<TZofProgram> p = CompileZofProgram(lines, true);
    EXPECT_TRUE(p->Is<TDBZofProgram>());
    p->SetStartElement(receiver.get());
    return OwnedAs<TDBZofProgram>(std::move(p));
  }
  std::vector<int32_t> Codes() const {
    std::vector<int32_t> codes;
    for (const auto& g : receiver->got) codes.push_back(g.code);
    return codes;
  }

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
  EXPECT_EQ(receiver->got[1].line, 7);
  EXPECT_EQ(receiver->got[1].text, "Špatné jméno property");
  EXPECT_TRUE(services.ui.Texts().empty());
}

TEST_F(ZofDebug, WithoutAReceiverItRunsSilently) {
  auto program = Compile(kFaulty);
  EXPECT_EQ(program->Run(), ZofRunOutcome::Failed);
  EXPECT_TRUE(services.ui.Texts().empty());
  auto fine = Compile({"PROGRAM p;", "BEGIN", "  x : INTEGER := 1;", "END."});
  EXPECT_EQ(fine->Run(), ZofRunOutcome::Done);
}

TEST_F(ZofDebug, BreakpointsStopAtTheNextStatementOnward) {
  auto program = Compile(kFaulty);
  program->SetDebugReceiver(receiver.get());
  int suspended = 0;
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
  program->Resume();
  program->Stop();
  EXPECT_EQ(Codes(), (std::vector<int32_t>{87, 89, 92, 88}));
  EXPECT_EQ(program->BreakpointCount(), 1);
  program->RemoveBreakpoint(b);
  EXPECT_EQ(program->BreakpointCount(), 0);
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
  program->OnSuspend = [&] {
    for (int i = 0; i < stack->Count(); ++i) names.push_back(stack->GetStackName(i));
  };
  program->Run();
  EXPECT_EQ(names, (std::vector<std::string>{"WORLD", "MAINTOOL", "ACTIVEELEMENT", "X", "A+", "B"}));
}

}  // namespace
}  // namespace sulka
