#pragma once
// Published properties read and written by name, with values as text: the
// currency of scripts, models, dialogs and the object-file reader.
//
// Object references travel as handles (see HandleOf), never as addresses.

#include <cstdint>
#include <string>
#include <string_view>

#include "core/elements/forward.h"
#include "core/elements/classinfo.h"

namespace sulka {

// Texts of one property; reading never raises, writing shows
// "Error filling property ..." instead of raising.
std::string GetPropText(const TElement* obj, const PropInfo* prop);
void SetPropText(TElement* obj, const PropInfo* prop, std::string_view text);
// The same as SetPropText with the number's decimal text; integer and float
// properties take the number without the text made and read back.
void SetPropInt(TElement* obj, const PropInfo* prop, int64_t value);

std::string GetPropTextByIndex(const TElement* obj, int index);
void SetPropTextByIndex(TElement* obj, int index, std::string_view text);
std::string GetPropTextByName(const TElement* obj, std::string_view name);
// True when the class has such a property (the text is then written).
bool SetPropTextByName(TElement* obj, std::string_view name, std::string_view text);

// Property look-ups by name remembered per class and name: for loops that
// write the same few properties of records of a few classes row after row.
// It holds pointers into the classes' property tables, so it lives no
// longer than a run of such work (no class registered meanwhile).
class PropertyLookup {
 public:
  // The property as FindProp gives it; nil for none.
  const PropInfo* Find(const TElement* obj, std::string_view name);

 private:
  struct Entry {
    const ElementClass* Class = nullptr;
    std::string Name;
    const PropInfo* Prop = nullptr;
  };
  static constexpr size_t kSlots = 256;
  static constexpr size_t kProbes = 4;
  Entry slots_[kSlots];
};

int GetPropIndexByName(const TElement* obj, std::string_view name);
int GetPropCount(const TElement* obj);
std::string GetPropNameByIndex(const TElement* obj, int index);
TTypeKind GetPropKindByIndex(const TElement* obj, int index);

TElement* GetObjectPropByName(const TElement* obj, std::string_view name);
bool SetObjectPropByName(TElement* obj, std::string_view name, TElement* value);

// A method reference as text: the two halves as signed decimals joined by ";".
std::string MethodToText(const MethodRef& m);
MethodRef TextToMethod(std::string_view text);

}  // namespace sulka
