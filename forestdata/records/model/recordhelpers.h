#pragma once
// Small helpers the record files share: typed views of elements, the
// owners of a record, the unit's code-list holder and the stand's text.

#include <string>
#include <string_view>

#include "forestdata/records/model/records.h"

namespace sulka {

class tciselnik;
class Table;

namespace records {

template <class T> T* AsRecord(TElement* e) { return e ? e->As<T>() : nullptr; }

template <class T> T* OwnerOf(TObecnyLesniPrvek* r) {
  return AsRecord<T>(TObecnyLesniPrvek::FindOwnerOfClass(r, T::StaticClass()));
}

// The code-list holder the record reaches through its owners; nil without one.
tciselnik* CodeListsOf(TObecnyLesniPrvek* r);
// The holder's table; nil without a holder or a table.
Table* CodeTableOf(TObecnyLesniPrvek* r, CodeTable t);

// The stand's text as one value, its lines joined by "@$&", and back.
std::string StandText(const TPorost* p);
void SetStandText(TPorost* p, std::string_view text);

}  // namespace records
}  // namespace sulka
