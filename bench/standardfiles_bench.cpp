// Reading a national-standard stand file of 60,000 rows with 40 fields:
// whole rows, and only up to the compartment number as the compartment
// index does.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "forestdata/inventory/older/standardfiles.h"
#include "support/platform/headlessservices.h"

namespace {

using namespace sulka;

constexpr int kRows = 60000;
constexpr int kFields = 40;

// The file is written on the first call and shared by both benchmarks; the process id in its name
// keeps concurrent runs apart.
const std::string& LargeStandFile() {
  static const std::string path = [] {
    // Static so that the captureless exit handler below can name it; the handler is registered
    // after it is constructed, so it runs before its destruction.
    static const std::filesystem::path p =
        std::filesystem::temp_directory_path() / ("sulka-bench-pp-" + std::to_string(::getpid()) + ".FST");
    std::ofstream out(p, std::ios::binary);
    out << ";\r\n|\r\n" << kFields << "\r\nODD\r\nDIL\r\nPOR\r\nPSK\r\n";
    // The four names above fill columns 0 to 3, so columns 4 to 39 take entries 34 to 69 of the
    // table.
    for (int f = 4; f < kFields; ++f) out << kStandardFields[f + 30] << "\r\n";
    out << kRows << "\r\n";
    for (int r = 0; r < kRows; ++r) {
      // 1,200 rows share each first value, so it runs from 1 to 50 over the 60,000 rows.
      out << 1 + r / 1200 << ";A;1;" << r % 9 << "a";
      for (int f = 4; f < kFields; ++f) out << ";" << (f % 5 == 0 ? "\xA7\x9F\x96" : "123,45");
      out << "\r\n";
    }
    std::atexit([] { std::filesystem::remove(p); });
    return p.string();
  }();
  return path;
}

void ReadRows(benchmark::State& state, bool onlyToOdd) {
  ScopedHeadlessServices services;
  const std::string& path = LargeStandFile();
  for (auto _ : state) {
    Owned<TPrenasecZeStandarduData> reader = TPrenasecZeStandarduData::Create(path);
    reader->cistJenPoODD = onlyToOdd;
    int64_t sum = 0;
    while (true) {
      reader->NextRecord();
      // The end shows only after a read has been tried, so test it before using the record.
      if (reader->GetKonec()) break;
      sum += reader->GetCisloOddeleni();
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_StandardFileWholeRows(benchmark::State& state) { ReadRows(state, false); }
void BM_StandardFileUpToOdd(benchmark::State& state) { ReadRows(state, true); }

}  // namespace

BENCHMARK(BM_StandardFileWholeRows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StandardFileUpToOdd)->Unit(benchmark::kMillisecond);
