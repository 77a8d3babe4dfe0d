/*
 * Frees the duplicate features of one layer, found by shared geometry for lines and by position
 * for areas and for points or texts. The lines tool frees as it walks. The other two sort whole
 * features into a removable and an unsolved set during the walk, by whether their attributes
 * agree, and free the first set at the end, so the layer's indexes and the quadtree hold
 * meanwhile. The walks step through Pump, and their callers return at once when it or the sets'
 * Alive test fails.
 */
#include "checks/layers/duplicates.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>
#include <vector>

#include "checks/layers/workingsets.h"
#include "core/base/numtext.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/owned.h"
#include "exchange/block/blockelements.h"
#include "forestmodel/tools/lhclinejoin.h"
#include "forestmodel/tools/progressend.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"
#include "geometry/spatial/qtree.h"
#include "platform/ui.h"

namespace sulka {

namespace {

constexpr const char* kUnit = "T_FreeDuplicates";
// Progress and pending window messages every this many elements: a message
// a feature would flood the queue on a layer of a hundred thousand.
constexpr int kDuplicatePumpStep = 50;

TGeometry* DuplicateGeometryOf(TElement* e) {
  auto* f = e ? e->As<TGeometryElement>() : nullptr;
  return f ? f->GetGeometry() : nullptr;
}

TAreaElement* DuplicateAreaOf(TElement* e) {
  TGeometry* g = DuplicateGeometryOf(e);
  return g ? g->As<TAreaElement>() : nullptr;
}

bool IsPointOrText(const TGeometry* g) { return g && (g->Is<TPointElement>() || g->Is<TTextElement>()); }

// The parts of a multi-area, holes left out.
std::vector<TAreaElement*> DuplicatePartsOf(TMultiAreaElement* multi) {
  std::vector<TAreaElement*> parts;
  for (TElement* e : multi->Children())
    if (auto* a = e ? e->As<TAreaElement>() : nullptr; a && !a->GetIsHole()) parts.push_back(a);
  return parts;
}

// Lets pending window messages run between steps of a walk; a message may
// free the tool or the layer, and the walk then stops.
class Pump {
 public:
  Pump(TTool* tool, TEntity* layer) : tool_(tool), handle_(HandleOf(tool)), layer_(layer) {}
  // The handle is looked up and the result compared with the stored pointer, without reading
  // through tool_, which may already be freed.
  bool Alive() const { return ElementByHandle(handle_) == tool_ && layer_; }
  // Every kDuplicatePumpStep-th call; false when the walk must stop.
  bool Step(int done, int position, const std::string& text) {
    // done counts the steps and position drives the bar, so a walk from the last index down still
    // pumps at steps 0, 50 and 100. An empty text leaves the progress text as it was.
    if (done % kDuplicatePumpStep != 0) return true;
    tool_->SetProgress(position);
    if (!text.empty()) tool_->ProgressText(text);
    MessagePump().ProcessMessages();
    // After the messages tool_ must not be touched before this test, and a caller that gets false
    // has to return without using its own members.
    return Alive();
  }

 private:
  TTool* tool_;
  int32_t handle_;
  ElementRef<TEntity> layer_;
};

// Frees the features of the set from its last to its first, each leaving
// the set first so that the set never searches for it.
bool FreeSetMembers(TTool* tool, TEntity* set, Pump& pump, const std::string& text) {
  tool->SetProgress(0);
  tool->SetProgressMax(set->GetLastIndex());
  tool->ProgressText(text);
  for (int i = set->GetLastIndex(), done = 0; i >= 0; --i, ++done) {
    if (!pump.Step(done, i, text)) return false;
    // A message may have shortened the set since the loop began.
    if (i >= set->GetCount()) continue;
    TElement* e = set->Children()[static_cast<size_t>(i)];
    set->DeleteElement(i);
    if (e) e->Free();
  }
  return true;
}

// The quadtree "LEVEL QT" over the layer and the sets "ERR" (duplicates to
// remove) and "ERR_N" (pairs left), made afresh as the tool's children.
struct WorkingSets {
  WorkingSets(TTool* tool, TEntity* layer) {
    tree = NewTreeOverLayer(layer, "LEVEL QT");
    FreshChild(tool, tree, "LEVEL QT");
    err = FreshChild<TEntity>(tool, new TOwnerEntity(), "ERR");
    errN = FreshChild<TEntity>(tool, new TOwnerEntity(), "ERR_N");
    // The plain pointers are for use; the references tell whether a message has freed what they
    // point to.
    treeRef = tree;
    errRef = err;
    errNRef = errN;
  }
  bool Alive(const Pump& pump) const { return pump.Alive() && errRef && errNRef && treeRef; }
  // Being in a set means being owned by it as well as by the layer, so an assigned feature still
  // turns up in the layer and in the tree. The walks ask here to pass over it.
  bool Holds(const TElement* e) const { return e->IsOwnedBy(err) || e->IsOwnedBy(errN); }
  void Take(TElement* e, bool agree) { (agree ? err : errN)->SetNextElement(e); }
  // The index and the unsolved pairs hold the features too; they go before
  // the freeing, which then unlinks each feature only from where it lives.
  bool FreeDuplicates(TTool* tool, TEntity* layer, Pump& pump, const std::string& text) {
    FreeChild(tool, "LEVEL QT");
    FreeChild(tool, "ERR_N");
    if (!FreeSetMembers(tool, err, pump, text)) return false;
    FreeChild(tool, "ERR");
    // With features gone the old box may be too large, so it is worked out again if the layer has
    // one.
    if (auto* box = layer->As<TRectEntity>()) box->RecalculateBounds();
    return true;
  }

  TRectEntityQTree* tree = nullptr;
  TEntity* err = nullptr;
  TEntity* errN = nullptr;
  ElementRef<TRectEntityQTree> treeRef;
  ElementRef<TEntity> errRef, errNRef;
};

void Tell(bool silent, const std::string& text, MsgKind kind) {
  if (!silent) Report(text, kind);
}

}  // namespace

// Splits at commas, trims spaces and tabs and drops empty names, so " A, B,," gives A and B. start
// may equal the length, for an empty text or after a closing comma; that piece is empty and adds
// nothing.
std::vector<std::string> ParamNames(const std::string& params) {
  std::vector<std::string> names;
  size_t start = 0;
  while (start <= params.size()) {
    size_t comma = params.find(',', start);
    if (comma == std::string::npos) comma = params.size();
    size_t a = start, b = comma;
    while (a < b && (params[a] == ' ' || params[a] == '\t')) ++a;
    while (b > a && (params[b - 1] == ' ' || params[b - 1] == '\t')) --b;
    if (b > a) names.push_back(params.substr(a, b - a));
    start = comma + 1;
  }
  return names;
}

// Values are compared as text, so "1" and "1.0" differ. An empty list agrees for any pair, so
// without Params attributes never keep a feature from being removed.
bool AttributesAgree(const TElement* a, const TElement* b, const std::vector<std::string>& names) {
  for (const std::string& n : names)
    if (a->GetPropertyText(n) != b->GetPropertyText(n)) return false;
  return true;
}

// ---------------------------------------------------------------------------
// Lines

std::string TFreeDuplicateGeometryLines::GetArgumentName(int index) { return index == 0 ? "WithoutPrompt" : ""; }

// Lines count as duplicates when their features share one geometry object; separate geometries
// with equal coordinates are left alone.
void TFreeDuplicateGeometryLines::DoIt() {
  Duplicates = MultipleOwnerships = 0;
  TEntity* layer = GetInput() ? GetInput()->AsEntity() : nullptr;
  if (!layer || layer->IsEmpty()) return;
  Pump pump(this, layer);
  StartProgress("Odstranění duplicitních linií", 0, layer->GetLastIndex());
  ProgressEnd progressEnd(this);
  ProgressText("žádné duplicity...");
  if (!pump.Alive()) return;

  // Backwards, so that of the features on one geometry the one with the
  // lowest index is the last one met and finds no other left.
  for (int i = layer->GetLastIndex(), done = 0; i >= 0; --i, ++done) {
    if (!pump.Step(done, i, Duplicates ? "duplicity: " + IntToStr(Duplicates) : std::string())) return;
    // Freed features and messages shorten the layer, so an index may lie past its end.
    if (i >= layer->GetCount()) continue;
    auto* feature = layer->Children()[static_cast<size_t>(i)]->As<TMavelLineElement>();
    TGeometry* g = feature ? feature->GetGeometry() : nullptr;
    if (!g) continue;
    bool duplicate = false;
    // A second owner counts only if it is another feature of this same layer; a feature elsewhere
    // on the geometry makes no duplicate. With features 2, 5 and 9 on one geometry, 9 and 5 go, 2
    // stays and Duplicates is 2.
    for (int k = 0; k < g->GetOwnersCount() && !duplicate; ++k) {
      TElement* other = g->GetOwner(k);
      duplicate = other != feature && other && other->Is<TGeometryElement>() && other->IsOwnedBy(layer);
    }
    if (!duplicate) continue;
    feature->Free();
    ++Duplicates;
  }

  // A member listed again leaves the layer at that place; its first place
  // keeps the order. Repeats are rare: a sorted copy of the list tells
  // whether there is any before their places are looked for, a hash set of
  // every member costing more than the walk above on a large layer.
  std::vector<int> repeats;
  const std::vector<TElement*>& members = layer->Children();
  std::vector<const TElement*> sorted(members.begin(), members.end());
  std::sort(sorted.begin(), sorted.end());
  if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end()) {
    std::unordered_set<const TElement*> seen;
    for (size_t i = 0; i < members.size(); ++i)
      if (!seen.insert(members[i]).second) repeats.push_back(static_cast<int>(i));
  }
  MultipleOwnerships = static_cast<int32_t>(repeats.size());
  // Deleted from the highest place down, so the places still to come keep their meaning. Members
  // A, B, A, C, B give repeats 2 and 4; removing 4 and then 2 leaves A, B, C.
  for (auto it = repeats.rbegin(); it != repeats.rend(); ++it) layer->DeleteElement(*it);

  Tell(WithoutPrompt,
       layer->GetName() + " Bylo odstraněno " + IntToStr(Duplicates) + " duplicit, " + IntToStr(MultipleOwnerships) +
           " násobných vlastnictví",
       MsgKind::Information);
}

// ---------------------------------------------------------------------------
// Areas

std::string TFreeDuplicateGeometryAreas::GetArgumentName(int index) {
  switch (index) {
    case 0: return "Params";
    case 1: return "WithoutPrompt";
    case 2: return "Down";
    default: return {};
  }
}

void TFreeDuplicateGeometryAreas::DoIt() {
  Internal = External = Unsolved = 0;
  TEntity* layer = GetInput() ? GetInput()->AsEntity() : nullptr;
  if (!layer) {
    Tell(WithoutPrompt, GetName() + "Input není nastaven nebo není entitou", MsgKind::Warning);
    return;
  }
  if (layer->IsEmpty()) return;
  // Only the first child decides whether the layer is accepted; the walks below skip features
  // without an area one by one.
  if (!DuplicateAreaOf(layer->Children()[0])) {
    Tell(WithoutPrompt, GetName() + "Vrstva neobsahuje plochy", MsgKind::Warning);
    return;
  }
  const std::vector<std::string> names = ParamNames(Params);
  Pump pump(this, layer);
  StartProgress("Odstranění duplicitních ploch", 0, layer->GetLastIndex());
  ProgressEnd progressEnd(this);
  ProgressText("příprava ...");
  if (!pump.Alive()) return;
  WorkingSets sets(this, layer);
  TEntity* internalErr = FreshChild<TEntity>(this, new TOwnerEntity(), "Internal Err");
  ElementRef<TEntity> internalRef(internalErr);
  auto setsAlive = [&] { return sets.Alive(pump) && internalRef; };
  auto inSets = [&](const TElement* e) { return sets.Holds(e); };
  auto text = [&] { return "internal: " + IntToStr(Internal) + "/ external: " + IntToStr(External); };
  ProgressText("Odstranění interních překryvů...");

  // Parts of one multi-area lying inside an earlier part of it.
  for (int i = 0, done = 0; i < layer->GetCount(); ++i, ++done) {
    if (!pump.Step(done, i, text()) || !setsAlive()) return;
    TElement* s = layer->Children()[static_cast<size_t>(i)];
    if (!s || inSets(s)) continue;
    TGeometry* g = DuplicateGeometryOf(s);
    auto* multi = g ? g->As<TMultiAreaElement>() : nullptr;
    if (!multi) continue;
    std::vector<TAreaElement*> parts = DuplicatePartsOf(multi);
    if (parts.size() < 2) continue;
    std::vector<char> marked(parts.size(), 0);
    for (size_t b = 0; b + 1 < parts.size(); ++b) {
      if (marked[b]) continue;
      bool any = false;
      for (size_t c = b + 1; c < parts.size(); ++c) {
        // A later part is covered when its own point lies inside the earlier one, with no
        // tolerance. Edges that overlap without that point inside do not mark it.
        if (marked[c] || !parts[b]->IsHit(parts[c]->GetX(), parts[c]->GetY(), 0)) continue;
        marked[c] = 1;
        any = true;
      }
      // Internal counts covering parts, not freed ones: a part that holds two others adds 1.
      if (any) ++Internal;
    }
    // Parts are freed only after all comparisons, as the list still points at them until then.
    for (size_t c = 0; c < parts.size(); ++c)
      if (marked[c]) internalErr->SetNextElement(parts[c]);
    // Each part leaves the set before it is freed, so the set never holds a freed pointer and the
    // loop comes to an end.
    while (!internalErr->IsEmpty()) {
      TElement* part = internalErr->Children().back();
      internalErr->DeleteElement(internalErr->GetLastIndex());
      part->Free();
    }
  }

  // Stacked features: of a pair, the one met first in the walk survives.
  std::vector<TElement*> near;
  const int last = layer->GetLastIndex();
  for (int step = 0; step <= last; ++step) {
    // down turns the walk round, and with it the survivor: when features 0 and 4 each hold the
    // other's point, 0 stays on the way up and 4 on the way down.
    const int i = down ? last - step : step;
    if (!pump.Step(step, i, text()) || !setsAlive()) return;
    if (i >= layer->GetCount()) continue;
    auto* s = layer->Children()[static_cast<size_t>(i)]->As<TGeometryElement>();
    if (!s || inSets(s)) continue;
    TAreaElement* area = DuplicateAreaOf(s);
    if (!area) continue;
    sets.tree->ElementsInWindow(s->GetMinX(), s->GetMinY(), s->GetMaxX(), s->GetMaxY(), 1, near);
    for (TElement* a : near) {
      if (a == s || !a || inSets(a)) continue;
      TAreaElement* other = DuplicateAreaOf(a);
      if (!other) continue;
      if (auto* multi = other->As<TMultiAreaElement>()) {
        const std::vector<TAreaElement*> parts = DuplicatePartsOf(multi);
        // A multi-area is removable only when every part has its point inside the surviving area
        // and the attributes agree. With two of three parts inside it goes to ERR_N, with none it
        // is no pair.
        size_t inside = 0;
        for (TAreaElement* p : parts)
          if (area->IsHit(p->GetX(), p->GetY(), 0)) ++inside;
        if (inside == 0) continue;
        sets.Take(a, inside == parts.size() && AttributesAgree(s, a, names));
        continue;
      }
      if (!area->IsHit(other->GetX(), other->GetY(), 0)) continue;
      sets.Take(a, AttributesAgree(s, a, names));
      ++External;
    }
  }
  // Taken now, since FreeDuplicates drops the ERR_N set.
  Unsolved = sets.errN->GetCount();
  FreeChild(this, "Internal Err");
  // A stop while freeing ends the run without a report.
  if (!sets.FreeDuplicates(this, layer, pump, "Rušení duplicit: " + IntToStr(External))) return;
  Tell(WithoutPrompt,
       layer->GetName() + " Bylo odstraněno " + IntToStr(Internal) + " interních a " + IntToStr(External) +
           " externích překryvů. " + IntToStr(Unsolved) + " nelze řešit automaticky.",
       MsgKind::Information);
}

// ---------------------------------------------------------------------------
// Points and texts

std::string TFreeDuplicateGeometryPoints::GetArgumentName(int index) {
  switch (index) {
    case 0: return "Params";
    case 1: return "Tolerance";
    case 2: return "WithOutPrompt";
    default: return {};
  }
}

void TFreeDuplicateGeometryPoints::DoIt() {
  Removable = Unsolved = 0;
  TEntity* layer = GetInput() ? GetInput()->AsEntity() : nullptr;
  if (!layer) {
    Tell(WithoutPrompt, GetName() + "Input není nastaven nebo není entitou", MsgKind::Warning);
    return;
  }
  if (layer->IsEmpty()) return;
  TGeometry* first = DuplicateGeometryOf(layer->Children()[0]);
  // The first child decides whether the layer is accepted and which word the title uses. Later
  // children may mix points and texts, and a text can pair with a point.
  if (!IsPointOrText(first)) {
    Tell(WithoutPrompt, GetName() + "Vrstva neobsahuje body nebo texty", MsgKind::Warning);
    return;
  }
  const std::vector<std::string> names = ParamNames(Params);
  Pump pump(this, layer);
  StartProgress(std::string("Odstranění duplicitních ") + (first->Is<TPointElement>() ? "bodů" : "textů"), 0,
                layer->GetLastIndex());
  ProgressEnd progressEnd(this);
  ProgressText("příprava ...");
  if (!pump.Alive()) return;
  WorkingSets sets(this, layer);
  auto setsAlive = [&] { return sets.Alive(pump); };
  auto inSets = [&](const TElement* e) { return sets.Holds(e); };
  auto text = [&] { return "nejde: " + IntToStr(Unsolved) + "/ jde: " + IntToStr(Removable); };
  ProgressText("Odstranění interních překryvů...");
  // A tolerance of 0 would match nothing, since the distance has to be smaller than it, so 1.0
  // takes its place and stays in the property. The sign is dropped: -0.5 works as 0.5.
  if (Tolerance == 0) Tolerance = 1.0;
  const double tolerance = std::fabs(Tolerance);

  std::vector<TElement*> near;
  for (int i = 0, done = 0; i < layer->GetCount(); ++i, ++done) {
    if (!pump.Step(done, i, text()) || !setsAlive()) return;
    TElement* s = layer->Children()[static_cast<size_t>(i)];
    if (!s || inSets(s)) continue;
    TGeometry* g = DuplicateGeometryOf(s);
    if (!IsPointOrText(g)) continue;
    const double x = g->GetX(), y = g->GetY();
    sets.tree->ElementsInWindow(x, y, x, y, tolerance, near);
    // The feature met first survives and takes its neighbours, which then no longer search
    // themselves. With tolerance 1 and points at x = 0, 0.6 and 1.2, the first takes the second,
    // and the third, 1.2 away from the first, stays.
    for (TElement* a : near) {
      if (a == s || !a || inSets(a)) continue;
      TGeometry* other = DuplicateGeometryOf(a);
      if (!IsPointOrText(other) || std::hypot(other->GetX() - x, other->GetY() - y) >= tolerance) continue;
      const bool agree = AttributesAgree(s, a, names);
      sets.Take(a, agree);
      // A feature enters one set once, as inSets passes over it afterwards, so the counters match
      // the sizes of the sets.
      ++(agree ? Removable : Unsolved);
    }
  }

  if (!sets.FreeDuplicates(this, layer, pump, "Rušení duplicit: " + IntToStr(Removable))) return;
  Tell(WithoutPrompt,
       layer->GetName() + " Bylo odstraněno " + IntToStr(Removable) + " duplicit - " + IntToStr(Unsolved) +
           " nelze řešit automaticky.",
       MsgKind::Information);
}

// ---------------------------------------------------------------------------
// Class records

SULKA_DEFINE_CLASS(TFreeDuplicateGeometryLines, kUnit) {
  using C = TFreeDuplicateGeometryLines;
  b.Boolean<&C::WithoutPrompt, &C::WithoutPrompt>("WithoutPrompt");
  b.Integer<&C::Duplicates, &C::Duplicates>("Duplicates").Never();
  b.Integer<&C::MultipleOwnerships, &C::MultipleOwnerships>("MultipleOwnerships").Never();
}

SULKA_DEFINE_CLASS(TFreeDuplicateGeometryAreas, kUnit) {
  using C = TFreeDuplicateGeometryAreas;
  b.String<&C::Params, &C::Params>("Params");
  b.Boolean<&C::WithoutPrompt, &C::WithoutPrompt>("WithoutPrompt");
  b.Boolean<&C::down, &C::down>("down");
  // DoIt sets these counters to zero at its start, so they tell of the last run alone.
  b.Integer<&C::Internal, &C::Internal>("Internal").Never();
  b.Integer<&C::External, &C::External>("External").Never();
  b.Integer<&C::Unsolved, &C::Unsolved>("Unsolved").Never();
}

SULKA_DEFINE_CLASS(TFreeDuplicateGeometryPoints, kUnit) {
  using C = TFreeDuplicateGeometryPoints;
  b.String<&C::Params, &C::Params>("Params");
  b.Float<&C::Tolerance, &C::Tolerance>("Tolerance");
  b.Boolean<&C::WithoutPrompt, &C::WithoutPrompt>("WithoutPrompt");
  b.Integer<&C::Removable, &C::Removable>("Removable").Never();
  b.Integer<&C::Unsolved, &C::Unsolved>("Unsolved").Never();
}

// Repeated calls register nothing again, as the first one sets the flag.
void RegisterDuplicatesModule() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(TFreeDuplicateGeometryLines::StaticClass());
  RegisterElementClass(TFreeDuplicateGeometryAreas::StaticClass());
  RegisterElementClass(TFreeDuplicateGeometryPoints::StaticClass());
}

}  // namespace sulka
