#pragma once
// The record book of a unit: one row per recorded activity on a storey,
// kept in a book collection; a book may carry the bark-beetle balance of a
// year as thirteen month rows (the opening state, then January to December).

#include <cstdint>
#include <string>

#include "forestdata/codelists/base/lesniprvek.h"

namespace sulka {

class Dataset;
class TMesicKurovce;
class TMesicKurovceMN;
class TRadekLHEvidenceMN;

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

  // The stand group's and the storey's designations normalised; a row
  // without a storey takes the first storey of its stand group text.
  std::string GetPSK() const;
  void SetPSK(const std::string& value) { PSK = value; }
  std::string GetETAZ() const;
  void SetETAZ(const std::string& value) { ETAZ = value; }
  // Keys for sorting and showing the book.
  std::string GetOddDilPorPskEt() const;
  std::string GetOddDilPorPskEtMinus() const;
  std::string GetVykPodvykDat() const;
  std::string GetRokMesicVykon() const;
  std::string GetCasZadani() const;
  int32_t GetKod() const { return Vykon * 1000 + PodVykon; }
  // The activity's description and hatch from the book's activity table;
  // empty for a row outside a book.
  std::string GetNazevCinnosti();
  std::string GetSrafa();
  TRadekLHEvidenceMN* GetKniha();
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
  // The months of the year: computed when the months hold another year,
  // else as they are (a change of the rows does not recompute them).
  TMesicKurovceMN* MesiceKurovce(int32_t rok);
  // The bark-beetle balance of the year from the rows: what earlier years
  // left as the opening state, then each month's increase and decrease.
  void SpoctiMesiceKurovce(int32_t rok);
  uint8_t Druhtrideni = EvDlePSK;
  // The table of activity codes ("Kod", "POPIS", "SRAFA"); not owned, nil
  // until whoever attaches the book to a unit sets it.
  Dataset* TabulkaCinnosti = nullptr;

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
  // Month 0 (the opening state) to 12; nil for any other index. Months a
  // script took away are made again first.
  TMesicKurovce* Mesic(int index);
  int32_t Rok = 0;  // the year the values belong to
};

}  // namespace sulka
