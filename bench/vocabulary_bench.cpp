// A rule condition over the vocabulary evaluated for every stand group of
// a unit of 5,000 groups, as the data-entry rules run over a whole unit:
// the condition is compiled once, each group is made current and a fresh
// vocabulary instance is bound to the unit for the evaluation.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "core/elements/owned.h"
#include "core/registration.h"
#include "core/walk/operator.h"
#include "forestdata/codelists/registration.h"
#include "forestdata/records/model/records.h"
#include "forestdata/records/registration.h"
#include "forestdata/records/vocabulary/vocabulary.h"
#include "script/condcompiler.h"
#include "support/platform/headlessservices.h"

namespace sulka {
namespace {

// One compartment of 50 sub-compartments with 10 stands of 10 groups each;
// every group has a storey of two species rows.
Owned<TLHC> MakeUnit() {
  Owned<TLHC> lhc(new TLHC());
  lhc->GetOddeleniMN()->SetNovyPrvek("1");
  TOddeleni* odd = lhc->GetOddeleni();
  odd->SetODD(1);
  for (int d = 0; d < 50; ++d) {
    odd->GetDilecMN()->SetNovyPrvek(std::to_string(d));
    TDilec* dil = odd->GetDilec();
    for (int p = 0; p < 10; ++p) {
      dil->GetPorostMN()->SetNovyPrvek(std::string(1, static_cast<char>('a' + p)));
      TPorost* por = dil->GetPorost();
      for (int s = 0; s < 10; ++s) {
        por->GetPorostniSkupinaMN()->SetNovyPrvek(std::to_string(s + 1));
        TPorostniSkupina* psk = por->GetPorostniSkupina();
        psk->GetEtazMN()->SetNovyPrvek("1");
        TEtaz* etaz = psk->GetEtaz();
        etaz->ZAKM = (d + p + s) % 10;
        for (const char* dr : {"BK", "SM"}) {
          etaz->GetDrevinaMN()->SetNovyPrvek(dr);
          etaz->GetDrevina()->SetDR_ZKR(dr);
          etaz->GetDrevina()->ZAST = 50;
        }
      }
    }
  }
  return lhc;
}

void BM_ConditionForEveryStandGroup(benchmark::State& state) {
  ScopedHeadlessServices services;
  RegisterCoreClasses();
  RegisterForestDataClasses();
  RegisterForestRecordClasses();
  Owned<TLHC> lhc = MakeUnit();
  Owned<TCondition> condition = CompileCondition("DR_ZKR = 'SM' AND ZAKM > 5");
  TOddeleni* odd = lhc->GetOddeleni();
  int64_t held = 0;
  for (auto _ : state) {
    for (int d = 0; d < odd->GetDilecMN()->GetCount(); ++d) {
      TDilec* dil = odd->GetDilecAt(d);
      odd->GetDilecMN()->SetAktualniPrvek(dil);
      for (int p = 0; p < dil->GetPorostMN()->GetCount(); ++p) {
        TPorost* por = dil->GetPorostAt(p);
        dil->GetPorostMN()->SetAktualniPrvek(por);
        TPorostniSkupinaMN* groups = por->GetPorostniSkupinaMN();
        for (int s = 0; s < groups->GetCount(); ++s) {
          groups->SetAktualniPrvek(por->GetPorostniSkupinaAt(s));
          held += EvaluateOnUnit(*condition, *lhc) ? 1 : 0;
        }
      }
    }
  }
  benchmark::DoNotOptimize(held);
  state.SetItemsProcessed(state.iterations() * 5000);
}
BENCHMARK(BM_ConditionForEveryStandGroup)->Unit(benchmark::kMillisecond);

// The same walk binding each instance to the group itself: the unit's
// current path stays where it is.
void BM_ConditionBoundToEveryStandGroup(benchmark::State& state) {
  ScopedHeadlessServices services;
  RegisterCoreClasses();
  RegisterForestDataClasses();
  RegisterForestRecordClasses();
  Owned<TLHC> lhc = MakeUnit();
  Owned<TCondition> condition = CompileCondition("DR_ZKR = 'SM' AND ZAKM > 5");
  TOddeleni* odd = lhc->GetOddeleni();
  std::vector<TPorostniSkupina*> groups;
  for (int d = 0; d < odd->GetDilecMN()->GetCount(); ++d) {
    TDilec* dil = odd->GetDilecAt(d);
    for (int p = 0; p < dil->GetPorostMN()->GetCount(); ++p) {
      TPorost* por = dil->GetPorostAt(p);
      for (int s = 0; s < por->GetPorostniSkupinaMN()->GetCount(); ++s) groups.push_back(por->GetPorostniSkupinaAt(s));
    }
  }
  int64_t held = 0;
  for (auto _ : state)
    for (TPorostniSkupina* group : groups) held += EvaluateOnStandGroup(*condition, *lhc, *group) ? 1 : 0;
  benchmark::DoNotOptimize(held);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(groups.size()));
}
BENCHMARK(BM_ConditionBoundToEveryStandGroup)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace sulka
