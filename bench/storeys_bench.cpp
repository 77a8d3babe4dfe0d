// The storey's stock recomputation over a whole unit: every storey of a
// compartment with 5,000 stand groups recomputes its species rows' stock,
// stocking, shares and felling volumes.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "core/elements/owned.h"
#include "core/registration.h"
#include "forestdata/codelists/registration.h"
#include "forestdata/records/model/records.h"
#include "forestdata/records/registration.h"
#include "support/platform/headlessservices.h"
#include "compartmentfill.h"

namespace sulka {
namespace {

// 50 sub-compartments of 10 stands of 10 groups (5,000 groups), each group
// with two storeys of three species rows: one entered per hectare, one by
// share and one as a total, so every kind of row is recomputed.
Owned<TOddeleni> MakeCompartment(std::vector<TEtaz*>& storeys) {
  Owned<TOddeleni> odd = MakeOwned<TOddeleni>();
  FillBenchCompartment(odd.get(), [&](int /*d*/, int /*s*/, int e, TEtaz& storey) {
    TEtaz* etaz = &storey;
    etaz->ETAZ_PS = 1.0;
    etaz->ETAZ_PP = 1.0;
    etaz->ZAKM = 8;
    etaz->VEK = 90 - 40 * e;
    etaz->M_Z_ZASOBY = 4;
    etaz->TO_P = 0.5;
    etaz->TV_P = 1.0;
    const char* codes[] = {"SM", "BK", "JD"};
    const TZpZadZas modes[] = {TZpZadZas::dleVsHA, TZpZadZas::dleZast, TZpZadZas::dleVsCel};
    for (int k = 0; k < 3; ++k) {
      etaz->GetDrevinaMN()->SetNovyPrvek(codes[k]);
      TDrevina* dr = etaz->GetDrevina();
      dr->SetDR_ZKR(codes[k]);
      dr->SetZpZadZasT(modes[k]);
      dr->ZAST = k == 0 ? 50 : 25;
      dr->VYSKA = 24 + k;
      dr->TLOUSTKA = 28 + 2 * k;
      dr->ZAS_TAB_HA = 420;
      dr->DR_ZAS_HA = 220;
      dr->DR_ZAS_CEL = 110;
      dr->N_ProcentoTV = 8;
      dr->ZpZadTO.assign(1, '3');
    }
    storeys.push_back(etaz);
  });
  return odd;
}

void BM_RecomputeStockOfAWholeUnit(benchmark::State& state) {
  ScopedHeadlessServices services;
  RegisterCoreClasses();
  RegisterForestDataClasses();
  RegisterForestRecordClasses();
  std::vector<TEtaz*> storeys;
  Owned<TOddeleni> odd = MakeCompartment(storeys);
  for (auto _ : state)
    for (TEtaz* e : storeys) e->RecomputeStock();
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(storeys.size()));
}
BENCHMARK(BM_RecomputeStockOfAWholeUnit)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace sulka
