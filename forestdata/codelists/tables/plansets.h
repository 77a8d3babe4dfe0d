#pragma once
// The plan-setting holder of a forest unit: the plan-setting tables the
// management-set program writes for the unit (object files of its
// management-set folder), the management-set code list, the minimum shares
// of ameliorating species per management set, and the unit's own code lists
// (organisation levels, protected areas, managers, cadastral areas, owners,
// decision types). Records find it through their owners as "CiselFenra".

#include <cstdint>
#include <string>
#include <string_view>

#include "forestdata/codelists/base/lesniprvek.h"

namespace sulka {

class THospSoubPhsMN;
class TLesTypPhsMN;
class TDrKtgPhsMN;
class TSpecPodHSPhsMN;
class TProbirkaPhsMN;
class TCisHsMN;
class TCisHs;
class TMZDHospSoubMN;
class TOrgUrMN;
class TCisSCHUMN;
class TOLHMN;
class TKodPopisMN;
class TmajetkyMN;
class TTypRozhodnutiMN;

class TCiselFenra : public TObecnyLesniPrvek {
  SULKA_CLASS(TCiselFenra, TObecnyLesniPrvek)
 public:
  TCiselFenra();

  // Frees and reloads the five file-backed sets from "HsPhs.Fnr",
  // "LTPhs.Fnr", "DrKtgPhs.Fnr", "SpecPPhs.Fnr" and "CisHsPhs.Fnr" of the
  // folder. A set whose file is missing (reported only when asked) or holds
  // no collection of the set's class stays absent.
  void LoadFromDir(std::string_view folder, bool reportMissing);
  // Reads the decision types of a Paradox table (fields Typ_Dokum, Kod,
  // Popis) into TypRozhodnutiMN; a failure ends the reading with one
  // message, the rows read so far stay.
  void LoadFromParadoxTable(std::string_view path);
  // The measure code of a management set at an age: "t<percent>" for a
  // regeneration felling, "o", "v10" or "p1"; "neni soubor" without a row.
  std::string GetCisHsValue(int32_t cisloHs, int32_t vek);
  // Replaces MZDHospSoubMN by the rows expanded from the built-in
  // minimum-share table.
  void RozvinMZDHospSoub();

  TOLHMN* GetOLHMN() const;

  // The members; a file-backed set is absent after its file failed to load.
  ElementRef<THospSoubPhsMN> HsPhsMN;
  ElementRef<TLesTypPhsMN> LTPhsMN;
  ElementRef<TDrKtgPhsMN> DrKtgPhsMN;
  ElementRef<TSpecPodHSPhsMN> SpecPPhsMN;
  ElementRef<TProbirkaPhsMN> ProbirkaPhsMN;
  ElementRef<TCisHsMN> CisHsMN;
  ElementRef<TMZDHospSoubMN> MZDHospSoubMN;
  ElementRef<TOrgUrMN> OrgUr1MN, OrgUr2MN, OrgUr3MN;
  ElementRef<TCisSCHUMN> CisSCHUMN;
  ElementRef<TOLHMN> OLHMN;
  ElementRef<TKodPopisMN> katastryMN;
  ElementRef<TmajetkyMN> majetkyMN;
  ElementRef<TTypRozhodnutiMN> TypRozhodnutiMN;
};

void RegisterPlanSetsModule();

}  // namespace sulka
