#pragma once
// The service directory: the one folder the symbol files (line and area
// symbols, symbol fonts and their list) are read from.

#include <string>
#include <string_view>

namespace sulka {

const std::string& ServiceDirectory();
// One trailing backslash or slash is dropped.
void SetServiceDirectory(std::string_view folder);
// The service directory, a backslash and the name.
std::string ServiceFile(std::string_view name);

}  // namespace sulka
