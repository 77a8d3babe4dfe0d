/*
 * Modal editor of a colour palette: a table of numbered rows, each with a swatch and an editable
 * name, and spin boxes for the red, green and blue of the current row. Colours live in colors_
 * while names live only in the grid cells, and Rows() joins the two by row index. SetRows replaces
 * both together and serves the defaults, loaded files, count changes and the global palette alike.
 * While filling_ is set, spin box changes made by the code are not stored as edits. EditPalette
 * loads the global palette, runs Exec and writes the rows back only when the form was accepted.
 */
#include "render/qt/formcolor.h"

#include "core/qt/modalrun.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QColorDialog>
#include <QFileDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTableWidget>

#include <fmt/format.h>

#include "core/base/exceptions.h"
#include "core/base/paths.h"
#include "platform/ui.h"

namespace sulka {

namespace {

constexpr int kColNumber = 0;
constexpr int kColSwatch = 1;
constexpr int kColName = 2;

// The size is passed along because a string_view need not end with a zero byte.
QString ColorFormQ(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

QColor ToFormQColor(TColor c) { return QColor(RedOf(c), GreenOf(c), BlueOf(c)); }
TColor FromQColor(const QColor& c) {
  return RGBColor(static_cast<uint8_t>(c.red()), static_cast<uint8_t>(c.green()),
                  static_cast<uint8_t>(c.blue()));
}

const QString kFileFilter = "PALETA.TXT (PALETA.TXT Paleta.txt paleta.txt);;Texty (*.TXT) (*.TXT *.txt)";

// Every cell gets a frame: the focused one a 2-pixel red one, the others a
// thin grey one; the swatch column is filled with the row's colour.
class ColorCellDelegate : public QStyledItemDelegate {
 public:
  ColorCellDelegate(const TFormColor* form, QObject* parent) : QStyledItemDelegate(parent), form_(form) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const QRect r = option.rect;
    // The swatch skips the default painting, so the selection highlight cannot cover the row's
    // colour.
    if (index.column() == kColSwatch) {
      if (index.row() < form_->RowCount()) painter->fillRect(r, ToFormQColor(form_->RowColor(index.row())));
    } else {
      QStyledItemDelegate::paint(painter, option, index);
    }
    painter->save();
    const bool focused = form_->Grid()->currentIndex() == index;
    painter->setPen(
        QPen(focused ? QColor(255, 0, 0) : QColor(0xA0, 0xA0, 0xA0), focused ? 2 : 1, Qt::SolidLine));
    painter->setBrush(Qt::NoBrush);
    // drawRect reaches one pixel past the given width and height, so the thin frame is cut by one
    // at the right and bottom: a cell 20 high gets a rectangle 19 high. The 2-pixel pen straddles
    // its line, so the red frame is moved in by one on all sides to stay inside the cell.
    painter->drawRect(focused ? r.adjusted(1, 1, -1, -1) : r.adjusted(0, 0, -1, -1));
    painter->restore();
  }

 private:
  const TFormColor* form_;
};

// Returns the widget in its own type, so it can be created, placed and stored in one expression.
// The object name matters beyond lookup: HelpTopic builds the help topic from it.
template <class W>
W* Place(W* w, int x, int y, int width, int height, const char* name) {
  w->setGeometry(x, y, width, height);
  w->setObjectName(name);
  return w;
}

}  // namespace

TFormColor::TFormColor(QWidget* parent) : TFENRAForm(parent) {
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
  setObjectName("FormColor");
  setFont(QFont("Arial", 8));
  central_ = new QWidget(this);
  setCentralWidget(central_);
  setFixedSize(235, 376);

  grid_ = Place(new QTableWidget(0, 3, central_), 0, 0, 235, 232, "DG");
  grid_->horizontalHeader()->hide();
  grid_->verticalHeader()->hide();
  grid_->verticalHeader()->setMinimumSectionSize(20);
  grid_->verticalHeader()->setDefaultSectionSize(20);
  grid_->setColumnWidth(kColNumber, 35);
  grid_->setColumnWidth(kColSwatch, 55);
  grid_->setColumnWidth(kColName, 120);
  grid_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  grid_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  grid_->setSelectionMode(QAbstractItemView::SingleSelection);
  grid_->setShowGrid(false);
  grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid_->setItemDelegate(new ColorCellDelegate(this, grid_));
  // Without tracking, move events come only while a button is held, and eventFilter needs them on
  // plain hovering to switch the edit triggers.
  grid_->viewport()->setMouseTracking(true);
  grid_->viewport()->installEventFilter(this);
  connect(grid_, &QTableWidget::currentCellChanged, this,
          [this](int row, int, int, int) { CellSelected(row); });

  auto spin = [this](int x, const char* caption, const char* name) {
    auto* label = Place(new QLabel(caption, central_), x, 240, 12, 20, "");
    auto* s = Place(new QSpinBox(central_), x + 12, 238, 58, 22, name);
    s->setRange(0, 255);
    label->setBuddy(s);
    connect(s, &QSpinBox::valueChanged, this, [this] { SpinChanged(); });
    return s;
  };
  spinR_ = spin(4, "R", "SpinEditR");
  spinG_ = spin(80, "G", "SpinEditG");
  spinB_ = spin(156, "B", "SpinEditB");

  Place(new QLabel("Počet barev:", central_), 4, 268, 70, 20, "LabelCount");
  spinCount_ = Place(new QSpinBox(central_), 76, 266, 74, 22, "SpinEditCount");
  spinCount_->setRange(15, 32000);
  // Connected after setRange, which raises the value from 0 to 15 and would otherwise call
  // UpdateCountButton before confirmCount_ exists.
  connect(spinCount_, &QSpinBox::valueChanged, this, [this] { UpdateCountButton(); });
  confirmCount_ = Place(new QPushButton("Potvrdit", central_), 156, 265, 75, 24, "ButtonConfirmCount");
  connect(confirmCount_, &QPushButton::clicked, this, [this] { ApplyCount(); });

  oldPalette_ = Place(new QCheckBox("Stará paleta [63]", central_), 4, 294, 150, 20, "CheckBoxOld");
  oldPalette_->setChecked(true);
  oldPalette_->setEnabled(false);
  modifiedLabel_ = Place(new QLabel("  !  ", central_), 180, 294, 30, 20, "LabelModified");
  modifiedLabel_->setStyleSheet("QLabel { background-color: yellow; color: red; font-weight: bold; }");
  modifiedLabel_->hide();

  auto button = [this](int x, int y, const char* caption, const char* hint, const char* name) {
    auto* b = Place(new QPushButton(caption, central_), x, y, 72, 25, name);
    if (hint) b->setToolTip(hint);
    return b;
  };
  connect(button(4, 318, "Orig.", "Načtení základní čisté palety", "ButtonOrig"), &QPushButton::clicked, this,
          [this] { LoadDefaults(); });
  connect(button(80, 318, "Načti", "Načtení palety ze souboru", "ButtonLoad"), &QPushButton::clicked, this,
          [this] { LoadFromFile(); });
  connect(button(156, 318, "Ulož", "Uložení palety do souboru", "ButtonSave"), &QPushButton::clicked, this,
          [this] { SaveToFile(); });
  connect(button(80, 346, "OK", nullptr, "ButtonOK"), &QPushButton::clicked, this, [this] { Confirm(); });
  connect(button(156, 346, "Storno", nullptr, "ButtonCancel"), &QPushButton::clicked, this,
          [this] { Cancel(); });

  // The three choosers are replaceable callables, and their callers check for an empty one. A
  // cancelled colour dialog returns an invalid colour, which becomes nullopt here; a cancelled
  // file dialog gives an empty path.
  chooseColor = [this](TColor current) -> std::optional<TColor> {
    const QColor c = QColorDialog::getColor(ToFormQColor(current), this);
    if (!c.isValid()) return std::nullopt;
    return FromQColor(c);
  };
  chooseOpenFile = [this](const std::string& initial) {
    return QFileDialog::getOpenFileName(this, QString(), ColorFormQ(initial), kFileFilter, nullptr,
                                        QFileDialog::HideNameFilterDetails)
        .toStdString();
  };
  chooseSaveFile = [this](const std::string& initial) {
    return QFileDialog::getSaveFileName(this, QString(), ColorFormQ(initial), kFileFilter, nullptr,
                                        QFileDialog::HideNameFilterDetails)
        .toStdString();
  };

  SetFileName("");
  UpdateCountButton();
}

// ---------------------------------------------------------------------------
// Rows

void TFormColor::SetRows(const std::vector<PaletteFileEntry>& rows) {
  filling_ = true;
  grid_->clearContents();
  grid_->setRowCount(static_cast<int>(rows.size()));
  colors_.clear();
  for (size_t i = 0; i < rows.size(); ++i) {
    const int row = static_cast<int>(i);
    colors_.push_back(rows[i].color);
    auto* number = new QTableWidgetItem(QString::number(row));
    // No editable flag here or on the swatch, so the edit triggers act on the name column alone.
    number->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    grid_->setItem(row, kColNumber, number);
    auto* swatch = new QTableWidgetItem();
    swatch->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    grid_->setItem(row, kColSwatch, swatch);
    SetRowName(row, rows[i].name);
  }
  // The box holds 15 to 32000, so a palette of 10 rows shows 15 and the confirm button stays
  // visible.
  spinCount_->setValue(RowCount());
  filling_ = false;
  // Called directly as well, because the box sends no signal when its value stays the same while
  // the row count changed.
  UpdateCountButton();
  // The current cell may keep its position while its colour is new. The grid reports no change
  // then, so the spin boxes are refreshed here; -1 is ignored.
  CellSelected(CurrentRow());
}

// setItem takes ownership of the new item and deletes the one it replaces.
void TFormColor::SetRowName(int row, const std::string& name) {
  auto* item = new QTableWidgetItem(ColorFormQ(name));
  item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
  grid_->setItem(row, kColName, item);
}

// Names are read from the cells because the user edits them there; a missing cell gives an empty
// name.
std::vector<PaletteFileEntry> TFormColor::Rows() const {
  std::vector<PaletteFileEntry> rows;
  for (int row = 0; row < RowCount(); ++row) {
    const QTableWidgetItem* item = grid_->item(row, kColName);
    rows.push_back({colors_[static_cast<size_t>(row)], item ? item->text().toStdString() : std::string()});
  }
  return rows;
}

// Gives -1 when no row is current, which CellSelected and SpinChanged both treat as nothing to do.
int TFormColor::CurrentRow() const {
  const int row = grid_->currentRow();
  return row >= 0 && row < RowCount() ? row : -1;
}

void TFormColor::SelectCell(int row, int column) { grid_->setCurrentCell(row, column); }

void TFormColor::SetFileName(std::string_view name) {
  fileName_ = std::string(name);
  setWindowTitle(fileName_.empty() ? QString("Color palette") : ColorFormQ(fileName_));
}

void TFormColor::SetModified(bool v) {
  modified_ = v;
  modifiedLabel_->setVisible(v);
}

// Shows the row's colour in the spin boxes without changing the row.
void TFormColor::CellSelected(int row) {
  if (row < 0 || row >= RowCount()) return;
  const TColor c = colors_[static_cast<size_t>(row)];
  const bool wasFilling = filling_;
  // Each setValue can trigger SpinChanged. Unguarded, moving from colour 10, 20, 30 to a row with
  // 200, 100, 50 would store 200, 20, 30 into the new row after the first call.
  filling_ = true;
  spinR_->setValue(RedOf(c));
  spinG_->setValue(GreenOf(c));
  spinB_->setValue(BlueOf(c));
  // Restored rather than cleared, because this can run inside SetRows, which still needs the flag
  // set.
  filling_ = wasFilling;
}

void TFormColor::SpinChanged() {
  if (filling_) return;
  const int row = CurrentRow();
  if (row < 0) return;
  colors_[static_cast<size_t>(row)] =
      RGBColor(static_cast<uint8_t>(spinR_->value()), static_cast<uint8_t>(spinG_->value()),
               static_cast<uint8_t>(spinB_->value()));
  SetModified(true);
  // The colour is kept in colors_ and not in a table item, so the grid does not notice the change
  // and has to be repainted explicitly.
  grid_->viewport()->update();
}

void TFormColor::PickColor(int row) {
  if (row < 0 || row >= RowCount() || !chooseColor) return;
  const std::optional<TColor> chosen = chooseColor(colors_[static_cast<size_t>(row)]);
  if (!chosen) return;
  colors_[static_cast<size_t>(row)] = *chosen;
  SetModified(true);
  // The current cell has not moved, so no signal would bring the picked colour into the spin
  // boxes.
  if (row == CurrentRow()) CellSelected(row);
  grid_->viewport()->update();
}

// The confirm button shows only while the count box differs from the real number of rows, so
// typing a count changes nothing until it is confirmed.
void TFormColor::UpdateCountButton() { confirmCount_->setVisible(spinCount_->value() != RowCount()); }

// Works on a copy of the rows, so the kept ones retain their colours and names. Going from 16 to
// 18 adds "Color 16" and "Color 17"; going from 16 to 15 drops the last row.
void TFormColor::ApplyCount() {
  const int wanted = spinCount_->value();
  if (wanted == RowCount()) return;
  std::vector<PaletteFileEntry> rows = Rows();
  // New rows are black and named as a new palette names its colours.
  while (static_cast<int>(rows.size()) < wanted) rows.push_back({0, fmt::format("Color {}", rows.size())});
  rows.resize(static_cast<size_t>(wanted));
  SetRows(rows);
  SetModified(true);
}

// ---------------------------------------------------------------------------
// Buttons

void TFormColor::LoadDefaults() {
  std::vector<PaletteFileEntry> rows;
  // The name is formatted before the row is added, so numbering starts at "Color 0" and matches
  // the number column.
  for (TColor c : DefaultPaletteColors()) rows.push_back({c, fmt::format("Color {}", rows.size())});
  SetRows(rows);
  SetFileName("");
  SetModified(false);
}

void TFormColor::LoadFromFile() {
  if (!chooseOpenFile) return;
  const std::string path = chooseOpenFile(fileName_.empty() ? GetProgramDir() : fileName_);
  if (!path.empty()) LoadFile(path);
}

// The rows are read into a local list first, so a failed read leaves the editor's rows, file name
// and modified mark as they were. A nameless colour is named by its numeric value, for example "0"
// for black.
bool TFormColor::LoadFile(const std::string& path) {
  std::vector<PaletteFileEntry> rows;
  if (!ReadPaletteFile(path, rows)) return false;
  for (PaletteFileEntry& e : rows)
    if (e.name.empty()) e.name = std::to_string(e.color);
  SetRows(rows);
  SetFileName(path);
  SetModified(false);
  return true;
}

// False when the dialog was cancelled or writing failed; the form's state is then unchanged.
bool TFormColor::SaveToFile() {
  if (!chooseSaveFile) return false;
  const std::string initial = fileName_.empty() ? GetProgramDir() + "Paleta.txt" : fileName_;
  const std::string path = chooseSaveFile(initial);
  return !path.empty() && SaveFile(path);
}

bool TFormColor::SaveFile(const std::string& path) {
  // Empty names are filled in this copy only, and the grid keeps them empty. Row 3 with a blue
  // part of 255 is written as "3 255".
  std::vector<PaletteFileEntry> rows = Rows();
  for (size_t i = 0; i < rows.size(); ++i)
    if (rows[i].name.empty()) rows[i].name = fmt::format("{} {}", i, BlueOf(rows[i].color));
  try {
    WritePaletteFile(path, rows);
  } catch (const std::exception& ex) {
    // The editor stays modified, so the colours are not taken for saved.
    Ui().ShowError(ex.what());
    return false;
  }
  SetFileName(path);
  SetModified(false);
  return true;
}

// Accepting does not depend on a file: after any answer but Yes the form still closes as accepted,
// and EditPalette takes the edited rows.
void TFormColor::Confirm() {
  if (modified_ && Ui().Ask("Paleta byla změněna - uložit?") == MsgResult::Yes) SaveToFile();
  accepted_ = true;
  close();
}

void TFormColor::Cancel() {
  accepted_ = false;
  close();
}

// Both flags are reset before showing, so the form can be run again. closeEvent sets closed_, and
// closing by the window frame leaves accepted_ false, the same as Cancel.
bool TFormColor::Exec() {
  accepted_ = false;
  closed_ = false;
  ShowModalUntilClosed(this, closed_);
  return accepted_;
}

// Focus in the grid or its name editor gives "TFormColor_DG". If the focus is outside the form,
// the walk ends at a null parent and the topic is just "TFormColor_".
std::string TFormColor::HelpTopic() const {
  // The active control is the form's own child holding the focus, also
  // while an editor inside it (the grid's name editor) has it.
  const QWidget* w = QApplication::focusWidget();
  while (w && w->parentWidget() != central_) w = w->parentWidget();
  return "TFormColor_" + (w ? w->objectName().toStdString() : std::string());
}

// ---------------------------------------------------------------------------
// Events

void TFormColor::closeEvent(QCloseEvent* e) {
  TFENRAForm::closeEvent(e);
  // The base class may refuse the close; the form then stays open and the modal run must not be
  // told that it ended.
  if (!e->isAccepted()) return;
  closed_ = true;
  emit Closed();
}

void TFormColor::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_F1) {
    if (showHelp) showHelp(HelpTopic());
    e->accept();
    return;
  }
  TFENRAForm::keyPressEvent(e);
}

// Watches the grid's viewport, where the table receives its mouse events, for hovering over names
// and for clicks on swatches.
bool TFormColor::eventFilter(QObject* watched, QEvent* e) {
  if (watched == grid_->viewport()) {
    if (e->type() == QEvent::MouseMove) {
      // Names are edited only with the pointer over the name column.
      const auto* me = static_cast<QMouseEvent*>(e);
      const bool overNames = grid_->columnAt(me->position().toPoint().x()) == kColName;
      grid_->setEditTriggers(overNames
                                 ? QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                                       QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed
                                 : QAbstractItemView::NoEditTriggers);
    } else if (e->type() == QEvent::MouseButtonPress) {
      const auto* me = static_cast<QMouseEvent*>(e);
      const QModelIndex index = grid_->indexAt(me->position().toPoint());
      if (index.isValid() && index.column() == kColSwatch && me->button() == Qt::LeftButton) {
        // The press is consumed below and never reaches the grid, so the cell has to be selected
        // by hand. Doing it before PickColor makes the row current, and the spin boxes then follow
        // the chosen colour.
        SelectCell(index.row(), kColSwatch);
        PickColor(index.row());
        return true;
      }
    }
  }
  return TFENRAForm::eventFilter(watched, e);
}

// ---------------------------------------------------------------------------

bool EditPalette() {
  TFormColor form;
  std::vector<PaletteFileEntry> rows;
  if (TColorPalette* palette = GlobalPalette())
    for (int i = 0; i < palette->GetCount(); ++i)
      rows.push_back({palette->GetColor(i), palette->GetElement(i)->GetName()});
  form.SetRows(rows);
  form.SetFileName(PaletteFileName());
  if (!form.Exec()) return false;
  if (TColorPalette* palette = GlobalPalette()) {
    // The old colours are removed first because AddColor appends; the palette object itself stays
    // the same.
    palette->FreeAll();
    for (const PaletteFileEntry& e : form.Rows()) palette->AddColor(e.color, e.name);
  }
  SetPaletteFileName(form.FileName());
  return true;
}

}  // namespace sulka

#include "moc_formcolor.cpp"
