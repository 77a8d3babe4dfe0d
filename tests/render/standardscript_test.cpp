/*
 * Builds the standard drawing script and checks which interpret it picks for each kind of element.
 * A creator, given its options first, produces the script on DoIt; the script is then asked for an
 * interpret by element and answers null where there is none. The scripts and elements are freed by
 * hand. Whether rasters are drawn is a global switch that counts while the script is being built.
 */
#include "render/drawing/standardscript.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/elements/catalogue.h"
#include "exchange/block/blockelements.h"
#include "geometry/features.h"
#include "exchange/raster/rasters.h"
#include "exchange/registration.h"
#include "geometry/geometryclasses.h"
#include "render/drawing/featureinterprets.h"
#include "render/drawing/interpretscript.h"
#include "render/registration.h"
#include "render/drawing/textinterpret.h"

namespace sulka {
namespace {

// The drawing classes join the catalogue as the program registers them.
void RegisterDrawing() {
  // Runs again for every script built, so these registrations have to bear being repeated.
  RegisterRenderClasses();
  RegisterBlockInterpretClasses();
  RegisterTextInterpretModule();
  RegisterStandardScriptModule();
}

// The option must be set before DoIt, which builds the script. The script outlives its creator,
// and the caller frees it. The result is null when the output isn't an interpret script.
TInterpretScript* Build(bool noRect) {
  RegisterDrawing();
  auto* creator = new TUniversalMavelScriptCreator();
  creator->SetNoRect(noRect);
  creator->DoIt();
  auto* script = dynamic_cast<TInterpretScript*>(creator->GetOutput());
  creator->Free();
  return script;
}

TEST(StandardScript, EachElementClassMeetsItsInterpretTable) {
  TInterpretScript* script = Build(false);
  ASSERT_NE(script, nullptr);
  EXPECT_EQ(script->GetElementClass(), &TElement::StaticClass());
  struct Row {
    const char* element;
    const char* interpret;  // "" for none
  };
  const Row rows[] = {
      {"TCross", "TInterpretKrizku"},
      {"TLines", "TLinesInterpret"},
      {"TMavelTextElement", "TInterpretMavTextu"},
      {"TTextCollection", "TInterpretMavTextu"},
      {"TMavelPointElement", "TInterpretMavBodu"},
      {"TPointCollection", "TInterpretMavBodu"},
      {"TMavelLineElement", "TInterpretMavLinii"},
      {"TPolyLineCollection", "TInterpretMavLinii"},
      {"TMavelAreaElement", "TInterpretMavPloch"},
      {"TAreaCollection", "TInterpretMavPloch"},
      {"TPolyLineElement", "TPolyLineElementInterpret"},
      {"TRaster", "TRasterInterpret"},
      {"TMultiPolyLineElement", "TPolyLineElementInterpret"},  // through inheritance
      {"TRectEntity", ""},
      {"TAreaElement", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.element);
    const ElementClass* cls = FindElementClass(row.element);
    // An unknown name or a class that can't be created fails its own row, and the remaining rows
    // still run.
    if (!cls || !cls->Factory) {
      ADD_FAILURE() << "no such class";
      continue;
    }
    TElement* e = cls->Factory();
    TInterpret* interpret = script->InterpretFor(e);
    // A missing interpret becomes an empty string, so one comparison serves both kinds of row.
    EXPECT_EQ(interpret ? interpret->ClassName() : std::string(), row.interpret);
    e->Free();
  }
  script->Free();
}

TEST(StandardScript, TextsAndTheirLayersShareOneInterpretAndNoRectIsPassedOn) {
  for (bool noRect : {false, true}) {
    SCOPED_TRACE(noRect);
    TInterpretScript* script = Build(noRect);
    auto* text = new TMavelTextElement();
    auto* layer = new TTextCollection();
    TInterpret* a = script->InterpretFor(text);
    TInterpret* b = script->InterpretFor(layer);
    EXPECT_NE(a, nullptr);
    // Compares addresses: the text and its layer must get the very same object, not two of one
    // class.
    EXPECT_EQ(a, b);
    EXPECT_EQ(script->NoRect, noRect);
    // The null check above doesn't stop the test, so this one protects the call.
    if (a) {
      EXPECT_EQ(a->GetNoRect(), noRect);
    }
    text->Free();
    layer->Free();
    script->Free();
  }
}

TEST(StandardScript, EveryRunBuildsANewScript) {
  RegisterDrawing();
  auto* creator = new TUniversalMavelScriptCreator();
  creator->DoIt();
  TElement* first = creator->GetOutput();
  creator->DoIt();
  TElement* second = creator->GetOutput();
  // Both scripts are still alive here, so different addresses mean two objects. Had the first been
  // freed earlier, the second could have taken its address.
  EXPECT_NE(first, second);
  first->Free();
  second->Free();
  creator->Free();
}

TEST(StandardScript, RastersSwitchedOffLeaveNoRasterNode) {
  for (bool on : {true, false}) {
    SCOPED_TRACE(on);
    SetRastersOn(on);
    TInterpretScript* script = Build(false);
    // Switched back on before anything can end the test, so a failure doesn't leave rasters off
    // for later tests. The script keeps the choice made when it was built.
    SetRastersOn(true);
    ASSERT_NE(script, nullptr);
    TElement* raster = FindElementClass("TRaster")->Factory();
    TInterpret* interpret = script->InterpretFor(raster);
    EXPECT_EQ(interpret ? interpret->ClassName() : std::string(), on ? "TRasterInterpret" : "");
    raster->Free();
    script->Free();
  }
}

}  // namespace
}  // namespace sulka
