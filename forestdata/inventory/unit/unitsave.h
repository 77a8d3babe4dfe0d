#pragma once
// Edits made in an opened unit's window go back into the unit's Kev 98
// tables: each edited stand group into its own row of PS.DB (and its note
// into the row of PS_POZN.DB beside it), found through the identities its
// compartment, sub-compartment, stand and group were read with, and
// written by the unit's own write path. Rows of other records are not
// touched.

#include <vector>

namespace sulka {

class TLesniCelek;
class TPorostniSkupina;

// Writes the groups, all or nothing: a group whose row is not found, or a
// write that fails, leaves every table as it was and raises with a Czech
// message. The groups' edited marks are cleared when they are written.
void UlozUpraveneSkupiny(TLesniCelek& unit, const std::vector<TPorostniSkupina*>& groups);

}  // namespace sulka
