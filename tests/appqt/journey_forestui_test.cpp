// A planner's work with the forest and parcel tools of the sample's map
// window, walked through the real window with Qt's test events: a stand
// group chosen by "Výběr" opens the felling dialog and the attribute
// dialog on its own values, the parcel-group colouring stays off the stand
// groups, the parcel-model check lists its findings in a window that leads
// to each of them, the parcel searches say what they found, and the
// finder tells a sub-compartment that does not exist. The program's own
// window installation runs; only the message boxes are recorded.
#include <gtest/gtest.h>

#include "journey_fixture.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <ios>
#include <string>
#include <tuple>
#include <vector>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QColor>
#include <QComboBox>
#include <QElapsedTimer>
#include <QImage>
#include <QListWidget>
#include <QTest>

#include "app/maintool/maintool.h"
#include "app/qt/mainform.h"
#include "app/qt/program.h"
#include "core/base/appsettings.h"
#include "core/base/paths.h"
#include "core/commands/commandline.h"
#include "core/elements/owned.h"
#include "core/tools/world.h"
#include "forestmodel/features.h"
#include "forestmodel/forestunits.h"
#include "forestmodel/parcels.h"
#include "forestui/finder.h"
#include "forestui/findings.h"
#include "geometry/geometryclasses.h"
#include "geometry/projection.h"
#include "platform/qt/qtservices.h"
#include "platform/ui.h"
#include "render/drawing/colorpalette.h"
#include "render/drawing/device.h"
#include "render/drawing/strokefont.h"
#include "shell/graphicform.h"
#include "shell/toolgroup.h"
#include "ui/qt/qtwidgets.h"
#include "ui/widgets.h"

namespace sulka {
namespace {

namespace fs = std::filesystem;
using testing::ProgramJourney;
using testing::RunUntil;

class ForestToolsJourney : public ProgramJourney {
 protected:
  ForestToolsJourney() : ProgramJourney("forestjourney") {}

  // The program started on the sample project, its map window drawn.
  bool Start() {
    SetProgramArguments({(base_ / "samples/VRANOV.FPR").string(), (base_ / "Start.Zof").string()});
    auto* tool = new TMainTool();
    if (!World() || World()->GetMainTool() != tool) return false;
    tool->DoIt();
    form_ = dynamic_cast<TMainForm*>(tool->MainWindow());
    if (!form_) return false;
    // The program's folder holds the data and the hatch symbols.
    SetServiceDirectory(base_.string());
    return RunUntil([&] { return Map() && Map()->GetForm() && !Drawing(); });
  }
  static TGraphicForm* Map() {
    TElement* e = World() ? World()->FindElementByName("MAPA") : nullptr;
    return e ? e->As<TGraphicForm>() : nullptr;
  }
  static bool Drawing() { return Map() && Map()->GetBusy(); }
  // A tool button of the map window by its caption, in whichever bar.
  static QAbstractButton* Button(const std::string& caption) {
    TGraphicForm* w = Map();
    for (int i = 0; w && i < w->ToolCount(); ++i) {
      auto* bar = w->GetTool(i) ? w->GetTool(i)->As<TExtendedToolGroup>() : nullptr;
      for (int j = 0; bar && j < bar->ButtonCount(); ++j)
        if (bar->Button(j)->Caption() == caption) return qobject_cast<QAbstractButton*>(WidgetOf(bar->Button(j)));
    }
    return nullptr;
  }
  // Presses the button and lets the program run until its script and the
  // redraw it asked for are over.
  void Press(const std::string& caption) {
    QAbstractButton* b = Button(caption);
    ASSERT_NE(b, nullptr) << caption;
    QTest::mouseClick(b, Qt::LeftButton);
    Settle();
  }
  void Settle() {
    // The script runs from the button's posted message; the redraw it asks
    // for is posted again; a few quiet rounds without a drawing mean both
    // are over.
    int quiet = 0;
    RunUntil([&] {
      quiet = Drawing() ? 0 : quiet + 1;
      return quiet > 25;
    });
  }
  QWidget* Image() { return WidgetOf(Map()->Image()); }
  // A click of the active tool at a point of the model.
  void ClickAt(double x, double y) {
    const TPagePoint at = Map()->GetDevice()->GetProjection()->ModelToPagePoint(x, y);
    QTest::mouseClick(Image(), Qt::LeftButton, Qt::NoModifier, QPoint(static_cast<int>(at.X), static_cast<int>(at.Y)));
    Settle();
  }
  QImage Picture(const std::string& name) {
    Settle();
    QImage picture = Image()->grab().toImage();
    if (const char* dir = std::getenv("SULKA_SAVE_IMAGES"))
      picture.save(QString::fromStdString(std::string(dir) + "/forestjourney_" + name + ".png"));
    return picture;
  }
  TEntity* Data() { return World()->GetObjectModel()->FindElementByName("DATA")->AsEntity(); }
  Tgis_ForestModel* Forest() {
    TElement* e = Data()->FindElementByName("LESY");
    return e ? e->As<Tgis_ForestModel>() : nullptr;
  }
  Tgis_PorostniSkupina* Group(int odd, const char* dilec, const char* name) {
    return Forest()->FindOrCreateSkupinaByPath(412, 1, odd, dilec, "1", name);
  }
  // "Výběr" on the group: a click at its reference point.
  void Choose(Tgis_PorostniSkupina* g) {
    Press("Výběr");
    auto* area = g->GetGeometry()->As<TAreaElement>();
    ASSERT_NE(area, nullptr);
    ClickAt(area->GetAbsRefX(), area->GetAbsRefY());
  }
};

// The colour of the picture inside the area of a stand group (its
// reference point, away from lines and labels).
QRgb ColourAt(const QImage& picture, TGraphicForm* w, TAreaElement* a) {
  const TPagePoint at = w->GetDevice()->GetProjection()->ModelToPagePoint(a->GetAbsRefX() + 30, a->GetAbsRefY() + 30);
  return picture.pixel(static_cast<int>(at.X), static_cast<int>(at.Y));
}

// Whether the area's colour shows near that point: the highlight of the
// chosen group hatches over it, and where its lines fall depends on the
// size the window's bars leave the picture.
bool ShowsColour(const QImage& picture, TGraphicForm* w, TAreaElement* a, QRgb wanted) {
  const TPagePoint at = w->GetDevice()->GetProjection()->ModelToPagePoint(a->GetAbsRefX() + 30, a->GetAbsRefY() + 30);
  for (int dy = -3; dy <= 3; ++dy)
    for (int dx = -3; dx <= 3; ++dx) {
      const QPoint p(static_cast<int>(at.X) + dx, static_cast<int>(at.Y) + dy);
      if (picture.valid(p) && picture.pixel(p) == wanted) return true;
    }
  return false;
}

// "Těžba" on the group chosen by "Výběr": the felling dialog opens on the
// group's felling area and files what was typed; a group without one, and
// the groups of the model built from the block before their felling areas
// are assigned, say so in the window's status bar; "Těžba ke skupinám"
// assigns them to the groups the window chooses from.
TEST_F(ForestToolsJourney, TheFellingDialogOpensOnTheChosenGroup) {
  ASSERT_TRUE(Start());
  Tgis_PorostniSkupina* felled = Group(2, "b", "2b2");
  ASSERT_NE(felled, nullptr);
  Choose(felled);
  std::string heading;
  DialogDriver::Instance().Queue(DialogAnswer()
                                     .Do([&](IForm& form) { heading = form.FindControl("l_Skupina")->Caption(); })
                                     .SetText("ed_Nalehavost", "3")
                                     .Click("b_OK"));
  Press("Těžba");
  EXPECT_EQ(DialogDriver::Instance().Pending(), 0u);
  EXPECT_EQ(heading, "412 2 b 1 2b2");
  TElement* tez = felled->AsEntity()->FindElementByClass(Tgis_TezbaCollection::StaticClass());
  ASSERT_NE(tez, nullptr);
  auto* area = tez->AsEntity()->FindElementByClass(TTEZPlocha::StaticClass())->As<TTEZPlocha>();
  EXPECT_EQ(area->Nalehavost, 3);
  EXPECT_EQ(Map()->GetText(), "");

  const std::string none =
      "Vybraná porostní skupina nemá těžební plochu (ke skupinám je zařadí Těžba ke skupinám).";
  Choose(Group(1, "a", "1a1"));
  Press("Těžba");
  EXPECT_EQ(DialogDriver::Instance().Pending(), 0u);
  EXPECT_EQ(Map()->GetText(), none);

  // The model built from the block's layers: its groups hold no felling
  // area until they are assigned.
  QAction* build = nullptr;
  for (QAction* a : form_->findChildren<QAction*>())
    if (a->text().toStdString().find("Lesní model z vrstev") != std::string::npos) build = a;
  ASSERT_NE(build, nullptr);
  build->trigger();
  ASSERT_TRUE(RunUntil([&] { return Data()->FindElementByName("LHC") && Map(); }));
  Settle();
  // The stand 2b of that model is one group "1" besides the clearing.
  Press("Výběr");
  ClickAt(-720560, -1050050);
  Press("Těžba");
  EXPECT_EQ(Map()->GetText(), none);
  Press("Těžba ke skupinám");
  heading.clear();
  DialogDriver::Instance().Queue(DialogAnswer()
                                     .Do([&](IForm& form) { heading = form.FindControl("l_Skupina")->Caption(); })
                                     .Click("b_Storno"));
  Press("Těžba");
  EXPECT_EQ(DialogDriver::Instance().Pending(), 0u);
  EXPECT_EQ(heading, "0 2 b 1 1");
  EXPECT_EQ(Map()->GetText(), "");
  Shot(WidgetOf(Map()->GetForm()), "tezba");
}

// "Atributy" on the group chosen by "Výběr": a new age class recolours
// the group on the map after OK; on a group of the model built from the
// block's layers the dialog shows the area and the age class the block
// gives it.
TEST_F(ForestToolsJourney, TheAttributeDialogShowsTheGroupsValues) {
  ASSERT_TRUE(Start());
  Tgis_PorostniSkupina* g = Group(2, "a", "2a1");
  ASSERT_NE(g, nullptr);
  auto* area = g->GetGeometry()->As<TAreaElement>();
  Choose(g);
  std::string vymera, vs;
  auto read = [&](IForm& form) {
    vymera = form.FindControl("ed_Vymera")->Caption();
    vs = form.FindControl("ed_VS")->Caption();
    if (const char* dir = std::getenv("SULKA_SAVE_IMAGES"))
      form.GrabToFile(std::string(dir) + "/forestjourney_atributy.png");
  };
  DialogDriver::Instance().Queue(DialogAnswer().Do(read).SetText("ed_VS", "4").Click("b_OK"));
  Press("Atributy");
  EXPECT_EQ(DialogDriver::Instance().Pending(), 0u);
  EXPECT_EQ(vymera, "1,5");
  EXPECT_EQ(vs, "11");
  EXPECT_EQ(g->VEK_ST, 4);
  // The colour of age class 4, once the redraw the button asked for is on
  // the picture.
  const TColor bgr = ColorCodeToColor(-19243);
  const QRgb wanted = qRgb(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
  EXPECT_TRUE(RunUntil([&] { return ShowsColour(Image()->grab().toImage(), Map(), area, wanted); }))
      << std::hex << ColourAt(Image()->grab().toImage(), Map(), area) << " " << wanted;
  Picture("atributy_after");

  QAction* build = nullptr;
  for (QAction* a : form_->findChildren<QAction*>())
    if (a->text().toStdString().find("Lesní model z vrstev") != std::string::npos) build = a;
  ASSERT_NE(build, nullptr);
  build->trigger();
  ASSERT_TRUE(RunUntil([&] { return Data()->FindElementByName("LHC") && Map(); }));
  Settle();
  auto* lhc = Data()->FindElementByName("LHC")->As<Tgis_ForestModel>();
  // Stand 2a there: one group of 3 ha, 110 years old.
  Tgis_PorostniSkupina* built = lhc->FindOrCreateSkupinaByPath(0, 1, 2, "a", "1", "1");
  ASSERT_NE(built, nullptr);
  Press("Výběr");
  ClickAt(built->GetGeometry()->As<TAreaElement>()->GetAbsRefX(), built->GetGeometry()->As<TAreaElement>()->GetAbsRefY());
  DialogDriver::Instance().Queue(DialogAnswer().Do(read).Click("b_Storno"));
  Press("Atributy");
  EXPECT_EQ(DialogDriver::Instance().Pending(), 0u);
  EXPECT_EQ(vymera, "3");
  EXPECT_EQ(vs, "11");
  EXPECT_TRUE(ui_.Texts().empty()) << ui_.Texts().front();
}

// "Skupiny z parcel" and "Barvy KÚ" colour the parcel groups' outlines:
// the stand groups keep their colours, a second press draws the same.
TEST_F(ForestToolsJourney, ParcelGroupColoursLeaveTheStandColours) {
  ASSERT_TRUE(Start());
  std::vector<TAreaElement*> areas;
  for (const auto& [odd, dilec, name] : {std::tuple{1, "a", "1a1"}, std::tuple{1, "b", "1b2"}, std::tuple{2, "a", "2a1"}})
    areas.push_back(Group(odd, dilec, name)->GetGeometry()->As<TAreaElement>());
  const QImage before = Picture("parcely_before");
  for (const char* button : {"Skupiny z parcel", "Barvy KÚ"}) {
    SCOPED_TRACE(button);
    Press(button);
    const QImage first = Picture(std::string("parcely_") + button);
    for (TAreaElement* a : areas) EXPECT_EQ(ColourAt(first, Map(), a), ColourAt(before, Map(), a));
    EXPECT_NE(first, before);
    Press(button);
    EXPECT_EQ(Picture(std::string("parcely_again_") + button), first);
  }
}

// "Kontrola SKP" lists its findings in a window: each error layer with its
// count, then its groups; choosing a group zooms the map to it. Nothing is
// hatched over the map, so a group chosen by "Výběr" afterwards draws
// selected as before the check.
TEST_F(ForestToolsJourney, TheParcelCheckListsItsFindings) {
  ASSERT_TRUE(Start());
  Choose(Group(1, "b", "1b1"));
  const QImage selected = Picture("kontrola_selected");
  Press("Celá mapa");
  const QImage whole = Picture("kontrola_whole");
  const double wholeScale = Map()->GetScale();
  ui_.Clear();
  Press("Kontrola SKP");
  ASSERT_EQ(ui_.Texts().size(), 1u);
  EXPECT_EQ(ui_.Texts()[0], "Kontrola SKP: skupin parcel 2, počet chyb 4");
  EXPECT_EQ(Picture("kontrola_checked"), whole);
  TFindingsList* findings = nullptr;
  ASSERT_TRUE(RunUntil([&] {
    TElement* check = Map()->FindTool("KontrolaSKP");
    TElement* e = check ? check->AsEntity()->FindElementByName("Nalezy") : nullptr;
    findings = e ? e->As<TFindingsList>() : nullptr;
    return findings && findings->Form() && WidgetOf(findings->Form())->isVisible();
  }));
  QWidget* window = WidgetOf(findings->Form());
  EXPECT_EQ(window->windowTitle().toStdString(), "Nálezy: Kontrola SKP");
  auto* list = window->findChild<QListWidget*>();
  ASSERT_NE(list, nullptr);
  std::vector<std::string> rows;
  for (int i = 0; i < list->count(); ++i) rows.push_back(list->item(i)->text().toStdString());
  ASSERT_GE(rows.size(), 2u);
  EXPECT_EQ(rows[0], "Vyberte nález, mapa se na něj přiblíží:");
  EXPECT_EQ(rows[1].rfind("SKP obsahuje PARZAR NE! (", 0), 0u) << rows[1];
  Shot(window, "nalezy");
  // A group of a layer: the map zooms in on it.
  int entry = -1;
  for (int i = 0; i < list->count() && entry < 0; ++i)
    if (rows[static_cast<size_t>(i)].rfind("    KÚ ", 0) == 0) entry = i;
  ASSERT_GE(entry, 0);
  QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualItemRect(list->item(entry)).center());
  EXPECT_TRUE(RunUntil([&] { return Map()->GetScale() < wholeScale; })) << Map()->GetScale();
  Picture("kontrola_finding");
  // A choice by "Výběr" after the check draws as before it.
  Press("Celá mapa");
  Choose(Group(1, "b", "1b1"));
  EXPECT_EQ(Picture("kontrola_selected_after"), selected);
  // The next press of a parcel tool frees the check and its window.
  Press("Vícedílné");
  EXPECT_TRUE(RunUntil([&] { return !Map()->FindTool("KontrolaSKP"); }));
}

// The parcel searches and the levelling end with one line of what they
// did.
TEST_F(ForestToolsJourney, TheParcelSearchesSayWhatTheyDid) {
  ASSERT_TRUE(Start());
  struct Row {
    const char* button;
    const char* said;
  };
  for (const Row& row : {Row{"Vyrovnání SKP", "Vyrovnání SKP: skupin parcel 2, počet chyb 0"},
                         Row{"Malé části", "Malé části parcel: částí parcel vyřazených z plánu: 0"},
                         Row{"Přesnost", "Plochy podle přesnosti hranic: ploch s hranicí přesnosti 0: 3 z 3"},
                         Row{"Vícedílné", "Vícedílné skupiny parcel: objektů s plochou o více dílech: 0 z 2"}}) {
    SCOPED_TRACE(row.button);
    ui_.Clear();
    Press(row.button);
    EXPECT_EQ(ui_.Texts(), std::vector<std::string>{row.said});
  }
}

// The finder's window is captioned in Czech; a sub-compartment that the
// model lacks is told and the view stays; the finder goes on finding.
TEST_F(ForestToolsJourney, TheFinderTellsAUnitThatDoesNotExist) {
  ASSERT_TRUE(Start());
  TLHCFinderFrame* finder = nullptr;
  for (int i = 0; Map() && i < Map()->ToolCount() && !finder; ++i)
    if (auto* bar = Map()->GetTool(i) ? Map()->GetTool(i)->As<TExtendedToolGroup>() : nullptr)
      if (TElement* e = bar->FindTool("Hledani")) finder = e->As<TLHCFinderFrame>();
  ASSERT_NE(finder, nullptr);
  IControl* toggle = finder->GetFrame() ? finder->GetFrame()->FindControl("But") : nullptr;
  ASSERT_NE(toggle, nullptr);
  QTest::mouseClick(WidgetOf(toggle), Qt::LeftButton);
  ASSERT_TRUE(RunUntil([&] { return finder->GetActive(); }));
  QWidget* window = nullptr;
  ASSERT_TRUE(RunUntil([&] {
    for (QWidget* top : QApplication::topLevelWidgets())
      if (top->isVisible() && top->windowTitle() == QString::fromUtf8("Hledání v lesním a parcelním modelu")) window = top;
    return window != nullptr;
  }));
  Shot(window, "hledani");
  auto box = [&](const char* name) { return qobject_cast<QComboBox*>(WidgetOf(finder->FinderForm()->Ctl(name))); };
  ASSERT_NE(box("ed_Dilec"), nullptr);
  const double scale = Map()->GetScale();
  struct Row {
    const char* dilec;
    const char* said;
    bool zooms;
  };
  for (const Row& row : {Row{"x", "Dílec x v lesním modelu neexistuje.", false}, Row{"b", "", true}}) {
    SCOPED_TRACE(row.dilec);
    ui_.Clear();
    box("ed_LHC")->setEditText("412");
    box("ed_LS")->setEditText("1");
    box("ed_Oddeleni")->setEditText("2");
    box("ed_Dilec")->setEditText(row.dilec);
    box("ed_Porost")->setEditText("");
    box("ed_Skupina")->setEditText("");
    auto* find = qobject_cast<QAbstractButton*>(WidgetOf(finder->FinderForm()->Ctl("BitBtn1")));
    ASSERT_NE(find, nullptr);
    QTest::mouseClick(find, Qt::LeftButton);
    Settle();
    EXPECT_EQ(ui_.Texts(), *row.said ? std::vector<std::string>{row.said} : std::vector<std::string>{});
    if (row.zooms) EXPECT_TRUE(RunUntil([&] { return Map()->GetScale() < scale; }));
    else EXPECT_EQ(Map()->GetScale(), scale);
  }
}

}  // namespace
}  // namespace sulka
