#include "tables/field.h"

#include <cmath>

#include <fmt/format.h>

#include "core/base/strutil.h"
#include "tables/dataset.h"
#include "tables/errors.h"
#include "tables/store.h"

namespace sulka {

const FieldDef& Field::Def() const { return owner_->Fields()[size_t(index_)]; }
const std::string& Field::FieldName() const { return Def().Name; }
FieldType Field::DataType() const { return Def().Type; }
int Field::Size() const { return Def().Size; }

bool Field::IsNull() const { return sulka::IsNull(Value()); }
const TableValue& Field::Value() const { return owner_->CurrentValue(index_); }

std::string Field::AsString() const { return ValueToText(Value()); }

int64_t Field::AsInteger() const {
  const TableValue& v = Value();
  if (auto* i = std::get_if<int64_t>(&v)) return *i;
  if (auto* f = std::get_if<double>(&v)) return RoundHalfEven(*f);
  if (auto* b = std::get_if<bool>(&v)) return *b;
  if (auto* d = std::get_if<TableDate>(&v)) return d->ToSerial();
  if (auto* s = std::get_if<TableText>(&v)) {
    FieldDef def{FieldName(), FieldType::Integer};
    const TableValue n = TextToFieldValue(def, *s, owner_->DisplayName());
    if (auto* i = std::get_if<int64_t>(&n)) return *i;
  }
  return 0;
}

double Field::AsFloat() const {
  const TableValue& v = Value();
  if (auto* f = std::get_if<double>(&v)) return *f;
  if (auto* i = std::get_if<int64_t>(&v)) return double(*i);
  if (auto* b = std::get_if<bool>(&v)) return *b;
  if (auto* d = std::get_if<TableDate>(&v)) return d->ToSerial();
  if (auto* t = std::get_if<TableDateTime>(&v)) return t->Value;
  if (auto* s = std::get_if<TableText>(&v)) {
    FieldDef def{FieldName(), FieldType::Float};
    const TableValue n = TextToFieldValue(def, *s, owner_->DisplayName());
    if (auto* f = std::get_if<double>(&n)) return *f;
  }
  return 0;
}

bool Field::AsBoolean() const {
  const TableValue& v = Value();
  if (auto* b = std::get_if<bool>(&v)) return *b;
  if (auto* i = std::get_if<int64_t>(&v)) return *i != 0;
  if (auto* f = std::get_if<double>(&v)) return *f != 0;
  if (auto* s = std::get_if<TableText>(&v)) {
    FieldDef def{FieldName(), FieldType::Boolean};
    const TableValue n = TextToFieldValue(def, *s, owner_->DisplayName());
    if (auto* b = std::get_if<bool>(&n)) return *b;
  }
  return false;
}

TableDate Field::AsDate() const {
  const TableValue& v = Value();
  if (auto* d = std::get_if<TableDate>(&v)) return *d;
  if (auto* t = std::get_if<TableDateTime>(&v)) return TableDate::FromSerial(int32_t(std::floor(t->Value)));
  if (auto* s = std::get_if<TableText>(&v)) {
    FieldDef def{FieldName(), FieldType::Date};
    const TableValue n = TextToFieldValue(def, *s, owner_->DisplayName());
    if (auto* d = std::get_if<TableDate>(&n)) return *d;
  }
  return {};
}

void Field::SetValue(const TableValue& value) { owner_->SetCurrentValue(index_, value); }
void Field::SetAsString(std::string_view text) { owner_->SetCurrentValue(index_, std::string(text)); }
void Field::SetAsInteger(int64_t value) { owner_->SetCurrentValue(index_, value); }
void Field::SetAsFloat(double value) { owner_->SetCurrentValue(index_, value); }
void Field::SetAsBoolean(bool value) { owner_->SetCurrentValue(index_, value); }
void Field::SetAsDate(TableDate value) { owner_->SetCurrentValue(index_, value); }
void Field::Clear() { owner_->SetCurrentValue(index_, TableValue{}); }

}  // namespace sulka
