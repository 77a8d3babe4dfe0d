#pragma once
// The code lists that come with a unit's plan data, held by the
// plan-setting holder: owners with the stands they own and the
// professional forest managers responsible for them, organisation levels,
// protected areas, cadastral areas, document and decision types and lists
// of selectable texts. With them the owner look-ups the record model and
// the rule vocabulary use, the parse of a stand designation and the
// municipality with extended powers of a 6-digit cadastral code.
//
// The owner rows carry personal data (birth numbers, addresses): nothing
// here writes them into a message or the protocol.

#include <cstdint>
#include <string>
#include <string_view>

#include "forestdata/codelists/base/lesniprvek.h"

namespace sulka {

class Table;
class TMajPoPorostechMN;

// One stand or stand group (or other land) of an owner.
class TMajPoPorostech : public TObecnyLesniPrvek {
  SULKA_CLASS(TMajPoPorostech, TObecnyLesniPrvek)
 public:
  TMajPoPorostech() = default;
  const std::string& GetPSK() const { return PSK_; }
  // Blanks removed.
  void SetPSK(const std::string& value);
  // ODD, DIL, POR and PSK, then JP when it is not 0.
  std::string GetODD_DIL_POR() const;

  int32_t MAJ_DRUH = 0;
  std::string MAJ_KOD;
  int32_t ODD = 0;
  std::string DIL;
  std::string POR;
  int32_t JP = 0;
  int32_t KU_KOD = 0;
  std::string OLH;

 private:
  std::string PSK_;
};

class TMajPoPorostechMN : public TLesniMnozina {
  SULKA_CLASS(TMajPoPorostechMN, TLesniMnozina)
 public:
  TMajPoPorostechMN();
};

// An owner or estate.
class Tmajetky : public TObecnyLesniPrvek {
  SULKA_CLASS(Tmajetky, TObecnyLesniPrvek)
 public:
  Tmajetky();

  // Padded on the left with "0" to 15 characters; writing stores the
  // second code field.
  std::string GetMAJ_KOD_C0() const;
  void SetMAJ_KOD_C0(const std::string& value) { majKodC0_ = value; }
  // A name of 255 characters and more goes through two text columns.
  std::string GetMAJ_NAZ_C1() const;
  void SetMAJ_NAZ_C1(const std::string& value) { MAJ_NAZ_C = value; }
  std::string GetMAJ_NAZ_C2() const;
  void SetMAJ_NAZ_C2(const std::string& value) { MAJ_NAZ_C += value; }
  const std::string& GetMAJ_NAZ_C_DBF() const { return MAJ_NAZ_C; }
  // The raw bytes of an older dBASE table (the third 8-bit table).
  void SetMAJ_NAZ_C_DBF(const std::string& bytes);
  // Rounded to 4 decimals, halves to even.
  double GetLesniPoz_C() const;
  void SetLesniPoz_C(double v) { lesniPoz_ = v; }
  double GetJinePoz_C() const;
  void SetJinePoz_C(double v) { jinePoz_ = v; }
  // The postal code as entered, else PSC_C; "0" reads as empty. Writing
  // keeps the text and takes PSC_C from its digits before the first "@".
  std::string GetPSC_txt_C() const;
  void SetPSC_txt_C(const std::string& value);

  // The owner's stands: the first child list of its class, made on first use.
  TMajPoPorostechMN* GetMajPoPorostechMN();
  // A further manager's list (1..3); nil when absent and not to be made.
  TMajPoPorostechMN* GetOlhList(int manager, bool create);
  std::string GetNamePorostu();
  std::string GetNamePorostuOLH(int manager);
  // Validated editing of a further manager's stand list; false (the lists
  // unchanged) after a refusal shown to the user.
  bool SetNamePorostuOLH(int manager, const std::string& text);
  std::string GetNamePorostuOLH1() { return GetNamePorostuOLH(1); }
  std::string GetNamePorostuOLH2() { return GetNamePorostuOLH(2); }
  std::string GetNamePorostuOLH3() { return GetNamePorostuOLH(3); }
  void SetNamePorostuOLH1(const std::string& t) { SetNamePorostuOLH(1, t); }
  void SetNamePorostuOLH2(const std::string& t) { SetNamePorostuOLH(2, t); }
  void SetNamePorostuOLH3(const std::string& t) { SetNamePorostuOLH(3, t); }
  const std::string& GetOLH_C(int manager) const;

  std::string MAJ_KOD_C = "99999";
  std::string KU_KOD_C;
  std::string MAJ_NAZ_C;
  std::string MAJ_DRUH_C = "0";
  std::string LV_C, PARCIS_C, PARPOD_C, PARDIL_C, PARVYM_C, DRUH_POZ_C, PUPFL_C;
  int32_t TEZB_VYP_C = 0;
  int32_t TEZB_MAX_C = 0;
  std::string RodneCis_C, JmePrijm_C, ICO_C, ObchodJm_C, Zastupce_C;
  int32_t PSC_C = 0;
  std::string AdrObec_C, AdrUlice_C, AdrCDomu_C, Obec_C, OSTATNI_C;
  int32_t KOD_C = 0;
  int32_t DOPLKOD_C = 0;
  std::string CISJEDN_C, DATVYDANI_C, UZIVATEL_C, ZADATEL_C, CISORG_C, OLH_C, NAJDATE_C, NAJPLAT_C,
      CJ_ROZHOD_C, NAHRADA_C, POZN_C, UZIV_C, DOHODA_C, LES_URAD_nazev_C1, CjOU_C, JmePrijmZpln_C, PSCZpln_C,
      EMailZpln_C, ObecZpln_C, TelefonZpln_C, UliceZpln_C, CDomuZpln_C, FaxZpln_C, VPred_C, DnePred_C,
      PrilohyPred_C, ZastOU_C;
  int32_t TEZB_VYCH_C = 0;
  int32_t ZAS_CEL_C = 0;
  std::string PoznamkaDoMapy_C, OLH1_C, OLH2_C, OLH3_C;

 private:
  std::string majKodC0_;
  double lesniPoz_ = 0;
  double jinePoz_ = 0;
  std::string pscEntered_;
  ElementRef<TMajPoPorostechMN> porosty_;
};

class TmajetkyMN : public TLesniMnozina {
  SULKA_CLASS(TmajetkyMN, TLesniMnozina)
 public:
  TmajetkyMN();
  // The last owner of the kind and code (trimmed, compared exactly).
  Tmajetky* FindMajetek(std::string_view druh, std::string_view kod) const;
  // The manager of a stand: the owner's, or a further manager's whose list
  // holds the stand (the last such list); empty without the owner.
  std::string GetOlhForPorost(std::string_view druh, std::string_view kod, int32_t odd, std::string_view dil,
                              std::string_view por, std::string_view psk) const;
  // The last entry of any owner's full list matching the stand; its owner
  // through the second argument. Nil when none.
  TMajPoPorostech* FindMajetekForPorost(int32_t odd, std::string_view dil, std::string_view por,
                                        std::string_view psk, Tmajetky** owner = nullptr) const;

  std::string TridenoPodle;
};

// The last entry of the list matching the stand: ODD as a number, DIL and
// POR exactly, PSK without blanks on both sides. Nil for an absent list.
TMajPoPorostech* FindPorostInList(int32_t odd, std::string_view dil, std::string_view por, std::string_view psk,
                                  const TLesniMnozina* list);

// A stand or stand-group designation such as "12Ab" or "12A3b" taken
// apart. Error is empty when the designation is valid; the stand group is
// then in its normalised 3-character form.
struct OznaceniPorostu {
  std::string Odd, Dil, Por, Psk, Error;
};
OznaceniPorostu ParseOznaceniPorostu(std::string_view text);

// The number of the municipality with extended powers of a 6-digit
// cadastral code, plus 200000, through the KU6 table (key KODKU6) and the
// municipality table (key KODOB); 0 when either does not know the code.
int32_t GetOrpFromKu6(int32_t ku6, Table& ku6Table, Table& obceTable);

// An owner-dependent change of a stand's designation.
class TTransforDleMajitele : public TObecnyLesniPrvek {
  SULKA_CLASS(TTransforDleMajitele, TObecnyLesniPrvek)
 public:
  TTransforDleMajitele() = default;
  std::string GetZmena_nazev() const;
  void SetZmena_nazev(const std::string& text);
  std::string GetceleOzn() const;
  std::string GetOddDilPor() const;

  int32_t ODD = 0;
  std::string DIL, POR;
  int32_t MAJ_DRUH = 0;
  std::string MAJ_KOD;
  uint8_t Zmena = 0;
};

class TTransforDleMajiteleMN : public TLesniMnozina {
  SULKA_CLASS(TTransforDleMajiteleMN, TLesniMnozina)
 public:
  TTransforDleMajiteleMN();
};

// A professional forest manager.
class TOLH : public TObecnyLesniPrvek {
  SULKA_CLASS(TOLH, TObecnyLesniPrvek)
 public:
  TOLH() = default;
  int32_t GetLHC_KOD() { return GetLHC_KODOwnEnt(); }
  std::string KOD, JMENO, OKR_URAD, CIS_LIC;
};

class TOLHMN : public TLesniMnozina {
  SULKA_CLASS(TOLHMN, TLesniMnozina)
 public:
  TOLHMN();
};

class TKodPopis : public TObecnyLesniPrvek {
  SULKA_CLASS(TKodPopis, TObecnyLesniPrvek)
 public:
  TKodPopis() = default;
  std::string Kod, Popis;
};

class TKodPopisMN : public TLesniMnozina {
  SULKA_CLASS(TKodPopisMN, TLesniMnozina)
 public:
  TKodPopisMN();
};

// An organisation level.
class TOrgUr : public TKodPopis {
  SULKA_CLASS(TOrgUr, TKodPopis)
 public:
  TOrgUr() = default;
  int32_t GetLHC_KOD() { return GetLHC_KODOwnEnt(); }
};

class TOrgUrMN : public TKodPopisMN {
  SULKA_CLASS(TOrgUrMN, TKodPopisMN)
 public:
  TOrgUrMN();
};

// A protected area.
class TCisSCHU : public TObecnyLesniPrvek {
  SULKA_CLASS(TCisSCHU, TObecnyLesniPrvek)
 public:
  TCisSCHU() = default;
  int32_t GetLHC_KOD() { return GetLHC_KODOwnEnt(); }
  int32_t SCHU_KOD = 0;
  std::string SCHU_NAZEV, SCHU_SML, SCHU_POPIS;
};

class TCisSCHUMN : public TLesniMnozina {
  SULKA_CLASS(TCisSCHUMN, TLesniMnozina)
 public:
  TCisSCHUMN();
};

// A document or decision type.
class TTypRozhodnuti : public TObecnyLesniPrvek {
  SULKA_CLASS(TTypRozhodnuti, TObecnyLesniPrvek)
 public:
  TTypRozhodnuti() = default;
  // Typ_Dokum as it is, then Kod without blanks.
  std::string GetJedinecnyTyp() const;
  std::string Typ_Dokum, Kod, Popis;
};

class TTypRozhodnutiMN : public TLesniMnozina {
  SULKA_CLASS(TTypRozhodnutiMN, TLesniMnozina)
 public:
  TTypRozhodnutiMN();
};

// A selectable text.
class TVybText : public TObecnyLesniPrvek {
  SULKA_CLASS(TVybText, TObecnyLesniPrvek)
 public:
  TVybText() = default;
  std::string VybTxt;
};

class TVybTextMN : public TLesniMnozina {
  SULKA_CLASS(TVybTextMN, TLesniMnozina)
 public:
  TVybTextMN();
};

// The selectable texts of the three parts of a stand-group note: the plain
// note, the part after "NMD:" and the part after "DTO:".
class TPoznNmdDto : public TObecnyLesniPrvek {
  SULKA_CLASS(TPoznNmdDto, TObecnyLesniPrvek)
 public:
  TPoznNmdDto();
  // The lists in that order: the first, second and third child list (an
  // object file brings them back as children).
  TVybTextMN* GetPoznamky() const { return List(0); }
  TVybTextMN* GetNmd() const { return List(1); }
  TVybTextMN* GetDto() const { return List(2); }

 private:
  TVybTextMN* List(int n) const;
};

}  // namespace sulka
