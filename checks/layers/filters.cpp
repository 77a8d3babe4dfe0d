/*
 * Runs five tools that walk a layer and put what they pick into an output set; the last one stores
 * a single area instead. Two tools decide by position: one compares exact geometry after a
 * quadtree lookup, the other compares boxes only. The other three decide by ownership, climbing
 * from a line's geometry to the areas or features that hold it and on to their layer. Where a loop
 * lets window messages run, the layers are held in ElementRefs and tested again after each pump,
 * because the user may have freed them. Output must be empty or an entity, otherwise the selecting
 * tools quit without picking.
 */
#include "checks/layers/filters.h"

#include <algorithm>
#include <vector>

#include "checks/layers/smalltools.h"
#include "core/base/numtext.h"
#include "core/base/strutil.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/owned.h"
#include "exchange/block/blockelements.h"
#include "forestmodel/tools/progressend.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"
#include "geometry/spatial/qtree.h"
#include "geometry/spatial/spatialanalysis.h"
#include "platform/ui.h"

namespace sulka {

namespace {

constexpr const char* kUnit = "T_LayerFilters";
// The test i % 50 == 0 also holds for element 0, so messages run once before the first element is
// looked at.
constexpr int kFilterPumpStep = 50;
constexpr const char* kFilterTree = "Filter QT";

// The output to append to: the one set, or a new set held by the tool
// once the first element is found. Invalid when the set Output is no
// entity; a set freed while window messages ran takes nothing more.
class OutputSet {
 public:
  // An Output that is set but is no entity leaves set_ null and valid_ false, so the tools stop
  // before any work. With no Output at all the object is valid and still without a set.
  explicit OutputSet(TTool* tool) : tool_(tool) {
    if (TElement* out = tool->GetOutput()) {
      set_ = out->AsEntity();
      valid_ = had_ = set_.get() != nullptr;
    }
  }
  bool Valid() const { return valid_; }
  void Append(TElement* e) {
    // had_ tells a set that was never made from one that was freed in mid-run. Without it a freed
    // set would be replaced by a new one holding only the later finds.
    if (!set_) {
      if (had_) return;
      // A rectangle entity, so that the set has a box to fit a view to.
      auto* made = new TRectEntity();
      // The new set becomes a child of the tool before it is named as Output. As this happens at
      // the first find, a run that picks nothing leaves Output unset.
      tool_->SetNextElement(made);
      tool_->SetOutput(made);
      set_ = made;
      had_ = true;
    }
    set_->SetNextElement(e);
  }
  // Nil while there is no set.
  TRectEntity* Box() const { return set_ ? set_->As<TRectEntity>() : nullptr; }

 private:
  TTool* tool_;
  ElementRef<TEntity> set_;
  bool valid_ = true;
  bool had_ = false;
};

// Null for a null element, for one that is no feature and for a feature without geometry, so
// callers need a single test to skip all three.
TGeometry* FilterGeometryOf(TElement* e) {
  auto* f = e ? e->As<TGeometryElement>() : nullptr;
  return f ? f->GetGeometry() : nullptr;
}

// The feature holding the area (directly or as a part or hole) lies in
// the layer.
bool AreaOfLayer(TAreaElement* area, const TEntity* layer) {
  return area->FindNearestUpByClassOwnedBy(TGeometryElement::StaticClass(), layer) != nullptr;
}

bool Contains(TAreaElement* area, double x, double y) { return area->IsHit(x, y, 0); }

// A multi-area stands by its parts' label points, any other area by its own.
bool LabelPointIn(TAreaElement* area, TAreaElement* filter) {
  // One part with its label point inside is enough to select the whole multi-area. A multi-area
  // without area parts is not selected.
  if (area->Is<TMultiAreaElement>()) {
    for (TElement* c : area->Children())
      if (auto* part = c ? c->As<TAreaElement>() : nullptr)
        if (Contains(filter, part->GetX(), part->GetY())) return true;
    return false;
  }
  return Contains(filter, area->GetX(), area->GetY());
}

// Measured along the line: the reference point a line's label would take,
// whether or not the line's own reference point was ever placed.
bool MiddleIn(TPolyLineElement* line, TAreaElement* filter) {
  if (line->GetCoordsCount() < 1) return false;
  double x = 0, y = 0, angle = 0;
  line->PointAtLength(line->GetLength() / 2, x, y, angle);
  return Contains(filter, x, y);
}

// The strict flag changes the test for areas and lines only; points and texts use their reference
// point either way. Geometry of another class is not selected.
bool Selects(TSpatialAnalysisTool* analysis, bool strictly, TGeometry* g, TAreaElement* filter) {
  if (auto* area = g->As<TAreaElement>())
    return strictly ? LabelPointIn(area, filter) : analysis->TestAreas(area, filter);
  if (auto* line = g->As<TPolyLineElement>())
    return strictly ? MiddleIn(line, filter) : analysis->TestLineArea(line, filter);
  if (g->Is<TPointElement>() || g->Is<TTextElement>()) return Contains(filter, g->GetX(), g->GetY());
  return false;
}

// Frees the tool's children of that name (an earlier run's working data).
void FreeFilterChildren(TTool* tool, const char* name) {
  // Walks from the end because freeing a child shifts the ones behind it; the indexes still to
  // come stay right.
  for (int i = tool->GetCount() - 1; i >= 0; --i) {
    TElement* e = tool->Children()[static_cast<size_t>(i)];
    if (e && e->GetName() == name) tool->FreeElement(e);
  }
}

// An empty item of the list names nothing.
bool Named(const std::vector<std::string>& names, const std::string& name) {
  // Without the empty test, a list such as "A,,B" could match an owner that has no name.
  return !name.empty() && std::find(names.begin(), names.end(), name) != names.end();
}

// Whether one of the feature's direct owners carries a name of the list.
bool OwnerNamed(TElement* feature, const std::vector<std::string>& names) {
  // An empty list matches nothing, so an empty NotLayerName excludes no line and an empty
  // LayerName selects none.
  if (names.empty()) return false;
  for (int k = 0; k < feature->GetOwnersCount(); ++k) {
    TElement* o = feature->GetOwner(k);
    if (o && Named(names, o->GetName())) return true;
  }
  return false;
}

}  // namespace

// ---------------------------------------------------------------------------
// TSelectGeometryElementsByAreas

std::string TSelectGeometryElementsByAreas::GetArgumentName(int index) {
  switch (index) {
    case 0: return "Areas";
    case 1: return "Output";
    case 2: return "StrictlyInside";
    default: return {};
  }
}

// Indexes the filter areas once, then asks the index for each input feature and runs the exact
// test on the few candidates. Missing or unsuitable settings are reported; empty layers end the
// run silently.
void TSelectGeometryElementsByAreas::DoIt() {
  TElement* in = GetInput();
  if (!in) {
    Report(Comment + " Chybí Input!");
    return;
  }
  if (!in->AsEntity()) {
    Report(Comment + " Input není entita!");
    return;
  }
  if (!areas_) {
    Report(Comment + "Chybí Plochy pro filtrování!");
    return;
  }
  // Local references, so that a layer freed during the message pump reads as null here, and a new
  // SetAreas call in that time does not switch the filter layer in mid-run.
  ElementRef<TEntity> input(in->AsEntity()), areas(areas_.get());
  if (input->GetCount() == 0 || areas->GetCount() == 0) return;
  OutputSet out(this);
  if (!out.Valid()) return;
  const std::string name =
      Comment.empty() ? "Filtrování " + input->GetName() + " podle " + areas->GetName() : Comment;

  StartProgress(name, 0, input->GetLastIndex());
  ProgressEnd progressEnd(this);
  ProgressText("Příprava...");
  // The index stays a child of the tool after the run, so the one from the run before must go
  // first or the tool would gather one per run.
  FreeFilterChildren(this, kFilterTree);
  auto* made = new TRectEntityQTree();
  made->SetName(kFilterTree);
  SetNextElement(made);
  // After the fill the index is reached through this reference and not through made, which would
  // dangle if the tree were freed.
  ElementRef<TRectEntityQTree> tree(made);
  {
    Owned<TAddEntityToQTree> add(new TAddEntityToQTree());
    add->SetNoProgress(GetNoProgress());
    add->SetInput(areas.get());
    add->SetOutput(made);
    add->DoIt();
  }
  if (!tree || !input || !areas) return;
  ProgressText("Filtrování...");

  Owned<TSpatialAnalysisTool> analysis(new TSpatialAnalysisTool());
  std::vector<TElement*> candidates;
  // The count is read again each round, since the layer may grow or shrink while messages run.
  for (int i = 0; i < input->GetCount(); ++i) {
    if (i % kFilterPumpStep == 0) {
      SetProgress(i);
      // The user may work meanwhile: the layers or the index may go.
      MessagePump().ProcessMessages();
      // Leaves the loop instead of returning, so that what was picked so far still gets its box
      // below. The index test covers a layer that became shorter.
      if (!input || !areas || !tree || i >= input->GetCount()) break;
    }
    TElement* e = input->GetElement(i);
    TGeometry* g = FilterGeometryOf(e);
    if (!g) continue;
    // The window is the feature's own box, so this is only a coarse choice: a filter area whose
    // box meets it may still miss the shape. Selects decides.
    tree->ElementsInWindow(g->GetMinX(), g->GetMinY(), g->GetMaxX(), g->GetMaxY(), 0, candidates);
    for (TElement* c : candidates) {
      TGeometry* cg = FilterGeometryOf(c);
      // Lines, points and texts in the filter layer are passed over here.
      auto* filter = cg ? cg->As<TAreaElement>() : nullptr;
      if (!filter || !Selects(analysis.get(), StrictlyInside, g, filter)) continue;
      out.Append(e);
      // The first matching filter area ends the search. A feature lying across three filter areas
      // is appended once, not three times.
      break;
    }
  }
  // Done once after the loop and not for each append. There is no box when nothing was picked and
  // no Output was given.
  if (TRectEntity* box = out.Box()) box->RecalculateBounds();
}

// ---------------------------------------------------------------------------
// TSelectGeometryElementsByRect

std::string TSelectGeometryElementsByRect::GetArgumentName(int index) {
  // The list depends on whether RectElement is set when the name is asked for: index 1 is "Output"
  // with it and "MinX" without it.
  if (index == 0) return "RectElement";
  if (rect_) return index == 1 ? "Output" : std::string();
  switch (index) {
    case 1: return "MinX";
    case 2: return "MinY";
    case 3: return "MaxX";
    case 4: return "MaxY";
    case 5: return "Output";
    default: return {};
  }
}

void TSelectGeometryElementsByRect::DoIt() {
  TElement* in = GetInput();
  if (!in) {
    Report(Comment + " Chybí Input!");
    return;
  }
  TEntity* input = in->AsEntity();
  if (!input) {
    Report(Comment + " Input není entita!");
    return;
  }
  if (input->GetCount() == 0) return;
  if (TElement* r = rect_.get()) {
    auto* box = r->As<TRectEntity>();
    // A RectElement without a box ends the run; the four bounds are not used in its place.
    if (!box) return;
    // The box is written into the public fields, so the values remain after the run and serve the
    // next one if RectElement is cleared.
    MinX = box->GetMinX();
    MinY = box->GetMinY();
    MaxX = box->GetMaxX();
    MaxY = box->GetMaxY();
  }
  // Tested after the copy, so a RectElement whose box is all zero stops the run too. One bound
  // other than zero is enough to go on.
  if (MinX == 0 && MinY == 0 && MaxX == 0 && MaxY == 0) return;
  OutputSet out(this);
  if (!out.Valid()) return;
  for (TElement* e : input->Children()) {
    auto* re = e ? e->As<TRectEntity>() : nullptr;
    // Compares boxes only: an element is picked when its box meets the rectangle, even if its
    // shape does not.
    if (re && re->IntersectsRect(MinX, MinY, MaxX, MaxY)) out.Append(e);
  }
  if (TRectEntity* box = out.Box()) box->ExtendByChildren();
}

// ---------------------------------------------------------------------------
// TSelectAreasBorders

void TSelectAreasBorders::DoIt() {
  // Follows the owners of each line's geometry to areas, and a hole to the area around it, then
  // keeps those whose feature lies in Areas.
  if (!lines_ || lines_->GetCount() == 0) {
    Report(Comment + ": Vrstva linií není nastavena nebo je prázdná!");
    return;
  }
  if (!areas_ || areas_->GetCount() == 0) {
    Report(Comment + ": Vrstva ploch není nastavena nebo je prázdná!");
    return;
  }
  OutputSet out(this);
  if (!out.Valid()) return;
  ElementRef<TEntity> lines(lines_.get()), areas(areas_.get());
  StartProgress(Comment, 0, lines->GetLastIndex());
  ProgressEnd progressEnd(this);
  int selected = 0;
  for (int i = 0; i < lines->GetCount(); ++i) {
    if (i % kFilterPumpStep == 0) {
      SetProgress(i);
      MessagePump().ProcessMessages();
      if (!lines || !areas || i >= lines->GetCount()) break;
    }
    auto* f = lines->GetElement(i) ? lines->GetElement(i)->As<TMavelLineElement>() : nullptr;
    TGeometry* g = f ? f->GetGeometry() : nullptr;
    if (!g) continue;
    TAreaElement* bordered = nullptr;
    bool chosen = false;
    // With Outer, a line between areas A and B meets A first and is chosen, then meets B and is
    // dropped. A line owned only by A stays chosen, and so does one whose owners all lead to A,
    // for example through a hole of A.
    for (int k = 0; k < g->GetOwnersCount(); ++k) {
      TElement* o = g->GetOwner(k);
      auto* owner = o ? o->As<TAreaElement>() : nullptr;
      if (!owner) continue;
      TAreaElement* area = OuterArea(owner);
      // Areas of other layers do not count, so a line shared with one of them can still be an
      // outer edge of this layer.
      if (!AreaOfLayer(area, areas.get())) continue;
      if (!Outer) {
        chosen = true;
        break;
      }
      if (!bordered) {
        bordered = area;
        chosen = true;
      } else if (area != bordered) {
        chosen = false;
        break;
      }
    }
    if (!chosen) continue;
    ProgressText(IntToStr(selected) + "/" + IntToStr(lines->GetCount()));
    out.Append(f);
    ++selected;
    // Messages run after each picked line as well, so the layers are tested again before the loop
    // reads the count.
    MessagePump().ProcessMessages();
    if (!lines || !areas) break;
  }
}

// ---------------------------------------------------------------------------
// TFindLinesForLayerName

void TFindLinesForLayerName::DoIt() {
  TElement* in = GetInput();
  TEntity* input = in ? in->AsEntity() : nullptr;
  if (!input || input->GetCount() == 0) return;
  TEntity* out = nullptr;
  if (TElement* o = GetOutput()) {
    out = o->AsEntity();
    if (!out) return;
  } else {
    // Unlike OutputSet this makes the collection before the search, so Output is set even when no
    // line matches.
    out = new TPolyLineCollection();
    SetNextElement(out);
    SetOutput(out);
  }
  const std::vector<std::string> names = SplitCommaText(LayerName);
  const std::vector<std::string> notNames = SplitCommaText(NotLayerName);
  for (TElement* e : input->Children()) {
    TGeometry* g = FilterGeometryOf(e);
    if (!g || !g->Is<TPolyLineElement>()) continue;
    bool inside = false, excluded = false;
    // Goes from the line geometry to the features holding it and then to the names of their
    // owners. With LayerName "A,B" and NotLayerName "C", a line held by features of A and C is
    // left out whichever holder comes first.
    for (int k = 0; k < g->GetOwnersCount() && !excluded; ++k) {
      TElement* holder = g->GetOwner(k);
      if (!holder || !holder->Is<TGeometryElement>()) continue;
      if (OwnerNamed(holder, notNames)) excluded = true;
      else if (OwnerNamed(holder, names)) inside = true;
    }
    if (inside && !excluded) out->SetNextElement(e);
  }
}

// ---------------------------------------------------------------------------
// TLineFindAreaForLayer

void TLineFindAreaForLayer::DoIt() {
  // Cleared first, so a run that finds nothing does not leave the area of the run before.
  SetOutput(nullptr);
  TElement* in = GetInput();
  auto* line = in ? in->As<TPolyLineElement>() : nullptr;
  TEntity* layer = layer_.get();
  if (!line || !layer) return;
  // The first fitting owner wins: for a line between two areas of the layer the result depends on
  // the order of its owners.
  for (int k = 0; k < line->GetOwnersCount(); ++k) {
    TElement* o = line->GetOwner(k);
    auto* owner = o ? o->As<TAreaElement>() : nullptr;
    if (!owner) continue;
    TAreaElement* area = OuterArea(owner);
    if (AreaOfLayer(area, layer)) {
      SetOutput(area);
      return;
    }
  }
}

// ---------------------------------------------------------------------------
// Class records

SULKA_DEFINE_CLASS(TSelectGeometryElementsByAreas, kUnit) {
  using C = TSelectGeometryElementsByAreas;
  // Layers are set through accessors because their references are private; plain fields name the
  // same member as reader and writer.
  b.Object<TEntity, &C::GetAreas, &C::SetAreas>("Areas").Never();
  b.Boolean<&C::StrictlyInside, &C::StrictlyInside>("StrictlyInside");
  b.String<&C::Comment, &C::Comment>("Comment");
}

SULKA_DEFINE_CLASS(TSelectGeometryElementsByRect, kUnit) {
  using C = TSelectGeometryElementsByRect;
  b.Object<TElement, &C::GetRectElement, &C::SetRectElement>("RectElement").Never();
  b.Float<&C::MinX, &C::MinX>("MinX");
  b.Float<&C::MinY, &C::MinY>("MinY");
  b.Float<&C::MaxX, &C::MaxX>("MaxX");
  b.Float<&C::MaxY, &C::MaxY>("MaxY");
  b.String<&C::Comment, &C::Comment>("Comment");
}

SULKA_DEFINE_CLASS(TSelectAreasBorders, kUnit) {
  using C = TSelectAreasBorders;
  b.Object<TEntity, &C::GetLines, &C::SetLines>("Lines").Never();
  b.Object<TEntity, &C::GetAreas, &C::SetAreas>("Areas").Never();
  b.Boolean<&C::Outer, &C::Outer>("Outer");
  b.String<&C::Comment, &C::Comment>("Comment");
}

SULKA_DEFINE_CLASS(TFindLinesForLayerName, kUnit) {
  using C = TFindLinesForLayerName;
  b.String<&C::LayerName, &C::LayerName>("LayerName");
  b.String<&C::NotLayerName, &C::NotLayerName>("NotLayerName");
}

SULKA_DEFINE_CLASS(TLineFindAreaForLayer, kUnit) {
  using C = TLineFindAreaForLayer;
  b.Object<TEntity, &C::GetLayer, &C::SetLayer>("Layer").Never();
}

void RegisterLayerFiltersModule() {
  static bool done = false;
  // Later calls do nothing, so several callers may ask for the registration.
  if (done) return;
  done = true;
  RegisterElementClass(TSelectGeometryElementsByAreas::StaticClass());
  RegisterElementClass(TSelectGeometryElementsByRect::StaticClass());
  RegisterElementClass(TSelectAreasBorders::StaticClass());
  RegisterElementClass(TFindLinesForLayerName::StaticClass());
  RegisterElementClass(TLineFindAreaForLayer::StaticClass());
}

}  // namespace sulka
