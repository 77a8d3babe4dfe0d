#include "forestdata/inventory/unit/unitlist.h"

#include <cctype>

#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "forestdata/codelists/base/propertydesc.h"
#include "forestdata/codelists/tables/sums.h"
#include "forestdata/inventory/unit/programfolder.h"
#include "geometry/rectentity.h"

namespace sulka {

namespace {

constexpr int32_t kZelena = 32768, kZluta = 65535, kSeda = 12632256, kBila = 16777215;

// The print choice's texts map 0 "tisknout", 1 "netisknout", 2 "podle
// dat" onto the three states in the same order.
std::string ChoiceText(uint8_t v) { return TisknoutToStr(v); }
uint8_t ChoiceOf(const std::string& t) { return static_cast<uint8_t>(StrToTisknout(t)); }

}  // namespace

const EnumType& TAnoNeRozhodniSeSamType() {
  static const EnumType type{"TAnoNeRozhodniSeSam", {"Ano", "Ne", "RozhodniSeSam"}};
  return type;
}

std::string TpolozkaSeznamuCelku::GetColorStr_SC() const {
  switch (Barva) {
    case kZelena: return "zelená";
    case kZluta: return "žlutá";
    case kSeda: return "šedá";
    case kBila: return "bílá";
    default: return "neznam";
  }
}

void TpolozkaSeznamuCelku::SetColorStr_SC(const std::string& name) {
  Barva = kBila;
  if (name == "žlutá") Barva = kZluta;
  else if (name == "zelená") Barva = kZelena;
  else if (name == "šedá") Barva = kSeda;
}

std::string TpolozkaSeznamuCelku::GetVychDo40Str_SC() const { return ChoiceText(VychDo40_SC); }
void TpolozkaSeznamuCelku::SetVychDo40Str_SC(const std::string& t) { VychDo40_SC = ChoiceOf(t); }
std::string TpolozkaSeznamuCelku::GetRamcSmerStr_SC() const { return ChoiceText(RamcSmern_SC); }
void TpolozkaSeznamuCelku::SetRamcSmerStr_SC(const std::string& t) { RamcSmern_SC = ChoiceOf(t); }
std::string TpolozkaSeznamuCelku::GetAdresaNeniSoucastiJmenaStr_SC() const {
  return ChoiceText(AdresaNeniSoucastiJmena_SC);
}
void TpolozkaSeznamuCelku::SetAdresaNeniSoucastiJmenaStr_SC(const std::string& t) {
  AdresaNeniSoucastiJmena_SC = ChoiceOf(t);
}

SULKA_DEFINE_CLASS(TpolozkaSeznamuCelku, "E_SezCel") {
  using C = TpolozkaSeznamuCelku;
  b.Integer<&C::LHC_KOD_Sc, &C::LHC_KOD_Sc>("LHC_KOD_Sc");
  b.Integer<&C::LHC_KOD_ID_Sc, &C::LHC_KOD_ID_Sc>("LHC_KOD_ID_Sc");
  b.Integer<&C::LHC_KOD_P0110_SC, &C::LHC_KOD_P0110_SC>("LHC_KOD_P0110_SC");
  b.Integer<&C::GetLHC_KOD_nebo_P0110_KOD_SC>("LHC_KOD_nebo_P0110_KOD_SC");
  b.String<&C::LHC_NAZ_Sc, &C::LHC_NAZ_Sc>("LHC_NAZ_Sc");
  b.String<&C::LHP_OD_Sc, &C::LHP_OD_Sc>("LHP_OD_Sc");
  b.String<&C::LHP_DO_Sc, &C::LHP_DO_Sc>("LHP_DO_Sc");
  b.String<&C::TypDatLHP_St_SC, &C::TypDatLHP_St_SC>("TypDatLHP_St_SC");
  b.String<&C::TypMapyLHP_St_SC, &C::TypMapyLHP_St_SC>("TypMapyLHP_St_SC");
  b.String<&C::adresarObecnychDat_Sc, &C::adresarObecnychDat_Sc>("adresarObecnychDat_Sc");
  b.String<&C::AdresarMapy_SC, &C::AdresarMapy_SC>("AdresarMapy_SC");
  b.String<&C::AdresarRastru_SC, &C::AdresarRastru_SC>("AdresarRastru_SC");
  b.String<&C::AdresarVrstevnic_SC, &C::AdresarVrstevnic_SC>("AdresarVrstevnic_SC");
  b.String<&C::AdresarPomDat_SC, &C::AdresarPomDat_SC>("AdresarPomDat_SC");
  b.String<&C::AdresarSpolecnychPomDat_SC, &C::AdresarSpolecnychPomDat_SC>("AdresarSpolecnychPomDat_SC");
  b.Boolean<&C::ZobrazovatRastry_SC, &C::ZobrazovatRastry_SC>("ZobrazovatRastry_SC");
  b.Boolean<&C::ZobrazovatRastryNahore_SC, &C::ZobrazovatRastryNahore_SC>("ZobrazovatRastryNahore_SC");
  b.Boolean<&C::ZobrazovatVrstevnice_SC, &C::ZobrazovatVrstevnice_SC>("ZobrazovatVrstevnice_SC");
  b.Boolean<&C::NacitatMapuCelLHC_SC, &C::NacitatMapuCelLHC_SC>("NacitatMapuCelLHC_SC");
  b.Boolean<&C::NacitatVrstevnice_SC, &C::NacitatVrstevnice_SC>("NacitatVrstevnice_SC");
  b.Boolean<&C::SouvisleZobrazeni_SC, &C::SouvisleZobrazeni_SC>("SouvisleZobrazeni_SC");
  b.Boolean<&C::NasobneRastry_SC, &C::NasobneRastry_SC>("NasobneRastry_SC");
  b.Boolean<&C::Osnovy_SC, &C::Osnovy_SC>("Osnovy_SC");
  b.Boolean<&C::LHEvidence_SC, &C::LHEvidence_SC>("LHEvidence_SC");
  b.Boolean<&C::Viditelny, &C::Viditelny>("Viditelny");
  b.Integer<&C::VirtualScale_SC, &C::VirtualScale_SC>("VirtualScale_SC");
  b.Enum<&C::VychDo40_SC, &C::VychDo40_SC>("VychDo40_SC", TAnoNeRozhodniSeSamType());
  b.Enum<&C::RamcSmern_SC, &C::RamcSmern_SC>("RamcSmern_SC", TAnoNeRozhodniSeSamType());
  b.Enum<&C::AdresaNeniSoucastiJmena_SC, &C::AdresaNeniSoucastiJmena_SC>("AdresaNeniSoucastiJmena_SC",
                                                                         TAnoNeRozhodniSeSamType());
  b.String<&C::GetVychDo40Str_SC, &C::SetVychDo40Str_SC>("VychDo40Str_SC");
  b.String<&C::GetRamcSmerStr_SC, &C::SetRamcSmerStr_SC>("RamcSmerStr_SC");
  b.String<&C::GetAdresaNeniSoucastiJmenaStr_SC, &C::SetAdresaNeniSoucastiJmenaStr_SC>(
      "AdresaNeniSoucastiJmenaStr_SC");
  b.String<&C::GetColorStr_SC, &C::SetColorStr_SC>("ColorStr_SC");
  b.String<&C::Odkornene_SC1, &C::Odkornene_SC1>("Odkornene_SC1");
}

SULKA_DEFINE_CLASS(TpolozkaSeznamuCelkuMN, "E_SezCel") {
  using C = TpolozkaSeznamuCelkuMN;
  b.Object<TLesniStringListElement, &C::GetNacitaneFormaty>("NacitaneFormaty");
  b.Object<TLesniStringListElement, &C::GetProhledavaneDisky>("ProhledavaneDisky");
  b.String<&C::AdresarPomDatu, &C::AdresarPomDatu>("AdresarPomDatu");
  b.Boolean<&C::MistoRozhodnutiDokumenty, &C::MistoRozhodnutiDokumenty>("MistoRozhodnutiDokumenty");
  b.String<&C::TriditLHC, &C::TriditLHC>("TriditLHC");
  b.String<&C::AdresaMojeMapSQL, &C::AdresaMojeMapSQL>("AdresaMojeMapSQL");
}

TpolozkaSeznamuCelkuMN::TpolozkaSeznamuCelkuMN() {
  TridaPrvku = &TpolozkaSeznamuCelku::StaticClass();
  PredponaName = "POL_LHC";
}

TLesniStringListElement* TpolozkaSeznamuCelkuMN::GetNacitaneFormaty() {
  if (!formaty_) formaty_ = LoadIniSectionList(InventoryProgramFolder() + "gmr.ini", "NacitaneFormaty");
  return formaty_.get();
}

TLesniStringListElement* TpolozkaSeznamuCelkuMN::GetProhledavaneDisky() {
  if (!disky_) disky_ = LoadIniSectionList(InventoryProgramFolder() + "gmr.ini", "ProhledavaneDisky");
  return disky_.get();
}

std::string TAdresarRastru::GetBarvaRastru() {
  if (!barva_.empty() && barva_[0] != '$') barva_.insert(0, "$");
  return barva_;
}

SULKA_DEFINE_CLASS(TAdresarRastru, "E_SezCel") {
  using C = TAdresarRastru;
  b.String<&C::adresarRastru, &C::adresarRastru>("adresarRastru");
  b.String<&C::GetBarvaRastru, &C::SetBarvaRastru>("BarvaRastru");
  b.String<&C::VrstvaRastru, &C::VrstvaRastru>("VrstvaRastru");
}

SULKA_DEFINE_CLASS(TAdresarRastruMN, "E_SezCel") {}

TAdresarRastruMN::TAdresarRastruMN() {
  TridaPrvku = &TAdresarRastru::StaticClass();
  PredponaName = "AdrRastr";
}

TRectEntity* TObdelniky::GetRecEnti() {
  if (TRectEntity* r = rect_.get()) return r;
  for (TElement* c : ChildElements())
    if (auto* r = dynamic_cast<TRectEntity*>(c)) {
      rect_ = r;
      return r;
    }
  auto* r = new TRectEntity();
  SetNextElement(r);
  rect_ = r;
  return r;
}

void TObdelniky::SetRecEnti(TRectEntity* r) { rect_ = r; }

SULKA_DEFINE_CLASS(TObdelniky, "E_SezCel") {
  using C = TObdelniky;
  b.String<&C::AdresarMapy1, &C::AdresarMapy1>("AdresarMapy1");
  // Stored only when the record has a rectangle: read, one is made as a
  // child, after an object file has listed the children.
  b.Object<TRectEntity, &C::GetRecEnti, &C::SetRecEnti>("RecEnti").StoredIf([](const TElement& e) {
    const auto& o = static_cast<const C&>(e);
    if (o.rect_.get()) return true;
    for (TElement* c : o.ChildElements())
      if (dynamic_cast<TRectEntity*>(c)) return true;
    return false;
  });
}

SULKA_DEFINE_CLASS(TObdelnikyMN, "E_SezCel") {}

TObdelnikyMN::TObdelnikyMN() {
  TridaPrvku = &TObdelniky::StaticClass();
  PredponaName = "OBDEL";
}

void RegisterUnitListModule() {
  for (const ElementClass* c : {&TObdelniky::StaticClass(), &TObdelnikyMN::StaticClass(),
                                &TpolozkaSeznamuCelkuMN::StaticClass(), &TpolozkaSeznamuCelku::StaticClass(),
                                &TAdresarRastru::StaticClass(), &TAdresarRastruMN::StaticClass()})
    if (!FindElementClass(c->Name)) RegisterElementClass(*c);
}

}  // namespace sulka
