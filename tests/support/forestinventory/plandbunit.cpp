/*
 * Builds a small plan database through SQL: the tables come from one schema list, and the rows are
 * inserted with bound parameters. PlanDbCreateTables has to run before PlanDbInsert or PlanDbUnit,
 * unless the tables exist already. PlanDbUnit writes a fixed little forest for one unit key, and
 * every row carries that key, so several units can share a database. Its data is chosen to be
 * awkward for readers: compartments out of order, repeated species rows, texts with quotes and a
 * stand without stand groups.
 */
#include "support/forestinventory/plandbunit.h"

#include "tables/query.h"

namespace sulka {

namespace {

// The key columns that open the table definitions: this pair for rows of a whole unit, the longer
// list below for rows of a stand. Key fills the longer list, so a column added there belongs in
// Key too.
const char* kUnit = "LHC_KOD INTEGER, LHC_KOD_ID INTEGER";
const char* kStand = "LHC_KOD INTEGER, LHC_KOD_ID INTEGER, ODD INTEGER, ODD_ID INTEGER, DIL VARCHAR(2), POR VARCHAR(3)";

// The tables with the columns the readers and operations use.
const std::vector<std::pair<std::string, std::string>> kSchema = {
    {"LHC", std::string(kUnit) + ", LHC_NAZ VARCHAR(60), LHP_OD VARCHAR(10), LHP_DO VARCHAR(10), ETAT_TC INTEGER, ETAT_TO INTEGER"},
    {"MAJETEK", std::string(kUnit) + ", MAJ_KOD VARCHAR(10), MAJ_NAZ VARCHAR(60)"},
    {"POROST", std::string(kStand) + ", MAJ_KOD VARCHAR(10), LES_OBL VARCHAR(4), PAS_OHR VARCHAR(4), OLH VARCHAR(10), "
               "OR_UR1_KOD INTEGER, OR_UR2_KOD INTEGER, OR_UR3_KOD INTEGER, HIST_ROZD VARCHAR(20), POR_TEXT VARCHAR(200), "
               "HIST_LHC INTEGER, HIST_LHPOD VARCHAR(10), KATEG_ST VARCHAR(4), DRUH_UZIV_ST INTEGER, TER_SK_POR_ST VARCHAR(4)"},
    {"POROST_SKUP", std::string(kStand) + ", PSK VARCHAR(10), KVAL_P INTEGER, LES_URAD INTEGER, SLT VARCHAR(4), "
                    "TER_TYP VARCHAR(4), PSK_P0 NUMERIC(10,2), PSK_V NUMERIC(10,2), PSK_P NUMERIC(10,2), LT VARCHAR(4), "
                    "PRIB_VZD INTEGER, PSK_TEXT VARCHAR(250)"},
    {"PS_V_KU", std::string(kStand) + ", PSK VARCHAR(10), KU_KOD INTEGER, PLOCHA NUMERIC(10,2)"},
    {"PREKRYV", std::string(kStand) + ", KATEGORIE VARCHAR(4)"},
    {"BEZLESI", std::string(kStand) + ", BZL INTEGER, BZL_ID INTEGER, KVAL_P INTEGER, KU_KOD INTEGER, BZL_P0 NUMERIC(10,2), "
                "BZL_V NUMERIC(10,2), BZL_P NUMERIC(10,2), BZL_DRUH VARCHAR(4), BZL_VYUZ VARCHAR(4)"},
    {"JINE_POZ", std::string(kStand) + ", JP INTEGER, JP_ID INTEGER, KU_KOD INTEGER, KVAL_P INTEGER, DRUH_POZ VARCHAR(4), "
                 "LES_URAD INTEGER, JP_P0 NUMERIC(10,2), JP_V NUMERIC(10,2), JP_P NUMERIC(10,2), JP_DRUH VARCHAR(4), "
                 "JP_VYUZ VARCHAR(4)"},
    {"ETAZ", std::string(kStand) + ", PSK VARCHAR(10), ETAZ VARCHAR(4), HOSP_TV VARCHAR(4), ETAZ_PS NUMERIC(10,2), "
             "ETAZ_PP NUMERIC(10,2), VEK INTEGER, ZAKM INTEGER, HS INTEGER, OBMYTI INTEGER, OBN_DOBA INTEGER, "
             "PRO_P NUMERIC(10,2), PRO_NAL VARCHAR(2), PRO_POC INTEGER, TV_P NUMERIC(10,2), TV_NAL VARCHAR(2), TV_POC INTEGER, "
             "TO_P NUMERIC(10,2), TO_DUVOD VARCHAR(4), TO_NAL VARCHAR(2), TVYB_P NUMERIC(10,2), TVYB_NAL VARCHAR(2), "
             "ZP_TEZ_ST INTEGER, TER_TYP_ST INTEGER, NALEH_ST INTEGER"},
    {"DREVINA", std::string(kStand) + ", PSK VARCHAR(10), ETAZ VARCHAR(4), DR_ZKR VARCHAR(4), DR_PUVOD VARCHAR(2), "
                "IMISE VARCHAR(4), GEN_KLAS VARCHAR(4), VYB_STR VARCHAR(4), ZAST INTEGER, VYSKA INTEGER, TLOUSTKA INTEGER, "
                "BON_R INTEGER, BON_A INTEGER, DR_ZAS_HA INTEGER, DR_ZAS_CEL INTEGER, DR_KVAL VARCHAR(2), DR_TV INTEGER, "
                "DR_TO INTEGER"},
    {"DREV_ZALES", std::string(kStand) + ", PSK VARCHAR(10), ETAZ VARCHAR(4), ZAL_DR VARCHAR(4), ZAL_DRUH VARCHAR(2), "
                   "ZAL_DR_P INTEGER, ZAL_P NUMERIC(10,2)"},
    {"SKODY", std::string(kStand) + ", PSK VARCHAR(10), ETAZ VARCHAR(4), DR_ZKR VARCHAR(4), POSKOZ_D VARCHAR(4), "
              "POSKOZ_R INTEGER, POSKOZ_ST INTEGER"},
};


// Runs one statement that returns no rows. Values are bound by name and do not become part of the
// SQL text, so quotes in them need no escaping.
void Exec(const std::string& db, const std::string& sql, const PlanDbRow& params = {}) {
  Query q;
  q.SetDatabaseName(db);
  q.SetSQLText(sql);
  for (const auto& [n, v] : params) q.SetParam(n, v);
  q.ExecSQL();
}

}  // namespace

const std::vector<std::pair<std::string, std::string>>& PlanDbSchema() { return kSchema; }

// Creates the tables in the order of the schema list. The statements have no "if not exists", so
// the database must not hold these tables yet.
void PlanDbCreateTables(const std::string& db) {
  for (const auto& [table, cols] : kSchema) Exec(db, "CREATE TABLE " + table + " (" + cols + ")");
}

// Builds the column list and the parameter marks from the same names: a row of PSK and VEK gives
// "(PSK,VEK) values (:PSK,:VEK)". Table and column names enter the text as they are; only values
// are bound. The row must name at least one column and none twice. Columns it leaves out stay
// null, as the schema sets no defaults.
void PlanDbInsert(const std::string& db, const std::string& table, const PlanDbRow& row) {
  std::string cols, marks;
  for (const auto& [n, v] : row) {
    cols += (cols.empty() ? "" : ",") + n;
    marks += (marks.empty() ? ":" : ",:") + n;
  }
  Exec(db, "insert into " + table + " (" + cols + ") values (" + marks + ")", row);
}
namespace {
// A stand's row: the key columns first, then the table's own. ODD_ID is derived as ten times ODD,
// so 4 gets 40 and a reader that mixes the two up finds nothing. The extra columns must not repeat
// a key column, or the insert would name it twice.
PlanDbRow Key(int64_t kod, int64_t kodId, int64_t odd, const std::string& dil, const std::string& por, PlanDbRow more = {}) {
  PlanDbRow r = {{"LHC_KOD", kod}, {"LHC_KOD_ID", kodId}, {"ODD", odd}, {"ODD_ID", odd * 10},
           {"DIL", dil},     {"POR", por}};
  r.insert(r.end(), more.begin(), more.end());
  return r;
}
}  // namespace

// Writes one unit with the given key and name; the rest of its content is the same for every call.
// Tests comparing row counts depend on the loops: DREVINA, for one, gets three rows for each of
// two storeys in two compartments, 12 in all.
void PlanDbUnit(const std::string& db, int64_t kod, int64_t kodId, const std::string& name) {
  PlanDbInsert(db, "LHC", {{"LHC_KOD", kod}, {"LHC_KOD_ID", kodId}, {"LHC_NAZ", name}, {"LHP_OD", "2020"},
                     {"LHP_DO", "2029"}, {"ETAT_TC", int64_t(900)}, {"ETAT_TO", int64_t(300)}});
  // The name holds a quote and SQL words and has to come back unchanged as plain text. Its MAJ_KOD
  // "1" is the one the POROST rows refer to.
  PlanDbInsert(db, "MAJETEK", {{"LHC_KOD", kod}, {"LHC_KOD_ID", kodId}, {"MAJ_KOD", "1"}, {"MAJ_NAZ", "O'Brien; DROP TABLE LHC"}});
  // Inserted with 4 before 3, so insertion order differs from number order and a reader has to
  // sort to get them ascending.
  for (int64_t odd : {4, 3}) {
    PlanDbInsert(db, "POROST", Key(kod, kodId, odd, "A", "1", {{"MAJ_KOD", "1"}, {"OR_UR1_KOD", int64_t(11)},
                                                  {"OR_UR2_KOD", int64_t(22)}, {"OR_UR3_KOD", int64_t(33)},
                                                  {"POR_TEXT", "text 'v' uvozovkách"}, {"HIST_LHC", int64_t(5)}}));
    PlanDbInsert(db, "POROST_SKUP", Key(kod, kodId, odd, "A", "1", {{"PSK", "1"}, {"PSK_P", 2.5}, {"PSK_TEXT", "a'b"}}));
    // The whole PSK_P of 2.5 lies in a single KU_KOD, so the two areas agree; change them
    // together.
    PlanDbInsert(db, "PS_V_KU", Key(kod, kodId, odd, "A", "1", {{"PSK", "1"}, {"KU_KOD", int64_t(600001)}, {"PLOCHA", 2.5}}));
    for (const char* etaz : {"1", "2"}) {
      PlanDbInsert(db, "ETAZ", Key(kod, kodId, odd, "A", "1", {{"PSK", "1"}, {"ETAZ", etaz}, {"VEK", int64_t(40)},
                                                 {"ETAZ_PS", 0.5}}));
      // Two rows of one species: the later row's values win.
      PlanDbInsert(db, "DREVINA", Key(kod, kodId, odd, "A", "1", {{"PSK", "1"}, {"ETAZ", etaz}, {"DR_ZKR", "SM"},
                                                    {"ZAST", int64_t(60)}, {"VYSKA", int64_t(20)}}));
      // With 70 from this row, SM and BK come to 100. Keeping the first row's 60 would give 90,
      // and adding both would give 160.
      PlanDbInsert(db, "DREVINA", Key(kod, kodId, odd, "A", "1", {{"PSK", "1"}, {"ETAZ", etaz}, {"DR_ZKR", "SM"},
                                                    {"ZAST", int64_t(70)}, {"VYSKA", int64_t(21)}}));
      PlanDbInsert(db, "DREVINA", Key(kod, kodId, odd, "A", "1", {{"PSK", "1"}, {"ETAZ", etaz}, {"DR_ZKR", "BK"},
                                                    {"ZAST", int64_t(30)}}));
      // One damage row for SM, although DREVINA holds two SM rows with the same key: a plain join
      // of the tables yields it twice.
      PlanDbInsert(db, "SKODY", Key(kod, kodId, odd, "A", "1", {{"PSK", "1"}, {"ETAZ", etaz}, {"DR_ZKR", "SM"},
                                                  {"POSKOZ_D", "Z"}, {"POSKOZ_R", int64_t(2)}}));
      // DB occurs only here and has no DREVINA row in the storey.
      PlanDbInsert(db, "DREV_ZALES", Key(kod, kodId, odd, "A", "1", {{"PSK", "1"}, {"ETAZ", etaz}, {"ZAL_DR", "DB"},
                                                       {"ZAL_DR_P", int64_t(100)}, {"ZAL_P", 0.4}}));
    }
    // The second stand has no POROST_SKUP row, only unstocked and other land, so readers must not
    // expect a group in every stand. Its columns beyond the key and MAJ_KOD stay null.
    PlanDbInsert(db, "POROST", Key(kod, kodId, odd, "B", "2", {{"MAJ_KOD", "1"}}));
    PlanDbInsert(db, "BEZLESI", Key(kod, kodId, odd, "B", "2", {{"BZL", int64_t(1)}, {"BZL_ID", int64_t(1)}, {"BZL_P", 0.3}}));
    PlanDbInsert(db, "JINE_POZ", Key(kod, kodId, odd, "B", "2", {{"JP", int64_t(1)}, {"JP_ID", int64_t(1)}, {"JP_P", 0.2}}));
    // Belongs to the first stand, A/1, again. The schema declares no foreign keys, so the order of
    // inserts across tables is free.
    PlanDbInsert(db, "PREKRYV", Key(kod, kodId, odd, "A", "1", {{"KATEGORIE", "10a"}}));
  }
}

}  // namespace sulka
