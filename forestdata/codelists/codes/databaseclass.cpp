/*
 * Shows the rows of a table or a query as elements of a container. Reading rows or counts opens
 * the source on demand, and a source outside the code-list and opened unit folders is refused
 * unless the class holds its names as trusted. The class has one cursor, the dataset's, and lends
 * out one row element that is used again until a container takes it. That element holds a name and
 * an address, the key values of its row, and reads its columns by going back through the class,
 * which moves the cursor to the addressed row.
 */
#include "forestdata/codelists/codes/databaseclass.h"

#include <filesystem>
#include <utility>

#include "core/base/paths.h"
#include "core/base/strutil.h"
#include "core/base/text.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "platform/ui.h"
#include "tables/dataset.h"
#include "tables/errors.h"
#include "tables/field.h"
#include "tables/query.h"
#include "tables/table.h"

namespace sulka {

namespace {

std::vector<std::string>& UnitFolders() {
  static std::vector<std::string> folders;
  return folders;
}

// The path with links and ".." followed, as far as it exists.
std::filesystem::path Canonical(std::string_view path) {
  std::error_code ec;
  std::filesystem::path p = std::filesystem::weakly_canonical(std::filesystem::absolute(ResolvePath(path), ec), ec);
  // An error gives the empty path, which IsInside answers with false, so a path that cannot be
  // resolved is refused.
  return ec ? std::filesystem::path() : p;
}

// Compares whole path components, so "/data/lhc2/a.db" is not inside "/data/lhc" although the text
// begins the same.
bool IsInside(const std::filesystem::path& file, const std::filesystem::path& folder) {
  if (file.empty() || folder.empty()) return false;
  auto f = file.begin();
  for (auto d = folder.begin(); d != folder.end(); ++d, ++f) {
    if (d->empty()) continue;  // the trailing separator
    if (f == file.end() || *f != *d) return false;
  }
  return f != file.end();
}

// Turns a dataset's control updates off for the life of the object.
class ControlsOff {
 public:
  explicit ControlsOff(Dataset& d) : d_(d) { d_.DisableControls(); }
  ~ControlsOff() { d_.EnableControls(); }
  ControlsOff(const ControlsOff&) = delete;
  ControlsOff& operator=(const ControlsOff&) = delete;

 private:
  Dataset& d_;
};

// The key columns named; none for an empty list.
int ItemCount(std::string_view text) {
  if (text.empty()) return 0;
  int n = 1;
  for (char c : text)
    if (c == ';') ++n;
  return n;
}

// Bytes one column adds to the record size. Memo and blob columns count their declared size, not
// the length of their contents, and an unknown type counts nothing.
int DataSize(const FieldDef& def) {
  switch (def.Type) {
    case FieldType::String: return def.Size;
    case FieldType::SmallInt: return 2;
    case FieldType::Integer:
    case FieldType::AutoInc:
    case FieldType::Date:
    case FieldType::Time: return 4;
    case FieldType::Boolean: return 2;
    case FieldType::Float:
    case FieldType::Currency:
    case FieldType::DateTime:
    case FieldType::Bcd: return 8;
    case FieldType::Memo:
    case FieldType::Blob: return def.Size;
    case FieldType::Unknown: break;
  }
  return 0;
}

}  // namespace

const EnumType& DSTypeEnum() {
  static const EnumType t{"TDSType", {"dstTable", "dstSQL", "dstSQLdef", "dstQBE", "dstText"}};
  return t;
}

namespace {
std::string& CodeListFolderSetting() {
  static std::string folder;
  return folder;
}
}  // namespace

std::string CodeListFolder() {
  const std::string& set = CodeListFolderSetting();
  if (set.empty()) return GetProgramDir() + "ciselnik/";
  std::string folder = set;
  AddBackslash(folder);
  return folder;
}

// An empty folder brings back the default beside the program. Tables already open are not tested
// again and keep their file.
void SetCodeListFolder(std::string_view folder) { CodeListFolderSetting() = std::string(folder); }

void SetOpenedUnitFolders(std::vector<std::string> folders) { UnitFolders() = std::move(folders); }

const std::vector<std::string>& OpenedUnitFolders() { return UnitFolders(); }

bool IsAllowedTableFile(std::string_view path) {
  // Both sides are resolved before they are compared, so ".." or a link in the name is judged by
  // where it leads.
  const std::filesystem::path file = Canonical(path);
  if (IsInside(file, Canonical(CodeListFolder()))) return true;
  for (const std::string& folder : UnitFolders())
    if (!folder.empty() && IsInside(file, Canonical(folder))) return true;
  return false;
}

std::string ExtractListItem(std::string_view text, int n) {
  int item = 1;
  std::string current;
  for (char c : text) {
    if (c == ';') {
      if (item == n) return current;
      current.clear();
      ++item;
    } else {
      current += c;
    }
  }
  // Reached by the last item, which has no separator after it, and by a number past the end. For
  // "KOD;LT", item 2 gives "LT" here and item 3 gives an empty text, the same as an item that is
  // empty.
  return item == n ? current : std::string();
}

// --- TVirtualElement ---------------------------------------------------------------

SULKA_DEFINE_CLASS(TVirtualElement, "E_dclass") {
  b.String<&TVirtualElement::ElementAdress, &TVirtualElement::ElementAdress>("ElementAdress");
  b.Integer<&TVirtualElement::GetPropertyCount>("PropertyCount");
}

TDatabaseClass* TVirtualElement::GetClass() const { return class_.get(); }
void TVirtualElement::SetClass(TDatabaseClass* c) { class_ = c; }

int32_t TVirtualElement::GetPropertyCount() const {
  const TDatabaseClass* c = class_.get();
  return c ? c->GetPropertyCount() : 0;
}

int32_t TVirtualElement::GetSize() const {
  const TDatabaseClass* c = class_.get();
  return c ? c->GetRecordSize() : 0;
}

std::string TVirtualElement::GetPropertyText(std::string_view name) const {
  const TDatabaseClass* c = class_.get();
  if (!c) return {};
  // A column wins over an element property of the same name; the base is asked only for names the
  // source lacks.
  if (c->HasField(name)) return c->GetFieldText(name, ElementAdress);
  return TOwnerElement::GetPropertyText(name);
}

// --- TDatabaseClass -----------------------------------------------------------------

SULKA_DEFINE_CLASS(TDatabaseClass, "E_dclass") {
  b.String<&TDatabaseClass::DataSourcePath, &TDatabaseClass::DataSourcePath>("DataSourcePath");
  b.Enum<&TDatabaseClass::GetDataSourceTypeOrd, &TDatabaseClass::SetDataSourceTypeOrd>("DataSourceType",
                                                                                         DSTypeEnum());
  b.String<&TDatabaseClass::DataSource, &TDatabaseClass::DataSource>("DataSource");
  b.String<&TDatabaseClass::AdressField, &TDatabaseClass::AdressField>("AdressField");
  b.String<&TDatabaseClass::NameField, &TDatabaseClass::NameField>("NameField");
  b.Integer<&TDatabaseClass::GetPropertyCount>("PropertyCount");
  b.Integer<&TDatabaseClass::GetRecordSize>("RecordSize");
}

void TDatabaseClass::SetDataSourceTypeOrd(int32_t v) {
  if (v >= 0 && v <= static_cast<int32_t>(TDSType::dstText)) DataSourceType = static_cast<TDSType>(v);
}

TDatabaseClass::TDatabaseClass() = default;
TDatabaseClass::~TDatabaseClass() = default;

void TDatabaseClass::Destroying() {
  // The row element nobody took goes with the class; one a container holds
  // stays there and loses its class.
  if (TVirtualElement* row = row_.get()) {
    if (row->GetOwnersCount() == 0) row->Free();
    else row->SetClass(nullptr);
  }
  row_ = nullptr;
  if (table_) table_->Close();
  if (query_) query_->Close();
  dataset_ = nullptr;
  TOwnerEntity::Destroying();
}

bool TDatabaseClass::CheckSourceAllowed() const {
  // The exemption belongs to the two names, not to the object: changing either one brings the
  // folder test back.
  if (trusted_ && DataSourcePath == trustedPath_ && DataSource == trustedSource_) return true;
  switch (DataSourceType) {
    case TDSType::dstTable:
    case TDSType::dstText: {
      Table probe;
      probe.SetDatabaseName(DataSourcePath);
      probe.SetTableName(DataSource);
      const std::string path = probe.FilePath();  // empty for a table of an SQL database
      return !path.empty() && IsAllowedTableFile(path);
    }
    default:
      // Queries reach any table they name.
      return false;
  }
}

bool TDatabaseClass::OpenSource() {
  try {
    return OpenSourceImpl();
  } catch (const std::exception&) {
    // A source that cannot be opened makes the class look empty; the beep is
    // all the user gets, each operation tries again.
    ReportBeep();
    return false;
  }
}

bool TDatabaseClass::OpenSourceImpl() {
  switch (DataSourceType) {
    case TDSType::dstTable:
    case TDSType::dstText: {
      if (!table_) table_ = std::make_unique<Table>();
      // A table that is open is left alone, so new source names take effect only after it has been
      // closed.
      if (table_->Active()) return true;
      if (!CheckSourceAllowed())
        throw EDatabaseError("Tabulka " + DataSource + " neleží ve složce číselníků ani ve složce otevřeného LHC.");
      table_->SetDatabaseName(DataSourcePath);
      table_->SetTableName(DataSource);
      table_->Open();
      // Set only once the opening has succeeded; the reading methods use dataset_ without a test
      // after OpenSource answers true.
      dataset_ = table_.get();
      return true;
    }
    case TDSType::dstSQL:
    case TDSType::dstSQLdef: {
      if (!query_) query_ = std::make_unique<Query>();
      if (query_->Active()) return true;
      if (!CheckSourceAllowed()) throw EDatabaseError("Dotaz " + GetName() + " není povolen.");
      query_->SetDatabaseName(DataSourcePath);
      query_->SQL() = SQL;
      query_->Open();
      dataset_ = query_.get();
      return true;
    }
    case TDSType::dstQBE:
      return false;
  }
  return false;
}

Dataset* TDatabaseClass::GetDataset() const { return dataset_ && dataset_->Active() ? dataset_ : nullptr; }

int TDatabaseClass::GetCount() const {
  // Opening on demand changes the object, hence the const_cast in the const readers. A source that
  // fails to open counts as 0 rows, which makes IsEmpty true.
  if (!const_cast<TDatabaseClass*>(this)->OpenSource()) return 0;
  return dataset_->RecordCount();
}

bool TDatabaseClass::IsEmpty() const { return GetCount() < 1; }

int32_t TDatabaseClass::GetWholeSize() const { return GetCount() * GetRecordSize(); }

int32_t TDatabaseClass::GetRecordSize() const {
  if (!const_cast<TDatabaseClass*>(this)->OpenSource()) return 0;
  int32_t size = 0;
  for (const FieldDef& def : dataset_->Fields()) size += DataSize(def);
  return size;
}

int32_t TDatabaseClass::GetPropertyCount() const {
  if (!const_cast<TDatabaseClass*>(this)->OpenSource()) return 0;
  return dataset_->FieldCount();
}

bool TDatabaseClass::HasField(std::string_view name) const {
  if (!const_cast<TDatabaseClass*>(this)->OpenSource()) return false;
  const std::string wanted = AsciiUpperCase(name);
  for (const FieldDef& def : dataset_->Fields())
    if (AsciiUpperCase(def.Name) == wanted) return true;
  return false;
}

std::string TDatabaseClass::CurrentAddress() const {
  std::string address;
  if (AdressField.empty()) return address;
  const int n = ItemCount(AdressField);
  // Each value is closed by a semicolon, the last one as well: "12" and "3K" make "12;3K;", which
  // ExtractListItem takes apart again by position.
  for (int k = 1; k <= n; ++k) address += dataset_->FieldByName(ExtractListItem(AdressField, k)).AsString() + ";";
  return address;
}

TVirtualElement* TDatabaseClass::HandOut(const std::string& address) const {
  const std::string name = dataset_->FieldByName(NameField).AsString();
  TVirtualElement* row = row_.get();
  // A row no container has taken is overwritten by the next call, so a caller who wants to keep it
  // must give it an owner first. Once it is owned, a new element is made and lent instead.
  if (!row || row->GetOwnersCount() > 0) {
    row = new TVirtualElement();
    row->SetClass(const_cast<TDatabaseClass*>(this));
    row_ = row;
  }
  row->SetName(name);
  row->ElementAdress = address;
  return row;
}

TElement* TDatabaseClass::GetElement(int index) const {
  if (!const_cast<TDatabaseClass*>(this)->OpenSource()) return nullptr;
  Dataset& d = *dataset_;
  {
    ControlsOff off(d);
    // Steps are counted from lastIndex_, so the cursor has to stand on that row still. After index
    // 4, asking for 5 is one Next and asking for 9 moves by 9 - 4 = 5; index 0 starts afresh from
    // the first row.
    if (index == 0) d.First();
    else if (index == lastIndex_ + 1) d.Next();
    else d.MoveBy(index - lastIndex_);
    lastIndex_ = index;
  }
  return HandOut(CurrentAddress());
}

TElement* TDatabaseClass::FindElementByName(std::string_view name) const {
  if (IsEmpty() || !const_cast<TDatabaseClass*>(this)->OpenSource()) return nullptr;
  Dataset& d = *dataset_;
  Field& key = d.FieldByName(AdressField);
  const std::string wanted = AsciiUpperCase(name);
  ControlsOff off(d);
  const int count = d.RecordCount();
  for (int i = 0; i < count && !d.Eof(); ++i) {
    // The name is compared with the key column, not with NameField. The cursor stays on the match,
    // because HandOut and CurrentAddress read from it.
    if (AsciiUpperCase(key.AsString()) == wanted) return HandOut(CurrentAddress());
    d.Next();
  }
  return nullptr;
}

int TDatabaseClass::IndexOf(const TElement* e) const {
  const auto* row = e ? e->As<TVirtualElement>() : nullptr;
  if (!row || AdressField.empty() || !const_cast<TDatabaseClass*>(this)->OpenSource()) return -1;
  Dataset& d = *dataset_;
  const int n = ItemCount(AdressField);
  std::vector<Field*> keys;
  for (int k = 1; k <= n; ++k) keys.push_back(&d.FieldByName(ExtractListItem(AdressField, k)));
  ControlsOff off(d);
  const int count = d.RecordCount();
  for (int i = 1; i <= count && !d.Eof(); ++i) {
    bool equal = true;
    // Goes by the address, not by the object, so two elements of one row are equal. Letter case is
    // ignored here, but not in the row search of GetFieldText.
    for (int k = 1; k <= n && equal; ++k)
      equal = AsciiUpperCase(keys[size_t(k - 1)]->AsString()) == AsciiUpperCase(ExtractListItem(row->ElementAdress, k));
    if (equal) return i;
    d.Next();
  }
  return -1;
}

std::string TDatabaseClass::GetFieldText(std::string_view fieldName, std::string_view address) const {
  if (!const_cast<TDatabaseClass*>(this)->OpenSource()) return {};
  Dataset& d = *dataset_;
  // The way through the primary key is taken only when no other index is in force. The address
  // parts go in by position, so AdressField has to list the key columns in the key's order.
  if (table_ && dataset_ == table_.get() && !AdressField.empty() && !table_->PrimaryKeyFields().empty() &&
      table_->IndexFieldNames().empty()) {
    std::vector<std::string> key;
    const std::vector<std::string> fields = table_->PrimaryKeyFields();
    for (size_t k = 0; k < fields.size(); ++k) key.push_back(ExtractListItem(address, int(k) + 1));
    if (table_->FindKeyText(key)) return d.FieldByName(fieldName).AsString();
    return {};
  }
  const int n = ItemCount(AdressField);
  std::vector<Field*> keys;
  for (int k = 1; k <= n; ++k) keys.push_back(&d.FieldByName(ExtractListItem(AdressField, k)));
  const int count = d.RecordCount();
  if (count == 0) return {};
  // Searches in a circle from the current row, so further columns of the row read last are found
  // at the first test. With 5 rows and the cursor on 4 the order is 4, 5, 1, 2, 3, and count ends
  // it after one round.
  if (d.Eof()) d.First();
  for (int i = 0; i < count; ++i) {
    bool equal = true;
    for (int k = 1; k <= n && equal; ++k)
      equal = keys[size_t(k - 1)]->AsString() == ExtractListItem(address, k);
    if (equal) return d.FieldByName(fieldName).AsString();
    d.Next();
    if (d.Eof()) d.First();
  }
  return {};
}

// --- TDatabaseMel_DrevClass -----------------------------------------------------------

SULKA_DEFINE_CLASS(TDatabaseMel_DrevClass, "E_dclass") {
  b.String<&TDatabaseMel_DrevClass::GetDR_ZKR>("DR_ZKR");
  b.String<&TDatabaseMel_DrevClass::GetLT_SLT>("LT_SLT");
}

std::string TDatabaseMel_DrevClass::GetDR_ZKR() const {
  // Answers for the row the cursor stands on; while the source is closed the text is empty.
  Dataset* d = GetDataset();
  if (!d) return {};
  std::string text = d->FieldByName("Mel_DR1").AsString();
  for (int i = 2; i <= 10; ++i) {
    const std::string column = d->FieldByName("Mel_DR" + std::to_string(i)).AsString();
    // "SM", a blank column and "BK" make "SM&BK". Trimming only decides whether the column is
    // taken; its text is added untrimmed.
    if (!TrimSpaces(column).empty()) text += "&" + column;
  }
  return text;
}

std::string TDatabaseMel_DrevClass::GetLT_SLT() const {
  Dataset* d = GetDataset();
  if (!d) return {};
  std::string text = TrimSpaces(d->FieldByName("LT").AsString());
  // An empty text has no last character, and size() - 1 would wrap round. A letter such as "č" is
  // the bytes C4 8D: the loop steps back from 8D, a continuation byte, to C4, so both go.
  if (!text.empty()) {
    // The last character is a character, not a byte.
    size_t cut = text.size() - 1;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    text.resize(cut);
  }
  // The cut may leave blanks at the end, which would turn into a closing "&".
  text = TrimSpaces(text);
  std::string out;
  for (char c : text) {
    if (c == ' ') {
      // A run of blanks gives one "&": "1K  2K," loses its last character above and becomes
      // "1K&2K".
      if (out.empty() || out.back() != '&') out += '&';
    } else {
      out += c;
    }
  }
  return out;
}

void RegisterDatabaseClassModule() {
  RegisterElementClass(TDatabaseClass::StaticClass());
  RegisterElementClass(TVirtualElement::StaticClass());
  RegisterElementClass(TDatabaseMel_DrevClass::StaticClass());
}

}  // namespace sulka
