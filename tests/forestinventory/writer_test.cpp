// Writing forest-plan records into Kev 98 tables: units read with the
// reader are written back into an emptied source and the tables compared
// row by row; the proposal rows, notes, colours and failures of single
// records over small sources made in the test.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "core/base/strutil.h"
#include "core/base/text.h"
#include "core/elements/owned.h"
#include "core/elements/propertytext.h"
#include "forestdata/codelists/base/propertydesc.h"
#include "forestdata/inventory/kev98/datamodule.h"
#include "forestdata/inventory/kev98/fieldmaps.h"
#include "forestdata/inventory/kev98/kevtables.h"
#include "forestdata/inventory/kev98/reader.h"
#include "forestdata/inventory/kev98/schema.h"
#include "forestdata/inventory/kev98/storedrows.h"
#include "forestdata/inventory/kev98/writer.h"
#include "forestdata/inventory/unit/lesnicelek.h"
#include "forestdata/records/model/records.h"
#include "sourcefixture.h"
#include "support/forestinventory/kevunit.h"
#include "tables/fielddefs.h"
#include "support/platform/headlessservices.h"
#include "tables/errors.h"
#include "tables/journal.h"
#include "tables/field.h"
#include "tables/table.h"
#include "tables/tablefiles.h"

namespace sulka {
namespace {

namespace fs = std::filesystem;

// --- comparing two data folders --------------------------------------------------------------

// Numbers as reals, texts without the blanks Paradox pads with; an empty
// field is 0 or the empty text, as the records hold it.
std::string ValueText(const TableValue& v, FieldType type) {
  if (IsNull(v)) return type == FieldType::String ? std::string() : fmt::format("{:.6f}", 0.0);
  if (const auto* d = std::get_if<double>(&v)) return fmt::format("{:.6f}", *d);
  if (const auto* i = std::get_if<int64_t>(&v)) return fmt::format("{:.6f}", double(*i));
  if (const auto* b = std::get_if<bool>(&v)) return *b ? "true" : "false";
  if (const auto* t = std::get_if<TableText>(&v)) return TrimSpaces(*t);
  if (const auto* d = std::get_if<TableDate>(&v)) return fmt::format("{}.{}.{}", d->Day, d->Month, d->Year);
  return "<datetime>";
}

// Per table: each row as the place of its parent in the record tree and
// its own columns without identities. A row's identity is never compared
// (the writer allocates new ones); note lines are numbered by their place
// under the stand.
struct CanonicalRow {
  std::string Parent;
  std::vector<std::pair<std::string, std::string>> Columns;
  std::string Text() const {
    std::string t = "under " + Parent.substr(0, 8) + ":";
    for (const auto& [c, v] : Columns) t += " " + c + "=" + v;
    return t;
  }
};
using FolderRows = std::map<std::string, std::vector<CanonicalRow>>;

bool RowIsEmptyNote(const TableFileContent& content, const std::vector<TableValue>& row) {
  for (size_t i = 0; i < content.Defs.size(); ++i)
    if (AsciiUpperCase(content.Defs[i].Name) == "POZNAMKA") return ValueText(row[i], FieldType::String).empty();
  return false;
}

FolderRows Canonical(const std::string& folder, const std::map<std::string, std::set<std::string>>& skip) {
  FolderRows out;
  // table -> ID text -> the row's place: its ancestors' values, hashed
  std::map<std::string, std::map<std::string, std::string>> placeOfId;
  for (const KevTable* table : KevDataTables()) {
    if (table->File == "ID.DB" || !KevTableExists(folder, table->File)) continue;
    if (skip.count(table->File) && skip.at(table->File).count("*")) continue;
    TableFileContent content = ReadTableFile(KevTablePath(folder, table->File));
    const std::set<std::string> none;
    const std::set<std::string>& skipped = skip.count(table->File) ? skip.at(table->File) : none;
    int idCol = -1, linkCol = -1;
    for (size_t i = 0; i < content.Defs.size(); ++i) {
      const std::string upper = AsciiUpperCase(content.Defs[i].Name);
      if (upper == "ID") idCol = int(i);
      if (upper == "VAZBA") linkCol = int(i);
    }
    const bool numberedLines = table->File == "POR_POZN.DB";
    if (numberedLines)
      std::stable_sort(content.Rows.begin(), content.Rows.end(), [&](const auto& a, const auto& b) {
        const int c = CompareValues(a[size_t(linkCol)], b[size_t(linkCol)]);
        return c < 0 || (c == 0 && CompareValues(a[size_t(idCol)], b[size_t(idCol)]) < 0);
      });
    std::map<std::string, int> lineOfParent;
    const bool groupNotes = table->File == "PS_POZN.DB";
    for (const auto& row : content.Rows) {
      // Every stand group is written with a note row of its own, empty or
      // not: an empty note row holds nothing to compare.
      if (groupNotes && RowIsEmptyNote(content, row)) continue;
      CanonicalRow r;
      if (!table->Parent.empty() && linkCol >= 0) {
        const std::string link = ValueText(row[size_t(linkCol)], FieldType::Float);
        const auto& parents = placeOfId[table->Parent];
        auto it = parents.find(link);
        r.Parent = it == parents.end() ? "orphan " + link : it->second;
      }
      if (numberedLines) r.Columns.emplace_back("line", std::to_string(lineOfParent[r.Parent]++));
      for (size_t i = 0; i < content.Defs.size(); ++i) {
        if (int(i) == idCol || int(i) == linkCol || skipped.count(AsciiUpperCase(content.Defs[i].Name))) continue;
        r.Columns.emplace_back(content.Defs[i].Name, ValueText(row[i], content.Defs[i].Type));
      }
      if (idCol >= 0)
        placeOfId[table->File][ValueText(row[size_t(idCol)], FieldType::Float)] =
            fmt::format("{:016x}", std::hash<std::string>{}(r.Text()));
      out[table->File].push_back(std::move(r));
    }
  }
  return out;
}

// What differs between the tables read and written: per column the values
// one side has more often than the other (a few of each), then, when every
// column holds the same values, the rows that sit elsewhere in the tree.
std::string Differences(const FolderRows& a, const FolderRows& b) {
  std::string out;
  std::set<std::string> tables;
  for (const auto& [t, rows] : a) tables.insert(t);
  for (const auto& [t, rows] : b) tables.insert(t);
  const std::vector<CanonicalRow> none;
  for (const std::string& t : tables) {
    const auto& ra = a.count(t) ? a.at(t) : none;
    const auto& rb = b.count(t) ? b.at(t) : none;
    if (ra.size() != rb.size()) {
      out += fmt::format("{}: {} rows read, {} rows written\n", t, ra.size(), rb.size());
      continue;
    }
    std::map<std::string, std::map<std::string, int>> count;  // column -> value -> read minus written
    for (const auto& r : ra)
      for (const auto& [c, v] : r.Columns) ++count[c][v];
    for (const auto& r : rb)
      for (const auto& [c, v] : r.Columns) --count[c][v];
    bool columnsDiffer = false;
    for (const auto& [c, values] : count) {
      std::string read, written;
      for (const auto& [v, n] : values) {
        if (n > 0 && read.size() < 80) read += fmt::format(" \"{}\"x{}", v, n);
        if (n < 0 && written.size() < 80) written += fmt::format(" \"{}\"x{}", v, -n);
      }
      if (read.empty() && written.empty()) continue;
      columnsDiffer = true;
      out += fmt::format("{} {}: read{} / written{}\n", t, c, read, written);
    }
    if (columnsDiffer) continue;
    std::vector<std::string> ta, tb, onlyA, onlyB;
    for (const auto& r : ra) ta.push_back(r.Text());
    for (const auto& r : rb) tb.push_back(r.Text());
    std::sort(ta.begin(), ta.end());
    std::sort(tb.begin(), tb.end());
    std::set_difference(ta.begin(), ta.end(), tb.begin(), tb.end(), std::back_inserter(onlyA));
    std::set_difference(tb.begin(), tb.end(), ta.begin(), ta.end(), std::back_inserter(onlyB));
    for (size_t i = 0; i < std::min<size_t>(2, onlyA.size()); ++i) out += t + " read only: " + onlyA[i] + "\n";
    for (size_t i = 0; i < std::min<size_t>(2, onlyB.size()); ++i) out += t + " written only: " + onlyB[i] + "\n";
  }
  return out;
}

void CopyFolder(const std::string& from, const std::string& to) {
  fs::remove_all(to);
  fs::create_directories(to);
  fs::copy(from, to, fs::copy_options::recursive);
}

// Every record below an element that keeps rows read from a table.
void RecordsWithRows(TElement& e, std::vector<TObecnyLesniPrvek*>& out) {
  if (auto* r = e.As<TObecnyLesniPrvek>(); r && KeptRows(*r)) out.push_back(r);
  if (auto* entity = e.As<TEntity>())
    for (int i = 0; i < entity->GetCount(); ++i)
      if (TElement* child = entity->GetElement(i)) RecordsWithRows(*child, out);
}

class KevWriter : public ::testing::Test {
 protected:
  bool ShownContaining(std::string_view part) const {
    for (const std::string& t : services.ui.Texts())
      if (t.find(part) != std::string::npos) return true;
    return false;
  }
  struct Unit {
    Owned<TLHC> lhc = MakeOwned<TLHC>();
    std::vector<Owned<TOddeleni>> odds;
  };
  // The unit row and every compartment, in table order.
  static Unit ReadAll(TOvr98& dm, bool bezBarev = false) {
    Unit u;
    dm.TB_LHC->First();
    NactiLHC_DB98(*u.lhc, dm);
    dm.TB_ODD->First();
    while (!dm.TB_ODD->Eof()) {
      TOddeleni* odd = nullptr;
      NactiOddeleni_DB98(odd, dm, bezBarev);
      u.odds.emplace_back(odd);
    }
    return u;
  }
  // Empties the source and writes the unit into it.
  static void WriteAll(TOvr98& dm, Unit& u, bool bezBarev = false) {
    ASSERT_TRUE(dm.VymazZdroj(false));
    dm.TB_LHC->First();
    UlozLHC_DB98(*u.lhc, dm);
    for (auto& odd : u.odds) UlozOddeleni_DB98(*odd, dm, bezBarev);
  }
  // Reads the source, writes it back and answers what differs from a copy
  // taken before.
  std::string RoundTrip(KevSourceFixture& source, const std::map<std::string, std::set<std::string>>& skip) {
    const std::string before = source.Root() + "/before";
    CopyFolder(source.Data(), before);
    {
      TOvr98 dm;
      Unit u = ReadAll(dm);
      WriteAll(dm, u);
    }
    return Differences(Canonical(before, skip), Canonical(source.Data(), skip));
  }

  // A generated unit read whole, with its records that keep rows.
  struct GeneratedUnitRead {
    static bool Write(KevSourceFixture& s) {
      WriteKevUnit(s.Data(), s.Phs(), KevUnitShape{});
      return true;
    }
    KevSourceFixture source;
    const bool written = Write(source);
    TOvr98 dm;
    Unit u = ReadAll(dm);
    std::vector<TObecnyLesniPrvek*> records = [this] {
      std::vector<TObecnyLesniPrvek*> out;
      for (auto& odd : u.odds) RecordsWithRows(*odd, out);
      return out;
    }();
  };

  ScopedHeadlessServices services;
};

// What a round trip through the records does not keep, column by column,
// and why; everything else must come back as it was. Each change below is
// what the records or the tables themselves do with the value.
const std::map<std::string, std::set<std::string>>& KnownChanges() {
  static const std::map<std::string, std::set<std::string>> known = {
      // The group table posts an empty PSK as "vv".
      {"PS.DB", {"PSK"}},
  };
  return known;
}

TEST_F(KevWriter, WritesAGeneratedUnitBackAsItWasRead) {
  KevSourceFixture source;
  WriteKevUnit(source.Data(), source.Phs(), KevUnitShape{});
  EXPECT_EQ(RoundTrip(source, KnownChanges()), "");
}

// Texts filling their columns with Czech letters, numbers at the ends of
// what their columns hold, empty values: each comes back as it was.
struct ExtremeValue {
  const char* file;
  const char* column;
  TableValue value;
};

std::string Repeated(std::string_view part, size_t letters) {
  std::string out;
  while (Utf8Length(out) + Utf8Length(part) <= letters) out += part;
  for (size_t i = 0; Utf8Length(out) < letters; ++i) out += part[i];
  return out;
}

TEST_F(KevWriter, WritesExtremeValuesBackAsTheyWereRead) {
  const ExtremeValue values[] = {
      {"LHC.DB", "LHC_NAZ", std::string("Příliš žluťoučký kůň úpěl ďábelské ódy!!")},
      {"LHC.DB", "LHP_TAX", std::string()},
      {"POR_POZN.DB", "POZNAMKA", Repeated("Kůrovec, vítr a sníh poškodily okraj porostu; ponechat výstavky. ", 255)},
      {"PS.DB", "PRIB_VZD", int64_t{32767}},
      {"PS.DB", "PSK_V", 99999.99},  // posting rounds it to hundredths
      {"PS.DB", "HOSP_TVAR", std::string()},
      {"ETAZ.DB", "VEK", int64_t{0}},
      {"ETAZ.DB", "OBMYTI", int64_t{32767}},
      {"DREVINA.DB", "ZAST", int64_t{0}},
      {"DREVINA.DB", "VYCETNI_ZAKLADNA", 0.000001},
  };
  KevSourceFixture source;
  WriteKevUnit(source.Data(), source.Phs(), KevUnitShape{});
  for (const ExtremeValue& v : values) {
    Table t;
    t.SetDatabaseName(source.Data());
    t.SetTableName(v.file);
    t.Open();
    t.First();
    t.Edit();
    t.FieldByName(v.column).SetValue(v.value);
    t.Post();
    t.Close();
  }
  EXPECT_EQ(RoundTrip(source, KnownChanges()), "");
}

TEST_F(KevWriter, WritesWhatItWroteUnchanged) {
  KevSourceFixture source;
  WriteKevUnit(source.Data(), source.Phs(), KevUnitShape{});
  RoundTrip(source, {});
  EXPECT_EQ(RoundTrip(source, {}), "");
}

// --- records made in the test, written into an empty source -----------------------------------

// Compartment n with sub-compartment "a", stand "1", stand group "1" of
// 2 ha and storey "1".
struct Tree {
  Owned<TOddeleni> odd = MakeOwned<TOddeleni>();
  TPorost* por = nullptr;
  TPorostniSkupina* psk = nullptr;
  TEtaz* etaz = nullptr;
};
Tree MakeCompartment(int n) {
  Tree t;
  t.odd->SetODD(n);
  t.odd->GetDilecMN()->SetNovyPrvek("a");
  TDilec* dil = t.odd->GetDilec();
  dil->SetDIL("a");
  dil->GetPorostMN()->SetNovyPrvek("1");
  t.por = dil->GetPorost();
  t.por->SetPOR("1");
  t.por->GetPorostniSkupinaMN()->SetNovyPrvek("1");
  t.psk = t.por->GetPorostniSkupina();
  t.psk->SetPSK("1");
  t.psk->Plocha = 2.0;
  t.psk->GetEtazMN()->SetNovyPrvek("1");
  t.etaz = t.psk->GetEtaz();
  t.etaz->SetETAZ("1");
  return t;
}

TDrevina* AddSpecies(TEtaz& e, const std::string& code, int zast) {
  e.GetDrevinaMN()->SetNovyPrvekVzdy(code);
  auto* d = dynamic_cast<TDrevina*>(e.GetDrevinaMN()->GetAktualniPrvek());
  d->SetDR_ZKR(code);
  d->ZAST = zast;
  return d;
}

using Row = std::map<std::string, std::string>;

// The rows of a table of the source, each column (upper-cased) as text,
// through the table engine (the module's pending rows included).
std::vector<Row> RowsOf(const std::string& folder, std::string_view file) {
  Table t;
  t.SetDatabaseName(folder);
  t.SetTableName(file);
  t.ReadOnly = true;
  t.Open();
  std::vector<Row> rows;
  for (t.First(); !t.Eof(); t.Next()) {
    Row r;
    for (int i = 0; i < t.FieldCount(); ++i) {
      const Field& f = t.FieldAt(i);
      r[AsciiUpperCase(f.FieldName())] = f.IsNull() ? "<null>" : TrimSpaces(f.AsString());
    }
    rows.push_back(std::move(r));
  }
  return rows;
}

std::vector<Row> RowsOfKind(const std::string& folder, int kind) {
  std::vector<Row> out;
  for (Row& r : RowsOf(folder, "NAVRH.DB"))
    if (r["N_DRUH_VYKONU"] == std::to_string(kind)) out.push_back(std::move(r));
  return out;
}

// A module on the fixture's empty source, with the unit row written.
class EmptySource {
 public:
  explicit EmptySource(const KevSourceOptions& options = {}) : source(options) {
    dm = std::make_unique<TOvr98>();
    lhc->RId = 1;
    lhc->LHC_KOD = 312;
    dm->TB_LHC->First();
    UlozLHC_DB98(*lhc, *dm);
  }
  KevSourceFixture source;
  std::unique_ptr<TOvr98> dm;
  Owned<TLHC> lhc = MakeOwned<TLHC>();
};

// Note lines made in the program are rows with identities of their own
// (the counter of POR_POZN), in line order; a line number as the ID would
// repeat the identities of other stands' lines.
TEST_F(KevWriter, WritesNoteLinesInOrderUnderIdentitiesOfTheirOwn) {
  EmptySource target;
  Tree t = MakeCompartment(1);
  t.por->POR_TEXT = {"Porost poškozený větrem.", "Zmlazení buku.", "Ponechat výstavky."};
  t.psk->PSK_TEXT = "Skupina s přirozeným zmlazením jedle.";
  t.por->EnsureVlastnostiMN();
  t.por->SetBarvaVlastnosti("POR_TEXT_Vse", kClAqua);
  TDilec* dil = t.odd->GetDilec();
  dil->GetPorostMN()->SetNovyPrvek("2");
  dil->GetPorost()->SetPOR("2");
  dil->GetPorost()->POR_TEXT = {"Druhý porost.", "Řádek dva."};
  UlozOddeleni_DB98(*t.odd, *target.dm, false);

  std::vector<Row> notes = RowsOf(target.source.Data(), "POR_POZN.DB");
  ASSERT_EQ(notes.size(), 5u);
  std::map<std::string, std::vector<std::pair<std::string, std::string>>> byStand;
  for (Row& r : notes) byStand[r["VAZBA"]].emplace_back(r["ID"], r["POZNAMKA"]);
  ASSERT_EQ(byStand.size(), 2u);
  const std::vector<std::pair<std::string, std::string>> first = {
      {"1", "Porost poškozený větrem."}, {"2", "Zmlazení buku."}, {"3", "Ponechat výstavky."}};
  const std::vector<std::pair<std::string, std::string>> second = {{"4", "Druhý porost."}, {"5", "Řádek dva."}};
  EXPECT_EQ(byStand.begin()->second, first);
  EXPECT_EQ(std::next(byStand.begin())->second, second);
  EXPECT_EQ(notes[0]["POZNAMKA_BR"], "5");

  // The stand group's note goes into the row appended beside the group's.
  std::vector<Row> groups = RowsOf(target.source.Data(), "PS.DB");
  std::vector<Row> groupNotes = RowsOf(target.source.Data(), "PS_POZN.DB");
  ASSERT_EQ(groups.size(), 1u);
  ASSERT_EQ(groupNotes.size(), 1u);
  EXPECT_EQ(groupNotes[0]["VAZBA"], groups[0]["ID"]);
  EXPECT_EQ(groupNotes[0]["POZNAMKA"], "Skupina s přirozeným zmlazením jedle.");

  // Read back, the stands have their lines in order.
  target.dm->TB_ODD->First();
  TOddeleni* back = nullptr;
  NactiOddeleni_DB98(back, *target.dm, false);
  Owned<TOddeleni> held(back);
  EXPECT_EQ(back->GetDilecAt(0)->GetPorostAt(0)->POR_TEXT, t.por->POR_TEXT);
}

TEST_F(KevWriter, ACompartmentIsWrittenWholeOrNotAtAll) {
  EmptySource target;
  Tree one = MakeCompartment(1);
  one.odd->EnsureVlastnostiMN();
  one.odd->SetBarvaVlastnosti("ODD", kClAqua);
  AddSpecies(*one.etaz, "SM", 100);
  UlozOddeleni_DB98(*one.odd, *target.dm, false);
  const std::string after = target.source.Root() + "/after-one";
  CopyFolder(target.source.Data(), after);

  // The second stand's note does not fit its column: the failure comes
  // after the first stand with its group, storey and species is written.
  Tree two = MakeCompartment(2);
  const int32_t ridBefore = two.odd->RId;
  AddSpecies(*two.etaz, "BK", 100);
  two.por->POR_TEXT = {"Krátká poznámka."};
  TDilec* dil = two.odd->GetDilec();
  dil->GetPorostMN()->SetNovyPrvek("2");
  dil->GetPorost()->SetPOR("2");
  const std::string tooLong(256, 'z');
  dil->GetPorost()->POR_TEXT = {"Na první řádek se vejde.", tooLong};
  try {
    UlozOddeleni_DB98(*two.odd, *target.dm, false);
    ADD_FAILURE() << "a note longer than its column was written";
  } catch (const EFieldValueError& e) {
    EXPECT_NE(std::string(e.what()).find("řádek 2"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("256"), std::string::npos) << e.what();
  }
  EXPECT_EQ(two.odd->RId, ridBefore);
  // Every table (the identity counters too) is as it was before.
  for (const char* file : {"ODDELENI.DB", "DILEC.DB", "POROST.DB", "POR_POZN.DB", "PS.DB", "ETAZ.DB",
                                  "DREVINA.DB", "NAVRH.DB", "ID.DB"}) {
    SCOPED_TRACE(file);
    EXPECT_EQ(RowsOf(target.source.Data(), file), RowsOf(after, file));
  }
  for (const Row& r : RowsOf(target.source.Data(), "POR_POZN.DB")) EXPECT_EQ(r.at("POZNAMKA").find("zzz"), std::string::npos);

  // The next compartment is written as if nothing had happened, and the
  // first one's colour, posted after its row, stayed with it.
  Tree three = MakeCompartment(3);
  UlozOddeleni_DB98(*three.odd, *target.dm, false);
  std::vector<Row> odds = RowsOf(target.source.Data(), "ODDELENI.DB");
  ASSERT_EQ(odds.size(), 2u);
  EXPECT_EQ(odds[0]["ODD"], "1");
  EXPECT_EQ(odds[0]["ODD_BR"], "5");
  EXPECT_EQ(odds[1]["ODD"], "3");
  EXPECT_EQ(RowsOf(target.source.Data(), "DREVINA.DB").size(), 1u);
  // The numbers go on from the counters the first compartment left: none
  // the failed one drew is kept anywhere, in ID.DB or beside it.
  EXPECT_EQ(three.odd->RId, one.odd->RId + 1);
  auto counterIn = [](const std::string& folder, std::string_view name) {
    for (const Row& r : RowsOf(folder, "ID.DB"))
      if (r.at("TABULKA") == TrimSpaces(KevIdentityKey(name))) return int64_t(std::stoll(r.at("ID")));
    return int64_t{-1};
  };
  for (const auto& [name, file] : std::vector<std::pair<std::string_view, std::string_view>>{
           {"ODDELENI", "ODDELENI.DB"}, {"DILEC", "DILEC.DB"}, {"POROST", "POROST.DB"}, {"PS", "PS.DB"},
           {"ETAZ", "ETAZ.DB"}, {"DREVINA", "DREVINA.DB"}}) {
    SCOPED_TRACE(name);
    const int64_t added = int64_t(RowsOf(target.source.Data(), file).size() - RowsOf(after, file).size());
    EXPECT_EQ(counterIn(target.source.Data(), name), counterIn(after, name) + added);
  }
}

// A program killed between two writes of a compartment's commit leaves
// the folder to be put back: the next open of its tables finds every table
// as before the compartment.
int g_stopUp = -1;
uint64_t g_stopAt = 0;
void StopAtWrite(uint64_t n) {
  if (n != g_stopAt) return;
  const char c = 's';
  if (::write(g_stopUp, &c, 1) != 1) ::_exit(4);
  for (;;) ::pause();  // until the parent kills
}

TEST_F(KevWriter, ACompartmentKilledInItsCommitIsPutBackWholeAtTheNextOpen) {
  // The first write, an early one and the last (a commit of this
  // compartment writes 16 times).
  for (uint64_t stopAt : {uint64_t(1), uint64_t(6), uint64_t(16)}) {
    SCOPED_TRACE(fmt::format("killed at write {}", stopAt));
    auto target = std::make_unique<EmptySource>();
    const std::string data = target->source.Data();
    Tree one = MakeCompartment(1);
    AddSpecies(*one.etaz, "SM", 100);
    UlozOddeleni_DB98(*one.odd, *target->dm, false);
    const std::string after = target->source.Root() + "/after-one";
    CopyFolder(data, after);
    Tree two = MakeCompartment(2);
    AddSpecies(*two.etaz, "BK", 100);
    two.por->POR_TEXT = {"Krátká poznámka.", "Druhý řádek."};
    int up[2];
    ASSERT_EQ(::pipe(up), 0);
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::close(up[0]);
      g_stopUp = up[1];
      g_stopAt = stopAt;
      SetJournalWriteHook(&StopAtWrite);
      try {
        UlozOddeleni_DB98(*two.odd, *target->dm, false);
      } catch (const std::exception&) {
        ::_exit(3);
      }
      ::_exit(0);
    }
    ::close(up[1]);
    char c = 0;
    const bool stopped = ::read(up[0], &c, 1) == 1;
    if (stopped) ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(up[0]);
    ASSERT_TRUE(stopped) << status;
    EXPECT_TRUE(fs::exists(data + "/" + std::string(kJournalFileName)));
    // This process's tables are clean: closing them writes nothing.
    target->dm.reset();
    for (const char* file : {"ODDELENI.DB", "DILEC.DB", "POROST.DB", "POR_POZN.DB", "PS.DB", "PS_POZN.DB", "ETAZ.DB",
                             "DREVINA.DB", "NAVRH.DB", "ID.DB"}) {
      SCOPED_TRACE(file);
      EXPECT_EQ(RowsOf(data, file), RowsOf(after, file));
    }
    EXPECT_FALSE(fs::exists(data + "/" + std::string(kJournalFileName)));
  }
}

TEST_F(KevWriter, NewIdentitiesStayAboveTheRowsOfTheTable) {
  // ID.DB has lost its counters while the tables still hold rows.
  KevSourceFixture source;
  source.AddRow("LHC.DB", {{"ID", 1.0}, {"LHC_KOD", 312.0}});
  source.AddRow("ODDELENI.DB", {{"VAZBA", 1.0}, {"ID", 7.0}, {"ODD", int64_t{1}}});
  TOvr98 dm;
  dm.TB_LHC->First();
  Tree t = MakeCompartment(2);
  UlozOddeleni_DB98(*t.odd, dm, true);
  EXPECT_EQ(t.odd->RId, 8);
  std::set<std::string> ids;
  for (Row& r : RowsOf(source.Data(), "ODDELENI.DB")) EXPECT_TRUE(ids.insert(r["ID"]).second) << r["ID"];
  EXPECT_EQ(source.Counter("ODDELENI"), 8);
}

// The two species of a pair (a living row and one of dead standing trees
// with the same code) each have their thinning and regeneration-felling
// rows, and read back each takes its own.
TEST_F(KevWriter, PairedDrevinyWriteTheirOwnProposalRows) {
  EmptySource target;
  Tree t = MakeCompartment(1);
  t.etaz->TV_P = 2.0;
  t.etaz->TO_P = 1.5;
  TDrevina* living = AddSpecies(*t.etaz, "SM", 80);
  living->DR_TV = 30;
  living->DR_TO = 50;
  TDrevina* dead = AddSpecies(*t.etaz, "SM", 20);
  dead->PROC_SOUS = 100;
  dead->DR_TV = 7;
  dead->DR_TO = 9;
  UlozOddeleni_DB98(*t.odd, *target.dm, true);

  for (const auto& [kind, volumes] : std::vector<std::pair<int, std::vector<std::string>>>{{11, {"30", "7"}},
                                                                                          {10, {"50", "9"}}}) {
    SCOPED_TRACE(kind);
    std::vector<Row> rows = RowsOfKind(target.source.Data(), kind);
    ASSERT_EQ(rows.size(), 2u);
    std::vector<std::string> written;
    for (Row& r : rows) {
      EXPECT_EQ(r["N_ZKRATKA_DREVINY"], "SM");
      written.push_back(r["N_OBJEM"]);
    }
    EXPECT_EQ(written, volumes);
  }
  target.dm->TB_ODD->First();
  TOddeleni* back = nullptr;
  NactiOddeleni_DB98(back, *target.dm, true);
  Owned<TOddeleni> held(back);
  TEtaz* e = back->GetDilecAt(0)->GetPorostAt(0)->GetPorostniSkupinaAt(0)->GetEtazAt(0);
  ASSERT_EQ(e->GetDrevinaMN()->GetCount(), 2);
  for (int i = 0; i < 2; ++i) {
    TDrevina* d = e->GetDrevinaAt(i);
    SCOPED_TRACE(d->PROC_SOUS);
    EXPECT_EQ(d->DR_TV, d->PROC_SOUS == 100 ? 7 : 30);
    EXPECT_EQ(d->DR_TO, d->PROC_SOUS == 100 ? 9 : 50);
  }
}

TEST_F(KevWriter, TheStoreyAreaGoesToOneSpeciesRowInEveryTarget) {
  Tree t = MakeCompartment(1);
  t.etaz->TV_P = 2.5;
  TDrevina* sm = AddSpecies(*t.etaz, "SM", 60);
  TDrevina* bk = AddSpecies(*t.etaz, "BK", 40);
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    EmptySource target;
    UlozOddeleni_DB98(*t.odd, *target.dm, true);
    std::map<std::string, std::string> area;
    for (Row& r : RowsOfKind(target.source.Data(), 11)) area[r["N_ZKRATKA_DREVINY"]] = r["N_PLOCHA"];
    EXPECT_EQ(area, (std::map<std::string, std::string>{{"BK", "0"}, {"SM", "2,5"}}));
    EXPECT_TRUE(sm->JedinaProTV_P);
    EXPECT_FALSE(bk->JedinaProTV_P);
  }
}

// The drevina that carries the storey's thinning or regeneration-felling
// area keeps its mark through reading, so writing again puts the area on
// the same row, not on the first drevina.
TEST_F(KevWriter, TheDrevinaCarryingTheStoreyAreaKeepsItThroughReading) {
  for (const int kind : {11, 10}) {
    SCOPED_TRACE(kind);
    Tree t = MakeCompartment(1);
    (kind == 11 ? t.etaz->TV_P : t.etaz->TO_P) = 2.5;
    AddSpecies(*t.etaz, "SM", 60)->DR_TO = 10;
    TDrevina* bk = AddSpecies(*t.etaz, "BK", 40);
    bk->DR_TO = 10;
    (kind == 11 ? bk->JedinaProTV_P : bk->JedinaProTO_P) = true;
    auto areas = [kind](const std::string& data) {
      std::map<std::string, std::string> area;
      for (Row& r : RowsOfKind(data, kind)) area[r["N_ZKRATKA_DREVINY"]] = r["N_PLOCHA"];
      return area;
    };
    const std::map<std::string, std::string> expected = {{"BK", "2,5"}, {"SM", "0"}};
    Owned<TOddeleni> back;
    {
      EmptySource first;
      UlozOddeleni_DB98(*t.odd, *first.dm, true);
      EXPECT_EQ(areas(first.source.Data()), expected);
      first.dm->TB_ODD->First();
      TOddeleni* read = nullptr;
      NactiOddeleni_DB98(read, *first.dm, true);
      back.reset(read);
    }
    TEtaz* e = back->GetDilecAt(0)->GetPorostAt(0)->GetPorostniSkupinaAt(0)->GetEtazAt(0);
    ASSERT_EQ(e->GetDrevinaMN()->GetCount(), 2);
    EXPECT_EQ(kind == 11 ? e->TV_P : e->TO_P, 2.5);
    for (int i = 0; i < 2; ++i) {
      TDrevina* d = e->GetDrevinaAt(i);
      EXPECT_EQ(kind == 11 ? d->JedinaProTV_P : d->JedinaProTO_P, TrimSpaces(d->GetDR_ZKR()) == "BK");
    }
    EmptySource second;
    UlozOddeleni_DB98(*back, *second.dm, true);
    EXPECT_EQ(areas(second.source.Data()), expected);
  }
}

// What a storey's values give in the proposal table.
struct StoreyCase {
  const char* name;
  double PRO_P = 0;
  double TV_P = 0;
  double TO_P = 0;
  int cleaning = 0, thinning = 0, regeneration = 0;
};

TEST_F(KevWriter, AStoreyGetsProposalRowsOnlyForItsOperations) {
  const StoreyCase cases[] = {
      {"cleaning of 0.0004 ha is none", 0.0004, 0, 0, 0, 0, 0},
      {"cleaning", 0.5, 0, 0, 1, 0, 0},
      {"thinning: a row per species", 0, 1.0, 0, 0, 2, 0},
      {"regeneration felling all zero: none, whatever the species hold", 0, 0, 0, 0, 0, 0},
      {"regeneration felling", 0, 0, 1.2, 0, 0, 2},
  };
  for (const StoreyCase& c : cases) {
    SCOPED_TRACE(c.name);
    EmptySource target;
    Tree t = MakeCompartment(1);
    t.etaz->PRO_P = c.PRO_P;
    t.etaz->TV_P = c.TV_P;
    t.etaz->TO_P = c.TO_P;
    for (const char* code : {"SM", "BK"}) {
      TDrevina* d = AddSpecies(*t.etaz, code, 50);
      d->DR_TO = 40;
      d->DR_STAV_ZPRAC = "3";
      d->TV_STAV_ZPRAC = "3";
      d->TO_STAV_ZPRAC = "3";
    }
    UlozOddeleni_DB98(*t.odd, *target.dm, true);
    const std::string data = target.source.Data();
    std::vector<Row> cleaning = RowsOfKind(data, 12);
    EXPECT_EQ(cleaning.size(), size_t(c.cleaning));
    for (Row& r : cleaning) {
      EXPECT_EQ(r["N_ZKRATKA_DREVINY"], "000");
      EXPECT_EQ(r["N_PLOCHA"], "0,5");
    }
    EXPECT_EQ(RowsOfKind(data, 11).size(), size_t(c.thinning));
    EXPECT_EQ(RowsOfKind(data, 10).size(), size_t(c.regeneration));
    // Volumes are written over bark: no row says otherwise.
    for (Row& r : RowsOf(data, "DREVINA.DB")) EXPECT_EQ(r["STAV_ZPRAC"], "<null>");
    for (Row& r : RowsOf(data, "NAVRH.DB")) {
      if (r["N_DRUH_VYKONU"] != "12") {
        EXPECT_EQ(r["STAV_ZPRAC"], "<null>");
      }
    }
  }
}

// How the regeneration felling of a species was entered follows the
// colours of the storey's area and the species' volume, unless the colour
// columns are left out.
struct EntryModeCase {
  TColor storeyArea;
  TColor drevinaVolume;
  bool bezBarev;
  const char* written;
};

TEST_F(KevWriter, TheEntryModeOfARegenerationFellingFollowsTheColours) {
  const EntryModeCase cases[] = {{kClAqua, kClAqua, false, "2"},
                                 {kClAqua, kClYellow, false, "3"},
                                 {kClYellow, kClAqua, false, "1"},
                                 {kClAqua, kClAqua, true, "7"}};
  for (const EntryModeCase& c : cases) {
    SCOPED_TRACE(c.written);
    EmptySource target;
    Tree t = MakeCompartment(1);
    t.etaz->TO_P = 1.0;
    t.etaz->EnsureVlastnostiMN();
    t.etaz->SetBarvaVlastnosti("TO_P_KEV", c.storeyArea);
    TDrevina* d = AddSpecies(*t.etaz, "SM", 100);
    d->DR_TO = 40;
    d->ZpZadTO = "7";
    d->EnsureVlastnostiMN();
    d->SetBarvaVlastnosti("DR_TO", c.drevinaVolume);
    UlozOddeleni_DB98(*t.odd, *target.dm, c.bezBarev);
    std::vector<Row> rows = RowsOfKind(target.source.Data(), 10);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["ZPZADTV"], c.written);
    EXPECT_EQ(rows[0]["N_PLOCHA_BR"], c.bezBarev ? "<null>" : std::to_string(BarvaToCislo(c.storeyArea)));
    EXPECT_EQ(rows[0]["N_OBJEM_BR"], c.bezBarev ? "<null>" : std::to_string(BarvaToCislo(c.drevinaVolume)));
  }
}

TEST_F(KevWriter, StatusTextsGoToTheOwningUnitOnly) {
  EmptySource target;
  std::vector<std::string> shown;
  std::string stand;
  {
    TLesniCelek unit;
    unit.StatusControl = [&](std::string_view text) { shown.emplace_back(text); };
    Tree t = MakeCompartment(4);
    stand = t.por->GetCeleOznaceni();
    TOddeleni* odd = t.odd.release();
    unit.SetNextElement(odd);
    UlozOddeleni_DB98(*odd, *target.dm, true);
  }
  const std::vector<std::string> expected = {"V UlozOddeleni_DB98 4",   "Pred uloz polozky 4",  "Za uloz polozky 4",
                                             "Pred uloz dilec  4a",     "Pred uloz porost  " + stand,
                                             "Za uloz dilec  4a",       "Pred afterInsert 4",   "Koncim UlozOddeleni_DB98 4"};
  EXPECT_EQ(shown, expected);
  shown.clear();
  Tree alone = MakeCompartment(5);
  UlozOddeleni_DB98(*alone.odd, *target.dm, true);
  EXPECT_TRUE(shown.empty());
}

// A unit table without LHO gets the column through a complete new copy of
// the table; when the copy cannot be made the user is told and the row is
// written without it.
TEST_F(KevWriter, TheUnitTableGetsLhoBeforeTheRow) {
  for (const bool blocked : {false, true}) {
    SCOPED_TRACE(blocked);
    KevSourceOptions options;
    options.Layout = KevLayoutKind::Upgraded;
    KevSourceFixture source(options);
    source.AddRow("LHC.DB", {{"ID", 1.0}, {"LHC_KOD", 312.0}, {"LHC_NAZ", std::string("Hájenka Žďár")}});
    TOvr98 dm;
    ASSERT_EQ(dm.TB_LHC->FindField("LHO"), nullptr);
    Owned<TLHC> lhc = MakeOwned<TLHC>();
    dm.TB_LHC->First();
    NactiLHC_DB98(*lhc, dm);
    EXPECT_EQ(lhc->LHO, "N");
    const fs::path work = fs::path(source.Data()) / ".sulka-upgrade";
    if (blocked) std::ofstream(work) << "not a folder";
    UlozLHC_DB98(*lhc, dm);
    EXPECT_EQ(ShownContaining("Nejde přidat LHO do tabulky LHC"), blocked);
    std::vector<Row> rows = RowsOf(source.Data(), "LHC.DB");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["LHC_NAZ"], "Hájenka Žďár");
    EXPECT_EQ(rows[0].count("LHO"), blocked ? 0u : 1u);
    if (!blocked) {
      EXPECT_EQ(rows[0]["LHO"], "N");
      EXPECT_FALSE(fs::exists(work));
    }
    // The compartments written next hang under the unit row.
    Tree t = MakeCompartment(1);
    UlozOddeleni_DB98(*t.odd, dm, true);
    std::vector<Row> odds = RowsOf(source.Data(), "ODDELENI.DB");
    ASSERT_EQ(odds.size(), 1u);
    EXPECT_EQ(odds[0]["VAZBA"], "1");
  }
}

// A column missing from the table of a guarded writer is told with the
// writer's message; the other records of the compartment are still written.
struct MissingColumnCase {
  const char* file;
  const char* column;
  std::string message;
};

void DropColumn(const std::string& folder, std::string_view file, std::string_view column) {
  const std::string path = KevTablePath(folder, file);
  TableFileContent content = ReadTableFile(path);
  for (size_t i = 0; i < content.Defs.size(); ++i) {
    if (!SameTextAscii(content.Defs[i].Name, column)) continue;
    content.Defs.erase(content.Defs.begin() + std::ptrdiff_t(i));
    for (auto& row : content.Rows) row.erase(row.begin() + std::ptrdiff_t(i));
    break;
  }
  WriteTableFile(path, content);
}

TEST_F(KevWriter, AGuardedRecordThatCannotBeWrittenIsToldAndWritingGoesOn) {
  Tree t = MakeCompartment(1);
  TDrevina* sm = AddSpecies(*t.etaz, "SM", 100);
  t.por->GetBezlesiMN()->SetNovyPrvek("1");
  auto* bzl = dynamic_cast<TBezlesi*>(t.por->GetBezlesiMN()->GetAktualniPrvek());
  SetPropTextByName(bzl, "BZL", "1");
  const MissingColumnCase cases[] = {
      {"ETAZ.DB", "HOSP_TV", "Nemohu uložit etáž \"" + t.etaz->GetCeleOznaceni() + "\" do tabulky DB ic=16"},
      // The step number first, then the table, column and drevina.
      {"DREVINA.DB", "VYB_STR",
       "11: dřevinu " + sm->GetCeleOznaceni() +
           " nelze uložit do DREVINA.DB, sloupec VYB_STR (Tabulka DREVINA.DB nemá pole VYB_STR.)"},
      {"BEZLESI.DB", "BZL_VYUZ", "Chyba při ukládání bezlesí : " + bzl->GetCeleOznaceni()},
  };
  for (const MissingColumnCase& c : cases) {
    SCOPED_TRACE(c.column);
    services.ui.Clear();
    KevSourceFixture source;
    source.AddRow("LHC.DB", {{"ID", 1.0}, {"LHC_KOD", 312.0}});
    DropColumn(source.Data(), c.file, c.column);
    TOvr98 dm;
    dm.TB_LHC->First();
    UlozOddeleni_DB98(*t.odd, dm, true);
    const std::vector<std::string> shown = services.ui.Texts();
    EXPECT_TRUE(std::find(shown.begin(), shown.end(), c.message) != shown.end())
        << fmt::format("{}", fmt::join(shown, " | "));
    for (const char* file : {"ETAZ.DB", "DREVINA.DB", "BEZLESI.DB", "PS.DB"}) {
      SCOPED_TRACE(file);
      EXPECT_EQ(RowsOf(source.Data(), file).size(), 1u);
    }
    EXPECT_EQ(RowsOf(source.Data(), "DREVINA.DB")[0]["DR_ZKR"], "SM");
  }
}

// A storey table without PROC_HS is given it before the first storey is
// written; when that cannot be done, each storey tries again, the table
// reopened every time. The compartment's columns follow the reopened table.
TEST_F(KevWriter, StoreysAreWrittenIntoAStoreyTableReopenedMidCompartment) {
  for (const bool blocked : {false, true}) {
    SCOPED_TRACE(blocked);
    services.ui.Clear();
    KevSourceFixture source;
    source.AddRow("LHC.DB", {{"ID", 1.0}, {"LHC_KOD", 312.0}});
    TOvr98 dm;
    dm.TB_LHC->First();
    dm.TB_ETAZ->Close();
    DropColumn(source.Data(), "ETAZ.DB", "PROC_HS_br");
    DropColumn(source.Data(), "ETAZ.DB", "PROC_HS");
    dm.TB_ETAZ->Open();
    if (blocked) std::ofstream(fs::path(source.Data()) / ".sulka-upgrade") << "not a folder";
    Tree t = MakeCompartment(1);
    t.etaz->VEK = 40;
    AddSpecies(*t.etaz, "SM", 100);
    t.psk->GetEtazMN()->SetNovyPrvek("2");
    TEtaz* second = t.psk->GetEtaz();
    second->SetETAZ("2");
    second->VEK = 90;
    AddSpecies(*second, "BK", 100);
    UlozOddeleni_DB98(*t.odd, dm, false);
    EXPECT_EQ(ShownContaining("Do tabulky etaz nelze přidat kolonku PROC_HS"), blocked);
    std::vector<Row> storeys = RowsOf(source.Data(), "ETAZ.DB");
    ASSERT_EQ(storeys.size(), 2u);
    std::sort(storeys.begin(), storeys.end(), [](Row& a, Row& b) { return a["ETAZ"] < b["ETAZ"]; });
    EXPECT_EQ(storeys[0]["VEK"], "40");
    EXPECT_EQ(storeys[1]["VEK"], "90");
    EXPECT_EQ(storeys[0].count("PROC_HS"), blocked ? 0u : 1u);
    EXPECT_EQ(RowsOf(source.Data(), "DREVINA.DB").size(), 2u);
  }
}

// Writing a record's colours leaves its colour lists (and the owning
// storey's) as reading each colour one by one leaves them: the last one
// read current, the one read before it remembered as the old one.
struct ColourListCase {
  const char* file;
  const char* map;
};

TEST_F(KevWriter, WritingColoursLeavesTheColourListsAsReadingThemOneByOne) {
  EmptySource target;
  auto colour = [](TObecnyLesniPrvek& r) {
    r.EnsureVlastnostiMN();
    r.SetBarvaVlastnosti("DR_ZKR", kClAqua);
    r.SetBarvaVlastnosti("TV_P_KEV", kClAqua);
  };
  auto state = [](TObecnyLesniPrvek& r) {
    TVlastnostiMN* list = r.GetVlastnostiMN();
    TElement* current = list ? list->GetAktualniPrvek() : nullptr;
    return (current ? current->GetName() : std::string("<none>")) + " after " +
           (list ? list->JmenoStarehoPrvku : std::string("<no list>"));
  };
  const ColourListCase cases[] = {{"DREVINA.DB", "DREVINA.DB"}, {"NAVRH.DB", "NAVRH.DB/species thinning"}};
  for (const ColourListCase& c : cases) {
    SCOPED_TRACE(c.map);
    const KevFieldMap* map = FindKevFieldMap(c.map);
    ASSERT_NE(map, nullptr);
    Tree written = MakeCompartment(1), oneByOne = MakeCompartment(1);
    TDrevina* a = AddSpecies(*written.etaz, "SM", 100);
    TDrevina* b = AddSpecies(*oneByOne.etaz, "SM", 100);
    for (TObecnyLesniPrvek* r : {static_cast<TObecnyLesniPrvek*>(a), static_cast<TObecnyLesniPrvek*>(b),
                                 static_cast<TObecnyLesniPrvek*>(written.etaz), static_cast<TObecnyLesniPrvek*>(oneByOne.etaz)})
      colour(*r);
    Table t;
    t.SetDatabaseName(target.source.Data());
    t.SetTableName(c.file);
    t.Open();
    t.Append();
    UlozMapou_DB98(*a, t, c.map, *target.dm, false, written.etaz);
    std::vector<std::string> values;
    int reads = 0;
    for (const KevColourPair& p : map->Colours) {
      if (p.WriteProperty.empty() || p.Storey == KevStoreyLayout::Old || p.Edition != KevEdition::Any) continue;
      Field* f = t.FindField(p.Column);
      ASSERT_NE(f, nullptr) << p.Column;
      values.push_back(f->AsString());
      KevWriteColour(p, p.OnOwner ? *static_cast<TObecnyLesniPrvek*>(oneByOne.etaz) : *b, *f);
      EXPECT_EQ(f->AsString(), values.back()) << p.Column;
      ++reads;
    }
    t.Cancel();
    EXPECT_GT(reads, 2);
    EXPECT_EQ(state(*a), state(*b));
    EXPECT_EQ(state(*written.etaz), state(*oneByOne.etaz));
  }
}

}  // namespace
}  // namespace sulka

namespace sulka {
namespace {


// Whether the record still gives every noted column of the row, asked for
// the whole row at once and column by column by name.
std::pair<bool, bool> AsReadBothWays(TObecnyLesniPrvek& r, const KevFieldMap& map) {
  const TZdrojoveRadky::Radek* row = KeptRow(r, map.Name);
  bool byName = false;
  for (size_t i = 0; row && i < row->Derived.size(); ++i) {
    if (!row->Derived[i]) continue;
    if (!KeptValueAsRead(r, map, row->Column(i))) return {KeptRowAsRead(r, map), false};
    byName = true;
  }
  return {KeptRowAsRead(r, map), byName};
}

// A row's columns are found by place once per layout of a table: rows of
// one map in another column order, and records changed after reading,
// answer as the look-up of each column by name does.
TEST_F(KevWriter, KeptRowsAnswerByPlaceAsByNameInEveryColumnOrder) {
  GeneratedUnitRead read;
  std::vector<TObecnyLesniPrvek*>& records = read.records;
  ASSERT_FALSE(records.empty());
  int rows = 0, reordered = 0, changed = 0;
  for (size_t k = 0; k < records.size(); ++k) {
    TObecnyLesniPrvek& r = *records[k];
    auto& kept = r.ZdrojoveRadky->Rows;
    for (auto& [name, row] : kept) {
      const KevFieldMap* map = FindKevFieldMap(name);
      if (!map) continue;
      SCOPED_TRACE(name);
      ++rows;
      EXPECT_EQ(AsReadBothWays(r, *map), std::make_pair(true, true));
      // Every other row with its columns the other way round.
      if (k % 2 == 1 && row.Size() > 1) {
        auto columns = std::make_shared<TZdrojoveRadky::Sloupce>(*row.Columns);
        std::reverse(columns->begin(), columns->end());
        row.Columns = std::move(columns);
        std::reverse(row.Values.begin(), row.Values.end());
        TZdrojoveRadky::Odvozene reversed;
        for (size_t i = row.Derived.size(); i-- > 0;) reversed.push_back(row.Derived[i]);
        row.Derived = std::move(reversed);
        ++reordered;
        EXPECT_EQ(AsReadBothWays(r, *map), std::make_pair(true, true));
      }
    }
    // A species changed after reading: neither way takes its row as read.
    if (auto* sp = r.As<TDrevina>(); sp && changed < 4) {
      SetPropTextByName(sp, "ZAST", std::to_string(sp->ZAST == 7 ? 8 : 7));
      const KevFieldMap* map = FindKevFieldMap("DREVINA.DB");
      ASSERT_NE(map, nullptr);
      const auto both = AsReadBothWays(r, *map);
      EXPECT_FALSE(both.first);
      EXPECT_FALSE(both.second);
      EXPECT_TRUE(KeptRowAsRead(r, *map, "ZAST"));
      ++changed;
    }
  }
  EXPECT_GT(rows, 20);
  EXPECT_GT(reordered, 5);
  EXPECT_EQ(changed, 4);
}

// A row kept from one table is written into tables holding its columns in
// other orders, in turns, as into one of them alone: every stored value
// lands in the field of its own column, and a column a table lacks is left out.
TEST_F(KevWriter, KeptColumnsLandInTheirOwnFieldsWhateverTheTablesOrder) {
  KevSourceFixture source;
  const FieldDefs defs = {{"ID", FieldType::Integer},
                          {"STARY_TEXT", FieldType::String, 10},
                          {"STARE_CISLO", FieldType::Integer},
                          {"STARA_MIRA", FieldType::Float}};
  auto make = [&](const std::string& name, std::vector<size_t> order) {
    FieldDefs these;
    for (size_t i : order) these.push_back(defs[i]);
    auto t = std::make_unique<Table>();
    t->SetTableName(source.Root() + "/" + name + ".DB");
    t->CreateTable(these);
    t->Open();
    return t;
  };
  auto read = make("cteny", {0, 1, 2, 3});
  read->Append();
  read->FieldByName("ID").SetAsInteger(41);
  read->FieldByName("STARY_TEXT").SetAsString("ulozeno");
  read->FieldByName("STARE_CISLO").SetAsInteger(7);
  read->FieldByName("STARA_MIRA").SetAsFloat(2.5);
  read->Post();
  read->First();
  Owned<TDrevina> species = MakeOwned<TDrevina>();
  species->Puvodni_oznaceni = "1";  // as read, not made in the program
  const KevFieldMap* map = FindKevFieldMap("DREVINA.DB");
  ASSERT_NE(map, nullptr);
  KeepReadRow(*species, map->Name, *read);
  NoteDerivedValues(*species);
  // One table object opened on each file in turn.
  const std::vector<std::string> targets = {make("obracene", {3, 2, 1, 0})->TableName(),
                                            make("bez_textu", {2, 0, 3})->TableName()};
  auto t = std::make_unique<Table>();
  for (int round = 0; round < 3; ++round)
    for (const std::string& target : targets) {
      SCOPED_TRACE(target);
      t->Close();
      t->SetTableName(target);
      t->Open();
      t->Append();
      WriteKeptValues(*species, *map, *t);
      EXPECT_EQ(t->FieldByName("ID").AsInteger(), 41);
      EXPECT_EQ(t->FieldByName("STARE_CISLO").AsInteger(), 7);
      EXPECT_DOUBLE_EQ(t->FieldByName("STARA_MIRA").AsFloat(), 2.5);
      if (Field* text = t->FindField("STARY_TEXT")) EXPECT_EQ(text->AsString(), "ulozeno");
      t->Cancel();
    }
}

// Putting stored values back into a species row: a column the writer
// filled with the stored value keeps it, one it filled otherwise from a
// species as read gets the stored value back, and one whose species
// changed since reading keeps what the writer gave.
TEST_F(KevWriter, StoredValuesGoBackOnlyWhereTheRecordIsAsRead) {
  GeneratedUnitRead read;
  std::vector<TObecnyLesniPrvek*>& records = read.records;
  const KevFieldMap* map = FindKevFieldMap("DREVINA.DB");
  ASSERT_NE(map, nullptr);
  TDrevina* sp = nullptr;
  for (TObecnyLesniPrvek* r : records)
    if (auto* d = r->As<TDrevina>(); d && KeptRow(*d, map->Name) && KeptRow(*d, map->Name)->Find("ZAST")) {
      sp = d;
      break;
    }
  ASSERT_NE(sp, nullptr);
  const TableValue stored = *KeptRow(*sp, map->Name)->Find("ZAST");
  ASSERT_TRUE(std::holds_alternative<int64_t>(stored) || std::holds_alternative<double>(stored));
  const int64_t share = std::holds_alternative<int64_t>(stored) ? std::get<int64_t>(stored)
                                                                 : int64_t(std::get<double>(stored));
  const int64_t other = share == 7 ? 8 : 7;
  struct Case {
    const char* what;
    bool changeRecord;
    int64_t written;  // what the writer put into the column
    int64_t expected;
  };
  const Case cases[] = {{"written as stored", false, share, share},
                        {"written otherwise, species as read", false, other, share},
                        {"species changed", true, other, other}};
  Table& t = *read.dm.TB_DR;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.changeRecord) SetPropTextByName(sp, "ZAST", std::to_string(other));
    t.Append();
    t.FieldByName("ZAST").SetAsInteger(c.written);
    WriteKeptValues(*sp, *map, t);
    EXPECT_EQ(t.FieldByName("ZAST").AsInteger(), c.expected);
    t.Cancel();
  }
}

// A colour changed after reading, on the species itself or on the storey
// its proposal rows take colours from, is seen the same way when the whole
// row is compared at once (its colour lists found once) as column by
// column; the row stays as read without that column.
TEST_F(KevWriter, AColourChangedAfterReadingIsSeenByTheRowAsByTheColumn) {
  GeneratedUnitRead read;
  std::vector<TObecnyLesniPrvek*>& records = read.records;
  struct Case {
    const char* map;
    const char* column;
    const char* property;
    bool onStorey;
  };
  const Case cases[] = {{"DREVINA.DB", "IMISE_br", "IMISE", false},
                        {"NAVRH.DB/species thinning", "N_Nalehavost_br", "TV_NAL", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.map);
    const KevFieldMap* map = FindKevFieldMap(c.map);
    ASSERT_NE(map, nullptr);
    TDrevina* sp = nullptr;
    for (TObecnyLesniPrvek* r : records)
      if (auto* d = r->As<TDrevina>(); d && KeptRow(*d, c.map) && AsReadBothWays(*d, *map) == std::make_pair(true, true)) {
        sp = d;
        break;
      }
    ASSERT_NE(sp, nullptr);
    TObecnyLesniPrvek* holder = c.onStorey ? static_cast<TObecnyLesniPrvek*>(sp->GetOwnerEtaz()) : sp;
    ASSERT_NE(holder, nullptr);
    holder->EnsureVlastnostiMN();
    const int32_t code = BarvaToCislo(holder->GetBarvaVlastnosti(c.property));
    holder->SetBarvaVlastnosti(c.property, CisloToBarva(code == 3 ? 4 : 3));
    EXPECT_EQ(AsReadBothWays(*sp, *map), std::make_pair(false, false));
    EXPECT_FALSE(KeptValueAsRead(*sp, *map, c.column));
    EXPECT_TRUE(KeptRowAsRead(*sp, *map, c.column));
    holder->SetBarvaVlastnosti(c.property, CisloToBarva(code));
    EXPECT_EQ(AsReadBothWays(*sp, *map), std::make_pair(true, true));
  }
}

}  // namespace
}  // namespace sulka
