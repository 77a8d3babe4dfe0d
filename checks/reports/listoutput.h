#pragma once
// Where the lists' workbooks go. There is no spreadsheet program that would
// keep a list open for the user: a workbook a list (or a script's cell
// writer) leaves open and unsaved is written as .xlsx into the reports
// folder, the "vypocty" folder of the open project, and then opened in the
// desktop's spreadsheet program when there is a display (the document
// opener of ui/desktop.h); a batch run tells the path instead.

#include <string>
#include <string_view>

namespace sulka {

class TWorkbook;

// The open project's folder (its data folder), empty when no project is
// open.
std::string OpenProjectFolder();

// Whether the workbook has nothing to show: no sheet holds a cell.
bool WorkbookIsEmpty(const TWorkbook& workbook);

// Writes the workbook as "<folder>/vypocty/<name>.xlsx" (an empty folder
// stands for the open project's), an older file of that name replaced only
// once the new one is whole, remembers the path in the workbook and opens
// or announces the file. The path written, or empty: an empty workbook is
// skipped silently; no project, a name that is no file name, or a folder
// that cannot be written is reported and leaves no file.
std::string WriteListWorkbook(TWorkbook& workbook, std::string_view name, const std::string& folder = {});

// The same for a workbook a script's cell writer leaves behind: written
// only while it is still open in the held application and never saved,
// named after its first sheet.
std::string WriteLeftWorkbook(TWorkbook* workbook, const std::string& folder = {});

}  // namespace sulka
