// Sulka and GDAL on the same shapefile in one process, in turns round by
// round: the whole read into a layer with one attribute asked of every
// feature beside a plain OGR read loop and beside ogr2ogr's translate code
// into a Memory dataset, and the copy of the layer read (read, then the
// very layer written as .shp, .shx and .dbf) beside the translate code
// writing a shapefile. Prints for every round and row CPU and wall
// seconds, how much the step grew the process's peak resident size, and
// the one-minute load; then the medians and the ratios Sulka / GDAL. Every
// step's output is checked against the plain OGR loop's: the features that
// answered the attribute, and for lines the lines, the vertices and a
// checksum of every coordinate in file order.
//
// After the warm-up the heap holds what the earlier rounds freed, so the
// rounds' peak growth says little; --only runs one step in a process with
// the files in the page cache but nothing read before, so its peak growth is
// what the step itself takes.
//
//   sulka_shape_compare <file.shp> <lines|areas> <field def "NAME,N,8,0">... [--rounds N] [--only step]
//   sulka_shape_compare --write-stand-lines N <folder>   (the boundaries of N x N stands as lines-<count>.shp)
//   sulka_shape_compare <file.shp> lines <field def> --again   (a first read kept, then a second, in this
//                                                               process; CPU seconds in the kernel beside)
//
// bench/run-shape-bench.sh and bench/run-areas-bench.sh run it; built only
// where GDAL's headers are installed, never needed by the tests.

#include <gdal.h>
#include <gdal_utils.h>
#include <ogr_api.h>

#include <sys/resource.h>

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
#include "standlines_fixture.h"
#include "support/platform/headlessservices.h"

namespace {

using namespace sulka;

double Now(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// The process's CPU seconds in the kernel: faulting fresh memory in.
double SystemSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_stime.tv_sec) + static_cast<double>(u.ru_stime.tv_usec) / 1e6;
}

double Load() {
  double one = 0;
  std::ifstream("/proc/loadavg") >> one;
  return one;
}

struct Figure {
  double cpu, wall, peakMb, load, system;
};

// What a step read: the features that answered the attribute; for a line
// read also the lines, their vertices and a checksum of the coordinates'
// bits in file order (-1 where the step does not see the geometry).
struct Output {
  int64_t answered = 0;
  int64_t lines = -1, vertices = -1;
  uint64_t checksum = 0;
  void Vertex(double x, double y) {
    for (double d : {x, y}) {
      uint64_t bits;
      std::memcpy(&bits, &d, 8);
      checksum = (checksum ^ bits) * 1099511628211ull;
    }
    ++vertices;
  }
};

void Check(const Output& got, const Output& want, const char* name) {
  if (want.answered <= 0) {
    std::fprintf(stderr, "%s: the plain OGR loop read no feature\n", name);
    std::exit(1);
  }
  const bool geometry = got.lines >= 0 && want.lines >= 0;
  if (got.answered == want.answered &&
      (!geometry || (got.lines == want.lines && got.vertices == want.vertices && got.checksum == want.checksum)))
    return;
  std::fprintf(stderr, "%s: %lld features, %lld lines, %lld vertices, checksum %016llx; expected %lld, %lld, %lld, %016llx\n",
               name, static_cast<long long>(got.answered), static_cast<long long>(got.lines),
               static_cast<long long>(got.vertices), static_cast<unsigned long long>(got.checksum),
               static_cast<long long>(want.answered), static_cast<long long>(want.lines),
               static_cast<long long>(want.vertices), static_cast<unsigned long long>(want.checksum));
  std::exit(1);
}

// Runs the step once: CPU and wall seconds, and the peak growth above the
// resident size it started from.
// The output is checked when expected is given.
Figure Measure(const std::function<Output()>& step, const Output* expected, const char* name) {
  std::ofstream("/proc/self/clear_refs") << "5";
  const long rss = RssKb();
  const double load = Load();
  const double cpu = Now(CLOCK_PROCESS_CPUTIME_ID), wall = Now(CLOCK_MONOTONIC), system = SystemSeconds();
  const Output out = step();
  Figure f{Now(CLOCK_PROCESS_CPUTIME_ID) - cpu, Now(CLOCK_MONOTONIC) - wall, (PeakRssKb() - rss) / 1024.0, load,
           SystemSeconds() - system};
  if (expected) Check(out, *expected, name);
  return f;
}

struct Options {
  std::string shp, field;
  bool lines = true;
  std::vector<std::string> fieldDefs;
  int rounds = 7;
  // One step alone (for a profiler), by its name.
  std::string only;
  // A first read kept and a second read, once, in this process.
  bool again = false;
};

// The layer read, with the first field asked of every feature and, for
// lines, every vertex of every line gone through.
Output SulkaRead(const Options& o, TGeometryElementCollection** keep) {
  auto* reader = new TShapeFileImport();
  reader->SetFileName(o.shp);
  TGeometryElementCollection* layer =
      o.lines ? static_cast<TGeometryElementCollection*>(reader->ReadLines()) : reader->ReadAreas();
  Output out;
  if (o.lines) out.lines = out.vertices = 0;
  std::vector<TPointRec> points;
  if (layer)
    for (TElement* e : layer->Children()) {
      out.answered += e->GetPropertyText(o.field).empty() ? 0 : 1;
      auto* f = o.lines ? e->As<TSHPFileElement>() : nullptr;
      auto* g = f ? dynamic_cast<TPolyElement*>(f->GetGeometry()) : nullptr;
      if (!g) continue;
      ++out.lines;
      g->GetPoints(points);
      for (const TPointRec& p : points) out.Vertex(p.X, p.Y);
    }
  if (keep)
    *keep = layer;
  else if (layer)
    layer->Free();
  reader->Free();
  return out;
}

Output SulkaCopy(const Options& o, const std::string& out) {
  TGeometryElementCollection* layer = nullptr;
  const int64_t n = SulkaRead(o, &layer).answered;
  if (!layer) return {};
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
  return {written == n ? n : -written};
}

// Every feature read, its attribute asked and, for lines, every vertex of
// every part gone through, as Sulka's read goes through them.
Output OgrLoop(const Options& o) {
  GDALDatasetH ds = GDALOpenEx(o.shp.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
  if (!ds) return {};
  OGRLayerH layer = GDALDatasetGetLayer(ds, 0);
  const int field = OGR_FD_GetFieldIndex(OGR_L_GetLayerDefn(layer), o.field.c_str());
  Output out;
  if (o.lines) out.lines = out.vertices = 0;
  auto line = [&](OGRGeometryH g) {
    for (int i = 0, n = OGR_G_GetPointCount(g); i < n; ++i) out.Vertex(OGR_G_GetX(g, i), OGR_G_GetY(g, i));
  };
  while (OGRFeatureH f = OGR_L_GetNextFeature(layer)) {
    out.answered += *OGR_F_GetFieldAsString(f, field) ? 1 : 0;
    OGRGeometryH g = o.lines ? OGR_F_GetGeometryRef(f) : nullptr;
    if (g) ++out.lines;
    if (g && OGR_G_GetGeometryCount(g) > 0)
      for (int k = 0, n = OGR_G_GetGeometryCount(g); k < n; ++k) line(OGR_G_GetGeometryRef(g, k));
    else if (g)
      line(g);
    OGR_F_Destroy(f);
  }
  GDALClose(ds);
  return out;
}

Output OgrTranslate(const Options& o, const char* format, const std::string& out) {
  GDALDatasetH src = GDALOpenEx(o.shp.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
  if (!src) return {};
  char* args[] = {const_cast<char*>("-f"), const_cast<char*>(format), nullptr};
  GDALVectorTranslateOptions* options = GDALVectorTranslateOptionsNew(args, nullptr);
  int failed = 0;
  GDALDatasetH dst = GDALVectorTranslate(out.c_str(), nullptr, 1, &src, options, &failed);
  GDALVectorTranslateOptionsFree(options);
  int64_t n = 0;
  if (dst && !failed) n = OGR_L_GetFeatureCount(GDALDatasetGetLayer(dst, 0), TRUE);
  if (dst) GDALClose(dst);
  GDALClose(src);
  return {n};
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
  int standLines = 0;
  std::vector<std::string> rest;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--rounds" && i + 1 < argc)
      o.rounds = std::max(1, std::atoi(argv[++i]));
    else if (a == "--only" && i + 1 < argc)
      o.only = argv[++i];
    else if (a == "--write-stand-lines" && i + 1 < argc)
      standLines = std::atoi(argv[++i]);
    else if (a == "--again")
      o.again = true;
    else
      rest.push_back(a);
  }
  const std::string out = std::filesystem::temp_directory_path() / ("sulka-shape-compare-" + std::to_string(getpid()));
  std::filesystem::create_directories(out);
  // Written by a process of its own: the memory its writing freed would
  // otherwise be taken again by the reads without growing the process.
  if (standLines > 0 && rest.size() == 1) {
    std::printf("%s\n", standlines::WriteLineShapefile(standLines, rest[0]).c_str());
    std::filesystem::remove_all(out);
    return 0;
  }
  if (rest.size() < 3) {
    std::fprintf(stderr, "usage: %s <file.shp> <lines|areas> <NAME,N,8,0>... [--rounds N] [--again]\n", argv[0]);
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

  // Sulka's steps end with the posted work done, as the program's loop
  // would do it before the next command.
  auto pumped = [&](Output n) {
    services.pump.ProcessMessages();
    return n;
  };

  // The files in the page cache without a read before the first measured
  // one: that one meets the heap as a session's first read does, and its
  // peak growth is what the read itself takes.
  const bool fresh = o.again || !o.only.empty();
  if (fresh)
    for (const char* ext : {".shp", ".shx", ".dbf"}) {
      std::ifstream f(std::filesystem::path(o.shp).replace_extension(ext), std::ios::binary);
      std::vector<char> chunk(1 << 20);
      while (f.read(chunk.data(), std::streamsize(chunk.size())) || f.gcount() > 0) {
      }
    }
  if (o.again) {
    TGeometryElementCollection *first = nullptr, *second = nullptr;
    Output a, b;
    const Figure f1 = Measure([&] { return a = pumped(SulkaRead(o, &first)); }, nullptr, nullptr);
    const Figure f2 = Measure([&] { return b = pumped(SulkaRead(o, &second)); }, nullptr, nullptr);
    const Output expected = OgrLoop(o);
    Check(a, expected, "first read");
    Check(b, expected, "second read");
    if (first) first->Free();
    if (second) second->Free();
    std::printf("again: first cpu %.3f s (system %.3f) wall %.3f s peak +%.1f MB; second cpu %.3f s (system %.3f) "
                "wall %.3f s peak +%.1f MB; second / first cpu %.3f wall %.3f; load %.2f\n",
                f1.cpu, f1.system, f1.wall, f1.peakMb, f2.cpu, f2.system, f2.wall, f2.peakMb, f2.cpu / f1.cpu,
                f2.wall / f1.wall, f2.load);
    std::filesystem::remove_all(out);
    return 0;
  }

  // Every side once first, so that the file is in the page cache and each
  // library's first-use costs are out of the rounds; a step run alone is
  // checked after it has run.
  Output features = fresh ? Output{} : OgrLoop(o);
  if (!fresh) SulkaRead(o, nullptr);
  services.pump.ProcessMessages();

  using Step = std::pair<const char*, std::function<Output()>>;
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
      const Figure f = Measure(s.second, fresh ? nullptr : &features, s.first);
      figures[s.first].push_back(f);
      std::printf("round %d %-22s cpu %7.3f s  wall %7.3f s  peak +%7.1f MB  load %.2f\n", r + 1, s.first, f.cpu, f.wall,
                  f.peakMb, f.load);
    }
  }
  if (fresh) {
    features = OgrLoop(o);
    for (const Step& s : steps)
      if (s.first == o.only) Check(s.second(), features, s.first);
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
  std::printf("\n%s: %lld features (%lld lines, %lld vertices, checksum %016llx on every read), medians of %d rounds, "
              "one-minute load %.1f-%.1f\n",
              o.shp.c_str(), static_cast<long long>(features.answered), static_cast<long long>(features.lines),
              static_cast<long long>(features.vertices), static_cast<unsigned long long>(features.checksum), o.rounds, *std::min_element(loads.begin(), loads.end()),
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
