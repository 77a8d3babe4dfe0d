/*
 * Keeps land owners and a collection that finds them by their Cislo through an index. The
 * collection also has a current owner, which every lookup moves. Each change to the child list
 * either extends the index by one entry or marks it out of date, and an owner whose Cislo changes
 * tells the collections holding it. The class tables at the end publish the properties, some of
 * which act as commands when written.
 */
#include "forestmodel/owners.h"

#include "core/base/strutil.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/owned.h"
#include "core/walk/walker.h"

namespace sulka {

namespace {
constexpr const char* kUnit = "gis_Majitele";
}  // namespace

void Tgis_Majitel::Destroying() {
  ++ModelDestructionCount();
  TOwnerEntity::Destroying();
}

// An owner can sit in several collections, so each one among its owners must drop its index;
// owners of another class are skipped.
void Tgis_Majitel::SetCislo(const std::string& v) {
  if (Cislo == v) return;
  Cislo = v;
  for (int i = 0; i < GetOwnersCount(); ++i)
    if (auto* list = GetOwner(i) ? GetOwner(i)->As<Tgis_Majitele>() : nullptr) list->KeyChanged();
}

std::string Tgis_Majitel::GetFullName() const {
  return SwapJmeno ? Prijmeni + " " + Jmeno : Jmeno + " " + Prijmeni;
}

// Unless FixMaj is set, the first character of Cislo is the kind and the rest is the code: "31205"
// gives 3 and "1205", "7" gives 7 and "0". An empty Cislo or a leading non-digit gives kind 0.
int32_t Tgis_Majitel::GetMAJ_DRUH() const {
  if (FixMaj) return majDruh_;
  if (Cislo.empty() || Cislo[0] < '0' || Cislo[0] > '9') return 0;
  return Cislo[0] - '0';
}

std::string Tgis_Majitel::GetMAJ_KOD() const {
  if (FixMaj) return majKod_;
  return Cislo.size() > 1 ? Cislo.substr(1) : "0";
}

std::string Tgis_Majitel::GetName() const {
  // AdresaToName has an effect only together with FullNameToName.
  if (!FullNameToName) return Cislo;
  std::string name = GetFullName();
  if (AdresaToName) name += " " + Adresa;
  return name;
}

bool Tgis_Majitele::Key(TElement* e, std::string& key) {
  auto* m = e->As<Tgis_Majitel>();
  // Children of another class stay out of the index, which is what makes the static_cast in
  // FindMajitel valid.
  if (!m) return false;
  key = m->Cislo;
  return true;
}

Tgis_Majitel* Tgis_Majitele::FindMajitel(std::string_view cislo) {
  auto* found = static_cast<Tgis_Majitel*>(index_.Find(*this, std::string(cislo)));
  // A miss clears the current owner, since found is then null.
  SetActualMajitel(found);
  return found;
}

Tgis_Majitel* Tgis_Majitele::FindOrCreateMajitel(std::string_view cislo) {
  if (Tgis_Majitel* m = FindMajitel(cislo)) return m;
  auto* m = new Tgis_Majitel();
  // Written directly, not through SetCislo: the new owner is in no collection yet, so no index
  // holds its key.
  m->Cislo = std::string(cislo);
  SetNextElement(m);
  SetActualMajitel(m);
  return m;
}

Tgis_Majitel* Tgis_Majitele::AddMajitelCopy(Tgis_Majitel* other) {
  if (!other || other->IsOwnedBy(this)) return other;
  // An owner with the same Cislo wins: it is returned as it is, and none of the other's fields are
  // merged into it.
  if (Tgis_Majitel* same = FindMajitel(other->Cislo)) return same;
  auto* m = new Tgis_Majitel();
  m->Cislo = other->Cislo;
  m->Jmeno = other->Jmeno;
  m->Prijmeni = other->Prijmeni;
  m->Adresa = other->Adresa;
  m->Comment = other->Comment;
  m->SetMAJ_DRUH(other->GetMAJ_DRUH());
  m->SetMAJ_KOD(other->GetMAJ_KOD());
  m->SwapJmeno = other->SwapJmeno;
  m->FullNameToName = other->FullNameToName;
  m->AdresaToName = other->AdresaToName;
  m->FixMaj = other->FixMaj;
  SetNextElement(m);
  SetActualMajitel(m);
  return m;
}

void Tgis_Majitele::SetSortByCislo(bool sort) {
  if (!sort || GetCount() < 2) return;
  Owned<TSortElementsByFloat> sorter(new TSortElementsByFloat());
  sorter->PropertyName = "Cislo";
  sorter->SetInput(this);
  sorter->DoIt();
  sorter->SetInput(nullptr);
}

void Tgis_Majitele::SetNextElement(TElement* e) {
  const size_t before = children_.size();
  TOwnerEntity::SetNextElement(e);
  // Only a list that grew by exactly one lets the index take e as a single new entry; otherwise it
  // is marked out of date.
  if (children_.size() != before + 1) return KeyChanged();
  index_.Appended(e);
}
void Tgis_Majitele::InsertElement(int index, TElement* e) {
  TOwnerEntity::InsertElement(index, e);
  KeyChanged();
}
void Tgis_Majitele::PutElement(int index, TElement* e) {
  TOwnerEntity::PutElement(index, e);
  KeyChanged();
}
void Tgis_Majitele::SetElementToRemove(TElement* e) {
  TOwnerEntity::SetElementToRemove(e);
  KeyChanged();
}
void Tgis_Majitele::DeleteElement(int index) {
  TOwnerEntity::DeleteElement(index);
  KeyChanged();
}
void Tgis_Majitele::FreeElement(TElement* e) {
  // Marked before the free so that a lookup during it does not use the old index, and again after
  // in case one rebuilt it meanwhile.
  KeyChanged();
  TOwnerEntity::FreeElement(e);
  KeyChanged();
}

SULKA_DEFINE_CLASS(Tgis_Majitel, kUnit) {
  using C = Tgis_Majitel;
  b.String<&C::GetCislo, &C::SetCislo>("Cislo");
  b.String<&C::Jmeno, &C::Jmeno>("Jmeno");
  b.String<&C::Prijmeni, &C::Prijmeni>("Prijmeni");
  b.String<&C::Adresa, &C::Adresa>("Adresa");
  b.String<&C::Comment, &C::Comment>("Comment");
  b.String<&C::GetFullName>("FullName").Never();
  // Without FixMaj both are read from Cislo, and the file need not keep them.
  b.Integer<&C::GetMAJ_DRUH, &C::SetMAJ_DRUH>("MAJ_DRUH").StoredIf<&C::FixMaj>();
  b.String<&C::GetMAJ_KOD, &C::SetMAJ_KOD>("MAJ_KOD").StoredIf<&C::FixMaj>();
  b.Boolean<&C::SwapJmeno, &C::SwapJmeno>("SwapJmeno");
  b.Boolean<&C::FullNameToName, &C::FullNameToName>("FullNameToName");
  b.Boolean<&C::AdresaToName, &C::AdresaToName>("AdresaToName");
  b.Boolean<&C::FixMaj, &C::FixMaj>("FixMaj");
}

SULKA_DEFINE_CLASS(Tgis_Majitele, kUnit) {
  using C = Tgis_Majitele;
  b.Object<Tgis_Majitel, &C::GetActualMajitel, &C::SetActualMajitel>("ActualMajitel");
  b.String<nullptr, &C::SetFindMajitelCislo>("FindMajitelCislo").Never();
  b.Boolean<nullptr, &C::SetSortByCislo>("SortByCislo").Never();
}

void RegisterOwnerModule() {
  RegisterElementClass(Tgis_Majitel::StaticClass());
  RegisterElementClass(Tgis_Majitele::StaticClass());
}

}  // namespace sulka
