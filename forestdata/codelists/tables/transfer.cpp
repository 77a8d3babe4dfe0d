/*
 * Keeps a set of import choices as bits and stores them as ANO/NE entries of an INI section, and
 * defines the element classes for stand-group errors, map-block links and decisions. Each choice
 * is known by its number, which picks its key in kKeys and its bit in the set, while kWriteOrder
 * alone sets the order in the file. The error list writes its children to a table, and a decision
 * row derives its labels and type name from its stored fields when asked. RegisterTransferModule
 * registers the classes.
 */
#include "forestdata/codelists/tables/transfer.h"

#include <filesystem>
#include <system_error>

#include "core/base/numtext.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/files/inifile.h"
#include "forestdata/codelists/tables/ownerrows.h"
#include "forestdata/codelists/tables/plansets.h"
#include "forestdata/codelists/util/routines.h"
#include "tables/field.h"
#include "tables/fielddefs.h"
#include "tables/table.h"

namespace sulka {

namespace {

constexpr std::string_view kSection = "nactKont";

// The position of a key is the numeric value of its SPozadovaneNacteniZQaru item, so the two
// orders must change together. The texts are what stands in the files: a renamed key is no longer
// found in older files and its item then reads as off.
constexpr std::array<std::string_view, kPocetPozadovanychNacteni> kKeys = {
    "PLOCHAdoPlocha0PSK", "VYMERAdoVymeraPSK", "PLOCHAdoPlocha0BZL", "VYMERAdoVymeraBZL",
    "PLOCHAdoPlocha0JP", "VYMERAdoVymeraJP", "PLOCHAdoPlocha0OST", "VYMERAdoVymeraOST",
    "MAJ_KODdoMAJ_KOD", "MAJ_DRUHdoMAJ_DRUH", "KVAL_PdoPSK_KVAL_Vypocet", "KVAL_PdoBZL_KVAL_Vypocet",
    "KVAL_PdoJP_KVAL_Vypocet", "KVAL_PdoOST_KVAL_Vypocet", "KU_KODdoKU_KODPSK", "KU_KODdoORPzKU6PSK",
    "SK_PARCdoSKUPPARCPSK", "KATPAR_KODdoPOT_VLASTPSK", "KU_KODdoKU_KODBZL", "KU_KODdoORPzKU6BZL",
    "SK_PARCdoSKUPPARCBZL", "KATPAR_KODdoPOT_VLASTBZL", "KU_KODdoKU_KODJP", "KU_KODdoORPzKU6JP",
    "SK_PARCdoSKUPPARCJP", "KATPAR_KODdoPOT_VLASTJP", "KU_KODdoKU_KODOST", "KU_KODdoORPzKU6OST",
    "SK_PARCdoSKUPPARCOST", "KATPAR_KODdoPOT_VLASTOST", "ZVL_STATUTdoZvlStVcetnePrekryvu",
    "KATSdoKategorieVcetnePrekryvu", "KATSdoTB_PorKtg", "ZVL_STATUTdoTB_PorZvl", "LTdoLTPsk",
    "LTdoLTBzlJPOst", "SLTDoSLTPsk", "SLTDoSLTBzlJPOst", "LES_OBLDoLES_OBL", "LO_CASTDoLES_PODOBL",
    "DalsiLTdoPSK_TEXT", "PocetCastiDoPocetCasti", "PocetCastiDoPSK_TEXT", "LVSdoLVSPSK", "LVSdoLVSBzlJPOst",
    "LVdoCislo_Tel", "DoplnBezlJinOSTKdyzNeni", "SmazADoplnBezlJinOST", "BLABLABLAdoBZL_DRUH",
    "LS_KODDoOrgUr", "KULTURAdoDRUH_POZJP", "KULTURAdoDRUH_POZOST", "PAS_OHRdoPAS_OHR",
};

// The order of the entries in a new file: items added later were written
// after the ones a file already had, so older files keep their look.
constexpr std::array<uint8_t, kPocetPozadovanychNacteni> kWriteOrder = {
    0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  49, 52, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24,
    25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 36, 35, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 50, 51,
};

SPozadovaneNacteniZQaru Item(uint8_t n) { return static_cast<SPozadovaneNacteniZQaru>(n); }

// Only a to z are folded, so the result does not depend on the locale.
bool SameAsciiNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

// At most n characters of a UTF-8 text.
std::string FirstCharacters(const std::string& text, size_t n) {
  size_t chars = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    // Bytes of the form 10xxxxxx continue a character and are not counted, so the cut falls before
    // a lead byte and never splits a character. With "Žák" and n = 2 the cut comes at byte 4 and
    // leaves "Žá".
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
    if (chars == n) return text.substr(0, i);
    ++chars;
  }
  return text;
}

}  // namespace

// An item outside the table makes at() throw std::out_of_range.
std::string_view PozadovaneNacteniKey(SPozadovaneNacteniZQaru item) { return kKeys.at(static_cast<size_t>(item)); }

// Leaves item as it was when no key matches, so the caller must look at the result first.
bool PozadovaneNacteniFromKey(std::string_view key, SPozadovaneNacteniZQaru& item) {
  for (size_t n = 0; n < kKeys.size(); ++n)
    if (SameAsciiNoCase(kKeys[n], key)) {
      item = Item(static_cast<uint8_t>(n));
      return true;
    }
  return false;
}

bool TPozadovaneNacteni::Contains(SPozadovaneNacteniZQaru item) const {
  const auto n = static_cast<unsigned>(item);
  // Item 49 is bit 1 of byte 6 (49 / 8 = 6, 49 % 8 = 1). The range test comes first and keeps a
  // value outside the enumeration from reading past the array.
  return n < kPocetPozadovanychNacteni && (bytes_[n / 8] >> (n % 8) & 1) != 0;
}

void TPozadovaneNacteni::Include(SPozadovaneNacteniZQaru item) {
  const auto n = static_cast<unsigned>(item);
  // The shift binds tighter than the "or", so only the item's own bit is set. A number out of
  // range is ignored without an error.
  if (n < kPocetPozadovanychNacteni) bytes_[n / 8] = static_cast<uint8_t>(bytes_[n / 8] | 1u << (n % 8));
}

void TPozadovaneNacteni::Exclude(SPozadovaneNacteniZQaru item) {
  const auto n = static_cast<unsigned>(item);
  // The inverted mask is wider than a byte; the cast keeps its low eight bits, which clear one bit
  // and leave the other seven.
  if (n < kPocetPozadovanychNacteni) bytes_[n / 8] = static_cast<uint8_t>(bytes_[n / 8] & ~(1u << (n % 8)));
}

// Whole bytes can be tested because Include never sets the spare bits after the last item.
bool TPozadovaneNacteni::Empty() const {
  for (uint8_t b : bytes_)
    if (b) return false;
  return true;
}

// The one set shared by the whole program, made at the first call. The save without a set argument
// and LoadPozadovaneNacteni work on it.
TPozadovaneNacteni& PozadovaneNacteni() {
  static TPozadovaneNacteni set;
  return set;
}

void SavePozadovaneNacteni(std::string_view iniPath, const TPozadovaneNacteni& set) {
  IniFile ini(iniPath);
  // Writes the items that are off as well, so the section names every item. The order differs from
  // the numbers in places: item 36 goes before 35, and 49 and 52 follow 9.
  for (uint8_t n : kWriteOrder) ini.WriteString(kSection, kKeys[n], set.Contains(Item(n)) ? "ANO" : "NE");
  ini.Save();
}

void SavePozadovaneNacteni(std::string_view iniPath) { SavePozadovaneNacteni(iniPath, PozadovaneNacteni()); }

TPozadovaneNacteni ReadPozadovaneNacteni(std::string_view iniPath) {
  TPozadovaneNacteni set;
  const IniFile ini(iniPath);
  for (uint8_t n : kWriteOrder)
    if (ini.ReadString(kSection, kKeys[n], "NE") == "ANO") set.Include(Item(n));
  return set;
}

// Replaces the shared set as a whole: choices made earlier in the program are lost, not merged.
void LoadPozadovaneNacteni(std::string_view iniPath) { PozadovaneNacteni() = ReadPozadovaneNacteni(iniPath); }

// --- stand-group errors -----------------------------------------------------

SULKA_DEFINE_CLASS(TOznaceniPorSkupiny, "Ciselnik") {
  using C = TOznaceniPorSkupiny;
  b.Integer<&C::Odd, &C::Odd>("Odd");
  b.String<&C::Dil, &C::Dil>("Dil");
  b.String<&C::Por, &C::Por>("Por");
  b.String<&C::Psk, &C::Psk>("Psk");
}

SULKA_DEFINE_CLASS(TOznaceniPorSkupinyHlaskaChyby, "Ciselnik") {
  using C = TOznaceniPorSkupinyHlaskaChyby;
  b.Integer<&C::cisloChyby, &C::cisloChyby>("cisloChyby");
  b.String<&C::HlaskaChyby, &C::HlaskaChyby>("HlaskaChyby");
}

SULKA_DEFINE_CLASS(TOznaceniPorSkupinyHlaskaChybyMN, "Ciselnik") {}

TOznaceniPorSkupinyHlaskaChybyMN::TOznaceniPorSkupinyHlaskaChybyMN() {
  // The same class that SaveToTable looks for among the children.
  TridaPrvku = &TOznaceniPorSkupinyHlaskaChyby::StaticClass();
  PredponaName = "HlChyPSK";
}

// Replaces the table's contents with one record for each error row among the children and leaves
// the table open. Earlier records are gone even when the list is empty.
void TOznaceniPorSkupinyHlaskaChybyMN::SaveToTable(Table& table) const {
  constexpr int kTextChyb = 80;
  if (table.Exists()) {
    // An existing table keeps its own structure, so it must already have the six columns written
    // below.
    table.EmptyTable();
  } else {
    // A bare file name has an empty parent path, and then no folder is made.
    const std::filesystem::path folder = std::filesystem::path(table.FilePath()).parent_path();
    std::error_code ec;
    // A folder that cannot be made shows as the creation's own error.
    if (!folder.empty()) std::filesystem::create_directories(folder, ec);
    FieldDefs defs;
    defs.push_back({"ODDELENI", FieldType::Integer, 0});
    defs.push_back({"DILEC", FieldType::String, 2});
    defs.push_back({"POROST", FieldType::String, 2});
    defs.push_back({"SKUPINA", FieldType::String, 20});
    defs.push_back({"CislChyb", FieldType::Integer, 0});
    defs.push_back({"TextChyb", FieldType::String, kTextChyb});
    table.CreateTable(defs);
    table.Open();
  }
  // Covers an existing table that is still closed; a new one was opened above.
  if (!table.Active()) table.Open();
  for (TElement* e : Children()) {
    const auto* row = e ? e->As<TOznaceniPorSkupinyHlaskaChyby>() : nullptr;
    // Children of other classes are passed over and give no record.
    if (!row) continue;
    table.Append();
    table.FieldByName("ODDELENI").SetAsInteger(row->Odd);
    table.FieldByName("DILEC").SetAsString(row->Dil);
    table.FieldByName("POROST").SetAsString(row->Por);
    table.FieldByName("SKUPINA").SetAsString(row->Psk);
    table.FieldByName("CislChyb").SetAsInteger(row->cisloChyby);
    // The text is cut by characters, not bytes, to the width the column is created with.
    table.FieldByName("TextChyb").SetAsString(FirstCharacters(row->HlaskaChyby, kTextChyb));
    table.Post();
  }
}

// --- map-block links ----------------------------------------------------------

SULKA_DEFINE_CLASS(TOddDilPorSkABlokMapy, "Ciselnik") {
  using C = TOddDilPorSkABlokMapy;
  b.Integer<&C::SOdd, &C::SOdd>("SOdd");
  b.String<&C::SDil, &C::SDil>("SDil");
  b.String<&C::SPor, &C::SPor>("SPor");
  b.String<&C::SPsk, &C::SPsk>("SPsk");
  b.String<&C::SDirMavelu, &C::SDirMavelu>("SDirMavelu");
  b.String<&C::SDirFnru, &C::SDirFnru>("SDirFnru");
}

SULKA_DEFINE_CLASS(TOddDilPorSkABlokMapyMN, "Ciselnik") {}

TOddDilPorSkABlokMapyMN::TOddDilPorSkABlokMapyMN() {
  TridaPrvku = &TOddDilPorSkABlokMapy::StaticClass();
  PredponaName = "OddSkBlMap";
}

// --- decisions ----------------------------------------------------------------

// The stored fields first, in the order object files keep them; the
// derived ones are not stored.
SULKA_DEFINE_CLASS(TRadekRozhodnuti, "Ciselnik") {
  using C = TRadekRozhodnuti;
  b.Integer<&C::ODD, &C::ODD>("ODD");
  b.String<&C::DIL, &C::DIL>("DIL");
  b.String<&C::POR, &C::POR>("POR");
  b.String<&C::PSK, &C::PSK>("PSK");
  b.String<&C::MAJ_KOD, &C::MAJ_KOD>("MAJ_KOD");
  b.Integer<&C::MAJ_DRUH, &C::MAJ_DRUH>("MAJ_DRUH");
  b.String<&C::CisJedn, &C::CisJedn>("CisJedn");
  b.Integer<&C::TypRozh, &C::TypRozh>("TypRozh");
  b.String<&C::GetDruhRozh, &C::SetDruhRozh>("DruhRozh");
  b.String<&C::Vec, &C::Vec>("Vec");
  b.String<&C::GetTypRozh_nazev>("TypRozh_nazev");
  b.String<&C::Zadatel, &C::Zadatel>("Zadatel");
  b.String<&C::Datum_Podani, &C::Datum_Podani>("Datum_Podani");
  b.String<&C::Datum_vydani, &C::Datum_vydani>("Datum_vydani");
  b.String<&C::Datum_Doruceni, &C::Datum_Doruceni>("Datum_Doruceni");
  b.String<&C::Datum_Odvolani, &C::Datum_Odvolani>("Datum_Odvolani");
  b.String<&C::Datum_Vyrizeni_Odvolani, &C::Datum_Vyrizeni_Odvolani>("Datum_Vyrizeni_Odvolani");
  b.String<&C::Datum_Pravni_moc, &C::Datum_Pravni_moc>("Datum_Pravni_moc");
  b.String<&C::Platnost_OD, &C::Platnost_OD>("Platnost_OD");
  b.String<&C::Platnost_DO, &C::Platnost_DO>("Platnost_DO");
  b.String<&C::Poznamka, &C::Poznamka>("Poznamka");
  b.String<&C::GetOddDilPorPsk>("OddDilPorPsk");
  b.String<&C::GetOddDilPorPskMinus>("OddDilPorPskMinus");
  b.String<&C::GetJedinecnyTyp>("JedinecnyTyp");
}

// Looks up the POPIS of the type whose JedinecnyTyp equals this row's. The answer is "nil" when
// the row has no holder, and "*0" when the holder is no TCiselFenra or has no list of types.
std::string TRadekRozhodnuti::GetTypRozh_nazev() {
  TOwnerEntity* holder = GetCiselFenraOwnEnt();
  if (!holder) return "nil";
  const auto* fenra = holder->As<TCiselFenra>();
  const TTypRozhodnutiMN* types = fenra ? fenra->TypRozhodnutiMN.get() : nullptr;
  // A holder without its list of types knows no type, as an empty list.
  if (!types) return "*0";
  return types->LookupPropertyValue("JedinecnyTyp", GetJedinecnyTyp(), "POPIS");
}

// The key that GetTypRozh_nazev searches by: DruhRozh "A" with TypRozh 3 gives "A3". A change of
// its form must be made in the list of types too.
std::string TRadekRozhodnuti::GetJedinecnyTyp() const { return RemoveBlanks(GetDruhRozh() + IntToStr(TypRozh)); }

// ODD is filled to four places so that labels line up and sort by number: ODD 12, DIL "A", POR "a"
// and PSK "3" give "12Aa3" after two blanks.
std::string TRadekRozhodnuti::GetOddDilPorPsk() const { return PadLeft(IntToStr(ODD), 4, U' ') + DIL + POR + PSK; }

std::string TRadekRozhodnuti::GetOddDilPorPskMinus() const {
  // The same label with visible filling: the example above becomes "--12Aa3".
  return PadLeft(IntToStr(ODD), 4, U'-') + DIL + POR + PSK;
}

SULKA_DEFINE_CLASS(TRadekRozhodnutiMN, "Ciselnik") {}

TRadekRozhodnutiMN::TRadekRozhodnutiMN() {
  TridaPrvku = &TRadekRozhodnuti::StaticClass();
  PredponaName = "R_ROZHOD";
}

// Joins the children's names with commas, each name once, in the order of first appearance. Names
// that differ only in case count as different. A null or empty list gives an empty text.
std::string DistinctNamesList(const TEntity* list) {
  if (!list) return {};
  std::string text = ",";
  for (int i = 0; i < list->GetCount(); ++i) {
    const TElement* child = list->GetElement(i);
    if (!child) continue;
    const std::string item = child->GetName() + ",";
    // Commas on both sides make the search match whole names: A1, A10, A1 build ",A1,A10,", where
    // A1 is not mistaken for a part of A10.
    if (text.find("," + item) == std::string::npos) text += item;
  }
  // Takes off the leading comma and then the closing one. Without any names the text is empty
  // after the first step, and pop_back must not be called on it.
  text.erase(0, 1);
  if (!text.empty()) text.pop_back();
  return text;
}

// A class added to this module needs its own line here besides its SULKA_DEFINE_CLASS block.
void RegisterTransferModule() {
  RegisterElementClass(TOznaceniPorSkupiny::StaticClass());
  RegisterElementClass(TOznaceniPorSkupinyHlaskaChyby::StaticClass());
  RegisterElementClass(TOznaceniPorSkupinyHlaskaChybyMN::StaticClass());
  RegisterElementClass(TOddDilPorSkABlokMapy::StaticClass());
  RegisterElementClass(TOddDilPorSkABlokMapyMN::StaticClass());
  RegisterElementClass(TRadekRozhodnuti::StaticClass());
  RegisterElementClass(TRadekRozhodnutiMN::StaticClass());
}

}  // namespace sulka
