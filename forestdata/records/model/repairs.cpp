// Repairs that bring a compartment's records into the shape the next step
// expects: a current path after loading, non-stand land found on the map,
// a free stand letter for a new stand, and the clean-ups before the
// forest-plan XML.

#include <string>
#include <vector>

#include "core/base/strutil.h"
#include "core/base/text.h"
#include "forestdata/codelists/tables/planrows.h"
#include "forestdata/codelists/tables/plansets.h"
#include "forestdata/codelists/util/routines.h"
#include "forestdata/codelists/tables/yieldtables.h"
#include "forestdata/records/model/records.h"

namespace sulka {

namespace {

// A new element of the collection under the key, made current.
template <class T> T* NewUnder(TLesniMnozina* m, const std::string& key) {
  m->SetNovyPrvek(key);
  TElement* e = m->GetAktualniPrvek();
  return e ? e->As<T>() : nullptr;
}

void AddStandDash(TDilec* d) {
  if (auto* p = NewUnder<TPorost>(d->GetPorostMN(), "-")) p->SetPOR("-");
}

// Whether a non-stand element of the collection has the key; the key is
// compared as the number the element holds, so "0120" finds 120.
bool HasKey(TLesniMnozina* m, const char* property, int32_t key) {
  return m->ExistujePrvekPodleHodnotyProperty(property, std::to_string(key));
}

// The elements of the class in the collection, in order.
template <class T> std::vector<T*> ItemsOf(TLesniMnozina* m) {
  std::vector<T*> out;
  if (!m) return out;
  for (int i = 0; i < m->GetCount(); ++i)
    if (TElement* e = m->GetElement(i))
      if (auto* t = e->As<T>()) out.push_back(t);
  return out;
}

// Every stand of the compartment, sub-compartment by sub-compartment.
std::vector<TPorost*> StandsOf(TOddeleni& odd) {
  std::vector<TPorost*> out;
  for (TDilec* d : ItemsOf<TDilec>(odd.GetDilecMN()))
    for (TPorost* p : ItemsOf<TPorost>(d->GetPorostMN())) out.push_back(p);
  return out;
}

// The special statuses the forest-plan XML leaves out.
bool LeftOutOfExport(int32_t code) {
  switch (code) {
    case 2: case 3: case 4: case 6: case 7: case 8: case 10: case 11: case 12: case 13:
    case 29: case 30: case 55: case 56: case 57:
      return true;
    default:
      return false;
  }
}

}  // namespace

void TOddeleni::RemoveSelectedZvlSt() {
  for (TPorost* p : StandsOf(*this)) {
    TZvlStMN* statuty = p->GetZvlStMN();
    for (int i = statuty->GetCount() - 1; i >= 0; --i) {
      auto* z = statuty->GetElement(i) ? statuty->GetElement(i)->As<TZvlSt>() : nullptr;
      if (z && LeftOutOfExport(DigitsToInt(z->GetZVL_STATUT()))) statuty->FreeElement(z);
    }
  }
}

void TOddeleni::FillMissingKategorie() {
  for (TPorost* p : StandsOf(*this))
    if (p->GetKategorie1MN()->GetCount() == 0) p->GetKategorie1MN()->SetNovaKategorieVcetnePrekryvu("10");
}

void TOddeleni::RemoveEmptyZalesneni() {
  for (TPorost* p : StandsOf(*this))
    for (TPorostniSkupina* s : ItemsOf<TPorostniSkupina>(p->GetPorostniSkupinaMN()))
      for (TEtaz* e : ItemsOf<TEtaz>(s->GetEtazMN())) {
        // A storey without afforestation rows gets no list made for it.
        TZalesneniMN* rows = e->ZalesneniMNOrNull();
        for (TZalesneni* z : ItemsOf<TZalesneni>(rows))
          if (RemoveBlanks(z->GetZAL_DR()).empty()) rows->FreeElement(z);
      }
}

void TOddeleni::CollectMZDHospSoub() {
  TOwnerEntity* owner = GetCiselFenraOwnEnt();
  auto* fenra = owner ? owner->As<TCiselFenra>() : nullptr;
  TMZDHospSoubMN* list = fenra ? fenra->MZDHospSoubMN.get() : nullptr;
  if (!list) return;
  for (TPorost* p : StandsOf(*this))
    for (TPorostniSkupina* s : ItemsOf<TPorostniSkupina>(p->GetPorostniSkupinaMN()))
      for (TEtaz* e : ItemsOf<TEtaz>(s->GetEtazMN())) {
        const std::string key = PadLeft(std::to_string(e->HS), 5, U'0') + PadRight(s->LT, 3, U' ');
        int32_t at = 0;
        if (list->GetCount() > 0) {
          const int32_t b = list->FindSortedText("CISLOHS_LTSLT", key);
          if (list->GetElement(b)->GetPropertyText("CISLOHS_LTSLT") == key) continue;
          at = key < list->GetElement(0)->GetPropertyText("CISLOHS_LTSLT") ? b : b + 1;
        }
        auto* row = new TMZDHospSoub();
        row->SetName(list->PredponaName + " " + key);
        row->CISLO_HS = e->HS;
        row->LT_SLT = s->LT;
        list->InsertElement(at, row);
      }
}

void TOddeleni::ApplyTransforDleMajitele(TOddeleni* /*compartment*/, TTransforDleMajiteleMN* /*rows*/) {}

void TOddeleni::PrepareCurrentPath() {
  TDilecMN* dilce = GetDilecMN();
  if (dilce->GetCount() == 0) {
    if (auto* d = NewUnder<TDilec>(dilce, "-")) {
      d->SetDIL("-");
      AddStandDash(d);
    }
    return;
  }
  dilce->SetAktualniPrvek(dilce->GetElement(0));
  for (int i = 0; i < dilce->GetCount(); ++i) {
    auto* d = dilce->GetElement(i)->As<TDilec>();
    if (!d) continue;
    TPorostMN* porosty = d->GetPorostMN();
    if (porosty->GetCount() == 0) {
      AddStandDash(d);
      continue;
    }
    porosty->SetAktualniPrvek(porosty->GetElement(0));
    for (int j = 0; j < porosty->GetCount(); ++j) {
      auto* p = porosty->GetElement(j)->As<TPorost>();
      if (!p) continue;
      TPorostniSkupinaMN* skupiny = p->GetPorostniSkupinaMN();
      if (skupiny->GetCount() > 0) skupiny->SetAktualniPrvek(skupiny->GetElement(0));
    }
  }
}

void TOddeleni::AddNeporostniPrvek(const std::string& dil, const std::string& por, const std::string& code) {
  const bool bezlesi = IsKodBezlesi(code);
  const bool jine = IsKodJinePlochy(code);
  const bool ostatni = IsKodOstatniPlochy(code);
  if (!bezlesi && !jine && !ostatni) return;
  const int32_t key = DigitsToInt(code);

  // A sub-compartment or stand made here takes the key it was looked for
  // under, so that the next call for the same place finds it.
  TDilecMN* dilce = GetDilecMN();
  TDilec* d = nullptr;
  if (!TrimSpaces(dil).empty())
    d = DilecJmenem(dil);
  else if (dilce->GetCount() > 0)
    d = dilce->GetElement(0)->As<TDilec>();
  if (!d) {
    const std::string k = TrimSpaces(dil).empty() ? std::string("-") : dil;
    d = NewUnder<TDilec>(dilce, k);
    if (!d) return;
    d->SetDIL(k);
  }
  TPorostMN* porosty = d->GetPorostMN();
  TPorost* p = nullptr;
  if (!TrimSpaces(por).empty())
    p = d->PorostJmenem(por);
  else if (porosty->GetCount() > 0)
    p = porosty->GetElement(0)->As<TPorost>();
  if (!p) {
    const std::string k = TrimSpaces(por).empty() ? std::string("-") : por;
    p = NewUnder<TPorost>(porosty, k);
    if (!p) return;
    p->SetPOR(k);
  }

  if (bezlesi && !HasKey(p->GetBezlesiMN(), "BZL", key)) {
    TBezlesiMN* m = p->GetBezlesiMN();
    auto* b = new TBezlesi();
    m->SetNextElement(b);
    b->SetBZL(key);
  }
  if (jine && !HasKey(p->GetJinyPozemekMN(), "JP", key)) {
    TJinyPozemekMN* m = p->GetJinyPozemekMN();
    auto* j = new TJinyPozemek();
    m->SetNextElement(j);
    j->SetJP(key);
  }
  if (ostatni && !HasKey(p->GetOstatniMN(), "OST", key)) {
    TOstatniMN* m = p->GetOstatniMN();
    auto* o = new TOstatni();
    m->SetNextElement(o);
    o->SetOST(key);
  }
}

std::string TPorostMN::GetFreePOR() const {
  // Code order past "z" goes on through the following characters; surrogate
  // code points are no characters and are passed over.
  for (char32_t c = U'a';; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    std::string candidate;
    Utf8Append(candidate, c);
    bool used = false;
    for (int i = 0; i < GetCount() && !used; ++i)
      if (auto* p = GetElement(i)->As<TPorost>()) used = p->GetPOR() == candidate;
    if (!used) return candidate;
  }
}

}  // namespace sulka
