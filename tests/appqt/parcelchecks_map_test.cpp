// The parcel-group levelling and the parcel-model check from the sample's
// map window: its "Parcely" and "Kontroly" bars run them on the open
// project; the levelling hatches the groups it reports, the check lists its
// findings.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <QApplication>
#include <QImage>

#include "app/maintool/maintool.h"
#include "app/maintool/mainwindow.h"
#include "app/qt/mainform.h"
#include "core/base/appsettings.h"
#include "core/base/codepage.h"
#include "core/base/paths.h"
#include "core/commands/commandline.h"
#include "core/elements/message.h"
#include "core/elements/owned.h"
#include "core/tools/world.h"
#include "forestmodel/forestunits.h"
#include "forestmodel/tools/skpcheck.h"
#include "forestmodel/tools/skplevelling.h"
#include "forestui/findings.h"
#include "geometry/geometryclasses.h"
#include "platform/ui.h"
#include "render/drawing/colorpalette.h"
#include "render/drawing/strokefont.h"
#include "shell/graphicform.h"
#include "shell/qt/shellqt.h"
#include "samplemap_fixture.h"
#include "support/platform/headlessservices.h"
#include "ui/widgets.h"

namespace sulka {
namespace {

class ParcelChecksMapTest : public testing::SampleMapWindowTest {
 protected:
  ParcelChecksMapTest() : SampleMapWindowTest("sulka-parcelchecks-map") {}
};

TEST_F(ParcelChecksMapTest, TheKatastrBarLevelsAndChecksTheOpenProject) {
  ASSERT_NE(Window(), nullptr);
  ASSERT_NE(Window()->GetForm(), nullptr);
  const QImage before = Picture("parcelchecks_map_before.png");

  RunButton("Mapa_VyrovnaniSKP.zof");
  // Each parcel group is covered by its stand groups' 6 ha (the clearing
  // 2b3 is cut out of its neighbours): nothing is off, nothing hatched.
  ASSERT_NE(Forest(), nullptr);
  EXPECT_NEAR(GroupFixedArea(1, "a", "1a1"), 1.5, 1e-9);
  EXPECT_NEAR(GroupFixedArea(2, "b", "2b3"), 0.16, 1e-9);
  const auto levelling = ToolsOfWindow<TVyrovnani_SKP_DET>();
  ASSERT_EQ(levelling.size(), 1u);
  EXPECT_EQ(levelling[0]->FindingCount(), 0);
  const QImage levelled = Picture("parcelchecks_map_levelled.png");
  EXPECT_EQ(levelled, before);

  RunButton("Mapa_KontrolaSKP.zof");
  const auto checks = ToolsOfWindow<TKontrola_SKP>();
  ASSERT_EQ(checks.size(), 1u);
  // The sample's data holds the parcel-part layer, so only the groups whose
  // parts are not in the plan are found.
  EXPECT_EQ(checks[0]->ErrorLayerOf(TKontrola_SKP::kSKPParzar)->GetCount(), 2);
  EXPECT_EQ(checks[0]->GetOutput()->AsEntity()->FindElementByName("ARE_PAR není nastavena!"), nullptr);
  const QImage checked = Picture("parcelchecks_map_checked.png");
  // Nothing is hatched over the map (a hatch of whole groups would swallow
  // the selections drawn over it): the findings are listed in the check's
  // window, which leads to each of them.
  EXPECT_EQ(checked, levelled);
  TElement* list = checks[0]->FindElementByName("Nalezy");
  ASSERT_NE(list, nullptr);
  ASSERT_NE(list->As<TFindingsList>(), nullptr);
  const std::vector<std::string> rows = list->As<TFindingsList>()->Rows();
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[1], "SKP obsahuje PARZAR NE! (2)");
  // A later full redraw leaves the map as it was.
  PostMessageTo(nullptr, MessageCode::Redraw, Window(), nullptr);
  Deliver();
  EXPECT_EQ(Picture("parcelchecks_map_redrawn.png"), checked);

  // A second press runs a fresh tool in place of the first one.
  RunButton("Mapa_VyrovnaniSKP.zof");
  EXPECT_EQ(ToolsOfWindow<TVyrovnani_SKP_DET>().size(), 1u);
  EXPECT_EQ(services.ui.Texts(),
            // A levelling that finds nothing says so too.
            (std::vector<std::string>{"Vyrovnání SKP: skupin parcel 2, počet chyb 0",
                                      "Kontrola SKP: skupin parcel 2, počet chyb 2",
                                      "Vyrovnání SKP: skupin parcel 2, počet chyb 0"}));
}

// "Seznam chyb" lists the parcel-model check's findings too: each error
// layer that holds any, by its message, and under it what fell into it.
// Before any check it says that none ran.
TEST_F(ParcelChecksMapTest, TheErrorListListsTheParcelModelCheck) {
  ASSERT_NE(Window(), nullptr);
  const std::filesystem::path written = base / "samples" / "SeznamChyb.txt";
  RunButton("Kontroly_SeznamChyb.zof");
  EXPECT_EQ(Window()->GetText(), "Žádná kontrola zatím neproběhla");
  EXPECT_FALSE(std::filesystem::exists(written));

  RunButton("Mapa_KontrolaSKP.zof");
  const auto checks = ToolsOfWindow<TKontrola_SKP>();
  ASSERT_EQ(checks.size(), 1u);
  ASSERT_EQ(checks[0]->ErrorLayerOf(TKontrola_SKP::kSKPParzar)->GetCount(), 2);
  RunButton("Kontroly_SeznamChyb.zof");
  // Every layer with findings, in the check's order: the four errors the
  // check counted.
  std::string expected;
  int errors = 0;
  for (TElement* layer : checks[0]->GetOutput()->AsEntity()->Children()) {
    if (layer->AsEntity()->IsEmpty()) continue;
    expected += "TDI: " + layer->GetName() + "\r\n";
    for (TElement* e : layer->AsEntity()->Children()) {
      expected += "TDI: " + e->GetName() + "\r\n";
      ++errors;
    }
  }
  EXPECT_EQ(errors, 4);
  EXPECT_NE(expected.find("TDI: SKP obsahuje PARZAR NE!\r\n"), std::string::npos);
  std::ifstream in(written, std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  EXPECT_EQ(CodePageToUtf8(text, CodePage::Win1250), expected);
}

}  // namespace
}  // namespace sulka
