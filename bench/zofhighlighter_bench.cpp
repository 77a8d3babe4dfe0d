// The Zof highlighter over a script of 100,000 lines (5.4 MB), every line
// scanned as the editor scans it when the whole text is drawn: its tokens
// walked with the state carried from the line before. With SULKA_BENCH_DIR
// set, the script is written there as zof100k.zof, for
// bench/run-zofhighlighter-bench.sh to give the same file to pygmentize.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "script/editor/zofhighlighter.h"

namespace {

using namespace sulka;

// Lines of the kinds scripts hold, repeated with changing numbers.
struct Script {
  std::string text;
  std::vector<std::string_view> lines;

  Script() {
    const char* const kinds[] = {
        "; Přebarví porosty podle hlavní dřeviny a věku {}\r\n",
        "PROGRAM Barvy{}; USES Porosty, Plochy, Dreviny;\r\n",
        "VAR Plocha{}: Float; Pocet: Integer; Nazev: String;\r\n",
        "BEGIN  // hlavní blok: přebarví porosty a sečte plochy skupin\r\n",
        "  Plocha{0} := Plocha{0} + WORLD.ObjectModel.DATA.ELEMENT[{0}].Plocha * 1.5e3;\r\n",
        "  IF (Pocet <> {}) AND (Nazev = 'Smrk ztepilý') THEN DoIt(x, \"text\");\r\n",
        "  (* součet ploch\r\n",
        "     po skupinách {} *)\r\n",
        "  FOR i := 1 TO {} DO Pocet := Pocet + 1; // počítadlo\r\n",
        "* hvězdičkový komentář {}\r\n",
        "  přes více řádků, s textem 'neuzavřený a (* uvnitř\r\n",
        "* konec hvězdičkového komentáře {}\r\n",
        "  CreateElement(TStringElement, Porost{}, \"13c\"); {{ blok }}\r\n",
        "END.  // konec programu pro přebarvení porostů podle dřevin\r\n",
    };
    std::vector<size_t> starts;
    for (size_t i = 0; starts.size() < 100000; ++i) {
      starts.push_back(text.size());
      text += fmt::format(fmt::runtime(kinds[i % std::size(kinds)]), i);
    }
    starts.push_back(text.size());
    for (size_t k = 0; k + 1 < starts.size(); ++k)
      lines.push_back(std::string_view(text).substr(starts[k], starts[k + 1] - starts[k]));
  }
};

const Script& SharedScript() {
  static const Script s;
  return s;
}

void BM_ZofScanner(benchmark::State& state) {
  const Script& s = SharedScript();
  if (const char* dir = std::getenv("SULKA_BENCH_DIR"); dir && *dir)
    std::ofstream(std::string(dir) + "/zof100k.zof", std::ios::binary) << s.text;
  TZOFHighlighter h;
  size_t tokens = 0;
  for (auto _ : state) {
    tokens = 0;
    ZofRange range = ZofRange::Normal;
    for (std::string_view line : s.lines) {
      h.SetRange(range);
      h.SetLine(line);
      for (; !h.GetEol(); h.Next()) {
        benchmark::DoNotOptimize(h.GetTokenKind());
        ++tokens;
      }
      range = h.GetRange();
    }
    benchmark::DoNotOptimize(range);
  }
  state.counters["lines"] = static_cast<double>(s.lines.size());
  state.counters["MB"] = static_cast<double>(s.text.size()) / 1e6;
  state.counters["tokens"] = static_cast<double>(tokens);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(s.text.size()));
}
BENCHMARK(BM_ZofScanner)->Unit(benchmark::kMillisecond);

}  // namespace
