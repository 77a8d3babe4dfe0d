#pragma once
// The window system's colour dialog behind the colour chooser
// (ui/colourchooser.h).

namespace sulka {

class IColourChooser;

IColourChooser* QtColourChooserInstance();

}  // namespace sulka
