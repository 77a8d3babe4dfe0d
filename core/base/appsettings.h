#pragma once
// Process-wide settings that the options set and other subsystems read
// directly: whether raster layers are built and drawn, the code page of
// exported map texts, and the choices of how attribute tables and
// shapefiles are opened.

#include "core/base/codepage.h"

namespace sulka {

// Raster layers are built and drawn; true until the options say otherwise.
bool RasterEnabled();
void SetRasterEnabled(bool on);
// The code page of exported map texts and of the text editor.
TCodePage ProcessCodePage();
void SetProcessCodePage(TCodePage cp);
// Transliteration of dBASE tables opened through the database layer.
bool BdeTransliterate();
void SetBdeTransliterate(bool on);
// Attribute tables through the plain dBASE reader instead of the database layer.
bool NoBde();
void SetNoBde(bool on);
// Shapefile import creates the block format's features.
bool ShpAsMavel();
void SetShpAsMavel(bool on);

}  // namespace sulka
