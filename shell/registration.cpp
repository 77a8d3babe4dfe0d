/*
 * Runs the registration functions of the shell's modules in three groups, each at most once. The
 * order of the calls is part of the result: class numbers depend on it, so a call moved or
 * inserted shifts the classes registered after it. The groups do not call each other, so the
 * caller has to keep them in order.
 */
#include "shell/registration.h"

#include "shell/actions.h"
#include "shell/conditionfilter.h"
#include "shell/controlelements.h"
#include "shell/controlelementsex.h"
#include "shell/pagetools.h"
#include "shell/confirmdialog.h"
#include "shell/explorer.h"
#include "shell/fenradialog.h"
#include "shell/vartextdialog.h"
#include "shell/projectdialog.h"
#include "shell/propertyeditor.h"
#include "shell/selectdir.h"
#include "shell/textdialog.h"
#include "shell/extendedformtool.h"
#include "shell/graphicform.h"
#include "shell/mapmanager.h"
#include "shell/projectioninfo.h"
#include "shell/taskmodels.h"
#include "shell/thematiceditor.h"
#include "shell/thematicmaps.h"
#include "shell/monitors.h"
#include "shell/selectedgeometry.h"
#include "shell/toolgroup.h"
#include "shell/viewertools.h"
#include "ui/registration.h"

namespace sulka {

void RegisterShellClasses() {
  static bool done = false;
  if (done) return;
  // Set before the calls, so a nested call also returns at once.
  done = true;
  // The interface classes come first, so the shell's own are numbered after them.
  RegisterUiClasses();
  RegisterFenraDialogModule();
  RegisterConfirmDialogModule();
  RegisterVarTextDialogModule();
  RegisterProjectDialogModule();
  RegisterExplorerModule();
  RegisterPropertyEditorModule();
  RegisterSelectDirModule();
  RegisterTextDialogModule();
  RegisterActionsModule();
  RegisterToolGroupModule();
  RegisterExtendedFormToolModule();
  RegisterSelectedGeometryModule();
  RegisterGraphicFormModule();
  RegisterViewerToolsModule();
  RegisterMonitorsModule();
}

void RegisterThematicClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterThematicMapModule();
  RegisterThematicEditorModule();
  RegisterMapManagerModule();
  RegisterProjectionInfoModule();
  RegisterTaskModelModule();
  RegisterConditionFilterModule();
}

// Does not check that the other groups have run.
void RegisterScriptControlClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterControlElementsModule();
  RegisterControlElementsExModule();
  RegisterPageToolsModule();
}

}  // namespace sulka
