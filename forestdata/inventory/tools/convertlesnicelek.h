#pragma once
// Converting the plan data of a folder, compartment by compartment, into
// the Kev 98 tables of another folder.

#include <string>

#include "core/tools/tool.h"

namespace sulka {

class TLesniCelek;

// Reads KEVDirectory as a forest unit and writes its unit row and every
// compartment into the Kev 98 tables of KEVOutputDirectory, which are
// emptied first (the unit it held goes); every row is new there, numbered
// by the output's own identity counters. The output folder is opened
// first and gets a data module of its own; the source is opened second
// and only read, so a run never writes into it. A source without plan data, an output folder without Kev
// 98 tables, or one folder given for both, is told and nothing is written.
class TConvertLesniCelek : public TTool {
  SULKA_CLASS(TConvertLesniCelek, TTool)
 public:
  TConvertLesniCelek() = default;
  std::string GetArgumentName(int index) override;
  void DoIt() override;

  std::string KEVDirectory;
  std::string KEVOutputDirectory;

 private:
  ElementRef<TLesniCelek> unit_;
};

void RegisterConvertLesniCelekModule();

}  // namespace sulka
