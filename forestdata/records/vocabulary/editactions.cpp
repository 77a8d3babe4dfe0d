// The record-editing actions of the vocabulary. An action is a write-only
// Boolean property: a rule writes it and the setter does the work once per
// write, whatever the value written (a rule always writes true). The one
// exception, ZpusobVyplneniPovinnehoMZD, stores the value it is given.
//
// Each action finds its record here, on the path the action's kind needs:
// an action that works on "the current record" follows the path in Write
// mode (a missing level is created, keyed "Vzdy"); one that works on "the
// current record if any" follows it in Read mode and has nothing to do, or
// says what to add first, when the path ends. The work itself is in
// editrecords.cpp.

#include "core/elements/classinfo.h"
#include "forestdata/records/model/records.h"
#include "forestdata/records/model/switches.h"
#include "forestdata/records/vocabulary/editrecords.h"
#include "forestdata/records/vocabulary/registration_parts.h"

namespace sulka {

namespace {

using V = TLHCPrezCele;
constexpr PathMode kWrite = PathMode::Write;
constexpr PathMode kRead = PathMode::Read;

template <void (*Action)(V&)>
struct ActionSetter {
  static void Set(TElement& e, int32_t /*ignored*/) { Action(static_cast<V&>(e)); }
};

template <void (*Action)(V&)>
void AddAction(VocabularyBuilder& b, std::string_view name) {
  b.Boolean<nullptr, nullptr>(name).SetOrd = &ActionSetter<Action>::Set;
}

// The current species row of a storey that has species rows: the current
// one, or the first when none is current; nil for a storey without rows.
TDrevina* SpeciesRowOfStoreyWithRows(V& v) {
  TEtaz* e = v.Etaz(kWrite);
  if (!e || e->GetDrevinaMN()->GetCount() == 0) return nullptr;
  return e->GetDrevinaMN()->GetAktualniPrvekVzdyN()->As<TDrevina>();
}

// --- keys and codes ---
void UpravDIL(V& v) { editing::UpravDIL(v.Dilec(kWrite)); }
void UpravPOR(V& v) { editing::UpravPOR(v.Porost(kWrite)); }
void UpravDAN(V& v) { editing::UpravDAN(v.PorostniSkupina(kWrite)); }
void UpravPSK(V& v) { editing::UpravPSK(v.PorostniSkupina(kWrite)); }
void UpravETAZ(V& v) { editing::UpravETAZ(v.Etaz(kWrite)); }
void UpravLT(V& v) { editing::UpravLT(v.PorostniSkupina(kWrite)); }
void UpravDR_ZKR(V& v) { editing::UpravDR_ZKR(SpeciesRowOfStoreyWithRows(v)); }
void UpravGEN_KLAS(V& v) { editing::UpravGEN_KLAS(SpeciesRowOfStoreyWithRows(v)); }
void UpravZAL_DR(V& v) {
  TEtaz* e = v.Etaz(kWrite);
  if (e && e->ZalesneniMNOrNull() && e->ZalesneniMNOrNull()->GetCount() > 0) editing::UpravZAL_DR(v.Zalesneni(kWrite));
}
void UpravPlochyZalesneni(V& v) { editing::UpravPlochyZalesneni(v.Etaz(kRead)); }
void UpravProcentaZalesneni(V& v) { editing::UpravProcentaZalesneni(v.Etaz(kRead)); }

// --- filling in ---
void DoplnKategorii(V& v) { editing::DoplnKategorii(v.Porost(kWrite)); }
void DoplnZvlSt(V& v) { editing::DoplnZvlSt(v.Porost(kWrite)); }
void DoplnEtaz_PSDlePODIL_ET(V& v) { editing::DoplnEtaz_PSDlePODIL_ET(v.Etaz(kWrite)); }
void DoplnPODIL_ETdleETAZ_PS(V& v) { editing::DoplnPODIL_ETdleETAZ_PS(v.Etaz(kWrite)); }
void DoplnOznPSKdleEtazi(V& v) { editing::DoplnOznPSKdleEtazi(v.PorostniSkupina(kWrite)); }
void DoplnEtaz_PS(V& v) { editing::DoplnEtaz_PS(v.Etaz(kWrite)); }
void DoplnEtazZPSK(V& v) { editing::DoplnEtazZPSK(v.Etaz(kWrite)); }
void DoplnSLT(V& v) { editing::DoplnSLT(v.PorostniSkupina(kWrite)); }
void DoplnTerenniSkupinu(V& v) {
  TLHC* unit = v.GetAktualniLHC();
  editing::DoplnTerenniSkupinu(v.PorostniSkupina(kWrite), unit && unit->VerzeProSLPKrtiny);
}
void DoplnMZD(V& v) { editing::DoplnMZD(v.Etaz(kWrite)); }
void DoplnRok_zjisteni_zasoby(V& v) { editing::DoplnRok_zjisteni_zasoby(v.Etaz(kWrite)); }
void DoplnOchrPrirPSK(V& v) { editing::DoplnOchrPrir(v.PorostniSkupina(kRead)); }
void DoplnOchrPrirBZL(V& v) { editing::DoplnOchrPrir(v.Bezlesi(kRead)); }
void DoplnOchrPrirJP(V& v) { editing::DoplnOchrPrir(v.JinyPozemek(kRead)); }
void DoplnOchrPrirOST(V& v) { editing::DoplnOchrPrir(v.Ostatni(kRead)); }
void DoplnOchrPrirDoPorostu(V& v) { editing::DoplnOchrPrirDoPorostu(v.Porost(kRead)); }
void DoplnPoznamkuPSK(V& v) { editing::DoplnPoznamku(v.PorostniSkupina(kRead)); }
void DoplnPoznamkuBZL(V& v) { editing::DoplnPoznamku(v.Bezlesi(kRead)); }
void DoplnPoznamkuJP(V& v) { editing::DoplnPoznamku(v.JinyPozemek(kRead)); }
void DoplnPoznamkuOST(V& v) { editing::DoplnPoznamku(v.Ostatni(kRead)); }

// --- duplicate keys ---
void DuplicitaDIL(V& v) { editing::DuplicitaDIL(v.Dilec(kWrite)); }
void DuplicitaPOR(V& v) { editing::DuplicitaPOR(v.Porost(kWrite)); }

// --- rows ---
void PridejZalesneni(V& v) { editing::PridejZalesneni(v.Etaz(kRead)); }
void PridejZalesneniPL(V& v) { editing::PridejZalesneniPL(v.Etaz(kRead)); }
void PridejPoskozeni(V& v) { editing::PridejPoskozeni(v.Drevina(kRead)); }
void PridejDrevinu(V& v) { editing::PridejDrevinu(v.Etaz(kRead)); }
void SmazPoskozeni0(V& v) { editing::SmazPoskozeni0(v.Drevina(kRead)); }
void ZrusZalesneni(V& v) { editing::ZrusZalesneni(v.Etaz(kRead)); }

// --- the current species row ---
void NastavNaDalsiDrevinu(V& v) { editing::NastavNaDalsiDrevinu(v.Etaz(kRead)); }
void NastavNaPrvniDrevinu(V& v) { editing::NastavNaPrvniDrevinu(v.Etaz(kRead)); }
void NastavVedleDoEtaze(V& v) { editing::NastavVedleDoEtaze(v.Etaz(kWrite)); }

// --- switches ---
void NastavZobrazovatPoskozeni(V&) { SetZobrazovatPoskozeni(1); }
void NastavNeZobrazovatPoskozeni(V&) { SetZobrazovatPoskozeni(0); }
void NastavProvadetExitDreviny(V&) { SetProvadetDrevinaExit(1); }
void NastavNeProvadetExitDreviny(V&) { SetProvadetDrevinaExit(0); }
void NastavNabizetZast100(V&) { SetNabizetZast100(true); }

const EnumType& ZpusobVyplneniPovinnehoMZDType() {
  static const EnumType type{"TZpusobVyplneniPovinnehoMZD", {"normalne", "dleVintaly", "dleKorbaly2011"}};
  return type;
}

// The unit's way of filling in the obligatory minimum share; a value that
// names no way is not stored.
void SetZpusobVyplneniPovinnehoMZD(TElement& e, int32_t value) {
  auto& v = static_cast<V&>(e);
  const auto count = static_cast<int32_t>(ZpusobVyplneniPovinnehoMZDType().Values.size());
  if (TLHC* unit = v.GetAktualniLHC(); unit && value >= 0 && value < count) unit->ZpusobVyplneniPovinnehoMZD = value;
}

}  // namespace

void RegisterEditingActions(VocabularyBuilder& b) {
  AddAction<&UpravDIL>(b, "UpravDIL");
  AddAction<&UpravPOR>(b, "UpravPOR");
  AddAction<&UpravDAN>(b, "UpravDAN");
  AddAction<&UpravPSK>(b, "UpravPSK");
  AddAction<&UpravETAZ>(b, "UpravETAZ");
  AddAction<&UpravLT>(b, "UpravLT");
  AddAction<&UpravDR_ZKR>(b, "UpravDR_ZKR");
  AddAction<&UpravGEN_KLAS>(b, "UpravGEN_KLAS");
  AddAction<&UpravZAL_DR>(b, "UpravZAL_DR");
  AddAction<&UpravPlochyZalesneni>(b, "UpravPlochyZalesneni");
  AddAction<&UpravProcentaZalesneni>(b, "UpravProcentaZalesneni");

  AddAction<&DoplnKategorii>(b, "DoplnKategorii");
  AddAction<&DoplnZvlSt>(b, "DoplnZvlSt");
  AddAction<&DoplnEtaz_PSDlePODIL_ET>(b, "DoplnEtaz_PSDlePODIL_ET");
  AddAction<&DoplnPODIL_ETdleETAZ_PS>(b, "DoplnPODIL_ETdleETAZ_PS");
  AddAction<&DoplnOznPSKdleEtazi>(b, "DoplnOznPSKdleEtazi");
  AddAction<&DoplnEtaz_PS>(b, "DoplnEtaz_PS");
  AddAction<&DoplnEtazZPSK>(b, "DoplnEtazZPSK");
  AddAction<&DoplnSLT>(b, "DoplnSLT");
  AddAction<&DoplnSLT>(b, "DoplnSLT1");
  AddAction<&DoplnTerenniSkupinu>(b, "DoplnTerenniSkupinu");
  AddAction<&DoplnMZD>(b, "DoplnMZD");
  AddAction<&DoplnRok_zjisteni_zasoby>(b, "DoplnRok_zjisteni_zasoby");
  AddAction<&DoplnOchrPrirPSK>(b, "DoplnOchrPrirDleKategPor_PSK");
  AddAction<&DoplnOchrPrirBZL>(b, "DoplnOchrPrirDleKategPor_BZL");
  AddAction<&DoplnOchrPrirJP>(b, "DoplnOchrPrirDleKategPor_JP");
  AddAction<&DoplnOchrPrirOST>(b, "DoplnOchrPrirDleKategPor_OST");
  AddAction<&DoplnOchrPrirDoPorostu>(b, "DoplnOchrPrirDleKategPor_DoPorostu");
  AddAction<&DoplnPoznamkuPSK>(b, "DoplnPoznamkuDleKategPor_PSK");
  AddAction<&DoplnPoznamkuBZL>(b, "DoplnPoznamkuDleKategPor_BZL");
  AddAction<&DoplnPoznamkuJP>(b, "DoplnPoznamkuDleKategPor_JP");
  AddAction<&DoplnPoznamkuOST>(b, "DoplnPoznamkuDleKategPor_OST");

  AddAction<&DuplicitaDIL>(b, "DuplicitaDIL");
  AddAction<&DuplicitaPOR>(b, "DuplicitaPOR");

  AddAction<&PridejZalesneni>(b, "PridejZalesneni");
  AddAction<&PridejZalesneniPL>(b, "PridejZalesneniPL");
  AddAction<&PridejPoskozeni>(b, "PridejPoskozeni");
  AddAction<&PridejDrevinu>(b, "PridejDrevinu");
  AddAction<&SmazPoskozeni0>(b, "SmazPoskozeni0");
  AddAction<&ZrusZalesneni>(b, "ZrusZalesneni");

  AddAction<&NastavNaDalsiDrevinu>(b, "NastavNaDalsiDrevinu");
  AddAction<&NastavNaPrvniDrevinu>(b, "NastavNaPrvniDrevinu");
  AddAction<&NastavVedleDoEtaze>(b, "NastavVedleDoEtaze");

  AddAction<&NastavZobrazovatPoskozeni>(b, "NastavZobrazovatPoskozeni");
  AddAction<&NastavNeZobrazovatPoskozeni>(b, "NastavNeZobrazovatPoskozeni");
  AddAction<&NastavProvadetExitDreviny>(b, "NastavProvadetExitDreviny");
  AddAction<&NastavNeProvadetExitDreviny>(b, "NastavNeProvadetExitDreviny");
  AddAction<&NastavNabizetZast100>(b, "NastavNabizetZast100");
  b.Enum<nullptr, nullptr>("ZpusobVyplneniPovinnehoMZD", ZpusobVyplneniPovinnehoMZDType()).SetOrd =
      &SetZpusobVyplneniPovinnehoMZD;
}

}  // namespace sulka
