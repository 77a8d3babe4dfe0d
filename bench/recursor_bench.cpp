// The condition recursor over a layer of 100,000 stands: one condition
// check an element, with a class test and a dotted path to the stand's
// record, as a script gating its tools would ask.

#include <benchmark/benchmark.h>

#include "core/elements/classbuilder.h"
#include "core/elements/element.h"
#include "core/registration.h"
#include "script/recursor.h"
#include "script/registration.h"
#include "support/platform/headlessservices.h"

namespace sulka {
namespace {

class TBenchRecord : public TOwnerElement {
  SULKA_CLASS(TBenchRecord, TOwnerElement)
 public:
  TBenchRecord() = default;
  int32_t Vek = 0;
  std::string Drevina;
};
SULKA_DEFINE_CLASS(TBenchRecord, "T_Bench") {
  b.Integer<&TBenchRecord::Vek, &TBenchRecord::Vek>("Vek");
  b.String<&TBenchRecord::Drevina, &TBenchRecord::Drevina>("Drevina");
}

// A stand that holds its record as a child and publishes it.
class TBenchStand : public TOwnerEntity {
  SULKA_CLASS(TBenchStand, TOwnerEntity)
 public:
  TBenchStand() = default;
  TBenchRecord* GetRecord() const { return record_; }
  void SetRecord(TBenchRecord* r) {
    record_ = r;
    SetNextElement(r);
  }

 private:
  TBenchRecord* record_ = nullptr;
};
SULKA_DEFINE_CLASS(TBenchStand, "T_Bench") {
  b.Object<TBenchRecord, &TBenchStand::GetRecord, &TBenchStand::SetRecord>("Record");
}

// Counts the elements it is run on.
class TBenchCount : public TTool {
  SULKA_CLASS(TBenchCount, TTool)
 public:
  TBenchCount() = default;
  int64_t count = 0;
  void DoIt() override { ++count; }
};
SULKA_DEFINE_CLASS(TBenchCount, "T_Bench") {}

constexpr int kStands = 100'000;

TOwnerEntity* MakeLayer() {
  auto* layer = new TOwnerEntity();
  for (int i = 0; i < kStands; ++i) {
    auto* stand = new TBenchStand();
    auto* record = new TBenchRecord();
    record->Vek = i % 140;
    record->Drevina = i % 3 == 0 ? "buk" : "smrk";
    stand->SetRecord(record);
    layer->SetNextElement(stand);
  }
  return layer;
}

// Only the stands are entered; their records are not walked.
void RunRecursor(benchmark::State& state, bool withTool) {
  ScopedHeadlessServices services;
  RegisterCoreClasses();
  RegisterScriptClasses();
  RegisterScriptToolClasses();
  TOwnerEntity* layer = MakeLayer();
  auto* recursor = new TCustomRecursor();
  recursor->BeforeCondition = "CLASS(TBenchStand) AND RECORD.VEK > 50";
  recursor->GoInsideCondition = "NOT CLASS(TBenchStand)";
  auto* count = new TBenchCount();
  recursor->SetNextElement(count);
  if (withTool) recursor->SetBeforeTool(count);
  recursor->SetInput(layer);
  for (auto _ : state) recursor->DoIt();
  // Items are the elements walked (the layer and every stand), each
  // checked by the before and the go-inside condition.
  state.SetItemsProcessed(state.iterations() * (kStands + 1));
  state.counters["selected"] = withTool ? static_cast<double>(count->count / state.iterations()) : 0;
  recursor->Free();
  layer->Free();
}

void BM_RecursorConditions(benchmark::State& state) { RunRecursor(state, false); }
BENCHMARK(BM_RecursorConditions)->Unit(benchmark::kMillisecond);

void BM_RecursorConditionsWithTool(benchmark::State& state) { RunRecursor(state, true); }
BENCHMARK(BM_RecursorConditionsWithTool)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace sulka
