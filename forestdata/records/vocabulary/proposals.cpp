// The computing and proposing actions of the vocabulary.

#include "forestdata/records/vocabulary/registration_parts.h"

namespace sulka {

void RegisterComputingActions(VocabularyBuilder&) {}

}  // namespace sulka
