#pragma once
// The device whose drawing is text in a text window: the program's protocol
// and the listings that go to the screen.

#include <QPointer>
#include <string>
#include <string_view>

#include "render/drawing/device.h"

namespace sulka {

class TStdtxtForm;

class TMemoFormDevice : public TDevice {
  SULKA_CLASS(TMemoFormDevice, TDevice)
 public:
  // Makes its window, which stays in front of the other windows.
  TMemoFormDevice();
  explicit TMemoFormDevice(RawInit r) : TDevice(r) {}

  TStdtxtForm* Window() const { return window_.data(); }
  // -1 without a window.
  int32_t GetLeft() const;
  int32_t GetTop() const;
  int32_t GetWidth() const;
  int32_t GetHeight() const;
  void SetLeft(int32_t v);
  void SetTop(int32_t v);
  void SetWidth(int32_t v);
  void SetHeight(int32_t v);
  std::string GetCaption() const;
  void SetCaptionText(const std::string& caption) { SetCaption(caption); }

  void Write(std::string_view text) override;
  void WriteLn(std::string_view text) override;
  void BeginDrawing() override;
  void EndDrawing() override;
  void Clear() override;
  void SetVisible(bool visible) override;
  void SetCaption(std::string_view caption) override;
  TColor GetFontColor() override;
  void SetFontColor(TColor color) override;
  void SpareHook() override {}
  void UpdatePage(int32_t) override {}

 protected:
  void Destroying() override;

 private:
  QPointer<TStdtxtForm> window_;
};

// The classes of the drawing subsystem's windows.
void RegisterRenderQtClasses();

}  // namespace sulka
