#pragma once
// An event a host program sets on an element: a function the element calls
// in place of its own window or monitor. Published, it is a method value:
// it reads as "number;0", the number naming the function the host gave (0
// for none; no element owns a host's function, so the second half is 0).
// Scripts cannot write a function of their own, so a written value is
// either 0 (the element goes back to its own way) or a number read before
// from an event of the same kind (the host's function again); any other
// number would call nothing known and is refused.

#include <atomic>
#include <concepts>
#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

#include "core/base/exceptions.h"
#include "core/elements/classinfo.h"

namespace sulka {

namespace detail {
// Numbers for host functions, one sequence for every kind of event.
inline std::atomic<int64_t> gHostEventNumbers{0};
}  // namespace detail

template <class Fn>
class HostEvent {
 public:
  HostEvent() = default;
  // Implicit, so that a host assigns a lambda as it would to the function.
  template <class F>
    requires std::constructible_from<Fn, F> && (!std::same_as<std::remove_cvref_t<F>, HostEvent>)
  HostEvent(F&& fn) : fn_(std::forward<F>(fn)) {
    Number();
  }

  explicit operator bool() const { return static_cast<bool>(fn_); }
  template <class... A>
  decltype(auto) operator()(A&&... args) const {
    return fn_(std::forward<A>(args)...);
  }

  MethodRef Method() const { return {fn_ ? number_ : 0, 0}; }
  // Raises Exception for a value that names no function given to an event
  // of this kind.
  void SetMethod(const MethodRef& m) {
    if (m.code == 0 && m.data == 0) {
      fn_ = nullptr;
      number_ = 0;
      return;
    }
    std::lock_guard<std::mutex> lock(Mutex());
    if (m.data == 0)
      for (const auto& [number, fn] : Given())
        if (number == m.code) {
          fn_ = fn;
          number_ = number;
          return;
        }
    throw Exception("Neznámá obsluha události: " + std::to_string(m.code) + ";" + std::to_string(m.data));
  }

 private:
  // A new function gets its number, and is kept so that its number can
  // set it again.
  void Number() {
    if (!fn_) {
      number_ = 0;
      return;
    }
    number_ = ++detail::gHostEventNumbers;
    std::lock_guard<std::mutex> lock(Mutex());
    Given().emplace_back(number_, fn_);
  }
  static std::mutex& Mutex() {
    static std::mutex m;
    return m;
  }
  static std::vector<std::pair<int64_t, Fn>>& Given() {
    static std::vector<std::pair<int64_t, Fn>> given;
    return given;
  }

  Fn fn_;
  int64_t number_ = 0;
};

}  // namespace sulka
