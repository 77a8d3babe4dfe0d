// A new area for every stand group of a large compartment (the loader that
// brings the areas from the forest map does this for the whole unit), the
// partial areas of the storeys, and the bark-beetle balance of a large
// record book.

#include <benchmark/benchmark.h>

#include <string>

#include "core/elements/owned.h"
#include "core/registration.h"
#include "forestdata/codelists/registration.h"
#include "forestdata/records/model/recordbook.h"
#include "forestdata/records/model/records.h"
#include "forestdata/records/model/switches.h"
#include "forestdata/records/registration.h"
#include "support/platform/headlessservices.h"
#include "compartmentfill.h"

namespace sulka {
namespace {

void RegisterAll() {
  RegisterCoreClasses();
  RegisterForestDataClasses();
  RegisterForestRecordClasses();
}

// A compartment of 50 sub-compartments with 10 stands of 10 stand groups
// each (5,000 groups), every group with two storeys of two species rows.
Owned<TOddeleni> MakeCompartment() {
  Owned<TOddeleni> odd = MakeOwned<TOddeleni>();
  FillBenchCompartment(odd.get(), [&](int /*d*/, int /*s*/, int e, TEtaz& storey) {
    TEtaz* etaz = &storey;
    etaz->ETAZ_PS = 2.0;
    etaz->PODIL_ET = 50;
    etaz->ZAKM = 7 - e;
    etaz->VEK = 80 - 40 * e;
    etaz->TO_P = 0.5 - 0.5 * e;
    etaz->PRO_P = 0.5 * e;
    for (const char* dr : {"SM", "BK"}) {
      etaz->GetDrevinaMN()->SetNovyPrvek(dr);
      TDrevina* drevina = etaz->GetDrevina();
      drevina->DR_ZAS_HA = 300;
      drevina->DR_ZAS_CEL = 600;
      drevina->ZAST = 50;
    }
  });
  return odd;
}

template <class Fn> void ForEachGroup(TOddeleni* odd, Fn fn) {
  for (int d = 0; d < odd->GetDilecMN()->GetCount(); ++d) {
    TDilec* dil = odd->GetDilecAt(d);
    for (int p = 0; p < dil->GetPorostMN()->GetCount(); ++p) {
      TPorost* por = dil->GetPorostAt(p);
      for (int s = 0; s < por->GetPorostniSkupinaMN()->GetCount(); ++s) fn(por->GetPorostniSkupinaAt(s));
    }
  }
}

// Every group of the compartment takes a new area (alternately 2.5 and
// 2.0 ha) with the storeys, felling and afforestation areas following it.
void BM_AreaChangeOfEveryGroup(benchmark::State& state) {
  ScopedHeadlessServices services;
  AreaChangeSwitchesGuard switches;
  RegisterAll();
  Owned<TOddeleni> odd = MakeCompartment();
  bool larger = true;
  for (auto _ : state) {
    const double area = larger ? 2.5 : 2.0;
    odd->SetMenitFromValues();
    ForEachGroup(odd.get(), [&](TPorostniSkupina* s) { s->SetPSK_P_KEV(area); });
    larger = !larger;
  }
  state.SetItemsProcessed(state.iterations() * 5000);
}
BENCHMARK(BM_AreaChangeOfEveryGroup)->Unit(benchmark::kMillisecond);

void BM_PartialAreasOfEveryGroup(benchmark::State& state) {
  ScopedHeadlessServices services;
  RegisterAll();
  Owned<TOddeleni> odd = MakeCompartment();
  for (auto _ : state) ForEachGroup(odd.get(), [](TPorostniSkupina* s) { s->ComputeETAZ_PP(); });
  state.SetItemsProcessed(state.iterations() * 5000);
}
BENCHMARK(BM_PartialAreasOfEveryGroup)->Unit(benchmark::kMillisecond);

// The bark-beetle balance of a book of 100,000 rows over ten years.
void BM_BarkBeetleMonths(benchmark::State& state) {
  ScopedHeadlessServices services;
  RegisterAll();
  Owned<TRadekLHEvidenceMN> book = MakeOwned<TRadekLHEvidenceMN>();
  for (int i = 0; i < 100000; ++i) {
    auto* r = new TRadekLHEvidence();
    book->SetNextElement(r);
    r->Rok = 2015 + i % 10;
    r->Mesic = 1 + i % 12;
    r->Den = 1 + i % 28;
    r->Vykon = i % 3 == 0 ? 111 : 700;
    r->PodVykon = i % 3 == 0 ? 5 : 0;
    r->Mnozstvi = 2.5 + i % 7;
  }
  for (auto _ : state) {
    book->SpoctiMesiceKurovce(2024);
    benchmark::DoNotOptimize(book->GetMesiceKurovce());
  }
  state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_BarkBeetleMonths)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace sulka
