// The tree and list view tools over big element trees, on the headless
// widgets: a list view filled from 100,000 children with three property
// columns and its first screen of rows read (aim: 0.5 s or less; the rows
// are made as they are shown, not one item per cell); a node of 100,000
// children opened in the tree view (aim: 0.3 s or less); the tree's
// refresh over 10,000 opened nodes (aim: 0.1 s or less).

#include <benchmark/benchmark.h>

#include <string>

#include "core/elements/classbuilder.h"
#include "core/elements/owned.h"
#include "core/tools/world.h"
#include "shell/controlelementsex.h"
#include "shell/registration.h"
#include "support/platform/headlessservices.h"

namespace sulka {

// A row of the views: three published properties.
class TBenchViewRow : public TOwnerEntity {
  SULKA_CLASS(TBenchViewRow, TOwnerEntity)
 public:
  TBenchViewRow() = default;
  int32_t Cislo = 0;
  std::string Druh;
  double Plocha = 0;
};
SULKA_DEFINE_CLASS(TBenchViewRow, "Bench") {
  b.Integer<&TBenchViewRow::Cislo, &TBenchViewRow::Cislo>("Cislo");
  b.String<&TBenchViewRow::Druh, &TBenchViewRow::Druh>("Druh");
  b.Float<&TBenchViewRow::Plocha, &TBenchViewRow::Plocha>("Plocha");
}

namespace {

// The rows, each with one child of its own (so every node has a
// placeholder), under one parent.
TOwnerEntity* Rows(int count, int childrenEach) {
  auto* parent = new TOwnerEntity();
  parent->SetName("rows");
  for (int i = 0; i < count; ++i) {
    auto* row = new TBenchViewRow();
    row->SetName("r" + std::to_string(i));
    row->Cislo = i;
    row->Druh = i % 2 ? "smrk" : "buk";
    row->Plocha = i * 0.25;
    for (int k = 0; k < childrenEach; ++k) row->SetNextElement(new TBenchViewRow());
    parent->SetNextElement(row);
  }
  return parent;
}

void BM_ListViewOfAHundredThousandRows(benchmark::State& state) {
  ScopedHeadlessServices services;
  RegisterScriptControlClasses();
  Owned<TOwnerEntity> rows(Rows(100000, 0));
  Owned<TFenra_ListView> view(new TFenra_ListView());
  for (const char* p : {"Cislo", "Druh", "Plocha"}) {
    view->GetColumns()->SetNextColumnName(p);
    view->GetColumns()->GetLastColumn()->PropertyName = p;
  }
  IControl* c = view->GetControl();
  for (auto _ : state) {
    view->SetInput(nullptr);
    view->SetInput(rows.get());
    // The first screen of rows shown.
    std::string shown;
    for (int32_t r = 0; r < 40; ++r)
      for (int32_t k = 0; k < 4; ++k) shown += c->Cell(r, k);
    benchmark::DoNotOptimize(shown);
  }
  state.counters["rows"] = c->RowCount();
}
BENCHMARK(BM_ListViewOfAHundredThousandRows)->Unit(benchmark::kMillisecond);

void BM_TreeViewOpensANodeOfAHundredThousand(benchmark::State& state) {
  ScopedHeadlessServices services;
  RegisterScriptControlClasses();
  Owned<TOwnerEntity> rows(Rows(100000, 1));
  Owned<TFenra_TreeView> tree(new TFenra_TreeView());
  tree->SetInput(rows.get());
  for (auto _ : state) {
    tree->ExpandRow(0, true);
    state.PauseTiming();
    benchmark::DoNotOptimize(tree->RowCount());
    tree->ExpandRow(0, false);
    state.ResumeTiming();
  }
  tree->ExpandRow(0, true);
  state.counters["rows"] = tree->RowCount();
}
BENCHMARK(BM_TreeViewOpensANodeOfAHundredThousand)->Unit(benchmark::kMillisecond);

void BM_TreeViewRefreshesTenThousandOpenNodes(benchmark::State& state) {
  ScopedHeadlessServices services;
  RegisterScriptControlClasses();
  // 100 nodes of 100 children, every one of them opened.
  Owned<TOwnerEntity> rows(Rows(100, 0));
  for (TElement* row : rows->Children())
    for (int k = 0; k < 99; ++k) row->AsEntity()->SetNextElement(new TBenchViewRow());
  Owned<TFenra_TreeView> tree(new TFenra_TreeView());
  tree->SetInput(rows.get());
  tree->ExpandRow(0, true);
  for (int32_t r = tree->RowCount() - 1; r > 0; --r) tree->ExpandRow(r, true);
  for (auto _ : state) tree->SetCheck(true);
  state.counters["rows"] = tree->RowCount();
}
BENCHMARK(BM_TreeViewRefreshesTenThousandOpenNodes)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace sulka
