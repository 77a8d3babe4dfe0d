#pragma once
// The small forest unit of the sample project: a forest model over the
// sample block's stands, its cadastre, owners and taxators.

namespace sulka {
class TEntity;
}

namespace sulka::testing {

// Adds the forest model "LESY", the parcel model "KATASTR", the owner list
// "VLASTNICI" and the taxators "TAXATORI" to the project's data.
void AddSampleForestUnit(TEntity* data);

}  // namespace sulka::testing
