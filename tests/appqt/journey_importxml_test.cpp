// "Import lesního plánu z XML" of the main window's "Model" menu: the user
// picks a forest plan in XML, keeps the inventory out ("Opustit" in the
// folder window), and the plan's stand groups and lines land in the project's data
// and show in the map window, with the closing report in the status bar.
// Screenshots before and after when SULKA_SAVE_IMAGES names a folder.
#include <gtest/gtest.h>

#include "journey_fixture.h"

#include <cmath>
#include <fstream>
#include <string>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QImage>
#include <QTest>

#include "core/tools/world.h"
#include "forestdata/inventory/qt/sourcesearchform.h"
#include "forestdata/inventory/unit/sourcesearch.h"
#include "forestmodel/forestunits.h"
#include "geometry/features.h"
#include "ui/filechooser.h"
#include "ui/qt/qtwidgets.h"

namespace sulka {
namespace {

using testing::MapJourney;
using testing::RunUntil;
using testing::WhenModal;

class ImportXmlJourney : public MapJourney {
 protected:
  ImportXmlJourney() : MapJourney("importxmljourney") {}
  void TearDown() override {
    ResetQtModalRunsWait();
    Services().Set<FileChooserService>(nullptr);
    Services().Set<SourceSearchRunService>(nullptr);
    MapJourney::TearDown();
  }
  // One stand group of two storeys, 80 m square about the middle of the
  // map, and a cartographic line across it. Points are written as the
  // format has them: |model Y| $ |model X|.
  std::string Plan() {
    const TPointRec c = ModelAt(QPoint(Image()->width() / 2, Image()->height() / 2));
    const double x = std::round(c.X) - 40, y = std::round(c.Y) - 40, s = 80;
    auto b = [](double px, double py) {
      return "<B S=\"" + std::to_string(std::fabs(py)) + "$" + std::to_string(std::fabs(px)) + "\"/>\r\n";
    };
    std::string text =
        "<?xml version=\"1.0\" encoding=\"Windows-1250\"?>\r\n<DATAISLH>\r\n"
        "<LHC LHC_KOD=\"611001\" LHC_NAZ=\"Vranov\">\r\n<ODD ODD=\"7\">\r\n<DIL DIL=\"a\">\r\n<POR POR=\"1\">\r\n"
        "<PSK PSK=\"1\">\r\n<PSK_OBRAZ><MP><P><L>\r\n";
    text += b(x, y) + b(x + s, y) + b(x + s, y + s) + b(x, y + s) + b(x, y);
    text +=
        "</L></P></MP></PSK_OBRAZ>\r\n<ETZ ETAZ=\"1\" VEK=\"95\" ZAKM=\"8\"/>\r\n"
        "<ETZ ETAZ=\"2\" VEK=\"15\" ZAKM=\"2\"/>\r\n</PSK>\r\n</POR>\r\n</DIL>\r\n</ODD>\r\n"
        "<KLO L_=\"CESTY\" LIN_DRUH=\"2100\" LIN_BARVA=\"4\"><KLO_OBRAZ><L>\r\n";
    text += b(x - 20, y + s / 2) + b(x + s + 20, y + s / 2);
    text += "</L></KLO_OBRAZ></KLO>\r\n</LHC>\r\n</DATAISLH>\r\n";
    const std::string path = (base_ / "plan.xml").string();
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  AnsweringFileChooser chooser;
};

TEST_F(ImportXmlJourney, ThePlanLandsInTheDataAndShows) {
  ASSERT_NE(Start(), nullptr);
  Settle();
  const std::string file = Plan();
  Services().Set<FileChooserService>(&chooser);
  chooser.answers.push_back({file});
  // The folder for the inventory: none this time. The folder window runs
  // modally, as for the user.
  SetQtModalRunsWait(true);
  // The folder window itself, run modally as the program runs it for a
  // person (the offscreen platform otherwise answers it unseen).
  Services().Set<SourceSearchRunService>([](SourceSearchDialog& d) {
    TS_VyhlSoub1Form window(d, QApplication::activeWindow());
    window.exec();
  });
  std::string folderAsked;
  WhenModal([&](QWidget* modal) {
    folderAsked = modal->windowTitle().toStdString();
    for (QAbstractButton* b : modal->findChildren<QAbstractButton*>())
      if (b->text() == QString::fromUtf8("Opustit")) {
        QTest::mouseClick(b, Qt::LeftButton);
        return true;
      }
    return false;
  });
  const QImage before = Shot("before");
  QAction* import = form_->Action("a_ImportXML");
  ASSERT_NE(import, nullptr);
  EXPECT_EQ(import->text().toStdString(), "Import lesního plánu z XML");
  import->trigger();
  ASSERT_TRUE(RunUntil([&] { return form_->StatusText().rfind("Import lesního plánu z XML", 0) == 0; }))
      << form_->StatusText() << "\n" << Boxes();
  EXPECT_EQ(folderAsked, "Složka Kev 98 pro inventář");
  EXPECT_EQ(form_->StatusText(),
            "Import lesního plánu z XML: oddělení 1, porostních skupin 1, částí parcel 0, záznamů s chybou 0; "
            "prvky ve vrstvách: CESTY 1");
  ASSERT_EQ(chooser.asked.size(), 1u);
  EXPECT_EQ(chooser.asked[0].caption, "Import lesního plánu z XML");
  // The model first in the data, drawn under the lines; the group coloured
  // by its storeys.
  TElement* lhc = Data()->FindElementByName("LHC");
  ASSERT_NE(lhc, nullptr);
  ASSERT_NE(lhc->As<Tgis_ForestModel>(), nullptr);
  EXPECT_EQ(Data()->IndexOf(lhc), 0);
  TEntity* groups = DataLayer("ARE_DET");
  ASSERT_NE(groups, nullptr);
  ASSERT_EQ(groups->GetCount(), 1);
  auto* group = groups->GetElement(0)->As<Tgis_PorostniSkupina>();
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->VEK_ST, 10);
  ASSERT_NE(DataLayer("CESTY"), nullptr);
  EXPECT_EQ(DataLayer("CESTY")->GetCount(), 1);
  EXPECT_NE(Data()->FindElementByName("KATASTR"), nullptr);
  const QImage after = Shot("after");
  EXPECT_NE(before, after);
  EXPECT_EQ(Boxes(), "");
}

}  // namespace
}  // namespace sulka
