// The forest-plan XML export from a Kev 98 unit of 50,000 stand groups with
// its forest model (1,000,000 outline vertices): the unit's tables are
// written once per program by the existing writer, from the plan file the
// XML benchmarks read (planxmlfile.h), and the map comes from the same file.
// - the whole export in Kev mode (export_s), the Kev 98 reading share
//   (kev_read_s: the header and every compartment loaded once, in source
//   order, as the export loads them, without the rows kept for saving)
//   and the rest, the XML writing (xml_write_s), with the file checked
//   against the shipped DTD (check_s, as the export's summary checks it);
//   the process's size with the unit and its map
//   made (input_MB), how far the export grew its peak beyond that
//   (export_peak_growth_MB) and how far the DTD check of the written file
//   did (check_peak_growth_MB);
// - the state-forest insertion over the exported file (insert_s), beside
//   `xmllint --dtdvalid --noout` on the inserted file (xmllint_s) for scale,
//   which also checks that file; no public program writes this format.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <ctime>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "benchfolder.h"
#include "core/elements/owned.h"
#include "core/files/inifile.h"
#include "core/registration.h"
#include "forestdata/codelists/registration.h"
#include "forestdata/inventory/registration.h"
#include "forestdata/inventory/unit/lesnicelek.h"
#include "forestdata/inventory/unit/programfolder.h"
#include "forestdata/inventory/unit/sourcequestion.h"
#include "forestdata/inventory/xml/planxmlexport.h"
#include "forestdata/inventory/xml/planxmlreader.h"
#include "forestdata/inventory/xml/planxmlzaz.h"
#include "forestmodel/forestunits.h"
#include "forestmodel/parcels.h"
#include "peakmemory.h"
#include "planxmlfile.h"
#include "script/xml/xmlstream.h"
#include "support/forestinventory/kevunit.h"
#include "support/platform/headlessservices.h"

namespace {

using namespace sulka;
namespace fs = std::filesystem;

double Seconds(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// CPU seconds of this process, and of its finished children (xmllint).
double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}
double ChildCpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_CHILDREN, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

const std::string kDtd = std::string(SULKA_SOURCE_DIR) + "/data/QAR/xml/ISLH.dtd";

// The unit's Kev 98 tables and its map, made once.
struct KevUnitWithMap {
  std::unique_ptr<KevSourceFolders> source;
  Owned<Tgis_ForestModel> model = MakeOwned<Tgis_ForestModel>();
  Owned<Tgis_ParcelModel> parcels = MakeOwned<Tgis_ParcelModel>();
  Owned<TOwnerEntity> layers = MakeOwned<TOwnerEntity>();
};

KevUnitWithMap& Unit() {
  static KevUnitWithMap* unit = [] {
    RegisterCoreClasses();
    RegisterForestDataClasses();
    RegisterForestInventoryClasses();
    auto* u = new KevUnitWithMap();
    u->source = std::make_unique<KevSourceFolders>();
    fs::copy(LargeKevSource().Root(), u->source->Root(),
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    IniFile gmr(u->source->Root() + "/gmr.ini");
    gmr.WriteString("DATABASE", "DATA", "PATH=" + u->source->Data());
    gmr.Save();
    SetInventoryProgramFolder(u->source->Root());
    auto read = MakeOwned<TLHC_XMLLoader>();
    read->SetPripravLesniCelekZAdresare(u->source->Data());
    read->FileName = bench::PlanFile();
    read->SetLHCModel(u->model.get());
    read->SetParcelModel(u->parcels.get());
    read->SetLayers(u->layers.get());
    read->DoIt();
    read->SetUkonciLesniCelek(true);
    return u;
  }();
  return *unit;
}

const std::string& ExportedFile() {
  static const std::string file = BenchFolder("xmlexportbench") + "/kev.xml";
  return file;
}

void BM_PlanXmlExportFromKev(benchmark::State& state) {
  ScopedHeadlessServices services;
  Services().Set<SourceQuestionService>([](const SourceQuestion&) { return 0; });
  KevUnitWithMap& u = Unit();
  SetInventoryProgramFolder(u.source->Root());
  std::ofstream("/proc/self/clear_refs") << "5";  // the peak starts again from here
  const long input = PeakRssKb();
  double total = 0, reading = 0, totalCpu = 0, readingCpu = 0;
  int64_t groups = 0, compartments = 0;
  for (auto _ : state) {
    TLesniCelek unit;
    unit.DetectDataKind(false, u.source->Data(), false);
    // The Kev 98 reading share: the header and every compartment once, in
    // source order, as the export reads them (without the stored rows a
    // later save would need).
    auto start = std::chrono::steady_clock::now();
    double cpu = CpuSeconds();
    unit.KeepSourceRows = false;
    if (unit.Reload())
      while (unit.LoadOddeleni(false)) {
      }
    unit.KeepSourceRows = true;
    reading += Seconds(start);
    readingCpu += CpuSeconds() - cpu;
    start = std::chrono::steady_clock::now();
    cpu = CpuSeconds();
    auto tool = MakeOwned<TExportLHCtoXML>();
    tool->GetDTD()->SetTemplateDTDFileName(kDtd);
    tool->SetLevelSpaceString("#32,#32");
    tool->FileName = ExportedFile();
    tool->ISLH_version = "3.1";
    tool->SetLesniCelek(&unit);
    tool->SetForestModel(u.model.get());
    tool->SetLayers(u.layers.get());
    tool->KLONames = "LIN_SLU";
    tool->DoIt();
    total += Seconds(start);
    totalCpu += CpuSeconds() - cpu;
    groups = tool->LastCounts().standGroups;
    compartments = tool->LastCounts().compartments;
  }
  SetInventoryProgramFolder("");
  const long exportPeak = PeakRssKb();
  std::ofstream("/proc/self/clear_refs") << "5";
  const long beforeCheck = PeakRssKb();
  const auto checkStart = std::chrono::steady_clock::now();
  const double checkCpu = CpuSeconds();
  const std::vector<std::string> faults =
      ValidateXmlAgainstDtd(ExportedFile(), fs::path(ExportedFile()).replace_extension(".dtd").string(), 1);
  state.counters["check_s"] = Seconds(checkStart);
  state.counters["check_cpu_s"] = CpuSeconds() - checkCpu;
  if (!faults.empty()) state.SkipWithError(faults.front().c_str());
  state.counters["input_MB"] = double(input) / 1e3;
  state.counters["export_peak_growth_MB"] = double(exportPeak - input) / 1e3;
  state.counters["check_peak_growth_MB"] = double(PeakRssKb() - beforeCheck) / 1e3;
  const double n = double(state.iterations());
  state.counters["MB"] = double(fs::file_size(ExportedFile())) / 1e6;
  state.counters["compartments"] = double(compartments);
  state.counters["stand_groups"] = double(groups);
  state.counters["export_s"] = total / n;
  state.counters["kev_read_s"] = reading / n;
  state.counters["xml_write_s"] = (total - reading) / n;
  state.counters["export_cpu_s"] = totalCpu / n;
  state.counters["kev_read_cpu_s"] = readingCpu / n;
  state.counters["xml_write_cpu_s"] = (totalCpu - readingCpu) / n;
}
BENCHMARK(BM_PlanXmlExportFromKev)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_InsertZazIntoExport(benchmark::State& state) {
  ScopedHeadlessServices services;
  KevUnitWithMap& u = Unit();
  if (!fs::exists(ExportedFile())) {
    state.SkipWithError("the Kev export did not run first");
    return;
  }
  const std::string out = BenchFolder("xmlexportbench") + "/zaz.xml";
  double inserted = 0, theirs = 0, insertedCpu = 0, theirsCpu = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    double cpu = CpuSeconds();
    auto tool = MakeOwned<TInsertZAZToXML>();
    tool->GetDTD()->SetTemplateDTDFileName(kDtd);
    tool->SetLevelSpaceString("#32,#32");
    tool->SetForestModel(u.model.get());
    for (const char* p : {"ImportLHCScript", "ImportKOMScript", "ImportVODScript", "ImportVRSScript", "ImportLSScript",
                          "ImportREVScript", "ImportKATScript", "ImportPARScript", "ImportSKPScript", "ImportZROScript",
                          "ImportHOPScript"})
      tool->SetPropertyText(p, "nic.zof");
    tool->SourceFileName = ExportedFile();
    tool->FileName = out;
    tool->DoIt();
    inserted += Seconds(start);
    insertedCpu += CpuSeconds() - cpu;
    start = std::chrono::steady_clock::now();
    cpu = ChildCpuSeconds();
    // The inserted file, checked against the DTD written beside it.
    const std::string dtd = fs::path(out).replace_extension(".dtd").string();
    const int rc = std::system(("xmllint --noout --dtdvalid '" + dtd + "' '" + out + "'").c_str());
    theirs += Seconds(start);
    theirsCpu += ChildCpuSeconds() - cpu;
    if (rc != 0) {
      state.SkipWithError("the inserted file does not answer its DTD (xmllint --dtdvalid)");
      break;
    }
  }
  const double n = double(state.iterations());
  state.counters["MB"] = fs::exists(out) ? double(fs::file_size(out)) / 1e6 : 0;
  state.counters["insert_s"] = inserted / n;
  state.counters["xmllint_s"] = theirs / n;
  state.counters["insert_cpu_s"] = insertedCpu / n;
  state.counters["xmllint_cpu_s"] = theirsCpu / n;
}
BENCHMARK(BM_InsertZazIntoExport)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
