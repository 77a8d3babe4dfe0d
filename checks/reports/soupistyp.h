#pragma once
// The typology list: how much of a set of areas (the stands of a forest
// unit) lies in each forest-type group ("SLT") and each forest type ("LT")
// of a forest-typology map, in hectares with shares, on the sheet
// "Typologie" of a new workbook. The boundary lines of both layers are
// merged into one noded line set; for each listed area the lines meeting
// its box give the smallest areas, each attributed to the typology area
// at its reference point ("?" where there is none).
//
// The sums stay in the tool's children "LT" and "SLT", one float element
// per code (square metres while summing, hectares rounded to 4 decimals
// once written). The workbook then goes into the reports folder
// (listoutput.h).

#include <string>

#include "core/tools/tool.h"

namespace sulka {

class TEntity;
class TWorkbook;

class TSoupisTyp : public TTool {
  SULKA_CLASS(TSoupisTyp, TTool)
 public:
  TSoupisTyp() = default;

  TEntity* GetAreTYP() const { return areTyp_.get(); }
  void SetAreTYP(TEntity* e) { areTyp_ = e; }
  TEntity* GetLinTYP() const { return linTyp_.get(); }
  void SetLinTYP(TEntity* e) { linTyp_ = e; }
  TEntity* GetARE_() const { return are_.get(); }
  void SetARE_(TEntity* e) { are_ = e; }
  TEntity* GetLIN_() const { return lin_.get(); }
  void SetLIN_(TEntity* e) { lin_ = e; }
  std::string Caption;

  // Where the workbook goes instead of the open project's folder (tests);
  // not published.
  std::string ReportsFolder;
  // The workbook of the last run (open in the held application), and the
  // file it was written to (empty when it was not).
  TWorkbook* Workbook() const { return workbook_; }
  const std::string& WrittenPath() const { return writtenPath_; }
  // The same for scripts, which say where the workbook went.
  std::string GetFileName() const { return writtenPath_; }

  void DoIt() override;

 private:
  bool PrepareLines();
  bool Overlay();
  void Output();

  ElementRef<TEntity> areTyp_, linTyp_, are_, lin_;
  TWorkbook* workbook_ = nullptr;
  std::string writtenPath_;
};

// The name the written workbook takes in the reports folder.
inline constexpr const char* kSoupisTypName = "Soupis typologie";

void RegisterSoupisTypModule();

}  // namespace sulka
