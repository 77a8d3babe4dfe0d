#pragma once
// Categories, special statuses, protection codes and free texts that the
// attached tables of a unit's data folder assign to a stand group or piece
// of non-stand land, a stand, a sub-compartment, a compartment or the whole
// unit. A record takes the rows of the most specific level that has any.
// The tables are those of the code-list holder; the record methods that
// read them are declared with the records (records.h).

#include <string>
#include <string_view>

namespace sulka {

class Table;
class TLesniPlosnyPrvek;

// The level search over a table indexed ODDELENI, DILEC, POROST, PSKBzlJp,
// ID: the record's own rows, then its stand's, sub-compartment's,
// compartment's and the unit's (ODDELENI 0). True when a level has rows;
// that level's range stays applied (the last, empty one when none has),
// and the caller cancels it.
bool LocateAttachedRows(TLesniPlosnyPrvek* record, Table* table);
bool LocateAttachedRowsByKey(int32_t odd, std::string_view dil, std::string_view por, Table* table,
                             std::string_view elementKey);
// The same without the record's level, over ODDELENI, DILEC, POROST, ID.
bool LocateStandRows(int32_t odd, std::string_view dil, std::string_view por, Table* table);

// Separate-table mode.
void LoadOchrPrirFromSeparateTables(TLesniPlosnyPrvek* record);
void AddOchrPrirTextsFromSeparateTables(TLesniPlosnyPrvek* record);
// Combined-table mode: the stand-category table's protection rows, and the
// question whether the computed text replaces the one shown (with ask).
void LoadOchrPrirFromKategPor(TLesniPlosnyPrvek* record, bool ask);
void AddPoznamkyFromKategPor(TLesniPlosnyPrvek* record);

// By the mode switch.
void LoadOchrPrir(TLesniPlosnyPrvek* record, bool ask);
void AddOchrPrirTexts(TLesniPlosnyPrvek* record);

}  // namespace sulka
