// The vocabulary's field properties: each forwards to one published
// property of the record current at one level. The forwarding is data: a
// table of name, level and record property; the published property takes
// the kind of the record property it forwards to, and its accessors are
// generated per table row.

#include <array>
#include <utility>

#include "forestdata/records/model/recordbook.h"
#include "forestdata/records/model/records.h"
#include "forestdata/records/vocabulary/fieldtable.h"
#include "forestdata/records/vocabulary/registration_parts.h"

namespace sulka {

namespace {

using L = VocabularyLevel;
// A row marked RW gets setters only as far as its record property has setters itself. RW permits
// writing, it does not create it.
constexpr bool RW = true;
// An RO row is published without setters even when the record property can be written, so the
// value can be read through the vocabulary but not changed through it.
constexpr bool RO = false;

// name, level, record property (nullptr: the same name), writable, the
// text a missing record gives (nullptr: empty text / 0 / false).
constexpr VocabularyField kFields[] = {
    // Unit
    {"LHC_KOD", L::Unit, nullptr, RO},
    {"LHC_KOD_ID", L::Unit, nullptr, RO},
    {"LHC_NAZ", L::Unit, nullptr, RO},
    {"LHP_OD", L::Unit, nullptr, RO},
    {"LHP_DO", L::Unit, nullptr, RO},
    {"LHO_OD", L::Unit, nullptr, RO},
    {"LHO_DO", L::Unit, nullptr, RO},
    {"UHUL_KOD", L::Unit, nullptr, RO},
    {"PUVOD_DAT", L::Unit, nullptr, RO},
    {"ETAT_TO", L::Unit, nullptr, RO},
    {"ETAT_TV", L::Unit, nullptr, RO},
    {"ETAT_TO_XML", L::Unit, nullptr, RO},
    {"ETAT_TV_XML", L::Unit, nullptr, RO},
    {"ETAT", L::Unit, nullptr, RO},
    {"LHP_Z_OD", L::Unit, nullptr, RO},
    {"LHP_Z_DO", L::Unit, nullptr, RO},
    {"LHP_Z_TAX", L::Unit, nullptr, RO},
    {"LHP_TAX", L::Unit, nullptr, RO},
    {"LHP_LIC", L::Unit, nullptr, RO},
    {"LHP_Z_LIC", L::Unit, nullptr, RO},
    {"LHO_Z_OD", L::Unit, nullptr, RO},
    {"LHO_Z_DO", L::Unit, nullptr, RO},
    {"LHO_Z_TAX", L::Unit, nullptr, RO},
    {"LHO_TAX", L::Unit, nullptr, RO},
    {"LHO_LIC", L::Unit, nullptr, RO},
    {"LHO_Z_LIC", L::Unit, nullptr, RO},
    {"MVYCH_DO40", L::Unit, nullptr, RO},
    {"VYCH_DO40", L::Unit, nullptr, RO},
    {"MVYCH_DO40_XML", L::Unit, nullptr, RO},
    {"VYCH_DO40_XML", L::Unit, nullptr, RO},
    {"TEZ_PROC", L::Unit, nullptr, RO},
    {"NOR_PAS", L::Unit, nullptr, RO},
    {"LHC_PN_PRO", L::Unit, nullptr, RO},
    {"LHC_IND", L::Unit, nullptr, RO},
    {"LHC_IND_TV", L::Unit, nullptr, RO},
    {"LHC_IND_TO", L::Unit, nullptr, RO},
    {"LHC_MAX", L::Unit, nullptr, RO},
    // Compartment
    {"ODD", L::Compartment, nullptr, RW},
    {"ODDEL", L::Compartment, "ODD", RW},
    {"ODD_ID", L::Compartment, nullptr, RW},
    // SubCompartment
    {"DIL", L::SubCompartment, nullptr, RW},
    // Stand
    {"POR", L::Stand, nullptr, RW},
    {"PAS_OHR", L::Stand, nullptr, RW},
    {"LES_OBL", L::Stand, nullptr, RW},
    {"KAT_SPEC", L::Stand, nullptr, RW},
    {"ZVL_STATUT", L::Stand, nullptr, RW},
    {"ZVL_STATUT_XML", L::Stand, nullptr, RW},
    {"MAJ_KOD", L::Stand, nullptr, RW},
    {"MAJ_DRUH", L::Stand, nullptr, RW},
    {"SDR_POR", L::Stand, nullptr, RW},
    {"DRUH_POZ", L::Stand, nullptr, RW},
    {"OLH", L::Stand, "OLH_98", RW},
    {"POR_TEXT_string", L::Stand, "POR_TEXT_Vse", RW},
    {"HIST_ROZD", L::Stand, nullptr, RW},
    {"HIST_LHC", L::Stand, nullptr, RW},
    {"HIST_LHPOD", L::Stand, nullptr, RW},
    {"KATEG_ST", L::Stand, nullptr, RW},
    {"DRUH_UZIV_ST", L::Stand, nullptr, RW},
    {"TER_SK_POR_ST", L::Stand, nullptr, RW},
    {"ORG_UROVEN1", L::Stand, nullptr, RW},
    {"ORG_UROVEN2", L::Stand, nullptr, RW},
    {"ORG_UROVEN3", L::Stand, nullptr, RW},
    {"POR_P", L::Stand, nullptr, RO},
    {"POR_V", L::Stand, nullptr, RO},
    {"MAJ_NAZ", L::Stand, nullptr, RO},
    {"HlavniKATEGORIE", L::Stand, nullptr, RO},
    {"ORG_UROVEN1_nazev", L::Stand, nullptr, RO},
    {"ORG_UROVEN2_nazev", L::Stand, nullptr, RO},
    {"OLH_nazev", L::Stand, nullptr, RO},
    {"DRUH_POZ_nazev", L::Stand, nullptr, RO},
    {"LES_OBL_nazev", L::Stand, nullptr, RO},
    {"ZVL_STATUT_nazev", L::Stand, nullptr, RO},
    // StandGroup
    {"PSK", L::StandGroup, nullptr, RW},
    {"PSK_XML", L::StandGroup, nullptr, RW},
    {"LT", L::StandGroup, nullptr, RW},
    {"SLT", L::StandGroup, nullptr, RW},
    {"PRIB_VZD", L::StandGroup, nullptr, RW},
    {"HOSP_TVAR", L::StandGroup, nullptr, RW},
    {"TER_TYP", L::StandGroup, nullptr, RW},
    {"Terenni_skupina", L::StandGroup, nullptr, RW},
    {"Uzivatel", L::StandGroup, nullptr, RW},
    {"HOSP_ZP", L::StandGroup, nullptr, RW},
    {"PSK_P", L::StandGroup, nullptr, RW},
    {"PSK_P0", L::StandGroup, nullptr, RW},
    {"PSK_V", L::StandGroup, nullptr, RW},
    {"DAN", L::StandGroup, nullptr, RW},
    {"PSK_TEXT", L::StandGroup, nullptr, RW},
    {"KVAL_P", L::StandGroup, nullptr, RW},
    {"KAT_PAR_KOD", L::StandGroup, nullptr, RW},
    {"SKUPPARC", L::StandGroup, nullptr, RW},
    {"LES_URAD", L::StandGroup, nullptr, RW},
    {"KU_KOD", L::StandGroup, nullptr, RW},
    {"EVL_KOD", L::StandGroup, nullptr, RW},
    {"PO_KOD", L::StandGroup, nullptr, RW},
    {"CHKO_KOD", L::StandGroup, nullptr, RW},
    {"CHKO_Z_KOD", L::StandGroup, nullptr, RW},
    {"NP_KOD", L::StandGroup, nullptr, RW},
    {"NP_Z_KOD", L::StandGroup, nullptr, RW},
    {"NPP_KOD", L::StandGroup, nullptr, RW},
    {"NPR_KOD", L::StandGroup, nullptr, RW},
    {"PP_KOD", L::StandGroup, nullptr, RW},
    {"PR_KOD", L::StandGroup, nullptr, RW},
    {"SCHU_KOD", L::StandGroup, nullptr, RW},
    {"STAN_RADA", L::StandGroup, nullptr, RO},
    {"TER_TYP_Nazev", L::StandGroup, nullptr, RO},
    {"HOSP_ZP_Nazev", L::StandGroup, nullptr, RO},
    {"DAN_Nazev", L::StandGroup, nullptr, RO},
    {"Kraj", L::StandGroup, "KRAJ", RO},
    {"LES_URAD_Nazev", L::StandGroup, nullptr, RO},
    {"LES_URAD_NazevBezCis", L::StandGroup, "LES_URAD_NazevBezCisla", RO},
    {"KU_NAZ", L::StandGroup, nullptr, RO},
    {"KVAL_P_nazev", L::StandGroup, nullptr, RO},
    {"NMD_Text", L::StandGroup, nullptr, RO},
    {"DTO_Text", L::StandGroup, nullptr, RO},
    // Storey
    {"ETAZ", L::Storey, nullptr, RW},
    {"HS", L::Storey, nullptr, RW},
    {"ETAZ_PP", L::Storey, nullptr, RW},
    {"ETAZ_PS", L::Storey, nullptr, RW},
    {"ETAZ_PSMenit", L::Storey, nullptr, RW},
    {"OBMYTI", L::Storey, nullptr, RW},
    {"OBN_DOBA", L::Storey, nullptr, RW},
    {"POC_OBNOVY", L::Storey, nullptr, RW},
    {"VEK", L::Storey, nullptr, RW},
    {"ZAKM", L::Storey, nullptr, RW},
    {"M_Z_ZASOBY", L::Storey, nullptr, RW},
    {"KVAL_HS", L::Storey, nullptr, RW},
    {"Rok_zjisteni_zasoby", L::Storey, nullptr, RW},
    {"MZDi", L::Storey, nullptr, RW},
    {"MZDs", L::Storey, nullptr, RW},
    {"HOSP_TV", L::Storey, nullptr, RW},
    {"PRO_P", L::Storey, nullptr, RW},
    {"PRO_PMenit", L::Storey, nullptr, RW},
    {"PRO_NAL", L::Storey, nullptr, RW},
    {"PRO_POC", L::Storey, nullptr, RW},
    {"TV_P", L::Storey, nullptr, RW},
    {"TV_PMenit", L::Storey, nullptr, RW},
    {"TV_NAL", L::Storey, nullptr, RW},
    {"TV_POC", L::Storey, nullptr, RW},
    {"TO_P", L::Storey, nullptr, RW},
    {"TO_PMenit", L::Storey, nullptr, RW},
    {"TO_NAL", L::Storey, nullptr, RW},
    {"TO_DUVOD", L::Storey, nullptr, RW},
    {"TO_ZPUSOB", L::Storey, nullptr, RW},
    {"EKOL_HOD", L::Storey, nullptr, RW},
    {"TVYB_P", L::Storey, nullptr, RW},
    {"TVYB_NAL", L::Storey, nullptr, RW},
    {"ZP_TEZ_ST", L::Storey, nullptr, RW},
    {"TER_TYP_ST", L::Storey, nullptr, RW},
    {"NALEH_ST", L::Storey, nullptr, RW},
    {"ZAL_P_ETAZ", L::Storey, "ZAL_P", RW},
    {"ZAL_P_KEV", L::Storey, nullptr, RW},
    {"PROC_HS", L::Storey, nullptr, RO},
    {"ODVOZ_TEZ", L::Storey, nullptr, RO},
    {"MZD", L::Storey, nullptr, RO},
    {"PRO_NALi", L::Storey, nullptr, RO},
    {"TV_NALi", L::Storey, nullptr, RO},
    {"ProcentoTODleObmObn", L::Storey, nullptr, RO},
    {"MZDDleHS", L::Storey, nullptr, RO},
    {"MZDzeZales", L::Storey, nullptr, RO},
    {"ZAL_DRUH_ETAZ", L::Storey, nullptr, RO},
    {"ZastoupeniDrevin", L::Storey, nullptr, RO},
    {"ZastoupeniDrevinZal", L::Storey, nullptr, RO},
    {"Etaz_ZAS_CELK", L::Storey, nullptr, RO},
    {"Etaz_ZAS_HA", L::Storey, nullptr, RO},
    {"Etaz_OBJ_SOUS", L::Storey, nullptr, RO},
    {"EtazN_ObjemHaTV", L::Storey, nullptr, RO},
    {"Etaz_TV", L::Storey, nullptr, RO},
    {"Etaz_TO", L::Storey, nullptr, RO},
    {"RedukovanaPlochaEtDleZasoby", L::Storey, nullptr, RO},
    {"PocitaneZakmeneniFlo", L::Storey, nullptr, RO},
    {"PocitaneZakmeneniInt", L::Storey, nullptr, RO},
    {"VekovyStupen", L::Storey, nullptr, RO},
    {"NejmensiTabulkovaZasoba", L::Storey, nullptr, RO},
    {"MusiBytMZD", L::Storey, nullptr, RO},
    {"JeIndex_vxyz", L::Storey, nullptr, RO},
    {"DruhVykonu", L::Storey, nullptr, RO},
    {"zasahDlePHS", L::Storey, nullptr, RO},
    {"IEtaze", L::Storey, nullptr, RO},
    {"VsechnyMZDr", L::Storey, nullptr, RO},
    // Species
    {"DR_ZKR", L::Species, nullptr, RW, "   "},
    {"ZAST", L::Species, nullptr, RW},
    {"TLOUSTKA", L::Species, nullptr, RW},
    {"VYSKA", L::Species, nullptr, RW},
    {"BON_A", L::Species, nullptr, RW},
    {"ZAS_TAB_HA", L::Species, nullptr, RW},
    {"DR_ZAS_HA", L::Species, nullptr, RW},
    {"DR_ZAS_CEL", L::Species, nullptr, RW},
    {"POCET_KMENU", L::Species, nullptr, RW},
    {"VYCETNI_ZAKLADNA", L::Species, nullptr, RW},
    {"GEN_KLAS", L::Species, nullptr, RW},
    {"VYB_STR", L::Species, nullptr, RW},
    {"VYB_STRInt", L::Species, nullptr, RW},
    {"DR_PUVOD", L::Species, nullptr, RW},
    {"IMISE", L::Species, nullptr, RW},
    {"PROC_SOUS", L::Species, nullptr, RW},
    {"OBJ_SOUS", L::Species, nullptr, RW},
    {"DR_KVAL", L::Species, nullptr, RW},
    {"BON_R", L::Species, nullptr, RW},
    {"BON_RVyhl", L::Species, nullptr, RW},
    {"Vi", L::Species, nullptr, RW},
    {"METODA_ZJISTENI_PRIRUSTU", L::Species, nullptr, RW},
    {"DR_CBP", L::Species, nullptr, RW},
    {"POC_JEHL", L::Species, nullptr, RW},
    {"ZPZADZAS", L::Species, nullptr, RW},
    {"DR_STAV_ZPRAC", L::Species, nullptr, RW},
    {"N_ProcentoTV", L::Species, nullptr, RW},
    {"N_ObjemHaTV", L::Species, nullptr, RW},
    {"DR_TV", L::Species, nullptr, RW},
    {"ZpZadTV", L::Species, nullptr, RW},
    {"TV_STAV_ZPRAC", L::Species, nullptr, RW},
    {"DR_TO", L::Species, nullptr, RW},
    {"ZpZadTO", L::Species, nullptr, RW},
    {"TO_STAV_ZPRAC", L::Species, nullptr, RW},
    {"DR_TVYB", L::Species, nullptr, RW},
    {"DR_KOD", L::Species, nullptr, RO},
    {"POCET_KMENUVypocteny", L::Species, nullptr, RO},
    {"VYCETNI_ZAKLADNATabul", L::Species, nullptr, RO},
    {"DR_PUVOD_nazev", L::Species, nullptr, RO},
    {"HMOT", L::Species, nullptr, RO},
    {"PLOCHA_DREVINY", L::Species, nullptr, RO},
    {"KontrolniN_ObjemHaTV", L::Species, nullptr, RO},
    {"Jehlicnaty", L::Species, nullptr, RO, "True"},
    {"RedukovanaPlochaDrDleZasoby", L::Species, nullptr, RO},
    {"VypoctenaTabulkovaZasoba", L::Species, nullptr, RO},
    {"VypoctenaDR_ZAS_HAzTabulek", L::Species, nullptr, RO},
    {"KontrolniDR_ZAS_HA", L::Species, "KontrolniDR_ZAS_HADleETAZ_PS", RO},
    {"VypoctenaDR_ZAS_CELzTabulek", L::Species, "VypoctenaDR_ZAS_CELzTabulekDleETAZ_PS", RO},
    {"KontrolniDR_ZAS_CEL", L::Species, nullptr, RO},
    // Damage
    {"POSKOZ_D", L::Damage, nullptr, RO},
    {"POSKOZ_R", L::Damage, nullptr, RO},
    {"POSKOZ_ST", L::Damage, nullptr, RO},
    {"POSKOZ_R10", L::Damage, nullptr, RO},
    // Afforestation
    {"Jehlicnaty_ZAL", L::Afforestation, nullptr, RO, "True"},
    {"ZAL_DRUH", L::Afforestation, nullptr, RO},
    {"ZAL_P", L::Afforestation, nullptr, RO},
    {"ZAL_DR", L::Afforestation, nullptr, RO},
    {"ZAL_DR_P", L::Afforestation, nullptr, RO},
    {"ZAL_P_st", L::Afforestation, nullptr, RO},
    // RecordBookRow
    {"CisloDokladu", L::RecordBookRow, nullptr, RO},
    {"DruhUkonu", L::RecordBookRow, nullptr, RO},
    {"DruhPohybu", L::RecordBookRow, nullptr, RO},
    {"Vykon", L::RecordBookRow, nullptr, RO},
    {"PodVykon", L::RecordBookRow, nullptr, RO},
    {"Rok_EV", L::RecordBookRow, "Rok", RO},
    {"Mesic_EV", L::RecordBookRow, "Mesic", RO},
    {"Drevina_EV", L::RecordBookRow, "Drevina", RO},
    {"Plocha_EV", L::RecordBookRow, "Plocha", RO},
    {"Mnozstvi_EV", L::RecordBookRow, "Mnozstvi", RO},
    {"Poznamka_EV", L::RecordBookRow, "Poznamka", RO},
    {"PrirustekHoliny", L::RecordBookRow, nullptr, RO},
    {"Kod_EV", L::RecordBookRow, "Kod", RO},
    {"NazevCinnosti", L::RecordBookRow, nullptr, RO},
    {"Srafa_EV", L::RecordBookRow, "Srafa", RO},
    {"JeMZD_EV", L::RecordBookRow, "JeMZD", RO},
    // Unstocked
    {"BZL", L::Unstocked, nullptr, RO},
    {"BZL_P0", L::Unstocked, nullptr, RO},
    {"BZL_P", L::Unstocked, nullptr, RO},
    {"BZL_V", L::Unstocked, nullptr, RO},
    {"BZL_P_st", L::Unstocked, nullptr, RO},
    {"BZL_V_st", L::Unstocked, nullptr, RO},
    {"BZL_VYUZ", L::Unstocked, nullptr, RO},
    {"BZL_DRUH", L::Unstocked, nullptr, RO},
    {"LES_URAD_BZL", L::Unstocked, nullptr, RO},
    {"KU_KOD_BZL", L::Unstocked, nullptr, RO},
    {"LES_URAD_BZL_nazev", L::Unstocked, nullptr, RO},
    {"KU_NAZ_BZL", L::Unstocked, nullptr, RO},
    {"KVAL_P_BZL", L::Unstocked, nullptr, RO},
    {"KAT_PAR_KOD_BZL", L::Unstocked, nullptr, RO},
    {"SKUPPARC_BZL", L::Unstocked, nullptr, RO},
    // OtherLand
    {"JP", L::OtherLand, nullptr, RO},
    {"JP_PUPFL", L::OtherLand, nullptr, RO},
    {"JP_P0", L::OtherLand, nullptr, RO},
    {"JP_P", L::OtherLand, nullptr, RO},
    {"JP_V", L::OtherLand, nullptr, RO},
    {"JP_P_st", L::OtherLand, nullptr, RO},
    {"JP_V_st", L::OtherLand, nullptr, RO},
    {"DRUH_POZ_JP", L::OtherLand, nullptr, RO},
    {"JP_VYUZ", L::OtherLand, nullptr, RO},
    {"JP_DRUH", L::OtherLand, nullptr, RO},
    {"MAJ_KOD_JP", L::OtherLand, nullptr, RO},
    {"MAJ_DRUH_JP", L::OtherLand, nullptr, RO},
    {"MAJ_NAZ_JP", L::OtherLand, nullptr, RO},
    {"LES_URAD_JP", L::OtherLand, nullptr, RO},
    {"KU_KOD_JP", L::OtherLand, nullptr, RO},
    {"LES_URAD_JP_Nazev", L::OtherLand, "LES_URAD_JP_nazev", RO},
    {"KU_NAZ_JP", L::OtherLand, nullptr, RO},
    {"KVAL_P_JP", L::OtherLand, nullptr, RO},
    {"KAT_PAR_KOD_JP", L::OtherLand, nullptr, RO},
    {"SKUPPARC_JP", L::OtherLand, nullptr, RO},
    // OtherArea
    {"OST", L::OtherArea, nullptr, RO},
    {"OST_P0", L::OtherArea, nullptr, RO},
    {"OST_P", L::OtherArea, nullptr, RO},
    {"OST_V", L::OtherArea, nullptr, RO},
    {"OST_P_st", L::OtherArea, nullptr, RO},
    {"OST_V_st", L::OtherArea, nullptr, RO},
    {"OST_VYUZ", L::OtherArea, nullptr, RO},
    {"OP_DRUH", L::OtherArea, nullptr, RO},
    {"LES_URAD_OST", L::OtherArea, nullptr, RO},
    {"KU_KOD_OST", L::OtherArea, nullptr, RO},
    {"KVAL_P_OST", L::OtherArea, nullptr, RO},
    {"DRUH_POZ_OST", L::OtherArea, nullptr, RO},
    {"POT_VLAST_OST", L::OtherArea, nullptr, RO},
    {"SKUPPARC_OST", L::OtherArea, nullptr, RO},
    {"OP", L::OtherArea, nullptr, RO},
    {"OP_P_XML", L::OtherArea, nullptr, RO},
    {"OP_P0_XML", L::OtherArea, nullptr, RO},
    {"OP_V_XML", L::OtherArea, nullptr, RO},
    {"OP_VYUZ", L::OtherArea, nullptr, RO},
};
// Taken from the table, so a new row gets its lookup slot, its generated accessors and its
// registration without any other edit. The row's index ties these together.
constexpr size_t kFieldCount = std::size(kFields);

// The record property of each row, looked up once per record class.
struct Target {
  // Null until the row is first used. A real record's class has an address, so the first access
  // does a lookup.
  const ElementClass* cls = nullptr;
  // Null before the first lookup, and also after a lookup that found no such property. The second
  // case is remembered too, so a class without the property is not searched again on every access.
  const PropInfo* prop = nullptr;
};
// The slots are filled lazily from inside getters as well as setters, with no lock. Giving each
// thread its own array keeps one thread from reading a slot while another is half way through
// writing cls and prop.
thread_local std::array<Target, kFieldCount> tTargets;

// Finds the property on the class the record itself reports, not on the class registration used
// for the level, so a record of a more specific class gets that class's own property. The slot
// depends on the class and not on the record: moving from one record to the next of the same class
// costs one pointer comparison. The result may be null, and callers must check it.
template <size_t I> const PropInfo* TargetOf(const TElement& record) {
  Target& t = tTargets[I];
  const ElementClass* cls = &record.ClassType();
  // There is one slot per row, so if records of two classes alternate at one level, each change of
  // class repeats the search. While the class stays the same the pointer is reused, which relies
  // on the class's property entries staying where they are after the first access.
  if (t.cls != cls) {
    t.cls = cls;
    t.prop = cls->FindProp(kFields[I].RecordName());
  }
  return t.prop;
}

// Reading starts here: the row's level, fixed at compile time by I, selects which current record
// of the unit is asked for. Reading ODDEL, for example, asks for the Compartment record, and
// TargetOf then looks up "ODD" on it. The result is null when there is no such record.
template <size_t I> TObecnyLesniPrvek* ForReading(const TElement& e) {
  // Property getters receive a const element, while Record is called on a non-const unit, hence
  // the const_cast. The downcast is not checked at run time: these accessors may only be attached
  // to a class whose objects are TLHCPrezCele.
  auto& v = const_cast<TLHCPrezCele&>(static_cast<const TLHCPrezCele&>(e));
  return v.Record(kFields[I].level, PathMode::Read);
}
// The writing counterpart differs in the path mode, so that Record is told the access is for a
// change. A setter must come through here and not through ForReading, even though both return the
// same type.
template <size_t I> TObecnyLesniPrvek* ForWriting(TElement& e) {
  return static_cast<TLHCPrezCele&>(e).Record(kFields[I].level, PathMode::Write);
}

// The four getters share one pattern: find the current record, find the property on it, forward
// the call, or give the fallback value. They differ in the value type and in where the fallback
// comes from.
template <size_t I> int32_t GetOrd(const TElement& e) {
  TObecnyLesniPrvek* r = ForReading<I>(e);
  // TargetOf takes a reference, so the record has to be tested first. With no record, p is null
  // and the next line falls through to the fallback.
  const PropInfo* p = r ? TargetOf<I>(*r) : nullptr;
  // The fallback covers three cases alike: no current record, no such property on the record's
  // class, and a property without an ordinal getter. The caller cannot tell them apart from a
  // stored value that happens to be the same.
  return p && p->GetOrd ? p->GetOrd(*r) : kFields[I].MissingOrd();
}
// Floating values travel as long double through the whole chain, so forwarding adds no rounding of
// its own.
template <size_t I> long double GetFloat(const TElement& e) {
  TObecnyLesniPrvek* r = ForReading<I>(e);
  const PropInfo* p = r ? TargetOf<I>(*r) : nullptr;
  // The missing value is a plain zero here. The table's fifth column is not consulted for floating
  // values, so text entered there has no effect on them.
  return p && p->GetFloat ? p->GetFloat(*r) : 0.0L;
}
// Text is the one kind for which the fifth column can be seen directly in the table: with no
// current species, DR_ZKR reads as three spaces and Jehlicnaty as "True", while a row without that
// column reads as empty text.
template <size_t I> std::string GetStr(const TElement& e) {
  TObecnyLesniPrvek* r = ForReading<I>(e);
  const PropInfo* p = r ? TargetOf<I>(*r) : nullptr;
  // The fallback is built as a new string, so the caller owns the result in both branches.
  return p && p->GetStr ? p->GetStr(*r) : std::string(kFields[I].MissingText());
}
// Kept apart from GetOrd because that one returns 32 bits, and a wider value sent through it could
// be cut off.
template <size_t I> int64_t GetInt64(const TElement& e) {
  TObecnyLesniPrvek* r = ForReading<I>(e);
  const PropInfo* p = r ? TargetOf<I>(*r) : nullptr;
  return p && p->GetInt64 ? p->GetInt64(*r) : 0;
}
// The setters mirror the getters but have no fallback: without a record, a property or a matching
// setter, the value is dropped silently and the caller gets no error. They are generated for RO
// rows too, and it is registration that leaves them unattached there.
template <size_t I> void SetOrd(TElement& e, int32_t v) {
  // The target is looked up after the record is found and on that same record, so the setter that
  // runs belongs to the class of the object it changes.
  if (TObecnyLesniPrvek* r = ForWriting<I>(e))
    if (const PropInfo* p = TargetOf<I>(*r); p && p->SetOrd) p->SetOrd(*r, v);
}
// The value is passed on unchanged. Any check or rounding is up to the record property's own
// setter.
template <size_t I> void SetFloat(TElement& e, long double v) {
  if (TObecnyLesniPrvek* r = ForWriting<I>(e))
    if (const PropInfo* p = TargetOf<I>(*r); p && p->SetFloat) p->SetFloat(*r, v);
}
// The text goes to the record property as it came, neither trimmed nor padded, even for DR_ZKR,
// whose missing value is three spaces.
template <size_t I> void SetStr(TElement& e, const std::string& v) {
  if (TObecnyLesniPrvek* r = ForWriting<I>(e))
    if (const PropInfo* p = TargetOf<I>(*r); p && p->SetStr) p->SetStr(*r, v);
}
// Matches GetInt64, so that a 64-bit property can be read and written back without passing through
// the 32-bit ordinal pair.
template <size_t I> void SetInt64(TElement& e, int64_t v) {
  if (TObecnyLesniPrvek* r = ForWriting<I>(e))
    if (const PropInfo* p = TargetOf<I>(*r); p && p->SetInt64) p->SetInt64(*r, v);
}

// One table row's generated functions. They receive the element and, for setters, the value, but
// nothing that says which row is meant. That is why each row needs functions of its own, with the
// row index compiled in.
struct Accessors {
  int32_t (*getOrd)(const TElement&);
  void (*setOrd)(TElement&, int32_t);
  long double (*getFloat)(const TElement&);
  void (*setFloat)(TElement&, long double);
  std::string (*getStr)(const TElement&);
  void (*setStr)(TElement&, const std::string&);
  int64_t (*getInt64)(const TElement&);
  void (*setInt64)(TElement&, int64_t);
};

// Expands the index list into one Accessors entry per row, at compile time. Entry 0 holds
// GetOrd<0>, SetOrd<0> and so on, entry 1 holds those for row 1, so an entry's position equals the
// index built into its functions.
template <size_t... Is> constexpr std::array<Accessors, kFieldCount> MakeAccessors(std::index_sequence<Is...>) {
  // The order here must follow the members of Accessors. All eight pointer types differ, so a
  // swapped pair fails to compile instead of forwarding to the wrong function.
  return {Accessors{&GetOrd<Is>, &SetOrd<Is>, &GetFloat<Is>, &SetFloat<Is>, &GetStr<Is>, &SetStr<Is>,
                    &GetInt64<Is>, &SetInt64<Is>}...};
}
// Runs parallel to kFields: kAccessors[i] serves kFields[i]. Rows can be moved or inserted freely,
// because both arrays are rebuilt from the same table on compilation.
constexpr std::array<Accessors, kFieldCount> kAccessors = MakeAccessors(std::make_index_sequence<kFieldCount>{});

// The stand's categories with their overlaps, one text; written, the text
// rebuilds the category list.
std::string GetKategorieVcetnePrekryvu(const TElement& e) {
  // The same unchecked downcast and const_cast as in ForReading. This property has its own pair of
  // functions because its text comes from an object reached through the stand, and a table row can
  // name only a property of the record itself.
  auto& v = const_cast<TLHCPrezCele&>(static_cast<const TLHCPrezCele&>(e));
  TPorost* p = v.Porost(PathMode::Read);
  // Without a current stand the text is empty, which matches what a table row without its own
  // missing text gives.
  return p ? p->GetKategorie1MN()->GetKategorieVcetnePrekryvu() : std::string();
}
// With no current stand the text is dropped without an error, as in the generated setters.
// Otherwise it is handed over whole, so a caller who wants to add one category has to read the
// text, extend it and write all of it back.
void SetKategorieVcetnePrekryvu(TElement& e, const std::string& text) {
  if (TPorost* p = static_cast<TLHCPrezCele&>(e).Porost(PathMode::Write))
    p->GetKategorie1MN()->SetNovaKategorieVcetnePrekryvu(text);
}

}  // namespace

// The span points into the static table, so it stays valid for the whole run and nobody has to
// free it. It holds every row, including those that registration skips for want of a readable
// record property.
std::span<const VocabularyField> VocabularyFields() { return kFields; }

// Gives the class whose properties a level's rows refer to. Registration needs this because it
// runs over the table without any record at hand, whereas the accessors later take the class from
// the actual record.
const ElementClass& VocabularyLevelClass(VocabularyLevel level) {
  // There is no default branch, so a compiler that warns about unhandled enumerators can point
  // here when a level is added.
  switch (level) {
    case L::Unit: return TLHC::StaticClass();
    case L::Compartment: return TOddeleni::StaticClass();
    case L::SubCompartment: return TDilec::StaticClass();
    case L::Stand: return TPorost::StaticClass();
    case L::StandGroup: return TPorostniSkupina::StaticClass();
    case L::Storey: return TEtaz::StaticClass();
    case L::Species: return TDrevina::StaticClass();
    case L::Damage: return TPoskozeni::StaticClass();
    case L::Afforestation: return TZalesneni::StaticClass();
    case L::RecordBookRow: return TRadekLHEvidence::StaticClass();
    case L::Unstocked: return TBezlesi::StaticClass();
    case L::OtherLand: return TJinyPozemek::StaticClass();
    case L::OtherArea: return TOstatni::StaticClass();
  }
  // Reached only by a value that has no case above. The function returns a reference and so must
  // name some class; for such a level the rows would be looked up on the unit's class.
  return TLHC::StaticClass();
}

// Publishes the table on the builder's class. The record classes must already have their
// properties at this point, since a row is skipped when its target cannot be found now, and
// nothing here tries it again later.
void RegisterVocabularyFields(VocabularyBuilder& b) {
  // The index is needed as well as the row, because it also selects the matching entry of
  // kAccessors.
  for (size_t i = 0; i < kFieldCount; ++i) {
    const VocabularyField& f = kFields[i];
    // RecordName gives the third column or, where that is nullptr, the published name: OLH is
    // looked up as OLH_98 on the stand class, POR as POR. The pointer is used during registration
    // only; at run time TargetOf repeats the search on the record's own class.
    const PropInfo* target = VocabularyLevelClass(f.level).FindProp(f.RecordName());
    // A row whose record property does not exist publishes nothing; the
    // vocabulary test lists such rows.
    if (!target || !target->CanRead()) continue;
    // All levels publish into this one class, so names must be unique across the whole table and
    // not just within a level. That is why the storey's ZAL_P appears as ZAL_P_ETAZ, while the
    // afforestation row keeps the name ZAL_P.
    PropInfo& p = AddOrReplaceProp(b.Class(), f.name, target->Kind);
    // The kind alone does not carry everything the target says about its type, so these four
    // fields are copied as well. They are taken as they stand now; assigning new ones to the
    // record property afterwards would not reach the published one.
    p.Ord = target->Ord;
    p.Flt = target->Flt;
    p.Enum = target->Enum;
    p.PropClassFn = target->PropClassFn;
    p.Never();
    const Accessors& a = kAccessors[i];
    // Readability was settled by CanRead above. Writing depends on two conditions, this flag and
    // the target's own setter, and both must hold.
    const bool write = f.writable;
    // Only accessors the target has are attached, so the published property does not offer a form
    // of access that would merely return the fallback. For a target with just GetStr and SetStr,
    // an RW row receives those two and an RO row receives GetStr alone; the remaining pointers are
    // not assigned here.
    if (target->GetOrd) p.GetOrd = a.getOrd;
    if (target->GetFloat) p.GetFloat = a.getFloat;
    if (target->GetStr) p.GetStr = a.getStr;
    if (target->GetInt64) p.GetInt64 = a.getInt64;
    if (write && target->SetOrd) p.SetOrd = a.setOrd;
    if (write && target->SetFloat) p.SetFloat = a.setFloat;
    if (write && target->SetStr) p.SetStr = a.setStr;
    if (write && target->SetInt64) p.SetInt64 = a.setInt64;
  }
  // Added by hand after the loop, since it has no table row. It is therefore absent from
  // VocabularyFields, and code that goes through that list will not meet it.
  PropInfo& k = AddOrReplaceProp(b.Class(), "KategorieVcetnePrekryvu", tkLString);
  k.Never();
  k.GetStr = &GetKategorieVcetnePrekryvu;
  // Attached without a condition, so this property is writable although no RW flag stands for it
  // anywhere.
  k.SetStr = &SetKategorieVcetnePrekryvu;
}

}  // namespace sulka
