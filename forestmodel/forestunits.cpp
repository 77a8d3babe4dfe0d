/*
 * Builds and searches the forest tree: a model holding Tgis_LHC units, and below them levels that
 * each keep their units in a collection of a class of its own, down to the stand groups. A unit
 * finds its parents by climbing through those collections, so membership is the link. Numbers and
 * names are keys of look-up indexes in the collections and the model, which have to hear of
 * changes to keys and children through KeyChanged. The model's Find methods search below the
 * current unit of the level above, so a path is walked top down. Taxators, categories and parcel
 * groups are answered by inheritance between a stand group and the levels over it.
 */
#include "forestmodel/forestunits.h"

#include <cmath>

#include "core/base/numtext.h"
#include "core/base/strutil.h"
#include "core/base/text.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/owned.h"
#include "core/walk/walker.h"
#include "forestmodel/owners.h"
#include "forestmodel/parcels.h"
#include "forestmodel/persons.h"
#include "geometry/geometryclasses.h"

namespace sulka {

namespace {
constexpr const char* kUnit = "gis_ForestModel";

template <class T>
T* UnitOwnerOf(const TElement* e, const ElementClass& collection) {
  // A unit can have several owners at once, such as a taxator or a parcel group's container.
  // Climbing first to the given collection class and only then to T picks the one link that is
  // meant; a unit in no such collection answers nil.
  auto* self = const_cast<TElement*>(e);
  TElement* c = self->FindOwnerByClass(collection);
  return c ? static_cast<T*>(c->FindOwnerByClass(T::StaticClass())) : nullptr;
}

// The first character of a name in the file code page; a blank for none.
uint8_t FirstChar(const std::string& name) {
  // The name is UTF-8, so its first character may take several bytes and is decoded whole before
  // it is turned into a code-page byte. "A1" gives 65 and "Č" gives 0xC8; a character the code
  // page lacks gives '?'.
  if (name.empty()) return ' ';
  size_t pos = 0;
  const int b = UnicodeToCp1250(Utf8Next(name, pos));
  return static_cast<uint8_t>(b < 0 ? '?' : b);
}

// The name a unit is identified by: empty when none is stored (an element
// without a stored name answers its class name).
std::string StoredName(const TElement* e) { return e->IsNameStored() || e->Is<Tgis_CisloForestUnit>() ? e->GetName() : std::string(); }

// The area of a geometry in square metres, whatever way its ring runs; 0
// for no area or a failed computation.
double UnitAreaOf(const TGeometry* g) {
  const auto* poly = g ? g->As<TAreaElement>() : nullptr;
  if (!poly) return 0;
  const double a = poly->GetArea();
  return std::isnan(a) ? 0 : std::fabs(a);
}
}  // namespace

uint64_t& ModelDestructionCount() {
  // Starts at 1 because a new CachedRef holds epoch 0: its first get then differs from the count
  // and asks the handle instead of trusting an empty cache.
  static uint64_t count = 1;
  return count;
}

// ---------------------------------------------------------------------------
// Tgis_ForestUnit

const ElementClass* Tgis_ForestUnit::GetMultiGeometryClass() const { return &TMultiAreaElement::StaticClass(); }

void Tgis_ForestUnit::Destroying() {
  // The count rises before the base takes the unit apart, so a reference read from then on asks
  // its handle again rather than answering the pointer it remembered.
  ++ModelDestructionCount();
  TPropertyGeometryElement::Destroying();
}

void Tgis_ForestUnit::GrowUpperBoxes() {
  // Carries this unit's box up the tree. The climb ends at a unit without a parent level, at a
  // parent with a geometry of its own, or at the first parent that already covers the box. A
  // parent covering 0 to 8 that gets a unit covering 0 to 10 grows to 10, and the climb goes on
  // from it.
  const TRectangle* box = GetRectangle();
  if (!box->IsValid()) return;
  const double minX = box->GetMinX(), minY = box->GetMinY(), maxX = box->GetMaxX(), maxY = box->GetMaxY();
  TElement* at = this;
  while (TElement* items = at->FindOwnerByClass(Tgis_ForestModelCollection::StaticClass())) {
    TElement* owner = items->FindOwnerByClass(Tgis_ItemsForestUnit::StaticClass());
    auto* parent = owner ? owner->As<Tgis_ItemsForestUnit>() : nullptr;
    // A unit with a geometry of its own keeps the geometry's box; one that
    // holds the box already has ancestors that hold it too.
    if (!parent || !parent->GetNoGeometry() || parent->ContainsRect(minX, minY, maxX, maxY)) return;
    // Boxes only grow here. After a removal or a shrunken geometry they stay too large until
    // SetUpdateAll builds them anew.
    TRectangle* r = parent->GetRectangle();
    r->ExtendByXY(minX, minY);
    r->ExtendByXY(maxX, maxY);
    at = parent;
  }
}

void Tgis_ForestUnit::SetNextElement(TElement* e) {
  // The base takes the element first, since GrowUpperBoxes reads this unit's own box and that has
  // to cover the new geometry by then.
  TPropertyGeometryElement::SetNextElement(e);
  if (e && e->Is<TGeometry>()) GrowUpperBoxes();
}

void Tgis_ForestUnit::SetNextGeometry(TGeometry* geometry) {
  TPropertyGeometryElement::SetNextGeometry(geometry);
  GrowUpperBoxes();
}

void Tgis_ForestUnit::SetName(std::string_view name) {
  TPropertyGeometryElement::SetName(name);
  KeyChanged();
}

void Tgis_ForestUnit::KeyChanged() {
  // Tells the holders that index this unit by number or name. A unit may sit in several owners, so
  // the whole list is walked; owners of other kinds, such as a taxator, are passed over.
  for (int i = 0; i < GetOwnersCount(); ++i) {
    TElement* o = GetOwner(i);
    if (auto* c = o ? o->As<Tgis_ForestModelCollection>() : nullptr) c->KeyChanged();
    else if (auto* m = o ? o->As<Tgis_ForestModel>() : nullptr) m->KeyChanged();
  }
}

Tgis_Taxator* Tgis_ForestUnit::OwnTaxator() const {
  // The assignment is ownership: the taxator holds the unit as a child. This answers only the
  // unit's own assignment, while Get_Taxator may answer one inherited from a level above.
  return static_cast<Tgis_Taxator*>(const_cast<Tgis_ForestUnit*>(this)->FindOwnerByClass(Tgis_Taxator::StaticClass()));
}

std::string Tgis_ForestUnit::GetTaxatorName() const {
  Tgis_Taxator* t = Get_Taxator();
  return t ? t->GetName() : "-";
}

int32_t Tgis_ForestUnit::GetTaxatorPIN() const {
  Tgis_Taxator* t = Get_Taxator();
  return t ? t->PIN : 0;
}

void Tgis_ForestUnit::Set_Taxator(Tgis_Taxator* taxator) {
  // Compares with the unit's own assignment, not with an inherited one, so a unit can be given the
  // taxator its parent already has. The old taxator lets go before the new one takes the unit, as
  // OwnTaxator can answer only one.
  Tgis_Taxator* old = OwnTaxator();
  if (old == taxator) return;
  if (old) old->SetElementToRemove(this);
  if (taxator) taxator->SetNextElement(this);
}

void Tgis_ForestUnit::SetTaxatorIfEmpty(Tgis_Taxator* taxator, const ElementClass* unitClass) {
  // The class must match exactly: its record is compared by address, so a derived class does not
  // count as its base. A unit that inherits a taxator is not empty either and gets no assignment
  // of its own.
  if (unitClass && &ClassType() == unitClass && !Get_Taxator()) Set_Taxator(taxator);
}

int32_t Tgis_ForestUnit::LHCNumber() const {
  Tgis_LHC* u = Get_LHC();
  return u ? u->GetCislo() : 0;
}
int32_t Tgis_ForestUnit::LHCZaz() const {
  Tgis_LHC* u = Get_LHC();
  return u ? u->LHC_ZAZ : 0;
}
int32_t Tgis_ForestUnit::LSNumber() const {
  Tgis_LS* u = Get_LS();
  return u ? u->GetCislo() : 0;
}
int32_t Tgis_ForestUnit::OddeleniNumber() const {
  Tgis_Oddeleni* u = Get_Oddeleni();
  // Cut to 16 bits to agree with the SWord type the property is published with; a number of 40000
  // would read as -25536.
  return u ? static_cast<int16_t>(u->GetCislo()) : 0;
}
uint8_t Tgis_ForestUnit::DilecChar() const {
  Tgis_Dilec* u = Get_Dilec();
  return u ? FirstChar(StoredName(u)) : ' ';
}
uint8_t Tgis_ForestUnit::PorostChar() const {
  Tgis_Porost* u = Get_Porost();
  return u ? FirstChar(StoredName(u)) : ' ';
}

// ---------------------------------------------------------------------------
// Tgis_ItemsForestUnit

Tgis_ForestModelCollection* Tgis_ItemsForestUnit::GetItems() const {
  // The remembered collection counts only while this unit still owns it. Otherwise the children
  // are searched for the level's collection class, or for any unit collection when the level names
  // none. A remembered nil is searched for again on the next call, so a collection that arrives
  // later as an ordinary child is found.
  Tgis_ForestModelCollection* items = items_.get();
  if (items && items->IsOwnedBy(this)) return items;
  const ElementClass* cls = ItemsClass();
  TElement* found = FindElementByClass(cls ? *cls : Tgis_ForestModelCollection::StaticClass());
  items = found ? found->As<Tgis_ForestModelCollection>() : nullptr;
  items_.set(items);
  return items;
}

void Tgis_ItemsForestUnit::SetItems(Tgis_ForestModelCollection* items) {
  Tgis_ForestModelCollection* old = GetItems();
  if (old == items) return;
  // Forgotten before it is freed, so that nothing reached during the freeing gets it from
  // GetItems. Replacing the collection frees the units in it that nobody else holds on to, so move
  // those to keep first.
  items_.set(nullptr);
  if (old) FreeElement(old);
  if (items) {
    // A collection that is already among the children is only remembered; adding it again would
    // list it twice.
    if (IndexOf(items) < 0) SetNextElement(items);
    items_.set(items);
  }
}

void Tgis_ItemsForestUnit::SetElementToRemove(TElement* e) {
  // Dropped before the base removes the element, which may be its last owner.
  if (e && e == items_.get()) items_.set(nullptr);
  Tgis_ForestUnit::SetElementToRemove(e);
}

bool Tgis_ItemsForestUnit::GetNoItems() const {
  Tgis_ForestModelCollection* items = GetItems();
  return !items || items->GetCount() == 0;
}

int Tgis_ItemsForestUnit::ItemCount() const {
  Tgis_ForestModelCollection* items = GetItems();
  return items ? items->GetCount() : 0;
}

Tgis_ForestModelCollection* Tgis_ItemsForestUnit::CreateItems() {
  // Gives the existing collection or makes the one the level calls for; nil when the level names
  // no collection class or the class makes something else. Owned frees a wrong object on that way
  // out.
  if (Tgis_ForestModelCollection* items = GetItems()) return items;
  const ElementClass* cls = ItemsClass();
  if (!cls) return nullptr;
  Owned<TElement> made(cls->Create());
  auto* items = made ? made->As<Tgis_ForestModelCollection>() : nullptr;
  if (!items) return nullptr;
  SetNextElement(made.release());
  items_.set(items);
  return items;
}

Tgis_ForestUnit* Tgis_ItemsForestUnit::NewNamedItem(std::string_view name) {
  // Makes a unit without looking for one of the same name; the FindOrCreate methods of the model
  // search first. Nil when the level has no unit class or no collection can be made.
  const ElementClass* cls = ItemClass();
  if (!cls) return nullptr;
  Tgis_ForestModelCollection* items = CreateItems();
  if (!items) return nullptr;
  Owned<TElement> made(cls->Create());
  auto* unit = made ? made->As<Tgis_ForestUnit>() : nullptr;
  if (!unit) return nullptr;
  // Named before it joins, so that the collection's index can take it with its final key. Naming
  // it afterwards would mark the index stale and cost a rebuild at the next find, once per unit
  // made.
  unit->SetName(name);
  items->SetNextElement(made.release());
  return unit;
}

Tgis_ForestUnit* Tgis_ItemsForestUnit::FindNamedItem(std::string_view name) const {
  Tgis_ForestModelCollection* items = GetItems();
  return items ? items->FindName(name) : nullptr;
}

void Tgis_ItemsForestUnit::SetUpdateAll(bool update) {
  // Rebuilds the boxes from the bottom up. A unit with a geometry of its own keeps its box, and
  // the walk does not go below it; a unit without items keeps its box as well, and false does
  // nothing.
  if (!update || !GetNoGeometry()) return;
  Tgis_ForestModelCollection* items = GetItems();
  if (!items || items->GetCount() == 0) return;
  GetRectangle()->Reset();
  for (TElement* c : items->Children()) {
    // The lower unit is brought up to date first, because the next step takes its box into this
    // one.
    if (auto* sub = c ? c->As<Tgis_ItemsForestUnit>() : nullptr) sub->SetUpdateAll(true);
    UpdateByElement(c);
  }
}

double Tgis_ItemsForestUnit::GetPlocha() const { return PlochaSquareMetres(); }

double Tgis_ItemsForestUnit::PlochaSquareMetres() const {
  // Adds square metres, not the units' GetPlocha, because a stand without a geometry answers that
  // one in hectares. Children that are no forest units are skipped, and no items give 0.
  double sum = 0;
  if (Tgis_ForestModelCollection* items = GetItems())
    for (TElement* c : items->Children())
      if (auto* u = c ? c->As<Tgis_ForestUnit>() : nullptr) sum += u->PlochaSquareMetres();
  return sum;
}

double Tgis_ItemsForestUnit::GetVymera() const {
  // Sums the recorded areas. A stand reads its own from its geometry, so one without a geometry
  // adds 0 here even when its stand groups have recorded areas.
  double sum = 0;
  if (Tgis_ForestModelCollection* items = GetItems())
    for (TElement* c : items->Children())
      if (auto* u = c ? c->As<Tgis_ForestUnit>() : nullptr) sum += u->GetVymera();
  return sum;
}

void Tgis_ItemsForestUnit::Set_Taxator(Tgis_Taxator* taxator) {
  // With the assignment unchanged nothing is touched, not even assignments further down.
  // Otherwise, also when it is set to nil, the whole branch below is cleared, so that this level
  // alone decides.
  if (OwnTaxator() == taxator) return;
  Tgis_ForestUnit::Set_Taxator(taxator);
  // No unit below keeps an assignment of its own.
  if (Tgis_ForestModelCollection* items = GetItems()) {
    // Walks a copy of the list, so a change to the collection during the walk cannot upset the
    // loop.
    const std::vector<TElement*> children = items->Children();
    for (TElement* c : children)
      if (auto* u = c ? c->As<Tgis_ForestUnit>() : nullptr) {
        // The two branches together reach the whole branch of the tree: Set_Taxator is virtual
        // and, on a unit with items, clears what lies below by itself, while a unit without an
        // assignment has to be entered explicitly.
        if (u->OwnTaxator()) u->Set_Taxator(nullptr);
        else if (auto* iu = u->As<Tgis_ItemsForestUnit>()) iu->ClearTaxatorsBelow();
      }
  }
}

// Clears the assignments below a unit that has none of its own. Set_Taxator could not do this, as
// it returns at once when the old and new values are both nil.
void Tgis_ItemsForestUnit::ClearTaxatorsBelow() {
  if (Tgis_ForestModelCollection* items = GetItems()) {
    const std::vector<TElement*> children = items->Children();
    for (TElement* c : children)
      if (auto* u = c ? c->As<Tgis_ForestUnit>() : nullptr) {
        if (u->OwnTaxator()) u->Set_Taxator(nullptr);
        else if (auto* iu = u->As<Tgis_ItemsForestUnit>()) iu->ClearTaxatorsBelow();
      }
  }
}

void Tgis_ItemsForestUnit::SetTaxatorIfEmpty(Tgis_Taxator* taxator, const ElementClass* unitClass) {
  Tgis_ForestUnit::SetTaxatorIfEmpty(taxator, unitClass);
  // Stops at the level asked for, as the units below inherit from it. Asked for stands, the walk
  // goes down from any higher level and assigns only those stands that get no taxator from above.
  if (unitClass && &ClassType() == unitClass) return;
  if (Tgis_ForestModelCollection* items = GetItems()) {
    const std::vector<TElement*> children = items->Children();
    for (TElement* c : children)
      if (auto* u = c ? c->As<Tgis_ForestUnit>() : nullptr) u->SetTaxatorIfEmpty(taxator, unitClass);
  }
}

// ---------------------------------------------------------------------------
// Tgis_CisloForestUnit

void Tgis_CisloForestUnit::SetCislo(int32_t v) {
  // The number is a key of the holder's index, so only a real change is reported; writing the same
  // number costs no rebuild.
  if (cislo_ == v) return;
  cislo_ = v;
  KeyChanged();
}

std::string Tgis_CisloForestUnit::GetName() const { return IntToStr(cislo_); }

void Tgis_CisloForestUnit::SetName(std::string_view name) {
  // The name of a numbered unit is its number. " 12 " sets 12, and a text that is no number leaves
  // the unit as it was.
  int32_t v = 0;
  if (TryStrToInt(TrimSpaces(name), v)) SetCislo(v);
}

Tgis_ForestUnit* Tgis_CisloForestUnit::NewItem(int32_t number) {
  const ElementClass* cls = ItemClass();
  if (!cls) return nullptr;
  Tgis_ForestModelCollection* items = CreateItems();
  if (!items) return nullptr;
  Owned<TElement> made(cls->Create());
  auto* unit = made ? made->As<Tgis_ForestUnit>() : nullptr;
  if (!unit) return nullptr;
  // The key is set before the unit joins, for the same reason as in NewNamedItem. A unit class
  // without a number takes the number's text as its name, so FindItem, which searches numbers
  // only, would not find it.
  if (auto* numbered = unit->As<Tgis_CisloForestUnit>()) numbered->SetCislo(number);
  else unit->SetName(IntToStr(number));
  items->SetNextElement(made.release());
  return unit;
}

Tgis_ForestUnit* Tgis_CisloForestUnit::FindItem(int32_t number) const {
  // Never creates the collection: a unit without one simply has no such item.
  Tgis_ForestModelCollection* items = GetItems();
  return items ? items->FindNumber(number) : nullptr;
}

// ---------------------------------------------------------------------------
// The levels

const ElementClass* Tgis_LHC::ItemsClass() const { return &Tgis_LSCollection::StaticClass(); }
// ItemsClass and ItemClass tie a level to the next one down: the first is what GetItems searches
// for and CreateItems makes, the second what NewItem and NewNamedItem make. The Get methods of the
// lower level climb through the same collection class, so a change here has to be matched there.
const ElementClass* Tgis_LHC::ItemClass() const { return &Tgis_LS::StaticClass(); }

Tgis_LHC* Tgis_LS::Get_LHC() const { return UnitOwnerOf<Tgis_LHC>(this, Tgis_LSCollection::StaticClass()); }
const ElementClass* Tgis_LS::ItemsClass() const { return &Tgis_OddeleniCollection::StaticClass(); }
const ElementClass* Tgis_LS::ItemClass() const { return &Tgis_Oddeleni::StaticClass(); }

Tgis_LS* Tgis_Oddeleni::Get_LS() const { return UnitOwnerOf<Tgis_LS>(this, Tgis_OddeleniCollection::StaticClass()); }
// Higher parents are reached by asking the level above, so a unit detached anywhere on the way
// answers nil for everything over the gap.
Tgis_LHC* Tgis_Oddeleni::Get_LHC() const {
  Tgis_LS* ls = Get_LS();
  return ls ? ls->Get_LHC() : nullptr;
}
const ElementClass* Tgis_Oddeleni::ItemsClass() const { return &Tgis_DilecCollection::StaticClass(); }
const ElementClass* Tgis_Oddeleni::ItemClass() const { return &Tgis_Dilec::StaticClass(); }

Tgis_Oddeleni* Tgis_Dilec::Get_Oddeleni() const {
  return UnitOwnerOf<Tgis_Oddeleni>(this, Tgis_DilecCollection::StaticClass());
}
Tgis_LS* Tgis_Dilec::Get_LS() const {
  Tgis_Oddeleni* o = Get_Oddeleni();
  return o ? o->Get_LS() : nullptr;
}
Tgis_LHC* Tgis_Dilec::Get_LHC() const {
  Tgis_Oddeleni* o = Get_Oddeleni();
  return o ? o->Get_LHC() : nullptr;
}
Tgis_Taxator* Tgis_Dilec::Get_Taxator() const {
  // An assignment from above wins, and the unit's own counts only when no level over it has one.
  // Stands and stand groups follow the same rule.
  Tgis_Oddeleni* o = Get_Oddeleni();
  Tgis_Taxator* up = o ? o->Get_Taxator() : nullptr;
  return up ? up : OwnTaxator();
}
std::string Tgis_Dilec::GetTaxPro() const {
  // Names the level the taxator in force comes from. With an assignment on this unit only, a stand
  // group below asks its stand, the stand asks here, and all three answer "DIL"; "?" means no
  // level has one.
  Tgis_Oddeleni* o = Get_Oddeleni();
  if (o && o->Get_Taxator()) return o->GetTaxPro();
  return Get_Taxator() ? "DIL" : "?";
}
const ElementClass* Tgis_Dilec::ItemsClass() const { return &Tgis_PorostCollection::StaticClass(); }
const ElementClass* Tgis_Dilec::ItemClass() const { return &Tgis_Porost::StaticClass(); }
uint8_t Tgis_Dilec::GetOwnChar() const { return FirstChar(StoredName(this)); }

Tgis_Dilec* Tgis_Porost::Get_Dilec() const { return UnitOwnerOf<Tgis_Dilec>(this, Tgis_PorostCollection::StaticClass()); }
Tgis_Oddeleni* Tgis_Porost::Get_Oddeleni() const {
  Tgis_Dilec* d = Get_Dilec();
  return d ? d->Get_Oddeleni() : nullptr;
}
Tgis_LS* Tgis_Porost::Get_LS() const {
  Tgis_Dilec* d = Get_Dilec();
  return d ? d->Get_LS() : nullptr;
}
Tgis_LHC* Tgis_Porost::Get_LHC() const {
  Tgis_Oddeleni* o = Get_Oddeleni();
  return o ? o->Get_LHC() : nullptr;
}

double Tgis_Porost::GetPlocha() const {
  // The unit depends on the source: a stand with a geometry answers square metres, one without
  // answers the hectares of its groups. Groups of 1.5 and 0.5 give 2, which PlochaSquareMetres
  // turns into 20000. Use that method wherever areas of several stands are added.
  if (TGeometry* g = GetGeometry()) return UnitAreaOf(g);
  double sum = 0;  // the stand groups' hectares
  if (Tgis_ForestModelCollection* items = GetItems())
    for (TElement* c : items->Children())
      if (auto* u = c ? c->As<Tgis_ForestUnit>() : nullptr) sum += u->GetPlocha();
  return sum;
}

double Tgis_Porost::PlochaSquareMetres() const {
  // A stand known only through its groups counts their hectares as square
  // metres, so that the levels above never add hectares to square metres.
  return GetGeometry() ? GetPlocha() : GetPlocha() * 10000.0;
}

double Tgis_Porost::GetVymera() const {
  // The recorded area belongs to the geometry, not to the stand, so without an area geometry there
  // is none and 0 is answered.
  TGeometry* g = GetGeometry();
  auto* area = g ? g->As<TAreaElement>() : nullptr;
  return area ? area->GetFixedArea() : 0;
}

Tgis_Taxator* Tgis_Porost::Get_Taxator() const {
  Tgis_Dilec* d = Get_Dilec();
  Tgis_Taxator* up = d ? d->Get_Taxator() : nullptr;
  return up ? up : OwnTaxator();
}
std::string Tgis_Porost::GetTaxPro() const {
  Tgis_Dilec* d = Get_Dilec();
  if (d && d->Get_Taxator()) return d->GetTaxPro();
  return Get_Taxator() ? "POR" : "?";
}
const ElementClass* Tgis_Porost::ItemsClass() const { return &Tgis_PorostniSkupinaCollection::StaticClass(); }
const ElementClass* Tgis_Porost::ItemClass() const { return &Tgis_PorostniSkupina::StaticClass(); }

uint8_t Tgis_Porost::GetPorostChar() const { return FirstChar(StoredName(this)); }
void Tgis_Porost::SetPorostChar(int32_t c) {
  std::string name;
  // Takes the byte GetPorostChar gives, in the file code page, and stores it as UTF-8: 0xC8
  // becomes "Č". The whole name is replaced by this one character, and SetName reports the new
  // key.
  Utf8Append(name, Cp1250ToUnicode(static_cast<unsigned char>(c & 0xFF)));
  SetName(name);
}

// --- stand groups ---

Tgis_Porost* Tgis_PorostniSkupina::Get_Porost() const {
  return UnitOwnerOf<Tgis_Porost>(this, Tgis_PorostniSkupinaCollection::StaticClass());
}
Tgis_Dilec* Tgis_PorostniSkupina::Get_Dilec() const {
  Tgis_Porost* p = Get_Porost();
  return p ? p->Get_Dilec() : nullptr;
}
Tgis_LS* Tgis_PorostniSkupina::Get_LS() const {
  Tgis_Porost* p = Get_Porost();
  return p ? p->Get_LS() : nullptr;
}
Tgis_Oddeleni* Tgis_PorostniSkupina::Get_Oddeleni() const {
  Tgis_Dilec* d = Get_Dilec();
  return d ? d->Get_Oddeleni() : nullptr;
}
Tgis_LHC* Tgis_PorostniSkupina::Get_LHC() const {
  Tgis_Oddeleni* o = Get_Oddeleni();
  return o ? o->Get_LHC() : nullptr;
}

// Hectares: a geometry of 25000 square metres gives 2.5.
double Tgis_PorostniSkupina::GetPlocha() const { return UnitAreaOf(GetGeometry()) / 10000.0; }

double Tgis_PorostniSkupina::GetVymera() const {
  TGeometry* g = GetGeometry();
  auto* area = g ? g->As<TAreaElement>() : nullptr;
  return area ? area->GetFixedArea() : 0;
}

int32_t Tgis_PorostniSkupina::GetKVAL_P() const {
  TGeometry* g = GetGeometry();
  auto* area = g ? g->As<TAreaElement>() : nullptr;
  return area ? area->GetFixedAreaIndex() : 0;
}

bool Tgis_PorostniSkupina::GetSameKVAL_P() const {
  TGeometry* g = GetGeometry();
  auto* area = g ? g->As<TAreaElement>() : nullptr;
  return area ? area->GetSameFAI() : false;
}

void Tgis_PorostniSkupina::Set_Porost(Tgis_Porost* stand) {
  // The stand a group belongs to is the one whose collection holds it, so the group leaves the old
  // collection before it joins the new one. Nil only takes it out; the same stand changes nothing
  // and keeps the order of the groups.
  Tgis_Porost* old = Get_Porost();
  if (old == stand) return;
  if (old)
    if (Tgis_ForestModelCollection* items = old->GetItems()) items->SetElementToRemove(this);
  if (stand) stand->CreateItems()->SetNextElement(this);
}

Tgis_Taxator* Tgis_PorostniSkupina::Get_Taxator() const {
  Tgis_Porost* p = Get_Porost();
  Tgis_Taxator* up = p ? p->Get_Taxator() : nullptr;
  return up ? up : OwnTaxator();
}
std::string Tgis_PorostniSkupina::GetTaxPro() const {
  Tgis_Porost* p = Get_Porost();
  if (p && p->Get_Taxator()) return p->GetTaxPro();
  return Get_Taxator() ? "PSK" : "?";
}

std::string Tgis_PorostniSkupina::GetPureSkupina() const {
  // The part before the first dot, trimmed: "12a.1" gives "12a", and a name without a dot is kept
  // whole.
  const std::string name = StoredName(this);
  const size_t dot = name.find('.');
  return TrimSpaces(dot == std::string::npos ? name : name.substr(0, dot));
}

std::string Tgis_PorostniSkupina::GetPropertyText(std::string_view name) const {
  // What the group does not know itself is asked of its stand. An empty text counts as not known,
  // so a property the group holds empty also shows the stand's value.
  std::string own = Tgis_ForestUnit::GetPropertyText(name);
  if (!own.empty()) return own;
  Tgis_Porost* stand = Get_Porost();
  return stand ? stand->GetPropertyText(name) : own;
}

// ---------------------------------------------------------------------------
// Collections

Tgis_ForestUnit* Tgis_ForestModelCollection::GetItem(int index) const {
  TElement* e = GetElement(index);
  return e ? e->As<Tgis_ForestUnit>() : nullptr;
}

void Tgis_ForestModelCollection::Destroying() {
  // Units remember their collection between calls, so the end of a collection has to be counted
  // like that of a unit.
  ++ModelDestructionCount();
  TOwnerEntity::Destroying();
}

bool Tgis_ForestModelCollection::NumberKey(TElement* e, int64_t& key) {
  // Children without a number get no key and are not found by number, even when their name reads
  // as one.
  auto* u = e->As<Tgis_CisloForestUnit>();
  if (!u) return false;
  key = u->GetCislo();
  return true;
}

bool Tgis_ForestModelCollection::NameKey(TElement* e, std::string& key) {
  // Only units are found, so a find need not look at the element again.
  if (!e->Is<Tgis_ForestUnit>()) return false;
  // Upper case here and in FindName makes finds ignore case. Units without a stored name share the
  // empty key, so a find for an empty name answers the first of them.
  key = UpperCase(StoredName(e));
  return true;
}

Tgis_ForestUnit* Tgis_ForestModelCollection::FindNumber(int32_t number) {
  // The plain cast holds because the key functions admit forest units only; whoever widens them
  // has to check the type here. Of several units with the same number the first in child order is
  // answered.
  return static_cast<Tgis_ForestUnit*>(numbers_.Find(*this, number));
}

Tgis_ForestUnit* Tgis_ForestModelCollection::FindName(std::string_view name) {
  return static_cast<Tgis_ForestUnit*>(names_.Find(*this, UpperCase(name)));
}

namespace {
// A unit joining a collection: the units above grow to hold it.
void Joined(TElement* e) {
  if (auto* u = e ? e->As<Tgis_ForestUnit>() : nullptr) u->GrowUpperBoxes();
}
}  // namespace

void Tgis_ForestModelCollection::SetNextElement(TElement* e) {
  // Only when the list has grown by exactly one is the element known to be new and last, and the
  // indexes can take it in place. In any other case they are rebuilt at the next find. This keeps
  // filling a large collection from costing a rebuild per unit.
  const size_t before = children_.size();
  TOwnerEntity::SetNextElement(e);
  Joined(e);
  if (children_.size() != before + 1) return KeyChanged();
  numbers_.Appended(e);
  names_.Appended(e);
}
void Tgis_ForestModelCollection::InsertElement(int index, TElement* e) {
  TOwnerEntity::InsertElement(index, e);
  Joined(e);
  // An index answers the first match in child order, and an insertion changes that order, so
  // adding in place would not do.
  KeyChanged();
}
void Tgis_ForestModelCollection::PutElement(int index, TElement* e) {
  TOwnerEntity::PutElement(index, e);
  Joined(e);
  KeyChanged();
}
void Tgis_ForestModelCollection::SetElementToRemove(TElement* e) {
  TOwnerEntity::SetElementToRemove(e);
  KeyChanged();
}
void Tgis_ForestModelCollection::DeleteElement(int index) {
  TOwnerEntity::DeleteElement(index);
  KeyChanged();
}
void Tgis_ForestModelCollection::FreeElement(TElement* e) {
  // Marked stale twice: before, so that a find made during the freeing does not answer from old
  // pointers, and after, because such a find may have rebuilt the indexes with the element still
  // in the list.
  KeyChanged();
  TOwnerEntity::FreeElement(e);
  KeyChanged();
}

// ---------------------------------------------------------------------------
// Tgis_ForestModel

bool Tgis_ForestModel::UnitNumber(TElement* e, int64_t& key) {
  // Only Tgis_LHC children are keyed, which is what lets ScanLHC cast without a check.
  auto* u = e->As<Tgis_LHC>();
  if (!u) return false;
  key = u->GetCislo();
  return true;
}

void Tgis_ForestModel::SetActualLHC(Tgis_LHC* u) {
  // Every setter empties the next level, whose setter does the same, so one call clears the cursor
  // down to the stand group. This holds even when the same unit is set again. It keeps a lower
  // current unit from lying outside the current one above it.
  actualLHC_.set(u);
  SetActualLS(nullptr);
}
void Tgis_ForestModel::SetActualLS(Tgis_LS* u) {
  actualLS_.set(u);
  SetActualOddeleni(nullptr);
}
void Tgis_ForestModel::SetActualOddeleni(Tgis_Oddeleni* u) {
  actualOddeleni_.set(u);
  SetActualDilec(nullptr);
}
void Tgis_ForestModel::SetActualDilec(Tgis_Dilec* u) {
  actualDilec_.set(u);
  SetActualPorost(nullptr);
}
void Tgis_ForestModel::SetActualPorost(Tgis_Porost* u) {
  actualPorost_.set(u);
  SetActualSkupina(nullptr);
}
void Tgis_ForestModel::SetActualSkupina(Tgis_PorostniSkupina* u) { actualSkupina_.set(u); }

int32_t Tgis_ForestModel::GetLHC_Cislo() const {
  // No current unit reads -1, unlike LHCNumber of a unit, which reads 0 when there is none.
  Tgis_LHC* u = GetActualLHC();
  return u ? u->GetCislo() : -1;
}
int32_t Tgis_ForestModel::GetLS_Cislo() const {
  Tgis_LS* u = GetActualLS();
  return u ? u->GetCislo() : -1;
}
int32_t Tgis_ForestModel::GetOddeleni_Cislo() const {
  Tgis_Oddeleni* u = GetActualOddeleni();
  return u ? u->GetCislo() : -1;
}
std::string Tgis_ForestModel::GetDilec_Name() const {
  Tgis_Dilec* u = GetActualDilec();
  return u ? StoredName(u) : std::string();
}
std::string Tgis_ForestModel::GetPorost_Name() const {
  Tgis_Porost* u = GetActualPorost();
  return u ? StoredName(u) : std::string();
}
std::string Tgis_ForestModel::GetSkupina_Name() const {
  Tgis_PorostniSkupina* u = GetActualSkupina();
  return u ? StoredName(u) : std::string();
}

// Writing a number or name moves the cursor, and the unit found is not needed here. Without
// AutoCreate a miss below a current parent leaves this level and those below it empty.
void Tgis_ForestModel::SetLHC_Cislo(int32_t v) { AutoCreate ? (void)FindOrCreateLHC(v) : (void)FindLHC(v); }
void Tgis_ForestModel::SetLS_Cislo(int32_t v) { AutoCreate ? (void)FindOrCreateLS(v) : (void)FindLS(v); }
void Tgis_ForestModel::SetOddeleni_Cislo(int32_t v) {
  AutoCreate ? (void)FindOrCreateOddeleni(v) : (void)FindOddeleni(v);
}
void Tgis_ForestModel::SetDilec_Name(const std::string& v) {
  AutoCreate ? (void)FindOrCreateDilec(v) : (void)FindDilec(v);
}
void Tgis_ForestModel::SetPorost_Name(const std::string& v) {
  AutoCreate ? (void)FindOrCreatePorost(v) : (void)FindPorost(v);
}
void Tgis_ForestModel::SetSkupina_Name(const std::string& v) {
  AutoCreate ? (void)FindOrCreateSkupina(v) : (void)FindSkupina(v);
}

Tgis_LHC* Tgis_ForestModel::ScanLHC(int32_t number) {
  TElement* e = units_.Find(*this, number);
  return e ? static_cast<Tgis_LHC*>(e) : nullptr;
}

Tgis_LHC* Tgis_ForestModel::FindLHC(int32_t number) {
  Tgis_LHC* cur = GetActualLHC();
  // A hit on the current unit returns without calling the setter, so the lower levels of the
  // cursor stay. For runs of rows from the same unit this also saves the look-up.
  if (cur && cur->GetCislo() == number) return cur;
  Tgis_LHC* found = ScanLHC(number);
  SetActualLHC(found);
  return found;
}

Tgis_LS* Tgis_ForestModel::FindLS(int32_t number) {
  Tgis_LS* cur = GetActualLS();
  // The number alone is enough to compare, as the current unit lies below the current Tgis_LHC:
  // changing that one empties this level.
  if (cur && cur->GetCislo() == number) return cur;
  Tgis_LHC* lhc = GetActualLHC();
  if (!lhc) return nullptr;
  auto* found = static_cast<Tgis_LS*>(lhc->FindItem(number));
  // A miss is stored too and empties this level and those below. Without a current Tgis_LHC the
  // method returns earlier and leaves the cursor alone.
  SetActualLS(found);
  return found;
}

Tgis_Oddeleni* Tgis_ForestModel::FindOddeleni(int32_t number) {
  Tgis_Oddeleni* cur = GetActualOddeleni();
  if (cur && cur->GetCislo() == number) return cur;
  // With no current district, the districts of the current Tgis_LHC are searched in child order,
  // and the first that holds the number becomes current. A number found in two districts therefore
  // gives the first one. With a district already current only that one is searched.
  if (!GetActualLS()) {
    Tgis_LHC* lhc = GetActualLHC();
    Tgis_ForestModelCollection* districts = lhc ? lhc->GetItems() : nullptr;
    if (!districts) return nullptr;
    for (TElement* c : districts->Children()) {
      auto* ls = c ? c->As<Tgis_LS>() : nullptr;
      if (ls && ls->FindItem(number)) {
        SetActualLS(ls);
        break;
      }
    }
  }
  Tgis_LS* ls = GetActualLS();
  // Still none when no district holds the number; the cursor is then left as it was.
  if (!ls) return nullptr;
  auto* found = static_cast<Tgis_Oddeleni*>(ls->FindItem(number));
  SetActualOddeleni(found);
  return found;
}

Tgis_Dilec* Tgis_ForestModel::FindDilec(std::string_view name) {
  Tgis_Dilec* cur = GetActualDilec();
  // Compared without regard to case, as the name index does, so the short cut and the look-up
  // agree on what is the same name.
  if (cur && SameTextUpper(StoredName(cur), name)) return cur;
  Tgis_Oddeleni* parent = GetActualOddeleni();
  if (!parent) return nullptr;
  Tgis_ForestUnit* u = parent->FindNamedItem(name);
  // A child of the right name but another class counts as not found, and the level is emptied.
  auto* found = u ? u->As<Tgis_Dilec>() : nullptr;
  SetActualDilec(found);
  return found;
}

Tgis_Porost* Tgis_ForestModel::FindPorost(std::string_view name) {
  Tgis_Porost* cur = GetActualPorost();
  if (cur && SameTextUpper(StoredName(cur), name)) return cur;
  Tgis_Dilec* parent = GetActualDilec();
  if (!parent) return nullptr;
  Tgis_ForestUnit* u = parent->FindNamedItem(name);
  auto* found = u ? u->As<Tgis_Porost>() : nullptr;
  SetActualPorost(found);
  return found;
}

Tgis_PorostniSkupina* Tgis_ForestModel::FindSkupina(std::string_view name) {
  Tgis_PorostniSkupina* cur = GetActualSkupina();
  if (cur && SameTextUpper(StoredName(cur), name)) return cur;
  Tgis_Porost* parent = GetActualPorost();
  if (!parent) return nullptr;
  Tgis_ForestUnit* u = parent->FindNamedItem(name);
  auto* found = u ? u->As<Tgis_PorostniSkupina>() : nullptr;
  SetActualSkupina(found);
  return found;
}

Tgis_LHC* Tgis_ForestModel::FindOrCreateLHC(int32_t number) {
  if (Tgis_LHC* u = FindLHC(number)) return u;
  auto* u = new Tgis_LHC();
  // Numbered before it joins, so the model's index takes it under its final key. From
  // SetNextElement on the model owns the unit, and only then does it become current.
  u->SetCislo(number);
  SetNextElement(u);
  SetActualLHC(u);
  return u;
}

Tgis_LS* Tgis_ForestModel::FindOrCreateLS(int32_t number) {
  // A miss leaves the level above current, so the new unit joins the parent that was just
  // searched. Without a current parent nothing is made and nil is answered.
  if (Tgis_LS* u = FindLS(number)) return u;
  Tgis_LHC* parent = GetActualLHC();
  if (!parent) return nullptr;
  Tgis_ForestUnit* made = parent->NewItem(number);
  auto* u = made ? made->As<Tgis_LS>() : nullptr;
  SetActualLS(u);
  return u;
}

Tgis_Oddeleni* Tgis_ForestModel::FindOrCreateOddeleni(int32_t number) {
  // The find may itself make a district current when one holds the number; if it fails with no
  // district current, there is no parent and nil is answered.
  if (Tgis_Oddeleni* u = FindOddeleni(number)) return u;
  // Compartments are only created in a current district.
  Tgis_LS* parent = GetActualLS();
  if (!parent) return nullptr;
  Tgis_ForestUnit* made = parent->NewItem(number);
  auto* u = made ? made->As<Tgis_Oddeleni>() : nullptr;
  SetActualOddeleni(u);
  return u;
}

Tgis_Dilec* Tgis_ForestModel::FindOrCreateDilec(std::string_view name) {
  // Finds ignore case, so asking for "b" where "B" exists gives the existing unit; a new unit
  // keeps the spelling it was asked for with.
  if (Tgis_Dilec* u = FindDilec(name)) return u;
  Tgis_Oddeleni* parent = GetActualOddeleni();
  if (!parent) return nullptr;
  Tgis_ForestUnit* made = parent->NewNamedItem(name);
  auto* u = made ? made->As<Tgis_Dilec>() : nullptr;
  SetActualDilec(u);
  return u;
}

Tgis_Porost* Tgis_ForestModel::FindOrCreatePorost(std::string_view name) {
  if (Tgis_Porost* u = FindPorost(name)) return u;
  Tgis_Dilec* parent = GetActualDilec();
  if (!parent) return nullptr;
  Tgis_ForestUnit* made = parent->NewNamedItem(name);
  auto* u = made ? made->As<Tgis_Porost>() : nullptr;
  SetActualPorost(u);
  return u;
}

Tgis_PorostniSkupina* Tgis_ForestModel::FindOrCreateSkupina(std::string_view name) {
  if (Tgis_PorostniSkupina* u = FindSkupina(name)) return u;
  Tgis_Porost* parent = GetActualPorost();
  if (!parent) return nullptr;
  Tgis_ForestUnit* made = parent->NewNamedItem(name);
  auto* u = made ? made->As<Tgis_PorostniSkupina>() : nullptr;
  SetActualSkupina(u);
  return u;
}

Tgis_Porost* Tgis_ForestModel::FindOrCreatePorostByPath(int32_t lhc, int32_t ls, int32_t oddeleni,
                                                        std::string_view dilec, std::string_view porost) {
  // The steps pass their result on through the cursor, so the order is fixed and the return values
  // are not needed. After a path in Tgis_LHC 1, district 2, a path in 3, 2 first moves to 3, which
  // empties the district, so that 2 is sought below 3 and not taken from 1. A repeated path costs
  // only comparisons.
  FindOrCreateLHC(lhc);
  FindOrCreateLS(ls);
  FindOrCreateOddeleni(oddeleni);
  FindOrCreateDilec(dilec);
  return FindOrCreatePorost(porost);
}

Tgis_PorostniSkupina* Tgis_ForestModel::FindOrCreateSkupinaByPath(int32_t lhc, int32_t ls, int32_t oddeleni,
                                                                  std::string_view dilec, std::string_view porost,
                                                                  std::string_view skupina) {
  // Leaves the stand current, below which the group is then found or made.
  FindOrCreatePorostByPath(lhc, ls, oddeleni, dilec, porost);
  return FindOrCreateSkupina(skupina);
}

void Tgis_ForestModel::MakeFirstLHCCurrent() {
  // A current unit is kept; otherwise the first in child order is taken, or none in an empty
  // model.
  if (GetActualLHC()) return;
  SetActualLHC(FindElementByClass<Tgis_LHC>());
}

int32_t Tgis_ForestModel::OddeleniCount() {
  // Asking for the count can move the cursor: with none current, the first Tgis_LHC becomes so and
  // stays it. Only the districts of that one are counted.
  MakeFirstLHCCurrent();
  Tgis_LHC* lhc = GetActualLHC();
  Tgis_ForestModelCollection* districts = lhc ? lhc->GetItems() : nullptr;
  if (!districts) return 0;
  int32_t count = 0;
  for (TElement* c : districts->Children())
    if (auto* ls = c ? c->As<Tgis_LS>() : nullptr) count += ls->ItemCount();
  return count;
}

TOwnerEntity* Tgis_ForestModel::CollectOddeleni() {
  // The caller takes over the container and has to free it. The units in it stay in their own
  // collections as well, so they have a further owner while the container lives. As in the count,
  // the cursor may move to the first Tgis_LHC.
  Owned<TOwnerEntity> result(new TOwnerEntity());
  result->SetName("ODDS");
  MakeFirstLHCCurrent();
  Tgis_LHC* lhc = GetActualLHC();
  Tgis_ForestModelCollection* districts = lhc ? lhc->GetItems() : nullptr;
  if (districts)
    for (TElement* c : districts->Children())
      if (auto* ls = c ? c->As<Tgis_LS>() : nullptr)
        if (Tgis_ForestModelCollection* items = ls->GetItems())
          for (TElement* o : items->Children()) result->SetNextElement(o);
  return result.release();
}

void Tgis_ForestModel::SetUpdateAll(bool) {
  if (Children().empty()) return;
  // The value written is not looked at; any write rebuilds. The units go first, as the model's
  // bounds are then taken from their boxes.
  for (TElement* c : Children())
    if (auto* u = c ? c->As<Tgis_ItemsForestUnit>() : nullptr) u->SetUpdateAll(true);
  RecalculateBounds();
}

namespace {
// Sorts a container's children with a sorter made for the run.
template <class Sorter>
void SortChildren(TEntity* container, const char* property) {
  // Fewer than two children are in order already, which also saves making a sorter.
  if (!container || container->GetCount() < 2) return;
  Owned<Sorter> sorter(new Sorter());
  sorter->PropertyName = property;
  sorter->SetInput(container);
  sorter->DoIt();
  // Takes the container away from the sorter before the sorter is freed at the end of the block.
  sorter->SetInput(nullptr);
}

void SortUnitTree(Tgis_ItemsForestUnit* unit) {
  // A list of units still to do instead of recursion. The order they are taken in does not matter,
  // since each one's items are sorted on their own.
  std::vector<Tgis_ItemsForestUnit*> todo{unit};
  while (!todo.empty()) {
    Tgis_ItemsForestUnit* u = todo.back();
    todo.pop_back();
    Tgis_ForestModelCollection* items = u->GetItems();
    if (!items) continue;
    // Levels with numbered units are sorted as integers, as by text "10" would come before "9".
    // Named units are sorted by text, and the groups of a stand by their VEK_ST.
    if (u->Is<Tgis_LHC>() || u->Is<Tgis_LS>()) SortChildren<TSortElementsByInteger>(items, "Name");
    else if (u->Is<Tgis_Oddeleni>() || u->Is<Tgis_Dilec>()) SortChildren<TSortElementsByString>(items, "Name");
    else if (u->Is<Tgis_Porost>()) SortChildren<TSortElementsByInteger>(items, "VEK_ST");
    for (TElement* c : items->Children())
      if (auto* sub = c ? c->As<Tgis_ItemsForestUnit>() : nullptr) todo.push_back(sub);
  }
}
}  // namespace

void Tgis_ForestModel::SetSort(bool) {
  SortChildren<TSortElementsByInteger>(this, "Name");
  for (TElement* c : Children())
    if (auto* u = c ? c->As<Tgis_LHC>() : nullptr) SortUnitTree(u);
}

void Tgis_ForestModel::SetNextElement(TElement* e) {
  // The same rule as in the collections: added in place only when the list grew by one. Here the
  // index covers the numbers of the Tgis_LHC children.
  const size_t before = children_.size();
  TRectEntity::SetNextElement(e);
  if (children_.size() != before + 1) return KeyChanged();
  units_.Appended(e);
}
void Tgis_ForestModel::InsertElement(int index, TElement* e) {
  TRectEntity::InsertElement(index, e);
  KeyChanged();
}
void Tgis_ForestModel::PutElement(int index, TElement* e) {
  TRectEntity::PutElement(index, e);
  KeyChanged();
}
void Tgis_ForestModel::SetElementToRemove(TElement* e) {
  TRectEntity::SetElementToRemove(e);
  KeyChanged();
}
void Tgis_ForestModel::DeleteElement(int index) {
  TRectEntity::DeleteElement(index);
  KeyChanged();
}
void Tgis_ForestModel::FreeAll() {
  // No current unit may refer to a freed one.
  SetActualLHC(nullptr);
  // Stale before and after the freeing, as in the collections' FreeElement: a find during the
  // freeing could build an index of units that are about to go.
  KeyChanged();
  TRectEntity::FreeAll();
  KeyChanged();
}

// ---------------------------------------------------------------------------
// Category lists

namespace {
std::vector<std::string> Items(const std::string& list) {
  std::vector<std::string> out;
  // An empty text is a list of no items, not of one empty item. Empty items inside a list are
  // kept: "a,,b" gives three, so Join gives back the same text.
  if (list.empty()) return out;
  size_t start = 0;
  for (;;) {
    const size_t comma = list.find(',', start);
    out.push_back(list.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return out;
}
std::string Join(const std::vector<std::string>& items) {
  std::string out;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i) out += ',';
    out += items[i];
  }
  return out;
}
}  // namespace

std::string ListPutFirst(const std::string& list, const std::string& v) {
  if (list.empty()) return v;
  std::vector<std::string> items = Items(list);
  // Moves or adds the value to the front and keeps the order of the rest: "10,21,31" with "31"
  // gives "31,10,21", and with "40" gives "40,10,21,31". Already in front, the list is returned
  // unchanged.
  if (items.front() == v) return list;
  for (size_t i = 1; i < items.size(); ++i)
    if (items[i] == v) {
      // The loop ends right after the erase, which shifts the items behind it.
      items.erase(items.begin() + static_cast<std::ptrdiff_t>(i));
      break;
    }
  items.insert(items.begin(), v);
  return Join(items);
}

std::string ListAppend(const std::string& list, const std::string& v) {
  if (list.empty()) return v;
  // Whole items are compared, so "1" is not taken as present in "10,21" and gives "10,21,1", while
  // "21" leaves the list as it is.
  for (const std::string& item : Items(list))
    if (item == v) return list;
  return list + "," + v;
}

std::string Tgis_Porost::GetKAT() const {
  // The first item of the list is the category in force, which is why SetKAT puts its value in
  // front and SetNextKAT appends.
  const size_t comma = KATS.find(',');
  return comma == std::string::npos ? KATS : KATS.substr(0, comma);
}
void Tgis_Porost::SetKAT(const std::string& v) { KATS = ListPutFirst(KATS, v); }
void Tgis_Porost::SetNextKAT(const std::string& v) { KATS = ListAppend(KATS, v); }
void Tgis_Porost::SetNextZVL_STATUT(const std::string& v) { ZVL_STATUT = ListAppend(ZVL_STATUT, v); }

std::string Tgis_PorostniSkupina::GetKAT() const {
  // Categories are kept by the stand only. A write through one stand group therefore shows in all
  // groups of the stand; without a stand reads are empty and writes are dropped.
  Tgis_Porost* p = Get_Porost();
  return p ? p->GetKAT() : std::string();
}
void Tgis_PorostniSkupina::SetKAT(const std::string& v) {
  if (Tgis_Porost* p = Get_Porost()) p->SetKAT(v);
}
std::string Tgis_PorostniSkupina::GetKATS() const {
  Tgis_Porost* p = Get_Porost();
  return p ? p->KATS : std::string();
}
void Tgis_PorostniSkupina::SetKATS(const std::string& v) {
  if (Tgis_Porost* p = Get_Porost()) p->KATS = v;
}
std::string Tgis_PorostniSkupina::GetZVL_STATUT() const {
  Tgis_Porost* p = Get_Porost();
  return p ? p->ZVL_STATUT : std::string();
}
void Tgis_PorostniSkupina::SetZVL_STATUT(const std::string& v) {
  if (Tgis_Porost* p = Get_Porost()) p->ZVL_STATUT = v;
}
std::string Tgis_PorostniSkupina::GetKAT_Poznamka() const {
  Tgis_Porost* p = Get_Porost();
  return p ? p->KAT_Poznamka : std::string();
}
void Tgis_PorostniSkupina::SetKAT_Poznamka(const std::string& v) {
  if (Tgis_Porost* p = Get_Porost()) p->KAT_Poznamka = v;
}
void Tgis_PorostniSkupina::SetNextKAT(const std::string& v) {
  if (Tgis_Porost* p = Get_Porost()) p->SetNextKAT(v);
}
void Tgis_PorostniSkupina::SetNextZVL_STATUT(const std::string& v) {
  if (Tgis_Porost* p = Get_Porost()) p->SetNextZVL_STATUT(v);
}

// ---------------------------------------------------------------------------
// Links to the parcel model

Tgis_SkupinaParcel* Tgis_Porost::GetSkupinaParcel() const {
  return UnitOwnerOf<Tgis_SkupinaParcel>(this, TForest_ParcelConnectionEntity::StaticClass());
}

void Tgis_Porost::SetSkupinaParcel(Tgis_SkupinaParcel* group) {
  // The link is membership in a container of the parcel group, so the old group lets go of the
  // stand before the new one takes it. Nil only removes the link.
  Tgis_SkupinaParcel* old = GetSkupinaParcel();
  if (old && old == group) return;
  if (old) old->RemovePorost(this);
  if (group) group->SetNextPorost(this);
}

int32_t Tgis_Porost::GetSK_PARC() const {
  Tgis_SkupinaParcel* g = GetSkupinaParcel();
  return g ? g->GetCislo() : 0;
}
int32_t Tgis_Porost::GetKU_KOD() const {
  Tgis_SkupinaParcel* g = GetSkupinaParcel();
  return g ? g->GetKU_KOD() : 0;
}
int32_t Tgis_Porost::GetKATPAR_KOD() const {
  Tgis_SkupinaParcel* g = GetSkupinaParcel();
  // Kept to one byte to agree with the UByte type of the property: 300 would read as 44.
  return g ? (g->KATPAR_KOD & 0xFF) : 0;
}

Tgis_SkupinaParcel* Tgis_PorostniSkupina::OwnSkupinaParcel() const {
  // A stand group's own link sits in another class of container than a stand's, so the two kinds
  // of link are told apart by the climb alone.
  return UnitOwnerOf<Tgis_SkupinaParcel>(this, TForest_ParcelDetailConnectionEntity::StaticClass());
}

Tgis_SkupinaParcel* Tgis_PorostniSkupina::GetSkupinaParcel() const {
  // The own link goes first; without one the group answers its stand's.
  if (Tgis_SkupinaParcel* own = OwnSkupinaParcel()) return own;
  Tgis_Porost* p = Get_Porost();
  return p ? p->GetSkupinaParcel() : nullptr;
}

void Tgis_PorostniSkupina::SetSkupinaParcel(Tgis_SkupinaParcel* group) {
  if (Tgis_Porost* stand = Get_Porost()) {
    // The first link given to any group goes to the stand and so holds for all its groups; only a
    // differing one is kept by the group itself. With groups A and B and no links, setting P1 on A
    // links the stand, and B answers P1 too. Setting P2 on B then marks the stand as MultiKatastr
    // and links B alone, while A still answers P1.
    Tgis_SkupinaParcel* standGroup = stand->GetSkupinaParcel();
    if (!standGroup) {
      // An own link left from before would go on answering its group.
      if (Tgis_SkupinaParcel* own = OwnSkupinaParcel()) own->RemoveSkupina(this);
      stand->SetSkupinaParcel(group);
      stand->MultiKatastr = false;
      return;
    }
    if (standGroup == group) {
      // An own link to another group would go on answering that group.
      if (Tgis_SkupinaParcel* own = OwnSkupinaParcel()) own->RemoveSkupina(this);
      return;
    }
    stand->MultiKatastr = true;
  }
  Tgis_SkupinaParcel* own = OwnSkupinaParcel();
  if (own) {
    // The link is there already; removing and adding it again would only move it within the
    // container.
    if (own == group) return;
    own->RemoveSkupina(this);
  }
  if (group) group->SetNextSkupina(this);
}

Tgis_Katastr* Tgis_PorostniSkupina::AreaOfGroup() const {
  // Names and codes of the cadastral area are not stored in the stand group but read through its
  // parcel group, so they follow when the link or the area changes. A gap in the chain gives an
  // empty text or 0.
  Tgis_SkupinaParcel* g = GetSkupinaParcel();
  return g ? g->GetKatastr() : nullptr;
}

int32_t Tgis_PorostniSkupina::GetSK_PARC() const {
  Tgis_SkupinaParcel* g = GetSkupinaParcel();
  return g ? g->GetCislo() : 0;
}
int32_t Tgis_PorostniSkupina::GetKU_KOD() const {
  Tgis_SkupinaParcel* g = GetSkupinaParcel();
  return g ? g->GetKU_KOD() : 0;
}
int32_t Tgis_PorostniSkupina::GetKU_KOD_() const {
  Tgis_SkupinaParcel* g = GetSkupinaParcel();
  return g ? g->GetKU_KOD_() : 0;
}
std::string Tgis_PorostniSkupina::GetKU_Nazev() const {
  Tgis_Katastr* k = AreaOfGroup();
  return k ? k->Nazev : std::string();
}
std::string Tgis_PorostniSkupina::GetORP_Nazev() const {
  Tgis_Katastr* k = AreaOfGroup();
  return k ? k->ORP_Nazev : std::string();
}
std::string Tgis_PorostniSkupina::GetKraj() const {
  Tgis_Katastr* k = AreaOfGroup();
  return k ? k->Kraj : std::string();
}
std::string Tgis_PorostniSkupina::GetKraj_Nazev() const {
  Tgis_Katastr* k = AreaOfGroup();
  return k ? k->Kraj_Nazev : std::string();
}
int32_t Tgis_PorostniSkupina::GetORP() const {
  Tgis_Katastr* k = AreaOfGroup();
  return k ? k->ORP : 0;
}
int32_t Tgis_PorostniSkupina::GetKATPAR_KOD() const {
  Tgis_SkupinaParcel* g = GetSkupinaParcel();
  return g ? (g->KATPAR_KOD & 0xFF) : 0;
}
int32_t Tgis_PorostniSkupina::GetLV() const {
  Tgis_SkupinaParcel* g = GetSkupinaParcel();
  return g ? g->GetLV() : 0;
}
int32_t Tgis_PorostniSkupina::GetLVc() const {
  Tgis_SkupinaParcel* g = GetSkupinaParcel();
  return g ? g->GetLVc() : 0;
}
Tgis_Majitel* Tgis_PorostniSkupina::GetMajitel() const {
  Tgis_SkupinaParcel* g = GetSkupinaParcel();
  return g ? g->GetMajitel() : nullptr;
}
std::string Tgis_PorostniSkupina::GetVLASTNIK() const {
  Tgis_Majitel* m = GetMajitel();
  // The number of the owner is a text, and no owner reads "0", not empty, as it does in
  // GetMAJ_KOD.
  return m ? m->Cislo : "0";
}
int32_t Tgis_PorostniSkupina::GetMAJ_DRUH() const {
  Tgis_Majitel* m = GetMajitel();
  return m ? m->GetMAJ_DRUH() : 0;
}
std::string Tgis_PorostniSkupina::GetMAJ_KOD() const {
  Tgis_Majitel* m = GetMajitel();
  return m ? m->GetMAJ_KOD() : "0";
}
std::string Tgis_PorostniSkupina::GetMAJ_Name() const {
  Tgis_Majitel* m = GetMajitel();
  return m ? m->GetFullName() : std::string();
}
std::string Tgis_PorostniSkupina::GetMAJ_Adresa() const {
  Tgis_Majitel* m = GetMajitel();
  return m ? m->Adresa : std::string();
}

// ---------------------------------------------------------------------------
// Class records

SULKA_DEFINE_CLASS(Tgis_ForestUnit, kUnit) {
  using C = Tgis_ForestUnit;
  b.Integer<&C::Barva, &C::Barva>("Barva");
  b.Integer<&C::Znacka, &C::Znacka>("Znacka");
}

SULKA_DEFINE_CLASS(Tgis_ItemsForestUnit, kUnit) {
  using C = Tgis_ItemsForestUnit;
  // The collection is a child: the file keeps it among the children.
  b.Object<Tgis_ForestModelCollection, &C::GetItems, &C::SetItems>("Items").Never();
  b.Boolean<&C::GetNoItems>("NoItems").Never();
  // There is no getter: the property works as a command, and writing true to it rebuilds the boxes
  // below the unit.
  b.Boolean<nullptr, &C::SetUpdateAll>("UpdateAll").Never();
}

SULKA_DEFINE_CLASS(Tgis_CisloForestUnit, kUnit) {
  using C = Tgis_CisloForestUnit;
  b.Integer<&C::GetCislo, &C::SetCislo>("Cislo");
}

namespace {
// The properties every level below the unit publishes for its taxator.
template <class C>
void TaxatorProperties(ClassBuilder<C>& b) {
  // The type of b depends on C here, so the member templates need the word template before their
  // name; in the class records below C is fixed and it is left out.
  b.template Object<Tgis_Taxator, &C::Get_Taxator, &C::Set_Taxator>("_Taxator").Never();
  b.template String<&C::GetTaxatorName>("Taxator").Never();
  b.template Integer<&C::GetTaxatorPIN>("TaxatorPIN").Never();
  b.template String<&C::GetTaxPro>("TaxPro").Never();
}
template <class C>
void AreaProperties(ClassBuilder<C>& b) {
  b.template Float<&C::GetPlocha, &C::SetPlocha>("Plocha").Never();
  b.template Float<&C::GetVymera, &C::SetVymera>("Vymera").Never();
}
}  // namespace

SULKA_DEFINE_CLASS(Tgis_LHC, kUnit) {
  using C = Tgis_LHC;
  // A second name for Cislo, which the record of Tgis_CisloForestUnit already stores; hence not
  // written again. The codes of the two levels below are published the same way.
  b.Integer<&C::GetCislo, &C::SetCislo>("LHC_KOD").Never();
  b.String<&C::Nazev, &C::Nazev>("Nazev");
  b.Integer<&C::LHC_ZAZ, &C::LHC_ZAZ>("LHC_ZAZ");
  AreaProperties(b);
}

SULKA_DEFINE_CLASS(Tgis_LS, kUnit) {
  using C = Tgis_LS;
  b.Integer<&C::GetCislo, &C::SetCislo>("LS_KOD").Never();
  b.Integer<&C::GetCislo, &C::SetCislo>("REVIR").Never();
  // A stored field of its own, apart from the unit's number, which LS_KOD and REVIR answer.
  b.Integer<&C::LS, &C::LS>("LS");
  b.String<&C::LS_NAZ, &C::LS_NAZ>("LS_NAZ");
  b.String<&C::Nazev, &C::Nazev>("Nazev");
  b.String<&C::Nazev, &C::Nazev>("REV_NAZ").Never();
  b.Integer<&C::LHCNumber>("LHC").Never();
  b.Integer<&C::LHCZaz>("LHC_ZAZ").Never();
  b.Object<Tgis_LHC, &C::Get_LHC>("_LHC").Never();
  AreaProperties(b);
}

SULKA_DEFINE_CLASS(Tgis_Oddeleni, kUnit) {
  using C = Tgis_Oddeleni;
  b.Integer<&C::GetCislo, &C::SetCislo>("Oddeleni").Never();
  b.Integer<&C::GetCislo, &C::SetCislo>("ODD").Never();
  b.Integer<&C::LHCNumber>("LHC").Never();
  b.Integer<&C::LHCZaz>("LHC_ZAZ").Never();
  b.Integer<&C::LSNumber>("LS_KOD").Never();
  b.Object<Tgis_LHC, &C::Get_LHC>("_LHC").Never();
  b.Object<Tgis_LS, &C::Get_LS>("_LS").Never();
  TaxatorProperties(b);
  AreaProperties(b);
}

SULKA_DEFINE_CLASS(Tgis_Dilec, kUnit) {
  using C = Tgis_Dilec;
  b.Char<&C::GetOwnChar, &C::IgnoreInt>("Dilec").Never();
  b.Char<&C::GetOwnChar, &C::IgnoreInt>("DIL").Never();
  b.Integer<&C::LHCNumber, &C::IgnoreInt>("LHC").Never();
  b.Integer<&C::LSNumber, &C::IgnoreInt>("LS_Kod").Never();
  // SWord goes with the 16-bit cut in OddeleniNumber; change the two together.
  b.Integer<&C::OddeleniNumber, &C::IgnoreInt>("Oddeleni", OrdType::SWord).Never();
  b.Object<Tgis_LHC, &C::Get_LHC>("_LHC").Never();
  b.Object<Tgis_LS, &C::Get_LS>("_LS").Never();
  b.Object<Tgis_Oddeleni, &C::Get_Oddeleni>("_Oddeleni").Never();
  TaxatorProperties(b);
  AreaProperties(b);
}

SULKA_DEFINE_CLASS(Tgis_Porost, kUnit) {
  using C = Tgis_Porost;
  b.Char<&C::GetPorostChar, &C::SetPorostChar>("Porost").Never();
  b.Char<&C::GetPorostChar, &C::SetPorostChar>("POR").Never();
  b.Char<&C::DilecChar, &C::IgnoreInt>("Dilec").Never();
  b.Integer<&C::LHCNumber, &C::IgnoreInt>("LHC").Never();
  b.Integer<&C::LSNumber, &C::IgnoreInt>("LS_Kod").Never();
  b.Integer<&C::OddeleniNumber, &C::IgnoreInt>("Oddeleni", OrdType::SWord).Never();
  b.Integer<&C::LHCZaz>("LHC_ZAZ").Never();
  b.Object<Tgis_LHC, &C::Get_LHC>("_LHC").Never();
  b.Object<Tgis_LS, &C::Get_LS>("_LS").Never();
  b.Object<Tgis_Oddeleni, &C::Get_Oddeleni>("_Oddeleni").Never();
  b.Object<Tgis_Dilec, &C::Get_Dilec>("_Dilec").Never();
  TaxatorProperties(b);
  AreaProperties(b);
  // The link lives in the parcel group's container; the file keeps it there.
  b.Object<Tgis_SkupinaParcel, &C::GetSkupinaParcel, &C::SetSkupinaParcel>("SkupinaParcel").Never();
  b.Integer<&C::GetSK_PARC, &C::IgnoreInt>("SK_PARC").Never();
  b.Integer<&C::GetKU_KOD, &C::IgnoreInt>("KU_KOD").Never();
  b.Integer<&C::GetKATPAR_KOD, &C::IgnoreInt>("KATPAR_KOD", OrdType::UByte).Never();
  b.String<&C::GetVLASTNIK, &C::IgnoreString>("VLASTNIK").Never();
  // The stand stores this value itself, whereas a stand group reads its own from the geometry.
  b.Integer<&C::KVAL_P, &C::KVAL_P>("KVAL_P", OrdType::UByte);
  b.Boolean<&C::MultiKatastr, &C::MultiKatastr>("MultiKatastr");
  b.String<&C::KATS, &C::KATS>("KATS");
  b.String<&C::GetKAT, &C::SetKAT>("KAT").Never();
  // Write only: a write appends to KATS, unless the value is in the list, and leaves the category
  // in front alone.
  b.String<nullptr, &C::SetNextKAT>("NextKAT").Never();
  b.String<&C::KAT_Poznamka, &C::KAT_Poznamka>("KAT_Poznamka");
  b.String<&C::ZVL_STATUT, &C::ZVL_STATUT>("ZVL_STATUT");
  b.String<nullptr, &C::SetNextZVL_STATUT>("NextZVL_STATUT").Never();
}

SULKA_DEFINE_CLASS(Tgis_PorostniSkupina, kUnit) {
  using C = Tgis_PorostniSkupina;
  // Five names for one value, all through the same getter and setter, so writing any of them
  // changes what the others read.
  b.String<&C::GetSkupina, &C::SetSkupina>("Skupina").Never();
  b.String<&C::GetSkupina, &C::SetSkupina>("PSK").Never();
  b.String<&C::GetSkupina, &C::SetSkupina>("BZL").Never();
  b.String<&C::GetSkupina, &C::SetSkupina>("OP").Never();
  b.String<&C::GetSkupina, &C::SetSkupina>("JP").Never();
  b.String<&C::GetPureSkupina>("PureSkupina").Never();
  b.Integer<&C::GetLHC, &C::SetLHC>("LHC").Never();
  b.Integer<&C::GetLS_Kod, &C::SetLS_Kod>("LS_Kod").Never();
  b.Integer<&C::GetOddeleni, &C::SetOddeleni>("Oddeleni", OrdType::SWord).Never();
  b.Char<&C::GetDilec, &C::SetDilec>("Dilec").Never();
  b.Char<&C::GetPorost, &C::SetPorost>("Porost").Never();
  b.Integer<&C::LHCZaz>("LHC_ZAZ").Never();
  b.Object<Tgis_LHC, &C::Get_LHC>("_LHC").Never();
  b.Object<Tgis_LS, &C::Get_LS>("_LS").Never();
  b.Object<Tgis_Oddeleni, &C::Get_Oddeleni>("_Oddeleni").Never();
  b.Object<Tgis_Dilec, &C::Get_Dilec>("_Dilec").Never();
  b.Object<Tgis_Porost, &C::Get_Porost, &C::Set_Porost>("_Porost").Never();
  b.Object<Tgis_SkupinaParcel, &C::GetSkupinaParcel, &C::SetSkupinaParcel>("SkupinaParcel").Never();
  b.Integer<&C::GetSK_PARC, &C::SetSK_PARC>("SK_PARC").Never();
  b.Integer<&C::GetKU_KOD, &C::SetKU_KOD>("KU_KOD").Never();
  b.Integer<&C::GetKU_KOD_>("KU_KOD_").Never();
  b.String<&C::GetKU_Nazev>("KU_Nazev").Never();
  b.String<&C::GetORP_Nazev>("ORP_Nazev").Never();
  b.String<&C::GetKraj>("Kraj").Never();
  b.String<&C::GetKraj_Nazev>("Kraj_Nazev").Never();
  b.Integer<&C::GetORP>("ORP").Never();
  b.Integer<&C::GetKATPAR_KOD, &C::SetKATPAR_KOD>("KATPAR_KOD", OrdType::UByte).Never();
  b.Integer<&C::GetLV>("LV").Never();
  b.Integer<&C::GetLVc>("LVc").Never();
  b.Object<Tgis_Majitel, &C::GetMajitel>("Majitel").Never();
  b.String<&C::GetVLASTNIK, &C::SetVLASTNIK>("VLASTNIK").Never();
  b.Integer<&C::GetMAJ_DRUH>("MAJ_DRUH").Never();
  b.String<&C::GetMAJ_KOD>("MAJ_KOD").Never();
  b.String<&C::GetMAJ_Name>("MAJ_Name").Never();
  b.String<&C::GetMAJ_Adresa>("MAJ_Adresa").Never();
  b.String<&C::GetKAT, &C::SetKAT>("KAT").Never();
  b.String<&C::GetKATS, &C::SetKATS>("KATS").Never();
  b.String<&C::GetZVL_STATUT, &C::SetZVL_STATUT>("ZVL_STATUT").Never();
  b.String<&C::GetKAT_Poznamka, &C::SetKAT_Poznamka>("KAT_Poznamka").Never();
  b.String<nullptr, &C::SetNextKAT>("NextKAT").Never();
  b.String<nullptr, &C::SetNextZVL_STATUT>("NextZVL_STATUT").Never();
  // Reading answers the geometry's values; what is written is kept apart.
  b.Integer<&C::GetKVAL_P, &C::SetKVAL_P>("KVAL_P", OrdType::UByte).Never();
  b.Boolean<&C::GetSameKVAL_P>("SameKVAL_P").Never();
  // Stored, like LVS below it, and set through SetVEK_ST. SetSort orders the groups of a stand by
  // this property.
  b.Integer<&C::VEK_ST, &C::SetVEK_ST>("VEK_ST", OrdType::UByte);
  b.Integer<&C::LVS, &C::LVS>("LVS", OrdType::UByte);
  // Another name for Znacka, which the record of Tgis_ForestUnit stores.
  b.Integer<&C::Znacka, &C::Znacka>("KOD_SRF").Never();
  AreaProperties(b);
  TaxatorProperties(b);
}

SULKA_DEFINE_CLASS(Tgis_Etaz, kUnit) {}
// The collections add no properties; their classes alone matter, as GetItems and the climbs to a
// parent tell the levels apart by them.
SULKA_DEFINE_CLASS(Tgis_ForestModelCollection, kUnit) {}
SULKA_DEFINE_CLASS(Tgis_LSCollection, kUnit) {}
SULKA_DEFINE_CLASS(Tgis_OddeleniCollection, kUnit) {}
SULKA_DEFINE_CLASS(Tgis_DilecCollection, kUnit) {}
SULKA_DEFINE_CLASS(Tgis_PorostCollection, kUnit) {}
SULKA_DEFINE_CLASS(Tgis_PorostniSkupinaCollection, kUnit) {}
SULKA_DEFINE_CLASS(Tgis_TezbaCollection, kUnit) {}
SULKA_DEFINE_CLASS(Tgis_UserCollection, kUnit) {}

SULKA_DEFINE_CLASS(Tgis_ForestModel, kUnit) {
  using C = Tgis_ForestModel;
  // Listed from the top down, and the order matters when they are set one after another: each
  // setter empties the levels below, so a lower unit set first would be lost.
  b.Object<Tgis_LHC, &C::GetActualLHC, &C::SetActualLHC>("ActualLHC");
  b.Object<Tgis_LS, &C::GetActualLS, &C::SetActualLS>("ActualLS");
  b.Object<Tgis_Oddeleni, &C::GetActualOddeleni, &C::SetActualOddeleni>("ActualOddeleni");
  b.Object<Tgis_Dilec, &C::GetActualDilec, &C::SetActualDilec>("ActualDilec");
  b.Object<Tgis_Porost, &C::GetActualPorost, &C::SetActualPorost>("ActualPorost");
  b.Object<Tgis_PorostniSkupina, &C::GetActualSkupina, &C::SetActualSkupina>("ActualSkupina");
  // Written in this order, these walk the cursor to a unit by number and name, with missing units
  // made on the way when AutoCreate is set.
  b.Integer<&C::GetLHC_Cislo, &C::SetLHC_Cislo>("LHC_Cislo").Never();
  b.Integer<&C::GetLS_Cislo, &C::SetLS_Cislo>("LS_Cislo").Never();
  b.Integer<&C::GetOddeleni_Cislo, &C::SetOddeleni_Cislo>("Oddeleni_Cislo").Never();
  b.String<&C::GetDilec_Name, &C::SetDilec_Name>("Dilec_Name").Never();
  b.String<&C::GetPorost_Name, &C::SetPorost_Name>("Porost_Name").Never();
  b.String<&C::GetSkupina_Name, &C::SetSkupina_Name>("Skupina_Name").Never();
  b.Boolean<nullptr, &C::SetUpdateAll>("UpdateAll").Never();
  b.Boolean<nullptr, &C::SetSort>("Sort").Never();
  b.Boolean<&C::AutoCreate, &C::AutoCreate>("AutoCreate");
}

// A new level needs both its unit class and its collection class in this list.
void RegisterForestUnitModule() {
  RegisterElementClass(Tgis_ForestUnit::StaticClass());
  RegisterElementClass(Tgis_LHC::StaticClass());
  RegisterElementClass(Tgis_LS::StaticClass());
  RegisterElementClass(Tgis_Oddeleni::StaticClass());
  RegisterElementClass(Tgis_Dilec::StaticClass());
  RegisterElementClass(Tgis_Porost::StaticClass());
  RegisterElementClass(Tgis_PorostniSkupina::StaticClass());
  RegisterElementClass(Tgis_Etaz::StaticClass());
  RegisterElementClass(Tgis_LSCollection::StaticClass());
  RegisterElementClass(Tgis_OddeleniCollection::StaticClass());
  RegisterElementClass(Tgis_DilecCollection::StaticClass());
  RegisterElementClass(Tgis_PorostCollection::StaticClass());
  RegisterElementClass(Tgis_PorostniSkupinaCollection::StaticClass());
  RegisterElementClass(Tgis_TezbaCollection::StaticClass());
  RegisterElementClass(Tgis_UserCollection::StaticClass());
  RegisterElementClass(Tgis_ForestModel::StaticClass());
}

}  // namespace sulka
