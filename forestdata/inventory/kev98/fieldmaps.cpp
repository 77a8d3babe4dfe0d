/*
 * Maps the columns of the Kev 98 tables onto the properties of the forest elements and copies
 * single values and colours both ways by that description. Small builder functions put entries and
 * colour pairs together into maps, which are built once, on first use, and then shared unchanged.
 * A caller finds a map by name, an entry or colour pair in it by column, and hands that with a
 * field and a record to the copy functions at the end. Those copy plain entries alone; for an
 * entry with a special kind they return false, and its note tells the caller what to do. Guards,
 * editions, storey layouts and presence flags are likewise only recorded here, so the caller has
 * to apply them before it copies.
 */
#include "forestdata/inventory/kev98/fieldmaps.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string_view>
#include <unordered_map>

#include "core/base/text.h"
#include "core/elements/classinfo.h"
#include "core/elements/propertytext.h"
#include "core/base/strutil.h"
#include "forestdata/records/model/records.h"
#include "forestdata/codelists/base/lesniprvek.h"
#include "forestdata/codelists/base/propertydesc.h"
#include "forestdata/codelists/util/routines.h"
#include "tables/field.h"

namespace sulka {

namespace {

using C = KevConv;
using S = KevSpecial;
using E = KevEdition;
using L = KevStoreyLayout;

// --- Building the maps ---------------------------------------------------------------------

KevFieldEntry F(std::string column, std::string property, C read, C write) {
  // The flags, guards, edition, layout and special kind keep the defaults of KevFieldEntry; the
  // wrappers below change them on the finished entry.
  KevFieldEntry e;
  e.Column = std::move(column);
  e.Property = std::move(property);
  e.Read = read;
  e.Write = write;
  return e;
}
// Integers, texts and reals both ways, under the column's own name unless given.
KevFieldEntry Int(std::string column, std::string property = {}) {
  // The name is copied before the next line moves the column away; the other order would leave the
  // property empty.
  if (property.empty()) property = column;
  return F(std::move(column), std::move(property), C::Integer, C::Integer);
}
KevFieldEntry Txt(std::string column, std::string property = {}) {
  if (property.empty()) property = column;
  return F(std::move(column), std::move(property), C::Text, C::Text);
}
// Reading passes through the rounding to 6 decimals, while writing stores the property's value as
// it is.
KevFieldEntry Rnd(std::string column, std::string property = {}) {
  if (property.empty()) property = column;
  return F(std::move(column), std::move(property), C::RealRounded, C::Real);
}
// RId := ID and Vazba := VAZBA: read only, the row insert sets them.
KevFieldEntry Id(std::string column = "ID") { return F(std::move(column), "RId", C::Integer, C::None); }
// With C::None as the write conversion KevWriteEntry returns false and leaves the field alone, so
// a later write cannot overwrite what the row insert put there.
KevFieldEntry Link(std::string column = "VAZBA") { return F(std::move(column), "Vazba", C::Integer, C::None); }

// This and the wrappers below take an entry by value and return the changed copy, so they nest
// freely: Guard(Added(ReadPresent(Set(Txt("LHO")))), 0, 1) sets the fields of all four, and none
// undoes another.
KevFieldEntry Set(KevFieldEntry e) {
  e.Setter = true;
  return e;
}
KevFieldEntry Present(KevFieldEntry e) {
  e.ReadWhenPresent = true;
  e.WriteWhenPresent = true;
  return e;
}
// Unlike Present, this leaves the write side alone: the column may be absent on reading, but the
// entry gives no such leave for writing.
KevFieldEntry ReadPresent(KevFieldEntry e) {
  e.ReadWhenPresent = true;
  return e;
}
KevFieldEntry Added(KevFieldEntry e) {
  e.AddedByWriter = true;
  return e;
}
// The numbers are stored as given, one for each direction, so an entry can be read under one
// condition and written under another.
KevFieldEntry Guard(KevFieldEntry e, int read, int write) {
  e.ReadGuard = read;
  e.WriteGuard = write;
  return e;
}
KevFieldEntry Ed(KevFieldEntry e, KevEdition edition) {
  e.Edition = edition;
  return e;
}
KevFieldEntry Lay(KevFieldEntry e, KevStoreyLayout layout) {
  e.Storey = layout;
  return e;
}
// The kind decides who copies the entry. Any kind but S::None makes KevIsPlainEntry false, and the
// caller must handle the column itself; S::None merely attaches the note, and the generic copy
// still takes the entry. The index matters to kinds that need a position, such as S::OrgLevel.
KevFieldEntry Sp(KevFieldEntry e, KevSpecial special, std::string note, int index = 0) {
  e.Special = special;
  e.Note = std::move(note);
  e.Index = index;
  return e;
}

// Colour pairs: X_br <-> P both ways; or with several read names and a
// written one; read-only and write-only pairs.
KevColourPair Br(std::string column, std::string property) {
  // The property is copied into the read list first and moved into the write name afterwards;
  // swapped, the read list would get an emptied string.
  KevColourPair p;
  p.Column = std::move(column);
  p.Properties = {property};
  p.WriteProperty = std::move(property);
  return p;
}
// Reading stores the colour under all the names in the read list, writing takes it from the one
// write name. An empty write name makes the pair read-only, since KevWriteColour returns at once,
// and an empty read list makes it write-only, since KevReadColour has nothing to loop over.
KevColourPair BrMany(std::string column, std::vector<std::string> read, std::string write) {
  KevColourPair p;
  p.Column = std::move(column);
  p.Properties = std::move(read);
  p.WriteProperty = std::move(write);
  return p;
}
KevColourPair BrRead(std::string column, std::string property) { return BrMany(std::move(column), {std::move(property)}, {}); }
KevColourPair BrWrite(std::string column, std::string property) { return BrMany(std::move(column), {}, std::move(property)); }
KevColourPair BrPresent(KevColourPair p) {
  p.WhenPresent = true;
  return p;
}
// Marks a colour that belongs to the owning element and not to the record of the row.
// KevReadColour and KevWriteColour work on whatever record they are given, so the caller must pass
// the owner for such a pair.
KevColourPair BrOwner(KevColourPair p) {
  p.OnOwner = true;
  return p;
}
KevColourPair BrLay(KevColourPair p, KevStoreyLayout layout) {
  p.Storey = layout;
  return p;
}

// The name is the key for FindKevFieldMap and the table is where the columns live. They differ
// where several maps describe one table, as with "NAVRH.DB/cleaning" and "NAVRH.DB/thinning".
KevFieldMap Map(std::string name, std::string table, std::string cls, KevMapKind kind = KevMapKind::Plain) {
  KevFieldMap m;
  m.Name = std::move(name);
  m.Table = std::move(table);
  m.RecordClass = std::move(cls);
  m.Kind = kind;
  return m;
}

// --- The maps ------------------------------------------------------------------------------

KevFieldMap UnitMap() {
  KevFieldMap m = Map("LHC.DB", "LHC.DB", "TLHC");
  auto& e = m.Entries;
  // The unit writes its ID itself, unlike the other maps, whose Id() entry is read-only.
  e.push_back(Sp(F("ID", "RId", C::Integer, C::Integer), S::None, "writing: a failure is ignored"));
  e.push_back(Int("LHC_KOD"));
  e.push_back(Txt("LHC_NAZ"));
  e.push_back(Txt("LHP_OD"));
  e.push_back(Txt("LHP_DO"));
  // These columns carry guard 1 in both directions. Most of the later ones are read under guard 0
  // and written under guard 1, so they may be read where they would not be written.
  for (const char* c : {"ETAT_TO", "ETAT_TV", "ETAT", "ETAT_TVYB"}) e.push_back(Guard(Int(c), 1, 1));
  for (const char* c : {"LHP_Z_OD", "LHP_Z_DO", "LHP_Z_TAX", "LHP_TAX"}) e.push_back(Guard(Txt(c), 1, 1));
  for (const char* c : {"TEZ_PROC", "NOR_PAS", "LHC_PN_PRO", "LHC_IND", "LHC_MAX"}) e.push_back(Guard(Int(c), 1, 1));
  // Reading sets "N" first: a table without the column reads as no outline.
  e.push_back(Guard(Added(ReadPresent(Set(Txt("LHO")))), 0, 1));
  e.push_back(Guard(ReadPresent(Txt("LHP_LIC")), 0, 1));
  e.push_back(Guard(ReadPresent(Txt("LHP_Z_LIC")), 0, 1));
  e.push_back(Guard(ReadPresent(Rnd("MVYCH_DO40")), 0, 1));
  // An empty or "0" column is read as "KEV 98" through KevReadPuvDat. The write side stores the
  // property's text unchanged, so that default ends up in the column once the unit is written
  // back.
  e.push_back(F("Puv_Dat", "PUVOD_DAT", C::PuvDat, C::Text));
  e.push_back(Guard(Int("LHC_IND_TV"), 0, 1));
  e.push_back(Guard(Int("LHC_IND_TO"), 0, 1));
  // The date is read as the field's text. On writing, a blank text clears the field instead of
  // being stored as a date.
  e.push_back(Guard(F("KU_DATUM", "KU_DATUM", C::Date, C::Date), 0, 1));
  // Written but never read: the C::None read conversion makes KevReadEntry return false and leaves
  // the property as it was.
  e.push_back(Guard(F("LHP_NEZDAR", "LHP_NEZDAR", C::None, C::Integer), 0, 1));
  // Read as well: the unit's identifier travels on into the exchange files.
  e.push_back(Guard(ReadPresent(Int("LHC_KOD_ID")), 0, 1));
  return m;
}

KevFieldMap CompartmentMap() {
  KevFieldMap m = Map("ODDELENI.DB", "ODDELENI.DB", "TOddeleni");
  // ODD has two entries: the first names the element and the second carries the number.
  // FindEntry("ODD") stops at the first, which is special, so the numeric entry is reached only by
  // walking the entries.
  m.Entries = {Id(), Link(),
               Sp(F("ODD", "ODD", C::Text, C::None), S::ElementName, "the element is named by the column's text"),
               Sp(Set(Int("ODD")), S::None, "writing: Puvodni_oznaceni := its decimal text; the colour after posting")};
  m.Colours = {Br("ODD_br", "ODD")};
  return m;
}

KevFieldMap SubCompartmentMap() {
  KevFieldMap m = Map("DILEC.DB", "DILEC.DB", "TDilec");
  m.Entries = {Id("Id"), Link("Vazba"), Set(Txt("DIL"))};
  m.Colours = {Br("DIL_br", "DIL")};
  return m;
}

KevFieldMap StandMap() {
  KevFieldMap m = Map("POROST.DB", "POROST.DB", "TPorost");
  auto& e = m.Entries;
  // Several columns change on the way back. PAS_OHR is read as it stands but written trimmed and
  // in upper case, and the special status is written without blanks. KATEGORIE is write-only and
  // special, because its number is worked out from the stand's categories and not held in a
  // column-like property.
  e = {Id("Id"), Link("Vazba"), Txt("Maj_Kod", "MAJ_KOD"), Int("Maj_Druh", "MAJ_DRUH"), Set(Txt("POR")),
       Sp(F("KATEGORIE", "HlavniKATEGORIE", C::None, C::Integer), S::MainCategory,
          "TKategorie1MN.GetKATEGORIEint of the stand's categories, 0 without one"),
       F("PAS_OHR", "PAS_OHR", C::AsHeld, C::UpperTrim), Set(Txt("LES_OBL")), Set(Txt("LES_PODOBL")),
       Int("KAT_SPEC"),
       Set(F("ZVL_STATUS", "ZVL_STATUT", C::Text, C::NoBlanks))};
  // Gives ORG_UROVEN1 to ORG_UROVEN3, with the level kept as the entry's index, so the caller
  // knows the position, counted from 1, without taking the column name apart.
  for (int level = 1; level <= 3; ++level) {
    const std::string c = "ORG_UROVEN" + std::to_string(level);
    e.push_back(Sp(Int(c), S::OrgLevel,
                   "reading adds an element when above 0 (the first when the first or second is); writing takes the "
                   "element at that position",
                   level));
  }
  e.push_back(Txt("SDR_POR"));
  e.push_back(Txt("DRUH_POZ"));
  // Read as text, but written as the number DigitsToInt makes of that text, so the column and the
  // property differ in form.
  e.push_back(F("OLH", "OLH_98", C::AsHeld, C::DigitsToInt));
  // The two zone columns belong to the national park edition. They stay in the map for all
  // editions, and the caller has to skip them in the others.
  e.push_back(Ed(Txt("ZONACE"), E::NationalPark));
  e.push_back(Ed(Int("CISLO_ZONY"), E::NationalPark));
  // The colour list is not a copy of the entry list. KTG_STR_br has no value entry here, because
  // the category text comes from PREKRYV.DB, and the colour of KATEGORIE is kept under KATEGORIE
  // although the value written comes from HlavniKATEGORIE.
  m.Colours = {Br("POR_br", "POR"),
               Br("KATEGORIE_br", "KATEGORIE"),
               Br("PAS_OHR_br", "PAS_OHR"),
               Br("LES_OBL_br", "LES_OBL"),
               Br("LES_PODOBL_br", "LES_PODOBL"),
               Br("KAT_SPEC_br", "KAT_SPEC"),
               Br("ZVL_STATUT_br", "ZVL_STATUT"),
               Br("MAJ_KOD_br", "MAJ_KOD"),
               // The stand keeps the owner's colour under OLH_98, the name
               // its field list has.
               BrMany("OLH_br", {"OLH", "OLH_98"}, "OLH_98"),
               Br("MAJ_DRUH_br", "MAJ_DRUH"),
               Br("KTG_STR_br", "KTG_STR"),
               Br("ORG_UROVEN1_br", "ORG_UROVEN1"),
               Br("ORG_UROVEN2_br", "ORG_UROVEN2"),
               Br("ORG_UROVEN3_br", "ORG_UROVEN3"),
               Br("SDR_POR_br", "SDR_POR"),
               Br("DRUH_POZ_br", "DRUH_POZ")};
  return m;
}

KevFieldMap StandNoteMap() {
  KevFieldMap m = Map("POR_POZN.DB", "POR_POZN.DB", "TPorost");
  // Both entries are special: a stand's note is spread over rows, and a copy of one field into one
  // property would keep just a single line of it.
  m.Entries = {Sp(Txt("POZNAMKA", "POR_TEXT"), S::NoteLines,
                  "each row is the next line; writing puts line i into the row whose ID is i and deletes higher rows"),
               Sp(F("ID", "POR_TEXT", C::None, C::Integer), S::NoteLines, "the line number, counting from 0")};
  // Read from the first row only, written into every row.
  m.Colours = {Br("POZNAMKA_br", "POR_TEXT_Vse")};
  return m;
}

KevFieldMap CategoryMap() {
  KevFieldMap m = Map("PREKRYV.DB", "PREKRYV.DB", "TKategorie1");
  // KATEGORIE takes its text from the column KTG_STR, so a search by column must use KTG_STR.
  m.Entries = {Id("Id"), Link("Vazba"), Txt("KTG_STR", "KATEGORIE")};
  // Reading takes the stand's KTG_STR_br instead; a missing column fails the writer.
  m.Colours = {BrWrite("KTG_STR_br", "KATEGORIE")};
  m.ReadFailure = "Chyba při načítání kategorie : ";
  m.WriteFailure = "Chyba při ukládání kategorie : ";
  return m;
}

KevFieldMap SpecialStatusMap() {
  KevFieldMap m = Map("ZvlSt.DB", "ZvlSt.DB", "TZvlSt");
  // The one property ZVL_STATUT feeds two columns: its text goes to ZVL_STATUT and its number to
  // IZVL_STAT where that column exists. Only the text column is read back, so the number cannot
  // overrule it.
  m.Entries = {Id("Id"), Link("Vazba"), Set(Txt("ZVL_STATUT")),
               Present(F("IZVL_STAT", "ZVL_STATUT", C::None, C::DigitsToInt))};
  m.Colours = {Br("ZVL_STATUT_br", "ZVL_STATUT")};
  m.ReadFailure = "Chyba při načítání ZvlSt : ";
  m.ColourReadFailure = "Chyba při načítání barva ZvlSt : ";
  return m;
}

KevFieldEntry Office() {
  // The special kind keeps this column out of the generic copy, which would set the property
  // through its accessor. The caller therefore has to store the value and then apply the rule, in
  // that order.
  return Sp(F("LES_URAD", "LES_URAD", C::Integer, C::Integer), S::ForestOffice,
            "stored into LLES_URAD bypassing the accessors; reading then applies the forest-office rule");
}
KevFieldEntry Area(std::string column, std::string property) {
  // Reading and writing use different sides of the area, so one property copy cannot serve both
  // directions; the special kind leaves both to the caller.
  return Sp(F(std::move(column), std::move(property), C::RealRounded, C::Real), S::StoredArea,
            "reading stores the area behind Plocha; writing takes the Plocha accessor");
}

KevFieldMap StandGroupMap() {
  KevFieldMap m = Map("PS.DB", "PS.DB", "TPorostniSkupina");
  auto& e = m.Entries;
  // TER_TYP is not symmetric: a stored "0" is read as an empty text, and the digits conversion is
  // applied again on writing. PSK_P0 loses precision on a round trip, since it is read to 6
  // decimals and written to hundredths: 1.2345 comes back as 1.23.
  e = {Id("Id"),
       Link("Vazba"),
       Set(Txt("PSK")),
       Office(),
       Set(Int("KU_KOD")),
       Int("PRIB_VZD"),
       Present(Int("CIL_HS")),
       Txt("HOSP_TVAR"),
       F("TER_TYP", "TER_TYP", C::TerTyp, C::DigitsOrZero),
       Txt("Terenni_skupina"),
       Int("Uzivatel"),
       Int("HOSP_ZP"),
       Area("PSK_P", "PSK_P"),
       F("PSK_P0", "PSK_P0", C::RealRounded, C::Hundredths),
       Rnd("PSK_V"),
       Int("KVAL_P"),
       Int("POT_VLAST"),
       Txt("SKUPPARC"),
       Set(Txt("DAN")),
       Txt("TXTNEPIS", "TxtNepis"),
       Int("PocCasti", "PocetCasti"),
       Present(Txt("StareOzn")),
       Present(Txt("CISLO_TEL", "CISLO_TEL_XML")),
       Present(Txt("Face")),
       Present(Txt("BotanLok")),
       Present(Txt("SegmVyv")),
       Ed(Present(Txt("TypManag")), E::CeskeSvycarsko),
       Ed(Present(Txt("PrirStan", "KodPrirStan")), E::NationalPark)};
  // Park columns must pass two tests, the edition and the presence of the column, so a park
  // database without one of them can still be read and written.
  for (const char* c : {"Biotop", "RSO", "Revize", "Prioritni", "StupPriroz"})
    e.push_back(Ed(Present(Txt(c)), E::NationalPark));
  e.push_back(Ed(Present(Int("Rok_Sum")), E::NationalPark));
  // The group's area colour is read into both PSK_P and PSK_P_KEV but written from PSK_P_KEV
  // alone. A colour changed under PSK_P only would not reach the table.
  m.Colours = {BrPresent(Br("StareOzn_br", "StareOzn")),
               Br("PSK_br", "PSK"),
               Br("LES_URAD_br", "LES_URAD"),
               Br("KU_KOD_br", "KU_KOD"),
               Br("LT_br", "LT"),
               Br("SLT_br", "SLT"),
               Br("PRIB_VZD_br", "PRIB_VZD"),
               BrPresent(Br("CIL_HS_br", "CIL_HS")),
               Br("HOSP_TVAR_br", "HOSP_TVAR"),
               Br("TER_TYP_br", "TER_TYP"),
               Br("Terenni_skupina_br", "Terenni_skupina"),
               Br("Uzivatel_br", "Uzivatel"),
               Br("HOSP_ZP_br", "HOSP_ZP"),
               BrMany("PSK_P_br", {"PSK_P", "PSK_P_KEV"}, "PSK_P_KEV"),
               Br("PSK_P0_br", "PSK_P0"),
               Br("PSK_V_br", "PSK_V"),
               Br("KVAL_P_br", "KVAL_P"),
               Br("POT_VLAST_br", "POT_VLAST"),
               Br("SKUPPARC_br", "SKUPPARC"),
               Br("DAN_br", "DAN"),
               Br("TXTNEPIS_br", "TxtNepis")};
  return m;
}

KevFieldMap StandGroupNoteMap() {
  KevFieldMap m = Map("PS_POZN.DB", "PS_POZN.DB", "TPorostniSkupina");
  // Here all the lines live in one property, PSK_TEXT, so the caller joins the rows on reading and
  // splits the text on writing; the special kind keeps the generic copy from replacing the whole
  // note with one row.
  m.Entries = {Sp(Txt("POZNAMKA", "PSK_TEXT"), S::NoteLines,
                  "each row is the next line of PSK_TEXT (lines joined by a line break, RadkyPoznamkySkupiny); "
                  "writing appends one row per line to the group"),
               Sp(F("ID", "PSK_TEXT", C::None, C::Integer), S::NoteLines, "the rows' order is the lines' order")};
  // Read from the first row only, written into every row.
  m.Colours = {Br("POZNAMKA_br", "PSK_TEXT")};
  return m;
}

// The site and nature-protection columns of PS, BEZLESI, JINE_POZ and
// OST_POZ; every column only when present, and the protection columns only
// when EVL_KOD is (their colours only when EVL_KOD_br is).
KevFieldMap SiteProtectionMap() {
  // The table name is empty because the same columns sit in several tables; the map is found by
  // its name. TLesniPlosnyPrvek is the class the map is described for, while PropertyOf searches
  // the class of the record actually passed.
  KevFieldMap m = Map("site and protection", "", "TLesniPlosnyPrvek", KevMapKind::SiteProtection);
  auto& e = m.Entries;
  e.push_back(Present(Int("LVS")));
  // The notes on these entries are conditions for the caller. S::None leaves the entries plain, so
  // KevReadEntry and KevWriteEntry would copy them for other areas too if asked.
  e.push_back(Sp(Present(Set(Txt("LT"))), S::None, "not for other areas"));
  e.push_back(Sp(Present(F("SLT", "SLT", C::AsHeld, C::Text)), S::None, "not for other areas"));
  e.push_back(Sp(Present(Txt("PLT")), S::None, "not for other areas"));
  // These three are texts because one field may list several codes; the integer conversion of the
  // next group would not keep such a list.
  for (const char* c : {"EVL_KOD", "NPP_KOD", "NPR_KOD"})
    e.push_back(Sp(Present(Set(Txt(c))), S::None, "only when EVL_KOD is present; several codes in one text"));
  for (const char* c : {"PO_KOD", "CHKO_KOD", "CHKO_Z_KOD", "NP_KOD", "NP_Z_KOD", "PP_KOD", "PR_KOD", "SCHU_KOD"})
    e.push_back(Sp(Present(Int(c)), S::None, "only when EVL_KOD is present"));
  e.push_back(Sp(Present(Txt("MNG_REZIM")), S::None, "only when EVL_KOD is present"));
  // The column name gets "_br" while the property keeps the bare name, so LVS_br holds the colour
  // of LVS.
  for (const char* c : {"LVS", "LT", "PLT", "SLT"}) m.Colours.push_back(BrPresent(Br(std::string(c) + "_br", c)));
  for (const char* c : {"EVL_KOD", "PO_KOD", "CHKO_KOD", "CHKO_Z_KOD", "NP_KOD", "NP_Z_KOD", "NPP_KOD", "NPR_KOD",
                        "PP_KOD", "PR_KOD", "SCHU_KOD", "MNG_REZIM"})
    m.Colours.push_back(BrPresent(Br(std::string(c) + "_br", c)));
  return m;
}

// Treeless land, other land and other areas share most of their columns;
// the property names carry the class's suffix.
KevFieldMap NonStockedMap(const std::string& table, const std::string& cls, const std::string& key,
                          const std::string& sfx, const std::string& what) {
  // The key names the table's own columns and the suffix marks the shared properties. With key
  // "BZL" and suffix "_BZL" the area columns become BZL_P0, BZL_P and BZL_V, while the column
  // KU_KOD maps to the property KU_KOD_BZL.
  KevFieldMap m = Map(table, table, cls);
  m.AllColumnsRequired = true;
  auto& e = m.Entries;
  e = {Id("Id"), Link("Vazba"), Set(Int(key))};
  if (sfx == "_JP") e.push_back(Txt("JP_PUPFL"));
  // The owner code and kind are written from the stand and never read from this row, so the row's
  // copy cannot replace the stand's value.
  e.push_back(Sp(F("MAJ_KOD", "MAJ_KOD" + sfx, C::None, C::Text), S::OwnerFromStand, "the stand's owner code"));
  e.push_back(Sp(F("MAJ_DRUH", "MAJ_DRUH" + sfx, C::None, C::Integer), S::OwnerFromStand, "the stand's owner kind"));
  e.push_back(Set(Int("KU_KOD", "KU_KOD" + sfx)));
  e.push_back(Office());
  e.push_back(Rnd(key + "_P0"));
  e.push_back(Area(key + "_P", key + "_P"));
  e.push_back(Rnd(key + "_V"));
  e.push_back(Int("KVAL_P", "KVAL_P" + sfx));
  // The suffix picks the class's own columns. Anything other than "_BZL" and "_JP" lands in the
  // last branch, which BuildMaps reaches with "_OST".
  if (sfx == "_BZL") {
    e.push_back(Txt("BZL_VYUZ"));
    e.push_back(Txt("BZL_DRUH"));
  } else if (sfx == "_JP") {
    // Other land writes its kind through the digits conversion, whereas other areas store the same
    // column as plain text.
    e.push_back(F("DRUH_POZ", "DRUH_POZ_JP", C::Text, C::DigitsOrZero));
    e.push_back(Txt("JP_VYUZ"));
  } else {
    e.push_back(Txt("DRUH_POZ", "DRUH_POZ_OST"));
    e.push_back(Txt("OST_VYUZ"));
  }
  e.push_back(Int("POT_VLAST", "POT_VLAST" + sfx));
  e.push_back(Txt("SKUPPARC", "SKUPPARC" + sfx));
  if (sfx == "_JP") e.push_back(Txt("JP_DRUH"));
  if (sfx == "_OST") e.push_back(Txt("VYUZITI", "OP_DRUH"));
  e.push_back(Txt("INV_CIS", "INV_CIS" + sfx));
  e.push_back(Present(Txt("CISLO_TEL", "CISLO_TEL_Lom")));
  // The categories are a list and not one property, so the entry has an empty property name.
  // PropertyOf would throw for it, and the special kind together with the empty name keeps it away
  // from there.
  if (sfx == "_JP")
    e.push_back(Sp(Present(F("Kategorie", "", C::Text, C::Text)), S::Categories,
                   "the land's categories, \"/\"-separated, read into and written from its category list"));

  auto& c = m.Colours;
  c.push_back(Br(key + "_br", key));
  if (sfx == "_JP") c.push_back(Br("JP_PUPFL_br", "JP_PUPFL"));
  for (const char* n : {"MAJ_KOD", "MAJ_DRUH", "KU_KOD", "LES_URAD"})
    c.push_back(Br(std::string(n) + "_br", std::string(n) + sfx));
  c.push_back(Br(key + "_P0_br", key + "_P0"));
  // The value and its colour go by different names: for treeless land the area is the property
  // BZL_P, but its colour is kept under BZL_P_st, and the volume likewise under BZL_V_st.
  c.push_back(Br(key + "_P_br", key + "_P_st"));
  c.push_back(Br(key + "_V_br", key + "_V_st"));
  c.push_back(Br("KVAL_P_br", "KVAL_P" + sfx));
  if (sfx == "_BZL") {
    c.push_back(Br("BZL_VYUZ_br", "BZL_VYUZ"));
    c.push_back(Br("BZL_DRUH_br", "BZL_DRUH"));
  } else if (sfx == "_JP") {
    c.push_back(Br("DRUH_POZ_br", "DRUH_POZ_JP"));
    c.push_back(Br("JP_VYUZ_br", "JP_VYUZ"));
  } else {
    c.push_back(Br("DRUH_POZ_br", "DRUH_POZ_OST"));
    c.push_back(Br("OST_VYUZ_br", "OST_VYUZ"));
  }
  c.push_back(Br("POT_VLAST_br", "POT_VLAST" + sfx));
  c.push_back(Br("SKUPPARC_br", "SKUPPARC" + sfx));
  if (sfx == "_JP") c.push_back(Br("JP_DRUH_br", "JP_DRUH"));
  if (sfx == "_OST") c.push_back(Br("VYUZITI_br", "OP_DRUH"));
  c.push_back(Br("INV_CIS_br", "INV_CIS" + sfx));
  // The class-named site colours: written after the shared ones, so they are
  // the ones that stay in the column.
  if (sfx == "_BZL")
    for (const char* n : {"LVS", "LT", "PLT", "SLT"}) c.push_back(BrPresent(Br(std::string(n) + "_br", n + sfx)));
  // Other land has no PLT column.
  if (sfx == "_JP")
    for (const char* n : {"LVS", "LT"}) c.push_back(BrPresent(Br(std::string(n) + "_br", n + sfx)));
  // The caller supplies the Czech name of the land already in the right case, so "bezlesí" gives
  // "Chyba při načítání bezlesí : ".
  m.ReadFailure = "Chyba při načítání " + what + " : ";
  m.WriteFailure = "Chyba při ukládání " + what + " : ";
  return m;
}

KevFieldMap StoreyMap() {
  KevFieldMap m = Map("ETAZ.DB", "ETAZ.DB", "TEtaz");
  m.AllColumnsRequired = true;
  auto& e = m.Entries;
  // The property ZAKM has two source columns: ZAKM_ET in the current layout and ZAKM in the old
  // one. The old entry has no write conversion, so the value is written to ZAKM_ET only. The
  // caller must pick by layout, or the second column read would overwrite the first.
  e = {Id("Id"),
       Link("Vazba"),
       F("ETAZ", "ETAZ", C::Text, C::Text),
       Int("HS"),
       F("ETAZ_PP", "ETAZ_PP", C::RealRounded, C::Real),
       F("ETAZ_PS", "ETAZ_PS", C::RealRounded, C::Real),
       Sp(Lay(Int("PODIL_ET"), L::Current), S::None, "a failure to read sets the old-layout flag"),
       Int("OBMYTI"),
       Int("OBN_DOBA"),
       Int("POC_OBNOVY"),
       Int("VEK"),
       Added(F("PROC_HS", "PROC_HS", C::None, C::Integer)),
       Lay(Int("ZAKM_ET", "ZAKM"), L::Current),
       Lay(F("ZAKM", "ZAKM", C::Integer, C::None), L::Old),
       Int("Metoda_zjisteni_zasoby", "M_Z_ZASOBY"),
       Int("KVAL_HS"),
       F("Rok_zjisteni_zasoby", "Rok_zjisteni_zasoby", C::TwoDigitYear, C::TwoDigitYear),
       Set(Txt("MZD", "MZDs")),
       Txt("HOSP_TV"),
       Lay(Set(Txt("EtVedle")), L::Current),
       F("TO_ZPUSOB", "TO_ZPUSOB", C::AsHeld, C::Text),
       Added(ReadPresent(Rnd("TBH_P"))),
       Added(ReadPresent(Int("ProcentoTBH"))),
       Ed(Txt("STR_VRS"), E::NationalPark)};
  // Position 2 is the ETAZ entry, after Id and Link. An entry inserted before it would move the
  // setter flag to another column, so this index has to follow any change at the head of the list.
  e[2].Setter = true;
  auto& c = m.Colours;
  for (const char* n : {"ETAZ", "HS", "ETAZ_PP", "ETAZ_PS"}) c.push_back(Br(std::string(n) + "_br", n));
  c.push_back(BrLay(Br("PODIL_ET_br", "PODIL_ET"), L::Current));
  for (const char* n : {"OBMYTI", "OBN_DOBA", "POC_OBNOVY"}) c.push_back(Br(std::string(n) + "_br", n));
  // PROC_HS is written but not read, and its colour follows the value in that.
  c.push_back(BrWrite("PROC_HS_br", "PROC_HS"));
  c.push_back(Br("VEK_br", "VEK"));
  // Same split as for the value: ZAKM_ET_br goes both ways in the current layout, ZAKM_br is read
  // in the old one and never written.
  c.push_back(BrLay(Br("ZAKM_ET_br", "ZAKM"), L::Current));
  c.push_back(BrLay(BrRead("ZAKM_br", "ZAKM"), L::Old));
  c.push_back(Br("Metoda_zjisteni_zasoby_br", "M_Z_ZASOBY"));
  c.push_back(Br("KVAL_HS_br", "KVAL_HS"));
  c.push_back(Br("Rok_zjisteni_zasoby_br", "Rok_zjisteni_zasoby"));
  c.push_back(Br("MZD_br", "MZDs"));
  c.push_back(Br("HOSP_TV_br", "HOSP_TV"));
  c.push_back(BrLay(Br("EtVedle_br", "EtVedle"), L::Current));
  c.push_back(Br("TO_ZPUSOB_br", "TO_ZPUSOB"));
  c.push_back(Br("EKOL_HOD_br", "EKOL_HOD"));
  c.push_back(Br("ZAL_P_KEV_br", "ZAL_P_KEV"));
  // The colour is kept under TBH_P_KEV, although the value is the property TBH_P.
  c.push_back(BrPresent(Br("TBH_P_br", "TBH_P_KEV")));
  c.push_back(BrPresent(Br("ProcentoTBH_br", "ProcentoTBH")));
  return m;
}

// The storey's values from the first row of a proposal view.
KevFieldMap StoreyProposalMap(const std::string& view, KevMapKind kind, const std::string& prefix) {
  // The three views share one table, so the view becomes part of the map's name. The prefix builds
  // the storey's property names: "PRO" gives PRO_P, PRO_NAL and PRO_POC, "TV" gives TV_P, TV_NAL
  // and TV_POC.
  KevFieldMap m = Map("NAVRH.DB/" + view, "NAVRH.DB", "TEtaz", kind);
  const bool regeneration = kind == KevMapKind::StoreyRegeneration;
  // The notes about an empty view are the caller's work: the generic copy needs a field of a row,
  // so without a row it never runs, and the property would keep its earlier value.
  m.Entries.push_back(Sp(F("N_Plocha", prefix + "_P", C::RealRounded, C::Real), S::None, "0 when the view is empty"));
  m.Entries.push_back(Sp(F("N_Nalehavost", prefix + "_NAL", C::Text, kind == KevMapKind::StoreyCleaning ? C::Trimmed : C::None),
                         S::None, "empty when the view is empty"));
  // Regeneration reads a reason where the other two views read a number of interventions; the
  // colour of the number is still read, into TO_POC.
  if (regeneration)
    m.Entries.push_back(Sp(F("Duvod", "TO_DUVOD", C::AsHeld, C::None), S::None, "empty when the view is empty"));
  else
    m.Entries.push_back(Sp(Int("Pocet_Zasahu", prefix + "_POC"), S::None, "0 when the view is empty"));
  // Both columns are fixed marks of the cleaning row and have no property behind them, so the
  // caller writes the constants itself.
  if (kind == KevMapKind::StoreyCleaning) {
    m.Entries.push_back(Sp(F("N_Zkratka_dreviny", "", C::None, C::Text), S::Constant, "the cleaning row's \"000\""));
    m.Entries.push_back(Sp(F("N_Druh_vykonu", "", C::None, C::Integer), S::Constant, "the cleaning row's 12"));
  }
  // The name under which the area's colour is kept: PRO_P for cleaning, but TV_P_KEV or TO_P_KEV
  // for the other two views.
  const std::string area = kind == KevMapKind::StoreyCleaning ? "PRO_P" : prefix + "_P_KEV";
  m.Colours.push_back(Br("N_Plocha_br", area));
  m.Colours.push_back(Br("N_Nalehavost_br", prefix + "_NAL"));
  if (regeneration) {
    m.Colours.push_back(BrRead("Pocet_Zasahu_br", "TO_POC"));
  } else {
    m.Colours.push_back(Br("Pocet_Zasahu_br", prefix + "_POC"));
  }
  // Thinning and regeneration-felling values are written into the species rows.
  if (kind != KevMapKind::StoreyCleaning) {
    // Takes the write side off everything added above, so it has to stay after the last push_back.
    // The storey's values reach the table through SpeciesProposalMap instead, and an empty write
    // name is what makes KevWriteColour do nothing.
    for (KevFieldEntry& x : m.Entries) x.Write = C::None;
    for (KevColourPair& p : m.Colours) p.WriteProperty.clear();
  }
  return m;
}

KevFieldMap AfforestationMap() {
  KevFieldMap m = Map("NAVRH.DB/afforestation", "NAVRH.DB", "TZalesneni", KevMapKind::Afforestation);
  // The column ZpZadTV serves three kinds of row: it is the property ZpZadZal here, ZpZadTV in the
  // thinning map and ZpZadTO in the regeneration map. The map therefore has to match the kind of
  // row before the column is read.
  m.Entries = {Id(),
               Link("Vazba"),
               F("N_Druh_vykonu", "ZAL_DRUH", C::Text, C::DigitsOrZero),
               Set(F("N_Plocha", "ZAL_P", C::RealRounded, C::Real)),
               Set(Txt("N_Zkratka_dreviny", "ZAL_DR")),
               Int("N_Procento", "ZAL_DR_P"),
               F("ZpZadTV", "ZpZadZal", C::DigitsToInt, C::Integer)};
  // The area's colour is kept under ZAL_P_st, the name the element's field
  // list has; the kind's colour is the storey's.
  m.Colours = {BrMany("N_Plocha_br", {"ZAL_P", "ZAL_P_st"}, "ZAL_P_st"), Br("N_Zkratka_dreviny_br", "ZAL_DR"),
               Br("N_Procento_br", "ZAL_DR_P"), BrOwner(Br("N_Druh_vykonu_br", "ZAL_DRUH"))};
  m.ReadFailure = "Chyba při načítání zalesnění : ";
  return m;
}

KevFieldMap SpeciesMap() {
  KevFieldMap m = Map("DREVINA.DB", "DREVINA.DB", "TDrevina");
  // The volumes stay plain entries; the bark conversion and the volume switch are steps the caller
  // adds around the copy.
  const char* volume = "converted with the bark when STAV_ZPRAC is set; stored with the volume switch cleared";
  // STAV_ZPRAC is read as text but written empty, so a row written from here no longer asks for
  // the bark conversion that a set value calls for. IMISE changes too on writing, where "0/1"
  // becomes "01".
  m.Entries = {Id("Id"),
               Link("Vazba"),
               Set(Txt("DR_ZKR")),
               Int("ZAST"),
               Int("TLOUSTKA"),
               Int("VYSKA"),
               Set(Int("BON_A")),
               Set(Int("ZAS_TAB_HA")),
               Sp(Set(Int("DR_ZAS_HA")), S::None, volume),
               Sp(Set(Int("DR_ZAS_CELK", "DR_ZAS_CEL")), S::None, volume),
               Int("POCET_KMENU"),
               Rnd("VYCETNI_ZAKLADNA"),
               F("GEN_KLAS", "GEN_KLAS", C::AsHeld, C::Text),
               Txt("VYB_STR"),
               Txt("PUVOD_DR", "DR_PUVOD"),
               Set(F("IMISE", "IMISE", C::Text, C::Imise)),
               Int("PROC_SOUS"),
               Txt("DR_KVAL"),
               F("BON_R", "BON_R", C::AsHeld, C::Integer),
               Rnd("Vi"),
               Int("METODA_ZJISTENI_PRIRUSTU"),
               F("DR_CBP", "DR_CBP", C::AsHeld, C::Integer),
               Sp(Rnd("PLOCHA_DREVINY"), S::None, "writing: recomputed just before"),
               Txt("ZPZADZAS"),
               F("STAV_ZPRAC", "DR_STAV_ZPRAC", C::Text, C::Empty),
               Int("GEN_PUVOD"),
               Txt("GEN_PUVOD_OBLAST"),
               Int("RS_KLON"),
               Int("POC_JEHL")};
  // Pairs the column without "_br" with its property. The two differ in two rows, DR_ZAS_CELK with
  // DR_ZAS_CEL and PUVOD_DR with DR_PUVOD. Columns such as DR_CBP, ZPZADZAS and STAV_ZPRAC are
  // left out and have no colour.
  for (const auto& [col, prop] :
       std::vector<std::pair<std::string, std::string>>{{"DR_ZKR", "DR_ZKR"},
                                                         {"ZAST", "ZAST"},
                                                         {"TLOUSTKA", "TLOUSTKA"},
                                                         {"VYSKA", "VYSKA"},
                                                         {"BON_A", "BON_A"},
                                                         {"ZAS_TAB_HA", "ZAS_TAB_HA"},
                                                         {"DR_ZAS_HA", "DR_ZAS_HA"},
                                                         {"DR_ZAS_CELK", "DR_ZAS_CEL"},
                                                         {"POCET_KMENU", "POCET_KMENU"},
                                                         {"VYCETNI_ZAKLADNA", "VYCETNI_ZAKLADNA"},
                                                         {"GEN_KLAS", "GEN_KLAS"},
                                                         {"VYB_STR", "VYB_STR"},
                                                         {"PUVOD_DR", "DR_PUVOD"},
                                                         {"IMISE", "IMISE"},
                                                         {"PROC_SOUS", "PROC_SOUS"},
                                                         {"DR_KVAL", "DR_KVAL"},
                                                         {"BON_R", "BON_R"},
                                                         {"Vi", "Vi"},
                                                         {"PLOCHA_DREVINY", "PLOCHA_DREVINY"},
                                                         {"POC_JEHL", "POC_JEHL"},
                                                         {"GEN_PUVOD", "GEN_PUVOD"},
                                                         {"GEN_PUVOD_OBLAST", "GEN_PUVOD_OBLAST"},
                                                         {"RS_KLON", "RS_KLON"}})
    m.Colours.push_back(Br(col + "_br", prop));
  m.ReadFailure = "Chyba při načítání dřeviny : ";
  return m;
}

KevFieldMap SpeciesProposalMap(bool thinning) {
  // Both variants describe rows of the same table for the same class, so name and kind are what
  // tells them apart.
  KevFieldMap m = Map(thinning ? "NAVRH.DB/species thinning" : "NAVRH.DB/species regeneration", "NAVRH.DB",
                      "TDrevina", thinning ? KevMapKind::SpeciesThinning : KevMapKind::SpeciesRegeneration);
  const char* volume = "converted with the bark when STAV_ZPRAC is set; written with the volume switch cleared";
  auto& e = m.Entries;
  auto& c = m.Colours;
  if (thinning) {
    // The first five entries are the species' own values. The last three repeat values of the
    // storey in the species row, and being special they are filled in by the caller, who has the
    // storey at hand.
    e = {Sp(Set(Int("N_Objem", "DR_TV")), S::None, volume),
         Int("N_Procento", "N_ProcentoTV"),
         Sp(Set(Int("N_ObjemHa", "N_ObjemHaTV")), S::None, volume),
         Txt("ZpZadTV"),
         F("STAV_ZPRAC", "TV_STAV_ZPRAC", C::Text, C::Empty),
         Sp(F("N_Plocha", "JedinaProTV_P", C::Integer, C::Real), S::ProposalFlag,
            "true when above 0.001; writing: the storey's TV_P in the one marked row, else 0"),
         Sp(F("N_Nalehavost", "TV_NAL", C::None, C::Trimmed), S::StoreyValue, "the storey's TV_NAL trimmed"),
         Sp(F("Pocet_Zasahu", "TV_POC", C::None, C::Integer), S::StoreyValue, "the storey's TV_POC")};
    // The last three colours belong to the storey and are only written here; StoreyProposalMap
    // reads them.
    c = {Br("N_Objem_br", "DR_TV"), Br("N_Procento_br", "N_ProcentoTV"), Br("N_ObjemHa_br", "N_ObjemHaTV"),
         BrOwner(BrWrite("N_Plocha_br", "TV_P_KEV")), BrOwner(BrWrite("N_Nalehavost_br", "TV_NAL")),
         BrOwner(BrWrite("Pocet_Zasahu_br", "TV_POC"))};
    m.ReadFailure = "Chyba při načítání těžby výchovné : ";
  } else {
    // DR_TVYB has no column: the caller sets it to 0 when a regeneration row is read, so no older
    // value stays in the record.
    e = {Sp(Set(Int("N_Objem", "DR_TO")), S::None, volume),
         Sp(Txt("ZpZadTV", "ZpZadTO"), S::None, "writing: recomputed from the colours"),
         Sp(F("", "DR_TVYB", C::Integer, C::None), S::Constant, "set to 0"),
         F("STAV_ZPRAC", "TO_STAV_ZPRAC", C::Text, C::Empty),
         Sp(F("N_Plocha", "JedinaProTO_P", C::Integer, C::Real), S::ProposalFlag,
            "true when above 0.001; writing: the storey's TO_P in the one marked row, else 0"),
         Sp(F("N_Nalehavost", "TO_NAL", C::None, C::NoBlanks), S::StoreyValue, "the storey's TO_NAL without blanks"),
         Sp(F("Duvod", "TO_DUVOD", C::None, C::Text), S::StoreyValue, "the storey's TO_DUVOD")};
    c = {Br("N_Objem_br", "DR_TO"), BrOwner(BrWrite("N_Plocha_br", "TO_P_KEV")),
         BrOwner(BrWrite("N_Nalehavost_br", "TO_NAL")), BrOwner(BrWrite("Duvod_br", "TO_DUVOD"))};
    m.ReadFailure = "Chyba při načítání těžby obnovní : ";
  }
  return m;
}

KevFieldMap DamageMap() {
  KevFieldMap m = Map("POSKOZ.DB", "POSKOZ.DB", "TPoskozeni");
  // Rows of this table carry no ID to read, so the entry has an empty column name and the caller
  // sets RId to 0.
  m.Entries = {Sp(F("", "RId", C::Integer, C::None), S::Constant, "set to 0: damage rows have no identity"),
               Link("Vazba"), Set(Int("Druh_poskozeni", "POSKOZ_D")), Int("Stupen_poskozeni", "POSKOZ_R")};
  m.Colours = {Br("Druh_poskozeni_br", "POSKOZ_D"), Br("Stupen_poskozeni_br", "POSKOZ_R")};
  m.ReadFailure = "Chyba při načítání poškození : ";
  return m;
}

std::vector<KevFieldMap> BuildMaps() {
  // The order here is the order in which KevFieldMaps lists the maps. Names must differ even when
  // case is ignored, because a second map of the same name could never be found through
  // FindKevFieldMap.
  std::vector<KevFieldMap> maps;
  maps.push_back(UnitMap());
  maps.push_back(CompartmentMap());
  maps.push_back(SubCompartmentMap());
  maps.push_back(StandMap());
  maps.push_back(StandNoteMap());
  maps.push_back(CategoryMap());
  maps.push_back(SpecialStatusMap());
  maps.push_back(StandGroupMap());
  maps.push_back(StandGroupNoteMap());
  maps.push_back(SiteProtectionMap());
  maps.push_back(NonStockedMap("BEZLESI.DB", "TBezlesi", "BZL", "_BZL", "bezlesí"));
  maps.push_back(NonStockedMap("JINE_POZ.DB", "TJinyPozemek", "JP", "_JP", "jiného pozemku"));
  maps.push_back(NonStockedMap("OST_POZ.DB", "TOstatni", "OST", "_OST", "ostatní plochy"));
  maps.push_back(StoreyMap());
  maps.push_back(StoreyProposalMap("cleaning", KevMapKind::StoreyCleaning, "PRO"));
  maps.push_back(StoreyProposalMap("thinning", KevMapKind::StoreyThinning, "TV"));
  maps.push_back(StoreyProposalMap("regeneration", KevMapKind::StoreyRegeneration, "TO"));
  maps.push_back(AfforestationMap());
  maps.push_back(SpeciesMap());
  maps.push_back(SpeciesProposalMap(true));
  maps.push_back(SpeciesProposalMap(false));
  maps.push_back(DamageMap());
  return maps;
}

}  // namespace

// Walks the entries in order with ASCII case ignored, so "id" finds "ID", and the first of several
// entries for one column wins. Returns null when no entry has the column; the pointer is good as
// long as the map's entries are not changed.
const KevFieldEntry* KevFieldMap::FindEntry(std::string_view column) const {
  for (const KevFieldEntry& e : Entries)
    if (SameTextAscii(e.Column, column)) return &e;
  return nullptr;
}

// Works like FindEntry, but expects the full name of the colour column, "_br" included.
const KevColourPair* KevFieldMap::FindColour(std::string_view column) const {
  for (const KevColourPair& p : Colours)
    if (SameTextAscii(p.Column, column)) return &p;
  return nullptr;
}

const std::vector<KevFieldMap>& KevFieldMaps() {
  // Built on the first call and constant from then on, so pointers to maps, entries and colour
  // pairs may be kept while the program runs.
  static const std::vector<KevFieldMap> maps = BuildMaps();
  return maps;
}

namespace {
const KevFieldMap* FirstMapNamed(std::string_view name) {
  for (const KevFieldMap& m : KevFieldMaps())
    if (SameTextAscii(m.Name, name)) return &m;
  return nullptr;
}
}  // namespace

const KevFieldMap* FindKevFieldMap(std::string_view name) {
  // Callers name maps as they are spelt: each spelling leads straight to
  // the map the walk below finds for it (the first of its name, case
  // ignored), and only another spelling walks the maps.
  static const auto bySpelling = [] {
    // The keys are views into the names of the maps, which is sound because KevFieldMaps holds
    // them in a static vector that never changes after it is built.
    std::unordered_map<std::string_view, const KevFieldMap*> index;
    // Goes through FirstMapNamed and not simply to &m, so the quick path and the walk give the
    // same map even if two names differed only in case.
    for (const KevFieldMap& m : KevFieldMaps()) index.emplace(m.Name, FirstMapNamed(m.Name));
    return index;
  }();
  // "LHC.DB" is found here at once; "lhc.db" misses and is found by the walk, with the same
  // result. An unknown name costs a full walk and gives null.
  if (const auto it = bySpelling.find(name); it != bySpelling.end()) return it->second;
  return FirstMapNamed(name);
}

const std::vector<std::string>& KevUnitWriteOrder() {
  // Holds the same 28 columns as UnitMap in a different order: Puv_Dat comes right after LHP_DO,
  // and LHO comes last. A column added to UnitMap needs a place here as well, or a writer that
  // follows this list will pass it over.
  static const std::vector<std::string> order = {
      "ID",        "LHC_KOD",  "LHC_NAZ",    "LHP_OD",    "LHP_DO",     "Puv_Dat",  "ETAT_TO",    "ETAT_TV",
      "ETAT",      "ETAT_TVYB", "LHP_Z_OD",  "LHP_Z_DO",  "LHP_Z_TAX",  "LHP_TAX",  "TEZ_PROC",   "NOR_PAS",
      "LHC_PN_PRO", "LHC_IND", "LHC_MAX",    "LHP_LIC",   "LHP_Z_LIC",  "LHP_NEZDAR", "MVYCH_DO40", "KU_DATUM",
      "LHC_IND_TO", "LHC_IND_TV", "LHC_KOD_ID", "LHO"};
  return order;
}

const ElementClass* KevMapRecordClass(const KevFieldMap& map) {
  // Maps hold their class as text, and this list turns it into the class object. The comparison
  // minds case, and a class not listed gives null, so a map for a new class needs its class added
  // here.
  static const std::vector<const ElementClass*> classes = {
      &TLHC::StaticClass(),       &TOddeleni::StaticClass(),    &TDilec::StaticClass(),
      &TPorost::StaticClass(),    &TKategorie1::StaticClass(),  &TZvlSt::StaticClass(),
      &TPorostniSkupina::StaticClass(), &TLesniPlosnyPrvek::StaticClass(), &TBezlesi::StaticClass(),
      &TJinyPozemek::StaticClass(), &TOstatni::StaticClass(),   &TEtaz::StaticClass(),
      &TZalesneni::StaticClass(), &TDrevina::StaticClass(),     &TPoskozeni::StaticClass()};
  for (const ElementClass* c : classes)
    if (c->Name == map.RecordClass) return c;
  return nullptr;
}

// --- conversions -------------------------------------------------------------------------

std::string KevReadPuvDat(std::string_view text) {
  // Only an empty text and exactly "0" count as not given; "0" with a blank beside it is returned
  // unchanged.
  if (text.empty() || text == "0") return "KEV 98";
  return std::string(text);
}

int32_t KevReadSurveyYear(int32_t stored) {
  // Two-digit years are split at 50: 7 becomes 2007, 49 becomes 2049, 50 becomes 1950 and 98
  // becomes 1998. Values from 100 up, such as 2007, and negative ones pass unchanged.
  if (stored >= 0 && stored < 50) return stored + 2000;
  if (stored >= 50 && stored < 100) return stored + 1900;
  return stored;
}

std::optional<int32_t> KevWriteSurveyYear(int32_t year) {
  // Zero and negative years mean that no year is known and give nothing to write. Other years are
  // stored in full, so 2007 is written as 2007 and KevReadSurveyYear leaves it alone when it is
  // read again.
  if (year <= 0) return std::nullopt;
  return year;
}

// Blanks are ignored for the comparison only: " 0 " gives an empty text, while " 12" is returned
// with its blank.
std::string KevReadTerTyp(std::string_view text) { return RemoveBlanks(text) == "0" ? std::string() : std::string(text); }

std::string KevWriteTerTyp(std::string_view text) { return KeepDigitsOrZero(text); }

// Replaces the whole text "0/1" and nothing else; a longer text that contains it stays as it is.
std::string KevWriteImise(std::string_view text) { return text == "0/1" ? std::string("01") : std::string(text); }

std::string KevWriteUpperTrim(std::string_view text) { return UpperCase(TrimSpaces(text)); }

// The limit itself does not mark: 0.001 gives false and 0.002 gives true, so the 0 written into
// the unmarked rows is read back as false.
bool KevProposalAreaMarks(double area) { return area > 0.001; }

std::string KevConvertText(KevConv conv, std::string_view text) {
  // Serves both directions. Conversions without a case, such as Text, AsHeld and Date, return the
  // text unchanged, so a new text conversion needs its own case here or it will silently do
  // nothing.
  switch (conv) {
    case KevConv::PuvDat: return KevReadPuvDat(text);
    case KevConv::TerTyp: return KevReadTerTyp(text);
    case KevConv::DigitsOrZero: return KeepDigitsOrZero(text);
    case KevConv::UpperTrim: return KevWriteUpperTrim(text);
    case KevConv::NoBlanks: return RemoveBlanks(text);
    case KevConv::Imise: return KevWriteImise(text);
    case KevConv::Trimmed: return TrimSpaces(text);
    case KevConv::Empty: return {};
    default: return std::string(text);
  }
}

// --- the generic copy ----------------------------------------------------------------------

namespace {

const PropInfo& PropertyOf(const KevFieldEntry& entry, const TObecnyLesniPrvek& record) {
  // Searches the class of the record itself, so one map can serve several classes. A property name
  // that the class lacks raises an exception naming both, and it does so at the first copy of that
  // entry, not when the maps are built.
  const PropInfo* p = record.ClassType().FindProp(entry.Property);
  if (!p) throw std::runtime_error("Kev 98: " + record.ClassType().Name + " has no property " + entry.Property);
  return *p;
}

void SetWhole(const PropInfo& p, TObecnyLesniPrvek& record, int64_t value) {
  // Ordinal properties take 32 bits, so the value has to fit that range; a real property takes the
  // whole number as it is, and any other type gets its decimal text.
  if (p.IsOrdinal()) p.SetOrd(record, static_cast<int32_t>(value));
  else if (p.Kind == tkFloat) p.SetFloat(record, static_cast<long double>(value));
  else SetPropText(&record, &p, std::to_string(value));
}

void SetPropertyText(const PropInfo& p, TObecnyLesniPrvek& record, const std::string& text) {
  // A string property takes the text directly; for other types SetPropText has to turn the text
  // into the property's own type.
  if (p.IsString()) p.SetStr(record, text);
  else SetPropText(&record, &p, text);
}

std::string GetText(const PropInfo& p, const TObecnyLesniPrvek& record) {
  return p.IsString() ? p.GetStr(record) : GetPropText(&record, &p);
}

int64_t GetWhole(const PropInfo& p, const TObecnyLesniPrvek& record) {
  // A real is rounded to the nearest whole number with halves away from zero, so 2.5 gives 3 and
  // -2.5 gives -3. What is neither ordinal nor real is read as a string and reduced to a number by
  // DigitsToInt.
  if (p.IsOrdinal()) return p.GetOrd(record);
  if (p.Kind == tkFloat) return std::llround(static_cast<double>(p.GetFloat(record)));
  return DigitsToInt(p.GetStr(record));
}

double GetReal(const PropInfo& p, const TObecnyLesniPrvek& record) {
  if (p.Kind == tkFloat) return static_cast<double>(p.GetFloat(record));
  if (p.IsOrdinal()) return p.GetOrd(record);
  // A decimal comma is accepted, so "1,5" gives 1.5. A text with no number at its start, an empty
  // one included, makes std::stod throw.
  return std::stod(CommaToDot(p.GetStr(record)));
}

}  // namespace

bool KevIsPlainEntry(const KevFieldEntry& entry) {
  // An entry lacking a column or a property has nothing to copy from or to, even if its special
  // kind were None.
  return entry.Special == KevSpecial::None && !entry.Property.empty() && !entry.Column.empty();
}

bool KevReadEntry(const KevFieldEntry& entry, const Field& field, TObecnyLesniPrvek& record) {
  // The test comes before the property lookup because special entries may have an empty property
  // name, for which PropertyOf would throw.
  if (!KevIsPlainEntry(entry) || entry.Read == KevConv::None) return false;
  return KevReadEntry(entry, field, record, PropertyOf(entry, record));
}

bool KevReadEntry(const KevFieldEntry& entry, const Field& field, TObecnyLesniPrvek& record, const PropInfo& p) {
  // Tested again because callers may come here directly with a property they looked up once for
  // many rows. That property must be the entry's own and belong to the record's class. False means
  // that the record was not touched.
  if (!KevIsPlainEntry(entry) || entry.Read == KevConv::None) return false;
  switch (entry.Read) {
    case KevConv::Integer: SetWhole(p, record, field.AsInteger()); break;
    case KevConv::TwoDigitYear:
      // An empty field is a year never written (the writer leaves 0 out), not 2000.
      SetWhole(p, record, field.IsNull() ? 0 : KevReadSurveyYear(static_cast<int32_t>(field.AsInteger())));
      break;
    // The field's text is taken and reduced to a number, for text columns whose property is a
    // whole number.
    case KevConv::DigitsToInt: SetWhole(p, record, DigitsToInt(field.AsString())); break;
    case KevConv::Real:
    case KevConv::RealRounded: {
      const double v = entry.Read == KevConv::RealRounded ? RoundTo6Decimals(field.AsFloat()) : field.AsFloat();
      // A real property gets the number itself; any other gets the text of std::to_string, which
      // always has six decimals.
      if (p.Kind == tkFloat) p.SetFloat(record, v);
      else SetPropText(&record, &p, std::to_string(v));
      break;
    }
    // All remaining conversions go by text. A date is read this way too, as the field's own text.
    default: SetPropertyText(p, record, KevConvertText(entry.Read, field.AsString())); break;
  }
  return true;
}

bool KevWriteEntry(const KevFieldEntry& entry, TObecnyLesniPrvek& record, Field& field) {
  // As in reading, entries that are not plain are turned away before PropertyOf could throw for an
  // empty property name.
  if (!KevIsPlainEntry(entry) || entry.Write == KevConv::None) return false;
  return KevWriteEntry(entry, record, field, PropertyOf(entry, record));
}

bool KevWriteEntry(const KevFieldEntry& entry, TObecnyLesniPrvek& record, Field& field, const PropInfo& p) {
  if (!KevIsPlainEntry(entry) || entry.Write == KevConv::None) return false;
  // Hundredths has a numeric case only here and RealRounded only in KevReadEntry. An entry using
  // either in the other direction would fall to the default and be copied as text.
  switch (entry.Write) {
    case KevConv::Integer: field.SetAsInteger(GetWhole(p, record)); break;
    case KevConv::TwoDigitYear: {
      const std::optional<int32_t> y = KevWriteSurveyYear(static_cast<int32_t>(GetWhole(p, record)));
      // With no year to store the field is left untouched, and the caller gets the same false as
      // for an entry that is not written. Reading the empty field later gives 0 again.
      if (!y) return false;
      field.SetAsInteger(*y);
      break;
    }
    case KevConv::DigitsToInt: field.SetAsInteger(DigitsToInt(GetText(p, record))); break;
    case KevConv::Real: field.SetAsFloat(GetReal(p, record)); break;
    case KevConv::Hundredths: field.SetAsFloat(RoundToPowerOf10(-2, GetReal(p, record))); break;
    case KevConv::Date: {
      const std::string text = GetText(p, record);
      // A blank date clears the field, so it reads as null and no empty text has to be understood
      // as a date.
      if (TrimSpaces(text).empty()) field.Clear();
      else field.SetAsString(text);
      break;
    }
    default: field.SetAsString(KevConvertText(entry.Write, GetText(p, record))); break;
  }
  return true;
}

void KevReadColour(const KevColourPair& pair, const Field& field, TObecnyLesniPrvek& record) {
  // The stored number is turned into a colour once and then set under all the read names of the
  // pair; a write-only pair has none, and the record stays as it was.
  const TColor colour = CisloToBarva(static_cast<int32_t>(field.AsInteger()));
  for (const std::string& name : pair.Properties) record.SetBarvaVlastnosti(name, colour);
}

void KevWriteColour(const KevColourPair& pair, TObecnyLesniPrvek& record, Field& field) {
  // Read-only pairs have no write name. Returning here leaves the column's number as it is instead
  // of asking the record for the colour of an unnamed property.
  if (pair.WriteProperty.empty()) return;
  field.SetAsInteger(BarvaToCislo(record.GetBarvaVlastnosti(pair.WriteProperty)));
}

}  // namespace sulka
