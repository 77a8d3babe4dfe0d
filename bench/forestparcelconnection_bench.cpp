// The forest-to-parcel connection check over 50,000 stand groups on a
// cadastral area of 10,000 parcel parts (a 100 x 100 grid of squares of
// 10 m, 100 parcel groups in blocks of 10 x 10): five stand groups a
// cell, one in ten of them drawn as two parts on neighbouring cells. The
// map and the forest are made once; every run relinks every stand group.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "forestmodel/forestunits.h"
#include "forestmodel/parcels.h"
#include "forestmodel/tools/forestparcelconnection.h"
#include "geometry/geometryclasses.h"
#include "geometry/rectentity.h"
#include "support/foresttools/parcelgrid.h"
#include "toolworld_fixture.h"

namespace sulka {
namespace {

constexpr int kSide = 100, kBlock = 10, kPerCell = 5;
constexpr double kCell = 10;

std::vector<std::string> Rows() {
  std::vector<std::string> rows(kSide, std::string(kSide, ' '));
  // Codes above the digits and the gap mark: each block its own group.
  for (int r = 0; r < kSide; ++r)
    for (int c = 0; c < kSide; ++c)
      rows[static_cast<size_t>(r)][static_cast<size_t>(c)] =
          static_cast<char>(140 + (r / kBlock) * (kSide / kBlock) + c / kBlock);
  return rows;
}

TAreaElement* Square(double x, double y, double side) { return testing::Rect(x, y, side, side); }

struct World : ToolWorld {
  World() {
    grid = testing::MakeParcelGrid(holder, Rows(), kCell);
    forest = new Tgis_ForestModel();
    holder->SetNextElement(forest);
    det = new TRectEntity();
    holder->SetNextElement(det);
    int n = 0;
    for (int r = 0; r < kSide; ++r)
      for (int c = 0; c < kSide; ++c)
        for (int k = 0; k < kPerCell; ++k, ++n) {
          Tgis_PorostniSkupina* sg = forest->FindOrCreateSkupinaByPath(
              1, 1, r + 1, "a", std::to_string(c + 1), std::to_string(k + 1));
          const double x = c * kCell + 1 + k * 1.6, y = (kSide - 1 - r) * kCell + 4;
          if (n % 10 == 9 && c + 1 < kSide) {
            auto* multi = new TMultiAreaElement();
            multi->AddElement(Square(x, y, 1));
            multi->AddElement(Square(x + kCell, y, 1));
            sg->SetGeometry(multi);
          } else {
            sg->SetGeometry(Square(x, y, 1));
          }
          det->AddElement(sg);
        }
  }
  testing::ParcelGrid grid;
  Tgis_ForestModel* forest = nullptr;
  TRectEntity* det = nullptr;
};

void BM_ConnectionCheckFiftyThousandStandGroups(benchmark::State& state) {
  World w;
  auto* tool = new TCheckForestParcelDetailConnection();
  tool->SetDetLayer(w.det);
  tool->SetParcelModel(w.grid.model);
  tool->SilentMode = true;
  for (auto _ : state) {
    tool->DoIt();
    state.PauseTiming();
    // Multi-part units across a block border lie on two groups.
    if (tool->Updated != kSide * kSide * kPerCell || tool->Missing != 0) {
      state.SkipWithError(("unexpected result: " + std::to_string(tool->Updated) + " linked, " +
                           std::to_string(tool->Missing) + " missing")
                              .c_str());
      break;
    }
    state.counters["multiple"] = tool->Multiple;
    state.ResumeTiming();
  }
  state.counters["units"] = kSide * kSide * kPerCell;
  tool->Free();
}
BENCHMARK(BM_ConnectionCheckFiftyThousandStandGroups)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace sulka
