#pragma once
// The findings of a check shown in a small window of the map window: a
// check leaves its findings as layers of a result container, each layer
// named by its message ("SKP nemá DET!" ...). The window lists every layer
// with the number of its entries and, below it, the entries; choosing a
// row zooms the map window to that entry (or to the whole layer) and
// highlights it there. The hatch of a whole result would cover the map and
// swallow the selections drawn over it, so a finding is shown only when
// chosen.
//
// A script places the tool among the map window's tools, sets the result
// container and runs it; freeing the tool closes the window. The window
// holds the container by handle: once the check that owned it is gone the
// rows lead nowhere.

#include <cstdint>
#include <string>
#include <vector>

#include "core/elements/element.h"
#include "core/tools/tool.h"
#include "ui/widgets.h"

namespace sulka {

class TGraphicForm;

class TFindingsList : public TTool {
  SULKA_CLASS(TFindingsList, TTool)
 public:
  TFindingsList() = default;
  explicit TFindingsList(RawInit r) : TTool(r) {}

  // Opens the window (or fills it again) with the layers of Element.
  void DoIt() override;
  void HandleMessage(TFenraMessage*& msg, bool& handled) override;

  // --- published ---
  // The result container whose layers are the findings.
  TElement* GetElement() const { return element_.get(); }
  void SetElement(TElement* e) { element_ = e; }
  // The name of the check, in the window's caption.
  std::string Comment;
  int32_t GetCount() const { return static_cast<int32_t>(rows_.size()); }

  // The window and its rows, while open.
  IForm* Form() const;
  std::vector<std::string> Rows() const;
  // Zooms to and highlights what the row stands for (the user's choice).
  void Choose(int32_t row);
  // The map window the tool belongs to.
  TGraphicForm* MapWindow();

 protected:
  void Destroying() override;

 private:
  void Fill();
  void Close();

  ElementRef<TElement> element_;
  ControlRef form_;
  // What each row stands for (a layer or one of its entries), by handle.
  std::vector<int32_t> rows_;
  bool filling_ = false;
};

void RegisterFindingsModule();

}  // namespace sulka
