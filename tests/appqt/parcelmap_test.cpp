// The parcel-model maintenance and the parcel searches from the sample's
// map window: its "Parcely" bar runs each tool on the open project, the
// maintenance tools tell what they did and the searches hatch what they
// found.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <QApplication>
#include <QImage>

#include "app/maintool/maintool.h"
#include "app/maintool/mainwindow.h"
#include "app/qt/mainform.h"
#include "core/base/appsettings.h"
#include "core/base/paths.h"
#include "core/commands/commandline.h"
#include "core/elements/owned.h"
#include "core/tools/world.h"
#include "forestmodel/forestunits.h"
#include "forestmodel/parcels.h"
#include "forestmodel/tools/forestparcelconnection.h"
#include "forestmodel/tools/parcelsearch.h"
#include "platform/ui.h"
#include "render/drawing/colorpalette.h"
#include "render/drawing/strokefont.h"
#include "shell/frameselection.h"
#include "shell/graphicform.h"
#include "shell/qt/shellqt.h"
#include "samplemap_fixture.h"
#include "forestui/map_support.h"
#include "support/platform/headlessservices.h"
#include "ui/widgets.h"

namespace sulka {
namespace {

class ParcelMapTest : public testing::SampleMapWindowTest {
 protected:
  ParcelMapTest() : SampleMapWindowTest("sulka-parcelmap") {}
  std::vector<Tgis_SkupinaParcel*> Groups() {
    std::vector<Tgis_SkupinaParcel*> out;
    for (TElement* k : Parcels()->Children())
      if (auto* area = k ? k->As<Tgis_Katastr>() : nullptr)
        for (TElement* g : area->GetSkupinyParcel()->Children())
          if (auto* group = g ? g->As<Tgis_SkupinaParcel>() : nullptr) out.push_back(group);
    return out;
  }
};

TEST_F(ParcelMapTest, TheParcelyBarKeepsTheModelAndTellsWhatItDid) {
  ASSERT_NE(Window(), nullptr);
  ASSERT_NE(Window()->GetForm(), nullptr);
  struct Case {
    const char* script;
    const char* tool;
    std::string message;
  };
  const Case cases[] = {
      // The sample's parcels already have their parts in ARE_PAR.
      {"Parcely_Upgrade.zof", "UpgradeParcel",
       "Vrstva ploch už obsahuje části parcel: model označen jako verze 2, nic dalšího se nemění."},
      {"Parcely_Uklid.zof", "UklidParcel",
       "V modelu Parcel bylo odstraněno 0 prázdných jednotek\r\nponechaných částí s geometrií: 3"},
      {"Parcely_Precislovani.zof", "PrecislovaniSKP", "Skupiny parcel přečíslovány: 2, prázdných skupin zrušeno: 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    EXPECT_EQ(Press(c.script), c.message);
    // The maintenance tools leave the window once they are done.
    EXPECT_TRUE(ToolsNamed(c.tool).empty());
  }
  EXPECT_EQ(Parcels()->Version, 2);
  std::vector<int32_t> numbers;
  for (Tgis_SkupinaParcel* g : Groups()) numbers.push_back(g->GetCislo());
  EXPECT_EQ(numbers, (std::vector<int32_t>{1, 2}));

  // One cadastral area: both groups, uncoloured in the sample, take its colour.
  for (Tgis_SkupinaParcel* g : Groups()) EXPECT_EQ(g->Barva, 0);
  RunButton("Parcely_BarvyKU.zof");
  for (Tgis_SkupinaParcel* g : Groups()) EXPECT_EQ(g->Barva, 1);
  EXPECT_TRUE(ToolsNamed("BarvySKP").empty());
}

TEST_F(ParcelMapTest, TheParcelySearchesHatchWhatTheyFind) {
  ASSERT_NE(Window(), nullptr);
  ASSERT_NE(Window()->GetForm(), nullptr);
  struct Case {
    const char* script;
    const char* layer;
    int found;
  };
  // The sample's parts are hectares large and its groups are single
  // rectangles; its boundary lines carry no accuracy code, so each part is
  // found by the accuracy search.
  const Case cases[] = {
      {"Parcely_MaleCasti.zof", "PARZAR-", 0},
      {"Parcely_Presnost.zof", "ATR_PUV 0", 3},
      {"Parcely_VicedilneSkupiny.zof", "Multi-Areas ", 0},
  };
  const QImage before = Picture("parcelmap_before_search.png");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    RunButton(c.script);
    // A press takes the place of the previous search.
    const auto tools = ToolsNamed("HledaniParcel");
    ASSERT_EQ(tools.size(), 1u);
    TElement* result = tools[0]->GetOutput();
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->GetName(), c.layer);
    EXPECT_EQ(result->AsEntity()->GetCount(), c.found);
    const QImage after = Picture(std::string("parcelmap_") + c.layer + ".png");
    if (c.found > 0) {
      EXPECT_NE(after, before);
    } else {
      EXPECT_EQ(after, before);
    }
  }
  // No part is small, so none left the plan.
  for (TElement* e : DataLayer("ARE_PAR")->Children()) {
    auto* part = e ? e->As<Tgis_ParcelaCast>() : nullptr;
    ASSERT_NE(part, nullptr);
    EXPECT_TRUE(part->ParZar);
  }
  // The levelling and the check of the "Parcely" and "Kontroly" bars take the search's
  // place, so that only one tool's findings are hatched.
  RunButton("Mapa_KontrolaSKP.zof");
  EXPECT_TRUE(ToolsNamed("HledaniParcel").empty());
}

TEST_F(ParcelMapTest, TheConnectionChecksLinkTheSampleForestToItsParcelGroups) {
  ASSERT_NE(Window(), nullptr);
  Tgis_ForestModel* forest = Forest();
  ASSERT_NE(forest, nullptr);
  struct Case {
    const char* script;
    int updated, missing;
    std::string message;
  };
  // A unit is looked up at its reference point, inside each sample
  // rectangle.
  const Case cases[] = {
      {"Parcely_VazbySkupin.zof", 9, 0,
       "Hotovo, 9 ploch aktualizováno, 0 skupin parcel nenalezeno, 0por.sk ve více SKP"},
      {"Parcely_VazbyPorostu.zof", 4, 0, "Hotovo, 4 ploch aktualizováno, 0 skupin parcel nenalezeno, 0por. ve více SKP"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    services.ui.Clear();
    RunButton(c.script);
    const auto tools = ToolsNamed("HledaniParcel");
    ASSERT_EQ(tools.size(), 1u);
    auto* check = tools[0]->As<TCheckForestParcelDetailConnection>();
    ASSERT_NE(check, nullptr);
    EXPECT_EQ(check->Updated, c.updated);
    EXPECT_EQ(check->Missing, c.missing);
    EXPECT_EQ(check->Multiple, 0);
    ASSERT_FALSE(services.ui.Texts().empty());
    EXPECT_EQ(services.ui.Texts().back(), c.message);
  }
  // Compartment 1 lies on the municipality's land, compartment 2 on the
  // private owner's: every stand group is linked to the group under it.
  for (const char* name : {"1a1", "1a2", "1b1", "1b2", "2a1", "2a2", "2b1", "2b2", "2b3"}) {
    SCOPED_TRACE(name);
    const int odd = name[0] - '0';
    const std::string dilec(1, name[1]);
    Tgis_PorostniSkupina* g = forest->FindOrCreateSkupinaByPath(412, 1, odd, dilec, "1", name);
    ASSERT_NE(g->GetSkupinaParcel(), nullptr);
    EXPECT_EQ(g->GetSkupinaParcel()->Comment, odd == 1 ? "Obecní les" : "Soukromý les Černý");
  }
}

// "Kopie skupiny" copies the group picked with "Výběr parcel" into a model
// of its own; a second press finds the area, parcels and group again and
// only adds the parts anew.
TEST_F(ParcelMapTest, TheSelectedGroupIsCopiedIntoAModelOfItsOwn) {
  TGraphicForm* w = Window();
  ASSERT_NE(w, nullptr);
  w->SetPropertyText("ActiveToolName", "VyberParcel");
  Deliver();
  auto* vyber = w->GetActiveTool() ? w->GetActiveTool()->As<TFrameSelectionTool>() : nullptr;
  ASSERT_NE(vyber, nullptr);
  testing::ClickAt(vyber, w, -720450, -1050150);
  auto* picked = vyber->Selected() ? vyber->Selected()->As<Tgis_SkupinaParcel>() : nullptr;
  ASSERT_NE(picked, nullptr);
  ASSERT_EQ(picked->Comment, "Soukromý les Černý");

  TEntity* data = Data();
  for (int press = 1; press <= 2; ++press) {
    SCOPED_TRACE(press);
    const std::string report = Press("Parcely_KopieSkupiny.zof");
    ASSERT_FALSE(report.empty());
    EXPECT_NE(report.find("Části parcel výběru duplikovány do modelu KOPIE."), std::string::npos) << report;
    EXPECT_NE(report.find("nových parcel: " + std::string(press == 1 ? "2" : "0")), std::string::npos) << report;
    EXPECT_TRUE(ToolsNamed("KopieSkupiny").empty());
    auto* copy = data->FindElementByName("KOPIE") ? data->FindElementByName("KOPIE")->As<Tgis_ParcelModel>() : nullptr;
    ASSERT_NE(copy, nullptr);
    Tgis_Katastr* area = copy->FindKatastr(781258);
    ASSERT_NE(area, nullptr);
    ASSERT_EQ(area->GetSkupinyParcel()->GetCount(), 1);
    EXPECT_EQ(area->GetSkupinyParcel()->Children()[0]->As<Tgis_SkupinaParcel>()->Comment, "Soukromý les Černý");
    EXPECT_EQ(data->FindElementByName("ARE_KOPIE")->AsEntity()->GetCount(), 2 * press);
  }
  // The source keeps its own parts.
  EXPECT_EQ(data->FindElementByName("ARE_PAR")->AsEntity()->GetCount(), 3);
}

}  // namespace
}  // namespace sulka
