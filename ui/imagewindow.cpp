/*
 * Makes the image window for a manager, from the installed factory or else as a headless one, and
 * implements the headless window's tool items and picture. The items stand in the order they were
 * added and are looked up by class name through SameTextUpper. A click runs the function given
 * with the item; it does not move the check mark, which changes only through CheckToolItem.
 */
#include "ui/imagewindow.h"

#include <algorithm>

#include "core/base/text.h"
#include "geometry/canvas.h"

namespace sulka {

std::unique_ptr<IImageWindow> CreateImageWindow(TFormToolManager* manager) {
  if (const ImageWindowFactory& factory = Services().Get<ImageWindowService>()) return factory(manager);
  return std::make_unique<THeadlessImageWindow>(manager);
}

THeadlessImageWindow::THeadlessImageWindow(TFormToolManager*)
    : picture_(CreateBitmap(kImageWindowImageWidth, kImageWindowImageHeight)) {}

THeadlessImageWindow::~THeadlessImageWindow() = default;

void THeadlessImageWindow::SetBounds(int32_t left, int32_t top, int32_t width, int32_t height) {
  left_ = left;
  top_ = top;
  width_ = width;
  height_ = height;
}

void THeadlessImageWindow::AddToolItem(std::string_view className, std::string_view caption,
                                       std::function<void()> onClick) {
  items_.push_back({std::string(className), std::string(caption), false, std::move(onClick)});
}

void THeadlessImageWindow::RemoveToolItem(std::string_view className) {
  // Names are not checked when added; of two equal ones the first is removed.
  auto it = std::find_if(items_.begin(), items_.end(),
                         [&](const Item& i) { return SameTextUpper(i.className, className); });
  if (it != items_.end()) items_.erase(it);
}

void THeadlessImageWindow::CheckToolItem(std::string_view className) {
  // A name that matches no item clears every mark.
  for (Item& i : items_) i.checked = SameTextUpper(i.className, className);
}

bool THeadlessImageWindow::ToolItemChecked(std::string_view className) const {
  for (const Item& i : items_)
    if (SameTextUpper(i.className, className)) return i.checked;
  return false;
}

bool THeadlessImageWindow::ClickToolItem(std::string_view className) {
  for (const Item& i : items_)
    if (SameTextUpper(i.className, className)) {
      if (i.onClick) i.onClick();
      // True means that the item exists, even if it has no function.
      return true;
    }
  return false;
}

void THeadlessImageWindow::ResizeImage(int32_t width, int32_t height) {
  // An existing bitmap is resized in place, so pointers got from Picture stay valid.
  if (picture_) picture_->SetSize(width, height);
  else picture_ = CreateBitmap(width, height);
}

// A window without a window system has no picture files to offer.
bool THeadlessImageWindow::LoadPicture(const std::string&) { return false; }
bool THeadlessImageWindow::SavePicture(const std::string&) { return false; }

}  // namespace sulka
