// The workbook model written as .xlsx and read back: 200,000 rows of 12
// columns as the parcel lists fill them (texts, integers, areas with the
// formats "0.0000" and "0.00", shares with "0.0%", a bold column). The
// write is timed from an empty workbook to the file on disk, the read from
// the file to the cells in memory. bench/run-workbook-bench.sh sets
// python3-xlsxwriter writing the same cells, and xlsx2csv reading the file,
// beside them.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <fmt/format.h>

#include "forestdata/codelists/util/workbook.h"
#include "forestdata/codelists/util/xlsxreader.h"

namespace sulka {
namespace {

constexpr int kRows = 200'000;

std::string WorkbookBenchFile() {
  const char* env = std::getenv("SULKA_BENCH_DIR");
  const std::string folder = env ? env : "/tmp/sulka-workbook-bench";
  std::filesystem::create_directories(folder);
  return folder + "/soupis.xlsx";
}

// The cells of row r (1-based); the same in tests/../run-workbook-bench.sh's peer.
void FillRow(TWorksheet& s, int r) {
  const int k = r - 1;
  s.SetNumber(r, 1, 600000 + k / 1000);
  s.SetText(r, 2, fmt::format("Katastrální území {}", k / 1000));
  s.SetText(r, 3, fmt::format("{}/{}", k % 5000, k % 7));
  s.SetNumber(r, 4, (k % 9973) * 0.0137);
  s.At(r, 4).format.numberFormat = "0.0000";
  s.SetNumber(r, 5, (k % 9973) * 0.0137 + 0.005);
  s.At(r, 5).format.numberFormat = "0.00";
  s.SetText(r, 6, fmt::format("Novák Jiří {}", k % 3001));
  s.SetNumber(r, 7, k % 3001);
  s.SetText(r, 8, k % 3 ? "č." : "čp.");
  s.SetText(r, 9, fmt::format("{} a,{} b", k % 120, k % 97));
  s.SetNumber(r, 10, (k % 1000) / 1000.0);
  s.At(r, 10).format.numberFormat = "0.0%";
  s.SetText(r, 11, fmt::format("{}A{}", k % 120, k % 9));
  s.At(r, 11).format.bold = true;
  s.SetNumber(r, 12, k * 0.5);
}

void BM_WorkbookWrite(benchmark::State& state) {
  const std::string path = WorkbookBenchFile();
  for (auto _ : state) {
    TWorkbook wb;
    TWorksheet& s = wb.AddWorksheet("Soupis parcel");
    for (int r = 1; r <= kRows; ++r) FillRow(s, r);
    wb.SaveXlsx(path);
  }
  state.counters["cells"] = kRows * 12.0;
  state.counters["MB"] = std::filesystem::file_size(path) / 1e6;
}
BENCHMARK(BM_WorkbookWrite)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->UseRealTime();

void BM_WorkbookRead(benchmark::State& state) {
  const std::string path = WorkbookBenchFile();
  if (!std::filesystem::exists(path)) {
    TWorkbook wb;
    TWorksheet& s = wb.AddWorksheet("Soupis parcel");
    for (int r = 1; r <= kRows; ++r) FillRow(s, r);
    wb.SaveXlsx(path);
  }
  size_t cells = 0;
  for (auto _ : state) {
    auto wb = ReadXlsxWorkbook(path);
    cells = wb->WorksheetAt(0).Cells().size();
  }
  if (cells != kRows * 12u) state.SkipWithError("cells lost");
  state.counters["cells"] = static_cast<double>(cells);
}
BENCHMARK(BM_WorkbookRead)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->UseRealTime();

}  // namespace
}  // namespace sulka
