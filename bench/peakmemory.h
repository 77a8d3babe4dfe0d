#pragma once
// The process's peak resident memory, for benchmarks that report how much a
// run grew it: write "5" to /proc/self/clear_refs to start the peak again.

#include <fstream>
#include <string>

namespace sulka {

// A "Key: value kB" line of /proc/self/status in kB; 0 where it cannot be
// read.
inline long ProcessStatusKb(const std::string& key) {
  std::ifstream status("/proc/self/status");
  std::string word;
  while (status >> word) {
    long kb = 0;
    if (word == key && status >> kb) return kb;
    status.ignore(1 << 10, '\n');
  }
  return 0;
}

// The peak (VmHWM) and the present (VmRSS) resident size.
inline long PeakRssKb() { return ProcessStatusKb("VmHWM:"); }
inline long RssKb() { return ProcessStatusKb("VmRSS:"); }

}  // namespace sulka
