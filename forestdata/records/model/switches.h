#pragma once
// Process-wide switches of the record model: one value for the running
// program, shared by all records.

namespace sulka {

// On: categories, statuses and protection codes come from the separate
// per-kind attached tables; off: from the combined stand-category table.
// On at start; the inventory data module sets it from its settings file.
extern bool DoplnovatKtgZvlOchrZeSamostTabulek;

// Set when the user answers "Ano všem" to the question whether a computed
// protection text replaces the one shown; it then stays set while the
// program runs and the question is not asked again.
extern bool OchrPrirAnoVsem;

}  // namespace sulka
