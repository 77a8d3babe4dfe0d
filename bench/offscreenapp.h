#pragma once
// The Qt application the benchmarks that draw or print need: made once,
// offscreen, by whichever of them runs first in the process. A widgets
// application, as the script editor's control is a widget.

#include <QApplication>

namespace sulka {

inline void EnsureOffscreenApplication() {
  if (QGuiApplication::instance()) return;
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[] = "sulka_bench";
  static char* argv[] = {name, nullptr};
  new QApplication(argc, argv);
}

}  // namespace sulka
