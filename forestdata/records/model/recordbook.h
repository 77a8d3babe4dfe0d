#pragma once
// The record book of a unit: one row per recorded activity on a storey,
// kept in a book collection; a book may carry the bark-beetle balance of a
// year as thirteen month rows (the opening state, then January to December).

#include <cstdint>
#include <string>

#include "forestdata/codelists/base/lesniprvek.h"

namespace sulka {

class TMesicKurovceMN;

class TRadekLHEvidence : public TObecnyLesniPrvek {
  SULKA_CLASS(TRadekLHEvidence, TObecnyLesniPrvek)
 public:
  TRadekLHEvidence() = default;
  int32_t ODD = 0;
  std::string DIL;
  std::string POR;
  std::string PSK;
  std::string ETAZ;
  std::string MAJ_KOD;
  int32_t MAJ_DRUH = 0;
  std::string DruhUkonu;
  std::string Poznamka;
  double Plocha = 0;
  std::string Drevina;
  double Mnozstvi = 0;
  int32_t Vykon = 0;
  int32_t PodVykon = 0;
  int32_t Rok = 0;
  int32_t Mesic = 0;
  int32_t Den = 0;
  std::string JeMZD;
  int32_t DruhPohybu = 0;
  int32_t CisloDokladu = 0;
  int32_t PrirustekHoliny = 0;
  int32_t RokZadani = 0;
  int32_t MesicZadani = 0;
  int32_t DenZadani = 0;
  int32_t ZadaniHodina = 0;
  int32_t ZadaniMinuta = 0;
  int32_t ZadaniVterina = 0;
};

// The order a book is shown in: by stand group, by date, by time of entry.
enum TtrideniEvidence : uint8_t { EvDlePSK, EvDleDatumu, EvDleCasuZadani };
const EnumType& TtrideniEvidenceType();

class TRadekLHEvidenceMN : public TLesniMnozina {
  SULKA_CLASS(TRadekLHEvidenceMN, TLesniMnozina)
 public:
  TRadekLHEvidenceMN();
  // The bark-beetle months, made on first use and owned by the book.
  TMesicKurovceMN* GetMesiceKurovce();
  uint8_t Druhtrideni = EvDlePSK;

 private:
  ElementRef<TMesicKurovceMN> mesice_;
};

class TMesicKurovce : public TObecnyLesniPrvek {
  SULKA_CLASS(TMesicKurovce, TObecnyLesniPrvek)
 public:
  TMesicKurovce() = default;
  int32_t KonecnyStav = 0;
  int32_t Prirustek = 0;
  int32_t Ubytek = 0;
};

class TMesicKurovceMN : public TLesniMnozina {
  SULKA_CLASS(TMesicKurovceMN, TLesniMnozina)
 public:
  static constexpr int kMesicu = 13;
  TMesicKurovceMN();
  int32_t Rok = 0;  // the year the values belong to
};

}  // namespace sulka
