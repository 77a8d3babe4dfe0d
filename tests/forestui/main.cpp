#include <gtest/gtest.h>

#include <QApplication>

#include "core/registration.h"
#include "editing/annotation/annotationeditor.h"
#include "editing/annotation/simpletexteditor.h"
#include "editing/editors/areaeditors.h"
#include "editing/editors/hatcheditor.h"
#include "editing/editors/linedialog.h"
#include "editing/editors/measuretools.h"
#include "editing/editors/mergemarkdialog.h"
#include "editing/editors/mergemarks.h"
#include "editing/editors/noframeeditor.h"
#include "editing/editors/borderzip.h"
#include "editing/editors/nodeeditor.h"
#include "editing/editors/paralleleditor.h"
#include "editing/editors/mavelpointdialog.h"
#include "editing/editors/pointeditor.h"
#include "editing/editors/polyeditor.h"
#include "editing/editors/rastermanipulator.h"
#include "editing/registration.h"
#include "exchange/registration.h"
#include "forestmodel/tools/forestlines.h"
#include "forestui/exportlhcdialog.h"
#include "forestui/exportzazdialog.h"
#include "forestui/registration.h"
#include "geometry/registration.h"
#include "geometry/spatial/registration.h"
#include "render/drawing/blockinterprets.h"
#include "render/drawing/cadastralsheetinterpret.h"
#include "render/registration.h"
#include "script/registration.h"
#include "script/scripttools.h"
#include "shell/frameselection.h"
#include "shell/mapspaces.h"
#include "shell/measuremonitor.h"
#include "shell/patternmonitor.h"
#include "shell/registration.h"
#include "digitising/tabletmanager.h"
#include "exchange/serial/serialport.h"
#include "exchange/serial/tablet.h"

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  sulka::RegisterCoreClasses();
  sulka::RegisterGeometryClasses();
  sulka::RegisterSpatialClasses();
  sulka::RegisterExchangeClasses();
  sulka::RegisterRenderClasses();
  sulka::RegisterScriptClasses();
  sulka::RegisterShellClasses();
  sulka::RegisterFrameSelectionModule();
  sulka::RegisterForestUiClasses();
  sulka::RegisterPatternMonitorModule();
  sulka::RegisterExportLHCDialogModule();
  sulka::RegisterExportZazDialogModule();
  // The selectors, editors and dialogs of the sample map window's bar
  // "Editace".
  sulka::RegisterEditingClasses();
  sulka::RegisterLineDialogModule();
  sulka::RegisterAreaEditorModule();
  sulka::RegisterPolyEditorModule();
  sulka::RegisterNoFrameEditorModule();
  // The store tool of the bar's shape editor.
  sulka::RegisterScriptToolModule();
  sulka::RegisterLineDialogModule();
  sulka::RegisterAreaEditorModule();
  sulka::RegisterPolyEditorModule();
  sulka::RegisterNoFrameEditorModule();
  sulka::RegisterParallelEditorModule();
  // The bar "Měření" and the measure monitor of the bottom bar.
  sulka::RegisterMeasureMonitorModule();
  sulka::RegisterMeasureToolsModule();
  // The bar's point editor, its dialog and the interpret it draws with.
  sulka::RegisterBlockInterpretClasses();
  sulka::RegisterMavelPointDialogModule();
  sulka::RegisterPointEditorModule();
  // The hatched-area editor of the bar and the tool gathering its frames.
  sulka::RegisterForestLinesModule();
  sulka::RegisterSRFEditorModule();
  // The label editor of the bar "Popisy" and its dialog.
  sulka::RegisterAnnotationEditorModule();
  // The node editor of the bar.
  sulka::RegisterNodeEditorModule();
  // The simple text editor of the bar "Popisy".
  sulka::RegisterSimpleTextEditorModule();
  // The merge-mark and half-mark editors of the bar and the dialog.
  sulka::RegisterMergeMarksModule();
  sulka::RegisterMergeMarkDialogModule();
  // The raster manipulator of the bar "Rastry" and its dialog.
  sulka::RegisterRasterManipulatorModule();
  // The border zipper of the bar "Editace".
  sulka::RegisterBorderZipModule();
  // The sheet grids and the bar's sheet-grid overlay tool.
  sulka::RegisterCadastralSheetsModule();
  sulka::RegisterMapSpacesModule();
  // The map manager and the view frame of the bar "Mapy".
  sulka::RegisterThematicClasses();
  // The tablet manager of the bar "Digitalizace", with its port and tablet.
  sulka::RegisterSerialPortModule();
  sulka::RegisterTabletModule();
  sulka::RegisterTabletManagerModule();
  // The controls and pages of the window the button "Vrstvy" builds.
  sulka::RegisterScriptControlClasses();
  return RUN_ALL_TESTS();
}
