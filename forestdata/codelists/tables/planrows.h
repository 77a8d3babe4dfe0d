#pragma once
// The rows of the plan-setting tables the management-set program produces
// for a unit (management sets by forest-type column, forest types,
// categories and special statuses with their conditions, special
// management-set conditions, thinning percentages), the unit's
// management-set code list with its felling parameters, and the minimum
// shares of ameliorating species per management set. Their published
// properties are the columns of the plan-setting tables, so grids, exports
// and the object files address them by name.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "forestdata/codelists/base/lesniprvek.h"

namespace sulka {

// --- management sets by forest-type column ------------------------------------------

class THospSoubPhs : public TObecnyLesniPrvek {
  SULKA_CLASS(THospSoubPhs, TObecnyLesniPrvek)
 public:
  static constexpr int kSloupcu = 21;
  THospSoubPhs() = default;
  // The text of column k, or of the nearest non-empty column to its left
  // (possibly empty at column 0). A k outside 0..20 is taken as 20 or 0.
  std::string GetSlHospSoubOrLower(int k) const;
  template <int I> const std::string& GetSl() const { return SlHospSoub[I]; }
  template <int I> void SetSl(const std::string& v) { SlHospSoub[I] = v; }

  int32_t CisRad1 = 0;
  std::array<std::string, kSloupcu> SlHospSoub;
};

class THospSoubPhsMN : public TLesniMnozina {
  SULKA_CLASS(THospSoubPhsMN, TLesniMnozina)
 public:
  THospSoubPhsMN();
};

// --- forest types -------------------------------------------------------------------------

class TLesTypPhs : public TObecnyLesniPrvek {
  SULKA_CLASS(TLesTypPhs, TObecnyLesniPrvek)
 public:
  static constexpr int kSloupcu = 21;
  TLesTypPhs() = default;
  template <int I> const std::string& GetSl() const { return SlLesTyp[I]; }
  template <int I> void SetSl(const std::string& v) { SlLesTyp[I] = v; }
  std::array<std::string, kSloupcu> SlLesTyp;
};

class TLesTypPhsMN : public TLesniMnozina {
  SULKA_CLASS(TLesTypPhsMN, TLesniMnozina)
 public:
  TLesTypPhsMN();
  // The forest-type column 0..20 holding the code (upper-cased, blanks
  // removed; the last cell found wins), else the column of its first two
  // characters (the forest-type group), else -1.
  int32_t IndexOfLesTyp(std::string_view code) const;
};

// --- categories, special statuses and nature protection ----------------------------

class TDrKtgPhs : public TObecnyLesniPrvek {
  SULKA_CLASS(TDrKtgPhs, TObecnyLesniPrvek)
 public:
  TDrKtgPhs() = default;
  // The nature-protection conditions: blanks removed, upper-cased, then
  // checked; a refused value is reported and the old one stays. True when
  // the value was taken.
  enum class Ochrana : uint8_t { EVL, PO, CHKO, CHKO_Z, NP, NP_Z, NPP, NPR, PP, PR, SCHU, Count };
  bool SetOchrana(Ochrana which, std::string_view value);
  const std::string& GetOchrana(Ochrana which) const { return ochrana_[static_cast<size_t>(which)]; }
  template <Ochrana W> const std::string& GetO() const { return GetOchrana(W); }
  template <Ochrana W> void SetO(const std::string& v) { SetOchrana(W, v); }

  bool HasDrevina(std::string_view drevina, bool podpurna) const;
  bool HasKtgZvlSt(std::string_view text) const;

  int32_t CisRadku = 0;
  std::string Ktg_ZvlSt, KtgPhs, ZvlStPHS, ZkrDrev, DrevPodpur, SpecPodminka;

 private:
  std::array<std::string, static_cast<size_t>(Ochrana::Count)> ochrana_;
};

class TDrKtgPhsMN : public TLesniMnozina {
  SULKA_CLASS(TDrKtgPhsMN, TLesniMnozina)
 public:
  TDrKtgPhsMN();
  // Whether categories and special statuses are tested together: true
  // stores 3, false 2; any value but 2 reads as true.
  bool GetKTGaZvlStDohromady() const { return iKTGaZvlStDohromady != 2; }
  void SetKTGaZvlStDohromady(bool on) { iKTGaZvlStDohromady = on ? 3 : 2; }
  int32_t iKTGaZvlStDohromady = 3;
};

// --- special management-set conditions --------------------------------------------

class TSpecPodHSPhs : public TObecnyLesniPrvek {
  SULKA_CLASS(TSpecPodHSPhs, TObecnyLesniPrvek)
 public:
  TSpecPodHSPhs() = default;
  std::string UrciHS, PodminHS;
  int32_t ZastoupHS = 0;
  std::string MinZastoupHS;
};

class TSpecPodHSPhsMN : public TLesniMnozina {
  SULKA_CLASS(TSpecPodHSPhsMN, TLesniMnozina)
 public:
  TSpecPodHSPhsMN();
};

// --- thinning percentages -----------------------------------------------------------------

class TProbirkaPhs : public TObecnyLesniPrvek {
  SULKA_CLASS(TProbirkaPhs, TObecnyLesniPrvek)
 public:
  static constexpr int kSloupcu = 19;  // the ages 10, 15 .. 100 years
  TProbirkaPhs() = default;
  bool HasDrevina(std::string_view drevina) const;
  // Interpolated between the five-year columns, halves to even; below 10
  // years the first column, from 100 on the last.
  int32_t GetProcTVProVek(int32_t vek) const;
  template <int I> int32_t GetTV() const { return ProcTV[I]; }
  template <int I> void SetTV(int32_t v) { ProcTV[I] = v; }

  std::string Drevina;
  std::string Podminka;  // "VZDY" for always
  std::array<int32_t, kSloupcu> ProcTV{};
};

class TProbirkaPhsMN : public TLesniMnozina {
  SULKA_CLASS(TProbirkaPhsMN, TLesniMnozina)
 public:
  TProbirkaPhsMN();
};

// --- the unit's management-set code list ------------------------------------------------

class TCisHs : public TObecnyLesniPrvek {
  SULKA_CLASS(TCisHs, TObecnyLesniPrvek)
 public:
  TCisHs() = default;
  int32_t GetLHC_KOD() { return GetLHC_KODOwnEnt(); }
  // The first age of the regeneration: ((OBMYTI - OBN_DOBA div 2) div 10) x 10 + 1.
  int32_t GetPOC_OBNOVY() const;
  const std::string& GetJdeDoSestavDTO() const { return JdeDoSestavDTO_; }
  // "N" for a value that begins with N (blanks removed, any case), else "A".
  void SetJdeDoSestavDTO(const std::string& value);

  int32_t CISLO_HS = 0;
  std::string NAZEV_HS;
  int32_t HOSP_ZP = 0;
  int32_t OBMYTI = 0;
  int32_t OBN_DOBA = 0;
  int32_t MZD = 0;
  int32_t POC_PROR = 0;
  int32_t POC_PROB = 0;
  int32_t POC_MYTKLID = 0;
  std::string ODVOZ_TEZ;
  std::string PovolenaTezbaPod80DleObmyti = "A";

 private:
  std::string JdeDoSestavDTO_ = "A";
};

class TCisHsMN : public TLesniMnozina {
  SULKA_CLASS(TCisHsMN, TLesniMnozina)
 public:
  TCisHsMN();
  // The CISLO_HS of the rows that stay out of the reports, joined by ",".
  std::string GetHScoNejdouDoSestavDTO() const;
};

// --- minimum shares of ameliorating species ----------------------------------------------

class TMZDHospSoub : public TObecnyLesniPrvek {
  SULKA_CLASS(TMZDHospSoub, TObecnyLesniPrvek)
 public:
  TMZDHospSoub() = default;
  int32_t GetLHC_KOD() { return GetLHC_KODOwnEnt(); }
  // CISLO_HS padded with "0" to 5 characters, LT_SLT with blanks to 3.
  std::string GetCISLOHS_LTSLT() const;

  int32_t CISLO_HS = 0;
  int32_t MZD = 0;
  std::string DR_ZKR;
  std::string LT_SLT;
};

class TMZDHospSoubMN : public TLesniMnozina {
  SULKA_CLASS(TMZDHospSoubMN, TLesniMnozina)
 public:
  TMZDHospSoubMN();
  // Every row holding "$"-separated species or forest types becomes one
  // row per pair, named "<row's name>_<species>_<forest type>".
  void RozvinSeznamy();
};

// --- helpers ---------------------------------------------------------------------------------

// Index of the last element whose first integer column (CisRad1,
// CisRadku) equals the row number; -1 when none.
int32_t IndexOfCisRadku(const TLesniMnozina* collection, int32_t row);
// Blanks removed from the list, split at ","; whether an item equals the
// value exactly.
bool CommaListContains(std::string_view list, std::string_view value);

}  // namespace sulka
