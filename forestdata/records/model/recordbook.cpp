#include "forestdata/records/model/recordbook.h"

#include <string>

#include "core/elements/classbuilder.h"

namespace sulka {

SULKA_DEFINE_CLASS(TRadekLHEvidence, "E_LHEvid") {
  using C = TRadekLHEvidence;
  b.Integer<&C::ODD, &C::ODD>("ODD");
  b.String<&C::DIL, &C::DIL>("DIL");
  b.String<&C::POR, &C::POR>("POR");
  b.String<&C::PSK, &C::PSK>("PSK");
  b.String<&C::ETAZ, &C::ETAZ>("ETAZ");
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

}  // namespace sulka
