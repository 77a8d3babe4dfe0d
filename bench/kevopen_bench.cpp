// Opening a Kev 98 unit of 50 compartments with 60,000 species rows,
// generated from the schema: the data module's whole opening (settings,
// code lists, the management-set tables, the upgrades finding nothing to
// do, the record tables opened twice) and a walk down the first
// compartment's records.

#include <benchmark/benchmark.h>

#include <filesystem>

#include "core/files/inifile.h"
#include "forestdata/inventory/kev98/datamodule.h"
#include "forestdata/inventory/kev98/schema.h"
#include "forestdata/inventory/unit/programfolder.h"
#include "support/forestinventory/kevunit.h"
#include "support/platform/headlessservices.h"
#include "tables/field.h"
#include "tables/table.h"

namespace {

using namespace sulka;

void BM_KevOpenLargeUnit(benchmark::State& state) {
  ScopedHeadlessServices services;
  const KevSourceFolders& source = LargeKevSource();
  SetInventoryProgramFolder(source.Root());
  int64_t species = 0;
  for (auto _ : state) {
    TOvr98 module;
    // Down the first compartment: its sub-compartments, stands, groups,
    // storeys and their species.
    for (module.TB_DL->First(); !module.TB_DL->Eof(); module.TB_DL->Next())
      for (module.TB_Porost->First(); !module.TB_Porost->Eof(); module.TB_Porost->Next())
        for (module.TB_SK->First(); !module.TB_SK->Eof(); module.TB_SK->Next())
          for (module.TB_ETAZ->First(); !module.TB_ETAZ->Eof(); module.TB_ETAZ->Next())
            for (module.TB_DR->First(); !module.TB_DR->Eof(); module.TB_DR->Next()) ++species;
  }
  SetInventoryProgramFolder("");
  benchmark::DoNotOptimize(species);
  state.counters["species_first_compartment"] = double(species) / double(state.iterations());
}
BENCHMARK(BM_KevOpenLargeUnit)->Unit(benchmark::kMillisecond);

}  // namespace
