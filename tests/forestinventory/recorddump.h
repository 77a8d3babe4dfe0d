#pragma once
// Each record of a forest unit as one line: its class and the named
// properties (numbers compared as numbers), compartment by compartment in
// source order, so that two sources of the same unit compare line by line.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace sulka {

// Class name → the properties its line shows; classes not named are walked
// through without a line.
using RecordDumpProps = std::map<std::string, std::vector<std::string_view>>;

std::vector<std::string> DumpUnitRecords(const std::string& folder, uint8_t kind, const RecordDumpProps& props);

}  // namespace sulka
