#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/elements/attributes.h"
#include "core/elements/catalogue.h"
#include "core/elements/owned.h"
#include "forest_fixture.h"
#include "forestmodel/features.h"

namespace sulka {
namespace {

using namespace sulka::testing;

// Stand 1 of sub-compartment A (compartment 10, district 1, unit 7) with the
// groups 1a1 and 1a2; stand 2 of the same sub-compartment with group 2b1.
class FeatureTest : public ForestTest {
 protected:
  void SetUp() override {
    ForestTest::SetUp();
    model = new Tgis_ForestModel();
    g1 = model->FindOrCreateSkupinaByPath(7, 1, 10, "A", "1", "1a1");
    g2 = model->FindOrCreateSkupinaByPath(7, 1, 10, "A", "1", "1a2");
    g3 = model->FindOrCreateSkupinaByPath(7, 1, 10, "A", "2", "2b1");
  }
  void TearDown() override {
    model->Free();
    ForestTest::TearDown();
  }
  // The collection of a class below a stand group, nil when none.
  static TEntity* CollectionOf(Tgis_PorostniSkupina* g, const ElementClass& c) {
    TElement* e = g->FindElementByClass(c);
    return e ? e->AsEntity() : nullptr;
  }

  Tgis_ForestModel* model = nullptr;
  Tgis_PorostniSkupina* g1 = nullptr;
  Tgis_PorostniSkupina* g2 = nullptr;
  Tgis_PorostniSkupina* g3 = nullptr;
};

TEST_F(FeatureTest, NamesGroupsAndGeometryKinds) {
  struct Case {
    const char* className;
    std::vector<std::pair<const char*, const char*>> writes;
    const char* name;  // nullptr: not looked at
    const char* group;
    const char* multiElement;
  };
  const Case cases[] = {
      {"TTEZPlocha", {{"Zpusob", "2"}, {"Nalehavost", "1"}}, "TEZ 2:1", "135", "False"},
      {"TTEZPlocha", {}, "TEZ 0:0", "135", "False"},
      {"Tgis_UserAreaElement", {{"UserID", "17"}}, "17", "110", "False"},
      // The name written is kept, but the number is what the area answers.
      {"Tgis_UserAreaElement", {{"Name", "jméno"}, {"UserID", "-3"}}, "-3", "110", "False"},
      {"TSRFPlocha", {}, nullptr, "144", "True"},
      {"Tgis_LT", {}, nullptr, "-1", "True"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.className);
    const ElementClass* cls = FindElementClass(c.className);
    ASSERT_NE(cls, nullptr);
    Owned<TElement> e(cls->Create());
    for (auto [p, v] : c.writes) e->SetPropertyText(p, v);
    if (c.name) {
      EXPECT_EQ(e->GetPropertyText("Name"), c.name);
    }
    EXPECT_EQ(e->GetPropertyText("Group"), c.group);
    EXPECT_EQ(e->GetPropertyText("MultiElement"), c.multiElement);
  }
}

TEST_F(FeatureTest, PublishedPropertiesKeepWhatIsWritten) {
  struct Case {
    const char* className;
    const char* property;
    const char* written;
    const char* read;
  };
  const Case cases[] = {
      {"Tgis_UserAreaElement", "UserID", "42", "42"},
      {"TTEZPlocha", "Zpusob", "3", "3"},
      {"TTEZPlocha", "Nalehavost", "2", "2"},
      {"TTEZPlocha", "VEK_ST", "6", "6"},
      {"Tgis_LT", "Vymera", "2,5", "2,5"},
      {"Tgis_LT", "LT", "5B", "5B"},
      {"Tgis_LT", "SLT", "5S", "5S"},
      {"Tgis_LT", "LO_CAST", "a", "a"},
      {"Tgis_LT", "Zmena", "Z", "Z"},
      {"Tgis_LT", "TVL", "07", "07"},
      {"Tgis_LT", "LES_OBL", "33", "33"},
      {"Tgis_LT", "Udrzba", "1", "1"},
      {"Tgis_LT", "Plocha", "99", "0"},  // derived: the value is dropped
      {"TTEZBod", "Nalehavost", "4", "4"},
      {"TSRFBod", "VEK_ST", "8", "8"},
      {"TSRFPlocha", "Barva", "12", "12"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.className) + "." + c.property);
    const ElementClass* cls = FindElementClass(c.className);
    ASSERT_NE(cls, nullptr);
    ASSERT_NE(cls->FindProp(c.property), nullptr);
    Owned<TElement> e(cls->Create());
    e->SetPropertyText(c.property, c.written);
    EXPECT_EQ(e->GetPropertyText(c.property), c.read);
  }
  // The points are points of the block format.
  EXPECT_TRUE(TTEZBod::StaticClass().InheritsFrom(TMavelPointElement::StaticClass()));
  EXPECT_TRUE(TSRFBod::StaticClass().InheritsFrom(TMavelPointElement::StaticClass()));
}

TEST_F(FeatureTest, MovingAreasBetweenStandGroups) {
  auto* tez = new TTEZPlocha();
  auto* user = new Tgis_UserAreaElement();
  Owned<TOwnerEntity> layer(new TOwnerEntity());  // keeps both alive when no group holds them
  layer->SetNextElement(tez);
  layer->SetNextElement(user);
  const ElementClass& TEZ = Tgis_TezbaCollection::StaticClass();
  const ElementClass& USER = Tgis_UserCollection::StaticClass();

  tez->Set_Skupina(g1);
  user->Set_Skupina(g1);
  ASSERT_NE(CollectionOf(g1, TEZ), nullptr);
  ASSERT_NE(CollectionOf(g1, USER), nullptr);
  EXPECT_EQ(CollectionOf(g1, TEZ)->GetName(), "TEZ");
  EXPECT_EQ(CollectionOf(g1, USER)->GetName(), "USER");
  EXPECT_EQ(CollectionOf(g1, TEZ)->IndexOf(tez), 0);
  EXPECT_EQ(CollectionOf(g1, USER)->IndexOf(user), 0);
  EXPECT_EQ(tez->Get_Skupina(), g1);
  EXPECT_EQ(user->Get_Skupina(), g1);

  // A second felling area joins the same collection; moving the first one to
  // its own group again changes nothing, not even its place.
  auto* tez2 = new TTEZPlocha();
  layer->SetNextElement(tez2);
  tez2->Set_Skupina(g1);
  tez->Set_Skupina(g1);
  EXPECT_EQ(CollectionOf(g1, TEZ)->GetCount(), 2);
  EXPECT_EQ(CollectionOf(g1, TEZ)->IndexOf(tez), 0);
  EXPECT_EQ(g1->GetCount(), 2);  // the two collections and nothing more
  ASSERT_EQ(g1->FindElementByClass(TEZ), CollectionOf(g1, TEZ));

  // To another group: out of the first, into the second's new collection.
  tez->Set_Skupina(g3);
  EXPECT_EQ(CollectionOf(g1, TEZ)->IndexOf(tez), -1);
  EXPECT_EQ(CollectionOf(g3, TEZ)->IndexOf(tez), 0);
  EXPECT_EQ(tez->Get_Skupina(), g3);

  // By a handle from a script; an element of another class is refused.
  user->SetPropertyText("_Skupina", std::to_string(g2->Handle()));
  EXPECT_EQ(user->Get_Skupina(), g2);
  EXPECT_EQ(CollectionOf(g1, USER)->GetCount(), 0);
  user->SetPropertyText("_Skupina", std::to_string(model->Handle()));
  EXPECT_EQ(user->Get_Skupina(), g2);
  EXPECT_EQ(user->GetPropertyText("_Skupina"), std::to_string(g2->Handle()));

  // To nil: only out of the collection.
  tez->Set_Skupina(nullptr);
  EXPECT_EQ(tez->Get_Skupina(), nullptr);
  EXPECT_EQ(CollectionOf(g3, TEZ)->GetCount(), 0);
  EXPECT_EQ(layer->IndexOf(tez), 0);

  // Each kind is found only through its own collection.
  auto* misplaced = new Tgis_UserAreaElement();
  layer->SetNextElement(misplaced);
  CollectionOf(g1, TEZ)->SetNextElement(misplaced);
  EXPECT_EQ(misplaced->Get_Skupina(), nullptr);
  misplaced->Set_Skupina(g1);
  EXPECT_EQ(misplaced->Get_Skupina(), g1);
  EXPECT_EQ(CollectionOf(g1, TEZ)->IndexOf(misplaced), 1);  // what it does not know it leaves
}

TEST_F(FeatureTest, AreasAnswerTheStandGroupsAttributes) {
  g1->Get_Porost()->KATS = "10,32a";
  auto* record = new TDynamicProperties();
  g1->SetProperties(record);
  record->SetPropertyText("HOSP_SOUB", "45");
  auto* user = new Tgis_UserAreaElement();
  user->SetGeometry(Square(0, 0, 100, 0.9, 1));
  user->Set_Skupina(g1);
  auto* tez = new TTEZPlocha();
  tez->Set_Skupina(g3);

  struct Case {
    const char* property;
    const char* inGroup;  // the user area in 1a1
    const char* alone;    // an area of no group
  };
  const Case cases[] = {
      {"Skupina", "1a1", ""}, {"PSK", "1a1", ""}, {"BZL", "1a1", ""}, {"OP", "1a1", ""}, {"JP", "1a1", ""},
      {"LHC", "7", "0"},      {"LS_Kod", "1", "0"}, {"Oddeleni", "10", "0"}, {"Dilec", "A", " "}, {"Porost", "1", " "},
      {"KAT", "10", ""},      {"KATS", "10,32a", ""},
      // Its own geometry: hectares, the official area and the quality index.
      {"Plocha", "1", "1"},   {"Vymera", "0,9", "0,9"}, {"KVAL_P", "1", "1"},
      // What neither the area nor its stand group publishes: the group's record.
      {"HOSP_SOUB", "45", ""},
  };
  Owned<Tgis_UserAreaElement> alone(new Tgis_UserAreaElement());
  alone->SetGeometry(Square(0, 0, 100, 0.9, 1));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.property);
    EXPECT_EQ(user->GetPropertyText(c.property), c.inGroup);
    EXPECT_EQ(alone->GetPropertyText(c.property), c.alone);
  }
  EXPECT_EQ(user->Get_Porost(), g1->Get_Porost());
  EXPECT_EQ(tez->Get_Porost(), g3->Get_Porost());
  EXPECT_EQ(tez->Get_Oddeleni(), g3->Get_Oddeleni());
  EXPECT_EQ(alone->Get_Porost(), nullptr);
  EXPECT_EQ(alone->GetPropertyText("_Porost"), "0");
  // The name of the group is not the area's to change.
  user->SetPropertyText("Skupina", "9z9");
  EXPECT_EQ(g1->GetName(), "1a1");
  EXPECT_EQ(user->GetPropertyText("Name"), "0");
}

TEST_F(FeatureTest, AnAreaReadsTheParcelGroupOfItsStandGroup) {
  Owned<Tgis_ParcelModel> parcels(new Tgis_ParcelModel());
  Tgis_Katastr* area = parcels->FindOrCreateKatastr(612);
  Tgis_SkupinaParcel* a = parcels->FindOrCreateSkupinaParcel(1);
  Tgis_SkupinaParcel* b = area->FindOrCreateSkupinaParcelByComment("B");
  g1->SetSkupinaParcel(a);  // links the stand
  g2->SetSkupinaParcel(b);  // an own link of the second group
  auto* tez = new TTEZPlocha();
  tez->Set_Skupina(g2);
  EXPECT_EQ(tez->GetSkupinaParcel(), b);
  EXPECT_EQ(tez->GetPropertyText("SK_PARC"), "2");
  EXPECT_EQ(tez->GetPropertyText("KU_KOD"), "612");
  // Writing goes to the stand group; the area keeps no link of its own.
  tez->SetPropertyText("SkupinaParcel", std::to_string(a->Handle()));
  EXPECT_EQ(g2->GetSkupinaParcel(), a);
  EXPECT_EQ(tez->OwnSkupinaParcel(), nullptr);
  Owned<TTEZPlocha> alone(new TTEZPlocha());
  alone->SetSkupinaParcel(a);
  EXPECT_EQ(alone->GetSkupinaParcel(), nullptr);
  EXPECT_EQ(alone->GetPropertyText("MAJ_KOD"), "0");
}

TEST_F(FeatureTest, WritingTheStandOfAnAreaMovesItsStandGroup) {
  auto* user = new Tgis_UserAreaElement();
  user->Set_Skupina(g1);
  Tgis_Porost* stand2 = g3->Get_Porost();
  user->Set_Porost(stand2);
  EXPECT_EQ(g1->Get_Porost(), stand2);
  EXPECT_EQ(user->Get_Skupina(), g1);
  EXPECT_EQ(stand2->GetItems()->IndexOf(user), -1);
  // Without a stand group there is nothing to move.
  Owned<Tgis_UserAreaElement> alone(new Tgis_UserAreaElement());
  alone->Set_Porost(stand2);
  EXPECT_EQ(stand2->GetItems()->IndexOf(alone.get()), -1);
  EXPECT_EQ(alone->Get_Porost(), nullptr);
}

TEST_F(FeatureTest, AUserAreaHoldsOneGeometryAForestTypeGathersParts) {
  Owned<Tgis_UserAreaElement> user(new Tgis_UserAreaElement());
  user->SetNextGeometry(Square(0, 0, 100));
  user->SetNextGeometry(Square(200, 0, 50));
  ASSERT_NE(user->GetGeometry(), nullptr);
  EXPECT_FALSE(user->GetGeometry()->Is<TMultiAreaElement>());
  EXPECT_DOUBLE_EQ(FloatProperty(user.get(), "Plocha"), 0.25);

  Owned<Tgis_LT> lt(new Tgis_LT());
  lt->SetNextGeometry(Square(0, 0, 100));
  lt->SetNextGeometry(Square(200, 0, 100));
  ASSERT_TRUE(lt->GetGeometry()->Is<TMultiAreaElement>());
  EXPECT_DOUBLE_EQ(FloatProperty(lt.get(), "Plocha"), 20000);
}

TEST_F(FeatureTest, AForestTypeMeasuresSquareMetresWhereAStandGroupMeasuresHectares) {
  struct Case {
    const char* what;
    TAreaElement* geometry;
    double lt;
    double group;
  };
  // A square of 2 ha drawn both ways round, and no geometry at all.
  auto* reversed = new TAreaElement();
  for (auto [x, y] : {std::pair{0.0, 0.0}, {100.0, 0.0}, {100.0, 200.0}, {0.0, 200.0}}) reversed->AddXY(x, y);
  reversed->RecalculateBoundsFromCoords();
  const Case cases[] = {
      {"2 ha", Square(0, 0, 100 * std::sqrt(2.0)), 20000, 2},
      {"2 ha the other way round", reversed, 20000, 2},
      {"no geometry", nullptr, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Owned<Tgis_LT> lt(new Tgis_LT());
    Owned<Tgis_PorostniSkupina> group(new Tgis_PorostniSkupina());
    if (c.geometry) {
      lt->SetGeometry(c.geometry);
      group->SetGeometry(c.geometry);
    }
    EXPECT_NEAR(FloatProperty(lt.get(), "Plocha"), c.lt, 1e-6);
    EXPECT_NEAR(FloatProperty(group.get(), "Plocha"), c.group, 1e-10);
  }
}

}  // namespace
}  // namespace sulka
