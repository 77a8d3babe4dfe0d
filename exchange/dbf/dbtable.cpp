#include "exchange/dbf/dbtable.h"

#include <exception>

#include <fmt/format.h>

#include "core/base/fileio.h"
#include "core/base/numtext.h"
#include "core/base/paths.h"
#include "core/base/strutil.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/valueelements.h"
#include "tables/dbase/dbffile.h"
#include "platform/ui.h"

namespace sulka {

namespace {
constexpr const char* kUnit = "T_DBTable";

enum class FieldKind { Integer, Boolean, Float, Text };

FieldKind KindOf(const DbfField& f) {
  if (f.Type == 'L') return FieldKind::Boolean;
  if (f.Type == 'N' || f.Type == 'F') return (f.Decimals == 0 && f.Width <= 9) ? FieldKind::Integer : FieldKind::Float;
  return FieldKind::Text;
}

DbfTextEncoding EncodingBeside(const std::string& path) {
  DbfTextEncoding e;
  const size_t sep = path.find_last_of("\\/");
  const size_t dot = path.rfind('.');
  const std::string base = (dot != std::string::npos && (sep == std::string::npos || dot > sep)) ? path.substr(0, dot) : path;
  std::string cpg;
  if (ReadRegularFile(ResolvePath(base + ".cpg"), cpg, kMaxSideFileBytes) && ParseCodePageName(cpg, e)) return e;
  return DbfTextEncoding{};
}
}  // namespace

SULKA_DEFINE_CLASS(TDBFieldsCollection, kUnit) {}

SULKA_DEFINE_CLASS(TDBTableElement, kUnit) {
  using C = TDBTableElement;
  b.Object<TDBFieldsCollection, &C::GetFields>("Fields").Never();
  b.Boolean<&C::GetActive, &C::SetActive>("Active").Never();
  b.Boolean<&C::GetEOF>("EOF").Never();
  b.Integer<&C::GetRecordCount>("RecordCount").Never();
  b.Integer<&C::GetRecNo, &C::SetRecNo>("RecNo").Never();
  b.Boolean<nullptr, &C::SetNext>("Next").Never();
  b.Boolean<&C::GetEdit, &C::SetEdit>("Edit").Never();
  b.Boolean<nullptr, &C::SetAppend>("Append").Never();
  b.Boolean<&C::GetEmptyTable, &C::SetEmptyTable>("EmptyTable").Never();
  b.Boolean<nullptr, &C::SetStoreFields>("StoreFields").Never();
  b.Boolean<nullptr, &C::SetPost>("Post").Never();
}

TDBTableElement::TDBTableElement() = default;
TDBTableElement::TDBTableElement(RawInit r) : TFileBasedEntity(r) {}
TDBTableElement::~TDBTableElement() = default;

void TDBTableElement::SetFileName(std::string_view name) {
  TFileBasedEntity::SetFileName(name);
  if (Error == 0) {
    const size_t sep = name.find_last_of("\\/:");
    SetName(sep == std::string_view::npos ? name : name.substr(sep + 1));
  }
}

TDBFieldsCollection* TDBTableElement::GetFields() {
  if (!fields_) {
    auto* f = new TDBFieldsCollection();
    SetNextElement(f);
    fields_ = f;
  }
  return fields_.get();
}

bool TDBTableElement::GetActive() const { return table_ != nullptr; }

void TDBTableElement::SetActive(bool on) {
  if (!on) {
    table_.reset();
    recNo_ = 0;
    edit_ = false;
    return;
  }
  Error = 0;
  GetFields()->FreeAll();
  table_.reset();
  const std::string path = ResolvePath(fileName_);
  auto table = std::make_unique<DbfTable>();
  table->SetTextEncoding(EncodingBeside(path));
  std::string error;
  if (fileName_.empty() || !table->Load(path, error)) {
    Report("DB: " + (error.empty() ? "tabulka bez jména souboru" : error));
    Error = kNotOpened;
    return;
  }
  table_ = std::move(table);
  recNo_ = 1;
  SkipDeleted();
  FillFields(true);
}

bool TDBTableElement::GetEOF() const { return !table_ || recNo_ > table_->RecordCount(); }

int32_t TDBTableElement::GetRecordCount() const {
  if (!table_) return 0;
  int32_t n = 0;
  for (int i = 1; i <= table_->RecordCount(); ++i)
    if (!table_->IsDeleted(i)) ++n;
  return n;
}

void TDBTableElement::SetRecNo(int32_t rec) {
  if (table_ && rec >= 1 && rec <= table_->RecordCount() + 1) recNo_ = rec;
}

void TDBTableElement::SkipDeleted() {
  while (table_ && recNo_ <= table_->RecordCount() && table_->IsDeleted(recNo_)) ++recNo_;
}

void TDBTableElement::SetNext(bool next) {
  if (!table_) return;
  if (next && recNo_ <= table_->RecordCount()) {
    ++recNo_;
    SkipDeleted();
  }
  FillFields(false);
}

void TDBTableElement::SetEdit(bool on) {
  if (on && table_) edit_ = true;
}

void TDBTableElement::SetAppend(bool on) {
  if (!on || !table_) return;
  recNo_ = table_->AppendRecord();
  edit_ = true;
  FillFields(false);
}

bool TDBTableElement::GetEmptyTable() const { return GetRecordCount() == 0; }

void TDBTableElement::SetEmptyTable(bool) {
  if (!table_) return;
  auto empty = std::make_unique<DbfTable>();
  empty->SetTextEncoding(table_->TextEncoding());
  empty->SetFields(table_->Fields());
  empty->Save(ResolvePath(fileName_));
  table_ = std::move(empty);
  recNo_ = 1;
  FillFields(false);
}

void TDBTableElement::SetStoreFields(bool) {
  if (!table_ || recNo_ < 1 || recNo_ > table_->RecordCount()) return;
  TDBFieldsCollection* fields = GetFields();
  const auto& defs = table_->Fields();
  for (size_t i = 0; i < defs.size() && int(i) < fields->GetCount(); ++i) {
    auto* v = fields->GetElement(int(i))->As<TTypeElement>();
    if (!v) continue;
    std::string text;
    switch (KindOf(defs[i])) {
      case FieldKind::Integer: text = std::to_string(v->GetAsInteger()); break;
      case FieldKind::Boolean: text = v->GetAsBoolean() ? "T" : "F"; break;
      case FieldKind::Float: text = fmt::format("{}", v->GetAsFloat()); break;
      case FieldKind::Text: text = v->GetAsString(); break;
    }
    table_->SetText(recNo_, int(i), text);
  }
}

void TDBTableElement::SetPost(bool) {
  if (!table_) return;
  table_->Save(ResolvePath(fileName_));
  edit_ = false;
}

void TDBTableElement::FillFields(bool create) {
  TDBFieldsCollection* fields = GetFields();
  if (!table_) return;
  const auto& defs = table_->Fields();
  const bool inside = recNo_ >= 1 && recNo_ <= table_->RecordCount();
  for (size_t i = 0; i < defs.size(); ++i) {
    const std::string text = inside ? table_->GetText(recNo_, int(i)) : std::string();
    const FieldKind kind = KindOf(defs[i]);
    if (create) {
      TElement* e = nullptr;
      switch (kind) {
        case FieldKind::Integer: e = TIntegerElement::CreateNamed(defs[i].Name, 0); break;
        case FieldKind::Boolean: e = TBooleanElement::CreateNamed(defs[i].Name, false); break;
        case FieldKind::Float: e = TFloatElement::CreateNamed(defs[i].Name, 0); break;
        case FieldKind::Text: e = TStringElement::CreateNamed(defs[i].Name, ""); break;
      }
      fields->SetNextElement(e);
    }
    if (int(i) >= fields->GetCount()) break;
    auto* v = fields->GetElement(int(i))->As<TTypeElement>();
    if (!v) continue;
    switch (kind) {
      case FieldKind::Integer: {
        int32_t n = 0;
        v->SetAsInteger(TryStrToInt(text, n) ? n : 0);
        break;
      }
      case FieldKind::Boolean:
        v->SetAsBoolean(!text.empty() && (text[0] == 'T' || text[0] == 't' || text[0] == 'Y' || text[0] == 'y'));
        break;
      case FieldKind::Float: {
        double d = 0;
        v->SetAsFloat(TextToFloat(text, d, '.') ? d : 0);
        break;
      }
      case FieldKind::Text: v->SetAsString(text); break;
    }
  }
}

void RegisterDBTableClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(TDBFieldsCollection::StaticClass());
  RegisterElementClass(TDBTableElement::StaticClass());
}

}  // namespace sulka
