/*
 * Makes up forest units with repeatable contents and writes them as table files. WriteKevUnit
 * walks a list of stand places, numbers the rows through one counter per table, gathers them in
 * Rows buffers and writes these at the end; the sample, empty and large units are calls of it with
 * other places or shapes. WriteKevAreaUnit instead starts from a unit without stands and appends
 * rows through open tables. Temporary folders are entered in one shared set, so that those left
 * standing go when the program ends. Code lists are written separately, and their codes have to
 * match those the unit's rows use.
 */
#include "support/forestinventory/kevunit.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <tuple>

#include <stdlib.h>
#include <unordered_map>

#include <fmt/format.h>

#include "core/base/codepage.h"
#include "core/base/text.h"
#include "core/files/inifile.h"
#include "forestdata/inventory/kev98/kevtables.h"
#include "forestdata/inventory/kev98/schema.h"
#include "forestdata/inventory/kev98/dreviny.h"
#include "tables/field.h"
#include "tables/table.h"
#include "tables/tablefiles.h"

namespace sulka {

namespace fs = std::filesystem;

namespace {

// The rows of one table in a layout of the schema, set by column name.
class Rows {
 public:
  // The file has to name a table of the schema, as the result of the look-up is dereferenced at
  // once. Column names are indexed in upper case, so Set finds "Ktg_str" in whatever case the
  // schema spells it.
  Rows(std::string_view file, const KevLayoutOptions& options) : table_(*FindKevTable(file)) {
    defs_ = KevLayout(table_, options);
    for (size_t i = 0; i < defs_.size(); ++i) {
      index_[AsciiUpperCase(defs_[i].Name)] = int(i);
      const KevColumn* c = table_.FindColumn(defs_[i].Name);
      if (c && !c->ColourOf.empty()) colours_.push_back(int(i));
    }
  }
  // A column a real table holds beyond the schema's (no writer of ours
  // adds it, but look-ups read it); before the first row.
  Rows& Column(FieldDef def) {
    // Add gives a row the width defs_ has at that moment, so a column added later would lie beyond
    // the end of the rows already there.
    index_[AsciiUpperCase(def.Name)] = int(defs_.size());
    defs_.push_back(std::move(def));
    return *this;
  }
  Rows& Add() {
    static const int kCodes[] = {0, 1, 2, 5, -1};
    rows_.emplace_back(defs_.size());
    // The size already counts the new row, so the rows take 1, 2, 5, -1, 0 and then start again.
    // All the colour columns of a row get the same code.
    for (int i : colours_) rows_.back()[size_t(i)] = int64_t(kCodes[rows_.size() % 5]);
    return *this;
  }
  // Writes into the row added last, so an Add has to come first. A name the chosen layout lacks is
  // passed over, which lets one chain of calls serve every layout; a misspelt name is passed over
  // just as quietly.
  Rows& Set(std::string_view name, TableValue value) {
    auto it = index_.find(AsciiUpperCase(name));
    if (it != index_.end()) rows_.back()[size_t(it->second)] = std::move(value);
    return *this;
  }
  void Write(const std::string& folder) {
    // A keyed Paradox table holds its rows in key order.
    const size_t keys = table_.PrimaryKey.size();
    // Compares the first columns of each row, so the primary key has to lead the layout. Rows with
    // equal keys stay in the order they were added.
    std::stable_sort(rows_.begin(), rows_.end(), [keys](const auto& a, const auto& b) {
      for (size_t i = 0; i < keys; ++i)
        if (const int c = CompareValues(a[i], b[i]); c != 0) return c < 0;
      return false;
    });
    TableFileContent content;
    content.Defs = defs_;
    content.KeyFields = int(table_.PrimaryKey.size());
    // The rows are moved out, so an object is good for one Write.
    content.Rows = std::move(rows_);
    fs::create_directories(folder);
    WriteTableFile(KevTablePath(folder, table_.File), content);
  }

 private:
  const KevTable& table_;
  FieldDefs defs_;
  std::unordered_map<std::string, int> index_;
  std::vector<int> colours_;
  std::vector<std::vector<TableValue>> rows_;
};

TableValue Txt(std::string text) { return TableValue(std::move(text)); }
TableValue Num(double v) { return TableValue(v); }
TableValue Int(int64_t v) { return TableValue(v); }

double Hundredths(double v) { return ZaokrouhliNaSetiny(v); }

// Padded to three characters, as the keys in WriteKevCodeLists are. WriteKevUnit takes its index
// modulo 8, which has to follow the length of this list.
const char* const kSpecies[] = {"SM ", "BK ", "JD ", "BO ", "MD ", "DB ", "JV ", "BR "};
// Row n - 1 holds the percentages for n species, and each row adds up to 100.
const int kShares[][4] = {{100, 0, 0, 0}, {70, 30, 0, 0}, {60, 30, 10, 0}, {50, 30, 10, 10}};

// The share in percent of one species out of count, which has to be at least 1. For 6 species the
// first gets 16 + 4 = 20 and the others 16 each, 100 together.
int ShareOf(int species, int count) {
  if (count <= 4) return kShares[count - 1][species];
  // Equal shares, the first taking the remainder.
  return 100 / count + (species == 0 ? 100 % count : 0);
}

const char* const kNotes[] = {"Porost poškozený větrem, nutná nahodilá těžba.", "Zmlazení buku ve světlinách.",
                              "Okraj porostu podél potoka, ponechat výstavky.", "Kůrovec v roce 2019, asanace provedena."};

}  // namespace

namespace {
// The folders still standing, removed when the program ends: a benchmark
// keeps its unit for the whole run and never frees it (its records and
// tables would be freed after the services they need), and every run left
// a unit of 140 MB in the temporary folder.
struct StandingFolders {
  // Guards roots while folders are made and removed; the destructor runs at the end of the program
  // and doesn't take it.
  std::mutex lock;
  std::set<std::string> roots;
  ~StandingFolders() {
    // With an error code a folder that cannot be removed is passed over instead of throwing out of
    // a destructor.
    std::error_code ec;
    for (const std::string& r : roots) fs::remove_all(r, ec);
  }
};
StandingFolders& Standing() {
  static StandingFolders standing;
  return standing;
}
}  // namespace

KevSourceFolders::KevSourceFolders() {
  // Made before the folder, so that it goes after any static unit.
  StandingFolders& standing = Standing();
  std::string pattern = (fs::temp_directory_path() / "sulka-kev-XXXXXX").string();
  // mkdtemp makes the folder and puts its unique name in place of the six X, so the string has to
  // be writable and holds the real path afterwards.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("temporary folder cannot be made");
  root_ = pattern;
  {
    // Entered before the subfolders are made: if one of them fails, the constructor throws and no
    // destructor runs for this object, but the root is still removed at the end of the program.
    std::lock_guard hold(standing.lock);
    standing.roots.insert(root_);
  }
  fs::create_directories(Data());
  fs::create_directories(Phs());
  fs::create_directories(Codes());
}

// Removes the folder right away and then takes it out of the set, so the pass at the end of the
// program has nothing left to do for it.
KevSourceFolders::~KevSourceFolders() {
  std::error_code ec;
  fs::remove_all(root_, ec);
  StandingFolders& standing = Standing();
  std::lock_guard hold(standing.lock);
  standing.roots.erase(root_);
}

// Gives 50 * 4 * 3 = 600 stands, 3000 stand groups, 6000 storeys and 60000 species rows.
KevUnitShape LargeKevUnitShape() {
  KevUnitShape s;
  s.Compartments = 50;
  s.SubCompartments = 4;
  s.Stands = 3;
  s.StandGroups = 5;
  s.Storeys = 2;
  s.Species = 10;
  return s;
}

// Tells how many rows WriteKevUnit writes to a table for the places of KevStandPlaces with the
// non-stocked land included. The formulas repeat the conditions of its loops, so both have to
// change together. A table not named here, the management-set tables among them, gives 0.
int KevUnitRowCount(const KevUnitShape& s, std::string_view file) {
  const int subs = s.Compartments * s.SubCompartments;
  const int stands = subs * s.Stands;
  const int groups = stands * s.StandGroups;
  const int storeys = groups * s.Storeys;
  const std::string f = AsciiUpperCase(file);
  if (f == "LHC.DB") return 1;
  if (f == "ODDELENI.DB" || f == "BEZLESI.DB" || f == "JINE_POZ.DB" || f == "OST_POZ.DB") return s.Compartments;
  if (f == "DILEC.DB") return subs;
  if (f == "POROST.DB" || f == "POR_POZN.DB" || f == "PREKRYV.DB") return stands;
  // Stands 0, 2, 4 and so on have a row, so 5 stands give 3.
  if (f == "ZVLST.DB") return s.Layout == KevLayoutKind::Oldest ? 0 : (stands + 1) / 2;
  if (f == "PS.DB") return groups;
  // Every third group has a note, starting with the first, so 7 groups give 3.
  if (f == "PS_POZN.DB") return (groups + 2) / 3;
  if (f == "ETAZ.DB") return storeys;
  if (f == "DREVINA.DB") return storeys * s.Species;
  if (f == "POSKOZ.DB") return storeys;
  // The thinning and the afforestation have one row each. The regeneration felling has one row, or
  // one per species: 3 species give 5 rows in all.
  if (f == "NAVRH.DB") return storeys * (s.RegenerationPerDrevina ? 2 + s.Species : 3);
  // One counter per identity name in use.
  if (f == "ID.DB") return s.Layout == KevLayoutKind::Oldest ? 13 : 14;
  return 0;
}

// Lists the stands compartment by compartment and sub-compartment by sub-compartment, the grouped
// order WriteKevUnit relies on.
std::vector<KevStandPlace> KevStandPlaces(const KevUnitShape& s) {
  std::vector<KevStandPlace> places;
  for (int c = 1; c <= s.Compartments; ++c)
    for (int d = 0; d < s.SubCompartments; ++d)
      for (int p = 0; p < s.Stands; ++p) {
        // The letters start again at "a" after 26 sub-compartments and the stand numbers at "1"
        // after 9 stands.
        KevStandPlace place{c, std::string(1, char('a' + d % 26)), std::to_string(1 + p % 9), {}};
        // A stand with a single group gets a blank group name, and with more the groups are
        // numbered from 1.
        for (int g = 0; g < s.StandGroups; ++g) place.Groups.push_back(s.StandGroups > 1 ? std::to_string(g + 1) : "");
        places.push_back(std::move(place));
      }
  return places;
}

void WriteKevUnit(const std::string& dataFolder, const std::string& phsFolder, const KevUnitShape& s) {
  WriteKevUnit(dataFolder, phsFolder, KevStandPlaces(s), s, true);
}

// Builds the whole unit in memory and writes it at the end. A compartment or sub-compartment gets
// its row when it differs from that of the place before, so places of the same one have to follow
// each other; otherwise it would get a second row and ID.
void WriteKevUnit(const std::string& dataFolder, const std::string& phsFolder,
                  const std::vector<KevStandPlace>& places, const KevUnitShape& s, bool nonStocked) {
  const KevLayoutOptions o{s.Layout, s.Editions, s.OldStoreyLayout};
  std::map<std::string, int64_t> lastId;
  // A name not met before starts at 0, so the first ID is 1. The map then holds the last ID given
  // out, which is what goes into ID.DB.
  auto nextId = [&](const char* name) { return ++lastId[name]; };

  Rows lhc("LHC.DB", o), odd("ODDELENI.DB", o), dil("DILEC.DB", o), por("POROST.DB", o), porPozn("POR_POZN.DB", o),
      prekryv("PREKRYV.DB", o), zvl("ZvlSt.DB", o), ps("PS.DB", o), psPozn("PS_POZN.DB", o), bzl("BEZLESI.DB", o),
      jine("JINE_POZ.DB", o), ost("OST_POZ.DB", o), etaz("ETAZ.DB", o), dr("DREVINA.DB", o), poskoz("POSKOZ.DB", o),
      navrh("NAVRH.DB", o), id("ID.DB", o);

  lhc.Add()
      .Set("ID", Int(1))
      .Set("LHC_KOD", Num(611001))
      .Set("LHC_NAZ", Txt("LHC Vranov, lesní úsek Pod Kozí horou"))
      .Set("LHP_OD", Txt("2021"))
      .Set("LHP_DO", Txt("2030"))
      .Set("LHP_TAX", Txt("Ing. Jiří Šťastný"))
      .Set("LHP_LIC", Txt("LHP-1234"))
      .Set("Puv_Dat", Txt("Kev98"))
      .Set("ETAT", Int(12500))
      .Set("ETAT_TO", Int(9800))
      .Set("ETAT_TV", Int(2700))
      .Set("TEZ_PROC", Int(80))
      .Set("LHC_PN_PRO", Int(1))
      .Set("LHC_IND", Int(1))
      .Set("MVYCH_DO40", Num(12.5))
      .Set("LHC_KOD_ID", Int(611001))
      .Set("KU_DATUM", TableDate{2020, 12, 31})
      .Set("LHO", Txt("N"));

  // These run through the whole unit and are not reset per stand or compartment, so that codes,
  // areas and ages vary from row to row.
  int standNo = 0, groupNo = 0, storeyNo = 0;
  int64_t oddId = 0, dilId = 0;
  for (size_t i = 0; i < places.size(); ++i, ++standNo) {
    const KevStandPlace& place = places[i];
    const int c = place.Odd;
    const bool newOdd = i == 0 || places[i - 1].Odd != c;
    if (newOdd) {
      oddId = nextId("ODDELENI");
      odd.Add().Set("VAZBA", Int(1)).Set("ID", Int(oddId)).Set("ODD", Int(c));
    }
    // A new compartment forces a new sub-compartment even under the same letter: after 1a, 2a
    // needs a row of its own. The test also comes first so that places[i - 1] is not read at i =
    // 0.
    if (newOdd || places[i - 1].Dil != place.Dil) {
      dilId = nextId("DILEC");
      dil.Add().Set("VAZBA", Int(oddId)).Set("ID", Int(dilId)).Set("DIL", Txt(place.Dil));
    }
    {
      {
        const int64_t porId = nextId("POROST");
        // Stands 3, 7, 11 and so on are of category 32a and the others of 10a, the two codes
        // WriteKevCodeLists puts into KATEGORI.DB.
        por.Add()
            .Set("VAZBA", Int(dilId))
            .Set("ID", Int(porId))
            .Set("POR", Txt(place.Por))
            .Set("KATEGORIE", Int(standNo % 4 == 3 ? 32 : 10))
            .Set("Ktg_str", Txt(standNo % 4 == 3 ? "32a" : "10a"))
            .Set("PAS_OHR", Txt("A"))
            .Set("LES_OBL", Txt("16"))
            .Set("MAJ_KOD", Num(1 + standNo % 2))
            .Set("MAJ_DRUH", Num(1))
            .Set("ORG_UROVEN1", Num(1))
            .Set("ORG_UROVEN2", Num(1 + c % 2))
            .Set("SDR_POR", Txt("1"))
            .Set("DRUH_POZ", Num(10))
            .Set("OLH", Txt("1"))
            .Set("LES_PODOBL", Txt("16a"));
        porPozn.Add()
            .Set("VAZBA", Int(porId))
            .Set("ID", Int(nextId("POR_POZN")))
            .Set("POZNAMKA", Txt(kNotes[standNo % 4]));
        prekryv.Add()
            .Set("VAZBA", Int(porId))
            .Set("ID", Int(nextId("PREKRYV")))
            .Set("Ktg_str", Txt(standNo % 4 == 3 ? "32a" : "10a"));
        // The condition keeps the ZVL_STATUT counter out of ID.DB in the oldest layout, where the
        // table itself isn't written either.
        if (s.Layout != KevLayoutKind::Oldest && standNo % 2 == 0)
          zvl.Add().Set("VAZBA", Int(porId)).Set("ID", Int(nextId("ZVL_STATUT"))).Set("ZVL_STATUT", Txt("12")).Set("IZVL_STAT", Int(12));
        // The test on newOdd puts these rows on the first stand of each compartment. They link to
        // the stand, as the Kev 98 tables do.
        if (nonStocked && newOdd) {
          // One piece of each non-stocked land per compartment.
          bzl.Add()
              .Set("VAZBA", Int(porId))
              .Set("ID", Int(nextId("BEZLESI")))
              .Set("BZL", Num(1))
              .Set("BZL_DRUH", Txt("B"))
              .Set("MAJ_KOD", Num(1))
              .Set("MAJ_DRUH", Int(1))
              .Set("KU_KOD", Num(712345))
              .Set("BZL_P0", Num(0.35))
              .Set("BZL_P", Num(0.35))
              .Set("BZL_V", Num(0.35))
              .Set("KVAL_P", Num(1))
              // Exactly 30 characters: the whole width of the older column.
              .Set("BZL_VYUZ", Txt("průsek pod elektrickým vedením"))
              .Set("Vyuziti", Txt("P"))
              .Set("LT", Txt("5S"))
              .Set("EVL_KOD", Txt("CZ0614134"));
          jine.Add()
              .Set("VAZBA", Int(porId))
              .Set("ID", Int(nextId("JINE_POZ")))
              .Set("JP", Num(1))
              .Set("JP_DRUH", Txt("J"))
              .Set("JP_PUPFL", Txt("A"))
              .Set("MAJ_KOD", Num(1))
              .Set("MAJ_DRUH", Int(1))
              .Set("JP_P", Num(0.12))
              .Set("JP_VYUZ", Txt("lesní cesta"))
              .Set("Vyuziti", Txt("C"))
              .Set("Kategorie", Txt("cesta"));
          ost.Add()
              .Set("VAZBA", Int(porId))
              .Set("ID", Int(nextId("OST_POZ")))
              .Set("OST", Num(1))
              .Set("MAJ_KOD", Num(1))
              .Set("MAJ_DRUH", Int(1))
              .Set("OST_P", Num(0.05))
              .Set("OST_VYUZ", Txt("skládka dříví"))
              .Set("Vyuziti", Txt("S"));
        }
        for (const std::string& psk : place.Groups) {
          const int64_t psId = nextId("PS");
          // Since 7 and 11 have no common factor, eleven different areas from 0.8 to 4.5 come up
          // before the series repeats: 0.8, 3.39, 1.91 and so on.
          const double area = Hundredths(0.8 + 0.37 * ((groupNo * 7) % 11));
          // KU_KOD takes one of the three codes written to KATASTRY.DB below, and LT and SLT use
          // codes that have a text in the code lists.
          ps.Add()
              .Set("VAZBA", Int(porId))
              .Set("ID", Int(psId))
              .Set("PSK", Txt(psk))
              .Set("MAJ_KOD", Num(1))
              .Set("KU_KOD", Int(712345 + c % 3))
              .Set("LES_URAD", Int(s.OfficeIsMunicipality ? 206109 : 6109))
              .Set("LT", Txt(groupNo % 3 ? "5S" : "6K"))
              .Set("SLT", Txt(groupNo % 3 ? "5S" : "6K"))
              .Set("PRIB_VZD", Int(2))
              .Set("HOSP_TVAR", Txt("V"))
              .Set("TER_TYP", Int(1))
              .Set("HOSP_ZP", Num(1))
              .Set("PSK_P", Num(area))
              .Set("PSK_P0", Num(area))
              .Set("PSK_V", Num(area))
              .Set("KVAL_P", Num(1))
              .Set("POT_VLAST", Num(1))
              .Set("SKUPPARC", Txt("12/3"))
              .Set("DAN", Txt("A"))
              .Set("CISLO_TEL", Txt("1234/5"))
              .Set("PocCasti", Int(1))
              .Set("LVS", Int(5))
              .Set("PLT", Txt("5S"))
              .Set("PO_KOD", Int(groupNo % 5 == 0 ? 1101 : 0));
          if (groupNo % 3 == 0)
            psPozn.Add()
                .Set("VAZBA", Int(psId))
                .Set("ID", Int(nextId("PS_POZN")))
                .Set("POZNAMKA", Txt("Skupina s přirozeným zmlazením jedle a buku."));
          for (int e = 0; e < s.Storeys; ++e, ++storeyNo) {
            const int64_t etazId = nextId("ETAZ");
            // Ages run from 15 to 124: storey 0 is 15, storey 1 is 28, storey 9 is 22. At 124 the
            // stem count below is 900 - 620 = 280, so it stays above zero.
            const int age = 15 + (storeyNo * 13) % 110;
            const double storeyArea = Hundredths(area / s.Storeys);
            etaz.Add()
                .Set("VAZBA", Int(psId))
                .Set("ID", Int(etazId))
                .Set("ETAZ", Txt(std::to_string(e + 1)))
                .Set("HS", Int(groupNo % 2 ? 21 : 45))
                .Set("ETAZ_PP", Num(storeyArea))
                .Set("ETAZ_PS", Num(storeyArea))
                .Set("OBMYTI", Int(110))
                .Set("OBN_DOBA", Int(30))
                .Set("POC_OBNOVY", Int(80))
                .Set("VEK", Int(age))
                .Set("ZAKM", Int(9))
                .Set("ZAKM_ET", Int(9))
                .Set("PODIL_ET", Int(100 / s.Storeys))
                .Set("Rok_zjisteni_zasoby", Int(2020))
                .Set("MZD", Int(0))
                .Set("HOSP_TV", Txt("V"))
                .Set("TO_ZPUSOB", Txt("N"))
                .Set("PROC_HS", Int(100))
                .Set("KVAL_HS", Int(1));
            // The damage row hangs on the storey's first species row, not on the storey, so that
            // ID is kept past the loop.
            int64_t firstSpecies = 0;
            for (int k = 0; k < s.Species; ++k) {
              const int64_t drId = nextId("DREVINA");
              if (k == 0) firstSpecies = drId;
              const int share = ShareOf(k, s.Species);
              // The list is entered at storeyNo, so neighbouring storeys lead with different
              // species; above eight species the abbreviations repeat within a storey. The stock
              // per hectare is cut to a whole number while the total isn't: at age 28 and a share
              // of 30, 96 * 30 / 100 gives 28 in one and 28.8 times the area in the other.
              dr.Add()
                  .Set("VAZBA", Int(etazId))
                  .Set("ID", Int(drId))
                  .Set("DR_ZKR", Txt(kSpecies[(k + storeyNo) % 8]))
                  .Set("ZAST", Int(share))
                  .Set("TLOUSTKA", Int(12 + age / 5))
                  .Set("VYSKA", Int(8 + age / 6))
                  .Set("BON_A", Int(28))
                  .Set("BON_R", Int(2))
                  .Set("ZAS_TAB_HA", Int(2 * age + 40))
                  .Set("DR_ZAS_HA", Int((2 * age + 40) * share / 100))
                  .Set("DR_ZAS_CELK", Num(Hundredths((2 * age + 40) * share / 100.0 * storeyArea)))
                  .Set("POCET_KMENU", Int(900 - 5 * age))
                  .Set("VYCETNI_ZAKLADNA", Num(31.5))
                  .Set("GEN_KLAS", Txt("B"))
                  .Set("PUVOD_DR", Txt("A"))
                  .Set("IMISE", Txt("0"))
                  .Set("PLOCHA_DREVINY", Num(Hundredths(storeyArea * share / 100)))
                  .Set("ZPZADZAS", Txt("1"))
                  .Set("GEN_PUVOD", Int(1))
                  .Set("GEN_PUVOD_OBLAST", Txt("16 a"));
            }
            // This row takes no ID, so ID.DB has no counter for the table.
            poskoz.Add().Set("Vazba", Int(firstSpecies)).Set("Druh_poskozeni", Int(1 + storeyNo % 3)).Set(
                "Stupen_poskozeni", Int(10));
            // The same abbreviation the first species row above has, as k is 0 there.
            const std::string firstName = kSpecies[storeyNo % 8];
            // A regeneration felling, a thinning and an afforestation row.
            const struct {
              int Kind;
              double Volume;
            } proposals[] = {{10, 35.0 + storeyNo % 20}, {11, 12.0}, {2, 0}};
            for (const auto& pr : proposals) {
              const bool perDrevina = pr.Kind == 10 && s.RegenerationPerDrevina;
              for (int k = 0; k < (perDrevina ? s.Species : 1); ++k) {
                // Each part is rounded to a whole number, so the parts need not add up to the
                // volume: 35 over shares of 60, 30 and 10 gives 21, 11 and 4, which is 36.
                const double volume = perDrevina ? std::round(pr.Volume * ShareOf(k, s.Species) / 100) : pr.Volume;
                // When the felling is split by species the first row carries the whole storey area
                // and the others 0, so adding up the rows counts the area once.
                const double rowArea = pr.Kind == 2 ? Hundredths(storeyArea / 4) : k == 0 ? storeyArea : 0;
                navrh.Add()
                    .Set("Vazba", Int(etazId))
                    .Set("ID", Int(nextId("NAVRH")))
                    .Set("N_Druh_vykonu", Int(pr.Kind))
                    .Set("N_Zkratka_dreviny", Txt(perDrevina ? kSpecies[(k + storeyNo) % 8] : firstName))
                    .Set("N_Nalehavost", Int(age <= 40 ? 1 : 2))
                    .Set("N_Objem", Num(volume))
                    .Set("N_Plocha", Num(rowArea))
                    .Set("Pocet_Zasahu", Int(1))
                    .Set("Duvod", Int(0));
              }
            }
          }
          // Raised after the storeys, which still use the number of their own group.
          ++groupNo;
        }
      }
    }
  }
  // Comes after the loop over the places, when the counters hold their final values.
  for (const auto& [name, last] : lastId) id.Add().Set("Tabulka", Txt(KevIdentityKey(name))).Set("ID", Num(double(last)));

  // Buffers without rows are written too, so even an empty list of places gives a folder with all
  // these tables.
  for (Rows* r : {&lhc, &odd, &dil, &por, &porPozn, &prekryv, &ps, &psPozn, &bzl, &jine, &ost, &etaz, &dr, &poskoz,
                  &navrh, &id})
    r->Write(dataFolder);
  if (s.Layout != KevLayoutKind::Oldest) zvl.Write(dataFolder);

  // The management-set folder.
  Rows hs("TAB_HS.DB", o), mel("MEL_DREV.DB", o), olh("OLH.DB", o), maj("MAJETKY.DB", o), kat("KATASTRY.DB", o),
      org1("ORGUR1.DB", o), org2("ORGUR2.DB", o), probir("Probir.DB", o);
  // The two codes are the ones the storeys carry in HS.
  for (const auto& [code, name] : {std::pair{21, "exponovaná stanoviště"}, std::pair{45, "živná stanoviště"}})
    hs.Add()
        .Set("CISLO_HS", Int(code))
        .Set("NAZEV_HS", Txt(name))
        .Set("OBMYTI", Num(110))
        .Set("OBN_DOBA", Num(30))
        .Set("POC_OBNOVY", Num(80))
        .Set("ODVOZ_TEZ", Txt("A"))
        .Set("SEST_DTO", Txt("SM"));
  mel.Add().Set("Cislo_HS", Num(45)).Set("Mel_dr1", Txt("BK")).Set("Mel_dr2", Txt("JD")).Set("MZD", Int(20)).Set("LT", Txt("5S,5B"));
  // The columns have to be there before the Add below. Without them, Set passes over the two
  // values on a layout that doesn't have them.
  if (s.ManagerTitles)
    olh.Column({"OLH_PRAV_TIT", FieldType::String, 60}).Column({"OLH_ID", FieldType::String, 20});
  olh.Add()
      .Set("KOD", Txt("1"))
      .Set("POPIS", Txt("Ing. Petr Dvořák"))
      .Set("OLH_LIC", Txt("OLH-77"))
      .Set("OLH_PRAV_TIT", Txt("smlouva s vlastníkem lesa"))
      .Set("OLH_ID", Txt("77"));
  maj.Add().Set("MAJ_KOD", Num(1)).Set("MAJ_DRUH", Num(1)).Set("OLH", Num(1)).Set("MAJ_NAZ", Txt("Obec Křižánky"));
  maj.Add().Set("MAJ_KOD", Num(2)).Set("MAJ_DRUH", Num(2)).Set("OLH", Num(1)).Set("MAJ_NAZ", Txt("Lesní družstvo Škrdlovice"));
  // The codes 712345 to 712347 cover those the stand groups take by compartment.
  for (int k = 0; k < 3; ++k)
    kat.Add().Set("Kod", Num(712345 + k)).Set("POPIS", Txt(std::vector<std::string>{"Křižánky", "Milovy", "Herálec"}[size_t(k)])).Set("ORP", Int(6109));
  org1.Add().Set("KOD", Int(1)).Set("POPIS", Txt("Polesí Žďár"));
  // ORG_UROVEN2 of a stand is 1 or 2, depending on whether its compartment number is even or odd,
  // so both codes need a row.
  org2.Add().Set("KOD", Int(1)).Set("POPIS", Txt("Revír Milovy"));
  org2.Add().Set("KOD", Int(2)).Set("POPIS", Txt("Revír Křižánky"));
  probir.Add().Set("DREVINA", Txt("SM")).Set("PODMINKA", Txt("")).Set("Proc06_10", Int(25)).Set("ProcTV1", Int(20));
  for (Rows* r : {&hs, &mel, &olh, &maj, &kat, &org1, &org2, &probir}) r->Write(phsFolder);
  if (s.Layout != KevLayoutKind::Oldest)
    for (const KevTable* t : KevTablesCreatedWhenMissing())
      if (t->Database == KevDatabase::Phs) Rows(t->File, o).Write(phsFolder);
  // The settings of the management-set folder.
  std::ofstream ini(KevTablePath(phsFolder, "phs.ini"), std::ios::binary);
  // The text brings its own line ends, which binary mode leaves alone, and is turned from UTF-8
  // into Windows-1250 before it is written.
  ini << Utf8ToCodePage(fmt::format("[ObecneParametry]\r\nVerzeProNarodniPark={}\r\nVerzeProCeskeSvycarsko={}\r\n"
                                    "ZpusobVyplneniPovinnehoMZD=dleKorbaly2011\r\nZasetrovatHodnotnePrimesy=ANO\r\n",
                                    s.Editions.NationalPark ? "ANO" : "NE", s.Editions.CeskeSvycarsko ? "ANO" : "NE"),
                        CodePage::Win1250);
}

// The two places of 2b follow each other, so they share one sub-compartment row and become two
// stands in it.
std::vector<KevStandPlace> KevSamplePlaces() {
  // The block's stand areas carry ODD, DIL and POR, and the builder names
  // each stand group by its POR as well: one group a stand, the clearing
  // of 2b a stand "0" of its own.
  return {{1, "a", "1", {"1"}}, {1, "b", "1", {"1"}}, {2, "a", "1", {"1"}}, {2, "b", "1", {"1"}}, {2, "b", "0", {"0"}}};
}

void WriteKevEmptySource(const std::string& folder) {
  // The management-set tables go to a folder of their own that is thrown
  // away: a template of a data folder holds the data tables only.
  KevSourceFolders scratch;
  // Without places the tables come out empty apart from the one row of LHC.DB.
  WriteKevUnit(folder, scratch.Phs(), {}, KevUnitShape{}, false);
}

void WriteKevSample(const std::string& root) {
  // The places are given outright, so the counts of compartments, sub-compartments, stands and
  // groups in the shape play no part here.
  KevUnitShape shape;
  shape.Storeys = 2;
  shape.Species = 3;
  // A new user's first unit raises no alarm about its felling proposals.
  shape.RegenerationPerDrevina = true;
  // Every code its plan's exchange file looks up has its text.
  shape.OfficeIsMunicipality = true;
  shape.ManagerTitles = true;
  // The map has no unstocked land, other land or other areas.
  WriteKevUnit(root + "/ZDROJ", root + "/PHS", KevSamplePlaces(), shape, false);
  WriteKevCodeLists(root + "/CISELNIK");
}

namespace {

// A few codes per list, the texts as the public code lists give them.
using KevCodeTexts = std::map<std::string, std::vector<std::pair<TableValue, std::string>>>;
// The look-up by file name heeds case, so a key has to be spelled as the schema spells the file.
// Otherwise WriteKevProgramCodeLists finds no entry and writes that list without rows.
const KevCodeTexts& CodeTexts() {
  static const KevCodeTexts lists = {
      {"ZPUSOB.DB", {{Num(1), "podrostní"}, {Num(2), "násečný"}, {Num(3), "holosečný"}, {Num(4), "výběrný"}}},
      {"CIS_ZJZ.DB", {{Int(1), "odhad"}, {Int(2), "relaskop"}}},
      {"ZVL_STAT.DB", {{Int(12), "ochranné pásmo vodního zdroje"}, {Int(21), "přírodní rezervace"}}},
      {"DRUH_VLA.DB", {{Int(1), "obec"}, {Int(2), "lesní družstvo"}}},
      {"CIS_PAOH.DB", {{Txt("A"), "pásmo ohrožení A"}, {Txt("B"), "pásmo ohrožení B"}}},
      {"CIS_LEOB.DB", {{Txt("16"), "Českomoravská vrchovina"}}},
      {"SDR_POR.DB", {{Txt("1"), "porost"}}},
      {"DRUH_POZ.DB", {{Int(10), "lesní pozemek"}}},
      {"POT_VLA.DB", {{Int(1), "bez potenciálních vlastností"}}},
      {"CIS_LT.DB", {{Txt("5S"), "svěží bučina"}, {Txt("6K"), "kyselá smrková bučina"}}},
      {"Cis_SLT.DB", {{Txt("5S"), "svěží bučina"}, {Txt("6K"), "kyselá smrková bučina"}}},
      {"CIS_TETY.DB", {{Int(1), "rovina"}}},
      {"CIS_LDU.DB", {{Int(1), "kolové"}}},
      {"KVAL_P.DB", {{Int(1), "plocha zaměřená"}}},
      {"DUV_TEZB.DB", {{Int(0), "bez důvodu"}, {Int(1), "kůrovec"}}},
      {"DRUH_ZAL.DB", {{Int(1), "obnova"}, {Int(2), "zalesnění holiny"}}},
      {"CIS_DAN.DB", {{Txt("A"), "daňová skupina A"}}},
      {"TVAR.DB", {{Txt("V"), "vysoký"}, {Txt("N"), "nízký"}, {Txt("S"), "střední"}}},
      {"CIS_NALEKomb.DB", {{Int(1), "naléhavé"}, {Int(2), "odložitelné"}}},
      {"GEN_KLAS.DB", {{Txt("B"), "vhodný"}}},
      {"IMISE.DB", {{Txt("0"), "bez poškození"}}},
      {"PUVOD_DR.DB", {{Int(1), "autochtonní"}}},
      {"CISPOSK1.DB", {{Int(1), "loupání zvěří"}, {Int(2), "hniloba"}, {Int(3), "vítr"}}},
      {"Cis_jine.db", {{Txt("J"), "jiný pozemek"}}},
      {"CIS_BEZL.DB", {{Txt("B"), "bezlesí"}}},
  };
  return lists;
}

}  // namespace

void WriteKevCodeLists(const std::string& folder) {
  const KevLayoutOptions o;
  for (const auto& [file, rows] : CodeTexts()) {
    Rows r(file, o);
    const KevTable* t = FindKevTable(file);
    // The code column has a different name from list to list, but it is the first one in the
    // schema; the text goes to POPIS.
    for (const auto& [code, text] : rows) r.Add().Set(t->Columns[0].Name, code).Set("POPIS", Txt(text));
    r.Write(folder);
  }
  Rows kat("KATEGORI.DB", o);
  kat.Add().Set("Kod", Txt("10a")).Set("POPIS", Txt("les hospodářský")).Set("KATEGOR", Txt("hospodářský"));
  kat.Add().Set("Kod", Txt("32a")).Set("POPIS", Txt("les zvláštního určení: ochrana vod")).Set("KATEGOR", Txt("zvláštního určení"));
  kat.Write(folder);
  Rows drev("CIS_DREV.DB", o);
  const auto& species = KevSpeciesTable();
  const std::map<std::string, std::string> names = {{"SM ", "smrk ztepilý"}, {"JD ", "jedle bělokorá"},
                                                    {"BO ", "borovice lesní"}, {"MD ", "modřín opadavý"},
                                                    {"BK ", "buk lesní"}, {"DB ", "dub letní"},
                                                    {"JV ", "javor klen"}, {"BR ", "bříza bělokorá"}};
  // Goes through the schema's species to take over their numbers and keeps those named above.
  for (const KevSpecies& sp : species) {
    auto it = names.find(std::string(sp.Abbreviation));
    if (it == names.end()) continue;
    // The names are looked up with the padding, but the code is stored without it: "SM " becomes
    // "SM".
    std::string code(sp.Abbreviation);
    while (!code.empty() && code.back() == ' ') code.pop_back();
    drev.Add().Set("CKOD", Txt(code)).Set("POPIS_CS", Txt(it->second)).Set("NKOD", Int(sp.OldNumber)).Set("CISLO_SLHP", Int(sp.OldNumber));
  }
  drev.Write(folder);
}

const KevSourceFolders& LargeKevSource() {
  static KevSourceFolders folders;
  // Runs once, on the first call; later calls hand out the same folders, so a caller that changes
  // the tables changes them for the others as well.
  static const KevSourceFolders* source = [] {
    KevSourceFolders* s = &folders;
    WriteKevUnit(s->Data(), s->Phs(), LargeKevUnitShape());
    WriteKevCodeLists(s->Codes());
    for (const KevTable& t : Kev98Tables()) {
      // WriteKevCodeLists covers lists with fixed columns, and this loop adds the ones of open
      // columns as empty tables.
      if (t.Database != KevDatabase::CodeLists || t.ColumnsFixed) continue;
      Table table;
      table.SetDatabaseName(s->Codes());
      table.SetTableName(t.File);
      table.CreateTable({{"Kod", FieldType::String, 10}, {"POPIS", FieldType::String, 40},
                         {"identcis", FieldType::Integer}, {"KODOB", FieldType::Integer}});
    }
    IniFile gmr(s->Root() + "/gmr.ini");
    // The value itself starts with "PATH=", after the key DATA.
    gmr.WriteString("DATABASE", "DATA", "PATH=" + s->Data());
    gmr.WriteString("DATABASE", "MANAGER", "NE");
    gmr.Save();
    return s;
  }();
  return *source;
}

}  // namespace sulka

namespace sulka {

namespace {

// The tables of one folder, each opened once for the rows appended to it.
class AppendedRows {
 public:
  explicit AppendedRows(std::string folder) : folder_(std::move(folder)) {}
  // Closes the tables when the object goes out of scope, also when an exception ends the work
  // early.
  ~AppendedRows() {
    for (auto& [file, table] : tables_) table->Close();
  }
  // Opens the table on its first row and leaves it open for the next ones. Columns not named in
  // values are not set.
  void Add(std::string_view file, std::initializer_list<std::pair<std::string_view, TableValue>> values) {
    Table& t = Open(file);
    t.Append();
    for (const auto& [name, value] : values) t.FieldByName(name).SetValue(value);
    t.Post();
  }
  void Empty(std::string_view file) { Open(file).EmptyTable(); }

 private:
  Table& Open(std::string_view file) {
    // A first request leaves an empty pointer in the map, which is then filled. The key is the
    // name as written, so one file has to be spelled the same way in each call to share one open
    // table.
    auto& t = tables_[std::string(file)];
    if (!t) {
      t = std::make_unique<Table>();
      t->SetDatabaseName(folder_);
      t->SetTableName(file);
      t->Open();
    }
    return *t;
  }
  std::string folder_;
  std::map<std::string, std::unique_ptr<Table>> tables_;
};

}  // namespace

// Writes exactly the given areas, with the compartments, sub-compartments and stands they lie in.
// An ancestor gets its row at the first element that names it, so the elements may come in any
// order.
void WriteKevAreaUnit(const std::string& dataFolder, const std::string& phsFolder,
                      const std::vector<KevAreaElement>& elements,
                      const std::vector<std::pair<int, std::string>>& districts) {
  KevUnitShape empty;
  // With no compartments WriteKevUnit creates the tables without stands. Its LHC row has the ID 1,
  // which the compartments below link to.
  empty.Compartments = 0;
  WriteKevUnit(dataFolder, phsFolder, empty);
  {
    // The block closes these tables before the data folder is worked on. The two districts
    // WriteKevUnit put in are cleared first.
    AppendedRows phs(phsFolder);
    phs.Empty("ORGUR2.DB");
    for (const auto& [code, name] : districts) phs.Add("ORGUR2.DB", {{"KOD", Int(code)}, {"POPIS", Txt(name)}});
  }
  AppendedRows data(dataFolder);
  std::map<int, int64_t> compartments;
  std::map<std::pair<int, std::string>, int64_t> subCompartments;
  std::map<std::tuple<int, std::string, std::string>, int64_t> stands;
  int64_t lastId = 0;  // one sequence serves every table
  for (const KevAreaElement& e : elements) {
    // emplace stores lastId + 1 if the key is new, and the row then takes ++lastId, the same
    // number. Nothing may raise lastId between the two. A first element with one category gets 1
    // for the compartment, 2, 3, 4 for the category row and 5 for the area.
    auto [odd, newOdd] = compartments.emplace(e.Odd, lastId + 1);
    if (newOdd) data.Add("ODDELENI.DB", {{"VAZBA", Int(1)}, {"ID", Int(++lastId)}, {"ODD", Int(e.Odd)}});
    // The compartment is part of the key because letters such as "a" come back in other
    // compartments.
    auto [dil, newDil] = subCompartments.emplace(std::pair{e.Odd, e.Dil}, lastId + 1);
    if (newDil) data.Add("DILEC.DB", {{"VAZBA", Int(odd->second)}, {"ID", Int(++lastId)}, {"DIL", Txt(e.Dil)}});
    auto [por, newPor] = stands.emplace(std::tuple{e.Odd, e.Dil, e.Por}, lastId + 1);
    if (newPor) {
      const int64_t id = ++lastId;
      // The stand itself carries the first category: "10a/32a" gives "10a", and a text without a
      // slash is taken whole.
      data.Add("POROST.DB", {{"VAZBA", Int(dil->second)},
                             {"ID", Int(id)},
                             {"POR", Txt(e.Por)},
                             {"ORG_UROVEN2", Num(e.OrgUr2)},
                             {"Ktg_str", Txt(e.Kategorie.substr(0, e.Kategorie.find('/')))}});
      // Writes one row per category: "10a/32a" gives "10a" and then "32a". Empty pieces, as from a
      // doubled or closing slash, give no row, and neither does an empty text.
      for (size_t from = 0; from <= e.Kategorie.size();) {
        const size_t to = std::min(e.Kategorie.find('/', from), e.Kategorie.size());
        if (to > from)
          data.Add("PREKRYV.DB", {{"VAZBA", Int(id)}, {"ID", Int(++lastId)}, {"Ktg_str", Txt(e.Kategorie.substr(from, to - from))}});
        from = to + 1;
      }
    }
    const TableValue standId = Int(por->second), id = Int(++lastId), ku = Int(e.KuKod), area = Num(e.Plocha);
    // A stand group keeps its designation as text. The other kinds store it as a number, so
    // std::stod throws when it doesn't begin with one.
    switch (e.Kind) {
      case 'S':
        data.Add("PS.DB", {{"VAZBA", standId}, {"ID", id}, {"PSK", Txt(e.Oznaceni)}, {"KU_KOD", ku},
                           {"PSK_P", area}, {"PSK_P0", area}, {"PSK_V", area}, {"KVAL_P", Num(1)}});
        break;
      case 'B':
        data.Add("BEZLESI.DB", {{"VAZBA", standId}, {"ID", id}, {"BZL", Num(std::stod(e.Oznaceni))}, {"KU_KOD", ku},
                                {"BZL_P", area}, {"BZL_P0", area}, {"BZL_V", area}, {"KVAL_P", Num(1)}});
        break;
      case 'J':
        data.Add("JINE_POZ.DB", {{"VAZBA", standId}, {"ID", id}, {"JP", Num(std::stod(e.Oznaceni))}, {"KU_KOD", ku},
                                 {"JP_P", area}, {"JP_P0", area}, {"JP_V", area}, {"KVAL_P", Num(1)}});
        break;
      case 'O':
        data.Add("OST_POZ.DB", {{"VAZBA", standId}, {"ID", id}, {"OST", Num(std::stod(e.Oznaceni))}, {"KU_KOD", ku},
                                {"OST_P", area}, {"OST_P0", area}, {"OST_V", area}, {"KVAL_P", Num(1)}});
        break;
      // By now the element's compartment, sub-compartment and stand have been added, and they stay
      // in the tables.
      default: throw std::invalid_argument(std::string("no area element of kind ") + e.Kind);
    }
  }
}

void WriteKevOpenCodeLists(const std::string& folder) {
  for (const KevTable& t : Kev98Tables()) {
    // Lists with fixed columns are left to WriteKevCodeLists and WriteKevProgramCodeLists.
    if (t.Database != KevDatabase::CodeLists || t.ColumnsFixed) continue;
    Table table;
    table.SetDatabaseName(folder);
    table.SetTableName(t.File);
    table.CreateTable({{"Kod", FieldType::String, 10}, {"POPIS", FieldType::String, 40},
                       {"identcis", FieldType::Integer}, {"KODOB", FieldType::Integer}});
  }
}

void WriteKevCadastralAreas(const std::string& folder, const std::vector<std::pair<int, std::string>>& areas) {
  Table t;
  t.SetDatabaseName(folder);
  t.SetTableName("KU6.DB");
  t.CreateTable({{"Kod", FieldType::String, 10}, {"POPIS", FieldType::String, 40}});
  // The table has to be created before it is opened, and opened before rows are appended.
  t.Open();
  for (const auto& [code, name] : areas) {
    t.Append();
    // The code column is a text, so 712345 is stored as "712345".
    t.FieldByName("Kod").SetAsString(std::to_string(code));
    t.FieldByName("POPIS").SetAsString(name);
    t.Post();
  }
  t.Close();
}

// Completes a folder of code lists without touching those it already holds. Lists with known texts
// get their rows and the other ones of fixed columns are written empty.
void WriteKevProgramCodeLists(const std::string& folder) {
  const KevLayoutOptions o;
  std::set<std::string> present;
  std::error_code ec;
  // With the error code a missing folder counts as an empty one, so all the lists are written.
  // Names are compared in upper case because the files on disk may be spelled differently.
  for (const auto& e : fs::directory_iterator(folder, ec)) present.insert(AsciiUpperCase(e.path().filename().string()));
  for (const KevTable& t : Kev98Tables()) {
    if (t.Database != KevDatabase::CodeLists || !t.ColumnsFixed || present.count(AsciiUpperCase(t.File))) continue;
    Rows r(t.File, o);
    const auto it = CodeTexts().find(t.File);
    if (it != CodeTexts().end())
      for (const auto& [code, text] : it->second) r.Add().Set(t.Columns[0].Name, code).Set("POPIS", Txt(text));
    r.Write(folder);
  }
  // The lists of open columns the data module opens (the cadastral lists
  // are optional and left to the installation): a code and a text, the
  // growth table in the columns its look-up reads.
  const std::vector<std::pair<std::string, FieldDefs>> open = {
      {"CISLOB99.DB", {{"Kod", FieldType::String, 10}, {"POPIS", FieldType::String, 40}}},
      {"ZP_TEZBY.DB", {{"Kod", FieldType::String, 10}, {"POPIS", FieldType::String, 40}}},
      {"ODV_TEZ.DB", {{"Kod", FieldType::String, 10}, {"POPIS", FieldType::String, 40}}},
      {"IMISE99.DB", {{"Kod", FieldType::String, 10}, {"POPIS", FieldType::String, 40}}},
      {"RustTab.db",
       {{"DR", FieldType::String, 3}, {"BON", FieldType::Integer}, {"VEK1", FieldType::Integer},
        {"VEK2", FieldType::Integer}, {"BEZNPRIR", FieldType::Integer}, {"Z_HR_H", FieldType::Float},
        {"CELKPROD", FieldType::Float}}}};
  for (const auto& [file, defs] : open) {
    if (present.count(AsciiUpperCase(file))) continue;
    TableFileContent content;
    content.Defs = defs;
    // The key is made of the first four columns: DR, BON, VEK1 and VEK2.
    if (file == "RustTab.db") content.KeyFields = 4;
    WriteTableFile(KevTablePath(folder, file), content);
  }
}

}  // namespace sulka
