// The database table element as scripts drive it: 100,000 records appended
// one by one, each filled through the value elements, stored and posted, into
// a dBASE and into a Paradox table of five columns. The time goal is 2 s for
// each table. A Paradox table is read back by pxlib afterwards: every row in
// the file, the last one whole.
//
// Paradox, 100,000 posts (Release, this machine): 4.2 s while each post
// sought, read back and flushed every piece through stdio; 0.9 s with the
// writes by offset and the last block's rows, link and count in one write.
// The plain dBASE reader wrote the whole table at each post (quadratic in
// the rows); it now appends the new records and the count in place.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include <fmt/format.h>

#include "benchfolder.h"
#include "pxrecord.h"
#include "app/registerall.h"
#include "core/base/appsettings.h"
#include "core/elements/owned.h"
#include "core/elements/valueelements.h"
#include "exchange/dbf/dbtable.h"
#include "tables/dbase/dbffile.h"
#include "tables/table.h"

namespace {

namespace fs = std::filesystem;
using namespace sulka;

constexpr int kRows = 100000;

std::string Folder() {
  static const std::string folder = BenchFolder("dbtable-bench");
  return folder;
}

// NAZEV text, KOD integer, PLOCHA float, LES Boolean, POZN text.
std::string MakeTable(bool paradox, int round) {
  const std::string path = Folder() + fmt::format("/t{}.{}", round, paradox ? "DB" : "dbf");
  fs::remove(path);
  if (paradox) {
    Table t;
    t.SetTableName(path);
    t.CreateTable({{"NAZEV", FieldType::String, 20},
                   {"KOD", FieldType::Integer},
                   {"PLOCHA", FieldType::Float},
                   {"LES", FieldType::Boolean},
                   {"POZN", FieldType::String, 40}});
  } else {
    DbfTable::Create(path, {{"NAZEV", 'C', 20, 0}, {"KOD", 'N', 9, 0}, {"PLOCHA", 'N', 12, 2}, {"LES", 'L', 1, 0},
                            {"POZN", 'C', 40, 0}});
  }
  return path;
}

// Rows pxlib finds in the file, and the KOD of the last one (-1 when unread).
std::pair<int, long> ParadoxRowsAndLastKod(const std::string& path) {
  std::pair<int, long> out{0, -1};
  FILE* fp = std::fopen(path.c_str(), "rb");
  if (!fp) return out;
  pxdoc_t* doc = PX_new();
  if (PX_open_fp(doc, fp) >= 0) {
    out.first = PX_get_num_records(doc);
    if (pxval_t** v = out.first > 0 ? PX_retrieve_record(doc, out.first - 1) : nullptr) {
      out.second = v[1]->isnull ? -1 : v[1]->value.lval;
      FreePxRecord(doc, v, PX_get_num_fields(doc));
    }
    PX_close(doc);
  }
  PX_delete(doc);
  std::fclose(fp);
  return out;
}

void BM_DBTableAppendPost(benchmark::State& state) {
  static const bool registered = [] {
    RegisterAllClasses();
    return true;
  }();
  (void)registered;
  // 0 dBASE, 1 Paradox, 2 dBASE through the plain dBASE reader (No_BDE).
  const bool paradox = state.range(0) == 1;
  const bool plain = state.range(0) == 2;
  int round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const std::string path = MakeTable(paradox, round++);
    const bool noBde = NoBde();
    SetNoBde(plain);
    Owned<TDBTableElement> t(new TDBTableElement());
    SetNoBde(noBde);
    t->SetFileName(path);
    t->SetActive(true);
    if (!t->GetActive()) {
      state.SkipWithError("the table did not open");
      return;
    }
    TDBFieldsCollection* f = t->GetFields();
    auto at = [&](int i) { return f->GetElement(i)->As<TTypeElement>(); };
    state.ResumeTiming();
    for (int r = 0; r < kRows; ++r) {
      t->SetAppend(true);
      at(0)->SetAsString(fmt::format("Porost {}", r));
      at(1)->SetAsInteger(r + 1);
      at(2)->SetAsFloat(r * 0.25);
      at(3)->SetAsBoolean(r % 2 == 0);
      at(4)->SetAsString("žluťoučký kůň");
      t->SetStoreFields(true);
      t->SetPost(true);
    }
    state.PauseTiming();
    if (t->GetRecordCount() != kRows) state.SkipWithError("records missing");
    t.reset();
    if (paradox && ParadoxRowsAndLastKod(path) != std::pair<int, long>{kRows, long(kRows)})
      state.SkipWithError("the file does not hold the rows");
    if (!paradox) {
      DbfTable check;
      std::string error;
      if (!check.Load(path, error) || check.RecordCount() != kRows || check.GetText(kRows, 1) != std::to_string(kRows))
        state.SkipWithError("the file does not hold the rows");
    }
    fs::remove(path);
    state.ResumeTiming();
  }
  state.counters["rows"] = kRows;
}
BENCHMARK(BM_DBTableAppendPost)->Arg(0)->Arg(1)->Arg(2)->ArgName("dbase_paradox_plain")->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
