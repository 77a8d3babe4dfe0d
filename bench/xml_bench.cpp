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
#include "script/xml/xmlstream.h"
#include "support/forestinventory/kevunit.h"
#include "support/platform/headlessservices.h"

namespace {

using namespace sulka;
namespace fs = std::filesystem;

double Seconds(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A ring of n vertices around (y, x), file coordinates.
void Ring(std::string& out, double y, double x, int n) {
  out += "<L>";
  for (int i = 0; i < n; ++i) {
    const double a = 6.283185307179586 * i / (n - 1);
    out += fmt::format("<B S=\"{:.2f}${:.2f}\"/>", y + 40 * std::sin(a), x + 40 * std::cos(a));
  }
  out += "</L>\r\n";
}

const std::string& PlanFile() {
  static const std::string path = [] {
    const std::string p = BenchFolder("xmlbench") + "/plan.xml";
    std::ofstream f(p, std::ios::binary);
    f << "<?xml version=\"1.0\" encoding=\"Windows-1250\"?>\r\n<DATAISLH>\r\n"
         "<LHC LHC_KOD=\"611001\" LHC_NAZ=\"Zku\x9a\x65\x62n\xed celek\" LHP_OD=\"2020\" LHP_DO=\"2029\">\r\n";
    std::string s;
    int group = 0;
    for (int odd = 1; odd <= 50; ++odd) {
      f << fmt::format("<ODD ODD=\"{}\" LES_OBL=\"31\" ODD_PLOCHA=\"150.5\">\r\n", odd);
      for (int dil = 0; dil < 10; ++dil) {
        f << fmt::format("<DIL DIL=\"{}\">\r\n", char('A' + dil));
        for (int por = 0; por < 10; ++por) {
          f << fmt::format("<POR POR=\"{}\" POR_TEXT=\"porost\">\r\n", char('a' + por));
          for (int psk = 1; psk <= 10; ++psk, ++group) {
            s.clear();
            const double y = 1000000 + (group % 250) * 100.0, x = 500000 + (group / 250) * 100.0;
            s += fmt::format("<PSK PSK=\"{}\" PSK_P0=\"1.25\" PSK_V=\"1.30\" KVAL_P=\"1\" PSK_TEXT=\"skupina\">\r\n<P>",
                             psk);
            Ring(s, y, x, 20);
            s += "</P>\r\n";
            for (int etz = 1; etz <= 2; ++etz) {
              s += fmt::format("<ETZ ETAZ=\"{}\" VEK=\"{}\" ZAKM=\"{}\" HS=\"8\" ETAZ_PS=\"50\" ETAZ_PP=\"0.6\" "
                               "TV_POC=\"0\" TO_ZPUSOB=\"\">\r\n",
                               etz, 20 + (group * 7 + etz * 31) % 130, 3 + (group + etz) % 8);
              for (int drv = 0; drv < 3; ++drv)
                s += fmt::format("<DRV DR_ZKR=\"{}\" DR_PODIL=\"{}\" DR_BON_A=\"28\" DR_BON_R=\"2\" DR_TLOUSTKA=\"32\" "
                                 "DR_VYSKA=\"26\" DR_ZAS_TAB=\"320\" DR_ZAS_HA=\"350\" DR_PROC_TV=\"10\" "
                                 "DR_POSKOZ=\"\" DR_KOD=\"{}\"/>\r\n",
                                 drv == 0 ? "SM" : drv == 1 ? "BK" : "MD", drv == 0 ? 60 : 20, 10 + drv);
              s += "</ETZ>\r\n";
            }
            s += "</PSK>\r\n";
            f << s;
          }
          f << "</POR>\r\n";
        }
        f << "</DIL>\r\n";
      }
      f << "</ODD>\r\n";
    }
    f << "</LHC>\r\n";
    for (int i = 0; i < 10000; ++i) {
      s = fmt::format("<P_KN_LHP KATUZE_KOD=\"{}\" NAZEV=\"Lhota\" PARCIS=\"{}\" PARPOD=\"0\" DRUH=\"2\" "
                      "VYMERA=\"1200\" DRUPOZ_KOD=\"10\" LV=\"7\"><P>",
                      600000 + i / 1000, i + 1);
      Ring(s, 1000000 + (i % 100) * 100.0, 500000 + (i / 100) * 100.0, 5);
      f << s << "</P></P_KN_LHP>\r\n";
    }
    for (int i = 0; i < 20000; ++i) {
      s = fmt::format("<KLO LIN_DRUH=\"{}\" LIN_BARVA=\"3\" LIN_ZNACKA=\"1100\" L_=\"LIN_SLU\">", 20 + i % 5);
      Ring(s, 1000000 + (i % 200) * 50.0, 500000 + (i / 200) * 50.0, 5);
      f << s << "</KLO>\r\n";
    }
    f << "</DATAISLH>\r\n";
    return p;
  }();
  return path;
}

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
  state.counters["ratio"] = theirs > 0 ? ours / theirs : -1;
}
BENCHMARK(BM_PlanXmlReaderAgainstXmllint)->Unit(benchmark::kMillisecond)->Iterations(3);

// One run into fresh models and layers; with a folder the records go into
// its Kev 98 tables too.
TLHC_XMLLoader::Counts ReadIntoModels(const std::string& file, const std::string& kevFolder) {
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
  if (!kevFolder.empty()) tool->SetUkonciLesniCelek(true);
  return tool->LastCounts();
}

void BM_PlanXmlIntoModels(benchmark::State& state) {
  ScopedHeadlessServices services;
  const std::string& file = PlanFile();
  TLHC_XMLLoader::Counts counts;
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
  Services().Set<SourceQuestionService>([](const SourceQuestion&) { return 0; });
  const std::string& file = PlanFile();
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
    ReadIntoModels(file, "");
    withoutRecords += Seconds(start);
  }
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
    auto read = MakeOwned<TLHC_XMLLoader>();
    read->FileName = PlanFile();
    read->SetLHCModel(model.get());
    read->SetParcelModel(parcels.get());
    read->SetLayers(layers.get());
    read->DoIt();
  }
  const std::string out = BenchFolder("xmlbench") + "/export.xml";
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

}  // namespace
