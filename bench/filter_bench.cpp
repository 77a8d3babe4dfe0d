// The condition filter over a shapefile layer of 50,000 points with three
// attributes and a grid of 200 rows × 3 columns: the condition built and
// compiled (aim: 50 ms or less) and the filtered layer built through the
// dialog (aim: 1 s or less). run-filter-bench.sh times ogr2ogr -where with
// the same condition on the same file beside it (aim: ratio 1.0 or less).
// The files go to SULKA_BENCH_DIR (or a folder of this process), with the
// condition in ogr2ogr's words in where.txt.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "app/registerall.h"
#include "bench/benchfolder.h"
#include "core/elements/owned.h"
#include "core/tools/world.h"
#include "script/condcompiler.h"
#include "shell/conditionfilter.h"
#include "support/platform/headlessservices.h"
#include "ui/widgets.h"

namespace sulka {
namespace {

constexpr int kFeatures = 50000;
constexpr int kRows = 200;
const std::vector<std::string> kColumns{"KOD", "DRUH", "ROK"};

std::string Folder() {
  const char* env = std::getenv("SULKA_BENCH_DIR");
  return env ? std::string(env) : BenchFolder("filter");
}

void Put32Big(std::string& s, uint32_t v) {
  for (int i = 3; i >= 0; --i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void Put32(std::string& s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void PutDouble(std::string& s, double d) {
  uint64_t bits = 0;
  static_assert(sizeof bits == sizeof d);
  std::memcpy(&bits, &d, sizeof d);
  for (int i = 0; i < 8; ++i) s.push_back(static_cast<char>((bits >> (8 * i)) & 0xFF));
}

// Feature i: KOD i % 1000, DRUH "D" + i % 7, ROK 1900 + i % 100, a point
// on a grid.
struct Feature {
  int kod;
  std::string druh;
  int rok;
};
Feature FeatureAt(int i) { return {i % 1000, "D" + std::to_string(i % 7), 1900 + i % 100}; }

// The shapefile "body": points, with its index and table.
void WriteShapefile(const std::string& dir) {
  constexpr uint32_t kRecord = 28;  // 8 header + 20 content bytes
  auto header = [](uint32_t words) {
    std::string h;
    Put32Big(h, 9994);
    for (int i = 0; i < 5; ++i) Put32Big(h, 0);
    Put32Big(h, words);
    Put32(h, 1000);
    Put32(h, 1);  // points
    for (double d : {0.0, 0.0, 2500.0, 2000.0, 0.0, 0.0, 0.0, 0.0}) PutDouble(h, d);
    return h;
  };
  std::string shp = header((100 + kFeatures * kRecord) / 2), shx = header((100 + kFeatures * 8) / 2);
  for (int i = 0; i < kFeatures; ++i) {
    Put32Big(shx, (100 + static_cast<uint32_t>(i) * kRecord) / 2);
    Put32Big(shx, 10);
    Put32Big(shp, static_cast<uint32_t>(i + 1));
    Put32Big(shp, 10);
    Put32(shp, 1);
    PutDouble(shp, (i % 250) * 10.0);
    PutDouble(shp, (i / 250) * 10.0);
  }
  std::ofstream(dir + "/body.shp", std::ios::binary) << shp;
  std::ofstream(dir + "/body.shx", std::ios::binary) << shx;
  // dBASE III: KOD N(6), DRUH C(10), ROK N(4).
  struct Field {
    const char* name;
    char type;
    uint8_t length;
  };
  const Field fields[] = {{"KOD", 'N', 6}, {"DRUH", 'C', 10}, {"ROK", 'N', 4}};
  const uint16_t headerSize = 32 + 32 * 3 + 1, recordSize = 1 + 6 + 10 + 4;
  std::string dbf;
  dbf.push_back(3);
  dbf += std::string("\x7E\x0C\x0F", 3);
  Put32(dbf, kFeatures);
  dbf.push_back(static_cast<char>(headerSize & 0xFF));
  dbf.push_back(static_cast<char>(headerSize >> 8));
  dbf.push_back(static_cast<char>(recordSize & 0xFF));
  dbf.push_back(static_cast<char>(recordSize >> 8));
  dbf += std::string(20, '\0');
  for (const Field& f : fields) {
    std::string name(f.name);
    name.resize(11, '\0');
    dbf += name;
    dbf.push_back(f.type);
    dbf += std::string(4, '\0');
    dbf.push_back(static_cast<char>(f.length));
    dbf += std::string(15, '\0');
  }
  dbf.push_back(0x0D);
  for (int i = 0; i < kFeatures; ++i) {
    const Feature f = FeatureAt(i);
    dbf.push_back(' ');
    dbf += fmt::format("{:>6}{:<10}{:>4}", f.kod, f.druh, f.rok);
  }
  dbf.push_back(0x1A);
  std::ofstream(dir + "/body.dbf", std::ios::binary) << dbf;
}

// The grid's rows: every fifth code with the kind and year it has.
std::vector<std::vector<std::string>> Rows() {
  std::vector<std::vector<std::string>> rows;
  for (int r = 0; r < kRows; ++r) {
    const Feature f = FeatureAt(r * 5);
    rows.push_back({std::to_string(f.kod), f.druh, std::to_string(f.rok)});
  }
  return rows;
}

void WriteWhere(const std::string& dir) {
  std::string where;
  for (const auto& row : Rows()) {
    if (!where.empty()) where += " OR ";
    where += fmt::format("(KOD={} AND DRUH='{}' AND ROK={})", row[0], row[1], row[2]);
  }
  std::ofstream(dir + "/where.txt") << where;
}

struct FilterFiles {
  std::string dir;
  FilterFiles() : dir(Folder()) {
    RegisterAllClasses();
    WriteShapefile(dir);
    WriteWhere(dir);
  }
};
FilterFiles& Files() {
  static FilterFiles files;
  return files;
}

void BM_FilterConditionBuiltAndCompiled(benchmark::State& state) {
  ScopedHeadlessServices services;
  Files();
  const auto rows = Rows();
  size_t length = 0;
  for (auto _ : state) {
    const std::string option = BuildFilterCondition(kColumns, rows);
    const std::string text = option.substr(option.find('=') + 1);
    Owned<TCondition> condition = CompileCondition(text);
    benchmark::DoNotOptimize(condition.get());
    length = text.size();
  }
  state.counters["condition_chars"] = static_cast<double>(length);
}
BENCHMARK(BM_FilterConditionBuiltAndCompiled)->Unit(benchmark::kMillisecond);

// The dialog's OK with the grid filled: the condition, the model script,
// the filtered layer read from the shapefile and put into the data.
void BM_FilterLayerBuilt(benchmark::State& state) {
  ScopedHeadlessServices services;
  ScopedDialogDriver driver;
  FilterFiles& files = Files();
  TConditionFilterDialog::SetStateFileForTests(files.dir + "/ConditionFilter.fnr");
  auto* world = new TWorld();
  auto* data = new TOwnerEntity();
  data->SetName("DATA");
  world->GetObjectModel()->SetNextElement(data);
  std::vector<std::string> items;
  for (const auto& row : Rows()) items.push_back(row[0] + "\t" + row[1] + "\t" + row[2]);
  for (auto _ : state) {
    Owned<TConditionFilterDialog> dialog(new TConditionFilterDialog());
    dialog->FilterProperties = "KOD, DRUH, ROK";
    dialog->DataDirectory = files.dir + "/";
    dialog->LayerDescription = "ARE=body.shp";
    dialog->SetInput(data);
    driver->Queue().Expect("ConditionFilterForm").Do([&items](IForm& f) {
      IControl* grid = f.FindControl("SG");
      std::vector<std::string> all = grid->Items();
      all.resize(1);
      all.insert(all.end(), items.begin(), items.end());
      grid->SetItems(all);
    });
    dialog->DoIt();
    state.PauseTiming();
    if (!dialog->GetData()) state.SkipWithError("no filtered layer");
    data->FreeAll();
    state.ResumeTiming();
  }
  state.counters["features"] = kFeatures;
  TConditionFilterDialog::SetStateFileForTests("");
  world->Free();
}
BENCHMARK(BM_FilterLayerBuilt)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace sulka
