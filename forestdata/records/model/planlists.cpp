#include "forestdata/records/model/planlists.h"

#include "forestdata/codelists/codes/ciselnik.h"
#include "forestdata/codelists/tables/ownerrows.h"
#include "forestdata/codelists/tables/plansets.h"
#include "forestdata/codelists/util/routines.h"

namespace sulka {

TLesniMnozina* PlanSetList(TObecnyLesniPrvek* record, PlanList list) {
  TOwnerEntity* owner = record ? record->GetCiselFenraOwnEnt() : nullptr;
  auto* set = owner ? owner->As<TCiselFenra>() : nullptr;
  if (!set) return nullptr;
  switch (list) {
    case PlanList::Majetky: return set->majetkyMN.get();
    case PlanList::OLH: return set->OLHMN.get();
    case PlanList::Katastry: return set->katastryMN.get();
  }
  return nullptr;
}

int32_t OrpFromKu6(tciselnik* codeLists, std::string_view ku6) {
  if (!codeLists) return 0;
  Table* ku6Table = codeLists->GetTable(CodeTable::tb_KU6b);
  Table* obce = codeLists->GetTable(CodeTable::tbObce6);
  if (!ku6Table || !obce) return 0;
  return GetOrpFromKu6(DigitsToInt(ku6), *ku6Table, *obce);
}

}  // namespace sulka
