#pragma once
// How the columns of the Kev 98 record tables map to the published
// properties of the forest-plan records, in both directions: one map per
// table, each entry naming a column of the schema description (schema.h),
// the property of the record class, what reading and what writing do with
// it, and the colour columns ("_br") that travel beside the data columns.
// The reader and the writer walk these maps; the conversions that are more
// than "integer", "text" or "real" are the Kev* functions at the end, so
// both directions and the tests use one definition of each.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "forestdata/inventory/kev98/schema.h"

namespace sulka {

class ElementClass;
struct PropInfo;
class Field;
class TObecnyLesniPrvek;

// What one direction does with a column.
enum class KevConv : uint8_t {
  None,           // the direction does nothing with the column ("-")
  Integer,        // whole number
  Text,           // text; the table engine converts from the table's code page (1250) to UTF-8
  Real,           // floating-point number as held
  RealRounded,    // read: rounded to 6 decimals
  Hundredths,     // write: rounded to hundredths
  AsHeld,         // read: the value is stored as held, bypassing the accessor's normalising
  PuvDat,         // read: the text when neither empty nor "0", else "KEV 98"
  TwoDigitYear,   // the stock-survey year: see KevReadSurveyYear / KevWriteSurveyYear
  TerTyp,         // read: "0" (blanks ignored) becomes empty; write: KeepDigitsOrZero
  DigitsOrZero,   // write: KeepDigitsOrZero of the text
  DigitsToInt,    // the integer of the text's digits (DigitsToInt)
  UpperTrim,      // write: the text upper-cased and trimmed
  NoBlanks,       // write: the text without blanks (RemoveBlanks)
  Imise,          // write: "0/1" becomes "01", any other text unchanged
  Trimmed,        // write: the text trimmed
  Empty,          // write: an empty text
  Date,           // a date column: the engine's "d.m.yyyy" text, stored as held
};

// Entries the generic property copy cannot carry: the reader and writer do
// these in code of their own. Their property names what they touch for the
// tests and messages, and may be a name no class publishes.
enum class KevSpecial : uint8_t {
  None,
  ElementName,    // the element's name (compartment number as text)
  MainCategory,   // TKategorie1MN.GetKATEGORIEint of the stand's categories
  OrgLevel,       // one of the stand's organisation levels, by position
  NoteLines,      // one line of the stand or stand-group note per row (POR_POZN.DB, PS_POZN.DB)
  StoredArea,     // the area behind Plocha; writing takes the Plocha accessor
  ForestOffice,   // LLES_URAD, bypassing the LES_URAD accessors; read applies the forest-office rule
  OwnerFromStand, // owner code and kind of a non-stocked element, from its stand
  ProposalFlag,   // JedinaProTV_P / JedinaProTO_P: true when N_Plocha is above 0.001
  StoreyValue,    // a value of the owning storey carried in the species proposal row
  Constant,       // the value is fixed (a cleaning row's "000" and 12, DR_TVYB 0, RId 0)
  Categories,     // the other land's categories, "/"-separated in one column
};

// Which directions an entry applies to.
enum class KevDir : uint8_t { Read = 1, Write = 2, Both = 3 };
inline bool HasDir(KevDir set, KevDir d) {
  return (static_cast<uint8_t>(set) & static_cast<uint8_t>(d)) != 0;
}

struct KevFieldEntry {
  std::string Column;    // as the schema spells it (names compare without case)
  std::string Property;  // published property of the record class
  KevConv Read = KevConv::None;
  KevConv Write = KevConv::None;
  bool Setter = false;        // set through the accessor (may rename or normalise)
  // Looked up first and skipped without a message when the table lacks it.
  bool ReadWhenPresent = false;
  bool WriteWhenPresent = false;
  // The writer adds the column to the table first when it is missing.
  bool AddedByWriter = false;
  // >0: the entry is inside a guarded block of that direction; a failure
  // ends the block silently, so the order decides what is still done.
  int ReadGuard = 0;
  int WriteGuard = 0;
  KevEdition Edition = KevEdition::Any;  // only with that edition of the data module
  KevStoreyLayout Storey = KevStoreyLayout::Both;
  KevSpecial Special = KevSpecial::None;
  int Index = 0;              // OrgLevel: 1 to 3; NoteLines: 0
  std::string Note;           // what the code does for a special entry

  KevDir Directions() const {
    uint8_t d = 0;
    if (Read != KevConv::None) d |= 1;
    if (Write != KevConv::None) d |= 2;
    return static_cast<KevDir>(d);
  }
};

// X_br <-> P: reading stores CisloToBarva(X_br) as the colour of every
// property named in Properties; writing stores BarvaToCislo(colour of
// WriteProperty) into X_br. Neither direction touches them when the unit's
// colour-column switch is set.
struct KevColourPair {
  std::string Column;                   // the "_br" column
  std::vector<std::string> Properties;  // colours set on reading (empty: not read)
  std::string WriteProperty;            // colour written (empty: not written)
  bool WhenPresent = false;
  // The colour belongs to the owning storey, not to the row's element.
  bool OnOwner = false;
  KevEdition Edition = KevEdition::Any;
  KevStoreyLayout Storey = KevStoreyLayout::Both;
};

// Which record a proposal-row map belongs to: NAVRH.DB is mapped four ways.
enum class KevMapKind : uint8_t {
  Plain,
  StoreyCleaning,      // the storey's cleaning values from view 12
  StoreyThinning,      // view 11's first row, storey values
  StoreyRegeneration,  // view 10's first row, storey values
  Afforestation,       // rows of kinds 0 to 7
  SpeciesThinning,     // a species' row of view 11
  SpeciesRegeneration, // a species' row of view 10
  SiteProtection,      // the columns shared by PS, BEZLESI, JINE_POZ and OST_POZ
};

struct KevFieldMap {
  std::string Name;        // "PS.DB", or "NAVRH.DB/thinning" for a view
  std::string Table;       // the schema's table file
  std::string RecordClass; // "TPorostniSkupina"
  KevMapKind Kind = KevMapKind::Plain;
  std::vector<KevFieldEntry> Entries;   // in the reader's order
  std::vector<KevColourPair> Colours;
  // Every missing column counts as a failure (message, rest of the row unread).
  bool AllColumnsRequired = false;
  // Messages of a failure, each followed by the element's CeleOznaceni.
  std::string ReadFailure;
  std::string WriteFailure;
  // When set, the colours are read under a guard of their own: a failure
  // is told with this message and the designation, and the row stays read.
  std::string ColourReadFailure;

  const KevFieldEntry* FindEntry(std::string_view column) const;  // first with that column, case ignored
  const KevColourPair* FindColour(std::string_view column) const;
};

// Every map, unit first, in the order of the record tree.
const std::vector<KevFieldMap>& KevFieldMaps();
// The map of that name ("ETAZ.DB", "NAVRH.DB/afforestation"); nullptr when none.
const KevFieldMap* FindKevFieldMap(std::string_view name);
// The order the unit writer walks LHC.DB's columns in (a failure inside the
// guarded block ends it, so the order decides what is still written).
const std::vector<std::string>& KevUnitWriteOrder();

// The record class a map's RecordClass names, from the class registry;
// nullptr when it is not registered.
const ElementClass* KevMapRecordClass(const KevFieldMap& map);

// --- conversions -------------------------------------------------------------------------

// Puv_Dat: the text, or "KEV 98" for an empty text or "0".
std::string KevReadPuvDat(std::string_view text);
// Rok_zjisteni_zasoby. The column is a 16-bit integer and holds a whole year;
// older data hold two digits. Reading keeps a value from 100 up whole and
// windows a two-digit one: 0 to 49 are 2000 to 2049, 50 to 99 are 1950 to
// 1999. Writing stores the year whole, so 2050 reads back as 2050; a year
// of 0 or less is not written (nullopt), and an empty field reads as 0 (no
// year) while a stored 0 stays 2000, as older writers stored that year.
int32_t KevReadSurveyYear(int32_t stored);
std::optional<int32_t> KevWriteSurveyYear(int32_t year);
// TER_TYP: "0" without blanks reads as empty; writing keeps the digits ("0" for none).
std::string KevReadTerTyp(std::string_view text);
std::string KevWriteTerTyp(std::string_view text);
// IMISE: "0/1" is written as "01".
std::string KevWriteImise(std::string_view text);
// PAS_OHR: written upper-cased and trimmed.
std::string KevWriteUpperTrim(std::string_view text);
// N_Plocha of a species proposal row marks the row carrying the storey's area.
bool KevProposalAreaMarks(double area);
// Text conversions of a direction that are more than a copy (Text, AsHeld
// and Date give the text unchanged).
std::string KevConvertText(KevConv conv, std::string_view text);

// --- the generic copy ----------------------------------------------------------------------

// Whether the entry is carried by the generic copy below: no special
// handling, and a published property to go through.
bool KevIsPlainEntry(const KevFieldEntry& entry);
// Reads the entry's column of the current row into the record's property,
// converted as the entry says. False (nothing done) for an entry that is not
// plain or does nothing on reading. What the field or the property's setter
// raises passes on: the callers' guards decide what a failure ends.
bool KevReadEntry(const KevFieldEntry& entry, const Field& field, TObecnyLesniPrvek& record);
// The same with the entry's property of the record's class already found
// (a reader of many records of one class finds it once).
bool KevReadEntry(const KevFieldEntry& entry, const Field& field, TObecnyLesniPrvek& record, const PropInfo& property);
// Writes the record's property into the entry's column of the row being
// edited. False (nothing done) for an entry that is not plain, does nothing
// on writing, or whose value is not written (a survey year of 0).
bool KevWriteEntry(const KevFieldEntry& entry, TObecnyLesniPrvek& record, Field& field);
// The same with the entry's property of the record's class already found
// (a writer of many records of one class finds it once).
bool KevWriteEntry(const KevFieldEntry& entry, TObecnyLesniPrvek& record, Field& field, const PropInfo& property);
// Colours: the code of the "_br" column as the field colour of every name
// read, and the colour of the written name as a code (-1 for none).
void KevReadColour(const KevColourPair& pair, const Field& field, TObecnyLesniPrvek& record);
void KevWriteColour(const KevColourPair& pair, TObecnyLesniPrvek& record, Field& field);

}  // namespace sulka
