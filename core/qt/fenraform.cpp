#include "core/qt/fenraform.h"

#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include "core/elements/message.h"

namespace sulka {

namespace {

// The tool posts to itself; without a tool the message goes to the main tool.
void PostDropped(TElement* tool, const std::string& name) {
  if (tool) PostText(tool, MessageCode::DroppedFile, name, tool);
  else (new TFenraTextMessage(MessageCode::DroppedFile, nullptr, nullptr, name))->Post();
}

}  // namespace

std::vector<std::string> DroppedFiles(const QMimeData* data) {
  std::vector<std::string> files;
  if (!data || !data->hasUrls()) return files;
  for (const QUrl& url : data->urls())
    if (url.isLocalFile()) files.push_back(url.toLocalFile().toStdString());
  return files;
}

// ---------------------------------------------------------------------------
// TFENRAForm

TFENRAForm::TFENRAForm(QWidget* parent) : QMainWindow(parent) {
  sizeMoveEnd_.setSingleShot(true);
  sizeMoveEnd_.setInterval(300);
  connect(&sizeMoveEnd_, &QTimer::timeout, this, [this] { EndSizeMove(); });
}

void TFENRAForm::SetAcceptDropFiles(bool v) {
  acceptDrop_ = v;
  setAcceptDrops(v);
}

void TFENRAForm::StartSizeMove() {
  inSizeMove_ = true;
  if (OnStartSizeMove) OnStartSizeMove();
}

void TFENRAForm::EndSizeMove() {
  inSizeMove_ = false;
  if (OnEndSizeMove) OnEndSizeMove();
}

void TFENRAForm::FilesDropped(const std::vector<std::string>& files) {
  TElement* tool = Tool();
  for (const std::string& f : files) PostDropped(tool, f);
  PostDropped(tool, "");
}

void TFENRAForm::closeEvent(QCloseEvent* e) {
  if (canClose_) {
    e->accept();
    return;
  }
  // The tool decides: it gets a close request instead.
  e->ignore();
  if (TElement* tool = Tool()) PostMessageTo(tool, MessageCode::Close, tool, nullptr);
}

void TFENRAForm::dragEnterEvent(QDragEnterEvent* e) {
  if (acceptDrop_ && e->mimeData()->hasUrls()) e->acceptProposedAction();
  else e->ignore();
}

void TFENRAForm::dropEvent(QDropEvent* e) {
  if (!acceptDrop_) {
    e->ignore();
    return;
  }
  FilesDropped(DroppedFiles(e->mimeData()));
  e->acceptProposedAction();
}

void TFENRAForm::SizeMoveActivity() {
  if (!inSizeMove_) StartSizeMove();
  sizeMoveEnd_.start();
}

void TFENRAForm::moveEvent(QMoveEvent* e) {
  QMainWindow::moveEvent(e);
  if (e->spontaneous() && isVisible()) SizeMoveActivity();
}

void TFENRAForm::resizeEvent(QResizeEvent* e) {
  QMainWindow::resizeEvent(e);
  if (e->spontaneous() && isVisible()) SizeMoveActivity();
}

// ---------------------------------------------------------------------------
// TFenra_Frame

TFenra_Frame::TFenra_Frame(QWidget* parent) : QFrame(parent) {}

void TFenra_Frame::SetAcceptDropFiles(bool v) {
  acceptDrop_ = v;
  setAcceptDrops(v);
}

void TFenra_Frame::FilesDropped(const std::vector<std::string>& files) {
  TElement* tool = Tool();
  if (!tool) return;
  for (const std::string& f : files) PostText(tool, MessageCode::DroppedFile, f, tool);
}

void TFenra_Frame::dragEnterEvent(QDragEnterEvent* e) {
  if (acceptDrop_ && e->mimeData()->hasUrls()) e->acceptProposedAction();
  else e->ignore();
}

void TFenra_Frame::dropEvent(QDropEvent* e) {
  if (!acceptDrop_) {
    e->ignore();
    return;
  }
  FilesDropped(DroppedFiles(e->mimeData()));
  e->acceptProposedAction();
}

}  // namespace sulka

#include "moc_fenraform.cpp"
