// Appending the tree rows (DREVINA) of a whole Kev 98 unit to a Paradox table:
// 100,000 rows of the DREVINA layout posted one by one and written
// once, and the same in 50 folder transactions of 2,000 rows each (the way
// the Kev writer commits one compartment at a time).

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include <fmt/format.h>

#include "benchfolder.h"
#include "forestdata/inventory/kev98/kevtables.h"
#include "forestdata/inventory/kev98/schema.h"
#include "tables/database.h"
#include "tables/field.h"
#include "tables/table.h"

namespace {

namespace fs = std::filesystem;
using namespace sulka;

constexpr int kRows = 100000;

std::string Folder() {
  static const std::string folder = BenchFolder("tablewrite-bench");
  return folder;
}

// Every field of the row set from its row number, as a writer would.
void FillRow(Table& t, int r) {
  for (int i = 0; i < t.FieldCount(); ++i) {
    Field& f = t.FieldAt(i);
    switch (f.DataType()) {
      case FieldType::String:
        f.SetAsString(fmt::format("{}", (r * 7 + i) % 1000).substr(0, size_t(std::max(1, f.Size()))));
        break;
      case FieldType::SmallInt: f.SetAsInteger((r + i) % 100); break;
      case FieldType::Integer:
      case FieldType::AutoInc: f.SetAsInteger(r + 1); break;
      case FieldType::Float:
      case FieldType::Currency: f.SetAsFloat(r * 0.25 + i); break;
      case FieldType::Boolean: f.SetAsBoolean((r + i) % 2 == 0); break;
      default: break;
    }
  }
}

// A connection over a fresh folder with an empty DREVINA table.
struct Setup {
  Database db{"BENCHDB"};
  Table table;
  explicit Setup(int round) {
    const std::string folder = Folder() + fmt::format("/r{}", round);
    fs::remove_all(folder);
    fs::create_directories(folder);
    const KevTable* drevina = FindKevTable("DREVINA.DB");
    CreateKevTable(folder, *drevina);
    db.Params().push_back("PATH=" + folder);
    db.Connect();
    table.SetDatabaseName("BENCHDB");
    table.SetTableName("DREVINA.DB");
    table.Open();
  }
};

void BM_AppendOneFlush(benchmark::State& state) {
  int round = 0;
  double flush = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto s = std::make_unique<Setup>(round++);
    state.ResumeTiming();
    for (int r = 0; r < kRows; ++r) {
      s->table.Append();
      FillRow(s->table, r);
      s->table.Post();
    }
    const auto start = std::chrono::steady_clock::now();
    s->table.FlushBuffers();
    flush += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Freeing the rows is not the write's cost.
    state.PauseTiming();
    s.reset();
    state.ResumeTiming();
  }
  state.counters["rows"] = kRows;
  state.counters["flush_s"] = flush / double(state.iterations());
}
BENCHMARK(BM_AppendOneFlush)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_AppendInTransactions(benchmark::State& state) {
  constexpr int kTransactions = 50;
  int round = 100;
  for (auto _ : state) {
    state.PauseTiming();
    auto s = std::make_unique<Setup>(round++);
    state.ResumeTiming();
    int r = 0;
    for (int c = 0; c < kTransactions; ++c) {
      s->db.StartTransaction();
      for (int i = 0; i < kRows / kTransactions; ++i, ++r) {
        s->table.Append();
        FillRow(s->table, r);
        s->table.Post();
      }
      s->db.Commit();
    }
    state.PauseTiming();
    s.reset();
    state.ResumeTiming();
  }
  state.counters["rows"] = kRows;
}
BENCHMARK(BM_AppendInTransactions)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

namespace {

// dBASE tables write the whole file at every post: appending n rows costs
// n files of up to n rows.
void BM_DbaseAppend(benchmark::State& state) {
  const int rows = int(state.range(0));
  int round = 200;
  for (auto _ : state) {
    state.PauseTiming();
    const std::string path = Folder() + fmt::format("/d{}.DBF", round++);
    FieldDefs defs = {{"ID", FieldType::Integer, 8}};
    for (int i = 1; i <= 5; ++i) defs.push_back({fmt::format("TEXT{}", i), FieldType::String, 20});
    for (int i = 1; i <= 5; ++i) defs.push_back({fmt::format("HODN{}", i), FieldType::Float, 12, 2});
    auto t = std::make_unique<Table>();
    t->SetTableName(path);
    t->CreateTable(defs);
    t->Open();
    state.ResumeTiming();
    for (int r = 0; r < rows; ++r) {
      t->Append();
      FillRow(*t, r);
      t->Post();
    }
    t->Close();
    state.PauseTiming();
    t.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_DbaseAppend)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
