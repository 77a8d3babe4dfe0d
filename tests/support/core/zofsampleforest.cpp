/*
 * Publishes a group class's name and area as properties and builds a tree of forest, stands and
 * groups from nested lists, with value elements among them that a walk has to pass over.
 */
#include "support/core/zofsampleforest.h"

#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/valueelements.h"

namespace sulka {

SULKA_DEFINE_CLASS(TZofSampleGroup, "ZofSampleForest") {
  // The same member serves for reading and writing, so no accessor functions stand between.
  b.String<&TZofSampleGroup::PSK, &TZofSampleGroup::PSK>("PSK");
  b.Float<&TZofSampleGroup::Plocha, &TZofSampleGroup::Plocha>("Plocha");
}

namespace testing {

TOwnerEntity* ZofSampleForest(const std::vector<std::vector<std::pair<std::string, double>>>& stands) {
  // A static's initialiser runs once, so building several forests registers the class a single
  // time.
  static const bool registered = [] {
    RegisterElementClass(TZofSampleGroup::StaticClass());
    return true;
  }();
  (void)registered;
  auto* lesy = new TOwnerEntity();
  lesy->SetName("LESY");
  for (const auto& groups : stands) {
    auto* stand = new TOwnerEntity();
    for (const auto& [psk, area] : groups) {
      auto* g = new TZofSampleGroup();
      g->PSK = psk;
      g->Plocha = area;
      // A group's own children are not walked.
      g->SetNextElement(TStringElement::CreateNamed("uvnitr", "x"));
      stand->SetNextElement(g);
    }
    // Every stand gets this, so an empty list still gives a stand with one child and no groups.
    stand->SetNextElement(TStringElement::CreateNamed("poznamka", "x"));
    lesy->SetNextElement(stand);
  }
  return lesy;
}

}  // namespace testing
}  // namespace sulka
