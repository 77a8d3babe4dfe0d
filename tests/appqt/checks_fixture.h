#pragma once
// What the journeys through the check buttons of the sample map window
// share. A check button's script leaves its tool "Kontrola" among the map
// window's tools and the flat list of its markers "CHYBY" in that tool and
// over the map; "Chyby" opens the geometry list "SeznamChyb" on it and
// "Seznam chyb" lists it in a text window. A journey runs a button (or a
// check script of its own, written into the program's folder and run as a
// button runs it), then looks at the markers, the list and the map.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QListWidget>
#include <QTest>

#include "checks/framework/checktool.h"
#include "checks/framework/geometrylist.h"
#include "core/base/codepage.h"
#include "core/commands/commandline.h"
#include "core/elements/owned.h"
#include "core/tools/tool.h"
#include "geometry/projection.h"
#include "journey_fixture.h"
#include "render/drawing/device.h"
#include "shell/graphicform.h"
#include "shell/patternmonitor.h"
#include "ui/qt/qtwidgets.h"

namespace sulka::testing {

class ChecksJourney : public MapJourney {
 protected:
  explicit ChecksJourney(std::string name) : MapJourney(std::move(name)) {}

  // The program on the sample in its own folder, the bar "Kontroly" shown.
  TMainTool* OpenWithChecks() {
    TMainTool* program = Open();
    if (program) ShowBar("bar_Kontroly", "Kontroly");
    Settle();
    return program;
  }

  // A script written (UTF-8 here, code page 1250 on disk, as the program's
  // scripts are) into the program's folder and run as a button runs its
  // script; false when a line failed.
  bool RunScript(const std::string& file, const std::string& utf8) {
    {
      std::ofstream out(base_ / file, std::ios::binary);
      out << Utf8ToCodePage(utf8, CodePage::Win1250);
    }
    Owned<TCommandLine> line(new TCommandLine());
    line->SetActualDirectory(base_.string());
    line->SetFileName(file);
    line->DoIt();
    const bool ok = line->Error == 0;
    Settle();
    return ok;
  }
  // A check script following the check buttons' convention: the checks
  // given as script lines that add them to `nastroj` (a
  // TCheckAndCreateErrorElements) over the data layer.
  bool RunChecks(const std::string& layer, const std::string& declarations, const std::string& checks) {
    return RunScript("Kontroly_Journey.zof", "nastroj : TCheckAndCreateErrorElements\n" + declarations +
                                                 "CALL(Kontroly_Pred.zof)\n"
                                                 "nastroj = CREATE(TCheckAndCreateErrorElements, Kontrola)\n"
                                                 "WORLD.MAPA.ToolToAdd = nastroj\n"
                                                 "nastroj.Comment = 'Kontrola cesty'\n" +
                                                 checks + "nastroj.Input = WORLD.ObjectModel.DATA." + layer +
                                                 "\nnastroj.DOIT()\n"
                                                 "CALL(Kontroly_Po.zof)\n");
  }

  // The tool of the last check run, and its flat marker list.
  static TTool* CheckTool() {
    TTool* t = Map() ? Map()->FindTool("Kontrola") : nullptr;
    return t;
  }
  static TErrorElementCollection* Markers() {
    TTool* t = CheckTool();
    TElement* e = t ? t->FindElementByName("CHYBY") : nullptr;
    return e ? e->As<TErrorElementCollection>() : nullptr;
  }
  static int ToolsNamed(const std::string& name) {
    int n = 0;
    for (int i = 0; Map() && i < Map()->ToolCount(); ++i)
      if (Map()->GetTool(i) && Map()->GetTool(i)->GetName() == name) ++n;
    return n;
  }
  // The status bar's text.
  static std::string Status() { return Map() ? Map()->GetText() : std::string(); }

  // The program on the sample in its own folder, the bar "Vrstvy" shown.
  TMainTool* OpenWithLayers() {
    TMainTool* program = Open();
    if (program) ShowBar("bar_Vrstvy", "Vrstvy");
    Settle();
    return program;
  }
  // What the window's hatching monitor draws over the map.
  static TElement* Hatched() {
    TTool* monitors = Map() ? Map()->FindTool("MONITORS") : nullptr;
    auto* tech = monitors ? monitors->As<TTechnology>() : nullptr;
    TTool* srafy = tech ? tech->FindTool("Srafy") : nullptr;
    auto* m = srafy ? srafy->As<TPatternMonitor>() : nullptr;
    return m ? m->GetElement() : nullptr;
  }
  // Pixels that differ between two pictures of one size.
  static int Changed(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return -1;
    const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
    int n = 0;
    for (int r = 0; r < x.height(); ++r)
      for (int c = 0; c < x.width(); ++c) n += x.pixel(c, r) != y.pixel(c, r);
    return n;
  }
  // The geometry list of "Chyby" and its list widget.
  static TGeometryListForm* ErrorList() {
    TTool* t = Map() ? Map()->FindTool("SeznamChyb") : nullptr;
    return t ? t->As<TGeometryListForm>() : nullptr;
  }
  static QListWidget* ErrorListWidget() {
    TGeometryListForm* list = ErrorList();
    IForm* form = list ? list->GetForm() : nullptr;
    return form ? qobject_cast<QListWidget*>(WidgetOf(form->FindControl("List"))) : nullptr;
  }
  // An entry of the list clicked as the user clicks it.
  static void ChooseEntry(int row) {
    QListWidget* w = ErrorListWidget();
    ASSERT_NE(w, nullptr);
    ASSERT_LT(row, w->count());
    const QRect r = w->visualItemRect(w->item(row));
    QTest::mouseClick(w->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
    Settle();
  }
  // The model rectangle the map window shows.
  static TRectRec Shown() {
    TRectRec r;
    Map()->GetDevice()->GetProjection()->GetDrawModelRect(r);
    return r;
  }
  // Whether the rectangle shown holds the box and is not much larger than
  // it needs to be (the window keeps its aspect ratio).
  static bool Fits(const TRectRec& shown, const TRectRec& box, double slack = 1.5) {
    const double eps = 1e-6 * std::max(1.0, std::fabs(box.MaxX));
    const bool holds = shown.MinX <= box.MinX + eps && shown.MaxX >= box.MaxX - eps && shown.MinY <= box.MinY + eps &&
                       shown.MaxY >= box.MaxY - eps;
    const double needX = box.MaxX - box.MinX, needY = box.MaxY - box.MinY;
    const bool tight = (shown.MaxX - shown.MinX) <= slack * needX || (shown.MaxY - shown.MinY) <= slack * needY;
    return holds && tight;
  }
  // Pixels of the picture of exactly that colour.
  static int Pixels(const QImage& picture, QRgb colour) {
    int n = 0;
    const QImage img = picture.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < img.height(); ++y) {
      const auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
      for (int x = 0; x < img.width(); ++x)
        if ((line[x] & 0xFFFFFF) == (colour & 0xFFFFFF)) ++n;
    }
    return n;
  }
};

}  // namespace sulka::testing
