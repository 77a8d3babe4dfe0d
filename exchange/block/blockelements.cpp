/*
 * Joins map elements to the rows of dBase attribute tables in a block's folder. An element builds
 * its table name from its letter and its main element's Druh, reaches the table object through its
 * object register, and finds its row by number through an index that is checked and, when stale,
 * rebuilt in memory. The elements of one register share that table and its current record, so a
 * field read must follow a successful GotoDBRecord of the same element. Transfer scripts, lists of
 * source and target names, steer the copying of fields and properties. Lengths, areas and texts
 * are passed through to the element's geometry.
 */
#include "exchange/block/blockelements.h"

#include <cmath>
#include <filesystem>

#include <fmt/format.h>

#include "core/base/fileio.h"
#include "core/base/numtext.h"
#include "core/base/paths.h"
#include "core/base/strutil.h"
#include "core/base/text.h"
#include "core/elements/attributes.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/message.h"
#include "core/files/objectloader.h"
#include "exchange/dbf/dbfcreate.h"
#include "tables/dbase/dbffile.h"
#include "geometry/coordinate.h"
#include "geometry/geometryclasses.h"

namespace sulka {

namespace {
const char* const kUnit = "C_MavelElements";

const EnumType& CodePageType() {
  static const EnumType t{"TCodePage", {"cpIBM", "cpLatin2", "cpKamenickych", "cpWindows"}};
  return t;
}
const EnumType& TextAtribType() {
  static const EnumType t{"TTextAtribItem", {"ZrusenT", "OkT", "txtZmena", "T30"}};
  return t;
}

// Swaps the extension for .IND, so "blok/P0012.DBF" gives "blok/P0012.IND". A dot before the last
// slash belongs to a folder, so "a.b/P0012" only gets .IND appended.
std::string IndexNameOf(const std::string& table) {
  const size_t slash = table.find_last_of("/\\");
  const size_t dot = table.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return table + ".IND";
  return table.substr(0, dot) + ".IND";
}

}  // namespace

// ---------------------------------------------------------------------------
// Class records

SULKA_DEFINE_CLASS(TSourTarNames, kUnit) {}
SULKA_DEFINE_CLASS(TMovedItemContainer, kUnit) {
  b.String<&TMovedItemContainer::GetFileName, &TMovedItemContainer::SetFileName>("FileName");
}

SULKA_DEFINE_CLASS(TMavelDBFTable, kUnit) {
  using C = TMavelDBFTable;
  b.String<&C::GetCreateFileName, &C::SetCreateFileName>("CreateFileName");
  b.String<nullptr, &C::SetTransferScript>("TransferScript").Never();
  b.String<&C::GetShortTableName>("ShortTableName").Never();
  b.Integer<nullptr, &C::SetCislo>("Cislo").Never();
}

SULKA_DEFINE_CLASS(TMaveLElement, kUnit) {
  using C = TMaveLElement;
  b.Integer<&C::Cislo, &C::Cislo>("Cislo");
  b.Integer<&C::Druh, &C::Druh>("Druh", OrdType::SWord);
  b.Integer<&C::Barva, &C::Barva>("Barva", OrdType::SWord);
  b.Integer<&C::Znacka, &C::Znacka>("Znacka", OrdType::SWord);
  b.Boolean<&C::Vyber, &C::Vyber>("Vyber");
  b.Integer<&C::Presnost, &C::Presnost>("Presnost", OrdType::UByte);
  b.Integer<&C::Symbol, &C::Symbol>("Symbol", OrdType::SWord);
  b.Boolean<&C::IsDoneMark, &C::IsDoneMark>("IsDone");
  b.Char<&C::GetPhysicalObjectType>("PhysicalObjectType").Never();
  b.Char<&C::GetObjectType>("ObjectType").Never();
  // Worked out on each request from the block name, the letter and the main element, hence Never:
  // a stored copy could go stale.
  b.String<&C::GetDBFName>("DBFName").Never();
  b.Object<TMaveLElement, &C::GetSourceMavelElement>("SourceMavelElement").Never();
  b.Object<TDatasetElement, &C::GetDBFTable>("DBFTable").Never();
}
SULKA_DEFINE_CLASS(TMavelPointElement, kUnit) {}
SULKA_DEFINE_CLASS(TMavelExportPointElement, kUnit) {
  using C = TMavelExportPointElement;
  b.Object<TElement, &C::GetExportProperties, &C::SetExportProperties>("ExportProperties").Never();
}
SULKA_DEFINE_CLASS(TMavelLineElement, kUnit) {
  using C = TMavelLineElement;
  b.Integer<&C::LeftArea, &C::LeftArea>("LeftArea");
  b.Integer<&C::RightArea, &C::RightArea>("RightArea");
  b.Float<&C::GetDelka>("Delka").Never();
}
SULKA_DEFINE_CLASS(TMavelAreaElement, kUnit) {
  using C = TMavelAreaElement;
  b.Integer<&C::LineNo, &C::LineNo>("LineNo");
  b.Integer<&C::PaterNo, &C::PaterNo>("PaterNo");
  b.Boolean<&C::HasChildren, &C::HasChildren>("HasChildren");
  b.Float<&C::GetHektars>("Hektars").Never();
  b.Float<&C::GetFixedArea, &C::SetFixedArea>("FixedArea").Never();
  b.Integer<&C::GetFixedAreaIndex, &C::SetFixedAreaIndex>("FixedAreaIndex", OrdType::UByte).Never();
}
SULKA_DEFINE_CLASS(TMavelExportAreaElement, kUnit) {
  using C = TMavelExportAreaElement;
  b.Object<TElement, &C::GetExportProperties, &C::SetExportProperties>("ExportProperties").Never();
}
SULKA_DEFINE_CLASS(TMavelTextElement, kUnit) {
  using C = TMavelTextElement;
  b.Enum<&C::CodePage, &C::CodePage>("CodePage", CodePageType());
  // Stored only when the text has its anchor: read, one is made as a child,
  // after an object file has listed the children.
  b.Object<TCoordinate, &C::GetStartPoint, &C::SetStartPoint>("StartPoint").StoredIf([](const TElement& e) {
    // Looks at start_ itself, because GetStartPoint would create the missing anchor and so answer
    // yes for a text without one.
    return static_cast<const C&>(e).start_.get() != nullptr;
  });
  b.Integer<&C::MavelFont, &C::MavelFont>("MavelFont", OrdType::UByte);
  b.Float<&C::Height, &C::Height>("Height");
  b.Float<&C::WidthCoef, &C::WidthCoef>("WidthCoef");
  b.Float<&C::Direction, &C::Direction>("Direction");
  b.Float<&C::Slope, &C::Slope>("Slope");
  b.Float<&C::Distance, &C::Distance>("Distance");
  b.SetOf<&C::TextAtrib, &C::TextAtrib>("TextAtrib", TextAtribType());
  b.Integer<&C::TextMode, &C::TextMode>("TextMode", OrdType::UByte);
  b.String<&C::GetText, &C::SetText>("Text");
}
SULKA_DEFINE_CLASS(TMavelBlockRegister, kUnit) {}
SULKA_DEFINE_CLASS(TMavelObjectRegister, kUnit) {}
SULKA_DEFINE_CLASS(TMavelObjectOwner, kUnit) {}

// Class numbers follow the order of registration, so keep these calls in order and add new ones at
// the end.
void RegisterBlockElementClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(TMaveLElement::StaticClass());
  RegisterElementClass(TMavelPointElement::StaticClass());
  RegisterElementClass(TMavelExportPointElement::StaticClass());
  RegisterElementClass(TMavelLineElement::StaticClass());
  RegisterElementClass(TMavelAreaElement::StaticClass());
  RegisterElementClass(TMavelExportAreaElement::StaticClass());
  RegisterElementClass(TMavelTextElement::StaticClass());
  RegisterElementClass(TMavelBlockRegister::StaticClass());
  RegisterElementClass(TMavelObjectRegister::StaticClass());
  RegisterElementClass(TMavelObjectOwner::StaticClass());
}

// The kind is padded to four digits: letter 'P' and kind 12 give "P0012.DBF". A kind above 9999
// takes as many digits as it needs.
std::string AttributeTableName(char letter, int kind) { return fmt::format("{}{:04d}.DBF", letter, kind); }

// ---------------------------------------------------------------------------
// Transfer scripts

void TMovedItemContainer::SetFileName(const std::string& name) {
  // The old pairs go first, and the new name is kept even when the file cannot be read; the
  // container is then empty.
  FreeAll();
  fileName_ = name;
  std::string text;
  if (!ReadFileBytes(ResolvePath(name), text)) return;
  for (const std::string& raw : SplitLines(Cp1250ToUtf8(text))) {
    const std::string line = TrimSpaces(raw);
    // The first blank or tab parts the two names: "nazev  jmeno" gives NAZEV and JMENO. A line of
    // one word has no target and is dropped.
    const size_t blank = line.find_first_of(" \t");
    if (blank == std::string::npos) continue;
    const std::string source = UpperCase(TrimSpaces(line.substr(0, blank)));
    std::string target = UpperCase(TrimSpaces(line.substr(blank + 1)));
    if (target.size() > 255) target.resize(255);
    if (source.empty() || target.empty()) continue;
    auto* pair = new TSourTarNames();
    pair->Source = source;
    pair->Target = target;
    SetNextElement(pair);
  }
}

// An index out of range or a child of another class answers an empty string, which the copying
// loops take as a pair to skip.
std::string TMovedItemContainer::SourceName(int i) const {
  const auto* p = i >= 0 && i < GetCount() ? GetElement(i)->As<TSourTarNames>() : nullptr;
  return p ? p->Source : std::string();
}

std::string TMovedItemContainer::TargetName(int i) const {
  const auto* p = i >= 0 && i < GetCount() ? GetElement(i)->As<TSourTarNames>() : nullptr;
  return p ? p->Target : std::string();
}

// ---------------------------------------------------------------------------
// TMavelDBFTable

void TMavelDBFTable::Destroying() {
  // The script is not added to the children, so the inherited teardown would not free it.
  if (TMovedItemContainer* s = script_.get()) s->Free();
  TDatasetElement::Destroying();
}

void TMavelDBFTable::SetTransferScript(const std::string& fileName) {
  // The name already loaded returns at once, so a script file edited meanwhile is not read again
  // under that name. With another name the old pairs are freed before the new file is checked,
  // even if that file does not exist.
  if (TMovedItemContainer* s = script_.get()) {
    if (s->GetFileName() == fileName) return;
    s->Free();
  }
  if (!std::filesystem::is_regular_file(ResolvePath(fileName))) return;
  auto* s = new TMovedItemContainer();
  s->SetFileName(fileName);
  script_ = s;
}

// Answers true only when the value was taken. A field the table lacks is passed over in silence; a
// value the field refuses goes to leftOut as NAME = "value", so the caller can tell what was lost.
bool TMavelDBFTable::PutFieldText(std::string_view name, std::string_view value, std::vector<std::string>* leftOut) {
  if (!HasField(name)) return false;
  if (SetFieldText(name, value)) return true;
  if (leftOut) leftOut->push_back(fmt::format("{} = \"{}\"", name, value));
  return false;
}

// Copies from the source's current record into this table's current record. The caller positions
// both first and posts the result, as neither is done here.
void TMavelDBFTable::CopyFieldsFrom(TMavelDBFTable* source, std::vector<std::string>* leftOut) {
  if (!source || !Open() || !source->Open()) return;
  // A loaded script replaces the matching by equal names altogether: even one without pairs
  // returns here, so fields it does not list are not copied.
  if (TMovedItemContainer* s = script_.get()) {
    for (int i = 0; i < s->GetCount(); ++i) {
      const std::string from = s->SourceName(i);
      // A source starting with '*' names an element property and is left to CopyElementProperties;
      // a ';' turns the line off.
      if (from.empty() || from[0] == '*' || from[0] == ';') continue;
      if (source->HasField(from)) PutFieldText(s->TargetName(i), source->GetFieldText(from), leftOut);
    }
    return;
  }
  for (const DbfField& f : Table()->Fields()) {
    // CISLO is the number by which Locate finds the row; copying the source's would file this row
    // under another feature.
    if (SameTextAscii(f.Name, "CISLO") || !source->HasField(f.Name)) continue;
    PutFieldText(f.Name, source->GetFieldText(f.Name), leftOut);
  }
}

void TMavelDBFTable::CopyElementProperties(TElement* element, std::vector<std::string>* leftOut) {
  TMovedItemContainer* s = script_.get();
  if (!s || !element) return;
  for (int i = 0; i < s->GetCount(); ++i) {
    const std::string from = s->SourceName(i);
    // The line "*HEKTARS PLOCHA" writes the element's property HEKTARS to the field PLOCHA. A lone
    // '*' names no property, hence the test of the length.
    if (from.size() < 2 || from[0] != '*') continue;
    PutFieldText(s->TargetName(i), element->GetPropertyText(from.substr(1)), leftOut);
  }
}

void TMavelDBFTable::CopyDynamicProperties(TDynamicProperties* properties, std::vector<std::string>* leftOut) {
  if (!properties) return;
  // A child's name serves both as the property to read and as the field to write, so properties
  // without a field of that name drop out in PutFieldText.
  for (TElement* c : properties->Children()) {
    const std::string name = c ? c->GetName() : std::string();
    if (!name.empty()) PutFieldText(name, properties->GetPropertyText(name), leftOut);
  }
}

void TMavelDBFTable::Report(const std::string& text) {
  diagnostics_.Damaged(text);
}

// Strips the folder and what follows the first dot of the file name: "blok/P0012.DBF" gives
// "P0012", the prefix SplitFieldName compares with.
std::string TMavelDBFTable::GetShortTableName() const {
  std::string name = GetTableName();
  const size_t slash = name.find_last_of("/\\");
  if (slash != std::string::npos) name = name.substr(slash + 1);
  const size_t dot = name.find('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

// Takes "NAZEV" as well as "P0012.NAZEV". A prefix naming another table answers false, but field
// is filled even then, so test the answer before using it.
bool TMavelDBFTable::SplitFieldName(std::string_view name, std::string& field) const {
  const size_t dot = name.find('.');
  if (dot == std::string_view::npos) {
    field = std::string(name);
    return true;
  }
  field = std::string(name.substr(dot + 1));
  return SameTextUpper(name.substr(0, dot), GetShortTableName());
}

// Opens the table if need be; a table that cannot be opened answers the same as one without the
// field.
bool TMavelDBFTable::HasField(std::string_view name) {
  std::string field;
  if (!SplitFieldName(name, field) || !Open()) return false;
  return Table()->HasField(field);
}

// Reads the current record as it stands, without looking for any element's row.
std::string TMavelDBFTable::GetFieldText(std::string_view name) {
  std::string field;
  if (!SplitFieldName(name, field) || !Open()) return {};
  return Table()->GetText(GetRecNo(), Table()->FieldIndex(field));
}

// Changes the current record but does not post it; WriteThrough does both.
bool TMavelDBFTable::SetFieldText(std::string_view name, std::string_view value) {
  std::string field;
  if (!SplitFieldName(name, field) || !Open()) return false;
  return Table()->SetText(GetRecNo(), Table()->FieldIndex(field), value);
}

int32_t TMavelDBFTable::GetCisloValue() {
  int32_t v = 0;
  const std::string text = GetFieldText("CISLO");
  if (TryStrToInt(text, v)) return v;
  // Numeric fields may carry decimals ("12.00").
  const size_t dot = text.find('.');
  // Only zeros may follow the point: "12.00" gives 12, while "12.50" falls through to 0. An answer
  // of 0 can therefore also mean a text that is no whole number.
  if (dot != std::string::npos && text.find_first_not_of('0', dot + 1) == std::string::npos &&
      TryStrToInt(text.substr(0, dot), v))
    return v;
  return 0;
}

void TMavelDBFTable::CloseIndex() {
  indexOpen_ = false;
  index_.clear();
}

bool TMavelDBFTable::OpenTable(std::string_view name) {
  // Elements ask for the same table again and again. Returning here keeps its index and flags, so
  // a rebuild already done is not repeated for each of them.
  if (name == GetTableName() && !name.empty()) return Open();
  const std::string path = ResolvePath(name);
  if (!std::filesystem::is_regular_file(path)) {
    // Said once per table; the reading goes on without its attributes.
    if (!name.empty() && missingReported_.insert(std::string(name)).second)
      Report("Tabulka atributů " + std::string(name) + " neexistuje");
    // The table opened before stays current on this way out, which is why OpenAndLocate clears the
    // name itself.
    return false;
  }
  // The index and the flags belong to the table being left; with the old index Locate would look
  // up row numbers of another file.
  CloseIndex();
  indexRebuilt_ = false;
  reportsOff_ = false;
  SetReadOnly(true);
  SetTableName(name);
  if (Open()) return true;
  Report(GetLastMessage());
  return false;
}

bool TMavelDBFTable::OpenAndLocate(std::string_view name, int32_t number) {
  if (!OpenTable(name)) {
    // Without this the previous table would stay current, and a later field read could answer from
    // a row of another kind. A file that exists but does not open keeps its name.
    if (!std::filesystem::is_regular_file(ResolvePath(name))) SetTableName("");
    return false;
  }
  cislo_ = number;
  return Locate(number);
}

// Walks the rows, numbered from 1, and notes each live one under its CISLO: row 7 with CISLO 42
// puts 7 into entry 42. The walk moves the current record, so the caller must position the table
// again.
bool TMavelDBFTable::BuildIndex() {
  CloseIndex();
  const std::string indexName = IndexNameOf(ResolvePath(GetTableName()));
  ReaderRun run(diagnostics_, "Tabulka " + GetTableName() + " (index)");
  if (!Open()) return false;
  // Filled aside and taken over only when complete. As the old index is already closed, a table
  // that cannot be opened leaves none at all.
  std::string index;
  const int32_t count = GetRecordCount();
  for (int32_t r = 1; r <= count; ++r) {
    // A deleted row is no row: it must not take the number of a live one.
    if (Table()->IsDeleted(r)) continue;
    SetRecNo(r);
    const int32_t n = GetCisloValue();
    // A negative number cannot be an entry. The upper bound below keeps the index within the size
    // OpenIndex accepts for a file, four bytes for each number from 0 to kMaxIndexedNumber.
    if (n < 0) continue;
    if (n > kMaxIndexedNumber) {
      Report(fmt::format("Index {}: CISLO = {} je mimo rozsah, záznam {} není v indexu", indexName, n, r));
      continue;
    }
    SetIndexEntry(index, n, r);
  }
  index_ = std::move(index);
  indexOpen_ = true;
  // The index lives in memory only: reading a block never writes into the
  // block's folder, which is the user's source (and may be another
  // program's).
  return true;
}

// Prefers the index file beside the table and builds an index only when that file cannot be taken.
// What the file says is not checked here; Locate checks the row it names.
bool TMavelDBFTable::OpenIndex() {
  if (indexOpen_) return true;
  currentRecord_ = 0;
  const std::string indexName = IndexNameOf(ResolvePath(GetTableName()));
  std::error_code ec;
  // symlink_status does not follow a link, so a link under this name is no regular file and the
  // index is built from the table instead.
  const bool plain = std::filesystem::is_regular_file(std::filesystem::symlink_status(indexName, ec));
  const auto size = plain ? std::filesystem::file_size(indexName, ec) : 0;
  // An index larger than any table of ours can need is not taken as it stands,
  // nor one that is no plain file of the block's own.
  if (plain && !ec && size <= 4 * (uint64_t(kMaxIndexedNumber) + 1) && ReadFileBytes(indexName, index_)) {
    indexOpen_ = true;
    return true;
  }
  if (BuildIndex()) return true;
  Report("Index " + indexName + " je nepřístupný");
  return false;
}

// The index only proposes a row; the row's own CISLO must confirm it. On false the current record
// may stand at another feature's row, so callers must not read fields then.
bool TMavelDBFTable::Locate(int32_t number) {
  cislo_ = number;
  if (!OpenIndex()) return false;
  if (!Open()) return false;
  const int32_t count = GetRecordCount();
  const int32_t r = IndexEntry(index_, number);
  bool found = false;
  // An entry naming a deleted row (an index made before the row was
  // deleted, or by another program) is stale like one naming a wrong row.
  if (r >= 1 && r <= count && !Table()->IsDeleted(r)) {
    SetRecNo(r);
    found = GetCisloValue() == number;
  }
  if (found) {
    currentRecord_ = r;
    return true;
  }
  // The first miss in a table is put down to a stale index. Say entry 42 names row 7, which now
  // holds 43: the rebuild finds 42 in row 8 and the second pass succeeds. The flag is set before
  // the method calls itself, so a number that no row holds ends in the report below instead of
  // looping.
  if (!indexRebuilt_) {
    indexRebuilt_ = true;
    if (BuildIndex()) return Locate(number);
    return false;
  }
  if (!reportsOff_) {
    Report(fmt::format("Pro objekt č. {} nenalezen odpovídající záznam v ({})", number, GetTableName()));
    // A table lacking many rows would flood the protocol. Once kMaxReports messages are kept, this
    // one falls silent until OpenTable switches to another table.
    if (diagnostics_.Kept().size() >= kMaxReports) reportsOff_ = true;
  }
  return false;
}

bool TMavelDBFTable::CreateTable(std::string_view name) {
  Close();
  const std::string templ = createFileName_;
  // A missing template is no fault (the caller falls back on another); one
  // that is there but cannot be read is reported where it is read.
  std::error_code ec;
  if (templ.empty() || !std::filesystem::exists(ResolvePath(templ), ec)) return false;
  bool found = false;
  const std::string target(name);
  const size_t dot = templ.find_last_of('.');
  const std::string ext = dot == std::string::npos ? std::string() : templ.substr(dot);
  // The template's extension chooses the way: .DBF goes to CreateDBFFromDBF, the rest to
  // CreateDBFFromCRT. The flag set by the chosen function is the answer.
  if (ext == ".DBF")
    CreateDBFFromDBF(templ, target, found);
  else
    CreateDBFFromCRT(templ, target, found);
  return found;
}

bool TMavelDBFTable::WriteThrough(int32_t number, std::string_view field, std::string_view value) {
  if (!Locate(number)) return false;
  DbfTable* t = Table();
  const int32_t rec = GetRecNo();
  const int fi = t->FieldIndex(field);
  if (fi < 0) return false;
  // Fetched before the change, since a failed Post needs it to put the row in memory back.
  const std::string old = t->GetText(rec, fi);
  if (!t->SetText(rec, fi, value)) return false;
  // OpenTable sets tables read-only, so the mode is lifted for this one Post. It is restored
  // before the outcome is looked at, so a failed write leaves it as it was too.
  const bool wasReadOnly = GetReadOnly();
  SetReadOnly(false);
  const bool ok = Post();
  SetReadOnly(wasReadOnly);
  if (!ok) {
    t->SetText(rec, fi, old);  // the file keeps the old row; so does memory
    Report("Tabulku " + GetTableName() + " nelze zapsat: " + GetLastMessage());
  }
  return ok;
}

// ---------------------------------------------------------------------------
// TMaveLElement

char TMaveLElement::GetPhysicalObjectType() const {
  if (!GetGeometry()) return ' ';
  return GeometryLetter(this);
}

// Druh is the main element's, not this one's. In block "M1", letter 'P' and Druh 12 give the file
// P0012.DBF in M1. Without such a main element or a block the name is empty, for which OpenTable
// makes no report.
std::string TMaveLElement::GetDBFName() const {
  TElement* main = GetMainElement();
  auto* m = main ? main->As<TMaveLElement>() : nullptr;
  const std::string block = GetBlockName();
  if (!m || block.empty()) return {};
  return block + "\\" + AttributeTableName(GetObjectType(), m->Druh);
}

TDatasetElement* TMaveLElement::GetDBFTable() const {
  TObjectRegister* reg = GetObjectRegister();
  auto* m = reg ? reg->As<TMavelObjectRegister>() : nullptr;
  return m ? m->GetDBF() : nullptr;
}

TMavelDBFTable* TMaveLElement::Table() const {
  TDatasetElement* d = GetDBFTable();
  return d ? d->As<TMavelDBFTable>() : nullptr;
}

// Switches the register's shared table to this element's file but does not move to its row.
bool TMaveLElement::HasDBProperty(std::string_view name) const {
  TMavelDBFTable* t = Table();
  return t && t->OpenTable(GetDBFName()) && t->HasField(name);
}

bool TMaveLElement::GotoDBRecord() const {
  TMavelDBFTable* t = Table();
  return t && t->OpenAndLocate(GetDBFName(), GetOrigNo());
}

// Reads the table and row the register last stood at. Call GotoDBRecord first and read only on
// true, since another element of the register may have moved it.
std::string TMaveLElement::GetDBProperty(std::string_view name) const {
  TMavelDBFTable* t = Table();
  return t ? t->GetFieldText(name) : std::string();
}

bool TMaveLElement::SetDBProperty(std::string_view name, std::string_view value) {
  TMavelDBFTable* t = Table();
  std::string field;
  // WriteThrough looks up a bare field name, so a table prefix is cut off here. The table is not
  // switched here either: SetPropertyText does that beforehand through HasDBProperty.
  if (!t || !t->SplitFieldName(name, field)) return false;
  // By the register's number, as reads go: Cislo changes when the
  // project renumbers its features, and would hit another feature's row.
  return t->WriteThrough(GetOrigNo(), field, value);
}

void TMaveLElement::SetPropertyText(std::string_view name, std::string_view text) {
  // The element's own property wins over a table field of the same name.
  if (TPropertyGeometryElement::HasProperty(name)) {
    TPropertyGeometryElement::SetPropertyText(name, text);
    return;
  }
  // No row can be found for a negative number, as BuildIndex leaves such numbers out.
  if (GetOrigNo() < 0) return;
  try {
    if (HasDBProperty(name)) SetDBProperty(name, text);
  } catch (...) {
    // A register that cannot take the value keeps its record as it was; the
    // element has no field of its own to hold it instead.
  }
}

// --- the other element classes ---

TMaveLElement* TMavelExportPointElement::GetSourceMavelElement() const {
  TElement* e = GetExportProperties();
  return e ? e->As<TMaveLElement>() : nullptr;
}

std::string TMavelExportPointElement::GetPropertyText(std::string_view name) const {
  // An empty own value counts as missing, so the value of the export properties shows through; a
  // filled one hides it.
  std::string own = TMavelPointElement::GetPropertyText(name);
  if (own.empty())
    if (TElement* e = GetExportProperties()) return e->GetPropertyText(name);
  return own;
}

TMaveLElement* TMavelExportAreaElement::GetSourceMavelElement() const {
  TElement* e = GetExportProperties();
  return e ? e->As<TMaveLElement>() : nullptr;
}

std::string TMavelExportAreaElement::GetPropertyText(std::string_view name) const {
  std::string own = TMavelAreaElement::GetPropertyText(name);
  if (own.empty())
    if (TElement* e = GetExportProperties()) return e->GetPropertyText(name);
  return own;
}

double TMavelLineElement::GetDelka() const {
  const auto* g = GetGeometry() ? GetGeometry()->As<TPolyElement>() : nullptr;
  return g ? g->GetLength() : 0.0;
}

double TMavelAreaElement::GetHektars() const {
  const auto* g = GetGeometry() ? GetGeometry()->As<TAreaElement>() : nullptr;
  if (!g) return 0.0;
  const double a = g->GetArea();
  // A hectare is 10000 square metres, so an area of 25000 answers 2.5. An area that is not a
  // number answers 0.
  return std::isnan(a) ? 0.0 : a / 10000.0;
}

double TMavelAreaElement::GetFixedArea() const {
  const auto* g = GetGeometry() ? GetGeometry()->As<TAreaElement>() : nullptr;
  return g ? g->GetFixedArea() : 0.0;
}

// The value lives in the geometry: without an area geometry it is dropped in silence, so the
// geometry must be set first.
void TMavelAreaElement::SetFixedArea(double v) {
  if (auto* g = GetGeometry() ? GetGeometry()->As<TAreaElement>() : nullptr) g->SetFixedArea(v);
}

uint8_t TMavelAreaElement::GetFixedAreaIndex() const {
  const auto* g = GetGeometry() ? GetGeometry()->As<TAreaElement>() : nullptr;
  return g ? g->GetFixedAreaIndex() : 0;
}

void TMavelAreaElement::SetFixedAreaIndex(uint8_t v) {
  if (auto* g = GetGeometry() ? GetGeometry()->As<TAreaElement>() : nullptr) g->SetFixedAreaIndex(v);
}

// Makes the anchor at the first request, even through a const element, and adds it to the
// children; merely asking for it can thus change what is stored.
TCoordinate* TMavelTextElement::GetStartPoint() const {
  if (!start_.get()) {
    auto* c = new T2DCoordinate();
    start_ = c;
    const_cast<TMavelTextElement*>(this)->SetNextElement(c);
  }
  return start_.get();
}

void TMavelTextElement::SetStartPoint(TCoordinate* c) {
  TCoordinate* old = start_.get();
  // Setting the same anchor must return before the free below, which would otherwise destroy the
  // coordinate the text is to keep.
  if (old == c) return;
  if (old) FreeElement(old);
  start_ = c;
  // A text read from an object file gets its anchor among the children the
  // file lists for it; adding it here too would hold it twice.
  if (c && IndexOf(c) < 0 && !AssigningFromObjectFile()) SetNextElement(c);
}

void TMavelTextElement::Destroying() { TMaveLElement::Destroying(); }

std::string TMavelTextElement::GetText() const {
  const auto* t = GetGeometry() ? GetGeometry()->As<TTextElement>() : nullptr;
  return t ? t->Text : std::string();
}

// Without a text geometry the text is dropped, and GetText goes on answering an empty string.
void TMavelTextElement::SetText(const std::string& text) {
  if (auto* t = GetGeometry() ? GetGeometry()->As<TTextElement>() : nullptr) t->Text = text;
}

// ---------------------------------------------------------------------------
// Block registers

TObjectRegister* TMavelBlockRegister::GetObjectRegister(char letter) {
  // The letter itself is the register's name, so later requests find the same child. A mere lookup
  // adds a register when the letter is new.
  const std::string name(1, letter);
  if (TElement* e = FindElementByName(name))
    if (auto* r = e->As<TObjectRegister>()) return r;
  auto* r = new TMavelObjectRegister();
  r->SetName(name);
  SetNextElement(r);
  return r;
}

// One table object serves the whole register and is switched between the files of the kinds by
// OpenTable.
TDatasetElement* TMavelObjectRegister::GetDBF() {
  if (!dbf_.get()) {
    auto* t = new TMavelDBFTable();
    t->SetReadOnly(true);
    // Held apart from the children, whose indices are source numbers.
    dbf_ = t;
  }
  return dbf_.get();
}

void TMavelObjectRegister::Destroying() {
  // Being no child, the table has to be freed here.
  if (TMavelDBFTable* t = dbf_.get()) t->Free();
  TObjectRegister::Destroying();
}

TObjectOwner* TMavelObjectRegister::CreateOwner() { return new TMavelObjectOwner(); }

void TMavelObjectOwner::SetNextElement(TElement* e) {
  TObjectOwner::SetNextElement(e);
  // A stored name is kept. Otherwise the element added names its owner: letter 'P', Cislo 15 and
  // Druh 12 give "P15:12". The text is fixed at this moment and does not follow a later change of
  // Cislo by itself.
  if (IsNameStored()) return;
  if (auto* m = e ? e->As<TMaveLElement>() : nullptr)
    SetName(fmt::format("{}{}:{}", m->GetObjectType(), m->Cislo, m->Druh));
}

}  // namespace sulka
