#pragma once
// The vocabulary's published properties, one registration function per
// source file, called in this order by the class description.

#include "core/elements/classbuilder.h"
#include "forestdata/records/vocabulary/vocabulary.h"

namespace sulka {

using VocabularyBuilder = ClassBuilder<TLHCPrezCele>;

void RegisterVocabularyFields(VocabularyBuilder& b);   // fields.cpp
void RegisterVocabularyGetters(VocabularyBuilder& b);  // getters.cpp
void RegisterEditingActions(VocabularyBuilder& b);     // editactions.cpp
void RegisterComputingActions(VocabularyBuilder& b);   // proposals.cpp
void RegisterCheckActions(VocabularyBuilder& b);       // checks.cpp

}  // namespace sulka
