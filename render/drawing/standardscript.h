#pragma once
// The standard interpret script: which interpret draws which element class
// when no other script is given.

#include "core/tools/tool.h"

namespace sulka {

class TUniversalMavelScriptCreator : public TTool {
  SULKA_CLASS(TUniversalMavelScriptCreator, TTool)
 public:
  TUniversalMavelScriptCreator() = default;
  bool GetNoRect() const { return noRect_; }
  void SetNoRect(bool v) { noRect_ = v; }
  // Each run builds a new script with new interprets; the caller takes the
  // script (Output) over.
  void DoIt() override;

 private:
  bool noRect_ = false;
};

void RegisterStandardScriptModule();

}  // namespace sulka
