#include <QApplication>
#include <QBrush>
#include <QColor>
#include <QEvent>
#include <QHeaderView>
#include <QTableWidget>
#include <QKeyEvent>
#include <QPalette>
#include <QWidget>

#include "forestui/formfocus.h"
#include "forestui/qt/forestuiqt.h"
#include "ui/qt/qtwidgets.h"
#include "ui/widgets.h"

namespace sulka {

namespace {

QColor QColorOf(int32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

// The Enter key of one control's widget and the widgets inside it (the
// edit of a combo box): the handler runs first and may use the key up.
class EnterKeyFilter : public QObject {
 public:
  static constexpr const char* kName = "sulka_EnterKeyFilter";
  explicit EnterKeyFilter(QWidget* owner) : QObject(owner) { setObjectName(kName); }
  std::function<bool()> handler;

  bool Run() {
    if (!handler) return false;
    // A copy: the handler may replace itself.
    std::function<bool()> run = handler;
    try {
      return run();
    } catch (...) {
      // Nothing throws into Qt; a failed move leaves the focus where it is.
      return true;
    }
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
    return Run();
  }
};

EnterKeyFilter* FilterOf(QWidget* w) {
  return w ? w->findChild<EnterKeyFilter*>(EnterKeyFilter::kName, Qt::FindDirectChildrenOnly) : nullptr;
}

// The deepest control of the tree whose widget holds the widget.
IControl* ControlHolding(IControl* root, QWidget* w) {
  if (!root || !w) return nullptr;
  for (int i = 0; i < root->ChildCount(); ++i)
    if (IControl* found = ControlHolding(root->Child(i), w)) return found;
  QWidget* mine = WidgetOf(root);
  if (mine && (mine == w || mine->isAncestorOf(w))) return root;
  return nullptr;
}

class QtFormFocus final : public IFormFocus {
 public:
  IControl* Focused(IForm* form) override {
    QWidget* w = QApplication::focusWidget();
    if (!form || !w) return nullptr;
    IControl* c = ControlHolding(form, w);
    return c == form ? nullptr : c;
  }
  bool SetFocus(IControl* c) override {
    QWidget* w = WidgetOf(c);
    // A panel is a window of its own that takes the focus when given it (a
    // picker's panels), though not by the tab key.
    if (w && c->Kind() == ControlKind::Panel && w->focusPolicy() == Qt::NoFocus) w->setFocusPolicy(Qt::ClickFocus);
    if (!w || !w->isVisible() || !w->isEnabled() || w->focusPolicy() == Qt::NoFocus) return false;
    w->setFocus(Qt::OtherFocusReason);
    return true;
  }
  bool TabStop(IControl* c) override {
    QWidget* w = WidgetOf(c);
    return w && (w->focusPolicy() & Qt::TabFocus);
  }
  void SetTabStop(IControl* c, bool stop) override {
    QWidget* w = WidgetOf(c);
    if (!w || w->focusPolicy() == Qt::NoFocus) return;
    // Without a tab stop the field still takes the focus by a click or a move.
    w->setFocusPolicy(stop ? Qt::StrongFocus : Qt::ClickFocus);
  }
  void OnEnterKey(IControl* c, std::function<bool()> handler) override {
    QWidget* w = WidgetOf(c);
    if (!w) return;
    EnterKeyFilter* filter = FilterOf(w);
    if (!filter) {
      filter = new EnterKeyFilter(w);
      w->installEventFilter(filter);
      for (QWidget* inner : w->findChildren<QWidget*>()) inner->installEventFilter(filter);
    }
    filter->handler = std::move(handler);
  }
  bool PressEnter(IControl* c) override {
    EnterKeyFilter* filter = FilterOf(WidgetOf(c));
    return filter && filter->Run();
  }
  void SetHatch(IControl* panel, THatchBrush brush, int32_t color) override {
    QWidget* w = WidgetOf(panel);
    if (!w) return;
    w->setProperty("sulka_hatch", static_cast<int>(brush));
    const Qt::BrushStyle style = brush == THatchBrush::DiagCross   ? Qt::DiagCrossPattern
                                 : brush == THatchBrush::FDiagonal ? Qt::FDiagPattern
                                                                    : Qt::NoBrush;
    QPalette p = w->palette();
    p.setBrush(QPalette::Window, QBrush(QColorOf(color), style));
    w->setPalette(p);
    w->setAutoFillBackground(style != Qt::NoBrush);
  }
  THatchBrush Hatch(IControl* panel) override {
    QWidget* w = WidgetOf(panel);
    return w ? static_cast<THatchBrush>(w->property("sulka_hatch").toInt()) : THatchBrush::None;
  }
  void SetPlainGrid(IControl* grid, int32_t rowHeight) override {
    auto* table = qobject_cast<QTableWidget*>(WidgetOf(grid));
    if (!table) return;
    table->horizontalHeader()->hide();
    table->verticalHeader()->hide();
    table->verticalHeader()->setMinimumSectionSize(1);
    table->verticalHeader()->setDefaultSectionSize(rowHeight + 1);
    table->setShowGrid(true);
  }
};

}  // namespace

ServiceSet QtForestUiServices() {
  static QtFormFocus focus;
  return ServiceSet().With<FormFocusService>(&focus);
}

}  // namespace sulka
