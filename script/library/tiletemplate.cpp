/*
 * The tool uses the input desktop's first TView as the pattern for the tiles. DoIt checks the tile
 * size and the tile count before it resizes anything, then grows the view to whole tiles and reads
 * its model area. With ReferSpace set it ends by handing that area to the rectangle; otherwise it
 * adds the tiles column by column and frees the pattern view. A refusal sets Error and reports the
 * reason.
 */
#include "script/library/tiletemplate.h"
#include "core/elements/classbuilder.h"

#include <cmath>
#include <string>

#include "core/base/numtext.h"
#include "core/base/strutil.h"
#include "core/elements/catalogue.h"
#include "geometry/drawstyles.h"
#include "geometry/rectentity.h"
#include "platform/ui.h"
#include "render/drawing/colorpalette.h"
#include "render/layout/desktop.h"
#include "render/models/modelscript.h"

namespace sulka {

SULKA_DEFINE_CLASS(TTileTemplate, "t_Tiletm") {
  using C = TTileTemplate;
  b.Float<&C::TileX, &C::TileX>("TileX");
  b.Float<&C::TileY, &C::TileY>("TileY");
  b.Float<&C::dX, &C::dX>("dX");
  b.Float<&C::dy, &C::dy>("dy");
  b.Float<&C::Margin, &C::Margin>("Margin");
  b.Boolean<&C::Frame, &C::Frame>("Frame");
  b.Integer<&C::FrameColor, &C::FrameColor>("FrameColor");
  b.Float<&C::FrameWidth, &C::FrameWidth>("FrameWidth");
  b.Object<TRectEntity, &C::GetReferSpace, &C::SetReferSpace>("ReferSpace");
}

void RegisterTileTemplateModule() { RegisterElementClass(TTileTemplate::StaticClass()); }

// A length of 250 with tiles of 100 gives 2.5: the floor is 2, the fraction 0.5 adds one, so 3
// tiles.
int64_t TTileTemplate::TilesFor(double length, double tile) {
  const double tiles = length / tile;
  // The negated test also catches NaN and keeps huge quotients away from the cast below; both come
  // out as kMaxTiles + 1, which DoIt refuses.
  if (!(tiles < static_cast<double>(kMaxTiles) + 1)) return kMaxTiles + 1;
  if (tiles <= 0) return 0;
  const double whole = std::floor(tiles);
  return static_cast<int64_t>(whole) + (tiles - whole > 1e-9 ? 1 : 0);
}

void TTileTemplate::DoIt() {
  auto* desktop = GetInput() ? GetInput()->As<TDesktop>() : nullptr;
  if (!desktop) return;
  SetOutput(desktop);
  TView* source = desktop->FindElementByClass<TView>();
  if (!source) {
    Report("Dlaždice: plocha " + desktop->GetName() + " nemá žádný pohled, není co dláždit.", MsgKind::Warning);
    return;
  }
  Error = 0;
  const auto refuse = [&](const std::string& why) {
    Error = 1;
    Report("Dlaždice: " + why + " Plocha se nezměnila.");
  };
  if (!(TileX > 0) || !(TileY > 0) || !std::isfinite(TileX) || !std::isfinite(TileY))
    return refuse("rozměr dlaždice (" + FloatToStr(TileX) + " x " + FloatToStr(TileY) + ") musí být kladné číslo.");
  const int64_t nx = std::max<int64_t>(1, TilesFor(source->GetWidth(), TileX));
  const int64_t ny = std::max<int64_t>(1, TilesFor(source->GetHeight(), TileY));
  // TilesFor returns at most kMaxTiles + 1, so the product cannot overflow.
  if (nx > kMaxTiles || ny > kMaxTiles || nx * ny > kMaxTiles)
    return refuse("pohled by dal víc než " + IntToStr(kMaxTiles) + " dlaždic.");
  source->SetWidth(static_cast<double>(nx) * TileX);
  source->SetHeight(static_cast<double>(ny) * TileY);

  if (TRectEntity* refer = referSpace_.get()) {
    if (TModelScript* script = source->FindModelScript()) source->FreeElement(script);
    source->SetReadModel(true);
    const TRectRec r = source->GetModelRect();
    refer->SetBounds(r);
    return;
  }

  source->SetReadModel(true);
  const TRectRec covered = source->GetModelRect();
  // Three tiles of 100 with gaps of 5 and a margin of 10 need 300 + 10 + 20 = 330.
  desktop->SetWidth(static_cast<double>(nx) * TileX + static_cast<double>(nx - 1) * dX + 2 * Margin);
  desktop->SetHeight(static_cast<double>(ny) * TileY + static_cast<double>(ny - 1) * dy + 2 * Margin);
  const TColor penColor = ColorCodeToColor(static_cast<TColorCode>(FrameColor));
  double w = 0;
  double h = 0;
  for (int64_t r = 0; r < nx; ++r) {
    for (int64_t s = 0; s < ny; ++s) {
      auto* tile = new TView();
      tile->SetName("V-" + IntToStr(r) + "-" + IntToStr(s));
      tile->SetMinX(0);
      tile->SetMinY(0);
      tile->SetMaxX(1);
      tile->SetMaxY(1);
      tile->SetWidth(TileX);
      tile->SetHeight(TileY);
      tile->SetScale(source->GetScale());
      tile->SetModel(source->GetModel());
      // All tiles share size, scale and model, so the model extent of the first one serves for the
      // rest.
      if (r == 0 && s == 0) {
        const TRectRec one = tile->GetModelRect();
        w = one.MaxX - one.MinX;
        h = one.MaxY - one.MinY;
      }
      tile->SetX((TileX + dX) * static_cast<double>(r) + Margin);
      tile->SetY((TileY + dy) * static_cast<double>(s) + Margin);
      // Gaps and margin stay out of the model centres, so neighbouring tiles meet in the model:
      // with MinX 1000 and w 200 the centres are 1100, 1300 and so on.
      tile->SetModelCenterX(w / 2 + covered.MinX + w * static_cast<double>(r));
      tile->SetModelCenterY(h / 2 + covered.MinY + h * static_cast<double>(s));
      tile->PenColor = penColor;
      tile->PenWidth = FrameWidth;
      tile->PenStyle = Frame ? TPenStyle::psSolid : TPenStyle::psClear;
      desktop->SetNextElement(tile);
    }
  }
  // Freed only now, because the loop reads the scale and the model from it.
  desktop->FreeElement(source);
}

}  // namespace sulka
