/*
 * Ties user and felling areas to their stand group and publishes the feature classes with their
 * properties. An area stores no pointer to its group: Get_Skupina climbs from the area to the
 * collection holding it and on to that collection's stand group, so Set_Skupina moves an area by
 * changing collections. What a user area answers about stand, parcel group and group name goes
 * through the virtual Get_Skupina, so a felling area only has to name its own kind of collection.
 */
#include "forestmodel/features.h"

#include <cmath>

#include "core/base/numtext.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/owned.h"
#include "geometry/geometryclasses.h"

namespace sulka {

namespace {
constexpr const char* kUnit = "gis_ForestFeatures";

// The stand group holding an area through a collection of the given class.
Tgis_PorostniSkupina* GroupThrough(const TElement* area, const ElementClass& collection) {
  // The second climb starts at the collection, so the area, itself derived from
  // Tgis_PorostniSkupina, is not taken for its own group.
  TElement* c = const_cast<TElement*>(area)->FindOwnerByClass(collection);
  TElement* g = c ? c->FindOwnerByClass(Tgis_PorostniSkupina::StaticClass()) : nullptr;
  return g ? static_cast<Tgis_PorostniSkupina*>(g) : nullptr;
}

// Moves an area between the collections of one kind below stand groups.
void MoveArea(Tgis_UserAreaElement* area, const ElementClass& kind, Tgis_PorostniSkupina* group) {
  // An area already below the given group stays where it is and keeps its place in the order. With
  // a nil group it only leaves its collection.
  TElement* present = area->FindOwnerByClass(kind);
  if (present) {
    TElement* holder = present->FindOwnerByClass(Tgis_PorostniSkupina::StaticClass());
    if (group && holder == group) return;
    // The area leaves the old collection before it joins the new one; held by both, it could go on
    // answering the old group.
    present->AsEntity()->SetElementToRemove(area);
  }
  if (!group) return;
  TElement* found = group->FindElementByClass(kind);
  TEntity* collection = found ? found->AsEntity() : nullptr;
  if (!collection) {
    // Owned keeps the new collection until the group takes it over; the plain pointer is read
    // first, because release empties the holder.
    Owned<TElement> made(kind.Create());
    collection = made->AsEntity();
    group->SetNextElement(made.release());
  }
  collection->SetNextElement(area);
}
}  // namespace

// ---------------------------------------------------------------------------
// Tgis_UserAreaElement

Tgis_PorostniSkupina* Tgis_UserAreaElement::Get_Skupina() const {
  return GroupThrough(this, Tgis_UserCollection::StaticClass());
}
void Tgis_UserAreaElement::Set_Skupina(Tgis_PorostniSkupina* group) {
  MoveArea(this, Tgis_UserCollection::StaticClass(), group);
}
// Overriding this pair is enough to send the inherited Get_Porost, GetSkupinaParcel and
// GetPropertyText through the felling collection.
Tgis_PorostniSkupina* TTEZPlocha::Get_Skupina() const {
  return GroupThrough(this, Tgis_TezbaCollection::StaticClass());
}
void TTEZPlocha::Set_Skupina(Tgis_PorostniSkupina* group) {
  MoveArea(this, Tgis_TezbaCollection::StaticClass(), group);
}

void Tgis_UserAreaElement::SetUserID(int32_t id) {
  // An unchanged number returns early, so that the holding collections do not have to rebuild
  // their look-up indexes for nothing.
  if (userID_ == id) return;
  userID_ = id;
  KeyChanged();
}

std::string Tgis_UserAreaElement::GetName() const { return IntToStr(userID_); }

std::string Tgis_UserAreaElement::GetSkupina() const {
  Tgis_PorostniSkupina* group = Get_Skupina();
  return group ? group->GetSkupina() : std::string();
}

Tgis_Porost* Tgis_UserAreaElement::Get_Porost() const {
  Tgis_PorostniSkupina* group = Get_Skupina();
  return group ? group->Get_Porost() : nullptr;
}

void Tgis_UserAreaElement::Set_Porost(Tgis_Porost* stand) {
  // Putting the area itself among the stand's groups would make it a
  // stand group of the model.
  if (Tgis_PorostniSkupina* group = Get_Skupina()) group->Set_Porost(stand);
}

Tgis_SkupinaParcel* Tgis_UserAreaElement::GetSkupinaParcel() const {
  Tgis_PorostniSkupina* group = Get_Skupina();
  return group ? group->GetSkupinaParcel() : nullptr;
}

// Writes through to the stand group, so the change also shows in whatever else reads that group's
// link; an area in no group drops the write.
void Tgis_UserAreaElement::SetSkupinaParcel(Tgis_SkupinaParcel* parcelGroup) {
  if (Tgis_PorostniSkupina* group = Get_Skupina()) group->SetSkupinaParcel(parcelGroup);
}

std::string Tgis_UserAreaElement::GetPropertyText(std::string_view name) const {
  // The call names Tgis_ForestUnit on purpose: the version of Tgis_PorostniSkupina would ask the
  // stand before the group had its turn.
  std::string own = Tgis_ForestUnit::GetPropertyText(name);
  if (!own.empty()) return own;
  Tgis_PorostniSkupina* group = Get_Skupina();
  return group ? group->GetPropertyText(name) : own;
}

// Zpusob 2 with Nalehavost 1 reads "TEZ 2:1".
std::string TTEZPlocha::GetName() const { return "TEZ " + IntToStr(Zpusob) + ":" + IntToStr(Nalehavost); }

// ---------------------------------------------------------------------------
// Tgis_LT

double Tgis_LT::GetPlocha() const {
  // A ring may run either way, hence the absolute value. A polygon of 20000 square metres answers
  // 20000 here, where a stand group would answer 2.
  TGeometry* g = GetGeometry();
  const auto* area = g ? g->As<TAreaElement>() : nullptr;
  if (!area) return 0;
  const double a = area->GetArea();
  return std::isnan(a) ? 0 : std::fabs(a);
}

// ---------------------------------------------------------------------------
// Class records

SULKA_DEFINE_CLASS(Tgis_UserAreaElement, kUnit) {
  using C = Tgis_UserAreaElement;
  // The area sits in the group's collection; the file keeps it there.
  b.Object<Tgis_PorostniSkupina, &C::Get_Skupina, &C::Set_Skupina>("_Skupina").Never();
  b.Integer<&C::GetUserID, &C::SetUserID>("UserID");
}

SULKA_DEFINE_CLASS(TTEZPlocha, kUnit) {
  using C = TTEZPlocha;
  b.Integer<&C::Zpusob, &C::Zpusob>("Zpusob");
  b.Integer<&C::Nalehavost, &C::Nalehavost>("Nalehavost");
}

SULKA_DEFINE_CLASS(TSRFPlocha, kUnit) {}

SULKA_DEFINE_CLASS(Tgis_LT, kUnit) {
  using C = Tgis_LT;
  // Plocha is computed from the geometry and has no field to take a written value; Vymera is a
  // stored number independent of it.
  b.Float<&C::GetPlocha, &C::IgnoreFloat>("Plocha").Never();
  b.Float<&C::GetVymera, &C::SetVymera>("Vymera");
  b.String<&C::LT, &C::LT>("LT");
  b.String<&C::SLT, &C::SLT>("SLT");
  b.String<&C::LO_CAST, &C::LO_CAST>("LO_CAST");
  b.String<&C::Zmena, &C::Zmena>("Zmena");
  b.String<&C::TVL, &C::TVL>("TVL");
  b.Integer<&C::LES_OBL, &C::LES_OBL>("LES_OBL");
  b.Integer<&C::Udrzba, &C::Udrzba>("Udrzba");
}

SULKA_DEFINE_CLASS(TTEZBod, kUnit) {
  b.Integer<&TTEZBod::Nalehavost, &TTEZBod::Nalehavost>("Nalehavost");
}

SULKA_DEFINE_CLASS(TSRFBod, kUnit) {
  b.Integer<&TSRFBod::VEK_ST, &TSRFBod::VEK_ST>("VEK_ST");
}

void RegisterForestFeatureModule() {
  RegisterElementClass(Tgis_UserAreaElement::StaticClass());
  RegisterElementClass(TTEZPlocha::StaticClass());
  RegisterElementClass(TSRFPlocha::StaticClass());
  RegisterElementClass(Tgis_LT::StaticClass());
  RegisterElementClass(TTEZBod::StaticClass());
  RegisterElementClass(TSRFBod::StaticClass());
}

}  // namespace sulka
