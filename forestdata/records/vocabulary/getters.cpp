// The vocabulary's own read-only getters: the module switches, existence
// tests, field colours, owner values and derived values.

#include "forestdata/records/model/records.h"
#include "forestdata/records/model/switches.h"
#include "forestdata/records/vocabulary/registration_parts.h"

namespace sulka {

namespace {

int32_t GetProvadetDrevinaExit(const TElement&) { return ProvadetDrevinaExit(); }
int32_t GetZobrazovatPoskozeni(const TElement&) { return ZobrazovatPoskozeni(); }

}  // namespace

void RegisterVocabularyGetters(VocabularyBuilder& b) {
  b.Integer<nullptr>("ProvadetDrevinaExit").Never().GetOrd = &GetProvadetDrevinaExit;
  b.Integer<nullptr>("ZobrazovatPoskozeni").Never().GetOrd = &GetZobrazovatPoskozeni;
}

}  // namespace sulka
