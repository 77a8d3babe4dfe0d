#pragma once
// The desktop of the windowed program (ui/desktop.h): the mouse and the
// screens as Qt sees them, a QMenu for the pop-up menu, and the two sounds
// played through Qt Multimedia from the WAV files that ship in "sounds"
// beside the program.

#include <cstdint>
#include <string>

#include "platform/services.h"
#include "ui/desktop.h"

namespace sulka {

// The caller keeps a QApplication alive while it is installed.
ServiceSet QtDesktopServices();
IDesktop& QtDesktop();
// The file the sound is played from: "sounds\..." beside the program (or
// in the data folder that stands in for its folder).
std::string DesktopSoundFile(DesktopSound sound);
// How far the sound's file is read: the first Play reads it, in the
// background; a file that cannot be read (missing, no sound) fails, and
// playing it does nothing.
enum class SoundState : uint8_t { NotRead, Reading, Ready, Failed };
SoundState DesktopSoundState(DesktopSound sound);
// Frees the sounds read so far, before the application object goes; the
// next Play reads them again.
void ReleaseDesktopSounds();

}  // namespace sulka
