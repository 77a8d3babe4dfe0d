/*
 * Tests properties of elements, either against a list of integers or by a compiled condition, and
 * runs such checks over a layer. TIntegerPropertyFilter only sets Result and LastValue;
 * TCheckPropsByFilter owns one as a child, hands it the tested element and turns a false Result
 * into a recorded error. TCheckPropsTool compiles its condition on first use and keeps it until
 * the text changes. TCheckAndCreateErrorElements prepares its check tools, passes the geometry
 * elements of its Input layer to its tools one by one, and at the end gathers the checks' error
 * collections into a new Output.
 */
#include "checks/framework/propchecks.h"

#include <exception>
#include <string>

#include "core/base/exceptions.h"
#include "core/base/numtext.h"
#include "core/base/strutil.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/valueelements.h"
#include "core/walk/operator.h"
#include "forestmodel/tools/progressend.h"
#include "geometry/geometryclasses.h"
#include "platform/ui.h"
#include "script/condcompiler.h"

namespace sulka {

namespace {

constexpr const char* kUnit = "C_CheckProps";

std::string JoinValues(const TIntegerListElement* list) {
  std::string text;
  if (!list) return text;
  for (int i = 0; i < list->GetCount(); ++i) {
    if (i > 0) text += ",";
    text += IntToStr(list->GetValue(i));
  }
  return text;
}

// The property as an integer; 0 when it is missing or cannot be read so.
int32_t IntegerProperty(TElement* e, const std::string& name) {
  try {
    if (!e->HasProperty(name)) return 0;
    int32_t value = 0;
    // The trimmed text is tried first, so " 12 " reads as 12; the typed read is only the fallback.
    // As failures also give 0, a list holding 0 matches elements that lack the property.
    if (TryStrToInt(TrimSpaces(e->GetPropertyText(name)), value)) return value;
    return e->GetPropertyInteger(name);
  } catch (const std::exception&) {
    return 0;
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// TIntegerPropertyFilter

TIntegerListElement* TIntegerPropertyFilter::Values() {
  // Made on first use and attached as a child. Readers go to values_ directly and accept null, so
  // asking for the text or running the filter creates no list.
  if (TIntegerListElement* list = values_.get()) return list;
  auto* list = new TIntegerListElement();
  SetNextElement(list);
  values_ = list;
  return list;
}

std::string TIntegerPropertyFilter::GetValuesString() const { return JoinValues(values_.get()); }

void TIntegerPropertyFilter::SetValuesString(const std::string& text) {
  std::string rest = text;
  for (;;) {
    const size_t comma = rest.find(',');
    // Without a comma, substr takes the whole remainder, which is the last item. Items that are
    // empty or not integers are dropped: "4, x,,9" adds 4 and 9.
    const std::string item = TrimSpaces(rest.substr(0, comma));
    int32_t value = 0;
    if (!item.empty() && TryStrToInt(item, value)) Values()->Add(value);
    if (comma == std::string::npos) break;
    rest.erase(0, comma + 1);
  }
}

void TIntegerPropertyFilter::SetNextValue(int32_t value) { Values()->Add(value); }

void TIntegerPropertyFilter::DoIt() {
  // A value outside the list, a missing Input and an empty property name all leave Result equal to
  // Exclude. With the list 1,2 the value 2 gives true, or false when Exclude is set; the value 5
  // gives the opposite.
  Result = Exclude;
  TElement* input = GetInput();
  if (!input || PropertyName.empty()) return;
  LastValue = IntegerProperty(input, PropertyName);
  TIntegerListElement* list = values_.get();
  if (list && list->Contains(LastValue)) Result = !Exclude;
}

// ---------------------------------------------------------------------------
// TCheckPropsTool

void TCheckPropsTool::SetTestCondition(const std::string& text) {
  // Setting the same text again keeps the compiled condition and its failure state. A different
  // text drops both and may report a failure of its own.
  if (text == testCondition_ && compiled_) return;
  testCondition_ = text;
  condition_.reset();
  compiled_ = false;
  compileFailed_ = false;
  reported_ = false;
}

bool TCheckPropsTool::Check() {
  TElement* input = GetInput();
  if (TrimSpaces(testCondition_).empty() || !input) return true;
  // One report a run; the check passes, as a condition that cannot be
  // processed says nothing about the element.
  auto failed = [this] {
    if (!reported_) {
      reported_ = true;
      Report("Condition processing Error\n" + testCondition_);
    }
    return true;
  };
  // A text that failed to compile ends here for later elements, without another attempt.
  if (compiled_ && compileFailed_) return failed();
  try {
    if (!compiled_) {
      // Compiled once per text: a text that does not compile is not tried
      // again for every element of the layer.
      compiled_ = true;
      // Assumed failed until CompileCondition returns: if it throws, both flags stay set and the
      // catch below passes the element.
      compileFailed_ = true;
      condition_ = CompileCondition(testCondition_);
      compileFailed_ = false;
    }
    if (!condition_) return true;
    // Variable 0 holds the element only during the evaluation. It is emptied on the normal path
    // and in the catch, so the kept condition does not go on pointing at an element that may be
    // freed later.
    condition_->SetVariable(0, TestedElement());
    const bool holds = condition_->Evaluate();
    condition_->SetVariable(0, nullptr);
    Error = 1;
    if (holds) return true;
    RecordError();
    return false;
  } catch (const std::exception&) {
    if (condition_) condition_->SetVariable(0, nullptr);
    return failed();
  }
}

// Lists the values of the comma-separated names in MsgProp, looking on the Input first and then on
// its geometry. For "A, B" with A equal to 5 and B found on neither, the text is ": 5 * ?".
std::string TCheckPropsTool::GetErrorMsg() {
  std::string text = ": ";
  if (Error <= 0) return text;
  TElement* input = GetInput();
  TGeometry* geometry = InputGeometry();
  std::string rest = MsgProp;
  bool first = true;
  for (;;) {
    const size_t comma = rest.find(',');
    const std::string name = TrimSpaces(rest.substr(0, comma));
    if (!first) text += " * ";
    first = false;
    if (input && input->HasProperty(name))
      text += input->GetPropertyText(name);
    else if (geometry && geometry->HasProperty(name))
      text += geometry->GetPropertyText(name);
    else
      text += "?";
    if (comma == std::string::npos) break;
    rest.erase(0, comma + 1);
  }
  return text;
}

// ---------------------------------------------------------------------------
// TCheckPropsByFilter

TIntegerPropertyFilter* TCheckPropsByFilter::Filter() {
  // Made on demand, so Exclude, PropertyName and ValuesString can be set or read before a check
  // has run; they are all kept in the filter, not here.
  if (TIntegerPropertyFilter* filter = filter_.get()) return filter;
  auto* filter = new TIntegerPropertyFilter();
  SetNextElement(filter);
  filter_ = filter;
  return filter;
}

TIntegerListElement* TCheckPropsByFilter::WrongValues() {
  if (TIntegerListElement* list = wrong_.get()) return list;
  auto* list = new TIntegerListElement();
  // Both settings are made before a value goes in, so that GetResultMsg names a wrong value once
  // however many elements carry it.
  list->Sorted = true;
  list->AllowDuplicates = false;
  SetNextElement(list);
  wrong_ = list;
  return list;
}

bool TCheckPropsByFilter::GetExclude() { return Filter()->Exclude; }
void TCheckPropsByFilter::SetExclude(bool v) { Filter()->Exclude = v; }
std::string TCheckPropsByFilter::GetPropertyName() { return Filter()->PropertyName; }
void TCheckPropsByFilter::SetPropertyName(const std::string& name) { Filter()->PropertyName = name; }
std::string TCheckPropsByFilter::GetValuesString() { return Filter()->GetValuesString(); }
void TCheckPropsByFilter::SetValuesString(const std::string& text) { Filter()->SetValuesString(text); }

bool TCheckPropsByFilter::Check() {
  TIntegerPropertyFilter* filter = Filter();
  filter->SetInput(TestedElement());
  filter->DoIt();
  // The filter is lent the element for this one call; Result and LastValue remain readable after
  // the Input is cleared.
  filter->SetInput(nullptr);
  if (filter->Result) return true;
  WrongValues()->Add(filter->LastValue);
  Error = GetFailureCode();
  RecordError();
  return false;
}

std::string TCheckPropsByFilter::GetErrorMsg() {
  if (Error <= 0) return {};
  TElement* input = GetInput();
  const std::string name = Filter()->PropertyName;
  if (!input || name.empty() || !input->HasProperty(name)) return {};
  // Gives the property as its own text, not the integer the filter compared.
  return input->GetPropertyText(name);
}

std::string TCheckPropsByFilter::GetResultMsg() { return JoinValues(wrong_.get()); }

// ---------------------------------------------------------------------------
// TCheckAndCreateErrorElements

void TCheckAndCreateErrorElements::DoIt() {
  // Only the last run's collection stays: an earlier one this tool made and
  // still holds goes (the checks keep their own error collections, and a
  // script that put it elsewhere keeps it there).
  if (TElement* previous = GetOutput(); previous && IndexOf(previous) >= 0) {
    // Output is cleared before the collection is freed, so it does not refer to a freed element.
    SetOutput(nullptr);
    FreeElement(previous);
  }
  auto* output = new TGeometryElementCollection();
  output->SetName(Comment);
  // Set before the early return below, so a missing or empty layer still yields a named, empty
  // collection.
  SetOutput(output);
  SetNextElement(output);
  TEntity* layer = GetInput() ? GetInput()->AsEntity() : nullptr;
  if (!layer || layer->IsEmpty() || GetNoTools()) return;
  // Handles are taken while both objects are alive; after messages have run, a bare pointer could
  // not show whether its object still exists.
  const int32_t self = Handle();
  const int32_t layerHandle = layer->Handle();
  StartProgress(Comment, 0, layer->GetLastIndex());
  ProgressEnd progressEnd(this);
  for (int t = 0; t < ToolCount(); ++t) {
    if (auto* check = GetTool(t)->As<TCheckTool>()) {
      check->FullCheck = true;
      check->CreateErrorElements = true;
      check->SetKnownErrors(GetKnownErrors());
      // Called after the settings above and before the first element, once for each check. Tools
      // that are not checks get no preparation but still run in the loop below.
      check->BeginRun();
    }
  }
  for (int i = 0; i < layer->GetCount(); ++i) {
    SetProgress(i);
    MessagePump().ProcessMessages();
    // The pending messages may have freed the layer or this tool.
    if (ElementByHandle(self) != this || ElementByHandle(layerHandle) != layer) return;
    if (i >= layer->GetCount()) break;
    TElement* child = layer->GetElement(i);
    if (!child->Is<TGeometryElement>()) continue;
    for (int t = 0; t < ToolCount(); ++t) {
      TTool* tool = GetTool(t);
      // All tools finish with one element before the next is taken, in their own order, so a later
      // tool sees what an earlier one did to it.
      tool->SetInput(child);
      tool->DoIt();
    }
  }
  for (int t = 0; t < ToolCount(); ++t) {
    auto* check = GetTool(t)->As<TCheckTool>();
    // Checks that found nothing add no entry, so an Output without entries means no check reported
    // errors.
    if (check && check->GetHasErrors()) output->AddElement(check->GetErrors());
  }
}

// ---------------------------------------------------------------------------
// Class records

SULKA_DEFINE_CLASS(TIntegerPropertyFilter, kUnit) {
  using C = TIntegerPropertyFilter;
  b.Boolean<&C::Exclude, &C::Exclude>("Exclude");
  b.String<&C::PropertyName, &C::PropertyName>("PropertyName");
  b.String<&C::GetValuesString, &C::SetValuesString>("ValuesString");
  // Has no getter: assigning it appends one value to the list.
  b.Integer<nullptr, &C::SetNextValue>("NextValue").Never();
}

SULKA_DEFINE_CLASS(TCheckPropsTool, kUnit) {
  using C = TCheckPropsTool;
  b.String<&C::GetTestCondition, &C::SetTestCondition>("TestCondition");
  b.String<&C::MsgProp, &C::MsgProp>("MsgProp");
}

SULKA_DEFINE_CLASS(TCheckPropsByFilter, kUnit) {
  using C = TCheckPropsByFilter;
  b.Boolean<&C::GetExclude, &C::SetExclude>("Exclude");
  b.String<&C::GetPropertyName, &C::SetPropertyName>("PropertyName");
  b.String<&C::GetValuesString, &C::SetValuesString>("ValuesString");
}

SULKA_DEFINE_CLASS(TCheckAndCreateErrorElements, kUnit) {
  using C = TCheckAndCreateErrorElements;
  b.Object<TEntity, &C::GetKnownErrors, &C::SetKnownErrors>("KnownErrors").Never();
  b.String<&C::Comment, &C::Comment>("Comment");
}

// Also registers the base check tool and the error element classes that the checks here rely on.
// The flag makes repeated calls harmless, so several modules may call it.
void RegisterCheckFrameworkModule() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(TCheckTool::StaticClass());
  RegisterElementClass(TCheckPropsTool::StaticClass());
  RegisterElementClass(TCheckPropsByFilter::StaticClass());
  RegisterElementClass(TCheckAndCreateErrorElements::StaticClass());
  RegisterElementClass(TErrorGeometryElement::StaticClass());
  RegisterElementClass(TErrorElementCollection::StaticClass());
  RegisterElementClass(TIntegerPropertyFilter::StaticClass());
}

}  // namespace sulka
