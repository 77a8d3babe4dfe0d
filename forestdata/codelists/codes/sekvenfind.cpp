/*
 * Makes the column search available to scripts as an element whose properties are set first and
 * whose result is then read. Reading Find or CountEqual builds a fresh SequentialFind from the
 * current fields, so this element keeps no search state of its own. The dataset is chosen at that
 * moment by Target(), which may have to open the source first.
 */
#include "forestdata/codelists/codes/sekvenfind.h"

#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "forestdata/codelists/codes/databaseclass.h"

namespace sulka {

const EnumType& FindStyleEnum() {
  static const EnumType t{"TFindStyle", {"FromCurrent", "FromTop", "FromNext"}};
  return t;
}

SULKA_DEFINE_CLASS(TKSekvenFind, "Kfindtab") {
  b.Object<TDatabaseClass, &TKSekvenFind::GetDataSource, &TKSekvenFind::SetDataSource>("DataSource");
  b.String<&TKSekvenFind::DataField, &TKSekvenFind::DataField>("DataField");
  b.Enum<&TKSekvenFind::GetFindStyleOrd, &TKSekvenFind::SetFindStyleOrd>("FindStyle", FindStyleEnum());
  b.Boolean<&TKSekvenFind::ToBack, &TKSekvenFind::ToBack>("ToBack");
  b.String<&TKSekvenFind::Text, &TKSekvenFind::Text>("Text");
  b.Boolean<&TKSekvenFind::Exact, &TKSekvenFind::Exact>("Exact");
  b.Boolean<&TKSekvenFind::GetFind>("Find");
  b.Integer<&TKSekvenFind::GetCountEqual>("CountEqual");
}

// Setting either kind of source clears the other, so at most one is held and the last one set
// wins.
void TKSekvenFind::SetDataset(Dataset* d) {
  dataset_ = d;
  source_ = nullptr;
}

void TKSekvenFind::SetDataSource(TDatabaseClass* c) {
  source_ = c;
  dataset_ = nullptr;
}

// Ordinals outside 0 to 2 are ignored: writing 3 leaves the earlier style in place.
void TKSekvenFind::SetFindStyleOrd(int32_t v) {
  if (v >= 0 && v <= static_cast<int32_t>(TFindStyle::FromNext)) FindStyle = static_cast<TFindStyle>(v);
}

Dataset* TKSekvenFind::Target() {
  if (dataset_) return dataset_;
  TDatabaseClass* c = source_.get();
  return c && c->OpenSource() ? c->GetDataset() : nullptr;
}

bool TKSekvenFind::Find(std::string_view text, bool exact) {
  SequentialFind find;
  find.DataSource = Target();
  find.DataField = DataField;
  find.FindStyle = FindStyle;
  find.ToBack = ToBack;
  return find.Find(text, exact);
}

// FindStyle and ToBack are not handed over, so their settings here have no influence on the count.
int TKSekvenFind::CountEqual(std::string_view text) {
  SequentialFind find;
  find.DataSource = Target();
  find.DataField = DataField;
  return find.CountEqual(text);
}

void RegisterSekvenFindModule() { RegisterElementClass(TKSekvenFind::StaticClass()); }

}  // namespace sulka
