// Stock recomputation of a whole unit: 60,000 species rows (25 sub-
// compartments x 8 stands x 5 stand groups x 2 storeys x 30 species) with
// mixed stock entry modes and the species code list as a Paradox table, each
// row's tabular values, stock from its entry mode, thinning and
// regeneration felling recomputed once per iteration.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/registration.h"
#include "forestdata/codelists/codes/ciselnik.h"
#include "forestdata/codelists/registration.h"
#include "forestdata/records/model/records.h"
#include "forestdata/records/registration.h"
#include "support/platform/headlessservices.h"
#include "tables/field.h"
#include "tables/table.h"

namespace sulka {
namespace {

const char* const kCodes[] = {"SM", "BO", "MD", "JD", "DB", "BK", "JS", "BR", "OL", "VL", "HB", "AK", "DG", "KR"};
// Must equal the number of entries in kCodes: it bounds the loop that fills the code table and
// wraps the rows' codes in k % kCodeCount.
constexpr int kCodeCount = 14;

// Builds the record tree and the code table once, so that the timed loop finds its rows ready.
// rows holds plain pointers into the tree under lhc and is of no use after lhc->Free().
struct StockUnit {
  TLHC* lhc = nullptr;
  std::vector<TDrevina*> rows;
  Table codes;
  std::filesystem::path dir;

  StockUnit() {
    RegisterCoreClasses();
    RegisterForestDataClasses();
    RegisterForestRecordClasses();
    // The process id in the name keeps two runs at the same time from sharing, and at the end
    // deleting, one directory.
    dir = std::filesystem::temp_directory_path() / ("sulka-stock-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    codes.SetDatabaseName(dir.string());
    codes.SetTableName("drevcis.db");
    codes.CreateTable({{"CKOD", FieldType::String, 3}, {"NKOD", FieldType::String, 4}});
    codes.Open();
    for (int i = 0; i < kCodeCount; ++i) {
      codes.Append();
      codes.FieldAt(0).SetAsString(kCodes[i]);
      codes.FieldAt(1).SetAsString(std::to_string(i * 6 + 1));
      codes.Post();
    }
    lhc = new TLHC();
    auto* ciselnik = new tciselnik();
    ciselnik->SetName("ciselnik");
    lhc->SetNextElement(ciselnik);
    // The code list gets the address of the member codes, so a StockUnit has to stay where it was
    // constructed and not be copied or moved.
    ciselnik->SetTable(CodeTable::tb_DrevCis, &codes);

    lhc->GetOddeleniMN()->SetNovyPrvek("1");
    TOddeleni* odd = lhc->GetOddeleni();
    odd->SetODD(1);
    // Counts rows over the whole unit, 0 to 59,999, and is not reset per storey, so the values
    // derived from it differ between storeys.
    int n = 0;
    for (int d = 0; d < 25; ++d) {
      odd->GetDilecMN()->SetNovyPrvek(std::string(1, static_cast<char>('a' + d)));
      TDilec* dil = odd->GetDilec();
      for (int p = 1; p <= 8; ++p) {
        dil->GetPorostMN()->SetNovyPrvek(std::to_string(p));
        TPorost* por = dil->GetPorost();
        for (int s = 1; s <= 5; ++s) {
          por->GetPorostniSkupinaMN()->SetNovyPrvek(std::to_string(s));
          TPorostniSkupina* psk = por->GetPorostniSkupina();
          psk->Plocha = 1.0 + s * 0.3;
          psk->LT = "3B2";
          for (int e = 1; e <= 2; ++e) {
            psk->GetEtazMN()->SetNovyPrvek(std::to_string(e));
            TEtaz* etaz = psk->GetEtaz();
            // n is a multiple of 30 here, so the age jumps about between 20 and 120: n = 0 gives
            // 20, n = 30 gives 100 (30 % 11 = 8), n = 60 gives 70.
            etaz->VEK = 20 + 10 * (n % 11);
            etaz->ZAKM = 7 + e;
            etaz->ETAZ_PP = psk->Plocha;
            etaz->ETAZ_PS = psk->Plocha * 0.9;
            etaz->TV_P = psk->Plocha * 0.5;
            etaz->TO_P = psk->Plocha * 0.2;
            for (int k = 0; k < 30; ++k, ++n) {
              // Rows are keyed by k and not by species code, since 30 rows share 14 codes: k = 0,
              // 14 and 28 all become SM.
              etaz->GetDrevinaMN()->SetNovyPrvekVzdy(std::to_string(k));
              TDrevina* r = etaz->GetDrevinaMN()->GetAktualni();
              r->SetDR_ZKR(kCodes[k % kCodeCount]);
              r->ZAST = 3 + k % 5;
              r->TLOUSTKA = 12 + (n % 40);
              r->VYSKA = 10 + (n % 25);
              r->DR_ZAS_HA = 150 + n % 200;
              r->DR_ZAS_CEL = 300 + n % 400;
              r->POCET_KMENU = 100 + n % 500;
              r->VYCETNI_ZAKLADNA = 10 + n % 20;
              // The entry mode cycles through "0" to "4". As each storey starts at a multiple of
              // 30, it gets six rows of each mode.
              r->ZPZADZAS = std::to_string(n % 5);
              r->ZpZadTO = "1";
              r->N_ProcentoTV = 10;
              rows.push_back(r);
            }
          }
        }
      }
    }
  }
  // The tree goes first, as its code list refers to codes; the table is closed before its
  // directory is deleted. A failed deletion lands in ec and is ignored, so the destructor does not
  // throw on it.
  ~StockUnit() {
    lhc->Free();
    codes.Close();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

void BM_StockRecomputationOfAUnit(benchmark::State& state) {
  ScopedHeadlessServices services;
  StockUnit unit;
  for (auto _ : state) {
    // The rows are not reset between iterations: each pass starts from the values the one before
    // it left.
    for (TDrevina* r : unit.rows) {
      r->RecomputeTabularValues();
      r->RecomputeStockFromEntryMode();
      r->RecomputeThinning();
      r->RecomputeDR_TO();
    }
    benchmark::ClobberMemory();
  }
  // Items are rows, 60,000 an iteration, so the reported rate is rows per second.
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(unit.rows.size()));
  state.counters["rows"] = static_cast<double>(unit.rows.size());
}
BENCHMARK(BM_StockRecomputationOfAUnit)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace sulka
