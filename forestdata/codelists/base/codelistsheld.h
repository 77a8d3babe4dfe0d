#pragma once
// The code-list holder a record finds through its owners, kept per owner
// for one pass over records that stay as they are (a writer walking a
// compartment). A record asks for the holder for most of its code-list
// values, and each ask checks every child at every level up to the unit.

#include <unordered_map>

namespace sulka {

class TElement;
class TOwnerEntity;

// While it lives, each owner's holder is found once. One hold at a time
// counts: a second replaces the first until it ends.
class CodeListHoldersHeld {
 public:
  CodeListHoldersHeld();
  ~CodeListHoldersHeld();
  CodeListHoldersHeld(const CodeListHoldersHeld&) = delete;
  CodeListHoldersHeld& operator=(const CodeListHoldersHeld&) = delete;

  using Found = std::unordered_map<const TElement*, TOwnerEntity*>;

 private:
  Found found_;
  Found* outer_;
};

}  // namespace sulka
