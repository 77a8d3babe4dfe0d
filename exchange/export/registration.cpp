/*
 * Adds the exporter classes to the element catalogue in two separately called steps. Each step
 * does its work once per process, and the second runs the first if nobody has yet. Class numbers
 * follow the order of registration, so a class put in between would move the numbers after it.
 */
#include "exchange/export/registration.h"

#include "core/elements/catalogue.h"
#include "exchange/export/exportelements.h"
#include "exchange/export/lhcexport.h"
#include "exchange/export/mavelexport.h"

namespace sulka {

void RegisterExportClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  // The exporter bases and their table children are made by code only.
  RegisterElementClass(TExpBlockName::StaticClass());
}

void RegisterBlockExportModule() {
  static bool done = false;
  if (done) return;
  done = true;
  // Returns at once when that step ran earlier, so TExpBlockName keeps its place ahead of the
  // classes below.
  RegisterExportClasses();
  RegisterElementClass(TPrepareExportLinesToMavel::StaticClass());
  RegisterElementClass(TExportLinesToMavel::StaticClass());
  RegisterElementClass(TPrepareExportAreasToMavel::StaticClass());
  RegisterElementClass(TExportAreasToMavel::StaticClass());
  RegisterElementClass(TExportAreasToMavelPropsFromAreaQTree::StaticClass());
  RegisterElementClass(TExportPointsToMavel::StaticClass());
  RegisterElementClass(TExportLHCLines::StaticClass());
  RegisterElementClass(TExportLHCLinesAndAreas::StaticClass());
  RegisterElementClass(TExportLHCPoints::StaticClass());
  RegisterElementClass(TExportLHCTexts::StaticClass());
}

}  // namespace sulka
