#pragma once
// The column search as an element scripts can create: a dataset (from C++,
// or the rows of a TDatabaseClass), the column, where the search starts and
// whether the dataset returns to its row. Scripts set Text and Exact and
// read Find or CountEqual.

#include <cstdint>
#include <string>
#include <string_view>

#include "core/elements/element.h"
#include "tables/columnsearch.h"

namespace sulka {

class Dataset;
class TDatabaseClass;

const EnumType& FindStyleEnum();

class TKSekvenFind : public TOwnerEntity {
  SULKA_CLASS(TKSekvenFind, TOwnerEntity)
 public:
  TKSekvenFind() = default;

  // The dataset searched (not owned); a class's dataset is the one it opens.
  void SetDataset(Dataset* d);
  TDatabaseClass* GetDataSource() const { return source_.get(); }
  void SetDataSource(TDatabaseClass* c);

  std::string DataField;
  TFindStyle FindStyle = TFindStyle::FromCurrent;
  bool ToBack = false;

  // Whether a row's DataField text equals the text (without exact, letter
  // case ignored). False without a dataset, column name or such a column.
  bool Find(std::string_view text, bool exact);
  // Rows whose DataField text equals the text exactly.
  int CountEqual(std::string_view text);

  // For scripts: the text and exactness the two read-only properties use.
  std::string Text;
  bool Exact = false;
  bool GetFind() { return Find(Text, Exact); }
  int32_t GetCountEqual() { return CountEqual(Text); }
  int32_t GetFindStyleOrd() const { return static_cast<int32_t>(FindStyle); }
  void SetFindStyleOrd(int32_t v);

 private:
  Dataset* Target();
  Dataset* dataset_ = nullptr;
  ElementRef<TDatabaseClass> source_;
};

void RegisterSekvenFindModule();

}  // namespace sulka
