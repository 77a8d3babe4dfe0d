/*
 * Registers the record, vocabulary, cursor-rule and grid classes in that order; a static flag set
 * before the work makes later calls return at once.
 */
#include "forestdata/records/registration.h"

#include "forestdata/records/grid/recordgrid.h"
#include "forestdata/records/model/records.h"
#include "forestdata/records/rules/cursorrules.h"
#include "forestdata/records/vocabulary/vocabulary.h"

namespace sulka {

void RegisterForestRecordClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterRecordModule();
  RegisterVocabularyModule();
  RegisterCursorRuleClasses();
  RegisterRecordGridModule();
}

}  // namespace sulka
