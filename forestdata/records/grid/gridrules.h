#pragma once
// The data-entry cursor rules as the record grid calls them: the jump
// target after Enter in two passes and the three kinds of actions. The
// default asks the cursor rules of the running object model; a test may
// put its own in place.

#include <string>

namespace sulka {

class IGridRules {
 public:
  virtual ~IGridRules() = default;
  // Pass 0 the rules marked for the first pass, 1 the others; the target
  // goes in and comes back changed or not.
  virtual void GetKursorTarget(const std::string& key, int pass, std::string& target) = 0;
  virtual bool RunAkcePoEntru(const std::string& key) = 0;
  virtual bool RunAkcePoEntruIhned(const std::string& key) = 0;
  virtual bool RunAkcePoExitu(const std::string& key) = 0;
};

IGridRules& GridRules();
// Puts rules in place of the default (nullptr: the default again).
void SetGridRules(IGridRules* rules);

}  // namespace sulka
