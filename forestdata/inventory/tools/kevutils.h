#pragma once
// Script tools over folders of forest-plan data: preparing a folder's unit
// for the forest-plan export, and copying a folder's Paradox tables into
// dBASE tables.

#include <string>

#include "core/tools/tool.h"

namespace sulka {

class TLesniCelek;

// The message of a folder that holds no plan data.
inline constexpr std::string_view kNejsouDataLHP = "V adresáři \"\" nejsou data LHP";

// Opens Directory as a forest unit (added to the object model), loads its
// header, first compartment and code lists, drops the unit's minimum-share
// rows and raises CollectMZDOnExport, so that the export rebuilds them. The
// unit becomes Output; a folder without plan data is told and gives none.
// The unit holds its source open until its caller frees it, or until the
// next run, which frees it first (its connections' names are then free
// for the unit that run opens).
class TCreateLesniCelek : public TTool {
  SULKA_CLASS(TCreateLesniCelek, TTool)
 public:
  TCreateLesniCelek() = default;
  std::string GetArgumentName(int index) override;
  void DoIt() override;

  std::string Directory;
  // Handed to the opening of the folder, which has no use for it.
  bool RW = false;
};

// Copies every Paradox table (*.DB) of Directory into a dBASE table of the
// same name with "f" appended (LHC.DB becomes LHC.DBf) in OutDirectory
// ("DBF" when empty; a relative one is taken inside Directory), created
// with the folders it lacks. Error 1 for a missing Directory; a table that
// cannot be read or written raises and ends the run.
class TConvert_DB_to_DBF_InDirectory : public TTool {
  SULKA_CLASS(TConvert_DB_to_DBF_InDirectory, TTool)
 public:
  TConvert_DB_to_DBF_InDirectory() = default;
  std::string GetArgumentName(int index) override;
  void DoIt() override;

  std::string Directory;
  std::string OutDirectory = "DBF";
  std::string Comment;
};

// Where a forest unit made by a tool lives: the object model of the running
// world, or the tool itself without one.
void AddUnitToObjectModel(TTool& tool, TLesniCelek* unit);

void RegisterKevToolsModule();

}  // namespace sulka
