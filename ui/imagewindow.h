#pragma once
// The standard image window as its manager (TFormToolManager) sees it: a
// picture its device draws into, a status line with the model point under
// the mouse and the scale, the menus for redraw, zoom, scale, printing and
// tools. The window holds no logic: what the user does becomes a message or
// an input event posted to the manager. The Qt window (ui/qt) is installed
// by the program; without it a headless window keeps plain values and a
// picture in memory (tests and batch runs).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/services.h"

namespace sulka {

class TBitmap;
class TFormToolManager;

class IImageWindow {
 public:
  virtual ~IImageWindow() = default;

  virtual std::string Caption() const = 0;
  virtual void SetCaption(std::string_view text) = 0;
  virtual int32_t Left() const = 0;
  virtual int32_t Top() const = 0;
  virtual int32_t Width() const = 0;
  virtual int32_t Height() const = 0;
  virtual void SetBounds(int32_t left, int32_t top, int32_t width, int32_t height) = 0;
  virtual bool Visible() const = 0;
  virtual void SetVisible(bool v) = 0;

  // The picture the manager's device draws into, sized to the image; nil
  // where no bitmaps can be made.
  virtual TBitmap* Picture() = 0;
  // Shows the picture as it is now.
  virtual void RepaintImage() = 0;
  // The status line.
  virtual void SetScaleText(std::string_view text) = 0;
  virtual void SetPointText(std::string_view x, std::string_view y) = 0;
  virtual std::string ScaleText() const = 0;
  virtual std::string PointXText() const = 0;
  virtual std::string PointYText() const = 0;
  // A line the window's user is told, such as where a print went.
  virtual void SetMessageText(std::string_view text) = 0;
  virtual std::string MessageText() const = 0;

  // Set when a close request has been passed on to the manager, or by the
  // manager: the next close then goes through.
  virtual bool CloseFlag() const = 0;
  virtual void SetCloseFlag(bool v) = 0;

  virtual bool QuickViewDown() const = 0;
  virtual void SetQuickViewDown(bool v) = 0;
  // "Tisknout jako bitmapu".
  virtual bool PrintAsBitmap() const = 0;
  virtual void SetPrintAsBitmap(bool v) = 0;
  // Hides or shows "&Soubor", "&Struktura", "Objekty z Exploreru",
  // "&Nástroje", "&Storno" and "&Model".
  virtual void SetSimpleMenu(bool simple) = 0;
  virtual bool SimpleMenu() const = 0;

  // The items of "&Nástroje", one per tool, named by the tool's class.
  virtual void AddToolItem(std::string_view className, std::string_view caption, std::function<void()> onClick) = 0;
  virtual void RemoveToolItem(std::string_view className) = 0;
  // The item of the class gets the check mark, the others lose theirs.
  virtual void CheckToolItem(std::string_view className) = 0;
  virtual bool ToolItemChecked(std::string_view className) const = 0;
  virtual int ToolItemCount() const = 0;

  // The pop-up menu of the image at a point of the image.
  virtual void Popup(int32_t x, int32_t y) = 0;
  virtual int32_t ImageCursor() const = 0;
  virtual void SetImageCursor(int32_t cursor) = 0;

  // False when the file could not be read or written.
  virtual bool LoadPicture(const std::string& fileName) = 0;
  virtual bool SavePicture(const std::string& fileName) = 0;
  // The window as the user sees it, as a PNG; false without a picture.
  virtual bool GrabToFile(const std::string& fileName) = 0;
};

using ImageWindowFactory = std::function<std::unique_ptr<IImageWindow>(TFormToolManager* manager)>;
// Empty: the headless window.
struct ImageWindowService {
  using Value = ImageWindowFactory;
  static constexpr std::string_view kName = "ImageWindow";
};
std::unique_ptr<IImageWindow> CreateImageWindow(TFormToolManager* manager);

// The image area of a new window: client area 392 x 308 less the status
// line of 26.
constexpr int32_t kImageWindowImageWidth = 392;
constexpr int32_t kImageWindowImageHeight = 282;

// Keeps every value in memory; its picture is a bitmap of the image size.
class THeadlessImageWindow : public IImageWindow {
 public:
  explicit THeadlessImageWindow(TFormToolManager* manager);
  ~THeadlessImageWindow() override;

  std::string Caption() const override { return caption_; }
  void SetCaption(std::string_view text) override { caption_ = text; }
  int32_t Left() const override { return left_; }
  int32_t Top() const override { return top_; }
  int32_t Width() const override { return width_; }
  int32_t Height() const override { return height_; }
  void SetBounds(int32_t left, int32_t top, int32_t width, int32_t height) override;
  bool Visible() const override { return visible_; }
  void SetVisible(bool v) override { visible_ = v; }
  TBitmap* Picture() override { return picture_.get(); }
  void RepaintImage() override { ++repaints_; }
  void SetScaleText(std::string_view text) override { scale_ = text; }
  void SetPointText(std::string_view x, std::string_view y) override {
    x_ = x;
    y_ = y;
  }
  std::string ScaleText() const override { return scale_; }
  void SetMessageText(std::string_view text) override { message_ = text; }
  std::string MessageText() const override { return message_; }
  std::string PointXText() const override { return x_; }
  std::string PointYText() const override { return y_; }
  bool CloseFlag() const override { return closeFlag_; }
  void SetCloseFlag(bool v) override { closeFlag_ = v; }
  bool QuickViewDown() const override { return quickView_; }
  void SetQuickViewDown(bool v) override { quickView_ = v; }
  bool PrintAsBitmap() const override { return asBitmap_; }
  void SetPrintAsBitmap(bool v) override { asBitmap_ = v; }
  void SetSimpleMenu(bool simple) override { simple_ = simple; }
  bool SimpleMenu() const override { return simple_; }
  void AddToolItem(std::string_view className, std::string_view caption, std::function<void()> onClick) override;
  void RemoveToolItem(std::string_view className) override;
  void CheckToolItem(std::string_view className) override;
  bool ToolItemChecked(std::string_view className) const override;
  int ToolItemCount() const override { return static_cast<int>(items_.size()); }
  void Popup(int32_t, int32_t) override { ++popups_; }
  int32_t ImageCursor() const override { return cursor_; }
  void SetImageCursor(int32_t cursor) override { cursor_ = cursor; }
  bool LoadPicture(const std::string& fileName) override;
  bool SavePicture(const std::string& fileName) override;
  bool GrabToFile(const std::string&) override { return false; }

  // What a user would do with the menu item of a tool.
  bool ClickToolItem(std::string_view className);
  // The image takes a new size (the window was resized).
  void ResizeImage(int32_t width, int32_t height);
  int Repaints() const { return repaints_; }
  int Popups() const { return popups_; }

 private:
  struct Item {
    std::string className, caption;
    bool checked = false;
    std::function<void()> onClick;
  };
  std::string caption_, scale_, x_, y_, message_;
  int32_t left_ = 0, top_ = 0, width_ = 400, height_ = 354;
  bool visible_ = true, closeFlag_ = false, quickView_ = false, asBitmap_ = false, simple_ = false;
  int32_t cursor_ = 0;
  int repaints_ = 0, popups_ = 0;
  std::vector<Item> items_;
  std::unique_ptr<TBitmap> picture_;
};

}  // namespace sulka
