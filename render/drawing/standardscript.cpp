#include "render/drawing/standardscript.h"

#include <initializer_list>
#include <string_view>

#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "exchange/raster/rasters.h"
#include "geometry/rectentity.h"
#include "render/drawing/interpret.h"
#include "render/drawing/interpretscript.h"

namespace sulka {

SULKA_DEFINE_CLASS(TUniversalMavelScriptCreator, "R_StandardScript") {
  using C = TUniversalMavelScriptCreator;
  b.Boolean<&C::GetNoRect, &C::SetNoRect>("NoRect");
}

void RegisterStandardScriptModule() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(TUniversalMavelScriptCreator::StaticClass());
}

namespace {

struct Row {
  std::initializer_list<const char*> classes;
  const char* interpret;
};

// By name: the feature classes of other subsystems, and the interprets of
// theirs, join the script as soon as they are registered. Classes listed
// in one row share one interpret.
const Row kRows[] = {
    {{"TCross"}, "TInterpretKrizku"},
    {{"TLines"}, "TLinesInterpret"},
    {{"TRaster"}, "TRasterInterpret"},
    {{"TMavelTextElement", "TTextCollection"}, "TInterpretMavTextu"},
    {{"TGeometryTextAnnotation", "TGeometryAnnotationCollection"}, "TGeometryTextAnnotationInterpret"},
    // The temporary texts of the cadastral imports, before parcels are built.
    {{"TtmpText"}, "TTMPTextInterpret"},
    {{"TMavelPointElement", "TPointCollection"}, "TInterpretMavBodu"},
    // Areas and lines read from shapefiles draw as the block's do.
    {{"TMavelAreaElement", "TAreaCollection", "TSHPAreaElement"}, "TInterpretMavPloch"},
    {{"TMavelLineElement", "TPolyLineCollection", "TSHPLineElement"}, "TInterpretMavLinii"},
    {{"Tgis_Parcela"}, "Tgis_ParcelaInterpret"},
    {{"Tgis_ParcelaCast"}, "Tgis_ParcelaCastInterpret"},
    {{"Tgis_SkupinaParcel"}, "Tgis_SkupinaParcelInterpret"},
    {{"Tgis_LS"}, "Tgis_LSInterpret"},
    {{"Tgis_Oddeleni"}, "Tgis_OddeleniInterpret"},
    {{"Tgis_Porost"}, "Tgis_PorostInterpret"},
    {{"Tgis_PorostniSkupina"}, "Tgis_PorostniSkupinaInterpret"},
    {{"TSRFPlocha"}, "TSRFPlochaInterpret"},
    {{"TTEZPlocha"}, "TTezPlochaInterpret"},
    {{"Tgis_LT"}, "Tgis_LTInterpret"},
    {{"TPolyLineElement"}, "TPolyLineElementInterpret"},
    // The markers of the checks, over the feature they share a geometry with.
    {{"TErrorGeometryElement"}, "TErrorGeometryElementInterpret"},
    {{"TDesktop"}, "TDesktopInterpret"},
    {{"TSMO_5"}, "TSMO_Interpret"},
};

TInterpret* NewInterpret(const char* name) {
  const ElementClass* cls = FindElementClass(name);
  if (!cls || !cls->Factory || !cls->InheritsFrom(TInterpret::StaticClass())) return nullptr;
  return static_cast<TInterpret*>(cls->Factory());
}

}  // namespace

void TUniversalMavelScriptCreator::DoIt() {
  TTool::DoIt();
  auto* script = new TInterpretScript();
  script->NoRect = noRect_;
  script->SetElementClass(&TElement::StaticClass());
  SetOutput(script);
  script->AddClass(&TRectEntity::StaticClass());
  for (const Row& row : kRows) {
    const bool rasters = std::string_view(row.interpret) == "TRasterInterpret";
    if (rasters && !RastersOn()) continue;
    TInterpret* interpret = nullptr;
    for (const char* name : row.classes) {
      const ElementClass* cls = FindElementClass(name);
      if (!cls) continue;
      if (!interpret) interpret = NewInterpret(row.interpret);
      if (!interpret) {
        // Rasters that cannot be drawn stay off for the rest of the run.
        if (rasters) SetRastersOn(false);
        break;
      }
      script->AddClassInterpret(cls, interpret);
    }
    // Not taken by any node: its element classes are not there.
    if (interpret && interpret->HasNoOwner()) interpret->Free();
  }
}

}  // namespace sulka
