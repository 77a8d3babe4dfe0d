#pragma once
// The table engine's type of a Paradox field type code (pxlib's pxf…
// constants), for the two places that read Paradox headers: the store and
// the whole-file reader.

#include "tables/fielddefs.h"

namespace sulka {

FieldType ParadoxFieldType(char pxType);

}  // namespace sulka
