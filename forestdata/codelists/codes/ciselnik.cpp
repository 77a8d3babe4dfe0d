/*
 * Keeps the code-list tables of a unit and turns codes into their texts. Constant arrays tie each
 * table and class number to its names; the holder opens a table on first read, or answers the one
 * a loader has put in, and builds the browsable classes from the table names known at that moment.
 * A loader's table therefore has to be in place before its class is first asked for. The text
 * look-up works on the dataset it is given: it answers from an index shared by the whole process,
 * or walks the rows when the dataset shows only part of them.
 */
#include "forestdata/codelists/codes/ciselnik.h"

#include <filesystem>
#include <unordered_map>
#include <utility>

#include "core/base/paths.h"
#include "core/base/text.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "forestdata/codelists/util/routines.h"
#include "tables/columnsearch.h"
#include "tables/dataset.h"
#include "tables/field.h"
#include "tables/table.h"

namespace sulka {

namespace {

// A row left out at the end of the array below would still compile, as an entry with empty texts.
struct TableInfo {
  std::string_view Name;
  std::string_view File;
};

// In the order of CodeTable.
constexpr std::array<TableInfo, kCodeTableCount> kTables{{
    {"Tb_LT", "Cis_LT.db"},          {"Tb_SLT", "Cis_SLT.db"},          {"Tb_Ktg", "Kategori.db"},
    {"Tb_PaOh", "CIS_PAOH.DB"},      {"tb_nal", "Cis_nale.db"},         {"tb_tvar", "tvar.db"},
    {"tb_HZ", "Zpusob.db"},          {"tb_ZJZ", "CIS_ZJZ.DB"},          {"tb_ZVL_Stat", "ZVL_STAT.DB"},
    {"tb_ZVL_StatZkr", "ZVL_St_Zkr.DB"}, {"tb_Druh_vla", "DRUH_VLA.DB"}, {"tb_LeOb98", "Cis_LeOb.db"},
    {"tb_LeOb99", "CisLeOb99.db"},   {"tb_Podob", "Cis_Podob.db"},      {"tb_sdr_por", "SDR_POR.DB"},
    {"tb_Druh_poz", "DRUH_POZ.DB"},  {"tb_Biotop", "Biotop.DB"},        {"tb_Pot_vla", "POT_VLA.DB"},
    {"tb_TeTy1", "CIS_TETY.DB"},     {"tb_PLT", "CIS_PLT.DB"},          {"tb_EVL", "C_OCHR_EVL.DB"},
    {"tb_ZONA", "C_OCHR_ZONY.DB"},   {"tb_PO", "C_OCHR_PO.DB"},         {"tb_CHKO", "C_OCHR_CHKO.DB"},
    {"tb_NP", "C_OCHR_NP.DB"},       {"tb_NPP", "C_OCHR_NPP.DB"},       {"tb_NPR", "C_OCHR_NPR.DB"},
    {"tb_PP", "C_OCHR_PP.DB"},       {"tb_PR", "C_OCHR_PR.DB"},         {"tb_LVS", "CIS_LVS.DB"},
    {"tb_Gen_PUV", "CIS_Gen_PUV.DB"}, {"tb_TypManag", "CISManag.DB"},   {"tb_TechTyp", "technTyp.DB"},
    {"tb_LDU", "CIS_LDU.DB"},        {"tb_ORP", "ORP.DB"},              {"tb_KU6a", "KU6.DB"},
    {"tb_KU6b", "KU.DB"},            {"Tb9_6Win", "9_6_WIN.db"},        {"tbObce6", "Obce.db"},
    {"tb_Kval_P", "Kval_P.db"},      {"tb_Duv_tezb", "Duv_Tezb.db"},    {"Tb_RustTab", "RustTab.DB"},
    {"tb_Druh_Zal", "Druh_Zal.db"},  {"tb_Dan", "Cis_Dan.db"},          {"tb_genKl", "Gen_Klas.db"},
    {"tb_imise98", "Imise.db"},      {"tb_imise99", "Imise99.db"},      {"Tb_puvod", "PUVOD_DR.DB"},
    {"tb_posk", "Cis_Posk.DB"},      {"tb_DrevCis", "CIS_DREV.DB"},     {"TB_Cis_Bezl", "Cis_Bezl.db"},
    {"TB_Cis_Jine", "Cis_Jine.db"},  {"TB_Cis_Ost", "Cis_ost.db"},      {"TB_Zp_TEZBY", "Zp_TEZBY.db"},
    {"TB_ODVOZ_TEZ", "ODV_TEZ.db"},
    {"Tb_PorPO", ""},    {"Tb_PorPR", ""},    {"Tb_PorPP", ""},     {"Tb_PorNPP", ""},  {"Tb_PorNPR", ""},
    {"Tb_PorEVL", ""},   {"Tb_PorSCHU", ""},  {"Tb_PorNP", ""},     {"Tb_PorCHKO", ""}, {"Tb_PorZvl", ""},
    {"Tb_PorKtg", ""},   {"tb_PLT_LT", ""},   {"Tb_PorZvlSt", ""},  {"Tb_PorKtg1", ""}, {"tb_Majetky", ""},
    {"tb_Katastry", ""}, {"tb_OLH", ""},      {"Tb_HS", ""},        {"Tb_OrgUr1", ""},  {"Tb_OrgUr2", ""},
    {"Tb_OrgUr3", ""},   {"TB_Mel_Drev", ""},
}};

// Source is the table whose names GetClass copies. Element becomes the name of the created object
// and is not unique: "LES_OBL" stands for three classes.
struct ClassInfo {
  std::string_view Name;
  CodeTable Source;
  std::string_view Element;
  std::string_view Adress;
  std::string_view NameField;
};

using T = CodeTable;
// In the order of CodeClass.
constexpr std::array<ClassInfo, kCodeClassCount> kClasses{{
    {"Tb_LTClass", T::Tb_LT, "LT", "KOD", "KOD"},
    {"Tb_SLTClass", T::Tb_SLT, "SLT", "KOD", "KOD"},
    {"Tb_KTGClass", T::Tb_Ktg, "KATEGORIE", "KOD", "KOD"},
    {"Tb_NalClass", T::tb_nal, "NALEHAVOST", "KOD", "KOD"},
    {"Tb_TvarClass", T::tb_tvar, "HOSP_TV", "KOD", "KOD"},
    {"Tb_HZClass", T::tb_HZ, "HOSP_ZP", "KOD", "KOD"},
    {"Tb_ZJZClass", T::tb_ZJZ, "ZJZ", "KOD", "KOD"},
    {"Tb_ZVL_StatClass", T::tb_ZVL_Stat, "ZVL_STATUT", "KOD", "KOD"},
    {"Tb_ZVL_StatZkrClass", T::tb_ZVL_StatZkr, "ZVL_STATUT", "KOD", "KOD"},
    {"Tb_Druh_vlaClass", T::tb_Druh_vla, "DRUH_VLAST", "KOD", "KOD"},
    {"Tb_PaOhClass", T::Tb_PaOh, "PASMA_OHR", "KOD", "KOD"},
    {"Tb_LeOb98Class", T::tb_LeOb98, "LES_OBL", "KOD", "KOD"},
    {"Tb_LeOb99Class", T::tb_LeOb99, "LES_OBL", "KOD", "KOD"},
    {"Tb_PodobClass", T::tb_Podob, "LES_OBL", "KOD", "KOD"},
    {"Tb_Sdr_porClass", T::tb_sdr_por, "Sdr_Por", "KOD", "KOD"},
    {"Tb_Druh_pozClass", T::tb_Druh_poz, "DRUH_POZ", "KOD", "KOD"},
    {"Tb_BiotopClass", T::tb_Biotop, "popis", "KOD", "KOD"},
    {"Tb_Pot_vlaClass", T::tb_Pot_vla, "Pot_Vla", "KOD", "KOD"},
    {"Tb_TetyClass", T::tb_TeTy1, "TER_TYPY", "KOD", "KOD"},
    {"Tb_TypManagClass", T::tb_TypManag, "TypManag", "KOD", "KOD"},
    {"Tb_LDUClass", T::tb_LDU, "LES_URADY", "KOD", "KOD"},
    {"Tb_Kval_PClass", T::tb_Kval_P, "KVAL_P", "KOD", "KOD"},
    {"Tb_Duv_tezbClass", T::tb_Duv_tezb, "DUV_TEZBY", "KOD", "KOD"},
    {"Tb_Druh_zalClass", T::tb_Druh_Zal, "DRUH_ZAL", "KOD", "KOD"},
    {"Tb_DanClass", T::tb_Dan, "Dan", "KOD", "KOD"},
    {"Tb_KatastryClass", T::tb_Katastry, "Katastry", "KOD", "KOD"},
    {"Tb_OLHClass", T::tb_OLH, "OLH", "KOD", "KOD"},
    {"Tb_GenKLClass", T::tb_genKl, "GEN_KLAS", "KOD", "KOD"},
    {"Tb_Imise98Class", T::tb_imise98, "IMISE", "KOD", "KOD"},
    {"Tb_Imise99Class", T::tb_imise99, "IMISE", "KOD", "KOD"},
    {"Tb_PuvodClass", T::Tb_puvod, "PUVOD_DR", "KOD", "KOD"},
    {"Tb_PoskClass", T::tb_posk, "SKODY", "KOD", "KOD"},
    {"Tb_OrgUr1Class", T::Tb_OrgUr1, "OrgUr1", "KOD", "KOD"},
    {"Tb_OrgUr2Class", T::Tb_OrgUr2, "OrgUr2", "KOD", "KOD"},
    {"Tb_OrgUr3Class", T::Tb_OrgUr3, "OrgUr3", "KOD", "KOD"},
    {"TB_Cis_BezlClass", T::TB_Cis_Bezl, "Cis_bezl", "KOD", "KOD"},
    {"TB_Cis_JineClass", T::TB_Cis_Jine, "Cis_Jine", "KOD", "KOD"},
    {"TB_Cis_OstClass", T::TB_Cis_Ost, "Cis_ost", "KOD", "KOD"},
    {"TB_Zp_TEZBYClass", T::TB_Zp_TEZBY, "Zp_TEZBY", "KOD", "KOD"},
    {"TB_ODVOZ_TEZClass", T::TB_ODVOZ_TEZ, "ODVOZ_TEZ", "KOD", "KOD"},
    {"Tb_HSClass", T::Tb_HS, "HS", "CISLO_HS", "CISLO_HS"},
    {"Tb_PorKtgClass", T::Tb_PorKtg1, "PorKtg", "ID", "ID"},
    {"Tb_MAjetkyClass", T::tb_Majetky, "Majetky", "MAJ_KOD", "MAJ_KOD"},
    {"Tb_DrevCisClass", T::tb_DrevCis, "DREVINY", "", "CKOD"},
    {"Tb_Mel_DrevClass", T::TB_Mel_Drev, "Mel_Drev", "Cislo_HS", "Cislo_HS"},
    {"Tb_RustTabClass", T::Tb_RustTab, "", "", ""},
}};

// Expands to one property per class number, each with its own GetClassAt instance as the reader.
// The lambda gives if constexpr a place inside the fold, and the type chosen here has to be the
// one GetClass creates for the same number.
template <size_t... I> void DescribeClasses(ClassBuilder<tciselnik>& b, std::index_sequence<I...>) {
  (
      [&] {
        if constexpr (static_cast<CodeClass>(I) == CodeClass::Tb_Mel_DrevClass)
          b.Object<TDatabaseMel_DrevClass, &tciselnik::GetClassAt<int(I)>>(kClasses[I].Name);
        else
          b.Object<TDatabaseClass, &tciselnik::GetClassAt<int(I)>>(kClasses[I].Name);
      }(),
      ...);
}

}  // namespace

std::string_view CodeTableName(CodeTable t) { return kTables[size_t(t)].Name; }
std::string_view CodeTableFile(CodeTable t) { return kTables[size_t(t)].File; }
std::string_view CodeClassName(CodeClass c) { return kClasses[size_t(c)].Name; }

SULKA_DEFINE_CLASS(tciselnik, "Lescisel") {
  // The tables are engine objects, not elements: listed by name, reached
  // from the program and through the classes below.
  for (const TableInfo& t : kTables) b.Opaque(t.Name, tkClass);
  DescribeClasses(b, std::make_index_sequence<kCodeClassCount>());
}

// Closes the tables this holder opened itself, including one that SetTable has since replaced.
// Tables put in by a loader are not in opened_ and stay as they are.
void tciselnik::Destroying() {
  TOwnerEntity::Destroying();
  for (auto& t : opened_) t->Close();
}

namespace {

// The file of a code-list table in the code-list folder.
std::string CodeListPath(CodeTable t) {
  const std::string folder = CodeListFolder();
  // Where the folder has no ZVL_St_Zkr.DB, this table reads the same file as tb_ZVL_Stat. The
  // exists call with an error code does not raise; a failed check counts as a missing file.
  if (t == CodeTable::tb_ZVL_StatZkr) {
    std::error_code ec;
    if (!std::filesystem::exists(ResolvePath(folder + std::string(CodeTableFile(t))), ec))
      return folder + "ZVL_STAT.DB";
  }
  return folder + std::string(CodeTableFile(t));
}

}  // namespace

Table* tciselnik::GetTable(CodeTable t) {
  const size_t i = size_t(t);
  // The order of the tests matters: a table already there is answered first, whoever put it in,
  // and the range test comes before tried_, which has places for the lazily opened tables only.
  // For Tb_PorPO, number 55, the second test ends the call.
  if (tables_[i] || i >= size_t(kLazyCodeTableCount) || tried_[i]) return tables_[i];
  // Set before the attempt, so a failed opening is not repeated for each cell that asks. It also
  // stays set when SetTable later puts nullptr in, and the file is then not opened again.
  tried_[i] = true;
  auto table = std::make_unique<Table>();
  table->SetTableName(CodeListPath(t));
  table->ReadOnly = true;
  try {
    table->Open();
  } catch (const std::exception&) {
    // A code list that is missing or unreadable stays nil for the life of
    // the holder; its look-ups answer the "*zz1*" marker instead.
    return nullptr;
  }
  tables_[i] = table.get();
  opened_.push_back(std::move(table));
  return tables_[i];
}

// A class already created from this table keeps the names it copied, and a table opened before
// stays in opened_ until the holder goes.
void tciselnik::SetTable(CodeTable t, Table* table) { tables_[size_t(t)] = table; }

TDatabaseClass* tciselnik::GetClass(CodeClass c) {
  const size_t i = size_t(c);
  if (TDatabaseClass* existing = classes_[i].get()) return existing;
  const ClassInfo& info = kClasses[i];
  TDatabaseClass* cls =
      c == CodeClass::Tb_Mel_DrevClass ? new TDatabaseMel_DrevClass() : new TDatabaseClass();
  cls->DataSourceType = TDSType::dstTable;
  // Looks at tables_ directly instead of calling GetTable, so creating a class opens no file. A
  // loader's table gives its own folder and name; a code list not read yet gives its full path,
  // with DataSourcePath left unset.
  if (Table* source = tables_[size_t(info.Source)]) {
    cls->DataSourcePath = source->DatabaseName();
    cls->DataSource = source->TableName();
  } else if (size_t(info.Source) < size_t(kLazyCodeTableCount)) {
    cls->DataSource = CodeListPath(info.Source);
  }
  cls->AdressField = std::string(info.Adress);
  cls->NameField = std::string(info.NameField);
  if (!info.Element.empty()) cls->SetName(info.Element);
  // Comes after both source names are set: CheckSourceAllowed passes over its folder test only
  // while the names equal the trusted ones.
  cls->TrustSource();
  SetNextElement(cls);
  classes_[i] = cls;
  return cls;
}

// --- Look-ups --------------------------------------------------------------------------

namespace {

// The code-text look-up runs for every cell of a grid: per dataset, key and
// result column it keeps the answers of the rows it shows, keyed as the
// search compares them, and builds them again when the rows change.
struct CodeIndex {
  uint64_t Content = 0;
  uint64_t Stamp = 0;
  // Part of the check because the first row among equal keys depends on the order the table is
  // walked in.
  std::string Order;
  std::unordered_map<std::string, std::string> FirstText;
};

struct CodeIndexKey {
  const Dataset* Data;
  std::string KeyField, ResultField;
  // Both kinds need an index of their own: "a1" and "A1" are two keys in an exact one and a single
  // key otherwise.
  bool Exact;
  bool operator==(const CodeIndexKey&) const = default;
};

struct CodeIndexKeyHash {
  size_t operator()(const CodeIndexKey& k) const {
    // The factors keep the two names apart; without them a look-up whose key and result column are
    // the same would cancel to nothing in the exclusive or, and swapped columns would collide.
    return std::hash<const void*>()(k.Data) ^ (std::hash<std::string>()(k.KeyField) * 31) ^
           (std::hash<std::string>()(k.ResultField) * 131) ^ size_t(k.Exact);
  }
};

std::unordered_map<CodeIndexKey, CodeIndex, CodeIndexKeyHash>& CodeIndexes() {
  // An unordered_map does not move its values when it grows, so the pointer IndexFor returns holds
  // until the entry is rebuilt or the map cleared.
  static std::unordered_map<CodeIndexKey, CodeIndex, CodeIndexKeyHash> indexes;
  return indexes;
}

// Whether the dataset shows every row of its table, so that an index over
// the whole table answers as a search from its first row would.
bool ShowsWholeTable(Dataset& d) {
  auto* t = dynamic_cast<Table*>(&d);
  return !t || (!t->HasRange() && !t->MasterSource());
}

std::string OrderOf(Dataset& d) {
  auto* t = dynamic_cast<Table*>(&d);
  return t ? t->IndexFieldNames() : std::string();
}

// The index for the look-up, up to date; nullptr when the dataset shows
// only part of its rows (the look-up then searches them).
const CodeIndex* IndexFor(Dataset& d, std::string_view keyField, std::string_view resultField, bool exact) {
  if (!ShowsWholeTable(d)) return nullptr;
  auto& indexes = CodeIndexes();
  CodeIndexKey key{&d, AsciiUpperCase(keyField), AsciiUpperCase(resultField), exact};
  auto it = indexes.find(key);
  const uint64_t content = d.ContentIdentity();
  const uint64_t stamp = d.ContentStamp();
  const std::string order = OrderOf(d);
  if (it != indexes.end() && it->second.Content == content && it->second.Stamp == stamp && it->second.Order == order)
    return &it->second;
  if (it == indexes.end()) {
    // Datasets come and go with the units opened; a bound keeps indexes of
    // closed ones from piling up.
    if (indexes.size() >= 256) indexes.clear();
    it = indexes.emplace(std::move(key), CodeIndex()).first;
  }
  CodeIndex& index = it->second;
  index.FirstText.clear();
  index.Content = content;
  index.Stamp = stamp;
  index.Order = order;
  Field* keyCol = d.FindField(keyField);
  Field* resultCol = d.FindField(resultField);
  if (!keyCol || !resultCol) return &index;  // answered before the index is asked
  DatasetStateGuard keep(d);
  d.DisableControls();
  // Walks in the table's current order, and try_emplace keeps an entry that is there. With rows
  // "a1" giving "x" and "A1" giving "y", a look-up without exact answers "x", as a search from the
  // top would.
  for (d.First(); !d.Eof(); d.Next()) {
    // UpperCase folds codes here exactly as LookupCodeText folds the key it asks for; the two have
    // to change together.
    const std::string k = exact ? keyCol->AsString() : UpperCase(keyCol->AsString());
    index.FirstText.try_emplace(k, resultCol->AsString());
  }
  d.EnableControls();
  return &index;
}

}  // namespace

void LookupCodeText(Dataset* table, std::string_view keyField, std::string_view key, std::string_view resultField,
                    bool exact, std::string& text) {
  // Copied first because key may be a view into text, which the next line overwrites.
  const std::string k(key);
  // Stays in text if the opening below raises, so a caller who catches that finds "**" and the
  // key.
  text = "**" + k;
  if (!table) {
    text = "*zz1*" + k;
    return;
  }
  if (!table->Active()) table->Open();  // a failure to open reaches the caller
  const char* mark = "";
  try {
    // The mark tells in the answer how far the search got: a failure before the row is found gives
    // "i1*zz3*12" for key "12".
    mark = "i1";
    Dataset& d = *table;
    Field* keyCol = d.FindField(keyField);
    // With either column missing the index is passed over and the row search decides: a found key
    // without its result column raises at FieldByName and gives "i2*zz3*12".
    Field* resultCol = keyCol ? d.FindField(resultField) : nullptr;
    if (keyCol && resultCol) {
      if (const CodeIndex* index = IndexFor(d, keyField, resultField, exact)) {
        auto it = index->FirstText.find(exact ? k : UpperCase(k));
        if (it != index->FirstText.end()) {
          text = it->second;
        } else {
          text = "*zz2*" + k;
        }
        return;
      }
    }
    // A dataset inside a range or a master link (or one in the middle of a
    // walk of its own) is searched row by row and left as it was.
    DatasetStateGuard keep(d);
    SequentialFind find;
    find.DataSource = &d;
    find.DataField = std::string(keyField);
    find.FindStyle = TFindStyle::FromTop;
    if (find.Find(k, exact)) {
      mark = "i2";
      text = d.FieldByName(resultField).AsString();
      mark = "i3";
    } else {
      mark = "i4";
      text = "*zz2*" + k;
      mark = "i5";
    }
  } catch (const std::exception&) {
    // The marker is the answer: callers show it as the code's text.
    text = std::string(mark) + "*zz3*" + k;
  }
}

std::string LookupCodeText(Dataset* table, std::string_view keyField, std::string_view key,
                           std::string_view resultField, bool exact) {
  std::string text;
  LookupCodeText(table, keyField, key, resultField, exact, text);
  return text;
}

bool IsCodeInTable(Dataset* table, std::string_view field, std::string_view value, bool exact, bool resultIfEmpty) {
  // The empty value is settled before the table is looked at, so resultIfEmpty is the answer even
  // without a table.
  if (value.empty()) return resultIfEmpty;
  if (!table) return false;
  if (!table->Active()) table->Open();
  DatasetStateGuard keep(*table);
  SequentialFind find;
  find.DataSource = table;
  find.DataField = std::string(field);
  find.FindStyle = TFindStyle::FromTop;
  return find.Find(value, exact);
}

int32_t KategorieToInt(std::string_view code) {
  const std::string c = AsciiUpperCase(code);
  int32_t value = DigitsToInt(Utf8Substr(c, 0, 2)) * 10;
  // Length is counted in characters, not bytes. Only a text of exactly three gets the letter
  // added; a longer one keeps the number of its first two, so "32AB" gives 320.
  if (Utf8Length(c) == 3) {
    size_t pos = Utf8Offset(c, 2);
    // "A" has code 65 and so adds 1; "45c", folded to "45C" above, gives 450 + 67 - 64 = 453.
    value += static_cast<int32_t>(Utf8Next(c, pos)) - 64;
  }
  return value;
}

void RegisterCiselnikModule() { RegisterElementClass(tciselnik::StaticClass()); }

}  // namespace sulka
