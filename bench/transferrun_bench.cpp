// The transfer run of a forest map with 500 and 5,000 stand groups into a
// Kev 98 unit of the same size: every compartment read, its areas and categories
// taken from the map, and written into another unit folder.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include <stdlib.h>

#include "core/elements/owned.h"
#include "kevplaces_fixture.h"
#include "core/files/inifile.h"
#include "forestdata/codelists/tables/transfer.h"
#include "forestdata/inventory/transfer/run.h"
#include "forestdata/inventory/unit/lesnicelek.h"
#include "forestdata/inventory/unit/programfolder.h"
#include "forestdata/inventory/unit/sourcequestion.h"
#include "forestmodel/forestunits.h"
#include "platform/services.h"
#include "support/forestinventory/kevunit.h"
#include "support/forestinventory/transfermap.h"
#include "support/platform/headlessservices.h"

namespace sulka {
namespace {

namespace fs = std::filesystem;

void BM_TransferQarToKev(benchmark::State& state) {
  ScopedHeadlessServices services;
  Services().Set<SourceQuestionService>([](const SourceQuestion&) { return 0; });
  std::string pattern = (fs::temp_directory_path() / "sulka-transferbench-XXXXXX").string();
  if (!mkdtemp(pattern.data())) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const std::string root = pattern;
  const std::string program = root + "/prog/";
  const std::string source = root + "/kev/zdroj", target = root + "/kev/cil", phs = root + "/kev/PHS";
  KevUnitShape shape;
  shape.Storeys = 2;
  shape.Species = 3;
  const std::vector<KevStandPlace> places = KevBenchPlaces(int(state.range(0)));
  WriteKevUnit(source, phs, places, shape, false);
  WriteKevUnit(target, phs, {}, shape, false);
  WriteKevCodeLists(program + "CISELNIK");
  SetInventoryProgramFolder(program);
  {
    IniFile gmr(program + "gmr.ini");
    gmr.WriteString("DATABASE", "DataNacist", "PATH=" + source);
    gmr.WriteString("DATABASE", "DATA", "PATH=" + target);
    gmr.WriteString("DATABASE", "MANAGER", "NE");
    gmr.Save();
  }
  testing::TransferMap map;
  int n = 0;
  for (const KevStandPlace& p : places)
    for (const std::string& g : p.Groups)
      map.Feature(1, 1, p.Odd, p.Dil, p.Por, g, 0.5 + (n++ % 7) * 0.25)->Get_Porost()->KATS = "10a";
  const TPozadovaneNacteni saved = PozadovaneNacteni();
  PozadovaneNacteni().Clear();
  for (auto v : {SPozadovaneNacteniZQaru::PLOCHAdoPlocha0PSK, SPozadovaneNacteniZQaru::VYMERAdoVymeraPSK,
                 SPozadovaneNacteniZQaru::KATSdoTB_PorKtg})
    PozadovaneNacteni().Include(v);
  TransferChoices choices;
  choices.ObjectModel = map.ObjectModel();
  for (auto _ : state) {
    Owned<TLesniCelek> unit = MakeOwned<TLesniCelek>();
    auto errors = TransferQarToKev(*unit, {}, choices);
    benchmark::DoNotOptimize(errors.get());
  }
  state.counters["groups"] = double(n);
  PozadovaneNacteni() = saved;
  SetInventoryProgramFolder("");
  std::error_code ec;
  fs::remove_all(root, ec);
}
BENCHMARK(BM_TransferQarToKev)->Unit(benchmark::kMillisecond)->Iterations(1)->Arg(5)->Arg(50);

}  // namespace
}  // namespace sulka
