#include "forestdata/records/model/planlists.h"

#include "core/elements/classinfo.h"
#include "forestdata/codelists/base/lesniprvek.h"

namespace sulka {

namespace {

std::string_view ListName(PlanList list) {
  switch (list) {
    case PlanList::Majetky: return "majetkyMN";
    case PlanList::OLH: return "OLHMN";
    case PlanList::Katastry: return "katastryMN";
  }
  return {};
}

}  // namespace

TLesniMnozina* PlanSetList(TObecnyLesniPrvek* record, PlanList list) {
  TOwnerEntity* set = record ? record->GetCiselFenraOwnEnt() : nullptr;
  if (!set) return nullptr;
  const PropInfo* p = set->ClassType().FindProp(ListName(list));
  if (!p || !p->GetObj) return nullptr;
  TElement* e = p->GetObj(*set);
  return e ? e->As<TLesniMnozina>() : nullptr;
}

int32_t OrpFromKu6(tciselnik* /*codeLists*/, std::string_view /*ku6*/) { return 0; }

}  // namespace sulka
