#pragma once
// What the in-process comparisons with a peer library share: the C heap
// counted where every allocation of both sides passes, CPU and wall clocks,
// the one-minute load, and the median of a row's rounds. Included by one
// source file of each comparison program (it defines malloc and free).

#include <malloc.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

// The C heap's bytes in use and their peak, counted where every allocation
// of both sides passes (the peer's and Sulka's, operator new included): a
// step's memory is the growth of that peak over what was in use when it
// began, whatever memory the heap keeps for reuse from the steps before.
// Blocks counts the blocks in use, for what an object costs in allocations.
namespace heapcount {
inline int64_t live = 0, peak = 0, blocks = 0;
inline void Note(int64_t change) {
  live += change;
  if (live > peak) peak = live;
}
inline void Block(void* p, int64_t change) {
  if (p) blocks += change;
}
inline int64_t Size(void* p) { return p ? static_cast<int64_t>(malloc_usable_size(p)) : 0; }
}  // namespace heapcount

extern "C" {
void* __libc_malloc(size_t);
void __libc_free(void*);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);

void* malloc(size_t n) noexcept {
  void* p = __libc_malloc(n);
  heapcount::Note(heapcount::Size(p));
  heapcount::Block(p, 1);
  return p;
}
void free(void* p) noexcept {
  heapcount::Note(-heapcount::Size(p));
  heapcount::Block(p, -1);
  __libc_free(p);
}
void* calloc(size_t count, size_t n) noexcept {
  void* p = __libc_calloc(count, n);
  heapcount::Note(heapcount::Size(p));
  heapcount::Block(p, 1);
  return p;
}
void* realloc(void* p, size_t n) noexcept {
  const int64_t before = heapcount::Size(p);
  void* q = __libc_realloc(p, n);
  // Null back: a size of 0 freed the block, a failure kept it.
  if (q) {
    heapcount::Note(heapcount::Size(q) - before);
    if (!p) heapcount::Block(q, 1);
  } else if (n == 0) {
    heapcount::Note(-before);
    heapcount::Block(p, -1);
  }
  return q;
}
void* reallocarray(void* p, size_t count, size_t n) noexcept {
  if (n && count > SIZE_MAX / n) return nullptr;
  return realloc(p, count * n);
}
void* memalign(size_t align, size_t n) noexcept {
  void* p = __libc_memalign(align, n);
  heapcount::Note(heapcount::Size(p));
  heapcount::Block(p, 1);
  return p;
}
void* aligned_alloc(size_t align, size_t n) noexcept { return memalign(align, n); }
int posix_memalign(void** out, size_t align, size_t n) noexcept {
  void* p = memalign(align, n);
  if (!p) return 12;  // ENOMEM
  *out = p;
  return 0;
}
void* valloc(size_t n) noexcept { return memalign(4096, n); }
void* pvalloc(size_t n) noexcept { return memalign(4096, (n + 4095) & ~size_t{4095}); }
}

namespace compare {

// Milliseconds on the clock.
inline double Now(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

inline double Load() {
  double one = 0;
  std::ifstream("/proc/loadavg") >> one;
  return one;
}

struct Figure {
  double cpu, wall, peakMb, load;
};

// Runs the step once: CPU and wall milliseconds and the growth of the
// heap's peak in use over what was in use when it began. What the step
// leaves (a tree, a network) is freed by the cleanup, outside the measure.
inline Figure Measure(const std::function<void()>& step, const std::function<void()>& cleanup, double scale = 1) {
  const double load = Load();
  const int64_t inUse = heapcount::live;
  heapcount::peak = inUse;
  const double cpu = Now(CLOCK_PROCESS_CPUTIME_ID), wall = Now(CLOCK_MONOTONIC);
  step();
  Figure f{(Now(CLOCK_PROCESS_CPUTIME_ID) - cpu) * scale, (Now(CLOCK_MONOTONIC) - wall) * scale,
           static_cast<double>(heapcount::peak - inUse) / (1 << 20), load};
  cleanup();
  return f;
}

// A 64-bit mix for the outputs' checksums (splitmix64's finaliser).
inline uint64_t Mix(uint64_t x) {
  x += 0x9e3779b97f4a7c15ull;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
  return x ^ (x >> 31);
}

// Reads the file through, so that a first read measured after it finds it
// in the page cache, as the rounds do.
inline void ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> chunk(1 << 20);
  while (in.read(chunk.data(), std::streamsize(chunk.size())) || in.gcount() > 0) {
  }
}

inline double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The command line of a comparison run over several sizes:
// [--rounds N] [--sizes a,b,c] [--only <start of a row's name>], each
// defaulting to what the program gives.
struct Options {
  int rounds;
  std::vector<int> sizes;
  std::string only;
};

inline Options ParseOptions(int argc, char** argv, Options o) {
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i];
    if (a == "--rounds") {
      o.rounds = std::max(1, std::atoi(argv[i + 1]));
    } else if (a == "--sizes") {
      o.sizes.clear();
      std::stringstream in(argv[i + 1]);
      for (std::string item; std::getline(in, item, ',');)
        if (const int n = std::atoi(item.c_str()); n > 0) o.sizes.push_back(n);
    } else if (a == "--only") {
      o.only = argv[i + 1];
    }
  }
  return o;
}

// A row of the comparison: Sulka's step and the peer's, each measured by
// its function, and their figures round by round.
struct Row {
  std::string name;
  std::function<Figure()> ours, theirs;
  std::vector<Figure> a, b;
};

// Runs the rows (those whose name starts with only, when given) for a
// warm-up round that is not counted and then rounds in turns, the side
// going first alternating; prints every round and the medians with the
// ratios Sulka / peer.
inline void RunInTurns(std::vector<Row>& rows, int rounds, const std::string& only, const char* peer) {
  if (!only.empty())
    rows.erase(std::remove_if(rows.begin(), rows.end(), [&](const Row& r) { return r.name.rfind(only, 0) != 0; }),
               rows.end());
  for (int r = -1; r < rounds; ++r) {
    for (Row& row : rows) {
      Figure ours{}, theirs{};
      if (r % 2 == 0) {
        ours = row.ours();
        theirs = row.theirs();
      } else {
        theirs = row.theirs();
        ours = row.ours();
      }
      if (r < 0) continue;
      row.a.push_back(ours);
      row.b.push_back(theirs);
      std::printf("round %d %-30s sulka %9.2f cpu %9.2f wall %7.1f MB  %s %9.2f cpu %9.2f wall %7.1f MB  load %.2f/%.2f\n",
                  r + 1, row.name.c_str(), ours.cpu, ours.wall, ours.peakMb, peer, theirs.cpu, theirs.wall,
                  theirs.peakMb, ours.load, theirs.load);
      std::fflush(stdout);
    }
  }
  const std::string p(peer);
  std::printf("\nmedians of %d rounds in turns (peak: growth of the heap's peak in use, MB)\n", rounds);
  std::printf("%-30s %10s %10s %6s %10s %10s %6s %8s %8s %6s %11s\n", "row", "sulka cpu", (p + " cpu").c_str(), "ratio",
              "sulka wall", (p + " wall").c_str(), "ratio", "s. peak", (p.substr(0, 1) + ". peak").c_str(), "ratio",
              "load");
  for (const Row& row : rows) {
    const auto med = [](const std::vector<Figure>& v, double Figure::*f) {
      std::vector<double> x;
      for (const Figure& g : v) x.push_back(g.*f);
      return Median(x);
    };
    double lo = 1e9, hi = 0;
    for (const auto* v : {&row.a, &row.b})
      for (const Figure& g : *v) {
        lo = std::min(lo, g.load);
        hi = std::max(hi, g.load);
      }
    const double sc = med(row.a, &Figure::cpu), gc = med(row.b, &Figure::cpu);
    const double sw = med(row.a, &Figure::wall), gw = med(row.b, &Figure::wall);
    const double sm = med(row.a, &Figure::peakMb), gm = med(row.b, &Figure::peakMb);
    std::printf("%-30s %10.2f %10.2f %6.2f %10.2f %10.2f %6.2f %8.1f %8.1f %6.2f %5.1f-%-5.1f\n", row.name.c_str(), sc,
                gc, sc / gc, sw, gw, sw / gw, sm, gm, gm > 0 ? sm / gm : 0.0, lo, hi);
  }
}

}  // namespace compare
