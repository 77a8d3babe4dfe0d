#include "checks/layers/overlay.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "checks/layers/novalidlines.h"
#include "checks/layers/workingsets.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/owned.h"
#include "forestmodel/tools/progressend.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"
#include "geometry/spatial/areasfromlines.h"
#include "geometry/spatial/labelplacer.h"
#include "geometry/spatial/qtree.h"
#include "geometry/spatial/walkers.h"
#include "platform/ui.h"

namespace sulka {

namespace {

constexpr const char* kUnit = "T_Overlay";
constexpr int kOverlayProgressStep = 50;
// A piece of less area than this (square metres) is a sliver of the noding
// that bounds nothing.
constexpr double kNoArea = 1e-9;

bool IsEmptyLayer(const TEntity* e) { return !e || e->IsEmpty(); }

// A line along the ring of a plain area (a shapefile's polygon), closed.
void AddRingLine(TAreaElement* ring, TPolyLineString* into) {
  const int n = ring->GetCoordsCount();
  if (n < 3) return;
  auto* line = new TPolyLineElement();
  TPointRec p{}, first{};
  for (int i = 0; ring->GetPointAt(i, p); ++i) {
    if (i == 0) first = p;
    line->AddXY(p.X, p.Y);
  }
  if (p.X != first.X || p.Y != first.Y) line->AddXY(first.X, first.Y);
  line->RecalculateBoundsFromCoords();
  into->SetNextElement(line);
}

// The rings of an area that holds its own vertices, holes included; areas
// made of lines give their lines through the extractor.
void AddAreaRings(TAreaElement* area, TPolyLineString* into) {
  if (!area || area->Is<TPolyLineAreaElement>()) return;
  if (auto* multi = area->As<TMultiAreaElement>()) {
    for (TElement* part : multi->Children()) AddAreaRings(part ? part->As<TAreaElement>() : nullptr, into);
    return;
  }
  AddRingLine(area, into);
  if (THolesEntity* holes = area->GetHoles())
    for (TElement* hole : holes->Children()) AddAreaRings(hole ? hole->As<TAreaElement>() : nullptr, into);
}

// Copies of the lines under the layer, each geometry once, into the string.
// An area layer read from a shapefile has no lines: the rings of its areas
// are its borders.
void CopyLinesInto(TEntity* layer, TPolyLineString* into) {
  Owned<TLineExtractor> extractor(new TLineExtractor());
  extractor->CopyLines = true;
  extractor->NoDuplicates = true;
  extractor->SetInput(layer);
  extractor->SetOutput(into);
  extractor->DoIt();
  for (TElement* e : layer->Children()) {
    auto* f = e ? e->As<TGeometryElement>() : nullptr;
    TGeometry* g = f ? f->GetGeometry() : nullptr;
    AddAreaRings(g ? g->As<TAreaElement>() : nullptr, into);
  }
  into->RecalculateBounds();
}

// A quadtree of the layer's area features, the tool's child of that name.
// Features of other geometry (a line kept in an area layer) could be hit on
// their line and would pass for the area under a label point: they stay out.
TRectEntityQTree* AreaTree(TEntity* tool, TEntity* layer, const char* name) {
  auto* tree = FreshChild(tool, new TRectEntityQTree(), name);
  std::vector<TElement*> features;
  for (TElement* e : layer->Children()) {
    auto* f = e ? e->As<TGeometryElement>() : nullptr;
    TGeometry* g = f ? f->GetGeometry() : nullptr;
    if (g && g->Is<TAreaElement>()) features.push_back(f);
  }
  tree->Fill(features);
  return tree;
}

}  // namespace

TGeometryElementCollection* TCreateOverlayAreas::GetOverlay() const {
  TElement* out = GetOutput();
  return out ? out->As<TGeometryElementCollection>() : nullptr;
}

void TCreateOverlayAreas::DoIt() {
  SetOutput(nullptr);
  Pieces = Slivers = 0;
  if (Comment.empty()) Comment = GetName();
  if (IsEmptyLayer(GetA1_Areas())) return Report(Comment + ": A1_Areas chybí nebo je prázdná!");
  if (IsEmptyLayer(GetA1_Lines())) return Report(Comment + ": A1_Lines chybí nebo je prázdná!");
  if (!OneLayer) {
    if (IsEmptyLayer(GetA2_Areas())) return Report(Comment + ":A2_Areas chybí nebo je prázdná!");
    if (IsEmptyLayer(GetA2_Lines())) return Report(Comment + ":A2_Lines chybí nebo je prázdná!");
  }
  const bool two = !OneLayer;

  StartProgress(Comment, 0, 0);
  ProgressEnd progressEnd(this);
  // A step begins: its text, then pending window messages, which may free
  // the tool or the layers it works on.
  const int32_t self = HandleOf(this);
  auto alive = [&] {
    return ElementByHandle(self) == this && a1Areas_ && a1Lines_ && (!two || (a2Areas_ && a2Lines_));
  };
  auto step = [&](const char* text) {
    if (ElementByHandle(self) != this) return false;
    ProgressText(text);
    MessagePump().ProcessMessages();
    return alive();
  };

  if (!step("Kopírování linií")) return;
  // The layers' own lines stay as they are: the noding splits copies.
  ElementRef<TPolyLineString> lines1(FreshChild(this, new TPolyLineString(), "A1L"));
  CopyLinesInto(GetA1_Lines(), lines1.get());
  ElementRef<TPolyLineString> lines2;
  if (two) {
    lines2 = FreshChild(this, new TPolyLineString(), "A2L");
    CopyLinesInto(GetA2_Lines(), lines2.get());
  }
  if (!step("... a spojení linií")) return;
  auto* lines = FreshChild(this, new TPolyLineString(), "LINES");
  {
    Owned<TRectEntity> both(new TRectEntity());
    both->AddElement(lines1.get());
    if (lines2) both->AddElement(lines2.get());
    both->RecalculateBounds();
    {
      Owned<TClearLines> node(new TClearLines());
      node->SelfTest = true;
      node->SetInput(both.get());
      node->DoIt();
    }
    Owned<TLineExtractor> gather(new TLineExtractor());
    gather->NoDuplicates = true;
    gather->SetInput(both.get());
    gather->SetOutput(lines);
    gather->DoIt();
  }
  FreeChild(this, "A1L");
  FreeChild(this, "A2L");
  if (ElementByHandle(self) != this) return;

  // The layers' trees are made once the pieces are built, so that they
  // are not held beside the noding's node structure at its peak; those of
  // an earlier run go now for the same reason.
  FreeChild(this, "A1 QT");
  FreeChild(this, "A2 QT");

  lines->RecalculateBounds();
  ElementRef<TPolyLineString> linesRef(lines);
  if (!step("... Čištění linií") || !linesRef) return;
  {
    Owned<TClearNoValidLines> clear(new TClearNoValidLines());
    clear->WithoutPrompt = true;
    clear->SetInput(lines);
    clear->DoIt();
  }
  if (!step("... Tvorba překryvných ploch") || !linesRef) return;
  TAreaString* pieces = nullptr;
  {
    Owned<TAreasFromClearLines> builder(new TAreasFromClearLines());
    builder->SetInput(lines);
    builder->DoIt();
    TElement* built = builder->GetOutput();
    pieces = built ? built->As<TAreaString>() : nullptr;
    if (built && !pieces) built->Free();
  }
  if (!pieces) pieces = new TAreaString();
  pieces = FreshChild(this, pieces, "PIECES");
  ElementRef<TAreaString> piecesRef(pieces);

  if (!step("... příprava pracovních QTree ploch A1")) return;
  TRectEntityQTree* tree1 = AreaTree(this, GetA1_Areas(), "A1 QT");
  TRectEntityQTree* tree2 = nullptr;
  if (two) {
    if (!step("... příprava pracovních QTree ploch A2")) return;
    tree2 = AreaTree(this, GetA2_Areas(), "A2 QT");
  }
  ElementRef<TRectEntityQTree> tree1Ref(tree1), tree2Ref(tree2);

  if (!step(two ? "Finalizace - hledání v překrývajících se vrstvách..." : "Finalizace - hledání v překryvů ve vrstvě..."))
    return;
  if (!piecesRef || !tree1Ref || (two && !tree2Ref)) return;
  auto* overlay = FreshChild(this, new TGeometryElementCollection(), "OVERLAY");
  ElementRef<TGeometryElementCollection> overlayRef(overlay);
  SetOutput(overlay);

  // The pieces are walked from a list of their own: a window message may
  // take one out of the collection meanwhile.
  std::vector<ElementRef<TAreaElement>> all;
  all.reserve(pieces->Children().size());
  for (TElement* e : pieces->Children())
    if (auto* a = e ? e->As<TAreaElement>() : nullptr) all.emplace_back(a);
  Pieces = static_cast<int32_t>(all.size());
  SetProgressMax(static_cast<int32_t>(pieces->GetLastIndex()));
  Owned<TAreaPointPlacer> placer;
  std::vector<TElement*> near;
  std::vector<TElement*> over;
  for (size_t i = 0; i < all.size(); ++i) {
    if (i % kOverlayProgressStep == 0) {
      SetProgress(static_cast<int32_t>(i));
      MessagePump().ProcessMessages();
      if (!alive() || !overlayRef || !tree1Ref || (two && !tree2Ref)) return;
    }
    TAreaElement* piece = all[i].get();
    if (!piece) continue;
    // A sliver's label point may lie on its border or outside it: the
    // point is placed again, and a piece with no inside is counted.
    if (std::fabs(piece->GetArea()) < kNoArea) {
      ++Slivers;
      continue;
    }
    double x = piece->GetAbsRefX(), y = piece->GetAbsRefY();
    if (!piece->IsPointInside(x, y)) {
      if (!placer) placer.reset(new TAreaPointPlacer());
      placer->SetInput(piece);
      placer->DoIt();
      x = piece->GetAbsRefX();
      y = piece->GetAbsRefY();
      if (!piece->IsPointInside(x, y)) {
        ++Slivers;
        continue;
      }
    }
    if (two) {
      TElement* a1 = tree1->PickAt(x, y, 0);
      TElement* a2 = tree2->PickAt(x, y, 0);
      if (!a1 && !a2 && !CreateEmpty) continue;
      auto* o = new TOverlayGeometryElement();
      o->SetGeometry(piece);
      o->SetA1(a1);
      o->SetA2(a2);
      overlay->AddElement(o);
      continue;
    }
    const TRectangle* r = piece->GetRectangle();
    tree1->ElementsInWindow(r->GetMinX(), r->GetMinY(), r->GetMaxX(), r->GetMaxY(), 1, near);
    over.clear();
    for (TElement* e : near) {
      auto* f = e ? e->As<TRectEntity>() : nullptr;
      if (f && std::find(over.begin(), over.end(), e) == over.end() && f->IsHit(x, y, 0)) over.push_back(e);
    }
    if (over.size() < 2) continue;
    auto* o = new TOverlayGeometryElement();
    o->SetGeometry(piece);
    o->SetA1(over[0]);
    o->SetA2(over[1]);
    for (size_t k = 2; k < over.size(); ++k) o->SetNextElement(over[k]);
    overlay->AddElement(o);
  }
  SetProgress(static_cast<int32_t>(all.size()));
}

// ---------------------------------------------------------------------------
// Class records

SULKA_DEFINE_CLASS(TCreateOverlayAreas, kUnit) {
  using C = TCreateOverlayAreas;
  b.Object<TEntity, &C::GetA1_Areas, &C::SetA1_Areas>("A1_Areas").Never();
  b.Object<TEntity, &C::GetA1_Lines, &C::SetA1_Lines>("A1_Lines").Never();
  b.Object<TEntity, &C::GetA2_Areas, &C::SetA2_Areas>("A2_Areas").Never();
  b.Object<TEntity, &C::GetA2_Lines, &C::SetA2_Lines>("A2_Lines").Never();
  b.Boolean<&C::CreateEmpty, &C::CreateEmpty>("CreateEmpty");
  b.Boolean<&C::OneLayer, &C::OneLayer>("OneLayer");
  b.String<&C::Comment, &C::Comment>("Comment");
  b.Integer<&C::Pieces, &C::Pieces>("Pieces").Never();
  b.Integer<&C::Slivers, &C::Slivers>("Slivers").Never();
}

void RegisterOverlayAreasModule() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterOverlayModule();
  RegisterElementClass(TCreateOverlayAreas::StaticClass());
}

}  // namespace sulka
