// The sample map window under Qt's offscreen platform: built by the
// window script of data/ over the sample block, driven by real widget
// events (wheel, mouse, keys), its buttons' scripts, and its picture.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QAbstractButton>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

#include "core/commands/commandline.h"
#include "core/elements/sysreg.h"
#include "core/elements/valueelements.h"
#include "core/elements/classbuilder.h"
#include "core/elements/owned.h"
#include "editing/annotation/annotationeditor.h"
#include "editing/annotation/simpletexteditor.h"
#include "editing/editors/areaeditors.h"
#include "editing/editors/hatcheditor.h"
#include "editing/editors/linedialog.h"
#include "editing/editors/measuretools.h"
#include "editing/editors/mergemarkdialog.h"
#include "editing/editors/mergemarks.h"
#include "editing/editors/noframeeditor.h"
#include "editing/editors/borderzip.h"
#include "editing/editors/nodeeditor.h"
#include "editing/editors/paralleleditor.h"
#include "editing/editors/mavelpointdialog.h"
#include "editing/editors/pointeditor.h"
#include "editing/editors/polyeditor.h"
#include "editing/editors/rastermanipulator.h"
#include "editing/registration.h"
#include "render/drawing/blockinterprets.h"
#include "render/drawing/cadastralsheetinterpret.h"
#include "script/scripttools.h"
#include "exchange/block/blockreader.h"
#include "forestmodel/registration.h"
#include "forestmodel/tools/forestlines.h"
#include "forestui/registration.h"
#include "geometry/canvas.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"
#include "geometry/projection.h"
#include "geometry/qt/qtcanvas.h"
#include "geometry/rectentity.h"
#include "render/drawing/device.h"
#include "render/drawing/standardscript.h"
#include "script/registration.h"
#include "shell/actions.h"
#include "shell/frameselection.h"
#include "shell/graphicform.h"
#include "shell/taskform.h"
#include "shell/mapspaces.h"
#include "shell/measuremonitor.h"
#include "shell/monitors.h"
#include "shell/toolgroup.h"
#include "shell_fixture.h"
#include "digitising/tabletmanager.h"
#include "exchange/serial/serialport.h"
#include "exchange/serial/tablet.h"
#include "ui/qt/qtwidgets.h"

namespace sulka::testing {

class TInputSpy : public TTool {
  SULKA_CLASS(TInputSpy, TTool)
 public:
  TInputSpy() = default;
  void HandleMessage(TFenraMessage*& msg, bool& handled) override {
    if (msg->Message >= 66 && msg->Message <= 75) seen.push_back(msg->Message);
    handled = false;
  }
  std::vector<int32_t> seen;
};
SULKA_DEFINE_CLASS(TInputSpy, "ShellTests") {}

namespace {

const std::string kDataFolder = std::string(SULKA_SOURCE_DIR) + "/data/";

class MapWindowQtTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    // The script library (the window script asks conditions), then the
    // standard script, in the program's order.
    RegisterScriptClasses();
    RegisterStandardScriptModule();
    // The window's forest selector and selection tool, registered last by the program.
    RegisterForestModelClasses();
    RegisterFrameSelectionModule();
    // The dialogs behind the window's "Atributy" and "Těžba" buttons, after them.
    RegisterForestUiClasses();
    // The selectors, editors and dialogs of the bar "Editace", registered
    // after them, and the store tool of its shape editor.
    RegisterEditingClasses();
    RegisterLineDialogModule();
    RegisterAreaEditorModule();
    RegisterPolyEditorModule();
    RegisterNoFrameEditorModule();
    RegisterParallelEditorModule();
    RegisterScriptToolModule();
    // The bar "Měření" and the measure monitor of the bottom bar.
    RegisterMeasureMonitorModule();
    RegisterMeasureToolsModule();
    // The point editor of the bar and the interpret it draws its point with.
    RegisterBlockInterpretClasses();
    RegisterMavelPointDialogModule();
    RegisterPointEditorModule();
    // The hatched-area editor of the bar and the tool gathering its frames.
    RegisterForestLinesModule();
    RegisterSRFEditorModule();
    // The label editor of the bar "Popisy" and its dialog.
    RegisterAnnotationEditorModule();
    // The node editor of the bar.
    RegisterNodeEditorModule();
    // The simple text editor of the bar "Popisy".
    RegisterSimpleTextEditorModule();
    // The merge-mark and half-mark editors of the bar and the dialog.
    RegisterMergeMarksModule();
    RegisterMergeMarkDialogModule();
    // The raster manipulator of the bar "Rastry" and its dialog.
    RegisterRasterManipulatorModule();
    // The border zipper of the bar "Editace".
    RegisterBorderZipModule();
    // The sheet grids and the bar's sheet-grid overlay tool.
    RegisterCadastralSheetsModule();
    RegisterMapSpacesModule();
    // The tablet manager of the bar "Digitalizace", with its port and tablet.
    RegisterSerialPortModule();
    RegisterTabletModule();
    RegisterTabletManagerModule();
    RegisterTaskFormModule();
    Services().Install(ServiceSet().With(QtWidgetServices()).With(QtBitmapServices()));
    // The sample block as the project's data.
    Owned<TRectEntity> data(new TRectEntity());
    data->SetName("DATA");
    Owned<TMaveLBlokReader> reader(new TMaveLBlokReader());
    reader->SetBlockName(kDataFolder + "samples/VRANOV.BLK");
    for (TElement* layer : {static_cast<TElement*>(reader->ReadAreas()), static_cast<TElement*>(reader->ReadLines()),
                            static_cast<TElement*>(reader->ReadPoints()),
                            static_cast<TElement*>(reader->ReadTexts())})
      if (layer) data->SetNextElement(layer);
    data->ExtendByChildren();
    world->GetObjectModel()->SetNextElement(data.release());
  }
  void TearDown() override {
    DeliverAll();
    ShellTest::TearDown();
    QApplication::processEvents();
  }
  void DeliverAll() {
    for (int i = 0; i < 6; ++i) {
      QApplication::processEvents();
      Deliver();
    }
  }
  bool RunScript(const std::string& file) {
    Owned<TCommandLine> line(new TCommandLine());
    line->SetFileName(kDataFolder + file);
    line->DoIt();
    DeliverAll();
    for (const std::string& t : services.ui.Texts()) ADD_FAILURE() << t;
    return line->Error == 0;
  }
  TGraphicForm* Window() {
    TElement* e = world->FindElementByName("MAPA");
    return e ? e->As<TGraphicForm>() : nullptr;
  }
};

TEST_F(MapWindowQtTest, TheWindowScriptBuildsTheSampleMapWindow) {
  ASSERT_TRUE(RunScript("OknoMapy.zof"));
  TGraphicForm* w = Window();
  ASSERT_NE(w, nullptr);
  IForm* form = w->GetForm();
  ASSERT_NE(form, nullptr);
  EXPECT_TRUE(form->Visible());
  EXPECT_EQ(form->Caption(), "Mapa");
  auto* view = w->FindTool("Zobrazeni")->As<TExtendedToolGroup>();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->ButtonCount(), 10);  // three zooms, back and forward, a divider and four pans
  EXPECT_EQ(view->Button(6)->Caption(), "Vlevo");
  EXPECT_EQ(view->Button(1)->Caption(), "Zvětšit");
  view->SetFindActionName("");
  EXPECT_EQ(view->GetActualScript(), "Mapa_Cela.zof");
  ASSERT_NE(w->GetMonitors(), nullptr);
  EXPECT_NE(w->GetInput(), nullptr);
  EXPECT_NE(w->GetInterpretScript(), nullptr);
  // The stand group selection: the forest selector among the window's frame
  // selectors, and the tool that names it.
  ASSERT_NE(w->GetFrameSelectors(), nullptr);
  TTool* forest = w->GetFrameSelectors()->FindTool("LESY");
  ASSERT_NE(forest, nullptr);
  EXPECT_EQ(forest->ClassType().Name, "TForestModelSelector");
  EXPECT_EQ(forest->GetPropertyText("FrameClassName"), "Tgis_PorostniSkupina");
  auto* browse = w->FindTool("Prohlizeni")->As<TExtendedToolGroup>();
  ASSERT_NE(browse, nullptr);
  TTool* pick = browse->FindTool("Vyber");
  ASSERT_NE(pick, nullptr);
  EXPECT_EQ(pick->GetPropertyText("FrameName"), "LESY");

  // Its picture, as the user sees it.
  const std::string png = (std::filesystem::temp_directory_path() / "sulka_mapwindow.png").string();
  ASSERT_TRUE(form->GrabToFile(png));
  QImage img(QString::fromStdString(png));
  ASSERT_FALSE(img.isNull());
  // As wide as the script asks, where the screen has room for it with its
  // frame (the offscreen screen is only 800 wide).
  QWidget* window = WidgetOf(form);
  ASSERT_NE(window, nullptr);
  const int frame = window->frameGeometry().width() - window->width();
  EXPECT_EQ(img.width(), std::min(800, window->screen()->availableGeometry().width() - frame));
  // The map is drawn: the middle of the picture is not all one colour.
  int colours = 0;
  const QRgb first = img.pixel(img.width() / 2, img.height() / 2);
  for (int y = img.height() / 4; y < img.height() * 3 / 4; y += 3)
    for (int x = img.width() / 4; x < img.width() * 3 / 4; x += 3)
      if (img.pixel(x, y) != first) ++colours;
  EXPECT_GT(colours, 50);

  // The highlight of one compartment's area comes and goes.
  TElement* data = world->GetObjectModel()->FindElementByName("DATA");
  TElement* area = data->AsEntity()->GetElement(0)->AsEntity()->GetElement(1);
  w->SetElementForPattern(area);
  const std::string highlighted = (std::filesystem::temp_directory_path() / "sulka_mapwindow_highlight.png").string();
  ASSERT_TRUE(form->GrabToFile(highlighted));
  EXPECT_NE(QImage(QString::fromStdString(highlighted)), img);
  w->SetElementForPattern(area);
  ASSERT_TRUE(form->GrabToFile(highlighted + ".off.png"));
  EXPECT_EQ(QImage(QString::fromStdString(highlighted + ".off.png")), img);
}

TEST_F(MapWindowQtTest, RealEventsZoomAndReachTheTool) {
  ASSERT_TRUE(RunScript("OknoMapy.zof"));
  TGraphicForm* w = Window();
  ASSERT_NE(w, nullptr);
  QWidget* image = WidgetOf(w->Image());
  ASSERT_NE(image, nullptr);
  // A wheel the image does not take goes up to its window (a sent event,
  // unlike the user's, is not passed up by Qt: it is sent there).
  QWidget* form = WidgetOf(w->GetForm());
  ASSERT_GT(w->GetScale(), 0);

  struct Row {
    const char* name;
    std::function<void()> send;
    double factor;
  };
  const QPointF at(100, 100);
  const std::vector<Row> rows = {
      {"wheel towards the user", [&] {
         QWheelEvent e(at, image->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                       Qt::NoScrollPhase, false);
         QApplication::sendEvent(form, &e);
       }, 1.5},
      {"wheel away from the user", [&] {
         QWheelEvent e(at, image->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                       Qt::NoScrollPhase, false);
         QApplication::sendEvent(form, &e);
       }, 0.75},
      {"F6", [&] {
         QKeyEvent e(QEvent::KeyPress, Qt::Key_F6, Qt::NoModifier);
         QApplication::sendEvent(form, &e);
       }, 2},
      {"the zoom button's script", [&] { RunScript("Mapa_Zvetsit.zof"); }, 1 / 1.5},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const double before = w->GetScale();
    r.send();
    DeliverAll();
    EXPECT_NEAR(w->GetScale(), before * r.factor, before * 1e-9);
  }

  // A click on the image reaches the window's tool as mouse down and up.
  QMouseEvent down(QEvent::MouseButtonPress, at, image->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                   Qt::NoModifier);
  QMouseEvent up(QEvent::MouseButtonRelease, at, image->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                 Qt::NoModifier);
  auto* spy = new TInputSpy();
  w->GetMonitors()->AddTool(spy);
  QApplication::sendEvent(image, &down);
  QApplication::sendEvent(image, &up);
  DeliverAll();
  EXPECT_EQ(spy->seen, (std::vector<int32_t>{67, 68}));
}

}  // namespace
}  // namespace sulka::testing

namespace sulka::testing {
namespace {

TEST_F(MapWindowQtTest, RealToolButtonsKeepTheActiveToolDown) {
  ASSERT_TRUE(RunScript("OknoMapy.zof"));
  TGraphicForm* w = Window();
  ASSERT_NE(w, nullptr);
  w->SetNewGroupName("Nastroje");
  auto* group = w->FindTool("Nastroje")->As<TExtendedToolGroup>();
  ASSERT_NE(group, nullptr);
  group->SetShowCaptions(true);
  auto* editor = new TInterfaceTool();
  editor->SetName("Editor");
  group->AddTool(editor);
  group->SetNewToolAction("");
  group->SetActualTool(editor);
  group->SetActualCaption("Editor");
  group->SetActualHint("Úprava linií");
  auto* command = new TTool();
  command->SetName("Prikaz");
  group->AddTool(command);
  group->SetNewToolAction("");
  group->SetActualTool(command);
  group->SetActualCaption("Příkaz");
  auto* editorButton = qobject_cast<QAbstractButton*>(WidgetOf(group->Button(0)));
  auto* commandButton = qobject_cast<QAbstractButton*>(WidgetOf(group->Button(1)));
  ASSERT_NE(editorButton, nullptr);
  ASSERT_NE(commandButton, nullptr);

  struct Row {
    const char* name;
    QAbstractButton* click;
    bool editorDown;
    bool commandDown;
  };
  const Row rows[] = {
      {"the editor", editorButton, true, false},
      {"the editor again", editorButton, true, false},
      {"a command", commandButton, true, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    r.click->click();
    DeliverAll();
    EXPECT_EQ(w->GetActiveTool(), editor);
    EXPECT_EQ(editorButton->isChecked(), r.editorDown);
    EXPECT_EQ(commandButton->isChecked(), r.commandDown);
  }
  EXPECT_EQ(w->GetText(), "Úprava linií");
  const std::string png = (std::filesystem::temp_directory_path() / "sulka_mapwindow_tools.png").string();
  EXPECT_TRUE(w->GetForm()->GrabToFile(png));
}

}  // namespace
}  // namespace sulka::testing

namespace sulka::testing {
namespace {

// The viewer tools and monitors of the sample map window, driven by Qt's
// own test events: the zoom tool's rubber band, the pan tool's drag, the
// coordinates under the pointer, a typed scale, and the cursors shown.
TEST_F(MapWindowQtTest, ViewerToolsAndMonitorsUnderRealDrags) {
  // The shipped cursors, as the program registers and loads them.
  std::ifstream sysreg(kDataFolder + "SysReg.Zof");
  for (std::string line; std::getline(sysreg, line);) {
    if (line.rfind("WORLD.SystemRegister.Cursors", 0) != 0) continue;  // the cursor lines are plain ASCII
    Owned<TCommandLine> run(new TCommandLine());
    run->Line = line;
    run->DoIt();
  }
  TStringListElement* cursors = world->GetSystemRegister()->GetCursors();
  ASSERT_GE(cursors->GetCount(), 5);
  for (int i = 0; i < cursors->GetCount(); ++i) {
    std::string file = cursors->GetValue(i);
    std::replace(file.begin(), file.end(), '\\', '/');
    EXPECT_TRUE(LoadScreenCursor(i + 1, kDataFolder + file)) << file;
  }
  auto cursorNumber = [&](const char* name) {
    for (int i = 0; i < cursors->GetCount(); ++i)
      if (cursors->GetItemName(i) == name) return i + 1;
    return 0;
  };

  ASSERT_TRUE(RunScript("OknoMapy.zof"));
  TGraphicForm* w = Window();
  ASSERT_NE(w, nullptr);
  QWidget* image = WidgetOf(w->Image());
  ASSERT_NE(image, nullptr);
  // The sample window's bars wrap into rows of their own at its own size;
  // a larger window keeps the picture big enough for the drags below.
  image->window()->resize(1200, 900);
  DeliverAll();
  ASSERT_GE(image->height(), 300);
  auto* tools = w->FindTool("Prohlizeni")->As<TExtendedToolGroup>();
  ASSERT_NE(tools, nullptr);
  auto* coords = w->GetMonitors()->FindTool("Souradnice")->As<TCoordMonitorFrame>();
  auto* scales = w->GetMonitors()->FindTool("Meritko")->As<TScaleMonitorFrame>();
  ASSERT_NE(coords, nullptr);
  ASSERT_NE(scales, nullptr);
  TPageProjection* p = w->GetDevice()->GetProjection();
  auto shows = [](TFenraFrame* monitor, const char* name) {
    return monitor->GetFrame()->FindControl(name)->Caption();
  };
  auto select = [&](int button) {
    QTest::mouseClick(WidgetOf(tools->Button(button)), Qt::LeftButton);
    DeliverAll();
  };

  // The zoom tool with its cursor; the coordinates follow the pointer.
  select(1);
  ASSERT_NE(w->GetActiveTool(), nullptr);
  EXPECT_EQ(w->GetActiveTool()->ClassName(), "TStandardViewer");
  EXPECT_EQ(w->Image()->Cursor(), cursorNumber("WAIT"));
  EXPECT_EQ(image->cursor().shape(), Qt::BitmapCursor);
  QTest::mouseMove(image, QPoint(50, 60));
  DeliverAll();
  EXPECT_EQ(shows(coords, "l_X"), FormatUpToTwoDecimals(p->PageXToModel(50)));
  EXPECT_EQ(shows(coords, "l_Y"), FormatUpToTwoDecimals(p->PageYToModel(60)));

  // A rubber band from (100, 100) to (300, 250): the view shows what it held.
  TRectRec band;
  p->PageToModelRect(100, 100, 300, 250, band);
  const double before = w->GetScale();
  QTest::mousePress(image, Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
  QTest::mouseMove(image, QPoint(120, 110));
  QTest::mouseMove(image, QPoint(300, 250));
  DeliverAll();
  EXPECT_EQ(w->Image()->Cursor(), crDrag);
  QTest::mouseRelease(image, Qt::LeftButton, Qt::NoModifier, QPoint(300, 250));
  DeliverAll();
  EXPECT_LT(w->GetScale(), before / 2);
  EXPECT_NEAR(p->GetCenter_X(), (band.MinX + band.MaxX) / 2, 1e-6);
  EXPECT_NEAR(p->GetCenter_Y(), (band.MinY + band.MaxY) / 2, 1e-6);
  EXPECT_EQ(shows(scales, "ed_Scale"), FormatWhole(w->GetScale()));
  EXPECT_EQ(w->Image()->Cursor(), cursorNumber("WAIT"));
  const std::string zoomed = (std::filesystem::temp_directory_path() / "sulka_viewer_zoomed.png").string();
  EXPECT_TRUE(w->GetForm()->GrabToFile(zoomed));

  // The pan tool: the map follows the pointer from its first move over
  // the picture, with the grabbing hand meanwhile.
  select(2);
  EXPECT_EQ(w->GetActiveTool()->ClassName(), "TShiftImage");
  EXPECT_EQ(w->Image()->Cursor(), cursorNumber("HANDFLAT"));
  const double x = p->GetCenter_X(), y = p->GetCenter_Y(), pixel = p->GetPixel();
  QTest::mousePress(image, Qt::LeftButton, Qt::NoModifier, QPoint(200, 200));
  QTest::mouseMove(image, QPoint(201, 200));
  QTest::mouseMove(image, QPoint(202, 200));
  QTest::mouseMove(image, QPoint(262, 230));
  DeliverAll();
  EXPECT_EQ(w->Image()->Cursor(), cursorNumber("HANDGRAB"));
  QTest::mouseRelease(image, Qt::LeftButton, Qt::NoModifier, QPoint(262, 230));
  DeliverAll();
  EXPECT_NEAR(p->GetCenter_X(), x - 60 * pixel, 1e-6);
  EXPECT_NEAR(p->GetCenter_Y(), y + 30 * pixel, 1e-6);
  EXPECT_EQ(w->Image()->Cursor(), cursorNumber("HANDFLAT"));

  // A typed scale, confirmed by its check button.
  auto* combo = qobject_cast<QComboBox*>(WidgetOf(scales->GetFrame()->FindControl("ed_Scale")));
  ASSERT_NE(combo, nullptr);
  ASSERT_NE(combo->lineEdit(), nullptr);
  combo->lineEdit()->selectAll();
  QTest::keyClicks(combo->lineEdit(), "5000");
  QTest::mouseClick(WidgetOf(scales->GetFrame()->FindControl("BitBtn1")), Qt::LeftButton);
  DeliverAll();
  EXPECT_DOUBLE_EQ(w->GetScale(), 5000);
  EXPECT_EQ(shows(scales, "ed_Scale"), "5000");

  // A click on a caption switches to latitude and longitude.
  QTest::mouseClick(WidgetOf(coords->GetFrame()->FindControl("Label1")), Qt::LeftButton);
  EXPECT_EQ(shows(coords, "Label1"), "N:");
  QTest::mouseMove(image, QPoint(400, 300));
  DeliverAll();
  EXPECT_NE(shows(coords, "l_X").find("°"), std::string::npos);
  const std::string png = (std::filesystem::temp_directory_path() / "sulka_viewer_tools.png").string();
  EXPECT_TRUE(w->GetForm()->GrabToFile(png));
}

}  // namespace
}  // namespace sulka::testing
