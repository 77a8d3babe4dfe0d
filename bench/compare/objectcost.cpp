// What the model's objects cost on the heap: bytes (with the heap's
// bookkeeping of each block) and blocks per line feature of a line
// shapefile read, per vertex, per parcel of a whole VFK import and per
// entry of an owner list; then the VFK import's model by class, what its
// objects and their lists hold. Counted where every allocation passes
// (harness.h), so a figure is what the step left on the heap.
//
//   sulka_object_cost <folder>   (the shapefile and the VFK are written there
//                                 on the first run, by the generators the
//                                 comparisons read)
//
// Built only where GDAL's headers are installed, beside the comparisons it
// explains.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "cadastre_files.h"
#include "compare/harness.h"
#include "core/elements/owned.h"
#include "core/tools/world.h"
#include "exchange/shape/shapefile.h"
#include "forestmodel/cadastre/isknparcels.h"
#include "forestmodel/owners.h"
#include "forestmodel/parcels.h"
#include "geometry/geometryclasses.h"
#include "standlines_fixture.h"
#include "support/platform/headlessservices.h"

namespace {

using namespace sulka;

// The heap in use, bytes with each block's bookkeeping word, and blocks.
struct Heap {
  int64_t bytes, blocks;
  static Heap Now() {
    return {heapcount::live + 8 * heapcount::blocks, heapcount::blocks};
  }
  Heap operator-(const Heap& o) const { return {bytes - o.bytes, blocks - o.blocks}; }
};

void Row(const char* what, const Heap& h, double n, const char* unit) {
  std::printf("%-44s %10.1f bytes %6.2f blocks per %s (%.0f)\n", what, h.bytes / n, h.blocks / n, unit, n);
}

// A malloc chunk for an object of n bytes.
int64_t Chunk(size_t n) { return std::max<int64_t>(32, (static_cast<int64_t>(n) + 8 + 15) & ~int64_t{15}); }

// Every element under the roots once, by class: how many, their own
// chunks, the child lists' and the vertex stores' bytes.
void ByClass(const std::vector<TElement*>& roots) {
  struct Tally {
    int64_t count = 0, own = 0, lists = 0, vertices = 0;
  };
  std::map<std::string, Tally> tally;
  std::set<TElement*> seen;
  std::vector<TElement*> todo(roots.begin(), roots.end());
  while (!todo.empty()) {
    TElement* e = todo.back();
    todo.pop_back();
    if (!e || !seen.insert(e).second) continue;
    Tally& t = tally[e->ClassName()];
    ++t.count;
    t.own += Chunk(e->ClassType().InstanceSize);
    if (TEntity* c = e->AsEntity()) {
      if (c->Children().capacity()) t.lists += Chunk(c->Children().capacity() * sizeof(TElement*));
      for (TElement* k : c->Children()) todo.push_back(k);
    }
    if (auto* p = e->As<TPolyElement>(); p && p->VertexStoreBytes()) t.vertices += Chunk(p->VertexStoreBytes());
  }
  std::vector<std::pair<std::string, Tally>> rows(tally.begin(), tally.end());
  std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
    return a.second.own + a.second.lists + a.second.vertices > b.second.own + b.second.lists + b.second.vertices;
  });
  std::printf("%-34s %9s %8s %10s %10s %10s\n", "class", "count", "size", "own MB", "lists MB", "vertices MB");
  for (const auto& [name, t] : rows) {
    if (t.own + t.lists + t.vertices < (1 << 20)) continue;
    std::printf("%-34s %9lld %8lld %10.1f %10.1f %10.1f\n", name.c_str(), static_cast<long long>(t.count),
                static_cast<long long>(t.own / t.count), t.own / 1048576.0, t.lists / 1048576.0,
                t.vertices / 1048576.0);
  }
}

void LineFeatures(const std::string& shp) {
  const Heap before = Heap::Now();
  auto* reader = new TShapeFileImport();
  reader->SetFileName(shp);
  TGeometryElementCollection* layer = reader->ReadLines();
  const Heap after = Heap::Now();
  int64_t lines = 0, vertices = 0;
  for (TElement* e : layer->Children())
    if (auto* f = e->As<TGeometryElement>(); f && f->GetGeometry())
      if (auto* g = f->GetGeometry()->As<TPolyElement>()) {
        ++lines;
        vertices += g->GetCoordsCount();
      }
  Row("line feature (shapefile read, all it keeps)", after - before, static_cast<double>(lines), "line");
  std::printf("  (%lld vertices, %.1f a line)\n", static_cast<long long>(vertices),
              static_cast<double>(vertices) / static_cast<double>(lines));
  layer->Free();
  reader->Free();
}

void Vertices() {
  constexpr int kLines = 10000, kVertices = 100;
  std::vector<TPolyLineElement*> lines;
  const Heap empty = Heap::Now();
  for (int i = 0; i < kLines; ++i) lines.push_back(new TPolyLineElement());
  const Heap made = Heap::Now();
  for (TPolyLineElement* l : lines)
    for (int v = 0; v < kVertices; ++v) l->AddXY(v, v);
  const Heap filled = Heap::Now();
  Row("line geometry, no vertex", made - empty, kLines, "line");
  Row("vertex (AddXY)", filled - made, double(kLines) * kVertices, "vertex");
  for (TPolyLineElement* l : lines) l->Free();
}

// An owner-keeping element held by one container more: what each further
// entry of its owner list (and of the container's child list) costs.
void OwnerEntries() {
  constexpr int kElements = 100000, kHolders = 5;
  std::vector<TOwnerEntity*> holders;
  for (int k = 0; k < kHolders; ++k) holders.push_back(new TOwnerEntity());
  std::vector<TOwnerEntity*> elements;
  for (int i = 0; i < kElements; ++i) elements.push_back(new TOwnerEntity());
  Heap last = Heap::Now();
  for (int k = 0; k < kHolders; ++k) {
    for (TOwnerEntity* e : elements) holders[size_t(k)]->SetNextElement(e);
    const Heap now = Heap::Now();
    const std::string what = "owner-list entry, holder " + std::to_string(k + 1);
    Row(what.c_str(), now - last, kElements, "element");
    last = now;
  }
  for (TOwnerEntity* h : holders) h->ClearItems();
  for (TOwnerEntity* e : elements) e->Free();
  for (TOwnerEntity* h : holders) h->Free();
}

// The whole VFK import as a user runs it, the model kept while counted.
void Parcels(const std::string& vfk, ScopedHeadlessServices& services) {
  TWorld* world = new TWorld();
  {
    const Heap before = Heap::Now();
    cadastrefiles::VfkImport run;
    run.Run(vfk);
    services.pump.ProcessMessages();
    const Heap after = Heap::Now();
    const double parcels = static_cast<double>(run.are->GetCount());
    Row("parcel (VFK import, all it keeps)", after - before, parcels, "parcel");
    std::printf("  (%d parcel parts, %d boundary lines, %d owners)\n", run.are->GetCount(), run.lin->GetCount(),
                run.owners->GetCount());
    ByClass({run.model.get(), run.lin.get(), run.slu.get(), run.are.get(), run.owners.get(), run.tool.get()});
  }
  world->Free();
  services.pump.ProcessMessages();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  const std::string vfk = folder + "/katastr.vfk";
  if (!std::filesystem::exists(vfk)) {
    std::filesystem::create_directories(folder);
    cadastrefiles::WriteVfk(vfk);
  }
  const std::string shp = standlines::WriteLineShapefile(447, folder);
  ScopedHeadlessServices services;
  cadastrefiles::Register();
  LineFeatures(shp);
  Vertices();
  OwnerEntries();
  Parcels(vfk, services);
  return 0;
}
