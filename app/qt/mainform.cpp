#include "app/qt/mainform.h"

#include <exception>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>

#include <QAction>
#include <QAbstractItemView>
#include <QCompleter>
#include <QCoreApplication>
#include <QDialog>
#include <QDockWidget>
#include <QHBoxLayout>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextCursor>
#include <QTime>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QScreen>
#include <QStatusTipEvent>
#include <QTranslator>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QToolTip>
#include <QVBoxLayout>

#include "app/maintool/maintool.h"
#include "app/maintool/project.h"
#include "app/qt/mapview.h"
#include "forestdata/inventory/transfer/parcelarea.h"
#include "core/base/fileio.h"
#include "core/base/numtext.h"
#include "core/base/paths.h"
#include "core/elements/message.h"
#include "core/files/inifile.h"
#include "core/tools/world.h"
#include "forestdata/codelists/tables/transfer.h"
#include "forestdata/codelists/util/fileversion.h"
#include "forestdata/inventory/kev98/datamodule.h"
#include "forestdata/inventory/transfer/dialogs.h"
#include "forestdata/inventory/transfer/lookups.h"
#include "forestdata/inventory/transfer/run.h"
#include "forestdata/inventory/unit/lesnicelek.h"
#include "forestdata/inventory/unit/programfolder.h"
#include "forestmodel/parcels.h"
#include "geometry/features.h"
#include "tables/qt/errorwindow.h"
#include "ui/qt/elidinglabel.h"
#include "ui/qt/qtfilechooser.h"
#include "ui/qt/qtwidgets.h"
#include "tables/table.h"
#include "platform/qt/screenfit.h"
#include "platform/ui.h"

namespace sulka {

namespace {

QString Q(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

constexpr const char* kPlaceSection = "MainForm";
// Where the window stands until the options file says otherwise.
constexpr int kDesignLeft = 120, kDesignTop = 80, kDesignWidth = 1100, kDesignHeight = 720;

const char* const kProjectFilter = "Projekty FENRA (*.FPR)|*.fpr";
const char* const kScriptFilter = "Skripty FENRAu (*.ZOF)|*.zof";
// The script of the XML export button, relative to the program's folder.
const char* const kXmlExportScript = "QAR\\xml\\ZAZ to XML Preparing.zof";
// The script that shows the map window on the open data, building it
// when there is none.
const char* const kMapWindowScript = "$SCRIPT\\Mapa_Okno.zof";
// The model commands: each builds a model of the open project's data by its
// script and shows it in the map window.
const char* const kForestModelScript = "$SCRIPT\\Model_Lesy.zof";
const char* const kParcelModelScript = "$SCRIPT\\Model_Parcely.zof";
const char* const kFellingModelScript = "$SCRIPT\\Model_Tezba.zof";
const char* const kHatchingModelScript = "$SCRIPT\\Model_Srafy.zof";
const char* const kForestTypeModelScript = "$SCRIPT\\Model_Typy.zof";
const char* const kDistrictModelScript = "$SCRIPT\\Model_Reviry.zof";
const char* const kUpperLevelModelScript = "$SCRIPT\\Model_Vyssi.zof";
// The table synchronisations: each opens its form on the model of the data.
const char* const kSyncForestScript = "$SCRIPT\\Model_SynchroLes.zof";
const char* const kForestUnitScript = "$SCRIPT\\Inventar_LesniCelek.zof";
const char* const kSyncParcelsScript = "$SCRIPT\\Model_SynchroParcely.zof";
const char* const kSyncOwnersScript = "$SCRIPT\\Model_SynchroMajitele.zof";
// A forest plan in XML into the forest model, the parcel model, the layers
// and a Kev 98 folder.
const char* const kImportXmlScript = "$SCRIPT\\Model_ImportXML.zof";
// The state forest enterprise's export dialog.
const char* const kExportZudScript = "$SCRIPT\\Export_ZUD.zof";
// The transfer panel: the hint after a failed Qar check and the key of
// "gmr.ini" naming the file of the saved transfer choice.
const char* const kNoQarProject =
    " Pravděpodobně není načten projekt QARu. Otvírá se na liště - Soubor/Otevřít pojekt QARu";
const char* const kChoiceFileKey = "Soubor_Nastaveni_nacteni_z_QARU";

// The script an item of the menu runs; nil for the other items.
const char* ScriptOfItem(const std::string& name) {
  static const std::pair<const char*, const char*> kScripts[] = {
      {"a_MapWindow", kMapWindowScript},
      {"a_ForestModel", kForestModelScript},
      {"a_ParcelModel", kParcelModelScript},
      {"a_FellingModel", kFellingModelScript},
      {"a_HatchingModel", kHatchingModelScript},
      {"a_ForestTypeModel", kForestTypeModelScript},
      {"a_DistrictModel", kDistrictModelScript},
      {"a_UpperLevelModel", kUpperLevelModelScript},
      {"a_SyncForest", kSyncForestScript},
      {"a_ForestUnit", kForestUnitScript},
      {"a_SyncParcels", kSyncParcelsScript},
      {"a_SyncOwners", kSyncOwnersScript},
      {"a_ImportXML", kImportXmlScript},
      {"a_ExportZUD", kExportZudScript},
  };
  for (const auto& [item, script] : kScripts)
    if (name == item) return script;
  return nullptr;
}

bool ScriptExists(const char* relative) {
  std::error_code ec;
  return std::filesystem::is_regular_file(ResolvePath(ExpandPath(relative)), ec);
}

// Nothing may leave a Qt event handler: what fails is shown to the user.
template <class F> void Guarded(F&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    Ui().ShowError(e.what());
  } catch (...) {
    Ui().ShowError("Neznámá chyba");
  }
}

}  // namespace

// The blank at the end parts the version from the project's name that the
// main tool puts after "- ".
std::string MainWindowCaption() {
  // Read once: the program file does not change while it runs.
  static const std::string version = GetProgramVersion();
  return "Sulka verze " + version + " ";
}

TMainForm::TMainForm(const MainWindowSetup& setup, QWidget* parent)
    : TFENRAForm(parent), optionsFile_(setup.optionsFile) {
  setObjectName("MainForm");
  SetTool(setup.tool);
  setWindowTitle(Q(MainWindowCaption()));
  move(kDesignLeft, kDesignTop);
  resize(kDesignWidth, kDesignHeight);
  ReadPlace();
  KeepOnScreen();

  status_ = new ElidingLabel(this);
  status_->setObjectName("StatusText");
  statusBar()->setObjectName("StatusBar");
  statusBar()->addWidget(status_, 1);

  BuildPanel();
  BuildProtocolPane();
  BuildMenu();
  BuildDialogs();

  // Hints on green, as the program has always shown them.
  QPalette hints = QToolTip::palette();
  hints.setColor(QPalette::ToolTipBase, QColor(0, 255, 0));
  QToolTip::setPalette(hints);
  // Every hint of the application shows in the status bar.
  qApp->installEventFilter(this);
}

TMainForm::~TMainForm() {
  qApp->removeEventFilter(this);
  WritePlace();
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::StatusTip:
      // Menu items and tool buttons of every window without a status bar
      // of its own; an empty tip ends the hint. The status bar's own
      // passing message is not used. A script-built window shows its
      // buttons' hints in its own status bar.
      if (auto* w = qobject_cast<QWidget*>(watched); w && w->window() != this && ShowsOwnHints(w->window())) break;
      ShowHint(static_cast<QStatusTipEvent*>(event)->tip());
      return true;
    case QEvent::Show:
      // A window the window system gives back (restored from an icon)
      // stays where the user left it.
      if (auto* w = qobject_cast<QWidget*>(watched); w && w != this && w->isWindow() && !event->spontaneous())
        PlaceWindow(w);
      break;
    case QEvent::Hide:
      // The list of a file name's completions is a window of its own: it
      // goes with the dialog whose name it completed.
      if (auto* w = qobject_cast<QWidget*>(watched); w && w->isWindow() && w->windowType() != Qt::Popup)
        for (QCompleter* c : w->findChildren<QCompleter*>())
          if (c->popup() && c->popup()->isVisible()) c->popup()->hide();
      break;
    case QEvent::Enter:
    case QEvent::Leave:
      // Controls that have only a tool tip hint with it.
      if (auto* w = qobject_cast<QWidget*>(watched); w && w->statusTip().isEmpty() && !w->toolTip().isEmpty())
        ShowHint(event->type() == QEvent::Enter ? w->toolTip() : QString());
      break;
    default: break;
  }
  return QObject::eventFilter(watched, event);
}

void TMainForm::ShowHint(const QString& hint) {
  if (!status_) return;
  status_->setText(hint.isEmpty() ? Q(toolText_) : hint);
}

// ---------------------------------------------------------------------------
// Building

void TMainForm::BuildMenu() {
  enum class Data { None, World, Tool, ObjectModel };
  struct Item {
    const char* menu;
    const char* name;
    const char* caption;
    const char* key;
    MessageCode code;
    Data data;
  };
  // The silent script run and the status bar have handlers of their own.
  static const Item kItems[] = {
      {"&Soubor", "a_OpenProject", "&Otevřít Projekt QARu", "", MessageCode::OpenProject, Data::None},
      {"&Soubor", "a_Exit", "&Konec aplikace", "", MessageCode::Close, Data::None},
      {"&Zobrazení", "a_ZOF", "Editor jazyka ZOF", "Ctrl+E", MessageCode::ScriptDialog, Data::None},
      {"&Zobrazení", "a_WorldModel", "Struktura světa", "Ctrl+W", MessageCode::OpenExplorer, Data::World},
      {"&Zobrazení", "a_ToolModel", "Struktura nástrojů", "Ctrl+T", MessageCode::OpenExplorer, Data::Tool},
      {"&Zobrazení", "a_ObjectModel", "Struktura objektového modelu", "Ctrl+O", MessageCode::OpenExplorer,
       Data::ObjectModel},
      {"&Zobrazení", "a_SilentZof", "ZOF v tichém módu", "Ctrl+X", MessageCode::None, Data::None},
      {"&Zobrazení", "a_MapWindow", "Okno mapy", "Ctrl+M", MessageCode::RunScriptFile, Data::None},
      {"&Zobrazení", "a_StatusBar", "&Stavový řádek", "", MessageCode::None, Data::None},
      {"&Zobrazení", "a_Protocol", "&Protokol", "Ctrl+P", MessageCode::None, Data::None},
      {"&Model", "a_ForestModel", "Lesní model z vrstev", "", MessageCode::RunScriptFile, Data::None},
      {"&Model", "a_UpperLevelModel", "Vyšší jednotky z vrstev", "", MessageCode::RunScriptFile, Data::None},
      {"&Model", "a_FellingModel", "Těžba z vrstev", "", MessageCode::RunScriptFile, Data::None},
      {"&Model", "a_HatchingModel", "Šrafy z vrstev", "", MessageCode::RunScriptFile, Data::None},
      {"&Model", "a_ForestTypeModel", "Lesní typy z vrstev", "", MessageCode::RunScriptFile, Data::None},
      {"&Model", "a_DistrictModel", "Revíry z vrstev", "", MessageCode::RunScriptFile, Data::None},
      {"&Model", "a_ParcelModel", "Model parcel z vrstev", "", MessageCode::RunScriptFile, Data::None},
      {"&Model", "a_SyncForest", "Synchronizace lesa s tabulkou", "", MessageCode::RunScriptFile, Data::None},
      {"&Model", "a_SyncParcels", "Synchronizace parcel s tabulkou", "", MessageCode::RunScriptFile, Data::None},
      {"&Model", "a_SyncOwners", "Synchronizace majitelů s tabulkou", "", MessageCode::RunScriptFile, Data::None},
      {"&Model", "a_ForestUnit", "Otevřít lesní celek (inventář)", "", MessageCode::RunScriptFile, Data::None},
      {"&Model", "a_ImportXML", "Import lesního plánu z XML", "", MessageCode::RunScriptFile, Data::None},
      {"&Model", "a_ExportZUD", "Export pro ZUD", "", MessageCode::RunScriptFile, Data::None},
      {"&Nastavení", "a_Options", "Vlastnosti aplikace", "", MessageCode::ApplicationOptions, Data::None},
  };
  QMenu* menu = nullptr;
  QString menuTitle;
  for (const Item& item : kItems) {
    if (!menu || menuTitle != Q(item.menu)) {
      menuTitle = Q(item.menu);
      menu = menuBar()->addMenu(menuTitle);
      // Items that cannot run yet tell why on their hint.
      menu->setToolTipsVisible(true);
    }
    auto* action = new QAction(Q(item.caption), this);
    action->setObjectName(item.name);
    if (*item.key) action->setShortcut(QKeySequence(item.key));
    menu->addAction(action);
    const std::string name = item.name;
    // The shipped map window, made anew or shown again on the open data;
    // the models built from the project's layers.
    const char* script = ScriptOfItem(name);
    if (script) {
      connect(action, &QAction::triggered, this, [this, script] {
        Guarded([this, script] {
          if (TElement* tool = Tool()) PostText(tool, MessageCode::RunScriptFile, script, tool);
        });
      });
    } else if (name == "a_SilentZof") {
      connect(action, &QAction::triggered, this, [this] { Guarded([this] { RunSilentScript(); }); });
    } else if (name == "a_Protocol") {
      action->setCheckable(true);
      action->setStatusTip(Q("Ukázat nebo skrýt protokol: varování a chyby nástrojů"));
      connect(action, &QAction::toggled, protocolPane_, &QDockWidget::setVisible);
      // Also while the window goes: only the pane, which sends it, is certain then.
      QDockWidget* pane = protocolPane_;
      connect(pane, &QDockWidget::visibilityChanged, action, [pane, action](bool) {
        action->setChecked(!pane->isHidden());
      });
    } else if (name == "a_StatusBar") {
      action->setCheckable(true);
      action->setChecked(true);
      connect(action, &QAction::toggled, this, [this](bool on) { statusBar()->setVisible(on); });
    } else {
      const int32_t code = CodeOf(item.code);
      const Data data = item.data;
      connect(action, &QAction::triggered, this, [this, code, data] {
        Guarded([&] {
          TElement* d = nullptr;
          TWorld* world = World();
          switch (data) {
            case Data::None: break;
            case Data::World: d = world; break;
            case Data::Tool: d = Tool(); break;
            case Data::ObjectModel: d = world ? world->GetObjectModel() : nullptr; break;
          }
          PostToTool(code, d);
        });
      });
    }
  }
}

void TMainForm::BuildPanel() {
  auto* panel = new QWidget(this);
  panel->setObjectName("Panel");
  auto* column = new QVBoxLayout(panel);
  // The procedures between the forest-data editor's projects and the
  // inventory data; the XML export only when its script is there.
  struct Procedure {
    const char* name;
    const char* caption;
    bool available;
  };
  const Procedure kButtons[] = {
      {"ButtonMuj", "Jen zobrazi a uloží FormNact", true},
      {"Button2", "Nacte z qaru do kevu", true},
      {"Button3", "Překryv s LT a vypis můj", true},
      {"Button4", "Překryv s PAR", true},
      {"ButEXPXML", "Export  XML", ScriptExists(kXmlExportScript)},
      {"ButSest", "Sestavy", true},
      {"ButNactOchrPrir", "Načte z qaru do kevu ochranu přírody", true},
      {"Button5", "Překryv s USES", true},
  };
  for (const Procedure& p : kButtons) {
    auto* button = new QPushButton(Q(p.caption), panel);
    button->setObjectName(p.name);
    button->setEnabled(p.available);
    column->addWidget(button);
  }
  ShowTransferErrors = [this](Table& table) { ShowErrorWindow(table, this); };
  connect(Button("ButtonMuj"), &QPushButton::clicked, this, [this] {
    Guarded([this] {
      memo1_->clear();
      bool confirmed = false;
      ChooseTransfer(confirmed);
    });
  });
  connect(Button("Button2"), &QPushButton::clicked, this, [this] { RunProcedure([this] { TransferToKev(); }); });
  connect(Button("Button3"), &QPushButton::clicked, this, [this] {
    RunProcedure([this] {
      memo1_->clear();
      MakeOverlay(Overlay::ForestType);
    });
  });
  connect(Button("Button4"), &QPushButton::clicked, this, [this] {
    RunProcedure([this] {
      memo1_->clear();
      MakeOverlay(Overlay::Parcels);
    });
  });
  connect(Button("Button5"), &QPushButton::clicked, this, [this] {
    RunProcedure([this] {
      memo1_->clear();
      MakeProtectionOverlay(kOchrPrirUSESNazev);
      FinishOverlay(Overlay::ForestType);
    });
  });
  connect(Button("ButSest"), &QPushButton::clicked, this, [this] { RunProcedure([this] { ParcelAreaReports(); }); });
  connect(Button("ButNactOchrPrir"), &QPushButton::clicked, this,
          [this] { RunProcedure([this] { TransferProtectionToKev(); }); });
  connect(Button("ButEXPXML"), &QPushButton::clicked, this, [this] {
    Guarded([this] {
      memo1_->clear();
      if (TElement* tool = Tool()) PostText(tool, MessageCode::RunScriptFile, kXmlExportScript, tool);
    });
  });

  edit1_ = new QLineEdit(panel);
  edit1_->setObjectName("Edit1");
  column->addWidget(edit1_);
  gauge1_ = new QProgressBar(panel);
  gauge1_->setObjectName("Gauge1");
  gauge1_->setRange(0, 100);
  gauge1_->setValue(0);
  column->addWidget(gauge1_);
  memo1_ = new QPlainTextEdit(panel);
  memo1_->setObjectName("Memo1");
  memo1_->setReadOnly(true);
  column->addWidget(memo1_, 1);

  mapView_ = new TMapView(this);
  auto* splitter = new QSplitter(Qt::Horizontal, this);
  splitter->addWidget(panel);
  splitter->addWidget(mapView_);
  splitter->setStretchFactor(0, 0);
  splitter->setStretchFactor(1, 1);
  splitter->setSizes({260, kDesignWidth - 260});
  setCentralWidget(splitter);
}

void TMainForm::BuildProtocolPane() {
  protocolPane_ = new QDockWidget(Q("Protokol"), this);
  protocolPane_->setObjectName("ProtocolPane");
  protocolPane_->setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
                             QDockWidget::DockWidgetFloatable);
  auto* inside = new QWidget(protocolPane_);
  auto* column = new QVBoxLayout(inside);
  column->setContentsMargins(2, 2, 2, 2);
  auto* row = new QHBoxLayout();
  auto* clear = new QPushButton(Q("Vymazat"), inside);
  clear->setObjectName("ProtocolClear");
  clear->setStatusTip(Q("Vymazat řádky protokolu"));
  auto* save = new QPushButton(Q("Uložit do souboru…"), inside);
  save->setObjectName("ProtocolSave");
  save->setStatusTip(Q("Uložit řádky protokolu do textového souboru"));
  row->addWidget(clear);
  row->addWidget(save);
  row->addStretch(1);
  column->addLayout(row);
  protocolText_ = new QPlainTextEdit(inside);
  protocolText_->setObjectName("ProtocolText");
  protocolText_->setReadOnly(true);
  protocolText_->setLineWrapMode(QPlainTextEdit::NoWrap);
  // A long run's lines: the oldest go first.
  protocolText_->setMaximumBlockCount(20000);
  column->addWidget(protocolText_, 1);
  protocolPane_->setWidget(inside);
  addDockWidget(Qt::BottomDockWidgetArea, protocolPane_);
  protocolPane_->hide();
  connect(clear, &QPushButton::clicked, protocolText_, &QPlainTextEdit::clear);
  connect(save, &QPushButton::clicked, this, [this] { Guarded([this] { SaveProtocol(); }); });
}

void TMainForm::AddProtocolLine(std::string_view line) {
  if (!protocolText_) return;
  const QString time = QTime::currentTime().toString("HH:mm:ss");
  // A text of several lines keeps them, the later ones under the first's text.
  const QStringList lines = Q(line).split(QRegularExpression("\r\n|\r|\n"));
  for (qsizetype i = 0; i < lines.size(); ++i)
    protocolText_->appendPlainText((i == 0 ? time : QString(time.size(), ' ')) + "  " + lines[i]);
  // Following the end of a long line would scroll the pane sideways, past
  // the time and the start of every line: the pane follows the start of
  // the last line.
  QTextCursor last = protocolText_->textCursor();
  last.movePosition(QTextCursor::End);
  last.movePosition(QTextCursor::StartOfBlock);
  protocolText_->setTextCursor(last);
  protocolText_->horizontalScrollBar()->setValue(0);
  if (protocolPane_->isHidden()) protocolPane_->show();
}

bool TMainForm::SaveProtocol() {
  std::string folder = scriptFolder_;
  if (TWorld* world = World())
    if (auto* main = world->GetMainTool() ? world->GetMainTool()->As<TMainTool>() : nullptr)
      if (TFENRALHCProject* project = main->GetProject()) folder = project->DataDirectory;
  const std::string file = Run(*saveProtocol_, folder);
  if (file.empty()) return false;
  try {
    ReplaceFileContents(file, protocolText_->toPlainText().toStdString() + "\n");
  } catch (const std::exception& e) {
    Ui().ShowError("Protokol se nepodařilo uložit do souboru " + file + ": " + e.what());
    return false;
  }
  SetStatusText("Protokol uložen do souboru " + file);
  return true;
}

void TMainForm::BuildDialogs() {
  openDialog_ = new QFileDialog(this);
  openDialog_->setObjectName("OpenDialog");
  openDialog_->setAcceptMode(QFileDialog::AcceptOpen);
  openDialog_->setFileMode(QFileDialog::ExistingFile);
  openDialog_->setNameFilters(NameFilters(kProjectFilter));

  saveDialog_ = new QFileDialog(this);
  saveDialog_->setObjectName("SaveDialog");
  saveDialog_->setAcceptMode(QFileDialog::AcceptSave);
  saveDialog_->setFileMode(QFileDialog::AnyFile);
  saveDialog_->setNameFilters(NameFilters(kProjectFilter));
  saveDialog_->setDefaultSuffix("FPR");
  // Asking before an existing project is overwritten is the dialog's default.
  saveDialog_->setOption(QFileDialog::DontConfirmOverwrite, false);

  saveProtocol_ = new QFileDialog(this);
  saveProtocol_->setObjectName("SaveProtocol");
  saveProtocol_->setWindowTitle(Q("Uložení protokolu do souboru"));
  saveProtocol_->setAcceptMode(QFileDialog::AcceptSave);
  saveProtocol_->setFileMode(QFileDialog::AnyFile);
  saveProtocol_->setNameFilters(NameFilters("textový soubor (*.TXT)|*.txt"));
  saveProtocol_->setDefaultSuffix("txt");
  saveProtocol_->selectFile(Q("Protokol.txt"));

  openZOF_ = new QFileDialog(this);
  openZOF_->setObjectName("OpenZOF");
  openZOF_->setWindowTitle(Q("Vyberte skript pro Spuštění"));
  openZOF_->setAcceptMode(QFileDialog::AcceptOpen);
  openZOF_->setFileMode(QFileDialog::ExistingFile);
  openZOF_->setNameFilters(NameFilters(kScriptFilter));
}

// ---------------------------------------------------------------------------
// The window's place

void TMainForm::ReadPlace() {
  if (optionsFile_.empty()) return;
  try {
    IniFile ini(optionsFile_);
    const auto read = [&](const char* key, int def) {
      std::string text;
      int32_t value = 0;
      if (ini.ReadValue(kPlaceSection, key, text) && TryStrToInt(text, value)) return value;
      return def;
    };
    move(read("Left", x()), read("Top", y()));
    resize(read("Width", width()), read("Height", height()));
  } catch (...) {
    // A damaged options file leaves the window where it was designed.
  }
}

void TMainForm::KeepOnScreen() {
  // A place kept from a larger screen, or a design bigger than this one,
  // would leave the menu or the status bar off the screen.
  const QScreen* screen = QGuiApplication::screenAt(geometry().center());
  if (!screen) screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect room = screen->availableGeometry();
  // Room for the frame the window manager adds around the window.
  constexpr int kFrame = 8, kTitle = 30;
  const int w = std::min(width(), room.width() - 2 * kFrame);
  const int h = std::min(height(), room.height() - kTitle - 2 * kFrame);
  resize(std::max(w, 200), std::max(h, 150));
  const int left = std::clamp(x(), room.left(), std::max(room.left(), room.right() - width() - 2 * kFrame));
  const int top = std::clamp(y(), room.top(), std::max(room.top(), room.bottom() - height() - kTitle - kFrame));
  move(left, top);
}

void TMainForm::PlaceWindow(QWidget* w) {
  // Menus, tool tips and other pop-ups place themselves.
  const Qt::WindowType type = w->windowType();
  if (type != Qt::Window && type != Qt::Dialog && type != Qt::Tool) return;
  // Every window and dialog whole on the screen, shrunk where it can be,
  // off the main window's menu unless it is modal, a map window beside the
  // column of procedures.
  PlaceOnScreen(w);
}

void TMainForm::WritePlace() {
  if (optionsFile_.empty()) return;
  try {
    IniFile ini(optionsFile_);
    ini.WriteString(kPlaceSection, "Left", IntToStr(x()));
    ini.WriteString(kPlaceSection, "Top", IntToStr(y()));
    ini.WriteString(kPlaceSection, "Width", IntToStr(width()));
    ini.WriteString(kPlaceSection, "Height", IntToStr(height()));
    ini.Save();
  } catch (...) {
    // The place is a convenience: a file that cannot be written keeps the old one.
  }
}

// ---------------------------------------------------------------------------
// The main tool's side

std::string TMainForm::Caption() const { return windowTitle().toStdString(); }

void TMainForm::SetCaption(std::string_view caption) { setWindowTitle(Q(caption)); }

std::string TMainForm::StatusText() const { return status_->text().toStdString(); }

void TMainForm::SetStatusText(std::string_view text) {
  toolText_ = std::string(text);
  status_->setText(Q(text));
  // The whole text under the mouse; one wider than the bar is cut there,
  // so the protocol keeps it whole.
  status_->setToolTip(Q(text));
  if (!text.empty() && isVisible() && status_->fontMetrics().horizontalAdvance(Q(text)) > status_->width())
    AddProtocolLine(text);
}

std::string TMainForm::Run(QFileDialog& dialog, std::string_view folder) {
  if (!folder.empty()) dialog.setDirectory(Q(folder));
  NestedMessageRun nested;
  const bool chosen = RunFileDialog ? RunFileDialog(dialog) : dialog.exec() == QDialog::Accepted;
  if (!chosen) return {};
  const QStringList files = dialog.selectedFiles();
  return files.isEmpty() ? std::string() : files.first().toStdString();
}

std::string TMainForm::ChooseProjectFile(std::string_view initialFolder, std::string_view filter) {
  if (!filter.empty()) openDialog_->setNameFilters(NameFilters(filter));
  return Run(*openDialog_, initialFolder);
}

void TMainForm::Terminate() {
  SetCanClose(true);
  // Not quit(): that would ask every window to close first.
  QCoreApplication::exit(0);
}

std::string TMainForm::ChooseProjectToSave(std::string_view folder, std::string_view fileName) {
  saveDialog_->selectFile(Q(fileName));
  return Run(*saveDialog_, folder);
}

void TMainForm::ShowMap(TElement* input) { mapView_->SetInput(input); }

QAction* TMainForm::Action(std::string_view name) const {
  return findChild<QAction*>(Q(name), Qt::FindDirectChildrenOnly);
}

QPushButton* TMainForm::Button(std::string_view name) const { return findChild<QPushButton*>(Q(name)); }

void TMainForm::PostToTool(int32_t code, TElement* data) {
  if (TElement* tool = Tool()) PostMessageTo(tool, code, tool, data);
}

void TMainForm::RunSilentScript() {
  const std::string file = Run(*openZOF_, scriptFolder_);
  if (file.empty()) return;
  if (TElement* tool = Tool()) PostText(tool, MessageCode::RunScriptFile, file, tool);
}

// ---------------------------------------------------------------------------
// The transfer panel

void TMainForm::Log(std::string_view line) { memo1_->appendPlainText(Q(line)); }

std::string TMainForm::PanelText() const { return memo1_->toPlainText().toStdString(); }

TransferLog TMainForm::PanelLog() {
  TransferLog log;
  log.Protocol = [this](std::string_view line) { Log(line); };
  log.Status = [this](std::string_view text) { edit1_->setText(Q(text)); };
  log.Progress = [this](int done, int total) {
    gauge1_->setRange(0, std::max(1, total));
    gauge1_->setValue(std::clamp(done, 0, std::max(1, total)));
    // Painted now: the run holds the event loop until it ends.
    gauge1_->repaint();
  };
  return log;
}

void TMainForm::RunProcedure(const std::function<void()>& procedure) {
  // The bar starts empty: it shows this procedure's progress.
  gauge1_->setValue(gauge1_->minimum());
  Guarded([&] {
    try {
      procedure();
    } catch (const EKevSourceClosed& e) {
      // The user ended it (a folder choice given up): no box, the log says
      // where the procedure stopped.
      Log(std::string(" ! Ukončeno: ") + e.what());
      edit1_->clear();
    }
  });
}

bool TMainForm::QarProjectLoaded() {
  std::string text;
  if (ModelHasOddeleni(TransferObjectModel(), text)) return true;
  Log(text + kNoQarProject);
  return false;
}

TLesniCelek* TMainForm::NewForestUnit() {
  // The unit of the last procedure is done with: its tables and records go.
  if (TLesniCelek* last = unit_.get()) last->Free();
  auto* unit = new TLesniCelek();
  unit_ = unit;
  unit->StatusControl = [this](std::string_view text) { edit1_->setText(Q(text)); };
  World()->GetObjectModel()->SetNextElement(unit);
  return unit;
}

std::unique_ptr<TFSPPolNactQAR> TMainForm::ChooseTransfer(bool& confirmed) {
  const std::string gmrPath = InventoryProgramFolder() + "gmr.ini";
  const std::string file = IniFile(gmrPath).ReadString("DATABASE", kChoiceFileKey, InventoryProgramFolder() + "NactQAR.NCL");
  LoadPozadovaneNacteni(file);
  // The boxes are ticked from the set as the dialog is made.
  auto dialog = std::make_unique<TFSPPolNactQAR>();
  confirmed = AskTransferChoice(*dialog);
  SavePozadovaneNacteni(file);
  IniFile gmr(gmrPath);
  gmr.WriteString("DATABASE", kChoiceFileKey, file);
  gmr.Save();
  return dialog;
}

bool TMainForm::RunScriptNow(std::string_view relative) {
  TElement* tool = Tool();
  auto* main = tool ? tool->As<TMainTool>() : nullptr;
  if (!main) return false;
  main->ExecuteScript(std::string(relative));
  return true;
}

void TMainForm::MakeOverlay(std::string_view startScript, std::string_view container, std::string_view closingLine,
                            const std::function<std::string(TOverlayGeometryElement&)>& line) {
  Log(" - Tvorba překryvu ");
  RunScriptNow(startScript);
  TEntity* model = World()->GetObjectModel();
  TElement* found = model ? model->FindElementByName(container) : nullptr;
  TEntity* pieces = found ? found->AsEntity() : nullptr;
  if (!pieces) {
    // No closing line then: the log would say both that the overlay was
    // not made and that it is done.
    Log(" ! Překryv nebyl vytvořen !");
    return;
  }
  const int count = pieces->GetCount();
  gauge1_->setRange(0, std::max(0, count - 1));
  for (int i = 0; i < count; ++i) {
    gauge1_->setValue(i);
    auto* piece = pieces->GetElement(i) ? pieces->GetElement(i)->As<TOverlayGeometryElement>() : nullptr;
    if (piece && piece->GetIsFull()) Log(line(*piece));
  }
  Log(closingLine);
}

namespace {

// The first source element's number, letter and name.
std::string FirstSource(TOverlayGeometryElement& piece) {
  TElement* a1 = piece.GetA1();
  return a1->GetPropertyText("Oddeleni") + " " + a1->GetPropertyText("Dilec") + " " + a1->GetName();
}

}  // namespace

void TMainForm::MakeOverlay(Overlay overlay) {
  if (overlay == Overlay::ForestType) {
    MakeOverlay("QAR\\SULKA\\Prekryv_DET_TYP_Start.zof", "OVERLAY", " prekryv hotov ", [](TOverlayGeometryElement& p) {
      return FirstSource(p) + " LT: " + p.GetA2()->GetPropertyText("LT");
    });
    return;
  }
  MakeOverlay("QAR\\SULKA\\Prekryv_DET_PAR_Start.zof", "OVERLAYPAR", " prekryv hotov ", [](TOverlayGeometryElement& p) {
    TElement* part = p.GetA2();
    Tgis_Parcela* parcel = nullptr;
    for (int i = 0; i < part->GetOwnersCount() && !parcel; ++i)
      if (TElement* o = part->GetOwner(i)) parcel = o->As<Tgis_Parcela>();
    std::string text = FirstSource(p) + " PAROE.A2: " + part->GetName();
    if (parcel) text += " PAR: " + parcel->GetName() + " Kultura: " + std::to_string(parcel->Kultura);
    return text;
  });
}

void TMainForm::MakeProtectionOverlay(int32_t kind) {
  static const std::pair<int32_t, const char*> kScripts[] = {
      {kOchrPrirEVL, "QAR\\SULKA\\Prekryv_DET_EVL_Start.zof"},
      {kOchrPrirPO, "QAR\\SULKA\\Prekryv_DET_PtaciOblasti_Start.zof"},
      {kOchrPrirCHKO, "QAR\\SULKA\\Prekryv_DET_CHKO_Start.zof"},
      {kOchrPrirUSESNazev, "QAR\\SULKA\\Prekryv_DET_USES_Start.zof"},
      {kOchrPrirUSESKod, "QAR\\SULKA\\Prekryv_DET_USES_Start_KOD_UPK.zof"},
      {kOchrPrirUSESZvlSt, "QAR\\SULKA\\Prekryv_DET_USES_Start_KOD_UPK.zof"},
      {kOchrPrirZCHU, "QAR\\SULKA\\Prekryv_DET_ZCHU_Start.zof"},
  };
  for (const auto& [k, script] : kScripts)
    if (k == kind)
      MakeOverlay(script, "OVERLAY", " prekryv ochr hotov ", [](TOverlayGeometryElement& p) {
        return FirstSource(p) + " LT: " + p.GetPropertyText("A2_N_KOD");
      });
}

void TMainForm::FinishOverlay(Overlay overlay) {
  Log(" - Ukončování ... ");
  RunScriptNow(overlay == Overlay::ForestType ? "QAR\\SULKA\\Prekryv_DET_TYP_Finish.zof"
                                              : "QAR\\SULKA\\Prekryv_DET_PAR_Finish.zof");
  Log(" - KONEC");
}

void TMainForm::TransferToKev() {
  memo1_->clear();
  if (!QarProjectLoaded()) return;
  TLesniCelek* unit = NewForestUnit();
  bool confirmed = false;
  // Kept until the transfer ends: it reads the dialog's level and edit.
  std::unique_ptr<TFSPPolNactQAR> dialog = ChooseTransfer(confirmed);
  if (!confirmed) return;
  const TPozadovaneNacteni& set = PozadovaneNacteni();
  // Nothing ticked, nothing to transfer: no folder is asked for, no error
  // table is written and nothing says it was done.
  if (set.Empty()) {
    Log(" ! Ukončeno: Nebylo vybráno nic k načtení.");
    edit1_->clear();
    return;
  }
  bool forestType = false;
  for (int item = int(SPozadovaneNacteniZQaru::LTdoLTPsk); item <= int(SPozadovaneNacteniZQaru::DalsiLTdoPSK_TEXT); ++item)
    forestType = forestType || set.Contains(SPozadovaneNacteniZQaru(item));
  const bool parcels = set.Contains(SPozadovaneNacteniZQaru::KULTURAdoDRUH_POZJP) ||
                       set.Contains(SPozadovaneNacteniZQaru::KULTURAdoDRUH_POZOST);
  if (forestType) MakeOverlay(Overlay::ForestType);
  if (parcels) MakeOverlay(Overlay::Parcels);
  TransferChoices choices;
  choices.OrgUroven = dialog->CmbOrgUrText();
  choices.DruhProperty = dialog->Ed1Text();
  Owned<TOznaceniPorSkupinyHlaskaChybyMN> errors = TransferQarToKev(*unit, PanelLog(), choices);
  Table table;
  table.SetDatabaseName(TransferredDataFolder() + "/chyby");
  table.SetTableName("kev_Qar.DBF");
  errors->SaveToTable(table);
  if (forestType) FinishOverlay(Overlay::ForestType);
  if (parcels) FinishOverlay(Overlay::Parcels);
  edit1_->setText("Export proveden");
  if (ShowTransferErrors) ShowTransferErrors(table);
}

void TMainForm::ParcelAreaReports() {
  memo1_->clear();
  if (!QarProjectLoaded()) return;
  TLesniCelek* unit = NewForestUnit();
  MakeOverlay(Overlay::Parcels);
  provedVypoctySulka(*unit, [this](std::string_view text) { edit1_->setText(Q(text)); });
  FinishOverlay(Overlay::Parcels);
  const std::vector<std::string> files = ExportPlochovkaToExcel();
  // The workbooks are written: the source's tables are not held open, so
  // that a unit opened next can open its own.
  CloseUnitSource(*unit);
  for (const std::string& file : files) Log(" Sestava uložena do " + file);
  if (files.empty()) {
    Log(" ! Žádná sestava nebyla uložena.");
  } else {
    const std::string folder = std::filesystem::path(files.front()).parent_path().string();
    edit1_->setText(Q("Sestavy uloženy v adresáři " + folder));
  }
}

void TMainForm::TransferProtectionToKev() {
  memo1_->clear();
  if (!QarProjectLoaded()) return;
  TLesniCelek* unit = NewForestUnit();
  const int32_t kind = AskNatureProtectionKind();
  if (kind == kOchrPrirNic) return;
  MakeProtectionOverlay(kind);
  TransferOchrPrirToKev(*unit, kind, PanelLog());
}

namespace {
// The program's dialogs have always said "Storno" where Qt's Czech says
// "Zrušit"; Qt's buttons say it the program's way.
class TProgramButtonTexts : public QTranslator {
 public:
  using QTranslator::QTranslator;
  QString translate(const char*, const char* source, const char*, int) const override {
    if (source && (std::strcmp(source, "Cancel") == 0 || std::strcmp(source, "&Cancel") == 0))
      return QStringLiteral("Storno");
    return {};
  }
  bool isEmpty() const override { return false; }
};
}  // namespace

bool LoadQtCzechTranslations() {
  // Qt's own dialogs and buttons (Ano, Ne, Storno, Otevřít, Tisk) speak
  // the program's language whatever the system's locale is.
  static QTranslator* translator = nullptr;
  if (translator) return true;
  auto* t = new QTranslator(QCoreApplication::instance());
  if (!t->load(QLocale(QLocale::Czech, QLocale::CzechRepublic), "qtbase", "_",
               QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete t;
    return false;
  }
  QCoreApplication::installTranslator(t);
  // Installed last, asked first.
  QCoreApplication::installTranslator(new TProgramButtonTexts(QCoreApplication::instance()));
  translator = t;
  return true;
}

ServiceSet QtMainWindowServices() {
  return ServiceSet().With<MainWindowService>([](const MainWindowSetup& setup) -> std::unique_ptr<IMainWindow> {
    auto form = std::make_unique<TMainForm>(setup);
    // The main tool's quit sequence decides whether the window closes.
    form->SetCanClose(false);
    form->show();
    return form;
  });
}

}  // namespace sulka

#include "moc_mainform.cpp"
