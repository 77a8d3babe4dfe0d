// Line generalisation of contour lines: 1,000 closed contours of 1,000
// vertices each (1,000,000 vertices), ten round each of a hundred hills,
// wavy and with a digitiser's jitter of a few centimetres, at model
// coordinates of the S-JTSK range; thinned in place at tolerances of 0.5
// and 5 m. The figure is the tool's own processor time. After each run
// the bench checks outside the timing that every dropped vertex lies
// within the tolerance of the line through the chord that replaced it, and
// counts the vertices kept.
//
// With SULKA_BENCH_DIR set, the contours are written there as
// "contours.wkt" (one LINESTRING a line, millimetre coordinates) for the
// peer, and the thinned lines of each tolerance as "sulka-<tolerance>.wkt"
// (run-generalize.sh).

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "checks/layers/generalize.h"
#include "exchange/block/blockelements.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"
#include "toolworld_fixture.h"

namespace sulka {
namespace {

constexpr int kHills = 100, kRings = 10, kVertices = 1000;

double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// A small generator of its own: the same contours on every machine.
struct Lcg {
  uint64_t s = 0x2545F4914F6CDD1DULL;
  double Next() {  // in [0, 1)
    s = s * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<double>(s >> 11) * (1.0 / 9007199254740992.0);
  }
};

// The contours as millimetre integers: the doubles the tool gets (mm /
// 1000) are the ones the peer reads from the decimal text.
struct Contours {
  std::vector<std::vector<std::pair<int64_t, int64_t>>> rings;
  Contours() {
    Lcg rnd;
    rings.reserve(kHills * kRings);
    for (int h = 0; h < kHills; ++h) {
      const double cx = -720000.0 + (h % 10) * 1500.0 + rnd.Next() * 200;
      const double cy = -1050000.0 + (h / 10) * 1500.0 + rnd.Next() * 200;
      const double p1 = rnd.Next() * 6.28, p2 = rnd.Next() * 6.28, p3 = rnd.Next() * 6.28;
      for (int k = 0; k < kRings; ++k) {
        const double radius = 60.0 + k * 60.0;
        std::vector<std::pair<int64_t, int64_t>> ring;
        ring.reserve(kVertices);
        for (int i = 0; i < kVertices - 1; ++i) {
          const double t = 2 * M_PI * i / (kVertices - 1);
          const double r = radius * (1 + 0.15 * std::sin(3 * t + p1) + 0.07 * std::sin(7 * t + p2 + k * 0.3) +
                                     0.02 * std::sin(23 * t + p3)) +
                           (rnd.Next() - 0.5) * 0.1;
          ring.emplace_back(std::llround((cx + r * std::cos(t)) * 1000), std::llround((cy + r * std::sin(t)) * 1000));
        }
        ring.push_back(ring.front());
        rings.push_back(std::move(ring));
      }
    }
  }
};

const Contours& SharedContours() {
  static const Contours c;
  return c;
}

std::string Mm(int64_t v) { return fmt::format("{}{}.{:03d}", v < 0 ? "-" : "", std::llabs(v) / 1000, std::llabs(v) % 1000); }

void WriteContours(const Contours& c) {
  const char* dir = std::getenv("SULKA_BENCH_DIR");
  if (!dir || !*dir) return;
  std::ofstream out(std::string(dir) + "/contours.wkt");
  for (const auto& ring : c.rings) {
    std::string s = "LINESTRING (";
    for (size_t i = 0; i < ring.size(); ++i) s += (i ? ", " : "") + Mm(ring[i].first) + " " + Mm(ring[i].second);
    out << s << ")\n";
  }
}

TPolyLineCollection* Layer(TEntity* holder, const Contours& c) {
  auto* layer = new TPolyLineCollection();
  holder->SetNextElement(layer);
  for (const auto& ring : c.rings) {
    auto* line = new TPolyLineElement();
    for (const auto& [x, y] : ring) line->AddXY(static_cast<double>(x) / 1000, static_cast<double>(y) / 1000);
    line->RecalculateBoundsFromCoords();
    auto* f = new TMavelLineElement();
    f->SetGeometry(line);
    f->Barva = 6;
    layer->SetNextElement(f);
  }
  layer->ExtendByChildren();
  return layer;
}

// The kept vertices a subsequence of the original, the ends kept, and every
// dropped vertex within the tolerance of the line through the kept ones
// around it. Answers the number of faults; the largest distance found.
int CheckThinned(const Contours& c, TEntity* layer, double tolerance, double& worst, int64_t& kept) {
  int faults = 0;
  worst = 0;
  kept = 0;
  for (size_t n = 0; n < c.rings.size(); ++n) {
    const auto& ring = c.rings[n];
    auto* f = layer->GetElement(static_cast<int>(n))->As<TGeometryElement>();
    auto* line = f->GetGeometry()->As<TPolyLineElement>();
    const auto pts = line->Points();
    kept += static_cast<int64_t>(pts.size());
    auto at = [&](size_t i) {
      return TPointRec{static_cast<double>(ring[i].first) / 1000, static_cast<double>(ring[i].second) / 1000};
    };
    size_t i = 0;
    if (pts.empty() || pts.front().X != at(0).X || pts.front().Y != at(0).Y) {
      ++faults;
      continue;
    }
    for (size_t k = 1; k < pts.size(); ++k) {
      size_t j = i + 1;
      while (j < ring.size() && (at(j).X != pts[k].X || at(j).Y != pts[k].Y)) ++j;
      if (j == ring.size()) {
        ++faults;
        break;
      }
      const TPointRec a = at(i), b = at(j);
      const double dx = b.X - a.X, dy = b.Y - a.Y, len = std::hypot(dx, dy);
      for (size_t m = i + 1; m < j; ++m) {
        const TPointRec q = at(m);
        const double d = len > 0 ? std::fabs((q.X - a.X) * dy - (q.Y - a.Y) * dx) / len : std::hypot(q.X - a.X, q.Y - a.Y);
        worst = std::max(worst, d);
        if (d > tolerance * (1 + 1e-12)) ++faults;
      }
      i = j;
    }
    if (i != ring.size() - 1) ++faults;
  }
  return faults;
}

void WriteThinned(TEntity* layer, double tolerance) {
  const char* dir = std::getenv("SULKA_BENCH_DIR");
  if (!dir || !*dir) return;
  std::ofstream out(fmt::format("{}/sulka-{:g}.wkt", dir, tolerance));
  for (TElement* e : layer->Children()) {
    auto* line = e->As<TGeometryElement>()->GetGeometry()->As<TPolyLineElement>();
    std::string s = "LINESTRING (";
    bool first = true;
    for (const TPointRec& p : line->Points()) {
      s += fmt::format("{}{} {}", first ? "" : ", ", Mm(std::llround(p.X * 1000)), Mm(std::llround(p.Y * 1000)));
      first = false;
    }
    out << s << ")\n";
  }
}

void BM_GeneralizeContours(benchmark::State& state) {
  const Contours& c = SharedContours();
  const double tolerance = static_cast<double>(state.range(0)) / 10;
  ToolWorld w;
  WriteContours(c);
  auto* tool = new TGeneralizeLines();
  tool->Tolerance = tolerance;
  w.holder->SetNextElement(tool);
  int64_t kept = 0;
  double worst = 0;
  for (auto _ : state) {
    state.PauseTiming();
    TPolyLineCollection* layer = Layer(w.holder, c);
    tool->SetInput(layer);
    state.ResumeTiming();
    const double t0 = ThreadSeconds();
    tool->DoIt();
    state.SetIterationTime(ThreadSeconds() - t0);
    state.PauseTiming();
    if (const int faults = CheckThinned(c, layer, tolerance, worst, kept)) {
      state.SkipWithError(fmt::format("{} vertices dropped beyond the tolerance or lines broken", faults).c_str());
      break;
    }
    WriteThinned(layer, tolerance);
    tool->SetInput(nullptr);
    w.holder->FreeElement(layer);
    w.services.pump.ProcessMessages();
    state.ResumeTiming();
  }
  const double total = static_cast<double>(kHills) * kRings * kVertices;
  state.counters["vertices"] = total;
  state.counters["kept"] = static_cast<double>(kept);
  state.counters["reduction_pct"] = 100.0 * (1 - static_cast<double>(kept) / total);
  state.counters["worst_m"] = worst;
}
BENCHMARK(BM_GeneralizeContours)->Arg(5)->Arg(50)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

}  // namespace
}  // namespace sulka
