#pragma once
// Small helpers the species, stock and afforestation values share; not for
// use outside the record model.

#include <cstdint>
#include <string>
#include <string_view>

#include "forestdata/records/model/recordhelpers.h"

namespace sulka {

class Table;
class tciselnik;
class TObecnyLesniPrvek;
enum class CodeTable : uint8_t;

namespace species {

// Whole units, a half to the even neighbour.
int32_t Round(double x);
// The code lists the record reaches through its owners and their tables.
using records::CodeListsOf;
using records::CodeTableOf;
// A whole decimal number and nothing else (a leading "+" allowed).
bool ParseInt(std::string_view text, int32_t& value);
// Column KOD_NEM of the species code list for the code, trimmed; when that
// is empty, column POP_NEMEC. Empty for a blank code.
std::string GermanAbbreviation(TObecnyLesniPrvek* r, const std::string& code);

}  // namespace species
}  // namespace sulka
