#pragma once
// The property editor: every published property of one element in its own
// window, sorted onto three pages (the properties of the element's
// framework base class, the other properties, the event properties). The
// user types a value and applies it with Enter or a double click (message
// 76, posted, so the edit runs after the window's handler); a row holding
// an element opens a further editor on that element.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/tools/tool.h"
#include "ui/widgets.h"

namespace sulka {

class TObjectPropertyEditor : public TTool {
  SULKA_CLASS(TObjectPropertyEditor, TTool)
 public:
  TObjectPropertyEditor() = default;

  enum Page : int32_t { kElementPage = 0, kPropertiesPage = 1, kMethodsPage = 2 };

  void DoIt() override;
  void HandleMessage(TFenraMessage*& msg, bool& handled) override;
  void ToolFinished(TFenraMessage*& msg, bool& handled) override;

  // The window ("TFProp"), made on first use.
  IForm* GetForm();

  // --- overridable in slot order ---
  virtual int32_t GetLeft();
  virtual int32_t GetTop();
  virtual int32_t GetWidth();
  virtual int32_t GetHeight();
  virtual void SetLeft(int32_t v);
  virtual void SetTop(int32_t v);
  virtual void SetWidth(int32_t v);
  virtual void SetHeight(int32_t v);
  virtual std::string GetCaption();
  virtual void SetCaption(const std::string& v);

  // --- the window's state ---
  int32_t ActivePage() const { return activePage_; }
  void SetActivePage(int32_t page);
  // The row last selected in a grid; column 0 and 1 of it on the active page.
  int32_t SelRow = -1;
  std::string PropName();
  std::string PropString();
  // Property indexes of the rows of a page.
  const std::vector<int>& RowProperties(int32_t page) const { return rows_.at(static_cast<size_t>(page)); }
  // Posts message 76 for the cell (what a double click or Enter does).
  void PostApply(int32_t column, int32_t row);
  // Applies the row of the active page: a row holding an element opens an
  // editor on it, any other takes the text of its value cell.
  void ApplyRow(int32_t row);
  // The editor last opened on an object-valued row (nil when none).
  TObjectPropertyEditor* LastOpened() const;

 protected:
  void Destroying() override;

 private:
  void BuildForm();
  void Fill();
  // The name columns fit the longest name (at least their design width)
  // and the window widens to show them beside a value column of its design
  // width; the value column takes the rest of the grid.
  void FitNames();
  void FitValues();
  IControl* Grid(int32_t page);
  TElement* Target() const;
  bool SetReference(TElement* target, const PropInfo& p, const std::string& text);
  void PostToMain(int32_t code);

  IForm* form_ = nullptr;
  ControlRef formRef_;
  int32_t target_ = 0;  // the edited element, by handle
  int32_t activePage_ = kPropertiesPage;
  std::array<std::vector<int>, 3> rows_;
  bool filled_ = false;
  int32_t lastOpened_ = 0;
};

void RegisterPropertyEditorModule();

}  // namespace sulka
