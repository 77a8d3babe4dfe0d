// The record-editing actions of the vocabulary. An action is a write-only
// Boolean property: a rule sets it to true and the setter does the work;
// setting it to false does nothing.

#include "forestdata/records/model/records.h"
#include "forestdata/records/model/switches.h"
#include "forestdata/records/vocabulary/registration_parts.h"

namespace sulka {

namespace {

// The pattern of an action: a free function taking the instance, wrapped
// as a setter; it reaches the records with Record/Etaz/... in Write mode
// when it writes, in Read mode when it only looks.
template <void (*Action)(TLHCPrezCele&)>
struct ActionSetter {
  static void Set(TElement& e, int32_t on) {
    if (on) Action(static_cast<TLHCPrezCele&>(e));
  }
};

void NastavNabizetZast100(TLHCPrezCele&) { SetNabizetZast100(true); }

template <void (*Action)(TLHCPrezCele&)>
void AddAction(VocabularyBuilder& b, std::string_view name) {
  b.Boolean<nullptr, nullptr>(name).SetOrd = &ActionSetter<Action>::Set;
}

}  // namespace

void RegisterEditingActions(VocabularyBuilder& b) {
  AddAction<&NastavNabizetZast100>(b, "NastavNabizetZast100");
}

}  // namespace sulka
