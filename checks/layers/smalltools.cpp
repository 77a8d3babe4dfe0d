/*
 * Walks layers by index and collects, frees or takes out the features that meet a test; a message
 * tool and a plain layer holder complete the set. The loops that remove run from the last index
 * down, so a removal shifts only places already visited. The two longer walks pump window messages
 * on the way, and as a handler may change or free a layer, they hold it through ElementRef and
 * test reference and index again after a pump. The class records and the registration at the end
 * enter the tools in the catalogue.
 */
#include "checks/layers/smalltools.h"

#include <vector>

#include "checks/layers/novalidlines.h"
#include "core/base/numtext.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/owned.h"
#include "exchange/block/blockelements.h"
#include "forestmodel/parcels.h"
#include "forestmodel/tools/progressend.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"
#include "platform/ui.h"

namespace sulka {

namespace {

constexpr const char* kUnit = "T_LayerTools";
constexpr int kPumpStep = 50;

// Null both without an input and for an input that is no entity, so callers need a single test.
TEntity* InputEntity(TTool* tool) {
  TElement* in = tool->GetInput();
  return in ? in->AsEntity() : nullptr;
}

// Features without geometry, from the last to the first; each goes through
// the action given.
template <class Action>
void EachFeatureWithoutGeometry(TEntity* layer, Action act) {
  // The action may remove child i: of five children, removing 3 moves 4 into its place, already
  // visited, and the walk goes on with 2.
  for (int i = layer->GetCount() - 1; i >= 0; --i) {
    TElement* e = layer->GetElement(i);
    auto* f = e ? e->As<TGeometryElement>() : nullptr;
    if (f && f->GetNoGeometry()) act(i);
  }
}

}  // namespace

// Climbs one level only. A hole without an owner area comes back itself, and null stays null.
TAreaElement* OuterArea(TAreaElement* a) {
  if (a && a->GetIsHole())
    if (TAreaElement* owner = a->GetHoleOwnerArea()) return owner;
  return a;
}

// ---------------------------------------------------------------------------
// TFindAreaPseudoBorders

void TFindAreaPseudoBorders::SetRefAreaClassName(const std::string& name) {
  refClassName_ = name;
  // Looked up only here: a class registered later is found only once the name is set again. While
  // the pointer is null, a run collects nothing.
  refClass_ = name.empty() ? nullptr : FindElementClass(name);
}

void TFindAreaPseudoBorders::DoIt() {
  if (TOwnerEntity* old = found_.get()) FreeElement(old);
  // The new list becomes the output before the input is tested, so a run without a layer gives an
  // empty list, not the earlier result.
  auto* out = new TOwnerEntity();
  SetNextElement(out);
  found_ = out;
  SetOutput(out);

  TEntity* in = InputEntity(this);
  if (!in) return;
  ElementRef<TEntity> layer(in);
  StartProgress("Hledání pseudohranic ploch", 0, in->GetLastIndex());
  ProgressEnd progressEnd(this);
  const int count = in->GetCount();
  for (int i = 0; i < count; ++i) {
    SetProgress(i);
    MessagePump().ProcessMessages();
    // The count was taken before the loop: a layer that shrank to i or fewer features ends the
    // run, and features added at its end are not visited.
    if (!layer || !found_ || i >= layer->GetCount()) return;
    TElement* e = layer->GetElement(i);
    auto* f = e ? e->As<TGeometryElement>() : nullptr;
    TGeometry* g = f ? f->GetGeometry() : nullptr;
    if (!g || !refClass_) continue;
    TElement* reference = nullptr;
    // The owners of the line's geometry include the areas it bounds. Two areas under references A
    // and B make a real border, which is left out; A and A make the line a pseudo-border. The
    // break keeps it from being listed twice.
    for (int k = 0; k < g->GetOwnersCount(); ++k) {
      TElement* o = g->GetOwner(k);
      auto* area = o ? o->As<TAreaElement>() : nullptr;
      if (!area) continue;
      TElement* ref = OuterArea(area)->FindUpByClassOwnedBy(*refClass_, refAreas_.get());
      if (!ref) continue;
      if (!reference) {
        reference = ref;
      } else if (ref == reference) {
        out->SetNextElement(f);
        break;
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Features without geometry

void TFreeNoGeometryElements::DoIt() {
  // Reset first, so that ChangedData answers for this run alone.
  freed_ = false;
  if (TEntity* layer = InputEntity(this))
    EachFeatureWithoutGeometry(layer, [this, layer](int i) {
      FreeChildAt(layer, i);
      freed_ = true;
    });
}

void TRemoveNoGeometryElements::DoIt() {
  if (TEntity* layer = InputEntity(this)) EachFeatureWithoutGeometry(layer, [layer](int i) { layer->DeleteElement(i); });
}

// ---------------------------------------------------------------------------
// TTestTool

void TTestTool::DoIt() {
  // An empty area layer ends the run here, before the lines are looked at.
  if (!areas_ || areas_->IsEmpty() || !lines_) return;
  ElementRef<TEntity> areas(areas_.get()), lines(lines_.get());
  StartProgress("Rušení parcel se špatnou barvou", 0, areas->GetLastIndex());
  ProgressEnd progressEnd(this);
  int freed = 0, done = 0;
  for (int i = areas->GetLastIndex(); i >= 0; --i, ++done) {
    if (i % kPumpStep == 0) {
      MessagePump().ProcessMessages();
      if (!areas || !lines) return;
      // If handlers cut the layer to 81 features while i is 100, i counts down untouched to 80 and
      // the work resumes there.
      if (i > areas->GetLastIndex()) continue;
    }
    TElement* e = areas->GetElement(i);
    auto* parcel = e ? e->As<Tgis_Parcela>() : nullptr;
    if (!parcel || parcel->Barva != AreaColor) continue;
    FreeChildAt(areas.get(), i);
    ++freed;
    SetProgress(done);
    ProgressText("plochy " + IntToStr(i) + "/" + IntToStr(freed));
  }

  if (lines->IsEmpty()) return;
  SetProgressMax(lines->GetLastIndex());
  freed = done = 0;
  // Must follow the parcel pass: a line counts as unused only once the freed parcels' areas no
  // longer stand above its geometry.
  for (int i = lines->GetLastIndex(); i >= 0; --i, ++done) {
    if (i % kPumpStep == 0) {
      MessagePump().ProcessMessages();
      if (!lines) return;
      if (i > lines->GetLastIndex()) continue;
    }
    TElement* e = lines->GetElement(i);
    auto* line = e ? e->As<TMavelLineElement>() : nullptr;
    // The layer's block lines come first in the walk; the walk ends where
    // they end.
    if (!line) break;
    TGeometry* g = line->GetGeometry();
    // A line stays while an area is found above its geometry; one with no geometry at all is freed
    // too.
    if (g && g->FindUpByClass(TAreaElement::StaticClass())) continue;
    FreeChildAt(lines.get(), i);
    ++freed;
    SetProgress(done);
    ProgressText("linie " + IntToStr(i) + "/" + IntToStr(freed));
  }
}

// ---------------------------------------------------------------------------
// TShowMessage

void TShowMessage::DoIt() {
  TTool::DoIt();
  Report(Text, MsgKind::Information);
}

// ---------------------------------------------------------------------------
// Class records

SULKA_DEFINE_CLASS(TFindAreaPseudoBorders, kUnit) {
  using C = TFindAreaPseudoBorders;
  b.Object<TEntity, &C::GetRefAreasLayer, &C::SetRefAreasLayer>("RefAreasLayer").Never();
  b.String<&C::GetRefAreaClassName, &C::SetRefAreaClassName>("RefAreaClassName");
}

// No properties of their own: both tools work on the input inherited from TTool.
SULKA_DEFINE_CLASS(TFreeNoGeometryElements, kUnit) {}
SULKA_DEFINE_CLASS(TRemoveNoGeometryElements, kUnit) {}

SULKA_DEFINE_CLASS(TTestTool, kUnit) {
  using C = TTestTool;
  b.Object<TEntity, &C::GetAreasEntity, &C::SetAreasEntity>("AreasEntity").Never();
  b.Object<TEntity, &C::GetLinesEntity, &C::SetLinesEntity>("LinesEntity").Never();
  b.Integer<&C::AreaColor, &C::AreaColor>("AreaColor");
}

SULKA_DEFINE_CLASS(TShowMessage, kUnit) {
  using C = TShowMessage;
  b.String<&C::Text, &C::Text>("Text");
}

SULKA_DEFINE_CLASS(TGeometryCheckTool, kUnit) {
  using C = TGeometryCheckTool;
  b.Object<TEntity, &C::GetLayer, &C::SetLayer>("Layer").Never();
}

void RegisterSmallLayerToolsModule() {
  // Repeated calls return at once, so each class is registered a single time.
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(TFindAreaPseudoBorders::StaticClass());
  RegisterElementClass(TFreeNoGeometryElements::StaticClass());
  RegisterElementClass(TRemoveNoGeometryElements::StaticClass());
  RegisterElementClass(TTestTool::StaticClass());
  RegisterElementClass(TShowMessage::StaticClass());
  RegisterElementClass(TGeometryCheckTool::StaticClass());
}

}  // namespace sulka
