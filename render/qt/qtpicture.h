#pragma once
// Pictures from files read by the platform's image readers (PNG, JPEG, BMP,
// GIF, TIFF ... whatever the installed Qt plug-ins read).

namespace sulka {

// Makes the desktop's picture interpret read its files with Qt.
void InstallQtPictureReader();

}  // namespace sulka
