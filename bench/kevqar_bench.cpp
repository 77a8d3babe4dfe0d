// The check of a forest map against its Kev 98 unit, 5,000 stand groups in
// 50 compartments: the whole run, and the reading of the unit alone with
// every record the check visits (the part of the run that is the Kev
// tables' reader). Their difference is the comparison with the map.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include <stdlib.h>

#include "checks/framework/kevqar.h"
#include "checks/registration.h"
#include "kevplaces_fixture.h"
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

class KevQarBench {
 public:
  explicit KevQarBench(int compartments) {
    std::string pattern = (fs::temp_directory_path() / "sulka-kevqarbench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return;
    root = pattern;
    KevUnitShape shape;
    shape.Storeys = 1;
    shape.Species = 1;
    const std::vector<KevStandPlace> places = KevBenchPlaces(compartments);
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
  bool Ready(benchmark::State& state) const {
    if (!root.empty()) return true;
    state.SkipWithError("no temporary folder");
    return false;
  }

  ScopedHeadlessServices services;
  std::string root;
  testing::TransferMap map;
  TRectEntity* det = nullptr;
  int groups = 0;
};

void BM_KevQarWholeRun(benchmark::State& state) {
  RegisterCheckClasses();
  KevQarBench b(int(state.range(0)));
  if (!b.Ready(state)) return;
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
  KevQarBench b(int(state.range(0)));
  if (!b.Ready(state)) return;
  for (auto _ : state) {
    Owned<TLesniCelek> unit = MakeOwned<TLesniCelek>();
    unit->DetectDataKind(false, b.Data(), false);
    unit->Reload();
    // Every record the check reads, as it reads them.
    const size_t n = unit->GetSeznamOddeleni()->size();
    size_t records = 0;
    for (size_t r = 0; r < n; ++r) {
      if (r > 0) unit->LoadOddeleni(false);
      for (TElement* d : unit->GetLHC()->GetOddeleni()->GetDilecMN()->ChildElements())
        for (TElement* p : d->As<TDilec>()->GetPorostMN()->ChildElements()) {
          auto* stand = p->As<TPorost>();
          records += stand->GetPorostniSkupinaMN()->ChildElements().size() +
                     stand->GetBezlesiMN()->ChildElements().size() + stand->GetOstatniMN()->ChildElements().size() +
                     stand->GetJinyPozemekMN()->ChildElements().size();
        }
    }
    benchmark::DoNotOptimize(records);
  }
}
BENCHMARK(BM_KevQarUnitReadOnly)->Unit(benchmark::kMillisecond)->Iterations(3)->Arg(50);

}  // namespace
}  // namespace sulka
