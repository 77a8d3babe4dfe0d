#pragma once
// Pictures from files read by the platform's image readers (PNG, JPEG, BMP,
// GIF, TIFF ... whatever the installed Qt plug-ins read).

#include "platform/services.h"

namespace sulka {

// The desktop's picture interpret reading its files with Qt.
ServiceSet QtPictureServices();

}  // namespace sulka
