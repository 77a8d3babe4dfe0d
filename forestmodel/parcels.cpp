/*
 * Holds the land register tree and its search, edit and property code: a model holds areas, an
 * area holds one container of parcel groups and one of parcels, and a parcel holds its parts.
 * Groups refer to parcels, or to single parts, through containers of their own, so one element can
 * have several owners at once. The indexed containers look children up by a key made from their
 * numbers, and each change of a number must reach them through KeyChanged. The model adds a
 * current area, group, parcel and part, which its finders move and which limit the next search.
 * The class records at the end publish all this as named properties.
 */
#include "forestmodel/parcels.h"

#include <cmath>
#include <cstdlib>

#include "core/base/numtext.h"
#include "core/base/strutil.h"
#include "core/base/text.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/owned.h"
#include "core/walk/walker.h"
#include "forestmodel/forestunits.h"
#include "forestmodel/owners.h"
#include "geometry/geometryclasses.h"

namespace sulka {

namespace {
constexpr const char* kUnit = "gis_ParcelModel";

// Goes up in two steps, first to the collection of the given class and from there to that
// collection's owner of type T. Naming the collection picks the path: a parcel sits both in its
// area's Tgis_KParcely and in a group's Tgis_Parcely, and each leads to a different owner. Null if
// either step finds nothing.
template <class T>
T* OwnerOf(const TElement* e, const ElementClass& collection) {
  // The cast serves the const getters, since the owner search is called on a non-const element;
  // nothing is changed through it here.
  auto* self = const_cast<TElement*>(e);
  TElement* c = self->FindOwnerByClass(collection);
  return c ? static_cast<T*>(c->FindOwnerByClass(T::StaticClass())) : nullptr;
}

// A whole number, or the default for an empty text or one that is no integer.
int32_t IntOr(std::string_view text, int32_t def) {
  int32_t v = 0;
  // Spaces around the number are trimmed first, so " 12 " gives 12, while "12a" gives the default.
  return TryStrToInt(TrimSpaces(text), v) ? v : def;
}

// "ANO"/"NE" texts: A sets, anything else clears, nothing keeps.
void SetFlagText(bool& flag, const std::string& text) {
  // An empty text means no value was given, so the flag stays as it was. Otherwise the first
  // character alone decides: "ano" gives true, "NE" gives false, and " ANO" gives false because
  // the leading space is not trimmed.
  if (text.empty()) return;
  flag = UpperCase(text.substr(0, 1)) == "A";
}

// Gives 0 for a missing geometry, for one that is no area element and for an area that is not a
// number. The last case matters to Tgis_Parcela::GetPlocha, where one NaN part would turn the
// whole sum into NaN. The sign is dropped, so an area of -250 counts as 250.
double AreaOf(const TGeometry* g) {
  const auto* area = g ? g->As<TAreaElement>() : nullptr;
  if (!area) return 0;
  const double a = area->GetArea();
  return std::isnan(a) ? 0 : std::fabs(a);
}

// The container child of the class, looked up once and remembered.
template <class T>
T* CachedChild(const TEntity* holder, CachedRef<T>& cache) {
  T* c = cache.get();
  // The remembered container counts only while this holder still owns it; one that was moved
  // elsewhere is looked up afresh. A failed lookup stores null, so the next call searches again
  // and finds a container added in the meantime.
  if (c && c->IsOwnedBy(holder)) return c;
  TElement* found = holder->FindElementByClass(T::StaticClass());
  c = found ? static_cast<T*>(found) : nullptr;
  cache.set(c);
  return c;
}

// Replaces the holder's container. The old one is freed with its place in the holder, and a null
// replacement just leaves the holder without one. Assigning the present container changes nothing,
// which matters because it would otherwise be freed and then put back.
template <class T>
void AssignCollection(TEntity* holder, T* old, T* replacement, CachedRef<T>& cache) {
  if (old == replacement) return;
  // The cache is emptied before the old container is freed, so that code running during the free
  // does not get it from the cache.
  cache.set(nullptr);
  if (old) holder->FreeElement(old);
  if (replacement) {
    // A replacement that is already a child must not be entered a second time.
    if (holder->IndexOf(replacement) < 0) holder->SetNextElement(replacement);
    cache.set(replacement);
  }
}

// Finds the holder's container of class T or makes one and hands it to the holder, so repeated
// calls keep using a single container of that class.
template <class T>
T* CreateChild(TEntity* holder) {
  if (T* c = holder->FindElementByClass<T>()) return c;
  auto* c = new T();
  holder->SetNextElement(c);
  return c;
}

// Returns the first part, in child order, that the predicate accepts. With startAfter and an
// element the search begins just behind that element, so passing the last result back in walks
// through all matches; a null element starts at the front. Children of other classes are passed
// over.
template <class Pred>
Tgis_ParcelaCast* ScanParts(const Tgis_Parcela* parcel, TElement* after, bool startAfter, Pred pred) {
  const auto& children = parcel->Children();
  size_t i = 0;
  if (startAfter && after) {
    while (i < children.size() && children[i] != after) ++i;
    // The given element is not a child of this parcel, so there is no place to go on from. Without
    // this test the search would end up beyond the last child.
    if (i == children.size()) return nullptr;
    ++i;
  }
  for (; i < children.size(); ++i) {
    auto* part = children[i] ? children[i]->As<Tgis_ParcelaCast>() : nullptr;
    if (part && pred(part)) return part;
  }
  return nullptr;
}
}  // namespace

// ---------------------------------------------------------------------------
// Tgis_KatastralElement

const ElementClass* Tgis_KatastralElement::GetMultiGeometryClass() const {
  return &TMultiAreaElement::StaticClass();
}

// Adds to the shared count of destroyed model elements before the base class takes the element
// apart; the containers below do the same.
void Tgis_KatastralElement::Destroying() {
  ++ModelDestructionCount();
  TPropertyGeometryElement::Destroying();
}

// The number is a lookup key in the containers, so it must change through here. The new value is
// stored before KeyChanged runs, and an equal value returns early so that no index is given up for
// nothing.
void Tgis_KatastralElement::SetCislo(int32_t v) {
  if (cislo_ == v) return;
  cislo_ = v;
  KeyChanged();
}

// Tells each owning container that looks its children up by number that its index is out of date.
// All owners are walked because an element can be in more than one container. Tgis_Parcely and
// Tgis_ParCasti are left out, as they give their children no key. An element still outside any
// container finds no owner and does nothing.
void Tgis_KatastralElement::KeyChanged() {
  for (int i = 0; i < GetOwnersCount(); ++i) {
    TElement* o = GetOwner(i);
    if (!o) continue;
    if (auto* a = o->As<Tgis_SkupinyParcel>()) a->KeyChanged();
    else if (auto* b = o->As<Tgis_KParcely>()) b->KeyChanged();
    else if (auto* m = o->As<Tgis_ParcelModel>()) m->KeyChanged();
  }
}

std::string Tgis_KatastralElement::GetName() const { return IntToStr(cislo_); }

// The owner that directly holds this element as a child. Tgis_ParcelaCast::GetMajitel ranks the
// owner of the area above it.
Tgis_Majitel* Tgis_KatastralElement::OwnMajitel() const {
  return static_cast<Tgis_Majitel*>(
      const_cast<Tgis_KatastralElement*>(this)->FindOwnerByClass(Tgis_Majitel::StaticClass()));
}

Tgis_Majitel* Tgis_KatastralElement::GetMajitel() const { return OwnMajitel(); }

// Leaves the old owner before joining the new one, since being added to a second owner would not
// by itself end the first link. A null owner just removes the element from its present one.
void Tgis_KatastralElement::MoveToMajitel(Tgis_Majitel* owner) {
  Tgis_Majitel* old = OwnMajitel();
  if (old == owner) return;
  if (old) old->SetElementToRemove(this);
  if (owner) owner->SetNextElement(this);
}

void Tgis_KatastralElement::SetMajitel(Tgis_Majitel* owner) { MoveToMajitel(owner); }

// Without an owner the number reads "0", not an empty text; GetMAJ_KOD answers the same way, while
// the name and address are empty then.
std::string Tgis_KatastralElement::GetVlastnik() const {
  Tgis_Majitel* m = GetMajitel();
  return m ? m->Cislo : "0";
}
int32_t Tgis_KatastralElement::GetMAJ_DRUH() const {
  Tgis_Majitel* m = GetMajitel();
  return m ? m->GetMAJ_DRUH() : 0;
}
std::string Tgis_KatastralElement::GetMAJ_KOD() const {
  Tgis_Majitel* m = GetMajitel();
  return m ? m->GetMAJ_KOD() : "0";
}
std::string Tgis_KatastralElement::GetMAJ_Name() const {
  Tgis_Majitel* m = GetMajitel();
  return m ? m->GetFullName() : std::string();
}
std::string Tgis_KatastralElement::GetMAJ_Adresa() const {
  Tgis_Majitel* m = GetMajitel();
  return m ? m->Adresa : std::string();
}

// ---------------------------------------------------------------------------
// Tgis_Katastr

void Tgis_Katastr::SetSwapCislo(bool) {
  const int32_t c = GetCislo();
  SetCislo(KU_KOD_);
  KU_KOD_ = c;
}

// The getters go through the cache, and the setters pass the getter's result on as the old
// container, so a container that was not yet cached is also found and freed.
Tgis_SkupinyParcel* Tgis_Katastr::GetSkupinyParcel() const { return CachedChild(this, groups_); }
void Tgis_Katastr::SetSkupinyParcel(Tgis_SkupinyParcel* c) { AssignCollection(this, GetSkupinyParcel(), c, groups_); }
Tgis_KParcely* Tgis_Katastr::GetParcely() const { return CachedChild(this, parcels_); }
void Tgis_Katastr::SetParcely(Tgis_KParcely* c) { AssignCollection(this, GetParcely(), c, parcels_); }

void Tgis_Katastr::SetElementToRemove(TElement* e) {
  // A null e is ruled out first, because it would compare equal to an empty cache. Both caches are
  // emptied though only one container leaves; the other is simply looked up again on its next use.
  if (e && (e == groups_.get() || e == parcels_.get())) {
    groups_.set(nullptr);
    parcels_.set(nullptr);
  }
  Tgis_KatastralElement::SetElementToRemove(e);
}

void Tgis_Katastr::SetNextSkupinaParcel(TElement* e) {
  if (!e) return;
  Tgis_SkupinyParcel* c = GetSkupinyParcel();
  if (!c) c = CreateChild<Tgis_SkupinyParcel>(this);
  c->AddElement(e);
}

// The parcel container is made on the first insertion, so an area without parcels has none and its
// readers must cope with null.
void Tgis_Katastr::SetNextParcela(TElement* e) {
  if (!e) return;
  Tgis_KParcely* c = GetParcely();
  if (!c) c = CreateChild<Tgis_KParcely>(this);
  c->AddElement(e);
}

// A missing container and an empty one both count as having no parcels.
bool Tgis_Katastr::NoParcely() const {
  Tgis_KParcely* c = GetParcely();
  return !c || c->GetCount() == 0;
}
bool Tgis_Katastr::NoSkupinyParcel() const {
  Tgis_SkupinyParcel* c = GetSkupinyParcel();
  return !c || c->GetCount() == 0;
}

// Several parcels may share number and subnumber and differ only in KATUZE_KOD_PUV. A negative
// kuPuv accepts the first of them; any other value, 0 included, must match exactly.
Tgis_Parcela* Tgis_Katastr::FindParcela(int32_t parcis, int32_t parpod, int32_t kuPuv) {
  Tgis_KParcely* c = GetParcely();
  if (!c) return nullptr;
  for (TElement* e : c->FindByKey(ParcelKey(parcis, parpod))) {
    // The cast needs no test because Tgis_KParcely::IndexKey gives a key to parcels alone.
    auto* p = static_cast<Tgis_Parcela*>(e);
    if (kuPuv < 0 || p->KATUZE_KOD_PUV == kuPuv) return p;
  }
  return nullptr;
}

// An existing parcel is returned as it is and keeps its group; the group argument applies only to
// a new one.
Tgis_Parcela* Tgis_Katastr::FindOrCreateParcela(int32_t parcis, int32_t parpod, int32_t kuPuv,
                                                Tgis_SkupinaParcel* group) {
  if (Tgis_Parcela* p = FindParcela(parcis, parpod, kuPuv)) return p;
  auto* p = new Tgis_Parcela();
  // Both key numbers are set before the parcel enters the container, so it is indexed under its
  // final key at once.
  p->SetCislo(parcis);
  p->SetPARPOD(parpod);
  // The "any" value -1 is a search term and not a stored one. A parcel made with -1 holds 0 and is
  // found again later with either -1 or 0.
  p->KATUZE_KOD_PUV = kuPuv < 0 ? 0 : kuPuv;
  SetNextParcela(p);
  // A group of another area is ignored, so that a parcel does not end up in one area and in the
  // group of another.
  if (group && group->GetKatastr() == this) p->SetSkupinaParcel(group);
  return p;
}

Tgis_SkupinaParcel* Tgis_Katastr::FindSkupinaParcel(int32_t number) {
  Tgis_SkupinyParcel* c = GetSkupinyParcel();
  if (!c) return nullptr;
  const auto& found = c->FindByKey(number);
  // If several groups carry the number, the first one found under it stands for them all.
  return found.empty() ? nullptr : static_cast<Tgis_SkupinaParcel*>(found.front());
}

Tgis_SkupinaParcel* Tgis_Katastr::FindOrCreateSkupinaParcel(int32_t number) {
  if (Tgis_SkupinaParcel* g = FindSkupinaParcel(number)) return g;
  auto* g = new Tgis_SkupinaParcel();
  g->SetCislo(number);
  SetNextSkupinaParcel(g);
  return g;
}

// An empty comment or "0" stands for the group numbered 0. Other comments are no key, so the
// groups are compared one by one and the first match wins.
Tgis_SkupinaParcel* Tgis_Katastr::FindSkupinaParcelByComment(std::string_view comment) {
  if (comment.empty() || comment == "0") return FindSkupinaParcel(0);
  Tgis_SkupinyParcel* c = GetSkupinyParcel();
  if (!c) return nullptr;
  for (TElement* e : c->Children()) {
    auto* g = e ? e->As<Tgis_SkupinaParcel>() : nullptr;
    if (g && SameTextUpper(g->Comment, comment)) return g;
  }
  return nullptr;
}

Tgis_SkupinaParcel* Tgis_Katastr::FindOrCreateSkupinaParcelByComment(std::string_view comment) {
  // The same special case as in the search, so that the group made here for "" or "0" is the one
  // the search returns later.
  if (comment.empty() || comment == "0") return FindOrCreateSkupinaParcel(0);
  if (Tgis_SkupinaParcel* g = FindSkupinaParcelByComment(comment)) return g;
  auto* g = new Tgis_SkupinaParcel();
  g->Comment = std::string(comment);
  SetNextSkupinaParcel(g);
  // Numbered by its position, unless a group has that number already: the
  // number is the group's key, and two groups under one number would hide
  // the later one from every find.
  Tgis_SkupinyParcel* c = GetSkupinyParcel();
  // The count already includes the new group. With groups 1, 2 and 4 present the new one makes it
  // 4; that number is taken, so the loop moves on and the group gets 5. SetCislo then reports the
  // change to the container that already holds it.
  int32_t number = c ? c->GetCount() : 1;
  while (FindSkupinaParcel(number)) ++number;
  g->SetCislo(number);
  return g;
}

// ---------------------------------------------------------------------------
// Tgis_ParcelaElement

double Tgis_ParcelaElement::GetPlocha() const { return AreaOf(GetGeometry()); }

// Each getter here passes on a value of the parcel's area. Without an area the two code numbers
// are -1, ORP is 0 and the texts are empty.
int32_t Tgis_ParcelaElement::GetKU_KOD() const {
  Tgis_Katastr* k = GetKatastr();
  return k ? k->GetCislo() : -1;
}
int32_t Tgis_ParcelaElement::GetKU_KOD_() const {
  Tgis_Katastr* k = GetKatastr();
  return k ? k->KU_KOD_ : -1;
}
std::string Tgis_ParcelaElement::GetKU_Nazev() const {
  Tgis_Katastr* k = GetKatastr();
  return k ? k->Nazev : std::string();
}
std::string Tgis_ParcelaElement::GetORP_Nazev() const {
  Tgis_Katastr* k = GetKatastr();
  return k ? k->ORP_Nazev : std::string();
}
std::string Tgis_ParcelaElement::GetKraj() const {
  Tgis_Katastr* k = GetKatastr();
  return k ? k->Kraj : std::string();
}
std::string Tgis_ParcelaElement::GetKraj_Nazev() const {
  Tgis_Katastr* k = GetKatastr();
  return k ? k->Kraj_Nazev : std::string();
}
std::string Tgis_ParcelaElement::GetKU_Poznamka() const {
  Tgis_Katastr* k = GetKatastr();
  return k ? k->Poznamka : std::string();
}
int32_t Tgis_ParcelaElement::GetORP() const {
  Tgis_Katastr* k = GetKatastr();
  return k ? k->ORP : 0;
}
Tgis_Majitel* Tgis_ParcelaElement::GetKUMajitel() const {
  Tgis_Katastr* k = GetKatastr();
  return k ? k->GetMajitel() : nullptr;
}

// ---------------------------------------------------------------------------
// Tgis_SkupinaParcel

template <class T>
T* Tgis_SkupinaParcel::Child() const {
  TElement* e = FindElementByClass(T::StaticClass());
  return e ? static_cast<T*>(e) : nullptr;
}

// The area is reached through its container of groups, so a group outside such a container has
// none.
Tgis_Katastr* Tgis_SkupinaParcel::GetKatastr() const {
  return OwnerOf<Tgis_Katastr>(this, Tgis_SkupinyParcel::StaticClass());
}

Tgis_Parcely* Tgis_SkupinaParcel::GetParcely() const { return Child<Tgis_Parcely>(); }
Tgis_ParCasti* Tgis_SkupinaParcel::GetParCasti() const { return Child<Tgis_ParCasti>(); }
TForest_ParcelConnectionEntity* Tgis_SkupinaParcel::GetPorosty() const {
  return Child<TForest_ParcelConnectionEntity>();
}
TForest_ParcelDetailConnectionEntity* Tgis_SkupinaParcel::GetSkupiny() const {
  return Child<TForest_ParcelDetailConnectionEntity>();
}

namespace {
// Does what AssignCollection does for areas, but without a cache, since a group looks its
// containers up on each call.
template <class T>
void ReplaceChild(TEntity* holder, T* old, T* replacement) {
  if (old == replacement) return;
  if (old) holder->FreeElement(old);
  if (replacement && holder->IndexOf(replacement) < 0) holder->SetNextElement(replacement);
}
}  // namespace

void Tgis_SkupinaParcel::SetParcely(Tgis_Parcely* c) { ReplaceChild(this, GetParcely(), c); }
void Tgis_SkupinaParcel::SetParCasti(Tgis_ParCasti* c) { ReplaceChild(this, GetParCasti(), c); }
void Tgis_SkupinaParcel::SetPorosty(TForest_ParcelConnectionEntity* c) { ReplaceChild(this, GetPorosty(), c); }
void Tgis_SkupinaParcel::SetSkupiny(TForest_ParcelDetailConnectionEntity* c) { ReplaceChild(this, GetSkupiny(), c); }

// Makes the container if the group has none yet; a null element returns before that and leaves no
// empty container behind.
void Tgis_SkupinaParcel::SetNextParcela(TElement* e) {
  if (e) CreateChild<Tgis_Parcely>(this)->AddElement(e);
}
void Tgis_SkupinaParcel::SetNextParCast(TElement* e) {
  if (e) CreateChild<Tgis_ParCasti>(this)->AddElement(e);
}
void Tgis_SkupinaParcel::SetNextPorost(TElement* e) {
  if (!e) return;
  auto* c = CreateChild<TForest_ParcelConnectionEntity>(this);
  // An element that is already linked is not entered twice.
  if (c->IndexOf(e) < 0) c->SetNextElement(e);
}
void Tgis_SkupinaParcel::SetNextSkupina(TElement* e) {
  if (!e) return;
  auto* c = CreateChild<TForest_ParcelDetailConnectionEntity>(this);
  if (c->IndexOf(e) < 0) c->SetNextElement(e);
}

// Works as a command: true cuts the links to the forest by freeing both connection containers, and
// false does nothing.
void Tgis_SkupinaParcel::SetDisconnect(bool disconnect) {
  if (!disconnect) return;
  // The stands and stand groups stay in the forest model.
  if (auto* c = GetPorosty()) FreeElement(c);
  if (auto* c = GetSkupiny()) FreeElement(c);
}

bool Tgis_SkupinaParcel::GetNoParcela() const {
  auto* c = GetParcely();
  return !c || c->GetCount() == 0;
}
bool Tgis_SkupinaParcel::GetNoParcast() const {
  auto* c = GetParCasti();
  return !c || c->GetCount() == 0;
}
bool Tgis_SkupinaParcel::GetNoPorosty() const {
  auto* c = GetPorosty();
  return !c || c->GetCount() == 0;
}
bool Tgis_SkupinaParcel::GetNoSkupiny() const {
  auto* c = GetSkupiny();
  return !c || c->GetCount() == 0;
}
bool Tgis_SkupinaParcel::GetForestConnected() const { return !GetNoPorosty() || !GetNoSkupiny(); }

// The Remove methods touch only an existing container; unlike the SetNext methods they do not
// create one.
void Tgis_SkupinaParcel::RemoveParcela(TElement* e) {
  if (auto* c = GetParcely()) c->SetElementToRemove(e);
}
void Tgis_SkupinaParcel::RemoveParCast(TElement* e) {
  if (auto* c = GetParCasti()) c->SetElementToRemove(e);
}
void Tgis_SkupinaParcel::RemovePorost(TElement* e) {
  if (auto* c = GetPorosty()) c->SetElementToRemove(e);
}
void Tgis_SkupinaParcel::RemoveSkupina(TElement* e) {
  if (auto* c = GetSkupiny()) c->SetElementToRemove(e);
}

// Supplies the part from which the group reads its LV, LVC and owner. Parts linked to the group
// directly come first, then the parts of the group's first parcel.
Tgis_ParcelaCast* Tgis_SkupinaParcel::FirstPart() const {
  if (auto* parts = GetParCasti())
    for (TElement* e : parts->Children())
      if (auto* p = e ? e->As<Tgis_ParcelaCast>() : nullptr) return p;
  if (auto* parcels = GetParcely())
    for (TElement* e : parcels->Children())
      if (auto* parcel = e ? e->As<Tgis_Parcela>() : nullptr) {
        for (TElement* c : parcel->Children())
          if (auto* p = c ? c->As<Tgis_ParcelaCast>() : nullptr) return p;
        // Only the first parcel is asked. If it has no part the answer is null, even when a later
        // parcel has some.
        return nullptr;
      }
  return nullptr;
}

int32_t Tgis_SkupinaParcel::GetLV() const {
  Tgis_ParcelaCast* p = FirstPart();
  return p ? p->GetLV() : 0;
}
int32_t Tgis_SkupinaParcel::GetLVc() const {
  Tgis_ParcelaCast* p = FirstPart();
  return p ? p->LVC : 0;
}

// The owner of the whole area outranks the owners of single parts, as it also does in
// Tgis_ParcelaCast::GetMajitel.
Tgis_Majitel* Tgis_SkupinaParcel::GetMajitel() const {
  if (Tgis_Katastr* k = GetKatastr())
    if (Tgis_Majitel* m = k->GetMajitel()) return m;
  Tgis_ParcelaCast* p = FirstPart();
  return p ? p->GetMajitel() : nullptr;
}

// Passes the owner down to each part, both through the group's parcels and through the directly
// linked parts. The child lists are copied first, so a change to a list while the owners move
// cannot upset the loop.
void Tgis_SkupinaParcel::SetMajitel(Tgis_Majitel* owner) {
  if (auto* parcels = GetParcely())
    for (TElement* e : std::vector<TElement*>(parcels->Children()))
      if (auto* p = e ? e->As<Tgis_Parcela>() : nullptr) p->SetMajitel(owner);
  if (auto* parts = GetParCasti())
    for (TElement* e : std::vector<TElement*>(parts->Children()))
      if (auto* p = e ? e->As<Tgis_ParcelaCast>() : nullptr) p->SetMajitel(owner);
}

// Compares everything in the group with the group's own answer, which comes from the area or from
// the first part. A parcel must agree within itself and with that owner. A group without parcels
// and parts counts as uniform.
bool Tgis_SkupinaParcel::GetSameMajitel() const {
  Tgis_Majitel* m = GetMajitel();
  if (auto* parcels = GetParcely())
    for (TElement* e : parcels->Children())
      if (auto* p = e ? e->As<Tgis_Parcela>() : nullptr)
        if (!p->GetSameMajitel() || p->GetMajitel() != m) return false;
  if (auto* parts = GetParCasti())
    for (TElement* e : parts->Children())
      if (auto* p = e ? e->As<Tgis_ParcelaCast>() : nullptr)
        if (p->GetMajitel() != m) return false;
  return true;
}

// ---------------------------------------------------------------------------
// Tgis_Parcela

void Tgis_Parcela::SetPARPOD(int32_t v) {
  if (parpod_ == v) return;
  parpod_ = v;
  KeyChanged();
}

int32_t Tgis_Parcela::GetPARCISAbs() const { return std::abs(GetCislo()); }

// A negative number keeps its sign: -120 with subnumber 3 reads "-120/3". A subnumber of 0 is left
// out, giving "-120".
std::string Tgis_Parcela::GetName() const {
  std::string name = IntToStr(GetCislo());
  if (parpod_ > 0) name += "/" + IntToStr(parpod_);
  return name;
}

// Reverses GetName: "120/3" gives 120 and 3, and "120" gives 120 and 0, so an old subnumber is
// cleared. A half that is no integer becomes 0.
void Tgis_Parcela::SetName(std::string_view name) {
  const size_t slash = name.find('/');
  if (slash == std::string_view::npos) {
    SetCislo(IntOr(name, 0));
    SetPARPOD(0);
    return;
  }
  SetCislo(IntOr(name.substr(0, slash), 0));
  SetPARPOD(IntOr(name.substr(slash + 1), 0));
}

// Packs the sign of the number and PK into one code: 1 and 4 for a negative number, 2 and 5
// otherwise, the larger of each pair with PK set. Tgis_ParcelaCast has its own version, which also
// knows 3, 6 and 7.
int32_t Tgis_Parcela::GetPAR_SKU_KN() const {
  if (GetCislo() < 0) return PK ? 4 : 1;
  return PK ? 5 : 2;
}

// Splits the code again: 1, 4 and 6 make the number negative, and codes above 2 set PK. With
// number 120, code 4 gives -120 and PK true, which reads back as 4. The absolute value is taken
// first so that setting a code twice does not flip the sign.
void Tgis_Parcela::SetPAR_SKU_KN(int32_t v) {
  const int32_t a = std::abs(GetCislo());
  SetCislo(v == 1 || v == 4 || v == 6 ? -a : a);
  PK = v > 2;
}

void Tgis_Parcela::SetParZar_Text(const std::string& v) { SetFlagText(ParZar, v); }
void Tgis_Parcela::SetPUPFL_Text(const std::string& v) { SetFlagText(PUPFL, v); }

Tgis_SkupinaParcel* Tgis_Parcela::GetSkupinaParcel() const {
  return OwnerOf<Tgis_SkupinaParcel>(this, Tgis_Parcely::StaticClass());
}

// Moves the parcel between groups: it leaves the old group's Tgis_Parcely before it enters the new
// one. Its place in the area's container is not touched.
void Tgis_Parcela::SetSkupinaParcel(Tgis_SkupinaParcel* group) {
  Tgis_SkupinaParcel* old = GetSkupinaParcel();
  if (old == group) return;
  if (old) old->RemoveParcela(this);
  if (group) group->SetNextParcela(this);
}

Tgis_Katastr* Tgis_Parcela::GetKatastr() const { return OwnerOf<Tgis_Katastr>(this, Tgis_KParcely::StaticClass()); }

void Tgis_Parcela::SetKatastr(Tgis_Katastr* area) {
  Tgis_Katastr* old = GetKatastr();
  if (old == area) return;
  if (old)
    if (auto* c = old->GetParcely()) c->SetElementToRemove(this);
  if (area) area->SetNextParcela(this);
}

int32_t Tgis_Parcela::GetSKUPAR_CIS() const {
  Tgis_SkupinaParcel* g = GetSkupinaParcel();
  return g ? g->GetCislo() : -1;
}
std::string Tgis_Parcela::GetSKUPAR_Comment() const {
  Tgis_SkupinaParcel* g = GetSkupinaParcel();
  return g ? g->Comment : std::string();
}

// Children of other classes are not counted, so this can be less than GetCount.
int Tgis_Parcela::PartCount() const {
  int n = 0;
  for (TElement* e : Children())
    if (e && e->Is<Tgis_ParcelaCast>()) ++n;
  return n;
}

// The sum of the areas computed from the parts' geometry, in contrast to GetMultiVymera, which
// adds up stored figures.
double Tgis_Parcela::GetPlocha() const {
  double sum = 0;
  for (TElement* e : Children())
    if (auto* p = e ? e->As<Tgis_ParcelaCast>() : nullptr) sum += p->GetPlocha();
  return sum;
}

double Tgis_Parcela::GetMultiVymera() const {
  double sum = 0;
  for (TElement* e : Children())
    if (auto* p = e ? e->As<Tgis_ParcelaCast>() : nullptr) sum += p->Tgis_ParcelaElement::GetVymera();
  return sum;
}

// A parcel takes its owner from its first part, and through that part from the area if the area
// has an owner. Without parts there is none.
Tgis_Majitel* Tgis_Parcela::GetMajitel() const {
  for (TElement* e : Children())
    if (auto* p = e ? e->As<Tgis_ParcelaCast>() : nullptr) return p->GetMajitel();
  return nullptr;
}

void Tgis_Parcela::SetMajitel(Tgis_Majitel* owner) {
  // Works on a copy of the child list, because giving a part to an owner changes its links during
  // the loop.
  for (TElement* e : std::vector<TElement*>(Children()))
    if (auto* p = e ? e->As<Tgis_ParcelaCast>() : nullptr) p->SetMajitel(owner);
}

// True for a parcel with no part or a single one, since there is nothing to differ.
bool Tgis_Parcela::GetSameMajitel() const {
  Tgis_Majitel* first = nullptr;
  for (TElement* e : Children()) {
    auto* p = e ? e->As<Tgis_ParcelaCast>() : nullptr;
    if (!p) continue;
    Tgis_Majitel* m = p->GetMajitel();
    if (!first) first = m;
    else if (m != first) return false;
  }
  return true;
}

// The new part becomes a child of the parcel at once, and the returned pointer is for filling it
// in; the parcel holds it.
Tgis_ParcelaCast* Tgis_Parcela::NewParCast() {
  auto* p = new Tgis_ParcelaCast();
  SetNextElement(p);
  return p;
}

// Where parts overlap, the first one in child order is returned.
Tgis_ParcelaCast* Tgis_Parcela::FindParCastAt(double x, double y) {
  return ScanParts(this, nullptr, false, [&](Tgis_ParcelaCast* p) { return p->IsHit(x, y, 0); });
}

// Call with null for the first match and then with each result for the next. With parts 45/1, 45/2
// and 45/1, a search for 45/1 returns the first, then the third, then null. The flag gp is
// compared only if checkGP is true.
Tgis_ParcelaCast* Tgis_Parcela::FindNextParCastPK(TElement* after, int32_t pkcis, int32_t pkpod, bool gp,
                                                  bool checkGP) {
  return ScanParts(this, after, true, [&](Tgis_ParcelaCast* p) {
    return p->PKCIS == pkcis && p->PKPOD == pkpod && (!checkGP || p->GP == gp);
  });
}
Tgis_ParcelaCast* Tgis_Parcela::FindNextParCastPKDil(TElement* after, int32_t pkcis, int32_t pkpod, int32_t pkDil,
                                                     bool gp, bool checkGP) {
  return ScanParts(this, after, true, [&](Tgis_ParcelaCast* p) {
    return p->PKCIS == pkcis && p->PKPOD == pkpod && p->PK_Dil == pkDil && (!checkGP || p->GP == gp);
  });
}
Tgis_ParcelaCast* Tgis_Parcela::FindNextParCastByPKDil(TElement* after, int32_t pkDil, bool gp, bool checkGP) {
  return ScanParts(this, after, true,
                   [&](Tgis_ParcelaCast* p) { return p->PK_Dil == pkDil && (!checkGP || p->GP == gp); });
}
// The plain finders are the Next versions started with null, so both follow the same matching
// rules.
Tgis_ParcelaCast* Tgis_Parcela::FindParCastPK(int32_t pkcis, int32_t pkpod, bool gp, bool checkGP) {
  return FindNextParCastPK(nullptr, pkcis, pkpod, gp, checkGP);
}
Tgis_ParcelaCast* Tgis_Parcela::FindParCastPKDil(int32_t pkcis, int32_t pkpod, int32_t pkDil, bool gp,
                                                 bool checkGP) {
  return FindNextParCastPKDil(nullptr, pkcis, pkpod, pkDil, gp, checkGP);
}
Tgis_ParcelaCast* Tgis_Parcela::FindParCastByPKDil(int32_t pkDil, bool gp, bool checkGP) {
  return FindNextParCastByPKDil(nullptr, pkDil, gp, checkGP);
}

// ---------------------------------------------------------------------------
// Tgis_ParcelaCast

Tgis_Parcela* Tgis_ParcelaCast::GetParcela() const {
  return static_cast<Tgis_Parcela*>(
      const_cast<Tgis_ParcelaCast*>(this)->FindOwnerByClass(Tgis_Parcela::StaticClass()));
}

// The part leaves its old parcel before it joins the new one; with null it is just taken out.
void Tgis_ParcelaCast::SetParcela(Tgis_Parcela* parcel) {
  Tgis_Parcela* old = GetParcela();
  if (old == parcel) return;
  if (old) old->SetElementToRemove(this);
  if (parcel) parcel->SetNextElement(this);
}

int32_t Tgis_ParcelaCast::GetPARCIS() const {
  Tgis_Parcela* p = GetParcela();
  return p ? p->GetCislo() : 0;
}
// Number, subnumber, LV and the like belong to the parcel, so setting them through one part
// changes them for all its sister parts. A part without a parcel ignores the assignment and reads
// 0 or false.
void Tgis_ParcelaCast::SetPARCIS(int32_t v) {
  if (Tgis_Parcela* p = GetParcela()) p->SetCislo(v);
}
int32_t Tgis_ParcelaCast::GetPARPOD() const {
  Tgis_Parcela* p = GetParcela();
  return p ? p->GetPARPOD() : 0;
}
void Tgis_ParcelaCast::SetPARPOD(int32_t v) {
  if (Tgis_Parcela* p = GetParcela()) p->SetPARPOD(v);
}
int32_t Tgis_ParcelaCast::GetLV() const {
  Tgis_Parcela* p = GetParcela();
  return p ? p->LV : 0;
}
void Tgis_ParcelaCast::SetLV(int32_t v) {
  if (Tgis_Parcela* p = GetParcela()) p->LV = v;
}
int32_t Tgis_ParcelaCast::GetKultura() const {
  Tgis_Parcela* p = GetParcela();
  return p ? p->Kultura : 0;
}
void Tgis_ParcelaCast::SetKultura(int32_t v) {
  if (Tgis_Parcela* p = GetParcela()) p->Kultura = v;
}
bool Tgis_ParcelaCast::GetPUPFL() const {
  Tgis_Parcela* p = GetParcela();
  return p ? p->PUPFL : false;
}
void Tgis_ParcelaCast::SetPUPFL(bool v) {
  if (Tgis_Parcela* p = GetParcela()) p->PUPFL = v;
}
std::string Tgis_ParcelaCast::GetPUPFL_Text() const { return GetPUPFL() ? "ANO" : "NE"; }
void Tgis_ParcelaCast::SetPUPFL_Text(const std::string& v) {
  if (Tgis_Parcela* p = GetParcela()) p->SetPUPFL_Text(v);
}
int32_t Tgis_ParcelaCast::GetPARCISAbs() const {
  Tgis_Parcela* p = GetParcela();
  return p ? p->GetPARCISAbs() : 0;
}
int32_t Tgis_ParcelaCast::GetKATUZE_KOD_PUV() const {
  Tgis_Parcela* p = GetParcela();
  return p ? p->KATUZE_KOD_PUV : 0;
}
double Tgis_ParcelaCast::GetPAR_Vymera() const {
  Tgis_Parcela* p = GetParcela();
  return p ? p->GetVymera() : 0;
}
void Tgis_ParcelaCast::SetPAR_Vymera(double v) {
  if (Tgis_Parcela* p = GetParcela()) p->SetVymera(v);
}
void Tgis_ParcelaCast::SetPK(bool v) {
  if (Tgis_Parcela* p = GetParcela()) p->PK = v;
}

// NEP outranks everything and gives 3. Otherwise the base is 1 for a negative parcel number and 2
// for others, plus 5 with GP or plus 3 with PK, and GP wins if both are set. A negative number
// thus gives 1, 4 or 6, and others give 2, 5 or 7.
int32_t Tgis_ParcelaCast::GetPAR_SKU_KN() const {
  if (NEP) return 3;
  const int32_t base = GetPARCIS() < 0 ? 1 : 2;
  if (GP) return base + 5;
  if (GetPK()) return base + 3;
  return base;
}

// Takes GP from the code and leaves sign and PK to the parcel. Code 6 on parcel 120 sets GP, turns
// the number into -120 and sets PK; reading back gives base 1 plus 5, which is 6. Because the
// parcel is changed, its other parts are affected too.
void Tgis_ParcelaCast::SetPAR_SKU_KN(int32_t v) {
  GP = v > 5;
  if (v == 3) NEP = true;
  if (Tgis_Parcela* p = GetParcela()) p->SetPAR_SKU_KN(v);
}

void Tgis_ParcelaCast::SetParZar_Text(const std::string& v) { SetFlagText(ParZar, v); }
void Tgis_ParcelaCast::SetPUPFLc_Text(const std::string& v) { SetFlagText(PUPFLc, v); }
void Tgis_ParcelaCast::SetGP_Text(const std::string& v) { SetFlagText(GP, v); }
void Tgis_ParcelaCast::SetNEP_TEXT(const std::string& v) { SetFlagText(NEP, v); }

std::string Tgis_ParcelaCast::GetParName() const {
  Tgis_Parcela* p = GetParcela();
  return p ? p->GetName() : "?";
}
// Like the parcel's name but without the minus sign; "?" stands for a part without a parcel.
std::string Tgis_ParcelaCast::GetParNameAbs() const {
  Tgis_Parcela* p = GetParcela();
  if (!p) return "?";
  std::string name = IntToStr(p->GetPARCISAbs());
  if (p->GetPARPOD() > 0) name += "/" + IntToStr(p->GetPARPOD());
  return name;
}
// The short form for a row that repeats the main number: 120/3 becomes "../3", while 120 without a
// subnumber stays "120".
std::string Tgis_ParcelaCast::GetParNameAbsDTTO() const {
  Tgis_Parcela* p = GetParcela();
  if (!p) return "?";
  return p->GetPARPOD() > 0 ? "../" + IntToStr(p->GetPARPOD()) : IntToStr(p->GetPARCISAbs());
}
std::string Tgis_ParcelaCast::GetPKName() const {
  std::string name = IntToStr(PKCIS);
  if (PKPOD > 0) name += "/" + IntToStr(PKPOD);
  return name;
}
void Tgis_ParcelaCast::SetPKName(const std::string& v) {
  const size_t slash = v.find('/');
  // Without a slash the find result is npos, and substr then takes the whole text. "45/2" gives 45
  // and 2, while "45" gives 45 and resets the subnumber to 0.
  PKCIS = IntOr(std::string_view(v).substr(0, slash), 0);
  PKPOD = slash == std::string::npos ? 0 : IntOr(std::string_view(v).substr(slash + 1), 0);
}
std::string Tgis_ParcelaCast::GetPKNameDtto() const {
  return PKPOD > 0 ? "../" + IntToStr(PKPOD) : IntToStr(PKCIS);
}

// The part's place among its parcel's parts, counted from 1 and skipping children of other
// classes. It is worked out from the child order on each call, so moving or removing a sister part
// changes it. Without a parcel it is 0.
int32_t Tgis_ParcelaCast::GetPARCAST() const {
  Tgis_Parcela* p = GetParcela();
  if (!p) return 0;
  int32_t n = 0;
  for (TElement* e : p->Children()) {
    if (!e || !e->Is<Tgis_ParcelaCast>()) continue;
    ++n;
    if (e == this) return n;
  }
  return 0;
}

// The position is added only if the parcel has more than one child: the second part of 120/3 reads
// "120/3.2", and a single part just "120/3".
std::string Tgis_ParcelaCast::GetName() const {
  Tgis_Parcela* p = GetParcela();
  if (!p) return "?";
  std::string name = p->GetName();
  if (p->GetCount() > 1) name += "." + IntToStr(GetPARCAST());
  return name;
}

// Cuts off the position and renames the parcel, and with it all its parts: "120/3.2" sets 120/3.
// The part's place is not changed by this.
void Tgis_ParcelaCast::SetName(std::string_view name) {
  if (Tgis_Parcela* p = GetParcela()) p->SetName(name.substr(0, name.find('.')));
}

Tgis_SkupinaParcel* Tgis_ParcelaCast::OwnSkupinaParcel() const {
  return OwnerOf<Tgis_SkupinaParcel>(this, Tgis_ParCasti::StaticClass());
}

// A part's own link to a group goes before the link of its parcel. SetSkupinaParcel below keeps
// the links in a form that this order reads correctly.
Tgis_SkupinaParcel* Tgis_ParcelaCast::GetSkupinaParcel() const {
  if (Tgis_SkupinaParcel* own = OwnSkupinaParcel()) return own;
  Tgis_Parcela* p = GetParcela();
  return p ? p->GetSkupinaParcel() : nullptr;
}

// Keeps one of two states: the parcel is linked to a group and its parts have no links of their
// own, or the parts are linked one by one and the parcel is not. Example: parcel in group 5 with
// parts a, b and c, and b goes to 7. Then b is linked to 7, a and c get links to 5, and the parcel
// leaves 5. Once a and c follow to 7, the parcel itself is linked to 7 and the three single links
// go.
void Tgis_ParcelaCast::SetSkupinaParcel(Tgis_SkupinaParcel* group) {
  Tgis_Parcela* parcel = GetParcela();
  if (!parcel || GetSkupinaParcel() == group) return;
  // The parts are collected up front, since the links are changed while they are walked several
  // times.
  std::vector<Tgis_ParcelaCast*> parts;
  for (TElement* e : parcel->Children())
    if (auto* p = e ? e->As<Tgis_ParcelaCast>() : nullptr) parts.push_back(p);
  auto dropOwnLink = [](Tgis_ParcelaCast* p) {
    if (Tgis_SkupinaParcel* own = p->OwnSkupinaParcel()) own->RemoveParCast(p);
  };
  // A sole part moves with its parcel, so no single link is needed.
  if (parts.size() <= 1) {
    dropOwnLink(this);
    parcel->SetSkupinaParcel(group);
    return;
  }
  // Must be read before the parcel is unlinked further down, because the sister parts inherit this
  // group.
  Tgis_SkupinaParcel* parcelGroup = parcel->GetSkupinaParcel();
  dropOwnLink(this);
  if (group) group->SetNextParCast(this);
  // Sister parts that relied on the parcel's link get one of their own, so they keep their group
  // when the parcel leaves it. Parts that already had a link keep that one.
  for (Tgis_ParcelaCast* p : parts)
    if (p != this && !p->OwnSkupinaParcel() && parcelGroup) parcelGroup->SetNextParCast(p);
  bool allInGroup = true;
  for (Tgis_ParcelaCast* p : parts)
    if (p->OwnSkupinaParcel() != group) allInGroup = false;
  if (allInGroup) {
    // All parts have ended up in the same group, so one link on the parcel replaces the single
    // ones. For a null group this means no part has a link and the parcel gets none either.
    parcel->SetSkupinaParcel(group);
    for (Tgis_ParcelaCast* p : parts) dropOwnLink(p);
  } else {
    parcel->SetSkupinaParcel(nullptr);
  }
}

Tgis_Katastr* Tgis_ParcelaCast::GetKatastr() const {
  Tgis_Parcela* p = GetParcela();
  return p ? p->GetKatastr() : nullptr;
}
void Tgis_ParcelaCast::SetKatastr(Tgis_Katastr* area) {
  if (Tgis_Parcela* p = GetParcela()) p->SetKatastr(area);
}
int32_t Tgis_ParcelaCast::GetSKUPAR_CIS() const {
  Tgis_SkupinaParcel* g = GetSkupinaParcel();
  return g ? g->GetCislo() : -1;
}
std::string Tgis_ParcelaCast::GetSKUPAR_Comment() const {
  Tgis_SkupinaParcel* g = GetSkupinaParcel();
  return g ? g->Comment : std::string();
}
bool Tgis_ParcelaCast::GetMultiparcela() const {
  Tgis_Parcela* p = GetParcela();
  return p ? p->GetMultiparcela() : false;
}
double Tgis_ParcelaCast::GetMultiVymera() const {
  Tgis_Parcela* p = GetParcela();
  return p ? p->GetMultiVymera() : 0;
}

// An owner set on the area holds for all its parts and hides their own; the part's own owner is
// used only if the area has none.
Tgis_Majitel* Tgis_ParcelaCast::GetMajitel() const {
  if (Tgis_Katastr* k = GetKatastr())
    if (Tgis_Majitel* m = k->GetMajitel()) return m;
  return OwnMajitel();
}

// ---------------------------------------------------------------------------
// Indexed containers

#define SULKA_INDEXED_CONTAINER_BODY(Cls, Base)            \
  void Cls::SetNextElement(TElement* e) {                  \
    const size_t before = children_.size();                \
    Base::SetNextElement(e);                               \
    if (children_.size() != before + 1) return KeyChanged(); \
    index_.Appended(e);                                    \
  }                                                        \
  void Cls::InsertElement(int index, TElement* e) {        \
    Base::InsertElement(index, e);                         \
    KeyChanged();                                          \
  }                                                        \
  void Cls::PutElement(int index, TElement* e) {           \
    Base::PutElement(index, e);                            \
    KeyChanged();                                          \
  }                                                        \
  void Cls::SetElementToRemove(TElement* e) {              \
    Base::SetElementToRemove(e);                           \
    KeyChanged();                                          \
  }                                                        \
  void Cls::DeleteElement(int index) {                     \
    Base::DeleteElement(index);                            \
    KeyChanged();                                          \
  }                                                        \
  void Cls::FreeElement(TElement* e) {                     \
    KeyChanged();                                          \
    Base::FreeElement(e);                                  \
    KeyChanged();                                          \
  }                                                        \
  void Cls::KeyChanged() { index_.Stale(); }               \
  void Cls::Destroying() {                                 \
    ++ModelDestructionCount();                             \
    Base::Destroying();                                    \
  }

// In these bodies, appending a child tells the index about just that child, provided the child
// list grew by exactly one; any other outcome, and each insert, replacement or removal, marks the
// whole index as out of date. FreeElement does so before and after the base call, so that neither
// the old index nor one built during the free is used afterwards.
SULKA_INDEXED_CONTAINER_BODY(Tgis_SkupinyParcel, TAreaCollection)
SULKA_INDEXED_CONTAINER_BODY(Tgis_KParcely, TAreaCollection)
SULKA_INDEXED_CONTAINER_BODY(Tgis_Parcely, TAreaCollection)
SULKA_INDEXED_CONTAINER_BODY(Tgis_ParCasti, TAreaCollection)
SULKA_INDEXED_CONTAINER_BODY(Tgis_ParcelModel, TRectEntity)

#undef SULKA_INDEXED_CONTAINER_BODY

bool Tgis_SkupinyParcel::IndexKey(TElement* e, int64_t& key) {
  // Returning false means the child gets no key and stays out of the lookup. That is what lets the
  // finders cast the results without testing them. The element must not be null, as it is used
  // unchecked.
  auto* g = e->As<Tgis_SkupinaParcel>();
  if (!g) return false;
  key = g->GetCislo();
  return true;
}
bool Tgis_KParcely::IndexKey(TElement* e, int64_t& key) {
  auto* p = e->As<Tgis_Parcela>();
  if (!p) return false;
  // KATUZE_KOD_PUV is not part of the key, which is why Tgis_Katastr::FindParcela still has to
  // filter by it.
  key = ParcelKey(p->GetCislo(), p->GetPARPOD());
  return true;
}
// Groups look nothing up among these; no key.
bool Tgis_Parcely::IndexKey(TElement*, int64_t&) { return false; }
bool Tgis_ParCasti::IndexKey(TElement*, int64_t&) { return false; }
bool Tgis_ParcelModel::IndexKey(TElement* e, int64_t& key) {
  auto* k = e->As<Tgis_Katastr>();
  if (!k) return false;
  key = k->GetCislo();
  return true;
}

// ---------------------------------------------------------------------------
// Tgis_ParcelModel

void Tgis_ParcelModel::SetActualKatastr(Tgis_Katastr* e) {
  // Setting a current element clears all levels below it: a new area drops the current group,
  // parcel and part. Callers that set several levels must therefore go from the area downwards.
  // The reset happens even if the same element is set again.
  actualKatastr_.set(e);
  SetActualSkupinaParcel(nullptr);
}
void Tgis_ParcelModel::SetActualSkupinaParcel(Tgis_SkupinaParcel* e) {
  actualSkupina_.set(e);
  SetActualParcela(nullptr);
}
void Tgis_ParcelModel::SetActualParcela(Tgis_Parcela* e) {
  actualParcela_.set(e);
  SetActualParCast(nullptr);
}
void Tgis_ParcelModel::SetActualParCast(Tgis_ParcelaCast* e) { actualParCast_.set(e); }

int32_t Tgis_ParcelModel::GetKatastr_Cislo() const {
  Tgis_Katastr* k = GetActualKatastr();
  return k ? k->GetCislo() : -1;
}
// Assigning the number selects an area; with AutoCreate an unknown one is made, without it the
// current area becomes null.
void Tgis_ParcelModel::SetKatastr_Cislo(int32_t v) {
  AutoCreate ? (void)FindOrCreateKatastr(v) : (void)FindKatastr(v);
}
int32_t Tgis_ParcelModel::GetSkupinaParcel_Cislo() const {
  Tgis_SkupinaParcel* g = GetActualSkupinaParcel();
  return g ? g->GetCislo() : -1;
}
void Tgis_ParcelModel::SetSkupinaParcel_Cislo(int32_t v) {
  AutoCreate ? (void)FindOrCreateSkupinaParcel(v) : (void)FindSkupinaParcel(v);
}
std::string Tgis_ParcelModel::GetSkupinaParcel_Comment() const {
  Tgis_SkupinaParcel* g = GetActualSkupinaParcel();
  return g ? g->Comment : std::string();
}
void Tgis_ParcelModel::SetSkupinaParcel_Comment(const std::string& v) { FindSkupinaParcelByComment(v); }

// Writes the subnumber even if it is 0, as in "120/0", unlike the parcel's name.
std::string Tgis_ParcelModel::GetParcela_CisloPodlomeni() const {
  Tgis_Parcela* p = GetActualParcela();
  return p ? IntToStr(p->GetCislo()) + "/" + IntToStr(p->GetPARPOD()) : std::string();
}

// Takes the form number/subnumber\kuPuv, where the last two are optional. "120/3\7" gives 120, 3
// and 7; "120/3" gives 120, 3 and -1, which matches any kuPuv; "120" gives 120, 0 and -1. A
// backslash has a meaning only after a slash.
void ParseParcelNumber(std::string_view text, int32_t& parcis, int32_t& parpod, int32_t& kuPuv) {
  parcis = 0;
  parpod = 0;
  kuPuv = -1;
  const size_t slash = text.find('/');
  parcis = IntOr(text.substr(0, slash), 0);
  if (slash == std::string_view::npos) return;
  const std::string_view rest = text.substr(slash + 1);
  const size_t back = rest.find('\\');
  parpod = IntOr(rest.substr(0, back), 0);
  if (back != std::string_view::npos) kuPuv = IntOr(rest.substr(back + 1), -1);
}

void Tgis_ParcelModel::SetParcela_CisloPodlomeni(const std::string& v) {
  int32_t parcis = 0, parpod = 0, kuPuv = -1;
  ParseParcelNumber(v, parcis, parpod, kuPuv);
  AutoCreate ? (void)FindOrCreateParcela(parcis, parpod, kuPuv) : (void)FindParcela(parcis, parpod, kuPuv);
}

std::string Tgis_ParcelModel::GetParCastPK_CisloPodlomeni() const {
  Tgis_ParcelaCast* p = GetActualParCast();
  return p ? IntToStr(p->PKCIS) + "/" + IntToStr(p->PKPOD) : std::string();
}
void Tgis_ParcelModel::SetParCastPK_CisloPodlomeni(const std::string& v) {
  const size_t slash = v.find('/');
  const int32_t pkcis = IntOr(std::string_view(v).substr(0, slash), 0);
  const int32_t pkpod = slash == std::string::npos ? 0 : IntOr(std::string_view(v).substr(slash + 1), 0);
  // With checkGP false the gp argument plays no part, so parts match whatever their GP is.
  FindParCastPK(pkcis, pkpod, false, false);
}

// If the current area already has the number it is returned and the current group, parcel and part
// stay. Any other search sets the current area anew, which clears those levels, and an unknown
// number leaves no current area at all.
Tgis_Katastr* Tgis_ParcelModel::FindKatastr(int32_t number) {
  Tgis_Katastr* cur = GetActualKatastr();
  if (cur && cur->GetCislo() == number) return cur;
  const auto& found = FindByKey(number);
  auto* k = found.empty() ? nullptr : static_cast<Tgis_Katastr*>(found.front());
  SetActualKatastr(k);
  return k;
}

Tgis_Katastr* Tgis_ParcelModel::FindOrCreateKatastr(int32_t number) {
  if (Tgis_Katastr* k = FindKatastr(number)) return k;
  auto* k = new Tgis_Katastr();
  // Numbered before it is added, so the model indexes it under its final number.
  k->SetCislo(number);
  SetNextElement(k);
  SetActualKatastr(k);
  return k;
}

// Searches inside the current area only. Without an area nothing is found, and a failed search
// clears the current group and what lies below it.
Tgis_SkupinaParcel* Tgis_ParcelModel::FindSkupinaParcel(int32_t number) {
  Tgis_SkupinaParcel* cur = GetActualSkupinaParcel();
  if (cur && cur->GetCislo() == number) return cur;
  Tgis_Katastr* k = GetActualKatastr();
  if (!k) return nullptr;
  Tgis_SkupinaParcel* g = k->FindSkupinaParcel(number);
  SetActualSkupinaParcel(g);
  return g;
}

Tgis_SkupinaParcel* Tgis_ParcelModel::FindOrCreateSkupinaParcel(int32_t number) {
  Tgis_Katastr* k = GetActualKatastr();
  if (!k) return nullptr;
  Tgis_SkupinaParcel* cur = GetActualSkupinaParcel();
  // The early return keeps the current parcel and part, which setting the same group again would
  // clear.
  if (cur && cur->GetCislo() == number) return cur;
  Tgis_SkupinaParcel* g = k->FindOrCreateSkupinaParcel(number);
  SetActualSkupinaParcel(g);
  return g;
}

Tgis_SkupinaParcel* Tgis_ParcelModel::FindSkupinaParcelByComment(std::string_view comment) {
  Tgis_Katastr* k = GetActualKatastr();
  if (!k) return nullptr;
  Tgis_SkupinaParcel* g = k->FindSkupinaParcelByComment(comment);
  SetActualSkupinaParcel(g);
  return g;
}

Tgis_SkupinaParcel* Tgis_ParcelModel::FindOrCreateSkupinaParcelByComment(std::string_view comment) {
  Tgis_Katastr* k = GetActualKatastr();
  if (!k) return nullptr;
  Tgis_SkupinaParcel* g = k->FindOrCreateSkupinaParcelByComment(comment);
  SetActualSkupinaParcel(g);
  return g;
}

// A current parcel that fits is returned without a search, and the levels below it stay. Otherwise
// the current area is searched and the current group follows the parcel found.
Tgis_Parcela* Tgis_ParcelModel::FindParcela(int32_t parcis, int32_t parpod, int32_t kuPuv) {
  Tgis_Parcela* cur = GetActualParcela();
  if (cur && cur->GetCislo() == parcis && cur->GetPARPOD() == parpod && (kuPuv < 0 || cur->KATUZE_KOD_PUV == kuPuv))
    return cur;
  Tgis_Katastr* k = GetActualKatastr();
  if (!k) return nullptr;
  Tgis_Parcela* p = k->FindParcela(parcis, parpod, kuPuv);
  // The group has to be set first, because setting it clears the current parcel; the other way
  // round the parcel just found would be lost.
  SetActualSkupinaParcel(p ? p->GetSkupinaParcel() : nullptr);
  SetActualParcela(p);
  return p;
}

Tgis_Parcela* Tgis_ParcelModel::FindOrCreateParcela(int32_t parcis, int32_t parpod, int32_t kuPuv) {
  Tgis_Katastr* k = GetActualKatastr();
  if (!k) return nullptr;
  // A new parcel joins the current group; the area ignores that group if it is not one of its own.
  Tgis_Parcela* p = k->FindOrCreateParcela(parcis, parpod, kuPuv, GetActualSkupinaParcel());
  SetActualParcela(p);
  return p;
}

// Needs a current parcel and returns null without one, leaving the current part as it was.
Tgis_ParcelaCast* Tgis_ParcelModel::NewParCast() {
  Tgis_Parcela* p = GetActualParcela();
  if (!p) return nullptr;
  Tgis_ParcelaCast* part = p->NewParCast();
  SetActualParCast(part);
  return part;
}

// Looks among the parts of the current parcel. If there is no parcel or no match, the current part
// becomes null and does not stay on an earlier result.
Tgis_ParcelaCast* Tgis_ParcelModel::FindParCastPK(int32_t pkcis, int32_t pkpod, bool gp, bool checkGP) {
  Tgis_Parcela* p = GetActualParcela();
  Tgis_ParcelaCast* part = p ? p->FindParCastPK(pkcis, pkpod, gp, checkGP) : nullptr;
  SetActualParCast(part);
  return part;
}
Tgis_ParcelaCast* Tgis_ParcelModel::FindParCastPKDil(int32_t pkcis, int32_t pkpod, int32_t pkDil, bool gp,
                                                     bool checkGP) {
  Tgis_Parcela* p = GetActualParcela();
  Tgis_ParcelaCast* part = p ? p->FindParCastPKDil(pkcis, pkpod, pkDil, gp, checkGP) : nullptr;
  SetActualParCast(part);
  return part;
}
Tgis_ParcelaCast* Tgis_ParcelModel::FindParCastByPKDil(int32_t pkDil, bool gp, bool checkGP) {
  Tgis_Parcela* p = GetActualParcela();
  Tgis_ParcelaCast* part = p ? p->FindParCastByPKDil(pkDil, gp, checkGP) : nullptr;
  SetActualParCast(part);
  return part;
}

namespace {
// Fewer than two children need no sorting, and a null container is skipped, so callers can pass a
// getter's result straight in.
template <class Sorter>
void SortBy(TEntity* container, const char* first, const char* second = nullptr) {
  if (!container || container->GetCount() < 2) return;
  Owned<Sorter> sorter(new Sorter());
  sorter->PropertyName = first;
  if (second) sorter->PropertyName1 = second;
  sorter->SetInput(container);
  sorter->DoIt();
  // The container is taken off the sorter again before the sorter goes at the end of the scope, so
  // the container does not stay tied to it.
  sorter->SetInput(nullptr);
}

// Returns a separate list of the areas, skipping null and other children, so callers can change
// the model's child list while they walk it.
std::vector<Tgis_Katastr*> Areas(const TEntity& model) {
  std::vector<Tgis_Katastr*> out;
  for (TElement* e : model.Children())
    if (auto* k = e ? e->As<Tgis_Katastr>() : nullptr) out.push_back(k);
  return out;
}

// A null container gives an empty list, which spares the callers a test.
template <class T>
std::vector<T*> Members(const TEntity* c) {
  std::vector<T*> out;
  if (c)
    for (TElement* e : c->Children())
      if (auto* t = e ? e->As<T>() : nullptr) out.push_back(t);
  return out;
}
}  // namespace

// Runs as a command whatever the argument is. It sorts the areas, then in each area the parcels
// and groups, and in each group its parcels and parts. The children inside a parcel are not
// sorted, so the positions from GetPARCAST stay the same.
void Tgis_ParcelModel::SetSort(bool) {
  SortBy<TSortElementsByInteger>(this, "Name");
  for (Tgis_Katastr* k : Areas(*this)) {
    SortBy<TSortElementsBy2Integers>(k->GetParcely(), "Parcis", "Parpod");
    SortBy<TSortElementsByInteger>(k->GetSkupinyParcel(), "Name");
    for (auto* g : Members<Tgis_SkupinaParcel>(k->GetSkupinyParcel())) {
      SortBy<TSortElementsBy2Integers>(g->GetParcely(), "Parcis", "Parpod");
      SortBy<TSortElementsBy2Integers>(g->GetParCasti(), "Parcis", "Parpod");
    }
  }
}

void Tgis_ParcelModel::SetUpdateAll(bool) {
  // Boxes are only extended here; the model's own box stays.
  for (Tgis_Katastr* k : Areas(*this)) {
    // Works from the inside out, because each level takes its box from its children: parcels
    // before their container, containers before their group, and groups and parcels before the
    // area. An outer box extended too early would miss what the inner ones gain.
    for (auto* g : Members<Tgis_SkupinaParcel>(k->GetSkupinyParcel())) {
      for (auto* p : Members<Tgis_Parcela>(g->GetParcely())) p->ExtendByChildren();
      if (auto* c = g->GetParcely()) c->ExtendByChildren();
      if (auto* c = g->GetParCasti()) c->ExtendByChildren();
      g->ExtendByChildren();
    }
    if (auto* c = k->GetSkupinyParcel()) c->ExtendByChildren();
    for (auto* p : Members<Tgis_Parcela>(k->GetParcely())) p->ExtendByChildren();
    if (auto* c = k->GetParcely()) c->ExtendByChildren();
    k->ExtendByChildren();
  }
}

// False does nothing; true cuts the forest links of all groups in all areas.
void Tgis_ParcelModel::SetDisconnect(bool disconnect) {
  if (!disconnect) return;
  for (Tgis_Katastr* k : Areas(*this))
    for (auto* g : Members<Tgis_SkupinaParcel>(k->GetSkupinyParcel())) g->SetDisconnect(true);
}

void Tgis_ParcelModel::FreeAll() {
  // Clears the current area and through it the three levels below, so no current reference points
  // into the tree while it is freed. The index is given up before and after, as in FreeElement.
  SetActualKatastr(nullptr);
  KeyChanged();
  TRectEntity::FreeAll();
  KeyChanged();
}

// ---------------------------------------------------------------------------
// Class records

SULKA_DEFINE_CLASS(Tgis_KatastralElement, kUnit) {
  using C = Tgis_KatastralElement;
  // The number is set through SetCislo and not as a plain field, so that a property assignment
  // also reaches the indexes.
  b.Integer<&C::GetCislo, &C::SetCislo>("Cislo");
  b.Integer<&C::Barva, &C::Barva>("Barva");
  b.Integer<&C::Znacka, &C::Znacka>("Znacka");
  b.String<&C::GetVlastnik, &C::IgnoreString>("Vlastnik").Never();
  b.Boolean<&C::GetSameMajitel>("SameMajitel").Never();
  b.Integer<&C::GetMAJ_DRUH>("MAJ_DRUH").Never();
  b.String<&C::GetMAJ_KOD>("MAJ_KOD").Never();
  b.String<&C::GetMAJ_Name>("MAJ_Name").Never();
  b.String<&C::GetMAJ_Adresa>("MAJ_Adresa").Never();
  // The owner holds the element among its children; the file keeps it there.
  b.Object<Tgis_Majitel, &C::GetMajitel, &C::SetMajitel>("Majitel").Never();
}

SULKA_DEFINE_CLASS(Tgis_Katastr, kUnit) {
  using C = Tgis_Katastr;
  // Gives the inherited number a second name. In the same way KU_KOD_ and Cislo_ reach one field,
  // so a change under either name shows under the other.
  b.Integer<&C::GetCislo, &C::SetCislo>("KU_KOD").Never();
  b.Integer<&C::KU_KOD_, &C::KU_KOD_>("KU_KOD_");
  b.Integer<&C::KU_KOD_, &C::KU_KOD_>("Cislo_").Never();
  // Has no getter: assigning it carries out the swap. The command properties of the other classes
  // work the same way.
  b.Boolean<nullptr, &C::SetSwapCislo>("SwapCislo").Never();
  b.String<&C::Nazev, &C::Nazev>("Nazev");
  b.String<&C::ORP_Nazev, &C::ORP_Nazev>("ORP_Nazev");
  b.String<&C::Kraj, &C::Kraj>("Kraj");
  b.String<&C::Kraj_Nazev, &C::Kraj_Nazev>("Kraj_Nazev");
  b.String<&C::Poznamka, &C::Poznamka>("Poznamka");
  b.Integer<&C::ORP, &C::ORP>("ORP");
  b.Object<Tgis_SkupinyParcel, &C::GetSkupinyParcel, &C::SetSkupinyParcel>("SkupinyParcel").Never();
  b.Object<Tgis_KParcely, &C::GetParcely, &C::SetParcely>("Parcely").Never();
  b.Object<TElement, nullptr, &C::SetNextSkupinaParcel>("NextSkupinaParcel").Never();
  b.Object<TElement, nullptr, &C::SetNextParcela>("NextParcela").Never();
}

SULKA_DEFINE_CLASS(Tgis_ParcelaElement, kUnit) {
  using C = Tgis_ParcelaElement;
  b.Float<&C::GetPlocha>("Plocha").Never();
  b.Float<&C::GetPlocha_ha>("Plocha_ha").Never();
  b.Float<&C::GetVymera, &C::SetVymera>("Vymera");
  b.Float<nullptr, &C::SetAddVymera>("AddVymera").Never();
  b.Integer<&C::GetKU_KOD>("KU_KOD").Never();
  b.Integer<&C::GetKU_KOD_>("KU_KOD_").Never();
  b.String<&C::GetKU_Nazev>("KU_Nazev").Never();
  b.String<&C::GetORP_Nazev>("ORP_Nazev").Never();
  b.String<&C::GetKraj>("Kraj").Never();
  b.String<&C::GetKraj_Nazev>("Kraj_Nazev").Never();
  b.String<&C::GetKU_Poznamka>("KU_Poznamka").Never();
  b.Integer<&C::GetORP>("ORP").Never();
  b.Integer<&C::KATPAR_KOD, &C::KATPAR_KOD>("KATPAR_KOD");
  b.Integer<&C::KVAL_P, &C::KVAL_P>("KVAL_P", OrdType::UByte);
  b.Integer<&C::GetSKUPAR_CIS, &C::SetSKUPAR_CIS>("SKUPAR_CIS").Never();
  b.String<&C::GetSKUPAR_Comment, &C::SetSKUPAR_Comment>("SKUPAR_Comment").Never();
  b.Object<Tgis_Katastr, &C::GetKatastr, &C::SetKatastr>("Katastr").Never();
  b.Boolean<&C::GetMultiparcela>("Multiparcela").Never();
  b.Float<&C::GetMultiVymera>("MultiVymera").Never();
  b.Boolean<&C::GetIsKUMajitel>("IsKUMajitel").Never();
  b.Object<Tgis_Majitel, &C::GetKUMajitel>("KUMajitel").Never();
}

SULKA_DEFINE_CLASS(Tgis_SkupinaParcel, kUnit) {
  using C = Tgis_SkupinaParcel;
  b.Object<Tgis_Parcely, &C::GetParcely, &C::SetParcely>("Parcely").Never();
  b.Object<Tgis_ParCasti, &C::GetParCasti, &C::SetParCasti>("ParCasti").Never();
  b.Object<TForest_ParcelConnectionEntity, &C::GetPorosty, &C::SetPorosty>("Porosty").Never();
  b.Object<TForest_ParcelDetailConnectionEntity, &C::GetSkupiny, &C::SetSkupiny>("Skupiny").Never();
  b.Object<TElement, nullptr, &C::SetNextParcela>("NextParcela").Never();
  b.Object<TElement, nullptr, &C::SetNextParCast>("NextParCast").Never();
  b.Object<TElement, nullptr, &C::SetNextPorost>("NextPorost").Never();
  b.Object<TElement, nullptr, &C::SetNextSkupina>("NextSkupina").Never();
  b.Boolean<nullptr, &C::SetDisconnect>("Disconnect").Never();
  b.Boolean<&C::GetForestConnected>("ForestConnected").Never();
  b.String<&C::Comment, &C::Comment>("Comment");
  b.Boolean<&C::GetNoParcela>("NoParcela").Never();
  b.Boolean<&C::GetNoParcast>("NoParcast").Never();
  b.Boolean<&C::GetNoPorosty>("NoPorosty").Never();
  b.Boolean<&C::GetNoSkupiny>("NoSkupiny").Never();
  b.Integer<&C::GetLV>("LV").Never();
  b.Integer<&C::GetLVc>("LVc").Never();
}

SULKA_DEFINE_CLASS(Tgis_Parcela, kUnit) {
  using C = Tgis_Parcela;
  // PARCIS is the inherited Cislo under another name, so setting it also renumbers the parcel in
  // its container.
  b.Integer<&C::GetCislo, &C::SetCislo>("PARCIS").Never();
  b.Integer<&C::GetPARCISAbs>("PARCISAbs").Never();
  b.Integer<&C::GetPARPOD, &C::SetPARPOD>("PARPOD");
  b.Integer<&C::LV, &C::LV>("LV");
  b.Integer<&C::Kultura, &C::Kultura>("Kultura");
  b.Boolean<&C::ParZar, &C::ParZar>("ParZar");
  b.Boolean<&C::PUPFL, &C::PUPFL>("PUPFL");
  b.Boolean<&C::PK, &C::PK>("PK");
  b.Integer<&C::KATUZE_KOD_PUV, &C::KATUZE_KOD_PUV>("KATUZE_KOD_PUV");
  b.Integer<&C::GetPAR_SKU_KN, &C::SetPAR_SKU_KN>("PAR_SKU_KN", OrdType::UByte).Never();
  b.String<&C::GetParZar_Text, &C::SetParZar_Text>("ParZar_Text").Never();
  b.String<&C::GetPUPFL_Text, &C::SetPUPFL_Text>("PUPFL_Text").Never();
  b.Object<Tgis_SkupinaParcel, &C::GetSkupinaParcel, &C::SetSkupinaParcel>("SkupinaParcel").Never();
}

SULKA_DEFINE_CLASS(Tgis_ParcelaCast, kUnit) {
  using C = Tgis_ParcelaCast;
  // The entries from Parcela to PAR_Vymera, and PK, act on the parcel above the part; LVC,
  // KulturaC and PUPFLc are the part's own values beside the parcel's LV, Kultura and PUPFL.
  b.Object<Tgis_Parcela, &C::GetParcela, &C::SetParcela>("Parcela").Never();
  b.Integer<&C::GetPARCIS, &C::SetPARCIS>("PARCIS").Never();
  b.Integer<&C::GetPARPOD, &C::SetPARPOD>("PARPOD").Never();
  b.Integer<&C::GetLV, &C::SetLV>("LV").Never();
  b.Integer<&C::GetKultura, &C::SetKultura>("Kultura").Never();
  b.Boolean<&C::GetPUPFL, &C::SetPUPFL>("PUPFL").Never();
  b.String<&C::GetPUPFL_Text, &C::SetPUPFL_Text>("PUPFL_Text").Never();
  b.Integer<&C::GetPARCISAbs>("PARCISAbs").Never();
  b.Integer<&C::GetKATUZE_KOD_PUV>("KATUZE_KOD_PUV").Never();
  b.Float<&C::GetPAR_Vymera, &C::SetPAR_Vymera>("PAR_Vymera").Never();
  b.Boolean<&C::GetPK, &C::SetPK>("PK").Never();
  b.String<&C::GetPK_Text>("PK_Text").Never();
  b.Integer<&C::GetPAR_SKU_KN, &C::SetPAR_SKU_KN>("PAR_SKU_KN", OrdType::UByte).Never();
  b.Integer<&C::LVC, &C::LVC>("LVC");
  b.Integer<&C::KulturaC, &C::KulturaC>("KulturaC");
  b.Boolean<&C::ParZar, &C::ParZar>("ParZar");
  b.Boolean<&C::PUPFLc, &C::PUPFLc>("PUPFLc");
  b.Integer<&C::PKCIS, &C::PKCIS>("PKCIS");
  b.Integer<&C::PKPOD, &C::PKPOD>("PKPOD");
  b.Integer<&C::PK_Dil, &C::PK_Dil>("PK_Dil");
  b.Integer<&C::SuperID, &C::SuperID>("SuperID");
  b.Boolean<&C::GP, &C::GP>("GP");
  b.Boolean<&C::NEP, &C::NEP>("NEP");
  b.String<&C::Zmena, &C::Zmena>("Zmena");
  b.String<&C::Poznamka, &C::Poznamka>("Poznamka");
  b.String<&C::GetParZar_Text, &C::SetParZar_Text>("ParZar_Text").Never();
  b.String<&C::GetPUPFLc_Text, &C::SetPUPFLc_Text>("PUPFLc_Text").Never();
  b.String<&C::GetGP_Text, &C::SetGP_Text>("GP_Text").Never();
  b.String<&C::GetNEP_TEXT, &C::SetNEP_TEXT>("NEP_TEXT").Never();
  b.String<&C::GetParName, &C::IgnoreString>("ParName").Never();
  b.String<&C::GetParNameAbs, &C::IgnoreString>("ParNameAbs").Never();
  b.String<&C::GetParNameAbsDTTO>("ParNameAbsDTTO").Never();
  b.String<&C::GetPKName, &C::SetPKName>("PKName").Never();
  b.String<&C::GetPKNameDtto>("PKNameDtto").Never();
  b.Integer<&C::GetPARCAST>("PARCAST").Never();
  b.Object<Tgis_SkupinaParcel, &C::GetSkupinaParcel, &C::SetSkupinaParcel>("SkupinaParcel").Never();
}

// The containers add no properties of their own to those of their base classes.
SULKA_DEFINE_CLASS(Tgis_SkupinyParcel, kUnit) {}
SULKA_DEFINE_CLASS(Tgis_KParcely, kUnit) {}
SULKA_DEFINE_CLASS(Tgis_Parcely, kUnit) {}
SULKA_DEFINE_CLASS(Tgis_ParCasti, kUnit) {}
SULKA_DEFINE_CLASS(TForest_ParcelConnectionEntity, kUnit) {}
SULKA_DEFINE_CLASS(TForest_ParcelDetailConnectionEntity, kUnit) {}

SULKA_DEFINE_CLASS(Tgis_ParcelModel, kUnit) {
  using C = Tgis_ParcelModel;
  // The four current elements are listed from the area down. Assigned in this order all of them
  // stay set; in reverse order each setter would clear the one before it and only the area would
  // remain.
  b.Object<Tgis_Katastr, &C::GetActualKatastr, &C::SetActualKatastr>("ActualKatastr");
  b.Object<Tgis_SkupinaParcel, &C::GetActualSkupinaParcel, &C::SetActualSkupinaParcel>("ActualSkupinaParcel");
  b.Object<Tgis_Parcela, &C::GetActualParcela, &C::SetActualParcela>("ActualParcela");
  b.Object<Tgis_ParcelaCast, &C::GetActualParCast, &C::SetActualParCast>("ActualParCast");
  b.Integer<&C::GetKatastr_Cislo, &C::SetKatastr_Cislo>("Katastr_Cislo").Never();
  b.Integer<&C::GetSkupinaParcel_Cislo, &C::SetSkupinaParcel_Cislo>("SkupinaParcel_Cislo").Never();
  b.String<&C::GetSkupinaParcel_Comment, &C::SetSkupinaParcel_Comment>("SkupinaParcel_Comment").Never();
  b.String<&C::GetParcela_CisloPodlomeni, &C::SetParcela_CisloPodlomeni>("Parcela_CisloPodlomeni").Never();
  b.String<&C::GetParCastPK_CisloPodlomeni, &C::SetParCastPK_CisloPodlomeni>("ParCastPK_CisloPodlomeni").Never();
  b.Boolean<nullptr, &C::SetUpdateAll>("UpdateAll").Never();
  b.Boolean<nullptr, &C::SetSort>("Sort").Never();
  b.Boolean<nullptr, &C::SetDisconnect>("Disconnect").Never();
  b.Boolean<&C::FullTest, &C::FullTest>("FullTest");
  b.Integer<&C::Version, &C::Version>("Version");
  b.Boolean<&C::AutoCreate, &C::AutoCreate>("AutoCreate");
}

// Registers the concrete classes. Tgis_KatastralElement and Tgis_ParcelaElement have class records
// too but serve as bases here and are not registered; a new element class needs both a record and
// a line here.
void RegisterParcelModule() {
  RegisterElementClass(Tgis_Katastr::StaticClass());
  RegisterElementClass(Tgis_SkupinaParcel::StaticClass());
  RegisterElementClass(Tgis_Parcela::StaticClass());
  RegisterElementClass(Tgis_ParcelaCast::StaticClass());
  RegisterElementClass(Tgis_SkupinyParcel::StaticClass());
  RegisterElementClass(Tgis_KParcely::StaticClass());
  RegisterElementClass(Tgis_Parcely::StaticClass());
  RegisterElementClass(Tgis_ParCasti::StaticClass());
  RegisterElementClass(TForest_ParcelConnectionEntity::StaticClass());
  RegisterElementClass(TForest_ParcelDetailConnectionEntity::StaticClass());
  RegisterElementClass(Tgis_ParcelModel::StaticClass());
}

}  // namespace sulka
