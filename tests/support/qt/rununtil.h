#pragma once
// Waiting in Qt tests for what happens in the background (posted messages,
// drawing, timers, files read by Qt): never a fixed sleep.

#include <functional>

#include <QApplication>
#include <QElapsedTimer>

namespace sulka::testing {

// Lets the program run (its posted messages, drawing, timers) until the
// condition holds or a generous time has passed.
inline bool RunUntil(const std::function<bool()>& done, int milliseconds = 30000) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > milliseconds) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

}  // namespace sulka::testing
