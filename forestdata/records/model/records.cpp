#include "forestdata/records/model/records.h"

#include <exception>
#include <string>

#include "core/base/strutil.h"
#include "core/base/text.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "forestdata/codelists/base/propertydesc.h"
#include "forestdata/codelists/util/routines.h"
#include "forestdata/records/model/recordbook.h"
#include "forestdata/records/model/recordhelpers.h"
#include "platform/ui.h"

namespace sulka {

namespace {

// The owner's collection in the slot, made and adopted as the owner's child
// on first use. A live collection is named after its class, as object files
// keep it; a collection of deleted elements after its accessor, so that the
// two never answer to one name.
template <class M> M* Slot(TObecnyLesniPrvek* owner, ElementRef<M>& ref, const char* deletedName = nullptr) {
  if (M* m = ref.get()) return m;
  auto* m = new M();
  m->SetName(deletedName ? std::string(deletedName) : M::StaticClass().Name);
  ref = m;
  owner->SetNextElement(m);
  return m;
}

template <class M> bool HasDeleted(const ElementRef<M>& ref) {
  M* m = ref.get();
  return m && m->GetCount() > 0;
}

using records::AsRecord;
using records::OwnerOf;

template <class T> T* ElementAt(TLesniMnozina* m, int index) { return AsRecord<T>(m->GetElement(index)); }

// Renames the record to its collection's prefix, a blank and the key; a
// record outside a collection takes the fallback prefix, or keeps its name
// when there is none.
void Rename(TObecnyLesniPrvek* r, std::string_view key, std::string_view fallbackPrefix = {}) {
  std::string prefix;
  if (TLesniMnozina* m = r->GetOwnerMnozina()) prefix = m->PredponaName;
  else if (!fallbackPrefix.empty()) prefix = std::string(fallbackPrefix);
  else return;
  r->SetName(prefix + " " + std::string(key));
}

// Looks a key up without moving the collection's current element.
TElement* LookupWithoutMoving(TLesniMnozina* m, const std::string& key) {
  const std::string before = m->GetAktualniPrvek() ? m->GetJmenoAktualnihoPrvku() : std::string("Ahoj");
  m->SetJmenoAktualnihoPrvku(key);
  TElement* found = m->GetAktualniPrvek();
  m->SetJmenoAktualnihoPrvku(before);
  return found;
}

// Moves an element of a live collection to the deleted ones, or frees it
// when the record holding it was made in the program.
void DeleteInto(TObecnyLesniPrvek* holder, TLesniMnozina* live, TElement* e, TLesniMnozina* deleted) {
  if (!e) return;
  const int i = live->IndexOf(e);
  if (i < 0) return;
  if (holder->GetBylNoveVytvoren()) {
    live->FreeElementAt(i);
    return;
  }
  live->DeleteElement(i);
  if (live->GetAktualniPrvek() == e) live->SetAktualniPrvek(nullptr);
  deleted->SetNextElement(e);
}

}  // namespace

// ---------------------------------------------------------------------------
// The area-sum table

SULKA_DEFINE_CLASS(TRadekPole, "E_LesOdd") {
  b.String<&TRadekPole::GetKlasifikator, &TRadekPole::SetKlasifikator>("Klasifikator");
  b.Float<&TRadekPole::ProPlocha, &TRadekPole::ProPlocha>("ProPlocha");
  b.Integer<&TRadekPole::Soucet, &TRadekPole::Soucet>("Soucet");
}

void TRadekPole::SetKlasifikator(const std::string& text) {
  constexpr size_t kMax = 30;
  if (Utf8Length(text) > kMax) {
    Report("Pozor uřezávám Klasifikátor", MsgKind::Warning);
    klasifikator_ = Utf8Substr(text, 0, kMax);
    return;
  }
  klasifikator_ = text;
}

SULKA_DEFINE_CLASS(TFPole, "E_LesOdd") {}

TFPole::TFPole() {
  for (int k = 0; k < kRadku; ++k) SetNextElement(new TRadekPole());
}

TRadekPole* TFPole::Radek(int k) const {
  if (k < 1 || k > GetCount()) return nullptr;
  return AsRecord<TRadekPole>(Children()[static_cast<size_t>(k - 1)]);
}

// ---------------------------------------------------------------------------
// TLesniPrvek, TLesniSlozenyPrvek

SULKA_DEFINE_CLASS(TLesniPrvek, "E_LesOdd") {
  b.Integer<&TLesniPrvek::KontrolaP0110, &TLesniPrvek::KontrolaP0110>("KontrolaP0110");
  b.Boolean<&TLesniPrvek::JeNactenCely, &TLesniPrvek::JeNactenCely>("JeNactenCely");
  b.Object<TOwnerEntity, &TLesniPrvek::GetCiselFenra>("ciselFenra");
  b.Integer<&TLesniPrvek::GetZasobaCelkem>("ZasobaCelkem");
  b.Integer<&TLesniPrvek::GetHektarovaZasobaCelkem>("HektarovaZasobaCelkem");
  b.Integer<&TLesniPrvek::GetSouseCelkem>("SouseCelkem");
  b.Integer<&TLesniPrvek::GetTezbyCelkem>("TezbyCelkem");
  b.Integer<&TLesniPrvek::GetTezbyVychovne>("TezbyVychovne");
}

TLesniPrvek::TLesniPrvek() {
  RId = -1;
  Puvodni_oznaceni = std::string(kNovyPrvekOznaceni);
  JeNactenCely = true;
}

bool TLesniPrvek::GetMaSmazany() {
  return HasDeleted(smazanyKategorie1_) || HasDeleted(smazanyZvlSt_) || HasDeleted(smazanyTreti_);
}

TLHC* TLesniPrvek::GetOwnerLHC() { return OwnerOf<TLHC>(this); }

SULKA_DEFINE_CLASS(TLesniSlozenyPrvek, "E_LesOdd") {
  b.Float<&TLesniSlozenyPrvek::GetPlochaPUPFL>("PlochaPUPFL");
  b.Float<&TLesniSlozenyPrvek::GetVymeraPUPFL>("VymeraPUPFL");
}

TFPole* TLesniSlozenyPrvek::GetFPole() { return Slot(this, fPole_); }

// ---------------------------------------------------------------------------
// TLHC

SULKA_DEFINE_CLASS(TLHC, "E_LesOdd") {
  using C = TLHC;
  b.Integer<&C::LHC_KOD, &C::LHC_KOD>("LHC_KOD");
  b.Integer<&C::LHC_KOD_ID, &C::LHC_KOD_ID>("LHC_KOD_ID");
  b.String<&C::LHC_NAZ, &C::LHC_NAZ>("LHC_NAZ");
  b.String<&C::LHP_OD, &C::LHP_OD>("LHP_OD");
  b.String<&C::LHP_OD, &C::LHP_OD>("LHO_OD");
  b.String<&C::LHP_DO, &C::LHP_DO>("LHP_DO");
  b.String<&C::LHP_DO, &C::LHP_DO>("LHO_DO");
  b.String<&C::PUVOD_DAT, &C::PUVOD_DAT>("PUVOD_DAT");
  b.String<&C::GetUHUL_KOD, &C::UHUL_KOD>("UHUL_KOD");
  b.Integer<&C::ETAT_TO, &C::ETAT_TO>("ETAT_TO");
  b.Integer<&C::ETAT_TV, &C::ETAT_TV>("ETAT_TV");
  b.Integer<&C::ETAT, &C::ETAT>("ETAT");
  b.String<&C::LHP_TAX, &C::LHP_TAX>("LHP_TAX");
  b.String<&C::LHP_TAX, &C::LHP_TAX>("LHO_TAX");
  b.Integer<&C::ETAT_TVYB, &C::ETAT_TVYB>("ETAT_TVYB");
  b.String<&C::LHP_Z_OD, &C::LHP_Z_OD>("LHP_Z_OD");
  b.String<&C::LHP_Z_OD, &C::LHP_Z_OD>("LHO_Z_OD");
  b.String<&C::LHP_Z_DO, &C::LHP_Z_DO>("LHP_Z_DO");
  b.String<&C::LHP_Z_DO, &C::LHP_Z_DO>("LHO_Z_DO");
  b.String<&C::LHP_Z_TAX, &C::LHP_Z_TAX>("LHP_Z_TAX");
  b.String<&C::LHP_Z_TAX, &C::LHP_Z_TAX>("LHO_Z_TAX");
  b.Integer<&C::TEZ_PROC, &C::TEZ_PROC>("TEZ_PROC");
  b.Integer<&C::NOR_PAS, &C::NOR_PAS>("NOR_PAS");
  b.Integer<&C::LHC_PN_PRO, &C::LHC_PN_PRO>("LHC_PN_PRO");
  b.Integer<&C::LHC_IND, &C::LHC_IND>("LHC_IND");
  b.Integer<&C::LHC_IND_TV, &C::LHC_IND_TV>("LHC_IND_TV");
  b.Integer<&C::LHC_IND_TO, &C::LHC_IND_TO>("LHC_IND_TO");
  b.Integer<&C::LHC_MAX, &C::LHC_MAX>("LHC_MAX");
  b.String<&C::LHP_LIC, &C::LHP_LIC>("LHP_LIC");
  b.String<&C::LHP_LIC, &C::LHP_LIC>("LHO_LIC");
  b.String<&C::LHP_Z_LIC, &C::LHP_Z_LIC>("LHP_Z_LIC");
  b.String<&C::LHP_Z_LIC, &C::LHP_Z_LIC>("LHO_Z_LIC");
  b.Float<&C::MVYCH_DO40, &C::MVYCH_DO40>("MVYCH_DO40");
  b.Float<&C::VYCH_DO40, &C::VYCH_DO40>("VYCH_DO40");
  b.Integer<&C::LHP_NEZDAR, &C::LHP_NEZDAR>("LHP_NEZDAR");
  b.Integer<&C::LHP_NEZDAR, &C::LHP_NEZDAR>("LHO_NEZDAR");
  b.String<&C::KU_DATUM, &C::KU_DATUM>("KU_DATUM");
  b.Boolean<&C::VerzeProPark1, &C::VerzeProPark1>("VerzeProPark1");
  b.Boolean<&C::VerzeProSLPKrtiny, &C::VerzeProSLPKrtiny>("VerzeProSLPKrtiny");
  b.Boolean<&C::VerzeProRador, &C::VerzeProRador>("VerzeProRador");
  b.Boolean<&C::VerzeProCesSvyc, &C::VerzeProCesSvyc>("VerzeProCesSvyc");
  b.String<&C::LHO, &C::SetLHO>("LHO");
  b.Boolean<&C::ExportProZAZ, &C::ExportProZAZ>("ExportProZAZ");
  // The exchange's views of fields stored under their own names: read back
  // from an object file they would replace the field with what the exchange
  // writes (rounded, less the increments once an export has run, the
  // state forests' code).
  b.String<&C::GetMVYCH_DO40_XML, &C::SetMVYCH_DO40_XML>("MVYCH_DO40_XML").Never();
  b.String<&C::GetVYCH_DO40_XML, &C::SetVYCH_DO40_XML>("VYCH_DO40_XML").Never();
  b.Integer<&C::GetETAT_TO_XML, &C::SetETAT_TO_XML>("ETAT_TO_XML").Never();
  b.Integer<&C::GetETAT_TV_XML, &C::SetETAT_TV_XML>("ETAT_TV_XML").Never();
  b.Integer<&C::GetLHC_KOD_XML, &C::SetLHC_KOD_XML>("LHC_KOD_XML").Never();
}

TLHC::TLHC() { ZpusobVyplneniPovinnehoMZD = 2; }

TOddeleniMN* TLHC::GetOddeleniMN() {
  if (TOddeleniMN* m = oddeleni_.get()) return m;
  TOddeleniMN* m = Slot(this, oddeleni_);
  m->NechavatJenJedenPrvek = true;
  return m;
}

TOddeleni* TLHC::GetOddeleni() { return GetOddeleniMN()->GetAktualni(); }

TOddeleni* TLHC::GetOddeleniVzdy() { return AsRecord<TOddeleni>(GetOddeleniMN()->GetAktualniPrvekVzdy()); }
TDilec* TLHC::GetDilecVzdy() {
  TOddeleni* o = GetOddeleniVzdy();
  return o ? AsRecord<TDilec>(o->GetDilecMN()->GetAktualniPrvekVzdy()) : nullptr;
}
TPorost* TLHC::GetPorostVzdy() {
  TDilec* d = GetDilecVzdy();
  return d ? AsRecord<TPorost>(d->GetPorostMN()->GetAktualniPrvekVzdy()) : nullptr;
}
TPorostniSkupina* TLHC::GetPorostniSkupinaVzdy() {
  TPorost* p = GetPorostVzdy();
  return p ? AsRecord<TPorostniSkupina>(p->GetPorostniSkupinaMN()->GetAktualniPrvekVzdy()) : nullptr;
}
TEtaz* TLHC::GetEtazVzdy() {
  TPorostniSkupina* s = GetPorostniSkupinaVzdy();
  return s ? AsRecord<TEtaz>(s->GetEtazMN()->GetAktualniPrvekVzdy()) : nullptr;
}
TDrevina* TLHC::GetDrevinaVzdy() {
  TEtaz* e = GetEtazVzdy();
  return e ? AsRecord<TDrevina>(e->GetDrevinaMN()->GetAktualniPrvekVzdy()) : nullptr;
}
TDrevina* TLHC::GetDrevinaVzdyN() {
  TEtaz* e = GetEtazVzdy();
  return e ? AsRecord<TDrevina>(e->GetDrevinaMN()->GetAktualniPrvekVzdyN()) : nullptr;
}
TPoskozeni* TLHC::GetPoskozeniVzdy() {
  TDrevina* d = GetDrevinaVzdy();
  return d ? AsRecord<TPoskozeni>(d->GetPoskozeniMN()->GetAktualniPrvekVzdy()) : nullptr;
}
TZalesneni* TLHC::GetZalesneniVzdy() {
  TEtaz* e = GetEtazVzdy();
  return e ? AsRecord<TZalesneni>(e->GetZalesneniMN()->GetAktualniPrvekVzdy()) : nullptr;
}
TZalesneni* TLHC::GetZalesneniVzdyN() {
  TEtaz* e = GetEtazVzdy();
  return e ? AsRecord<TZalesneni>(e->GetZalesneniMN()->GetAktualniPrvekVzdyN()) : nullptr;
}
TBezlesi* TLHC::GetBezlesiVzdy() {
  TPorost* p = GetPorostVzdy();
  return p ? AsRecord<TBezlesi>(p->GetBezlesiMN()->GetAktualniPrvekVzdy()) : nullptr;
}
TJinyPozemek* TLHC::GetJinyPozemekVzdy() {
  TPorost* p = GetPorostVzdy();
  return p ? AsRecord<TJinyPozemek>(p->GetJinyPozemekMN()->GetAktualniPrvekVzdy()) : nullptr;
}
TOstatni* TLHC::GetOstatniVzdy() {
  TPorost* p = GetPorostVzdy();
  return p ? AsRecord<TOstatni>(p->GetOstatniMN()->GetAktualniPrvekVzdy()) : nullptr;
}
TZvlSt* TLHC::GetZvlStVzdy() {
  TPorost* p = GetPorostVzdy();
  return p ? AsRecord<TZvlSt>(p->GetZvlStMN()->GetAktualniPrvekVzdy()) : nullptr;
}

TOddeleni* TLHC::GetOddeleniKdyzJe() { return AsRecord<TOddeleni>(GetOddeleniMN()->GetAktualniPrvekKdyzJe()); }
TDilec* TLHC::GetDilecKdyzJe() {
  TOddeleni* o = GetOddeleniKdyzJe();
  return o ? AsRecord<TDilec>(o->GetDilecMN()->GetAktualniPrvekKdyzJe()) : nullptr;
}
TPorost* TLHC::GetPorostKdyzJe() {
  TDilec* d = GetDilecKdyzJe();
  return d ? AsRecord<TPorost>(d->GetPorostMN()->GetAktualniPrvekKdyzJe()) : nullptr;
}
TPorostniSkupina* TLHC::GetPorostniSkupinaKdyzJe() {
  TPorost* p = GetPorostKdyzJe();
  return p ? AsRecord<TPorostniSkupina>(p->GetPorostniSkupinaMN()->GetAktualniPrvekKdyzJe()) : nullptr;
}
TEtaz* TLHC::GetEtazKdyzJe() {
  TPorostniSkupina* s = GetPorostniSkupinaKdyzJe();
  return s ? AsRecord<TEtaz>(s->GetEtazMN()->GetAktualniPrvekKdyzJe()) : nullptr;
}
TDrevina* TLHC::GetDrevinaKdyzJe() {
  TEtaz* e = GetEtazKdyzJe();
  return e ? AsRecord<TDrevina>(e->GetDrevinaMN()->GetAktualniPrvekKdyzJe()) : nullptr;
}
TPoskozeni* TLHC::GetPoskozeniKdyzJe() {
  TDrevina* d = GetDrevinaKdyzJe();
  TPoskozeniMN* rows = d ? d->PoskozeniMNOrNull() : nullptr;
  return rows ? AsRecord<TPoskozeni>(rows->GetAktualniPrvekKdyzJe()) : nullptr;
}
TZalesneni* TLHC::GetZalesneniKdyzJe() {
  TEtaz* e = GetEtazKdyzJe();
  TZalesneniMN* rows = e ? e->ZalesneniMNOrNull() : nullptr;
  return rows ? AsRecord<TZalesneni>(rows->GetAktualniPrvekKdyzJe()) : nullptr;
}
TBezlesi* TLHC::GetBezlesiKdyzJe() {
  TPorost* p = GetPorostKdyzJe();
  return p ? AsRecord<TBezlesi>(p->GetBezlesiMN()->GetAktualniPrvekKdyzJe()) : nullptr;
}
TJinyPozemek* TLHC::GetJinyPozemekKdyzJe() {
  TPorost* p = GetPorostKdyzJe();
  return p ? AsRecord<TJinyPozemek>(p->GetJinyPozemekMN()->GetAktualniPrvekKdyzJe()) : nullptr;
}
TOstatni* TLHC::GetOstatniKdyzJe() {
  TPorost* p = GetPorostKdyzJe();
  return p ? AsRecord<TOstatni>(p->GetOstatniMN()->GetAktualniPrvekKdyzJe()) : nullptr;
}

// ---------------------------------------------------------------------------
// TOddeleni

SULKA_DEFINE_CLASS(TOddeleni, "E_LesOdd") {
  using C = TOddeleni;
  b.Boolean<&C::Ulozeno, &C::Ulozeno>("Ulozeno");
  b.Integer<&C::GetODD, &C::SetODD>("ODD");
  // The record's identity under the column name of the compartment table.
  b.Integer<&C::RId, &C::RId>("ODD_ID");
  b.Object<TDilecMN, &C::GetDilecMN>("DilecMN").Never();
  b.Object<TDilecMN, &C::GetSmazanyDilecMN>("SmazanyDilecMN").Never();
  b.Object<TDilec, &C::GetDilec>("Dilec").Never();
  b.Integer<&C::GetOwnerLHC_KOD>("OwnerLHC_KOD");
  b.String<&C::GetOwnerLHC_NAZ>("OwnerLHC_NAZ");
  b.String<&C::DominantSLT>("DominantSLT");
  b.Integer<&C::DominantLVS>("DominantLVS");
  b.Integer<&C::Id_z_Orgur>("Id_z_Orgur");
}

TOddeleni::TOddeleni() { Puvodni_oznaceni = "-1"; }

bool TOddeleni::GetMaSmazany() { return HasDeleted(smazanyDilec_) || TLesniPrvek::GetMaSmazany(); }

void TOddeleni::SetODD(int32_t value) {
  odd_ = value;
  Rename(this, std::to_string(value));
}

TDilecMN* TOddeleni::GetDilecMN() {
  std::string step = "0";
  try {
    if (TDilecMN* m = dilec_.get()) return m;
    step = "1";
    auto* m = new TDilecMN();
    step = "2";
    m->SetName(TDilecMN::StaticClass().Name);
    step = "3";
    dilec_ = m;
    step = "4";
    SetNextElement(m);
    step = "5";
    TDilecMN* result = dilec_.get();
    step = "6";
    return result;
  } catch (const std::exception&) {
    Report("Chyba v dílecMN \"" + step + "\"");
    return nullptr;
  }
}

TDilecMN* TOddeleni::GetSmazanyDilecMN() { return Slot(this, smazanyDilec_, "SmazanyDilecMN"); }
TDilec* TOddeleni::GetDilec() { return GetDilecMN()->GetAktualni(); }
TDilec* TOddeleni::GetDilecAt(int index) { return ElementAt<TDilec>(GetDilecMN(), index); }
TDilec* TOddeleni::DilecJmenem(const std::string& key) { return AsRecord<TDilec>(LookupWithoutMoving(GetDilecMN(), key)); }

namespace {
// Every stand of every sub-compartment of the compartment, in collection order.
template <class Fn> void ForEachStand(TOddeleni* o, Fn fn) {
  TDilecMN* dilce = o->GetDilecMN();
  if (!dilce) return;
  for (int i = 0; i < dilce->GetCount(); ++i) {
    auto* d = AsRecord<TDilec>(dilce->GetElement(i));
    if (!d) continue;
    TPorostMN* porosty = d->GetPorostMN();
    for (int j = 0; j < porosty->GetCount(); ++j)
      if (auto* p = AsRecord<TPorost>(porosty->GetElement(j))) fn(p);
  }
}

}  // namespace

void TOddeleni::RemoveZeroMultiCodes() {
  ForEachStand(this, [](TPorost* p) {
    for (TLesniMnozina* m : {static_cast<TLesniMnozina*>(p->GetPorostniSkupinaMN()),
                             static_cast<TLesniMnozina*>(p->GetBezlesiMN()),
                             static_cast<TLesniMnozina*>(p->GetJinyPozemekMN()),
                             static_cast<TLesniMnozina*>(p->GetOstatniMN())}) {
      for (int i = 0; i < m->GetCount(); ++i)
        if (auto* r = AsRecord<TLesniPlosnyPrvek>(m->GetElement(i))) r->RemoveZeroCodes();
    }
  });
}

void TOddeleni::SetMenitFromColours() {
  ForEachStand(this, [](TPorost* p) {
    TPorostniSkupinaMN* skupiny = p->GetPorostniSkupinaMN();
    for (int i = 0; i < skupiny->GetCount(); ++i)
      if (auto* s = AsRecord<TPorostniSkupina>(skupiny->GetElement(i))) s->SetMenitFromColours();
  });
}

// ---------------------------------------------------------------------------
// TDilec

SULKA_DEFINE_CLASS(TDilec, "E_LesOdd") {
  b.String<&TDilec::GetDIL, &TDilec::SetDIL>("DIL");
  b.String<&TDilec::GetCeleOznaceni>("CeleOznaceni");
  b.String<&TDilec::GetCeleOznaceniKratce>("CeleOznaceniKratce");
}

bool TDilec::GetMaSmazany() { return HasDeleted(smazanyPorost_) || TLesniPrvek::GetMaSmazany(); }

void TDilec::SetDIL(const std::string& value) {
  dil_ = value;
  Rename(this, value, "DIL");
}

TOddeleni* TDilec::GetOwnerOddeleni() { return OwnerOf<TOddeleni>(this); }

std::string TDilec::GetCeleOznaceni() {
  TOddeleni* o = GetOwnerOddeleni();
  if (!o) return dil_;
  // A compartment read on its own (outside the unit's collection) has no
  // name of its own; it is then named as the collection would name it, not
  // by its class.
  return (o->IsNameStored() ? o->GetName() : "ODD " + std::to_string(o->GetODD())) + dil_;
}

std::string TDilec::GetCeleOznaceniKratce() {
  TOddeleni* o = GetOwnerOddeleni();
  return o ? std::to_string(o->GetODD()) + dil_ : dil_;
}

TPorostMN* TDilec::GetPorostMN() { return Slot(this, porost_); }
TPorost* TDilec::GetPorost() { return GetPorostMN()->GetAktualni(); }
TPorost* TDilec::GetPorostAt(int index) { return ElementAt<TPorost>(GetPorostMN(), index); }
TPorost* TDilec::PorostJmenem(const std::string& key) { return AsRecord<TPorost>(LookupWithoutMoving(GetPorostMN(), key)); }

// ---------------------------------------------------------------------------
// TPorost

SULKA_DEFINE_CLASS(TPorost, "E_LesOdd") {
  using C = TPorost;
  b.Integer<&C::PoradiAktualnihoKatastruZeSkupin, &C::PoradiAktualnihoKatastruZeSkupin>(
      "PoradiAktualnihoKatastruZeSkupin");
  b.String<&C::GetPOR, &C::SetPOR>("POR");
  b.String<&C::GetPAS_OHR, &C::SetPAS_OHR>("PAS_OHR");
  b.String<&C::GetLES_OBL, &C::SetLES_OBL>("LES_OBL");
  b.String<&C::GetLES_PODOBL, &C::SetLES_PODOBL>("LES_PODOBL");
  b.Integer<&C::KAT_SPEC, &C::KAT_SPEC>("KAT_SPEC");
  b.String<&C::MAJ_KOD, &C::MAJ_KOD>("MAJ_KOD");
  b.Integer<&C::MAJ_DRUH, &C::MAJ_DRUH>("MAJ_DRUH");
  b.String<&C::SDR_POR, &C::SDR_POR>("SDR_POR");
  b.String<&C::DRUH_POZ, &C::DRUH_POZ>("DRUH_POZ");
  // The forest manager is stored under the name its readers use.
  b.String<&C::OLH_98n, &C::OLH_98n>("OLH_98");
  b.String<&C::HIST_ROZD, &C::HIST_ROZD>("HIST_ROZD");
  b.Integer<&C::HIST_LHC, &C::HIST_LHC>("HIST_LHC");
  b.String<&C::HIST_LHPOD, &C::HIST_LHPOD>("HIST_LHPOD");
  b.String<&C::KATEG_ST, &C::KATEG_ST>("KATEG_ST");
  b.Integer<&C::DRUH_UZIV_ST, &C::DRUH_UZIV_ST>("DRUH_UZIV_ST");
  b.String<&C::TER_SK_POR_ST, &C::TER_SK_POR_ST>("TER_SK_POR_ST");
  b.String<&C::ZONACE, &C::ZONACE>("ZONACE");
  b.String<&C::ZONACE, &C::ZONACE>("PODZONA");
  b.Integer<&C::CISLO_ZONY, &C::CISLO_ZONY>("CISLO_ZONY");
  b.Integer<&C::CISLO_ZONY, &C::CISLO_ZONY>("EVCISLO_ZONY");
  b.String<&C::GetCeleOznaceni>("CeleOznaceni");
  b.String<&C::GetCeleOznaceniKratce>("CeleOznaceniKratce");
  b.Float<&C::GetPOR_P>("POR_P");
  b.Float<&C::GetPOR_V>("POR_V");
  b.Integer<&C::GetPocetKatastruZeSkupin>("PocetKatastruZeSkupin");
  // The exchange's views of fields stored under their own names: read back
  // from an object file they would derive the field again ("D" for an empty
  // PAS_OHR, a padded MAJ_KOD) or register owners and managers.
  b.String<&C::GetPAS_OHR_XML, &C::SetPAS_OHR>("PAS_OHR_XML").Never();
  b.String<&C::GetLES_OBL_XML, &C::SetLES_OBL>("LES_OBL_XML").Never();
  b.String<&C::GetLES_PODOBL_XML, &C::SetLES_PODOBL>("LES_PODOBL_XML").Never();
  b.String<&C::GetVLASTNIK, &C::SetVLASTNIK>("VLASTNIK").Never();
  b.String<&C::GetMAJ_NAZ_xml, &C::SetMAJ_NAZ_xml>("MAJ_NAZ_xml").Never();
  b.String<&C::OLH_98n, &C::SetOLH_XML>("OLH_XML").Never();
  // The lines themselves are reached through the record, not by name.
  b.Opaque("POR_TEXT", tkClass);
  b.String<&C::GetPOR_TEXT_1Radek>("POR_TEXT_1Radek");
  b.String<&C::GetPOR_TEXT_Vse, &C::SetPOR_TEXT_Vse>("POR_TEXT_Vse");
  b.String<&C::GetPOR_TEXT_Vse, &C::SetPOR_TEXT_Vse>("POR_TEXT_Xml");
  b.String<&C::GetPOR_TEXT_Vse_BezZavin>("POR_TEXT_Vse_BezZavin");
  b.String<nullptr, &C::SetPRIDPOZN>("PRIDPOZN").Never();
  b.Integer<&C::GetPocetSkupinBezlaJPaOst>("PocetSkupinBezlaJPaOst");
  b.Integer<&C::GetNejvyssiPocetzBzlJPOst>("NejvyssiPocetzBzlJPOst");
  b.String<&C::DominantSLT>("DominantSLT");
  b.Integer<&C::DominantLVS>("DominantLVS");
  // Categories, special statuses and organisation levels as single values.
  b.String<&C::GetHlavniKATEGORIE>("HlavniKATEGORIE");
  b.String<&C::GetCisHlKATEG>("CisHlKATEG");
  b.String<&C::GetZVL_STATUT, &C::SetZVL_STATUT>("ZVL_STATUT").Never();
  b.String<&C::GetZVL_STATUT2, &C::SetZVL_STATUT2>("ZVL_STATUT2").Never();
  b.String<&C::GetZVL_STATUT3, &C::SetZVL_STATUT3>("ZVL_STATUT3").Never();
  b.String<&C::GetZVL_STATUTLom>("ZVL_STATUTLom");
  b.String<&C::GetZVL_STATUT_XML, &C::SetZVL_STATUT_XML>("ZVL_STATUT_XML").Never();
  b.String<nullptr, &C::SetZVL_ST_Pridej>("ZVL_ST_Pridej").Never();
  b.String<&C::GetZVL_STATUT>("HlavniZVL_STATUT");
  b.String<&C::GetORG_UROVEN1, &C::SetORG_UROVEN1>("ORG_UROVEN1").Never();
  b.String<&C::GetORG_UROVEN2, &C::SetORG_UROVEN2>("ORG_UROVEN2").Never();
  b.String<&C::GetORG_UROVEN3, &C::SetORG_UROVEN3>("ORG_UROVEN3").Never();
  b.String<&C::GetORG_UROVEN, &C::SetORG_UROVEN>("ORG_UROVEN").Never();
  // Code texts.
  b.String<&C::GetMAJ_NAZ>("MAJ_NAZ");
  b.String<&C::GetOLH_nazev>("OLH_nazev");
  b.String<&C::GetORG_UROVEN1_nazev>("ORG_UROVEN1_nazev");
  b.String<&C::GetORG_UROVEN2_nazev>("ORG_UROVEN2_nazev");
  b.String<&C::GetORG_UROVEN3_nazev>("ORG_UROVEN3_nazev");
  b.String<&C::GetMAJ_DR_NAZ>("MAJ_DR_NAZ");
  b.String<&C::GetOlH_DleTb_Majetky>("OlH_DleTb_Majetky");
  b.String<&C::GetOLH_LIC>("OLH_LIC");
  b.String<&C::GetOLH_PRAV_TIT>("OLH_PRAV_TIT");
  b.String<&C::GetOLH_ID>("OLH_ID");
  b.String<&C::GetLES_OBL_nazev>("LES_OBL_nazev");
  b.String<&C::GetLES_PODOBL_nazev>("LES_PODOBL_nazev");
  b.String<&C::GetSDR_POR_nazev>("SDR_POR_nazev");
  b.String<&C::GetPAS_OHR_nazev>("PAS_OHR_nazev");
  b.String<&C::GetDRUH_POZ_nazev>("DRUH_POZ_nazev");
  b.String<&C::GetZVL_STATUT_nazev>("ZVL_STATUT_nazev");
  // The stand's rows of the combined stand-category table.
  b.String<&C::GetKategorieVcetnePrekryvu_zTabulkyPorostu>("KategorieVcetnePrekryvu_zTabulkyPorostu");
  b.String<&C::GetZvlStVcetnePrekryvu_zTabulkyPorostu>("ZvlStVcetnePrekryvu_zTabulkyPorostu");
  b.String<&C::GetTexty_Z_KategPor>("Texty_Z_KategPor");
}

bool TPorost::GetMaSmazany() {
  return HasDeleted(smazanySkupiny_) || HasDeleted(smazanyBezlesi_) || HasDeleted(smazanyOstatni_) ||
         HasDeleted(smazanyJinyPozemek_) || TLesniPrvek::GetMaSmazany();
}

void TPorost::SetPOR(const std::string& value) {
  if (TrimSpaces(value).empty()) return;
  por_ = value;
  Rename(this, value, "POR");
}

TDilec* TPorost::GetOwnerDilec() { return OwnerOf<TDilec>(this); }

std::string TPorost::GetCeleOznaceni() {
  TDilec* d = GetOwnerDilec();
  return "Porost: " + (d ? d->GetCeleOznaceni() : std::string()) + por_;
}

std::string TPorost::GetCeleOznaceniKratce() {
  TDilec* d = GetOwnerDilec();
  return d ? d->GetCeleOznaceniKratce() + por_ : por_;
}

TPorostniSkupinaMN* TPorost::GetPorostniSkupinaMN() { return Slot(this, skupiny_); }
TBezlesiMN* TPorost::GetBezlesiMN() { return Slot(this, bezlesi_); }
TJinyPozemekMN* TPorost::GetJinyPozemekMN() { return Slot(this, jinyPozemek_); }
TOstatniMN* TPorost::GetOstatniMN() { return Slot(this, ostatni_); }
TKategorie1MN* TPorost::GetKategorie1MN() { return Slot(this, kategorie1_); }
TKategorie1MN* TJinyPozemek::GetKategorie1MN() { return Slot(this, kategorie1_); }
TZvlStMN* TPorost::GetZvlStMN() { return Slot(this, zvlSt_); }
TOrg_UrovenMN* TPorost::GetOrg_UrovenMN() { return Slot(this, orgUroven_); }
TKategorie1MN* TPorost::GetSmazanyKategorie1MN() { return Slot(this, smazanyKategorie1_, "SmazanyKategorie1MN"); }
TZvlStMN* TPorost::GetSmazanyZvlStMN() { return Slot(this, smazanyZvlSt_, "SmazanyZvlStMN"); }

TPorostniSkupina* TPorost::GetPorostniSkupina() { return GetPorostniSkupinaMN()->GetAktualni(); }
TBezlesi* TPorost::GetBezlesi() { return GetBezlesiMN()->GetAktualni(); }
TJinyPozemek* TPorost::GetJinyPozemek() { return GetJinyPozemekMN()->GetAktualni(); }
TOstatni* TPorost::GetOstatni() { return GetOstatniMN()->GetAktualni(); }
TPorostniSkupina* TPorost::GetPorostniSkupinaAt(int index) {
  return ElementAt<TPorostniSkupina>(GetPorostniSkupinaMN(), index);
}
TBezlesi* TPorost::GetBezlesiAt(int index) { return ElementAt<TBezlesi>(GetBezlesiMN(), index); }
TJinyPozemek* TPorost::GetJinyPozemekAt(int index) { return ElementAt<TJinyPozemek>(GetJinyPozemekMN(), index); }
TOstatni* TPorost::GetOstatniAt(int index) { return ElementAt<TOstatni>(GetOstatniMN(), index); }
TZvlSt* TPorost::GetZvlStAt(int index) { return ElementAt<TZvlSt>(GetZvlStMN(), index); }
TKategorie1* TPorost::GetKategorie1At(int index) { return ElementAt<TKategorie1>(GetKategorie1MN(), index); }

void TPorost::SmazKategorii1(TKategorie1* k) {
  DeleteInto(this, GetKategorie1MN(), k, GetBylNoveVytvoren() ? nullptr : GetSmazanyKategorie1MN());
}

void TPorost::SmazZvlSt(TZvlSt* z) {
  DeleteInto(this, GetZvlStMN(), z, GetBylNoveVytvoren() ? nullptr : GetSmazanyZvlStMN());
}

// ---------------------------------------------------------------------------
// TLesniPlosnyPrvek

SULKA_DEFINE_CLASS(TLesniPlosnyPrvek, "E_LesOdd") {
  using C = TLesniPlosnyPrvek;
  b.Float<&C::StaraPlocha, &C::StaraPlocha>("StaraPlocha");
  b.Float<&C::Plocha0, &C::Plocha0>("Plocha0");
  b.Float<&C::Vymera, &C::Vymera>("Vymera");
  b.Float<&C::GetPlocha, &C::SetPlocha>("Plocha");
  b.Float<&C::PlochaDleP0110, &C::PlochaDleP0110>("PlochaDleP0110");
  b.Float<&C::VymeraDleP0110, &C::VymeraDleP0110>("VymeraDleP0110");
  b.Integer<&C::KVAL_P, &C::KVAL_P>("KVAL_P");
  b.Integer<&C::POT_VLAST, &C::POT_VLAST>("POT_VLAST");
  b.Integer<&C::POT_VLAST, &C::POT_VLAST>("KAT_PAR_KOD");
  b.String<&C::SKUPPARC, &C::SKUPPARC>("SKUPPARC");
  b.Integer<&C::GetLLES_URAD, &C::SetLLES_URAD>("LLES_URAD");
  b.Integer<&C::KU_KOD, &C::KU_KOD>("KU_KOD");
  b.Boolean<&C::PouzivatPlochuJakoVymeru, &C::PouzivatPlochuJakoVymeru>("PouzivatPlochuJakoVymeru");
  b.String<&C::Zona1, &C::Zona1>("Zona1");
  b.String<&C::PLT, &C::PLT>("PLT");
  b.String<&C::GetLT, &C::SetLT>("LT");
  b.String<&C::GetSLT, &C::SetSLT>("SLT");
  b.Object<TNasobny_LongIntMN, &C::GetEVL_KODmn>("EVL_KODmn").Never();
  b.Object<TNasobny_LongIntMN, &C::GetNPP_KODmn>("NPP_KODmn").Never();
  b.Object<TNasobny_LongIntMN, &C::GetNPR_KODmn>("NPR_KODmn").Never();
  b.Integer<&C::PO_KOD, &C::PO_KOD>("PO_KOD");
  b.Integer<&C::CHKO_KOD, &C::CHKO_KOD>("CHKO_KOD");
  b.Integer<&C::CHKO_Z_KOD, &C::CHKO_Z_KOD>("CHKO_Z_KOD");
  b.Integer<&C::NP_KOD, &C::NP_KOD>("NP_KOD");
  b.Integer<&C::NP_Z_KOD, &C::NP_Z_KOD>("NP_Z_KOD");
  b.Integer<&C::PP_KOD, &C::PP_KOD>("PP_KOD");
  b.Integer<&C::PR_KOD, &C::PR_KOD>("PR_KOD");
  b.Integer<&C::SCHU_KOD, &C::SCHU_KOD>("SCHU_KOD");
  b.Integer<&C::LVS, &C::LVS>("LVS");
  b.String<&C::MNG_REZIM, &C::MNG_REZIM>("MNG_REZIM");
  b.String<&C::MNG_REZIM, &C::MNG_REZIM>("NPS_KOD_1");
  b.String<&C::GetKU_KOD_xml, &C::SetKU_KOD_xml>("KU_KOD_xml");
  b.String<&C::GetKU_KOD_xml, &C::SetKU_KOD_xml>("KATUZE_KOD");
  b.Integer<&C::GetLES_URAD, &C::SetLES_URAD>("LES_URAD");
  b.Integer<&C::GetLES_URAD, &C::SetORP>("ORP");
  b.Integer<nullptr, &C::SetLES_URAD_Z_KU_KOD>("LES_URAD_Z_KU_KOD").Never();
  b.Integer<nullptr, &C::SetNactiORPzKU>("NactiORPzKU").Never();
  b.String<nullptr, &C::SetNactiORPzKU6>("NactiORPzKU6").Never();
  b.Integer<&C::GetLVS_XML>("LVS_XML");
  b.String<&C::GetPLT_XML>("PLT_XML");
  b.String<&C::GetVypoctenyPLT>("VypoctenyPLT");
  // Protection codes and owner numbers as texts.
  b.String<&C::GetEVL_KOD, &C::SetEVL_KOD>("EVL_KOD").Never();
  b.String<&C::GetNPP_KOD, &C::SetNPP_KOD>("NPP_KOD").Never();
  b.String<&C::GetNPR_KOD, &C::SetNPR_KOD>("NPR_KOD").Never();
  b.String<&C::GetEVL_KOD_XML, &C::SetEVL_KOD_XML>("EVL_KOD_XML").Never();
  b.String<&C::GetNPP_KOD_XML, &C::SetNPP_KOD_XML>("NPP_KOD_XML").Never();
  b.String<&C::GetNPR_KOD_XML, &C::SetNPR_KOD_XML>("NPR_KOD_XML").Never();
  b.String<&C::GetEVL_KODLom, &C::SetEVL_KODLom>("EVL_KODLom").Never();
  b.String<&C::GetNPP_KODLom, &C::SetNPP_KODLom>("NPP_KODLom").Never();
  b.String<&C::GetNPR_KODLom, &C::SetNPR_KODLom>("NPR_KODLom").Never();
  b.String<&C::GetCISLO_TEL_XML, &C::SetCISLO_TEL_XML>("CISLO_TEL_XML").Never();
  b.String<&C::GetCISLO_TEL_Lom, &C::SetCISLO_TEL_Lom>("CISLO_TEL_Lom").Never();
  b.String<nullptr, &C::SetPridejCislo_TEL>("PridejCislo_TEL").Never();
  b.String<&C::GetSCHU_KOD_XML, &C::SetSCHU_KOD_XML>("SCHU_KOD_XML").Never();
  b.String<&C::GetOCHR_PRIR, &C::SetOCHR_PRIR>("OCHR_PRIR").Never();
  b.String<&C::GetOCHR_PRIR_sumava>("OCHR_PRIR_sumava");
  b.String<&C::GetOCHR_PRIR_Nazvy>("OCHR_PRIR_Nazvy");
  b.Integer<&C::GetOCHR_PRIR_pocet_RadkuProTisk>("OCHR_PRIR_pocet_RadkuProTisk");
  b.String<&C::GetChybaVOchrPrir>("ChybaVOchrPrir");
  // Code texts.
  b.String<&C::GetNazevKatastru>("NazevKatastru");
  b.String<&C::GetNazevKatastru>("KU_NAZ");
  b.String<&C::GetLES_URAD_Nazev>("LES_URAD_Nazev");
  b.String<&C::GetLES_URAD_NazevBezCisla>("LES_URAD_NazevBezCisla");
  b.String<&C::GetKRAJ>("KRAJ");
  b.String<&C::GetKVAL_P_nazev>("KVAL_P_nazev");
  b.String<&C::GetPLT_nazev>("PLT_nazev");
  b.String<&C::GetLVS_Nazev>("LVS_Nazev");
  b.String<&C::GetPO_Nazev>("PO_Nazev");
  b.String<&C::GetCHKO_Nazev>("CHKO_Nazev");
  b.String<&C::GetCHKO_Z_Nazev>("CHKO_Z_Nazev");
  b.String<&C::GetNP_Nazev>("NP_Nazev");
  b.String<&C::GetNP_Z_Nazev>("NP_Z_Nazev");
  b.String<&C::GetPP_Nazev>("PP_Nazev");
  b.String<&C::GetPR_Nazev>("PR_Nazev");
  b.String<&C::GetSCHU_Nazev>("SCHU_Nazev");
  b.String<&C::GetPO_Nazev_HEL>("PO_Nazev_HEL");
  b.String<&C::GetCHKO_Nazev_HEL>("CHKO_Nazev_HEL");
  b.String<&C::GetNP_Nazev_HEL>("NP_Nazev_HEL");
  b.String<&C::GetPP_Nazev_HEL>("PP_Nazev_HEL");
  b.String<&C::GetPR_Nazev_HEL>("PR_Nazev_HEL");
  b.String<&C::GetSCHU_Nazev_HEL>("SCHU_Nazev_HEL");
  b.String<&C::GetCHKO_Z_KOD_HEL>("CHKO_Z_KOD_HEL");
  b.String<&C::GetNP_Z_KOD_HEL>("NP_Z_KOD_HEL");
  b.String<&C::GetEVL_NazevMN_HEL>("EVL_NazevMN_HEL");
  b.String<&C::GetNPP_NazevMN_HEL>("NPP_NazevMN_HEL");
  b.String<&C::GetNPR_NazevMN_HEL>("NPR_NazevMN_HEL");
}

TPorost* TLesniPlosnyPrvek::GetOwnerPorost() { return OwnerOf<TPorost>(this); }
TNasobny_VlastnikMN* TLesniPlosnyPrvek::GetVlastnikMN() { return Slot(this, vlastnik_); }
TNasobny_LongIntMN* TLesniPlosnyPrvek::GetEVL_KODmn() { return Slot(this, evl_); }
TNasobny_LongIntMN* TLesniPlosnyPrvek::GetNPP_KODmn() { return Slot(this, npp_); }
TNasobny_LongIntMN* TLesniPlosnyPrvek::GetNPR_KODmn() { return Slot(this, npr_); }

void TLesniPlosnyPrvek::RemoveZeroCodes() {
  for (TNasobny_LongIntMN* m : {evl_.get(), npp_.get(), npr_.get()}) {
    if (!m) continue;
    // A code whose number is 0 but whose text is more ("CZ0614134") stays.
    for (int i = m->GetCount() - 1; i >= 0; --i)
      if (auto* n = AsRecord<TNasobny_LongInt>(m->GetElement(i)); n && n->GetText() == "0") m->FreeElement(n);
  }
}

std::string TLesniPlosnyPrvek::OznaceniUPorostu(std::string_view label, std::string_view key) {
  TPorost* p = GetOwnerPorost();
  return (p ? p->GetCeleOznaceniKratce() : std::string()) + std::string(label) + std::string(key);
}

// ---------------------------------------------------------------------------
// TPorostniSkupina

SULKA_DEFINE_CLASS(TPorostniSkupina, "E_LesOdd") {
  using C = TPorostniSkupina;
  b.String<&C::GetPSK, &C::SetPSK>("PSK");
  b.Integer<&C::PRIB_VZD, &C::PRIB_VZD>("PRIB_VZD");
  b.Integer<&C::CIL_HS, &C::CIL_HS>("CIL_HS");
  b.String<&C::HOSP_TVAR, &C::HOSP_TVAR>("HOSP_TVAR");
  b.String<&C::TER_TYP, &C::TER_TYP>("TER_TYP");
  b.String<&C::Terenni_skupina, &C::Terenni_skupina>("Terenni_skupina");
  b.Integer<&C::Uzivatel, &C::Uzivatel>("Uzivatel");
  b.Integer<&C::HOSP_ZP, &C::HOSP_ZP>("HOSP_ZP");
  b.String<&C::GetDAN, &C::SetDAN>("DAN");
  b.String<&C::PSK_TEXT, &C::PSK_TEXT>("PSK_TEXT");
  b.Integer<&C::SRAFA, &C::SRAFA>("SRAFA");
  b.Integer<&C::ZPUSOB_P0135, &C::ZPUSOB_P0135>("ZPUSOB_P0135");
  b.Float<&C::GetTO_P_P0135, &C::SetTO_P_P0135>("TO_P_P0135");
  b.Float<&C::Proc_P0135, &C::Proc_P0135>("Proc_P0135");
  b.Float<&C::ProcTO_P0135, &C::ProcTO_P0135>("ProcTO_P0135");
  b.String<&C::PSK_Nactene, &C::PSK_Nactene>("PSK_Nactene");
  b.String<&C::StareOzn, &C::StareOzn>("StareOzn");
  b.String<&C::Face, &C::Face>("Face");
  b.String<&C::BotanLok, &C::BotanLok>("BotanLok");
  b.String<&C::SegmVyv, &C::SegmVyv>("SegmVyv");
  b.String<&C::TypManag, &C::TypManag>("TypManag");
  b.String<&C::TxtNepis, &C::TxtNepis>("TxtNepis");
  b.String<&C::KodPrirStan, &C::KodPrirStan>("KodPrirStan");
  b.String<&C::KodPrirStan, &C::KodPrirStan>("TYP_STANOVISTE");
  b.String<&C::Biotop, &C::Biotop>("Biotop");
  b.String<&C::RSO, &C::RSO>("RSO");
  b.String<&C::Revize, &C::Revize>("Revize");
  b.String<&C::Revize, &C::Revize>("BIOTOP_REVIZE");
  b.String<&C::Prioritni, &C::Prioritni>("Prioritni");
  b.String<&C::Prioritni, &C::Prioritni>("BIOTOP_PRIORITNI");
  b.Integer<&C::Rok_Sum, &C::Rok_Sum>("Rok_Sum");
  b.Integer<&C::Rok_Sum, &C::Rok_Sum>("BIOTOP_REVIZE_ROK");
  b.String<&C::StupPriroz, &C::StupPriroz>("StupPriroz");
  b.String<&C::StupPriroz, &C::StupPriroz>("STUPEN_PRIROZENOSTI");
  b.Integer<&C::PocetCasti, &C::PocetCasti>("PocetCasti");
  // The area fields under the group's own column names.
  b.Float<&C::Plocha0, &C::Plocha0>("PSK_P0");
  b.Float<&C::Vymera, &C::Vymera>("PSK_V");
  b.String<&C::PLT, &C::PLT>("PLT_PSK");
  b.String<&C::GetCeleOznaceni>("CeleOznaceni");
  b.String<&C::GetCeleOznaceniKratce>("CeleOznaceniKratce");
  // Values of the group (standgroupvalues.cpp). The forms that compute
  // or act when written are never stored: reading an object file would
  // run them again.
  b.Float<&C::GetPSK_P, &C::SetPSK_P>("PSK_P").Never();
  b.Float<&C::GetPSK_P, &C::SetPSK_P_KEV>("PSK_P_KEV").Never();
  b.String<&C::GetPlochaXML, &C::SetPlochaZTextu>("PSK_P_XML").Never();
  b.String<&C::GetPlocha0XML, &C::SetPlocha0XML>("PSK_P0_XML").Never();
  b.String<&C::GetVymeraXML, &C::SetVymeraZTextu>("PSK_V_XML").Never();
  b.String<&C::GetPSK_XML, &C::SetPSK_XML>("PSK_XML").Never();
  b.String<&C::GetPSK>("Ozn");
  b.String<&C::GetPSKzEtazi3>("PSKzEtazi3");
  b.String<&C::GetPSKzEtaziProKont1>("PSKzEtaziProKont1");
  b.Float<&C::GetPSK_PzEtaz_PP>("PSK_PzEtaz_PP");
  b.Integer<&C::GetCelZakmZEtazi>("CelZakmZEtazi");
  b.Float<&C::GetSkup_TO_P, &C::SetSkup_TO_P>("Skup_TO_P").Never();
  b.Float<&C::GetSkup_TV_P, &C::SetSkup_TV_P>("Skup_TV_P").Never();
  b.Float<&C::GetSkup_PRO_P, &C::SetSkup_PRO_P>("Skup_PRO_P").Never();
  b.Float<&C::GetSkup_TV_PRO_P, &C::SetSkup_TV_PRO_P>("Skup_TV_PRO_P").Never();
  b.Float<&C::GetSkup_PomRek_DomVyst, &C::SetSkup_PomRek_DomVyst>("Skup_PomRek_DomVyst").Never();
  b.Float<&C::GetPl_Zasahu, &C::SetPl_Zasahu>("Pl_Zasahu_P0135").Never();
  b.Boolean<&C::GetJePritomenNMD_DTO>("JePritomenNMD_DTO");
  b.String<&C::GetPoznamka_Text>("Poznamka_Text");
  b.String<&C::GetNMD_Text>("NMD_Text");
  b.String<&C::GetDTO_Text>("DTO_Text");
  b.String<nullptr, &C::SetPRIDPOZN>("PRIDPOZN");
  b.String<&C::GetHOSP_ZP_Nazev>("HOSP_ZP_Nazev");
  b.String<&C::GetTER_TYP_Nazev>("TER_TYP_Nazev");
  b.String<&C::GetTypManag_Nazev>("TypManag_Nazev");
  b.String<&C::GetDAN_Nazev>("DAN_Nazev");
  b.String<&C::GetPOT_VLAST_Nazev>("POT_VLAST_Nazev");
  b.String<&C::GetTypPrirStan>("TypPrirStan");
  b.String<&C::GetTypPrirStan>("TYP_STANOVISTE_Nazev");
  b.String<&C::GetSTAN_RADA>("STAN_RADA");
  b.String<&C::GetMAJ_KOD>("MAJ_KOD");
  b.Integer<&C::GetMAJ_DRUH>("MAJ_DRUH");
  b.String<&C::GetPocetCastiSlovne, &C::SetPocetCastiSlovne>("PocetCastiSlovne").Never();
  // Area changes (areachanges.cpp).
  b.Integer<nullptr, &C::SetPSK_KVAL_Vypocet>("PSK_KVAL_Vypocet");
  b.Integer<nullptr, &C::SetPSK_KVAL_BezVypoctu>("PSK_KVAL_BezVypoctu");
  b.Integer<&C::GetPocetRadkuProPlanPece>("PocetRadkuProPlanPece");
}

TPorostniSkupina::TPorostniSkupina() { Plocha = 1.0; }

bool TPorostniSkupina::GetMaSmazany() { return HasDeleted(smazanyEtaz_) || TLesniPrvek::GetMaSmazany(); }

void TPorostniSkupina::SetPSK(const std::string& value) {
  const std::string psk = NormalizeOznaceniList(value);
  if (TLesniMnozina* m = GetOwnerMnozina()) {
    if (psk != psk_ && m->ExistujePrvekPodleHodnotyProperty("PSK", psk)) {
      BeepAndShowMessage("Porostní skupina \"" + psk + "\" už existuje. Stávající skupina nebude přejmenována.");
      return;
    }
  }
  psk_ = psk;
  Rename(this, psk, "SKUP");
}

std::string TPorostniSkupina::GetCeleOznaceni() {
  TPorost* p = GetOwnerPorost();
  return (p ? p->GetCeleOznaceni() : std::string()) + " Skup: " + psk_;
}

std::string TPorostniSkupina::GetCeleOznaceniKratce() {
  std::string psk;
  for (char c : psk_)
    if (c != ' ') psk += c;
  TPorost* p = GetOwnerPorost();
  return (p ? p->GetCeleOznaceniKratce() : std::string()) + psk;
}

TEtazMN* TPorostniSkupina::GetEtazMN() { return Slot(this, etaz_); }
TEtaz* TPorostniSkupina::GetEtaz() { return GetEtazMN()->GetAktualni(); }
TEtaz* TPorostniSkupina::GetEtazAt(int index) { return ElementAt<TEtaz>(GetEtazMN(), index); }

bool TLesniPrvek::FieldIsUserEntered(std::string_view name) { return GetBarvaVlastnosti(name) == kClAqua; }

void TPorostniSkupina::SetMenitFromColours() {
  TEtazMN* etaze = GetEtazMN();
  for (int i = 0; i < etaze->GetCount(); ++i) {
    auto* e = AsRecord<TEtaz>(etaze->GetElement(i));
    if (!e) continue;
    e->ETAZ_PSMenit = !e->FieldIsUserEntered("ETAZ_PS");
    e->PRO_PMenit = !e->FieldIsUserEntered("PRO_P");
    e->TV_PMenit = !e->FieldIsUserEntered("TV_P_KEV");
    e->TO_PMenit = !e->FieldIsUserEntered("TO_P_KEV");
    e->PlochaZalesneniMenit = !e->FieldIsUserEntered("ZAL_P_KEV");
  }
}

// ---------------------------------------------------------------------------
// Non-stand land

SULKA_DEFINE_CLASS(TLesniPlosnyNeporostniPrvek, "E_LesOdd") {
  b.String<&TLesniPlosnyNeporostniPrvek::INV_CIS, &TLesniPlosnyNeporostniPrvek::INV_CIS>("INV_CIS");
  b.String<&TLesniPlosnyNeporostniPrvek::GetMAJ_KOD>("MAJ_KOD");
  b.Integer<&TLesniPlosnyNeporostniPrvek::GetMAJ_DRUH>("MAJ_DRUH");
  b.String<&TLesniPlosnyNeporostniPrvek::GetMAJ_NAZ>("MAJ_NAZ");
}

namespace {
// The base fields again under the kind's own column names.
template <class C> void SuffixedNames(ClassBuilder<C>& b, const char* p0, const char* p, const char* v,
                                      const char* kvalP, const char* potVlast, const char* katPar,
                                      const char* skupParc, const char* invCis, const char* kuKod) {
  b.template Float<&C::Plocha0, &C::Plocha0>(p0);
  b.template Float<&C::GetPlocha, &C::SetPlocha>(p);
  b.template Float<&C::Vymera, &C::Vymera>(v);
  b.template Integer<&C::KVAL_P, &C::KVAL_P>(kvalP);
  b.template Integer<&C::POT_VLAST, &C::POT_VLAST>(potVlast);
  b.template Integer<&C::POT_VLAST, &C::POT_VLAST>(katPar);
  b.template String<&C::SKUPPARC, &C::SKUPPARC>(skupParc);
  b.template String<&C::INV_CIS, &C::INV_CIS>(invCis);
  b.template Integer<&C::KU_KOD, &C::KU_KOD>(kuKod);
}

// The computed values under the kind's own names.
template <class C> void SuffixedValues(ClassBuilder<C>& b, std::string_view kind) {
  const std::string k(kind);
  b.template String<&C::GetPlocha_st, &C::SetPlochaZTextu>(k + "_P_st");
  b.template String<&C::GetVymera_st, &C::SetVymeraZTextu>(k + "_V_st");
  b.template Integer<nullptr, &C::SetKVAL_Vypocet>(k + "_KVAL_Vypocet").Never();
  b.template Integer<&C::GetLES_URAD, &C::SetLES_URAD>("LES_URAD_" + k);
  b.template String<&C::GetMAJ_KOD>("MAJ_KOD_" + k);
  b.template Integer<&C::GetMAJ_DRUH>("MAJ_DRUH_" + k);
  b.template String<&C::GetOzn>("Ozn");
}
}  // namespace

SULKA_DEFINE_CLASS(TBezlesi, "E_LesOdd") {
  using C = TBezlesi;
  b.Integer<&C::GetBZL, &C::SetBZL>("BZL");
  b.String<&C::BZL_VYUZ, &C::BZL_VYUZ>("BZL_VYUZ");
  SuffixedNames(b, "BZL_P0", "BZL_P", "BZL_V", "KVAL_P_BZL", "POT_VLAST_BZL", "KAT_PAR_KOD_BZL", "SKUPPARC_BZL",
                "INV_CIS_BZL", "KU_KOD_BZL");
  b.String<&C::MNG_REZIM, &C::MNG_REZIM>("BZL_MNG_REZIM");
  b.String<&C::VYUZITI, &C::VYUZITI>("BZL_DRUH");
  b.String<&C::LT, &C::LT>("LT_BZL");
  b.String<&C::PLT, &C::PLT>("PLT_BZL");
  b.Integer<&C::LVS, &C::LVS>("LVS_BZL");
  b.String<&C::GetCeleOznaceni>("CeleOznaceni");
  SuffixedValues(b, "BZL");
  b.String<&C::GetSLT_XML, &C::SetSLT>("SLT_BZL");
  b.String<&C::GetSLT_XML, &C::SetSLT>("SLT_XML");
  b.String<&C::BZL_VYUZ, &C::SetBZL_VYUZ1>("BZL_VYUZ1");
  b.String<&C::GetMAJ_NAZ>("MAJ_NAZ_BZL");
  b.String<&C::GetNazevKatastru>("NazevKatastru_BZL");
  b.String<&C::GetNazevKatastru>("KU_NAZ_BZL");
  b.String<&C::GetCISLO_TEL_Lom, &C::SetCISLO_TEL_Lom>("CISLO_TEL_BZL").Never();
  b.String<&C::GetOCHR_PRIR, &C::SetOCHR_PRIR>("OCHR_PRIR_BZL").Never();
  b.String<&C::GetLES_URAD_Nazev>("LES_URAD_BZL_nazev");
  b.String<&C::GetKVAL_P_nazev>("KVAL_P_BZL_nazev");
  b.String<&C::GetBZL_DRUH_nazev>("BZL_DRUH_nazev");
  b.Boolean<&C::GetBZL_DRUHVPoradku>("BZL_DRUHVPoradku");
  // The exchange forms of the areas (standgroupvalues.cpp).
  b.String<&C::GetPlochaXML, &C::SetPlochaZTextu>("BZL_P_XML").Never();
  b.String<&C::GetPlocha0XML, &C::SetPlocha0XML>("BZL_P0_XML").Never();
  b.String<&C::GetVymeraXML, &C::SetVymeraZTextu>("BZL_V_XML").Never();
}

void TBezlesi::SetBZL(int32_t value) {
  key_ = value;
  Rename(this, std::to_string(value));
}

std::string TBezlesi::GetCeleOznaceni() { return OznaceniUPorostu(" Bezlesí: ", std::to_string(key_)); }

SULKA_DEFINE_CLASS(TJinyPozemek, "E_LesOdd") {
  using C = TJinyPozemek;
  b.Integer<&C::GetJP, &C::SetJP>("JP");
  b.String<&C::JP_PUPFL, &C::JP_PUPFL>("JP_PUPFL");
  b.String<&C::DRUH_POZ, &C::DRUH_POZ>("DRUH_POZ");
  b.String<&C::DRUH_POZ, &C::DRUH_POZ>("DRUH_POZ_JP");
  b.String<&C::JP_VYUZ, &C::JP_VYUZ>("JP_VYUZ");
  SuffixedNames(b, "JP_P0", "JP_P", "JP_V", "KVAL_P_JP", "POT_VLAST_JP", "KAT_PAR_KOD_JP", "SKUPPARC_JP",
                "INV_CIS_JP", "KU_KOD_JP");
  b.String<&C::MNG_REZIM, &C::MNG_REZIM>("JP_MNG_REZIM");
  b.String<&C::VYUZITI, &C::VYUZITI>("JP_DRUH");
  b.Integer<&C::LVS, &C::LVS>("LVS_JP");
  b.String<&C::GetCeleOznaceni>("CeleOznaceni");
  SuffixedValues(b, "JP");
  b.String<&C::GetSLT_XML, &C::SetSLT>("SLT_XML");
  b.String<&C::GetMAJ_NAZ>("MAJ_NAZ_JP");
  b.String<&C::GetNazevKatastru>("NazevKatastru_JP");
  b.String<&C::GetNazevKatastru>("KU_NAZ_JP");
  b.String<&C::GetCISLO_TEL_Lom, &C::SetCISLO_TEL_Lom>("CISLO_TEL_JP").Never();
  b.String<&C::GetOCHR_PRIR, &C::SetOCHR_PRIR>("OCHR_PRIR_JP").Never();
  b.String<&C::GetLES_URAD_Nazev>("LES_URAD_JP_nazev");
  b.String<&C::GetKVAL_P_nazev>("KVAL_P_JP_nazev");
  b.String<&C::GetJP_DRUH_nazev>("JP_DRUH_nazev");
  b.Boolean<&C::GetJP_DRUHVPoradku>("JP_DRUHVPoradku");
  b.String<&C::GetDRUH_POZ_JP_nazev>("DRUH_POZ_JP_nazev");
  // The exchange forms of the areas (standgroupvalues.cpp).
  b.String<&C::GetPlochaXML, &C::SetPlochaZTextu>("JP_P_XML").Never();
  b.String<&C::GetPlocha0XML, &C::SetPlocha0XML>("JP_P0_XML").Never();
  b.String<&C::GetVymeraXML, &C::SetVymeraZTextu>("JP_V_XML").Never();
}

void TJinyPozemek::SetJP(int32_t value) {
  key_ = value;
  Rename(this, std::to_string(value));
}

std::string TJinyPozemek::GetCeleOznaceni() { return OznaceniUPorostu(" JinPoz: ", std::to_string(key_)); }

SULKA_DEFINE_CLASS(TOstatni, "E_LesOdd") {
  using C = TOstatni;
  b.Integer<&C::GetOST, &C::SetOST>("OST");
  b.Integer<&C::GetOST, &C::SetOST>("OP");
  b.String<&C::DRUH_POZ, &C::DRUH_POZ>("DRUH_POZ");
  b.String<&C::DRUH_POZ, &C::DRUH_POZ>("DRUH_POZ_OST");
  b.String<&C::OST_VYUZ, &C::OST_VYUZ>("OST_VYUZ");
  b.String<&C::OST_VYUZ, &C::OST_VYUZ>("OP_VYUZ");
  SuffixedNames(b, "OST_P0", "OST_P", "OST_V", "KVAL_P_OST", "POT_VLAST_OST", "KAT_PAR_KOD_OST", "SKUPPARC_OST",
                "INV_CIS_OST", "KU_KOD_OST");
  b.Float<&C::Plocha0, &C::Plocha0>("OP_P0");
  b.Float<&C::GetPlocha, &C::SetPlocha>("OP_P");
  b.Float<&C::Vymera, &C::Vymera>("OP_V");
  b.String<&C::VYUZITI, &C::VYUZITI>("OP_DRUH");
  b.String<&C::GetCeleOznaceni>("CeleOznaceni");
  SuffixedValues(b, "OST");
  b.String<&C::GetMAJ_NAZ>("MAJ_NAZ_OST");
  b.String<&C::GetNazevKatastru>("NazevKatastru_OST");
  b.String<&C::GetNazevKatastru>("KU_NAZ_OST");
  b.String<&C::GetCISLO_TEL_Lom, &C::SetCISLO_TEL_Lom>("CISLO_TEL_OST").Never();
  b.String<&C::GetOCHR_PRIR, &C::SetOCHR_PRIR>("OCHR_PRIR_OST").Never();
  b.String<&C::GetOP_DRUH_nazev>("OP_DRUH_nazev");
  b.Boolean<&C::GetOP_DRUHVPoradku>("OP_DRUHVPoradku");
  // The exchange forms of the areas (standgroupvalues.cpp).
  b.String<&C::GetPlochaXML, &C::SetPlochaZTextu>("OST_P_XML").Never();
  b.String<&C::GetPlocha0XML, &C::SetPlocha0XML>("OST_P0_XML").Never();
  b.String<&C::GetVymeraXML, &C::SetVymeraZTextu>("OST_V_XML").Never();
  b.String<&C::GetPlochaXML, &C::SetPlochaZTextu>("OP_P_XML").Never();
  b.String<&C::GetPlocha0XML, &C::SetPlocha0XML>("OP_P0_XML").Never();
  b.String<&C::GetVymeraXML, &C::SetVymeraZTextu>("OP_V_XML").Never();
}

void TOstatni::SetOST(int32_t value) {
  key_ = value;
  Rename(this, std::to_string(value));
}

std::string TOstatni::GetCeleOznaceni() { return OznaceniUPorostu(" Ostatni: ", std::to_string(key_)); }

// ---------------------------------------------------------------------------
// TEtaz

SULKA_DEFINE_CLASS(TEtaz, "E_LesOdd") {
  using C = TEtaz;
  b.String<&C::GetETAZ, &C::SetETAZ>("ETAZ");
  b.String<&C::ETAZ_nactene, &C::ETAZ_nactene>("ETAZ_nactene");
  b.Integer<&C::HS, &C::HS>("HS");
  b.Float<&C::ETAZ_PP, &C::ETAZ_PP>("ETAZ_PP");
  b.Float<&C::ETAZ_PS, &C::ETAZ_PS>("ETAZ_PS");
  b.Boolean<&C::ETAZ_PSMenit, &C::ETAZ_PSMenit>("ETAZ_PSMenit");
  b.Integer<&C::PODIL_ET, &C::PODIL_ET>("PODIL_ET");
  b.Integer<&C::OBMYTI, &C::OBMYTI>("OBMYTI");
  b.Integer<&C::OBN_DOBA, &C::OBN_DOBA>("OBN_DOBA");
  b.Integer<&C::POC_OBNOVY, &C::POC_OBNOVY>("POC_OBNOVY");
  b.Integer<&C::VEK, &C::VEK>("VEK");
  b.Integer<&C::ZAKM, &C::ZAKM>("ZAKM");
  b.Integer<&C::GetZAKM_XML, &C::SetZAKM_XML>("ZAKM_XML").Never();
  b.Integer<&C::KVAL_HS, &C::KVAL_HS>("KVAL_HS");
  b.Integer<&C::M_Z_ZASOBY, &C::M_Z_ZASOBY>("M_Z_ZASOBY");
  b.Integer<&C::GetM_TEZ_PROCValue, &C::M_TEZ_PROC>("M_TEZ_PROC").StoredIf<&C::HasOwnM_TEZ_PROC>();
  b.String<&C::GetODVOZ_TEZValue, &C::ODVOZ_TEZ>("ODVOZ_TEZ");
  b.Integer<&C::Rok_zjisteni_zasoby, &C::Rok_zjisteni_zasoby>("Rok_zjisteni_zasoby");
  b.Integer<&C::MZD, &C::MZD>("MZD");
  b.String<&C::HOSP_TV, &C::HOSP_TV>("HOSP_TV");
  b.String<&C::GetEtVedle, &C::SetEtVedle>("EtVedle");
  b.String<&C::EKOL_HOD, &C::EKOL_HOD>("EKOL_HOD");
  b.String<&C::STR_VRS, &C::STR_VRS>("STR_VRS");
  b.String<&C::STR_VRS, &C::STR_VRS>("STROMOVA_VRSTVA");
  b.Float<&C::PRO_P, &C::PRO_P>("PRO_P");
  b.Boolean<&C::PRO_PMenit, &C::PRO_PMenit>("PRO_PMenit");
  b.String<&C::PRO_NAL, &C::PRO_NAL>("PRO_NAL");
  b.Integer<&C::PRO_POC, &C::PRO_POC>("PRO_POC");
  b.Float<&C::TV_P, &C::TV_P>("TV_P");
  b.Float<&C::TV_P, &C::SetTV_P_KEV>("TV_P_KEV").Never();
  b.Boolean<&C::TV_PMenit, &C::TV_PMenit>("TV_PMenit");
  b.String<&C::TV_NAL, &C::TV_NAL>("TV_NAL");
  b.Integer<&C::TV_POC, &C::TV_POC>("TV_POC");
  b.Float<&C::TO_P, &C::TO_P>("TO_P");
  b.Float<&C::TO_P, &C::SetTO_P_KEV>("TO_P_KEV").Never();
  b.Boolean<&C::TO_PMenit, &C::TO_PMenit>("TO_PMenit");
  b.String<&C::GetTO_NALText, &C::TO_NAL>("TO_NAL");
  b.String<&C::GetTO_DUVODText, &C::TO_DUVOD>("TO_DUVOD");
  b.String<&C::GetTO_ZPUSOBText, &C::TO_ZPUSOB>("TO_ZPUSOB");
  b.Float<&C::TBH_P, &C::TBH_P>("TBH_P");
  b.Float<&C::TBH_P, &C::TBH_P>("TBH_P_KEV");
  b.Integer<&C::ProcentoTBH, &C::ProcentoTBH>("ProcentoTBH");
  b.Float<&C::TVYB_P, &C::TVYB_P>("TVYB_P");
  b.String<&C::TVYB_NAL, &C::TVYB_NAL>("TVYB_NAL");
  b.Integer<&C::ZP_TEZ_ST, &C::ZP_TEZ_ST>("ZP_TEZ_ST");
  b.Integer<&C::TER_TYP_ST, &C::TER_TYP_ST>("TER_TYP_ST");
  b.Integer<&C::NALEH_ST, &C::NALEH_ST>("NALEH_ST");
  b.Float<&C::GetZAL_P_KEV, &C::SetZAL_P_KEV>("ZAL_P_KEV");
  b.String<&C::GetZAL_DRUH, &C::SetZAL_DRUH>("ZAL_DRUH");
  b.String<&C::ChybaHSDlePhs, &C::ChybaHSDlePhs>("ChybaHSDlePhs");
  b.Boolean<&C::PlochaZalesneniMenit, &C::PlochaZalesneniMenit>("PlochaZalesneniMenit");
  b.Float<&C::Podil_TO_P, &C::Podil_TO_P>("Podil_TO_P");
  b.String<&C::GetCeleOznaceni>("CeleOznaceni");
  b.Object<TRadekLHEvidenceMN, &C::GetRadkyLHEvidenceEtaze>("RadkyLHEvidenceEtaze").Never();
  // Sums over the species and afforestation rows, and derived values.
  b.Integer<&C::GetEtaz_ZAS_CELK>("Etaz_ZAS_CELK");
  b.Integer<&C::GetEtaz_ZAS_HA>("Etaz_ZAS_HA");
  b.Integer<&C::GetEtaz_OBJ_SOUS>("Etaz_OBJ_SOUS");
  b.Integer<&C::GetEtazN_ObjemHaTV>("EtazN_ObjemHaTV");
  b.Integer<&C::GetEtaz_TV>("Etaz_TV");
  b.Integer<&C::GetEtaz_TO>("Etaz_TO");
  b.Integer<&C::GetEtazZAS_CELzeZASTaZAKM>("EtazZAS_CELzeZASTaZAKM");
  b.Integer<&C::GetZastoupeniDrevin>("ZastoupeniDrevin");
  b.Float<&C::GetRedukovanaPlochaT0>("RedukovanaPlochaT0");
  b.Float<&C::GetRedukovanaPlochaEtDleZasoby>("RedukovanaPlochaEtDleZasoby");
  b.Integer<&C::GetZastoupeniDrevinZal>("ZastoupeniDrevinZal");
  b.Float<&C::GetZAL_P, &C::SetZAL_P>("ZAL_P").Never();
  b.Float<&C::GetZAL_P>("ZAL_P_ETAZ");
  b.Float<&C::GetPocitaneZakmeneniFlo>("PocitaneZakmeneniFlo");
  b.Integer<&C::GetPocitaneZakmeneniInt>("PocitaneZakmeneniInt");
  b.Integer<&C::GetVekovyStupen>("VekovyStupen");
  b.Integer<&C::GetNejmensiTabulkovaZasoba>("NejmensiTabulkovaZasoba");
  b.Integer<&C::GetDruhVykonu>("DruhVykonu");
  b.Integer<&C::GetIEtaze>("IEtaze");
  b.Boolean<&C::GetJeIndex_vxyz>("JeIndex_vxyz");
  b.Integer<&C::GetPROC_HS>("PROC_HS");
  b.Integer<&C::GetPROC_HS>("ProcentoTODleObmObn");
  // Urgency codes in their other forms.
  b.String<&C::GetPRO_NAL_XML, &C::SetPRO_NAL_XML>("PRO_NAL_XML").Never();
  b.String<&C::GetTV_NAL_XML, &C::SetTV_NAL_XML>("TV_NAL_XML").Never();
  b.String<&C::GetTO_NAL_XML, &C::SetTO_NAL_XML>("TO_NAL_XML").Never();
  b.String<&C::GetTVYB_NAL_XML, &C::SetTVYB_NAL_XML>("TVYB_NAL_XML").Never();
  b.String<&C::GetPRO_NAL_HOSP>("PRO_NAL_HOSP");
  b.String<&C::GetTV_NAL_HOSP>("TV_NAL_HOSP");
  b.String<&C::GetTO_NAL_HOSP>("TO_NAL_HOSP");
  b.String<&C::GetTVYB_NAL_HOSP>("TVYB_NAL_HOSP");
  b.Integer<&C::GetPRO_NALi>("PRO_NALi");
  b.Integer<&C::GetTV_NALi>("TV_NALi");
  // Code texts.
  b.String<&C::GetHOSP_TV_nazev>("HOSP_TV_nazev");
  b.String<&C::GetM_Z_ZASOBY_nazev>("M_Z_ZASOBY_nazev");
  b.String<&C::GetPRO_NAL_nazev>("PRO_NAL_nazev");
  b.String<&C::GetTV_NAL_nazev>("TV_NAL_nazev");
  b.String<&C::GetTVYB_NAL_nazev>("TVYB_NAL_nazev");
  b.String<&C::GetTO_NAL_nazev>("TO_NAL_nazev");
  b.String<&C::GetTO_DUVOD_nazev>("TO_DUVOD_nazev");
  b.String<&C::GetTO_ZPUSOB_nazev>("TO_ZPUSOB_nazev");
  b.String<&C::GetZAL_DRUH_nazev>("ZAL_DRUH_nazev");
  b.String<&C::GetTO_ZPUSOB_JenomNazev>("TO_ZPUSOB_JenomNazev");
  b.String<&C::GetZAL_DRUH_JenomNazev>("ZAL_DRUH_JenomNazev");
  // Exchange forms.
  b.String<&C::GetPRO_P_XML, &C::SetPRO_P_XML>("PRO_P_XML").Never();
  b.String<&C::GetTV_P_XML, &C::SetTV_P_XML>("TV_P_XML").Never();
  b.String<&C::GetTO_P_XML, &C::SetTO_P_XML>("TO_P_XML").Never();
  b.String<&C::GetETAZ_PP_XML, &C::SetETAZ_PP_XML>("ETAZ_PP_XML").Never();
  b.String<&C::GetETAZ_PS_XML, &C::SetETAZ_PS_XML>("ETAZ_PS_XML").Never();
  b.String<&C::GetTVYB_P_XML, &C::SetTVYB_P_XML>("TVYB_P_XML").Never();
  b.String<&C::GetZAL_P_xml, &C::SetZAL_P_xml>("ZAL_P_xml").Never();
  b.String<&C::GetETAZ_XML, &C::SetETAZ_XML>("ETAZ_XML").Never();
  // Afforestation.
  b.String<&C::GetZAL_DRUH>("ZAL_DRUH_ETAZ");
  b.String<&C::GetZAL_DRUH_xml, &C::SetZAL_DRUH_xml>("ZAL_DRUH_xml").Never();
  b.String<&C::GetZAL_DRUH_Sumav>("ZAL_DRUH_Sumav");
  // Felling-area setters that write only.
  b.Float<nullptr, &C::SetTO_P_ZAL>("TO_P_ZAL").Never();
  b.String<nullptr, &C::SetTO_NAL_P0135>("TO_NAL_P0135").Never();
  b.String<nullptr, &C::SetTO_ZPUSOB_P0135>("TO_ZPUSOB_P0135").Never();
  b.Boolean<&C::GetExistujeJedinaProTO_P>("ExistujeJedinaProTO_P");
  b.Boolean<&C::GetExistujeJedinaProTV_P>("ExistujeJedinaProTV_P");
  // The management set and the minimum share (mgmtsets.cpp).
  b.String<&C::GetHS_nazev>("HS_nazev");
  b.Boolean<&C::GetHS_JdeDoSestavDTO>("HS_JdeDoSestavDTO");
  b.String<&C::GetzasahDlePHS>("zasahDlePHS");
  b.String<&C::GetODVOZ_TEZzHS>("ODVOZ_TEZzHS");
  b.Integer<&C::GetHSdleKolbetNas>("HSdleKolbetNas");
  b.Integer<&C::GetHSdleKolbetNasStary>("HSdleKolbetNasStary");
  // Other forms of MZD, not stored: MZD_xml reads empty where no share is
  // required, and writing that back would lose the stored value.
  b.Integer<&C::GetMZDi, &C::SetMZDi>("MZDi").Never();
  b.String<&C::GetMZDs, &C::SetMZDs>("MZDs").Never();
  b.String<&C::GetMZD_xml, &C::SetMZDs>("MZD_xml").Never();
  b.Boolean<&C::GetMusiBytMZD>("MusiBytMZD");
  b.Integer<&C::GetMZDzeZales>("MZDzeZales");
  b.String<&C::GetVsechnyMZDr>("VsechnyMZDr");
  b.Integer<&C::GetMZDDleHS>("MZDDleHS");
  b.String<&C::GetDrevinaSMaxZast>("DrevinaSMaxZast");
  b.Boolean<&C::GetJeHolina>("JeHolina");
  b.Boolean<&C::GetMusiBytDTO>("MusiBytDTO");
  // Descriptions and care-plan values (storeytexts.cpp).
  b.String<&C::GetPopisBonVekZakmZast>("PopisBonVekZakmZast");
  b.String<&C::GetPopisZast>("PopisZast");
  b.String<&C::GetETAZzkrPopis>("ETAZzkrPopis");
  b.Integer<&C::GetPocetRadkuDrevVcetnePoskozeni>("PocetRadkuDrevVcetnePoskozeni");
  b.Integer<&C::GetPocetPoskozeniVEtazi>("PocetPoskozeniVEtazi");
  b.Integer<&C::GetPrumernaVyskaProPlanPece>("PrumernaVyskaProPlanPece");
  b.String<&C::GetNalehavostProPlanPece>("NalehavostProPlanPece");
  b.String<&C::GetPlanovanyZasah>("PlanovanyZasah");
  b.String<&C::GetZalesneniDoPece>("ZalesneniDoPece");
}

TEtaz::TEtaz() {
  M_TEZ_PROC = -1;
  ZalDruh = "-";
  PODIL_ET = 100;
}

bool TEtaz::GetMaSmazany() {
  return HasDeleted(smazanyZalesneni_) || HasDeleted(smazanyDrevina_) || TLesniPrvek::GetMaSmazany();
}

void TEtaz::SetETAZ(const std::string& value) {
  std::string etaz = value;
  NormalizeOznaceni(etaz);
  etaz_ = etaz;
  Rename(this, etaz);
}

TPorostniSkupina* TEtaz::GetOwnerPorostniSkupina() {
  // A storey held only by its group's collection, held only by the group,
  // is what every species computation asks about; it needs no search.
  if (GetOwnersCount() == 1)
    if (TElement* m = GetOwner(0); m && m->GetOwnersCount() == 1 && m->As<TEtazMN>())
      if (auto* s = AsRecord<TPorostniSkupina>(m->GetOwner(0))) return s;
  return OwnerOf<TPorostniSkupina>(this);
}

std::string TEtaz::GetCeleOznaceni() {
  TPorostniSkupina* s = GetOwnerPorostniSkupina();
  return (s ? s->GetCeleOznaceni() : std::string()) + " Etáž: " + etaz_;
}

TZalesneniMN* TEtaz::GetZalesneniMN() { return Slot(this, zalesneni_); }
TZalesneniMN* TEtaz::GetSmazanyZalesneniMN() { return Slot(this, smazanyZalesneni_, "SmazanyZalesneniMN"); }

TDrevinaMN* TEtaz::GetDrevinaMN() {
  if (TDrevinaMN* m = drevina_.get()) return m;
  if (TElement* kept = FindElementByName(TDrevinaMN::StaticClass().Name))
    if (auto* m = kept->As<TDrevinaMN>()) {
      drevina_ = m;
      return m;
    }
  return Slot(this, drevina_);
}

TDrevina* TEtaz::GetDrevina() { return GetDrevinaMN()->GetAktualni(); }
TZalesneni* TEtaz::GetZalesneni() { return GetZalesneniMN()->GetAktualni(); }
TDrevina* TEtaz::GetDrevinaAt(int index) { return ElementAt<TDrevina>(GetDrevinaMN(), index); }
TZalesneni* TEtaz::GetZalesneniAt(int index) { return ElementAt<TZalesneni>(GetZalesneniMN(), index); }

void TEtaz::SmazZalesneni(TZalesneni* z) {
  DeleteInto(this, GetZalesneniMN(), z, GetBylNoveVytvoren() ? nullptr : GetSmazanyZalesneniMN());
}

// ---------------------------------------------------------------------------
// TDrevina

SULKA_DEFINE_CLASS(TDrevina, "E_LesOdd") {
  using C = TDrevina;
  b.String<&C::GetDR_ZKRText, &C::SetDR_ZKR>("DR_ZKR");
  b.Integer<&C::ZAST, &C::ZAST>("ZAST");
  b.Integer<&C::TLOUSTKA, &C::TLOUSTKA>("TLOUSTKA");
  b.Integer<&C::VYSKA, &C::VYSKA>("VYSKA");
  b.Integer<&C::GetBON_A, &C::SetBON_A>("BON_A");
  b.Integer<&C::GetZAS_TAB_HAV, &C::SetZAS_TAB_HAV>("ZAS_TAB_HA");
  b.Integer<&C::GetZAS_TAB_HAV, &C::SetZAS_TAB_HAV>("DR_ZAS_TAB");
  b.Integer<&C::GetZAS_TAB_HAV, &C::SetDR_ZAS_TABed>("DR_ZAS_TABed");
  b.Integer<&C::GetDR_ZAS_HAV, &C::SetDR_ZAS_HAV>("DR_ZAS_HA");
  b.Integer<&C::GetDR_ZAS_CELV, &C::SetDR_ZAS_CELV>("DR_ZAS_CEL");
  b.Integer<&C::POCET_KMENU, &C::POCET_KMENU>("POCET_KMENU");
  b.Float<&C::VYCETNI_ZAKLADNA, &C::VYCETNI_ZAKLADNA>("VYCETNI_ZAKLADNA");
  b.String<&C::GetGEN_KLASText, &C::SetGEN_KLASText>("GEN_KLAS");
  b.String<&C::VYB_STR, &C::VYB_STR>("VYB_STR");
  b.String<&C::DR_PUVOD, &C::DR_PUVOD>("DR_PUVOD");
  b.String<&C::GetIMISEText, &C::SetIMISEText>("IMISE");
  b.Integer<&C::PROC_SOUS, &C::PROC_SOUS>("PROC_SOUS");
  b.String<&C::DR_KVAL, &C::DR_KVAL>("DR_KVAL");
  b.Integer<&C::GetBON_RComputed, &C::SetBON_RField>("BON_R");
  b.Float<&C::Vi, &C::Vi>("Vi");
  b.Integer<&C::METODA_ZJISTENI_PRIRUSTU, &C::METODA_ZJISTENI_PRIRUSTU>("METODA_ZJISTENI_PRIRUSTU");
  b.Integer<&C::GetDR_CBPValue, &C::SetDR_CBPField>("DR_CBP");
  b.Float<&C::PLOCHA_DREVINY, &C::PLOCHA_DREVINY>("PLOCHA_DREVINY");
  b.Integer<&C::POC_JEHL, &C::POC_JEHL>("POC_JEHL");
  b.Integer<&C::POC_JEHL, &C::POC_JEHL>("ROCNIKY_JEHLIC");
  b.String<&C::ZPZADZAS, &C::ZPZADZAS>("ZPZADZAS");
  b.String<&C::DR_STAV_ZPRAC, &C::DR_STAV_ZPRAC>("DR_STAV_ZPRAC");
  b.Integer<&C::GetDR_TVV, &C::SetDR_TVV>("DR_TV");
  b.Integer<&C::N_ProcentoTV, &C::N_ProcentoTV>("N_ProcentoTV");
  b.Integer<&C::GetN_ObjemHaTVV, &C::SetN_ObjemHaTVV>("N_ObjemHaTV");
  b.String<&C::ZpZadTV, &C::ZpZadTV>("ZpZadTV");
  b.String<&C::TV_STAV_ZPRAC, &C::TV_STAV_ZPRAC>("TV_STAV_ZPRAC");
  b.Integer<&C::GetDR_TOV, &C::SetDR_TOV>("DR_TO");
  b.String<&C::ZpZadTO, &C::ZpZadTO>("ZpZadTO");
  b.String<&C::TO_STAV_ZPRAC, &C::TO_STAV_ZPRAC>("TO_STAV_ZPRAC");
  b.Integer<&C::DR_TVYB, &C::DR_TVYB>("DR_TVYB");
  b.String<&C::ZDR_REP, &C::ZDR_REP>("ZDR_REP");
  b.Integer<&C::GEN_PUVOD, &C::GEN_PUVOD>("GEN_PUVOD");
  b.String<&C::GEN_PUVOD_OBLAST, &C::GEN_PUVOD_OBLAST>("GEN_PUVOD_OBLAST");
  b.Integer<&C::RS_KLON, &C::RS_KLON>("RS_KLON");
  b.Integer<&C::HK, &C::HK>("HK");
  b.Integer<&C::Volny, &C::Volny>("Volny");
  b.Boolean<&C::JedinaProTO_P, &C::JedinaProTO_P>("JedinaProTO_P");
  b.Boolean<&C::JedinaProTV_P, &C::JedinaProTV_P>("JedinaProTV_P");
  b.Object<TPoskozeniMN, &C::GetPoskozeniMN>("PoskozeniMN").Never();
  b.Object<TPoskozeniMN, &C::GetSmazanyPoskozeniMN>("SmazanyPoskozeniMN").Never();
  b.Object<TPoskozeni, &C::GetPoskozeni>("Poskozeni").Never();
  b.String<&C::GetCeleOznaceni>("CeleOznaceni");
  // The species.
  b.Integer<&C::GetDR_KOD>("DR_KOD");
  b.Boolean<&C::GetDR_ZKRvPoradku>("DR_ZKRvPoradku");
  b.Boolean<&C::GetJehlicnaty>("Jehlicnaty");
  b.String<&C::GetDR_NAZ>("DR_NAZ");
  b.String<&C::GetDR_NAZ>("DR_ZKR_nazev");
  b.String<&C::GetNazev_nemecky>("Nazev_nemecky");
  b.String<&C::GetZkratka_nebo_Nazev_nemecky>("Zkratka_nebo_Nazev_nemecky");
  b.Integer<&C::GetCislo_SLHP>("Cislo_SLHP");
  b.String<&C::GetDR_PUVOD_nazev>("DR_PUVOD_nazev");
  b.String<&C::GetGEN_PUVOD_NAZEV>("GEN_PUVOD_NAZEV");
  b.String<&C::GetGEN_PUVOD_OBLAST_ZKR>("GEN_PUVOD_OBLAST_ZKR");
  b.String<&C::GetGEN_KLAS_nazev>("GEN_KLAS_nazev");
  b.String<&C::GetIMISE_nazev>("IMISE_nazev");
  b.Integer<&C::GetVYB_STRInt, &C::SetVYB_STRInt>("VYB_STRInt").Never();
  b.Integer<&C::GetVYB_STRInt, &C::SetVYB_STRInt>("VYB_STR_XML").Never();
  // Site class.
  b.String<&C::GetBON_A_XML, &C::SetBON_A_XML>("BON_A_XML").Never();
  b.String<&C::GetBON_R_XML, &C::SetBON_R_XML>("BON_R_XML").Never();
  b.Integer<&C::GetBON_RVyhl, &C::SetBON_RVyhl>("BON_RVyhl").Never();
  b.Integer<&C::GetBON_AVypoctena>("BON_AVypoctena");
  b.Boolean<&C::GetVyskaAVekVPoradku>("VyskaAVekVPoradku");
  // Increments and small derived values.
  b.Integer<&C::GetBeznyPrirTab>("BeznyPrirTab");
  b.Integer<&C::GetPMPTab>("PMPTab");
  b.Integer<&C::GetCPPTab>("CPPTab");
  b.Float<&C::GetRedukovanaPlocha>("RedukovanaPlocha");
  b.Integer<&C::GetBeznyPrirSkut>("BeznyPrirSkut");
  b.Integer<&C::GetPMPSkut>("PMPSkut");
  b.Integer<&C::GetPMPSkut>("DR_PMP");
  b.Integer<&C::GetCPPSkut>("CPPSkut");
  b.Integer<&C::GetCPPSkut>("DR_CPP");
  b.Float<&C::GetStihlKoef>("StihlKoef");
  b.Integer<&C::GetPrumerTloustTV>("PrumerTloustTV");
  b.Integer<&C::GetPrumerTloustTVzeSpoctenehoProcentaTV>("PrumerTloustTVzeSpoctenehoProcentaTV");
  b.Integer<&C::GetOBJ_SOUS, &C::SetOBJ_SOUS>("OBJ_SOUS").Never();
  b.String<&C::GetHMOT_XML>("HMOT_XML");
  b.String<&C::GetPLOCHA_DREVINY_XML, &C::SetPLOCHA_DREVINY_XML>("PLOCHA_DREVINY_XML").Never();
  b.Boolean<&C::GetMamodrouBarvuVZasobach>("MamodrouBarvuVZasobach");
  b.Boolean<&C::GetMamodrouBarvuVProbirkach>("MamodrouBarvuVProbirkach");
  b.String<&C::GetPoskozeni_Slovne_Prelamane>("Poskozeni_Slovne_Prelamane");
  b.String<&C::GetPoskozeni_Ciselne_Prelamane>("Poskozeni_Ciselne_Prelamane");
  // Growing stock: the setters that keep dependent values, then the values
  // from the tables, the check values, reduced areas and the thinning proposal.
  b.Integer<&C::GetDR_ZAS_HAV, &C::SetDR_ZAS_HAed>("DR_ZAS_HAed").Never();
  b.Integer<&C::GetDR_ZAS_HAV, &C::SetDR_ZAS_HA_KEV>("DR_ZAS_HA_KEV").Never();
  b.Integer<&C::GetDR_ZAS_CELV, &C::SetDR_ZAS_CELed>("DR_ZAS_CELed").Never();
  b.Integer<&C::GetDR_ZAS_CELV, &C::SetDR_ZAS_CEL_KEV>("DR_ZAS_CEL_KEV").Never();
  b.Integer<&C::GetPOCET_KMENU, &C::SetPOCET_KMENUed>("POCET_KMENUed").Never();
  b.Integer<&C::GetPOCET_KMENU, &C::SetPOCET_KMENU_KEV>("POCET_KMENU_KEV").Never();
  b.Float<&C::GetVYCETNI_ZAKLADNA, &C::SetVYCETNI_ZAKLADNAed>("VYCETNI_ZAKLADNAed").Never();
  b.Float<&C::GetVYCETNI_ZAKLADNA, &C::SetVYCETNI_ZAKLADNA_KEV>("VYCETNI_ZAKLADNA_KEV").Never();
  b.Float<&C::GetHMOT>("HMOT");
  b.Float<&C::GetHMOT_vratTab>("HMOT_vratTab");
  b.Integer<&C::GetVypoctenaTabulkovaZasoba>("VypoctenaTabulkovaZasoba");
  b.Float<&C::GetVYCETNI_ZAKLADNATabul>("VYCETNI_ZAKLADNATabul");
  b.Integer<&C::GetPOCET_KMENUVypocteny>("POCET_KMENUVypocteny");
  b.Integer<&C::GetVypoctenaDR_ZAS_HAzTabulek>("VypoctenaDR_ZAS_HAzTabulek");
  b.Integer<&C::GetVypoctenaDR_ZAS_CELzTabulekDleETAZ_PS>("VypoctenaDR_ZAS_CELzTabulekDleETAZ_PS");
  b.Integer<&C::GetDR_ZAS_CELzeZASTaZAKM>("DR_ZAS_CELzeZASTaZAKM");
  b.Integer<&C::GetKontrolniDR_ZAS_HADleETAZ_PS>("KontrolniDR_ZAS_HADleETAZ_PS");
  b.Integer<&C::GetKontrolniDR_ZAS_CEL>("KontrolniDR_ZAS_CEL");
  b.Integer<&C::GetKontrolniN_ObjemHaTV>("KontrolniN_ObjemHaTV");
  b.Float<&C::GetRedukovanaPlochaDrDleZasoby>("RedukovanaPlochaDrDleZasoby");
  b.Integer<&C::GetZastoupenizRedukPl>("ZastoupenizRedukPl");
  b.Float<&C::GetRedukovanaPlochaDrevT0>("RedukovanaPlochaDrevT0");
  b.Integer<&C::GetSpocteneDR_TO>("SpocteneDR_TO");
  b.Integer<&C::GetSpocteneN_ProcentoTV>("SpocteneN_ProcentoTV");
  b.Integer<&C::GetSpocteneN_ObjemHaTV>("SpocteneN_ObjemHaTV");
  b.Integer<&C::GetSpocteneDR_TV>("SpocteneDR_TV");
  b.Integer<&C::GetZpZadZasTOrd, &C::SetZpZadZasTOrd>("ZpZadZasT").Never();
  b.Integer<&C::GetZpZadTVTOrd, &C::SetZpZadTVTOrd>("ZpZadTVT").Never();
}

bool TDrevina::GetMaSmazany() { return HasDeleted(smazanyPoskozeni_) || TLesniPrvek::GetMaSmazany(); }

void TDrevina::SetDR_ZKR(const std::string& value) {
  std::string kod = value;
  NormalizeDrevinaCode(kod);
  drZkr_ = kod;
  Rename(this, kod);
}

TEtaz* TDrevina::GetOwnerEtaz() {
  // A row held only by its storey's collection, held only by the storey,
  // is the case every stock computation asks about; it needs no search.
  if (GetOwnersCount() == 1)
    if (TElement* m = GetOwner(0); m && m->GetOwnersCount() == 1 && m->As<TDrevinaMN>())
      if (auto* e = AsRecord<TEtaz>(m->GetOwner(0))) return e;
  return OwnerOf<TEtaz>(this);
}

std::string TDrevina::GetCeleOznaceni() {
  TEtaz* e = GetOwnerEtaz();
  return (e ? e->GetCeleOznaceni() : std::string()) + " Drev: " + TrimSpaces(drZkr_);
}

TPoskozeniMN* TDrevina::GetPoskozeniMN() { return Slot(this, poskozeni_); }
TPoskozeniMN* TDrevina::GetSmazanyPoskozeniMN() { return Slot(this, smazanyPoskozeni_, "SmazanyPoskozeniMN"); }
TPoskozeni* TDrevina::GetPoskozeni() { return GetPoskozeniMN()->GetAktualni(); }
TPoskozeni* TDrevina::GetPoskozeniAt(int index) { return ElementAt<TPoskozeni>(GetPoskozeniMN(), index); }

// ---------------------------------------------------------------------------
// TZalesneni, TPoskozeni

SULKA_DEFINE_CLASS(TZalesneni, "E_LesOdd") {
  using C = TZalesneni;
  b.String<&C::ZAL_DRUH, &C::ZAL_DRUH>("ZAL_DRUH");
  b.Float<&C::ZAL_P, &C::ZAL_P>("ZAL_P");
  b.String<&C::GetZAL_DRText, &C::SetZAL_DR>("ZAL_DR");
  b.Integer<&C::ZAL_DR_P, &C::ZAL_DR_P>("ZAL_DR_P");
  b.Integer<&C::ZpZadZal, &C::ZpZadZal>("ZpZadZal");
  b.String<&C::GetCeleOznaceni>("CeleOznaceni");
  b.String<&C::GetZAL_P_st, &C::SetZAL_P_st>("ZAL_P_st").Never();
  b.Boolean<&C::GetJehlicnaty>("Jehlicnaty");
  b.Boolean<&C::GetJehlicnaty>("Jehlicnaty_ZAL");
  b.Boolean<&C::GetZAL_DRvPoradku>("ZAL_DRvPoradku");
  b.String<&C::GetZAL_DR_zkratka_nebo_nazev_nemecky>("ZAL_DR_zkratka_nebo_nazev_nemecky");
  b.Boolean<&C::GetZAL_DRjeMelioracni>("ZAL_DRjeMelioracni");
}

void TZalesneni::SetZAL_DR(const std::string& value) {
  std::string kod = value;
  NormalizeDrevinaCode(kod);
  zalDr_ = kod;
  Rename(this, kod);
}

TEtaz* TZalesneni::GetOwnerEtaz() { return OwnerOf<TEtaz>(this); }

std::string TZalesneni::GetCeleOznaceni() {
  TEtaz* e = GetOwnerEtaz();
  return (e ? e->GetCeleOznaceni() : std::string()) + " Zales: " + TrimSpaces(zalDr_);
}

SULKA_DEFINE_CLASS(TPoskozeni, "E_LesOdd") {
  using C = TPoskozeni;
  b.Integer<&C::GetPOSKOZ_D, &C::SetPOSKOZ_D>("POSKOZ_D");
  b.Integer<&C::POSKOZ_R, &C::POSKOZ_R>("POSKOZ_R");
  b.Integer<&C::POSKOZ_ST, &C::POSKOZ_ST>("POSKOZ_ST");
  b.String<&C::GetCeleOznaceni>("CeleOznaceni");
  b.String<&C::GetPOSKOZ_D_nazev>("POSKOZ_D_nazev");
  b.String<&C::GetPOSKOZ_Slovne>("POSKOZ_Slovne");
  b.String<&C::GetPOSKOZ_ciselne>("POSKOZ_ciselne");
  b.Integer<&C::GetPOSKOZ_R10, &C::SetPOSKOZ_R10>("POSKOZ_R10").Never();
  b.String<&C::GetPOSKOZ_D_xml, &C::SetPOSKOZ_D_xml>("POSKOZ_D_xml").Never();
  b.String<&C::GetPOSKOZ_R_xml, &C::SetPOSKOZ_R_xml>("POSKOZ_R_xml").Never();
}

void TPoskozeni::SetPOSKOZ_D(int32_t value) {
  key_ = value;
  Rename(this, std::to_string(value));
}

TDrevina* TPoskozeni::GetOwnerDrevina() { return OwnerOf<TDrevina>(this); }

std::string TPoskozeni::GetCeleOznaceni() {
  TDrevina* d = GetOwnerDrevina();
  return (d ? d->GetCeleOznaceni() : std::string()) + " Posk: " + std::to_string(key_);
}

// ---------------------------------------------------------------------------
// The stand's lists

SULKA_DEFINE_CLASS(TKategorie1, "E_LesOdd") {
  b.String<&TKategorie1::KATEGORIE, &TKategorie1::KATEGORIE>("KATEGORIE");
  b.Integer<&TKategorie1::GetKAT_SPEC>("KAT_SPEC");
  b.String<&TKategorie1::GetCeleOznaceni>("CeleOznaceni");
}

TPorost* TKategorie1::GetOwnerPorost() { return OwnerOf<TPorost>(this); }

int32_t TKategorie1::GetKAT_SPEC() {
  TPorost* p = GetOwnerPorost();
  return p ? p->KAT_SPEC : 0;
}

std::string TKategorie1::GetCeleOznaceni() {
  TPorost* p = GetOwnerPorost();
  return (p ? p->GetCeleOznaceniKratce() : std::string()) + " Ktg: " + KATEGORIE;
}

SULKA_DEFINE_CLASS(TZvlSt, "E_LesOdd") {
  b.String<&TZvlSt::GetZVL_STATUT, &TZvlSt::SetZVL_STATUT>("ZVL_STATUT");
  b.Boolean<&TZvlSt::Z_Porostu, &TZvlSt::Z_Porostu>("Z_Porostu");
  b.String<&TZvlSt::GetCeleOznaceni>("CeleOznaceni");
  b.Integer<&TZvlSt::GetCisloZvlStInduktDopredu>("CisloZvlStInduktDopredu");
  b.String<&TZvlSt::GetZVL_STATUT_P>("ZVL_STATUT_P");
  b.String<&TZvlSt::GetZVL_STATUT_XML>("ZVL_STATUT_XML");
  b.String<&TZvlSt::GetZVL_STATUT_nazev>("ZVL_STATUT_nazev");
  b.String<&TZvlSt::GetZVL_STATUT_nazevZkr>("ZVL_STATUT_nazevZkr");
}

TPorost* TZvlSt::GetOwnerPorost() { return OwnerOf<TPorost>(this); }

void TZvlSt::SetZVL_STATUT(const std::string& value) {
  Rename(this, value);
  zvlStatut_ = value;
}

std::string TZvlSt::GetCeleOznaceni() {
  TPorost* p = GetOwnerPorost();
  return (p ? p->GetCeleOznaceniKratce() : std::string()) + " zvl.st.: " + zvlStatut_;
}

SULKA_DEFINE_CLASS(TOrg_Uroven, "E_LesOdd") {
  b.Integer<&TOrg_Uroven::ORG_UROVEN, &TOrg_Uroven::ORG_UROVEN>("ORG_UROVEN");
  b.String<&TOrg_Uroven::GetCeleOznaceni>("CeleOznaceni");
}

TPorost* TOrg_Uroven::OwnerPorost() { return OwnerOf<TPorost>(this); }

std::string TOrg_Uroven::GetCeleOznaceni() {
  TPorost* p = OwnerPorost();
  return (p ? p->GetCeleOznaceniKratce() : std::string()) + " Org_U: " + std::to_string(ORG_UROVEN);
}

// ---------------------------------------------------------------------------
// Multi-valued numbers

SULKA_DEFINE_CLASS(TNasobny_LongInt, "E_LesOdd") {
  b.Integer<&TNasobny_LongInt::GetCISLO_LongInt, &TNasobny_LongInt::SetCISLO_LongInt>("CISLO_LongInt");
}

void TNasobny_LongInt::SetCISLO_LongInt(int32_t value) {
  Rename(this, std::to_string(value));
  cislo_ = value;
  text_.clear();
}

SULKA_DEFINE_CLASS(TNasobny_Vlastnik, "E_LesOdd") {
  b.Integer<&TNasobny_Vlastnik::GetCISLO_TEL, &TNasobny_Vlastnik::SetCISLO_TEL>("CISLO_TEL");
}

void TNasobny_Vlastnik::SetCISLO_TEL(int32_t value) {
  Rename(this, std::to_string(value));
  cislo_ = value;
  text_.clear();
}

SULKA_DEFINE_CLASS(TLHCMoje, "E_LesOdd") {}
SULKA_DEFINE_CLASS(TOddeleniMoje, "E_LesOdd") {}
SULKA_DEFINE_CLASS(TDilecMoje, "E_LesOdd") {}
SULKA_DEFINE_CLASS(TPorostMoje, "E_LesOdd") {}
SULKA_DEFINE_CLASS(TPorostniSkupinaMoje, "E_LesOdd") {}

// ---------------------------------------------------------------------------
// The collections

#define SULKA_DEFINE_RECORD_COLLECTION(Cls, Element, Prefix)                 \
  SULKA_DEFINE_CLASS(Cls, "E_LesOdd") {}                                     \
  Cls::Cls() {                                                               \
    TridaPrvku = &Element::StaticClass();                                    \
    PredponaName = Prefix;                                                   \
  }                                                                          \
  Element* Cls::GetAktualni() const { return AsRecord<Element>(GetAktualniPrvek()); }

SULKA_DEFINE_RECORD_COLLECTION(TOddeleniMN, TOddeleni, "ODD")
SULKA_DEFINE_RECORD_COLLECTION(TDilecMN, TDilec, "DIL")
SULKA_DEFINE_RECORD_COLLECTION(TPorostMN, TPorost, "POR")
SULKA_DEFINE_RECORD_COLLECTION(TBezlesiMN, TBezlesi, "BZL")
SULKA_DEFINE_RECORD_COLLECTION(TJinyPozemekMN, TJinyPozemek, "JINE")
SULKA_DEFINE_RECORD_COLLECTION(TOstatniMN, TOstatni, "OST")
SULKA_DEFINE_RECORD_COLLECTION(TPoskozeniMN, TPoskozeni, "POSK")
#undef SULKA_DEFINE_RECORD_COLLECTION

// The multi-valued numbers; their list operations are in protection.cpp.
SULKA_DEFINE_CLASS(TNasobny_LongIntMN, "E_LesOdd") {}
TNasobny_LongIntMN::TNasobny_LongIntMN() {
  TridaPrvku = &TNasobny_LongInt::StaticClass();
  PredponaName = "NasLongInt";
}
TNasobny_LongInt* TNasobny_LongIntMN::GetAktualni() const { return AsRecord<TNasobny_LongInt>(GetAktualniPrvek()); }

SULKA_DEFINE_CLASS(TNasobny_VlastnikMN, "E_LesOdd") {}
TNasobny_VlastnikMN::TNasobny_VlastnikMN() {
  TridaPrvku = &TNasobny_Vlastnik::StaticClass();
  PredponaName = "NasVlast";
}
TNasobny_Vlastnik* TNasobny_VlastnikMN::GetAktualni() const { return AsRecord<TNasobny_Vlastnik>(GetAktualniPrvek()); }

// The collections whose current element is published under its own name.
SULKA_DEFINE_CLASS(TKategorie1MN, "E_LesOdd") {
  b.Object<TKategorie1, &TKategorie1MN::GetAktualni>("Kategorie1").Never();
  using C = TKategorie1MN;
  b.String<&C::GetKategorieVcetnePrekryvu>("KategorieVcetnePrekryvu");
  b.String<&C::GetKategorieVcetnePrekryvuSMezerama>("KategorieVcetnePrekryvuSMezerama");
  b.String<nullptr, &C::SetNovaKategorieVcetnePrekryvu>("NovaKategorieVcetnePrekryvu").Never();
  b.String<nullptr, &C::SetNovaKategorieVcetnePrekryvuSCarkama>("NovaKategorieVcetnePrekryvuSCarkama").Never();
  b.Integer<&C::GetKATEGORIEint>("KATEGORIEint");
}
TKategorie1MN::TKategorie1MN() {
  TridaPrvku = &TKategorie1::StaticClass();
  PredponaName = "KTG";
}
TKategorie1* TKategorie1MN::GetAktualni() const { return AsRecord<TKategorie1>(GetAktualniPrvek()); }

SULKA_DEFINE_CLASS(TZvlStMN, "E_LesOdd") {
  using C = TZvlStMN;
  b.Object<TZvlSt, &C::GetAktualni>("ZvlSt").Never();
  b.String<&C::GetZvlStVcetnePrekryvu>("ZvlStVcetnePrekryvu");
  b.String<nullptr, &C::SetNovaZvlStVcetnePrekryvu>("NovaZvlStVcetnePrekryvu").Never();
  b.String<nullptr, &C::SetNovaZvlStVcetnePrekryvuSCarkama>("NovaZvlStVcetnePrekryvuSCarkama").Never();
  b.String<nullptr, &C::SetZvlStVcetnePrekryvuBezMazani>("ZvlStVcetnePrekryvuBezMazani").Never();
}
TZvlStMN::TZvlStMN() {
  TridaPrvku = &TZvlSt::StaticClass();
  PredponaName = "ZVLST";
}
TZvlSt* TZvlStMN::GetAktualni() const { return AsRecord<TZvlSt>(GetAktualniPrvek()); }

SULKA_DEFINE_CLASS(TZalesneniMN, "E_LesOdd") {
  using C = TZalesneniMN;
  b.Object<TZalesneni, &C::GetAktualni>("Zalesneni").Never();
  b.Float<&C::GetPlochaZalesneni, &C::SetPlochaZalesneni>("PlochaZalesneni").Never();
  b.Integer<&C::GetProcentoZalesneni>("ProcentoZalesneni");
  b.Float<&C::GetPl_Jehlicnata>("Pl_Jehlicnata");
  b.Float<&C::GetPl_Listnata>("Pl_Listnata");
}
TZalesneniMN::TZalesneniMN() {
  TridaPrvku = &TZalesneni::StaticClass();
  PredponaName = "ZAL";
}
TZalesneni* TZalesneniMN::GetAktualni() const { return AsRecord<TZalesneni>(GetAktualniPrvek()); }

SULKA_DEFINE_CLASS(TDrevinaMN, "E_LesOdd") {
  using C = TDrevinaMN;
  b.Integer<&C::GetTV_jehlicnata>("TV_jehlicnata");
  b.Integer<&C::GetTO_jehlicnata>("TO_jehlicnata");
  b.Integer<&C::GetTV_listnata>("TV_listnata");
  b.Integer<&C::GetTO_listnata>("TO_listnata");
}
TDrevinaMN::TDrevinaMN() {
  TridaPrvku = &TDrevina::StaticClass();
  PredponaName = "DREV";
}
TDrevina* TDrevinaMN::GetAktualni() const { return AsRecord<TDrevina>(GetAktualniPrvek()); }

SULKA_DEFINE_CLASS(TEtazMN, "E_LesOdd") {}
TEtazMN::TEtazMN() {
  TridaPrvku = &TEtaz::StaticClass();
  PredponaName = "ETAZ";
}
TEtaz* TEtazMN::GetAktualni() const { return AsRecord<TEtaz>(GetAktualniPrvek()); }
void TEtazMN::SetJmenoAktualnihoPrvku(const std::string& key) {
  std::string k = key;
  NormalizeOznaceni(k);
  TLesniMnozina::SetJmenoAktualnihoPrvku(k);
}
void TEtazMN::SetNovyPrvek(const std::string& key) {
  std::string k = key;
  NormalizeOznaceni(k);
  TLesniMnozina::SetNovyPrvek(k);
}

SULKA_DEFINE_CLASS(TPorostniSkupinaMN, "E_LesOdd") {}
TPorostniSkupinaMN::TPorostniSkupinaMN() {
  TridaPrvku = &TPorostniSkupina::StaticClass();
  PredponaName = "SKUP";
}
TPorostniSkupina* TPorostniSkupinaMN::GetAktualni() const { return AsRecord<TPorostniSkupina>(GetAktualniPrvek()); }
void TPorostniSkupinaMN::SetJmenoAktualnihoPrvku(const std::string& key) {
  TLesniMnozina::SetJmenoAktualnihoPrvku(NormalizeOznaceniList(key));
}
void TPorostniSkupinaMN::SetNovyPrvek(const std::string& key) {
  TLesniMnozina::SetNovyPrvek(NormalizeOznaceniList(key));
}

SULKA_DEFINE_CLASS(TOrg_UrovenMN, "E_LesOdd") {}
TOrg_UrovenMN::TOrg_UrovenMN() {
  TridaPrvku = &TOrg_Uroven::StaticClass();
  PredponaName = "ORGU";
}
TOrg_Uroven* TOrg_UrovenMN::GetAktualni() const { return AsRecord<TOrg_Uroven>(GetAktualniPrvek()); }
void TOrg_UrovenMN::SetNovyPrvek(const std::string& key) {
  auto* e = new TOrg_Uroven();
  e->SetName(KeyName(key));
  SetAktualniPrvek(e);
  SetNextElement(e);
}

// ---------------------------------------------------------------------------
// Registration

namespace {
// A class and then those of its bases not yet in the catalogue, so that
// every base of a registered record can be made by name as well.
void RegisterWithBases(const ElementClass& cls) {
  for (const ElementClass* c = &cls; c && !FindElementClass(c->Name); c = c->Parent) RegisterElementClass(*c);
}
}  // namespace

void RegisterRecordModule() {
  for (const ElementClass* c :
       {&TEtaz::StaticClass(), &TDrevina::StaticClass(), &TDrevinaMN::StaticClass(), &TPoskozeni::StaticClass(),
        &TZalesneniMN::StaticClass(), &TZalesneni::StaticClass(), &TPorostniSkupinaMoje::StaticClass(),
        &TZvlSt::StaticClass(), &TKategorie1::StaticClass(), &TDilecMoje::StaticClass(),
        &TPorostMoje::StaticClass(), &TOddeleniMoje::StaticClass(), &TLHCMoje::StaticClass(),
        &TBezlesi::StaticClass(), &TJinyPozemek::StaticClass(), &TOstatni::StaticClass(),
        &TRadekLHEvidence::StaticClass(), &TRadekLHEvidenceMN::StaticClass(),
        // The rest of the tree, so that scripts can make any of them.
        &TOrg_Uroven::StaticClass(), &TNasobny_LongInt::StaticClass(), &TNasobny_Vlastnik::StaticClass(),
        &TOddeleniMN::StaticClass(), &TDilecMN::StaticClass(), &TPorostMN::StaticClass(),
        &TPorostniSkupinaMN::StaticClass(), &TBezlesiMN::StaticClass(), &TJinyPozemekMN::StaticClass(),
        &TOstatniMN::StaticClass(), &TKategorie1MN::StaticClass(), &TZvlStMN::StaticClass(),
        &TOrg_UrovenMN::StaticClass(), &TEtazMN::StaticClass(), &TPoskozeniMN::StaticClass(),
        &TNasobny_LongIntMN::StaticClass(), &TNasobny_VlastnikMN::StaticClass(), &TFPole::StaticClass(),
        &TRadekPole::StaticClass()})
    RegisterWithBases(*c);
}

}  // namespace sulka
