// A proposal run over a whole unit, as a batch of data-entry rules runs it
// record by record: for every storey of 5,000 stand groups a fresh rule
// vocabulary is bound, the thinning proposal from the plan-setting set's
// thinning table (rows with conditions), the regeneration-felling proposal
// and the rotation from the management set are written.

#include <benchmark/benchmark.h>

#include <string>

#include "core/elements/classinfo.h"
#include "core/elements/owned.h"
#include "core/registration.h"
#include "forestdata/codelists/registration.h"
#include "forestdata/codelists/tables/planrows.h"
#include "forestdata/codelists/tables/plansets.h"
#include "forestdata/records/model/records.h"
#include "forestdata/records/registration.h"
#include "forestdata/records/vocabulary/vocabulary.h"
#include "script/registration.h"
#include "support/platform/headlessservices.h"
#include "compartmentfill.h"

namespace sulka {
namespace {

void RegisterAll() {
  RegisterCoreClasses();
  RegisterScriptClasses();
  RegisterForestDataClasses();
  RegisterForestRecordClasses();
}

// One compartment of 50 sub-compartments with 10 stands of 10 stand groups
// each (5,000 groups), every group with two storeys of three species rows,
// and a plan-setting set with a thinning table and management sets.
Owned<TLHC> MakeUnit() {
  Owned<TLHC> lhc = MakeOwned<TLHC>();
  auto* set = new TCiselFenra();
  set->SetName("CiselFenra");
  lhc->TOwnerEntity::SetNextElement(set);
  const char* rows[][2] = {{"SM,JD,BO", "VZDY"}, {"SM,BK", "ZAKM > 5"}, {"BK,DB,BR", "ZAKM > 6 AND ZAKM < 10"},
                           {"SM", "DR_ZKR = 'SM' AND ZAKM > 3"}, {"BO,BR", "ZAKM >= 0"}};
  for (auto& r : rows) {
    auto* row = new TProbirkaPhs();
    set->ProbirkaPhsMN->SetNextElement(row);
    row->Drevina = r[0];
    row->Podminka = r[1];
    for (int i = 0; i < TProbirkaPhs::kSloupcu; ++i) row->ProcTV[static_cast<size_t>(i)] = 10 + i;
  }
  for (int hs = 1; hs <= 60; ++hs) {
    auto* row = new TCisHs();
    set->CisHsMN->SetNextElement(row);
    row->CISLO_HS = hs;
    row->HOSP_ZP = 1 + hs % 3;
    row->OBMYTI = 90 + hs;
    row->OBN_DOBA = 20 + hs % 20;
  }
  lhc->GetOddeleniMN()->SetNovyPrvek("1");
  TOddeleni* odd = lhc->GetOddeleni();
  FillBenchCompartment(odd, [&](int d, int s, int e, TEtaz& storey) {
    TEtaz* etaz = &storey;
    etaz->ETAZ_PS = 1.0;
    etaz->ZAKM = 7 - e;
    etaz->VEK = 90 - 40 * e;
    etaz->HS = 1 + (d + s) % 60;
    etaz->OBMYTI = 100;
    etaz->OBN_DOBA = 20;
    for (const char* dr : {"SM", "BK", "BR"}) {
      etaz->GetDrevinaMN()->SetNovyPrvek(dr);
      TDrevina* drevina = etaz->GetDrevina();
      drevina->DR_ZAS_HA = 300;
      drevina->DR_ZAS_CEL = 300;
      drevina->ZAST = dr[1] == 'R' ? 20 : 40;
    }
  });
  return lhc;
}

void BM_ProposalRunOverAUnit(benchmark::State& state) {
  ScopedHeadlessServices services;
  RegisterAll();
  Owned<TLHC> lhc = MakeUnit();
  const ElementClass& cls = TLHCPrezCele::StaticClass();
  const PropInfo* actions[] = {cls.FindProp("NavrhniTVPuv"), cls.FindProp("NavrhniTO"),
                               cls.FindProp("VypoctiObmytiObnDobu")};
  TOddeleni* odd = lhc->GetOddeleni();
  int64_t storeys = 0;
  for (auto _ : state) {
    for (int d = 0; d < odd->GetDilecMN()->GetCount(); ++d) {
      odd->GetDilecMN()->SetAktualniPrvek(odd->GetDilecAt(d));
      TDilec* dil = odd->GetDilecAt(d);
      for (int p = 0; p < dil->GetPorostMN()->GetCount(); ++p) {
        dil->GetPorostMN()->SetAktualniPrvek(dil->GetPorostAt(p));
        TPorost* por = dil->GetPorostAt(p);
        for (int s = 0; s < por->GetPorostniSkupinaMN()->GetCount(); ++s) {
          por->GetPorostniSkupinaMN()->SetAktualniPrvek(por->GetPorostniSkupinaAt(s));
          TPorostniSkupina* psk = por->GetPorostniSkupinaAt(s);
          for (int e = 0; e < psk->GetEtazMN()->GetCount(); ++e) {
            psk->GetEtazMN()->SetAktualniPrvek(psk->GetEtazAt(e));
            for (const PropInfo* action : actions) {
              TLHCPrezCele v(lhc.get());
              action->SetOrd(v, 1);
            }
            ++storeys;
          }
        }
      }
    }
  }
  state.SetItemsProcessed(storeys);
}
BENCHMARK(BM_ProposalRunOverAUnit)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace sulka
