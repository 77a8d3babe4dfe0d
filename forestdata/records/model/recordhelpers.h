#pragma once
// Small helpers the record files share: typed views of elements, the
// owners of a record, the unit's code-list holder and the stand's text.

#include <memory>
#include <string>
#include <string_view>

#include "forestdata/records/model/records.h"

namespace sulka {

class tciselnik;
class Table;
class DatasetStateGuard;

namespace records {

template <class T> T* AsRecord(TElement* e) { return e ? e->As<T>() : nullptr; }

template <class T> T* OwnerOf(TObecnyLesniPrvek* r) {
  return AsRecord<T>(TObecnyLesniPrvek::FindOwnerOfClass(r, T::StaticClass()));
}

// The code-list holder the record reaches through its owners; nil without one.
tciselnik* CodeListsOf(TObecnyLesniPrvek* r);
// The holder's table; nil without a holder or a table.
Table* CodeTableOf(TObecnyLesniPrvek* r, CodeTable t);

// TB_Mel_Drev of the record's code lists for one look-up: open, ordered by
// its key and ranged over every management set; nil without the table. The
// table is shared with the code-text look-ups and the windows, so its order,
// range and position are put back as they were when the view ends.
class MelDrevView {
 public:
  explicit MelDrevView(TObecnyLesniPrvek* r);
  ~MelDrevView();
  MelDrevView(const MelDrevView&) = delete;
  MelDrevView& operator=(const MelDrevView&) = delete;
  Table* get() const { return table_; }

 private:
  Table* table_ = nullptr;
  std::unique_ptr<DatasetStateGuard> keep_;
  std::string order_;
};

// The stand's text as one value, its lines joined by "@$&", and back.
std::string StandText(const TPorost* p);
void SetStandText(TPorost* p, std::string_view text);

}  // namespace records
}  // namespace sulka
