#pragma once
// The process's peak resident memory, for benchmarks that report how much a
// run grew it: write "5" to /proc/self/clear_refs to start the peak again.

#include <fstream>
#include <string>

namespace sulka {

// VmHWM of /proc/self/status in kB; 0 where it cannot be read.
inline long PeakRssKb() {
  std::ifstream status("/proc/self/status");
  std::string key;
  while (status >> key) {
    long kb = 0;
    if (key == "VmHWM:" && status >> kb) return kb;
    status.ignore(1 << 10, '\n');
  }
  return 0;
}

}  // namespace sulka
