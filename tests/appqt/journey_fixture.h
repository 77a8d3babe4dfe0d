#pragma once
// What the journeys through the program's real windows share: the program's
// folder laid out in a temporary copy of data/ (the stroke fonts beside the
// program), the program started on the sample project as the README's first
// command starts it, the map window and its buttons, the boxes nobody
// answers, and screenshots when SULKA_SAVE_IMAGES names a folder.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QTimer>
#include <QWidget>

#include "app/maintool/maintool.h"
#include "app/qt/mainform.h"
#include "app/qt/mapview.h"
#include "app/qt/program.h"
#include "core/base/paths.h"
#include "core/tools/world.h"
#include "forestdata/inventory/kev98/datamodule.h"
#include "geometry/qt/qtprintspooler.h"
#include "platform/qt/qtservices.h"
#include "platform/ui.h"
#include "render/drawing/colorpalette.h"
#include "render/drawing/strokefont.h"
#include "shell/graphicform.h"
#include "shell/toolgroup.h"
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

// The Kev module's process-wide flags as a test found them, put back when it
// ends: a unit a test opens raises them for the rest of the program's run,
// and the next test's program starts afresh.
class KevFlagsKept {
 public:
  KevFlagsKept() = default;
  KevFlagsKept(const KevFlagsKept&) = delete;
  KevFlagsKept& operator=(const KevFlagsKept&) = delete;
  ~KevFlagsKept() {
    TOvr98::RezimZdroje = sourceMode_;
    TOvr98::AdresarDatZnam = folderKnown_;
    TOvr98::TlacitkoNovyAdresar = newFolderButton_;
  }

 private:
  bool sourceMode_ = TOvr98::RezimZdroje;
  bool folderKnown_ = TOvr98::AdresarDatZnam;
  bool newFolderButton_ = TOvr98::TlacitkoNovyAdresar;
};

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
    // The program's pump; its boxes are recorded, since nobody answers them.
    Services().Install(ServiceSet().With<UiService>(&ui_).With(QtServices()));
  }
  void TearDown() override {
    Stop();
    ResetProgramServices();
    Services().Set<UiService>(&services_.ui);
    SetProgramArguments({});
    SetDataFolder(savedData_);
    SetServiceDirectory(savedService_);
    if (GlobalPalette()) GlobalPalette()->Free();
    SetPdfPrinterFile("");
    std::filesystem::remove_all(base_);
  }

  // The program started on the sample project, its picture drawn and its
  // map window open.
  TMainTool* Start() {
    SetProgramArguments({(base_ / "samples/VRANOV.FPR").string(), (base_ / "Start.Zof").string()});
    auto* tool = new TMainTool();
    if (!World() || World()->GetMainTool() != tool) return nullptr;
    tool->DoIt();
    form_ = dynamic_cast<TMainForm*>(tool->MainWindow());
    if (!form_) return nullptr;
    form_->resize(1000, 700);
    RunUntil([&] { return !form_->MapView()->Picture().isNull() && MapWindow(); });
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

  ScopedQtServices services_;
  HeadlessUi ui_;
  std::filesystem::path base_;
  TMainForm* form_ = nullptr;

 private:
  std::string name_;
  std::string savedData_;
  std::string savedService_;
  KevFlagsKept kevFlags_;
};

}  // namespace sulka::testing
