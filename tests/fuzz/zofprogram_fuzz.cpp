// Structured Zof programs from random texts: the input's lines are
// compiled, and what compiles runs for at most a budget of statements on a
// small element tree. The debug tree runs first, stepping statement by
// statement, so an endless loop ends at the budget; a program that ended
// within it runs again in the plain tree. Compile and run-time errors are
// answers, not faults; anything else escaping is one.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "core/elements/valueelements.h"
#include "core/registration.h"
#include "script/structured/zofcompiler.h"
#include "script/structured/zofdebug.h"
#include "support/platform/headlessservices.h"

namespace {

using namespace sulka;

constexpr int kStatementBudget = 20000;

std::vector<std::string> Lines(std::string_view text) {
  std::vector<std::string> lines;
  size_t at = 0;
  for (;;) {
    const size_t end = text.find('\n', at);
    lines.emplace_back(text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
    if (end == std::string_view::npos) break;
    at = end + 1;
  }
  return lines;
}

// A holder with a few named values the paths of the seeds reach.
Owned<TOwnerEntity> Subject() {
  Owned<TOwnerEntity> subject(new TOwnerEntity());
  subject->SetName("Subj");
  subject->SetNextElement(TStringElement::CreateNamed("Text", "t"));
  auto* inner = new TOwnerEntity();
  inner->SetName("Inner");
  inner->SetNextElement(TStringElement::CreateNamed("Deep", "d"));
  subject->SetNextElement(inner);
  return subject;
}

// Runs the program; false when the budget ended it.
bool RunWithinBudget(TZofProgram& program, TElement* start) {
  program.SetStartElement(start);
  auto* db = program.As<TDBZofProgram>();
  int statements = 0;
  if (db) {
    db->OnSuspend = [&] {
      if (++statements > kStatementBudget) db->SetBreakWork(true);
      else db->StepNext(TDBZofProgram::StepKind::Into);
    };
    db->StepNext(TDBZofProgram::StepKind::Into);
  }
  ZofRunOutcome outcome = ZofRunOutcome::Done;
  try {
    outcome = program.Run();
  } catch (const TLangError&) {
    // An operator's error passes the run by design.
  }
  if (db) {
    db->StepNext(TDBZofProgram::StepKind::None);
    db->OnSuspend = nullptr;
  }
  return outcome != ZofRunOutcome::Stopped;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static ScopedHeadlessServices* services = [] {
    RegisterCoreClasses();
    RegisterZofDebugNodes();
    return new ScopedHeadlessServices();
  }();
  services->ui.Clear();
  const std::vector<std::string> lines = Lines(std::string_view(reinterpret_cast<const char*>(data), size));
  Owned<TZofProgram> debug;
  try {
    debug = CompileZofProgram(lines, true);
  } catch (const TCompilerError& e) {
    if (e.ErrLine < 0 || e.ErrLine > static_cast<int>(lines.size()) || e.ErrPos < 0) {
      std::fprintf(stderr, "compile error %d outside the text: line %d, position %d\n", e.Code, e.ErrLine, e.ErrPos);
      std::abort();
    }
    return 0;
  }
  if (!RunWithinBudget(*debug, Subject().get())) return 0;
  // The same start again: the first run may have renamed or emptied its own.
  Owned<TZofProgram> plain = CompileZofProgram(lines, false);
  RunWithinBudget(*plain, Subject().get());
  return 0;
}
