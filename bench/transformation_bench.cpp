// Identical points: fitting 1,000 of them and transforming 1,000,000 points
// (together within 0.1 s), and the whole run of a text input as GDAL's
// gdaltransform does it (bench/run-transformation-bench.sh compares the
// two): the points read from text, fitted, a million points read, placed
// and written as text.

#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "core/base/fileio.h"
#include "core/elements/owned.h"
#include "geometry/transformation.h"

namespace sulka {
namespace {

constexpr int kIdenticalPoints = 1000;
constexpr int kPoints = 1000000;

struct Gcp {
  double x, y, X, Y;
};

// A scanned sheet (pixels) onto S-JTSK: turned, scaled, with the
// digitising noise of a few centimetres.
std::vector<Gcp> IdenticalPoints() {
  std::mt19937 random(69);
  std::uniform_real_distribution<double> pixel(0, 20000), noise(-0.03, 0.03);
  std::vector<Gcp> out;
  for (int i = 0; i < kIdenticalPoints; ++i) {
    const double x = pixel(random), y = pixel(random);
    out.push_back({x, y, -745000 + 0.4995 * x + 0.012 * y + noise(random),
                   -1043000 + 0.0119 * x - 0.5003 * y + noise(random)});
  }
  return out;
}

std::vector<double> SourcePoints() {
  std::mt19937 random(70);
  std::uniform_real_distribution<double> pixel(0, 20000);
  std::vector<double> out(2 * kPoints);
  for (double& v : out) v = pixel(random);
  return out;
}

Owned<TTransformation_Afinni2D> Fitted(const std::vector<Gcp>& gcps) {
  Owned<TTransformation_Afinni2D> t = MakeOwned<TTransformation_Afinni2D>();
  auto* table = new TTransformationTable();
  int number = 1;
  for (const Gcp& g : gcps) {
    auto* p = new TIDBod();
    p->Cislo = number++;
    p->zX = g.x;
    p->zY = g.y;
    p->cX = g.X;
    p->cY = g.Y;
    table->SetNextElement(p);
  }
  t->SetTransformationTable(table);
  return t;
}

void BM_TransformationFit1000(benchmark::State& state) {
  const std::vector<Gcp> gcps = IdenticalPoints();
  Owned<TTransformation_Afinni2D> t = Fitted(gcps);
  for (auto _ : state) {
    benchmark::DoNotOptimize(t->ComputeParameters());
    benchmark::DoNotOptimize(t->ComputeResiduals());
  }
  if (t->Error != 0) state.SkipWithError("fit failed");
}
BENCHMARK(BM_TransformationFit1000)->Unit(benchmark::kMillisecond);

void BM_TransformationFitAndApply(benchmark::State& state) {
  const std::vector<Gcp> gcps = IdenticalPoints();
  const std::vector<double> points = SourcePoints();
  std::vector<double> out(points.size());
  for (auto _ : state) {
    Owned<TTransformation_Afinni2D> t = Fitted(gcps);
    for (size_t i = 0; i < points.size(); i += 2) {
      long double X = 0, Y = 0;
      t->TransformXY(points[i], points[i + 1], X, Y);
      out[i] = static_cast<double>(X);
      out[i + 1] = static_cast<double>(Y);
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["points"] = kPoints;
}
BENCHMARK(BM_TransformationFitAndApply)->Unit(benchmark::kMillisecond);

// The whole run the peer makes, over the text files in SULKA_BENCH_DIR
// ("gcps.txt": x y X Y a line, "points.txt": x y a line), written by the
// first run when missing: the identical points read and fitted, every
// point read, placed and written as "X Y 0" to /dev/null.
void WriteInputs(const std::string& dir) {
  std::string gcps;
  for (const Gcp& g : IdenticalPoints()) gcps += fmt::format("{} {} {} {}\n", g.x, g.y, g.X, g.Y);
  ReplaceFileContents(dir + "/gcps.txt", gcps);
  std::string points;
  const std::vector<double> source = SourcePoints();
  for (size_t i = 0; i < source.size(); i += 2) points += fmt::format("{} {}\n", source[i], source[i + 1]);
  ReplaceFileContents(dir + "/points.txt", points);
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The numbers of a text, blanks and line ends between them.
std::vector<double> Numbers(const std::string& text) {
  std::vector<double> out;
  const char* p = text.data();
  const char* end = p + text.size();
  while (p < end) {
    while (p < end && (*p == ' ' || *p == '\n' || *p == '\r' || *p == '\t')) ++p;
    if (p >= end) break;
    double v = 0;
    const auto r = std::from_chars(p, end, v);
    if (r.ec != std::errc()) break;
    out.push_back(v);
    p = r.ptr;
  }
  return out;
}

void BM_TransformationTextRun(benchmark::State& state) {
  const char* env = std::getenv("SULKA_BENCH_DIR");
  const std::string dir = env && *env ? env : "/tmp/sulka-transformation-bench";
  std::filesystem::create_directories(dir);
  if (ReadAll(dir + "/points.txt").empty()) WriteInputs(dir);
  for (auto _ : state) {
    const std::vector<double> g = Numbers(ReadAll(dir + "/gcps.txt"));
    std::vector<Gcp> gcps;
    for (size_t i = 0; i + 3 < g.size(); i += 4) gcps.push_back({g[i], g[i + 1], g[i + 2], g[i + 3]});
    Owned<TTransformation_Afinni2D> t = Fitted(gcps);
    FILE* out = std::fopen("/dev/null", "w");
    fmt::memory_buffer buffer;
    std::string text = ReadAll(dir + "/points.txt");
    const std::vector<double> points = Numbers(text);
    for (size_t i = 0; i + 1 < points.size(); i += 2) {
      long double X = 0, Y = 0;
      t->TransformXY(points[i], points[i + 1], X, Y);
      fmt::format_to(std::back_inserter(buffer), "{} {} 0\n", static_cast<double>(X), static_cast<double>(Y));
      if (buffer.size() > (1 << 16)) {
        std::fwrite(buffer.data(), 1, buffer.size(), out);
        buffer.clear();
      }
    }
    std::fwrite(buffer.data(), 1, buffer.size(), out);
    std::fclose(out);
  }
}
BENCHMARK(BM_TransformationTextRun)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace sulka
