#pragma once
// Tabbed pages for windows scripts build: a page form (a window that is one
// page control), a page frame (the same as an embeddable frame) and the
// page tool wrapping one tab sheet. Pages added to either become its tabs
// in the order added, their sheets named "Tab0", "Tab1" ...; a page's
// element name is its tab's caption. Control tools added to a page sit on
// its sheet.

#include <string>

#include "ui/formtool.h"

namespace sulka {

class TFenraFormPage : public TControlTool {
  SULKA_CLASS(TFenraFormPage, TControlTool)
 public:
  TFenraFormPage() = default;
  // The name is the tab's caption.
  void SetName(std::string_view name) override;
  void CreateControl() override;
};

class TFenraPageForm : public TFormTool {
  SULKA_CLASS(TFenraPageForm, TFormTool)
 public:
  TFenraPageForm() = default;
  explicit TFenraPageForm(RawInit r) : TFormTool(r) {}
  TTool* AddTool(TTool* tool) override;
  // A window holding one page control; closing it hides it and asks the
  // tool to close (message 2). None of the form tool's script hooks run.
  void CreateForm() override;
  // A new page with that name (its tab's caption), added as a tool.
  void SetNewPageName(const std::string& name);
  IControl* PageControl();
};

class TFenraPageFrame : public TFenraFrame {
  SULKA_CLASS(TFenraPageFrame, TFenraFrame)
 public:
  TFenraPageFrame() = default;
  explicit TFenraPageFrame(RawInit r) : TFenraFrame(r) {}
  // Any tool is kept as a child; only pages are placed, as tabs.
  TTool* AddTool(TTool* tool) override;
  void CreateFrame() override;
  void SetNewPageName(const std::string& name);
  IControl* PageControl();
};

void RegisterPageToolsModule();

}  // namespace sulka
