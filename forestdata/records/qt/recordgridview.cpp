#include "forestdata/records/qt/recordgridview.h"

#include <QApplication>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPolygon>
#include <QTimer>

#include <vector>

#include "forestdata/codelists/base/propertydesc.h"
#include "platform/ui.h"

namespace sulka {

QColor ToQColor(TColor colour) {
  switch (colour) {
    case kClInfoBk: return QColor(255, 255, 225);
    case kCl3DLight: return QColor(227, 227, 227);
    case kClBtnFace: return QColor(240, 240, 240);
    default: break;
  }
  if (colour < 0) return QColor(192, 192, 192);  // another system colour
  return QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
}

namespace {

QString Q(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

QFont ToQFont(const TGridFont& f) {
  QFont font(Q(f.Name));
  font.setPointSize(f.Size);
  font.setBold(f.Bold);
  return font;
}

// The grid's text drawing on a Qt painter.
class QtTextPainter final : public IGridTextPainter {
 public:
  QtTextPainter(QPainter* painter, QFont font) : painter_(painter), font_(std::move(font)) {
    painter_->setFont(font_);
  }
  int32_t TextWidth(std::string_view text) override { return QFontMetrics(font_).horizontalAdvance(Q(text)); }
  int32_t LineHeight() override { return QFontMetrics(font_).height(); }
  int32_t FontSize() const override { return font_.pointSize(); }
  void SetFontSize(int32_t size) override {
    font_.setPointSize(std::max(1, size));
    painter_->setFont(font_);
  }
  void DrawText(int32_t x, int32_t y, std::string_view text) override {
    painter_->drawText(x, y + QFontMetrics(font_).ascent(), Q(text));
  }

 private:
  QPainter* painter_;
  QFont font_;
};

// The caption row: the title colour and font, captions centred and shrunk
// to fit as the cells' texts are.
class RecordGridHeader final : public QHeaderView {
 public:
  RecordGridHeader(TStringGridMuj* grid, QWidget* parent) : QHeaderView(Qt::Horizontal, parent), grid_(grid) {}

 protected:
  void paintSection(QPainter* painter, const QRect& rect, int section) const override {
    if (!rect.isValid()) return;
    painter->save();
    painter->fillRect(rect, ToQColor(grid_->TitleColor));
    painter->setPen(QColor(160, 160, 160));
    painter->drawLine(rect.topRight(), rect.bottomRight());
    painter->drawLine(rect.bottomLeft(), rect.bottomRight());
    painter->setPen(ToQColor(grid_->TitleFont.Color));
    QtTextPainter text(painter, ToQFont(grid_->TitleFont));
    DrawFittedText(text, grid_->Cell(section, 0), rect.left() + 1, rect.right() + 1, rect.top(), rect.bottom() + 1, 2);
    painter->restore();
  }

 private:
  TStringGridMuj* grid_;
};

// Runs a step of the grid and shows what it refused (a text its field
// cannot hold) as soon as the step is over. A window opened from a menu
// script gathers reports until the script ends, long after the planner
// typed; the box is shown from the event loop, not from inside the
// keystroke, so that the cell editor it takes the focus from is not closed
// under the key handling. The application owns the wait: a window closed
// meanwhile does not lose the box.
template <class Step>
auto ShowingRefusals(Step&& step) {
  ReportScope scope;
  struct ShowAfter {
    ReportScope& scope;
    ~ShowAfter() {
      std::vector<ReportItem> refused = scope.Take();
      if (refused.empty()) return;
      QTimer::singleShot(0, QCoreApplication::instance(),
                         [refused = std::move(refused)] { Ui().ShowReports(refused); });
    }
  } show{scope};
  return step();
}

}  // namespace

// ---------------------------------------------------------------------------
// The model

RecordGridModel::RecordGridModel(TStringGridMuj* grid, QObject* parent) : QAbstractTableModel(parent), grid_(grid) {}

int RecordGridModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : std::max(grid_->RowCount() - 1, 0);
}

int RecordGridModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : grid_->ColCount(); }

QVariant RecordGridModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  if (role == Qt::DisplayRole || role == Qt::EditRole) return Q(grid_->Cell(index.column(), index.row() + 1));
  return {};
}

QVariant RecordGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return {};
  if (orientation == Qt::Horizontal) return Q(grid_->Cell(section, 0));
  return section + 1;
}

Qt::ItemFlags RecordGridModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  if (grid_->Editing && grid_->RowRecord(index.row() + 1)) f |= Qt::ItemIsEditable;
  return f;
}

void RecordGridModel::Reset() {
  beginResetModel();
  endResetModel();
}

// ---------------------------------------------------------------------------
// The delegate

void RecordGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const int col = index.column();
  const int row = index.row() + 1;
  const QRect r = option.rect;
  const GridCellLook look = grid_->CellLook(col, row);
  painter->save();
  painter->fillRect(r, ToQColor(look.Background));
  if (look.Marker > 0) {
    const std::vector<GridPoint> wedge = MarkerWedge(r.left(), r.top(), r.right() + 1, r.bottom() + 1);
    QPolygon polygon;
    for (const GridPoint& p : wedge) polygon << QPoint(p.X, p.Y);
    painter->setPen(Qt::NoPen);
    painter->setBrush(ToQColor(kClRed));
    painter->drawPolygon(polygon);
    QFont small(QStringLiteral("Small Fonts"));
    small.setPointSize(7);
    painter->setFont(small);
    painter->setPen(Qt::black);
    painter->drawText(QPoint(wedge[1].X, wedge[1].Y + QFontMetrics(small).ascent()), QString::number(look.Marker));
  }
  painter->setPen(ToQColor(look.TextColor));
  QtTextPainter text(painter, ToQFont(grid_->Font));
  const int32_t before = grid_->RowHeight(row);
  grid_->DrawCellText(text, col, row, r.left() + 1, r.top(), r.right() + 1);
  painter->restore();
  if (grid_->RowHeight(row) != before) emit RowGrew(index.row());
}

QWidget* RecordGridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const {
  auto* editor = new QLineEdit(parent);
  editor->setFrame(false);
  editor->setFont(ToQFont(grid_->Font));
  const int col = index.column();
  const int row = index.row() + 1;
  TStringGridMuj* grid = grid_;
  // Every change is offered to the grid first; one it refuses is undone.
  connect(editor, &QLineEdit::textEdited, editor, [grid, editor, col, row](const QString& text) {
    if (ShowingRefusals([&] { return grid->SetEditText(col, row, text.toStdString()); })) return;
    const int pos = editor->cursorPosition();
    editor->setText(Q(grid->Cell(col, row)));
    editor->setCursorPosition(std::max(0, pos - 1));
  });
  return editor;
}

void RecordGridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
  if (auto* e = qobject_cast<QLineEdit*>(editor)) {
    e->setText(Q(grid_->Cell(index.column(), index.row() + 1)));
    e->selectAll();
  }
}

void RecordGridDelegate::setModelData(QWidget*, QAbstractItemModel*, const QModelIndex&) const {
  // The grid took every accepted keystroke already.
}

bool RecordGridDelegate::eventFilter(QObject* object, QEvent* event) {
  auto* editor = qobject_cast<QLineEdit*>(object);
  if (editor && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    const QString text = key->text();
    if (enter || text == QStringLiteral("$")) {
      emit closeEditor(editor, QAbstractItemDelegate::NoHint);
      ShowingRefusals([&] { return grid_->KeyPress(enter ? U'\r' : U'$'); });
      emit EnterSequenceRan();
      return true;
    }
    if (!text.isEmpty() && text.at(0).isPrint()) {
      grid_->EditorText = editor->text().toStdString();
      grid_->EditorSelLength = static_cast<int32_t>(editor->selectedText().size());
      if (grid_->KeyPress(text.at(0).unicode()) == 0) return true;  // the field is full
    }
  }
  return QStyledItemDelegate::eventFilter(object, event);
}

// ---------------------------------------------------------------------------
// The view

RecordGridView::RecordGridView(TStringGridMuj* grid, QWidget* parent)
    : QTableView(parent), grid_(grid), model_(new RecordGridModel(grid, this)), delegate_(new RecordGridDelegate(grid, this)) {
  setHorizontalHeader(new RecordGridHeader(grid, this));
  setModel(model_);
  setItemDelegate(delegate_);
  setSelectionMode(QAbstractItemView::NoSelection);
  setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::EditKeyPressed |
                  QAbstractItemView::DoubleClicked);
  setTabKeyNavigation(true);
  setMouseTracking(true);
  verticalHeader()->hide();
  setWordWrap(true);
  setObjectName(Q(grid->GetName()));
  connect(delegate_, &RecordGridDelegate::RowGrew, this, [this](int row) {
    // Not inside painting: the new height comes with the next layout.
    QTimer::singleShot(0, this, [this, row] {
      if (row < model_->rowCount()) setRowHeight(row, grid_->RowHeight(row + 1));
    });
  });
  connect(delegate_, &RecordGridDelegate::EnterSequenceRan, this, [this] { AfterEnter(); });
  Refill();
}

void RecordGridView::ApplySizes() {
  QFont title = ToQFont(grid_->TitleFont);
  horizontalHeader()->setFont(title);
  QPalette pal = horizontalHeader()->palette();
  pal.setColor(QPalette::Button, ToQColor(grid_->TitleColor));
  pal.setColor(QPalette::Window, ToQColor(grid_->TitleColor));
  horizontalHeader()->setPalette(pal);
  if (grid_->PrvniRadaHeigth > 0) {
    // The caption row is as high as the grid says, higher where a caption
    // needs more lines to be read whole.
    QImage scratch(1, 1, QImage::Format_ARGB32);
    QPainter measure(&scratch);
    QtTextPainter text(&measure, title);
    int32_t height = std::max(grid_->PrvniRadaHeigth, QFontMetrics(title).height() + 2);
    for (int c = 0; c < grid_->ColCount(); ++c) {
      const int32_t width = grid_->ColWidth(c);
      while (height < 120 && !LayoutCellText(text, grid_->Cell(c, 0), 1, width, 0, height, 2, false)) height += 2;
    }
    horizontalHeader()->setFixedHeight(height);
  }
  for (int c = 0; c < grid_->ColCount(); ++c) setColumnWidth(c, grid_->ColWidth(c));
  for (int r = 1; r < grid_->RowCount(); ++r) setRowHeight(r - 1, grid_->RowHeight(r));
}

void RecordGridView::Refill() {
  model_->Reset();
  ApplySizes();
  SyncCurrent();
}

void RecordGridView::SyncCurrent() {
  syncing_ = true;
  const QModelIndex index = model_->index(grid_->Row() - 1, grid_->Col());
  if (index.isValid()) setCurrentIndex(index);
  syncing_ = false;
  viewport()->update();
}

void RecordGridView::MoveGridTo(int col, int row) {
  grid_->MoveTo(col, row);
  SyncCurrent();
}

void RecordGridView::AfterEnter() {
  if (model_->rowCount() != grid_->RowCount() - 1 || model_->columnCount() != grid_->ColCount()) {
    Refill();
    return;
  }
  emit model_->dataChanged(model_->index(0, 0), model_->index(model_->rowCount() - 1, model_->columnCount() - 1));
  SyncCurrent();
  if (grid_->Active && !hasFocus()) setFocus();
}

void RecordGridView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  QTableView::currentChanged(current, previous);
  if (syncing_ || !current.isValid()) return;
  // Arrow keys, Tab and the mouse move the view; the grid decides and the
  // view follows it.
  syncing_ = true;
  ShowingRefusals([&] { return grid_->MoveTo(current.column(), current.row() + 1); });
  syncing_ = false;
  if (grid_->Col() != current.column() || grid_->Row() != current.row() + 1) SyncCurrent();
  else viewport()->update();
}

void RecordGridView::keyPressEvent(QKeyEvent* event) {
  grid_->KeyDown();
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  if (state() != QAbstractItemView::EditingState && (enter || event->text() == QStringLiteral("$"))) {
    ShowingRefusals([&] { return grid_->KeyPress(enter ? U'\r' : U'$'); });
    AfterEnter();
    event->accept();
    return;
  }
  QTableView::keyPressEvent(event);
  if (event->key() == Qt::Key_F2) {
    // F2 edits the text where it ends, as typing replaces it.
    if (auto* editor = qobject_cast<QLineEdit*>(indexWidget(currentIndex()))) {
      editor->deselect();
      editor->end(false);
    }
  }
}

void RecordGridView::mousePressEvent(QMouseEvent* event) {
  QTableView::mousePressEvent(event);
  grid_->MouseDown();
}

void RecordGridView::mouseMoveEvent(QMouseEvent* event) {
  if (grid_->DrzetRowVOknePoMnozineDoGridu) {
    grid_->MouseMove();
    const QModelIndex top = model_->index(grid_->TopRow - 1, 0);
    if (top.isValid()) scrollTo(top, QAbstractItemView::PositionAtTop);
  }
  QTableView::mouseMoveEvent(event);
}

void RecordGridView::focusInEvent(QFocusEvent* event) {
  grid_->Active = true;
  QTableView::focusInEvent(event);
  viewport()->update();
}

void RecordGridView::focusOutEvent(QFocusEvent* event) {
  QTableView::focusOutEvent(event);
  // The cell editor is part of the grid: going into it is no exit.
  QWidget* next = QApplication::focusWidget();
  if (next && isAncestorOf(next)) return;
  grid_->Active = false;
  ShowingRefusals([&] { grid_->DoExit(); });
  viewport()->update();
}

void RecordGridView::resizeEvent(QResizeEvent* event) {
  QTableView::resizeEvent(event);
  const int height = std::max(1, model_->rowCount() > 0 ? rowHeight(0) : grid_->DefaultRowHeight);
  grid_->VisibleRowCount = std::max(1, viewport()->height() / height);
}

}  // namespace sulka

#include "moc_recordgridview.cpp"
