// The warnings, questions and checks of the vocabulary.

#include "forestdata/records/vocabulary/registration_parts.h"

namespace sulka {

void RegisterCheckActions(VocabularyBuilder&) {}

}  // namespace sulka
