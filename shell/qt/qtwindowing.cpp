#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QListWidget>
#include <QMenuBar>
#include <QTableWidget>
#include <QTimer>
#include <QWidget>

#include "shell/qt/shellqt.h"
#include "shell/windowing.h"
#include "ui/qt/qtwidgets.h"

namespace sulka {

namespace {

// Runs a callback without letting anything it throws into Qt.
template <class F> void Guard(F&& f) {
  try {
    f();
  } catch (...) {
    // Nothing throws into Qt; the callbacks report what the user must know themselves.
  }
}

// Enter on an item of a list or grid that is not being edited.
class EnterFilter : public QObject {
 public:
  EnterFilter(QAbstractItemView* view, std::function<void(int32_t, int32_t)> f)
      : QObject(view), view_(view), f_(std::move(f)) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // While a cell is edited its editor has the keys, not the view.
    if (watched == view_ && event->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent*>(event)->key();
      if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        const QModelIndex i = view_->currentIndex();
        if (i.isValid()) {
          Guard([&] { f_(i.column(), i.row()); });
          return true;
        }
      }
    }
    return false;
  }

 private:
  QAbstractItemView* view_;
  std::function<void(int32_t, int32_t)> f_;
};

// A double click on a drop-down list: on the closed box, on the text of a
// box that takes typed texts, or on the list it dropped down, which the
// first click of the two opened.
class ComboDoubleClickFilter : public QObject {
 public:
  ComboDoubleClickFilter(QComboBox* combo, std::function<void(int32_t, int32_t)> f)
      : QObject(combo), combo_(combo), f_(std::move(f)) {
    combo->installEventFilter(this);
    if (QLineEdit* text = combo->lineEdit()) text->installEventFilter(this);
    combo->view()->viewport()->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonDblClick && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
      f_(0, combo_->currentIndex());
    return false;
  }

 private:
  QComboBox* combo_;
  std::function<void(int32_t, int32_t)> f_;
};

class QtTimerHandle final : public ShellTimer {
 public:
  QtTimerHandle(int32_t ms, std::function<void()> tick) {
    timer_.setInterval(ms);
    QObject::connect(&timer_, &QTimer::timeout, [tick = std::move(tick)] { Guard([&] { tick(); }); });
    timer_.start();
  }

 private:
  QTimer timer_;
};

class QtShellWindowing final : public IShellWindowing {
 public:
  void OnItemActivated(IControl* control, std::function<void(int32_t, int32_t)> handler) override {
    if (auto* combo = qobject_cast<QComboBox*>(WidgetOf(control))) {
      // After the box's own handling: the popup closes first.
      new ComboDoubleClickFilter(combo, [combo, handler](int32_t column, int32_t row) {
        QTimer::singleShot(0, combo, [handler, column, row] { Guard([&] { handler(column, row); }); });
      });
      return;
    }
    auto* view = qobject_cast<QAbstractItemView*>(WidgetOf(control));
    if (!view) return;
    // The handler may rebuild the view's items: it runs after the view's
    // own event handling is over, and not at all once the view is gone.
    auto f = [view, handler](int32_t column, int32_t row) {
      QTimer::singleShot(0, view, [handler, column, row] { Guard([&] { handler(column, row); }); });
    };
    if (auto* table = qobject_cast<QTableWidget*>(view)) {
      // A double click applies the cell; typing or F2 edits it.
      table->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
      QObject::connect(table, &QTableWidget::cellDoubleClicked, table,
                       [f](int row, int column) { f(column, row); });
    } else if (auto* list = qobject_cast<QListWidget*>(view)) {
      QObject::connect(list, &QListWidget::itemDoubleClicked, list,
                       [list, f](QListWidgetItem* item) { f(0, list->row(item)); });
    }
    view->installEventFilter(new EnterFilter(view, f));
  }

  void UseAsPopupMenu(IControl* menu, const std::vector<IControl*>& targets) override {
    auto* bar = qobject_cast<QMenuBar*>(WidgetOf(menu));
    if (!bar) return;
    for (IControl* t : targets) {
      QWidget* w = WidgetOf(t);
      if (!w) continue;
      w->setContextMenuPolicy(Qt::ActionsContextMenu);
      w->addActions(bar->actions());
    }
    bar->setVisible(false);
    bar->setNativeMenuBar(false);
    bar->setFixedHeight(0);
  }

  std::unique_ptr<ShellTimer> StartTimer(int32_t intervalMs, std::function<void()> tick) override {
    return std::make_unique<QtTimerHandle>(intervalMs, std::move(tick));
  }

  bool IsActiveWindow(IForm* form) override {
    QWidget* w = WidgetOf(form);
    return !w || w->isActiveWindow();
  }

  void ActivateWindow(IForm* form) override {
    if (QWidget* w = WidgetOf(form)) {
      w->raise();
      w->activateWindow();
    }
  }
};

}  // namespace

ServiceSet QtShellWindowingServices() {
  static QtShellWindowing windowing;
  return ServiceSet().With<ShellWindowingService>(&windowing);
}

}  // namespace sulka
