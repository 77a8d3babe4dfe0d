#pragma once
// The dominant forest type and forest zone of a compartment kept for one
// pass over it. Every record without its own value asks for them, and
// tallying the whole compartment for each one is quadratic in its size.

#include <cstdint>
#include <optional>
#include <string>

namespace sulka {

class TOddeleni;

// While it lives, the compartment's dominant values are tallied once and
// kept; only for a pass that leaves the compartment's records as they are
// (a writer walking them). One compartment is held at a time: a second
// hold replaces the first until it ends.
class DominantsHeld {
 public:
  explicit DominantsHeld(const TOddeleni& odd);
  ~DominantsHeld();
  DominantsHeld(const DominantsHeld&) = delete;
  DominantsHeld& operator=(const DominantsHeld&) = delete;

  struct Kept {
    const TOddeleni* odd = nullptr;
    std::optional<std::string> slt;
    std::optional<int32_t> lvs;
  };

 private:
  Kept outer_;
};

}  // namespace sulka
