#pragma once
// The one registry of process-wide services: the user interface and the
// message pump, printers, bitmaps and pictures, widgets and windows, dialogs,
// the script compilers, the main window ... Each service is named by a key
// type that the library owning its interface declares, so this library knows
// none of their types:
//
//   struct UiService {
//     using Value = IUserInterface*;
//     static constexpr std::string_view kName = "Ui";
//   };
//
// An empty value (nullptr, an empty function) stands for the headless
// default, which the service's accessor supplies (Ui() falls back to a
// headless user interface). A key whose value does not test as bool says
// what empty is with `static bool IsEmpty(const Value&)`.
//
// The program fills the registry in one call and resets it at exit, before
// the objects behind its services go; tests install what they need for a
// scope (ScopedServices) and get the previous services back at its end.

#include <concepts>
#include <functional>
#include <mutex>
#include <string_view>
#include <utility>
#include <vector>

namespace sulka {

template <class Key>
concept ServiceKey = requires {
  typename Key::Value;
  { Key::kName } -> std::convertible_to<std::string_view>;
} && std::default_initializable<typename Key::Value> && std::copyable<typename Key::Value>;

namespace detail {

// One service's place in the registry.
class ServiceSlotBase {
 public:
  ServiceSlotBase(const ServiceSlotBase&) = delete;
  ServiceSlotBase& operator=(const ServiceSlotBase&) = delete;
  virtual std::string_view Name() const = 0;
  virtual bool Empty() const = 0;
  virtual void Clear() = 0;
  // Puts the value the slot holds now back when called.
  virtual std::function<void()> Keep() = 0;

 protected:
  ServiceSlotBase() = default;
  ~ServiceSlotBase() = default;
};

template <ServiceKey Key>
class ServiceSlot;

}  // namespace detail

class ServiceSet;

class ServiceRegistry {
 public:
  ServiceRegistry() = default;
  ServiceRegistry(const ServiceRegistry&) = delete;
  ServiceRegistry& operator=(const ServiceRegistry&) = delete;

  // The installed value; empty when the default serves. A reference, so
  // that a service made of several hooks can have one of them changed.
  template <ServiceKey Key>
  typename Key::Value& Get() {
    return Slot<Key>().value;
  }
  template <ServiceKey Key>
  void Set(typename Key::Value value) {
    Slot<Key>().value = std::move(value);
  }
  void Install(const ServiceSet& set);
  // Every service back to its default.
  void Reset();
  // The names of the services that are not at their default, in the order
  // they were first used.
  std::vector<std::string_view> Installed() const;

 private:
  template <ServiceKey Key>
  friend class detail::ServiceSlot;
  friend class ScopedServices;

  template <ServiceKey Key>
  static detail::ServiceSlot<Key>& Slot();
  void Enrol(detail::ServiceSlotBase* slot);
  void Withdraw(detail::ServiceSlotBase* slot);
  std::vector<detail::ServiceSlotBase*> Slots() const;

  mutable std::mutex mutex_;
  std::vector<detail::ServiceSlotBase*> slots_;
};

// The process's registry.
ServiceRegistry& Services();

namespace detail {

template <ServiceKey Key>
class ServiceSlot final : public ServiceSlotBase {
 public:
  ServiceSlot() { Services().Enrol(this); }
  ~ServiceSlot() { Services().Withdraw(this); }
  std::string_view Name() const override { return Key::kName; }
  bool Empty() const override {
    if constexpr (requires(const typename Key::Value& v) { Key::IsEmpty(v); }) return Key::IsEmpty(value);
    else return !static_cast<bool>(value);
  }
  void Clear() override { value = typename Key::Value{}; }
  std::function<void()> Keep() override {
    return [this, kept = value] { value = kept; };
  }
  typename Key::Value value{};
};

}  // namespace detail

template <ServiceKey Key>
detail::ServiceSlot<Key>& ServiceRegistry::Slot() {
  static detail::ServiceSlot<Key> slot;
  return slot;
}

// Services to install together (the program's windows, a test's fakes).
class ServiceSet {
 public:
  template <ServiceKey Key>
  ServiceSet& With(typename Key::Value value) {
    installs_.push_back([value = std::move(value)](ServiceRegistry& r) { r.Set<Key>(value); });
    return *this;
  }
  // The services of `other` after these.
  ServiceSet& With(const ServiceSet& other);

 private:
  friend class ServiceRegistry;
  std::vector<std::function<void(ServiceRegistry&)>> installs_;
};

// Remembers every service, installs a set, and puts every service back as
// it was when it ends (whatever was installed meanwhile).
class ScopedServices {
 public:
  ScopedServices();
  explicit ScopedServices(const ServiceSet& set);
  ~ScopedServices();
  ScopedServices(const ScopedServices&) = delete;
  ScopedServices& operator=(const ScopedServices&) = delete;

  template <ServiceKey Key>
  ScopedServices& Set(typename Key::Value value) {
    Services().Set<Key>(std::move(value));
    return *this;
  }

 private:
  std::vector<std::pair<detail::ServiceSlotBase*, std::function<void()>>> kept_;
};

}  // namespace sulka
