// Condition figures: one condition compiled once and evaluated on one
// million elements, as selections and filters do over a large layer.

#include <benchmark/benchmark.h>

#include <vector>

#include "core/walk/operator.h"
#include "core/elements/classbuilder.h"
#include "core/registration.h"
#include "script/condcompiler.h"
#include "script/registration.h"

namespace sulka {
namespace {

// The element the conditions are evaluated on, with one field for each kind of value they compare:
// integer, float, Boolean and text.
class TBenchFeature : public TOwnerElement {
  SULKA_CLASS(TBenchFeature, TOwnerElement)
 public:
  TBenchFeature() = default;
  int32_t Number = 0;
  double Value = 0;
  bool Flag = false;
  std::string Text;
};

// The conditions below refer to these published properties by name, written there in upper case,
// so renaming one means changing the condition texts too.
SULKA_DEFINE_CLASS(TBenchFeature, "T_Bench") {
  b.Integer<&TBenchFeature::Number, &TBenchFeature::Number>("Number");
  b.Float<&TBenchFeature::Value, &TBenchFeature::Value>("Value");
  b.Boolean<&TBenchFeature::Flag, &TBenchFeature::Flag>("Flag");
  b.String<&TBenchFeature::Text, &TBenchFeature::Text>("Text");
}

constexpr int kElements = 1'000'000;

// The caller owns the elements and must free each one. The periods 1000 and 997 share no factor,
// so Number and Value drift apart: element 1000 has Number 0 but Value 3/997.
std::vector<TBenchFeature*> MakeFeatures() {
  std::vector<TBenchFeature*> v;
  v.reserve(kElements);
  for (int i = 0; i < kElements; ++i) {
    auto* f = new TBenchFeature();
    f->Number = i % 1000;
    f->Value = (i % 997) / 997.0;
    f->Flag = i % 3 == 0;
    f->Text = i % 5 == 0 ? "abies alba" : "picea abies";
    v.push_back(f);
  }
  return v;
}

// Elements and condition are made before the timed loop, so only binding and evaluation are
// measured.
void RunCondition(benchmark::State& state, const char* text) {
  RegisterCoreClasses();
  RegisterScriptClasses();
  const std::vector<TBenchFeature*> features = MakeFeatures();
  // `release` gives up the smart pointer's ownership, hence the `Free` after the loop.
  TCondition* condition = CompileCondition(text).release();
  int64_t selected = 0;
  for (auto _ : state) {
    // Reset on each pass, so the counter reports one pass's matches, not their sum over the
    // iterations.
    selected = 0;
    for (TBenchFeature* f : features) {
      condition->SetVariable(0, f);
      if (condition->Evaluate()) ++selected;
    }
    benchmark::DoNotOptimize(selected);
  }
  state.SetItemsProcessed(state.iterations() * kElements);
  state.counters["selected"] = static_cast<double>(selected);
  condition->Free();
  for (TBenchFeature* f : features) f->Free();
}

// Number repeats every 1000 elements, so 1,000 of the million match.
void BM_ConditionCompare(benchmark::State& state) { RunCondition(state, "NUMBER = 500"); }
BENCHMARK(BM_ConditionCompare)->Unit(benchmark::kMillisecond);

void BM_ConditionMixed(benchmark::State& state) {
  RunCondition(state, "NUMBER > 100 AND VALUE < 0.5 OR TEXT STARTSTEXT 'ab'");
}
BENCHMARK(BM_ConditionMixed)->Unit(benchmark::kMillisecond);

void BM_ConditionArithmetic(benchmark::State& state) {
  // The last comparison holds from Value 0.25 up, that is from i % 997 = 250.
  RunCondition(state, "(NUMBER MOD 7 = 3) AND NOT FLAG AND VALUE * 2 + 1 >= 1.5");
}
BENCHMARK(BM_ConditionArithmetic)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace sulka
