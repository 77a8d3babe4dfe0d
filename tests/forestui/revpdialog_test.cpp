// The district area dialog: tables of the area, the typed number and name
// -> the districts afterwards. Districts are only looked up: the container
// changes only where a district is merged away, and refusals change
// nothing.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "area_fixture.h"
#include "core/base/exceptions.h"

namespace sulka::testing {
namespace {

struct RevCase {
  const char* name;
  const char* feature;  // "" a new area, "1" or "2" the district picked
  const char* layerName;
  const char* number;
  const char* typedName;
  const char* output;     // "Cislo:Nazev" of the output
  const char* districts;  // the container afterwards
  int outputParts;
  bool outputIsNew;  // a district the container does not hold
};

class RevPFilingTest : public AreaDialogTest, public ::testing::WithParamInterface<RevCase> {};

TEST_P(RevPFilingTest, FilesTheArea) {
  const RevCase& c = GetParam();
  auto* dialog = NewDialog<TRevPDialog>();
  dialog->LayerName = c.layerName;
  dialog->Color = 12;
  const std::string which = c.feature;
  Tgis_LS* feature = which.empty() ? nullptr : which == "1" ? d1 : d2;
  const int32_t featureHandle = HandleOf(feature);
  TElement* area = feature ? feature->GetGeometry() : NewArea(300, 0, 310, 10);
  Run(dialog, area, feature, DialogAnswer().SetText("ed_Cislo", c.number).SetText("ed_Nazev", c.typedName).Click("b_OK"));
  ASSERT_EQ(dialog->Result, kResultOK);
  auto* out = dialog->GetOutput() ? dialog->GetOutput()->As<Tgis_LS>() : nullptr;
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(std::to_string(out->GetCislo()) + ":" + out->Nazev, c.output);
  EXPECT_EQ(Districts(), c.districts);
  EXPECT_EQ(AreaParts(out), c.outputParts);
  EXPECT_EQ(districts->IndexOf(out) < 0, c.outputIsNew);
  if (c.outputIsNew) {
    EXPECT_EQ(out->Barva, 12);
    EXPECT_EQ(out->Znacka, 1);
    EXPECT_EQ(out->GetGeometry(), area);
  }
  // A district merged away is gone; one kept is alive.
  if (feature) {
    EXPECT_EQ(ElementByHandle(featureHandle) == nullptr, out != feature);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, RevPFilingTest,
    ::testing::Values(
        RevCase{"NewNumberMakesADistrictForTheEditor", "", AreaDialogTest::kDistricts, "7", "Nový", "7:Nový",
                "1:Horní,2:Dolní", 1, true},
        RevCase{"NewAreaNumberedLikeADistrictJoinsIt", "", AreaDialogTest::kDistricts, "2", "Jiný", "2:Dolní",
                "1:Horní,2:Dolní", 2, false},
        RevCase{"SameNumberRenames", "1", AreaDialogTest::kDistricts, "1", "Horní les", "1:Horní les",
                "1:Horní les,2:Dolní", 1, false},
        RevCase{"FreeNumberRenumbers", "1", AreaDialogTest::kDistricts, " 5", "Pátý", "5:Pátý", "5:Pátý,2:Dolní", 1,
                false},
        RevCase{"AnotherDistrictsNumberMergesIntoIt", "1", AreaDialogTest::kDistricts, "2", "Spojený", "2:Spojený",
                "2:Spojený", 2, false},
        RevCase{"LayerThatIsNoContainerFindsNothing", "", "WORLD.ApplicTitle", "2", "X", "2:X", "1:Horní,2:Dolní",
                1, true},
        RevCase{"UnknownLayerFindsNothing", "", "WORLD.ObjectModel.DATA.NIC", "1", "Y", "1:Y", "1:Horní,2:Dolní", 1,
                true},
        RevCase{"NoLayerFindsNothing", "", "", "1", "Z", "1:Z", "1:Horní,2:Dolní", 1, true},
        RevCase{"WithoutContainerARenumberedDistrictKeepsItsArea", "1", "", "2", "Dvojka", "2:Dvojka",
                "2:Dvojka,2:Dolní", 1, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A layer line that yields no container keeps the container of the
// previous run.
TEST_F(AreaDialogTest, DistrictContainerOfThePreviousRunStays) {
  auto* dialog = NewDialog<TRevPDialog>();
  dialog->LayerName = kDistricts;
  Run(dialog, NewArea(300, 0, 310, 10), nullptr, DialogAnswer().SetText("ed_Cislo", "2").Click("b_OK"));
  EXPECT_EQ(dialog->GetOutput(), d2);
  dialog->LayerName = "WORLD.ApplicTitle";
  Run(dialog, NewArea(400, 0, 410, 10), nullptr, DialogAnswer().SetText("ed_Cislo", "1").Click("b_OK"));
  EXPECT_EQ(dialog->GetOutput(), d1);
  EXPECT_EQ(dialog->Container(), districts);
  EXPECT_EQ(AreaParts(d1), 2);
}

TEST_F(AreaDialogTest, DistrictDialogShowsThePickedDistrict) {
  auto* dialog = NewDialog<TRevPDialog>();
  dialog->NewObjectText = "Nový revír";
  dialog->OldObjectText = "Revír";
  dialog->Comment = " (LS)";
  struct Row {
    Tgis_LS* feature;
    const char* caption;
    const char* number;
    const char* name;
    bool deleteEnabled;
  };
  // A new area keeps the texts of the run before.
  for (const Row& row : {Row{d2, "Revír (LS)", "2", "Dolní", true}, Row{nullptr, "Nový revír (LS)", "2", "Dolní", false}}) {
    SCOPED_TRACE(row.caption);
    std::string caption, number, name;
    bool del = !row.deleteEnabled;
    Run(dialog, NewArea(300, 0, 310, 10), row.feature, DialogAnswer().Do([&](IForm& f) {
      caption = f.Caption();
      number = f.FindControl("ed_Cislo")->Caption();
      name = f.FindControl("ed_Nazev")->Caption();
      del = f.FindControl("b_Delete")->Enabled();
    }).Click("b_Storno"));
    EXPECT_EQ(caption, row.caption);
    EXPECT_EQ(number, row.number);
    EXPECT_EQ(name, row.name);
    EXPECT_EQ(del, row.deleteEnabled);
    EXPECT_EQ(dialog->Result, kResultStorno);
  }
  EXPECT_EQ(Districts(), "1:Horní,2:Dolní");
}

// A layer line that fails says so, as any script error does, and finds no
// container.
TEST_F(AreaDialogTest, FaultyLayerLineIsReported) {
  auto* dialog = NewDialog<TRevPDialog>();
  dialog->LayerName = "WORLD.ObjectModel.NIC.REVIRY";
  Run(dialog, NewArea(300, 0, 310, 10), nullptr, DialogAnswer().SetText("ed_Cislo", "2").Click("b_OK"));
  EXPECT_EQ(dialog->Result, kResultOK);
  EXPECT_EQ(dialog->Container(), nullptr);
  EXPECT_NE(dialog->GetOutput(), d2);
  const std::vector<std::string> boxes = services.ui.Texts();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("NIC"), std::string::npos) << boxes[0];
}

// The number must be a whole number from 0 to 1000; anything else refuses
// the filing before anything is looked up or written.
TEST_F(AreaDialogTest, DistrictRefusalChangesNothing) {
  auto* dialog = NewDialog<TRevPDialog>();
  dialog->LayerName = kDistricts;
  for (const char* number : {"abc", "1001", "-1", "", "2,5"}) {
    SCOPED_TRACE(number);
    for (Tgis_LS* feature : {d1, static_cast<Tgis_LS*>(nullptr)}) {
      TElement* area = feature ? feature->GetGeometry() : NewArea(300, 0, 310, 10);
      std::string message;
      try {
        Run(dialog, area, feature,
            DialogAnswer().SetText("ed_Cislo", number).SetText("ed_Nazev", "Nic").Click("b_OK"));
      } catch (const EConvertError& e) {
        message = e.what();
      }
      EXPECT_NE(message.find("\"číslo\""), std::string::npos) << message;
      EXPECT_EQ(dialog->Result, kResultStorno);
      EXPECT_EQ(dialog->GetOutput(), feature);
      EXPECT_EQ(Districts(), "1:Horní,2:Dolní");
      EXPECT_EQ(AreaParts(d1), 1);
      EXPECT_EQ(AreaParts(d2), 1);
      EXPECT_EQ(dialog->Container(), nullptr);
    }
  }
}

}  // namespace
}  // namespace sulka::testing

namespace sulka::testing {
namespace {

// Districts of a forest model that creates what it is asked for: the
// dialog's look-up still creates nothing; a new district is left to the
// editor.
TEST_F(AreaDialogTest, DistrictLookUpInAnAutoCreatingModelCreatesNothing) {
  auto* data = static_cast<TEntity*>(world->GetObjectModel()->FindElementByName("DATA"));
  auto* forest = new Tgis_ForestModel();
  forest->SetName("LESY");
  data->SetNextElement(forest);
  forest->FindOrCreateLHC(1);
  Tgis_LS* ls = forest->FindOrCreateLS(3);
  forest->AutoCreate = true;
  ASSERT_NE(ls, nullptr);
  ls->Nazev = "Lesní";
  Tgis_ForestModelCollection* collection = forest->GetActualLHC()->GetItems();
  struct Row {
    const char* number;
    bool joins;
  };
  for (const Row& row : {Row{"4", false}, Row{"3", true}}) {
    SCOPED_TRACE(row.number);
    auto* dialog = NewDialog<TRevPDialog>();
    dialog->LayerName = "WORLD.ObjectModel.DATA.LESY.1.LS";
    Run(dialog, NewArea(300, 0, 310, 10), nullptr, DialogAnswer().SetText("ed_Cislo", row.number).Click("b_OK"));
    EXPECT_EQ(dialog->Container(), collection);
    EXPECT_EQ(dialog->GetOutput() == ls, row.joins);
    EXPECT_EQ(collection->GetCount(), 1);
  }
}

}  // namespace
}  // namespace sulka::testing
