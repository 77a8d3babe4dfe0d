// Scanning allocates nothing: every allocation of this test program is
// counted, and a script's worth of lines is scanned between two counts.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "script/editor/zofhighlighter.h"

namespace {
// Initialised with a constant, so it is ready for allocations made before main starts.
std::atomic<long> gAllocations{0};
}  // namespace

// Replaces the global operator for the whole program; the standard array form forwards to it and
// is counted too. A size of zero asks for one byte, since malloc(0) may return null and would look
// like a failure.
void* operator new(std::size_t size) {
  ++gAllocations;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
// The memory came from malloc, so both forms of delete must give it back with free.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace sulka {
namespace {

TEST(ZofHighlighterAllocation, ScanningAllocatesNothing) {
  std::string text;
  for (int i = 0; i < 2000; ++i)
    text += "PROGRAM x; (* a\r\n b *) Begin 'str' \"s\" 1.5e3 ; Výměra {} # asm mov end property write\r\n* c\r\nd\r\n*\r\n";
  TZOFHighlighter h;
  size_t tokens = 0;
  // The text and the highlighter are built before this count, so only the scan is measured.
  const long before = gAllocations.load();
  ZofRange range = ZofRange::Normal;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    end = end == std::string::npos ? text.size() : end + 1;
    // Each line starts in the state in which the previous one ended. The comment opened by "(* a"
    // is thus still open on the next line.
    h.SetRange(range);
    h.SetLine(std::string_view(text).substr(start, end - start));
    for (; !h.GetEol(); h.Next()) {
      tokens += h.GetTokenDetails().Length > 0;
      (void)h.GetTokenAttribute();
    }
    range = h.GetRange();
    start = end;
  }
  EXPECT_EQ(gAllocations.load(), before);
  // Guards the check above: a scan that stopped early would also allocate nothing.
  EXPECT_GT(tokens, 50000u);
}

}  // namespace
}  // namespace sulka
