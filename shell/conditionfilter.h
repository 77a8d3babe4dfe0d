#pragma once
// The condition filter: a grid whose columns are property names and whose
// rows are alternatives (the cells of a row must all match, any row may).
// On OK the grid becomes a condition text, a filtered layer is built from
// the layer description with that condition and put into the input
// container. The grid, the window's bounds and the column widths are kept
// between runs in "ConditionFilter.fnr" beside the program.
//
// The condition language has no escape for a quote, so a cell holding one
// is refused, as is a column name that is no property name: either leaves
// the condition, the data and the state file as they were.

#include <cstdint>
#include <string>
#include <vector>

#include "core/tools/tool.h"

namespace sulka {

class TOwnerEntity;
class IForm;

// The condition option of a grid: "@CONDITION=" and, per row, the
// columns' equalities joined by AND, the rows joined by OR. A cell that is
// a whole decimal number is written as it is, any other between single
// quotes. Rows must be complete and hold no quote.
std::string BuildFilterCondition(const std::vector<std::string>& columns,
                                 const std::vector<std::vector<std::string>>& rows);
// Whether the text is a whole decimal number ("-5", "12").
bool IsWholeDecimal(std::string_view text);
// Whether the name can be a published property's name.
bool IsPropertyName(std::string_view name);

class TConditionFilterDialog : public TTool {
  SULKA_CLASS(TConditionFilterDialog, TTool)
 public:
  TConditionFilterDialog() = default;
  explicit TConditionFilterDialog(RawInit r) : TTool(r) {}

  TElement* GetData() const { return data_.get(); }
  void SetData(TElement* e);
  int32_t DataIndex = 0;
  std::string DataDirectory;
  std::string LayerDescription;
  std::string Condition;
  std::string FilterProperties;
  std::string FileName;

  void DoIt() override;

  // The state file; tests point it elsewhere.
  static std::string StateFile();
  static void SetStateFileForTests(const std::string& path);
  // The held state: the grid's columns and stored rows; nil before a run.
  TOwnerEntity* State() const { return state_.get(); }
  // The column names of FilterProperties, blanks trimmed, in order.
  std::vector<std::string> Columns() const;

 private:
  TOwnerEntity* FreshState();
  void SetState(TOwnerEntity* state);
  void LoadState();
  void FillForm(IForm* form);
  // The grid's complete rows; false (and the user told) when one holds a
  // quote.
  bool ReadGrid(IForm* form, std::vector<std::vector<std::string>>& rows);
  TOwnerEntity* StateFromGrid(IForm* form, const std::vector<std::vector<std::string>>& rows);
  void SaveState();
  void BuildData();
  void PlaceData();

  ElementRef<TElement> data_;
  ElementRef<TOwnerEntity> state_;
};

void RegisterConditionFilterModule();

}  // namespace sulka
