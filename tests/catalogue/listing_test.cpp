// The whole class catalogue against a listing kept beside the tests: a change
// of registration order (class numbers go into object files) or of a
// published property list (property indexes go into object files too) shows
// here at once. After a deliberate change, regenerate the listing with
// SULKA_UPDATE_GOLDEN=1 and review its diff.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/elements/catalogue.h"
#include "core/elements/classinfo.h"
#include "support/core/golden.h"

namespace sulka {
namespace {

const std::filesystem::path kGolden = std::filesystem::path(SULKA_TEST_DATA_DIR) / "catalogue.golden";

// Classes the program defines but leaves out of the catalogue on purpose:
// abstract bases, the operator nodes a compiler builds (never made by
// name), helpers a single owner creates, and window-side classes.
const std::set<std::string> kNotRegistered = {
    "TAbsValOperator", "TAliasElement", "TAliases", "TAndOperator", "TArcTanOperator", "TCarryOperator",
    "TChainOperator", "TClassIsOperator", "TCompareOperator", "TConstOperator", "TCoordinate", "TCosOperator",
    "TDelenoOperator", "TDivOperator", "TExpOperator", "TFenraInstance", "TFenraLoader", "TFenraSaver",
    "TFracOperator", "TGauss_Kruger", "TGridInterpret", "TGeographic_WCS", "TGeometryString", "TInheritanceModel",
    "TInheritanceModelEntity", "TInstanceProperties", "TIsAncestorOperator", "TIsOperator", "TJTSK",
    "TKratOperator", "TLnOperator", "TLoader", "TMensiOperator", "TMensiRovnoOperator", "TMinusOperator",
    "TModOperator", "TModelItems", "TNaBooleanOperator", "TNaByteOperator", "TNaCharOperator",
    "TNaFloatOperator", "TNaIntegerOperator", "TNaStringOperator", "TNoPtrOperator", "TNotOperator",
    "TOddOperator", "TOnePtrOperator", "TOrOperator", "TOznacPlochy", "TParameters", "TPlusOperator",
    "TProcessMonitor", "TProchazecLinii", "TProchazecLiniiGauge", "TProchazecObjektu", "TProchazecPloch",
    "TProchazecPlochGauge", "TProgressMonitor", "TPropExistsOperator", "TProperties", "TProperty",
    "TReadPropOperator", "TRecursor", "TRoundOperator", "TRovnoOperator", "TRuzneOperator", "TSelector",
    "TShortList", "TSinOperator", "TSortElements", "TSpaceRect", "TSqrOperator", "TSqrtOperator",
    "TStreamLoader", "TStreamSaver", "TSubstrOperator", "TTools", "TTruncOperator", "TTwoPtrOperator",
    "TUnMinusOperator", "TVetsiOperator", "TVetsiRovnoOperator", "TWCS", "TWCSLibrary", "TWCSWorld",
    // The main tools and their options are made by the program's entry.
    "TBaseOptions", "TMainTool", "TOldMainTool", "TOptions",
    // The tool behind the main window opened on a block's map.
    "TBlockMapTool",
    // The map-sheet template base and the container of map sheets are made by code.
    "TMapSheetTemplate", "TMapSheets",
    // Devices are made by code for a window, a picture or a print run.
    "TBitmapDevice", "TBorderBuffer", "TCanvasDevice", "TDevice", "TDevice_Device", "TImageCanvasDevice",
    "TPrintDevice", "TTileDevice", "TTransparentTileDevice",
    // The raster export's device is made only by its tool.
    "TMavRaster_Device",
    // Drawing helpers: the base of the element interprets, the drawing
    // timer, the node lists of an interpret script.
    "TISInstances", "TRectInterpret", "TTickElement",
    // Printing: the page layout, the dialog's tool and the print run are made
    // by the map window; the layout preview draws its rectangles itself.
    "TLayoutRectInterpret", "TPrint", "TPrintDialogTool", "TPrintPages",
    // Sub-interprets a desktop interpret makes for itself, and the bases of
    // the forest and cadastral area interprets.
    "TSelectedElementInterpret", "TTextInterpret", "TTextBlockInterpret", "TFileInterpret", "TBMPFileInterpret",
    "TFeatureByNameInterpret", "Tgis_ForestUnitInterpret", "Tgis_KatastralElementInterpret",
    // The abstract bases of the frame selectors and the frame tools.
    "TFrameSelector", "TFrameTool",
    // The break-line search keeps its own single-node finder.
    "TFindSingleNodesInQTree",
    // The base of the snap tools holds the query and the result only.
    "TSnapTool",
    // Noding, joining and face building: segment lists, trees, joiners and
    // walkers that the tools make for themselves.
    "TAbscAbscJoiner", "TAbscPoint", "TAddLinesIntoLinesAbscEntity", "TCreateLinQTreeAbsc",
    "TCreateLinesAbscEntity", "TDeleteZeroAbscInFirstLine", "TDivideAbscs", "TJoinerTool", "TLinComparator",
    "TLinesAbscEntity", "TMavLinAbscissa", "TNewAbscOldPointJoiner", "TNewPointOldAbscJoiner",
    "TNodeConector", "TPoinPointJoiner", "TPointsLine", "TProchazecListuQTreeGauge", "TProtocolTool",
    "TQTreeMavLin", "TQTreeMavLinAbsc", "TRemoveSingleLinesInQTree", "TSaveChangedLines",
    // Stroke-font texts and their renderer are made by the interprets that
    // draw with them.
    "TBGIBaseElement", "TBGIFont", "TBGIText", "TBGITextStyle", "TRectBGIElement", "TTextStyles",
    // The label placer of one area and its grid, rings and edge table.
    "TAnalArea", "TAnalDevice", "TAreaPointPlacer", "TIntegerPolygon", "TPolygonList",
    // The text window's device registers with the window library.
    "TMemoFormDevice",
    // Input-event messages travel through the queue only.
    "TFenraShiftEvent", "TFenraMouseEvent", "TFenraKeyEvent", "TFenraCursorEvent", "TFenraExternalDeviceEvent",
    // Text styles are made through NewStyle; the plain text, the colour and
    // position bases of the general interprets, the sheet filler and the
    // collar-file interpreter are made by code.
    "TTextStyle", "TParagraphStyle", "TPlainText", "TGeneralColorInterpret", "TGeneralXYInterpret",
    "TMapSheetFiller", "TMSCInterpret",
    // The image window's tools are made by its manager.
    "TInteractiveTool", "TViewer",
    // The base of the plane transformations is never made by name.
    "TTransformation2D",
    // The base of the thematic maps, their maps and connections.
    "TThematicMapEntity",
    // The base of the XML reader and writer tools; scripts create those.
    "TXMLTool",
    // The structured programs' nodes, variables and compiler: the compiler
    // makes them, never a script by name.
    "TAssignLine", "TCalledVariable", "TCaseLine", "TDBAssignLine", "TDBCaseLine", "TDBExprLine",
    "TDBForLine", "TDBIfLine", "TDBProtectBlock", "TDBRepeatLine", "TDBWhileLine", "TDBZofBlock",
    "TDBZofFunc", "TDBZofProc", "TDBZofProgram", "TElementByNumberOperator", "TElementOperator",
    "TErrorMessage", "TExprLine", "TForLine", "TIfLine", "TLineMessage", "TNormalVariable",
    "TOwnerByNumberOperator", "TOwnerOperator", "TParametr", "TPreCompiler", "TProcCaller",
    "TProgramCompiler", "TPropVariable", "TProtectBlock", "TRepeatline", "TToolInputInfo",
    "TToolOperator", "TVariable", "TWhileLine", "TZofAnd", "TZofBlock", "TZofBreakpoint",
    "TZofChain", "TZofCompare", "TZofConst", "TZofDeleno", "TZofDiv", "TZofFunc", "TZofKrat",
    "TZofLine", "TZofMensi", "TZofMensiRovno", "TZofMinus", "TZofMod", "TZofNot", "TZofOperator",
    "TZofOr", "TZofPlus", "TZofProc", "TZofProgram", "TZofPtrOperator", "TZofRovno", "TZofRuzne",
    "TZofStack", "TZofTwoPtrOperator", "TZofUnMinus", "TZofVetsi", "TZofVetsiRovno",
    // The script editor's debug receiver: each editor makes its own.
    "TZofDebugReceiver"
};

std::string Listing() {
  std::ostringstream out;
  for (TElement* e : ElementClasses()->Children()) {
    auto* c = e->As<TFenraClass>();
    if (!c) continue;
    out << c->ClassNumber << ' ' << c->GetName() << " (" << c->GetUnitName() << ") " << c->GetPropCount() << ':';
    for (int i = 0; i < c->GetPropCount(); ++i) out << (i ? ", " : " ") << c->GetPropName(i);
    out << '\n';
  }
  return out.str();
}

TEST(Catalogue, MatchesTheGoldenListing) {
  sulka::testing::ExpectMatchesGolden(kGolden, Listing());
}

// Every class the sources define is either in the catalogue or in the list
// above, so a new class cannot be forgotten silently.
TEST(Catalogue, EveryDefinedClassIsRegisteredOrListedAsLeftOut) {
  const std::regex define(R"(SULKA_DEFINE_CLASS\(\s*(\w+))");
  std::set<std::string> defined;
  for (const char* dir : {"core", "geometry", "render", "script", "ui", "shell", "app"}) {
    for (const auto& f : std::filesystem::recursive_directory_iterator(std::filesystem::path(SULKA_SOURCE_DIR) / dir)) {
      if (f.path().extension() != ".cpp") continue;
      std::ifstream in(f.path(), std::ios::binary);
      const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      for (std::sregex_iterator m(text.begin(), text.end(), define), end; m != end; ++m) defined.insert((*m)[1]);
    }
  }
  EXPECT_GT(defined.size(), kNotRegistered.size());
  for (const std::string& name : defined) {
    SCOPED_TRACE(name);
    const bool registered = FindElementClass(name) != nullptr;
    EXPECT_NE(registered, kNotRegistered.contains(name)) << (registered ? "registered but listed as left out"
                                                                        : "neither registered nor listed as left out");
  }
  for (const std::string& name : kNotRegistered) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(defined.contains(name)) << "listed as left out but defined nowhere";
  }
}

}  // namespace
}  // namespace sulka
