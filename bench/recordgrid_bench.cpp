// The record grid: filling it from 2,000 stand groups in 40 columns (five
// of them code texts looked up in code lists), and one Enter key with 20
// cursor rules under the key (conditions on the rule vocabulary, jump
// rules of the first pass, immediate, deferred and exit actions).

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "core/elements/classbuilder.h"
#include "core/elements/owned.h"
#include "core/tools/world.h"
#include "forestdata/codelists/base/propertydesc.h"
#include "forestdata/codelists/codes/ciselnik.h"
#include "forestdata/records/grid/recordgrid.h"
#include "forestdata/records/model/records.h"
#include "forestdata/records/rules/cursorrules.h"
#include "tables/field.h"
#include "tables/table.h"
#include "toolworld_fixture.h"

namespace sulka {

// The open forest unit as the cursor rules find it.
class TGridBenchUnit : public TOwnerEntity {
  SULKA_CLASS(TGridBenchUnit, TOwnerEntity)
 public:
  TGridBenchUnit() = default;
  TLHC* lhc = nullptr;
};

SULKA_DEFINE_CLASS(TGridBenchUnit, "RecordGridBench") {
  b.Object<TLHC, &TGridBenchUnit::lhc, &TGridBenchUnit::lhc>("LHC");
}

namespace {

namespace fs = std::filesystem;

constexpr int kGroups = 2000;
// Columns shows kColumns - 5 plain fields beside the code texts, so the 5 there has to follow the
// length of kCodeTexts for the total to stay 40.
constexpr int kColumns = 40;
const char* const kCodeTexts[] = {"HOSP_ZP_Nazev", "TER_TYP_Nazev", "DAN_Nazev", "POT_VLAST_Nazev",
                                  "TypManag_Nazev"};

// One forest unit built down to a single stand that holds kGroups groups, with its code lists as
// real tables on disk. The constructor works from the top down: each SetNovyPrvek call is followed
// by the getter that hands back the element to fill in. Both benchmarks build their own, so
// neither sees the other's edits.
struct GridUnit {
  GridUnit() {
    lhc = new TLHC();
    lhc->GetOddeleniMN()->SetNovyPrvek("12");
    TOddeleni* odd = lhc->GetOddeleni();
    odd->SetODD(12);
    odd->GetDilecMN()->SetNovyPrvek("3");
    TDilec* dil = odd->GetDilec();
    dil->SetDIL("3");
    dil->GetPorostMN()->SetNovyPrvek("a");
    por = dil->GetPorost();
    por->SetPOR("a");
    auto* holder = new tciselnik();
    lhc->SetNextElement(holder);
    // The process id keeps two runs at the same time from writing, or removing, each other's
    // tables.
    folder = fs::temp_directory_path() / fmt::format("sulka-recordgrid-bench-{}", ::getpid());
    fs::create_directories(folder);
    CodeList(holder, CodeTable::tb_HZ, "hospodářský způsob");
    CodeList(holder, CodeTable::tb_TeTy1, "terénní typ");
    CodeList(holder, CodeTable::tb_Dan, "daňová skupina");
    CodeList(holder, CodeTable::tb_Pot_vla, "potenciální vlastník");
    CodeList(holder, CodeTable::tb_TypManag, "typ managementu");
    for (int i = 0; i < kGroups; ++i) {
      por->GetPorostniSkupinaMN()->SetNovyPrvek(std::to_string(i + 1));
      TPorostniSkupina* g = por->GetPorostniSkupina();
      g->SetPSK(std::to_string(i + 1));
      // The codes cycle within what CodeList writes (0 to 19), so each of these two finds its row:
      // group i = 9 gets HOSP_ZP 5 and TER_TYP 3. TER_TYP stays between 1 and 7, which the rule
      // conditions in BM_RecordGridEnter rely on.
      g->HOSP_ZP = i % 5 + 1;
      g->TER_TYP = std::to_string(i % 7 + 1);
      g->PSK_TEXT = fmt::format("Porostní skupina č. {} s popisem", i + 1);
      g->EnsureVlastnostiMN();
    }
  }
  // The tables are closed before their folder is removed. The Table objects themselves outlive
  // this body, as members are destroyed after it, so the pointers the holder was given are still
  // valid while lhc is freed.
  ~GridUnit() {
    for (auto& t : tables) t->Close();
    lhc->Free();
    fs::remove_all(folder);
  }
  void CodeList(tciselnik* holder, CodeTable which, const std::string& text) {
    auto t = std::make_unique<Table>();
    t->SetTableName((folder / (std::string(CodeTableName(which)) + ".DB")).string());
    t->CreateTable({{"Kod", FieldType::String, 12}, {"POPIS", FieldType::String, 60}}, {});
    t->Open();
    for (int r = 0; r < 20; ++r) {
      t->Append();
      t->FieldByName("Kod").SetAsString(std::to_string(r));
      t->FieldByName("POPIS").SetAsString(fmt::format("{} {}", text, r));
      t->Post();
    }
    t->First();
    // The holder gets a plain pointer; the table stays owned by the tables vector below.
    holder->SetTable(which, t.get());
    tables.push_back(std::move(t));
  }
  // 35 of the group's own fields and the five code texts.
  void Columns(TStringGridMuj* grid) {
    grid->BuildColumnsIfMissing();
    int plain = 0;
    bool own = false;
    for (TElement* e : grid->Columns()->Children()) {
      auto* d = e->As<TVlastnostiSloupcu>();
      if (d->PropName == "PSK") own = true;
      bool code = false;
      for (const char* name : kCodeTexts) code = code || d->PropName == name;
      // Plain fields count only from PSK onwards; columns before it are hidden unless they are
      // code texts. The order of the tests matters: ++plain runs only for a column that is about
      // to be shown, and is then at least 1, so it also counts as true. A code text stops at the
      // first test and uses up none of the 35.
      d->Visible = code || (own && plain < kColumns - 5 && ++plain);
    }
    grid->BuildColumns();
  }

  TLHC* lhc = nullptr;
  // Part of the tree under lhc and freed with it.
  TPorost* por = nullptr;
  fs::path folder;
  std::vector<std::unique_ptr<Table>> tables;
};

// The timed loop covers a grid's whole life: making it, choosing its columns, filling it and
// freeing it. The forest unit and its tables are built once, outside the timing.
void BM_RecordGridFill(benchmark::State& state) {
  ToolWorld tw;
  GridUnit unit;
  for (auto _ : state) {
    Owned<TStringGridMuj> grid = MakeOwned<TStringGridMuj>();
    grid->SetName("GridPsk");
    grid->FObLesMN = unit.por->GetPorostniSkupinaMN();
    unit.Columns(grid.get());
    grid->FillFromMnozina();
    // Reads the last column of the last row, rows of groups being counted from 1, so that the fill
    // has a result in use.
    benchmark::DoNotOptimize(grid->Cell(kColumns - 1, kGroups));
  }
  state.counters["cells"] = kGroups * kColumns;
}
BENCHMARK(BM_RecordGridFill)->Unit(benchmark::kMillisecond);

// The three action types carry the name themselves, while a plain jump rule carries it on a button
// placed under it. A new action type has to join the test below, or it would be given a button
// too.
void AddRule(TEntity* entry, TPodminkaSkoku* rule, const std::string& podminka, const std::string& name) {
  rule->Podminka = podminka;
  entry->SetNextElement(rule);
  if (rule->Is<TAkcePoEntru>() || rule->Is<TAkcePoEntruIhned>() || rule->Is<TAkcePoExitu>()) {
    rule->SetName(name);
    return;
  }
  auto* button = new TOkynkoTlacitko();
  button->SetName(name);
  rule->SetNextElement(button);
}

void BM_RecordGridEnter(benchmark::State& state) {
  ToolWorld tw;
  GridUnit unit;
  TObjectModel* model = tw.world->GetObjectModel();
  auto* open = new TGridBenchUnit();
  open->SetName("TLesniCelek");
  open->lhc = unit.lhc;
  model->SetNextElement(open);
  auto* root = new TPohybKurzoru();
  root->SetName("PohybKurzoru");
  model->SetNextElement(root);
  auto* entry = new TPohybKurzoru();
  // Joins the grid's name and the column's property; both must match the SetName and
  // ColumnOfProperty calls below for the rules to belong to the edited cell.
  entry->SetName("GridPsk#PSK_TEXT");
  root->SetNextElement(entry);
  // 20 rules: nine first-pass jumps that do not hold and one that does,
  // then four immediate, three deferred and three exit actions whose
  // conditions do not hold.
  for (int i = 0; i < 9; ++i) AddRule(entry, new TPodminkaSkoku(), fmt::format("TER_TYP = '9{}'::NAPRED", i), "GridPsk#DAN");
  AddRule(entry, new TPodminkaSkoku(), "PSK <> ''::NAPRED", "GridPsk#TER_TYP");
  for (int i = 0; i < 4; ++i) AddRule(entry, new TAkcePoEntruIhned(), fmt::format("TER_TYP = '8{}'", i), "DoplnMZD");
  for (int i = 0; i < 3; ++i) AddRule(entry, new TAkcePoEntru(), fmt::format("TER_TYP = '7{}'", i), "DoplnMZD");
  for (int i = 0; i < 3; ++i) AddRule(entry, new TAkcePoExitu(), fmt::format("TER_TYP = '6{}'", i), "DoplnMZD");

  Owned<TStringGridMuj> grid = MakeOwned<TStringGridMuj>();
  grid->SetName("GridPsk");
  grid->FObLesMN = unit.por->GetPorostniSkupinaMN();
  unit.Columns(grid.get());
  grid->FillFromMnozina();
  const int32_t textCol = grid->ColumnOfProperty("PSK_TEXT");
  int n = 0;
  std::vector<double> times;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    // Set anew on each pass, since the jump rule that holds may have taken the cursor to another
    // column.
    grid->SetCol(textCol);
    grid->SetRow(1 + n % kGroups);
    // The row wraps but the text does not: pass 0 and pass 2000 both edit row 1, with the numbers
    // 0 and 2000, so each Enter follows a real change.
    grid->SetEditText(textCol, grid->Row(), fmt::format("upravený text {}", n++));
    grid->KeyPress(U'\r');
    tw.services.pump.ProcessMessages();  // the deferred exit and Enter actions
    times.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
  }
  benchmark::DoNotOptimize(grid->Col());
  std::sort(times.begin(), times.end());
  // The index rounds down: 200 samples give 198, a single one gives 0.
  if (!times.empty()) state.counters["p99_us"] = times[std::min(times.size() - 1, times.size() * 99 / 100)];
}
BENCHMARK(BM_RecordGridEnter)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace sulka
