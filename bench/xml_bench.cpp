// Reading a forest-plan XML file of 50,000 stand groups (written by the
// benchmark once per program: 1,000,000 outline vertices, 100,000 storeys,
// 300,000 species rows, 10,000 parcel parts, 20,000 lines of the map):
// - the reader with no targets beside `xmllint --stream --noout` on the
//   same file, timed in the same run (counter ratio = ours / xmllint);
// - into the forest model, the parcel model and the layers;
// - with the records written to a Kev 98 source as well (counter kev_s:
//   the part spent writing the tables);
// - the forest model and the map's lines read from it written again with
//   the shipped DTD (export_s), the result checked against that DTD by us
//   (check_s) beside `xmllint --dtdvalid --noout` (xmllint_s).
// A document type definition of 40,000 declarations read into its model
// (BM_DtdModelOf40000Declarations).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "benchfolder.h"
#include "planxmlfile.h"
#include "core/elements/owned.h"
#include "core/files/inifile.h"
#include "core/registration.h"
#include "forestdata/codelists/registration.h"
#include "forestdata/inventory/registration.h"
#include "forestdata/inventory/unit/programfolder.h"
#include "forestdata/inventory/unit/sourcequestion.h"
#include "forestdata/inventory/xml/planxmlexport.h"
#include "forestdata/inventory/xml/planxmlreader.h"
#include "forestdata/inventory/xml/planxmlrecords.h"
#include "forestmodel/forestunits.h"
#include "forestmodel/parcels.h"
#include "script/xml/xmldocument.h"
#include "script/xml/xmlstream.h"
#include "support/forestinventory/kevunit.h"
#include "support/platform/headlessservices.h"

namespace {

using namespace sulka;
namespace fs = std::filesystem;
using bench::PlanFile;

// steady_clock never runs backwards, so a change of the system time during a run cannot spoil a
// measured span.
double Seconds(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Runs xmllint through the shell, so the figure includes starting the process. The single quotes
// keep a path with spaces in one piece; the path itself must hold no single quote. Any exit code
// but 0, such as when xmllint is not installed, gives -1 instead of a time.
double XmllintSeconds(const std::string& file) {
  const auto start = std::chrono::steady_clock::now();
  const int rc = std::system(("xmllint --stream --noout '" + file + "'").c_str());
  const double s = Seconds(start);
  return rc == 0 ? s : -1;
}

void BM_PlanXmlReaderAgainstXmllint(benchmark::State& state) {
  ScopedHeadlessServices services;
  const std::string& file = PlanFile();
  double ours = 0, theirs = 0;
  for (auto _ : state) {
    // The span takes in building the loader and the whole of DoIt. The loader is destroyed at the
    // end of the iteration, after xmllint has run, so its teardown is in neither figure.
    auto start = std::chrono::steady_clock::now();
    auto tool = MakeOwned<TLHC_XMLLoader>();
    tool->FileName = file;
    tool->DoIt();
    ours += Seconds(start);
    theirs += XmllintSeconds(file);
  }
  const double n = double(state.iterations());
  state.counters["MB"] = double(fs::file_size(file)) / 1e6;
  state.counters["ours_s"] = ours / n;
  state.counters["xmllint_s"] = theirs / n;
  // Three failed xmllint runs add up to -3, which shows as xmllint_s = -1, and the ratio becomes
  // -1 as well instead of a meaningless quotient.
  state.counters["ratio"] = theirs > 0 ? ours / theirs : -1;
}
BENCHMARK(BM_PlanXmlReaderAgainstXmllint)->Unit(benchmark::kMillisecond)->Iterations(3);

// One run into fresh models and layers; with a folder the records go into
// its Kev 98 tables too.
TLHC_XMLLoader::Counts ReadIntoModels(const std::string& file, const std::string& kevFolder) {
  // The loader gets plain pointers to these three, so they are declared before it and outlive it:
  // locals are destroyed in reverse order.
  auto model = MakeOwned<Tgis_ForestModel>();
  auto parcels = MakeOwned<Tgis_ParcelModel>();
  auto layers = MakeOwned<TOwnerEntity>();
  auto tool = MakeOwned<TLHC_XMLLoader>();
  if (!kevFolder.empty()) tool->SetPripravLesniCelekZAdresare(kevFolder);
  tool->FileName = file;
  tool->SetLHCModel(model.get());
  tool->SetParcelModel(parcels.get());
  tool->SetLayers(layers.get());
  tool->DoIt();
  // Must follow DoIt, and applies only when a folder was prepared above. The counts are then
  // returned by value, as the loader ends with this function.
  if (!kevFolder.empty()) tool->SetUkonciLesniCelek(true);
  return tool->LastCounts();
}

void BM_PlanXmlIntoModels(benchmark::State& state) {
  ScopedHeadlessServices services;
  const std::string& file = PlanFile();
  TLHC_XMLLoader::Counts counts;
  // Each pass builds and frees its own models, so the time includes their teardown. The counters
  // describe the last pass.
  for (auto _ : state) counts = ReadIntoModels(file, "");
  state.counters["stand_groups"] = double(counts.standGroups);
  state.counters["parcel_parts"] = double(counts.parcelParts);
}
BENCHMARK(BM_PlanXmlIntoModels)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_PlanXmlWithKevRecords(benchmark::State& state) {
  RegisterCoreClasses();
  RegisterForestDataClasses();
  RegisterForestInventoryClasses();
  ScopedHeadlessServices services;
  // Questions about the source are answered with 0 from code, so the run does not depend on a
  // person at the screen.
  Services().Set<SourceQuestionService>([](const SourceQuestion&) { return 0; });
  const std::string& file = PlanFile();
  // Made once per process and kept until exit. The records go into a private copy, which leaves
  // the folder of LargeKevSource as it was. overwrite_existing is needed because copying onto a
  // file already present would otherwise throw. The PATH in gmr.ini is then set to the data folder
  // of the copy.
  static const std::unique_ptr<KevSourceFolders> source = [] {
    auto s = std::make_unique<KevSourceFolders>();
    fs::copy(LargeKevSource().Root(), s->Root(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    IniFile gmr(s->Root() + "/gmr.ini");
    gmr.WriteString("DATABASE", "DATA", "PATH=" + s->Data());
    gmr.Save();
    return s;
  }();
  SetInventoryProgramFolder(source->Root());
  double total = 0, withoutRecords = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    ReadIntoModels(file, source->Data());
    total += Seconds(start);
    start = std::chrono::steady_clock::now();
    // The same file is read again without the tables, and the difference is the cost of the
    // records: 12 s with them and 9 s without give kev_s = 3.
    ReadIntoModels(file, "");
    withoutRecords += Seconds(start);
  }
  // The program folder is global state, so it is cleared for the benchmarks that run afterwards.
  SetInventoryProgramFolder("");
  const double n = double(state.iterations());
  state.counters["total_s"] = total / n;
  state.counters["kev_s"] = (total - withoutRecords) / n;
}
BENCHMARK(BM_PlanXmlWithKevRecords)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_PlanXmlExportFromModel(benchmark::State& state) {
  ScopedHeadlessServices services;
  auto model = MakeOwned<Tgis_ForestModel>();
  auto parcels = MakeOwned<Tgis_ParcelModel>();
  auto layers = MakeOwned<TOwnerEntity>();
  {
    // The inner block destroys the reader before the export starts; the models it filled stay.
    // None of this reading counts towards the timings.
    auto read = MakeOwned<TLHC_XMLLoader>();
    read->FileName = PlanFile();
    read->SetLHCModel(model.get());
    read->SetParcelModel(parcels.get());
    read->SetLayers(layers.get());
    read->DoIt();
  }
  const std::string out = BenchFolder("xmlbench") + "/export.xml";
  // This function never writes export.dtd itself, yet both checks below read it, so it has to be
  // there once DoIt has run.
  const std::string dtd = BenchFolder("xmlbench") + "/export.dtd";
  double exported = 0, checked = 0, theirs = 0;
  int64_t groups = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    auto tool = MakeOwned<TExportLHCtoXML>();
    tool->GetDTD()->SetTemplateDTDFileName(std::string(SULKA_SOURCE_DIR) + "/data/QAR/xml/ISLH.dtd");
    tool->FileName = out;
    tool->ISLH_version = "3.1";
    tool->SetForestModel(model.get());
    tool->SetLayers(layers.get());
    tool->KLONames = "LIN_SLU";
    tool->DoIt();
    exported += Seconds(start);
    groups = tool->LastCounts().standGroups;
    start = std::chrono::steady_clock::now();
    const std::vector<std::string> faults = ValidateXmlAgainstDtd(out, dtd, 1);
    checked += Seconds(start);
    // SkipWithError marks the run as failed but does not leave the loop body, so xmllint still
    // gets the rejected file.
    if (!faults.empty()) state.SkipWithError(faults.front().c_str());
    start = std::chrono::steady_clock::now();
    const int rc = std::system(("xmllint --noout --dtdvalid '" + dtd + "' '" + out + "'").c_str());
    theirs += rc == 0 ? Seconds(start) : -1;
  }
  const double n = double(state.iterations());
  state.counters["MB"] = double(fs::file_size(out)) / 1e6;
  state.counters["stand_groups"] = double(groups);
  state.counters["export_s"] = exported / n;
  state.counters["check_s"] = checked / n;
  state.counters["xmllint_s"] = theirs / n;
}
BENCHMARK(BM_PlanXmlExportFromModel)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_DtdModelOf40000Declarations(benchmark::State& state) {
  std::string text;
  // Each element refers to the next one before it is declared: i = 7 gives E7 with the content
  // (E8?, S)* and the attributes a and b7. The last pass refers to E20000, which is why that
  // element and S are added after the loop. The text is built outside the timed loop, so only the
  // parsing is measured.
  for (int i = 0; i < 20000; ++i)
    text += fmt::format("<!ELEMENT E{} (E{}?, S)*>\n<!ATTLIST E{} a CDATA #IMPLIED b{} CDATA #IMPLIED>\n", i,
                        i + 1, i, i);
  text += "<!ELEMENT E20000 EMPTY>\n<!ELEMENT S (#PCDATA)>\n";
  for (auto _ : state) {
    auto model = MakeOwned<TDTDModel>();
    model->LoadDTDText(text);
    // Using the result keeps the compiler from dropping the parse as dead work.
    benchmark::DoNotOptimize(model->ElementsOrNull());
  }
}
BENCHMARK(BM_DtdModelOf40000Declarations)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
