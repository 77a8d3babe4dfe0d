#pragma once
// The state forest enterprise's export dialog: a window in front of the
// others whose buttons run the Zof scripts of "QAR\ZAZ" in the script
// folder, which convert one forest range's data (or a whole unit held in
// one block) into the map folders of the unit. The scripts read the
// dialog's fields through its published properties and mark their step
// with ActiveButton and Text; the dialog holds no conversion of its own.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ui/formtool.h"

namespace sulka {

class Tgis_ForestModel;
class Tgis_LS;

class TExportZAZDialog : public TFormTool {
  SULKA_CLASS(TExportZAZDialog, TFormTool)
 public:
  TExportZAZDialog() = default;
  explicit TExportZAZDialog(RawInit r) : TFormTool(r) {}

  void CreateForm() override;
  void DoIt() override;

  // --- published (empty, 0 or false without a form) ---
  std::string GetSourceDataDirectory();
  std::string BlockName;
  // The path label with a trailing backslash, the range number in two
  // digits, BlockName.
  std::string GetFullBlockName();
  // The target folder with a trailing backslash, BlockName.
  std::string GetLHCBlockName();
  int32_t GetCisloReviru();
  int32_t GetCisloLHCLCR();
  // Every step button black, the named one ("CTIREVIR", "REV" ... "VODKOM") red.
  void SetActiveButton(const std::string& name);
  std::string GetText();
  void SetText(const std::string& text);
  bool GetAllInOne();
  // "LS_KOD=" and the range number: the condition that selects the range.
  std::string GetCondition();

  // --- the window's parts (tests and the form's handlers) ---
  // A button by its caption-independent name ("b_ODD" ...) as if clicked.
  void Press(const std::string& button);
  // "...": the folder selection for the field ("ed_Revir" or "ed_ZAZ").
  void PickFolder(const char* edit);
  void SetField(const char* name, const std::string& text);
  std::string Field(const char* name);
  void SetNumber(const char* name, int32_t value);
  // The scripts asked for, as paths inside the script folder, in order.
  const std::vector<std::string>& ScriptsRun() const { return scriptsRun_; }

 private:
  void SourceChanged();
  void PathChanged();
  void AllInOneChanged();
  // Runs a script of "QAR\ZAZ" through the main tool with this tool as the
  // sender; a missing one is told by name. False when this tool went.
  bool RunScript(const char* name);
  // The forest model of the project's data, its first unit made current
  // when none is.
  Tgis_ForestModel* ForestModel();
  void PrepareUnit();
  // The unit's forest districts (the ranges); told when there are none.
  bool TakeRanges();
  // The per-range part: the range number set before each run of the script.
  bool ForEachRange(const char* script);
  bool RunPerBlockFolder(const char* start, const char* work, const char* finish);
  std::string ScriptFolder() const;

  // A control of the form; nil before the form is made (reading a
  // property never makes it).
  IControl* Control(const char* name) const;

  bool formMade_ = false;
  std::vector<int32_t> ranges_;
  std::vector<std::string> rangeNames_;
  bool rangesTaken_ = false;
  std::vector<std::string> scriptsRun_;
};

void RegisterExportZazDialogModule();

}  // namespace sulka
