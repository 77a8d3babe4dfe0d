#pragma once
// The watch window: a grid of ten script lines (column 0) and what each
// yields (column 1) when it runs through the window's own command-script
// interpreter against the element the caller watches. The object explorer
// opens it and evaluates it again whenever another element is selected. A
// double click evaluates every line; a line the user edits is evaluated at
// once. Closing the window by its frame only hides it: its lines and its
// interpreter live until the holder ends it.

#include <cstdint>
#include <memory>

#include "core/elements/owned.h"
#include "ui/widgets.h"

namespace sulka {

class TCommandLine;
class TElement;

class TWatchForm {
 public:
  static constexpr int32_t kRows = 10;
  static constexpr int32_t kPropertyWidth = 200;
  static constexpr int32_t kValueWidth = 44;

  // Made and shown.
  TWatchForm();
  ~TWatchForm();
  TWatchForm(const TWatchForm&) = delete;
  TWatchForm& operator=(const TWatchForm&) = delete;

  // Nil once the window is gone.
  IForm* Form() const;
  // The grid "SG".
  IControl* Grid() const;
  // Nil once a script line freed it.
  TCommandLine* Interpreter() const;
  // The element the lines start from.
  void SetActiveElement(TElement* e);
  bool Visible() const;
  void Show();

  // Runs every non-empty line and writes its first result beside it; an
  // empty line's value is emptied. The lines' errors show once, together.
  void EvaluateAll();

 private:
  void EvaluateRow(int32_t row);
  void Layout();

  // The widths of the header's sections "Property" and "Value".
  int32_t sections_[2] = {kPropertyWidth, kValueWidth};
  IForm* form_ = nullptr;
  ControlRef formRef_;
  OwnedUnlessFreed<TCommandLine> interpreter_;
  // Ends with the window: a script line may end the window's holder.
  std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

}  // namespace sulka
