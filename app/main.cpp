// Sulka's entry point. Until the main window exists, the program registers
// the classes of every module and lists the class catalogue.

#include <cstdio>

#include <fmt/format.h>

#include "core/catalogue.h"
#include "core/registration.h"

int main() {
  using namespace sulka;
  RegisterCoreClasses();
  TFenraClasses* catalogue = ElementClasses();
  fmt::print("SULKA 4.0 BETA – registrované třídy ({}):\n", catalogue->GetCount());
  for (TElement* e : catalogue->Children()) {
    auto* c = static_cast<TFenraClass*>(e);
    fmt::print("  {:3}  {:<24} {:<20} {:>3} vlastností  ({})\n", c->ID, c->GetName(),
               c->GetAncestorClassName(), c->GetPropCount(), c->GetUnitName());
  }
  return 0;
}
