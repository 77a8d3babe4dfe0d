// The main window's menus and the messages a planner can act on, walked
// through the real windows with Qt's test events on the sample project:
// the script editor's item says it is not there yet, the application's
// properties open, the builders of the "Model" menu say what they built,
// the map window's commands without a selection say what to select, and
// printing to a file says where the file went.
#include <gtest/gtest.h>

#include "journey_fixture.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPrinterInfo>
#include <QTest>

#include "app/maintool/maintool.h"
#include "app/qt/mainform.h"
#include "app/qt/mapview.h"
#include "app/qt/program.h"
#include "core/base/paths.h"
#include "core/tools/world.h"
#include "geometry/printer.h"
#include "geometry/qt/qtprintspooler.h"
#include "platform/qt/qtservices.h"
#include "platform/ui.h"
#include "render/drawing/colorpalette.h"
#include "render/drawing/strokefont.h"
#include "shell/graphicform.h"
#include "shell/toolgroup.h"
#include "ui/filechooser.h"
#include "ui/qt/qtwidgets.h"
#include "ui/qt/stdimageform.h"

namespace sulka {
namespace {

namespace fs = std::filesystem;
using testing::ProgramJourney;
using testing::RunUntil;

class MenusJourney : public ProgramJourney {
 protected:
  MenusJourney() : ProgramJourney("menus") {}

  // An item of the main window's menu by its caption.
  QAction* MenuItem(const std::string& menu, const std::string& caption) const {
    for (QAction* m : form_->menuBar()->actions())
      if (m->text().toStdString() == menu && m->menu())
        for (QAction* a : m->menu()->actions())
          if (a->text().toStdString() == caption) return a;
    return nullptr;
  }
  std::string Status() const { return form_->StatusText(); }
  QWidget* WindowTitled(const std::string& title) const {
    for (QWidget* top : QApplication::topLevelWidgets())
      if (top->isVisible() && top->windowTitle().toStdString() == title) return top;
    return nullptr;
  }
};

TEST_F(MenusJourney, MenusAndMessagesAPlannerCanActOn) {
  TMainTool* tool = Start();
  ASSERT_NE(tool, nullptr);
  TGraphicForm* map = MapWindow();
  ASSERT_NE(map, nullptr);

  // The script editor's item opens a new editor window.
  QAction* editor = MenuItem("&Zobrazení", "Editor jazyka ZOF");
  ASSERT_NE(editor, nullptr);
  EXPECT_TRUE(editor->isEnabled());
  editor->trigger();
  ASSERT_TRUE(RunUntil([&] { return WindowTitled("New ZOF - Editor") != nullptr; })) << Boxes();
  WindowTitled("New ZOF - Editor")->close();
  ASSERT_TRUE(RunUntil([&] { return WindowTitled("New ZOF - Editor") == nullptr; })) << Boxes();

  // The application's properties open in the property editor.
  QAction* options = MenuItem("&Nastavení", "Vlastnosti aplikace");
  ASSERT_NE(options, nullptr);
  options->trigger();
  QWidget* properties = nullptr;
  ASSERT_TRUE(RunUntil([&] { return (properties = WindowTitled("Vlastnosti aplikace")) != nullptr; })) << Boxes();
  Shot(properties, "01_options");
  properties->close();

  // The builders of the "Model" menu each say what they built.
  struct Build {
    const char* item;
    const char* status;
  };
  for (const Build& b : {Build{"Lesní model z vrstev", "Lesní model z vrstev postaven"},
                         Build{"Vyšší jednotky z vrstev", "Vyšší jednotky z vrstev: lesních celků 1, oddělení 2, dílců 4"},
                         Build{"Těžba z vrstev", "Těžba z vrstev: těžebních ploch 0, těžebních bodů 3"},
                         Build{"Šrafy z vrstev", "Šrafy z vrstev: ploch šraf 0, bodů šraf 3"},
                         Build{"Lesní typy z vrstev", "Lesní typy z vrstev: polygonů lesních typů 0"},
                         Build{"Revíry z vrstev", "Revíry z vrstev: revírů 0"},
                         Build{"Model parcel z vrstev",
                               "Model parcel z vrstev: katastrálních území 0, skupin parcel 0, parcel 0"}}) {
    SCOPED_TRACE(b.item);
    QAction* item = MenuItem("&Model", b.item);
    ASSERT_NE(item, nullptr);
    item->trigger();
    EXPECT_TRUE(RunUntil([&] { return Status() == b.status; })) << Status();
  }
  Shot(form_, "02_model_built");
  map = MapWindow();
  ASSERT_NE(map, nullptr);

  // Without a selection the map window's commands say what to select.
  struct Select {
    const char* group;
    const char* button;
    const char* status;
  };
  for (const Select& s :
       {Select{"Les", "Atributy", "Nejprve vyberte porostní skupinu nástrojem Výběr (kliknutím do mapy)."},
        Select{"Parcely", "Katastr", "Nejprve vyberte katastrální území nástrojem Výběr KÚ (kliknutím do mapy)."},
        Select{"Parcely", "Atributy parcel",
               "Nejprve vyberte skupinu parcel nástrojem Výběr parcel (kliknutím do mapy)."},
        Select{"Parcely", "Kopie skupiny",
               "Nejprve vyberte skupinu parcel nástrojem Výběr parcel (kliknutím do mapy)."}}) {
    SCOPED_TRACE(s.button);
    QAbstractButton* button = Button(map, s.group, s.button);
    ASSERT_NE(button, nullptr);
    ui_.Clear();
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_TRUE(RunUntil([&] { return Status() == s.status; })) << Status();
    EXPECT_TRUE(ui_.Texts().empty()) << Boxes();
  }

  // Printing to the PDF printer says where the file went.
  if (QPrinterInfo::defaultPrinter().isNull()) {
    const fs::path pdf = base_ / "tisk.pdf";
    SetPdfPrinterFile(pdf.string());
    QAbstractButton* view = Button(map, "Projekt", "Pohled");
    ASSERT_NE(view, nullptr);
    QTest::mouseClick(view, Qt::LeftButton);
    TStandardImageForm* viewer = nullptr;
    ASSERT_TRUE(RunUntil([&] {
      for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* f = qobject_cast<TStandardImageForm*>(top); f && f->isVisible()) viewer = f;
      return viewer != nullptr;
    }));
    QAction* print = nullptr;
    for (QAction* menu : viewer->menuBar()->actions())
      if (menu->menu())
        for (QAction* a : menu->menu()->actions())
          if (a->text() == "&Tiskni") print = a;
    ASSERT_NE(print, nullptr);
    // The file printer asks where, proposing the project's file beside it.
    AnsweringFileChooser chooser;
    chooser.answers.push_back({(base_ / "tisk").string()});
    Services().Set<FileChooserService>(&chooser);
    print->trigger();
    EXPECT_TRUE(RunUntil([&] { return Status() == "Tisk uložen do souboru " + ResolvePath(pdf.string()); }))
        << Status() << "\n" << Boxes();
    Services().Set<FileChooserService>(nullptr);
    ASSERT_EQ(chooser.asked.size(), 1u);
    EXPECT_TRUE(chooser.asked[0].save);
    EXPECT_EQ(chooser.asked[0].fileName, (base_ / "samples" / "VRANOV.pdf").string());
    // The window printed from, which may cover the main window, says it
    // too, with the file's name in sight however narrow the window.
    const std::string said = "Tisk uložen do souboru " + ResolvePath(pdf.string());
    EXPECT_TRUE(RunUntil([&] { return viewer->MessageText() == said; })) << viewer->MessageText();
    auto* line = viewer->findChild<QLabel*>("MessageValue");
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(line->isVisible());
    EXPECT_TRUE(line->text().endsWith("tisk.pdf")) << line->text().toStdString();
    EXPECT_EQ(line->toolTip().toStdString(), said);
    // Said in the status lines only: no box waits for an answer.
    EXPECT_EQ(Boxes().find("Tisk uložen"), std::string::npos) << Boxes();
    EXPECT_TRUE(fs::exists(pdf));
    Shot(form_, "03_printed");
    Shot(viewer, "04_printed_viewer");
    viewer->close();
  }
}

}  // namespace
}  // namespace sulka
