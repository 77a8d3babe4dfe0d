#pragma once
// The path most record tests start from: a new unit with compartment 12,
// sub-compartment "3" and stand "a", made through the collections as a
// loader makes them. The caller owns the unit.

#include "forestdata/records/model/records.h"

namespace sulka::testing {

struct UnitPath {
  TLHC* lhc = nullptr;
  TOddeleni* odd = nullptr;
  TDilec* dil = nullptr;
  TPorost* por = nullptr;
};

inline UnitPath MakeUnitPath() {
  UnitPath p;
  p.lhc = new TLHC();
  p.lhc->GetOddeleniMN()->SetNovyPrvek("12");
  p.odd = p.lhc->GetOddeleni();
  p.odd->SetODD(12);
  p.odd->GetDilecMN()->SetNovyPrvek("3");
  p.dil = p.odd->GetDilec();
  p.dil->SetDIL("3");
  p.dil->GetPorostMN()->SetNovyPrvek("a");
  p.por = p.dil->GetPorost();
  p.por->SetPOR("a");
  return p;
}

}  // namespace sulka::testing
