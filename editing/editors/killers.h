#pragma once
// The two tools that delete map elements. The all-element killer deletes,
// after a question, every child of one class (descendants included) of the
// container a script line names. The select-element killer deletes what its
// selection sub-tool picks: the element leaves all its containers and the
// window redraws the place where it was.

#include <string>

#include "editing/editors/grapheditor.h"

namespace sulka {

class TCommandLine;

class TAllElementKiller : public TTool {
  SULKA_CLASS(TAllElementKiller, TTool)
 public:
  TAllElementKiller() = default;
  explicit TAllElementKiller(RawInit r) : TTool(r) {}

  void DoIt() override;

  // --- published ---
  // The line naming the container; a non-empty value prepares the
  // interpreter that runs it.
  const std::string& GetGlobalPath() const { return globalPath_; }
  void SetGlobalPath(const std::string& line);
  // The class whose instances go; a name the catalogue does not know
  // leaves none and says so in the protocol.
  std::string GetElementClassName() const;
  void SetElementClassName(const std::string& name);
  std::string ConfirmText;

 private:
  std::string globalPath_;
  ElementRef<TCommandLine> script_;
  const ElementClass* class_ = nullptr;
};

class TSelectElementKiller : public TGraphicEditor {
  SULKA_CLASS(TSelectElementKiller, TGraphicEditor)
 public:
  TSelectElementKiller() = default;
  explicit TSelectElementKiller(RawInit r) : TGraphicEditor(r) {}

  // Ready once activated, so that its window may close while it is active.
  void Activate() override;
  void SelectionDone(TFenraMessage*& msg, bool& handled) override;

 protected:
  // Letting go of the picked element is what deletes it.
  bool DeletesOnRelease() const override { return true; }
};

void RegisterKillerModule();

}  // namespace sulka
