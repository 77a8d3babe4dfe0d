// The code-text look-up that grids and rules call for every cell: a
// 13,000-row cadastral code table (six-digit codes and names), keys asked
// in random order, found and not found, letter case ignored as every
// caller asks.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "forestdata/codelists/codes/ciselnik.h"
#include "tables/field.h"
#include "tables/table.h"

namespace {

namespace fs = std::filesystem;
using namespace sulka;

// Times LookupCodeText on a table that is created in the temporary folder at first use and then
// shared by the found and not-found runs. Each run fetches the table and draws its keys before the
// timed loop, so neither is measured. The loop then cycles through those keys.
constexpr int kRows = 13000;

Table& Cadastre() {
  static Table* table = [] {
    // The process id in the name keeps benchmarks running at once from writing the same table.
    const fs::path folder = fs::temp_directory_path() / fmt::format("sulka-codelists-bench-{}", ::getpid());
    fs::create_directories(folder);
    auto* t = new Table();
    t->SetTableName((folder / "KU6.DB").string());
    t->CreateTable({{"KOD", FieldType::String, 6}, {"POPIS", FieldType::String, 40}, {"ORP", FieldType::String, 6}},
                   {"KOD"});
    t->Open();
    for (int r = 0; r < kRows; ++r) {
      t->Append();
      // Codes step by 7, from 600000 to 690993 in the last row, so all fit the six-character key.
      t->FieldByName("KOD").SetAsString(fmt::format("{}", 600000 + r * 7));
      t->FieldByName("POPIS").SetAsString(fmt::format("Katastrální území č. {}", r));
      t->FieldByName("ORP").SetAsString(fmt::format("{}", 1000 + r % 200));
      t->Post();
    }
    t->First();
    return t;
  }();
  return *table;
}

// Adding 1 falls between two codes: row 2 gives 600014 when found, 600015 when not. The fixed seed
// draws the same rows for both.
std::vector<std::string> Keys(bool found) {
  std::mt19937 rng(42);
  std::uniform_int_distribution<int> row(0, kRows - 1);
  std::vector<std::string> keys;
  for (int i = 0; i < 4096; ++i) keys.push_back(fmt::format("{}", 600000 + row(rng) * 7 + (found ? 0 : 1)));
  return keys;
}

void BM_LookupCodeText(benchmark::State& state) {
  Table& t = Cadastre();
  const std::vector<std::string> keys = Keys(state.range(0) != 0);
  std::string text;
  size_t i = 0;
  for (auto _ : state) {
    // The mask wraps the index without a division and relies on Keys returning exactly 4096
    // entries.
    LookupCodeText(&t, "KOD", keys[i++ & 4095], "POPIS", false, text);
    benchmark::DoNotOptimize(text);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LookupCodeText)->Arg(1)->Arg(0)->ArgName("found");

}  // namespace
