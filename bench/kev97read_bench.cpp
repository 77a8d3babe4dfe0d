// Reading a Kev 97 unit of 50 compartments with 60,000 species rows into
// the forest-plan records, and in the same run the Kev 98 reader on a unit
// of the same shape (both without colour columns, as the forest unit reads
// them); the Kev 97 module's opening; and the table engine's share of the
// Kev 97 read against a plain pxlib loop over the same files.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "core/elements/owned.h"
#include "kevpxlib.h"
#include "forestdata/inventory/kev98/datamodule.h"
#include "forestdata/inventory/kev98/kevtables.h"
#include "forestdata/inventory/kev98/reader.h"
#include "forestdata/inventory/kev98/schema.h"
#include "forestdata/inventory/older/kev97module.h"
#include "forestdata/inventory/older/kev97reader.h"
#include "forestdata/inventory/unit/programfolder.h"
#include "forestdata/records/model/records.h"
#include "support/forestinventory/kev97unit.h"
#include "support/platform/headlessservices.h"
#include "tables/field.h"
#include "tables/table.h"

namespace {

using namespace sulka;

double Seconds(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double ReadKev97(TOvr& dm, int64_t& compartments) {
  const auto start = std::chrono::steady_clock::now();
  Owned<TLHC> lhc = MakeOwned<TLHC>();
  dm.Tb_LHC->First();
  NactiLHC_db(*lhc, dm);
  for (dm.TB_ODD->First(); !dm.TB_ODD->Eof(); dm.TB_ODD->Next()) {
    TOddeleni* odd = nullptr;
    NactiOddeleni_db(odd, dm);
    Owned<TOddeleni> held(odd);
    ++compartments;
  }
  return Seconds(start);
}

double ReadKev98(TOvr98& dm) {
  const auto start = std::chrono::steady_clock::now();
  Owned<TLHC> lhc = MakeOwned<TLHC>();
  dm.TB_LHC->First();
  NactiLHC_DB98(*lhc, dm);
  for (dm.TB_ODD->First(); !dm.TB_ODD->Eof();) {
    TOddeleni* odd = nullptr;
    NactiOddeleni_DB98(odd, dm, true);
    Owned<TOddeleni> held(odd);
  }
  return Seconds(start);
}

void BM_Kev97ReadWholeUnit(benchmark::State& state) {
  ScopedHeadlessServices services;
  const KevSourceFolders& kev97 = LargeKev97Source();
  const KevSourceFolders& kev98 = LargeKevSource();
  double read97 = 0, read98 = 0, plain = 0, sum = 0;
  int64_t compartments = 0;
  for (auto _ : state) {
    SetInventoryProgramFolder(kev97.Root());
    {
      TOvr dm;
      read97 += ReadKev97(dm, compartments);
    }
    state.PauseTiming();
    SetInventoryProgramFolder(kev98.Root());
    {
      TOvr98 dm;
      read98 += ReadKev98(dm);
    }
    plain += PlainPxlibSeconds(kev97.Data(), Kev97TablesOf(KevDatabase::Data), sum);
    state.ResumeTiming();
  }
  SetInventoryProgramFolder("");
  benchmark::DoNotOptimize(sum);
  const double n = double(state.iterations());
  state.counters["compartments"] = double(compartments) / n;
  state.counters["kev97_read_s"] = read97 / n;
  state.counters["kev98_read_s"] = read98 / n;
  state.counters["kev97_to_kev98"] = read97 / read98;
  state.counters["pxlib_s"] = plain / n;
  state.counters["pxlib_share"] = plain / read97;
}
BENCHMARK(BM_Kev97ReadWholeUnit)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_Kev97OpenModule(benchmark::State& state) {
  ScopedHeadlessServices services;
  const KevSourceFolders& source = LargeKev97Source();
  SetInventoryProgramFolder(source.Root());
  for (auto _ : state) {
    TOvr module;
    benchmark::DoNotOptimize(module.TB_ODD->RecordCount());
  }
  SetInventoryProgramFolder("");
}
BENCHMARK(BM_Kev97OpenModule)->Unit(benchmark::kMillisecond);

}  // namespace
