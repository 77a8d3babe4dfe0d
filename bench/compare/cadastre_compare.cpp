// The cadastral exchange file (VFK) and the DXF drawing imported by Sulka
// and read by GDAL's drivers in one process, in turns round by round after
// a warm-up (the files of cadastre_files.h, written by --write in a process
// of its own).
//
// VFK: Sulka's whole import (the file read, the boundary lines built, the
// parcels' areas made of them, the texts matched) beside GDAL's VFK driver
// reading every layer with its geometry (its side database made afresh
// each round); the parcels' shapes GDAL builds from the boundary lines
// (HP) are set against Sulka's areas: how many, their whole area and a
// checksum of every shape's area and centroid to the centimetre, in any
// order; the survey points and boundary lines are counted on both sides.
// DXF: Sulka's import into a line container beside GDAL's DXF driver
// reading every feature. GDAL gives an inserted block as one feature of
// several lines, Sulka as one feature a line, so the two are compared line
// by line and kind by kind (by the layer each kind is drawn on): lines and
// vertices, a checksum of the straight lines' vertices to the millimetre,
// and for arcs and circles of their ends and of the circle through three
// of their vertices (their strokes differ).
//
// A second DXF row has GDAL hold every feature until the drawing is read,
// as Sulka's import holds it: its memory is the one to set beside Sulka's.
// Every output is checked against the other side's; a difference stops the
// program. The heap is counted where both sides allocate (harness.h).
//
//   sulka_cadastre_compare --write <folder>
//   sulka_cadastre_compare <folder> [--rounds N] [--only vfk|dxf]
//   sulka_cadastre_compare <folder> --first sulka_vfk|ogr_vfk|sulka_dxf|ogr_dxf
//     (that step once in a fresh process, the files in the page cache:
//      the first read a session meets, with the process's resident growth;
//      --unchecked leaves the other side out, for a heap profiler)
//
// bench/run-cadastre-compare.sh runs it; built only where GDAL's headers
// are installed, never needed by the tests.

#include <cpl_conv.h>
#include <gdal.h>
#include <ogr_api.h>

#include <cinttypes>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>

#include "cadastre_files.h"
#include "core/base/heap.h"
#include "core/elements/owned.h"
#include "core/registration.h"
#include "core/tools/world.h"
#include "exchange/block/blockelements.h"
#include "exchange/dxf/dxfimport.h"
#include "exchange/registration.h"
#include "forestmodel/cadastre/isknparcels.h"
#include "forestmodel/owners.h"
#include "forestmodel/parcels.h"
#include "forestmodel/registration.h"
#include "geometry/geometryclasses.h"
#include "geometry/registration.h"
#include "geometry/spatial/registration.h"
#include "peakmemory.h"
#include "support/platform/headlessservices.h"
// Last: its namespace would hide a function of fmt's of the same name.
#include "compare/harness.h"

namespace {

using namespace sulka;

using compare::Mix;
int64_t Round(double v, double unit) { return std::llround(v / unit); }

// A shape's vertices, the closing one given or not.
using Ring = std::vector<std::pair<double, double>>;

// The parcels' shapes, and the points and lines beside them.
struct VfkOutput {
  int64_t shapes = 0, points = 0, lines = 0;
  double area = 0;
  uint64_t checksum = 0;
  void Shape(const Ring& ring) {
    // The area and centroid of the ring, whatever its first vertex and
    // direction; both sides give S-JTSK with its signs turned.
    double a = 0, cx = 0, cy = 0;
    for (size_t i = 0; i < ring.size(); ++i) {
      const auto [x0, y0] = ring[i];
      const auto [x1, y1] = ring[(i + 1) % ring.size()];
      const double c = x0 * y1 - x1 * y0;
      a += c;
      cx += (x0 + x1) * c;
      cy += (y0 + y1) * c;
    }
    if (a == 0) return;
    cx /= 3 * a;
    cy /= 3 * a;
    a = std::fabs(a) / 2;
    ++shapes;
    area += a;
    checksum += Mix(Mix(Round(a, 0.01)) ^ Mix(Round(std::fabs(cx), 0.01) * 1000003 + Round(std::fabs(cy), 0.01)));
  }
  bool operator==(const VfkOutput& o) const {
    return shapes == o.shapes && points == o.points && lines == o.lines && std::fabs(area - o.area) < 0.5 &&
           checksum == o.checksum;
  }
  std::string Text() const {
    return fmt::format("{} parcel shapes, {:.1f} m2, checksum {:016x}; {} survey points, {} boundary lines", shapes,
                       area, checksum, points, lines);
  }
};

// The drawing's lines by kind (the layer it is drawn on).
struct DxfOutput {
  struct Kind {
    int64_t lines = 0, vertices = 0;
    uint64_t checksum = 0;
    bool operator==(const Kind&) const = default;
  };
  std::map<std::string, Kind> kinds;
  void Line(const std::string& layer, const Ring& v) {
    Kind& k = kinds[layer];
    ++k.lines;
    k.vertices += static_cast<int64_t>(v.size());
    if (v.empty()) return;
    const bool curved = layer == "OBLOUKY" || layer == "KRUHY";
    auto point = [](std::pair<double, double> p) { return Mix(Round(p.first, 0.001) * 1000003 + Round(p.second, 0.001)); };
    if (!curved) {
      uint64_t h = 0;
      for (const auto& p : v) h = Mix(h ^ point(p));
      k.checksum += h;
      return;
    }
    // Ends in either order (the two drivers stroke arcs in opposite
    // directions) and the circle through three of the vertices.
    uint64_t h = point(v.front()) + point(v.back());
    const size_t n = v.size();
    if (n > 3) {
      const auto [ax, ay] = v[0];
      const auto [mx, my] = v[n / 3];
      const auto [qx, qy] = v[2 * n / 3];
      const double d = 2 * (ax * (my - qy) + mx * (qy - ay) + qx * (ay - my));
      if (std::fabs(d) > 1e-9) {
        const double sa = ax * ax + ay * ay, sm = mx * mx + my * my, sq = qx * qx + qy * qy;
        const double cx = (sa * (my - qy) + sm * (qy - ay) + sq * (ay - my)) / d;
        const double cy = (sa * (qx - mx) + sm * (ax - qx) + sq * (mx - ax)) / d;
        h = Mix(h ^ Mix(Round(cx, 0.001) * 1000003 + Round(cy, 0.001)) ^
                Mix(static_cast<uint64_t>(Round(std::hypot(ax - cx, ay - cy), 0.001))));
      }
    }
    k.checksum += h;
  }
  // Vertices are not compared for arcs and circles: each driver strokes
  // them at its own angle.
  bool operator==(const DxfOutput& o) const {
    if (kinds.size() != o.kinds.size()) return false;
    for (const auto& [name, k] : kinds) {
      const auto it = o.kinds.find(name);
      if (it == o.kinds.end() || it->second.lines != k.lines || it->second.checksum != k.checksum) return false;
      if (name != "OBLOUKY" && name != "KRUHY" && it->second.vertices != k.vertices) return false;
    }
    return true;
  }
  std::string Text() const {
    std::string s;
    for (const auto& [name, k] : kinds)
      s += fmt::format("{}{} {} lines {} vertices {:016x}", s.empty() ? "" : "; ", name, k.lines, k.vertices, k.checksum);
    return s;
  }
  int64_t Lines() const {
    int64_t n = 0;
    for (const auto& [name, k] : kinds) n += k.lines;
    return n;
  }
};


struct Files {
  std::string vfk, dxf, db;
};

// Sulka's whole VFK import as the tool runs it for a user.
VfkOutput SulkaVfk(const Files& f, ScopedHeadlessServices& services) {
  TWorld* world = new TWorld();
  VfkOutput out;
  {
    cadastrefiles::VfkImport run;
    run.Run(f.vfk);
    services.pump.ProcessMessages();
    if (run.tool->Error > 0) {
      std::fprintf(stderr, "Sulka's VFK import failed\n");
      std::exit(1);
    }
    out.points = run.tool->Container("IDs") ? run.tool->Container("IDs")->GetCount() : 0;
    out.lines = run.lin->GetCount();
    Ring ring;
    for (TElement* e : run.are->Children()) {
      auto* part = e ? e->As<Tgis_ParcelaCast>() : nullptr;
      auto* area = part && part->GetGeometry() ? part->GetGeometry()->As<TAreaElement>() : nullptr;
      if (!area) continue;
      ring.clear();
      for (int i = 0, n = area->GetCoordsCount(); i < n; ++i) ring.emplace_back(area->GetCoordX(i), area->GetCoordY(i));
      out.Shape(ring);
    }
  }
  world->Free();
  services.pump.ProcessMessages();
  return out;
}

Ring RingOf(OGRGeometryH g) {
  Ring r;
  for (int i = 0, n = OGR_G_GetPointCount(g); i < n; ++i) r.emplace_back(OGR_G_GetX(g, i), OGR_G_GetY(g, i));
  return r;
}

// GDAL's VFK driver: every layer's features with their geometry, as a
// whole read of the file does; its side database made afresh.
VfkOutput OgrVfk(const Files& f) {
  std::filesystem::remove(f.db);
  GDALDatasetH ds = GDALOpenEx(f.vfk.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
  if (!ds) {
    std::fprintf(stderr, "GDAL cannot open %s\n", f.vfk.c_str());
    std::exit(1);
  }
  VfkOutput out;
  for (int l = 0, n = GDALDatasetGetLayerCount(ds); l < n; ++l) {
    OGRLayerH layer = GDALDatasetGetLayer(ds, l);
    const std::string name = OGR_L_GetName(layer);
    while (OGRFeatureH feature = OGR_L_GetNextFeature(layer)) {
      OGRGeometryH g = OGR_F_GetGeometryRef(feature);
      if (name == "SOBR") ++out.points;
      if (name == "HP" && g) ++out.lines;
      if (name == "PAR" && g && OGR_G_GetGeometryCount(g) > 0) out.Shape(RingOf(OGR_G_GetGeometryRef(g, 0)));
      OGR_F_Destroy(feature);
    }
  }
  GDALClose(ds);
  std::filesystem::remove(f.db);
  return out;
}

// The layer each kind of entity is drawn on in the drawing.
std::string KindOf(int druh, int barva) {
  switch (druh) {
    case 1: return barva == 13 ? "HRANICE" : "PORADY";
    case 2: return "OBLOUKY";
    case 3: return "KRUHY";
    case 5: return "ZNACKY";
    default: return "?";
  }
}

DxfOutput SulkaDxf(const Files& f, ScopedHeadlessServices& services) {
  DxfOutput out;
  Owned<TRectEntity> lines(new TRectEntity());
  Owned<TDxfImport> reader(new TDxfImport());
  reader->FileName = f.dxf;
  reader->SetLines(lines.get());
  reader->DoIt();
  services.pump.ProcessMessages();
  Ring v;
  for (TElement* e : lines->Children()) {
    auto* feature = e->As<TMavelLineElement>();
    auto* g = feature && feature->GetGeometry() ? feature->GetGeometry()->As<TPolyElement>() : nullptr;
    if (!g) continue;
    v.clear();
    for (const TPointRec& p : g->Points()) v.emplace_back(p.X, p.Y);
    out.Line(KindOf(feature->Druh, feature->Barva), v);
  }
  reader.reset();
  lines.reset();
  services.pump.ProcessMessages();
  return out;
}

// With keep, every feature is held until the whole drawing is read, as a
// reader that hands the drawing over in memory holds it (Sulka's does).
DxfOutput OgrDxf(const Files& f, bool keep = false) {
  GDALDatasetH ds = GDALOpenEx(f.dxf.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
  if (!ds) {
    std::fprintf(stderr, "GDAL cannot open %s\n", f.dxf.c_str());
    std::exit(1);
  }
  DxfOutput out;
  std::vector<OGRFeatureH> kept;
  OGRLayerH layer = GDALDatasetGetLayer(ds, 0);
  const int field = OGR_FD_GetFieldIndex(OGR_L_GetLayerDefn(layer), "Layer");
  while (OGRFeatureH feature = OGR_L_GetNextFeature(layer)) {
    const std::string kind = OGR_F_GetFieldAsString(feature, field);
    if (OGRGeometryH g = OGR_F_GetGeometryRef(feature)) {
      if (OGR_G_GetGeometryCount(g) > 0)
        for (int k = 0, n = OGR_G_GetGeometryCount(g); k < n; ++k) out.Line(kind, RingOf(OGR_G_GetGeometryRef(g, k)));
      else
        out.Line(kind, RingOf(g));
    }
    if (keep)
      kept.push_back(feature);
    else
      OGR_F_Destroy(feature);
  }
  for (OGRFeatureH feature : kept) OGR_F_Destroy(feature);
  GDALClose(ds);
  return out;
}

template <class T>
void Same(const T& ours, const T& theirs, const char* what) {
  if (ours == theirs) return;
  std::fprintf(stderr, "%s differ:\n  sulka %s\n  gdal  %s\n", what, ours.Text().c_str(), theirs.Text().c_str());
  std::exit(1);
}

}  // namespace

int main(int argc, char** argv) {
  // The heap readied as the program readies it.
  PrepareHeap();
  std::string folder, only, first, write;
  int rounds = 5;
  bool checked = true;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--rounds" && i + 1 < argc)
      rounds = std::max(1, std::atoi(argv[++i]));
    else if (a == "--only" && i + 1 < argc)
      only = argv[++i];
    else if (a == "--first" && i + 1 < argc)
      first = argv[++i];
    else if (a == "--unchecked")
      checked = false;
    else if (a == "--write" && i + 1 < argc)
      write = argv[++i];
    else
      folder = a;
  }
  if (!write.empty()) {
    std::filesystem::create_directories(write);
    cadastrefiles::WriteVfk(write + "/katastr.vfk");
    cadastrefiles::WriteDxf(write + "/vykres.dxf");
    return 0;
  }
  if (folder.empty()) {
    std::fprintf(stderr, "usage: %s --write <folder> | <folder> [--rounds N] [--only vfk|dxf] [--first step]\n", argv[0]);
    return 2;
  }
  const Files f{folder + "/katastr.vfk", folder + "/vykres.dxf", folder + "/gdal-side.db"};
  ScopedHeadlessServices services;
  cadastrefiles::Register();
  GDALAllRegister();
  // GDAL's side database in the run's folder, rewritten by every read and
  // removed when the file is closed.
  CPLSetConfigOption("OGR_VFK_DB_NAME", f.db.c_str());
  CPLSetConfigOption("OGR_VFK_DB_OVERWRITE", "YES");
  CPLSetConfigOption("OGR_VFK_DB_DELETE", "YES");

  if (!first.empty()) {
    compare::ReadWhole(f.vfk);
    compare::ReadWhole(f.dxf);
    VfkOutput v;
    DxfOutput d;
    std::function<void()> step;
    if (first == "sulka_vfk") step = [&] { v = SulkaVfk(f, services); };
    if (first == "ogr_vfk") step = [&] { v = OgrVfk(f); };
    if (first == "sulka_dxf") step = [&] { d = SulkaDxf(f, services); };
    if (first == "ogr_dxf") step = [&] { d = OgrDxf(f); };
    if (!step) {
      std::fprintf(stderr, "no step %s\n", first.c_str());
      return 2;
    }
    const long rss = PeakRssKb();
    const compare::Figure fig = compare::Measure(step, [] {});
    const double rssMb = static_cast<double>(PeakRssKb() - rss) / 1024;
    // The other side's output, outside the measure.
    if (checked && first == "sulka_vfk") Same(v, OgrVfk(f), "VFK outputs");
    if (checked && first == "ogr_vfk") Same(SulkaVfk(f, services), v, "VFK outputs");
    if (checked && first == "sulka_dxf") Same(d, OgrDxf(f), "DXF outputs");
    if (checked && first == "ogr_dxf") Same(SulkaDxf(f, services), d, "DXF outputs");
    std::printf("first %-10s cpu %9.2f ms wall %9.2f ms heap peak +%7.1f MB resident peak +%7.1f MB load %.2f\n",
                first.c_str(), fig.cpu, fig.wall, fig.peakMb, rssMb, fig.load);
    return 0;
  }

  // Both sides once, their outputs compared: the rounds check theirs
  // against these.
  const VfkOutput vfk = only == "dxf" ? VfkOutput{} : SulkaVfk(f, services);
  if (only != "dxf") Same(vfk, OgrVfk(f), "VFK outputs");
  const DxfOutput dxf = only == "vfk" ? DxfOutput{} : SulkaDxf(f, services);
  if (only != "vfk") Same(dxf, OgrDxf(f), "DXF outputs");
  if (only != "dxf") std::printf("VFK: both read %s\n", vfk.Text().c_str());
  if (only != "vfk") std::printf("DXF: both read %lld lines: %s\n", static_cast<long long>(dxf.Lines()), dxf.Text().c_str());
  std::fflush(stdout);

  using compare::Measure;
  std::vector<compare::Row> rows;
  rows.push_back({"vfk whole read (ms)",
                  [&] { return Measure([&] { Same(SulkaVfk(f, services), vfk, "VFK outputs"); }, [] {}); },
                  [&] { return Measure([&] { Same(OgrVfk(f), vfk, "VFK outputs"); }, [] {}); }});
  rows.push_back({"dxf read (ms)", [&] { return Measure([&] { Same(SulkaDxf(f, services), dxf, "DXF outputs"); }, [] {}); },
                  [&] { return Measure([&] { Same(OgrDxf(f), dxf, "DXF outputs"); }, [] {}); }});
  // Memory beside a GDAL read that holds the drawing as Sulka's does.
  rows.push_back({"dxf read, gdal holds (ms)",
                  [&] { return Measure([&] { Same(SulkaDxf(f, services), dxf, "DXF outputs"); }, [] {}); },
                  [&] { return Measure([&] { Same(OgrDxf(f, true), dxf, "DXF outputs"); }, [] {}); }});
  compare::RunInTurns(rows, rounds, only, "gdal");
  return 0;
}
