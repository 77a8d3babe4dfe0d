#pragma once
// What the journeys through the program's real windows share: the program's
// folder laid out in a temporary copy of data/ (the stroke fonts beside the
// program), the program started on the sample project as the README's first
// command starts it, the map window and its buttons, the boxes nobody
// answers, and screenshots when SULKA_SAVE_IMAGES names a folder. A
// MapJourney adds the hand on the map window: the mouse and keys on its
// picture, its bars and buttons, the project's data layers, and the project
// saved and opened again.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPoint>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include "app/maintool/maintool.h"
#include "app/maintool/project.h"
#include "app/qt/mainform.h"
#include "app/qt/mapview.h"
#include "app/qt/program.h"
#include "core/base/paths.h"
#include "core/files/inifile.h"
#include "core/elements/message.h"
#include "core/elements/messagecodes.h"
#include "core/tools/world.h"
#include "forestdata/inventory/kev98/datamodule.h"
#include "kevflags_fixture.h"
#include "geometry/coordinate.h"
#include "geometry/projection.h"
#include "geometry/qt/qtprintspooler.h"
#include "platform/qt/qtservices.h"
#include "platform/ui.h"
#include "render/drawing/colorpalette.h"
#include "render/drawing/device.h"
#include "render/drawing/strokefont.h"
#include "shell/graphicform.h"
#include "shell/toolgroup.h"
#include "support/qt/filedialogstart.h"
#include "support/qt/rununtil.h"
#include "ui/qt/qtwidgets.h"
#include "ui/widgets.h"

namespace sulka::testing {

inline const std::filesystem::path& JourneyData() {
  static const std::filesystem::path data = std::filesystem::path(SULKA_SOURCE_DIR) / "data";
  return data;
}

// A polygon shapefile of one square with its index, as another GIS would
// hand it over; with a .prj beside it when one is given.
inline void WriteSquareShapefile(const std::filesystem::path& shp, double x, double y, double side,
                                 const std::string& prj = "") {
  auto little = [](std::string& s, int32_t v) { s.append(reinterpret_cast<const char*>(&v), 4); };
  auto big = [](std::string& s, int32_t v) {
    for (int i = 3; i >= 0; --i) s.push_back(static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xFF));
  };
  auto real = [](std::string& s, double d) { s.append(reinterpret_cast<const char*>(&d), 8); };
  std::string c;
  little(c, 5);
  for (double v : {x, y, x + side, y + side}) real(c, v);
  little(c, 1);
  little(c, 5);
  little(c, 0);
  for (auto [px, py] : {std::pair{x, y}, {x, y + side}, {x + side, y + side}, {x + side, y}, {x, y}}) {
    real(c, px);
    real(c, py);
  }
  auto header = [&](int32_t words) {
    std::string h;
    big(h, 9994);
    for (int i = 0; i < 5; ++i) big(h, 0);
    big(h, words);
    little(h, 1000);
    little(h, 5);
    for (double v : {x, y, x + side, y + side, 0.0, 0.0, 0.0, 0.0}) real(h, v);
    return h;
  };
  std::string record;
  big(record, 1);
  big(record, static_cast<int32_t>(c.size() / 2));
  record += c;
  std::ofstream(shp, std::ios::binary) << header(static_cast<int32_t>((100 + record.size()) / 2)) << record;
  std::string index;
  big(index, 50);
  big(index, static_cast<int32_t>(c.size() / 2));
  std::filesystem::path other = shp;
  std::ofstream(other.replace_extension(".shx"), std::ios::binary) << header(54) << index;
  if (!prj.empty()) std::ofstream(other.replace_extension(".prj"), std::ios::binary) << prj;
}

// Runs the action once a modal window that the test accepts is up.
inline void WhenModal(std::function<bool(QWidget*)> action) {
  auto* poll = new QTimer();
  QObject::connect(poll, &QTimer::timeout, poll, [poll, action] {
    if (QWidget* modal = QApplication::activeModalWidget(); modal && action(modal)) {
      poll->stop();
      poll->deleteLater();
    }
  });
  poll->start(20);
}

class ProgramJourney : public ::testing::Test {
 protected:
  // name: the temporary folder's and the screenshots' prefix.
  explicit ProgramJourney(std::string name) : name_(std::move(name)) {}

  void SetUp() override {
    namespace fs = std::filesystem;
    savedData_ = DataFolder();
    savedService_ = ServiceDirectory();
    base_ = fs::temp_directory_path() / ("sulka-" + name_ + "-" + std::to_string(::getpid()));
    fs::remove_all(base_);
    fs::copy(JourneyData(), base_, fs::copy_options::recursive);
    for (const auto& font : fs::directory_iterator(JourneyData() / "fonts"))
      if (font.is_regular_file()) fs::copy_file(font.path(), base_ / font.path().filename());
    SetDataFolder(base_.string());
    // The user's remembered bars stay in the test's folder.
    SetWindowsDir((base_ / "nastaveni").string());
    // The program's pump; its boxes are recorded, since nobody answers them.
    Services().Install(ServiceSet().With<UiService>(&ui_).With(QtServices()));
  }
  void TearDown() override {
    Stop();
    ResetProgramServices();
    Services().Set<UiService>(&services_.ui);
    SetProgramArguments({});
    SetDataFolder(savedData_);
    SetWindowsDir("");
    SetServiceDirectory(savedService_);
    if (GlobalPalette()) GlobalPalette()->Free();
    SetPdfPrinterFile("");
    std::filesystem::remove_all(base_);
  }

  // The program started on the sample project, its picture drawn and its
  // map window open. In its own folder the options name the folder for the
  // text styles and symbol lists from the start, as beside the installed
  // program: the map window's first view is measured with them.
  TMainTool* Start(bool ownFolder = false) {
    std::vector<std::string> arguments{(base_ / "samples/VRANOV.FPR").string(), (base_ / "Start.Zof").string()};
    if (ownFolder) {
      const std::filesystem::path options = base_ / "sulka.INI";
      IniFile ini(options.string());
      ini.WriteString("Options", "ServiceDirectory", base_.string());
      ini.Save();
      arguments.push_back(options.string());
    }
    SetProgramArguments(arguments);
    auto* tool = new TMainTool();
    if (!World() || World()->GetMainTool() != tool) return nullptr;
    tool->DoIt();
    form_ = dynamic_cast<TMainForm*>(tool->MainWindow());
    if (!form_) return nullptr;
    form_->resize(1000, 700);
    // The journeys measure the map window as designed, 800 pixels wide from
    // the screen's left edge: on the tests' small screen it would open
    // narrower, beside the main window's column (the screen-fit journey
    // looks at that), unless the column is out of sight as it opens.
    QWidget* column = designedMap_ ? form_->findChild<QWidget*>("Panel") : nullptr;
    if (column) column->hide();
    RunUntil([&] { return !form_->MapView()->Picture().isNull() && MapWindow(); });
    if (column) column->show();
    return tool;
  }
  void Stop() {
    if (TWorld* w = World()) w->Free();
    QApplication::processEvents();
    form_ = nullptr;
  }
  static TGraphicForm* MapWindow() {
    TElement* e = World() ? World()->FindElementByName("MAPA") : nullptr;
    return e ? e->As<TGraphicForm>() : nullptr;
  }
  // A tool button of the map window by its bar and caption.
  static QAbstractButton* Button(TGraphicForm* w, const char* group, const std::string& caption) {
    auto* tools = w->FindTool(group) ? w->FindTool(group)->As<TExtendedToolGroup>() : nullptr;
    for (int i = 0; tools && i < tools->ButtonCount(); ++i)
      if (tools->Button(i)->Caption() == caption) return qobject_cast<QAbstractButton*>(WidgetOf(tools->Button(i)));
    return nullptr;
  }
  void Shot(QWidget* window, const std::string& name) const {
    if (const char* dir = std::getenv("SULKA_SAVE_IMAGES"))
      window->grab().save(QString::fromStdString(std::string(dir) + "/" + name_ + "_" + name + ".png"));
  }
  std::string Boxes() const {
    std::string all;
    for (const std::string& t : ui_.Texts()) all += t + "\n";
    return all;
  }

  // The program's dialogs are pointed into the test's folder.
  FileDialogStartKept dialogStart_;
  ScopedQtServices services_;
  HeadlessUi ui_;
  std::filesystem::path base_;
  TMainForm* form_ = nullptr;
  // Whether Start() gives the map window its designed place.
  bool designedMap_ = true;

 private:
  std::string name_;
  std::string savedData_;
  std::string savedService_;
  KevFlagsKept kevFlags_;
};

// The sample's map window worked by hand: Qt's events sent to its picture,
// each followed by the program's quiet.
class MapJourney : public ProgramJourney {
 protected:
  explicit MapJourney(std::string name) : ProgramJourney(name), prefix_(std::move(name)) {}

  static TGraphicForm* Map() { return MapWindow(); }
  // Quiet rounds of the program without a drawing: the posted work of an
  // event, and the redraw it asked for, are over.
  static void Settle() {
    int quiet = 0;
    RunUntil([&] {
      quiet = Map() && Map()->GetBusy() ? 0 : quiet + 1;
      return quiet > 25;
    });
  }
  static QWidget* Image() { return WidgetOf(Map()->Image()); }
  // The project's data and a layer of it by name.
  static TEntity* Data() { return World()->GetObjectModel()->FindElementByName("DATA")->AsEntity(); }
  static TEntity* DataLayer(std::string_view name) {
    TElement* e = Data()->FindElementByName(name);
    return e ? e->AsEntity() : nullptr;
  }

  static void Mouse(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held,
                    Qt::KeyboardModifiers keys = Qt::NoModifier) {
    QMouseEvent e(type, QPointF(at), QPointF(Image()->mapToGlobal(at)), button, held, keys);
    QApplication::sendEvent(Image(), &e);
    QApplication::processEvents();
  }
  static void Click(QPoint at, Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers keys = Qt::NoModifier) {
    Mouse(QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton, keys);
    Mouse(QEvent::MouseButtonPress, at, button, button, keys);
    Mouse(QEvent::MouseButtonRelease, at, button, Qt::NoButton, keys);
    Settle();
  }
  static void Click(QPoint at, Qt::KeyboardModifiers keys) { Click(at, Qt::LeftButton, keys); }
  // The left button pressed at from, moved in four steps and let go at to;
  // the mouse comes from wherever it was.
  static void Band(QPoint from, QPoint to, Qt::KeyboardModifiers keys = Qt::NoModifier) {
    Mouse(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton, keys);
    for (int step = 1; step <= 4; ++step)
      Mouse(QEvent::MouseMove, from + (to - from) * step / 4, Qt::NoButton, Qt::LeftButton, keys);
    Mouse(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton, keys);
    Settle();
  }
  // The same after the mouse has come to rest at from.
  static void Drag(QPoint from, QPoint to, Qt::KeyboardModifiers keys = Qt::NoModifier) {
    Mouse(QEvent::MouseMove, from, Qt::NoButton, Qt::NoButton, keys);
    Band(from, to, keys);
  }
  static void Key(Qt::Key key, Qt::KeyboardModifiers keys = Qt::NoModifier) {
    QTest::keyClick(Image(), key, keys);
    Settle();
  }
  // The model point of a pixel of the picture.
  static TPointRec ModelAt(QPoint at) {
    TPointRec p{};
    Map()->GetDevice()->GetProjection()->PageToModelPoint(at.x(), at.y(), p.X, p.Y);
    return p;
  }

  // The pixel of the picture showing a model point.
  static QPoint PixelAt(double x, double y) {
    const TPagePoint page = Map()->GetDevice()->GetProjection()->ModelToPagePoint(x, y);
    return {static_cast<int>(std::lround(page.X)), static_cast<int>(std::lround(page.Y))};
  }

  // The map's picture once the program is quiet; saved as well when
  // SULKA_SAVE_IMAGES names a folder.
  QImage Shot(const std::string& name) const {
    Settle();
    QImage picture = Image()->grab().toImage();
    if (const char* dir = std::getenv("SULKA_SAVE_IMAGES"))
      picture.save(QString::fromStdString(std::string(dir) + "/" + prefix_ + "_" + name + ".png"));
    return picture;
  }
  using ProgramJourney::Shot;

  // The bar of the map window by its item in the view menu, shown; with its
  // caption checked when one is given.
  void ShowBar(const std::string& item, const char* caption = nullptr) const {
    ASSERT_NE(Map(), nullptr);
    IControl* bar = Map()->GetForm()->FindControl(item);
    ASSERT_NE(bar, nullptr) << item << "\n" << Boxes();
    if (caption) {
      EXPECT_EQ(bar->Caption(), caption);
    }
    if (!bar->Checked()) bar->Click();
  }
  // A button of the map window's bar clicked; null when there is none.
  // A bar the window keeps hidden is first shown through its item in the
  // view menu, as the user would.
  static QAbstractButton* Press(const char* group, const std::string& caption) {
    QAbstractButton* button = Button(Map(), group, caption);
    if (!button) return nullptr;
    if (IControl* item = Map()->GetForm()->FindControl(std::string("bar_") + group); item && !item->Checked()) {
      item->Click();
      Settle();
    }
    QTest::mouseClick(button, Qt::LeftButton);
    Settle();
    return button;
  }
  // An item of the map window's menu bar chosen, as the user chooses it
  // (the bars stay as they are); false when the menu holds no such item.
  static bool Choose(const std::string& menu, const std::string& caption) {
    auto* window = qobject_cast<QMainWindow*>(WidgetOf(Map()->GetForm()));
    QMenu* found = nullptr;
    for (QAction* a : window ? window->menuBar()->actions() : QList<QAction*>())
      if (a->menu() && a->text().toStdString() == menu) found = a->menu();
    QAction* item = found ? FindItem(found, caption) : nullptr;
    if (!item) return false;
    item->trigger();
    Settle();
    return true;
  }
  static QAction* FindItem(QMenu* menu, const std::string& caption) {
    for (QAction* a : menu->actions()) {
      if (a->text().toStdString() == caption) return a;
      if (QAction* inner = a->menu() ? FindItem(a->menu(), caption) : nullptr) return inner;
    }
    return nullptr;
  }
  template <class Tool>
  static Tool* ActiveTool() {
    return Map() && Map()->GetActiveTool() ? Map()->GetActiveTool()->As<Tool>() : nullptr;
  }

  // The text styles and symbol lists are read from the service folder, the
  // program's own; here that is the copy of data/, as beside the installed
  // program. The map is drawn again with them.
  void UseProgramFolder() {
    SetServiceDirectory(base_.string());
    programFolder_ = true;
    if (Map()) PostMessageTo(Map(), MessageCode::Redraw, Map(), nullptr);
    Settle();
  }
  // The program started on the sample in its own folder.
  TMainTool* Open() {
    TMainTool* program = Start(true);
    UseProgramFolder();
    return program;
  }
  // "Uložit" on the bar "Projekt", and once the project is saved the
  // program stopped and started again on it, in its own folder when the
  // journey used it.
  void SaveAndReopen(TMainTool*& program) {
    QAbstractButton* save = Button(Map(), "Projekt", "Uložit");
    ASSERT_NE(save, nullptr);
    QTest::mouseClick(save, Qt::LeftButton);
    ASSERT_TRUE(RunUntil([&] { return !program->GetProject()->GetModified(); })) << Boxes();
    Stop();
    program = programFolder_ ? Open() : Start();
    ASSERT_NE(program, nullptr);
  }

 private:
  std::string prefix_;
  bool programFolder_ = false;
};

}  // namespace sulka::testing
