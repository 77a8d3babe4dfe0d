#pragma once
// The records of one unit's forest-management plan and the collections that
// hold them: the unit owns compartments, a compartment sub-compartments, a
// sub-compartment stands, a stand its stand groups, non-stand land,
// categories, special statuses and organisation levels, a stand group its
// storeys, a storey its species and afforestation rows, a species its
// damage rows. Every collection is created by its owner's accessor on first
// use and registered as the owner's child, so the plan is one entity tree
// that files, grids and scripts walk by property name. The published names
// of the stored fields are the column names of the inventory tables.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "forestdata/codelists/base/lesniprvek.h"

namespace sulka {

enum class CodeTable : uint8_t;
class TLHC;
class TOddeleni;
class TDilec;
class TPorost;
class TPorostniSkupina;
class TEtaz;
class TDrevina;
class TZalesneni;
class TPoskozeni;
class TBezlesi;
class TJinyPozemek;
class TOstatni;
class TKategorie1;
class TZvlSt;
class TOrg_Uroven;
class TFPole;
class TOddeleniMN;
class TDilecMN;
class TPorostMN;
class TPorostniSkupinaMN;
class TBezlesiMN;
class TJinyPozemekMN;
class TOstatniMN;
class TKategorie1MN;
class TZvlStMN;
class TOrg_UrovenMN;
class TEtazMN;
class TDrevinaMN;
class TZalesneniMN;
class TTransforDleMajiteleMN;
class TPoskozeniMN;
class TNasobny_LongIntMN;
class TNasobny_VlastnikMN;
class TRadekLHEvidenceMN;
class TDrKtgPhs;

// --- the area-sum table --------------------------------------------------------

class TRadekPole : public TElement {
  SULKA_CLASS(TRadekPole, TElement)
 public:
  TRadekPole() = default;
  const std::string& GetKlasifikator() const { return klasifikator_; }
  // At most 30 characters: a longer text is cut after a warning.
  void SetKlasifikator(const std::string& text);
  double ProPlocha = 0;
  int32_t Soucet = 0;

 private:
  std::string klasifikator_;
};

class TFPole : public TOwnerEntity {
  SULKA_CLASS(TFPole, TOwnerEntity)
 public:
  static constexpr int kRadku = 40;
  TFPole();
  // Row k, counted from 1; nil for a row the table does not have.
  TRadekPole* Radek(int k) const;
  // Row k, the table grown by empty rows when it is shorter: a stand may
  // have groups in more cadastral areas than the rows made at first.
  TRadekPole* RadekVzdy(int k);
};

// --- the record bases ------------------------------------------------------------

class TLesniPrvek : public TObecnyLesniPrvek {
  SULKA_CLASS(TLesniPrvek, TObecnyLesniPrvek)
 public:
  TLesniPrvek();

  bool GetMaSmazany() override;
  TOwnerEntity* GetCiselFenra() { return GetCiselFenraOwnEnt(); }
  int32_t GetZasobaCelkem() { return SumaPodleProperty("Etaz_ZAS_CELK"); }
  int32_t GetHektarovaZasobaCelkem() { return SumaPodleProperty("Etaz_ZAS_HA"); }
  int32_t GetSouseCelkem() { return SumaPodleProperty("Etaz_OBJ_SOUS"); }
  int32_t GetTezbyCelkem() { return SumaPodleProperty("Etaz_TO") + SumaPodleProperty("Etaz_TV"); }
  int32_t GetTezbyVychovne() { return SumaPodleProperty("Etaz_TV"); }
  // The unit above the record, nil without one.
  TLHC* GetOwnerLHC();
  // Whether the user entered the field's value: its field colour is blue
  // (clAqua). A field without a colour counts as not entered.
  bool FieldIsUserEntered(std::string_view name);

  int32_t KontrolaP0110 = 0;
  bool JeNactenCely = false;

 protected:
  // The stand's lists, through the stand's accessors; nil until first used.
  ElementRef<TKategorie1MN> kategorie1_;
  ElementRef<TZvlStMN> zvlSt_;
  ElementRef<TOrg_UrovenMN> orgUroven_;
  ElementRef<TKategorie1MN> smazanyKategorie1_;
  ElementRef<TZvlStMN> smazanyZvlSt_;
  // Declared for deleted elements of a kind no operation deletes.
  ElementRef<TLesniMnozina> smazanyTreti_;
};

class TLesniSlozenyPrvek : public TLesniPrvek {
  SULKA_CLASS(TLesniSlozenyPrvek, TLesniPrvek)
 public:
  TLesniSlozenyPrvek() = default;
  TFPole* GetFPole();
  // Areas of the forest land below the record (unitvalues.cpp): stand
  // groups, unstocked land and other land, never other areas.
  double GetPlochaPUPFL();
  double GetVymeraPUPFL();
  // The stand groups' areas summed with the running sum rounded to
  // hundredths before each addition, as the plan's printed tables add them.
  double GetPOR_P();
  double GetPOR_V();
  int32_t PocetKatastru = 0;  // the number of used rows of the area-sum table
  int32_t PoradiAktualnihoKatastruZeSkupin = 0;

 private:
  ElementRef<TFPole> fPole_;
};

// --- unit, compartment, sub-compartment, stand ----------------------------------

class TLHC : public TLesniSlozenyPrvek {
  SULKA_CLASS(TLHC, TLesniSlozenyPrvek)
 public:
  TLHC();

  // The compartments, one at a time: adding one frees the one held.
  TOddeleniMN* GetOddeleniMN();
  TOddeleni* GetOddeleni();
  // The current path, create-if-missing (a level without a current element
  // selects or creates the element keyed "Vzdy").
  TOddeleni* GetOddeleniVzdy();
  TDilec* GetDilecVzdy();
  TPorost* GetPorostVzdy();
  TPorostniSkupina* GetPorostniSkupinaVzdy();
  TEtaz* GetEtazVzdy();
  TDrevina* GetDrevinaVzdy();
  TDrevina* GetDrevinaVzdyN();
  TPoskozeni* GetPoskozeniVzdy();
  TZalesneni* GetZalesneniVzdy();
  TZalesneni* GetZalesneniVzdyN();
  TBezlesi* GetBezlesiVzdy();
  TJinyPozemek* GetJinyPozemekVzdy();
  TOstatni* GetOstatniVzdy();
  TZvlSt* GetZvlStVzdy();
  // The current path, nil-if-missing.
  TOddeleni* GetOddeleniKdyzJe();
  TDilec* GetDilecKdyzJe();
  TPorost* GetPorostKdyzJe();
  TPorostniSkupina* GetPorostniSkupinaKdyzJe();
  TEtaz* GetEtazKdyzJe();
  TDrevina* GetDrevinaKdyzJe();
  TPoskozeni* GetPoskozeniKdyzJe();
  TZalesneni* GetZalesneniKdyzJe();
  TBezlesi* GetBezlesiKdyzJe();
  TJinyPozemek* GetJinyPozemekKdyzJe();
  TOstatni* GetOstatniKdyzJe();

  TRadekLHEvidenceMN* GetLHEvidence() const { return lhEvidence_; }

  // Unit values in the forms the exchange files and tables take (unitvalues.cpp).
  std::string GetUHUL_KOD() const;
  void SetLHO(const std::string& value);
  std::string GetMVYCH_DO40_XML() const;
  void SetMVYCH_DO40_XML(const std::string& value);
  std::string GetVYCH_DO40_XML() const;
  void SetVYCH_DO40_XML(const std::string& value);
  int32_t GetETAT_TO_XML() const;
  void SetETAT_TO_XML(int32_t value) { ETAT_TO = value; }
  int32_t GetETAT_TV_XML() const;
  void SetETAT_TV_XML(int32_t value) { ETAT_TV = value; }
  // The unit code the state-forest enterprise and the state administration
  // know the unit by, through the code lists' conversion tables.
  int32_t GetLHC_KOD_XML();
  void SetLHC_KOD_XML(int32_t value) { LHC_KOD = value; }

  int32_t LHC_KOD = 0;
  int32_t LHC_KOD_ID = 0;
  std::string LHC_NAZ;
  std::string LHP_OD;
  std::string LHP_DO;
  std::string PUVOD_DAT;
  std::string UHUL_KOD;
  int32_t ETAT_TO = 0;
  int32_t ETAT_TV = 0;
  int32_t ETAT = 0;
  std::string LHP_TAX;
  int32_t ETAT_TVYB = 0;
  std::string LHP_Z_OD;
  std::string LHP_Z_DO;
  std::string LHP_Z_TAX;
  int32_t TEZ_PROC = 0;
  int32_t NOR_PAS = 0;
  int32_t LHC_PN_PRO = 0;
  int32_t LHC_IND = 0;
  int32_t LHC_IND_TV = 0;
  int32_t LHC_IND_TO = 0;
  int32_t LHC_MAX = 0;
  std::string LHP_LIC;
  std::string LHP_Z_LIC;
  double MVYCH_DO40 = 0;
  double VYCH_DO40 = 0;
  int32_t LHP_NEZDAR = 0;
  std::string KU_DATUM;
  bool VerzeProPark1 = false;
  bool VerzeProSLPKrtiny = false;
  bool VerzeProRador = false;
  bool VerzeProCesSvyc = false;
  std::string LHO;
  bool ExportProZAZ = false;
  // How the obligatory minimum share is filled in.
  int32_t ZpusobVyplneniPovinnehoMZD = 0;

 private:
  ElementRef<TOddeleniMN> oddeleni_;
  // The unit's record book; nothing in the record model attaches one.
  TRadekLHEvidenceMN* lhEvidence_ = nullptr;
};

class TOddeleni : public TLesniSlozenyPrvek {
  SULKA_CLASS(TOddeleni, TLesniSlozenyPrvek)
 public:
  TOddeleni();

  bool GetMaSmazany() override;
  int32_t GetODD() const { return odd_; }
  void SetODD(int32_t value);
  TDilecMN* GetDilecMN();
  TDilecMN* GetSmazanyDilecMN();
  TDilec* GetDilec();
  TDilec* GetDilecAt(int index);
  // The sub-compartment of the key; the current one stays current.
  TDilec* DilecJmenem(const std::string& key);
  // Frees the zero values of the multi-valued protection codes of every
  // stand group and non-stand element of the compartment.
  void RemoveZeroMultiCodes();
  // Sets the stand groups' follow-the-area flags from their storeys' colours.
  void SetMenitFromColours();
  // The unit above the compartment: its code (0) and name (empty) without one.
  int32_t GetOwnerLHC_KOD();
  std::string GetOwnerLHC_NAZ();
  // Over every stand group of the compartment (areavalues.cpp).
  std::string DominantSLT();
  int32_t DominantLVS();
  // The organisation levels of the compartment's first stand as one number.
  int32_t Id_z_Orgur();
  // Sets the follow-the-area flags from the values: a storey value equal to
  // its group's area follows the area (areas brought from the map).
  void SetMenitFromValues();
  // Repairs (repairs.cpp). A current path down to the stand groups; an
  // empty compartment gets sub-compartment "-" with stand "-".
  void PrepareCurrentPath();
  // Non-stand land of the code in the stand (dil, por); nothing for a code
  // that names no kind of non-stand land.
  void AddNeporostniPrvek(const std::string& dil, const std::string& por, const std::string& code);
  // The clean-ups before a compartment goes into the forest-plan XML
  // (repairs.cpp). Frees the special statuses the export leaves out.
  void RemoveSelectedZvlSt();
  // A stand without any category gets category "10".
  void FillMissingKategorie();
  // Frees the afforestation rows without a species.
  void RemoveEmptyZalesneni();
  // Adds each pair of a storey's management set and its group's forest
  // type that the minimum-share list of the unit's plan-setting set lacks,
  // keeping the list sorted; nothing without such a list.
  void CollectMZDHospSoub();
  // The owner-dependent renaming of designations: the record model's owner
  // transform is switched off and nothing switches it on, so the rows are
  // taken and the compartment stays as it was (also for nil).
  static void ApplyTransforDleMajitele(TOddeleni* compartment, TTransforDleMajiteleMN* rows);

  bool Ulozeno = false;

 private:
  int32_t odd_ = 0;
  ElementRef<TDilecMN> dilec_;
  ElementRef<TDilecMN> smazanyDilec_;
};

class TDilec : public TLesniSlozenyPrvek {
  SULKA_CLASS(TDilec, TLesniSlozenyPrvek)
 public:
  TDilec() = default;

  bool GetMaSmazany() override;
  const std::string& GetDIL() const { return dil_; }
  void SetDIL(const std::string& value);
  std::string GetCeleOznaceni();
  std::string GetCeleOznaceniKratce();
  TOddeleni* GetOwnerOddeleni();
  TPorostMN* GetPorostMN();
  TPorost* GetPorost();
  TPorost* GetPorostAt(int index);
  TPorost* PorostJmenem(const std::string& key);
  // Joins the stand groups named in a "/"-separated list into the first
  // (areachanges.cpp).
  void MergePorostniSkupiny(const std::string& list);

 private:
  std::string dil_;
  ElementRef<TPorostMN> porost_;
  ElementRef<TPorostMN> smazanyPorost_;  // declared, never created
};

class TPorost : public TLesniSlozenyPrvek {
  SULKA_CLASS(TPorost, TLesniSlozenyPrvek)
 public:
  TPorost() = default;

  bool GetMaSmazany() override;
  const std::string& GetPOR() const { return por_; }
  void SetPOR(const std::string& value);
  std::string GetCeleOznaceni();
  std::string GetCeleOznaceniKratce();
  TDilec* GetOwnerDilec();

  TPorostniSkupinaMN* GetPorostniSkupinaMN();
  TBezlesiMN* GetBezlesiMN();
  TJinyPozemekMN* GetJinyPozemekMN();
  TOstatniMN* GetOstatniMN();
  TKategorie1MN* GetKategorie1MN();
  TZvlStMN* GetZvlStMN();
  TOrg_UrovenMN* GetOrg_UrovenMN();
  TKategorie1MN* GetSmazanyKategorie1MN();
  TZvlStMN* GetSmazanyZvlStMN();

  TPorostniSkupina* GetPorostniSkupina();
  TBezlesi* GetBezlesi();
  TJinyPozemek* GetJinyPozemek();
  TOstatni* GetOstatni();
  TPorostniSkupina* GetPorostniSkupinaAt(int index);
  TBezlesi* GetBezlesiAt(int index);
  TJinyPozemek* GetJinyPozemekAt(int index);
  TOstatni* GetOstatniAt(int index);
  TZvlSt* GetZvlStAt(int index);
  TKategorie1* GetKategorie1At(int index);

  // A record created in the program frees the element; one read from data
  // keeps it among the deleted ones.
  void SmazKategorii1(TKategorie1* k);
  void SmazZvlSt(TZvlSt* z);

  // --- values of the stand (unitvalues.cpp) ---
  // The cadastral-area tally of the stand groups: one row of the area-sum
  // table per cadastral code, in order of first appearance.
  void SectiPlochyKatastruZeSkupin();
  int32_t GetPocetKatastruZeSkupin();
  std::string GetPAS_OHR() const;
  std::string GetPAS_OHR_XML() const;
  void SetPAS_OHR(const std::string& value) { PAS_OHR = value; }
  std::string GetLES_OBL();
  void SetLES_OBL(const std::string& value);
  std::string GetLES_OBL_XML();
  const std::string& GetLES_PODOBL() const { return LES_PODOBL; }
  void SetLES_PODOBL(const std::string& value);
  std::string GetLES_PODOBL_XML() const;
  std::string GetVLASTNIK() const;
  void SetVLASTNIK(const std::string& value);
  // Registers the stand's owner in the plan-setting set's owner list.
  void SetMAJ_NAZ_xml(const std::string& value);
  std::string GetMAJ_NAZ_xml();
  void SetOLH_XML(const std::string& value);
  std::string GetPOR_TEXT_1Radek() const;
  std::string GetPOR_TEXT_Vse() const;
  void SetPOR_TEXT_Vse(const std::string& value);
  std::string GetPOR_TEXT_Vse_BezZavin() const;
  void SetPRIDPOZN(const std::string& value);
  int32_t GetPocetSkupinBezlaJPaOst();
  int32_t GetNejvyssiPocetzBzlJPOst();
  // Over the stand's groups (areavalues.cpp).
  std::string DominantSLT();
  int32_t DominantLVS();
  // --- main category, special statuses and organisation levels as single
  // values (categories.cpp) ---
  std::string GetHlavniKATEGORIE();
  std::string GetCisHlKATEG();
  std::string GetZVL_STATUT();
  void SetZVL_STATUT(const std::string& value);
  std::string GetZVL_STATUT2();
  void SetZVL_STATUT2(const std::string& value);
  std::string GetZVL_STATUT3();
  void SetZVL_STATUT3(const std::string& value);
  std::string GetZVL_STATUTLom();
  std::string GetZVL_STATUT_XML();
  void SetZVL_STATUT_XML(const std::string& value);
  void SetZVL_ST_Pridej(const std::string& value);
  std::string GetORG_UROVEN1();
  void SetORG_UROVEN1(const std::string& value);
  std::string GetORG_UROVEN2();
  void SetORG_UROVEN2(const std::string& value);
  std::string GetORG_UROVEN3();
  void SetORG_UROVEN3(const std::string& value);
  std::string GetORG_UROVEN();
  void SetORG_UROVEN(const std::string& value);
  bool MaZvlSt(std::string_view code);

  // --- code texts (codetexts.cpp) ---
  std::string GetMAJ_NAZ();
  std::string GetOLH_nazev();
  std::string GetORG_UROVEN1_nazev();
  std::string GetORG_UROVEN2_nazev();
  std::string GetORG_UROVEN3_nazev();
  std::string GetMAJ_DR_NAZ();
  std::string GetOlH_DleTb_Majetky();
  std::string GetOLH_LIC();
  std::string GetOLH_PRAV_TIT();
  std::string GetOLH_ID();
  std::string GetLES_OBL_nazev();
  std::string GetLES_PODOBL_nazev();
  std::string GetSDR_POR_nazev();
  std::string GetPAS_OHR_nazev();
  std::string GetDRUH_POZ_nazev();
  std::string GetZVL_STATUT_nazev();

  // --- the stand's rows of the attached tables (attachedtexts.cpp) ---
  std::string GetKategorieFromTable();
  std::string GetZvlStFromTable();
  void SyncKategorieFromTable();
  void SyncZvlStFromTable();
  void AddTextsFromKtgTable();
  void AddTextsFromZvlTable();
  std::string GetKategorieVcetnePrekryvu_zTabulkyPorostu();
  std::string GetZvlStVcetnePrekryvu_zTabulkyPorostu();
  std::string GetTexty_Z_KategPor();
  void AddTextyZKategPor();
  // Loads the protection codes of every area record of the stand, asking
  // when a computed text differs from the one shown.
  void LoadOchrPrirAll();

  std::string PAS_OHR;
  std::string LES_OBL;
  std::string LES_PODOBL;
  int32_t KAT_SPEC = 0;
  std::string MAJ_KOD;
  int32_t MAJ_DRUH = 0;
  std::string SDR_POR;
  std::string DRUH_POZ;
  std::string OLH_98n;
  std::vector<std::string> POR_TEXT;  // the text lines; published as a list reference
  std::string HIST_ROZD;
  int32_t HIST_LHC = 0;
  std::string HIST_LHPOD;
  std::string KATEG_ST;
  int32_t DRUH_UZIV_ST = 0;
  std::string TER_SK_POR_ST;
  std::string ZONACE;
  int32_t CISLO_ZONY = 0;

 private:
  std::string por_;
  ElementRef<TPorostniSkupinaMN> skupiny_;
  ElementRef<TBezlesiMN> bezlesi_;
  ElementRef<TOstatniMN> ostatni_;
  ElementRef<TJinyPozemekMN> jinyPozemek_;
  // Declared for deleted elements of kinds no operation deletes.
  ElementRef<TPorostniSkupinaMN> smazanySkupiny_;
  ElementRef<TBezlesiMN> smazanyBezlesi_;
  ElementRef<TOstatniMN> smazanyOstatni_;
  ElementRef<TJinyPozemekMN> smazanyJinyPozemek_;
};

// --- records with an area -------------------------------------------------------------

class TLesniPlosnyPrvek : public TLesniPrvek {
  SULKA_CLASS(TLesniPlosnyPrvek, TLesniPrvek)
 public:
  TLesniPlosnyPrvek() = default;

  TPorost* GetOwnerPorost();
  TNasobny_VlastnikMN* GetVlastnikMN();
  TNasobny_LongIntMN* GetEVL_KODmn();
  TNasobny_LongIntMN* GetNPP_KODmn();
  TNasobny_LongIntMN* GetNPR_KODmn();
  // The designation after the stand's short one: the label and the key.
  std::string OznaceniUPorostu(std::string_view label, std::string_view key);
  // Frees every zero value of the multi-valued codes that exist.
  void RemoveZeroCodes();
  // Exchange forms of the areas, rounded to hundredths with "." as the
  // decimal point; writing stores the number as it is, as the text forms'
  // setters do (standgroupvalues.cpp).
  std::string GetPlochaXML() const;
  std::string GetPlocha0XML() const;
  std::string GetVymeraXML() const;
  void SetPlocha0XML(const std::string& text);

  // --- values of an area record (areavalues.cpp) ---
  // The area: Vymera when the record takes its recorded area as its area,
  // else the stored one; rounded to hundredths, halves away from zero.
  double GetPlocha() const;
  void SetPlocha(double value) { Plocha = value; }
  // The text forms of the area and the recorded area, and their setters.
  std::string GetPlocha_st() const;
  std::string GetVymera_st() const;
  void SetPlochaZTextu(const std::string& text);
  void SetVymeraZTextu(const std::string& text);
  std::string GetKU_KOD_xml() const;
  void SetKU_KOD_xml(const std::string& value);
  // A forest-office number, or the municipality number kept plus 200000.
  int32_t GetLES_URAD();
  void SetLES_URAD(int32_t value);
  void SetORP(int32_t value);
  int32_t GetLLES_URAD();
  void SetLLES_URAD(int32_t value);
  void SetLES_URAD_Z_KU_KOD(int32_t value);
  void SetNactiORPzKU(int32_t kuKod);
  void SetNactiORPzKU6(const std::string& ku6);
  const std::string& GetLT() const { return LT; }
  void SetLT(const std::string& value);
  std::string GetSLT() const;
  void SetSLT(const std::string& value) { SLT = value; }
  // SLT with the stand's and then the compartment's dominant one as fallbacks.
  std::string GetSLT_XML();
  int32_t GetLVS_XML();
  std::string GetPLT_XML() const;
  std::string GetVypoctenyPLT();
  // The area from the area-quality code: Vymera for 0 or 1, else Plocha0.
  void RecomputePlochaFromKVAL_P();
  void SetKVAL_Vypocet(int32_t value);
  // --- protection codes and owner numbers as texts (protection.cpp) ---
  std::string GetEVL_KOD();
  void SetEVL_KOD(const std::string& value);
  std::string GetNPP_KOD();
  void SetNPP_KOD(const std::string& value);
  std::string GetNPR_KOD();
  void SetNPR_KOD(const std::string& value);
  std::string GetEVL_KOD_XML();
  void SetEVL_KOD_XML(const std::string& value);
  std::string GetNPP_KOD_XML();
  void SetNPP_KOD_XML(const std::string& value);
  std::string GetNPR_KOD_XML();
  void SetNPR_KOD_XML(const std::string& value);
  std::string GetEVL_KODLom();
  void SetEVL_KODLom(const std::string& value);
  std::string GetNPP_KODLom();
  void SetNPP_KODLom(const std::string& value);
  std::string GetNPR_KODLom();
  void SetNPR_KODLom(const std::string& value);
  std::string GetCISLO_TEL_XML();
  void SetCISLO_TEL_XML(const std::string& value);
  std::string GetCISLO_TEL_Lom();
  void SetCISLO_TEL_Lom(const std::string& value);
  void SetPridejCislo_TEL(const std::string& value);
  std::string GetSCHU_KOD_XML();
  void SetSCHU_KOD_XML(const std::string& value);
  std::string GetOCHR_PRIR();
  void SetOCHR_PRIR(const std::string& value);
  std::string GetOCHR_PRIR_sumava();
  std::string GetOCHR_PRIR_Nazvy();
  int32_t GetOCHR_PRIR_pocet_RadkuProTisk();
  std::string GetChybaVOchrPrir();
  void ClearOchrPrir();

  // --- code texts (codetexts.cpp) ---
  std::string GetNazevKatastru();
  std::string GetLES_URAD_Nazev();
  std::string GetLES_URAD_NazevBezCisla();
  std::string GetKRAJ();
  std::string GetKVAL_P_nazev();
  std::string GetPLT_nazev();
  std::string GetLVS_Nazev();
  std::string GetPO_Nazev();
  std::string GetCHKO_Nazev();
  std::string GetCHKO_Z_Nazev();
  std::string GetNP_Nazev();
  std::string GetNP_Z_Nazev();
  std::string GetPP_Nazev();
  std::string GetPR_Nazev();
  std::string GetSCHU_Nazev();
  std::string GetPO_Nazev_HEL();
  std::string GetCHKO_Nazev_HEL();
  std::string GetNP_Nazev_HEL();
  std::string GetPP_Nazev_HEL();
  std::string GetPR_Nazev_HEL();
  std::string GetSCHU_Nazev_HEL();
  std::string GetCHKO_Z_KOD_HEL();
  std::string GetNP_Z_KOD_HEL();
  std::string GetEVL_NazevAt(int index);
  std::string GetNPP_NazevAt(int index);
  std::string GetNPR_NazevAt(int index);
  std::string GetEVL_NazevMN_HEL();
  std::string GetNPP_NazevMN_HEL();
  std::string GetNPR_NazevMN_HEL();

  // --- rows of the attached tables (attachedtexts.cpp); the tables are
  // those of the code-list holder ---
  void LoadCodeFromTable(CodeTable table);
  void AddTextFromTable(CodeTable table);
  void AddAllTextsFromTable(CodeTable table);
  // The key of the record's own rows: the group's designation without
  // blanks, or the non-stand land's number.
  virtual std::string AttachedKey() { return std::string(); }

  double StaraPlocha = 0;
  double Plocha0 = 0;
  double Vymera = 0;
  double Plocha = 0;
  double PlochaDleP0110 = 0;
  double VymeraDleP0110 = 0;
  int32_t KVAL_P = 0;
  int32_t POT_VLAST = 0;
  std::string SKUPPARC;
  int32_t LLES_URAD = 0;  // a forest office, or a municipality plus 200000; read through GetLLES_URAD
  int32_t KU_KOD = 0;
  bool PouzivatPlochuJakoVymeru = false;
  std::string Zona1;
  std::string PLT;
  std::string LT;
  std::string SLT;
  int32_t PO_KOD = 0;
  int32_t CHKO_KOD = 0;
  int32_t CHKO_Z_KOD = 0;
  int32_t NP_KOD = 0;
  int32_t NP_Z_KOD = 0;
  int32_t PP_KOD = 0;
  int32_t PR_KOD = 0;
  int32_t SCHU_KOD = 0;
  int32_t LVS = 0;
  std::string MNG_REZIM;

 private:
  ElementRef<TNasobny_VlastnikMN> vlastnik_;
  ElementRef<TNasobny_LongIntMN> evl_;
  ElementRef<TNasobny_LongIntMN> npp_;
  ElementRef<TNasobny_LongIntMN> npr_;
  // An office number written before the mode that decides its kind was
  // known; settled on the first read once the mode is there.
  int32_t lesUradCeka_ = 0;
  bool lesUradCekani_ = false;
  void SettlePendingLesUrad();
};

class TPorostniSkupina : public TLesniPlosnyPrvek {
  SULKA_CLASS(TPorostniSkupina, TLesniPlosnyPrvek)
 public:
  TPorostniSkupina();

  bool GetMaSmazany() override;
  std::string AttachedKey() override;
  const std::string& GetPSK() const { return psk_; }
  // Normalised; refused when another group of the collection has the value.
  void SetPSK(const std::string& value);
  std::string GetCeleOznaceni();
  std::string GetCeleOznaceniKratce();
  TEtazMN* GetEtazMN();
  TEtaz* GetEtaz();
  TEtaz* GetEtazAt(int index);
  // Each storey's follow-the-area flags are set unless the user entered the field.
  void SetMenitFromColours();
  double GetTO_P_P0135() const { return Pl_Zasahu_P0135[0]; }
  void SetTO_P_P0135(double value) { Pl_Zasahu_P0135[0] = value; }

  int32_t PRIB_VZD = 0;
  int32_t CIL_HS = 0;
  std::string HOSP_TVAR;
  std::string TER_TYP;
  std::string Terenni_skupina;
  int32_t Uzivatel = 0;
  int32_t HOSP_ZP = 0;
  std::string DAN;
  std::string PSK_TEXT;
  int32_t SRAFA = 0;
  int32_t ZPUSOB_P0135 = 0;
  double Pl_Zasahu_P0135[5] = {0, 0, 0, 0, 0};  // slot 1 published as TO_P_P0135
  double Proc_P0135 = 0;
  double ProcTO_P0135 = 0;
  std::string PSK_Nactene;
  std::string StareOzn;
  std::string Face;
  std::string BotanLok;
  std::string SegmVyv;
  std::string TypManag;
  std::string TxtNepis;
  std::string KodPrirStan;
  std::string Biotop;
  std::string RSO;
  std::string Revize;
  std::string Prioritni;
  int32_t Rok_Sum = 0;
  std::string StupPriroz;
  int32_t PocetCasti = 0;

  // --- values of the group (standgroupvalues.cpp) ---
  // The area value, and the write that keeps areas of a thousandth of a
  // hectare or less out.
  double GetPSK_P();
  void SetPSK_P(double value);
  // The distinct storey designations, greatest first, joined by "/".
  std::string GetPSKzEtazi3();
  // Every storey's designation, the last storey first, joined by "/".
  std::string GetPSKzEtaziProKont1();
  double GetPSK_PzEtaz_PP();
  int32_t GetCelZakmZEtazi();
  // Felling areas summed over the storeys; writing one hands a group-level
  // area to the storeys, or says why it cannot.
  double GetSkup_TO_P();
  void SetSkup_TO_P(double value);
  double GetSkup_TV_P();
  void SetSkup_TV_P(double value);
  double GetSkup_PRO_P();
  void SetSkup_PRO_P(double value);
  double GetSkup_TV_PRO_P();
  void SetSkup_TV_PRO_P(double value);
  double GetSkup_PomRek_DomVyst() const { return 0; }
  void SetSkup_PomRek_DomVyst(double value);
  // The intervention-area slot the hatch code selects; none for an unknown
  // code (reads 0, ignores writes).
  double GetPl_Zasahu() const;
  void SetPl_Zasahu(double value);
  // Slot 1 to 5 for a hatch code, 0 for none.
  static int SlotForSrafa(int32_t srafa);
  std::string GetPSK_XML() const;
  void SetPSK_XML(const std::string& value) { SetPSK(value); }
  // The note and its "NMD:" and "DTO:" parts.
  bool GetJePritomenNMD_DTO() const;
  std::string GetPoznamka_Text() const;
  std::string GetNMD_Text() const;
  std::string GetDTO_Text() const;
  // Adds a text to the note before its NMD and DTO parts; a note that would
  // grow to 256 characters or more is refused whole and the user told.
  void SetPRIDPOZN(const std::string& text);
  void SetDAN(const std::string& value);
  const std::string& GetDAN() const { return DAN; }
  std::string GetHOSP_ZP_Nazev();
  std::string GetTER_TYP_Nazev();
  std::string GetTypManag_Nazev();
  std::string GetDAN_Nazev();
  std::string GetPOT_VLAST_Nazev();
  std::string GetTypPrirStan();
  std::string GetSTAN_RADA();
  std::string GetMAJ_KOD();
  int32_t GetMAJ_DRUH();
  std::string GetPocetCastiSlovne() const;
  void SetPocetCastiSlovne(const std::string&) {}

  // --- area changes (areachanges.cpp) ---
  // A new area for the group: the storeys, their felling and afforestation
  // areas follow unless the user entered them.
  void SetPSK_P_KEV(double value);
  void SetPSK_KVAL_Vypocet(int32_t value);
  void SetPSK_KVAL_BezVypoctu(int32_t value);
  void RecomputeAfterAreaChange();
  void RecomputeAfterAreaChangeNoStock();
  // Rescales the storeys from StaraPlocha to the current area.
  void ApplyAreaChange();
  // The storeys' partial areas, adding up to the group area.
  void ComputeETAZ_PP();
  // A storey's share (PODIL_ET) of the group area for its own area, in whole
  // percent; the current share when the group has no area to divide by.
  int32_t ShareOfArea(double storeyArea, int32_t currentShare);
  // The lines the group takes in the care plan (storeytexts.cpp).
  int32_t GetPocetRadkuProPlanPece();

 private:
  std::string psk_;
  ElementRef<TEtazMN> etaz_;
  ElementRef<TEtazMN> smazanyEtaz_;  // declared, never created
};

class TLesniPlosnyNeporostniPrvek : public TLesniPlosnyPrvek {
  SULKA_CLASS(TLesniPlosnyNeporostniPrvek, TLesniPlosnyPrvek)
 public:
  TLesniPlosnyNeporostniPrvek() = default;
  // The owning stand's owner; "" and 0 without a stand.
  std::string GetMAJ_KOD();
  int32_t GetMAJ_DRUH();
  std::string AttachedKey() override;
  // The stand's owner's name (codetexts.cpp).
  std::string GetMAJ_NAZ();
  std::string VYUZITI;
  std::string INV_CIS;
};

class TBezlesi : public TLesniPlosnyNeporostniPrvek {
  SULKA_CLASS(TBezlesi, TLesniPlosnyNeporostniPrvek)
 public:
  TBezlesi() = default;
  std::string GetBZL_DRUH_nazev();
  bool GetBZL_DRUHVPoradku();
  int32_t GetBZL() const { return key_; }
  void SetBZL(int32_t value);
  std::string GetCeleOznaceni();
  std::string GetOzn() const { return std::to_string(key_); }
  std::string BZL_VYUZ;
  // Writing the second name of the use keeps the record as it is.
  void SetBZL_VYUZ1(const std::string&) {}

 private:
  int32_t key_ = 0;
};

class TJinyPozemek : public TLesniPlosnyNeporostniPrvek {
  SULKA_CLASS(TJinyPozemek, TLesniPlosnyNeporostniPrvek)
 public:
  TJinyPozemek() = default;
  std::string GetJP_DRUH_nazev();
  bool GetJP_DRUHVPoradku();
  std::string GetDRUH_POZ_JP_nazev();
  // The categories the land lies in, as the inventory tables give them.
  TKategorie1MN* GetKategorie1MN();
  int32_t GetJP() const { return key_; }
  void SetJP(int32_t value);
  std::string GetCeleOznaceni();
  std::string GetOzn() const { return std::to_string(key_); }
  std::string JP_PUPFL;
  std::string DRUH_POZ;
  std::string JP_VYUZ;

 private:
  int32_t key_ = 0;
};

class TOstatni : public TLesniPlosnyNeporostniPrvek {
  SULKA_CLASS(TOstatni, TLesniPlosnyNeporostniPrvek)
 public:
  TOstatni() = default;
  std::string GetOP_DRUH_nazev();
  bool GetOP_DRUHVPoradku();
  int32_t GetOST() const { return key_; }
  void SetOST(int32_t value);
  std::string GetCeleOznaceni();
  std::string GetOzn() const { return std::to_string(key_); }
  std::string DRUH_POZ;
  std::string OST_VYUZ;

 private:
  int32_t key_ = 0;
};

// --- storey, species, afforestation, damage ----------------------------------

class TEtaz : public TLesniPrvek {
  SULKA_CLASS(TEtaz, TLesniPrvek)
 public:
  TEtaz();

  bool GetMaSmazany() override;
  const std::string& GetETAZ() const { return etaz_; }
  void SetETAZ(const std::string& value);
  std::string GetCeleOznaceni();
  TPorostniSkupina* GetOwnerPorostniSkupina();
  TZalesneniMN* GetZalesneniMN();
  // Nil while the storey has made no list (a walk that only reads).
  TZalesneniMN* ZalesneniMNOrNull() const { return zalesneni_.get(); }
  TZalesneniMN* GetSmazanyZalesneniMN();
  // Adopts a child named "TDrevinaMN" (a storey read from an object file).
  TDrevinaMN* GetDrevinaMN();
  TDrevina* GetDrevina();
  TZalesneni* GetZalesneni();
  TDrevina* GetDrevinaAt(int index);
  TZalesneni* GetZalesneniAt(int index);
  void SmazZalesneni(TZalesneni* z);
  TRadekLHEvidenceMN* GetLHEvidence() const;
  // The unit book's rows of this storey, gathered once on first use and
  // kept by the storey (unitvalues.cpp).
  TRadekLHEvidenceMN* GetRadkyLHEvidenceEtaze();
  // A species row with a blank code becomes current; one already there is
  // shown instead of a second (drevinavalues.cpp).
  void AddEmptyDrevina();
  // The afforestation rows' areas made to add up to ZAL_P_KEV when their
  // shares add up to 100 (afforestation.cpp).
  void BalanceZAL_P();

  std::string ETAZ_nactene;
  int32_t HS = 0;
  double ETAZ_PP = 0;
  double ETAZ_PS = 0;
  bool ETAZ_PSMenit = false;
  int32_t PODIL_ET = 0;
  int32_t OBMYTI = 0;
  int32_t OBN_DOBA = 0;
  int32_t POC_OBNOVY = 0;
  int32_t VEK = 0;
  int32_t ZAKM = 0;
  int32_t KVAL_HS = 0;
  int32_t M_Z_ZASOBY = 0;
  int32_t M_TEZ_PROC = 0;
  std::string ODVOZ_TEZ;
  int32_t Rok_zjisteni_zasoby = 0;
  int32_t MZD = 0;
  std::string HOSP_TV;
  std::string EtVedle;
  std::string EKOL_HOD;
  std::string STR_VRS;
  double PRO_P = 0;
  bool PRO_PMenit = false;
  std::string PRO_NAL;
  int32_t PRO_POC = 0;
  double TV_P = 0;
  bool TV_PMenit = false;
  std::string TV_NAL;
  int32_t TV_POC = 0;
  double TO_P = 0;
  bool TO_PMenit = false;
  std::string TO_NAL;
  std::string TO_DUVOD;
  std::string TO_ZPUSOB;
  double TBH_P = 0;
  int32_t ProcentoTBH = 0;
  double TVYB_P = 0;
  std::string TVYB_NAL;
  int32_t ZP_TEZ_ST = 0;
  int32_t TER_TYP_ST = 0;
  int32_t NALEH_ST = 0;
  double ZalP = 0;          // behind ZAL_P_KEV
  std::string ZalDruh;      // behind ZAL_DRUH
  std::string ChybaHSDlePhs;
  bool PlochaZalesneniMenit = false;
  double Podil_TO_P = 0;

  // --- values of the storey (storeyvalues.cpp) ---
  // Sums over the species rows (integers rounded) and the afforestation rows.
  int32_t GetEtaz_ZAS_CELK();
  int32_t GetEtaz_ZAS_HA();
  int32_t GetEtaz_OBJ_SOUS();
  int32_t GetEtazN_ObjemHaTV();
  int32_t GetEtaz_TV();
  int32_t GetEtaz_TO();
  int32_t GetEtazZAS_CELzeZASTaZAKM();
  int32_t GetZastoupeniDrevin();
  double GetRedukovanaPlochaT0();
  double GetRedukovanaPlochaEtDleZasoby();
  int32_t GetZastoupeniDrevinZal();
  double GetZAL_P();
  void SetZAL_P(double value);
  // Stocking from the stock and the storey area; 0 without an area.
  double GetPocitaneZakmeneniFlo();
  int32_t GetPocitaneZakmeneniInt();
  int32_t GetVekovyStupen() const;
  int32_t GetNejmensiTabulkovaZasoba();
  int32_t GetDruhVykonu();
  int32_t GetIEtaze();
  bool GetJeIndex_vxyz() const;
  int32_t GetPROC_HS() const;
  // The stored felling percentage, or PROC_HS for the stored -1.
  int32_t GetM_TEZ_PROCValue() const;
  // An object file keeps only a percentage of the storey's own: the stored
  // -1 keeps following the age, rotation and regeneration period.
  bool HasOwnM_TEZ_PROC() const { return M_TEZ_PROC != -1; }
  std::string GetTO_NALText() const;
  std::string GetTO_DUVODText() const;
  std::string GetTO_ZPUSOBText() const;
  int32_t GetZAKM_XML();
  void SetZAKM_XML(int32_t value) { ZAKM = value; }
  // The transport code from the stand's categories and statuses and the
  // group's protection codes; the stored one is not used.
  std::string GetODVOZ_TEZValue();
  // Urgency codes in their exchange and management forms.
  std::string GetPRO_NAL_XML() const;
  std::string GetTV_NAL_XML() const;
  std::string GetTO_NAL_XML() const;
  std::string GetTVYB_NAL_XML() const;
  void SetPRO_NAL_XML(const std::string& value) { PRO_NAL = value; }
  void SetTV_NAL_XML(const std::string& value) { TV_NAL = value; }
  void SetTO_NAL_XML(const std::string& value) { TO_NAL = value; }
  void SetTVYB_NAL_XML(const std::string& value) { TVYB_NAL = value; }
  std::string GetPRO_NAL_HOSP() const;
  std::string GetTV_NAL_HOSP() const;
  std::string GetTO_NAL_HOSP() const;
  std::string GetTVYB_NAL_HOSP() const;
  // The urgency code as a number; EConvertError for a code that is none.
  int32_t GetPRO_NALi() const;
  int32_t GetTV_NALi() const;
  // Code texts.
  std::string GetHOSP_TV_nazev();
  std::string GetM_Z_ZASOBY_nazev();
  std::string GetPRO_NAL_nazev();
  std::string GetTV_NAL_nazev();
  std::string GetTVYB_NAL_nazev();
  std::string GetTO_NAL_nazev();
  std::string GetTO_DUVOD_nazev();
  std::string GetTO_ZPUSOB_nazev();
  std::string GetZAL_DRUH_nazev();
  std::string GetTO_ZPUSOB_JenomNazev();
  std::string GetZAL_DRUH_JenomNazev();
  // Exchange forms of the areas ("." as the decimal point).
  std::string GetPRO_P_XML() const;
  void SetPRO_P_XML(const std::string& text);
  std::string GetTV_P_XML() const;
  void SetTV_P_XML(const std::string& text);
  std::string GetTO_P_XML() const;
  void SetTO_P_XML(const std::string& text);
  std::string GetETAZ_PP_XML() const;
  void SetETAZ_PP_XML(const std::string& text);
  std::string GetETAZ_PS_XML() const;
  void SetETAZ_PS_XML(const std::string& text);
  std::string GetTVYB_P_XML() const;
  void SetTVYB_P_XML(const std::string& text);
  std::string GetZAL_P_xml();
  void SetZAL_P_xml(const std::string& text);
  std::string GetETAZ_XML() const;
  void SetETAZ_XML(const std::string& text);
  // Afforestation kind and area.
  std::string GetZAL_DRUH();
  void SetZAL_DRUH(const std::string& value);
  std::string GetZAL_DRUH_xml();
  void SetZAL_DRUH_xml(const std::string& text);
  std::string GetZAL_DRUH_Sumav();
  double GetZAL_P_KEV();
  void SetZAL_P_KEV(double value);
  // Felling-area setters that keep the species volumes and the afforestation
  // consistent; values the user entered are left alone.
  void SetTV_P_KEV(double value);
  void SetTO_P_KEV(double value);
  void SetTO_P_ZAL(double value);
  void SetTO_NAL_P0135(const std::string& code);
  void SetTO_ZPUSOB_P0135(const std::string& code);
  void SetEtVedle(const std::string& text);
  const std::string& GetEtVedle() const { return EtVedle; }
  // True when a species row carries the flag; a second and further row is
  // reported.
  bool GetExistujeJedinaProTO_P();
  bool GetExistujeJedinaProTV_P();
  // Tops the afforestation shares up to 100 at the row with the largest one.
  void BalanceZAL_DR_P();
  // An afforestation row's share from its area and ZAL_P_KEV; the row keeps
  // its share while the storey has no afforestation area. True when the
  // share changed (the row is then marked edited).
  bool DopoctiZAL_DR_P(TZalesneni* z);
  void CancelAfforestation();
  // Every species row's stock entry mode from M_Z_ZASOBY.
  void ApplyStockEntryMode();

  // --- recomputations (storeyrecompute.cpp) ---
  // 0: no row entered by quantity; 1: no row entered by share; 2: both.
  int32_t GetStockEntryKind();
  TDrevina* FindShareRemainderSpecies();
  void RecomputeStock();
  void RecomputeThinningAll();
  void RecomputeDR_TO();
  void RecomputeZASTFromStock();
  void ComputeDR_TOAfterTBH();
  void ClearThinning();
  void ClearRegenerationFelling();

 private:
  std::string etaz_;
  ElementRef<TZalesneniMN> zalesneni_;
  ElementRef<TDrevinaMN> drevina_;
  ElementRef<TZalesneniMN> smazanyZalesneni_;
  ElementRef<TDrevinaMN> smazanyDrevina_;  // declared, never created
  // Not a child: the rows belong to the unit's book, and the storey only
  // lists them.
  ElementRef<TRadekLHEvidenceMN> lhEvidence_;
  // Which felling-area warnings this storey has sent to the protocol: a
  // getter is read on every repaint, so it tells once.
  uint8_t toldTwice_ = 0;
  friend struct StoreyTold;

 protected:
  void Destroying() override;

 public:
  // --- the management set and the minimum share (mgmtsets.cpp) ---
  std::string GetHS_nazev();
  bool GetHS_JdeDoSestavDTO();
  std::string GetzasahDlePHS();
  std::string GetODVOZ_TEZzHS();
  // Whether the management set allows a regeneration felling below 80 years.
  bool GetPovolenaTezbaPod80();
  int32_t GetHSdleKolbetNas();
  int32_t GetHSdleKolbetNasStary();
  int32_t GetMZDi() const { return MZD == -1 ? 0 : MZD; }
  void SetMZDi(int32_t value) { MZD = value; }
  std::string GetMZDs() const;
  void SetMZDs(const std::string& text);
  std::string GetMZD_xml();
  bool GetMusiBytMZD();
  int32_t GetMZDzeZales();
  std::string GetVsechnyMZDr();
  int32_t GetMZDDleHS();
  std::string GetDrevinaSMaxZast();
  bool GetJeHolina();
  bool GetMusiBytDTO();
  // The category-text derivation: the first vote above 0 over the stand's
  // categories and statuses; error texts of the first attempt go to error.
  int32_t FindHSByCategories(std::string& error);
  // The row-test derivation (the categories, statuses and protection codes
  // are tested row by row).
  int32_t DeriveHSByRowTests(std::string& error);
  // Whether a row of the categories table fits the storey's stand for the
  // species in the main (supporting = false) or supporting list.
  bool MatchDrKtgRowTogether(TDrKtgPhs* row, std::string_view drevina, bool supporting);
  bool MatchDrKtgRowSeparate(TDrKtgPhs* row, std::string_view drevina, bool supporting);

  // --- descriptions and care-plan values (storeytexts.cpp) ---
  std::string GetPopisBonVekZakmZast();
  std::string GetPopisZast();
  std::string GetETAZzkrPopis();
  int32_t GetPocetRadkuDrevVcetnePoskozeni();
  int32_t GetPocetPoskozeniVEtazi();
  int32_t GetPrumernaVyskaProPlanPece();
  std::string GetNalehavostProPlanPece();
  std::string GetPlanovanyZasah();
  std::string GetZalesneniDoPece();

  // The last problem of the management-set derivation told to the protocol.
  std::string HsToldText;
};

// How the growing stock of a species row was entered (stored in ZPZADZAS as
// the digit of the value).
enum class TZpZadZas : uint8_t { dleZast, dleVsHA, dleVsCel, DleKmenu, DleKrZak, dleZastVolne, dleNevim };
// How its thinning volume was entered (stored in ZpZadTV as the ordinal + 1).
enum class TZpZadTV : uint8_t { TVDleProc, TVDleHA, TVDleCEL };

// The volume of one tree, m3, of the species with the numeric species code
// (the code list's number; -1 unknown) at diameter d (cm) and height h (m).
double ComputeTreeVolume(int32_t drKod, double d, double h);

class TDrevina : public TLesniPrvek {
  SULKA_CLASS(TDrevina, TLesniPrvek)
 public:
  TDrevina() = default;

  bool GetMaSmazany() override;
  // The stored code as the key; the published DR_ZKR is GetDR_ZKRText.
  const std::string& GetDR_ZKR() const { return drZkr_; }
  void SetDR_ZKR(const std::string& value);
  std::string GetCeleOznaceni();
  TEtaz* GetOwnerEtaz();
  TPoskozeniMN* GetPoskozeniMN();
  // Nil while the row has made no list (a walk that only reads).
  TPoskozeniMN* PoskozeniMNOrNull() const { return poskozeni_.get(); }
  TPoskozeniMN* GetSmazanyPoskozeniMN();
  TPoskozeni* GetPoskozeni();
  TPoskozeni* GetPoskozeniAt(int index);

  // --- the species (drevinavalues.cpp) ---
  std::string GetDR_ZKRText();
  int32_t GetDR_KOD();
  bool GetDR_ZKRvPoradku();
  bool GetJehlicnaty();
  std::string GetDR_NAZ();
  std::string GetNazev_nemecky();
  std::string GetZkratka_nebo_Nazev_nemecky();
  int32_t GetCislo_SLHP();
  std::string GetDR_PUVOD_nazev();
  std::string GetGEN_PUVOD_NAZEV();
  std::string GetGEN_PUVOD_OBLAST_ZKR();
  std::string GetGEN_KLASText();
  void SetGEN_KLASText(const std::string& value) { GEN_KLAS = value; }
  std::string GetGEN_KLAS_nazev();
  std::string GetIMISEText();
  void SetIMISEText(const std::string& value);
  std::string GetIMISE_nazev();
  int32_t GetVYB_STRInt();
  void SetVYB_STRInt(int32_t value) { VYB_STR = std::to_string(value); }

  // --- site class ---
  int32_t GetBON_A() const { return BON_A; }
  void SetBON_A(int32_t value);
  std::string GetBON_A_XML();
  void SetBON_A_XML(const std::string& text);
  int32_t GetBON_RComputed();
  void SetBON_RField(int32_t value) { BON_R = value; }
  std::string GetBON_R_XML();
  void SetBON_R_XML(const std::string& text);
  int32_t GetBON_RVyhl();
  void SetBON_RVyhl(int32_t value);
  int32_t GetBON_AVypoctena();
  bool GetVyskaAVekVPoradku();
  bool BON_AvPoradku();

  // --- increments and small derived values ---
  int32_t GetBeznyPrirTab();
  int32_t GetPMPTab();
  int32_t GetCPPTab();
  double GetRedukovanaPlocha();
  int32_t GetBeznyPrirSkut();
  int32_t GetPMPSkut();
  int32_t GetCPPSkut();
  int32_t GetDR_CBPValue();
  void SetDR_CBPField(int32_t value) { DR_CBP = value; }
  double GetStihlKoef() const;
  int32_t GetPrumerTloustTV();
  int32_t GetPrumerTloustTVzeSpoctenehoProcentaTV();
  int32_t GetOBJ_SOUS();
  void SetOBJ_SOUS(int32_t value);
  std::string GetHMOT_XML();
  std::string GetPLOCHA_DREVINY_XML() const;
  void SetPLOCHA_DREVINY_XML(const std::string& text);
  bool GetMamodrouBarvuVZasobach();
  bool GetMamodrouBarvuVProbirkach();
  std::string GetPoskozeni_Slovne_Prelamane();
  std::string GetPoskozeni_Ciselne_Prelamane();

  // --- growing stock (stock.cpp); volumes under bark while the switch is on ---
  int32_t GetZAS_TAB_HAV() const;
  void SetZAS_TAB_HAV(int32_t value);
  void SetDR_ZAS_TABed(int32_t value);
  int32_t GetDR_ZAS_HAV() const;
  void SetDR_ZAS_HAV(int32_t value);
  void SetDR_ZAS_HAed(int32_t value);
  void SetDR_ZAS_HA_KEV(int32_t value);
  int32_t GetDR_ZAS_CELV() const;
  void SetDR_ZAS_CELV(int32_t value);
  void SetDR_ZAS_CELed(int32_t value);
  void SetDR_ZAS_CEL_KEV(int32_t value) { SetDR_ZAS_CELV(value); }
  int32_t GetPOCET_KMENU() const { return POCET_KMENU; }
  void SetPOCET_KMENUed(int32_t value);
  void SetPOCET_KMENU_KEV(int32_t value) { POCET_KMENU = value; }
  double GetVYCETNI_ZAKLADNA() const { return VYCETNI_ZAKLADNA; }
  void SetVYCETNI_ZAKLADNAed(double value);
  void SetVYCETNI_ZAKLADNA_KEV(double value) { VYCETNI_ZAKLADNA = value; }
  int32_t GetDR_TVV() const;
  void SetDR_TVV(int32_t value);
  int32_t GetDR_TOV() const;
  void SetDR_TOV(int32_t value);
  int32_t GetN_ObjemHaTVV() const;
  void SetN_ObjemHaTVV(int32_t value);

  double GetHMOT();
  double GetHMOT_vratTab();
  int32_t GetVypoctenaTabulkovaZasoba();
  double GetVYCETNI_ZAKLADNATabul();
  int32_t GetPOCET_KMENUVypocteny();
  int32_t GetVypoctenaDR_ZAS_HAzTabulek();
  int32_t GetVypoctenaDR_ZAS_CELzTabulekDleETAZ_PS();
  int32_t GetDR_ZAS_CELzeZASTaZAKM();
  int32_t GetKontrolniDR_ZAS_HADleETAZ_PS();
  int32_t GetKontrolniDR_ZAS_CEL();
  int32_t GetKontrolniN_ObjemHaTV();
  double GetRedukovanaPlochaDrDleZasoby();
  int32_t GetZastoupenizRedukPl();
  double GetRedukovanaPlochaDrevT0();
  int32_t GetSpocteneDR_TO();
  int32_t GetSpocteneN_ProcentoTV();
  int32_t GetSpocteneN_ObjemHaTV();
  int32_t GetSpocteneDR_TV();

  TZpZadZas GetZpZadZasT();
  void SetZpZadZasT(TZpZadZas value) { ZPZADZAS = std::to_string(static_cast<int>(value)); }
  int32_t GetZpZadZasTOrd() { return static_cast<int32_t>(GetZpZadZasT()); }
  void SetZpZadZasTOrd(int32_t value);
  TZpZadTV GetZpZadTVT() const;
  void SetZpZadTVT(TZpZadTV value) { ZpZadTV = std::to_string(static_cast<int>(value) + 1); }
  int32_t GetZpZadTVTOrd() const { return static_cast<int32_t>(GetZpZadTVT()); }
  void SetZpZadTVTOrd(int32_t value);

  void RecomputeTabularValues();
  void RecomputeStockFromEntryMode();
  void RecomputeThinning();
  void RecomputeDR_TO();

  int32_t ZAST = 0;
  int32_t TLOUSTKA = 0;
  int32_t VYSKA = 0;
  int32_t BON_A = 0;
  int32_t ZAS_TAB_HA = 0;
  int32_t DR_ZAS_HA = 0;
  int32_t DR_ZAS_CEL = 0;
  int32_t POCET_KMENU = 0;
  double VYCETNI_ZAKLADNA = 0;
  std::string GEN_KLAS;
  std::string VYB_STR;
  std::string DR_PUVOD;
  std::string IMISE;
  int32_t PROC_SOUS = 0;
  std::string DR_KVAL;
  int32_t BON_R = 0;
  double Vi = 0;
  int32_t METODA_ZJISTENI_PRIRUSTU = 0;
  int32_t DR_CBP = 0;
  double PLOCHA_DREVINY = 0;
  int32_t POC_JEHL = 0;
  std::string ZPZADZAS;
  std::string DR_STAV_ZPRAC;
  int32_t DR_TV = 0;
  int32_t N_ProcentoTV = 0;
  int32_t N_ObjemHaTV = 0;
  std::string ZpZadTV;
  std::string TV_STAV_ZPRAC;
  int32_t DR_TO = 0;
  std::string ZpZadTO;
  std::string TO_STAV_ZPRAC;
  int32_t DR_TVYB = 0;
  std::string ZDR_REP;
  int32_t GEN_PUVOD = 0;
  std::string GEN_PUVOD_OBLAST;
  int32_t RS_KLON = 0;
  int32_t HK = 0;
  int32_t Volny = 0;
  bool JedinaProTO_P = false;
  bool JedinaProTV_P = false;

 private:
  // A warning a getter gives goes to the protocol once per row: reading
  // happens on every grid repaint and condition evaluation.
  enum Told : uint8_t { kToldCBP = 1, kToldKontrolniHA = 2, kToldKontrolniCEL = 4 };
  void TellOnce(Told which, const std::string& text);
  // The storey's values the row's computations read (0 without a storey).
  struct StoreyValues {
    int32_t VEK = 0, ZAKM = 0, OBMYTI = 0, HS = 0;
    double ETAZ_PP = 0, ETAZ_PS = 0, TV_P = 0, TO_P = 0;
    std::string LT;      // the stand group's forest type
    double Plocha = 0;   // the stand group's area
  };
  StoreyValues Storey();

  std::string drZkr_;
  ElementRef<TPoskozeniMN> poskozeni_;
  ElementRef<TPoskozeniMN> smazanyPoskozeni_;
  uint8_t told_ = 0;
};

class TZalesneni : public TLesniPrvek {
  SULKA_CLASS(TZalesneni, TLesniPrvek)
 public:
  TZalesneni() = default;
  const std::string& GetZAL_DR() const { return zalDr_; }
  void SetZAL_DR(const std::string& value);
  std::string GetCeleOznaceni();
  TEtaz* GetOwnerEtaz();

  // afforestation.cpp
  std::string GetZAL_DRText() const;
  std::string GetZAL_P_st() const;
  void SetZAL_P_st(const std::string& text);
  bool GetJehlicnaty() const;
  bool GetZAL_DRvPoradku();
  std::string GetZAL_DR_zkratka_nebo_nazev_nemecky();
  bool GetZAL_DRjeMelioracni();

  std::string ZAL_DRUH;
  double ZAL_P = 0;
  int32_t ZAL_DR_P = 0;
  int32_t ZpZadZal = 0;

 private:
  std::string zalDr_;
};

class TPoskozeni : public TLesniPrvek {
  SULKA_CLASS(TPoskozeni, TLesniPrvek)
 public:
  TPoskozeni() = default;
  int32_t GetPOSKOZ_D() const { return key_; }
  void SetPOSKOZ_D(int32_t value);
  std::string GetCeleOznaceni();
  TDrevina* GetOwnerDrevina();

  // afforestation.cpp
  std::string GetPOSKOZ_D_nazev();
  std::string GetPOSKOZ_Slovne();
  std::string GetPOSKOZ_ciselne() const;
  int32_t GetPOSKOZ_R10() const;
  // The degree in tens of percent; one whose percent the damage table
  // cannot hold (kMaxPOSKOZ_R) is refused with an exception.
  void SetPOSKOZ_R10(int32_t value);
  std::string GetPOSKOZ_D_xml() const;
  void SetPOSKOZ_D_xml(const std::string& text);
  std::string GetPOSKOZ_R_xml() const;
  void SetPOSKOZ_R_xml(const std::string& text);

  // The largest degree in percent the damage table's column holds.
  static constexpr int32_t kMaxPOSKOZ_R = 32767;
  int32_t POSKOZ_R = 0;
  int32_t POSKOZ_ST = 0;

 private:
  int32_t key_ = 0;
};

// --- the stand's lists ---------------------------------------------------------------

class TKategorie1 : public TLesniPrvek {
  SULKA_CLASS(TKategorie1, TLesniPrvek)
 public:
  TKategorie1() = default;
  TPorost* GetOwnerPorost();
  int32_t GetKAT_SPEC();
  std::string GetCeleOznaceni();
  std::string KATEGORIE;
};

class TZvlSt : public TLesniPrvek {
  SULKA_CLASS(TZvlSt, TLesniPrvek)
 public:
  TZvlSt() = default;
  TPorost* GetOwnerPorost();
  const std::string& GetZVL_STATUT() const { return zvlStatut_; }
  void SetZVL_STATUT(const std::string& value);
  std::string GetCeleOznaceni();
  // The code's number; the statuses that sort first give it minus 50.
  int32_t GetCisloZvlStInduktDopredu();
  std::string GetZVL_STATUT_P();
  // Empty when an element before it gives the same export code.
  std::string GetZVL_STATUT_XML();
  std::string GetZVL_STATUT_nazev();
  std::string GetZVL_STATUT_nazevZkr();
  bool Z_Porostu = false;

 private:
  std::string zvlStatut_;
};

class TOrg_Uroven : public TLesniPrvek {
  SULKA_CLASS(TOrg_Uroven, TLesniPrvek)
 public:
  TOrg_Uroven() = default;
  TPorost* OwnerPorost();
  std::string GetCeleOznaceni();
  int32_t ORG_UROVEN = 0;
};

// --- multi-valued numbers -----------------------------------------------------------

class TNasobny_LongInt : public TObecnyLesniPrvek {
  SULKA_CLASS(TNasobny_LongInt, TObecnyLesniPrvek)
 public:
  TNasobny_LongInt() = default;
  int32_t GetCISLO_LongInt() const { return cislo_; }
  void SetCISLO_LongInt(int32_t value);
  // The code as the list's text gave it: site codes are texts ("CZ0614134")
  // whose number serves the look-ups only. Setting the number drops it.
  std::string GetText() const;
  void KeepText(std::string_view text);

 private:
  int32_t cislo_ = 0;
  std::string text_;  // empty: the number's decimal text
};

class TNasobny_Vlastnik : public TObecnyLesniPrvek {
  SULKA_CLASS(TNasobny_Vlastnik, TObecnyLesniPrvek)
 public:
  TNasobny_Vlastnik() = default;
  int32_t GetCISLO_TEL() const { return cislo_; }
  void SetCISLO_TEL(int32_t value);
  // The owner number as the list's text gave it ("1234/5"); setting the
  // number drops it.
  std::string GetText() const;
  void KeepText(std::string_view text);

 private:
  int32_t cislo_ = 0;
  std::string text_;  // empty: the number's decimal text
};

// --- the registered subclasses that add nothing --------------------------------------

class TLHCMoje : public TLHC {
  SULKA_CLASS(TLHCMoje, TLHC)
 public:
  TLHCMoje() = default;
};
class TOddeleniMoje : public TOddeleni {
  SULKA_CLASS(TOddeleniMoje, TOddeleni)
 public:
  TOddeleniMoje() = default;
};
class TDilecMoje : public TDilec {
  SULKA_CLASS(TDilecMoje, TDilec)
 public:
  TDilecMoje() = default;
};
class TPorostMoje : public TPorost {
  SULKA_CLASS(TPorostMoje, TPorost)
 public:
  TPorostMoje() = default;
};
class TPorostniSkupinaMoje : public TPorostniSkupina {
  SULKA_CLASS(TPorostniSkupinaMoje, TPorostniSkupina)
 public:
  TPorostniSkupinaMoje() = default;
};

// --- the collections ---------------------------------------------------------------------

#define SULKA_RECORD_COLLECTION(Cls, Element)                 \
  class Cls : public TLesniMnozina {                          \
    SULKA_CLASS(Cls, TLesniMnozina)                           \
   public:                                                    \
    Cls();                                                    \
    Element* GetAktualni() const;                             \
  };

SULKA_RECORD_COLLECTION(TOddeleniMN, TOddeleni)
SULKA_RECORD_COLLECTION(TDilecMN, TDilec)
// Stand keys: GetFreePOR (repairs.cpp) answers the first letter from "a" on
// that no stand uses.
class TPorostMN : public TLesniMnozina {
  SULKA_CLASS(TPorostMN, TLesniMnozina)
 public:
  TPorostMN();
  TPorost* GetAktualni() const;
  std::string GetFreePOR() const;
};
SULKA_RECORD_COLLECTION(TBezlesiMN, TBezlesi)
SULKA_RECORD_COLLECTION(TJinyPozemekMN, TJinyPozemek)
SULKA_RECORD_COLLECTION(TOstatniMN, TOstatni)
SULKA_RECORD_COLLECTION(TPoskozeniMN, TPoskozeni)
#undef SULKA_RECORD_COLLECTION

// A stand's categories; the first is the main category.
class TKategorie1MN : public TLesniMnozina {
  SULKA_CLASS(TKategorie1MN, TLesniMnozina)
 public:
  TKategorie1MN();
  TKategorie1* GetAktualni() const;
  std::string GetKategorieVcetnePrekryvu() const;
  std::string GetKategorieVcetnePrekryvuSMezerama() const;
  void SetNovaKategorieVcetnePrekryvu(const std::string& value);
  void SetNovaKategorieVcetnePrekryvuSCarkama(const std::string& value);
  int32_t GetKATEGORIEint();

 private:
  void Rebuild(const std::string& value, std::string_view separator);
};

// A stand's special statuses.
class TZvlStMN : public TLesniMnozina {
  SULKA_CLASS(TZvlStMN, TLesniMnozina)
 public:
  TZvlStMN();
  TZvlSt* GetAktualni() const;
  std::string GetZvlStVcetnePrekryvu() const;
  void SetNovaZvlStVcetnePrekryvu(const std::string& value);
  void SetNovaZvlStVcetnePrekryvuSCarkama(const std::string& value);
  void SetZvlStVcetnePrekryvuBezMazani(const std::string& value);
  // Sorts by CisloZvlStInduktDopredu when out of order; the first element
  // becomes current.
  void SortByCisloZvlSt();

 private:
  void Rebuild(const std::string& value, std::string_view separator);
};

// Multi-valued numbers: values in order of insertion, each at most once
// when added by AddCislo.
class TNasobny_LongIntMN : public TLesniMnozina {
  SULKA_CLASS(TNasobny_LongIntMN, TLesniMnozina)
 public:
  TNasobny_LongIntMN();
  TNasobny_LongInt* GetAktualni() const;
  void AddCislo(const std::string& text);
  std::string GetTextDolar() const;
  std::string GetTextLom() const;
  void SetTextDolar(const std::string& text);
  void SetTextLom(const std::string& text);
  bool HasValue(int32_t value) const;
  std::vector<int32_t> Values() const;

 private:
  void SetText(const std::string& text, std::string_view separator);
  std::string JoinTexts(std::string_view separator) const;
};

class TNasobny_VlastnikMN : public TLesniMnozina {
  SULKA_CLASS(TNasobny_VlastnikMN, TLesniMnozina)
 public:
  TNasobny_VlastnikMN();
  TNasobny_Vlastnik* GetAktualni() const;
  void AddCislo(const std::string& text);
  std::string GetTextDolar() const;
  std::string GetTextLom() const;
  void SetTextDolar(const std::string& text);
  void SetTextLom(const std::string& text);

 private:
  void SetText(const std::string& text, std::string_view separator);
  std::string JoinTexts(std::string_view separator) const;
};
// The species rows of a storey; the sums read the rows' published volumes,
// so they follow the under-bark switch.
class TDrevinaMN : public TLesniMnozina {
  SULKA_CLASS(TDrevinaMN, TLesniMnozina)
 public:
  TDrevinaMN();
  TDrevina* GetAktualni() const;
  int32_t GetTV_jehlicnata() const { return SumTezby(true, true); }
  int32_t GetTO_jehlicnata() const { return SumTezby(false, true); }
  int32_t GetTV_listnata() const { return SumTezby(true, false); }
  int32_t GetTO_listnata() const { return SumTezby(false, false); }
  // Species areas from the storey's partial area and the shares, adding up
  // to the partial area (storeyrecompute.cpp).
  void ComputePLOCHA_DREVINY();
  // Whether every species holds the area ComputePLOCHA_DREVINY would give it.
  bool HoldsComputedPLOCHA_DREVINY() const;

 private:
  // The areas ComputePLOCHA_DREVINY gives, in the order of the species.
  std::vector<std::pair<TDrevina*, double>> ComputedPLOCHA_DREVINY() const;
  int32_t SumTezby(bool thinning, bool conifer) const;
};

// The afforestation rows of a storey (afforestation.cpp).
class TZalesneniMN : public TLesniMnozina {
  SULKA_CLASS(TZalesneniMN, TLesniMnozina)
 public:
  TZalesneniMN();
  TZalesneni* GetAktualni() const;
  double GetPlochaZalesneni() const;
  // Spreads the area over the rows by their shares.
  void SetPlochaZalesneni(double area);
  int32_t GetProcentoZalesneni() const;
  double GetPl_Jehlicnata() const { return SumArea(true); }
  double GetPl_Listnata() const { return SumArea(false); }
  // Shares from areas (files that give areas only).
  void ComputeZAL_DR_P();

 private:
  double SumArea(bool conifer) const;
};

// The key range over TB_Mel_Drev's management-set numbers that takes every
// set number there is (they go up to 9999; -1 and 0 stand for none).
inline constexpr int32_t kMelDrevHsFirst = -10000;
inline constexpr int32_t kMelDrevHsLast = 10000;

// Storey keys are normalised designations.
class TEtazMN : public TLesniMnozina {
  SULKA_CLASS(TEtazMN, TLesniMnozina)
 public:
  TEtazMN();
  TEtaz* GetAktualni() const;
  void SetJmenoAktualnihoPrvku(const std::string& key) override;
  void SetNovyPrvek(const std::string& key) override;
};

// Stand-group keys are normalised designation lists.
class TPorostniSkupinaMN : public TLesniMnozina {
  SULKA_CLASS(TPorostniSkupinaMN, TLesniMnozina)
 public:
  TPorostniSkupinaMN();
  TPorostniSkupina* GetAktualni() const;
  void SetJmenoAktualnihoPrvku(const std::string& key) override;
  void SetNovyPrvek(const std::string& key) override;
};

// A stand may hold the same organisation level twice: a new element is
// always added.
class TOrg_UrovenMN : public TLesniMnozina {
  SULKA_CLASS(TOrg_UrovenMN, TLesniMnozina)
 public:
  TOrg_UrovenMN();
  TOrg_Uroven* GetAktualni() const;
  void SetNovyPrvek(const std::string& key) override;
};

void RegisterRecordModule();

}  // namespace sulka
