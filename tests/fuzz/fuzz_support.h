#pragma once
// What every harness needs: headless services, the classes registered, and
// a private folder the input is written into as files.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sulka::fuzz {

// A folder of this process's own, emptied on each call.
std::string FreshFolder();
// Writes the bytes as the file name inside the folder; answers its path.
std::string WriteFile(const std::string& folder, const std::string& name, std::string_view bytes);
// The input cut into pieces at each "\n==\n" (so one input can hold
// several files of one reader); at most max pieces, the last taking the rest.
std::vector<std::string_view> Pieces(const uint8_t* data, size_t size, size_t max);

}  // namespace sulka::fuzz
