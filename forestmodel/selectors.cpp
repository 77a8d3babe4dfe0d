/*
 * Finds what lies under the point (X, Y) for two selectors that share one pattern. DoIt first
 * retests the current selection and leaves it in place on a hit; otherwise it clears the output
 * and walks down from the model, box test before hit test. SetOutput records the result together
 * with a typed reference, which the next DoIt reads back. RefreshModel has to find a model before
 * DoIt can do anything, and a busy mark held during the search turns away nested calls.
 */
#include "forestmodel/selectors.h"

#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/tools/world.h"
#include "forestmodel/forestunits.h"
#include "forestmodel/parcels.h"

namespace sulka {

namespace {

constexpr const char* kModule = "t_ForestModelSelector";

// The busy mark of a search, cleared however the search ends: a selector
// left busy by a failed hit test would never search again.
class BusyMark {
 public:
  explicit BusyMark(TTool& tool) : tool_(tool) { tool_.SetBusy(true); }
  ~BusyMark() { tool_.SetBusy(false); }
  BusyMark(const BusyMark&) = delete;
  BusyMark& operator=(const BusyMark&) = delete;

 private:
  TTool& tool_;
};

// The object model's data container ("Data", case ignored); nil without one.
TEntity* ProjectData() {
  TWorld* w = World();
  TObjectModel* om = w ? w->GetObjectModel() : nullptr;
  TElement* data = om ? om->FindElementByName("Data") : nullptr;
  return data ? data->AsEntity() : nullptr;
}

template <class Model>
Model* ModelOfProject() {
  TEntity* data = ProjectData();
  TElement* m = data ? data->FindElementByClass(Model::StaticClass()) : nullptr;
  return m ? m->As<Model>() : nullptr;
}

// A hit at the point with tolerance 0 after the box test that rules out
// almost every element cheaply.
bool BoxAndHit(TRectEntity* e, double x, double y) { return e->ContainsXY(x, y) && e->IsHit(x, y, 0); }

}  // namespace

// ---------------------------------------------------------------------------
// TForestModelSelector

TForestModelSelector::TForestModelSelector() { RefreshModel(); }

// The old model is read before the reference is cleared and serves only for comparing addresses.
// Finding the same model again therefore keeps the selection.
void TForestModelSelector::RefreshModel() {
  Tgis_ForestModel* before = model_.get();
  model_.set(nullptr);
  Tgis_ForestModel* found = ModelOfProject<Tgis_ForestModel>();
  model_.set(found);
  if (found != before) SetActualFrame(nullptr);
}

// Selection changes pass through here, so frame_ follows the output. An element that is not a
// forest unit leaves frame_ null, and the next search drops such an output.
void TForestModelSelector::SetOutput(TElement* e) {
  TFrameSelector::SetOutput(e);
  frame_.set(e ? e->As<Tgis_ForestUnit>() : nullptr);
}

void TForestModelSelector::SetActualFrame(Tgis_ForestUnit* unit) { SetOutput(unit); }

std::string TForestModelSelector::GetFrameClassName() const { return frameClass_ ? frameClass_->Name : std::string(); }

void TForestModelSelector::SetFrameClass(const ElementClass* cls) {
  if (cls != frameClass_) SetOutput(nullptr);
  frameClass_ = cls;
}

void TForestModelSelector::SetFrameClassName(const std::string& name) { SetFrameClass(FindElementClass(name)); }

std::string TForestModelSelector::GetReferenceFrameClassName() const {
  return referenceClass_ ? referenceClass_->Name : std::string();
}

void TForestModelSelector::SetReferenceFrameClassName(const std::string& name) {
  referenceClass_ = FindElementClass(name);
}

// Each of these setters clears the next level, which clears the one after it. Writing the Dilec,
// for example, empties Porost and Skupina but leaves LHC, LS and Oddeleni alone. DoIt does not
// touch these references.
void TForestModelSelector::SetActualLHC(Tgis_LHC* u) {
  lhc_.set(u);
  SetActualLS(nullptr);
}
void TForestModelSelector::SetActualLS(Tgis_LS* u) {
  ls_.set(u);
  SetActualOddeleni(nullptr);
}
void TForestModelSelector::SetActualOddeleni(Tgis_Oddeleni* u) {
  oddeleni_.set(u);
  SetActualDilec(nullptr);
}
void TForestModelSelector::SetActualDilec(Tgis_Dilec* u) {
  dilec_.set(u);
  SetActualPorost(nullptr);
}
void TForestModelSelector::SetActualPorost(Tgis_Porost* u) {
  porost_.set(u);
  SetActualSkupina(nullptr);
}

void TForestModelSelector::DoIt() {
  Tgis_ForestModel* model = model_.get();
  if (GetBusy() || !model || !frameClass_) return;
  // Copied once so that the whole search works on the same point.
  const double x = X, y = Y;
  // A move inside the selected unit: one box test and one hit test.
  Tgis_ForestUnit* selected = frame_.get();
  if (!selected && GetOutput()) SetOutput(nullptr);  // the unit was freed
  // Returning here also keeps the reference unit found by the earlier search.
  if (selected && BoxAndHit(selected, x, y)) return;

  // Set before the output changes: a DoIt entered from within SetOutput or the search returns at
  // its busy test.
  BusyMark busy(*this);
  SetOutput(nullptr);
  reference_.set(nullptr);
  for (TElement* c : model->Children()) {
    auto* unit = c ? c->As<Tgis_ItemsForestUnit>() : nullptr;
    if (!unit) continue;
    // A unit of the reference class is entered even when its box misses the point, as in Search.
    if ((referenceClass_ && unit->InheritsFrom(*referenceClass_)) || unit->ContainsXY(x, y)) {
      if (Tgis_ForestUnit* found = Search(unit, x, y)) {
        SetOutput(found);
        return;
      }
    }
  }
  // Search may have recorded a reference unit on a branch that led to no hit, so a failed search
  // clears it again.
  reference_.set(nullptr);
}

// Goes depth first through the items of u, never testing u itself. The item class of u decides
// what happens to its children: at the frame level they are hit-tested, above it they are entered
// in turn. The first hit ends the walk, so among overlapping units the earlier child wins.
Tgis_ForestUnit* TForestModelSelector::Search(Tgis_ItemsForestUnit* u, double x, double y) {
  if (!u) return nullptr;
  Tgis_ForestModelCollection* items = u->GetItems();
  if (!items || items->GetCount() == 0) return nullptr;
  if (referenceClass_ && u->InheritsFrom(*referenceClass_)) reference_.set(u);
  const ElementClass* itemClass = u->ItemClass();
  // The reference level is entered whatever its boxes say.
  const bool everyChild = itemClass && itemClass == referenceClass_;
  // Compared by identity, so the level counts only when the item class is exactly the frame class;
  // the reference test on u above also accepts derived classes.
  const bool frameLevel = itemClass && itemClass == frameClass_;
  for (TElement* c : items->Children()) {
    auto* child = c ? c->As<Tgis_ForestUnit>() : nullptr;
    if (!child || !(everyChild || child->ContainsXY(x, y))) continue;
    if (frameLevel) {
      // The box may hold the point while the shape does not; the next sibling is then tried.
      if (child->IsHit(x, y, 0)) return child;
      continue;
    }
    auto* inner = child->As<Tgis_ItemsForestUnit>();
    if (!inner) return nullptr;
    if (Tgis_ForestUnit* found = Search(inner, x, y)) return found;
  }
  return nullptr;
}

// ---------------------------------------------------------------------------
// TParcelModelSelector

TParcelModelSelector::TParcelModelSelector() { RefreshModel(); }

void TParcelModelSelector::RefreshModel() {
  model_.set(nullptr);
  model_.set(ModelOfProject<Tgis_ParcelModel>());
}

void TParcelModelSelector::SetOutput(TElement* e) {
  TFrameSelector::SetOutput(e);
  group_.set(e ? e->As<Tgis_SkupinaParcel>() : nullptr);
}

void TParcelModelSelector::SetActualSkupinaParcel(Tgis_SkupinaParcel* e) { SetOutput(e); }

// With parcels true the container's children are parcels and the parts lie one level further down;
// with false the children are the parts themselves. The first part hit sets both part_ and
// parcela_; without a hit both stay as they were.
bool TParcelModelSelector::PartHit(TElement* container, bool parcels, double x, double y) {
  TEntity* list = container ? container->AsEntity() : nullptr;
  if (!list) return false;
  auto tryPart = [&](TElement* e) {
    auto* part = e ? e->As<Tgis_ParcelaCast>() : nullptr;
    if (!part || !part->IsHit(x, y, 0)) return false;
    part_.set(part);
    parcela_.set(part->GetParcela());
    return true;
  };
  for (TElement* e : list->Children()) {
    if (!parcels) {
      if (tryPart(e)) return true;
      continue;
    }
    // Children that are not parcels are skipped, whatever they contain.
    TEntity* parcel = e && e->Is<Tgis_Parcela>() ? e->AsEntity() : nullptr;
    if (!parcel) continue;
    for (TElement* p : parcel->Children())
      if (tryPart(p)) return true;
  }
  return false;
}

// A group with its own geometry is decided by that geometry alone, and no part is set. A group
// without geometry must hold the point in its box and is then decided by its parts.
// SelectByParcely goes straight to the parts and ignores the group's box.
bool TParcelModelSelector::GroupHit(Tgis_SkupinaParcel* g, double x, double y) {
  if (!SelectByParcely) {
    if (!g->ContainsXY(x, y)) return false;
    if (!g->GetNoGeometry()) return g->IsHit(x, y, 0);
  }
  // The parts inside parcels come before the parts listed directly in the group, so they win where
  // both are hit.
  if (Tgis_Parcely* parcels = g->GetParcely(); parcels && parcels->GetCount() > 0 && parcels->ContainsXY(x, y))
    if (PartHit(parcels, true, x, y)) return true;
  if (Tgis_ParCasti* parts = g->GetParCasti(); parts && parts->ContainsXY(x, y))
    if (PartHit(parts, false, x, y)) return true;
  return false;
}

void TParcelModelSelector::DoIt() {
  Tgis_ParcelModel* model = model_.get();
  if (!model) return;
  // Cleared even when the point stays inside the selected group, because the part under it may
  // have changed. GroupHit sets them again if it hits through a part.
  parcela_.set(nullptr);
  part_.set(nullptr);
  if (GetBusy()) return;
  BusyMark busy(*this);
  const double x = X, y = Y;
  Tgis_SkupinaParcel* selected = group_.get();
  if (!selected && GetOutput()) SetOutput(nullptr);  // the group was freed
  // The selected group still holds the point, so the cadastral area found with it stays valid.
  if (selected && GroupHit(selected, x, y)) return;

  katastr_.set(nullptr);
  SetOutput(nullptr);
  for (TElement* c : model->Children()) {
    auto* area = c ? c->As<Tgis_Katastr>() : nullptr;
    if (!area || !area->ContainsXY(x, y)) continue;
    // An area hit by its own geometry is kept even if no group or parcel in it is found. The walk
    // goes on, and a later area can replace it.
    if (!area->GetNoGeometry() && area->IsHit(x, y, 0)) katastr_.set(area);
    if (Tgis_SkupinyParcel* groups = area->GetSkupinyParcel(); groups && groups->GetCount() > 0) {
      for (TElement* e : groups->Children()) {
        auto* g = e ? e->As<Tgis_SkupinaParcel>() : nullptr;
        if (g && GroupHit(g, x, y)) {
          SetOutput(g);
          katastr_.set(area);
          return;
        }
      }
    } else if (Tgis_KParcely* parcels = area->GetParcely(); parcels && parcels->GetCount() > 0) {
      // Reached only for an area without groups. A hit sets the part and parcel but no output, so
      // the next call has no selected group to retest and searches again.
      if (PartHit(parcels, true, x, y)) {
        katastr_.set(area);
        return;
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Class records

SULKA_DEFINE_CLASS(TForestModelSelector, kModule) {
  using C = TForestModelSelector;
  b.Object<Tgis_ForestModel, &C::GetForestModel, &C::SetForestModel>("ForestModel").Never();
  // Written through SetFrameClass, so a changed class drops the selection; changing the reference
  // class below does not.
  b.String<&C::GetFrameClassName, &C::SetFrameClassName>("FrameClassName");
  b.String<&C::GetReferenceFrameClassName, &C::SetReferenceFrameClassName>("ReferenceFrameClassName");
  b.Object<Tgis_ForestUnit, &C::GetActualFrame, &C::SetActualFrame>("ActualFrame").Never();
  b.Object<Tgis_ForestUnit, &C::GetActualReferenceFrame, &C::SetActualReferenceFrame>("ActualReferenceFrame")
      .Never();
  b.Object<Tgis_LHC, &C::GetActualLHC, &C::SetActualLHC>("ActualLHC").Never();
  b.Object<Tgis_LS, &C::GetActualLS, &C::SetActualLS>("ActualLS").Never();
  b.Object<Tgis_Oddeleni, &C::GetActualOddeleni, &C::SetActualOddeleni>("ActualOddeleni").Never();
  b.Object<Tgis_Dilec, &C::GetActualDilec, &C::SetActualDilec>("ActualDilec").Never();
  b.Object<Tgis_Porost, &C::GetActualPorost, &C::SetActualPorost>("ActualPorost").Never();
  b.Object<Tgis_PorostniSkupina, &C::GetActualSkupina, &C::SetActualSkupina>("ActualSkupina").Never();
}

SULKA_DEFINE_CLASS(TParcelModelSelector, kModule) {
  using C = TParcelModelSelector;
  b.Object<Tgis_ParcelModel, &C::GetParcelModel, &C::SetParcelModel>("ParcelModel").Never();
  b.Boolean<&C::SelectByParcely, &C::SelectByParcely>("SelectByParcely");
  b.Object<Tgis_Katastr, &C::GetActualKatastr, &C::SetActualKatastr>("ActualKatastr").Never();
  // Writing this one goes through SetOutput and so changes the selector's output. The area, parcel
  // and part properties only replace their stored references.
  b.Object<Tgis_SkupinaParcel, &C::GetActualSkupinaParcel, &C::SetActualSkupinaParcel>("ActualSkupinaParcel")
      .Never();
  b.Object<Tgis_Parcela, &C::GetActualParcela, &C::SetActualParcela>("ActualParcela").Never();
  b.Object<Tgis_ParcelaCast, &C::GetActualParCast, &C::SetActualParCast>("ActualParCast").Never();
}

void RegisterSelectorModule() {
  RegisterElementClass(TForestModelSelector::StaticClass());
  RegisterElementClass(TParcelModelSelector::StaticClass());
}

}  // namespace sulka
