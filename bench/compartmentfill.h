#pragma once
// The compartment the record benchmarks work on: 50 sub-compartments of 10
// stands of 10 stand groups (5,000 groups of 2 ha), each group with two
// storeys. `fill` gives each new storey its values and rows; it is called
// with the sub-compartment index d, the group index s and the storey index e.

#include <string>

#include "forestdata/records/model/records.h"

namespace sulka {

template <class Fill> void FillBenchCompartment(TOddeleni* odd, Fill fill) {
  odd->SetODD(1);
  for (int d = 0; d < 50; ++d) {
    odd->GetDilecMN()->SetNovyPrvek(std::to_string(d));
    TDilec* dil = odd->GetDilec();
    for (int p = 0; p < 10; ++p) {
      dil->GetPorostMN()->SetNovyPrvek(std::string(1, static_cast<char>('a' + p)));
      TPorost* por = dil->GetPorost();
      for (int s = 0; s < 10; ++s) {
        por->GetPorostniSkupinaMN()->SetNovyPrvek(std::to_string(s + 1));
        TPorostniSkupina* psk = por->GetPorostniSkupina();
        psk->Plocha = 2.0;
        for (int e = 0; e < 2; ++e) {
          psk->GetEtazMN()->SetNovyPrvek(std::to_string(e + 1));
          fill(d, s, e, *psk->GetEtaz());
        }
      }
    }
  }
}

}  // namespace sulka
