// Reading a Kev 98 unit of 50 compartments with 60,000 species rows into
// the forest-plan records, compartment by compartment, with its tables
// opened and closed, and how much of that
// is the table engine: the same walk through the linked tables touching
// every value without building records, every row of the same table files
// through the engine without links (each file opened anew, so its rows are
// read from disk), and a plain pxlib loop over the same files.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "core/elements/owned.h"
#include "kevpxlib.h"
#include "core/files/inifile.h"
#include "forestdata/inventory/kev98/datamodule.h"
#include "forestdata/inventory/kev98/kevtables.h"
#include "forestdata/inventory/kev98/reader.h"
#include "forestdata/inventory/kev98/schema.h"
#include "forestdata/inventory/unit/programfolder.h"
#include "forestdata/records/model/records.h"
#include "support/forestinventory/kevunit.h"
#include "support/platform/headlessservices.h"
#include "tables/field.h"
#include "tables/table.h"

namespace {

using namespace sulka;

double Seconds(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void TouchRow(Table& t, double& sum) {
  for (int i = 0; i < t.FieldCount(); ++i) {
    const Field& f = t.FieldAt(i);
    sum += double(f.AsString().size());
  }
}

// The reader's walk through the linked tables, every value read as text,
// no records.
double EngineWalk(TOvr98& dm, double& sum) {
  const auto start = std::chrono::steady_clock::now();
  Table* stand[] = {dm.TB_POR_POZN, dm.TB_PREKRYV1, dm.Tb_ZvlSt, dm.Tb_BZL, dm.Tb_jine, dm.Tb_OST};
  for (dm.TB_ODD->First(); !dm.TB_ODD->Eof(); dm.TB_ODD->Next()) {
    TouchRow(*dm.TB_ODD, sum);
    for (dm.TB_DL->First(); !dm.TB_DL->Eof(); dm.TB_DL->Next()) {
      TouchRow(*dm.TB_DL, sum);
      for (dm.TB_Porost->First(); !dm.TB_Porost->Eof(); dm.TB_Porost->Next()) {
        TouchRow(*dm.TB_Porost, sum);
        for (Table* t : stand)
          if (t && t->Active())
            for (t->First(); !t->Eof(); t->Next()) TouchRow(*t, sum);
        for (dm.TB_SK->First(); !dm.TB_SK->Eof(); dm.TB_SK->Next()) {
          TouchRow(*dm.TB_SK, sum);
          for (dm.TB_ETAZ->First(); !dm.TB_ETAZ->Eof(); dm.TB_ETAZ->Next()) {
            dm.OmezNavrhyNaEtaz();
            TouchRow(*dm.TB_ETAZ, sum);
            for (Table* v : {dm.TB_Pror, dm.TB_NAVRH, dm.TB_TEZOB, dm.TB_ZAL})
              if (v && v->Active())
                for (v->First(); !v->Eof(); v->Next()) TouchRow(*v, sum);
            for (dm.TB_DR->First(); !dm.TB_DR->Eof(); dm.TB_DR->Next()) {
              TouchRow(*dm.TB_DR, sum);
              if (dm.Tb_Poskoz && dm.Tb_Poskoz->Active())
                for (dm.Tb_Poskoz->First(); !dm.Tb_Poskoz->Eof(); dm.Tb_Poskoz->Next()) TouchRow(*dm.Tb_Poskoz, sum);
            }
          }
        }
      }
    }
  }
  return Seconds(start);
}

// Every row of every record table file through the table engine, each
// table on its own (no master links, file order).
double PlainTables(const std::string& folder, double& sum) {
  const auto start = std::chrono::steady_clock::now();
  for (const KevTable* t : KevDataTables()) {
    const std::string path = KevTablePath(folder, t->File);
    if (!KevTableExists(folder, t->File)) continue;
    Table table;
    table.SetTableName(path);
    table.ReadOnly = true;
    table.Open();
    for (table.First(); !table.Eof(); table.Next()) TouchRow(table, sum);
  }
  return Seconds(start);
}


// What a user waits for: the unit's tables opened, every compartment read,
// the tables closed again. The engine walks beside it are not timed.
void BM_KevReadWholeUnit(benchmark::State& state) {
  ScopedHeadlessServices services;
  const KevSourceFolders& source = LargeKevSource();
  SetInventoryProgramFolder(source.Root());
  double read = 0, opening = 0, closing = 0, first = 0, engine = 0, tables = 0, plain = 0, sum = 0;
  int64_t compartments = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    auto dm = std::make_unique<TOvr98>();
    opening += Seconds(start);
    Owned<TLHC> lhc = MakeOwned<TLHC>();
    dm->TB_LHC->First();
    NactiLHC_DB98(*lhc, *dm);
    for (dm->TB_ODD->First(); !dm->TB_ODD->Eof();) {
      TOddeleni* odd = nullptr;
      NactiOddeleni_DB98(odd, *dm, false);
      Owned<TOddeleni> held(odd);
      ++compartments;
    }
    const double thisRead = Seconds(start);
    read += thisRead;
    if (first == 0) first = thisRead;
    state.PauseTiming();
    engine += EngineWalk(*dm, sum);
    tables += PlainTables(source.Data(), sum);
    plain += PlainPxlibSeconds(source.Data(), KevDataTables(), sum);
    state.ResumeTiming();
    const auto close = std::chrono::steady_clock::now();
    dm.reset();
    closing += Seconds(close);
  }
  SetInventoryProgramFolder("");
  benchmark::DoNotOptimize(sum);
  const double n = double(state.iterations());
  state.counters["compartments"] = double(compartments) / n;
  state.counters["read_s"] = read / n;
  state.counters["first_read_s"] = first;
  state.counters["tables_open_s"] = opening / n;
  state.counters["tables_close_s"] = closing / n;
  state.counters["engine_walk_s"] = engine / n;
  state.counters["tables_no_links_s"] = tables / n;
  state.counters["pxlib_s"] = plain / n;
  state.counters["engine_share"] = engine / read;
}
BENCHMARK(BM_KevReadWholeUnit)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
