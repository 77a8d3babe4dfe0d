#pragma once
// Interpret tables map an element to a text: a symbol name, a colour code,
// a label. The simple table looks the text of one property up in a list of
// values; the conditional table tries conditions of the condition language
// in order and answers the result of the first that holds. Both answer
// ElseValue when nothing matches, in Result.
//
// A line of a table is a condition (or a value), a comma and a result. It
// is split at its first comma outside a string constant, so a condition
// such as DREVINA = 'smrk, buk' keeps its comma; both parts lose their
// surrounding blanks.

#include <string>
#include <string_view>

#include "core/elements/element.h"
#include "core/elements/owned.h"
#include "core/tools/tool.h"
#include "core/walk/operator.h"

namespace sulka {

// One line of a conditional table, with its compiled condition.
class TITItem : public TOwnerElement {
  SULKA_CLASS(TITItem, TOwnerElement)
 public:
  TITItem() = default;

  // The line, which is also the item's name. Writing a line with a comma
  // compiles its condition (SyntaxExcept when it does not compile; the item
  // then stays as it was) and takes its result; a line without a comma
  // changes nothing.
  std::string GetText() const { return GetName(); }
  void SetText(const std::string& text);
  std::string Result;

  // Nil for an item that never got a line with a comma.
  TCondition* Condition() const { return condition_.get(); }

 protected:
  void Destroying() override;

 private:
  Owned<TCondition> condition_;
};

// Looks the input's PropertyName up among the values, ignoring case.
class TSimpleInterpretTable : public TResultTool {
  SULKA_CLASS(TSimpleInterpretTable, TResultTool)
 public:
  TSimpleInterpretTable() = default;

  std::string PropertyName;
  // "value,result" adds a string element named value holding result; a
  // text without a comma adds nothing.
  void SetNextItem(const std::string& text);
  std::string ElseValue;

  // Result: the result of the value the input's property text names, else
  // ElseValue; nothing changes without a PropertyName. Without an input the
  // empty text is looked up.
  void DoIt() override;
};

class TInterpretTable : public TResultTool {
  SULKA_CLASS(TInterpretTable, TResultTool)
 public:
  TInterpretTable() = default;

  // Appends an item for every line of the text file (code page 1250), in
  // file order; a missing file adds nothing. The name is not kept: reading
  // gives the empty text. A line that does not compile raises SyntaxExcept,
  // the items of the lines before it stay.
  std::string GetFileName() const { return {}; }
  void SetFileName(const std::string& name);
  // "condition,result" appends an item of that line.
  void SetNextItem(const std::string& text);
  std::string ElseValue;

  // Result: the result of the first item whose condition holds for the
  // input, else ElseValue. Items without a condition are passed over.
  void DoIt() override;
};

// Where the line divides: the first comma outside a string constant
// ('...'), or npos.
size_t TableLineComma(std::string_view line);

void RegisterInterpretTableModule();

}  // namespace sulka
