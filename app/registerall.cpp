#include "app/registerall.h"

#include "app/maintool/maintool.h"
#include "checks/registration.h"
#include "core/files/inifile.h"
#include "core/registration.h"
#include "editing/annotation/porosttextvisibility.h"
#include "editing/annotation/simpletexteditor.h"
#include "editing/annotation/texttools.h"
#include "editing/editors/areaeditors.h"
#include "editing/editors/hatcheditor.h"
#include "editing/editors/polyeditor.h"
#include "exchange/block/mavelkinds.h"
#include "exchange/dgn/dgnimport.h"
#include "exchange/dxf/dxfimport.h"
#include "exchange/registration.h"
#include "forestui/exportlhcdialog.h"
#include "forestui/exportzazdialog.h"
#include "exchange/export/registration.h"
#include "forestdata/codelists/registration.h"
#include "forestdata/inventory/older/lhp160.h"
#include "forestdata/inventory/older/standardimport.h"
#include "forestdata/inventory/registration.h"
#include "forestdata/inventory/transfer/etazmaly.h"
#include "forestdata/inventory/xml/planxmlexport.h"
#include "forestdata/inventory/xml/planxmlreader.h"
#include "forestdata/inventory/xml/planxmlzaz.h"
#include "forestdata/records/registration.h"
#include "forestmodel/builders/registration.h"
#include "forestmodel/cadastre/dgnparcels.h"
#include "forestmodel/cadastre/isknparcels.h"
#include "forestmodel/registration.h"
#include "forestmodel/tools/registration.h"
#include "editing/editors/linedialog.h"
#include "editing/editors/measuretools.h"
#include "editing/annotation/annotation.h"
#include "editing/annotation/annotationinterpret.h"
#include "editing/annotation/annotationeditor.h"
#include "editing/annotation/createannotation.h"
#include "editing/annotation/textsandlines.h"
#include "editing/editors/noframeeditor.h"
#include "editing/editors/mergemarkdialog.h"
#include "editing/editors/mergemarks.h"
#include "editing/editors/borderzip.h"
#include "editing/editors/nodeeditor.h"
#include "editing/editors/paralleleditor.h"
#include "editing/editors/mavelpointdialog.h"
#include "editing/editors/pointeditor.h"
#include "editing/editors/rastermanipulator.h"
#include "digitising/tabletmanager.h"
#include "editing/registration.h"
#include "exchange/block/qar30loader.h"
#include "exchange/serial/serialport.h"
#include "exchange/serial/tablet.h"
#include "forestui/findings.h"
#include "forestui/registration.h"
#include "geometry/registration.h"
#include "geometry/spatial/registration.h"
#include "geometry/transformation.h"
#include "render/drawing/blockinterprets.h"
#include "render/drawing/cadastralsheetinterpret.h"
#include "render/drawing/rasterexport.h"
#include "shell/rasterexportdialog.h"
#include "render/layout/desktopinterprets.h"
#include "render/drawing/featureinterprets.h"
#include "render/models/layerimport.h"
#include "render/drawing/nodeinterprets.h"
#include "geometry/paralleltool.h"
#include "render/layout/print.h"
#include "render/registration.h"
#include "render/drawing/standardscript.h"
#include "render/drawing/textinterpret.h"
#include "render/drawing/tmptextinterpret.h"
#include "script/library/registration.h"
#include "script/comparemodel.h"
#include "script/registration.h"
#include "script/xml/registration.h"
#include "shell/frameselection.h"
#include "shell/mapspaces.h"
#include "shell/measuremonitor.h"
#include "shell/patternmonitor.h"
#include "shell/graphicframe.h"
#include "shell/registration.h"
#include "shell/statistics.h"
#include "shell/wmslayer.h"
#include "shell/taskform.h"
#include "shell/txtblkdialog.h"
#include "shell/vartextdialog.h"
#include "ui/registration.h"

namespace sulka {

void RegisterAllClasses() {
  RegisterCoreClasses();
  RegisterGeometryClasses();
  RegisterSpatialClasses();
  RegisterExchangeClasses();
  RegisterRenderClasses();
  RegisterScriptClasses();
  RegisterBlockInterpretClasses();
  RegisterParallelToolClasses();
  RegisterTextInterpretModule();
  RegisterStandardScriptModule();
  RegisterPrintModule();
  RegisterUiClasses();
  RegisterShellClasses();
  RegisterDesktopInterpretModule();
  RegisterSheetAndForestInterpretModule();
  RegisterLayerImportModule();
  RegisterMapSheetClasses();
  RegisterTxtBlkDialogModule();
  RegisterMainToolModule();
  // Last, so that the classes registered before keep their numbers.
  RegisterNodeInterpretModule();
  // The forest and parcel models stand on the geometry, the spatial engine
  // and data exchange; the interprets that draw them find their classes by
  // name when they draw, so the models may come after them, keeping the
  // numbers of every class registered before.
  RegisterForestModelClasses();
  // The map window's frame selection tool came after them, for the same
  // reason.
  RegisterFrameSelectionModule();
  // The script procedure tools, after them for the same reason.
  RegisterScriptToolClasses();
  // The builders read layers through render and fill the forest models;
  // for the same reason.
  RegisterForestBuilderClasses();
  // The forest map's dialogs, after the models they edit; last.
  RegisterForestUiClasses();
  // The tools that test and repair the models, after everything they use.
  RegisterForestToolClasses();
  // The forest records and their collections, after the forest tools.
  RegisterForestDataClasses();
  // The plan's record classes, on the record base.
  RegisterForestRecordClasses();
  // The inventory databases, on the records they fill.
  RegisterForestInventoryClasses();
  // The map window's hatching of what those tools find, after them for the
  // same reason.
  RegisterPatternMonitorModule();
  // The findings window of the map window's checks, after them for the
  // same reason.
  RegisterFindingsModule();
  // The editors, selectors and editing devices, after every module before
  // them, for the same reason.
  RegisterEditingClasses();
  // The object kinds of the block format, after everything before them.
  RegisterMavelKindModule();
  // The exporters into blocks, after every module before them, for the same
  // reason.
  RegisterExportClasses();
  // The line dialogs, after every module before them, for the same reason.
  RegisterLineDialogModule();
  // The editors that build areas from lines, after every module before them,
  // for the same reason.
  RegisterAreaEditorModule();
  // The exporters of layers and forest units into blocks, for the same
  // reason.
  RegisterBlockExportModule();
  // The dialog of the forest-unit export, for the same reason.
  RegisterExportLHCDialogModule();
  // The line and shape editors, for the same reason.
  RegisterPolyEditorModule();
  // The frameless line editor and the line divider, after every module
  // before them, for the same reason.
  RegisterNoFrameEditorModule();
  // The parallel line editor and its dialog, after every module before
  // them, for the same reason.
  RegisterParallelEditorModule();
  // The measure monitor and the measuring tools, after every module before
  // them, for the same reason.
  RegisterMeasureMonitorModule();
  RegisterMeasureToolsModule();
  // The point dialog and the point editor, after every module before them,
  // for the same reason.
  RegisterMavelPointDialogModule();
  RegisterPointEditorModule();
  // The hatched-area editor, after every module before it, for the same
  // reason.
  RegisterSRFEditorModule();
  // The annotation layers, their labels and the labels' drawing, for the
  // same reason.
  RegisterAnnotationModule();
  RegisterLinkTextModule();
  RegisterAnnotationInterpretModule();
  // The tool that builds and keeps annotation layers up to date, for the
  // same reason.
  RegisterCreateTextAnnotationModule();
  // The text measuring, splitting and stroking tools, for the same reason.
  RegisterTextToolsModule();
  // Block texts and lines into labels and back, for the same reason.
  RegisterTextsAndLinesModule();
  // The label editor and its dialog, for the same reason.
  RegisterAnnotationEditorModule();
  // The node editor, for the same reason.
  RegisterNodeEditorModule();
  // The simple text editor and the one-label-per-stand tool, for the same
  // reason.
  RegisterSimpleTextEditorModule();
  RegisterPorostTextVisibilityModule();
  // The old cadastral sheet grids and their drawing, for the same reason.
  RegisterCadastralSheetsModule();
  // The raster export, for the same reason.
  RegisterRasterExportModule();
  RegisterRasterExportDialogModule();
  // The identical points and their transformations, for the same reason.
  RegisterTransformationModule();
  // The INI file element and the INI tools, for the same reason.
  RegisterIniElementModule();
  // The merge-mark and half-mark editors and the merge-mark dialog, for the
  // same reason.
  RegisterMergeMarksModule();
  RegisterMergeMarkDialogModule();
  // The raster manipulator and its dialog, for the same reason.
  RegisterRasterManipulatorModule();
  // The border zipper, for the same reason.
  RegisterBorderZipModule();
  // The sheet-grid overlay tool of the map window, for the same reason.
  RegisterMapSpacesModule();
  RegisterCheckClasses();
  // The script procedure library, the block-layer tools, the file selection
  // and the tile template, after every module before them, for the same
  // reason.
  RegisterScriptLibraryClasses();
  // Model comparison, thematic maps with the map manager and their editor,
  // the view history, task models and message groups, for the same reason.
  RegisterCompareModelModule();
  RegisterThematicClasses();
  // The reduced storeys of the inventory, after every module before them,
  // for the same reason.
  RegisterSmallStoreyModule();
  // The DGN reader with the temporary texts and their drawing, for the same
  // reason.
  RegisterDgnModule();
  RegisterTmpTextInterpretModule();
  RegisterCadastreDgnModule();
  // The XML documents and tools, for the same reason.
  RegisterScriptXmlClasses();
  RegisterPlanXmlReaderModule();
  // The serial port, the digitiser tablet and the loader of the sibling
  // editor's files, for the same reason.
  RegisterSerialPortModule();
  RegisterTabletModule();
  RegisterQar30LoaderModule();
  // The tablet manager of the map window, for the same reason.
  RegisterTabletManagerModule();
  // The older plan records' reader and the national-standard import tool,
  // for the same reason.
  RegisterLhp160Module();
  RegisterStandardImportModule();
  // The name-and-text dialog by name, for the scripts that ask with it, for
  // the same reason.
  RegisterVarTextDialogClass();
  // The task form, for the same reason.
  RegisterTaskFormModule();
  // The forest-plan XML export, for the same reason.
  RegisterPlanXmlExportModule();
  // The control tools, views and pages scripts build windows from, for the
  // same reason.
  RegisterScriptControlClasses();
  // The state-forest completion of forest-plan XML files, for the same reason.
  RegisterPlanXmlZazModule();
  // The state-forest export dialog, for the same reason.
  RegisterExportZazDialogModule();
  // The readers of the cadastral exchange formats (VGI, VFK), for the same
  // reason.
  RegisterCadastreIsknModule();
  // The DXF drawing import, for the same reason.
  RegisterDxfImportModule();
  // The WMS layer reference and the project statistics with the version
  // element, for the same reason.
  RegisterWmsLayerModule();
  RegisterStatisticsModule();
  // The graphic frame, for the same reason.
  RegisterGraphicFrameModule();
}

}  // namespace sulka
