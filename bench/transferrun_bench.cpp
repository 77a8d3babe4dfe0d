// The transfer run of a forest map with 500 and 5,000 stand groups into a
// Kev 98 unit of the same size: every compartment read, its areas and categories
// taken from the map, and written into another unit folder. The written
// unit is read back after the run: every group must be there with the area
// the map gave it, and no group reported missing, so that a run that stops
// early never passes for a fast one. The label is a checksum of the layout
// and rows of every table written, to be compared between two builds (the
// files themselves carry bytes in their headers that differ between any two
// runs). SULKA_TRANSFER_KEEP names a folder
// the written unit is copied to (one subfolder per size), so that the
// files of two builds can be compared byte by byte.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include <stdlib.h>

#include <fmt/format.h>

#include "core/base/strutil.h"
#include "core/base/text.h"
#include "core/elements/owned.h"
#include "kevplaces_fixture.h"
#include "core/files/inifile.h"
#include "forestdata/codelists/tables/transfer.h"
#include "forestdata/inventory/kev98/kevtables.h"
#include "forestdata/inventory/transfer/run.h"
#include "forestdata/inventory/unit/lesnicelek.h"
#include "forestdata/inventory/unit/programfolder.h"
#include "forestdata/inventory/unit/sourcequestion.h"
#include "forestmodel/forestunits.h"
#include "platform/services.h"
#include "support/forestinventory/kevunit.h"
#include "support/forestinventory/transfermap.h"
#include "support/platform/headlessservices.h"
#include "tables/tablefiles.h"

namespace sulka {
namespace {

namespace fs = std::filesystem;

// The rows of the unit's stand-group table and the sum of their areas.
void WrittenGroups(const std::string& folder, int64_t& rows, double& area) {
  const TableFileContent c = ReadTableFile(KevTablePath(folder, "PS.DB"));
  size_t col = c.Defs.size();
  for (size_t i = 0; i < c.Defs.size(); ++i)
    if (AsciiUpperCase(c.Defs[i].Name) == "PSK_P0") col = i;
  rows = static_cast<int64_t>(c.Rows.size());
  area = 0;
  for (const auto& row : c.Rows) {
    if (col >= row.size()) continue;
    if (const auto* d = std::get_if<double>(&row[col])) area += *d;
    if (const auto* i = std::get_if<int64_t>(&row[col])) area += static_cast<double>(*i);
  }
}

// FNV-1a over the name, layout and rows (in file order, each value with its
// type) of every table in the folder, taken in the order of their names.
struct TableChecksum {
  uint64_t Hash = 14695981039346656037ull;
  void Add(const void* data, size_t n) {
    const auto* b = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < n; ++i) Hash = (Hash ^ b[i]) * 1099511628211ull;
  }
  void Add(std::string_view s) {
    const uint64_t n = s.size();
    Add(&n, sizeof n);
    Add(s.data(), s.size());
  }
  template <class T>
  void AddNumber(T v) { Add(&v, sizeof v); }
};

std::string WrittenTablesChecksum(const std::string& folder) {
  std::vector<fs::path> tables;
  for (const auto& e : fs::directory_iterator(folder))
    if (AsciiUpperCase(e.path().extension().string()) == ".DB") tables.push_back(e.path());
  std::sort(tables.begin(), tables.end());
  TableChecksum sum;
  int64_t rows = 0;
  for (const fs::path& path : tables) {
    const TableFileContent c = ReadTableFile(path.string());
    sum.Add(path.filename().string());
    sum.AddNumber(c.KeyFields);
    sum.AddNumber(c.CodePage);
    for (const FieldDef& d : c.Defs) {
      sum.Add(d.Name);
      sum.AddNumber(int(d.Type));
      sum.AddNumber(d.Size);
    }
    sum.AddNumber(uint64_t(c.Rows.size()));
    rows += int64_t(c.Rows.size());
    for (const auto& row : c.Rows) {
      sum.AddNumber(uint64_t(row.size()));
      for (const TableValue& v : row) {
        sum.AddNumber(uint8_t(v.index()));
        if (const auto* i = std::get_if<int64_t>(&v)) sum.AddNumber(*i);
        else if (const auto* d = std::get_if<double>(&v)) sum.AddNumber(*d);
        else if (const auto* b = std::get_if<bool>(&v)) sum.AddNumber(uint8_t(*b));
        else if (const auto* t = std::get_if<TableText>(&v)) sum.Add(t->view());
        else if (const auto* day = std::get_if<TableDate>(&v)) sum.AddNumber(day->ToSerial());
        else if (const auto* dt = std::get_if<TableDateTime>(&v)) sum.AddNumber(dt->Value);
      }
    }
  }
  return fmt::format("{} tables, {} rows, checksum {:016x}", tables.size(), rows, sum.Hash);
}

// Transfers the map's areas and age classes into the unit the settings name,
// as often as the benchmark asks, with the items chosen before put back
// afterwards. Gives the number of items the last run could not place.
int32_t TransferAsOftenAsAsked(benchmark::State& state, testing::TransferMap& map) {
  const TPozadovaneNacteni saved = PozadovaneNacteni();
  PozadovaneNacteni().Clear();
  for (auto v : {SPozadovaneNacteniZQaru::PLOCHAdoPlocha0PSK, SPozadovaneNacteniZQaru::VYMERAdoVymeraPSK,
                 SPozadovaneNacteniZQaru::KATSdoTB_PorKtg})
    PozadovaneNacteni().Include(v);
  TransferChoices choices;
  choices.ObjectModel = map.ObjectModel();
  int32_t missing = 0;
  for (auto _ : state) {
    Owned<TLesniCelek> unit = MakeOwned<TLesniCelek>();
    auto errors = TransferQarToKev(*unit, {}, choices);
    missing = errors ? errors->GetPocetPrvku() : 0;
  }
  PozadovaneNacteni() = saved;
  return missing;
}

// A run's folders in a temporary folder of its own: the program folder with
// its gmr.ini, the unit read, the unit written and their PHS folder.
struct BenchFolders {
  std::string root, program, source, target, phs;

  static BenchFolders Make() {
    BenchFolders f;
    std::string pattern = (fs::temp_directory_path() / "sulka-transferbench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return f;
    f.root = pattern;
    f.program = f.root + "/prog/";
    f.source = f.root + "/kev/zdroj";
    f.target = f.root + "/kev/cil";
    f.phs = f.root + "/kev/PHS";
    return f;
  }
  // The program folder as the inventory's, its settings naming both units.
  void UseAsProgram() const {
    SetInventoryProgramFolder(program);
    IniFile gmr(program + "gmr.ini");
    gmr.WriteString("DATABASE", "DataNacist", "PATH=" + source);
    gmr.WriteString("DATABASE", "DATA", "PATH=" + target);
    gmr.WriteString("DATABASE", "MANAGER", "NE");
    gmr.Save();
  }
  // The unit written copied under SULKA_TRANSFER_KEEP (when set) to be
  // compared by hand, then everything removed.
  void KeepWrittenAs(const std::string& name) const {
    std::error_code ec;
    if (const char* keep = std::getenv("SULKA_TRANSFER_KEEP"); keep && *keep) {
      const fs::path to = fs::path(keep) / name;
      fs::remove_all(to, ec);
      fs::create_directories(to.parent_path(), ec);
      fs::copy(target, to, fs::copy_options::recursive, ec);
    }
    fs::remove_all(root, ec);
  }
};

void BM_TransferQarToKev(benchmark::State& state) {
  ScopedHeadlessServices services;
  Services().Set<SourceQuestionService>([](const SourceQuestion&) { return 0; });
  const BenchFolders folders = BenchFolders::Make();
  if (folders.root.empty()) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const std::string &program = folders.program, &source = folders.source, &target = folders.target,
                    &phs = folders.phs;
  KevUnitShape shape;
  shape.Storeys = 2;
  shape.Species = 3;
  const std::vector<KevStandPlace> places = KevBenchPlaces(int(state.range(0)));
  WriteKevUnit(source, phs, places, shape, false);
  WriteKevUnit(target, phs, {}, shape, false);
  WriteKevCodeLists(program + "CISELNIK");
  folders.UseAsProgram();
  testing::TransferMap map;
  int n = 0;
  double mapArea = 0;
  for (const KevStandPlace& p : places)
    for (const std::string& g : p.Groups) {
      const double area = 0.5 + (n++ % 7) * 0.25;
      mapArea += area;
      map.Feature(1, 1, p.Odd, p.Dil, p.Por, g, area)->Get_Porost()->KATS = "10a";
    }
  const int32_t missing = TransferAsOftenAsAsked(state, map);
  int64_t written = 0;
  double writtenArea = 0;
  WrittenGroups(target, written, writtenArea);
  state.SetLabel(WrittenTablesChecksum(target));
  state.counters["groups"] = double(n);
  state.counters["written_groups"] = double(written);
  state.counters["written_area"] = writtenArea;
  if (written != n || std::fabs(writtenArea - mapArea) > 1e-6 * mapArea || missing != 0)
    state.SkipWithError("the unit written is not the map's");
  SetInventoryProgramFolder("");
  folders.KeepWrittenAs(std::to_string(state.range(0)));
}
BENCHMARK(BM_TransferQarToKev)->Unit(benchmark::kMillisecond)->Iterations(1)->Arg(5)->Arg(50);

// The rows of a data-folder table, each as its column values by name.
std::vector<std::map<std::string, TableValue>> SampleRows(const std::string& folder, std::string_view file) {
  const TableFileContent c = ReadTableFile(KevTablePath(folder, file));
  std::vector<std::map<std::string, TableValue>> rows;
  for (const auto& row : c.Rows) {
    auto& r = rows.emplace_back();
    for (size_t i = 0; i < c.Defs.size() && i < row.size(); ++i) r[AsciiUpperCase(c.Defs[i].Name)] = row[i];
  }
  return rows;
}
int64_t SampleNumber(const TableValue& v) {
  if (const auto* i = std::get_if<int64_t>(&v)) return *i;
  if (const auto* d = std::get_if<double>(&v)) return int64_t(*d);
  return -1;
}
std::string SampleText(const TableValue& v) {
  if (const auto* t = std::get_if<TableText>(&v)) return TrimSpaces(t->view());
  return std::to_string(SampleNumber(v));
}

// The unit the program ships as its sample (notes, colours and values of
// a real unit) transferred with a map of its own stand groups, each given
// another area: the run's time and the checksum of what it writes.
void BM_TransferSampleUnit(benchmark::State& state) {
  ScopedHeadlessServices services;
  Services().Set<SourceQuestionService>([](const SourceQuestion&) { return 0; });
  const BenchFolders folders = BenchFolders::Make();
  if (folders.root.empty()) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const std::string &program = folders.program, &source = folders.source, &target = folders.target,
                    &phs = folders.phs;
  const fs::path sample = fs::path(SULKA_SOURCE_DIR) / "data" / "samples" / "kev98";
  KevUnitShape shape;
  WriteKevUnit(target, phs, {}, shape, false);
  std::error_code ec;
  fs::remove_all(phs, ec);
  fs::copy(sample / "ZDROJ", source, fs::copy_options::recursive, ec);
  fs::copy(sample / "PHS", phs, fs::copy_options::recursive, ec);
  fs::create_directories(program, ec);
  fs::copy(sample / "CISELNIK", program + "CISELNIK", fs::copy_options::recursive, ec);
  folders.UseAsProgram();
  std::map<int64_t, int64_t> oddOf;
  std::map<int64_t, std::pair<int64_t, std::string>> dilOf;
  std::map<int64_t, std::pair<int64_t, std::string>> porOf;
  for (const auto& r : SampleRows(source, "ODDELENI.DB")) oddOf[SampleNumber(r.at("ID"))] = SampleNumber(r.at("ODD"));
  for (const auto& r : SampleRows(source, "DILEC.DB"))
    dilOf[SampleNumber(r.at("ID"))] = {SampleNumber(r.at("VAZBA")), SampleText(r.at("DIL"))};
  for (const auto& r : SampleRows(source, "POROST.DB"))
    porOf[SampleNumber(r.at("ID"))] = {SampleNumber(r.at("VAZBA")), SampleText(r.at("POR"))};
  testing::TransferMap map;
  int n = 0;
  for (const auto& r : SampleRows(source, "PS.DB")) {
    const auto por = porOf.find(SampleNumber(r.at("VAZBA")));
    if (por == porOf.end()) continue;
    const auto dil = dilOf.find(por->second.first);
    if (dil == dilOf.end()) continue;
    const auto odd = oddOf.find(dil->second.first);
    if (odd == oddOf.end()) continue;
    map.Feature(1, 1, int32_t(odd->second), dil->second.second, por->second.second, SampleText(r.at("PSK")),
                0.5 + (n++ % 7) * 0.25)
        ->Get_Porost()
        ->KATS = "10a";
  }
  const int32_t missing = TransferAsOftenAsAsked(state, map);
  int64_t written = 0;
  double writtenArea = 0;
  WrittenGroups(target, written, writtenArea);
  state.counters["groups"] = double(n);
  state.counters["written_groups"] = double(written);
  state.counters["missing"] = double(missing);
  state.SetLabel(WrittenTablesChecksum(target));
  if (written == 0) state.SkipWithError("nothing was written");
  SetInventoryProgramFolder("");
  folders.KeepWrittenAs("sample");
}
BENCHMARK(BM_TransferSampleUnit)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace sulka
