/*
 * Shows a picture with its menus and status line, and turns what the user does there into messages
 * and input events for the tool manager. TImageView passes mouse, wheel, drag and resize events to
 * TStandardImageForm, which posts them through Post, PostMouse, PostKey or PostDrag; without a
 * manager these do nothing. Results come back through TQtImageWindow, which creates the form,
 * shows it at once and schedules its deletion. The form owns the bitmap, which follows the size of
 * the view. Some commands run pending messages between two posts, so a handler can be entered
 * again before it returns.
 */
#include "ui/qt/stdimageform.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QShowEvent>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "core/base/text.h"
#include "core/elements/message.h"
#include "geometry/qt/qtcanvas.h"
#include "platform/ui.h"
#include "render/qt/prndlg.h"
#include "ui/inputevents.h"
#include "ui/interactivetool.h"
#include "ui/qt/qtwidgets.h"
#include "ui/widgets.h"

namespace sulka {

namespace {

// The length goes along with the bytes, so the view need not end in a zero byte.
QString Q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// Null goes through as null, so callers need a single test before they use the manager.
TFormToolManager* ManagerOf(TElement* e) { return e ? e->As<TFormToolManager>() : nullptr; }

}  // namespace

// The status line leaves the message what the point and the scale do not
// take: a path is cut in its middle so that the file's name stays, and the
// whole line is the label's tip.
class TMessageLabel : public QLabel {
 public:
  explicit TMessageLabel(QWidget* parent) : QLabel(parent) {
    // The label's own width hint is ignored: a long path cannot widen the window, and the cut text
    // set by Fit does not influence the width it was cut for.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  }
  const QString& Whole() const { return whole_; }
  // The uncut text is kept because the label itself holds just the shortened form, from which a
  // wider window could not restore the rest.
  void SetWhole(const QString& text) {
    whole_ = text;
    setToolTip(text);
    Fit();
  }

 protected:
  void resizeEvent(QResizeEvent* e) override {
    QLabel::resizeEvent(e);
    Fit();
  }
  // A text set while the label was hidden was cut for whatever width it had then, so it is cut
  // again on showing.
  void showEvent(QShowEvent* e) override {
    QLabel::showEvent(e);
    Fit();
  }

 private:
  // Cuts from whole_, not from the text shown, so repeated calls lose nothing. contentsRect leaves
  // out the margins: with 6 pixels on both sides, a label 300 wide gives the text 288.
  void Fit() { setText(fontMetrics().elidedText(whole_, Qt::ElideMiddle, contentsRect().width())); }

  QString whole_;
};

// ---------------------------------------------------------------------------
// TImageView

TImageView::TImageView(TStandardImageForm* form) : QWidget(form), form_(form) {
  setObjectName("Image1");
  // Qt no longer clears the background, so paintEvent has to cover the whole rectangle on both of
  // its paths.
  setAttribute(Qt::WA_OpaquePaintEvent);
  // Without tracking, Qt reports moves only while a button is held, and the manager would not hear
  // of the mouse passing over the picture.
  setMouseTracking(true);
}

void TImageView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  TQtBitmap* picture = form_->Picture();
  if (!picture || picture->IsNull()) {
    painter.fillRect(rect(), Qt::white);
    return;
  }
  // Drawing into rect() scales the image whenever its size differs from the widget's, for instance
  // after a resize of the picture that failed.
  painter.drawImage(rect(), picture->Image());
}

void TImageView::mousePressEvent(QMouseEvent* e) { form_->PostMouse(CodeOf(MessageCode::MouseDown), e); }

void TImageView::mouseReleaseEvent(QMouseEvent* e) { form_->PostMouse(CodeOf(MessageCode::MouseUp), e); }

void TImageView::mouseMoveEvent(QMouseEvent* e) { form_->PostMouse(CodeOf(MessageCode::MouseMove), e); }

// Sends one message per wheel event whatever its size: a delta of 120 gives one WheelUp, -240 one
// WheelDown. A purely horizontal turn has dy 0 and is left for the parent widget.
void TImageView::wheelEvent(QWheelEvent* e) {
  auto* m = ManagerOf(form_->Manager());
  const int dy = e->angleDelta().y();
  if (!m || dy == 0) {
    e->ignore();
    return;
  }
  e->accept();
  const QPoint at = e->position().toPoint();
  m->PostMouseEvent(dy > 0 ? CodeOf(MessageCode::WheelUp) : CodeOf(MessageCode::WheelDown), m, 2,
                    ShiftOf(e->modifiers(), e->buttons()), at.x(), at.y(), form_->Activated());
}

// Refusing foreign data here keeps Qt from sending its moves and drop to the picture, so the
// handlers below do not test the data again.
void TImageView::dragEnterEvent(QDragEnterEvent* e) {
  if (!CarriesElements(e->mimeData())) {
    e->ignore();
    return;
  }
  e->acceptProposedAction();
  form_->PostDrag(CodeOf(MessageCode::DragStart), QPoint(), e->modifiers());
}

void TImageView::dragMoveEvent(QDragMoveEvent* e) {
  e->acceptProposedAction();
  form_->PostDrag(CodeOf(MessageCode::DragOver), e->position().toPoint(), e->modifiers());
}

// Qt's leave event has neither position nor modifiers, so the end is posted at point 0,0 with an
// empty shift state.
void TImageView::dragLeaveEvent(QDragLeaveEvent*) {
  form_->PostDrag(CodeOf(MessageCode::DragEnd), QPoint(), Qt::NoModifier);
}

// Qt sends no leave event after a drop, so the end of the drag is posted here. The order is
// DragDrop, then the elements, then DragEnd; the point of the drop travels with DragEnd, while
// DragDrop carries 0,0.
void TImageView::dropEvent(QDropEvent* e) {
  e->acceptProposedAction();
  form_->PostDrag(CodeOf(MessageCode::DragDrop), QPoint(), e->modifiers());
  form_->DropElements(e->mimeData());
  form_->PostDrag(CodeOf(MessageCode::DragEnd), e->position().toPoint(), e->modifiers());
}

void TImageView::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  form_->ImageResized();
}

// ---------------------------------------------------------------------------
// TStandardImageForm

TStandardImageForm::TStandardImageForm(TFormToolManager* manager)
    : manager_(manager), picture_(std::make_unique<TQtBitmap>(kImageWindowImageWidth, kImageWindowImageHeight)) {
  setObjectName("StandardImageForm");
  setWindowTitle(Q(TFormToolManager::kCaption));
  SetTool(manager);
  SetCanClose(false);

  auto* central = new QWidget(this);
  auto* column = new QVBoxLayout(central);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* row = new QHBoxLayout();
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  image_ = new TImageView(this);
  row->addWidget(image_, 1);

  // The right tool bar, hidden until a tool shows it.
  auto* tools = new QWidget(central);
  tools->setObjectName("ToolBar");
  tools->setFixedWidth(34);
  auto* toolColumn = new QVBoxLayout(tools);
  toolColumn->setContentsMargins(1, 1, 1, 1);
  quickView_ = new QToolButton(tools);
  quickView_->setObjectName("QuickViewButton");
  quickView_->setFixedSize(32, 32);
  quickView_->setAutoRaise(true);
  quickView_->setCheckable(true);
  quickView_->setToolTip(Q("Rychlé, informativní zobrazení"));
  // clicked comes from the user's click and not from setChecked, so SetQuickViewDown can change
  // the button without posting a toggle back to the manager.
  connect(quickView_, &QToolButton::clicked, this, [this] { Post(CodeOf(MessageCode::ToggleQuickView)); });
  toolColumn->addWidget(quickView_);
  auto* link = new QToolButton(tools);
  link->setObjectName("Link");
  link->setFixedSize(32, 32);
  link->setVisible(false);
  toolColumn->addWidget(link);
  toolColumn->addStretch(1);
  tools->setContextMenuPolicy(Qt::ActionsContextMenu);
  for (const char* caption : {"Nahoře", "Dole", "Vlevo", "Vpravo", "Plovoucí", "Nastavení", "", "Storno"}) {
    auto* a = new QAction(Q(caption), tools);
    a->setSeparator(*caption == 0);
    tools->addAction(a);
  }
  tools->setVisible(false);
  row->addWidget(tools);
  column->addLayout(row, 1);

  // The status line; under it, while there is one, the line the user is
  // told.
  auto* status = new QWidget(central);
  status->setObjectName("StatusPanel");
  auto* lines = new QVBoxLayout(status);
  lines->setContentsMargins(0, 0, 0, 0);
  lines->setSpacing(0);
  auto* values = new QWidget(status);
  values->setFixedHeight(26);
  auto* line = new QHBoxLayout(values);
  line->setContentsMargins(6, 2, 6, 2);
  // Adds a caption and its value label to the line and returns the value label, which the window
  // later fills. The minimum width keeps short values from shifting the pairs to their right.
  auto addPair = [&](const char* caption, const char* name, int width) {
    line->addWidget(new QLabel(Q(caption), values));
    auto* value = new QLabel(values);
    value->setObjectName(name);
    value->setMinimumWidth(width);
    line->addWidget(value);
    return value;
  };
  xValue_ = addPair("x:", "XValue", 90);
  yValue_ = addPair("y:", "YValue", 90);
  scaleValue_ = addPair("M 1 :", "ScaleValue", 60);
  // Takes the spare width, so the pairs stay together at the left.
  line->addStretch(1);
  lines->addWidget(values);
  message_ = new TMessageLabel(status);
  message_->setObjectName("MessageValue");
  message_->setContentsMargins(6, 0, 6, 4);
  message_->setVisible(false);
  lines->addWidget(message_);
  column->addWidget(status);
  setCentralWidget(central);

  BuildMenus();
  setAcceptDrops(true);
  setFocusPolicy(Qt::StrongFocus);
  // The menus have to exist by now, since the bar's height is added to the client height: a bar of
  // 22 pixels gives a window of 392 by 330.
  resize(392, 308 + menuBar()->sizeHint().height());
}

// Defined here because the header only declares TQtBitmap, and unique_ptr needs the complete type
// to delete it.
TStandardImageForm::~TStandardImageForm() = default;

std::string TStandardImageForm::MessageText() const { return message_->Whole().toStdString(); }

// An empty text hides the line and gives its height back to the picture. Showing or hiding it can
// therefore resize the image and reach the manager as WindowResized.
void TStandardImageForm::SetMessageText(std::string_view text) {
  message_->SetWhole(Q(text));
  message_->setVisible(!text.empty());
}

// Commands that redraw or rescale the picture go through StopThenPost, so a running drawing hears
// of the stop first; the others are posted directly. Zoom and stop are sent as the keys F5, F6 and
// Escape, the same way as typed keys.
void TStandardImageForm::BuildMenus() {
  QMenuBar* bar = menuBar();
  QMenu* file = bar->addMenu(Q("&Soubor"));
  file->addAction(Q("&Otevřít"), this, [this] { Post(CodeOf(MessageCode::ImageWindowOpen)); });
  file->addAction(Q("&Uložit pod názvem"), this, [this] { Post(CodeOf(MessageCode::ImageWindowSave)); });

  QMenu* print = bar->addMenu(Q("&Tisk"));
  print->addAction(Q("&Tiskni"), this, [this] { Post(CodeOf(MessageCode::PrintImageWindow)); });
  // Runs directly, with this form as its argument, and posts nothing to the manager.
  print->addAction(Q("&Nastavení"), this, [this] { RunPrinterSetup(this); });
  print->addSeparator();
  // Has no handler: the check mark is the whole state, read and set through TQtImageWindow.
  printAsBitmap_ = print->addAction(Q("Tisknout jako bitmapu"));
  printAsBitmap_->setCheckable(true);

  QMenu* view = bar->addMenu(Q("&Zobrazení"));
  view->addAction(Q("&Přezobraz"), this, [this] { StopThenPost(CodeOf(MessageCode::Redraw)); });
  view->addAction(Q("&Měřítko"), this, [this] { StopThenPost(CodeOf(MessageCode::ScaleDialog)); });
  view->addAction(Q("&Vše ve výřezu"), this, [this] { StopThenPost(CodeOf(MessageCode::FitToInput)); });
  view->addAction(Q("Zvětšení      F5"), this, [this] { PostKey(vk::F5); });
  view->addAction(Q("Zmenšení    F6"), this, [this] { PostKey(vk::F6); });
  view->addSeparator();
  // Asks for the explorer on the manager itself, whereas the Model item below asks for it on the
  // manager's input.
  QAction* structure = view->addAction(Q("&Struktura"), this, [this] {
    if (TElement* m = Manager()) PostMessageTo(m, MessageCode::OpenExplorer, nullptr, m);
  });
  QAction* fromExplorer = view->addAction(Q("Objekty z Exploreru"));
  fromExplorer->setCheckable(true);
  // toggled also fires when code changes the check mark, so the picture's readiness for drops
  // stays in step with the item. Both start switched off.
  connect(fromExplorer, &QAction::toggled, this, [this](bool on) { image_->setAcceptDrops(on); });
  fromExplorer_ = fromExplorer;

  toolsMenu_ = bar->addMenu(Q("&Nástroje"));
  QAction* model = bar->addAction(Q("&Model"));
  connect(model, &QAction::triggered, this, [this] {
    TElement* m = Manager();
    if (auto* manager = ManagerOf(m)) PostMessageTo(m, MessageCode::OpenExplorer, nullptr, manager->GetInput());
  });
  QAction* stop = bar->addAction(Q("&Storno"));
  connect(stop, &QAction::triggered, this, [this] { PostKey(vk::Escape); });
  // What SetSimpleMenu hides. The print menu and the rest of the view menu stay in both forms.
  fullMenus_ = {file->menuAction(), structure, fromExplorer, toolsMenu_->menuAction(), stop, model};

  popup_ = new QMenu(this);
  popup_->addAction(Q("Přezobraz"), this, [this] { StopThenPost(CodeOf(MessageCode::Redraw)); });
  popup_->addAction(Q("Měřítko"), this, [this] { StopThenPost(CodeOf(MessageCode::ScaleDialog)); });
  popup_->addAction(Q("Vše ve výřezu"), this, [this] { StopThenPost(CodeOf(MessageCode::FitToInput)); });
  // aboutToShow comes before the menu appears, so the stop message has been processed by the time
  // the user can choose an item.
  connect(popup_, &QMenu::aboutToShow, this, [this] {
    Post(CodeOf(MessageCode::StopDrawing));
    MessagePump().ProcessMessages();
  });
}

void TStandardImageForm::SetSimpleMenu(bool simple) {
  simple_ = simple;
  for (QAction* a : fullMenus_) a->setVisible(!simple);
}

// The manager is both the receiver and the first element passed along.
void TStandardImageForm::Post(int32_t code) {
  if (TElement* m = Manager()) PostMessageTo(m, code, m, nullptr);
}

// Messages run between the two posts, so the stop is handled before the command is queued. Post
// asks Manager() anew afterwards instead of using a pointer held across that run.
void TStandardImageForm::StopThenPost(int32_t code) {
  Post(CodeOf(MessageCode::StopDrawing));
  MessagePump().ProcessMessages();
  Post(code);
}

// The shift state is 0, as a menu item stands for the bare key.
void TStandardImageForm::PostKey(uint16_t key) {
  if (auto* m = ManagerOf(Manager())) m->PostKeyEvent(CodeOf(MessageCode::Key), m, key, 0);
}

// A move has no button of its own and sends 0; buttons held during it appear in the shift state.
void TStandardImageForm::PostMouse(int32_t code, QMouseEvent* e) {
  auto* m = ManagerOf(Manager());
  if (!m) return;
  const QPoint p = e->position().toPoint();
  const uint8_t button = code == MessageCode::MouseMove ? 0 : ButtonOf(e->button());
  m->PostMouseEvent(code, m, button, ShiftOf(e->modifiers(), e->buttons()), p.x(), p.y(), activated_);
  // Changed after posting, so the click that brings the window back is marked throughout: after a
  // deactivation its press and release both carry false, and the next press carries true.
  if (code == MessageCode::MouseUp) activated_ = true;
}

void TStandardImageForm::PostDrag(int32_t code, QPoint at, Qt::KeyboardModifiers modifiers) {
  if (auto* m = ManagerOf(Manager()))
    m->PostMouseEvent(code, m, 0, ShiftOf(modifiers, Qt::NoButton), at.x(), at.y(), activated_);
}

void TStandardImageForm::DropElements(const QMimeData* data) {
  auto* m = ManagerOf(Manager());
  if (!m) return;
  for (TElement* e : DraggedElements(data)) m->AddDroppedElement(e);
}

namespace {

// Whether a drag at the window's point is over the picture.
bool OverImage(QWidget* window, QWidget* image, QPoint at) {
  // mapFrom turns window coordinates into the image's: with the image at 0,22 a point 10,30
  // becomes 10,8. The image has to be a descendant of the window for this.
  return image && image->rect().contains(image->mapFrom(window, at));
}

}  // namespace

// Accepted wherever the drag enters, even over the picture: a refused enter would cost the form
// the later moves, and it is dragMoveEvent that decides by position.
void TStandardImageForm::dragEnterEvent(QDragEnterEvent* e) {
  if (!CarriesElements(e->mimeData())) {
    TFENRAForm::dragEnterEvent(e);
    return;
  }
  e->acceptProposedAction();
}

void TStandardImageForm::dragMoveEvent(QDragMoveEvent* e) {
  if (!CarriesElements(e->mimeData())) {
    TFENRAForm::dragMoveEvent(e);
    return;
  }
  // The form gets events over the picture while the picture itself takes no drops; refusing them
  // there shows the user that a drop would have no effect.
  if (OverImage(this, image_, e->position().toPoint())) e->ignore();
  else e->acceptProposedAction();
}

void TStandardImageForm::dropEvent(QDropEvent* e) {
  if (!CarriesElements(e->mimeData())) {
    TFENRAForm::dropEvent(e);
    return;
  }
  if (OverImage(this, image_, e->position().toPoint())) {
    e->ignore();
    return;
  }
  e->acceptProposedAction();
  DropElements(e->mimeData());
}

// Keys with a virtual code go to the manager and stop here; the base class handles the rest, and
// also the case without a manager.
void TStandardImageForm::keyPressEvent(QKeyEvent* e) {
  auto* m = ManagerOf(Manager());
  const uint16_t key = VirtualKeyOf(e->key());
  if (!m || key == 0) {
    TFENRAForm::keyPressEvent(e);
    return;
  }
  m->PostKeyEvent(CodeOf(MessageCode::Key), m, key, ShiftOf(e->modifiers(), Qt::NoButton));
}

void TStandardImageForm::changeEvent(QEvent* e) {
  TFENRAForm::changeEvent(e);
  // Only losing activation is noted here. Gaining it leaves the flag false until PostMouse has
  // sent a mouse release.
  if (e->type() == QEvent::ActivationChange && !isActiveWindow()) activated_ = false;
}

void TStandardImageForm::showEvent(QShowEvent* e) {
  // Spontaneous shows come from the window system, such as a restore from the minimised state. The
  // window is placed on its first show by the program, so later shows leave it where the user
  // moved it.
  if (!placed_ && !e->spontaneous()) {
    placed_ = true;
    PlaceOnScreen(this);
  }
  TFENRAForm::showEvent(e);
}

void TStandardImageForm::closeEvent(QCloseEvent* e) {
  // Only the manager ends the window: a close by the user is a request to
  // it, which waits for a running drawing to stop. A second request while
  // it waits is passed on too, never taken as leave to close, so the
  // picture a drawing writes into stays.
  e->ignore();
  // Raised before the request is posted, so it is already up when the manager handles the message.
  closeFlag_ = true;
  Post(CodeOf(MessageCode::Close));
}

void TStandardImageForm::ImageResized() {
  // Qt's event delivery does not support exceptions passing through it, and this runs inside
  // resizeEvent.
  try {
    if (!isVisible() || !image_) return;
    const int w = image_->width();
    const int h = image_->height();
    // Compares with the size last reported, not with the picture's. While the frame is dragged
    // from 392 to 500 the picture follows but lastWidth_ stays 392, so the call from EndSizeMove
    // still sees a difference and posts. A frame that was merely moved posts nothing.
    if (w == lastWidth_ && h == lastHeight_) return;
    // A view squeezed to zero width or height leaves the picture at its former size.
    if (w > 0 && h > 0) picture_->SetSize(w, h);
    if (InSizeMove()) return;
    Post(CodeOf(MessageCode::WindowResized));
    // The first show sends this from the middle of Qt's walk over the
    // window's children, while the manager is still being made: messages
    // run then could free a child under that walk or reach a manager
    // without its window. They wait for the loop.
    if (!showingWhileMade_) MessagePump().ProcessMessages();
    // Reached only when nothing above threw, so after a failure the same size is tried again at
    // the next call.
    lastWidth_ = w;
    lastHeight_ = h;
  } catch (...) {
    // A failed resize keeps the old picture.
  }
}

// show() delivers the first resize before it returns, so the flag covers exactly that call of
// ImageResized.
void TStandardImageForm::ShowWhileMade() {
  showingWhileMade_ = true;
  show();
  showingWhileMade_ = false;
}

// ImageResized comes after the base call because it stops short of posting while InSizeMove()
// holds.
void TStandardImageForm::EndSizeMove() {
  TFENRAForm::EndSizeMove();
  ImageResized();
}

// ---------------------------------------------------------------------------
// The window behind the manager

namespace {

// Holds the form by a plain pointer and decides its end; the form has no parent widget that would
// delete it.
class TQtImageWindow final : public IImageWindow {
 public:
  explicit TQtImageWindow(TFormToolManager* manager) : form_(new TStandardImageForm(manager)) {
    form_->ShowWhileMade();
  }
  ~TQtImageWindow() override {
    // Freed from a message the window's own events may have posted: the
    // widget goes once they are done.
    form_->SetTool(nullptr);
    // The window disappears at once, and ImageResized does nothing for a hidden form during the
    // time until Qt carries out the deletion.
    form_->hide();
    form_->deleteLater();
  }

  std::string Caption() const override { return form_->windowTitle().toStdString(); }
  void SetCaption(std::string_view text) override { form_->setWindowTitle(Q(text)); }
  int32_t Left() const override { return form_->x(); }
  int32_t Top() const override { return form_->y(); }
  int32_t Width() const override { return form_->width(); }
  int32_t Height() const override { return form_->height(); }
  void SetBounds(int32_t left, int32_t top, int32_t width, int32_t height) override {
    form_->setGeometry(left, top, width, height);
    // A script sizes the window shown already for a larger screen.
    if (form_->isVisible()) PlaceOnScreen(form_);
  }
  bool Visible() const override { return form_->isVisible(); }
  void SetVisible(bool v) override {
    form_->setVisible(v);
    // Lives to the end of the function and so spans processEvents, which lets the new window
    // handle its pending events before the caller goes on. Hiding runs no events.
    NestedMessageRun nested;
    if (v) QApplication::processEvents();
  }
  TBitmap* Picture() override { return form_->Picture(); }
  void RepaintImage() override { form_->Image()->update(); }
  void SetScaleText(std::string_view text) override { form_->ScaleLabel()->setText(Q(text)); }
  void SetPointText(std::string_view x, std::string_view y) override {
    form_->XLabel()->setText(Q(x));
    form_->YLabel()->setText(Q(y));
  }
  std::string ScaleText() const override { return form_->ScaleLabel()->text().toStdString(); }
  std::string PointXText() const override { return form_->XLabel()->text().toStdString(); }
  std::string PointYText() const override { return form_->YLabel()->text().toStdString(); }
  void SetMessageText(std::string_view text) override { form_->SetMessageText(text); }
  std::string MessageText() const override { return form_->MessageText(); }
  bool CloseFlag() const override { return form_->CloseFlag(); }
  void SetCloseFlag(bool v) override { form_->SetCloseFlag(v); }
  bool QuickViewDown() const override { return form_->QuickViewButton()->isChecked(); }
  void SetQuickViewDown(bool v) override { form_->QuickViewButton()->setChecked(v); }
  bool PrintAsBitmap() const override { return form_->PrintAsBitmapAction()->isChecked(); }
  void SetPrintAsBitmap(bool v) override { form_->PrintAsBitmapAction()->setChecked(v); }
  void SetSimpleMenu(bool simple) override { form_->SetSimpleMenu(simple); }
  bool SimpleMenu() const override { return form_->SimpleMenu(); }

  // The class name is stored as the action's object name, the key by which the other tool item
  // methods find it. triggered does not fire on setChecked, so CheckToolItem runs no onClick. An
  // empty onClick is accepted.
  void AddToolItem(std::string_view className, std::string_view caption, std::function<void()> onClick) override {
    QAction* a = form_->ToolsMenu()->addAction(Q(caption));
    a->setObjectName(Q(className));
    a->setCheckable(true);
    QObject::connect(a, &QAction::triggered, form_, [onClick = std::move(onClick)] {
      if (onClick) onClick();
    });
  }
  void RemoveToolItem(std::string_view className) override {
    if (QAction* a = Item(className)) {
      form_->ToolsMenu()->removeAction(a);
      // Deleted later because the removal may come from the item's own onClick, while the action
      // is still sending its signal. An unknown name does nothing.
      a->deleteLater();
    }
  }
  // Sets the mark on matching items and clears it on the others, so a name that matches none
  // leaves the menu without marks.
  void CheckToolItem(std::string_view className) override {
    for (QAction* a : form_->ToolsMenu()->actions())
      a->setChecked(SameTextUpper(a->objectName().toStdString(), className));
  }
  bool ToolItemChecked(std::string_view className) const override {
    QAction* a = Item(className);
    return a && a->isChecked();
  }
  int ToolItemCount() const override { return static_cast<int>(form_->ToolsMenu()->actions().size()); }
  // The point is in picture coordinates. popup returns without waiting for a choice, which arrives
  // later through the item's handler.
  void Popup(int32_t x, int32_t y) override { form_->ImagePopup()->popup(form_->Image()->mapToGlobal(QPoint(x, y))); }
  int32_t ImageCursor() const override { return cursor_; }
  // The number is kept for ImageCursor, but the shape depends only on whether it is zero: 5 shows
  // a cross and reads back as 5.
  void SetImageCursor(int32_t cursor) override {
    cursor_ = cursor;
    form_->Image()->setCursor(cursor ? Qt::CrossCursor : Qt::ArrowCursor);
  }
  // A file that cannot be loaded returns false and leaves the picture untouched. Success does not
  // repaint the view; that takes a call of RepaintImage.
  bool LoadPicture(const std::string& fileName) override {
    QImage image;
    TQtBitmap* picture = form_->Picture();
    if (!picture || !image.load(Q(fileName))) return false;
    // Copied into the picture at its top left corner; the picture keeps its size.
    const QImage converted = image.convertToFormat(QImage::Format_RGB888);
    // Copied row by row because QImage pads its rows to 4 bytes: 201 pixels take 603 bytes but
    // occupy 604. A file of 200 by 100 in a picture of 392 by 308 fills 100 rows of 600 bytes and
    // leaves the rest as it was; a larger file is cropped.
    for (int y = 0; y < std::min(converted.height(), picture->Height()); ++y) {
      uint8_t* row = picture->ScanLine(y);
      const uchar* src = converted.constScanLine(y);
      std::copy(src, src + 3 * std::min(converted.width(), picture->Width()), row);
    }
    return true;
  }
  bool SavePicture(const std::string& fileName) override {
    TQtBitmap* picture = form_->Picture();
    // Qt picks the format from the file name's extension, unlike GrabToFile, which writes PNG
    // under whatever name it gets.
    return picture && picture->Image().save(Q(fileName));
  }
  // Renders the whole form, with menu bar and status line, not just the picture.
  bool GrabToFile(const std::string& fileName) override { return form_->grab().save(Q(fileName), "PNG"); }

  TStandardImageForm* Form() const { return form_; }

 private:
  // Returns the first match in menu order, or null, which the callers test.
  QAction* Item(std::string_view className) const {
    for (QAction* a : form_->ToolsMenu()->actions())
      if (SameTextUpper(a->objectName().toStdString(), className)) return a;
    return nullptr;
  }
  TStandardImageForm* form_;
  int32_t cursor_ = 0;
};

}  // namespace

// The window is already shown when the factory returns it, since the constructor of TQtImageWindow
// shows the form.
ServiceSet QtImageWindowServices() {
  return ServiceSet().With<ImageWindowService>([](TFormToolManager* manager) -> std::unique_ptr<IImageWindow> {
    return std::make_unique<TQtImageWindow>(manager);
  });
}

}  // namespace sulka

#include "moc_stdimageform.cpp"
