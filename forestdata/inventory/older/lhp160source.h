#pragma once
// The forest unit's source of the older fixed-column plan records (kind
// kTypDatStare): the unit's version files "<unit>.<nn>V", walked in
// ascending version, each compartment read from the first version that
// holds it.

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace sulka {

class TLesniCelek;
class TPlanDataSource;

std::unique_ptr<TPlanDataSource> MakeLhp160Source(TLesniCelek& unit);

// The version files of a unit in a folder: version → path. Names whose
// parts are not numbers, or of another unit, are not version files.
std::map<int32_t, std::string> Lhp160VersionFiles(const std::string& folder, int32_t unit);
// The version after the current one: current + 1 when present, else the
// next larger one present; -1 after the largest.
int32_t NextLhp160Version(const std::map<int32_t, std::string>& versions, int32_t current);

}  // namespace sulka
