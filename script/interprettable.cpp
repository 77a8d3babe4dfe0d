/*
 * Builds lookup tables out of text rows and evaluates them against an input element. Each row
 * becomes a child element of its table, so the order in which rows are added is the order in which
 * DoIt tries them. DoIt first puts ElseValue in Result and overwrites it at the first match, so
 * rows must be in place before it runs.
 */
#include "script/interprettable.h"
#include "core/elements/classbuilder.h"

#include "core/base/fileio.h"
#include "core/base/paths.h"
#include "core/base/strutil.h"
#include "core/base/text.h"
#include "core/elements/catalogue.h"
#include "core/elements/valueelements.h"
#include "script/condcompiler.h"

namespace sulka {

SULKA_DEFINE_CLASS(TITItem, "T_itable") {
  b.String<&TITItem::GetText, &TITItem::SetText>("Text");
  b.String<&TITItem::Result, &TITItem::Result>("Result");
}
SULKA_DEFINE_CLASS(TSimpleInterpretTable, "T_itable") {
  b.String<&TSimpleInterpretTable::PropertyName, &TSimpleInterpretTable::PropertyName>("PropertyName");
  // Writing this property appends a row instead of replacing one, so repeated writes build the
  // table. It has no getter.
  b.String<nullptr, &TSimpleInterpretTable::SetNextItem>("NextItem").Never();
  b.String<&TSimpleInterpretTable::ElseValue, &TSimpleInterpretTable::ElseValue>("ElseValue");
}
SULKA_DEFINE_CLASS(TInterpretTable, "T_itable") {
  b.String<&TInterpretTable::GetFileName, &TInterpretTable::SetFileName>("FileName").Never();
  b.String<nullptr, &TInterpretTable::SetNextItem>("NextItem").Never();
  b.String<&TInterpretTable::ElseValue, &TInterpretTable::ElseValue>("ElseValue");
}

void RegisterInterpretTableModule() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(TITItem::StaticClass());
  RegisterElementClass(TSimpleInterpretTable::StaticClass());
  RegisterElementClass(TInterpretTable::StaticClass());
}

// Each quote flips the state, so a doubled quote inside a constant leaves it unchanged. In "A =
// 'x,y',7" the comma at 6 is skipped and 9 is returned; an unclosed quote hides every comma after
// it.
size_t TableLineComma(std::string_view line) {
  bool quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '\'') quoted = !quoted;
    else if (line[i] == ',' && !quoted) return i;
  }
  return std::string_view::npos;
}

// ---------------------------------------------------------------------------
// TITItem

void TITItem::SetText(const std::string& text) {
  const size_t comma = TableLineComma(text);
  if (text.empty() || comma == std::string::npos) return;
  // Compiled into a local first: if this throws, the old condition, Result and name are all still
  // in place.
  Owned<TCondition> compiled = CompileCondition(TrimSpaces(std::string_view(text).substr(0, comma)));
  condition_ = std::move(compiled);
  Result = TrimSpaces(std::string_view(text).substr(comma + 1));
  // The whole untrimmed line becomes the name, which is what GetText reads back.
  SetName(text);
}

void TITItem::Destroying() {
  condition_.reset();
  TOwnerElement::Destroying();
}

// ---------------------------------------------------------------------------
// TSimpleInterpretTable

void TSimpleInterpretTable::SetNextItem(const std::string& text) {
  const size_t comma = text.find(',');
  if (comma == std::string::npos) return;
  const std::string_view line(text);
  SetNextElement(TStringElement::CreateNamed(TrimSpaces(line.substr(0, comma)), TrimSpaces(line.substr(comma + 1))));
}

void TSimpleInterpretTable::DoIt() {
  // Result keeps its earlier value on this path, since ElseValue is assigned only below.
  if (PropertyName.empty()) return;
  Result = ElseValue;
  const std::string value = GetInput() ? GetInput()->GetPropertyText(PropertyName) : std::string();
  for (TElement* child : Children()) {
    auto* item = child ? child->As<TStringElement>() : nullptr;
    // An item added for the empty value has no name of its own (an
    // element without one answers its class name).
    if (item && SameTextUpper(item->IsNameStored() ? item->GetName() : std::string(), value)) {
      // With duplicate values the earliest child wins.
      Result = item->GetAsString();
      return;
    }
  }
}

// ---------------------------------------------------------------------------
// TInterpretTable

void TInterpretTable::SetNextItem(const std::string& text) {
  // Owned holds the item until SetText has succeeded, so a throw neither leaks it nor appends it.
  // A line without a comma is still appended, as an item without a condition.
  Owned<TITItem> item = MakeOwned<TITItem>();
  item->SetText(text);
  SetNextElement(item.release());
}

void TInterpretTable::SetFileName(const std::string& name) {
  std::string bytes;
  if (name.empty() || !ReadFileBytes(ResolvePath(name), bytes)) return;
  // Rows go after those already present, so earlier ones keep precedence.
  for (const std::string& line : SplitLines(Cp1250ToUtf8(bytes))) SetNextItem(line);
}

void TInterpretTable::DoIt() {
  Result = ElseValue;
  TElement* input = GetInput();
  for (TElement* child : Children()) {
    auto* item = child ? child->As<TITItem>() : nullptr;
    TCondition* condition = item ? item->Condition() : nullptr;
    if (!condition) continue;
    // Every item has its own compiled condition, so the input is bound to each before it is
    // evaluated.
    condition->SetVariable(0, input);
    if (condition->Evaluate()) {
      Result = item->Result;
      return;
    }
  }
}

}  // namespace sulka
