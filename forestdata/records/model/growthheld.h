#pragma once
// The tabulated increments of the growth table kept for one pass that
// leaves the code lists as they are (a writer walking a unit): a species
// row reads two or three of them, each two searches of the table, and
// rows of one species, age, rotation and site class are many.

#include <cstdint>
#include <map>
#include <string>
#include <tuple>

namespace sulka {

class Table;

// While it lives, each look-up of the growth table is made once, a failed
// one included. One hold at a time counts: a second replaces the first
// until it ends.
class GrowthTablesHeld {
 public:
  GrowthTablesHeld();
  ~GrowthTablesHeld();
  GrowthTablesHeld(const GrowthTablesHeld&) = delete;
  GrowthTablesHeld& operator=(const GrowthTablesHeld&) = delete;

  // The table, species code, age, rotation, site class and whether volumes
  // are under bark.
  using Key = std::tuple<const Table*, std::string, int32_t, int32_t, int32_t, bool>;
  struct Increments {
    int32_t current = 0, meanMain = 0, meanTotal = 0;
  };
  struct Found {
    std::map<Key, Increments, std::less<>> byKey;
    // The row asked last with what it asked: a row's current and mean
    // increments are asked one after the other, and the row's table is
    // found through its owners.
    const void* lastRow = nullptr;
    std::string lastCode;
    int32_t lastAge = 0, lastRotation = 0, lastSite = 0;
    bool lastUnderBark = false;
    Increments last;
  };

 private:
  Found found_;
  Found* outer_;
};

}  // namespace sulka
