/*
 * Gives scripts tools that look up, create, copy and reorder elements and that read or set their
 * properties by name. Each class publishes its own properties through its builder block, and
 * RegisterElementToolsModule hands the classes to the catalogue. A tool's arguments are stored in
 * its fields first; DoIt then reads them together with the input and leaves its answer in Output
 * or Result, or changes the input directly. The lookup and copy tools clear Output before their
 * checks, while TFindOrCreateElement sets it only on success.
 */
#include "script/library/elementtools.h"
#include "core/elements/classbuilder.h"

#include "core/base/text.h"
#include "core/elements/catalogue.h"

namespace sulka {

namespace {
// A class by its catalogue name, with or without the leading "T".
const ElementClass* ClassNamed(const std::string& name) {
  // Without this check an empty name would go on to look up a class called just "T".
  if (name.empty()) return nullptr;
  // The name as given wins: "MoveElement" is tried as it stands, and only then as "TMoveElement".
  if (const ElementClass* c = FindElementClass(name)) return c;
  return FindElementClass("T" + name);
}
}  // namespace

SULKA_DEFINE_CLASS(TFindOrCreateElement, "t_ZofPro1") {}
SULKA_DEFINE_CLASS(TFindClassInOwnersWithOwner, "t_ZofPro1") {
  // A plain field serves as both getter and setter; anOwner goes through accessors because its
  // reference is private.
  b.String<&TFindClassInOwnersWithOwner::NameOfClass, &TFindClassInOwnersWithOwner::NameOfClass>("NameOfClass");
  b.Object<TEntity, &TFindClassInOwnersWithOwner::GetAnOwner, &TFindClassInOwnersWithOwner::SetAnOwner>("anOwner");
  b.Boolean<&TFindClassInOwnersWithOwner::aFirst, &TFindClassInOwnersWithOwner::aFirst>("aFirst");
}
SULKA_DEFINE_CLASS(TIsMyOwner, "t_ZofPro1") {
  b.Object<TEntity, &TIsMyOwner::GetAnEntity, &TIsMyOwner::SetAnEntity>("anEntity");
}
SULKA_DEFINE_CLASS(TGetPropertyStringByName, "t_ZofPro1") {
  b.String<&TGetPropertyStringByName::PropertyName, &TGetPropertyStringByName::PropertyName>("PropertyName");
}
SULKA_DEFINE_CLASS(TSetPropertyStringByName, "t_ZofPro1") {
  b.String<&TSetPropertyStringByName::PropertyName, &TSetPropertyStringByName::PropertyName>("PropertyName");
  b.String<&TSetPropertyStringByName::PropertyValue, &TSetPropertyStringByName::PropertyValue>("PropertyValue");
}
SULKA_DEFINE_CLASS(TCreateElementCopy, "t_ZofPro1") {}
SULKA_DEFINE_CLASS(TMoveElement, "t_ZofPro1") {
  b.Object<TElement, &TMoveElement::GetAnElement, &TMoveElement::SetAnElement>("anElement");
  b.String<&TMoveElement::Where, &TMoveElement::Where>("Where");
  b.Integer<&TMoveElement::aNumber, &TMoveElement::aNumber>("aNumber");
}

void RegisterElementToolsModule() {
  for (const ElementClass* c :
       {&TFindOrCreateElement::StaticClass(), &TFindClassInOwnersWithOwner::StaticClass(),
        &TIsMyOwner::StaticClass(), &TGetPropertyStringByName::StaticClass(),
        &TSetPropertyStringByName::StaticClass(), &TCreateElementCopy::StaticClass(), &TMoveElement::StaticClass()})
    RegisterElementClass(*c);
}

void TFindOrCreateElement::DoIt() {
  TEntity* input = GetInput() ? GetInput()->AsEntity() : nullptr;
  const ElementClass* cls = ClassNamed(NameOfClass);
  if (!input || !cls) return;
  if (TElement* e = FindOrCreateElement(input, *cls, ElementName)) SetOutput(e);
}

std::string TFindClassInOwnersWithOwner::GetArgumentName(int index) {
  // These names match the published properties, so a renamed property must change in both places.
  switch (index) {
    case 0: return "NameOfClass";
    case 1: return "anOwner";
    case 2: return "aFirst";
    default: return {};
  }
}

void TFindClassInOwnersWithOwner::DoIt() {
  // Cleared first, so that a failed search does not leave the element found by an earlier run.
  SetOutput(nullptr);
  TElement* input = GetInput();
  TEntity* owner = anOwner_.get();
  const ElementClass* cls = ClassNamed(NameOfClass);
  if (!input || !owner || !cls) return;
  SetOutput(aFirst ? input->FindNearestUpByClassOwnedBy(*cls, owner) : input->FindUpByClassOwnedBy(*cls, owner));
}

void TIsMyOwner::DoIt() {
  TElement* input = GetInput();
  TEntity* owner = anEntity_.get();
  // A missing input or owner also gives "false".
  Result = input && owner && input->IsOwnedBy(owner) ? "true" : "false";
}

void TGetPropertyStringByName::DoIt() { Result = GetInput() ? GetInput()->GetPropertyText(PropertyName) : ""; }

void TSetPropertyStringByName::DoIt() {
  if (TElement* input = GetInput()) input->SetPropertyText(PropertyName, PropertyValue);
}

void TCreateElementCopy::DoIt() {
  SetOutput(nullptr);
  if (!GetInput()) return;
  Owned<TElement> copy = CopyElement(GetInput());
  // The script that asked for the copy owns it.
  SetOutput(copy.release());
}

std::string TMoveElement::GetArgumentName(int index) {
  switch (index) {
    case 0: return "anElement";
    case 1: return "Where";
    case 2: return "aNumber";
    default: return {};
  }
}

void TMoveElement::DoIt() {
  TEntity* input = GetInput() ? GetInput()->AsEntity() : nullptr;
  TElement* element = anElement_.get();
  if (!input || !element || !element->IsOwnedBy(input)) return;
  const int index = input->IndexOf(element);
  // The moves below need a real position in the child list.
  if (index < 0) return;
  // In 64 bits: a count near the integer range must not wrap around.
  const int64_t count = aNumber == 0 ? 1 : aNumber;
  const int64_t last = input->GetLastIndex();
  // Only the first character of Where counts, in either case, so "up" works like "U". Empty means
  // down; an unknown letter moves nothing.
  char32_t where = U'D';
  if (!Where.empty()) {
    size_t pos = 0;
    where = UpperChar(Utf8Next(Where, pos));
  }
  const auto toFront = [&] {
    if (index == 0) return;
    input->SetElementToRemove(element);
    input->InsertElement(0, element);
  };
  const auto toEnd = [&] {
    if (index == last) return;
    input->SetElementToRemove(element);
    input->SetNextElement(element);
  };
  switch (where) {
    case U'D':
      // With last 4 and index 1, a count of 2 ends at 3 by exchanges, while 3 would reach 4 and
      // goes through toEnd. A negative count moves nothing, here or under "U".
      if (index + count < last) {
        // Swapping neighbours step by step keeps the order of the siblings passed: b in a b c d e
        // moved by 2 gives a c d b e, where one swap of the two ends would give a d c b e.
        for (int64_t i = index; i < index + count; ++i) input->Exchange(static_cast<int>(i), static_cast<int>(i + 1));
      } else {
        toEnd();
      }
      break;
    case U'U':
      // From index 3 a count of 3 or more goes to the front; 2 stops at index 1.
      if (index - count <= 0) {
        toFront();
      } else {
        for (int64_t i = index; i > index - count; --i) input->Exchange(static_cast<int>(i), static_cast<int>(i - 1));
      }
      break;
    case U'F': toFront(); break;
    case U'L': toEnd(); break;
    default: break;
  }
}

}  // namespace sulka
