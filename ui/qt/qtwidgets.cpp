#include "ui/qt/qtwidgets.h"
#include "ui/qt/elidinglabel.h"
#include "ui/qt/stdimageform.h"

#include <QAction>
#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QShowEvent>
#include <QStatusTipEvent>
#include <QComboBox>
#include <QSpinBox>
#include <QEventLoop>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QMoveEvent>
#include <QPointer>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QStyle>
#include <QIcon>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <QAbstractTableModel>
#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QProgressBar>
#include <QScrollArea>
#include <QTreeView>
#include <QListView>
#include <QResizeEvent>
#include <QScreen>
#include <QMainWindow>
#include <QScrollBar>
#include <QAbstractItemView>
#include <QMimeData>
#include <QTimer>
#include <QKeySequence>
#include <QToolButton>
#include <QWheelEvent>

#include <QCursor>
#include <QDropEvent>
#include <QFile>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <exception>
#include <map>
#include <optional>
#include <set>

#include "core/base/numtext.h"
#include "core/base/strutil.h"
#include "core/elements/element.h"
#include "core/elements/messagecodes.h"
#include "core/qt/fenraform.h"
#include "geometry/qt/qtcanvas.h"
#include "platform/qt/qtservices.h"
#include "platform/ui.h"
#include "ui/colourchooser.h"
#include "ui/filechooser.h"
#include "ui/qt/qtcolourchooser.h"
#include "ui/qt/qtfilechooser.h"

namespace sulka {

namespace {

QString WidgetQ(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
std::string S(const QString& s) { return s.toUtf8().toStdString(); }

QColor ColorOf(int32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

// Runs a callback of the model, keeping every failure on this side of the
// Qt event handler.
template <class F> void Guarded(F&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    ReportUnhandledFailure(e.what());
  } catch (...) {
    ReportUnhandledFailure("?");
  }
}

QtControlObject* WrapperObjectOf(QObject* o) {
  if (!o) return nullptr;
  return o->findChild<QtControlObject*>(QString(), Qt::FindDirectChildrenOnly);
}

IControl* ControlOf(QObject* o) {
  QtControlObject* w = WrapperObjectOf(o);
  return w ? w->Control() : nullptr;
}

// A picture file or one of the stock pictures.
QIcon PictureIcon(const std::string& name) {
  if (name.empty()) return QIcon();
  if (name.rfind("stock:", 0) == 0) {
    const std::string which = name.substr(6);
    QStyle* st = QApplication::style();
    if (which == "new") return st->standardIcon(QStyle::SP_FileIcon);
    if (which == "open") return st->standardIcon(QStyle::SP_DirOpenIcon);
    if (which == "last") return st->standardIcon(QStyle::SP_FileDialogDetailedView);
    if (which == "question") return st->standardIcon(QStyle::SP_MessageBoxQuestion);
    return QIcon();
  }
  return QIcon(WidgetQ(name));
}


// The cursors the program loaded, by their screen number.
std::map<int, QCursor>& LoadedCursors() {
  static std::map<int, QCursor> cursors;
  return cursors;
}

// The Qt cursor of a screen cursor number; nothing for the default one.
std::optional<QCursor> QtCursorOf(int32_t number) {
  if (number == crDefault) return std::nullopt;
  if (number > 0) {
    const auto& loaded = LoadedCursors();
    const auto it = loaded.find(number);
    if (it == loaded.end()) return std::nullopt;
    return it->second;
  }
  switch (number) {
    case crCross: return QCursor(Qt::CrossCursor);
    case crHourGlass: return QCursor(Qt::WaitCursor);
    case crDrag: return QCursor(Qt::DragMoveCursor);
    case crHandPoint: return QCursor(Qt::PointingHandCursor);
    default: return QCursor(Qt::ArrowCursor);
  }
}

// Lays out the controls inside a container: aligned ones in the order top,
// bottom, left, right, client, each taking its side of what is left;
// others keep their place and follow their anchors when the container
// changes size.
void Realign(QWidget* container, QSize oldSize);

// The scroll area a dialog form larger than its screen scrolls in.
constexpr char kFormScroller[] = "FormScroller";

// The items of a tree widget top to bottom, each after its parent.
std::vector<QTreeWidgetItem*> RowsOf(const QTreeWidget* tree) {
  std::vector<QTreeWidgetItem*> out;
  std::vector<QTreeWidgetItem*> stack;
  for (int i = tree->topLevelItemCount() - 1; i >= 0; --i) stack.push_back(tree->topLevelItem(i));
  while (!stack.empty()) {
    QTreeWidgetItem* it = stack.back();
    stack.pop_back();
    out.push_back(it);
    for (int i = it->childCount() - 1; i >= 0; --i) stack.push_back(it->child(i));
  }
  return out;
}

int32_t RowOf(const QTreeWidget* tree, const QTreeWidgetItem* item) {
  if (!item) return -1;
  const auto rows = RowsOf(tree);
  const auto at = std::find(rows.begin(), rows.end(), item);
  return at == rows.end() ? -1 : static_cast<int32_t>(at - rows.begin());
}

// The page control a page widget is shown in, and its tab there; nil and
// -1 for a widget that is no page of one.
QTabWidget* TabsOfPage(const QWidget* page, int* index = nullptr) {
  QWidget* stack = page ? page->parentWidget() : nullptr;
  auto* tabs = stack ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr;
  const int at = tabs ? tabs->indexOf(const_cast<QWidget*>(page)) : -1;
  if (index) *index = at;
  return at >= 0 ? tabs : nullptr;
}

// The elements a drag from the rows carries, as the control answers them.
QMimeData* DragData(const QWidget* view, const std::vector<int32_t>& rows) {
  IControl* c = ControlOf(const_cast<QWidget*>(view));
  if (!c || !c->OnDragElements || rows.empty()) return nullptr;
  std::vector<int32_t> handles;
  Guarded([&] { handles = c->OnDragElements(rows); });
  return handles.empty() ? nullptr : ElementsMimeData(handles);
}

// Tree and grid widgets whose drags carry elements.
class ElementTreeWidget final : public QTreeWidget {
 protected:
  QMimeData* mimeData(const QList<QTreeWidgetItem*>& items) const override {
    std::vector<int32_t> rows;
    for (QTreeWidgetItem* it : items)
      if (const int32_t r = RowOf(this, it); r >= 0) rows.push_back(r);
    std::sort(rows.begin(), rows.end());
    return DragData(this, rows);
  }
};

class ElementTableWidget final : public QTableWidget {
 protected:
  // A grid whose double click opens something does not edit on it.
  bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override {
    if (trigger == QAbstractItemView::DoubleClicked)
      if (IControl* c = ControlOf(this); c && c->OnRowDoubleClick) return false;
    return QTableWidget::edit(index, trigger, event);
  }
  QMimeData* mimeData(const QList<QTableWidgetItem*>& items) const override {
    std::set<int32_t> rows;
    for (QTableWidgetItem* it : items) rows.insert(it->row());
    return DragData(this, std::vector<int32_t>(rows.begin(), rows.end()));
  }
};

constexpr const char* kElementsMime = "application/x-sulka-elements";

// The rows of a list view: each cell's text is asked for when the view
// paints it, so only the rows on screen cost anything.
class RowsModel final : public QAbstractTableModel {
 public:
  explicit RowsModel(QObject* parent) : QAbstractTableModel(parent) {}

  int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : rows_; }
  int columnCount(const QModelIndex& parent) const override {
    return parent.isValid() ? 0 : std::max(1, static_cast<int>(captions_.size()));
  }
  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid() || index.row() >= rows_) return {};
    if (role == Qt::DisplayRole) {
      std::string text;
      if (text_) Guarded([&] { text = text_(index.row(), index.column()); });
      return WidgetQ(text);
    }
    if (role == Qt::CheckStateRole && checkable_ && index.column() == 0)
      return marks_[static_cast<size_t>(index.row())] ? Qt::Checked : Qt::Unchecked;
    return {};
  }
  QVariant headerData(int section, Qt::Orientation o, int role) const override {
    if (o == Qt::Horizontal && role == Qt::DisplayRole)
      return section >= 0 && section < static_cast<int>(captions_.size()) ? WidgetQ(captions_[static_cast<size_t>(section)])
                                                                           : QString();
    return QAbstractTableModel::headerData(section, o, role);
  }
  Qt::ItemFlags flags(const QModelIndex& index) const override {
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (checkable_ && index.column() == 0) f |= Qt::ItemIsUserCheckable;
    return f;
  }
  bool setData(const QModelIndex& index, const QVariant& value, int role) override {
    if (role != Qt::CheckStateRole || !checkable_ || index.column() != 0 || index.row() >= rows_) return false;
    const bool on = value.toInt() == Qt::Checked;
    if (marks_[static_cast<size_t>(index.row())] == on) return true;
    marks_[static_cast<size_t>(index.row())] = on;
    emit dataChanged(index, index, {Qt::CheckStateRole});
    if (toggled_) toggled_(index.row());
    return true;
  }

  void SetRows(int32_t count, std::function<std::string(int32_t, int32_t)> text) {
    beginResetModel();
    rows_ = std::max<int32_t>(0, count);
    text_ = std::move(text);
    marks_.assign(static_cast<size_t>(rows_), false);
    endResetModel();
  }
  void SetCaptions(const std::vector<std::string>& captions) {
    beginResetModel();
    captions_ = captions;
    endResetModel();
  }
  void SetCheckable(bool v) {
    if (v == checkable_) return;
    checkable_ = v;
    if (rows_ > 0) emit dataChanged(index(0, 0), index(rows_ - 1, 0), {Qt::CheckStateRole});
  }
  bool Checkable() const { return checkable_; }
  bool Mark(int32_t row) const { return row >= 0 && row < rows_ && marks_[static_cast<size_t>(row)]; }
  void SetMark(int32_t row, bool on) {
    if (row < 0 || row >= rows_) return;
    marks_[static_cast<size_t>(row)] = on;
    emit dataChanged(index(row, 0), index(row, 0), {Qt::CheckStateRole});
  }
  int32_t Rows() const { return rows_; }
  const std::vector<std::string>& Captions() const { return captions_; }
  std::string Text(int32_t row, int32_t column) const {
    std::string out;
    if (text_ && row >= 0 && row < rows_ && column >= 0) out = text_(row, column);
    return out;
  }
  // The user ticked or unticked a row.
  std::function<void(int32_t row)> toggled_;

 private:
  int32_t rows_ = 0;
  std::function<std::string(int32_t, int32_t)> text_;
  std::vector<std::string> captions_;
  std::vector<bool> marks_;
  bool checkable_ = false;
};

constexpr const char* kViewStyleOverlay = "viewStyleOverlay";

QListView* ViewStyleOverlay(QTreeView* view) { return view ? view->findChild<QListView*>(kViewStyleOverlay) : nullptr; }

// A list view's report; the list of its other view styles covers it whole.
class ReportView final : public QTreeView {
 protected:
  void resizeEvent(QResizeEvent* e) override {
    QTreeView::resizeEvent(e);
    if (QListView* other = ViewStyleOverlay(this)) other->setGeometry(rect());
  }
};

}  // namespace

namespace {

// The frame the window system puts around the window's client area. Before
// the first showing it has told nothing: a window manager of X will still
// add its title bar, which is counted so that a window placed at the
// screen's bottom does not end below it.
}  // namespace

QMargins FrameMargins(const QWidget* window) {
  const QRect inside = window->geometry();
  const QRect frame = window->frameGeometry();
  const QMargins told(inside.left() - frame.left(), inside.top() - frame.top(), frame.right() - inside.right(),
                      frame.bottom() - inside.bottom());
  constexpr int kTitleBar = 30;
  if (told.isNull() && !(window->windowFlags() & Qt::FramelessWindowHint) &&
      QGuiApplication::platformName() == QLatin1String("xcb"))
    return QMargins(0, kTitleBar, 0, 0);
  return told;
}

namespace {

// The map window (the script-built "Graphic_Form") and the picture windows.
bool ShowsMap(QWidget* window) {
  if (qobject_cast<TStandardImageForm*>(window)) return true;
  const IControl* form = ControlOf(window);
  return form && form->Kind() == ControlKind::Form && form->Name() == "Graphic_Form";
}

QRect AvailableArea(const QWidget* window) {
  QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
  return screen ? screen->availableGeometry() : QRect();
}

}  // namespace

QSize ClientRoom(const QWidget* window) {
  const QRect area = window ? AvailableArea(window) : QRect();
  if (area.isEmpty()) return QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  return area.size().shrunkBy(FrameMargins(window));
}

int WidthForTitle(const QString& title) {
  constexpr int kTitleIconAndButtons = 130;
  QFont bold = QApplication::font();
  bold.setBold(true);
  if (bold.pointSizeF() > 0) bold.setPointSizeF(bold.pointSizeF() * 1.1);
  else if (bold.pixelSize() > 0) bold.setPixelSize(bold.pixelSize() * 11 / 10);
  return QFontMetrics(bold).horizontalAdvance(title) + kTitleIconAndButtons;
}

void PlaceOnScreen(QWidget* window) {
  if (!window || !window->isWindow()) return;
  const QRect area = AvailableArea(window);
  if (area.isEmpty()) return;
  const QMargins margins = FrameMargins(window);
  // A window nobody placed opens over the middle of the window it belongs
  // to, or else of its screen, as a window manager or Qt would place it,
  // and so without one too; placed here, it is not placed again after.
  if (!window->testAttribute(Qt::WA_Moved)) {
    const QWidget* owner = window->parentWidget() ? window->parentWidget()->window() : nullptr;
    const QPoint centre = owner && owner->isVisible() ? owner->frameGeometry().center() : area.center();
    const QSize whole = window->size().grownBy(margins);
    window->move(centre - QPoint(whole.width() / 2, whole.height() / 2));
  }
  const QRect inside = window->geometry();
  // Until the window is shown its place is its frame's corner.
  const QRect told = window->frameGeometry();
  const QRect frame = told != inside ? told : QRect(inside.topLeft(), inside.size().grownBy(margins));
  QRect outer = frame;
  // Not over the main window's menu: below it, shortened rather than over
  // it again where the screen ends. A modal window holds the menu anyway:
  // it stays whole where it is. A map window also opens beside the main
  // window's column of procedures where the screen leaves it room, so that
  // on a small screen both stay in reach.
  bool belowMenu = false;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (window->isModal()) break;
    auto* main = qobject_cast<QMainWindow*>(w);
    if (!main || main == window || main->objectName() != "MainForm" || !main->isVisible()) continue;
    const QWidget* column = ShowsMap(window) ? main->findChild<QWidget*>("Panel") : nullptr;
    if (column && column->isVisible()) {
      constexpr int kGap = 4, kLeastWidth = 320;
      const QRect procedures(column->mapToGlobal(QPoint(0, 0)), column->size());
      const int left = procedures.right() + 1 + kGap;
      if (outer.intersects(procedures) && left + kLeastWidth <= area.right() + 1) {
        outer.moveLeft(left);
        outer.setWidth(std::min(outer.width(), area.right() + 1 - left));
      }
    }
    QWidget* menu = main->menuWidget();
    if (!menu || !menu->isVisible()) continue;
    const QRect menuRect(menu->mapToGlobal(QPoint(0, 0)), menu->size());
    if (!outer.intersects(menuRect)) continue;
    outer.moveTop(menuRect.bottom() + 1);
    belowMenu = true;
  }
  constexpr int kLeastHeight = 150;
  outer.setWidth(std::min(outer.width(), area.width()));
  outer.setHeight(std::min(outer.height(), area.height()));
  if (belowMenu && outer.bottom() > area.bottom()) outer.setBottom(std::max(area.bottom(), outer.top() + kLeastHeight));
  outer.moveLeft(std::clamp(outer.left(), area.left(), area.right() + 1 - outer.width()));
  outer.moveTop(std::clamp(outer.top(), area.top(), area.bottom() + 1 - outer.height()));
  if (outer == frame) return;
  const QRect client = outer.marginsRemoved(margins);
  if (client.size() != inside.size()) window->resize(client.size());
  // A window that cannot shrink so far (its controls need more) keeps its
  // least size: it is moved by that size, its left and top edge on the
  // screen whatever else it overhangs.
  const QSize kept = window->size().grownBy(margins);
  if (kept != outer.size()) {
    outer.setSize(kept);
    outer.moveLeft(std::max(area.left(), std::min(outer.left(), area.right() + 1 - outer.width())));
    outer.moveTop(std::max(area.top(), std::min(outer.top(), area.bottom() + 1 - outer.height())));
  }
  window->move(outer.topLeft());
}

QMimeData* ElementsMimeData(const std::vector<int32_t>& handles) {
  // Handles mean something only inside this process: the process id goes
  // along, so a drop from another instance of the program is refused.
  QString text = QString::number(QCoreApplication::applicationPid()) + ':';
  for (size_t i = 0; i < handles.size(); ++i) text += (i ? "," : "") + QString::number(handles[i]);
  auto* data = new QMimeData();
  data->setData(kElementsMime, text.toUtf8());
  return data;
}

bool CarriesElements(const QMimeData* data) { return data && data->hasFormat(kElementsMime); }

std::vector<TElement*> DraggedElements(const QMimeData* data) {
  std::vector<TElement*> out;
  if (!CarriesElements(data)) return out;
  const QString text = QString::fromUtf8(data->data(kElementsMime));
  const qsizetype colon = text.indexOf(':');
  if (colon < 0 || text.left(colon) != QString::number(QCoreApplication::applicationPid())) return out;
  for (const QString& part : text.mid(colon + 1).split(',', Qt::SkipEmptyParts)) {
    bool ok = false;
    const int handle = part.toInt(&ok);
    if (!ok) continue;
    if (TElement* e = ElementByHandle(handle)) out.push_back(e);
  }
  return out;
}

uint16_t VirtualKeyOf(int key) {
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return static_cast<uint16_t>('A' + (key - Qt::Key_A));
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return static_cast<uint16_t>('0' + (key - Qt::Key_0));
  if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return static_cast<uint16_t>(112 + (key - Qt::Key_F1));
  switch (key) {
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Tab: return 9;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    case Qt::Key_Shift: return 16;
    case Qt::Key_Control: return 17;
    case Qt::Key_Alt: return 18;
    case Qt::Key_Pause: return 19;
    case Qt::Key_Escape: return 27;
    case Qt::Key_Space: return 32;
    case Qt::Key_PageUp: return 33;
    case Qt::Key_PageDown: return 34;
    case Qt::Key_End: return 35;
    case Qt::Key_Home: return 36;
    case Qt::Key_Left: return 37;
    case Qt::Key_Up: return 38;
    case Qt::Key_Right: return 39;
    case Qt::Key_Down: return 40;
    case Qt::Key_Insert: return 45;
    case Qt::Key_Delete: return 46;
    case Qt::Key_Plus: return 107;
    case Qt::Key_Minus: return 109;
    default: return 0;
  }
}

QtControlObject::QtControlObject(QObject* target) : QObject(target) {}

bool QtControlObject::eventFilter(QObject* watched, QEvent* event) {
  bool eaten = false;
  Guarded([&] { eaten = HandleEvent(watched, event); });
  return eaten || QObject::eventFilter(watched, event);
}

uint8_t ShiftOf(Qt::KeyboardModifiers m, Qt::MouseButtons b) {
  uint8_t s = 0;
  if (m & Qt::ShiftModifier) s |= ssShift;
  if (m & Qt::AltModifier) s |= ssAlt;
  if (m & Qt::ControlModifier) s |= ssCtrl;
  if (b & Qt::LeftButton) s |= ssLeft;
  if (b & Qt::RightButton) s |= ssRight;
  if (b & Qt::MiddleButton) s |= ssMiddle;
  return s;
}

uint8_t ButtonOf(Qt::MouseButton b) {
  switch (b) {
    case Qt::RightButton: return 1;
    case Qt::MiddleButton: return 2;
    default: return 0;
  }
}

namespace {

// ---------------------------------------------------------------------------
// One control over one widget (or, for menu items, one action).

template <class Base>
class QtControlImpl : public QtControlObject, public Base {
 public:
  QtControlImpl(ControlKind kind, QObject* target, QWidget* widget)
      : QtControlObject(target), kind_(kind), target_(target), widget_(widget) {
    if (widget_) widget_->installEventFilter(this);
    // Presses on the rows of a list reach its viewport, not the list.
    if (auto* view = qobject_cast<QAbstractItemView*>(widget_)) view->viewport()->installEventFilter(this);
  }
  ~QtControlImpl() override { this->EndLife(); }

  IControl* Control() override { return this; }
  QWidget* Widget() const { return widget_; }
  // Where child controls go: a scroll box's scrolled area, else the widget.
  virtual QWidget* Container() const { return container_ ? container_ : widget_; }
  // The rows of a list view; nil for other kinds.
  RowsModel* Rows() const {
    return kind_ == ControlKind::ListView && widget_ ? static_cast<RowsModel*>(static_cast<QTreeView*>(widget_)->model())
                                                     : nullptr;
  }
  QButtonGroup* RadioButtons() const {
    return kind_ == ControlKind::RadioGroup && widget_ ? widget_->findChild<QButtonGroup*>() : nullptr;
  }

  void Destroy() override {
    QObject* t = target_;
    QWidget* parent = widget_ ? widget_->parentWidget() : nullptr;
    delete t;  // ends this wrapper too
    if (parent) Realign(parent, QSize());
  }

  ControlKind Kind() const override { return kind_; }
  std::string Name() const override { return name_; }
  void SetName(std::string_view name) override { name_ = std::string(name); }

  bool Visible() const override {
    if (auto* a = Action()) return a->isVisible();
    // The tab widget hides every page but the one shown: a page is visible
    // while its tab is.
    int tab = -1;
    if (QTabWidget* tabs = TabsOfPage(widget_, &tab)) return tabs->isTabVisible(tab);
    return widget_ && !widget_->isHidden();
  }
  void SetVisible(bool v) override {
    if (auto* a = Action()) {
      a->setVisible(v);
      return;
    }
    if (!widget_) return;
    int tab = -1;
    if (QTabWidget* tabs = TabsOfPage(widget_, &tab)) {
      tabs->setTabVisible(tab, v);
      return;
    }
    widget_->setVisible(v);
    if (QWidget* p = widget_->parentWidget()) Realign(p, QSize());
  }
  TAlign Align() const override { return align_; }
  void SetAlign(TAlign a) override {
    align_ = a;
    if (widget_)
      if (QWidget* p = widget_->parentWidget()) Realign(p, QSize());
  }
  int32_t Left() const override { return widget_ ? widget_->x() : 0; }
  int32_t Top() const override { return widget_ ? widget_->y() : 0; }
  int32_t Width() const override { return widget_ ? widget_->width() : 0; }
  int32_t Height() const override { return widget_ ? widget_->height() : 0; }
  void SetBounds(int32_t l, int32_t t, int32_t w, int32_t h) override {
    if (!widget_) return;
    widget_->setGeometry(l, t, std::max(0, w), std::max(0, h));
    if (QWidget* p = widget_->parentWidget(); p && align_ != TAlign::alNone) Realign(p, QSize());
  }

  std::string Caption() const override {
    if (auto* a = Action()) return a->isSeparator() ? std::string("-") : S(a->text());
    if (auto* b = qobject_cast<QAbstractButton*>(widget_)) return S(b->text());
    if (auto* l = qobject_cast<QLabel*>(widget_)) return S(l->text());
    if (auto* e = qobject_cast<QLineEdit*>(widget_)) return S(e->text());
    if (auto* m = qobject_cast<QPlainTextEdit*>(widget_)) return S(m->toPlainText());
    if (auto* c = qobject_cast<QComboBox*>(widget_)) return S(c->currentText());
    if (auto* n = qobject_cast<QSpinBox*>(widget_)) return std::to_string(n->value());
    if (auto* g = qobject_cast<QGroupBox*>(widget_)) return S(g->title());
    return caption_;
  }
  void SetCaption(std::string_view text) override {
    caption_ = std::string(text);
    if (auto* a = Action()) {
      // A menu item captioned "-" is a separator line, without a text some
      // styles would draw on it.
      a->setSeparator(text == "-");
      a->setText(text == "-" ? QString() : WidgetQ(text));
    }
    else if (auto* b = qobject_cast<QAbstractButton*>(widget_)) b->setText(WidgetQ(text));
    else if (auto* l = qobject_cast<QLabel*>(widget_)) l->setText(WidgetQ(text));
    else if (auto* e = qobject_cast<QLineEdit*>(widget_)) e->setText(WidgetQ(text));
    else if (auto* m = qobject_cast<QPlainTextEdit*>(widget_)) m->setPlainText(WidgetQ(text));
    else if (auto* c = qobject_cast<QComboBox*>(widget_)) {
      if (c->isEditable()) c->setEditText(WidgetQ(text));
      else c->setCurrentIndex(c->findText(WidgetQ(text)));
    } else if (auto* n = qobject_cast<QSpinBox*>(widget_)) {
      n->setValue(StrToIntDef(TrimSpaces(text), n->value()));
    } else if (auto* g = qobject_cast<QGroupBox*>(widget_)) {
      g->setTitle(WidgetQ(text));
    } else {
      int tab = -1;
      if (QTabWidget* tabs = TabsOfPage(widget_, &tab)) tabs->setTabText(tab, WidgetQ(text));
    }
  }
  int32_t Value() const override {
    if (auto* g = qobject_cast<QProgressBar*>(widget_)) return g->value();
    auto* n = qobject_cast<QSpinBox*>(widget_);
    return n ? n->value() : 0;
  }
  void SetValue(int32_t v) override {
    if (auto* g = qobject_cast<QProgressBar*>(widget_)) g->setValue(std::clamp(v, g->minimum(), g->maximum()));
    if (auto* n = qobject_cast<QSpinBox*>(widget_)) n->setValue(v);
  }
  int32_t MinValue() const override {
    if (auto* g = qobject_cast<QProgressBar*>(widget_)) return g->minimum();
    auto* n = qobject_cast<QSpinBox*>(widget_);
    return n ? n->minimum() : 0;
  }
  int32_t MaxValue() const override {
    if (auto* g = qobject_cast<QProgressBar*>(widget_)) return g->maximum();
    auto* n = qobject_cast<QSpinBox*>(widget_);
    return n ? n->maximum() : 0;
  }
  void SetRange(int32_t minValue, int32_t maxValue) override {
    if (auto* g = qobject_cast<QProgressBar*>(widget_)) {
      const int32_t v = g->value();
      g->setRange(std::min(minValue, maxValue), std::max(minValue, maxValue));
      g->setValue(std::clamp(v, g->minimum(), g->maximum()));
    }
    if (auto* n = qobject_cast<QSpinBox*>(widget_)) n->setRange(std::min(minValue, maxValue), std::max(minValue, maxValue));
  }
  void SetBarColor(int32_t c) override {
    IControl::SetBarColor(c);
    if (auto* g = qobject_cast<QProgressBar*>(widget_)) {
      QPalette p = g->palette();
      p.setColor(QPalette::Highlight, ColorOf(c));
      g->setPalette(p);
    }
  }
  void SetScrollBars(int32_t bars) override {
    IControl::SetScrollBars(bars);
    ApplyScrollBars();
  }
  void SetAutoScroll(bool v) override {
    IControl::SetAutoScroll(v);
    ApplyScrollBars();
  }
  void SetWordWrap(bool v) override {
    IControl::SetWordWrap(v);
    if (auto* m = qobject_cast<QPlainTextEdit*>(widget_))
      m->setLineWrapMode(v ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    else if (auto* l = qobject_cast<QLabel*>(widget_))
      l->setWordWrap(v);
  }
  void SetColumns(int32_t n) override {
    IControl::SetColumns(n);
    LayOutRadioButtons();
  }
  // Scroll bars of a scroll box or memo: shown as needed while it scrolls.
  void ApplyScrollBars() {
    auto* area = qobject_cast<QAbstractScrollArea*>(widget_);
    if (!area || kind_ == ControlKind::ListView || kind_ == ControlKind::ListBox || kind_ == ControlKind::TreeView)
      return;
    const bool scrolls = kind_ != ControlKind::ScrollBox || this->AutoScroll();
    const int32_t bars = this->ScrollBars();
    auto policy = [&](bool shown) {
      if (!shown || !scrolls) return Qt::ScrollBarAlwaysOff;
      return kind_ == ControlKind::Memo ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded;
    };
    area->setHorizontalScrollBarPolicy(policy(bars & 1));
    area->setVerticalScrollBarPolicy(policy(bars & 2));
  }
  // The radio buttons of a radio group, column by column, top to bottom.
  void LayOutRadioButtons() {
    QButtonGroup* group = RadioButtons();
    auto* grid = widget_ ? qobject_cast<QGridLayout*>(widget_->layout()) : nullptr;
    if (!group || !grid) return;
    const QList<QAbstractButton*> buttons = group->buttons();
    for (QAbstractButton* b : buttons) grid->removeWidget(b);
    const int n = static_cast<int>(buttons.size());
    const int columns = std::max(1, static_cast<int>(this->Columns()));
    const int perColumn = std::max(1, (n + columns - 1) / columns);
    for (int i = 0; i < n; ++i) grid->addWidget(group->button(i), i % perColumn, i / perColumn);
  }
  bool Enabled() const override {
    if (auto* a = Action()) return a->isEnabled();
    return widget_ && widget_->isEnabled();
  }
  void SetEnabled(bool v) override {
    if (auto* a = Action()) a->setEnabled(v);
    else if (widget_) widget_->setEnabled(v);
  }
  int32_t Color() const override { return color_; }
  void SetColor(int32_t c) override {
    color_ = c;
    if (!widget_) return;
    QPalette p = widget_->palette();
    p.setColor(QPalette::Window, ColorOf(c));
    widget_->setPalette(p);
    widget_->setAutoFillBackground(true);
  }
  bool AutoSize() const override { return autoSize_; }
  void SetAutoSize(bool v) override {
    autoSize_ = v;
    if (v && widget_) widget_->adjustSize();
  }
  TControlFont Font() const override { return font_; }
  void SetFont(const TControlFont& f) override {
    const bool sizeChanged = f.Size != font_.Size;
    font_ = f;
    if (!widget_) return;
    QFont qf = widget_->font();
    qf.setFamily(WidgetQ(f.Name));
    if (sizeChanged || f.Height == 0) {
      if (f.Size > 0) qf.setPointSize(f.Size);
    } else {
      qf.setPixelSize(std::max(1, std::abs(f.Height)));
    }
    qf.setBold(f.Style & fsBold);
    qf.setItalic(f.Style & fsItalic);
    qf.setUnderline(f.Style & fsUnderline);
    qf.setStrikeOut(f.Style & fsStrikeOut);
    widget_->setFont(qf);
    QPalette p = widget_->palette();
    p.setColor(QPalette::WindowText, ColorOf(f.Color));
    p.setColor(QPalette::ButtonText, ColorOf(f.Color));
    p.setColor(QPalette::Text, ColorOf(f.Color));
    widget_->setPalette(p);
  }
  uint8_t Anchors() const override { return anchors_; }
  void SetAnchors(uint8_t a) override { anchors_ = a; }
  int32_t TabOrder() const override { return tabOrder_; }
  void SetTabOrder(int32_t v) override { tabOrder_ = v; }
  std::string Hint() const override {
    if (auto* a = Action()) return S(a->statusTip());
    return widget_ ? S(widget_->toolTip()) : std::string();
  }
  void SetHint(std::string_view text) override {
    if (auto* a = Action()) {
      a->setStatusTip(WidgetQ(text));
      a->setToolTip(WidgetQ(text));
    } else if (widget_) {
      widget_->setToolTip(WidgetQ(text));
      widget_->setStatusTip(WidgetQ(text));
    }
  }
  TTextAlign TextAlign() const override { return textAlign_; }
  void SetTextAlign(TTextAlign a) override {
    textAlign_ = a;
    const Qt::Alignment h = a == TTextAlign::taCenter       ? Qt::AlignHCenter
                            : a == TTextAlign::taRightJustify ? Qt::AlignRight
                                                              : Qt::AlignLeft;
    if (auto* l = qobject_cast<QLabel*>(widget_)) l->setAlignment(h | Qt::AlignTop);
    else if (auto* e = qobject_cast<QLineEdit*>(widget_)) e->setAlignment(h | Qt::AlignVCenter);
  }
  void ShowBitmap(const TBitmap* bitmap) override {
    auto* l = kind_ == ControlKind::Image ? qobject_cast<QLabel*>(widget_) : nullptr;
    if (!l) return;
    const auto* q = dynamic_cast<const TQtBitmap*>(bitmap);
    if (q) l->setPixmap(QPixmap::fromImage(q->Image()));
    else l->clear();
  }
  void SetItemPictures(const std::vector<const TBitmap*>& pictures) override {
    auto* c = qobject_cast<QComboBox*>(widget_);
    if (!c) return;
    QSize size = c->iconSize();
    for (int i = 0; i < c->count() && i < static_cast<int>(pictures.size()); ++i) {
      const auto* q = dynamic_cast<const TQtBitmap*>(pictures[static_cast<size_t>(i)]);
      if (!q) {
        c->setItemIcon(i, QIcon());
        continue;
      }
      c->setItemIcon(i, QIcon(QPixmap::fromImage(q->Image())));
      size = q->Image().size();
    }
    // The pictures keep their own size rather than the style's icon size.
    c->setIconSize(size);
  }
  void SetCursor(int32_t number) override {
    IControl::SetCursor(number);
    if (!widget_) return;
    if (const std::optional<QCursor> c = QtCursorOf(number)) widget_->setCursor(*c);
    else widget_->unsetCursor();
  }
  std::string Picture() const override { return picture_; }
  void SetPicture(std::string_view name) override {
    picture_ = std::string(name);
    const QIcon icon = PictureIcon(picture_);
    if (auto* a = Action()) a->setIcon(icon);
    else if (auto* t = qobject_cast<QToolButton*>(widget_)) {
      t->setIcon(icon);
      ApplyButtonStyle();
    } else if (auto* b = qobject_cast<QAbstractButton*>(widget_)) b->setIcon(icon);
    else if (auto* l = qobject_cast<QLabel*>(widget_)) {
      const QSize size = l->size().isEmpty() ? QSize(32, 32) : l->size();
      l->setPixmap(icon.isNull() ? QPixmap() : icon.pixmap(size));
      l->setAlignment(Qt::AlignCenter);
    }
  }
  void SetShowCaption(bool v) override {
    IControl::SetShowCaption(v);
    ApplyButtonStyle();
  }
  void SetShortCut(std::string_view text) override {
    IControl::SetShortCut(text);
    auto* a = Action();
    if (!a) return;
    // Our key names where Qt's differ.
    QString keys = WidgetQ(text);
    keys.replace("BkSp", "Backspace").replace("PgDn", "PgDown");
    a->setShortcut(QKeySequence(keys, QKeySequence::PortableText));
    // The window's keys reach its menu's items, also while the menu is closed.
    a->setShortcutContext(Qt::WindowShortcut);
  }
  // A tool button with a picture shows its caption beside it only when asked.
  void ApplyButtonStyle() {
    auto* t = qobject_cast<QToolButton*>(widget_);
    if (!t) return;
    if (t->icon().isNull()) t->setToolButtonStyle(Qt::ToolButtonTextOnly);
    else t->setToolButtonStyle(this->ShowCaption() ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonIconOnly);
  }
  TElement* Tool() const override { return ElementByHandle(tool_); }
  void SetTool(TElement* tool) override {
    tool_ = tool ? HandleOf(tool) : 0;
    if (auto* f = qobject_cast<TFenra_Frame*>(widget_)) f->SetTool(tool);
  }

  bool Checked() const override {
    if (auto* a = Action()) return a->isChecked();
    if (auto* b = qobject_cast<QAbstractButton*>(widget_)) return b->isChecked();
    return false;
  }
  void SetChecked(bool v) override {
    if (auto* a = Action()) {
      a->setCheckable(true);
      a->setChecked(v);
    } else if (auto* b = qobject_cast<QAbstractButton*>(widget_)) {
      b->setChecked(v);
    }
  }
  int32_t ModalResult() const override { return modalResult_; }
  void SetModalResult(int32_t v) override { modalResult_ = v; }

  std::vector<std::string> Items() const override {
    std::vector<std::string> out;
    if (RowsModel* m = Rows()) {
      for (int32_t r = 0; r < m->Rows(); ++r) out.push_back(m->Text(r, 0));
      return out;
    }
    if (kind_ == ControlKind::RadioGroup) return radioItems_;
    if (auto* l = qobject_cast<QListWidget*>(widget_)) {
      for (int i = 0; i < l->count(); ++i) out.push_back(S(l->item(i)->text()));
    } else if (auto* tree = qobject_cast<QTreeWidget*>(widget_)) {
      for (QTreeWidgetItem* it : RowsOf(tree)) out.push_back(S(it->text(0)));
    } else if (auto* c = qobject_cast<QComboBox*>(widget_)) {
      for (int i = 0; i < c->count(); ++i) out.push_back(S(c->itemText(i)));
    } else if (auto* tabs = qobject_cast<QTabWidget*>(widget_)) {
      for (int i = 0; i < tabs->count(); ++i) out.push_back(S(tabs->tabText(i)));
    } else if (auto* m = qobject_cast<QPlainTextEdit*>(widget_)) {
      const QStringList lines = m->toPlainText().split('\n');
      for (const QString& line : lines) out.push_back(S(line));
      if (m->toPlainText().isEmpty()) out.clear();
    } else if (auto* t = qobject_cast<QTableWidget*>(widget_)) {
      for (int r = 0; r < t->rowCount(); ++r) {
        std::string row;
        for (int c2 = 0; c2 < t->columnCount(); ++c2) {
          if (c2) row += '\t';
          if (QTableWidgetItem* it = t->item(r, c2)) row += S(it->text());
        }
        out.push_back(row);
      }
    }
    return out;
  }
  void SetItems(const std::vector<std::string>& items) override {
    if (Rows()) return;  // a list view's rows come from SetRows
    if (QButtonGroup* group = RadioButtons()) {
      radioItems_ = items;
      for (QAbstractButton* b : group->buttons()) {
        group->removeButton(b);
        delete b;
      }
      for (size_t i = 0; i < items.size(); ++i) {
        auto* b = new QRadioButton(WidgetQ(items[i]), widget_);
        group->addButton(b, static_cast<int>(i));
      }
      LayOutRadioButtons();
      return;
    }
    if (qobject_cast<QTreeWidget*>(widget_)) {
      std::vector<TreeRow> rows;
      for (const auto& text : items) rows.push_back({text, 0, false, false});
      SetTreeRows(rows);
    } else if (auto* l = qobject_cast<QListWidget*>(widget_)) {
      fillingList_ = true;
      l->clear();
      for (const auto& s : items) {
        l->addItem(WidgetQ(s));
        if (checkMarks_) {
          QListWidgetItem* item = l->item(l->count() - 1);
          item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
          item->setCheckState(Qt::Unchecked);
        }
      }
      marks_.assign(items.size(), false);
      fillingList_ = false;
    } else if (auto* c = qobject_cast<QComboBox*>(widget_)) {
      const QString text = c->currentText();
      c->clear();
      for (const auto& s : items) c->addItem(WidgetQ(s));
      if (c->isEditable()) c->setEditText(text);
      else c->setCurrentIndex(-1);
    } else if (auto* m = qobject_cast<QPlainTextEdit*>(widget_)) {
      QStringList lines;
      for (const auto& s : items) lines << WidgetQ(s);
      m->setPlainText(lines.join('\n'));
    } else if (auto* t = qobject_cast<QTableWidget*>(widget_)) {
      fillingGrid_ = true;
      t->clearContents();
      t->setRowCount(static_cast<int>(items.size()));
      for (int r = 0; r < static_cast<int>(items.size()); ++r) {
        const QStringList cells = WidgetQ(items[static_cast<size_t>(r)]).split('\t');
        if (cells.size() > t->columnCount()) t->setColumnCount(static_cast<int>(cells.size()));
        for (int c2 = 0; c2 < cells.size(); ++c2) t->setItem(r, c2, new QTableWidgetItem(cells[c2]));
      }
      fillingGrid_ = false;
    }
  }
  std::vector<std::string> ColumnCaptions() const override {
    if (RowsModel* m = Rows()) return m->Captions();
    auto* t = qobject_cast<QTableWidget*>(widget_);
    if (!t) return IControl::ColumnCaptions();
    std::vector<std::string> out;
    for (int c2 = 0; c2 < t->columnCount(); ++c2)
      if (QTableWidgetItem* it = t->horizontalHeaderItem(c2)) out.push_back(S(it->text()));
    return out;
  }
  void SetColumnCaptions(const std::vector<std::string>& captions) override {
    if (RowsModel* m = Rows()) {
      m->SetCaptions(captions);
      return;
    }
    auto* t = qobject_cast<QTableWidget*>(widget_);
    if (!t) {
      IControl::SetColumnCaptions(captions);
      return;
    }
    if (static_cast<int>(captions.size()) > t->columnCount()) t->setColumnCount(static_cast<int>(captions.size()));
    QStringList labels;
    for (const std::string& c2 : captions) labels << WidgetQ(c2);
    t->setHorizontalHeaderLabels(labels);
  }
  void SetRows(int32_t count, std::function<std::string(int32_t, int32_t)> text) override {
    RowsModel* m = Rows();
    if (!m) return;
    fillingList_ = true;
    m->SetRows(count, std::move(text));
    fillingList_ = false;
  }
  int32_t RowCount() const override {
    RowsModel* m = Rows();
    return m ? m->Rows() : 0;
  }
  void SetViewStyle(int32_t style) override {
    IControl::SetViewStyle(style);
    if (kind_ != ControlKind::ListView || !widget_) return;
    QListView* other = ViewStyleOverlay(static_cast<QTreeView*>(widget_));
    if (!other) return;
    if (style == 3) {
      other->hide();
      return;
    }
    // Icons stand in a grid, small icons and the list in rows and columns.
    other->setViewMode(style == 0 ? QListView::IconMode : QListView::ListMode);
    other->setFlow(style == 2 ? QListView::TopToBottom : QListView::LeftToRight);
    other->setWrapping(true);
    other->setResizeMode(QListView::Adjust);
    other->setMovement(QListView::Static);
    other->setGridSize(style == 0 ? QSize(96, 56) : QSize());
    other->setGeometry(widget_->rect());
    other->show();
    other->raise();
  }
  void SetHeaderClickable(bool v) override {
    IControl::SetHeaderClickable(v);
    if (kind_ == ControlKind::ListView && widget_) static_cast<QTreeView*>(widget_)->header()->setSectionsClickable(v);
  }
  // A row the user ticked or unticked: the handler runs once the view is
  // done with the click, as it may fill the view anew.
  void RowToggled(int32_t row) {
    if (fillingList_ || !widget_) return;
    ControlRef self(this);
    QTimer::singleShot(0, widget_, [this, self, row] {
      if (self) this->RunOnClickCheck(row);
    });
  }
  std::string Cell(int32_t row, int32_t column) const override {
    if (RowsModel* m = Rows()) return m->Text(row, column);
    auto* t = qobject_cast<QTableWidget*>(widget_);
    if (!t) return IControl::Cell(row, column);
    const QTableWidgetItem* it = t->item(row, column);
    return it ? S(it->text()) : std::string();
  }
  void SetCell(int32_t row, int32_t column, std::string_view text) override {
    auto* t = qobject_cast<QTableWidget*>(widget_);
    if (!t) {
      IControl::SetCell(row, column, text);
      return;
    }
    if (row < 0 || column < 0 || row >= t->rowCount()) return;
    fillingGrid_ = true;
    if (column >= t->columnCount()) t->setColumnCount(column + 1);
    if (QTableWidgetItem* it = t->item(row, column)) it->setText(WidgetQ(text));
    else t->setItem(row, column, new QTableWidgetItem(WidgetQ(text)));
    fillingGrid_ = false;
  }
  // A cell the user typed into: the handler runs once the grid is done
  // with the edit, as it may write cells itself.
  void GridItemChanged(QTableWidgetItem* item) {
    auto* t = qobject_cast<QTableWidget*>(widget_);
    if (fillingGrid_ || !t || !item || !this->OnCellEdited) return;
    const int32_t row = item->row();
    const int32_t column = item->column();
    ControlRef self(this);
    QTimer::singleShot(0, t, [this, self, row, column] {
      if (self) this->RunOnCellEdited(row, column);
    });
  }
  bool CheckMarks() const override { return checkMarks_; }
  void SetCheckMarks(bool v) override {
    if (RowsModel* m = Rows()) {
      checkMarks_ = v;
      m->SetCheckable(v);
      return;
    }
    auto* l = qobject_cast<QListWidget*>(widget_);
    if (!l || v == checkMarks_) return;
    checkMarks_ = v;
    SetItems(Items());
  }
  QListWidgetItem* MarkedItem(int32_t index) const {
    auto* l = qobject_cast<QListWidget*>(widget_);
    if (!l || !checkMarks_ || index < 0 || index >= l->count()) return nullptr;
    return l->item(index);
  }
  bool ItemChecked(int32_t index) const override {
    if (RowsModel* m = Rows()) return m->Checkable() && m->Mark(index);
    QListWidgetItem* item = MarkedItem(index);
    return item && item->checkState() == Qt::Checked;
  }
  void SetItemChecked(int32_t index, bool checked) override {
    if (RowsModel* m = Rows()) {
      if (m->Checkable()) m->SetMark(index, checked);
      return;
    }
    QListWidgetItem* item = MarkedItem(index);
    if (!item) return;
    fillingList_ = true;
    item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    fillingList_ = false;
    if (static_cast<size_t>(index) < marks_.size()) marks_[static_cast<size_t>(index)] = checked;
  }
  void ClickCheck(int32_t index) override {
    if (RowsModel* m = Rows()) {
      if (!widget_->isEnabled() || !m->Checkable() || index < 0 || index >= m->Rows()) return;
      m->SetMark(index, !m->Mark(index));
      this->RunOnClickCheck(index);
      return;
    }
    if (!widget_ || !widget_->isEnabled() || !MarkedItem(index)) return;
    SetItemChecked(index, !ItemChecked(index));
    this->RunOnClickCheck(index);
  }
  // A mark the user changed: the handler runs once the list is done with
  // the click, as it may fill the list anew.
  void ListItemChanged(QListWidgetItem* item) {
    auto* l = qobject_cast<QListWidget*>(widget_);
    if (fillingList_ || !checkMarks_ || !l || !item) return;
    const int32_t row = l->row(item);
    if (row < 0 || static_cast<size_t>(row) >= marks_.size()) return;
    const bool checked = item->checkState() == Qt::Checked;
    if (marks_[static_cast<size_t>(row)] == checked) return;
    marks_[static_cast<size_t>(row)] = checked;
    ControlRef self(this);
    QTimer::singleShot(0, l, [this, self, row] {
      if (self) this->RunOnClickCheck(row);
    });
  }

  int32_t ColumnWidth(int32_t column) const override {
    if (Rows()) return static_cast<QTreeView*>(widget_)->columnWidth(column);
    if (auto* t = qobject_cast<QTableWidget*>(widget_)) return t->columnWidth(column);
    return IControl::ColumnWidth(column);
  }
  void SetColumnWidth(int32_t column, int32_t width) override {
    if (Rows()) {
      // -1 fits the column to the cells shown, -2 to its caption.
      auto* view = static_cast<QTreeView*>(widget_);
      if (width == -1) view->resizeColumnToContents(column);
      else if (width == -2) view->header()->resizeSection(column, view->header()->sectionSizeHint(column));
      else view->setColumnWidth(column, std::max(0, width));
      return;
    }
    auto* t = qobject_cast<QTableWidget*>(widget_);
    if (!t) {
      IControl::SetColumnWidth(column, width);
      return;
    }
    if (column < 0 || column >= t->columnCount()) return;
    if (width < 0) t->resizeColumnToContents(column);
    else t->setColumnWidth(column, width);
  }
  int32_t TextHeight() const override {
    auto* l = qobject_cast<QLabel*>(widget_);
    if (!l) return IControl::TextHeight();
    if (l->wordWrap()) return l->heightForWidth(l->width());
    // A one-line label still answers what its text would need wrapped at
    // its width, so that its owner can tell the line is cut.
    const QRect room(0, 0, std::max(1, l->width() - 2 * l->margin()), 1 << 20);
    return l->fontMetrics().boundingRect(room, Qt::TextWordWrap, l->text()).height() + 2 * l->margin();
  }
  int32_t ClientWidth() const override {
    if (auto* t = qobject_cast<QTableWidget*>(widget_)) {
      return t->viewport()->width();
    }
    return Width();
  }

  void SetTreeRows(const std::vector<TreeRow>& rows) override {
    auto* tree = qobject_cast<QTreeWidget*>(widget_);
    if (!tree) {
      IControl::SetTreeRows(rows);
      return;
    }
    // Rebuilt whole, without telling anybody of the expansions and the
    // current row on the way; the view keeps its scroll position.
    const int scroll = tree->verticalScrollBar() ? tree->verticalScrollBar()->value() : 0;
    fillingTree_ = true;
    {
      const QSignalBlocker block(tree);
      tree->clear();
      std::vector<QTreeWidgetItem*> parents;
      std::vector<QTreeWidgetItem*> made;
      for (const TreeRow& r : rows) {
        const size_t depth = static_cast<size_t>(std::max(0, r.depth));
        if (parents.size() > depth) parents.resize(depth);
        QTreeWidgetItem* item = parents.empty() ? new QTreeWidgetItem(tree) : new QTreeWidgetItem(parents.back());
        item->setText(0, WidgetQ(r.text));
        item->setChildIndicatorPolicy(r.hasChildren ? QTreeWidgetItem::ShowIndicator
                                                    : QTreeWidgetItem::DontShowIndicatorWhenChildless);
        parents.push_back(item);
        made.push_back(item);
      }
      for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].expanded) made[i]->setExpanded(true);
      tree->setCurrentItem(nullptr);
    }
    fillingTree_ = false;
    if (tree->verticalScrollBar()) tree->verticalScrollBar()->setValue(scroll);
  }
  // The user's expansions of a tree widget, passed on once the tree is done
  // with them.
  void TreeExpanded(QTreeWidgetItem* item, bool expand) {
    auto* tree = qobject_cast<QTreeWidget*>(widget_);
    if (fillingTree_ || !tree || !this->OnExpand) return;
    const int32_t row = RowOf(tree, item);
    if (row < 0) return;
    ControlRef self(this);
    QTimer::singleShot(0, tree, [this, self, row, expand] {
      if (!self || !this->OnExpand) return;
      Guarded([&] { this->OnExpand(row, expand); });
    });
  }

  bool MultiSelect() const override {
    auto* l = qobject_cast<QListWidget*>(widget_);
    return l && l->selectionMode() != QAbstractItemView::SingleSelection;
  }
  void SetMultiSelect(bool multi, bool extended) override {
    auto* l = qobject_cast<QListWidget*>(widget_);
    if (!l) return;
    const auto mode = !multi      ? QAbstractItemView::SingleSelection
                      : extended ? QAbstractItemView::ExtendedSelection
                                 : QAbstractItemView::MultiSelection;
    if (mode == l->selectionMode()) return;
    l->clearSelection();
    l->setSelectionMode(mode);
    // A single-selection list has its current item selected.
    if (!multi && l->currentRow() >= 0) l->item(l->currentRow())->setSelected(true);
  }
  bool ItemSelected(int32_t index) const override {
    auto* l = qobject_cast<QListWidget*>(widget_);
    if (!l || !MultiSelect()) return IControl::ItemSelected(index);
    return index >= 0 && index < l->count() && l->item(index)->isSelected();
  }
  void SetItemSelected(int32_t index, bool on) override {
    auto* l = qobject_cast<QListWidget*>(widget_);
    if (!l) return;
    if (!MultiSelect()) {
      if (on) SetItemIndex(index);
      else if (index == ItemIndex()) SetItemIndex(-1);
      return;
    }
    if (index >= 0 && index < l->count()) l->item(index)->setSelected(on);
  }
  int32_t ItemIndex() const override {
    if (Rows()) {
      const QModelIndex at = static_cast<QTreeView*>(widget_)->currentIndex();
      return at.isValid() ? at.row() : -1;
    }
    if (QButtonGroup* group = RadioButtons()) return group->checkedId();
    if (auto* tree = qobject_cast<QTreeWidget*>(widget_)) return RowOf(tree, tree->currentItem());
    if (auto* l = qobject_cast<QListWidget*>(widget_)) return l->currentRow();
    if (auto* c = qobject_cast<QComboBox*>(widget_)) return c->currentIndex();
    if (auto* t = qobject_cast<QTableWidget*>(widget_)) return t->currentRow();
    if (auto* tabs = qobject_cast<QTabWidget*>(widget_)) return tabs->currentIndex();
    return -1;
  }
  void SetItemIndex(int32_t v) override {
    if (RowsModel* m = Rows()) {
      auto* view = static_cast<QTreeView*>(widget_);
      if (v >= 0 && v < m->Rows()) {
        view->setCurrentIndex(m->index(v, 0));
        view->scrollTo(m->index(v, 0));
      } else {
        view->setCurrentIndex(QModelIndex());
        view->clearSelection();
      }
      return;
    }
    if (QButtonGroup* group = RadioButtons()) {
      if (v == group->checkedId()) return;
      if (QAbstractButton* b = group->button(v)) {
        b->setChecked(true);
      } else if (QAbstractButton* on = group->checkedButton()) {
        group->setExclusive(false);
        on->setChecked(false);
        group->setExclusive(true);
      }
      this->RunOnChange();
      return;
    }
    if (auto* tree = qobject_cast<QTreeWidget*>(widget_)) {
      const auto rows = RowsOf(tree);
      QTreeWidgetItem* item = v >= 0 && v < static_cast<int32_t>(rows.size()) ? rows[static_cast<size_t>(v)] : nullptr;
      tree->setCurrentItem(item);
      if (item) {
        // Brought into view up and down only: the tree keeps its left edge.
        QScrollBar* across = tree->horizontalScrollBar();
        const int left = across ? across->value() : 0;
        tree->scrollToItem(item);
        if (across) across->setValue(left);
      }
    } else if (auto* l = qobject_cast<QListWidget*>(widget_)) {
      // A multi-selection list moves its focus only.
      const int row = v >= 0 && v < l->count() ? v : -1;
      if (MultiSelect()) l->setCurrentRow(row, QItemSelectionModel::NoUpdate);
      else l->setCurrentRow(row);
    } else if (auto* c = qobject_cast<QComboBox*>(widget_)) c->setCurrentIndex(v >= 0 && v < c->count() ? v : -1);
    else if (auto* t = qobject_cast<QTableWidget*>(widget_))
      t->setCurrentCell(v >= 0 && v < t->rowCount() ? v : -1, 0);
    else if (auto* tabs = qobject_cast<QTabWidget*>(widget_); tabs && v >= 0 && v < tabs->count())
      tabs->setCurrentIndex(v);
  }

  IControl* Parent() const override {
    for (QObject* o = target_->parent(); o; o = o->parent())
      if (IControl* c = ControlOf(o)) return c;
    return nullptr;
  }
  void SetParent(IControl* parent) override;
  int ChildCount() const override { return static_cast<int>(Children().size()); }
  IControl* Child(int index) const override {
    const auto list = Children();
    return index >= 0 && index < static_cast<int>(list.size()) ? list[static_cast<size_t>(index)] : nullptr;
  }

  void Click() override {
    if (auto* a = Action()) {
      if (a->isEnabled()) a->trigger();
      return;
    }
    if (auto* b = qobject_cast<QAbstractButton*>(widget_)) {
      if (b->isEnabled()) b->click();  // the clicked signal runs what a user's click runs
      return;
    }
    if (widget_ && widget_->isEnabled()) this->RunOnClick();
  }

  // The button's click as the user makes it: OnClick, then the end of the
  // form's modal run.
  void Clicked() {
    ControlRef self(this);
    this->RunOnClick();
    if (!self) return;
    if (modalResult_ != 0)
      if (IForm* f = this->OwnerForm(); f && f->InModal()) f->EndModal(modalResult_);
  }

  QAction* Action() const { return widget_ ? nullptr : qobject_cast<QAction*>(target_); }

  void SetPopupMenu(IControl* menu) override {
    Base::SetPopupMenu(menu);
    // The edit of a combo box takes the right clicks first: it shows the
    // menu too, instead of its own.
    if (auto* cb = qobject_cast<QComboBox*>(widget_); cb && cb->lineEdit()) cb->lineEdit()->installEventFilter(this);
  }
  void Popup(int32_t x, int32_t y) override {
    ControlRef self(this);
    Base::Popup(x, y);
    if (!self) return;
    if (auto* m = qobject_cast<QMenu*>(widget_)) m->popup(QPoint(x, y));
  }
  void ClientToScreen(int32_t& x, int32_t& y) const override {
    if (!widget_) {
      Base::ClientToScreen(x, y);
      return;
    }
    const QPoint p = widget_->mapToGlobal(QPoint(x, y));
    x = p.x();
    y = p.y();
  }

 protected:
  // A right click on the control or a part of it (the edit of a combo box)
  // opens the control's popup menu; without one the widget's own runs.
  bool OpenPopupMenu(QObject* watched, QContextMenuEvent* event) {
    if (!this->PopupMenu() || !widget_) return false;
    auto* from = qobject_cast<QWidget*>(watched);
    if (!from) return false;
    const QPoint at = from->mapTo(widget_->window(), event->pos()) - widget_->mapTo(widget_->window(), QPoint(0, 0));
    Guarded([&] { this->RightClick(at.x(), at.y()); });
    return true;
  }

  // Explorer elements dragged over or dropped on a control that takes them
  // (OnDropElements); true when the event was taken.
  bool TakeDrop(QEvent* event) {
    if (!this->OnDropElements) return false;
    auto* de = static_cast<QDropEvent*>(event);
    if (!CarriesElements(de->mimeData())) return false;
    de->acceptProposedAction();
    if (event->type() != QEvent::Drop) return true;
    std::vector<int32_t> handles;
    for (TElement* e : DraggedElements(de->mimeData())) handles.push_back(HandleOf(e));
    const QPoint at = de->position().toPoint();
    Guarded([&] { this->OnDropElements(handles, at.x(), at.y()); });
    return true;
  }

  // A splitter dragged by the user resizes the control of the same
  // alignment it follows, and the parent lays its controls out again.
  bool DragSplitter(QEvent* event) {
    if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseMove) return false;
    auto* me = static_cast<QMouseEvent*>(event);
    const QPoint at = me->globalPosition().toPoint();
    if (event->type() == QEvent::MouseButtonPress) {
      splitFrom_ = at;
      return true;
    }
    if (!(me->buttons() & Qt::LeftButton)) return false;
    QWidget* parent = widget_->parentWidget();
    if (!parent) return true;
    const QPoint d = at - splitFrom_;
    splitFrom_ = at;
    const QRect me2 = widget_->geometry();
    for (QObject* o : parent->children()) {
      auto* w = qobject_cast<QWidget*>(o);
      IControl* c = w && w != widget_ ? ControlOf(w) : nullptr;
      if (!c || c->Align() != align_ || w->isHidden()) continue;
      const QRect g = w->geometry();
      switch (align_) {
        case TAlign::alLeft:
          if (g.right() + 1 == me2.left()) w->resize(std::max(0, g.width() + d.x()), g.height());
          else continue;
          break;
        case TAlign::alRight:
          if (g.left() == me2.right() + 1) w->resize(std::max(0, g.width() - d.x()), g.height());
          else continue;
          break;
        case TAlign::alTop:
          if (g.bottom() + 1 == me2.top()) w->resize(g.width(), std::max(0, g.height() + d.y()));
          else continue;
          break;
        case TAlign::alBottom:
          if (g.top() == me2.bottom() + 1) w->resize(g.width(), std::max(0, g.height() - d.y()));
          else continue;
          break;
        default: continue;
      }
      Realign(parent, QSize());
      break;
    }
    return true;
  }

  // The child controls, in the order they were put in.
  std::vector<IControl*> Children() const override {
    std::vector<IControl*> out;
    // A tab widget keeps its pages in a stack of its own.
    if (auto* tabs = qobject_cast<QTabWidget*>(widget_)) {
      for (int i = 0; i < tabs->count(); ++i)
        if (IControl* c = ControlOf(tabs->widget(i))) out.push_back(c);
      return out;
    }
    QObject* host = Container() ? static_cast<QObject*>(Container()) : target_;
    for (QObject* o : host->children())
      if (IControl* c = ControlOf(o)) out.push_back(c);
    if (QAction* a = Action())
      if (QMenu* m = a->menu())
        for (QObject* o : m->children())
          if (IControl* c = ControlOf(o)) out.push_back(c);
    return out;
  }

  bool HandleEvent(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::Resize:
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseMove:
      case QEvent::Wheel:
      case QEvent::KeyPress: break;
      case QEvent::DragEnter:
      case QEvent::DragMove:
      case QEvent::Drop: return watched == widget_ && TakeDrop(event);
      case QEvent::ContextMenu: return OpenPopupMenu(watched, static_cast<QContextMenuEvent*>(event));
      default: return false;  // also every event of a window being torn down
    }
    if (kind_ == ControlKind::Image && watched == widget_ && event->type() == QEvent::Resize) {
      if (this->OnSizeChanged) this->OnSizeChanged();
      if (watched != Container()) return false;
    }
    if (watched == Container() && event->type() == QEvent::Resize) {
      auto* re = static_cast<QResizeEvent*>(event);
      Realign(Container(), re->oldSize());
      return false;
    }
    if (kind_ == ControlKind::Splitter && watched == widget_) return DragSplitter(event);
    // A label answers a click as a button does (the coordinate monitor's
    // labels switch what it shows).
    if (kind_ == ControlKind::Label && watched == widget_ && event->type() == QEvent::MouseButtonRelease) {
      auto* me = static_cast<QMouseEvent*>(event);
      if (me->button() == Qt::LeftButton && widget_->rect().contains(me->position().toPoint())) {
        ControlRef self(this);
        this->RunOnClick();
        if (!self) return true;
      }
    }
    if (event->type() == QEvent::MouseButtonPress)
      if (auto* view = qobject_cast<QAbstractItemView*>(widget_); view && watched == view->viewport())
        view->setDragEnabled(static_cast<bool>(this->OnDragElements));
    if (watched != widget_ || !this->OnInput) return false;
    // A picture that takes input (a map) takes the keys when it is clicked:
    // the tool working on it wants them, Tab included.
    const bool takesKeys = kind_ == ControlKind::Image;
    if (takesKeys && event->type() == QEvent::MouseButtonPress && !widget_->hasFocus()) {
      widget_->setFocusPolicy(Qt::ClickFocus);
      widget_->setFocus(Qt::MouseFocusReason);
    }
    InputEvent in;
    switch (event->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseMove: {
        auto* me = static_cast<QMouseEvent*>(event);
        in.Code = event->type() == QEvent::MouseButtonPress   ? 67
                  : event->type() == QEvent::MouseButtonRelease ? 68
                                                                 : 69;
        in.Button = ButtonOf(me->button());
        in.Shift = ShiftOf(me->modifiers(), me->buttons());
        in.X = static_cast<int32_t>(me->position().x());
        in.Y = static_cast<int32_t>(me->position().y());
        in.Activated = widget_->window()->isActiveWindow();
        break;
      }
      case QEvent::Wheel: {
        auto* we = static_cast<QWheelEvent*>(event);
        in.Code = we->angleDelta().y() > 0 ? 70 : 71;
        in.Shift = ShiftOf(we->modifiers(), we->buttons());
        in.X = static_cast<int32_t>(we->position().x());
        in.Y = static_cast<int32_t>(we->position().y());
        break;
      }
      case QEvent::KeyPress: {
        auto* ke = static_cast<QKeyEvent*>(event);
        in.Code = CodeOf(MessageCode::Key);
        in.Key = VirtualKeyOf(ke->key());
        in.Shift = ShiftOf(ke->modifiers(), Qt::NoButton);
        if (in.Key == 0) return false;
        break;
      }
      default: return false;
    }
    this->OnInput(in);
    // A key the picture passed on is its window's no more: Qt would move
    // the focus on Tab, and the window would pass the key on once again.
    return takesKeys && event->type() == QEvent::KeyPress;
  }

 public:
  ControlKind kind_;
  QObject* target_;
  QWidget* widget_;
  std::string name_;
  std::string caption_;
  TAlign align_ = TAlign::alNone;
  uint8_t anchors_ = kDefaultAnchors;
  int32_t color_ = 0xF0F0F0;
  bool autoSize_ = false;
  TControlFont font_;
  int32_t tabOrder_ = 0;
  int32_t modalResult_ = 0;
  int32_t tool_ = 0;
  TTextAlign textAlign_ = TTextAlign::taLeftJustify;
  std::string picture_;
  bool fillingTree_ = false;
  bool fillingGrid_ = false;
  // A scroll box's scrolled area (nil: the widget holds its children).
  QWidget* container_ = nullptr;
  std::vector<std::string> radioItems_;
  QPoint splitFrom_;
  // Check marks of a list box, and what they were after the last change we
  // know of: itemChanged does not tell a mark from a text.
  bool checkMarks_ = false;
  bool fillingList_ = false;
  std::vector<bool> marks_;
};

using QtControl = QtControlImpl<IControl>;

// The layout attributes of a widget's control; nil for foreign widgets.
struct LayoutOf {
  TAlign align = TAlign::alNone;
  uint8_t anchors = kDefaultAnchors;
  bool known = false;
};

LayoutOf LayoutFor(QWidget* w) {
  LayoutOf out;
  if (IControl* c = ControlOf(w)) {
    out.align = c->Align();
    out.anchors = c->Anchors();
    out.known = true;
  }
  return out;
}

// How far the bottom of a dialog form scrolling inside a window that fits
// its screen lies below what the window shows; 0 for every other container.
int HiddenBelow(const QWidget* container) {
  const QWidget* viewport = container->parentWidget();
  auto* scroller = viewport ? qobject_cast<const QScrollArea*>(viewport->parentWidget()) : nullptr;
  if (!scroller || scroller->widget() != container || scroller->objectName() != kFormScroller) return 0;
  return std::max(0, container->y() + container->height() - viewport->height());
}

// Scrolls a control of such a form that lies beneath its bottom panels up
// above them.
void ClearOfBottomPanels(QScrollArea* scroller, const QWidget* control) {
  QWidget* content = scroller->widget();
  if (!control || !content || !content->isAncestorOf(control)) return;
  int panels = 0;
  for (QWidget* w : content->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
    const LayoutOf l = LayoutFor(w);
    if (!l.known || l.align != TAlign::alBottom || w->isHidden()) continue;
    if (w->isAncestorOf(control)) return;
    panels += w->height();
  }
  QScrollBar* down = scroller->verticalScrollBar();
  const int clear = down->value() + scroller->viewport()->height() - panels;
  const int bottom = control->mapTo(content, QPoint(0, control->height())).y();
  if (bottom > clear) down->setValue(down->value() + bottom - clear);
}

void Realign(QWidget* container, QSize oldSize) {
  if (!container) return;
  // Such a form's bottom panels, its row of buttons, stay in sight over the
  // rows that scroll beneath them, so that no button waits for scrolling;
  // scrolled to its end the form shows every row above them.
  const int lift = HiddenBelow(container);
  QRect rest = container->rect();
  std::vector<QWidget*> kids;
  for (QObject* o : container->children())
    if (auto* w = qobject_cast<QWidget*>(o); w && !w->isWindow() && !w->isHidden()) kids.push_back(w);
  const TAlign order[] = {TAlign::alTop, TAlign::alBottom, TAlign::alLeft, TAlign::alRight, TAlign::alClient};
  for (TAlign a : order) {
    for (QWidget* w : kids) {
      const LayoutOf l = LayoutFor(w);
      if (!l.known || l.align != a) continue;
      switch (a) {
        case TAlign::alTop:
          w->setGeometry(rest.left(), rest.top(), rest.width(), w->height());
          rest.setTop(rest.top() + w->height());
          break;
        case TAlign::alBottom:
          w->setGeometry(rest.left(), rest.bottom() + 1 - lift - w->height(), rest.width(), w->height());
          rest.setBottom(rest.bottom() - w->height());
          if (lift > 0) {
            w->setAutoFillBackground(true);
            w->raise();
          }
          break;
        case TAlign::alLeft:
          w->setGeometry(rest.left(), rest.top(), w->width(), rest.height());
          rest.setLeft(rest.left() + w->width());
          break;
        case TAlign::alRight:
          w->setGeometry(rest.right() + 1 - w->width(), rest.top(), w->width(), rest.height());
          rest.setRight(rest.right() - w->width());
          break;
        case TAlign::alClient: w->setGeometry(rest); break;
        default: break;
      }
    }
  }
  if (!oldSize.isValid() || oldSize.isEmpty()) return;
  const int dw = container->width() - oldSize.width();
  const int dh = container->height() - oldSize.height();
  if (dw == 0 && dh == 0) return;
  for (QWidget* w : kids) {
    const LayoutOf l = LayoutFor(w);
    if (!l.known || l.align != TAlign::alNone) continue;
    QRect g = w->geometry();
    if (l.anchors & akRight) {
      if (l.anchors & akLeft) g.setWidth(std::max(0, g.width() + dw));
      else g.moveLeft(g.left() + dw);
    }
    if (l.anchors & akBottom) {
      if (l.anchors & akTop) g.setHeight(std::max(0, g.height() + dh));
      else g.moveTop(g.top() + dh);
    }
    w->setGeometry(g);
  }
}

// ---------------------------------------------------------------------------
// Forms

class QtForm;

// The window of a form: the program's base form, whose close request and
// show and resize events go to the form's callbacks.
class FormWindow : public TFENRAForm {
 public:
  FormWindow() {
    setCentralWidget(new QWidget(this));
    setAttribute(Qt::WA_DeleteOnClose, false);
  }
  // The form is a child of the window and ends with it; events come only
  // while both live.
  void Attach(QtForm* form) { form_ = form; }

 protected:
  void closeEvent(QCloseEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void moveEvent(QMoveEvent* e) override;

 private:
  QtForm* form_ = nullptr;
  bool placed_ = false;
};

class QtForm final : public QtControlImpl<IForm> {
 public:
  explicit QtForm(FormWindow* window)
      : QtControlImpl<IForm>(ControlKind::Form, window, window), window_(window), central_(window->centralWidget()) {
    central_->installEventFilter(this);
    // Forms are laid out in pixels for the 8-point face font; the children
    // take the form's font.
    QFont f = window_->font();
    f.setPointSize(font_.Size);
    window_->setFont(f);
  }
  ~QtForm() override {
    if (loop_) loop_->quit();
    // Docked, the controls sit in another window's bar: they end with the form.
    if (central_ && central_->parent() != window_) delete central_.data();
  }

  QWidget* Container() const override {
    if (!central_) {
      // The window the form was docked in ended, and with it the controls.
      central_ = new QWidget(window_);
      window_->setCentralWidget(central_);
      central_->installEventFilter(const_cast<QtForm*>(this));
    }
    return central_;
  }

  bool HandleEvent(QObject* watched, QEvent* event) override {
    if (watched == central_ && HostDockSite() && DragOut(event)) return true;
    // Hints of the controls under the mouse reach the window as status tips.
    if (watched == window_ && event->type() == QEvent::StatusTip && OnHint) {
      const std::string tip = S(static_cast<QStatusTipEvent*>(event)->tip());
      RunEvent([&] { OnHint(tip); });
      return true;
    }
    return QtControlImpl<IForm>::HandleEvent(watched, event);
  }

  void SetTool(TElement* tool) override {
    QtControlImpl<IForm>::SetTool(tool);
    window_->SetTool(tool);
  }
  std::string Caption() const override { return S(window_->windowTitle()); }
  void SetCaption(std::string_view text) override { window_->setWindowTitle(WidgetQ(text)); }
  void SetBounds(int32_t l, int32_t t, int32_t w, int32_t h) override {
    window_->move(l, t);
    ResizeWindow(w, h);
  }

  void EndRealModal(int32_t result) override {
    if (!loop_) return;
    result_ = result;
    loop_->quit();
  }
  bool InRealModal() const override { return loop_ != nullptr; }
  void Close() override { window_->close(); }
  void SetVisible(bool v) override {
    if (v) KeepAboveStayOnTop(window_, false);
    QtControlImpl<IForm>::SetVisible(v);
  }

  bool StayOnTop() const override { return stayOnTop_; }
  void SetStayOnTop(bool v) override {
    stayOnTop_ = v;
    const bool shown = window_->isVisible();
    window_->setWindowFlag(Qt::WindowStaysOnTopHint, v);
    if (shown) window_->show();  // changing the flags hides the window
  }
  bool AlphaBlend() const override { return alphaBlend_; }
  void SetAlphaBlend(bool v) override {
    alphaBlend_ = v;
    ApplyAlpha();
  }
  int32_t AlphaBlendValue() const override { return alphaValue_; }
  void SetAlphaBlendValue(int32_t v) override {
    alphaValue_ = std::clamp(v, 0, 255);
    ApplyAlpha();
  }
  // Qt has no colour-keyed windows: the values are kept for scripts.
  bool TransparentColor() const override { return transparent_; }
  void SetTransparentColor(bool v) override { transparent_ = v; }
  int32_t TransparentColorValue() const override { return transparentValue_; }
  void SetTransparentColorValue(int32_t v) override { transparentValue_ = v; }
  bool KeyPreview() const override { return keyPreview_; }
  void SetKeyPreview(bool v) override { keyPreview_ = v; }
  bool AcceptDropFiles() const override { return window_->AcceptDropFiles(); }
  void SetAcceptDropFiles(bool v) override { window_->SetAcceptDropFiles(v); }
  void SetDialogBorder(bool v) override {
    dialogBorder_ = v;
    window_->setWindowFlag(Qt::Dialog, v);
    window_->setWindowFlag(Qt::WindowMinMaxButtonsHint, !v);
    if (v) window_->setFixedSize(window_->size());
  }
  void SetClientSize(int32_t w, int32_t h) override { ResizeWindow(w, h); }
  bool GrabToFile(const std::string& fileName) override {
    NestedMessageRun nested;
    QApplication::processEvents();
    return window_->grab().save(WidgetQ(fileName), "PNG");
  }

  // Window events.
  void WindowClose(QCloseEvent* e) {
    e->ignore();
    if (InModal()) {
      EndModal(kModalClosed);
      return;
    }
    if (OnClose) {
      RunEvent(OnClose);
      return;
    }
    window_->hide();
  }
  // Shown first, the window's frame is known (or its title bar counted):
  // a dialog of fixed size that still does not fit scrolls.
  void FitToScreen() {
    if (!dialogBorder_ || !central_) return;
    const QSize client = window_->centralWidget() == central_ ? window_->size() : central_->size();
    ResizeWindow(client.width(), client.height());
  }
  // A window narrower than its title, which often is the question it
  // asks, is widened (as far as the screen holds) until the title shows
  // whole beside the window system's icon and buttons.
  void WidenForTitle() {
    const QString title = window_->windowTitle();
    if (title.isEmpty() || qobject_cast<QScrollArea*>(window_->centralWidget())) return;
    const int wanted = std::min(WidthForTitle(title), ClientRoom(window_).width());
    if (wanted <= window_->width()) return;
    ResizeWindow(wanted, window_->height());
  }
  void WindowShown() {
    AskConstraints();
    RunEvent(OnShow);
  }
  void WindowResized() {
    AskConstraints();
    RunEvent(OnResize);
  }
  // The user drags the window by its title: over a dock site of another
  // window it docks there.
  void WindowMoved() {
    if (!Dockable() || HostDockSite() || !window_->isVisible()) return;
    if (!(QGuiApplication::mouseButtons() & Qt::LeftButton)) return;
    if (IControl* site = DockSiteAt(QCursor::pos())) ManualDock(site);
  }

 protected:
  std::vector<IControl*> Children() const override {
    std::vector<IControl*> out;
    if (QMenuBar* bar = window_->findChild<QMenuBar*>(QString(), Qt::FindDirectChildrenOnly))
      if (IControl* c = ControlOf(bar)) out.push_back(c);
    for (QObject* o : Container()->children())
      if (IControl* c = ControlOf(o)) out.push_back(c);
    return out;
  }

  int32_t ExecModal() override {
    QEventLoop loop;
    result_ = 0;
    loop_ = &loop;
    ControlRef self(this);
    window_->setWindowModality(Qt::ApplicationModal);
    KeepAboveStayOnTop(window_, true);
    window_->show();
    window_->raise();
    window_->activateWindow();
    NestedMessageRun nested;
    loop.exec();
    if (!self) return kModalClosed;  // the form was ended meanwhile
    loop_ = nullptr;
    window_->hide();
    window_->setWindowModality(Qt::NonModal);
    return result_ ? result_ : kModalClosed;
  }
  void DrivenShow() override {
    KeepAboveStayOnTop(window_, true);
    window_->show();
    NestedMessageRun nested;
    QApplication::processEvents();
  }
  void DrivenHide() override { window_->hide(); }

  void MoveContent(IControl* site) override {
    QWidget* content = Container();
    if (site) {
      auto* host = dynamic_cast<QtControl*>(site);
      QWidget* into = host ? host->Container() : nullptr;
      if (!into) return;
      if (window_->centralWidget() == content) window_->takeCentralWidget();
      // Below what the site holds already.
      int32_t y = 0;
      for (QWidget* w : into->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (w != content && w->isVisible()) y = std::max(y, w->geometry().bottom() + 1);
      content->setParent(into);
      content->move(0, y);
      content->show();
      window_->hide();
      return;
    }
    if (window_->centralWidget() != content) {
      const QSize size = content->size();
      window_->setCentralWidget(content);
      window_->resize(size);
    }
    content->show();
  }

 private:
  static constexpr int32_t kModalClosed = 2;
  // How far beside a narrow site a drag still reaches it: an empty side
  // bar takes no room.
  static constexpr int kDockReach = 16;

  // The visible dock site of another window under the screen point.
  IControl* DockSiteAt(const QPoint& at) const {
    for (QWidget* top : QApplication::topLevelWidgets()) {
      if (top == window_ || !top->isVisible()) continue;
      for (QtControlObject* o : top->findChildren<QtControlObject*>()) {
        IControl* c = o->Control();
        QWidget* w = c && c->DockSite() ? WidgetOf(c) : nullptr;
        if (!w || !w->isVisible()) continue;
        const QRect r(w->mapToGlobal(QPoint(0, 0)), w->size());
        if (r.adjusted(-kDockReach, 0, kDockReach, 0).contains(at)) return c;
      }
    }
    return nullptr;
  }
  // A drag of the docked content's free part out of its site floats the
  // form where the mouse is.
  bool DragOut(QEvent* event) {
    if (event->type() != QEvent::MouseMove) return false;
    auto* me = static_cast<QMouseEvent*>(event);
    if (!(me->buttons() & Qt::LeftButton)) return false;
    QWidget* site = WidgetOf(HostDockSite());
    if (!site) return false;
    const QPoint at = me->globalPosition().toPoint();
    const QRect r(site->mapToGlobal(QPoint(0, 0)), site->size());
    if (r.adjusted(-kDockReach, 0, kDockReach, 0).contains(at)) return false;
    ManualFloat(at.x(), at.y());
    return true;
  }

  void ResizeWindow(int32_t w, int32_t h) {
    w = std::max(0, w);
    h = std::max(0, h);
    if (!dialogBorder_) {
      window_->resize(w, h);
      return;
    }
    // A dialog of fixed size designed for a larger screen: the window takes
    // what the screen holds and its controls scroll inside it, every one
    // still in reach.
    const QSize room = ClientRoom(window_);
    auto* scroller = qobject_cast<QScrollArea*>(window_->centralWidget());
    if (!scroller && (w > room.width() || h > room.height()) && central_ &&
        window_->centralWidget() == central_) {
      window_->takeCentralWidget();
      scroller = new QScrollArea();
      scroller->setObjectName(kFormScroller);
      scroller->setFrameShape(QFrame::NoFrame);
      scroller->setWidget(central_);
      window_->setCentralWidget(scroller);
      // The bottom panels follow what the window shows.
      QScrollBar* down = scroller->verticalScrollBar();
      const auto follow = [content = central_] { Realign(content, QSize()); };
      QObject::connect(down, &QScrollBar::valueChanged, scroller, follow);
      QObject::connect(down, &QScrollBar::rangeChanged, scroller, follow);
      // A control the keyboard moves to comes out from under them.
      QObject::connect(qApp, &QApplication::focusChanged, scroller,
                       [scroller](QWidget*, QWidget* now) { ClearOfBottomPanels(scroller, now); });
    }
    if (!scroller || scroller->widget() != central_) {
      window_->setFixedSize(w, h);
      return;
    }
    central_->setFixedSize(w, h);
    const int bar = window_->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const bool across = w > room.width(), down = h > room.height();
    window_->setFixedSize(std::min(w + (down ? bar : 0), room.width()), std::min(h + (across ? bar : 0), room.height()));
  }
  // The constrained-resize event: the handler may set the smallest and
  // largest size (0 for none), which the window keeps to.
  void AskConstraints() {
    if (!OnConstrainedResize || askingConstraints_) return;
    askingConstraints_ = true;
    int32_t minW = 0, minH = 0, maxW = 0, maxH = 0;
    RunEvent([&] { OnConstrainedResize(minW, minH, maxW, maxH); });
    if (!dialogBorder_) {
      window_->setMinimumSize(std::max(0, minW), std::max(0, minH));
      window_->setMaximumSize(maxW > 0 ? maxW : QWIDGETSIZE_MAX, maxH > 0 ? maxH : QWIDGETSIZE_MAX);
    }
    askingConstraints_ = false;
  }
  void ApplyAlpha() { window_->setWindowOpacity(alphaBlend_ ? alphaValue_ / 255.0 : 1.0); }

  FormWindow* window_;
  // Made with the window, ends with it; while the form is docked it sits
  // in the site.
  mutable QPointer<QWidget> central_;
  QEventLoop* loop_ = nullptr;
  int32_t result_ = 0;
  bool stayOnTop_ = false;
  bool alphaBlend_ = false;
  int32_t alphaValue_ = 255;
  bool transparent_ = false;
  int32_t transparentValue_ = 0;
  bool keyPreview_ = false;
  bool dialogBorder_ = false;
  bool askingConstraints_ = false;
};

void FormWindow::closeEvent(QCloseEvent* e) {
  if (!form_) {
    TFENRAForm::closeEvent(e);
    return;
  }
  Guarded([&] { form_->WindowClose(e); });
}

void FormWindow::showEvent(QShowEvent* e) {
  if (!placed_ && !e->spontaneous()) {
    placed_ = true;
    if (form_) {
      form_->FitToScreen();
      form_->WidenForTitle();
    }
    PlaceOnScreen(this);
  }
  TFENRAForm::showEvent(e);
  if (form_) form_->WindowShown();
}

void FormWindow::resizeEvent(QResizeEvent* e) {
  TFENRAForm::resizeEvent(e);
  if (form_) form_->WindowResized();
}

void FormWindow::moveEvent(QMoveEvent* e) {
  TFENRAForm::moveEvent(e);
  if (form_) Guarded([&] { form_->WindowMoved(); });
}

// ---------------------------------------------------------------------------
// Putting controls into parents

template <class Base>
void QtControlImpl<Base>::SetParent(IControl* parent) {
  if (kind_ == ControlKind::Form && parent) return;
  if (parent == Parent()) return;
  for (IControl* p = parent; p; p = p->Parent())
    if (p == this) return;  // not into its own subtree
  if (QAction* a = Action()) {
    // Menu items go into a menu bar or into a submenu of another item.
    if (auto* old = qobject_cast<QWidget*>(a->parent())) old->removeAction(a);
    auto* host = dynamic_cast<QtControl*>(parent);
    if (!host) {
      a->setParent(nullptr);
      return;
    }
    if (QAction* pa = host->Action()) {
      QMenu* m = pa->menu();
      if (!m) {
        m = new QMenu();
        // The submenu belongs to its item; gone first, it disconnects itself.
        QObject::connect(pa, &QObject::destroyed, m, [m] { delete m; });
        pa->setMenu(m);
      }
      a->setParent(m);
      m->addAction(a);
    } else if (QWidget* w = host->Widget()) {
      a->setParent(w);
      w->addAction(a);
    }
    return;
  }
  if (!widget_) return;
  QWidget* oldParent = widget_->parentWidget();
  QWidget* target = nullptr;
  if (auto* f = dynamic_cast<QtForm*>(parent)) target = f->Container();
  else if (auto* c = dynamic_cast<QtControl*>(parent)) target = c->Container();
  if (parent && !target) return;  // a control of another window system
  if (target && kind_ == ControlKind::MainMenu) {
    if (auto* f = dynamic_cast<QtForm*>(parent)) {
      static_cast<QMainWindow*>(f->Widget())->setMenuBar(static_cast<QMenuBar*>(widget_));
      return;
    }
  }
  if (auto* tabs = qobject_cast<QTabWidget*>(target); tabs && kind_ == ControlKind::TabSheet) {
    // A new page is no change of the page shown: the first one put in
    // shows without telling anybody.
    const QSignalBlocker quiet(tabs);
    tabs->addTab(widget_, WidgetQ(caption_));
    if (oldParent) Realign(oldParent, QSize());
    return;
  }
  if (kind_ == ControlKind::PopupMenu) {
    // A menu stays a window of its own that opens on demand: it only
    // belongs to its parent (and ends with it).
    widget_->setParent(target, widget_->windowFlags());
    return;
  }
  const bool hidden = widget_->isHidden();
  widget_->setParent(target);
  if (target && !hidden) widget_->show();
  if (target) Realign(target, QSize());
  if (oldParent) Realign(oldParent, QSize());
}

// ---------------------------------------------------------------------------
// The factory

QWidget* MakeWidget(ControlKind kind) {
  switch (kind) {
    case ControlKind::Panel: {
      auto* f = new QFrame();
      f->setFrameShape(QFrame::Panel);
      f->setFrameShadow(QFrame::Sunken);
      return f;
    }
    case ControlKind::Frame: return new TFenra_Frame();
    case ControlKind::Button: return new QPushButton();
    case ControlKind::Label: {
      auto* l = new ElidingLabel();
      l->setWordWrap(true);
      l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
      return l;
    }
    case ControlKind::Edit: return new QLineEdit();
    case ControlKind::Memo: return new QPlainTextEdit();
    case ControlKind::CheckBox: return new QCheckBox();
    case ControlKind::RadioButton: return new QRadioButton();
    case ControlKind::Image: {
      // Moves without a button pressed reach the tools too; drops are
      // taken only when the control asks for them (OnDropElements).
      auto* l = new QLabel();
      l->setMouseTracking(true);
      l->setAcceptDrops(true);
      l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
      return l;
    }
    case ControlKind::ListBox: return new QListWidget();
    case ControlKind::ComboBox: {
      // Typed texts as well as the listed ones, as the edit text of the
      // headless combo box.
      auto* c = new QComboBox();
      c->setEditable(true);
      c->setInsertPolicy(QComboBox::NoInsert);
      return c;
    }
    case ControlKind::Grid: return new ElementTableWidget();
    case ControlKind::TreeView: {
      auto* t = new ElementTreeWidget();
      t->setHeaderHidden(true);
      t->setIndentation(23);
      t->setDragDropMode(QAbstractItemView::DragOnly);
      return t;
    }
    case ControlKind::SpinEdit: {
      auto* n = new QSpinBox();
      n->setRange(INT32_MIN, INT32_MAX);
      return n;
    }
    case ControlKind::ControlBar: return new QFrame();
    case ControlKind::MainMenu: return new QMenuBar();
    case ControlKind::ToolBar: return new QFrame();
    case ControlKind::ToolButton: {
      auto* b = new QToolButton();
      b->setCheckable(true);
      b->setAutoRaise(true);
      b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
      return b;
    }
    case ControlKind::PageControl: return new QTabWidget();
    case ControlKind::TabSheet: return new QWidget();
    case ControlKind::PopupMenu: return new QMenu();
    case ControlKind::ScrollBox: {
      auto* area = new QScrollArea();
      area->setWidget(new QWidget());
      area->setWidgetResizable(true);
      return area;
    }
    case ControlKind::Splitter: {
      auto* f = new QFrame();
      f->setCursor(Qt::SplitHCursor);
      return f;
    }
    case ControlKind::RadioGroup: {
      auto* g = new QGroupBox();
      new QGridLayout(g);
      auto* group = new QButtonGroup(g);
      group->setExclusive(true);
      return g;
    }
    case ControlKind::Gauge: {
      auto* g = new QProgressBar();
      g->setRange(0, 100);
      g->setValue(0);
      return g;
    }
    case ControlKind::ListView: {
      auto* view = new ReportView();
      view->setRootIsDecorated(false);
      view->setUniformRowHeights(true);
      view->setItemsExpandable(false);
      view->setAllColumnsShowFocus(true);
      view->setSelectionBehavior(QAbstractItemView::SelectRows);
      view->setSelectionMode(QAbstractItemView::SingleSelection);
      view->setEditTriggers(QAbstractItemView::NoEditTriggers);
      view->header()->setSectionsClickable(false);
      view->header()->setStretchLastSection(false);
      view->setModel(new RowsModel(view));
      // The other view styles: a list over the same rows and selection,
      // covering the report while shown.
      auto* other = new QListView(view);
      other->setObjectName(kViewStyleOverlay);
      other->setModel(view->model());
      other->setSelectionModel(view->selectionModel());
      other->setEditTriggers(QAbstractItemView::NoEditTriggers);
      other->hide();
      return view;
    }
    case ControlKind::Form:
    case ControlKind::MenuItem: return nullptr;
  }
  return nullptr;
}

class QtFactory final : public IWidgetFactory {
 public:
  IControl* CreateControl(ControlKind kind, std::string_view name, IControl* parent) override {
    if (kind == ControlKind::Form) return nullptr;
    QtControl* c = nullptr;
    if (kind == ControlKind::MenuItem) {
      auto* a = new QAction();
      c = new QtControl(kind, a, nullptr);
      QObject::connect(a, &QAction::triggered, c, [c] { c->Clicked(); });
    } else {
      QWidget* w = MakeWidget(kind);
      c = new QtControl(kind, w, w);
      if (auto* area = qobject_cast<QScrollArea*>(w)) {
        c->container_ = area->widget();
        c->container_->installEventFilter(c);
        c->ApplyScrollBars();
      }
      if (RowsModel* rows = c->Rows()) {
        auto* view = static_cast<QTreeView*>(w);
        rows->toggled_ = [c](int32_t row) { c->RowToggled(row); };
        QObject::connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, c, [c] {
          if (!c->fillingList_) c->RunOnChange();
        });
        QObject::connect(view, &QAbstractItemView::clicked, c, [c] { c->RunOnClick(); });
        if (QListView* other = ViewStyleOverlay(view))
          QObject::connect(other, &QAbstractItemView::clicked, c, [c] { c->RunOnClick(); });
        QObject::connect(view->header(), &QHeaderView::sectionClicked, c, [c](int column) {
          if (c->OnColumnClick && c->HeaderClickable()) Guarded([&] { c->OnColumnClick(column); });
        });
      }
      if (QButtonGroup* group = c->RadioButtons())
        QObject::connect(group, &QButtonGroup::idClicked, c, [c] { c->RunOnClick(); });
      auto changed = [c] { c->RunOnChange(); };
      if (auto* b = qobject_cast<QAbstractButton*>(w)) QObject::connect(b, &QAbstractButton::clicked, c, [c] { c->Clicked(); });
      else if (auto* e = qobject_cast<QLineEdit*>(w)) QObject::connect(e, &QLineEdit::textChanged, c, changed);
      else if (auto* m = qobject_cast<QPlainTextEdit*>(w)) QObject::connect(m, &QPlainTextEdit::textChanged, c, changed);
      else if (auto* l = qobject_cast<QListWidget*>(w)) {
        QObject::connect(l, &QListWidget::currentRowChanged, c, changed);
        QObject::connect(l, &QListWidget::itemChanged, c, [c](QListWidgetItem* it) { c->ListItemChanged(it); });
        // A click on a row's check mark leaves Qt's current row as it was;
        // the row clicked is the one selected when the click's script runs.
        QObject::connect(l, &QListWidget::itemClicked, c, [c, l](QListWidgetItem* it) {
          ControlRef self(c);
          if (it && l->currentItem() != it) l->setCurrentItem(it);
          if (self) c->RunOnClick();
        });
      }
      else if (auto* tree = qobject_cast<QTreeWidget*>(w)) {
        QObject::connect(tree, &QTreeWidget::currentItemChanged, c, [c] {
          if (!c->fillingTree_) c->RunOnChange();
        });
        QObject::connect(tree, &QTreeWidget::itemExpanded, c, [c](QTreeWidgetItem* it) { c->TreeExpanded(it, true); });
        QObject::connect(tree, &QTreeWidget::itemCollapsed, c, [c](QTreeWidgetItem* it) { c->TreeExpanded(it, false); });
      } else if (auto* t = qobject_cast<QTableWidget*>(w)) {
        QObject::connect(t, &QTableWidget::currentCellChanged, c, [c](int row, int, int oldRow, int) {
          if (row != oldRow) c->RunOnChange();
        });
        QObject::connect(t, &QTableWidget::itemChanged, c, [c](QTableWidgetItem* it) { c->GridItemChanged(it); });
        QObject::connect(t, &QTableWidget::cellDoubleClicked, c, [c](int row, int) {
          if (c->OnRowDoubleClick) Guarded([&] { c->OnRowDoubleClick(row); });
        });
        // Only the user's drag tells: a width set by a call comes without
        // a mouse button held.
        QObject::connect(t->horizontalHeader(), &QHeaderView::sectionResized, c, [c](int column, int, int width) {
          if (QApplication::mouseButtons() & Qt::LeftButton) c->RunOnColumnResized(column, width);
        });
      } else if (auto* cb = qobject_cast<QComboBox*>(w)) {
        QObject::connect(cb, &QComboBox::currentIndexChanged, c, changed);
        QObject::connect(cb, &QComboBox::editTextChanged, c, changed);
      } else if (auto* n = qobject_cast<QSpinBox*>(w))
        QObject::connect(n, &QSpinBox::valueChanged, c, changed);
      else if (auto* tabs = qobject_cast<QTabWidget*>(w))
        QObject::connect(tabs, &QTabWidget::currentChanged, c, changed);
    }
    c->SetName(name);
    if (parent) c->SetParent(parent);
    return c;
  }
  IForm* CreateForm(std::string_view name) override {
    auto* window = new FormWindow();
    auto* f = new QtForm(window);
    window->Attach(f);
    f->SetName(name);
    return f;
  }
  bool Interactive() const override {
    if (waitOverride_ >= 0) return waitOverride_ == 1;
    const QString platform = QGuiApplication::platformName();
    return platform != "offscreen" && platform != "minimal";
  }
  int waitOverride_ = -1;  // -1: by the platform
};

}  // namespace

QWidget* WidgetOf(IControl* control) {
  if (auto* f = dynamic_cast<QtForm*>(control)) return f->Widget();
  if (auto* c = dynamic_cast<QtControl*>(control)) return c->Widget();
  return nullptr;
}

bool ShowsOwnHints(QWidget* window) {
  auto* f = dynamic_cast<QtForm*>(window ? ControlOf(window) : nullptr);
  return f && f->OnHint;
}

bool LoadScreenCursor(int number, const std::string& path) {
  QPixmap picture;
  if (number <= 0 || !picture.load(WidgetQ(path))) return false;
  // An XPM file names its hot spot after the size and colour count in its
  // first string; other pictures take the middle.
  int hotX = -1, hotY = -1;
  QFile file(WidgetQ(path));
  if (file.open(QIODevice::ReadOnly)) {
    const QByteArray text = file.read(4096);
    const int open = text.indexOf('"');
    const int close = open >= 0 ? text.indexOf('"', open + 1) : -1;
    if (close > open) {
      const QList<QByteArray> values = text.mid(open + 1, close - open - 1).simplified().split(' ');
      if (values.size() >= 6) {
        bool okX = false, okY = false;
        const int x = values[4].toInt(&okX), y = values[5].toInt(&okY);
        if (okX && okY && x >= 0 && y >= 0 && x < picture.width() && y < picture.height()) {
          hotX = x;
          hotY = y;
        }
      }
    }
  }
  LoadedCursors()[number] = QCursor(picture, hotX, hotY);
  return true;
}

IWidgetFactory& QtWidgetFactory() {
  static QtFactory factory;
  return factory;
}

ServiceSet QtWidgetServices() {
  return ServiceSet()
      .With<WidgetFactoryService>(&QtWidgetFactory())
      .With<FileChooserService>(QtFileChooserInstance())
      .With<ColourChooserService>(QtColourChooserInstance());
}

void SetQtModalRunsWait(bool wait) { static_cast<QtFactory&>(QtWidgetFactory()).waitOverride_ = wait ? 1 : 0; }

void ResetQtModalRunsWait() { static_cast<QtFactory&>(QtWidgetFactory()).waitOverride_ = -1; }

}  // namespace sulka

#include "moc_qtwidgets.cpp"
