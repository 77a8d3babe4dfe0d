/*
 * Answers questions about parcel parts and boundary lines by following the links between lines,
 * the areas they bound and the parts those areas belong to. PartOfArea and LineInsideOneGroup are
 * the base: the first climbs from an area to its part, the second compares the parts on both sides
 * of a line. Two small tools put a yes or no for one line into Result, while three searches gather
 * elements into a named layer that hangs under the tool and is also its output. The long searches
 * let the platform process messages as they run, so they hold references to their layers and stop
 * if one disappears.
 */
#include "forestmodel/tools/parcelsearch.h"

#include <cmath>
#include <unordered_set>

#include "core/base/numtext.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "exchange/block/blockelements.h"
#include "forestmodel/parcels.h"
#include "forestmodel/tools/boundarylines.h"
#include "geometry/geometryclasses.h"
#include "platform/ui.h"

namespace sulka {

namespace {

constexpr const char* kUnit = "T_ParcelSearch";
// Progress is shown and messages are handled once in 50 elements, at 0, 50, 100 and so on.
constexpr int kPumpStep = 50;

// Owners of an area geometry are few and the way up to the part is short
// (area, multi-area, part); a bound keeps a cycle of links from spinning.
constexpr int kMaxClimb = 4;

// Goes up through the owners depth first and returns the first part reached. Only area elements
// are climbed through; any other owner, such as a layer, ends that branch. Depth starts at 0, so
// at most five levels are looked at.
Tgis_ParcelaCast* ClimbToPart(TElement* e, int depth) {
  if (!e || depth > kMaxClimb) return nullptr;
  if (auto* part = e->As<Tgis_ParcelaCast>()) return part;
  if (!e->Is<TAreaElement>()) return nullptr;
  for (int i = 0; i < e->GetOwnersCount(); ++i)
    if (Tgis_ParcelaCast* part = ClimbToPart(e->GetOwner(i), depth + 1)) return part;
  return nullptr;
}

// Finds the tool's result layer by name or makes it, and sets it as the output in both cases. A
// repeated run therefore goes on with the same layer and what it already holds. If several
// children bear the name, the last one is used.
TRectEntity* ResultLayerOf(TTool* tool, const std::string& name) {
  TElement* found = nullptr;
  for (TElement* e : tool->Children())
    if (e && e->Is<TRectEntity>() && e->GetName() == name) found = e;
  auto* layer = found ? found->As<TRectEntity>() : nullptr;
  if (!layer) {
    layer = new TRectEntity();
    layer->SetName(name);
    tool->SetNextElement(layer);
  }
  tool->SetOutput(layer);
  return layer;
}

// The outer ring's lines and then each hole's, of a line-bounded area.
template <class F>
void ForEachBoundaryLine(TAreaElement* area, F&& f) {
  // Null areas and areas not bounded by lines are passed over, so callers may hand in any piece.
  // The callback cannot stop the walk early.
  auto ring = [&](TAreaElement* a) {
    if (!a || !a->Is<TPolyLineAreaElement>()) return;
    for (TElement* c : a->Children())
      if (auto* line = c ? c->As<TPolyLineElement>() : nullptr) f(line);
  };
  ring(area);
  if (THolesEntity* holes = area->GetHoles())
    for (TElement* h : holes->Children()) ring(h ? h->As<TAreaElement>() : nullptr);
}

}  // namespace

// AreaOrHoleOwner is applied first, so the climb starts from the area it gives and not always from
// the one passed in. Null means that no part was found.
Tgis_ParcelaCast* PartOfArea(TElement* area) {
  TAreaElement* a = AreaOrHoleOwner(area);
  return a ? ClimbToPart(a, 0) : nullptr;
}

// True when the line does not separate groups. Without any part beside it the line counts as
// inside; with one part it is an outer edge, hence false; with two, both the area code and the
// group number must agree, since group 5 of one area is not group 5 of another. With useParZar,
// parts outside the plan count as absent, so a line between a planned and an unplanned part is an
// edge.
bool LineInsideOneGroup(const TPolyLineElement* line, bool useParZar) {
  if (!line) return true;
  Tgis_ParcelaCast* first = nullptr;
  Tgis_ParcelaCast* second = nullptr;
  ForEachAreaOfLine(line, [&](TPolyLineAreaElement* area) {
    Tgis_ParcelaCast* part = PartOfArea(area);
    if (part && useParZar && !part->ParZar) part = nullptr;
    if (!part) return true;
    if (!first) {
      first = part;
      return true;
    }
    // Returning false ends the walk over the areas: two parts are enough to decide.
    second = part;
    return false;
  });
  if (!first) return true;
  if (!second) return false;
  return first->GetKU_KOD() == second->GetKU_KOD() && first->GetSKUPAR_CIS() == second->GetSKUPAR_CIS();
}

// ---------------------------------------------------------------------------

void THraniceSKPTestTool::DoIt() {
  // Input that is not a polyline leaves Result at true.
  Result = true;
  auto* line = GetInput() ? GetInput()->As<TPolyLineElement>() : nullptr;
  if (!line) return;
  Result = LineInsideOneGroup(line, UseParZar);
}

void TPolyLineISFromPARTool::DoIt() {
  Result = true;
  auto* line = GetInput() ? GetInput()->As<TPolyLineElement>() : nullptr;
  if (!line) return;
  // Result is true when LineFeatureInLayer finds nothing for the line in the layer LIN_PAR, and
  // also for input that is no line.
  Result = !LineFeatureInLayer(line, "LIN_PAR");
}

// ---------------------------------------------------------------------------
// TFindParcelyNoParZar

TRectEntity* TFindParcelyNoParZar::ResultLayer() { return ResultLayerOf(this, "PARZAR-"); }

namespace {

// Converts the official area from hectares: 0.005 gives 50 square metres, the minimum used when
// none is set.
double OfficialSquareMetres(const Tgis_ParcelaCast* p) { return p->GetVymera() * 10000.0; }

}  // namespace

// Adds up areas over the connected parts of one group, starting at the given part, until the
// minimum is reached. On false, collected holds the parts with geometry that make up the small
// piece; on true the walk has stopped midway and the list is incomplete, so it must not be used.
bool TFindParcelyNoParZar::LargeEnough(Tgis_ParcelaCast* start, double minArea,
                                       std::vector<Tgis_ParcelaCast*>& collected) {
  collected.clear();
  std::unordered_set<const Tgis_ParcelaCast*> seen;
  // The official area counts only while every part reached has one.
  bool official = start->GetVymera() > 0;
  double sv = 0, sp = 0;
  // The drawn area must reach the minimum, and so must the official one while it counts. With a
  // minimum of 50, drawn 60 and official 0.004 (40) are not enough together, but drawn 60 passes
  // once a part without an official area is met.
  auto enough = [&] { return sp >= minArea && (!official || sv * 10000.0 >= minArea); };
  std::vector<Tgis_ParcelaCast*> stack{start};
  seen.insert(start);
  while (!stack.empty()) {
    Tgis_ParcelaCast* part = stack.back();
    stack.pop_back();
    sv += part->GetVymera();
    sp += part->GetPlocha();
    if (part->GetVymera() <= 0) official = false;
    if (enough()) return true;
    TGeometry* g = part->GetGeometry();
    // A part without geometry has no boundary to follow: it adds to the sums but is neither
    // collected nor walked from.
    if (!g) continue;
    collected.push_back(part);
    auto* area = g->As<TAreaElement>();
    if (auto* multi = g->As<TMultiAreaElement>()) {
      // For a multi-area the walk goes on along the boundary of its first piece.
      TElement* first = multi->GetPart(0);
      area = first ? first->As<TAreaElement>() : nullptr;
    }
    if (!area || !area->Is<TPolyLineAreaElement>()) continue;
    // Pushed in reverse so that the walk takes the neighbours in the
    // order of the boundary, as a depth-first descent would.
    std::vector<Tgis_ParcelaCast*> next;
    ForEachBoundaryLine(area, [&](TPolyLineElement* line) {
      // Lines between different groups are not crossed, so the walk stays within one group. The
      // plan flag is ignored here, because Search changes it during the same run and the outcome
      // would otherwise depend on the order of the parts.
      if (!LineInsideOneGroup(line, false)) return;
      ForEachAreaOfLine(line, [&](TPolyLineAreaElement* owner) {
        Tgis_ParcelaCast* neighbour = PartOfArea(owner);
        // Marked as seen when pushed, not when taken off the stack; a neighbour sharing several
        // lines would otherwise be pushed and summed more than once.
        if (neighbour && seen.insert(neighbour).second) next.push_back(neighbour);
        return true;
      });
    });
    for (auto it = next.rbegin(); it != next.rend(); ++it) stack.push_back(*it);
  }
  return enough();
}

void TFindParcelyNoParZar::DoIt() {
  // With no usable input the layer is still made and set as output, and nothing is reported.
  if (!GetInput() || !GetInput()->AsEntity()) {
    ResultLayer();
    return;
  }
  const int32_t marked = Search();
  Report((Comment.empty() ? std::string("Malé části parcel") : Comment) + ": částí parcel vyřazených z plánu: " +
             IntToStr(marked),
         MsgKind::Information);
}

// Tests each part alone first and walks its neighbours only if it is too small by itself. Returns
// the number of parts newly put in the layer, which leaves out those that were there before.
int32_t TFindParcelyNoParZar::Search() {
  TRectEntity* marked = ResultLayer();
  auto* input = GetInput() ? GetInput()->AsEntity() : nullptr;
  if (!input) return 0;
  int32_t count = 0;
  // A minimum of zero or less means 50.
  const double minArea = MinArea > 0 ? MinArea : 50.0;
  ElementRef<TEntity> inputRef(input);
  ElementRef<TRectEntity> markedRef(marked);
  StartProgress(Comment, 0, input->GetCount() - 1);
  std::vector<Tgis_ParcelaCast*> collected;
  for (int i = 0; i < input->GetCount(); ++i) {
    if (i % kPumpStep == 0) {
      SetProgress(i);
      MessagePump().ProcessMessages();
      // Handling messages may delete the layers or shorten the input, so both are checked again
      // before the next element is fetched.
      if (!inputRef || !markedRef) break;
      if (i >= input->GetCount()) break;
    }
    TElement* e = input->Children()[static_cast<size_t>(i)];
    auto* part = e ? e->As<Tgis_ParcelaCast>() : nullptr;
    // Parts already in the layer were settled together with a neighbour or in an earlier run. The
    // check must precede the next line, which would put them back into the plan.
    if (!part || part->IsOwnedBy(marked)) continue;
    if (!Test) part->ParZar = true;
    const bool bigOfficial = part->GetVymera() <= 0 || OfficialSquareMetres(part) >= minArea;
    if (part->GetPlocha() >= minArea && bigOfficial) continue;
    if (LargeEnough(part, minArea, collected)) continue;
    // The whole small piece leaves the plan at once: with a minimum of 50, three joined parts of
    // 10, 15 and 20 make 45, so all three are marked and the loop skips the other two when it gets
    // to them.
    for (Tgis_ParcelaCast* p : collected) {
      p->ParZar = false;
      if (!p->IsOwnedBy(marked)) {
        marked->SetNextElement(p);
        ++count;
      }
    }
  }
  EndProgress();
  return count;
}

// ---------------------------------------------------------------------------
// TFindAreasWithLinePresnost

TRectEntity* TFindAreasWithLinePresnost::ResultLayer() {
  // The accuracy is part of the name, so searches for different values fill separate layers.
  return ResultLayerOf(this, "ATR_PUV " + IntToStr(Presnost));
}

void TFindAreasWithLinePresnost::DoIt() {
  TEntity* areas = GetAreas();
  TEntity* lines = GetLines();
  if (!areas || !lines) return;
  int32_t hits = 0;
  TRectEntity* found = ResultLayer();
  ElementRef<TEntity> areasRef(areas), linesRef(lines);
  ElementRef<TRectEntity> foundRef(found);
  const int count = areas->GetCount();
  StartProgress(Comment, 0, count - 1);
  // A line can have several owners; what counts is a feature that belongs to the given line layer
  // and carries exactly the accuracy sought.
  auto lineHasAccuracy = [&](TPolyLineElement* line) {
    for (int i = 0; i < line->GetOwnersCount(); ++i) {
      auto* f = line->GetOwner(i) ? line->GetOwner(i)->As<TMaveLElement>() : nullptr;
      if (f && f->IsOwnedBy(lines) && f->Presnost == Presnost) return true;
    }
    return false;
  };
  for (int i = 0; i < count; ++i) {
    if (i % kPumpStep == 0) {
      SetProgress(i);
      MessagePump().ProcessMessages();
      if (!areasRef || !linesRef || !foundRef || i >= areas->GetCount()) break;
    }
    auto* feature = areas->Children()[static_cast<size_t>(i)]->As<TGeometryElement>();
    TGeometry* g = feature ? feature->GetGeometry() : nullptr;
    if (!g) continue;
    // A multi-area is broken up into its pieces and a plain area makes a single piece, so one loop
    // serves both. One matching line on any outer ring or hole is enough.
    std::vector<TAreaElement*> pieces;
    if (auto* multi = g->As<TMultiAreaElement>()) {
      for (TElement* c : multi->Children())
        if (auto* a = c ? c->As<TAreaElement>() : nullptr) pieces.push_back(a);
    } else if (auto* a = g->As<TAreaElement>()) {
      pieces.push_back(a);
    }
    bool hit = false;
    for (TAreaElement* a : pieces) {
      ForEachBoundaryLine(a, [&](TPolyLineElement* line) {
        if (!hit && lineHasAccuracy(line)) hit = true;
      });
      if (hit) break;
    }
    if (!hit) continue;
    if (!feature->IsOwnedBy(found)) found->SetNextElement(feature);
    // Counts areas found in this run, including those the layer already held, so the number can
    // differ from the size of the layer.
    ++hits;
    ProgressText(IntToStr(found->GetCount()) + "/" + IntToStr(count));
  }
  EndProgress();
  Report((Comment.empty() ? std::string("Plochy podle přesnosti hranic") : Comment) + ": ploch s hranicí přesnosti " +
             IntToStr(Presnost) + ": " + IntToStr(hits) + " z " + IntToStr(count),
         MsgKind::Information);
}

// ---------------------------------------------------------------------------
// TFindMultiAreas

TRectEntity* TFindMultiAreas::ResultLayer() { return ResultLayerOf(this, "Multi-Areas "); }

// The layer is prepared before the input is checked, so the tool has an output even without input.
void TFindMultiAreas::DoIt() {
  TRectEntity* found = ResultLayer();
  auto* input = GetInput() ? GetInput()->AsEntity() : nullptr;
  if (!input) return;
  int32_t hits = 0;
  for (TElement* e : input->Children()) {
    auto* feature = e ? e->As<TGeometryElement>() : nullptr;
    TGeometry* g = feature ? feature->GetGeometry() : nullptr;
    auto* multi = g ? g->As<TMultiAreaElement>() : nullptr;
    // A multi-area with a single piece, or none, is not a hit.
    if (!multi || multi->GetCount() <= 1) continue;
    ++hits;
    if (!feature->IsOwnedBy(found)) found->SetNextElement(feature);
  }
  Report((Comment.empty() ? std::string("Vícedílné plochy") : Comment) + ": objektů s plochou o více dílech: " +
             IntToStr(hits) + " z " + IntToStr(input->GetCount()),
         MsgKind::Information);
}

// ---------------------------------------------------------------------------
// Class records

SULKA_DEFINE_CLASS(THraniceSKPTestTool, kUnit) {
  using C = THraniceSKPTestTool;
  b.Boolean<&C::UseParZar, &C::UseParZar>("UseParZar");
}

SULKA_DEFINE_CLASS(TPolyLineISFromPARTool, kUnit) {}

SULKA_DEFINE_CLASS(TFindParcelyNoParZar, kUnit) {
  using C = TFindParcelyNoParZar;
  b.Boolean<&C::Test, &C::Test>("Test");
  b.Float<&C::MinArea, &C::MinArea>("MinArea");
  b.String<&C::Comment, &C::Comment>("Comment");
}

SULKA_DEFINE_CLASS(TFindAreasWithLinePresnost, kUnit) {
  using C = TFindAreasWithLinePresnost;
  b.Object<TEntity, &C::GetAreas, &C::SetAreas>("Areas").Never();
  b.Object<TEntity, &C::GetLines, &C::SetLines>("Lines").Never();
  b.Integer<&C::Presnost, &C::Presnost>("Presnost");
  b.String<&C::Comment, &C::Comment>("Comment");
}

SULKA_DEFINE_CLASS(TFindMultiAreas, kUnit) {
  using C = TFindMultiAreas;
  b.String<&C::Comment, &C::Comment>("Comment");
}

// Guarded against repeated calls, so each class is registered once.
void RegisterParcelSearchModule() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(THraniceSKPTestTool::StaticClass());
  RegisterElementClass(TPolyLineISFromPARTool::StaticClass());
  RegisterElementClass(TFindParcelyNoParZar::StaticClass());
  RegisterElementClass(TFindAreasWithLinePresnost::StaticClass());
  RegisterElementClass(TFindMultiAreas::StaticClass());
}

}  // namespace sulka
