#pragma once
// The base form and base frame: every window of the program derives from
// TFENRAForm, every embeddable panel from TFenra_Frame. They tie the window to
// the element (as a rule a tool) that drives it and hand dropped files to it
// as messages.

#include <functional>
#include <string>
#include <vector>

#include <QFrame>
#include <QMainWindow>
#include <QTimer>

class QMimeData;

#include "core/elements/element.h"

namespace sulka {

class TFENRAForm : public QMainWindow {
  Q_OBJECT
 public:
  explicit TFENRAForm(QWidget* parent = nullptr);

  TElement* Tool() const { return tool_.get(); }
  virtual void SetTool(TElement* tool) { tool_ = tool; }
  bool CanClose() const { return canClose_; }
  virtual void SetCanClose(bool v) { canClose_ = v; }
  bool AcceptDropFiles() const { return acceptDrop_; }
  virtual void SetAcceptDropFiles(bool v);
  bool InSizeMove() const { return inSizeMove_; }
  void SetInSizeMove(bool v) { inSizeMove_ = v; }
  virtual void StartSizeMove();
  virtual void EndSizeMove();

  std::function<void()> OnStartSizeMove;
  std::function<void()> OnEndSizeMove;

  // What a drop of these files does: one code-77 message per file, then
  // one with an empty text.
  void FilesDropped(const std::vector<std::string>& files);

 protected:
  void closeEvent(QCloseEvent* e) override;
  void dragEnterEvent(QDragEnterEvent* e) override;
  void dropEvent(QDropEvent* e) override;
  void moveEvent(QMoveEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  // Qt tells no start and end of a user's move or resize; a burst of
  // spontaneous move and resize events stands for one, ended by a pause.
  void SizeMoveActivity();

  ElementRef<TElement> tool_;
  bool canClose_ = true;
  bool acceptDrop_ = false;
  bool inSizeMove_ = false;
  QTimer sizeMoveEnd_;
};

class TFenra_Frame : public QFrame {
  Q_OBJECT
 public:
  explicit TFenra_Frame(QWidget* parent = nullptr);

  TElement* Tool() const { return tool_.get(); }
  virtual void SetTool(TElement* tool) { tool_ = tool; }
  bool AcceptDropFiles() const { return acceptDrop_; }
  virtual void SetAcceptDropFiles(bool v);

  // One code-77 message per file, no end marker.
  void FilesDropped(const std::vector<std::string>& files);

 protected:
  void dragEnterEvent(QDragEnterEvent* e) override;
  void dropEvent(QDropEvent* e) override;

 private:
  ElementRef<TElement> tool_;
  bool acceptDrop_ = false;
};

// The local file names a drop carries, in the order given.
std::vector<std::string> DroppedFiles(const QMimeData* data);

}  // namespace sulka
