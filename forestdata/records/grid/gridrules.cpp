/*
 * Routes the record grid's rule calls to the free functions of cursorrules.h through one
 * replaceable object; GridRules hands out the object set last, or a built-in forwarder while none
 * is set.
 */
#include "forestdata/records/grid/gridrules.h"

#include "forestdata/records/rules/cursorrules.h"

namespace sulka {

namespace {

class CursorRules final : public IGridRules {
 public:
  void GetKursorTarget(const std::string& key, int pass, std::string& target) override {
    sulka::GetKursorTarget(key, pass, target);
  }
  bool RunAkcePoEntru(const std::string& key) override { return sulka::RunAkcePoEntru(key); }
  bool RunAkcePoEntruIhned(const std::string& key) override { return sulka::RunAkcePoEntruIhned(key); }
  bool RunAkcePoExitu(const std::string& key) override { return sulka::RunAkcePoExitu(key); }
};

IGridRules* gRules = nullptr;

}  // namespace

IGridRules& GridRules() {
  static CursorRules rules;
  return gRules ? *gRules : rules;
}

// The pointer is kept, not owned, so the object must stay alive until another takes its place.
void SetGridRules(IGridRules* rules) { gRules = rules; }

}  // namespace sulka
