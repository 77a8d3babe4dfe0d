// The check of a forest map against its Kev 98 unit, 5,000 stand groups in
// 50 compartments: the whole run, and the reading of the unit alone (the
// part of the run that is the Kev tables' reader). Their difference is the
// comparison of the records with the map.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include <stdlib.h>

#include "checks/framework/kevqar.h"
#include "checks/registration.h"
#include "core/elements/owned.h"
#include "forestdata/codelists/codes/databaseclass.h"
#include "forestdata/inventory/unit/lesnicelek.h"
#include "forestdata/inventory/unit/programfolder.h"
#include "forestdata/records/model/records.h"
#include "forestmodel/forestunits.h"
#include "platform/services.h"
#include "support/forestinventory/kevunit.h"
#include "support/forestinventory/transfermap.h"
#include "support/platform/headlessservices.h"

namespace sulka {
namespace {

namespace fs = std::filesystem;

// Compartments of 4 sub-compartments of 5 stands of 5 stand groups.
std::vector<KevStandPlace> Places(int compartments) {
  std::vector<KevStandPlace> places;
  for (int c = 1; c <= compartments; ++c)
    for (int d = 0; d < 4; ++d)
      for (int p = 1; p <= 5; ++p)
        places.push_back({c, std::string(1, char('a' + d)), std::to_string(p), {"1", "2", "3", "4", "5"}});
  return places;
}

class KevQarBench {
 public:
  explicit KevQarBench(int compartments) {
    std::string pattern = (fs::temp_directory_path() / "sulka-kevqarbench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return;
    root = pattern;
    KevUnitShape shape;
    shape.Storeys = 1;
    shape.Species = 1;
    const std::vector<KevStandPlace> places = Places(compartments);
    WriteKevUnit(root + "/ZDROJ", root + "/PHS", places, shape, false);
    WriteKevCodeLists(root + "/CISELNIK");
    SetCodeListFolder(root + "/CISELNIK");
    SetInventoryProgramFolder(root + "/");
    det = new TRectEntity();
    det->SetName("DET");
    map.Data()->SetNextElement(det);
    for (const KevStandPlace& p : places)
      for (const std::string& g : p.Groups) {
        det->SetNextElement(map.Feature(611001, 1, p.Odd, p.Dil, p.Por, g, 0.5 + (groups % 7) * 0.25));
        ++groups;
      }
  }
  ~KevQarBench() {
    SetCodeListFolder("");
    SetInventoryProgramFolder("");
    std::error_code ec;
    if (!root.empty()) fs::remove_all(root, ec);
  }
  std::string Data() const { return root + "/ZDROJ"; }

  ScopedHeadlessServices services;
  std::string root;
  testing::TransferMap map;
  TRectEntity* det = nullptr;
  int groups = 0;
};

void BM_KevQarWholeRun(benchmark::State& state) {
  RegisterCheckClasses();
  KevQarBench b(int(state.range(0)));
  if (b.root.empty()) {
    state.SkipWithError("no temporary folder");
    return;
  }
  for (auto _ : state) {
    Owned<TCHeck_KEV_QAR> check = MakeOwned<TCHeck_KEV_QAR>();
    check->SetForestModel(b.map.Forest());
    check->SetDETLayer(b.det);
    check->KEVDirectory = b.Data();
    check->_Plocha = check->_Vymera = check->_KVAL_P = true;
    check->_Tolerance = 0.01;
    check->DoIt();
    if (check->Consistency != 100) state.SkipWithError("the unit and the map differ");
  }
  state.counters["groups"] = double(b.groups);
}
BENCHMARK(BM_KevQarWholeRun)->Unit(benchmark::kMillisecond)->Iterations(3)->Arg(50);

void BM_KevQarUnitReadOnly(benchmark::State& state) {
  RegisterCheckClasses();
  KevQarBench b(int(state.range(0)));
  if (b.root.empty()) {
    state.SkipWithError("no temporary folder");
    return;
  }
  for (auto _ : state) {
    Owned<TLesniCelek> unit = MakeOwned<TLesniCelek>();
    unit->DetectDataKind(false, b.Data(), false);
    unit->Reload();
    const size_t n = unit->GetSeznamOddeleni()->size();
    for (size_t r = 1; r < n; ++r) unit->LoadOddeleni(false);
    benchmark::DoNotOptimize(unit->GetLHC()->GetOddeleni());
  }
}
BENCHMARK(BM_KevQarUnitReadOnly)->Unit(benchmark::kMillisecond)->Iterations(3)->Arg(50);

}  // namespace
}  // namespace sulka
