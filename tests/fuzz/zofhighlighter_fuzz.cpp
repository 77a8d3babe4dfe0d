// The Zof highlighter over random lines and start states: every line's
// tokens follow each other without gap or overlap, none is empty, and
// together they cover the line exactly, whatever state the line starts in.
// The first byte of the input chooses the first state; the lines are the
// rest cut after each line feed.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "script/editor/zofhighlighter.h"

namespace {

using namespace sulka;

ZofRange Scan(TZOFHighlighter& h, std::string_view line, ZofRange start) {
  h.SetRange(start);
  h.SetLine(line);
  size_t covered = 0;
  for (; !h.GetEol(); h.Next()) {
    const std::string_view token = h.GetToken();
    if (token.empty() || h.GetTokenPos() != covered || token.data() != line.data() + covered) {
      std::fprintf(stderr, "token at %zu of %zu does not follow the one before\n", h.GetTokenPos(), line.size());
      std::abort();
    }
    covered += token.size();
    if (covered > line.size()) std::abort();
  }
  if (covered != line.size()) {
    std::fprintf(stderr, "tokens cover %zu of %zu bytes\n", covered, line.size());
    std::abort();
  }
  const auto end = static_cast<int>(h.GetRange());
  if (end < 0 || end >= kZofRangeCount) std::abort();
  return h.GetRange();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  TZOFHighlighter h;
  const auto first = static_cast<int>(data[0] % kZofRangeCount);
  ZofRange carried = static_cast<ZofRange>(first);
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  size_t at = 0;
  int index = 0;
  while (at <= text.size()) {
    size_t end = text.find('\n', at);
    end = end == std::string_view::npos ? text.size() : end + 1;
    const std::string_view line = text.substr(at, end - at);
    // Each line as the editor gives it, and once more from another state.
    carried = Scan(h, line, carried);
    Scan(h, line, static_cast<ZofRange>((first + index) % kZofRangeCount));
    ++index;
    if (end == text.size()) break;
    at = end;
  }
  return 0;
}
