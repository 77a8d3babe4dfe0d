// The parcel-model consistency check: each error layer on a model that
// triggers it, the sound model triggering none.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/base/strutil.h"
#include "forestmodel/tools/skpcheck.h"
#include "geometry/features.h"
#include "skp_fixture.h"

namespace sulka::testing {
namespace {

// Each test starts from a model in which the check finds nothing and then changes it, so an entry
// in an error layer can be traced to that change. The members stay reachable for the tests to
// alter.
class SkpCheckTest : public SkpTest {
 public:
  // A sound model: group 1 (1 ha, drawn as 1 ha) with parcel 10 of one part
  // in the plan, linked to stand 1a1; group 0 with parcel 20 of one part
  // outside the plan, no geometry and no links. Both parts are in the
  // parcel-part layer.
  void SetUp() override {
    // The base makes the model, the cadastral area and the forest model, so it must run before
    // anything here is created in them.
    SkpTest::SetUp();
    g1 = Group(1, 1.0, Rect(0, 0, 100, 100));
    p10 = Parcel(g1, 10, 1.0);
    part10 = Part(p10, 1.0, true, Rect(0, 0, 100, 100));
    stand = forest->FindOrCreatePorostByPath(1, 1, 1, "a", "1");
    // The link is set from the stand's side and gives group 1 its stand link; a numbered group
    // without one would be reported.
    stand->SetSkupinaParcel(g1);
    g0 = Group(0, 0);
    p20 = Parcel(g0, 20, 0.5);
    part20 = Part(p20, 0.5, false, Rect(200, 0, 50, 100));
    parts = new TAreaCollection();
    // Being in the owned list, the collection is freed by TearDown before the model whose parts it
    // refers to.
    owned.push_back(parts);
    parts->AddElement(part10);
    parts->AddElement(part20);
  }
  TKontrola_SKP* Check() {
    auto* tool = Tool<TKontrola_SKP>();
    // Tool() sets only the parcel model as input. The part layer has to be given separately, or
    // the run ends with the layer renamed as not set.
    tool->SetARE_PAR(parts);
    return tool;
  }
  // The error layers that got entries, as "name=count".
  static std::vector<std::string> Errors(TKontrola_SKP* tool) {
    std::vector<std::string> out;
    // Comparing the last two characters drops only a count of zero: a count of 10 ends in "10",
    // not in "=0".
    for (const std::string& l : LayersOf(tool))
      if (l.substr(l.size() - 2) != "=0") out.push_back(l);
    return out;
  }

  // SetUp assigns these pointers anew, so they hold only until the next TearDown, which frees the
  // model and what is in it.
  Tgis_SkupinaParcel *g1 = nullptr, *g0 = nullptr;
  Tgis_Parcela *p10 = nullptr, *p20 = nullptr;
  Tgis_ParcelaCast *part10 = nullptr, *part20 = nullptr;
  Tgis_Porost* stand = nullptr;
  TAreaCollection* parts = nullptr;
};

// The whole list of filled layers is compared, in container order, so a fault that also fills a
// further layer fails its case.
TEST_F(SkpCheckTest, EachErrorLayerHasItsFault) {
  struct Case {
    const char* name;
    // The fault gets the fixture as an argument and reads the pointers when it runs, because the
    // table is built before the model is remade for each case.
    std::function<void(SkpCheckTest&)> fault;
    std::vector<std::string> errors;
  };
  const Case cases[] = {
      {"a sound model", [](SkpCheckTest&) {}, {}},
      {"an empty cadastral area", [](SkpCheckTest& t) { t.model->FindOrCreateKatastr(600002); }, {"Prázdné KU!=1"}},
      {"an area with a group but no parcels",
       [](SkpCheckTest& t) {
         Tgis_Katastr* k = t.model->FindOrCreateKatastr(600002);
         // The stand link keeps this group from counting as an empty one. Its number 1 is a valid
         // start, so only the missing parcels are reported, once for the area and once for the
         // group.
         k->FindOrCreateSkupinaParcel(1)->SetNextPorost(t.stand);
       },
       {"KU bez PARcel!=1", "SKP neobsahuje PARcely!=1"}},
      {"an area with parcels but no groups",
       [](SkpCheckTest& t) { t.model->FindOrCreateKatastr(600002)->FindOrCreateParcela(5, 0, -1, nullptr); },
       {"KU bez SKP!=1"}},
      {"a gap in the group numbers", [](SkpCheckTest& t) { t.g1->SetCislo(2); }, {"Číslování SKP!=1"}},
      {"parts that miss their parcel's area", [](SkpCheckTest& t) { t.part10->SetVymera(0.9); },
       {"MultiPAR SUM!=1"}},
      {"a part of the layer without an area",
       [](SkpCheckTest& t) {
         // This part belongs to no parcel, so it has neither area nor group, yet it is expected
         // only in the layer for the missing area.
         auto* orphan = new Tgis_ParcelaCast();
         t.parts->AddElement(orphan);
       },
       {"PAR bez KU!=1"}},
      {"a part of the layer without a group",
       [](SkpCheckTest& t) { t.parts->AddElement(t.Part(t.Parcel(nullptr, 30, 0), 0)); }, {"PAR bez SKP!=1"}},
      {"an empty group", [](SkpCheckTest& t) { t.Group(2); }, {"Prázdná SKP!=1"}},
      {"a group with stand links only", [](SkpCheckTest& t) { t.Group(2)->SetNextPorost(t.stand); },
       {"SKP neobsahuje PARcely!=1"}},
      {"a numbered group without stand links", [](SkpCheckTest& t) { t.g1->SetDisconnect(true); },
       {"SKP nemá DET!=1"}},
      {"a numbered group with a part outside the plan", [](SkpCheckTest& t) { t.part10->ParZar = false; },
       {"SKP obsahuje PARZAR NE!=1"}},
      {"a drawn area apart from the parcels'", [](SkpCheckTest& t) { t.g1->SetGeometry(Rect(0, 0, 100, 110)); },
       {"SKP:PAR SUM!=1"}},
      {"an official area apart from the parcels'", [](SkpCheckTest& t) { t.g1->SetVymera(1.5); },
       {"SKP:PAR SUM!=1"}},
      {"a numbered group without official area and quality code 1", [](SkpCheckTest& t) { t.g1->SetVymera(0); },
       {"SKP Chybná KVAL_P!=1"}},
      {"quality code 4 is right for it",
       [](SkpCheckTest& t) {
         t.g1->SetVymera(0);
         t.g1->KVAL_P = 4;
       },
       {}},
      {"group 0 with a part in the plan", [](SkpCheckTest& t) { t.part20->ParZar = true; },
       {"SKP0 obsahuje PARZAR ANO!=1"}},
      {"group 0 with a geometry", [](SkpCheckTest& t) { t.g0->SetGeometry(Rect(200, 0, 50, 100)); },
       {"SKP0 má Geometrii!=1"}},
      {"group 0 with stand links", [](SkpCheckTest& t) { t.g0->SetNextPorost(t.stand); }, {"SKP0 má DET!=1"}},
      {"group 0 is not examined for sums, quality code or links",
       [](SkpCheckTest& t) {
         // The 3 ha differ from the 0.5 ha of parcel 20, which would be reported for a numbered
         // group.
         t.g0->SetVymera(3);
         t.g0->KVAL_P = 0;
       },
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The framework has already run SetUp, so the model is taken down first and built again. This
    // also frees the tool of the previous case, and faults cannot add up.
    TearDown();
    SetUp();
    c.fault(*this);
    TKontrola_SKP* tool = Check();
    tool->DoIt();
    EXPECT_EQ(Errors(tool), c.errors);
    int32_t findings = 0;
    // The number after the last equals sign is the entry count. Two expected layers with one entry
    // each give 2, which the tool's own count must match.
    for (const std::string& e : c.errors) findings += std::stoi(e.substr(e.rfind('=') + 1));
    EXPECT_EQ(tool->FindingCount(), findings);
    EXPECT_EQ(tool->Error, 0);
  }
}

TEST_F(SkpCheckTest, EntriesAreNamedByTheMeasuredValues) {
  g1->SetGeometry(Rect(0, 0, 100, 110));
  // The name shows this value with four decimals, as 1.2346.
  g1->SetVymera(1.23456);
  // Only the part is changed. Parcel 10 keeps its 1 ha, so the parts' sum reads 0.1 while the
  // group's sum of official areas still reads 1.
  part10->SetVymera(0.1);
  TKontrola_SKP* tool = Check();
  tool->DoIt();
  auto names = [](TEntity* layer) {
    std::vector<std::string> out;
    for (TElement* e : layer->Children()) out.push_back(e->GetName());
    return out;
  };
  // The expected names use the separator in force, so the test does not depend on the locale's
  // point or comma.
  const std::string sep(1, DecimalSeparator());
  EXPECT_EQ(names(tool->ErrorLayerOf(TKontrola_SKP::kMultiPARCheckSum)),
            (std::vector<std::string>{"10 V:1 Sum:0" + sep + "1"}));
  // One group can give two entries: the drawn area in square metres comes first, then the official
  // area in hectares.
  EXPECT_EQ(names(tool->ErrorLayerOf(TKontrola_SKP::kSKP_PARCheckSum)),
            (std::vector<std::string>{"1 P:11000 SUMp:10000", "1 V:1" + sep + "2346 SUMv:1"}));
  // The entries hold what they are about.
  EXPECT_EQ(tool->ErrorLayerOf(TKontrola_SKP::kMultiPARCheckSum)->GetElement(0)->AsEntity()->GetElement(0), part10);
  EXPECT_EQ(tool->ErrorLayerOf(TKontrola_SKP::kSKP_PARCheckSum)->GetElement(1)->AsEntity()->GetElement(0), g1);
}

TEST_F(SkpCheckTest, TheToleranceOfThePartsSum) {
  // Against a parcel of 0.1 ha, 0.10008 is 0.8 m² too much and passes, while 0.10010 is 1 m² too
  // much and fails.
  for (auto [parts, fails] : {std::pair{0.10008, false}, std::pair{0.10010, true}}) {
    SCOPED_TRACE(parts);
    Tgis_Parcela* p = Parcel(g1, 11, 0.1);
    // Neither half matches the parcel by itself, so the check has to add the parts up.
    Part(p, parts / 2);
    Part(p, parts / 2);
    TKontrola_SKP* tool = Check();
    tool->DoIt();
    // Only this layer is read, since parcel 11 also brings the parcels of group 1 to 1.1 ha
    // against its official 1 ha.
    EXPECT_EQ(tool->ErrorLayerOf(TKontrola_SKP::kMultiPARCheckSum)->GetCount(), fails ? 1 : 0);
    // The parcel leaves its group before the area frees it, and the next round starts with a
    // parcel 11 that has no parts.
    p->SetSkupinaParcel(nullptr);
    area->GetParcely()->FreeElement(p);
  }
}

// The order of entry does not matter, as 3, 1, 2 passes. A gap, a start at 2, a repeated number
// and a negative one each fail.
TEST_F(SkpCheckTest, GroupNumbersRiseByOneFromZeroOrOne) {
  struct Case {
    std::vector<int32_t> numbers;
    bool passes;
  };
  const Case cases[] = {{{0, 1, 2, 3}, true}, {{1, 2, 3}, true}, {{3, 1, 2}, true},  {{0, 2}, false},
                        {{2, 3}, false},      {{0, 1, 1}, false}, {{-1, 0, 1}, false}};
  int32_t code = 700000;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.numbers));
    Tgis_Katastr* k = model->FindOrCreateKatastr(++code);
    for (int32_t n : c.numbers) {
      // The groups are made directly, because looking up by number would return the existing group
      // 1 for the second 1 of the case 0, 1, 1.
      auto* g = new Tgis_SkupinaParcel();
      g->SetCislo(n);
      k->SetNextSkupinaParcel(g);
    }
    TKontrola_SKP* tool = Check();
    // Processing this one area keeps the fixture's own area out of the result.
    tool->ProcessKatastr(k);
    // A faulty numbering gives one entry for the area, not one for each wrong number.
    EXPECT_EQ(tool->ErrorLayerOf(TKontrola_SKP::kKUNumbering)->GetCount(), c.passes ? 0 : 1);
    model->FreeElement(k);
  }
}

TEST_F(SkpCheckTest, AFaultyPartLayerRenamesItsLayer) {
  // Without the layer, with an empty one, with a line feature third.
  TKontrola_SKP* none = Tool<TKontrola_SKP>();
  none->DoIt();
  EXPECT_EQ(LayersOf(none), (std::vector<std::string>{"ARE_PAR není nastavena!=0"}));

  auto* empty = new TAreaCollection();
  owned.push_back(empty);
  TKontrola_SKP* emptyCheck = Tool<TKontrola_SKP>();
  emptyCheck->SetARE_PAR(empty);
  emptyCheck->DoIt();
  EXPECT_EQ(LayersOf(emptyCheck), (std::vector<std::string>{"ARE_PAR je prázdná!=0"}));

  auto* orphan = new Tgis_ParcelaCast();
  parts->SetNextElement(orphan);
  auto* line = new TGeometryElement();
  // Index 2 puts the line right behind the two sound parts and moves the orphan behind it. Had the
  // run gone on, the orphan would have been entered as a part without an area.
  parts->InsertElement(2, line);
  auto* after = new Tgis_ParcelaCast();
  parts->SetNextElement(after);
  TKontrola_SKP* tool = Check();
  tool->DoIt();
  // The two parts before the line are examined, the orphan after it not.
  EXPECT_EQ(Errors(tool), (std::vector<std::string>{}));
  const std::vector<std::string> layers = LayersOf(tool);
  // The next line reads the first entry, so the test has to stop here if the list is empty.
  ASSERT_EQ(layers.size(), 1u);
  EXPECT_EQ(layers[0], "ARE_PAR neobsahuje parcely, ale " + line->ClassName() + " !=0");
  // Reading the layer afterwards makes a fresh one under its own name.
  EXPECT_EQ(tool->GetErrorLayer<TKontrola_SKP::kPARNoKU>()->GetName(), "PAR bez KU!");
  // The renamed layer stays in the container beside the fresh one.
  EXPECT_EQ(LayersOf(tool).size(), 2u);
}

TEST_F(SkpCheckTest, UnusedLayersReadEmptyUnderTheirNames) {
  TKontrola_SKP* tool = Check();
  tool->DoIt();
  for (int l : {TKontrola_SKP::kSKPPart, TKontrola_SKP::kSKPDETKvalp, TKontrola_SKP::kSKP_DETCheckSum}) {
    // The layer is used without a null test: the accessor has to hand one out even when the run
    // entered nothing in it.
    TRectEntity* layer = tool->ErrorLayerOf(l);
    EXPECT_EQ(layer->GetName(), TKontrola_SKP::LayerName(l));
    EXPECT_EQ(layer->GetCount(), 0);
  }
}

TEST_F(SkpCheckTest, TheProgressEndsAndTheFindingsAreCounted) {
  // Group 1 keeps quality code 1, which is wrong without an official area: the first finding. The
  // part in the plan under group 0 is the second.
  g1->SetVymera(0);
  part20->ParZar = true;
  TKontrola_SKP* tool = Check();
  tool->DoIt();
  // Waiting messages are handled first, so the checks below see the state after the run has been
  // fully reported.
  services.pump.ProcessMessages();
  EXPECT_FALSE(tool->GetInProgress());
  EXPECT_EQ(main->starts, 1);
  EXPECT_EQ(main->ends, 1);
  EXPECT_EQ(services.ui.Texts(), (std::vector<std::string>{"Kontrola parcelního modelu: skupin parcel 2, počet chyb 2"}));
  // The check changed nothing.
  EXPECT_EQ(g1->KVAL_P, 1);
  EXPECT_EQ(g1->GetVymera(), 0);
}

}  // namespace
}  // namespace sulka::testing
