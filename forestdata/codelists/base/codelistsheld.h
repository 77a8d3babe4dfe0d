#pragma once
// The code-list holder a record finds through its owners, kept per record
// and owner for one pass over records that stay as they are (a writer
// walking a compartment). A record asks for the holder for most of its code-list
// values, and each ask checks every child at every level up to the unit.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sulka {

class TElement;
class TOwnerEntity;

// While it lives, each record's and owner's holder is found once. One hold
// at a time counts: a second replaces the first until it ends.
class CodeListHoldersHeld {
 public:
  CodeListHoldersHeld();
  ~CodeListHoldersHeld();
  CodeListHoldersHeld(const CodeListHoldersHeld&) = delete;
  CodeListHoldersHeld& operator=(const CodeListHoldersHeld&) = delete;

  // Records and owners with their holders in one open-addressed table: a
  // compartment has thousands of rows and row lists, and a node each would
  // be as many heap blocks made and freed per compartment.
  class Found {
   public:
    // False when the element was not asked for yet.
    bool Find(const TElement* owner, TOwnerEntity*& holder) const {
      if (owner == lastOwner_) {
        holder = lastHolder_;
        return true;
      }
      if (slots_.empty()) return false;
      for (size_t at = Slot(owner);; at = (at + 1) & (slots_.size() - 1)) {
        const Entry& e = slots_[at];
        if (!e.owner) return false;
        if (e.owner == owner) {
          holder = e.holder;
          Remember(owner, holder);
          return true;
        }
      }
    }
    void Add(const TElement* owner, TOwnerEntity* holder) {
      if (2 * (used_ + 1) > slots_.size()) Grow();
      Place(owner, holder);
      ++used_;
      Remember(owner, holder);
    }

   private:
    struct Entry {
      const TElement* owner = nullptr;
      TOwnerEntity* holder = nullptr;
    };
    // The high bits of the address times the golden ratio: elements of one
    // kind lie at even distances, which the low bits would pile together.
    size_t Slot(const TElement* owner) const {
      return static_cast<size_t>((static_cast<uint64_t>(reinterpret_cast<uintptr_t>(owner)) *
                                  UINT64_C(0x9E3779B97F4A7C15)) >> shift_);
    }
    void Place(const TElement* owner, TOwnerEntity* holder) {
      size_t at = Slot(owner);
      while (slots_[at].owner) at = (at + 1) & (slots_.size() - 1);
      slots_[at] = {owner, holder};
    }
    void Grow() {
      std::vector<Entry> old = std::move(slots_);
      slots_.assign(old.empty() ? size_t(1) << 14 : 2 * old.size(), Entry{});
      shift_ = 64;
      for (size_t n = slots_.size(); n > 1; n >>= 1) --shift_;
      for (const Entry& e : old)
        if (e.owner) Place(e.owner, e.holder);
    }
    // Siblings are walked together, so most asks are for the owner just
    // asked for.
    void Remember(const TElement* owner, TOwnerEntity* holder) const {
      lastOwner_ = owner;
      lastHolder_ = holder;
    }
    std::vector<Entry> slots_;
    int shift_ = 64;
    size_t used_ = 0;
    mutable const TElement* lastOwner_ = nullptr;
    mutable TOwnerEntity* lastHolder_ = nullptr;
  };

 private:
  Found found_;
  Found* outer_;
};

}  // namespace sulka
