// Sulka and GDAL on the same shapefile in one process, in turns round by
// round: the whole read into a layer with one attribute asked of every
// feature beside a plain OGR read loop and beside ogr2ogr's translate code
// into a Memory dataset, and the copy of the layer read (read, then the
// very layer written as .shp, .shx and .dbf) beside the translate code
// writing a shapefile. Prints for every round and row CPU and wall
// seconds, how much the step grew the process's peak resident size, and
// the one-minute load; then the medians and the ratios Sulka / GDAL.
//
//   sulka_shape_compare <file.shp> <lines|areas> <field def "NAME,N,8,0">... [--rounds N] [--only step]
//
// bench/run-shape-bench.sh and bench/run-areas-bench.sh run it; built only
// where GDAL's headers are installed, never needed by the tests.

#include <gdal.h>
#include <gdal_utils.h>
#include <ogr_api.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/base/heap.h"
#include "core/registration.h"
#include "core/elements/valueelements.h"
#include "exchange/registration.h"
#include "exchange/shape/shapefile.h"
#include "exchange/shape/shapewriter.h"
#include "geometry/geometryclasses.h"
#include "geometry/registration.h"
#include "peakmemory.h"
#include "support/platform/headlessservices.h"

namespace {

using namespace sulka;

double Now(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

double Load() {
  double one = 0;
  std::ifstream("/proc/loadavg") >> one;
  return one;
}

struct Figure {
  double cpu, wall, peakMb, load;
};

// Runs the step once: CPU and wall seconds, and the peak growth above the
// resident size it started from.
Figure Measure(const std::function<int64_t()>& step, int64_t expected, const char* name) {
  std::ofstream("/proc/self/clear_refs") << "5";
  const long rss = RssKb();
  const double load = Load();
  const double cpu = Now(CLOCK_PROCESS_CPUTIME_ID), wall = Now(CLOCK_MONOTONIC);
  const int64_t features = step();
  Figure f{Now(CLOCK_PROCESS_CPUTIME_ID) - cpu, Now(CLOCK_MONOTONIC) - wall, (PeakRssKb() - rss) / 1024.0, load};
  if (features != expected) {
    std::fprintf(stderr, "%s: %lld features, %lld expected\n", name, static_cast<long long>(features),
                 static_cast<long long>(expected));
    std::exit(1);
  }
  return f;
}

struct Options {
  std::string shp, field;
  bool lines = true;
  std::vector<std::string> fieldDefs;
  int rounds = 7;
  // One step alone (for a profiler), by its name.
  std::string only;
};

// The layer read, with the first field asked of every feature; the count of
// features that answered.
int64_t SulkaRead(const Options& o, TGeometryElementCollection** keep) {
  auto* reader = new TShapeFileImport();
  reader->SetFileName(o.shp);
  TGeometryElementCollection* layer =
      o.lines ? static_cast<TGeometryElementCollection*>(reader->ReadLines()) : reader->ReadAreas();
  int64_t answered = 0;
  if (layer)
    for (TElement* e : layer->Children()) answered += e->GetPropertyText(o.field).empty() ? 0 : 1;
  if (keep)
    *keep = layer;
  else if (layer)
    layer->Free();
  reader->Free();
  return answered;
}

int64_t SulkaCopy(const Options& o, const std::string& out) {
  TGeometryElementCollection* layer = nullptr;
  const int64_t n = SulkaRead(o, &layer);
  if (!layer) return 0;
  auto* w = new TExportSHPFile();
  w->SetLayer(layer);
  w->FileName = out + "/sulka.shp";
  w->ExportDBF = true;
  for (const std::string& def : o.fieldDefs) {
    w->SetNextFieldDef(def);
    const std::string name = def.substr(0, def.find(','));
    w->GetTransferModel()->AddValue(name, name);
  }
  w->DoIt();
  const int64_t written = w->GetWrittenCount();
  w->Free();
  layer->Free();
  return written == n ? n : -written;
}

int64_t OgrLoop(const Options& o) {
  GDALDatasetH ds = GDALOpenEx(o.shp.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
  if (!ds) return 0;
  OGRLayerH layer = GDALDatasetGetLayer(ds, 0);
  const int field = OGR_FD_GetFieldIndex(OGR_L_GetLayerDefn(layer), o.field.c_str());
  int64_t answered = 0;
  double sum = 0;
  while (OGRFeatureH f = OGR_L_GetNextFeature(layer)) {
    if (OGRGeometryH g = OGR_F_GetGeometryRef(f)) sum += OGR_G_GetGeometryCount(g) + OGR_G_GetPointCount(g);
    answered += *OGR_F_GetFieldAsString(f, field) ? 1 : 0;
    OGR_F_Destroy(f);
  }
  GDALClose(ds);
  return sum > 0 ? answered : 0;
}

int64_t OgrTranslate(const Options& o, const char* format, const std::string& out) {
  GDALDatasetH src = GDALOpenEx(o.shp.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
  if (!src) return 0;
  char* args[] = {const_cast<char*>("-f"), const_cast<char*>(format), nullptr};
  GDALVectorTranslateOptions* options = GDALVectorTranslateOptionsNew(args, nullptr);
  int failed = 0;
  GDALDatasetH dst = GDALVectorTranslate(out.c_str(), nullptr, 1, &src, options, &failed);
  GDALVectorTranslateOptionsFree(options);
  int64_t n = 0;
  if (dst && !failed) n = OGR_L_GetFeatureCount(GDALDatasetGetLayer(dst, 0), TRUE);
  if (dst) GDALClose(dst);
  GDALClose(src);
  return n;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  // The heap readied as the program readies it.
  PrepareHeap();
  Options o;
  std::vector<std::string> rest;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--rounds" && i + 1 < argc)
      o.rounds = std::max(1, std::atoi(argv[++i]));
    else if (a == "--only" && i + 1 < argc)
      o.only = argv[++i];
    else
      rest.push_back(a);
  }
  if (rest.size() < 3) {
    std::fprintf(stderr, "usage: %s <file.shp> <lines|areas> <NAME,N,8,0>... [--rounds N]\n", argv[0]);
    return 2;
  }
  o.shp = rest[0];
  o.lines = rest[1] == "lines";
  o.fieldDefs.assign(rest.begin() + 2, rest.end());
  o.field = o.fieldDefs[0].substr(0, o.fieldDefs[0].find(','));

  ScopedHeadlessServices services;
  RegisterCoreClasses();
  RegisterGeometryClasses();
  RegisterExchangeClasses();
  GDALAllRegister();
  const std::string out = std::filesystem::temp_directory_path() / ("sulka-shape-compare-" + std::to_string(getpid()));
  std::filesystem::create_directories(out);

  // Every side once first, so that the file is in the page cache and each
  // library's first-use costs are out of the rounds.
  const int64_t features = OgrLoop(o);
  SulkaRead(o, nullptr);
  services.pump.ProcessMessages();

  // Sulka's steps end with the posted work done, as the program's loop
  // would do it before the next command.
  auto pumped = [&](int64_t n) {
    services.pump.ProcessMessages();
    return n;
  };
  using Step = std::pair<const char*, std::function<int64_t()>>;
  const std::vector<Step> steps = {
      {"sulka_read", [&] { return pumped(SulkaRead(o, nullptr)); }},
      {"ogr_loop", [&] { return OgrLoop(o); }},
      {"ogr_translate_memory", [&] { return OgrTranslate(o, "Memory", "mem"); }},
      {"sulka_copy",
       [&] {
         std::filesystem::remove_all(out + "/sulka");
         std::filesystem::create_directories(out + "/sulka");
         return pumped(SulkaCopy(o, out + "/sulka"));
       }},
      {"ogr_copy",
       [&] {
         std::filesystem::remove_all(out + "/ogr");
         return OgrTranslate(o, "ESRI Shapefile", out + "/ogr");
       }},
  };
  std::map<std::string, std::vector<Figure>> figures;
  for (int r = 0; r < o.rounds; ++r) {
    // Odd rounds run the steps backwards, so that no side always goes first.
    for (size_t k = 0; k < steps.size(); ++k) {
      const Step& s = steps[r % 2 ? steps.size() - 1 - k : k];
      if (!o.only.empty() && o.only != s.first) continue;
      const Figure f = Measure(s.second, features, s.first);
      figures[s.first].push_back(f);
      std::printf("round %d %-22s cpu %7.3f s  wall %7.3f s  peak +%7.1f MB  load %.2f\n", r + 1, s.first, f.cpu, f.wall,
                  f.peakMb, f.load);
    }
  }
  std::filesystem::remove_all(out);

  auto med = [&](const char* name, double Figure::*m) {
    std::vector<double> v;
    for (const Figure& f : figures[name]) v.push_back(f.*m);
    return Median(v);
  };
  if (!o.only.empty()) return 0;
  std::vector<double> loads;
  for (const auto& [name, list] : figures)
    for (const Figure& f : list) loads.push_back(f.load);
  std::printf("\n%s: %lld features, medians of %d rounds, one-minute load %.1f-%.1f\n", o.shp.c_str(),
              static_cast<long long>(features), o.rounds, *std::min_element(loads.begin(), loads.end()),
              *std::max_element(loads.begin(), loads.end()));
  std::printf("%-40s %8s %8s %8s %8s %10s\n", "sulka / peer", "cpu", "wall", "ratio c", "ratio w", "peak MB");
  const std::pair<const char*, const char*> rows[] = {
      {"sulka_read", "ogr_loop"}, {"sulka_read", "ogr_translate_memory"}, {"sulka_copy", "ogr_copy"}};
  for (const auto& [ours, theirs] : rows) {
    for (const char* side : {ours, theirs})
      std::printf("  %-38s %8.3f %8.3f %8s %8s %10.1f\n", side, med(side, &Figure::cpu), med(side, &Figure::wall), "", "",
                  med(side, &Figure::peakMb));
    std::printf("  %-38s %8s %8s %8.2f %8.2f\n", (std::string(ours) + " / " + theirs).c_str(), "", "",
                med(ours, &Figure::cpu) / med(theirs, &Figure::cpu), med(ours, &Figure::wall) / med(theirs, &Figure::wall));
  }
  return 0;
}
