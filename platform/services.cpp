/*
 * Lists the service slots used so far and installs, clears or restores them together. Slots enrol
 * when first used. Slots() returns a copy, so work on the slots runs without the mutex, which
 * guards the list but not the values.
 */
#include "platform/services.h"

#include <algorithm>

namespace sulka {

ServiceRegistry& Services() {
  // The first slot's constructor calls this, so the registry is complete before any slot and
  // destroyed after them, when they have withdrawn.
  static ServiceRegistry registry;
  return registry;
}

void ServiceRegistry::Enrol(detail::ServiceSlotBase* slot) {
  std::lock_guard<std::mutex> lock(mutex_);
  slots_.push_back(slot);
}

void ServiceRegistry::Withdraw(detail::ServiceSlotBase* slot) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::erase(slots_, slot);
}

std::vector<detail::ServiceSlotBase*> ServiceRegistry::Slots() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return slots_;
}

void ServiceRegistry::Install(const ServiceSet& set) {
  for (const auto& install : set.installs_) install(*this);
}

void ServiceRegistry::Reset() {
  for (detail::ServiceSlotBase* slot : Slots()) slot->Clear();
}

std::vector<std::string_view> ServiceRegistry::Installed() const {
  std::vector<std::string_view> names;
  for (detail::ServiceSlotBase* slot : Slots())
    if (!slot->Empty()) names.push_back(slot->Name());
  return names;
}

ServiceSet& ServiceSet::With(const ServiceSet& other) {
  installs_.insert(installs_.end(), other.installs_.begin(), other.installs_.end());
  return *this;
}

ScopedServices::ScopedServices() {
  for (detail::ServiceSlotBase* slot : Services().Slots()) kept_.emplace_back(slot, slot->Keep());
}

// The delegated constructor remembers the old values before the set replaces them; once it has
// finished, the destructor restores them even if Install throws.
ScopedServices::ScopedServices(const ServiceSet& set) : ScopedServices() { Services().Install(set); }

ScopedServices::~ScopedServices() {
  // A service first used inside the scope was at its default before it.
  for (detail::ServiceSlotBase* slot : Services().Slots()) {
    auto kept = std::find_if(kept_.begin(), kept_.end(), [slot](const auto& k) { return k.first == slot; });
    if (kept == kept_.end()) slot->Clear();
    else kept->second();
  }
}

}  // namespace sulka
