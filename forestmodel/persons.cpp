/*
 * Keeps a person's two names in step with one full-name text and assigns forest units to a
 * taxator. A unit is first appended as a child of the taxator; the unit is then asked which
 * taxator applies to it. If another one still does, the holding is broken up from the division,
 * subdivision or stand that the other taxator holds directly. The class records publish the names
 * under text keys.
 */
#include "forestmodel/persons.h"

#include "core/base/strutil.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "forestmodel/forestunits.h"

namespace sulka {

namespace {
constexpr const char* kUnit = "gis_Taxator";
}  // namespace

void TPersonElement::SetFirstName(const std::string& v) { firstName_ = TrimSpaces(v); }
void TPersonElement::SetSecondName(const std::string& v) { secondName_ = TrimSpaces(v); }

std::string TPersonElement::GetFullName() const {
  // With SwapName the second name leads: "Jan" and "Novak" give "Novak Jan" instead of "Jan
  // Novak".
  const std::string& first = SwapName ? secondName_ : firstName_;
  const std::string& other = SwapName ? firstName_ : secondName_;
  return other.empty() ? first : first + " " + other;
}

void TPersonElement::SetFullName(const std::string& v) {
  const std::string text = TrimSpaces(v);
  std::string head = text, tail;
  // "Anna Maria Nova" splits into "Anna" and "Maria Nova". Without a blank the tail stays empty,
  // so writing a single word clears the other name.
  if (const size_t blank = text.find(' '); blank != std::string::npos) {
    head = TrimSpaces(text.substr(0, blank));
    tail = TrimSpaces(text.substr(blank + 1));
  }
  if (SwapName) {
    secondName_ = head;
    firstName_ = tail;
  } else {
    firstName_ = head;
    secondName_ = tail;
  }
}

void Tgis_Taxator::SetNextElement(TElement* e) {
  auto* unit = e ? e->As<Tgis_ForestUnit>() : nullptr;
  // Checked before the base call, so a unit held already gets no second entry.
  if (!unit || IndexOf(unit) >= 0) return;
  TPersonElement::SetNextElement(unit);
  Tgis_Taxator* effective = unit->Get_Taxator();
  if (effective == this || !effective) return;
  // An upper unit held by another taxator governs the unit: its holding is
  // split down to the level of the new assignment.
  const std::string level = unit->GetTaxPro();
  Tgis_ForestUnit* upper = nullptr;
  if (level == "ODD") upper = unit->Get_Oddeleni();
  else if (level == "DIL") upper = unit->Get_Dilec();
  else if (level == "POR") upper = unit->Get_Porost();
  // Only a unit of another class that the other taxator itself holds can be split; otherwise the
  // append above is all that happens.
  if (!upper || &upper->ClassType() == &unit->ClassType() || upper->OwnTaxator() != effective) return;
  effective->SetElementToRemove(upper);
  upper->SetTaxatorIfEmpty(effective, &unit->ClassType());
}

SULKA_DEFINE_CLASS(TPersonElement, kUnit) {
  using C = TPersonElement;
  b.String<&C::GetFirstName, &C::SetFirstName>("FirstName");
  b.String<&C::GetSecondName, &C::SetSecondName>("SecondName");
  b.String<&C::GetFullName, &C::SetFullName>("FullName").Never();
  b.Boolean<&C::SwapName, &C::SwapName>("SwapName");
  b.String<&C::Comment, &C::Comment>("Comment");
  b.Integer<&C::PIN, &C::PIN>("PIN");
}
SULKA_DEFINE_CLASS(TPerson_Collection, kUnit) {}
SULKA_DEFINE_CLASS(Tgis_Taxator, kUnit) {}
SULKA_DEFINE_CLASS(Tgis_Taxator_Collection, kUnit) {}

void RegisterPersonModule() {
  RegisterElementClass(TPersonElement::StaticClass());
  RegisterElementClass(Tgis_Taxator::StaticClass());
  RegisterElementClass(Tgis_Taxator_Collection::StaticClass());
}

}  // namespace sulka
