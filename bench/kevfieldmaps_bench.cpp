// The field maps' generic copy over the species table of the large unit
// (60,000 rows): every plain column of DREVINA.DB and its colour columns
// read into a species record, against the same rows only read from the
// table, so the share of the copy in reading a unit shows.

#include <benchmark/benchmark.h>

#include <vector>

#include "core/elements/owned.h"
#include "forestdata/inventory/kev98/fieldmaps.h"
#include "forestdata/inventory/kev98/schema.h"
#include "forestdata/records/model/records.h"
#include "support/forestinventory/kevunit.h"
#include "support/platform/headlessservices.h"
#include "tables/field.h"
#include "tables/table.h"

namespace {

using namespace sulka;

const KevSourceFolders& SpeciesSource() {
  static KevSourceFolders folders;
  static const bool written = [] {
    WriteKevUnit(folders.Data(), folders.Phs(), LargeKevUnitShape());
    return true;
  }();
  (void)written;
  return folders;
}

struct Bound {
  const KevFieldEntry* Entry = nullptr;
  const KevColourPair* Colour = nullptr;
  Field* Column = nullptr;
};

std::vector<Bound> Bind(const KevFieldMap& map, Table& table) {
  std::vector<Bound> out;
  for (const KevFieldEntry& e : map.Entries)
    if (KevIsPlainEntry(e) && e.Read != KevConv::None)
      if (Field* f = table.FindField(e.Column)) out.push_back({&e, nullptr, f});
  for (const KevColourPair& p : map.Colours)
    if (Field* f = table.FindField(p.Column)) out.push_back({nullptr, &p, f});
  return out;
}

void BM_KevSpeciesRowsThroughTheMap(benchmark::State& state) {
  ScopedHeadlessServices services;
  const KevSourceFolders& source = SpeciesSource();
  const KevFieldMap& map = *FindKevFieldMap("DREVINA.DB");
  int64_t rows = 0;
  for (auto _ : state) {
    Table table;
    table.SetDatabaseName(source.Data());
    table.SetTableName("DREVINA.DB");
    table.Open();
    const std::vector<Bound> bound = Bind(map, table);
    for (table.First(); !table.Eof(); table.Next()) {
      Owned<TDrevina> species = MakeOwned<TDrevina>();
      species->EnsureVlastnostiMN();
      for (const Bound& b : bound) {
        if (b.Entry) KevReadEntry(*b.Entry, *b.Column, *species);
        else if (state.range(0)) KevReadColour(*b.Colour, *b.Column, *species);
      }
      ++rows;
    }
  }
  state.counters["rows"] = double(rows) / double(state.iterations());
}
// Argument 1: the colour columns too; 0: the data columns only.
BENCHMARK(BM_KevSpeciesRowsThroughTheMap)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// The same rows and columns only read from the table.
void BM_KevSpeciesRowsTableOnly(benchmark::State& state) {
  ScopedHeadlessServices services;
  const KevSourceFolders& source = SpeciesSource();
  const KevFieldMap& map = *FindKevFieldMap("DREVINA.DB");
  int64_t sum = 0;
  for (auto _ : state) {
    Table table;
    table.SetDatabaseName(source.Data());
    table.SetTableName("DREVINA.DB");
    table.Open();
    const std::vector<Bound> bound = Bind(map, table);
    for (table.First(); !table.Eof(); table.Next())
      for (const Bound& b : bound) sum += int64_t(b.Column->AsString().size());
  }
  benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_KevSpeciesRowsTableOnly)->Unit(benchmark::kMillisecond);

}  // namespace
