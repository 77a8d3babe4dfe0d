// Hatching figures: 100,000 areas of the default kinds of hatch (straight,
// diagonal, crossed, dashed, with and without a background) drawn into a
// 4000 x 3000 picture by the scan-line engine. With SULKA_BENCH_SHAPES=<folder>
// the picture is saved there as sulka_hatched.png.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "core/base/text.h"
#include "core/registration.h"
#include "geometry/geometryclasses.h"
#include "geometry/qt/qtcanvas.h"
#include "geometry/registration.h"
#include "platform/ui.h"
#include "render/drawing/areasymbols.h"
#include "render/drawing/bitmapdevice.h"
#include "render/registration.h"
#include "support/platform/headlessservices.h"

namespace sulka {
namespace {

// Builds one fixed set of areas, writes a symbol library to a temporary file, and times the
// hatching of the whole set through that library on a bitmap device. Class registration and the
// areas are kept for the process, while the device is made anew for each call of the benchmark.
// Pictures are saved after the timed loop, so encoding them does not count.
constexpr int kAreas = 100'000;
constexpr double kMinX = -750000, kMinY = -1050000, kWidth = 12000, kHeight = 9000;

// The KOD values must stay 1001 to 1004, as the timed loop computes them. Each [END] closes the
// innermost open block: 1003 closes its first [VRSTVASRAF] with two, then opens a second one.
const char* const kSymbols =
    "[PLOSNAZNACKA]\nKOD=1001\n[VRSTVASRAF]\nUHEL=0\n[SRAFA]\nSIRKA=0.2\nVZDALENOST=1\n[END]\n[END]\n[END]\n"
    "[PLOSNAZNACKA]\nKOD=1002\n[VRSTVASRAF]\nUHEL=45\n[SRAFA]\nSIRKA=0.2\nVZDALENOST=1.2\n[END]\n[END]\n[END]\n"
    "[PLOSNAZNACKA]\nKOD=1003\n[VRSTVASRAF]\nUHEL=45\n[SRAFA]\nSIRKA=0.15\nVZDALENOST=1.5\n[END]\n[END]\n"
    "[VRSTVASRAF]\nUHEL=135\n[SRAFA]\nSIRKA=0.15\nVZDALENOST=1.5\n[END]\n[END]\n[END]\n"
    "[PLOSNAZNACKA]\nKOD=1004\nPODKLAD=-26550\n[VRSTVASRAF]\nUHEL=90\n[SRAFA]\nSIRKA=0.15\nVZDALENOST=1.2\n"
    "D1=0.5\nDELKAVZORU=1\nD2=0.5\n[END]\n[END]\n[END]\n";

void Register() {
  // The library may call a benchmark function several times while it settles the iteration count,
  // so registration must run only once.
  static bool done = false;
  if (done) return;
  done = true;
  RegisterCoreClasses();
  RegisterGeometryClasses();
  RegisterRenderClasses();
  Services().Install(QtBitmapServices());
}

// Irregular areas of 8 to 20 vertices, 30 to 150 m across, spread over the
// scene; every tenth has a hole.
std::vector<TAreaElement*>& Areas() {
  static std::vector<TAreaElement*> areas = [] {
    std::vector<TAreaElement*> out;
    // The fixed seed repeats the scene from run to run; reordering the draws below would change
    // it.
    std::mt19937 rng(17);
    std::uniform_real_distribution<double> ux(kMinX, kMinX + kWidth), uy(kMinY, kMinY + kHeight), ur(15, 75),
        uj(0.6, 1.0);
    std::uniform_int_distribution<int> un(8, 20);
    for (int i = 0; i < kAreas; ++i) {
      auto* a = new TAreaElement();
      const double cx = ux(rng), cy = uy(rng), r = ur(rng);
      const int n = un(rng);
      for (int k = 0; k < n; ++k) {
        // Angles only grow and the radius stays between 0.6 r and r, so the outline never crosses
        // itself. With n = 8, k = 2 gives a quarter turn, a vertex straight above the centre.
        const double t = 2 * M_PI * k / n, rr = r * uj(rng);
        a->AddXY(cx + rr * std::cos(t), cy + rr * std::sin(t));
      }
      a->RecalculateBoundsFromCoords();
      out.push_back(a);
    }
    return out;
  }();
  return areas;
}

void BM_HatchedAreas(benchmark::State& state) {
  Register();
  ScopedHeadlessServices services;
  const std::string file = "/tmp/sulka_bench_Srafy.txt";
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // library is given the path.
  std::ofstream(file, std::ios::binary) << kSymbols;
  auto* device = new TBitmapDevice();
  device->SetOwnsBitmap(true);
  device->SetBitmap(CreateBitmap(4000, 3000).release());
  device->GetPage()->SetColor(0xFFFFFF);
  // 12000 x 9000 units on 4000 x 3000 pixels share the 4:3 shape, about 3 units a pixel.
  device->GetProjection()->FitRectToPage({kMinX, kMinY, kMinX + kWidth, kMinY + kHeight}, device->GetPage());
  // Millimetres of the symbols are millimetres of this picture.
  device->GetProjection()->SetVirtualScale(device->GetProjection()->GetScale());
  auto& areas = Areas();
  for (auto _ : state) {
    device->BeginDrawing();
    // Made inside the loop, so its construction and destruction are timed too.
    TPlosneZnacky lib(file, device);
    int i = 0;
    // The codes take turns, 1001 to 1004 and round again, giving each symbol 25,000 areas.
    for (TAreaElement* a : areas) lib.HatchArea(a, 1001 + (i++ % 4), 0x004000);
  }
  if (const char* dir = std::getenv("SULKA_BENCH_SHAPES"))
    if (auto* qt = dynamic_cast<TQtBitmap*>(device->GetBitmap())) {
      qt->Image().save(QString::fromStdString(std::string(dir) + "/sulka_hatched.png"));
      qt->Image().copy(1800, 1300, 500, 350).save(QString::fromStdString(std::string(dir) + "/sulka_hatched_part.png"));
    }
  state.counters["areas"] = kAreas;
  state.counters["areas/s"] = benchmark::Counter(double(kAreas) * state.iterations(), benchmark::Counter::kIsRate);
  // Freed last, since the pictures above are read from its bitmap.
  device->Free();
}
BENCHMARK(BM_HatchedAreas)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace sulka
