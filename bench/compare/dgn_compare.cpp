// The DGN design file read by Sulka and by GDAL's DGN driver in one
// process, in turns round by round after a warm-up: the drawing of
// dgn_drawing.h (written by --write in a process of its own), Sulka's reader
// into its level containers beside GDAL reading every element with its
// geometry and fields. Both outputs are compared every time, kind by kind
// and level by level: the lines, their vertices and a checksum of the
// vertices in file order; the texts and a checksum of their places and
// strings. A difference stops the program. A second row has GDAL hold
// every feature until the file is read, as Sulka's reader holds the
// drawing: its memory is the one to set beside Sulka's. The heap is counted where both
// sides allocate (harness.h).
//
//   sulka_dgn_compare --write <file.dgn>
//   sulka_dgn_compare <file.dgn> [--rounds N]
//   sulka_dgn_compare <file.dgn> --first sulka|ogr
//     (that side's read once in a fresh process, the file in the page
//      cache, the other side's output checked after it)
//
// bench/run-dgn-compare.sh runs it; built only where GDAL's headers are
// installed, never needed by the tests.

#include <gdal.h>
#include <ogr_api.h>

#include <cmath>
#include <filesystem>
#include <map>

#include <fmt/format.h>

#include "core/base/heap.h"
#include "core/elements/owned.h"
#include "core/registration.h"
#include "dgn_drawing.h"
#include "exchange/block/blockelements.h"
#include "exchange/dgn/dgnimport.h"
#include "exchange/registration.h"
#include "geometry/geometryclasses.h"
#include "geometry/registration.h"
#include "peakmemory.h"
#include "support/platform/headlessservices.h"
// Last: its namespace would hide a function of fmt's of the same name.
#include "compare/harness.h"

namespace {

using namespace sulka;

using compare::Mix;
// To a tenth of a millimetre: the two readers scale the same integers.
uint64_t Coordinate(double v) { return static_cast<uint64_t>(std::llround(v * 1e4)); }

// What a read made of the file: by kind and level ("line 10", "text 20").
struct Output {
  struct Kind {
    int64_t count = 0, vertices = 0;
    uint64_t checksum = 0;
    bool operator==(const Kind&) const = default;
  };
  std::map<std::string, Kind> kinds;
  Kind& Line(int level) { return At("line", level); }
  Kind& At(const char* what, int level) {
    Kind& k = kinds[fmt::format("{} {}", what, level)];
    ++k.count;
    return k;
  }
  static void Vertex(Kind& k, double x, double y) {
    ++k.vertices;
    k.checksum = Mix(k.checksum ^ Mix(Coordinate(x) * 1000003 + Coordinate(y)));
  }
  void Text(int level, double x, double y, const std::string& text) {
    Kind& k = At("text", level);
    k.checksum = Mix(k.checksum ^ Mix(Coordinate(x) * 1000003 + Coordinate(y)) ^ std::hash<std::string>()(text));
  }
  bool operator==(const Output& o) const { return kinds == o.kinds; }
  std::string Describe() const {
    std::string s;
    for (const auto& [name, k] : kinds)
      s += fmt::format("{}{}: {} ({} vertices) {:016x}", s.empty() ? "" : "; ", name, k.count, k.vertices, k.checksum);
    return s;
  }
};

Output SulkaRead(const std::string& file, ScopedHeadlessServices& services) {
  Output out;
  Owned<TDGNImport> reader(new TDGNImport());
  reader->FileName = file;
  reader->DoIt();
  services.pump.ProcessMessages();
  if (reader->ElementsFailed() > 0) {
    std::fprintf(stderr, "Sulka's reader failed on %d elements\n", reader->ElementsFailed());
    std::exit(1);
  }
  Owned<TElement> levels(reader->GetOutput());
  if (!levels || !levels->AsEntity()) return out;
  for (TElement* level : levels->AsEntity()->Children()) {
    // The containers are named "Level N".
    const int n = std::atoi(level->GetName().substr(6).c_str());
    for (TElement* e : level->AsEntity()->Children()) {
      if (auto* l = e->As<TMavelLineElement>()) {
        auto* g = l->GetGeometry() ? l->GetGeometry()->As<TPolyElement>() : nullptr;
        if (!g) continue;
        Output::Kind& k = out.Line(n);
        for (const TPointRec& p : g->Points()) Output::Vertex(k, p.X, p.Y);
      } else if (auto* t = e->As<TMavelTextElement>()) {
        out.Text(n, t->GetStartPoint()->GetX(), t->GetStartPoint()->GetY(), t->GetText());
      }
    }
  }
  levels.reset();
  reader.reset();
  services.pump.ProcessMessages();
  return out;
}

// With keep, every feature is held until the whole file is read, as a
// reader that hands over the drawing in memory holds it (Sulka's does).
Output OgrRead(const std::string& file, bool keep = false) {
  GDALDatasetH ds = GDALOpenEx(file.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
  if (!ds) {
    std::fprintf(stderr, "GDAL cannot open %s\n", file.c_str());
    std::exit(1);
  }
  Output out;
  std::vector<OGRFeatureH> kept;
  OGRLayerH layer = GDALDatasetGetLayer(ds, 0);
  OGRFeatureDefnH def = OGR_L_GetLayerDefn(layer);
  const int levelField = OGR_FD_GetFieldIndex(def, "Level"), textField = OGR_FD_GetFieldIndex(def, "Text");
  while (OGRFeatureH f = OGR_L_GetNextFeature(layer)) {
    const int level = OGR_F_GetFieldAsInteger(f, levelField);
    OGRGeometryH g = OGR_F_GetGeometryRef(f);
    const std::string text = OGR_F_GetFieldAsString(f, textField);
    if (g && wkbFlatten(OGR_G_GetGeometryType(g)) == wkbPoint && !text.empty()) {
      out.Text(level, OGR_G_GetX(g, 0), OGR_G_GetY(g, 0), text);
    } else if (g && wkbFlatten(OGR_G_GetGeometryType(g)) == wkbLineString) {
      Output::Kind& k = out.Line(level);
      for (int i = 0, n = OGR_G_GetPointCount(g); i < n; ++i) Output::Vertex(k, OGR_G_GetX(g, i), OGR_G_GetY(g, i));
    }
    if (keep)
      kept.push_back(f);
    else
      OGR_F_Destroy(f);
  }
  for (OGRFeatureH f : kept) OGR_F_Destroy(f);
  GDALClose(ds);
  return out;
}

void Same(const Output& ours, const Output& theirs) {
  if (ours == theirs) return;
  std::fprintf(stderr, "the reads differ:\n  sulka %s\n  gdal  %s\n", ours.Describe().c_str(), theirs.Describe().c_str());
  std::exit(1);
}

}  // namespace

int main(int argc, char** argv) {
  // The heap readied as the program readies it.
  PrepareHeap();
  std::string file, first, write;
  int rounds = 5;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--rounds" && i + 1 < argc)
      rounds = std::max(1, std::atoi(argv[++i]));
    else if (a == "--first" && i + 1 < argc)
      first = argv[++i];
    else if (a == "--write" && i + 1 < argc)
      write = argv[++i];
    else
      file = a;
  }
  if (!write.empty()) {
    dgndrawing::Write(write);
    return 0;
  }
  if (file.empty()) {
    std::fprintf(stderr, "usage: %s --write <file.dgn> | <file.dgn> [--rounds N] [--first sulka|ogr]\n", argv[0]);
    return 2;
  }
  ScopedHeadlessServices services;
  RegisterCoreClasses();
  RegisterGeometryClasses();
  RegisterExchangeClasses();
  RegisterDgnModule();
  GDALAllRegister();

  if (!first.empty()) {
    compare::ReadWhole(file);
    Output got;
    const long rss = PeakRssKb();
    const compare::Figure fig =
        compare::Measure([&] { got = first == "sulka" ? SulkaRead(file, services) : OgrRead(file); }, [] {});
    const double rssMb = static_cast<double>(PeakRssKb() - rss) / 1024;
    if (first == "sulka")
      Same(got, OgrRead(file));
    else
      Same(SulkaRead(file, services), got);
    std::printf("first %-6s cpu %9.2f ms wall %9.2f ms heap peak +%7.1f MB resident peak +%7.1f MB load %.2f\n",
                first.c_str(), fig.cpu, fig.wall, fig.peakMb, rssMb, fig.load);
    return 0;
  }

  const Output want = SulkaRead(file, services);
  Same(want, OgrRead(file));
  std::printf("%s: both read %s\n", file.c_str(), want.Describe().c_str());
  std::fflush(stdout);
  std::vector<compare::Row> rows;
  rows.push_back({"dgn read (ms)", [&] { return compare::Measure([&] { Same(SulkaRead(file, services), want); }, [] {}); },
                  [&] { return compare::Measure([&] { Same(OgrRead(file), want); }, [] {}); }});
  // Memory beside a GDAL read that holds the drawing as Sulka's does.
  rows.push_back({"dgn read, gdal holds (ms)",
                  [&] { return compare::Measure([&] { Same(SulkaRead(file, services), want); }, [] {}); },
                  [&] { return compare::Measure([&] { Same(OgrRead(file, true), want); }, [] {}); }});
  compare::RunInTurns(rows, rounds, "", "gdal");
  return 0;
}
