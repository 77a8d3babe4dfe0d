#include "forestdata/records/model/recordbook.h"

#include <exception>
#include <string>

#include "core/base/strutil.h"
#include "core/elements/classbuilder.h"
#include "forestdata/codelists/codes/ciselnik.h"
#include "forestdata/codelists/util/routines.h"

namespace sulka {

SULKA_DEFINE_CLASS(TRadekLHEvidence, "E_LHEvid") {
  using C = TRadekLHEvidence;
  b.Integer<&C::ODD, &C::ODD>("ODD");
  b.String<&C::DIL, &C::DIL>("DIL");
  b.String<&C::POR, &C::POR>("POR");
  b.String<&C::GetPSK, &C::SetPSK>("PSK");
  b.String<&C::GetETAZ, &C::SetETAZ>("ETAZ");
  b.String<&C::MAJ_KOD, &C::MAJ_KOD>("MAJ_KOD");
  b.Integer<&C::MAJ_DRUH, &C::MAJ_DRUH>("MAJ_DRUH");
  b.String<&C::DruhUkonu, &C::DruhUkonu>("DruhUkonu");
  b.String<&C::Poznamka, &C::Poznamka>("Poznamka");
  b.Float<&C::Plocha, &C::Plocha>("Plocha");
  b.String<&C::Drevina, &C::Drevina>("Drevina");
  b.Float<&C::Mnozstvi, &C::Mnozstvi>("Mnozstvi");
  b.Integer<&C::Vykon, &C::Vykon>("Vykon");
  b.Integer<&C::PodVykon, &C::PodVykon>("PodVykon");
  b.Integer<&C::Rok, &C::Rok>("Rok");
  b.Integer<&C::Mesic, &C::Mesic>("Mesic");
  b.Integer<&C::Den, &C::Den>("Den");
  b.String<&C::JeMZD, &C::JeMZD>("JeMZD");
  b.Integer<&C::DruhPohybu, &C::DruhPohybu>("DruhPohybu");
  b.Integer<&C::CisloDokladu, &C::CisloDokladu>("CisloDokladu");
  b.Integer<&C::PrirustekHoliny, &C::PrirustekHoliny>("PrirustekHoliny");
  b.Integer<&C::RokZadani, &C::RokZadani>("RokZadani");
  b.Integer<&C::MesicZadani, &C::MesicZadani>("MesicZadani");
  b.Integer<&C::DenZadani, &C::DenZadani>("DenZadani");
  b.Integer<&C::ZadaniHodina, &C::ZadaniHodina>("ZadaniHodina");
  b.Integer<&C::ZadaniMinuta, &C::ZadaniMinuta>("ZadaniMinuta");
  b.Integer<&C::ZadaniVterina, &C::ZadaniVterina>("ZadaniVterina");
  b.String<&C::GetOddDilPorPskEt>("OddDilPorPskEt");
  b.String<&C::GetOddDilPorPskEtMinus>("OddDilPorPskEtMinus");
  b.String<&C::GetVykPodvykDat>("VykPodvykDat");
  b.String<&C::GetRokMesicVykon>("RokMesicVykon");
  b.String<&C::GetCasZadani>("CasZadani");
  b.Integer<&C::GetKod>("Kod");
  b.String<&C::GetNazevCinnosti>("NazevCinnosti");
  b.String<&C::GetSrafa>("Srafa");
}

namespace {
std::string Padded(int32_t value, int width, char32_t pad = U'0') { return PadLeft(std::to_string(value), width, pad); }

std::string Place(const TRadekLHEvidence& r, char32_t pad) {
  return Padded(r.ODD, 4, pad) + r.DIL + r.POR + r.GetPSK() + r.GetETAZ();
}
}  // namespace

std::string TRadekLHEvidence::GetPSK() const { return NormalizeOznaceniList(PSK); }

std::string TRadekLHEvidence::GetETAZ() const {
  std::string etaz = ETAZ;
  NormalizeOznaceni(etaz);
  if (!etaz.empty()) return etaz;
  return NormalizeOznaceniCopy(BeforeFirstChar(PSK, U'/'));
}

std::string TRadekLHEvidence::GetOddDilPorPskEt() const { return Place(*this, U' '); }

std::string TRadekLHEvidence::GetOddDilPorPskEtMinus() const {
  // A key for sorting: a text that cannot be put together sorts as empty
  // rather than stopping the sort.
  try {
    return Place(*this, U'-');
  } catch (const std::exception&) {
    return {};
  }
}

std::string TRadekLHEvidence::GetVykPodvykDat() const {
  return Padded(Vykon, 4) + Padded(PodVykon, 3) + Padded(Rok, 5) + Padded(Mesic, 3) + Padded(Den, 3);
}

std::string TRadekLHEvidence::GetRokMesicVykon() const { return Padded(Rok, 5) + Padded(Mesic, 3) + Padded(Vykon, 4); }

std::string TRadekLHEvidence::GetCasZadani() const {
  return Padded(RokZadani, 5) + Padded(MesicZadani, 3) + Padded(DenZadani, 3) + Padded(ZadaniHodina, 3) +
         Padded(ZadaniMinuta, 3) + Padded(ZadaniVterina, 3);
}

TRadekLHEvidenceMN* TRadekLHEvidence::GetKniha() {
  TElement* book = FindOwnerOfClass(this, TRadekLHEvidenceMN::StaticClass());
  return book ? book->As<TRadekLHEvidenceMN>() : nullptr;
}

std::string TRadekLHEvidence::GetNazevCinnosti() {
  TRadekLHEvidenceMN* book = GetKniha();
  if (!book) return {};
  return LookupCodeText(book->TabulkaCinnosti, "Kod", std::to_string(GetKod()), "POPIS", false);
}

std::string TRadekLHEvidence::GetSrafa() {
  TRadekLHEvidenceMN* book = GetKniha();
  if (!book) return {};
  if (!book->TabulkaCinnosti) return "*";
  return LookupCodeText(book->TabulkaCinnosti, "Kod", std::to_string(GetKod()), "SRAFA", false);
}

const EnumType& TtrideniEvidenceType() {
  static const EnumType type{"TtrideniEvidence", {"EvDlePSK", "EvDleDatumu", "EvDleCasuZadani"}};
  return type;
}

SULKA_DEFINE_CLASS(TRadekLHEvidenceMN, "E_LHEvid") {
  b.Enum<&TRadekLHEvidenceMN::Druhtrideni, &TRadekLHEvidenceMN::Druhtrideni>("Druhtrideni", TtrideniEvidenceType());
}

TRadekLHEvidenceMN::TRadekLHEvidenceMN() {
  TridaPrvku = &TRadekLHEvidence::StaticClass();
  PredponaName = "R_LHEVID";
}

TMesicKurovceMN* TRadekLHEvidenceMN::GetMesiceKurovce() {
  if (TMesicKurovceMN* m = mesice_.get()) return m;
  auto* m = new TMesicKurovceMN();
  m->SetName(TMesicKurovceMN::StaticClass().Name);
  mesice_ = m;
  TObecnyLesniPrvek::SetNextElement(m);
  return m;
}

TMesicKurovceMN* TRadekLHEvidenceMN::MesiceKurovce(int32_t rok) {
  TMesicKurovceMN* m = GetMesiceKurovce();
  if (m->Rok != rok) SpoctiMesiceKurovce(rok);
  return m;
}

void TRadekLHEvidenceMN::SpoctiMesiceKurovce(int32_t rok) {
  TMesicKurovceMN* m = GetMesiceKurovce();
  for (int i = 0; i < TMesicKurovceMN::kMesicu; ++i)
    if (TMesicKurovce* mesic = m->Mesic(i)) mesic->KonecnyStav = mesic->Prirustek = mesic->Ubytek = 0;
  m->Rok = rok;
  TMesicKurovce* opening = m->Mesic(0);
  for (int i = 0; i < GetCount(); ++i) {
    auto* r = GetElement(i)->As<TRadekLHEvidence>();
    if (!r) continue;
    const bool felled = r->Vykon == 111 && r->PodVykon == 5;
    const bool found = r->Vykon == 700;
    if (!felled && !found) continue;
    const auto amount = static_cast<int32_t>(RoundHalfEven(r->Mnozstvi));
    if (r->Rok < rok) {
      if (opening) opening->KonecnyStav += found ? amount : -amount;
    } else if (r->Rok == rok) {
      int month = r->Mesic;
      if (r->Den > 15) month = month + 1 == 13 ? 12 : month + 1;
      // A month outside the year has no slot: the row is left out.
      TMesicKurovce* mesic = m->Mesic(month);
      if (!mesic) continue;
      (found ? mesic->Prirustek : mesic->Ubytek) += amount;
    }
  }
  for (int i = 1; i < TMesicKurovceMN::kMesicu; ++i) {
    TMesicKurovce* mesic = m->Mesic(i);
    TMesicKurovce* before = m->Mesic(i - 1);
    if (mesic && before) mesic->KonecnyStav = before->KonecnyStav + mesic->Prirustek - mesic->Ubytek;
  }
}

SULKA_DEFINE_CLASS(TMesicKurovce, "E_LHEvid") {
  b.Integer<&TMesicKurovce::KonecnyStav, &TMesicKurovce::KonecnyStav>("KonecnyStav");
  b.Integer<&TMesicKurovce::Prirustek, &TMesicKurovce::Prirustek>("Prirustek");
  b.Integer<&TMesicKurovce::Ubytek, &TMesicKurovce::Ubytek>("Ubytek");
}

SULKA_DEFINE_CLASS(TMesicKurovceMN, "E_LHEvid") {}

TMesicKurovceMN::TMesicKurovceMN() {
  TridaPrvku = &TMesicKurovce::StaticClass();
  PredponaName = "Kurovec";
  for (int i = 0; i < kMesicu; ++i) SetNovyPrvekVzdy(std::to_string(i));
}

TMesicKurovce* TMesicKurovceMN::Mesic(int index) {
  if (index < 0 || index >= kMesicu) return nullptr;
  while (GetCount() < kMesicu) SetNovyPrvekVzdy(std::to_string(GetCount()));
  TElement* e = GetElement(index);
  return e ? e->As<TMesicKurovce>() : nullptr;
}

}  // namespace sulka
