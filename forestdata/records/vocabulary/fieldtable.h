#pragma once
// The table behind the vocabulary's field properties (fields.cpp), open to
// the tests that walk it.

#include <cstdint>
#include <span>
#include <string_view>

#include "forestdata/records/vocabulary/vocabulary.h"

namespace sulka {

class ElementClass;

struct VocabularyField {
  const char* name;
  VocabularyLevel level;
  const char* record;  // the record property; nullptr for the same name
  bool writable;
  // What a missing record gives when the field is a text, or (true/false)
  // a Boolean; nullptr for the empty text, 0 and false.
  const char* missing = nullptr;

  constexpr std::string_view RecordName() const { return record ? record : name; }
  constexpr std::string_view MissingText() const { return missing ? missing : ""; }
  constexpr int32_t MissingOrd() const { return missing && missing[0] == 'T' ? 1 : 0; }
};

std::span<const VocabularyField> VocabularyFields();
// The record class of a level.
const ElementClass& VocabularyLevelClass(VocabularyLevel level);

}  // namespace sulka
