#pragma once
// Windows whose size and place come from a fixed design are shrunk and moved
// onto the screen they open on: designed for a larger one, their right or
// bottom edge, and the buttons there, would lie past it.

#include <QRect>

#include <algorithm>

namespace sulka {

// The rectangle shrunk and moved so that all of it lies in the room.
inline QRect FitInto(QRect r, const QRect& room) {
  r.setWidth(std::min(r.width(), room.width()));
  r.setHeight(std::min(r.height(), room.height()));
  r.moveLeft(std::clamp(r.left(), room.left(), room.right() - r.width() + 1));
  r.moveTop(std::clamp(r.top(), room.top(), room.bottom() - r.height() + 1));
  return r;
}

}  // namespace sulka
