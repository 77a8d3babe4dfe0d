#pragma once
// The small value rules of the record-editing actions, apart from the
// records so that they can be read and tested on their own: the one-letter
// keys, the terrain group of a terrain type and the search for a free key
// when two records of one collection share a key.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace sulka::editing {

// The first character of the text once its blanks are gone, upper- or
// lower-cased; an empty or blank text gives an empty one.
std::string FirstLetterKey(std::string_view text, bool upper);

// The terrain group of a terrain type: an empty type gives an empty group;
// otherwise the digits of the type are looked up in the table of the
// standard edition or, with krtiny, of the school-forest edition. Nothing
// (the group stays as it is) for a number the school-forest table lacks.
std::optional<std::string> TerrainGroupOf(std::string_view terTyp, bool krtiny);

// The first character stepped on by one: `last` wraps to `first`, any other
// character becomes the next one of the 1250 code page. Nothing when the
// key is empty or its first character has no next one there.
std::optional<std::string> StepFirstCharacter(std::string_view key, char32_t last, char32_t first);

// How the search for a free key ended.
struct FreeKey {
  enum class Outcome { Free, NoneFree, EmptyKey };
  Outcome outcome = Outcome::NoneFree;
  std::string key;  // the free key when one was found
};

// Steps the key's first character until `taken` says no, at most one round
// of the alphabet (25 candidates): a key that comes back to itself, or a
// round with every candidate taken, ends the search with no free key. An
// empty key is not searched.
FreeKey FindFreeKey(std::string_view key, char32_t last, char32_t first,
                    const std::function<bool(std::string_view)>& taken);

}  // namespace sulka::editing
