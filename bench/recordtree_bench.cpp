// Reading a forest record's value by property name, as grids, rules and
// exports do for every cell: early, middle and late properties of the
// largest record classes, through the class's name index, and the same
// names found by scanning the property list for comparison.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "core/base/text.h"
#include "core/elements/owned.h"
#include "core/registration.h"
#include "forestdata/codelists/registration.h"
#include "forestdata/records/model/records.h"
#include "forestdata/records/registration.h"
#include "support/platform/headlessservices.h"

namespace sulka {
namespace {

// Stored fields across a stand group's 106 properties, in any case, and
// one name the class does not have.
const std::vector<std::string>& Names() {
  static const std::vector<std::string> names = {"Name",      "RId",      "PSK",                 "Plocha",
                                                 "KU_KOD",    "mng_rezim", "TypManag",           "STUPEN_PRIROZENOSTI",
                                                 "PSK_V",     "Biotop",   "NeniTakova"};
  return names;
}

void RegisterAll() {
  RegisterCoreClasses();
  RegisterForestDataClasses();
  RegisterForestRecordClasses();
}

void BM_RecordPropertyTextByName(benchmark::State& state) {
  ScopedHeadlessServices services;
  RegisterAll();
  Owned<TPorostniSkupina> psk = MakeOwned<TPorostniSkupina>();
  psk->SetPSK("1a");
  const auto& names = Names();
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(psk->GetPropertyText(names[i]));
    if (++i == names.size()) i = 0;
  }
}
BENCHMARK(BM_RecordPropertyTextByName);

void BM_RecordPropertyIntegerByName(benchmark::State& state) {
  ScopedHeadlessServices services;
  RegisterAll();
  Owned<TDrevina> d = MakeOwned<TDrevina>();
  const std::string names[] = {"ZAST", "DR_TV", "JedinaProTV_P", "BON_A", "GEN_PUVOD", "HK"};
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(d->GetPropertyInteger(names[i]));
    if (++i == std::size(names)) i = 0;
  }
}
BENCHMARK(BM_RecordPropertyIntegerByName);

// The property found through the index alone, and by a scan of the list.
void BM_FindPropIndexed(benchmark::State& state) {
  RegisterAll();
  const ElementClass& cls = TPorostniSkupina::StaticClass();
  const auto& names = Names();
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(cls.FindProp(names[i]));
    if (++i == names.size()) i = 0;
  }
}
BENCHMARK(BM_FindPropIndexed);

void BM_FindPropScanned(benchmark::State& state) {
  RegisterAll();
  const ElementClass& cls = TPorostniSkupina::StaticClass();
  const auto& names = Names();
  size_t i = 0;
  for (auto _ : state) {
    const PropInfo* found = nullptr;
    for (const PropInfo& p : cls.Props)
      if (SameTextAscii(p.Name, names[i])) {
        found = &p;
        break;
      }
    benchmark::DoNotOptimize(found);
    if (++i == names.size()) i = 0;
  }
}
BENCHMARK(BM_FindPropScanned);

}  // namespace
}  // namespace sulka
