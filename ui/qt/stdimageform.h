#pragma once
// The standard image window: the picture the image-window tool manager
// draws into, a status line with the model point under the mouse and the
// scale, and the menus for redraw, zoom, scale, printing and tools. It
// holds no logic: every user action is posted to the manager as a message
// or an input event.

#include <map>
#include <memory>
#include <string>

#include <QWidget>

#include "core/elements/element.h"
#include "core/qt/fenraform.h"
#include "ui/imagewindow.h"
#include "platform/services.h"

class QAction;
class QLabel;
class QMenu;
class QMimeData;
class QToolButton;

namespace sulka {

class TFormToolManager;
class TQtBitmap;
class TStandardImageForm;
class TMessageLabel;

// The image: shows the picture stretched to its size and posts its mouse
// events.
class TImageView : public QWidget {
  Q_OBJECT
 public:
  explicit TImageView(TStandardImageForm* form);

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  // Explorer objects dropped on the picture, while "Objekty z Exploreru"
  // is checked.
  void dragEnterEvent(QDragEnterEvent* e) override;
  void dragMoveEvent(QDragMoveEvent* e) override;
  void dragLeaveEvent(QDragLeaveEvent* e) override;
  void dropEvent(QDropEvent* e) override;

 private:
  TStandardImageForm* form_;
};

class TStandardImageForm : public TFENRAForm {
  Q_OBJECT
 public:
  explicit TStandardImageForm(TFormToolManager* manager);
  ~TStandardImageForm() override;

  TElement* Manager() const { return manager_.get(); }
  TQtBitmap* Picture() const { return picture_.get(); }
  TImageView* Image() const { return image_; }
  QLabel* XLabel() const { return xValue_; }
  QLabel* YLabel() const { return yValue_; }
  QLabel* ScaleLabel() const { return scaleValue_; }
  // The line the user is told, whole, however little of it the status line
  // shows.
  std::string MessageText() const;
  void SetMessageText(std::string_view text);
  QMenu* ToolsMenu() const { return toolsMenu_; }
  QMenu* ImagePopup() const { return popup_; }
  QAction* PrintAsBitmapAction() const { return printAsBitmap_; }
  QToolButton* QuickViewButton() const { return quickView_; }
  // "Objekty z Exploreru": the picture takes explorer objects too.
  QAction* FromExplorerAction() const { return fromExplorer_; }
  bool CloseFlag() const { return closeFlag_; }
  void SetCloseFlag(bool v) { closeFlag_ = v; }
  bool Activated() const { return activated_; }
  void SetSimpleMenu(bool simple);
  bool SimpleMenu() const { return simple_; }

  // Posts to the manager.
  void Post(int32_t code);
  void PostKey(uint16_t key);
  void PostMouse(int32_t code, QMouseEvent* e);
  // A drag event of the picture (72 to 75) at a point of the picture.
  void PostDrag(int32_t code, QPoint at, Qt::KeyboardModifiers modifiers);
  // Dropped elements join the manager's input.
  void DropElements(const QMimeData* data);
  // The picture takes the image's size; a redraw follows unless the user
  // is still dragging the frame.
  void ImageResized();
  // Shows the window its manager is still making.
  void ShowWhileMade();
  // The user let go of the frame: the resize step runs once more.
  void EndSizeMove() override;

 protected:
  void closeEvent(QCloseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void changeEvent(QEvent* e) override;
  void showEvent(QShowEvent* e) override;
  // The window takes explorer objects everywhere but on the picture, which
  // takes them only while "Objekty z Exploreru" is checked.
  void dragEnterEvent(QDragEnterEvent* e) override;
  void dragMoveEvent(QDragMoveEvent* e) override;
  void dropEvent(QDropEvent* e) override;

 private:
  void BuildMenus();
  // Posts 9, lets pending messages run, then posts the code.
  void StopThenPost(int32_t code);

  ElementRef<TElement> manager_;
  bool showingWhileMade_ = false;
  std::unique_ptr<TQtBitmap> picture_;
  TImageView* image_ = nullptr;
  QLabel* xValue_ = nullptr;
  QLabel* yValue_ = nullptr;
  QLabel* scaleValue_ = nullptr;
  TMessageLabel* message_ = nullptr;
  QMenu* toolsMenu_ = nullptr;
  QMenu* popup_ = nullptr;
  QAction* printAsBitmap_ = nullptr;
  QAction* fromExplorer_ = nullptr;
  QToolButton* quickView_ = nullptr;
  // The menus a simple menu hides.
  std::vector<QAction*> fullMenus_;
  bool closeFlag_ = false;
  bool activated_ = true;
  bool simple_ = false;
  bool placed_ = false;
  int lastWidth_ = -1;
  int lastHeight_ = -1;
};

// The image-window tool manager opening this window.
ServiceSet QtImageWindowServices();

}  // namespace sulka
