#include "forestdata/records/grid/gridrules.h"

namespace sulka {

namespace {

class NoRules final : public IGridRules {
 public:
  void GetKursorTarget(const std::string&, int, std::string& target) override { target = kNoCursorRules; }
  bool RunAkcePoEntru(const std::string&) override { return false; }
  bool RunAkcePoEntruIhned(const std::string&) override { return false; }
  bool RunAkcePoExitu(const std::string&) override { return false; }
};

IGridRules* gRules = nullptr;

}  // namespace

IGridRules& GridRules() {
  static NoRules none;
  return gRules ? *gRules : none;
}

void SetGridRules(IGridRules* rules) { gRules = rules; }

}  // namespace sulka
