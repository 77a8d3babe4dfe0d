/*
 * Makes a text and a stroke font on first use, ties them together and keeps the font on the tool's
 * device. Either getter may be called first.
 */
#include "editing/annotation/bgiftool.h"

#include "core/elements/classbuilder.h"
#include "render/drawing/device.h"
#include "render/drawing/strokefont.h"

namespace sulka {

namespace {
constexpr const char* kUnit = "t_Annotation";
}

TDevice* TBGIFTool::GetDevice() const { return device_.get(); }

// Even a null device brings the font and its text into being here, since Font() creates what is
// lacking.
void TBGIFTool::SetDevice(TDevice* device) {
  device_ = device;
  Font()->SetDevice(device);
}

std::string TBGIFTool::GetArgumentName(int index) {
  switch (index) {
    case 0: return "Device";
    case 1: return "Comment";
    default: return {};
  }
}

TBGIText* TBGIFTool::Text() {
  if (TBGIText* text = text_.get()) return text;
  auto* text = new TBGIText();
  SetNextElement(text);
  text_ = text;
  // Without a font yet, the link waits for Font(), which hands over this same text when it makes
  // one.
  if (TBGIFont* font = font_.get()) font->SetText(text);
  return text;
}

TBGIFont* TBGIFTool::Font() {
  TBGIFont* font = font_.get();
  if (!font) {
    font = new TBGIFont();
    SetNextElement(font);
    font_ = font;
    font->SetText(Text());
  }
  // The renderer keeps a plain pointer: a device freed since it was handed
  // over must not be drawn on.
  font->SetDevice(device_.get());
  return font;
}

SULKA_DEFINE_CLASS(TBGIFTool, kUnit) {
  using C = TBGIFTool;
  b.Object<TDevice, &C::GetDevice, &C::SetDevice>("Device").Never();
  b.String<&C::Comment, &C::Comment>("Comment");
}

}  // namespace sulka
