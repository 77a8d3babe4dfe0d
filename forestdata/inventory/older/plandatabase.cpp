/*
 * Reads forest plans from a database and deletes, renumbers or copies one unit in it. TFU_DTB_LES
 * holds the connections and queries: a login opens the list of units, and the list's current row
 * gives the key that linked grids and the button actions work with. For loading, PlanDbSource
 * settles on a unit and opens one ordered stand query, whose cursor NactiOddeleni_LHP moves
 * forward by a compartment, while PlanDbCompartments fetches the rows beneath the stands for
 * several compartments at once. Column maps tie table columns to record properties. Changes run in
 * one transaction each, so a failure in one table undoes the others.
 */
#include "forestdata/inventory/older/plandatabase.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <utility>

#include <fmt/format.h>

#include "core/base/paths.h"
#include "core/base/strutil.h"
#include "core/base/text.h"
#include "core/elements/classinfo.h"
#include "core/elements/owned.h"
#include "core/elements/propertytext.h"
#include "forestdata/codelists/tables/orazaz.h"
#include "forestdata/codelists/util/routines.h"
#include "forestdata/inventory/older/dtbvyb.h"
#include "forestdata/inventory/unit/lesnicelek.h"
#include "forestdata/inventory/unit/plansource.h"
#include "forestdata/inventory/unit/programfolder.h"
#include "forestdata/inventory/unit/sourcequestion.h"
#include "core/files/inifile.h"
#include "forestdata/records/model/records.h"
#include "platform/reportsnow.h"
#include "platform/ui.h"
#include "tables/database.h"
#include "tables/errors.h"
#include "tables/field.h"
#include "tables/query.h"
#include "tables/store.h"

namespace sulka {

// Tables stand before the ones they hang on: damage before species, species before storeys, stands
// before MAJETEK, and LHC last. A delete in this order leaves no child row without its parent on
// the way.
const std::vector<std::string> kPlanTablesDeleteOrder = {"SKODY",   "DREVINA",  "DREV_ZALES", "ETAZ",
                                                         "PS_V_KU", "POROST_SKUP", "PREKRYV", "JINE_POZ",
                                                         "BEZLESI", "POROST",   "MAJETEK",   "LHC"};
// Parents before children, so that a copied row finds its parent already there. LHC is left out
// because KopirujLHC puts it in front itself.
const std::vector<std::string> kPlanTablesCopyOrder = {"MAJETEK", "POROST", "BEZLESI", "JINE_POZ", "PREKRYV",
                                                       "POROST_SKUP", "PS_V_KU", "ETAZ", "DREV_ZALES", "DREVINA",
                                                       "SKODY"};
// Each name gets one grid, addressed as "TU_" and the table. ZavriTabulky asks for its grids by
// such names, and GridNamed raises for one that is not in this list.
const std::vector<std::string> kPlanGridTables = {"LHC",     "MAJETEK", "POROST",     "PREKRYV",
                                                  "POROST_SKUP", "ETAZ", "DREVINA",  "SKODY",
                                                  "DREV_ZALES",  "BEZLESI", "JINE_POZ", "PARC_PL_JP"};

// ---------------------------------------------------------------------------
// Settings

PlanDbAlias PlanDbAlias::Load(std::string_view alias) {
  return Load(alias, GetProgramDir() + "tables.ini", GetWindowsDir() + "/hesla.ini");
}

// The password comes from a file of its own, the other values from tablesIni. A missing entry
// reads as an empty text; Apply answers that with SQLITE for the driver and by leaving out the
// server and the port.
PlanDbAlias PlanDbAlias::Load(std::string_view alias, const std::string& tablesIni, const std::string& userIni) {
  PlanDbAlias a;
  a.Alias = alias;
  a.Driver = ReadIniString(tablesIni, alias, "Ovladac", "");
  a.Databaze = ReadIniString(tablesIni, alias, "Databaze", "");
  a.Server = ReadIniString(tablesIni, alias, "Server", "");
  a.Port = ReadIniString(tablesIni, alias, "Port", "");
  a.User = ReadIniString(tablesIni, alias, "Uzivatel", "");
  a.Password = ReadIniString(userIni, alias, "Heslo", "");
  // A database file named relative to the settings' own folder.
  if (a.Server.empty() && !a.Databaze.empty() && a.Databaze != ":memory:" && !std::filesystem::path(a.Databaze).is_absolute()) {
    // With "/opt/plan/tables.ini" the name "data.db" becomes "/opt/plan/data.db". A settings path
    // without a slash leaves the name as it is.
    const size_t slash = tablesIni.find_last_of('/');
    if (slash != std::string::npos) a.Databaze = tablesIni.substr(0, slash + 1) + a.Databaze;
  }
  return a;
}

void PlanDbAlias::Apply(Database& db) const {
  db.SetAliasName(Alias);
  db.SetDriverName(Driver.empty() ? std::string("SQLITE") : Driver);
  // Assigning the whole list drops the parameters of an earlier attempt, so a server or port of
  // another alias does not linger. The values below must therefore be set after it.
  db.Params() = {"SQLPASSTHRU MODE=SHARED NOAUTOCOMMIT"};
  db.SetParamValue("DATABASE", Databaze);
  if (!Server.empty()) db.SetParamValue("SERVER NAME", Server);
  if (!Port.empty()) db.SetParamValue("PORT", Port);
  db.SetParamValue("USER NAME", User);
  db.SetParamValue("PASSWORD", Password);
}

// ---------------------------------------------------------------------------
// Column maps

namespace {

using C = KevConv;
using PlanColumn = PlanDbCol;
constexpr auto PlanMapOf = &PlanDbMap;

constexpr C kTxt = C::Text, kInt = C::Integer, kReal = C::Real;

// A row gives the column, the property (empty when it is named like the column), how the value is
// read, whether it goes through the setter, and whether the column may be missing. PlanDbReadRow
// applies the entries in the order written here, so an entry whose setter uses other values has to
// stand after them.
std::vector<KevFieldMap> BuildPlanMaps() {
  return {
      PlanMapOf("POROST", "TPorost",
            {{"POR", "", kTxt, true}, {"MAJ_KOD", "", kTxt}, {"LES_OBL", "", kTxt, true}, {"PAS_OHR", "", kTxt},
             {"OLH", "OLH_98", kTxt}, {"HIST_ROZD", "", kTxt}, {"HIST_LHC", "", kInt}, {"HIST_LHPOD", "", kTxt},
             {"KATEG_ST", "", kTxt}, {"DRUH_UZIV_ST", "", kInt}, {"TER_SK_POR_ST", "", kTxt}}),
      PlanMapOf("POROST_SKUP", "TPorostniSkupina",
            {{"PSK", "", kTxt, true}, {"KVAL_P", "", kInt}, {"LES_URAD", "", kInt, true}, {"SLT", "", kTxt}, {"TER_TYP", "", kTxt},
             {"PSK_P0", "", kReal}, {"PSK_V", "", kReal}, {"PSK_P", "", kReal, true}, {"LT", "", kTxt, true}, {"PRIB_VZD", "", kInt},
             {"PSK_TEXT", "", kTxt}}),
      PlanMapOf("ETAZ", "TEtaz",
            {{"ETAZ", "", kTxt, true}, {"HOSP_TV", "", kTxt}, {"ETAZ_PS", "", kReal}, {"ETAZ_PP", "", kReal}, {"VEK", "", kInt},
             {"ZAKM", "", kInt}, {"HS", "", kInt}, {"OBMYTI", "", kInt}, {"OBN_DOBA", "", kInt}, {"PRO_P", "", kReal},
             {"PRO_NAL", "", kTxt}, {"PRO_POC", "", kInt}, {"TV_P", "", kReal}, {"TV_NAL", "", kTxt}, {"TV_POC", "", kInt},
             {"TO_P", "", kReal}, {"TO_DUVOD", "", kTxt}, {"TO_NAL", "", kTxt}, {"TVYB_P", "", kReal}, {"TVYB_NAL", "", kTxt},
             {"ZP_TEZ_ST", "", kInt}, {"TER_TYP_ST", "", kInt}, {"NALEH_ST", "", kInt},
             // The management set of the storey, where the database keeps one.
             {"MZD", "MZDs", kTxt, true, true}}),
      PlanMapOf("DREVINA", "TDrevina",
            {{"DR_ZKR", "", kTxt, true}, {"DR_PUVOD", "", kTxt}, {"IMISE", "", kTxt, true}, {"GEN_KLAS", "", kTxt},
             {"VYB_STR", "", kTxt}, {"ZAST", "", kInt}, {"VYSKA", "", kInt}, {"TLOUSTKA", "", kInt}, {"BON_R", "", kInt},
             {"BON_A", "", kInt, true}, {"DR_ZAS_HA", "", kInt, true}, {"DR_ZAS_CEL", "", kInt, true}, {"DR_KVAL", "", kTxt},
             {"DR_TV", "", kInt, true}, {"DR_TO", "", kInt, true},
             // A volume of dead standing trees: its setter derives the share
             // from the species' stock read above.
             {"OBJ_SOUSI", "OBJ_SOUS", kInt, true, true}}),
      PlanMapOf("DREV_ZALES", "TZalesneni",
            {{"ZAL_DR", "", kTxt, true}, {"ZAL_DRUH", "", kTxt}, {"ZAL_DR_P", "", kInt}, {"ZAL_P", "", kReal, true}}),
      PlanMapOf("SKODY", "TPoskozeni", {{"POSKOZ_D", "", kTxt, true}, {"POSKOZ_R", "", kInt}, {"POSKOZ_ST", "", kInt}}),
      PlanMapOf("BEZLESI", "TBezlesi",
            {{"BZL", "", kInt, true}, {"KVAL_P", "", kInt}, {"KU_KOD", "", kInt}, {"BZL_P0", "", kReal}, {"BZL_V", "", kReal},
             {"BZL_P", "", kReal}, {"BZL_DRUH", "", kTxt}, {"BZL_VYUZ", "", kTxt}}),
      PlanMapOf("JINE_POZ", "TJinyPozemek",
            {{"JP", "", kInt, true}, {"KU_KOD", "", kInt}, {"KVAL_P", "", kInt}, {"DRUH_POZ", "", kTxt},
             {"LES_URAD", "", kInt, true}, {"JP_P0", "", kReal}, {"JP_V", "", kReal}, {"JP_P", "", kReal}, {"JP_DRUH", "", kTxt},
             {"JP_VYUZ", "", kTxt}}),
      PlanMapOf("PREKRYV", "TKategorie1", {{"KATEGORIE", "", kTxt}}),
  };
}

// Raises for a table without a map, such as LHC, whose columns NactiLHC_LHP reads by hand.
const KevFieldMap& MapNamed(std::string_view table) {
  for (const KevFieldMap& m : PlanDatabaseFieldMaps())
    if (m.Name == table) return m;
  RaiseDatabaseError(fmt::format("Tabulka {} nemá popis kolonek.", table));
}

// Trimmed, so that a column padded with spaces gives the same key text as an unpadded one.
std::string QueryText(const Query& q, std::string_view column) { return TrimSpaces(q.FieldByName(column).AsString()); }
// Null counts as 0, so a stand without ODD_ID is treated like one with ODD_ID 0.
int64_t QueryWhole(const Query& q, std::string_view column) {
  const Field& f = q.FieldByName(column);
  return f.IsNull() ? 0 : f.AsInteger();
}

void ReadRow(const Query& q, std::string_view table, TObecnyLesniPrvek& record) {
  PlanDbReadRow(q, MapNamed(table), record);
}

// The unit key's conditions, then those of the compartment.
const char* kUnitWhere = "where (LHC_KOD=:kod)and(LHC_KOD_ID=:kodid)";

// Clears the parameters with the text, so that no value of the query's previous use is carried
// over. The caller sets the new parameters and opens the query.
void Prepare(Query& q, std::string_view database, std::vector<std::string> lines) {
  q.Close();
  q.SetDatabaseName(database);
  q.SQL() = std::move(lines);
  q.ClearParams();
}

// Each part is closed by a separator, so "1" and "23" give another key than "12" and "3". A
// child's key is its parent's key with one more closed part, which is how the readers below extend
// keys.
std::string KeyOf(std::initializer_list<std::string> parts) {
  std::string k;
  for (const std::string& p : parts) k += p + '\x1f';
  return k;
}

// One table under the stands of a run of compartments: its rows fetched
// once in the order of the compartment and the key, and where each key's
// rows are. A key begins with the compartment's ODD and ODD_ID.
struct CompartmentTable {
  Query q;
  std::map<std::string, std::vector<int>> rows;

  void Load(std::string_view database, const std::string& table, const std::vector<std::string>& keyColumns,
            int64_t kod, int64_t kodId, int64_t oddFrom, int64_t oddTo) {
    std::string order = "ODD,ODD_ID";
    for (const std::string& c : keyColumns) order += "," + c;
    // Table and column names cannot be bound as parameters, so they are joined into the text; they
    // come from the literals in PlanDbCompartments. The unit key and the compartment range are
    // bound.
    Prepare(q, database,
            {"select * from " + table + " ", std::string(kUnitWhere) + "and(ODD>=:oddod)and(ODD<=:odddo)",
             "order by " + order});
    q.SetParam("kod", kod);
    q.SetParam("kodid", kodId);
    q.SetParam("oddod", oddFrom);
    q.SetParam("odddo", oddTo);
    q.Open();
    Field& odd = q.FieldByName("ODD");
    Field& oddId = q.FieldByName("ODD_ID");
    std::vector<Field*> fields;
    // Stops one short of the end, because the last column identifies the row and not its parent.
    // For ETAZ with DIL, POR, PSK, ETAZ the key is made of ODD, ODD_ID, DIL, POR and PSK, which is
    // the key of a stand group.
    for (size_t i = 0; i + 1 < keyColumns.size(); ++i) fields.push_back(&q.FieldByName(keyColumns[i]));
    for (q.First(); !q.Eof(); q.Next()) {
      std::string k = CompartmentKey(odd.AsInteger(), oddId.IsNull() ? std::nullopt : std::optional(oddId.AsInteger()));
      for (Field* f : fields) k += TrimSpaces(f->AsString()) + '\x1f';
      // Row numbers are kept, not values, so the query has to stay open for as long as the keys
      // are used.
      rows[k].push_back(q.RecNo());
    }
  }
  // Visits the rows of the key, the query on each.
  template <class F>
  void Each(const std::string& key, F&& visit) {
    // A key without rows visits nothing, as for a storey without afforestation.
    auto it = rows.find(key);
    if (it == rows.end()) return;
    for (int r : it->second) {
      // Visits are nested over different tables, each with a query of its own, so an inner visit
      // does not move this cursor.
      q.SetRecNo(r);
      visit(q);
    }
  }
  // A compartment's part of the keys; a row without ODD_ID belongs to no
  // stand, as no condition on ODD_ID would take it.
  static std::string CompartmentKey(int64_t odd, std::optional<int64_t> oddId) {
    // A key asked for starts with a compartment number, so rows filed under the replacement text
    // are not found by it.
    return oddId ? KeyOf({std::to_string(odd), std::to_string(*oddId)}) : std::string("\x1e");
  }
};

}  // namespace

// The tables under the stands of the next few compartments of the stand
// query. A unit's tables are fetched a run of compartments at a time: a
// table without an index on the compartment is then read through once a
// run instead of once a compartment, and a server answers as often.
struct PlanDbCompartments {
  // At most this many compartments, and no more once the run holds this
  // many stands, keep the rows in memory a few megabytes.
  static constexpr int kMostCompartments = 10, kEnoughStands = 3000;

  // The ODD and ODD_ID pairs this run holds completely. NactiOddeleni_LHP builds a new run when
  // the next compartment is not among them.
  std::set<std::pair<int64_t, int64_t>> covered;
  CompartmentTable groups, categories, unstocked, other, storeys, species, afforestation, damage;

  // The run that starts at the stand query's current compartment; the
  // query's cursor stays where it is.
  PlanDbCompartments(Query& stands, std::string_view db, int64_t kod, int64_t kodId) {
    const int at = stands.RecNo();
    int64_t from = 0, to = 0;
    int standCount = 0;
    for (; !stands.Eof(); stands.Next()) {
      const std::pair<int64_t, int64_t> key{QueryWhole(stands, "ODD"), QueryWhole(stands, "ODD_ID")};
      if (!covered.count(key)) {
        // Tested just where a new compartment begins, so a compartment is taken whole or not at
        // all. With 2900 stands counted, a compartment of 500 is still added, and the one after it
        // ends the run at 3400.
        if (int(covered.size()) >= kMostCompartments || standCount >= kEnoughStands) break;
        // The range covers ODD alone. When ODD 12 has two ODD_IDs and the second did not fit, its
        // rows may be fetched here too, but its pair is not in covered, so it is read with the
        // next run.
        from = covered.empty() ? key.first : std::min(from, key.first);
        to = covered.empty() ? key.first : std::max(to, key.first);
        covered.insert(key);
      }
      ++standCount;
    }
    // The loop leaves the cursor behind the run. NactiOddeleni_LHP reads its stands from the
    // cursor on, and would lose those of the whole run without this.
    stands.SetRecNo(at);
    auto load = [&](CompartmentTable& t, const char* table, std::vector<std::string> keys) {
      t.Load(db, table, keys, kod, kodId, from, to);
    };
    // The last key column orders the rows inside their parent.
    load(groups, "POROST_SKUP", {"DIL", "POR", "PSK"});
    load(categories, "PREKRYV", {"DIL", "POR", "KATEGORIE"});
    load(unstocked, "BEZLESI", {"DIL", "POR", "BZL"});
    load(other, "JINE_POZ", {"DIL", "POR", "JP"});
    load(storeys, "ETAZ", {"DIL", "POR", "PSK", "ETAZ"});
    load(species, "DREVINA", {"DIL", "POR", "PSK", "ETAZ", "DR_ZKR"});
    load(afforestation, "DREV_ZALES", {"DIL", "POR", "PSK", "ETAZ", "ZAL_DR"});
    load(damage, "SKODY", {"DIL", "POR", "PSK", "ETAZ", "DR_ZKR", "POSKOZ_D"});
  }
};

namespace {

using Compartment = PlanDbCompartments;

// Fills levels 1 to 3 from OR_UR1_KOD to OR_UR3_KOD. Elements are found by position, level 1 at
// index 0, so a missing level has to be added in its turn before the next one is read.
void ReadQueryOrgLevels(const Query& q, TPorost& stand) {
  TOrg_UrovenMN* list = stand.GetOrg_UrovenMN();
  for (int level = 1; level <= 3; ++level) {
    const std::string column = fmt::format("OR_UR{}_KOD", level);
    const std::string text = QueryText(q, column);
    // A level without a code is level 0, as the stand's own level setters
    // name it; an unnamed element would be shown under its class's name.
    if (list->GetPocetPrvku() < level) list->SetNovyPrvekVzdy(text.empty() ? "0" : text);
    // The number is written whether the element was just added or already there; a null column
    // gives 0.
    if (auto* l = dynamic_cast<TOrg_Uroven*>(list->GetElement(level - 1))) l->ORG_UROVEN = int32_t(QueryWhole(q, column));
  }
}

// The key passed in already names the storey. Species and afforestation hang on it directly, while
// damage hangs one step deeper and needs the species code added to the key.
void ReadCompartmentStorey(Compartment& c, const std::string& key, TEtaz& storey) {
  c.species.Each(key, [&](Query& q) {
    const std::string code = QueryText(q, "DR_ZKR");
    auto& sp = PlanDbSelectOrCreate<TDrevina>(storey.GetDrevinaMN(), code);
    ReadRow(q, "DREVINA", sp);
    c.damage.Each(key + code + '\x1f', [&](Query& d) {
      auto& dmg = PlanDbSelectOrCreate<TPoskozeni>(sp.GetPoskozeniMN(), QueryText(d, "POSKOZ_D"));
      ReadRow(d, "SKODY", dmg);
    });
  });
  c.afforestation.Each(key, [&](Query& q) {
    auto& z = PlanDbSelectOrCreate<TZalesneni>(storey.GetZalesneniMN(), QueryText(q, "ZAL_DR"));
    ReadRow(q, "DREV_ZALES", z);
  });
}

// The rows of one element kind under the stand, each selected or created by
// its key column, with the status texts before and after.
template <class T>
void ReadEach(CompartmentTable& t, const std::string& key, TLesniMnozina* list, const char* table,
              const char* keyColumn, const char* before, const std::string& after, const PlanDbStatus& status) {
  t.Each(key, [&](Query& q) {
    ShowStatusText(before, status);
    auto& e = PlanDbSelectOrCreate<T>(list, QueryText(q, keyColumn));
    ReadRow(q, table, e);
    ShowStatusText(after + e.GetCeleOznaceni(), status);
  });
}

void ReadStand(Compartment& c, const std::string& key, TPorost& stand, const PlanDbStatus& status) {
  c.groups.Each(key, [&](Query& q) {
    ShowStatusText("Před načtením porostní skupiny ", status);
    const std::string psk = QueryText(q, "PSK");
    auto& group = PlanDbSelectOrCreate<TPorostniSkupina>(stand.GetPorostniSkupinaMN(), psk);
    ReadRow(q, "POROST_SKUP", group);
    // Built from the same trimmed text and the same closing character that Load used for the
    // children's keys; any difference would find no storeys.
    const std::string groupKey = key + psk + '\x1f';
    c.storeys.Each(groupKey, [&](Query& s) {
      ShowStatusText("pred načtením etáže ", status);
      const std::string etaz = QueryText(s, "ETAZ");
      auto& storey = PlanDbSelectOrCreate<TEtaz>(group.GetEtazMN(), etaz);
      ReadRow(s, "ETAZ", storey);
      ReadCompartmentStorey(c, groupKey + etaz + '\x1f', storey);
      ShowStatusText("načtena etáž " + storey.GetCeleOznaceni(), status);
    });
    ShowStatusText("načtena porostní skupina " + group.GetCeleOznaceni(), status);
  });
  // Categories, unstocked areas and other land hang on the stand itself, beside the groups, so
  // they are looked up with the stand's own key.
  ReadEach<TKategorie1>(c.categories, key, stand.GetKategorie1MN(), "PREKRYV", "KATEGORIE",
                        "Před načtením kategorie ", "načtena kategorie ", status);
  ReadEach<TBezlesi>(c.unstocked, key, stand.GetBezlesiMN(), "BEZLESI", "BZL", "Před načtením bezlesi ",
                     "načteno bezlesí ", status);
  ReadEach<TJinyPozemek>(c.other, key, stand.GetJinyPozemekMN(), "JINE_POZ", "JP", "Před načtením jiných pozemků ",
                         "načten jiný pozemek ", status);
}

int64_t CountOf(Query& q) {
  q.Open();
  // The column is taken by position, because databases name the result of count(*) differently. A
  // result without rows or columns counts as 0.
  const int64_t n = q.Eof() || q.Fields().empty() ? 0 : q.FieldByName(q.Fields()[0].Name).AsInteger();
  q.Close();
  return n;
}

// Runs the work as one transaction of the database: a failure rolls all of
// it back and raises with what failed.
template <class F>
void InOneTransaction(Database& db, F&& work) {
  // A transaction still open is committed first, so that a rollback below takes back this work
  // alone.
  if (db.InTransaction()) db.Commit();
  db.StartTransaction();
  try {
    work();
    db.Commit();
  } catch (...) {
    if (db.InTransaction()) {
      try {
        db.Rollback();
      } catch (const std::exception&) {
        // The connection is gone: the server has dropped the transaction.
      }
    }
    // Passes on the first failure; one from the rollback itself was dropped above, as it would
    // hide the cause.
    throw;
  }
}

}  // namespace

KevFieldMap PlanDbMap(std::string table, std::string cls, std::initializer_list<PlanDbCol> cols) {
  KevFieldMap m;
  // Takes a copy before the next line moves the text away. In the other order Name would be left
  // unspecified and MapNamed could not find the map.
  m.Name = table;
  m.Table = std::move(table);
  m.RecordClass = std::move(cls);
  for (const PlanDbCol& c : cols) {
    KevFieldEntry e;
    e.Column = c.column;
    // The pair "POR", "" reads column POR into property POR, while "OLH", "OLH_98" reads column
    // OLH into property OLH_98.
    e.Property = *c.property ? c.property : c.column;
    e.Read = c.read;
    e.Setter = c.setter;
    e.ReadWhenPresent = c.whenPresent;
    m.Entries.push_back(std::move(e));
  }
  return m;
}

// The element keeps the name its collection gave it: a designation's
// setter would rename it, and a later row of the same key must find it
// again.
void PlanDbReadRow(const Query& q, const KevFieldMap& map, TObecnyLesniPrvek& record) {
  const std::string name = record.GetName();
  // A destructor puts the name back, so this also happens when a column or property is missing and
  // the loop is left by an exception.
  struct Restore {
    TObecnyLesniPrvek& r;
    const std::string& n;
    ~Restore() { r.SetName(n); }
  } restore{record, name};
  for (const KevFieldEntry& e : map.Entries) {
    // A missing column is an error unless its entry allows it, as for MZD and OBJ_SOUSI. A missing
    // property is an error in either case, because then the map does not fit the record's class.
    Field* f = q.FindField(e.Column);
    if (!f) {
      if (e.ReadWhenPresent) continue;
      RaiseDatabaseError(fmt::format("Tabulka {} nemá kolonku {}.", map.Table, e.Column));
    }
    const PropInfo* p = record.ClassType().FindProp(e.Property);
    if (!p) RaiseDatabaseError(fmt::format("{} nemá vlastnost {}.", record.ClassType().Name, e.Property));
    KevReadEntry(e, *f, record, *p);
  }
}

const std::vector<KevFieldMap>& PlanDatabaseFieldMaps() {
  // Built at the first call and kept until the program ends, so the references MapNamed hands out
  // stay valid.
  static const std::vector<KevFieldMap> maps = BuildPlanMaps();
  return maps;
}

// ---------------------------------------------------------------------------
// The form's logic

// A hidden grid: the rows of its table, those of the list's current unit
// while it is linked to the list.
struct TFU_DTB_LES::Grid {
  std::string table;
  Query rows;
  // ZrusVazby turns this off for all grids and nothing in the form turns it on again, so from then
  // on the grids show the rows of all units.
  bool linked = true;
};

TFU_DTB_LES::TFU_DTB_LES()
    : lhp_(std::make_unique<Database>("LHP_ORAC")),
      nova_(std::make_unique<Database>("LHP_NOVA")),
      quLhc_(std::make_unique<Query>()),
      quNact_(std::make_unique<Query>()),
      quPorost_(std::make_unique<Query>()),
      query1_(std::make_unique<Query>()),
      query2_(std::make_unique<Query>()) {
  lhp_->SetAliasName("LHP");
  // The connection's own prompt is off, because PrihlasDatabazi asks for the login through
  // ShowLogin.
  lhp_->LoginPrompt = false;
  nova_->LoginPrompt = false;
  for (Query* q : {quLhc_.get(), quNact_.get(), quPorost_.get(), query1_.get(), query2_.get()})
    q->SetDatabaseName("LHP_ORAC");
  // NastavNaLHC depends on this order: it walks the rows until the key is no longer smaller.
  quLhc_->SQL() = {"select * from LHC", "order by LHC_KOD , LHC_KOD_ID"};
  for (const std::string& name : kPlanGridTables) {
    auto grid = std::make_unique<Grid>();
    grid->table = name;
    // The unit's own row stands in the list itself.
    grid->linked = name != "LHC";
    grids_.push_back(std::move(grid));
  }
}

TFU_DTB_LES::Grid& TFU_DTB_LES::GridNamed(std::string_view name) const {
  for (const auto& g : grids_)
    if ("TU_" + g->table == name) return *g;
  RaiseDatabaseError(fmt::format("Formulář nemá tabulku {}.", name));
}

Query& TFU_DTB_LES::TU(std::string_view name) { return GridNamed(name).rows; }
bool TFU_DTB_LES::TUFollowsList(std::string_view name) const { return GridNamed(name).linked; }

void TFU_DTB_LES::OpenGrid(Grid& grid) {
  // The table's name comes from the form's own list, never from input.
  std::vector<std::string> sql = {"select * from " + grid.table};
  // The text is built anew at each opening, because linked may have changed since the last one. An
  // unlinked grid has no condition and so must get no parameters either.
  if (grid.linked) sql.emplace_back(kUnitWhere);
  Prepare(grid.rows, lhp_->DatabaseName(), std::move(sql));
  if (grid.linked) {
    // No current unit: no row matches an empty key.
    const bool current = HasCurrent();
    grid.rows.SetParam("kod", current ? TableValue(CurrentKod()) : TableValue());
    grid.rows.SetParam("kodid", current ? TableValue(CurrentKodId()) : TableValue());
  }
  grid.rows.Open();
}

// Grids that are closed stay closed, so moving in a list opened by ConnectLHP alone fetches no
// grid rows.
void TFU_DTB_LES::FollowList() {
  for (const auto& g : grids_)
    if (g->linked && g->rows.Active()) OpenGrid(*g);
}

TFU_DTB_LES::~TFU_DTB_LES() {
  // Whoever showed the texts may be gone before the form.
  Status = nullptr;
  Output = nullptr;
  // An exception leaving a destructor would end the program, so a failing close is caught here.
  try {
    ZavriTabulky();
    nova_->Disconnect();
  } catch (const std::exception&) {
    // The connection is gone already; nothing is left to close.
  }
}

void TFU_DTB_LES::Tell(const std::string& text) const { ShowStatusText(text, Status); }

// Returns at once when the database is connected. With ShowLogin set, the form comes back after
// each failed attempt until the connection stands or the user leaves it; without ShowLogin there
// is a single attempt with the stored settings.
bool TFU_DTB_LES::PrihlasDatabazi(Database& db, std::string_view user, std::string_view alias) {
  if (db.Connected()) return true;
  auto load = [&](std::string_view a) {
    return Settings.empty() ? PlanDbAlias::Load(a) : PlanDbAlias::Load(a, Settings, GetWindowsDir() + "/hesla.ini");
  };
  TFVybBase form;
  form.EAlias = alias;
  // The alias's settings propose the user name; the password field starts empty.
  const std::string proposed = load(alias).User;
  form.EUserName = proposed.empty() ? std::string(user) : proposed;
  for (;;) {
    if (ShowLogin) {
      form.Show();
      if (!ShowLogin(form) || !form.Result) break;
    }
    // Loaded again in each round, because the user may have chosen another alias in the form.
    PlanDbAlias settings = load(form.EAlias);
    // An emptied user field takes the alias's proposed user.
    if (!form.EUserName.empty()) settings.User = form.EUserName;
    // With a login window the typed password replaces the stored one, even when it is empty;
    // without a window the stored one is used.
    if (ShowLogin) settings.Password = form.EPassword;
    settings.Apply(db);
    try {
      db.Connect();
    } catch (const std::exception& e) {
      Report(e.what(), MsgKind::Error);
    }
    // The typed password lives only in memory: in the list's settings for
    // the selection forms, never in a parameter line that could be shown.
    db.SetParamValue("PASSWORD", "");
    form.EPassword.clear();
    // Kept for the list's own database alone. A login to the target of a copy leaves these
    // settings as they were.
    if (db.Connected() && &db == lhp_.get()) login_ = settings;
    if (db.Connected() || !ShowLogin) break;
    Report("Databázi nelze připojit. Zkuste to znovu.", MsgKind::Error);
  }
  return db.Connected();
}

bool TFU_DTB_LES::ConnectLHP() {
  if (!PrihlasDatabazi(*lhp_, "LHP", "LHP")) {
    Report("Databáze LHC nebude otevřena.", MsgKind::Error);
    return false;
  }
  Tell("Přihašení do databáze");
  Tell("Otvírám tabulku QuLHC");
  // Closed and opened again so that a repeated call on a standing connection fetches the list
  // anew. The grids are not touched here.
  quLhc_->Close();
  quLhc_->Open();
  Tell("Tabulka LHC nastavena.");
  return true;
}

void TFU_DTB_LES::ZavriTabulky() {
  // The run's queries use this same connection, so they go before it is closed.
  compartments_.reset();
  static const std::pair<const char*, const char*> kClosing[] = {
      {"TU_PREKRYV", "Zavíráni tabulek PREKRYV "},       {"TU_SKODY", "Zavíráni tabulky SKODY"},
      {"TU_DREV_ZALES", "Zavíráni tabulky DREV_ZALES"},  {"TU_BEZLESI", "Zavíráni tabulky BEZLESI"},
      {"TU_JINE_POZ", "Zavíráni tabulky JINE_POZ"},      {"TU_PARC_PL_JP", "Zavíráni tabulky PARC_PL_JP"},
      {"TU_DREVINA", "Zavíráni tabulek DREVINA"},        {"TU_ETAZ", "Zavíráni tabulek ETAZ "},
      {"TU_POROST_SKUP", "Zavíráni tabulek POROST_SKUP"}, {"TU_POROST", "Zavíráni tabulek POROST "},
      {"TU_MAJETEK", "Zavíráni tabulek MAJETEK "},       {"TU_LHC", "Zavíráni tabulky LHC "}};
  for (const auto& [name, text] : kClosing) {
    Tell(text);
    GridNamed(name).rows.Close();
  }
  for (Query* q : {quLhc_.get(), quNact_.get(), quPorost_.get(), query1_.get(), query2_.get()}) q->Close();
  // Ends an open transaction explicitly after the queries are closed, so that its outcome is not
  // left to the disconnect.
  if (lhp_->InTransaction()) {
    Tell("Zavíráni tabulky commit");
    lhp_->Commit();
  }
  lhp_->Disconnect();
  Tell("Tabulky zavřeny");
}

bool TFU_DTB_LES::OtevriTabulky() {
  Tell("Přihašení do databáze");
  // A login left with "Storno" gets one more chance.
  PrihlasDatabazi(*lhp_, "LHP", "LHP");
  // Returns at once when the call before it has connected.
  if (!PrihlasDatabazi(*lhp_, "LHP", "LHP")) {
    Report("V datbázi LHC nebudou tabulky otevřeny.", MsgKind::Error);
    return false;
  }
  Tell("Otvírání tabulek ");
  // No transaction is held open for reading: each change of the form runs
  // in one of its own, which a server or another program never waits on.
  Tell("Otvírám tabulku QuLHC");
  quLhc_->Close();
  quLhc_->Open();
  for (const auto& g : grids_) {
    if (g->table == "LHC") continue;
    Tell("Otvírám tabulku TU_" + g->table);
    OpenGrid(*g);
  }
  Tell("Tabulky otevřeny ");
  return true;
}

void TFU_DTB_LES::ZrusVazby() {
  // Taken before the tables are closed, as CurrentRow gives -1 for a closed list.
  const int row = CurrentRow();
  ZavriTabulky();
  Tell("Probíhá rušení vazeb");
  for (const auto& g : grids_) g->linked = false;
  if (!OtevriTabulky()) return;
  // The list may have become shorter meanwhile, so the row is limited to the last one. An empty
  // list gives -1 here, which SetCurrentRow refuses.
  if (row >= 0) SetCurrentRow(std::min(row, quLhc_->RecordCount() - 1));
  Tell("Vazby zruseny");
}

bool TFU_DTB_LES::HasCurrent() const { return quLhc_->Active() && !quLhc_->IsEmpty() && !quLhc_->Eof(); }
int64_t TFU_DTB_LES::CurrentKod() const { return QueryWhole(*quLhc_, "LHC_KOD"); }
int64_t TFU_DTB_LES::CurrentKodId() const { return QueryWhole(*quLhc_, "LHC_KOD_ID"); }
std::string TFU_DTB_LES::CurrentNaz() const { return QueryText(*quLhc_, "LHC_NAZ"); }

// Goes to the first row whose key is not smaller than the one asked for. With rows 100/0, 100/2
// and 300/0, asking for 100/1 stops at 100/2 and asking for 200/0 stops at 300/0. A key beyond the
// last row leaves the list at its end, where HasCurrent is false. The caller therefore cannot take
// the current row to be the one it asked for.
void TFU_DTB_LES::NastavNaLHC(int64_t kod, int64_t kodId) {
  quLhc_->Close();
  quLhc_->Open();
  quLhc_->First();
  while (!quLhc_->Eof() && CurrentKod() < kod) quLhc_->Next();
  if (!quLhc_->Eof() && CurrentKod() == kod)
    while (!quLhc_->Eof() && CurrentKod() == kod && CurrentKodId() < kodId) quLhc_->Next();
  FollowList();
}

// Takes the database as an argument, because a copy has to check its target and not the list's own
// database.
bool TFU_DTB_LES::ExistujeLHC(Database& db, int64_t kod, int64_t kodId) {
  Query q;
  Prepare(q, db.DatabaseName(), {"Select count(*) from LHC", kUnitWhere});
  q.SetParam("kod", kod);
  q.SetParam("kodid", kodId);
  return CountOf(q) > 0;
}

std::vector<std::string> TFU_DTB_LES::OtazkaZrus() const {
  return {fmt::format("LHC_KOD:{} ID:{}  {}", CurrentKod(), CurrentKodId(), CurrentNaz()),
          "bude nenávratně smazán (bez možnosti rollbacku). Mám to opravdu učinit ?"};
}

void TFU_DTB_LES::SmazLHC(int64_t kod, int64_t kodId) {
  // Position and name are read now, as neither can be had once the list is closed. The name serves
  // the progress texts alone; the rows are chosen by the key passed in.
  const int recNo = quLhc_->Active() ? quLhc_->RecNo() : 0;
  const std::string name = HasCurrent() ? CurrentNaz() : std::string();
  quLhc_->Close();
  InOneTransaction(*lhp_, [&] {
    for (const std::string& table : kPlanTablesDeleteOrder) {
      Tell(table == "LHC" ? std::string("Mažu řádek tabulky LHC")
                          : fmt::format("Mazání řádků LHC {}*{} v tabulce  {} ", kod, name, table));
      Query q;
      Prepare(q, lhp_->DatabaseName(), {"DELETE FROM " + table + " where ((LHC_KOD = :kod) and ( LHC_KOD_ID = :kodid))"});
      q.SetParam("kod", kod);
      q.SetParam("kodid", kodId);
      try {
        q.ExecSQL();
      } catch (const std::exception& e) {
        // Raised again with the table's name. The exception has to leave the work, since that is
        // what makes InOneTransaction roll back the tables done before.
        RaiseDatabaseError(fmt::format("LHC nebylo smazáno, chyba v tabulce {}: {}", table, e.what()));
      }
      if (table == "MAJETEK") Tell("Mazání řádků LHC provedeno ");
    }
  });
  Tell("obnovuji seznam lhc");
  quLhc_->Open();
  // The old position now holds the unit that followed the deleted one. After deleting the last of
  // five rows it is limited to row 4.
  if (recNo > 0) quLhc_->SetRecNo(std::min(recNo, quLhc_->RecordCount()));
  Tell("LHC smazáno");
}

bool TFU_DTB_LES::PrecislujLHC(int64_t kod, int64_t kodId, int64_t newKod, int64_t newKodId) {
  // The new key must be free, or the rows of two units would mix under one key with no way to part
  // them. Entering the unit's present key again is refused by the same test.
  if (ExistujeLHC(*lhp_, newKod, newKodId)) {
    Report(fmt::format("Nelze přejmenovat. LHC_KOD \"{}\", LHC_KOD_ID \"{}\" již existuje. Zadej znovu.", newKod, newKodId),
           MsgKind::Warning);
    return false;
  }
  quLhc_->Close();
  InOneTransaction(*lhp_, [&] {
    for (const std::string& table : kPlanTablesDeleteOrder) {
      Tell("Přečíslovávám LHC v tabulce " + table);
      Query q;
      Prepare(q, lhp_->DatabaseName(),
              {"Update " + table, "set LHC_KOD=:newkod, LHC_KOD_ID=:newkodid", kUnitWhere});
      q.SetParam("kod", kod);
      q.SetParam("kodid", kodId);
      // The new key has parameter names of its own, because the condition in the same statement
      // still compares with the old one.
      q.SetParam("newkod", newKod);
      q.SetParam("newkodid", newKodId);
      try {
        q.ExecSQL();
      } catch (const std::exception& e) {
        RaiseDatabaseError(fmt::format("LHC nebylo přečíslováno, chyba v tabulce {}: {}", table, e.what()));
      }
    }
  });
  Tell("Nastavuju přečíslované LHC ");
  // Opens the list again, which was closed for the change, and places it on the unit under its new
  // key.
  NastavNaLHC(newKod, newKodId);
  Tell("Přečíslování LHC provedeno ");
  return true;
}

bool TFU_DTB_LES::KopirujLHC(int64_t kod, int64_t kodId, int64_t newKod, int64_t newKodId) {
  // Asked of nova_, where the rows will be written; the rows themselves are read through lhp_.
  if (ExistujeLHC(*nova_, newKod, newKodId)) {
    Report(fmt::format("Nelze zkopírovat. LHC_KOD \"{}\", LHC_KOD_ID \"{}\" již existuje. Zadej znovu.", newKod, newKodId),
           MsgKind::Warning);
    return false;
  }
  std::vector<std::string> tables = {"LHC"};
  tables.insert(tables.end(), kPlanTablesCopyOrder.begin(), kPlanTablesCopyOrder.end());
  // One transaction spans all the tables, with the LHC row first, so a failure halfway leaves no
  // part of a unit in the target.
  InOneTransaction(*nova_, [&] {
    for (const std::string& table : tables) {
      Tell(table == "LHC" ? std::string("Kopíruju řádek LHC") : "Kopíruju tabulku " + table);
      Query source, target;
      Prepare(source, lhp_->DatabaseName(), {"SELECT * FROM " + table + " where ( LHC_KOD=:kod)and ( LHC_KOD_ID=:kodid)"});
      source.SetParam("kod", kod);
      source.SetParam("kodid", kodId);
      target.SetDatabaseName(nova_->DatabaseName());
      try {
        // The copy of the LHC row gets an empty log, the other tables write to Output. The new ID
        // stands before the new code in this call, the reverse of the order used by the form's
        // methods.
        zkopirujCeleQuery(table, 2, table == "LHC" ? PlanDbLog() : Output, "", newKodId, newKod, source, target, Status);
      } catch (const std::exception& e) {
        RaiseDatabaseError(fmt::format("LHC nebylo zkopírováno, chyba v tabulce {}: {}", table, e.what()));
      }
    }
  });
  Tell("Hotovo - zkopírováno LHC");
  return true;
}

// ---------------------------------------------------------------------------
// The key dialog

bool IsWholeNumberText(std::string_view text) {
  // A sign is skipped when something follows it, so "-5" passes while "-" and an empty text do
  // not. At most 18 digits are taken, because any such number fits an int64 and std::stoll in Kod
  // and KodId cannot go out of range.
  size_t i = text.size() > 1 && (text[0] == '-' || text[0] == '+') ? 1 : 0;
  if (i == text.size() || text.size() - i > 18) return false;
  for (; i < text.size(); ++i)
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
  return true;
}

void TFVybLHCID::ButOKClick() {
  ELHC_KOD = TrimSpaces(ELHC_KOD);
  ELHC_KOD_ID = TrimSpaces(ELHC_KOD_ID);
  // Both texts have to be whole numbers before Result is set; otherwise the dialog stays open with
  // the trimmed input.
  if (!IsWholeNumberText(ELHC_KOD) || !IsWholeNumberText(ELHC_KOD_ID)) {
    Report("Zadání není v pořádku.", MsgKind::Warning);
    return;
  }
  Result = true;
  Visible = false;
}

// Gives 0 for a text that is no number, so the value means something after Result is set and not
// before.
int64_t TFVybLHCID::Kod() const { return IsWholeNumberText(ELHC_KOD) ? std::stoll(ELHC_KOD) : 0; }
int64_t TFVybLHCID::KodId() const { return IsWholeNumberText(ELHC_KOD_ID) ? std::stoll(ELHC_KOD_ID) : 0; }

// ---------------------------------------------------------------------------
// The form's buttons

namespace {
// Runs a button's work; a failure of the database is told, the form stays.
// What the click has to say is shown when its work ends, while the list is
// open: the script that opened the list would hold it until the list closes.
template <class F>
void Guarded(F&& work) {
  // Declared outside the inner block, so the messages outlive the click's scope and are shown
  // after it has ended. A database error is reported inside the scope and is taken along with the
  // rest; an exception of another type passes through to the caller.
  std::vector<ReportItem> told;
  {
    ReportScope click;
    try {
      work();
    } catch (const EDatabaseError& e) {
      Report(e.what(), MsgKind::Error);
    }
    told = click.Take();
  }
  ShowReportsNow(told);
}
}  // namespace

// Rows count from 0 here and records from 1, so row 0 is record 1; CurrentRow converts back. The
// linked grids are queried again after the move.
bool TFU_DTB_LES::SetCurrentRow(int row) {
  if (!quLhc_->Active() || row < 0 || row >= quLhc_->RecordCount()) return false;
  quLhc_->SetRecNo(row + 1);
  FollowList();
  return true;
}

int TFU_DTB_LES::CurrentRow() const { return HasCurrent() ? quLhc_->RecNo() - 1 : -1; }

void TFU_DTB_LES::ZobrazJenLHCClick() {
  Guarded([&] { ConnectLHP(); });
}

void TFU_DTB_LES::ZobrazBezVazebClick() {
  Guarded([&] { ZrusVazby(); });
}

void TFU_DTB_LES::ZrusLHCClick() {
  if (!HasCurrent()) return;
  const std::vector<std::string> lines = OtazkaZrus();
  // The answer is the index of the chosen button, so anything but "Ano" leaves the unit alone.
  if (AskSourceQuestion({std::string(kCaption), lines, {"Ano", "Ne"}, 1}) != 0) return;
  Guarded([&] { SmazLHC(CurrentKod(), CurrentKodId()); });
}

// The key passed in is offered first and replaced by what the user enters, also when that entry is
// then refused. After a false result the two values may hold a refused key, so the callers stop
// there. Without ShowKey the answer is false at once.
bool TFU_DTB_LES::AskFreeKey(Database& db, std::string_view refusal, int64_t& kod, int64_t& kodId) {
  TFVybLHCID dialog;
  dialog.ELHC_KOD = std::to_string(kod);
  dialog.ELHC_KOD_ID = std::to_string(kodId);
  for (;;) {
    dialog.Show();
    if (!ShowKey || !ShowKey(dialog) || !dialog.Result) return false;
    kod = dialog.Kod();
    kodId = dialog.KodId();
    if (!ExistujeLHC(db, kod, kodId)) return true;
    // Read before the key is asked again.
    ShowReportsNow({{fmt::format("{} LHC_KOD \"{}\", LHC_KOD_ID \"{}\" již existuje. Zadej znovu.", refusal,
                                 dialog.ELHC_KOD, dialog.ELHC_KOD_ID),
                     MsgKind::Warning}});
  }
}

void TFU_DTB_LES::KopirujLHCClick() {
  if (!HasCurrent()) return;
  Guarded([&] {
    const int64_t kod = CurrentKod(), kodId = CurrentKodId();
    // A connected database would make PrihlasDatabazi return at once. Disconnecting first lets the
    // user choose the target anew for each copy.
    nova_->Disconnect();
    if (!PrihlasDatabazi(*nova_, "LHP", "LHP")) return;
    // Separate variables, because AskFreeKey overwrites them while the source key is still needed
    // for the copy.
    int64_t newKod = kod, newKodId = kodId;
    if (!AskFreeKey(*nova_, "Nelze zkopírovat.", newKod, newKodId)) return;
    if (!KopirujLHC(kod, kodId, newKod, newKodId)) return;
    // The list shows lhp_, so the new key is found when the target is the same database; otherwise
    // the list stops at the next larger key.
    NastavNaLHC(newKod, newKodId);
  });
}

void TFU_DTB_LES::PrecislujLHCClick() {
  if (!HasCurrent()) return;
  Guarded([&] {
    const int64_t kod = CurrentKod(), kodId = CurrentKodId();
    int64_t newKod = kod, newKodId = kodId;
    // The key is asked for in the list's own database, since renumbering stays inside it.
    // PrecislujLHC tests it once more before changing anything.
    if (!AskFreeKey(*lhp_, "Nelze přejmenovat.", newKod, newKodId)) return;
    PrecislujLHC(kod, kodId, newKod, newKodId);
  });
}

void TFU_DTB_LES::VybCarkaClick() {
  // The button works as a switch: the first click runs the search and leaves query1_ open for
  // showing, the next one closes it.
  if (workGrid_) {
    workGrid_ = false;
    query1_->Close();
    return;
  }
  Guarded([&] {
    // The blocks of unit codes 100000 to 1000100 in one statement: the
    // rows holding an apostrophe, in key order.
    constexpr int64_t kFrom = 1000 * 100, kTo = 10000 * 100 + 100;
    Tell(fmt::format("LHC {}-{}", kFrom, kTo));
    Prepare(*query1_, lhp_->DatabaseName(),
            {"select LHC_KOD,LHC_KOD_ID,ODD,DIL,POR,PSK,PSK_P,PSK_TEXT from POROST_SKUP",
             "where LHC_KOD_ID=0 and LHC_KOD>=:od and LHC_KOD<:do and PSK_TEXT like :carka",
             "order by LHC_KOD,ODD,DIL,POR,PSK"});
    query1_->SetParam("od", kFrom);
    // The statement compares with "<", so the upper bound itself is not searched.
    query1_->SetParam("do", kTo);
    query1_->SetParam("carka", std::string("%'%"));
    query1_->Open();
    workGrid_ = true;
    // The lines are a report for the user to read, never run.
    for (query1_->First(); !query1_->Eof(); query1_->Next()) {
      if (QueryText(*query1_, "PSK_TEXT").find('\'') == std::string::npos) continue;
      if (Output)
        Output(fmt::format("or( LHC_KOD={} and ODD={} and DIL='{}' and POR='{}' and PSK='{}' )", QueryWhole(*query1_, "LHC_KOD"),
                           QueryWhole(*query1_, "ODD"), QueryText(*query1_, "DIL"), QueryText(*query1_, "POR"), QueryText(*query1_, "PSK")));
    }
    // The loop above ran to the end, so the cursor goes back for the rows to be shown from the
    // first.
    query1_->First();
  });
}

// Looked for beside the table settings: "/data/tables.ini" gives "/data/KontrolaPSK.ini", and a
// name without a slash gives the bare file name.
std::string TFU_DTB_LES::KontrolaFile() const {
  const std::string tables = Settings.empty() ? GetProgramDir() + "tables.ini" : Settings;
  const size_t slash = tables.find_last_of('/');
  return (slash == std::string::npos ? std::string() : tables.substr(0, slash + 1)) + "KontrolaPSK.ini";
}

namespace {
// One entry of the check list. It has neither LHC_KOD_ID nor ODD_ID, and KontrolaClick sets no
// condition on them, so one entry can match several rows.
struct CheckedGroup {
  int64_t kod = 0, odd = 0;
  std::string dil, por, psk;
};
std::vector<CheckedGroup> CheckedGroups(const std::string& file) {
  std::vector<CheckedGroup> out;
  IniFile ini(file);
  for (const auto& [key, value] : ini.ReadSection("Skupiny")) {
    std::vector<std::string> parts;
    size_t from = 0;
    for (size_t comma; (comma = value.find(',', from)) != std::string::npos; from = comma + 1)
      parts.push_back(TrimSpaces(value.substr(from, comma - from)));
    // The loop ends at the last comma, so the piece behind it is added here. The text "123, 5, A,
    // b, 2" gives the five trimmed parts 123, 5, A, b and 2.
    parts.push_back(TrimSpaces(value.substr(from)));
    // An entry with another number of parts, or without numbers in the first two, is passed over
    // without a message. The number test also keeps std::stoll below from throwing.
    if (parts.size() != 5 || !IsWholeNumberText(parts[0]) || !IsWholeNumberText(parts[1])) continue;
    out.push_back({std::stoll(parts[0]), std::stoll(parts[1]), parts[2], parts[3], parts[4]});
  }
  return out;
}
}  // namespace

// Reads the file at each call, so the answer follows changes made while the form is open.
bool TFU_DTB_LES::KontrolaEnabled() const { return !CheckedGroups(KontrolaFile()).empty(); }

void TFU_DTB_LES::KontrolaClick() {
  const std::vector<CheckedGroup> groups = CheckedGroups(KontrolaFile());
  if (groups.empty()) return;
  Guarded([&] {
    workGrid_ = true;
    for (const CheckedGroup& g : groups) {
      // Shares query1_ with VybCarkaClick and SeznamOddeleni; Prepare closes whatever result is
      // still open there.
      Prepare(*query1_, lhp_->DatabaseName(),
              {"select * from POROST_SKUP",
               "where (LHC_KOD=:kod)and(ODD=:odd)and(DIL=:dil)and(POR=:por)and(PSK=:psk)"});
      query1_->SetParam("kod", g.kod);
      query1_->SetParam("odd", g.odd);
      query1_->SetParam("dil", g.dil);
      query1_->SetParam("por", g.por);
      query1_->SetParam("psk", g.psk);
      query1_->Open();
      for (query1_->First(); !query1_->Eof(); query1_->Next())
        if (Output)
          Output(fmt::format("LHC_KOD={} ODD={} DIL={} POR={} PSK={}: {}", g.kod, g.odd, g.dil, g.por, g.psk,
                             QueryText(*query1_, "PSK_TEXT")));
      query1_->Close();
    }
    workGrid_ = false;
  });
}

void TFU_DTB_LES::NactiJednotku(TLHC& lhc, int64_t kod, int64_t kodId) { NactiLHC_LHP(lhc, *quNact_, kod, kodId); }

std::vector<std::string> TFU_DTB_LES::SeznamOddeleni(int64_t kod, int64_t kodId) {
  // Compartments that differ in ODD_ID alone appear here once, while NactiOddeleni_LHP reads them
  // as separate ones.
  Prepare(*query1_, lhp_->DatabaseName(), {"select distinct ODD from POROST ", kUnitWhere, "order by ODD"});
  query1_->SetParam("kod", kod);
  query1_->SetParam("kodid", kodId);
  query1_->Open();
  std::vector<std::string> list;
  for (query1_->First(); !query1_->Eof(); query1_->Next()) list.push_back(std::to_string(QueryWhole(*query1_, "ODD")));
  query1_->Close();
  return list;
}

void TFU_DTB_LES::OtevriPorosty(int64_t kod, int64_t kodId) {
  // A run knows its compartments by ODD and ODD_ID and not by unit. Kept over a change of unit, it
  // would offer the old unit's rows for an equal compartment number.
  compartments_.reset();
  // ODD and ODD_ID have to lead the order: NactiOddeleni_LHP ends a compartment at the first
  // change of that pair, and scattered rows would give several pieces of one compartment.
  Prepare(*quPorost_, lhp_->DatabaseName(), {"select * from POROST ", kUnitWhere, "order by ODD, ODD_ID, DIL, POR"});
  quPorost_->SetParam("kod", kod);
  quPorost_->SetParam("kodid", kodId);
  quPorost_->Open();
  quPorost_->First();
}

// ---------------------------------------------------------------------------
// Readers

void NactiLHC_LHP(TLHC& lhc, Query& q, int64_t kod, int64_t kodId) {
  // A query that has no database name yet gets the list's connection.
  Prepare(q, q.DatabaseName().empty() ? std::string("LHP_ORAC") : q.DatabaseName(), {"select * from LHC ", kUnitWhere});
  q.SetParam("kod", kod);
  q.SetParam("kodid", kodId);
  q.Open();
  if (q.Eof()) RaiseDatabaseError(fmt::format("LHC {} s ID {} v databázi není.", kod, kodId));
  lhc.LHC_KOD = int32_t(QueryWhole(q, "LHC_KOD"));
  lhc.LHC_KOD_ID = int32_t(QueryWhole(q, "LHC_KOD_ID"));
  lhc.LHP_OD = QueryText(q, "LHP_OD");
  lhc.LHP_DO = QueryText(q, "LHP_DO");
  SetPropTextByName(&lhc, "LHC_NAZ", QueryText(q, "LHC_NAZ"));
  lhc.ETAT_TO = int32_t(QueryWhole(q, "ETAT_TO"));
  // Derived, not read: ETAT_TC 12000 and ETAT_TO 9000 give 3000. A null column counts as 0 in the
  // subtraction.
  lhc.ETAT_TV = int32_t(QueryWhole(q, "ETAT_TC") - QueryWhole(q, "ETAT_TO"));
  q.Close();
}

// Reads from the cursor of the stand query for as long as the compartment key stays the same, and
// leaves the cursor on the first stand of the next compartment. OtevriPorosty has to be called
// before it; a closed or finished query gives nullptr. The caller owns the result.
TOddeleni* NactiOddeleni_LHP(TFU_DTB_LES& form, int64_t kod, int64_t kodId, const PlanDbStatus& status) {
  Query& por = form.QuPorost();
  if (!por.Active() || por.Eof()) return nullptr;
  // Freed unless the whole compartment was read.
  Owned<TOddeleni> pending = MakeOwned<TOddeleni>();
  TOddeleni& odd = *pending;
  const int64_t oddNo = QueryWhole(por, "ODD"), oddId = QueryWhole(por, "ODD_ID");
  // A reference to the form's own pointer, so a run built here outlives the call and serves the
  // following compartments.
  std::unique_ptr<PlanDbCompartments>& run = form.Compartments();
  if (!run || !run->covered.count({oddNo, oddId})) {
    // The old run goes before the new one is built, so the rows of both are not in memory
    // together.
    run.reset();
    run = std::make_unique<PlanDbCompartments>(por, form.LHP_DATABASE().DatabaseName(), kod, kodId);
  }
  Compartment& c = *run;
  // The stand's rows in the run: a stand without ODD_ID takes the rows of
  // ODD_ID 0, as its condition did.
  const std::string inCompartment = CompartmentTable::CompartmentKey(oddNo, oddId);
  // Any change of the compartment's key ends it, also after a compartment 0.
  for (; !por.Eof() && QueryWhole(por, "ODD") == oddNo && QueryWhole(por, "ODD_ID") == oddId; por.Next()) {
    ShowStatusText("před načtením porostu ", status);
    odd.SetName(std::to_string(oddNo));
    odd.SetODD(int32_t(oddNo));
    SetPropTextByName(&odd, "ODD_ID", std::to_string(oddId));
    const std::string dilKey = QueryText(por, "DIL"), porKey = QueryText(por, "POR");
    auto& dil = PlanDbSelectOrCreate<TDilec>(odd.GetDilecMN(), dilKey);
    const std::string dilName = dil.GetName();
    SetPropTextByName(&dil, "DIL", dilKey);
    // Setting DIL may rename the element, as with the records in PlanDbReadRow. The name is put
    // back so that the next stand of the same DIL finds this element instead of making another.
    dil.SetName(dilName);
    auto& stand = PlanDbSelectOrCreate<TPorost>(dil.GetPorostMN(), porKey);
    ShowStatusText("načten porost " + stand.GetCeleOznaceni(), status);
    ReadRow(por, "POROST", stand);
    ReadQueryOrgLevels(por, stand);
    // POR_TEXT is a list of lines and is not in the column map, so the text is added here.
    stand.POR_TEXT.push_back(QueryText(por, "POR_TEXT"));
    ShowStatusText("načteny polozky porostu " + stand.GetCeleOznaceni(), status);
    // The parts have to come in the order of the key columns in PlanDbCompartments, DIL before
    // POR.
    ReadStand(c, inCompartment + KeyOf({dilKey, porKey}), stand, status);
  }
  odd.PrepareCurrentPath();
  // Hands the finished compartment over. An exception before this point frees it together with
  // what was read into it.
  return pending.release();
}

// ---------------------------------------------------------------------------
// The forest unit's source

namespace {

PlanDbWindows Windows() { return Services().Get<PlanDbWindowsService>(); }

// Keeps the form with its connection between calls. The flag chosen_ says that the unit is settled
// and survives a reload, while open_ says that the stand query can be read.
class PlanDbSource : public TPlanDataSource {
 public:
  void LoadHeader(TLesniCelek& unit) override {
    // Cleared first, so that each early return below leaves a source that AtEnd reports as
    // finished.
    open_ = false;
    TLHC& lhc = *unit.GetLHC();
    // The unit's window going back to an earlier compartment reloads the
    // chosen unit: nothing is asked again.
    if (!chosen_ || !form_ || !form_->LHP_DATABASE().Connected()) {
      chosen_ = false;
      form_ = std::make_unique<TFU_DTB_LES>();
      form_->Status = unit.StatusControl;
      const PlanDbWindows windows = Windows();
      form_->ShowLogin = windows.Login;
      form_->ShowKey = windows.Key;
      form_->Settings = InventoryProgramFolder() + "tables.ini";
      kod_ = lhc.LHC_KOD;
      kodId_ = lhc.LHC_KOD_ID;
      if (windows.ChooseUnit) {
        if (!form_->ConnectLHP()) return;
        // The list opens on the unit the record names, when it is there.
        form_->NastavNaLHC(kod_, kodId_);
        if (!windows.ChooseUnit(*form_)) return;
        if (!form_->HasCurrent()) {
          Report("Seznam LHC je prázdný, žádné LHC se nenačte.", MsgKind::Warning);
          return;
        }
        // Copied out of the list, because ConnectLHP below opens the list again and its current
        // row no longer tells the choice.
        kod_ = form_->CurrentKod();
        kodId_ = form_->CurrentKodId();
      }
    }
    ShowStatusText("Před nastavením vazeb", unit.StatusControl);
    if (!form_->ConnectLHP()) return;
    try {
      form_->NactiJednotku(lhc, kod_, kodId_);
      ShowStatusText("Z IDC načteny polozky LHC ", unit.StatusControl);
      for (const std::string& odd : form_->SeznamOddeleni(kod_, kodId_)) unit.AddToSeznamOddeleni(odd);
      form_->OtevriPorosty(kod_, kodId_);
      // Set last, after the header, the compartment list and the stand query have succeeded. After
      // an error chosen_ keeps its earlier value, so a unit that was not settled is asked for
      // again.
      open_ = true;
      chosen_ = true;
    } catch (const EDatabaseError& e) {
      Report(std::string("LHC nelze načíst. ") + e.what(), MsgKind::Error);
    }
  }
  // The list grows as the header is read.
  std::vector<std::string> CompartmentList(TLesniCelek&) override { return {}; }
  void Rewind(TLesniCelek&) override {
    // Moving the cursor is enough: when the current run does not hold the first compartment,
    // NactiOddeleni_LHP builds another.
    if (open_) form_->QuPorost().First();
  }
  bool AtEnd(TLesniCelek&) override { return !open_ || form_->QuPorost().Eof(); }
  bool Opened(TLesniCelek&) override { return open_; }
  TOddeleni* NextCompartment(TLesniCelek& unit, bool) override {
    try {
      return NactiOddeleni_LHP(*form_, kod_, kodId_, unit.StatusControl);
    } catch (const EDatabaseError& e) {
      Report(std::string("Oddělení nelze načíst. ") + e.what(), MsgKind::Error);
      // The cursor may stand in the middle of a compartment after an error. Ending the source
      // keeps the next call from returning the rest of it as a compartment of its own.
      open_ = false;
      return nullptr;
    }
  }
  std::string LoadedText() const override { return "Z kevu 98 načteno oddělení "; }

 private:
  std::unique_ptr<TFU_DTB_LES> form_;
  int64_t kod_ = 0, kodId_ = 0;
  bool open_ = false;
  bool chosen_ = false;
};

}  // namespace

std::unique_ptr<TPlanDataSource> MakePlanDbSource(TLesniCelek&) { return std::make_unique<PlanDbSource>(); }

}  // namespace sulka
