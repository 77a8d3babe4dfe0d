// The table engine against a plain loop over pxlib's record calls on the
// same 100,000-row Paradox table of 20 columns, and key search and ranges
// on it. The ratio engine/plain is printed by the Ratio benchmarks.

#include <benchmark/benchmark.h>

extern "C" {
#include <paradox.h>
}

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

#include <fmt/format.h>

#include "benchfolder.h"
#include "pxrecord.h"
#include "tables/field.h"
#include "tables/table.h"

namespace {

namespace fs = std::filesystem;
using namespace sulka;

// EngineWrite and PlainWrite number their rows 0 to kRows - 1 in the ID column; the key search and
// range benchmarks draw their keys from that span, so all of them must change together.
constexpr int kRows = 100000;

std::string Folder() {
  static const std::string folder = BenchFolder("tables-bench");
  return folder;
}

// ID (key), 5 texts, 5 integers, 5 floats, 2 dates, 2 Booleans.
FieldDefs Columns() {
  // The order here is a contract: the writers and readers address fields by position, 0 for ID, 1
  // to 5 texts, 6 to 10 integers, 11 to 15 floats, 16 and 17 dates, 18 and 19 Booleans. A column
  // inserted in the middle would shift all of them.
  FieldDefs defs = {{"ID", FieldType::Integer}};
  for (int i = 1; i <= 5; ++i) defs.push_back({fmt::format("TEXT{}", i), FieldType::String, 20});
  for (int i = 1; i <= 5; ++i) defs.push_back({fmt::format("CISLO{}", i), FieldType::Integer});
  for (int i = 1; i <= 5; ++i) defs.push_back({fmt::format("HODN{}", i), FieldType::Float});
  for (int i = 1; i <= 2; ++i) defs.push_back({fmt::format("DATUM{}", i), FieldType::Date});
  for (int i = 1; i <= 2; ++i) defs.push_back({fmt::format("PLATI{}", i), FieldType::Boolean});
  return defs;
}

// Returns seconds for the whole life of the table: creation, opening, all the rows and closing.
// PlainWrite times the same span, which keeps the two figures comparable.
double EngineWrite(const std::string& path) {
  const auto start = std::chrono::steady_clock::now();
  Table t;
  t.SetTableName(path);
  t.CreateTable(Columns(), {"ID"});
  t.Open();
  // The field pointers are gathered once, before the loop, so that looking fields up is not
  // charged to every row.
  std::vector<Field*> f;
  for (int i = 0; i < t.FieldCount(); ++i) f.push_back(&t.FieldAt(i));
  for (int r = 0; r < kRows; ++r) {
    t.Append();
    f[0]->SetAsInteger(r);
    for (int i = 1; i <= 5; ++i) f[size_t(i)]->SetAsString("žluťoučký kůň");
    for (int i = 6; i <= 10; ++i) f[size_t(i)]->SetAsInteger(r * i);
    for (int i = 11; i <= 15; ++i) f[size_t(i)]->SetAsFloat(r * 0.5 + i);
    // Days stay within 1 to 28, valid in every month. Row 59, for example, gets year 2019, month
    // 12, day 4.
    for (int i = 16; i <= 17; ++i) f[size_t(i)]->SetAsDate({2000 + r % 20, 1 + r % 12, 1 + r % 28});
    for (int i = 18; i <= 19; ++i) f[size_t(i)]->SetAsBoolean(r % 2);
    t.Post();
  }
  t.Close();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double PlainWrite(const std::string& path) {
  const auto start = std::chrono::steady_clock::now();
  const FieldDefs defs = Columns();
  pxdoc_t* doc = PX_new();
  FILE* fp = std::fopen(path.c_str(), "w+b");
  // The array and the names come from the document's own allocator because pxlib takes them over
  // and frees them with the document; a plain new or a string's buffer would not do.
  auto* fields = static_cast<pxfield_t*>(doc->malloc(doc, sizeof(pxfield_t) * defs.size(), "bench"));
  for (size_t i = 0; i < defs.size(); ++i) {
    fields[i].px_fname = PX_strdup(doc, defs[i].Name.c_str());
    fields[i].px_fdc = 0;
    // The lengths add up to a record of 4 + 5 x 20 + 5 x 4 + 5 x 8 + 2 x 4 + 2 x 1 = 174 bytes.
    // The default branch serves the Booleans, the one type of Columns() without a case.
    switch (defs[i].Type) {
      case FieldType::String: fields[i].px_ftype = pxfAlpha, fields[i].px_flen = 20; break;
      case FieldType::Integer: fields[i].px_ftype = pxfLong, fields[i].px_flen = 4; break;
      case FieldType::Float: fields[i].px_ftype = pxfNumber, fields[i].px_flen = 8; break;
      case FieldType::Date: fields[i].px_ftype = pxfDate, fields[i].px_flen = 4; break;
      default: fields[i].px_ftype = pxfLogical, fields[i].px_flen = 1; break;
    }
  }
  PX_create_fp(doc, fields, int(defs.size()), fp, pxfFileTypIndexDB);
  // Makes the first field the primary key, matching the {"ID"} key EngineWrite passes to
  // CreateTable.
  PX_set_value(doc, "numprimkeys", 1);
  // One buffer serves all rows, since each pass overwrites every field in it.
  std::vector<char> raw(size_t(PX_get_recordsize(doc)));
  // The texts in code page 1250, as the engine writes them.
  char text[] = "\xbelu\x9dou\xe8k\xfd k\xf9\xf2";
  for (int r = 0; r < kRows; ++r) {
    char* p = raw.data();
    for (size_t i = 0; i < defs.size(); ++i) {
      const int len = fields[i].px_flen;
      if (i == 0) PX_put_data_long(doc, p, len, r);
      else if (i <= 5) PX_put_data_alpha(doc, p, len, text);
      else if (i <= 10) PX_put_data_long(doc, p, len, r * int(i));
      else if (i <= 15) PX_put_data_double(doc, p, len, r * 0.5 + double(i));
      else if (i <= 17) PX_put_data_long(doc, p, len, TableDate{2000 + r % 20, 1 + r % 12, 1 + r % 28}.ToSerial());
      else PX_put_data_byte(doc, p, len, char(r % 2));
      // Fields lie packed without padding: TEXT1 starts at byte 4, CISLO1 at 104, HODN1 at 124,
      // DATUM1 at 164 and PLATI1 at 172.
      p += len;
    }
    PX_put_recordn(doc, raw.data(), r);
  }
  // The stream was opened here, so it is closed here, and only after pxlib has finished with the
  // document.
  PX_close(doc);
  PX_delete(doc);
  std::fclose(fp);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The table the reading benchmarks share, written through the engine; how
// long that took is the engine's writing figure.
double g_engineWriteSeconds = 0;

// The first caller writes the table and sets g_engineWriteSeconds; later calls just return the
// path. Benchmarks call it ahead of their timed loop, so the writing stays out of their own
// figures.
const std::string& TablePath() {
  static const std::string path = [] {
    const std::string p = Folder() + "/BENCH.DB";
    g_engineWriteSeconds = EngineWrite(p);
    return p;
  }();
  return path;
}

double EngineRead(const std::string& path, double& checksum) {
  const auto start = std::chrono::steady_clock::now();
  Table t;
  t.SetTableName(path);
  t.ReadOnly = true;
  t.Open();
  std::vector<Field*> f;
  for (int i = 0; i < t.FieldCount(); ++i) f.push_back(&t.FieldAt(i));
  for (t.First(); !t.Eof(); t.Next()) {
    checksum += double(f[0]->AsInteger()) + double(f[1]->AsString().size()) + f[11]->AsFloat();
    // Fetches all 20 values, because PX_retrieve_record on the plain side decodes the whole record
    // too.
    for (Field* x : f) benchmark::DoNotOptimize(x->Value());
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double PlainRead(const std::string& path, double& checksum) {
  const auto start = std::chrono::steady_clock::now();
  pxdoc_t* doc = PX_new();
  FILE* fp = std::fopen(path.c_str(), "rb");
  PX_open_fp(doc, fp);
  const int n = PX_get_num_records(doc);
  const int nf = PX_get_num_fields(doc);
  for (int r = 0; r < n; ++r) {
    pxval_t** v = PX_retrieve_record(doc, r);
    checksum += double(v[0]->value.lval) + double(v[1]->value.str.len) + v[11]->value.dval;
    // pxlib allocates the values anew for each record, so they are released row by row, and that
    // cost belongs to the plain figure.
    FreePxRecord(doc, v, nf);
  }
  PX_close(doc);
  PX_delete(doc);
  std::fclose(fp);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_ParadoxRead_Ratio(benchmark::State& state) {
  const std::string& path = TablePath();
  double engine = 0, plain = 0, c1 = 0, c2 = 0;
  for (auto _ : state) {
    // Both readers run in turn within each iteration, so a drift in machine load touches both. The
    // ratio is taken from the totals; above 1 the engine is the slower.
    engine += EngineRead(path, c1);
    plain += PlainRead(path, c2);
  }
  state.counters["engine_s"] = engine / double(state.iterations());
  state.counters["pxlib_s"] = plain / double(state.iterations());
  state.counters["ratio"] = engine / plain;
}
BENCHMARK(BM_ParadoxRead_Ratio)->Unit(benchmark::kMillisecond)->Iterations(2);

// Writing 100,000 rows: the engine's time is taken while it writes the
// shared table (Append, 20 fields, Post with its flush, for every row);
// the plain loop writes the same rows with pxlib's record calls. Run
// ParadoxWritePlain in a process of its own and divide.
void BM_ParadoxWriteEngine(benchmark::State& state) {
  TablePath();
  // The loop does no writing; the result is the engine_s counter, not the time the library
  // reports.
  for (auto _ : state) benchmark::DoNotOptimize(g_engineWriteSeconds);
  state.counters["engine_s"] = g_engineWriteSeconds;
}
BENCHMARK(BM_ParadoxWriteEngine)->Iterations(1);

void BM_ParadoxWritePlain(benchmark::State& state) {
  double plain = 0;
  for (auto _ : state) plain += PlainWrite(Folder() + "/PLAIN.DB");
  state.counters["pxlib_s"] = plain / double(state.iterations());
}
BENCHMARK(BM_ParadoxWritePlain)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ParadoxFindKey(benchmark::State& state) {
  Table t;
  t.SetTableName(TablePath());
  t.ReadOnly = true;
  t.Open();
  t.SetIndexFieldNames("ID");
  std::mt19937 rng(7);
  // Every key drawn exists, so only successful searches are measured; the fixed seed repeats the
  // same sequence in each run.
  std::uniform_int_distribution<int64_t> key(0, kRows - 1);
  std::vector<TableValue> k(1);
  int64_t found = 0;
  for (auto _ : state) {
    k[0] = key(rng);
    found += t.FindKey(k);
  }
  state.counters["searches_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  benchmark::DoNotOptimize(found);
}
BENCHMARK(BM_ParadoxFindKey);

void BM_ParadoxRange100(benchmark::State& state) {
  Table t;
  t.SetTableName(TablePath());
  t.ReadOnly = true;
  t.Open();
  t.SetIndexFieldNames("ID");
  std::mt19937 rng(7);
  // The greatest start is 99,899, whose range ends at 99,998, so no range runs past the last ID
  // and each holds 100 rows.
  std::uniform_int_distribution<int64_t> key(0, kRows - 101);
  int64_t sum = 0;
  for (auto _ : state) {
    const int64_t a = key(rng);
    t.SetRange({a}, {a + 99});
    for (t.First(); !t.Eof(); t.Next()) sum += t.FieldAt(0).AsInteger();
  }
  // Counts ranges, not rows: each one includes setting the range and walking its 100 records.
  state.counters["ranges_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_ParadoxRange100);

}  // namespace
