// The forest-plan SQL database on SQLite and on a PostgreSQL server started
// on loopback: reading a unit of 50 compartments, 15,000 stand groups and
// 60,000 species rows into the records; "Kopíruj LHC" of that unit into a
// second database (on PostgreSQL beside the psql copy pipe over the same
// tables, counter pipe_s and ratio); "VybČárka" over 200 units.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "forestdata/inventory/older/plandatabase.h"
#include "forestdata/records/model/records.h"
#include "support/forestinventory/plandbunit.h"
#include "support/platform/headlessservices.h"
#include "support/tables/sqlservers.h"
#include "tables/database.h"
#include "tables/query.h"

namespace {

using namespace sulka;
using sulka::testing::SqlEngine;
using sulka::testing::SqlTestDatabase;

// kStands counts per compartment, kStoreys per stand group and kSpecies per storey. A stand gets
// exactly one group, so 50 * 300 gives the groups, * 2 the 30,000 storeys and * 2 again the
// species rows. kSpecies also bounds the index into codes[] in FillLargeUnit, so raising it needs
// more codes there.
constexpr int kCompartments = 50, kStands = 300, kStoreys = 2, kSpecies = 2;

// Inserts rows many at a time.
class Rows {
 public:
  Rows(std::string db, std::string table, std::vector<std::string> cols)
      : db_(std::move(db)), table_(std::move(table)), cols_(std::move(cols)) {}
  // Writes the last, partly filled batch. Of the 15,000 stands 37 batches of 400 go out from Add,
  // and the remaining 200 only here, so a Rows has to be gone before the transaction around it is
  // committed.
  ~Rows() { Flush(); }
  void Add(PlanDbRow row) {
    rows_.push_back(std::move(row));
    if (rows_.size() >= 400) Flush();
  }
  void Flush() {
    if (rows_.empty()) return;
    RowInserter in(db_, table_, cols_);
    std::vector<TableValue> values;
    for (const PlanDbRow& r : rows_) {
      values.clear();
      // Only the values are passed on and the names in the row are dropped, so a row must list its
      // columns in the order of cols_.
      for (const auto& nv : r) values.push_back(nv.second);
      in.Add(values);
    }
    in.Finish();
    rows_.clear();
  }

 private:
  std::string db_, table_;
  std::vector<std::string> cols_;
  std::vector<PlanDbRow> rows_;
};

// Leaves the transaction to the caller. The four Rows flush on return, so after the call all rows
// of the unit have been handed to the database.
void FillLargeUnit(const std::string& db, int64_t kod) {
  PlanDbInsert(db, "LHC", {{"LHC_KOD", kod}, {"LHC_KOD_ID", int64_t(0)}, {"LHC_NAZ", "Velký celek"}});
  const std::vector<std::string> key = {"LHC_KOD", "LHC_KOD_ID", "ODD", "ODD_ID", "DIL", "POR"};
  auto with = [&](std::initializer_list<const char*> more) {
    std::vector<std::string> k = key;
    k.insert(k.end(), more.begin(), more.end());
    return k;
  };
  Rows stands(db, "POROST", with({"MAJ_KOD", "OR_UR1_KOD", "POR_TEXT"}));
  Rows groups(db, "POROST_SKUP", with({"PSK", "PSK_P", "PSK_TEXT"}));
  Rows storeys(db, "ETAZ", with({"PSK", "ETAZ", "VEK", "ETAZ_PS"}));
  Rows species(db, "DREVINA", with({"PSK", "ETAZ", "DR_ZKR", "ZAST", "VYSKA"}));
  const char* codes[] = {"SM", "BK"};
  for (int64_t odd = 1; odd <= kCompartments; ++odd)
    for (int s = 0; s < kStands; ++s) {
      // Letter and number together are unique within a compartment: s runs through 20 letters,
      // then the number rises. s = 45 gives "f" and "3"; the 300 stands use "a" to "t" and "1" to
      // "15".
      const std::string dil(1, char('a' + s % 20)), por = std::to_string(s / 20 + 1);
      PlanDbRow k = {{"LHC_KOD", kod}, {"LHC_KOD_ID", int64_t(0)}, {"ODD", odd}, {"ODD_ID", odd}, {"DIL", dil}, {"POR", por}};
      // Puts the key columns of k first, in the same order as key above, which keeps each row in
      // step with the column lists made by with().
      auto row = [&](PlanDbRow more) {
        PlanDbRow r = k;
        r.insert(r.end(), more.begin(), more.end());
        return r;
      };
      stands.Add(row({{"MAJ_KOD", "1"}, {"OR_UR1_KOD", int64_t(1)}, {"POR_TEXT", "porost"}}));
      // Every 50th stand gets a text with an apostrophe, 6 in a compartment and 300 in the unit,
      // so reading and copying also meet a quote inside a value.
      groups.Add(row({{"PSK", "1"}, {"PSK_P", 1.5}, {"PSK_TEXT", s % 50 == 0 ? "a'b" : "text"}}));
      for (int e = 1; e <= kStoreys; ++e) {
        storeys.Add(row({{"PSK", "1"}, {"ETAZ", std::to_string(e)}, {"VEK", int64_t(40 * e)}, {"ETAZ_PS", 0.5}}));
        for (int d = 0; d < kSpecies; ++d)
          species.Add(row({{"PSK", "1"}, {"ETAZ", std::to_string(e)}, {"DR_ZKR", codes[d]}, {"ZAST", int64_t(50)},
                           {"VYSKA", int64_t(20)}}));
      }
    }
}

// Members are destroyed in reverse order, so form, which holds the connections, goes before the
// two databases it is connected to. Keep it last.
struct Prepared {
  std::unique_ptr<SqlTestDatabase> source, target;
  std::unique_ptr<TFU_DTB_LES> form;
};

// One database pair per engine and program run.
Prepared& PlanDbs(SqlEngine engine) {
  // Slot 0 is SQLite and slot 1 PostgreSQL; the test with != below picks the slot of the engine
  // not asked for.
  static std::unique_ptr<Prepared> made[2];
  // The two engines' forms share the connections' names: one at a time.
  if (auto& other = made[engine != SqlEngine::Postgres]) {
    other->form->LHP_DATABASE().Disconnect();
    other->form->NOVA_DATABASE().Disconnect();
  }
  auto& p = made[engine == SqlEngine::Postgres];
  // The databases were filled by an earlier benchmark, so only the connections are opened again,
  // which a call for the other engine had closed.
  if (p) {
    p->form->LHP_DATABASE().Connect();
    p->form->NOVA_DATABASE().Connect();
    return *p;
  }
  p = std::make_unique<Prepared>();
  p->source = std::make_unique<SqlTestDatabase>(engine);
  p->target = std::make_unique<SqlTestDatabase>(engine);
  p->form = std::make_unique<TFU_DTB_LES>();
  p->source->Configure(p->form->LHP_DATABASE());
  p->target->Configure(p->form->NOVA_DATABASE());
  p->form->LHP_DATABASE().Connect();
  p->form->NOVA_DATABASE().Connect();
  // The forms go at the program's end before the engine's list of
  // connections and the test server, which came after `made`: made now,
  // this goes first.
  static struct Release {
    ~Release() {
      for (auto& m : made) m.reset();
    }
  } release;
  // The tables are addressed by database name from here on, so both connections must be configured
  // and open before this.
  PlanDbCreateTables("LHP_ORAC");
  PlanDbCreateTables("LHP_NOVA");
  // One transaction around the whole fill; otherwise each insert statement would be committed on
  // its own, which is slow on both engines.
  p->form->LHP_DATABASE().StartTransaction();
  FillLargeUnit("LHP_ORAC", 1);
  // 200 small units for the apostrophe check.
  for (int64_t kod = 100000; kod < 100000 + 200 * 100; kod += 100) PlanDbUnit("LHP_ORAC", kod, 0, "Malý");
  p->form->LHP_DATABASE().Commit();
  return *p;
}

// An empty reason means the engine can be used. Otherwise the benchmark is marked as skipped with
// that reason, and the caller must return before PlanDbs tries to create databases on it.
bool Available(benchmark::State& state, SqlEngine engine) {
  const std::string why = sulka::testing::SqlEngineUnavailable(engine);
  if (why.empty()) return true;
  state.SkipWithError(why.c_str());
  return false;
}

void BM_PlanDbReadUnit(benchmark::State& state) {
  // The benchmark's argument is cast straight to the enum, so the 0 and 1 given at registration
  // must stay the values of SqlEngine.
  const auto engine = static_cast<SqlEngine>(state.range(0));
  if (!Available(state, engine)) return;
  ScopedHeadlessServices services;
  // Called ahead of the loop, so that creating and filling the databases stays out of the measured
  // time.
  Prepared& p = PlanDbs(engine);
  int64_t groups = 0;
  for (auto _ : state) {
    p.form->OtevriPorosty(1, 0);
    groups = 0;
    // Each call hands over one compartment until null ends the unit. The caller owns it and frees
    // it below, so the records of the unit are never all held here at once.
    while (TOddeleni* odd = NactiOddeleni_LHP(*p.form, 1, 0)) {
      for (int d = 0; d < odd->GetDilecMN()->GetPocetPrvku(); ++d)
        for (int s = 0; s < odd->GetDilecAt(d)->GetPorostMN()->GetPocetPrvku(); ++s)
          groups += odd->GetDilecAt(d)->GetPorostAt(s)->GetPorostniSkupinaMN()->GetPocetPrvku();
      odd->Free();
    }
  }
  // Reset in every iteration, so this is the count of a single pass: 15,000 when the unit was read
  // completely.
  state.counters["groups"] = double(groups);
}
BENCHMARK(BM_PlanDbReadUnit)->Arg(0)->Arg(1)->ArgNames({"postgres"})->Unit(benchmark::kMillisecond)->Iterations(3);

// The psql copy pipe of the unit's tables into the target, in seconds; -1
// when it failed.
double PsqlPipe(Prepared& p) {
  auto conn = [](const SqlTestDatabase& db) {
    std::string host, port, name, user;
    for (const std::string& line : db.Params()) {
      // Splits at the first '=', so a value may itself contain one. Lines with other keys are
      // ignored.
      const std::string k = line.substr(0, line.find('=')), v = line.substr(line.find('=') + 1);
      if (k == "SERVER NAME") host = v;
      if (k == "PORT") port = v;
      if (k == "DATABASE") name = v;
      if (k == "USER NAME") user = v;
    }
    return "psql -q -h '" + host + "' -p " + port + " -U " + user + " -d " + name;
  };
  const std::string from = conn(*p.source), to = conn(*p.target);
  // The time includes starting two psql processes for each of the five tables.
  const auto start = std::chrono::steady_clock::now();
  for (const char* t : {"LHC", "POROST", "POROST_SKUP", "ETAZ", "DREVINA"}) {
    // "select *" pairs columns by position, so a table must have the same column order in both
    // databases; PlanDbCreateTables makes both.
    const std::string cmd = from + " -c \"\\copy (select * from " + t + " where LHC_KOD=1) to stdout\" | " + to +
                            " -c \"\\copy " + t + " from stdin\"";
    if (std::system(cmd.c_str()) != 0) return -1;
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Empties every table of the schema in the target, so that each copy, by the form or by psql,
// starts from empty tables.
void ClearTarget() {
  for (const auto& [table, cols] : PlanDbSchema()) {
    Query q;
    q.SetDatabaseName("LHP_NOVA");
    q.SetSQLText("delete from " + table);
    q.ExecSQL();
  }
}

// Takes a copy, so sorting leaves the caller's list in order. Five values give the third, {1, 2,
// 3, 4} gives 2.5, and an empty list 0.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// On PostgreSQL each copy is followed by the psql pipe over the same
// tables (rounds interleaved, so that load falls on both alike): counters
// sulka_s and pipe_s (medians) and ratio, sulka_s / pipe_s.
void BM_PlanDbCopyUnit(benchmark::State& state) {
  const auto engine = static_cast<SqlEngine>(state.range(0));
  if (!Available(state, engine)) return;
  ScopedHeadlessServices services;
  Prepared& p = PlanDbs(engine);
  std::vector<double> ours, pipe;
  for (auto _ : state) {
    // Timed by hand as well, because the median and the ratio need the seconds of each round,
    // which the benchmark's own timer doesn't give.
    const auto start = std::chrono::steady_clock::now();
    if (!p.form->KopirujLHC(1, 0, 7, 0)) state.SkipWithError("copy refused");
    ours.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    state.PauseTiming();
    ClearTarget();
    if (engine == SqlEngine::Postgres) {
      pipe.push_back(PsqlPipe(p));
      // Removes what psql wrote, so the next round's copy finds the target empty again.
      ClearTarget();
    }
    state.ResumeTiming();
  }
  state.counters["sulka_s"] = Median(ours);
  // One failed pipe (-1) drops both counters: in {-1, 0.5, 0.6} the median would still look like a
  // valid 0.5. On SQLite the list is empty.
  if (!pipe.empty() && *std::min_element(pipe.begin(), pipe.end()) > 0) {
    state.counters["pipe_s"] = Median(pipe);
    state.counters["ratio"] = Median(ours) / Median(pipe);
  }
}
BENCHMARK(BM_PlanDbCopyUnit)->Arg(0)->Arg(1)->ArgNames({"postgres"})->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_PlanDbVybCarka(benchmark::State& state) {
  const auto engine = static_cast<SqlEngine>(state.range(0));
  if (!Available(state, engine)) return;
  ScopedHeadlessServices services;
  Prepared& p = PlanDbs(engine);
  size_t lines = 0;
  p.form->Output = [&](std::string_view) { ++lines; };
  for (auto _ : state) {
    // The count thus covers both clicks of the last iteration, not the sum over all of them.
    lines = 0;
    p.form->VybCarkaClick();
    p.form->VybCarkaClick();
  }
  // The form outlives this function, and the callback refers to the local variable lines, so it
  // must be removed before returning.
  p.form->Output = nullptr;
  state.counters["lines"] = double(lines);
}
BENCHMARK(BM_PlanDbVybCarka)->Arg(0)->Arg(1)->ArgNames({"postgres"})->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
