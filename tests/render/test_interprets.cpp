/*
 * Publishes the test interprets' fields under names, registers their classes once, and carries out
 * TLogInterpret's logging, planned failures and steps of the fake clock. Process handles one
 * element inside a walk, while DoIt can fail before its own walk begins.
 */
#include "test_interprets.h"

#include <fmt/format.h>

#include "core/elements/classbuilder.h"

namespace sulka::testing {

SULKA_DEFINE_CLASS(TShapeInterpret, "T_TestInterprets") {
  b.Integer<&TShapeInterpret::Color, &TShapeInterpret::Color>("Color");
  b.Boolean<&TShapeInterpret::UseColor, &TShapeInterpret::UseColor>("UseColor");
}

SULKA_DEFINE_CLASS(TLogInterpret, "T_TestInterprets") {
  b.Integer<&TLogInterpret::Color, &TLogInterpret::Color>("Color");
  b.Integer<&TLogInterpret::Symbol, &TLogInterpret::Symbol>("Symbol");
  b.Boolean<&TLogInterpret::UseColor, &TLogInterpret::UseColor>("UseColor");
  b.Boolean<&TLogInterpret::UseSymbol, &TLogInterpret::UseSymbol>("UseSymbol");
}

uint64_t& FakeNow() {
  static uint64_t now = 1000;
  return now;
}

uint64_t FakeTicks() { return FakeNow(); }

void TLogInterpret::Process(TElement* e) {
  std::string line = GetName() + ":" + e->GetName();
  if (LogScale && GetDevice()) line += fmt::format(" vs={}", GetDevice()->GetProjection()->GetVirtualScale());
  Log().push_back(line);
  FakeNow() += static_cast<uint64_t>(ClockStep);
  // Thrown last, so the failing element is already in the log and the clock has moved.
  if (!Throws.empty() && e->GetName() == Throws) throw Exception("drawing failed");
}

void TLogInterpret::DoIt() {
  // An empty FailsRun is ruled out first, or an element with no name would match it.
  if (TElement* e = GetInput(); e && !FailsRun.empty() && e->GetName() == FailsRun) {
    Log().push_back(GetName() + ":" + e->GetName() + " failed");
    throw Exception("drawing failed");
  }
  TInterpret::DoIt();
}

void RegisterTestInterprets() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(TShapeInterpret::StaticClass());
  RegisterElementClass(TLogInterpret::StaticClass());
}

}  // namespace sulka::testing
