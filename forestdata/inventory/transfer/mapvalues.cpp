#include "forestdata/inventory/transfer/mapvalues.h"

#include <fmt/format.h>

#include <optional>

#include "core/base/numtext.h"
#include "core/base/strutil.h"
#include "core/base/text.h"
#include "core/elements/element.h"
#include "forestdata/codelists/tables/transfer.h"
#include "forestdata/codelists/util/routines.h"
#include "forestdata/records/model/records.h"
#include "forestmodel/forestunits.h"
#include "forestmodel/parcels.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"

namespace sulka {

// ---------------------------------------------------------------------------
// Overlay sums

void TPoleOvrl::Pridej(std::string_view key, double plocha) {
  for (TPoleOvrlPolozka& p : Pole)
    if (p.Text == key) {
      p.Plocha += plocha;
      return;
    }
  Pole.push_back({std::string(key), plocha});
}

namespace {

bool HeldBy(TElement* piece, std::string_view container) {
  for (int i = 0; i < piece->GetOwnersCount(); ++i) {
    TElement* o = piece->GetOwner(i);
    if (o && o->GetName() == container) return true;
  }
  return false;
}

// Calls f(piece, hectares) for every counting piece of the container among
// the feature's owners, in owner order.
template <class F>
void ForEachPiece(TElement* feature, std::string_view container, F&& f) {
  if (!feature) return;
  for (int i = 0; i < feature->GetOwnersCount(); ++i) {
    TElement* o = feature->GetOwner(i);
    auto* piece = o ? o->As<TOverlayGeometryElement>() : nullptr;
    if (!piece || !piece->GetIsFull() || !HeldBy(piece, container)) continue;
    f(*piece, piece->GetOverlayArea() / 10000.0);
  }
}

Tgis_Parcela* ParcelOf(const TOverlayGeometryElement& piece) {
  TElement* a2 = piece.GetA2();
  return a2 ? static_cast<Tgis_Parcela*>(a2->FindOwnerByClass(Tgis_Parcela::StaticClass())) : nullptr;
}

bool Dominant(const TPoleOvrl& pole, std::string& value, const TransferLines& protocol) {
  value.clear();
  double best = 0;
  for (size_t i = 0; i < pole.Pole.size(); ++i) {
    const TPoleOvrlPolozka& p = pole.Pole[i];
    if (protocol) protocol(fmt::format("{}  {:.2f}", p.Text, p.Plocha));
    if (i == 0 || p.Plocha > best) {
      best = p.Plocha;
      value = p.Text;
    }
  }
  return !pole.Pole.empty();
}

}  // namespace

void SumOverlayByA2(TElement* feature, std::string_view property, TPoleOvrl& out) {
  out.Clear();
  ForEachPiece(feature, kOverlayContainer, [&](const TOverlayGeometryElement& piece, double ha) {
    out.Pridej(piece.GetA2()->GetPropertyText(property), ha);
  });
}

void SumOverlayByProperty(TElement* feature, std::string_view property, TPoleOvrl& out) {
  out.Clear();
  ForEachPiece(feature, kOverlayContainer, [&](const TOverlayGeometryElement& piece, double ha) {
    out.Pridej(piece.GetPropertyText(property), ha);
  });
}

void SumOverlayParByKultura(TElement* feature, TPoleOvrl& out) {
  out.Clear();
  ForEachPiece(feature, kOverlayParContainer, [&](const TOverlayGeometryElement& piece, double ha) {
    if (Tgis_Parcela* parcel = ParcelOf(piece)) out.Pridej(std::to_string(parcel->Kultura), ha);
  });
}

void SumOverlayParByParcela(TElement* feature, TPoleOvrlParCisParPodl& out) {
  out.Clear();
  ForEachPiece(feature, kOverlayParContainer, [&](const TOverlayGeometryElement& piece, double ha) {
    Tgis_Parcela* parcel = ParcelOf(piece);
    if (!parcel) return;
    const std::string cis = std::to_string(parcel->GetCislo());
    const std::string podl = std::to_string(parcel->GetPARPOD());
    for (TPoleOvrlParCisParPodlPolozka& p : out.Pole)
      if (p.ParCis == cis && p.ParPodl == podl) {
        p.Plocha += ha;
        return;
      }
    out.Pole.push_back({cis, podl, parcel->Kultura, ha});
  });
}

void SortPoleOvrl(TPoleOvrl& pole) {
  // Selection of the greatest remaining area, the first of equal ones: a
  // stable order by area, largest first.
  std::vector<TPoleOvrlPolozka> sorted;
  sorted.reserve(pole.Pole.size());
  std::vector<bool> taken(pole.Pole.size(), false);
  for (size_t n = 0; n < pole.Pole.size(); ++n) {
    size_t best = pole.Pole.size();
    for (size_t i = 0; i < pole.Pole.size(); ++i)
      if (!taken[i] && (best == pole.Pole.size() || pole.Pole[i].Plocha > pole.Pole[best].Plocha)) best = i;
    taken[best] = true;
    sorted.push_back(std::move(pole.Pole[best]));
  }
  pole.Pole = std::move(sorted);
}

void SortedOverlayByA2(TElement* feature, std::string_view property, TPoleOvrl& out) {
  SumOverlayByA2(feature, property, out);
  SortPoleOvrl(out);
}

void SortedOverlayByProperty(TElement* feature, std::string_view property, TPoleOvrl& out) {
  SumOverlayByProperty(feature, property, out);
  SortPoleOvrl(out);
}

bool DominantOverlayValue(TElement* feature, std::string_view property, std::string& value,
                          const TransferLines& protocol) {
  TPoleOvrl pole;
  SumOverlayByA2(feature, property, pole);
  return Dominant(pole, value, protocol);
}

bool DominantKultura(TElement* feature, std::string& value, const TransferLines& protocol) {
  TPoleOvrl pole;
  SumOverlayParByKultura(feature, pole);
  return Dominant(pole, value, protocol);
}

int32_t CountSkupinaParts(TElement* feature) {
  TEntity* holder = feature ? feature->AsEntity() : nullptr;
  if (!holder) return 0;
  int32_t parts = 0;
  for (TElement* e : holder->Children()) {
    if (!e) continue;
    if (auto* multi = e->As<TMultiAreaElement>())
      parts += multi->GetCount();
    else if (e->Is<TAreaElement>())
      parts += 1;
  }
  return parts;
}

// ---------------------------------------------------------------------------
// The transfer of one compartment

namespace {

using V = SPozadovaneNacteniZQaru;

// The note column of the stand groups holds this many characters.
constexpr size_t kMaxPoznamka = 255;

enum class Druh : uint8_t { Bezlesi, JinyPozemek, Ostatni };

// The order in which the chosen values are applied, per kind of element.
constexpr V kSkupinaOrder[] = {
    V::DalsiLTdoPSK_TEXT, V::PocetCastiDoPSK_TEXT, V::PocetCastiDoPocetCasti, V::LVSdoLVSPSK,
    V::LVdoCislo_Tel,     V::LTdoLTPsk,            V::SLTDoSLTPsk,            V::PLOCHAdoPlocha0PSK,
    V::VYMERAdoVymeraPSK, V::KVAL_PdoPSK_KVAL_Vypocet, V::KU_KODdoKU_KODPSK,  V::KU_KODdoORPzKU6PSK,
    V::SK_PARCdoSKUPPARCPSK, V::KATPAR_KODdoPOT_VLASTPSK};
constexpr V kPorostOrder[] = {V::MAJ_KODdoMAJ_KOD,  V::MAJ_DRUHdoMAJ_DRUH, V::PAS_OHRdoPAS_OHR,
                              V::LS_KODDoOrgUr,     V::ZVL_STATUTdoZvlStVcetnePrekryvu,
                              V::KATSdoKategorieVcetnePrekryvu, V::LES_OBLDoLES_OBL, V::LO_CASTDoLES_PODOBL};
constexpr V kBezlesiOrder[] = {V::BLABLABLAdoBZL_DRUH, V::PLOCHAdoPlocha0BZL,   V::VYMERAdoVymeraBZL,
                               V::KVAL_PdoBZL_KVAL_Vypocet, V::KU_KODdoKU_KODBZL, V::KU_KODdoORPzKU6BZL,
                               V::SK_PARCdoSKUPPARCBZL, V::KATPAR_KODdoPOT_VLASTBZL, V::LVSdoLVSBzlJPOst,
                               V::LVdoCislo_Tel,        V::LTdoLTBzlJPOst,       V::SLTDoSLTBzlJPOst};
constexpr V kJinyPozemekOrder[] = {V::PLOCHAdoPlocha0JP,    V::BLABLABLAdoBZL_DRUH, V::KULTURAdoDRUH_POZJP,
                                   V::VYMERAdoVymeraJP,     V::KVAL_PdoJP_KVAL_Vypocet, V::KU_KODdoKU_KODJP,
                                   V::KU_KODdoORPzKU6JP,    V::SK_PARCdoSKUPPARCJP, V::KATPAR_KODdoPOT_VLASTJP,
                                   V::LTdoLTBzlJPOst,       V::SLTDoSLTBzlJPOst,    V::LVSdoLVSBzlJPOst,
                                   V::LVdoCislo_Tel};
constexpr V kOstatniOrder[] = {V::PLOCHAdoPlocha0OST,   V::BLABLABLAdoBZL_DRUH, V::KULTURAdoDRUH_POZOST,
                               V::VYMERAdoVymeraOST,    V::KVAL_PdoOST_KVAL_Vypocet, V::KU_KODdoKU_KODOST,
                               V::KU_KODdoORPzKU6OST,   V::SK_PARCdoSKUPPARCOST, V::KATPAR_KODdoPOT_VLASTOST,
                               V::LTdoLTBzlJPOst,       V::SLTDoSLTBzlJPOst,    V::LVSdoLVSBzlJPOst,
                               V::LVdoCislo_Tel};

template <class T> std::vector<T*> TransferItemsOf(TEntity* list) {
  std::vector<T*> out;
  if (!list) return out;
  for (TElement* e : list->Children())
    if (auto* t = e ? e->As<T>() : nullptr) out.push_back(t);
  return out;
}

int32_t IntOf(const std::string& text) { return StrToIntDef(TrimSpaces(text), 0); }

// What the map gives for an item. A feature the step that computes a value
// has not reached yet (no parcel link, areas not levelled, an attribute the
// layer lacks) answers an empty text or 0; that is no value, and the record
// keeps its own: a transfer never zeroes what it could not compute.
std::optional<int32_t> MapCode(const Tgis_PorostniSkupina& f, std::string_view property) {
  const int32_t code = IntOf(f.GetPropertyText(property));
  if (code == 0) return std::nullopt;
  return code;
}
std::optional<std::string> MapText(const Tgis_PorostniSkupina& f, std::string_view property) {
  if (!f.HasProperty(property)) return std::nullopt;
  std::string text = f.GetPropertyText(property);
  // "0" is the model's answer for no owner, no status.
  const std::string trimmed = TrimSpaces(text);
  if (trimmed.empty() || trimmed == "0") return std::nullopt;
  return text;
}
std::optional<double> MapArea(double hectares) {
  if (!(hectares > 0)) return std::nullopt;
  return hectares;
}

// The municipality's office of the cadastral code; a code the code lists do
// not know leaves the office the element had.
void SetOfficeFromKu6(TLesniPlosnyPrvek& e, const Tgis_PorostniSkupina& f) {
  const std::optional<int32_t> ku = MapCode(f, "KU_KOD");
  if (!ku) return;
  const int32_t before = e.GetLLES_URAD();
  e.SetNactiORPzKU6(std::to_string(*ku));
  if (e.GetLES_URAD() == 0) e.SetLLES_URAD(before);
}

class OddeleniTransfer {
 public:
  OddeleniTransfer(TOddeleni& odd, TOznaceniPorSkupinyHlaskaChybyMN& errors, const TransferLines& protocol,
                   const TransferLines& status, const TransferChoices& choices)
      : set_(PozadovaneNacteni()),
        odd_(odd),
        errors_(errors),
        protocol_(protocol),
        status_(status),
        choices_(choices),
        model_(choices.ObjectModel ? choices.ObjectModel : TransferObjectModel()) {}

  void Run();

 private:
  bool Has(V v) const { return set_.Contains(v); }
  void Status(const std::string& text) const {
    if (status_) status_(text);
  }
  void Line(const std::string& text) const {
    if (protocol_) protocol_(text);
  }
  void Error(const std::string& dil, const std::string& por, const std::string& psk, int32_t cislo,
             const std::string& text);

  void ApplySkupina(V v, TPorostniSkupina& psk, Tgis_PorostniSkupina& f, const std::string& dil,
                    const std::string& por);
  void ApplyPorost(V v, TPorost& stand, Tgis_PorostniSkupina& f, bool fromSkupina);
  void ApplyNeporostni(V v, TLesniPlosnyNeporostniPrvek& e, Tgis_PorostniSkupina& f);
  void ApplyPorostChoices(TPorost& stand, Tgis_PorostniSkupina& f, bool fromSkupina) {
    for (V v : kPorostOrder)
      if (Has(v)) ApplyPorost(v, stand, f, fromSkupina);
  }
  // An overlay value written only when the feature has counting pieces: a
  // feature the overlay did not reach keeps the record's value.
  template <class Set> void Overlay(Tgis_PorostniSkupina& f, std::string_view property, Set&& set) {
    std::string value;
    if (DominantOverlayValue(&f, property, value, protocol_)) set(value);
  }
  template <class Set> void Kultura(Tgis_PorostniSkupina& f, Set&& set) {
    std::string value;
    if (DominantKultura(&f, value, protocol_)) set(value);
  }
  void DalsiLT(TPorostniSkupina& psk, Tgis_PorostniSkupina& f, const std::string& dil, const std::string& por);
  void PocetCastiText(TPorostniSkupina& psk, Tgis_PorostniSkupina& f, const std::string& dil,
                      const std::string& por);
  void Neporostni(TPorost& stand, TLesniPlosnyNeporostniPrvek& e, Druh druh, const std::string& cislo,
                  bool& porostHotov, const std::string& dil, const std::string& por);

  const TPozadovaneNacteni& set_;
  TOddeleni& odd_;
  TOznaceniPorSkupinyHlaskaChybyMN& errors_;
  const TransferLines& protocol_;
  const TransferLines& status_;
  const TransferChoices& choices_;
  TElement* model_;
  std::string lhcKod_;
  std::string oddText_;
};

void OddeleniTransfer::Error(const std::string& dil, const std::string& por, const std::string& psk,
                             int32_t cislo, const std::string& text) {
  auto* e = new TOznaceniPorSkupinyHlaskaChyby();
  e->Odd = odd_.GetODD();
  e->Dil = dil;
  e->Por = por;
  e->Psk = psk;
  e->cisloChyby = cislo;
  e->HlaskaChyby = text;
  e->SetName("HlChyPSK " + std::to_string(errors_.GetCount() + 1));
  errors_.SetNextElement(e);
}

void OddeleniTransfer::Run() {
  lhcKod_ = std::to_string(odd_.GetOwnerLHC_KOD());
  oddText_ = std::to_string(odd_.GetODD());
  if (Has(V::KVAL_PdoPSK_KVAL_Vypocet)) {
    odd_.SetMenitFromValues();
    odd_.SetMenitFromColours();
  }
  if (Has(V::DoplnBezlJinOSTKdyzNeni) || Has(V::SmazADoplnBezlJinOST)) {
    std::string text;
    if (Tgis_Oddeleni* gis = FindGisOddeleni(model_, lhcKod_, oddText_, text)) AddMissingNeporostni(odd_, gis, protocol_);
  }
  for (TDilec* dilec : TransferItemsOf<TDilec>(odd_.GetDilecMN())) {
    const std::string dil = dilec->GetDIL();
    for (TPorost* stand : TransferItemsOf<TPorost>(dilec->GetPorostMN())) {
      const std::string por = stand->GetPOR();
      bool porostHotov = false;
      for (TPorostniSkupina* psk : TransferItemsOf<TPorostniSkupina>(stand->GetPorostniSkupinaMN())) {
        Status("nacitam " + psk->GetCeleOznaceni());
        const std::string oznaceni = RemoveBlanks(psk->GetPSK());
        std::string text;
        Tgis_PorostniSkupina* f = FindGisSkupina(model_, lhcKod_, oddText_, dil, por, oznaceni, text);
        if (!f) {
          Error(dil, por, oznaceni, 1, "Plocha není v Qaru. " + text);
          continue;
        }
        for (V v : kSkupinaOrder)
          if (Has(v)) ApplySkupina(v, *psk, *f, dil, por);
        Status("porost " + stand->GetCeleOznaceni());
        porostHotov = true;
        ApplyPorostChoices(*stand, *f, true);
      }
      for (TBezlesi* b : TransferItemsOf<TBezlesi>(stand->GetBezlesiMN())) {
        Status("nact bezl " + b->GetOzn());
        Neporostni(*stand, *b, Druh::Bezlesi, b->GetOzn(), porostHotov, dil, por);
      }
      for (TJinyPozemek* j : TransferItemsOf<TJinyPozemek>(stand->GetJinyPozemekMN())) {
        Status("nacitam JP " + j->GetCeleOznaceni());
        Neporostni(*stand, *j, Druh::JinyPozemek, j->GetOzn(), porostHotov, dil, por);
      }
      for (TOstatni* o : TransferItemsOf<TOstatni>(stand->GetOstatniMN())) {
        Status("nacitam OST " + o->GetCeleOznaceni());
        Neporostni(*stand, *o, Druh::Ostatni, o->GetOzn(), porostHotov, dil, por);
      }
    }
  }
  Status("nacteno ODD " + oddText_);
}

void OddeleniTransfer::Neporostni(TPorost& stand, TLesniPlosnyNeporostniPrvek& e, Druh druh,
                                  const std::string& cislo, bool& porostHotov, const std::string& dil,
                                  const std::string& por) {
  std::string text;
  Tgis_PorostniSkupina* f = FindGisSkupina(model_, lhcKod_, oddText_, dil, por, cislo, text);
  if (!f) {
    const char* message = druh == Druh::Bezlesi       ? "Bezlesí není v Qaru"
                          : druh == Druh::JinyPozemek ? "Jiný pozemek není v Qaru"
                                                      : "Ostatní plocha není v Qaru";
    Error(dil, por, cislo, 1, message);
    return;
  }
  if (druh == Druh::Bezlesi) {
    for (V v : kBezlesiOrder)
      if (Has(v)) ApplyNeporostni(v, e, *f);
  } else if (druh == Druh::JinyPozemek) {
    for (V v : kJinyPozemekOrder)
      if (Has(v)) ApplyNeporostni(v, e, *f);
  } else {
    for (V v : kOstatniOrder)
      if (Has(v)) ApplyNeporostni(v, e, *f);
  }
  // Non-stand land speaks for the stand only when none of its groups is on the map.
  if (!porostHotov) ApplyPorostChoices(stand, *f, false);
}

void OddeleniTransfer::ApplySkupina(V v, TPorostniSkupina& psk, Tgis_PorostniSkupina& f, const std::string& dil,
                                    const std::string& por) {
  switch (v) {
    case V::PLOCHAdoPlocha0PSK:
      if (auto x = MapArea(f.GetPlocha())) psk.Plocha0 = *x;
      break;
    case V::VYMERAdoVymeraPSK:
      if (auto x = MapArea(f.GetVymera())) psk.Vymera = *x;
      break;
    case V::KVAL_PdoPSK_KVAL_Vypocet:
      if (auto x = MapCode(f, "KVAL_P")) psk.SetPSK_KVAL_Vypocet(*x);
      break;
    case V::KU_KODdoKU_KODPSK:
      if (auto x = MapCode(f, "KU_KOD")) psk.KU_KOD = *x;
      break;
    case V::KU_KODdoORPzKU6PSK: SetOfficeFromKu6(psk, f); break;
    case V::SK_PARCdoSKUPPARCPSK:
      if (auto x = MapCode(f, "SK_PARC")) psk.SKUPPARC = std::to_string(*x);
      break;
    case V::KATPAR_KODdoPOT_VLASTPSK:
      if (auto x = MapCode(f, "KATPAR_KOD")) psk.POT_VLAST = *x;
      break;
    case V::LTdoLTPsk: Overlay(f, "LT", [&](const std::string& x) { psk.SetLT(x); }); break;
    case V::SLTDoSLTPsk: Overlay(f, "SLT", [&](const std::string& x) { psk.SetSLT(x); }); break;
    case V::DalsiLTdoPSK_TEXT: DalsiLT(psk, f, dil, por); break;
    case V::PocetCastiDoPocetCasti: {
      const int32_t parts = CountSkupinaParts(&f);
      if (parts == 0) break;
      psk.PocetCasti = parts;
      Line("--------- PocetCasti ---" + std::to_string(psk.PocetCasti));
      break;
    }
    case V::PocetCastiDoPSK_TEXT: PocetCastiText(psk, f, dil, por); break;
    case V::LVSdoLVSPSK:
      if (auto x = MapCode(f, "LVS")) psk.LVS = *x;
      break;
    case V::LVdoCislo_Tel:
      if (auto x = MapCode(f, "LV")) psk.SetCISLO_TEL_XML(std::to_string(*x));
      break;
    default: break;
  }
}

void OddeleniTransfer::ApplyPorost(V v, TPorost& stand, Tgis_PorostniSkupina& f, bool fromSkupina) {
  switch (v) {
    case V::MAJ_KODdoMAJ_KOD:
      if (auto x = MapText(f, "MAJ_KOD")) stand.MAJ_KOD = *x;
      break;
    case V::MAJ_DRUHdoMAJ_DRUH:
      if (auto x = MapCode(f, "MAJ_DRUH")) stand.MAJ_DRUH = *x;
      break;
    case V::PAS_OHRdoPAS_OHR:
      if (auto x = MapText(f, "PAS_OHR")) {
        stand.SetPAS_OHR(*x);
        Line("*" + *x + "*");
      }
      break;
    case V::LS_KODDoOrgUr: {
      const std::string level = RemoveBlanks(choices_.OrgUroven);
      const std::optional<int32_t> district = MapCode(f, "LS_Kod");
      if (level.empty() || !district) break;
      const std::string code = std::to_string(*district);
      if (level[0] == '1') stand.SetORG_UROVEN1(code);
      else if (level[0] == '2') stand.SetORG_UROVEN2(code);
      else if (level[0] == '3') stand.SetORG_UROVEN3(code);
      break;
    }
    case V::ZVL_STATUTdoZvlStVcetnePrekryvu:
      if (auto x = MapText(f, "ZVL_STATUT")) stand.GetZvlStMN()->SetNovaZvlStVcetnePrekryvuSCarkama(*x);
      break;
    case V::KATSdoKategorieVcetnePrekryvu:
      if (auto x = MapText(f, fromSkupina ? "KATS" : "KAT"))
        stand.GetKategorie1MN()->SetNovaKategorieVcetnePrekryvuSCarkama(*x);
      break;
    case V::LES_OBLDoLES_OBL: Overlay(f, "LES_OBL", [&](const std::string& x) { stand.SetLES_OBL(x); }); break;
    case V::LO_CASTDoLES_PODOBL:
      Overlay(f, "LO_CAST", [&](const std::string& x) {
        stand.SetLES_PODOBL(fromSkupina && IsLettersBlanksDashes(x) ? stand.GetLES_OBL() + x : x);
      });
      break;
    default: break;
  }
}

void OddeleniTransfer::ApplyNeporostni(V v, TLesniPlosnyNeporostniPrvek& e, Tgis_PorostniSkupina& f) {
  switch (v) {
    case V::PLOCHAdoPlocha0BZL:
    case V::PLOCHAdoPlocha0JP:
    case V::PLOCHAdoPlocha0OST:
      if (auto x = MapArea(f.GetPlocha())) e.Plocha0 = *x;
      break;
    case V::VYMERAdoVymeraBZL:
    case V::VYMERAdoVymeraJP:
    case V::VYMERAdoVymeraOST:
      if (auto x = MapArea(f.GetVymera())) e.Vymera = *x;
      break;
    case V::KVAL_PdoBZL_KVAL_Vypocet:
    case V::KVAL_PdoJP_KVAL_Vypocet:
    case V::KVAL_PdoOST_KVAL_Vypocet:
      if (auto x = MapCode(f, "KVAL_P")) e.SetKVAL_Vypocet(*x);
      break;
    case V::KU_KODdoKU_KODBZL:
    case V::KU_KODdoKU_KODJP:
    case V::KU_KODdoKU_KODOST:
      if (auto x = MapCode(f, "KU_KOD")) e.KU_KOD = *x;
      break;
    case V::KU_KODdoORPzKU6BZL:
    case V::KU_KODdoORPzKU6JP:
    case V::KU_KODdoORPzKU6OST: SetOfficeFromKu6(e, f); break;
    case V::SK_PARCdoSKUPPARCBZL:
    case V::SK_PARCdoSKUPPARCJP:
    case V::SK_PARCdoSKUPPARCOST:
      if (auto x = MapCode(f, "SK_PARC")) e.SKUPPARC = std::to_string(*x);
      break;
    case V::KATPAR_KODdoPOT_VLASTBZL:
    case V::KATPAR_KODdoPOT_VLASTJP:
    case V::KATPAR_KODdoPOT_VLASTOST:
      if (auto x = MapCode(f, "KATPAR_KOD")) e.POT_VLAST = *x;
      break;
    case V::LTdoLTBzlJPOst: Overlay(f, "LT", [&](const std::string& x) { e.SetLT(x); }); break;
    case V::SLTDoSLTBzlJPOst: Overlay(f, "SLT", [&](const std::string& x) { e.SetSLT(x); }); break;
    case V::LVSdoLVSBzlJPOst:
      if (auto x = MapCode(f, "LVS")) e.LVS = *x;
      break;
    case V::LVdoCislo_Tel:
      if (auto x = MapCode(f, "LV")) e.SetCISLO_TEL_XML(std::to_string(*x));
      break;
    case V::BLABLABLAdoBZL_DRUH:
      if (auto x = MapText(f, choices_.DruhProperty)) e.VYUZITI = UpperCase(*x);
      break;
    case V::KULTURAdoDRUH_POZJP:
      if (auto* jp = e.As<TJinyPozemek>()) Kultura(f, [&](const std::string& x) { jp->DRUH_POZ = x; });
      break;
    case V::KULTURAdoDRUH_POZOST:
      if (auto* ost = e.As<TOstatni>()) Kultura(f, [&](const std::string& x) { ost->DRUH_POZ = x; });
      break;
    default: break;
  }
}

void OddeleniTransfer::DalsiLT(TPorostniSkupina& psk, Tgis_PorostniSkupina& f, const std::string& dil,
                               const std::string& por) {
  TPoleOvrl pole;
  SortedOverlayByA2(&f, "LT", pole);
  // Without the forest-type overlay there is nothing to say about further
  // types: the note stays as it is.
  if (pole.Pole.empty()) return;
  std::string list;
  for (const TPoleOvrlPolozka& p : pole.Pole) {
    const size_t len = Utf8Length(p.Text);
    if (p.Text == psk.LT || len < 2 || len > 3 || !(p.Plocha > 0.0051)) continue;
    if (!IsLesTypCode(len == 2 ? p.Text + "0" : p.Text)) continue;
    if (!list.empty()) list += ",";
    list += p.Text;
  }
  std::string note = psk.PSK_TEXT;
  const std::string label = "Další LT:";
  if (const size_t at = note.find(label); at != std::string::npos) {
    const size_t dot = note.find('.', at + label.size());
    note.erase(at, dot == std::string::npos ? std::string::npos : dot + 1 - at);
  }
  if (!list.empty()) note = InsertBeforeNmdDto(note, " Další LT: " + list + ".");
  if (Utf8Length(note) > kMaxPoznamka) {
    // The column would cut the note where it is stored: it is refused whole
    // and the group keeps its note.
    const std::string text = "PSK_TEXT delší 255 zn. Neuloženo \"" + Utf8Substr(note, kMaxPoznamka) + "\"";
    Error(dil, por, RemoveBlanks(psk.GetPSK()), 2, text);
    Line(psk.GetCeleOznaceni() + " " + text);
    return;
  }
  psk.PSK_TEXT = note;
}

void OddeleniTransfer::PocetCastiText(TPorostniSkupina& psk, Tgis_PorostniSkupina& f, const std::string& dil,
                                      const std::string& por) {
  const int32_t parts = CountSkupinaParts(&f);
  if (parts == 0) return;  // no area geometry: nothing counted
  psk.PocetCasti = parts;
  const std::string wording = psk.GetPocetCastiSlovne();
  std::string note = psk.PSK_TEXT;
  if (note.find(wording) != std::string::npos) return;
  std::string head, tail;
  bool split = false;
  for (const char* word : {" části.", " částí.", " části;", " částí;", " části,", " částí,"}) {
    const size_t at = note.find(word);
    if (at == std::string::npos) continue;
    head = note.substr(0, at);
    tail = note.substr(at + std::string_view(word).size());
    split = true;
  }
  if (split) {
    size_t end = head.size();
    while (end > 0 && head[end - 1] >= '0' && head[end - 1] <= '9') --end;
    if (end < head.size()) note = head.substr(0, end) + tail;
  }
  note += " " + wording;
  if (Utf8Length(note) > kMaxPoznamka) {
    // Refused whole, as the further forest types are.
    const std::string text = "PSK_TEXT je delší než 255 znaků. Přidávalo se \"" + wording + "\"";
    Error(dil, por, RemoveBlanks(psk.GetPSK()), 2, text);
    Line(psk.GetCeleOznaceni() + " " + text);
    return;
  }
  psk.PSK_TEXT = note;
}

}  // namespace

void AddMissingNeporostni(TOddeleni& oddeleni, TElement* gisOddeleni, const TransferLines& protocol) {
  auto kids = [](TElement* e, std::string_view name) -> std::vector<TElement*> {
    TEntity* holder = e ? e->AsEntity() : nullptr;
    TElement* list = holder ? holder->FindElementByName(name) : nullptr;
    TEntity* items = list ? list->AsEntity() : nullptr;
    return items ? items->Children() : std::vector<TElement*>();
  };
  for (TElement* dil : kids(gisOddeleni, "dilce")) {
    if (!dil) continue;
    for (TElement* por : kids(dil, "Porosty")) {
      if (!por) continue;
      for (TElement* feature : kids(por, "skupiny")) {
        if (!feature) continue;
        oddeleni.AddNeporostniPrvek(dil->GetName(), por->GetName(), feature->GetName());
        if (protocol)
          protocol(gisOddeleni->GetName() + dil->GetName() + por->GetName() + " " + feature->GetName() + " " +
                   feature->GetPropertyText("Name"));
      }
    }
  }
}

void TransferOddeleni(TOddeleni& oddeleni, TOznaceniPorSkupinyHlaskaChybyMN& errors, const TransferLines& protocol,
                      const TransferLines& status, const TransferChoices& choices) {
  OddeleniTransfer(oddeleni, errors, protocol, status, choices).Run();
}

}  // namespace sulka
