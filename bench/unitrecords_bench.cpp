// Area-sum figures of the plan records. The unit record holds one
// compartment at a time, so its sums are those of the compartment held: a
// unit of 50 compartments is summed the way its loader meets it, one
// compartment after another (10 sub-compartments x 5 stands each, a stand
// with three stand groups, unstocked land, other land and an other area).
// Both the forest-land sums and the stand-group sums with running rounding
// are taken.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "core/elements/owned.h"
#include "core/registration.h"
#include "forestdata/codelists/registration.h"
#include "forestdata/records/model/records.h"
#include "forestdata/records/registration.h"
#include "support/platform/headlessservices.h"

namespace sulka {
namespace {

constexpr int kOddeleni = 50;
constexpr int kDilcu = 10;
constexpr int kPorostu = 5;

void FillCompartment(TOddeleni* o, int odd) {
  o->SetODD(odd);
  for (int d = 0; d < kDilcu; ++d) {
    const std::string dil(1, static_cast<char>('A' + d));
    o->GetDilecMN()->SetNovyPrvek(dil);
    TDilec* dilec = o->GetDilec();
    dilec->SetDIL(dil);
    for (int p = 0; p < kPorostu; ++p) {
      const std::string por(1, static_cast<char>('a' + p));
      dilec->GetPorostMN()->SetNovyPrvek(por);
      TPorost* porost = dilec->GetPorost();
      porost->SetPOR(por);
      for (int s = 1; s <= 3; ++s) {
        porost->GetPorostniSkupinaMN()->SetNovyPrvek(std::to_string(s));
        TPorostniSkupina* g = porost->GetPorostniSkupina();
        g->Plocha = 0.5 + 0.013 * s + 0.001 * p;
        g->Vymera = 0.4987 + 0.0131 * s;
      }
      porost->GetBezlesiMN()->SetNovyPrvek("1");
      porost->GetBezlesi()->Plocha = porost->GetBezlesi()->Vymera = 0.031;
      porost->GetJinyPozemekMN()->SetNovyPrvek("1");
      porost->GetJinyPozemek()->Plocha = porost->GetJinyPozemek()->Vymera = 0.017;
      porost->GetOstatniMN()->SetNovyPrvek("1");
      porost->GetOstatni()->Plocha = porost->GetOstatni()->Vymera = 0.2;
    }
  }
}

void Register() {
  RegisterCoreClasses();
  RegisterForestDataClasses();
  RegisterForestRecordClasses();
}

// The four sums of the unit holding one compartment of 50 stands.
void BM_UnitAreaSums(benchmark::State& state) {
  ScopedHeadlessServices services;
  Register();
  Owned<TLHC> lhc = MakeOwned<TLHC>();
  lhc->GetOddeleniMN()->SetNovyPrvek("1");
  FillCompartment(lhc->GetOddeleni(), 1);
  double total = 0;
  for (auto _ : state) {
    total += lhc->GetPlochaPUPFL() + lhc->GetVymeraPUPFL() + lhc->GetPOR_P() + lhc->GetPOR_V();
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(state.iterations() * kDilcu * kPorostu);
}
BENCHMARK(BM_UnitAreaSums)->Unit(benchmark::kMicrosecond);

// The same four sums over all 50 compartments of the unit, 2,500 stands.
void BM_AreaSumsOfFiftyCompartments(benchmark::State& state) {
  ScopedHeadlessServices services;
  Register();
  std::vector<Owned<TOddeleni>> oddeleni;
  for (int i = 1; i <= kOddeleni; ++i) {
    oddeleni.push_back(MakeOwned<TOddeleni>());
    FillCompartment(oddeleni.back().get(), i);
  }
  double total = 0;
  for (auto _ : state) {
    for (const auto& o : oddeleni)
      total += o->GetPlochaPUPFL() + o->GetVymeraPUPFL() + o->GetPOR_P() + o->GetPOR_V();
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(state.iterations() * kOddeleni * kDilcu * kPorostu);
}
BENCHMARK(BM_AreaSumsOfFiftyCompartments)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace sulka
