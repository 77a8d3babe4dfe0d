// The script editor's control over a script of 100,000 lines, offscreen:
// loading it and showing the first screen styled, then reaching its end;
// and a key typed at line 50,000, counting the lines styled again (only
// those whose state the edit changed, and the screen's).

#include <benchmark/benchmark.h>

#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QEventLoop>

#include <chrono>
#include <string>

#include "offscreenapp.h"
#include "script/editor/qt/qtcodeeditor.h"

namespace sulka {
namespace {

using S = QsciScintillaBase;

std::string LongScript() {
  std::string text;
  for (int i = 0; i < 100'000; ++i)
    text += "  Plocha := Plocha + x" + std::to_string(i) + "; (* soucet porostu *) // " + std::to_string(i) + "\n";
  return text;
}

// Lets the control paint until the condition holds (or 10 s pass).
template <class Done> void PaintUntil(Done done) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done() && std::chrono::steady_clock::now() < end) QApplication::processEvents(QEventLoop::AllEvents, 5);
}

void BM_ZofEditorLongScript(benchmark::State& state) {
  EnsureOffscreenApplication();
  const std::string text = LongScript();
  double firstScreen = 0, toEnd = 0, restyledLines = 0;
  for (auto _ : state) {
    QsciScintilla widget;
    widget.resize(900, 600);
    QtCodeEditor editor(&widget);
    const auto t0 = std::chrono::steady_clock::now();
    editor.LoadText(text);
    widget.show();
    PaintUntil([&] { return widget.SendScintilla(S::SCI_GETENDSTYLED) > 0; });
    const auto t1 = std::chrono::steady_clock::now();
    const long length = widget.SendScintilla(S::SCI_GETLENGTH);
    widget.SendScintilla(S::SCI_DOCUMENTEND);
    PaintUntil([&] { return widget.SendScintilla(S::SCI_GETENDSTYLED) >= length; });
    const auto t2 = std::chrono::steady_clock::now();
    firstScreen += std::chrono::duration<double>(t1 - t0).count();
    toEnd += std::chrono::duration<double>(t2 - t1).count();
    // A key at line 50,000 with that line shown: styling starts there again
    // and stops where the screen and the changed states end.
    editor.SetCaret({50'000, 2});
    widget.SendScintilla(S::SCI_SCROLLCARET);
    PaintUntil([&] { return widget.SendScintilla(S::SCI_GETENDSTYLED) >= length; });
    const long lineStart = widget.SendScintilla(S::SCI_POSITIONFROMLINE, 50'000UL);
    widget.SendScintilla(S::SCI_ADDTEXT, 1UL, "x");
    PaintUntil([&] { return widget.SendScintilla(S::SCI_GETENDSTYLED) > lineStart + 1; });
    const long styledTo = widget.SendScintilla(S::SCI_GETENDSTYLED);
    restyledLines += static_cast<double>(widget.SendScintilla(S::SCI_LINEFROMPOSITION, static_cast<unsigned long>(styledTo)) - 50'000 + 1);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["first_screen_s"] = firstScreen / n;
  state.counters["to_end_s"] = toEnd / n;
  state.counters["restyled_lines"] = restyledLines / n;
}
BENCHMARK(BM_ZofEditorLongScript)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace sulka
