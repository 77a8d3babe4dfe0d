#pragma once
// The lines of a program text written with \n between them.

#include <string>
#include <vector>

namespace sulka {

inline std::vector<std::string> ZofLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (;;) {
    const size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) return lines;
    start = end + 1;
  }
}

}  // namespace sulka
