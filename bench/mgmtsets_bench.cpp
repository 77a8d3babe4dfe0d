// The management set of one storey with 10 species derived from a
// categories table of 500 rows, each with a special condition over the unit
// (20 different texts), as the row tests and as the category-text vote do
// it. The storey's stand has two categories and a status; every species
// finds its row only near the start of the table, so each look-up scans
// nearly all rows.

#include <benchmark/benchmark.h>

#include <string>

#include "core/registration.h"
#include "forestdata/codelists/registration.h"
#include "forestdata/codelists/tables/planrows.h"
#include "forestdata/codelists/tables/plansets.h"
#include "forestdata/records/model/records.h"
#include "forestdata/records/model/switches.h"
#include "forestdata/records/registration.h"
#include "support/platform/headlessservices.h"

namespace sulka {
namespace {

const char* const kSpecies[] = {"SM", "BO", "MD", "JD", "DB", "BK", "JS", "BR", "OL", "VL"};

struct MgmtUnit {
  ScopedHeadlessServices services;
  TLHC* lhc = nullptr;
  TEtaz* etaz = nullptr;

  MgmtUnit() {
    RegisterCoreClasses();
    RegisterForestDataClasses();
    RegisterForestRecordClasses();
    lhc = new TLHC();
    lhc->GetOddeleniMN()->SetNovyPrvek("1");
    TOddeleni* odd = lhc->GetOddeleni();
    odd->GetDilecMN()->SetNovyPrvek("a");
    TDilec* dil = odd->GetDilec();
    dil->GetPorostMN()->SetNovyPrvek("1");
    TPorost* por = dil->GetPorost();
    por->GetKategorie1MN()->SetNovaKategorieVcetnePrekryvu("10/32a");
    por->GetZvlStMN()->SetNovaZvlStVcetnePrekryvu("55");
    por->GetPorostniSkupinaMN()->SetNovyPrvek("1");
    TPorostniSkupina* psk = por->GetPorostniSkupina();
    psk->LT = "3K1";
    psk->GetEtazMN()->SetNovyPrvek("1");
    etaz = psk->GetEtaz();
    etaz->ZAKM = 8;
    for (const char* code : kSpecies) {
      etaz->GetDrevinaMN()->SetNovyPrvek(code);
      TDrevina* d = etaz->GetDrevina();
      d->SetDR_ZKR(code);
      d->ZAST = 10;
    }

    auto* f = new TCiselFenra();
    f->SetName("CiselFenra");
    lhc->TOwnerEntity::SetNextElement(f);
    auto* lt = new TLesTypPhs();
    lt->SlLesTyp[0] = "3K1";
    f->LTPhsMN->SetNextElement(lt);
    for (int i = 0; i < 500; ++i) {
      auto* row = new TDrKtgPhs();
      row->CisRadku = i + 1;
      // The first ten rows fit the stand and one species each; the rest
      // list other categories and species.
      const bool fits = i < 10;
      const std::string other = std::to_string(20 + i % 7);
      row->Ktg_ZvlSt = fits ? "10/32a:55" : other + ":" + std::to_string(50 + i % 9);
      row->KtgPhs = fits ? "10" : other;
      row->ZkrDrev = fits ? std::string(kSpecies[i]) + ",XX" : "AA,BB,CC";
      row->DrevPodpur = fits ? "YY" : "DD";
      row->SpecPodminka = "ZAKM > " + std::to_string(i % 20 - 15);
      f->DrKtgPhsMN->SetNextElement(row);
      auto* set = new THospSoubPhs();
      set->CisRad1 = i + 1;
      set->SlHospSoub[0] = std::to_string(20 + i % 5);
      f->HsPhsMN->SetNextElement(set);
    }
  }
  ~MgmtUnit() { lhc->Free(); }
};

void BM_HsByRowTests(benchmark::State& state) {
  MgmtUnit unit;
  SetPocitatHSdleKolbetPostaru(false);
  for (auto _ : state) benchmark::DoNotOptimize(unit.etaz->GetHSdleKolbetNas());
  SetPocitatHSdleKolbetPostaru(true);
}
BENCHMARK(BM_HsByRowTests)->Unit(benchmark::kMicrosecond);

void BM_HsByCategoryTexts(benchmark::State& state) {
  MgmtUnit unit;
  SetPocitatHSdleKolbetPostaru(true);
  // The category-text vote runs the first attempt "10/32a:55" against every
  // row's items: the first ten rows list it.
  for (auto _ : state) benchmark::DoNotOptimize(unit.etaz->GetHSdleKolbetNas());
}
BENCHMARK(BM_HsByCategoryTexts)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace sulka
