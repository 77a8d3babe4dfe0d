#pragma once
// What a transfer from the forest map into the inventory tables is asked to
// carry (the requested items, kept in the INI section "nactKont" of the
// transfer settings file), the stand-group errors a transfer finds and
// their export to a Paradox table, the links of compartments, stands and
// stand groups to the map blocks that hold them, the administrative
// decision rows, and the comma list of the distinct names of a list.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "forestdata/codelists/base/lesniprvek.h"

namespace sulka {

class Table;

// One requested transfer item; a name reads source, "do", target (PSK stand
// groups, BZL unstocked land, JP other land, OST remaining areas). The
// numbers are those of the stored set's bits: never renumber.
enum class SPozadovaneNacteniZQaru : uint8_t {
  PLOCHAdoPlocha0PSK, VYMERAdoVymeraPSK, PLOCHAdoPlocha0BZL, VYMERAdoVymeraBZL, PLOCHAdoPlocha0JP,
  VYMERAdoVymeraJP, PLOCHAdoPlocha0OST, VYMERAdoVymeraOST, MAJ_KODdoMAJ_KOD, MAJ_DRUHdoMAJ_DRUH,
  KVAL_PdoPSK_KVAL_Vypocet, KVAL_PdoBZL_KVAL_Vypocet, KVAL_PdoJP_KVAL_Vypocet, KVAL_PdoOST_KVAL_Vypocet,
  KU_KODdoKU_KODPSK, KU_KODdoORPzKU6PSK, SK_PARCdoSKUPPARCPSK, KATPAR_KODdoPOT_VLASTPSK, KU_KODdoKU_KODBZL,
  KU_KODdoORPzKU6BZL, SK_PARCdoSKUPPARCBZL, KATPAR_KODdoPOT_VLASTBZL, KU_KODdoKU_KODJP, KU_KODdoORPzKU6JP,
  SK_PARCdoSKUPPARCJP, KATPAR_KODdoPOT_VLASTJP, KU_KODdoKU_KODOST, KU_KODdoORPzKU6OST, SK_PARCdoSKUPPARCOST,
  KATPAR_KODdoPOT_VLASTOST, ZVL_STATUTdoZvlStVcetnePrekryvu, KATSdoKategorieVcetnePrekryvu, KATSdoTB_PorKtg,
  ZVL_STATUTdoTB_PorZvl, LTdoLTPsk, LTdoLTBzlJPOst, SLTDoSLTPsk, SLTDoSLTBzlJPOst, LES_OBLDoLES_OBL,
  LO_CASTDoLES_PODOBL, DalsiLTdoPSK_TEXT, PocetCastiDoPocetCasti, PocetCastiDoPSK_TEXT, LVSdoLVSPSK,
  LVSdoLVSBzlJPOst, LVdoCislo_Tel, DoplnBezlJinOSTKdyzNeni, SmazADoplnBezlJinOST, BLABLABLAdoBZL_DRUH,
  LS_KODDoOrgUr, KULTURAdoDRUH_POZJP, KULTURAdoDRUH_POZOST, PAS_OHRdoPAS_OHR,
};
inline constexpr int kPocetPozadovanychNacteni = 53;

// The INI key of an item (the spelling written; keys are read without
// regard to case).
std::string_view PozadovaneNacteniKey(SPozadovaneNacteniZQaru item);
// The item of a key, case ignored; false when no item has it.
bool PozadovaneNacteniFromKey(std::string_view key, SPozadovaneNacteniZQaru& item);

// A set of items: item n is bit n mod 8 of byte n div 8.
class TPozadovaneNacteni {
 public:
  bool Contains(SPozadovaneNacteniZQaru item) const;
  void Include(SPozadovaneNacteniZQaru item);
  void Exclude(SPozadovaneNacteniZQaru item);
  void Clear() { bytes_.fill(0); }
  bool Empty() const;
  const std::array<uint8_t, 7>& Bytes() const { return bytes_; }
  bool operator==(const TPozadovaneNacteni&) const = default;

 private:
  std::array<uint8_t, 7> bytes_{};
};

// The set of the running program, empty at start.
TPozadovaneNacteni& PozadovaneNacteni();

// Writes every item of the set as "ANO" or "NE" into the section, in the
// order of the entries of a new file. Raises Exception when the file
// cannot be written (the file then stays as it was).
void SavePozadovaneNacteni(std::string_view iniPath, const TPozadovaneNacteni& set);
void SavePozadovaneNacteni(std::string_view iniPath);
// The set stored in the section: an item belongs when its value is exactly
// "ANO"; a missing file, section or key and any other value leave it out.
TPozadovaneNacteni ReadPozadovaneNacteni(std::string_view iniPath);
// Replaces the program's set by the stored one.
void LoadPozadovaneNacteni(std::string_view iniPath);

// --- stand-group errors -----------------------------------------------------

class TOznaceniPorSkupiny : public TOwnerEntity {
  SULKA_CLASS(TOznaceniPorSkupiny, TOwnerEntity)
 public:
  TOznaceniPorSkupiny() = default;
  int32_t Odd = 0;
  std::string Dil, Por, Psk;
};

class TOznaceniPorSkupinyHlaskaChyby : public TOznaceniPorSkupiny {
  SULKA_CLASS(TOznaceniPorSkupinyHlaskaChyby, TOznaceniPorSkupiny)
 public:
  TOznaceniPorSkupinyHlaskaChyby() = default;
  int32_t cisloChyby = 0;
  std::string HlaskaChyby;
};

class TOznaceniPorSkupinyHlaskaChybyMN : public TLesniMnozina {
  SULKA_CLASS(TOznaceniPorSkupinyHlaskaChybyMN, TLesniMnozina)
 public:
  TOznaceniPorSkupinyHlaskaChybyMN();
  // The rows of the error table: an existing table is emptied and keeps its
  // columns, a missing one is created (its folder too). One row per error
  // in collection order. An error text longer than its column (80
  // characters) is cut there rather than failing the whole export.
  // Database errors reach the caller.
  void SaveToTable(Table& table) const;
};

// --- map-block links ----------------------------------------------------------

// A compartment, sub-compartment, stand or stand group with the folders of
// the map block that holds it.
class TOddDilPorSkABlokMapy : public TObecnyLesniPrvek {
  SULKA_CLASS(TOddDilPorSkABlokMapy, TObecnyLesniPrvek)
 public:
  TOddDilPorSkABlokMapy() = default;
  int32_t SOdd = 0;
  std::string SDil, SPor, SPsk, SDirMavelu, SDirFnru;
};

class TOddDilPorSkABlokMapyMN : public TLesniMnozina {
  SULKA_CLASS(TOddDilPorSkABlokMapyMN, TLesniMnozina)
 public:
  TOddDilPorSkABlokMapyMN();
};

// --- decisions ----------------------------------------------------------------

class TRadekRozhodnuti : public TObecnyLesniPrvek {
  SULKA_CLASS(TRadekRozhodnuti, TObecnyLesniPrvek)
 public:
  TRadekRozhodnuti() = default;
  // "S" while empty.
  std::string GetDruhRozh() const { return DruhRozh.empty() ? std::string("S") : DruhRozh; }
  void SetDruhRozh(const std::string& v) { DruhRozh = v; }
  // The description ("POPIS") of the decision type of the plan-setting
  // holder whose unique type is this row's: "*0" for no types, "*" for no
  // match, "nil" without a holder.
  std::string GetTypRozh_nazev();
  // Kind then type number, without blanks.
  std::string GetJedinecnyTyp() const;
  // The compartment padded on the left to 4 characters with blanks (with
  // "-"), then sub-compartment, stand and stand group.
  std::string GetOddDilPorPsk() const;
  std::string GetOddDilPorPskMinus() const;

  int32_t ODD = 0;
  std::string DIL, POR, PSK, MAJ_KOD;
  int32_t MAJ_DRUH = 0;
  std::string CisJedn;
  int32_t TypRozh = 0;
  std::string Vec, Zadatel, Datum_Podani, Datum_vydani, Datum_Doruceni, Datum_Odvolani,
      Datum_Vyrizeni_Odvolani, Datum_Pravni_moc, Platnost_OD, Platnost_DO, Poznamka;

 private:
  std::string DruhRozh;
};

class TRadekRozhodnutiMN : public TLesniMnozina {
  SULKA_CLASS(TRadekRozhodnutiMN, TLesniMnozina)
 public:
  TRadekRozhodnutiMN();
};

// The distinct names of the list's children in order, comma-separated; an
// empty text for an empty or nil list.
std::string DistinctNamesList(const TEntity* list);

void RegisterTransferModule();

}  // namespace sulka
