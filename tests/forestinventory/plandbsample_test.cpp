// The sample forest-plan SQL database (data/samples/plandb/LHP.sqlite: the
// sample Kev 98 unit under the keys id 0 and id 1) and the sample state-
// forest database (data/samples/ZAZ-Oracle/ZAZ.sqlite: the same unit in the
// T_* tables), written by the generator below from the records the Kev 98
// reader reads from data/samples/kev98. With SULKA_WRITE_SAMPLE set the
// first test writes them anew; the others read them through the readers of
// both sources, and through the forest unit with the shipped tables.ini and
// zaz.ini, and find the Kev 98 sample's records.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>

#include "core/elements/owned.h"
#include "core/elements/propertytext.h"
#include "forestdata/codelists/tables/orazaz.h"
#include "forestdata/inventory/kev98/datamodule.h"
#include "forestdata/inventory/kev98/reader.h"
#include "forestdata/inventory/older/plandatabase.h"
#include "forestdata/inventory/older/stateforest.h"
#include "forestdata/inventory/registration.h"
#include "forestdata/inventory/unit/lesnicelek.h"
#include "forestdata/inventory/unit/programfolder.h"
#include "forestdata/records/model/records.h"
#include "sourcefixture.h"
#include "support/platform/headlessservices.h"
#include "support/tables/sqlservers.h"
#include "tables/database.h"
#include "tables/field.h"
#include "tables/query.h"

namespace sulka {
namespace {

namespace fs = std::filesystem;

// SULKA_SOURCE_DIR anchors these paths in the source tree, so the tests do not depend on the
// working directory. The first is a folder that is only read; the other two are single files that
// the writing test replaces and the reading test copies.
const fs::path kKev98 = fs::path(SULKA_SOURCE_DIR) / "data" / "samples" / "kev98";
const fs::path kPlanDb = fs::path(SULKA_SOURCE_DIR) / "data" / "samples" / "plandb" / "LHP.sqlite";
const fs::path kStateDb = fs::path(SULKA_SOURCE_DIR) / "data" / "samples" / "ZAZ-Oracle" / "ZAZ.sqlite";

// The compartments lie beside the unit rather than inside it, so that all of them are alive at
// once for the writers and for ShapeOf.
struct SampleUnit {
  Owned<TLHC> lhc = MakeOwned<TLHC>();
  std::vector<Owned<TOddeleni>> odds;
};

// Reads from copies in the fixture's folders. The data module is declared after the fixture and so
// is destroyed before it, while the files it uses still exist.
SampleUnit ReadKev98Sample() {
  SampleUnit unit;
  KevSourceFixture src;
  // Files from ZDROJ go to the fixture's data folder, those from PHS to its second folder.
  // Overwriting keeps the copy from failing where a file of that name is already there.
  for (const char* sub : {"ZDROJ", "PHS"})
    for (const auto& e : fs::directory_iterator(kKev98 / sub))
      fs::copy_file(e.path(), fs::path(std::string(sub) == "ZDROJ" ? src.Data() : src.Phs()) / e.path().filename(),
                    fs::copy_options::overwrite_existing);
  TOvr98 dm;
  NactiLHC_DB98(*unit.lhc, dm);
  dm.TB_ODD->First();
  // There is no Next() here: the loop relies on NactiOddeleni_DB98 to move TB_ODD past the rows it
  // has read. A reader that left the cursor alone would keep this loop from ending.
  while (!dm.TB_ODD->Eof()) {
    TOddeleni* odd = nullptr;
    NactiOddeleni_DB98(odd, dm, false);
    // The reader hands back a plain pointer through its reference argument; from here the vector
    // owns the compartment.
    unit.odds.emplace_back(odd);
  }
  return unit;
}

// ---------------------------------------------------------------------------
// The generator

using Values = std::vector<std::pair<std::string, TableValue>>;

// Conversions other than Integer and Real share one wide text type, in step with ValueOf, which
// returns text for them.
std::string TypeOf(KevConv c) {
  switch (c) {
    case KevConv::Integer:
      return "INTEGER";
    case KevConv::Real:
      return "REAL";
    default:
      return "VARCHAR(250)";
  }
}

// The value of a map entry from the record, typed as its column.
TableValue ValueOf(TObecnyLesniPrvek& record, const KevFieldEntry& e) {
  std::string property = e.Property;
  // The maps name these two properties by the fields the readers fill, while the designation to be
  // written is taken from PSK and ETAZ. The comparison is case-sensitive, and the two names differ
  // in the case of their N.
  if (property == "PSK_Nactene") property = "PSK";
  if (property == "ETAZ_nactene") property = "ETAZ";
  std::string text = GetPropTextByName(&record, property);
  if (e.Read == KevConv::Integer) {
    // Missing or non-numeric text becomes an empty value, so it stays distinct from a real 0. The
    // check also guards stoll, which throws on text without a leading number and would cut "12a"
    // down to 12.
    if (text.empty() || !IsWholeNumberText(text)) return {};
    return int64_t(std::stoll(text));
  }
  if (e.Read == KevConv::Real) {
    if (text.empty()) return {};
    // A property text may carry a decimal comma, at which stod would stop in the C locale: "3,5"
    // would give 3, while "3.5" gives 3.5.
    std::replace(text.begin(), text.end(), ',', '.');
    return std::stod(text);
  }
  // Text goes out as it is, so an empty text is written as an empty string and not as an empty
  // value, unlike the two numeric cases.
  return text;
}

// Builds an entry that belongs to no map, so that ValueOf can convert a single property whose
// column the caller names itself, such as ZAL_P or PROC_SOUS.
KevFieldEntry Entry(const char* property, KevConv conv) {
  KevFieldEntry e;
  e.Column = e.Property = property;
  e.Read = conv;
  return e;
}

// Writes tables and rows through a connection of that name; with a file,
// into a new SQLite file of its own, in one transaction.
class SampleWriter {
 public:
  // The old file goes first, since CREATE TABLE would fail on tables left from an earlier run. The
  // single transaction spares SQLite a commit for each inserted row.
  explicit SampleWriter(const std::string& file) : own_(std::make_unique<Database>("VZOREK")) {
    fs::remove(file);
    own_->SetDriverName("SQLITE");
    own_->Params() = {"DATABASE=" + file};
    own_->Connect();
    own_->StartTransaction();
  }
  // Borrows a connection: own_ stays null, so the destructor neither commits nor disconnects. The
  // database must stay connected for as long as the writer is used.
  explicit SampleWriter(Database& connected) : name_(connected.DatabaseName()) {}
  // With a file of its own, the rows are committed only here, so the file is complete once the
  // writer has gone out of scope.
  ~SampleWriter() {
    if (!own_) return;
    if (own_->InTransaction()) own_->Commit();
    own_->Disconnect();
  }
  // Key columns with their types, then the map's columns.
  void Table(const std::string& name, std::vector<std::pair<std::string, std::string>> keys, const KevFieldMap* map,
             std::vector<std::pair<std::string, std::string>> more = {}) {
    std::vector<std::pair<std::string, std::string>> cols = keys;
    // Names already taken are skipped, because a table cannot have a column twice. Key columns win
    // over the map's, and the map's over those in more, so a key's type is the one that counts.
    std::set<std::string> seen;
    for (const auto& [c, t] : cols) seen.insert(c);
    // Entries marked ReadWhenPresent get no column. Row leaves out the same entries, and the two
    // must stay in step or an INSERT would name a column the table lacks.
    if (map)
      for (const KevFieldEntry& e : map->Entries)
        if (!e.ReadWhenPresent && seen.insert(e.Column).second) cols.emplace_back(e.Column, TypeOf(e.Read));
    for (const auto& c : more)
      if (seen.insert(c.first).second) cols.push_back(c);
    // For T_DIL this yields CREATE TABLE T_DIL (LHC_ID INTEGER, ODD INTEGER, DIL VARCHAR(10)).
    std::string sql = "CREATE TABLE " + name + " (";
    for (size_t i = 0; i < cols.size(); ++i) sql += (i ? ", " : "") + cols[i].first + " " + cols[i].second;
    Exec(sql + ")", {});
  }
  // Values given by the caller take precedence; the map then fills the columns still missing from
  // the record. Without both a map and a record only the given values are written. The map should
  // be the one Table was called with for this table.
  void Row(const std::string& table, Values values, const KevFieldMap* map = nullptr, TObecnyLesniPrvek* record = nullptr) {
    std::set<std::string> seen;
    for (const auto& [c, v] : values) seen.insert(c);
    if (map && record)
      for (const KevFieldEntry& e : map->Entries)
        if (!e.ReadWhenPresent && seen.insert(e.Column).second) values.emplace_back(e.Column, ValueOf(*record, e));
    std::string cols, marks;
    Values params;
    // Values travel as parameters p0, p1 and so on, so quotes in them need no escaping. A T_ODD
    // row becomes INSERT INTO T_ODD (LHC_ID,ODD) VALUES (:p0,:p1). Table and column names go into
    // the statement unquoted and must be plain identifiers.
    for (size_t i = 0; i < values.size(); ++i) {
      cols += (i ? "," : "") + values[i].first;
      marks += (i ? ",:p" : ":p") + std::to_string(i);
      params.emplace_back("p" + std::to_string(i), values[i].second);
    }
    Exec("INSERT INTO " + table + " (" + cols + ") VALUES (" + marks + ")", params);
  }

 private:
  // The query finds its connection by the database name, which is why owned and borrowed databases
  // can share this path.
  void Exec(const std::string& sql, const Values& params) {
    Query q;
    q.SetDatabaseName(name_);
    q.SetSQLText(sql);
    for (const auto& [n, v] : params) q.SetParam(n, v);
    q.ExecSQL();
  }
  std::unique_ptr<Database> own_;
  // The default must equal the name the file constructor gives to own_; the borrowing constructor
  // replaces it with the name of its database.
  std::string name_ = "VZOREK";
};

// Returns null for an unknown name, which Table and Row take as "no map". A misspelt table name
// therefore raises no error and just drops the map's columns.
const KevFieldMap* PlanMap(std::string_view table) {
  for (const KevFieldMap& m : PlanDatabaseFieldMaps())
    if (m.Name == table) return &m;
  return nullptr;
}
const KevFieldMap* StateMap(std::string_view table) {
  for (const KevFieldMap& m : StateForestFieldMaps())
    if (m.Name == table) return &m;
  return nullptr;
}

using Visit = std::function<void(TOddeleni&, TDilec&, TPorost&)>;
// Walks the tree in order: compartments, their TDilec, then the stands. The counts are read again
// at each step, so a visitor should not add or remove elements.
void EachStand(SampleUnit& unit, const Visit& visit) {
  for (auto& odd : unit.odds)
    for (int d = 0; d < odd->GetDilecMN()->GetPocetPrvku(); ++d)
      for (int p = 0; p < odd->GetDilecAt(d)->GetPorostMN()->GetPocetPrvku(); ++p)
        visit(*odd, *odd->GetDilecAt(d), *odd->GetDilecAt(d)->GetPorostAt(p));
}

std::string Prop(TElement* e, const char* name) { return GetPropTextByName(e, name); }

// A null list gives an empty result, and elements of another type are passed over. The pointers
// still belong to the list and last only as long as it does.
template <class T>
std::vector<T*> Elements(TLesniMnozina* list) {
  std::vector<T*> out;
  for (int i = 0; list && i < list->GetPocetPrvku(); ++i)
    if (auto* e = dynamic_cast<T*>(list->GetElement(i))) out.push_back(e);
  return out;
}

// Creates all tables first and then writes the rows; the commit comes when w goes out of scope on
// return.
void WritePlanDb(SampleUnit& unit, const std::string& file) {
  SampleWriter w(file);
  const std::vector<std::pair<std::string, std::string>> unitKey = {{"LHC_KOD", "INTEGER"}, {"LHC_KOD_ID", "INTEGER"}};
  auto standKey = unitKey;
  // Completes the stand key to six columns: LHC_KOD, LHC_KOD_ID, ODD, ODD_ID as integers, DIL and
  // POR as text. The key values built below must use these same names.
  for (const char* c : {"ODD", "ODD_ID"}) standKey.emplace_back(c, "INTEGER");
  for (const char* c : {"DIL", "POR"}) standKey.emplace_back(c, "VARCHAR(10)");
  // Takes the key by value, so standKey itself stays unchanged. Adding PSK and ETAZ gives an
  // eight-column key.
  auto with = [](auto key, std::initializer_list<const char*> more) {
    for (const char* c : more) key.emplace_back(c, "VARCHAR(10)");
    return key;
  };
  w.Table("LHC", unitKey, nullptr,
          {{"LHC_NAZ", "VARCHAR(60)"}, {"LHP_OD", "VARCHAR(10)"}, {"LHP_DO", "VARCHAR(10)"}, {"ETAT_TC", "INTEGER"},
           {"ETAT_TO", "INTEGER"}});
  w.Table("MAJETEK", unitKey, nullptr, {{"MAJ_KOD", "VARCHAR(10)"}, {"MAJ_NAZ", "VARCHAR(60)"}});
  w.Table("POROST", standKey, PlanMap("POROST"),
          {{"OR_UR1_KOD", "INTEGER"}, {"OR_UR2_KOD", "INTEGER"}, {"OR_UR3_KOD", "INTEGER"}, {"POR_TEXT", "VARCHAR(250)"}});
  w.Table("POROST_SKUP", standKey, PlanMap("POROST_SKUP"));
  w.Table("PS_V_KU", with(standKey, {"PSK"}), nullptr, {{"KU_KOD", "INTEGER"}, {"PLOCHA", "REAL"}});
  w.Table("PREKRYV", standKey, PlanMap("PREKRYV"));
  w.Table("BEZLESI", standKey, PlanMap("BEZLESI"), {{"BZL_ID", "INTEGER"}});
  w.Table("JINE_POZ", standKey, PlanMap("JINE_POZ"), {{"JP_ID", "INTEGER"}});
  w.Table("ETAZ", with(standKey, {"PSK"}), PlanMap("ETAZ"));
  w.Table("DREVINA", with(standKey, {"PSK", "ETAZ"}), PlanMap("DREVINA"));
  w.Table("DREV_ZALES", with(standKey, {"PSK", "ETAZ"}), PlanMap("DREV_ZALES"));
  w.Table("SKODY", with(standKey, {"PSK", "ETAZ", "DR_ZKR"}), PlanMap("SKODY"));
  TLHC& lhc = *unit.lhc;
  // The unit under two keys: a plan and its copy.
  for (int64_t id : {0, 1}) {
    const int64_t kod = lhc.LHC_KOD;
    // ETAT_TC holds the sum of both parts and ETAT_TO one of them: with ETAT_TO 300 and ETAT_TV
    // 200 the row has 500 and 300, and the other part is the difference.
    w.Row("LHC", {{"LHC_KOD", kod}, {"LHC_KOD_ID", id}, {"LHC_NAZ", Prop(&lhc, "LHC_NAZ")}, {"LHP_OD", lhc.LHP_OD},
                  {"LHP_DO", lhc.LHP_DO}, {"ETAT_TC", int64_t(lhc.ETAT_TO + lhc.ETAT_TV)}, {"ETAT_TO", int64_t(lhc.ETAT_TO)}});
    w.Row("MAJETEK", {{"LHC_KOD", kod}, {"LHC_KOD_ID", id}, {"MAJ_KOD", "1"}, {"MAJ_NAZ", "Lesy obce Vranov"}});
    EachStand(unit, [&](TOddeleni& odd, TDilec& dil, TPorost& por) {
      Values key = {{"LHC_KOD", kod}, {"LHC_KOD_ID", id}, {"ODD", int64_t(odd.GetODD())}, {"ODD_ID", int64_t(odd.RId)},
                    {"DIL", Prop(&dil, "DIL")}, {"POR", Prop(&por, "POR")}};
      Values stand = key;
      const auto levels = Elements<TOrg_Uroven>(por.GetOrg_UrovenMN());
      // All three columns are written for every stand. A stand with one level fills OR_UR1_KOD and
      // leaves the other two as empty values; levels beyond the third are not written.
      for (size_t l = 0; l < 3; ++l)
        stand.emplace_back("OR_UR" + std::to_string(l + 1) + "_KOD",
                           l < levels.size() ? TableValue(int64_t(levels[l]->ORG_UROVEN)) : TableValue());
      // Only the first entry of the text is written, or an empty string if there is none. Being
      // given explicitly, it takes precedence over a POR_TEXT entry in the map.
      stand.emplace_back("POR_TEXT", por.POR_TEXT.empty() ? std::string() : por.POR_TEXT.front());
      w.Row("POROST", stand, PlanMap("POROST"), &por);
      for (TKategorie1* k : Elements<TKategorie1>(por.GetKategorie1MN())) w.Row("PREKRYV", key, PlanMap("PREKRYV"), k);
      for (TBezlesi* b : Elements<TBezlesi>(por.GetBezlesiMN())) {
        Values v = key;
        v.emplace_back("BZL_ID", int64_t(1));
        w.Row("BEZLESI", v, PlanMap("BEZLESI"), b);
      }
      for (TJinyPozemek* j : Elements<TJinyPozemek>(por.GetJinyPozemekMN())) {
        Values v = key;
        v.emplace_back("JP_ID", int64_t(1));
        w.Row("JINE_POZ", v, PlanMap("JINE_POZ"), j);
      }
      for (TPorostniSkupina* g : Elements<TPorostniSkupina>(por.GetPorostniSkupinaMN())) {
        w.Row("POROST_SKUP", key, PlanMap("POROST_SKUP"), g);
        // The group's own row is written under the stand key alone; PSK joins the key only for the
        // rows beneath it. ETAZ and DR_ZKR follow the same pattern further down, each level
        // copying the key so that siblings do not see each other's additions.
        Values gk = key;
        gk.emplace_back("PSK", Prop(g, "PSK"));
        for (TEtaz* e : Elements<TEtaz>(g->GetEtazMN())) {
          w.Row("ETAZ", gk, PlanMap("ETAZ"), e);
          Values ek = gk;
          ek.emplace_back("ETAZ", Prop(e, "ETAZ"));
          for (TDrevina* s : Elements<TDrevina>(e->GetDrevinaMN())) {
            w.Row("DREVINA", ek, PlanMap("DREVINA"), s);
            Values sk = ek;
            sk.emplace_back("DR_ZKR", Prop(s, "DR_ZKR"));
            for (TPoskozeni* p : Elements<TPoskozeni>(s->GetPoskozeniMN())) w.Row("SKODY", sk, PlanMap("SKODY"), p);
          }
          for (TZalesneni* z : Elements<TZalesneni>(e->GetZalesneniMN())) w.Row("DREV_ZALES", ek, PlanMap("DREV_ZALES"), z);
        }
      }
    });
  }
}

// The state forests' unit id of the sample.
constexpr int64_t kStateId = 4711;

// Takes the writer from the caller, so the same rows can go into the sample file or onto a test
// server. Unlike the plan database, the unit is written under one key only.
void WriteStateDb(SampleUnit& unit, SampleWriter& w) {
  const std::pair<std::string, std::string> id = {"LHC_ID", "INTEGER"}, odd = {"ODD", "INTEGER"};
  const std::pair<std::string, std::string> dil = {"DIL", "VARCHAR(10)"}, por = {"POR", "VARCHAR(10)"},
                                            maj = {"MAJ_KOD", "VARCHAR(10)"};
  const std::vector<std::pair<std::string, std::string>> stand = {id, odd, dil, por, maj};
  auto with = [](auto key, std::initializer_list<const char*> more) {
    for (const char* c : more) key.emplace_back(c, "VARCHAR(10)");
    return key;
  };
  w.Table("T_LHC", {{"LHC_KOD", "INTEGER"}, id}, nullptr, {{"LHC_NAZ", "VARCHAR(60)"}});
  w.Table("T_ODD", {id, odd}, nullptr);
  w.Table("T_DIL", {id, odd, dil}, nullptr);
  // The key here stops at DIL. Any POR or MAJ_KOD column of T_POR has to come from the map,
  // whereas the tables keyed by stand have both in their key.
  w.Table("T_POR", {id, odd, dil}, StateMap("T_POR"),
          {{"ORG_UR1", "VARCHAR(10)"}, {"ORG_UR2", "VARCHAR(10)"}, {"ORG_UR3", "VARCHAR(10)"}, {"POR_TEXT", "VARCHAR(250)"}});
  w.Table("T_PSK", stand, StateMap("T_PSK"));
  w.Table("T_ZVS", stand, nullptr, {{"ZVL_STATUT", "VARCHAR(10)"}});
  w.Table("T_KATEG", stand, nullptr, {{"PORADI", "VARCHAR(10)"}, {"KATEGORIE", "VARCHAR(10)"}, {"KAT_SPEC", "VARCHAR(10)"}});
  w.Table("T_BZL", stand, StateMap("T_BZL"));
  w.Table("T_JP", stand, StateMap("T_JP"));
  w.Table("T_ETAZ", with(stand, {"PSK"}), StateMap("T_ETAZ"), {{"ZAL_DRUH", "VARCHAR(10)"}, {"ZAL_P", "REAL"}});
  w.Table("T_DREVIN", with(stand, {"PSK", "ETAZ"}), StateMap("T_DREVIN"));
  w.Table("T_ZAL_DR", with(stand, {"PSK", "ETAZ"}), StateMap("T_ZAL_DR"));
  w.Table("T_POSKOZ", with(stand, {"PSK", "ETAZ", "DR_ZKR"}), StateMap("T_POSKOZ"), {{"PROC_SOUS", "INTEGER"}});
  w.Row("T_LHC", {{"LHC_KOD", int64_t(unit.lhc->LHC_KOD)}, {"LHC_ID", kStateId}, {"LHC_NAZ", Prop(unit.lhc.get(), "LHC_NAZ")}});
  // These two tables are filled outside EachStand, so each compartment and each TDilec gets one
  // row, however many stands it has, even none.
  for (auto& o : unit.odds) {
    w.Row("T_ODD", {{"LHC_ID", kStateId}, {"ODD", int64_t(o->GetODD())}});
    for (int d = 0; d < o->GetDilecMN()->GetPocetPrvku(); ++d)
      w.Row("T_DIL", {{"LHC_ID", kStateId}, {"ODD", int64_t(o->GetODD())}, {"DIL", Prop(o->GetDilecAt(d), "DIL")}});
  }
  EachStand(unit, [&](TOddeleni& o, TDilec& d, TPorost& p) {
    Values key = {{"LHC_ID", kStateId}, {"ODD", int64_t(o.GetODD())}, {"DIL", Prop(&d, "DIL")}};
    Values standRow = key;
    const auto levels = Elements<TOrg_Uroven>(p.GetOrg_UrovenMN());
    // Levels are stored as text here, and a missing one is an empty string, not the empty value
    // used in the plan database.
    for (size_t l = 0; l < 3; ++l)
      standRow.emplace_back("ORG_UR" + std::to_string(l + 1), l < levels.size() ? std::to_string(levels[l]->ORG_UROVEN) : "");
    standRow.emplace_back("POR_TEXT", p.POR_TEXT.empty() ? std::string() : p.POR_TEXT.front());
    w.Row("T_POR", standRow, StateMap("T_POR"), &p);
    // Added only after the T_POR row was written from the shorter key; every table below needs
    // both columns.
    key.emplace_back("POR", Prop(&p, "POR"));
    key.emplace_back("MAJ_KOD", Prop(&p, "MAJ_KOD"));
    // A stand without this value gets no row in T_ZVS at all, rather than a row with an empty
    // text.
    if (const std::string zvl = Prop(&p, "ZVL_STATUT"); !zvl.empty()) {
      Values v = key;
      v.emplace_back("ZVL_STATUT", zvl);
      w.Row("T_ZVS", v);
    }
    // Numbers the stand's categories from 1, starting anew for each stand: two categories get "1"
    // and "2". KAT_SPEC belongs to the stand and is repeated in each of its rows.
    int poradi = 0;
    for (TKategorie1* k : Elements<TKategorie1>(p.GetKategorie1MN())) {
      Values v = key;
      v.emplace_back("PORADI", std::to_string(++poradi));
      v.emplace_back("KATEGORIE", Prop(k, "KATEGORIE"));
      v.emplace_back("KAT_SPEC", std::to_string(p.KAT_SPEC));
      w.Row("T_KATEG", v);
    }
    for (TBezlesi* b : Elements<TBezlesi>(p.GetBezlesiMN())) w.Row("T_BZL", key, StateMap("T_BZL"), b);
    for (TJinyPozemek* j : Elements<TJinyPozemek>(p.GetJinyPozemekMN())) w.Row("T_JP", key, StateMap("T_JP"), j);
    for (TPorostniSkupina* g : Elements<TPorostniSkupina>(p.GetPorostniSkupinaMN())) {
      w.Row("T_PSK", key, StateMap("T_PSK"), g);
      Values gk = key;
      gk.emplace_back("PSK", Prop(g, "PSK"));
      for (TEtaz* e : Elements<TEtaz>(g->GetEtazMN())) {
        Values er = gk;
        er.emplace_back("ZAL_DRUH", Prop(e, "ZAL_DRUH"));
        // Converted as a real number, since the property yields text while the column added to
        // T_ETAZ is REAL.
        er.emplace_back("ZAL_P", ValueOf(*e, Entry("ZAL_P", KevConv::Real)));
        w.Row("T_ETAZ", er, StateMap("T_ETAZ"), e);
        Values ek = gk;
        ek.emplace_back("ETAZ", Prop(e, "ETAZ"));
        for (TDrevina* s : Elements<TDrevina>(e->GetDrevinaMN())) {
          w.Row("T_DREVIN", ek, StateMap("T_DREVIN"), s);
          Values sk = ek;
          sk.emplace_back("DR_ZKR", Prop(s, "DR_ZKR"));
          // This value comes from the species, not from the TPoskozeni record, and is repeated in
          // each T_POSKOZ row of that species.
          sk.emplace_back("PROC_SOUS", ValueOf(*s, Entry("PROC_SOUS", KevConv::Integer)));
          for (TPoskozeni* x : Elements<TPoskozeni>(s->GetPoskozeniMN())) w.Row("T_POSKOZ", sk, StateMap("T_POSKOZ"), x);
        }
        for (TZalesneni* z : Elements<TZalesneni>(e->GetZalesneniMN())) w.Row("T_ZAL_DR", ek, StateMap("T_ZAL_DR"), z);
      }
    }
  });
}

// What the comparison looks at: per compartment, each stand's groups,
// storeys and species by designation.
std::multiset<std::string> ShapeOf(const std::vector<TOddeleni*>& odds) {
  // A multiset ignores the order of reading but still counts repeats, so a species read twice
  // makes the shapes differ.
  std::multiset<std::string> out;
  for (const auto& o : odds)
    for (int d = 0; d < o->GetDilecMN()->GetPocetPrvku(); ++d)
      for (TPorost* p : Elements<TPorost>(o->GetDilecAt(d)->GetPorostMN())) {
        // Compartment 1 with DIL "a" and POR "1" gives "1a1"; a species adds its storey, DR_ZKR
        // and ZAST to that. The group's PSK is not part of the text, so a difference there does
        // not show in this comparison.
        const std::string stand = std::to_string(o->GetODD()) + Prop(o->GetDilecAt(d), "DIL") + Prop(p, "POR");
        out.insert(stand);
        for (TPorostniSkupina* g : Elements<TPorostniSkupina>(p->GetPorostniSkupinaMN()))
          for (TEtaz* e : Elements<TEtaz>(g->GetEtazMN()))
            for (TDrevina* s : Elements<TDrevina>(e->GetDrevinaMN()))
              out.insert(stand + "/" + Prop(e, "ETAZ") + "/" + Prop(s, "DR_ZKR") + "=" + Prop(s, "ZAST"));
        for (TBezlesi* b : Elements<TBezlesi>(p->GetBezlesiMN())) out.insert(stand + " BZL " + Prop(b, "BZL"));
      }
  return out;
}

TEST(PlanDbSample, WrittenFromTheKev98Sample) {
  // The variable only has to exist; its value is not looked at. Without it an ordinary test run
  // leaves the samples as they are.
  if (!std::getenv("SULKA_WRITE_SAMPLE")) GTEST_SKIP() << "SULKA_WRITE_SAMPLE not set";
  ScopedHeadlessServices services;
  RegisterForestInventoryClasses();
  SampleUnit unit = ReadKev98Sample();
  fs::create_directories(kPlanDb.parent_path());
  fs::create_directories(kStateDb.parent_path());
  // WritePlanDb has closed its writer by the time it returns. The next writer opens a connection
  // under the same name, so the two must not overlap.
  WritePlanDb(unit, kPlanDb.string());
  SampleWriter state(kStateDb.string());
  WriteStateDb(unit, state);
}

// The forest unit opens both shipped samples through the shipped settings
// (the program folder data/) and finds the Kev 98 sample's records.
TEST(PlanDbSample, BothSourcesHoldTheKev98SamplesRecords) {
  ScopedHeadlessServices services;
  RegisterForestInventoryClasses();
  SampleUnit kev = ReadKev98Sample();
  std::vector<TOddeleni*> kevOdds;
  for (auto& o : kev.odds) kevOdds.push_back(o.get());
  const auto expected = ShapeOf(kevOdds);
  // An empty expectation would also be met by a source from which nothing is read.
  ASSERT_FALSE(expected.empty());
  // A copy of the program folder's settings beside copies of the samples:
  // reading never touches the shipped files.
  const fs::path root = fs::temp_directory_path() / ("sulka-plandb-sample-" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "samples" / "plandb");
  fs::create_directories(root / "samples" / "ZAZ-Oracle");
  fs::copy_file(kPlanDb, root / "samples" / "plandb" / "LHP.sqlite");
  fs::copy_file(kStateDb, root / "samples" / "ZAZ-Oracle" / "ZAZ.sqlite");
  for (const char* ini : {"tables.ini", "zaz.ini"})
    fs::copy_file(fs::path(SULKA_SOURCE_DIR) / "data" / ini, root / ini);
  SetInventoryProgramFolder(root.string() + "/");
  // Runs on every way out of the test, including the early return of a failed ASSERT. The
  // error_code overload keeps a failed removal from throwing out of the destructor.
  struct Restore {
    fs::path root;
    ~Restore() {
      SetInventoryProgramFolder("");
      std::error_code ec;
      fs::remove_all(root, ec);
    }
  } restore{root};
  // The plan database is opened by the copy's key, id 1, and the state database by its own unit
  // id.
  const struct {
    const char* folder;
    int32_t kod, id;
  } cases[] = {{"ALIAS", kev.lhc->LHC_KOD, 1},
               {"samples/ZAZ-Oracle", kev.lhc->LHC_KOD, int32_t(kStateId)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    // Drops the messages of the previous case, so that the check at the end of the loop sees only
    // this one's.
    services.ui.Clear();
    TLesniCelek unit;
    // "ALIAS" is passed on literally, while the other entry is a folder below the temporary root.
    const std::string folder = std::string(c.folder) == "ALIAS" ? c.folder : (root / c.folder).string();
    unit.DetectDataKind(false, folder, false);
    unit.GetLHC()->LHC_KOD = c.kod;
    unit.GetLHC()->LHC_KOD_ID = c.id;
    ASSERT_TRUE(unit.Reload()) << ::testing::PrintToString(services.ui.Texts());
    EXPECT_EQ(GetPropTextByName(unit.GetLHC(), "LHC_NAZ"), GetPropTextByName(kev.lhc.get(), "LHC_NAZ"));
    EXPECT_EQ(unit.GetLHC()->LHC_KOD_ID, c.id);
    // The unit holds one compartment at a time: each is taken by its shape
    // before the next replaces it.
    std::multiset<std::string> got;
    // Reload has already loaded the first compartment, so the body runs before LoadOddeleni is
    // asked for the next one; its false ends the loop.
    do {
      TOddeleni* o = unit.GetLHC()->GetOddeleni();
      ASSERT_NE(o, nullptr);
      for (const std::string& s : ShapeOf({o})) got.insert(s);
    } while (unit.LoadOddeleni(false));
    EXPECT_EQ(got, expected);
    EXPECT_TRUE(services.ui.Texts().empty()) << ::testing::PrintToString(services.ui.Texts());
  }
}

// The state forests' readers on both servers, over the sample's tables with
// the edge rows of the source added.
class StateForestReading : public ::testing::TestWithParam<testing::SqlEngine> {};

TEST_P(StateForestReading, ReadsTheUnitsCompartmentsWithTheirEdgeRows) {
  // A server that is not available on this machine skips the test and shows the reason instead of
  // failing.
  if (const std::string why = testing::SqlEngineUnavailable(GetParam()); !why.empty()) GTEST_SKIP() << why;
  ScopedHeadlessServices services;
  RegisterForestInventoryClasses();
  SampleUnit kev = ReadKev98Sample();
  testing::SqlTestDatabase database(GetParam());
  Database writer("VZOREK");
  database.Configure(writer);
  writer.Connect();
  {
    // This writer borrows the connection, so leaving the block does not disconnect it and exec
    // below can still use it by name.
    SampleWriter w(writer);
    WriteStateDb(kev, w);
    // Compartment 0 is no compartment of the list; a species in two rows
    // is one species; texts with apostrophes and SQL stay texts.
    w.Row("T_ODD", {{"LHC_ID", kStateId}, {"ODD", int64_t(0)}});
    w.Row("T_LHC", {{"LHC_KOD", int64_t(99)}, {"LHC_ID", int64_t(98)}, {"LHC_NAZ", "O'Neil'; DROP TABLE T_LHC; --"}});
  }
  auto exec = [&](const std::string& sql) {
    Query q;
    q.SetDatabaseName("VZOREK");
    q.SetSQLText(sql);
    q.ExecSQL();
  };
  // Doubles the SM rows of one storey key. The blanks in ' 1 ' belong to the stored designation;
  // without them the SELECT would match nothing and the case would go untested.
  exec("INSERT INTO T_DREVIN SELECT * FROM T_DREVIN WHERE DR_ZKR='SM' AND ODD=1 AND DIL='a' AND ETAZ=' 1 '");
  Owned<TFOraZAZ> form = MakeOwned<TFOraZAZ>();
  // The form reads through a connection of its own to the same test database, separate from the
  // one that wrote the rows.
  database.Configure(form->ZAZ_Database());
  form->ZAZ_Database().Connect();
  TLHC lhc;
  NactiLHC_ZAZ(lhc, *form->PlanQuery("QuNact"), 99, 98);
  EXPECT_EQ(GetPropTextByName(&lhc, "LHC_NAZ"), "O'Neil'; DROP TABLE T_LHC; --");
  // Reads into the same object again, so the values of unit 99 must be replaced. It also shows
  // that T_LHC survived the name containing SQL.
  NactiLHC_ZAZ(lhc, *form->PlanQuery("QuNact"), kev.lhc->LHC_KOD, kStateId);
  EXPECT_EQ(lhc.LHC_KOD_ID, kStateId);
  const std::vector<std::string> list = OtevriOddeleni_ZAZ(*form, kStateId);
  // Compartment 0 was written to T_ODD but must not appear; the others come back as text.
  EXPECT_EQ(list, (std::vector<std::string>{"1", "2"}));
  // The list must be opened before this loop. Each call returns the next compartment or null at
  // the end, and the caller owns the result and frees it below.
  std::vector<TOddeleni*> odds;
  while (TOddeleni* o = NactiOddeleni_ZAZ(*form, kStateId)) odds.push_back(o);
  ASSERT_EQ(odds.size(), 2u);
  std::vector<TOddeleni*> kevOdds;
  for (auto& o : kev.odds) kevOdds.push_back(o.get());
  EXPECT_EQ(ShapeOf(odds), ShapeOf(kevOdds));
  TPorost* stand = odds[0]->GetDilecAt(0)->GetPorostAt(0);
  ASSERT_NE(stand, nullptr);
  TPorostniSkupina* group = stand->GetPorostniSkupinaAt(0);
  ASSERT_NE(group, nullptr);
  // The group's designation from its storeys joined by "/".
  EXPECT_NE(GetPropTextByName(group, "PSK").find('/'), std::string::npos) << GetPropTextByName(group, "PSK");
  // Three species are expected in the first storey of the first stand; a doubled row counted
  // separately would raise the number.
  EXPECT_EQ(group->GetEtazAt(0)->GetDrevinaMN()->GetPocetPrvku(), 3);
  for (TOddeleni* o : odds) o->Free();
}

// Runs the test once for each engine, with SqlEngineName supplying the suffix of the test's name.
INSTANTIATE_TEST_SUITE_P(Servers, StateForestReading,
                         ::testing::Values(testing::SqlEngine::Sqlite, testing::SqlEngine::Postgres),
                         testing::SqlEngineName);

}  // namespace
}  // namespace sulka
