/*
 * A text window that takes program output line by line in colour, and also opens, edits, searches
 * and saves text and RTF files. Output gathers in pending_, and each write redraws the document's
 * last block from it until WriteLn closes the line and opens a new block. Writing and editing set
 * modified_, which loading and a successful save clear; it decides whether opening another file or
 * closing the window first asks about saving. The window also holds a device through which Abort
 * reaches the running interprets, and which closing the window frees.
 */
#include "render/qt/stdtxtform.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolBar>

#include "core/base/codepage.h"
#include "core/base/fileio.h"
#include "core/base/paths.h"
#include "core/base/text.h"
#include "platform/questions.h"
#include "platform/ui.h"
#include "render/drawing/interpret.h"
#include "render/drawing/interpretscript.h"
#include "render/qt/rtf.h"
#include "render/drawing/universal.h"

namespace sulka {

namespace {

const char* const kAskSave = "Obsah souboru byl změněn ... uložit?";

// The lowest byte is red and the third is blue, so 0xFF8000 becomes red 0, green 128, blue 255.
QColor ToQColor(TColor c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

QString QText(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

bool IsTxt(const std::string& path) {
  // The length test comes first because size() - 4 would wrap around for a shorter name and substr
  // would throw.
  return path.size() >= 4 && SameTextAscii(std::string_view(path).substr(path.size() - 4), ".TXT");
}

QString CodePageName(int answer) {
  switch (answer) {
    case kDetectedKamenicky:
      return "Kameníci";
    case kDetectedPlain:
      return "IBM";
    case kDetectedSeveral:
      return "několik";
    case kDetectedCp852:
      return "Latin 2";
    case kDetectedWin1250:
      return "Windows";
    default:
      return "unknown";
  }
}

}  // namespace

TStdtxtForm::TStdtxtForm(QWidget* parent) : TFENRAForm(parent) {
  // The window deletes itself once a close is accepted, so a plain pointer to it must not be used
  // after that.
  setAttribute(Qt::WA_DeleteOnClose);
  editor_ = new QTextEdit(this);
  editor_->setAcceptRichText(true);
  editor_->setLineWrapMode(QTextEdit::NoWrap);
  editor_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  editor_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setCentralWidget(editor_);

  QToolBar* bar = addToolBar("Nástroje");
  const auto action = [&](const char* caption, const char* hint, auto slot) {
    QAction* a = bar->addAction(QString::fromUtf8(caption));
    a->setToolTip(QString::fromUtf8(hint));
    a->setStatusTip(QString::fromUtf8(hint));
    connect(a, &QAction::triggered, this, slot);
    return a;
  };
  action("Otevřít", "Otevření souboru", [this] { OpenWithDialog(); });
  action("Uložit", "Uložení do souboru", [this] { SaveWithDialog(); });
  action("Najít text", "Vyhledání textu", [this] {
    bool ok = false;
    const QString t = QInputDialog::getText(this, "Najít text", "Text:", QLineEdit::Normal, findText_, &ok);
    if (ok && !t.isEmpty()) {
      findText_ = t;
      FindNext(t);
    }
  });
  action("Změna písma", "Nastavení písma", [this] {
    bool ok = false;
    const QFont f = QFontDialog::getFont(&ok, editor_->font(), this);
    if (ok) editor_->setFont(f);
  });
  action("Přerušit", "Přerušit výpis", [this] { Abort(); });
  action("Zavřít", "Zavření formuláře", [this] { close(); });

  codeBar_ = addToolBar("Kódování");
  wrap_ = new QCheckBox("Zalamovat řádky", this);
  codeBar_->addWidget(wrap_);
  connect(wrap_, &QCheckBox::toggled, this, [this](bool on) { SetWordWrap(on); });
  cpAnswer_ = new QLineEdit(this);
  cpAnswer_->setReadOnly(true);
  cpButton_ = new QPushButton("CP", this);
  selectionOnly_ = new QCheckBox("výběr", this);
  czechButton_ = new QPushButton("česky", this);
  // Widgets in a tool bar are shown and hidden through the actions that addWidget returns, not
  // through the widgets themselves, which is why the actions are kept. The button's handler takes
  // its own copy of the list, as this one ends with the constructor.
  QList<QAction*> hidden;
  hidden << codeBar_->addWidget(cpAnswer_) << codeBar_->addWidget(cpButton_) << codeBar_->addWidget(selectionOnly_)
         << codeBar_->addWidget(czechButton_);
  for (QAction* a : hidden) a->setVisible(false);
  connect(cpButton_, &QPushButton::clicked, this, [this] { DetectCodePage(); });
  connect(czechButton_, &QPushButton::clicked, this, [this] { ConvertSelectionToCzech(); });
  // The last button of the tool bar shows the code-page controls.
  QAction* more = bar->addAction("»");
  more->setToolTip("Kódové stránky");
  connect(more, &QAction::triggered, this, [hidden] {
    for (QAction* a : hidden) a->setVisible(true);
  });

  status_ = new QLabel(this);
  statusBar()->addWidget(status_, 1);
  connect(editor_, &QTextEdit::cursorPositionChanged, this, [this] { UpdateStatus(); });
  // Typing and program output both arrive here. LoadFile blocks the editor's signals, so filling
  // in a file does not count as a change.
  connect(editor_, &QTextEdit::textChanged, this, [this] {
    if (!editor_->signalsBlocked()) modified_ = true;
  });
  UpdateStatus();
}

// ---------------------------------------------------------------------------
// Output

void TStdtxtForm::ReplaceLastLine() {
  // Selects the whole last block and puts pending_ in its place. The line is therefore redrawn in
  // full, in one colour, and anything else standing in that block is replaced.
  QTextCursor c(editor_->document());
  c.movePosition(QTextCursor::End);
  c.movePosition(QTextCursor::StartOfBlock, QTextCursor::KeepAnchor);
  QTextCharFormat f;
  f.setForeground(ToQColor(color_));
  c.insertText(pending_, f);
}

void TStdtxtForm::Write(std::string_view text) {
  // The piece is added to the unfinished line: Write("ab") and then Write("cd") show "ab" first
  // and "abcd" after, still in one block.
  pending_ += QText(text);
  ReplaceLastLine();
  modified_ = true;
}

void TStdtxtForm::WriteLn(std::string_view text) {
  Write(text);
  // With the line finished, pending_ must be empty before the next Write, or that one would repeat
  // this line in the new block.
  pending_.clear();
  QTextCursor c(editor_->document());
  c.movePosition(QTextCursor::End);
  QTextCharFormat f;
  f.setForeground(ToQColor(color_));
  c.insertBlock(QTextBlockFormat(), f);
  // The space only holds the place in the new block; the next Write selects the block and replaces
  // it.
  c.insertText(" ", f);
  editor_->setTextCursor(c);
  editor_->ensureCursorVisible();
}

void TStdtxtForm::ClearText() {
  editor_->clear();
  // Without this the next Write would bring the cleared unfinished line back.
  pending_.clear();
}

void TStdtxtForm::SetFontColor(TColor color) {
  if (color == color_) return;
  color_ = color;
  // The line being built takes the new colour too.
  QTextCursor c(editor_->document());
  c.movePosition(QTextCursor::End);
  c.movePosition(QTextCursor::StartOfBlock, QTextCursor::KeepAnchor);
  QTextCharFormat f;
  f.setForeground(ToQColor(color_));
  // Merging sets only the foreground and leaves the other character attributes of the line alone.
  // The editor's own text colour is set as well, for text typed at its cursor.
  c.mergeCharFormat(f);
  editor_->setTextColor(ToQColor(color_));
}

// ---------------------------------------------------------------------------
// Files

bool TStdtxtForm::LoadFile(const std::string& path) {
  std::string bytes;
  // The file is read before the editor is touched, so a failed read leaves the shown text and
  // modified_ as they were.
  if (!ReadFileBytes(ResolvePath(path), bytes)) {
    Ui().ShowError("Nelze otevřít soubor " + path);
    return false;
  }
  editor_->blockSignals(true);
  // A .txt file is shown as plain text even if it starts like RTF; for other names the first bytes
  // decide, rfind from position 0 being a test of the beginning only.
  if (IsTxt(path) || bytes.rfind("{\\rtf", 0) != 0)
    editor_->setPlainText(QText(Cp1250ToUtf8(bytes)).replace("\r\n", "\n"));
  else
    RtfToDocument(bytes, *editor_->document());
  editor_->blockSignals(false);
  // The unfinished line belonged to the replaced text. The status is refreshed by hand because the
  // cursor signal that normally does it was blocked.
  pending_.clear();
  modified_ = false;
  UpdateStatus();
  return true;
}

bool TStdtxtForm::SaveFile(const std::string& path) {
  // The name alone picks the format: .txt gives code page 1250 with CR LF line ends, losing
  // colours and styles, and every other name gives RTF.
  const std::string bytes = IsTxt(path) ? Utf8ToCp1250(editor_->toPlainText().replace("\n", "\r\n").toStdString())
                                        : DocumentToRtf(*editor_->document());
  try {
    ReplaceFileContents(ResolvePath(path), bytes);
  } catch (const std::exception& e) {
    Ui().ShowError(e.what());
    return false;
  }
  // Reached only after the write succeeded; after an error modified_ stays as it was, so changes
  // are still asked about later.
  modified_ = false;
  return true;
}

bool TStdtxtForm::OpenWithDialog() {
  // The question has to come before loading, because LoadFile replaces the text and clears
  // modified_.
  if (modified_ && AskYesNo(kAskSave)) SaveWithDialog();
  const QString name = QFileDialog::getOpenFileName(this, QString(), lastFolder_, "Text, RTF (*.txt *.rtf)");
  if (name.isEmpty()) return false;
  lastFolder_ = QFileInfo(name).absolutePath();
  return LoadFile(name.toStdString());
}

bool TStdtxtForm::SaveWithDialog() {
  QFileDialog dialog(this, "Uložení protokolu do souboru", lastFolder_);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setNameFilters({"textový soubor (*.TXT *.txt)", "RTF soubor (*.rtf *.RTF)"});
  dialog.setDefaultSuffix("TXT");
  // The suffix follows the chosen filter because SaveFile picks the format by it: "log" typed
  // under the RTF filter becomes "log.RTF" and is saved as RTF.
  connect(&dialog, &QFileDialog::filterSelected, &dialog,
          [&dialog](const QString& filter) { dialog.setDefaultSuffix(filter.startsWith("textový") ? "TXT" : "RTF"); });
  NestedMessageRun nested;
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  const QString name = dialog.selectedFiles().front();
  lastFolder_ = QFileInfo(name).absolutePath();
  return SaveFile(name.toStdString());
}

// ---------------------------------------------------------------------------
// Find, wrap, code pages

bool TStdtxtForm::FindNext(const QString& what) {
  const QString text = editor_->toPlainText();
  // The search goes forward from beyond the cursor and does not wrap round to the start. With the
  // cursor at the very end, the start lies past the text and counts as not found.
  const int from = editor_->textCursor().position() + 1;
  const qsizetype at = from > text.size() ? -1 : text.indexOf(what, from, Qt::CaseInsensitive);
  if (at < 0) {
    Ui().ShowMessage("Text " + what.toStdString() + " Nenalezen !");
    return false;
  }
  QTextCursor c(editor_->document());
  // An index in the plain text serves as a document position, since a paragraph end takes one
  // character in both. The cursor is left at the end of the match, so the next search goes on
  // behind it.
  c.setPosition(static_cast<int>(at));
  c.setPosition(static_cast<int>(at + what.size()), QTextCursor::KeepAnchor);
  editor_->setTextCursor(c);
  editor_->ensureCursorVisible();
  editor_->setFocus();
  return true;
}

void TStdtxtForm::SetWordWrap(bool on) {
  editor_->setLineWrapMode(on ? QTextEdit::WidgetWidth : QTextEdit::NoWrap);
  // Keeps the box in step when called from code. Checking it calls this method once more through
  // toggled, and the comparison ends the round there.
  if (wrap_->isChecked() != on) wrap_->setChecked(on);
}

void TStdtxtForm::SetSelectionOnly(bool on) { selectionOnly_->setChecked(on); }

QString TStdtxtForm::DetectedCodePage() const { return cpAnswer_->text(); }

void TStdtxtForm::DetectCodePage() {
  const QString text = selectionOnly_->isChecked() ? editor_->textCursor().selectedText() : editor_->toPlainText();
  // The letters were read as code page 1250: their bytes are the file's.
  const std::string bytes = Utf8ToCp1250(text.toStdString());
  cpAnswer_->setText(CodePageName(DetectCzechCodePage(bytes)));
}

void TStdtxtForm::ConvertSelectionToCzech() {
  QTextCursor c = editor_->textCursor();
  if (!c.hasSelection()) return;
  // The text was decoded as code page 1250, so encoding it the same way gives back the file's
  // bytes, which can then be converted properly. Byte 0xA1, shown as "ˇ", is "í" in code page 852
  // and becomes 0xED, the "í" of 1250.
  const std::string bytes = Utf8ToCp1250(c.selectedText().toStdString());
  const int answer = DetectCzechCodePage(bytes);
  // Only text recognised as code page 852 is converted; when several pages fit, IsCp852Text
  // decides. Otherwise the selection stays untouched.
  if (answer != kDetectedCp852 && !(answer == kDetectedSeveral && IsCp852Text(bytes))) return;
  c.insertText(QText(Cp1250ToUtf8(Cp852ToWin1250(bytes))));
}

// Looks among the device's owners for the universal interpret and the interpret, and sets the
// break flag on each one found, without waiting for the work to end. The notice is written only
// when an interpret was found; without a device nothing happens.
void TStdtxtForm::Abort() {
  try {
    TElement* device = device_.get();
    if (!device) return;
    TElement* universal = device->FindOwnerByClass(TUniversalInterpret::StaticClass());
    TElement* interpret = device->FindOwnerByClass(TInterpret::StaticClass());
    if (auto* u = universal ? universal->As<TUniversalInterpret>() : nullptr) u->SetBreakWork(true);
    if (auto* i = interpret ? interpret->As<TInterpret>() : nullptr) {
      i->SetBreakWork(true);
      WriteLn("***** Přerušeno uživatelem !!!!!! *****");
      WriteLn("  ");
    }
  } catch (...) {
    // Nothing throws across a window's event; a break that cannot be asked
    // for leaves the work running, as if the key was not pressed.
  }
}

QString TStdtxtForm::StatusText() const {
  const QTextCursor c = editor_->textCursor();
  const int line = c.blockNumber();
  const int column = c.positionInBlock();
  // The document counts its final paragraph end too, so an empty one has length 0 only after the
  // subtraction. Line and column start at 0: in "ab", "cd" on two lines, with the cursor after
  // "c", the result is "1/1 - 4/5".
  const int length = editor_->document()->characterCount() - 1;
  return QString("%1/%2 - %3/%4").arg(line).arg(column).arg(c.position()).arg(length);
}

void TStdtxtForm::UpdateStatus() {
  if (status_) status_->setText(StatusText());
}

void TStdtxtForm::AskToSaveChanges() {
  if (modified_ && AskYesNo(kAskSave)) SaveWithDialog();
}

void TStdtxtForm::closeEvent(QCloseEvent* e) {
  try {
    // Waiting messages are handled first, so busy_ is read after whatever they changed. While it
    // is set the close is refused, and the text and device stay as they are.
    MessagePump().ProcessMessages();
    if (busy_) {
      e->ignore();
      return;
    }
    AskToSaveChanges();
    closed_ = true;
    if (TElement* device = device_.get()) {
      // The device is let go before it is freed, so code that Free runs and that comes back to
      // this window, such as Abort, finds no device instead of a half-destroyed one.
      device_ = nullptr;
      try {
        device->Free();
      } catch (...) {
        // The window closes all the same; the device is no longer shown.
      }
    }
  } catch (...) {
    // Nothing throws across a window's event; the window closes regardless.
  }
  TFENRAForm::closeEvent(e);
}

}  // namespace sulka

#include "moc_stdtxtform.cpp"
