#pragma once
// A small window listing the elements of an entity: choosing one fits the
// map window to it, and up to two script tools run from buttons, after
// which the list is filled again (a repair may have removed elements).

#include <cstdint>
#include <string>
#include <vector>

#include "ui/formtool.h"

namespace sulka {

class TGraphicForm;

class TGeometryListForm : public TFormTool {
  SULKA_CLASS(TGeometryListForm, TFormTool)
 public:
  TGeometryListForm() = default;
  explicit TGeometryListForm(RawInit r) : TFormTool(r) {}

  // The entity also becomes a child of the tool; the list is filled again.
  void SetInput(TElement* e) override;
  TGraphicForm* GetGraphicForm() const;
  void SetGraphicForm(TGraphicForm* form);
  const std::string& GetText() const { return text_; }
  void SetText(const std::string& text);
  // Each tool also joins the form tool's tools.
  TTool* GetB1Tool() const { return b1_.get(); }
  void SetB1Tool(TTool* tool);
  TTool* GetB2Tool() const { return b2_.get(); }
  void SetB2Tool(TTool* tool);

  void CreateForm() override;
  void FormClose() override;
  void DoIt() override;

  // The list as shown: one caption an entry, and the element it stands for
  // (nil once freed).
  int EntryCount();
  std::string EntryCaption(int index);
  TElement* EntryElement(int index) const;
  // Choosing an entry: the map window fits the element's box widened by 10.
  void ChooseEntry(int index);
  // A button (1 or 2) runs its tool and fills the list again.
  void PressButton(int which);
  void FillList();

 private:
  ElementRef<TElement> graphicForm_;
  ElementRef<TTool> b1_;
  ElementRef<TTool> b2_;
  std::string text_;
  // The listed elements by handle, in list order.
  std::vector<int32_t> entries_;
  bool filling_ = false;
};

void RegisterGeometryListModule();

}  // namespace sulka
