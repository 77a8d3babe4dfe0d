#pragma once
// The records' way to the unit's plan-setting set: its lists of owners,
// forest managers and cadastral areas, and the municipality of a six-digit
// cadastral code from the code lists.

#include <cstdint>
#include <string>
#include <string_view>

namespace sulka {

class TLesniMnozina;
class TObecnyLesniPrvek;
class tciselnik;

enum class PlanList : uint8_t { Majetky, OLH, Katastry };

// The list of the plan-setting set the record reaches through its owners;
// nil without a set.
TLesniMnozina* PlanSetList(TObecnyLesniPrvek* record, PlanList list);

// The municipality number of a six-digit cadastral code plus 200000, or 0
// when the code is not found.
int32_t OrpFromKu6(tciselnik* codeLists, std::string_view ku6);

}  // namespace sulka
