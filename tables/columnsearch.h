#pragma once
// A search of one column of a dataset row by row for a text: the whole
// text, compared exactly or without regard to letter case (Czech letters
// included). Bound controls are not refreshed while it moves.
//
// Find: after a successful search the dataset stands on the found row
// (or, with ToBack, where it stood before); after a failed one where the
// search began. CountEqual leaves the dataset on its row.

#include <cstdint>
#include <string>
#include <string_view>

namespace sulka {

class Dataset;

enum class TFindStyle : uint8_t { FromCurrent = 0, FromTop = 1, FromNext = 2 };

class SequentialFind {
 public:
  Dataset* DataSource = nullptr;  // not owned
  std::string DataField;
  TFindStyle FindStyle = TFindStyle::FromCurrent;
  bool ToBack = false;

  // False without a dataset, without a field name or when the dataset has
  // no such field.
  bool Find(std::string_view text, bool exact);
  // Rows whose field text equals the text exactly (letter case counts).
  int CountEqual(std::string_view text);
};

}  // namespace sulka
