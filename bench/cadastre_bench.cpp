// The cadastral exchange file (VFK) and the DXF drawing import.
//
// VFK: a registry file of a grid of 448 x 448 survey points 20 m apart
// (200,704 points), every edge between neighbours a boundary line of two
// boundary-point rows (400,512 lines in 801,024 SBP rows), a parcel in
// every cell (199,809) with its map text, a title deed for every ten
// parcels with one ownership record and one owner each.
//   BM_VfkRead: the file into the working containers (points, sequences,
//     parcels, title deeds, owners, texts), the boundary lines built and the
//     registry linked: the tool's LoadFile.
//   BM_VfkImport: the whole import, areas from the lines and the texts
//     matched to them; counters: parts with an area, peak memory.
// DXF: 100,000 LINE, 20,000 POLYLINE of 10 vertices, 10,000 ARC, 5,000
// CIRCLE and 10,000 INSERT of a 4-line block.
//   BM_DxfImport: the drawing into a line container.
// bench/run-cadastre-compare.sh times ogrinfo and ogr2ogr on the same files
// and prints the ratios.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <fmt/format.h>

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

namespace sulka {
namespace {

constexpr int kSide = 448;  // survey points a side
constexpr double kCell = 20;
constexpr double kY0 = 740000, kX0 = 1060000;  // S-JTSK of the first point

std::string BenchFile(const char* name) {
  const char* env = std::getenv("SULKA_BENCH_DIR");
  const std::string dir = env ? env : "/tmp/sulka-cadastre-bench";
  std::filesystem::create_directories(dir);
  return dir + "/" + name;
}

void Register() {
  RegisterCoreClasses();
  RegisterGeometryClasses();
  RegisterSpatialClasses();
  RegisterExchangeClasses();
  RegisterForestModelClasses();
  RegisterCadastreIsknModule();
  RegisterDxfImportModule();
}

// Written once a process (or taken from SULKA_BENCH_DIR when there).
const std::string& VfkFile() {
  static const std::string path = [] {
    const std::string p = BenchFile("katastr.vfk");
    if (std::filesystem::exists(p)) return p;
    std::FILE* f = std::fopen(p.c_str(), "wb");
    auto put = [&](const std::string& s) { std::fwrite(s.data(), 1, s.size(), f); };
    put("&HVERZE;\"5.1\"\n&HCODEPAGE;\"WE8ISO8859P2\"\n&HKATUZE;KOD N6;OBCE_KOD N6;NAZEV T48\n"
        "&BSOBR;ID N30;STAV_DAT N2;KATUZE_KOD N6;CISLO_ZPMZ N5;CISLO_TL N4;CISLO_BODU N12;UPLNE_CISLO N12;"
        "SOURADNICE_Y N10.2;SOURADNICE_X N10.2;KODCHB_KOD N2\n");
    auto point = [](int r, int c) { return 100000000 + r * kSide + c; };
    for (int r = 0; r < kSide; ++r)
      for (int c = 0; c < kSide; ++c)
        put(fmt::format("&DSOBR;{};0;600001;1;;{};{};{:.2f};{:.2f};3\n", point(r, c), r * kSide + c,
                        60000100000 + r * kSide + c, kY0 + c * kCell, kX0 + r * kCell));
    put("&BSBP;ID N30;STAV_DAT N2;DATUM_VZNIKU D;DATUM_ZANIKU D;PRIZNAK_KONTEXTU N1;RIZENI_ID_VZNIKU N30;"
        "RIZENI_ID_ZANIKU N30;BP_ID N30;PORADOVE_CISLO_BODU N38;OB_ID N30;HP_ID N30;DPM_ID N30;"
        "PARAMETRY_SPOJENI T100;ZVB_ID N30\n");
    int64_t row = 300000000, line = 200000000;
    auto edge = [&](int a, int b) {
      ++line;
      put(fmt::format("&DSBP;{};0;\"01.01.2020 00:00:00\";\"\";3;1;;{};1;;{};;\"4\";\n", row++, a, line));
      put(fmt::format("&DSBP;{};0;\"01.01.2020 00:00:00\";\"\";3;1;;{};2;;{};;\"4\";\n", row++, b, line));
    };
    for (int r = 0; r < kSide; ++r)
      for (int c = 0; c + 1 < kSide; ++c) edge(point(r, c), point(r, c + 1));
    for (int c = 0; c < kSide; ++c)
      for (int r = 0; r + 1 < kSide; ++r) edge(point(r, c), point(r + 1, c));
    put("&DKATUZE;600001;500001;\"Zku\xB9\x65\x62n\xED\";\"\";\"\"\n");
    put("&BPAR;ID N30;STAV_DAT N2;DATUM_VZNIKU D;DATUM_ZANIKU D;PRIZNAK_KONTEXTU N1;RIZENI_ID_VZNIKU N30;"
        "RIZENI_ID_ZANIKU N30;PKN_ID N30;PAR_TYPE T10;KATUZE_KOD N6;KATUZE_KOD_PUV N6;DRUH_CISLOVANI_PAR N1;"
        "KMENOVE_CISLO_PAR N5;ZDPAZE_KOD N1;PODDELENI_CISLA_PAR N3;DIL_PARCELY N1;MAPLIS_KOD N30;ZPURVY_KOD N1;"
        "DRUPOZ_KOD N2;ZPVYPA_KOD N4;TYP_PARCELY N1;VYMERA_PARCELY N9;CENA_NEMOVITOSTI N14.2;"
        "DEFINICNI_BOD_PAR T100;TEL_ID N30;PAR_ID N30;BUD_ID N30;IDENT_BUD T1\n");
    const int cells = (kSide - 1) * (kSide - 1);
    for (int i = 0; i < cells; ++i)
      put(fmt::format("&DPAR;{};0;\"01.01.2020 00:00:00\";\"\";3;1;;;\"PKN\";600001;;2;{};;{};;1;2;10;;;400;;\"\";{};;;\"\"\n",
                      400000000 + i, 1 + i / 4, i % 4, 500000000 + i / 10));
    put("&BTEL;ID N30;STAV_DAT N2;DATUM_VZNIKU D;DATUM_ZANIKU D;PRIZNAK_KONTEXTU N1;RIZENI_ID_VZNIKU N30;"
        "RIZENI_ID_ZANIKU N30;KATUZE_KOD N6;CISLO_TEL N6\n");
    put("&BOPSUB;ID N30;STAV_DAT N2;OPSUB_TYPE T10;NAZEV T255;JMENO T24;PRIJMENI T35;CISLO_DOMOVNI N4;"
        "CISLO_ORIENTACNI T4;NAZEV_ULICE T32;CAST_OBCE T48;OBEC T48;MESTSKA_CAST T48\n");
    put("&BVLA;ID N30;STAV_DAT N2;DATUM_VZNIKU D;DATUM_ZANIKU D;PRIZNAK_KONTEXTU N1;RIZENI_ID_VZNIKU N30;"
        "RIZENI_ID_ZANIKU N30;OPSUB_ID N30;TYPRAV_KOD T4;TEL_ID N30;PODIL_CITATEL N30;PODIL_JMENOVATEL N30\n");
    for (int t = 0; t <= cells / 10; ++t) {
      put(fmt::format("&DTEL;{};0;\"\";\"\";3;1;;600001;{}\n", 500000000 + t, 1 + t));
      put(fmt::format("&DOPSUB;{};0;\"OFO\";\"\";\"Jan\";\"Nov\xE1k\";{};\"\";\"Lesn\xED\";\"\";\"Brno\";\"\"\n",
                      600000000 + t, 1 + t % 500));
      put(fmt::format("&DVLA;{};0;\"\";\"\";3;1;;{};\"10\";{};1;1\n", 700000000 + t, 600000000 + t, 500000000 + t));
    }
    put("&BOP;ID N30;STAV_DAT N2;DATUM_VZNIKU D;DATUM_ZANIKU D;PRIZNAK_KONTEXTU N1;RIZENI_ID_VZNIKU N30;"
        "RIZENI_ID_ZANIKU N30;TYPPPD_KOD N10;SOURADNICE_Y N10.2;SOURADNICE_X N10.2;TEXT T255;VELIKOST N10.2;"
        "UHEL N10.4;PAR_ID N30;OPAR_TYPE T10;VZTAZNY_BOD N2\n");
    for (int i = 0; i < cells; ++i) {
      const int r = i / (kSide - 1), c = i % (kSide - 1);
      put(fmt::format("&DOP;{};0;\"\";\"\";3;1;;21800;{:.2f};{:.2f};\"{}/{}\";1.2;0;{};\"PC\";1\n", 800000000 + i,
                      kY0 + c * kCell + kCell / 2, kX0 + r * kCell + kCell / 2, 1 + i / 4, i % 4, 400000000 + i));
    }
    put("&K\n");
    std::fclose(f);
    return p;
  }();
  return path;
}

struct VfkRun {
  VfkRun() {
    world = new TWorld();
    model.reset(new Tgis_ParcelModel());
    lin.reset(new TRectEntity());
    slu.reset(new TRectEntity());
    are.reset(new TRectEntity());
    owners.reset(new Tgis_Majitele());
    tool.reset(new TCreateParcelModelFromISKN());
    tool->SetParcelModel(model.get());
    tool->SetLIN_PAR(lin.get());
    tool->SetLIN_PARSLU(slu.get());
    tool->SetARE_PAR(are.get());
    tool->SetMajitele(owners.get());
    tool->FileName = VfkFile();
  }
  ~VfkRun() {
    tool.reset();
    owners.reset();
    are.reset();
    slu.reset();
    lin.reset();
    model.reset();
    world->Free();
  }
  TWorld* world;
  Owned<Tgis_ParcelModel> model;
  Owned<TRectEntity> lin, slu, are;
  Owned<Tgis_Majitele> owners;
  Owned<TCreateParcelModelFromISKN> tool;
};

void BM_VfkRead(benchmark::State& state) {
  ScopedHeadlessServices services;
  Register();
  VfkFile();
  int64_t lines = 0, parcels = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto run = std::make_unique<VfkRun>();
    state.ResumeTiming();
    run->tool->LoadFile();
    state.PauseTiming();
    if (run->tool->Error > 0) state.SkipWithError("read failed");
    lines = run->lin->GetCount();
    parcels = run->tool->Container("PARs") ? run->tool->Container("PARs")->GetCount() : 0;
    run.reset();
    state.ResumeTiming();
  }
  state.counters["file_MB"] = double(std::filesystem::file_size(VfkFile())) / 1e6;
  state.counters["lines"] = double(lines);
  state.counters["parcels"] = double(parcels);
}
BENCHMARK(BM_VfkRead)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->UseRealTime();

void BM_VfkImport(benchmark::State& state) {
  ScopedHeadlessServices services;
  Register();
  VfkFile();
  int64_t parts = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto run = std::make_unique<VfkRun>();
    state.ResumeTiming();
    run->tool->DoIt();
    state.PauseTiming();
    if (run->tool->Error > 0) state.SkipWithError("import failed");
    parts = run->are->GetCount();
    run.reset();
    state.ResumeTiming();
  }
  state.counters["parts"] = double(parts);
  state.counters["peak_MB"] = double(PeakRssKb()) / 1024;
}
BENCHMARK(BM_VfkImport)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(1)->UseRealTime();

const std::string& DxfFile() {
  static const std::string path = [] {
    const std::string p = BenchFile("vykres.dxf");
    if (std::filesystem::exists(p)) return p;
    std::FILE* f = std::fopen(p.c_str(), "wb");
    auto put = [&](const std::string& s) { std::fwrite(s.data(), 1, s.size(), f); };
    put("  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\nAC1009\n  0\nENDSEC\n"
        "  0\nSECTION\n  2\nTABLES\n  0\nTABLE\n  2\nLAYER\n 70\n1\n  0\nLAYER\n  2\n0\n 70\n0\n 62\n7\n  6\nCONTINUOUS\n"
        "  0\nENDTAB\n  0\nENDSEC\n");
    put("  0\nSECTION\n  2\nBLOCKS\n  0\nBLOCK\n  8\n0\n  2\nZNACKA\n 70\n0\n 10\n0.0\n 20\n0.0\n 30\n0.0\n");
    for (auto [a, b, c, d] : {std::tuple{0, 0, 1, 0}, {1, 0, 1, 1}, {1, 1, 0, 1}, {0, 1, 0, 0}})
      put(fmt::format("  0\nLINE\n  8\n0\n 10\n{}.0\n 20\n{}.0\n 30\n0.0\n 11\n{}.0\n 21\n{}.0\n 31\n0.0\n", a, b, c, d));
    put("  0\nENDBLK\n  8\n0\n  0\nENDSEC\n  0\nSECTION\n  2\nENTITIES\n");
    for (int i = 0; i < 100000; ++i) {
      const double x = 1000 + (i % 1000) * 3.5, y = 2000 + (i / 1000) * 3.5;
      put(fmt::format("  0\nLINE\n  8\nHRANICE\n 10\n{:.3f}\n 20\n{:.3f}\n 30\n0.0\n 11\n{:.3f}\n 21\n{:.3f}\n 31\n0.0\n", x,
                      y, x + 2.5, y + 1.25));
    }
    for (int i = 0; i < 20000; ++i) {
      put("  0\nPOLYLINE\n  8\nPORADY\n 66\n1\n 10\n0.0\n 20\n0.0\n 30\n0.0\n 70\n0\n");
      for (int v = 0; v < 10; ++v)
        put(fmt::format("  0\nVERTEX\n  8\nPORADY\n 10\n{:.3f}\n 20\n{:.3f}\n 30\n0.0\n", 5000 + (i % 200) * 10.0 + v,
                        6000 + (i / 200) * 10.0 + (v % 3)));
      put("  0\nSEQEND\n  8\nPORADY\n");
    }
    for (int i = 0; i < 10000; ++i)
      put(fmt::format("  0\nARC\n  8\nOBLOUKY\n 10\n{:.3f}\n 20\n{:.3f}\n 30\n0.0\n 40\n{:.3f}\n 50\n{}.0\n 51\n{}.0\n",
                      8000 + (i % 100) * 20.0, 9000 + (i / 100) * 20.0, 2.0 + (i % 7), (i * 37) % 360,
                      (i * 37 + 90) % 360));
    for (int i = 0; i < 5000; ++i)
      put(fmt::format("  0\nCIRCLE\n  8\nKRUHY\n 10\n{:.3f}\n 20\n{:.3f}\n 30\n0.0\n 40\n{:.3f}\n", 12000 + (i % 100) * 15.0,
                      13000 + (i / 100) * 15.0, 1.0 + (i % 5)));
    for (int i = 0; i < 10000; ++i)
      put(fmt::format("  0\nINSERT\n  8\nZNACKY\n  2\nZNACKA\n 10\n{:.3f}\n 20\n{:.3f}\n 30\n0.0\n 41\n2.0\n 42\n2.0\n 50\n{}.0\n",
                      15000 + (i % 100) * 5.0, 16000 + (i / 100) * 5.0, i % 360));
    put("  0\nENDSEC\n  0\nEOF\n");
    std::fclose(f);
    return p;
  }();
  return path;
}

void BM_DxfImport(benchmark::State& state) {
  ScopedHeadlessServices services;
  Register();
  const std::string& file = DxfFile();
  int64_t features = 0;
  for (auto _ : state) {
    Owned<TRectEntity> lines(new TRectEntity());
    Owned<TDxfImport> reader(new TDxfImport());
    reader->FileName = file;
    reader->SetLines(lines.get());
    reader->DoIt();
    features = lines->GetCount();
    state.PauseTiming();
    reader.reset();
    lines.reset();
    state.ResumeTiming();
  }
  state.counters["file_MB"] = double(std::filesystem::file_size(file)) / 1e6;
  state.counters["features"] = double(features);
}
BENCHMARK(BM_DxfImport)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->UseRealTime();

}  // namespace
}  // namespace sulka

namespace sulka {
namespace {

// Not timings: with SULKA_CADASTRE_DUMP_IN and SULKA_CADASTRE_DUMP_OUT set,
// write what the readers make of a file, one item a line, for
// bench/run-cadastre-compare.sh to set beside ogrinfo's reading.
//   VFK: "SOBR n", "SBP n" (rows with a point), "SEQ n" (sequences),
//   "HP <id> x y x y ..." (the
//   boundary lines by sequence), "PAR <number> <m2>".
//   DXF: "<Druh> x0 y0 x1 y1 cx cy r" for every feature: its ends, and the
//   centre and radius of the circle through its first, middle and last
//   vertex (0 0 0 when they lie on a line).
const char* DumpIn() { return std::getenv("SULKA_CADASTRE_DUMP_IN"); }
const char* DumpOut() { return std::getenv("SULKA_CADASTRE_DUMP_OUT"); }

void BM_VfkDump(benchmark::State& state) {
  for (auto _ : state) {
  }
  if (!DumpIn() || !DumpOut()) return state.SkipWithError("SULKA_CADASTRE_DUMP_IN and _OUT not set");
  ScopedHeadlessServices services;
  Register();
  TWorld* world = new TWorld();
  {
    Owned<Tgis_ParcelModel> model(new Tgis_ParcelModel());
    Owned<TRectEntity> lin(new TRectEntity()), are(new TRectEntity());
    Owned<TCreateParcelModelFromISKN> tool(new TCreateParcelModelFromISKN());
    tool->SetParcelModel(model.get());
    tool->SetLIN_PAR(lin.get());
    tool->SetARE_PAR(are.get());
    tool->FileName = DumpIn();
    tool->DoIt();
    std::FILE* out = std::fopen(DumpOut(), "w");
    fmt::print(out, "SOBR {}\n", tool->Container("IDs")->GetCount());
    int rows = 0;
    for (TElement* s : tool->Container("HPs")->Children()) {
      rows += s->AsEntity()->GetCount();
      std::string line = fmt::format("HP {}", s->GetName());
      TEntity* seq = s->AsEntity();
      for (TElement* entry : seq->Children())
        if (auto* p = entry->AsEntity()->GetElement(0)->As<TPointElement>())
          line += fmt::format(" {:.2f} {:.2f}", p->GetX(), p->GetY());
      fmt::print(out, "{}\n", line);
    }
    fmt::print(out, "SBP {}\nSEQ {}\n", rows, tool->Container("HPs")->GetCount());
    for (TElement* k : model->Children())
      if (auto* ku = k->As<Tgis_Katastr>(); ku && ku->GetParcely())
        for (TElement* p : ku->GetParcely()->Children())
          if (auto* parcel = p->As<Tgis_Parcela>())
            fmt::print(out, "PAR {} {:.0f}\n", parcel->GetName(), parcel->GetVymera() * 10000);
    std::fclose(out);
  }
  world->Free();
}
BENCHMARK(BM_VfkDump)->Iterations(1);

void BM_DxfDump(benchmark::State& state) {
  for (auto _ : state) {
  }
  if (!DumpIn() || !DumpOut()) return state.SkipWithError("SULKA_CADASTRE_DUMP_IN and _OUT not set");
  ScopedHeadlessServices services;
  Register();
  Owned<TRectEntity> lines(new TRectEntity());
  Owned<TDxfImport> reader(new TDxfImport());
  reader->FileName = DumpIn();
  reader->SetLines(lines.get());
  reader->DoIt();
  std::FILE* out = std::fopen(DumpOut(), "w");
  for (TElement* e : lines->Children()) {
    auto* f = e->As<TMavelLineElement>();
    auto* g = f && f->GetGeometry() ? f->GetGeometry()->As<TPolyElement>() : nullptr;
    if (!g || g->GetCoordsCount() < 2) continue;
    const int n = g->GetCoordsCount();
    const TPointRec a{g->GetCoordX(0), g->GetCoordY(0)}, z{g->GetCoordX(n - 1), g->GetCoordY(n - 1)};
    const TPointRec m{g->GetCoordX(n / 3), g->GetCoordY(n / 3)}, q{g->GetCoordX(2 * n / 3), g->GetCoordY(2 * n / 3)};
    // The circle through three of the vertices.
    double cx = 0, cy = 0, r = 0;
    const double d = 2 * (a.X * (m.Y - q.Y) + m.X * (q.Y - a.Y) + q.X * (a.Y - m.Y));
    if (n > 3 && std::fabs(d) > 1e-9) {
      const double sa = a.X * a.X + a.Y * a.Y, sm = m.X * m.X + m.Y * m.Y, sq = q.X * q.X + q.Y * q.Y;
      cx = (sa * (m.Y - q.Y) + sm * (q.Y - a.Y) + sq * (a.Y - m.Y)) / d;
      cy = (sa * (q.X - m.X) + sm * (a.X - q.X) + sq * (m.X - a.X)) / d;
      r = std::hypot(a.X - cx, a.Y - cy);
    }
    fmt::print(out, "{} {:.6f} {:.6f} {:.6f} {:.6f} {:.6f} {:.6f} {:.6f}\n", f->Druh, a.X, a.Y, z.X, z.Y, cx, cy, r);
  }
  std::fclose(out);
}
BENCHMARK(BM_DxfDump)->Iterations(1);

}  // namespace
}  // namespace sulka
