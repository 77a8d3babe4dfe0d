#pragma once
// The base of the tools that measure or stroke vector-font texts: a device
// whose projection and scale the font works in, a stroke-font renderer and
// one font text that the tools fill and measure, both held as the tool's
// own children and made on first use.

#include <string>

#include "core/elements/element.h"
#include "core/tools/tool.h"

namespace sulka {

class TBGIFont;
class TBGIText;
class TDevice;

class TBGIFTool : public TTool {
  SULKA_CLASS(TBGIFTool, TTool)
 public:
  TBGIFTool() = default;

  // The device is not owned; a device freed elsewhere reads nil.
  TDevice* GetDevice() const;
  // Stores the device and hands it to the renderer (made when needed).
  void SetDevice(TDevice* device);
  // The process name shown when progress starts.
  std::string Comment;

  // Argument 0 is the device, 1 the comment.
  std::string GetArgumentName(int index) override;

  // The renderer, made on first use with the device and the font text.
  TBGIFont* Font();
  // The font text the renderer draws and measures, made on first use.
  TBGIText* Text();

 private:
  ElementRef<TDevice> device_;
  ElementRef<TBGIFont> font_;
  ElementRef<TBGIText> text_;
};

}  // namespace sulka
