#pragma once
// The editors take their mouse events out of the general messages they are
// handed.

#include "ui/inputevents.h"

namespace sulka {

// The message's mouse event; nil for any other message.
inline TFenraMouseEvent* MouseOf(TFenraMessage* msg) { return msg ? msg->As<TFenraMouseEvent>() : nullptr; }

}  // namespace sulka
