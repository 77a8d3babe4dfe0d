#pragma once
// The message codes every subsystem shares. A message carries its code as a
// plain number (scripts post any number through PostIt), so the enumeration
// names the codes the program itself makes and handles; a handler compares
// the number it got with these names.

#include <cstdint>

namespace sulka {

enum class MessageCode : int32_t {
  None = 0,                 // a handler without behaviour
  ToolFinished = 1,         // a tool has finished; its technology frees it
  Close = 2,                // close request; quit for the main tool
  WorkDone = 3,             // a piece of work (a drawing, a pass of an interpret) has finished
  ActivateImageTool = 4,    // activates a tool of an image window; data: the tool
  SelectTask = 5,           // a working window selects a task; data: the task tool
  SetTaskSet = 6,           // a working window takes its tasks from a technology
  ElementSelected = 7,      // a selector picked an element; data: the element (its editor takes it over)
  ProtocolText = 8,         // error or warning text for the protocol window
  StopDrawing = 9,          // stop the drawing in progress
  ProgressStart = 10,
  RecordGridRule = 10,      // to a record grid's message element: "<kind>,<key>", rules to run
  ProgressPosition = 11,
  ProgressMaximum = 12,     // a new maximum
  ProgressEnd = 13,
  ProgressText = 14,
  PrintingFinished = 18,    // to the owners of the printed interpret
  DropMainInterpreter = 21, // the main tool drops its main command interpreter
  Ignored22 = 22,           // no effect in the main tool
  ScriptStep = 23,          // next line of a script in step mode
  SaveElement = 26,         // the explorer's "Save" item; data: the element
  LoadElement = 27,         // the explorer's "Load" item; data: the element
  ProjectModified = 29,
  ActivityEnded = 30,       // high activity ended while zero activity is set
  HelpScript = 31,
  StartSolvarine = 32,      // start the companion program Solvarine
  OpenView = 33,            // open a view window on an element
  Redraw = 34,              // redraw an element or the whole input
  RedrawRegion = 35,        // redraw the region an element covers
  RedrawRestart = 36,       // redraw that restarts a running drawing
  OpenExplorer = 39,
  OpenExplorer2 = 40,       // opens the explorer too
  PrintImageWindow = 43,
  StatusText = 47,          // status-bar text; also the piece counts of band and raster drawing
  ScaleDialog = 48,         // scale dialog of the image window
  FitToInput = 49,          // fit the image window to its input
  WindowResized = 50,
  PictureChanged = 52,      // the picture of a drawing has changed; repaint from the device's bitmap
  ToggleQuickView = 53,     // toggle the image window's quick view
  ShowForm = 54,
  HideForm = 55,
  ProjectionChanged = 56,   // a window's projection changed; data: the projection
  NewInputKeepView = 57,    // a map window shows a new input keeping its view
  LengthText = 58,          // "<length>:<last segment>" of a line being drawn or measured
  AreaText = 59,            // "<area>:<last segment>" of an area being measured
  OpenPropertyEditor = 63,
  ElementSplit = 64,        // an element was split or replaced; data: the new part
  Key = 66,
  MouseDown = 67,
  MouseUp = 68,
  MouseMove = 69,
  WheelUp = 70,
  WheelDown = 71,
  DragStart = 72,
  DragOver = 73,
  DragDrop = 74,
  DragEnd = 75,
  ApplyProperty = 76,       // the property editor applies the row of its window
  DroppedFile = 77,         // a dropped file name; an empty text ends the list
  CursorChanged = 78,       // a tool's cursor changed
  TabletPoint = 80,
  Message82 = 82,           // reserved for interface tools; no tool acts on it
  ScriptDialog = 87,
  // A debug program's messages, sent straight to its receiver (never
  // posted); the receiver is no main tool, so 87 means a run starts there.
  ZofDebugRunStart = 87,
  ZofDebugStop = 88,
  ZofDebugError = 89,       // a TErrorMessage: line and text
  ZofDebugLine = 90,        // a TLineMessage: the line paused at
  ZofDebugResume = 92,
  NewProject = 97,
  OpenProject = 98,
  Ignored99 = 99,           // 99 to 107 and 116: no effect in the main tool
  Ignored100 = 100,
  Ignored101 = 101,
  LayerImport = 102,        // import layers by the layer-import dialog
  RemoveDataElement = 103,  // remove an element from the project's data (asks first); data: the element
  Ignored105 = 105,
  Ignored106 = 106,
  ApplicationOptions = 106, // the main window's application options
  Ignored107 = 107,
  RunScriptFile = 112,      // run the script file named by the text
  ChooseStartProject = 113,
  Import = 114,             // import by the option scripts
  Export = 115,             // export by the option scripts
  Ignored116 = 116,
  ProjectScript = 117,
  EditPalette = 120,
  OpenSheetExplorer = 151,  // opens the explorer on the map sheets
  ImageWindowOpen = 24,     // "&Otevřít" of the image window; no action
  ImageWindowSave = 25,     // "&Uložit pod názvem" of the image window; no action
};

constexpr int32_t CodeOf(MessageCode c) { return static_cast<int32_t>(c); }

// A message's number against a named code.
constexpr bool operator==(int32_t code, MessageCode c) { return code == CodeOf(c); }

}  // namespace sulka
