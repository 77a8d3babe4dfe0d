/*
 * Turns what is written to a device into text in a TStdtxtForm that the device makes for itself.
 * The two are linked both ways but either may go first: a window that is gone reads as null
 * through the QPointer, and a dying device takes itself out of the window. Calls are therefore
 * tested for a window before they are passed on.
 */
#include "render/qt/memoformdevice.h"

#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/message.h"
#include "core/elements/messagecodes.h"
#include "platform/ui.h"
#include "render/qt/stdtxtform.h"

namespace sulka {

SULKA_DEFINE_CLASS(TMemoFormDevice, "T_Device") {
  b.Integer<&TMemoFormDevice::GetLeft, &TMemoFormDevice::SetLeft>("Left");
  b.Integer<&TMemoFormDevice::GetTop, &TMemoFormDevice::SetTop>("Top");
  b.Integer<&TMemoFormDevice::GetWidth, &TMemoFormDevice::SetWidth>("Width");
  b.Integer<&TMemoFormDevice::GetHeight, &TMemoFormDevice::SetHeight>("Height");
  // SetCaptionText stands between because the property hands over a std::string, while SetCaption
  // takes a view.
  b.String<&TMemoFormDevice::GetCaption, &TMemoFormDevice::SetCaptionText>("Caption");
}

namespace {
// The window may be gone (closed by the user) while the device lives on:
// the device's operations then do nothing.
template <class F>
void Guarded(F&& f) {
  // An exception of any type ends here, so trouble with the text window does not break off the
  // work that is being reported.
  try {
    f();
  } catch (...) {
    // Nothing to write to: see above.
  }
}
}  // namespace

TMemoFormDevice::TMemoFormDevice() {
  // The window has no parent and the device never deletes it, so it can outlast the device.
  auto* w = new TStdtxtForm();
  w->setWindowFlag(Qt::WindowStaysOnTopHint, true);
  w->SetDevice(this);
  window_ = w;
}

int32_t TMemoFormDevice::GetLeft() const { return window_ ? window_->x() : -1; }
int32_t TMemoFormDevice::GetTop() const { return window_ ? window_->y() : -1; }
int32_t TMemoFormDevice::GetWidth() const { return window_ ? window_->width() : -1; }
int32_t TMemoFormDevice::GetHeight() const { return window_ ? window_->height() : -1; }
void TMemoFormDevice::SetLeft(int32_t v) {
  // Only one coordinate is changed; the other is read back from the window and passed unchanged.
  if (window_) window_->move(v, window_->y());
}
void TMemoFormDevice::SetTop(int32_t v) {
  if (window_) window_->move(window_->x(), v);
}
void TMemoFormDevice::SetWidth(int32_t v) {
  if (window_) window_->resize(v, window_->height());
}
void TMemoFormDevice::SetHeight(int32_t v) {
  if (window_) window_->resize(window_->width(), v);
}
std::string TMemoFormDevice::GetCaption() const { return window_ ? window_->windowTitle().toStdString() : ""; }

void TMemoFormDevice::Write(std::string_view text) {
  Guarded([&] {
    if (window_) window_->Write(text);
  });
}

void TMemoFormDevice::WriteLn(std::string_view text) {
  Guarded([&] {
    if (window_) window_->WriteLn(text);
  });
}

void TMemoFormDevice::BeginDrawing() {
  Guarded([&] {
    if (window_) window_->SetBusy(true);
    // Lets the window show its busy state before the long work begins. The handlers run here may
    // close the window, which is why later calls test it again.
    MessagePump().ProcessMessages();
  });
}

void TMemoFormDevice::EndDrawing() {
  Guarded([&] {
    if (window_) window_->SetBusy(false);
  });
}

void TMemoFormDevice::Clear() {
  Guarded([&] {
    if (window_) window_->ClearText();
  });
}

void TMemoFormDevice::SetVisible(bool visible) {
  Guarded([&] {
    if (window_) window_->setVisible(visible);
  });
}

void TMemoFormDevice::SetCaption(std::string_view caption) {
  Guarded([&] {
    if (window_) window_->setWindowTitle(QString::fromUtf8(caption.data(), static_cast<qsizetype>(caption.size())));
  });
}

TColor TMemoFormDevice::GetFontColor() { return window_ ? window_->FontColor() : 0; }

void TMemoFormDevice::SetFontColor(TColor color) {
  Guarded([&] {
    if (window_) window_->SetFontColor(color);
  });
}

void TMemoFormDevice::Destroying() {
  // The window stays open with its text; it only forgets its device.
  if (window_ && window_->Device() == this) window_->SetDevice(nullptr);
  // Handlers run by the message pump below then find a device without a window, and calls on it do
  // nothing.
  window_ = nullptr;
  // The main tool forgets its protocol.
  Guarded([&] {
    // Posted and pumped at once, so that the message is handled while the device still exists; the
    // base class's part must therefore come last.
    PostMessageTo(this, MessageCode::WorkDone, nullptr, nullptr);
    MessagePump().ProcessMessages();
  });
  TDevice::Destroying();
}

void RegisterRenderQtClasses() {
  // Makes repeated calls harmless: the class is registered once per run of the program.
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(TMemoFormDevice::StaticClass());
}

}  // namespace sulka
