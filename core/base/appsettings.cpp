/*
 * Keeps process-wide settings in separate atomics, so threads may read and set them without a
 * lock, but two settings changed together can be seen half updated.
 */
#include "core/base/appsettings.h"

#include <atomic>

namespace sulka {

namespace {
// Constant-initialized, so static initializers in other files already read these defaults.
std::atomic<bool> gRaster{true};
std::atomic<TCodePage> gCodePage{TCodePage::cpIBM};
std::atomic<bool> gBdeTransliterate{false};
std::atomic<bool> gNoBde{false};
std::atomic<bool> gShpAsMavel{false};
}  // namespace

bool RasterEnabled() { return gRaster; }
// Setters only store and notify nobody; a value read earlier stays old.
void SetRasterEnabled(bool on) { gRaster = on; }
TCodePage ProcessCodePage() { return gCodePage; }
void SetProcessCodePage(TCodePage cp) { gCodePage = cp; }
bool BdeTransliterate() { return gBdeTransliterate; }
void SetBdeTransliterate(bool on) { gBdeTransliterate = on; }
bool NoBde() { return gNoBde; }
void SetNoBde(bool on) { gNoBde = on; }
bool ShpAsMavel() { return gShpAsMavel; }
void SetShpAsMavel(bool on) { gShpAsMavel = on; }

}  // namespace sulka
