#include "checks/layers/repairsrf.h"

#include <array>
#include <cmath>
#include <set>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "checks/framework/solveerrors.h"
#include "checks/layers/workingsets.h"
#include "core/base/numtext.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/owned.h"
#include "forestmodel/features.h"
#include "forestmodel/tools/forestlines.h"
#include "forestmodel/tools/layerhelpers.h"
#include "forestmodel/tools/lhclinejoin.h"
#include "forestmodel/tools/progressend.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"
#include "geometry/spatial/areasfromlines.h"
#include "geometry/spatial/breaklines.h"
#include "geometry/spatial/qtree.h"
#include "geometry/spatial/walkers.h"
#include "platform/ui.h"

namespace sulka {

namespace {

constexpr const char* kUnit = "T_RepairSRF";

// Copies of the lines under the source, each once, into the collection.
void ExtractLines(TEntity* source, TRectEntity* into) {
  Owned<TLineExtractor> extractor(new TLineExtractor());
  extractor->CopyLines = true;
  extractor->NoDuplicates = true;
  extractor->SetInput(source);
  extractor->SetOutput(into);
  extractor->DoIt();
  into->RecalculateBounds();
}

// Units drawn as plain rings (a felling area hatched in a stand group)
// bring no lines of their own: their edges become lines, an edge two
// neighbours share only once, and the joining makes borders of them.
void AddRingEdges(TEntity* layer, TRectEntity* into) {
  std::set<std::array<double, 4>> seen;
  std::vector<TPointRec> points;
  auto ring = [&](auto&& self, TAreaElement* a) -> void {
    if (!a || a->Is<TPolyLineAreaElement>() || a->Is<TMultiAreaElement>()) return;
    a->GetPoints(points);
    const size_t n = points.size();
    for (size_t i = 0; n >= 3 && i < n; ++i) {
      const TPointRec p = points[i], q = points[(i + 1) % n];
      if (p.X == q.X && p.Y == q.Y) continue;
      const bool forward = p.X < q.X || (p.X == q.X && p.Y < q.Y);
      const std::array<double, 4> key = forward ? std::array{p.X, p.Y, q.X, q.Y} : std::array{q.X, q.Y, p.X, p.Y};
      if (!seen.insert(key).second) continue;
      auto* line = new TPolyLineElement();
      line->AddXY(p.X, p.Y);
      line->AddXY(q.X, q.Y);
      line->RecalculateBoundsFromCoords();
      line->UpdateLabelPoint();
      into->SetNextElement(line);
    }
    if (THolesEntity* holes = a->GetHoles())
      for (TElement* h : std::vector<TElement*>(holes->Children())) self(self, h ? h->As<TAreaElement>() : nullptr);
  };
  for (TElement* e : layer->Children()) {
    auto* f = e ? e->As<TGeometryElement>() : nullptr;
    TGeometry* g = f ? f->GetGeometry() : nullptr;
    if (auto* multi = g ? g->As<TMultiAreaElement>() : nullptr) {
      for (TElement* part : std::vector<TElement*>(multi->Children())) ring(ring, part ? part->As<TAreaElement>() : nullptr);
    } else if (g) {
      ring(ring, g->As<TAreaElement>());
    }
  }
  into->RecalculateBounds();
}

void JoinLines(TEntity* lines) {
  Owned<TJoinSimpleLines> join(new TJoinSimpleLines());
  join->SetInput(lines);
  join->DoIt();
}

void NodeLines(TEntity* lines, TEntity* fixed, bool selfTest, bool onlyEnds, double snap) {
  Owned<TClearLines> clear(new TClearLines());
  clear->SetInput(lines);
  clear->SetFixedLines(fixed);
  clear->SelfTest = selfTest;
  clear->OnlyEnds = onlyEnds;
  clear->SnapDistance = snap;
  clear->DoIt();
}

// Frees the lines of the collection the test picks, from its last to its
// first.
template <class P>
void FreeLinesWhere(TEntity* lines, P&& doomed) {
  for (int i = lines->GetLastIndex(); i >= 0; --i) {
    auto* line = lines->Children()[static_cast<size_t>(i)]->As<TPolyLineElement>();
    if (!line || doomed(line)) lines->FreeElementAt(i);
  }
}

// Each member once, at its first place.
void DropRepeatedMembers(TEntity* lines) {
  std::unordered_set<const TElement*> seen;
  std::vector<int> repeats;
  for (size_t i = 0; i < lines->Children().size(); ++i)
    if (!seen.insert(lines->Children()[i]).second) repeats.push_back(static_cast<int>(i));
  for (auto it = repeats.rbegin(); it != repeats.rend(); ++it) lines->DeleteElement(*it);
}

// Areas from the lines: a new collection nobody holds, nil when none came.
Owned<TEntity> BuildRepairedAreas(TEntity* lines) {
  Owned<TAreasFromClearLines> builder(new TAreasFromClearLines());
  builder->SetInput(lines);
  builder->DoIt();
  TElement* out = builder->GetOutput();
  return Owned<TEntity>(out ? out->AsEntity() : nullptr);
}

double SquareMetres(TAreaElement* a) { return std::fabs(a->GetArea()); }

// A copy of the unit (its class and stored properties) carrying the area.
// A felling area belongs to its stand group through the group's felling
// collection, which no property carries: the copy joins the same group, so
// that the border test tells proposals of two groups apart and the
// repaired layer keeps its links to the forest model.
TGeometryElement* CopyWithArea(TElement* unit, TAreaElement* area) {
  Owned<TElement> made = CopyElement(unit);
  auto* copy = made ? made->As<TGeometryElement>() : nullptr;
  if (!copy) return nullptr;
  made.release();
  copy->SetGeometry(area);
  if (auto* felling = unit->As<TTEZPlocha>())
    if (Tgis_PorostniSkupina* group = felling->Get_Skupina()) copy->As<TTEZPlocha>()->Set_Skupina(group);
  return copy;
}

// The first pass's collection, named so that a run finds what an earlier
// one left.
constexpr const char* kFirstPass = "První průchod";

// The copies of the first pass sit in stand groups too: they go however
// the run ends (freed, they leave their groups), and so does the
// collection that holds them, with whatever an earlier run left in it.
class FirstPass {
 public:
  explicit FirstPass(TEntity* tool) : tool_(tool), self_(HandleOf(tool)) {
    Free();
    set_ = FreshChild(tool_, new TAreaCollection(), kFirstPass);
  }
  ~FirstPass() { Free(); }
  FirstPass(const FirstPass&) = delete;
  FirstPass& operator=(const FirstPass&) = delete;

  void Add(TGeometryElement* copy) {
    made_.emplace_back(copy);
    set_->SetNextElement(copy);
  }
  void Free() {
    for (const ElementRef<TGeometryElement>& ref : made_)
      if (TGeometryElement* copy = ref.get()) copy->Free();
    made_.clear();
    if (ElementByHandle(self_) != tool_) return;
    if (TElement* left = tool_->FindElementByName(kFirstPass)) {
      if (TEntity* set = left->AsEntity())
        for (TElement* copy : std::vector<TElement*>(set->Children())) copy->Free();
      FreeChild(tool_, kFirstPass);
    }
  }

 private:
  TEntity* tool_;
  int32_t self_;
  TAreaCollection* set_ = nullptr;
  std::vector<ElementRef<TGeometryElement>> made_;
};

}  // namespace

void TRepairSRF::DoIt() {
  Repaired = SmallAreas = SmallNonAreas = LostAreas = 0;
  if (Tolerance == 0) Tolerance = 0.001;
  TEntity* layer = GetInput() ? GetInput()->AsEntity() : nullptr;
  if (!layer || layer->IsEmpty()) return;
  TElement* first = layer->Children()[0];
  const bool felling = first && first->Is<TTEZPlocha>();
  if (!felling && !(first && first->Is<TSRFPlocha>())) return;
  const double tolerance = std::fabs(Tolerance);

  const int32_t self = HandleOf(this);
  ElementRef<TEntity> layerRef(layer);
  ElementRef<TEntity> detRef(GetDETLines());
  const bool withDet = GetDETLines() != nullptr;
  const std::string title = "Oprava " + layer->GetName();
  StartProgress(title, 0, 0);
  ProgressEnd progressEnd(this);
  // A phase begins: its text, then pending window messages, which may free
  // the tool or what it works on; that ends the run before the layer is
  // changed, and what the run made goes.
  auto phase = [&](const char* text) {
    bool going = ElementByHandle(self) == this;
    if (going) {
      ProgressText(text);
      MessagePump().ProcessMessages();
      going = ElementByHandle(self) == this && layerRef && (!withDet || detRef);
    }
    if (!going) Report(title + " přerušena, nic nebylo změněno.", MsgKind::Warning);
    return going;
  };

  if (!phase("Hledání ref. linií")) return;
  auto* refLines = FreshChild(this, new TPolyLineCollection(), "RefLines");
  if (TEntity* det = detRef.get(); det && !det->IsEmpty()) ExtractLines(det, refLines);

  if (!phase("Hledání hranic ploch...")) return;
  auto* lines = FreshChild(this, new TPolyLineCollection(), "Lines");
  ExtractLines(layer, lines);
  AddRingEdges(layer, lines);

  if (!phase("přerovnání linií...")) return;
  {
    Owned<TSolveCriticalLinePointDistances> thin(new TSolveCriticalLinePointDistances());
    thin->Tolerance = tolerance;
    for (TElement* e : std::vector<TElement*>(lines->Children())) {
      thin->SetInput(e);
      thin->DoIt();
    }
  }
  FreeLinesWhere(refLines, [](TPolyLineElement* l) { return l->GetCoordsCount() < 2 || l->GetLength() <= 0; });
  JoinLines(refLines);
  JoinLines(lines);
  lines->RecalculateBounds();
  NodeLines(lines, refLines, true, false, tolerance);
  NodeLines(lines, refLines, false, true, tolerance);
  DropRepeatedMembers(lines);
  FreeLinesWhere(lines, [&](TPolyLineElement* l) {
    const int n = l->GetCoordsCount();
    const double length = l->GetLength();
    return n < 2 || length <= 0 || (n == 2 && length < tolerance / 2);
  });
  JoinLines(lines);
  lines->RecalculateBounds();

  if (!phase("první přeplochování z kapsy vyhání...")) return;
  auto* errors = FreshChild<TEntity>(this, new TOwnerEntity(), "Chyby");
  SetErrors(errors);
  auto errorSet = [&](const char* name) {
    auto* set = new TAreaCollection();
    set->SetName(name);
    errors->SetNextElement(set);
    return set;
  };
  TAreaCollection* small = errorSet("Malé plochy");
  TAreaCollection* smallNon = errorSet("Malé neplochy");
  TAreaCollection* lost = errorSet("Ztracené plochy");
  TRectEntityQTree* units = FreshChild(this, NewTreeOverLayer(layer, "QT"), "QT");
  // The index holds the layer's units alone. The label point of an area
  // that two equal units became lies on the border between them, where
  // neither is hit: points a little off it, still inside the area, follow.
  auto unitAt = [&](TAreaElement* a) -> TElement* {
    for (const auto& [x, y] : layers::ProbePoints(a))
      if (TElement* hit = units->PickAt(x, y, 0)) return hit;
    return nullptr;
  };
  FirstPass firstPass(this);
  {
    std::unordered_set<const TElement*> used;
    Owned<TEntity> areas = BuildRepairedAreas(lines);
    if (areas)
      for (TElement* e : areas->Children()) {
        auto* a = e ? e->As<TAreaElement>() : nullptr;
        TElement* unit = a ? unitAt(a) : nullptr;
        if (!unit) continue;
        used.insert(unit);
        if (TGeometryElement* copy = CopyWithArea(unit, a)) firstPass.Add(copy);
      }
    for (TElement* unit : layer->Children())
      if (unit && unit->Is<TGeometryElement>() && !used.count(unit)) lost->SetNextElement(unit);
  }

  if (!phase("Odstranění pseudohranic...")) return;
  {
    Owned<TSRFBorderTestTool> test(new TSRFBorderTestTool());
    test->TEZ = felling;
    FreeLinesWhere(lines, [&](TPolyLineElement* l) {
      if (l->IsOwnedBy(refLines)) return false;
      test->SetInput(l);
      test->DoIt();
      return test->Result;
    });
  }

  if (!phase("Konečná tvorba ploch...")) return;
  std::vector<TGeometryElement*> copies;
  std::vector<ElementRef<TTEZPlocha>> replaced;
  Owned<TEntity> areas = BuildRepairedAreas(lines);
  if (areas)
    for (TElement* e : areas->Children()) {
      auto* a = e ? e->As<TAreaElement>() : nullptr;
      if (!a) continue;
      const bool isSmall = SquareMetres(a) < kSmallRepairedArea;
      TElement* unit = unitAt(a);
      if (!unit) {
        if (isSmall) smallNon->SetNextElement(a);
        continue;
      }
      TGeometryElement* copy = CopyWithArea(unit, a);
      if (!copy) continue;
      copies.push_back(copy);
      if (isSmall) small->SetNextElement(copy);
    }
  for (TAreaCollection* set : {small, smallNon, lost}) set->RecalculateBounds();
  SmallAreas = small->GetCount();
  SmallNonAreas = smallNon->GetCount();
  LostAreas = lost->GetCount();
  if (copies.empty()) {
    // Nothing to put in the old units' place: the layer stays as it was,
    // and the stand groups lose the first pass's copies.
    firstPass.Free();
    Report("Oprava " + layer->GetName() + ": nevznikla žádná plocha, vrstva zůstala beze změny.", MsgKind::Warning);
    return;
  }

  // Every copy is made: only now does the layer change. The index and the
  // first pass hold old units and lines no longer needed.
  FreeChild(this, "QT");
  firstPass.Free();
  // A felling area the new ones took in leaves its stand group as well;
  // one that got no area stays there and in "Ztracené plochy".
  for (TElement* e : layer->Children())
    if (auto* felling = e ? e->As<TTEZPlocha>() : nullptr; felling && !felling->IsOwnedBy(lost))
      replaced.emplace_back(felling);
  for (int i = layer->GetLastIndex(); i >= 0; --i) layer->FreeElementAt(i);
  for (const ElementRef<TTEZPlocha>& ref : replaced)
    if (TTEZPlocha* old = ref.get(); old && old->Get_Skupina()) {
      old->Set_Skupina(nullptr);
      if (old->GetOwnersCount() == 0) old->Free();
    }
  for (TGeometryElement* c : copies) layer->SetNextElement(c);
  if (auto* box = layer->As<TRectEntity>()) box->RecalculateBounds();
  Repaired = static_cast<int32_t>(copies.size());
  FreeChild(this, "RefLines");
  FreeChild(this, "Lines");
  Report("Oprava " + layer->GetName() + ": " + IntToStr(Repaired) + " ploch, malé plochy: " + IntToStr(SmallAreas) +
             ", malé neplochy: " + IntToStr(SmallNonAreas) + ", ztracené plochy: " + IntToStr(LostAreas),
         SmallAreas + SmallNonAreas + LostAreas > 0 ? MsgKind::Warning : MsgKind::Information);
}

// ---------------------------------------------------------------------------
// Class records

SULKA_DEFINE_CLASS(TRepairSRF, kUnit) {
  using C = TRepairSRF;
  b.Object<TEntity, &C::GetDETLines, &C::SetDETLines>("DETLines").Never();
  b.Float<&C::Tolerance, &C::Tolerance>("Tolerance");
  b.Object<TEntity, &C::GetErrors, &C::SetErrors>("Errors").Never();
  b.Object<TEntity, &C::GetRefAreas, &C::SetRefAreas>("RefAreas").Never();
  b.Integer<&C::Repaired, &C::Repaired>("Repaired").Never();
  b.Integer<&C::SmallAreas, &C::SmallAreas>("SmallAreas").Never();
  b.Integer<&C::SmallNonAreas, &C::SmallNonAreas>("SmallNonAreas").Never();
  b.Integer<&C::LostAreas, &C::LostAreas>("LostAreas").Never();
}

void RegisterRepairSRFModule() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(TRepairSRF::StaticClass());
}

}  // namespace sulka
