#include "checks/layers/novalidlines.h"

#include <cmath>
#include <unordered_set>

#include "core/base/numtext.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/owned.h"
#include "forestmodel/tools/progressend.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"
#include "platform/ui.h"

namespace sulka {

namespace {

constexpr const char* kUnit = "T_ClearLines";
constexpr int kNoValidLinesPumpStep = 50;
// Small layers are cleaned before a progress bar could be seen.
constexpr int kProgressAbove = 100;
constexpr double kSamePoint = 1e-8;

// Frees the children of the layer whose handles are listed, keeping the
// order of the others: these are moved forward over the gaps and the freed
// ones gathered at the end, where taking them out costs nothing. A feature
// goes with its line unless another container (a feature sharing it)
// still holds the line. Answers how many were freed.
int32_t FreeMembers(TEntity* layer, const std::unordered_set<int32_t>& handles) {
  // Elements freed meanwhile by someone else are no longer members.
  std::unordered_set<const TElement*> members;
  for (int32_t h : handles)
    if (TElement* e = ElementByHandle(h)) members.insert(e);
  const int n = layer->GetCount();
  int kept = 0;
  for (int r = 0; r < n; ++r) {
    TElement* e = layer->Children()[static_cast<size_t>(r)];
    if (e && members.count(e)) continue;
    if (r != kept) layer->Exchange(kept, r);
    ++kept;
  }
  for (int i = n - 1; i >= kept; --i) FreeChildAt(layer, i);
  return n - kept;
}

}  // namespace

void FreeChildAt(TEntity* layer, int index) {
  if (index < 0 || index >= layer->GetCount()) return;
  TElement* e = layer->Children()[static_cast<size_t>(index)];
  const bool free = e && e->CanBeFreed();
  layer->DeleteElement(index);
  if (free) e->Free();
}

bool IsNoValidLine(const TPolyLineElement* line) {
  const int n = line->GetCoordsCount();
  if (n <= 1) return true;
  if (n == 2) {
    TPointRec a, b;
    line->GetPointAt(0, a);
    line->GetPointAt(1, b);
    return std::fabs(a.X - b.X) < kSamePoint && std::fabs(a.Y - b.Y) < kSamePoint;
  }
  return line->GetLength() == 0;
}

void TClearNoValidLines::DoIt() {
  Removed = 0;
  TElement* in = GetInput();
  if (!in || !in->AsEntity()) return;
  ElementRef<TEntity> layer(in->AsEntity());
  const int count = layer->GetCount();
  const bool progress = count > kProgressAbove;
  if (progress) StartProgress(GetName(), 0, count - 1);
  ProgressEnd progressEnd(this);

  // The walk only judges; the layer loses its invalid elements at the end
  // in one pass. Taking each out where it was found would move the rest of
  // the list every time: a million lines took seconds.
  std::unordered_set<int32_t> doomed;
  int done = 0;
  for (int i = count - 1; i >= 0; --i, ++done) {
    if (done % kNoValidLinesPumpStep == 0) {
      if (progress) {
        SetProgress(done);
        ProgressText(IntToStr(done) + "/" + IntToStr(static_cast<int64_t>(doomed.size())));
      }
      // The user may work on the layer meanwhile: it may be gone or shorter.
      MessagePump().ProcessMessages();
      if (!layer) return;
      if (i >= layer->GetCount()) i = layer->GetCount() - 1;
      if (i < 0) break;
    }
    TElement* e = layer->GetElement(i);
    if (!e) continue;
    TPolyLineElement* line = nullptr;
    if (auto* f = e->As<TGeometryElement>()) {
      TGeometry* g = f->GetGeometry();
      if (!g) {
        doomed.insert(HandleOf(e));
        continue;
      }
      line = g->As<TPolyLineElement>();
    } else {
      line = e->As<TPolyLineElement>();
    }
    if (line && IsNoValidLine(line)) doomed.insert(HandleOf(e));
  }
  if (!doomed.empty()) Removed = FreeMembers(layer.get(), doomed);
  if (!WithoutPrompt) Report("Bylo odstraněno " + IntToStr(Removed) + " chybných liní!", MsgKind::Information);
}

std::string TClearNoValidLines::GetArgumentName(int index) { return index == 0 ? "WithoutPrompt" : std::string(); }

SULKA_DEFINE_CLASS(TClearNoValidLines, kUnit) {
  using C = TClearNoValidLines;
  b.Boolean<&C::WithoutPrompt, &C::WithoutPrompt>("WithoutPrompt");
  b.Integer<&C::Removed, &C::Removed>("Removed").Never();
}

void RegisterNoValidLinesModule() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(TClearNoValidLines::StaticClass());
}

}  // namespace sulka
