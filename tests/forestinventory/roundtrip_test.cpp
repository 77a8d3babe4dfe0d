// A Kev 98 unit read into the records and written back with nothing
// changed comes back as it was: every table of the data folder, row by row
// under its primary key, value by value as the table engine reads it (an
// empty field stays empty, a number keeps its stored digits, a row keeps
// its identity and the counters of ID.DB stay where they were).

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <ostream>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "core/base/strutil.h"
#include "core/base/text.h"
#include "core/elements/owned.h"
#include "forestdata/inventory/kev98/datamodule.h"
#include "forestdata/inventory/kev98/reader.h"
#include "forestdata/inventory/kev98/writer.h"
#include "forestdata/records/model/records.h"
#include "sourcefixture.h"
#include "support/platform/headlessservices.h"
#include "tables/table.h"
#include "tables/tablefiles.h"
#include "tables/value.h"

namespace sulka {
namespace {

namespace fs = std::filesystem;

const fs::path kSample = fs::path(SULKA_SOURCE_DIR) / "data" / "samples" / "kev98";

// A value exactly as stored: an empty field apart from 0 and from the
// empty text, a real with every digit it holds, a text with its blanks.
std::string Exact(const TableValue& v) {
  if (IsNull(v)) return "<empty>";
  if (const auto* d = std::get_if<double>(&v)) return fmt::format("{}", *d);
  if (const auto* i = std::get_if<int64_t>(&v)) return fmt::format("{}", *i);
  if (const auto* b = std::get_if<bool>(&v)) return *b ? "true" : "false";
  if (const auto* t = std::get_if<std::string>(&v)) return "\"" + *t + "\"";
  if (const auto* d = std::get_if<TableDate>(&v)) return fmt::format("{}.{}.{}", d->Day, d->Month, d->Year);
  return "<datetime>";
}

// The rows of a table by their primary key (a table without one: by the
// whole row), each column's exact value by its upper-cased name.
struct KeyedTable {
  std::vector<std::string> Columns;
  std::multimap<std::string, std::map<std::string, std::string>> Rows;
};

KeyedTable ReadKeyed(const std::string& path) {
  const TableFileContent content = ReadTableFile(path);
  KeyedTable out;
  for (const FieldDef& d : content.Defs) out.Columns.push_back(AsciiUpperCase(d.Name));
  const size_t keyFields = content.KeyFields > 0 ? size_t(content.KeyFields) : content.Defs.size();
  for (const auto& row : content.Rows) {
    std::string key;
    std::map<std::string, std::string> values;
    for (size_t i = 0; i < content.Defs.size(); ++i) {
      const std::string value = Exact(row[i]);
      if (i < keyFields) key += (key.empty() ? "" : ", ") + out.Columns[i] + "=" + value;
      values[out.Columns[i]] = value;
    }
    out.Rows.emplace(key, std::move(values));
  }
  return out;
}

// What differs between two data folders, one line per row or value (at
// most a few per table and column, with the count of the rest).
std::string Differences(const std::string& before, const std::string& after) {
  std::string out;
  for (const auto& entry : fs::directory_iterator(before)) {
    const std::string file = entry.path().filename().string();
    if (AsciiUpperCase(entry.path().extension().string()) != ".DB") continue;
    if (!fs::exists(fs::path(after) / file)) {
      out += file + ": missing\n";
      continue;
    }
    const KeyedTable a = ReadKeyed(entry.path().string());
    const KeyedTable b = ReadKeyed((fs::path(after) / file).string());
    if (a.Columns != b.Columns) out += file + ": columns differ\n";
    if (a.Rows.size() != b.Rows.size()) out += fmt::format("{}: {} rows before, {} after\n", file, a.Rows.size(), b.Rows.size());
    std::map<std::string, int> shown;  // per column (or "row"): lines given
    std::map<std::string, int> more;
    auto tell = [&](const std::string& what, const std::string& line) {
      if (shown[what]++ < 3) out += line;
      else ++more[what];
    };
    for (auto it = a.Rows.begin(); it != a.Rows.end(); it = a.Rows.upper_bound(it->first)) {
      auto [ab, ae] = a.Rows.equal_range(it->first);
      auto [bb, be] = b.Rows.equal_range(it->first);
      if (bb == be) {
        tell("row", fmt::format("{} [{}]: row gone\n", file, it->first));
        continue;
      }
      for (; ab != ae && bb != be; ++ab, ++bb)
        for (const auto& [column, value] : ab->second) {
          auto found = bb->second.find(column);
          const std::string now = found == bb->second.end() ? "<no column>" : found->second;
          if (now != value) tell(column, fmt::format("{} [{}] {}: {} -> {}\n", file, it->first, column, value, now));
        }
    }
    for (auto it = b.Rows.begin(); it != b.Rows.end(); it = b.Rows.upper_bound(it->first))
      if (!a.Rows.count(it->first)) tell("row", fmt::format("{} [{}]: row added\n", file, it->first));
    for (const auto& [what, n] : more) out += fmt::format("{} {}: {} more\n", file, what, n);
  }
  return out;
}

void CopyInto(const fs::path& from, const std::string& to) {
  for (const auto& entry : fs::directory_iterator(to)) fs::remove_all(entry.path());
  fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

struct Unit {
  Owned<TLHC> lhc = MakeOwned<TLHC>();
  std::vector<Owned<TOddeleni>> odds;
};

// Reads the unit, empties its folder and writes the unit back, as a
// transfer with nothing ticked does.
void ReadAndWriteBack(bool bezBarev) {
  TOvr98 dm;
  Unit u;
  dm.TB_LHC->First();
  NactiLHC_DB98(*u.lhc, dm);
  dm.TB_ODD->First();
  while (!dm.TB_ODD->Eof()) {
    TOddeleni* odd = nullptr;
    NactiOddeleni_DB98(odd, dm, bezBarev);
    u.odds.emplace_back(odd);
  }
  ASSERT_TRUE(dm.VymazZdroj(false));
  dm.TB_LHC->First();
  UlozLHC_DB98(*u.lhc, dm);
  for (auto& odd : u.odds) UlozOddeleni_DB98(*odd, dm, bezBarev);
}

class KevRoundTrip : public ::testing::Test {
 protected:
  // The sample unit in the fixture's folders, and a copy of its data
  // folder as it was.
  void UseSample() {
    CopyInto(kSample / "ZDROJ", source.Data());
    CopyInto(kSample / "PHS", source.Phs());
    before = source.Root() + "/before";
    fs::create_directories(before);
    CopyInto(source.Data(), before);
  }
  void KeepBefore() {
    before = source.Root() + "/before";
    fs::create_directories(before);
    CopyInto(source.Data(), before);
  }
  // One column of one table before and after, row by row under the key.
  std::string Column(const std::string& file, const std::string& column, bool afterRoundTrip) const {
    const KeyedTable t = ReadKeyed((fs::path(afterRoundTrip ? source.Data() : before) / file).string());
    std::string out;
    for (const auto& [key, values] : t.Rows) {
      auto it = values.find(AsciiUpperCase(column));
      out += "[" + key + "] " + (it == values.end() ? "<no column>" : it->second) + "\n";
    }
    return out;
  }

  ScopedHeadlessServices services;
  KevSourceFixture source;
  std::string before;
};

TEST_F(KevRoundTrip, TheSampleUnitComesBackTableByTableKeyByKey) {
  UseSample();
  ReadAndWriteBack(false);
  EXPECT_EQ(Differences(before, source.Data()), "");
}

// The values a round trip of the sample has been seen to change, one row
// each: the column keeps every row's value under its key.
struct SampleColumn {
  const char* file;
  const char* column;
};

void PrintTo(const SampleColumn& c, std::ostream* os) { *os << c.file << " " << c.column; }

class KevRoundTripColumns : public KevRoundTrip, public ::testing::WithParamInterface<SampleColumn> {};

TEST_P(KevRoundTripColumns, KeepsTheColumn) {
  UseSample();
  ReadAndWriteBack(false);
  const SampleColumn& c = GetParam();
  EXPECT_EQ(Column(c.file, c.column, true), Column(c.file, c.column, false));
}

INSTANTIATE_TEST_SUITE_P(
    SampleFaults, KevRoundTripColumns,
    ::testing::Values(SampleColumn{"LHC.DB", "LHC_KOD_ID"},       // the unit's code identity
                      SampleColumn{"PS.DB", "MAJ_KOD"},           // the stand group's owner
                      SampleColumn{"ETAZ.DB", "PROC_HS"},         // the management set's share
                      SampleColumn{"ETAZ.DB", "ETAZ"},            // the storey's key text
                      SampleColumn{"DREVINA.DB", "DR_ZAS_CELK"},  // a volume with a fraction
                      SampleColumn{"POR_POZN.DB", "ID"},          // the note rows' identities
                      SampleColumn{"POROST.DB", "KATEGORIE"},     // the stand's category number
                      SampleColumn{"POROST.DB", "KTG_STR"},       // the stand's category text
                      SampleColumn{"NAVRH.DB", "N_DRUH_VYKONU"},  // no proposal row added or lost
                      SampleColumn{"ID.DB", "ID"}),               // the identity counters
    [](const ::testing::TestParamInfo<SampleColumn>& info) {
      std::string name = std::string(info.param.file) + "_" + info.param.column;
      for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return name;
    });

}  // namespace
}  // namespace sulka
