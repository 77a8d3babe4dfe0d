#include "checks/reports/listoutput.h"

#include <filesystem>
#include <system_error>
#include <unistd.h>

#include "core/base/paths.h"
#include "core/elements/pathlang.h"
#include "core/tools/world.h"
#include "forestdata/codelists/util/workbook.h"
#include "platform/services.h"
#include "platform/ui.h"
#include "ui/desktop.h"

namespace sulka {

namespace {

constexpr const char* kNoProject = "Není otevřen žádný projekt: sešit „{}“ nebyl uložen.";

// The list's name as one file-name component: what would separate folders
// or climb out of the reports folder becomes "_".
std::string FileComponent(std::string_view name) {
  std::string out;
  for (const char c : name) {
    const auto u = static_cast<unsigned char>(c);
    out += (u < 0x20 || c == '/' || c == '\\' || c == ':') ? '_' : c;
  }
  while (!out.empty() && (out.back() == ' ' || out.back() == '.')) out.pop_back();
  if (!out.empty() && out.front() == '.') out.front() = '_';
  return out;
}

std::string Replace(std::string text, std::string_view what, std::string_view with) {
  if (const size_t at = text.find(what); at != std::string::npos) text.replace(at, what.size(), with);
  return text;
}

}  // namespace

std::string OpenProjectFolder() {
  TWorld* world = World();
  if (!world) return {};
  try {
    return GetTextByPath(world, "MainTool.Project.DataDirectory");
  } catch (const std::exception&) {
    // A main tool without a project, or no main tool: no project is open.
    return {};
  }
}

bool WorkbookIsEmpty(const TWorkbook& workbook) {
  for (int i = 0; i < workbook.WorksheetCount(); ++i)
    for (const auto& [at, cell] : workbook.WorksheetAt(i).Cells())
      if (cell.kind != WorkbookCell::Kind::Empty) return false;
  return true;
}

std::string WriteListWorkbook(TWorkbook& workbook, std::string_view name, const std::string& folder) {
  if (WorkbookIsEmpty(workbook)) return {};
  const std::string base = folder.empty() ? OpenProjectFolder() : folder;
  if (base.empty()) {
    Report(Replace(kNoProject, "{}", name), MsgKind::Warning);
    return {};
  }
  const std::string component = FileComponent(name);
  const std::string path = VypoctyPath(base, component.empty() ? "Sešit" : component);
  const std::string resolved = ResolvePath(path);
  try {
    std::filesystem::create_directories(std::filesystem::path(resolved).parent_path());
    // Written beside the target and renamed when whole: an older file of
    // the name stays as it was when this fails.
    workbook.SaveXlsx(resolved);
  } catch (const std::exception&) {
    // The reason stays behind: the message says which file, as users know it.
    Report("Nepodařilo se uložení do souboru " + path);
    return {};
  }
  workbook.SetPath(resolved);
  if (const DocumentOpener opener = Services().Get<DocumentOpenerService>()) {
    // The desktop may have no program for workbooks: said in a box, as the
    // status line goes to the script's next text at once.
    if (!opener(resolved))
      Report("Sešit je uložen do souboru " + resolved +
                 ". Otevřít ho nelze: v počítači není program pro tabulky (například LibreOffice Calc).",
             MsgKind::Warning);
  } else
    Report("Sešit uložen do souboru " + resolved, MsgKind::Information);
  return resolved;
}

std::string WriteLeftWorkbook(TWorkbook* workbook, const std::string& folder) {
  TExcelApplication* app = HeldExcelApplication();
  if (!workbook || !app || !app->Visible || !app->Holds(workbook) || !workbook->Path().empty()) return {};
  if (workbook->OpenedByReports || workbook->WorksheetCount() == 0) return {};
  return WriteListWorkbook(*workbook, workbook->WorksheetAt(0).Name(), folder);
}

}  // namespace sulka
