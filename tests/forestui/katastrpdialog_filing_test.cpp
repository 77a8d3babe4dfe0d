// The parcel dialog filing areas into the parcel model on OK: tables of what
// the user types -> what the model holds afterwards; refused filings change
// nothing.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/base/exceptions.h"
#include "core/elements/attributes.h"
#include "katastrp_fixture.h"

namespace sulka::testing {
namespace {

using Texts = std::vector<std::pair<const char*, const char*>>;

// One row of the filing table: the mode and starting feature, what is typed and ticked, and a
// check of the model afterwards. Rows are filled by position, so a new member has to go into every
// row at the same place.
struct FilingCase {
  const char* name;
  bool par;
  const char* feature;  // "" new area; "100", "200" the parts; "12", "13" the groups; "12+" group 12 of two areas
  Texts texts;
  std::vector<std::pair<const char*, bool>> checks;
  bool restricted;
  // Runs only once the dialog has ended with OK and has an output, so a check may use output
  // without testing it for null. The area is the one handed to the dialog, which lets a check tell
  // whether it was moved or kept.
  std::function<void(KatastrPTest&, TElement* output, TAreaElement* area)> check;
};

// Adds the parameter on top of the plain fixture, which the TEST_F cases below use as it is. SetUp
// runs for each row, so a row may merge or move groups without touching the next.
class KatastrPFilingTest : public KatastrPTest, public ::testing::WithParamInterface<FilingCase> {};

TEST_P(KatastrPFilingTest, FilesTheAreaAsTyped) {
  const FilingCase& c = GetParam();
  dialog->PAR = c.par;
  dialog->OnlyPSKManipulate = c.restricted;
  const std::string which = c.feature;
  TAreaElement* area = nullptr;
  TElement* feature = nullptr;
  if (which.empty()) {
    // Lies inside group 12's square of 0..100, so rows that type no group expect to land in
    // territory 600, group 12.
    area = NewArea(10, 10, 20, 20);
  } else if (which == "12+") {
    // A second area, above group 12's own square since y runs 110..120. It is added to the group
    // and is also the one handed over as picked, so the group holds two areas and the dialog is
    // told which one is meant.
    area = NewArea(10, 110, 20, 120);
    skp12->SetNextGeometry(area);
    feature = skp12;
  } else {
    // The casts give the branches one common type, as parts and groups are different classes.
    // Names not matched here end at group 13, so a new feature name needs its own branch.
    TGeometryElement* f = which == "100"  ? static_cast<TGeometryElement*>(cast100)
                          : which == "200" ? static_cast<TGeometryElement*>(cast200)
                          : which == "12"  ? static_cast<TGeometryElement*>(skp12)
                                           : static_cast<TGeometryElement*>(skp13);
    area = static_cast<TAreaElement*>(f->GetGeometry());
    feature = f;
  }
  DialogAnswer answer;
  // Texts come first, then ticks, and the button last, because the click ends the dialog.
  for (const auto& [control, text] : c.texts) answer.SetText(control, text);
  for (const auto& [control, on] : c.checks) answer.SetChecked(control, on);
  answer.Click("b_OK");
  // Run also puts the output on the loose list, so a feature that ends up outside the model is
  // still freed with the fixture.
  Run(area, feature, std::move(answer));
  EXPECT_TRUE(DialogDriver::Instance().Runs().back().problems.empty());
  // These two stop the test on failure, unlike the check above, because the row's check goes on to
  // use the output.
  ASSERT_EQ(dialog->Result, kResultOK);
  ASSERT_NE(dialog->GetOutput(), nullptr);
  c.check(*this, dialog->GetOutput(), area);
}

// The last argument names each case after its row. Test names have to be unique and made of
// letters and digits, so the row names are written as one word.
INSTANTIATE_TEST_SUITE_P(
    Table, KatastrPFilingTest,
    ::testing::Values(
        // Parcel mode.
        FilingCase{"NewAreaWithTheNumbersOfAParcelBecomesItsNextPart", true, "", {{"ed_Cislo", "100"}}, {}, false,
                   [](KatastrPTest& t, TElement* out, TAreaElement* area) {
                     auto* part = out->As<Tgis_ParcelaCast>();
                     // Parcel 100 already has cast100, so typing its number adds to it: one part
                     // before, two after, and the drawn area itself is the new part's geometry.
                     EXPECT_EQ(part->GetParcela(), t.par100);
                     EXPECT_EQ(part->GetGeometry(), area);
                     EXPECT_EQ(t.par100->PartCount(), 2);
                     EXPECT_EQ(part->GetSkupinaParcel(), t.skp12);
                     EXPECT_EQ(part->Znacka, 1);
                     // The colour comes from dialog->Color, set to 5 in SetUp.
                     EXPECT_EQ(part->Barva, 5);
                   }},
        FilingCase{"NewNumberMakesAParcelInTheGroupUnderTheArea", true, "", {{"ed_Cislo", "300"}, {"ed_Podlomeni", "2"}},
                   {}, false,
                   [](KatastrPTest& t, TElement* out, TAreaElement*) {
                     // The look-up takes number 300 with subdivision 2 from ed_Podlomeni; the
                     // third number was not typed and is 0.
                     Tgis_Parcela* p = t.KU(600)->FindParcela(300, 2, 0);
                     ASSERT_NE(p, nullptr);
                     EXPECT_EQ(out->As<Tgis_ParcelaCast>()->GetParcela(), p);
                     EXPECT_EQ(p->GetSkupinaParcel(), t.skp12);
                   }},
        FilingCase{"TerritoryAndGroupTypedAreCreated", true, "",
                   {{"ed_KU", "800"}, {"ed_SkParc", "5"}, {"ed_Cislo", "7"}}, {}, false,
                   [](KatastrPTest& t, TElement* out, TAreaElement*) {
                     auto* part = out->As<Tgis_ParcelaCast>();
                     // Typed numbers win over the place: the area lies over group 12 of territory
                     // 600, yet it is filed under 800 and 5, neither of which existed. The last
                     // check makes sure no parcel 7 was left in 600 as well.
                     EXPECT_EQ(part->GetKU_KOD(), 800);
                     EXPECT_EQ(part->GetSKUPAR_CIS(), 5);
                     EXPECT_EQ(part->GetPARCIS(), 7);
                     EXPECT_EQ(t.KU(600)->FindParcela(7, 0, 0), nullptr);
                   }},
        FilingCase{"MovingTheOnlyPartToAnotherNumberFreesTheOldParcel", true, "200", {{"ed_Cislo", "201"}}, {}, false,
                   [](KatastrPTest& t, TElement* out, TAreaElement*) {
                     // cast200 was the only part of parcel 200, so the parcel goes once the part
                     // moves to 201. Checks look parcels up by number and must not use t.par200
                     // after this.
                     EXPECT_EQ(t.KU(600)->FindParcela(200, 0, 0), nullptr);
                     Tgis_Parcela* p = t.KU(600)->FindParcela(201, 0, 0);
                     ASSERT_NE(p, nullptr);
                     EXPECT_EQ(out->As<Tgis_ParcelaCast>()->GetParcela(), p);
                     EXPECT_EQ(p->GetSkupinaParcel(), t.skp13);
                     // Still one: parcel 201 came into group 13 and parcel 200 left it.
                     EXPECT_EQ(t.skp13->GetParcely()->GetCount(), 1);
                   }},
        FilingCase{"AttributesGoToTheParcelAndThePart", true, "100",
                   {{"ed_Vymera", "1,5"}, {"ed_PCVymera", "0.75"}, {"ed_LV", "10001"}, {"ed_LVC", "10002"},
                    {"ed_Kultura", "10"}, {"ed_PKCis", "56"}, {"ed_PKPod", "1"}, {"ed_PK_Dil", "3"},
                    {"ed_SuperID", "77"}, {"ed_Poznamka", "u cesty"}, {"ed_Kategorie", "32"},
                    {"ed_KATUZE_KOD_PUV", "0"}},
                   {{"cb_GP", true}, {"cb_NEP", true}, {"cb_PUPFL", true}, {"cb_PUPFLc", true}, {"cb_PARZAR", true}},
                   false,
                   [](KatastrPTest& t, TElement* out, TAreaElement*) {
                     auto* part = out->As<Tgis_ParcelaCast>();
                     // Editing keeps the same part object. The values are split between it and its
                     // parcel: ed_Vymera goes to the parcel and ed_PCVymera to the part, likewise
                     // ed_LV and ed_LVC.
                     EXPECT_EQ(part, t.cast100);
                     // Both decimal signs are accepted: "1,5" is read as 1.5 here and "0.75" as
                     // 0.75 below.
                     EXPECT_DOUBLE_EQ(t.par100->GetVymera(), 1.5);
                     EXPECT_DOUBLE_EQ(part->GetVymera(), 0.75);
                     EXPECT_EQ(t.par100->LV, 10001);
                     EXPECT_EQ(part->LVC, 10002);
                     EXPECT_EQ(t.par100->Kultura, 10);
                     EXPECT_EQ(part->PKCIS, 56);
                     EXPECT_EQ(part->PKPOD, 1);
                     EXPECT_EQ(part->PK_Dil, 3);
                     EXPECT_EQ(part->SuperID, 77);
                     EXPECT_EQ(part->Poznamka, "u cesty");
                     EXPECT_EQ(part->KATPAR_KOD, 32);
                     EXPECT_TRUE(part->GP && part->NEP && part->PUPFLc && part->ParZar && t.par100->PUPFL);
                     // The owner box was not typed into, so the owner set in SetUp has to survive.
                     EXPECT_EQ(part->GetMajitel(), t.obec);
                   }},
        FilingCase{"BuildingParcelIsStoredNegative", true, "", {{"ed_Cislo", "120"}}, {{"cb_Stavebni", true}}, false,
                   [](KatastrPTest&, TElement* out, TAreaElement*) {
                     // The tick is stored as the sign of the number: 120 typed becomes -120.
                     EXPECT_EQ(out->As<Tgis_ParcelaCast>()->GetPARCIS(), -120);
                   }},
        FilingCase{"WholeTerritoryOwnerGoesToTheTerritory", true, "100", {{"ed_Vlastnik", "1052"}},
                   {{"cb_IsKUMajitel", true}}, false,
                   [](KatastrPTest& t, TElement* out, TAreaElement*) {
                     // The fixture knows only owner "41234", so "1052" has to be created by the
                     // filing.
                     Tgis_Majitel* created = t.owners->FindMajitel("1052");
                     ASSERT_NE(created, nullptr);
                     EXPECT_EQ(t.KU(600)->GetMajitel(), created);
                     // The part keeps its own owner under the territory's.
                     EXPECT_EQ(out->FindOwnerByClass(Tgis_Majitel::StaticClass()), t.obec);
                   }},
        FilingCase{"OwnerZeroStoresNoOwner", true, "100", {{"ed_Vlastnik", "0"}}, {}, false,
                   [](KatastrPTest& t, TElement* out, TAreaElement*) {
                     EXPECT_EQ(out->As<Tgis_ParcelaCast>()->GetMajitel(), nullptr);
                     // Clearing the part's owner neither deletes "41234" from the list nor adds an
                     // owner "0".
                     EXPECT_EQ(t.owners->GetCount(), 1);
                   }},
        // Group mode.
        FilingCase{"GroupModeNewAreaJoinsTheGroupTyped", false, "", {{"ed_KU", "600"}, {"ed_SkParc", "13"}}, {}, false,
                   [](KatastrPTest& t, TElement* out, TAreaElement*) {
                     // In group mode the output is the group that took the area, here an existing
                     // one: its own square plus the new area make two.
                     EXPECT_EQ(out, t.skp13);
                     EXPECT_EQ(AreaCount(t.skp13), 2);
                     EXPECT_EQ(t.skp13->Barva, 5);
                   }},
        FilingCase{"GroupModeNewNumberMakesAGroup", false, "",
                   {{"ed_KU", "700"}, {"ed_SkParc", "1"}, {"ed_Vymera", "2,5"}, {"ed_Kategorie", "10"}}, {}, false,
                   [](KatastrPTest& t, TElement* out, TAreaElement* area) {
                     // Territory 700 exists but is empty, so only the group is new. The drawn area
                     // lies over 600, and again the typed territory decides.
                     Tgis_SkupinaParcel* g = t.KU(700)->FindSkupinaParcel(1);
                     EXPECT_EQ(out, g);
                     EXPECT_EQ(g->GetGeometry(), area);
                     EXPECT_DOUBLE_EQ(g->GetVymera(), 2.5);
                     EXPECT_EQ(g->KATPAR_KOD, 10);
                   }},
        FilingCase{"GroupModeEmptyTerritoryBoxLeavesTheGroupOutsideTheModel", false, "",
                   {{"ed_KU", ""}, {"ed_SkParc", "9"}}, {}, false,
                   [](KatastrPTest& t, TElement* out, TAreaElement* area) {
                     EXPECT_EQ(out->As<Tgis_SkupinaParcel>()->GetGeometry(), area);
                     // With no territory to go into, the group is made around the area but belongs
                     // to no owner; the loose list filled by Run frees it.
                     EXPECT_EQ(out->GetOwnersCount(), 0);
                     EXPECT_EQ(t.KU(600)->FindSkupinaParcel(9), nullptr);
                   }},
        FilingCase{"GroupModeRenumberingAWholeGroupMergesItIntoTheOther", false, "12",
                   {{"ed_KU", "600"}, {"ed_SkParc", "13"}}, {}, false,
                   [](KatastrPTest& t, TElement* out, TAreaElement*) {
                     EXPECT_EQ(out, t.skp13);
                     EXPECT_EQ(AreaCount(t.skp13), 2);
                     // Group 12 gives up its area but stays alive with none, while group 13 goes
                     // from one area to two.
                     EXPECT_EQ(AreaCount(t.skp12), 0);
                     // Outside the restricted mode the parcels stay.
                     EXPECT_EQ(t.par100->GetSkupinaParcel(), t.skp12);
                   }},
        FilingCase{"GroupModeAnotherTerritoryMovesTheGroup", false, "13", {{"ed_KU", "700"}, {"ed_SkParc", "13"}}, {},
                   false,
                   [](KatastrPTest& t, TElement* out, TAreaElement*) {
                     // Territory 700 has no group 13 to merge with, so the same object changes
                     // territory instead of a new one being made.
                     EXPECT_EQ(out, t.skp13);
                     EXPECT_EQ(t.skp13->GetKatastr(), t.KU(700));
                     EXPECT_EQ(t.KU(600)->FindSkupinaParcel(13), nullptr);
                   }},
        FilingCase{"GroupModeAreaOnlyMovesThePickedAreaAlone", false, "12+", {{"ed_KU", "600"}, {"ed_SkParc", "13"}},
                   {{"cb_AreaOnly", true}}, false,
                   [](KatastrPTest& t, TElement* out, TAreaElement*) {
                     EXPECT_EQ(out, t.skp13);
                     // Group 12 started with two areas here. The tick moves just the picked one,
                     // leaving 1 in group 12 and making 2 in group 13.
                     EXPECT_EQ(AreaCount(t.skp12), 1);
                     EXPECT_EQ(AreaCount(t.skp13), 2);
                   }},
        FilingCase{"RestrictedModeRenumberingMergesParcelsAndParts", false, "12", {{"ed_SkParc", "13"}}, {}, true,
                   [](KatastrPTest& t, TElement* out, TAreaElement*) {
                     EXPECT_EQ(out, t.skp13);
                     EXPECT_EQ(AreaCount(t.skp12), 0);
                     // In restricted mode the parcels go along with the area, and the emptied
                     // group is left without even a parcel list.
                     EXPECT_EQ(t.skp12->GetParcely(), nullptr);
                     EXPECT_EQ(t.par100->GetSkupinaParcel(), t.skp13);
                     EXPECT_EQ(t.skp13->GetParcely()->GetCount(), 2);
                     // Group 13 had no such value set in SetUp; the 10 is carried over from group
                     // 12.
                     EXPECT_EQ(t.skp13->KATPAR_KOD, 10);
                   }}),
    [](const ::testing::TestParamInfo<FilingCase>& info) { return std::string(info.param.name); });

// A filing that cannot be done is refused whole: nothing in the model
// changes, and the message names the field.
TEST_F(KatastrPTest, RefusedFilingChangesNothing) {
  struct Row {
    const char* name;
    bool par;
    bool restricted;
    bool existing;  // the group 12 (the part 100) rather than a new area
    Texts texts;
    const char* field;
  };
  // Each row mixes acceptable values with one cause of refusal. The first would otherwise make
  // parcel 201 and owner 99, so a filing that stopped halfway would show in the snapshot. In the
  // last row the number is fine, and the new area in restricted mode is what is refused.
  const Row rows[] = {
      {"area", true, false, true, {{"ed_Cislo", "201"}, {"ed_Vymera", "1,5ha"}, {"ed_Vlastnik", "99"}}, "Výměra"},
      {"part area", true, false, false, {{"ed_Cislo", "300"}, {"ed_Vymera", ""}, {"ed_PCVymera", "x"}}, "Výměra části"},
      {"territory", false, false, true, {{"ed_KU", "6o0"}, {"ed_SkParc", "13"}}, "Katastr"},
      {"group area", false, false, true, {{"ed_KU", "700"}, {"ed_SkParc", "13"}, {"ed_Vymera", "?"}}, "Výměra"},
      {"restricted new", false, true, false, {{"ed_SkParc", "13"}}, "Sk.parcel"},
  };
  // The rows share one world and one dialog. That works because a refusal leaves the model as it
  // was, and because both mode flags are set again on each pass.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    dialog->PAR = row.par;
    dialog->OnlyPSKManipulate = row.restricted;
    TElement* feature = row.existing ? (row.par ? static_cast<TElement*>(cast100) : skp12) : nullptr;
    TAreaElement* area = feature ? static_cast<TAreaElement*>(static_cast<TGeometryElement*>(feature)->GetGeometry())
                                 : NewArea(10, 10, 20, 20);
    // Taken after the area is made and before the dialog runs, so that a difference can only come
    // from the filing.
    const std::string before = Snapshot();
    DialogAnswer answer;
    for (const auto& [control, text] : row.texts) answer.SetText(control, text);
    answer.Click("b_OK");
    try {
      // The exception leaves Run before it records an output. A new area is still freed, because
      // NewArea has already put it on the loose list.
      Run(area, feature, std::move(answer));
      ADD_FAILURE() << "no refusal";
    } catch (const EConvertError& e) {
      // The field is searched for with its quotes, so "Výměra" does not match a message about
      // "Výměra části".
      EXPECT_NE(std::string(e.what()).find(std::string("\"") + row.field + "\""), std::string::npos) << e.what();
    }
    EXPECT_EQ(dialog->Result, kResultStorno);
    EXPECT_EQ(Snapshot(), before);
    // The output stays what SetOutput was given: the feature, or null for a new area.
    EXPECT_EQ(dialog->GetOutput(), feature);
  }
}

TEST_F(KatastrPTest, StornoAndDeleteFileNothing) {
  for (const char* button : {"b_Storno", "BitBtn1"}) {
    SCOPED_TRACE(button);
    const std::string before = Snapshot();
    // Number 555 is free, so if either button filed the area, a new parcel would show in the
    // snapshot.
    Run(NewArea(10, 10, 20, 20), nullptr, DialogAnswer().SetText("ed_Cislo", "555").Click(button));
    // BitBtn1 has its own result, 3, which tells the caller it apart from a plain cancel.
    EXPECT_EQ(dialog->Result, std::string(button) == "BitBtn1" ? 3 : kResultStorno);
    EXPECT_EQ(Snapshot(), before);
  }
}

// A group chosen from the group box stays in it and is the one filed, in
// group mode (the whole group merges into it) as in parcel mode.
TEST_F(KatastrPTest, GroupChosenFromTheListIsKeptAndFiled) {
  // Group mode goes first and both passes share the world. By the second pass group 12 has given
  // its area to group 13, but it still exists, so the list is expected to offer both again.
  for (bool par : {false, true}) {
    SCOPED_TRACE(par);
    dialog->PAR = par;
    TElement* feature = par ? static_cast<TElement*>(cast100) : skp12;
    std::string kept;
    std::vector<std::string> items;
    // The items are read before the choice and the caption after it, both while the dialog is
    // open. Index 1 is "13", and the caption shows whether the choice was kept.
    Run(static_cast<TAreaElement*>(static_cast<TGeometryElement*>(feature)->GetGeometry()), feature,
        DialogAnswer()
            .Do([&](IForm& f) { items = f.FindControl("ed_SkParc")->Items(); })
            .SetItemIndex("ed_SkParc", 1)
            .Do([&](IForm& f) { kept = f.FindControl("ed_SkParc")->Caption(); })
            .Click("b_OK"));
    EXPECT_EQ(items, (std::vector<std::string>{"12", "13"}));
    EXPECT_EQ(kept, "13");
    // Group mode returns the group itself, parcel mode returns the part, so there the part is
    // asked for its group.
    EXPECT_EQ(par ? static_cast<TElement*>(cast100->GetSkupinaParcel()) : dialog->GetOutput(), skp13);
    EXPECT_EQ(parcels->GetActualSkupinaParcel(), skp13);
  }
}

// Look-ups never create units, whatever the model's AutoCreate says: a
// territory or group looked up from its box is created on OK only.
TEST_F(KatastrPTest, LookUpsNeverCreateUnits) {
  parcels->AutoCreate = true;
  const std::string before = Snapshot();
  // Nothing lies under 310..320, so no territory or group can come from the place; what is current
  // afterwards comes from the boxes.
  Run(NewArea(310, 10, 320, 20), nullptr,
      DialogAnswer()
          .SetItemIndex("ed_KU", 1)  // 700
          .Do([&](IForm& f) {
            // A group number that names no group, as a stale list would offer.
            f.FindControl("ed_SkParc")->SetItems({"44"});
            f.FindControl("ed_SkParc")->SetItemIndex(0);
          })
          .Click("b_Storno"));
  // The snapshot lists groups even when they have no area or parcels, so an empty group 44 made by
  // the look-up would show.
  EXPECT_EQ(Snapshot(), before);
  // Which units are current is not part of the snapshot and is checked apart: 700 was found and
  // chosen, 44 was not found and leaves none.
  EXPECT_EQ(parcels->GetActualKatastr(), KU(700));
  EXPECT_EQ(parcels->GetActualSkupinaParcel(), nullptr);

  dialog->PAR = false;
  // The counterpart: the same numbers confirmed with OK do create group 44, in group mode so that
  // the output is the group.
  Run(NewArea(310, 10, 320, 20), nullptr, DialogAnswer().SetText("ed_KU", "700").SetText("ed_SkParc", "44").Click("b_OK"));
  EXPECT_EQ(dialog->GetOutput(), KU(700)->FindSkupinaParcel(44));
}

TEST_F(KatastrPTest, ExtraAttributesGoToTheFeaturesRecord) {
  dialog->DynamicProps = "Vlastni, Druhy";
  // The part needs a record before a text can be stored in it. Only "Vlastni" gets a value, so
  // "Druhy" tests a name the record does not hold yet.
  cast100->SetProperties(new TDynamicProperties());
  cast100->SetPropertyText("Vlastni", "puvodni");
  std::vector<std::string> rows;
  Run(static_cast<TAreaElement*>(cast100->GetGeometry()), cast100,
      DialogAnswer()
          .Do([&](IForm& f) { rows = f.FindControl("SG")->Items(); })
          .SetItems("SG", {"Vlastni\tano", "Druhy\tdva"})
          .Click("b_OK"));
  // Read before the rows were replaced: name and value with a tab between, in the order of
  // DynamicProps without the blank after the comma. "Druhy" has no value yet and shows an empty
  // one.
  EXPECT_EQ(rows, (std::vector<std::string>{"Vlastni\tpuvodni", "Druhy\t"}));
  EXPECT_EQ(cast100->GetPropertyText("Vlastni"), "ano");
  EXPECT_EQ(cast100->GetPropertyText("Druhy"), "dva");
}

TEST_F(KatastrPTest, DontShowFormFilesThePresetValues) {
  dialog->DontShowForm = true;
  // A value set by hand, so that losing or resetting it during the filing would show.
  par100->LV = 31;
  // The answer is empty: nothing is typed or clicked, and the result is still OK. The part is
  // filed with the values it already has, so parcel, group and owner have to come out unchanged.
  Run(static_cast<TAreaElement*>(cast100->GetGeometry()), cast100, DialogAnswer());
  EXPECT_EQ(dialog->Result, kResultOK);
  EXPECT_EQ(dialog->GetOutput(), cast100);
  EXPECT_EQ(par100->LV, 31);
  EXPECT_EQ(cast100->GetParcela(), par100);
  EXPECT_EQ(cast100->GetSkupinaParcel(), skp12);
  EXPECT_EQ(cast100->GetMajitel(), obec);
}

}  // namespace
}  // namespace sulka::testing
