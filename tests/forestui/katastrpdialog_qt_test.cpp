// The parcel dialog under Qt on the offscreen platform: shown at its default
// size in both modes and grabbed to a PNG as the user would see it.

#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>

#include <filesystem>
#include <string>

#include "forestui/qt/forestuiqt.h"
#include "katastrp_fixture.h"
#include "shell/qt/shellqt.h"
#include "ui/qt/qtwidgets.h"

namespace sulka::testing {
namespace {

class KatastrPQtTest : public KatastrPTest {
 protected:
  void SetUp() override {
    KatastrPTest::SetUp();
    Services().Install(ServiceSet().With(QtShellServices()).With(QtForestUiServices()));
  }
};

TEST_F(KatastrPQtTest, ShowsEveryPanelAtItsDefaultSize) {
  struct Row {
    const char* name;
    bool par;
    const char* dynamicProps;
    int height;  // the client height: the visible panels stacked
  };
  // Panels: 62 + 67 (+ 143 parcel) (+ grid: rows x 21 + 6) (+ 27 two areas) + 43.
  for (const Row& row : {Row{"katastrpdialog-parcel", true, "Vlastni,Poznamka", 62 + 67 + 143 + 48 + 43},
                         Row{"katastrpdialog-group", false, "", 62 + 67 + 27 + 43}}) {
    SCOPED_TRACE(row.name);
    dialog->PAR = row.par;
    dialog->DynamicProps = row.dynamicProps;
    dialog->OldObjectText = row.par ? "Část parcely" : "Skupina parcel";
    dialog->Comment = " – katastr 600";
    cast100->PKCIS = 56;
    TGeometryElement* f = row.par ? static_cast<TGeometryElement*>(cast100) : skp12;
    TAreaElement* area = row.par ? static_cast<TAreaElement*>(f->GetGeometry()) : NewArea(20, 120, 70, 160);
    if (!row.par) f->SetNextGeometry(area);
    const std::string png =
        (std::filesystem::temp_directory_path() / (std::string("sulka_") + row.name + ".png")).string();
    bool grabbed = false;
    int width = 0, height = 0;
    Run(area, f, DialogAnswer().Do([&](IForm& form) {
      grabbed = form.GrabToFile(png);
      QWidget* w = WidgetOf(&form);
      width = w->width();
      height = w->height();
    }).Click("b_Storno"));
    ASSERT_TRUE(grabbed);
    EXPECT_EQ(width, 335);
    EXPECT_EQ(height, row.height);
    EXPECT_FALSE(QImage(QString::fromStdString(png)).isNull());
  }
}

// Picking a group from the Qt combo box: the box keeps the number and the
// group becomes the model's current one, also for the first item.
TEST_F(KatastrPQtTest, PickingAGroupKeepsIt) {
  for (int index : {0, 1}) {
    SCOPED_TRACE(index);
    std::string kept;
    Run(static_cast<TAreaElement*>(cast200->GetGeometry()), cast200,
        DialogAnswer()
            .SetItemIndex("ed_SkParc", index)
            .Do([&](IForm& f) { kept = f.FindControl("ed_SkParc")->Caption(); })
            .Click("b_Storno"));
    EXPECT_EQ(kept, index == 0 ? "12" : "13");
    EXPECT_EQ(parcels->GetActualSkupinaParcel(), index == 0 ? skp12 : skp13);
  }
}

}  // namespace
}  // namespace sulka::testing
