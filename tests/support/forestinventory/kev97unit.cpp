/*
 * Turns a generated Kev 98 unit into Kev 97 tables. WriteKev97Unit lets the newer generator fill a
 * temporary folder pair, and WriteKev97FromKev98 then reads the stand and sub-compartment tables
 * into a stand-to-compartment map and passes each data and management-set table through Carry. The
 * sample writer edits one finished table afterwards and adds the code lists, while the large
 * source does the whole run once and keeps its folders until the program ends.
 */
#include "support/forestinventory/kev97unit.h"

#include <algorithm>
#include <filesystem>
#include <map>

#include "core/base/text.h"
#include "core/files/inifile.h"
#include "forestdata/inventory/kev98/kevtables.h"
#include "forestdata/inventory/kev98/schema.h"
#include "tables/table.h"
#include "tables/tablefiles.h"

namespace sulka {

namespace fs = std::filesystem;

namespace {

// Gives -1 for a column the layout lacks. ParentsOf and WriteKev97Sample index rows with the
// result directly, so the columns they ask for have to exist; Carry checks the sign first.
int ColumnOf(const FieldDefs& defs, std::string_view name) {
  for (size_t i = 0; i < defs.size(); ++i)
    if (SameTextAscii(defs[i].Name, name)) return int(i);
  return -1;
}

// Identities and links occur both as integers and as doubles, so both read as the same key. A
// blank, a text or a date gives 0.
int64_t WholeOf(const TableValue& v) {
  if (const auto* i = std::get_if<int64_t>(&v)) return *i;
  if (const auto* d = std::get_if<double>(&v)) return static_cast<int64_t>(*d);
  return 0;
}

// The parent's ID of every row of a table: ID -> VAZBA.
std::map<int64_t, int64_t> ParentsOf(const std::string& folder, std::string_view file) {
  std::map<int64_t, int64_t> parents;
  const std::string path = KevTablePath(folder, file);
  // A missing table gives an empty map, and the links that would go through it then stay as they
  // are.
  if (!fs::exists(path)) return parents;
  const TableFileContent c = ReadTableFile(path);
  const int id = ColumnOf(c.Defs, "ID"), link = ColumnOf(c.Defs, "VAZBA");
  for (const auto& row : c.Rows) parents[WholeOf(row[size_t(id)])] = WholeOf(row[size_t(link)]);
  return parents;
}

void Carry(const KevTable& t, const std::string& from, const std::string& to, KevLayoutKind layout,
           const std::map<int64_t, int64_t>& standToCompartment) {
  const std::string source = KevTablePath(from, t.File);
  const std::string target = KevTablePath(to, t.File);
  if (!t.ColumnsFixed) {
    // Tables of open columns have no target layout to convert to, so the file itself is copied.
    // Without a source file nothing is written.
    if (fs::exists(source)) fs::copy_file(source, target, fs::copy_options::overwrite_existing);
    return;
  }
  TableFileContent out;
  out.Defs = Kev97Layout(t, layout);
  out.KeyFields = int(t.PrimaryKey.size());
  // A table marked NeverOpened, or one without a source file, still reaches WriteTableFile below
  // and is written with its columns and no rows.
  if (!t.NeverOpened && fs::exists(source)) {
    const TableFileContent in = ReadTableFile(source);
    std::vector<int> from97;
    // Holds the source column for each target column, by name. Where it is -1 the value stays as
    // the vector made it.
    for (const FieldDef& d : out.Defs) from97.push_back(ColumnOf(in.Defs, d.Name));
    // These tables hang on the compartment in Kev 97 but on a stand in the source. DILEC.DB has
    // the same parent and is left out because its VAZBA already holds a compartment's ID.
    const bool toCompartment = SameTextAscii(t.Parent, "ODDELENI.DB") && !SameTextAscii(t.File, "DILEC.DB");
    const int link = ColumnOf(out.Defs, "VAZBA");
    for (const auto& row : in.Rows) {
      std::vector<TableValue> values(out.Defs.size());
      for (size_t i = 0; i < values.size(); ++i) {
        if (from97[i] < 0) continue;
        values[i] = row[size_t(from97[i])];
        if (auto* s = std::get_if<TableText>(&values[i]); s && out.Defs[i].Type == FieldType::String &&
                                                          int(s->size()) > out.Defs[i].Size)
          *s = TableText(s->view().substr(0, size_t(out.Defs[i].Size)));
      }
      if (toCompartment && link >= 0) {
        // With stand 5 in sub-compartment 3 of compartment 2, a VAZBA of 5 becomes 2. A link the
        // map doesn't know is kept.
        auto it = standToCompartment.find(WholeOf(values[size_t(link)]));
        if (it != standToCompartment.end()) values[size_t(link)] = double(it->second);
      }
      out.Rows.push_back(std::move(values));
    }
    // A keyed table holds its rows in key order.
    const size_t keys = t.PrimaryKey.size();
    // Compares the leading columns, so the primary key has to come first in the layout. It runs
    // after the links are replaced, since they may be part of the key.
    std::stable_sort(out.Rows.begin(), out.Rows.end(), [keys](const auto& a, const auto& b) {
      for (size_t i = 0; i < keys; ++i)
        if (const int c = CompareValues(a[i], b[i]); c != 0) return c < 0;
      return false;
    });
  }
  WriteTableFile(target, out);
}

}  // namespace

void WriteKev97FromKev98(const std::string& data98, const std::string& phs98, const std::string& data97,
                         const std::string& phs97, KevLayoutKind layout) {
  fs::create_directories(data97);
  fs::create_directories(phs97);
  // Other land and other areas hang on the compartment of their stand.
  const std::map<int64_t, int64_t> standToDilec = ParentsOf(data98, "POROST.DB");
  const std::map<int64_t, int64_t> dilecToOdd = ParentsOf(data98, "DILEC.DB");
  std::map<int64_t, int64_t> standToCompartment;
  for (const auto& [stand, dilec] : standToDilec) {
    // Joins stand to sub-compartment to compartment. A stand whose sub-compartment has no row gets
    // no entry.
    auto it = dilecToOdd.find(dilec);
    if (it != dilecToOdd.end()) standToCompartment[stand] = it->second;
  }
  for (const KevTable& t : Kev97Tables()) {
    if (t.Database == KevDatabase::Data) Carry(t, data98, data97, layout, standToCompartment);
    else if (t.Database == KevDatabase::Phs) Carry(t, phs98, phs97, layout, standToCompartment);
  }
}

void WriteKev97Unit(const std::string& dataFolder, const std::string& phsFolder, const KevUnitShape& shape,
                    bool nonStocked, KevLayoutKind layout) {
  KevSourceFolders scratch;
  KevUnitShape s = shape;
  // The older storey layout holds the stocking as ZAKM, as Kev 97 does.
  s.OldStoreyLayout = true;
  WriteKevUnit(scratch.Data(), scratch.Phs(), KevStandPlaces(s), s, nonStocked);
  WriteKev97FromKev98(scratch.Data(), scratch.Phs(), dataFolder, phsFolder, layout);
}

void WriteKev97CodeLists(const std::string& folder) {
  WriteKevCodeLists(folder);
  // The combined urgencies came after Kev 97, which has CIS_NALE.DB.
  for (const char* later : {"CIS_NALEKomb.DB", "CIS_NALEKomb.PX"}) fs::remove(fs::path(folder) / later);
  TableFileContent nal;
  nal.Defs = Kev97Layout(*FindKev97Table("CIS_NALE.DB"));
  nal.KeyFields = 1;
  nal.Rows = {{int64_t{1}, std::string("naléhavé")}, {int64_t{2}, std::string("odložitelné")}};
  WriteTableFile(KevTablePath(folder, "CIS_NALE.DB"), nal);
  // The lists whose columns the program leaves open: a code and a text.
  for (const KevTable* t : Kev97TablesOf(KevDatabase::CodeLists)) {
    if (t->ColumnsFixed) continue;
    TableFileContent open;
    open.Defs = {{"Kod", FieldType::String, 10}, {"POPIS", FieldType::String, 40}};
    WriteTableFile(KevTablePath(folder, t->File), open);
  }
}

void WriteKev97Sample(const std::string& root) {
  KevUnitShape shape;
  shape.Compartments = 2;
  shape.SubCompartments = 1;
  shape.Stands = 2;
  shape.Storeys = 1;
  shape.Species = 3;
  // A new user's first unit raises no alarm about its felling proposals.
  shape.RegenerationPerDrevina = true;
  WriteKev97Unit(root + "/ZDROJ", root + "/PHS", shape, true);
  // The first storey's first species has dead standing trees as well: a
  // row of its code with PROC_SOUS 100.
  const std::string path = KevTablePath(root + "/ZDROJ", "DREVINA.DB");
  TableFileContent dr = ReadTableFile(path);
  const int id = ColumnOf(dr.Defs, "ID"), sous = ColumnOf(dr.Defs, "PROC_SOUS"), zast = ColumnOf(dr.Defs, "ZAST");
  int64_t last = 0;
  // The added row needs an ID of its own, so it takes the highest one in the table plus 1.
  for (const auto& row : dr.Rows) last = std::max(last, WholeOf(row[size_t(id)]));
  std::vector<TableValue> dead = dr.Rows.front();
  dead[size_t(id)] = double(last + 1);
  dead[size_t(sous)] = int64_t{100};
  // A share of 0 keeps the storey's sum at 100: the three species hold 60, 30 and 10.
  dead[size_t(zast)] = int64_t{0};
  dr.Rows.push_back(std::move(dead));
  WriteTableFile(path, dr);
  WriteKev97CodeLists(root + "/CISELNIK");
}

const KevSourceFolders& LargeKev97Source() {
  static KevSourceFolders folders;
  // The initializer runs on the first call, and later calls return the same folders.
  static const KevSourceFolders* source = [] {
    KevSourceFolders* s = &folders;
    WriteKev97Unit(s->Data(), s->Phs(), LargeKevUnitShape());
    WriteKev97CodeLists(s->Codes());
    IniFile gmr(s->Root() + "/gmr.ini");
    gmr.WriteString("DATABASE", "DATA", "PATH=" + s->Data());
    gmr.WriteString("DATABASE", "MANAGER", "NE");
    gmr.Save();
    return s;
  }();
  return *source;
}

}  // namespace sulka
